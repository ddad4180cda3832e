/*
 * Drives the main window end to end through gtest: each test builds a TMainForm, shows it, and
 * checks what start-up, opening, editing, saving, closing, settings files and the single-instance
 * hand-over leave on screen and on disk. The home, userFolder and runtime folders come from
 * kxtest::MainFormHome. MainFormTest supplies the application and a scratch folder for documents.
 * DocumentTest also records the child windows' questions and errors and answers them from a field,
 * and InstanceTest starts the built program as a second process. Results that arrive from
 * background work, such as parsing, downloads or deferred deletes, are polled with WaitFor instead
 * of assumed after one pass of the event loop.
 */
#include "app/prefs/preferencesdialog.h"
#include "app/prefs/prefsprompts.h"
#include "settings/settingsdata.h"
#include "app/ui/instanceguard.h"
#include "codeintel/ui/codeintelview.h"
#include "platform/commands/commandregistry.h"
#include "codeintel/ui/syntaxcheckpanel.h"
#include "codeintel/ui/codeexplorerview.h"
#include "codeintel/ui/declarationdialogs.h"
#include "codeintel/ui/explorercommands.h"
#include <QTreeWidget>
#include <QStandardPaths>
#include <QScreen>
#include <QLabel>
#include <QDockWidget>
#include "documents/highlighters.h"
#include "lexer/qsci/webLexQsciLexer.h"
#include "lexer/webLexEngine.h"
#include <Qsci/qsciscintilla.h>
#include "app/ui/mainform.h"
#include "common/qtapplication.h"
#include "common/waitfor.h"
#include "mainformhome.h"
#include "codeintel/ui/codeintelview.h"
#include "app/ui/startpage.h"
#include "documents/documentpopup.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "platform/singleinstance.h"
#include "platform/widgets/colourdialog.h"
#include "settings/secretstore.h"
#include "ftp/ftpsites.h"
#include "ftp/ftptestserver.h"
#include "ftp/ui/ftpcommands.h"
#include "library/ui/librarydialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

namespace {

// With KX_TEST_SHOTS set to a folder and a real display, saves what the
// screen shows there under NAME; otherwise does nothing.
void Shoot(const char *name)
{
    // An unset variable and an empty one both read as empty here, so every test can call this
    // freely and it does nothing on an ordinary run.
    const QString shots = qEnvironmentVariable("KX_TEST_SHOTS");
    if (shots.isEmpty())
        return;
    // Pending paints are flushed first, so the grab shows the state the test has just set up
    // rather than the frame before it.
    QCoreApplication::processEvents();
    // grabWindow(0) takes the whole primary screen rather than one widget, so docked panels and
    // dialogs outside the form are in the picture too.
    QGuiApplication::primaryScreen()->grabWindow(0).save(shots + QLatin1Char('/') + QLatin1String(name));
}

using kxtest::WaitFor;

// Creates or overwrites PATH with exactly CONTENT, because WriteOnly truncates a file that already
// exists, and returns the path. A test can therefore create a file and keep its name in one
// expression, or rewrite a file it made earlier.
QString WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// Returns the raw bytes without decoding them, so tests can compare byte order marks, NUL bytes
// and CRLF endings exactly. A file that cannot be opened reads as an empty array.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A document window that refuses to close, as one whose save failed does.
class StubbornDocument : public QWidget
{
protected:
    // Ignoring the event makes the sub-window's close fail. This is how ARefusedCloseWritesNothing
    // gets a refusal without any save question being asked.
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

// Base fixture for every test below; the home folders it writes into come from
// kxtest::MainFormHome.
class MainFormTest : public ::testing::Test, protected kxtest::MainFormHome
{
protected:
    void SetUp() override
    {
        // Runs first in every test, ahead of EnterHome, so the Qt application that all the widgets
        // below need exists before any TMainForm is built.
        kxtest::LastingApplication("test_app_ui");
        // After this, userFolder and home name where the form reads and writes its stored files.
        // Tests that seed such files do so before show(), because the reading happens at the first
        // show.
        EnterHome();
    }

    // Collects the first argument of each documentOpenRequested emission, in the order they were
    // emitted, so a whole sequence can be compared at once. Duplicates are kept: the same file
    // handed over twice gives {a, a}.
    QStringList Requested(QSignalSpy &spy)
    {
        QStringList paths;
        for (const auto &args : spy)
            paths << args.at(0).toString();
        return paths;
    }

    // Scratch folder for the documents a test opens; QTemporaryDir removes it, with everything in
    // it, when the fixture goes.
    QTemporaryDir files;
};

} // namespace

TEST_F(MainFormTest, FirstShowRunsEveryStepAndKeepsTheStartPage)
{
    // With an empty argument list nothing is opened, so the start page must still be the current
    // page after show.
    TMainForm form(nullptr, {});
    EXPECT_EQ(form.windowTitle(), "Kestrix 2007 Professional");
    // Start-up does not run in the constructor; its steps run at the first show. That is what lets
    // later tests change settings between construction and show().
    EXPECT_FALSE(form.StartupDone());
    form.show();
    EXPECT_TRUE(form.StartupDone());
    // The streamed text joins the names of any failed steps, so a failure says which step failed.
    EXPECT_TRUE(form.FailedSteps().isEmpty()) << form.FailedSteps().join(", ").toStdString();
    EXPECT_EQ(form.LastProjectIndex(), -1);
    // The central widget is a stack that switches between the start page and the MDI area. The
    // assert stops the test before a null dereference.
    auto *client = qobject_cast<QStackedWidget *>(form.centralWidget());
    ASSERT_TRUE(client);
    EXPECT_TRUE(qobject_cast<TStartPage *>(client->currentWidget()));
    // The user data folder exists after start-up even though this test never created it.
    EXPECT_TRUE(QDir(userFolder).exists());
    form.close();
}

TEST_F(MainFormTest, StartupPathsOpenOnlyAfterTheSettingsAreRestored)
{
    const QString a = WriteFile(files.filePath("a.php"), "<?php");
    const QString b = WriteFile(files.filePath("my page.html"), "<p>");
    // The missing file sits between two existing ones, to show that it is dropped without
    // disturbing the order of the others.
    TMainForm form(nullptr, {a, files.filePath("missing.php"), b});
    QSignalSpy spy(&form, &TMainForm::documentOpenRequested);
    // Processing events before show proves that no queued open request comes from the constructor
    // alone.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
    form.show();
    // Only the existing files are requested, in command-line order. The space in "my page.html"
    // stays inside the one path.
    EXPECT_EQ(Requested(spy), QStringList({a, b}));
    form.close();
}

// A document opened at start, before the window was ever activated: its
// editor has the focus the window will give, and the caption follows edits.
TEST_F(MainFormTest, TheOpenedDocumentHasTheFocusAndTheCaption)
{
    const QString a = WriteFile(files.filePath("a.php"), "<?php");
    const QString b = WriteFile(files.filePath("b.css"), "p{}");
    TMainForm form(nullptr, {a});
    form.show();
    // Activation by hand stands in for the window manager. The document was created before this,
    // so its editor must receive the focus when the window is activated rather than when the
    // document was created.
    QApplication::setActiveWindow(&form);  // the user activates the window
    QCoreApplication::processEvents();
    TMainChildForm *child = form.ActiveChild();
    ASSERT_TRUE(child);
    EXPECT_EQ(QApplication::focusWidget(), child->EditMemo()->scintilla());
    // The caption is the base title followed by the full path in brackets. An unsaved edit adds "
    // *" inside the brackets, as the next check shows.
    EXPECT_EQ(form.windowTitle(), "Kestrix 2007 Professional - [" + a + "]");
    child->EditMemo()->insertText("x");
    EXPECT_EQ(form.windowTitle(), "Kestrix 2007 Professional - [" + a + " *]");

    // The second argument is the extension the syntax is chosen by. The new document takes both
    // the focus and the caption as soon as it opens.
    ASSERT_TRUE(form.OpenDocument(b, ".css", false));
    EXPECT_EQ(form.ActiveChild()->FileName(), b);
    EXPECT_EQ(form.focusWidget(), form.ActiveChild()->EditMemo()->scintilla());
    EXPECT_EQ(form.windowTitle(), "Kestrix 2007 Professional - [" + b + "]");
    // Going back to the first document restores its caption together with its modified mark, so
    // the mark belongs to each document and not to the window.
    form.ActivateDocument(child);
    EXPECT_EQ(form.focusWidget(), child->EditMemo()->scintilla());
    EXPECT_EQ(form.windowTitle(), "Kestrix 2007 Professional - [" + a + " *]");
    // Clearing the flag lets close() finish without stopping at a save question, which this
    // fixture has no hook to answer.
    form.ActiveChild()->EditMemo()->setModified(false);
    form.close();
}

// The file asked for on the command line is the active document, also when
// the documents open at the last close are reopened (after it) at start.
TEST_F(MainFormTest, TheCommandLineFileIsActiveAmongTheReopenedDocuments)
{
    const QString asked = WriteFile(files.filePath("asked.php"), "<?php");
    const QString b = WriteFile(files.filePath("b.php"), "<?php");
    const QString c = WriteFile(files.filePath("c.css"), "p{}");
    ASSERT_TRUE(QDir().mkpath(userFolder));
    // LastOpenedFiles.txt holds one path per line, each ended by CRLF. Here b and c stand for what
    // an earlier run left open.
    WriteFile(userFolder + "LastOpenedFiles.txt", (b + "\r\n" + c + "\r\n").toUtf8());
    TMainForm form(nullptr, {asked});
    kx::SettingsData &settings = form.EditSettings();
    // Start page off and reopening on: start-up opens b and c as well as the asked file, three
    // windows in all.
    settings.setChecked(*kx::FindSetting(u"rd_programstart_startpage"), false);
    settings.setChecked(*kx::FindSetting(u"rd_programstart_openedfiles"), true);
    form.show();
    // Reopening can finish after show returns, so the test waits for all three sub-windows before
    // it looks at which one is active.
    ASSERT_TRUE(WaitFor([&] { return form.MdiArea()->subWindowList().size() == 3; }));
    ASSERT_TRUE(form.ActiveChild());
    // The reopened files open after it, yet the command-line file is the one left active.
    EXPECT_EQ(form.ActiveChild()->FileName(), asked);
    form.close();
}

// A new document starts from its template with nothing to undo.
TEST_F(MainFormTest, ANewDocumentHasNothingToUndo)
{
    TMainForm form(nullptr, {});
    form.EditSettings().setText(kx::SettingId::edtAuthorName_Text, "Ann Author");
    form.show();
    // Both commands are triggered on the same form, and each one makes its new document the active
    // child.
    for (const char *command : {"aNewPHP", "aNewHTML"}) {
        ASSERT_TRUE(form.Commands().Trigger(QString::fromLatin1(command)));
        TMainChildForm *child = form.ActiveChild();
        ASSERT_TRUE(child) << command;
        TEditMemo *editor = child->EditMemo();
        const QString text = editor->text();
        // A non-empty text proves the template was inserted, which makes the undo checks below
        // meaningful.
        ASSERT_FALSE(text.isEmpty()) << command;
        EXPECT_FALSE(editor->canUndo()) << command;
        // Undo is tried anyway. Loading the template must not be on the undo stack, so the text
        // stays as it was and the document stays unmodified.
        editor->undo();
        EXPECT_EQ(editor->text(), text) << command;
        EXPECT_FALSE(editor->isModified()) << command;
    }
    form.close();
}

// The author of the Templates page reaches the phpDoc blocks, and no part
// of the window reads a setting by a name the settings do not have.
TEST_F(MainFormTest, TheAuthorNameReachesPhpDocBlocks)
{
    const QString path = WriteFile(files.filePath("cart.php"), "<?php\nclass Cart\n{\n}\n");
    TMainForm form(nullptr, {path});
    // SetSetting takes the name in the form the settings use. The assert stops the test here if
    // that name is not accepted.
    ASSERT_TRUE(form.SetSetting(QStringLiteral("edtAuthorName"), QStringLiteral("Ann Author")));
    form.show();
    ASSERT_TRUE(WaitFor([&] { return form.ActiveChild() != nullptr; }));
    TMainChildForm *child = form.ActiveChild();
    ASSERT_TRUE(child);
    // The caret goes to column 1 of the second document line, the "class Cart" line, so the
    // command documents that class.
    child->EditMemo()->setCaretXY({1, 2});
    // The command is there once the code manager has read the file.
    ASSERT_TRUE(WaitFor([&] {
        if (!child->EditMemo()->text().contains("/**"))
            form.Commands().Trigger(QStringLiteral("aClassDocumentation"));
        return child->EditMemo()->text().contains("/**");
    }));
    EXPECT_TRUE(child->EditMemo()->text().contains("@author Ann Author")) << child->EditMemo()->text().toStdString();
    // An empty list means every part of the window looked up settings only by names that exist.
    EXPECT_EQ(kx::UnknownSettingNamesRead(), QStringList());
    child->EditMemo()->setModified(false);
    form.close();
}

// The colour dialog's custom colours come from "colors.txt", not from what
// Qt keeps of its own, and what the user adds goes back to the file (all 16).
TEST_F(MainFormTest, TheColourDialogsCustomColoursAreThoseOfColorsTxt)
{
    ASSERT_TRUE(QDir().mkpath(userFolder));
    // ColorA and ColorC are set and ColorB is absent, so the second slot starts empty and the
    // user's addition there shows in the written file.
    WriteFile(userFolder + "colors.txt", "ColorA=0000FF\r\nColorC=FF0000\r\n");
    TMainForm form(nullptr, {});
    form.show();
    // Setting slot 0 to green first shows that the dialog overwrites Qt's own custom colours with
    // those from the file.
    QColorDialog::setCustomColor(0, Qt::green);  // as Qt's own file would have it
    QColor shownA, shownC;
    // ChooseColour runs a modal dialog and returns only after it closes. The checks are therefore
    // queued with a zero timer and run inside the dialog's loop, once it is the active modal
    // widget.
    QTimer::singleShot(0, &form, [&] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        shownA = QColorDialog::customColor(0);
        shownC = QColorDialog::customColor(2);
        QColorDialog::setCustomColor(1, QColor(0x12, 0x34, 0x56));  // the user adds one
        // Even a rejected dialog writes the custom colours back, as the file checks after
        // ChooseColour show.
        dialog->reject();
    });
    ChooseColour(Qt::black, &form);
    // The file stores BBGGRR: 0000FF in ColorA reads as red, and FF0000 in ColorC reads as blue.
    EXPECT_EQ(shownA, QColor(Qt::red));
    EXPECT_EQ(shownC, QColor(Qt::blue));
    QFile file(userFolder + "colors.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // One line per slot, 16 lines, even for slots that were never set.
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[0], "ColorA=0000FF");
    // QColor(0x12, 0x34, 0x56), written in the same BBGGRR order, becomes 563412.
    EXPECT_EQ(lines[1], "ColorB=563412");
    EXPECT_EQ(lines[2], "ColorC=FF0000");
    // A slot that was never set is written as FFFFFF.
    EXPECT_EQ(lines[3], "ColorD=FFFFFF");
    file.close();

