// The FTP browser, the transfer window and the permission dialog against
// a real pyftpdlib server, offscreen: session work on the session's thread
// with the browser disabled meanwhile, the listing, the commands' states,
// drops, and Cancel sending ABOR without waiting.

#include "common/qtapplication.h"
#include "ftp/ftpsession.h"
#include "ftp/ui/ftpbrowser.h"
#include "ftp/ui/ftplistview.h"
#include "ftp/ui/ftppermissions.h"
#include "ftp/ui/ftpprogress.h"
#include "ftptestfiles.h"
#include "ftptestserver.h"
#include "vsftpdtestserver.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include <sys/stat.h>

namespace {

// The application object has to exist before the browser, list view and dialogs below are built.
[[maybe_unused]] auto *const g_app = kxtest::AddQtApplication();

// Given to the test server at start and used as the login password; one case clears it from Login
// to force the prompt.
const QString kPassword = QStringLiteral("browse-pass");

// With KX_TEST_SHOTS set to a folder, the widget is saved there as a picture.
void Shoot(QWidget &widget, const char *name)
{
    const QString shots = qEnvironmentVariable("KX_TEST_SHOTS");
    if (!shots.isEmpty())
        widget.grab().save(shots + u'/' + QLatin1String(name));
}

using kxtest::ReadFile;
using kxtest::WriteFile;

class FtpBrowserTest : public ::testing::Test
{
protected:
    // A fixed English (US) locale makes number texts predictable, such as the thousands separator
    // in "1,537 bytes".
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Starts the server on root with the password and a command log that ServerCommands reads
    // back; extra options come first. The browser is then pointed at it with every client
    // privilege. Error dialogs are off so failures show only in the log, and confirmations are
    // recorded and answered with confirm. Loaded() comes last, after SetFtp, because loading
    // without a client throws.
    void StartServer(QStringList options = {})
    {
        QString error;
        commandLog = work.filePath(QStringLiteral("commands.log"));
        options << QStringLiteral("--password") << kPassword << QStringLiteral("--log") << commandLog;
        ASSERT_TRUE(server.Start(root.path(), options, &error)) << error.toStdString();
        browser.SetFtp(&session);
        browser.Login.Host = QStringLiteral("127.0.0.1");
        browser.Login.Port = server.Port();
        browser.Login.Username = QStringLiteral("test");
        browser.Login.Password = kPassword;
        browser.FtpClientPrivileges = {cpAllowDelete, cpAllowDownload, cpAllowNewFolder, cpAllowUpload, cpAllowRename};
        browser.FtpOptionsBehaviour.ShowErrorDialog = false;
        browser.FtpOptionsBehaviour.ShowPasswordDialog = true;
        browser.FtpOptionsBehaviour.OnGetConfirmation = [this](TOptionsBehaviour &, const QString &message, bool &yes) {
            questions << message;
            yes = confirm;
        };
        // Every session log line is kept so that cases can search it and print it when an
        // assertion fails.
        QObject::connect(&session, &FtpSession::Logged, &browser,
                         [this](int, const QString &line) { log << line; });
        browser.Loaded();
    }

