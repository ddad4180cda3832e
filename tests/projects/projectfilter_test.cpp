/*
 * Tests how project filters decide which files and folders count for each use, and the wildcard
 * comparison beneath them. MakeProject fills the four include and exclude lists of a fresh project
 * from FilterRow entries through Collection, a filter loads or compiles that project, and
 * ExpectMatches checks each MatchCase against MatchFile or MatchDirectory. Use 0 follows an
 * entry's parser flag and use 1 its project flag, as the scenarios with one flag set show.
 * ReferenceWildcard is the definition the compiled wildcard matcher must agree with, checked on
 * fixed and on random cases.
 */
#include "projects/projectfilter.h"
#include "projects/projectsxml.h"

#include <QRandomGenerator>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

enum Where { FileInclude, FileExclude, FolderInclude, FolderExclude };

struct FilterRow
{
    Where where;
    const char *pattern;
    bool regExpr;
    bool parser;
    bool project;
};

// The switch covers all four values, so the empty return is reached only for a value outside the
// enum.
IXMLFilterItemsType Collection(const IXMLProjectType &project, Where where)
{
    const IXMLFiltersType filters = project.Filters();
    switch (where) {
    case FileInclude: return filters.Files().IncludeItems();
    case FileExclude: return filters.Files().ExcludeItems();
    case FolderInclude: return filters.Directories().IncludeItems();
    case FolderExclude: return filters.Directories().ExcludeItems();
    }
    return {};
}

IXMLProjectType MakeProject(std::initializer_list<FilterRow> rows)
{
    const IXMLProjectType project = NewProjects().Add();
    for (const FilterRow &row : rows) {
        const IXMLFilterItemType item = Collection(project, row.where).Add();
        item.SetMatchPattern(QString::fromLatin1(row.pattern));
        item.SetRegExpr(row.regExpr);
        item.SetIsForParser(row.parser);
        item.SetIsForProject(row.project);
    }
    return project;
}

struct MatchCase
{
    bool folder;
    const char *name;
    int use;
    bool expected;
};

void ExpectMatches(const TProjectFilterClass &filter, std::initializer_list<MatchCase> cases)
{
    for (const MatchCase &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const bool got = c.folder ? filter.MatchDirectory(name, c.use) : filter.MatchFile(name, c.use);
        EXPECT_EQ(got, c.expected) << (c.folder ? "folder " : "file ") << c.name << " use " << c.use;
    }
}

// The comparison as first defined, one character at a time, kept here as
// the reference for the compiled one.
bool ReferenceWildcard(QStringView name, QStringView pattern)
{
    // A lone star accepts any name, even an empty one; otherwise an empty name matches only an
    // empty pattern, so "" fails "**" and "A" fails "A**".
    if (pattern == u"*")
        return true;
    if (name.isEmpty())
        return pattern.isEmpty();
    // A leading star either matches nothing, dropping it from the pattern, or takes one character
    // and stays; trying both branches is what makes this recursion exponential on patterns with
    // many stars.
    if (!pattern.isEmpty() && pattern.front() == u'*')
        return ReferenceWildcard(name, pattern.mid(1)) || ReferenceWildcard(name.mid(1), pattern);
    // "?" takes exactly one character of any kind; any other pattern character must be equal, with
    // no folding of case at this level.
    if (pattern.isEmpty() || (pattern.front() != u'?' && pattern.front() != name.front()))
        return false;
    return ReferenceWildcard(name.mid(1), pattern.mid(1));
}

} // namespace

