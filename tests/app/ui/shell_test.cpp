/*
 * Drives a fully started main window through its shell: the menu and toolbar tables, which
 * commands are on for zero, one and two documents, the tabs and the Files list, the dock panels
 * and the tool panel, editing commands on the active document, colouring after a setting changes,
 * and the update check against a local web server. Each fixture test gets a fresh window in the
 * temporary home. The document close question returns the answer field, and shell messages are
 * collected as text in messages, so tests can check what would have been shown. Closing windows
 * and restoring panels finish after the call returns, so those checks wait through WaitFor, which
 * also runs deferred deletes. The About dialog and the list and tree routines are tested without a
 * window.
 */
#include "common/qtapplication.h"
#include "common/waitfor.h"
#include "mainformhome.h"

#include "services/mainroutines.h"
#include "app/ui/dockpanel.h"
#include "app/ui/documenttabs.h"
#include "app/ui/mainform.h"
#include "app/ui/shellchrome.h"
#include "app/ui/shellcommands.h"
#include "app/ui/shelldialogs.h"
#include "app/ui/startpage.h"
#include "app/ui/toolpanel.h"
#include "app/ui/treeroutines.h"
#include "app/ui/updatecheck.h"
#include "documents/editmemo.h"
#include "documents/search/searchcenter.h"
#include "documents/search/searchresults.h"
#include "documents/mainchildform.h"
#include "platform/commands/commandregistry.h"
#include "projects/ui/browserpages.h"
#include "projects/ui/projectscenter.h"
#include "tools/ui/outsidetools.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const auto *const kApp = kxtest::AddQtApplication();

// Also runs the deleteLater calls of closed windows.
template<class Pred>
bool WaitFor(Pred pred, int ms = 20000)
{
    return kxtest::WaitFor(pred, ms, 20, kxtest::DeferredDeletes::Run);
}

// Separators are always skipped. visibleOnly also drops hidden items; otherwise hidden ones are
// kept.
QStringList Captions(const QList<QAction *> &actions, bool visibleOnly)
{
    QStringList captions;
    for (QAction *action : actions) {
        if (!action->isSeparator() && (!visibleOnly || action->isVisible()))
            captions << action->text();
    }
    return captions;
}

class ShellTest : public ::testing::Test, protected kxtest::MainFormHome
{
protected:
    // The hooks are set before the window is made, and the window is made only after EnterHome, so
    // it uses the temporary home. StartupDone is asserted so a test never starts on a half-built
    // window.
    void SetUp() override
    {
        EnterHome();
        TMainChildForm::Dialogs().ask = [this](QWidget *, const QString &, QMessageBox::StandardButtons) {
            return answer;
        };
        TShellCommands::Messages &m = TShellCommands::Dialogs();
        m.information = [this](QWidget *, const QString &text) { messages << "information: " + text; };
        m.warning = [this](QWidget *, const QString &text) { messages << "warning: " + text; };
        // Every question is recorded and answered with false.
        m.question = [this](QWidget *, const QString &text) {
            messages << "question: " + text;
            return false;
        };
        // An empty newFileChoice stands for Cancel in the New File test.
        m.newFile = [this](QWidget *) { return newFileChoice; };
        form = std::make_unique<TMainForm>(nullptr, QStringList());
        form->show();
        ASSERT_TRUE(form->StartupDone());
        registry = &form->Commands();
    }

    void TearDown() override
    {
        // Reset before the close, so any document left modified is dropped instead of refusing to
        // close and keeping the window.
        answer = QMessageBox::No;
        form->close();
        form.reset();
    }

    // Writes the content to a file in the test folder and opens it with its suffix as the type. It
    // then runs events so the new window is active, and returns the active document. A failed open
    // is only an EXPECT, so the return is then whichever document was active.
    TMainChildForm *Open(const QString &name, const QByteArray &content)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.close();
        EXPECT_TRUE(form->OpenDocument(path, QFileInfo(path).suffix(), false));
        QCoreApplication::processEvents();
        return form->ActiveChild();
    }

    TCommand &Command(const char *id) { return registry->Command(QLatin1String(id)); }

    QTemporaryDir files;
    std::unique_ptr<TMainForm> form;
    TCommandRegistry *registry = nullptr;
    // The button the document close question returns. Cancel refuses the close.
    QMessageBox::StandardButton answer = QMessageBox::No;
    // Shell messages as "kind: text", in the order they were shown.
    QStringList messages;
    // What the New File prompt returns.
    QString newFileChoice;
};