    // Waits until the browser has finished what it was asked to do.
    void Settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !browser.Busy() && !session.Busy(); }, 20000));
        QTest::qWait(20); // the queued completions
        // Completions delivered during the short wait can make the browser busy again, hence the
        // second check.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !browser.Busy(); }, 20000));
    }

    // Connect reports through a callback. The wait fails with the session log if login failed,
    // then settles so that the first listing is loaded.
    void ConnectAndWait()
    {
        bool done = false, connected = false;
        browser.Connect([&](bool ok) {
            done = true;
            connected = ok;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
        ASSERT_TRUE(connected) << log.join(u'\n').toStdString();
        Settle();
    }

    QStringList Rows() const
    {
        QStringList names;
        for (const TFtpListItem &item : browser.ListView()->Model()->Items())
            names << item.caption;
        return names;
    }

    // Replaces the selection with whole rows whose caption is listed. UpdateActions is then called
    // so that action texts and enabled states match the new selection before they are read.
    void Select(const QStringList &names)
    {
        QItemSelectionModel *selection = browser.ListView()->Selection();
        selection->clearSelection();
        const QList<TFtpListItem> &items = browser.ListView()->Model()->Items();
        for (int row = 0; row < items.size(); ++row) {
            if (names.contains(items.at(row).caption))
                selection->select(browser.ListView()->Model()->index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        browser.UpdateActions();
    }

    // Each non-empty line of the server's log is one command received; cases compare counts before
    // and after, or look for a command such as ABOR.
    QStringList ServerCommands() const { return QString::fromUtf8(ReadFile(commandLog)).split(u'\n', Qt::SkipEmptyParts); }
    // Path of name inside the folder the server shares, for making or checking files directly on
    // disk.
    QString Server(const QString &name) const { return root.filePath(name); }

    QTemporaryDir root;
    QTemporaryDir work;
    QString commandLog;
    QStringList log;
    QStringList questions;
    // The answer given to every confirmation; a case sets it false to decline.
    bool confirm = true;
    kxtest::FtpTestServer server;
    FtpSession session;
    // Declared after session, so the browser is destroyed before the session it uses.
    TQVVisualFTP browser;
};

// Without SetFtp, Loaded() throws TFtpBrowserError, and its text begins with the widget's object
// name.
TEST(FtpBrowserLoad, WithoutAClientItRaisesWithItsName)
{
    TQVVisualFTP browser;
    browser.setObjectName(QStringLiteral("FTPview"));
    try {
        browser.Loaded();
        ADD_FAILURE() << "loaded without a client";
    } catch (const TFtpBrowserError &error) {
        EXPECT_STREQ(error.what(), "FTPview.IdFTP must be assigned");
    }
}

TEST_F(FtpBrowserTest, ListsFoldersFirstWithSizesAndFollowsTheSelection)
{
    // index.php is 1536 bytes, shown as "2 KB". The summary counts only the root: 1536 + 1
    // (zeta.txt) = 1,537 bytes in 2 files and the 2 folders Alpha and beta. Folders are listed
    // first.
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("index.php")), QByteArray(1536, 'x')));
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("zeta.txt")), "z"));
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("beta/inner.txt")), "i"));
    QDir(root.path()).mkpath(QStringLiteral("Alpha"));
    StartServer();
    ConnectAndWait();

    EXPECT_EQ(Rows(), (QStringList{"Alpha", "beta", "index.php", "zeta.txt"}));
    EXPECT_EQ(browser.ListView()->Model()->Items().at(2).SizeText(), QStringLiteral("2 KB"));
    EXPECT_TRUE(log.contains(QStringLiteral("Transfer completed (1,537 bytes in 2 files and 2 directories)")))
        << log.join(u'\n').toStdString();
    EXPECT_FALSE(browser.actBack->isEnabled()); // the root has no parent entry

    // A single file gives "Get File" and a folder gives "Open". A mixed selection keeps the "Get
    // File" text but disables both Open and Download.
    Select({QStringLiteral("index.php")});
    EXPECT_EQ(browser.actOpen->text(), QStringLiteral("Get File"));
    EXPECT_TRUE(browser.actOpen->isEnabled());
    EXPECT_TRUE(browser.actRename->isEnabled());
    Select({QStringLiteral("beta")});
    EXPECT_EQ(browser.actOpen->text(), QStringLiteral("Open"));
    EXPECT_TRUE(browser.actDownload->isEnabled());
    Select({QStringLiteral("beta"), QStringLiteral("index.php")});
    EXPECT_EQ(browser.actOpen->text(), QStringLiteral("Get File"));
    EXPECT_FALSE(browser.actOpen->isEnabled());
    EXPECT_FALSE(browser.actDownload->isEnabled());

    // Work runs on the session's thread; meanwhile the list and the
    // commands are off and the window keeps running.
    browser.ChangeFolder(QStringLiteral("beta"));
    // ChangeFolder returns before the work is done, so straight after it the browser reports busy.
    EXPECT_TRUE(browser.Busy());
    EXPECT_FALSE(browser.ListView()->DetailsView()->isEnabled());
    EXPECT_FALSE(browser.actRefresh->isEnabled());
    Settle();
    EXPECT_TRUE(browser.ListView()->DetailsView()->isEnabled());
    // Below the root a ".." row appears and Back is enabled; that row cannot be deleted.
    EXPECT_EQ(Rows(), (QStringList{"..", "inner.txt"}));
    EXPECT_EQ(browser.CurrentDir(), QStringLiteral("/beta"));
    EXPECT_TRUE(browser.actBack->isEnabled());
    Select({QStringLiteral("..")});
    EXPECT_FALSE(browser.actDelete->isEnabled());

    browser.Back();
    Settle();
    EXPECT_EQ(browser.CurrentDir(), QStringLiteral("/"));

    // A listing that fails still ends with its summary and a usable list.
    browser.ChangeFolder(QStringLiteral("Alpha"));
    Settle();
    // The folder is removed on the server without the browser knowing, so Refresh lists a folder
    // that no longer exists. The zero summary must still appear exactly once.
    ASSERT_TRUE(QDir(Server(QStringLiteral("Alpha"))).removeRecursively());
    log.clear();
    browser.Refresh();
    Settle();
    EXPECT_EQ(log.filter(QStringLiteral("Transfer completed (0 bytes in 0 files and 0 directories)")).size(), 1)
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(browser.ListView()->DetailsView()->isEnabled());
}

