/*
 * Converts between a document's bytes and its text, and loads and saves local text files.
 * decodeDocumentBytes takes the encoding from detectEncoding or a UTF-16 mark and falls back to
 * ANSI when UTF-16 or UTF-8 decoding cannot work; decodeDocumentBytesAs forces one encoding and
 * fails instead; encodeDocumentText writes text back with an optional mark. TTextDocument's load,
 * loadAs and fromBytes decode into m_text, whereas loadForEditor reads in blocks with progress and
 * keeps UTF-8 bytes in m_editorBytes, except for UTF-16. Save encodes, writes through
 * WriteWholeFile and retakes the file's time and size, which isChangedOnDisk later compares.
 */
#include "documents/textdocument.h"

#include "documents/ansicodepage.h"
#include "platform/safewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

bool startsWith(QByteArrayView data, QByteArrayView prefix) {
  // An empty prefix always matches.
  return data.size() >= prefix.size() && data.first(prefix.size()) == prefix;
}

TIoResult<QString> decodeUtf16(QByteArrayView data, bool bigEndian) {
  using R = TIoResult<QString>;
  // Each byte pair becomes one UTF-16 code unit, high byte first when bigEndian: bytes 0x41 0x00
  // read little-endian give U+0041. Unpaired surrogates are kept as they are.
  if (data.size() % 2 != 0)
    return R::failure(TIoStatus::DecodeError,
                      QStringLiteral("The text is not whole UTF-16: it has an odd number of bytes."));
  QString text(data.size() / 2, Qt::Uninitialized);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  for (qsizetype i = 0; i < text.size(); ++i, p += 2)
    out[i] = bigEndian ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
  return R::success(std::move(text));
}

QByteArray encodeUtf16(QStringView text, bool bigEndian) {
  // The reverse of decodeUtf16: U+20AC gives 0x20 0xAC big-endian and 0xAC 0x20 little-endian; no
  // mark is written here.
  QByteArray bytes(text.size() * 2, Qt::Uninitialized);
  auto* p = reinterpret_cast<unsigned char*>(bytes.data());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    *p++ = bigEndian ? u >> 8 : u & 0xFF;
    *p++ = bigEndian ? u & 0xFF : u >> 8;
  }
  return bytes;
}

// Strict UTF-8: malformed data gives no text at all.
bool decodeUtf8(QByteArrayView data, QString& text) {
  // The mark has been taken off already; a second one is text.
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  // Stateless keeps no state between calls, and ConvertInitialBom keeps a leading U+FEFF as a
  // character; any malformed sequence sets hasError.
  text = decoder.decode(data);
  return !decoder.hasError();
}

// A U+2028 line break (with the CR, LF or CR LF that may follow it) as CR LF.
QString unicodeBreaksToCrLf(QStringView text) {
  QString out;
  out.reserve(text.size());
  // U+2028 followed by CR LF gives one CR LF, not two; a lone U+2028 or one followed only by LF
  // also gives one CR LF.
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != QChar(kLineSeparator)) {
      out.append(text[i]);
      continue;
    }
    out.append(QStringLiteral("\r\n"));
    if (i + 1 < text.size() && text[i + 1] == u'\r') {
      ++i;
      if (i + 1 < text.size() && text[i + 1] == u'\n')
        ++i;
    } else if (i + 1 < text.size() && text[i + 1] == u'\n') {
      ++i;
    }
  }
  return out;
}

TIoResult<QString> decodeAnsi(QByteArrayView data, const TCodecOptions& options) {
  return TAnsiCodePage(options.codePage).decode(data);
}

}  // namespace

namespace {

// The decoded text and its line breaks, or the decoder's failure.
TIoResult<TDecodedText> withDecodedText(TDecodedText out, TIoResult<QString> text) {
  // A failure passes the decoder's status and message on; on success the line-break format is
  // detected from the decoded text.
  if (!text.ok())
    return TIoResult<TDecodedText>::failure(text.status, text.error);
  out.text = std::move(text.value);
  out.lineBreakFormat = detectLineBreakFormat(out.text);
  return TIoResult<TDecodedText>::success(std::move(out));
}

}  // namespace

