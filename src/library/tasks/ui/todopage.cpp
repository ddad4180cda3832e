#include "library/tasks/ui/todopage.h"

#include "platform/safewrite.h"
#include "documents/mainservices.h"
#include "library/tasks/todomodel.h"
#include "library/tasks/ui/tasklists.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace kx::tasks {
namespace {

using M = TTodoModel;

// Buttons for actions down the left edge of the page, in as many columns as
// the height asks for (the todo panel opens low).
class TButtonColumns : public QWidget
{
public:
    explicit TButtonColumns(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("TodoToolbar"));
        // The width is fixed to sizeHint, which grows as the height forces more columns.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }

    // Each action gets an icon-only button, and the buttons are laid out again at once.
    void Add(QAction *action)
    {
        auto *button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        m_buttons << button;
        Arrange();
    }

    QSize sizeHint() const override
    {
        const QSize cell = Cell();
        // Before the widget has a height, all buttons stacked are assumed. With 5 buttons and 22
        // px cells: available 110, Rows gives (110-2)/22 = 4, Columns gives 2, so the hint is
        // 46×112.
        return {Columns(height() > 0 ? height() : cell.height() * int(m_buttons.size())) * cell.width() + 2 * kMargin,
                cell.height() * int(m_buttons.size()) + 2 * kMargin};
    }
    QSize minimumSizeHint() const override
    {
        const QSize cell = Cell();
        // The minimum height fits one row of buttons; the width uses the column count for the
        // current height.
        return {Columns(height()) * cell.width() + 2 * kMargin, cell.height() + 2 * kMargin};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // updateGeometry is called only when the column count changes, which asks the layout for a
        // new width.
        const int columns = Columns(height());
        if (columns != m_columns) {
            m_columns = columns;
            updateGeometry();  // another width
        }
        Arrange();
    }

private:
    static constexpr int kMargin = 1;

    // The cell is the largest button size hint, and at least 22×22.
    QSize Cell() const
    {
        QSize cell(22, 22);
        for (const QToolButton *button : m_buttons)
            cell = cell.expandedTo(button->sizeHint());
        return cell;
    }
    // At least one row, even when the height is smaller than one cell.
    int Rows(int available) const { return std::max(1, (available - 2 * kMargin) / Cell().height()); }
    int Columns(int available) const
    {
        if (m_buttons.isEmpty())
            return 1;
        const int rows = Rows(available);
        // Ceiling division: 5 buttons in 2 rows give 3 columns.
        return int((m_buttons.size() + rows - 1) / rows);
    }
    void Arrange()
    {
        const QSize cell = Cell();
        const int rows = Rows(height() > 0 ? height() : cell.height() * int(m_buttons.size()));
        for (int i = 0; i < m_buttons.size(); ++i) {
            // Buttons fill down each column first: button i goes to column i / rows and row i %
            // rows, so with 3 rows button 4 lands in column 1, row 1.
            m_buttons[i]->setGeometry(kMargin + (i / rows) * cell.width(), kMargin + (i % rows) * cell.height(),
                                      cell.width(), cell.height());
            m_buttons[i]->show();
        }
    }