TEST_F(ShellTest, MenusToolbarsAndPanelsFollowTheTables)
{
    const QList<QAction *> menus = form->menuBar()->actions();
    EXPECT_EQ(Captions(menus, false),
              QStringList({"&File", "&Edit", "&Search", "F&ormat", "H&TML", "&CSS", "&PHP", "JavaScript", "SSI",
                           "&Tools", "&Debug", "Project", "S&VN", "CVS", "&View", " &Window", "&Help"}));
    // SSI and CVS start hidden; CVS without its accelerator, which "&CSS"
    // would otherwise lose on every other press.
    EXPECT_EQ(Captions(menus, true).size(), 15);
    // Index 8 is SSI and 13 is CVS, the two hidden menus, which leave 15 of the 17 shown.
    EXPECT_FALSE(menus[8]->isVisible());
    EXPECT_FALSE(menus[13]->isVisible());

    // First-level items of two menus, hidden ones included.
    EXPECT_EQ(Captions(menus[15]->menu()->actions(), false),
              QStringList({"&Previous", "&Next", "Tile &Horizontal", "Tile &Vertical", "&Cascade", "&Arrange Icons",
                           "&Minimize All", "Ma&ximize All", "Files"}));
    // Index 15 is the Window menu (its caption starts with a space) and 16 is the Help menu.
    EXPECT_EQ(Captions(menus[16]->menu()->actions(), false),
              QStringList({"&Help...", "Help Manuals", "Give Feedback...", "Visit Website...",
                           "Check for New Version...", "&About..."}));

    struct ToolbarRow
    {
        const char *id;
        const char *caption;
        bool visible;
    };
    const ToolbarRow toolbars[] = {
        {"ToolbarLayout", "Desktop Layout", true}, {"ToolbarStandard", "File", true},
        {"ToolbarWebSearch", "Web", true},         {"ToolbarBookmarks", "Bookmarks", true},
        {"ToolbarClipboard", "Clipboard", true},   {"ToolbarWin", "Window", false},
        {"ToolbarHTML", "HTML", true},             {"ToolbarSearch", "Search", true},
        {"ToolbarParagraph", "Paragraph", false},  {"ToolbarForms", "Forms", false},
        {"ToolbarNavigation", "Declarations", true}, {"ToolbarPHP", "PHP", true},
        {"ToolbarFormat", "Format", false},
    };
    // Order, object name, caption and visibility must all match the table row for row.
    const QList<QToolBar *> bars = form->Chrome().Toolbars();
    ASSERT_EQ(bars.size(), int(std::size(toolbars)));
    for (int i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(bars[i]->objectName(), toolbars[i].id);
        EXPECT_EQ(bars[i]->windowTitle(), toolbars[i].caption);
        EXPECT_EQ(bars[i]->isVisible(), toolbars[i].visible) << toolbars[i].id;
    }

    const QList<TDockPanel *> panels = form->Chrome().Panels();
    ASSERT_EQ(panels.size(), 11);
    for (TDockPanel *panel : panels) {
        const bool right = form->dockWidgetArea(panel) == Qt::RightDockWidgetArea;
        // After start-up only the tool panel is visible, and exactly the five panels listed are on
        // the right side.
        EXPECT_EQ(panel->isVisible(), panel->objectName() == "PanelToolbox") << panel->objectName().toStdString();
        EXPECT_EQ(right, QStringList({"PanelToolbox", "PanelProjectOverview", "PanelHelp", "PanelFTP",
                                      "PanelFileBrowserSnapshots"})
                             .contains(panel->objectName()));
    }
    EXPECT_EQ(form->Chrome().Panel("PanelToolbox")->Caption(), "Tool Panel :: PHP Code Explorer");
    EXPECT_EQ(form->Chrome().Panel("PanelSyntaxCheck")->Caption(), "(X)HTML & CSS Live Syntax Check");
    TToolPanel *tools = form->Chrome().ToolPanel();
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->PageCount(), 7);
}

TEST_F(ShellTest, DocumentCommandsFollowTheDocumentCount)
{
    auto scoped = [this](TCommandScope scope) { return registry->Commands(scope); };
    // More than 100 commands are tied to there being a document; this guards against the scope
    // table being empty.
    ASSERT_GT(scoped(TCommandScope::Document).size(), 100);
    for (TCommand *command : scoped(TCommandScope::Document) + scoped(TCommandScope::TwoDocuments))
        EXPECT_FALSE(command->IsEnabled()) << command->Id().toStdString();
    // value(0) is null when no menu was built, so a missing menu would crash the test rather than
    // fail it.
    for (const char *menu : {"Menu_Edit", "Menu_Format", "Menu_HTML", "Menu_PHP", "Menu_Window", "Menu_Debug"})
        EXPECT_FALSE(registry->BuiltMenus(menu).value(0)->menuAction()->isEnabled()) << menu;

    Open("a.php", "<?php\n");
    for (TCommand *command : scoped(TCommandScope::Document)) {
        // Every document command passes its scope check. Only those that have a handler, are
        // enabled by their own state and are visible are also expected to be on.
        EXPECT_TRUE(command->ScopeEnabled()) << command->Id().toStdString();
        // Built ones are on unless the document's own state says otherwise.
        if (command->HasHandler() && command->OwnEnabled() && command->IsVisible())
            EXPECT_TRUE(command->IsEnabled()) << command->Id().toStdString();
    }
    EXPECT_TRUE(Command("aWindowTileH").IsEnabled());
    EXPECT_TRUE(Command("aPaste").IsEnabled());
    // Under one document, Next and Close Other stay off, since they need a second document.
    EXPECT_FALSE(Command("aSave").IsEnabled());  // not modified
    EXPECT_FALSE(Command("aWindowNext").IsEnabled());
    EXPECT_FALSE(Command("ItemTabCloseOther").IsEnabled());
    EXPECT_TRUE(registry->BuiltMenus("Menu_Window").value(0)->menuAction()->isEnabled());
    // Drop-down buttons of toolbars follow their menu's scope too.
    for (QWidget *button : registry->BuiltWidgets("MenuItemPHPConvert"))
        EXPECT_TRUE(button->isEnabled());

    Open("b.php", "<?php\n");
    EXPECT_TRUE(Command("aWindowNext").IsEnabled());
    EXPECT_TRUE(Command("ItemTabCloseOther").IsEnabled());
    // After an edit, Save passes its scope check; only that is checked here.
    form->ActiveChild()->EditMemo()->insertText("x");
    EXPECT_TRUE(Command("aSave").ScopeEnabled());

    for (QMdiSubWindow *window : form->MdiArea()->subWindowList())
        window->close();
    // The close is finished by deferred deletes, so the list is waited on before commands are
    // checked.
    ASSERT_TRUE(WaitFor([this] { return form->MdiArea()->subWindowList().isEmpty(); }));
    ASSERT_TRUE(WaitFor([this] { return !Command("aWindowTileH").IsEnabled(); }));
    for (TCommand *command : scoped(TCommandScope::Document))
        EXPECT_FALSE(command->IsEnabled()) << command->Id().toStdString();
    // The start page comes back once the last document is gone.
    auto *client = qobject_cast<QStackedWidget *>(form->centralWidget());
    EXPECT_TRUE(WaitFor([client] { return qobject_cast<TStartPage *>(client->currentWidget()) != nullptr; }));
    EXPECT_FALSE(form->Tabs().TabBar()->isVisible());
}

