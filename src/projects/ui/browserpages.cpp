/*
 * Builds a tool-panel page with a folder tree above a file list, plus a panel of saved views of
 * that tree. The tree and the list each have their own file-system model. The list's model is seen
 * through TFileListProxy, which filters and sorts it. A change of the tree's current folder
 * reaches the list through ShowFolder, which sets the proxy's shown folder, the list model's root
 * path and the list's root index together. SetActive(false) detaches both models from their views.
 * Reactivating must reconnect the selection handlers and apply SetRoot again. TSnapshotsPanel
 * keeps named TBrowserView captures of the file browser page, restores them on it and saves them
 * under the user data folder.
 */
#include "projects/ui/browserpages.h"
#include "projects/browserrules.h"
#include "projects/ui/projectdialogs.h"

#include "documents/mainchildform.h"
#include "documents/mainservices.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Uses the installed input hook when one is set, otherwise a plain text dialog; *ok tells whether
// the user confirmed.
QString InputText(QWidget *parent, const QString &title, const QString &label, bool *ok)
{
    if (ProjectsUiHooks().inputText)
        return ProjectsUiHooks().inputText(parent, title, label, ok);
    return QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), ok);
}

// Routes errors through the hook when one is set, so the hook replaces the message dialog.
void ShowError(QWidget *parent, const QString &text)
{
    if (ProjectsUiHooks().error)
        ProjectsUiHooks().error(parent, text);
    else
        TMainChildForm::Dialogs().error(parent, text);
}

} // namespace

void TFileListProxy::SetAccept(std::function<bool(const QString &name)> accept)
{
    // An empty function accepts every file (see filterAcceptsRow), so an empty std::function
    // clears the filter.
    m_accept = std::move(accept);
    // Stored rows were judged by the old predicate, so they are filtered again at once.
    invalidateRowsFilter();
}

void TFileListProxy::SetShownFolder(const QString &folder)
{
    // Same folder: returns early, which spares a full re-filter when SelectFolder and the tree's
    // currentChanged handler both show one folder.
    if (folder == m_shownFolder)
        return;
    m_shownFolder = folder;
    invalidateRowsFilter();
}

bool TFileListProxy::filterAcceptsRow(int row, const QModelIndex &parent) const
{
    // The source is assumed to be a QFileSystemModel; the page sets one in its constructor.
    auto *model = static_cast<QFileSystemModel *>(sourceModel());
    const QModelIndex index = model->index(row, 0, parent);
    // Folders elsewhere must pass: a parent rejected by a sort/filter proxy hides all its
    // children, so the chain down to the list's root would stop mapping.
    if (model->isDir(index)) {
        // The file model keeps the folders on the way to a folder shown
        // before; in the folder shown now they are not files to list.
        return m_shownFolder.isEmpty() || model->filePath(parent) != m_shownFolder;
    }
    // Only the bare file name reaches the predicate, never the path.
    return !m_accept || m_accept(model->fileName(index));
}

QVariant TFileListProxy::data(const QModelIndex &index, int role) const
{
    // A link whose target is missing has no size; the file model would
    // show "-1 bytes" for it.
    if (role == Qt::DisplayRole && index.column() == 1) {
        // Column 1 is the size column of QFileSystemModel.
        auto *model = static_cast<QFileSystemModel *>(sourceModel());
        if (model->size(mapToSource(index)) < 0)
            return QString();
    }
    return QSortFilterProxyModel::data(index, role);
}

// ---------------------------------------------------------------- the page

