// The library's rules, texts and lists, without widgets.

#include "settings/xmllists.h"
#include "documents/newdocument.h"
#include "library/categorylists.h"
#include "library/codelibrary.h"
#include "library/newdocumenttree.h"
#include "library/snippets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <functional>

using namespace kx;
using namespace kx::library;

namespace {

using Kind = TCodeLibAction::Kind;

// Builds the expected action for a rule that puts `open` before the selection and `close` after
// it. The fields go in the order kind, open, close, exit, expand, the same order the test compares
// them in. `expand` defaults to false.
TCodeLibAction Wrap(const char *open, const char *close, bool expand = false)
{
    return {Kind::Wrap, QString::fromUtf8(open), QString::fromUtf8(close), false, expand};
}
// Builds the expected action for a rule that replaces the selection with `text`. The close text
// stays empty and exit is false.
TCodeLibAction Replace(const char *text, bool expand = false)
{
    return {Kind::Replace, QString::fromUtf8(text), {}, false, expand};
}
// Builds the expected action for a node that inserts nothing and leaves the focus where it is. It
// is kind Nothing with the exit flag set.
TCodeLibAction Exit()
{
    return {Kind::Nothing, {}, {}, true, false};
}
// Differs from Exit() only in the exit flag. The rule declines to insert, but the focus still
// moves, and the node may still be expanded.
TCodeLibAction Nothing(bool expand = false)
{
    return {Kind::Nothing, {}, {}, false, expand};
}

// Each row names a library, the node's depth in the tree (0 is the top), its image index, its
// text, and whether a document is open. It also holds the action CodeLibInsertion must return for
// those inputs.
struct RuleCase {
    const char *name;
    TCodeLib library;
    int level;
    int image;
    const char *text;
    bool document;
    TCodeLibAction expected;
};

// Prints only the row's name, so gtest shows a readable label instead of the struct's raw bytes
// when a case fails.
std::ostream &operator<<(std::ostream &out, const RuleCase &c)
{
    return out << c.name;
}

class CodeLibRule : public ::testing::TestWithParam<RuleCase> {};

// Compares the five fields one by one, so a failure names the exact field that differs.
TEST_P(CodeLibRule, InsertsByLibraryLevelPictureAndText)
{
    const RuleCase &c = GetParam();
    // The library goes in as a plain int. CodeLibInsertion takes a table index, and an index past
    // the table is tested further down.
    const TCodeLibAction got =
        CodeLibInsertion(int(c.library), c.level, c.image, QString::fromUtf8(c.text), c.document);
    EXPECT_EQ(got.kind, c.expected.kind);
    EXPECT_EQ(got.open, c.expected.open);
    EXPECT_EQ(got.close, c.expected.close);
    EXPECT_EQ(got.exit, c.expected.exit);
    EXPECT_EQ(got.expand, c.expected.expand);
}

// Several rows turn on letter case and on the document flag. In PhpFunctionLowered, "Array_Merge"
// at level 2 with a document becomes Wrap("array_merge(", ")"). Without a document the same node
// gives ManualLookup with its case kept. SmartyAttributeNotLowered keeps "File". HtmlTagLowered
// turns "TABLE" into Replace("table"). SQL exits at level 2 and inserts level-3 text verbatim.
const RuleCase kRuleCases[] = {
    // Group levels insert nothing and keep the focus where it is.
    {"PhpLevel0", TCodeLib::PHP, 0, 0, "A", true, Exit()},
    {"PhpLevel1", TCodeLib::PHP, 1, 1, "array", true, Exit()},
    {"PhpFunctionLowered", TCodeLib::PHP, 2, 2, "Array_Merge", true, Wrap("array_merge(", ")")},
    {"PhpWithoutDocumentLooksUp", TCodeLib::PHP, 2, 2, "Array_Merge", false,
     {Kind::ManualLookup, QStringLiteral("Array_Merge"), {}, false, false}},
    {"PhpLevel3", TCodeLib::PHP, 3, 2, "x", true, Nothing()},
    {"PhpDocLevel1", TCodeLib::PhpDocumentor, 1, 1, "Tags", true, Exit()},
    {"PhpDocTag", TCodeLib::PhpDocumentor, 2, 7, "@param", true, Wrap("@param ", "")},
    {"PhpDocTagNoDocument", TCodeLib::PhpDocumentor, 2, 7, "@param", false, Nothing()},
    {"SmartyLevel1", TCodeLib::Smarty, 1, 1, "Basics", true, Exit()},
    {"SmartyComment", TCodeLib::Smarty, 2, 11, "Comment", true, Wrap("{* ", " *}", true)},
    {"SmartyVariable", TCodeLib::Smarty, 2, 11, "VARIABLE", true, Wrap("{$", "}", true)},
    {"SmartyOtherImage11", TCodeLib::Smarty, 2, 11, "{foreach}", true, Nothing(true)},
    {"SmartyCommentOtherImage", TCodeLib::Smarty, 2, 2, "Comment", true, Wrap("Comment", "", true)},
    {"SmartyForeachAnyCase", TCodeLib::Smarty, 2, 2, "{ForEach}", true, Wrap("{foreach}", "{/foreach}", true)},
    {"SmartyInclude", TCodeLib::Smarty, 2, 2, "{include}", true, Wrap("{include file=\"\"}", "", true)},
    {"SmartyDelimiters", TCodeLib::Smarty, 2, 2, "{ldelim}{rdelim}", true, Wrap("{ldelim}", "{rdelim}", true)},
    {"SmartyMethod", TCodeLib::Smarty, 2, 14, "display()", true, Wrap("display(", ")", true)},
    {"SmartyOtherText", TCodeLib::Smarty, 2, 2, "{assign}", true, Wrap("{assign}", "", true)},
    {"SmartyAttributeNotLowered", TCodeLib::Smarty, 3, 5, "File", true, Wrap("File=\"", "\"", true)},
    {"SmartyAttributeNoDocument", TCodeLib::Smarty, 3, 5, "file", false, Nothing(true)},
    {"HtmlTagLowered", TCodeLib::HTML, 2, 4, "TABLE", true, Replace("table", true)},
    {"HtmlTagNoDocument", TCodeLib::HTML, 2, 4, "TABLE", false, Nothing(true)},
    {"HtmlAttribute", TCodeLib::HTML, 3, 5, "BGCOLOR", true, Wrap("bgcolor=\"", "\"", true)},
    {"HtmlLevel1", TCodeLib::HTML, 1, 1, "T", true, Exit()},
    {"CssProperty", TCodeLib::CSS, 2, 6, "font-size", true, Replace("font-size:")},
    {"CssLevel3", TCodeLib::CSS, 3, 6, "x", true, Nothing()},
    {"JavaScriptCall", TCodeLib::JavaScript, 2, 2, "parseInt", true, Wrap("parseInt(", ")")},
    {"VBScriptCall", TCodeLib::VBScript, 2, 2, "MsgBox", true, Wrap("MsgBox(", ")")},
    {"SqlLevel2Ignored", TCodeLib::SQL, 2, 1, "Data Manipulation", true, Exit()},
    {"SqlEntryVerbatim", TCodeLib::SQL, 3, 12, "INSERT INTO", true, Replace("INSERT INTO")},
    {"SqlEntryNoDocument", TCodeLib::SQL, 3, 12, "SELECT", false, Nothing()},
    {"PerlWord", TCodeLib::Perl, 2, 3, "foreach", true, Replace("foreach")},
    {"JavaWord", TCodeLib::Java, 2, 3, "implements", true, Replace("implements")},
    {"CSharpWord", TCodeLib::CSharp, 2, 3, "namespace", true, Replace("namespace")},
    {"PythonWord", TCodeLib::Python, 2, 3, "lambda", true, Replace("lambda")},
    {"RubyWord", TCodeLib::Ruby, 2, 3, "defined?", true, Replace("defined?")},
    {"RubyLevel0", TCodeLib::Ruby, 0, 0, "Ruby", true, Exit()},
};

// Uses each row's name as the test name, so names in kRuleCases must be unique and valid gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(Table, CodeLibRule, ::testing::ValuesIn(kRuleCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Index 13 lies past the last library, so it yields an empty caption.
TEST(CodeLibraries, TableOfFilesAndFolder)
{
    EXPECT_EQ(CodeLibCaption(0), QStringLiteral("PHP"));
    EXPECT_EQ(CodeLibFileName(10), QStringLiteral("codelib_csharp.xml"));
    EXPECT_EQ(CodeLibCaption(13), QString());
    // The folder passed in ends with a slash, and "libraries/" is appended to it directly.
    EXPECT_EQ(CodeLibFolder(QStringLiteral("/opt/kx/")), QStringLiteral("/opt/kx/libraries/"));
    // An index past the table inserts nothing whatever the level.
    EXPECT_TRUE(CodeLibInsertion(13, 2, 0, QStringLiteral("x"), true).exit);
}

// The shipped files hold insertable entries exactly where each library's
// rule looks, and every file reads cleanly.
TEST(CodeLibraries, ShippedFilesHaveTheLevelsTheirRulesNeed)
{
    // Reads the library files shipped in the source tree's data folder, not a copy.
    const QString folder = CodeLibFolder(QStringLiteral(KX_SOURCE_DIR "/data/"));
    // Runs the checks for every index below kCodeLibCount. SCOPED_TRACE tags each failure with the
    // library's caption.
    for (int lib = 0; lib < kCodeLibCount; ++lib) {
        SCOPED_TRACE(CodeLibCaption(lib).toStdString());
        const auto tree = LoadCodeLibTree(folder + CodeLibFileName(lib));
        ASSERT_TRUE(tree.ok()) << tree.error.toStdString();

        // Counts of nodes whose rule inserts something, by level.
        int inserting[5] = {};
        // Tracks the greatest depth at which any node occurs, to check how deep each file goes.
        int deepest = 0;
        // A std::function is used so the lambda can call itself; a plain lambda cannot name
        // itself.
        std::function<void(const QList<CodeLibNode> &, int)> walk = [&](const QList<CodeLibNode> &nodes, int level) {
            for (const CodeLibNode &node : nodes) {
                deepest = std::max(deepest, level);
                EXPECT_FALSE(node.value.isEmpty());
                EXPECT_GE(node.imageIndex, 0);
                // Asks the real rule with a document open. A node counts when the rule returns any
                // kind but Nothing. Depths beyond 4 share the last slot, so the five-element array
                // never overflows.
                if (CodeLibInsertion(lib, level, node.imageIndex, node.value, true).kind != Kind::Nothing)
                    ++inserting[std::min(level, 4)];
                walk(node.children, level + 1);
            }
        };
        walk(tree.value, 0);
        const auto library = static_cast<TCodeLib>(lib);
        // SQL inserts only at level 3 and must be exactly three levels deep. Every other library
        // must have its insertable entries at level 2.
        if (library == TCodeLib::SQL) {
            EXPECT_GT(inserting[3], 20);
            EXPECT_EQ(deepest, 3);
        } else {
            EXPECT_GT(inserting[2], 5);
        }
        // HTML and Smarty keep their attributes as level-3 children below the tags.
        if (library == TCodeLib::HTML || library == TCodeLib::Smarty)
            EXPECT_GT(inserting[3], 20) << "attributes below the tags";
        // Libraries without attributes or SQL's extra level must stop at depth 2.
        if (library != TCodeLib::HTML && library != TCodeLib::Smarty && library != TCodeLib::SQL)
            EXPECT_EQ(deepest, 2);
    }
}

TEST(CodeLibraries, ShippedEntriesAnswerTheirRules)
{
    const QString folder = CodeLibFolder(QStringLiteral(KX_SOURCE_DIR "/data/"));
    // A generic lambda cannot name itself, so it receives itself as `self`. `level` counts down as
    // it descends, and text matches only at the requested depth. The returned pointer points into
    // the list passed in, so it stays valid only while that list lives.
    auto find = [](const QList<CodeLibNode> &nodes, const QString &text, int level, auto &self) -> const CodeLibNode * {
        for (const CodeLibNode &node : nodes) {
            if (level == 0 && node.value == text)
                return &node;
            if (level > 0) {
                if (const CodeLibNode *found = self(node.children, text, level - 1, self))
                    return found;
            }
        }
        return nullptr;
    };
    // Takes `.value` without checking ok(). A failed load gives an empty list, which the ASSERT on
    // `table` then catches.
    const auto html = LoadCodeLibTree(folder + CodeLibFileName(int(TCodeLib::HTML))).value;
    const CodeLibNode *table = find(html, QStringLiteral("TABLE"), 2, find);
    ASSERT_TRUE(table);
    // BORDER must sit among TABLE's own children, where the HTML attribute rule looks.
    EXPECT_TRUE(std::any_of(table->children.begin(), table->children.end(),
                            [](const CodeLibNode &a) { return a.value == QLatin1String("BORDER"); }));

    const auto smarty = LoadCodeLibTree(folder + CodeLibFileName(int(TCodeLib::Smarty))).value;
    const CodeLibNode *comment = find(smarty, QStringLiteral("Comment"), 2, find);
    ASSERT_TRUE(comment);
    // The Comment entry must carry kSmartySpecialImage, the image the Smarty rule tests before
    // choosing the comment wrap.
    EXPECT_EQ(comment->imageIndex, kSmartySpecialImage);
    ASSERT_TRUE(find(smarty, QStringLiteral("{include}"), 2, find));

    const auto php = LoadCodeLibTree(folder + CodeLibFileName(int(TCodeLib::PHP))).value;
    // PHP names in the shipped file are already lower case; the rule lowers them anyway.
    EXPECT_TRUE(find(php, QStringLiteral("array_merge"), 2, find));
    EXPECT_TRUE(find(php, QStringLiteral("strlen"), 2, find));
}

// The PHP library offers the functions of the PHP the built-in catalogue
// describes, and keeps the older ones apart in a node that says so.
TEST(CodeLibraries, PhpLibraryIsTheCataloguesPhp)
{
    // The catalogue is read directly with QXmlStreamReader, independent of the library loader, so
    // the two sources are checked against each other.
    QFile catalogue(QStringLiteral(KX_SOURCE_DIR "/data/php-catalogue.xml"));
    ASSERT_TRUE(catalogue.open(QIODevice::ReadOnly));
    QSet<QString> current, gone;
    QString goneGroup;
    QXmlStreamReader xml(&catalogue);
    // Points at the set now being filled. It is null outside a functions element, so names under
    // constants or objects are never collected.
    QSet<QString> *into = nullptr;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"functions") {
            const QString ext = xml.attributes().value(QLatin1String("ext")).toString();
            // A functions element whose ext begins with "not a function of PHP " is sent to
            // `gone`. The comma expression also records that ext, so the last such group is
            // remembered. Any other ext is sent to `current`.
            into = ext.startsWith(u"not a function of PHP ") ? (goneGroup = ext, &gone) : &current;
        } else if (xml.name() == u"n" && into) {
            // readElementText consumes the element up to its end tag, so the loop continues after
            // it.
            into->insert(xml.readElementText());
        } else if (xml.name() == u"constants" || xml.name() == u"objects") {
            into = nullptr;
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // These lower bounds guard against a truncated or wrongly parsed catalogue silently passing
    // the equality checks below.
    ASSERT_GT(current.size(), 2000);
    ASSERT_FALSE(goneGroup.isEmpty());

    const auto php = LoadCodeLibTree(CodeLibFolder(QStringLiteral(KX_SOURCE_DIR "/data/")) +
                                     CodeLibFileName(int(TCodeLib::PHP)));
    ASSERT_TRUE(php.ok()) << php.error.toStdString();
    ASSERT_FALSE(php.value.isEmpty());
    // The old functions must be the final top-level node of the PHP library.
    const CodeLibNode &old = php.value.last();
    // The caption is rebuilt from the last space-separated word of the ext attribute. For example,
    // ext "not a function of PHP X" gives "Not functions of PHP X".
    EXPECT_EQ(old.value, QStringLiteral("Not functions of PHP ") + goneGroup.section(u' ', -1));
    // Collects names two levels down, one per leaf, so a leaf gives top, then group, then
    // function.
    auto leaves = [](const QList<CodeLibNode> &tops) {
        QSet<QString> names;
        for (const CodeLibNode &top : tops)
            for (const CodeLibNode &group : top.children)
                for (const CodeLibNode &leaf : group.children)
                    names.insert(leaf.value);
        return names;
    };
    // mid(0, size - 1) drops the final node, so only the current functions are compared with
    // `current`.
    const QSet<QString> offered = leaves(php.value.mid(0, php.value.size() - 1));
    EXPECT_EQ(offered, current);
    // A name listed both as current and as gone counts as current only. So the old node must hold
    // `gone - current`, not all of `gone`.
    EXPECT_EQ(leaves({old}), gone - current);
    for (const char *name : {"str_contains", "password_hash", "random_int", "array_key_first"})
        EXPECT_TRUE(offered.contains(QLatin1String(name))) << name;
    // These old names must be missing from the offered set and present in the catalogue's gone
    // set.
    for (const char *name : {"mysql_connect", "ereg", "each", "create_function"}) {
        EXPECT_FALSE(offered.contains(QLatin1String(name))) << name;
        EXPECT_TRUE(gone.contains(QLatin1String(name))) << name;
    }
}

// ---------------------------------------------------------------- snippets

struct PlanCase {
    // Each row gives the snippet text, whether a selection exists, and how tabs are converted. It
    // also gives the expected plan: kind, text, close text and caret offset.
    const char *name;
    const char *content;
    bool selection;
    bool tabsToSpaces;
    int tabWidth;
    TSnippetInsertion::Kind kind;
    const char *text;
    const char *close;
    int caret;
};

class SnippetPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SnippetPlan, MarkerTabsAndSelection)
{
    const PlanCase &c = GetParam();
    // TabText builds the string that replaces each tab from the conversion flag and the width.
    const TSnippetInsertion plan =
        PlanSnippetInsertion(QString::fromUtf8(c.content), c.selection, TabText(c.tabsToSpaces, c.tabWidth));
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.text, QString::fromUtf8(c.text));
    EXPECT_EQ(plan.close, QString::fromUtf8(c.close));
    EXPECT_EQ(plan.caretOffset, c.caret);
}