TEST_F(ShellTest, InsertionChannelWorksOnTheActiveDocumentInOneUndoStep)
{
    // With no document, MemoInsert returns false and WrapSelection does nothing.
    EXPECT_FALSE(form->MemoInsert("nowhere"));
    form->WrapSelection("<b>", "</b>");  // no document: nothing, no error

    TMainChildForm *doc = Open("w.html", "say hello");
    TEditMemo *memo = doc->EditMemo();
    // Characters 4 to 9, "hello". The wrap keeps "hello" selected, and one undo brings back both
    // the text and the selection.
    memo->setSelection(4, 9);
    form->WrapSelection("<b>", "</b>");
    EXPECT_EQ(memo->text(), "say <b>hello</b>");
    EXPECT_EQ(memo->selText(), "hello");
    memo->undo();
    EXPECT_EQ(memo->text(), "say hello");
    EXPECT_EQ(memo->selText(), "hello");

    memo->setCaretIndex(0);
    form->InsertWithCaretMarker("p {\r\n  " + IMainServices::CaretMarker() + "\r\n}\r\n");
    EXPECT_EQ(memo->text(), "p {\r\n  \r\n}\r\nsay hello");
    EXPECT_EQ(memo->caretXY(), (TBufferCoord{3, 2}));
    memo->undo();
    EXPECT_EQ(memo->text(), "say hello");

    memo->setSelection(0, 3);
    // The selection "say" is replaced, and the backslash and quotes go in as written. Undo brings
    // back both the text and the selection.
    EXPECT_TRUE(form->MemoInsert("echo \"\\n\";"));
    EXPECT_EQ(memo->text(), "echo \"\\n\"; hello");
    memo->undo();
    EXPECT_EQ(memo->text(), "say hello");
    EXPECT_EQ(memo->selText(), "say");
}

TEST_F(ShellTest, TabsActivateCloseAndListWindowsById)
{
    // A name with " *" in it is still found by its entry.
    TMainChildForm *first = Open("odd *.php", "a");
    TMainChildForm *second = Open("b.php", "b");
    QTabBar *tabs = form->Tabs().TabBar();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(form->ActiveChild(), second);
    tabs->setCurrentIndex(0);
    EXPECT_EQ(form->ActiveChild(), first);

    // The Files list: the active one checked, a modified one marked.
    first->EditMemo()->insertText("x");
    QMenu *files = registry->BuiltMenus("btnFiles").value(0);
    ASSERT_TRUE(files);
    // The list is built when the menu is about to show.
    emit files->aboutToShow();
    ASSERT_EQ(files->actions().size(), 2);
    QAction *firstEntry = nullptr;
    for (QAction *entry : files->actions()) {
        if (entry->isChecked())
            firstEntry = entry;
    }
    ASSERT_TRUE(firstEntry);
    EXPECT_EQ(firstEntry->text(), first->FileName() + " *");
    tabs->setCurrentIndex(1);
    EXPECT_EQ(form->ActiveChild(), second);
    firstEntry->trigger();
    EXPECT_EQ(form->ActiveChild(), first);

    // A refused close keeps window and tab; moving comes back with the timer.
    answer = QMessageBox::Cancel;
    emit tabs->tabCloseRequested(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_FALSE(tabs->isMovable());
    EXPECT_TRUE(form->Tabs().AllowTabMovingTimer()->isActive());
    ASSERT_TRUE(WaitFor([this] { return !form->Tabs().AllowTabMovingTimer()->isActive(); }, 20000));
    EXPECT_TRUE(tabs->isMovable());

    // The pop-up's commands for several documents are off with one.
    answer = QMessageBox::No;
    emit tabs->tabCloseRequested(0);
    ASSERT_TRUE(WaitFor([tabs] { return tabs->count() == 1; }));
    ASSERT_TRUE(WaitFor([this] { return !Command("aSaveAll").IsEnabled(); }));
    EXPECT_FALSE(Command("aCloseAll").IsEnabled());
    EXPECT_FALSE(Command("ItemTabCloseOther").IsEnabled());
    EXPECT_TRUE(Command("aClose").ScopeEnabled());
}

TEST_F(ShellTest, ATabsHintFollowsItsDocumentOnceTabsAreClosedAndMoved)
{
    TMainChildForm *a = Open("a.php", "a");
    TMainChildForm *b = Open("b.php", "b");
    TMainChildForm *c = Open("c.php", "c");
    QTabBar *tabs = form->Tabs().TabBar();
    auto hintOf = [this, tabs](TMainChildForm *doc) {
        // The tab is found from the document's MDI window, not from an index, since indexes shift
        // as tabs close and move.
        return tabs->tabToolTip(form->Tabs().TabOfWindow(qobject_cast<QMdiSubWindow *>(doc->parentWidget())));
    };
    a->parentWidget()->close();
    ASSERT_TRUE(WaitFor([tabs] { return tabs->count() == 2; }));
    // After a closed and the move, tab order no longer matches the order the documents came in, so
    // a hint kept by position would go to the wrong tab.
    tabs->moveTab(0, 1);  // c before b: tab order no longer the order they came in
    c->SetDocumentFileName(TDocumentLocation::local(files.filePath("renamed.php")));
    EXPECT_EQ(hintOf(c), files.filePath("renamed.php"));
    EXPECT_EQ(hintOf(b), b->FileName());
}

TEST_F(ShellTest, CloseOtherStopsAtTheFirstRefusal)
{
    TMainChildForm *a = Open("a.php", "a");
    TMainChildForm *b = Open("b.php", "b");
    TMainChildForm *c = Open("c.php", "c");
    b->EditMemo()->insertText("modified");
    form->ActivateDocument(c);
    // Window order: c, b, a; from the last: a closes, b refuses, c stays active.
    answer = QMessageBox::Cancel;
    // answer is Cancel, but only b is modified: a closes without asking, b refuses, and the loop
    // stops there.
    Command("ItemTabCloseOther").Trigger();
    QCoreApplication::processEvents();
    const QList<TMainChildForm *> left = form->DocumentWindows();
    EXPECT_TRUE(left.contains(b));
    EXPECT_TRUE(left.contains(c));
    EXPECT_FALSE(left.contains(a));
    // The window records that a close was refused.
    EXPECT_TRUE(form->CloseAborted());
}

TEST_F(ShellTest, PanelsShowTheirButtonsByPlaceAndAreMadeOnFirstShow)
{
    TShellChrome &chrome = form->Chrome();
    TDockPanel *ftp = chrome.Panel("PanelFTP");
    TDockPanel *debug = chrome.Panel("PanelDebug");
    // Panel content is made on first show, so the FTP panel is still empty.
    EXPECT_FALSE(ftp->HasContent());
    int closedByButton = 0;
    // Counts only closes made with the panel's own close button.
    registry->Panel("PanelFTP").closedByButton = [&closedByButton] { ++closedByButton; };

    Command("aDockFTP").Trigger();
    EXPECT_TRUE(ftp->isVisible());
    EXPECT_TRUE(ftp->HasContent());
    // Its long toolbar does not widen the side: both panels keep its width.
    QCoreApplication::processEvents();
    // 300 is the limit both panels on the right are held to.
    EXPECT_LE(ftp->width(), 300);
    EXPECT_LE(chrome.Panel("PanelToolbox")->width(), 300);
    // Nor does a long caption.
    chrome.Panel("PanelToolbox")->SetCaption("Tool Panel :: Project - " + QString(80, QLatin1Char('W')));
    QCoreApplication::processEvents();
    EXPECT_LE(chrome.Panel("PanelToolbox")->width(), 300);
    Command("aDockDebug").Trigger();
    // Docked beside the tool panel, FTP gets both buttons. The debug panel, in its own place, gets
    // neither; floating, it gets Minimize only.
    chrome.actSetPanelState();
    EXPECT_TRUE(ftp->MinimizeButtonShown() && ftp->MaximizeButtonShown());
    EXPECT_FALSE(debug->MinimizeButtonShown() || debug->MaximizeButtonShown());
    debug->setFloating(true);
    chrome.actSetPanelState();
    EXPECT_TRUE(debug->MinimizeButtonShown());
    EXPECT_FALSE(debug->MaximizeButtonShown());

    // The View item hides it without disconnecting; the close button does.
    QMenu *dockPanels = registry->BuiltMenus("TBXSubmenuItem28").value(0);
    emit dockPanels->aboutToShow();
    // The check mark reflects the panel being shown, once the View submenu is about to show.
    EXPECT_TRUE(Command("aDockFTP").IsChecked());
    Command("aDockFTP").Trigger();
    EXPECT_FALSE(ftp->isVisible());
    EXPECT_EQ(closedByButton, 0);
    Command("aDockFTP").Trigger();
    // The second trigger shows the panel again, so the close button has something to close.
    ftp->findChild<QToolButton *>("close")->click();
    EXPECT_FALSE(ftp->isVisible());
    EXPECT_EQ(closedByButton, 1);
    // After a close by button, the restore timer is running.
    EXPECT_TRUE(chrome.PanelRestoreTimer()->isActive());
}

TEST_F(ShellTest, MaximisingAPanelKeepsTheWidthOfItsSide)
{
    TShellChrome &chrome = form->Chrome();
    TDockPanel *ftp = chrome.Panel("PanelFTP");
    TDockPanel *tools = chrome.Panel("PanelToolbox");
    Command("aDockFTP").Trigger();
    QCoreApplication::processEvents();
    const int width = ftp->width();
    // At least 200 wide, so an equal width later shows the side kept its size and did not shrink.
    ASSERT_GE(width, 200);

    ftp->findChild<QToolButton *>("maximize")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ftp->IsMaximized());
    EXPECT_TRUE(tools->IsMinimized());
    EXPECT_EQ(ftp->width(), width);
    EXPECT_EQ(tools->width(), width);
    // The maximised panel takes the side's height, more than four times the minimised tool
    // panel's, while both keep the side's width.
    EXPECT_GT(ftp->height(), 4 * tools->height());

    // Restoring the tool panel and clicking Maximize again gives normal state, with the width
    // still unchanged.
    tools->findChild<QToolButton *>("minimize")->click();
    ftp->findChild<QToolButton *>("maximize")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ftp->IsMaximized() || tools->IsMinimized());
    EXPECT_EQ(ftp->width(), width);
}

