/*
 * Finds plain and regular-expression hits in UTF-16 text and turns hit positions into lines and
 * columns. A TTextSearcher is built once per pattern: a plain case-insensitive pattern without
 * surrogates gets a folded copy and a skip table for indexOfFolded, and a regular expression is
 * compiled and checked for whether it may cross line breaks. matchAt gets the next candidate, and
 * findNextIn applies the whole-word and empty-hit rules to it. findAll and the regular-expression
 * side of findPrevious call findNextIn repeatedly and pass one TLineEnd along, so the break ending
 * the current line is looked up once. TLineCounter only walks forward and keeps the line it
 * reached between calls.
 */
#include "documents/search/textsearch.h"

#include "documents/encoding.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// CR, LF and U+2028 line breaks; make PCRE see all of them, not only LF,
// so that "$" matches before a CR LF.
const QString kNewlineConvention = QStringLiteral("(*ANYCRLF)");

// One character on, a surrogate pair counting as one.
qsizetype nextCharacter(QStringView text, qsizetype i) {
  // A high surrogate with its low partner is stepped over as a pair, so a retry never starts
  // inside a code point; a lone surrogate moves one unit.
  if (i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate())
    return i + 2;
  return i + 1;
}

// Case folding as Qt's case-insensitive comparison does it, one UTF-16 unit
// at a time (a surrogate stays as it is).
inline char16_t fold(char16_t c) {
  // ASCII letters are folded by hand, sparing the Unicode lookup in the common case; other ASCII
  // stays as it is.
  if (c < 0x80)
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  if (QChar::isSurrogate(c))
    return c;
  return char16_t(QChar::toCaseFolded(char32_t(c)));
}

bool isLineBreakChar(char16_t c) { return c == u'\n' || c == u'\r' || c == kLineSeparator; }

// The first line break at or after `from`, or `rangeEnd`.
qsizetype nextLineBreak(QStringView text, qsizetype from, qsizetype rangeEnd) {
  const char16_t* const data = text.utf16();
  // One comparison rules out every unit above '\r' except U+2028 before the exact tests.
  for (qsizetype i = from; i < rangeEnd; ++i)
    if (data[i] <= u'\r' ? (data[i] == u'\n' || data[i] == u'\r') : data[i] == kLineSeparator)
      return i;
  return rangeEnd;
}

// "\x0A", "\x{d}", "\x{2028}" and the like.
bool isBreakCode(QStringView digits) {
  // The digits are read as hexadecimal; besides CR, LF and U+2028, the other vertical-space codes
  // that PCRE's \v matches count as breaks too. Digits that do not parse give false.
  bool ok = false;
  const uint code = digits.toString().toUInt(&ok, 16);
  return ok && (code == 0x0A || code == 0x0D || code == 0x2028 || code == 0x0B || code == 0x0C || code == 0x85 ||
                code == 0x2029);
}

}  // namespace

