/*
 * Moves whole files between memory and an FTP server. StoreRemoteFile uploads the bytes to a
 * randomly named temporary file in the target's folder, checks it with CheckStored, copies the old
 * file's listed permissions onto it with SITE CHMOD, then renames it over the target. It falls
 * back to StoreDirectly only when the server answers the upload or the rename with a 5xx reply.
 * RetrieveRemoteFile downloads into a buffer and compares the digest gathered during the transfer
 * with the server's. Both run under a BinaryMode guard, and RemoveTemporary keeps the client's
 * pending abort intact while it tidies up.
 */
#include "ftp/ftpstore.h"

#include "ftp/ftpclient.h"
#include "ftp/ftpdigest.h"
#include "ftp/ftperror.h"
#include "ftp/ftppaths.h"
#include "ftp/ftpremote.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <memory>

namespace {

// Binary transfers for the whole operation, whatever the browser chose.
class BinaryMode
{
public:
    // The previous type is read before switching so the destructor can restore it. If the switch
    // throws, the guard never exists, and the caller's catch receives the FtpError.
    explicit BinaryMode(FtpClient &client) : m_client(client), m_previous(client.TransferType())
    {
        if (m_previous != FtpTransferType::Binary)
            m_client.SetTransferType(FtpTransferType::Binary);
    }
    ~BinaryMode()
    {
        // Nothing is restored when binary was already set or the connection is gone. FtpError is
        // swallowed because this destructor also runs while an exception unwinds the caller, and a
        // throw from it would end the program.
        if (m_previous == FtpTransferType::Binary || !m_client.Connected())
            return;
        try {
            m_client.SetTransferType(m_previous);
        } catch (const FtpError &) {
        }
    }

private:
    FtpClient &m_client;
    FtpTransferType m_previous;
};

bool IsRefusal(const FtpError &error)
{
    // Only a permanent server reply counts. For example, 550 / 100 == 5 is a refusal, but 421
    // gives 4, so a transient failure fails the store instead of triggering the direct fallback.
    return error.kind() == FtpError::Kind::Reply && error.code() / 100 == 5;
}

// Size and digest of a stored file against what was sent; an empty text
// when they agree or the server offers neither.
QString CheckStored(FtpClient &client, const QString &path, qint64 size, const FtpDigest *digest)
{
    // A negative size is taken as "no SIZE answer", and the listing's size is tried instead. If
    // neither yields a size, the size check is skipped.
    qint64 stored = client.Size(path);
    if (stored < 0) {
        if (const std::optional<FtpListEntry> entry = client.Stat(path); entry && entry->hasSize)
            stored = entry->size;
    }
    // Example: 1000 bytes stored of 1024 sent gives "The server holds 1000 bytes of 1024."
    if (stored >= 0 && stored != size)
        return QStringLiteral("The server holds %1 bytes of %2.").arg(stored).arg(size);
    // A null digest means the client offers no hash kind, so the size check alone decides.
    if (!digest)
        return QString();
    QString reply;
    try {
        reply = client.RemoteDigest(digest->Kind(), path);
    } catch (const FtpError &error) {
        // A server that names the command but refuses it for this file: the
        // size has been checked, which is what it offers.
        if (error.kind() == FtpError::Kind::Reply)
            return QString();
        // Anything other than a server reply, such as a lost connection, reaches the caller, which
        // then fails the store.
        throw;
    }
    // The digest's Result is what the client computed over the bytes during Put, compared here
    // with the server's own hash of the stored file.
    if (!DigestMatches(digest->Kind(), reply, digest->Result()))
        return QStringLiteral("The server's copy does not match the document (%1).").arg(FtpHashCommand(digest->Kind()));
    return QString();
}

void Put(FtpClient &client, const QByteArray &bytes, const QString &path, FtpDigest *digest)
{
    // The bytes are served through a read-only QBuffer because the client's Put reads from a
    // device.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    client.Put(buffer, path, false, digest);
}

std::unique_ptr<FtpDigest> NewDigest(const FtpClient &client)
{
    const FtpHashKind kind = client.VerifyKind();
    // A null result makes CheckStored and RetrieveRemoteFile skip the digest comparison.
    return kind == FtpHashKind::None ? nullptr : std::make_unique<FtpDigest>(kind);
}

// Removes a temporary file left by a failed store, on the same connection
// or, when that was lost, on a new one (twice at most); quietly, as it is
// only tidying up.
void RemoveTemporary(FtpClient &client, const QString &path, bool mayReconnect)
{
    // A pending Cancel is set aside so it cannot stop the Delete, then re-raised afterwards so the
    // caller still sees it.
    const bool abort = client.AbortRequested();
    client.ClearAbort();
    const int timeout = client.ConnectTimeout;
    // The connect timeout is capped at 5000 for this tidying and restored before returning.
    client.ConnectTimeout = std::min(timeout, 5000);
    // Trace: attempt 0 may connect and delete, and a non-reply error retries. Attempt 1 may
    // connect again. Attempt 2 deletes only on a live connection, so there are at most two
    // reconnects. With mayReconnect false, only an existing connection is used.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            if (!client.Connected()) {
                if (!mayReconnect || attempt == 2)
                    break;
                client.Connect();
            }
            client.Delete(path);
            break;
        } catch (const FtpError &error) {
            if (error.kind() == FtpError::Kind::Reply)
                break; // gone already (a rename whose reply was lost), or not ours to remove
        }
    }
    client.ConnectTimeout = timeout;
    if (abort)
        client.RequestAbort();
}

