/*
 * Connects the project list to the main window and runs the loading of one project at a time. The
 * constructor registers handlers in the command registry for the Project menu, the project
 * commands, the start-page and panel lists, the browser tool pages and the snapshots panel, and it
 * sets up the status label. OpenAtStartup reads the list, and SaveProjectsNow or SaveAtShutdown
 * write it back. LoadProject unloads the current project, compiles the new project's filter and
 * starts a QThread that runs the code manager's scan behind a modal dialog. The thread's queued
 * finished signal then runs FinishLoad, which either unloads after a cancel or reparses the open
 * documents and refreshes the browsers, label and lists. m_thread is the shared "loading" state:
 * LoadProject, CancelLoad, FinishLoad, MakeProjectBrowser and the destructor all check it.
 */
#include "projects/ui/projectscenter.h"
#include "projects/browserrules.h"
#include "projects/ui/browserpages.h"
#include "projects/ui/projectdialogs.h"

#include "codeintel/codemanager.h"
#include "codeintel/ui/codeintelview.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "platform/commands/commandregistry.h"

#include <algorithm>

#include <QActionGroup>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

// Text shown in the label, its tooltip and the project tool page caption whenever FCurrentProject
// is null.
const QString kNoProject = QStringLiteral("No project loaded");
// Dynamic property set on each project action that the popup hook inserts, so the next drop-down
// deletes exactly those actions and keeps the menu's own commands.
const char *const kProjectItemProperty = "kxProjectItem";

// Appends one '/' unless the folder is empty or already ends with one: "/srv/site" becomes
// "/srv/site/", "/srv/site/" stays as it is, and "" stays empty so a missing folder never turns
// into the root.
QString WithSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// All error messages in this file go through here: the ProjectsUiHooks error hook is used when it
// is set, otherwise the main child form's dialogs.
void ShowError(QWidget *parent, const QString &text)
{
    if (ProjectsUiHooks().error)
        ProjectsUiHooks().error(parent, text);
    else
        TMainChildForm::Dialogs().error(parent, text);
}

// Clicks on the project label.
class TClickFilter : public QObject
{
public:
    TClickFilter(std::function<void()> clicked, QObject *parent) : QObject(parent), m_clicked(std::move(clicked)) {}
    // Only the release of the left button counts as a click, and that event is consumed. Every
    // other event goes on to the default handling.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_clicked();
            return true;
        }
        return QObject::eventFilter(object, event);
    }

private:
    std::function<void()> m_clicked;
};

} // namespace

