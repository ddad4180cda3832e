#include "documents/search/findinfiles.h"

#include "documents/encoding.h"

#include <QDir>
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

#include <algorithm>
#include <bit>
#include <array>
#include <cstring>
#include <functional>
#include <optional>

namespace {

QString plural(int n, const char* one, const char* many) {
  return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
}

bool isCancelled(const std::atomic_bool* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

TIoResult<QByteArray> readFromDisk(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return TIoResult<QByteArray>::failure(TIoStatus::ReadError, file.errorString());
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return TIoResult<QByteArray>::failure(TIoStatus::ReadError, file.errorString());
  return TIoResult<QByteArray>::success(std::move(bytes));
}

// ASCII letters that some other character folds to under the case-
// insensitive comparison (the Kelvin sign to 'k', the long s to 's'...):
// an ASCII search for them may match non-ASCII text.
const std::array<bool, 128>& asciiFoldTargets() {
  static const std::array<bool, 128> targets = [] {
    std::array<bool, 128> t{};
    for (char32_t u = 0x80; u <= 0xFFFF; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF)
        continue;
      const char32_t folded = QChar::toCaseFolded(u);
      if (folded < 0x80) {
        t[folded] = true;
        t[QChar::toUpper(folded)] = true;
      }
    }
    return t;
  }();
  return targets;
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

// Every byte is a whole well-formed UTF-8 sequence (after a mark).
bool isValidUtf8(QByteArrayView bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = decoder.decode(bytes);  // the decoding runs when it becomes a string
  return !decoder.hasError();
}

// A plain ASCII search text found in the file's bytes without decoding
// them: in UTF-8 and in the "ANSI" code pages an ASCII byte is always that
// ASCII character. Files where that does not settle the hits (UTF-16,
// characters that fold to ASCII letters, whole words next to non-ASCII
// text, U+2028 breaks) are left to the decoding search.
class TAsciiByteSearch {
public:
  TAsciiByteSearch(const QString& text, const TSearchOptions& options) : m_options(options) {
    if (options.regularExpression || text.isEmpty())
      return;
    for (QChar c : text)
      if (c.unicode() >= 0x80)
        return;
    m_needle = text.toLatin1();
    if (!options.caseSensitive) {
      for (char& c : m_needle) {
        c = asciiLower(c);
        m_needsAsciiText |= asciiFoldTargets()[(unsigned char)c];
      }
    }
    // Candidates are found by the needle's least common byte.
    for (qsizetype i = 1; i < m_needle.size(); ++i)
      if (commonness(m_needle[i]) < commonness(m_needle[m_rare]))
        m_rare = i;
    const char rare = m_needle[m_rare];
    m_rareLower = rare;
    m_rareUpper = options.caseSensitive || rare < 'a' || rare > 'z' ? rare : char(rare - 32);
    m_active = true;
  }

  // The hits, or nullopt when the file has to be decoded to tell.
  std::optional<QList<TFileHit>> search(QByteArrayView bytes, const TCodecOptions& codec) const {
    if (!m_active || mayBeUtf16(bytes))
      return std::nullopt;
    const bool ascii = isAscii(bytes);
    if (m_needsAsciiText && !ascii)
      return std::nullopt;
    qsizetype at = find(bytes, 0);
    if (at < 0)
      return QList<TFileHit>();
    if (!ascii && (m_options.wholeWords || bytes.indexOf("\xE2\x80\xA8") >= 0))
      return std::nullopt;
    QList<TFileHit> hits;
    TBytePositions positions(bytes, codec);
    const qsizetype n = m_needle.size();
    while (at >= 0) {
      if (!m_options.wholeWords || isWholeWord(bytes, at, at + n)) {
        const TTextPosition p = positions.positionOf(at);
        hits.append({p.line, p.column, int(n)});
        at = find(bytes, at + n);
      } else {
        at = find(bytes, at + 1);
      }
    }
    return hits;
  }

private:
  // Lines and character columns of ascending byte offsets.
  class TBytePositions {
  public:
    TBytePositions(QByteArrayView bytes, const TCodecOptions& codec) : m_bytes(bytes), m_codec(codec) {}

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
      if ((m_continuations == 0 && m_fourByteLeads == 0) || !isUtf8())
        return {m_line, int(bytes) + 1};
      // UTF-16 units: one per sequence, two for the four-byte ones; a mark
      // at the start of the first line is not a character.
      const bool mark = m_lineStart == 0 && m_bytes.startsWith("\xEF\xBB\xBF");
      return {m_line, int(bytes - m_continuations + m_fourByteLeads) + 1 - (mark ? 1 : 0)};
    }

  private:
    // Read as the documents read it: UTF-8 only when detected and valid throughout.
    bool isUtf8() {
      if (m_utf8 < 0) {
        const TDetectedEncoding detected = detectEncoding(m_bytes);
        m_utf8 = m_codec.autoEncoding && detected.encoding == seUTF8 &&
                 isValidUtf8(detected.withBom ? m_bytes.sliced(3) : m_bytes);
      }
      return m_utf8 > 0;
    }

    QByteArrayView m_bytes;
    const TCodecOptions& m_codec;
    int m_utf8 = -1;  // not known yet
    qsizetype m_scanned = 0;
    qsizetype m_lineStart = 0;
    qsizetype m_continuations = 0;  // of the current line so far
    qsizetype m_fourByteLeads = 0;
    int m_line = 1;
  };

  static bool isWholeWord(QByteArrayView bytes, qsizetype start, qsizetype end) {
    if (start > 0 && !isSearchWordBreak(QLatin1Char(bytes[start - 1])))
      return false;
    return end >= bytes.size() || isSearchWordBreak(QLatin1Char(bytes[end]));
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
  // its least common byte (either case), checking the whole needle there.
  qsizetype find(QByteArrayView bytes, qsizetype from) const {
    const qsizetype n = m_needle.size();
    const char* const base = bytes.data();
    const qsizetype size = bytes.size();
    // Positions of the rare byte that leave room for the whole needle.
    qsizetype pos = from + m_rare;
    const qsizetype lastPos = size - n + m_rare;
#ifdef __SSE2__
    const __m128i lower = _mm_set1_epi8(m_rareLower), upper = _mm_set1_epi8(m_rareUpper);
    while (pos + 16 <= lastPos + 1) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + pos));
      unsigned mask = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lower), _mm_cmpeq_epi8(v, upper))));
      while (mask) {
        const qsizetype at = pos + std::countr_zero(mask) - m_rare;
        if (matchesAt(base + at))
          return at;
        mask &= mask - 1;
      }
      pos += 16;
    }
