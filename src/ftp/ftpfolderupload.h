#pragma once
// Uploading a local folder tree into a remote folder, entry by entry, with
// a log line per entry: the work of the folder-upload progress task.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

class FtpClient;

// Which names are uploaded; an unset test lets every name through. The
// tests run on the transfer's thread, so they must only read what they use.
struct TUploadFilter
{
    std::function<bool(const QString &name)> matchDirectory;
    std::function<bool(const QString &name)> matchFile;
};

struct TUploadTreeEntry
{
    QString localPath;
    QString relativePath; // below the local root, with "/"
    bool isFolder = false;
    qint64 size = 0;
};

struct TUploadTree
{
    QList<TUploadTreeEntry> entries; // a folder before what it holds
    qint64 totalBytes = 0;
    int folders = 0;
    int files = 0;
};

// Depth first, in the order the file system gives, hidden entries
// included. Links are never followed and only regular files are taken; a
// folder the filter refuses is not entered.
TUploadTree ScanUploadTree(const QString &localRoot, const TUploadFilter &filter);

// "/" before and after.
QString NormaliseRemoteRoot(const QString &remoteRoot);

class TFtpFolderUpload
{
public:
    struct Totals
    {
        qint64 totalBytes = 0;
        qint64 bytesDone = 0;
        int folders = 0;
        int files = 0;
        int foldersDone = 0;
        int filesDone = 0;
    };
    // Called on the transfer's thread.
    struct Callbacks
    {
        std::function<void(const QString &text)> setText;
        std::function<void(qint64 maximum)> setMax;
        std::function<void(qint64 position)> setPosition;
        std::function<void()> update; // after the scan and after each entry
    };

    TFtpFolderUpload(QString localRoot, QString remoteRoot, TUploadFilter filter);

    // Every entry's failure goes into its log line and the upload goes on;
    // stops before the next entry once cancelled() is true. The server is
    // left in the last folder the checks entered.
    void Run(FtpClient &client, const std::function<bool()> &cancelled, const Callbacks &callbacks);

    // Thread-safe.
    Totals CurrentTotals() const;
    // The finished log lines not taken yet.
    QStringList TakeLogLines();
    const QString &LocalRoot() const { return m_localRoot; }
    // After a cancel: the remote file whose transfer it cut short (the
    // server holds part of it); empty when none. Thread-safe.
    QString PartialFile() const;

private:
    void StartLine(const QString &text);
    void EndLine(const QString &text);

    QString m_localRoot;
    QString m_remoteRoot;
    TUploadFilter m_filter;
    mutable std::mutex m_lock;
    Totals m_totals;
    QStringList m_lines;
    QString m_currentLine;
    QString m_partial;
    QString m_inTransfer;
};