// The list starts as NewProjects() and the filter as a default-constructed one until a project is
// loaded. Every registered lambda captures this, and RegisterProjects parents the object to the
// main window.
TProjectsCenter::TProjectsCenter(TCommandRegistry &registry, IMainServices &services, QObject *parent)
    : QObject(parent), m_registry(registry), m_services(services), FProjects(NewProjects()),
      FProjectFilter(std::make_shared<const TProjectFilterClass>())
{
    setObjectName(QStringLiteral("ProjectsCenter"));

    // Project menu: the projects before its first separator, rebuilt as it drops down.
    registry.Menu(QStringLiteral("btnProject")).popupHooks.push_back([this](QMenu &menu) {
        // Drops the project items from the previous drop-down. actions() returns a list copy, so
        // deleting while looping does not disturb the iteration.
        for (QAction *action : menu.actions()) {
            if (action->property(kProjectItemProperty).toBool())
                delete action;
        }
        // The first separator is the insertion point. When there is none, insertAction with a null
        // "before" appends at the end.
        QAction *separator = nullptr;
        for (QAction *action : menu.actions()) {
            if (action->isSeparator()) {
                separator = action;
                break;
            }
        }
        auto *group = new QActionGroup(&menu);
        group->setExclusive(true);
        // MenuTitles leaves checked at -1 when nothing is loaded, so no item is checked.
        int checked = -1;
        const QStringList titles = MenuTitles(&checked);
        for (int i = 0; i < titles.size(); ++i) {
            auto *action = new QAction(titles.at(i), &menu);
            action->setProperty(kProjectItemProperty, true);
            action->setCheckable(true);
            action->setChecked(i == checked);
            action->setActionGroup(group);
            // Captures the index, not the project, and checks it against the current Count when
            // triggered, because the projects dialog can replace FProjects while the menu still
            // shows old items.
            connect(action, &QAction::triggered, this, [this, i] {
                m_registry.Guarded(QStringLiteral("project item"), [&] {
                    if (i < FProjects.Count())
                        LoadProject(FProjects.Project(i));
                });
            });
            // Each insert before the same separator keeps the items in list order.
            menu.insertAction(separator, action);
        }
    });
    registry.Command(QStringLiteral("aProject")).SetHandler([this] { ShowProjectsDialog(); });
    for (const char *id : {"btnProjectFiles", "aListProjectFiles"})
        registry.Command(QLatin1String(id)).SetHandler([this] { ShowProjectFiles(); });
    registry.Command(QStringLiteral("aListFiles")).SetHandler([this] { ShowFiles(); });
    // Enabled from the state, not from the label's text.
    registry.Command(QStringLiteral("aProjectReparse"))
        .SetHandler([this] {
            // Reparse is a full reload of the same project; LoadProject copies its argument before
            // unloading.
            if (!FCurrentProject.IsNull())
                LoadProject(FCurrentProject);
        })
        .SetUpdate([this](TCommand &c) { c.SetEnabled(!FCurrentProject.IsNull()); });
    registry.Command(QStringLiteral("aProjectUnload"))
        .SetHandler([this] { UnloadProject(true); })
        .SetUpdate([this](TCommand &c) { c.SetEnabled(!FCurrentProject.IsNull()); });

    // The lists: start page and "Projects" panel.
    registry.Slot(QStringLiteral("StartProjects")) = [this](QWidget *parent) { return MakeProjectList(parent, false); };
    // The overview panel and the start page use the same list builder; the flag only changes the
    // object name and the context menu.
    registry.Panel(QStringLiteral("PanelProjectOverview")).factory = [this](QWidget *parent) {
        return MakeProjectList(parent, true);
    };
    registry.ToolPage(QStringLiteral("PageFileBrowser")).factory = [this](QWidget *parent) { return MakeFileBrowser(parent); };
    registry.ToolPage(QStringLiteral("PageProject")).factory = [this](QWidget *parent) { return MakeProjectBrowser(parent); };
    // Initial caption; SetToolCaption replaces it after every load and unload.
    registry.ToolPage(QStringLiteral("PageProject")).caption = QStringLiteral("Tool Panel :: Project - ") + kNoProject;
    // The snapshots panel gets the file browser through FileBrowser(), which shows the file
    // browser page first if it has not been made yet.
    registry.Panel(QStringLiteral("PanelFileBrowserSnapshots")).factory = [this](QWidget *parent) {
        return new TSnapshotsPanel(m_services, [this] { return FileBrowser(); }, parent);
    };

    // The label may be absent. Every later use of m_label checks it first.
    m_label = services.StatusLabel(QStringLiteral("ProjectLabel"));
    if (m_label) {
        QFont bold = m_label->font();
        bold.setBold(true);
        m_label->setFont(bold);
        m_label->setCursor(Qt::PointingHandCursor);
        // The filter is parented to the label, so it is deleted together with it.
        m_label->installEventFilter(new TClickFilter([this] { LabelClicked(); }, m_label));
    }
    // Recolours the label whenever another document window becomes active. Without an MDI area the
    // colour only changes on load, unload and list activation.
    if (auto *mdi = services.MainWindow()->findChild<QMdiArea *>())
        connect(mdi, &QMdiArea::subWindowActivated, this, [this] { actProjectCheck(); });
    // Both start in the "no project" state because FCurrentProject is null here.
    UpdateLabel();
    UpdateCommands();
}

TProjectsCenter::~TProjectsCenter()
{
    // A running load is asked to abort, then waited for, so the thread never outlives this object
    // or the code manager calls it makes.
    if (m_thread) {
        if (TWebLexCodeManager *manager = CodeManager())
            manager->AbortLoadProject();
        m_thread->wait();
        delete m_thread;
    }
}

TWebLexCodeManager *TProjectsCenter::CodeManager() const
{
    // Looked up by object name on each call. It is null when the window has no such child, and
    // every caller checks for that.
    return m_services.MainWindow()->findChild<TWebLexCodeManager *>(QStringLiteral("WebLexCodeManager"));
}

// ---------------------------------------------------------------- start and close

QString TProjectsCenter::OpenAtStartup(const QString &userFolder)
{
    // The startup result is kept because both save paths need it. No project is current after
    // reading, whatever the last index says.
    m_userFolder = userFolder;
    m_startup = std::make_unique<TProjectsStartup>(OpenProjectsAtStartup(userFolder));
    FProjects = m_startup->Projects;
    FCurrentProject = {};
    RebuildProjectsMenu();
    if (!m_startup->Warning.isEmpty())
        qWarning("projects: %s", qPrintable(m_startup->Warning));
    return m_startup->Error;
}

QString TProjectsCenter::SaveAtShutdown()
{
    // Nothing is written when OpenAtStartup never ran or was given an empty folder.
    if (!m_startup || m_userFolder.isEmpty())
        return {};
    // m_changed lets the save routine decide whether the file needs writing.
    const TProjectsSave saved = SaveProjectsAtShutdown(m_userFolder, FProjects, *m_startup, m_changed);
    return saved.Ok ? QString() : saved.Error;
}

