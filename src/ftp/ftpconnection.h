#pragma once
// The connection the FTP browser works through: every operation of the
// client becomes a Boolean result, what happened goes to the logger, and
// every put and get is verified when the server offers a hash command.

#include <QString>

#include <functional>
#include <memory>

class FtpClient;
class FtpDigest;
class TLogger;

class IFtpConnection
{
public:
    virtual ~IFtpConnection() = default;

    virtual void SetFtp(FtpClient *client) = 0; // may be none
    virtual FtpClient *GetFtp() const = 0;
    virtual TLogger *GetLogger() const = 0;
    virtual void SetLogger(TLogger *logger) = 0;
    virtual bool Connect(const QString &initialFolder) = 0;
    virtual bool Connected() const = 0;
    virtual void Disconnect() = 0;
    virtual bool CanVerify() const = 0;
    virtual bool ChangeDir(const QString &folder) = 0;
    virtual QString GetCurrentDir() = 0;
    virtual bool PutFile(const QString &localPath) = 0;
    virtual bool PutFileAs(const QString &localPath, const QString &remoteName) = 0;
    // listedSize: the file's size in a listing just read, -1 when unknown.
    virtual bool GetFile(const QString &remoteName, const QString &localPath, qint64 listedSize = -1) = 0;
    virtual bool DeleteFile(const QString &remoteName) = 0;
    virtual bool MakeDir(const QString &folder) = 0;
    virtual bool RemoveDir(const QString &folder) = 0;
    virtual bool Rename(const QString &oldName, const QString &newName) = 0;
    virtual void LogLastReply() = 0;
    // Why the last operation failed, in words for the user.
    virtual QString LastError() const = 0;
};
using IFtpConnectionPtr = std::shared_ptr<IFtpConnection>;

class TFtpConnection : public IFtpConnection
{
public:
    explicit TFtpConnection(TLogger *logger = nullptr, FtpClient *client = nullptr);

    void SetFtp(FtpClient *client) override { m_client = client; }
    FtpClient *GetFtp() const override { return m_client; }
    TLogger *GetLogger() const override { return m_logger; }
    void SetLogger(TLogger *logger) override { m_logger = logger; }
    bool Connect(const QString &initialFolder) override;
    bool Connected() const override;
    void Disconnect() override;
    bool CanVerify() const override;
    bool ChangeDir(const QString &folder) override;
    QString GetCurrentDir() override;
    bool PutFile(const QString &localPath) override;
    bool PutFileAs(const QString &localPath, const QString &remoteName) override;
    // Downloads into a temporary file beside the target that replaces it
    // only after a complete (and, in binary mode, verified) transfer.
    bool GetFile(const QString &remoteName, const QString &localPath, qint64 listedSize = -1) override;
    bool DeleteFile(const QString &remoteName) override;
    bool MakeDir(const QString &folder) override;
    bool RemoveDir(const QString &folder) override;
    bool Rename(const QString &oldName, const QString &newName) override;
    void LogLastReply() override;

    // Why the last operation failed, in words for the user (the server's
    // reply where it refused); empty after a success.
    QString LastError() const override { return m_lastError; }

    // The question before GetFile replaces an existing local file (Yes
    // true). Runs on the connection's thread; unset, the file is replaced.
    std::function<bool(const QString &message)> OnConfirmOverwrite;

private:
    // Verifies a finished transfer against the server's digest. False only
    // for a binary transfer whose digest differs.
    bool VerifyTransfer(const QString &remoteName, const FtpDigest *localDigest);
    bool Run(const std::function<void()> &operation);
    void Log(int level, const QString &message) const;

    TLogger *m_logger;
    FtpClient *m_client;
    QString m_lastError;
};
