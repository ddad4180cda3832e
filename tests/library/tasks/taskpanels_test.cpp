// The task lists in a small main window: the panels, their pages and
// commands, the database page's generators and the inline lists.

#include "library/tasks/ui/bugpage.h"
#include "library/tasks/ui/databasepage.h"
#include "library/tasks/ui/inlineview.h"
#include "library/tasks/ui/registertasks.h"
#include "library/tasks/ui/tasklists.h"
#include "library/tasks/ui/taskpanels.h"
#include "library/tasks/ui/todopage.h"

#include "services/mainroutines.h"
#include "common/fakemainservices.h"
#include "common/qtapplication.h"
#include "documents/editmemo.h"
#include "tools/ui/webview.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::tasks;

namespace {

// The embedded browser wants the shared GL contexts set before the application.
const bool kSharedContexts = [] {
    // The lambda runs during static initialization. Statics in one file are initialized in
    // declaration order, so this runs before kQt below creates the application. The bool is there
    // only so the lambda runs.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();
const auto *const kQt = kxtest::AddQtApplication();

// Each test gets fake main services, an in-memory secret store and dialog hooks. The hooks record
// what they were shown and return answers the test sets beforehand.
class TaskPanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is created first, because the lists load their user files from it and save to
        // it.
        QDir().mkpath(services.userFolder);
        // Database passwords go to this fixture's memory store for the duration of the test.
        // TearDown sets the override back to nullptr.
        TTaskLists::SecretStoreOverride() = &store;
        // Clears passwords remembered for the session, so one test's passwords cannot reach the
        // next. TearDown clears them again.
        ForgetSessionDatabasePasswords();
        // The list sort state is shared between lists, as BugListCommands checks, so it starts
        // from its defaults in every test.
        SharedListSortState() = TListSortState();
        // tc_todo and tc_bug set the page each panel opens on. BugListCommands depends on double
        // click meaning edit. The empty edt_database makes the phpMyAdmin command warn.
        services.settings = {{"tc_todo", 0},           {"tc_bug", 1},
                             {"btn_bug_dbclick_edit", true}, {"btn_bug_dbclick_open", false},
                             {"btn_todo_preview", false}, {"edtAuthorName", "Ann"},
                             {"PasswordCipherKey", "qzv947"}, {"edt_database", ""}};
        // The real hooks are saved here and put back in TearDown, because the replacements capture
        // this fixture.
        m_saved = TTaskLists::Dialogs();
        TTaskDialogs &d = TTaskLists::Dialogs();
        // Each confirmation records its text and answers with the member answer, which stays true
        // unless a test changes it.
        d.ask = [this](QWidget *, const QString &text) {
            questions << text;
            return answer;
        };
        d.warn = [this](QWidget *, const QString &text) { warnings << text; };
        d.error = [this](QWidget *, const QString &text) { errors << text; };
        // Records "name | filter" so a test can check what was proposed, then returns savePath as
        // the chosen file.
        d.saveFile = [this](QWidget *, const QString &proposed, const QString &filter, const QString &) {
            proposals << proposed + " | " + filter;
            return savePath;
        };
        // Records the row and project titles passed in. Without a bugAnswer it acts as Cancel;
        // otherwise it overwrites the row.
        d.editBug = [this](QWidget *, QStringList &row, const QStringList &projects) {
            bugDialogs << row;
            projectTitles = projects;
            if (!bugAnswer)
                return false;
            row = *bugAnswer;
            return true;
        };
        // Follows the same pattern for connections: it records what the dialog received and
        // cancels when dbAnswer is empty.
        d.editDatabase = [this](QWidget *, TDbConnection &connection) {
            dbDialogs << connection;
            if (!dbAnswer)
                return false;
            connection = *dbAnswer;
            return true;
        };
        // Registration runs after the hooks and settings are in place. Loading from the empty user
        // folder must report no errors.
        lists = RegisterTasks(services.registry, services);
        EXPECT_TRUE(lists->LoadUserFiles().isEmpty());
    }

    void TearDown() override
    {
        TTaskLists::Dialogs() = m_saved;
        TTaskLists::SecretStoreOverride() = nullptr;
        ForgetSessionDatabasePasswords();
    }

