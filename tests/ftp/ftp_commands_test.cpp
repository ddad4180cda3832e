// The FTP panel's commands and remote documents through the registration
// function, with a fake main window and a real pyftpdlib server: opening
// "ftp://[site]path", editing and saving back with the encoding, mark and
// line breaks kept; a failed save keeps the document modified with its
// message; the permission command; remote targets that are refused.

#include "settings/secretstore.h"
#include "common/fakemainservices.h"
#include "common/qtapplication.h"
#include "ftp/ftpsites.h"
#include "ftp/ui/ftpbrowser.h"
#include "ftp/ui/ftpcommands.h"
#include "ftp/ui/ftplistview.h"
#include "ftp/ui/ftpprogress.h"
#include "ftptestfiles.h"
#include "ftptestserver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

[[maybe_unused]] auto *const g_app = kxtest::AddQtApplication();

const QString kPassword = QStringLiteral("panel-pass");

using kxtest::ModeOf;
using kxtest::ReadFile;
using kxtest::WriteFile;

// Each test gets its own served folder, work folder, server, in-memory secret store and registered
// FTP commands. Error boxes, yes/no warnings and the site manager are replaced by lambdas that
// record what was asked, so no dialog is ever shown.
class FtpCommandsTest : public ::testing::Test
{
protected:
    // Runs after a test has written its server-side files, since the server serves root.path().
    // Extra flags such as --hashes, --no-mlsd or --throttle come in through options. It then
    // writes the single site "Local" to ftp.xml in the user folder and stores its password, so the
    // site manager and the password lookup both find it.
    void StartServer(QStringList options = {})
    {
        QString error;
        // The log path is fixed before the server starts so that ServerCommands can later read
        // every command the server received.
        commandLog = work.filePath(QStringLiteral("commands.log"));
        options << QStringLiteral("--password") << kPassword << QStringLiteral("--log") << commandLog;
        ASSERT_TRUE(server.Start(root.path(), options, &error)) << error.toStdString();
        site.name = QStringLiteral("Local");
        site.host = QStringLiteral("127.0.0.1");
        site.port = server.Port();
        site.username = QStringLiteral("test");
        site.password = kPassword;
        // The user folder may not exist yet; Save writes ftp.xml into it.
        QDir().mkpath(fake.userFolder);
        ASSERT_TRUE(FtpSiteFile(fake.userFolder + QStringLiteral("ftp.xml")).Save({site}).ok);
        bool stored = false;
        // Write reports through a callback, so the test waits up to 20 s for it and fails if the
        // password was never stored.
        FtpPasswords(store).Write(site, kPassword, [&](bool ok) { stored = ok; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return stored; }, 20000));
    }

    void SetUp() override
    {
        fake.settings.insert(QStringLiteral("PasswordCipherKey"), QStringLiteral("qzv947"));
        fake.settings.insert(QStringLiteral("edtCodePages"), QStringLiteral("1252"));
        ftp = &RegisterFtp(fake.registry, fake);
        ftp->SetSecretStore(&store);
        // Errors and warnings are collected in order. The yes/no warning answers with answerYes,
        // which a test sets to false to decline an overwrite.
        ftp->ErrorBox = [this](const QString &message) { errors << message; };
        ftp->WarningYesNo = [this](const QString &message) {
            warnings << message;
            return answerYes;
        };
        // Triggering btn_ftp_sites connects to this site without a dialog. The lambda copies site
        // when it is called, so a port changed after StartServer, such as the proxy's, is the one
        // used.
        ftp->ShowSiteManager = [this] { return std::optional<FtpSite>(site); };
    }

    void TearDown() override
    {
        // Nothing of a test's transfers outlives it.
        ASSERT_TRUE(QTest::qWaitFor([] { return !ActiveProgressForm(); }, 20000));
    }

    // Dereferences FTPview without a check, so it may only be called once the panel has been
    // shown.
    TQVVisualFTP &View() { return *ftp->FTPview(); }

    // Waits until no progress form is left and neither the view nor the client is busy. It then
    // pauses 30 ms and checks the view again, so a view that turns busy once more within that
    // pause is also waited for.
    void Settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] {
            return !ActiveProgressForm() && (!ftp->FTPview() || !View().Busy()) && !ftp->FTP().Busy();
        }, 20000));
        QTest::qWait(30);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !ftp->FTPview() || !View().Busy(); }, 20000));
    }

    // Connects through the same command a user would trigger. StartServer must have run first, so
    // that the site handed back carries the right port.
    void Connect()
    {
        Trigger("btn_ftp_sites");
        ASSERT_TRUE(QTest::qWaitFor([this] { return ftp->Connected(); }, 20000));
        Settle();
    }

    bool Trigger(const char *id) { return fake.registry.Trigger(QString::fromLatin1(id)); }
    // Find's result is dereferenced unchecked, so the id must name a registered command.
    bool Enabled(const char *id) { return fake.registry.Find(QString::fromLatin1(id))->IsEnabled(); }

    // Clears the selection, then selects each row whose caption is in names; names that are not in
    // the listing are ignored. UpdateActions follows so that the commands' enabled state matches
    // the new selection.
    void Select(const QStringList &names)
    {
        TFtpListView *list = View().ListView();
        list->Selection()->clearSelection();
        const QList<TFtpListItem> &items = list->Model()->Items();
        for (int row = 0; row < items.size(); ++row) {
            if (names.contains(items.at(row).caption))
                list->Selection()->select(list->Model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        View().UpdateActions();
    }

    // Re-reads the whole log on each call, dropping empty lines. Comparing counts taken before and
    // after an action therefore shows what that action sent.
    QStringList ServerCommands() const { return QString::fromUtf8(ReadFile(commandLog)).split(u'\n', Qt::SkipEmptyParts); }
    QString Server(const QString &name) const { return root.filePath(name); }

    // Opens a remote document by its site form and waits for its window.
    TMainChildForm *OpenUrl(const QString &url)
    {
        // The count is taken first so that the wait notices a new window, not one already open.
        // The wait also requires the progress form to be gone, meaning the download has ended.
        // Returns nullptr if the URL is refused or no window appears within 20 s.
        const qsizetype before = fake.documents.size();
        if (!ftp->OpenFtpUrl(url))
            return nullptr;
        if (!QTest::qWaitFor([&] { return fake.documents.size() > before && !ActiveProgressForm(); }, 20000))
            return nullptr;
        return fake.documents.last();
    }

    // Returns false at once if SaveToRemote refuses to start. Otherwise it waits up to 30 s for
    // the callback. A timeout records a failure and returns saved, which is still false.
    bool Save(TMainChildForm *form)
    {
        bool done = false, saved = false;
        if (!ftp->SaveToRemote(form, [&](bool ok) {
                done = true;
                saved = ok;
            }))
            return false;
        if (!QTest::qWaitFor([&] { return done; }, 30000))
            ADD_FAILURE() << "the save did not end";
        return saved;
    }

    QTemporaryDir root;
    QTemporaryDir work;
    QString commandLog;
    QStringList errors;
    QStringList warnings;
    // The single answer given to every yes/no warning in a test.
    bool answerYes = true;
    kxtest::FtpTestServer server;
    kx::MemorySecretStore store;
    FtpSite site;
    kxtest::FakeMainServices fake;
    TFtpCommands *ftp = nullptr;
};

// Registration alone, with no panel shown and no server running, must give every command a handler
// and the panel a factory.
TEST_F(FtpCommandsTest, CommandsFollowTheConnectionAndTheSelection)
{
    for (const char *id : {"btn_ftp_sites", "btn_ftp_disconnect", "btn_ftp_back", "btn_ftp_edit", "btn_ftp_download",
                           "btn_ftp_upload", "btn_ftp_copy", "btn_ftp_upload_file", "btn_ftp_upload_folder",
                           "btn_ftp_upload_project", "btn_ftp_newfolder", "btn_ftp_permissons", "btn_ftp_delete",
                           "btn_ftp_abort", "btn_ftp_rename", "btn_ftp_refresh", "mCreateFileFTP", "mFTPeditFile",
                           "mFTPsetPermission", "aFTP", "btn_tools_ftp", "aFTPCopyFile", "aFTPUploadFile",
                           "aFTPUploadFolder", "aFTPUploadProject"}) {
        const TCommand *command = fake.registry.Find(QString::fromLatin1(id));
        ASSERT_TRUE(command && command->HasHandler()) << id;
    }
    ASSERT_TRUE(fake.registry.FindPanel(QStringLiteral("PanelFTP"))->factory);
    EXPECT_TRUE(Enabled("btn_ftp_sites"));
    // With no connection, these commands start disabled.
    for (const char *id : {"btn_ftp_disconnect", "btn_ftp_edit", "btn_ftp_upload", "btn_ftp_upload_folder", "aFTPUploadFolder"})
        EXPECT_FALSE(Enabled(id)) << id;

    ASSERT_TRUE(WriteFile(Server(QStringLiteral("a.php")), "<?php"));
    StartServer();
    fake.ShowPanel(QStringLiteral("PanelFTP"));
    ASSERT_TRUE(ftp->FTPview());
    // The panel's own items come first in the list's pop-up menu.
    const QList<QAction *> popup = ftp->popFtpConnection->actions();
    ASSERT_GE(popup.size(), 7);
    EXPECT_EQ(popup.at(0)->text(), QStringLiteral("Create File"));
    EXPECT_TRUE(popup.at(1)->isSeparator());
    EXPECT_EQ(popup.at(2)->text(), QStringLiteral("Edit File"));
    EXPECT_EQ(popup.at(4)->text(), QStringLiteral("Change Permission"));
    // The seventh item is the browser view's own open action, not a copy of it.
    EXPECT_EQ(popup.at(6), View().actOpen);

    Connect();
    EXPECT_EQ(ftp->FFtpSiteName, QStringLiteral("Local"));
    // Connecting starts the keep-alive timer.
    EXPECT_TRUE(ftp->tKeepFTPalive->isActive());
    for (const char *id : {"btn_ftp_disconnect", "btn_ftp_upload", "btn_ftp_newfolder", "btn_ftp_upload_folder", "mCreateFileFTP"})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled("btn_ftp_upload_project")); // no project loaded
    // Nothing is selected yet, so there is nothing to edit.
    EXPECT_FALSE(Enabled("btn_ftp_edit"));
    // A document opened while connected can be uploaded at once.
    EXPECT_FALSE(Enabled("btn_ftp_upload_file"));
    // The upload-document commands need an active document and turn on only once one exists.
    fake.NewDocument();
    for (const char *id : {"btn_ftp_upload_file", "aFTPUploadFile"})
        EXPECT_TRUE(Enabled(id)) << id;
    Select({QStringLiteral("a.php")});
    for (const char *id : {"btn_ftp_edit", "btn_ftp_download", "btn_ftp_permissons", "btn_ftp_delete", "btn_ftp_rename"})
        EXPECT_TRUE(Enabled(id)) << id;

    // While the browser works, its commands wait.
    View().Refresh();
    EXPECT_FALSE(Enabled("btn_ftp_edit"));
    EXPECT_FALSE(Enabled("btn_ftp_upload"));
    Settle();

    // Closing the panel with its own button disconnects and stops the keep-alive timer.
    fake.registry.FindPanel(QStringLiteral("PanelFTP"))->closedByButton();
    EXPECT_FALSE(ftp->Connected());
    EXPECT_FALSE(ftp->tKeepFTPalive->isActive());
    EXPECT_FALSE(Enabled("btn_ftp_disconnect"));
    EXPECT_FALSE(Enabled("btn_ftp_upload"));
}

