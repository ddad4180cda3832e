// The FTP client, connection and batch transfers against a real pyftpdlib
// server on 127.0.0.1.

#include "ftp/ftpbatch.h"
#include "ftp/ftpclient.h"
#include "ftp/ftpconnection.h"
#include "ftp/ftperror.h"
#include "ftp/ftplogger.h"
#include "ftp/ftpoptions.h"
#include "ftp/ftpsession.h"
#include "ftp/ftptrust.h"
#include "ftptestfiles.h"
#include "ftptestserver.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <thread>

#include <sys/stat.h>

namespace {

// Registered once at static initialisation so that gtest sets the environment up before any test
// runs. gtest takes ownership of the environment, and the pointer is kept only so that the call is
// made.
[[maybe_unused]] auto *const g_app = ::testing::AddGlobalTestEnvironment(new kxtest::CoreApplicationEnvironment);

// StartServer always hands this to the server with --password, and several tests check that it
// never shows up in the captured log.
const QString kPassword = QStringLiteral("pa55-w0rd");

using kxtest::RandomBytes;
using kxtest::ReadFile;
using kxtest::WriteFile;

// Lists every file under folder, including hidden and system ones, as sorted paths relative to
// folder, for example "top/sub/b.txt". Sorting lets tests compare against a fixed list whatever
// order the iterator walks in. Directories, including empty ones, are never listed.
QStringList FilesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Each test gets a fresh server root, a fresh local folder and a fresh log. Members are built in
// declaration order, so owner, logger and client already exist when connection is given pointers
// to them, and connection is destroyed first.
class FtpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stores each message as its numeric level, a space and the text, for example "1 230 Login
        // successful.", which is the form every Logged and lines comparison below uses.
        logger.SetOnLog([this](QObject *, TLogLevel level, const QString &message) {
            lines << QString::number(level) + u' ' + message;
        });
        client.Host = QStringLiteral("127.0.0.1");
        client.Username = QStringLiteral("test");
        client.Password = kPassword;
        // One generous limit for all three waits keeps slow machines from failing.
        // TimeLimitsEndASilentServer lowers ReplyTimeout on its own.
        client.ConnectTimeout = client.ReplyTimeout = client.DataTimeout = 15000;
    }

    // The password is always appended, so callers pass only the extra server switches. A failed
    // ASSERT here returns only from this helper, not from the test. The port is read after Start
    // because the server chooses it.
    void StartServer(QStringList options = {})
    {
        QString error;
        options << QStringLiteral("--password") << kPassword;
        ASSERT_TRUE(server.Start(root.path(), options, &error)) << error.toStdString();
        client.Port = server.Port();
    }

    QString Remote(const QString &name) const { return root.filePath(name); }
    QString Local(const QString &name) const { return local.filePath(name); }
    // Logged needs a whole captured line to match exactly, while LogMentions looks for a substring
    // anywhere in the joined log.
    bool Logged(const QString &line) const { return lines.contains(line); }
    QString Log() const { return lines.join(u'\n'); }
    bool LogMentions(const QString &text) const { return Log().contains(text); }

    QTemporaryDir root;
    QTemporaryDir local;
    kxtest::FtpTestServer server;
    QObject owner;
    TLogger logger{&owner};
    QStringList lines;
    FtpClient client;
    TFtpConnection connection{&logger, &client};
};

TEST_F(FtpServerTest, LoginLogsGreetingAndReplyButNeverThePassword)
{
    StartServer();
    QDir(root.path()).mkpath(QStringLiteral("pub/sub"));
    // The argument is the initial working directory that Connect changes into after login.
    ASSERT_TRUE(connection.Connect(QStringLiteral("/pub/sub")));
    EXPECT_TRUE(connection.Connected());
    EXPECT_TRUE(Logged(QStringLiteral("1 220 Kestrix test server ready."))) << Log().toStdString();
    EXPECT_TRUE(Logged(QStringLiteral("1 230 Login successful."))) << Log().toStdString();
    // The captured line has the "1 " level prefix followed by the connection's own message.
    EXPECT_TRUE(Logged(QStringLiteral("1 Setting working directory to /pub/sub")));
    EXPECT_EQ(connection.GetCurrentDir(), QStringLiteral("/pub/sub"));
    EXPECT_TRUE(connection.ChangeDir(QStringLiteral("..")));
    EXPECT_TRUE(Logged(QStringLiteral("1 Returning to parent directory")));
    EXPECT_EQ(connection.GetCurrentDir(), QStringLiteral("/pub"));
    // A relative name that does not exist on the server makes ChangeDir return false.
    EXPECT_FALSE(connection.ChangeDir(QStringLiteral("nowhere")));
    // Checks the whole log, including the USER/PASS exchange.
    EXPECT_FALSE(LogMentions(kPassword));
    connection.Disconnect();
    EXPECT_FALSE(connection.Connected());
}