// A textual scan rather than a parse: first the two quick patterns, then one pass that tracks
// whether it is inside a bracket class and whether that class is negated.
bool regexAsksForLineBreak(const QString& pattern) {
  // Matches an inline flag group holding s, such as "(?s)", "(?is:" or "(?s-i)", ending at ')',
  // ':' or '-'.
  static const QRegularExpression dotAll(QStringLiteral("\\(\\?[a-zA-Z]*s[a-zA-Z]*[-:)]"));
  // Matches a class opening with a complementary pair such as \s\S or \W\w, which together take
  // every character, breaks included.
  static const QRegularExpression everything(QStringLiteral("\\[(?:\\\\s\\\\S|\\\\S\\\\s|\\\\d\\\\D|\\\\D\\\\d|\\\\w\\\\W|\\\\W\\\\w)"));
  if (pattern.contains(dotAll) || pattern.contains(everything))
    return true;
  bool inClass = false;
  bool negatedClass = false;  // a break named in "[^...]" is one the hit must not hold
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    // On '[', a following '^' marks the class negated and is stepped over, then a ']' right after
    // that is stepped over as a member, so in "[^]x]" the class stays open until the second ']'.
    if (!inClass && c == u'[') {
      inClass = true;
      negatedClass = i + 1 < pattern.size() && pattern[i + 1] == u'^';
      if (negatedClass)
        ++i;
      if (i + 1 < pattern.size() && pattern[i + 1] == u']')
        ++i;  // a bracket right at the start is a member
      continue;
    }
    if (inClass && c == u']') {
      inClass = false;
      continue;
    }
    // Inside a negated class a break, typed or escaped, is kept out of the hit, so it does not
    // count.
    const bool excluded = inClass && negatedClass;
    if (isLineBreakChar(c.unicode()) && !excluded)
      return true;
    // From here on only escapes matter: a backslash with at least one character after it.
    if (c != u'\\' || i + 1 >= pattern.size())
      continue;
    if (excluded) {
      ++i;  // "[^\n]" keeps a hit off the break
      continue;
    }
    const QChar e = pattern[++i];
    if (e == u'n' || e == u'r' || e == u'R' || e == u'v')
      return true;
    // \c followed by J or M is control-J or control-M, which are LF and CR.
    if (e == u'c' && i + 1 < pattern.size() && (pattern[i + 1].toUpper() == u'J' || pattern[i + 1].toUpper() == u'M'))
      return true;
    // Both the braced form "\x{...}" and the two-digit form "\xHH" are checked against the break
    // codes.
    if (e == u'x') {
      if (i + 1 < pattern.size() && pattern[i + 1] == u'{') {
        const qsizetype close = pattern.indexOf(u'}', i + 2);
        if (close > 0 && isBreakCode(QStringView(pattern).sliced(i + 2, close - i - 2)))
          return true;
      } else if (i + 2 < pattern.size() && isBreakCode(QStringView(pattern).sliced(i + 1, 2))) {
        return true;
      }
    }
    // "\012" and "\015" are the octal forms of LF and CR.
    if (e == u'0' && i + 2 < pattern.size() &&
        (QStringView(pattern).sliced(i, 3) == u"012" || QStringView(pattern).sliced(i, 3) == u"015"))
      return true;
  }
  return false;
}

// Code 36, '$', sits in the gap between the first two ranges, which is what keeps it inside words.
bool isSearchWordBreak(QChar c) {
  const char16_t u = c.unicode();
  if (u <= 35 || (u >= 37 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 94) || u == 96 ||
      (u >= 123 && u <= 126))
    return true;
  return u == 167 || u == 176 || u == 180;
}

TTextSearcher::TTextSearcher(const QString& pattern, const TSearchOptions& options)
    : m_pattern(pattern), m_options(options) {
  // An empty pattern leaves m_valid false, and every search then returns no hit.
  if (pattern.isEmpty())
    return;
  if (!options.regularExpression) {
    m_valid = true;
    bool hasSurrogates = false;
    for (QChar c : pattern)
      hasSurrogates |= c.isSurrogate();
    // Patterns with surrogates are left to Qt, which folds whole code points.
    if (!options.caseSensitive && !hasSurrogates) {
      const qsizetype n = pattern.size();
      m_folded.resize(size_t(n));
      m_skip.fill(n);
      // Horspool table: the pattern's last character gets no entry of its own, and a later
      // position overwrites an earlier one, so each slot holds the smallest shift of any pattern
      // character with that low byte, at least 1. For "abc": 'a' gives 2, 'b' gives 1, every other
      // slot 3. Characters sharing a low byte can only shorten a shift, never jump over a hit.
      for (qsizetype i = 0; i < n; ++i) {
        m_folded[size_t(i)] = fold(pattern[i].unicode());
        if (i + 1 < n)
          m_skip[m_folded[size_t(i)] & 0xFF] = n - 1 - i;
      }
    }
    return;
  }
  // Multiline makes "^" and "$" match at line ends; Unicode properties let \w, \d and
  // case-insensitive matching cover characters beyond ASCII.
  QRegularExpression::PatternOptions flags =
      QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;
  if (!options.caseSensitive)
    flags |= QRegularExpression::CaseInsensitiveOption;
  m_regex = QRegularExpression(kNewlineConvention + pattern, flags);
  m_valid = m_regex.isValid();
  if (!m_valid) {
    // The error offset counts the prepended "(*ANYCRLF)", ten characters, so these are taken off
    // and a 1-based position is given: an error at offset 13 is reported at character 4.
    const qsizetype offset = qMax<qsizetype>(0, m_regex.patternErrorOffset() - kNewlineConvention.size());
    m_error = QStringLiteral("The regular expression \"%1\" is not valid: %2 (at character %3).")
                  .arg(pattern, m_regex.errorString())
                  .arg(offset + 1);
  } else {
    m_regex.optimize();
    // Expressions that cannot cross a break are run one line at a time in matchAt.
    m_withinLines = !regexAsksForLineBreak(pattern);
  }
}

