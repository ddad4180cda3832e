/*
 * Keeps a registry of commands, menus, toolbars, panels, tool pages and widget slots, each
 * declared by id, and builds Qt menu bars, menus and toolbars from those declarations. Each
 * TCommand wraps one QAction that is enabled only when a handler is set, the command's scope fits
 * the current context and its own flag is on; when that combined state flips, the registry
 * recomputes whether each built menu offers anything. Entries are ordered by their order value,
 * then by a registry-wide insertion sequence. A user arrangement of per-placement shown flags and
 * per-toolbar item lists overrides the declared layout, and Refill rebuilds only the containers it
 * touches, reusing built sub-menus and toolbar widgets.
 */
#include "platform/commands/commandregistry.h"

#include <QAction>
#include <QDataStream>
#include <QDebug>
#include <QIODevice>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <exception>

bool ScopeAllows(TCommandScope scope, const TCommandContext &context)
{
    // Every scope except Global needs at least one open document; TwoDocuments needs two or more,
    // and PhpDocument and Selection also need their context flag.
    switch (scope) {
    case TCommandScope::Global:
        return true;
    case TCommandScope::Document:
        return context.documents > 0;
    case TCommandScope::TwoDocuments:
        return context.documents > 1;
    case TCommandScope::PhpDocument:
        return context.documents > 0 && context.phpDocument;
    case TCommandScope::Selection:
        return context.documents > 0 && context.selection;
    }
    // A value outside the listed scopes is refused.
    return false;
}

namespace {

// A caption without its accelerator mark; "&&" stays one shown ampersand.
QString WithoutAccelerator(const QString &caption)
{
    QString plain;
    // Drops each single '&' and keeps an escaped pair as "&&". For example, "&File" becomes "File"
    // and "A&&B" stays "A&&B": the title still shows one ampersand, but no letter is marked. A
    // lone '&' at the end is dropped.
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            plain += caption[i];
        else if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
            plain += QStringLiteral("&&"), ++i;
    }
    return plain;
}

} // namespace

// ---------------------------------------------------------------- TCommand

TCommand::TCommand(TCommandRegistry &registry, const QString &id)
    : m_registry(registry), m_id(id), m_action(new QAction(&registry))
{
    // The object name is the command id; MenuAboutToShow uses it to map an action in a menu back
    // to its command.
    m_action->setObjectName(id);
    // Any trigger, from a menu, a toolbar or a shortcut, goes through Run, which wraps the handler
    // in Guarded.
    QObject::connect(m_action, &QAction::triggered, m_action, [this] { Run(); });
    // No handler is set yet, so the action starts disabled.
    Refresh();
}

TCommand &TCommand::SetCaption(const QString &caption)
{
    m_action->setText(caption);
    return *this;
}

QString TCommand::Caption() const
{
    return m_action->text();
}

TCommand &TCommand::SetHint(const QString &hint)
{
    m_action->setToolTip(hint);
    m_action->setStatusTip(hint);
    return *this;
}

TCommand &TCommand::SetToolbarCaption(const QString &caption)
{
    m_action->setIconText(caption);
    return *this;
}

TCommand &TCommand::SetIcon(const QIcon &icon)
{
    m_action->setIcon(icon);
    return *this;
}

TCommand &TCommand::SetCategory(const QString &category)
{
    m_category = category;
    return *this;
}

TCommand &TCommand::SetDefaultShortcut(const QKeySequence &key)
{
    m_defaultKey = key;
    // Both keys start equal; SetShortcut later changes only m_key, and neither one reaches the
    // action until ApplyShortcuts.
    m_key = key;
    return *this;
}

TCommand &TCommand::SetScope(TCommandScope scope)
{
    m_scope = scope;
    // The scope is checked against the registry's context at once, so a command declared after
    // ApplyContext still gets the right state.
    m_scopeEnabled = ScopeAllows(scope, m_registry.Context());
    Refresh();
    return *this;
}

TCommand &TCommand::SetCheckable(bool checkable)
{
    m_action->setCheckable(checkable);
    return *this;
}

TCommand &TCommand::SetKeyOnItems(bool onItems)
{
    m_keyOnItems = onItems;
    return *this;
}

TCommand &TCommand::SetHandler(Handler handler)
{
    m_handler = std::move(handler);
    Refresh();
    return *this;
}

TCommand &TCommand::SetUpdate(UpdateHook update)
{
    m_update = std::move(update);
    return *this;
}

void TCommand::SetEnabled(bool enabled)
{
    m_ownEnabled = enabled;
    Refresh();
}

bool TCommand::IsEnabled() const
{
    // Reads the action, so this is the combined state of handler, scope and own flag, not
    // m_ownEnabled alone.
    return m_action->isEnabled();
}

void TCommand::SetChecked(bool checked)
{
    m_action->setChecked(checked);
}

bool TCommand::IsChecked() const
{
    return m_action->isChecked();
}

void TCommand::SetVisible(bool visible)
{
    // Returns early when nothing changes, so menu states are recomputed only when visibility
    // really flips; a hidden command no longer counts toward a menu's shown items.
    if (m_action->isVisible() == visible)
        return;
    m_action->setVisible(visible);
    m_registry.RefreshMenuStates();
}

bool TCommand::IsVisible() const
{
    return m_action->isVisible();
}

TCommand &TCommand::SetHiddenByDefault(bool hidden)
{
    m_hiddenByDefault = hidden;
    return *this;
}