// A panel shown beside others of its side gets a usable share of it, not
// the strip the main window kept for it while it was hidden.
TEST_F(ShellTest, APanelShownBesideOthersGetsAShareOfItsSide)
{
    // Large enough that every side has room for several panels.
    form->resize(1400, 900);
    QCoreApplication::processEvents();
    TShellChrome &chrome = form->Chrome();
    const struct
    {
        const char *command;
        const char *panel;
    } steps[] = {
        {"aDockTodo", "PanelToDo"},       {"aDockBug", "PanelBug"},
        {"aDockDebug", "PanelDebug"},     {"aDockProjectOverview", "PanelProjectOverview"},
        {"aDockFTP", "PanelFTP"},
    };
    for (const auto &step : steps) {
        ASSERT_TRUE(Command(step.command).Trigger()) << step.command;
        TDockPanel *shown = chrome.Panel(step.panel);
        const Qt::DockWidgetArea area = form->dockWidgetArea(shown);
        const bool bottom = area == Qt::BottomDockWidgetArea;
        // Panels at the bottom share the width, and those at the sides share the height.
        auto extent = [bottom](const QWidget *w) { return bottom ? w->width() : w->height(); };
        auto share = [&] {
            int total = 0, count = 0;
            for (TDockPanel *panel : chrome.Panels()) {
                if (panel->isVisible() && !panel->isFloating() && form->dockWidgetArea(panel) == area) {
                    total += extent(panel);
                    ++count;
                }
            }
            return std::pair{total, count};
        };
        EXPECT_TRUE(WaitFor(
            [&] {
                const auto [total, count] = share();
                // The new panel must have at least half the average extent on its side. For
                // example, three panels totalling 600 need it to reach 100, since 100 times 2
                // times 3 is 600.
                return count > 0 && extent(shown) * 2 * count >= total;
            },
            2000))
            << step.panel << ": " << extent(shown) << " of " << share().first << " for " << share().second;
    }
}