    // Changed outside, the file is what the dialog shows next.
    WriteFile(userFolder + "colors.txt", "ColorA=00FF00\r\n");
    // The file now holds only ColorA=00FF00. The dialog reads the file again each time it opens,
    // so slot 0 shows green.
    QTimer::singleShot(0, &form, [&] {
        shownA = QColorDialog::customColor(0);
        // Closing the modal dialog ends ChooseColour's loop.
        QApplication::activeModalWidget()->close();
    });
    ChooseColour(Qt::black, &form);
    EXPECT_EQ(shownA, QColor(Qt::green));
    form.close();
}

// Every start-up choice of a new document opens one of its kind.
TEST_F(MainFormTest, StartupChoicesOpenANewDocumentOfTheirKind)
{
    // One row per start-up choice: the syntax the new document must get and the text its template
    // must start with. An empty start passes for any text, because left(0) is always empty.
    const struct
    {
        const char *setting;
        TSyntaxItem item;
        const char *textStart;  // the start of its text
    } cases[] = {
        {"rd_programstart_php", TSyntaxItem::Multi, "<?php\r\n\r\n/**\r\n * @author Ann Author\r\n * @copyright 20"},
        {"rd_programstart_html", TSyntaxItem::Multi, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\""},
        {"rd_programstart_css", TSyntaxItem::CSS, ""},        {"rd_programstart_xml", TSyntaxItem::XML, ""},
        {"rd_programstart_js", TSyntaxItem::JS, ""},          {"rd_programstart_vb", TSyntaxItem::VB, ""},
        {"rd_programstart_sql", TSyntaxItem::SQL, ""},        {"rd_programstart_perl", TSyntaxItem::Perl, ""},
        {"rd_programstart_java", TSyntaxItem::Java, ""},      {"rd_programstart_csharp", TSyntaxItem::CSharp, ""},
        {"rd_programstart_python", TSyntaxItem::Python, ""},  {"rd_programstart_ruby", TSyntaxItem::Ruby, ""},
        {"rd_programstart_multi", TSyntaxItem::Multi, "<?php"}, {"rd_programstart_none", TSyntaxItem::None, ""},
    };
    for (const auto &c : cases) {
        QFile::remove(home.filePath("kestrix2007_5_2.xml"));  // each run from the first-run settings
        // A new form for each row, because the start-up choice takes effect only at the first
        // show.
        TMainForm form(nullptr, {});
        kx::SettingsData &settings = form.EditSettings();
        settings.setChecked(*kx::FindSetting(u"rd_programstart_startpage"), false);
        settings.setChecked(*kx::FindSetting(QString::fromLatin1(c.setting)), true);
        settings.setText(kx::SettingId::edtAuthorName_Text, "Ann Author");
        form.show();
        // Exactly one window is expected for every choice, "none" included. It can appear after
        // show returns, hence the wait.
        ASSERT_TRUE(WaitFor([&] { return form.MdiArea()->subWindowList().size() == 1; })) << c.setting;
        TMainChildForm *child = form.ActiveChild();
        // Each fresh form numbers its new documents from one.
        EXPECT_EQ(child->FileName(), "Untitled 1") << c.setting;
        EXPECT_EQ(child->SyntaxItem(), c.item) << c.setting;
        const QString start = QString::fromLatin1(c.textStart);
        EXPECT_EQ(child->EditMemo()->text().left(start.size()), start) << c.setting;
        EXPECT_FALSE(child->EditMemo()->isModified()) << c.setting;
        form.close();
    }
}

// Arguments that are no files to read open nothing, block nothing, and are
// named in the status line with the reason.
TEST_F(MainFormTest, ArgumentsThatAreNoFilesAreNamed)
{
    const QString good = WriteFile(files.filePath("good.php"), "<?php");
    const QString fifo = files.filePath("pipe");
    // mkfifo makes a named pipe. A read from it would wait for a writer that never comes, which
    // the time bound below would catch.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString loop = files.filePath("loop");
    // A link that points to itself; following it never reaches a file.
    ASSERT_TRUE(QFile::link(loop, loop));
    QDir().mkpath(files.filePath("folder"));
    // Every kind of non-file comes before the one readable file, so that file still opening proves
    // none of them stopped the list.
    const QStringList arguments = {fifo, "/dev/zero", files.filePath("folder"), loop, files.filePath("missing.php"), good};
    QElapsedTimer timer;
    timer.start();
    TMainForm form(nullptr, arguments);
    form.show();
    // Reading the pipe would hang, and reading /dev/zero never ends. Start-up finishing within
    // 5000 ms shows both were refused without being read.
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_EQ(form.MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(form.ActiveChild()->FileName(), good);
    // Every reason is expected in the one current status-bar message.
    const QString notice = form.statusBar()->currentMessage();
    const struct
    {
        QString path;
        const char *why;
    } expected[] = {
        {fifo, "is not a regular file"},      {"/dev/zero", "is not a regular file"},
        {files.filePath("folder"), "is a folder"}, {loop, "is a link that leads to no file"},
        {files.filePath("missing.php"), "does not exist"},
    };
    // Each entry is matched as path, a space, then the reason, for example "<folder> is a folder".
    for (const auto &e : expected)
        EXPECT_TRUE(notice.contains(e.path + " " + e.why)) << notice.toStdString();
    // The file that did open is not named in the notice.
    EXPECT_FALSE(notice.contains(good));
    form.close();
}

TEST_F(MainFormTest, HandOversBeforeTheWindowIsReadyAreHeldNotDropped)
{
    const QString a = WriteFile(files.filePath("a.php"), "<?php");
    TMainForm form(nullptr, {});
    QSignalSpy spy(&form, &TMainForm::documentOpenRequested);
    form.show();
    // Queued right after show, before the window accepts hand-overs. The file must be held:
    // neither emitted yet nor dropped.
    form.QueueParamFile(a);
    EXPECT_FALSE(form.AcceptParams());
    EXPECT_EQ(spy.count(), 0);
    // When AcceptParams turns true, the held file is emitted.
    ASSERT_TRUE(WaitFor([&] { return form.AcceptParams(); }));
    EXPECT_EQ(Requested(spy), QStringList({a}));

    form.QueueParamFile(files.filePath("gone.php"));  // skipped without a message
    // From now on a hand-over is emitted at once, and asking for the same path again emits it
    // again.
    form.QueueParamFile(a);
    EXPECT_EQ(Requested(spy), QStringList({a, a}));
    form.close();
}

TEST_F(MainFormTest, ARefusedCloseWritesNothing)
{
    TMainForm form(nullptr, {});
    form.show();
    // The MDI area owns the new sub-window, and the form is never closed successfully, so the
    // window goes with the form when the test ends.
    form.MdiArea()->addSubWindow(new StubbornDocument)->show();
    // Listing the files before and after shows that the refused close left the user folder as it
    // was.
    const QStringList before = QDir(userFolder).entryList(QDir::Files);
    EXPECT_FALSE(form.close());
    // A refused close does not leave the form in its closing state.
    EXPECT_FALSE(form.Closing());
    EXPECT_EQ(QDir(userFolder).entryList(QDir::Files), before);
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 1);
}

