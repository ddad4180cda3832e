/*
 * Checks plain and regular-expression text search, line and column lookup, search history and the
 * search results list model. Table-driven rows give a pattern, options and text, and compare the
 * start offsets of every hit TTextSearcher::findAll returns. Other cases drive findNext and
 * findPrevious within a range, replacement text with $ references, the error text for a bad
 * pattern, and how the results model sorts, counts and trims line text.
 */
#include "documents/search/searchresults.h"
#include "documents/search/searchstate.h"
#include "documents/search/textsearch.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Starts = std::vector<qsizetype>;

// Keeps only each hit's start offset, in the order findAll returned the hits, so rows can be
// written as short lists of numbers.
Starts startsOf(const QList<TTextMatch>& hits) {
  Starts out;
  for (const TTextMatch& m : hits)
    out.push_back(m.start);
  return out;
}

// The braced initialisers show the option order: case sensitivity, whole words, then regex.
TSearchOptions plain(bool caseSensitive = false, bool words = false) { return {caseSensitive, words, false}; }
TSearchOptions regex(bool caseSensitive = false, bool words = false) { return {caseSensitive, words, true}; }

// One table row; name goes into SCOPED_TRACE so that a failing row can be told apart from the
// others.
struct FindAllCase {
  const char* name;
  QString pattern;
  TSearchOptions options;
  QString text;
  Starts starts;
};

TEST(TextSearch, FindAllRows) {
  // Worked offsets: "o$" in "foo\r\nbo\nxo" ends lines at 2, 6 and 9, and "^b" in "ab\r\nb\rb"
  // starts lines at 4 (after CR LF) and 6 (after a lone CR). "x*" in "ab" gives an empty hit at 0,
  // 1 and the end, 2. "a*" in "aab" hits "aa" at 0, skips the empty hit at 2 right after it, and
  // then takes the empty hit at 3.
  const FindAllCase cases[] = {
      // Hits do not overlap: the next search starts after the hit.
      {"plain aa in aaaa", "aa", plain(), "aaaa", {0, 2}},
      {"regex aa in aaaa", "aa", regex(), "aaaa", {0, 2}},
      {"case off", "foo", plain(), "Foo FOO foo", {0, 4, 8}},
      {"case on", "Foo", plain(true), "Foo FOO foo", {0}},
      {"case off, non-ASCII letters fold too", QStringLiteral("\u00E9t\u00E9"), plain(),
       QStringLiteral("\u00C9T\u00C9 \u00E9t\u00E9"), {0, 4}},
      {"Cyrillic", QStringLiteral("\u043C\u0438\u0440"), plain(), QStringLiteral("\u041C\u0418\u0420, \u043C\u0438\u0440"),
       {0, 5}},
      {"whole words", "aa", plain(false, true), "aaaa aa (aa)", {5, 9}},
      {"whole words: a hit inside a failed one", "ab", plain(false, true), "aab ab", {4}},
      {"whole words: $ is part of a word", "x", plain(false, true), "$x x", {3}},
      {"regex whole words", "a+", regex(false, true), "ba aa", {3}},
      {"regex groups and case", "f(o+)", regex(), "FOO fo f", {0, 4}},
      {"regex end of line before CR LF", "o$", regex(), "foo\r\nbo\nxo", {2, 6, 9}},
      {"regex start of line after CR LF", "^b", regex(), "ab\r\nb\rb", {4, 6}},
      {"zero-length hits advance", "x*", regex(), "ab", {0, 1, 2}},
      {"zero-length after a hit is not a hit", "a*", regex(), "aab", {0, 3}},
      {"empty pattern finds nothing", "", plain(), "abc", {}},
  };
  // Each row builds its own searcher, so no state carries over from one row to the next.
  for (const FindAllCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TTextSearcher searcher(c.pattern, c.options);
    EXPECT_EQ(startsOf(searcher.findAll(c.text)), c.starts);
  }
}

