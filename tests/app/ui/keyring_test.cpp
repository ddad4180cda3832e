// The password store against a real secret service: a GNOME keyring in a
// D-Bus session of the test's own (with-keyring.sh starts both). Where no
// keyring can be started the tests are skipped and say why.

#include "library/tasks/databases.h"
#include "settings/secretstore.h"
#include "settings/textfiles.h"
#include "settings/xmllists.h"
#include "app/ui/mainform.h"
#include "common/qtapplication.h"
#include "common/waitfor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using kxtest::WaitFor;

// Runs one store call and waits for its answer.
kx::SecretResult Call(const std::function<void(kx::SecretStore::Done)> &call)
{
    std::optional<kx::SecretResult> result;
    call([&](const kx::SecretResult &r) { result = r; });
    if (!WaitFor([&] { return result.has_value(); }))
        return {kx::SecretResult::Status::Failed, {}, QStringLiteral("no answer from the keyring")};
    return *result;
}

// How old list files stored a password (the inverse of the legacy decipher).
QString LegacyEncipher(const QString &password, const QString &key)
{
    const kx::CodePage cp(0);
    const QByteArray plain = *cp.encode(password);
    const QByteArray k = *cp.encode(key);
    QByteArray out(plain.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < plain.size(); ++i)
        out[i] = char(static_cast<unsigned char>(plain[i]) + static_cast<unsigned char>(k[i % k.size()]));
    return *cp.decode(out);
}

class KeyringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("KX_KEYRING_READY") != QLatin1String("1"))
            GTEST_SKIP() << "No secret service to test against: "
                         << qPrintable(qEnvironmentVariable("KX_KEYRING_SKIP",
                                                            QStringLiteral("run through with-keyring.sh")));
        kxtest::LastingApplication("test_keyring");
    }
};

} // namespace

TEST_F(KeyringTest, StoresReadsBackAndDeletesAPassword)
{
    kx::KeychainSecretStore store(QStringLiteral("KestrixTest"));
    const QString key = QStringLiteral("database/live/root@db.example");
    EXPECT_EQ(Call([&](auto done) { store.read(key, done); }).status, kx::SecretResult::Status::NotFound);
    const kx::SecretResult written = Call([&](auto done) { store.write(key, QStringLiteral("s3cr\u00e9t \"x\""), done); });
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    const kx::SecretResult read = Call([&](auto done) { store.read(key, done); });
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.secret, QStringLiteral("s3cr\u00e9t \"x\""));
    ASSERT_TRUE(Call([&](auto done) { store.remove(key, done); }).ok());
    EXPECT_EQ(Call([&](auto done) { store.read(key, done); }).status, kx::SecretResult::Status::NotFound);
    EXPECT_TRUE(Call([&](auto done) { store.remove(key, done); }).ok());  // already gone: nothing to do
}

// A database list of an old version keeps an enciphered password: the first
// start moves it into the keyring and only then rewrites the file without it.
TEST_F(KeyringTest, TheFirstStartMovesLegacyPasswordsIntoTheKeyring)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    const QString userFolder = home.path() + "/Kestrix 2007/";
    QDir().mkpath(userFolder);
    const QString stored = LegacyEncipher(QStringLiteral("hunter2"), QStringLiteral("qzv947"));
    QByteArray old = "<db><item name=\"live\" server=\"db.example\" username=\"root\" password=\"";
    old += stored.toHtmlEscaped().toUtf8();
    old += "\" db=\"shop\" port=\"3306\"/><item name=\"local\" server=\"localhost\" username=\"u\" "
           "password=\"\" db=\"t\" port=\"\"/></db>";
    {
        QFile file(userFolder + "database.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    const QString key = kx::DatabaseSecretKey({"live", "db.example", "root", stored, "shop", "3306"});

    TMainForm form(nullptr, {});
    form.show();
    ASSERT_TRUE(WaitFor([&] {
        const auto read = kx::ReadXmlList(kx::XmlListKind::Databases, userFolder + "database.xml");
        return read.ok() && read.value.first().at(3).isEmpty();
    })) << "database.xml still holds the enciphered password";
    const auto after = kx::ReadXmlList(kx::XmlListKind::Databases, userFolder + "database.xml");
    EXPECT_EQ(after.value.size(), 2);
    EXPECT_EQ(after.value.first().at(0), "live");

    kx::KeychainSecretStore store;  // the program's own service
    const kx::SecretResult read = Call([&](auto done) { store.read(key, done); });
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.secret, QStringLiteral("hunter2"));
    EXPECT_TRUE(Call([&](auto done) { store.remove(key, done); }).ok());
    form.close();
}

// Two connections to one server as one user, to different databases and
// ports, keep a password each after a restart.
TEST_F(KeyringTest, TwoConnectionsToOneServerKeepTheirOwnPasswords)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("database.xml");
    const kx::tasks::TDbConnection shop{"live", "db.example", "root", "first", "shop", "3306"};
    const kx::tasks::TDbConnection blog{"live", "db.example", "root", "second", "blog", "3307"};
    kx::KeychainSecretStore store(QStringLiteral("KestrixTest"));
    auto stored = [&](const kx::tasks::TDbConnection &c) {
        return Call([&](auto done) { store.read(c.secretKey(), done); }).secret;
    };
    {
        kx::tasks::TDatabaseList list(file, store);
        list.load(u"qzv947", kx::CodePage(0));
        ASSERT_TRUE(list.add(shop).ok);
        ASSERT_TRUE(list.add(blog).ok);
        EXPECT_TRUE(WaitFor([&] { return stored(shop) == "first" && stored(blog) == "second"; }));
    }
    kx::KeychainSecretStore restartedStore(QStringLiteral("KestrixTest"));
    kx::tasks::TDatabaseList restarted(file, restartedStore);
    bool ready = false;
    ASSERT_TRUE(restarted.load(u"qzv947", kx::CodePage(0), [&] { ready = true; }).ok());
    ASSERT_TRUE(WaitFor([&] { return ready; }));
    ASSERT_EQ(restarted.count(), 2);
    EXPECT_EQ(restarted.connections().at(0).password, "first");
    EXPECT_EQ(restarted.connections().at(1).password, "second");
    for (const auto &c : {shop, blog})
        Call([&](auto done) { store.remove(c.secretKey(), done); });
}