TIoResult<TDecodedText> decodeDocumentBytes(QByteArrayView data, const TCodecOptions& options,
                                            const TNewDocumentDefaults& defaults) {
  using R = TIoResult<TDecodedText>;
  TDecodedText out;
  // The defaults are overwritten in every automatic branch; with autoEncoding off only the
  // encoding is set, and withBom keeps the default.
  out.encoding = defaults.encoding;
  out.withBom = defaults.withBom;
  TIoResult<QString> text;

  // An odd number of bytes cannot be UTF-16 (a binary file, or one cut
  // short): such data is read as ANSI, which keeps every byte.
  const bool even = data.size() % 2 == 0;
  if (!options.autoEncoding) {
    // Everything is "ANSI" then; only a UTF-16 mark is still honoured.
    out.encoding = seAnsi;
    // A UTF-16 mark on even-sized data is skipped and the rest decoded as UTF-16, while the
    // recorded encoding stays seAnsi, matching encodeDocumentText, which saves as ANSI whenever
    // autoEncoding is off.
    if (even && startsWith(data, byteOrderMark(seUTF16LE)))
      text = decodeUtf16(data.sliced(2), false);
    else if (even && startsWith(data, byteOrderMark(seUTF16BE)))
      text = decodeUtf16(data.sliced(2), true);
    else
      text = decodeAnsi(data, options);
  } else {
    const TDetectedEncoding detected = detectEncoding(data);
    out.encoding = detected.encoding;
    out.withBom = detected.withBom;
    switch (detected.encoding) {
      case seUTF16LE:
      case seUTF16BE:
        // A 7-byte file detected as UTF-16 is read as ANSI, with no mark.
        if (even) {
          text = decodeUtf16(detected.withBom ? data.sliced(2) : data, detected.encoding == seUTF16BE);
        } else {
          out.encoding = seAnsi;
          out.withBom = false;
          text = decodeAnsi(data, options);
        }
        break;
      case seUTF8: {
        QString decoded;
        // A detected UTF-8 mark is three bytes; when strict decoding fails, the whole data, mark
        // bytes included, is read as ANSI.
        if (decodeUtf8(detected.withBom ? data.sliced(3) : data, decoded)) {
          text = TIoResult<QString>::success(std::move(decoded));
        } else {
          // Looked like UTF-8 at the start but is not throughout.
          out.encoding = seAnsi;
          out.withBom = false;
          text = decodeAnsi(data, options);
        }
        break;
      }
      case seAnsi:
        // ANSI text never carries a mark.
        out.withBom = false;
        text = decodeAnsi(data, options);
        break;
    }
  }
  return withDecodedText(std::move(out), std::move(text));
}

TIoResult<TDecodedText> decodeDocumentBytesAs(QByteArrayView data, TSynEncoding encoding,
                                              const TCodecOptions& options) {
  using R = TIoResult<TDecodedText>;
  TDecodedText out;
  out.encoding = encoding;
  // Only the forced encoding's own mark is looked for and stripped; unlike decodeDocumentBytes, a
  // failed decode is an error, not a fallback to ANSI.
  const QByteArray mark = byteOrderMark(encoding);
  out.withBom = !mark.isEmpty() && startsWith(data, mark);
  const QByteArrayView body = out.withBom ? data.sliced(mark.size()) : data;
  TIoResult<QString> text;
  switch (encoding) {
    case seUTF8: {
      QString decoded;
      if (!decodeUtf8(body, decoded))
        return R::failure(TIoStatus::DecodeError, QStringLiteral("The text is not UTF-8."));
      text = TIoResult<QString>::success(std::move(decoded));
      break;
    }
    case seUTF16LE:
    case seUTF16BE:
      // Without a mark, UTF-16 text has zero bytes (every line break has
      // one); 8-bit text read as UTF-16 would be nothing but CJK.
      if (!out.withBom && !body.contains('\0'))
        return R::failure(TIoStatus::DecodeError, QStringLiteral("The text is not UTF-16."));
      // Odd-sized data still fails here, in decodeUtf16.
      text = decodeUtf16(body, encoding == seUTF16BE);
      break;
    case seAnsi:
      // ANSI decodes the whole data.
      text = decodeAnsi(data, options);
      break;
  }
  return withDecodedText(std::move(out), std::move(text));
}

