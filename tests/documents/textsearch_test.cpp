#include "documents/search/searchresults.h"
#include "documents/search/searchstate.h"
#include "documents/search/textsearch.h"

#include <gtest/gtest.h>

namespace {

using Starts = std::vector<qsizetype>;

Starts startsOf(const QList<TTextMatch>& hits) {
  Starts out;
  for (const TTextMatch& m : hits)
    out.push_back(m.start);
  return out;
}

TSearchOptions plain(bool caseSensitive = false, bool words = false) { return {caseSensitive, words, false}; }
TSearchOptions regex(bool caseSensitive = false, bool words = false) { return {caseSensitive, words, true}; }

struct FindAllCase {
  const char* name;
  QString pattern;
  TSearchOptions options;
  QString text;
  Starts starts;
};

TEST(TextSearch, FindAllRows) {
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
  for (const FindAllCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TTextSearcher searcher(c.pattern, c.options);
    EXPECT_EQ(startsOf(searcher.findAll(c.text)), c.starts);
  }
}

TEST(TextSearch, NextAndPreviousStayInTheirRange) {
  const QString text = QStringLiteral("aaaa");
  for (const bool isRegex : {false, true}) {
    SCOPED_TRACE(isRegex ? "regex" : "plain");
    const TTextSearcher s(QStringLiteral("aa"), {false, false, isRegex});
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
  const TTextSearcher words(QStringLiteral("aa"), plain(false, true));
  EXPECT_EQ(words.findPrevious(QStringLiteral("aa aaa"), 0, 6).start, 0);
}

TEST(TextSearch, AnEmptyHitAtTheCaretIsPassedWhenAsked) {
  const TTextSearcher lineStart(QStringLiteral("^"), regex());
  const QString text = QStringLiteral("ab\r\ncd");
  EXPECT_EQ(lineStart.findNext(text, 0).start, 0);
  EXPECT_EQ(lineStart.findNext(text, 0, -1, false).start, 4);
  EXPECT_FALSE(lineStart.findNext(text, 4, -1, false).found());
}

TEST(TextSearch, BadRegexIsReportedWithWhere) {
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
  model.columnClicked(TSearchResultModel::LineColumn);
  EXPECT_EQ(column(0), (QStringList{"10", "2", "9"}));  // compared as text
  model.columnClicked(TSearchResultModel::LineColumn);
  EXPECT_EQ(column(0), (QStringList{"9", "2", "10"}));
  model.columnClicked(TSearchResultModel::FileColumn);  // keeps the direction
  EXPECT_EQ(column(1), (QStringList{"/b/Zeta.php", "/a/Beta.php", "/a/alpha.php"}));
  EXPECT_EQ(model.row(0).column, 4);
  EXPECT_EQ(model.row(2).line, 10);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Line"));

  // A state kept elsewhere decides the direction, not the list's own.
  QList<int> clicked;
  bool ascending = false;
  model.sortClick = [&](int c) {
    clicked << c;
    return ascending;
  };
  model.columnClicked(TSearchResultModel::FileColumn);  // alone it would turn round
  EXPECT_EQ(column(1), (QStringList{"/b/Zeta.php", "/a/Beta.php", "/a/alpha.php"}));
  ascending = true;
  model.columnClicked(TSearchResultModel::LineColumn);
  EXPECT_EQ(column(0), (QStringList{"10", "2", "9"}));
  EXPECT_EQ(clicked, (QList<int>{TSearchResultModel::FileColumn, TSearchResultModel::LineColumn}));
}

}  // namespace