bool TTextSearcher::isWholeWord(QStringView text, qsizetype start, qsizetype end) const {
  // A hit is a whole word when the characters just outside it are word breaks; the start and end
  // of the text count as breaks.
  if (start > 0 && !isSearchWordBreak(text[start - 1]))
    return false;
  return end >= text.size() || isSearchWordBreak(text[end]);
}

TTextMatch TTextSearcher::regexMatch(QStringView subject, qsizetype from) const {
  // Positions count from the start of subject; matchAt passes prefixes of the whole text, so only
  // its empty-line slice needs pos added back.
  TTextMatch hit;
  const QRegularExpressionMatch m = m_regex.match(subject, from);
  if (m.hasMatch()) {
    hit.start = m.capturedStart(0);
    hit.length = m.capturedLength(0);
    hit.captures = m.capturedTexts();
  }
  return hit;
}

// The first hit (whole-word rule aside) starting at or after `from`.
TTextMatch TTextSearcher::matchAt(QStringView text, qsizetype from, qsizetype rangeEnd, TLineEnd& lineEnd) const {
  TTextMatch hit;
  // A start beyond rangeEnd can hold no hit.
  if (from > rangeEnd)
    return hit;
  if (!m_options.regularExpression) {
    const Qt::CaseSensitivity cs = m_options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // text.first(rangeEnd) makes a hit end by rangeEnd; an empty m_folded means a case-sensitive
    // or surrogate-bearing pattern, which is left to Qt's indexOf.
    const qsizetype at = m_folded.empty() ? text.first(rangeEnd).indexOf(QStringView(m_pattern), from, cs)
                                          : indexOfFolded(text.first(rangeEnd), from);
    if (at >= 0) {
      hit.start = at;
      hit.length = m_pattern.size();
    }
    return hit;
  }
  // Anchors and look-arounds see the range's end as the end of the text.
  if (!m_withinLines)
    return regexMatch(text.first(rangeEnd), from);
  // Line by line: the text the expression sees ends with the line.
  qsizetype pos = from;
  // Between the CR and the LF of a break is no place on a line.
  if (pos > 0 && pos < rangeEnd && text[pos] == u'\n' && text[pos - 1] == u'\r')
    ++pos;
  for (;;) {
    // The cached line end is reused only for the same range and when pos lies between where that
    // line scan began and the break it found, since no break lies between them.
    if (!(lineEnd.rangeEnd == rangeEnd && lineEnd.from <= pos && pos <= lineEnd.end))
      lineEnd = {pos, nextLineBreak(text, pos, rangeEnd), rangeEnd};
    // The expression sees an empty line as an empty text: "^" matches no
    // place after a break that ends its text.
    const bool emptyLine =
        lineEnd.end == pos && pos < text.size() && (pos == 0 || isLineBreakChar(text[pos - 1].unicode()));
    if (emptyLine) {
      hit = regexMatch(text.sliced(pos, 0), 0);
      if (hit.found())
        hit.start += pos;
    } else {
      // Cutting the subject at the line's break makes "$" match there and keeps "\s" and negated
      // classes from running into the next line, while the text before pos stays visible to "^"
      // and look-behinds.
      hit = regexMatch(text.first(lineEnd.end), pos);
    }
    if (hit.found() || lineEnd.end >= rangeEnd)
      return hit;
    // Steps over the whole break, two units for CR LF.
    pos = lineEnd.end + lineBreakLengthAt(text, lineEnd.end);
    // A CR LF split by rangeEnd puts pos past it: with rangeEnd 10, CR at 9 and LF at 10, pos
    // becomes 11 and the search ends.
    if (pos > rangeEnd)
      return hit;
  }
}

