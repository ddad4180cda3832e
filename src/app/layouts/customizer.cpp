/*
 * Builds the Customize dialog over a TCommandRegistry and a TDesktop, with three tabs. The first
 * is a checklist that shows or hides toolbars. The second is a tree of menu and toolbar entries:
 * its check boxes set each entry's visibility, and its toolbar entries can be moved. The third is
 * a keyboard page that assigns shortcuts through TDesktop. Tree items find their registry entry by
 * the container, index and id kept in item data roles. After any move or reset, FillItems rebuilds
 * the whole tree and the selection is found again by those values. m_filling stops itemChanged
 * from writing back while the tree is being filled or synced.
 */
#include "app/layouts/customizer.h"

#include "app/layouts/desktop.h"
#include "platform/commands/commandregistry.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

QString PlainCaption(QString caption)
{
    // Doubled ampersands are parked as a placeholder while single ones are removed, so "Save &&
    // &Close" gives "Save & Close".
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption;
}

// What an item of the items page stands for.
enum ItemRole {
    // The roles start at Qt::UserRole so they do not collide with the roles Qt uses itself.
    ContainerRole = Qt::UserRole,  // its menu or toolbar
    EntryRole,                     // the entry's id
    IndexRole,                     // its place there
    ToolbarRole,                   // set on items of toolbars
};

QList<TEntry> EntriesOf(const TCommandRegistry &registry, const QString &container, bool toolbar)
{
    // The index stored in an item refers to the arranged toolbar list or to the menu's entries,
    // depending on which list applies here.
    return toolbar ? registry.ArrangedToolbarEntries(container) : registry.MenuEntries(container);
}

QString EntryCaption(const TCommandRegistry &registry, const TEntry &entry)
{
    // Falls back to the entry's id whenever no caption is found, including for a command or menu
    // the registry does not know.
    switch (entry.kind) {
    case TEntry::Kind::Command:
        if (const TCommand *command = registry.Find(entry.id); command && !command->Caption().isEmpty())
            return PlainCaption(command->Caption());
        break;
    case TEntry::Kind::SubMenu:
        if (const TMenuDecl *menu = registry.FindMenu(entry.id); menu && !menu->caption.isEmpty())
            return PlainCaption(menu->caption);
        break;
    case TEntry::Kind::Separator:
        return QStringLiteral("---- separator ----");
    case TEntry::Kind::Widget:
        // A widget entry takes its caption from the tooltip of the first widget built for it, if
        // there is one.
        if (QWidget *widget = registry.BuiltWidgets(entry.id).value(0); widget && !widget->toolTip().isEmpty())
            return widget->toolTip();
        break;
    }
    return entry.id;
}

} // namespace

