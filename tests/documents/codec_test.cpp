/*
 * Checks how documents turn bytes into text and back: detecting the encoding, byte order mark and
 * line-break format; saving unchanged files byte for byte; ANSI code pages; load and save errors;
 * document locations; and new-document templates. The parameterised round-trip table drives the
 * same bytes through decodeDocumentBytes in memory, then through TTextDocument::load and save on a
 * real temporary file, and finally through loadForEditor. The small file helpers at the top let
 * each test build its input on disk and compare the result exactly.
 */
#include "documents/ansicodepage.h"
#include "documents/documentlocation.h"
#include "documents/newdocument.h"
#include "documents/textdocument.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <unistd.h>

namespace {

QByteArray bytes(const char* data, qsizetype size) { return QByteArray(data, size); }
// Takes N - 1 bytes, so only the literal's closing NUL is dropped. bytes("h\0i") gives three
// bytes, while a plain const char* conversion would stop at 'h'.
template <qsizetype N>
QByteArray bytes(const char (&data)[N]) { return QByteArray(data, N - 1); }

// On failure it returns a marker text rather than an empty array, so a file that cannot be read
// never matches an expected empty file such as the "empty" row.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Opens the file because QFile::setFileTime works on an open file. Returns false if either the
// open or the time change fails.
bool setModificationTime(const QString& path, const QDateTime& time) {
  QFile f(path);
  return f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime);
}

// True only when every byte was written. For an empty array, write returns 0, which equals the
// size, so it still counts as success.
bool writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// One table row: the raw file bytes and what detection must report for them. Rows that need a
// particular code page put it in codePage, and the rest pass 0 through TCodecOptions.
struct RoundTrip {
  const char* name;
  QByteArray data;
  TSynEncoding encoding;
  bool withBom;
  TLineBreakFormat format;
  QString text;  // empty: not checked
  qint32 codePage = 0;
};

// Lets GoogleTest print a row by its name instead of dumping the raw bytes when it reports a
// parameter.
std::ostream& operator<<(std::ostream& os, const RoundTrip& c) { return os << c.name; }

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

// Every file loads with the expected encoding, mark and line-break format and
// is written back byte for byte, through the codec and through a real file.
TEST_P(RoundTripTest, LoadAndSaveUnchangedGivesTheSameBytes) {
  const RoundTrip& c = GetParam();
  // The first field turns automatic encoding detection on, as AutomaticEncodingOff shows by
  // passing false.
  const TCodecOptions options{true, c.codePage};
  // The new-document defaults must not leak into a loaded file.
  const TNewDocumentDefaults defaults{seUTF16BE, true, lbfUnix};
  // Detection is checked in memory first, so a wrong guess is reported before any file is
  // involved.
  const TIoResult<TDecodedText> decoded = decodeDocumentBytes(c.data, options, defaults);
  ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
  EXPECT_EQ(decoded.value.encoding, c.encoding);
  EXPECT_EQ(decoded.value.withBom, c.withBom);
  EXPECT_EQ(decoded.value.lineBreakFormat, c.format);
  // QStringLiteral("") is empty but not null, so the "empty" row still checks its text; only rows
  // written as {} skip the check.
  if (!c.text.isNull())
    EXPECT_EQ(decoded.value.text, c.text);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("file.txt"));
  ASSERT_TRUE(writeFile(path, c.data));
  TIoResult<TTextDocument> doc = TTextDocument::load(path, options, defaults);
  ASSERT_TRUE(doc.ok()) << doc.error.toStdString();
  // A freshly loaded document must not count as modified; otherwise saving unchanged files would
  // not be the no-op this test expects.
  EXPECT_FALSE(doc.value.isModified());
  const TIoOutcome saved = doc.value.save(options);
  ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
  // Compared as hex so that a failing row prints readable bytes instead of control characters.
  EXPECT_EQ(readFile(path).toHex(), c.data.toHex());

  // Loaded for the editor (UTF-8 kept as bytes), the same file reads the same.
  const TIoResult<TTextDocument> forEditor = TTextDocument::loadForEditor(path, options, defaults);
  ASSERT_TRUE(forEditor.ok()) << forEditor.error.toStdString();
  EXPECT_EQ(forEditor.value.encoding(), c.encoding);
  EXPECT_EQ(forEditor.value.withBom(), c.withBom);
  EXPECT_EQ(forEditor.value.lineBreakFormat(), c.format);
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  // Documents without editor bytes keep their content as text(), so that is compared directly.
  const QString editorText = forEditor.value.hasEditorBytes() ? QString(decoder.decode(forEditor.value.editorBytes()))
                                                              : forEditor.value.text();
  EXPECT_EQ(editorText, doc.value.text());
}

const QString kEAcute = QStringLiteral("\u00E9");

