#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QTemporaryDir>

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
