/*
 * Shows one remote folder as a four-column table model that two views share, a tree for the
 * details style and a list view for the icon and list styles, stacked so that only one is visible
 * while both use the same selection model. Each entry's record keeps a small icon index:
 * IconIndexFor turns a name into a key string kept in a shared list, and TFtpIcons::Icon turns the
 * index back into a themed icon and caches it. AddEntry feeds rows in and keeps file, folder and
 * byte counters, which Clear leaves as they are. The view's event filter turns Enter, key releases
 * and drops of local files into signals, and in-place renames go out as requests because the model
 * never changes a caption itself. The folder combo and the read-only log pane complete the
 * browser's visible parts.
 */
#include "ftp/ui/ftplistview.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

// ------------------------------------------------------------ icons

namespace {

// Guards g_iconNames, which IconIndexFor extends and TFtpIcons::Icon reads.
std::mutex g_iconNamesLock;
// Keys are only ever appended, so an index once handed out keeps naming the same key.
QStringList g_iconNames; // index -> "folder", "" (a file) or "icon|generic icon"

// Folders get the key "folder", files with a known extension get "icon|generic icon", and every
// other file gets the empty key; equal keys share one index, so two files with the same extension
// get the same index.
int IconIndexFor(const QString &name, bool isFolder)
{
    QString key;
    if (isFolder) {
        key = QStringLiteral("folder");
    } else {
        // Built once per program; matching uses only the extension, so no file content is read.
        static const QMimeDatabase database;
        // The dot must exist and not be the last character: "readme" and "archive." keep the empty
        // key, while "a.tar.gz" is looked up by ".gz".
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0 && dot + 1 < name.size()) {
            // The "x" gives names like ".profile", where the dot is at 0, a base name, so the
            // lookup sees "x.profile".
            const QMimeType type =
                database.mimeTypeForFile(QStringLiteral("x") + name.mid(dot), QMimeDatabase::MatchExtension);
            // An extension that only matches the default type is treated like a file without one,
            // the empty key.
            if (type.isValid() && !type.isDefault())
                key = type.iconName() + u'|' + type.genericIconName();
        }
    }
    // The search and the append happen under one lock, so the same key cannot be added twice.
    std::lock_guard guard(g_iconNamesLock);
    qsizetype index = g_iconNames.indexOf(key);
    if (index < 0) {
        g_iconNames.append(key);
        index = g_iconNames.size() - 1;
    }
    return int(index);
}

} // namespace

// Every list view's constructor calls this; call_once registers the index function only on the
// first call.
void TFtpIcons::Install()
{
    static std::once_flag once;
    std::call_once(once, [] { SetFtpIconIndexFunction(&IconIndexFor); });
}

// Icons are cached by index; since an index never changes its key, a cached icon stays correct.
QIcon TFtpIcons::Icon(int index)
{
    static QHash<int, QIcon> cache;
    if (const auto it = cache.constFind(index); it != cache.constEnd())
        return *it;
    QString key;
    {
        std::lock_guard guard(g_iconNamesLock);
        // value() yields an empty key for an unknown index, which shows the plain file icon.
        key = g_iconNames.value(index);
    }
    QStyle *style = QApplication::style();
    const QIcon file = style->standardIcon(QStyle::SP_FileIcon);
    QIcon icon;
    // Each branch falls back: the theme's folder icon or the style's folder icon; for typed files
    // the specific theme icon, then the generic one, then the style's file icon.
    if (key == u"folder") {
        icon = QIcon::fromTheme(QStringLiteral("folder"), style->standardIcon(QStyle::SP_DirIcon));
    } else if (key.isEmpty()) {
        icon = file;
    } else {
        // For a key "a|b" the specific name is "a" and the generic name "b".
        const QString specific = key.section(u'|', 0, 0);
        const QString generic = key.section(u'|', 1);
        icon = QIcon::fromTheme(specific, QIcon::fromTheme(generic, file));
    }
    cache.insert(index, icon);
    return icon;
}

// ------------------------------------------------------------ model

int TFtpListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

// A flat table: only the invisible root has columns.
int TFtpListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

// Rows past the end give an empty value instead of failing.
QVariant TFtpListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const TFtpListItem &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // The other columns read subItems shifted by one: ColSize (1) shows subItems[0]; a missing
        // text shows as empty.
        return index.column() == ColName ? item.caption : item.subItems.value(index.column() - 1);
    case Qt::EditRole:
        // Only the name is offered to an in-place editor.
        return index.column() == ColName ? QVariant(item.caption) : QVariant();
    case Qt::DecorationRole:
        return index.column() == ColName ? QVariant(TFtpIcons::Icon(item.data.ImageIndex)) : QVariant();
    case Qt::TextAlignmentRole:
        // Sizes are right-aligned, as is the size header below.
        if (index.column() == ColSize)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TFtpListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return m_headers[section];
    if (role == Qt::TextAlignmentRole && section == ColSize)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// A name becomes editable only when the list is not read-only and the row is not the parent entry.