// Each row becomes its own test named by the lambda from the row's name. The names must therefore
// be unique and made only of letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    EncodingTable, RoundTripTest,
    ::testing::Values(
        RoundTrip{"empty", {}, seAnsi, false, lbfWindows, QStringLiteral("")},
        RoundTrip{"ascii_crlf", "a\r\nb\r\n", seAnsi, false, lbfWindows, QStringLiteral("a\r\nb\r\n")},
        RoundTrip{"ascii_lf", "a\nb", seAnsi, false, lbfUnix, QStringLiteral("a\nb")},
        RoundTrip{"ascii_cr", "a\rb\r", seAnsi, false, lbfMac, QStringLiteral("a\rb\r")},
        RoundTrip{"mixed_crlf_lf_cr", "a\r\nb\nc\rd\n\r\n", seAnsi, false, lbfWindows, {}},
        RoundTrip{"single_line", "single", seAnsi, false, lbfWindows, QStringLiteral("single")},
        RoundTrip{"utf8_bom", "\xEF\xBB\xBF" "caf\xC3\xA9\r\n", seUTF8, true, lbfWindows,
                  QStringLiteral("caf") + kEAcute + QStringLiteral("\r\n")},
        RoundTrip{"utf8_bom_only", "\xEF\xBB\xBF", seUTF8, true, lbfWindows, QStringLiteral("")},
        RoundTrip{"utf8_double_bom", "\xEF\xBB\xBF\xEF\xBB\xBF" "a", seUTF8, true, lbfWindows,
                  QStringLiteral("\uFEFFa")},
        RoundTrip{"utf8_no_bom", "caf\xC3\xA9\n", seUTF8, false, lbfUnix,
                  QStringLiteral("caf") + kEAcute + QStringLiteral("\n")},
        RoundTrip{"utf8_four_byte", "x\xF0\x9F\x98\x80y", seUTF8, false, lbfWindows,
                  QStringLiteral("x\U0001F600y")},
        RoundTrip{"utf8_line_separator", "a\xE2\x80\xA8" "b\xE2\x80\xA8\r\nc", seUTF8, false, lbfUnicode, {}},
        RoundTrip{"utf8_mixed_with_nul", bytes("\xC3\xA9\0\r\nx\n"), seUTF8, false, lbfWindows,
                  kEAcute + QChar(0) + QStringLiteral("\r\nx\n")},
        RoundTrip{"utf8_sequence_at_end", "abc\xC3\xA9", seUTF8, false, lbfWindows, QStringLiteral("abc\u00E9")},
        // Every byte is examined: the first accented letter may come late,
        // and so may the first byte that is not UTF-8.
        RoundTrip{"utf8_first_beyond_16k", QByteArray(20000, 'a') + "\nF\xC3\xA9vrier\n", seUTF8, false, lbfUnix,
                  QString(20000, QLatin1Char('a')) + QStringLiteral("\nF\u00E9vrier\n")},
        RoundTrip{"utf8_broken_beyond_16k", "F\xC3\xA9vrier\n" + QByteArray(20000, 'a') + "\n\xE9t\xE9\n", seAnsi,
                  false, lbfUnix, {}},
        // Valid at the start, broken later: read as ANSI, kept byte for byte.
        RoundTrip{"invalid_utf8_later", "\xC3\xA9 ok \xFF\xFE end", seAnsi, false, lbfWindows, {}},
        RoundTrip{"utf8_bom_then_invalid", "\xEF\xBB\xBF" "a\xFF", seAnsi, false, lbfWindows,
                  QStringLiteral("\u00EF\u00BB\u00BFa\u00FF")},
        RoundTrip{"overlong_is_not_utf8", "\xC0\x80zz", seAnsi, false, lbfWindows, {}},
        RoundTrip{"surrogate_is_not_utf8", "\xED\xA0\x80zz", seAnsi, false, lbfWindows, {}},
        RoundTrip{"latin1_stray_e9", "caf\xE9 ok", seAnsi, false, lbfWindows,
                  QStringLiteral("caf") + kEAcute + QStringLiteral(" ok")},
        RoundTrip{"cp1252_euro_and_undefined", "\x80\x81\x8D\x8F\x90\x9D", seAnsi, false, lbfWindows,
                  QStringLiteral("\u20AC\u0081\u008D\u008F\u0090\u009D")},
        RoundTrip{"latin9_euro", "\xA4\x80", seAnsi, false, lbfWindows, QStringLiteral("\u20AC\u0080"), 28605},
        RoundTrip{"latin1_currency", "\xA4\x80", seAnsi, false, lbfWindows, QStringLiteral("\u00A4\u0080"),
                  28591},
        RoundTrip{"ansi_nul", bytes("a\0b\r\n"), seAnsi, false, lbfWindows, QString(QStringLiteral("a")) +
                  QChar(0) + QStringLiteral("b\r\n")},
        RoundTrip{"three_bytes_h0i", bytes("h\0i"), seAnsi, false, lbfWindows, {}},
        RoundTrip{"utf16le_bom", bytes("\xFF\xFEh\0\xE9\0\r\0\n\0"), seUTF16LE, true, lbfWindows,
                  QStringLiteral("h") + kEAcute + QStringLiteral("\r\n")},
        RoundTrip{"utf16be_bom", bytes("\xFE\xFF\0h\0\n"), seUTF16BE, true, lbfUnix, QStringLiteral("h\n")},
        RoundTrip{"utf16le_no_bom", bytes("h\0i\0"), seUTF16LE, false, lbfWindows, QStringLiteral("hi")},
        RoundTrip{"utf16be_no_bom", bytes("\0h\0i"), seUTF16BE, false, lbfWindows, QStringLiteral("hi")},
        RoundTrip{"utf16le_line_separator", bytes("a\0b\0\x28\x20" "c\0"), seUTF16LE, false, lbfUnicode,
                  QStringLiteral("ab\u2028c")},
        // Too short for UTF-16: read as ANSI, every byte kept.
        RoundTrip{"utf16le_bom_odd_length", bytes("\xFF\xFEh\0i"), seAnsi, false, lbfWindows,
                  QStringLiteral("\u00FF\u00FEh") + QChar(0) + QStringLiteral("i")},
        RoundTrip{"utf16le_guess_odd_length", bytes("h\0i\0j"), seAnsi, false, lbfWindows, {}},
        RoundTrip{"utf16le_lone_surrogate", bytes("\xFF\xFE\x00\xD8" "a\0"), seUTF16LE, true, lbfWindows, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every file of a real package (a WordPress tree by default, or the folder
// named by KX_ROUNDTRIP_DIR) decodes and encodes back to the same bytes.
TEST(RoundTripTree, EveryFileOfAPackageComesBackByteForByte) {
  QString root = qEnvironmentVariable("KX_ROUNDTRIP_DIR");
  if (root.isEmpty())
    root = QStringLiteral("/usr/share/wordpress");
  // The test is skipped rather than failed when the tree is absent, so machines without the
  // package still pass.
  if (!QDir(root).exists())
    GTEST_SKIP() << "no package tree at " << root.toStdString();
  int files = 0;
  QStringList failures;
  // Symbolic links are not listed as files, and hidden files are included.
  QDirIterator it(root, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // An unreadable file comes back as the "<unreadable>" marker, which then round-trips as ANSI
    // text. Such a file is therefore counted but not reported as a failure.
    const QByteArray data = readFile(path);
    ++files;
    // Default options, meaning whatever the default-constructed TCodecOptions selects.
    const TIoResult<TDecodedText> decoded = decodeDocumentBytes(data, {});
    if (!decoded.ok()) {
      failures << path + QStringLiteral(": ") + decoded.error;
      continue;
    }
    // The detected encoding and mark are fed back unchanged. Any byte that differs from the
    // original counts as a failure.
    const TIoResult<QByteArray> encoded =
        encodeDocumentText(decoded.value.text, decoded.value.encoding, decoded.value.withBom, {});
    // Failures are collected rather than asserted one by one, so a single run reports how many
    // files broke and lists them.
    if (!encoded.ok() || encoded.value != data)
      failures << path + QStringLiteral(": not the same bytes");
  }
  // Guards against an empty tree passing with nothing checked.
  EXPECT_GT(files, 0);
  EXPECT_TRUE(failures.isEmpty()) << failures.size() << " of " << files << " files, first: "
                                  << failures.join(QLatin1Char('\n')).toStdString();
}

// Bytes read in the encoding the user chose: its own mark is taken off;
// bytes that are no text in it are refused (the shown text is kept then).
TEST(DecodeAs, TheChosenEncodingOrAnError) {
  struct Case {
    const char* name;
    QByteArray data;
    TSynEncoding encoding;
    QString text;  // null: refused
    bool withBom = false;
  };
  // With no detection, each byte is one character in ANSI: the four bytes of "F\xC3\xA9v" give
  // four characters, and the UTF-8 mark bytes stay as three characters.
  const Case cases[] = {
      {"UTF-8 bytes as ANSI", "F\xC3\xA9v", seAnsi, QStringLiteral("F\u00C3\u00A9v")},
      {"a UTF-8 mark is ANSI text", "\xEF\xBB\xBF" "a", seAnsi, QStringLiteral("\u00EF\u00BB\u00BFa")},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" "\xC3\xA9", seUTF8, QStringLiteral("\u00E9"), true},
      {"Latin-1 is no UTF-8", "caf\xE9", seUTF8, {}},
      {"UTF-16 LE without a mark", bytes("h\0i\0"), seUTF16LE, QStringLiteral("hi")},
      {"UTF-16 BE with its mark", bytes("\xFE\xFF\0h"), seUTF16BE, QStringLiteral("h"), true},
      {"8-bit text is no UTF-16", "abcd\r\n", seUTF16LE, {}},
      {"odd length is no UTF-16", bytes("h\0i"), seUTF16LE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No detection happens here; the given encoding is used or the call fails.
    const TIoResult<TDecodedText> decoded = decodeDocumentBytesAs(c.data, c.encoding, {});
    // A null expected text means only the DecodeError status is checked; the value is not looked
    // at.
    if (c.text.isNull()) {
      EXPECT_EQ(decoded.status, TIoStatus::DecodeError);
      continue;
    }
    // The ASSERT stops the whole loop on the first failing case, and SCOPED_TRACE names that case
    // in the output.
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.value.text, c.text);
    EXPECT_EQ(decoded.value.encoding, c.encoding);
    EXPECT_EQ(decoded.value.withBom, c.withBom);
  }
}

TEST(AnsiCodePage, EveryByteOfWindows1252SurvivesTheRoundTrip) {
  // All 256 byte values, including 0, in order.
  QByteArray all;
  for (int b = 0; b < 256; ++b)
    all.append(char(b));
  // Code page 0 is accepted and reports itself as 1252 here, as the next assertion requires.
  const TAnsiCodePage cp(0);
  ASSERT_TRUE(cp.isValid());
  EXPECT_EQ(cp.number(), 1252);
  const TIoResult<QString> text = cp.decode(all);
  ASSERT_TRUE(text.ok()) << text.error.toStdString();
  // Encoding back must restore every byte, including the ones the table maps to C1 controls (0x81
  // becomes U+0081 in the cp1252 row above).
  const TIoResult<QByteArray> back = cp.encode(text.value);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value, all);
}

TEST(AnsiCodePage, TheTableHoldsTwentyOneUsableCodePages) {
  // Row 0 is the "(System default)" entry, leaving 20 numbered pages.
  ASSERT_EQ(codePageTable().size(), 21);
  EXPECT_EQ(codePageTable().at(0).name, QStringLiteral("(System default)"));
  // Every row's number, row 0's included, must build a valid code page.
  for (const TEncodingRecord& row : codePageTable())
    EXPECT_TRUE(TAnsiCodePage(row.number).isValid()) << row.number;
  // 65001, the Windows number for UTF-8, is not accepted as an ANSI page.
  EXPECT_FALSE(TAnsiCodePage(65001).isValid());
}

// Straight to UTF-8, a code page gives what its UTF-16 decoding gives, and
// refuses the same bytes.
TEST(AnsiCodePage, DecodingToUtf8MatchesTheText) {
  QByteArray everyByte;
  // Bytes 0x01 to 0xFF; byte 0 is left out of this comparison.
  for (int b = 1; b < 256; ++b)
    everyByte += char(b);
  for (const qint32 page : {1252, 1251, 28605}) {
    SCOPED_TRACE(page);
    const TAnsiCodePage codePage(page);
    const TIoResult<QString> text = codePage.decode(everyByte);
    const TIoResult<QByteArray> utf8 = codePage.decodeToUtf8(everyByte);
    // The statuses must agree even when a page refuses some byte. The values are compared only
    // when decoding succeeded.
    EXPECT_EQ(utf8.status, text.status);
    if (text.ok())
      EXPECT_EQ(utf8.value, text.value.toUtf8());
  }
  // The same offset report as decode gives: in "ab\xA5" the refused byte is at index 2.
  const TIoResult<QByteArray> undecodable = TAnsiCodePage(28593).decodeToUtf8("ab\xA5");
  EXPECT_EQ(undecodable.status, TIoStatus::DecodeError);
  EXPECT_TRUE(undecodable.error.contains(QStringLiteral("offset 2"))) << undecodable.error.toStdString();
}

// A large file's load reports its progress and stops when told to.
TEST(Loading, ALoadForTheEditorCanBeCancelled) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("large.php"));
  // A 40 MiB file (40 << 20 = 41,943,040 bytes) of ASCII, large enough for progress reports to
  // come before the end.
  ASSERT_TRUE(writeFile(path, QByteArray(40 << 20, 'x')));
  qint64 lastDone = 0, total = 0;
  const TIoResult<TTextDocument> stopped =
      TTextDocument::loadForEditor(path, TCodecOptions{}, {}, [&](qint64 done, qint64 of) {
        lastDone = done;
        total = of;
        return false;
      });
  EXPECT_EQ(stopped.status, TIoStatus::Cancelled);
  // The callback's second argument is the whole file size.
  EXPECT_EQ(total, 40 << 20);
  // The last reported count is below the total, showing the load stopped early.
  EXPECT_LT(lastDone, total);
  // Returning true lets the load run to the end, and every byte reaches the editor bytes.
  const TIoResult<TTextDocument> whole = TTextDocument::loadForEditor(path, TCodecOptions{}, {}, [](qint64, qint64) {
    return true;
  });
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole.value.editorBytes().size(), 40 << 20);
}

