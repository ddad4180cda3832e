#include "platform/commands/commandregistry.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <exception>

bool ScopeAllows(TCommandScope scope, const TCommandContext &context)
{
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
    return false;
}

namespace {

// A caption without its accelerator mark; "&&" stays one shown ampersand.
QString WithoutAccelerator(const QString &caption)
{
    QString plain;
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
    m_action->setObjectName(id);
    QObject::connect(m_action, &QAction::triggered, m_action, [this] { Run(); });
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
    m_key = key;
    return *this;
}

TCommand &TCommand::SetScope(TCommandScope scope)
{
    m_scope = scope;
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
    m_action->setVisible(visible);
}

bool TCommand::IsVisible() const
{
    return m_action->isVisible();
}

bool TCommand::Trigger()
{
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
    m_action->setEnabled(m_handler && m_scopeEnabled && m_ownEnabled);
}

void TCommand::Run()
{
    if (m_handler)
        m_registry.Guarded(m_id, m_handler);
}

// ---------------------------------------------------------------- registry

const QString TCommandRegistry::MenuBar = QStringLiteral("ToolbarMenubar");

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
    return command && command->Trigger();
}

// ---------------------------------------------------------------- menus

TCommandRegistry::MenuData &TCommandRegistry::MenuOf(const QString &id)
{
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
    entry.seq = ++m_seq;
    entries.push_back(std::move(entry));
}

void TCommandRegistry::AddEntryAfter(std::vector<TEntry> &entries, const QString &anchor, TEntry entry)
{
    // Same order as the anchor and a later sequence number: right after it
    // and after whatever was anchored there before.
    auto it = std::find_if(entries.begin(), entries.end(), [&](const TEntry &e) { return e.id == anchor; });
    if (it != entries.end()) {
        entry.order = it->order;
    } else {
        ReportError(entry.id, QStringLiteral("anchor %1 not found; placed at the end").arg(anchor));
        int last = 0;
        for (const TEntry &e : entries)
            last = std::max(last, e.order);
        entry.order = last + 1;
    }
    AddEntry(entries, std::move(entry));
}

void TCommandRegistry::AddMenuItem(const QString &menu, const QString &command, int order)
{
    AddEntry(menu == MenuBar ? m_barEntries : MenuOf(menu).entries, MakeEntry(TEntry::Kind::Command, command, order));
}

void TCommandRegistry::AddSubMenu(const QString &menu, const QString &subMenu, int order)
{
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
    std::stable_sort(list.begin(), list.end(),
                     [](const TToolbarDecl &a, const TToolbarDecl &b) { return a.order < b.order; });
    return list;
}

void TCommandRegistry::AddToolbarItem(const QString &toolbar, const QString &command, int order)
{
    Toolbar(toolbar);
    AddEntry(m_toolbarIndex.value(toolbar)->entries, MakeEntry(TEntry::Kind::Command, command, order));
}

void TCommandRegistry::AddToolbarMenu(const QString &toolbar, const QString &menu, int order,
                                      const QString &command)
{
    Toolbar(toolbar);
    MenuOf(menu);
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
    return m_slots[id];
}

QWidget *TCommandRegistry::BuildSlot(const QString &id, QWidget *parent) const
{
    const auto factory = m_slots.value(id);
    QWidget *widget = nullptr;
    if (factory)
        Guarded(id, [&] { widget = factory(parent); });
    return widget;
}

// ---------------------------------------------------------------- widgets

void TCommandRegistry::BuildMenuBar(QMenuBar *bar)
{
    for (const TEntry &entry : Sorted(m_barEntries)) {
        if (entry.kind == TEntry::Kind::SubMenu) {
            QMenu *menu = BuildMenu(entry.id, bar);
            bar->addMenu(menu);
            // The menu bar answers the accelerator of a hidden menu too:
            // Alt and a letter a shown menu shares would reach the hidden one
            // on every other press. A hidden menu carries none.
            if (!menu->menuAction()->isVisible())
                menu->setTitle(WithoutAccelerator(menu->title()));
        } else if (entry.kind == TEntry::Kind::Command)
            bar->addAction(Command(entry.id).Action());
    }
}

QMenu *TCommandRegistry::BuildMenu(const QString &id, QWidget *parent)
{
    MenuData &data = MenuOf(id);
    auto *menu = new QMenu(data.decl.caption, parent);
    menu->setObjectName(id);
    data.built.append(menu);
    FillMenu(menu, id);
    ApplyMenuState(menu, data.decl);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, id] { MenuAboutToShow(menu, id); });
    return menu;
}