Qt::ItemFlags TFtpListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == ColName && m_editable && !IsParentEntry(m_items.at(index.row()).data))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TFtpListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != ColName)
        return false;
    // Read before the signal, so the receiver gets the name the row had when editing ended.
    const QString oldName = m_items.at(index.row()).caption;
    emit renameRequested(index.row(), oldName, value.toString());
    return false; // the row changes once the server has renamed the entry
}

void TFtpListModel::Clear()
{
    // An empty model skips the reset, so no modelReset and hence no listChanged is sent.
    if (m_items.isEmpty())
        return;
    beginResetModel();
    m_items.clear();
    endResetModel();
}

void TFtpListModel::Add(TFtpListItem item)
{
    const int row = int(m_items.size());
    // Insert notifications rather than a reset keep the current selection in both views.
    beginInsertRows({}, row, row);
    m_items.append(std::move(item));
    endInsertRows();
}

void TFtpListModel::Sort(TFtpSortKey key, bool descending)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // order lists, for each new place, the old row; newRowOf inverts it, so order [2,0,1] gives
    // newRowOf [1,2,0], meaning old row 0 moves to place 1.
    const QList<int> order = FtpSortOrder(m_items, key, descending);
    QList<int> newRowOf(order.size());
    QList<TFtpListItem> sorted;
    sorted.reserve(order.size());
    for (int place = 0; place < order.size(); ++place) {
        sorted.append(m_items.at(order.at(place)));
        newRowOf[order.at(place)] = place;
    }
    m_items = std::move(sorted);
    // The persistent indexes still carry the old row numbers here, which newRowOf maps to the new
    // ones, so selection and current item follow their entries.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(this->index(newRowOf.value(index.row()), index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFtpListModel::SetItem(int row, TFtpListItem item)
{
    // Out-of-range rows are ignored; otherwise every column of the row is reported changed.
    if (row < 0 || row >= m_items.size())
        return;
    m_items[row] = std::move(item);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TFtpListModel::SetHeaders(const std::array<QString, ColumnCount> &headers)
{
    m_headers = headers;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

// ------------------------------------------------------------ list view

TFtpListView::TFtpListView(QWidget *parent)
    : QWidget(parent)
    , m_model(new TFtpListModel(this))
    , m_selection(new QItemSelectionModel(m_model, this))
    , m_stack(new QStackedWidget(this))
    , m_details(new QTreeView(m_stack))
    , m_icons(new QListView(m_stack))
{
    // Installed before any row can ask for an icon index.
    TFtpIcons::Install();
    setObjectName(QStringLiteral("InternalListView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    m_model->SetHeaders({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date"), QStringLiteral("Type")});
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setUniformRowHeights(true);
    m_details->setAllColumnsShowFocus(true);
    m_details->header()->setStretchLastSection(false);
    m_details->header()->setSectionsClickable(true);
    m_details->header()->setSectionsMovable(false);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setMovement(QListView::Static);
    // Both views get the same model and selection, so switching the style keeps the selection.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_details), static_cast<QAbstractItemView *>(m_icons)})
        SetupView(view);
    m_stack->addWidget(m_details);
    m_stack->addWidget(m_icons);
    m_stack->setCurrentWidget(m_details);

    connect(m_details->header(), &QHeaderView::sectionClicked, this, &TFtpListView::ColumnClick);
    // A selection change counts as a change of the list too, so both signals go out.
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] {
        emit listChanged();
        emit selectionChanged();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFtpListView::listChanged);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TFtpListView::listChanged);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TFtpListView::listChanged);
    connect(m_model, &TFtpListModel::renameRequested, this, &TFtpListView::renameRequested);
    // The list starts read-only, with no edit triggers.
    SetReadOnly(true);
}

void TFtpListView::SetupView(QAbstractItemView *view)
{
    view->setModel(m_model);
    view->setSelectionModel(m_selection);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key events arrive at the view itself, drags and drops at its viewport, so both are filtered.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    view->viewport()->setAcceptDrops(true);
    view->setDragDropMode(QAbstractItemView::DropOnly);
    // A double click on empty space gives an invalid index and activates nothing.
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit itemActivated();
    });
    // No menu pops up until SetPopupMenu has been given one.
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
        if (m_popup)
            m_popup->popup(view->viewport()->mapToGlobal(pos));
    });
}