    // A document of the fake main window, made the active one.
    TMainChildForm *Open(const QString &path, const QString &text)
    {
        // The form is parented to the fake window. It is also added to the document list and
        // activated, so the panels follow it as they would a real file.
        auto *form = new TMainChildForm(services, &services.window);
        TTextDocument document;
        document.setLocation(TDocumentLocation::local(path));
        document.setText(text);
        form->LoadDocument(document);
        services.documents << form;
        services.UpdateDocumentCommands();
        services.ActivateDocument(form);
        return form;
    }

    // Returns null when the panel content is missing or is not a TTaskPanel, which is why the
    // tests assert on it.
    TTaskPanel *Panel(const QString &id) { return qobject_cast<TTaskPanel *>(services.PanelContent(id)); }

    // Searches every file under the temp folder, hidden files and subfolders included, for the
    // given bytes. Files that cannot be opened are skipped. It is used to show that a password
    // never reached a file.
    bool AnyFileContains(const QByteArray &text) const
    {
        QDirIterator it(services.temp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                return true;
        }
        return false;
    }

    kxtest::FakeMainServices services;
    MemorySecretStore store;
    TTaskLists *lists = nullptr;
    QStringList questions, warnings, errors, proposals;
    bool answer = true;
    QString savePath;
    QList<QStringList> bugDialogs;
    QStringList projectTitles;
    // An empty value means the bug dialog was cancelled.
    std::optional<QStringList> bugAnswer;
    QList<TDbConnection> dbDialogs;
    std::optional<TDbConnection> dbAnswer;

private:
    TTaskDialogs m_saved;
};

// The row is sized kBugFieldCount so every field index is valid. Only the name and the file are
// filled in.
QStringList Bug(const QString &name, const QString &file = {})
{
    QStringList row(kBugFieldCount);
    row[BugName] = name;
    row[BugFilename] = file;
    return row;
}

} // namespace

TEST_F(TaskPanelsTest, CommandsAndPlacesAreRegistered)
{
    QStringList tools;
    // Captions are collected in menu order, so the expectation also checks the order.
    for (const TEntry &entry : services.registry.MenuEntries(QStringLiteral("MenuItemToolsTodoBug")))
        tools << services.registry.Command(entry.id).Caption();
    EXPECT_EQ(tools, QStringList({"ToDo Manager...", "Bug Manager...", "Inline ToDo Manager...",
                                  "Inline Bug Manager..."}));
    for (const char *panel : {"PanelToDo", "PanelBug", "PanelDB"})
        EXPECT_TRUE(services.registry.Panel(QLatin1String(panel)).factory) << panel;
    EXPECT_TRUE(services.registry.ToolPage(QStringLiteral("PageDB")).factory);
    for (const char *id : {"aDockInlineTodo", "aDockInlineBug", "MenuItemToolsPhpMyAdmin", "actLoadDB", "actTodoBugLoad"})
        EXPECT_TRUE(services.registry.Command(QLatin1String(id)).HasHandler()) << id;
}

TEST_F(TaskPanelsTest, ManagersShowTheirPanelsOnTheRightPage)
{
    // The inline manager shows the panel on page 1 and saves that page to tc_todo.
    services.registry.Trigger(QStringLiteral("TBXItem34"));  // Inline ToDo Manager...
    TTaskPanel *todo = Panel(QStringLiteral("PanelToDo"));
    ASSERT_TRUE(todo);
    EXPECT_TRUE(services.IsPanelVisible(QStringLiteral("PanelToDo")));
    EXPECT_EQ(todo->currentIndex(), 1);
    EXPECT_TRUE(todo->isTabVisible(0));
    EXPECT_EQ(services.settings.value("tc_todo").toInt(), 1);
    // Triggering the command while the panel is on that page hides the panel.
    services.registry.Trigger(QStringLiteral("TBXItem34"));  // shown: hides it
    EXPECT_FALSE(services.IsPanelVisible(QStringLiteral("PanelToDo")));
    services.registry.Trigger(QStringLiteral("TBXItem36"));  // ToDo Manager...
    EXPECT_EQ(todo->currentIndex(), 0);

    // Bug Manager selects the bug panel's own first page (tc_bug starts on 1).
    TTaskPanel *bug = Panel(QStringLiteral("PanelBug"));
    ASSERT_TRUE(bug);
    EXPECT_EQ(bug->currentIndex(), 1);
    // Calling the registered shown hook moves the bug panel from page 1, where tc_bug left it, to
    // page 0.
    services.registry.Panel(QStringLiteral("PanelBug")).shown();
    EXPECT_EQ(bug->currentIndex(), 0);
    services.registry.Command(QStringLiteral("aDockInlineBug")).Update();
    EXPECT_TRUE(services.registry.Command(QStringLiteral("aDockInlineBug")).IsChecked());

    // The inline pages name the active document.
    Open(services.temp.path() + "/site/index.php", "<?php");
    EXPECT_EQ(todo->tabText(1), "Inline Todo :: index.php");
    EXPECT_EQ(bug->tabText(1), "Inline Bug :: index.php");
}

