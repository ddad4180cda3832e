/*
 * Registers the task panels, the database tools page and the task commands with the command
 * registry, and wires all of them to one TTaskLists object that is reused when the main window
 * already has one. Panel factories build TTaskPanel or TWebView contents, while commands and
 * "shown" callbacks go through ShowTaskPanel, ToggleInline or actLoadDB. A settings watcher keeps
 * the last database address it saw in a shared string, and it reloads the database panel only when
 * that address changes while the panel is visible. Code manager reports reach the lists only when
 * they come from the active document's editor.
 */
#include "library/tasks/ui/registertasks.h"

#include "codeintel/codemanager.h"
#include "codeintel/ui/codeintelview.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "library/tasks/ui/databasepage.h"
#include "library/tasks/ui/taskpanels.h"
#include "library/tasks/ui/tasklists.h"
#include "platform/commands/commandregistry.h"
#include "tools/ui/webview.h"

#include <QUrl>

namespace kx::tasks {
namespace {

// These ids key the registry's panel declarations and every IMainServices panel call in this file,
// so each panel is addressed by the same text in both places.
const QString kPanelTodo = QStringLiteral("PanelToDo");
const QString kPanelBug = QStringLiteral("PanelBug");
const QString kPanelDB = QStringLiteral("PanelDB");

// Null when the panel's content has not been made yet or is not a TTaskPanel, so every caller
// tests the result before using it.
TTaskPanel *PanelOf(IMainServices &services, const QString &id)
{
    return qobject_cast<TTaskPanel *>(services.PanelContent(id));
}

// Shows a task panel on one of its pages.
void ShowTaskPanel(IMainServices &services, const QString &id, int page)
{
    // The panel is shown first so that its factory can make the content on first show, and only
    // then is the content looked up to pick the page.
    services.ShowPanel(id);
    if (TTaskPanel *panel = PanelOf(services, id))
        panel->ShowPage(page);
}

// The inline managers: show the panel on its inline page, or hide it.
void ToggleInline(IMainServices &services, const QString &id)
{
    // Page 1 is the inline page; page 0 is the stored list.
    if (services.IsPanelVisible(id))
        services.HidePanel(id);
    else
        ShowTaskPanel(services, id, 1);
}

// Copies the line, column and text of each code manager item into an inline item, keeping the
// order. An empty input gives an empty list.
QList<TInlineItem> InlineItems(const TCodeUserItems &items)
{
    QList<TInlineItem> list;
    list.reserve(items.size());
    for (const TCodeUserItem &item : items)
        list.append({item.Line, item.Column, item.Text});
    return list;
}

// A linear scan of the menu's entries. It lets a repeated RegisterTasks call skip items that are
// already in the submenu.
bool HasEntry(const TCommandRegistry &registry, const QString &menu, const QString &id)
{
    for (const TEntry &entry : registry.MenuEntries(menu)) {
        if (entry.id == id)
            return true;
    }
    return false;
}

// Returns the registry's command for the id. The caption and the "Tools" category are filled in
// only when they are empty, so values already set on the command are kept.
TCommand &Declare(TCommandRegistry &registry, const QString &id, const QString &caption)
{
    TCommand &command = registry.Command(id);
    if (command.Caption().isEmpty())
        command.SetCaption(caption);
    if (command.Category().isEmpty())
        command.SetCategory(QStringLiteral("Tools"));
    return command;
}

}  // namespace

void actLoadDB(IMainServices &services)
{
    // Null when the database panel has not been made yet or holds something other than a TWebView.
    auto *browser = qobject_cast<TWebView *>(services.PanelContent(kPanelDB));
    // The engine is loaded only for an address to show.
    if (browser && browser->HasPage())
        browser->Navigate(QUrl(QStringLiteral("about:blank")));
    // The setting is read on each call, so a changed preference takes effect on the next load.
    const QString address = services.SettingText(QStringLiteral("edt_database"));
    // With no address the panel is not shown; a warning appears and the preferences open on their
    // "integration" page instead.
    if (address.isEmpty()) {
        TTaskLists::Dialogs().warn(services.MainWindow(),
                                   QStringLiteral("The phpMyAdmin could not found! \r\n"
                                                  "In order to use the phpMyAdmin please configure your preferences."));
        services.ShowPreferences(QStringLiteral("integration"));
        return;
    }
    // QUrl::fromUserInput accepts a bare host and path such as "localhost/db" and adds a scheme.
    services.ShowPanel(kPanelDB);
    if (browser)
        browser->Navigate(QUrl::fromUserInput(address));
}

}  // namespace kx::tasks