bool TCommand::Trigger()
{
    // Returns false without running when there is no handler, the scope does not fit or the
    // command is switched off. True means the handler was started, even if Guarded then caught an
    // exception.
    if (!(m_handler && m_scopeEnabled && m_ownEnabled))
        return false;
    // Qt keeps a hidden item disabled; the program may still run its command
    // (the New File dialog's "Multi" is hidden in the menus).
    if (m_action->isEnabled())
        m_action->trigger();
    else
        Run();
    return true;
}

void TCommand::Update()
{
    // The hook only refines: a command out of scope or not built stays off.
    if (m_update && m_scopeEnabled && m_handler)
        m_registry.Guarded(m_id, [this] { m_update(*this); });
}

void TCommand::Refresh()
{
    // The menus are told only when the effective state flips; while ApplyContext holds menu
    // states, RefreshMenuStates returns at once.
    const bool enabled = m_handler && m_scopeEnabled && m_ownEnabled;
    m_action->setEnabled(enabled);
    if (enabled == m_effectiveEnabled)
        return;
    m_effectiveEnabled = enabled;
    m_registry.RefreshMenuStates();
}

void TCommand::Run()
{
    if (m_handler)
        m_registry.Guarded(m_id, m_handler);
}

// ---------------------------------------------------------------- arrangement

namespace {

constexpr quint32 kArrangementMagic = 0x4B584941;  // "KXIA"
constexpr quint16 kArrangementVersion = 1;
const char *const kEntryProperty = "kxEntry";
const QString kSeparatorItem = QStringLiteral("-");

} // namespace

QString TItemArrangement::PlacementKey(const QString &container, const QString &item)
{
    return container + QLatin1Char('/') + item;
}

QByteArray TItemArrangement::ToBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // A fixed stream version makes the bytes read the same whatever Qt release writes or reads
    // them.
    out.setVersion(QDataStream::Qt_6_0);
    out << kArrangementMagic << kArrangementVersion << shown << toolbars;
    return bytes;
}

std::optional<TItemArrangement> TItemArrangement::FromBytes(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    // Both header fields must match exactly; data of any other version is refused rather than
    // converted. Empty input leaves magic at 0 and is refused here.
    if (magic != kArrangementMagic || version != kArrangementVersion)
        return std::nullopt;
    TItemArrangement arrangement;
    in >> arrangement.shown >> arrangement.toolbars;
    // Truncated or malformed lists leave the stream in a non-Ok status, and the whole arrangement
    // is rejected.
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return arrangement;
}

// ---------------------------------------------------------------- registry

const QString TCommandRegistry::MenuBar = QStringLiteral("ToolbarMenubar");

// built holds a QPointer to every QMenu made from this declaration; destroyed menus read as null
// and are skipped wherever built is walked.
struct TCommandRegistry::MenuData
{
    TMenuDecl decl;
    std::vector<TEntry> entries;
    QList<QPointer<QMenu>> built;
};

struct TCommandRegistry::ToolbarData
{
    TToolbarDecl decl;
    std::vector<TEntry> entries;
};

namespace {

// seq is left unset here; AddEntry assigns it when the entry is stored.
TEntry MakeEntry(TEntry::Kind kind, const QString &id, int order, const QString &command = {})
{
    TEntry entry;
    entry.kind = kind;
    entry.id = id;
    entry.order = order;
    entry.command = command;
    return entry;
}

QList<TEntry> Sorted(const std::vector<TEntry> &entries)
{
    QList<TEntry> list(entries.begin(), entries.end());
    // Ties in order fall back to insertion sequence. For example, entries (order 20, seq 1), (10,
    // 2) and (10, 3) come out as seq 2, 3, 1.
    std::stable_sort(list.begin(), list.end(), [](const TEntry &a, const TEntry &b) {
        return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    });
    return list;
}

} // namespace

TCommandRegistry::TCommandRegistry(QObject *parent) : QObject(parent)
{
}

TCommandRegistry::~TCommandRegistry() = default;

TCommand &TCommandRegistry::Command(const QString &id)
{
    // Get-or-create: a second call with the same id returns the same command, and references stay
    // valid because each command lives on the heap, owned by m_commands.
    if (TCommand *found = m_commandIndex.value(id))
        return *found;
    m_commands.push_back(std::unique_ptr<TCommand>(new TCommand(*this, id)));
    TCommand *command = m_commands.back().get();
    m_commandIndex.insert(id, command);
    return *command;
}

TCommand *TCommandRegistry::Find(const QString &id) const
{
    return m_commandIndex.value(id);
}

QList<TCommand *> TCommandRegistry::Commands() const
{
    QList<TCommand *> list;
    list.reserve(qsizetype(m_commands.size()));
    for (const auto &command : m_commands)
        list.append(command.get());
    return list;
}

QList<TCommand *> TCommandRegistry::Commands(TCommandScope scope) const
{
    QList<TCommand *> list;
    for (const auto &command : m_commands) {
        if (command->Scope() == scope)
            list.append(command.get());
    }
    return list;
}

bool TCommandRegistry::Trigger(const QString &id)
{
    TCommand *command = Find(id);
    // An unknown id gives false, just like a command that cannot run.
    return command && command->Trigger();
}

// ---------------------------------------------------------------- menus

TCommandRegistry::MenuData &TCommandRegistry::MenuOf(const QString &id)
{
    // Get-or-create: naming a menu anywhere, as a parent, sub-menu or toolbar drop-down, makes a
    // declaration that holds only its id until someone fills in the rest.
    if (MenuData *found = m_menuIndex.value(id))
        return *found;
    m_menus.push_back(std::make_unique<MenuData>());
    MenuData *data = m_menus.back().get();
    data->decl.id = id;
    m_menuIndex.insert(id, data);
    return *data;
}