Tdlg_customizer::Tdlg_customizer(TDesktop &desktop, TCommandRegistry &registry, const QList<QToolBar *> &toolbars,
                                 QWidget *parent)
    : QDialog(parent),
      m_desktop(desktop),
      m_registry(registry),
      m_commands(new QTreeWidget(this)),
      m_toolbarList(new QListWidget(this)),
      m_items(new QTreeWidget(this)),
      m_moveTarget(new QComboBox(this)),
      m_key(new QKeySequenceEdit(this)),
      m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("SpTBXCustomizer1"));
    setWindowTitle(QStringLiteral("Customize"));
    auto *tabs = new QTabWidget(this);

    // Toolbars: checked ones are shown.
    for (QToolBar *toolbar : toolbars) {
        auto *item = new QListWidgetItem(toolbar->windowTitle(), m_toolbarList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // isVisibleTo(parentWidget()) tells whether the toolbar would show in the window, even
        // while the window itself is hidden.
        item->setCheckState(toolbar->isVisibleTo(parentWidget()) ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject *>(toolbar)));
    }
    // Ticking or unticking a box shows or hides the toolbar at once; nothing waits for Close.
    connect(m_toolbarList, &QListWidget::itemChanged, this, [](QListWidgetItem *item) {
        if (auto *toolbar = qobject_cast<QToolBar *>(item->data(Qt::UserRole).value<QObject *>()))
            toolbar->setVisible(item->checkState() == Qt::Checked);
    });
    tabs->addTab(m_toolbarList, QStringLiteral("Toolbars"));

    // Items of the menus and toolbars.
    auto *itemsPage = new QWidget(this);
    auto *itemsLayout = new QVBoxLayout(itemsPage);
    m_items->setObjectName(QStringLiteral("ItemTree"));
    m_items->setHeaderLabels({QStringLiteral("Shown items")});
    itemsLayout->addWidget(m_items, 1);
    auto *moves = new QHBoxLayout;
    auto *up = new QPushButton(QStringLiteral("Move Up"), itemsPage);
    auto *down = new QPushButton(QStringLiteral("Move Down"), itemsPage);
    auto *moveTo = new QPushButton(QStringLiteral("Move to:"), itemsPage);
    auto *resetItems = new QPushButton(QStringLiteral("Reset"), itemsPage);
    up->setObjectName(QStringLiteral("btnItemUp"));
    down->setObjectName(QStringLiteral("btnItemDown"));
    moveTo->setObjectName(QStringLiteral("btnItemMoveTo"));
    resetItems->setObjectName(QStringLiteral("btnItemsReset"));
    resetItems->setToolTip(QStringLiteral("The selected item's menu or toolbar as the program comes"));
    m_moveTarget->setObjectName(QStringLiteral("cbItemTarget"));
    for (const TToolbarDecl &toolbar : m_registry.Toolbars())
        m_moveTarget->addItem(PlainCaption(toolbar.caption), toolbar.id);
    moves->addWidget(up);
    moves->addWidget(down);
    moves->addWidget(moveTo);
    moves->addWidget(m_moveTarget, 1);
    moves->addWidget(resetItems);
    itemsLayout->addLayout(moves);
    tabs->addTab(itemsPage, QStringLiteral("Items"));
    connect(m_items, &QTreeWidget::itemChanged, this, &Tdlg_customizer::ItemChanged);
    connect(up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(moveTo, &QPushButton::clicked, this,
            [this] { MoveSelectedTo(m_moveTarget->currentData().toString()); });
    connect(resetItems, &QPushButton::clicked, this, [this] { ResetSelected(); });
    // Moves are only offered for real toolbar entries. The Menus and Toolbars headings and the
    // toolbar nodes carry no EntryRole, so the buttons stay disabled for them.
    auto updateMoves = [this, up, down, moveTo] {
        const QTreeWidgetItem *item = m_items->currentItem();
        const bool onToolbar = item && item->data(0, ToolbarRole).toBool() && item->data(0, EntryRole).isValid();
        up->setEnabled(onToolbar);
        down->setEnabled(onToolbar);
        moveTo->setEnabled(onToolbar);
    };
    connect(m_items, &QTreeWidget::currentItemChanged, this, updateMoves);

    // Keys.
    auto *keys = new QWidget(this);
    auto *keysLayout = new QVBoxLayout(keys);
    m_commands->setObjectName(QStringLiteral("ShortcutList"));
    m_commands->setColumnCount(2);
    m_commands->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Shortcut")});
    m_commands->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    keysLayout->addWidget(m_commands, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Shortcut:"), keys));
    row->addWidget(m_key, 1);
    auto *assign = new QPushButton(QStringLiteral("Assign"), keys);
    auto *remove = new QPushButton(QStringLiteral("Remove"), keys);
    auto *reset = new QPushButton(QStringLiteral("Default"), keys);
    row->addWidget(assign);
    row->addWidget(remove);
    row->addWidget(reset);
    keysLayout->addLayout(row);
    m_message->setWordWrap(true);
    keysLayout->addWidget(m_message);
    tabs->addTab(keys, QStringLiteral("Keyboard"));
    connect(assign, &QPushButton::clicked, this, [this] { AssignToSelected(m_key->keySequence()); });
    connect(remove, &QPushButton::clicked, this, [this] { AssignToSelected(QKeySequence()); });
    connect(reset, &QPushButton::clicked, this, [this] {
        // The default key comes from column 1's user data, which Fill stored when it built the
        // row.
        if (QTreeWidgetItem *item = SelectedCommand())
            AssignToSelected(item->data(1, Qt::UserRole).value<QKeySequence>());
    });
    connect(m_commands, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close is wired to accept because every change is applied as it is made.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addWidget(buttons);
    resize(600, 560);
    Fill();
    FillItems();
    // Run once so the move buttons start out disabled while nothing is selected.
    updateMoves();
}

void Tdlg_customizer::Fill()
{
    m_commands->clear();
    // Commands without a category of their own stand under the menu that
    // holds them.
    QHash<QString, QString> menuOf;
    // The lambda walks the menu tree recursively. top is the plain caption of the top-level menu
    // above an entry; it is set when leaving depth 0 and passed down unchanged. A command listed
    // under several menus keeps the first one found.
    std::function<void(const QString &, const QString &, int)> walk = [&](const QString &menu, const QString &top,
                                                                        int depth) {
        if (depth > 8)
            return;
        for (const TEntry &entry : m_registry.MenuEntries(menu)) {
            if (entry.kind == TEntry::Kind::Command && !menuOf.contains(entry.id))
                menuOf.insert(entry.id, top);
            else if (entry.kind == TEntry::Kind::SubMenu)
                walk(entry.id, depth == 0 ? PlainCaption(m_registry.FindMenu(entry.id)->caption).trimmed() : top,
                     depth + 1);
        }
    };
    walk(TCommandRegistry::MenuBar, QString(), 0);

    QMap<QString, QTreeWidgetItem *> categories;
    for (TCommand *command : m_desktop.CustomizableCommands()) {
        QString category = command->Category();
        if (category.isEmpty())
            category = menuOf.value(command->Id());
        if (category.isEmpty())
            category = QStringLiteral("(none)");
        // This is a reference into the map, so a heading created on first use is stored under its
        // category; QMap keeps the headings sorted by name.
        QTreeWidgetItem *&parent = categories[category];
        if (!parent) {
            parent = new QTreeWidgetItem(m_commands, {category});
            // Headings are enabled but not selectable.
            parent->setFlags(Qt::ItemIsEnabled);
        }
        const QString caption = command->Caption().isEmpty() ? command->Id() : PlainCaption(command->Caption());
        auto *item = new QTreeWidgetItem(parent, {caption, command->Shortcut().toString(QKeySequence::NativeText)});
        // Column 0 holds the command id, which heading rows lack; SelectedCommand uses that to
        // tell the two apart.
        item->setData(0, Qt::UserRole, command->Id());
        item->setData(1, Qt::UserRole, command->DefaultShortcut());
        item->setToolTip(0, command->Id());
    }
    m_commands->expandAll();
}

// ---------------------------------------------------------------- items

void Tdlg_customizer::FillItems()
{
    // m_filling is held across the rebuild, because the setCheckState calls in AddItem would
    // otherwise reach ItemChanged and write to the registry.
    m_filling = true;
    m_items->clear();
    auto *menus = new QTreeWidgetItem(m_items, {QStringLiteral("Menus")});
    AddMenuItems(menus, TCommandRegistry::MenuBar, 0);
    auto *toolbars = new QTreeWidgetItem(m_items, {QStringLiteral("Toolbars")});
    for (const TToolbarDecl &toolbar : m_registry.Toolbars()) {
        auto *node = new QTreeWidgetItem(toolbars, {PlainCaption(toolbar.caption)});
        node->setData(0, ContainerRole, toolbar.id);
        node->setData(0, ToolbarRole, true);
        const QList<TEntry> entries = m_registry.ArrangedToolbarEntries(toolbar.id);
        // The node only fixes the range of indices; AddItem reads each entry again from the
        // registry.
        for (int i = 0; i < entries.size(); ++i)
            AddItem(node, toolbar.id, i);
    }
    menus->setExpanded(true);
    toolbars->setExpanded(true);
    m_filling = false;
}

void Tdlg_customizer::AddMenuItems(QTreeWidgetItem *parent, const QString &menu, int depth)
{
    // Declared menus do not nest themselves; the bound is for safety only.
    if (depth > 8)
        return;
    const QList<TEntry> entries = m_registry.MenuEntries(menu);
    for (int i = 0; i < entries.size(); ++i) {
        // Separators are left out of menu branches but kept on toolbars, where they can be moved.
        if (entries[i].kind == TEntry::Kind::Separator)
            continue;
        QTreeWidgetItem *item = AddItem(parent, menu, i);
        // A submenu's item becomes the parent of the submenu's own entries, and keeps its own
        // check box.
        if (entries[i].kind == TEntry::Kind::SubMenu)
            AddMenuItems(item, entries[i].id, depth + 1);
    }
}

QTreeWidgetItem *Tdlg_customizer::AddItem(QTreeWidgetItem *parent, const QString &container, int index)
{
    // Whether the parent is a toolbar node decides which entry list the index refers to.
    const bool toolbar = parent->data(0, ToolbarRole).toBool();
    const TEntry entry = EntriesOf(m_registry, container, toolbar).value(index);
    auto *item = new QTreeWidgetItem(parent, {EntryCaption(m_registry, entry)});
    item->setData(0, ContainerRole, container);
    item->setData(0, EntryRole, entry.id);
    item->setData(0, IndexRole, index);
    item->setData(0, ToolbarRole, toolbar);
    // Separators get no check box, so they cannot be hidden from here.
    if (entry.kind != TEntry::Kind::Separator) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, m_registry.IsShown(container, entry) ? Qt::Checked : Qt::Unchecked);
        if (!m_registry.ShownByDefault(entry))
            item->setToolTip(0, QStringLiteral("Hidden unless a layout shows it"));
    }
    return item;
}

