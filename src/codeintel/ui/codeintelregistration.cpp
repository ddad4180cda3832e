#include "codeintel/ui/codeintelregistration.h"

#include "codeintel/ui/codeintelview.h"
#include "codeintel/ui/syntaxcheckpanel.h"
#include "documents/mainservices.h"
#include "platform/commands/commandregistry.h"

#include <QLabel>
#include <QWidget>

namespace {

bool Holds(const QList<TEntry> &entries, const QString &id)
{
    for (const TEntry &e : entries)
        if (e.id == id)
            return true;
    return false;
}

void AddItems(TCommandRegistry &registry, const QString &menu, const QStringList &ids, int firstOrder)
{
    const QList<TEntry> existing = registry.MenuEntries(menu);
    int order = firstOrder;
    for (const QString &id : ids)
        if (!Holds(existing, id))
            registry.AddMenuItem(menu, id, order++);
}

} // namespace

TCodeIntelligenceView *RegisterCodeIntelligence(TCommandRegistry &registry, IMainServices &services)
{
    QWidget *window = services.MainWindow();
    auto *manager = window->findChild<TWebLexCodeManager *>(QStringLiteral("WebLexCodeManager"));
    if (!manager) {
        manager = new TWebLexCodeManager(window);
        manager->setObjectName(QStringLiteral("WebLexCodeManager"));
        manager->CatalogueFile = services.ProgramFolder() + QLatin1String(PhpCatalogueFileName);
    }
    auto *view = manager->findChild<TCodeIntelligenceView *>();
    if (!view)
        view = new TCodeIntelligenceView(*manager, manager);
    IMainServices *main = &services;
    view->ActiveDocument = [main] { return main->ActiveDocument(); };
    view->Documents = [main] { return main->DocumentWindows(); };
    view->ProjectLabelText = [main] {
        const TProjectInfo project = main->CurrentProject();
        return project.loaded ? project.title : QStringLiteral("No project loaded");
    };
    view->AuthorName = [main] { return main->SettingText(QStringLiteral("edt_author_name")); };
    view->SetLabels(services.StatusLabel(QStringLiteral("lblSyntaxError")),
                    services.StatusLabel(QStringLiteral("ParseStatusLabel")));

    for (const TCodeCommand &c : view->Commands()) {
        TCommand &command = registry.Command(c.Id);
        if (command.Caption().isEmpty())
            command.SetCaption(c.Caption).SetDefaultShortcut(c.Shortcut);
        command.SetCategory(c.Id.startsWith(u"btn_declaration") ? QStringLiteral("Search")
                                                                 : QStringLiteral("PHP"));
        command.SetScope(c.Id.endsWith(u"_allfiles") ? TCommandScope::TwoDocuments : TCommandScope::Document);
        command.SetHandler(c.Run);
        if (c.Enabled && !c.Id.endsWith(u"_allfiles"))
            command.SetUpdate([enabled = c.Enabled](TCommand &self) { self.SetEnabled(enabled()); });
    }

    // The PHP menu's "phpDocumentor" sub-menu: the generators before the tags.
    AddItems(registry, QStringLiteral("TBXSubmenuItem29"),
             {QStringLiteral("btn_phpdoc_extract_class"), QStringLiteral("btn_phpdoc_extract_function"),
              QStringLiteral("btn_phpdoc_extract_simplefunction"), QStringLiteral("btn_phpdoc_extract_all_class"),
              QStringLiteral("btn_phpdoc_extract_all_function"),
              QStringLiteral("btn_phpdoc_extract_all_simple_function"),
              QStringLiteral("btn_phpdoc_extract_all_class_allfiles"),
              QStringLiteral("btn_phpdoc_extract_all_function_allfiles"),
              QStringLiteral("btn_phpdoc_extract_all_simple_function_allfiles")},
             1);
    registry.AddMenuSeparator(QStringLiteral("TBXSubmenuItem29"), 9);
    TMenuDecl &search = registry.Menu(QStringLiteral("Menu_Search"));
    if (search.caption.isEmpty())
        search.caption = QStringLiteral("&Search");
    AddItems(registry, QStringLiteral("Menu_Search"),
             {QStringLiteral("btn_declaration_next"), QStringLiteral("btn_declaration_previous")}, 900);

    TToolbarDecl &toolbar = registry.Toolbar(QStringLiteral("ToolbarNavigation"));
    if (toolbar.caption.isEmpty())
        toolbar.caption = QStringLiteral("Declarations");
    const QList<TEntry> onToolbar = registry.ToolbarEntries(QStringLiteral("ToolbarNavigation"));
    if (!Holds(onToolbar, QStringLiteral("btn_declaration_previous")))
        registry.AddToolbarItem(QStringLiteral("ToolbarNavigation"), QStringLiteral("btn_declaration_previous"), 100);
    if (!Holds(onToolbar, QStringLiteral("btn_declaration_next")))
        registry.AddToolbarItem(QStringLiteral("ToolbarNavigation"), QStringLiteral("btn_declaration_next"), 110);

    TPanelDecl &panel = registry.Panel(QStringLiteral("PanelSyntaxCheck"));
    if (panel.caption.isEmpty())
        panel.caption = QStringLiteral("(X)HTML && CSS Live Syntax Check");
    panel.area = TPanelArea::Bottom;
    if (panel.size == 0)
        panel.size = 132;
    QPointer<TCodeIntelligenceView> guard(view);
    panel.factory = [guard](QWidget *parent) -> QWidget * {
        if (!guard || !guard->SyntaxCheckList())
            return nullptr;
        guard->SyntaxCheckList()->setParent(parent);
        return guard->SyntaxCheckList();
    };
    return view;
}
