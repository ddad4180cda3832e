#include "app/ui/mainform.h"

#include "app/core/appfolders.h"
#include "app/core/errorlog.h"
#include "app/ui/kxapplication.h"
#include "app/ui/mainsettings.h"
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
#include <QMimeData>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <stdexcept>

namespace {

// Program-wide sort state of the list views that sort by column.
int ListSortColumn = -1;
bool ListSortAscending = true;

const QString kDefaultTemplatePHP = QStringLiteral(
    "<?php\r\n\r\n/**\r\n * @author [$username]\r\n * @copyright [$year]\r\n */\r\n\r\n[$cursor]\r\n\r\n?>");

QString UserDataFolder()
{
    const QString folder = AppDataFolder() + QStringLiteral("Kestrix 2007/");
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Cannot create a folder to store the settings");
    return folder;
}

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
      m_settings(std::make_unique<TMainSettings>())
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
        m_userFolder = UserDataFolder();
        SetErrorLogFolder(m_userFolder);
    });
    Step("fields", [this] {
        FCursorMarker = QStringLiteral("[[|]]");
        FUntitledCount = 0;
        FTempFiles.clear();
    });
    Step("OpstartPanel", [this] { UpdateClientArea(); });
    Step("mTemplatePHP", [this] {
        m_templatePHP = kDefaultTemplatePHP;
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
}

void TMainForm::StorageRestore()
{
}

void TMainForm::StorageRestorePlacement()
{
    Step("LastProjectIdx", [this] {
        FLastProjectIndex = m_settings->StoredInt(QStringLiteral("LastProjectIdx")).value_or(0) - 1;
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
    Step("actLoadMRU", [] {});
    Step("help, database and library panels", [] {});
    Step("lexer versions", [this] {
        m_codeManager->SetPhpVersion(m_settings->ItemIndex(QStringLiteral("cbVersionPHP")));
        m_codeManager->SetCssVersion(m_settings->ItemIndex(QStringLiteral("cbVersionCSS")));
        m_codeManager->SetHtmlVersion(m_settings->ItemIndex(QStringLiteral("cbVersionHTML")));
    });
    Step("actDetectPrograms", [] {});
    Step("syntax check settings", [this] {
        TWebLexSyntaxCheckSettings &check = m_codeManager->SyntaxCheck;
        check.PhpSyntaxCheck = m_settings->Checked(QStringLiteral("chk_realtimesyntaxcheck"));
        check.WebLexSyntaxCheck = m_settings->Checked(QStringLiteral("chk_realtimesyntaxcheck_html_css"));
        FLiveSyntaxPhpPath = m_settings->Text(QStringLiteral("edtLiveSyntaxPHP"));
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
    if (m_settings->Checked(QStringLiteral("chk_programstart_loadproject")) && FLastProjectIndex >= 0
        && FLastProjectIndex < projectCount) {
        // Loading a project's files comes with the project browser.
    }

    const QString userFolder = m_userFolder;
    auto openList = [this](const QStringList &paths) {
        for (const QString &path : paths)
            OpenDocument(path, QFileInfo(path).suffix(), true);
    };
    if (m_settings->Checked(QStringLiteral("rd_programstart_openedfiles"))) {
        openList(m_lastOpenedFiles);
    } else if (m_settings->Checked(QStringLiteral("rd_programstart_lastfile"))) {
        if (!m_recentFiles.isEmpty())
            openList({m_recentFiles.first()});
    } else if (m_settings->Checked(QStringLiteral("rd_programstart_allfiles"))) {
        openList(m_recentFiles);
    }
    // The new-document choices come with the File menu; the start page
    // stays otherwise.
    emit startupDocumentsDone();
}

void TMainForm::ApplicationEvents1Activate()
{
    if (!m_settings->Checked(QStringLiteral("chk_automatic_detect_document_changes")))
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
}

void TMainForm::LoadUserDataFiles()
{
}

void TMainForm::SaveUserDataFiles()
{
}

void TMainForm::DeleteTempFiles()
{
    for (const QString &path : std::as_const(FTempFiles)) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!QFile::exists(path) || QFile::remove(path))
                break;
            QThread::msleep(10);
        }
    }
    FTempFiles.clear();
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
    m_settings->SetStoredInt(QStringLiteral("LastProjectIdx"), FLastProjectIndex + 1);
    m_settingsStored = true;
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
