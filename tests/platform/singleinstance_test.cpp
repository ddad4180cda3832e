#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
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

namespace {

struct RuntimeFolder {
    explicit RuntimeFolder(const QString &path) { qputenv("XDG_RUNTIME_DIR", path.toUtf8()); }
    ~RuntimeFolder() { qunsetenv("XDG_RUNTIME_DIR"); }
};

}  // namespace

// A lock naming another host (the machine was renamed, or /tmp is shared)
// is stale when its socket does not answer; one whose socket answers is an
// instance that runs.
TEST(SingleInstance, AnotherHostsLockIsStaleWhenItsSocketDoesNotAnswer)
{
    QTemporaryDir runtime;
    const RuntimeFolder env(runtime.path());
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    const QString lockPath = TSingleInstanceGuard(QStringLiteral("{TEST-GUARD}")).SocketPath() + ".lock";
    auto plantForeignLock = [&] {
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write("4242\nkestrix\nold-name-of-this-machine\n");
    };

    plantForeignLock();
    {
        TSingleInstanceGuard guard(QStringLiteral("{TEST-GUARD}"));
        EXPECT_FALSE(guard.AlreadyRunning("TMainForm", {}));
        EXPECT_TRUE(guard.StartListening());
        TSingleInstanceGuard later(QStringLiteral("{TEST-GUARD}"));
        EXPECT_TRUE(later.AlreadyRunning("TMainForm", {}));
    }

    // The instance that wrote the lock still runs and listens.
    QFile::remove(lockPath);
    plantForeignLock();
    QLocalServer running;
    QLocalServer::removeServer(lockPath.chopped(5));
    ASSERT_TRUE(running.listen(lockPath.chopped(5)));
    TSingleInstanceGuard guard(QStringLiteral("{TEST-GUARD}"));
    EXPECT_TRUE(guard.AlreadyRunning("TMainForm", {}));
}

// A runtime folder too deep for a socket's 108 bytes still gets one.
TEST(SingleInstance, ADeepRuntimeFolderStillListens)
{
    QTemporaryDir runtime;
    const QString deep = runtime.path() + "/" + QString(60, 'r') + "/" + QString(60, 'u');
    ASSERT_TRUE(QDir().mkpath(deep));
    const RuntimeFolder env(deep);
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    TSingleInstanceGuard first(QStringLiteral("{TEST-GUARD}"));
    EXPECT_FALSE(first.AlreadyRunning("TMainForm", {}));
    EXPECT_TRUE(first.StartListening()) << first.Unavailable().toStdString();
    EXPECT_LT(QFile::encodeName(first.SocketPath()).size(), 108);
    QLocalSocket socket;
    socket.connectToServer(TSingleInstanceGuard(QStringLiteral("{TEST-GUARD}")).SocketPath());
    EXPECT_TRUE(socket.waitForConnected(5000));
}

// A later start with files learns how the hand-over went: a first instance
// that cannot listen or does not answer (stopped, hung) leaves it to open
// them itself, and without waiting for every retry when one is mute; one
// that answers without a window to take them has not opened them.
TEST(SingleInstance, ALaterStartKnowsWhyItsFilesWereNotHandedOver)
{
    QTemporaryDir runtime;
    const RuntimeFolder env(runtime.path());
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    {  // holds the lock, never listens
        TSingleInstanceGuard first(QStringLiteral("{TEST-GUARD}"));
        ASSERT_FALSE(first.AlreadyRunning("TMainForm", {}));
        TSingleInstanceGuard later(QStringLiteral("{TEST-GUARD}"));
        later.SetRetryInterval(10);
        EXPECT_TRUE(later.AlreadyRunning("TMainForm", {"/a.php"}));
        EXPECT_EQ(later.LastHandOver(), TSingleInstanceGuard::HandOver::NoAnswer);
        EXPECT_FALSE(later.Unavailable().isEmpty());
    }
    {  // listens, but its thread never gets to answer
        TSingleInstanceGuard first(QStringLiteral("{TEST-GUARD}"));
        ASSERT_FALSE(first.AlreadyRunning("TMainForm", {}));
        ASSERT_TRUE(first.StartListening());
        TSingleInstanceGuard later(QStringLiteral("{TEST-GUARD}"));
        later.SetRetryInterval(10);
        later.SetReplyTime(200);
        EXPECT_TRUE(later.AlreadyRunning("TMainForm", {"/a.php"}));
        EXPECT_EQ(later.LastHandOver(), TSingleInstanceGuard::HandOver::NoAnswer);
        EXPECT_FALSE(later.Unavailable().isEmpty());
    }
    {  // answers from its own thread, but no window takes the files
        QThread thread;
        std::atomic<bool> listening = false;
        TSingleInstanceGuard *first = nullptr;  // lives and dies in `thread`
        QObject::connect(&thread, &QThread::started, [&] {
            first = new TSingleInstanceGuard(QStringLiteral("{TEST-GUARD}"));
            first->AlreadyRunning("TMainForm", {});
            listening = first->StartListening();
        });
        QObject::connect(&thread, &QThread::finished, [&] { delete first; });
        thread.start();
        for (int i = 0; i < 3000 && !listening; ++i)
            QThread::msleep(10);
        ASSERT_TRUE(listening);
        TSingleInstanceGuard later(QStringLiteral("{TEST-GUARD}"));
        later.SetRetryInterval(10);
        EXPECT_TRUE(later.AlreadyRunning("TMainForm", {"/a.php"}));
        EXPECT_EQ(later.LastHandOver(), TSingleInstanceGuard::HandOver::NotTaken);
        thread.quit();
        thread.wait();
    }
}