TEST(WildcardMatch, Cases)
{
    struct Case
    {
        const char *name;
        const char *pattern;
        bool expected;
    };
    // Traced by those rules, "AB" fails "*B**" because once "*B" has taken "AB" only "**" is left
    // against nothing, and "ABC" fails "*.*" since the dot is literal.
    const Case cases[] = {
        {"A", "A*", true},         {"A", "A**", false},        {"", "*", true},
        {"", "**", false},         {"", "", true},             {"A", "", false},
        {"ABC", "*.*", false},     {"A.B", "*.*", true},       {"A.PHP", "?.PHP", true},
        {"AB.PHP", "?.PHP", false}, {".PHP", "?.PHP", false},  {"A.INC.BAK", "*.INC", false},
        {"A.INC", "*.INC", true},  {"A.PHP.BAK", "*.PHP*", true}, {"INDEX.PHP5", "*.PHP*", true},
        {"AB", "*B**", false},     {"XAYB", "*A*B", true},     {"ABAB", "*AB", true},
        {"CVS", "CVS", true},      {"CVSX", "CVS", false},     {"AB", "A?", true},
        {"A", "*?", true},         {"", "?", false},           {"", "*?", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TProjectFilterClass::WildcardMatch(QString::fromLatin1(c.name), QString::fromLatin1(c.pattern)),
                  c.expected)
            << c.name << " ~ " << c.pattern;

    // Without a star the last characters X and Y differ; with 255 A's, a star and Y the pattern
    // still cannot end on X.
    const QString longName = QString(300, QLatin1Char('A')) + QLatin1Char('X');
    EXPECT_FALSE(TProjectFilterClass::WildcardMatch(longName, QString(300, QLatin1Char('A')) + QLatin1Char('Y')));
    EXPECT_FALSE(TProjectFilterClass::WildcardMatch(longName, QString(255, QLatin1Char('A')) + QLatin1Char('*') + QLatin1Char('Y')));
    EXPECT_TRUE(TProjectFilterClass::WildcardMatch(longName, QStringLiteral("*X")));
    // Many stars against a name they almost match: the naive recursion takes
    // exponential time here, the compiled matcher a few microseconds.
    const QString manyStars = QStringLiteral("*A").repeated(30) + QLatin1Char('B');
    EXPECT_FALSE(TProjectFilterClass::WildcardMatch(QString(300, QLatin1Char('A')), manyStars));
    EXPECT_TRUE(TProjectFilterClass::WildcardMatch(QString(300, QLatin1Char('A')) + QLatin1Char('B'), manyStars));
}

TEST(WildcardMatch, AgreesWithTheCharacterByCharacterDefinition)
{
    // A fixed seed makes the 20000 rounds the same on every run, so a failure repeats; names and
    // patterns run from 0 to 6 characters since bounded(7) stays below 7.
    QRandomGenerator random(20061216);
    const char nameChars[] = "AB";
    // Names use only A and B so literal characters often match, while patterns add both wildcards.
    const char patternChars[] = "AB*?";
    for (int round = 0; round < 20000; ++round) {
        QString name;
        QString pattern;
        for (int i = random.bounded(7); i > 0; --i)
            name += QLatin1Char(nameChars[random.bounded(2)]);
        for (int i = random.bounded(7); i > 0; --i)
            pattern += QLatin1Char(patternChars[random.bounded(4)]);
        ASSERT_EQ(TProjectFilterClass::WildcardMatch(name, pattern), ReferenceWildcard(name, pattern))
            << name.toStdString() << " ~ " << pattern.toStdString();
    }
}

TEST(ProjectFilter, NoEntriesMatchEverything)
{
    TProjectFilterClass filter;
    ASSERT_TRUE(filter.LoadFromProject(MakeProject({})).Ok);
    EXPECT_FALSE(filter.HasFilters());
    // With no entries nothing is excluded or required, so every file and folder passes for both
    // uses.
    ExpectMatches(filter, {{false, "a.txt", 0, true}, {false, "a.txt", 1, true}, {true, "CVS", 0, true}, {true, ".svn", 1, true}});
}

TEST(ProjectFilter, DefaultSet)
{
    const IXMLProjectType project = NewProjects().Add();
    AddDefaultFilters(project);
    TProjectFilterClass filter;
    ASSERT_TRUE(filter.LoadFromProject(project).Ok);
    EXPECT_TRUE(filter.HasFilters());
    // The default set accepts PHP and include files for the parser but not readme.txt or
    // lib.inc.bak, and every listed file for the project; .svn and CVS folders, CVS in any case,
    // are kept from both uses while CVSROOT passes.
    ExpectMatches(filter, {
                              {false, "index.php", 0, true},
                              {false, "INDEX.PHP", 0, true},
                              {false, "lib.inc", 0, true},
                              {false, "page.php5", 0, true},
                              {false, "readme.txt", 0, false},
                              {false, "lib.inc.bak", 0, false},
                              {false, "readme.txt", 1, true},
                              {false, "index.php", 1, true},
                              {true, ".svn", 0, false},
                              {true, ".svn", 1, false},
                              {true, "CVS", 0, false},
                              {true, "cvs", 1, false},
                              {true, "src", 0, true},
                              {true, "src", 1, true},
                              {true, "CVSROOT", 1, true},
                          });
}

TEST(ProjectFilter, UsesDecideWhichEntriesCount)
{
    struct Scenario
    {
        const char *what;
        IXMLProjectType project;
        std::initializer_list<MatchCase> cases;
    };
    // Traces: *.bak is excluded only for use 1 as only its project flag is set; once a file
    // include list holds any entry, a file must match an include whose flag is set for the use, so
    // "*" with neither flag admits no file; an excluded folder loses even when an include matched
    // it; "^te?st" leaves mytest.php alone since ^ anchors at the start; an empty pattern makes
    // nothing strict.
    const Scenario scenarios[] = {
        {"only excludes, one use",
         MakeProject({{FileExclude, "*.bak", false, false, true}, {FolderExclude, "tmp", false, true, false}}),
         {{false, "a.bak", 1, false}, {false, "a.bak", 0, true}, {false, "a.php", 1, true},
          {true, "tmp", 0, false}, {true, "TMP", 0, false}, {true, "tmp", 1, true}}},
        {"includes without the use bit include nothing",
         MakeProject({{FileInclude, "*.php", false, true, false}}),
         {{false, "a.php", 0, true}, {false, "a.php", 1, false}, {false, "a.txt", 1, false}, {true, "any", 1, true}}},
        {"an entry for no use makes the include strict",
         MakeProject({{FileInclude, "*", false, false, false}}),
         {{false, "a.php", 0, false}, {false, "a.php", 1, false}}},
        {"include then exclude",
         MakeProject({{FolderInclude, "s*", false, true, true}, {FolderExclude, "secret", false, true, true}}),
         {{true, "src", 0, true}, {true, "Secret", 1, false}, {true, "lib", 0, false}, {false, "lib", 0, true}}},
        {"regular expressions search anywhere, ignoring case, on the name as given",
         MakeProject({{FileInclude, "php$", true, true, true}, {FileExclude, "^te?st", true, true, false},
                      {FileInclude, "DEX", true, false, true}}),
         {{false, "INDEX.PHP", 0, true}, {false, "index.php", 1, true}, {false, "index.html", 1, true},
          {false, "index.html", 0, false}, {false, "tst_a.php", 0, false}, {false, "tst_a.php", 1, true},
          {false, "mytest.php", 0, true}}},
        {"empty patterns are ignored",
         MakeProject({{FileInclude, "", false, true, true}, {FolderExclude, "", true, true, true}}),
         {{false, "a.txt", 0, true}, {true, "x", 1, true}}},
    };
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.what);
        TProjectFilterClass filter;
        ASSERT_TRUE(filter.LoadFromProject(s.project).Ok);
        ExpectMatches(filter, s.cases);
    }
}