TIoResult<QByteArray> encodeDocumentText(QStringView text, TSynEncoding encoding, bool withBom,
                                         const TCodecOptions& options) {
  using R = TIoResult<QByteArray>;
  // With autoEncoding off every document is saved as ANSI, whatever encoding it records.
  if (!options.autoEncoding)
    encoding = seAnsi;
  switch (encoding) {
    case seAnsi: {
      TIoResult<QByteArray> bytes = TAnsiCodePage(options.codePage).encode(unicodeBreaksToCrLf(text));
      // The hint is added only when autoEncoding is on, because otherwise the encoding is forced
      // back to ANSI and choosing another one would not help.
      if (!bytes.ok() && options.autoEncoding)
        bytes.error += QStringLiteral("\nTo keep it, choose a Unicode encoding such as UTF-8 under File > File "
                                      "Encoding and save again.");
      return bytes;
    }
    case seUTF16LE:
    case seUTF16BE:
      // UTF-16 encoding cannot fail; the mark is prepended only when withBom.
      return R::success((withBom ? byteOrderMark(encoding) : QByteArray()) +
                        encodeUtf16(text, encoding == seUTF16BE));
    case seUTF8: {
      // Stateless with no BOM flag writes no mark, so the mark is added by hand only when withBom.
      QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
      QByteArray bytes = encoder.encode(text);
      if (encoder.hasError())
        return R::failure(TIoStatus::EncodeError,
                          QStringLiteral("The text holds a lone UTF-16 surrogate that UTF-8 cannot hold."));
      return R::success((withBom ? byteOrderMark(seUTF8) : QByteArray()) + bytes);
    }
  }
  // Reached only for an encoding value outside the four cases.
  return R::failure(TIoStatus::EncodeError, QStringLiteral("Unknown encoding %1.").arg(int(encoding)));
}

TIoOutcome writeFileAtomically(const QString& path, const QByteArray& bytes) {
  // WriteWholeFile gives an empty string on success and the reason otherwise.
  const QString why = WriteWholeFile(path, bytes);
  if (!why.isEmpty())
    return TIoOutcome::failure(TIoStatus::WriteError,
                               QStringLiteral("The file %1 could not be saved.").arg(path) + QLatin1Char('\n') + why);
  return TIoOutcome::success({});
}

TTextDocument::TTextDocument(const TNewDocumentDefaults& defaults) {
  applyNewDocumentDefaults(defaults);
}

namespace {

// A local file's bytes, with its time and size as they were before reading.
struct TLocalFileBytes {
  QByteArray data;
  QDateTime time;
  // -1 means no size is known.
  qint64 size = -1;
};

QString unreadableText(const QString& path) {
  return QStringLiteral("The file %1 could not be read.").arg(path);
}

// Opens a regular local file for reading and gives what it was before the
// read, or why it cannot be read.
TIoResult<QFileInfo> openLocalFile(const QString& path, QFile& file) {
  using R = TIoResult<QFileInfo>;
  // Existence, folder and regular file are checked in this order to give distinct messages; only a
  // missing file yields NotFound, every other failure ReadError.
  const QFileInfo info(path);
  if (!info.exists())
    return R::failure(TIoStatus::NotFound, QStringLiteral("The file %1 does not exist.").arg(path));
  const QString unreadable = unreadableText(path);
  if (info.isDir())
    return R::failure(TIoStatus::ReadError, unreadable + QStringLiteral("\nIt is a folder."));
  // A pipe or a device would block the read or never end.
  if (!info.isFile())
    return R::failure(TIoStatus::ReadError, unreadable + QStringLiteral("\nIt is not a regular file."));
  file.setFileName(path);
  if (!file.open(QIODevice::ReadOnly))
    return R::failure(TIoStatus::ReadError, unreadable + QLatin1Char('\n') + file.errorString());
  return R::success(info);
}

TIoResult<TLocalFileBytes> readLocalFile(const QString& path) {
  using R = TIoResult<TLocalFileBytes>;
  QFile file;
  const TIoResult<QFileInfo> opened = openLocalFile(path, file);
  if (!opened.ok())
    return R::failure(opened.status, opened.error);
  const QFileInfo& info = opened.value;
  const QString unreadable = unreadableText(path);
  TLocalFileBytes out;
  // Taken before reading: a change made while reading is still noticed.
  out.time = info.lastModified();
  out.size = info.size();
  // An error during readAll fails the whole read rather than returning partial bytes.
  out.data = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return R::failure(TIoStatus::ReadError, unreadable + QLatin1Char('\n') + file.errorString());
  return R::success(std::move(out));
}

}  // namespace

TIoResult<TTextDocument> TTextDocument::load(const QString& path, const TCodecOptions& options,
                                             const TNewDocumentDefaults& defaults) {
  using R = TIoResult<TTextDocument>;
  const TIoResult<TLocalFileBytes> file = readLocalFile(path);
  if (!file.ok())
    return R::failure(file.status, file.error);
  // A decode failure gets the path message in front; the time and size are the ones taken before
  // reading.
  TIoResult<TTextDocument> doc = fromBytes(file.value.data, TDocumentLocation::local(path), options, defaults);
  if (!doc.ok())
    doc.error = QStringLiteral("The file %1 could not be read.").arg(path) + QLatin1Char('\n') + doc.error;
  doc.value.m_fileTime = file.value.time;
  doc.value.m_fileSize = file.value.size;
  return doc;
}

