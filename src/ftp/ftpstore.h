#pragma once
// Whole files between memory and a server, for remote documents: a store
// that never leaves a partial file under the document's name, and a fetch
// that is checked against the server's size and digest.

#include "ftp/ftplogger.h"

#include <QByteArray>
#include <QString>

#include <functional>

class FtpClient;

using FtpLogFunction = std::function<void(TLogLevel level, const QString &message)>;

struct FtpStoreResult
{
    bool ok = false;
    // Stored over the file itself, because the server refused a temporary
    // file beside it or the rename over it.
    bool direct = false;
    QString error; // why it failed; empty on success
};

// Stores bytes under an absolute remote path. The bytes go to a temporary
// name in the same folder, are checked (size, and the digest where the
// server offers one), get the permissions the old file was listed with, and
// then are renamed over the old file, so the file holds either its old or
// its new content at every moment. Only when the server refuses the
// temporary file or the rename (a permanent reply) is the file stored
// directly, which is logged. A failure that is not the server's refusal
// (a dropped connection, a timeout, a check that does not match, Cancel)
// fails the store; the temporary file is removed where possible. Never
// throws. Uses the client's transfer events.
FtpStoreResult StoreRemoteFile(FtpClient &client, const QString &remotePath, const QByteArray &bytes,
                               const FtpLogFunction &log = {});

// Fetches an absolute remote path whole, in binary mode, and checks the
// bytes against the server's SIZE and digest where it offers them. Throws
// FtpError (an incomplete copy is Kind::Incomplete, a differing one
// Kind::Protocol).
QByteArray RetrieveRemoteFile(FtpClient &client, const QString &remotePath);

// The temporary name StoreRemoteFile uses beside a file (tests look for
// leftovers by its pattern).
QString TemporaryRemoteName(const QString &fileName);
bool IsTemporaryRemoteName(const QString &fileName);
