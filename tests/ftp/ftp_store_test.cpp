// Remote documents' transfers and the folder upload against a real
// pyftpdlib server: a store never leaves a partial file under the
// document's name, keeps the file's permissions, and falls back to a
// direct store only when the server refuses the rename.

#include "ftp/ftpclient.h"
#include "ftp/ftperror.h"
#include "ftp/ftpfolderupload.h"
#include "ftp/ftpstore.h"
#include "ftptestfiles.h"
#include "ftptestserver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

#include <thread>

namespace {

// StartServer passes this password to the server script and also sets it on the client, so the
// login only works because both take it from here.
const QString kPassword = QStringLiteral("store-pass");

using kxtest::ModeOf;
using kxtest::RandomBytes;
using kxtest::ReadFile;
using kxtest::WriteFile;

// Walks the whole server tree, hidden entries and subfolders included, and returns the bare names
// that IsTemporaryRemoteName accepts; the tests expect an empty list after every store, whether it
// succeeded or failed.
QStringList Leftovers(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (IsTemporaryRemoteName(name))
            names << name;
    }
    return names;
}

class FtpStoreTest : public ::testing::Test
{
protected:
    // Takes options by value, so the password appended here never reaches the caller's list. A
    // failing ASSERT_TRUE returns from this helper only, before the client is set up. It is called
    // a second time in RetrieveChecksWhatArrived to point the same client at a restarted server,
    // because Port() is read again.
    void StartServer(QStringList options = {})
    {
        QString error;
        options << QStringLiteral("--password") << kPassword;
        ASSERT_TRUE(server.Start(root.path(), options, &error)) << error.toStdString();
        client.Host = QStringLiteral("127.0.0.1");
        client.Port = server.Port();
        client.Username = QStringLiteral("test");
        client.Password = kPassword;
        client.ConnectTimeout = client.ReplyTimeout = client.DataTimeout = 15000;
        client.Connect();
    }

    // Runs StoreRemoteFile with a callback that records each message as its numeric level, a space
    // and the text; the tests match that prefix, such as "2 " for the warning about a refused
    // rename.
    FtpStoreResult Store(const QString &path, const QByteArray &bytes)
    {
        return StoreRemoteFile(client, path, bytes, [this](TLogLevel level, const QString &message) {
            log << QString::number(level) + u' ' + message;
        });
    }
    // Maps a server path to the real file under root, which is the folder the server was started
    // on.
    QString Server(const QString &name) const { return root.filePath(name); }

    // Created with the fixture and removed with it, so each test starts with an empty server
    // folder.
    QTemporaryDir root;
    kxtest::FtpTestServer server;
    FtpClient client;
    QStringList log;
};

// Registering the environment gives the whole test program one QCoreApplication before any test
// runs. The pointer is kept only so that the call happens during static initialisation. Google
// Test owns the environment it is handed.
[[maybe_unused]] auto *const g_app = ::testing::AddGlobalTestEnvironment(new kxtest::CoreApplicationEnvironment);

// Machine listings with a digest, and plain Unix listings without one.
class FtpStoreKinds : public FtpStoreTest, public ::testing::WithParamInterface<QStringList>
{
};

// Runs once per server kind. The store must take the temporary-name path (direct stays false),
// keep the 0664 mode that was set beforehand, and log nothing.
TEST_P(FtpStoreKinds, ReplacesTheFileWholeAndKeepsItsPermissions)
{
    StartServer(GetParam());
    // Seeds 1 and 2 give different contents, and the new one is 300 KiB plus 3 bytes, so an
    // unchanged or truncated file fails the byte comparison.
    const QByteArray old = RandomBytes(5000, 1);
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("htdocs/index.php")), old));
    ASSERT_EQ(::chmod(QFile::encodeName(Server(QStringLiteral("htdocs/index.php"))).constData(), 0664), 0);

    const QByteArray fresh = RandomBytes(300 * 1024 + 3, 2);
    const FtpStoreResult result = Store(QStringLiteral("/htdocs/index.php"), fresh);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_FALSE(result.direct);
    EXPECT_EQ(ReadFile(Server(QStringLiteral("htdocs/index.php"))), fresh);
    EXPECT_EQ(ModeOf(Server(QStringLiteral("htdocs/index.php"))), 0664);
    EXPECT_TRUE(Leftovers(root.path()).isEmpty()) << Leftovers(root.path()).join(u' ').toStdString();
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();

    // A file that did not exist is made; an empty document is a file too.
    ASSERT_TRUE(Store(QStringLiteral("/htdocs/new.php"), QByteArray()).ok);
    EXPECT_TRUE(QFileInfo(Server(QStringLiteral("htdocs/new.php"))).isFile());
    EXPECT_EQ(ReadFile(Server(QStringLiteral("htdocs/new.php"))), QByteArray());
}

