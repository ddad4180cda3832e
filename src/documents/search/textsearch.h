#pragma once
// The one text search of the program: the search and replace dialogs, the
// search toolbar, Find All, Replace All and Find in Files all find their
// hits here, in Unicode text.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <string>

struct TSearchOptions {
  bool caseSensitive = false;
  bool wholeWords = false;
  bool regularExpression = false;
};

// One hit: where it starts in the searched text and how long it is. A
// regular-expression hit also carries its captured texts (0 = whole hit)
// for "$1" in replacements.
struct TTextMatch {
  qsizetype start = -1;
  qsizetype length = 0;
  QStringList captures;

  bool found() const { return start >= 0; }
  qsizetype end() const { return start + length; }
};

// Whether a regular expression asks for line breaks itself: it names a
// break ("\n", "\r", "\R", "\v", their codes, a break typed in), takes
// any character with "(?s)", or uses a class of everything such as
// "[\s\S]". Other expressions match within one line at a time: "^" and "$"
// at each line's ends, a hit on the line where it starts, and "\s" or
// "[^x]" never running on over a break. Find All, Replace All, the
// searches of the dialogs and Find in Files all keep to this.
bool regexAsksForLineBreak(const QString& pattern);

// The word-break characters of whole-word searches: blanks, controls and
// ASCII punctuation except '$', plus a few Latin-1 signs. '$' belongs to a
// word so that PHP variables are whole words.
bool isSearchWordBreak(QChar c);

class TTextSearcher {
public:
  TTextSearcher() = default;
  TTextSearcher(const QString& pattern, const TSearchOptions& options);

  // False for an empty pattern or a regular expression that does not compile.
  bool isValid() const { return m_valid; }
  // For a bad regular expression: what is wrong and where, for a message.
  QString errorText() const { return m_error; }
  const QString& pattern() const { return m_pattern; }
  const TSearchOptions& options() const { return m_options; }

  // The first hit that starts at or after `from` and ends at or before
  // `rangeEnd` (-1: the end of the text). With allowEmptyAtFrom false an
  // empty hit exactly at `from` does not count, so a repeated search moves on.
  TTextMatch findNext(QStringView text, qsizetype from, qsizetype rangeEnd = -1,
                      bool allowEmptyAtFrom = true) const;
  // The last hit that starts at or after `rangeStart` and ends at or before
  // `before`.
  TTextMatch findPrevious(QStringView text, qsizetype rangeStart, qsizetype before) const;
  // Every hit from left to right, none overlapping the one before; an empty
  // hit moves the search one character on.
  QList<TTextMatch> findAll(QStringView text) const;

  // The text that replaces a hit: the replacement as it is for a plain
  // search; for a regular expression "$0" is the whole hit, "$1" to "$99"
  // the captured groups and "$$" a dollar sign.
  QString replacementFor(const TTextMatch& match, const QString& replaceText) const;

private:
  // The end of the line last looked at, so that the hits on one long line
  // do not each look for it again.
  struct TLineEnd {
    qsizetype from = -1;  // no break between here and `end`
    qsizetype end = -1;   // a break, or the end of the range
    qsizetype rangeEnd = -1;
  };
  bool isWholeWord(QStringView text, qsizetype start, qsizetype end) const;
  TTextMatch findNextIn(QStringView text, qsizetype from, qsizetype rangeEnd, bool allowEmptyAtFrom,
                        TLineEnd& lineEnd) const;
  TTextMatch matchAt(QStringView text, qsizetype from, qsizetype rangeEnd, TLineEnd& lineEnd) const;
  TTextMatch regexMatch(QStringView subject, qsizetype from) const;
  qsizetype indexOfFolded(QStringView text, qsizetype from) const;

  QString m_pattern;
  TSearchOptions m_options;
  QRegularExpression m_regex;
  bool m_withinLines = false;  // a regular expression matched line by line
  // Case-insensitive plain search: the folded pattern and a Horspool skip
  // table by the low byte of a folded character.
  std::u16string m_folded;
  std::array<qsizetype, 256> m_skip{};
  bool m_valid = false;
  QString m_error;
};

// 1-based line and character column of a text position; line breaks are
// CR LF, CR or LF.
struct TTextPosition {
  int line = 1;
  int column = 1;
};

// Turns ascending text positions into lines and columns in one pass.
class TLineCounter {
public:
  explicit TLineCounter(QStringView text) : m_text(text) {}
  // Positions must not go backwards between calls.
  TTextPosition positionOf(qsizetype index);

private:
  QStringView m_text;
  qsizetype m_scanned = 0;
  qsizetype m_lineStart = 0;
  int m_line = 1;
};