TEST_F(FtpServerTest, WrongPasswordFailsWithTheServersWords)
{
    StartServer();
    client.Password = QStringLiteral("wrong-one");
    // An empty initial directory means no directory change after login.
    EXPECT_FALSE(connection.Connect(QString()));
    EXPECT_FALSE(connection.Connected());
    // Login failure is logged at level 3 in the connection's own words.
    EXPECT_TRUE(Logged(QStringLiteral("3 Authentication failed."))) << Log().toStdString();
    // The rejected password must not leak into the log either.
    EXPECT_FALSE(LogMentions(QStringLiteral("wrong-one")));
}

TEST_F(FtpServerTest, FilesAndBuffersTravelByteForByte)
{
    StartServer();
    ASSERT_TRUE(connection.Connect(QString()));
    // 3 MiB plus 17 bytes, so the size is not a whole number of mebibytes.
    const QByteArray data = RandomBytes(3 * 1024 * 1024 + 17);
    ASSERT_TRUE(WriteFile(Local(QStringLiteral("up.bin")), data));
    // The stored name contains a space, so it must reach the server as one argument.
    ASSERT_TRUE(connection.PutFileAs(Local(QStringLiteral("up.bin")), QStringLiteral("stored name.bin")));
    EXPECT_EQ(ReadFile(Remote(QStringLiteral("stored name.bin"))), data);
    ASSERT_TRUE(connection.GetFile(QStringLiteral("stored name.bin"), Local(QStringLiteral("down.bin"))));
    EXPECT_EQ(ReadFile(Local(QStringLiteral("down.bin"))), data);

    // Memory buffers, as remote documents use them, with the work events.
    QByteArray text("<?php\necho 1;\n");
    QBuffer source(&text);
    source.open(QIODevice::ReadOnly);
    // begun starts at -1 so that a missing OnWorkBegin call fails the check. ended counts the end
    // events from both Put and Get.
    qint64 begun = -1, worked = 0;
    int ended = 0;
    client.OnWorkBegin = [&](FtpWorkMode, qint64 maximum) { begun = maximum; };
    client.OnWork = [&](FtpWorkMode, qint64 count) { worked = count; };
    client.OnWorkEnd = [&](FtpWorkMode) { ++ended; };
    client.Put(source, QStringLiteral("doc.php"));
    // For the upload, the maximum reported at work begin is the buffer's byte count.
    EXPECT_EQ(begun, text.size());
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    client.Get(QStringLiteral("doc.php"), target);
    EXPECT_EQ(target.data(), text);
    // worked holds the last count from the download, which must equal the full size.
    EXPECT_EQ(worked, text.size());
    // One end event comes from Put and one from Get.
    EXPECT_EQ(ended, 2);

    // ASCII mode: the server keeps its own line ends, we get ours back.
    client.SetTransferType(FtpTransferType::Ascii);
    // The first Put read source to its end, so it is rewound before being sent again.
    source.seek(0);
    client.Put(source, QStringLiteral("ascii.php"));
    QBuffer back;
    back.open(QIODevice::WriteOnly);
    client.Get(QStringLiteral("ascii.php"), back);
    // Text with LF line ends must come back unchanged after an ASCII round trip.
    EXPECT_EQ(back.data(), text);
}