QAbstractItemView *TFtpListView::CurrentView() const
{
    return m_style == Details ? static_cast<QAbstractItemView *>(m_details) : static_cast<QAbstractItemView *>(m_icons);
}

void TFtpListView::Clear()
{
    m_model->Clear();
    m_state = TFtpSelectionState();
}

void TFtpListView::AddEntry(const FtpListEntry &entry)
{
    std::optional<TFtpListItem> item = MakeFtpListItem(entry);
    if (!item)
        return;
    if (item->data.IsDirectory) {
        // Entries that MakeFtpListItem rejects are not counted; folders add no bytes.
        ++m_folderCount;
    } else {
        ++m_fileCount;
        m_totalBytes += item->data.Size;
    }
    m_model->Add(std::move(*item));
}

// The parent entry is not counted among files or folders.
void TFtpListView::AddParentEntry() { m_model->Add(MakeParentListItem()); }

QMenu *TFtpListView::BuildViewMenu(QWidget *owner)
{
    auto *menu = new QMenu(QStringLiteral("View"), owner);
    menu->menuAction()->setStatusTip(QStringLiteral("Change view style"));
    menu->menuAction()->setToolTip(QStringLiteral("Change view style"));
    auto *group = new QActionGroup(menu);
    const std::array<std::pair<QString, ViewStyle>, 4> styles{{{QStringLiteral("Large icons"), LargeIcons},
                                                               {QStringLiteral("Small icons"), SmallIcons},
                                                               {QStringLiteral("List"), List},
                                                               {QStringLiteral("Details"), Details}}};
    for (const auto &[caption, style] : styles) {
        QAction *action = menu->addAction(caption);
        action->setCheckable(true);
        // Details starts checked, matching the default style; the group keeps one style checked.
        action->setChecked(style == Details);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, style, action] {
            SetViewStyle(style);
            action->setChecked(true);
        });
    }
    return menu;
}

QMenu *TFtpListView::BuildOrderMenu(QWidget *owner)
{
    auto *menu = new QMenu(QStringLiteral("Order"), owner);
    menu->menuAction()->setStatusTip(QStringLiteral("Change order"));
    menu->menuAction()->setToolTip(QStringLiteral("Change order"));
    auto *group = new QActionGroup(menu);
    const std::array<std::pair<QString, TFtpSortKey>, 4> keys{{{QStringLiteral("by Name"), TFtpSortKey::Name},
                                                               {QStringLiteral("by Size"), TFtpSortKey::Size},
                                                               {QStringLiteral("by Date"), TFtpSortKey::Date},
                                                               {QStringLiteral("by Type"), TFtpSortKey::Type}}};
    for (const auto &[caption, key] : keys) {
        QAction *action = menu->addAction(caption);
        action->setCheckable(true);
        action->setChecked(key == TFtpSortKey::Name);
        group->addAction(action);
        // Picking an order uses that key's remembered direction and, unlike a header click, never
        // flips it.
        connect(action, &QAction::triggered, this, [this, key, action] {
            SetSortKey(key);
            action->setChecked(true);
            SortItems();
        });
    }
    return menu;
}

void TFtpListView::SetViewStyle(ViewStyle style)
{
    m_style = style;
    // Details only needs its page shown; every other style reconfigures the one list view.
    if (style == Details) {
        m_stack->setCurrentWidget(m_details);
        return;
    }
    // List lays items top to bottom in wrapping columns; both icon styles flow left to right.
    m_icons->setViewMode(style == List ? QListView::ListMode : QListView::IconMode);
    m_icons->setFlow(style == List ? QListView::TopToBottom : QListView::LeftToRight);
    m_icons->setWrapping(true);
    const int size = style == LargeIcons ? 32 : 16;
    m_icons->setIconSize(QSize(size, size));
    // Large icons sit in a 96 by 64 grid; QSize() removes the grid for the other styles.
    m_icons->setGridSize(style == LargeIcons ? QSize(96, 64) : QSize());
    m_icons->setModelColumn(TFtpListModel::ColName);
    m_stack->setCurrentWidget(m_icons);
}

