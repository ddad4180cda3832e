/*
 * Tests the file and print commands of the main window: new, open, save, close, duplicate, revert,
 * rename, recent files, export and print. Each test builds a real main form in a private home and
 * replaces every question hook with a lambda that records what was asked into the fixture's fields
 * and returns the answer the test put there. Tests then trigger commands by id through the
 * registry and check the open documents, the files on disk and the recorded messages, so an answer
 * field must be set before the Trigger that reads it. PrintTest sends the preview to a per-test
 * callback and the printer to a PDF file, which pdftotext reads back one page at a time.
 */
#include "common/qtapplication.h"
#include "common/waitfor.h"
#include "mainformhome.h"

#include "app/print/printcommands.h"
#include "app/print/printpreview.h"
#include "app/prefs/preferencesdialog.h"
#include "settings/settingsdata.h"
#include "app/ui/filecommands.h"
#include "app/ui/mainform.h"
#include "app/ui/startpage.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "lexer/qsci/webLexQsciLexer.h"
#include "platform/commands/commandregistry.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {

// Registers the Qt application environment at static initialisation, so a QApplication exists
// before the first test runs; the pointer itself is never read.
const auto *const kApp = kxtest::AddQtApplication();

// Also runs the deleteLater calls of closed windows.
template<class Pred>
bool WaitFor(Pred pred, int ms = 20000)
{
    // Waits up to `ms` milliseconds (20 s by default) for `pred`, so a window closed through
    // deleteLater is really gone before Documents() counts the subwindows.
    return kxtest::WaitFor(pred, ms, 20, kxtest::DeferredDeletes::Run);
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a check against real content fails
    // rather than throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Opening WriteOnly truncates an existing file, which the tests rely on when they overwrite a
    // file on disk; the path is returned so a call can sit inside an expression.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// The text of one page of a PDF, read by pdftotext.
QString PdfPage(const QString &pdf, int page)
{
    QProcess process;
    // -f and -l set to the same number print just that page, and "-" sends the text to standard
    // output; -layout keeps the header's left, centre and right parts on one line.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                                QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    // An empty string after 30 s without an answer makes every following `contains` check fail
    // instead of hanging the test.
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Every dialog of the commands goes through the hooks set here. Each hook writes into the fields
// declared at the bottom of the class, which lets a test choose an answer and then read back what
// the program asked.
class FileCommandsTest : public ::testing::Test, protected kxtest::MainFormHome
{
protected:
    void SetUp() override
    {
        EnterHome();
        // Records the question, runs onAsk while the question is still open (a test can change the
        // disk at that moment) and returns `answer`, which is No unless the test changes it.
        TMainChildForm::Dialogs().ask = [this](QWidget *, const QString &text, QMessageBox::StandardButtons) {
            asked << text;
            if (onAsk)
                onAsk();
            return answer;
        };
        // Counts Save As dialogs and returns an empty name; a test checks saveAsDialogs to prove
        // that no document needed one.
        TMainChildForm::Dialogs().saveFileName = [this](QWidget *, const QString &, const QString &, const QString &,
                                                        const QString &) {
            ++saveAsDialogs;
            return QString();
        };
        TFileCommands::Questions &q = TFileCommands::Dialogs();
        // Keeps the folder, filter list and filter index the command offered and opens exactly
        // `filesToOpen`; an empty list opens nothing.
        q.openFiles = [this](QWidget *, const QString &folder, const QStringList &filters, int index) {
            openFolder = folder;
            openFilters = filters;
            openFilterIndex = index;
            return filesToOpen;
        };
        // Returns exportPath as the chosen target; the export test clears it to stand for Cancel
        // and sets it to a folder to make the write fail.
        q.exportTarget = [this](QWidget *, const QString &filter, const QString &ext) {
            exportFilter = filter;
            exportExt = ext;
            return exportPath;
        };
        // inputAnswer starts as nullopt, and the rename tests set it to the name the user would
        // type.
        q.input = [this](QWidget *, const QString &caption, const QString &prompt, const QString &text) {
            messages << "input: " + caption + " | " + prompt + " | " + text;
            return inputAnswer;
        };
        q.confirm = [this](QWidget *, const QString &text) {
            messages << "confirm: " + text;
            return confirmAnswer;
        };
        // Warnings and errors carry a prefix and, for errors, the caption in brackets, so an error
        // with an empty caption reads "error: [] ...".
        q.warning = [this](QWidget *, const QString &text) { messages << "warning: " + text; };
        q.error = [this](QWidget *, const QString &caption, const QString &text) {
            messages << "error: [" + caption + "] " + text;
        };
        // The form is built only after every hook is set, so any question asked while it starts up
        // already reaches a hook.
        form = std::make_unique<TMainForm>(nullptr, QStringList());
        form->show();
        ASSERT_TRUE(form->StartupDone());
        registry = &form->Commands();
    }

    void TearDown() override
    {
        // onAsk often captures locals of the test body, which no longer exist here, so it is
        // cleared before the window closes.
        answer = QMessageBox::No;
        onAsk = nullptr;
        // Unmodified documents close without a save question.
        for (TMainChildForm *child : form->DocumentWindows())
            child->EditMemo()->setModified(false);
        form->close();
        form.reset();
    }

    // Writes the file into the temporary folder and opens it as a document, returning the active
    // child on the expectation that a newly opened document becomes the active one.
    TMainChildForm *Open(const QString &name, const QByteArray &content)
    {
        const QString path = WriteFile(files.filePath(name), content);
        EXPECT_TRUE(form->OpenDocument(path, QFileInfo(path).suffix(), false));
        QCoreApplication::processEvents();
        return form->ActiveChild();
    }

    // Returns whether the registry ran the command; tests assert it wherever the command must run.
    bool Trigger(const char *id) { return registry->Trigger(QLatin1String(id)); }
    int Documents() const { return int(form->MdiArea()->subWindowList().size()); }
    // Sorted full paths, so comparisons do not depend on the order the windows were opened in.
    QStringList DocumentNames() const
    {
        QStringList names;
        for (TMainChildForm *child : form->DocumentWindows())
            names << child->FileName();
        names.sort();
        return names;
    }

    QTemporaryDir files;
    std::unique_ptr<TMainForm> form;
    TCommandRegistry *registry = nullptr;
    // Answer to the save question of a modified document; a refusal uses Cancel.
    QMessageBox::StandardButton answer = QMessageBox::No;
    std::function<void()> onAsk;
    QStringList asked, messages;
    int saveAsDialogs = 0;
    // filesToOpen is what the open dialog "chooses"; openFilters, openFolder and openFilterIndex
    // keep what it was offered.
    QStringList filesToOpen, openFilters;
    QString openFolder;
    int openFilterIndex = -1;
    QString exportPath, exportFilter, exportExt;
    std::optional<QString> inputAnswer;
    // Answer to each confirmation; Revert and Clear Recent Files test both values.
    bool confirmAnswer = true;
};

// ---------------------------------------------------------------- new, open, save, close

TEST_F(FileCommandsTest, NewDocumentsAreNumberedForTheRunAndTakeTheirKind)
{
    const struct
    {
        const char *command;
        TSyntaxItem item;
    } kinds[] = {
        {"aNewPHP", TSyntaxItem::Multi},        {"MenuItemFileNewHTML", TSyntaxItem::Multi},
        {"aNewCSS", TSyntaxItem::CSS},          {"MenuItemFileNewXML", TSyntaxItem::XML},
        {"aNewJS", TSyntaxItem::JS},            {"aNewVB", TSyntaxItem::VB},
        {"MenuItemFileNewSQL", TSyntaxItem::SQL}, {"aNewPerl", TSyntaxItem::Perl},
        {"aNewJava", TSyntaxItem::Java},        {"aNewCSharp", TSyntaxItem::CSharp},
        {"btn_newfile_multi", TSyntaxItem::Multi}, {"MenuItemFileNewBlank", TSyntaxItem::None},
        {"aNewPython", TSyntaxItem::Python},    {"MenuItemFileNewRuby", TSyntaxItem::Ruby},
    };
    // Counts the expected untitled number: the fourteen commands give "Untitled 1" through
    // "Untitled 14", whatever the kind.
    int number = 0;
    for (const auto &kind : kinds) {
        ASSERT_TRUE(Trigger(kind.command)) << kind.command;
        EXPECT_EQ(form->ActiveChild()->FileName(), QStringLiteral("Untitled %1").arg(++number)) << kind.command;
        EXPECT_EQ(form->ActiveChild()->SyntaxItem(), kind.item) << kind.command;
        EXPECT_FALSE(form->ActiveChild()->EditMemo()->isModified()) << kind.command;
    }
    Trigger("aCloseAll");
    // Close All is asynchronous as far as the subwindow list goes, hence the wait before counting.
    ASSERT_TRUE(WaitFor([&] { return Documents() == 0; }));
    // The count lives for the run.
    form->SetSetting(QStringLiteral("cb_intelligent_highlighter"), false);
    // With the intelligent highlighter off, aNewHTML is expected to give a plain HTML document,
    // whereas the HTML command above gave Multi with the default settings.
    form->SetSetting(QStringLiteral("cbVersionHTML"), 4);  // XHTML 1.0 Transitional
    Trigger("aNewHTML");
    TMainChildForm *html = form->ActiveChild();
    EXPECT_EQ(html->FileName(), QStringLiteral("Untitled 15"));
    EXPECT_EQ(html->SyntaxItem(), TSyntaxItem::HTML);
    const QStringList lines = html->EditMemo()->text().split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.value(0).startsWith(QStringLiteral("<!DOCTYPE html PUBLIC")));
    EXPECT_TRUE(lines.value(4).endsWith(QStringLiteral(" />")));
    EXPECT_TRUE(lines.value(5).endsWith(QStringLiteral(" />")));
    EXPECT_EQ(lines.value(7), QStringLiteral("\t<title>Untitled 15</title>"));
    EXPECT_EQ(html->EditMemo()->caretY(), 13);
}

TEST_F(FileCommandsTest, EveryNewDocumentRefreshesTheInlineTaskLists)
{
    QStringList refreshedFor;
    // Replaces the handler of the task-list command with one that records the active document each
    // time it runs, so two new documents must give two calls, each made once its document is
    // already active.
    registry->Command(QStringLiteral("actTodoBugLoad")).SetHandler([&] {
        refreshedFor << (form->ActiveChild() ? form->ActiveChild()->FileName() : QString());
    });
    ASSERT_TRUE(Trigger("aNewSQL"));
    ASSERT_TRUE(Trigger("aNewHTML"));
    EXPECT_EQ(refreshedFor, QStringList({"Untitled 1", "Untitled 2"}));
}

TEST_F(FileCommandsTest, OpenUsesTheActiveDocumentsFolderAndOpensEveryChosenFile)
{
    const QString a = WriteFile(files.filePath("a.php"), "<?php");
    const QString b = WriteFile(files.filePath("b.css"), "p {}");
    filesToOpen = {a, b};
    ASSERT_TRUE(Trigger("aOpen"));
    // a.php sorts before b.css, matching the sorted list DocumentNames returns.
    EXPECT_EQ(DocumentNames(), QStringList({a, b}));
    // Fourteen filters, with the default on the last one, "All Files"; the PHP filter sits at
    // index 7 and the combined one at index 12.
    ASSERT_EQ(openFilters.size(), 14);
    EXPECT_EQ(openFilterIndex, 13);
    EXPECT_EQ(openFilters.at(13), QStringLiteral("All Files (*)"));
    EXPECT_EQ(openFilters.at(7), QStringLiteral("PHP (*.php *.php3 *.php4 *.php5 *.phtml *.inc *.tpl)"));
    EXPECT_TRUE(openFilters.at(12).startsWith(QStringLiteral("All Formats (*.php")));

    // The next dialog starts in the active document's folder.
    filesToOpen.clear();
    // With filesToOpen empty nothing is opened; only the folder offered is checked, and it is that
    // of b.css, the active document.
    Trigger("aOpen");
    EXPECT_EQ(openFolder, files.path());

    // "Localhost..." without its folder says so.
    Trigger("TBXItem169");
    // Guards messages.last() below against an empty list.
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), QStringLiteral("error: [Error] The path to the localhost could not be found.\r\n\r\n"
                                              "Please configure your preferences in order to use the localhost."));
}

