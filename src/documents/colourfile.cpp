/*
 * Reads, writes and resets the per-language colour files, INI text with sections carrying
 * Background, Foreground and Style keys, and holds the default colour tables. parseColourFile
 * turns text into a TColourFile, which applyColourFile merges into a TColourScheme by
 * case-insensitive name; saving runs the other way through toColourFile and colourFileText into
 * writeFileAtomically. The web languages share one table, told apart by the name prefix webPrefix
 * gives, so resetting one of them touches only its own sections and "Global: Inactive". At
 * start-up each missing file is written from the caller's schemes.
 */
#include "documents/colourfile.h"

#include "documents/textdocument.h"
#include "platform/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Takes a colour written as 0xRRGGBB and stores it as 0x00BBGGRR: 0xFF8000 gives red 0xFF, green
// 0x80, blue 0, so 0x0080FF.
constexpr qint32 rgb(quint32 hex) {
  return colourValue(int(hex >> 16 & 0xFF), int(hex >> 8 & 0xFF), int(hex & 0xFF));
}
constexpr qint32 none = kColourNone;
// Short names for the style bits, combined with | in the tables; B | U is 5.
constexpr qint32 B = csBold, I = csItalic, U = csUnderline;

// Arguments come as foreground, style, background, but the aggregate is filled in field order
// name, foreground, background, style.
TColourAttribute attr(const char* name, qint32 fg = none, qint32 style = 0, qint32 bg = none) {
  return {QString::fromLatin1(name), fg, bg, style};
}

// Integer as the colour files hold it: decimal, or hexadecimal after "$" or
// "0x", with an optional sign.
std::optional<qint32> parseInteger(QString text) {
  text = text.trimmed();
  bool negative = false;
  // The sign is taken off before the "$" or "0x" test, so "-$10" reads as -16.
  if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
    negative = text.startsWith(QLatin1Char('-'));
    text.remove(0, 1);
  }
  int base = 10;
  if (text.startsWith(QLatin1Char('$'))) {
    text.remove(0, 1);
    base = 16;
  } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    text.remove(0, 2);
    base = 16;
  }
  bool ok = false;
  const qint64 value = text.toLongLong(&ok, base);
  // The empty test also rejects a bare "$" or "0x", which leaves nothing to convert.
  if (!ok || text.isEmpty())
    return std::nullopt;
  const qint64 signedValue = negative ? -value : value;
  // A non-negative hex value up to 32 bits is reinterpreted as qint32: "$80000000" becomes
  // -2147483648, so negative system colours survive a hex spelling.
  if (base == 16 && !negative && signedValue <= 0xFFFFFFFFLL)
    return qint32(quint32(signedValue));
  // Decimal and negative values must fit qint32 as they stand; "4294967295" in decimal is
  // rejected.
  if (signedValue < INT32_MIN || signedValue > INT32_MAX)
    return std::nullopt;
  return qint32(signedValue);
}

// The name prefix of a web language's attributes in the shared table; empty for any other
// language, which isWebColourLanguage relies on.
QString webPrefix(const QString& language) {
  if (language == QLatin1String("css2")) return QStringLiteral("Css: ");
  if (language == QLatin1String("js2")) return QStringLiteral("Es: ");
  if (language == QLatin1String("html2")) return QStringLiteral("ML: ");
  if (language == QLatin1String("php2")) return QStringLiteral("PHP: ");
  return {};
}

TColourSection sectionOf(const TColourAttribute& a) {
  // TColourSection lists background before foreground; every key of the section is set.
  return {a.name, a.background, a.foreground, a.style};
}

}  // namespace