void TFtpListView::ApplyColumns(bool connected, const TOptionsView &options)
{
    // Width rules: without AutoWidth 150 pixels; with it, fit to contents when connected, else the
    // header's own size hint.
    auto width = [&](int column) {
        if (!options.AutoWidth)
            m_details->setColumnWidth(column, 150);
        else if (connected)
            m_details->resizeColumnToContents(column);
        else
            m_details->setColumnWidth(column, m_details->header()->sectionSizeHint(column));
    };
    // Returns the visibility so widths are only set on shown columns.
    auto show = [&](int column, bool visible) {
        m_details->setColumnHidden(column, !visible);
        return visible;
    };
    show(TFtpListModel::ColName, true);
    width(TFtpListModel::ColName);
    // The size column, when shown, always gets 100 pixels whatever AutoWidth says.
    if (show(TFtpListModel::ColSize, options.VisibleColumns.testFlag(vcSize)))
        m_details->setColumnWidth(TFtpListModel::ColSize, 100);
    if (show(TFtpListModel::ColDate, options.VisibleColumns.testFlag(vcDate)))
        width(TFtpListModel::ColDate);
    if (show(TFtpListModel::ColType, options.VisibleColumns.testFlag(vcType)))
        width(TFtpListModel::ColType);
}

QList<int> TFtpListView::SelectedRows() const
{
    QList<int> rows;
    // One index per fully selected row; sorted because the selection keeps the order of clicks.
    for (const QModelIndex &index : m_selection->selectedRows(TFtpListModel::ColName))
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<const TFtpListItem *> TFtpListView::SelectedItems() const
{
    QList<const TFtpListItem *> items;
    // The pointers point into the model's list and hold only until that list next changes.
    for (int row : SelectedRows())
        items.append(&m_model->Item(row));
    return items;
}

TFtpSelectionNames TFtpListView::CollectSelection() const { return CollectFtpSelection(SelectedItems()); }

const TFtpSelectionState &TFtpListView::UpdateSelectionState()
{
    // Recomputed and cached; SelectionState returns the cached value without recomputing.
    m_state = FtpSelectionState(SelectedItems());
    return m_state;
}

void TFtpListView::SetSortKey(TFtpSortKey key) { m_sortKey = key; }

// The direction is remembered per key, so each key keeps its own.
void TFtpListView::SortItems() { m_model->Sort(m_sortKey, m_descending[int(m_sortKey)]); }

void TFtpListView::ColumnClick(int column)
{
    static constexpr std::array<TFtpSortKey, 4> kKeys{TFtpSortKey::Name, TFtpSortKey::Size, TFtpSortKey::Date,
                                                      TFtpSortKey::Type};
    if (column < 0 || column >= int(kKeys.size()))
        return;
    const TFtpSortKey key = kKeys[column];
    // A click on the current key's column flips its direction; a click on another column switches
    // key and keeps that key's stored direction, so Size then Size again sorts ascending and then
    // descending.
    if (m_sortKey == key)
        m_descending[int(key)] = !m_descending[int(key)];
    else
        m_sortKey = key;
    SortItems();
}

void TFtpListView::SetReadOnly(bool readOnly)
{
    m_model->SetEditable(!readOnly);
    // When editable, editing starts by the platform's edit key or by clicking an already selected
    // item.
    const auto triggers = readOnly ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked;
    m_details->setEditTriggers(triggers);
    m_icons->setEditTriggers(triggers);
}

void TFtpListView::EditRow(int row)
{
    QAbstractItemView *view = CurrentView();
    const QModelIndex index = m_model->index(row, TFtpListModel::ColName);
    if (!index.isValid() || !(m_model->flags(index) & Qt::ItemIsEditable))
        return;
    // Made current first, so the editor opens on that row in the visible view.
    view->setCurrentIndex(index);
    view->edit(index);
}

void TFtpListView::SetDropsAccepted(bool accepted) { m_dropsAccepted = accepted; }

void TFtpListView::SetBusyLook(bool busy)
{
    // Only the stack is disabled; the wait cursor is set on the whole panel.
    m_stack->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

bool TFtpListView::Editing(QObject *view)
{
    // The in-place editor is a child of the view that has the focus.
    auto *itemView = qobject_cast<QAbstractItemView *>(view);
    QWidget *focus = QApplication::focusWidget();
    // True when the focus sits inside the view but is neither the view nor its viewport, which is
    // where the in-place editor lives.
    return itemView && focus && focus != itemView && focus != itemView->viewport() && itemView->isAncestorOf(focus);
}

bool TFtpListView::eventFilter(QObject *watched, QEvent *event)
{
    // Tells the viewports, which get drags and drops, from the views, which get keys.
    const bool viewport = watched == m_details->viewport() || watched == m_icons->viewport();
    switch (event->type()) {
    case QEvent::KeyPress:
        // While a name is edited in place its editor has the keys: the
        // Enter that ends the edit reaches the list too, and must not open
        // the item under its old name.
        if (!viewport && !Editing(watched)) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Both Return and the keypad's Enter activate; the key is consumed so the view does
            // not also handle it.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                emit itemActivated();
                return true;
            }
        }
        break;
    case QEvent::KeyRelease:
        // Auto-repeated releases are skipped, so holding a key sends one release.
        if (!viewport && !Editing(watched) && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
            emit keyReleased(static_cast<QKeyEvent *>(event)->key());
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (viewport) {
            auto *drag = static_cast<QDropEvent *>(event);
            // A drag is accepted only if at least one of its URLs is a local file and drops are
            // allowed.
            const bool files = drag->mimeData()->hasUrls() &&
                               std::any_of(drag->mimeData()->urls().cbegin(), drag->mimeData()->urls().cend(),
                                           [](const QUrl &url) { return url.isLocalFile(); });
            if (m_dropsAccepted && files)
                drag->acceptProposedAction();
            else
                drag->ignore();
            // Consumed either way, so the view's own drop handling never runs.
            return true;
        }
        break;
    case QEvent::Drop:
        if (viewport) {
            auto *drop = static_cast<QDropEvent *>(event);
            QStringList paths;
            // Non-local URLs are left out, so a mixed drop passes only the local paths.
            for (const QUrl &url : drop->mimeData()->urls()) {
                if (url.isLocalFile())
                    paths.append(url.toLocalFile());
            }
            if (!m_dropsAccepted || paths.isEmpty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            // After the drag has ended, so the browser's questions do not
            // run inside the drag's own loop.
            QMetaObject::invokeMethod(this, [this, paths] { emit filesDropped(paths); }, Qt::QueuedConnection);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------ panels

TDirectoryPanel::TDirectoryPanel(QWidget *parent) : QWidget(parent), m_combo(new QComboBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    m_combo->setEditable(true);
    // Typed text is never added by Enter; SetDirectory adds folders itself.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_combo);
    // The line edit gets the keys while typing, so it is filtered as well as the combo.
    m_combo->installEventFilter(this);
    if (m_combo->lineEdit())
        m_combo->lineEdit()->installEventFilter(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString TDirectoryPanel::GetDirectory() const { return m_combo->currentText(); }

void TDirectoryPanel::SetDirectory(const QString &path)
{
    m_combo->setEditText(path);
    // An empty path is shown but not added to the history.
    if (path.isEmpty())
        return;
    for (int i = 0; i < m_combo->count(); ++i) {
        // Case-insensitive, so "/Pub" is not added when "/pub" is already listed.
        if (m_combo->itemText(i).compare(path, Qt::CaseInsensitive) == 0)
            return;
    }
    // Blocked so adding the folder sends no index-change signals; the text is set again in case
    // adding changed it.
    const QSignalBlocker blocker(m_combo);
    m_combo->addItem(path);
    m_combo->setEditText(path);
}

QStringList TDirectoryPanel::History() const
{
    QStringList items;
    for (int i = 0; i < m_combo->count(); ++i)
        items.append(m_combo->itemText(i));
    return items;
}

void TDirectoryPanel::SetHistory(const QStringList &folders)
{
    // Clearing the combo would wipe the typed text, so it is kept and put back.
    const QString text = m_combo->currentText();
    const QSignalBlocker blocker(m_combo);
    m_combo->clear();
    m_combo->addItems(folders);
    m_combo->setEditText(text);
}

bool TDirectoryPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Releases from the combo or its editor are passed on as signals, not consumed.
    if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent *>(event)->isAutoRepeat() &&
        (watched == m_combo || watched == m_combo->lineEdit())) {
        emit keyReleased(static_cast<QKeyEvent *>(event)->key());
    }
    return QWidget::eventFilter(watched, event);
}

TCenterPanel::TCenterPanel(QWidget *parent) : QWidget(parent)
{
    // A zero-margin vertical layout for whatever is placed in it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TLogPanel::TLogPanel(QWidget *parent) : QWidget(parent), m_memo(new QPlainTextEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
    m_memo->setReadOnly(true);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Beyond 5000 lines the oldest are dropped.
    m_memo->setMaximumBlockCount(5000);
    resize(width(), 50);
}

void TLogPanel::AddLine(const QString &text)
{
    m_memo->appendPlainText(text);
    // Each new line scrolls the pane to the bottom.
    m_memo->verticalScrollBar()->setValue(m_memo->verticalScrollBar()->maximum());
}

void TLogPanel::Clear() { m_memo->clear(); }