TEST_F(FtpBrowserTest, AMissingPasswordIsAskedForAndCancelLogsNothing)
{
    StartServer();
    browser.Login.Password.clear();
    QString asked;
    // With the password empty and the password dialog on, Connect asks with the host in the title
    // and the user in the prompt. Returning nullopt stands for Cancel: the callback gets false
    // before Connect returns and nothing is logged.
    browser.AskPassword = [&](const QString &title, const QString &prompt) -> std::optional<QString> {
        asked = title + u'|' + prompt;
        return std::nullopt;
    };
    bool result = true;
    browser.Connect([&](bool ok) { result = ok; });
    EXPECT_EQ(asked, QStringLiteral("Login to 127.0.0.1|Password for test"));
    EXPECT_FALSE(result);
    QTest::qWait(50);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    EXPECT_FALSE(browser.Connected());
}

TEST_F(FtpBrowserTest, DroppedFilesFollowTheOverwriteAnswers)
{
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("two.txt")), "old"));
    StartServer();
    ConnectAndWait();
    QStringList paths;
    for (const char *name : {"one.txt", "two.txt", "three.txt"}) {
        paths << work.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(WriteFile(paths.last(), QByteArray("new ") + name));
    }
    struct Case
    {
        QMessageBox::StandardButton answer;
        QStringList uploaded;
    };
    const Case cases[] = {
        {QMessageBox::Cancel, {}},
        {QMessageBox::No, {"one.txt", "three.txt"}},
        {QMessageBox::YesToAll, {"one.txt", "two.txt", "three.txt"}},
    };
    for (const Case &c : cases) {
        // Each row starts from the same server state: one and three removed, two holding "old",
        // and the listing refreshed so the browser knows two exists.
        for (const char *name : {"one.txt", "three.txt"})
            QFile::remove(Server(QString::fromLatin1(name)));
        ASSERT_TRUE(WriteFile(Server(QStringLiteral("two.txt")), "old"));
        browser.Refresh();
        Settle();
        int asked = 0;
        browser.AskOverwrite = [&](const QString &message) {
            ++asked;
            EXPECT_EQ(message, QStringLiteral("File \"%1\" already exists! Do you want to overwrite it?").arg(paths.at(1)));
            return c.answer;
        };
        browser.DropFiles(paths);
        Settle();
        EXPECT_EQ(asked, 1);
        QStringList uploaded;
        for (const char *name : {"one.txt", "two.txt", "three.txt"}) {
            // Uploaded files are told apart by the "new" prefix written into each local file.
            if (ReadFile(Server(QString::fromLatin1(name))).startsWith("new"))
                uploaded << QString::fromLatin1(name);
        }
        EXPECT_EQ(uploaded, c.uploaded) << int(c.answer);
    }
}

TEST_F(FtpBrowserTest, DownloadAsksWithTheCollectedTotals)
{
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(WriteFile(Server(QStringLiteral("site/f%1.txt").arg(i)), QByteArray(1024, 'a')));
    // site holds ten 1 KB files and two.bin is 2 KB: 12 KB in 11 files, and the one folder is
    // site. Declining (confirm false) leaves the chosen local folder uncreated.
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("two.bin")), QByteArray(2048, 'b')));
    StartServer();
    ConnectAndWait();
    Select({QStringLiteral("site"), QStringLiteral("two.bin")});
    browser.AskFolder = [this](const QString &caption) {
        EXPECT_EQ(caption, QStringLiteral("Choose"));
        return work.filePath(QStringLiteral("down"));
    };
    confirm = false;
    browser.DownloadSelected();
    Settle();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first(), QStringLiteral("Download 12 KB in 11 files and 1 directories?"));
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("down"))));
}