TMenuDecl &TCommandRegistry::Menu(const QString &id)
{
    return MenuOf(id).decl;
}

const TMenuDecl *TCommandRegistry::FindMenu(const QString &id) const
{
    const MenuData *data = m_menuIndex.value(id);
    return data ? &data->decl : nullptr;
}

void TCommandRegistry::AddEntry(std::vector<TEntry> &entries, TEntry entry)
{
    // One counter serves all menus, toolbars and the menu bar, so a later entry always sorts after
    // an earlier one with the same order.
    entry.seq = ++m_seq;
    entries.push_back(std::move(entry));
}

void TCommandRegistry::AddEntryAfter(std::vector<TEntry> &entries, const QString &anchor, TEntry entry)
{
    // Same order as the anchor and a later sequence number: right after it
    // and after whatever was anchored there before.
    auto it = std::find_if(entries.begin(), entries.end(), [&](const TEntry &e) { return e.id == anchor; });
    if (it != entries.end()) {
        // For example, an anchor of order 30 gives the new entry order 30 and a higher seq, so it
        // lands after the anchor and after anything anchored there before, but before entries of
        // order 31.
        entry.order = it->order;
    } else {
        ReportError(entry.id, QStringLiteral("anchor %1 not found; placed at the end").arg(anchor));
        // Without the anchor, the entry goes one past the highest order present; in an empty list
        // that is order 1.
        int last = 0;
        for (const TEntry &e : entries)
            last = std::max(last, e.order);
        entry.order = last + 1;
    }
    AddEntry(entries, std::move(entry));
}

void TCommandRegistry::AddMenuItem(const QString &menu, const QString &command, int order)
{
    // The reserved MenuBar id keeps its entries in m_barEntries instead of a menu declaration.
    AddEntry(menu == MenuBar ? m_barEntries : MenuOf(menu).entries, MakeEntry(TEntry::Kind::Command, command, order));
}

void TCommandRegistry::AddSubMenu(const QString &menu, const QString &subMenu, int order)
{
    // Declares the sub-menu as well, so FindMenu and BuildMenu know it even if nothing else has
    // named it yet.
    MenuOf(subMenu);
    AddEntry(menu == MenuBar ? m_barEntries : MenuOf(menu).entries, MakeEntry(TEntry::Kind::SubMenu, subMenu, order));
}

void TCommandRegistry::AddMenuSeparator(const QString &menu, int order)
{
    AddEntry(MenuOf(menu).entries, MakeEntry(TEntry::Kind::Separator, QString(), order));
}

void TCommandRegistry::AddMenuItemAfter(const QString &menu, const QString &anchor, const QString &command)
{
    AddEntryAfter(MenuOf(menu).entries, anchor, MakeEntry(TEntry::Kind::Command, command, 0));
}

void TCommandRegistry::AddSubMenuAfter(const QString &menu, const QString &anchor, const QString &subMenu)
{
    MenuOf(subMenu);
    AddEntryAfter(menu == MenuBar ? m_barEntries : MenuOf(menu).entries, anchor,
                  MakeEntry(TEntry::Kind::SubMenu, subMenu, 0));
}

QList<TEntry> TCommandRegistry::MenuEntries(const QString &menu) const
{
    if (menu == MenuBar)
        return Sorted(m_barEntries);
    const MenuData *data = m_menuIndex.value(menu);
    return data ? Sorted(data->entries) : QList<TEntry>();
}

// ---------------------------------------------------------------- toolbars

TToolbarDecl &TCommandRegistry::Toolbar(const QString &id)
{
    if (ToolbarData *found = m_toolbarIndex.value(id))
        return found->decl;
    m_toolbars.push_back(std::make_unique<ToolbarData>());
    ToolbarData *data = m_toolbars.back().get();
    data->decl.id = id;
    m_toolbarIndex.insert(id, data);
    return data->decl;
}

QList<TToolbarDecl> TCommandRegistry::Toolbars() const
{
    QList<TToolbarDecl> list;
    for (const auto &data : m_toolbars)
        list.append(data->decl);
    // Toolbars with equal order keep the order of their first declaration.
    std::stable_sort(list.begin(), list.end(),
                     [](const TToolbarDecl &a, const TToolbarDecl &b) { return a.order < b.order; });
    return list;
}

void TCommandRegistry::AddToolbarItem(const QString &toolbar, const QString &command, int order)
{
    // Ensures the declaration exists, so the index lookup on the next line is never null.
    Toolbar(toolbar);
    AddEntry(m_toolbarIndex.value(toolbar)->entries, MakeEntry(TEntry::Kind::Command, command, order));
}

void TCommandRegistry::AddToolbarMenu(const QString &toolbar, const QString &menu, int order,
                                      const QString &command)
{
    Toolbar(toolbar);
    MenuOf(menu);
    // A non-empty command becomes the drop-down button's default action in BuildToolbarWidget,
    // making it a split button.
    AddEntry(m_toolbarIndex.value(toolbar)->entries, MakeEntry(TEntry::Kind::SubMenu, menu, order, command));
}

void TCommandRegistry::AddToolbarSeparator(const QString &toolbar, int order)
{
    Toolbar(toolbar);
    AddEntry(m_toolbarIndex.value(toolbar)->entries, MakeEntry(TEntry::Kind::Separator, QString(), order));
}

void TCommandRegistry::AddToolbarWidget(const QString &toolbar, const QString &id, int order,
                                        std::function<QWidget *(QWidget *)> factory, TCommandScope scope)
{
    Toolbar(toolbar);
    TEntry entry = MakeEntry(TEntry::Kind::Widget, id, order);
    entry.scope = scope;
    entry.factory = std::move(factory);
    AddEntry(m_toolbarIndex.value(toolbar)->entries, std::move(entry));
}

