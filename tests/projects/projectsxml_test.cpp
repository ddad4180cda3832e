/*
 * Tests the XML-backed project model on its own. It checks that awkward text round-trips exactly,
 * that characters XML cannot hold are dropped, and that unknown or namespaced content survives a
 * reparse. It also covers booleans and integers, parse failures, collection edits and handle
 * identity, deep cloning, the default filter set, save failures and the nesting limit. Most checks
 * build or parse a list, then serialize it with ToXml and parse again (directly or through a
 * file). Whatever a test asserts must hold after a full save and load.
 */
#include "projects/projectsxml.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Empty on any open failure, so a missing file compares unequal instead of throwing.
QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Serializes and parses back without touching disk. It uses EXPECT, not ASSERT, so on failure it
// returns the load's null list and later checks report it.
IXMLProjectsType Reparse(const IXMLProjectsType &projects)
{
    TProjectsLoad load = ParseProjects(projects.ToXml());
    EXPECT_TRUE(load.Ok()) << load.Error.toStdString();
    return load.Projects;
}

} // namespace

TEST(ProjectsXml, AwkwardTextSurvivesSaveAndLoad)
{
    // Covers markup characters, surrounding and whitespace-only spaces, CRLF, LF and lone CR, tab,
    // characters beyond the BMP, a CDATA terminator and a null string. All must return unchanged,
    // so nothing is trimmed or line-normalized. QString's == treats a null string and an empty one
    // as equal.
    const QString texts[] = {
        QStringLiteral("<b>&amp; \"quoted\" 'single' </b>"),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("   "),
        QStringLiteral("line one\r\nline two\r\n\r\nlast"),
        QStringLiteral("lf only\nand a lone cr\rend"),
        QStringLiteral("tab\there"),
        QString::fromUtf8("Müller € 中文 \xF0\x9F\x98\x80"),
        QStringLiteral("]]> <![CDATA[ x ]]>"),
        QString(),
    };
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("projects2.xml"));
    const IXMLProjectsType projects = NewProjects();
    for (const QString &text : texts) {
        const IXMLProjectType project = projects.Add();
        project.SetTitle(text);
        // Prefixing a fixed folder keeps every root folder non-empty while still carrying the
        // awkward text.
        project.SetRootFolder(QStringLiteral("/srv/www/") + text);
        project.SetDescription(text);
        // Writing through Server() and Libraries().Add() on a new project must create those parts,
        // since they are read back below.
        project.Server().SetLocalpath(text);
        project.Libraries().Add().SetRootFolder(text);
    }
    ASSERT_TRUE(projects.SaveToFile(fileName).Ok);

    const TProjectsLoad load = LoadProjects(fileName);
    ASSERT_TRUE(load.Ok()) << load.Error.toStdString();
    // 9 entries in, 9 projects out: none merged or skipped.
    ASSERT_EQ(load.Projects.Count(), int(std::size(texts)));
    for (int i = 0; i < load.Projects.Count(); ++i) {
        const IXMLProjectType project = load.Projects.Project(i);
        SCOPED_TRACE(texts[i].toStdString());
        EXPECT_EQ(project.Title(), texts[i]);
        EXPECT_EQ(project.RootFolder(), QStringLiteral("/srv/www/") + texts[i]);
        EXPECT_EQ(project.Description(), texts[i]);
        EXPECT_EQ(project.Server().Localpath(), texts[i]);
        EXPECT_EQ(project.Libraries().Item(0).RootFolder(), texts[i]);
    }
    // Saving what was loaded gives the same bytes.
    EXPECT_EQ(load.Projects.ToXml(), ReadAll(fileName));
}