#endif
    for (; pos <= lastPos; ++pos) {
      const char c = base[pos];
      if ((c == m_rareLower || c == m_rareUpper) && matchesAt(base + pos - m_rare))
        return pos - m_rare;
    }
    return -1;
  }

  TSearchOptions m_options;
  bool m_active = false;
  bool m_needsAsciiText = false;
  QByteArray m_needle;  // lowered when the search ignores case
  qsizetype m_rare = 0;
  char m_rareLower = 0;
  char m_rareUpper = 0;
};

class TFileWalker {
public:
  TFileWalker(const TFindInFilesQuery& query, const TFindInFilesSink& sink, const std::atomic_bool* cancel)
      : m_query(query), m_sink(sink), m_cancel(cancel), m_searcher(query.text, query.options),
        m_byteSearch(query.text, query.options) {
    const QString mask = query.mask.trimmed();
    m_everyFile = mask.isEmpty() || mask == QLatin1String("*.*") || mask == QLatin1String("*");
    if (!m_everyFile)
      m_mask = QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
                                  QRegularExpression::CaseInsensitiveOption);
  }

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
    m_summary.cancelled = isCancelled(m_cancel);
    return m_summary;
  }

private:
  void walk(const QString& folder) {
    if (isCancelled(m_cancel))
      return;
    if (m_sink.folderEntered)
      m_sink.folderEntered(folder);
    const QDir dir(folder);
    if (!dir.isReadable()) {
      m_summary.skipped << folder + QStringLiteral(": the folder could not be read");
      return;
    }
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    QStringList subfolders;
    for (const QFileInfo& entry : entries) {
      if (isCancelled(m_cancel))
        return;
      if (entry.isSymLink())
        continue;
      if (entry.isDir()) {
        if (m_query.recursive && entry.fileName() != QLatin1String(".svn"))
          subfolders << entry.absoluteFilePath();
      } else if (entry.isFile() && matchesMask(entry.fileName())) {
        searchFile(entry);
      }
    }
    for (const QString& sub : subfolders)
      walk(sub);
  }

  bool matchesMask(const QString& name) const { return m_everyFile || m_mask.match(name).hasMatch(); }

  void searchFile(const QFileInfo& entry) {
    const QString path = entry.absoluteFilePath();
    if (m_sink.fileStarted)
      m_sink.fileStarted(path);
    if (entry.size() > m_query.maxFileSize) {
      m_summary.skipped << path + QStringLiteral(": the file is larger than %1 MB")
                                      .arg(m_query.maxFileSize / (1024 * 1024));
      return;
    }
    const TIoResult<QByteArray> read = m_query.readFile ? m_query.readFile(path) : readFromDisk(path);
    if (!read.ok()) {
      m_summary.skipped << path + QStringLiteral(": ") + read.error;
      return;
    }
    ++m_summary.filesSearched;
    const QByteArray& bytes = read.value;
    if (bytes.isEmpty())
      return;
    if (std::optional<QList<TFileHit>> hits = m_byteSearch.search(bytes, m_query.codec)) {
      report(path, *hits);
      return;
    }
    const TIoResult<QString> decoded = decodeForSearch(bytes, m_query.codec);
    if (!decoded.ok()) {
      --m_summary.filesSearched;
      m_summary.skipped << path + QStringLiteral(": ") + decoded.error;
      return;
    }
    const QString& text = decoded.value;
    const QList<TTextMatch> matches = m_searcher.findAll(text);
    if (matches.isEmpty())
      return;
    QList<TFileHit> hits;
    hits.reserve(matches.size());
    TLineCounter lines(text);
    for (const TTextMatch& m : matches) {
      const TTextPosition at = lines.positionOf(m.start);
      hits.append({at.line, at.column, int(m.length)});
    }
    report(path, hits);
  }

  void report(const QString& path, const QList<TFileHit>& hits) {
    if (hits.isEmpty())
      return;
    m_summary.matches += int(hits.size());
    ++m_summary.files;
    if (m_sink.hitsFound)
      m_sink.hitsFound(path, hits);
  }

  const TFindInFilesQuery& m_query;
  const TFindInFilesSink& m_sink;
  const std::atomic_bool* m_cancel;
  TTextSearcher m_searcher;
  TAsciiByteSearch m_byteSearch;
  bool m_everyFile = true;
  QRegularExpression m_mask;
  TFindInFilesSummary m_summary;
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