TEST(TextSearch, RegexMatchesWithinLines) {
  // Lines broken by CR LF, LF, CR and U+2028.
  const QString text = QStringLiteral("a;\r\n\r\n  // one\n\t\n// two\rx  \u2028y");
  // Offsets in text: the indented comment starts at 6 and "// two" at 17. The tab line gives 15,
  // and the two blanks before U+2028 give 25, so U+2028 ends a line too. In "a\n\nb\r\n\r\nc\n"
  // the empty lines start at 2 and 6, and offset 10 after the final break is not counted.
  const FindAllCase cases[] = {
      {"indented comment: the blank line above is no hit", "^\\s*//", regex(), text, {6, 17}},
      {"a class with ^ stops at the break", "[^x]+", regex(), "ab\r\ncd", {0, 4}},
      {"blanks at a line's end", "\\s+$", regex(), text, {15, 25}},
      {"dollar once per line, not between CR and LF", "$", regex(), "ab\r\ncd", {2, 6}},
      {"empty lines, not the end behind the last break", "^$", regex(), "a\n\nb\r\n\r\nc\n", {2, 6}},
      {"a break asked for with \\n", "a;\\r\\n", regex(), text, {0}},
      {"a break asked for with \\R", "one\\R\\s*//", regex(), text, {11}},
      {"a break asked for with [\\s\\S]", "one[\\s\\S]*?two", regex(), text, {11}},
      {"a break asked for with (?s)", "(?s)one.*?two", regex(), text, {11}},
  };
  for (const FindAllCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TTextSearcher searcher(c.pattern, c.options);
    Starts starts = startsOf(searcher.findAll(c.text));
    // Only the expected list is sorted, so findAll must return its hits in ascending order.
    Starts expected = c.starts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(starts, expected);
  }
  // One search and a backwards one keep to the same lines.
  const TTextSearcher comment(QStringLiteral("^\\s*//"), regex());
  EXPECT_EQ(comment.findNext(text, 0).start, 6);
  EXPECT_EQ(comment.findPrevious(text, 0, text.size()).start, 17);
  EXPECT_FALSE(TTextSearcher(QStringLiteral("a;\\s+//"), regex()).findNext(text, 0).found());
}

// Counted as asking for a break: escapes naming one (\n, \r, \R, \v, hex, octal or control codes
// for LF, CR or U+2028), a dot under the s flag, and classes that cover every character. Not
// counted: a negated class, an escaped backslash before n, \s, a hex code for another character,
// the i flag alone, and \N.
TEST(TextSearch, WhatAsksForALineBreak) {
  for (const char* pattern : {"a\\nb", "\\r", "x\\R", "\\v", "\\x0A", "\\x{d}", "\\x{2028}", "(?s).", "(?is:a.b)",
                              "[\\s\\S]", "[\\W\\w]*", "\\cJ", "\\012"})
    EXPECT_TRUE(regexAsksForLineBreak(QString::fromLatin1(pattern))) << pattern;
  // A raw line feed typed into the pattern counts as well as an escape for one.
  EXPECT_TRUE(regexAsksForLineBreak(QStringLiteral("a\nb")));  // a break typed in
  for (const char* pattern : {"^\\s*//", "[^x]", "\\\\n", "\\s+$", "\\x41", "(?i)n", "\\N"})
    EXPECT_FALSE(regexAsksForLineBreak(QString::fromLatin1(pattern))) << pattern;
}

TEST(TextSearch, RegexOnALongLineWithManyHits) {
  // Each hit on the line is found from the one before: the line's end is
  // looked for once.
  QString line;
  for (int i = 0; i < 2000; ++i)
    line += QStringLiteral("x=a+b;");
  // Each of the 2000 copies of the six-character "x=a+b;" has its hit at 6*i+2, so hit 1999 starts
  // at 11996. The 2001st hit follows CR LF at line.size()+2, which is 12002.
  const QList<TTextMatch> hits = TTextSearcher(QStringLiteral("a\\+b"), regex()).findAll(line + QStringLiteral("\r\na+b"));
  ASSERT_EQ(hits.size(), 2001);
  EXPECT_EQ(hits[1999].start, 1999 * 6 + 2);
  EXPECT_EQ(hits[2000].start, line.size() + 2);
}

TEST(TextSearch, NextAndPreviousStayInTheirRange) {
  const QString text = QStringLiteral("aaaa");
  for (const bool isRegex : {false, true}) {
    SCOPED_TRACE(isRegex ? "regex" : "plain");
    const TTextSearcher s(QStringLiteral("aa"), {false, false, isRegex});
    // In "aaaa" with aa: searching from 1 finds 1..3, and from 3 there is no room. With the end at
    // 3, searching from 2 finds nothing. Backwards, a hit may end exactly at the caret: caret 4
    // gives 2, caret 2 gives 0, and caret 1 or the range 1..2 gives none.
    EXPECT_EQ(s.findNext(text, 1).start, 1);
    EXPECT_FALSE(s.findNext(text, 3).found());
    // Selected text only: characters 1 to 2.
    EXPECT_EQ(s.findNext(text, 1, 3).start, 1);
    EXPECT_FALSE(s.findNext(text, 2, 3).found());
    // Backwards: the last hit that ends before the caret.
    EXPECT_EQ(s.findPrevious(text, 0, 4).start, 2);
    EXPECT_EQ(s.findPrevious(text, 0, 2).start, 0);
    EXPECT_FALSE(s.findPrevious(text, 0, 1).found());
    EXPECT_FALSE(s.findPrevious(text, 1, 2).found());
  }
  // With whole words the aa inside aaa does not count, so searching back from 6 passes it and
  // lands on the first aa at 0.
  const TTextSearcher words(QStringLiteral("aa"), plain(false, true));
  EXPECT_EQ(words.findPrevious(QStringLiteral("aa aaa"), 0, 6).start, 0);
}

