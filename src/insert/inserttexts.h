#pragma once
// The texts the insert commands compute from the document or a setting:
// line-wise PHP output, documentation blocks, tag case, colours, the rule
// of the HTML version, the body tag of another file and the indent text.
// Pure functions over Unicode text; line breaks in results are "\n", which
// the insertion channel turns into the document's own.

#include "documents/result.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

struct TCodecOptions;

namespace kx {

// The insertion channel's two texts: before and after the selection.
struct TWrapTexts {
  QString open;
  QString close;
  friend bool operator==(const TWrapTexts&, const TWrapTexts&) = default;
};

// The lines of a selection; a break at its very end starts no further line,
// so an empty text has no lines.
QStringList SelectionLines(QStringView selection);

// Each selected line between prefix and suffix, the lines as they were: an
// empty line stays empty, a break at the end of the selection stays there.
// Nothing in a line is escaped.
QString ConvertLinesToPhp(QStringView selection, QStringView prefix, QStringView suffix);

// The documentation block around the selected lines: "/**", "* " + line for
// each, "*/". Without lines there is nothing to convert: the command wraps
// the caret with DocBlockSkeleton() instead.
QString DocBlockText(QStringView selection);
TWrapTexts DocBlockSkeleton();

// Tag and attribute names in markup turned to upper or lower case. Attribute
// values, text, comments, CDATA sections, "<?...?>" and "<%...%>" blocks and
// the content of script and style elements keep theirs; only ASCII letters
// change. A tag without its ">" is left as it is, with everything after it.
enum class TTagCase { Upper, Lower };
QString ChangeHtmlTagCase(QStringView text, TTagCase tagCase);

// "#rrggbb" with lower-case hexadecimal digits.
QString HtmlColorText(int red, int green, int blue);

// The horizontal rule of an "HTML version" index: "<hr>" for the HTML 4.01
// versions (0 to 2), "<hr />" for the XHTML ones.
QString HorizontalRuleText(int htmlVersionIndex);

// A method item of the template-engine menu: its caption without "()",
// then "(" before and ")" after the selection. Nothing for a caption
// without "()".
std::optional<TWrapTexts> SmartyMethodWrap(QStringView caption);

// The opening body tag of a text: from the first line holding "<body" (any
// case), the text from there, joined with the following lines (without
// breaks) until it holds a ">", up to and including that ">". Empty when
// there is none.
QString FindBodyTag(QStringView text);
// The same for a file; a file that cannot be read is an error.
TIoResult<QString> ReadBodyTag(const QString& path, const TCodecOptions& options);

// The indent text of the skeleton commands: the lines of the file joined by
// line breaks, no break after the last. A missing file gives an empty text.
TIoResult<QString> ReadIndentText(const QString& path, const TCodecOptions& options);

// Font names as a page's face or font-family takes them: the installed
// families without the foundry Qt adds to tell families of one name apart
// ("Nimbus Sans [urw]" is "Nimbus Sans"), each name once, sorted.
QStringList BrowserFontFamilies(const QStringList& qtFamilies);

// In table texts this character stands for the indent text.
inline constexpr char16_t kIndentMark = u'\x01';
// A table text with its indent marks replaced by the indent text.
QString ExpandIndent(QStringView text, QStringView indent);

}  // namespace kx
