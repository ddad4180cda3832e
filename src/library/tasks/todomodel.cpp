#include "library/tasks/todomodel.h"

#include <algorithm>

namespace kx::tasks {
namespace {

// True only for top-level item indexes, whose internal id is 0; preview rows always carry a
// nonzero id.
bool IsItemIndex(const QModelIndex &index) { return index.isValid() && index.internalId() == 0; }

// Flattens notes for the single-line table cell; the CRLF pair is replaced first so it becomes one
// space rather than two.
QString OneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

}  // namespace

TTodoModel::TTodoModel(TTodoStore &store, QObject *parent)
    : QAbstractItemModel(parent)
    , m_store(store)
{
}

// Resets without changing any state, so attached views drop their cached indexes and re-read
// counts and data from the store.
void TTodoModel::reload()
{
    beginResetModel();
    endResetModel();
}

void TTodoModel::setPreview(bool on)
{
    if (on == m_preview)
        return;
    // A reset rather than row inserts, because switching preview adds or drops a child row under
    // every item at once.
    beginResetModel();
    m_preview = on;
    endResetModel();
}

int TTodoModel::itemRow(const QModelIndex &index)
{
    if (!index.isValid())
        return -1;
    // A preview row's id is its item row plus one, so id 5 maps back to item row 4; item rows just
    // report their own row.
    return index.internalId() == 0 ? index.row() : int(index.internalId()) - 1;
}

void TTodoModel::store(const QList<TTodoItem> &items)
{
    // Save errors are reported only through the signal; the caller still sends its own model
    // notifications afterwards.
    const SaveResult saved = m_store.setItems(items);
    if (!saved.ok)
        emit saveFailed(saved.error);
}

int TTodoModel::addItem(const TTodoItem &item)
{
    QList<TTodoItem> items = m_store.items();
    const int row = int(items.size());
    // The new row goes at the end. The insert is announced before the store changes, so views see
    // the count go from n to n+1 inside the begin/end pair, and endInsertRows runs whatever the
    // save result.
    beginInsertRows({}, row, row);
    items.append(item);
    store(items);
    endInsertRows();
    return row;
}

void TTodoModel::removeItems(QList<int> rows)
{
    // Sorting in descending order and dropping duplicates keeps the lower row numbers valid after
    // each removal: rows {2, 5, 2} become {5, 2}, so 5 is removed first and then 2.
    std::ranges::sort(rows, std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<TTodoItem> items = m_store.items();
    bool removed = false;
    for (int row : std::as_const(rows)) {
        // Out-of-range rows are skipped silently rather than failing the whole call.
        if (row < 0 || row >= items.size())
            continue;
        beginRemoveRows({}, row, row);
        items.removeAt(row);
        // The shortened list is staged inside each begin/end pair, while the single write waits
        // until after the loop.
        m_store.stageItems(items);
        endRemoveRows();
        removed = true;
    }
    // There is no write and no signal when the list was empty or every requested row was out of
    // range.
    if (!removed)
        return;
    const SaveResult saved = m_store.writeItems();
    if (!saved.ok)
        emit saveFailed(saved.error);
}

bool TTodoModel::setItem(int row, const TTodoItem &item)
{
    if (row < 0 || row >= itemCount())
        return false;
    QList<TTodoItem> items = m_store.items();
    // An unchanged item returns success without a store write or dataChanged.
    if (items[row] == item)
        return true;
    items[row] = item;
    store(items);
    // Covers every column of the item row, since any field may have changed.
    emit dataChanged(index(row, 0), index(row, kTodoColumnCount - 1));
    // With preview on, the notes child row is refreshed too, since it shows the same item's notes.
    if (m_preview) {
        const QModelIndex child = index(0, 0, index(row, 0));
        emit dataChanged(child, child);
    }
    return true;
}

QModelIndex TTodoModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= kTodoColumnCount || row < 0)
        return {};
    // Top-level indexes use id 0; a row past the item count yields an invalid index.
    if (!parent.isValid())
        return row < itemCount() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Only row 0 exists under an item, and only while preview is on; its id encodes the parent's
    // row plus one.
    if (m_preview && IsItemIndex(parent) && row == 0)
        return createIndex(0, column, quintptr(parent.row() + 1));
    return {};
}

QModelIndex TTodoModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The parent is always column 0 of the item row decoded from the child's id.
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int TTodoModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return itemCount();
    // Only column 0 of an item row reports its one preview child, so views hang the tree off the
    // first column.
    return m_preview && IsItemIndex(parent) && parent.column() == 0 ? 1 : 0;
}

int TTodoModel::columnCount(const QModelIndex &) const { return kTodoColumnCount; }

