#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>

TEST(HandOver, TextCarriesOneArgumentWholeAndSeveralAsLines)
{
    EXPECT_EQ(BuildHandOverText({"/home/u/my site/index.php"}), "/home/u/my site/index.php");
    EXPECT_EQ(BuildHandOverText({"/a.php", "/b.php"}), "/a.php\r\n/b.php\r\n");
}

TEST(HandOver, ReceiverSplitsOnlyWhenSeveralWereSent)
{
    const struct
    {
        quint32 count;
        QString text;
        QStringList paths;
    } cases[] = {
        {1, "/x/a b.php", {"/x/a b.php"}},
        {1, "/x/a\r\n", {"/x/a\r\n"}},  // one argument is taken whole
        {2, "/a.php\r\n/b.php\r\n", {"/a.php", "/b.php"}},
        {3, "/a\r/b\n/c", {"/a", "/b", "/c"}},
        {0, "", {}},
    };
    for (const auto &c : cases) {
        QStringList got;
        ProcessCopyDataParameters(c.count, c.text, [&](const QString &p) { got << p; });
        EXPECT_EQ(got, c.paths) << c.text.toStdString();
    }
    QStringList got;
    ProcessCommandLineParameters({"1", "2"}, [&](const QString &p) { got << p; });
    EXPECT_EQ(got, QStringList({"1", "2"}));
}

TEST(SingleInstance, OnlyTheFirstGuardHoldsTheInstance)
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    int argc = 0;
    QCoreApplication app(argc, nullptr);

    TSingleInstanceGuard first(QStringLiteral("{TEST-GUARD}"));
    EXPECT_FALSE(first.AlreadyRunning("TMainForm", {}));
    ASSERT_TRUE(first.StartListening());
    EXPECT_TRUE(first.SocketPath().startsWith(runtime.path()));

    TSingleInstanceGuard later(QStringLiteral("{TEST-GUARD}"));
    EXPECT_TRUE(later.AlreadyRunning("TMainForm", {}));
    EXPECT_EQ(later.LastHandOver(), TSingleInstanceGuard::HandOver::NoArguments);

    TSingleInstanceGuard other(QStringLiteral("{OTHER-GUARD}"));
    EXPECT_FALSE(other.AlreadyRunning("TMainForm", {}));
    qunsetenv("XDG_RUNTIME_DIR");
}

// Without XDG_RUNTIME_DIR the socket lives in "kestrix-<uid>" of the
// temporary folder, but only when that is a real folder of this user that
// nobody else can enter; otherwise the start goes on without the hand-over.
TEST(SingleInstance, TheFallbackFolderMustBePrivate)
{
    QTemporaryDir tmp, elsewhere;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", tmp.path().toUtf8());
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    const QString folder = tmp.path() + QStringLiteral("/kestrix-%1").arg(::getuid());
    auto mode = [&] { return QFileInfo(folder).permissions() & 0x7777; };
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                           | QFile::WriteUser | QFile::ExeUser;

    {  // missing: made private
        TSingleInstanceGuard guard(QStringLiteral("{TEST-GUARD}"));
        EXPECT_FALSE(guard.AlreadyRunning("TMainForm", {}));
        EXPECT_TRUE(guard.Unavailable().isEmpty());
        EXPECT_TRUE(guard.StartListening());
        EXPECT_TRUE(guard.SocketPath().startsWith(folder + "/"));
        EXPECT_EQ(mode(), ownerOnly);
    }
    {  // ours but open to all: closed again
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
        TSingleInstanceGuard guard(QStringLiteral("{TEST-GUARD}"));
        EXPECT_FALSE(guard.AlreadyRunning("TMainForm", {}));
        EXPECT_TRUE(guard.Unavailable().isEmpty());
        EXPECT_EQ(mode(), ownerOnly);
    }
    QDir(folder).removeRecursively();
    struct Case {
        const char *what;
        bool needsRoot;  // to give a folder away
        std::function<bool()> make;
    };
    const Case cases[] = {
        {"a link", false, [&] { return QFile::link(elsewhere.path(), folder); }},
        {"a file", false, [&] { QFile f(folder); return f.open(QIODevice::WriteOnly); }},
        {"another user's folder", true,
         [&] { return QDir().mkdir(folder) && ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0; }},
    };
    for (const Case &c : cases) {
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        if (c.needsRoot && ::getuid() != 0)
            continue;
        ASSERT_TRUE(c.make()) << c.what;
        TSingleInstanceGuard guard(QStringLiteral("{TEST-GUARD}"));
        EXPECT_FALSE(guard.AlreadyRunning("TMainForm", {"/a.php"})) << c.what;
        EXPECT_FALSE(guard.Unavailable().isEmpty()) << c.what;
        EXPECT_FALSE(guard.StartListening()) << c.what;
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << c.what;
    }
    QFile::remove(folder);
    QDir(folder).removeRecursively();
    qputenv("TMPDIR", oldTmp);
    if (oldTmp.isEmpty())
        qunsetenv("TMPDIR");
}
