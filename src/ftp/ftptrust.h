#pragma once
// Server certificates the user accepted although the system does not
// trust them (self-signed, or issued for another name). An accepted
// certificate is remembered per host and port by its SHA-256 fingerprint,
// so the question comes once; a changed certificate asks again.

#include "platform/fileresult.h"

#include <QHash>
#include <QSet>
#include <QSslCertificate>
#include <QString>

#include <mutex>

class FtpCertificateTrust
{
public:
    static QString Fingerprint(const QSslCertificate &certificate);

    bool IsTrusted(const QString &host, quint16 port, const QSslCertificate &certificate) const;
    void Add(const QString &host, quint16 port, const QSslCertificate &certificate);

    // One line per certificate: "host:port fingerprint". Adding saves
    // at once when a file was given.
    kx::LoadResult<int> Load(const QString &path);
    kx::SaveResult Save() const;

private:
    static QString Key(const QString &host, quint16 port);

    mutable std::mutex m_lock;
    QHash<QString, QSet<QString>> m_trusted;
    QString m_path;
};