// A panel hidden while it holds the focus leaves the active document as it is
// (Qt would pass the focus on along the chain, to another document's editor).
TEST_F(ShellTest, HidingAFocusedPanelKeepsTheActiveDocument)
{
    Open("a.php", "<?php\n");
    TMainChildForm *b = Open("b.php", "<?php\n");
    ASSERT_EQ(form->ActiveChild(), b);
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TToolPanel *tools = form->Chrome().ToolPanel();
    auto focusToolPage = [tools] {
        // Focuses the last visible focusable child found, or the page itself if there is none, and
        // reports whether focus really landed there.
        QWidget *page = tools->PageContent(tools->ActivePage());
        QWidget *target = page;
        for (QWidget *child : page->findChildren<QWidget *>())
            if (child->focusPolicy() != Qt::NoFocus && child->isVisible())
                target = child;
        target->setFocus();
        return QApplication::focusWidget() == target;
    };

    ASSERT_TRUE(focusToolPage());
    // Switches to page 6, or to 5 if 6 is already active, so the page really changes while it
    // holds the focus.
    tools->SelectPage(tools->ActivePage() == 6 ? 5 : 6);
    EXPECT_EQ(form->ActiveChild(), b);

    ASSERT_TRUE(focusToolPage());
    Command("aDockFTP").Trigger();
    form->Chrome().Panel("PanelFTP")->Maximize();  // minimises the tool panel
    EXPECT_EQ(form->ActiveChild(), b);

    form->Chrome().Panel("PanelToolbox")->Restore();
    ASSERT_TRUE(focusToolPage());
    // Closing the panel that holds the focus must not move the active document to a.
    form->Chrome().Panel("PanelToolbox")->close();
    EXPECT_EQ(form->ActiveChild(), b);
}

TEST_F(ShellTest, ToolPanelPagesAndBackForward)
{
    QMenu *view = registry->BuiltMenus("Menu_View").value(0);
    // Check marks in the View menu are set only when it is about to show.
    emit view->aboutToShow();
    EXPECT_TRUE(Command("aPanelToolPanels").IsChecked());
    EXPECT_TRUE(Command("aPanelCodeExplorer").IsChecked());
    TToolPanel *tools = form->Chrome().ToolPanel();
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->ActivePage(), 0);
    EXPECT_FALSE(tools->BackButton()->isEnabled());
    // On the first page, Back is off and Forward is on.
    EXPECT_TRUE(tools->ForwardButton()->isEnabled());
    Command("aPanelDB").Trigger();
    // Page 6 is the last, so Forward turns off.
    EXPECT_EQ(tools->ActivePage(), 6);
    EXPECT_FALSE(tools->ForwardButton()->isEnabled());
    EXPECT_EQ(form->Chrome().Panel("PanelToolbox")->Caption(), "Tool Panel :: Database Connections");
    tools->BackButton()->click();
    EXPECT_EQ(form->ActiveToolPage(), "PageTemplates");
    emit view->aboutToShow();
    EXPECT_TRUE(Command("aPanelTemplates").IsChecked());
    EXPECT_FALSE(Command("aPanelDB").IsChecked());

    tools->resize(TToolPanel::kNarrowWidth, 300);
    // Back and Forward are shown only up to kNarrowWidth; one pixel wider hides them.
    EXPECT_FALSE(tools->BackButton()->isHidden());
    tools->resize(TToolPanel::kNarrowWidth + 1, 300);
    EXPECT_TRUE(tools->BackButton()->isHidden());

    // A toolbar toggle sets the opposite of the mark the item showed.
    QToolBar *forms = form->Chrome().Toolbar("ToolbarForms");
    emit registry->BuiltMenus("MenuItemOptionsToolbars").value(0)->aboutToShow();
    EXPECT_FALSE(Command("MenuItemOptionsToolbarForms").IsChecked());
    Command("MenuItemOptionsToolbarForms").Trigger();
    EXPECT_TRUE(forms->isVisible());
}

TEST_F(ShellTest, BookmarkMenusShowTheSetBookmarks)
{
    TMainChildForm *doc = Open("m.php", "a\nb\nc\n");
    doc->EditMemo()->setBookmark(3, {1, 2});
    emit registry->BuiltMenus("btn_bookmark_toogle").value(0)->aboutToShow();
    emit registry->BuiltMenus("btn_bookmark_goto").value(0)->aboutToShow();
    for (int n = 0; n < 10; ++n) {
        // Every toggle item is shown and only number 3 is checked, while only the go-to item of a
        // bookmark that is set is shown.
        EXPECT_EQ(registry->Command(QStringLiteral("aBookmarkToogle%1").arg(n)).IsChecked(), n == 3);
        EXPECT_EQ(registry->Command(QStringLiteral("aBookmarkGoto%1").arg(n)).IsVisible(), n == 3);
        EXPECT_TRUE(registry->Command(QStringLiteral("aBookmarkToogle%1").arg(n)).IsVisible());
    }
}

// ANSI text is written without a byte-order mark: the item is not offered.
TEST_F(ShellTest, SaveWithBomIsOfferedOnlyForUnicodeEncodings)
{
    TMainChildForm *plain = Open("plain.txt", "abc\n");
    // Plain ASCII content is taken as ANSI.
    ASSERT_EQ(plain->Encoding(), seAnsi);
    QMenu *encodings = registry->BuiltMenus("MenuItemFileFileEncoding").value(0);
    ASSERT_TRUE(encodings);
    emit encodings->aboutToShow();
    EXPECT_FALSE(Command("FileEncodingBOM").IsVisible());
    EXPECT_TRUE(Command("FileEncodingAnsi").IsChecked());

    // A two-byte UTF-8 sequence makes the file be read as UTF-8. The BOM item then shows,
    // unchecked, since the file had none.
    TMainChildForm *unicode = Open("unicode.txt", "caf\xC3\xA9\n");
    ASSERT_EQ(unicode->Encoding(), seUTF8);
    emit encodings->aboutToShow();
    EXPECT_TRUE(Command("FileEncodingBOM").IsVisible());
    EXPECT_FALSE(Command("FileEncodingBOM").IsChecked());
}