void TProjectsCenter::SaveProjectsNow()
{
    if (!m_startup || m_userFolder.isEmpty())
        return;
    // Forces the write, unlike SaveAtShutdown, which passes m_changed.
    const TProjectsSave saved = SaveProjectsAtShutdown(m_userFolder, FProjects, *m_startup, true);
    if (!saved.Ok) {
        ShowError(m_services.MainWindow(), QStringLiteral("The project list could not be saved.\r\n\r\n") + saved.Error);
        return;
    }
    // The file now holds this list: an unreadable one was kept as ".bak"
    // once, and the next save must not copy the good list over that.
    m_startup->Error.clear();
    m_startup->Origin = TProjectsOrigin::ProjectsFile;
    m_changed = false;
}

// The index must lie within the list. With 2 projects, an index of 3 or -1 loads nothing.
void TProjectsCenter::LoadLastProject(bool enabled)
{
    if (enabled && FLastProjectIndex >= 0 && FLastProjectIndex < FProjects.Count())
        LoadProject(FProjects.Project(FLastProjectIndex));
}

void TProjectsCenter::SaveBrowserColumns()
{
    // The file browser's columns are saved whenever the page exists.
    if (m_fileBrowser)
        m_fileBrowser->SaveColumns();
    // The project list's widths only while a project is loaded.
    if (m_projectBrowser && !FCurrentProject.IsNull())
        m_projectBrowser->SaveColumns();
}

// ---------------------------------------------------------------- state

QString TProjectsCenter::LabelText() const
{
    return m_label ? m_label->text() : QString();
}

// Finds the checked position by comparing each list element with FCurrentProject using ==. It
// stays -1 when nothing is loaded or nothing matches. checked may be null when only the titles are
// wanted.
QStringList TProjectsCenter::MenuTitles(int *checked) const
{
    QStringList titles;
    if (checked)
        *checked = -1;
    for (int i = 0; i < FProjects.Count(); ++i) {
        titles << FProjects.Project(i).Title();
        if (checked && !FCurrentProject.IsNull() && FProjects.Project(i) == FCurrentProject)
            *checked = i;
    }
    return titles;
}

// With no project loaded, this publishes a default-constructed TProjectInfo. Otherwise every
// folder is published with a trailing slash through WithSlash.
void TProjectsCenter::PublishProject()
{
    TProjectInfo info;
    if (!FCurrentProject.IsNull()) {
        info.loaded = true;
        info.title = FCurrentProject.Title();
        info.rootFolder = WithSlash(FCurrentProject.RootFolder());
        const IXMLLibrariesType libraries = FCurrentProject.Libraries();
        for (int i = 0; i < libraries.Count(); ++i)
            info.libraryFolders << WithSlash(libraries.Item(i).RootFolder());
        const IXMLServerType server = FCurrentProject.Server();
        info.serverUseLocalhost = server.Uselocalhost();
        info.serverLocalhost = server.Localhost();
        info.serverPort = server.Port();
        info.serverLocalPath = server.Localpath();
    }
    m_services.SetCurrentProject(info);
}

// Sets the enabled state at once, alongside the SetUpdate lambdas registered in the constructor,
// which compute the same condition.
void TProjectsCenter::UpdateCommands()
{
    const bool loaded = !FCurrentProject.IsNull();
    for (const char *id : {"aProjectReparse", "aProjectUnload"})
        m_registry.Command(QLatin1String(id)).SetEnabled(loaded);
}

// The tooltip is the title, the root folder, a blank line and the description.
void TProjectsCenter::UpdateLabel()
{
    if (!m_label)
        return;
    if (FCurrentProject.IsNull()) {
        m_label->setText(kNoProject);
        m_label->setToolTip(kNoProject);
        return;
    }
    m_label->setText(FCurrentProject.Title());
    m_label->setToolTip(FCurrentProject.Title() + QLatin1Char('\n') + FCurrentProject.RootFolder()
                        + QStringLiteral("\n\n") + FCurrentProject.Description());
}

// The caption is always stored on the tool page, but it is pushed to the toolbox panel only while
// the project page is the active one.
void TProjectsCenter::SetToolCaption()
{
    const QString caption = QStringLiteral("Tool Panel :: Project - ")
        + (FCurrentProject.IsNull() ? kNoProject : FCurrentProject.Title());
    m_registry.ToolPage(QStringLiteral("PageProject")).caption = caption;
    if (m_services.ActiveToolPage() == QLatin1String("PageProject"))
        m_services.SetPanelCaption(QStringLiteral("PanelToolbox"), caption);
}

// ---------------------------------------------------------------- load and unload