TEST_F(FtpServerTest, FailedOrRefusedDownloadKeepsTheLocalFile)
{
    StartServer();
    ASSERT_TRUE(WriteFile(Remote(QStringLiteral("new.txt")), "new"));
    ASSERT_TRUE(WriteFile(Local(QStringLiteral("keep.txt")), "old"));
    ASSERT_TRUE(connection.Connect(QString()));

    // A download of a missing remote file fails and must not touch the existing local file.
    EXPECT_FALSE(connection.GetFile(QStringLiteral("missing.txt"), Local(QStringLiteral("keep.txt"))));
    EXPECT_EQ(ReadFile(Local(QStringLiteral("keep.txt"))), QByteArray("old"));

    // Refusing the overwrite still counts as success (true), but the local file keeps "old".
    connection.OnConfirmOverwrite = [](const QString &message) {
        EXPECT_TRUE(message.startsWith(QStringLiteral("File \"")));
        return false;
    };
    lines.clear();
    EXPECT_TRUE(connection.GetFile(QStringLiteral("new.txt"), Local(QStringLiteral("keep.txt"))));
    EXPECT_EQ(ReadFile(Local(QStringLiteral("keep.txt"))), QByteArray("old"));
    // The exact log: the request, the target path, and the skip message. No transfer lines appear.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1 Get new.txt"), QStringLiteral("1 -> ") + Local(QStringLiteral("keep.txt")),
                                  QStringLiteral("1 Skipping \"new.txt\" (file already exists)")}));

    connection.OnConfirmOverwrite = [](const QString &) { return true; };
    EXPECT_TRUE(connection.GetFile(QStringLiteral("new.txt"), Local(QStringLiteral("keep.txt"))));
    EXPECT_EQ(ReadFile(Local(QStringLiteral("keep.txt"))), QByteArray("new"));
    // After a real overwrite, only the target remains in the folder.
    EXPECT_EQ(FilesUnder(local.path()), QStringList{QStringLiteral("keep.txt")}); // no temporary file left

    // A pipe (or a link to a device) is not replaced by the download.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Local(QStringLiteral("pipe"))).constData(), 0600), 0);
    EXPECT_FALSE(connection.GetFile(QStringLiteral("new.txt"), Local(QStringLiteral("pipe"))));
    // The pipe is still not a regular file, so the download did not replace it.
    EXPECT_FALSE(QFileInfo(Local(QStringLiteral("pipe"))).isFile());
}

// One row of the verification matrix. hashes is the comma list passed to --hashes, and an empty
// string means the option is left out. wrongDigest adds --wrong-digest. line is the log line
// expected once per transfer. succeeds is the expected result of both PutFile and GetFile.
struct VerifyCase
{
    const char *hashes;
    bool wrongDigest;
    const char *line; // "" = no verification lines
    bool succeeds;
};

class VerificationTest : public FtpServerTest, public ::testing::WithParamInterface<VerifyCase>
{
};

TEST_P(VerificationTest, PutAndGet)
{
    const VerifyCase &c = GetParam();
    QStringList options;
    if (*c.hashes)
        options << QStringLiteral("--hashes") << QString::fromUtf8(c.hashes);
    if (c.wrongDigest)
        options << QStringLiteral("--wrong-digest");
    StartServer(options);
    ASSERT_TRUE(connection.Connect(QString()));
    // Verification is offered exactly when the server was given any hash command.
    EXPECT_EQ(connection.CanVerify(), *c.hashes != 0);
    const QByteArray data = RandomBytes(300000);
    ASSERT_TRUE(WriteFile(Local(QStringLiteral("a.bin")), data));
    // b.bin starts with known content, so a rejected download can be told apart from an accepted
    // one.
    ASSERT_TRUE(WriteFile(Local(QStringLiteral("b.bin")), "old"));

    EXPECT_EQ(connection.PutFile(Local(QStringLiteral("a.bin"))), c.succeeds);
    EXPECT_EQ(connection.GetFile(QStringLiteral("a.bin"), Local(QStringLiteral("b.bin"))), c.succeeds);
    // A download that fails verification leaves the local file as it was.
    EXPECT_EQ(ReadFile(Local(QStringLiteral("b.bin"))), c.succeeds ? data : QByteArray("old"));

    const QString line = QString::fromUtf8(c.line);
    // Two "Verifying" lines are expected, one for the upload and one for the download, or none
    // when the server offers no hash.
    EXPECT_EQ(int(lines.count(QStringLiteral("1 Verifying transfer integrity ..."))), line.isEmpty() ? 0 : 2);
    if (!line.isEmpty())
        EXPECT_EQ(int(lines.count(line)), 2) << Log().toStdString();
}