TEST_F(FtpCommandsTest, ARemoteDocumentOpensAndSavesBackByteForByte)
{
    // The content begins with a UTF-8 byte order mark, breaks its lines with CRLF and holds a
    // non-ASCII UTF-8 sequence, so a byte comparison after the save shows whether any of these
    // changed.
    const QByteArray original = "\xEF\xBB\xBF<?php\r\necho 'caf\xC3\xA9';\r\n";
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("htdocs/index.php")), original));
    // Mode 0640 is set on the server side so that the check after the save shows the upload left
    // the permissions alone.
    ASSERT_EQ(::chmod(QFile::encodeName(Server(QStringLiteral("htdocs/index.php"))).constData(), 0640), 0);
    StartServer({QStringLiteral("--hashes"), QStringLiteral("XSHA1")});

    // The site name must match exactly and the path must begin with "/".
    EXPECT_FALSE(ftp->OpenFtpUrl(QStringLiteral("ftp://[local]/htdocs/index.php")));
    EXPECT_FALSE(ftp->OpenFtpUrl(QStringLiteral("ftp://[Local]htdocs/index.php")));

    // The URL that is accepted: exact site name in brackets, then a path starting with "/".
    TMainChildForm *form = OpenUrl(QStringLiteral("ftp://[Local]/htdocs/index.php"));
    ASSERT_TRUE(form) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(form->IsRemote());
    EXPECT_EQ(form->RemoteDocumentUrl(), QStringLiteral("ftp://[Local]/htdocs/index.php"));
    EXPECT_TRUE(fake.opened.contains(QStringLiteral("ftp://[Local]/htdocs/index.php")));
    // The document remembers the port of the site it came from.
    EXPECT_EQ(form->RemotePort(), server.Port());

    form->EditMemo()->setCaretXY({1, 3});
    form->EditMemo()->insertText(QStringLiteral("echo 2;\r\n"));
    ASSERT_TRUE(form->EditMemo()->isModified());
    ASSERT_TRUE(Save(form)) << errors.join(u'\n').toStdString();
    EXPECT_EQ(ReadFile(Server(QStringLiteral("htdocs/index.php"))), original + "echo 2;\r\n");
    EXPECT_FALSE(form->EditMemo()->isModified());
    EXPECT_EQ(ModeOf(Server(QStringLiteral("htdocs/index.php"))), 0640);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(FtpCommandsTest, AFailedSaveKeepsTheDocumentModifiedAndSaysWhy)
{
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("doc.txt")), "one\n"));
    StartServer();
    TMainChildForm *form = OpenUrl(QStringLiteral("ftp://[Local]/doc.txt"));
    ASSERT_TRUE(form);
    form->EditMemo()->setCaretXY({1, 2});
    form->EditMemo()->insertText(QStringLiteral("two\n"));
    // Stopping the server before the save makes the save's connection fail. The error names the
    // host, the document stays modified, and the server file keeps its old content.
    server.Stop();
    EXPECT_FALSE(Save(form));
    EXPECT_TRUE(form->EditMemo()->isModified());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Saving failed! Cannot connect to remote host: 127.0.0.1")});
    EXPECT_EQ(ReadFile(Server(QStringLiteral("doc.txt"))), QByteArray("one\n"));
}

