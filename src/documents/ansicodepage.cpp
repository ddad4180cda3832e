/*
 * Converts text between Unicode and single-byte Windows and ISO 8859 code pages, chosen by number,
 * through ICU. A code page maps its number to an ICU converter name and keeps that name only if a
 * strict converter opens. Decoding goes through a 256-entry table per converter, built once under
 * a lock and cached for the life of the process, and fails on the first byte without a character.
 * Encoding opens a fresh strict converter, checks that the bytes decode back to the same text, and
 * otherwise reports the first character that cannot be written, with its line and column.
 */
#include "documents/ansicodepage.h"

#include "documents/codepages.h"

#include <unicode/ucnv.h>

#include <QHash>

#include <array>
#include <memory>
#include <mutex>

namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Stop at the first byte or character without a mapping instead of
// substituting one.
ConverterPtr openStrictConverter(const QString& name) {
  // ICU calls return at once when the status already holds an error, so the single check after
  // them catches a failure in any of the settings; returning null closes the converter.
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr conv(ucnv_open(name.toLatin1().constData(), &status));
  if (U_FAILURE(status))
    return nullptr;
  ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFallback(conv.get(), false);
  if (U_FAILURE(status))
    return nullptr;
  return conv;
}

QString converterNameFor(qint32 number) {
  // For example 1251 gives "windows-1251" and 28605 gives "ISO-8859-15"; numbers not listed give
  // an empty name.
  if (number >= 1250 && number <= 1258)
    return QStringLiteral("windows-%1").arg(number);
  switch (number) {
    case 28591: return QStringLiteral("ISO-8859-1");
    case 28592: return QStringLiteral("ISO-8859-2");
    case 28593: return QStringLiteral("ISO-8859-3");
    case 28594: return QStringLiteral("ISO-8859-4");
    case 28595: return QStringLiteral("ISO-8859-5");
    case 28596: return QStringLiteral("ISO-8859-6");
    case 28597: return QStringLiteral("ISO-8859-7");
    case 28598: return QStringLiteral("ISO-8859-8");
    case 28599: return QStringLiteral("ISO-8859-9");
    case 28603: return QStringLiteral("ISO-8859-13");
    case 28605: return QStringLiteral("ISO-8859-15");
    default: return {};
  }
}

}  // namespace

const QList<TEncodingRecord>& codePageTable() {
  static const QList<TEncodingRecord> table = {
      {0, QStringLiteral("(System default)")},
      {28591, QStringLiteral("ISO 8859-1 Latin 1; Western European")},
      {28592, QStringLiteral("ISO 8859-2 Central European")},
      {28593, QStringLiteral("ISO 8859-3 Latin 3")},
      {28594, QStringLiteral("ISO 8859-4 Baltic")},
      {28595, QStringLiteral("ISO 8859-5 Cyrillic")},
      {28596, QStringLiteral("ISO 8859-6 Arabic")},
      {28597, QStringLiteral("ISO 8859-7 Greek")},
      {28598, QStringLiteral("ISO 8859-8 Hebrew")},
      {28599, QStringLiteral("ISO 8859-9 Turkish")},
      {28603, QStringLiteral("ISO 8859-13 Estonian")},
      {28605, QStringLiteral("ISO 8859-15 Latin 9")},
      {1250, QStringLiteral("Windows-1250 Central European")},
      {1251, QStringLiteral("Windows-1251 Cyrillic")},
      {1252, QStringLiteral("Windows-1252 Western European")},
      {1253, QStringLiteral("Windows-1253 Greek")},
      {1254, QStringLiteral("Windows-1254 Turkish")},
      {1255, QStringLiteral("Windows-1255 Hebrew")},
      {1256, QStringLiteral("Windows-1256 Arabic")},
      {1257, QStringLiteral("Windows-1257 Baltic)")},
      {1258, QStringLiteral("Windows-1258 Vietnamese")},
  };
  return table;
}

qint32 codePageOfSetting(QStringView setting) {
  bool ok = false;
  // For example " 1252 " gives 1252 if the page is in the table and valid; text that is no number,
  // 0, or a number missing from the table gives 0.
  const qint32 number = setting.trimmed().toInt(&ok);
  if (!ok || number == 0)
    return 0;
  for (const TEncodingRecord& row : codePageTable()) {
    if (row.number == number)
      return TAnsiCodePage(number).isValid() ? number : 0;
  }
  return 0;
}