TEST_F(MainFormTest, AnUnreadableProjectListSurvivesARun)
{
    QDir().mkpath(userFolder);
    // An XML list cut off in the middle of an element, so it cannot be parsed.
    const QByteArray broken = "<?xml version=\"1.0\"?><projects><project><title>half";
    WriteFile(userFolder + "projects2.xml", broken);
    // projects.xml is also present. The test expects it to stay as it is, not to be produced by a
    // conversion of the broken list.
    WriteFile(userFolder + "projects.xml", "<projects/>");
    {
        TMainForm form(nullptr, {});
        form.show();
        form.close();
    }
    // The unreadable list is kept byte for byte; it is not written over at close.
    EXPECT_EQ(ReadFile(userFolder + "projects2.xml"), broken);
    EXPECT_TRUE(QFile::exists(userFolder + "projects.xml"));  // not converted over a newer list
}

// The run and preview copies a killed run left (its record names them) go
// at the next start; a file the user changed since stays.
TEST_F(MainFormTest, TheNextStartRemovesTheCopiesAKilledRunLeft)
{
    QDir().mkpath(userFolder);
    const QString left = files.filePath("kestrix_output_tmp.inc");
    const QString changed = files.filePath("kestrix_tmp3.php");
    // Each record line is the size, a tab, the modification time in milliseconds since the epoch,
    // a tab, the path and a newline. For example, the 4-byte "copy" gives "4\t<ms>\t<path>\n".
    QByteArray record;
    for (const QString &path : {left, changed}) {
        WriteFile(path, "copy");
        const QFileInfo info(path);
        record += QByteArray::number(info.size()) + '\t'
                  + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '\t' + path.toUtf8() + '\n';
    }
    WriteFile(userFolder + "kestrix_copies.txt", record);
    // Rewritten after the record was made, this file is now 19 bytes with a new time, so it no
    // longer matches its record and must be treated as the user's file.
    WriteFile(changed, "changed by the user");
    {
        TMainForm form(nullptr, {});
        form.show();
        EXPECT_TRUE(form.FailedSteps().isEmpty()) << form.FailedSteps().join(", ").toStdString();
        // The file whose size and time still match the record is removed during start-up.
        EXPECT_FALSE(QFile::exists(left));
        form.close();
    }
    EXPECT_EQ(ReadFile(changed), "changed by the user");
}

TEST_F(MainFormTest, ARunKeepsTheSettingsAndUserDataFilesInTheirFormats)
{
    // The settings file sits directly in home, not in userFolder.
    const QString settingsPath = home.path() + "/kestrix2007_5_2.xml";
    {
        TMainForm form(nullptr, {});
        form.show();
        // WriteSettingsAtEnd is called by the test itself, after a successful close.
        ASSERT_TRUE(form.close());
        form.WriteSettingsAtEnd();
    }
    const QByteArray first = ReadFile(settingsPath);
    ASSERT_TRUE(first.contains("<Configuration>"));
    ASSERT_TRUE(first.contains("<MainForm>"));
    EXPECT_TRUE(first.contains("<chkAppUpdate_Checked>"));
    // FF FE is the UTF-16 little-endian byte order mark, so the PHP template file is written in
    // that encoding.
    EXPECT_TRUE(ReadFile(userFolder + "new_template_php.txt").startsWith("\xFF\xFE"));
    EXPECT_TRUE(QFile::exists(userFolder + "mru.ini"));
    EXPECT_TRUE(QFile::exists(userFolder + "LastOpenedFiles.txt"));

    // A value changed in the file by hand survives the next run, and nothing
    // else in the file changes.
    QByteArray edited = first;
    // Flips one value by hand. If the text were missing, replace would change nothing, and the
    // ASSERT_NE below catches that.
    edited.replace("<chk_automatic_detect_document_changes_Checked>FALSE<",
                   "<chk_automatic_detect_document_changes_Checked>TRUE<");
    ASSERT_NE(edited, first);
    WriteFile(settingsPath, edited);
    {
        TMainForm form(nullptr, {});
        form.show();
        // The hand-edited value is the one the second run reads.
        EXPECT_TRUE(form.Settings().checked(u"chk_automatic_detect_document_changes"));
        EXPECT_TRUE(form.StartupErrors().isEmpty());
        ASSERT_TRUE(form.close());
        form.WriteSettingsAtEnd();
    }
    // The second run writes back exactly the edited bytes: element order, spacing and every
    // untouched value survive.
    EXPECT_EQ(ReadFile(settingsPath), edited);
}

TEST_F(MainFormTest, UnreadableSettingsAndListsAreReportedOnceAndKept)
{
    QDir().mkpath(userFolder);
    // Settings cut off inside an element and a bug list cut off inside a tag; neither can be
    // parsed.
    const QByteArray badSettings = "<?xml version=\"1.0\"?><Configuration><MainForm><chkAppUpdate_Checked>";
    const QByteArray badBugs = "<bug><item name=\"a\" ";
    const QString settingsPath = home.path() + "/kestrix2007_5_2.xml";
    WriteFile(settingsPath, badSettings);
    WriteFile(userFolder + "bug.xml", badBugs);
    {
        TMainForm form(nullptr, {});
        form.show();
        // One error for each unreadable file, two in all, while every start-up step still counts
        // as done.
        EXPECT_EQ(form.StartupErrors().size(), 2) << form.StartupErrors().join(" | ").toStdString();
        EXPECT_TRUE(form.FailedSteps().isEmpty());
        ASSERT_TRUE(form.close());
        form.WriteSettingsAtEnd();
    }
    EXPECT_EQ(ReadFile(userFolder + "bug.xml"), badBugs);
    // Nothing changed: the unreadable settings file is not replaced.
    EXPECT_EQ(ReadFile(settingsPath), badSettings);
    // While nothing changed, no backup is made either.
    EXPECT_FALSE(QFile::exists(settingsPath + ".bak"));

    // A recent-files list holding NUL bytes is reported and kept as well;
    // a setting the user changes is written, the old file kept beside it.
    const QByteArray binaryMru("[MRU]\r\nMRU1=/a.php\0\0\r\n", 23);
    // binaryMru is built with an explicit length so that its NUL bytes stay in the array; a C
    // string would end at the first one.
    WriteFile(userFolder + "mru.ini", binaryMru);
    {
        TMainForm form(nullptr, {});
        form.show();
        EXPECT_TRUE(form.StartupErrors().join("\n").contains("mru.ini")) << form.StartupErrors().join(" | ").toStdString();
        // Toggling a setting gives the run something to write. That is what sets the unreadable
        // settings file aside as .bak and writes a new one.
        form.EditSettings().setChecked(kx::SettingId::chkAppUpdate_Checked, !form.Settings().checked(u"chkAppUpdate"));
        ASSERT_TRUE(form.close());
        form.WriteSettingsAtEnd();
    }
    EXPECT_EQ(ReadFile(userFolder + "mru.ini"), binaryMru);
    // The .bak holds the unreadable file from the first part, and the new file is a complete
    // settings document.
    EXPECT_EQ(ReadFile(settingsPath + ".bak"), badSettings);
    EXPECT_TRUE(ReadFile(settingsPath).contains("<MainForm>"));
}

// Documents opened, saved and closed through the main window.
class DocumentTest : public MainFormTest
{
protected:
    // Extends the base setup so that no modal box can block a document test.
    void SetUp() override
    {
        MainFormTest::SetUp();
        // The hooks replace the child windows' prompts for the whole process: each question's text
        // goes to questions and is answered with answer, which is read at each call, so a test can
        // change the answer between prompts.
        TMainChildForm::Dialogs().ask = [this](QWidget *, const QString &text, QMessageBox::StandardButtons) {
            questions << text;
            return answer;
        };
        TMainChildForm::Dialogs().error = [this](QWidget *, const QString &text) { errors << text; };
    }

    // Sub-window titles in the MDI area's list order; a modified document shows as "name *".
    QStringList Titles(TMainForm &form)
    {
        QStringList titles;
        for (QMdiSubWindow *window : form.MdiArea()->subWindowList())
            titles << window->windowTitle();
        return titles;
    }

    QStringList questions, errors;
    // No is the default answer: a save question then discards the change without writing the file.
    QMessageBox::StandardButton answer = QMessageBox::No;
};