TEST_F(FtpCommandsTest, PermissionsAreSentWithSiteChmod)
{
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("page.php")), "<?php"));
    ASSERT_EQ(::chmod(QFile::encodeName(Server(QStringLiteral("page.php"))).constData(), 0644), 0);
    StartServer({QStringLiteral("--no-mlsd")});
    fake.ShowPanel(QStringLiteral("PanelFTP"));
    Connect();
    Select({QStringLiteral("page.php")});
    // Receives the permissions shown for the file. The lambda returns them with index 4 set; from
    // 644 this gives 664, the mode expected in the SITE CHMOD command.
    TPermissionBits shown{};
    ftp->AskPermissions = [&](const TPermissionBits &bits) -> std::optional<QString> {
        shown = bits;
        TPermissionBits groupWrite = bits;
        groupWrite[4] = true;
        return PermissionModeText(groupWrite);
    };
    Trigger("btn_ftp_permissons");
    Settle();
    EXPECT_EQ(PermissionDigits(shown), QStringLiteral("644"));
    EXPECT_TRUE(ServerCommands().contains(QStringLiteral("SITE CHMOD 664 page.php"))) << ServerCommands().join(u'\n').toStdString();
    EXPECT_EQ(ModeOf(Server(QStringLiteral("page.php"))), 0664);
    // page.php is the only entry, so item 0 is that file, and its listed permissions show the new
    // mode.
    EXPECT_EQ(View().ListView()->Model()->Item(0).data.Permissions, QStringLiteral("-rw-rw-r--"));
}