void Tdlg_customizer::ItemChanged(QTreeWidgetItem *item)
{
    // The change is ignored while the tree is being built or synced, and for items that stand for
    // no entry.
    if (m_filling || !item->data(0, EntryRole).isValid())
        return;
    const QString container = item->data(0, ContainerRole).toString();
    const TEntry entry =
        EntriesOf(m_registry, container, item->data(0, ToolbarRole).toBool()).value(item->data(0, IndexRole).toInt());
    // If the registry no longer has this id at the stored index, the change is dropped, so a stale
    // item cannot toggle a different entry.
    if (entry.id != item->data(0, EntryRole).toString())
        return;
    const Qt::CheckState state = item->checkState(0);
    m_registry.SetShown(container, entry, state == Qt::Checked);
    // A menu placed twice is one menu: its other copy in the tree follows.
    m_filling = true;
    // Twins are found among all items by container and index; m_filling keeps their setCheckState
    // calls from re-entering this method.
    for (QTreeWidgetItem *twin : m_items->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive)) {
        if (twin != item && twin->data(0, ContainerRole) == item->data(0, ContainerRole) &&
            twin->data(0, IndexRole) == item->data(0, IndexRole))
            twin->setCheckState(0, state);
    }
    m_filling = false;
}

QTreeWidgetItem *Tdlg_customizer::FindItem(const QString &container, const QString &entry) const
{
    // Returns the first item with both the container and the entry id, or null when none has them.
    for (QTreeWidgetItem *item : m_items->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive)) {
        if (item->data(0, ContainerRole).toString() == container && item->data(0, EntryRole).toString() == entry)
            return item;
    }
    return nullptr;
}