using SK = TSnippetInsertion::Kind;
// "[[|]]" marks the caret. A line feed becomes CR LF and counts as two characters. So "a\nb[[|]]c"
// gives "a\r\nbc" with the caret at 4 (a, CR, LF, b). With no selection the first marker wins and
// later markers vanish: "x[[|]]y[[|]]z" gives "xyz" at 1. With a selection the text before the
// first marker opens the wrap, and the rest closes it with its markers removed. Wraps keep their
// tabs, but plain inserts convert them, and width 0 gives one space.
const PlanCase kPlanCases[] = {
    {"MarkerNoSelection", "if ([[|]]) {\n}", false, false, 4, SK::Insert, "if () {\r\n}", "", 4},
    {"MarkerAfterLineBreakCountsTwo", "a\nb[[|]]c", false, false, 4, SK::Insert, "a\r\nbc", "", 4},
    {"NoMarkerCaretAtStart", "echo 1;", false, false, 4, SK::Insert, "echo 1;", "", 0},
    {"TwoMarkersFirstWins", "x[[|]]y[[|]]z", false, false, 4, SK::Insert, "xyz", "", 1},
    {"MarkerWithSelectionWraps", "if ([[|]]) {}", true, true, 4, SK::Wrap, "if (", ") {}", 0},
    {"PiecesAroundX", "a[[|]]b[[|]]c", true, false, 4, SK::Wrap, "a", "bc", 0},
    {"WrapKeepsTabs", "\t[[|]]\t", true, true, 4, SK::Wrap, "\t", "\t", 0},
    {"NoMarkerWithSelectionReplaces", "\tx", true, true, 4, SK::Insert, "    x", "", 0},
    {"TabWidth4", "\tx[[|]]", false, true, 4, SK::Insert, "    x", "", 5},
    {"TabWidth1", "\tx", false, true, 1, SK::Insert, " x", "", 0},
    {"TabWidth0IsOneSpace", "\tx", false, true, 0, SK::Insert, " x", "", 0},
    {"TabsKeptWhenNotConverted", "\tx", false, false, 4, SK::Insert, "\tx", "", 0},
    // Backslash-n in a PHP string stays two characters.
    {"BackslashNStays", "echo \"a\\n[[|]]\";", true, false, 4, SK::Wrap, "echo \"a\\n", "\";", 0},
};

