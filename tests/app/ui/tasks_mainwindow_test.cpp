// The task lists in the real main window: read at start, the todo page, and
// the code manager's TODO report on the inline page. With KX_TEST_SHOTS set
// to a folder and a real display, it also saves what the screen shows.

#include "app/ui/mainform.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "library/tasks/ui/bugdialog.h"
#include "library/tasks/ui/bugpage.h"
#include "library/tasks/ui/databasedialog.h"
#include "library/tasks/ui/databasepage.h"
#include "library/tasks/ui/inlineview.h"
#include "library/tasks/ui/tasklists.h"
#include "library/tasks/ui/taskpanels.h"
#include "library/tasks/ui/todopage.h"
#include "platform/commands/commandregistry.h"

#include "settings/secretstore.h"
#include "settings/xmllists.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QListView>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kx::tasks;

namespace {

// Creates the single QApplication on the first call and keeps it for the whole test process. argc
// and argv are static because QApplication keeps using them after its constructor returns.
QApplication &App()
{
    static int argc = 1;
    static char name[] = "tasks_mainwindow_test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// Writes content to path, replacing any existing file, and returns the same path so one call both
// creates a fixture and names it. A failed open is recorded as a non-fatal gtest failure, and the
// write that follows then fails.
QString WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

} // namespace

TEST(TasksInTheMainWindow, TodoPageAndTheInlineTodoOfADocument)
{
    // The test is skipped rather than failed when no php executable is found on the search path.
    if (QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty())
        GTEST_SKIP() << "php is not installed";
    App();
    // The temporary folders remove themselves when the test ends. Pointing XDG_CONFIG_HOME and
    // XDG_RUNTIME_DIR at them keeps the files the form reads and writes inside these folders.
    QTemporaryDir home, runtime, files;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    kx::MemorySecretStore store;
    // Task lists use the in-memory store for secrets. It is reset to nullptr after form.close()
    // because store is a local that dies with the test.
    TTaskLists::SecretStoreOverride() = &store;
    const QString shots = qEnvironmentVariable("KX_TEST_SHOTS");
    // Does nothing unless KX_TEST_SHOTS is set. Otherwise it waits 300 ms for pending paints, then
    // grabs the whole primary screen (window id 0) and saves it into that folder under the given
    // name.
    auto shoot = [&](const char *name) {
        if (shots.isEmpty())
            return;
        QTest::qWait(300);
        QGuiApplication::primaryScreen()->grabWindow(0).save(shots + QLatin1Char('/') + QLatin1String(name));
    };

    // A bug list from an earlier run is there at start.
    const QString userFolder = home.path() + "/Kestrix 2007/";
    QDir().mkpath(userFolder);
    // One bug is saved to bug.xml in the user folder before the form exists, so the count of 1
    // checked after startup proves the list was read at start.
    ASSERT_TRUE(kx::SaveBugsXml({{"old bug"}}, "bug.xml", userFolder).ok);

    QStringList lines(20, QStringLiteral("echo $total;"));
    lines[0] = QStringLiteral("<?php");
    lines[1] = QStringLiteral("$total = 0;");
    lines[11] = QStringLiteral("// TODO: fix");
    const QString todoFile = WriteFile(files.filePath("cart.php"), lines.join(u'\n').toUtf8());
    const QString index = WriteFile(files.filePath("index.php"), "<?php\necho 'shop';\n");
    const QString style = WriteFile(files.filePath("style.css"), "body { margin: 0; }\n");

    TMainForm::Timings() = {300, 100, 20};
    TMainForm form(nullptr, {});
    // The marker after "//" with the blank the comment has.
    form.SetSetting(QStringLiteral("edt_todo_php_prefix"), QStringLiteral(" TODO:"));
    ASSERT_TRUE(form.SetSetting(QStringLiteral("edtAuthorName"), QStringLiteral("Ann")));
    form.resize(1200, 800);
    form.show();
    // The task lists are only read once startup finishes, so the test waits up to 5 s before using
    // them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartupDone(); }, 5000));
    TTaskLists *lists = TTaskLists::Of(&form);
    ASSERT_TRUE(lists);
    ASSERT_EQ(lists->Bugs().count(), 1);

    // Three todo items, one for each document.
    form.Commands().Trigger(QStringLiteral("TBXItem36"));
    // After the TBXItem36 command, the content of PanelToDo must be a TTaskPanel.
    auto *panel = qobject_cast<TTaskPanel *>(form.PanelContent(QStringLiteral("PanelToDo")));
    ASSERT_TRUE(panel);
    TTodoPage *page = panel->TodoPage();
    const struct {
        QString path;
        const char *notes;
        TTodoPriority priority;
        TTodoStatus status;
        int completion;
    } items[] = {{index, "Home page: new header", TTodoPriority::High, TTodoStatus::InProgress, 60},
                 {style, "Colours for the print style", TTodoPriority::Low, TTodoStatus::NotStarted, 0},
                 {todoFile, "Cart: total with tax", TTodoPriority::Highest, TTodoStatus::Completed, 100}};
    for (const auto &item : items) {
        ASSERT_TRUE(form.OpenDocument(item.path, QStringLiteral("php"), false));
        page->actTodoNew();
        // The new item is taken from the last row, so this relies on actTodoNew appending. The
        // item is edited as a copy and written back with setItem.
        const int row = lists->TodoModel().itemCount() - 1;
        TTodoItem todo = lists->TodoModel().item(row);
        EXPECT_EQ(todo.resource, "Ann");  // the author of the Templates page
        todo.notes = QString::fromUtf8(item.notes);
        todo.priority = item.priority;
        todo.status = item.status;
        todo.completion = item.completion;
        lists->TodoModel().setItem(row, todo);
    }
    EXPECT_EQ(page->TodoList()->model()->rowCount(), 3);
    // Clearing the selection keeps a highlighted row out of the screenshot.
    page->TodoList()->clearSelection();
    shoot("tasks-todo-page.png");

    // The live check of the active document lists its TODO comment.
    panel->ShowPage(1);
    TInlineItemsView *view = panel->InlineView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->topLevelItemCount() == 1; }, 10000));
    EXPECT_EQ(panel->tabText(1), "Inline Todo :: cart.php");
    EXPECT_EQ(view->topLevelItem(0)->text(0), "Line 12 : Col 9");
    EXPECT_EQ(view->topLevelItem(0)->text(1), "fix");
    view->setCurrentItem(view->topLevelItem(0));
    TMainChildForm *child = form.ActiveChild();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->EditMemo()->selText(), " fix");
    EXPECT_EQ(child->EditMemo()->caretY(), 12);
    shoot("tasks-inline-todo.png");

    // The bug list and the database connections.
    form.Commands().Trigger(QStringLiteral("TBXItem35"));
    auto *bugs = qobject_cast<TTaskPanel *>(form.PanelContent(QStringLiteral("PanelBug")));
    ASSERT_TRUE(bugs);
    EXPECT_EQ(bugs->BugPage()->Model()->rowCount(), 1);
    shoot("tasks-bug-page.png");
    // The dialogs are copied and restored right after the click. The stub fills the connection and
    // returns true without showing a dialog, and it affects only btn_db_newClick.
    const TTaskDialogs saved = TTaskLists::Dialogs();
    TTaskLists::Dialogs().editDatabase = [](QWidget *, TDbConnection &c) {
        c = {"shop (live)", "db.example.com", "shop", "secret", "orders", "3306"};
        return true;
    };
    form.ShowToolPage(QStringLiteral("PageDB"));
    auto *databases = form.findChild<TDatabasePage *>();
    ASSERT_TRUE(databases);
    databases->btn_db_newClick();
    TTaskLists::Dialogs() = saved;
    EXPECT_EQ(databases->ListViewDB()->model()->rowCount(), 1);
    shoot("tasks-database-page.png");
    // The dialogs are built only when screenshots are wanted. first() is valid here because the
    // row count above was 1.
    if (!shots.isEmpty()) {
        TBugEntryDlg bugDialog(&form);
        bugDialog.SetRow({"Cart total", "shop", "PENDING", "The total ignores the tax.", "", "", todoFile, "1.2",
                          "High", "Minor", "PC", "Linux", "", "", "40"});
        bugDialog.show();
        shoot("tasks-bug-dialog.png");
        bugDialog.close();
        Tdlg_db_edit dbDialog(&form);
        dbDialog.SetConnection(lists->Databases().connections().first());
        dbDialog.show();
        shoot("tasks-database-dialog.png");
        dbDialog.close();
    }

    form.close();
    TTaskLists::SecretStoreOverride() = nullptr;

    // A restart finds the items.
    TTodoStore disk(userFolder);
    disk.load();
    EXPECT_EQ(disk.items().size(), 3);
}