// U+0001, U+FFFF and a lone surrogate U+D800 are not XML 1.0 characters. They must be removed on
// write, leaving "abc", instead of producing a file that fails to parse.
TEST(ProjectsXml, CharactersXmlCannotHoldAreDroppedNotFatal)
{
    const IXMLProjectsType projects = NewProjects();
    projects.Add().SetTitle(QStringLiteral("a") + QChar(1) + QStringLiteral("b") + QChar(0xFFFF) + QChar(0xD800) + "c");
    const IXMLProjectsType again = Reparse(projects);
    ASSERT_FALSE(again.IsNull());
    EXPECT_EQ(again.Project(0).Title(), QStringLiteral("abc"));
}

// The new list's declaration has no encoding attribute and ends with a newline before the root.
TEST(ProjectsXml, NewListIsAnEmptyRootWithPlainDeclaration)
{
    const QByteArray xml = NewProjects().ToXml();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\"?>\n")) << xml.constData();
    const TProjectsLoad load = ParseProjects(xml);
    ASSERT_TRUE(load.Ok());
    EXPECT_EQ(load.Projects.Count(), 0);
}

// Elements and attributes the typed accessors do not cover must survive an edit and reparse. These
// include extra, somethingElse and an element with a namespace prefix. Typed reads of ftp and
// debug must still work.
TEST(ProjectsXml, UnboundAndDeclaredOnlyContentSurvives)
{
    const QByteArray source = R"(<?xml version="1.0" encoding="UTF-8"?>
<projects>
  <project>
    <title>Shop</title>
    <rootFolder>/srv/shop</rootFolder>
    <ftp><title>live</title><host>example.org</host><port>21</port><passive>True</passive></ftp>
    <debug>
      <breakpoints><breakpoint><enabled>True</enabled><filename>a.php</filename><lineno>12</lineno></breakpoint></breakpoints>
      <watches><watch><eval>$x</eval></watch></watches>
      <evaluate><evaluteItem><eval>1+1</eval></evaluteItem><evaluteHistory><evaluteItem><eval>2</eval></evaluteItem></evaluteHistory></evaluate>
    </debug>
    <extra kind="future" note="a &amp; b"><inner>keep me</inner></extra>
  </project>
  <somethingElse/>
  <k:note xmlns:k="urn:kx" k:level="2">prefixed</k:note>
</projects>
)";
    const TProjectsLoad load = ParseProjects(source);
    ASSERT_TRUE(load.Ok()) << load.Error.toStdString();
    // Editing a title makes sure the output comes from serializing an edited tree, not from a copy
    // of the input bytes.
    load.Projects.Project(0).SetTitle(QStringLiteral("Shop 2"));

    const IXMLProjectsType again = Reparse(load.Projects);
    ASSERT_EQ(again.Count(), 1);
    const IXMLProjectType project = again.Project(0);
    EXPECT_EQ(project.Title(), QStringLiteral("Shop 2"));
    EXPECT_EQ(project.Ftp().Host(), QStringLiteral("example.org"));
    // Port text "21" reads as the integer 21, and "True" as boolean true.
    EXPECT_EQ(project.Ftp().Port(), 21);
    EXPECT_EQ(project.Ftp().Passive(), true);
    const IXMLBreakpointType breakpoint = project.Debug().Breakpoints().Item(0);
    EXPECT_EQ(breakpoint.Enabled(), true);
    EXPECT_EQ(breakpoint.Filename(), QStringLiteral("a.php"));
    EXPECT_EQ(breakpoint.Lineno(), 12);
    EXPECT_EQ(project.Debug().Watches().Item(0).Eval(), QStringLiteral("$x"));
    EXPECT_EQ(project.Debug().Evaluate().EvaluteItem().Eval(), QStringLiteral("1+1"));
    EXPECT_EQ(project.Debug().Evaluate().EvaluteHistory().Item(0).Eval(), QStringLiteral("2"));
    const QByteArray xml = again.ToXml();
    EXPECT_TRUE(xml.contains("<extra kind=\"future\" note=\"a &amp; b\">")) << xml.constData();
    EXPECT_TRUE(xml.contains("<inner>keep me</inner>"));
    EXPECT_TRUE(xml.contains("<somethingElse/>"));
    // The prefix, its xmlns declaration and the prefixed attribute are written back exactly as
    // they were read.
    EXPECT_TRUE(xml.contains("<k:note xmlns:k=\"urn:kx\" k:level=\"2\">prefixed</k:note>")) << xml.constData();
    EXPECT_TRUE(ParseProjects(xml).Ok());
    // The list counts only "project" elements.
    EXPECT_EQ(again.Count(), 1);
}