TEST_F(TaskPanelsTest, TodoPageAddsDeletesOpensAndExports)
{
    TTaskPanel *panel = Panel(QStringLiteral("PanelToDo"));
    ASSERT_TRUE(panel);
    TTodoPage *page = panel->TodoPage();
    const QString path = services.temp.path() + "/site/index.php";
    TMainChildForm *local = Open(path, "<?php");
    page->actTodoNew();
    auto *remote = new TMainChildForm(services, &services.window);
    TTextDocument document;
    document.setLocation(TDocumentLocation::remote(QStringLiteral("shop"), QStringLiteral("/www/cart.php")));
    remote->LoadDocument(document);
    services.documents << remote;
    services.ActivateDocument(remote);
    page->actTodoNew();
    services.ActivateDocument(nullptr);
    page->actTodoNew();
    Q_UNUSED(local);

    // A separate store reads the file, so the test checks what was written to disk rather than the
    // in-memory list.
    TTodoStore disk(services.userFolder);
    disk.load();
    ASSERT_EQ(disk.items().size(), 3);
    EXPECT_EQ(disk.items().at(0).subject, path);
    EXPECT_EQ(disk.items().at(1).subject, "ftp://[shop]/www/cart.php");
    EXPECT_EQ(disk.items().at(2).subject, "");
    // The resource comes from the edtAuthorName setting.
    EXPECT_EQ(disk.items().at(0).resource, "Ann");
    EXPECT_EQ(page->TodoList()->model()->rowCount(), 3);

    // Row 1 is the remote item, so opening it passes its subject to services.opened.
    page->SelectItem(1);
    page->OpenSelected();
    EXPECT_EQ(services.opened, QStringList({"ftp://[shop]/www/cart.php"}));

    // A declined confirmation deletes nothing.
    answer = false;
    page->actTodoDelete();
    EXPECT_EQ(questions, QStringList({"Are you sure you wish to delete selected item(s)?"}));
    EXPECT_EQ(lists->TodoStore().items().size(), 3);
    answer = true;
    page->actTodoDelete();
    disk.load();
    EXPECT_EQ(disk.items().size(), 2);

    // The preview shows each item's notes in a row of its own.
    page->btn_todo_preview->trigger();
    // The preview switch is written to settings as soon as it is toggled.
    EXPECT_TRUE(services.settings.value("btn_todo_preview").toBool());
    // With preview on, each item row gets one child row for its notes, spanning all columns.
    const QModelIndex first = page->Proxy()->index(0, 0);
    EXPECT_EQ(page->Proxy()->rowCount(first), 1);
    EXPECT_TRUE(page->TodoList()->isFirstColumnSpanned(0, first));

    // savePath is what the saveFile hook returns. The proposal checked below shows the default
    // name and filter.
    savePath = services.temp.path() + "/export.csv";
    page->ExportCsv();
    EXPECT_EQ(proposals, QStringList({"todo.csv | CSV (*.csv)"}));
    QFile csv(savePath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count('\n'), 3);  // header and two items
}

