/*
 * Shows the bug list held by TTaskLists either as a report table or as a list view, stacked in one
 * place. Both views share one table model and one selection model, so switching style keeps the
 * selection. The model reads rows straight from the lists' bug store on every call. Menu actions,
 * double clicks and Enter go through the page's handlers: they change the store, call Changed to
 * reset the model and reselect the affected rows, and finally pass the save result to
 * ReportSaveFailure.
 */
#include "library/tasks/ui/bugpage.h"

#include "services/mainroutines.h"
#include "documents/mainservices.h"
#include "library/tasks/buglist.h"
#include "library/tasks/ui/tasklists.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace kx::tasks {

// ---------------------------------------------------------------- model

TBugTableModel::TBugTableModel(TTaskLists &lists, QObject *parent)
    : QAbstractTableModel(parent)
    , m_lists(lists)
{
}

// Resets without changing any state, so views re-read the bug store after it changed.
void TBugTableModel::Reset()
{
    beginResetModel();
    endResetModel();
}

int TBugTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : m_lists.Bugs().count();
}

int TBugTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kBugFieldCount; }

QVariant TBugTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lists.Bugs().count())
        return {};
    const QStringList &row = m_lists.Bugs().rows().at(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // Missing fields read as empty text; the cell shows newlines as spaces while the tooltip
        // keeps the full text.
        QString text = row.value(index.column());
        if (role == Qt::DisplayRole)
            text.replace(u'\n', u' ');
        return text;
    }
    if (role == Qt::DecorationRole && index.column() == 0) {
        // Loaded once on first use. Only column 0 carries it, which is the column the list view
        // shows.
        static const QIcon icon = QIcon::fromTheme(QStringLiteral("dialog-warning"));
        return icon;
    }
    return {};
}

QVariant TBugTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return BugColumnCaptions().value(section);
    return {};
}

// ---------------------------------------------------------------- page

TBugPage::TBugPage(TTaskLists &lists, QWidget *parent)
    : QWidget(parent)
    , m_lists(lists)
{
    setObjectName(QStringLiteral("tab_bug"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_model = new TBugTableModel(lists, this);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    m_table = new QTableView(m_stack);
    m_table->setObjectName(QStringLiteral("lvBug"));
    m_table->setModel(m_model);
    // Whole rows are selected, several at once; editing happens only through the dialog.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Row height follows the font with 6 pixels to spare.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setDefaultSectionSize(100);
    m_table->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_stack->addWidget(m_table);

    m_icons = new QListView(m_stack);
    m_icons->setObjectName(QStringLiteral("lvBugIcons"));
    m_icons->setModel(m_model);
    // Sharing the table's selection model keeps one selection across both views, so SelectedRows
    // can read it through the table even while the list view is showing.
    m_icons->setSelectionModel(m_table->selectionModel());
    m_icons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_icons->setResizeMode(QListView::Adjust);
    m_stack->addWidget(m_icons);

    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_table), static_cast<QAbstractItemView *>(m_icons)}) {
        view->installEventFilter(this);
        // Keys reach the view itself, while mouse clicks and context menus arrive at its viewport,
        // so both are filtered.
        view->viewport()->installEventFilter(this);
    }
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, &TBugPage::lvBugColumnClick);
    // After the bug list reloads, the model resets so stale rows are not shown.
    connect(&m_lists, &TTaskLists::bugsReloaded, this, [this] { m_model->Reset(); });
    BuildMenu();
}