// Horspool search on folded units: the window's last unit is compared first, then the rest from
// right to left, and the window moves by the skip entry of its folded last unit whether or not it
// matched. It is only called with m_folded non-empty, so n is at least 1.
qsizetype TTextSearcher::indexOfFolded(QStringView text, qsizetype from) const {
  const qsizetype n = qsizetype(m_folded.size());
  const char16_t* const data = text.utf16();
  const char16_t* const needle = m_folded.data();
  const char16_t lastChar = needle[n - 1];
  for (qsizetype pos = from; pos + n <= text.size();) {
    const char16_t c = fold(data[pos + n - 1]);
    if (c == lastChar) {
      qsizetype i = n - 2;
      while (i >= 0 && fold(data[pos + i]) == needle[i])
        --i;
      if (i < 0)
        return pos;
    }
    pos += m_skip[c & 0xFF];
  }
  return -1;
}

TTextMatch TTextSearcher::findNext(QStringView text, qsizetype from, qsizetype rangeEnd,
                                   bool allowEmptyAtFrom) const {
  TLineEnd lineEnd;
  return findNextIn(text, from, rangeEnd, allowEmptyAtFrom, lineEnd);
}

TTextMatch TTextSearcher::findNextIn(QStringView text, qsizetype from, qsizetype rangeEnd, bool allowEmptyAtFrom,
                                     TLineEnd& lineEnd) const {
  if (!m_valid)
    return {};
  // A rangeEnd of -1 or past the end means the whole text; a negative from is taken as 0.
  if (rangeEnd < 0 || rangeEnd > text.size())
    rangeEnd = text.size();
  qsizetype pos = qMax<qsizetype>(0, from);
  while (pos <= rangeEnd) {
    TTextMatch hit = matchAt(text, pos, rangeEnd, lineEnd);
    if (!hit.found())
      return {};
    // This compares with the caller's from, not pos: once the loop has moved on, an empty hit is
    // accepted.
    const bool emptyAtFrom = hit.length == 0 && hit.start == from && !allowEmptyAtFrom;
    if (!emptyAtFrom && (!m_options.wholeWords || isWholeWord(text, hit.start, hit.end())))
      return hit;
    // Another hit may begin inside this one.
    if (hit.start >= rangeEnd)
      return {};
    pos = nextCharacter(text, hit.start);
  }
  return {};
}

TTextMatch TTextSearcher::findPrevious(QStringView text, qsizetype rangeStart, qsizetype before) const {
  if (!m_valid)
    return {};
  // before is clamped into the text, and rangeStart into 0 to before.
  before = qBound<qsizetype>(0, before, text.size());
  rangeStart = qBound<qsizetype>(0, rangeStart, before);
  if (!m_options.regularExpression) {
    const Qt::CaseSensitivity cs = m_options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QStringView scope = text.first(before);
    // The first try starts where a hit would end exactly at before; a pattern longer than the
    // scope makes at negative, and the loop does not run.
    qsizetype at = before - m_pattern.size();
    while (at >= rangeStart) {
      at = scope.lastIndexOf(QStringView(m_pattern), at, cs);
      if (at < rangeStart)
        break;
      if (!m_options.wholeWords || isWholeWord(text, at, at + m_pattern.size()))
        return TTextMatch{at, m_pattern.size(), {}};
      // A hit that fails the whole-word rule is retried one unit to the left, so overlapping
      // candidates are still seen.
      --at;
    }
    return {};
  }
  // A regular expression only runs forwards: keep the last hit of the range.
  TTextMatch last;
  qsizetype pos = rangeStart;
  bool allowEmpty = true;
  TLineEnd lineEnd;
  // Same stepping as findAll: after a non-empty hit the next search starts at its end with an
  // empty hit there refused, and after an empty hit it starts one character on.
  while (pos <= before) {
    TTextMatch hit = findNextIn(text, pos, before, allowEmpty, lineEnd);
    if (!hit.found())
      break;
    if (hit.length == 0) {
      pos = nextCharacter(text, hit.start);
      allowEmpty = true;
    } else {
      pos = hit.end();
      allowEmpty = false;
    }
    last = std::move(hit);
  }
  return last;
}