void TProjectsCenter::LoadProject(const IXMLProjectType &project)
{
    if (m_thread || project.IsNull())
        return; // one load at a time
    // Reloading the loaded project: the list element stays the same.
    const IXMLProjectType wanted = project;
    // Unloads without refresh: no reparse, no list refill and no projectChanged. FinishLoad does
    // those once the scan ends.
    UnloadProject(false);
    FCurrentProject = wanted;
    // IndexOf gives the position that FillList shows in bold and that LastProjectIndex returns at
    // close.
    FLastProjectIndex = FProjects.IndexOf(wanted);
    QStringList warnings;
    // Compiled once per load. All warnings are logged, and only the first one reaches the status
    // bar.
    FProjectFilter = TProjectFilterClass::Compile(wanted, &warnings);
    for (const QString &warning : warnings)
        qWarning("project %s: %s", qPrintable(wanted.Title()), qPrintable(warning));
    if (!warnings.isEmpty())
        m_services.ShowStatusMessage(QStringLiteral("Some filters of the project could not be read: %1").arg(warnings.first()));
    // The project is published and its commands are enabled before the scan starts, so it counts
    // as current during the load.
    PublishProject();
    UpdateCommands();
    // Cleared for this load; CancelLoad sets it, and FinishLoad reads it.
    FProjectLoadAborted = false;

    TCodeProjectScan scan;
    scan.RootFolder = wanted.RootFolder();
    const IXMLLibrariesType libraries = wanted.Libraries();
    for (int i = 0; i < libraries.Count(); ++i)
        scan.LibraryFolders << libraries.Item(i).RootFolder();
    // The lambdas hold their own shared_ptr, so the scan thread keeps the filter alive even when
    // UnloadProject replaces FProjectFilter.
    const std::shared_ptr<const TProjectFilterClass> filter = FProjectFilter;
    // The scan matches in UseParser mode, while the project browser uses UseProject in
    // ShowProjectIn.
    scan.MatchFile = [filter](const QString &name) { return filter->MatchFile(name, TProjectFilterClass::UseParser); };
    scan.MatchDirectory = [filter](const QString &name) {
        return filter->MatchDirectory(name, TProjectFilterClass::UseParser);
    };

    // When there is no manager, the thread does nothing and FinishLoad treats the load as done.
    TWebLexCodeManager *manager = CodeManager();
    // The modal dialog: the window takes no other command while it shows.
    auto *dialog = new QDialog(m_services.MainWindow());
    dialog->setWindowTitle(QStringLiteral("Loading project"));
    dialog->setWindowModality(Qt::ApplicationModal);
    // Closing deletes the dialog, and the QPointer m_loadDialog then becomes null.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("Scanning for project files. Please wait..."), dialog));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QPushButton::clicked, this, [this] { CancelLoad(); });
    // Escape and the close button cancel too; the dialog goes with the thread.
    connect(dialog, &QDialog::rejected, this, [this] {
        if (m_thread)
            CancelLoad();
    });
    m_loadDialog = dialog;

    // The scan is copied into the thread's lambda; the thread touches no member of this object.
    m_thread = QThread::create([manager, scan] {
        if (manager)
            manager->LoadProject(scan);
    });
    // Queued, so FinishLoad runs on this object's thread from the event loop after the worker has
    // ended, never on the worker itself.
    connect(m_thread, &QThread::finished, this, [this] { FinishLoad(); }, Qt::QueuedConnection);
    m_thread->start();
    // open() shows the modal dialog without blocking, so LoadProject returns at once.
    dialog->open();
}

// Does nothing without a running load. The flag is set before the abort request, so FinishLoad
// sees it whenever the thread ends.
void TProjectsCenter::CancelLoad()
{
    if (!m_thread)
        return;
    FProjectLoadAborted = true;
    if (TWebLexCodeManager *manager = CodeManager())
        manager->AbortLoadProject();
    // Answered at once: the dialog goes now, the load ends at its next check.
    if (m_loadDialog) {
        // The dialog is hidden, not closed, so it stays alive until FinishLoad closes and deletes
        // it.
        m_loadDialog->hide();
    }
}

void TProjectsCenter::FinishLoad()
{
    // Guards against a second run after the thread was already cleaned up.
    if (!m_thread)
        return;
    // finished has been emitted, but wait makes sure the thread has fully returned before it is
    // deleted.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    if (m_loadDialog) {
        // The pointer is cleared before close, because close deletes the dialog.
        QDialog *dialog = m_loadDialog;
        m_loadDialog = nullptr;
        dialog->disconnect(this);
        dialog->close();
    }
    // A cancelled load ends in the unloaded state with a refresh, so no partial project stays
    // current.
    if (FProjectLoadAborted) {
        UnloadProject(true);
        emit projectChanged(false);
        return;
    }
    // Success: open documents are added to the manager, the lists are refilled with the new bold
    // row, and the project page is shown at the project's root.
    ReparseOpenDocuments();
    RebuildProjectsMenu();
    m_services.ShowToolPage(QStringLiteral("PageProject"));
    if (TBrowserPage *page = ProjectBrowser()) {
        page->SetActive(true);
        ShowProjectIn(*page);
        page->LoadColumns(false);
    }
    SetToolCaption();
    UpdateLabel();
    actProjectCheck();
    actProjectCheckError();
    emit projectChanged(true);
}

