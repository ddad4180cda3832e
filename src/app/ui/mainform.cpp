#include "app/ui/mainform.h"

#include "app/core/appfolders.h"
#include "app/core/errorlog.h"
#include "app/ui/kxapplication.h"
#include "app/settings/secretstore.h"
#include "app/settings/settingsfile.h"
#include "app/settings/userdata.h"
#include "app/settings/xmllists.h"
#include "app/ui/startpage.h"
#include "platform/singleinstance.h"
#include "projects/projectfilter.h"
#include "projects/projectsstartup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <stdexcept>

namespace {

// Program-wide sort state of the list views that sort by column.
int ListSortColumn = -1;
bool ListSortAscending = true;

QTimer *singleShotTimer(QObject *parent, int ms)
{
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    return timer;
}

} // namespace

TMainForm::Timing &TMainForm::Timings()
{
    static Timing timing;
    return timing;
}

TMainForm::TMainForm(TSingleInstanceGuard *guard, QStringList arguments, QWidget *parent)
    : QMainWindow(parent),
      m_guard(guard),
      m_arguments(std::move(arguments)),
      m_settingsFile(std::make_unique<kx::SettingsFile>())
{
    setObjectName(kMainFormClass);
    setWindowTitle(QStringLiteral("Kestrix 2007 Professional"));
    setAcceptDrops(true);
    resize(1024, 720);

    m_client = new QStackedWidget(this);
    OpstartPanel = new TStartPage(m_client);
    m_mdiArea = new QMdiArea(m_client);
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
    m_mdiArea->setTabsClosable(true);
    m_mdiArea->setTabsMovable(true);
    m_mdiArea->setDocumentMode(true);
    m_mdiArea->setBackground(QColor(144, 153, 174));
    m_client->addWidget(OpstartPanel);
    m_client->addWidget(m_mdiArea);
    setCentralWidget(m_client);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { UpdateClientArea(); });
    statusBar();

    m_codeManager = new TWebLexCodeManager(this);
    m_ftp = new TFtpSeam(this);

    tParamReady = singleShotTimer(this, Timings().paramReadyMs);
    TimerOpenParam = singleShotTimer(this, Timings().openParamMs);
    TimerOnUpstart = singleShotTimer(this, Timings().upstartMs);
    connect(tParamReady, &QTimer::timeout, this, [this] { Step("tParamReadyTimer", [this] { tParamReadyTimer(); }); });
    connect(TimerOpenParam, &QTimer::timeout, this, [this] { Step("TimerOpenParamTimer", [this] { TimerOpenParamTimer(); }); });
    connect(TimerOnUpstart, &QTimer::timeout, this, [this] { Step("TimerOnUpstartTimer", [this] { TimerOnUpstartTimer(); }); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            Step("ApplicationEvents1Activate", [this] { ApplicationEvents1Activate(); });
    });

    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

void TMainForm::Step(const char *name, const std::function<void()> &step)
{
    if (!RunGuarded(QString::fromLatin1(name), step))
        m_failedSteps.append(QString::fromLatin1(name));
}

void TMainForm::ShowStatusNotice(const QString &text)
{
    statusBar()->showMessage(text, 10000);
}

// ---------------------------------------------------------------- creation