TEST(AnsiCodePage, LossIsReportedNotHidden) {
  // ISO 8859-3 has no character for byte A5.
  const TIoResult<QString> undecodable = TAnsiCodePage(28593).decode("ab\xA5");
  EXPECT_EQ(undecodable.status, TIoStatus::DecodeError);
  EXPECT_TRUE(undecodable.error.contains(QStringLiteral("offset 2"))) << undecodable.error.toStdString();

  // Code page 28591 has no byte for U+20AC. The error names the code point in lowercase hex, and
  // no partial output is returned.
  const TIoResult<QByteArray> unencodable = TAnsiCodePage(28591).encode(QStringLiteral("ok \u20AC"));
  EXPECT_EQ(unencodable.status, TIoStatus::EncodeError);
  EXPECT_TRUE(unencodable.error.contains(QStringLiteral("U+20ac"))) << unencodable.error.toStdString();
  EXPECT_TRUE(unencodable.value.isEmpty());

  // The user is told which character it is and where, and what to do.
  const TIoResult<QByteArray> placed =
      encodeDocumentText(QStringLiteral("ok\r\n\u00E9\U0001F600 \u20AC"), seAnsi, false, TCodecOptions{true, 28591});
  EXPECT_EQ(placed.status, TIoStatus::EncodeError);
  EXPECT_TRUE(placed.error.startsWith(QStringLiteral("The character \"\U0001F600\" (U+1f600) in line 2, column 2 ")))
      << placed.error.toStdString();
  EXPECT_TRUE(placed.error.contains(QStringLiteral("File > File Encoding"))) << placed.error.toStdString();

  // Full decoding with an explicit page also refuses the byte rather than substituting a
  // character.
  const TIoResult<TDecodedText> doc = decodeDocumentBytes("x\xA5", TCodecOptions{true, 28593});
  EXPECT_EQ(doc.status, TIoStatus::DecodeError);
}

