#pragma once

#include "settings/xmllists.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace kx {

class CodePage;

struct SecretResult {
    enum class Status { Ok, NotFound, Unavailable, Failed };
    Status status = Status::Ok;
    QString secret;  // set by a successful read only
    QString error;   // never contains the secret

    bool ok() const { return status == Status::Ok; }
};

// Where stored passwords live. Calls complete through the callback, on the
// main thread, possibly later: the keyring answers asynchronously and nothing
// here waits for it. When a write does not succeed (Unavailable or Failed:
// no keyring, no D-Bus session, access refused) the caller asks the user once
// per session and keeps the password in memory only.
class SecretStore {
public:
    using Done = std::function<void(const SecretResult &)>;
    virtual ~SecretStore() = default;

    virtual void read(const QString &key, Done done) = 0;
    virtual void write(const QString &key, const QString &secret, Done done) = 0;
    virtual void remove(const QString &key, Done done) = 0;
};

// For tests, and as a stand-in while no keyring is reachable.
class MemorySecretStore final : public SecretStore {
public:
    void read(const QString &key, Done done) override;
    void write(const QString &key, const QString &secret, Done done) override;
    void remove(const QString &key, Done done) override;

    // Makes every call answer Unavailable, as a machine without a keyring does.
    void setAvailable(bool available) { m_available = available; }
    bool contains(const QString &key) const { return m_secrets.contains(key); }

private:
    QHash<QString, QString> m_secrets;
    bool m_available = true;
};

// The user's keyring through QtKeychain. Never falls back to a plain file.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Kestrix"));

    void read(const QString &key, Done done) override;
    void write(const QString &key, const QString &secret, Done done) override;
    void remove(const QString &key, Done done) override;

private:
    QString m_service;
};

// Old list files kept passwords enciphered byte by byte: byte i minus the
// code of key character (i mod key length), modulo 256, through the code
// page. Only read, to move such passwords into the secret store once;
// nullopt when the text does not fit the code page or the key is empty.
std::optional<QString> DecipherLegacyPassword(QStringView stored, QStringView key, const CodePage &codePage);

// The secret-store key of a database connection row: name, user, server,
// port and database, separators escaped.
QString DatabaseSecretKey(const QStringList &row);
// The key earlier versions used (name, user and server only, unescaped),
// read once to move a password to its row's own key.
QString LegacyDatabaseSecretKey(const QStringList &row);

struct LegacySecret {
    QString key;
    QString secret;
};

// Finds the rows of a database list read from an old file that still carry
// an enciphered password, puts the deciphered password into the row (memory
// only) and returns them for the secret store. Rewriting the file afterwards
// empties the attribute.
QList<LegacySecret> TakeLegacyDatabasePasswords(XmlRows &rows, QStringView cipherKey, const CodePage &codePage);

// Writes the secrets one after another; done gets the first failure, or Ok
// once all are stored. Only then should the old file be rewritten.
void StoreSecrets(SecretStore &store, QList<LegacySecret> secrets, SecretStore::Done done);

}  // namespace kx