// The first three rows check that each hash command works on its own and in the list. The two
// wrong-digest rows must log a level 2 failure and make both transfers return false. The last row,
// with no hashes, checks that transfers succeed without verification.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerificationTest,
    ::testing::Values(VerifyCase{"XSHA1,XMD5,XCRC", false, "1 Transfer integrity verification successful!", true},
                      VerifyCase{"XMD5", false, "1 Transfer integrity verification successful!", true},
                      VerifyCase{"XCRC", false, "1 Transfer integrity verification successful!", true},
                      VerifyCase{"XSHA1", true, "2 Transfer integrity verification FAILED!", false},
                      VerifyCase{"XCRC", true, "2 Transfer integrity verification FAILED!", false},
                      VerifyCase{"", false, "", true}));

TEST_F(FtpServerTest, LineBreakInANameIsRefusedBeforeAnythingIsSent)
{
    StartServer();
    ASSERT_TRUE(WriteFile(Remote(QStringLiteral("b.txt")), "b"));
    ASSERT_TRUE(WriteFile(Remote(QStringLiteral("c.txt")), "c"));
    ASSERT_TRUE(connection.Connect(QString()));
    // The CR LF and LF variants would smuggle a second command, DELE c.txt, onto the control line.
    // The third embeds a NUL character.
    for (const QString &name : {QStringLiteral("b.txt\r\nDELE c.txt"), QStringLiteral("b.txt\nDELE c.txt"),
                                QStringLiteral("b.txt") + QChar(0) + QStringLiteral("x")}) {
        EXPECT_FALSE(connection.DeleteFile(name));
        EXPECT_FALSE(connection.Rename(QStringLiteral("b.txt"), name));
        EXPECT_FALSE(connection.MakeDir(name));
    }
    // Both files still exist, so neither the smuggled DELE nor the delete of b.txt reached the
    // server.
    EXPECT_TRUE(QFile::exists(Remote(QStringLiteral("b.txt"))));
    EXPECT_TRUE(QFile::exists(Remote(QStringLiteral("c.txt"))));
    EXPECT_TRUE(LogMentions(QStringLiteral("line break")));
    // Still in step with the server.
    EXPECT_TRUE(connection.DeleteFile(QStringLiteral("c.txt")));
    EXPECT_FALSE(QFile::exists(Remote(QStringLiteral("c.txt"))));
}

TEST_F(FtpServerTest, PassiveReplyNamingAnotherHostStillUsesTheServer)
{
    StartServer({QStringLiteral("--masquerade"), QStringLiteral("10.11.12.13")});
    ASSERT_TRUE(connection.Connect(QString()));
    ASSERT_TRUE(WriteFile(Remote(QStringLiteral("x.txt")), "through the control peer"));
    // The download works even though the advertised address is not the server's, so the data
    // connection goes to the peer of the control connection.
    ASSERT_TRUE(connection.GetFile(QStringLiteral("x.txt"), Local(QStringLiteral("x.txt"))));
    EXPECT_EQ(ReadFile(Local(QStringLiteral("x.txt"))), QByteArray("through the control peer"));
    // The reply did name the other address.
    EXPECT_TRUE(client.Quote(QStringLiteral("PASV")).Text().contains(QStringLiteral("10,11,12,13")));
}

TEST_F(FtpServerTest, ActiveModeAcceptsOnlyTheServer)
{
    StartServer();
    // Turning Passive off selects active mode, where the server connects back to the client for
    // each data transfer.
    client.Passive = false;
    ASSERT_TRUE(connection.Connect(QString()));
    const QByteArray data = RandomBytes(200000);
    ASSERT_TRUE(WriteFile(Local(QStringLiteral("a.bin")), data));
    ASSERT_TRUE(connection.PutFile(Local(QStringLiteral("a.bin"))));
    ASSERT_TRUE(connection.GetFile(QStringLiteral("a.bin"), Local(QStringLiteral("b.bin"))));
    EXPECT_EQ(ReadFile(Local(QStringLiteral("b.bin"))), data);
    // The remote root holds only the uploaded a.bin, because b.bin is written locally.
    EXPECT_EQ(client.List().size(), 1);
}