TEST_F(FileCommandsTest, SaveAllBringsNewDocumentsForwardAndSavesOnlyWhatChanged)
{
    // One edited file, one unchanged file and one new unsaved document. Activating the edited one
    // last means the final active window shows where Save All left the focus.
    TMainChildForm *changed = Open("changed.php", "old");
    changed->EditMemo()->setText(QStringLiteral("new"));
    Open("same.php", "same");
    Trigger("aNewCSS");
    TMainChildForm *untitled = form->ActiveChild();
    form->ActivateDocument(changed);

    ASSERT_TRUE(Trigger("aSaveAll"));
    EXPECT_EQ(ReadFile(files.filePath("changed.php")), "new");
    EXPECT_FALSE(changed->EditMemo()->isModified());
    // The unchanged new document is only brought to the front.
    EXPECT_EQ(saveAsDialogs, 0);
    EXPECT_EQ(form->ActiveChild(), untitled);
}

// Ctrl+S typed in the editor saves (one action only may own the key, or Qt runs none).
TEST_F(FileCommandsTest, CtrlSInTheEditorSaves)
{
    // The document's text differs from the disk, so a save shows up as the file's content
    // changing.
    TMainChildForm *doc = Open("keys.php", "old");
    doc->EditMemo()->setText(QStringLiteral("new"));
    form->activateWindow();
    // Window shortcuts fire only in the active window, and the key must reach the widget that
    // really holds the focus, which can be a child of the editor.
    QApplication::setActiveWindow(form.get());
    QWidget *editor = doc->EditMemo()->scintilla();
    editor->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == editor || editor->isAncestorOf(QApplication::focusWidget()); }));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    // The save can land after the key event returns, so the file is polled for up to 3 s.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(files.filePath("keys.php")) == "new"; }, 3000));
    EXPECT_FALSE(doc->EditMemo()->isModified());
}