TEST_F(DocumentTest, OpenEditAndSaveThroughTheWindow)
{
    // Starts with the UTF-8 byte order mark and holds a UTF-8 encoded é, so the save check below
    // proves that both survive unchanged.
    const QByteArray original("\xEF\xBB\xBF<?php\necho '\xC3\xA9';\n");
    const QString a = WriteFile(files.filePath("index.PHP"), original);
    TMainForm form(nullptr, {});
    form.show();
    // An upper-case extension still picks the PHP syntax.
    ASSERT_TRUE(form.OpenDocument(a, ".PHP", false));
    TMainChildForm *child = form.ActiveChild();
    ASSERT_TRUE(child);
    EXPECT_EQ(Titles(form), QStringList({"index.PHP"}));
    ASSERT_TRUE(form.MdiArea()->findChild<QTabBar *>());
    EXPECT_EQ(form.MdiArea()->findChild<QTabBar *>()->tabToolTip(0), a);
    EXPECT_EQ(child->SyntaxItem(), TSyntaxItem::Multi);  // the pattern matches in any case
    EXPECT_EQ(child->Caption(), a);
    // The info text is the document's folder with a leading space and a trailing slash.
    EXPECT_EQ(form.InfoText(), " " + files.path() + "/");
    // Line and column are right-aligned in fixed widths: seven characters after "Ln" and three
    // after "Col".
    EXPECT_EQ(form.PositionText(), "      Ln      1 : Col   1");
    EXPECT_EQ(form.WebLexCodeManager()->ActiveEditor(), CodeEditorOf(child));
    ASSERT_EQ(form.WebLexCodeManager()->FileOrder(), QStringList{a});

    // Column 1 of the second document line, so the inserted "// " comments out the echo line.
    child->EditMemo()->setCaretXY({1, 2});
    child->EditMemo()->insertText("// ");
    EXPECT_EQ(Titles(form), QStringList({"index.PHP *"}));
    EXPECT_EQ(form.ModifiedText(), " Modified ");
    ASSERT_TRUE(child->actSave());
    // The byte order mark and the é survive the save; only the inserted text differs.
    EXPECT_EQ(ReadFile(a), QByteArray("\xEF\xBB\xBF<?php\n// echo '\xC3\xA9';\n"));
    EXPECT_EQ(Titles(form), QStringList({"index.PHP"}));
    EXPECT_EQ(form.ModifiedText(), "");

    // Closing the last document brings the start page back.
    auto *client = qobject_cast<QStackedWidget *>(form.centralWidget());
    EXPECT_EQ(client->currentWidget(), form.MdiArea());
    // Closes the last document. Its window is deleted later, which is why the wait below sends
    // deferred deletes.
    form.MdiArea()->subWindowList().first()->close();
    // The 20-second bound gives the deferred deletion and the switch back to the start page time
    // on a slow machine.
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // as the running loop does
        return qobject_cast<TStartPage *>(client->currentWidget()) != nullptr;
    }, 20000));
    // A record the parser thread held is dropped once its result comes back.
    EXPECT_TRUE(WaitFor([&] { return form.WebLexCodeManager()->FileOrder().isEmpty(); }));
    // With no document open, the caption is the bare title.
    EXPECT_EQ(form.windowTitle(), "Kestrix 2007 Professional");
    ASSERT_TRUE(form.close());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DocumentTest, ARemoteDocumentOpensFromItsSitePathAndSavesBack)
{
    // The server's root folder: the remote path /htdocs/index.php maps to htdocs/index.php inside
    // it.
    QTemporaryDir root;
    const QByteArray original("\xEF\xBB\xBF<?php\r\necho 1;\r\n");
    QDir().mkpath(root.filePath("htdocs"));
    WriteFile(root.filePath("htdocs/index.php"), original);
    kxtest::FtpTestServer server;
    QString error;
    // The server is started with the password the site needs, and the error text says why a start
    // failed.
    ASSERT_TRUE(server.Start(root.path(), {"--password", "remote"}, &error)) << error.toStdString();
    FtpSite site;
    site.name = "Local";
    site.host = "127.0.0.1";
    site.port = server.Port();
    site.username = "test";
    QDir().mkpath(userFolder);
    // The site list is written before the form is built, so the form knows the site called Local.
    ASSERT_TRUE(FtpSiteFile(userFolder + "ftp.xml").Save({site}).ok);

    TMainForm form(nullptr, {});
    form.show();
    TFtpCommands *ftp = FtpCommandsOf(&form);
    ASSERT_TRUE(ftp);
    // The password goes into an in-memory store handed to the FTP commands, not into the system's
    // store.
    kx::MemorySecretStore store;
    ftp->SetSecretStore(&store);
    FtpPasswords(store).Write(site, "remote");

    // The download runs behind its own window; the document opens when it arrived.
    EXPECT_FALSE(form.OpenDocument("ftp://[Local]/htdocs/index.php", "php", true));
    ASSERT_TRUE(WaitFor([&] { return form.ActiveChild() && form.ActiveChild()->IsRemote(); }, 20000));
    TMainChildForm *child = form.ActiveChild();
    // A remote document's file name is its path on the site, without the site part.
    EXPECT_EQ(child->FileName(), "/htdocs/index.php");
    EXPECT_EQ(child->SyntaxItem(), TSyntaxItem::Multi);
    EXPECT_EQ(Titles(form), QStringList({"index.php"}));
    // Opened again, the open window comes to the front.
    EXPECT_TRUE(form.OpenDocument("ftp://[Local]/htdocs/index.php", "php", true));
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 1);

    child->EditMemo()->setCaretXY({1, 3});
    child->EditMemo()->insertText("echo 2;\r\n");
    // The upload has not finished when actSave returns, so it reports false. The upload's end
    // shows as the modified flag clearing.
    EXPECT_FALSE(child->actSave()); // not yet: the upload runs behind its window
    ASSERT_TRUE(WaitFor([&] { return !child->EditMemo()->isModified(); }, 20000));
    // The server's copy gains the inserted line with its CRLF, and the byte order mark is kept.
    EXPECT_EQ(ReadFile(root.filePath("htdocs/index.php")), original + "echo 2;\r\n");
    EXPECT_EQ(Titles(form), QStringList({"index.php"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    child->EditMemo()->setModified(false);
    ASSERT_TRUE(form.close());
}

TEST_F(DocumentTest, AnOpenFileIsBroughtToFrontAndUnreadableOrRemoteOnesOpenNothing)
{
    const QString a = WriteFile(files.filePath("a.php"), "<?php");
    const QString b = WriteFile(files.filePath("b.css"), "p{}");
    const QString undecodable = WriteFile(files.filePath("bad.txt"), "x\xA5");  // no such byte in ISO 8859-3
    QDir().mkpath(files.filePath("sub"));
    TMainForm form(nullptr, {});
    form.show();
    // A single code page is set, and actSetChanges pushes the edited settings into the running
    // window.
    form.EditSettings().setText(kx::SettingId::edtCodePages_Text, "28593");
    form.actSetChanges();
    ASSERT_TRUE(form.OpenDocument(a, ".php", false));
    ASSERT_TRUE(form.OpenDocument(b, ".css", false));
    EXPECT_EQ(form.ActiveChild()->FileName(), b);
    EXPECT_EQ(form.ActiveChild()->SyntaxItem(), TSyntaxItem::CSS);

    // A path through sub/.. names the same file as a, so a's window comes to the front and no
    // second window opens.
    EXPECT_TRUE(form.OpenDocument(files.filePath("sub/../a.php"), ".php", false));
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(form.ActiveChild()->FileName(), a);

    // The only case here that reports an error: the file exists but cannot be decoded in the
    // chosen code page.
    EXPECT_FALSE(form.OpenDocument(undecodable, ".txt", false));
    EXPECT_EQ(errors.size(), 1);
    // A folder, a missing file and an unknown site each open nothing and add no error, as the
    // unchanged count below shows.
    EXPECT_FALSE(form.OpenDocument(files.filePath("sub"), "", false));
    EXPECT_FALSE(form.OpenDocument(files.filePath("gone.php"), ".php", false));
    EXPECT_FALSE(form.OpenDocument("ftp://[site]/a.php", ".php", true));  // no such site
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(errors.size(), 1);
    // The refused file is left exactly as it was.
    EXPECT_EQ(ReadFile(undecodable), QByteArray("x\xA5"));
    ASSERT_TRUE(form.close());
    form.WriteSettingsAtEnd();

    // The open documents come back next time, the active one last; both are recent files.
    const QByteArray reopen = ReadFile(userFolder + "LastOpenedFiles.txt");
    // b.css comes before a.php: a was brought to the front last, and the active document is
    // reopened last.
    EXPECT_LT(reopen.indexOf("b.css"), reopen.indexOf("a.php"));
    const QByteArray mru = ReadFile(userFolder + "mru.ini");
    // Recent files are numbered newest opening first. b, opened after a, is MRU1, and bringing a
    // to the front does not move it up.
    EXPECT_TRUE(mru.contains("MRU1=" + b.toUtf8())) << mru.constData();
    EXPECT_TRUE(mru.contains("MRU2=" + a.toUtf8())) << mru.constData();
}

TEST_F(DocumentTest, RemoteDocumentsAreKnownByTheirSiteNotByALeadingSlash)
{
    // A local file with the remote document's path changes nothing for it.
    const QString local = WriteFile(files.filePath("x.php"), "<?php local");
    TMainForm form(nullptr, {});
    form.show();
    // The remote document's path is the same as the local file's path, so only the site tells the
    // two apart.
    TMainChildForm *remote = form.AttachRemoteDocument("<?php remote", "ftp.example.org", nullptr, "site", true, 21,
                                                       local, "secret", "me");
    ASSERT_TRUE(remote);
    EXPECT_TRUE(form.OpenDocument("ftp://[site]" + local, ".php", false));  // setup of the downloaded document
    // The caption shows the user, host and path, and the password is not in it.
    EXPECT_EQ(remote->Caption(), "ftp://me@ftp.example.org" + local);
    EXPECT_EQ(remote->SyntaxItem(), TSyntaxItem::Multi);

    // The local file with the same path opens as a second document with its own content.
    EXPECT_TRUE(form.OpenDocument(local, ".php", false));  // the local file is another document
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(form.ActiveChild()->EditMemo()->text(), "<?php local");
    EXPECT_TRUE(form.OpenDocument("ftp://[site]" + local, ".php", true));  // already open: to front
    EXPECT_EQ(form.ActiveChild(), remote);
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 2);

    ASSERT_TRUE(form.close());
    // The reopen list names the remote document in its site form and the local one by its path,
    // and holds no password.
    const QByteArray reopen = ReadFile(userFolder + "LastOpenedFiles.txt");
    EXPECT_TRUE(reopen.contains(local.toUtf8()));
    EXPECT_TRUE(reopen.contains("ftp://[site]" + local.toUtf8()));
    EXPECT_FALSE(reopen.contains("secret"));
    // The remote document left the local file untouched.
    EXPECT_EQ(ReadFile(local), QByteArray("<?php local"));
}

TEST_F(DocumentTest, FilesDroppedOnAnEditorOpenInTheirOrder)
{
    const QString a = WriteFile(files.filePath("a.php"), "<?php");
    const QString b = WriteFile(files.filePath("b.js"), "var b;");
    const QString c = WriteFile(files.filePath("c.sql"), "select 1");
    TMainForm form(nullptr, {});
    form.show();
    ASSERT_TRUE(form.OpenDocument(a, ".php", false));
    QsciScintilla *editor = form.ActiveChild()->EditMemo()->scintilla();
    // Emitting the Scintilla signal directly stands in for dropping two files on the editor.
    emit editor->SCN_URIDROPPED(QUrl::fromLocalFile(b));
    emit editor->SCN_URIDROPPED(QUrl::fromLocalFile(c));
    // The opens are queued, so the wait ends when both new windows exist.
    ASSERT_TRUE(WaitFor([&] { return form.MdiArea()->subWindowList().size() == 3; }));
    // The last file dropped is the active one, so the drops opened in their order.
    EXPECT_EQ(form.ActiveChild()->FileName(), c);
    EXPECT_EQ(form.ActiveChild()->SyntaxItem(), TSyntaxItem::SQL);
    EXPECT_EQ(form.ActiveChild()->EditMemo()->text(), "select 1");
    form.close();
}

TEST_F(DocumentTest, ChangedSettingsReachTheOpenDocuments)
{
    const QString a = WriteFile(files.filePath("a.php"), "<?php");
    TMainForm form(nullptr, {});
    form.show();
    ASSERT_TRUE(form.OpenDocument(a, ".php", false));
    QsciScintilla *editor = form.ActiveChild()->EditMemo()->scintilla();
    // A fresh settings file gives a tab width of 4 and word wrap.
    EXPECT_EQ(editor->tabWidth(), 4);
    EXPECT_EQ(editor->wrapMode(), QsciScintilla::WrapWord);
    EXPECT_EQ(form.ActiveChild()->Caption(), a);

    form.EditSettings().setNumber(kx::SettingId::intEditorTabWidthUpDownSmall_Position, 8);
    form.EditSettings().setChecked(kx::SettingId::chkEditorWordWrap_Checked, false);
    // With this setting off, the caption becomes the bare file name, as the last check shows.
    form.EditSettings().setChecked(kx::SettingId::chkFilesystemShowFile_Checked, false);
    // A single actSetChanges pushes all three edits into the open document, with no reopening.
    form.actSetChanges();
    EXPECT_EQ(editor->tabWidth(), 8);
    EXPECT_EQ(editor->wrapMode(), QsciScintilla::WrapNone);
    EXPECT_EQ(form.ActiveChild()->Caption(), "a.php");
    form.close();
}

// "Mark results" is ticked in the search dialog, not in the preferences:
// the result lines take its colour at once.
TEST_F(DocumentTest, MarkResultsColoursTheResultLinesAtOnce)
{
    const QString a = WriteFile(files.filePath("a.php"), "foo\nbar\nfoo\n");
    TMainForm form(nullptr, {});
    form.show();
    ASSERT_TRUE(form.OpenDocument(a, ".php", false));
    TEditMemo *editor = form.ActiveChild()->EditMemo();
    // With cbMark off, marking a result line leaves it uncoloured.
    ASSERT_TRUE(form.SetSetting(QStringLiteral("cbMark"), false));
    editor->markResultLines({1});
    EXPECT_EQ(editor->markLineColour(1), std::nullopt);

    // Turning it on colours the line that was already marked, with no new search.
    ASSERT_TRUE(form.SetSetting(QStringLiteral("cbMark"), true));
    EXPECT_TRUE(form.DocumentSettings().markResults);
    // The colour is stored as a QRgb integer.
    const QColor colour(QRgb(form.DocumentSettings().resultLineColor));
    EXPECT_EQ(editor->markLineColour(1), colour);
    editor->markResultLines({3});
    EXPECT_EQ(editor->markLineColour(3), colour);

    ASSERT_TRUE(form.SetSetting(QStringLiteral("cbMark"), false));
    // Turning it off again removes the colour from the marked lines at once.
    EXPECT_EQ(editor->markLineColour(3), std::nullopt);
    form.close();
}

TEST_F(DocumentTest, ARefusedDocumentStopsTheMainWindowClose)
{
    const QString a = WriteFile(files.filePath("a.php"), "<?php");
    const QString b = WriteFile(files.filePath("b.php"), "<?php");
    TMainForm form(nullptr, {});
    form.show();
    ASSERT_TRUE(form.OpenDocument(a, ".php", false));
    ASSERT_TRUE(form.OpenDocument(b, ".php", false));
    // Only b, the active document, is modified.
    form.ActiveChild()->EditMemo()->insertText("x");
    // Cancel refuses the close at b's question.
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.CloseAborted());
    EXPECT_FALSE(form.Closing());
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 2);  // stopped at the first refusal
    // One question only: a was unmodified and is not asked about.
    EXPECT_EQ(questions.size(), 1);

    answer = QMessageBox::No;
    // No now discards b's change, the close completes, and the file keeps its old content.
    EXPECT_TRUE(form.close());
    EXPECT_EQ(ReadFile(b), QByteArray("<?php"));
}

