/*
 * Wires code intelligence into the shell's command registry. It finds or creates the main window's
 * code manager and its view, and gives the view callbacks into the main services. It then turns
 * each of the view's commands into a registry command, and adds menu, toolbar and panel places
 * only where the shell's tables have not already put them. The explorer and the beautifier are
 * registered against the same manager, and a single-shot code-hint timer is wired up last. A
 * repeated call finds the manager by object name and the view by type, so it reuses them instead
 * of making new ones.
 */
#include "codeintel/ui/codeintelregistration.h"

#include "codeintel/ui/beautifierregistration.h"
#include "codeintel/ui/codeintelview.h"
#include "codeintel/ui/explorercommands.h"
#include "codeintel/ui/syntaxcheckpanel.h"
#include "documents/mainservices.h"
#include "platform/commands/commandregistry.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace {

// Linear search by id; an empty list gives false.
bool Holds(const QList<TEntry> &entries, const QString &id)
{
    for (const TEntry &e : entries)
        if (e.id == id)
            return true;
    return false;
}

// Places the commands the shell's tables have not placed; true when any.
bool AddItems(TCommandRegistry &registry, const QString &menu, const QStringList &ids, int firstOrder)
{
    // Read once, before any add, so each id is checked only against the entries that were there
    // before this call.
    const QList<TEntry> existing = registry.MenuEntries(menu);
    // Orders are consecutive among the items actually added. With firstOrder 1 and three of nine
    // ids already present, the other six get orders 1 to 6, whatever their place in the list.
    int order = firstOrder;
    bool added = false;
    for (const QString &id : ids) {
        if (!Holds(existing, id)) {
            registry.AddMenuItem(menu, id, order++);
            added = true;
        }
    }
    return added;
}

} // namespace