TIoResult<TTextDocument> TTextDocument::loadAs(const QString& path, TSynEncoding encoding,
                                               const TCodecOptions& options, const TNewDocumentDefaults& defaults) {
  using R = TIoResult<TTextDocument>;
  const TIoResult<TLocalFileBytes> file = readLocalFile(path);
  if (!file.ok())
    return R::failure(file.status, file.error);
  // The forced decoder's message is returned as it is, without the path message.
  TIoResult<TDecodedText> decoded = decodeDocumentBytesAs(file.value.data, encoding, options);
  if (!decoded.ok())
    return R::failure(decoded.status, decoded.error);
  TTextDocument doc(defaults);
  doc.take(std::move(decoded.value));
  doc.m_location = TDocumentLocation::local(path);
  doc.m_fileTime = file.value.time;
  doc.m_fileSize = file.value.size;
  return R::success(std::move(doc));
}

namespace {

// Reads the whole file in blocks, so a large one can report its progress
// and be stopped.
TIoResult<QByteArray> readWhole(QFile& file, qint64 size, const TTextDocument::TProgress& progress) {
  using R = TIoResult<QByteArray>;
  // Blocks of 16 << 20 = 16,777,216 bytes: a 40 MiB file is read as 16, 16 and 8 MiB, with
  // progress called after each block with bytes done and the expected size. Progress returning
  // false stops with Cancelled and no message.
  constexpr qint64 kBlock = 16 << 20;
  QByteArray data;
  data.resize(size);
  qint64 done = 0;
  while (done < size) {
    const qint64 got = file.read(data.data() + done, qMin(kBlock, size - done));
    if (got < 0)
      return R::failure(TIoStatus::ReadError, file.errorString());
    if (got == 0)
      break;  // the file became shorter meanwhile
    done += got;
    if (progress && !progress(done, size))
      return R::failure(TIoStatus::Cancelled, QString());
  }
  // Trims the buffer to what was read when the file shrank, then appends bytes beyond the expected
  // size when it grew.
  data.resize(done);
  // Grown meanwhile: the rest as well.
  data += file.readAll();
  if (file.error() != QFileDevice::NoError)
    return R::failure(TIoStatus::ReadError, file.errorString());
  return R::success(std::move(data));
}

}  // namespace

TIoResult<TTextDocument> TTextDocument::loadForEditor(const QString& path, const TCodecOptions& options,
                                                      const TNewDocumentDefaults& defaults,
                                                      const TProgress& progress) {
  using R = TIoResult<TTextDocument>;
  QFile file;
  const TIoResult<QFileInfo> opened = openLocalFile(path, file);
  if (!opened.ok())
    return R::failure(opened.status, opened.error);
  const QFileInfo& info = opened.value;
  const QString unreadable = unreadableText(path);
  // The expected size is the one from before opening; a cancel carries no message, every other
  // failure the path message.
  TIoResult<QByteArray> data = readWhole(file, info.size(), progress);
  if (!data.ok())
    return R::failure(data.status, data.status == TIoStatus::Cancelled ? QString()
                                                                        : unreadable + QLatin1Char('\n') + data.error);
  file.close();

  TTextDocument doc(defaults);
  doc.m_location = TDocumentLocation::local(path);
  doc.m_fileTime = info.lastModified();
  doc.m_fileSize = info.size();
  const QByteArrayView bytes(data.value);
  const TDetectedEncoding detected = options.autoEncoding ? detectEncoding(bytes) : TDetectedEncoding{};
  // A UTF-16 mark counts only on even-sized data, as in decodeDocumentBytes.
  const bool utf16Mark = bytes.size() % 2 == 0 && (bytes.startsWith(byteOrderMark(seUTF16LE)) ||
                                                   bytes.startsWith(byteOrderMark(seUTF16BE)));
  QByteArray utf8;
  TSynEncoding encoding = seAnsi;
  bool withBom = false;
  bool decoded = false;
  if (options.autoEncoding && detected.encoding == seUTF8) {
    // The detection found the whole file well-formed: the file's own bytes
    // are the editor's, without a copy.
    utf8 = detected.withBom ? data.value.sliced(3) : data.value;
    encoding = seUTF8;
    withBom = detected.withBom;
    decoded = true;
  } else if (detected.encoding == seUTF16LE || detected.encoding == seUTF16BE || (!options.autoEncoding && utf16Mark)) {
    TIoResult<TTextDocument> text = fromBytes(bytes, doc.m_location, options, defaults);
    if (!text.ok())
      return R::failure(text.status, unreadable + QLatin1Char('\n') + text.error);
    text.value.m_fileTime = doc.m_fileTime;
    text.value.m_fileSize = doc.m_fileSize;
    return text;
  }
  if (!decoded) {
    // Everything else is converted straight from the code page to UTF-8.
    TIoResult<QByteArray> ansi = TAnsiCodePage(options.codePage).decodeToUtf8(bytes);
    if (!ansi.ok())
      return R::failure(ansi.status, unreadable + QLatin1Char('\n') + ansi.error);
    utf8 = std::move(ansi.value);
  }
  doc.m_encoding = encoding;
  doc.m_withBom = withBom;
  // The line-break format is detected from the UTF-8 bytes.
  doc.m_lineBreakFormat = detectLineBreakFormat(QByteArrayView(utf8));
  doc.m_editorBytes = std::move(utf8);
  // An empty file gives a null array; this keeps m_editorBytes non-null whenever this path loaded
  // the file.
  if (doc.m_editorBytes.isNull())
    doc.m_editorBytes = QByteArray("", 0);
  doc.m_modified = false;
  return R::success(std::move(doc));
}