// At the height the panel opens with, every button of the page shows.
TEST_F(TaskPanelsTest, TodoButtonsAllShowInALowPanel)
{
    TTaskPanel *panel = Panel(QStringLiteral("PanelToDo"));
    ASSERT_TRUE(panel);
    panel->ShowPage(0);
    QWidget *owner = panel->parentWidget();
    // Without a parent the panel becomes its own window, so resize sets its real size. Its owner
    // is restored at the end.
    panel->setParent(nullptr);  // a window of its own, laid out as the dock would
    panel->resize(700, 132);
    panel->show();
    QCoreApplication::processEvents();
    TTodoPage *page = panel->TodoPage();
    QWidget *bar = page->Toolbar();
    ASSERT_LE(page->height(), 132);
    // For each action the test finds the tool button whose default action it is. That button must
    // be visible and lie fully inside the page.
    for (QAction *action : {page->NewAction, page->DeleteAction, page->OpenAction, page->btn_todo_preview,
                            page->ExportAction}) {
        QToolButton *button = nullptr;
        for (QToolButton *b : bar->findChildren<QToolButton *>()) {
            if (b->defaultAction() == action)
                button = b;
        }
        ASSERT_TRUE(button) << action->text().toStdString();
        EXPECT_TRUE(button->isVisibleTo(panel)) << action->text().toStdString();
        EXPECT_TRUE(page->rect().contains(QRect(button->mapTo(page, QPoint(0, 0)), button->size())))
            << action->text().toStdString() << " page " << page->width() << "x" << page->height() << " bar "
            << bar->width() << "x" << bar->height() << " at " << button->mapTo(page, QPoint(0, 0)).x() << ","
            << button->mapTo(page, QPoint(0, 0)).y() << " " << button->width() << "x" << button->height();
    }
    // Saves a screenshot only when KX_SHOT_DIR is set.
    if (const QString folder = qEnvironmentVariable("KX_SHOT_DIR"); !folder.isEmpty())
        panel->grab().save(folder + "/tasks-todo-low-panel.png");
    panel->hide();
    panel->setParent(owner);
}

TEST_F(TaskPanelsTest, TodoColumnsAreKept)
{
    TTodoPage *page = Panel(QStringLiteral("PanelToDo"))->TodoPage();
    // Sorted on "Status" at first.
    EXPECT_EQ(page->TodoList()->header()->sortIndicatorSection(), 9);
    page->TodoList()->header()->resizeSection(2, 321);
    page->TodoList()->sortByColumn(3, Qt::DescendingOrder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(services.userFolder + "todo_columns.dat"); }, 10000));
    TTodoStore disk(services.userFolder);
    disk.load();
    EXPECT_EQ(disk.columns().widths.at(2), 321);
    EXPECT_EQ(disk.columns().sortColumn, 3);
    EXPECT_FALSE(disk.columns().sortAscending);
}