TEST_F(FtpBrowserTest, RenameAndNewFolderWorkAndAnUnchangedNameSendsNothing)
{
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("old.php")), "<?php"));
    StartServer();
    ConnectAndWait();
    const int before = int(ServerCommands().size());
    // Renaming to the same name sends nothing, which shows as an unchanged command count.
    browser.RenameEntry(0, QStringLiteral("old.php"), QStringLiteral("old.php"));
    Settle();
    EXPECT_EQ(ServerCommands().size(), before);
    browser.RenameEntry(0, QStringLiteral("old.php"), QStringLiteral("new.css"));
    Settle();
    EXPECT_TRUE(QFileInfo::exists(Server(QStringLiteral("new.css"))));
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("new.css")});
    // After the rename the type text follows the new extension and matches what FtpFileTypeName
    // gives for any .css name.
    EXPECT_EQ(browser.ListView()->Model()->Item(0).TypeText(), FtpFileTypeName(QStringLiteral("x.css"), false));

    bool made = false;
    // A blank name leaves made false without any wait; "assets" is then listed ahead of the file
    // because folders come first.
    browser.CreateFolder(QStringLiteral("  "), [&](bool ok) { made = ok; });
    EXPECT_FALSE(made);
    browser.CreateFolder(QStringLiteral("assets"), [&](bool ok) { made = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return made; }, 10000));
    Settle();
    EXPECT_EQ(Rows(), (QStringList{"assets", "new.css"}));
}

TEST_F(FtpBrowserTest, EnterEndingAnInPlaceRenameOpensNothing)
{
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("olddir")));
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("page.php")), "<?php"));
    StartServer();
    int opened = 0;
    // Counts every open of a remote file; it must stay at zero when Return only ends a rename.
    browser.OnEditRemoteFile = [&](int) { ++opened; };
    browser.show();
    ConnectAndWait();
    for (const auto &[from, to] : {std::pair{QStringLiteral("olddir"), QStringLiteral("newdir")},
                                   std::pair{QStringLiteral("page.php"), QStringLiteral("renamed.php")}}) {
        Select({from});
        browser.RenameSelected();
        QWidget *editor = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QLineEdit *>(editor)) << "no editor for " << from.toStdString();
        // Selecting the old name first makes the typed text replace it instead of being inserted
        // into it.
        static_cast<QLineEdit *>(editor)->selectAll();
        QTest::keyClicks(editor, to);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(50);
        Settle();
        EXPECT_TRUE(QFileInfo::exists(Server(to))) << log.join(u'\n').toStdString();
        EXPECT_EQ(browser.CurrentDir(), QStringLiteral("/")); // not entered, no fallback
    }
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(log.join(u'\n').contains(QStringLiteral("Could not change to directory")));

    // Delete typed in the editor deletes a character, never the entry.
    Select({QStringLiteral("renamed.php")});
    browser.RenameSelected();
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit *>(editor));
    QTest::keyClick(editor, Qt::Key_Delete);
    // Escape ends the edit without renaming. An empty questions list shows that no delete
    // confirmation was raised.
    QTest::keyClick(editor, Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(questions.isEmpty()) << questions.join(u'\n').toStdString();
}