TEST_F(FtpServerTest, ListingsOfEachKind)
{
    QDir(root.path()).mkpath(QStringLiteral("folder"));
    ASSERT_TRUE(WriteFile(Remote(QStringLiteral("with space.txt")), "12345"));
    // A symbolic link to a directory, which each listing format must report as a directory.
    ASSERT_TRUE(QFile::link(QStringLiteral("folder"), Remote(QStringLiteral("linkdir"))));
    // Restarts the server for each format: the default, --no-mlsd, and --dos. The first Stop runs
    // before any Start.
    for (const char *mode : {"", "--no-mlsd", "--dos"}) {
        SCOPED_TRACE(mode);
        server.Stop();
        StartServer(*mode ? QStringList{QString::fromUtf8(mode)} : QStringList{});
        ASSERT_TRUE(connection.Connect(QString()));
        QHash<QString, FtpListEntry> byName;
        for (const FtpListEntry &e : client.List())
            byName.insert(e.name, e);
        // Expects folder, the text file and the link. On failure, the raw listing text is printed.
        ASSERT_EQ(byName.size(), 3) << QString::fromUtf8(client.LastListing()).toStdString();
        EXPECT_TRUE(byName[QStringLiteral("folder")].isDirectory());
        EXPECT_EQ(byName[QStringLiteral("with space.txt")].size, 5);
        EXPECT_FALSE(byName[QStringLiteral("with space.txt")].isDirectory());
        EXPECT_TRUE(byName[QStringLiteral("linkdir")].isDirectory());
        if (QByteArray(mode) == "--no-mlsd") {
            // Only the Unix listing tells links apart.
            const TExtraFileData data = CreateExtraFileData(byName[QStringLiteral("linkdir")]);
            EXPECT_TRUE(data.IsDirectory && data.IsLink);
            // Unix-style permission text begins with "d" for a directory.
            EXPECT_EQ(byName[QStringLiteral("folder")].permissions.left(1), QStringLiteral("d"));
        }
        connection.Disconnect();
    }
}

TEST_F(FtpServerTest, TimeLimitsEndASilentServer)
{
    // With no event loop running, the kernel still completes connections into the listen backlog,
    // so Connect succeeds at the TCP level and then waits for a greeting that never comes.
    QTcpServer silent; // accepts (through the backlog) and never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    client.Port = silent.serverPort();
    // A short reply limit makes Connect give up long before the 5 s bound checked below.
    client.ReplyTimeout = 300;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(connection.Connect(QString()));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(LogMentions(QStringLiteral("Timed out"))) << Log().toStdString();
}

TEST_F(FtpServerTest, AbortStopsATransferAndKeepsTheSession)
{
    // --throttle slows the server so the 2 MiB download is still running when the abort arrives.
    StartServer({QStringLiteral("--throttle"), QStringLiteral("100000")});
    ASSERT_TRUE(WriteFile(Remote(QStringLiteral("big.bin")), RandomBytes(2 * 1024 * 1024)));
    ASSERT_TRUE(connection.Connect(QString()));
    // The abort comes from another thread while GetFile blocks this one.
    std::thread canceller([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        client.RequestAbort();
    });
    QElapsedTimer timer;
    timer.start();
    const bool got = connection.GetFile(QStringLiteral("big.bin"), Local(QStringLiteral("big.bin")));
    canceller.join();
    EXPECT_FALSE(got);
    EXPECT_LT(timer.elapsed(), 8000);
    // An aborted download leaves neither the target nor any temporary file behind.
    EXPECT_FALSE(QFile::exists(Local(QStringLiteral("big.bin"))));
    EXPECT_TRUE(FilesUnder(local.path()).isEmpty());
    // The request is cleared before the client is used again. Noop and the unchanged current
    // directory then show the session survived the abort.
    client.ClearAbort();
    EXPECT_NO_THROW(client.Noop());
    EXPECT_EQ(connection.GetCurrentDir(), QStringLiteral("/"));
}