// Each value becomes the option list that GetParam hands to StartServer.
INSTANTIATE_TEST_SUITE_P(Servers, FtpStoreKinds,
                         ::testing::Values(QStringList{QStringLiteral("--hashes"), QStringLiteral("XSHA1")},
                                           QStringList{QStringLiteral("--no-mlsd")}));

// With --refuse-rename-over the server rejects replacing a.txt by rename. The store must then fall
// back and report direct, still write the new text, and log exactly one warning at level 2 naming
// the path.
TEST_F(FtpStoreTest, ARefusedRenameStoresDirectlyAndSaysSo)
{
    StartServer({QStringLiteral("--refuse-rename-over")});
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("a.txt")), "old"));
    const FtpStoreResult result = Store(QStringLiteral("/a.txt"), "new text");
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.direct);
    EXPECT_EQ(ReadFile(Server(QStringLiteral("a.txt"))), QByteArray("new text"));
    EXPECT_TRUE(Leftovers(root.path()).isEmpty());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("2 The server refused to replace \"/a.txt\" through a temporary file")))
        << log.first().toStdString();
}

// The server is throttled so that the 2 MiB upload is still running when the other thread calls
// RequestAbort after 300 ms.
TEST_F(FtpStoreTest, FailuresLeaveTheOldFileAndNoTemporary)
{
    StartServer({QStringLiteral("--throttle"), QStringLiteral("200000")});
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("keep.txt")), "old content"));
    // Cancelled half-way through a slow upload.
    std::thread cancel([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        client.RequestAbort();
    });
    const FtpStoreResult aborted = Store(QStringLiteral("/keep.txt"), RandomBytes(2 * 1024 * 1024, 3));
    // The thread is joined before the checks, so the abort has been requested whatever the store
    // returned. Joining also keeps the std::thread from being destroyed while joinable, which
    // would call std::terminate.
    cancel.join();
    EXPECT_FALSE(aborted.ok);
    EXPECT_FALSE(aborted.error.isEmpty());
    EXPECT_EQ(ReadFile(Server(QStringLiteral("keep.txt"))), QByteArray("old content"));
    EXPECT_TRUE(Leftovers(root.path()).isEmpty()) << Leftovers(root.path()).join(u' ').toStdString();

    // A folder of that name is never written over.
    client.ClearAbort();
    // ClearAbort lifts the abort request. The abort may also have closed the connection, so the
    // client reconnects only when it is needed before the next store.
    if (!client.Connected())
        client.Connect();
    // Creates a directory named folder.php on the server; storing to that path must fail, and the
    // directory must still be there afterwards.
    QDir(root.path()).mkpath(QStringLiteral("folder.php"));
    const FtpStoreResult folder = Store(QStringLiteral("/folder.php"), "x");
    EXPECT_FALSE(folder.ok);
    EXPECT_TRUE(QFileInfo(Server(QStringLiteral("folder.php"))).isDir());
}

// In the first pass, with XMD5, the retrieved bytes are checked against the server's digest and
// returned unchanged. In the second pass, the restarted server answers with a wrong digest, and
// RetrieveRemoteFile must throw an FtpError of kind Protocol instead of returning data.
TEST_F(FtpStoreTest, RetrieveChecksWhatArrived)
{
    StartServer({QStringLiteral("--hashes"), QStringLiteral("XMD5")});
    const QByteArray bytes = RandomBytes(70000, 4);
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("doc.php")), bytes));
    EXPECT_EQ(RetrieveRemoteFile(client, QStringLiteral("/doc.php")), bytes);
    // Stopping first lets the fixture reuse the same server object. StartServer then copies the
    // new port into the client before reconnecting.
    server.Stop();

    StartServer({QStringLiteral("--hashes"), QStringLiteral("XMD5"), QStringLiteral("--wrong-digest")});
    try {
        RetrieveRemoteFile(client, QStringLiteral("/doc.php"));
        // Reached only when no exception was thrown.
        ADD_FAILURE() << "a differing digest was accepted";
    } catch (const FtpError &error) {
        EXPECT_EQ(error.kind(), FtpError::Kind::Protocol);
    }
}