TEST(EncodeText, SwitchedEncodingsWriteTheirMarks) {
  // "h" plus é, which in each encoding below takes a different byte pattern.
  const QString text = QStringLiteral("h\u00E9");
  struct Row {
    TSynEncoding encoding;
    bool bom;
    QByteArray expected;
  };
  const Row rows[] = {
      {seUTF16LE, true, bytes("\xFF\xFEh\0\xE9\0")},
      {seUTF16BE, true, bytes("\xFE\xFF\0h\0\xE9")},
      {seUTF16LE, false, bytes("h\0\xE9\0")},
      {seUTF8, true, bytes("\xEF\xBB\xBFh\xC3\xA9")},
      {seUTF8, false, bytes("h\xC3\xA9")},
      {seAnsi, true, bytes("h\xE9")},  // the mark means nothing for ANSI
  };
  // ASSERT stops at the first encoding that fails outright. A mismatch prints the encoding number
  // and mark flag.
  for (const Row& r : rows) {
    const TIoResult<QByteArray> out = encodeDocumentText(text, r.encoding, r.bom, {});
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.value.toHex(), r.expected.toHex()) << int(r.encoding) << r.bom;
  }
  // A lone surrogate has no UTF-8 form.
  EXPECT_EQ(encodeDocumentText(QString(QChar(0xD800)), seUTF8, false, {}).status, TIoStatus::EncodeError);
}

