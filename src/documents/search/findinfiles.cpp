#include "documents/search/findinfiles.h"

#include "documents/ansicodepage.h"
#include "documents/encoding.h"
#include "documents/search/searchresults.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QThread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KX_FIND_AVX2 1
#endif

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

QString plural(int n, const char* one, const char* many) {
  return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
}

bool isCancelled(const std::atomic_bool* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// Reads a whole file into `buffer`, whose memory is kept from file to file
// (fresh memory for every file costs more than reading a small file does).
// A file above `maxSize` bytes is not read; `tooLarge` says so.
TIoOutcome readFromDisk(const QString& path, qint64 maxSize, QByteArray& buffer, bool& tooLarge) {
  tooLarge = false;
#ifdef Q_OS_UNIX
  // One open, one status and the reads: the file is looked at only once.
  const auto failure = [](int error) {
    return TIoOutcome::failure(TIoStatus::ReadError,
                               QString::fromStdString(std::generic_category().message(error)));
  };
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return failure(errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return failure(error);
  }
  if (status.st_size > maxSize) {
    ::close(fd);
    tooLarge = true;
    return TIoOutcome::success({});
  }
  // One byte more than the size, so that the end is seen by the first reads.
  qsizetype capacity = qsizetype(status.st_size) + 1;
  buffer.resize(capacity);
  qsizetype got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data() + got, size_t(capacity - got));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      const int error = errno;
      ::close(fd);
      return failure(error);
    }
    if (n == 0)
      break;
    got += n;
    if (got == capacity) {
      // Longer than its status said (a growing file).
      capacity += qMax<qsizetype>(4096, capacity);
      buffer.resize(capacity);
    }
  }
  ::close(fd);
  buffer.resize(got);
  return TIoOutcome::success({});
#else
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return TIoOutcome::failure(TIoStatus::ReadError, file.errorString());
  if (file.size() > maxSize) {
    tooLarge = true;
    return TIoOutcome::success({});
  }
  buffer = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return TIoOutcome::failure(TIoStatus::ReadError, file.errorString());
  return TIoOutcome::success({});
#endif
}

bool isAscii(QByteArrayView bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  quint64 high = 0;
  for (; end - p >= 8; p += 8) {
    quint64 word;
    std::memcpy(&word, p, 8);
    high |= word;
  }
  for (; p < end; ++p)
    high |= quint64((unsigned char)*p);
  return (high & 0x8080808080808080ULL) == 0;
}

