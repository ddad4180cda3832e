/*
 * Tests the PHP connection code that is generated around a query, and how the database list keeps
 * passwords. The code generators are checked against files reviewed by hand, by exact lines and by
 * quoting rules. When a php executable is on the PATH, the output is also linted and run with stub
 * connect functions. DatabaseListTest builds each TDatabaseList on a temporary folder with an
 * in-memory secret store. It checks that passwords go to the store and not the XML file, and that
 * they follow renames. It also covers moving them from an older key or from enciphered XML, and
 * keeping them only for the run when no keyring is available.
 */
#include "library/tasks/databases.h"

#include "settings/secretstore.h"
#include "settings/textfiles.h"
#include "settings/xmllists.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::tasks;

namespace {

// KX_SOURCE_DIR is joined into the literal at build time, so the reference files are read from the
// source tree and any mismatch writes a .new file there.
const QString kGoldenDir = QStringLiteral(KX_SOURCE_DIR "/tests/library/tasks/golden/");

// Fields in order: name, server, user name, password, database and port, the same order as the
// attributes of the XML row written further down.
TDbConnection Live()
{
    return {"live", "db.example.com", "shop", "s3cret", "orders", "5432"};
}

// Generated code is the opening text, then the user's selection, then the closing text.
QString Wrapped(const TWrapTexts &texts, const QString &selection)
{
    return texts.opening + selection + texts.closing;
}

// exitCode stays -1 when php cannot be found or does not finish, which the tests treat as a
// failure.
struct PhpRun {
    int exitCode = -1;
    QString output;
};

PhpRun RunPhp(const QStringList &arguments, const QByteArray &script = {})
{
    PhpRun run;
    const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
    if (php.isEmpty())
        return run;
    QProcess process;
    // Errors and lint messages are merged into one channel so they show up in the failure output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(php, arguments);
    // A script, when given, goes to php's standard input, and the channel is closed so php sees
    // the end of its input.
    if (!script.isEmpty()) {
        process.write(script);
        process.closeWriteChannel();
    }
    // Waits at most 30000 ms, so a hanging php fails the test instead of blocking it.
    if (!process.waitForFinished(30000))
        return run;
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, so an absent reference file fails the comparison and gets its
    // .new file written.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The generated code around a query, against files reviewed by hand; a
// difference writes the new text beside the file.
TEST(ConnectionCode, GoldenFiles)
{
    const QString query = QStringLiteral("$query = \"SELECT * FROM orders\";");
    const struct {
        const char *file;
        TWrapTexts texts;
    } cases[] = {{"mysql.php", MySqlConnectionCode(Live())},
                 {"postgresql.php", PostgreSqlConnectionCode(Live())},
                 {"dbx_sqlite.php", DbxConnectionCode(Live(), QStringLiteral("DBX_SQLITE"))}};
    for (const auto &c : cases) {
        const QString text = Wrapped(c.texts, query);
        // Once every CR LF pair is removed, no bare LF may be left.
        EXPECT_FALSE(QString(text).remove(QStringLiteral("\r\n")).contains(u'\n')) << "line breaks are CR LF";
        QString file = QStringLiteral("<?php\n") + text + QStringLiteral("\n");
        // The text compared on disk has the PHP opening tag, a final newline, and LF in place of
        // every CR LF.
        const QByteArray actual = file.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8();
        const QString path = kGoldenDir + QLatin1String(c.file);
        const QByteArray expected = ReadAll(path);
        if (actual != expected) {
            QFile out(path + ".new");
            if (out.open(QIODevice::WriteOnly))
                out.write(actual);
        }
        EXPECT_EQ(actual, expected) << c.file << ": see " << qPrintable(path) << ".new";
        // Linting only runs where php is installed, so the comparison still runs on machines
        // without it.
        if (!QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty()) {
            const PhpRun lint = RunPhp({QStringLiteral("-l"), path});
            EXPECT_EQ(lint.exitCode, 0) << qPrintable(lint.output);
        }
    }
}

TEST(ConnectionCode, EmptyPasswordPutsTheQueryOnLineNine)
{
    // Even with an empty password, the connect call still gets "" as its third argument and the
    // query lands at index 8 of the lines.
    TDbConnection c = Live();
    c.password.clear();
    const QStringList lines = Wrapped(MySqlConnectionCode(c), QStringLiteral("SELECT 1")).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 11);
    EXPECT_EQ(lines.at(1), "$db_link = mysql_connect(\"db.example.com\", \"shop\", \"\");");
    EXPECT_EQ(lines.at(8), "SELECT 1");
    EXPECT_EQ(lines.at(10), "/* Closing connection */");
    EXPECT_EQ(lines.at(11), "mysql_close($db_link);");
    // Every field goes into the one PostgreSQL string, which the next line continues.
    const QStringList pg = PostgreSqlConnectionCode(Live()).opening.split(QStringLiteral("\r\n"));
    EXPECT_EQ(pg.at(1), "$db_link = pg_connect(\"host=db.example.com port=5432 dbname=orders user=shop password=s3cret\")");
    EXPECT_EQ(pg.at(2), "   or die(\"Could not connect\");");
    EXPECT_TRUE(DbxConnectionCode(Live(), QStringLiteral("DBX_SQLITE")).opening.contains("dbx_connect(DBX_SQLITE, "));
    // Only a listed module is written as code.
    EXPECT_TRUE(DbxConnectionCode(Live(), QStringLiteral("system('x')")).opening.contains("dbx_connect(DBX_MYSQL, "));
}

TEST(ConnectionCode, FieldsAreQuotedForPhpAndForTheConnectionString)
{
    // PHP double-quoted text escapes the backslash, the quote and the dollar sign. A
    // connection-string value is put in single quotes when it is empty or holds a space, a quote
    // or a backslash. Inside those quotes a backslash and a single quote get a backslash, so
    // "{$x}" stays bare there but has its dollar escaped for PHP.
    const struct {
        const char *in;
        const char *php;
        const char *conninfo;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"", "", "''"},
        {"a\"b$c\\", "a\\\"b\\$c\\\\", "'a\"b$c\\\\'"},
        {"two words", "two words", "'two words'"},
        {"it's", "it's", "'it\\'s'"},
        {"{$x}", "{\\$x}", "{$x}"},
        {"\\n", "\\\\n", "'\\\\n'"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PhpDoubleQuotedText(QString::fromUtf8(c.in)), QString::fromUtf8(c.php)) << c.in;
        EXPECT_EQ(ConnInfoValue(QString::fromUtf8(c.in)), QString::fromUtf8(c.conninfo)) << c.in;
    }
}