// Every key that reaches the editor belongs to one action only: Qt runs
// neither of two actions on one key.
TEST_F(FileCommandsTest, NoKeyReachingTheEditorIsClaimedTwice)
{
    QWidget *editor = Open("keys.php", "x")->EditMemo()->scintilla();
    // Maps each key's text to the enabled actions whose shortcut can fire while the editor has the
    // focus.
    QMap<QString, QStringList> owners;
    for (QAction *action : form->findChildren<QAction *>()) {
        if (action->shortcuts().isEmpty() || !action->isEnabled())
            continue;
        // Window and application shortcuts reach the editor from anywhere in the form; a widget
        // shortcut does so only if it belongs to the editor itself or, with
        // WidgetWithChildrenShortcut, to one of its ancestors.
        bool reaches = action->shortcutContext() == Qt::WindowShortcut ||
                       action->shortcutContext() == Qt::ApplicationShortcut;
        for (QObject *object : action->associatedObjects()) {
            auto *widget = qobject_cast<QWidget *>(object);
            // Menus are skipped because a menu is a separate pop-up window, not an ancestor of the
            // editor.
            if (widget && !qobject_cast<QMenu *>(widget) &&
                (widget == editor ||
                 (action->shortcutContext() == Qt::WidgetWithChildrenShortcut && widget->isAncestorOf(editor))))
                reaches = true;
        }
        if (reaches)
            for (const QKeySequence &key : action->shortcuts())
                owners[key.toString()] << action->objectName() + " (" + action->text() + ")";
    }
    // A key listed under two owners fails with both names, so the message shows which actions to
    // separate.
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << ": " << it.value().join(", ").toStdString();
}

TEST_F(FileCommandsTest, CloseAllStopsAtTheFirstRefusal)
{
    Open("one.php", "1");
    TMainChildForm *two = Open("two.php", "2");
    Open("three.php", "3");
    // Only the second document is modified, so it is the only one that asks; Cancel there must
    // halt the whole Close All.
    two->EditMemo()->setText(QStringLiteral("changed"));
    answer = QMessageBox::Cancel;
    ASSERT_TRUE(Trigger("aCloseAll"));
    // Walked from the last: three goes, two refuses, one is never asked.
    ASSERT_TRUE(WaitFor([&] { return Documents() == 2; }));
    EXPECT_EQ(DocumentNames(), QStringList({files.filePath("one.php"), files.filePath("two.php")}));
    EXPECT_EQ(asked.size(), 1);
    // Documents remain after the stop, so the Save command stays enabled for them.
    EXPECT_TRUE(registry->Command(QStringLiteral("aSave")).ScopeEnabled());
}

