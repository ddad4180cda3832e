#pragma once
// The program's commands and where they appear: one registry holds every
// command (its id, caption, icon, default key, category, scope and handler)
// and the declarative tables of the menus, toolbars, dock panels and
// tool-panel pages. Each subsystem fills it from its own folder through one
// registration function; the main window only builds its widgets from it.
//
// A command is one QAction shared by every menu and toolbar item that runs
// it, so twins never disagree. Its enabled state is the product of three
// things, kept apart so no caller overwrites another's reason:
//   built   - it has a handler (a command whose subsystem is not built yet
//             stays in its menu, disabled);
//   scope   - what it needs (a document, two documents, a PHP document, a
//             selection), set for all commands at once by ApplyContext;
//   own     - the state its subsystem sets (SetEnabled), e.g. Undo.
//
// Ids: the name of the command's shortcut action where it has one ("aSave",
// "aHyperlink"); otherwise the name of its main-menu item, then of its
// toolbar item ("MenuItemFileRevert", "btn_item_toolbar_html"). Menus and
// sub-menus are named after their menu items ("Menu_File", "btnFiles").

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

// What a command needs to be enabled.
enum class TCommandScope : quint8 {
    Global,        // nothing
    Document,      // an open document
    TwoDocuments,  // at least two open documents
    PhpDocument,   // the active document is coloured as PHP
    Selection,     // the active document has a selection
};

// The state the scopes are measured against.
struct TCommandContext
{
    int documents = 0;
    bool phpDocument = false;
    bool selection = false;
};

bool ScopeAllows(TCommandScope scope, const TCommandContext &context);

class TCommandRegistry;

class TCommand
{
public:
    using Handler = std::function<void()>;
    using UpdateHook = std::function<void(TCommand &)>;

    const QString &Id() const { return m_id; }
    QAction *Action() const { return m_action; }

    // Declaration. Captions keep "&" before the accelerator and "&&" for an
    // ampersand.
    TCommand &SetCaption(const QString &caption);
    QString Caption() const;
    TCommand &SetHint(const QString &hint);
    // The text of its toolbar buttons, where it differs from the caption.
    TCommand &SetToolbarCaption(const QString &caption);
    TCommand &SetIcon(const QIcon &icon);
    TCommand &SetCategory(const QString &category);
    const QString &Category() const { return m_category; }
    TCommand &SetDefaultShortcut(const QKeySequence &key);
    const QKeySequence &DefaultShortcut() const { return m_defaultKey; }
    TCommand &SetScope(TCommandScope scope);
    TCommandScope Scope() const { return m_scope; }
    // A check item: Qt flips the mark on each trigger, before the handler.
    TCommand &SetCheckable(bool checkable);
    // False for keys the document windows handle themselves (bookmarks, the
    // editor pop-up's items): the key is kept here but put on no item.
    TCommand &SetKeyOnItems(bool onItems);
    bool KeyOnItems() const { return m_keyOnItems; }

    // Behaviour. The handler runs on a trigger; the update hook runs when a
    // menu that shows the command drops down, to set its state.
    TCommand &SetHandler(Handler handler);
    TCommand &SetUpdate(UpdateHook update);
    bool HasHandler() const { return bool(m_handler); }

    // State.
    void SetEnabled(bool enabled);  // the subsystem's own state
    bool OwnEnabled() const { return m_ownEnabled; }
    bool ScopeEnabled() const { return m_scopeEnabled; }
    bool IsEnabled() const;         // what the user sees
    void SetChecked(bool checked);
    bool IsChecked() const;
    // The program's own state (a bookmark set, a tool installed): hidden, the
    // command shows nowhere and takes no key.
    void SetVisible(bool visible);
    bool IsVisible() const;
    // Declared hidden: its menu and toolbar items start hidden, until the
    // user's arrangement shows them; the command itself stays usable.
    TCommand &SetHiddenByDefault(bool hidden);
    bool HiddenByDefault() const { return m_hiddenByDefault; }
    // The key the user chose (customizer); the default until then.
    QKeySequence Shortcut() const { return m_key; }