bool TCommandRegistry::SetWidgetFactory(const QString &id, std::function<QWidget *(QWidget *)> factory)
{
    // Only the first widget entry with this id, across all toolbars, gets the factory; widgets
    // already built are not rebuilt. False means no such entry was declared.
    for (const auto &data : m_toolbars) {
        for (TEntry &entry : data->entries) {
            if (entry.kind == TEntry::Kind::Widget && entry.id == id) {
                entry.factory = std::move(factory);
                return true;
            }
        }
    }
    return false;
}

QList<TEntry> TCommandRegistry::ToolbarEntries(const QString &toolbar) const
{
    const ToolbarData *data = m_toolbarIndex.value(toolbar);
    return data ? Sorted(data->entries) : QList<TEntry>();
}

// ---------------------------------------------------------------- panels

TPanelDecl &TCommandRegistry::Panel(const QString &id)
{
    for (const auto &panel : m_panels) {
        if (panel->id == id)
            return *panel;
    }
    m_panels.push_back(std::make_unique<TPanelDecl>());
    m_panels.back()->id = id;
    // The default order is the panel's 1-based position in declaration order.
    m_panels.back()->order = int(m_panels.size());
    return *m_panels.back();
}

const TPanelDecl *TCommandRegistry::FindPanel(const QString &id) const
{
    for (const auto &panel : m_panels) {
        if (panel->id == id)
            return panel.get();
    }
    return nullptr;
}

QList<TPanelDecl *> TCommandRegistry::Panels() const
{
    QList<TPanelDecl *> list;
    for (const auto &panel : m_panels)
        list.append(panel.get());
    std::stable_sort(list.begin(), list.end(), [](auto *a, auto *b) { return a->order < b->order; });
    return list;
}

TToolPageDecl &TCommandRegistry::ToolPage(const QString &id)
{
    for (const auto &page : m_pages) {
        if (page->id == id)
            return *page;
    }
    m_pages.push_back(std::make_unique<TToolPageDecl>());
    m_pages.back()->id = id;
    // Tool pages get a 0-based index in declaration order.
    m_pages.back()->index = int(m_pages.size()) - 1;
    return *m_pages.back();
}

QList<TToolPageDecl *> TCommandRegistry::ToolPages() const
{
    QList<TToolPageDecl *> list;
    for (const auto &page : m_pages)
        list.append(page.get());
    std::stable_sort(list.begin(), list.end(), [](auto *a, auto *b) { return a->index < b->index; });
    return list;
}

std::function<QWidget *(QWidget *)> &TCommandRegistry::Slot(const QString &id)
{
    // operator[] creates an empty factory for a new id; the caller assigns through the returned
    // reference.
    return m_slots[id];
}

QWidget *TCommandRegistry::BuildSlot(const QString &id, QWidget *parent) const
{
    // Null when no factory is set, or when the factory throws, because Guarded reports the
    // exception and widget stays null.
    const auto factory = m_slots.value(id);
    QWidget *widget = nullptr;
    if (factory)
        Guarded(id, [&] { widget = factory(parent); });
    return widget;
}

// ---------------------------------------------------------------- widgets

void TCommandRegistry::BuildMenuBar(QMenuBar *bar)
{
    // The bar is remembered so that Refill can rebuild it when the menu bar's arrangement changes.
    m_menuBars.append(bar);
    FillMenuBar(bar);
}

namespace {

// Takes a widget or menu built before for the entry `id`, if one is left.
template<class T>
T *TakeReusable(QHash<QString, QList<QPointer<QObject>>> *reusable, const QString &id)
{
    // A null table means nothing is reused. Entries are taken from the front; destroyed objects
    // and objects of another type are discarded along the way.
    if (!reusable)
        return nullptr;
    QList<QPointer<QObject>> &list = (*reusable)[id];
    while (!list.isEmpty()) {
        if (T *object = qobject_cast<T *>(list.takeFirst().data()))
            return object;
    }
    return nullptr;
}

} // namespace

void TCommandRegistry::FillMenuBar(QMenuBar *bar, Reusable *subMenus)
{
    for (const TEntry &entry : Sorted(m_barEntries)) {
        const bool shown = IsShown(MenuBar, entry);
        if (entry.kind == TEntry::Kind::SubMenu) {
            // On Refill, the menus taken off the bar come back by object name, so the same QMenu
            // objects and whatever they hold reappear.
            QMenu *menu = TakeReusable<QMenu>(subMenus, entry.id);
            if (!menu)
                menu = BuildMenu(entry.id, bar);
            bar->addMenu(menu);
            // A hidden menu is still added, only with its action hidden, so it keeps its place; a
            // hidden command on the bar is simply not added.
            menu->menuAction()->setVisible(shown);
            // The menu bar answers the accelerator of a hidden menu too:
            // Alt and a letter a shown menu shares would reach the hidden one
            // on every other press. A hidden menu carries none.
            const QString caption = MenuOf(entry.id).decl.caption;
            menu->setTitle(shown ? caption : WithoutAccelerator(caption));
        } else if (entry.kind == TEntry::Kind::Command && shown) {
            bar->addAction(Command(entry.id).Action());
        }
    }
}