TEST_F(FileCommandsTest, DuplicateMakesAnUntitledCopyAtTheSameCaret)
{
    QByteArray text;
    for (int i = 1; i <= 80; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    TMainChildForm *source = Open("long.css", text);
    source->EditMemo()->setCaretXY({3, 40});
    source->EditMemo()->setTopLine(30);
    ASSERT_TRUE(Trigger("aDuplicate"));
    TMainChildForm *copy = form->ActiveChild();
    ASSERT_NE(copy, source);
    EXPECT_EQ(Documents(), 2);
    EXPECT_TRUE(copy->Location().isUntitled());
    EXPECT_EQ(copy->EditMemo()->text(), source->EditMemo()->text());
    EXPECT_EQ(copy->EditMemo()->caretXY().line, 40);
    EXPECT_EQ(copy->EditMemo()->caretXY().column, 3);
    EXPECT_EQ(copy->EditMemo()->topLine(), 30);
    // The copy is not saved anywhere yet; the source is left as it was.
    EXPECT_TRUE(copy->EditMemo()->isModified());
    EXPECT_FALSE(source->EditMemo()->isModified());
}

TEST_F(FileCommandsTest, RevertReadsTheFileAgainAndWritesNothing)
{
    TMainChildForm *child = Open("page.php", "on disk");
    const QString path = child->FileName();
    child->EditMemo()->setText(QStringLiteral("edited"));

    // Refusing the confirmation must leave the edited text in place.
    confirmAnswer = false;
    Trigger("aRevert");
    EXPECT_EQ(messages.last(), "confirm: Do you wish to revert file: \"" + path + "\"");
    EXPECT_EQ(child->EditMemo()->text(), QStringLiteral("edited"));

    confirmAnswer = true;
    // The file now holds UTF-8 text with a Unix line break; bytes and modification time are taken
    // after writing, so the checks below prove that Revert only reads.
    WriteFile(path, "changed \xC3\xA4 on disk\n");
    const QByteArray bytes = ReadFile(path);
    const QDateTime changed = QFileInfo(path).lastModified();
    ASSERT_TRUE(Trigger("aRevert"));
    // The editor holds the line break as CRLF, while LineBreakFormat records that the file used
    // LF.
    EXPECT_EQ(child->EditMemo()->text(), QStringLiteral("changed ä on disk\r\n"));
    EXPECT_FALSE(child->EditMemo()->isModified());
    EXPECT_EQ(child->Encoding(), seUTF8);
    EXPECT_EQ(child->LineBreakFormat(), lbfUnix);
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_EQ(QFileInfo(path).lastModified(), changed);
    // Nothing changed on disk since: no outside-change question later.
    EXPECT_FALSE(child->Document().isChangedOnDisk());
}

TEST_F(FileCommandsTest, RenameTakesOnlyABareNewNameAndStopsWhereItMust)
{
    // An untitled document has no file to rename, so calling Rename directly must report that.
    Trigger("aNewPHP");
    form->FileCommands().Rename();
    EXPECT_EQ(messages.last(), QStringLiteral("error: [Error] File not saved, cannot rename file!"));
    // Closing the untitled window leaves old.php as the only document, which the Documents() == 1
    // checks below rely on.
    form->ActiveChild()->parentWidget()->close();

    TMainChildForm *child = Open("old.php", "<?php");
    const QString oldPath = child->FileName();
    WriteFile(files.filePath("taken.php"), "x");
    QDir(files.path()).mkdir(QStringLiteral("sub"));

    const struct
    {
        const char *answer;
        const char *message;  // the last message, empty when none
    } refused[] = {
        {"sub/new.php", "error: [Error] The new name must be a file name without a folder."},
        {"..", "error: [Error] The new name must be a file name without a folder."},
        {"", "error: [Error] The new name must be a file name without a folder."},
        {"taken.php", "error: [] Cannot proceed renaming file since selected file already exists."},
    };
    // Each refused name must leave the file, the window and the active document as they were, with
    // the message in the table as the last one recorded.
    for (const auto &c : refused) {
        inputAnswer = QString::fromUtf8(c.answer);
        Trigger("aRename");
        EXPECT_EQ(messages.last(), QString::fromUtf8(c.message)) << c.answer;
        EXPECT_TRUE(QFile::exists(oldPath)) << c.answer;
        EXPECT_EQ(form->ActiveChild(), child) << c.answer;
    }
    // The last iteration asks with the current name pre-filled, then reports the error, so the
    // prompt is the message before last.
    EXPECT_EQ(messages.at(messages.size() - 2),
              QStringLiteral("input: Rename File | Enter a new filename and a file extension: | old.php"));

    // A refused close keeps the window and the file.
    child->EditMemo()->setText(QStringLiteral("<?php echo 1;"));
    // The document is now modified, and Cancel at its save question has to stop the rename before
    // anything moves on disk.
    answer = QMessageBox::Cancel;
    inputAnswer = QStringLiteral("new.php");
    Trigger("aRename");
    EXPECT_TRUE(QFile::exists(oldPath));
    EXPECT_FALSE(QFile::exists(files.filePath("new.php")));
    EXPECT_EQ(Documents(), 1);

    // Saved on the way out, renamed and opened under the new name.
    answer = QMessageBox::Yes;
    Trigger("aRename");
    // The window is closed and reopened under the new name, so this waits until the active
    // document carries that name.
    ASSERT_TRUE(WaitFor([&] { return form->ActiveChild() && form->ActiveChild()->FileName() == files.filePath("new.php"); }));
    EXPECT_FALSE(QFile::exists(oldPath));
    EXPECT_EQ(ReadFile(files.filePath("new.php")), "<?php echo 1;");
    EXPECT_EQ(Documents(), 1);
}

TEST_F(FileCommandsTest, AFailedRenameIsReportedAndTheDocumentComesBack)
{
    TMainChildForm *child = Open("keep.php", "<?php");
    const QString path = child->FileName();
    child->EditMemo()->setText(QStringLiteral("<?php // edited"));
    // The file goes away while the window asks whether to save it.
    answer = QMessageBox::No;
    inputAnswer = QStringLiteral("renamed.php");
    // Deleting the file while the save question is open makes the rename fail after the window has
    // already closed, so the document has to be opened again from somewhere.
    onAsk = [&] { QFile::remove(path); };
    Trigger("aRename");
    ASSERT_TRUE(messages.last().startsWith(QStringLiteral("error: [Error] The file ") + path +
                                           QStringLiteral(" could not be renamed to renamed.php")))
        << messages.last().toStdString();
    EXPECT_FALSE(QFile::exists(files.filePath("renamed.php")));
    // Never an empty document under the new name.
    for (TMainChildForm *other : form->DocumentWindows())
        EXPECT_NE(other->FileName(), files.filePath("renamed.php"));
}

TEST_F(FileCommandsTest, ARemoteDocumentIsNeverRevertedOrRenamedThroughALocalFileOfItsPath)
{
    // A local file with the very path the remote document has on its server.
    const QString local = WriteFile(files.filePath("index.php"), "local");
    // A remote document whose path on the server equals the path of a local file; Revert or Rename
    // through that path would reach the local file.
    TMainChildForm *remote =
        form->AttachRemoteDocument("remote", "ftp.example", nullptr, "site", true, 21, local, QString(), "user");
    ASSERT_TRUE(remote && remote->IsRemote());
    form->ActivateDocument(remote);
    // The first entry of the menu bar is taken as the File menu. Emitting aboutToShow runs the
    // enabling that opening it would run, and aboutToHide closes the pair.
    QMenu *file = form->menuBar()->actions().first()->menu();
    emit file->aboutToShow();
    EXPECT_FALSE(registry->Command(QStringLiteral("aRevert")).IsEnabled());
    EXPECT_FALSE(registry->Command(QStringLiteral("aRename")).IsEnabled());
    // Called directly, past the disabled commands, both must still leave the remote text and the
    // local file untouched.
    form->FileCommands().Revert();
    form->FileCommands().Rename();
    EXPECT_EQ(remote->EditMemo()->text(), QStringLiteral("remote"));
    EXPECT_EQ(ReadFile(local), "local");
    EXPECT_EQ(messages.last(), QStringLiteral("error: [Error] A remote document cannot be renamed here."));
    emit file->aboutToHide();

    // A local document again turns both commands on, so the disabling above depends on the
    // document and not on state left behind.
    Open("here.php", "x");
    emit file->aboutToShow();
    EXPECT_TRUE(registry->Command(QStringLiteral("aRevert")).IsEnabled());
    EXPECT_TRUE(registry->Command(QStringLiteral("aRename")).IsEnabled());
    emit file->aboutToHide();
}

// ---------------------------------------------------------------- recent files

TEST_F(FileCommandsTest, RecentFilesOpenRemoveAndClear)
{
    const QString first = WriteFile(files.filePath("first.php"), "1");
    const QString second = WriteFile(files.filePath("second.php"), "2");
    const QString remote = QStringLiteral("ftp://[site]/www/index.php");
    // Four entries: two local files that exist, a remote address and a local file that does not
    // exist.
    form->RecentFiles() = {first, second, remote, files.filePath("missing.php")};
    form->LoadRecentTree();
    QTreeWidget *tree = form->StartPage()->StartRecent();
    ASSERT_EQ(tree->topLevelItemCount(), 3);  // the missing one is not listed

    // Both selected; the first vanished since the list was filled.
    QFile::remove(first);
    tree->topLevelItem(0)->setSelected(true);
    tree->topLevelItem(1)->setSelected(true);
    ASSERT_TRUE(Trigger("actOpenRecent"));
    // Exactly one warning: the missing file is reported and dropped from the list, and the other
    // selected file still opens.
    EXPECT_EQ(messages, QStringList({"warning: " + first + " does not exist"}));
    EXPECT_FALSE(form->RecentFiles().contains(first));
    EXPECT_EQ(DocumentNames(), QStringList({second}));

    // "Remove Obsolete" keeps every local file that is there, whatever its path begins with.
    form->RecentFiles() << files.filePath("missing.php");
    Trigger("MenuItemFileReopenRemoveObsolete");
    EXPECT_EQ(form->RecentFiles(), QStringList({second}));

    // "Clear...": No keeps the list (the start page is refilled all the same), Yes empties it.
    confirmAnswer = false;
    Trigger("MenuItemFileReopenClearList");
    EXPECT_EQ(messages.last(), QStringLiteral("confirm: Clear Recent Files?"));
    EXPECT_EQ(form->RecentFiles(), QStringList({second}));
    confirmAnswer = true;
    Trigger("MenuItemFileReopenClearList");
    EXPECT_TRUE(form->RecentFiles().isEmpty());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(FileCommandsTest, TheReopenMenuListsTheRecentFilesAndDropsAGoneOne)
{
    // An ampersand in the name checks that the menu text does not read it as a mnemonic.
    const QString kept = WriteFile(files.filePath("a&b.php"), "1");
    const QString gone = files.filePath("gone.php");
    form->RecentFiles() = {gone, kept};
    QMenu *reopen = nullptr;
    // The last menu built for the Reopen entry is the one tested; the assertion below only needs
    // one.
    for (QMenu *menu : registry->BuiltMenus(QStringLiteral("MenuItemFileReopen")))
        reopen = menu;
    ASSERT_TRUE(reopen);
    emit reopen->aboutToShow();
    QList<QAction *> entries;
    for (QAction *action : reopen->actions()) {
        // The recent-file entries carry the kxRecentFile property, which tells them apart from the
        // menu's fixed items.
        if (action->property("kxRecentFile").isValid())
            entries << action;
    }
    ASSERT_EQ(entries.size(), 2);
    // In menu text "&&" shows one "&", so the entry reads as the real path.
    EXPECT_EQ(entries[1]->text(), files.filePath("a&&b.php"));
    // The entries follow the list order, so the first is the gone file: triggering it warns and
    // drops it, and the second opens normally.
    entries[0]->trigger();
    EXPECT_EQ(messages.last(), "warning: " + gone + " does not exist");
    EXPECT_EQ(form->RecentFiles(), QStringList({kept}));
    entries[1]->trigger();
    EXPECT_EQ(DocumentNames(), QStringList({kept}));
    emit reopen->aboutToHide();
}

// ---------------------------------------------------------------- export

TEST_F(FileCommandsTest, ExportsWriteTheColouredDocumentEscapedForTheirFormat)
{
    // The fixture holds text each format must escape; for every format, mustHave is the escaped
    // form and mustNotHave the raw one that would break or inject into the output.
    const QByteArray fixture = ReadFile(QStringLiteral(KX_SOURCE_DIR "/tests/documents/exports/fixture.php"));
    Open("fixture.php", fixture);
    const struct
    {
        const char *command;
        const char *filter;
        const char *ext;
        const char *mustHave;
        const char *mustNotHave;
    } formats[] = {
        {"aExportHTML", "HTML Document (*.htm *.html)", "html", "&lt;script&gt;", "<script>"},
        {"aExportRTF", "RTF Document (*.rtf)", "rtf", "\\{\\} \\\\write18\\{ls\\}", "{} \\write18"},
        {"aExportLaTex", "LaTex Document (*.tex)", "tex", "\\textbackslash{}write18\\{ls\\}", "\\write18"},
    };
    for (const auto &f : formats) {
        exportPath = files.filePath(QStringLiteral("out.") + QLatin1String(f.ext));
        ASSERT_TRUE(Trigger(f.command)) << f.command;
        EXPECT_EQ(exportFilter, QLatin1String(f.filter));
        EXPECT_EQ(exportExt, QLatin1String(f.ext));
        const QByteArray written = ReadFile(exportPath);
        EXPECT_TRUE(written.contains(f.mustHave)) << f.command;
        EXPECT_FALSE(written.contains(f.mustNotHave)) << f.command;
    }
    // The highlighter's colours reach the file: more than one colour in use.
    EXPECT_GT(ReadFile(files.filePath("out.html")).count("color: #"), 2);

    // The languages away from the caret are exported in their own colours,
    // not in the grey that the editor shows them in.
    const TColouringSwitch &colouring = form->PrintCommands().Colouring();
    auto *lexer = qobject_cast<TWebLexQsciLexer *>(form->ActiveChild()->EditMemo()->scintilla()->lexer());
    ASSERT_TRUE(lexer);
    // With the switch off no language is dimmed, so this export gives the reference output.
    colouring.set(false);
    exportPath = files.filePath("plain.html");
    ASSERT_TRUE(Trigger("aExportHTML"));
    colouring.set(true);
    // Switching it back on and updating the highlighter dims the languages away from the caret;
    // the export must ignore that dimming and match the reference byte for byte.
    lexer->updateActiveHighlighter();  // as the next repaint would
    exportPath = files.filePath("dimmed.html");
    ASSERT_TRUE(Trigger("aExportHTML"));
    EXPECT_EQ(ReadFile(exportPath), ReadFile(files.filePath("plain.html")));
    // Exporting must not leave the switch changed.
    EXPECT_TRUE(colouring.get());

    // Cancel writes nothing; a failed write says so.
    exportPath.clear();
    messages.clear();
    Trigger("aExportHTML");
    EXPECT_TRUE(messages.isEmpty());
    exportPath = files.path();
    Trigger("aExportHTML");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("error: ")));
}