// The text of a file as a document would load it. Pure ASCII and valid
// UTF-8 take a short way; everything else goes through the documents'
// own decoding with its checks.
TIoResult<QString> decodeForSearch(QByteArrayView bytes, const TCodecOptions& codec) {
  if (codec.autoEncoding) {
    const TDetectedEncoding detected = detectEncoding(bytes);
    if (detected.encoding == seAnsi && isAscii(bytes))
      return TIoResult<QString>::success(QString::fromLatin1(bytes));
    if (detected.encoding == seUTF8) {
      QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
      QString text = decoder.decode(detected.withBom ? bytes.sliced(3) : bytes);
      if (!decoder.hasError())
        return TIoResult<QString>::success(std::move(text));
    }
  }
  TIoResult<TDecodedText> decoded = decodeDocumentBytes(bytes, codec);
  if (!decoded.ok())
    return TIoResult<QString>::failure(decoded.status, decoded.error);
  return TIoResult<QString>::success(std::move(decoded.value.text));
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Might the bytes be read as UTF-16 (a mark, or a zero byte among the first
// four)? Then the byte look below tells nothing.
bool mayBeUtf16(QByteArrayView bytes) {
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
    return true;
  return bytes.first(qMin<qsizetype>(4, bytes.size())).contains('\0');
}

// Every byte is a whole well-formed UTF-8 sequence (after a mark): the
// check of the documents' decoder, without decoding.
bool isValidUtf8(QByteArrayView bytes) { return isWellFormedUtf8(bytes); }

// A plain ASCII search text found in the file's bytes without decoding
// them: the "ANSI" code pages are single-byte pages with ASCII below 0x80,
// and in UTF-8 an ASCII byte is always that ASCII character. Files where
// that does not settle the hits (UTF-16, characters that fold to a letter of
// the text, U+2028 breaks, bytes the code page has no character for) are
// left to the decoding search.
class TAsciiByteSearch {
public:
  TAsciiByteSearch(const QString& text, const TSearchOptions& options, const TCodecOptions& codec)
      : m_options(options), m_codec(codec) {
    if (options.regularExpression || text.isEmpty())
      return;
    for (QChar c : text)
      if (c.unicode() >= 0x80)
        return;
    m_needle = text.toLatin1();
    const TAnsiCodePage page(codec.codePage);
    for (int b = 0; b < 256; ++b) {
      const char byte = char(b);
      const TIoResult<QString> one = b < 0x80 ? TIoResult<QString>::success(QString(QLatin1Char(byte)))
                                              : page.decode(QByteArrayView(&byte, 1));
      m_ansi[b] = one.ok() && one.value.size() == 1 ? one.value[0].unicode() : kNoCharacter;
      m_ansiHasHoles |= m_ansi[b] == kNoCharacter;
    }
    if (!options.caseSensitive) {
      for (char& c : m_needle)
        c = asciiLower(c);
      collectFoldSources(m_needle);
    }
    // Candidates are found by the needle's two least common bytes.
    qsizetype rare = 0, second = m_needle.size() > 1 ? 1 : 0;
    if (commonness(m_needle[second]) < commonness(m_needle[rare]))
      std::swap(rare, second);
    for (qsizetype i = 2; i < m_needle.size(); ++i) {
      if (commonness(m_needle[i]) < commonness(m_needle[rare])) {
        second = rare;
        rare = i;
      } else if (commonness(m_needle[i]) < commonness(m_needle[second])) {
        second = i;
      }
    }
    m_first = probe(qMin(rare, second));
    m_second = probe(qMax(rare, second));
#if defined(KX_FIND_AVX2)
    m_avx2 = __builtin_cpu_supports("avx2");
#endif
    m_active = true;
  }

  // Whether the bytes alone cannot tell: UTF-16 text, or a character that
  // folds to one of the needle's letters (that look only runs where it can
  // change the outcome).
  bool mustDecode(QByteArrayView bytes) const {
    return !m_active || mayBeUtf16(bytes) || (!m_foldSourcesUtf8.isEmpty() && containsFoldSource(bytes));
  }

  // The hits, or nullopt when the file has to be decoded to tell.
  std::optional<QList<TFileHit>> search(QByteArrayView bytes) const {
    if (mustDecode(bytes))
      return std::nullopt;
    qsizetype at = find(bytes, 0);
    if (at < 0)
      return QList<TFileHit>();
    TFileReading reading(bytes, m_codec);
    const bool ascii = isAscii(bytes);
    if (!ascii) {
      if (bytes.indexOf("\xE2\x80\xA8") >= 0)
        return std::nullopt;
      if (!reading.isUtf8() && m_ansiHasHoles && containsHole(bytes))
        return std::nullopt;
    }
    const bool utf8 = !ascii && reading.isUtf8();
    QList<TFileHit> hits;
    TBytePositions positions(bytes, reading);
    const qsizetype n = m_needle.size();
    // Only the lines with hits are decoded, each once.
    qsizetype shownStart = -1;
    QString shownLine;
    while (at >= 0) {
      if (!m_options.wholeWords || isWholeWord(bytes, at, at + n, reading)) {
        const TTextPosition p = positions.positionOf(at);
        if (positions.lineStart() != shownStart) {
          shownStart = positions.lineStart();
          qsizetype from = shownStart;
          if (utf8 && from == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            from = 3;  // the mark is not text
          qsizetype end = at;
          while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
          const QByteArrayView line = bytes.sliced(from, end - from);
          shownLine = ascii ? QString::fromLatin1(line) : utf8 ? QString::fromUtf8(line) : decodeAnsi(line);
        }
        hits.append({p.line, p.column, int(n), searchResultLineText(shownLine, p.column)});
        at = find(bytes, at + n);
      } else {
        at = find(bytes, at + 1);
      }
    }
    return hits;
  }

  // Lines must also hold these texts to be given by linesWithNeedle.
  void alsoRequire(const QStringList& texts) {
    if (!m_active)
      return;
    QByteArray letters;
    for (const QString& text : texts) {
      QByteArray bytes = text.toLatin1();
      if (!m_options.caseSensitive)
        for (char& c : bytes)
          c = asciiLower(c);
      letters += bytes;
      m_alsoRequired.append(bytes);
    }
    if (!m_options.caseSensitive) {
      m_foldSourcesUtf8.clear();
      m_foldSourceBytes.fill(false);
      collectFoldSources(m_needle + letters);
    }
  }

  // The lines holding the needle, decoded, or nullopt when the file has to
  // be decoded as a whole to tell (the same cases as above). Lines close to
  // each other come as one block, the lines between them included.
  struct TLines {
    int firstLine = 1;
    QString text;
  };
  std::optional<QList<TLines>> linesWithNeedle(QByteArrayView bytes) const {
    if (mustDecode(bytes))
      return std::nullopt;
    qsizetype at = find(bytes, 0);
    if (at < 0)
      return QList<TLines>();
    TFileReading reading(bytes, m_codec);
    const bool ascii = isAscii(bytes);
    if (!ascii && (bytes.indexOf("\xE2\x80\xA8") >= 0 || (!reading.isUtf8() && m_ansiHasHoles && containsHole(bytes))))
      return std::nullopt;
    const bool utf8 = !ascii && reading.isUtf8();
    QList<TLines> blocks;
    TBytePositions positions(bytes, reading);
    const char* const data = bytes.data();
    qsizetype blockStart = -1, blockEnd = -1;
    const auto addBlock = [&] {
      qsizetype start = blockStart;
      const int firstLine = positions.positionOf(start).line;
      if (utf8 && start == 0 && bytes.startsWith("\xEF\xBB\xBF"))
        start = 3;  // the mark is not text
      const QByteArrayView block = bytes.sliced(start, blockEnd - start);
      blocks.append({firstLine, ascii ? QString::fromLatin1(block) : utf8 ? QString::fromUtf8(block) : decodeAnsi(block)});
    };
    while (at >= 0) {
      qsizetype start = at;
      while (start > 0 && data[start - 1] != '\n' && data[start - 1] != '\r')
        --start;
      qsizetype end = at;
      while (end < bytes.size() && data[end] != '\n' && data[end] != '\r')
        ++end;
      at = end < bytes.size() ? find(bytes, end) : -1;
      if (!holdsAlsoRequired(bytes.sliced(start, end - start)))
        continue;
      if (blockStart >= 0 && start - blockEnd > kBlockGap) {
        addBlock();
        blockStart = -1;
      }
      if (blockStart < 0)
        blockStart = start;
      blockEnd = end;
    }
    if (blockStart >= 0)
      addBlock();
    return blocks;
  }

private:
  static constexpr char16_t kNoCharacter = 0xFFFF;
  // Lines with the needle at most this many bytes apart are decoded and
  // searched together: one search of a block costs less than one per line.
  static constexpr qsizetype kBlockGap = 4096;

  // How a file's bytes are read as the documents read them: UTF-8 only when
  // detected and valid throughout, else "ANSI". Found out when first asked.
  class TFileReading {
  public:
    TFileReading(QByteArrayView bytes, const TCodecOptions& codec) : m_bytes(bytes), m_codec(codec) {}

    bool isUtf8() {
      if (m_utf8 < 0) {
        const TDetectedEncoding detected = m_codec.autoEncoding ? detectEncoding(m_bytes) : TDetectedEncoding{};
        m_utf8 = detected.encoding == seUTF8 && isValidUtf8(detected.withBom ? m_bytes.sliced(3) : m_bytes);
      }
      return m_utf8 > 0;
    }

  private:
    QByteArrayView m_bytes;
    const TCodecOptions& m_codec;
    int m_utf8 = -1;  // not known yet
  };

  // Lines and character columns of ascending byte offsets.
  class TBytePositions {
  public:
    TBytePositions(QByteArrayView bytes, TFileReading& reading) : m_bytes(bytes), m_reading(reading) {}

    TTextPosition positionOf(qsizetype offset) {
      const char* data = m_bytes.data();
#ifdef __SSE2__
      // Sixteen ASCII bytes at a time; blocks with other bytes, or a CR at
      // their end, go through the loop below.
      const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
      while (offset - m_scanned >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + m_scanned));
        const unsigned high = unsigned(_mm_movemask_epi8(v));
        const unsigned lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        const unsigned crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        if (high != 0 || (crs & 0x8000) != 0)
          break;
        const unsigned breaks = lfs | (crs & ~(lfs >> 1));
        if (breaks) {
          m_line += std::popcount(breaks);
          m_lineStart = m_scanned + (31 - std::countl_zero(breaks)) + 1;
          m_continuations = m_fourByteLeads = 0;
        }
        m_scanned += 16;
      }
#endif
      for (; m_scanned < offset; ++m_scanned) {
        const unsigned char c = (unsigned char)data[m_scanned];
        if (c == '\n' || (c == '\r' && (m_scanned + 1 >= m_bytes.size() || data[m_scanned + 1] != '\n'))) {
          ++m_line;
          m_lineStart = m_scanned + 1;
          m_continuations = m_fourByteLeads = 0;
        } else if (c >= 0x80) {
          m_continuations += (c & 0xC0) == 0x80;
          m_fourByteLeads += c >= 0xF0;
        }
      }
      const qsizetype bytes = offset - m_lineStart;
      if ((m_continuations == 0 && m_fourByteLeads == 0) || !m_reading.isUtf8())
        return {m_line, int(bytes) + 1};
      // UTF-16 units: one per sequence, two for the four-byte ones; a mark
      // at the start of the first line is not a character.
      const bool mark = m_lineStart == 0 && m_bytes.startsWith("\xEF\xBB\xBF");
      return {m_line, int(bytes - m_continuations + m_fourByteLeads) + 1 - (mark ? 1 : 0)};
    }

    // Where the line of the last position asked for starts.
    qsizetype lineStart() const { return m_lineStart; }

  private:
    QByteArrayView m_bytes;
    TFileReading& m_reading;
    qsizetype m_scanned = 0;
    qsizetype m_lineStart = 0;
    qsizetype m_continuations = 0;  // of the current line so far
    qsizetype m_fourByteLeads = 0;
    int m_line = 1;
  };

  // The characters other than ASCII that fold to a letter of the needle
  // (the long s to 's', the Kelvin sign to 'k'...), as UTF-8 and as bytes
  // of the code page: only files holding one of them need decoding.
  void collectFoldSources(const QByteArray& letters) {
    for (char32_t u = 0x80; u <= 0xFFFF; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF)
        continue;
      const char32_t folded = QChar::toCaseFolded(u);
      if (folded >= 0x80 || !letters.contains(asciiLower(char(folded))))
        continue;
      m_foldSourcesUtf8.append(QString(QChar(u)).toUtf8());
      for (int b = 0x80; b < 256; ++b)
        m_foldSourceBytes[b] = m_foldSourceBytes[b] || m_ansi[b] == u;
    }
    m_hasFoldSourceBytes =
        std::find(m_foldSourceBytes.begin(), m_foldSourceBytes.end(), true) != m_foldSourceBytes.end();
  }

  // Any of the fold sources? Their bytes are above 0x7F: pure ASCII has none.
  bool containsFoldSource(QByteArrayView bytes) const {
    for (const QByteArray& sequence : m_foldSourcesUtf8)
      if (bytes.indexOf(sequence) >= 0)
        return true;
    return m_hasFoldSourceBytes && containsByteOf(bytes, m_foldSourceBytes);
  }

  bool containsHole(QByteArrayView bytes) const {
    std::array<bool, 256> holes{};
    for (int b = 0; b < 256; ++b)
      holes[b] = m_ansi[b] == kNoCharacter;
    return containsByteOf(bytes, holes);
  }

  bool holdsAlsoRequired(QByteArrayView line) const {
    for (const QByteArray& text : m_alsoRequired) {
      const auto same = [this](char a, char b) { return (m_options.caseSensitive ? a : asciiLower(a)) == b; };
      if (std::search(line.begin(), line.end(), text.begin(), text.end(), same) == line.end())
        return false;
    }
    return true;
  }

  // Bytes without holes in the code page (checked before).
  QString decodeAnsi(QByteArrayView bytes) const {
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (char c : bytes)
      *out++ = m_ansi[(unsigned char)c];
    return text;
  }

  static bool containsByteOf(QByteArrayView bytes, const std::array<bool, 256>& set) {
    for (char c : bytes)
      if (set[(unsigned char)c])
        return true;
    return false;
  }

  // The characters before `start` and at `end` are word breaks; one beyond
  // U+FFFF never is (the decoded text holds a surrogate there).
  bool isWholeWord(QByteArrayView bytes, qsizetype start, qsizetype end, TFileReading& reading) const {
    // A UTF-8 mark is not part of the text.
    const bool textStart = start == 0 || (start == 3 && bytes.startsWith("\xEF\xBB\xBF") && reading.isUtf8());
    return (textStart || isBreakCharacter(bytes, start - 1, true, reading)) &&
           (end >= bytes.size() || isBreakCharacter(bytes, end, false, reading));
  }

  // The character that ends at byte `at` (endsHere) or starts there.
  bool isBreakCharacter(QByteArrayView bytes, qsizetype at, bool endsHere, TFileReading& reading) const {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (p[at] < 0x80 || !reading.isUtf8())
      return m_ansi[p[at]] != kNoCharacter && isSearchWordBreak(QChar(m_ansi[p[at]]));
    qsizetype lead = at;
    if (endsHere)
      while (lead > 0 && at - lead < 3 && (p[lead] & 0xC0) == 0x80)
        --lead;
    const QString character = QString::fromUtf8(bytes.sliced(lead, qMin<qsizetype>(4, bytes.size() - lead)));
    return !character.isEmpty() && !character[0].isSurrogate() && isSearchWordBreak(character[0]);
  }

  // How often a byte turns up in source text, roughly: higher is more common.
  static int commonness(char c) {
    static const char kByFrequency[] = "zqjxkvbywgpfmucdlhrsnioate_$;()=\n\t ";
    const char* at = std::strchr(kByFrequency, c);
    return c != 0 && at ? int(at - kByFrequency) + 1 : 0;
  }

  bool matchesAt(const char* p) const {
    const char* needle = m_needle.constData();
    const qsizetype n = m_needle.size();
    if (m_options.caseSensitive)
      return std::memcmp(p, needle, size_t(n)) == 0;
    for (qsizetype i = 0; i < n; ++i)
      if (asciiLower(p[i]) != needle[i])
        return false;
    return true;
  }

  // The first place at or after `from` where the needle starts: a scan for
  // its least common byte and a second one at their distance (either case),
  // checking the whole needle where both are found.
  qsizetype find(QByteArrayView bytes, qsizetype from) const {
    const qsizetype n = m_needle.size();
    const char* const base = bytes.data();
    // Positions of the first byte that leave room for the whole needle.
    qsizetype pos = from + m_first.index;
    const qsizetype lastPos = bytes.size() - n + m_first.index;
#if defined(KX_FIND_AVX2)
    if (m_avx2) {
      const qsizetype at = findAvx2(base, pos, lastPos);
      if (at != kNotYet)
        return at;
    }
#endif
#ifdef __SSE2__
    const __m128i l1 = _mm_set1_epi8(m_first.lower), u1 = _mm_set1_epi8(m_first.upper);
    const __m128i l2 = _mm_set1_epi8(m_second.lower), u2 = _mm_set1_epi8(m_second.upper);
    const qsizetype distance = m_second.index - m_first.index;
    while (pos + 16 <= lastPos + 1) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + pos));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + pos + distance));
      unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(
          _mm_or_si128(_mm_cmpeq_epi8(a, l1), _mm_cmpeq_epi8(a, u1)),
          _mm_or_si128(_mm_cmpeq_epi8(b, l2), _mm_cmpeq_epi8(b, u2)))));
      while (mask) {
        const qsizetype at = pos + std::countr_zero(mask) - m_first.index;
        if (matchesAt(base + at))
          return at;
        mask &= mask - 1;
      }
      pos += 16;
    }