void TMainForm::FormCreate()
{
    Step("tParamReady", [this] { tParamReady->start(); });
    Step("FProjectFilter", [this] { FProjectFilter = std::make_unique<TProjectFilterClass>(); });
    Step("IgnoreException", [this] {
        // From here on errors that escape a handler are logged and shown in
        // the status line; the program goes on.
        QPointer<TMainForm> self(this);
        auto notice = [self](const QString &text) {
            QMetaObject::invokeMethod(qApp, [self, text] {
                if (self)
                    self->ShowStatusNotice(QStringLiteral("Error: ") + text);
            }, Qt::QueuedConnection);
        };
        SetErrorListener(notice);
        if (TKxApplication *app = TKxApplication::Instance())
            app->SetErrorHandler([](const QString &message) { LogError(QString(), message); });
    });
    Step("UserFolder", [this] {
        // The settings are read here, before any user data file, so that a
        // custom user data folder holds for every read and write of the run.
        const kx::SettingsReadResult read = m_settingsFile->load();
        if (read.failed())
            ReportStartupError(read.error);
        for (const QString &warning : read.warnings)
            LogError(QStringLiteral("settings"), warning);
        const kx::LoadResult<QString> folder = kx::UserDataFolder(Settings(), kx::AppDataFolder());
        if (folder.failed())
            throw std::runtime_error(folder.error.toStdString());
        m_userFolder = folder.value;
        SetErrorLogFolder(m_userFolder);
        m_userData = std::make_unique<kx::UserDataFiles>(
            m_userFolder, kx::CodePage::fromSetting(Settings().text(u"edtCodePages")));
    });
    Step("fields", [this] {
        FCursorMarker = QStringLiteral("[[|]]");
        FUntitledCount = 0;
        FTempFiles.clear();
    });
    Step("OpstartPanel", [this] { UpdateClientArea(); });
    Step("mTemplatePHP", [this] {
        if (!m_userData)
            return;
        const auto read = m_userData->load(kx::UserFile::TemplatePhp);
        if (read.failed())
            ReportStartupError(read.error);
    });
    Step("FCodeFormatter", [this] {
        FCodeFormatter = new TWebLexCodeFormat(this);
    });
    Step("projects", [this] {
        if (m_userFolder.isEmpty())
            return;
        FProjects = std::make_unique<TProjectsStartup>(OpenProjectsAtStartup(m_userFolder));
        if (!FProjects->LoadedOk())
            ShowStatusNotice(FProjects->Error);
        if (!FProjects->Warning.isEmpty())
            LogError(QStringLiteral("projects"), FProjects->Warning);
        FLastProjectIndex = -1;
    });
    Step("command line", [this] {
        // Every start-up path waits until the settings are restored, so it is
        // opened with the user's settings rather than the first-run ones.
        if (m_guard)
            m_guard->SetReceiver(kMainFormClass, [this](const QString &path) { QueueParamFile(path); });
        for (const QString &arg : std::as_const(m_arguments)) {
            const QFileInfo info(arg);
            pFiles.append(info.isRelative() ? info.absoluteFilePath() : arg);
        }
    });
    Step("TimerOpenParam", [this] { TimerOpenParam->start(); });
}