TEST_F(ShellTest, SingleQuoteConversionsInsertTheEscapesAsTyped)
{
    TMainChildForm *doc = Open("q.php", "a\n\nb");
    TEditMemo *memo = doc->EditMemo();
    memo->selectAll();
    Command("TBXItem119").Trigger();  // horizontal tab, line by line
    // Each non-empty line is wrapped in quotes with the escape and a semicolon, and the empty line
    // is left alone. One undo brings back the original.
    EXPECT_EQ(memo->text(), "'a\\t';\r\n\r\n'b\\t';");
    memo->undo();
    EXPECT_EQ(memo->text(), "a\r\n\r\nb");
    memo->setCaretIndex(0);
    Command("TBXItem88").Trigger();  // linefeed, wrap
    EXPECT_EQ(memo->text(), "'\\n';a\r\n\r\nb");
    // At the caret, the conversion inserts the quoted escape and leaves the caret at index 1, just
    // after the opening quote.
    EXPECT_EQ(memo->caretIndex(), 1);
}

// Items declared by two subsystems for one place would show twice.
TEST_F(ShellTest, NoMenuListsAnItemTwice)
{
    // Only visible, non-separator items are compared, within one menu at a time, and every submenu
    // is walked with its path for the failure message.
    std::function<void(QMenu *, const QString &)> walk = [&](QMenu *menu, const QString &path) {
        QStringList seen;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            // The Smarty menu lists two different config_load insertions under one caption.
            if (action->text() != QLatin1String("{config_load}"))
                EXPECT_FALSE(seen.contains(action->text())) << (path + " > " + action->text()).toStdString();
            seen << action->text();
            if (action->menu())
                walk(action->menu(), path + " > " + action->text());
        }
    };
    for (QAction *top : form->menuBar()->actions()) {
        if (top->menu())
            walk(top->menu(), top->text());
    }
    QMenu *convert = registry->BuiltMenus("MenuItemPHPConvert").value(0);
    ASSERT_TRUE(convert);
    // Exactly six visible entries of the PHP Convert menu contain this phrase.
    EXPECT_EQ(Captions(convert->actions(), true).filter("Single quotes and").size(), 6);
}

// Indent and Unindent act on the caret's line without a selection, so a
// document is all they need.
TEST_F(ShellTest, IndentAndUnindentNeedOnlyADocument)
{
    // With no document open, Indent is off.
    EXPECT_FALSE(Command("aIndent").IsEnabled());
    TMainChildForm *doc = Open("i.php", "<?php\necho 1;\n");
    TEditMemo *memo = doc->EditMemo();
    memo->setCaretXY({1, 2});
    ASSERT_FALSE(memo->selAvail());
    EXPECT_TRUE(Command("aIndent").IsEnabled());
    EXPECT_TRUE(Command("aUnindent").IsEnabled());
    ASSERT_TRUE(Command("aIndent").Trigger());
    // Spaces or a tab are both accepted, since the indent setting decides which is inserted.
    EXPECT_TRUE(memo->lineText(2).startsWith(QLatin1String(" ")) || memo->lineText(2).startsWith(QLatin1String("\t")))
        << memo->lineText(2).toStdString();
    ASSERT_TRUE(Command("aUnindent").Trigger());
    EXPECT_EQ(memo->lineText(2), "echo 1;");
}

TEST_F(ShellTest, BeautifierCommandsFormatOpenDocumentsWithTheSettings)
{
    const QString oneText = "<?php\r\nfunction f($a){\r\nif($a){return 1;}\r\nreturn 2;}\r\n";
    const QString twoText = "<?php\r\nif($b){echo 1;}\r\n";
    TMainChildForm *one = Open("one.php", oneText.toUtf8());
    TMainChildForm *two = Open("two.php", twoText.toUtf8());
    // Indent of 2, as seen in the expected texts.
    ASSERT_TRUE(form->SetSetting("cb_ud_IndentLen", 2));
    const QString twoFormatted = "<?php\r\nif ($b)\r\n{\r\n  echo 1;\r\n}\r\n";

    // two was opened last, so it is the active document.
    ASSERT_TRUE(Command("aBeutifyFile").Trigger());  // the active document only
    EXPECT_EQ(two->EditMemo()->text(), twoFormatted);
    EXPECT_EQ(one->EditMemo()->text(), oneText);
    // One undo takes back the whole format.
    two->EditMemo()->undo();  // one step
    EXPECT_EQ(two->EditMemo()->text(), twoText);

    ASSERT_TRUE(Command("aBeutifyAll").Trigger());
    EXPECT_EQ(two->EditMemo()->text(), twoFormatted);
    EXPECT_EQ(one->EditMemo()->text(), "<?php\r\nfunction f($a)\r\n{\r\n  if ($a)\r\n  {\r\n    return 1;\r\n  }\r\n"
                                       "  return 2;\r\n}\r\n");
}

TEST_F(ShellTest, SubversionTakesTheFoldersTheBrowsersShow)
{
    TOutsideTools *outside = form->findChild<TOutsideTools *>();
    TProjectsCenter *projects = ProjectsCenterOf(form.get());
    ASSERT_TRUE(outside && projects);
    // Both are callables the projects side fills in; they must be set before they can be asked.
    ASSERT_TRUE(outside->FileBrowserRoot && outside->ProjectBrowserRoot);
    // A browser never shown has no folder, and asking does not show it.
    EXPECT_EQ(outside->FileBrowserRoot(), QString());
    // Asking for the folder did not change the tool page.
    EXPECT_EQ(form->ActiveToolPage(), "PageCodeExplorer");
    form->ShowToolPage("PageFileBrowser");
    ASSERT_TRUE(projects->FileBrowser());
    projects->FileBrowser()->SetRoot(files.path());
    // The answer follows the browser's current root.
    EXPECT_EQ(outside->FileBrowserRoot(), projects->FileBrowser()->Root());
    EXPECT_TRUE(outside->FileBrowserRoot().startsWith(files.path()));
}

