#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// Encoding a document is saved in (numbering as stored in settings).
enum TSynEncoding : int {
  seUTF8 = 0,
  seUTF16LE = 1,
  seUTF16BE = 2,
  seAnsi = 3,
};

// Line-break format of a document (numbering as stored in settings).
enum TLineBreakFormat : int {
  lbfWindows = 0,  // CR LF
  lbfUnix = 1,     // LF
  lbfMac = 2,      // CR
  lbfUnicode = 3,  // U+2028
};

inline constexpr char16_t kLineSeparator = u'\u2028';

// Length of the line break at i (CR LF, CR, LF, or U+2028 with the CR, LF or
// CR LF right after it), 0 when there is none; i must be inside the text.
qsizetype lineBreakLengthAt(QStringView text, qsizetype i);

QByteArray byteOrderMark(TSynEncoding encoding);  // empty for seAnsi
QString lineBreakText(TLineBreakFormat format);

// UTF-8 test on the whole data: well-formed throughout (after a UTF-8 mark)
// and holding a mark or at least one multi-byte sequence. Pure ASCII is not
// taken for UTF-8.
bool looksLikeUtf8(QByteArrayView data);

// The full detection of an automatically handled load: encoding and whether
// the data starts with that encoding's byte-order mark. UTF-8 is answered
// only for data that is well-formed UTF-8 throughout.
struct TDetectedEncoding {
  TSynEncoding encoding = seAnsi;
  bool withBom = false;
};
TDetectedEncoding detectEncoding(QByteArrayView data);

// Strict UTF-8 throughout (as utf8SequenceLength: no overlong forms, no
// surrogates, nothing above U+10FFFF); empty data is well-formed.
bool isWellFormedUtf8(QByteArrayView data);

// Any U+2028 gives Unicode; else CR without LF Mac; else LF without CR Unix;
// else (both or neither) Windows.
TLineBreakFormat detectLineBreakFormat(QStringView text);
// The same for UTF-8 text.
TLineBreakFormat detectLineBreakFormat(QByteArrayView utf8);

// Lines as the editor shows them: a line ends at CR LF, CR, LF or U+2028
// (U+2028 directly followed by CR, LF or CR LF ends one line only); a text
// that ends with a break has an empty last line. An empty text is one line.
QStringList splitLines(QStringView text);

// Every line break of the text (as splitLines finds them) replaced by the
// break of the format.
QString convertLineBreaks(QStringView text, TLineBreakFormat format);

// True when every line break of the text is the one of the format.
bool hasOnlyLineBreaks(QStringView text, TLineBreakFormat format);
// The same for UTF-8 text holding no U+2028 (false for lbfUnicode).
bool hasOnlyLineBreaks(QByteArrayView utf8, TLineBreakFormat format);
