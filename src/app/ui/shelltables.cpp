/*
 * Fills a TCommandRegistry from shelltables.def. Each entry macro expands to a TTableLoader call
 * that declares a menu, command, toolbar, panel or tool page and places it in its container.
 * TTableLoader numbers each container's entries in steps of 100 in the order the .def lists them.
 * While doing so it collects the View toggles of the toolbars and panels and the commands behind
 * the tool pages into the TShellTables it returns. Everything else is written straight into the
 * registry.
 */
#include "app/ui/shelltables.h"

#include "platform/commands/commandregistry.h"

#include <QComboBox>

namespace {

// Short aliases so the .def rows stay compact. The flags are bits and can be combined: H | C, for
// example, is a hidden check item.
constexpr TCommandScope G = TCommandScope::Global;
constexpr TCommandScope D = TCommandScope::Document;
constexpr TCommandScope D2 = TCommandScope::TwoDocuments;
constexpr int H = 1;  // hidden
constexpr int C = 2;  // check item
constexpr int N = 4;  // key on no item
constexpr TPanelArea Right = TPanelArea::Right;
constexpr TPanelArea Bottom = TPanelArea::Bottom;

// Places entries one after another, 100 apart, so later contributions can
// go between them by order as well as by anchor.
class TTableLoader
{
public:
    explicit TTableLoader(TCommandRegistry &registry) : r(registry) {}

    // Each container has its own counter starting at 0, so its first entry gets 100 and its second
    // 200, independent of other containers.
    int Next(const QString &container) { return m_next[container] += 100; }

    TCommand &Declare(const char *id, const char *caption, const char *key, const char *category,
                      TCommandScope scope, int flags)
    {
        TCommand &command = r.Command(QLatin1String(id));
        command.SetCaption(QString::fromUtf8(caption)).SetCategory(QLatin1String(category)).SetScope(scope);
        // A default shortcut is set only when the key text is non-empty.
        if (*key)
            command.SetDefaultShortcut(QKeySequence(QLatin1String(key)));
        command.SetCheckable(flags & C);
        command.SetHiddenByDefault(flags & H);
        // N is inverted: without it, an item shows its key.
        command.SetKeyOnItems(!(flags & N));
        return command;
    }

    void Menu(const char *parent, const char *id, const char *caption, TCommandScope scope, int flags)
    {
        TMenuDecl &menu = r.Menu(QLatin1String(id));
        menu.caption = QString::fromUtf8(caption);
        menu.scope = scope;
        menu.hidden = flags & H;
        // With an empty parent the menu is only declared and placed nowhere here.
        if (*parent)
            r.AddSubMenu(QLatin1String(parent), menu.id, Next(QLatin1String(parent)));
    }

    void Item(const char *menu, const char *id, const char *caption, const char *key, const char *category,
              TCommandScope scope, int flags)
    {
        Declare(id, caption, key, category, scope, flags);
        Again(menu, id);
    }

    void Again(const char *menu, const char *id)
    {
        const QString container = QLatin1String(menu);
        // A sub-menu may be placed a second time as well.
        if (r.FindMenu(QLatin1String(id)) && !r.Find(QLatin1String(id)))
            r.AddSubMenu(container, QLatin1String(id), Next(container));
        else
            r.AddMenuItem(container, QLatin1String(id), Next(container));
    }

    void Separator(const char *menu) { r.AddMenuSeparator(QLatin1String(menu), Next(QLatin1String(menu))); }

    void Toolbar(const char *id, const char *caption, bool visible, const char *toggle)
    {
        TToolbarDecl &toolbar = r.Toolbar(QLatin1String(id));
        toolbar.caption = QString::fromUtf8(caption);
        toolbar.visibleByDefault = visible;
        // Toolbar order is one counter shared by all toolbars, starting at 1 in .def order.
        toolbar.order = ++m_toolbars;
        tables.toolbarToggle.insert(toolbar.id, QLatin1String(toggle));
    }

    void ToolbarItem(const char *toolbar, const char *id, const char *caption)
    {
        if (*caption)
            r.Command(QLatin1String(id)).SetToolbarCaption(QString::fromUtf8(caption));
        r.AddToolbarItem(QLatin1String(toolbar), QLatin1String(id), Next(QLatin1String(toolbar)));
    }