TEST_F(FtpCommandsTest, NewRemoteFilesAreRefusedWhereTheyWouldClash)
{
    // A directory named index.php on the server, so creating a file of that name must be refused.
    QDir(root.path()).mkpath(QStringLiteral("index.php"));
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("taken.php")), "old"));
    StartServer();
    fake.ShowPanel(QStringLiteral("PanelFTP"));
    Connect();
    // Waits for the callback and then settles. If the callback never comes, the EXPECT fails and
    // the result counts as false.
    auto create = [&](const QString &name) {
        std::optional<bool> result;
        ftp->CreateRemoteFile(name, [&](bool ok) { result = ok; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        Settle();
        return result.value_or(false);
    };
    EXPECT_FALSE(create(QStringLiteral("index.php")));
    EXPECT_EQ(errors.value(0), QStringLiteral("Cannot create remote file \"index.php\". Directory with same name exists!"));
    // Declining the overwrite warning for the existing taken.php must leave its content alone and
    // send no STOR.
    answerYes = false;
    EXPECT_FALSE(create(QStringLiteral("taken.php")));
    EXPECT_EQ(warnings.value(0), QStringLiteral("Remote file \"taken.php\" alredy exists. Do you want to overwrite it?"));
    EXPECT_EQ(ReadFile(Server(QStringLiteral("taken.php"))), QByteArray("old"));
    EXPECT_TRUE(ServerCommands().filter(QStringLiteral("STOR")).isEmpty());

    // A new name is created on the server and opened as a remote document under its site URL.
    EXPECT_TRUE(create(QStringLiteral("fresh.php")));
    EXPECT_TRUE(QFileInfo(Server(QStringLiteral("fresh.php"))).isFile());
    EXPECT_TRUE(fake.opened.contains(QStringLiteral("ftp://[Local]/fresh.php")));

    // Uploading the active document under the name of an open remote one.
    TMainChildForm *local = fake.NewDocument();
    std::optional<bool> uploaded;
    ftp->UploadDocumentAs(QStringLiteral("fresh.php"), local, [&](bool ok) { uploaded = ok; });
    // Checked with no wait: the refusal to reuse an open remote document's name is reported before
    // UploadDocumentAs returns.
    ASSERT_TRUE(uploaded.has_value());
    EXPECT_FALSE(*uploaded);
    EXPECT_EQ(errors.last(), QStringLiteral("File \"/fresh.php\" is already opened!"));

    // Under a new name it becomes that remote document.
    local->EditMemo()->setText(QStringLiteral("hello"));
    // A free name succeeds. The local document then turns into the remote one, named by its server
    // path.
    ftp->UploadDocumentAs(QStringLiteral("hello.txt"), local, [&](bool ok) { uploaded = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploaded.has_value() && *uploaded; }, 20000));
    Settle();
    EXPECT_EQ(ReadFile(Server(QStringLiteral("hello.txt"))), QByteArray("hello"));
    EXPECT_TRUE(local->IsRemote());
    EXPECT_EQ(local->FileName(), QStringLiteral("/hello.txt"));
}