void TBugPage::BuildMenu()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupBug"));
    btn_bug_new = m_popup->addAction(QStringLiteral("New Bug Item..."), this, &TBugPage::btn_bug_newClick);
    btn_bug_edit = m_popup->addAction(QStringLiteral("Edit..."), this, &TBugPage::btn_bug_editClick);
    btn_bug_open = m_popup->addAction(QStringLiteral("Open File(s)..."), this, &TBugPage::btn_bug_openClick);
    btn_bug_remove = m_popup->addAction(QStringLiteral("Remove"), this, &TBugPage::btn_bug_removeClick);
    m_popup->addSeparator();
    QMenu *exportMenu = m_popup->addMenu(QStringLiteral("Export List"));
    btn_bug_export = exportMenu->addAction(QStringLiteral("XML..."), this, &TBugPage::btn_bug_exportClick);
    QMenu *options = m_popup->addMenu(QStringLiteral("O&ptions"));
    // The group makes the two double-click choices exclusive.
    auto *doubleClick = new QActionGroup(this);
    btn_bug_dbclick_open = options->addAction(QStringLiteral("Open File"));
    btn_bug_dbclick_edit = options->addAction(QStringLiteral("Edit Bug Item"));
    for (QAction *a : {btn_bug_dbclick_open, btn_bug_dbclick_edit}) {
        a->setCheckable(true);
        doubleClick->addAction(a);
    }
    IMainServices &services = m_lists.Services();
    // Only the open setting is read; edit is checked whenever open is not, so an unset setting
    // means a double click edits.
    btn_bug_dbclick_open->setChecked(services.SettingChecked(QStringLiteral("btn_bug_dbclick_open")));
    btn_bug_dbclick_edit->setChecked(!btn_bug_dbclick_open->isChecked());
    // Both flags are written after each choice, so the stored pair always matches the checked
    // action.
    connect(doubleClick, &QActionGroup::triggered, this, [this, &services] {
        services.SetSetting(QStringLiteral("btn_bug_dbclick_open"), btn_bug_dbclick_open->isChecked());
        services.SetSetting(QStringLiteral("btn_bug_dbclick_edit"), btn_bug_dbclick_edit->isChecked());
    });
    options->addSeparator();
    btn_bug_grid = options->addAction(QStringLiteral("Grid"));
    btn_bug_grid->setCheckable(true);
    btn_bug_grid->setChecked(true);
    // The grid option acts on the report table only.
    connect(btn_bug_grid, &QAction::toggled, m_table, &QTableView::setShowGrid);
    QMenu *view = options->addMenu(QStringLiteral("View"));
    auto *styles = new QActionGroup(this);
    ViewTiles = view->addAction(QStringLiteral("&Tiles"));
    ViewList = view->addAction(QStringLiteral("&List"));
    ViewIcons = view->addAction(QStringLiteral("&Icons"));
    ViewReport = view->addAction(QStringLiteral("&Report"));
    const std::pair<QAction *, ViewStyle> styleItems[] = {
        {ViewTiles, ViewStyle::Tiles}, {ViewList, ViewStyle::List}, {ViewIcons, ViewStyle::Icons}, {ViewReport, ViewStyle::Report}};
    // Each style action calls SetViewStyle with its own style, and the group keeps one of them
    // checked.
    for (const auto &[action, style] : styleItems) {
        action->setCheckable(true);
        styles->addAction(action);
        connect(action, &QAction::triggered, this, [this, style] { SetViewStyle(style); });
    }
    // Report is the starting style, matching the stack's first page.
    ViewReport->setChecked(true);
    m_popup->addSeparator();
    btn_bug_moveup = m_popup->addAction(QStringLiteral("Move Up"), this, &TBugPage::btn_bug_moveupClick);
    btn_bug_down = m_popup->addAction(QStringLiteral("Move Down"), this, &TBugPage::btn_bug_downClick);
    // Enabled states are worked out each time the menu opens.
    connect(m_popup, &QMenu::aboutToShow, this, &TBugPage::PopupBugPopup);
}

QMenu *TBugPage::PopupBug()
{
    // Refreshes the enabled states before handing the menu back.
    PopupBugPopup();
    return m_popup;
}

void TBugPage::PopupBugPopup()
{
    // Edit, open, remove and both moves need a selection; new and export stay enabled.
    const bool selected = !SelectedRows().isEmpty();
    for (QAction *a : {btn_bug_remove, btn_bug_edit, btn_bug_open, btn_bug_moveup, btn_bug_down})
        a->setEnabled(selected);
}