QMenu *TCommandRegistry::BuildMenu(const QString &id, QWidget *parent)
{
    MenuData &data = MenuOf(id);
    auto *menu = new QMenu(data.decl.caption, parent);
    menu->setObjectName(id);
    // The menu is recorded before filling, so RefreshMenuStates and Refill will find it.
    data.built.append(menu);
    FillMenu(menu, id);
    // ApplyMenuState sets visibility from the declaration alone; FillMenu and FillMenuBar then
    // overwrite it with the arrangement for the placement.
    ApplyMenuState(menu, data.decl);
    menu->menuAction()->setEnabled(MenuEnabled(id));
    // Each time the menu opens, its popup hooks run and then the commands' update hooks.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, id] { MenuAboutToShow(menu, id); });
    return menu;
}

void TCommandRegistry::FillMenu(QMenu *menu, const QString &id, Reusable *subMenus)
{
    for (const TEntry &entry : MenuEntries(id)) {
        const bool shown = IsShown(id, entry);
        switch (entry.kind) {
        case TEntry::Kind::Command: {
            TCommand &command = Command(entry.id);
            if (shown) {
                menu->addAction(command.Action());
                break;
            }
            // A hidden item keeps its place in the menu's list, so the menu
            // reads the same whatever the arrangement shows.
            auto *standIn = new QAction(command.Caption(), menu);
            standIn->setVisible(false);
            standIn->setProperty(kEntryProperty, entry.id);
            menu->addAction(standIn);
            break;
        }
        case TEntry::Kind::SubMenu: {
            QMenu *sub = TakeReusable<QMenu>(subMenus, entry.id);
            // Reusing the old sub-menu keeps items that its owners or popup hooks had added.
            if (!sub)
                sub = BuildMenu(entry.id, menu);
            menu->addMenu(sub);
            sub->menuAction()->setVisible(shown);
            break;
        }
        case TEntry::Kind::Separator:
            menu->addSeparator();
            break;
        // Widget entries exist only on toolbars; in a menu they produce nothing.
        case TEntry::Kind::Widget:
            break;
        }
    }
}

void TCommandRegistry::MenuAboutToShow(QMenu *menu, const QString &id)
{
    const MenuData *data = m_menuIndex.value(id);
    if (!data)
        return;
    // Hooks run first, so actions they add are included in the update loop below.
    for (const auto &hook : data->decl.popupHooks)
        Guarded(id, [&] { hook(*menu); });
    for (QAction *action : menu->actions()) {
        // The identity check skips actions that merely share a command's object name; invisible
        // placeholders have no object name and match no command.
        if (TCommand *command = m_commandIndex.value(action->objectName()); command && command->Action() == action)
            command->Update();
    }
}

void TCommandRegistry::ApplyMenuState(QMenu *menu, const TMenuDecl &decl)
{
    menu->setTitle(decl.caption);
    menu->menuAction()->setVisible(!decl.hidden);
}

bool TCommandRegistry::MenuEnabled(const QString &id) const
{
    QSet<QString> seen;
    return MenuEnabled(id, seen);
}

// The rules are: an unknown menu is enabled; a menu out of scope is disabled; otherwise it is
// enabled if any shown item can act. A menu whose items are all hidden also counts as enabled. For
// example, two shown commands, both disabled and without update hooks, give false, while only
// hidden entries give true.
bool TCommandRegistry::MenuEnabled(const QString &id, QSet<QString> &seen) const
{
    const MenuData *data = m_menuIndex.value(id);
    if (!data)
        return true;
    if (!ScopeAllows(data->decl.scope, m_context))
        return false;
    // A list filled as it drops down may have something to offer yet; so
    // may a menu placed inside itself.
    if (!data->decl.popupHooks.empty() || seen.contains(id))
        return true;
    // seen is shared across the whole descent, so a sub-menu reached a second time is not walked
    // again and counts as enabled.
    seen.insert(id);
    bool anyShown = false;
    for (const TEntry &entry : data->entries) {
        if (entry.kind == TEntry::Kind::Separator || !IsShown(id, entry))
            continue;
        switch (entry.kind) {
        case TEntry::Kind::Command: {
            const TCommand *command = Find(entry.id);
            if (!command || !command->IsVisible())
                break;
            anyShown = true;
            // An update hook may still enable it as the menu drops down.
            if (command->IsEnabled() || (command->m_update && command->m_handler && command->m_scopeEnabled))
                return true;
            break;
        }
        // A shown sub-menu counts as shown even when disabled, so a menu holding only disabled
        // sub-menus is disabled.
        case TEntry::Kind::SubMenu:
            anyShown = true;
            if (MenuEnabled(entry.id, seen))
                return true;
            break;
        case TEntry::Kind::Widget:
            return true;
        case TEntry::Kind::Separator:
            break;
        }
    }
    return !anyShown;
}

void TCommandRegistry::RefreshMenuStates()
{
    if (m_menuStatesHeld)
        return;
    for (const auto &data : m_menus) {
        // Menus never built, or whose built copies are all destroyed, are skipped without
        // computing their state.
        bool any = false;
        for (const QPointer<QMenu> &menu : data->built)
            any = any || menu;
        if (!any)
            continue;
        const bool enabled = MenuEnabled(data->decl.id);
        for (const QPointer<QMenu> &menu : data->built) {
            if (menu)
                menu->menuAction()->setEnabled(enabled);
        }
    }
}

QToolBar *TCommandRegistry::BuildToolbar(const QString &id, QWidget *parent)
{
    // Get-or-create: building an undeclared toolbar declares it with only its id.
    const TToolbarDecl &decl = Toolbar(id);
    auto *bar = new QToolBar(decl.caption, parent);
    bar->setObjectName(id);
    m_builtToolbars[id].append(bar);
    // m_parkedWidgets holds widgets taken off toolbars by earlier refills, so a newly built bar
    // can pick them up instead of making new ones.
    FillToolbar(bar, id, m_parkedWidgets);
    return bar;
}

