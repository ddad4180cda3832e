/*
 * Remembers accepted server certificates as SHA-256 fingerprints, held in sets keyed by
 * "host:port" and guarded by one mutex. The set is mirrored to a text file: Load reads the file
 * and keeps its path, and from then on each Add rewrites the whole file through Save.
 */
#include "ftp/ftptrust.h"

#include "platform/safewrite.h"

#include <QCryptographicHash>

QString FtpCertificateTrust::Fingerprint(const QSslCertificate &certificate)
{
    // The hex is lowercase, 64 characters long, matching what Load accepts and lowercases.
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
}

QString FtpCertificateTrust::Key(const QString &host, quint16 port)
{
    // Example: host "Files.Local" on port 21 gives "files.local:21", so the host's case never
    // splits one server's entries.
    return host.toLower() + u':' + QString::number(port);
}

bool FtpCertificateTrust::IsTrusted(const QString &host, quint16 port, const QSslCertificate &certificate) const
{
    if (certificate.isNull())
        return false;
    std::lock_guard guard(m_lock);
    return m_trusted.value(Key(host, port)).contains(Fingerprint(certificate));
}

void FtpCertificateTrust::Add(const QString &host, quint16 port, const QSslCertificate &certificate)
{
    if (certificate.isNull())
        return;
    {
        std::lock_guard guard(m_lock);
        m_trusted[Key(host, port)].insert(Fingerprint(certificate));
    }
    if (!m_path.isEmpty())
        Save();
}

kx::LoadResult<int> FtpCertificateTrust::Load(const QString &path)
{
    kx::LoadResult<int> result;
    std::lock_guard guard(m_lock);
    // The path is kept even when reading fails, so later Adds still save to it. Loaded entries are
    // merged into any already held.
    m_path = path;
    const kx::LoadResult<QByteArray> raw = kx::ReadWholeFile(path);
    result.status = raw.status;
    result.error = raw.error;
    if (!raw.ok())
        return result;
    for (const QByteArray &line : raw.value.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        // Lines that are not exactly "key fingerprint" with a 64-character fingerprint are
        // skipped. The returned count includes duplicate lines.
        if (fields.size() != 2 || fields[1].size() != 64)
            continue;
        m_trusted[QString::fromUtf8(fields[0])].insert(QString::fromLatin1(fields[1]).toLower());
        ++result.value;
    }
    return result;
}

kx::SaveResult FtpCertificateTrust::Save() const
{
    QByteArray bytes;
    QString path;
    {
        // The text is built under the lock and written after releasing it, so file I/O never holds
        // the mutex.
        std::lock_guard guard(m_lock);
        path = m_path;
        for (auto it = m_trusted.cbegin(); it != m_trusted.cend(); ++it) {
            for (const QString &fingerprint : it.value())
                bytes += it.key().toUtf8() + ' ' + fingerprint.toLatin1() + '\n';
        }
    }
    // Without a path nothing is written, and the result is success.
    if (path.isEmpty())
        return kx::SaveResult::success();
    return kx::WriteFileAtomically(path, bytes);
}