TIoResult<TTextDocument> TTextDocument::fromBytes(QByteArrayView data, const TDocumentLocation& location,
                                                  const TCodecOptions& options,
                                                  const TNewDocumentDefaults& defaults) {
  using R = TIoResult<TTextDocument>;
  TIoResult<TDecodedText> decoded = decodeDocumentBytes(data, options, defaults);
  if (!decoded.ok())
    return R::failure(decoded.status, decoded.error);
  // take also clears the modified flag; the location is set after it.
  TTextDocument doc(defaults);
  doc.take(std::move(decoded.value));
  doc.m_location = location;
  return R::success(std::move(doc));
}

void TTextDocument::applyNewDocumentDefaults(const TNewDocumentDefaults& defaults) {
  // Sets the encoding, mark and line-break format only; the text is left as it is.
  m_encoding = defaults.encoding;
  m_withBom = defaults.withBom;
  m_lineBreakFormat = defaults.lineBreakFormat;
}

void TTextDocument::setLineBreakFormat(TLineBreakFormat format) {
  m_lineBreakFormat = format;
  // Converts the existing text as well, not only the recorded format.
  m_text = convertLineBreaks(m_text, format);
}

TIoResult<QByteArray> TTextDocument::encode(const TCodecOptions& options) const {
  return encodeDocumentText(m_text, m_encoding, m_withBom, options);
}

TIoOutcome TTextDocument::saveToFile(const QString& path, const TCodecOptions& options) const {
  // An encoding failure gets the path message; neither the modified flag nor the stamp changes
  // here.
  const TIoResult<QByteArray> bytes = encode(options);
  if (!bytes.ok())
    return TIoOutcome::failure(bytes.status,
                               QStringLiteral("The file %1 could not be saved.").arg(path) + QLatin1Char('\n') +
                                   bytes.error);
  return writeFileAtomically(path, bytes.value);
}

TIoOutcome TTextDocument::save(const TCodecOptions& options) {
  // Only a local location can be saved.
  if (!m_location.isLocal())
    return TIoOutcome::failure(TIoStatus::WriteError,
                               QStringLiteral("The document %1 has no local file to be saved to.")
                                   .arg(m_location.toText()));
  TIoOutcome result = saveToFile(m_location.path(), options);
  if (result.ok()) {
    m_modified = false;
    // Retaking the stamp after a successful write keeps the document's own save from being
    // reported by isChangedOnDisk.
    takeFileStamp(m_location.path());
  }
  return result;
}

void TTextDocument::takeFileStamp(const QString& path) {
  const QFileInfo info(path);
  m_fileTime = info.lastModified();
  // A missing file gets size -1, which makes isChangedOnDisk skip the size test.
  m_fileSize = info.exists() ? info.size() : -1;
}

bool TTextDocument::isChangedOnDisk() const {
  // A document without a stamp is never reported as changed. Otherwise a deleted file, another
  // modification time or another known size counts as a change.
  if (!m_location.isLocal() || !m_fileTime.isValid())
    return false;
  const QFileInfo info(m_location.path());
  return !info.exists() || info.lastModified() != m_fileTime || (m_fileSize >= 0 && info.size() != m_fileSize);
}

void TTextDocument::take(TDecodedText decoded) {
  // Replaces text, encoding, mark and format and clears the modified flag; location and file stamp
  // stay as they were.
  m_text = std::move(decoded.text);
  m_encoding = decoded.encoding;
  m_withBom = decoded.withBom;
  m_lineBreakFormat = decoded.lineBreakFormat;
  m_modified = false;
}