void TCommandRegistry::FillToolbar(QToolBar *bar, const QString &id, Reusable &widgets)
{
    // A stored item list for this toolbar overrides the declared entries and their order.
    for (const TEntry &entry : ArrangedToolbarEntries(id)) {
        if (!IsShown(id, entry))
            continue;
        switch (entry.kind) {
        case TEntry::Kind::Command:
            bar->addAction(Command(entry.id).Action());
            break;
        case TEntry::Kind::Separator:
            bar->addSeparator();
            break;
        case TEntry::Kind::SubMenu:
        case TEntry::Kind::Widget:
            // Drop-downs and widgets become widget actions tagged with kEntryProperty; Refill
            // parks them by that tag and this step puts them back.
            if (QAction *built = TakeReusable<QAction>(&widgets, entry.id))
                bar->addAction(built);
            else
                BuildToolbarWidget(bar, entry);
            break;
        }
    }
}

QAction *TCommandRegistry::BuildToolbarWidget(QToolBar *bar, const TEntry &entry)
{
    QWidget *widget = nullptr;
    if (entry.kind == TEntry::Kind::SubMenu) {
        auto *button = new QToolButton(bar);
        button->setObjectName(entry.id);
        QMenu *menu = BuildMenu(entry.id, button);
        // The menu first: setting it after a default action that is the
        // menu's own would re-add that action and drop it as default.
        button->setMenu(menu);
        // With a command, clicking the button runs the command and its arrow opens the menu;
        // without one, the whole button opens the menu.
        if (!entry.command.isEmpty()) {
            button->setDefaultAction(Command(entry.command).Action());
            button->setPopupMode(QToolButton::MenuButtonPopup);
        } else {
            button->setDefaultAction(menu->menuAction());
            button->setPopupMode(QToolButton::InstantPopup);
        }
        button->setToolButtonStyle(bar->toolButtonStyle());
        // The button keeps following the toolbar's style when that style changes later.
        connect(bar, &QToolBar::toolButtonStyleChanged, button, &QToolButton::setToolButtonStyle);
        widget = button;
    } else {
        if (entry.factory)
            Guarded(entry.id, [&] { widget = entry.factory(bar); });
        // A missing factory, or one that returns null or throws, leaves this entry out of the bar.
        if (!widget)
            return nullptr;
        widget->setObjectName(entry.id);
        // Global widgets are never tracked; scoped ones are set from the context now and again on
        // each ApplyContext.
        if (entry.scope != TCommandScope::Global) {
            m_scopedWidgets.append({entry.scope, widget});
            widget->setEnabled(ScopeAllows(entry.scope, m_context));
        }
    }
    QAction *action = bar->addWidget(widget);
    // The tag lets Refill tell this widget action apart from command actions and separators.
    action->setProperty(kEntryProperty, entry.id);
    m_builtWidgets[entry.id].append(widget);
    return action;
}

QList<QMenu *> TCommandRegistry::BuiltMenus(const QString &id) const
{
    QList<QMenu *> list;
    if (const MenuData *data = m_menuIndex.value(id)) {
        for (const QPointer<QMenu> &menu : data->built) {
            if (menu)
                list.append(menu);
        }
    }
    return list;
}

QList<QWidget *> TCommandRegistry::BuiltWidgets(const QString &id) const
{
    QList<QWidget *> list;
    for (const QPointer<QWidget> &widget : m_builtWidgets.value(id)) {
        if (widget)
            list.append(widget);
    }
    return list;
}

// ---------------------------------------------------------------- arrangement

bool TCommandRegistry::ShownByDefault(const TEntry &entry) const
{
    switch (entry.kind) {
    case TEntry::Kind::Command:
        // Commands and sub-menus follow their declaration's hidden flag; undeclared ids,
        // separators and widgets are shown.
        if (const TCommand *command = Find(entry.id))
            return !command->HiddenByDefault();
        return true;
    case TEntry::Kind::SubMenu:
        if (const TMenuDecl *menu = FindMenu(entry.id))
            return !menu->hidden;
        return true;
    case TEntry::Kind::Separator:
    case TEntry::Kind::Widget:
        break;
    }
    return true;
}

bool TCommandRegistry::IsShown(const QString &container, const TEntry &entry) const
{
    // Separators cannot be hidden by the arrangement.
    if (entry.kind == TEntry::Kind::Separator)
        return true;
    const auto it = m_arrangement.shown.constFind(TItemArrangement::PlacementKey(container, entry.id));
    // A stored flag for this placement wins; otherwise the declaration decides.
    return it != m_arrangement.shown.cend() ? *it : ShownByDefault(entry);
}

void TCommandRegistry::SetShown(const QString &container, const TEntry &entry, bool shown)
{
    // Separators, and requests that would change nothing, cause no refill.
    if (entry.kind == TEntry::Kind::Separator || IsShown(container, entry) == shown)
        return;
    const QString key = TItemArrangement::PlacementKey(container, entry.id);
    // Only what differs from the declaration is kept.
    if (shown == ShownByDefault(entry))
        m_arrangement.shown.remove(key);
    else
        m_arrangement.shown.insert(key, shown);
    // Only the one container is rebuilt.
    Refill({container});
}