// Names each instantiated case after its row.
INSTANTIATE_TEST_SUITE_P(Table, SnippetPlan, ::testing::ValuesIn(kPlanCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Indexes 0, 1, 6, 10 and 12 are the ones checked here. Text lookup ignores case, and text that
// names no category returns -1.
TEST(Categories, KeysAndFileNames)
{
    EXPECT_EQ(CategoryCaption(0), QStringLiteral("General"));
    EXPECT_EQ(CategoryCaption(12), QStringLiteral("Ruby"));
    // "c#" maps to category 10, whose file is snippets_csharp.xml below.
    EXPECT_EQ(CategoryOfText(QStringLiteral("c#")), 10);
    EXPECT_EQ(CategoryOfText(QStringLiteral("JAVASCRIPT")), 6);
    EXPECT_EQ(CategoryOfText(QStringLiteral("Document Types")), -1);
    EXPECT_EQ(CategoryFileName(TListKind::Snippets, 10), QStringLiteral("snippets_csharp.xml"));
    EXPECT_EQ(CategoryFileName(TListKind::Templates, 1), QStringLiteral("templates_php.xml"));
}

// ---------------------------------------------------------------- lists

class CategoryLists : public ::testing::Test {
protected:
    // Ends with a slash because file names are appended to it directly.
    QString Folder() const { return temp.path() + QStringLiteral("/"); }
    // The temporary folder and every list file in it are removed when the fixture ends.
    QTemporaryDir temp;
};

TEST_F(CategoryLists, RoundTripKeepsEveryCharacterAndSortsByName)
{
    // Mixes CR LF, a lone LF, tabs, quotes, <, & and a backslash. This checks that the XML round
    // trip preserves every character exactly.
    const QString tricky = QStringLiteral("<?php\r\n\tif ($a < \"b\" && $c) {\n\t\techo 'x\\n';\n\t}\r\n?>\t");
    {
        // The folder is given as a callback, so the lists ask for it when needed. The inner scope
        // destroys this object before the file is read back.
        TCategoryLists lists([this] { return Folder(); });
        TCategoryList *list = lists.List(TListKind::Snippets, 10);
        ASSERT_TRUE(list);
        // An empty string means no error. A missing file loads as an empty list.
        EXPECT_EQ(list->EnsureLoaded(), QString());
        int row = -1;
        // Each Add saves at once and reports the new entry's sorted row. "Alpha" lands at 0 ahead
        // of "zeta", and "beta" then lands at 1.
        ASSERT_TRUE(list->Add({QStringLiteral("zeta"), QStringLiteral("z")}).ok);
        ASSERT_TRUE(list->Add({QStringLiteral("Alpha \"&<"), tricky}, &row).ok);
        EXPECT_EQ(row, 0);
        ASSERT_TRUE(list->Add({QStringLiteral("beta"), QStringLiteral("b")}, &row).ok);
        EXPECT_EQ(row, 1);
    }
    // The file exists because Add wrote it, with no separate save call.
    ASSERT_TRUE(QFile::exists(Folder() + QStringLiteral("snippets_csharp.xml")));
    TCategoryLists again([this] { return Folder(); });
    TCategoryList *list = again.List(TListKind::Snippets, 10);
    EXPECT_EQ(list->EnsureLoaded(), QString());
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Entries()[0], (TListEntry{QStringLiteral("Alpha \"&<"), tricky}));
    EXPECT_EQ(list->Entries()[2].name, QStringLiteral("zeta"));

    int at = -1;
    // Replacing row 0 re-sorts the list. The order becomes beta, yak, zeta, so the new row is 1.
    // Remove(0) then deletes beta.
    ASSERT_TRUE(list->Replace(0, {QStringLiteral("yak"), QStringLiteral("y")}, &at).ok);
    EXPECT_EQ(at, 1);
    ASSERT_TRUE(list->Remove(0).ok);
    EXPECT_EQ(list->Entries(), (QList<TListEntry>{{QStringLiteral("yak"), QStringLiteral("y")},
                                                  {QStringLiteral("zeta"), QStringLiteral("z")}}));
}

TEST_F(CategoryLists, AnUnreadableFileIsKeptUntilTheListChanges)
{
    const QString path = Folder() + QStringLiteral("templates_php.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The XML is cut off mid-element, so loading must fail.
    file.write("<templates><item name='a' content='b'>");
    file.close();

    TCategoryLists lists([this] { return Folder(); });
    TCategoryList *list = lists.List(TListKind::Templates, 1);
    // The first call returns the error text. Later calls return empty, and the list stays empty.
    EXPECT_FALSE(list->EnsureLoaded().isEmpty());
    EXPECT_EQ(list->EnsureLoaded(), QString()) << "reported once";
    EXPECT_EQ(list->Count(), 0);
    // A Save before any change must leave the broken file byte for byte as it was.
    ASSERT_TRUE(list->Save().ok);  // an export's save writes nothing over it
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<templates><item name='a' content='b'>"));
    file.close();

    // The first real change moves the old file aside to ".bak" and writes a list holding only the
    // new entry.
    ASSERT_TRUE(list->Add({QStringLiteral("n"), QStringLiteral("c")}).ok);
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".bak")));
    // Re-reads at the XML level, bypassing the category list, to see what is actually on disk.
    const auto reread = ReadXmlList(XmlListKind::Templates, path);
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(reread.value, (XmlRows{{QStringLiteral("n"), QStringLiteral("c")}}));
}

