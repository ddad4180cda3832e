/*
 * Builds two preference pages and the dialog that edits one auto-completion entry. The
 * auto-correction page keeps original/correction pairs in m_items and rebuilds its QListWidget
 * from them through Show after every change, setting m_changed for the caller. Each row holds the
 * correction in a custom role, and a two-column delegate paints it. The auto-completion page keeps
 * its rows only in a QTreeWidget, writes its XML list file after each add, edit or delete, and
 * remembers the bytes first read so that Restore can put the file back. On both pages an event
 * filter turns Enter on the list into Edit or New.
 */
#include "app/prefs/listpages.h"

#include "app/prefs/prefsprompts.h"
#include "platform/safewrite.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

#include <algorithm>

namespace {

// The role just above UserRole holds the correction, while DisplayRole holds the original.
constexpr int kCorrectionRole = Qt::UserRole + 1;

// The typed text from the left edge, the correction from the middle.
class TTwoColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Example: a 208-pixel row at x 0 gives r from 4 to 203 and middle 104, so the original gets
    // 96 pixels from 4 and the correction 99 pixels from 104.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // With the text cleared, the style paints only the background, selection and focus, not
        // the original a second time.
        base.text.clear();
        QStyle *style = base.widget ? base.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
        // Saving and restoring keeps the pen change from leaking into the next item painted.
        painter->save();
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
        const QRect r = option.rect.adjusted(4, 0, -4, 0);
        const int middle = r.left() + r.width() / 2;
        const QRect left(r.left(), r.top(), middle - r.left() - 4, r.height());
        const QRect right(middle, r.top(), r.right() - middle, r.height());
        const QFontMetrics metrics(option.font);
        painter->drawText(left, Qt::AlignVCenter | Qt::AlignLeft,
                          metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, left.width()));
        painter->drawText(right, Qt::AlignVCenter | Qt::AlignLeft,
                          metrics.elidedText(index.data(kCorrectionRole).toString(), Qt::ElideRight, right.width()));
        painter->restore();
    }
};

bool IsEnterKey(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Both the main Return key and the keypad Enter count.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QHBoxLayout *ButtonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    for (QPushButton *button : buttons)
        row->addWidget(button);
    // The stretch after the buttons keeps them packed at the left. The layout has no parent until
    // the caller adds it.
    row->addStretch();
    return row;
}

}  // namespace

// ---------------------------------------------------------------- auto-correction

TAutoCorrectPage::TAutoCorrectPage(QWidget *parent)
    : QWidget(parent),
      lbAutoCorrect(new QListWidget(this)),
      btnNew(new QPushButton(QStringLiteral("&New..."), this)),
      btnEdit(new QPushButton(QStringLiteral("&Edit..."), this)),
      btnDelete(new QPushButton(QStringLiteral("&Delete..."), this))
{
    lbAutoCorrect->setObjectName(QStringLiteral("lbAutoCorrect"));
    lbAutoCorrect->setItemDelegate(new TTwoColumnDelegate(lbAutoCorrect));
    // The filter sees Enter before the list does, so the key reaches eventFilter.
    lbAutoCorrect->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lbAutoCorrect, 1);
    layout->addLayout(ButtonRow({btnNew, btnEdit, btnDelete}));
    connect(btnNew, &QPushButton::clicked, this, &TAutoCorrectPage::New);
    connect(btnEdit, &QPushButton::clicked, this, &TAutoCorrectPage::Edit);
    connect(btnDelete, &QPushButton::clicked, this, &TAutoCorrectPage::Delete);
    connect(lbAutoCorrect, &QListWidget::itemDoubleClicked, this, [this] { Edit(); });
    connect(lbAutoCorrect, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // No row is selected yet, so Edit and Delete start disabled.
    UpdateButtons();
}

void TAutoCorrectPage::Load(const TAutoCorrectList &items, bool readFailed)
{
    m_items = items;
    m_readFailed = readFailed;
    m_changed = false;
    // Loading replaces the list and clears m_changed. Show(-1) leaves nothing selected.
    Show(-1);
}

int TAutoCorrectPage::CurrentRow() const
{
    // A current item the user has deselected reads as -1, so Edit and Delete act only on a visible
    // selection.
    return lbAutoCorrect->currentItem() && lbAutoCorrect->currentItem()->isSelected() ? lbAutoCorrect->currentRow()
                                                                                        : -1;
}

void TAutoCorrectPage::SetCurrentRow(int row)
{
    lbAutoCorrect->setCurrentRow(row);
}