// A quit cancelled at one document leaves every document open, the ones
// answered before included, and the reopen list whole.
TEST_F(DocumentTest, ACancelledQuitClosesNoDocument)
{
    const QString a = WriteFile(files.filePath("a.php"), "<?php a");
    const QString b = WriteFile(files.filePath("b.php"), "<?php b");
    const QString c = WriteFile(files.filePath("c.php"), "<?php c");
    TMainForm form(nullptr, {});
    form.show();
    for (const QString &path : {a, b, c})
        ASSERT_TRUE(form.OpenDocument(path, ".php", false));
    // Every document is modified, so each one would be asked about.
    for (TMainChildForm *child : form.DocumentWindows())
        child->EditMemo()->insertText("x");
    // Asked from the last window to the first: c says No, b cancels.
    QList<QMessageBox::StandardButton> answers = {QMessageBox::No, QMessageBox::Cancel};
    // Replaces the fixture's hook for this test: answers are taken in order, and any later
    // question gets No.
    TMainChildForm::Dialogs().ask = [&](QWidget *, const QString &text, QMessageBox::StandardButtons) {
        questions << text;
        return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
    };
    EXPECT_FALSE(form.close());
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions.at(0).startsWith(c));
    // c answered No yet is still open and modified; no document closes until every one has agreed.
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 3);
    for (TMainChildForm *child : form.DocumentWindows())
        EXPECT_TRUE(child->EditMemo()->isModified()) << child->FileName().toStdString();
    // A cancelled quit does not write the reopen list.
    EXPECT_FALSE(QFile::exists(userFolder + "LastOpenedFiles.txt"));

    // The next quit asks every document again and reopens all three.
    questions.clear();
    EXPECT_TRUE(form.close());
    // A fresh round of three questions: the earlier No for c is not remembered.
    EXPECT_EQ(questions.size(), 3);
    const QByteArray reopen = ReadFile(userFolder + "LastOpenedFiles.txt");
    for (const QString &path : {a, b, c})
        EXPECT_TRUE(reopen.contains(path.toUtf8())) << reopen.constData();
    // No discards the edit, so c on disk is unchanged.
    EXPECT_EQ(ReadFile(c), QByteArray("<?php c"));
}

// A code page the table does not offer (3 is what the Windows dialog wrote
// for the start-up page) is ignored: files still open, in the start-up page.
TEST_F(DocumentTest, ACodePageOutsideTheTableIsIgnored)
{
    const QString ascii = WriteFile(files.filePath("plain.php"), "<?php echo 1;");
    // The byte E9 on its own is not valid UTF-8; in Latin-1 it is é.
    const QString latin = WriteFile(files.filePath("latin.txt"), "caf\xE9");
    TMainForm form(nullptr, {});
    form.show();
    // For each setting, both files must open without an error, and the second must read as café.
    for (const char *setting : {"3", "65001", "abc"}) {
        form.EditSettings().setText(kx::SettingId::edtCodePages_Text, setting);
        form.actSetChanges();
        ASSERT_TRUE(form.OpenDocument(ascii, ".php", false)) << setting;
        ASSERT_TRUE(form.OpenDocument(latin, ".txt", false)) << setting;
        EXPECT_EQ(form.ActiveChild()->EditMemo()->text(), QStringLiteral("caf\u00E9")) << setting;
        // The windows are closed and deleted before the next setting, so the next opens create new
        // documents instead of bringing these to the front.
        form.MdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
    form.close();
}

// The first show reads the program's indentation text and gives a new user
// the program's auto-complete list; the saved file-browser views are read
// (a broken one is reported).
TEST_F(MainFormTest, FirstShowReadsTheProgramsFiles)
{
    QDir().mkpath(userFolder);
    WriteFile(userFolder + "filebrowsersnapshots_data.txt", "views");
    // An explicit length keeps the trailing NUL, and that NUL makes the file unreadable to
    // start-up.
    WriteFile(userFolder + "filebrowsersnapshots_content.txt", QByteArray("Web\0", 4));
    TMainForm form(nullptr, {});
    form.show();
    // A tab is what the program's indentation text gives.
    EXPECT_EQ(form.DocumentSettings().indentText, "\t");
    // autocomplete.xml did not exist before; the first show writes the program's list into the
    // user folder.
    const QByteArray seeded = ReadFile(userFolder + "autocomplete.xml");
    EXPECT_TRUE(seeded.contains("<autocomplete>")) << seeded.constData();
    EXPECT_TRUE(seeded.contains("name=\"foreach\"")) << seeded.constData();
    EXPECT_TRUE(form.StartupErrors().join("\n").contains("filebrowsersnapshots_content.txt"))
        << form.StartupErrors().join(" | ").toStdString();
    form.close();
}

// Writes that fail are said, not just logged: the colour dialog stays open
// when its files cannot be written, and a user data folder that cannot be
// made is reported at start and again at close.
TEST_F(DocumentTest, FailedWritesAreShown)
{
    {
        TMainForm form(nullptr, {});
        form.show();
        // The SQL syntax file was written during start-up. Putting a folder in its place makes its
        // next write fail.
        ASSERT_TRUE(QFile::remove(userFolder + "Syntax/syntax_sql.dat"));
        ASSERT_TRUE(QDir().mkpath(userFolder + "Syntax/syntax_sql.dat"));  // a folder where the file goes
        // The colour editor is a page of the preferences, whose messages
        // have their own hook.
        const TPreferencePrompts prompts = PreferencePrompts();
        PreferencePrompts().error = [this](QWidget *, const QString &, const QString &text) { errors << text; };
        // Opens the preferences with the colour page; the dialog stays open for the checks below.
        form.ConfigureHighlighters();
        auto *dialog = qobject_cast<Tdlg_preferences *>(form.PreferencesDialog());
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->isVisible());
        // Apply fails: the error names the file, and the dialog stays visible.
        EXPECT_FALSE(dialog->Apply());
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().contains("syntax_sql.dat")) << errors.first().toStdString();
        EXPECT_TRUE(dialog->isVisible());
        QDir(userFolder + "Syntax/syntax_sql.dat").removeRecursively();
        // With the folder gone the write succeeds, no new error appears, and the dialog closes.
        EXPECT_TRUE(dialog->Apply());
        EXPECT_EQ(errors.size(), 1);
        EXPECT_FALSE(dialog->isVisible());
        PreferencePrompts() = prompts;
        form.close();
    }
    errors.clear();
    // A plain file named blocked makes any folder path under it impossible to create.
    WriteFile(home.filePath("blocked"), "a file where the folders should be");
    // XDG_CONFIG_HOME beneath that file means the settings folder cannot be made.
    qputenv("XDG_CONFIG_HOME", home.filePath("blocked/config").toUtf8());
    TMainForm form(nullptr, {});
    form.show();
    // The failure is reported at start, yet the start-up steps still run.
    EXPECT_TRUE(form.StartupErrors().contains("Cannot create a folder to store the settings"));
    EXPECT_TRUE(form.FailedSteps().isEmpty()) << form.FailedSteps().join(", ").toStdString();
    EXPECT_TRUE(form.close());
    // At close the same failure is shown again through the error hook, and it names the settings
    // file.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("Cannot create a folder to store the settings")) << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains("kestrix2007_5_2.xml")) << errors.first().toStdString();
}

