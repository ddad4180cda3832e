/*
 * Builds the two declaration dialogs. "Select File" keeps a sorted list widget whose rows each
 * carry a number under Qt::UserRole; Choose selects the first row, runs the dialog and returns the
 * number of the first selected row. "Jump to Declaration" keeps a TDeclarationList, which a table
 * model reads directly. Every change to the name text, file text or kind boxes writes into that
 * list, re-applies it, resets the model, focuses the first row and updates the count.
 * ChooseDeclaration and BrowseDeclarations load the hits, filter them and show the dialog through
 * RunDialog, then read the focused hit and empty the list.
 */
#include "codeintel/ui/declarationdialogs.h"

#include "codeintel/ui/treeimages.h"
#include "platform/widgets/messagebox.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

// The function-local static gives a single hooks object shared by every dialog, created on first
// use; a hook left empty means the default behaviour.
TDeclarationDialogHooks &DeclarationDialogHooks()
{
    static TDeclarationDialogHooks hooks;
    return hooks;
}

namespace {

// A run hook, when set, replaces exec, so a caller can supply the result without entering a modal
// event loop.
int RunDialog(QDialog &dialog)
{
    const TDeclarationDialogHooks &hooks = DeclarationDialogHooks();
    return hooks.run ? hooks.run(dialog) : dialog.exec();
}

// The header font is the label's font made bold and 1.2 times larger, e.g. 10 pt becomes 12 pt.
QLabel *Header(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    label->setFont(font);
    return label;
}

// The path shortened in its middle when the column is too narrow.
class TPathDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Middle elision keeps both the start and the file name of a long path visible in a narrow
    // column.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

} // namespace

// The rows of the list: name with its picture, kind, file.
class TDeclarationTableModel : public QAbstractTableModel {
public:
    // The model holds the form's list by reference, not a copy, so changes to the list reach the
    // view only after Reset.
    explicit TDeclarationTableModel(const TDeclarationList &list, QObject *parent)
        : QAbstractTableModel(parent),
          FList(list)
    {
    }
    // An empty begin/end pair tells attached views that every row may have changed; it is needed
    // after filtering or sorting, because those change the list behind the model's back.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    // A flat table: only the invisible root has rows, so no row has children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : FList.RowCount(); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows past the list's count get no data, which guards against a view asking for a row
        // that filtering has removed.
        if (!index.isValid() || index.row() >= FList.RowCount())
            return {};
        const int row = index.row();
        // The tooltip repeats the display text, so a path shortened by elision can still be read
        // in full on hover.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            switch (TDeclarationColumn(index.column())) {
            case TDeclarationColumn::Name: return FList.DisplayName(row);
            case TDeclarationColumn::Type: return FList.KindText(row);
            case TDeclarationColumn::Path: return FList.Hit(row).FileName;
            }
        }
        // Only the Name column gets the kind picture.
        if (role == Qt::DecorationRole && index.column() == 0)
            return CodeTreeImage(DeclarationImageIndex(FList.Hit(row)));
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char *const names[] = {"Name", "Type", "Path"};
        // Sections outside 0..2 get an empty variant.
        return section >= 0 && section < 3 ? QString::fromLatin1(names[section]) : QVariant();
    }

private:
    const TDeclarationList &FList;
};

// ---------------------------------------------------------------- Select File

TSearchListForm::TSearchListForm(QWidget *parent)
    : QDialog(parent),
      FList(new QListWidget(this))
{
    setObjectName(QStringLiteral("SearchListForm"));
    setWindowTitle(QStringLiteral("Select File"));
    FList->setObjectName(QStringLiteral("SrcList"));
    // With sorting on, rows show in text order whatever order AddRow used; extended selection
    // allows several rows, and Chosen takes the first of them.
    FList->setSortingEnabled(true);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *open = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);
    open->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click also confirms; the clicked row is already selected by then.
    connect(FList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Header(QStringLiteral("Select File"), this));
    layout->addWidget(FList);
    layout->addWidget(buttons);
    resize(420, 260);
}