void TAutoCorrectPage::Show(int current)
{
    lbAutoCorrect->clear();
    // Every row is rebuilt from m_items, which is what the page reports; the widget is only a view
    // of it.
    for (const TAutoCorrectItem &item : std::as_const(m_items)) {
        auto *row = new QListWidgetItem(item.original, lbAutoCorrect);
        row->setData(kCorrectionRole, item.correction);
    }
    lbAutoCorrect->setCurrentRow(current);
    UpdateButtons();
}

void TAutoCorrectPage::UpdateButtons()
{
    const bool selected = CurrentRow() >= 0;
    btnEdit->setEnabled(selected);
    btnDelete->setEnabled(selected);
}

bool TAutoCorrectPage::ItemSelected()
{
    if (CurrentRow() >= 0)
        return true;
    // Explains the refusal to the user instead of silently doing nothing.
    PreferencePrompts().error(this, QStringLiteral("Error"),
                              QStringLiteral("Please select an item before executing this command!"));
    return false;
}

void TAutoCorrectPage::New()
{
    TPreferencePrompts &prompts = PreferencePrompts();
    const std::optional<QString> original = prompts.inputText(this, QStringLiteral("Edit..."),
                                                              QStringLiteral("Original:"), QString());
    if (!original)
        return;
    const std::optional<QString> correction = prompts.inputText(this, QStringLiteral("Edit..."),
                                                                QStringLiteral("Correction:"), QString());
    // A cancel or an empty text in either box adds nothing. Otherwise the pair goes to the end and
    // is selected.
    if (!correction || original->isEmpty() || correction->isEmpty())
        return;
    m_items.append({*original, *correction});
    m_changed = true;
    Show(int(m_items.size()) - 1);
}

void TAutoCorrectPage::Edit()
{
    if (!ItemSelected())
        return;
    const int row = CurrentRow();
    TPreferencePrompts &prompts = PreferencePrompts();
    const std::optional<QString> original = prompts.inputText(this, QStringLiteral("Edit..."),
                                                              QStringLiteral("Original:"), m_items[row].original);
    if (!original)
        return;
    // A cancelled second box leaves the correction as it was.
    const std::optional<QString> correction = prompts.inputText(
        this, QStringLiteral("Edit..."), QStringLiteral("Correction:"), m_items[row].correction);
    // A cancelled first box changed nothing above, but a cancelled second box still writes the new
    // original and marks the list changed.
    m_items[row] = {*original, correction.value_or(m_items[row].correction)};
    m_changed = true;
    Show(row);
}

void TAutoCorrectPage::Delete()
{
    if (!PreferencePrompts().askYesNo(this, TPreferencePrompts::Kind::Confirmation,
                                      QStringLiteral("Delete this item?")))
        return;
    if (!ItemSelected())
        return;
    const int row = CurrentRow();
    m_items.removeAt(row);
    m_changed = true;
    // The same index is selected, so the next item moves into view. Deleting row 2 of three
    // selects min(2, 1) = 1; deleting the only row gives -1.
    Show(std::min(row, int(m_items.size()) - 1));
}