// Returns to "no project": the filter becomes default-constructed and the manager's files are
// cleared. refresh false is the call from LoadProject, which skips the reparse, the list refill
// and the signal.
void TProjectsCenter::UnloadProject(bool refresh)
{
    FCurrentProject = {};
    FLastProjectIndex = -1;
    FProjectFilter = std::make_shared<const TProjectFilterClass>();
    if (TWebLexCodeManager *manager = CodeManager())
        manager->ClearFiles();
    // Every document window is unlinked, and ReparseOpenDocuments links them again after a load.
    for (TMainChildForm *form : m_services.DocumentWindows())
        form->SetCodeManagerLinked(false);
    PublishProject();
    if (refresh) {
        ReparseOpenDocuments();
        RebuildProjectsMenu();
    }
    if (m_projectBrowser) {
        // An empty accept function clears the page's filter.
        m_projectBrowser->SetAccept({});
        m_projectBrowser->SetActive(false);
    }
    SetToolCaption();
    UpdateLabel();
    UpdateCommands();
    actProjectCheck();
    if (refresh)
        emit projectChanged(false);
}

// The project browser shows the loaded project: its root, files through
// the project's filter.
void TProjectsCenter::ShowProjectIn(TBrowserPage &page)
{
    // An accept function is passed only when the filter has filters, otherwise an empty one. The
    // lambda holds its own copy of the filter pointer.
    page.SetAccept(FProjectFilter->HasFilters()
                       ? std::function<bool(const QString &)>([filter = FProjectFilter](const QString &name) {
                             return filter->MatchFile(name, TProjectFilterClass::UseProject);
                         })
                       : std::function<bool(const QString &)>());
    page.SetRoot(FCurrentProject.RootFolder());
    page.SelectFolder(FCurrentProject.RootFolder());
}

// Each open document is added to the manager with its editor and linked, and then the active
// document's editor is set as the active one.
void TProjectsCenter::ReparseOpenDocuments()
{
    TWebLexCodeManager *manager = CodeManager();
    if (!manager)
        return;
    for (TMainChildForm *form : m_services.DocumentWindows()) {
        manager->AddFile(form->FileName(), CodeEditorOf(form));
        form->SetCodeManagerLinked(true);
    }
    if (TMainChildForm *active = m_services.ActiveDocument())
        manager->SetActiveEditor(CodeEditorOf(active));
}

void TProjectsCenter::RebuildProjectsMenu()
{
    // The Project menu refills itself as it drops down; the lists here.
    m_lists.removeAll(nullptr);
    for (const QPointer<QTreeWidget> &list : std::as_const(m_lists))
        FillList(list);
}

// Row i is project i of FProjects, which MakeProjectList relies on when it maps a row back to an
// index. The bold row is FLastProjectIndex, which is -1 after an unload, so no row is bold then.
void TProjectsCenter::FillList(QTreeWidget *list)
{
    list->clear();
    for (int i = 0; i < FProjects.Count(); ++i) {
        auto *item = new QTreeWidgetItem(list, {FProjects.Project(i).Title()});
        if (i == FLastProjectIndex) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
        }
    }
}

// Each new list is recorded in m_lists so RebuildProjectsMenu refills it after every list or load
// change.
QTreeWidget *TProjectsCenter::MakeProjectList(QWidget *parent, bool overview)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(overview ? QStringLiteral("ListViewProjectsOverview") : QStringLiteral("ListViewProjects"));
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_lists << list;
    FillList(list);
    // The row index goes through actProjectLoad, which checks that the root folder exists first.
    auto load = [this, list] {
        QTreeWidgetItem *item = list->currentItem();
        if (item)
            actProjectLoad(list->indexOfTopLevelItem(item));
    };
    // After an activation, the project browser's active state is checked against the project's
    // root.
    connect(list, &QTreeWidget::itemActivated, this, [load, this] {
        load();
        actProjectCheckError();
    });
    connect(list, &QWidget::customContextMenuRequested, this, [this, list, overview, load](const QPoint &pos) {
        QMenu menu;
        // The row is -1 when no item is current.
        const int row = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
        QAction *open = menu.addAction(overview ? QStringLiteral("Open Project") : QStringLiteral("Open project"));
        // Open is disabled without a selection and on the row of the project already loaded.
        open->setEnabled(row >= 0 && row != FLastProjectIndex);
        connect(open, &QAction::triggered, this, load);
        if (!overview) {
            QAction *unload = menu.addAction(QStringLiteral("Unload project"));
            unload->setEnabled(!FCurrentProject.IsNull());
            connect(unload, &QAction::triggered, this, [this] { UnloadProject(true); });
        }
        menu.addAction(overview ? QStringLiteral("Project Manager...") : QStringLiteral("Project manager..."), this,
                       [this] { ShowProjectsDialog(); });
        if (!overview)
            menu.addAction(QStringLiteral("Project Files..."), this, [this] { ShowProjectFiles(); });
        // exec blocks until the menu closes, so the stack-allocated menu outlives its actions'
        // use.
        menu.exec(list->viewport()->mapToGlobal(pos));
    });
    return list;
}