    // Runs the handler when the command is enabled, hidden or not; false
    // when it is not.
    bool Trigger();
    void Update();

private:
    friend class TCommandRegistry;
    TCommand(TCommandRegistry &registry, const QString &id);
    void Refresh();
    void Run();

    TCommandRegistry &m_registry;
    QString m_id;
    QAction *m_action = nullptr;
    QString m_category;
    QKeySequence m_defaultKey;
    QKeySequence m_key;
    TCommandScope m_scope = TCommandScope::Global;
    bool m_keyOnItems = true;
    bool m_hiddenByDefault = false;
    bool m_ownEnabled = true;
    bool m_scopeEnabled = true;
    bool m_effectiveEnabled = true;  // what the menus last heard
    Handler m_handler;
    UpdateHook m_update;
};

// A menu: a menu of the menu bar, a sub-menu or a pop-up of its own.
struct TMenuDecl
{
    QString id;
    QString caption;
    bool hidden = false;  // its places in other menus start hidden
    TCommandScope scope = TCommandScope::Global;
    // Run first when the menu drops down, before the update hooks of its
    // commands; for lists filled at run time (recent files, windows).
    std::vector<std::function<void(QMenu &)>> popupHooks;
};

// A toolbar of the top dock.
struct TToolbarDecl
{
    QString id;
    QString caption;
    int order = 0;
    bool visibleByDefault = true;
};

enum class TPanelArea { Left, Right, Bottom };

// A dock panel; its content is made by the factory the first time the panel
// is shown, so panels of features that are never opened cost nothing.
struct TPanelDecl
{
    QString id;
    QString caption;
    TPanelArea area = TPanelArea::Right;
    int size = 0;  // width on the sides, height at the bottom
    bool visibleByDefault = false;
    int order = 0;
    std::function<QWidget *(QWidget *parent)> factory;
    // Each time the panel's View item shows it (after the content exists).
    std::function<void()> shown;
    // When the user closes it with its own close button; not when its View
    // item or a command hides it.
    std::function<void()> closedByButton;
};

// A page of the tool panel, made on first show like a panel.
struct TToolPageDecl
{
    QString id;
    int index = 0;
    QString hint;     // tab hint
    QString caption;  // the tool panel's caption while the page is active
    QIcon icon;
    std::function<QWidget *(QWidget *parent)> factory;
    std::function<void()> activated;  // after the page became the active one
};

// One place in a menu or toolbar.
struct TEntry
{
    enum class Kind { Command, SubMenu, Separator, Widget };
    Kind kind = Kind::Command;
    QString id;       // command, sub-menu or widget id
    QString command;  // a toolbar drop-down: the command its button runs
    int order = 0;
    int seq = 0;      // registration order, for equal orders
    TCommandScope scope = TCommandScope::Global;  // widgets
    std::function<QWidget *(QWidget *parent)> factory;  // widgets
};

// The user's arrangement of the menus and toolbars (the customizer): the
// items shown or hidden unlike their declaration, and the items of each
// toolbar the user changed. A plain value, kept with the desktop layouts.
struct TItemArrangement
{
    // PlacementKey(menu or toolbar, item) -> shown.
    QMap<QString, bool> shown;
    // Toolbar -> its item ids in order, "-" for a separator.
    QMap<QString, QStringList> toolbars;

    static QString PlacementKey(const QString &container, const QString &item);
    bool IsEmpty() const { return shown.isEmpty() && toolbars.isEmpty(); }
    bool operator==(const TItemArrangement &other) const = default;
    QByteArray ToBytes() const;
    // Nothing when the bytes are no arrangement.
    static std::optional<TItemArrangement> FromBytes(const QByteArray &bytes);
};

class TCommandRegistry : public QObject
{
    Q_OBJECT
public:
    // The id of the menu bar as a parent of menus.
    static const QString MenuBar;

    explicit TCommandRegistry(QObject *parent = nullptr);
    ~TCommandRegistry() override;

