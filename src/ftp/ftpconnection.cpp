/*
 * Adapts FtpClient to IFtpConnection: each operation runs inside Run, which turns a thrown
 * FtpError or other exception into false, keeps its message as LastError and logs it. While bytes
 * move, transfers compute a local digest when the server offers a hash command, and VerifyTransfer
 * then compares it with the server's answer. Downloads go through a QSaveFile, so an existing
 * local file is replaced only after the transfer and its verification succeed. Without a client
 * set, each operation returns false or does nothing.
 */
#include "ftp/ftpconnection.h"

#include "ftp/ftpclient.h"
#include "ftp/ftperror.h"
#include "ftp/ftplogger.h"
#include "ftp/ftptext.h"
#include "platform/safewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

TFtpConnection::TFtpConnection(TLogger *logger, FtpClient *client) : m_logger(logger), m_client(client) {}

void TFtpConnection::Log(int level, const QString &message) const
{
    if (m_logger)
        m_logger->Log(static_cast<TLogLevel>(level), message);
}

void TFtpConnection::LogLastReply()
{
    if (!m_client)
        return;
    const QString text = m_client->LastReply().Text().trimmed();
    if (!text.isEmpty())
        Log(logInfo, text);
}

// Clears the last error first, so LastError is empty after any success. A refusal by the server
// (Kind::Reply) is logged as information; any other FtpError or std::exception is logged as an
// error. Success logs nothing.
bool TFtpConnection::Run(const std::function<void()> &operation)
{
    if (!m_client)
        return false;
    m_lastError.clear();
    try {
        operation();
        return true;
    } catch (const FtpError &error) {
        // The server's words when it refused (with what was refused); ours
        // when it never answered (its last reply would belong to an
        // earlier command).
        m_lastError = error.message();
        Log(error.kind() == FtpError::Kind::Reply ? logInfo : logError, error.message());
    } catch (const std::exception &error) {
        m_lastError = QString::fromLocal8Bit(error.what());
        Log(logError, m_lastError);
    }
    return false;
}

bool TFtpConnection::Connect(const QString &initialFolder)
{
    if (!m_client)
        return false;
    m_lastError.clear();
    try {
        m_client->Connect();
    } catch (const FtpError &error) {
        m_lastError = error.message();
        // A closed connection sets the error text but writes no log line.
        if (error.kind() != FtpError::Kind::Closed)
            Log(logError, error.message());
        return false;
    } catch (const std::exception &error) {
        m_lastError = QString::fromLocal8Bit(error.what());
        Log(logError, m_lastError);
        return false;
    }
    // Greeting and login reply are logged only after Connect succeeded, each as its code followed
    // by its text.
    const FtpReply &greeting = m_client->Greeting();
    Log(logInfo, QStringLiteral("%1 %2").arg(greeting.code).arg(greeting.Text().trimmed()));
    const FtpReply &login = m_client->LoginReply();
    Log(logInfo, QStringLiteral("%1 %2").arg(login.code).arg(login.Text().trimmed()));
    // This ChangeDir does not affect Connect's result: a failure is logged and stays in LastError,
    // but true is still returned.
    if (!initialFolder.isEmpty())
        ChangeDir(initialFolder);
    return true;
}

bool TFtpConnection::Connected() const { return m_client && m_client->Connected(); }

void TFtpConnection::Disconnect()
{
    if (m_client)
        m_client->Disconnect();
}

bool TFtpConnection::CanVerify() const { return Connected() && m_client->VerifyKind() != FtpHashKind::None; }

bool TFtpConnection::ChangeDir(const QString &folder)
{
    if (folder == u"..")
        Log(logInfo, FtpText("Returning to parent directory"));
    else
        Log(logInfo, FormatText(FtpText("Setting working directory to %0:s"), {folder}));
    return Run([&] { m_client->ChangeDir(folder); });
}

QString TFtpConnection::GetCurrentDir()
{
    QString folder;
    // On failure folder stays empty, so an error shows only through LastError.
    Run([&] { folder = m_client->RetrieveCurrentDir(); });
    return folder;
}

bool TFtpConnection::PutFile(const QString &localPath)
{
    return PutFileAs(localPath, QFileInfo(localPath).fileName());
}