TEST_F(TaskPanelsTest, BugListCommands)
{
    TBugPage *page = Panel(QStringLiteral("PanelBug"))->BugPage();
    ASSERT_TRUE(page);
    // Double click with nothing selected: a new bug, the progress untouched,
    // the projects list's titles offered.
    lists->ProjectTitlesSource = [] { return QStringList{"shop", "blog"}; };
    // The dialog hook will return a row named "crash".
    bugAnswer = Bug("crash");
    page->lvBugDblClick();
    ASSERT_EQ(bugDialogs.size(), 1);
    // A new bug opens the dialog with an empty row.
    EXPECT_EQ(bugDialogs.first(), QStringList(kBugFieldCount));
    EXPECT_EQ(projectTitles, QStringList({"shop", "blog"}));
    TBugList disk(services.userFolder + "bug.xml");
    disk.load();
    ASSERT_EQ(disk.count(), 1);
    EXPECT_EQ(disk.rows().first().at(BugProgress), "");

    // With a row selected it edits (the option at start), the progress a number.
    bugAnswer = Bug("crash2", services.temp.path() + "/missing.php");
    page->SelectRows({0});
    page->lvBugDblClick();
    ASSERT_EQ(bugDialogs.size(), 2);
    // The edit dialog receives the empty progress as "0".
    EXPECT_EQ(bugDialogs.last().at(BugProgress), "0");
    disk.load();
    EXPECT_EQ(disk.rows().first().at(BugName), "crash2");

    // A missing file: the question, and Yes edits.
    page->SelectRows({0});
    // The file is missing, so the page asks. The answer is yes, which opens the edit dialog a
    // third time.
    page->btn_bug_openClick();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first(), "Bug: crash2\n\nThis ToDo item do not contain a valid file. Do you wish to assign a "
                                 "new file to this ToDo item?");
    EXPECT_EQ(bugDialogs.size(), 3);
    QFile file(services.temp.path() + "/there.php");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Changing the list directly needs Reset before the page shows the new row.
    lists->Bugs().replace(0, Bug("crash2", file.fileName()));
    page->Model()->Reset();
    page->SelectRows({0});
    page->btn_bug_openClick();
    EXPECT_EQ(services.opened, QStringList({file.fileName()}));

    lists->Bugs().add(Bug("b"));
    lists->Bugs().add(Bug("a"));
    page->Model()->Reset();
    auto names = [&] {
        QStringList list;
        for (const QStringList &row : lists->Bugs().rows())
            list << row.first();
        return list;
    };
    // Moving the first row up or the last row down changes nothing.
    page->SelectRows({0});
    page->btn_bug_moveupClick();
    page->SelectRows({2});
    page->btn_bug_downClick();
    EXPECT_EQ(names(), QStringList({"crash2", "b", "a"}));
    // Row 2 is still selected, so moving it up gives crash2, a, b, and the selection follows to
    // row 1.
    page->btn_bug_moveupClick();
    EXPECT_EQ(names(), QStringList({"crash2", "a", "b"}));
    EXPECT_EQ(page->SelectedRows(), QList<int>({1}));

    // Header clicks sort with the shared state, and the header shows how.
    QHeaderView *header = page->lvBug()->horizontalHeader();
    // The test emits the header signal directly. The first click sorts ascending and a second
    // click on the same column sorts descending, and both are kept in SharedListSortState.
    header->sectionClicked(0);
    EXPECT_EQ(names(), QStringList({"a", "b", "crash2"}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    header->sectionClicked(0);
    EXPECT_EQ(names(), QStringList({"crash2", "b", "a"}));
    EXPECT_EQ(SharedListSortState().column, 0);
    EXPECT_FALSE(SharedListSortState().ascending);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Three rows removed after one question.
    questions.clear();
    page->SelectRows({0, 1, 2});
    // Opening the popup refreshes which actions are enabled for the current selection.
    page->PopupBugPopup();
    EXPECT_TRUE(page->btn_bug_remove->isEnabled());
    page->btn_bug_removeClick();
    EXPECT_EQ(questions.size(), 1);
    disk.load();
    EXPECT_EQ(disk.count(), 0);
    // With the list now empty, edit is disabled.
    page->PopupBugPopup();
    EXPECT_FALSE(page->btn_bug_edit->isEnabled());

    page->ViewTiles->trigger();
    EXPECT_EQ(page->CurrentViewStyle(), TBugPage::ViewStyle::Tiles);
    EXPECT_TRUE(page->IconView()->isVisibleTo(page));
}

TEST_F(TaskPanelsTest, DatabasePageKeepsPasswordsOutOfFilesAndWrapsTheSelection)
{
    // The page is built directly through its factory, with the window as parent, and deleted at
    // the end.
    auto *page = qobject_cast<TDatabasePage *>(services.registry.ToolPage(QStringLiteral("PageDB")).factory(&services.window));
    ASSERT_TRUE(page);
    // The fields are name, host, user, password, database and port, as the generated connect calls
    // below use them.
    dbAnswer = TDbConnection{"live", "localhost", "root", "secret", "shop", "3306"};
    page->btn_db_newClick();
    ASSERT_EQ(page->ListViewDB()->model()->rowCount(), 1);
    EXPECT_EQ(page->ListViewDB()->model()->index(0, 0).data().toString(), "live");
    EXPECT_FALSE(AnyFileContains("secret"));
    EXPECT_FALSE(page->btn_db_code->isEnabled());  // no document

    // Edit shows the password masked in the dialog, read from the store.
    page->SelectRow(0);
    // With no answer the edit dialog cancels. Its recorded input shows the password read back from
    // the store.
    dbAnswer.reset();
    page->btn_db_editClick();
    ASSERT_EQ(dbDialogs.size(), 2);
    EXPECT_EQ(dbDialogs.last().password, "secret");

    TMainChildForm *form = Open(services.temp.path() + "/q.php", "SELECT 1");
    EXPECT_TRUE(page->btn_db_code->isEnabled());
    form->EditMemo()->selectAll();
    // The generator puts the connect code around the selected query. The query ends up on line
    // index 8, the close call comes last, and the query is selected again.
    page->Generate(TDatabasePage::Generator::MySql);
    const QString text = form->EditMemo()->text();
    EXPECT_TRUE(text.startsWith("/* Connecting, selecting database */\r\n$db_link = mysql_connect(\"localhost\", \"root\", "
                                "\"secret\");"));
    EXPECT_EQ(text.split("\r\n").at(8), "SELECT 1");
    EXPECT_TRUE(text.endsWith("mysql_close($db_link);"));
    EXPECT_EQ(form->EditMemo()->selText(), "SELECT 1");

    form->EditMemo()->setText("SELECT 2");
    form->EditMemo()->selectAll();
    // Choosing a dbx module generates the dbx form and stores the module in lists->DbxModule.
    page->ChooseDbxModule(QStringLiteral("DBX_SQLITE"));
    EXPECT_TRUE(form->EditMemo()->text().contains("dbx_connect(DBX_SQLITE, \"localhost\", \"shop\", \"root\", \"secret\""));
    EXPECT_EQ(lists->DbxModule, "DBX_SQLITE");

    // A fresh start reads the list and the password back.
    TTaskLists restarted(services, nullptr);
    restarted.LoadUserFiles();
    ASSERT_EQ(restarted.Databases().count(), 1);
    EXPECT_EQ(restarted.Databases().connections().first().password, "secret");

    answer = true;
    page->btn_db_removeClick();
    EXPECT_EQ(page->ListViewDB()->model()->rowCount(), 0);
    delete page;
}

TEST_F(TaskPanelsTest, PhpMyAdminShowsTheAddressOrAsksForOne)
{
    // With no address set, the command warns, opens the integration preferences and leaves PanelDB
    // hidden.
    services.registry.Trigger(QStringLiteral("MenuItemToolsPhpMyAdmin"));
    EXPECT_EQ(warnings, QStringList({"The phpMyAdmin could not found! \r\nIn order to use the phpMyAdmin please "
                                     "configure your preferences."}));
    EXPECT_EQ(services.preferencePages, QStringList({"integration"}));
    EXPECT_FALSE(services.IsPanelVisible(QStringLiteral("PanelDB")));

    // Once an address is set, the panel shows a browser, and the test waits up to 10 seconds for
    // its URL to match the address.
    services.settings.insert("edt_database", "http://127.0.0.1:9/phpmyadmin/");
    services.registry.Trigger(QStringLiteral("actLoadDB"));
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_TRUE(services.IsPanelVisible(QStringLiteral("PanelDB")));
    auto *browser = qobject_cast<TWebView *>(services.PanelContent(QStringLiteral("PanelDB")));
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->objectName(), "BrowserDB");
    EXPECT_TRUE(QTest::qWaitFor([&] { return browser->Url() == QUrl("http://127.0.0.1:9/phpmyadmin/"); }, 10000))
        << qPrintable(browser->Url().toString());
}