void TBugPage::SetViewStyle(ViewStyle style)
{
    m_style = style;
    // Report shows the table; the other three styles reuse the list view with different settings.
    if (style == ViewStyle::Report) {
        m_stack->setCurrentWidget(m_table);
        ViewReport->setChecked(true);
        return;
    }
    const int large = 32;
    const int small = 16;
    // List stacks 16-pixel icons top to bottom with no fixed grid. Icons lays 16-pixel icons left
    // to right in 96 by 40 cells. Tiles uses 32-pixel icons in 96 by 64 cells.
    m_icons->setViewMode(style == ViewStyle::List ? QListView::ListMode : QListView::IconMode);
    m_icons->setFlow(style == ViewStyle::List ? QListView::TopToBottom : QListView::LeftToRight);
    m_icons->setWrapping(true);
    m_icons->setIconSize(QSize(style == ViewStyle::Tiles ? large : small, style == ViewStyle::Tiles ? large : small));
    m_icons->setGridSize(style == ViewStyle::Tiles ? QSize(96, 64) : (style == ViewStyle::Icons ? QSize(96, 40) : QSize()));
    (style == ViewStyle::Tiles ? ViewTiles : style == ViewStyle::List ? ViewList : ViewIcons)->setChecked(true);
    m_stack->setCurrentWidget(m_icons);
}

QList<int> TBugPage::SelectedRows() const
{
    QList<int> rows;
    // Only rows selected in column 0 are counted; sorting puts the topmost first, which edit,
    // single open and move rely on.
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows(0))
        rows.append(index.row());
    std::ranges::sort(rows);
    return rows;
}

void TBugPage::SelectRows(const QList<int> &rows)
{
    QItemSelectionModel *selection = m_table->selectionModel();
    // The old selection is cleared first; rows that no longer exist give invalid indexes and are
    // skipped.
    selection->clearSelection();
    for (int row : rows) {
        const QModelIndex index = m_model->index(row, 0);
        if (index.isValid())
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!rows.isEmpty()) {
        const QModelIndex current = m_model->index(rows.first(), 0);
        // The first row becomes current without changing the selection and is scrolled into view.
        selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        m_table->scrollTo(current);
    }
}

void TBugPage::Changed(const QList<int> &select)
{
    // A reset drops the selection, so the rows to show as selected are restored right after.
    m_model->Reset();
    SelectRows(select);
}

void TBugPage::btn_bug_newClick()
{
    // An empty row with one slot per field; a cancelled dialog adds nothing.
    QStringList row(kBugFieldCount);
    if (!TTaskLists::Dialogs().editBug(this, row, m_lists.ProjectTitles()))
        return;
    const SaveResult saved = m_lists.Bugs().add(row);
    // The new row is taken to be the last one and is selected; the view is refreshed before the
    // save result is reported.
    Changed({m_lists.Bugs().count() - 1});
    m_lists.ReportSaveFailure(this, saved);
}

void TBugPage::EditRow(int index)
{
    if (index < 0 || index >= m_lists.Bugs().count())
        return;
    QStringList row = m_lists.Bugs().rows().at(index);
    // Progress is turned into a plain number before editing, as the dialog expects.
    row[BugProgress] = QString::number(BugProgressValue(row.at(BugProgress)));
    if (!TTaskLists::Dialogs().editBug(this, row, m_lists.ProjectTitles()))
        return;
    const SaveResult saved = m_lists.Bugs().replace(index, row);
    Changed({index});
    m_lists.ReportSaveFailure(this, saved);
}

void TBugPage::btn_bug_editClick()
{
    const QList<int> rows = SelectedRows();
    if (!rows.isEmpty())
        EditRow(rows.first());
}

