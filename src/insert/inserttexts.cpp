/*
 * Computes the texts the insert commands place: line-wise PHP output, documentation blocks,
 * tag-case changes, colour and rule strings, and the body tag and indent text read from files.
 * ChangeHtmlTagCase scans for each "<", copies comments, CDATA and embedded blocks unchanged
 * through copySection, and hands each real tag to a fresh TagCaser that rewrites only names. It
 * then copies script and style contents as they are, up to their end tag. Any construct that does
 * not close stops the scan, and the rest of the text is appended unchanged. SelectionLines
 * underlies the line-based functions.
 */
#include "insert/inserttexts.h"

#include "documents/encoding.h"
#include "documents/textdocument.h"

#include <QRegularExpression>
#include <QSet>

namespace kx {

namespace {

constexpr QChar kLb = u'\n';

// A trailing "\n", "\r" or line separator all count, so SelectionLines drops the last entry that
// follows such a break.
bool endsWithBreak(QStringView text) {
  if (text.isEmpty()) return false;
  const QChar last = text.back();
  return last == u'\n' || last == u'\r' || last == QChar(kLineSeparator);
}

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Only ASCII letters shift, by 32 code points: "d" becomes "D" for Upper, while "é" stays as it is
// in both cases.
QChar caseOf(QChar c, TTagCase tagCase) {
  if (tagCase == TTagCase::Upper && c >= u'a' && c <= u'z') return QChar(c.unicode() - 32);
  if (tagCase == TTagCase::Lower && c >= u'A' && c <= u'Z') return QChar(c.unicode() + 32);
  return c;
}

// The whitespace that separates tag parts; anything else not listed in isNameChar starts a name.
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

// Walks one tag from its "<" and writes it with its names in the wanted
// case. Values, quoted parts and embedded "<?...?>" / "<%...%>" blocks are
// copied as they are; a ">" inside them does not end the tag.
class TagCaser {
public:
  // Holds a view of the text and a reference to the output, so both must outlive the caser.
  TagCaser(QStringView text, TTagCase tagCase, QString& out) : m_text(text), m_case(tagCase), m_out(out) {}

  // Position after the tag's ">", or -1 when the tag does not end.
  qsizetype convert(qsizetype lt, QString* name) {
    // The tag is built here and appended to m_out only when its ">" is reached, so a return of -1
    // has written nothing and the caller can keep the rest as it was.
    QString tag;
    qsizetype j = lt + 1;
    tag += u'<';
    // The "/" of an end tag or the "!" of a declaration is copied first, so the name after it is
    // cased too.
    if (j < m_text.size() && (m_text[j] == u'/' || m_text[j] == u'!')) tag += m_text[j++];
    const qsizetype nameStart = j;
    j = copyName(j, tag);
    // The name is reported as written, in its original case, for the caller's script and style
    // check.
    if (name) *name = m_text.sliced(nameStart, j - nameStart).toString();
    while (j < m_text.size()) {
      const QChar c = m_text[j];
      if (c == u'>') {
        tag += c;
        m_out += tag;
        // A "/" just before ">" marks "<br/>" or "<script/>" as self-closed, so the caller does
        // not look for a script or style end tag.
        m_selfClosed = tag.size() >= 2 && tag[tag.size() - 2] == u'/';
        return j + 1;
      }
      if (isBlank(c) || c == u'/') {
        tag += c;
        ++j;
      } else if (const qsizetype block = embeddedBlockEnd(j); block != 0) {
        if (block < 0) return -1;
        tag += m_text.sliced(j, block - j);
        j = block;
      } else if (c == u'"' || c == u'\'') {
        j = copyQuoted(j, tag);
      } else if (c == u'=') {
        tag += c;
        ++j;
        while (j < m_text.size() && isBlank(m_text[j])) tag += m_text[j++];
        j = copyValue(j, tag);
        if (j < 0) return -1;
      } else if (c == u'<') {
        tag += c;
        ++j;
      } else {
        // Every character left here is a name character, so copyName always advances and the loop
        // cannot stall.
        j = copyName(j, tag);
      }
    }
    return -1;
  }

  bool selfClosed() const { return m_selfClosed; }

private:
  static bool isNameChar(QChar c) {
    return !isBlank(c) && c != u'>' && c != u'/' && c != u'=' && c != u'"' && c != u'\'' && c != u'<';
  }

  qsizetype copyName(qsizetype j, QString& tag) const {
    while (j < m_text.size() && isNameChar(m_text[j])) tag += caseOf(m_text[j++], m_case);
    return j;
  }

