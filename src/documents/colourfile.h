#pragma once

#include "documents/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <optional>

// Colour values as the colour files store them: 0x00BBGGRR, with "none"
// (the editor's own colour) and negative system colours.
inline constexpr qint32 kColourNone = 0x1FFFFFFF;
inline constexpr qint32 kColourWindow = -16777211;      // the window colour
inline constexpr qint32 kColourWindowText = -16777208;  // the window text colour
inline constexpr qint32 kColourWhite = 0xFFFFFF;

// Style bits of an attribute.
enum TColourStyle : qint32 {
  csBold = 1,
  csItalic = 2,
  csUnderline = 4,
  csStrikeOut = 8,
};

// Stored value of #RRGGBB.
constexpr qint32 colourValue(int red, int green, int blue) {
  return qint32(red | (green << 8) | (blue << 16));
}
// The ARGB (0xAARRGGBB) of a stored value; nothing for "none". System colours
// give their usual light-theme look (window white, window text black, ...).
std::optional<quint32> colourValueToArgb(qint32 value);

// A highlighter attribute's look, keyed by its display name.
struct TColourAttribute {
  QString name;
  qint32 foreground = kColourNone;
  qint32 background = kColourNone;
  qint32 style = 0;
  friend bool operator==(const TColourAttribute&, const TColourAttribute&) = default;
};
// A highlighter's attributes in their list order (sorted by name).
using TColourScheme = QList<TColourAttribute>;

// One section of a colour file as read: a key that is missing or not a
// number stays empty.
struct TColourSection {
  QString name;
  std::optional<qint32> background;
  std::optional<qint32> foreground;
  std::optional<qint32> style;
  friend bool operator==(const TColourSection&, const TColourSection&) = default;
};
using TColourFile = QList<TColourSection>;

// "syntax_" + language + ".dat"; the languages are the stems of the table
// below ("php2", "html2", "css2", "js2", "xml", "sql", ...).
QString colourFileName(const QString& language);
// <user folder>/Syntax/syntax_<language>.dat
QString colourFilePath(const QString& userFolder, const QString& language);
// Creates the "Syntax" folder; the failure text is "Syntax Error!".
TIoOutcome ensureSyntaxFolder(const QString& userFolder);

// The colour files: stem and the name the colour editor shows ("" when the
// editor does not offer it), in the order the default files are written.
struct TColourFileEntry {
  QString language;
  QString editorName;
};
const QList<TColourFileEntry>& colourFileTable();
// The order in which the colour files are loaded into the highlighters at
// start (the web files all reach one shared engine, so the last one loaded
// decides where they disagree); "uri" is not among them.
const QStringList& colourFileLoadOrder();

// Reading and writing (INI text, one section per attribute, CR LF).
TColourFile parseColourFile(const QByteArray& text);
QByteArray colourFileText(const TColourFile& file);
TColourFile toColourFile(const TColourScheme& scheme);
// Sets the keys present in the file on the attributes of the same name
// (names compared without regard to case); everything else stays.
void applyColourFile(const TColourFile& file, TColourScheme& scheme);

// A missing file is NotFound and, like an unreadable one, changes nothing.
TIoOutcome loadColourFile(const QString& path, TColourScheme& scheme);
TIoOutcome saveColourFile(const QString& path, const TColourScheme& scheme);
TIoOutcome saveColourFile(const QString& path, const TColourFile& file);

// The defaults of the reset.
// The 54 attributes of the web languages, in the shared engine's order:
// CSS 0-15, JavaScript 16-23, "Global: Inactive" 24, markup 25-37, PHP 38-53.
const TColourScheme& webDefaultColours();
inline constexpr int kWebCssOffset = 0;
inline constexpr int kWebJavaScriptOffset = 16;
inline constexpr int kWebInactiveIndex = 24;
inline constexpr int kWebMarkupOffset = 25;
inline constexpr int kWebPhpOffset = 38;
inline const QString kWebInactiveName = QStringLiteral("Global: Inactive");

bool isWebColourLanguage(const QString& language);  // php2, html2, css2, js2
// Defaults of a generic highlighter ("sql", "uri", "vb", "perl", "java",
// "csharp", "python", "ruby", "xml"); the web languages give webDefaultColours();
// anything else an empty scheme.
TColourScheme defaultColours(const QString& language);

// Reset of one web language in a web colour file: that language's sections
// take their defaults, "Global: Inactive" becomes white background, the given
// foreground and no style; every other section stays as it is. Sections the
// file lacks are added.
TColourFile resetWebColourFile(const TColourFile& current, const QString& language,
                               qint32 inactiveForeground);

// Writes the defaults of one highlighter to its file: a generic highlighter
// gets its default table; a web language gets resetWebColourFile() of the
// file, which is first written from `current` when it does not exist.
TIoOutcome resetColourFile(const QString& userFolder, const QString& language, const TColourScheme& current,
                           qint32 inactiveForeground);

// Start-up: creates the "Syntax" folder and writes every colour file of the
// table that is missing (all but "uri"), in the table's order, from the
// highlighters' own colours. Stops at the first failure.
TIoOutcome writeMissingColourFiles(const QString& userFolder,
                                   const std::function<TColourScheme(const QString& language)>& schemeOf);
