#pragma once
// The FTP site list "ftp.xml" in the user data folder. Passwords live in
// the secret store: the "password" attribute is written empty, and a value
// left there by an older version (enciphered) is moved to the store once.

#include "ftp/ftpclient.h"
#include "platform/fileresult.h"
#include "settings/secretstore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace kx {
class CodePage;
}

inline constexpr char FtpSitesFileName[] = "ftp.xml";

struct FtpSite
{
    QString name; // also the key of "ftp://[name]path" documents
    QString username;
    QString host;
    QString password; // in memory only
    int port = 21;
    bool passive = true;
    QString remoteDir; // entered after login; may be empty
    // "security" in the file; lists written before it existed lack it and
    // were plain FTP. A new site in the dialogs starts with TLS required.
    FtpSecurity security = FtpSecurity::None;

    friend bool operator==(const FtpSite &, const FtpSite &) = default;
};

// The secret-store key of a site's password.
QString FtpSiteSecretKey(const FtpSite &site);

// "-1" or "0" as written; read: a number other than 0 is true, "True" and
// "False" in any case; anything else gives the fallback.
QString PassiveText(bool passive);
bool ParsePassiveText(QStringView text, bool fallback = true);

// "none" or "tls" as written; read: missing or "none" is plain FTP, any
// other value requires TLS (a value of a newer version never falls back to
// clear text).
QString SecurityText(FtpSecurity security);
FtpSecurity ParseSecurityText(QStringView text);

// A whole number from 1 to 65535 (blanks around it allowed), else nullopt.
std::optional<int> ParsePortText(QStringView text);

struct FtpSiteList
{
    QList<FtpSite> sites;
    // Per site, the enciphered password an older version left in the
    // file (empty when none): kept in the file until the store has it.
    QStringList legacyPasswords;
};

// Items lacking an attribute read it as empty text, port 21, passive on
// and plain FTP; a port that is not a valid number reads as 21. Every element under
// the root is an item. A document that is not well-formed fails.
kx::LoadResult<FtpSiteList> ParseFtpSites(const QByteArray &bytes, QStringView cipherKey, const kx::CodePage &codePage);
// The seven attributes in their order, then "security"; "password" holds keptLegacy[i]
// (the old enciphered value not yet moved to the store) or nothing.
QByteArray SerializeFtpSites(const QList<FtpSite> &sites, const QStringList &keptLegacy = {});

class FtpSiteFile
{
public:
    explicit FtpSiteFile(QString path) : m_path(std::move(path)) {}

    kx::LoadResult<FtpSiteList> Load(QStringView cipherKey, const kx::CodePage &codePage);
    // Atomic. A file that failed to load is copied aside (".bak") before
    // it is first overwritten.
    kx::SaveResult Save(const QList<FtpSite> &sites, const QStringList &keptLegacy = {});

    bool LastLoadFailed() const { return m_loadFailed; }
    const QString &Path() const { return m_path; }

private:
    QString m_path;
    bool m_loadFailed = false;
};

// The store, plus the passwords of this run that no keyring could take
// (kept in memory only, for the rest of the session).
class FtpPasswords
{
public:
    explicit FtpPasswords(kx::SecretStore &store) : m_store(store) {}

    // done gets the password ("" when none is stored) or nullopt when the
    // store could not be asked; on the store's thread (the GUI thread).
    void Read(const FtpSite &site, std::function<void(const std::optional<QString> &password)> done);
    // An empty password removes the entry. done(stored in the keyring).
    void Write(const FtpSite &site, const QString &password, std::function<void(bool stored)> done = {});
    void Remove(const QString &key);

    static void ForgetSessionPasswords(); // for tests

private:
    kx::SecretStore &m_store;
};

// Moves the passwords an older "ftp.xml" kept enciphered into the store
// and then rewrites the file without them. done gets an error text, empty
// on success or when there was nothing to move.
void MoveLegacyFtpPasswords(const QString &path, QStringView cipherKey, const kx::CodePage &codePage,
                            kx::SecretStore &store, std::function<void(const QString &error)> done);