TEST_F(DocumentTest, TheMainWindowCanGoWithDocumentsStillOpen)
{
    const QString a = WriteFile(files.filePath("a.php"), "<?php");
    auto form = std::make_unique<TMainForm>(nullptr, QStringList());
    form->show();
    ASSERT_TRUE(form->OpenDocument(a, ".php", false));
    form->ActiveChild()->EditMemo()->insertText("x");
    // Destroying the form without close() asks nothing and saves nothing.
    form.reset();  // no close query: the program is ending
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(ReadFile(a), QByteArray("<?php"));
}

// The live syntax check through the real window. With KX_TEST_SHOTS set to
// a folder and a real display, it also saves what the screen shows.
TEST_F(DocumentTest, LiveSyntaxCheckMarksPhpErrorsAndListsWebErrors)
{
    // The PHP check needs a php interpreter on the path; without one the test is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty())
        GTEST_SKIP() << "php is not installed";
    // The assignment on the second document line has no value, so php reports an error on that
    // line.
    const QString a = WriteFile(files.filePath("broken.php"), "<?php\n$total = ;\necho $total;\n");
    TMainForm form(nullptr, {});
    form.resize(1000, 700);
    form.show();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(form.OpenDocument(a, ".php", false));
    TMainChildForm *child = form.ActiveChild();
    // Promised within 2 s of opening; the bound leaves room for a loaded
    // two-core machine, where starting the interpreter alone can take a second.
    ASSERT_TRUE(WaitFor([&] { return child->PhpErrorLine() == 2; }, 20000));
    EXPECT_LT(clock.elapsed(), 6000);
    auto *label = form.findChild<QLabel *>(QStringLiteral("lblSyntaxError"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("PHP error!"));
    bool marked = false;
    for (const TEditorMark &mark : child->EditMemo()->marks())
        marked |= mark.imageIndex == TMainChildForm::PhpErrorImage && mark.line == 2;
    EXPECT_TRUE(marked);
    Shoot("livecheck-php-error.png");

    // Fixed: the mark goes with the edit and does not come back.
    child->EditMemo()->setCaretXY({10, 2});
    child->EditMemo()->insertText(QStringLiteral("1"));
    // The mark goes with the edit itself, before any new check has run.
    EXPECT_EQ(child->PhpErrorLine(), 0);
    // Waits 1.5 s on a condition that never holds, so any late check result can arrive; a stale
    // result must not bring the mark back.
    WaitFor([] { return false; }, 1500);
    EXPECT_EQ(child->PhpErrorLine(), 0);
    EXPECT_TRUE(label->text().isEmpty());
    Shoot("livecheck-php-fixed.png");

    // foo is not an HTML tag. Column 5 of the third line is its first letter, right after "<p><".
    const QString b = WriteFile(files.filePath("page.html"), "<html>\n<body>\n<p><foo>text</foo></p>\n</body>\n</html>\n");
    ASSERT_TRUE(form.OpenDocument(b, ".html", false));
    // Brings the syntax check panel forward before the test looks for its list.
    form.ShowPanel(QStringLiteral("PanelSyntaxCheck"));
    auto *list = form.findChild<TWebLexSyntaxCheckList *>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([&] { return list->topLevelItemCount() > 0; }, 20000));
    const QTreeWidgetItem *row = list->topLevelItem(0);
    EXPECT_EQ(QStringList({row->text(0), row->text(1), row->text(2)}),
              QStringList({"HTML", "Line 3 : Col 5", "Invalid tag \"foo\""}));
    Shoot("livecheck-html-row.png");
    form.close();
}

// A large word-wrapped document is shown wrapped and styled as far as the
// screen goes, and the rest is left to idle time: a first key moved the
// caret on a line the control had not wrapped yet, which made it wrap (and
// lay out) the whole text before answering.
TEST_F(DocumentTest, AKeyRightAfterOpeningALargeFileLeavesTheRestUnwrapped)
{
    // The opening line plus 2999 lines of over 300 characters each, so wrapping all of it would
    // take noticeable time.
    QByteArray text = "<?php\n";
    for (int line = 1; line < 3000; ++line)
        text += "echo '" + QByteArray(300, 'x') + "';\n";
    const QString a = WriteFile(files.filePath("large.php"), text);
    TMainForm form(nullptr, {});
    form.resize(900, 600);
    form.show();
    // The window must be exposed so that the editor has a real size to wrap to.
    ASSERT_TRUE(WaitFor([&] { return form.windowHandle() && form.windowHandle()->isExposed(); }));
    ASSERT_TRUE(form.OpenDocument(a, ".php", false));
    TMainChildForm *child = form.ActiveChild();
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->WordWrap());
    QsciScintilla *sci = child->EditMemo()->scintilla();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // One Right key moves the caret from column 1 to column 2 on the first line.
    QCoreApplication::sendEvent(sci, &right);
    EXPECT_EQ(child->EditMemo()->caretXY(), (TBufferCoord{2, 1}));
    // Wrapped, every line but the first would take several rows.
    EXPECT_LT(sci->SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, 2999), 2 * 2999);
    // Styling has stopped before reaching half the text.
    EXPECT_LT(sci->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), text.size() / 2);
    // The first lines are wrapped already.
    EXPECT_GT(sci->SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, 2), 2);
    form.close();
}

TEST_F(DocumentTest, DeclarationAndPhpDocCommandsRunThroughTheRegistry)
{
    // The name f is at column 10 of the second line, and g at column 10 of the fourth.
    const QString a = WriteFile(files.filePath("doc.php"), "<?php\nfunction f(&$a, $b = -1) {\n}\nfunction g() {}\n");
    TMainForm form(nullptr, {});
    form.show();
    // The commands wait for the first parse; more than the program's two
    // seconds may pass on a loaded machine.
    form.WebLexCodeManager()->Navigator().WaitTimeoutMs = 20000;
    ASSERT_TRUE(form.OpenDocument(a, ".php", false));
    TEditMemo *memo = form.ActiveChild()->EditMemo();
    TCommandRegistry &registry = form.Commands();
    TCommand *next = registry.Find(QStringLiteral("aDeclarationNext"));
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->IsEnabled());
    // Each trigger moves the caret to the next declaration's name.
    ASSERT_TRUE(next->Trigger());
    EXPECT_EQ(memo->caretXY(), (TBufferCoord{10, 2}));
    ASSERT_TRUE(next->Trigger());
    EXPECT_EQ(memo->caretXY(), (TBufferCoord{10, 4}));

    // The caret is on the line of f's closing brace, still inside f.
    memo->setCaretXY({1, 3});
    TCommand *doc = registry.Find(QStringLiteral("aFunctionDocumentation"));
    ASSERT_NE(doc, nullptr);
    doc->Update();   // as when its menu drops down
    EXPECT_TRUE(doc->IsEnabled());
    ASSERT_TRUE(doc->Trigger());
    // The block gives $b the integer type and ends each line with CRLF.
    EXPECT_TRUE(memo->text().contains(QStringLiteral(" * @param integer $b\r\n * @return void\r\n */\r\nfunction f(")));
    // A single undo removes the whole block.
    memo->undo();
    EXPECT_FALSE(memo->text().contains(QStringLiteral("/**")));
    form.close();
}