  // "<?" or "<%" at j: the position after its closing pair, -1 when it does
  // not close, 0 when there is no such block at j.
  qsizetype embeddedBlockEnd(qsizetype j) const {
    if (m_text[j] != u'<' || j + 1 >= m_text.size()) return 0;
    const QChar kind = m_text[j + 1];
    if (kind != u'?' && kind != u'%') return 0;
    const QString close = QString(kind) + u'>';
    // The search starts after "<?", so in "<?>" the "?" does not also count as part of the close.
    const qsizetype end = m_text.indexOf(close, j + 2);
    return end < 0 ? -1 : end + 2;
  }

  // A quote that ends nowhere is a single character.
  qsizetype copyQuoted(qsizetype j, QString& tag) const {
    // The same quote character closes, so "'a\"b'" is copied whole.
    const qsizetype end = m_text.indexOf(m_text[j], j + 1);
    if (end < 0) {
      tag += m_text[j];
      return j + 1;
    }
    tag += m_text.sliced(j, end + 1 - j);
    return end + 1;
  }

  qsizetype copyValue(qsizetype j, QString& tag) const {
    if (j >= m_text.size()) return j;
    const QChar c = m_text[j];
    if (c == u'"' || c == u'\'') {
      // A closing quote anywhere later, even past a ">", makes the value run up to that quote.
      if (m_text.indexOf(c, j + 1) >= 0) return copyQuoted(j, tag);
      // An unclosed quote: the value runs to the tag's ">".
      const qsizetype gt = m_text.indexOf(u'>', j);
      if (gt < 0) return -1;
      tag += m_text.sliced(j, gt - j);
      // Returns the ">" itself, so convert copies it and ends the tag there.
      return gt;
    }
    // An unquoted value ends at a blank or ">", so "x=a/b" keeps "a/b" whole.
    while (j < m_text.size() && !isBlank(m_text[j]) && m_text[j] != u'>') {
      if (const qsizetype block = embeddedBlockEnd(j); block != 0) {
        if (block < 0) return -1;
        tag += m_text.sliced(j, block - j);
        j = block;
      } else {
        tag += m_text[j++];
      }
    }
    return j;
  }

  QStringView m_text;
  TTagCase m_case;
  QString& m_out;
  bool m_selfClosed = false;
};

// A section from `open` to `close` copied unchanged; false when it does not
// close (the caller then keeps the rest as it is).
bool copySection(QStringView text, qsizetype& i, QStringView close, QString& out) {
  // The search starts after the opening "<", so in "<!-->" the close is looked for past the "<"
  // rather than at it.
  const qsizetype end = text.indexOf(close, i + 1);
  if (end < 0) return false;
  out += text.sliced(i, end + close.size() - i);
  i = end + close.size();
  return true;
}

}  // namespace

// "a\nb\n" gives ["a", "b"], and "a\n\n" gives ["a", ""].
QStringList SelectionLines(QStringView selection) {
  if (selection.isEmpty()) return {};
  QStringList lines = splitLines(selection);
  if (endsWithBreak(selection)) lines.removeLast();
  return lines;
}

// With prefix "P" and suffix "S", "a\n\nb\n" becomes "PaS\n\nPbS\n".
QString ConvertLinesToPhp(QStringView selection, QStringView prefix, QStringView suffix) {
  // Line for line: an empty line stays empty, and a selection of whole lines
  // keeps the break after its last one.
  QString out;
  const QStringList lines = SelectionLines(selection);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) out += kLb;
    if (lines[i].isEmpty()) continue;
    out += prefix;
    out += lines[i];
    out += suffix;
  }
  if (endsWithBreak(selection)) out += kLb;
  return out;
}

QString DocBlockText(QStringView selection) {
  QString out = QStringLiteral("/**\n");
  for (const QString& line : SelectionLines(selection)) out += QStringLiteral("* ") + line + kLb;
  return out + QStringLiteral("*/");
}

TWrapTexts DocBlockSkeleton() { return {QStringLiteral("/**\n*"), QStringLiteral("\n*\n*/")}; }