#endif
    for (; pos <= lastPos; ++pos) {
      const char c = base[pos];
      if ((c == m_first.lower || c == m_first.upper) && matchesAt(base + pos - m_first.index))
        return pos - m_first.index;
    }
    return -1;
  }

#if defined(KX_FIND_AVX2)
  static constexpr qsizetype kNotYet = -2;

  // The same scan 32 bytes at a time, where the processor has it; the tail
  // is left to the scan above (kNotYet), from `pos` on.
  __attribute__((target("avx2"))) qsizetype findAvx2(const char* base, qsizetype& pos, qsizetype lastPos) const {
    const __m256i l1 = _mm256_set1_epi8(m_first.lower), u1 = _mm256_set1_epi8(m_first.upper);
    const __m256i l2 = _mm256_set1_epi8(m_second.lower), u2 = _mm256_set1_epi8(m_second.upper);
    const qsizetype distance = m_second.index - m_first.index;
    for (; pos + 32 <= lastPos + 1; pos += 32) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + pos));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + pos + distance));
      unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(
          _mm256_or_si256(_mm256_cmpeq_epi8(a, l1), _mm256_cmpeq_epi8(a, u1)),
          _mm256_or_si256(_mm256_cmpeq_epi8(b, l2), _mm256_cmpeq_epi8(b, u2)))));
      while (mask) {
        const qsizetype at = pos + std::countr_zero(mask) - m_first.index;
        if (matchesAt(base + at))
          return at;
        mask &= mask - 1;
      }
    }
    return kNotYet;
  }