TEST_F(DocumentTest, ExplorerDeclarationsAndBeautifierThroughTheWindow)
{
    // With KX_TEST_SHOTS=dir under a real display the screen is saved there.
    const QString shapes = WriteFile(files.filePath("shapes.php"),
                                     "<?php\nclass Shape {\n    function getArea() {}\n    function getName() {}\n}\n"
                                     "class Circle extends Shape {\n    const PI = 3.14;\n    function getRadius() {}\n}\n"
                                     "function getShapes() {}\n");
    const QString widget = WriteFile(files.filePath("widget.php"),
                                     "<?php\n"
                                     "include 'lib/helpers.php';\n"
                                     "require_once $root . '/config.php';\n"
                                     "define('VERSION', '1.0');\n"
                                     "$widget = new Widget();\n"
                                     "$target = 'main';\n"
                                     "/** The widget's name. */\n"
                                     "function getName() { return 'widget'; }\n"
                                     "function target($id, &$out = null) {}\n"
                                     "interface Drawable { function draw(); }\n"
                                     "abstract class Base { abstract function render(); }\n"
                                     "class Widget extends Base implements Drawable {\n"
                                     "    const SIZE = 10;\n"
                                     "    private $title;\n"
                                     "    function __construct($title) { $this->title = $title; }\n"
                                     "    public function getTitle() { return $this->title; }\n"
                                     "    function draw() {}\n"
                                     "    function render() {}\n"
                                     "}\n");
    // A large window gives the explorer panel and the chooser room when screenshots are taken.
    TMainForm form(nullptr, {});
    form.resize(1200, 800);
    form.show();
    ASSERT_TRUE(form.OpenDocument(shapes, ".php", false));
    ASSERT_TRUE(form.OpenDocument(widget, ".php", false));
    TMainChildForm *child = form.ActiveChild();
    TCodeExplorerCommands *explorer = form.WebLexCodeManager()->findChild<TCodeExplorerCommands *>();
    ASSERT_NE(explorer, nullptr);

    // The explorer page shows the active document; its filter.
    form.ShowToolPage(QStringLiteral("PageCodeExplorer"));
    auto *panel = form.findChild<TCodeExplorerPanel *>();
    ASSERT_NE(panel, nullptr);
    // The model follows the active document, widget.php, which was opened last.
    ASSERT_TRUE(WaitFor([&] { return explorer->Model().FileName() == widget; }));
    TCodeExplorerModel &model = explorer->Model();
    TCodeExplorerNode *widgetClass = nullptr;
    // Finds the Widget class among the class nodes by its text.
    for (const auto &node : model.Root()->Child(cntClasses)->Children)
        if (node->Item.Text == QStringLiteral("Widget"))
            widgetClass = node.get();
    ASSERT_NE(widgetClass, nullptr);
    model.SetExpanded(widgetClass, true);
    Shoot("explorer-class.png");
    // The explorer takes changed settings.
    EXPECT_EQ(model.NodeText(*model.Root()->Child(cntFunctions)->Children.at(1)), QStringLiteral("target($id, &$out)"));
    form.EditSettings().setChecked(kx::SettingId::cb_ce_showfunctionparameters_Checked, false);
    form.actSetChanges();
    // After the setting is cleared and applied, the same node reads just target.
    EXPECT_EQ(model.NodeText(*model.Root()->Child(cntFunctions)->Children.at(1)), QStringLiteral("target"));
    panel->FilterEdit()->setText(QStringLiteral("get"));
    // Typing in the filter hides the root and shows a filter node instead; the wait covers the
    // time the filter takes.
    ASSERT_TRUE(WaitFor([&] { return model.Root()->Hidden; }));
    // "(6)" is the count the filter node shows for the matches of "get".
    EXPECT_EQ(model.StaticText(*model.FilterNode()), QStringLiteral("(6)"));
    // Choosing the second row under the filter node selects that declaration's name in the editor.
    panel->Tree()->setCurrentIndex(model.index(1, 0, model.IndexOf(model.FilterNode())));
    Shoot("explorer-filter.png");
    EXPECT_EQ(child->EditMemo()->selText(), QStringLiteral("getTitle"));
    panel->FilterEdit()->clear();

    // Ctrl+G: every opened file's declarations in the chooser.
    TCommand *project = form.Commands().Find(QStringLiteral("aProjectDeclarations"));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->Action()->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    int rows = 0;
    // The hook runs the chooser in place of its normal modal run: it filters, counts the rows,
    // shows the dialog, accepts it and returns its result.
    DeclarationDialogHooks().run = [&](QDialog &dialog) {
        auto &chooser = dynamic_cast<TGlobalCodeFilterForm &>(dialog);
        chooser.Filter()->setEditText(QStringLiteral("get"));
        rows = chooser.List().RowCount();
        chooser.show();
        WaitFor([&] { return chooser.isVisible(); });
        WaitFor([] { return false; }, 200);
        Shoot("chooser-ctrl-g.png");
        chooser.accept();
        return chooser.result();
    };
    ASSERT_TRUE(project->Trigger());
    // The hooks are reset so that later dialogs run normally.
    DeclarationDialogHooks() = {};
    // More than ten rows, so declarations from both open files are listed.
    EXPECT_GT(rows, 10);
    EXPECT_EQ(form.ActiveChild()->FileName(), shapes) << "the first row: Circle::getRadius";
    EXPECT_EQ(form.ActiveChild()->EditMemo()->selText(), QStringLiteral("getRadius"));

    // The editor's Jump to Declaration: one match goes there at once.
    form.ActivateDocument(child);
    // The document left is parsed again first.
    ASSERT_TRUE(WaitFor([&] { return form.WebLexCodeManager()->FileState(shapes) == cfsParsed; }));
    // The window installs jumpToDeclaration. With a single match it goes there directly.
    ASSERT_TRUE(DocumentHooks().jumpToDeclaration);
    DocumentHooks().jumpToDeclaration(QStringLiteral("getShapes"));
    EXPECT_EQ(form.ActiveChild()->FileName(), shapes);
    EXPECT_EQ(form.ActiveChild()->EditMemo()->selText(), QStringLiteral("getShapes"));

    // The beautifier from the PHP menu.
    TCommandRegistry &registry = form.Commands();
    bool inPhpMenu = false;
    // btn_cb is expected among the PHP menu's entries.
    for (const TEntry &entry : registry.MenuEntries(QStringLiteral("Menu_PHP")))
        inPhpMenu |= entry.id == QStringLiteral("btn_cb");
    EXPECT_TRUE(inPhpMenu);
    QMenu *menu = registry.BuiltMenus(QStringLiteral("btn_cb")).value(0);
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            captions << action->text();
    EXPECT_EQ(captions, QStringList({"PHP Code Beautifier - File", "PHP Code Beautifier - All opened Files",
                                     "Configure PHP Code Beautifier..."}));
    form.ActivateDocument(child);
    // aboutToShow updates the enabled state of the menu's actions, as happens when the menu drops
    // down.
    emit menu->aboutToShow();
    QAction *file = menu->actions().value(0);
    ASSERT_TRUE(file->isEnabled());
    file->trigger();
    // The beautifier moved getName's brace onto its own line, with a CRLF before it.
    EXPECT_TRUE(child->EditMemo()->text().contains(QStringLiteral("function getName()\r\n{")))
        << child->EditMemo()->text().toStdString();
    form.close();
}

TEST_F(DocumentTest, ActivationOffersToReloadAFileChangedOutside)
{
    const QString a = WriteFile(files.filePath("a.php"), "<?php old");
    TMainForm form(nullptr, {});
    form.show();
    // Detection of outside changes is switched on; a fresh settings file has it off.
    form.EditSettings().setChecked(kx::SettingId::chk_automatic_detect_document_changes_Checked, true);
    form.actSetChanges();
    ASSERT_TRUE(form.OpenDocument(a, ".php", false));
    // Nothing has changed yet, so activation asks nothing.
    form.ApplicationActivated();
    EXPECT_TRUE(questions.isEmpty());

    WriteFile(a, "<?php new");
    {
        QFile file(a);
        file.open(QIODevice::ReadWrite);
        // Setting the time 30 s ahead makes it differ from the time seen at opening, even when the
        // rewrite falls in the same second.
        file.setFileTime(QDateTime::currentDateTime().addSecs(30), QFileDevice::FileModificationTime);
    }
    answer = QMessageBox::Yes;
    form.ApplicationActivated();
    // An activation right after the first asks nothing more, because the reload took in the new
    // state.
    form.ApplicationActivated();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(form.ActiveChild()->EditMemo()->text(), "<?php new");
    form.close();
}

// Opening a file that is already open, after another program changed it,
// checks it as activation does instead of showing the stale text.
TEST_F(DocumentTest, OpeningAChangedFileAgainOffersToReloadIt)
{
    const QString a = WriteFile(files.filePath("a.php"), "<?php old");
    const QString b = WriteFile(files.filePath("b.php"), "<?php b");
    TMainForm form(nullptr, {});
    form.show();
    form.EditSettings().setChecked(kx::SettingId::chk_automatic_detect_document_changes_Checked, true);
    form.actSetChanges();
    ASSERT_TRUE(form.OpenDocument(a, ".php", false));
    ASSERT_TRUE(form.OpenDocument(b, ".php", false));

    WriteFile(a, "<?php new");
    {
        QFile file(a);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime::currentDateTime().addSecs(30), QFileDevice::FileModificationTime);
    }
    answer = QMessageBox::Yes;
    // Opening a again brings its window to the front and, with the answer Yes, reloads it.
    ASSERT_TRUE(form.OpenDocument(a, ".php", false));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(form.ActiveChild()->FileName(), a);
    EXPECT_EQ(form.ActiveChild()->EditMemo()->text(), "<?php new");
    // Still two windows; no duplicate was opened.
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 2);
    form.close();
}