TEST_F(FtpServerTest, ExplicitTlsAsksOnceAboutAnUnknownCertificate)
{
    QTemporaryDir keys;
    const QString pem = keys.filePath(QStringLiteral("server.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), pem, QStringLiteral("-out"),
                   keys.filePath(QStringLiteral("cert.pem"))});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    {
        QFile key(pem);
        ASSERT_TRUE(key.open(QIODevice::Append));
        key.write(ReadFile(keys.filePath(QStringLiteral("cert.pem"))));
    }
    StartServer({QStringLiteral("--tls"), pem, QStringLiteral("--hashes"), QStringLiteral("XSHA1")});

    FtpCertificateTrust trust;
    // trusted.txt does not exist yet, and loading it must not report Failed.
    ASSERT_TRUE(trust.Load(keys.filePath(QStringLiteral("trusted.txt"))).status != kx::LoadStatus::Failed);
    int questions = 0;
    bool answer = false;
    client.Security = FtpSecurity::ExplicitTls;
    client.Trust = &trust;
    client.OnCertificateQuestion = [&](const FtpCertificateQuestion &q) {
        ++questions;
        EXPECT_EQ(q.host, QStringLiteral("127.0.0.1"));
        EXPECT_FALSE(q.errors.isEmpty());
        return answer;
    };
    // A refused certificate makes Connect fail, and the question is asked exactly once.
    EXPECT_FALSE(connection.Connect(QString())); // refused: nothing sent in the clear
    EXPECT_EQ(questions, 1);

    answer = true;
    // Accepting the certificate lets Connect succeed. That asks a second question, because the
    // first answer was no.
    ASSERT_TRUE(connection.Connect(QString())) << Log().toStdString();
    EXPECT_EQ(questions, 2);
    const QByteArray data = RandomBytes(500000);
    ASSERT_TRUE(WriteFile(Local(QStringLiteral("a.bin")), data));
    ASSERT_TRUE(connection.PutFile(Local(QStringLiteral("a.bin")))) << Log().toStdString();
    ASSERT_TRUE(connection.GetFile(QStringLiteral("a.bin"), Local(QStringLiteral("b.bin"))));
    EXPECT_EQ(ReadFile(Local(QStringLiteral("b.bin"))), data);
    EXPECT_EQ(ReadFile(Remote(QStringLiteral("a.bin"))), data);
    // Both transfers also pass SHA1 verification over the encrypted data connections.
    EXPECT_TRUE(Logged(QStringLiteral("1 Transfer integrity verification successful!")));
    connection.Disconnect();

    // Remembered, also by a new store reading the same file.
    FtpCertificateTrust later;
    later.Load(keys.filePath(QStringLiteral("trusted.txt")));
    client.Trust = &later;
    ASSERT_TRUE(connection.Connect(QString()));
    EXPECT_EQ(questions, 2);
    // The listing holds only a.bin.
    EXPECT_EQ(client.List().size(), 1);
}

// ------------------------------------------------------------ batch transfers

class BatchTest : public FtpServerTest
{
protected:
    void SetUp() override
    {
        FtpServerTest::SetUp();
        // The no-op deleter lets the transporters share the fixture-owned connection without
        // deleting it. The transporters are BatchTest members, so they are destroyed before the
        // base class's connection.
        shared = std::shared_ptr<TFtpConnection>(&connection, [](TFtpConnection *) {});
        for (TFtpFileTransporter *t : std::initializer_list<TFtpFileTransporter *>{&downloader, &uploader, &deleter}) {
            t->SetConnection(shared);
            // All three transporters report to the same files indicator, whose position the tests
            // read.
            t->SetFilesProgress(files);
        }
        // Sets the deleter's pause to zero before any test runs.
        deleter.PauseMs = 0;
    }

    std::shared_ptr<TFtpConnection> shared;
    IProgressIndicatorPtr files = std::make_shared<TProgressIndicator>();
    TFtpFileDownloader downloader;
    TFtpFileUploader uploader;
    TFtpFileDeleter deleter;
};

TEST_F(BatchTest, DownloadsATreeAndEndsLinkLoops)
{
    // Runs once with the default listing and once with --no-mlsd. root persists across iterations,
    // and WriteFile and mkpath simply redo the same tree.
    for (const char *mode : {"", "--no-mlsd"}) {
        SCOPED_TRACE(mode);
        QTemporaryDir fresh;
        QDir(root.path()).mkpath(QStringLiteral("top/sub"));
        WriteFile(Remote(QStringLiteral("top/a.txt")), RandomBytes(1536));
        WriteFile(Remote(QStringLiteral("top/sub/b.txt")), "b");
        WriteFile(Remote(QStringLiteral("single.txt")), "s");
        // top/loop points back at top, so a walk that followed it would recurse forever.
        QFile::link(QStringLiteral("."), Remote(QStringLiteral("top/loop")));
        server.Stop();
        StartServer(*mode ? QStringList{QString::fromUtf8(mode)} : QStringList{});
        ASSERT_TRUE(connection.Connect(QString()));

        TFtpFileCollector collector(&client);
        // The first argument names the directories to walk, and the second names single files to
        // add.
        ASSERT_TRUE(collector.Collect(QStringLiteral("top"), QStringLiteral("single.txt"))) << collector.LastError().toStdString();
        EXPECT_EQ(collector.Files().first(), QStringLiteral("/single.txt"));
        // The three files total 1538 bytes (1536 + 1 + 1), which is reported as 2.
        EXPECT_EQ(collector.GetTotalKB(), 2);
        // loop does not appear among the directories, so the link cycle was not followed.
        EXPECT_EQ(collector.Directories(), (QStringList{QStringLiteral("/top"), QStringLiteral("/top/sub")}));
        // Collecting returns the connection to the directory it started in.
        EXPECT_EQ(connection.GetCurrentDir(), QStringLiteral("/"));

        downloader.SetLocalDir(fresh.path());
        downloader.Download(collector);
        EXPECT_EQ(FilesUnder(fresh.path()),
                  (QStringList{QStringLiteral("single.txt"), QStringLiteral("top/a.txt"), QStringLiteral("top/sub/b.txt")}));
        // One progress step per file downloaded.
        EXPECT_EQ(files->GetPosition(), 3);
        EXPECT_EQ(lines.last(), QStringLiteral("1 Ready"));
        connection.Disconnect();
    }
}