TEST(ProjectFilter, BadRegularExpressionIsDroppedAtLoad)
{
    TProjectFilterClass filter;
    // A pattern that does not compile is dropped yet the load is still Ok, so the filter behaves
    // as empty; RegExprError gives the message for a bad pattern and an empty string for a valid
    // one.
    ASSERT_TRUE(filter.LoadFromProject(MakeProject({{FileInclude, "(", true, true, true}})).Ok);
    EXPECT_FALSE(filter.HasFilters());
    ExpectMatches(filter, {{false, "a.txt", 0, true}});
    EXPECT_FALSE(TProjectFilterClass::RegExprError(QStringLiteral("(")).isEmpty());
    EXPECT_TRUE(TProjectFilterClass::RegExprError(QStringLiteral("php$")).isEmpty());
}

TEST(ProjectFilter, UnreadableBooleanReadsFalseAndIsReported)
{
    TProjectFilterClass filter;
    ASSERT_TRUE(filter.LoadFromProject(MakeProject({{FolderExclude, "old", false, true, true}})).Ok);

    // Two entries lack flags: one misses isForProject, the other sets only its pattern and misses
    // all three, which is why four warnings are expected, the first naming the flag and the
    // pattern.
    const IXMLProjectType project = MakeProject({{FileInclude, "*.php", false, true, true}});
    const IXMLFilterItemType broken = Collection(project, FileInclude).Add();
    broken.SetMatchPattern(QStringLiteral("*.inc"));
    broken.SetIsForParser(true);
    broken.SetRegExpr(false); // isForProject missing
    const IXMLFilterItemType bare = Collection(project, FileInclude).Add();
    bare.SetMatchPattern(QStringLiteral("*.txt")); // nothing but the pattern

    // The failed load still replaces the earlier one: missing flags read false, so *.inc counts
    // only for use 0 and *.txt for neither, and the folder exclude "old" of the first load is
    // gone.
    const TProjectFilterLoad load = filter.LoadFromProject(project);
    EXPECT_FALSE(load.Ok);
    ASSERT_EQ(load.Warnings.size(), 4) << load.Warnings.join(u'\n').toStdString();
    EXPECT_TRUE(load.Warnings[0].contains(QStringLiteral("isForProject")));
    EXPECT_TRUE(load.Warnings[0].contains(QStringLiteral("*.inc")));
    // The rest of the list is still loaded; nothing of the earlier project is.
    ExpectMatches(filter, {{false, "a.php", 1, true}, {false, "a.inc", 0, true}, {false, "a.inc", 1, false},
                           {false, "a.txt", 0, false}, {false, "a.txt", 1, false}, {true, "old", 0, true}});
}