TEST_F(FtpCommandsTest, UploadKeepsTheFilesTheAnswersAllow)
{
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("two.txt")), "old"));
    StartServer();
    fake.ShowPanel(QStringLiteral("PanelFTP"));
    Connect();
    QStringList chosen;
    for (const char *name : {"one.txt", "two.txt", "three.txt"}) {
        chosen << work.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(WriteFile(chosen.last(), QByteArray("content of ") + name));
    }
    ftp->AskUploadFiles = [&] { return chosen; };
    // Every overwrite question is answered No. Only two.txt exists on the server, so only it keeps
    // its old content, while the other two are uploaded.
    View().AskOverwrite = [](const QString &) { return QMessageBox::No; };
    Trigger("btn_ftp_upload");
    Settle();
    EXPECT_EQ(ReadFile(Server(QStringLiteral("one.txt"))), QByteArray("content of one.txt"));
    EXPECT_EQ(ReadFile(Server(QStringLiteral("two.txt"))), QByteArray("old"));
    EXPECT_EQ(ReadFile(Server(QStringLiteral("three.txt"))), QByteArray("content of three.txt"));
}

// A proxy that cuts data connections short without telling either end:
// the server stores (or sends) part of a file and reports success.
TEST_F(FtpCommandsTest, ShortTransfersThroughThePanelAreFailuresInABox)
{
    ASSERT_TRUE(WriteFile(Server(QStringLiteral("big.bin")), kxtest::RandomBytes(3000000, 5)));
    StartServer();
    kxtest::FtpTestServer proxy;
    QString error;
    // The proxy forwards to the real server and cuts each data connection after 1000 bytes.
    ASSERT_TRUE(proxy.StartCutProxy(server.Port(), 1000, &error)) << error.toStdString();
    // The site file was already saved with the server's port, but Connect uses the site that
    // ShowSiteManager returns, which now points at the proxy.
    site.port = proxy.Port();
    fake.ShowPanel(QStringLiteral("PanelFTP"));
    Connect();

    const QString local = work.filePath(QStringLiteral("up.bin"));
    ASSERT_TRUE(WriteFile(local, kxtest::RandomBytes(2000000, 6)));
    ftp->AskUploadFiles = [&] { return QStringList{local}; };
    Trigger("btn_ftp_upload");
    Settle();
    ASSERT_EQ(errors.size(), 1);
    // The upload error comes through the panel's error box, which records it in errors.
    EXPECT_TRUE(errors.first().contains(QStringLiteral("stored 1000 of 2000000 bytes"))) << errors.first().toStdString();

    // A single download that was cut: a box, no file, no "complete".
    QStringList boxes;
    // Download errors go through the view's own error box, and OnGetLocalFile supplies the local
    // path without a dialog.
    View().FtpOptionsBehaviour.ErrorBox = [&](const QString &message) { boxes << message; };
    View().OnGetLocalFile = [&](const QString &, QString &path) { path = work.filePath(QStringLiteral("got.bin")); };
    Select({QStringLiteral("big.bin")});
    Trigger("btn_ftp_download");
    Settle();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("1000 of 3000000 bytes"))) << boxes.first().toStdString();
    // The cut download leaves no partial file at the chosen path.
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("got.bin"))));
}

