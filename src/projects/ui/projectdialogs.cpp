/*
 * Provides the project dialogs: the project editor, the list of projects and a quick-open list of
 * files. Each entry point first asks ProjectsUiHooks, and a hook that is set replaces the dialog
 * while the same result path is kept. The editor copies TProjectEditData into widgets across four
 * tabs, and Collect copies the widgets back into it before the data is checked or written. In the
 * filter tree, each filter item carries its group, kind, match method, modified flag and regular
 * expression error in item roles. Two delegates show and edit those roles. The Projects dialog
 * only reflects TProjectsDialogModel: each button calls the model, and Fill redraws from the
 * model.
 */
#include "projects/ui/projectdialogs.h"
#include "projects/browserrules.h"
#include "projects/projectfilter.h"
#include "platform/widgets/messagebox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Roles of the filter tree's items.
constexpr int kGroupRole = Qt::UserRole + 1;   // group index (both kinds of node)
// True on filter items, false on group nodes; the commands use it to tell the two apart.
constexpr int kIsFilterRole = Qt::UserRole + 2;
constexpr int kValueRole = Qt::UserRole + 3;   // use (column 1) or method (column 2)
// Set on each edit; ShowFilter draws such filters in bold, and Collect stores the flag.
constexpr int kModifiedRole = Qt::UserRole + 4;
// The pattern's regular expression error, empty when there is none.
constexpr int kErrorRole = Qt::UserRole + 5;

// The pattern column: the pattern, then a regular expression's error in red.
class TPatternDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The normal cell is drawn first, and the error goes after it on the same line.
        QStyledItemDelegate::paint(painter, option, index);
        const QString error = index.data(kErrorRole).toString();
        if (error.isEmpty())
            return;
        const QFontMetrics metrics(option.font);
        QRect rect = option.rect;
        // The error starts 12 pixels after the end of the pattern text and is cut off with "…"
        // where the cell ends.
        rect.setLeft(rect.left() + metrics.horizontalAdvance(index.data().toString()) + 12);
        painter->save();
        painter->setPen(Qt::red);
        painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(error, Qt::ElideRight, rect.width()));
        painter->restore();
    }
};

QWidget *HeaderBand(const QString &text, QWidget *parent)
{
    auto *band = new QWidget(parent);
    auto *layout = new QVBoxLayout(band);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *label = new QLabel(text, band);
    label->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold; font-size: 14px; padding: 10px;"
                                        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                        " stop:0 black, stop:1 rgb(54, 54, 54)); }"));
    auto *strip = new QWidget(band);
    strip->setFixedHeight(2);
    strip->setStyleSheet(QStringLiteral("background: black;"));
    layout->addWidget(label);
    layout->addWidget(strip);
    return band;
}

QString ChooseFolder(QWidget *parent, const QString &title, const QString &start)
{
    // The hook gets the same arguments; cancelling the dialog gives an empty string.
    if (ProjectsUiHooks().chooseFolder)
        return ProjectsUiHooks().chooseFolder(parent, title, start);
    return QFileDialog::getExistingDirectory(parent, title, start);
}

int AskYesNoCancel(QWidget *parent, const QString &text)
{
    // The result is a QMessageBox button value; TryAccept handles Yes and No and treats every
    // other value as Cancel.
    if (ProjectsUiHooks().askYesNoCancel)
        return ProjectsUiHooks().askYesNoCancel(parent, text);
    return PlainMessageBox(parent, QMessageBox::Warning, text,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

} // namespace

TProjectsUiHooks &ProjectsUiHooks()
{
    // One instance per program, created on first use; a member left empty means the built-in
    // dialog is used.
    static TProjectsUiHooks hooks;
    return hooks;
}

// ---------------------------------------------------------------- drop-down editor

QWidget *TComboboxEditLink::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *box = new QComboBox(parent);
    box->setEditable(false);
    // Column 1 lists the kinds and column 2 the match methods; the combo's item index is the
    // stored value.
    box->addItems(index.column() == 1 ? FilterKindNames() : FilterMethodNames());
    // The delegate filters the combo's keys itself; createEditor is const, hence the const_cast.
    box->installEventFilter(const_cast<TComboboxEditLink *>(this));
    // Dropped down as soon as it shows.
    QMetaObject::invokeMethod(box, [box] { box->showPopup(); }, Qt::QueuedConnection);
    return box;
}