TEST_F(TaskPanelsTest, InlineEntriesSelectTheirCommentsInTheActiveDocument)
{
    QStringList lines(14, QStringLiteral("echo 1;"));
    lines[0] = QStringLiteral("<?php");
    lines[11] = QStringLiteral("    // TODO: fix");
    TMainChildForm *form = Open(services.temp.path() + "/todo.php", lines.join("\r\n"));
    TTaskPanel *panel = Panel(QStringLiteral("PanelToDo"));
    TInlineItemsView *view = panel->InlineView();
    const TInlineItem item{12, 13, QStringLiteral(" fix")};
    lists->UserItemsCheck(form, {item}, {});
    ASSERT_EQ(view->topLevelItemCount(), 1);
    EXPECT_EQ(view->topLevelItem(0)->text(0), "Line 12 : Col 13");
    EXPECT_EQ(view->topLevelItem(0)->text(1), "fix");
    EXPECT_EQ(Panel(QStringLiteral("PanelBug"))->InlineView()->topLevelItemCount(), 0);

    view->setCurrentItem(view->topLevelItem(0));
    EXPECT_EQ(form->EditMemo()->selText(), " fix");
    EXPECT_EQ(form->EditMemo()->caretY(), 12);

    // Edited since the report: the selection stays inside the text.
    form->EditMemo()->setText("<?php\r\n// x");
    view->setCurrentItem(nullptr);
    view->setCurrentItem(view->topLevelItem(0));
    EXPECT_EQ(form->EditMemo()->caretY(), 2);
    EXPECT_EQ(form->EditMemo()->selText(), "");

    // A report for a document that is no longer the active one is dropped,
    // and activating another document empties the lists.
    TMainChildForm *other = Open(services.temp.path() + "/other.php", "<?php");
    EXPECT_EQ(view->topLevelItemCount(), 0);
    EXPECT_EQ(panel->tabText(1), "Inline Todo :: other.php");
    // The report is for a document that is no longer active, so it is ignored.
    lists->UserItemsCheck(form, {item}, {item});
    EXPECT_EQ(view->topLevelItemCount(), 0);
    // The item is reported only as a bug, so only the bug view gets a row.
    lists->UserItemsCheck(other, {}, {item});
    EXPECT_EQ(Panel(QStringLiteral("PanelBug"))->InlineView()->topLevelItemCount(), 1);
}