TEST_F(FtpCommandsTest, CancelledFolderUploadNamesThePartialFile)
{
    // Throttling slows the server's data, so the upload is still running when the cancel is
    // clicked.
    StartServer({QStringLiteral("--throttle"), QStringLiteral("100000")});
    const QString tree = work.filePath(QStringLiteral("site"));
    ASSERT_TRUE(WriteFile(tree + QStringLiteral("/big.bin"), kxtest::RandomBytes(3000000, 7)));
    fake.ShowPanel(QStringLiteral("PanelFTP"));
    Connect();
    ftp->AskFolder = [&](const QString &) { return tree; };
    Trigger("btn_ftp_upload_folder");
    // A non-empty server file shows that the transfer has begun. Waiting for the cancel button to
    // become enabled makes the click take effect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(Server(QStringLiteral("big.bin"))).size() > 0; }, 20000));
    TfrmProgress *form = ActiveProgressForm();
    ASSERT_TRUE(form);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->btnCancel->isEnabled(); }, 20000));
    form->btnCancelClick();
    Settle();
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    // After the cancel, a single error names the file that was left partly uploaded, by its server
    // path.
    EXPECT_TRUE(errors.first().contains(QStringLiteral("\"/big.bin\""))) << errors.first().toStdString();
}

TEST_F(FtpCommandsTest, KeepAliveSpeaksOnlyWhileIdleAndNeverAsksForAPassword)
{
    StartServer();
    fake.ShowPanel(QStringLiteral("PanelFTP"));
    Connect();
    auto noops = [&] { return ServerCommands().filter(QStringLiteral("NOOP")).size(); };
    const qsizetype before = noops();
    View().Refresh();
    // The timer slot is called directly while the Refresh keeps the view busy; no NOOP may reach
    // the log.
    ftp->tKeepFTPaliveTimer(); // busy: nothing is sent
    Settle();
    EXPECT_EQ(noops(), before);
    // Once idle, the same call sends a NOOP.
    ftp->tKeepFTPaliveTimer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return noops() > before; }, 20000));

    // The server goes away; without a password the timer never asks for one.
    int asked = 0;
    // Counts any password prompt. Returning nullopt would decline it, but none is expected.
    View().AskPassword = [&](const QString &, const QString &) -> std::optional<QString> {
        ++asked;
        return std::nullopt;
    };
    View().Login.Password.clear();
    server.Stop();
    // With the server stopped, the keep-alive fails and the panel ends up disconnected.
    ftp->tKeepFTPaliveTimer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ftp->Connected(); }, 10000));
    Settle();
    // A further tick while disconnected and without a stored password must not prompt.
    ftp->tKeepFTPaliveTimer();
    QTest::qWait(50);
    EXPECT_EQ(asked, 0);
}