// The number is stored on the item itself, so it stays with its text when sorting moves the row.
void TSearchListForm::AddRow(const QString &text, int number)
{
    auto *item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, number);
    FList->addItem(item);
}

// ClearAndSelect leaves row 0 as the only selected row; with no rows nothing is selected, and
// Chosen gives none.
void TSearchListForm::SelectFirst()
{
    if (FList->count() > 0)
        FList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
}

// Scans in displayed, sorted order: with rows 1 and 3 selected, row 1's number is returned.
std::optional<int> TSearchListForm::Chosen() const
{
    for (int row = 0; row < FList->count(); ++row)
        if (FList->item(row)->isSelected())
            return FList->item(row)->data(Qt::UserRole).toInt();
    return std::nullopt;
}

std::optional<int> TSearchListForm::Choose()
{
    SelectFirst();
    // A cancelled dialog gives none even when a row is selected.
    if (RunDialog(*this) != QDialog::Accepted)
        return std::nullopt;
    return Chosen();
}

// ---------------------------------------------------------------- Jump to Declaration

TGlobalCodeFilterForm::TGlobalCodeFilterForm(QWidget *parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("GlobalCodeFilterForm"));
    setWindowTitle(QStringLiteral("Jump to Declaration"));
    // The model must exist before the view is given it below.
    FModel = new TDeclarationTableModel(FList, this);

    FHeader = Header(QStringLiteral("Jump to Declaration"), this);

    FFilter = new QComboBox(this);
    FFilter->setObjectName(QStringLiteral("Filter"));
    FFilter->setEditable(true);
    // NoInsert keeps typed text out of the item list; the items are only the history set through
    // SetHistory.
    FFilter->setInsertPolicy(QComboBox::NoInsert);
    FClear = new QPushButton(QStringLiteral("Clear"), this);
    // Not auto-default, so this button never becomes the one Enter presses.
    FClear->setAutoDefault(false);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Search:"), this));
    search->addWidget(FFilter, 1);
    search->addWidget(FClear);

    FCount = new QLabel(this);
    FCount->setObjectName(QStringLiteral("lblCount"));
    FHint = new QLabel(QStringLiteral("Loading the project is still in progress, so not all items are included here."),
                       this);
    FHint->setObjectName(QStringLiteral("lblHint"));
    FHint->setStyleSheet(QStringLiteral("color: grey;"));
    // The hint stays hidden until a filter change or a dialog run finds ResultsComplete false;
    // nothing here hides it again.
    FHint->hide();
    auto *items = new QHBoxLayout;
    items->addWidget(new QLabel(QStringLiteral("Items:"), this));
    items->addWidget(FCount);
    items->addSpacing(12);
    items->addWidget(FHint, 1);

    FView = new QTreeView(this);
    FView->setObjectName(QStringLiteral("VST"));
    FView->setModel(FModel);
    FView->setRootIsDecorated(false);
    FView->setUniformRowHeights(true);
    FView->setAllColumnsShowFocus(true);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setItemDelegateForColumn(int(TDeclarationColumn::Path), new TPathDelegate(FView));
    FView->header()->setSortIndicatorShown(true);
    FView->header()->setSectionsClickable(true);
    FView->header()->setStretchLastSection(true);
    FView->setColumnWidth(0, 175);
    FView->setColumnWidth(1, 60);
    FView->setColumnWidth(2, 240);
    // Starts with Name ascending; ClickColumn moves the indicator afterwards.
    FView->header()->setSortIndicator(0, Qt::AscendingOrder);

    FFile = new QLabel(this);
    FFile->setObjectName(QStringLiteral("lblFile"));

    auto *group = new QGroupBox(QStringLiteral(" Filter "), this);
    FFunctions = new QCheckBox(QStringLiteral("Functions"), group);
    FFunctions->setObjectName(QStringLiteral("cbFunctions"));
    FClasses = new QCheckBox(QStringLiteral("Classes/Interfaces"), group);
    FClasses->setObjectName(QStringLiteral("cbClasses"));
    FVariables = new QCheckBox(QStringLiteral("Variables"), group);
    FVariables->setObjectName(QStringLiteral("cbVariables"));
    FConstants = new QCheckBox(QStringLiteral("Constants"), group);
    FConstants->setObjectName(QStringLiteral("cbConstants"));
    auto *boxes = new QHBoxLayout(group);
    for (QCheckBox *box : {FFunctions, FClasses, FVariables, FConstants})
        boxes->addWidget(box);

    FFileFilter = new QComboBox(this);
    FFileFilter->setObjectName(QStringLiteral("FileFilter"));
    FFileFilter->setEditable(true);
    FFileFilter->setInsertPolicy(QComboBox::NoInsert);
    auto *file = new QHBoxLayout;
    file->addWidget(new QLabel(QStringLiteral("Filename:"), this));
    file->addWidget(FFileFilter, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FHeader);
    layout->addLayout(search);
    layout->addLayout(items);
    layout->addWidget(FView, 1);
    layout->addWidget(FFile);
    layout->addWidget(group);
    layout->addLayout(file);
    layout->addWidget(buttons);
    resize(560, 460);

    // Each edit of the name text re-filters at once.
    connect(FFilter, &QComboBox::editTextChanged, this, [this](const QString &text) {
        FList.NameFilter = text;
        ApplyDeclarationFilter();
    });
    connect(FFileFilter, &QComboBox::editTextChanged, this, [this](const QString &text) {
        FList.FileFilter = text;
        ApplyDeclarationFilter();
        if (!ResultsComplete)
            FHint->show();
    });
    connect(FClear, &QPushButton::clicked, this, &TGlobalCodeFilterForm::ClearHistory);
    // Pairs each box with its kind bit, so KindToggled knows which bit the box stands for.
    const std::pair<QCheckBox *, int> kinds[] = {
        {FFunctions, dkFunctions}, {FClasses, dkClasses}, {FConstants, dkConstants}, {FVariables, dkVariables}};
    for (const auto &[box, bit] : kinds)
        connect(box, &QCheckBox::toggled, this, [this, bit](bool checked) { KindToggled(bit, checked); });
    connect(FView->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { ClickColumn(TDeclarationColumn(section)); });
    // The selection model exists only after setModel, so this connection must come after the view
    // gets its model.
    connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this, &TGlobalCodeFilterForm::ShowLocation);
    connect(FView, &QTreeView::doubleClicked, this, &QDialog::accept);
    // The filter goes on the line edit as well as the combo, because the line edit inside the
    // combo receives the typed keys.
    for (QComboBox *box : {FFilter, FFileFilter}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
    // Centres the dialog on the primary screen; without a screen it keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TGlobalCodeFilterForm::~TGlobalCodeFilterForm() = default;

// Any bit other than the four kinds gives nullptr.
QCheckBox *TGlobalCodeFilterForm::KindBox(int bit) const
{
    switch (bit) {
    case dkFunctions: return FFunctions;
    case dkClasses: return FClasses;
    case dkConstants: return FConstants;
    case dkVariables: return FVariables;
    default: return nullptr;
    }
}

void TGlobalCodeFilterForm::SetHistory(const QStringList &history)
{
    FHistory = history;
    const QString text = FFilter->currentText();
    // The blocker keeps clear and addItems from firing editTextChanged, which would re-filter the
    // list; the typed text is then put back.
    const QSignalBlocker blocker(FFilter);
    FFilter->clear();
    FFilter->addItems(FHistory);
    FFilter->setEditText(text);
}

void TGlobalCodeFilterForm::SetHits(TCodeSearchRecArray hits, int kindMask)
{
    // The file names are read before the hits are moved into the list.
    const QStringList files = DeclarationFileNames(hits);
    FList.SetHits(std::move(hits));
    {
        const QSignalBlocker blocker(FFileFilter);
        FFileFilter->clear();
        FFileFilter->addItems(files);
        FFileFilter->setEditText(QString());
    }
    // The mask is limited to dkAll; when no known bit remains, all kinds are shown, e.g. 0 gives
    // dkAll.
    FList.KindMask = kindMask & dkAll ? kindMask & dkAll : dkAll;
    // While set, KindToggled ignores the toggled signals that these setChecked calls raise.
    FSettingBoxes = true;
    for (int bit : {dkFunctions, dkClasses, dkConstants, dkVariables})
        KindBox(bit)->setChecked(FList.KindMask & bit);
    FSettingBoxes = false;
}

// The order matters: the model is reset after filtering so that FocusRow finds the new rows.
void TGlobalCodeFilterForm::ApplyDeclarationFilter()
{
    FList.Apply();
    FModel->Reset();
    FocusRow(FList.RowCount() > 0 ? 0 : -1);
    FCount->setText(FList.CountText());
}

void TGlobalCodeFilterForm::FocusRow(int row)
{
    // A negative row clears the selection and empties the location label.
    if (row < 0) {
        FView->selectionModel()->clear();
        ShowLocation();
        return;
    }
    const QModelIndex index = FModel->index(row, 0);
    FView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FView->scrollTo(index);
    ShowLocation();
}

void TGlobalCodeFilterForm::ShowLocation()
{
    const QModelIndex current = FView->currentIndex();
    FFile->setText(current.isValid() ? FList.LocationText(current.row()) : QString());
}

std::optional<TCodeSearchRec> TGlobalCodeFilterForm::FocusedHit() const
{
    const QModelIndex current = FView->currentIndex();
    if (!current.isValid() || current.row() >= FList.RowCount())
        return std::nullopt;
    return FList.Hit(current.row());
}

void TGlobalCodeFilterForm::KindToggled(int bit, bool checked)
{
    if (FSettingBoxes)
        return;
    // When a box is unticked but its bit is still in the returned mask, it was the only kind left;
    // it is re-ticked with the guard set, so the toggle does not re-enter this method.
    const int mask = ToggleDeclarationKind(FList.KindMask, bit, checked);
    if (!checked && (mask & bit)) {
        // The last kind: it stays ticked.
        FSettingBoxes = true;
        KindBox(bit)->setChecked(true);
        FSettingBoxes = false;
    }
    FList.KindMask = mask;
    ApplyDeclarationFilter();
    UpdateCaption();
}

void TGlobalCodeFilterForm::UpdateCaption()
{
    const QString caption = DeclarationCaption(FList.KindMask);
    setWindowTitle(caption);
    FHeader->setText(caption);
}

void TGlobalCodeFilterForm::ClickColumn(TDeclarationColumn column)
{
    // The focused hit is remembered by its hit index, not its row, because sorting reorders rows;
    // afterwards the row that holds the same hit is found and focused again.
    const std::optional<int> hit = FView->currentIndex().isValid()
                                       ? std::optional<int>(FList.HitIndex(FView->currentIndex().row()))
                                       : std::nullopt;
    FList.ClickColumn(column);
    FModel->Reset();
    FView->header()->setSortIndicator(int(column), FList.Ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (!hit)
        return;
    for (int row = 0; row < FList.RowCount(); ++row)
        if (FList.HitIndex(row) == *hit) {
            FocusRow(row);
            break;
        }
}

void TGlobalCodeFilterForm::ClearHistory()
{
    const TDeclarationDialogHooks &hooks = DeclarationDialogHooks();
    const QString question =
        QStringLiteral("You are about to reset the search history for declarations, do you wish to continue?");
    // An ask hook, when set, answers in place of the message box.
    const QMessageBox::StandardButton answer =
        hooks.ask ? hooks.ask(this, question)
                  : PlainMessageBox(this, QMessageBox::Question, question,
                                    QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    FHistory.clear();
    // Emptying the edit text fires editTextChanged, so the rows are filtered again with an empty
    // name.
    FFilter->clear();
    FFilter->setEditText(QString());
}

bool TGlobalCodeFilterForm::MoveInList(int key)
{
    const QModelIndex current = FView->currentIndex();
    if (!current.isValid())
        return false;
    const int row = current.row();
    const int last = FList.RowCount() - 1;
    // Page size is viewport height divided by the height of row 0, at least 1: a 200 px viewport
    // with 20 px rows gives 10, so PageDown from row 5 with last row 12 goes to 12.
    const int rowHeight = std::max(1, FView->sizeHintForRow(0));
    const int page = std::max(1, FView->viewport()->height() / rowHeight);
    int target = row;
    switch (key) {
    case Qt::Key_Up: target = row > 0 ? row - 1 : row; break;
    case Qt::Key_Down: target = row < last ? row + 1 : row; break;
    case Qt::Key_PageUp: target = std::max(0, row - page); break;
    case Qt::Key_PageDown: target = std::min(last, row + page); break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = last; break;
    default: return false;
    }
    if (target != row)
        FocusRow(target);
    // A navigation key counts as handled even when the focus is already at the end, so the combo
    // box does not also act on it; with no focused row nothing is handled.
    return true;
}

bool TGlobalCodeFilterForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter and Escape close the dialog whatever modifiers are held; navigation keys are taken
    // only without Shift, Ctrl or Alt.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (plain && MoveInList(key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TGlobalCodeFilterForm::done(int result)
{
    // done runs for both accept and reject, so the name text enters the history even when the
    // dialog is cancelled.
    AddToDeclarationHistory(FHistory, FFilter->currentText());
    QDialog::done(result);
}

std::optional<TCodeSearchRec> TGlobalCodeFilterForm::Run()
{
    const bool confirmed = RunDialog(*this) == QDialog::Accepted;
    // The focused hit is read before Clear empties the list, and the model is reset so the view no
    // longer shows rows of the cleared list.
    std::optional<TCodeSearchRec> chosen = confirmed ? FocusedHit() : std::nullopt;
    FList.Clear();
    FModel->Reset();
    return chosen;
}

// The name text is set with signals blocked and copied into the list by hand, so the filter runs
// once; with no rows none is returned and with one row that hit is returned, both without showing
// the dialog.
std::optional<TCodeSearchRec> TGlobalCodeFilterForm::ChooseDeclaration(const QString &word, TCodeSearchRecArray hits)
{
    SetHits(std::move(hits), dkAll);
    {
        const QSignalBlocker blocker(FFilter);
        FFilter->setEditText(word);
    }
    FList.NameFilter = word;
    ApplyDeclarationFilter();
    UpdateCaption();
    if (!ResultsComplete)
        FHint->show();
    if (FList.RowCount() == 0) {
        FList.Clear();
        FModel->Reset();
        return std::nullopt;
    }
    if (FList.RowCount() == 1) {
        const TCodeSearchRec chosen = FList.Hit(0);
        FList.Clear();
        FModel->Reset();
        return chosen;
    }
    return Run();
}

// The name filter keeps whatever text the name box already holds; the hint is shown only when
// every file is searched and the results are incomplete.
std::optional<TCodeSearchRec> TGlobalCodeFilterForm::BrowseDeclarations(int kindMask, const QString &fileName,
                                                                        TCodeSearchRecArray hits)
{
    SetHits(std::move(hits), kindMask);
    {
        const QSignalBlocker blocker(FFileFilter);
        FFileFilter->setEditText(fileName);
    }
    FList.FileFilter = fileName;
    FList.NameFilter = FFilter->currentText();
    ApplyDeclarationFilter();
    UpdateCaption();
    if (fileName.isEmpty() && !ResultsComplete)
        FHint->show();
    return Run();
}