void TBugPage::btn_bug_openClick()
{
    const QList<int> rows = SelectedRows();
    IMainServices &services = m_lists.Services();
    auto open = [&services](const QString &path) {
        services.OpenDocument(path, QFileInfo(path).suffix(), false);
    };
    // With one row selected, an empty path or one that is not a file leads to a question offering
    // to edit the item and pick a new file.
    if (rows.size() == 1) {
        const QStringList &row = m_lists.Bugs().rows().at(rows.first());
        const QString path = row.value(BugFilename);
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            open(path);
            return;
        }
        if (TTaskLists::Dialogs().ask(this, QStringLiteral("Bug: ") + row.value(BugName) + QStringLiteral("\n\n")
                                                + QStringLiteral("This ToDo item do not contain a valid file. Do you "
                                                                 "wish to assign a new file to this ToDo item?")))
            EditRow(rows.first());
        return;
    }
    // With several rows selected, rows without an existing file are skipped silently.
    for (int index : rows) {
        const QString path = m_lists.Bugs().rows().at(index).value(BugFilename);
        if (!path.isEmpty() && QFileInfo(path).isFile())
            open(path);
    }
}

void TBugPage::btn_bug_removeClick()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    if (!TTaskLists::Dialogs().ask(this, QStringLiteral("Are you sure you wish to delete selected item(s)?")))
        return;
    // All selected rows are removed in one call; Changed({}) leaves nothing selected afterwards.
    const SaveResult saved = m_lists.Bugs().remove(rows);
    Changed({});
    m_lists.ReportSaveFailure(this, saved);
}

void TBugPage::btn_bug_exportClick()
{
    const QString path = TTaskLists::Dialogs().saveFile(
        this, QString(), QStringLiteral("XML Document (*.xml *.xsd *.xsl *.xslt *.dtd)"), QStringLiteral("xml"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    m_lists.ReportSaveFailure(this, m_lists.Bugs().exportTo(path));
}

void TBugPage::MoveSelected(int delta)
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    SaveResult saved;
    // Only the topmost selected row moves, by delta places (-1 up, 1 down); the index that move
    // returns is selected afterwards.
    const int moved = m_lists.Bugs().move(rows.first(), delta, &saved);
    Changed({moved});
    m_lists.ReportSaveFailure(this, saved);
}

void TBugPage::btn_bug_moveupClick() { MoveSelected(-1); }
void TBugPage::btn_bug_downClick() { MoveSelected(1); }

void TBugPage::lvBugDblClick()
{
    // With nothing selected, a double click or Enter starts a new bug; otherwise the Options
    // choice decides between opening the file and editing.
    if (SelectedRows().isEmpty()) {
        btn_bug_newClick();
        return;
    }
    if (btn_bug_dbclick_open->isChecked())
        btn_bug_openClick();
    else
        btn_bug_editClick();
}

void TBugPage::lvBugColumnClick(int column)
{
    const QList<int> before = SelectedRows();
    QStringList selected;
    for (int row : before)
        selected << m_lists.Bugs().rows().at(row).join(QChar(0));
    // The sort direction comes from SharedListSortState, and the header arrow is set from it after
    // the sort.
    m_lists.Bugs().sortOnColumnClick(column, SharedListSortState());
    QHeaderView *header = m_table->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, SharedListSortState().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The selection follows its rows to their new places.
    QList<int> after;
    for (int row = 0; row < m_lists.Bugs().count(); ++row) {
        if (selected.contains(m_lists.Bugs().rows().at(row).join(QChar(0))))
            after << row;
    }
    Changed(after);
}

bool TBugPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return and Enter act like a double click and are consumed, so the view does not also
        // handle them.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            lvBugDblClick();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // Also on the empty part of the list, where a double click adds a bug.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            lvBugDblClick();
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu) {
        // The menu opens at the event's screen position, and the event is consumed so the view's
        // own handling does not also run.
        PopupBug()->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    // Every other event continues to the views as usual.
    return QWidget::eventFilter(watched, event);
}

}  // namespace kx::tasks