TBrowserPage::TBrowserPage(IMainServices &services, const QString &settingsPrefix, bool project, QWidget *parent)
    : QWidget(parent), m_services(services), m_prefix(settingsPrefix), m_project(project)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new QToolBar(this);
    m_bar->setIconSize(QSize(16, 16));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_bar);
    // Only the file browser page gets a path box; the project page is bound to its root.
    if (!m_project) {
        // A deep folder is reached by typing its path, not only through the tree.
        m_pathBox = new QLineEdit(this);
        m_pathBox->setObjectName(QStringLiteral("FileCB"));
        m_pathBox->setPlaceholderText(QStringLiteral("Folder"));
        layout->addWidget(m_pathBox);
        connect(m_pathBox, &QLineEdit::returnPressed, this, [this] {
            // Surrounding blanks are dropped and the path normalised; on Windows " C:\tmp\a\..\b "
            // becomes "C:/tmp/b".
            const QString typed = QDir::cleanPath(QDir::fromNativeSeparators(m_pathBox->text().trimmed()));
            const QFileInfo info(typed);
            // False both for a missing path and for a path that names a file.
            if (!info.isDir()) {
                ShowError(this, QStringLiteral("The folder \"%1\" does not exist.").arg(typed));
                return;
            }
            // A relative entry is resolved against the working folder here before it is shown.
            SelectFolder(info.absoluteFilePath());
        });
    }
    auto *split = new QSplitter(Qt::Vertical, this);
    layout->addWidget(split, 1);

    m_treeModel = new QFileSystemModel(this);
    // Folders only, hidden ones included, without "." and "..".
    m_treeModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    m_treeModel->setReadOnly(true);
    m_tree = new QTreeView(split);
    m_tree->setModel(m_treeModel);
    // Only the name column stays; the same step is repeated in SetActive because a new setModel
    // shows every column again.
    for (int c = 1; c < m_treeModel->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The folders above a folder to show are read one by one; the rows
    // they add would push it out of view again.
    connect(m_treeModel, &QFileSystemModel::directoryLoaded, this, [this](const QString &loaded) {
        // A folder counts when it lies on the path to the target: for the target "/a/b/c",
        // "/a/b/c/" starts with the loaded "/a/b".
        if (m_scrollTarget.isEmpty() || !(m_scrollTarget + u'/').startsWith(loaded))
            return;
        const QModelIndex target = m_treeModel->index(m_scrollTarget);
        // SetActive can detach the model, and scrolling a view that no longer shows it would be
        // meaningless.
        if (target.isValid() && m_tree->model() == m_treeModel)
            m_tree->scrollTo(target);
        // Once the target's own parent ("/a/b" for "/a/b/c") has loaded, the target row exists and
        // tracking stops.
        if (QFileInfo(m_scrollTarget).absolutePath() == loaded)
            m_scrollTarget.clear();
    });
    // Folders that appear beside the project root later stay out of view.
    connect(m_treeModel, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
        // Only rows added directly beside the project root matter; other inserts leave the hidden
        // rows as they are.
        if (m_rootNode.isValid() && parent == m_rootNode.parent() && m_tree->model() == m_treeModel)
            HideBesideRoot();
    });

    m_listModel = new QFileSystemModel(this);
    // Files only, hidden and system files included; folders still appear as parent nodes of the
    // root path, which the proxy sorts out.
    m_listModel->setFilter(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    m_listModel->setReadOnly(false); // names are edited in place after "New"
    m_proxy = new TFileListProxy(this);
    m_proxy->setSourceModel(m_listModel);
    // New or renamed files are sorted and filtered as they arrive.
    m_proxy->setDynamicSortFilter(true);
    m_list = new QTreeView(split);
    m_list->setModel(m_proxy);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setSortingEnabled(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Names are edited only by the platform's edit key, so a click never starts renaming.
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    // A single-shot timer: each restart within 500 ms pushes the re-filter back, so several quick
    // changes cost one Reenumerate.
    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(500);

    // The small "New" menu of our own: a folder or an empty file by type.
    m_newMenu = new QMenu(QStringLiteral("New"), this);
    // An empty extension with folder set to true: NewItem makes a folder.
    m_newMenu->addAction(QStringLiteral("Folder"), this, [this] { NewItem({}, true); });
    m_newMenu->addSeparator();
    const struct
    {
        const char *caption;
        const char *extension;
    } kinds[] = {{"PHP File", ".php"}, {"HTML File", ".html"}, {"CSS File", ".css"},
                 {"JavaScript File", ".js"}, {"XML File", ".xml"}, {"Text File", ".txt"}, {"Empty File", ""}};
    for (const auto &kind : kinds) {
        const QString extension = QString::fromLatin1(kind.extension);
        m_newMenu->addAction(QString::fromLatin1(kind.caption), this, [this, extension] { NewItem(extension, false); });
    }
    // Both views raise the same menu, and its items always create in the folder the list shows,
    // not in the folder under the cursor.
    auto popup = [this](const QPoint &) {
        const QString root = m_list->rootIndex().isValid() ? ListModel()->filePath(m_proxy->mapToSource(m_list->rootIndex()))
                                                           : QString();
        // No menu while the page is inactive or the list shows no existing folder.
        if (m_active && QFileInfo(root).isDir())
            m_newMenu->popup(QCursor::pos());
    };
    connect(m_tree, &QWidget::customContextMenuRequested, this, popup);
    connect(m_list, &QWidget::customContextMenuRequested, this, popup);

    // Must run after the views have their models: each setModel gives a view a new selection
    // model.
    ConnectSelections();
    connect(m_list, &QTreeView::doubleClicked, this, [this] { OpenSelection(); });
    // A click on a header changes the sort, so the sort and widths are stored right away.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this] { SaveColumns(); });
    connect(m_refresh, &QTimer::timeout, this, [this] { Reenumerate(); });

    // "Open or insert file" with its drop-down.
    auto *insertMenu = new QMenu(this);
    insertMenu->addAction(m_project ? QStringLiteral("Insert Filename (s)") : QStringLiteral("Insert Filename(s)"), this,
                          [this] { InsertNames(false); });
    insertMenu->addAction(QStringLiteral("Insert Filename(s) with Full Path"), this, [this] { InsertNames(true); });
    // Enablement is worked out each time the menu opens, from whether any document window exists.
    connect(insertMenu, &QMenu::aboutToShow, this, [this, insertMenu] {
        for (QAction *action : insertMenu->actions())
            action->setEnabled(!m_services.DocumentWindows().isEmpty());
    });
    m_insertButton = new QToolButton(this);
    m_insertButton->setText(QStringLiteral("Open or insert file"));
    m_insertButton->setToolTip(QStringLiteral("Open or insert file"));
    m_insertButton->setMenu(insertMenu);
    // A click on the button part opens the selection; the arrow part shows the insert menu.
    m_insertButton->setPopupMode(QToolButton::MenuButtonPopup);
    // Stays disabled until a file row is selected (UpdateInsertButton).
    m_insertButton->setEnabled(false);
    connect(m_insertButton, &QToolButton::clicked, this, [this] { OpenSelection(); });
}

void TBrowserPage::SetRoot(const QString &folder)
{
    m_root = folder;
    // Must run before m_rootNode is reset: it un-hides the old root's siblings, which would
    // otherwise stay hidden under the new root.
    ShowBesideRoot();
    m_rootNode = QPersistentModelIndex();
    // No folder: both views show their model's top level.
    if (folder.isEmpty()) {
        m_tree->setRootIndex(QModelIndex());
        m_list->setRootIndex(m_proxy->mapFromSource(m_listModel->index(QString())));
        return;
    }
    m_treeModel->setRootPath(folder);
    const QModelIndex root = m_treeModel->index(folder);
    // The project page shows the root as a node under its own parent with its siblings hidden; the
    // file page roots the tree at the folder, so the folder's own node is not shown.
    if (m_project && root.isValid() && m_tree->model() == m_treeModel) {
        // The project root is a node of its own: a root without sub-folders
        // still shows, and it can be chosen again after a sub-folder.
        m_rootNode = root;
        m_tree->setRootIndex(root.parent());
        HideBesideRoot();
        m_tree->expand(root);
    } else {
        m_tree->setRootIndex(root);
    }
    // The list follows the new root even if the tree could not index it.
    ShowFolder(folder);
}

void TBrowserPage::HideBesideRoot()
{
    // Every row under the root's parent is hidden except the root's own row; callers ensure
    // m_rootNode is valid.
    const QModelIndex parent = m_rootNode.parent();
    for (int row = 0; row < m_treeModel->rowCount(parent); ++row)
        m_tree->setRowHidden(row, parent, row != m_rootNode.row());
}

void TBrowserPage::ShowBesideRoot()
{
    // Nothing was hidden without a root node, and with the model detached the view has no rows to
    // un-hide.
    if (!m_rootNode.isValid() || m_tree->model() != m_treeModel)
        return;
    const QModelIndex parent = m_rootNode.parent();
    for (int row = 0; row < m_treeModel->rowCount(parent); ++row)
        m_tree->setRowHidden(row, parent, false);
}

QModelIndex TBrowserPage::TreeIndex(const QString &folder)
{
    // QFileSystemModel::index only knows folders it has been asked to read.
    QModelIndex index = m_treeModel->index(folder);
    if (!index.isValid() && !folder.isEmpty() && QFileInfo(folder).isDir()) {
        // The model reads the folders on the way to its root path; what the
        // tree shows stays as it is.
        const QString watched = m_treeModel->rootPath();
        // The root path is set to the folder just long enough to build its nodes, then restored:
        // for "/x/y" while "/x" is watched, "/x" is watched again afterwards.
        m_treeModel->setRootPath(folder);
        index = m_treeModel->index(folder);
        m_treeModel->setRootPath(watched);
    }
    return index;
}

void TBrowserPage::SelectFolder(const QString &folder)
{
    const QModelIndex index = TreeIndex(folder);
    if (index.isValid()) {
        // Setting the current index also fires currentChanged, which shows the folder in the list
        // and emits folderSelected.
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index);
        // The tree keeps growing as the folders above load; directoryLoaded scrolls to this target
        // again until its parent has loaded.
        m_scrollTarget = folder;
    }
    // A folder the tree could not index is still shown in the list.
    if (QFileInfo(folder).isDir())
        ShowFolder(folder);
}