// Reading parts a project lacks (description, filters, libraries, server) returns empty or default
// values and must not add elements. The serialized bytes before and after are compared to prove
// it.
TEST(ProjectsXml, BareProjectReadsEmptyWithoutChangingTheTree)
{
    const TProjectsLoad load = ParseProjects(
        "<projects><project><title>T</title><rootFolder>/r</rootFolder></project></projects>");
    ASSERT_TRUE(load.Ok());
    const QByteArray before = load.Projects.ToXml();
    const IXMLProjectType project = load.Projects.Project(0);
    EXPECT_EQ(project.Description(), QString());
    EXPECT_EQ(project.Filters().Files().IncludeItems().Count(), 0);
    EXPECT_EQ(project.Libraries().Count(), 0);
    EXPECT_FALSE(project.Server().UsesLocalhost());
    EXPECT_FALSE(project.Filters().Exists());
    EXPECT_EQ(load.Projects.ToXml(), before);

    // Adding through the chain creates filters, directories and excludeItems on demand, so Exists
    // turns true and the item survives a reparse.
    project.Filters().Directories().ExcludeItems().Add().SetMatchPattern(QStringLiteral("tmp"));
    EXPECT_TRUE(project.Filters().Exists());
    EXPECT_EQ(Reparse(load.Projects).Project(0).Filters().Directories().ExcludeItems().Item(0).MatchPattern(),
              QStringLiteral("tmp"));
}

// Boolean text is read without regard to case. "0" is false and any other integer, -1 included, is
// true. Empty text and "yes" give no value rather than a guess.
TEST(ProjectsXml, BooleansAndIntegers)
{
    struct Case
    {
        const char *text;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"True", true}, {"False", false}, {"true", true}, {"FALSE", false}, {"1", true},
        {"0", false},   {"-1", true},     {"", std::nullopt}, {"yes", std::nullopt},
    };
    for (const Case &c : cases) {
        const TProjectsLoad load = ParseProjects(
            QByteArray("<projects><project><filters><files><includeItems><item><regExpr>") + c.text
            + "</regExpr></item></includeItems></files></filters></project></projects>");
        ASSERT_TRUE(load.Ok());
        EXPECT_EQ(load.Projects.Project(0).Filters().Files().IncludeItems().Item(0).RegExpr(), c.expected) << c.text;
    }

    const IXMLProjectsType projects = NewProjects();
    const IXMLFilterItemType item = projects.Add().Filters().Files().IncludeItems().Add();
    // Booleans are written as True and False. A flag never set reads as nullopt, and so does a
    // missing port.
    item.SetRegExpr(true);
    item.SetIsForParser(false);
    const QByteArray xml = projects.ToXml();
    EXPECT_TRUE(xml.contains("<regExpr>True</regExpr>"));
    EXPECT_TRUE(xml.contains("<isForParser>False</isForParser>"));
    EXPECT_EQ(item.IsForProject(), std::nullopt);
    EXPECT_EQ(projects.Project(0).Ftp().Port(), std::nullopt);
}