#endif

  TSearchOptions m_options;
  TCodecOptions m_codec;
  bool m_active = false;
  std::array<char16_t, 256> m_ansi{};  // the character of each byte in the code page
  bool m_ansiHasHoles = false;
  QList<QByteArray> m_foldSourcesUtf8;
  std::array<bool, 256> m_foldSourceBytes{};
  QList<QByteArray> m_alsoRequired;  // lowered when the search ignores case
  bool m_hasFoldSourceBytes = false;
  QByteArray m_needle;  // lowered when the search ignores case
  // A byte of the needle looked for, in both cases.
  struct TProbe {
    qsizetype index = 0;
    char lower = 0;
    char upper = 0;
  };
  TProbe probe(qsizetype index) const {
    const char c = m_needle[index];
    return {index, c, m_options.caseSensitive || c < 'a' || c > 'z' ? c : char(c - 32)};
  }
  TProbe m_first;
  TProbe m_second;
  bool m_avx2 = false;
};

// Runs of plain ASCII characters that every hit of the expression
// contains, longest first, or none when that is not certain: runs outside
// groups and classes, in expressions without alternatives, option settings
// or escapes whose meaning depends on what follows them. Lines without them
// are not searched with the expression.
QStringList requiredLiterals(QStringView pattern) {
  QStringList runs;
  QString run;
  const auto endRun = [&] {
    if (!run.isEmpty())
      runs << run;
    run.clear();
  };
  int depth = 0;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i].unicode();
    if (c >= 0x80)
      return {};
    if (depth > 0) {
      if (c == u'\\')
        ++i;
      else if (c == u'(')
        ++depth;
      else if (c == u')')
        --depth;
      else if (c == u'[')
        return {};  // a class inside a group: not worth following
      continue;
    }
    switch (c) {
      case u'|':
        return {};
      case u'(':
        if (i + 1 < pattern.size() && (pattern[i + 1] == u'*' ||
                                       (pattern[i + 1] == u'?' && i + 2 < pattern.size() &&
                                        (pattern[i + 2].isLetter() || pattern[i + 2] == u'-' || pattern[i + 2] == u'^'))))
          return {};  // verbs and option settings
        endRun();
        depth = 1;
        continue;
      case u'[': {
        endRun();
        // To the class's closing bracket; one right at its start is a member.
        qsizetype j = i + 1;
        if (j < pattern.size() && pattern[j] == u'^')
          ++j;
        if (j < pattern.size() && pattern[j] == u']')
          ++j;
        for (; j < pattern.size() && pattern[j] != u']'; ++j) {
          if (pattern[j] == u'\\')
            ++j;
          else if (pattern[j] == u'[')
            return {};  // POSIX classes
        }
        i = j;
        continue;
      }
      case u'?':
      case u'*':
      case u'{':
        // The character before is optional (or the quantifier follows a group or class).
        if (!run.isEmpty())
          run.chop(1);
        endRun();
        if (c == u'{')
          while (i < pattern.size() && pattern[i] != u'}')
            ++i;
        continue;
      case u'+':
        endRun();
        continue;
      case u'.':
      case u'^':
      case u'$':
      case u')':
        endRun();
        continue;
      case u'\\': {
        if (i + 1 >= pattern.size())
          return {};
        const QChar e = pattern[i + 1];
        ++i;
        if (e.unicode() >= 0x80)
          return {};
        if (e.isLetterOrNumber()) {
          // Classes and assertions end a run; escapes taking arguments, back
          // references and quoting are not followed.
          if (QStringLiteral("sSwWdDhHvVbBAzZGKRX").contains(e)) {
            endRun();
            continue;
          }
          return {};
        }
        run += e;  // an escaped sign stands for itself
        continue;
      }
      default:
        if (c == u'\n' || c == u'\r' || c == u'#' || c < 0x20)
          return {};
        run += QChar(c);
    }
  }
  endRun();
  std::stable_sort(runs.begin(), runs.end(), [](const QString& x, const QString& y) { return x.size() > y.size(); });
  return runs;
}