// ---------------------------------------------------------------- printing

class PrintTest : public FileCommandsTest
{
protected:
    void SetUp() override
    {
        FileCommandsTest::SetUp();
        TPrintCommands::Windows &w = TPrintCommands::Dialogs();
        // Without an inPreview the preview hook does nothing, so a test that leaves it unset never
        // prints.
        w.preview = [this](Tdlg_printpreview &preview) {
            if (inPreview)
                inPreview(preview);
        };
        // Every print job goes to the PDF file and the setup reports success, so no printer dialog
        // appears.
        w.printerSetup = [this](QPrinter &printer, QWidget *) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
    }

    // A PHP file of `lines` numbered lines.
    TMainChildForm *OpenLines(int lines)
    {
        QByteArray text = "<?php\n";
        for (int i = 2; i <= lines; ++i)
            text += "echo \"line " + QByteArray::number(i) + "\";\n";
        return Open("long.php", text);
    }

    // `files` is a member of the base class, so it already exists when this initialiser runs.
    QString pdf = files.filePath(QStringLiteral("out.pdf"));
    std::function<void(Tdlg_printpreview &)> inPreview;
};

TEST_F(PrintTest, ATwoPageFilePrintsWithItsHeaderAndFooter)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    OpenLines(90);
    form->SetSetting(QStringLiteral("edtEditorPrintHeader"), QStringLiteral("HEADER-TEXT"));
    int pages = 0;
    inPreview = [&](Tdlg_printpreview &preview) {
        pages = preview.PageCount();
        EXPECT_FALSE(preview.SelectedRange());
        preview.PrintClicked();
    };
    ASSERT_TRUE(Trigger("aPrint"));
    EXPECT_EQ(pages, 2);
    const QString first = PdfPage(pdf, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("long.php"))) << first.toStdString();
    // "1/2" comes from the header's page-number entry and "1 / 2" from the footer, whose format
    // has spaces.
    EXPECT_TRUE(first.contains(QStringLiteral("1/2")));
    EXPECT_TRUE(first.contains(QStringLiteral("HEADER-TEXT")));
    EXPECT_TRUE(first.contains(QStringLiteral("1 / 2")));  // the footer
    EXPECT_TRUE(first.contains(QStringLiteral("echo \"line 2\";")));
    EXPECT_FALSE(first.contains(QStringLiteral("line 90")));
    const QString second = PdfPage(pdf, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("2/2")));
    EXPECT_TRUE(second.contains(QStringLiteral("2 / 2")));
    EXPECT_TRUE(second.contains(QStringLiteral("line 90")));

    // The header and footer entries as the settings gave them.
    const TEditorPrint &print = form->PrintCommands().SynEditPrint1();
    // The header has three entries: the file name on the left, the configured text on the right
    // and the page number in the centre.
    ASSERT_EQ(print.header.size(), 3);
    EXPECT_EQ(print.header[0].text, QStringLiteral("long.php"));
    EXPECT_EQ(print.header[0].alignment, TPrintAlignment::Left);
    EXPECT_EQ(print.header[1].text, QStringLiteral("HEADER-TEXT"));
    EXPECT_EQ(print.header[1].alignment, TPrintAlignment::Right);
    EXPECT_EQ(print.header[2].text, QStringLiteral("$PAGENUM$/$PAGECOUNT$"));
    EXPECT_EQ(print.header[2].alignment, TPrintAlignment::Center);
    ASSERT_EQ(print.footer.size(), 1);
    EXPECT_EQ(print.footer[0].text, QStringLiteral("$PAGENUM$ / $PAGECOUNT$"));
    EXPECT_EQ(print.footer[0].alignment, TPrintAlignment::Center);
}