TEST_F(CategoryLists, NoListWithoutAUserFolder)
{
    // The folder callback returns an empty string, so no list can be located. Index 13 is also
    // past the last category.
    TCategoryLists lists([] { return QString(); });
    EXPECT_EQ(lists.List(TListKind::Snippets, 0), nullptr);
    EXPECT_EQ(lists.List(TListKind::Snippets, 13), nullptr);
}

// ---------------------------------------------------------------- new documents

TEST(NewDocumentTree, KindsOfItsLeaves)
{
    // Index 6 is the SQL group with eight leaves, and index 12 is None.
    const TTreeNodeDecl root = NewDocumentTree();
    EXPECT_EQ(root.text, QStringLiteral("Document Types"));
    EXPECT_EQ(root.image, kRootImage);
    ASSERT_EQ(root.children.size(), 13);
    EXPECT_EQ(root.children[6].text, QStringLiteral("SQL"));
    EXPECT_EQ(root.children[6].image, kGroupImage);
    EXPECT_EQ(root.children[6].children.size(), 8);
    EXPECT_EQ(root.children[12].text, QStringLiteral("None"));

    using T = TNewDocumentKind::Text;
    // Text matches without regard to case. The flag chooses Multi or PHP for "PHP". The third
    // field is the SQL dialect index for SQL leaves and -1 elsewhere. The SQL group and the root
    // convert to false because they are not document kinds.
    EXPECT_EQ(NewDocumentKindOf(QStringLiteral("PHP"), true), (TNewDocumentKind{TSyntaxItem::Multi, T::Php, -1}));
    EXPECT_EQ(NewDocumentKindOf(QStringLiteral("php"), false), (TNewDocumentKind{TSyntaxItem::PHP, T::Php, -1}));
    EXPECT_EQ(NewDocumentKindOf(QStringLiteral("HTML"), false), (TNewDocumentKind{TSyntaxItem::HTML, T::Html, -1}));
    EXPECT_EQ(NewDocumentKindOf(QStringLiteral("CSS"), true), (TNewDocumentKind{TSyntaxItem::CSS, T::Empty, -1}));
    EXPECT_EQ(NewDocumentKindOf(QStringLiteral("c#"), true), (TNewDocumentKind{TSyntaxItem::CSharp, T::Empty, -1}));
    EXPECT_EQ(NewDocumentKindOf(QStringLiteral("None"), true), (TNewDocumentKind{TSyntaxItem::None, T::Empty, -1}));
    EXPECT_EQ(NewDocumentKindOf(QStringLiteral("Oracle"), true), (TNewDocumentKind{TSyntaxItem::SQL, T::Empty, 6}));
    EXPECT_EQ(NewDocumentKindOf(QStringLiteral("mssql 2k"), true), (TNewDocumentKind{TSyntaxItem::SQL, T::Empty, 2}));
    EXPECT_FALSE(NewDocumentKindOf(QStringLiteral("SQL"), true));
    EXPECT_FALSE(NewDocumentKindOf(QStringLiteral("Document Types"), true));
}

