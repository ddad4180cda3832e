/*
 * Tests how passwords held in the database list move into a secret store, and how the stores
 * report failure. A local inverse of the legacy cipher produces the form old files held, which
 * DecipherLegacyPassword must undo. TakeLegacyDatabasePasswords then deciphers the passwords in
 * the parsed rows and returns them as LegacySecret items. StoreSecrets writes those items to a
 * MemorySecretStore before the rows are saved without them. Every store call answers through a
 * callback, and the keychain-backed store is driven by a local event loop until it answers.
 */
#include "settings/secretstore.h"

#include "settings/testenv.h"
#include "settings/textfiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>

#include <gtest/gtest.h>

using namespace kx;
using kx::test::FreshFolder;
using kx::test::ReadBytes;
using kx::test::WriteBytes;

namespace {

// How old files stored a password: the inverse of the legacy decipher.
QString LegacyEncipher(const QString &password, const QString &key)
{
    // Code page 0 is the start-up page, windows-1252, and the password and key become bytes in
    // that page.
    const CodePage cp(0);
    const QByteArray plain = *cp.encode(password);
    const QByteArray k = *cp.encode(key);
    QByteArray out(plain.size(), Qt::Uninitialized);
    // Each byte is the password byte plus the key byte at the same position modulo the key length,
    // wrapping at 256. With a six-character key, the seventh password byte uses the first key byte
    // again.
    for (qsizetype i = 0; i < plain.size(); ++i)
        out[i] = char(static_cast<unsigned char>(plain[i]) + static_cast<unsigned char>(k[i % k.size()]));
    // Bytes that Windows-1252 leaves undefined would not survive the file.
    return *cp.decode(out);
}

}  // namespace

TEST(LegacyCipher, DeciphersWithTheSameKeyOnly)
{
    const CodePage cp(0);
    // The last password has accented letters, outside ASCII but inside the code page.
    for (const QString &password : {QStringLiteral("secret"), QStringLiteral("p@ss w0rd!"), QStringLiteral("\u00e9t\u00e9")}) {
        const QString stored = LegacyEncipher(password, "qzv947");
        EXPECT_NE(stored, password);
        EXPECT_EQ(DecipherLegacyPassword(stored, u"qzv947", cp), password);
        // With a wrong key the result may be absent or some other text; either way it must not be
        // the password.
        const auto other = DecipherLegacyPassword(stored, u"another", cp);
        EXPECT_NE(other.value_or(QString()), password);
    }
    // An empty key yields no password rather than the input text.
    EXPECT_EQ(DecipherLegacyPassword(u"abc", u"", cp), std::nullopt);
}

TEST(LegacyCipher, OldDatabaseListMovesItsPasswordsIntoTheStore)
{
    const QString folder = FreshFolder() + "/";
    const QString stored = LegacyEncipher("hunter2", "qzv947");
    QByteArray old = "<db><item name=\"live\" server=\"db.example\" username=\"root\" password=\"";
    // The enciphered text may contain XML specials, so they are escaped for the attribute. The &
    // is replaced first so the entities added after it are not escaped twice.
    old += stored.toUtf8().replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;");
    old += "\" db=\"shop\" port=\"3306\"/><item name=\"local\" server=\"localhost\" username=\"u\" password=\"\" db=\"t\" port=\"\"/></db>";
    WriteBytes(folder + "database.xml", old);

    LoadResult<XmlRows> read = LoadDatabasesXml(folder, "database.xml");
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    // Only the first row has a password; the second row's empty password attribute yields nothing,
    // hence one secret.
    const QList<LegacySecret> secrets = TakeLegacyDatabasePasswords(read.value, u"qzv947", CodePage(0));
    ASSERT_EQ(secrets.size(), 1);
    EXPECT_EQ(read.value[0][3], QStringLiteral("hunter2"));

    MemorySecretStore store;
    bool stored_ok = false;
    // The memory store answers before StoreSecrets returns, so the flag can be checked without
    // running an event loop.
    StoreSecrets(store, secrets, [&](const SecretResult &r) { stored_ok = r.ok(); });
    ASSERT_TRUE(stored_ok);
    ASSERT_TRUE(SaveDatabasesXml(read.value, "database.xml", folder).ok);

    // Column 3 of the row in memory holds the plain password, yet the saved file holds neither it
    // nor its enciphered form.
    const QByteArray written = ReadBytes(folder + "database.xml");
    EXPECT_FALSE(written.contains("hunter2"));
    EXPECT_FALSE(written.contains(stored.toUtf8()));
    EXPECT_TRUE(written.contains("password=\"\""));
    QString back;
    // The store key is derived from the row's own fields, so the password is found again from the
    // row.
    store.read(DatabaseSecretKey(read.value[0]), [&](const SecretResult &r) { back = r.secret; });
    EXPECT_EQ(back, QStringLiteral("hunter2"));
}

TEST(SecretStore, UnavailableStoreReportsWithoutTheSecret)
{
    MemorySecretStore store;
    store.setAvailable(false);
    SecretResult result;
    // With the store unavailable the write ends with Unavailable status, the error text leaves out
    // the secret, and nothing is kept.
    StoreSecrets(store, {{"database/a", "topsecret"}}, [&](const SecretResult &r) { result = r; });
    EXPECT_EQ(result.status, SecretResult::Status::Unavailable);
    EXPECT_FALSE(result.error.contains("topsecret"));
    EXPECT_FALSE(store.contains("database/a"));
}

TEST(SecretStore, KeychainAnswersAndNeverWritesAPlainFile)
{
    // The tests run without a session bus, so no keyring is reachable: the
    // call must complete with a failure, and no file under the test's home or
    // config folder may gain the secret (no plain-file fallback).
    KeychainSecretStore store(QStringLiteral("KestrixTest"));
    std::optional<SecretResult> result;
    const QString secret = QStringLiteral("kx-test-secret-4711");
    store.write(QStringLiteral("probe"), secret, [&](const SecretResult &r) { result = r; });
    // The keychain answers asynchronously, so events are processed in 50 ms slices for up to 30 s
    // until the callback fills result.
    QDeadlineTimer deadline(30000);
    while (!result && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->ok());
    EXPECT_FALSE(result->error.isEmpty());
    EXPECT_FALSE(result->error.contains(secret));
    // Every file under HOME and XDG_CONFIG_HOME, hidden ones and subfolders included, is searched
    // for the secret's bytes.
    for (const QByteArray var : {QByteArray("HOME"), QByteArray("XDG_CONFIG_HOME")}) {
        QDirIterator it(QString::fromLocal8Bit(qgetenv(var)), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            EXPECT_FALSE(ReadBytes(it.next()).contains(secret.toUtf8())) << it.filePath().toStdString();
    }
}