TEST(TextSearch, AnEmptyHitAtTheCaretIsPassedWhenAsked) {
  // ^ gives an empty hit at offset 0. With the fourth argument false, an empty hit at the start
  // offset is passed over, so the next line start at 4, after CR LF, is found; from 4 onwards
  // there is no further one.
  const TTextSearcher lineStart(QStringLiteral("^"), regex());
  const QString text = QStringLiteral("ab\r\ncd");
  EXPECT_EQ(lineStart.findNext(text, 0).start, 0);
  EXPECT_EQ(lineStart.findNext(text, 0, -1, false).start, 4);
  EXPECT_FALSE(lineStart.findNext(text, 4, -1, false).found());
}

TEST(TextSearch, BadRegexIsReportedWithWhere) {
  // The reported character is 4, one past the end of the three-character pattern "a(b". An invalid
  // searcher finds nothing rather than failing, while the same text searched as plain text matches
  // once.
  const TTextSearcher bad(QStringLiteral("a(b"), regex());
  EXPECT_FALSE(bad.isValid());
  EXPECT_TRUE(bad.errorText().contains(QStringLiteral("\"a(b\" is not valid"))) << bad.errorText().toStdString();
  EXPECT_TRUE(bad.errorText().contains(QStringLiteral("at character 4"))) << bad.errorText().toStdString();
  EXPECT_TRUE(bad.findAll(QStringLiteral("a(b")).isEmpty());
  // The same text is fine as plain text.
  EXPECT_EQ(TTextSearcher(QStringLiteral("a(b"), plain()).findAll(QStringLiteral("xa(b")).size(), 1);
}

TEST(TextSearch, Replacements) {
  struct Case {
    const char* name;
    QString pattern, replacement, expected;
    bool isRegex;
  };
  // Worked example on "foo": with (f)(o+), $1 is "f" and $2 is "oo", so "<$2$1>" gives "<oof>".
  // With a single group, "$10" is read as $1 followed by a literal 0. In plain mode the
  // replacement is copied as it stands.
  const Case cases[] = {
      {"plain keeps dollars", "foo", "$1$$", "$1$$", false},
      {"group", "(f)(o+)", "<$2$1>", "<oof>", true},
      {"whole hit and dollar", "fo+", "$0$$", "foo$", true},
      {"missing group is empty", "(f)oo", "[$5]", "[]", true},
      {"two digits only when that group exists", "(f)oo", "$10", "f0", true},
      {"trailing dollar stays", "foo", "x$", "x$", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TTextSearcher s(c.pattern, {false, false, c.isRegex});
    // Every row searches the same text "foo" and needs exactly one hit to pass to replacementFor.
    const QList<TTextMatch> hits = s.findAll(QStringLiteral("foo"));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(s.replacementFor(hits.first(), c.replacement), c.expected);
  }
}

TEST(TextSearch, LinesAndColumnsOfPositions) {
  const QString text = QStringLiteral("ab\r\ncd\ne\rf\u2028\r\ng");
  TLineCounter lines(text);
  const std::pair<qsizetype, std::pair<int, int>> expected[] = {
      {0, {1, 1}}, {1, {1, 2}}, {4, {2, 1}}, {5, {2, 2}}, {7, {3, 1}}, {9, {4, 1}}, {13, {5, 1}}};
  for (const auto& [index, at] : expected) {
    const TTextPosition p = lines.positionOf(index);
    EXPECT_EQ(std::make_pair(p.line, p.column), at) << index;
  }
}

// An existing entry moves to the front without leaving a copy behind, a new one is put in front,
// and an empty string is not added.
TEST(SearchHistory, NewestFirstWithoutDuplicates) {
  QStringList history{QStringLiteral("b"), QStringLiteral("a")};
  moveToHistoryTop(history, QStringLiteral("a"));
  moveToHistoryTop(history, QStringLiteral("c"));
  moveToHistoryTop(history, QString());
  EXPECT_EQ(history, (QStringList{"c", "a", "b"}));
}

TEST(SearchResults, SortByColumnTextKeepsEachRowsRecord) {
  TSearchResultModel model;
  model.append({{9, 4, "/b/Zeta.php", "/b/Zeta.php", 0},
                {10, 1, "/a/alpha.php", "/a/alpha.php", 0},
                {2, 7, "/a/Beta.php", "/a/Beta.php", 0}});
  const auto column = [&](int c) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
      out << model.data(model.index(r, c), Qt::DisplayRole).toString();
    return out;
  };
  // The first click on Line sorts ascending, comparing line numbers as numbers: 2, 9, 10, where
  // text order would give 10, 2, 9. A second click on the same column turns the order round.
  model.columnClicked(TSearchResultModel::LineColumn);
  EXPECT_EQ(column(0), (QStringList{"2", "9", "10"}));  // compared as numbers
  model.columnClicked(TSearchResultModel::LineColumn);
  EXPECT_EQ(column(0), (QStringList{"10", "9", "2"}));
  model.columnClicked(TSearchResultModel::CharColumn);  // keeps the direction
  EXPECT_EQ(column(TSearchResultModel::CharColumn), (QStringList{"7", "4", "1"}));
  // Line and then File are clicked while the order is descending, and both keep it. Beta ahead of
  // alpha in descending order shows that file text is compared without regard to case.
  model.columnClicked(TSearchResultModel::LineColumn);
  model.columnClicked(TSearchResultModel::FileColumn);  // keeps the direction
  EXPECT_EQ(column(1), (QStringList{"/b/Zeta.php", "/a/Beta.php", "/a/alpha.php"}));
  EXPECT_EQ(model.row(0).column, 4);
  EXPECT_EQ(model.row(2).line, 10);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Line"));

  // A state kept elsewhere decides the direction, not the list's own.
  QList<int> clicked;
  bool ascending = false;
  // Once set, the hook receives each clicked column and its return value is used as "ascending",
  // so clicking File again stays descending while the hook says false.
  model.sortClick = [&](int c) {
    clicked << c;
    return ascending;
  };
  model.columnClicked(TSearchResultModel::FileColumn);  // alone it would turn round
  EXPECT_EQ(column(1), (QStringList{"/b/Zeta.php", "/a/Beta.php", "/a/alpha.php"}));
  ascending = true;
  model.columnClicked(TSearchResultModel::LineColumn);
  EXPECT_EQ(column(0), (QStringList{"2", "9", "10"}));
  EXPECT_EQ(clicked, (QList<int>{TSearchResultModel::FileColumn, TSearchResultModel::LineColumn}));
}