    QList<QToolButton *> m_buttons;
    int m_columns = 0;
};

// The date editors' lowest date stands for "no date".
const QDate kNoDate(1900, 1, 1);

// 80 or more is green, 40 to 79 is amber, and anything lower, including 0, is red; for example, 50
// is amber.
QColor ProgressColour(int percent)
{
    if (percent >= 80)
        return QColor(56, 168, 64);
    if (percent >= 40)
        return QColor(236, 168, 32);
    return QColor(214, 64, 56);
}

class TTodoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Preview rows, and every column other than progress and image, are drawn by the base
        // delegate.
        if (index.data(M::PreviewRole).toBool() || (index.column() != M::ColProgress && index.column() != M::ColImage)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The text is saved and then cleared, so the style draws only the background and
        // selection; the progress text is drawn later over the bar.
        const QString text = opt.text;
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        painter->save();
        if (index.column() == M::ColImage) {
            const QIcon icon = QIcon::fromTheme(QStringLiteral("x-office-calendar"),
                                                style->standardIcon(QStyle::SP_FileDialogDetailedView));
            // The icon is at most 16 px and 2 px smaller than the cell, centred in it.
            const int size = std::min({16, opt.rect.width() - 2, opt.rect.height() - 2});
            icon.paint(painter, QRect(opt.rect.center() - QPoint(size / 2, size / 2), QSize(size, size)));
        } else {
            const int percent = index.data(M::ProgressRole).toInt();
            // A negative progress value draws only the cell background.
            if (percent >= 0) {
                const QRect bar = opt.rect.adjusted(3, 3, -3, -3);
                painter->setPen(QColor(128, 128, 128));
                painter->setBrush(Qt::white);
                painter->drawRect(bar.adjusted(0, 0, -1, -1));
                QRect filled = bar.adjusted(1, 1, -1, -1);
                // The fill width scales with the clamped percent; for example, an inner width of
                // 118 px at 50% gives 59 px.
                filled.setWidth(filled.width() * std::clamp(percent, 0, 100) / 100);
                painter->fillRect(filled, ProgressColour(percent));
                painter->setPen(Qt::black);
                painter->drawText(bar, Qt::AlignCenter, text);
            }
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Rows are at least 20 px high so the bar fits.
        size.setHeight(std::max(size.height(), 20));
        return size;
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        switch (index.column()) {
        case M::ColNotes: {
            auto *memo = new QPlainTextEdit(parent);
            memo->setTabChangesFocus(true);
            return memo;
        }
        case M::ColPriority:
        case M::ColStatus: {
            auto *box = new QComboBox(parent);
            // The combo box index is the value: setEditorData and setModelData pass it as an int.
            box->addItems(index.column() == M::ColPriority ? PriorityTexts() : StatusTexts());
            return box;
        }
        case M::ColStart:
        case M::ColEnd: {
            auto *date = new QDateEdit(parent);
            date->setDisplayFormat(QStringLiteral("d/MM/yyyy"));
            date->setCalendarPopup(true);
            // At the minimum date the editor shows "None", which stands for no date.
            date->setMinimumDate(kNoDate);
            date->setSpecialValueText(QStringLiteral("None"));
            return date;
        }
        case M::ColProgress: {
            auto *spin = new QSpinBox(parent);
            spin->setRange(0, 100);
            spin->setSuffix(QStringLiteral("%"));
            return spin;
        }
        default: return QStyledItemDelegate::createEditor(parent, option, index);
        }
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The EditRole value is read according to the editor type. An invalid date is shown as
        // kNoDate, so the editor displays "None".
        const QVariant value = index.data(Qt::EditRole);
        if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
            memo->setPlainText(value.toString());
        else if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentIndex(value.toInt());
        else if (auto *date = qobject_cast<QDateEdit *>(editor))
            date->setDate(value.toDate().isValid() ? value.toDate() : kNoDate);
        else if (auto *spin = qobject_cast<QSpinBox *>(editor))
            spin->setValue(value.toInt());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // kNoDate is turned back into an invalid QDate, so "None" is stored as no date.
        if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
            model->setData(index, memo->toPlainText());
        else if (auto *box = qobject_cast<QComboBox *>(editor))
            model->setData(index, box->currentIndex());
        else if (auto *date = qobject_cast<QDateEdit *>(editor))
            model->setData(index, date->date() == kNoDate ? QDate() : date->date());
        else if (auto *spin = qobject_cast<QSpinBox *>(editor))
            model->setData(index, spin->value());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QRect rect = option.rect;
        if (qobject_cast<QPlainTextEdit *>(editor)) {
            // Room for a few lines of notes below the cell.
            rect.setWidth(std::max(rect.width(), 260));
            // The notes editor is four lines tall plus 10 px and at least 260 px wide, so it
            // extends past the cell.
            rect.setHeight(editor->fontMetrics().lineSpacing() * 4 + 10);
        }
        editor->setGeometry(rect);
        Q_UNUSED(index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Preview rows use navy text, aligned top-left and indented 20 px.
        if (index.data(M::PreviewRole).toBool()) {
            option->palette.setColor(QPalette::Text, QColor(0, 0, 128));
            option->displayAlignment = Qt::AlignLeft | Qt::AlignTop;
            option->rect.adjust(20, 0, 0, 0);
        }
        // Completed items are struck out in grey, with a light grey colour when selected.
        if (index.data(M::CompletedRole).toBool()) {
            option->font.setStrikeOut(true);
            option->palette.setColor(QPalette::Text, Qt::gray);
            option->palette.setColor(QPalette::HighlightedText, QColor(210, 210, 210));
        }
    }
};

}  // namespace

// m_listsAlive tracks the lists with a QPointer, so the destructor can tell whether they still
// exist.
TTodoPage::TTodoPage(TTaskLists &lists, QWidget *parent)
    : QWidget(parent)
    , m_lists(lists)
    , m_listsAlive(&lists)
{
    setObjectName(QStringLiteral("tab_todo"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *buttons = new TButtonColumns(this);
    m_toolbar = buttons;
    layout->addWidget(m_toolbar);

    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("TodoList"));
    // The proxy sorts by SortRole, ignoring case and following the locale; the dynamic sort keeps
    // the order correct after edits.
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSortRole(M::SortRole);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSortLocaleAware(true);
    m_proxy->setDynamicSortFilter(true);
    m_proxy->setSourceModel(&m_lists.TodoModel());
    m_view->setModel(m_proxy);
    m_view->setItemDelegate(new TTodoDelegate(m_view));
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setIndentation(0);
    m_view->setUniformRowHeights(false);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::EditKeyPressed);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->header()->setSectionsMovable(true);
    m_view->header()->setStretchLastSection(false);
    m_view->setSortingEnabled(true);
    layout->addWidget(m_view, 1);

    auto icon = [this](const char *name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1String(name), style()->standardIcon(fallback));
    };
    // Makes an action owned by the page, names it and adds its button, so the buttons appear in
    // the order of these calls.
    auto action = [this, buttons](QAction *&field, const QIcon &image, const QString &text, const char *name) {
        field = new QAction(image, text, this);
        field->setObjectName(QLatin1String(name));
        buttons->Add(field);
    };
    action(NewAction, icon("list-add", QStyle::SP_FileIcon), QStringLiteral("Create a new todo item"), "actTodoNew");
    action(DeleteAction, icon("list-remove", QStyle::SP_TrashIcon), QStringLiteral("Delete selected todo item"),
           "actTodoDelete");
    action(OpenAction, icon("document-open", QStyle::SP_DialogOpenButton), QStringLiteral("Open"), "TBXItem2");
    action(btn_todo_preview, icon("view-list-details", QStyle::SP_FileDialogContentsView),
           QStringLiteral("Preview Mode"), "btn_todo_preview");
    // The preview action toggles, and its checked state is the preview setting.
    btn_todo_preview->setCheckable(true);
    action(ExportAction, icon("document-save-as", QStyle::SP_DialogSaveButton), QStringLiteral("Export to CSV..."),
           "TBXItem1");
    connect(NewAction, &QAction::triggered, this, &TTodoPage::actTodoNew);
    connect(DeleteAction, &QAction::triggered, this, &TTodoPage::actTodoDelete);
    connect(OpenAction, &QAction::triggered, this, &TTodoPage::OpenSelected);
    connect(btn_todo_preview, &QAction::triggered, this, [this] {
        // The setting is saved before the preview is applied.
        m_lists.Services().SetSetting(QStringLiteral("btn_todo_preview"), btn_todo_preview->isChecked());
        actTodoPreview();
    });
    connect(ExportAction, &QAction::triggered, this, &TTodoPage::ExportCsv);

