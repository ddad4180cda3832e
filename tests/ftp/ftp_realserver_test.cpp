// The FTP client against servers nobody here wrote as well as the test
// server: Debian's vsftpd (plain and TLS-only) beside pyftpdlib, with data
// connections cut short by a proxy that tells neither side. A transfer that
// moved fewer bytes than the file holds must fail, never be reported done.

#include "ftp/ftpbatch.h"
#include "ftp/ftpclient.h"
#include "ftp/ftpconnection.h"
#include "ftp/ftperror.h"
#include "ftp/ftpfolderupload.h"
#include "ftp/ftplogger.h"
#include "ftp/ftpstore.h"
#include "ftp/ftptrust.h"
#include "ftptestfiles.h"
#include "ftptestserver.h"
#include "vsftpdtestserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

namespace {

// Runs the FTP client end to end against pyftpdlib and vsftpd, each test once per server kind. The
// parameterized fixture starts the chosen server over a temporary root and points FtpClient at it.
// On request it puts a second test server in between as a proxy that cuts data connections after a
// fixed byte count. Logger lines are collected so tests can look for exact phrases, and command
// counts come from each server's own log. A second fixture runs vsftpd with and without required
// TLS to check certificate questions and refusal messages.
[[maybe_unused]] auto *const g_app = ::testing::AddGlobalTestEnvironment(new kxtest::CoreApplicationEnvironment);

using kxtest::RandomBytes;
using kxtest::ReadFile;
using kxtest::WriteFile;

enum class ServerKind
{
    Pyftpdlib,
    Vsftpd,
};

std::string KindName(const ::testing::TestParamInfo<ServerKind> &info)
{
    // Gives each parameterized test instance a readable suffix instead of a number.
    return info.param == ServerKind::Vsftpd ? "vsftpd" : "pyftpdlib";
}

// One server of either kind, and a cutting proxy in front of it on demand.
class RealServerTest : public ::testing::TestWithParam<ServerKind>
{
protected:
    void SetUp() override
    {
        logger.SetOnLog([this](QObject *, TLogLevel level, const QString &message) {
            // Each line is the numeric level, a space and the message; Log() joins them for the
            // searches below.
            lines << QString::number(level) + u' ' + message;
        });
        client.Host = QStringLiteral("127.0.0.1");
        client.ConnectTimeout = client.ReplyTimeout = client.DataTimeout = 15000;
        // The pub folder is created before any server starts so it exists as the served tree.
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("pub")));
    }

    void StartServer(bool tls = false)
    {
        QString error;
        if (GetParam() == ServerKind::Vsftpd) {
            // GTEST_SKIP here only returns from StartServer, so each test checks IsSkipped() right
            // after the call.
            if (!kxtest::VsftpdTestServer::Installed())
                GTEST_SKIP() << "vsftpd is not installed (scripts/install-deps.sh installs it)";
            ASSERT_TRUE(vsftpd.Start(root.path(), tls, &error)) << "vsftpd could not be started: " << error.toStdString();
            client.Port = vsftpd.Port();
            client.Username = QStringLiteral("anonymous");
            client.Password = QStringLiteral("kestrix@example.org");
        } else {
            // pyftpdlib gets user "test" with password "pw" and writes received commands to
            // commands.log, which CommandsReceived counts.
            ASSERT_TRUE(pyftpdlib.Start(root.path(),
                                        {QStringLiteral("--password"), QStringLiteral("pw"), QStringLiteral("--log"),
                                         logs.filePath(QStringLiteral("commands.log"))},
                                        &error))
                << error.toStdString();
            client.Port = pyftpdlib.Port();
            client.Username = QStringLiteral("test");
            client.Password = QStringLiteral("pw");
        }
        // The real server's port is kept because CutDataAfter changes client.Port to the proxy's
        // port.
        serverPort = client.Port;
    }

    // Data connections through the proxy pass cutAfter bytes.
    void CutDataAfter(qint64 cutAfter)
    {
        QString error;
        ASSERT_TRUE(proxy.StartCutProxy(serverPort, cutAfter, &error)) << error.toStdString();
        // From here on the client connects to the proxy, which forwards to serverPort.
        client.Port = proxy.Port();
    }

    QString Remote(const QString &name) const { return root.filePath(QStringLiteral("pub/") + name); }
    // The remote path of the served root's "pub" (vsftpd cannot make the
    // served folder its "/" when it runs unprivileged).
    QString Pub() const
    {
        return (GetParam() == ServerKind::Vsftpd ? kxtest::VsftpdTestServer::Base(root.path()) : QString()) +
               QStringLiteral("/pub");
    }
    QString Local(const QString &name) const { return local.filePath(name); }
    QString Log() const { return lines.join(u'\n'); }
    // How many commands of the verb the server received.
    qsizetype CommandsReceived(const char *verb) const
    {
        if (GetParam() == ServerKind::Vsftpd)
            return vsftpd.ProtocolLog().count(QByteArray("\"") + verb + ' ');
        QFile file(logs.filePath(QStringLiteral("commands.log")));
        // A newline is put in front so a command on the first line also matches "\nVERB "; an
        // unreadable log gives -1, which no expected count equals.
        return file.open(QIODevice::ReadOnly) ? ('\n' + file.readAll()).count(QByteArray("\n") + verb + ' ') : -1;
    }

    QTemporaryDir root;
    QTemporaryDir local;
    QTemporaryDir logs;
    kxtest::FtpTestServer pyftpdlib;
    kxtest::VsftpdTestServer vsftpd;
    kxtest::FtpTestServer proxy;
    quint16 serverPort = 0;
    QObject owner;
    // The logger belongs to owner, and the connection uses both the logger and the client. Members
    // are built in the order shown and destroyed in reverse, so the connection goes before the
    // objects it uses.
    TLogger logger{&owner};
    QStringList lines;
    FtpClient client;
    TFtpConnection connection{&logger, &client};
};