TEST_F(FtpBrowserTest, ALostConnectionIsSaidAndTheNextCommandLogsInAgain)
{
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("www/img")));
    StartServer();
    browser.FtpRemoteDir = QStringLiteral("/www");
    ConnectAndWait();
    ASSERT_EQ(Rows(), (QStringList{"..", "img"}));
    const quint16 port = server.Port();
    // Restarting on the same port kills the browser's open connection while leaving a fresh login
    // possible.
    server.Stop();
    QString error;
    ASSERT_TRUE(server.Start(root.path(),
                             {QStringLiteral("--port"), QString::number(port), QStringLiteral("--password"), kPassword},
                             &error))
        << error.toStdString();
    // Refresh on the dead connection marks the browser as lost, clears the list, and reports the
    // loss in both the log and the status label.
    browser.Refresh();
    Settle();
    EXPECT_FALSE(browser.Connected());
    EXPECT_TRUE(browser.Lost());
    EXPECT_TRUE(Rows().isEmpty()); // no stale listing
    EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("The connection to 127.0.0.1 was lost.")))
        << log.join(u'\n').toStdString();
    EXPECT_FALSE(browser.StatusLabel()->isHidden());
    EXPECT_TRUE(browser.StatusLabel()->text().contains(QStringLiteral("was lost")));
    browser.resize(520, 320);
    Shoot(browser, "ftp-connection-lost.png");

    // Refresh logs in again with the password in memory and returns to the folder.
    browser.UpdateActions();
    ASSERT_TRUE(browser.actRefresh->isEnabled());
    browser.actRefresh->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.Connected(); }, 20000)) << log.join(u'\n').toStdString();
    Settle();
    EXPECT_EQ(browser.CurrentDir(), QStringLiteral("/www"));
    EXPECT_EQ(Rows(), (QStringList{"..", "img"}));
    EXPECT_TRUE(browser.StatusLabel()->isHidden());
}

// The same against vsftpd, stopped by its process id: the loss is said,
// and once the server is back Refresh logs in again. A download there logs
// its progress against the real size, 100% last.
TEST_F(FtpBrowserTest, VsftpdGoneAndBack)
{
    if (!kxtest::VsftpdTestServer::Installed())
        GTEST_SKIP() << "vsftpd is not installed (scripts/install-deps.sh installs it)";
    // vsftpd presents the shared folder under the path Base returns, so the remote folder and the
    // CurrentDir check both carry that prefix.
    const QString base = kxtest::VsftpdTestServer::Base(root.path());
    // A 3,000,000-byte file is large enough for the download to report progress several times.
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("www/big.bin")), kxtest::RandomBytes(3000000, 3)));
    kxtest::VsftpdTestServer vsftpd;
    QString error;
    ASSERT_TRUE(vsftpd.Start(root.path(), false, &error)) << "vsftpd could not be started: " << error.toStdString();
    StartServer(); // the browser's set-up; pyftpdlib itself stays unused
    browser.Login.Port = vsftpd.Port();
    browser.Login.Username = QStringLiteral("anonymous");
    browser.FtpRemoteDir = base + QStringLiteral("/www");
    ConnectAndWait();
    ASSERT_EQ(Rows(), (QStringList{"..", "big.bin"}));

    // OnGetLocalFile supplies the local target path for the Get File that follows.
    browser.OnGetLocalFile = [&](const QString &, QString &path) { path = work.filePath(QStringLiteral("big.bin")); };
    Select({QStringLiteral("big.bin")});
    log.clear();
    browser.OpenOrGetSelected();
    Settle();
    ASSERT_TRUE(QFileInfo::exists(work.filePath(QStringLiteral("big.bin")))) << log.join(u'\n').toStdString();
    // Lines beginning "N% at " are collected. The last one must be 100, and each must be larger
    // than the one before it, so no percentage repeats or goes back.
    QList<int> percents;
    static const QRegularExpression progress(QStringLiteral("^(\\d+)% at "));
    for (const QString &line : std::as_const(log)) {
        const QRegularExpressionMatch match = progress.match(line);
        if (match.hasMatch())
            percents << match.captured(1).toInt();
    }
    ASSERT_FALSE(percents.isEmpty()) << log.join(u'\n').toStdString();
    EXPECT_EQ(percents.last(), 100) << log.join(u'\n').toStdString();
    for (qsizetype i = 1; i < percents.size(); ++i)
        EXPECT_LT(percents[i - 1], percents[i]) << log.join(u'\n').toStdString();

    const quint16 port = vsftpd.Port();
    // The port is kept so that vsftpd can be started again on it and the browser's stored login
    // still fits.
    vsftpd.Kill();
    browser.Refresh();
    Settle();
    EXPECT_TRUE(browser.Lost());
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("The connection to 127.0.0.1 was lost.")))
        << log.join(u'\n').toStdString();

    ASSERT_TRUE(vsftpd.Start(root.path(), false, &error, port)) << error.toStdString();
    browser.actRefresh->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.Connected(); }, 20000)) << log.join(u'\n').toStdString();
    Settle();
    EXPECT_EQ(browser.CurrentDir(), base + QStringLiteral("/www"));
    EXPECT_EQ(Rows(), (QStringList{"..", "big.bin"}));
}

