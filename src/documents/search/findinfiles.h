#pragma once
// Find in Files: the hits of a text in the files of a folder. The search
// itself runs on the caller's thread (findInFiles, used by kestrix-find);
// TFindInFilesJob runs it on a worker thread for the dialog and can be
// stopped at once.

#include "documents/result.h"
#include "documents/search/textsearch.h"
#include "documents/textdocument.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// Larger files are not searched (and are reported): the search holds one
// whole file in memory at a time.
inline constexpr qint64 kFindInFilesMaxFileSize = qint64(64) * 1024 * 1024;

struct TFindInFilesQuery {
  QString text;
  TSearchOptions options;
  QString folder;
  // One wildcard mask, compared case-insensitively; "*.*" and an empty mask
  // take every file, also names without a dot.
  QString mask = QStringLiteral("*.*");
  bool recursive = true;
  TCodecOptions codec;
  qint64 maxFileSize = kFindInFilesMaxFileSize;
  // Reads a file; null reads it from disk. Tests put failures in here.
  std::function<TIoResult<QByteArray>(const QString& path)> readFile;
};

struct TFileHit {
  int line = 1;    // 1-based
  int column = 1;  // 1-based character column
  int length = 0;
  QString text;  // the hit's line as the result list shows it (see searchResultLineText)
};

struct TFindInFilesSummary {
  int matches = 0;
  int files = 0;          // files with at least one hit
  int filesSearched = 0;  // files that matched the mask and were read
  QStringList skipped;    // "path: reason" for every file or folder that could not be searched
  bool cancelled = false;
  QString error;  // set when the search could not start at all
};

// "N matches in M files", and how many files could not be searched.
QString findInFilesSummaryText(const TFindInFilesSummary& summary);

// What a search reports while it runs; every member may be null.
struct TFindInFilesSink {
  std::function<void(const QString& folder)> folderEntered;
  std::function<void(const QString& path)> fileStarted;
  std::function<void(const QString& path, const QList<TFileHit>& hits)> hitsFound;
};

// Folders are walked depth first, each folder's files before its
// subfolders, both by name. Symbolic links are never followed (nor are
// their targets searched); ".svn" folders are left out. Files are decoded
// as the documents are loaded (UTF-8, UTF-16 with a mark, else "ANSI").
TFindInFilesSummary findInFiles(const TFindInFilesQuery& query, const TFindInFilesSink& sink,
                                const std::atomic_bool* cancel = nullptr);

class TFindInFilesJob : public QObject {
  Q_OBJECT

public:
  explicit TFindInFilesJob(QObject* parent = nullptr);
  // Stops the search and returns without waiting for it.
  ~TFindInFilesJob() override;

  void start(const TFindInFilesQuery& query);
  // Returns at once; the worker stops at the next file and reports nothing more.
  void cancel();
  bool isRunning() const { return m_running; }

  // Waits until the worker threads of every job, also of deleted ones, have
  // ended (end of the program, tests). False when the time ran out.
  static bool waitForAll(int milliseconds);

signals:
  void folderEntered(const QString& folder);
  void fileStarted(const QString& path);
  void hitsFound(const QString& path, const QList<TFileHit>& hits);
  void finished(const TFindInFilesSummary& summary);

private:
  std::shared_ptr<std::atomic_bool> m_cancel;
  bool m_running = false;
};

Q_DECLARE_METATYPE(TFileHit)
Q_DECLARE_METATYPE(TFindInFilesSummary)