using namespace kx::tasks;

// Finds the main window's TTaskLists child or makes one, so a second call reuses the same lists.
// The lambdas below keep a pointer to services, so services must outlive every registered panel
// and command.
TTaskLists *RegisterTasks(TCommandRegistry &registry, IMainServices &services)
{
    QWidget *window = services.MainWindow();
    TTaskLists *lists = TTaskLists::Of(window);
    if (!lists)
        lists = new TTaskLists(services, window);
    // Captured by pointer in every lambda below.
    IMainServices *main = &services;

    // Panels and the tool-panel page, made on first show.
    TPanelDecl &todo = registry.Panel(kPanelTodo);
    // Each factory runs when its panel is first shown; it builds the panel around the shared
    // lists, which are a child of the main window.
    todo.factory = [lists](QWidget *parent) { return new TTaskPanel(*lists, TTaskPanel::Kind::Todo, parent); };
    // Showing a panel from the dock selects page 0, the stored list.
    todo.shown = [main] { ShowTaskPanel(*main, kPanelTodo, 0); };
    TPanelDecl &bug = registry.Panel(kPanelBug);
    bug.factory = [lists](QWidget *parent) { return new TTaskPanel(*lists, TTaskPanel::Kind::Bug, parent); };
    bug.shown = [main] { ShowTaskPanel(*main, kPanelBug, 0); };
    TPanelDecl &db = registry.Panel(kPanelDB);
    db.factory = [](QWidget *parent) {
        auto *browser = new TWebView(parent);
        browser->setObjectName(QStringLiteral("BrowserDB"));
        return browser;
    };
    // Showing the database panel loads the configured address, or asks for one.
    db.shown = [main] { actLoadDB(*main); };
    // The "PageDB" tool page is a TDatabasePage over the same lists.
    registry.ToolPage(QStringLiteral("PageDB")).factory = [lists](QWidget *parent) {
        return new TDatabasePage(*lists, parent);
    };

    // Tools > "ToDo && Bug" and the inline items of View > Dock Panels.
    Declare(registry, QStringLiteral("TBXItem36"), QStringLiteral("ToDo Manager..."))
        .SetHandler([main] { ShowTaskPanel(*main, kPanelTodo, 0); });
    Declare(registry, QStringLiteral("TBXItem35"), QStringLiteral("Bug Manager..."))
        .SetHandler([main] { ShowTaskPanel(*main, kPanelBug, 0); });
    Declare(registry, QStringLiteral("TBXItem34"), QStringLiteral("Inline ToDo Manager..."))
        .SetHandler([main] { ToggleInline(*main, kPanelTodo); });
    Declare(registry, QStringLiteral("TBXItem32"), QStringLiteral("Inline Bug Manager..."))
        .SetHandler([main] { ToggleInline(*main, kPanelBug); });
    // The four commands go into this submenu with orders 10, 20, 30 and 40, in the listed order.
    const QString submenu = QStringLiteral("MenuItemToolsTodoBug");
    int order = 10;
    for (const char *id : {"TBXItem36", "TBXItem35", "TBXItem34", "TBXItem32"}) {
        if (!HasEntry(registry, submenu, QLatin1String(id)))
            registry.AddMenuItem(submenu, QLatin1String(id), order);
        // The order advances even when an entry already exists, so each id keeps its own slot.
        order += 10;
    }
    // Each dock item becomes a checkable command whose check mark follows the panel's visibility.
    for (const auto &[id, panel] : {std::pair{QStringLiteral("aDockInlineTodo"), kPanelTodo},
                                    std::pair{QStringLiteral("aDockInlineBug"), kPanelBug}}) {
        Declare(registry, id, id == QLatin1String("aDockInlineTodo") ? QStringLiteral("Inline ToDo Manager...")
                                                                      : QStringLiteral("Inline Bug Manager..."))
            .SetCheckable(true)
            .SetHandler([main, panel, id, &registry] {
                ToggleInline(*main, panel);
                // Visibility is read again after the toggle, so the check mark shows the real
                // state rather than a guessed inversion.
                registry.Command(id).SetChecked(main->IsPanelVisible(panel));
            })
            .SetUpdate([main, panel](TCommand &command) { command.SetChecked(main->IsPanelVisible(panel)); });
    }

    // phpMyAdmin.
    Declare(registry, QStringLiteral("actLoadDB"), QStringLiteral("phpMyAdmin")).SetHandler([main] { actLoadDB(*main); });
    Declare(registry, QStringLiteral("MenuItemToolsPhpMyAdmin"), QStringLiteral("phpMyAdmin..."))
        .SetHandler([main] { actLoadDB(*main); });
    // Held in a shared_ptr so the copied watcher lambda can update the last seen address from one
    // call to the next.
    auto address = std::make_shared<QString>(services.SettingText(QStringLiteral("edt_database")));
    // The watcher is tied to lists, so it is dropped when the lists are destroyed.
    services.WatchSettings(lists, [main, address] {
        // A changed address is shown at once when the panel is open.
        const QString now = main->SettingText(QStringLiteral("edt_database"));
        // A settings change that leaves the address unchanged does nothing.
        if (now == *address)
            return;
        *address = now;
        // When the panel is closed, the address is loaded later through the panel's "shown"
        // callback.
        if (main->IsPanelVisible(kPanelDB))
            actLoadDB(*main);
    });

    // The inline captions when a document is opened: run by the New commands.
    Declare(registry, QStringLiteral("actTodoBugLoad"), QStringLiteral("Inline Todo and Bug")).SetHandler([main] {
        // With no active document there is no caption to set.
        TMainChildForm *form = main->ActiveDocument();
        if (!form)
            return;
        // Only visible panels are updated here; each TTaskPanel also follows the active document
        // on its own.
        for (const QString &id : {kPanelTodo, kPanelBug}) {
            if (main->IsPanelVisible(id)) {
                if (TTaskPanel *panel = PanelOf(*main, id))
                    panel->UpdateInlineCaption(form);
            }
        }
    });

    // The code manager's TODO and BUG reports; one for another editor than
    // the active document's is dropped.
    services.WatchActiveDocument(lists, [lists](TMainChildForm *form) { lists->ActiveDocumentChanged(form); });
    // The code manager is found by its object name; when it is absent, no reports are connected.
    if (auto *manager = window->findChild<TWebLexCodeManager *>(QStringLiteral("WebLexCodeManager"))) {
        QObject::connect(manager, &TWebLexCodeManager::UserItemsCheck, lists,
                         [lists, main, manager](const TCodeUserItems &todoItems, const TCodeUserItems &bugItems) {
                             TMainChildForm *form = main->ActiveDocument();
                             // Drops a report whose editor is not the active document's, for
                             // example one that arrives after the user switched documents.
                             if (!form || manager->ActiveEditor() != CodeEditorOf(form))
                                 return;
                             lists->UserItemsCheck(form, InlineItems(todoItems), InlineItems(bugItems));
                         });
    }
    return lists;
}