TEST_F(FtpBrowserTest, CancelSendsAbortAndReturnsAtOnce)
{
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("big.bin")), QByteArray(20 * 1024 * 1024, 'q')));
    // Throttled to 500000 bytes per second, the 20 MB file takes about 40 s, far longer than the
    // time allowed for Cancel.
    StartServer({QStringLiteral("--throttle"), QStringLiteral("500000")});
    ConnectAndWait();

    // The task's third argument equals the file's size.
    auto task = std::make_shared<TFtpGetFileTask>(session, QStringLiteral("/big.bin"), 20 * 1024 * 1024);
    bool done = false;
    TProgressOutcome outcome = TProgressOutcome::Completed;
    // RunProgressTask shows a progress form and reports the outcome through the callback;
    // ActiveProgressForm returns that form while the task runs.
    RunProgressTask(task, &browser, [&](TProgressOutcome result, const QString &) {
        done = true;
        outcome = result;
    });
    TfrmProgress *form = ActiveProgressForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Please wait..."));
    EXPECT_EQ(form->lInfo->text(), QStringLiteral("Downloading file: /big.bin"));
    // Cancel becomes possible once data moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->btnCancel->isEnabled(); }, 10000));
    // The progress text has to leave its starting "0 bytes", so the transfer is under way before
    // Cancel is clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->lProgressTxt->text() != QStringLiteral("Transfered 0 bytes"); }, 10000));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    // The whole file would take 40 s; "at once" is checked with room for a
    // loaded machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(outcome, TProgressOutcome::Cancelled);
    // The outcome is reported without waiting for the server, so ABOR may reach the log later and
    // is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServerCommands().contains(QStringLiteral("ABOR")); }, 20000));

    // The session is made good again and goes on listing.
    bool recovered = false;
    // Recover puts the session back in order and relists the folder before calling back.
    browser.Recover([&] { recovered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return recovered; }, 20000));
    EXPECT_TRUE(browser.Connected());
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("big.bin")});
}

TEST_F(FtpBrowserTest, ClosingTheWindowMidTaskAbortsAndTheBrowserReconnects)
{
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("slow.bin")), QByteArray(4 * 1024 * 1024, 's')));
    StartServer({QStringLiteral("--throttle"), QStringLiteral("200000")});
    ConnectAndWait();
    // CanAbortMs is a shared setting reached by reference; its value is saved here so it can be
    // put back for later cases.
    const int before = TfrmProgress::CanAbortMs();
    TfrmProgress::CanAbortMs() = 200;
    auto task = std::make_shared<TFtpGetFileTask>(session, QStringLiteral("/slow.bin"));
    bool done = false;
    TProgressOutcome outcome = TProgressOutcome::Completed;
    RunProgressTask(task, &browser, [&](TProgressOutcome result, const QString &) {
        done = true;
        outcome = result;
    });
    // QPointer becomes null if the form is deleted, so the wait below checks it before using it.
    QPointer<TfrmProgress> form = ActiveProgressForm();
    ASSERT_TRUE(form);
    // The client asks for the size first: the bar runs against the real total.
    ASSERT_TRUE(QTest::qWaitFor([&] { return task->CurrentState().position > 0; }, 10000));
    EXPECT_EQ(task->CurrentState().maximum, 4 * 1024 * 1024);
    EXPECT_FALSE(form->Waiting());
    // The close box shows only after a quiet spell; until then closing is refused.
    form->close();
    EXPECT_FALSE(done);
    // The setting is put back before the wait for CloseAllowed, so later cases see the saved
    // delay.
    TfrmProgress::CanAbortMs() = before;
    ASSERT_TRUE(QTest::qWaitFor([&] { return form && form->CloseAllowed(); }, 10000));
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    EXPECT_EQ(outcome, TProgressOutcome::Cancelled);
    bool recovered = false;
    browser.Recover([&] { recovered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return recovered; }, 20000));
    EXPECT_TRUE(browser.Connected());
}