// The local tree holds two files to send, one folder to create, a folder and a file that the
// filter rejects, and two symbolic links that the upload must skip.
TEST_F(FtpStoreTest, FolderUploadCreatesFoldersSendsFilesAndLogsEachEntry)
{
    StartServer();
    QTemporaryDir local;
    const QString tree = local.filePath(QStringLiteral("site"));
    ASSERT_TRUE(WriteFile(tree + QStringLiteral("/index.php"), "<?php"));
    ASSERT_TRUE(WriteFile(tree + QStringLiteral("/css/a.css"), "a{}"));
    ASSERT_TRUE(WriteFile(tree + QStringLiteral("/.svn/entries"), "svn"));
    ASSERT_TRUE(WriteFile(tree + QStringLiteral("/notes.bak"), "bak"));
    ASSERT_TRUE(QFile::link(tree + QStringLiteral("/index.php"), tree + QStringLiteral("/link.php")));
    ASSERT_TRUE(QFile::link(tree + QStringLiteral("/css"), tree + QStringLiteral("/linked-css")));
    QDir(root.path()).mkpath(QStringLiteral("www"));

    // Each filter callback returns true for names that should be uploaded; here .svn folders and
    // names ending in .bak are left out.
    TUploadFilter filter;
    filter.matchDirectory = [](const QString &name) { return name != u".svn"; };
    filter.matchFile = [](const QString &name) { return !name.endsWith(u".bak"); };
    int updates = 0;
    TFtpFolderUpload upload(tree, QStringLiteral("www"), filter);
    // Only the fourth member of the callback set is given, and it counts update calls.
    upload.Run(client, {}, {{}, {}, {}, [&] { ++updates; }});

    EXPECT_EQ(ReadFile(Server(QStringLiteral("www/index.php"))), QByteArray("<?php"));
    EXPECT_EQ(ReadFile(Server(QStringLiteral("www/css/a.css"))), QByteArray("a{}"));
    EXPECT_FALSE(QFileInfo::exists(Server(QStringLiteral("www/.svn"))));
    EXPECT_FALSE(QFileInfo::exists(Server(QStringLiteral("www/notes.bak"))));
    EXPECT_FALSE(QFileInfo::exists(Server(QStringLiteral("www/link.php"))));
    EXPECT_FALSE(QFileInfo::exists(Server(QStringLiteral("www/linked-css"))));
    // The totals count what was sent: two files, one folder (css, below the target) and 8 bytes,
    // which is five for "<?php" plus three for "a{}".
    const TFtpFolderUpload::Totals totals = upload.CurrentTotals();
    EXPECT_EQ(totals.files, 2);
    EXPECT_EQ(totals.folders, 1);
    EXPECT_EQ(totals.filesDone, 2);
    EXPECT_EQ(totals.foldersDone, 1);
    EXPECT_EQ(totals.totalBytes, 8);
    EXPECT_EQ(totals.bytesDone, 8);
    EXPECT_EQ(updates, 4);
    QStringList lines = upload.TakeLogLines();
    // Sorted so that the comparison does not depend on the order in which the entries were
    // visited.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Creating remote directory \"/www/css\"... done!"),
                                  QStringLiteral("Uploading file \"/www/css/a.css\"... done!"),
                                  QStringLiteral("Uploading file \"/www/index.php\"... done!")}));

    // Again into the tree it made: every folder exists, every file is sent again.
    TFtpFolderUpload again(tree, QStringLiteral("/www/"), filter);
    // The target is given as "/www/" this time, yet the log paths still read "/www/css", so the
    // slashes around the target make no difference.
    again.Run(client, {}, {});
    EXPECT_TRUE(again.TakeLogLines().contains(QStringLiteral("Creating remote directory \"/www/css\"... already exists!")));

    // A file the server refuses is logged as failed and the rest goes on.
    ASSERT_TRUE(WriteFile(tree + QStringLiteral("/bad\nname.txt"), "x"));
    // The tree now has a third file whose name holds a newline. The server refuses it and exactly
    // one line reports the failure, yet filesDone still reaches 3, so a failed file counts as
    // done.
    TFtpFolderUpload refused(tree, QStringLiteral("/www"), filter);
    refused.Run(client, {}, {});
    const QStringList refusedLines = refused.TakeLogLines();
    EXPECT_EQ(refusedLines.filter(QStringLiteral("failed! Error: ")).size(), 1) << refusedLines.join(u'\n').toStdString();
    EXPECT_EQ(refused.CurrentTotals().filesDone, 3);
}

} // namespace