TEST_F(ShellTest, SearchResultsSortWithTheStateTheTaskListsShare)
{
    auto *search = form->findChild<TSearchCenter *>();
    ASSERT_TRUE(search);
    // Shared by the search results and the task lists, so it is reset to keep earlier tests out.
    SharedListSortState() = TListSortState();
    search->Results().columnClicked(TSearchResultModel::FileColumn);
    EXPECT_EQ(SharedListSortState().column, int(TSearchResultModel::FileColumn));
    EXPECT_TRUE(search->Results().sortAscending());
    // The bug list sorted by the same column meanwhile: the next click turns round.
    SharedListSortState().Click(TSearchResultModel::FileColumn);
    search->Results().columnClicked(TSearchResultModel::FileColumn);
    // The result holds only if the results' click works from the shared state as the other list
    // left it, not from a copy of its own.
    EXPECT_TRUE(SharedListSortState().ascending);
    EXPECT_TRUE(search->Results().sortAscending());
}

TEST_F(ShellTest, DocumentsAreColouredInTheMarkupVersionOfTheSettings)
{
    // "<br>" is right in HTML 4.01 and an unclosed empty tag in XHTML.
    TMainChildForm *doc = Open("v.html", "<p>a<br>b</p>\n");
    QsciScintilla *sci = doc->EditMemo()->scintilla();
    auto styleAt = [sci](int position) {
        sci->SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1);
        return int(sci->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, position));
    };
    // In "<p>a<br>b</p>", index 2 is the ">" of "<p>" and index 7 the ">" of "<br>".
    const int pEnd = 2, brEnd = 7;  // the ">" of "<p>" and of "<br>"
    ASSERT_EQ(form->Setting("cbVersionHTML").toInt(), 1);  // HTML 4.01 Transitional
    EXPECT_EQ(styleAt(brEnd), styleAt(pEnd));
    ASSERT_TRUE(form->SetSetting("cbVersionHTML", 4));  // XHTML 1.0 Transitional
    // Pushes the changed settings to documents already open; without it the document would keep
    // its old colouring.
    form->actSetChanges();
    EXPECT_NE(styleAt(brEnd), styleAt(pEnd));
}

TEST_F(ShellTest, OpenDocumentsStayColouredWhenTheirLookChanges)
{
    const QByteArray text = "<p>a</p>\n<?php\n$a = 'x'; // note\necho $a;\n?>\n";
    TMainChildForm *doc = Open("f.php", text);
    QsciScintilla *sci = doc->EditMemo()->scintilla();
    auto styles = [sci, &text] {
        sci->SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1);
        QList<int> all;
        for (int i = 0; i < text.size(); ++i)
            all << (int(sci->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, i)) & 0xFF);
        return all;
    };
    const QList<int> before = styles();
    // More than four different styles shows the text really is coloured, so an unchanged list
    // after the change means something.
    ASSERT_GT(QSet<int>(before.begin(), before.end()).size(), 4);
    ASSERT_TRUE(form->SetSetting("colEditorBackground", 0xF0F0F0));
    form->actSetChanges();
    EXPECT_EQ(styles(), before);
    // The comment's own style carries the new background.
    EXPECT_EQ(sci->SendScintilla(QsciScintilla::SCI_STYLEGETBACK, before.at(text.indexOf("note"))), 0xF0F0F0);
}

TEST_F(ShellTest, NewFileDialogRunsTheCommandOfTheChosenKind)
{
    QStringList made;
    // Handlers are replaced so no document is made; each records its id instead.
    for (const char *id : {"aNewPHP", "aNewPython"})
        Command(id).SetHandler([&made, id] { made << id; });
    newFileChoice = "Python";
    Command("aNew").Trigger();
    newFileChoice.clear();  // Cancel
    Command("aNew").Trigger();
    // "Python" runs its command, and the empty choice runs nothing.
    EXPECT_EQ(made, QStringList({"aNewPython"}));

    // Enter at once chooses "PHP".
    Tdlg_newfile dialog;
    dialog.show();
    // Return in the list accepts the choice that is already selected.
    QTest::keyClick(dialog.List(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Tdlg_newfile::CommandFor(dialog.Choice()), "aNewPHP");
}

TEST(ShellDialogs, AboutListsTheRealComponentsAndOpensNothingWithoutASelection)
{
    Tdlg_about about;
    QStringList components;
    for (int i = 0; i < about.Credits()->topLevelItemCount(); ++i)
        components << about.Credits()->topLevelItem(i)->text(0);
    EXPECT_TRUE(components.contains("Qt 6") && components.contains("QScintilla") && components.contains("QtKeychain"));
    EXPECT_EQ(about.Credits()->topLevelItem(components.indexOf("QScintilla"))->text(2), "GPL-3.0");
    EXPECT_EQ(about.Credits()->topLevelItem(components.indexOf("QScintilla"))->toolTip(2),
              "GNU General Public License v3");
    // The help viewer reads compiled help files with chmlib.
    ASSERT_TRUE(components.contains("chmlib"));
    EXPECT_EQ(about.Credits()->topLevelItem(components.indexOf("chmlib"))->text(2), "LGPL-2.1");
    // Names, authors and licences are shown whole, not cut.
    about.show();
    auto *pages = about.findChild<QTabWidget *>();
    ASSERT_TRUE(pages);
    pages->setCurrentIndex(1);
    QCoreApplication::processEvents();
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < about.Credits()->topLevelItemCount(); ++row) {
            const QString text = about.Credits()->topLevelItem(row)->text(column);
            // Every cell of the three columns fits its column width, measured in the list's font.
            EXPECT_LE(about.Credits()->fontMetrics().horizontalAdvance(text), about.Credits()->columnWidth(column))
                << text.toStdString();
        }
    }
    // The addresses still have room beside them.
    const int used = about.Credits()->columnWidth(0) + about.Credits()->columnWidth(1) + about.Credits()->columnWidth(2);
    // Leaves more than 100 pixels of the viewport for the column after the first three.
    EXPECT_LT(used + 100, about.Credits()->viewport()->width());
    // With nothing selected, nothing is opened and false is returned.
    EXPECT_FALSE(about.OpenSelectedCredit());
    EXPECT_TRUE(about.findChild<QLabel *>("lbl_licence")->text().contains("GNU General Public License"));
}