QVariant TTodoModel::data(const QModelIndex &index, int role) const
{
    const int row = itemRow(index);
    if (row < 0 || row >= itemCount())
        return {};
    const TTodoItem &it = item(row);
    // Preview rows answer only three roles: PreviewRole as true, CompletedRole for styling, and
    // the full multi-line notes as display and tooltip in column 0.
    if (!IsItemIndex(index)) {
        if (role == PreviewRole)
            return true;
        if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
            return it.notes;
        if (role == CompletedRole)
            return it.completed();
        return {};
    }
    // Unknown completion becomes -1, which shows as an empty progress cell, sorts before every
    // known value and is turned into 0 for editing.
    const int progress = it.completion.value_or(-1);
    switch (role) {
    case CompletedRole: return it.completed();
    case ProgressRole: return progress;
    case PreviewRole: return false;
    case ImageRole: return it.imageIndex;
    case Qt::CheckStateRole:
        // Only the check box column reports a check state; other columns give an empty variant, so
        // views draw no box there.
        return index.column() == ColComplete ? QVariant(it.completed() ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::ToolTipRole:
        return index.column() == ColNotes || index.column() == ColSubject
                   ? QVariant(index.column() == ColNotes ? it.notes : it.subject)
                   : QVariant();
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColNotes: return OneLine(it.notes);
        case ColPriority: return PriorityText(it.priority);
        case ColSubject: return it.subject;
        case ColProject: return it.project;
        case ColResource: return it.resource;
        case ColStart: return TodoDateText(it.creationDate);
        case ColEnd: return TodoDateText(it.completionDate);
        case ColStatus: return StatusText(it.status);
        case ColProgress: return progress < 0 ? QString() : QStringLiteral("%1%").arg(progress);
        default: return {};
        }
    case Qt::EditRole:
        switch (index.column()) {
        case ColNotes: return it.notes;
        case ColPriority: return int(it.priority);
        case ColSubject: return it.subject;
        case ColProject: return it.project;
        case ColResource: return it.resource;
        case ColStart: return it.creationDate;
        case ColEnd: return it.completionDate;
        case ColStatus: return int(it.status);
        // Editors get 0 for unknown progress rather than -1.
        case ColProgress: return std::max(progress, 0);
        default: return {};
        }
    case SortRole:
        switch (index.column()) {
        case ColImage: return it.imageIndex;
        case ColComplete: return int(it.completed());
        case ColNotes: return it.notes;
        case ColPriority: return int(it.priority);
        case ColSubject: return it.subject;
        case ColProject: return it.project;
        case ColResource: return it.resource;
        // No date sorts before every date.
        case ColStart: return it.creationDate.isValid() ? it.creationDate.toJulianDay() : qint64(-1);
        case ColEnd: return it.completionDate.isValid() ? it.completionDate.toJulianDay() : qint64(-1);
        case ColStatus: return int(it.status);
        case ColProgress: return progress;
        default: return {};
        }
    default: return {};
    }
}

bool TTodoModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only item rows are editable; preview rows and rows past the end are refused.
    if (!IsItemIndex(index) || index.row() >= itemCount())
        return false;
    TTodoItem it = item(index.row());
    // Ticking marks the item completed at 100 percent. Unticking a completed item keeps its
    // completion value and picks InProgress when that value is above 0, else NotStarted. An item
    // unticked right after ticking (completion 100) therefore becomes InProgress.
    if (role == Qt::CheckStateRole && index.column() == ColComplete) {
        const bool done = value.toInt() == Qt::Checked;
        if (done) {
            it.status = TTodoStatus::Completed;
            it.completion = 100;
        } else if (it.completed()) {
            it.status = it.completion.value_or(0) > 0 ? TTodoStatus::InProgress : TTodoStatus::NotStarted;
        }
        return setItem(index.row(), it);
    }
    if (role != Qt::EditRole)
        return false;
    switch (index.column()) {
    case ColNotes: it.notes = value.toString(); break;
    case ColPriority: {
        const int i = value.toInt();
        // Priority and status are accepted only as indexes into their text lists, so an
        // out-of-range number returns false and leaves the item unchanged.
        if (i < 0 || i >= PriorityTexts().size())
            return false;
        it.priority = TTodoPriority(i);
        break;
    }
    case ColSubject: it.subject = value.toString(); break;
    case ColProject: it.project = value.toString(); break;
    case ColResource: it.resource = value.toString(); break;
    case ColStart: it.creationDate = value.toDate(); break;
    case ColEnd: it.completionDate = value.toDate(); break;
    case ColStatus: {
        const int i = value.toInt();
        if (i < 0 || i >= StatusTexts().size())
            return false;
        it.status = TTodoStatus(i);
        break;
    }
    // Progress is clamped, so 150 is stored as 100 and -5 as 0.
    case ColProgress: it.completion = std::clamp(value.toInt(), 0, 100); break;
    default: return false;
    }
    return setItem(index.row(), it);
}

Qt::ItemFlags TTodoModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Preview rows can be clicked but not selected or edited.
    if (!IsItemIndex(index))
        return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The completion column is toggled through its check box, the picture column is read-only and
    // every other column is editable in place.
    if (index.column() == ColComplete)
        flags |= Qt::ItemIsUserCheckable;
    else if (index.column() != ColImage)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TTodoModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kTodoColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return TodoColumnCaptions().at(section);
    // Only the check box column has a header tooltip, spelling out what the narrow column means.
    if (role == Qt::ToolTipRole && section == ColComplete)
        return QStringLiteral("Completed");
    return {};
}

}  // namespace kx::tasks
