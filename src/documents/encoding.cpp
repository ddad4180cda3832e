/*
 * Decides how a loaded file is encoded and which line breaks it uses, and rewrites line breaks. A
 * strict UTF-8 checker lies under looksLikeUtf8, isWellFormedUtf8 and detectEncoding;
 * detectEncoding falls back to byte-order marks, then a zero-byte test for UTF-16, and else ANSI.
 * The QStringView line-break functions step through the text with lineBreakLengthAt. Splitting,
 * converting and checking therefore agree on what one break is.
 */
#include "documents/encoding.h"

#include <cstring>

qsizetype lineBreakLengthAt(QStringView text, qsizetype i) {
  const char16_t c = text[i].unicode();
  const qsizetype n = text.size();
  if (c == u'\r')
    return (i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
  if (c == u'\n')
    return 1;
  if (c == kLineSeparator) {
    if (i + 1 < n && text[i + 1] == u'\r')
      return (i + 2 < n && text[i + 2] == u'\n') ? 3 : 2;
    return (i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
  }
  return 0;
}

namespace {

// Length of a well-formed UTF-8 sequence at p (2 to 4 bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF), 0 when there is none.
int utf8SequenceLength(const unsigned char* p, qsizetype available) {
  const unsigned char b0 = p[0];
  int len = 0;
  // The allowed range for the second byte depends on the lead. After E0 it is A0..BF, which
  // excludes overlong forms; after ED it is 80..9F, which excludes surrogates; after F0 it is
  // 90..BF (overlong); after F4 it is 80..8F (above U+10FFFF). C0, C1 and F5..FF are rejected as
  // leads below.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the data counts as malformed.
  if (available < len)
    return 0;
  if (p[1] < lo || p[1] > hi)
    return 0;
  for (int k = 2; k < len; ++k)
    if (p[k] < 0x80 || p[k] > 0xBF)
      return 0;
  return len;
}

}  // namespace

QByteArray byteOrderMark(TSynEncoding encoding) {
  switch (encoding) {
    case seUTF8: return QByteArray("\xEF\xBB\xBF", 3);
    case seUTF16LE: return QByteArray("\xFF\xFE", 2);
    case seUTF16BE: return QByteArray("\xFE\xFF", 2);
    case seAnsi: break;
  }
  return {};
}

QString lineBreakText(TLineBreakFormat format) {
  switch (format) {
    case lbfUnix: return QStringLiteral("\n");
    case lbfMac: return QStringLiteral("\r");
    case lbfUnicode: return QString(QChar(kLineSeparator));
    case lbfWindows: break;
  }
  return QStringLiteral("\r\n");
}

namespace {

struct TUtf8Scan {
  bool wellFormed = true;
  bool multiByte = false;  // holds at least one multi-byte sequence
};

// One pass over the whole data; it stops at the first malformed byte.
TUtf8Scan scanUtf8(QByteArrayView data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const qsizetype n = data.size();
  TUtf8Scan scan;
  qsizetype i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time: most source text is nothing else.
    if (i + 8 <= n) {
      quint64 word;
      // memcpy reads eight bytes without any alignment requirement; the mask tests the high bit of
      // each byte at once.
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const int len = utf8SequenceLength(p + i, n - i);
    if (len == 0) {
      scan.wellFormed = false;
      return scan;
    }
    scan.multiByte = true;
    i += len;
  }
  return scan;
}

}  // namespace

bool looksLikeUtf8(QByteArrayView data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  // With a UTF-8 mark only well-formedness is needed, so a mark followed by pure ASCII, or by
  // nothing, is taken as UTF-8.
  if (data.size() >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
    return scanUtf8(data.sliced(3)).wellFormed;
  // Files often hold their first accented letter deep inside (a licence
  // header, then code): every byte counts, not only a first block.
  const TUtf8Scan scan = scanUtf8(data);
  return scan.wellFormed && scan.multiByte;
}

bool isWellFormedUtf8(QByteArrayView data) { return scanUtf8(data).wellFormed; }

TLineBreakFormat detectLineBreakFormat(QByteArrayView utf8) {
  static constexpr char kSeparator[] = "\xE2\x80\xA8";
  // The three bytes are the UTF-8 form of U+2028.
  if (utf8.contains(QByteArrayView(kSeparator, 3)))
    return lbfUnicode;
  const bool cr = utf8.contains('\r');
  const bool lf = utf8.contains('\n');
  if (cr && !lf)
    return lbfMac;
  if (lf && !cr)
    return lbfUnix;
  return lbfWindows;
}

bool hasOnlyLineBreaks(QByteArrayView utf8, TLineBreakFormat format) {
  const char* p = utf8.data();
  const qsizetype n = utf8.size();
  switch (format) {
    case lbfUnix: return !utf8.contains('\r');
    case lbfMac: return !utf8.contains('\n');
    case lbfWindows:
      for (qsizetype i = 0; i < n; ++i) {
        // Windows format needs every LF preceded by CR and every CR followed by LF. "a\r\nb\n"
        // fails at the final LF, and a lone CR at the end fails too.
        if (p[i] == '\n' && (i == 0 || p[i - 1] != '\r'))
          return false;
        if (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n'))
          return false;
      }
      return true;
    // The byte form does not look for U+2028, so Unicode format is never confirmed here.
    case lbfUnicode: break;
  }
  return false;
}

TDetectedEncoding detectEncoding(QByteArrayView data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const qsizetype n = data.size();
  TDetectedEncoding result;
  // UTF-8 is tested first. The UTF-16 marks FF FE and FE FF are never valid UTF-8, so a marked
  // UTF-16 file still reaches the checks below.
  if (looksLikeUtf8(data)) {
    result.encoding = seUTF8;
    // Checked separately because looksLikeUtf8 also accepts unmarked data.
    result.withBom = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
    return result;
  }
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE)
    return {seUTF16LE, true};
  if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF)
    return {seUTF16BE, true};
  // Without a mark, zero bytes among the first four point to UTF-16.
  if (n >= 4) {
    // ASCII text in UTF-16LE has zero high bytes: "ab" is 61 00 62 00, with p[1] and p[3] zero.
    // Data shorter than four bytes without a mark stays ANSI.
    if (p[1] == 0 && p[3] == 0)
      return {seUTF16LE, false};
    if (p[0] == 0 && p[2] == 0)
      return {seUTF16BE, false};
  }
  return result;
}

TLineBreakFormat detectLineBreakFormat(QStringView text) {
  bool cr = false, lf = false;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == kLineSeparator)
      return lbfUnicode;
    cr = cr || u == u'\r';
    lf = lf || u == u'\n';
  }
  if (cr && !lf)
    return lbfMac;
  if (lf && !cr)
    return lbfUnix;
  return lbfWindows;
}