FtpStoreResult StoreDirectly(FtpClient &client, const QString &remotePath, const QByteArray &bytes)
{
    FtpStoreResult result;
    // direct stays true even when this store fails, so the caller can tell which path was taken.
    result.direct = true;
    try {
        std::unique_ptr<FtpDigest> digest = NewDigest(client);
        Put(client, bytes, remotePath, digest.get());
        result.error = CheckStored(client, remotePath, bytes.size(), digest.get());
        result.ok = result.error.isEmpty();
    } catch (const FtpError &error) {
        result.error = error.message();
    }
    return result;
}

} // namespace

QString TemporaryRemoteName(const QString &fileName)
{
    // Example: "a.txt" with random bits 0x3a1 becomes ".a.txt.kx0003a1.tmp". The mask keeps 24
    // bits, so the lowercase hex is at most six digits and zero-padded to exactly six, which is
    // what IsTemporaryRemoteName's pattern needs.
    return QStringLiteral(".%1.kx%2.tmp").arg(fileName).arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QChar(u'0'));
}

bool IsTemporaryRemoteName(const QString &fileName)
{
    // Compiled once. It requires a leading dot, a non-empty name and exactly six lowercase hex
    // digits.
    static const QRegularExpression pattern(QStringLiteral(R"(^\..+\.kx[0-9a-f]{6}\.tmp$)"));
    return pattern.match(fileName).hasMatch();
}

FtpStoreResult StoreRemoteFile(FtpClient &client, const QString &remotePath, const QByteArray &bytes,
                               const FtpLogFunction &log)
{
    auto say = [&](TLogLevel level, const QString &message) {
        if (log)
            log(level, message);
    };
    const QString name = ExtractRemoteFileName(remotePath);
    // The temporary file sits in the target's own folder, so the final rename never moves the file
    // across folders.
    const QString temporary = JoinRemotePath(RemoteFolderOf(remotePath), TemporaryRemoteName(name));
    FtpStoreResult result;
    // True only while a temporary file could be on the server, from just before its upload (a
    // failed upload may leave a partial file) until the rename succeeds. The outer catch reads it.
    bool temporaryMayExist = false;
    auto storeDirectly = [&](const QString &why) {
        say(logWarn, QStringLiteral("The server refused to replace \"%1\" through a temporary file (%2); "
                                    "storing it directly.")
                         .arg(remotePath, why));
        FtpStoreResult direct = StoreDirectly(client, remotePath, bytes);
        if (!direct.ok)
            say(logError, QStringLiteral("Storing \"%1\" directly failed: %2").arg(remotePath, direct.error));
        return direct;
    };
    try {
        // The guard lasts until the try block is left, so the direct fallback also runs in binary.
        // The type is restored before the outer catch's RemoveTemporary runs.
        BinaryMode binary(client);
        const std::optional<FtpListEntry> old = client.Stat(remotePath);
        // An absent entry means there is no old file, so no permissions are copied later.
        if (old && old->isDirectory()) {
            result.error = QStringLiteral("\"%1\" is a folder on the server.").arg(remotePath);
            return result;
        }

        std::unique_ptr<FtpDigest> digest = NewDigest(client);
        temporaryMayExist = true;
        try {
            Put(client, bytes, temporary, digest.get());
        } catch (const FtpError &error) {
            // Other failures go to the outer catch, which removes the temporary file and may
            // reconnect to do so.
            if (!IsRefusal(error))
                throw;
            temporaryMayExist = false;
            return storeDirectly(error.message());
        }
        const QString mismatch = CheckStored(client, temporary, bytes.size(), digest.get());
        if (!mismatch.isEmpty()) {
            // The old file is untouched; only the mismatching temporary copy is removed.
            RemoveTemporary(client, temporary, true);
            result.error = mismatch;
            return result;
        }

        if (old) {
            // Permissions are applied to the temporary file before the rename, so the replaced
            // file keeps them. A failed CHMOD only warns and does not fail the store.
            if (const std::optional<TPermissionBits> bits = PermissionBitsFromListing(old->permissions)) {
                const FtpReply reply =
                    client.Site(QStringLiteral("CHMOD %1 %2").arg(PermissionModeText(*bits), temporary));
                if (reply.code / 100 != 2)
                    say(logWarn, QStringLiteral("The permissions of \"%1\" could not be kept: %2")
                                     .arg(remotePath, reply.Text().trimmed()));
            }
        }

        try {
            // This rename is the single step at which the target switches from old to new content.
            client.Rename(temporary, remotePath);
        } catch (const FtpError &error) {
            if (!IsRefusal(error))
                throw;
            // The connection answered the refusal, so it is alive and no reconnect is allowed for
            // the cleanup.
            RemoveTemporary(client, temporary, false);
            temporaryMayExist = false;
            return storeDirectly(error.message());
        }
        temporaryMayExist = false;
        result.ok = true;
    } catch (const FtpError &error) {
        result.error = error.message();
        // Only FtpError is caught. Its message becomes the result, and any temporary file is
        // removed, with a reconnect if needed.
        if (temporaryMayExist)
            RemoveTemporary(client, temporary, true);
    }
    return result;
}

QByteArray RetrieveRemoteFile(FtpClient &client, const QString &remotePath)
{
    BinaryMode binary(client);
    std::unique_ptr<FtpDigest> digest = NewDigest(client);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The digest is fed with the bytes as they arrive, so the comparison below covers exactly what
    // was received.
    client.Get(remotePath, buffer, digest.get()); // checks the size
    const QByteArray bytes = buffer.data();
    // Unlike CheckStored, an FtpError from RemoteDigest is not absorbed here and reaches the
    // caller.
    if (digest && !DigestMatches(digest->Kind(), client.RemoteDigest(digest->Kind(), remotePath), digest->Result()))
        throw FtpError(FtpError::Kind::Protocol, QStringLiteral("The file arrived damaged (its digest differs)."));
    return bytes;
}