TEST(ProjectFilter, CompiledFilterIsSharedByThreads)
{
    const IXMLProjectType project = MakeProject({{FileInclude, "*.php", false, true, true},
                                                 {FileExclude, "^skip", true, true, true},
                                                 {FolderExclude, "CVS", false, true, true}});
    // The filter is held through a shared_ptr to const, so the threads below only call its const
    // match methods on one object.
    const std::shared_ptr<const TProjectFilterClass> filter = TProjectFilterClass::Compile(project);
    // The project changes afterwards: the compiled filter does not.
    Collection(project, FileInclude).Clear();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Four threads run 2000 rounds each, i % 2 alternating the use, and add one to the atomic
    // counter for each wrong answer, so any disagreement between threads shows as a nonzero count;
    // "cvs" must be excluded regardless of case.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&filter, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                const QString n = QString::number(i);
                wrong += !filter->MatchFile(n + QStringLiteral(".php"), i % 2);
                wrong += filter->MatchFile(QStringLiteral("skip") + n + QStringLiteral(".php"), i % 2);
                wrong += filter->MatchFile(n + QStringLiteral(".txt"), i % 2);
                wrong += filter->MatchDirectory(QStringLiteral("cvs"), i % 2);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ProjectFilter, ClearEmptiesEverything)
{
    TProjectFilterClass filter;
    const IXMLProjectType project = NewProjects().Add();
    AddDefaultFilters(project);
    ASSERT_TRUE(filter.LoadFromProject(project).Ok);
    // Clear drops the default entries, so the filter again matches everything, as an empty one
    // does.
    filter.Clear();
    EXPECT_FALSE(filter.HasFilters());
    ExpectMatches(filter, {{false, "readme.txt", 0, true}, {true, "CVS", 0, true}});
}