void TComboboxEditLink::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The stored value is used directly as the combo index.
    static_cast<QComboBox *>(editor)->setCurrentIndex(index.data(kValueRole).toInt());
}

void TComboboxEditLink::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const int value = static_cast<QComboBox *>(editor)->currentIndex();
    // An unchanged value writes nothing, so no itemChanged fires and the filter is not marked
    // modified.
    if (value == index.data(kValueRole).toInt())
        return;
    // The value goes into the role, not the text; the itemChanged handler then redraws the text
    // through ShowFilter.
    model->setData(index, value, kValueRole);
}

void TComboboxEditLink::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

bool TComboboxEditLink::eventFilter(QObject *object, QEvent *event)
{
    auto *box = qobject_cast<QComboBox *>(object);
    if (box && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit commitData(box);
            emit closeEditor(box);
            // Consumed, so the key does not also reach the dialog and trigger its default OK
            // button.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            emit closeEditor(box, QAbstractItemDelegate::RevertModelCache);
            return true;
        }
        // Up and Down with the list closed move to the neighbouring node.
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::NoModifier) {
            emit commitData(box);
            // A commit comes first, so the value chosen is kept when the editor moves to the row
            // above or below.
            emit closeEditor(box, key->key() == Qt::Key_Up ? QAbstractItemDelegate::EditPreviousItem
                                                            : QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---------------------------------------------------------------- Edit project

TfrmProjectEdit::TfrmProjectEdit(const TProjectEditData &data, QWidget *parent) : QDialog(parent), m_data(data)
{
    setWindowTitle(QStringLiteral("Edit project"));
    resize(620, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(HeaderBand(QStringLiteral("Edit Project"), this));
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages, 1);

    // General
    auto *general = new QWidget(m_pages);
    auto *form = new QFormLayout(general);
    eName = new QLineEdit(m_data.Name, general);
    eRoot = new QLineEdit(m_data.Root, general);
    eName->setObjectName(QStringLiteral("eName"));
    eRoot->setObjectName(QStringLiteral("eRoot"));
    auto *rootRow = new QHBoxLayout;
    auto *rootBrowse = new QPushButton(QStringLiteral("..."), general);
    rootBrowse->setFixedWidth(32);
    rootRow->addWidget(eRoot);
    rootRow->addWidget(rootBrowse);
    mDesc = new QPlainTextEdit(general);
    QString shown = m_data.Description;
    // The stored description uses CRLF line ends; the editor shows LF, and Collect puts CRLF back.
    mDesc->setPlainText(shown.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    form->addRow(QStringLiteral("Name:"), eName);
    form->addRow(QStringLiteral("Project root:"), rootRow);
    form->addRow(QStringLiteral("Description:"), mDesc);
    m_pages->addTab(general, QStringLiteral("General"));
    // OK follows only the name and the root.
    connect(eName, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(eRoot, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(rootBrowse, &QPushButton::clicked, this, [this] {
        const QString folder = ChooseFolder(this, QStringLiteral("Project root"), eRoot->text());
        if (!folder.isEmpty())
            eRoot->setText(folder);
    });

    // Filters
    auto *filters = new QWidget(m_pages);
    auto *filterLayout = new QVBoxLayout(filters);
    auto *filterBar = new QToolBar(filters);
    m_edit = filterBar->addAction(QStringLiteral("Edit"));
    m_edit->setShortcut(Qt::Key_F2);
    m_add = filterBar->addAction(QStringLiteral("Add filter"));
    m_add->setShortcut(Qt::Key_Insert);
    m_remove = filterBar->addAction(QStringLiteral("Remove filter"));
    m_remove->setShortcut(Qt::Key_Delete);
    QAction *defaults = filterBar->addAction(QStringLiteral("Default"));
    // These shortcuts fire only while the focus is inside a widget the actions were added to, so
    // Delete typed in another tab removes no filter.
    for (QAction *action : {m_edit, m_add, m_remove})
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    vtFilter = new QTreeWidget(filters);
    vtFilter->setColumnCount(3);
    vtFilter->setHeaderLabels({QStringLiteral("Filter pattern"), QStringLiteral("Kind"), QStringLiteral("Match method")});
    vtFilter->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    vtFilter->setItemDelegateForColumn(0, new TPatternDelegate(vtFilter));
    vtFilter->setItemDelegateForColumn(1, new TComboboxEditLink(vtFilter));
    vtFilter->setItemDelegateForColumn(2, new TComboboxEditLink(vtFilter));
    vtFilter->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    vtFilter->setContextMenuPolicy(Qt::ActionsContextMenu);
    vtFilter->addActions({m_edit, m_add, m_remove});
    filterLayout->addWidget(filterBar);
    filterLayout->addWidget(vtFilter);
    m_pages->addTab(filters, QStringLiteral("Filters"));
    connect(m_edit, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem *item = vtFilter->currentItem())
            vtFilter->editItem(item, std::max(0, vtFilter->currentColumn()));
    });
    connect(m_add, &QAction::triggered, this, [this] { AddFilter(); });
    connect(m_remove, &QAction::triggered, this, [this] { RemoveFilter(); });
    connect(defaults, &QAction::triggered, this, [this] { SetDefaults(); });
    connect(vtFilter, &QTreeWidget::currentItemChanged, this, [this] { UpdateCommands(); });
    connect(vtFilter, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // On a group node a double-click adds a filter to that group.
        if (item && !item->data(0, kIsFilterRole).toBool())
            AddFilter();
    });
    connect(vtFilter, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        // ShowFilter's own setText calls fire itemChanged again, and m_filling stops that loop and
        // ignores changes made while filling.
        if (m_filling || !item->data(0, kIsFilterRole).toBool())
            return;
        m_filling = true;
        // Any edit of a filter, from the pattern text or a combo value, marks it modified.
        item->setData(0, kModifiedRole, true);
        ShowFilter(item);
        m_filling = false;
    });

    // Frameworks/Libraries
    auto *libraries = new QWidget(m_pages);
    auto *libraryLayout = new QVBoxLayout(libraries);
    auto *libraryBar = new QToolBar(libraries);
    QAction *libraryAdd = libraryBar->addAction(QStringLiteral("Add"));
    m_libraryRemove = libraryBar->addAction(QStringLiteral("Remove"));
    lbLibraries = new QListWidget(libraries);
    lbLibraries->addItems(m_data.Libraries);
    lbLibraries->setContextMenuPolicy(Qt::ActionsContextMenu);
    lbLibraries->addActions({libraryAdd, m_libraryRemove});
    libraryLayout->addWidget(libraryBar);
    libraryLayout->addWidget(lbLibraries);
    m_pages->addTab(libraries, QStringLiteral("Frameworks/Libraries"));
    connect(libraryAdd, &QAction::triggered, this, [this] {
        // A cancelled dialog yields an empty folder, and AddLibraryFolder decides whether it joins
        // the current entries.
        const QString folder = ChooseFolder(this, QStringLiteral("Library folder"), eRoot->text());
        QStringList list;
        for (int i = 0; i < lbLibraries->count(); ++i)
            list << lbLibraries->item(i)->text();
        if (AddLibraryFolder(list, folder))
            lbLibraries->addItem(folder);
    });
    // Deleting the item takes it out of the list; with no current item nothing is deleted.
    connect(m_libraryRemove, &QAction::triggered, this, [this] { delete lbLibraries->currentItem(); });
    connect(lbLibraries, &QListWidget::currentRowChanged, this, [this](int row) { m_libraryRemove->setEnabled(row >= 0); });
    m_libraryRemove->setEnabled(false);

    // Localhost
    auto *localhost = new QWidget(m_pages);
    auto *localForm = new QFormLayout(localhost);
    chk_projectlocalhost = new QCheckBox(QStringLiteral("Enable Localhost"), localhost);
    chk_projectlocalhost->setChecked(m_data.Localhost);
    edt_localhost_serverpath = new QLineEdit(m_data.ServerPath, localhost);
    edt_localhost_localpath = new QLineEdit(m_data.LocalPath, localhost);
    edt_localhost_port = new QLineEdit(m_data.Port, localhost);
    auto *localRow = new QHBoxLayout;
    auto *localBrowse = new QPushButton(QStringLiteral("..."), localhost);
    localBrowse->setFixedWidth(32);
    localRow->addWidget(edt_localhost_localpath);
    localRow->addWidget(localBrowse);
    localForm->addRow(chk_projectlocalhost);
    localForm->addRow(QStringLiteral("Serverpath:"), edt_localhost_serverpath);
    localForm->addRow(QString(), new QLabel(QStringLiteral("Example: http://localhost"), localhost));
    localForm->addRow(QStringLiteral("Local path:"), localRow);
    localForm->addRow(QString(), new QLabel(QStringLiteral("Example: /var/www/html/"), localhost));
    localForm->addRow(QStringLiteral("Port:"), edt_localhost_port);
    m_pages->addTab(localhost, QStringLiteral("Localhost"));
    connect(localBrowse, &QPushButton::clicked, this, [this] {
        QString folder = ChooseFolder(this, QStringLiteral("Local server path"), edt_localhost_localpath->text());
        if (folder.isEmpty())
            return;
        // The local path always ends with "/", as in the example shown below it.
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        edt_localhost_localpath->setText(folder);
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setContentsMargins(8, 0, 8, 0);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The dialog stays open when TryAccept says no.
        if (TryAccept())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The tree is filled before the checks that read it, and the dialog opens on the General tab.
    FillTree();
    UpdateOk();
    UpdateCommands();
    m_pages->setCurrentIndex(0);
}

void TfrmProjectEdit::FillTree()
{
    m_filling = true;
    // Rebuilt from m_data; Collect and UpdateGroupCounts take the top-level row number as the
    // group index.
    vtFilter->clear();
    // Four groups, as in m_data.Groups.
    for (int group = 0; group < 4; ++group) {
        auto *node = new QTreeWidgetItem(vtFilter, {FilterGroupCaption(group)});
        node->setData(0, kGroupRole, group);
        node->setData(0, kIsFilterRole, false);
        // Group nodes can be selected but not edited.
        node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        for (int c = 0; c < 3; ++c)
            node->setBackground(c, palette().button());
        for (const TFilterEntry &entry : m_data.Groups[group]) {
            auto *item = new QTreeWidgetItem(node);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            item->setData(0, kGroupRole, group);
            item->setData(0, kIsFilterRole, true);
            item->setText(0, entry.Pattern);
            item->setData(1, kValueRole, entry.Use);
            item->setData(2, kValueRole, entry.Method);
            item->setData(0, kModifiedRole, entry.Modified);
            ShowFilter(item);
        }
        node->setExpanded(true);
    }
    UpdateGroupCounts();
    m_filling = false;
}

void TfrmProjectEdit::ShowFilter(QTreeWidgetItem *item)
{
    // The old flag is restored, so a call from FillTree or AddFilter leaves their own guard set.
    const bool was = m_filling;
    m_filling = true;
    const int group = item->data(0, kGroupRole).toInt();
    const int method = item->data(2, kValueRole).toInt();
    item->setText(1, FilterKindText(group, item->data(1, kValueRole).toInt()));
    item->setText(2, FilterMethodText(method));
    QFont font = item->font(0);
    font.setBold(item->data(0, kModifiedRole).toBool());
    for (int c = 0; c < 3; ++c)
        item->setFont(c, font);
    // A regular expression the engine rejects shows the engine's error
    // after the pattern, in red (drawn by TPatternDelegate).
    const QString error = method == 1 ? TProjectFilterClass::RegExprError(item->text(0)) : QString();
    item->setData(0, kErrorRole, error);
    item->setToolTip(0, error);
    m_filling = was;
}

void TfrmProjectEdit::UpdateGroupCounts()
{
    for (int group = 0; group < vtFilter->topLevelItemCount(); ++group) {
        QTreeWidgetItem *node = vtFilter->topLevelItem(group);
        // For example, a group with three filters reads "caption  (3)".
        node->setText(0, FilterGroupCaption(group) + QStringLiteral("  (%1)").arg(node->childCount()));
        node->setForeground(0, QBrush(Qt::blue));
    }
}

void TfrmProjectEdit::UpdateOk()
{
    // Only the name and root are filled in; CanAcceptProjectEdit judges them as in TryAccept.
    TProjectEditData probe;
    probe.Name = eName->text();
    probe.Root = eRoot->text();
    m_ok->setEnabled(CanAcceptProjectEdit(probe));
}

void TfrmProjectEdit::UpdateCommands()
{
    QTreeWidgetItem *item = vtFilter->currentItem();
    const bool filter = item && item->data(0, kIsFilterRole).toBool();
    const int group = item ? item->data(0, kGroupRole).toInt() : -1;
    // The Kind column of the two folder groups cannot be edited, so Edit is disabled there.
    const bool folderKind = filter && vtFilter->currentColumn() == 1
        && (group == fgIncludeDirectories || group == fgExcludeDirectories);
    m_edit->setEnabled(filter && !folderKind);
    // Add works from a group node or a filter, which both lead to a group.
    m_add->setEnabled(item != nullptr);
    m_remove->setEnabled(filter);
}

void TfrmProjectEdit::AddFilter()
{
    QTreeWidgetItem *item = vtFilter->currentItem();
    if (!item)
        return;
    // On a filter, the new one goes into that filter's group.
    QTreeWidgetItem *node = item->data(0, kIsFilterRole).toBool() ? item->parent() : item;
    const TFilterEntry entry = NewFilterEntry();
    m_filling = true;
    auto *added = new QTreeWidgetItem(node);
    added->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    added->setData(0, kGroupRole, node->data(0, kGroupRole));
    added->setData(0, kIsFilterRole, true);
    added->setText(0, entry.Pattern);
    added->setData(1, kValueRole, entry.Use);
    added->setData(2, kValueRole, entry.Method);
    // A new filter counts as modified from the start.
    added->setData(0, kModifiedRole, true);
    ShowFilter(added);
    node->setExpanded(true);
    UpdateGroupCounts();
    m_filling = false;
    vtFilter->setCurrentItem(added, 0);
    // Editing starts only when the dialog is shown.
    if (isVisible())
        vtFilter->editItem(added, 0);
}

void TfrmProjectEdit::RemoveFilter()
{
    QTreeWidgetItem *item = vtFilter->currentItem();
    if (!item || !item->data(0, kIsFilterRole).toBool())
        return;
    // Deleting the item removes it from its group node.
    delete item;
    UpdateGroupCounts();
    UpdateCommands();
}

void TfrmProjectEdit::SetDefaults()
{
    // Collect must come first: FillTree rebuilds from m_data, and edits made on the other tabs
    // would otherwise be lost.
    Collect();
    SetDefaultFilterGroups(m_data);
    FillTree();
}

void TfrmProjectEdit::Collect()
{
    m_data.Name = eName->text();
    m_data.Root = eRoot->text();
    m_data.Description = WithCrLf(mDesc->toPlainText());
    m_data.Localhost = chk_projectlocalhost->isChecked();
    m_data.ServerPath = edt_localhost_serverpath->text();
    m_data.LocalPath = edt_localhost_localpath->text();
    m_data.Port = edt_localhost_port->text();
    m_data.Libraries.clear();
    for (int i = 0; i < lbLibraries->count(); ++i)
        m_data.Libraries << lbLibraries->item(i)->text();
    // Stops at four groups or at the tree's node count, whichever is smaller.
    for (int group = 0; group < 4 && group < vtFilter->topLevelItemCount(); ++group) {
        QTreeWidgetItem *node = vtFilter->topLevelItem(group);
        m_data.Groups[group].clear();
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem *item = node->child(i);
            m_data.Groups[group].append({item->text(0), item->data(2, kValueRole).toInt(),
                                         item->data(1, kValueRole).toInt(), item->data(0, kModifiedRole).toBool()});
        }
    }
}

bool TfrmProjectEdit::TryAccept()
{
    Collect();
    if (!CanAcceptProjectEdit(m_data))
        return false;
    // With every group empty, the user chooses between the default filters (Yes), empty filters
    // (No) and going back (Cancel or closing the box).
    if (m_data.AllGroupsEmpty()) {
        switch (AskYesNoCancel(this, QStringLiteral("Empty filters are not recommended. Do you want to use default filter set?"))) {
        case QMessageBox::Yes:
            SetDefaults();
            break;
        case QMessageBox::No:
            break;
        default:
            return false;
        }
    }
    return true;
}

bool EditProjectDialog(QWidget *parent, const IXMLProjectType &project)
{
    if (ProjectsUiHooks().editProject)
        return ProjectsUiHooks().editProject(parent, project);
    // The dialog edits a copy; the project is written only after OK.
    TfrmProjectEdit dialog(ReadProjectEdit(project), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    WriteProjectEdit(project, dialog.Data());
    return true;
}

// ---------------------------------------------------------------- Projects

TfrmProjectConfiguration::TfrmProjectConfiguration(TProjectsDialogModel &model, QWidget *parent)
    : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Projects"));
    resize(520, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(HeaderBand(QStringLiteral("Projects"), this));
    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 4, 8, 4);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Projects:"), this));
    lbProjects = new QListWidget(this);
    left->addWidget(lbProjects);
    body->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    // Not auto-default, so Enter in the list never presses one of these buttons.
    auto button = [this, right](const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        right->addWidget(b);
        return b;
    };
    QPushButton *btnAdd = button(QStringLiteral("Add"));
    btnEdit = button(QStringLiteral("Edit"));
    btnDelete = button(QStringLiteral("Delete"));
    btnSort = button(QStringLiteral("Sort"));
    btnMoveUp = button(QStringLiteral("Move up"));
    btnMoveDown = button(QStringLiteral("Move down"));
    right->addSpacing(12);
    btnLoadProject = button(QStringLiteral("Load project"));
    btnUnloadProject = button(QStringLiteral("Unload project"));
    right->addStretch(1);
    body->addLayout(right);
    layout->addLayout(body, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(buttons);

    // Keys and pop-up: Insert, Ctrl+Enter, Delete and Enter in the list.
    auto popup = [this](const QString &caption, const QKeySequence &key, auto run) {
        auto *action = new QAction(caption, lbProjects);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, run);
        lbProjects->addAction(action);
        m_actions << action;
        return action;
    };
    lbProjects->setContextMenuPolicy(Qt::ActionsContextMenu);
    QAction *loadAction = popup(QStringLiteral("Load project"), QKeySequence(Qt::Key_Return), [this] {
        // Enter loads and closes only when the model allows loading; otherwise it does nothing.
        if (m_model.CanLoad()) {
            m_model.LoadSelected();
            accept();
        }
    });
    QFont bold = loadAction->font();
    bold.setBold(true);
    loadAction->setFont(bold);
    popup(QStringLiteral("Add"), QKeySequence(Qt::Key_Insert), [this] { Add(); });
    popup(QStringLiteral("Edit"), QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { Edit(); });
    popup(QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete), [this] {
        // Delete and Sort change the model, and Fill redraws the list from it.
        m_model.DeleteSelected();
        Fill();
    });
    popup(QStringLiteral("Sort"), QKeySequence(), [this] {
        m_model.Sort();
        Fill();
    });

    connect(btnAdd, &QPushButton::clicked, this, [this] { Add(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { Edit(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        m_model.DeleteSelected();
        Fill();
    });
    connect(btnSort, &QPushButton::clicked, this, [this] {
        m_model.Sort();
        Fill();
    });
    connect(btnMoveUp, &QPushButton::clicked, this, [this] {
        m_model.MoveUp();
        Fill();
    });
    connect(btnMoveDown, &QPushButton::clicked, this, [this] {
        m_model.MoveDown();
        Fill();
    });
    // The button triggers the action, so it goes through the same CanLoad check.
    connect(btnLoadProject, &QPushButton::clicked, loadAction, &QAction::trigger);
    connect(btnUnloadProject, &QPushButton::clicked, this, [this] {
        m_model.Unload();
        accept();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // OK commits the model; Cancel closes without the commit.
        m_model.Ok();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lbProjects, &QListWidget::currentRowChanged, this, [this](int row) {
        // The list row is passed to the model as its selection.
        m_model.Select(row);
        UpdateCommands();
    });
    connect(lbProjects, &QListWidget::itemDoubleClicked, loadAction, &QAction::trigger);
    Fill();
}

void TfrmProjectConfiguration::Fill()
{
    // Signals are blocked, so clear and setCurrentRow do not report row -1 or a stale row back to
    // the model.
    const QSignalBlocker block(lbProjects);
    lbProjects->clear();
    for (int row = 0; row < m_model.RowCount(); ++row)
        lbProjects->addItem(m_model.RowTitle(row));
    lbProjects->setCurrentRow(m_model.Selected());
    UpdateCommands();
}

void TfrmProjectConfiguration::UpdateCommands()
{
    btnEdit->setEnabled(m_model.CanEdit());
    btnDelete->setEnabled(m_model.CanDelete());
    btnSort->setEnabled(m_model.CanSort());
    btnMoveUp->setEnabled(m_model.CanMoveUp());
    btnMoveDown->setEnabled(m_model.CanMoveDown());
    btnLoadProject->setEnabled(m_model.CanLoad());
    btnUnloadProject->setEnabled(m_model.CanUnload());
}

void TfrmProjectConfiguration::Add()
{
    const IXMLProjectType project = m_model.NewProject();
    // The new project joins the model only if its editor was accepted.
    if (EditProjectDialog(this, project))
        m_model.CommitAdded(project);
    Fill();
}

void TfrmProjectConfiguration::Edit()
{
    if (!m_model.CanEdit())
        return;
    // The project is edited in place; Fill then shows a renamed title.
    EditProjectDialog(this, m_model.RowProject(m_model.Selected()));
    Fill();
}

TProjectsDialogModel::TResult ExecuteProjectsDialog(QWidget *parent, const IXMLProjectsType &projects,
                                                    const IXMLProjectType &loaded)
{
    TProjectsDialogModel model(projects, loaded);
    if (ProjectsUiHooks().projectsDialog) {
        ProjectsUiHooks().projectsDialog(parent, model);
        // The result comes from the model in both ways, so a hook sees the same state as the
        // dialog.
        return model.Finish();
    }
    TfrmProjectConfiguration dialog(model, parent);
    dialog.exec();
    return model.Finish();
}

// ---------------------------------------------------------------- quick-open

TfrmOpenProjectFile::TfrmOpenProjectFile(const QStringList &files, const QList<bool> &marked, const QString &caption,
                                         QWidget *parent)
    : QDialog(parent), m_files(files), m_marked(marked)
{
    setWindowTitle(caption);
    resize(640, 420);
    auto *layout = new QVBoxLayout(this);
    eSearch = new QLineEdit(this);
    VT = new QTreeWidget(this);
    VT->setColumnCount(2);
    VT->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Path")});
    VT->setRootIsDecorated(false);
    VT->setSelectionBehavior(QAbstractItemView::SelectRows);
    VT->header()->resizeSection(0, 200);
    auto *buttons = new QDialogButtonBox(this);
    m_open = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    layout->addWidget(eSearch);
    layout->addWidget(VT, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Only a current file closes the dialog with OK.
        if (FocusedIndex() >= 0)
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(eSearch, &QLineEdit::textChanged, this, [this] { Filter(); });
    connect(VT, &QTreeWidget::currentItemChanged, this, [this] { UpdateOpen(); });
    connect(VT, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (FocusedIndex() >= 0)
            accept();
    });
    // The search box passes on its navigation keys, so the list can be moved without leaving the
    // box.
    eSearch->installEventFilter(this);
    Filter();
}

int TfrmOpenProjectFile::FocusedIndex() const
{
    QTreeWidgetItem *item = VT->currentItem();
    // The stored number indexes m_files, not the list row, because filtering changes the rows.
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TfrmOpenProjectFile::UpdateOpen()
{
    m_open->setEnabled(VT->currentItem() != nullptr);
}

void TfrmOpenProjectFile::Filter()
{
    VT->clear();
    // FilterFileList returns positions in m_files for the search text.
    for (int index : FilterFileList(m_files, eSearch->text())) {
        const QString &path = m_files.at(index);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // The path is split at its last "/": "src/a/b.php" gives "b.php" and "src/a/"; with no
        // slash the whole path is the name and the path is empty.
        auto *item = new QTreeWidgetItem(VT, {path.mid(slash + 1), path.left(slash + 1)});
        item->setData(0, Qt::UserRole, index);
        // value() gives false past the end of the list, so marked may be shorter than files.
        if (m_marked.value(index)) {
            item->setForeground(0, QBrush(Qt::blue));
            item->setForeground(1, QBrush(Qt::blue));
        }
    }
    // The first match becomes current, so Enter opens it right away.
    if (VT->topLevelItemCount() > 0)
        VT->setCurrentItem(VT->topLevelItem(0));
    UpdateOpen();
}

bool TfrmOpenProjectFile::eventFilter(QObject *object, QEvent *event)
{
    if (object != eSearch || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(object, event);
    auto *key = static_cast<QKeyEvent *>(event);
    QTreeWidgetItem *current = VT->currentItem();
    // With no rows or with a modifier held, the key goes on to the search box.
    if (!current || (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const int row = VT->indexOfTopLevelItem(current);
    const int count = VT->topLevelItemCount();
    // The row height is at least 1, so the division below cannot divide by zero.
    const int rowHeight = std::max(1, VT->visualItemRect(current).height());
    const int fit = VT->viewport()->height() / rowHeight;
    int target = -1;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return true;
    // Up and Down stop at the ends: on row 0 Up stays on 0.
    case Qt::Key_Up: target = row > 0 ? row - 1 : row; break;
    case Qt::Key_Down: target = row < count - 1 ? row + 1 : row; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = count - 1; break;
    // PageStepTarget moves by a viewport of rows, about fit rows.
    case Qt::Key_PageUp: target = PageStepTarget(row, fit, count, false); break;
    case Qt::Key_PageDown: target = PageStepTarget(row, fit, count, true); break;
    default: return false;
    }
    VT->setCurrentItem(VT->topLevelItem(target));
    return true;
}

int SelectFileFromList(QWidget *parent, const QStringList &files, const QList<bool> &marked, const QString &caption)
{
    if (ProjectsUiHooks().selectFromList)
        return ProjectsUiHooks().selectFromList(parent, files, marked, caption);
    TfrmOpenProjectFile dialog(files, marked, caption, parent);
    // Cancel gives -1; OK gives the chosen position in files.
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return dialog.FocusedIndex();
}