TEST_F(PrintTest, ASelectionPrintsOnlyTheSelectedText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TMainChildForm *child = OpenLines(90);
    child->EditMemo()->setSelection(child->EditMemo()->rowColToCharIndex({1, 40}),
                                    child->EditMemo()->rowColToCharIndex({1, 42}));
    int pages = 0;
    inPreview = [&](Tdlg_printpreview &preview) {
        EXPECT_TRUE(preview.SelectedRange());
        pages = preview.PageCount();
        preview.PrintClicked();
        // All of it, once asked for.
        preview.SetPageRange(false);
        EXPECT_EQ(preview.PageCount(), 2);
    };
    ASSERT_TRUE(Trigger("aPrint"));
    EXPECT_EQ(pages, 1);
    const QString page = PdfPage(pdf, 1);
    EXPECT_TRUE(page.contains(QStringLiteral("line 40"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("line 41")));
    EXPECT_FALSE(page.contains(QStringLiteral("line 39")));
    EXPECT_FALSE(page.contains(QStringLiteral("line 42")));
    EXPECT_TRUE(page.contains(QStringLiteral("1/1")));
}

// $LINE$, offered on the Print page, stands for the number of the page's
// first line.
TEST_F(PrintTest, TheLineMacroNamesThePagesFirstLine)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    OpenLines(90);
    // The footer shows the first line of each page, so page 1 must say 1.
    form->SetSetting(QStringLiteral("edtEditorPrintFooter"), QStringLiteral("from line $LINE$"));
    inPreview = [&](Tdlg_printpreview &preview) {
        ASSERT_EQ(preview.PageCount(), 2);
        preview.PrintClicked();
    };
    ASSERT_TRUE(Trigger("aPrint"));
    const QString first = PdfPage(pdf, 1);
    const QString second = PdfPage(pdf, 2);
    const QRegularExpression macro(QStringLiteral("from line (\\d+)"));
    EXPECT_EQ(macro.match(first).captured(1), "1") << first.toStdString();
    const QRegularExpressionMatch footer = macro.match(second);
    ASSERT_TRUE(footer.hasMatch()) << second.toStdString();
    // The line named on page 2 must head that page: its echo is printed there, and the line before
    // it ends page 1.
    const int line = footer.captured(1).toInt();
    EXPECT_GT(line, 2);
    const QString text = QStringLiteral("echo \"line %1\";");
    EXPECT_TRUE(second.contains(text.arg(line)));
    EXPECT_FALSE(second.contains(text.arg(line - 1)));
    EXPECT_TRUE(first.contains(text.arg(line - 1)));
}