// Where the line holding position `at` ends: the first line break at or
// after it, or the end of the text.
qsizetype lineEndFrom(QStringView text, qsizetype at) {
  for (; at < text.size(); ++at) {
    const char16_t c = text[at].unicode();
    if (c == u'\n' || c == u'\r' || c == kLineSeparator)
      return at;
  }
  return text.size();
}

// What the result list shows of the lines of ascending hits in a text:
// each line is looked for once, however many hits it holds.
class TShownLines {
public:
  explicit TShownLines(QStringView text) : m_text(text) {}

  QString textOf(qsizetype start, const TTextPosition& at) {
    // A hit at the cached line's end (an empty one) is still on that line.
    if (m_lineEnd < 0 || start > m_lineEnd) {
      m_lineStart = start - (at.column - 1);
      m_lineEnd = lineEndFrom(m_text, start);
    }
    return searchResultLineText(m_text.sliced(m_lineStart, m_lineEnd - m_lineStart), at.column);
  }

private:
  QStringView m_text;
  qsizetype m_lineStart = 0;
  qsizetype m_lineEnd = -1;
};

// One search thread's own searcher (the compiled expression is not shared
// between threads): the hits of one file, read and searched.
class TFileSearch {
public:
  TFileSearch(const TFindInFilesQuery& query, const TAsciiByteSearch& byteSearch,
              const TAsciiByteSearch& literalSearch)
      : m_query(query), m_searcher(query.text, query.options), m_byteSearch(byteSearch),
        m_literalSearch(literalSearch),
        m_hitsMayCrossLines(query.options.regularExpression && regexAsksForLineBreak(query.text)) {}

  struct TOutcome {
    bool searched = false;
    QList<TFileHit> hits;
    QString skipped;  // "path: reason"
  };