// ---------------------------------------------------------------- first show

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_firstShowDone)
        return;
    m_firstShowDone = true;
    Step("StorageRestore", [this] { StorageRestore(); });
    StorageRestorePlacement();
    Step("FormShow", [this] { FormShow(); });
    // Paths given on the command line waited for the restore.
    Step("pFilesChange", [this] { pFilesChange(); });
    if (!m_startupErrors.isEmpty()) {
        // Said once, without stopping the start.
        auto *box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                    m_startupErrors.join(QStringLiteral("\n\n")), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

const kx::SettingsData &TMainForm::Settings() const
{
    return m_settingsFile->values();
}

void TMainForm::ReportStartupError(const QString &text)
{
    LogError(QString(), text);
    m_startupErrors.append(text);
}

void TMainForm::StorageRestore()
{
    // The file itself was read at creation; here the window takes its place.
    RestorePlacement();
}

void TMainForm::RestorePlacement()
{
    const kx::WindowPlacement &placement = m_settingsFile->snapshot().placement;
    if (!placement.present)
        return;
    const kx::PlacementRect r = placement.normPos;
    const QRect normal(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (normal.isValid() && screen() && screen()->availableVirtualGeometry().intersects(normal))
        setGeometry(normal);
    if (placement.showCmd == 3)  // shown maximised
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::StorePlacement()
{
    kx::WindowPlacement &placement = m_settingsFile->snapshot().placement;
    const QRect normal = normalGeometry();
    placement.present = true;
    placement.showCmd = isMaximized() ? 3 : (isMinimized() ? 2 : 1);
    placement.normPos = {normal.left(), normal.top(), normal.left() + normal.width(),
                         normal.top() + normal.height()};
    if (screen())
        placement.screen = screen()->size();
}

void TMainForm::WriteSettingsAtEnd()
{
    if (!m_settingsStored)
        return;  // a close that was never accepted stores nothing
    const kx::SaveResult saved = m_settingsFile->saveIfChanged();
    if (!saved.ok)
        LogError(QStringLiteral("settings"), saved.error);
}

void TMainForm::StorageRestorePlacement()
{
    Step("LastProjectIdx", [this] {
        FLastProjectIndex = m_settingsFile->snapshot().lastProjectIndex();
    });
    Step("SelectLayout", [] {});
    Step("update check", [] {});
    Step("actFindRecentProject", [] {});
    Step("SetCodePage", [] {});
    Step("actSettings", [] {});
    Step("file browser filter", [] {});
    Step("menu animation", [] {});
    Step("tool panel tabs", [] {});
    Step("EnsureDataFolders", [this] { EnsureDataFolders(); });
    Step("panels and tab layout", [] {});
    Step("LoadUserDataFiles", [this] { LoadUserDataFiles(); });
    Step("FontBox", [] {});
    Step("template trees", [] {});
    Step("PanelToolbox layout", [] {});
    Step("list sort", [] {
        ListSortColumn = -1;
        ListSortAscending = true;
    });
    Step("actLoadMRU", [this] {
        QTreeWidget *recent = OpstartPanel->StartRecent();
        recent->clear();
        if (m_userData) {
            for (const QString &path : m_userData->data().mru)
                recent->addTopLevelItem(new QTreeWidgetItem({path}));
        }
    });
    Step("help, database and library panels", [] {});
    Step("lexer versions", [this] {
        m_codeManager->SetPhpVersion(Settings().number(u"cbVersionPHP"));
        m_codeManager->SetCssVersion(Settings().number(u"cbVersionCSS"));
        m_codeManager->SetHtmlVersion(Settings().number(u"cbVersionHTML"));
    });
    Step("actDetectPrograms", [] {});
    Step("syntax check settings", [this] {
        TWebLexSyntaxCheckSettings &check = m_codeManager->SyntaxCheck;
        check.PhpSyntaxCheck = Settings().checked(u"chk_realtimesyntaxcheck");
        check.WebLexSyntaxCheck = Settings().checked(u"chk_realtimesyntaxcheck_html_css");
        FLiveSyntaxPhpPath = Settings().text(u"edtLiveSyntaxPHP");
        check.PhpPath = FLiveSyntaxPhpPath;
    });
    Step("actTodoPreview", [] {});
    Step("TimerOnUpstart", [this] { TimerOnUpstart->start(); });
    Step("file browser", [] {});
    Step("FStartupDone", [this] { FStartupDone = true; });
    Step("actLoadFileList", [] {});
}

void TMainForm::FormShow()
{
}

void TMainForm::TimerOnUpstartTimer()
{
    actSetUpstartExecute();
}

void TMainForm::actSetUpstartExecute()
{
    const int projectCount = FProjects ? FProjects->Projects.Count() : 0;
    if (Settings().checked(u"chk_programstart_loadproject") && FLastProjectIndex >= 0
        && FLastProjectIndex < projectCount) {
        // Loading a project's files comes with the project browser.
    }

    auto openList = [this](const QStringList &paths) {
        for (const QString &path : paths)
            OpenDocument(path, QFileInfo(path).suffix(), true);
    };
    const QStringList recent = m_userData ? m_userData->data().mru : QStringList();
    if (Settings().checked(u"rd_programstart_openedfiles")) {
        if (m_userData && m_userData->load(kx::UserFile::LastOpenedFiles).ok())
            openList(m_userData->data().lastOpenedFiles);
    } else if (Settings().checked(u"rd_programstart_lastfile")) {
        if (!recent.isEmpty())
            openList({recent.first()});
    } else if (Settings().checked(u"rd_programstart_allfiles")) {
        openList(recent);
    }
    // The new-document choices come with the File menu; the start page
    // stays otherwise.
    emit startupDocumentsDone();
}

void TMainForm::ApplicationEvents1Activate()
{
    if (!Settings().checked(u"chk_automatic_detect_document_changes"))
        return;
    // Each document window checks its file once documents exist.
}

// ---------------------------------------------------------------- hand-over

void TMainForm::QueueParamFile(const QString &path)
{
    if (!FAcceptParams) {
        // Held, not dropped: a later start that handed a path over early
        // must not end believing it was delivered when nothing opens.
        m_heldParams.append(path);
        return;
    }
    pFiles.append(path);
    pFilesChange();
}

void TMainForm::pFilesChange()
{
    if (!FStartupDone || pFiles.isEmpty())
        return;
    const QStringList lines = std::exchange(pFiles, {});
    for (const QString &line : lines) {
        if (QFileInfo(line).isFile())
            OpenDocument(line, QFileInfo(line).suffix(), false);
    }
    QApplication::alert(this);
    showMaximized();
}

void TMainForm::tParamReadyTimer()
{
    FAcceptParams = true;
    if (m_heldParams.isEmpty())
        return;
    pFiles.append(std::exchange(m_heldParams, {}));
    pFilesChange();
}

void TMainForm::TimerOpenParamTimer()
{
    pFilesChange();
}

bool TMainForm::OpenDocument(const QString &path, const QString &extension, bool allowRemote)
{
    Q_UNUSED(extension);
    if (path.startsWith(QStringLiteral("ftp://["))) {
        if (!allowRemote)
            return false;
        QString remote = path;
        return m_ftp->OpenFtpUrl(remote);
    }
    if (!QFileInfo(path).isFile())
        return false;
    emit documentOpenRequested(path, allowRemote);
    return true;
}

void TMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent *event)
{
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            OpenDocument(url.toLocalFile(), QFileInfo(url.toLocalFile()).suffix(), false);
    }
    event->acceptProposedAction();
}

void TMainForm::UpdateClientArea()
{
    m_client->setCurrentWidget(m_mdiArea->subWindowList().isEmpty() ? static_cast<QWidget *>(OpstartPanel)
                                                                     : m_mdiArea);
}

// ---------------------------------------------------------------- user data

void TMainForm::EnsureDataFolders()
{
    for (const QString &note : kx::EnsureDataFolders(ProgramFolder(), m_userFolder))
        LogError(QStringLiteral("data folders"), note);
}

void TMainForm::LoadUserDataFiles()
{
    if (!m_userData)
        return;
    for (const QString &error : m_userData->loadFirstShowFiles())
        ReportStartupError(error);
    // The lists the panels show; a list that does not parse stays on disk
    // as it is until the user changes that list.
    m_bugList = std::make_unique<kx::XmlListFile>(kx::XmlListKind::Bugs, m_userFolder + QStringLiteral("bug.xml"));
    m_databaseList = std::make_unique<kx::XmlListFile>(kx::XmlListKind::Databases,
                                                       m_userFolder + QStringLiteral("database.xml"));
    for (kx::XmlListFile *list : {m_bugList.get(), m_databaseList.get()}) {
        const auto read = list->load();
        if (read.failed())
            ReportStartupError(read.error);
    }
    MoveLegacyPasswords();
}

void TMainForm::MoveLegacyPasswords()
{
    // Passwords an old database list kept in the file move to the keyring;
    // the file is rewritten without them only once the keyring has them all.
    if (m_databaseList->lastLoadFailed())
        return;
    auto rows = std::make_shared<kx::XmlRows>(m_databaseList->rows());
    QList<kx::LegacySecret> secrets = kx::TakeLegacyDatabasePasswords(
        *rows, Settings().text(u"PasswordCipherKey"), kx::CodePage::fromSetting(Settings().text(u"edtCodePages")));
    if (secrets.isEmpty())
        return;
    if (!m_secrets)
        m_secrets = std::make_unique<kx::KeychainSecretStore>();
    QPointer<TMainForm> self(this);
    kx::StoreSecrets(*m_secrets, std::move(secrets), [self, rows](const kx::SecretResult &result) {
        if (!self || !self->m_databaseList)
            return;
        if (!result.ok()) {
            LogError(QStringLiteral("database.xml"), result.error);
            return;
        }
        const kx::SaveResult saved = self->m_databaseList->save(*rows);
        if (!saved.ok)
            LogError(QStringLiteral("database.xml"), saved.error);
    });
}

void TMainForm::SaveUserDataFiles()
{
    if (!m_userData)
        return;
    // No document windows yet: the reopen list is what is open now.
    m_userData->data().lastOpenedFiles = kx::DocumentsToReopen({});
    for (const QString &error : m_userData->saveCloseFiles())
        LogError(QStringLiteral("user data"), error);
}

void TMainForm::DeleteTempFiles()
{
    kx::DeleteTempFiles(FTempFiles);
}

// ---------------------------------------------------------------- shut-down

bool TMainForm::CloseQueryDocuments()
{
    FCloseAborted = false;
    for (QMdiSubWindow *window : m_mdiArea->subWindowList()) {
        if (!window->close()) {
            FCloseAborted = true;
            return false;
        }
    }
    return true;
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (FClosing) {
        event->accept();
        return;
    }
    if (!CloseQueryDocuments()) {
        event->ignore();
        return;
    }
    Step("FormCloseQuery", [this] { FormCloseQuery(); });
    Step("StorageSavePlacement", [this] { StorageSavePlacement(); });
    FormClose();
    event->accept();
}

void TMainForm::FormCloseQuery()
{
}

void TMainForm::StorageSavePlacement()
{
    if (m_settingsStored)
        return;
    m_settingsFile->snapshot().setLastProjectIndex(FLastProjectIndex);
    StorePlacement();
    m_settingsStored = true;
    // Written now as well as at program end, so a crash later loses nothing.
    const kx::SaveResult saved = m_settingsFile->save();
    if (!saved.ok)
        LogError(QStringLiteral("settings"), saved.error);
}

void TMainForm::FormClose()
{
    Step("SaveUserDataFiles", [this] { SaveUserDataFiles(); });
    Step("FTP disconnect", [this] {
        if (m_ftp->Connected())
            m_ftp->Disconnect();
    });
    Step("DeleteTempFiles", [this] { DeleteTempFiles(); });
    FClosing = true;
}

void TMainForm::FormDestroy()
{
    if (m_guard)
        m_guard->ClearReceiver();
    Step("save projects", [this] {
        if (!FProjects || m_userFolder.isEmpty())
            return;
        const TProjectsSave saved = SaveProjectsAtShutdown(m_userFolder, FProjects->Projects, *FProjects,
                                                           m_projectsChanged);
        if (!saved.Ok)
            LogError(QStringLiteral("projects"), saved.Error);
    });
    Step("clear search results", [this] {
        m_codeManager->ClearSearchResult(m_declarationResults1);
        m_codeManager->ClearSearchResult(m_declarationResults2);
    });
    FProjectFilter.reset();
}