QList<TEntry> TCommandRegistry::ArrangedToolbarEntries(const QString &toolbar) const
{
    const auto arranged = m_arrangement.toolbars.constFind(toolbar);
    if (arranged == m_arrangement.toolbars.cend())
        return ToolbarEntries(toolbar);
    QList<TEntry> entries;
    for (const QString &item : *arranged) {
        TEntry entry;
        if (item == kSeparatorItem) {
            entry.kind = TEntry::Kind::Separator;
        } else {
            // As some toolbar declares it (a drop-down keeps its command, a
            // box its factory); else a command or a menu of that id.
            bool declared = false;
            for (const auto &data : m_toolbars) {
                for (const TEntry &e : data->entries) {
                    // The first toolbar entry with this id, in toolbar declaration order, supplies
                    // its kind, drop-down command and factory; stored separators are matched only
                    // by kSeparatorItem.
                    if (e.kind != TEntry::Kind::Separator && e.id == item) {
                        entry = e;
                        declared = true;
                        break;
                    }
                }
                if (declared)
                    break;
            }
            if (!declared) {
                if (Find(item))
                    entry.kind = TEntry::Kind::Command;
                else if (FindMenu(item))
                    entry.kind = TEntry::Kind::SubMenu;
                else
                    continue;  // gone from this version of the program
                entry.id = item;
            }
        }
        // Order and seq just record list position: order is 10 times the position and seq is the
        // position.
        entry.order = int(entries.size()) * 10;
        entry.seq = int(entries.size());
        entries.append(entry);
    }
    return entries;
}

QStringList TCommandRegistry::ToolbarItemIds(const QString &toolbar) const
{
    QStringList items;
    for (const TEntry &entry : ArrangedToolbarEntries(toolbar))
        items << (entry.kind == TEntry::Kind::Separator ? kSeparatorItem : entry.id);
    return items;
}

void TCommandRegistry::SetToolbarItems(const QString &toolbar, const QStringList &items)
{
    QStringList declared;
    for (const TEntry &entry : ToolbarEntries(toolbar))
        declared << (entry.kind == TEntry::Kind::Separator ? kSeparatorItem : entry.id);
    // A list equal to the declared one drops the override, so later changes to the declaration
    // apply again. Only the stored arrangement changes here; callers refill.
    if (items == declared)
        m_arrangement.toolbars.remove(toolbar);
    else
        m_arrangement.toolbars.insert(toolbar, items);
}

bool TCommandRegistry::MoveToolbarItem(const QString &fromToolbar, int from, const QString &toToolbar, int to)
{
    if (!m_toolbarIndex.contains(fromToolbar) || !m_toolbarIndex.contains(toToolbar))
        return false;
    QStringList source = ToolbarItemIds(fromToolbar);
    if (from < 0 || from >= source.size())
        return false;
    // For example, moving item 0 of A [x, -, y] to position 5 of B [z] clamps to 1, giving A [-,
    // y] and B [z, x]. Within one toolbar, the target position counts places in the list without
    // the item: [x, y, z] moved from 0 to 2 gives [y, z, x].
    const QString item = source.takeAt(from);
    QStringList target = fromToolbar == toToolbar ? source : ToolbarItemIds(toToolbar);
    target.insert(std::clamp(to, 0, int(target.size())), item);
    SetToolbarItems(fromToolbar, source);
    SetToolbarItems(toToolbar, target);
    // The shown flag moves only when the item no longer appears anywhere in the source toolbar.
    if (fromToolbar != toToolbar && !source.contains(item)) {
        // A hidden item stays hidden in its new place.
        const auto it = m_arrangement.shown.find(TItemArrangement::PlacementKey(fromToolbar, item));
        if (it != m_arrangement.shown.end()) {
            const bool shown = *it;
            m_arrangement.shown.erase(it);
            m_arrangement.shown.insert(TItemArrangement::PlacementKey(toToolbar, item), shown);
        }
    }
    Refill({fromToolbar, toToolbar});
    return true;
}

void TCommandRegistry::ResetArrangement(const QString &container)
{
    // An empty container resets the whole arrangement.
    if (container.isEmpty()) {
        SetArrangement({});
        return;
    }
    TItemArrangement arrangement = m_arrangement;
    arrangement.toolbars.remove(container);
    // The prefix ends in '/', so resetting "Edit" leaves keys of "Editor" alone.
    const QString prefix = TItemArrangement::PlacementKey(container, QString());
    for (auto it = arrangement.shown.begin(); it != arrangement.shown.end();) {
        if (it.key().startsWith(prefix))
            it = arrangement.shown.erase(it);
        else
            ++it;
    }
    SetArrangement(arrangement);
}

void TCommandRegistry::SetArrangement(const TItemArrangement &arrangement)
{
    QSet<QString> changed;
    auto containerOf = [](const QString &key) { return key.section(QLatin1Char('/'), 0, 0); };
    // Using the opposite flag as the default makes a key missing on the other side count as a
    // difference. For example, old {"Edit/cut": false} and new {} give true ≠ false, so "Edit" is
    // refilled.
    for (auto it = m_arrangement.shown.cbegin(); it != m_arrangement.shown.cend(); ++it) {
        if (arrangement.shown.value(it.key(), !*it) != *it)
            changed.insert(containerOf(it.key()));
    }
    for (auto it = arrangement.shown.cbegin(); it != arrangement.shown.cend(); ++it) {
        if (m_arrangement.shown.value(it.key(), !*it) != *it)
            changed.insert(containerOf(it.key()));
    }
    // A toolbar present in both maps appears twice, which the set absorbs; the contains check
    // tells a stored empty list apart from no list at all.
    for (const QString &toolbar : m_arrangement.toolbars.keys() + arrangement.toolbars.keys()) {
        if (m_arrangement.toolbars.value(toolbar) != arrangement.toolbars.value(toolbar) ||
            m_arrangement.toolbars.contains(toolbar) != arrangement.toolbars.contains(toolbar))
            changed.insert(toolbar);
    }
    // Assigned before Refill, because the fill functions read m_arrangement.
    m_arrangement = arrangement;
    Refill(changed);
}

