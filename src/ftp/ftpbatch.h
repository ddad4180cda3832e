#pragma once
// Whole selections at once: a collector that lists remote folders
// recursively, the downloader, uploader and deleter on top of a
// connection, and the progress indicator with its transfer statistics.
// All of them run on the connection's thread.

#include "ftp/ftpconnection.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class FtpClient;
class IProgressIndicator;

// Sender, position, maximum.
using TFtpProgressEvent = std::function<void(IProgressIndicator &sender, qint64 position, qint64 maximum)>;

struct TFtpStatistics
{
    int Percent = 0;             // rounded up
    qint64 Speed = 0;            // kilobytes per second in units of 1/10000
    qint64 RemainingSeconds = 0; // whole seconds
    bool Changed = false;        // percent above 0 and different from the last call

    double SpeedKBps() const { return double(Speed) / 10000.0; }
    double RemainingDays() const { return double(RemainingSeconds) / 86400.0; }
};

class IProgressIndicator
{
public:
    virtual ~IProgressIndicator() = default;
    virtual void SetPosition(qint64 value) = 0;
    virtual qint64 GetPosition() const = 0;
    virtual void SetMax(qint64 value) = 0;
    virtual qint64 GetMax() const = 0;
    virtual void SetOnProgress(TFtpProgressEvent handler) = 0;
    virtual const TFtpProgressEvent &GetOnProgress() const = 0;
    virtual void Reset() = 0;
    virtual void Start() = 0;
    virtual void GetStatistics(qint64 bytesDone, TFtpStatistics &statistics) = 0;
};
using IProgressIndicatorPtr = std::shared_ptr<IProgressIndicator>;

class TProgressIndicator : public IProgressIndicator
{
public:
    // Milliseconds; wraps like a 32-bit tick count. Tests set their own.
    using TickSource = std::function<quint32()>;
    explicit TProgressIndicator(TickSource ticks = {});

    void SetPosition(qint64 value) override;
    qint64 GetPosition() const override { return m_position; }
    void SetMax(qint64 value) override;
    qint64 GetMax() const override { return m_maximum; }
    void SetOnProgress(TFtpProgressEvent handler) override { m_onProgress = std::move(handler); }
    const TFtpProgressEvent &GetOnProgress() const override { return m_onProgress; }
    void Reset() override { m_position = 0; }
    void Start() override;
    void GetStatistics(qint64 bytesDone, TFtpStatistics &statistics) override;

private:
    TickSource m_ticks;
    qint64 m_position = 0;
    qint64 m_maximum = 0;
    TFtpProgressEvent m_onProgress;
    int m_lastPercent = 0;
    quint32 m_startTick = 0;
};

class IFtpFileCollector
{
public:
    virtual ~IFtpFileCollector() = default;
    virtual FtpClient *GetFtp() const = 0;
    virtual void SetFtp(FtpClient *client) = 0;
    virtual qint64 GetTotalKB() const = 0;
    virtual void SetTotalKB(qint64 value) = 0;
    virtual const QStringList &Directories() const = 0;
    virtual const QStringList &Files() const = 0;
    // Names relative to the current remote folder, separated by CR LF.
    // False when the client failed (a folder that cannot be entered); the
    // error's text is then in LastError.
    virtual bool Collect(const QString &folderNames, const QString &fileNames) = 0;
    virtual QString LastError() const = 0;
    // The size the walk's listing gave for a collected file; -1 unknown.
    virtual qint64 ListedSize(const QString &) const { return -1; }
};
using IFtpFileCollectorPtr = std::shared_ptr<IFtpFileCollector>;

class TFtpFileCollector : public IFtpFileCollector
{
public:
    // Folders deeper than this below a selected one are not entered, nor
    // folders reached through more links than MaxLinkDepth.
    static constexpr int MaxDepth = 64;
    static constexpr int MaxLinkDepth = 8;

    explicit TFtpFileCollector(FtpClient *client = nullptr) : m_client(client) {}

