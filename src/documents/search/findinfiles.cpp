#include "documents/search/findinfiles.h"

#include "documents/encoding.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <array>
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
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; });
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// A quick look at the bytes that tells for certain when a plain ASCII
// search text cannot occur in a file decoded as UTF-8 or an "ANSI" code
// page (both keep ASCII as it is). Nullopt when it cannot tell.
class TBytePrefilter {
public:
  explicit TBytePrefilter(const QString& text, const TSearchOptions& options) {
    if (options.regularExpression || text.isEmpty())
      return;
    for (QChar c : text)
      if (c.unicode() >= 0x80)
        return;
    m_needle = text.toLatin1();
    m_caseSensitive = options.caseSensitive;
    if (!m_caseSensitive) {
      for (char& c : m_needle) {
        c = asciiLower(c);
        m_needsAsciiText |= asciiFoldTargets()[(unsigned char)c];
      }
      m_searcher.emplace(m_needle.begin(), m_needle.end(), Hash{}, Equal{});
    }
    m_active = true;
  }

  // False when the text certainly does not occur in the bytes.
  bool mayContain(QByteArrayView bytes) const {
    if (!m_active)
      return true;
    if (m_caseSensitive)
      return bytes.indexOf(QByteArrayView(m_needle)) >= 0;
    if (m_needsAsciiText && !isAscii(bytes))
      return true;
    return std::search(bytes.begin(), bytes.end(), *m_searcher) != bytes.end();
  }

private:
  struct Hash {
    size_t operator()(char c) const { return size_t((unsigned char)asciiLower(c)); }
  };
  struct Equal {
    bool operator()(char a, char b) const { return asciiLower(a) == asciiLower(b); }
  };
  using Searcher = std::boyer_moore_horspool_searcher<QByteArray::const_iterator, Hash, Equal>;

  bool m_active = false;
  bool m_caseSensitive = false;
  bool m_needsAsciiText = false;
  QByteArray m_needle;
  std::optional<Searcher> m_searcher;
};

class TFileWalker {
public:
  TFileWalker(const TFindInFilesQuery& query, const TFindInFilesSink& sink, const std::atomic_bool* cancel)
      : m_query(query), m_sink(sink), m_cancel(cancel), m_searcher(query.text, query.options),
        m_prefilter(query.text, query.options) {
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
    const TDetectedEncoding detected = detectEncoding(bytes);
    const bool wide = detected.encoding == seUTF16LE || detected.encoding == seUTF16BE;
    if (!wide && !m_prefilter.mayContain(bytes))
      return;
    const TIoResult<TDecodedText> decoded = decodeDocumentBytes(bytes, m_query.codec);
    if (!decoded.ok()) {
      --m_summary.filesSearched;
      m_summary.skipped << path + QStringLiteral(": ") + decoded.error;
      return;
    }
    const QString& text = decoded.value.text;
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
    m_summary.matches += int(hits.size());
    ++m_summary.files;
    if (m_sink.hitsFound)
      m_sink.hitsFound(path, hits);
  }

  const TFindInFilesQuery& m_query;
  const TFindInFilesSink& m_sink;
  const std::atomic_bool* m_cancel;
  TTextSearcher m_searcher;
  TBytePrefilter m_prefilter;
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