TCodeIntelligenceView *RegisterCodeIntelligence(TCommandRegistry &registry, IMainServices &services)
{
    QWidget *window = services.MainWindow();
    // The lookup is by object name among all descendants of the main window, so a later call finds
    // the manager the first call made.
    auto *manager = window->findChild<TWebLexCodeManager *>(QStringLiteral("WebLexCodeManager"));
    if (!manager) {
        manager = new TWebLexCodeManager(window);
        manager->setObjectName(QStringLiteral("WebLexCodeManager"));
        // The catalogue path is set only on a manager made here; a found manager keeps its own.
        manager->CatalogueFile = services.ProgramFolder() + QLatin1String(PhpCatalogueFileName);
    }
    // Any view already under the manager is reused, but the callbacks and labels below are
    // assigned again on every call.
    auto *view = manager->findChild<TCodeIntelligenceView *>();
    if (!view)
        view = new TCodeIntelligenceView(*manager, manager);
    // The callbacks hold a raw pointer to the services, so the services must outlive the view for
    // any callback to run.
    IMainServices *main = &services;
    view->ActiveDocument = [main] { return main->ActiveDocument(); };
    view->Documents = [main] { return main->DocumentWindows(); };
    view->ProjectLabelText = [main] {
        const TProjectInfo project = main->CurrentProject();
        // The view's ClassFields matches this text case-insensitively and turns it into an empty
        // project field.
        return project.loaded ? project.title : QStringLiteral("No project loaded");
    };
    view->AuthorName = [main] { return main->SettingText(QStringLiteral("edtAuthorName")); };
    view->SetLabels(services.StatusLabel(QStringLiteral("lblSyntaxError")),
                    services.StatusLabel(QStringLiteral("ParseStatusLabel")));

    for (const TCodeCommand &c : view->Commands()) {
        TCommand &command = registry.Command(c.Id);
        // Caption and default shortcut are set together and only when the shell gave no caption,
        // so a command the shell's tables captioned also keeps their shortcut.
        if (command.Caption().isEmpty())
            command.SetCaption(c.Caption).SetDefaultShortcut(c.Shortcut);
        if (command.Category().isEmpty())
            command.SetCategory(c.Id.startsWith(u"aDeclaration") ? QStringLiteral("Search") : QStringLiteral("PHP"));
        // Example: "aFunctionDocumentationFiles" ends in "Files", so it gets TwoDocuments scope
        // and no update callback; "aFunctionDocumentationAll" gets Document scope.
        const bool allFiles = c.Id.endsWith(u"Files");
        // The all-files items need a second document to work on.
        command.SetScope(allFiles ? TCommandScope::TwoDocuments : TCommandScope::Document);
        command.SetHandler(c.Run);
        // Commands with an empty Enabled, which here are the two declaration commands, get no
        // update callback.
        if (c.Enabled && !allFiles)
            command.SetUpdate([enabled = c.Enabled](TCommand &self) { self.SetEnabled(enabled()); });
    }

    // Places, where the shell's tables have none: the PHP menu's
    // "phpDocumentor" sub-menu (generators before the tags), the Search
    // menu and the "Declarations" toolbar.
    if (AddItems(registry, QStringLiteral("TBXSubmenuItem29"),
                 {QStringLiteral("aClassDocumentation"), QStringLiteral("aFunctionDocumentation"),
                  QStringLiteral("aSimpleFunctionDocumentation"), QStringLiteral("aClassDocumentationAll"),
                  QStringLiteral("aFunctionDocumentationAll"), QStringLiteral("aSimpleFunctionDocumentationAll"),
                  QStringLiteral("aClassDocumentationFiles"), QStringLiteral("aFunctionDocumentationFiles"),
                  QStringLiteral("aSimpleFunctionDocumentationFiles")},
                 1))
        registry.AddMenuSeparator(QStringLiteral("TBXSubmenuItem29"), 9);
    TMenuDecl &search = registry.Menu(QStringLiteral("Menu_Search"));
    // The caption is filled in only when the shell's declaration left it empty, the same rule as
    // for the commands.
    if (search.caption.isEmpty())
        search.caption = QStringLiteral("&Search");
    // The result is ignored: the Search menu gets no separator, whatever is added.
    AddItems(registry, QStringLiteral("Menu_Search"),
             {QStringLiteral("aDeclarationNext"), QStringLiteral("aDeclarationPrevious")}, 900);

    TToolbarDecl &toolbar = registry.Toolbar(QStringLiteral("ToolbarNavigation"));
    if (toolbar.caption.isEmpty())
        toolbar.caption = QStringLiteral("Declarations");
    // Read once for both checks. Previous at order 100 comes before Next at 110.
    const QList<TEntry> onToolbar = registry.ToolbarEntries(QStringLiteral("ToolbarNavigation"));
    if (!Holds(onToolbar, QStringLiteral("aDeclarationPrevious")))
        registry.AddToolbarItem(QStringLiteral("ToolbarNavigation"), QStringLiteral("aDeclarationPrevious"), 100);
    if (!Holds(onToolbar, QStringLiteral("aDeclarationNext")))
        registry.AddToolbarItem(QStringLiteral("ToolbarNavigation"), QStringLiteral("aDeclarationNext"), 110);

    TPanelDecl &panel = registry.Panel(QStringLiteral("PanelSyntaxCheck"));
    if (panel.caption.isEmpty())
        panel.caption = QStringLiteral("(X)HTML && CSS Live Syntax Check");
    // The area is set to Bottom on every call, while the size only replaces a zero.
    panel.area = TPanelArea::Bottom;
    if (panel.size == 0)
        panel.size = 132;
    QPointer<TCodeIntelligenceView> guard(view);
    // The factory can run after the view is gone; the guard then makes it return nullptr instead
    // of touching a deleted object.
    panel.factory = [guard](QWidget *parent) -> QWidget * {
        if (!guard || !guard->SyntaxCheckList())
            return nullptr;
        // Reparenting hands the list to the panel. The view's destructor deletes the list only
        // when it has no parent.
        guard->SyntaxCheckList()->setParent(parent);
        return guard->SyntaxCheckList();
    };
    RegisterCodeExplorer(registry, services, *manager);
    RegisterBeautifier(registry, services, *manager);

    // The code-hint timer: after another subsystem put a call into the
    // document (the code library), its parameter hint shows a moment later.
    auto *codeHint = new QTimer(manager);
    codeHint->setObjectName(QStringLiteral("TimerCodeHint"));
    codeHint->setSingleShot(true);
    codeHint->setInterval(250);
    // The setting is read at each timeout, so changing it affects the next hint without
    // registering again.
    QObject::connect(codeHint, &QTimer::timeout, manager, [manager, main] {
        if (main->SettingChecked(QStringLiteral("chkEditorTooltip")))
            manager->UpdateParamHint();
    });
    // start() on a running single-shot timer restarts it, so a burst of triggers gives one hint
    // update 250 ms after the last one.
    registry.Command(QStringLiteral("TimerCodeHint")).SetHandler([codeHint] { codeHint->start(); });
    return view;
}
