/*
 * Keeps database passwords in a secret store and moves passwords out of old list files into it.
 * Both stores answer through the Done callback: the memory store at once, and the keyring store
 * when its QtKeychain job signals finished, with FromJob turning the job's error into a status.
 * During migration, TakeLegacyDatabasePasswords deciphers each row's password and pairs it with
 * the row's key. StoreSecrets then writes the pairs one at a time, each write starting from the
 * previous write's callback.
 */
#include "settings/secretstore.h"

#include "settings/textfiles.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace kx {
namespace {

// The column of a database row that holds the password; DatabaseSecretKey leaves it out, so a
// row's key does not depend on its password.
constexpr int kDatabasePasswordColumn = 3;

SecretResult Unavailable()
{
    return {SecretResult::Status::Unavailable, {}, QStringLiteral("No keyring is available to store passwords.")};
}

// No error gives the default result, which is Ok with an empty secret. A missing entry gives
// NotFound, a missing backend or an unimplemented operation gives Unavailable, and anything else
// gives Failed.
SecretResult FromJob(const QKeychain::Job &job)
{
    using QKeychain::Error;
    switch (job.error()) {
    case Error::NoError: return {};
    case Error::EntryNotFound: return {SecretResult::Status::NotFound, {}, QStringLiteral("No password is stored.")};
    case Error::NoBackendAvailable:
    case Error::NotImplemented: return Unavailable();
    default:
        break;
    }
    // The keyring's own message names the failure, never the secret.
    return {SecretResult::Status::Failed, {}, QStringLiteral("The keyring failed: %1").arg(job.errorString())};
}

}  // namespace

void MemorySecretStore::read(const QString &key, Done done)
{
    if (!m_available)
        return done(Unavailable());
    const auto it = m_secrets.constFind(key);
    if (it == m_secrets.constEnd())
        return done({SecretResult::Status::NotFound, {}, QStringLiteral("No password is stored.")});
    done({SecretResult::Status::Ok, *it, {}});
}

void MemorySecretStore::write(const QString &key, const QString &secret, Done done)
{
    if (!m_available)
        return done(Unavailable());
    m_secrets.insert(key, secret);
    done({});
}

void MemorySecretStore::remove(const QString &key, Done done)
{
    if (!m_available)
        return done(Unavailable());
    // Removing an absent key still reports Ok, matching the keyring store's remove.
    m_secrets.remove(key);
    done({});
}

KeychainSecretStore::KeychainSecretStore(QString service)
    : m_service(std::move(service))
{
}

void KeychainSecretStore::read(const QString &key, Done done)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    // The job itself is the connection's context, so the lambda is tied to that job's lifetime.
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *finished) {
        SecretResult result = FromJob(*finished);
        // The cast holds because this lambda is connected only to the ReadPasswordJob created
        // above. textData is read only on success, so a failed read carries an empty secret.
        if (result.ok())
            result.secret = static_cast<QKeychain::ReadPasswordJob *>(finished)->textData();
        done(result);
    });
    job->start();
}

void KeychainSecretStore::write(const QString &key, const QString &secret, Done done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(secret);
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [done = std::move(done)](QKeychain::Job *finished) { done(FromJob(*finished)); });
    job->start();
}

void KeychainSecretStore::remove(const QString &key, Done done)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *finished) {
        SecretResult result = FromJob(*finished);
        // Deleting an entry that does not exist counts as success, so removing a password that was
        // never stored reports no error.
        if (result.status == SecretResult::Status::NotFound)
            result = {};
        done(result);
    });
    job->start();
}

std::optional<QString> DecipherLegacyPassword(QStringView stored, QStringView key, const CodePage &codePage)
{
    const auto keyBytes = codePage.encode(key);
    const auto bytes = codePage.encode(stored);
    // An empty key would make the modulo below divide by zero, so it is refused, along with text
    // the code page cannot encode.
    if (!keyBytes || !bytes || keyBytes->isEmpty())
        return std::nullopt;
    QByteArray plain(bytes->size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes->size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes->at(i));
        const auto k = static_cast<unsigned char>(keyBytes->at(i % keyBytes->size()));
        // Subtraction wraps modulo 256, so a stored byte 0x10 with key byte 0x20 gives 0xF0. The
        // key repeats: with a 3-byte key, byte 4 uses key byte 1 (4 mod 3).
        plain[i] = static_cast<char>(static_cast<unsigned char>(b - k));
    }
    return codePage.decode(plain);
}

namespace {

// A field of a key with its separators escaped, so no two different rows
// can spell the same key.
QString KeyField(const QStringList &row, int i)
{
    QString field = i < row.size() ? row.at(i) : QString();
    // Percent is escaped first, so the escapes added after it are not escaped again. "a/b" becomes
    // "a%2Fb", while a literal "a%2Fb" becomes "a%252Fb", so the two keys stay different.
    field.replace(u'%', QLatin1String("%25"));
    field.replace(u'/', QLatin1String("%2F"));
    field.replace(u'@', QLatin1String("%40"));
    field.replace(u':', QLatin1String("%3A"));
    return field;
}

}  // namespace

// The row {"n", "srv", "u", "pw", "db", "5432"} gives "database/n/u@srv:5432/db". Missing columns
// count as empty, and column 3 is not used.
QString DatabaseSecretKey(const QStringList &row)
{
    // Every field but the password: two connections that differ only in
    // their database or port are two logins.
    return QStringLiteral("database/%1/%2@%3:%4/%5")
        .arg(KeyField(row, 0), KeyField(row, 2), KeyField(row, 1), KeyField(row, 5), KeyField(row, 4));
}

QString LegacyDatabaseSecretKey(const QStringList &row)
{
    // Fields go in unescaped here, and port and database are not part of this key.
    auto field = [&](int i) { return i < row.size() ? row.at(i) : QString(); };
    return QStringLiteral("database/%1/%2@%3").arg(field(0), field(2), field(1));
}

QList<LegacySecret> TakeLegacyDatabasePasswords(XmlRows &rows, QStringView cipherKey, const CodePage &codePage)
{
    QList<LegacySecret> found;
    // Rows are edited in place. Rows without a password column, or with an empty password, are
    // left as they are.
    for (QStringList &row : rows) {
        if (row.size() <= kDatabasePasswordColumn || row.at(kDatabasePasswordColumn).isEmpty())
            continue;
        const auto plain = DecipherLegacyPassword(row.at(kDatabasePasswordColumn), cipherKey, codePage);
        if (!plain) {
            row[kDatabasePasswordColumn].clear();  // unreadable: the user enters it again
            continue;
        }
        row[kDatabasePasswordColumn] = *plain;
        found.append({DatabaseSecretKey(row), *plain});
    }
    return found;
}

void StoreSecrets(SecretStore &store, QList<LegacySecret> secrets, SecretStore::Done done)
{
    if (secrets.isEmpty())
        return done({});
    const LegacySecret first = secrets.takeFirst();
    // Each write starts only from the previous write's callback, so the store must outlive the
    // whole chain. The first failure ends the chain, and the remaining secrets are not written.
    store.write(first.key, first.secret,
                [&store, rest = std::move(secrets), done = std::move(done)](const SecretResult &result) mutable {
                    if (!result.ok())
                        return done(result);
                    StoreSecrets(store, std::move(rest), std::move(done));
                });
}

}  // namespace kx