    FtpClient *GetFtp() const override { return m_client; }
    void SetFtp(FtpClient *client) override { m_client = client; }
    qint64 GetTotalKB() const override { return m_totalKB; }
    void SetTotalKB(qint64 value) override { m_totalKB = value; }
    const QStringList &Directories() const override { return m_directories; }
    const QStringList &Files() const override { return m_files; }
    bool Collect(const QString &folderNames, const QString &fileNames) override;
    QString LastError() const override { return m_lastError; }
    qint64 ListedSize(const QString &path) const override { return m_listedSizes.value(path, -1); }

private:
    void Walk(const QString &start, const QStringList &folders);

    FtpClient *m_client;
    qint64 m_totalKB = 0;
    QStringList m_directories;
    QStringList m_files;
    QHash<QString, qint64> m_listedSizes;
    QString m_lastError;
};

class IFtpFileTransporter
{
public:
    virtual ~IFtpFileTransporter() = default;
    virtual IFtpConnectionPtr GetConnection() const = 0;
    virtual void SetConnection(IFtpConnectionPtr connection) = 0;
    virtual IProgressIndicatorPtr GetFileProgress() const = 0;
    virtual void SetFileProgress(IProgressIndicatorPtr indicator) = 0;
    virtual IProgressIndicatorPtr GetFilesProgress() const = 0;
    virtual void SetFilesProgress(IProgressIndicatorPtr indicator) = 0;
};

class TFtpFileTransporter : public virtual IFtpFileTransporter
{
public:
    IFtpConnectionPtr GetConnection() const override { return m_connection; }
    void SetConnection(IFtpConnectionPtr connection) override { m_connection = std::move(connection); }
    IProgressIndicatorPtr GetFileProgress() const override { return m_fileProgress; }
    void SetFileProgress(IProgressIndicatorPtr indicator) override { m_fileProgress = std::move(indicator); }
    IProgressIndicatorPtr GetFilesProgress() const override { return m_filesProgress; }
    void SetFilesProgress(IProgressIndicatorPtr indicator) override { m_filesProgress = std::move(indicator); }

    // What went wrong in the last batch, one line per entry ("path: why");
    // for a message besides the log.
    const QStringList &Failures() const { return m_failures; }

protected:
    // Formats like the texts ("%s", "%0:s") and logs at info level.
    void Log(const QString &format, const QStringList &arguments = {}) const;
    void LogDebug(const QString &message) const;

    void Failed(const QString &path);

    IFtpConnectionPtr m_connection;
    IProgressIndicatorPtr m_fileProgress;
    IProgressIndicatorPtr m_filesProgress;
    QStringList m_failures;
};

class IFtpFileDownloader : public virtual IFtpFileTransporter
{
public:
    virtual void Download(IFtpFileCollector &collector) = 0;
    virtual QString GetLocalDir() const = 0;
    virtual void SetLocalDir(const QString &folder) = 0;
};

class TFtpFileDownloader : public TFtpFileTransporter, public IFtpFileDownloader
{
public:
    void Download(IFtpFileCollector &collector) override;
    QString GetLocalDir() const override { return m_localDir; }
    void SetLocalDir(const QString &folder) override { m_localDir = folder; }

private:
    QString m_localDir;
};

class IFtpFileUploader : public virtual IFtpFileTransporter
{
public:
    // Local paths separated by CR LF.
    virtual void Upload(const QString &list) = 0;
};

class TFtpFileUploader : public TFtpFileTransporter, public IFtpFileUploader
{
public:
    void Upload(const QString &list) override;

    const QStringList &LocalFiles() const { return m_localFiles; }
    const QStringList &RemoteFileNames() const { return m_remoteFileNames; }
    const QStringList &RemoteFolders() const { return m_remoteFolders; }

private:
    void Walk(const QString &folder, const QString &prefix);

    QStringList m_localFiles;
    QStringList m_remoteFileNames;
    QStringList m_remoteFolders;
};

class IFtpFileDeleter : public virtual IFtpFileTransporter
{
public:
    virtual void Delete(IFtpFileCollector &collector) = 0;
};

class TFtpFileDeleter : public TFtpFileTransporter, public IFtpFileDeleter
{
public:
    void Delete(IFtpFileCollector &collector) override;

    // The wait before a folder the server refused to remove is tried once
    // more (servers that release an emptied folder late).
    int PauseMs = 200;
};

// Splits a CR LF text of names, dropping empty lines.
QStringList SplitNameList(const QString &text);