void Tdlg_customizer::SelectItem(const QString &container, const QString &entry, int index)
{
    for (QTreeWidgetItem *item : m_items->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive)) {
        if (item->data(0, ContainerRole).toString() == container && item->data(0, EntryRole).toString() == entry &&
            (index < 0 || item->data(0, IndexRole).toInt() == index)) {
            m_items->setCurrentItem(item);
            m_items->scrollToItem(item);
            return;
        }
    }
}

bool Tdlg_customizer::MoveSelected(int delta)
{
    const QTreeWidgetItem *item = m_items->currentItem();
    if (!item || !item->data(0, ToolbarRole).toBool() || !item->data(0, EntryRole).isValid())
        return false;
    const QString toolbar = item->data(0, ContainerRole).toString();
    const QString entry = item->data(0, EntryRole).toString();
    const int index = item->data(0, IndexRole).toInt();
    const int count = int(m_registry.ArrangedToolbarEntries(toolbar).size());
    // Moving the first item up (index 0, delta -1) or the last item down returns false without
    // touching the registry.
    if (index + delta < 0 || index + delta >= count)
        return false;
    if (!m_registry.MoveToolbarItem(toolbar, index, toolbar, index + delta))
        return false;
    // The tree is rebuilt because the indices of the moved items have changed, and the moved entry
    // is then reselected at its new index.
    FillItems();
    SelectItem(toolbar, entry, index + delta);
    return true;
}