  TOutcome search(const QString& path) const {
    TOutcome out;
    QByteArrayView bytes;
    TIoResult<QByteArray> given;
    bool tooLarge = false;
    if (m_query.readFile) {
      given = m_query.readFile(path);
      if (!given.ok()) {
        out.skipped = path + QStringLiteral(": ") + given.error;
        return out;
      }
      bytes = given.value;
      tooLarge = bytes.size() > m_query.maxFileSize;
    } else {
      const TIoOutcome read = readFromDisk(path, m_query.maxFileSize, m_buffer, tooLarge);
      if (!read.ok()) {
        out.skipped = path + QStringLiteral(": ") + read.error;
        return out;
      }
      bytes = m_buffer;
    }
    if (tooLarge) {
      out.skipped = path + QStringLiteral(": the file is larger than %1 MB").arg(m_query.maxFileSize / (1024 * 1024));
      return out;
    }
    out.searched = true;
    if (bytes.isEmpty())
      return out;
    if (std::optional<QList<TFileHit>> hits = m_byteSearch.search(bytes)) {
      out.hits = std::move(*hits);
      return out;
    }
    // A hit of the expression lies within one line holding its literal part:
    // only those lines are decoded and searched.
    if (!m_hitsMayCrossLines) {
      if (std::optional<QList<TAsciiByteSearch::TLines>> blocks = m_literalSearch.linesWithNeedle(bytes)) {
        for (const TAsciiByteSearch::TLines& block : *blocks) {
          TLineCounter lines(block.text);
          TShownLines shown(block.text);
          for (const TTextMatch& m : findLineHits(block.text)) {
            const TTextPosition at = lines.positionOf(m.start);
            out.hits.append({block.firstLine + at.line - 1, at.column, int(m.length), shown.textOf(m.start, at)});
          }
        }
        return out;
      }
    }
    const TIoResult<QString> decoded = decodeForSearch(bytes, m_query.codec);
    if (!decoded.ok()) {
      out.searched = false;
      out.skipped = path + QStringLiteral(": ") + decoded.error;
      return out;
    }
    const QString& text = decoded.value;
    const QList<TTextMatch> matches = m_query.options.regularExpression ? findLineHits(text) : m_searcher.findAll(text);
    out.hits.reserve(matches.size());
    TLineCounter lines(text);
    TShownLines shown(text);
    for (const TTextMatch& m : matches) {
      const TTextPosition at = lines.positionOf(m.start);
      out.hits.append({at.line, at.column, int(m.length), shown.textOf(m.start, at)});
    }
    return out;
  }

private:
  // Every hit of the expression as a search line by line finds it: the
  // whole text is searched at once, and a hit that runs over a line break
  // is looked for again inside the line where it starts. From the first
  // such hit on, the search goes line by line: an expression that keeps
  // running into the following lines would otherwise be run to the end of
  // the text from every line.
  QList<TTextMatch> findLineHits(QStringView text) const {
    QList<TTextMatch> hits;
    qsizetype pos = 0;
    bool allowEmpty = true;
    bool lineByLine = false;
    while (pos <= text.size()) {
      TTextMatch hit;
      if (lineByLine) {
        const qsizetype lineEnd = lineEndFrom(text, pos);
        hit = m_searcher.findNext(text, pos, lineEnd, allowEmpty);
        if (!hit.found()) {
          if (lineEnd >= text.size())
            break;
          pos = lineEnd + qMax<qsizetype>(1, lineBreakLengthAt(text, lineEnd));
          allowEmpty = true;
          continue;
        }
      } else {
        hit = m_searcher.findNext(text, pos, -1, allowEmpty);
        if (!hit.found())
          break;
        const qsizetype lineEnd = lineEndFrom(text, hit.start);
        if (hit.end() > lineEnd && !m_hitsMayCrossLines) {
          lineByLine = true;
          hit = m_searcher.findNext(text, hit.start, lineEnd, allowEmpty || hit.start > pos);
          if (!hit.found()) {
            if (lineEnd >= text.size())
              break;
            pos = lineEnd + qMax<qsizetype>(1, lineBreakLengthAt(text, lineEnd));
            allowEmpty = true;
            continue;
          }
        }
      }
      if (hit.length == 0) {
        if (hit.start >= text.size()) {
          hits.append(std::move(hit));
          break;
        }
        const bool pair = hit.start + 1 < text.size() && text[hit.start].isHighSurrogate() &&
                          text[hit.start + 1].isLowSurrogate();
        pos = hit.start + (pair ? 2 : 1);
        allowEmpty = true;
      } else {
        pos = hit.end();
        allowEmpty = false;  // an empty hit right behind a hit is not another hit
      }
      hits.append(std::move(hit));
    }
    return hits;
  }

  const TFindInFilesQuery& m_query;
  TTextSearcher m_searcher;
  const TAsciiByteSearch& m_byteSearch;
  const TAsciiByteSearch& m_literalSearch;  // of the expression's literal part
  bool m_hitsMayCrossLines;
  mutable QByteArray m_buffer;  // the file being searched
};

// Walks the folders on the caller's thread and hands the files to a pool
// of search threads; the results are reported on the caller's thread in
// the order of the walk, as a search on one thread would report them.
class TFileWalker {
public:
  TFileWalker(const TFindInFilesQuery& query, const TFindInFilesSink& sink, const std::atomic_bool* cancel)
      : m_query(query), m_sink(sink), m_cancel(cancel), m_searcher(query.text, query.options),
        m_byteSearch(query.text, query.options, query.codec),
        m_literalSearch(query.options.regularExpression ? requiredLiterals(query.text).value(0) : QString(),
                        TSearchOptions{query.options.caseSensitive, false, false}, query.codec) {
    if (query.options.regularExpression)
      m_literalSearch.alsoRequire(requiredLiterals(query.text).mid(1));
    const QString mask = query.mask.trimmed();
    m_everyFile = mask.isEmpty() || mask == QLatin1String("*.*") || mask == QLatin1String("*");
    if (!m_everyFile)
      m_mask = QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
                                  QRegularExpression::CaseInsensitiveOption);
  }

  ~TFileWalker() { stopThreads(); }

  TFindInFilesSummary run() {
    if (!m_searcher.isValid()) {
      m_summary.error = m_query.text.isEmpty() ? QStringLiteral("There is no text to search for.")
                                               : m_searcher.errorText();
      return m_summary;
    }
    const QFileInfo root(m_query.folder);
    if (m_query.folder.isEmpty() || !root.isDir()) {
      m_summary.error = QStringLiteral("The folder \"%1\" does not exist.").arg(m_query.folder);
      return m_summary;
    }
    walk(root.absoluteFilePath());
    reportUpTo(0);
    m_summary.cancelled = isCancelled(m_cancel);
    return m_summary;
  }