void TProjectsCenter::ShowProjectsDialog()
{
    // On any result other than Cancelled, the returned list replaces FProjects and is written at
    // once.
    const TProjectsDialogModel::TResult result =
        ExecuteProjectsDialog(m_services.MainWindow(), FProjects, FCurrentProject);
    if (result.Code != TProjectsDialogResult::Cancelled) {
        FProjects = result.Projects;
        m_changed = true;
        SaveProjectsNow();
        // The loaded element belonged to the old list.
        if (result.Code == TProjectsDialogResult::Load) {
            FCurrentProject = {};
            LoadProject(result.Loaded);
        } else if (result.Code == TProjectsDialogResult::Unload) {
            UnloadProject(true);
        } else if (!FCurrentProject.IsNull()) {
            FCurrentProject = {};
        }
    }
    RebuildProjectsMenu();
}

// Indices outside the list are ignored. A project whose root is not a directory leaves nothing
// loaded: the current project is unloaded and the missing path is reported.
void TProjectsCenter::actProjectLoad(int index)
{
    if (index < 0 || index >= FProjects.Count())
        return;
    const IXMLProjectType project = FProjects.Project(index);
    if (QFileInfo(project.RootFolder()).isDir()) {
        LoadProject(project);
        return;
    }
    UnloadProject(true);
    ShowError(m_services.MainWindow(),
              QStringLiteral("The project directory does not exist!\r\n\r\n") + project.RootFolder());
}

void TProjectsCenter::actProjectCheck()
{
    if (!m_label)
        return;
    TMainChildForm *form = m_services.ActiveDocument();
    // Remote documents and windows without a document give an empty file name.
    const QString file = form && form->Location().isLocal() ? form->FileName() : QString();
    const QString root = FCurrentProject.IsNull() ? QString() : FCurrentProject.RootFolder();
    // Blue when the active local document lies under the loaded project's root, black otherwise.
    m_label->setStyleSheet(FileLiesInProject(file, root) ? QStringLiteral("color: blue;") : QStringLiteral("color: black;"));
}

void TProjectsCenter::actProjectCheckError()
{
    if (!m_projectBrowser)
        return;
    // Active only while a project is loaded and the page's root is an existing directory.
    m_projectBrowser->SetActive(!FCurrentProject.IsNull() && QFileInfo(m_projectBrowser->Root()).isDir());
}

void TProjectsCenter::LabelClicked()
{
    // Clicking the label opens the manager when nothing is loaded, opens the root in the shell
    // when it exists, and otherwise reports the missing root and shows the project page.
    if (FCurrentProject.IsNull()) {
        ShowProjectsDialog();
        return;
    }
    const QString root = FCurrentProject.RootFolder();
    if (QFileInfo(root).isDir()) {
        m_services.ShellOpen(root);
        UpdateLabel();
        return;
    }
    m_label->setToolTip(QString());
    ShowError(m_services.MainWindow(), QStringLiteral("The root of the project could not be found!"));
    m_services.ShowToolPage(QStringLiteral("PageProject"));
}

// ---------------------------------------------------------------- quick-open

void TProjectsCenter::ShowProjectFiles()
{
    // Lists the manager's files, sorted. A remote window with the exact same path replaces the
    // file with its URL, and picking it activates that window. Local paths are matched against
    // open windows without regard to case.
    TWebLexCodeManager *manager = CodeManager();
    if (!manager)
        return;
    QStringList files;
    manager->GetFileNames(files);
    files.sort();
    // The manager knows open documents by their path alone: a remote one
    // must not pass for the local file of the same path.
    const QList<TMainChildForm *> forms = m_services.DocumentWindows();
    QStringList shown;
    QList<TMainChildForm *> remote;
    QList<bool> marked;
    // shown, remote and marked grow together, so one index selects all three.
    for (const QString &file : std::as_const(files)) {
        const auto window = std::find_if(forms.cbegin(), forms.cend(), [&](TMainChildForm *form) {
            return form->IsRemote() && form->FileName() == file;
        });
        if (window != forms.cend()) {
            shown << (*window)->RemoteDocumentUrl();
            remote << *window;
            marked << true;
            continue;
        }
        const bool open = std::any_of(forms.cbegin(), forms.cend(), [&](TMainChildForm *form) {
            return !form->IsRemote() && form->FileName().compare(file, Qt::CaseInsensitive) == 0;
        });
        // A link that leads nowhere cannot be opened.
        if (!open && !QFileInfo::exists(file))
            continue;
        shown << file;
        remote << nullptr;
        marked << open;
    }
    // Any index outside shown, including a negative one, opens nothing.
    const int index = SelectFileFromList(m_services.MainWindow(), shown, marked, QStringLiteral("Project Files..."));
    if (index < 0 || index >= shown.size())
        return;
    if (remote.at(index))
        m_services.ActivateDocument(remote.at(index));
    else
        m_services.OpenDocument(shown.at(index), QFileInfo(shown.at(index)).suffix(), true);
}