// Every stored file the start reads and cannot read is said once, in the
// one start-up report: not only in the log, and not in a box of its own
// that stops the start before the window shows.
TEST_F(MainFormTest, EveryUnreadableFileIsSaidOnceInTheStartupReport)
{
    // Each name becomes a folder inside the user folder, so each read fails.
    const QStringList unreadable = {"autocomplete.xml", "AutoCorrect.dat", "Syntax/syntax_php2.dat",
                                    "ftp.xml", "templates_general.xml", "LastOpenedFiles.txt"};
    for (const QString &name : unreadable)
        ASSERT_TRUE(QDir().mkpath(userFolder + name));  // a folder where the file belongs
    QStringList boxes;
    // The library's error-box hook is saved and replaced, so any box lands in boxes instead of
    // blocking the test.
    const auto libraryError = kx::library::LibraryDialogs().error;
    kx::library::LibraryDialogs().error = [&](QWidget *, const QString &text) { boxes << text; };
    {
        TMainForm form(nullptr, {});
        kx::SettingsData &settings = form.EditSettings();
        settings.setChecked(*kx::FindSetting(u"rd_programstart_startpage"), false);
        settings.setChecked(*kx::FindSetting(u"rd_programstart_openedfiles"), true);
        form.show();
        // LastOpenedFiles.txt is read while documents are reopened, which can finish after show;
        // waiting for its report means every report is in.
        ASSERT_TRUE(WaitFor([&] { return form.StartupErrors().join("\n").contains("LastOpenedFiles.txt"); }));
        const QStringList said = form.StartupErrors();
        for (const QString &name : unreadable) {
            // cleanPath normalises the joined path. filter then finds the messages that name it,
            // and exactly one is expected for each file.
            const QString path = QDir::cleanPath(userFolder + name);
            EXPECT_EQ(said.filter(path).size(), 1) << name.toStdString() << "\n" << said.join("\n").toStdString();
        }
        form.close();
    }
    kx::library::LibraryDialogs().error = libraryError;
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

// Stored files that are pipes (a read would wait for ever) or far larger
// than any real list do not hold the start up: each is said and skipped,
// and none is replaced at close.
TEST_F(MainFormTest, PipesAndHugeStoredFilesAreSkippedAndKept)
{
    const QStringList pipes = {"mru.ini", "search_history.txt", "bug.xml", "Syntax/syntax_css2.dat",
                               "templates_general.xml", "new_template_php.txt"};
    const QStringList huge = {"projects2.xml", "database.xml", "declarations_history.txt", "todo.dat"};
    ASSERT_TRUE(QDir().mkpath(userFolder + "Syntax"));
    for (const QString &name : pipes)
        ASSERT_EQ(::mkfifo(QFile::encodeName(userFolder + name).constData(), 0600), 0) << name.toStdString();
    for (const QString &name : huge) {
        QFile file(userFolder + name);
        // Extends each file to 100 << 20 = 104,857,600 bytes of zeros.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64(100) << 20));
    }
    // The settings file itself is a pipe too.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.filePath("kestrix2007_5_2.xml")).constData(), 0600), 0);
    {
        TMainForm form(nullptr, {});
        form.show();
        // Start-up finishing at all proves that none of the pipes was read.
        ASSERT_TRUE(form.StartupDone());
        const QString said = form.StartupErrors().join("\n");
        for (const QString &name : pipes + huge)
            EXPECT_TRUE(said.contains(userFolder + name)) << name.toStdString() << "\n" << said.toStdString();
        EXPECT_TRUE(said.contains("kestrix2007_5_2.xml")) << said.toStdString();
        form.close();
        form.WriteSettingsAtEnd();
    }
    for (const QString &name : pipes)
        EXPECT_TRUE(QFileInfo(userFolder + name).isFile() == false && QFileInfo::exists(userFolder + name)) << name.toStdString();
    for (const QString &name : huge)
        EXPECT_EQ(QFileInfo(userFolder + name).size(), qint64(100) << 20) << name.toStdString();
    EXPECT_FALSE(QFileInfo(home.filePath("kestrix2007_5_2.xml")).isFile());
}

// The real program as a later instance, this process as the first one.
class InstanceTest : public MainFormTest
{
protected:
    // Starts the built program with its config home at this fixture's home and its runtime folder
    // at runtimeFolder, or at the fixture's runtime when that is empty. It uses the offscreen
    // platform so no display is needed, and the documents folder as working directory so relative
    // arguments resolve there. The caller owns the returned process.
    QProcess *Start(const QStringList &args)
    {
        auto *process = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtimeFolder.isEmpty() ? runtime.path() : runtimeFolder);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(files.path());
        process->start(QStringLiteral(KX_BINARY_DIR "/bin/kestrix"), args);
        process->waitForStarted();
        return process;
    }

    QString runtimeFolder;  // XDG_RUNTIME_DIR of both instances when set
};

TEST_F(InstanceTest, ALaterStartHandsItsPathsOverAndEnds)
{
    const QString a = WriteFile(files.filePath("a b.php"), "<?php");
    const QString c = WriteFile(files.filePath("c.css"), "p{}");
    // This process takes the first-instance role: AlreadyRunning false means no one else holds it,
    // and StartListening opens the socket that later starts talk to.
    TSingleInstanceGuard guard(kInstanceBlockName);
    ASSERT_FALSE(guard.AlreadyRunning(kMainFormClass, {}));
    ASSERT_TRUE(guard.StartListening());
    // The form is given the guard, so hand-overs reach it.
    TMainForm form(&guard, {});
    QSignalSpy spy(&form, &TMainForm::documentOpenRequested);
    form.show();
    ASSERT_TRUE(WaitFor([&] { return form.AcceptParams(); }));

    // A later start with no arguments has nothing to hand over and still exits with 0.
    std::unique_ptr<QProcess> noArgs(Start({}));
    ASSERT_TRUE(WaitFor([&] { return noArgs->state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(noArgs->exitCode(), 0);

    std::unique_ptr<QProcess> one(Start({"a b.php"}));  // relative: resolved by the sender
    ASSERT_TRUE(WaitFor([&] { return one->state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(one->exitCode(), 0);
    // The relative name arrives as the absolute path of a, as the final list shows.
    ASSERT_TRUE(WaitFor([&] { return spy.count() == 1; }));

    std::unique_ptr<QProcess> two(Start({c, a}));
    ASSERT_TRUE(WaitFor([&] { return two->state() == QProcess::NotRunning; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return spy.count() == 3; }));
    // c and then a, in the second start's argument order, after the first start's a.
    EXPECT_EQ(Requested(spy), QStringList({a, c, a}));
    form.close();
}

// A runtime folder too deep for a socket path of 108 bytes: the first
// instance still listens and a later start's file still reaches it.
TEST_F(InstanceTest, ADeepRuntimeFolderStillHandsOver)
{
    // Two 50-character folders push the socket path past the 108-byte limit.
    runtimeFolder = runtime.path() + "/" + QString(50, 'r') + "/" + QString(50, 'u');
    ASSERT_TRUE(QDir().mkpath(runtimeFolder));
    // Set in this process too, so the guard here also uses the deep folder.
    qputenv("XDG_RUNTIME_DIR", runtimeFolder.toUtf8());
    const QString a = WriteFile(files.filePath("a.php"), "<?php");
    TSingleInstanceGuard guard(kInstanceBlockName);
    ASSERT_FALSE(guard.AlreadyRunning(kMainFormClass, {}));
    // Unavailable gives the reason when listening fails.
    ASSERT_TRUE(guard.StartListening()) << guard.Unavailable().toStdString();
    TMainForm form(&guard, {});
    QSignalSpy spy(&form, &TMainForm::documentOpenRequested);
    form.show();
    ASSERT_TRUE(WaitFor([&] { return form.AcceptParams(); }));
    std::unique_ptr<QProcess> later(Start({a}));
    ASSERT_TRUE(WaitFor([&] { return later->state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(later->exitCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return spy.count() == 1; }));
    form.close();
    // Restores the runtime folder for later tests in this process.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
}

// A first instance that holds the lock but does not answer (stopped, hung:
// here this process, which never serves its socket meanwhile) does not
// swallow a later start's file: the later start says so and runs on with it.
TEST_F(InstanceTest, WhereNoInstanceAnswersALaterStartOpensItsFilesItself)
{
    const QString a = WriteFile(files.filePath("a.php"), "<?php");
    TSingleInstanceGuard guard(kInstanceBlockName);
    ASSERT_FALSE(guard.AlreadyRunning(kMainFormClass, {}));
    ASSERT_TRUE(guard.StartListening());
    // No form is built and no event loop runs, so this process holds the lock but never answers.
    std::unique_ptr<QProcess> later(Start({a}));
    QByteArray said;
    later->setReadChannel(QProcess::StandardError);
    // Reads the later start's standard error in up to 60 one-second waits, and stops early once
    // the message appears or the process ends.
    for (int i = 0; i < 60 && !said.contains("does not answer") && later->state() == QProcess::Running; ++i) {
        later->waitForReadyRead(1000);  // no event loop: nothing answers here
        said += later->readAllStandardError();
    }
    EXPECT_TRUE(said.contains("does not answer")) << said.toStdString();
    // Still running: it carries on as an instance of its own, with its file.
    EXPECT_EQ(later->state(), QProcess::Running);
    // Killed here, because it would otherwise keep running.
    later->kill();
    later->waitForFinished(10000);
}

TEST_F(InstanceTest, AKilledFirstInstanceDoesNotBlockTheNextStart)
{
    // The built program is started as the first instance.
    std::unique_ptr<QProcess> first(Start({}));
    TSingleInstanceGuard probe(kInstanceBlockName);
    // A probe guard with the same block name gives the socket path, and the wait ends once the
    // first instance has created it.
    const QString socket = probe.SocketPath();
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(socket); }, 30000));
    ::kill(pid_t(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(3000));
    // After SIGKILL the socket file remains, yet the probe finds no running instance and can
    // listen itself.
    EXPECT_FALSE(probe.AlreadyRunning(kMainFormClass, {}));
    EXPECT_TRUE(probe.StartListening());
}

TEST_F(DocumentTest, WebDocumentsAreColouredByTheWebLexerAndFollowTheColourScheme)
{
    // Each row pairs a file name with the web lexer class its extension must pick; a PHP file gets
    // the HTML class.
    const struct
    {
        QString name;
        kx::lexer::TWebLexClass cls;
    } cases[] = {
        {"page.php", kx::lexer::TWebLexClass::Html},  // intelligent highlighting
        {"style.css", kx::lexer::TWebLexClass::Css},
        {"app.js", kx::lexer::TWebLexClass::Es},
        {"feed.xml", kx::lexer::TWebLexClass::Xml},
    };
    TMainForm form(nullptr, {});
    form.show();
    for (const auto &c : cases) {
        // The extension argument is empty, so the class must follow from the file name alone.
        ASSERT_TRUE(form.OpenDocument(WriteFile(files.filePath(c.name), "x"), QString(), false));
        auto *lexer = qobject_cast<TWebLexQsciLexer *>(form.ActiveChild()->EditMemo()->scintilla()->lexer());
        ASSERT_TRUE(lexer) << c.name.toStdString();
        EXPECT_EQ(lexer->model()->highlighterClass(), c.cls) << c.name.toStdString();
    }
    ASSERT_TRUE(form.OpenDocument(WriteFile(files.filePath("q.sql"), "select 1"), QString(), false));
    // SQL is not a web document, so it gets a different lexer.
    EXPECT_FALSE(qobject_cast<TWebLexQsciLexer *>(form.ActiveChild()->EditMemo()->scintilla()->lexer()));

    // A colour of the web scheme reaches the shared engine's attribute.
    TColourScheme scheme = form.Highlighters().colours("php2");
    ASSERT_FALSE(scheme.isEmpty());
    // Only the first entry's foreground changes.
    scheme[0].foreground = colourValue(1, 2, 3);
    form.Highlighters().setColours("php2", scheme);
    // The first sub-window is page.php, the first file opened.
    auto *lexer = qobject_cast<TWebLexQsciLexer *>(
        form.MdiArea()->subWindowList().first()->widget()->findChild<QsciScintilla *>()->lexer());
    ASSERT_TRUE(lexer);
    const kx::lexer::TWebLexAttribute *attribute =
        lexer->model()->engine().FindAttribute(scheme[0].name.toStdString());
    ASSERT_TRUE(attribute);
    // The new colour reached the attribute of the same name in the engine the lexer uses.
    EXPECT_EQ(attribute->Foreground(), kx::lexer::TWebLexColor::rgb(1, 2, 3));
    ASSERT_TRUE(form.close());
}