QString TBrowserPage::SelectedFolder() const
{
    const QModelIndex current = m_tree->currentIndex();
    // With no current tree item the root stands in, so commands still have a folder.
    return current.isValid() ? m_treeModel->filePath(current) : m_root;
}

void TBrowserPage::ShowFolder(const QString &folder)
{
    // The shown folder is set before the list model starts reading it, so its rows are judged
    // against the new folder; it is made absolute because the filter compares it with filePath.
    m_proxy->SetShownFolder(QFileInfo(folder).absoluteFilePath());
    m_listModel->setRootPath(folder);
    // Works only because the folders above the shown folder pass the proxy.
    m_list->setRootIndex(m_proxy->mapFromSource(m_listModel->index(folder)));
    if (m_pathBox)
        m_pathBox->setText(QDir::toNativeSeparators(folder));
    UpdateInsertButton();
}

QStringList TBrowserPage::ListedFiles() const
{
    QStringList files;
    const QModelIndex root = m_list->rootIndex();
    for (int row = 0; row < m_proxy->rowCount(root); ++row)
        files << m_listModel->fileName(m_proxy->mapToSource(m_proxy->index(row, 0, root)));
    return files;
}

QStringList TBrowserPage::SelectedPaths() const
{
    QStringList paths;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows()) {
        const QString path = m_listModel->filePath(m_proxy->mapToSource(index));
        // A row that is not a file yields an empty string, so the result keeps one entry per
        // selected row.
        paths << (QFileInfo(path).isFile() ? path : QString());
    }
    return paths;
}