void TProjectsCenter::ShowFiles()
{
    // One entry per window in DocumentWindows order, so the chosen index maps straight back to
    // forms.
    const QList<TMainChildForm *> forms = m_services.DocumentWindows();
    QStringList files;
    for (TMainChildForm *form : forms)
        files << (form->IsRemote() ? form->RemoteDocumentUrl() : form->FileName());
    const int index = SelectFileFromList(m_services.MainWindow(), files, {}, QStringLiteral("Select Files..."));
    if (index >= 0 && index < forms.size())
        m_services.ActivateDocument(forms.at(index));
}

// ---------------------------------------------------------------- browsers

TBrowserPage *TProjectsCenter::FileBrowser()
{
    // Showing the page runs its factory, which sets m_fileBrowser. The result can still be null if
    // the page was not made.
    if (!m_fileBrowser)
        m_services.ShowToolPage(QStringLiteral("PageFileBrowser"));
    return m_fileBrowser;
}

TBrowserPage *TProjectsCenter::ProjectBrowser()
{
    return m_projectBrowser;
}

QString TProjectsCenter::FileBrowserRoot() const
{
    return m_fileBrowser ? m_fileBrowser->Root() : QString();
}

QString TProjectsCenter::ProjectBrowserRoot() const
{
    return m_projectBrowser ? m_projectBrowser->Root() : QString();
}

void TProjectsCenter::ApplyWebFilter(bool web)
{
    // Both settings are always written as an opposite pair.
    m_services.SetSetting(QStringLiteral("btn_filebrowser_filter_web"), web);
    m_services.SetSetting(QStringLiteral("btn_filebrowser_filter_all"), !web);
    if (!m_fileBrowser)
        return;
    if (web) {
        const QString list = m_services.SettingText(QStringLiteral("edtFilesystemFilter"));
        // The filter text is captured by value when this runs, so later edits of the setting take
        // effect only on the next call.
        m_fileBrowser->SetAccept([list](const QString &name) { return WebFilesAccept(name, list); });
    } else {
        m_fileBrowser->SetAccept({});
    }
    // Lists the folder again so the new filter applies to entries already shown.
    m_fileBrowser->Reenumerate();
}

QWidget *TProjectsCenter::MakeFileBrowser(QWidget *parent)
{
    auto *page = new TBrowserPage(m_services, QStringLiteral("FileList"), false, parent);
    page->setObjectName(QStringLiteral("FileBrowser"));
    m_fileBrowser = page;
    QToolBar *bar = page->Bar();
    bar->addWidget(page->InsertButton());
    auto *options = new QMenu(page);
    // Sets the root and selects that same folder.
    auto root = [page](const QString &folder) {
        page->SetRoot(folder);
        page->SelectFolder(folder);
    };
    options->addAction(QStringLiteral("Desktop"), page, [root] {
        // Falls back to the home folder when there is no Desktop folder.
        const QString desktop = QDir::homePath() + QStringLiteral("/Desktop");
        root(QFileInfo(desktop).isDir() ? desktop : QDir::homePath());
    });
    options->addAction(QStringLiteral("Personal"), page, [root] { root(QDir::homePath()); });
    options->addAction(QStringLiteral("Drives"), page, [root] { root(QStringLiteral("/")); });
    options->addAction(QStringLiteral("Network"), page, [root] {
        // Uses the per-user gvfs mount folder when it exists, otherwise "/".
        const QString gvfs = QStringLiteral("/run/user/%1/gvfs").arg(getuid());
        root(QFileInfo(gvfs).isDir() ? gvfs : QStringLiteral("/"));
    });
    // Only selects the folder and keeps the root. It is enabled each time the menu opens, and only
    // when the setting names an existing directory.
    QAction *localhost = options->addAction(QStringLiteral("Localhost"), page, [this, page] {
        const QString folder = m_services.SettingText(QStringLiteral("edt_localserverpath"));
        page->SelectFolder(folder);
    });
    QMenu *filter = options->addMenu(QStringLiteral("Filter"));
    auto *group = new QActionGroup(filter);
    QAction *web = filter->addAction(QStringLiteral("Web Files"), this, [this] { ApplyWebFilter(true); });
    QAction *all = filter->addAction(QStringLiteral("All Files"), this, [this] { ApplyWebFilter(false); });
    for (QAction *action : {web, all}) {
        action->setCheckable(true);
        group->addAction(action);
    }
    // Web is checked unless only "all" is set. When both settings are unset, web wins.
    const bool webChecked = m_services.SettingChecked(QStringLiteral("btn_filebrowser_filter_web"))
        || !m_services.SettingChecked(QStringLiteral("btn_filebrowser_filter_all"));
    (webChecked ? web : all)->setChecked(true);
    connect(options, &QMenu::aboutToShow, page, [this, localhost] {
        localhost->setEnabled(QFileInfo(m_services.SettingText(QStringLiteral("edt_localserverpath"))).isDir());
    });
    auto *optionsButton = new QToolButton(page);
    optionsButton->setText(QStringLiteral("Options"));
    optionsButton->setMenu(options);
    optionsButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(optionsButton);
    bar->addAction(QStringLiteral("New folder"), page, [page] { page->CreateNewFolder(); })
        ->setToolTip(QStringLiteral("Create a new folder"));

    // The root is "/"; the selection is the last folder when it still exists, otherwise home. Each
    // later selection is written back to the setting.
    page->SetRoot(QStringLiteral("/"));
    const QString last = m_services.SettingText(QStringLiteral("edt_filebrowser_lastdir"));
    page->SelectFolder(QFileInfo(last).isDir() ? last : QDir::homePath());
    connect(page, &TBrowserPage::folderSelected, this, [this](const QString &folder) {
        m_services.SetSetting(QStringLiteral("edt_filebrowser_lastdir"), folder);
    });
    page->LoadColumns(true);
    // Applies the initial filter, which also writes both filter settings.
    ApplyWebFilter(webChecked);
    return page;
}