    // A single-shot 300 ms timer that restarts on every header change, so several changes are
    // stored once.
    m_columnsTimer = new QTimer(this);
    m_columnsTimer->setSingleShot(true);
    m_columnsTimer->setInterval(300);
    connect(&m_lists.TodoModel(), &TTodoModel::saveFailed, this,
            [this](const QString &error) { TTaskLists::Dialogs().error(this, error); });
    // A reset gives the header its default sections: the layout is kept
    // before and put back after.
    connect(m_proxy, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Only a pending change is stored here, while the old header sections still exist.
        if (m_columnsTimer->isActive()) {
            m_columnsTimer->stop();
            StoreColumns();
        }
    });
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] {
        // The stored layout and the preview spans are applied again to the new sections.
        ApplyColumns();
        ApplyPreviewLayout();
    });
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, [this] { ApplyPreviewLayout(); });
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, [this] { ApplyPreviewLayout(); });

    connect(m_columnsTimer, &QTimer::timeout, this, &TTodoPage::StoreColumns);
    QHeaderView *header = m_view->header();
    auto layoutChanged = [this] {
        // Changes made by ApplyColumns itself do not restart the timer.
        if (!m_applyingColumns)
            m_columnsTimer->start();
    };
    connect(header, &QHeaderView::sectionResized, this, layoutChanged);
    connect(header, &QHeaderView::sectionMoved, this, layoutChanged);
    connect(header, &QHeaderView::sortIndicatorChanged, this, layoutChanged);

    // The preview state is restored from the settings before the columns are applied.
    btn_todo_preview->setChecked(m_lists.Services().SettingChecked(QStringLiteral("btn_todo_preview")));
    actTodoPreview();
    ApplyColumns();
}

TTodoPage::~TTodoPage()
{
    // The lists may have gone first when the main window closes.
    if (m_columnsTimer->isActive() && m_listsAlive)
        StoreColumns();
}