QList<TTextMatch> TTextSearcher::findAll(QStringView text) const {
  QList<TTextMatch> hits;
  if (!m_valid)
    return hits;
  qsizetype pos = 0;
  bool allowEmpty = true;
  TLineEnd lineEnd;
  while (pos <= text.size()) {
    TTextMatch hit = findNextIn(text, pos, text.size(), allowEmpty, lineEnd);
    if (!hit.found())
      break;
    if (hit.length == 0) {
      // An empty hit at the very end is the last possible one; stepping on would pass text.size().
      if (hit.start >= text.size()) {
        hits.append(std::move(hit));
        break;
      }
      pos = nextCharacter(text, hit.start);
      allowEmpty = true;
    } else {
      pos = hit.end();
      // An empty hit right behind a hit is not another hit.
      allowEmpty = false;
    }
    hits.append(std::move(hit));
  }
  return hits;
}

// Plain searches insert the replacement unchanged; for an expression the replacement is scanned
// once, copying characters and expanding "$" references from match.captures.
QString TTextSearcher::replacementFor(const TTextMatch& match, const QString& replaceText) const {
  if (!m_options.regularExpression)
    return replaceText;
  QString out;
  out.reserve(replaceText.size());
  for (qsizetype i = 0; i < replaceText.size(); ++i) {
    const QChar c = replaceText[i];
    // A "$" at the end of the replacement, or one followed by anything but "$" or an ASCII digit,
    // stays as it is.
    if (c != u'$' || i + 1 >= replaceText.size()) {
      out += c;
      continue;
    }
    const QChar next = replaceText[i + 1];
    if (next == u'$') {
      out += u'$';
      ++i;
      continue;
    }
    // ASCII digits are the lowest Unicode digits, so the upper bound alone leaves only '0' to '9'.
    if (!next.isDigit() || next.unicode() > u'9') {
      out += c;
      continue;
    }
    // Two digits when that names a group, else one.
    int group = next.unicode() - u'0';
    qsizetype used = 1;
    // With 12 captures (groups 0 to 11), "$11" is group 11, while "$12" is group 1 followed by the
    // text "2".
    if (i + 2 < replaceText.size() && replaceText[i + 2].unicode() >= u'0' &&
        replaceText[i + 2].unicode() <= u'9') {
      const int two = group * 10 + (replaceText[i + 2].unicode() - u'0');
      if (two < match.captures.size()) {
        group = two;
        used = 2;
      }
    }
    // A group number past the captures inserts nothing, but the reference is still consumed.
    if (group < match.captures.size())
      out += match.captures.at(group);
    i += used;
  }
  return out;
}

// Scans on from where the last call stopped, counting breaks up to index; the column is the count
// of UTF-16 units from the line's start, plus one.
TTextPosition TLineCounter::positionOf(qsizetype index) {
  const char16_t* const data = m_text.utf16();
  while (m_scanned < index) {
#ifdef __SSE2__
    // Eight characters at a time while none of them can break a line.
    const __m128i cr = _mm_set1_epi16(u'\r'), lf = _mm_set1_epi16(u'\n'), ls = _mm_set1_epi16(short(kLineSeparator));
    // The block loop reads only below index and stops at the first block holding CR, LF or U+2028,
    // leaving that block to the unit-by-unit loop below.
    while (index - m_scanned >= 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + m_scanned));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)),
                                       _mm_cmpeq_epi16(v, ls));
      if (_mm_movemask_epi8(hit) != 0)
        break;
      m_scanned += 8;
    }
    if (m_scanned >= index)
      break;
#endif
    const char16_t c = data[m_scanned];
    // Only units up to '\r' and U+2028 can start a break.
    if (c > u'\r' && c != kLineSeparator) {
      ++m_scanned;
      continue;
    }
    const qsizetype length = lineBreakLengthAt(m_text, m_scanned);
    // A zero length means the unit is no break, such as a tab.
    if (length == 0) {
      ++m_scanned;
      continue;
    }
    if (m_scanned + length > index && m_scanned + 1 <= index) {
      // Inside a break (only an index pointing into it): stays on this line.
      break;
    }
    m_scanned += length;
    m_lineStart = m_scanned;
    ++m_line;
  }
  return {m_line, int(index - m_lineStart) + 1};
}