// "Settings..." waits for the answer: the preview shows the settings as the
// user left them, and an Apply from there leaves the documents alone.
TEST_F(PrintTest, SettingsWaitsForThePreferencesAndLeavesTheDocumentsAlone)
{
    TMainChildForm *document = OpenLines(3);
    QsciScintilla *editor = document->EditMemo()->scintilla();
    const QsciScintilla::WrapMode wrap = editor->wrapMode();
    const bool wrapSetting = form->Settings().checked(u"chkEditorWordWrap");
    bool dialogShown = false;
    bool numbersWhileOpen = true;
    inPreview = [&](Tdlg_printpreview &preview) {
        // Preferences are opened from within the preview and waited for, so this zero-delay timer
        // runs inside that wait, while the dialog is up.
        QTimer::singleShot(0, &preview, [&] {
            auto *dialog = qobject_cast<Tdlg_preferences *>(form->PreferencesDialog());
            ASSERT_TRUE(dialog);
            dialogShown = dialog->isVisible();
            EXPECT_EQ(dialog->CurrentPage(), "Print");
            // The print settings must not change while the dialog is still open.
            numbersWhileOpen = form->PrintCommands().SynEditPrint1().lineNumbers;
            dialog->findChild<QCheckBox *>(QStringLiteral("chkEditorPrintLineNumbers"))->setChecked(true);
            // Word wrap is toggled as well, to show that an Apply made from the preview changes
            // the setting but no open editor.
            dialog->findChild<QCheckBox *>(QStringLiteral("chkEditorWordWrap"))->setChecked(!wrapSetting);
            EXPECT_TRUE(dialog->Apply());
        });
        preview.SettingsClicked();
        EXPECT_TRUE(dialogShown);
        EXPECT_FALSE(numbersWhileOpen);
        // The changed line-number setting has reached the print settings by the time
        // SettingsClicked returns.
        EXPECT_TRUE(form->PrintCommands().SynEditPrint1().lineNumbers);
    };
    ASSERT_TRUE(Trigger("aPrint"));
    EXPECT_EQ(form->Settings().checked(u"chkEditorWordWrap"), !wrapSetting);
    EXPECT_EQ(editor->wrapMode(), wrap);
}