QWidget *TProjectsCenter::MakeProjectBrowser(QWidget *parent)
{
    // The page's flag is true here and false for the file browser.
    auto *page = new TBrowserPage(m_services, QStringLiteral("ProjList"), true, parent);
    page->setObjectName(QStringLiteral("ProjectBrowser"));
    m_projectBrowser = page;
    QToolBar *bar = page->Bar();
    bar->addAction(QStringLiteral("Manager"), this, [this] { ShowProjectsDialog(); })->setToolTip(QStringLiteral("Project manager"));
    bar->addAction(QStringLiteral("Files"), this, [this] { ShowProjectFiles(); })->setToolTip(QStringLiteral("Project files"));
    bar->addAction(QStringLiteral("Import"), this, [this] { ImportInto(); })->setToolTip(QStringLiteral("Import folders/files"));
    bar->addWidget(page->InsertButton());
    // Goes through the registry, so the command's own handler and enabled state decide what
    // happens.
    bar->addAction(QStringLiteral("Reparse"), this, [this] { m_registry.Trigger(QStringLiteral("aProjectReparse")); })
        ->setToolTip(QStringLiteral("Reparse Project"));
    bar->addAction(QStringLiteral("New folder"), page, [page] { page->CreateNewFolder(); })
        ->setToolTip(QStringLiteral("Create a new folder"));
    bar->addAction(QStringLiteral("Unload"), this, [this] { UnloadProject(true); })->setToolTip(QStringLiteral("Unload Project"));
    page->LoadColumns(true);
    // A page made with nothing loaded, or during a load, stays inactive; FinishLoad roots it once
    // the load ends.
    if (FCurrentProject.IsNull() || m_thread) {
        page->SetActive(false);
    } else {
        ShowProjectIn(*page);
    }
    return page;
}

void TProjectsCenter::ImportInto()
{
    // Import needs an active project browser. The target is the folder selected in it.
    if (!m_projectBrowser || !m_projectBrowser->Active())
        return;
    const QString target = m_projectBrowser->SelectedFolder();
    QString source;
    if (ProjectsUiHooks().chooseFolder) {
        source = ProjectsUiHooks().chooseFolder(m_services.MainWindow(), QStringLiteral("Import"), QDir::homePath());
    } else {
        QFileDialog dialog(m_services.MainWindow(), QStringLiteral("Import"), QDir::homePath());
        // AnyFile lets one dialog choose either a file or a folder as the source.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            source = dialog.selectedFiles().first();
    }
    // A cancelled choice gives an empty source and imports nothing.
    if (source.isEmpty())
        return;
    // Every error is shown, one per line, in a single message.
    const QStringList errors = ImportIntoFolder(source, target);
    if (!errors.isEmpty())
        ShowError(m_services.MainWindow(), errors.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------- registration

TProjectsCenter &RegisterProjects(TCommandRegistry &registry, IMainServices &services)
{
    // The object is parented to the main window, so Qt deletes it with the window. The reference
    // is valid until then.
    return *new TProjectsCenter(registry, services, services.MainWindow());
}

TProjectsCenter *ProjectsCenterOf(QObject *mainWindow)
{
    // Searches direct children only; returns null for a null window or when no center was
    // registered.
    return mainWindow ? mainWindow->findChild<TProjectsCenter *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