TAnsiCodePage::TAnsiCodePage(qint32 codePage)
    : m_number(codePage == 0 ? startupCodePage() : codePage),
      m_converterName(converterNameFor(m_number)) {
  // The converter is opened only as a test and closed at once; a name ICU cannot open is dropped.
  if (!m_converterName.isEmpty() && !openStrictConverter(m_converterName))
    m_converterName.clear();
}

namespace {

bool rawDecode(UConverter* conv, QByteArrayView bytes, QString& text) {
  // The converter is reused across calls, so the state left by the previous one is reset first.
  ucnv_reset(conv);
  // Single-byte code pages: one UTF-16 unit per byte at most.
  text.resize(bytes.size() + 1);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t len = ucnv_toUChars(conv, reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                                    bytes.data(), int32_t(bytes.size()), &status);
  // With the stop callbacks an unmapped byte sets an error status, so it ends here as failure, as
  // does an output overflow.
  if (U_FAILURE(status))
    return false;
  text.resize(len);
  return true;
}

bool rawEncode(UConverter* conv, QStringView text, QByteArray& bytes) {
  ucnv_reset(conv);
  // Four bytes per UTF-16 unit plus one give the output room enough in one pass.
  bytes.resize(text.size() * 4 + 1);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t len = ucnv_fromUChars(conv, bytes.data(), int32_t(bytes.size()),
                                      reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), &status);
  if (U_FAILURE(status))
    return false;
  bytes.resize(len);
  return true;
}

}  // namespace

namespace {

constexpr char16_t kNoCharacter = 0xFFFF;

// The code pages offered are single-byte ones: every byte is one character,
// so a table of 256 built once through the converter decodes as the
// converter does. A byte that has no character, or whose character does not
// come back as that byte (tables that map several bytes to one character),
// is marked as having none.
using ByteTable = std::array<char16_t, 256>;

const ByteTable* byteTableFor(const QString& converterName) {
  static std::mutex lock;
  // Tables are never removed, so a pointer returned here stays valid for the rest of the process;
  // the mutex serialises building and lookup across threads.
  static QHash<QString, std::shared_ptr<const ByteTable>> tables;
  const std::lock_guard guard(lock);
  if (auto it = tables.constFind(converterName); it != tables.constEnd())
    return it->get();
  ConverterPtr conv = openStrictConverter(converterName);
  // Nothing is cached on failure, so the next call tries to open the converter again.
  if (!conv)
    return nullptr;
  auto table = std::make_shared<ByteTable>();
  QString one;
  QByteArray back;
  for (int b = 0; b < 256; ++b) {
    const char byte = char(b);
    // A byte counts only if it decodes to one non-surrogate unit other than kNoCharacter and that
    // unit encodes back to the same single byte.
    const bool exact = rawDecode(conv.get(), QByteArrayView(&byte, 1), one) && one.size() == 1 &&
                       !one[0].isSurrogate() && one[0].unicode() != kNoCharacter &&
                       rawEncode(conv.get(), one, back) && back.size() == 1 && back[0] == byte;
    (*table)[b] = exact ? one[0].unicode() : kNoCharacter;
  }
  tables.insert(converterName, table);
  return table.get();
}

}  // namespace

TIoResult<QString> TAnsiCodePage::decode(QByteArrayView bytes) const {
  using R = TIoResult<QString>;
  const ByteTable* table = byteTableFor(m_converterName);
  if (!table)
    return R::failure(TIoStatus::DecodeError, QStringLiteral("Code page %1 is not available.").arg(m_number));
  // One UTF-16 unit per byte, so the output has exactly the input's length; empty input gives an
  // empty string.
  QString text(bytes.size(), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char16_t unit = (*table)[in[i]];
    // The first byte without a character fails the whole call; no partial text is returned.
    if (unit == kNoCharacter)
      return R::failure(TIoStatus::DecodeError, lossMessage(bytes, i));
    out[i] = unit;
  }
  return R::success(std::move(text));
}