private:
  // One file of the walk: queued, searched by some thread, then reported.
  // An entry without a path is a folder that could not be read.
  struct TPending {
    QString path;
    QString folderError;
    bool done = false;
    TFileSearch::TOutcome outcome;
  };

  void startThreads() {
    const int count = qBound(1, QThread::idealThreadCount(), 8);
    m_maxPending = size_t(count) * 16;
    for (int i = 0; i < count; ++i)
      m_threads.emplace_back([this] { searchThread(); });
  }

  void stopThreads() {
    {
      const std::lock_guard lock(m_mutex);
      m_closing = true;
    }
    m_work.notify_all();
    for (std::thread& t : m_threads)
      t.join();
    m_threads.clear();
  }

  void searchThread() {
    const TFileSearch search(m_query, m_byteSearch, m_literalSearch);
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_work.wait(lock, [this] { return m_closing || !m_todo.empty(); });
      if (m_todo.empty())
        return;
      TPending* item = m_todo.front();
      m_todo.pop_front();
      lock.unlock();
      TFileSearch::TOutcome outcome;
      if (!isCancelled(m_cancel))
        outcome = search.search(item->path);
      lock.lock();
      item->outcome = std::move(outcome);
      item->done = true;
      if (m_reporterWaiting && item == m_pending.front().get())
        m_finished.notify_one();
    }
  }

  // Queues the files of one folder (and a folder error) for the threads.
  void enqueue(std::vector<std::unique_ptr<TPending>> files, std::unique_ptr<TPending> folderError = {}) {
    if (files.empty() && !folderError)
      return;
    if (m_threads.empty() && !files.empty())
      startThreads();
    reportUpTo(m_maxPending);
    const std::lock_guard lock(m_mutex);
    if (folderError) {
      folderError->done = true;
      m_pending.push_back(std::move(folderError));
    }
    for (std::unique_ptr<TPending>& item : files) {
      m_todo.push_back(item.get());
      m_pending.push_back(std::move(item));
    }
    if (!files.empty())
      m_work.notify_all();
  }

  // Reports finished files in order, waiting for the oldest ones until at
  // most `left` files remain queued or in work.
  void reportUpTo(size_t left) {
    for (;;) {
      std::unique_ptr<TPending> item;
      {
        std::unique_lock lock(m_mutex);
        if (m_pending.empty() || (m_pending.size() <= left && !m_pending.front()->done))
          return;
        if (!m_pending.front()->done) {
          m_reporterWaiting = true;
          m_finished.wait(lock, [this] { return m_pending.front()->done; });
          m_reporterWaiting = false;
        }
        item = std::move(m_pending.front());
        m_pending.pop_front();
      }
      report(*item);
    }
  }

  void report(const TPending& item) {
    if (!item.folderError.isEmpty()) {
      m_summary.skipped << item.folderError;
      return;
    }
    if (isCancelled(m_cancel))
      return;
    const TFileSearch::TOutcome& out = item.outcome;
    if (!out.skipped.isEmpty())
      m_summary.skipped << out.skipped;
    if (!out.searched)
      return;
    ++m_summary.filesSearched;
    if (out.hits.isEmpty())
      return;
    m_summary.matches += int(out.hits.size());
    ++m_summary.files;
    if (m_sink.hitsFound)
      m_sink.hitsFound(item.path, out.hits);
  }

  void walk(const QString& folder) {
    if (isCancelled(m_cancel))
      return;
    if (m_sink.folderEntered)
      m_sink.folderEntered(folder);
    if (!QFileInfo(folder).isReadable()) {
      auto item = std::make_unique<TPending>();
      item->folderError = folder + QStringLiteral(": the folder could not be read");
      enqueue({}, std::move(item));
      return;
    }
    // The kind of each entry comes with the listing: no look at every file
    // before it is opened.
    struct TEntry {
      QString name;
      bool folder;
    };
    std::vector<TEntry> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
      it.next();
      const QFileInfo entry = it.fileInfo();
      if (entry.isSymLink())
        continue;
      if (entry.isDir())
        entries.push_back({entry.fileName(), true});
      else if (entry.isFile())
        entries.push_back({entry.fileName(), false});
    }
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.name < b.name; });
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    QStringList subfolders;
    std::vector<std::unique_ptr<TPending>> files;
    for (const TEntry& entry : entries) {
      if (entry.folder) {
        if (m_query.recursive && entry.name != QLatin1String(".svn"))
          subfolders << prefix + entry.name;
      } else if (matchesMask(entry.name)) {
        auto item = std::make_unique<TPending>();
        item->path = prefix + entry.name;
        if (m_sink.fileStarted)
          m_sink.fileStarted(item->path);
        files.push_back(std::move(item));
      }
    }
    enqueue(std::move(files));
    for (const QString& sub : subfolders)
      walk(sub);
  }

  bool matchesMask(const QString& name) const { return m_everyFile || m_mask.match(name).hasMatch(); }

  const TFindInFilesQuery& m_query;
  const TFindInFilesSink& m_sink;
  const std::atomic_bool* m_cancel;
  TTextSearcher m_searcher;
  TAsciiByteSearch m_byteSearch;
  TAsciiByteSearch m_literalSearch;
  bool m_everyFile = true;
  QRegularExpression m_mask;
  TFindInFilesSummary m_summary;

  std::mutex m_mutex;
  std::condition_variable m_work;      // files to search, or closing
  std::condition_variable m_finished;  // a file has been searched
  std::deque<std::unique_ptr<TPending>> m_pending;  // in the order of the walk
  std::deque<TPending*> m_todo;                     // not taken by a thread yet
  bool m_closing = false;
  bool m_reporterWaiting = false;
  size_t m_maxPending = 1;
  std::vector<std::thread> m_threads;
};