// Copies the stored layout onto the header with m_applyingColumns set, so the resulting header
// signals start no store.
void TTodoPage::ApplyColumns()
{
    const TTodoColumns &columns = m_lists.TodoStore().columns();
    m_applyingColumns = true;
    QHeaderView *header = m_view->header();
    for (int i = 0; i < kTodoColumnCount; ++i)
        m_view->setColumnWidth(i, columns.widths.value(i, 100));
    for (int visual = 0; visual < kTodoColumnCount; ++visual) {
        // order holds each logical column's visual index, so indexOf finds the column for this
        // slot. With order [2,0,1]: slot 0 gets column 1, slot 1 gets column 2, and slot 2 gets
        // column 0.
        const int logical = int(columns.order.indexOf(visual));
        if (logical >= 0 && header->visualIndex(logical) != visual)
            header->moveSection(header->visualIndex(logical), visual);
    }
    // A negative sort column leaves the sort unchanged.
    if (columns.sortColumn >= 0)
        m_view->sortByColumn(columns.sortColumn, columns.sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_applyingColumns = false;
}

// Reads the widths, order and sort from the header, and writes them only when they differ from the
// stored layout. A failed write is shown as an error.
void TTodoPage::StoreColumns()
{
    TTodoColumns columns;
    QHeaderView *header = m_view->header();
    for (int i = 0; i < kTodoColumnCount; ++i) {
        columns.widths.append(header->sectionSize(i));
        columns.order.append(header->visualIndex(i));
    }
    columns.sortColumn = header->sortIndicatorSection();
    columns.sortAscending = header->sortIndicatorOrder() == Qt::AscendingOrder;
    if (columns == m_lists.TodoStore().columns())
        return;
    const SaveResult saved = m_lists.TodoStore().setColumns(columns);
    if (!saved.ok)
        TTaskLists::Dialogs().error(this, saved.error);
}

void TTodoPage::ApplyPreviewLayout()
{
    // With preview off, the spans are left as they are.
    if (!m_lists.TodoModel().preview())
        return;
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex index = m_proxy->index(row, 0);
        // Each top-level row spans from the first column and is expanded.
        m_view->setFirstColumnSpanned(0, index, true);
        m_view->expand(index);
    }
}

// Maps the selected rows through the proxy to model item rows. Negative item rows and duplicates
// are skipped, and the result is sorted ascending.
QList<int> TTodoPage::SelectedItemRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows(0)) {
        const int row = TTodoModel::itemRow(m_proxy->mapToSource(index));
        if (row >= 0 && !rows.contains(row))
            rows.append(row);
    }
    std::ranges::sort(rows);
    return rows;
}

void TTodoPage::SelectItem(int itemRow)
{
    // An index that maps to no proxy row leaves the selection unchanged.
    const QModelIndex index = m_proxy->mapFromSource(m_lists.TodoModel().index(itemRow, 0));
    if (!index.isValid())
        return;
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index);
}

void TTodoPage::actTodoNew()
{
    // The subject is the active document's path or address; the author comes from the settings.
    const TTodoItem item =
        NewTodoItem(m_lists.ActiveDocumentSubject(), m_lists.Services().SettingText(QStringLiteral("edtAuthorName")));
    // The model returns the new item's row, which is then selected and scrolled into view.
    SelectItem(m_lists.TodoModel().addItem(item));
}

void TTodoPage::actTodoDelete()
{
    const QList<int> rows = SelectedItemRows();
    if (rows.isEmpty())
        return;
    // Nothing is removed unless the question is answered Yes.
    if (!TTaskLists::Dialogs().ask(this, QStringLiteral("Are you sure you wish to delete selected item(s)?")))
        return;
    m_lists.TodoModel().removeItems(rows);
}

void TTodoPage::OpenSelected()
{
    const QModelIndex current = m_view->currentIndex();
    const int row = TTodoModel::itemRow(m_proxy->mapToSource(current));
    // The current row must be a valid item and also selected.
    if (row < 0 || row >= m_lists.TodoModel().itemCount() || !m_view->selectionModel()->isSelected(current))
        return;
    const QString subject = m_lists.TodoModel().item(row).subject;
    if (subject.isEmpty())
        return;
    // The file's suffix is passed along with the path.
    m_lists.Services().OpenDocument(subject, QFileInfo(subject).suffix(), true);
}

void TTodoPage::actTodoPreview()
{
    // The model's preview flag is set first, then the spans are applied.
    m_lists.TodoModel().setPreview(btn_todo_preview->isChecked());
    ApplyPreviewLayout();
}

void TTodoPage::ExportCsv()
{
    const QString path = TTaskLists::Dialogs().saveFile(this, QStringLiteral("todo.csv"), QStringLiteral("CSV (*.csv)"),
                                                        QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // Exports every item of the store in store order, whatever the view's sorting.
    const SaveResult saved = WriteFileAtomically(path, TodoItemsCsv(m_lists.TodoStore().items()));
    if (!saved.ok)
        TTaskLists::Dialogs().error(this, saved.error);
}

}  // namespace kx::tasks