INSTANTIATE_TEST_SUITE_P(Servers, RealServerTest, ::testing::Values(ServerKind::Pyftpdlib, ServerKind::Vsftpd),
                         KindName);

TEST_P(RealServerTest, ACutDownloadFailsAndLeavesNoFileUnderTheName)
{
    StartServer();
    if (IsSkipped())
        return;
    // 3 MiB is 3145728 bytes; cut at 1000000, the log must report "1000000 of 3145728 bytes".
    const QByteArray big = RandomBytes(3 * 1024 * 1024, 7);
    ASSERT_TRUE(WriteFile(Remote(QStringLiteral("big.bin")), big));
    ASSERT_TRUE(WriteFile(Remote(QStringLiteral("tree/a.txt")), "whole"));
    ASSERT_TRUE(WriteFile(Remote(QStringLiteral("tree/b.bin")), big));
    CutDataAfter(1000000);
    ASSERT_TRUE(connection.Connect(Pub())) << Log().toStdString();
    ASSERT_EQ(connection.GetCurrentDir(), Pub());

    // A single download: nothing under the name, an old file kept whole.
    EXPECT_FALSE(connection.GetFile(QStringLiteral("big.bin"), Local(QStringLiteral("new.bin")))) << Log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(Local(QStringLiteral("new.bin"))));
    EXPECT_TRUE(Log().contains(QStringLiteral("1000000 of 3145728 bytes"))) << Log().toStdString();
    ASSERT_TRUE(WriteFile(Local(QStringLiteral("old.bin")), "old content"));
    EXPECT_FALSE(connection.GetFile(QStringLiteral("big.bin"), Local(QStringLiteral("old.bin"))));
    EXPECT_EQ(ReadFile(Local(QStringLiteral("old.bin"))), QByteArray("old content"));
    // Only old.bin remains, so a failed download leaves no partial or temporary file behind.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.bin")});

    // A folder download stops at the cut file and says so.
    auto shared = std::shared_ptr<TFtpConnection>(&connection, [](TFtpConnection *) {});
    TFtpFileCollector collector;
    collector.SetFtp(&client);
    ASSERT_TRUE(collector.Collect(QStringLiteral("tree"), QString())) << collector.LastError().toStdString();
    TFtpFileDownloader downloader;
    downloader.SetConnection(shared);
    downloader.SetLocalDir(Local(QStringLiteral("down")));
    QDir().mkpath(Local(QStringLiteral("down")));
    downloader.Download(collector);
    EXPECT_TRUE(Log().contains(QStringLiteral("Failed to get ") + Pub() + QStringLiteral("/tree/b.bin")))
        << Log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(Local(QStringLiteral("down/tree/b.bin"))));
    // The last log line must not report the batch as finished.
    EXPECT_FALSE(lines.last().endsWith(QStringLiteral(" Ready")));

    // The remote document's fetch refuses the part as well.
    EXPECT_THROW(RetrieveRemoteFile(client, Pub() + QStringLiteral("/big.bin")), FtpError);
}