TEST(FtpListViewColumns, HeaderClicksAndHiddenColumns)
{
    TFtpListView list;
    auto entry = [](const char *name, bool folder, qint64 size, int day) {
        FtpListEntry e;
        e.name = QString::fromLatin1(name);
        e.type = folder ? FtpListEntry::Type::Directory : FtpListEntry::Type::File;
        e.size = size;
        e.hasSize = true;
        e.modified = QDateTime(QDate(2024, 1, day), QTime(12, 0));
        return e;
    };
    list.AddParentEntry();
    // The "." entry is left out and ".." is not counted: 2 files, 5000 + 100 = 5100 bytes, and 1
    // folder.
    for (const FtpListEntry &e : {entry("b.txt", false, 5000, 3), entry("docs", true, 0, 1), entry("a.php", false, 100, 2),
                                  entry(".", true, 0, 1)})
        list.AddEntry(e);
    EXPECT_EQ(list.FileCount(), 2);
    EXPECT_EQ(list.FolderCount(), 1);
    EXPECT_EQ(list.TotalBytes(), 5100);
    auto names = [&] {
        QStringList result;
        for (const TFtpListItem &item : list.Model()->Items())
            result << item.caption;
        return result;
    };
    list.SortItems();
    EXPECT_EQ(names(), (QStringList{"..", "docs", "a.php", "b.txt"}));
    // The first Size click sorts ascending, so the zero-size folder and parent come before the
    // 100- and 5000-byte files. A second click reverses the whole order.
    list.ColumnClick(TFtpListModel::ColSize);
    EXPECT_EQ(names(), (QStringList{"docs", "..", "a.php", "b.txt"}));
    list.ColumnClick(TFtpListModel::ColSize);
    EXPECT_EQ(names(), (QStringList{"b.txt", "a.php", "..", "docs"}));
    // The date keeps its own direction: ascending, whatever the size's was.
    list.ColumnClick(TFtpListModel::ColDate);
    EXPECT_EQ(names(), (QStringList{"..", "docs", "a.php", "b.txt"}));
    EXPECT_TRUE(list.Descending(TFtpSortKey::Size));
    EXPECT_FALSE(list.Descending(TFtpSortKey::Date));

    TOptionsView options;
    // Only Size and Type are chosen, yet Name still shows at 150 wide. A hidden column gets width
    // 0 but keeps its header text.
    options.VisibleColumns = vcSize | vcType;
    list.ApplyColumns(true, options);
    EXPECT_EQ(list.DetailsView()->columnWidth(TFtpListModel::ColDate), 0);
    EXPECT_EQ(list.DetailsView()->columnWidth(TFtpListModel::ColSize), 100);
    EXPECT_EQ(list.DetailsView()->columnWidth(TFtpListModel::ColName), 150);
    EXPECT_EQ(list.Model()->headerData(TFtpListModel::ColDate, Qt::Horizontal, Qt::DisplayRole).toString(), "Date");
}

TEST(FtpPermissionDialog, BoxesAndDigitsFollowEachOther)
{
    TPermissionDialog dialog;
    // "rw-r--r--" reads as 644; ticking group write gives 664 in the digit box and in the mode
    // text alike.
    dialog.SetBits(*PermissionBitsFromListing(QStringLiteral("-rw-r--r--")));
    dialog.show();
    EXPECT_EQ(dialog.ePerm->text(), QStringLiteral("644"));
    auto *groupWrite = dialog.findChild<QCheckBox *>(QStringLiteral("chk_group_write"));
    ASSERT_TRUE(groupWrite);
    groupWrite->click();
    EXPECT_EQ(dialog.ePerm->text(), QStringLiteral("664"));
    EXPECT_EQ(PermissionModeText(dialog.Bits()), QStringLiteral("664"));

    dialog.ePerm->setText(QStringLiteral("640"));
    EXPECT_EQ(PermissionDigits(dialog.Bits()), QStringLiteral("640"));
    // Typing 640 sets the bits. A text too short ("64") or one holding a non-octal character
    // ("8a0") leaves the last valid bits, so 640 remains.
    for (const char *text : {"64", "8a0"}) {
        dialog.ePerm->setText(QString::fromLatin1(text));
        EXPECT_EQ(PermissionDigits(dialog.Bits()), QStringLiteral("640")) << text;
    }
}

} // namespace