    // Commands: returns the command of that id, declaring it when new.
    TCommand &Command(const QString &id);
    TCommand *Find(const QString &id) const;
    // In declaration order.
    QList<TCommand *> Commands() const;
    QList<TCommand *> Commands(TCommandScope scope) const;
    bool Trigger(const QString &id);

    // Menus: declared like commands; entries are placed by order (equal
    // orders keep registration order) or right after an anchor entry.
    TMenuDecl &Menu(const QString &id);
    const TMenuDecl *FindMenu(const QString &id) const;
    void AddMenuItem(const QString &menu, const QString &command, int order);
    void AddSubMenu(const QString &menu, const QString &subMenu, int order);
    void AddMenuSeparator(const QString &menu, int order);
    // After `anchor` (a command or sub-menu of that menu) and anything
    // anchored there before; at the end when the anchor is missing.
    void AddMenuItemAfter(const QString &menu, const QString &anchor, const QString &command);
    void AddSubMenuAfter(const QString &menu, const QString &anchor, const QString &subMenu);
    // Entries of a menu (or of MenuBar) in display order.
    QList<TEntry> MenuEntries(const QString &menu) const;

    // Toolbars.
    TToolbarDecl &Toolbar(const QString &id);
    QList<TToolbarDecl> Toolbars() const;  // in order
    void AddToolbarItem(const QString &toolbar, const QString &command, int order);
    // A button with a drop-down menu; a click on the button itself runs
    // `command` when one is given, else opens the menu.
    void AddToolbarMenu(const QString &toolbar, const QString &menu, int order, const QString &command = {});
    void AddToolbarSeparator(const QString &toolbar, int order);
    void AddToolbarWidget(const QString &toolbar, const QString &id, int order,
                          std::function<QWidget *(QWidget *parent)> factory,
                          TCommandScope scope = TCommandScope::Global);
    QList<TEntry> ToolbarEntries(const QString &toolbar) const;
    // Replaces the factory of a widget entry declared by another table (a
    // slot the shell reserves for a subsystem's box); false when none has
    // that id. Takes effect for toolbars built afterwards.
    bool SetWidgetFactory(const QString &id, std::function<QWidget *(QWidget *parent)> factory);

    // Panels and tool-panel pages.
    TPanelDecl &Panel(const QString &id);
    const TPanelDecl *FindPanel(const QString &id) const;
    QList<TPanelDecl *> Panels() const;  // in order
    TToolPageDecl &ToolPage(const QString &id);
    QList<TToolPageDecl *> ToolPages() const;  // by index

    // A place in the shell's own widgets that a subsystem fills (the start
    // page's lists); the shell calls the factory when it builds that place.
    std::function<QWidget *(QWidget *parent)> &Slot(const QString &id);
    QWidget *BuildSlot(const QString &id, QWidget *parent) const;

    // Widgets. Menus and toolbars built here follow the scopes and the
    // update hooks from then on.
    void BuildMenuBar(QMenuBar *bar);
    QMenu *BuildMenu(const QString &id, QWidget *parent);
    QToolBar *BuildToolbar(const QString &id, QWidget *parent);
    // The arrangement. Built menus and toolbars follow a change at once.
    const TItemArrangement &Arrangement() const { return m_arrangement; }
    void SetArrangement(const TItemArrangement &arrangement);
    // Whether an entry of a menu (or MenuBar) or toolbar shows there: the
    // user's choice, else its declaration's. Separators always show.
    bool IsShown(const QString &container, const TEntry &entry) const;
    bool ShownByDefault(const TEntry &entry) const;
    void SetShown(const QString &container, const TEntry &entry, bool shown);
    // A toolbar's entries as arranged: the declared ones until the user
    // changed the toolbar.
    QList<TEntry> ArrangedToolbarEntries(const QString &toolbar) const;
    // Moves the entry at `from` of one toolbar to position `to` of another
    // (or the same); false when there is no such entry.
    bool MoveToolbarItem(const QString &fromToolbar, int from, const QString &toToolbar, int to);
    // Back to the declaration: one menu or toolbar, or all of them.
    void ResetArrangement(const QString &container = {});