// The password a"b$c\ reaches the connect calls as it is: the code parses,
// and stand-ins for the connect functions print what they get.
TEST(ConnectionCode, AwkwardPasswordStaysExactlyThePassword)
{
    if (QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty())
        GTEST_SKIP() << "php is not installed";
    TDbConnection c = Live();
    c.password = QStringLiteral("a\"b$c\\");
    // A server name with a space has to be quoted in the connection string, as host='db host'.
    c.server = QStringLiteral("db host");
    // The stubs are declared in the stub namespace; PHP looks up unqualified function and constant
    // names in the current namespace before the global one, so the generated calls reach these.
    // Each stub echoes its arguments and returns true.
    const QString stubs = QStringLiteral(
        "namespace stub;\n"
        "const DBX_SQLITE = 7; const DBX_PERSISTENT = 1;\n"
        "function mysql_connect($s, $u, $p) { echo $s, '|', $u, '|', $p, \"\\n\"; return true; }\n"
        "function mysql_error() { return ''; }\n"
        "function mysql_select_db($d) { return true; }\n"
        "function mysql_close($l) {}\n"
        "function pg_connect($info) { echo $info, \"\\n\"; return true; }\n"
        "function pg_close($l) {}\n"
        "function dbx_connect($m, $s, $d, $u, $p, $f) { echo $m, '|', $s, '|', $p, \"\\n\"; return true; }\n"
        "function dbx_close($l) {}\n");
    const struct {
        const char *name;
        TWrapTexts texts;
        QString printed;
    } cases[] = {
        {"MySQL", MySqlConnectionCode(c), QStringLiteral("db host|shop|a\"b$c\\")},
        {"PostgreSQL", PostgreSqlConnectionCode(c),
         QStringLiteral("host='db host' port=5432 dbname=orders user=shop password='a\"b$c\\\\'")},
        {"DBX", DbxConnectionCode(c, QStringLiteral("DBX_SQLITE")), QStringLiteral("7|db host|a\"b$c\\")},
    };
    QTemporaryDir dir;
    for (const auto &k : cases) {
        const QString path = dir.path() + "/" + k.name + ".php";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((QStringLiteral("<?php\n") + stubs + Wrapped(k.texts, QStringLiteral("echo 'query';\n"))).toUtf8());
        file.close();
        const PhpRun lint = RunPhp({QStringLiteral("-l"), path});
        EXPECT_EQ(lint.exitCode, 0) << k.name << ": " << qPrintable(lint.output);
        const PhpRun run = RunPhp({path});
        // Only the first line of output is compared, which is the connect stub's echo before the
        // query's.
        EXPECT_EQ(run.output.split(u'\n').first(), k.printed) << k.name << ": " << qPrintable(run.output);
    }
}