bool TAutoCorrectPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbAutoCorrect && IsEnterKey(event)) {
        if (CurrentRow() >= 0)
            Edit();
        else
            New();
        // Returning true keeps the list from handling Enter itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- auto-completion

TAutoCompletePage::TAutoCompletePage(QWidget *parent)
    : QWidget(parent),
      lvAutoComplete(new QTreeWidget(this)),
      btnNew(new QPushButton(QStringLiteral("New..."), this)),
      btnEdit(new QPushButton(QStringLiteral("Edit..."), this)),
      btnDelete(new QPushButton(QStringLiteral("Delete..."), this))
{
    lvAutoComplete->setObjectName(QStringLiteral("lvAutoComplete"));
    lvAutoComplete->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Result")});
    lvAutoComplete->setRootIsDecorated(false);
    // Rows are selected whole, and several at a time so that Delete can remove many.
    lvAutoComplete->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvAutoComplete->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvAutoComplete->header()->setSectionsClickable(true);
    lvAutoComplete->setColumnWidth(0, 160);
    lvAutoComplete->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvAutoComplete, 1);
    layout->addLayout(ButtonRow({btnNew, btnEdit, btnDelete}));
    connect(btnNew, &QPushButton::clicked, this, &TAutoCompletePage::New);
    connect(btnEdit, &QPushButton::clicked, this, &TAutoCompletePage::Edit);
    connect(btnDelete, &QPushButton::clicked, this, &TAutoCompletePage::Delete);
    connect(lvAutoComplete, &QTreeWidget::itemDoubleClicked, this, [this] { Edit(); });
    connect(lvAutoComplete, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // A header click re-sorts by hand through SortByColumn.
    connect(lvAutoComplete->header(), &QHeaderView::sectionClicked, this, &TAutoCompletePage::SortByColumn);
    UpdateButtons();
}

TAutoCompletePage::~TAutoCompletePage() = default;

void TAutoCompletePage::Load(const QString &path)
{
    const kx::LoadResult<QByteArray> bytes = kx::ReadWholeFile(path);
    // The raw bytes are kept apart from the parse, as Restore's baseline; nullopt when the file
    // could not be read, a missing file included.
    m_loadedBytes = bytes.ok() ? std::optional<QByteArray>(bytes.value) : std::nullopt;
    m_file = std::make_unique<kx::XmlListFile>(kx::XmlListKind::AutoComplete, path);
    const kx::LoadResult<kx::XmlRows> read = m_file->load();
    // A failed load is reported, and the rows m_file then holds are still shown.
    if (read.failed())
        PreferencePrompts().error(this, QStringLiteral("Error"), read.error);
    lvAutoComplete->clear();
    for (const QStringList &row : m_file->rows())
        lvAutoComplete->addTopLevelItem(new QTreeWidgetItem({row.value(0), row.value(1)}));
    UpdateButtons();
}

kx::XmlRows TAutoCompletePage::Rows() const
{
    kx::XmlRows rows;
    for (int i = 0; i < lvAutoComplete->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvAutoComplete->topLevelItem(i);
        // Rows come in display order, so a sort changes the order that is saved.
        rows.append({item->text(0), item->text(1)});
    }
    return rows;
}

void TAutoCompletePage::Save(bool changed)
{
    // m_changed stays set, so once anything changed every later Save writes.
    m_changed = m_changed || changed;
    // A list that could not be read is not written over until it changed.
    if (!m_file || (m_file->lastLoadFailed() && !m_changed))
        return;
    const kx::SaveResult saved = m_file->save(Rows());
    if (!saved.ok)
        PreferencePrompts().error(this, QStringLiteral("Error"), saved.error);
}

bool TAutoCompletePage::Restore()
{
    if (!m_file)
        return true;
    const QString path = m_file->path();
    const kx::LoadResult<QByteArray> now = kx::ReadWholeFile(path);
    // With no baseline bytes, any file that now exists and can be read is removed; when none can
    // be read there is nothing to undo.
    if (!m_loadedBytes) {
        return !now.ok() || QFile::remove(path);
    }
    // Unchanged content is left alone rather than rewritten.
    if (now.ok() && now.value == *m_loadedBytes)
        return true;
    return kx::WriteFileAtomically(path, *m_loadedBytes).ok;
}

void TAutoCompletePage::UpdateButtons()
{
    // Edit and Delete are enabled while at least one row is selected.
    const bool selected = !lvAutoComplete->selectedItems().isEmpty();
    btnEdit->setEnabled(selected);
    btnDelete->setEnabled(selected);
}

void TAutoCompletePage::New()
{
    QString name;
    // The result starts as "|", the dialog's mark for the cursor position.
    QString result = QStringLiteral("|");
    if (!PreferencePrompts().autoCompleteItem(this, name, result))
        return;
    auto *item = new QTreeWidgetItem({name, result});
    lvAutoComplete->addTopLevelItem(item);
    lvAutoComplete->setCurrentItem(item);
    // The new row is saved at once, so the file keeps pace with the list.
    Save(true);
}

void TAutoCompletePage::Edit()
{
    QTreeWidgetItem *item = lvAutoComplete->currentItem();
    // Only a current item that is also selected is edited, matching the Enter handling.
    if (!item || !item->isSelected())
        return;
    // The result is edited as it is stored, tabs and all.
    QString name = item->text(0);
    QString result = item->text(1);
    if (!PreferencePrompts().autoCompleteItem(this, name, result))
        return;
    item->setText(0, name);
    item->setText(1, result);
    Save(true);
}

void TAutoCompletePage::Delete()
{
    const QList<QTreeWidgetItem *> selected = lvAutoComplete->selectedItems();
    if (selected.isEmpty())
        return;
    // The beep comes before the question, alongside it.
    QApplication::beep();
    bool changed = false;
    if (PreferencePrompts().askYesNo(this, TPreferencePrompts::Kind::Confirmation,
                                     QStringLiteral("You are about to delete the selected item(s). "
                                                    "Do you wish to continue?"))) {
        // Deleting a QTreeWidgetItem also takes it out of its tree.
        qDeleteAll(selected);
        changed = true;
    }
    // Save runs even when the user declines, with changed false.
    Save(changed);
}

void TAutoCompletePage::SortByColumn(int column)
{
    // Clicking the same column flips the order, while another column starts ascending: two clicks
    // on "Item" give A to Z, then Z to A.
    m_sortAscending = column == m_sortColumn ? !m_sortAscending : true;
    m_sortColumn = column;
    QList<QTreeWidgetItem *> items;
    // All items are taken out, so the tree is empty while they are sorted.
    while (lvAutoComplete->topLevelItemCount() > 0)
        items << lvAutoComplete->takeTopLevelItem(0);
    // The stable sort keeps rows whose text differs only in case, or not at all, in their earlier
    // relative order.
    std::stable_sort(items.begin(), items.end(), [this, column](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        const int order = a->text(column).compare(b->text(column), Qt::CaseInsensitive);
        return m_sortAscending ? order < 0 : order > 0;
    });
    lvAutoComplete->addTopLevelItems(items);
}

bool TAutoCompletePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lvAutoComplete && IsEnterKey(event)) {
        // With no selection Enter starts a new item; otherwise Edit acts on the current item if it
        // is selected.
        if (lvAutoComplete->selectedItems().isEmpty())
            New();
        else
            Edit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- item dialog

Tdlg_autocomplete::Tdlg_autocomplete(QWidget *parent)
    : QDialog(parent),
      edt_name(new QLineEdit(this)),
      memo_result(new QsciScintilla(this)),
      btnOk(new QPushButton(QStringLiteral("Ok"), this))
{
    setObjectName(QStringLiteral("dlg_autocomplete"));
    setWindowTitle(QStringLiteral("Auto Completion Item"));
    edt_name->setObjectName(QStringLiteral("edt_name"));
    memo_result->setObjectName(QStringLiteral("memo_result"));
    memo_result->setWrapMode(QsciScintilla::WrapWord);
    memo_result->setMarginLineNumbers(0, true);
    // The margin is wide enough for three-digit line numbers.
    memo_result->setMarginWidth(0, QStringLiteral("000"));
    memo_result->setIndentationsUseTabs(true);
    // Tabs indent the text, and with tabIndents off the Tab key inserts a tab character even
    // within indentation.
    memo_result->setTabIndents(false);
    // Starts as the bare cursor mark; SetItem overwrites it.
    memo_result->setText(QStringLiteral("|"));
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    memo_result->setFont(font);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnOk->setDefault(true);
    // OK stays disabled until the ID has text, through the textChanged connection below.
    btnOk->setEnabled(false);

    auto *example = new QGroupBox(this);
    auto *exampleLayout = new QGridLayout(example);
    exampleLayout->addWidget(new QLabel(QStringLiteral("Enter:"), example), 0, 0);
    // Escaping turns "<html>" into "&lt;html&gt;", so the rich-text label shows the tag literally.
    exampleLayout->addWidget(new QLabel(QStringLiteral("<html>").toHtmlEscaped(), example), 0, 1);
    exampleLayout->addWidget(new QLabel(QStringLiteral("Press:"), example), 1, 0);
    exampleLayout->addWidget(new QLabel(QStringLiteral("Ctrl+J"), example), 1, 1);
    exampleLayout->addWidget(new QLabel(QStringLiteral("Result:"), example), 2, 0);
    auto *shown = new QLabel(QStringLiteral("&lt;html&gt;&nbsp;&nbsp;<i>[cursor]</i>&nbsp;&nbsp;&lt;/html&gt;"), example);
    exampleLayout->addWidget(shown, 2, 1);
    // The labels inside the example box are rich text, which the italic cursor mark needs.
    for (QLabel *label : example->findChildren<QLabel *>())
        label->setTextFormat(Qt::RichText);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("ID:"), this));
    layout->addWidget(edt_name);
    layout->addWidget(new QLabel(QStringLiteral("Example: <html>"), this));
    layout->addWidget(new QLabel(QStringLiteral("Result"), this));
    layout->addWidget(memo_result, 1);
    layout->addWidget(new QLabel(QStringLiteral("\"|\" = Place of cursor"), this));
    layout->addWidget(new QLabel(QStringLiteral("Example: <html>|</html>"), this));
    layout->addWidget(example);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    for (QLabel *label : findChildren<QLabel *>()) {
        // Only the dialog's direct labels become plain text, so "Example: <html>" shows as typed;
        // the labels in the group box have that box as parent and stay rich text.
        if (label->parent() == this)
            label->setTextFormat(Qt::PlainText);
    }

    connect(edt_name, &QLineEdit::textChanged, this,
            [this](const QString &text) { btnOk->setEnabled(!text.isEmpty()); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 420);
}

void Tdlg_autocomplete::SetItem(const QString &name, const QString &result)
{
    // This replaces the default "|", so an edit shows the stored result exactly.
    edt_name->setText(name);
    memo_result->setText(result);
}

QString Tdlg_autocomplete::Name() const
{
    return edt_name->text();
}

QString Tdlg_autocomplete::Result() const
{
    return memo_result->text();
}