void TCommandRegistry::Refill(const QSet<QString> &containers)
{
    for (const QString &id : containers) {
        if (id == MenuBar) {
            for (const QPointer<QMenuBar> &bar : std::as_const(m_menuBars)) {
                if (!bar)
                    continue;
                Reusable menus;
                // The bar's top-level menus are collected by object name and come back through
                // FillMenuBar instead of being rebuilt.
                for (QAction *action : bar->actions()) {
                    if (action->menu())
                        menus[action->menu()->objectName()].append(action->menu());
                }
                bar->clear();
                FillMenuBar(bar, &menus);
            }
            continue;
        }
        const MenuData *data = m_menuIndex.value(id);
        if (!data)
            continue;
        for (const QPointer<QMenu> &menu : data->built) {
            if (!menu)
                continue;
            // Its sub-menus go back in their places, with whatever their
            // owners put in them.
            Reusable subMenus;
            for (QAction *action : menu->actions()) {
                // Only sub-menus this menu owns are kept for reuse; FillMenu builds a fresh one
                // for any other.
                if (QMenu *sub = action->menu(); sub && sub->parent() == menu)
                    subMenus[sub->objectName()].append(sub);
            }
            // QMenu::clear deletes actions the menu owns, including separators and hidden
            // placeholders, which FillMenu then makes anew.
            menu->clear();
            FillMenu(menu, id, &subMenus);
        }
    }
    // What a menu shows decides whether it offers anything.
    RefreshMenuStates();

    // Toolbars together: a box moved from one to another is the same box.
    QList<std::pair<QString, QToolBar *>> bars;
    for (const QString &id : containers) {
        for (const QPointer<QToolBar> &bar : m_builtToolbars.value(id)) {
            if (bar)
                bars.append({id, bar});
        }
    }
    if (bars.isEmpty())
        return;
    Reusable &widgets = m_parkedWidgets;
    for (const auto &[id, bar] : bars) {
        // Tagged widget actions are parked for reuse, command actions belong to their commands and
        // are left alone, and separators the bar created are deleted, since QToolBar::clear only
        // removes actions.
        QList<QAction *> separators;
        for (QAction *action : bar->actions()) {
            if (const QVariant entry = action->property(kEntryProperty); entry.isValid())
                widgets[entry.toString()].append(action);
            else if (action->isSeparator() && action->parent() == bar)
                separators.append(action);
        }
        bar->clear();
        qDeleteAll(separators);
    }
    // Widgets parked but not placed stay in m_parkedWidgets for a later BuildToolbar.
    for (const auto &[id, bar] : bars)
        FillToolbar(bar, id, widgets);
}

// ---------------------------------------------------------------- state

void TCommandRegistry::ApplyContext(const TCommandContext &context)
{
    // Stored first, because MenuEnabled and ScopeAllows read m_context during the refresh below.
    m_context = context;
    // The menus follow once, after all their commands.
    m_menuStatesHeld = true;
    for (const auto &command : m_commands) {
        command->m_scopeEnabled = ScopeAllows(command->m_scope, context);
        command->Refresh();
    }
    m_menuStatesHeld = false;
    RefreshMenuStates();
    // Scoped toolbar widgets follow the new context; destroyed ones are skipped.
    for (const auto &[scope, widget] : std::as_const(m_scopedWidgets)) {
        if (widget)
            widget->setEnabled(ScopeAllows(scope, context));
    }
}

void TCommandRegistry::SetShortcut(const QString &id, const QKeySequence &key)
{
    // An unknown id is ignored; the key reaches the action only on the next ApplyShortcuts.
    if (TCommand *command = Find(id))
        command->m_key = key;
}

void TCommandRegistry::ApplyShortcuts()
{
    // Commands are visited in registration order, and the first one to claim a key keeps it. For
    // example, "a" then "b", both on Ctrl+K: "a" keeps it, "b" loses its shortcut, and the
    // conflict line reads "Ctrl+K: a, b". Commands not marked for keys on items get no shortcut on
    // their action.
    m_conflicts.clear();
    QHash<QKeySequence, TCommand *> owners;
    for (const auto &command : m_commands) {
        const QKeySequence key = command->m_keyOnItems ? command->m_key : QKeySequence();
        if (key.isEmpty()) {
            command->m_action->setShortcut({});
            continue;
        }
        if (TCommand *owner = owners.value(key)) {
            m_conflicts.append(QStringLiteral("%1: %2, %3")
                                   .arg(key.toString(QKeySequence::PortableText), owner->Id(), command->Id()));
            command->m_action->setShortcut({});
            continue;
        }
        owners.insert(key, command.get());
        command->m_action->setShortcut(key);
    }
}

void TCommandRegistry::SetErrorReporter(std::function<void(const QString &, const QString &)> reporter)
{
    m_reporter = std::move(reporter);
}

void TCommandRegistry::ReportError(const QString &context, const QString &message) const
{
    // Without a reporter, the message goes to qWarning as "context : message".
    if (m_reporter)
        m_reporter(context, message);
    else
        qWarning().noquote() << context << ":" << message;
}

// Returns true only when work finishes; a std::exception is reported with its message and anything
// else as "unknown error". No exception leaves this function.
bool TCommandRegistry::Guarded(const QString &context, const std::function<void()> &work) const
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        ReportError(context, QString::fromUtf8(e.what()));
    } catch (...) {
        ReportError(context, QStringLiteral("unknown error"));
    }
    return false;
}