// Each test gets a fresh folder; the secret store is shared by every list a test creates, which is
// how a restarted list finds its passwords.
class DatabaseListTest : public ::testing::Test {
protected:
    // Session passwords are cleared before and after each test so that one test's passwords never
    // reach another.
    void SetUp() override { ForgetSessionDatabasePasswords(); }
    void TearDown() override { ForgetSessionDatabasePasswords(); }

    QString path() const { return dir.path() + "/database.xml"; }
    // Every byte of every file below the folder.
    bool AnyFileContains(const QByteArray &text) const
    {
        // Hidden files and subfolders are included, so a password written to any side file is
        // still found.
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            if (ReadAll(it.next()).contains(text))
                return true;
        }
        return false;
    }

    QTemporaryDir dir;
    MemorySecretStore store;
};

TEST_F(DatabaseListTest, PasswordsLiveInTheStoreAndTheListReloads)
{
    {
        // The first list lives in a block so that it is destroyed before the file is checked and
        // read again.
        TDatabaseList list(path(), store);
        // Every load in these tests passes the same key and code page.
        list.load(u"qzv947", CodePage(0));
        TDbConnection c = Live();
        c.password = QStringLiteral("secret");
        ASSERT_TRUE(list.add(c).ok);
    }
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_FALSE(AnyFileContains("secret"));

    TDatabaseList restarted(path(), store);
    bool ready = false;
    // With MemorySecretStore the ready callback has already run by the time load returns.
    ASSERT_TRUE(restarted.load(u"qzv947", CodePage(0), [&] { ready = true; }).ok());
    EXPECT_TRUE(ready);
    ASSERT_EQ(restarted.count(), 1);
    EXPECT_EQ(restarted.connections().first().name, "live");
    EXPECT_EQ(restarted.connections().first().password, "secret");

    // A new name moves the password to the new key.
    TDbConnection renamed = restarted.connections().first();
    renamed.name = QStringLiteral("production");
    ASSERT_TRUE(restarted.replace(0, renamed).ok);
    EXPECT_FALSE(store.contains(Live().secretKey()));
    EXPECT_TRUE(store.contains(renamed.secretKey()));

    // Removing the last connection leaves an empty list file and no password.
    ASSERT_TRUE(restarted.remove({0}).ok);
    // The file is read directly, without the list, to check what was written.
    const LoadResult<XmlRows> read = ReadXmlList(XmlListKind::Databases, path());
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(read.value.isEmpty());
    EXPECT_FALSE(store.contains(renamed.secretKey()));
}

// Connections that differ only in their database, port, or in where a "/"
// or "@" stands, keep a password each across a restart.
TEST_F(DatabaseListTest, EachConnectionKeepsItsOwnPassword)
{
    // Pairs such as "a/b" with "c" and "a" with "b/c" would read the same if their fields were
    // joined with "/", yet each must still get its own password back.
    const QList<TDbConnection> connections = {
        {"live", "db.example.com", "shop", "one", "orders", "5432"},
        {"live", "db.example.com", "shop", "two", "stock", "5432"},
        {"live", "db.example.com", "shop", "three", "orders", "5433"},
        {"a/b", "s", "c", "four", "", ""},
        {"a", "s", "b/c", "five", "", ""},
        {"n", "h", "u@v", "six", "", ""},
        {"n", "v@h", "u", "seven", "", ""},
    };
    {
        TDatabaseList list(path(), store);
        list.load(u"qzv947", CodePage(0));
        for (const TDbConnection &c : connections)
            ASSERT_TRUE(list.add(c).ok);
    }
    TDatabaseList restarted(path(), store);
    ASSERT_TRUE(restarted.load(u"qzv947", CodePage(0)).ok());
    ASSERT_EQ(restarted.count(), connections.size());
    for (int i = 0; i < connections.size(); ++i)
        EXPECT_EQ(restarted.connections().at(i).password, connections.at(i).password) << i;
}