TEST_F(BatchTest, HostileNamesWriteNothingOutsideTheTarget)
{
    QDir(root.path()).mkpath(QStringLiteral("top"));
    WriteFile(Remote(QStringLiteral("top/real.txt")), "r");
    WriteFile(Remote(QStringLiteral("evil")), "evil");
    WriteFile(Remote(QStringLiteral("top/evil")), "evil");
    // --evil makes the server serve hostile names.
    StartServer({QStringLiteral("--evil")});
    ASSERT_TRUE(connection.Connect(QString()));
    QDir(local.path()).mkpath(QStringLiteral("target"));

    TFtpFileCollector collector(&client);
    // "../evil" is asked for on purpose, to climb out of the target folder.
    ASSERT_TRUE(collector.Collect(QStringLiteral("top"), QStringLiteral("../evil")));
    downloader.SetLocalDir(Local(QStringLiteral("target")));
    downloader.Download(collector);
    // Only files inside target were written. top/evil is an ordinary name inside top and is
    // allowed through.
    EXPECT_EQ(FilesUnder(local.path()), (QStringList{QStringLiteral("target/top/evil"), QStringLiteral("target/top/real.txt")}));
    // The climbing name is logged as skipped, not written.
    EXPECT_TRUE(LogMentions(QStringLiteral("Skipping \"/../evil\"")));
}

TEST_F(BatchTest, UploadsATreeWithoutFollowingLinksThenDeletesIt)
{
    QTemporaryDir outside;
    WriteFile(outside.filePath(QStringLiteral("private.txt")), "private");
    const QString up = Local(QStringLiteral("up"));
    WriteFile(up + QStringLiteral("/a.txt"), "a");
    WriteFile(up + QStringLiteral("/.hidden.txt"), "h");
    WriteFile(up + QStringLiteral("/.hiddendir/x.txt"), "x");
    WriteFile(up + QStringLiteral("/sub/b.txt"), "b");
    // Two links pointing outside the tree. Neither the directory nor the file behind them may be
    // uploaded.
    QFile::link(outside.path(), up + QStringLiteral("/linkdir"));
    QFile::link(outside.filePath(QStringLiteral("private.txt")), up + QStringLiteral("/link.txt"));
    WriteFile(Local(QStringLiteral("loose.txt")), "loose");
    StartServer();
    ASSERT_TRUE(connection.Connect(QString()));

    // Upload takes several paths separated by CR LF: a folder and a loose file.
    uploader.Upload(up + QStringLiteral("\r\n") + Local(QStringLiteral("loose.txt")));
    // .hidden.txt is uploaded, but nothing from .hiddendir or either link is.
    EXPECT_EQ(FilesUnder(root.path()), (QStringList{QStringLiteral("loose.txt"), QStringLiteral("up/.hidden.txt"),
                                                    QStringLiteral("up/a.txt"), QStringLiteral("up/sub/b.txt")}));
    // The two directories are up and up/sub.
    EXPECT_TRUE(Logged(QStringLiteral("1 Create 2 directories")));
    EXPECT_TRUE(Logged(QStringLiteral("1 Start upload of 4 files")));
    EXPECT_EQ(files->GetPosition(), 4);

    // Again: the folder exists, so folder creation stops, but every file is put.
    lines.clear();
    WriteFile(up + QStringLiteral("/a.txt"), "a2");
    uploader.Upload(up);
    // The second upload logs that up/ already exists and still replaces a.txt with the new
    // content.
    EXPECT_TRUE(Logged(QStringLiteral("1 Failed to create directory \"up/\"")));
    EXPECT_EQ(ReadFile(Remote(QStringLiteral("up/a.txt"))), QByteArray("a2"));
    EXPECT_EQ(lines.last(), QStringLiteral("1 Ready"));

    TFtpFileCollector collector(&client);
    ASSERT_TRUE(collector.Collect(QStringLiteral("up"), QString()));
    // Deletes everything the collector found under up, and the directory itself.
    deleter.Delete(collector);
    EXPECT_EQ(FilesUnder(root.path()), QStringList{QStringLiteral("loose.txt")});
    EXPECT_FALSE(QFileInfo::exists(Remote(QStringLiteral("up"))));
}