TEST(SearchResults, ColumnTextAndCount) {
  TSearchResultModel model;
  // Four columns; CharColumn's header reads "Column". The count text is empty while there are no
  // rows.
  EXPECT_EQ(model.columnCount(), 4);
  EXPECT_EQ(model.headerData(TSearchResultModel::CharColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Column"));
  EXPECT_EQ(model.headerData(TSearchResultModel::TextColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Text"));
  EXPECT_EQ(model.countText(), QString());
  int counted = 0;
  QObject::connect(&model, &TSearchResultModel::countChanged, [&] { ++counted; });
  // One row gives the singular "1 hit"; after rows in two files the text names the file count, and
  // ReplacedLines mode says "replacements" instead.
  model.append(TSearchResultRow{3, 5, "/a/x.php", "/a/x.php", 0, 3, "echo $foo;"});
  EXPECT_EQ(model.data(model.index(0, TSearchResultModel::CharColumn), Qt::DisplayRole).toString(), "5");
  EXPECT_EQ(model.data(model.index(0, TSearchResultModel::TextColumn), Qt::DisplayRole).toString(), "echo $foo;");
  EXPECT_EQ(model.countText(), QStringLiteral("1 hit"));
  model.append(QList<TSearchResultRow>{{4, 1, "/a/x.php", "/a/x.php", 0, 3, {}}, {1, 1, "/a/y.php", "/a/y.php", 0, 3, {}}});
  EXPECT_EQ(model.countText(), QStringLiteral("3 hits in 2 files"));
  model.setMode(TSearchResultMode::ReplacedLines);
  EXPECT_EQ(model.countText(), QStringLiteral("3 replacements in 2 files"));
  model.clear();
  EXPECT_EQ(model.countText(), QString());
  // countChanged fired four times: once for each append call (including the one adding two rows),
  // once for the mode change and once for clear.
  EXPECT_EQ(counted, 4);
}

TEST(SearchResults, LineTextIsTrimmedAndCutAroundTheHit) {
  // Tabs become single spaces and leading blanks are dropped: "\t  $a = 1;\t// x" becomes "$a = 1;
  // // x".
  EXPECT_EQ(searchResultLineText(u"\t  $a = 1;\t// x", 4), QStringLiteral("$a = 1; // x"));
  const QString longLine = QString(500, u'a') + QStringLiteral("HIT") + QString(500, u'b');
  // A long line is cut to a 200-character window that keeps 40 characters before the hit, and each
  // cut end is marked with "...", which gives 206 characters.
  const QString shown = searchResultLineText(longLine, 501);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("...") + QString(40, u'a') + QStringLiteral("HIT"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("b...")));
  EXPECT_EQ(shown.size(), 3 + 200 + 3);
  // Blanks before the hit are not all dropped when the hit is among them.
  EXPECT_EQ(searchResultLineText(u"   ", 2), QStringLiteral("  "));
}

}  // namespace