// "a\r\nb\n" gives "a", "b" and a final empty line; an empty text gives one empty line, added
// after the loop.
QStringList splitLines(QStringView text) {
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype len = lineBreakLengthAt(text, i);
    if (len == 0) {
      ++i;
      continue;
    }
    lines.append(text.mid(start, i - start).toString());
    i += len;
    start = i;
  }
  lines.append(text.mid(start).toString());
  return lines;
}

QString convertLineBreaks(QStringView text, TLineBreakFormat format) {
  const QString lineBreak = lineBreakText(format);
  QString out;
  // The reserve matches the input size; the output grows past it when the new break is longer, as
  // with LF to CR LF.
  out.reserve(text.size());
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype len = lineBreakLengthAt(text, i);
    if (len == 0) {
      ++i;
      continue;
    }
    out.append(text.mid(start, i - start));
    out.append(lineBreak);
    i += len;
    start = i;
  }
  out.append(text.mid(start));
  return out;
}

bool hasOnlyLineBreaks(QStringView text, TLineBreakFormat format) {
  const QString lineBreak = lineBreakText(format);
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype len = lineBreakLengthAt(text, i);
    if (len == 0) {
      ++i;
      continue;
    }
    // The whole break must match exactly. For lbfUnicode, U+2028 followed by LF is a two-character
    // break that differs from a lone U+2028, so the result is false.
    if (text.mid(i, len) != lineBreak)
      return false;
    i += len;
  }
  return true;
}