// The worker threads still running, also those of deleted jobs.
QMutex& runningMutex() {
  static QMutex mutex;
  return mutex;
}
QSet<QThread*>& runningThreads() {
  static QSet<QThread*> threads;
  return threads;
}

}  // namespace

QString findInFilesSummaryText(const TFindInFilesSummary& summary) {
  if (!summary.error.isEmpty())
    return summary.error;
  QString text = plural(summary.matches, "match", "matches") + QStringLiteral(" in ") +
                 plural(summary.files, "file", "files");
  if (!summary.skipped.isEmpty())
    text += QStringLiteral("; %1 could not be searched")
                .arg(plural(int(summary.skipped.size()), "file or folder", "files or folders"));
  if (summary.cancelled)
    text += QStringLiteral(" (stopped)");
  return text;
}

TFindInFilesSummary findInFiles(const TFindInFilesQuery& query, const TFindInFilesSink& sink,
                                const std::atomic_bool* cancel) {
  return TFileWalker(query, sink, cancel).run();
}

// ---------------------------------------------------------------- the job

// Runs one search in its worker thread and signals what it finds; the job
// receives the signals queued in the GUI thread.
class TFindInFilesWorker : public QObject {
  Q_OBJECT

public:
  TFindInFilesWorker(TFindInFilesQuery query, std::shared_ptr<std::atomic_bool> cancel)
      : m_query(std::move(query)), m_cancel(std::move(cancel)) {}

  void run() {
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    TFindInFilesSink sink;
    sink.folderEntered = [this](const QString& folder) {
      if (!m_cancel->load())
        emit folderEntered(folder);
    };
    // A label can show a few names a second, not thousands.
    sink.fileStarted = [this, &sinceProgress](const QString& path) {
      if (!m_cancel->load() && sinceProgress.elapsed() >= 100) {
        sinceProgress.restart();
        emit fileStarted(path);
      }
    };
    sink.hitsFound = [this](const QString& path, const QList<TFileHit>& hits) {
      if (!m_cancel->load())
        emit hitsFound(path, hits);
    };
    const TFindInFilesSummary summary = findInFiles(m_query, sink, m_cancel.get());
    if (!m_cancel->load())
      emit finished(summary);
    emit done();
  }

signals:
  void folderEntered(const QString& folder);
  void fileStarted(const QString& path);
  void hitsFound(const QString& path, const QList<TFileHit>& hits);
  void finished(const TFindInFilesSummary& summary);
  void done();

private:
  TFindInFilesQuery m_query;
  std::shared_ptr<std::atomic_bool> m_cancel;
};

TFindInFilesJob::TFindInFilesJob(QObject* parent) : QObject(parent) {
  qRegisterMetaType<TFileHit>();
  qRegisterMetaType<QList<TFileHit>>();
  qRegisterMetaType<TFindInFilesSummary>();
}

TFindInFilesJob::~TFindInFilesJob() { cancel(); }

void TFindInFilesJob::cancel() {
  if (m_cancel)
    m_cancel->store(true);
  m_running = false;
}

void TFindInFilesJob::start(const TFindInFilesQuery& query) {
  cancel();
  m_cancel = std::make_shared<std::atomic_bool>(false);
  m_running = true;

  auto* thread = new QThread;
  auto* worker = new TFindInFilesWorker(query, m_cancel);
  worker->moveToThread(thread);
  // Queued into this (the GUI) thread; a deleted job simply gets nothing.
  // What was queued before a stop, or before a newer search replaced this
  // one, is dropped here.
  const auto current = [this, flag = m_cancel] { return flag == m_cancel && !flag->load(); };
  connect(worker, &TFindInFilesWorker::folderEntered, this, [this, current](const QString& folder) {
    if (current())
      emit folderEntered(folder);
  });
  connect(worker, &TFindInFilesWorker::fileStarted, this, [this, current](const QString& path) {
    if (current())
      emit fileStarted(path);
  });
  connect(worker, &TFindInFilesWorker::hitsFound, this,
          [this, current](const QString& path, const QList<TFileHit>& hits) {
            if (current())
              emit hitsFound(path, hits);
          });
  connect(worker, &TFindInFilesWorker::finished, this, [this, current](const TFindInFilesSummary& s) {
    if (!current())
      return;
    m_running = false;
    emit finished(s);
  });
  connect(thread, &QThread::started, worker, &TFindInFilesWorker::run);
  connect(worker, &TFindInFilesWorker::done, thread, &QThread::quit, Qt::DirectConnection);
  connect(thread, &QThread::finished, worker, &QObject::deleteLater, Qt::DirectConnection);
  connect(
      thread, &QThread::finished, thread,
      [thread] {
        QMutexLocker lock(&runningMutex());
        runningThreads().remove(thread);
      },
      Qt::DirectConnection);
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  {
    QMutexLocker lock(&runningMutex());
    runningThreads().insert(thread);
  }
  thread->start();
}

bool TFindInFilesJob::waitForAll(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    QThread* thread = nullptr;
    {
      QMutexLocker lock(&runningMutex());
      if (runningThreads().isEmpty())
        return true;
      thread = *runningThreads().begin();
      // Still listed, so its finished handler has not run and it is not deleted yet.
      const qint64 left = milliseconds - timer.elapsed();
      if (left <= 0)
        return false;
      lock.unlock();
      if (!thread->wait(QDeadlineTimer(left)))
        return false;
    }
    // The thread has ended; its finished handler removes it (it ran in that thread).
    QMutexLocker lock(&runningMutex());
    runningThreads().remove(thread);
  }
}

#include "findinfiles.moc"