TEST_P(RealServerTest, AFolderOfManySmallFilesDownloadsWholeOverOneLogin)
{
    StartServer();
    if (IsSkipped())
        return;
    QMap<QString, QByteArray> files;
    for (int i = 0; i < 120; ++i) {
        // Odd i go to many/sub/ and even i to many/; a size of 100 + (i * 137) % 4000 gives, for i
        // = 1, 237 bytes.
        const QString name = QStringLiteral("many/%1file%2.php").arg(i % 2 ? QStringLiteral("sub/") : QString()).arg(i);
        files.insert(name, RandomBytes(100 + (i * 137) % 4000, quint32(i)));
        ASSERT_TRUE(WriteFile(Remote(name), files[name]));
    }
    ASSERT_TRUE(WriteFile(Remote(QStringLiteral("many/empty.txt")), QByteArray()));
    // An empty file is included, so 121 files must arrive whole.
    files.insert(QStringLiteral("many/empty.txt"), QByteArray());
    ASSERT_TRUE(connection.Connect(Pub())) << Log().toStdString();

    auto shared = std::shared_ptr<TFtpConnection>(&connection, [](TFtpConnection *) {});
    TFtpFileCollector collector(&client);
    ASSERT_TRUE(collector.Collect(QStringLiteral("many"), QString())) << collector.LastError().toStdString();
    TFtpFileDownloader downloader;
    downloader.SetConnection(shared);
    downloader.SetLocalDir(local.path());
    downloader.Download(collector);
    EXPECT_TRUE(downloader.Failures().isEmpty()) << downloader.Failures().join(u'\n').toStdString();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        EXPECT_EQ(ReadFile(Local(it.key())), it.value()) << it.key().toStdString();

    // One login for the walk and every file; the walk's listing gave the
    // sizes, so no file costs a SIZE round trip.
    EXPECT_EQ(CommandsReceived("USER"), 1);
    EXPECT_EQ(CommandsReceived("RETR"), files.size());
    EXPECT_EQ(CommandsReceived("SIZE"), 0);

    // A file that grew after the walk still arrives whole: only then is
    // its size asked.
    const QString grown = QStringLiteral("many/sub/file1.php");
    files[grown] = RandomBytes(9000, 99);
    ASSERT_TRUE(WriteFile(Remote(grown), files[grown]));
    downloader.SetLocalDir(Local(QStringLiteral("again")));
    ASSERT_TRUE(QDir().mkpath(Local(QStringLiteral("again"))));
    downloader.Download(collector);
    EXPECT_TRUE(downloader.Failures().isEmpty()) << downloader.Failures().join(u'\n').toStdString();
    EXPECT_EQ(ReadFile(Local(QStringLiteral("again/") + grown)), files[grown]);
    // The count covers the whole run, so this single SIZE was asked for the grown file alone.
    EXPECT_EQ(CommandsReceived("SIZE"), 1);
}

