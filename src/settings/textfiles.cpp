/*
 * Reads and writes text files in a code page. CodePage wraps a Qt converter name chosen through
 * TAnsiCodePage. ReadTextLines and WriteTextLines handle line lists with CRLF endings and a UTF-8
 * byte-order-mark fallback. ReadEditorText and EncodeEditorText handle whole editor texts, which
 * may also be UTF-16. Each read goes through ReadWholeFile with kMaxLineListBytes as its limit,
 * refuses NUL bytes and turns every line break into '\n'; writing turns '\n' back into CRLF.
 */
#include "settings/textfiles.h"

#include "platform/safewrite.h"
#include "documents/ansicodepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace kx {
namespace {

// The same converter the documents use for that page, so a file and the
// user's lists never read one byte two ways.
QByteArray CodecName(int number)
{
    const TAnsiCodePage page(number);
    // When the page number is not valid, or Qt has no converter of that name, windows-1252 is used
    // instead.
    if (page.isValid() && QStringEncoder(page.converterName().toLatin1().constData()).isValid())
        return page.converterName().toLatin1();
    return QByteArrayLiteral("windows-1252");
}

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// A NUL is no character of these text files: such a file is something else
// (or damaged), and is reported rather than read and later rewritten.
QString NotText(const QString &path)
{
    return QStringLiteral("\"%1\" is not a text file: it holds NUL bytes.").arg(path);
}

QString Crlf(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    // Each '\n' becomes CRLF. The input is expected to hold only '\n' breaks, as NormaliseBreaks
    // leaves them; any '\r' passes through unchanged.
    for (const QChar c : text) {
        if (c == u'\n')
            out += QStringLiteral("\r\n");
        else
            out += c;
    }
    return out;
}

QString NormaliseBreaks(QString text)
{
    // CRLF must be replaced first: replacing the lone '\r' first would turn each CRLF into two
    // breaks. Example: "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

}  // namespace

CodePage::CodePage(int number)
    : m_number(number)
    , m_name(CodecName(number))
{
}

CodePage CodePage::fromSetting(QStringView text)
{
    return CodePage(codePageOfSetting(text));
}

std::optional<QString> CodePage::decode(const QByteArray &bytes) const
{
    // Stateless, for one whole buffer. An unknown converter name or any byte that does not decode
    // gives nullopt.
    QStringDecoder decoder(m_name.constData(), QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.isValid() || decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> CodePage::encode(QStringView text) const
{
    QStringEncoder encoder(m_name.constData(), QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.isValid() || encoder.hasError())
        return std::nullopt;
    return bytes;
}

QStringList SplitLines(QStringView text)
{
    QStringList lines = NormaliseBreaks(text.toString()).split(u'\n');
    // The empty piece after a final break is dropped. "a\nb\n" and "a\nb" both give two lines, and
    // empty text gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

LoadResult<QStringList> ReadTextLines(const QString &path, const CodePage &codePage)
{
    LoadResult<QStringList> result;
    const LoadResult<QByteArray> raw = ReadWholeFile(path, kMaxLineListBytes);
    result.status = raw.status;
    result.error = raw.error;
    if (!raw.ok())
        return result;
    // Tested before the byte-order mark, so UTF-8 files with NUL bytes are refused too.
    if (raw.value.contains('\0')) {
        result.status = LoadStatus::Failed;
        result.error = NotText(path);
        return result;
    }
    if (raw.value.startsWith(kUtf8Bom)) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(raw.value.mid(kUtf8Bom.size()));
        // If the text after the mark is not valid UTF-8, all the bytes, mark included, go to the
        // code page decoder below.
        if (!decoder.hasError()) {
            result.value = SplitLines(text);
            return result;
        }
    }
    const auto text = codePage.decode(raw.value);
    if (!text) {
        result.status = LoadStatus::Failed;
        result.error = QStringLiteral("\"%1\" is not valid text in the code page %2.")
                           .arg(path, QString::fromLatin1(codePage.name()));
        return result;
    }
    result.value = SplitLines(*text);
    return result;
}

SaveResult WriteTextLines(const QString &path, const QStringList &lines, const CodePage &codePage)
{
    QString text;
    // Every line, the last included, ends in CRLF; SplitLines drops the resulting empty last piece
    // when the file is read back.
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    if (const auto bytes = codePage.encode(text))
        return WriteFileAtomically(path, *bytes);
    // Paths and search texts outside the code page would be lost; UTF-8 with
    // a byte-order mark keeps them and reads back the same way.
    QStringEncoder encoder(QStringConverter::Utf8);
    return WriteFileAtomically(path, kUtf8Bom + encoder.encode(text));
}

LoadResult<EditorText> ReadEditorText(const QString &path, const CodePage &codePage)
{
    LoadResult<EditorText> result;
    const LoadResult<QByteArray> raw = ReadWholeFile(path, kMaxLineListBytes);
    result.status = raw.status;
    result.error = raw.error;
    if (!raw.ok())
        return result;
    const QByteArray &bytes = raw.value;
    // Only these two marks select UTF-16; anything else is read in the code page.
    const bool le = bytes.startsWith("\xFF\xFE");
    const bool be = bytes.startsWith("\xFE\xFF");
    if (le || be) {
        QStringDecoder decoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(bytes.mid(2));
        // An odd byte count cannot be whole UTF-16 units, so it fails even when the decoder
        // reports no error.
        if (decoder.hasError() || bytes.size() % 2 != 0) {
            result.status = LoadStatus::Failed;
            result.error = QStringLiteral("\"%1\" is not valid UTF-16 text.").arg(path);
            return result;
        }
        if (text.contains(QChar(0))) {
            result.status = LoadStatus::Failed;
            result.error = NotText(path);
            return result;
        }
        // utf16 is true, so EncodeEditorText writes UTF-16 again. It always writes little-endian,
        // whichever byte order was read.
        result.value = {NormaliseBreaks(text), true};
        return result;
    }
    if (bytes.contains('\0')) {
        result.status = LoadStatus::Failed;
        result.error = NotText(path);
        return result;
    }
    const auto text = codePage.decode(bytes);
    if (!text) {
        result.status = LoadStatus::Failed;
        result.error = QStringLiteral("\"%1\" is not valid text in the code page %2.")
                           .arg(path, QString::fromLatin1(codePage.name()));
        return result;
    }
    result.value = {NormaliseBreaks(*text), false};
    return result;
}

QByteArray EncodeEditorText(const EditorText &text, const CodePage &codePage)
{
    const QString withBreaks = Crlf(text.text);
    // Code-page text tries the code page first and switches to UTF-16 only when a character cannot
    // be encoded.
    if (!text.utf16) {
        if (const auto bytes = codePage.encode(withBreaks))
            return *bytes;
        // The file form allows UTF-16 as well, so text the code page cannot
        // hold switches to it instead of losing characters.
    }
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArrayLiteral("\xFF\xFE") + encoder.encode(withBreaks);
}

SaveResult WriteEditorText(const QString &path, const EditorText &text, const CodePage &codePage)
{
    return WriteFileAtomically(path, EncodeEditorText(text, codePage));
}

}  // namespace kx