// Each time the models are set: a view makes a new selection model then.
void TBrowserPage::ConnectSelections()
{
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        // An invalid current index is ignored, so the list is not re-rooted to nothing.
        if (!current.isValid())
            return;
        const QString folder = m_treeModel->filePath(current);
        ShowFolder(folder);
        emit folderSelected(folder);
    });
    // The insert button follows each change of the list selection.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateInsertButton(); });
}

void TBrowserPage::SetActive(bool active)
{
    m_active = active;
    m_tree->setEnabled(active);
    m_list->setEnabled(active);
    // Detaching the models makes the views release their rows and stop updating while the page is
    // not in use.
    if (!active) {
        m_tree->setModel(nullptr);
        m_list->setModel(nullptr);
    } else if (!m_tree->model()) {
        m_tree->setModel(m_treeModel);
        for (int c = 1; c < m_treeModel->columnCount(); ++c)
            m_tree->hideColumn(c);
        m_list->setModel(m_proxy);
        // The views made new selection models on setModel, so the handlers are connected again.
        ConnectSelections();
        // The detach dropped the view roots and hidden rows; SetRoot restores them from the stored
        // root.
        SetRoot(m_root);
    }
    UpdateInsertButton();
}

void TBrowserPage::SetAccept(std::function<bool(const QString &name)> accept)
{
    m_proxy->SetAccept(std::move(accept));
}