// ------------------------------------------------------------ session thread

TEST(FtpSessionTest, JobsRunOnTheirOwnThreadAndReportBack)
{
    QTemporaryDir root;
    WriteFile(root.filePath(QStringLiteral("a.txt")), "a");
    kxtest::FtpTestServer server;
    QString error;
    ASSERT_TRUE(server.Start(root.path(), {QStringLiteral("--password"), kPassword}, &error)) << error.toStdString();

    FtpSession session;
    QStringList logged;
    // Logged messages arrive through a signal, without the level prefix the fixture adds.
    QObject::connect(&session, &FtpSession::Logged, [&](int, const QString &message) { logged << message; });
    QEventLoop loop;
    QObject context;
    bool connected = false;
    bool onMainThread = false;
    // The job runs on the session's thread against its own client and connection. The result goes
    // to the callback, which runs on context's thread, here the main thread.
    session.Post<bool>(
        [&](FtpSessionContext &c) {
            c.client.Host = QStringLiteral("127.0.0.1");
            c.client.Port = server.Port();
            c.client.Username = QStringLiteral("test");
            c.client.Password = kPassword;
            return c.connection.Connect(QString());
        },
        &context,
        [&](bool ok) {
            connected = ok;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            loop.quit();
        });
    // A 15 s guard so a lost callback ends the loop instead of hanging the test.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(connected);
    EXPECT_TRUE(onMainThread);

    // A worker thread calls and waits.
    int count = 0;
    // Call blocks the worker thread until the job has run. The listing holds only a.txt.
    std::thread worker([&] { session.Call([&](FtpSessionContext &c) { count = int(c.client.List().size()); }); });
    worker.join();
    EXPECT_EQ(count, 1);
    // Delivers the queued Logged signals before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(logged.contains(QStringLiteral("230 Login successful.")));
}

} // namespace

namespace {

TEST(FtpSessionTest, ClosingDuringATransferDoesNotWaitForIt)
{
    QTemporaryDir root, local;
    WriteFile(root.filePath(QStringLiteral("big.bin")), RandomBytes(4 * 1024 * 1024));
    kxtest::FtpTestServer server;
    QString error;
    ASSERT_TRUE(server.Start(root.path(), {QStringLiteral("--password"), kPassword, QStringLiteral("--throttle"),
                                           QStringLiteral("100000")},
                             &error))
        << error.toStdString();
    auto session = std::make_unique<FtpSession>();
    // Atomic because it is written on the session thread and polled here.
    std::atomic<bool> started{false};
    // Post without a callback. The job connects, then blocks in a throttled 4 MiB download.
    session->Post([&](FtpSessionContext &c) {
        c.client.Host = QStringLiteral("127.0.0.1");
        c.client.Port = server.Port();
        c.client.Username = QStringLiteral("test");
        c.client.Password = kPassword;
        if (!c.connection.Connect(QString()))
            return;
        started = true;
        c.connection.GetFile(QStringLiteral("big.bin"), local.filePath(QStringLiteral("big.bin")));
    });
    // Waits up to 5 s (100 × 50 ms) for the job to reach the transfer.
    for (int i = 0; i < 100 && !started; ++i)
        QThread::msleep(50);
    ASSERT_TRUE(started);
    QThread::msleep(300);
    EXPECT_TRUE(session->Busy());
    QElapsedTimer timer;
    timer.start();
    // Destroying the session mid-transfer must return in under 3 s and leave no local file.
    session.reset();
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_FALSE(QFile::exists(local.filePath(QStringLiteral("big.bin"))));
}

} // namespace