    void ToolbarMenu(const char *toolbar, const char *menu, const char *caption, const char *command,
                     TCommandScope scope)
    {
        TMenuDecl &decl = r.Menu(QLatin1String(menu));
        // A caption that is already set is kept, so a menu declared earlier through KX_MENU keeps
        // its own caption.
        if (decl.caption.isEmpty())
            decl.caption = QString::fromUtf8(caption);
        decl.scope = scope;
        r.AddToolbarMenu(QLatin1String(toolbar), decl.id, Next(QLatin1String(toolbar)), QLatin1String(command));
    }

    // A slot for a subsystem's box: a disabled box of the right width
    // until that subsystem gives its own factory.
    void ToolbarWidget(const char *toolbar, const char *id, int width, TCommandScope scope)
    {
        r.AddToolbarWidget(
            QLatin1String(toolbar), QLatin1String(id), Next(QLatin1String(toolbar)),
            [width](QWidget *parent) {
                auto *box = new QComboBox(parent);
                box->setFixedWidth(width);
                box->setEnabled(false);
                return box;
            },
            scope);
    }

    void ToolbarSeparator(const char *toolbar)
    {
        r.AddToolbarSeparator(QLatin1String(toolbar), Next(QLatin1String(toolbar)));
    }

    void Panel(const char *id, const char *caption, TPanelArea area, int size, bool visible, const char *toggle)
    {
        TPanelDecl &panel = r.Panel(QLatin1String(id));
        // "&&" is how menus show an ampersand; a panel caption shows it plain.
        panel.caption = QString::fromUtf8(caption).replace(QLatin1String("&&"), QLatin1String("&"));
        panel.area = area;
        panel.size = size;
        panel.visibleByDefault = visible;
        tables.panelToggle.insert(panel.id, QLatin1String(toggle));
    }

    void Page(const char *id, const char *hint, const char *caption, const char *command)
    {
        TToolPageDecl &page = r.ToolPage(QLatin1String(id));
        page.hint = QString::fromUtf8(hint);
        page.caption = QString::fromUtf8(caption);
        tables.pageCommand.insert(page.id, QLatin1String(command));
    }

    TCommandRegistry &r;
    TShellTables tables;

private:
    QHash<QString, int> m_next;
    int m_toolbars = 0;
};

} // namespace

TShellTables RegisterShellTables(TCommandRegistry &registry)
{
    TTableLoader t(registry);
// The macros stringify their arguments, so the .def writes ids and toggle names as bare
// identifiers.
#define KX_MENU(parent, id, caption, scope, flags) t.Menu(#parent, #id, caption, scope, flags);
#define KX_ITEM(menu, id, caption, key, category, scope, flags) \
    t.Item(#menu, #id, caption, key, category, scope, flags);
#define KX_AGAIN(menu, id) t.Again(#menu, #id);
#define KX_SEP(menu) t.Separator(#menu);
#define KX_COMMAND(id, caption, key, category, scope, flags) t.Declare(#id, caption, key, category, scope, flags);
#define KX_TOOLBAR(id, caption, visible, toggle) t.Toolbar(#id, caption, visible, #toggle);
#define KX_TB(toolbar, id, caption) t.ToolbarItem(#toolbar, #id, caption);
#define KX_TBMENU(toolbar, menu, caption, command, scope) t.ToolbarMenu(#toolbar, #menu, caption, #command, scope);
#define KX_TBWIDGET(toolbar, id, width, scope) t.ToolbarWidget(#toolbar, #id, width, scope);
#define KX_TBSEP(toolbar) t.ToolbarSeparator(#toolbar);
#define KX_PANEL(id, caption, area, size, visible, toggle) t.Panel(#id, caption, area, size, visible, #toggle);
#define KX_PAGE(id, hint, caption, command) t.Page(#id, hint, caption, #command);
#include "app/ui/shelltables.def"
#undef KX_MENU
#undef KX_ITEM
#undef KX_AGAIN
#undef KX_SEP
#undef KX_COMMAND
#undef KX_TOOLBAR
#undef KX_TB
#undef KX_TBMENU
#undef KX_TBWIDGET
#undef KX_TBSEP
#undef KX_PANEL
#undef KX_PAGE
    // Only the collected toggle and page tables are returned; everything else has already been
    // written into the registry.
    return t.tables;
}