void TBrowserPage::Reenumerate()
{
    // The filter runs again; the scroll position and the selection stay.
    const int scroll = m_list->verticalScrollBar()->value();
    const QStringList selected = SelectedPaths();
    // invalidate rebuilds the proxy's row mapping and loses the selection, so it is taken by path
    // first and restored afterwards.
    m_proxy->invalidate();
    for (const QString &path : selected) {
        // A file that the new filter rejects maps to an invalid index and stays unselected.
        const QModelIndex index = m_proxy->mapFromSource(m_listModel->index(path));
        if (index.isValid())
            m_list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    m_list->verticalScrollBar()->setValue(scroll);
}

void TBrowserPage::UpdateInsertButton()
{
    // While the models are detached, SelectedPaths is not asked at all.
    const QStringList selected = m_list->model() ? SelectedPaths() : QStringList();
    // Enabled only when the first selected row is a file; a folder row there disables the button.
    m_insertButton->setEnabled(m_active && !selected.isEmpty() && !selected.first().isEmpty());
}

void TBrowserPage::OpenSelection()
{
    if (!m_active)
        return;
    for (const QString &path : SelectedPaths()) {
        if (!path.isEmpty())
            m_services.OpenDocument(path, QFileInfo(path).suffix(), false);
    }
    // After the opens, the active document is activated again, so the one open last ends up in
    // front.
    if (TMainChildForm *active = m_services.ActiveDocument())
        m_services.ActivateDocument(active);
}

void TBrowserPage::InsertNames(bool fullPath)
{
    // Inserting needs an open document to receive the text.
    if (!m_services.ActiveDocument())
        return;
    QStringList names;
    for (const QString &path : SelectedPaths())
        names << (path.isEmpty() || fullPath ? path : QFileInfo(path).fileName());
    // Each page builds the text by its own rule, and an empty result inserts nothing.
    const QString text = m_project ? ProjectBrowserInsertText(names) : FileBrowserInsertText(names);
    if (!text.isEmpty())
        m_services.MemoInsert(text);
}

void TBrowserPage::CreateNewFolder()
{
    if (!m_active)
        return;
    bool ok = false;
    const QString name = InputText(this, QStringLiteral("Create a new folder"), QStringLiteral("Folder name:"), &ok);
    if (!ok)
        return;
    // The folder is made in the tree's selected folder (or the root), not in the list's folder.
    const QString path = NewFolderPath(SelectedFolder(), name);
    if (path.isEmpty()) {
        // An existing name (or none) does nothing; a name that would leave
        // the folder says why.
        if (name.contains(u'/') || name == u"." || name == u"..")
            ShowError(this, QStringLiteral("\"%1\" is not a folder name: it may not contain \"/\" nor be \".\" or \"..\".")
                                .arg(name));
        return;
    }
    // mkdir makes one level only; the parent must already exist.
    if (!QDir().mkdir(path)) {
        ShowError(this, QStringLiteral("Unable to create a new folder"));
        return;
    }
    // Selecting the new folder shows it in the tree and, as an empty folder, in the list.
    SelectFolder(path);
}

void TBrowserPage::NewItem(const QString &extension, bool folder)
{
    const QModelIndex rootIndex = m_list->rootIndex();
    // The target is the folder the list shows, the same one the "New" menu checks before popping
    // up.
    const QString target = rootIndex.isValid() ? m_listModel->filePath(m_proxy->mapToSource(rootIndex)) : QString();
    if (!QFileInfo(target).isDir())
        return;
    // FreeNameIn picks a name not yet used in the target, built from "New Folder", or from "New
    // File" plus the extension.
    const QString name = FreeNameIn(target, folder ? QStringLiteral("New Folder") : QStringLiteral("New File") + extension);
    const QString path = QDir(target).filePath(name);
    if (folder) {
        if (!QDir().mkdir(path)) {
            ShowError(this, QStringLiteral("Unable to create a new folder"));
            return;
        }
        // The list model reports the new folder by itself; the timer only re-filters and keeps the
        // selection and scroll position.
        m_refresh->start();
        return;
    }
    QFile file(path);
    // NewOnly fails if the file exists, so a name taken since FreeNameIn is never overwritten.
    if (!file.open(QIODevice::NewOnly)) {
        ShowError(this, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return;
    }
    file.close();
    // The new file is selected with its name open for editing once the
    // model has seen it.
    QTimer::singleShot(300, this, [this, path] {
        const QModelIndex index = m_proxy->mapFromSource(m_listModel->index(path));
        if (!index.isValid())
            return;
        // The old selection is cleared so that only the new file is selected and renamed.
        m_list->selectionModel()->clearSelection();
        m_list->setFocus();
        m_list->setCurrentIndex(index);
        m_list->edit(index);
    });
    m_refresh->start();
}

void TBrowserPage::SaveColumns()
{
    QHeaderView *header = m_list->header();
    // With the prefix "FileList" the keys are "edtFileListSort", "edtFileListDirection" ("1" for
    // descending) and "edtFileListCol1" to "edtFileListCol4".
    m_services.SetSetting(QStringLiteral("edt%1Sort").arg(m_prefix), QString::number(header->sortIndicatorSection()));
    m_services.SetSetting(QStringLiteral("edt%1Direction").arg(m_prefix),
                          header->sortIndicatorOrder() == Qt::DescendingOrder ? QStringLiteral("1") : QStringLiteral("0"));
    // The four columns of QFileSystemModel: name, size, type and date.
    for (int c = 0; c < 4; ++c)
        m_services.SetSetting(QStringLiteral("edt%1Col%2").arg(m_prefix).arg(c + 1), QString::number(header->sectionSize(c)));
}

void TBrowserPage::LoadColumns(bool sortToo)
{
    if (sortToo) {
        // Any text other than "0", a missing setting included, means descending.
        const bool descending = m_services.SettingText(QStringLiteral("edt%1Direction").arg(m_prefix)) != QLatin1String("0");
        const int column = m_services.SettingText(QStringLiteral("edt%1Sort").arg(m_prefix)).toInt();
        // A missing or unreadable column reads as 0 (the name), and a stored value outside 0..3 is
        // clamped.
        m_list->sortByColumn(std::clamp(column, 0, 3), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    for (int c = 0; c < 4; ++c) {
        const int width = m_services.SettingText(QStringLiteral("edt%1Col%2").arg(m_prefix).arg(c + 1)).toInt();
        // A zero or unreadable width leaves that column at its current size.
        if (width > 0)
            m_list->header()->resizeSection(c, width);
    }
}

TBrowserView TBrowserPage::CaptureView() const
{
    TBrowserView view;
    view.Root = m_root;
    // The item at the viewport's top-left corner is the first row in view.
    const QModelIndex top = m_tree->indexAt(QPoint(1, 1));
    view.Top = top.isValid() ? m_treeModel->filePath(top) : QString();
    view.Focused = SelectedFolder();
    for (const QModelIndex &index : m_tree->selectionModel()->selectedRows())
        view.Selected << m_treeModel->filePath(index);
    // The expanded folders, walking only what is expanded.
    QList<QModelIndex> pending{m_tree->rootIndex()};
    while (!pending.isEmpty()) {
        // Each parent is listed before its children, which lets RestoreView expand from the top
        // down.
        const QModelIndex parent = pending.takeLast();
        for (int row = 0; row < m_treeModel->rowCount(parent); ++row) {
            const QModelIndex child = m_treeModel->index(row, 0, parent);
            if (m_tree->isExpanded(child)) {
                view.Expanded << m_treeModel->filePath(child);
                pending << child;
            }
        }
    }
    return view;
}

void TBrowserPage::RestoreView(const TBrowserView &view)
{
    // SetRoot comes first: the later steps look folders up in the tree model it sets up.
    SetRoot(view.Root);
    // The tree has read only the root so far: every folder named is read first.
    for (const QString &folder : view.Expanded)
        m_tree->expand(TreeIndex(folder));
    // Focusing scrolls the tree, so the saved top is applied last.
    if (!view.Focused.isEmpty())
        SelectFolder(view.Focused);
    for (const QString &folder : view.Selected)
        m_tree->selectionModel()->select(TreeIndex(folder), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!view.Top.isEmpty())
        m_tree->scrollTo(TreeIndex(view.Top), QAbstractItemView::PositionAtTop);
}

// ---------------------------------------------------------------- snapshots

TSnapshotsPanel::TSnapshotsPanel(IMainServices &services, std::function<TBrowserPage *()> fileBrowser, QWidget *parent)
    : QWidget(parent), m_services(services), m_fileBrowser(std::move(fileBrowser))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnSnapshotsOpen = bar->addAction(QStringLiteral("Load"), this, [this] { Open(); });
    btnSnapshotsOpen->setToolTip(QStringLiteral("Load file browser snapshot"));
    btnSnapshotsAdd = bar->addAction(QStringLiteral("Save"), this, [this] { Add(); });
    btnSnapshotsAdd->setToolTip(QStringLiteral("Save file browser snapshot"));
    btnSnapshotsDelete = bar->addAction(QStringLiteral("Delete"), this, [this] { Delete(); });
    btnSnapshotsDelete->setToolTip(QStringLiteral("Delete file browser snapshot"));
    ListBoxViews = new QListWidget(this);
    layout->addWidget(bar);
    layout->addWidget(ListBoxViews, 1);
    // A load failure only goes to the status bar; the panel still opens with whatever names were
    // read.
    const QString error = m_snapshots.Load(m_services.UserDataFolder());
    if (!error.isEmpty())
        m_services.ShowStatusMessage(error);
    ListBoxViews->addItems(m_snapshots.Names);
    connect(ListBoxViews, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // A double-click loads the snapshot, like the Load button.
    connect(ListBoxViews, &QListWidget::itemDoubleClicked, this, [this] { Open(); });
    // No row is current at start, so Load and Delete begin disabled; the next two lines set the
    // same thing again.
    UpdateButtons();
    btnSnapshotsOpen->setEnabled(false);
    btnSnapshotsDelete->setEnabled(false);
}

void TSnapshotsPanel::UpdateButtons()
{
    const bool selected = ListBoxViews->currentRow() >= 0;
    btnSnapshotsOpen->setEnabled(selected);
    btnSnapshotsDelete->setEnabled(selected);
    btnSnapshotsAdd->setEnabled(true);
}

void TSnapshotsPanel::Open()
{
    QListWidgetItem *item = ListBoxViews->currentItem();
    if (!item)
        return;
    // The file browser page is brought to the front before the snapshot is applied.
    m_services.ShowToolPage(QStringLiteral("PageFileBrowser"));
    if (TBrowserPage *page = m_fileBrowser())
        page->RestoreView(m_snapshots.View(item->text()));
}

void TSnapshotsPanel::Add()
{
    m_services.ShowToolPage(QStringLiteral("PageFileBrowser"));
    TBrowserPage *page = m_fileBrowser();
    if (!page)
        return;
    bool ok = false;
    // The name goes in as typed; confirming it is the only check made here.
    const QString name = InputText(this, QStringLiteral("File Browser - Snapshot"),
                                   QStringLiteral("Enter a name for the new snapshot"), &ok);
    if (!ok)
        return;
    m_snapshots.Add(name, page->CaptureView());
    // The new row goes at the end and becomes current, and the file is written at once.
    ListBoxViews->addItem(name);
    ListBoxViews->setCurrentRow(ListBoxViews->count() - 1);
    Save();
}

void TSnapshotsPanel::Delete()
{
    const int row = ListBoxViews->currentRow();
    if (row < 0)
        return;
    // The store removes the entry at the same row, keeping list and store aligned; the row it
    // returns becomes current.
    const int next = m_snapshots.Delete(row);
    delete ListBoxViews->takeItem(row);
    ListBoxViews->setCurrentRow(next);
    Save();
}

void TSnapshotsPanel::Save()
{
    const QString error = m_snapshots.Save(m_services.UserDataFolder());
    // Save failures raise an error message, while load failures only reach the status bar.
    if (!error.isEmpty())
        ShowError(this, error);
}