TEST(NewDocumentTree, TemplateHighlighters)
{
    // The flag only changes the result for categories 1 and 2. With the flag off, category 1 gives
    // PHP.
    EXPECT_EQ(TemplateSyntax(0, true), TSyntaxItem::None);
    EXPECT_EQ(TemplateSyntax(1, true), TSyntaxItem::Multi);
    EXPECT_EQ(TemplateSyntax(1, false), TSyntaxItem::PHP);
    EXPECT_EQ(TemplateSyntax(2, true), TSyntaxItem::Multi);
    EXPECT_EQ(TemplateSyntax(3, true), TSyntaxItem::CSS);
    EXPECT_EQ(TemplateSyntax(5, true), TSyntaxItem::SQL);
    EXPECT_EQ(TemplateSyntax(11, false), TSyntaxItem::Python);
}

TEST(NewDocumentTree, PagesDeclareTheirEncoding)
{
    // Unicode encodings map to their charset names. ANSI uses the code page when it is non-zero,
    // and falls back to windows-1252 at 0.
    EXPECT_EQ(HtmlCharsetOf(seUTF8, 0), QStringLiteral("utf-8"));
    EXPECT_EQ(HtmlCharsetOf(seUTF16LE, 0), QStringLiteral("utf-16"));
    EXPECT_EQ(HtmlCharsetOf(seAnsi, 0), QStringLiteral("windows-1252"));
    EXPECT_EQ(HtmlCharsetOf(seAnsi, 28605), QStringLiteral("iso-8859-15"));
    // The checked meta line ends in " />", matching the XHTML form of the page.
    const QString page = HtmlTemplateText(3, QStringLiteral("A"), QStringLiteral("Untitled 1"), QStringLiteral("utf-8"));
    EXPECT_TRUE(page.contains(QStringLiteral("content=\"text/html; charset=utf-8\" />")));
}

}  // namespace