std::optional<quint32> colourValueToArgb(qint32 value) {
  // kColourNone is a positive value and is tested first, before it could be read as a colour.
  if (value == kColourNone)
    return std::nullopt;
  if (value < 0) {
    // A negative value picks a system colour by its low byte: kColourWindow is 0xFF000005, so byte
    // 5, white. An unknown byte gives opaque black.
    switch (value & 0xFF) {
      case 4: return 0xFFF0F0F0u;   // menu
      case 5: return 0xFFFFFFFFu;   // window
      case 8: return 0xFF000000u;   // window text
      case 15: return 0xFFF0F0F0u;  // button face
      case 13: return 0xFF0078D7u;  // highlight
      case 14: return 0xFFFFFFFFu;  // highlight text
      case 24: return 0xFFFFFFE1u;  // tooltip background
      case 23: return 0xFF000000u;  // tooltip text
      case 16: return 0xFFA0A0A0u;  // button shadow
      case 17: return 0xFF6D6D6Du;  // grey text
      default: return 0xFF000000u;
    }
  }
  const quint32 v = quint32(value);
  // Swaps the stored blue and red bytes and adds full alpha: 0x0080FF becomes 0xFFFF8000. The high
  // byte of the stored value is dropped.
  return 0xFF000000u | (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
}

QString colourFileName(const QString& language) {
  return QStringLiteral("syntax_") + language + QStringLiteral(".dat");
}

QString colourFilePath(const QString& userFolder, const QString& language) {
  return QDir(userFolder).filePath(QStringLiteral("Syntax/") + colourFileName(language));
}

TIoOutcome ensureSyntaxFolder(const QString& userFolder) {
  // No user folder (it could not be made): never a "Syntax" folder here.
  if (userFolder.isEmpty() || !QDir(userFolder).mkpath(QStringLiteral("Syntax")))
    return TIoOutcome::failure(TIoStatus::WriteError, QStringLiteral("Syntax Error!"));
  return TIoOutcome::success({});
}

const QList<TColourFileEntry>& colourFileTable() {
  // Order in which the default files are written; "xml" has no editor name, and
  // writeMissingColourFiles skips "uri".
  static const QList<TColourFileEntry> table = {
      {QStringLiteral("php2"), QStringLiteral("PHP")},
      {QStringLiteral("csharp"), QStringLiteral("C#")},
      {QStringLiteral("css2"), QStringLiteral("CSS")},
      {QStringLiteral("html2"), QStringLiteral("HTML/XHTML/XML")},
      {QStringLiteral("java"), QStringLiteral("Java")},
      {QStringLiteral("perl"), QStringLiteral("Perl")},
      {QStringLiteral("sql"), QStringLiteral("SQL")},
      {QStringLiteral("vb"), QStringLiteral("MS VBScript")},
      {QStringLiteral("js2"), QStringLiteral("JavaScript")},
      {QStringLiteral("xml"), QString()},
      {QStringLiteral("ruby"), QStringLiteral("Ruby")},
      {QStringLiteral("python"), QStringLiteral("Python")},
      {QStringLiteral("uri"), QStringLiteral("URI")},
  };
  return table;
}

const QStringList& colourFileLoadOrder() {
  // Differs from colourFileTable: "python" comes before "ruby", and "uri" is absent.
  static const QStringList order = {
      QStringLiteral("php2"), QStringLiteral("csharp"), QStringLiteral("css2"), QStringLiteral("html2"),
      QStringLiteral("java"), QStringLiteral("perl"),   QStringLiteral("sql"),  QStringLiteral("vb"),
      QStringLiteral("js2"),  QStringLiteral("xml"),    QStringLiteral("python"), QStringLiteral("ruby"),
  };
  return order;
}

TColourFile parseColourFile(const QByteArray& text) {
  TColourFile file;
  TColourSection* current = nullptr;
  QByteArray data = text;
  // A UTF-8 byte order mark is dropped; the rest is read as Latin-1.
  if (data.startsWith("\xEF\xBB\xBF"))
    data.remove(0, 3);
  // Splitting on '\n' then trimming also removes the '\r' of CR LF lines.
  for (const QByteArray& rawLine : data.split('\n')) {
    const QString line = QString::fromLatin1(rawLine).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
      continue;
    if (line.startsWith(QLatin1Char('['))) {
      const qsizetype close = line.indexOf(QLatin1Char(']'));
      // The name runs from after "[" to the first "]", or to the line's end when there is none;
      // "[Css: Comment]" gives "Css: Comment".
      const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
      // Cleared before the duplicate check, so keys under a repeated section go nowhere.
      current = nullptr;
      // A repeated section: the first one counts.
      bool seen = false;
      for (const TColourSection& s : file)
        seen = seen || s.name.compare(name, Qt::CaseInsensitive) == 0;
      if (!seen) {
        file.append(TColourSection{name, {}, {}, {}});
        // Points into the list; it is reset at the next section header, before the next append
        // could move the elements.
        current = &file.last();
      }
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Keys before the first section and lines without "=" are dropped.
    if (!current || eq < 0)
      continue;
    const QString key = line.left(eq).trimmed();
    const std::optional<qint32> value = parseInteger(line.mid(eq + 1));
    std::optional<qint32>* target = nullptr;
    if (key.compare(QLatin1String("Background"), Qt::CaseInsensitive) == 0)
      target = &current->background;
    else if (key.compare(QLatin1String("Foreground"), Qt::CaseInsensitive) == 0)
      target = &current->foreground;
    else if (key.compare(QLatin1String("Style"), Qt::CaseInsensitive) == 0)
      target = &current->style;
    // A value that fails to parse leaves the key empty, so a later line of the same key may still
    // fill it: the first parseable value counts. Unknown keys are ignored.
    if (target && !target->has_value())
      *target = value;
  }
  return file;
}

QByteArray colourFileText(const TColourFile& file) {
  QByteArray out;
  // Sections are separated by a blank line, and only keys with a value are written. toLatin1 turns
  // characters outside Latin-1 into "?".
  for (const TColourSection& s : file) {
    if (!out.isEmpty())
      out += "\r\n";
    out += '[' + s.name.toLatin1() + "]\r\n";
    if (s.background)
      out += "Background=" + QByteArray::number(*s.background) + "\r\n";
    if (s.foreground)
      out += "Foreground=" + QByteArray::number(*s.foreground) + "\r\n";
    if (s.style)
      out += "Style=" + QByteArray::number(*s.style) + "\r\n";
  }
  return out;
}

TColourFile toColourFile(const TColourScheme& scheme) {
  TColourFile file;
  // Every section gets all three keys, since attributes always carry values.
  for (const TColourAttribute& a : scheme)
    file.append(sectionOf(a));
  return file;
}

void applyColourFile(const TColourFile& file, TColourScheme& scheme) {
  for (TColourAttribute& a : scheme) {
    // Only the first section of a matching name is used; sections with no attribute of their name
    // are ignored.
    for (const TColourSection& s : file) {
      if (s.name.compare(a.name, Qt::CaseInsensitive) != 0)
        continue;
      if (s.background) a.background = *s.background;
      if (s.foreground) a.foreground = *s.foreground;
      if (s.style) a.style = *s.style;
      break;
    }
  }
}

TIoOutcome loadColourFile(const QString& path, TColourScheme& scheme) {
  // The read is capped at kMaxLineListBytes. The scheme is touched only once the whole file was
  // read.
  const kx::LoadResult<QByteArray> data = kx::ReadWholeFile(path, kx::kMaxLineListBytes);
  if (data.status == kx::LoadStatus::Missing)
    return TIoOutcome::failure(TIoStatus::NotFound, QStringLiteral("The file %1 does not exist.").arg(path));
  if (data.failed())
    return TIoOutcome::failure(TIoStatus::ReadError, data.error);
  applyColourFile(parseColourFile(data.value), scheme);
  return TIoOutcome::success({});
}

TIoOutcome saveColourFile(const QString& path, const TColourScheme& scheme) {
  return saveColourFile(path, toColourFile(scheme));
}

TIoOutcome saveColourFile(const QString& path, const TColourFile& file) {
  return writeFileAtomically(path, colourFileText(file));
}

const TColourScheme& webDefaultColours() {
  // The entries follow the offsets declared with this table, and "Global: Inactive" sits at
  // kWebInactiveIndex; resetWebColourFile walks them in this order.
  static const TColourScheme scheme = {
      attr("Css: Class selector", rgb(0x800080)),
      attr("Css: Comment", rgb(0xFF8000)),
      attr("Css: Error", rgb(0xFF0000), U),
      attr("Css: Id selector", rgb(0x800080)),
      attr("Css: Number value", rgb(0x0000FF)),
      attr("Css: Property", rgb(0x800040)),
      attr("Css: Ruleset whitespace"),
      attr("Css: Selector", rgb(0x800080), B),
      attr("Css: Special"),
      attr("Css: String value", rgb(0x0000FF)),
      attr("Css: Symbol", rgb(0x0000FF)),
      attr("Css: Undefined property", rgb(0xFF0000), U),
      attr("Css: Undefined selector", rgb(0xFF0000)),
      attr("Css: Undefined value", rgb(0xFF0000), U),
      attr("Css: Value", rgb(0x0000FF)),
      attr("Css: Whitespace"),
      attr("Es: Comment", rgb(0xFF8000)),
      attr("Es: Error", rgb(0xFF0000), B | U),
      attr("Es: Identifier", rgb(0x0000FF)),
      attr("Es: Key", none, B),
      attr("Es: Number", rgb(0x008000)),
      attr("Es: String", rgb(0xFF0000)),
      attr("Es: Symbol"),
      attr("Es: Whitespace"),
      attr("Global: Inactive", rgb(0x808080), 0, rgb(0xFFFFFF)),
      attr("ML: Comment", rgb(0xFF8000)),
      attr("ML: Error", rgb(0xFF0000), U),
      attr("ML: Escaped amps", rgb(0xFF8040)),
      attr("ML: Key", rgb(0x2D8C58)),
      attr("ML: Quoted value"),
      attr("ML: Symbol"),
      attr("ML: Tag", rgb(0x000080)),
      attr("ML: Tag name", rgb(0x3E73AE)),
      attr("ML: Text"),
      attr("ML: Undefined key", rgb(0xFF0000), U),
      attr("ML: Undefined tag name", rgb(0xFF0000), U),
      attr("ML: Value", rgb(0xFF00FF)),
      attr("ML: Whitespace"),
      attr("PHP: Comment", rgb(0xA5A5A5)),
      attr("PHP: Constant", rgb(0x8000FF)),
      attr("PHP: DocComment", rgb(0xFF8000)),
      attr("PHP: DocComment Tag", rgb(0x0000FF)),
      attr("PHP: Error", rgb(0xAA0000), U),
      attr("PHP: Function", rgb(0x008000), B),
      attr("PHP: Identifier", rgb(0x008000)),
      attr("PHP: Inline text"),
      attr("PHP: Keyword", rgb(0x0000BB)),
      attr("PHP: Method", rgb(0x0080FF)),
      attr("PHP: Number", rgb(0x0000BB)),
      attr("PHP: String", rgb(0xDD0000)),
      attr("PHP: String special", rgb(0xFF1C1C), B),
      attr("PHP: Symbol"),
      attr("PHP: Variable", rgb(0x0066CC)),
      attr("PHP: Whitespace"),
  };
  return scheme;
}

bool isWebColourLanguage(const QString& language) {
  return !webPrefix(language).isEmpty();
}

TColourScheme defaultColours(const QString& language) {
  // All four web languages get the same full table, not only their own part.
  if (isWebColourLanguage(language))
    return webDefaultColours();
  // Background of the "Space" attribute for perl, java and csharp.
  const qint32 window = kColourWindow;
  if (language == QLatin1String("sql"))
    return {attr("Comment", rgb(0x808080), I),
            attr("Data Type", rgb(0x004080), B),
            attr("Default Packages", none, B),
            attr("Exception", rgb(0x004040), I),
            attr("Function", rgb(0x800040), B),
            attr("Identifier", rgb(0x0080FF)),
            attr("Number", rgb(0x000000)),
            attr("PL/SQL Reserved Word", none, B),
            attr("Reserved Word", rgb(0x800040), B),
            attr("Space"),
            attr("SQL*Plus Command", none, B),
            attr("String", rgb(0x000000)),
            attr("Symbol", rgb(0x000000)),
            attr("Table Name"),
            attr("Variable", rgb(0x8000FF))};
  if (language == QLatin1String("uri"))
    return {attr("URI", rgb(0x0000FF), U), attr("Visited URI", rgb(0x800080), U)};
  if (language == QLatin1String("vb"))
    return {attr("Comment", none, I), attr("Identifier"), attr("Number"), attr("Reserved Word", none, B),
            attr("Space"), attr("String"), attr("Symbol")};
  if (language == QLatin1String("perl"))
    return {attr("Comment", none, I), attr("Identifier"), attr("Illegal Char"), attr("Number"),
            attr("Operator"), attr("Pragma", none, B), attr("Reserved Word", none, B),
            attr("Space", none, 0, window), attr("String"), attr("Symbol"), attr("Variable", none, B)};
  if (language == QLatin1String("java"))
    return {attr("Comment", none, I), attr("Documentation", none, I), attr("Identifier"),
            attr("Invalid Symbol"), attr("Number"), attr("Reserved Word", none, B),
            attr("Space", none, 0, window), attr("String"), attr("Symbol")};
  if (language == QLatin1String("csharp"))
    return {attr("Assembler"), attr("Comment", none, I), attr("Identifier"), attr("Illegal Char"),
            attr("Number"), attr("Preprocessor"), attr("Reserved Word", none, B),
            attr("Space", none, 0, window), attr("String"), attr("Symbol")};
  if (language == QLatin1String("python"))
    return {attr("Comment", rgb(0x808080), I),
            attr("Documentation", rgb(0x008080)),
            attr("Float", rgb(0x0000FF)),
            attr("Hexadecimal", rgb(0x0000FF)),
            attr("Identifier"),
            attr("Non-reserved Keyword", rgb(0x000080), B),
            attr("Number", rgb(0x0000FF)),
            attr("Octal", rgb(0x0000FF)),
            attr("Reserved Word", none, B),
            attr("Space"),
            attr("String", rgb(0x0000FF)),
            attr("Symbol"),
            attr("Syntax Error", rgb(0xFF0000)),
            attr("System Functions and Variables", none, B)};
  // The generic XML highlighter (documents fall back to it when the web
  // lexer cannot serve them); the colour editor does not offer it.
  if (language == QLatin1String("xml"))
    return {attr("Attribute", rgb(0xFF0000)),
            attr("CDATA", rgb(0x008080)),
            attr("Comment", rgb(0x808080), I),
            attr("Declaration", rgb(0x800080)),
            attr("Entity", rgb(0x800000)),
            attr("Processing Instruction", rgb(0x808000)),
            attr("String", rgb(0x0000FF)),
            attr("Symbol", rgb(0x000080)),
            attr("Tag", rgb(0x000080), B),
            attr("Text")};
  if (language == QLatin1String("ruby"))
    return {attr("Comment", rgb(0x800000)), attr("Identifier"), attr("Number", rgb(0x008000)),
            attr("Reserved Word", rgb(0x0000FF)), attr("Second Reserved Word"), attr("Space"),
            attr("String", rgb(0x800080)), attr("Symbol", rgb(0x0000FF))};
  // Any language not listed gets an empty scheme, so applyColourFile and saving it do nothing
  // useful.
  return {};
}

TColourFile resetWebColourFile(const TColourFile& current, const QString& language, qint32 inactiveForeground) {
  const QString prefix = webPrefix(language);
  // Fixed values for the shared "Global: Inactive" section: white background, the caller's
  // foreground, no style.
  const TColourSection inactive{kWebInactiveName, kColourWhite, inactiveForeground, 0};
  TColourFile out = current;
  // Finds the first section of the name, without regard to case; the pointer is used at once,
  // before any later append.
  auto find = [&out](const QString& name) -> TColourSection* {
    for (TColourSection& s : out)
      if (s.name.compare(name, Qt::CaseInsensitive) == 0)
        return &s;
    return nullptr;
  };
  // Sections missing from the file are appended in the default table's order. For "css2" the
  // prefix is "Css: ", so those sections and "Global: Inactive" are reset.
  for (const TColourAttribute& a : webDefaultColours()) {
    if (a.name == kWebInactiveName) {
      if (TColourSection* s = find(a.name))
        *s = inactive;
      else
        out.append(inactive);
    } else if (!prefix.isEmpty() && a.name.startsWith(prefix)) {
      if (TColourSection* s = find(a.name))
        *s = sectionOf(a);
      else
        out.append(sectionOf(a));
    }
  }
  return out;
}

TIoOutcome resetColourFile(const QString& userFolder, const QString& language, const TColourScheme& current,
                           qint32 inactiveForeground) {
  const QString path = colourFilePath(userFolder, language);
  // A generic highlighter's file is overwritten with its defaults, whatever it held.
  if (!isWebColourLanguage(language))
    return saveColourFile(path, defaultColours(language));
  TColourFile file = toColourFile(current);
  // An existing file replaces `current` entirely as the base; a read failure returns without
  // writing anything.
  if (QFileInfo::exists(path)) {
    const kx::LoadResult<QByteArray> data = kx::ReadWholeFile(path, kx::kMaxLineListBytes);
    if (data.failed())
      return TIoOutcome::failure(TIoStatus::ReadError, data.error);
    file = parseColourFile(data.value);
  }
  return saveColourFile(path, resetWebColourFile(file, language, inactiveForeground));
}

TIoOutcome writeMissingColourFiles(const QString& userFolder,
                                   const std::function<TColourScheme(const QString& language)>& schemeOf) {
  const TIoOutcome folder = ensureSyntaxFolder(userFolder);
  // Without the folder nothing is written.
  if (!folder.ok())
    return folder;
  for (const TColourFileEntry& entry : colourFileTable()) {
    if (entry.language == QLatin1String("uri"))
      continue;
    const QString path = colourFilePath(userFolder, entry.language);
    // Existing files are left as they are, and schemeOf is called only for the missing ones.
    if (QFileInfo::exists(path))
      continue;
    const TIoOutcome written = saveColourFile(path, schemeOf(entry.language));
    // Files written before the failure stay on disk.
    if (!written.ok())
      return written;
  }
  return TIoOutcome::success({});
}