QString ChangeHtmlTagCase(QStringView text, TTagCase tagCase) {
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  // Whenever the loop breaks, i points just past what out already holds, so this copies the
  // unconverted remainder once.
  const auto keepRest = [&] { out += text.sliced(i); };
  while (i < text.size()) {
    const qsizetype lt = text.indexOf(u'<', i);
    if (lt < 0) break;
    out += text.sliced(i, lt - i);
    i = lt;
    const QStringView at = text.sliced(lt);
    if (at.startsWith(u"<!--")) {
      if (!copySection(text, i, u"-->", out)) break;
      continue;
    }
    if (at.startsWith(u"<![CDATA[")) {
      if (!copySection(text, i, u"]]>", out)) break;
      continue;
    }
    // The close is built from the second character: "?>" for "<?" and "%>" for "<%".
    if (at.startsWith(u"<?") || at.startsWith(u"<%")) {
      const QString close = QString(at[1]) + u'>';
      if (!copySection(text, i, close, out)) break;
      continue;
    }
    // "<" before anything but a name, "/" or "!" is text ("a < b").
    if (at.size() < 2 || !(isAsciiLetter(at[1]) || at[1] == u'/' || at[1] == u'!')) {
      out += u'<';
      ++i;
      continue;
    }
    QString name;
    // A new caser is made for each tag, so selfClosed() reports this tag only.
    TagCaser caser(text, tagCase, out);
    const qsizetype end = caser.convert(lt, &name);
    if (end < 0) break;
    i = end;
    // Script and style hold code, not tags: it keeps its case up to the
    // element's end tag.
    if (at[1] != u'/' && at[1] != u'!' && !caser.selfClosed() &&
        (name.compare(u"script", Qt::CaseInsensitive) == 0 || name.compare(u"style", Qt::CaseInsensitive) == 0)) {
      // The end tag is matched without regard to case; when none exists, the start tag is already
      // written and everything after it is kept as it is.
      const qsizetype close = text.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
      if (close < 0) break;
      out += text.sliced(i, close - i);
      i = close;
    }
  }
  keepRest();
  return out;
}

QString HtmlColorText(int red, int green, int blue) {
  // Only the low byte counts: 256 gives "00" and -1 gives "ff"; (255, 128, 0) gives "#ff8000".
  const auto hex = [](int v) { return QString::number(v & 0xFF, 16).rightJustified(2, u'0'); };
  return u'#' + hex(red) + hex(green) + hex(blue);
}

QString HorizontalRuleText(int htmlVersionIndex) {
  // Negative indexes and any index above 2 give "<hr />".
  return htmlVersionIndex >= 0 && htmlVersionIndex <= 2 ? QStringLiteral("<hr>") : QStringLiteral("<hr />");
}

std::optional<TWrapTexts> SmartyMethodWrap(QStringView caption) {
  if (!caption.contains(u"()")) return std::nullopt;
  QString name = caption.toString();
  // Every "()" is removed, so "fetch()" wraps the selection as "fetch(" and ")".
  name.remove(QStringLiteral("()"));
  return TWrapTexts{name + u'(', QStringLiteral(")")};
}

QString FindBodyTag(QStringView text) {
  const QStringList lines = splitLines(text);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const qsizetype pos = lines[i].indexOf(u"<body", 0, Qt::CaseInsensitive);
    if (pos < 0) continue;
    QString tag = lines[i].mid(pos);
    // Only the first line holding "<body" is used: when no ">" follows it, the result is empty and
    // later lines are not searched.
    for (qsizetype j = i + 1; !tag.contains(u'>') && j < lines.size(); ++j) tag += lines[j];
    const qsizetype gt = tag.indexOf(u'>');
    return gt < 0 ? QString() : tag.left(gt + 1);
  }
  return {};
}

TIoResult<QString> ReadBodyTag(const QString& path, const TCodecOptions& options) {
  TIoResult<TTextDocument> loaded = TTextDocument::load(path, options);
  if (!loaded) return TIoResult<QString>::failure(loaded.status, loaded.error);
  return TIoResult<QString>::success(FindBodyTag(loaded.value.text()));
}

TIoResult<QString> ReadIndentText(const QString& path, const TCodecOptions& options) {
  TIoResult<TTextDocument> loaded = TTextDocument::load(path, options);
  // A missing file is not an error here and gives an empty indent; any other load failure is
  // passed on.
  if (loaded.status == TIoStatus::NotFound) return TIoResult<QString>::success({});
  if (!loaded) return TIoResult<QString>::failure(loaded.status, loaded.error);
  // SelectionLines drops a final break, so a file holding "\t\n" gives "\t".
  return TIoResult<QString>::success(SelectionLines(loaded.value.text()).join(kLb));
}

QString ExpandIndent(QStringView text, QStringView indent) {
  QString out = text.toString();
  out.replace(QChar(kIndentMark), indent.toString());
  return out;
}

QStringList BrowserFontFamilies(const QStringList& qtFamilies) {
  // Strips a trailing bracketed foundry and the spaces before it: "Nimbus Sans [urw]" becomes
  // "Nimbus Sans".
  static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\[\\]]*\\]$"));
  QStringList names;
  QSet<QString> seen;
  for (QString family : qtFamilies) {
    family.remove(foundry);
    family = family.trimmed();
    // Names are compared without regard to case and the first spelling is kept, so "Arial" and
    // "arial" appear once.
    if (!family.isEmpty() && !seen.contains(family.toLower())) {
      seen.insert(family.toLower());
      names << family;
    }
  }
  names.sort(Qt::CaseInsensitive);
  return names;
}

}  // namespace kx