TIoResult<QByteArray> TAnsiCodePage::decodeToUtf8(QByteArrayView bytes) const {
  using R = TIoResult<QByteArray>;
  const ByteTable* table = byteTableFor(m_converterName);
  if (!table)
    return R::failure(TIoStatus::DecodeError, QStringLiteral("Code page %1 is not available.").arg(m_number));
  QByteArray utf8;
  // Characters of these pages lie below U+10000: three bytes at most.
  utf8.resize(bytes.size() * 3);
  char* out = utf8.data();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char16_t unit = (*table)[in[i]];
    // Standard UTF-8 layout: a unit 0xE9 becomes C3 A9 and a unit 0x20AC becomes E2 82 AC.
    if (unit < 0x80) {
      *out++ = char(unit);
    } else if (unit == kNoCharacter) {
      return R::failure(TIoStatus::DecodeError, lossMessage(bytes, i));
    } else if (unit < 0x800) {
      *out++ = char(0xC0 | (unit >> 6));
      *out++ = char(0x80 | (unit & 0x3F));
    } else {
      *out++ = char(0xE0 | (unit >> 12));
      *out++ = char(0x80 | ((unit >> 6) & 0x3F));
      *out++ = char(0x80 | (unit & 0x3F));
    }
  }
  // Shrinks the buffer from three bytes per input byte to what was actually written.
  utf8.resize(out - utf8.constData());
  return R::success(std::move(utf8));
}

QString TAnsiCodePage::lossMessage(QByteArrayView bytes, qsizetype at) const {
  // For byte 0x81 at offset 3 the message ends "(byte 0x81 at offset 3)."
  return QStringLiteral("The text cannot be read as code page %1 without loss (byte 0x%2 at offset %3).")
      .arg(m_number)
      .arg(quint8(bytes[at]), 2, 16, QLatin1Char('0'))
      .arg(at);
}

TIoResult<QByteArray> TAnsiCodePage::encode(QStringView text) const {
  using R = TIoResult<QByteArray>;
  // Unlike decoding, each call opens its own converter.
  ConverterPtr conv = openStrictConverter(m_converterName);
  if (!conv)
    return R::failure(TIoStatus::EncodeError, QStringLiteral("Code page %1 is not available.").arg(m_number));
  QByteArray bytes;
  QString back;
  // The round trip also catches characters the converter accepts but maps to something else.
  if (!rawEncode(conv.get(), text, bytes) || !rawDecode(conv.get(), bytes, back) || back != text) {
    // Name the first character that has no byte in this code page.
    qsizetype at = 0;
    QByteArray one;
    QString oneBack;
    // A surrogate pair is tried as one character; the scan stops at the first character that fails
    // on its own.
    while (at < text.size()) {
      const qsizetype len = (text[at].isHighSurrogate() && at + 1 < text.size()) ? 2 : 1;
      const QStringView ch = text.sliced(at, len);
      if (!rawEncode(conv.get(), ch, one) || !rawDecode(conv.get(), one, oneBack) || oneBack != ch)
        break;
      at += len;
    }
    // If every character passes on its own, at reaches the end and the code shown is 0.
    const char32_t code = at < text.size() ? QStringView(text.sliced(at)).toUcs4().value(0) : 0;
    // Where the user finds it: line and column as the status line counts them.
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < at; ++i) {
      const QChar c = text[i];
      // LF or a lone CR ends a line, so CR LF counts once, on its LF.
      if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && (i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n')))) {
        ++line;
        lineStart = i + 1;
      }
    }
    // Columns count code points: for "a\r\nxyZ" failing at Z, at is 5, the last break ends at
    // index 2, and the column is 3.
    const qsizetype column = text.sliced(lineStart, at - lineStart).toUcs4().size() + 1;
    return R::failure(TIoStatus::EncodeError,
                      QStringLiteral("The character \"%1\" (U+%2) in line %3, column %4 cannot be written in code "
                                     "page %5.")
                          .arg(QString::fromUcs4(&code, 1))
                          .arg(uint(code), 4, 16, QLatin1Char('0'))
                          .arg(line)
                          .arg(column)
                          .arg(m_number));
  }
  return R::success(std::move(bytes));
}