bool Tdlg_customizer::MoveSelectedTo(const QString &toolbar)
{
    const QTreeWidgetItem *item = m_items->currentItem();
    if (!item || !item->data(0, ToolbarRole).toBool() || !item->data(0, EntryRole).isValid() || toolbar.isEmpty())
        return false;
    const QString from = item->data(0, ContainerRole).toString();
    const QString entry = item->data(0, EntryRole).toString();
    // The target's current length is the insert position, so the entry goes to the end of that
    // toolbar.
    const int end = int(m_registry.ArrangedToolbarEntries(toolbar).size());
    if (!m_registry.MoveToolbarItem(from, item->data(0, IndexRole).toInt(), toolbar, end))
        return false;
    FillItems();
    SelectItem(toolbar, entry, -1);
    return true;
}

void Tdlg_customizer::ResetSelected()
{
    const QTreeWidgetItem *item = m_items->currentItem();
    // Toolbar nodes and menu or toolbar entries carry a container and can be reset; the two top
    // headings cannot.
    if (!item || !item->data(0, ContainerRole).isValid())
        return;
    m_registry.ResetArrangement(item->data(0, ContainerRole).toString());
    FillItems();
}

QTreeWidgetItem *Tdlg_customizer::SelectedCommand() const
{
    QTreeWidgetItem *item = m_commands->currentItem();
    // Category headings carry no id in column 0, so they give null here.
    return item && item->data(0, Qt::UserRole).isValid() ? item : nullptr;
}

void Tdlg_customizer::SelectionChanged()
{
    QTreeWidgetItem *item = SelectedCommand();
    // The editor is loaded from the row's displayed text in native format, so it shows the same
    // key as the list.
    m_key->setKeySequence(item ? QKeySequence::fromString(item->text(1), QKeySequence::NativeText) : QKeySequence());
    m_message->clear();
}

bool Tdlg_customizer::AssignToSelected(const QKeySequence &key)
{
    QTreeWidgetItem *item = SelectedCommand();
    if (!item)
        return false;
    const QString id = item->data(0, Qt::UserRole).toString();
    // A non-empty result names the command that already holds the key, and the row is then left as
    // it was.
    const QString owner = m_desktop.AssignShortcut(id, key);
    if (!owner.isEmpty()) {
        QString caption = owner;
        // The owner's caption is looked up among the customizable commands; if none matches, the
        // id itself is shown.
        for (TCommand *command : m_desktop.CustomizableCommands()) {
            if (command->Id() == owner)
                caption = PlainCaption(command->Caption());
        }
        m_message->setText(QStringLiteral("The shortcut %1 is already assigned to \"%2\".")
                               .arg(key.toString(QKeySequence::NativeText), caption));
        return false;
    }
    // Only the row's text changes here; SelectionChanged later reads the key back from this text.
    item->setText(1, key.toString(QKeySequence::NativeText));
    m_message->setText(QString());
    return true;
}

QString Tdlg_customizer::LastMessage() const
{
    return m_message->text();
}