TEST(ShellRoutines, MoveListItemAndTreeSearch)
{
    QTreeWidget list;
    for (const char *row : {"a", "b", "c"})
        list.addTopLevelItem(new QTreeWidgetItem({row}));
    auto rows = [&list] {
        QStringList texts;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            texts << list.topLevelItem(i)->text(0);
        return texts;
    };
    // Traced: from a, b, c, moving row 0 with -1 sends a to the end, giving b, c, a. Then (0, 2)
    // gives c, b, a, and (2, 4) leaves it unchanged but still returns true.
    EXPECT_TRUE(MoveListItem(&list, 0, -1));  // up from the top: to the end
    EXPECT_EQ(rows(), QStringList({"b", "c", "a"}));
    EXPECT_TRUE(MoveListItem(&list, 0, 2));  // down by one
    EXPECT_EQ(rows(), QStringList({"c", "b", "a"}));
    EXPECT_TRUE(MoveListItem(&list, 2, 4));  // down from the bottom: unchanged
    EXPECT_EQ(rows(), QStringList({"c", "b", "a"}));
    // Row 3 does not exist, so false is returned.
    EXPECT_FALSE(MoveListItem(&list, 3, 0));

    QTreeWidget tree;
    auto *top = new QTreeWidgetItem({"Library"});
    top->addChild(new QTreeWidgetItem({"array functions"}));
    top->addChild(new QTreeWidgetItem({"String functions"}));
    tree.addTopLevelItem(top);
    // With false the match ignores case, so "STRING" finds "String functions".
    EXPECT_EQ(FindTreeNodeContaining(&tree, "STRING", false)->text(0), "String functions");
    // With true the found node also becomes the current item.
    EXPECT_EQ(TreeFindNext(&tree, top, "functions", true)->text(0), "array functions");
    EXPECT_EQ(tree.currentItem()->text(0), "array functions");
    // The search starts after the node it is given, so the node's own text is not found.
    EXPECT_EQ(TreeFindNext(&tree, top, "Library", false), nullptr);  // starts after the node

    // The library search starts after the top node: text only the first
    // node holds is not found; "again" goes on after the selected node.
    tree.show();
    EXPECT_FALSE(CodeLibSearch(&tree, "Library", false));
    EXPECT_TRUE(CodeLibSearch(&tree, "functions", false));
    EXPECT_EQ(tree.currentItem()->text(0), "array functions");
    EXPECT_TRUE(CodeLibSearch(&tree, "functions", true));
    EXPECT_EQ(tree.currentItem()->text(0), "String functions");
    EXPECT_FALSE(CodeLibSearch(&tree, "functions", true));
}

// A web server on 127.0.0.1 that answers every request with one page.
class PageServer : public QTcpServer
{
public:
    // Listens on the loopback address at a port the system picks. Each read of a request is
    // answered with the whole page, its length and Connection: close, and the socket is then
    // closed.
    explicit PageServer(QByteArray page) : m_page(std::move(page))
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                              QByteArray::number(m_page.size()) + "\r\n\r\n" + m_page);
                socket->disconnectFromHost();
            });
        });
    }
    // The path is fixed, and the port is whatever the server was given.
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/kestrix2007_version.htm").arg(serverPort()); }

private:
    QByteArray m_page;
};

TEST_F(ShellTest, UpdateCheckReportsByOutcomeAndSaysNothingWhenSilent)
{
    struct Row
    {
        const char *name;
        QByteArray page;
        bool silent;
        // "?" means only that exactly one warning is expected; its text is not checked.
        QString message;  // empty: none
    };
    const QString current = "This version of Kestrix 2007 Professional, version 5.5.2 is the current version.";
    // Newer asks even when silent; current and garbled speak only when asked; a reply over
    // kMaxReplyBytes fails when asked.
    const Row rows[] = {
        {"newer", "<html><Version>5.10.0</Version></html>", true,
         "question: You are using version 5.5.2, but version 5.10.0 is available! \r\n\r\n"
         "Do you wish to download this new version?"},
        {"current manual", "Version=5.5.2\n", false, "information: " + current},
        {"current silent", "<version>5.5.2</version>", true, ""},
        {"garbled manual", "<version>5.6<script></version>", false,
         "warning: The check for a new version failed: The version page names no version."},
        {"garbled silent", "nothing here", true, ""},
        {"too large", QByteArray(TUpdateCheck::kMaxReplyBytes + 10, 'x'), false, "?"},
    };
    for (const Row &row : rows) {
        PageServer server(row.page);
        form->SetSetting("edtUpdateAddress", server.Address());
        messages.clear();
        form->ShellCommands().StartUpdateCheck(row.silent);
        // A fresh server is made for each row, and each check is waited out before the next row
        // starts.
        ASSERT_TRUE(WaitFor([this] { return !form->ShellCommands().UpdateCheck().Running(); })) << row.name;
        if (row.message == "?") {
            ASSERT_EQ(messages.size(), 1) << row.name;
            EXPECT_TRUE(messages[0].startsWith("warning: ")) << row.name;
        } else {
            EXPECT_EQ(messages, row.message.isEmpty() ? QStringList() : QStringList({row.message})) << row.name;
        }
    }

    // A server that is not there: one message when asked, none at start-up.
    QTcpServer gone;
    // Listening and then closing gives a port that nothing answers on.
    gone.listen(QHostAddress::LocalHost);
    const quint16 port = gone.serverPort();
    gone.close();
    form->SetSetting("edtUpdateAddress", QStringLiteral("http://127.0.0.1:%1/v.htm").arg(port));
    for (const bool silent : {true, false}) {
        messages.clear();
        form->ShellCommands().StartUpdateCheck(silent);
        ASSERT_TRUE(WaitFor([this] { return !form->ShellCommands().UpdateCheck().Running(); }));
        // The failure is reported only when the check was asked for, and silent checks stay quiet.
        EXPECT_EQ(messages.size(), silent ? 0 : 1);
    }
    // Only web addresses are asked.
    form->SetSetting("edtUpdateAddress", QStringLiteral("file:///etc/passwd"));
    messages.clear();
    form->ShellCommands().StartUpdateCheck(false);
    // A non-web address gets one message straight away, counted without waiting for any check to
    // run.
    EXPECT_EQ(messages.size(), 1);
}

} // namespace