// A password stored under the key of an earlier version moves to the row's
// own key at the first load; the old entry goes.
TEST_F(DatabaseListTest, PasswordsUnderTheOldKeyMove)
{
    {
        // The row is saved without a password, so the only password is the one under the old key.
        TDatabaseList list(path(), store);
        list.load(u"qzv947", CodePage(0));
        TDbConnection c = Live();
        c.password.clear();
        ASSERT_TRUE(list.add(c).ok);
    }
    const QString old = LegacyDatabaseSecretKey(Live().row());
    // The write result is ignored; MemorySecretStore keeps the entry for the load below.
    store.write(old, QStringLiteral("from before"), [](const SecretResult &) {});
    {
        TDatabaseList list(path(), store);
        bool ready = false;
        ASSERT_TRUE(list.load(u"qzv947", CodePage(0), [&] { ready = true; }).ok());
        EXPECT_TRUE(ready);
        EXPECT_EQ(list.connections().first().password, "from before");
    }
    // The first load moved the entry, and the third list then finds the password under the new key
    // alone.
    EXPECT_FALSE(store.contains(old));
    EXPECT_TRUE(store.contains(Live().secretKey()));
    TDatabaseList again(path(), store);
    ASSERT_TRUE(again.load(u"qzv947", CodePage(0)).ok());
    EXPECT_EQ(again.connections().first().password, "from before");
}

TEST_F(DatabaseListTest, WithoutAKeyringPasswordsLastForTheRunAndTheUserIsToldOnce)
{
    // With the store unavailable, passwords are kept in session memory, which SetUp and TearDown
    // clear.
    store.setAvailable(false);
    int told = 0;
    {
        TDatabaseList list(path(), store);
        list.noKeyring = [&](const QString &) { ++told; };
        list.load(u"qzv947", CodePage(0));
        TDbConnection a = Live();
        TDbConnection b = Live();
        b.name = QStringLiteral("second");
        ASSERT_TRUE(list.add(a).ok);
        ASSERT_TRUE(list.add(b).ok);
    }
    // Two adds without a keyring notify the user only once.
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(AnyFileContains("s3cret"));
    TDatabaseList again(path(), store);
    again.load(u"qzv947", CodePage(0));
    ASSERT_EQ(again.count(), 2);
    // The reloaded list still has the password from session memory within the same run, while the
    // file never held it.
    EXPECT_EQ(again.connections().at(1).password, "s3cret");
}

TEST_F(DatabaseListTest, OldEncipheredPasswordsMoveIntoTheStore)
{
    // "hunter2" enciphered with the default key, byte by byte.
    const QByteArray plain = "hunter2";
    const QByteArray key = "qzv947";
    QByteArray stored;
    for (int i = 0; i < plain.size(); ++i)
        stored += char(static_cast<unsigned char>(plain[i]) + static_cast<unsigned char>(key[i % key.size()]));
    // Decoded through code page 0 into the text that would have stood in the old XML attribute.
    const QString storedText = *CodePage(0).decode(stored);
    ASSERT_TRUE(WriteXmlList(XmlListKind::Databases, path(), {}).ok);
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A hand-written row puts that text in the password attribute, HTML-escaped for an XML
        // attribute value.
        file.write("<db><item name=\"old\" server=\"s\" username=\"u\" password=\"" + storedText.toHtmlEscaped().toUtf8()
                   + "\" db=\"d\" port=\"\"/></db>");
    }
    TDatabaseList list(path(), store);
    ASSERT_TRUE(list.load(u"qzv947", CodePage(0)).ok());
    EXPECT_EQ(list.connections().first().password, "hunter2");
    EXPECT_TRUE(store.contains(list.connections().first().secretKey()));
    const LoadResult<XmlRows> read = ReadXmlList(XmlListKind::Databases, path());
    ASSERT_TRUE(read.ok());
    // After moving the password into the store, the list rewrites the file with the password
    // column, index 3, left empty.
    EXPECT_TRUE(read.value.first().at(3).isEmpty());
}