TEST_P(RealServerTest, ACutUploadFails)
{
    StartServer();
    if (IsSkipped())
        return;
    // 2000000 bytes cut after 1000 gives "1000 of 2000000 bytes" in the log.
    const QByteArray big = RandomBytes(2 * 1000 * 1000, 8);
    ASSERT_TRUE(WriteFile(Local(QStringLiteral("up.bin")), big));
    ASSERT_TRUE(WriteFile(Local(QStringLiteral("site/index.php")), "<?php echo 1;"));
    ASSERT_TRUE(WriteFile(Local(QStringLiteral("site/big.bin")), big));
    CutDataAfter(1000);
    ASSERT_TRUE(connection.Connect(Pub())) << Log().toStdString();
    ASSERT_EQ(connection.GetCurrentDir(), Pub());

    EXPECT_FALSE(connection.PutFileAs(Local(QStringLiteral("up.bin")), QStringLiteral("up.bin"))) << Log().toStdString();
    EXPECT_TRUE(Log().contains(QStringLiteral("1000 of 2000000 bytes"))) << Log().toStdString();

    // The batch upload stops there.
    auto shared = std::shared_ptr<TFtpConnection>(&connection, [](TFtpConnection *) {});
    TFtpFileUploader uploader;
    uploader.SetConnection(shared);
    // The local path is passed with a CRLF line end.
    uploader.Upload(Local(QStringLiteral("up.bin")) + QStringLiteral("\r\n"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Failed to put up.bin"))) << Log().toStdString();

    // The folder upload says which file failed and goes on.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("pub/site")));
    TFtpFolderUpload upload(Local(QStringLiteral("site")), Pub() + QStringLiteral("/site"), {});
    upload.Run(client, {}, {});
    const QString folderLog = upload.TakeLogLines().join(u'\n');
    EXPECT_TRUE(folderLog.contains(QStringLiteral("Uploading file \"%1/site/big.bin\"... failed! Error: ").arg(Pub())))
        << folderLog.toStdString();
    // index.php still uploads after big.bin fails.
    EXPECT_TRUE(folderLog.contains(QStringLiteral("Uploading file \"%1/site/index.php\"... done!").arg(Pub())))
        << folderLog.toStdString();
}

} // namespace

namespace {

// vsftpd with TLS required, and a site that asks for TLS from a server
// without it: nothing travels in clear text, and each says why.
class VsftpdTlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp means the test body is not run.
        if (!kxtest::VsftpdTestServer::Installed())
            GTEST_SKIP() << "vsftpd is not installed (scripts/install-deps.sh installs it)";
        client.Host = QStringLiteral("127.0.0.1");
        client.Username = QStringLiteral("anonymous");
        client.Password = QStringLiteral("kestrix@example.org");
        client.ConnectTimeout = client.ReplyTimeout = client.DataTimeout = 15000;
        // One trust object serves every connect of this client, so a certificate accepted once is
        // not asked about again.
        client.Trust = &trust;
        client.OnCertificateQuestion = [this](const FtpCertificateQuestion &question) {
            ++questions;
            return question.host == u"127.0.0.1" && !question.errors.isEmpty();
        };
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("pub")));
    }

    void Start(bool tls)
    {
        QString error;
        ASSERT_TRUE(server.Start(root.path(), tls, &error)) << "vsftpd could not be started: " << error.toStdString();
        client.Port = server.Port();
    }

    QTemporaryDir root;
    QTemporaryDir local;
    kxtest::VsftpdTestServer server;
    FtpCertificateTrust trust;
    int questions = 0;
    QObject owner;
    TLogger logger{&owner};
    FtpClient client;
    // Declared after the client and logger, so it is destroyed before them.
    TFtpConnection connection{&logger, &client};
};

TEST_F(VsftpdTlsTest, TlsRequiredOnBothSidesMovesFilesAfterOneQuestion)
{
    Start(true);
    client.Security = FtpSecurity::ExplicitTls;
    ASSERT_TRUE(connection.Connect(kxtest::VsftpdTestServer::Base(root.path()) + QStringLiteral("/pub")))
        << connection.LastError().toStdString();
    EXPECT_EQ(questions, 1);
    const QByteArray bytes = RandomBytes(700000, 9);
    ASSERT_TRUE(WriteFile(local.filePath(QStringLiteral("a.bin")), bytes));
    ASSERT_TRUE(connection.PutFileAs(local.filePath(QStringLiteral("a.bin")), QStringLiteral("a.bin")))
        << connection.LastError().toStdString();
    EXPECT_EQ(ReadFile(root.filePath(QStringLiteral("pub/a.bin"))), bytes);
    ASSERT_TRUE(connection.GetFile(QStringLiteral("a.bin"), local.filePath(QStringLiteral("b.bin"))))
        << connection.LastError().toStdString();
    EXPECT_EQ(ReadFile(local.filePath(QStringLiteral("b.bin"))), bytes);
    // The server's pub folder holds only a.bin; b.bin was written locally.
    EXPECT_EQ(client.List().size(), 1);
    connection.Disconnect();
    ASSERT_TRUE(connection.Connect(QString()));
    // After disconnecting and connecting again, the certificate is not asked about again.
    EXPECT_EQ(questions, 1); // remembered
}

TEST_F(VsftpdTlsTest, EachSideRefusesTheOtherInWords)
{
    Start(true);
    // A plain-text login to a server that requires TLS must fail with a message that mentions
    // encryption.
    client.Security = FtpSecurity::None;
    EXPECT_FALSE(connection.Connect(QString()));
    EXPECT_TRUE(connection.LastError().contains(QStringLiteral("encryption"))) << connection.LastError().toStdString();
    // The same server object is stopped and started again, this time without TLS.
    server.Stop();

    Start(false);
    client.Security = FtpSecurity::ExplicitTls;
    EXPECT_FALSE(connection.Connect(QString()));
    EXPECT_TRUE(connection.LastError().startsWith(QStringLiteral("The server does not offer TLS")))
        << connection.LastError().toStdString();
    // Neither refusal asks a certificate question.
    EXPECT_EQ(questions, 0);
}

} // namespace