// Each input must fail. The inputs are: empty, mismatched tag, unclosed root, wrong root, not XML,
// undefined entity. A failed parse gives a null list and a message; the non-null empty list seen
// at startup comes from the startup code, not from parsing.
TEST(ProjectsXml, FilesThatDoNotParseGiveNoList)
{
    const QByteArray bad[] = {
        "",
        "<projects><project><title>x</project></projects>",
        "<projects><project/>",
        "<?xml version=\"1.0\"?><db><item/></db>",
        "not xml at all",
        "<projects><project><title>&undefined;</title></project></projects>",
    };
    for (const QByteArray &xml : bad) {
        const TProjectsLoad load = ParseProjects(xml);
        EXPECT_FALSE(load.Ok()) << xml.constData();
        EXPECT_TRUE(load.Projects.IsNull());
        EXPECT_FALSE(load.Error.isEmpty());
    }
    // A file that cannot be opened fails the same way as one that cannot be parsed.
    const TProjectsLoad missing = LoadProjects(QStringLiteral("/nonexistent/projects2.xml"));
    EXPECT_FALSE(missing.Ok());
    EXPECT_FALSE(missing.Error.isEmpty());
}

// Insert puts the item before the given index, and an index past the end appends. Trace: b,d, then
// a,b,d, then a,b,c,d, then a,b,c,d,e.
TEST(ProjectsXml, CollectionOperationsAndIdentity)
{
    const IXMLProjectsType projects = NewProjects();
    projects.Add().SetTitle(QStringLiteral("b"));
    projects.Add().SetTitle(QStringLiteral("d"));
    projects.Insert(0).SetTitle(QStringLiteral("a"));
    projects.Insert(2).SetTitle(QStringLiteral("c"));
    projects.Insert(99).SetTitle(QStringLiteral("e"));
    auto titles = [&] {
        QStringList out;
        for (int i = 0; i < projects.Count(); ++i)
            out << projects.Project(i).Title();
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(titles(), QStringLiteral("a,b,c,d,e"));

    // Handles compare by the element they refer to, not by content. IndexOf follows the element as
    // items before it are removed.
    const IXMLProjectType held = projects.Project(3);
    EXPECT_TRUE(held == projects.Project(3));
    EXPECT_FALSE(held == projects.Project(2));
    EXPECT_EQ(projects.IndexOf(held), 3);
    // Deleting "a" moves held ("d") from 3 to 2. Deleting index 2 then removes "d" itself, leaving
    // b,c,e.
    projects.Delete(0);
    EXPECT_EQ(projects.IndexOf(held), 2);
    projects.Delete(2);
    EXPECT_EQ(projects.IndexOf(held), -1);
    EXPECT_EQ(held.Title(), QStringLiteral("d")); // a handle outlives its removal
    EXPECT_EQ(titles(), QStringLiteral("b,c,e"));
    // Out-of-range indexes, negative included, give a null handle rather than failing.
    EXPECT_TRUE(projects.Project(3).IsNull());
    EXPECT_TRUE(projects.Project(-1).IsNull());
    projects.Clear();
    EXPECT_EQ(projects.Count(), 0);
}

// CloneProjects gives equal XML but separate elements. Handles from the source are not found in
// the copy, and edits to the copy leave the source unchanged.
TEST(ProjectsXml, CloneSharesNothing)
{
    const IXMLProjectsType source = NewProjects();
    const IXMLProjectType loaded = source.Add();
    loaded.SetTitle(QStringLiteral("one"));
    AddDefaultFilters(loaded);

    const IXMLProjectsType copy = CloneProjects(source);
    EXPECT_EQ(copy.ToXml(), source.ToXml());
    EXPECT_FALSE(copy.Project(0) == loaded);
    EXPECT_EQ(copy.IndexOf(loaded), -1);

    copy.Project(0).SetTitle(QStringLiteral("changed"));
    copy.Project(0).Filters().Files().IncludeItems().Clear();
    copy.Add();
    EXPECT_EQ(loaded.Title(), QStringLiteral("one"));
    EXPECT_EQ(loaded.Filters().Files().IncludeItems().Count(), 3);
    EXPECT_EQ(source.Count(), 1);
}

// Rows are read after a reparse, so the defaults must also survive serialization. RegExpr must be
// explicitly false, not unset.
TEST(ProjectsXml, DefaultFilterSet)
{
    const IXMLProjectsType projects = NewProjects();
    AddDefaultFilters(projects.Add());
    const IXMLFiltersType filters = Reparse(projects).Project(0).Filters();
    struct Row
    {
        IXMLFilterItemsType items;
        int index;
        const char *pattern;
        bool parser;
        bool project;
    };
    const Row rows[] = {
        {filters.Files().IncludeItems(), 0, "*.php*", true, false},
        {filters.Files().IncludeItems(), 1, "*.inc", true, false},
        {filters.Files().IncludeItems(), 2, "*", false, true},
        {filters.Directories().ExcludeItems(), 0, ".svn", true, true},
        {filters.Directories().ExcludeItems(), 1, "CVS", true, true},
    };
    EXPECT_EQ(filters.Files().IncludeItems().Count(), 3);
    EXPECT_EQ(filters.Files().ExcludeItems().Count(), 0);
    EXPECT_EQ(filters.Directories().IncludeItems().Count(), 0);
    EXPECT_EQ(filters.Directories().ExcludeItems().Count(), 2);
    for (const Row &row : rows) {
        const IXMLFilterItemType item = row.items.Item(row.index);
        EXPECT_EQ(item.MatchPattern(), QString::fromLatin1(row.pattern));
        EXPECT_EQ(item.RegExpr(), false);
        EXPECT_EQ(item.IsForParser(), row.parser) << row.pattern;
        EXPECT_EQ(item.IsForProject(), row.project) << row.pattern;
    }
}

// Saving into a folder that does not exist reports failure, nothing written, and a message.
TEST(ProjectsXml, SaveIntoMissingFolderFails)
{
    const TProjectsSave save = NewProjects().SaveToFile(QStringLiteral("/nonexistent-folder/projects2.xml"));
    EXPECT_FALSE(save.Ok);
    EXPECT_FALSE(save.Written);
    EXPECT_FALSE(save.Error.isEmpty());
}

namespace {

// Wraps "deep" in depth nested a elements inside one project's extra element. The reserve adds 7
// bytes per level ("<a>" is 3 and "</a>" is 4) plus 64 for the closing tags.
QByteArray NestedProjects(int depth)
{
    QByteArray xml = "<?xml version=\"1.0\"?><projects><project><extra>";
    xml.reserve(xml.size() + depth * 7 + 64);
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    xml += "deep";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    xml += "</extra></project></projects>";
    return xml;
}

} // namespace

// A file nested as deep as any real one loads, copies and saves back
// unchanged; one nested 200,000 deep (damage, not projects) is refused as
// soon as the limit is passed, with a message that names the file.
TEST(ProjectsXml, NestingHasALimitThatIsCheckedAsTheFileIsRead)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("projects2.xml"));
    // 250 levels sit inside projects, project and extra, so the accepted depth includes those 3
    // levels as well.
    constexpr int deepest = 250;
    {
        TProjectsLoad load = ParseProjects(NestedProjects(deepest));
        ASSERT_TRUE(load.Ok()) << load.Error.toStdString();
        // Cloning and saving must also cope with this depth, not only parsing.
        const IXMLProjectsType copy = CloneProjects(load.Projects);
        const TProjectsSave saved = copy.SaveToFile(fileName);
        ASSERT_TRUE(saved.Ok) << saved.Error.toStdString();
    }
    const QByteArray written = ReadAll(fileName);
    // Exactly 250 openings written back means no level was dropped or merged.
    EXPECT_EQ(written.count("<a>"), deepest);
    EXPECT_TRUE(written.contains("deep"));
    EXPECT_TRUE(LoadProjects(fileName).Ok());

    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 200,000 levels is far past any limit. The refusal must name the file and say "nested".
    file.write(NestedProjects(200000));
    file.close();
    const TProjectsLoad refused = LoadProjects(fileName);
    EXPECT_FALSE(refused.Ok());
    EXPECT_TRUE(refused.Error.contains(fileName)) << refused.Error.toStdString();
    EXPECT_TRUE(refused.Error.contains(QStringLiteral("nested"))) << refused.Error.toStdString();
}