TEST_F(FtpCommandsTest, FolderUploadUsesTheFilterAndComesBackToTheFolder)
{
    QDir(root.path()).mkpath(QStringLiteral("www"));
    StartServer();
    const QString tree = work.filePath(QStringLiteral("project"));
    ASSERT_TRUE(WriteFile(tree + QStringLiteral("/index.php"), "<?php"));
    ASSERT_TRUE(WriteFile(tree + QStringLiteral("/lib/a.php"), "<?php"));
    ASSERT_TRUE(WriteFile(tree + QStringLiteral("/CVS/Entries"), "x"));
    // The filter skips any directory named CVS, so CVS/Entries is never uploaded.
    ftp->ProjectFilter = [] {
        TUploadFilter filter;
        filter.matchDirectory = [](const QString &name) { return name != u"CVS"; };
        return filter;
    };
    fake.ShowPanel(QStringLiteral("PanelFTP"));
    Connect();
    View().ChangeFolder(QStringLiteral("www"));
    Settle();
    fake.project.loaded = true;
    // The project root is given with a trailing slash.
    fake.project.rootFolder = tree + u'/';
    View().UpdateActions();
    EXPECT_TRUE(Enabled("btn_ftp_upload_project"));
    Trigger("btn_ftp_upload_project");
    TfrmProgress *form = ActiveProgressForm();
    ASSERT_TRUE(form);
    // Checked right after the trigger, while the progress form is still up.
    EXPECT_FALSE(ftp->tKeepFTPalive->isActive()); // paused while the task uses the client
    Settle();
    EXPECT_TRUE(ftp->tKeepFTPalive->isActive());
    EXPECT_EQ(ReadFile(Server(QStringLiteral("www/lib/a.php"))), QByteArray("<?php"));
    EXPECT_FALSE(QFileInfo::exists(Server(QStringLiteral("www/CVS"))));
    // After the upload the browser is back in /www, and its listing shows the uploaded index.php.
    EXPECT_EQ(View().CurrentDir(), QStringLiteral("/www"));
    EXPECT_TRUE(View().RemoteFileExists(QStringLiteral("index.php")));
}

} // namespace
