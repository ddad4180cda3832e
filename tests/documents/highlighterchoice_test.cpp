/*
 * Checks how a file path is mapped to a highlighter index through per-language filter lists, how
 * that index becomes a syntax item depending on the intelligent flag, and how an ini file for the
 * interpreter is recognised. defaultFilters builds the table each test starts from, and tests then
 * edit single entries to probe overlaps, odd patterns and empty filters.
 */
#include "documents/highlighterchoice.h"

#include <gtest/gtest.h>

namespace {

// Filter table keyed by highlighter index, each value a semicolon-separated list of wildcard
// patterns; each test takes its own copy, so edits never leak between tests.
TFileFilters defaultFilters() {
  TFileFilters f;
  f[hiPHP] = QStringLiteral("*.php;*.php3;*.php4;*.php5;*.phtml;*.inc;*.tpl");
  f[hiHTML] = QStringLiteral("*.htm;*.html;*.xhtml;*.shtml;*.shtm");
  f[hiSQL] = QStringLiteral("*.sql");
  f[hiCSS] = QStringLiteral("*.css");
  f[hiXML] = QStringLiteral("*.xml;*.xsd;*.xsl;*.xslt;*.dtd");
  f[hiJava] = QStringLiteral("*.java");
  f[hiVB] = QStringLiteral("*.vbs");
  f[hiCSharp] = QStringLiteral("*.cs");
  f[hiPerl] = QStringLiteral("*.pl;*.pm;*.cgi");
  f[hiJS] = QStringLiteral("*.js");
  f[hiPython] = QStringLiteral("*.py");
  f[hiRuby] = QStringLiteral("*.rb;*.rbw");
  return f;
}

// One expected choice: a path and the index highlighterIndexOfFile must return for it, hiNone
// where no pattern matches.
struct ChoiceCase {
  const char* path;
  THighlighterIndex index;
};

// Whole patterns, any letter case: a pattern that merely contains the
// extension ("*.css" holds ".cs", "*.php" holds ".p") does not match.
TEST(HighlighterChoice, MatchesWholePatternsWithoutRegardToCase) {
  // The near misses matter: a.p, a.in and a.t would match if patterns were compared as substrings,
  // and a.php.bak and the folder w.php show that only the whole file name is matched.
  const ChoiceCase cases[] = {
      {"/w/index.php", hiPHP},       {"/w/index.PHP", hiPHP},     {"/w/x.Phtml", hiPHP},
      {"/w/a.cs", hiCSharp},         {"/w/a.css", hiCSS},         {"/w/a.py", hiPython},
      {"/w/a.p", hiNone},            {"/w/a.c", hiNone},          {"/w/a.h", hiNone},
      {"/w/a.in", hiNone},           {"/w/a.t", hiNone},          {"/w/page.HTM", hiHTML},
      {"/w/a.shtml", hiHTML},        {"/w/a.xsl", hiXML},         {"/w/a.js", hiJS},
      {"/w/a.json", hiNone},         {"/w/script.pl", hiPerl},    {"/w/a.rbw", hiRuby},
      {"/w/Query.SQL", hiSQL},       {"/w/a.vbs", hiVB},          {"/w/A.java", hiJava},
      {"/w/README", hiNone},         {"/w/php.ini", hiNone},      {"/w.php/readme.txt", hiNone},
      {"/w/a.php.bak", hiNone},
  };
  const TFileFilters filters = defaultFilters();
  for (const ChoiceCase& c : cases)
    EXPECT_EQ(highlighterIndexOfFile(QString::fromUtf8(c.path), filters), c.index) << c.path;
}

TEST(HighlighterChoice, OverlappingFiltersKeepTheHigherIndexAndOddPatternsWork) {
  TFileFilters filters = defaultFilters();
  filters[hiPython] = QStringLiteral(" *.php ; ");  // also claimed by PHP: Python wins
  // Patterns need not start with "*.": a bare name matches in any letter case, and "?" stands for
  // exactly one character, so build-10.txt misses.
  filters[hiRuby] = QStringLiteral("Rakefile;build-?.txt");
  EXPECT_EQ(highlighterIndexOfFile(QStringLiteral("/w/a.php"), filters), hiPython);
  EXPECT_EQ(highlighterIndexOfFile(QStringLiteral("/w/rakefile"), filters), hiRuby);
  EXPECT_EQ(highlighterIndexOfFile(QStringLiteral("/w/build-1.txt"), filters), hiRuby);
  EXPECT_EQ(highlighterIndexOfFile(QStringLiteral("/w/build-10.txt"), filters), hiNone);
  // An emptied filter claims no file, and a.sql falls to hiNone rather than to another entry.
  filters[hiSQL].clear();
  EXPECT_EQ(highlighterIndexOfFile(QStringLiteral("/w/a.sql"), filters), hiNone);
}

TEST(HighlighterChoice, IntelligentHighlighterAndInterpreterConfiguration) {
  // With the flag on, PHP and HTML both go to Multi; other indexes keep their own item whatever
  // the flag.
  EXPECT_EQ(syntaxItemOfIndex(hiPHP, true), TSyntaxItem::Multi);
  EXPECT_EQ(syntaxItemOfIndex(hiHTML, true), TSyntaxItem::Multi);
  EXPECT_EQ(syntaxItemOfIndex(hiPHP, false), TSyntaxItem::PHP);
  EXPECT_EQ(syntaxItemOfIndex(hiHTML, false), TSyntaxItem::HTML);
  EXPECT_EQ(syntaxItemOfIndex(hiCSharp, true), TSyntaxItem::CSharp);
  EXPECT_EQ(syntaxItemOfIndex(hiNone, true), TSyntaxItem::None);

  // With no configured path, PHP5.INI and php.ini match in any case but php6.ini does not; a
  // configured path matches only that exact file.
  EXPECT_TRUE(isPhpIniFile(QStringLiteral("/etc/php/PHP5.INI"), {}));
  EXPECT_TRUE(isPhpIniFile(QStringLiteral("/x/php.ini"), {}));
  EXPECT_FALSE(isPhpIniFile(QStringLiteral("/x/php6.ini"), {}));
  EXPECT_TRUE(isPhpIniFile(QStringLiteral("/opt/conf/my.conf"), QStringLiteral("/opt/conf/my.conf")));
  EXPECT_FALSE(isPhpIniFile(QStringLiteral("/opt/conf/other.conf"), QStringLiteral("/opt/conf/my.conf")));
}

}  // namespace