bool TFtpConnection::PutFileAs(const QString &localPath, const QString &remoteName)
{
    if (!m_client)
        return false;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        Log(logError, QStringLiteral("Cannot read \"%1\": %2").arg(localPath, file.errorString()));
        return false;
    }
    // The digest exists only when the server offers XSHA1, XMD5 or XCRC; with none, VerifyTransfer
    // returns true at once.
    std::unique_ptr<FtpDigest> digest;
    if (CanVerify())
        digest = std::make_unique<FtpDigest>(m_client->VerifyKind());
    if (!Run([&] { m_client->Put(file, remoteName, false, digest.get()); }))
        return false;
    return VerifyTransfer(remoteName, digest.get());
}

bool TFtpConnection::GetFile(const QString &remoteName, const QString &localPath, qint64 listedSize)
{
    if (!m_client)
        return false;
    Log(logInfo, FormatText(FtpText("Get %s"), {remoteName}));
    Log(logInfo, FormatText(FtpText("-> %s"), {localPath}));
    // Declining keeps the local file and returns true, so a folder download goes on with the next
    // file; with no handler set, the file is replaced.
    if (QFileInfo::exists(localPath) && OnConfirmOverwrite &&
        !OnConfirmOverwrite(QStringLiteral("File \"%1\" alredy exists! Do you want to overwrite it?").arg(localPath))) {
        Log(logInfo, FormatText(FtpText("Skipping \"%s\" (file already exists)"), {remoteName}));
        return true;
    }
    // A link to a device or pipe would be replaced by a regular file.
    if (const QString why = kx::NotRegularFileReason(localPath); !why.isEmpty()) {
        Log(logError, QStringLiteral("Cannot write \"%1\": %2").arg(localPath, why));
        return false;
    }
    // With the direct-write fallback off, QSaveFile fails to open rather than writing straight
    // into the target when it cannot create its temporary file, so an existing file is never
    // partly overwritten.
    QSaveFile file(localPath);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        Log(logError, QStringLiteral("Cannot write \"%1\": %2").arg(localPath, file.errorString()));
        return false;
    }
    std::unique_ptr<FtpDigest> digest;
    if (CanVerify())
        digest = std::make_unique<FtpDigest>(m_client->VerifyKind());
    if (!Run([&] { m_client->Get(remoteName, file, digest.get(), listedSize); })) {
        // cancelWriting drops the temporary file and leaves any earlier local file untouched.
        file.cancelWriting();
        return false;
    }
    if (!VerifyTransfer(remoteName, digest.get())) {
        file.cancelWriting();
        return false;
    }
    // commit moves the temporary file over the target; only at this point is the old file
    // replaced.
    if (!file.commit()) {
        Log(logError, QStringLiteral("Cannot write \"%1\": %2").arg(localPath, file.errorString()));
        return false;
    }
    return true;
}

bool TFtpConnection::VerifyTransfer(const QString &remoteName, const FtpDigest *localDigest)
{
    // Without a digest there is nothing to compare, which counts as verified.
    if (!localDigest || !CanVerify())
        return true;
    Log(logInfo, FtpText("Verifying transfer integrity ..."));
    bool same = false;
    try {
        const QString reply = m_client->RemoteDigest(localDigest->Kind(), remoteName);
        same = DigestMatches(localDigest->Kind(), reply, localDigest->Result());
    } catch (const FtpError &) {
        same = false;
    }
    if (same) {
        Log(logInfo, FtpText("Transfer integrity verification successful!"));
        return true;
    }
    Log(logWarn, FtpText("Transfer integrity verification FAILED!"));
    // Line ends change in ASCII mode, so a differing digest proves nothing there.
    return m_client->TransferType() == FtpTransferType::Ascii;
}

bool TFtpConnection::DeleteFile(const QString &remoteName)
{
    return Run([&] { m_client->Delete(remoteName); });
}

bool TFtpConnection::MakeDir(const QString &folder)
{
    return Run([&] { m_client->MakeDir(folder); });
}

bool TFtpConnection::RemoveDir(const QString &folder)
{
    return Run([&] { m_client->RemoveDir(folder); });
}

bool TFtpConnection::Rename(const QString &oldName, const QString &newName)
{
    return Run([&] { m_client->Rename(oldName, newName); });
}