TEST(EncodeText, LineSeparatorsBecomeCrLfInAnsi) {
  const TIoResult<QByteArray> out =
      encodeDocumentText(QStringLiteral("a\u2028b\u2028\r\nc\u2028\nd"), seAnsi, false, {});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out.value, QByteArray("a\r\nb\r\nc\r\nd"));
}

TEST(AutomaticEncodingOff, EverythingIsAnsiButUtf16MarksAreHonoured) {
  // Automatic detection off, default code page.
  const TCodecOptions off{false, 0};
  const TIoResult<TDecodedText> utf8 = decodeDocumentBytes("\xEF\xBB\xBF" "caf\xC3\xA9", off);
  ASSERT_TRUE(utf8.ok());
  EXPECT_EQ(utf8.value.encoding, seAnsi);
  // The requested UTF-8 with mark is ignored as well: each one-byte character goes back to its
  // byte, so the original mark bytes reappear unchanged.
  EXPECT_EQ(encodeDocumentText(utf8.value.text, seUTF8, true, off).value,
            QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9"));

  // A UTF-16 mark is still used to decode the text, even though the reported encoding stays ANSI.
  const TIoResult<TDecodedText> utf16 = decodeDocumentBytes(bytes("\xFF\xFEh\0\xE9\0"), off);
  ASSERT_TRUE(utf16.ok());
  EXPECT_EQ(utf16.value.encoding, seAnsi);
  EXPECT_EQ(utf16.value.text, QStringLiteral("h\u00E9"));
  // Saved as ANSI without a mark, whatever the encoding says.
  EXPECT_EQ(encodeDocumentText(utf16.value.text, seUTF16LE, true, off).value, QByteArray("h\xE9"));
}

TEST(LineBreaks, SplittingFollowsTheEditorsRules) {
  struct Row {
    QString text;
    QStringList lines;
  };
  // Empty text is one empty line, and a trailing break adds an empty last line. Only CR followed
  // by LF pairs up, so "\r\r" and "\n\r" each give two breaks. U+2028 directly before CRLF or LF
  // counts as a single break.
  const Row rows[] = {
      {QStringLiteral(""), {QStringLiteral("")}},
      {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
      {QStringLiteral("a\n"), {QStringLiteral("a"), QStringLiteral("")}},
      {QStringLiteral("a\r\rb"), {QStringLiteral("a"), QStringLiteral(""), QStringLiteral("b")}},
      {QStringLiteral("a\n\rb"), {QStringLiteral("a"), QStringLiteral(""), QStringLiteral("b")}},
      {QStringLiteral("a\u2028\r\nb\u2028\nc\u2028d"),
       {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
  };
  for (const Row& r : rows)
    EXPECT_EQ(splitLines(r.text), r.lines) << r.text.toStdString();
}

TEST(LineBreaks, ChangingTheFormatConvertsEveryBreak) {
  TTextDocument doc;
  // Four break kinds mixed, including U+2028 directly before CRLF, which must become a single
  // break.
  doc.setText(QStringLiteral("a\r\nb\nc\rd\u2028\r\ne"));
  doc.setLineBreakFormat(lbfUnix);
  EXPECT_EQ(doc.text(), QStringLiteral("a\nb\nc\nd\ne"));
  // Checks that every break in the text is of the given format.
  EXPECT_TRUE(hasOnlyLineBreaks(doc.text(), lbfUnix));
  doc.setLineBreakFormat(lbfUnicode);
  EXPECT_EQ(doc.text(), QStringLiteral("a\u2028b\u2028c\u2028d\u2028e"));
  // After the switch to Unicode breaks no CRLF remains, so the Windows check fails.
  EXPECT_FALSE(hasOnlyLineBreaks(doc.text(), lbfWindows));
}

TEST(NewDocument, TakesTheDefaults) {
  // A new document takes its encoding, mark and line breaks from the defaults and starts untitled
  // and empty.
  const TTextDocument doc(TNewDocumentDefaults{seUTF8, true, lbfMac});
  EXPECT_EQ(doc.encoding(), seUTF8);
  EXPECT_TRUE(doc.withBom());
  EXPECT_EQ(doc.lineBreakFormat(), lbfMac);
  EXPECT_TRUE(doc.location().isUntitled());
  EXPECT_TRUE(doc.text().isEmpty());
}

TEST(Loading, MissingAndUnreadableFilesGiveNoDocument) {
  QTemporaryDir dir;
  const TIoResult<TTextDocument> missing = TTextDocument::load(dir.filePath(QStringLiteral("none.php")), {});
  EXPECT_EQ(missing.status, TIoStatus::NotFound);

  // A directory exists but cannot be read as a file, so it gives ReadError, not NotFound, with a
  // message.
  const TIoResult<TTextDocument> folder = TTextDocument::load(dir.path(), {});
  EXPECT_EQ(folder.status, TIoStatus::ReadError);
  EXPECT_FALSE(folder.error.isEmpty());
}

TEST(Loading, AFileWithoutReadPermissionIsAnError) {
  QTemporaryDir dir;
  const QString locked = dir.filePath(QStringLiteral("locked.php"));
  ASSERT_TRUE(writeFile(locked, "<?php echo 1;"));
  // Removes every permission bit.
  QFile::setPermissions(locked, QFileDevice::Permissions());
  // Root reads the file regardless of permissions, so the expectation cannot hold there.
  if (::geteuid() == 0)
    GTEST_SKIP() << "permissions do not stop root";
  const TIoResult<TTextDocument> unreadable = TTextDocument::load(locked, {});
  EXPECT_EQ(unreadable.status, TIoStatus::ReadError);
  // The error text names the file.
  EXPECT_TRUE(unreadable.error.contains(locked));
}

TEST(Saving, AFailedSaveKeepsTheOldFileAndTheModifiedState) {
  QTemporaryDir dir;
  // A name at the length limit leaves no room for the temporary file beside it.
  const QString longPath = dir.filePath(QString(255 - 4, QLatin1Char('n')) + QStringLiteral(".php"));
  ASSERT_TRUE(writeFile(longPath, "old contents\r\n"));
  TIoResult<TTextDocument> doc = TTextDocument::load(longPath, {});
  ASSERT_TRUE(doc.ok()) << doc.error.toStdString();
  doc.value.setText(QStringLiteral("new contents"));
  doc.value.setModified(true);
  const TIoOutcome failed = doc.value.save({});
  // The save fails with WriteError and says so.
  EXPECT_EQ(failed.status, TIoStatus::WriteError);
  EXPECT_TRUE(failed.error.contains(QStringLiteral("could not be saved"))) << failed.error.toStdString();
  // The document stays modified, so the unsaved edit is still flagged.
  EXPECT_TRUE(doc.value.isModified());
  // The old contents are intact, so the failed save did not truncate or replace the file.
  EXPECT_EQ(readFile(longPath), QByteArray("old contents\r\n"));

  // Text the code page cannot hold fails before anything is written.
  const QString path = dir.filePath(QStringLiteral("latin1.txt"));
  ASSERT_TRUE(writeFile(path, "caf\xE9"));
  // With page 28591 the byte E9 decodes, so the load succeeds.
  TIoResult<TTextDocument> latin = TTextDocument::load(path, TCodecOptions{true, 28591});
  ASSERT_TRUE(latin.ok());
  latin.value.setText(latin.value.text() + QStringLiteral(" \u20AC"));
  latin.value.setModified(true);
  // The appended euro sign has no byte in this page. The save is refused with EncodeError, and the
  // file still holds its original bytes.
  EXPECT_EQ(latin.value.save(TCodecOptions{true, 28591}).status, TIoStatus::EncodeError);
  EXPECT_TRUE(latin.value.isModified());
  EXPECT_EQ(readFile(path), QByteArray("caf\xE9"));
}

TEST(Saving, TheFileTimeShowsChangesByOtherPrograms) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.php"));
  ASSERT_TRUE(writeFile(path, "one"));
  // The file time is set 60 s back so that the rewrite below, dated 30 s back, differs even on
  // file systems with coarse timestamps.
  ASSERT_TRUE(setModificationTime(path, QDateTime::currentDateTime().addSecs(-60)));
  TIoResult<TTextDocument> doc = TTextDocument::load(path, {});
  ASSERT_TRUE(doc.ok());
  EXPECT_TRUE(doc.value.fileTime().isValid());
  // A fresh load records the disk time, so nothing counts as changed yet.
  EXPECT_FALSE(doc.value.isChangedOnDisk());

  ASSERT_TRUE(writeFile(path, "two"));
  ASSERT_TRUE(setModificationTime(path, QDateTime::currentDateTime().addSecs(-30)));
  // The other write, with its new time, is now seen.
  EXPECT_TRUE(doc.value.isChangedOnDisk());
  // Saving records the new time, so the document no longer counts as changed on disk.
  ASSERT_TRUE(doc.value.save({}).ok());
  EXPECT_FALSE(doc.value.isChangedOnDisk());
  // The document's own text, not the other program's "two", is what gets written.
  EXPECT_EQ(readFile(path), QByteArray("one"));

  // A remote document whose path also exists locally is never compared.
  doc.value.setLocation(TDocumentLocation::remote(QStringLiteral("site"), path));
  ASSERT_TRUE(writeFile(path, "three"));
  // The local file changes, but a remote location is never checked against the local disk.
  EXPECT_FALSE(doc.value.isChangedOnDisk());
}

TEST(Saving, OnlyLocalDocumentsHaveAFileOfTheirOwn) {
  TTextDocument doc;
  // A default-constructed document is untitled and has no file to write to.
  EXPECT_EQ(doc.save({}).status, TIoStatus::WriteError);
  doc.setLocation(TDocumentLocation::remote(QStringLiteral("site"), QStringLiteral("/var/www/a.php")));
  EXPECT_EQ(doc.save({}).status, TIoStatus::WriteError);
  // The remote path was not created on the local disk.
  EXPECT_FALSE(QFile::exists(QStringLiteral("/var/www/a.php")));
}

TEST(DocumentLocation, KindIsNeverGuessedFromALeadingSlash) {
  QTemporaryDir dir;
  const QString real = dir.filePath(QStringLiteral("a.php"));
  ASSERT_TRUE(writeFile(real, "x"));
  // A symbolic link to the real file, for the comparison below.
  ASSERT_TRUE(QFile::link(real, dir.filePath(QStringLiteral("link.php"))));

  const TDocumentLocation viaLink = TDocumentLocation::local(dir.filePath(QStringLiteral("link.php")));
  EXPECT_TRUE(viaLink.isLocal());
  // Locations are compared through the link, so both names give one location.
  EXPECT_EQ(viaLink, TDocumentLocation::local(real));
  // Names that differ only in case stay distinct.
  EXPECT_NE(TDocumentLocation::local(dir.filePath(QStringLiteral("A.php"))), TDocumentLocation::local(real));
  // "sub/../" is resolved even though neither sub nor new.php exists, and the folder part comes
  // out in canonical form.
  EXPECT_EQ(TDocumentLocation::local(dir.path() + QStringLiteral("/sub/../new.php")).path(),
            QDir(dir.path()).canonicalPath() + QStringLiteral("/new.php"));

  // The text form puts the site name in brackets after the scheme, and toText gives the same text
  // back.
  const TDocumentLocation remote = TDocumentLocation::fromText(QStringLiteral("ftp://[My site]/var/www/x.php"));
  EXPECT_TRUE(remote.isRemote());
  EXPECT_EQ(remote.siteName(), QStringLiteral("My site"));
  EXPECT_EQ(remote.path(), QStringLiteral("/var/www/x.php"));
  EXPECT_EQ(remote.toText(), QStringLiteral("ftp://[My site]/var/www/x.php"));
  EXPECT_EQ(remote.fileName(), QStringLiteral("x.php"));
  // Without a scheme a slash-leading path is local, not remote.
  EXPECT_TRUE(TDocumentLocation::fromText(QStringLiteral("/var/www/x.php")).isLocal());

  const TDocumentLocation untitled = TDocumentLocation::untitled(3);
  EXPECT_EQ(untitled.toText(), QStringLiteral("Untitled 3"));
  // An untitled document is not equal to a local file that has the same text as its name.
  EXPECT_NE(untitled, TDocumentLocation::local(QStringLiteral("Untitled 3")));
}

}  // namespace

// Each placeholder is filled from the user fields and the given time, with no zero padding, so
// 9:05 prints as 9:5. LF becomes CRLF, both [$cursor] markers are removed, and the caret index
// points at where the first one stood.
TEST(NewDocumentText, PhpTemplatePlaceholdersAndCaret) {
  const TFilledTemplate filled =
      FillPhpTemplate(QStringLiteral("<?php\n// [$username] <[$email]> [$company]\n// [$year]-[$month]-[$day] [$time]\n"
                                     "[$cursor]x[$cursor]\n?>"),
                      {QStringLiteral("Ann"), QStringLiteral("a@b.org"), QStringLiteral("ACME")},
                      QDateTime(QDate(2024, 3, 7), QTime(9, 5)));
  EXPECT_EQ(filled.text, QStringLiteral("<?php\r\n// Ann <a@b.org> ACME\r\n// 2024-3-7 9:5\r\nx\r\n?>"));
  EXPECT_EQ(filled.caretIndex, filled.text.indexOf(QLatin1Char('x')));
  // Without a marker the caret index is 0.
  EXPECT_EQ(FillPhpTemplate(QStringLiteral("no marker"), {}, QDateTime::currentDateTime()).caretIndex, 0);
}

TEST(NewDocumentText, HtmlPageOfEachVersion) {
  // Version 0 gives the HTML 4.01 strict page. Quotes in the author are escaped as &quot;, and the
  // page is split on CRLF into 16 lines.
  const QString html = HtmlTemplateText(0, QStringLiteral("A \"B\""), QStringLiteral("Untitled 2"));
  const QStringList lines = html.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 16);
  EXPECT_EQ(lines[0], "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">");
  EXPECT_EQ(lines[5], "\t<meta name=\"author\" content=\"A &quot;B&quot;\">");
  EXPECT_EQ(lines[7], "\t<title>Untitled 2</title>");
  // Counted from 1, the caret line is empty, and the line two below it closes the body.
  EXPECT_TRUE(lines[kHtmlTemplateCaretLine - 1].isEmpty());
  EXPECT_EQ(lines[kHtmlTemplateCaretLine + 1], "</body>");
  // Version 5 gives the XHTML frameset page. An empty author is allowed.
  const QString xhtml = HtmlTemplateText(5, QString(), QStringLiteral("x"));
  EXPECT_TRUE(xhtml.startsWith("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\" "
                               "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd\">"));
  // The XHTML page closes its empty elements with " />".
  EXPECT_TRUE(xhtml.contains("charset=iso-8859-1\" />"));
}

TEST(Loading, PipesAndDevicesAreRefusedWithoutReading) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("pipe"));
  // A named pipe owned by the user.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
    const TIoResult<TTextDocument> doc = TTextDocument::load(path, {});  // would block or never end
    EXPECT_EQ(doc.status, TIoStatus::ReadError) << path.toStdString();
    // Both are refused by file type, with this text, before any read.
    EXPECT_TRUE(doc.error.contains("not a regular file")) << doc.error.toStdString();
  }
}