// The colouring of only the language at the caret is off while a job is
// previewed, and afterwards what it was before: also when the user had it off.
TEST_F(PrintTest, TheColouringSwitchIsBackAsItWas)
{
    OpenLines(3);
    const TColouringSwitch &colouring = form->PrintCommands().Colouring();
    for (const bool before : {true, false}) {
        // Both starting values are tried: applying the setting must give the switch the same value
        // before the preview starts.
        form->SetSetting(QStringLiteral("cb_intelligent_highlighter_color"), before);
        form->actSetChanges();
        ASSERT_EQ(colouring.get(), before);
        bool during = true;
        inPreview = [&](Tdlg_printpreview &preview) {
            during = colouring.get();
            // Changing the page range rebuilds the pages, and the switch must stay off through
            // that too.
            preview.SetPageRange(true);
            during = during || colouring.get();
        };
        Trigger("aPrint");
        EXPECT_FALSE(during) << before;
        EXPECT_EQ(colouring.get(), before);
        // Also when the preview ends by an error.
        inPreview = [](Tdlg_printpreview &) { throw std::runtime_error("preview failed"); };
        Trigger("aPrint");
        EXPECT_EQ(colouring.get(), before);
    }
}

TEST_F(PrintTest, ThePreviewPagesByKeysAndZoomsByTheMouse)
{
    OpenLines(200);
    inPreview = [&](Tdlg_printpreview &preview) {
        // Two hundred lines give at least three pages, so the preview can move both ways and run
        // into both ends.
        ASSERT_GE(preview.PageCount(), 3);
        preview.show();
        QApplication::setActiveWindow(&preview);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
        EXPECT_EQ(preview.CurrentPage(), 1);
        // Up and Right move forward a page, Down and Left move back, and both stop at the ends.
        QTest::keyClick(&preview, Qt::Key_Up);
        EXPECT_EQ(preview.CurrentPage(), 2);
        QTest::keyClick(&preview, Qt::Key_Right);
        EXPECT_EQ(preview.CurrentPage(), 3);
        QTest::keyClick(&preview, Qt::Key_Down);
        QTest::keyClick(&preview, Qt::Key_Left);
        EXPECT_EQ(preview.CurrentPage(), 1);
        QTest::keyClick(&preview, Qt::Key_Left);
        EXPECT_EQ(preview.CurrentPage(), 1);  // stops at the first
        preview.LastPage();
        QTest::keyClick(&preview, Qt::Key_Up);
        EXPECT_EQ(preview.CurrentPage(), preview.PageCount());  // and at the last

        // From the whole page a click shows 100 %.
        EXPECT_TRUE(preview.ShowsWholePage());
        QWidget *view = preview.Preview()->findChild<QGraphicsView *>()->viewport();
        QTest::mouseClick(view, Qt::LeftButton);
        EXPECT_EQ(preview.ZoomPercent(), 100);
        QTest::mouseClick(view, Qt::RightButton);
        EXPECT_EQ(preview.ZoomPercent(), 50);

        // "Settings..." applies the print settings once the dialog closed.
        form->SetSetting(QStringLiteral("chkEditorPrintLineNumbers"), true);
        // Even a rejected dialog reapplies the print settings, here the line numbers set just
        // before.
        QTimer::singleShot(0, &preview, [&] { form->PreferencesDialog()->reject(); });
        preview.SettingsClicked();
        EXPECT_TRUE(form->PrintCommands().SynEditPrint1().lineNumbers);
        // Escape closes the preview, which ends the print job.
        QTest::keyClick(&preview, Qt::Key_Escape);
        EXPECT_FALSE(preview.isVisible());
    };
    Trigger("aPrint");
}

TEST(PrintPreview, ZoomSteps)
{
    const struct
    {
        int percent;
        bool wholePage;
        int in;
        int out;
    } steps[] = {{300, false, 400, 150}, {400, false, 400, 200}, {40, false, 80, 25},
                 {25, false, 50, 25},    {33, false, 66, 25},    {75, true, 100, 37}};
    for (const auto &s : steps) {
        EXPECT_EQ(Tdlg_printpreview::ZoomedIn(s.percent, s.wholePage), s.in) << s.percent;
        EXPECT_EQ(Tdlg_printpreview::ZoomedOut(s.percent), s.out) << s.percent;
    }
}

} // namespace