    // Built widgets of a menu or a toolbar widget entry.
    QList<QMenu *> BuiltMenus(const QString &id) const;
    QList<QWidget *> BuiltWidgets(const QString &id) const;

    // Enables every command, menu and toolbar widget by its scope.
    void ApplyContext(const TCommandContext &context);
    // A menu is enabled when its scope allows it and it offers something:
    // one of its shown items is enabled (or may be, by its update hook), or
    // it fills itself as it drops down. A menu whose items are all disabled
    // is disabled. Runs by itself whenever a command's state changes.
    bool MenuEnabled(const QString &id) const;
    void RefreshMenuStates();
    const TCommandContext &Context() const { return m_context; }

    // Keys. The user's choice for a command (customizer); ApplyShortcuts puts
    // the keys on the actions, one command per key: a key two commands share
    // stays with the one declared first (Qt would run neither).
    void SetShortcut(const QString &id, const QKeySequence &key);
    void ApplyShortcuts();
    // "key: kept, dropped" for every key ApplyShortcuts had to take away.
    const QStringList &ShortcutConflicts() const { return m_conflicts; }

    // Where errors thrown by handlers and hooks go; they never reach Qt.
    void SetErrorReporter(std::function<void(const QString &context, const QString &message)> reporter);
    void ReportError(const QString &context, const QString &message) const;
    // Runs `work`, reporting what it throws; false when it threw.
    bool Guarded(const QString &context, const std::function<void()> &work) const;

private:
    struct MenuData;
    struct ToolbarData;
    MenuData &MenuOf(const QString &id);
    void AddEntry(std::vector<TEntry> &entries, TEntry entry);
    void AddEntryAfter(std::vector<TEntry> &entries, const QString &anchor, TEntry entry);
    using Reusable = QHash<QString, QList<QPointer<QObject>>>;
    void FillMenu(QMenu *menu, const QString &id, Reusable *subMenus = nullptr);
    void FillMenuBar(QMenuBar *bar, Reusable *subMenus = nullptr);
    void FillToolbar(QToolBar *bar, const QString &id, Reusable &widgets);
    QAction *BuildToolbarWidget(QToolBar *bar, const TEntry &entry);
    void Refill(const QSet<QString> &containers);
    QStringList ToolbarItemIds(const QString &toolbar) const;
    void SetToolbarItems(const QString &toolbar, const QStringList &items);
    void MenuAboutToShow(QMenu *menu, const QString &id);
    bool MenuEnabled(const QString &id, QSet<QString> &seen) const;
    void ApplyMenuState(QMenu *menu, const TMenuDecl &decl);

    std::vector<std::unique_ptr<TCommand>> m_commands;
    QHash<QString, TCommand *> m_commandIndex;
    std::vector<std::unique_ptr<MenuData>> m_menus;
    QHash<QString, MenuData *> m_menuIndex;
    std::vector<TEntry> m_barEntries;  // menus of the menu bar
    QList<QPointer<QMenuBar>> m_menuBars;
    QHash<QString, QList<QPointer<QToolBar>>> m_builtToolbars;
    // Widgets of toolbar entries the arrangement hides, kept for when it
    // shows them again (a font box keeps its fonts).
    Reusable m_parkedWidgets;
    TItemArrangement m_arrangement;
    std::vector<std::unique_ptr<ToolbarData>> m_toolbars;
    QHash<QString, ToolbarData *> m_toolbarIndex;
    std::vector<std::unique_ptr<TPanelDecl>> m_panels;
    std::vector<std::unique_ptr<TToolPageDecl>> m_pages;
    QHash<QString, std::function<QWidget *(QWidget *)>> m_slots;
    QHash<QString, QList<QPointer<QWidget>>> m_builtWidgets;
    QList<std::pair<TCommandScope, QPointer<QWidget>>> m_scopedWidgets;
    TCommandContext m_context;
    QStringList m_conflicts;
    std::function<void(const QString &, const QString &)> m_reporter;
    int m_seq = 0;
    bool m_menuStatesHeld = false;
};