void TCommandRegistry::FillMenu(QMenu *menu, const QString &id)
{
    for (const TEntry &entry : MenuEntries(id)) {
        switch (entry.kind) {
        case TEntry::Kind::Command:
            menu->addAction(Command(entry.id).Action());
            break;
        case TEntry::Kind::SubMenu:
            menu->addMenu(BuildMenu(entry.id, menu));
            break;
        case TEntry::Kind::Separator:
            menu->addSeparator();
            break;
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
    for (const auto &hook : data->decl.popupHooks)
        Guarded(id, [&] { hook(*menu); });
    for (QAction *action : menu->actions()) {
        if (TCommand *command = m_commandIndex.value(action->objectName()); command && command->Action() == action)
            command->Update();
    }
}

void TCommandRegistry::ApplyMenuState(QMenu *menu, const TMenuDecl &decl)
{
    menu->setTitle(decl.caption);
    menu->menuAction()->setVisible(!decl.hidden);
    menu->menuAction()->setEnabled(ScopeAllows(decl.scope, m_context));
}

QToolBar *TCommandRegistry::BuildToolbar(const QString &id, QWidget *parent)
{
    const TToolbarDecl &decl = Toolbar(id);
    auto *bar = new QToolBar(decl.caption, parent);
    bar->setObjectName(id);
    for (const TEntry &entry : ToolbarEntries(id)) {
        switch (entry.kind) {
        case TEntry::Kind::Command:
            bar->addAction(Command(entry.id).Action());
            break;
        case TEntry::Kind::SubMenu: {
            auto *button = new QToolButton(bar);
            button->setObjectName(entry.id);
            QMenu *menu = BuildMenu(entry.id, button);
            // The menu first: setting it after a default action that is the
            // menu's own would re-add that action and drop it as default.
            button->setMenu(menu);
            if (!entry.command.isEmpty()) {
                button->setDefaultAction(Command(entry.command).Action());
                button->setPopupMode(QToolButton::MenuButtonPopup);
            } else {
                button->setDefaultAction(menu->menuAction());
                button->setPopupMode(QToolButton::InstantPopup);
            }
            button->setToolButtonStyle(bar->toolButtonStyle());
            connect(bar, &QToolBar::toolButtonStyleChanged, button, &QToolButton::setToolButtonStyle);
            bar->addWidget(button);
            m_builtWidgets[entry.id].append(button);
            break;
        }
        case TEntry::Kind::Separator:
            bar->addSeparator();
            break;
        case TEntry::Kind::Widget: {
            QWidget *widget = nullptr;
            if (entry.factory)
                Guarded(entry.id, [&] { widget = entry.factory(bar); });
            if (!widget)
                break;
            widget->setObjectName(entry.id);
            bar->addWidget(widget);
            m_builtWidgets[entry.id].append(widget);
            if (entry.scope != TCommandScope::Global) {
                m_scopedWidgets.append({entry.scope, widget});
                widget->setEnabled(ScopeAllows(entry.scope, m_context));
            }
            break;
        }
        }
    }
    return bar;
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

// ---------------------------------------------------------------- state

void TCommandRegistry::ApplyContext(const TCommandContext &context)
{
    m_context = context;
    for (const auto &command : m_commands) {
        command->m_scopeEnabled = ScopeAllows(command->m_scope, context);
        command->Refresh();
    }
    for (const auto &data : m_menus) {
        if (data->decl.scope == TCommandScope::Global)
            continue;
        for (const QPointer<QMenu> &menu : data->built) {
            if (menu)
                menu->menuAction()->setEnabled(ScopeAllows(data->decl.scope, context));
        }
    }
    for (const auto &[scope, widget] : std::as_const(m_scopedWidgets)) {
        if (widget)
            widget->setEnabled(ScopeAllows(scope, context));
    }
}

void TCommandRegistry::SetShortcut(const QString &id, const QKeySequence &key)
{
    if (TCommand *command = Find(id))
        command->m_key = key;
}

void TCommandRegistry::ApplyShortcuts()
{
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
    if (m_reporter)
        m_reporter(context, message);
    else
        qWarning().noquote() << context << ":" << message;
}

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
