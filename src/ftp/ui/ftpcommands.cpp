/*
 * Registers the FTP panel's commands, builds the panel (toolbar, context menu and browser view) on
 * first use, and moves files and editor documents between this machine and the server. Handlers
 * come from three row tables and all report back through UpdateCommandStates, which derives each
 * command's enabled state from the view, the active document and the project. Two counters are
 * shared across the flows: m_operations marks the object's own transfers as busy, and m_paused
 * holds the keep-alive timer off, so every PauseKeepAlive must be matched by one ResumeKeepAlive.
 * Dialogs are reached only through std::function hooks that the constructor fills, so each one can
 * be replaced.
 */
#include "ftp/ui/ftpcommands.h"

#include "settings/secretstore.h"
#include "settings/textfiles.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "documents/highlighterchoice.h"
#include "documents/mainservices.h"
#include "ftp/ftperror.h"
#include "ftp/ftppaths.h"
#include "ftp/ftptext.h"
#include "ftp/ftptrust.h"
#include "ftp/ui/ftpbrowser.h"
#include "ftp/ui/ftpdialogs.h"
#include "ftp/ui/ftplistview.h"
#include "ftp/ui/ftppermissions.h"
#include "ftp/ui/ftpprogress.h"
#include "platform/commands/commandregistry.h"
#include "platform/widgets/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <mutex>

namespace {

// The registry's panel id and the panel widget's object name; Panel() asks the services for
// content under this id, which is how the factory set in DeclareCommands reaches CreatePanel.
const QString kPanel = QStringLiteral("PanelFTP");

// One command declaration. The id is the registry key, the caption and hint fill the command only
// where it has none, and hidden matters only to the toolbar.
struct TCommandRow
{
    const char *id;
    const char *caption;
    const char *hint;
    // A hidden row is still declared as a command, so it can take a key; CreatePanel only leaves
    // its button off the toolbar.
    bool hidden;
};

// The panel's toolbar, in order; a null id is a separator.
const TCommandRow kToolbar[] = {
    {"btn_ftp_sites", "Connect", "Connect to FTP", false},
    {"btn_ftp_disconnect", "Disconnect", "Disconnect from FTP", false},
    {nullptr, nullptr, nullptr, false},
    {"btn_ftp_back", "Back", "Go one level up", false},
    {nullptr, nullptr, nullptr, false},
    {"btn_ftp_edit", "Edit", "Remote editing", false},
    {"btn_ftp_download", "Download", "Download from FTP to local", false},
    {"btn_ftp_upload", "Upload", "Upload local file to FTP", false},
    {"btn_ftp_copy", "Copy", "Copy active file to FTP", false},
    {"btn_ftp_upload_file", "Upload File", "Upload active file to FTP", false},
    {"btn_ftp_upload_folder", "Upload Folder", "Upload folder to FTP", false},
    {"btn_ftp_upload_project", "Upload Project", "Upload project to FTP", false},
    {nullptr, nullptr, nullptr, false},
    {"btn_ftp_newfolder", "New Folder", "Create a new folder", false},
    {"btn_ftp_permissons", "Permissions", "Change permissions", false},
    {"btn_ftp_delete", "Delete", "Delete select file or folder", true},
    {"btn_ftp_abort", "Abort", "Abort", true},
    {"btn_ftp_rename", "Rename", "Rename file or folder", true},
    {"btn_ftp_refresh", "Refresh", "Refresh", true},
};

// The list view's context menu entries. DeclareCommands binds handlers to these rows by index 0 to
// 2, so reordering the rows changes which handler each entry runs.
const TCommandRow kPopup[] = {
    {"mCreateFileFTP", "Create File", "", false},
    {"mFTPeditFile", "Edit File", "", false},
    {"mFTPsetPermission", "Change Permission", "", false},
};

// The File and Tools menus' entries (the shell's tables place them).
const TCommandRow kMenus[] = {
    {"aFTP", "Open file from &FTP...", "Open an existing file located on the FTP", false},
    {"btn_tools_ftp", "FTP...", "", false},
    {"aFTPCopyFile", "Copy active file to FTP", "", false},
    {"aFTPUploadFile", "Upload active file to FTP...", "", false},
    {"aFTPUploadFolder", "Upload folder to FTP...", "", false},
    {"aFTPUploadProject", "Upload project to FTP...", "", false},
};

} // namespace

// Where transfers that may outlive this object log: the session's logger
// while it exists, else the error log.
struct FtpLogSink
{
    // Guards logger against the destructor clearing it while a transfer thread is logging through
    // this sink.
    std::mutex lock;
    // Points at the session's logger while TFtpCommands lives and is null afterwards; tasks hold
    // the sink by shared_ptr, so the sink itself outlives both.
    TLogger *logger = nullptr;

    void Log(TLogLevel level, const QString &message)
    {
        std::lock_guard guard(lock);
        // Read under the lock, so the logger cannot be cleared between this check and the call.
        if (logger)
            logger->Log(level, message);
        else
            qWarning("FTP: %s", qUtf8Printable(message));
    }
};

// A single function-local static shared by every instance and returned by reference, so callers
// can change it. Each start() call reads it again, and the reconnect backoff uses it as its base
// unit.
int &TFtpCommands::KeepAliveMs()
{
    static int milliseconds = 25000;
    return milliseconds;
}

TFtpCommands::TFtpCommands(TCommandRegistry &registry, IMainServices &services, QObject *parent)
    : QObject(parent), m_registry(registry), m_services(services), m_session(std::make_unique<FtpSession>())
{
    setObjectName(QStringLiteral("FtpCommands"));
    // Shared rather than owned outright, so SaveToRemote's tasks can keep logging after this
    // object is gone.
    m_sink = std::make_shared<FtpLogSink>();
    m_sink->logger = &m_session->Logger();

    // Parented to this object. Only btn_ftp_sitesClick and ResumeKeepAlive start it; Disconnect,
    // the disconnect button and PauseKeepAlive stop it.
    tKeepFTPalive = new QTimer(this);
    tKeepFTPalive->setInterval(KeepAliveMs());
    connect(tKeepFTPalive, &QTimer::timeout, this, &TFtpCommands::tKeepFTPaliveTimer);

    // The main window as it is at construction; every dialog hook below captures this pointer by
    // value.
    QWidget *window = services.MainWindow();
    // Modal site manager built from the user folder, the password cipher setting, the code page
    // setting and the secret store; nullopt when it is not accepted.
    ShowSiteManager = [this]() -> std::optional<FtpSite> {
        Tdlg_ftp_overview dialog(m_services.UserDataFolder(), m_services.SettingText(QStringLiteral("PasswordCipherKey")),
                                 kx::CodePage::fromSetting(m_services.SettingText(QStringLiteral("edtCodePages"))),
                                 Secrets(), m_services.MainWindow());
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.SelectedSite();
    };
    // The main window's Open filters, "All Files" chosen.
    AskUploadFiles = [window, this] {
        const QStringList filters =
            openDialogFilters([this](const QString &setting) { return m_services.SettingText(setting); });
        // Presets the selection to the All Files entry; if kAllFilesFilter is past the end,
        // value() yields an empty string.
        QString chosen = filters.value(kAllFilesFilter);
        return QFileDialog::getOpenFileNames(window, QString(), QString(), filters.join(QStringLiteral(";;")), &chosen);
    };
    AskFolder = [window](const QString &caption) {
        return QFileDialog::getExistingDirectory(window, caption, QString(), QFileDialog::ShowDirsOnly);
    };
    // nullopt only on cancel; an accepted empty field comes back as an empty string.
    AskText = [window](const QString &caption, const QString &prompt, const QString &preset) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(window, caption, prompt, QLineEdit::Normal, preset, &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    AskPassword = [window](const QString &caption, const QString &prompt) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(window, caption, prompt, QLineEdit::Password, QString(), &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    // Starts the dialog from the given bits and returns the chosen mode as text (through
    // PermissionModeText), or nullopt when the dialog is not accepted.
    AskPermissions = [window](const TPermissionBits &bits) -> std::optional<QString> {
        TPermissionDialog dialog(window);
        dialog.SetBits(bits);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return PermissionModeText(dialog.Bits());
    };
    ErrorBox = [window](const QString &message) {
        PlainMessageBox(window, QMessageBox::Critical, message);
    };
    // True only for Yes; closing the box counts as No.
    WarningYesNo = [window](const QString &message) {
        return PlainMessageBox(window, QMessageBox::Warning, message,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    InformationBox = [window](const QString &message) {
        PlainMessageBox(window, QMessageBox::Information, message);
    };
    // Only the first TLS error is shown, and an empty reason when the list is empty; the answer is
    // true only for Yes.
    AskCertificate = [window](const FtpCertificateQuestion &question) {
        const QString why = question.errors.isEmpty() ? QString() : question.errors.first().errorString();
        return PlainMessageBox(window, QMessageBox::Warning,
                               QStringLiteral("The certificate of %1:%2 is not trusted: %3\r\n\r\nIssued to: %4\r\n"
                                              "SHA-256 fingerprint: %5\r\n\r\nConnect and remember this certificate "
                                              "for this server?")
                                   .arg(question.host)
                                   .arg(question.port)
                                   .arg(why, question.certificate.subjectDisplayName(),
                                        FtpCertificateTrust::Fingerprint(question.certificate)),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };

    // Runs after all hooks are set, because the handlers it binds call them. At this point m_view
    // is still null, so only Connect starts out enabled.
    DeclareCommands();
    // "Upload File" and "Copy" follow the documents, not only the list.
    services.WatchActiveDocument(this, [this](TMainChildForm *) { UpdateCommandStates(); });
}

// Detaches the sink and the view from the session before the members are destroyed. Transfers
// still running then log through qWarning instead of a freed logger, and a panel that lives on no
// longer points at m_session.
TFtpCommands::~TFtpCommands()
{
    {
        std::lock_guard guard(m_sink->lock);
        m_sink->logger = nullptr;
    }
    if (m_view)
        m_view->SetFtp(nullptr);
}

// A store set after Secrets() has already created its own is used from then on; the store it
// created stays alive but is no longer used.
void TFtpCommands::SetSecretStore(kx::SecretStore *store) { m_store = store; }

// Prefers the store set from outside. Otherwise it creates a keychain store on first use and keeps
// it for the object's lifetime.
kx::SecretStore &TFtpCommands::Secrets()
{
    if (m_store)
        return *m_store;
    if (!m_ownStore)
        m_ownStore = std::make_unique<kx::KeychainSecretStore>();
    return *m_ownStore;
}

// The trust list is loaded from the user folder once and shared by every later login. A failed
// load is only logged, and the trust object is attached anyway.
void TFtpCommands::SetCertificateChecks(TFtpLogin &login)
{
    if (!m_trust) {
        m_trust = std::make_shared<FtpCertificateTrust>();
        const kx::LoadResult<int> loaded = m_trust->Load(m_services.UserDataFolder() + QStringLiteral("ftp_certificates.txt"));
        if (loaded.failed())
            Log(loaded.error, logWarn);
    }
    login.Trust = m_trust;
    // The client asks on its own thread; the question is the GUI's.
    QPointer<TFtpCommands> self(this);
    login.AskCertificate = [self](const FtpCertificateQuestion &question) {
        bool answer = false;
        auto ask = [&] {
            if (self && self->AskCertificate)
                answer = self->AskCertificate(question);
        };
        // On the GUI thread the hook is called directly, since a blocking queued call to the same
        // thread would deadlock. From a worker thread the call blocks until the GUI answers, which
        // is why answer may be captured by reference.
        if (QThread::currentThread() == qApp->thread())
            ask();
        else
            QMetaObject::invokeMethod(qApp, ask, Qt::BlockingQueuedConnection);
        return answer;
    };
}

// Copies the stored site into a login; the port is narrowed to quint16. It also attaches the
// shared certificate checks.
TFtpLogin TFtpCommands::LoginFor(const FtpSite &site)
{
    TFtpLogin login;
    login.Host = site.host;
    login.Port = quint16(site.port);
    login.Username = site.username;
    login.Password = site.password;
    login.Passive = site.passive;
    login.Security = site.security;
    SetCertificateChecks(login);
    return login;
}

// Only the TLS choice is stored on the window; SaveToRemote reads it back through RemoteTls().
// Host, user and the other fields reach the window through AttachRemoteDocument.
void TFtpCommands::KeepLogin(TMainChildForm *window, const TFtpLogin &login)
{
    if (window)
        window->SetRemoteTls(login.Security == FtpSecurity::ExplicitTls);
}

void TFtpCommands::SetCommandEnabled(const QString &id, bool enabled)
{
    if (TCommand *command = m_registry.Find(id))
        command->SetEnabled(enabled);
}

void TFtpCommands::DeclareCommands()
{
    // Command() finds or creates the entry. The caption and category are set only when empty, and
    // a nonempty row hint overwrites any hint. The handler is always replaced, so declaring twice
    // keeps the last one.
    auto declare = [this](const TCommandRow &row, std::function<void()> handler) {
        TCommand &command = m_registry.Command(QString::fromLatin1(row.id));
        // The shell's tables name the menu entries; these are for the
        // panel's own commands and for running without those tables.
        if (command.Caption().isEmpty())
            command.SetCaption(QString::fromLatin1(row.caption));
        if (row.hint && *row.hint)
            command.SetHint(QString::fromLatin1(row.hint));
        if (command.Category().isEmpty())
            command.SetCategory(QStringLiteral("FTP"));
        command.SetHandler(std::move(handler));
    };
    // Builds a handler that triggers one of the browser's own QActions through a member pointer,
    // creating the panel first if needed. Nothing runs when no view can be made.
    auto browserAction = [this](QAction *TQVVisualFTP::*action) {
        return [this, action] {
            if (TQVVisualFTP *view = EnsureView())
                (view->*action)->trigger();
        };
    };
    // Parallel to kToolbar, row for row. The empty functions sit at separator rows and are never
    // declared.
    const std::function<void()> handlers[] = {
        [this] { btn_ftp_sitesClick(); },
        [this] { btn_ftp_disconnectClick(); },
        {},
        browserAction(&TQVVisualFTP::actBack),
        {},
        [this] { mFTPeditFileClick(); },
        [this] { btn_ftp_downloadClick(); },
        [this] { btn_ftp_uploadClick(); },
        [this] { btn_ftp_copyClick(); },
        [this] { btn_ftp_upload_fileClick(); },
        [this] { btn_ftp_upload_folderClick(); },
        [this] { btn_ftp_upload_projectClick(); },
        {},
        browserAction(&TQVVisualFTP::actNewFolder),
        [this] { mFTPsetPermissionClick(); },
        browserAction(&TQVVisualFTP::actDelete),
        [this] { btn_ftp_abortClick(); },
        browserAction(&TQVVisualFTP::actRename),
        browserAction(&TQVVisualFTP::actRefresh),
    };
    // Catches a count mismatch between the two arrays, but not a reordering of either.
    static_assert(std::size(handlers) == std::size(kToolbar));
    for (size_t i = 0; i < std::size(kToolbar); ++i) {
        if (kToolbar[i].id)
            declare(kToolbar[i], handlers[i]);
    }
    // The popup and menu rows are bound by position; the two open-from-FTP entries at index 0 and
    // 1 share one handler.
    declare(kPopup[0], [this] { mCreateFileFTPClick(); });
    declare(kPopup[1], [this] { mFTPeditFileClick(); });
    declare(kPopup[2], [this] { mFTPsetPermissionClick(); });
    declare(kMenus[0], [this] { btn_open_from_ftpClick(); });
    declare(kMenus[1], [this] { btn_open_from_ftpClick(); });
    declare(kMenus[2], [this] { btn_ftp_copyClick(); });
    declare(kMenus[3], [this] { btn_ftp_upload_fileClick(); });
    declare(kMenus[4], [this] { btn_ftp_upload_folderClick(); });
    declare(kMenus[5], [this] { btn_ftp_upload_projectClick(); });

    // Fills only a missing caption. The factory builds the widget when the shell first needs it,
    // and closing the panel with its button disconnects.
    TPanelDecl &panel = m_registry.Panel(kPanel);
    if (panel.caption.isEmpty())
        panel.caption = QStringLiteral("FTP Browser");
    panel.factory = [this](QWidget *parent) { return CreatePanel(parent); };
    panel.closedByButton = [this] { btn_ftp_disconnectClick(); };
    // Leaves the command states correct before any panel exists: only Connect is enabled.
    UpdateCommandStates();
}

// Builds the panel and records its view and widget. The registry's factory calls it, and each call
// replaces m_view and m_panel.
QWidget *TFtpCommands::CreatePanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(kPanel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *toolbar = new QToolBar(panel);
    toolbar->setObjectName(QStringLiteral("ToolbarFTP"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar->setIconSize(QSize(16, 16));
    // Walks kToolbar in order: null ids become separators, and hidden rows add no button.
    for (const TCommandRow &row : kToolbar) {
        if (!row.id) {
            toolbar->addSeparator();
            continue;
        }
        // Hidden buttons stay commands (keys can be given to them); a
        // hidden action could not run at all.
        if (!row.hidden)
            toolbar->addAction(m_registry.Command(QString::fromLatin1(row.id)).Action());
    }
    // The hidden "Options" drop-down of the toolbar.
    auto *options = new QMenu(QStringLiteral("Options"), toolbar);
    options->addAction(QStringLiteral("Download..."));
    options->addAction(QStringLiteral("Download && Open Files..."));
    QAction *upload = options->addAction(QStringLiteral("Upload..."));
    connect(upload, &QAction::triggered, this, [this] {
        InformationBox(QStringLiteral("\r\nUpload files/folders by drag and drop from either the integrated File Browser, "
                                      "the Project Manager or the Windows File Manager."));
    });
    // The Options menu is put on the toolbar and then hidden at once, so it takes no space.
    toolbar->addAction(options->menuAction());
    options->menuAction()->setVisible(false);
    layout->addWidget(toolbar);

    // The context menu shares the registry's actions, so enabling a command enables its menu entry
    // too.
    popFtpConnection = new QMenu(panel);
    popFtpConnection->setObjectName(QStringLiteral("popFtpConnection"));
    popFtpConnection->addAction(m_registry.Command(QStringLiteral("mCreateFileFTP")).Action());
    popFtpConnection->addSeparator();
    popFtpConnection->addAction(m_registry.Command(QStringLiteral("mFTPeditFile")).Action());
    popFtpConnection->addSeparator();
    popFtpConnection->addAction(m_registry.Command(QStringLiteral("mFTPsetPermission")).Action());
    popFtpConnection->addSeparator();
    // Re-evaluates every command just before the menu opens, so the entries match the current
    // selection.
    connect(popFtpConnection, &QMenu::aboutToShow, this, &TFtpCommands::UpdateCommandStates);

    auto *view = new TQVVisualFTP(panel);
    view->setObjectName(QStringLiteral("FTPview"));
    view->SetFtp(m_session.get());
    // Delete, download, new folder, upload and rename are allowed in the browser itself;
    // permissions go through this object's own command.
    view->FtpClientPrivileges = {cpAllowDelete, cpAllowDownload, cpAllowNewFolder, cpAllowUpload, cpAllowRename};
    view->SetFtpHistory({QStringLiteral("/pub")});
    // Set on the shared session logger, so it applies to every job that logs through the session.
    m_session->Logger().SetLogLevel(logInfo);
    view->FtpOptionsBehaviour.AutoVerifyFile = false;
    view->FtpOptionsBehaviour.ShowErrorDialog = true;
    view->FtpOptionsBehaviour.ShowPasswordDialog = true;
    view->FtpOptionsView.AutoWidth = true;
    view->FtpOptionsView.ShowLogWindow = true;
    view->FtpOptionsView.ShowRemoteDirectory = true;
    view->FtpOptionsView.VisibleColumns = vcSize | vcDate | vcType;
    view->SetPopupMenu(popFtpConnection);
    // Every change the view reports (its actions, connecting, disconnecting) goes back through
    // UpdateCommandStates.
    view->OnActionsUpdated = [this] { UpdateCommandStates(); };
    view->OnConnect = [this] { UpdateCommandStates(); };
    view->OnDisconnect = [this] { UpdateCommandStates(); };
    // Editing from the view opens all selected files; the int argument is ignored.
    view->OnEditRemoteFile = [this](int) { OpenSelectedRemoteFiles(); };
    // Called only after every option and callback above is set.
    view->Loaded();
    layout->addWidget(view, 1);
    // Assigned only after the view is fully set up, since UpdateCommandStates reads it at once.
    m_view = view;
    m_panel = panel;
    UpdateCommandStates();
    return panel;
}

// Asks the shell to create the panel content, which is expected to run CreatePanel. It returns
// null if the shell did not create it.
QWidget *TFtpCommands::Panel()
{
    if (!m_panel)
        m_services.PanelContent(kPanel);
    return m_panel;
}

TQVVisualFTP *TFtpCommands::FTPview() const { return m_view; }

// May still return null; every caller checks.
TQVVisualFTP *TFtpCommands::EnsureView()
{
    if (!m_view)
        Panel();
    return m_view;
}

// idle means connected with neither the view busy nor any of this object's own transfers
// (m_operations) running. Commands that work on a document or a project also need one to be open.
void TFtpCommands::UpdateCommandStates()
{
    const bool connected = m_view && m_view->Connected();
    // m_operations covers transfers this object starts on the session outside the view's own jobs,
    // such as OpenNext, SendDocument and UploadFolder.
    const bool busy = (m_view && m_view->Busy()) || m_operations > 0;
    const bool idle = connected && !busy;
    const TFtpSelectionState state = m_view ? m_view->ListView()->SelectionState() : TFtpSelectionState();
    const bool document = m_services.ActiveDocument() != nullptr;
    const bool project = m_services.CurrentProject().loaded;

    SetCommandEnabled(QStringLiteral("btn_ftp_sites"), !busy);
    SetCommandEnabled(QStringLiteral("btn_ftp_disconnect"), connected);
    // m_view is dereferenced only when idle is true, and idle is true only when m_view is
    // non-null, so short-circuiting keeps a missing panel from crashing here.
    SetCommandEnabled(QStringLiteral("btn_ftp_back"), idle && m_view->actBack->isEnabled());
    for (const char *id : {"btn_ftp_edit", "btn_ftp_download", "btn_ftp_permissons", "mFTPeditFile", "mFTPsetPermission"})
        SetCommandEnabled(QString::fromLatin1(id), idle && state.hasSelection);
    for (const char *id : {"btn_ftp_upload", "btn_ftp_newfolder", "btn_ftp_upload_folder", "aFTPUploadFolder", "mCreateFileFTP"})
        SetCommandEnabled(QString::fromLatin1(id), idle);
    for (const char *id : {"btn_ftp_copy", "btn_ftp_upload_file", "aFTPCopyFile", "aFTPUploadFile"})
        SetCommandEnabled(QString::fromLatin1(id), idle && document);
    for (const char *id : {"btn_ftp_upload_project", "aFTPUploadProject"})
        SetCommandEnabled(QString::fromLatin1(id), idle && project);
    SetCommandEnabled(QStringLiteral("btn_ftp_delete"), idle && m_view->actDelete->isEnabled());
    SetCommandEnabled(QStringLiteral("btn_ftp_rename"), idle && m_view->actRename->isEnabled());
    SetCommandEnabled(QStringLiteral("btn_ftp_refresh"), idle && m_view->actRefresh->isEnabled());
    // Abort is enabled whenever connected, busy or not.
    SetCommandEnabled(QStringLiteral("btn_ftp_abort"), connected);
}

// The int level is cast straight to TLogLevel, so callers pass TLogLevel values.
void TFtpCommands::Log(const QString &message, int level) { m_session->Logger().Log(TLogLevel(level), message); }

// Nesting counter: each call adds one pause and stops the timer at once.
void TFtpCommands::PauseKeepAlive()
{
    ++m_paused;
    tKeepFTPalive->stop();
}

void TFtpCommands::ResumeKeepAlive()
{
    // Restarts only when the last pause is released and the view is still connected. For example,
    // two pauses bring the count to 2; the first resume takes it to 1 with no restart, and the
    // second takes it to 0 and starts the timer. A resume with no pause does nothing.
    if (m_paused > 0 && --m_paused == 0 && Connected())
        tKeepFTPalive->start(KeepAliveMs());
}

bool TFtpCommands::Connected() const { return m_view && m_view->Connected(); }

// Stops the timer first, so no keep-alive tick runs against a session that is closing.
void TFtpCommands::Disconnect()
{
    tKeepFTPalive->stop();
    if (m_view && m_view->Connected())
        m_view->Disconnect();
    UpdateCommandStates();
}

// ------------------------------------------------------------ connecting

void TFtpCommands::btn_ftp_sitesClick()
{
    // The view is created first, because the login and remote folder are written into it.
    TQVVisualFTP *view = EnsureView();
    if (!view)
        return;
    const std::optional<FtpSite> site = ShowSiteManager();
    if (!site)
        return;
    // The site name keys remote documents: FindOpenDocument and AttachRemoteDocument use it.
    FFtpSiteName = site->name;
    view->Login = LoginFor(*site);
    view->FtpRemoteDir = site->remoteDir;
    // A fresh connection clears the reconnect backoff left over from a previous site.
    m_reconnectFailures = 0;
    m_nextReconnect = 0;
    // Connect can throw before it even starts; the callback refreshes the command states whatever
    // the result.
    try {
        view->Connect([this](bool) { UpdateCommandStates(); });
    } catch (const TFtpBrowserError &error) {
        ErrorBox(QString::fromUtf8(error.what()));
    }
    // Started whatever Connect did, unless a pause is in force; each tick checks the view's state
    // itself.
    if (m_paused == 0)
        tKeepFTPalive->start(KeepAliveMs());
}

void TFtpCommands::btn_ftp_disconnectClick()
{
    if (m_view)
        m_view->Disconnect();
    tKeepFTPalive->stop();
    UpdateCommandStates();
}

void TFtpCommands::btn_open_from_ftpClick()
{
    m_services.ShowPanel(kPanel);
    if (!Connected())
        btn_ftp_sitesClick();
}

// Only sets the session's abort request; the running job decides when to stop.
void TFtpCommands::btn_ftp_abortClick() { m_session->RequestAbort(); }

void TFtpCommands::tKeepFTPaliveTimer()
{
    // Only while nothing else talks to the server; a NOOP never interleaves
    // with a transfer, since the session runs one job at a time anyway.
    if (!m_view || m_paused > 0 || m_operations > 0 || m_view->Busy() || m_session->Busy() ||
        !(m_view->Connected() || m_view->Lost()))
        return;
    // The job's answer to the GUI: the link answered, or the client found itself disconnected.
    enum class Alive
    {
        Yes,
        Lost,
    };
    // The job runs on the session; the result lambda runs in this object's context once the job
    // ends.
    m_session->Post<Alive>(
        [](FtpSessionContext &context) {
            // The browser still counts itself connected: a client that is
            // not was dropped by the server since.
            if (!context.client.Connected())
                return Alive::Lost;
            try {
                context.client.Noop();
                context.client.Noop();
            } catch (const FtpError &error) {
                // An error reply still proves the server is there. Other errors count as lost only
                // when the client also reports itself disconnected.
                if (error.kind() != FtpError::Kind::Reply && !context.client.Connected())
                    return Alive::Lost;
            }
            return Alive::Yes;
        },
        this,
        [this](Alive alive) {
            // The panel may have gone while the job ran.
            if (!m_view)
                return;
            // The job's end has announced it already when the client knew.
            if (alive == Alive::Lost)
                m_view->ConnectionLost();
            // Nothing more to do while the link is up.
            if (!m_view->Lost())
                return;
            // Log in again, but never ask for a password from a timer, and
            // wait longer after each failure.
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // No stored password means no reconnect from the timer. The backoff time is also
            // honored.
            if (m_view->Login.Password.isEmpty() || now < m_nextReconnect)
                return;
            try {
                m_view->Reconnect([this](bool connected) {
                    if (connected) {
                        m_reconnectFailures = 0;
                        m_nextReconnect = 0;
                    } else {
                        // The failure count is capped at 5. With a 25000 ms base, one failure
                        // waits 50000 ms, two wait 100000 ms, and five or more wait 25000 × 32 =
                        // 800000 ms.
                        m_reconnectFailures = std::min(m_reconnectFailures + 1, 5);
                        m_nextReconnect = QDateTime::currentMSecsSinceEpoch() +
                                          qint64(KeepAliveMs()) * (qint64(1) << m_reconnectFailures);
                    }
                    UpdateCommandStates();
                }, true);
            } catch (const TFtpBrowserError &) {
            }
        });
}

// ------------------------------------------------------------ panel commands

void TFtpCommands::mFTPeditFileClick()
{
    if (Connected())
        OpenSelectedRemoteFiles();
}

// A single file is opened and anything else is downloaded. UpdateActions refreshes the view's
// actions from the current selection first.
void TFtpCommands::btn_ftp_downloadClick()
{
    TQVVisualFTP *view = EnsureView();
    if (!view)
        return;
    const QList<const TFtpListItem *> selected = view->ListView()->SelectedItems();
    if (selected.isEmpty())
        return;
    view->UpdateActions();
    if (selected.size() == 1 && !selected.first()->data.IsDirectory)
        view->actOpen->trigger();
    else
        view->actDownload->trigger();
}

// Uploads on the session's thread, each file under its bare file name (a relative name). A file
// that fails is listed and the loop goes on, stopping only when the client has lost the
// connection. For example, with three files where the second cannot be opened locally, the second
// is reported and the third is still sent.
void TFtpCommands::StoreLocalFiles(const QStringList &files)
{
    if (files.isEmpty() || !m_view)
        return;
    m_view->Run<QStringList>(
        [files](FtpSessionContext &context) {
            QStringList failures;
            for (const QString &path : files) {
                const QString name = QFileInfo(path).fileName();
                QFile file(path);
                try {
                    if (!file.open(QIODevice::ReadOnly))
                        throw FtpError(FtpError::Kind::Local, file.errorString());
                    context.client.Put(file, name);
                } catch (const FtpError &error) {
                    failures << QStringLiteral("%1: %2").arg(name, error.message());
                    context.logger.Error(QStringLiteral("Could not upload \"%1\": %2").arg(path, error.message()));
                    if (!context.client.Connected())
                        break;
                }
            }
            return failures;
        },
        [this](QStringList failures) {
            if (!failures.isEmpty())
                ErrorBox(QStringLiteral("Upload failed!\r\n\r\n") + failures.join(QStringLiteral("\r\n")));
            if (m_view)
                m_view->Refresh();
        });
}

// answer is shared across the loop, so ConfirmOverwrite can carry the user's choice from one file
// to the next. If nothing is kept, StoreLocalFiles returns at once.
void TFtpCommands::btn_ftp_uploadClick()
{
    if (!Connected())
        return;
    const QStringList chosen = AskUploadFiles();
    if (chosen.isEmpty())
        return;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QStringList kept;
    for (const QString &path : chosen) {
        // Cancel only refuses the later files that exist remotely.
        if (m_view->ConfirmOverwrite(QFileInfo(path).fileName(), answer))
            kept << path;
    }
    StoreLocalFiles(kept);
}

// Only a local document whose file exists on disk qualifies. It sends the file as it is stored on
// disk, under its real file name, not the editor's text.
void TFtpCommands::btn_ftp_copyClick()
{
    TMainChildForm *form = m_services.ActiveDocument();
    if (!Connected() || !form || !form->Location().isLocal() || !QFileInfo(form->FileName()).isFile())
        return;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    if (m_view->ConfirmOverwrite(form->DocumentDisplayName(), answer))
        StoreLocalFiles({form->FileName()});
}

// Sends the editor's current text, under a name the user confirms (preset to the document's
// display name), and rebinds the window to the remote file.
void TFtpCommands::btn_ftp_upload_fileClick()
{
    TMainChildForm *form = m_services.ActiveDocument();
    if (!form || !Connected())
        return;
    const std::optional<QString> name =
        AskText(QStringLiteral("Upload current file"), QStringLiteral("Input file name:"), form->DocumentDisplayName());
    if (name)
        UploadDocumentAs(*name, form);
}

// Creates an empty remote file and opens it in a new window; the name is preset.
void TFtpCommands::mCreateFileFTPClick()
{
    if (!Connected())
        return;
    const std::optional<QString> name =
        AskText(QStringLiteral("Create remote file"), QStringLiteral("Input file name:"), QStringLiteral("untitled.php"));
    if (name)
        CreateRemoteFile(*name);
}

// Uploads into the folder the browser shows now; a cancelled folder choice yields an empty string
// and nothing happens.
void TFtpCommands::btn_ftp_upload_folderClick()
{
    if (!Connected())
        return;
    const QString folder = AskFolder(QStringLiteral("Select Folder"));
    if (!folder.isEmpty())
        UploadFolder(folder, m_view->CurrentDir());
}

// The whole project root goes into the browser's current remote folder.
void TFtpCommands::btn_ftp_upload_projectClick()
{
    const TProjectInfo project = m_services.CurrentProject();
    if (!Connected() || !project.loaded)
        return;
    UploadFolder(project.rootFolder, m_view->CurrentDir());
}

// The dialog starts from the first selected item's listing. A listing that cannot be parsed stops
// here, and the chosen mode is then applied to every selected item.
void TFtpCommands::mFTPsetPermissionClick()
{
    if (!Connected())
        return;
    const QList<const TFtpListItem *> selected = m_view->ListView()->SelectedItems();
    if (selected.isEmpty())
        return;
    const std::optional<TPermissionBits> bits = PermissionBitsFromListing(selected.first()->data.Permissions);
    if (!bits)
        return;
    const std::optional<QString> mode = AskPermissions(*bits);
    if (!mode)
        return;
    ChmodSelected(*mode, [this] {
        if (m_view)
            m_view->Refresh();
    });
}

// Sends SITE CHMOD for each selected name, relative to the server's current folder. A 2xx reply is
// logged as info and any other as a warning: 200 / 100 == 2 gives info, 550 gives a warning. A
// thrown error stops the remaining names. The keep-alive resumes before done runs.
void TFtpCommands::ChmodSelected(const QString &mode, std::function<void()> done)
{
    if (!m_view)
        return;
    QStringList names;
    for (const TFtpListItem *item : m_view->ListView()->SelectedItems()) {
        if (!IsParentEntry(item->data)) // never the folder above
            names << item->caption;
    }
    PauseKeepAlive();
    m_view->Run(
        [mode, names](FtpSessionContext &context) {
            for (const QString &name : names) {
                try {
                    const FtpReply reply = context.client.Site(QStringLiteral("CHMOD %1 %2").arg(mode, name));
                    context.logger.Log(reply.code / 100 == 2 ? logInfo : logWarn,
                                       QStringLiteral("%1 %2").arg(reply.code).arg(reply.Text().trimmed()));
                } catch (const FtpError &error) {
                    context.logger.Error(error.message());
                    return;
                }
            }
        },
        [this, done] {
            ResumeKeepAlive();
            if (done)
                done();
        });
}

// ------------------------------------------------------------ remote documents

TMainChildForm *TFtpCommands::FindOpenDocument(const QString &site, const QString &path) const
{
    // Returns the first document window whose location is this site and path, or null.
    const TDocumentLocation location = TDocumentLocation::remote(site, path);
    for (TMainChildForm *form : m_services.DocumentWindows()) {
        if (form->Location() == location)
            return form;
    }
    return nullptr;
}

// Opens an FTP URL through its own connection, so the panel need not be connected. It returns
// false when the text is not an FTP URL, the site list cannot be loaded or no site has that name.
// Otherwise it returns true at once and the rest runs asynchronously.
bool TFtpCommands::OpenFtpUrl(const QString &path)
{
    const std::optional<TFtpUrl> url = ParseFtpUrl(path);
    if (!url)
        return false;
    FtpSiteFile file(m_services.UserDataFolder() + QString::fromLatin1(FtpSitesFileName));
    const kx::LoadResult<FtpSiteList> list =
        file.Load(m_services.SettingText(QStringLiteral("PasswordCipherKey")),
                  kx::CodePage::fromSetting(m_services.SettingText(QStringLiteral("edtCodePages"))));
    std::optional<FtpSite> site;
    if (list.ok()) {
        for (const FtpSite &candidate : list.value.sites) {
            if (candidate.name == url->site) {
                site = candidate;
                break;
            }
        }
    }
    if (!site)
        return false;

    QPointer<TFtpCommands> self(this);
    const TFtpUrl target = *url;
    // The password read may finish after this object is gone, hence the QPointer check.
    FtpPasswords(Secrets()).Read(*site, [self, site = *site, target](const std::optional<QString> &stored) {
        if (!self)
            return;
        TFtpLogin login = self->LoginFor(site);
        // The store first; an older list may still hold it (deciphered) itself.
        login.Password = stored && !stored->isEmpty() ? *stored : site.password;
        // Asks only when neither the store nor the site list has a password; cancelling ends
        // quietly.
        if (login.Password.isEmpty()) {
            const std::optional<QString> typed = self->AskPassword(QStringLiteral("Login to %1").arg(site.host),
                                                                   QStringLiteral("Password for %1").arg(site.username));
            if (!typed)
                return;
            login.Password = *typed;
        }
        // Paused even though the download has its own connection; the callback below releases this
        // pause.
        self->PauseKeepAlive();
        auto task = std::make_shared<TFtpGetFileTask>(login, target.path);
        RunProgressTask(task, self->m_services.MainWindow(),
                        [self, task, login, target](TProgressOutcome outcome, const QString &error) {
                            if (!self)
                                return;
                            self->ResumeKeepAlive();
                            if (outcome == TProgressOutcome::Cancelled)
                                return;
                            if (outcome == TProgressOutcome::Failed) {
                                self->ErrorBox(QStringLiteral("Cannot open remote file \"%1\"").arg(target.path) +
                                               QStringLiteral("\r\n\r\n") + error);
                                return;
                            }
                            // The document is opened only when attaching succeeded.
                            if (TMainChildForm *window = self->m_services.AttachRemoteDocument(
                                    task->Bytes(), login.Host, nullptr, target.site, login.Passive, login.Port,
                                    target.path, login.Password, login.Username)) {
                                KeepLogin(window, login);
                                self->m_services.OpenDocument(MakeFtpUrl(target.site, target.path),
                                                              QFileInfo(target.path).suffix(), false);
                            }
                        });
    });
    return true;
}

// Directories are skipped; each file is keyed by its full path under the current folder, with its
// listed size.
void TFtpCommands::OpenSelectedRemoteFiles()
{
    if (!Connected())
        return;
    QList<std::pair<QString, qint64>> files;
    const QString folder = m_view->CurrentDir();
    for (const TFtpListItem *item : m_view->ListView()->SelectedItems()) {
        if (!item->data.IsDirectory)
            files.append({JoinRemotePath(folder, item->caption), item->data.Size});
    }
    if (files.isEmpty())
        return;
    PauseKeepAlive();
    // One pause covers the whole chain; OpenNext releases it when the list runs out.
    OpenNext(files);
}

// Downloads one file at a time: each completion calls OpenNext with the rest, and an empty list
// (or a lost view) ends the chain by releasing the single pause. Files already open are activated
// instead of fetched again.
void TFtpCommands::OpenNext(QList<std::pair<QString, qint64>> files)
{
    if (files.isEmpty() || !m_view) {
        ResumeKeepAlive();
        UpdateCommandStates();
        return;
    }
    const auto [path, size] = files.takeFirst();
    if (TMainChildForm *open = FindOpenDocument(FFtpSiteName, path)) {
        m_services.ActivateDocument(open);
        OpenNext(files);
        return;
    }
    const TFtpLogin login = m_view->Login;
    const QString site = FFtpSiteName;
    // Uses the panel's shared session, and counts as an own operation, so the commands show busy
    // meanwhile.
    auto task = std::make_shared<TFtpGetFileTask>(*m_session, path, size);
    ++m_operations;
    UpdateCommandStates();
    QPointer<TFtpCommands> self(this);
    RunProgressTask(task, m_services.MainWindow(),
                    [self, task, login, site, path, files](TProgressOutcome outcome, const QString &error) {
                        if (!self)
                            return;
                        --self->m_operations;
                        if (outcome == TProgressOutcome::Cancelled) {
                            // The rest is not opened either; the connection is made good again.
                            if (self->m_view)
                                self->m_view->Recover();
                            self->OpenNext({});
                            return;
                        }
                        // A failed file is reported and the chain goes on with the next one.
                        if (outcome == TProgressOutcome::Failed) {
                            self->ErrorBox(QStringLiteral("Cannot open remote file \"%1\"").arg(path) +
                                           QStringLiteral("\r\n\r\n") + error);
                        } else if (TMainChildForm *window = self->m_services.AttachRemoteDocument(
                                       task->Bytes(), login.Host, nullptr, site, login.Passive, login.Port, path,
                                       login.Password, login.Username)) {
                            KeepLogin(window, login);
                            self->m_services.OpenDocument(MakeFtpUrl(site, path), QFileInfo(path).suffix(), false);
                        }
                        self->OpenNext(files);
                    });
}

// Checks the name against the browser's listed items, so it relies on the listing being current. A
// folder with that name, or a window already open on the path, refuses the target. An existing
// file needs a Yes. An empty current folder counts as "/".
std::optional<QString> TFtpCommands::ChooseRemoteTarget(const QString &name)
{
    if (!Connected())
        return std::nullopt;
    const QString path = JoinRemotePath(m_view->CurrentDir().isEmpty() ? QStringLiteral("/") : m_view->CurrentDir(), name);
    const TFtpListItem *listed = nullptr;
    for (const TFtpListItem &item : m_view->ListView()->Model()->Items()) {
        if (item.caption == name) {
            listed = &item;
            break;
        }
    }
    if (listed && listed->data.IsDirectory) {
        ErrorBox(QStringLiteral("Cannot create remote file \"%1\". Directory with same name exists!").arg(name));
        return std::nullopt;
    }
    // Two windows on one remote file would overwrite each other's saves.
    if (TMainChildForm *open = FindOpenDocument(FFtpSiteName, path)) {
        m_services.ActivateDocument(open);
        ErrorBox(QStringLiteral("File \"%1\" is already opened!").arg(path));
        return std::nullopt;
    }
    if (listed && !WarningYesNo(QStringLiteral("Remote file \"%1\" alredy exists. Do you want to overwrite it?").arg(name)))
        return std::nullopt;
    return path;
}

// Sends an empty file; done(false) when no target is chosen.
void TFtpCommands::CreateRemoteFile(const QString &name, std::function<void(bool)> done)
{
    const std::optional<QString> path = ChooseRemoteTarget(name);
    if (!path) {
        if (done)
            done(false);
        return;
    }
    SendDocument(*path, QByteArray(), nullptr, std::move(done));
}

// The document is serialized before anything is sent. Every path that gives up calls done(false),
// so callers always get an answer.
void TFtpCommands::UploadDocumentAs(const QString &name, TMainChildForm *form, std::function<void(bool)> done)
{
    if (!form) {
        if (done)
            done(false);
        return;
    }
    const std::optional<QString> path = ChooseRemoteTarget(name);
    if (!path) {
        if (done)
            done(false);
        return;
    }
    // Taken after the target is chosen, so the text is read as it stands once the user has
    // answered.
    const TIoResult<QByteArray> bytes = form->SaveDocumentToStream();
    if (!bytes.ok()) {
        ErrorBox(QStringLiteral("Cannot create remote file \"%1\"").arg(*path) + QStringLiteral("\r\n\r\n") + bytes.error);
        if (done)
            done(false);
        return;
    }
    SendDocument(*path, bytes.value, form, std::move(done));
}

// Login and site are captured at the start, so the document is bound to the server it was sent to
// even if the panel reconnects elsewhere meanwhile. m_view is dereferenced, so callers reach this
// only after ChooseRemoteTarget has found the panel connected.
void TFtpCommands::SendDocument(const QString &path, const QByteArray &bytes, TMainChildForm *window,
                                std::function<void(bool)> done)
{
    PauseKeepAlive();
    ++m_operations;
    UpdateCommandStates();
    auto task = std::make_shared<TFtpSendFileTask>(*m_session, path, bytes);
    const TFtpLogin login = m_view->Login;
    const QString site = FFtpSiteName;
    QPointer<TFtpCommands> self(this);
    QPointer<TMainChildForm> target(window);
    // Tells "no window given" apart from "window closed since": in the second case nothing is
    // attached and no new window is opened.
    const bool intoWindow = window != nullptr;
    RunProgressTask(task, m_services.MainWindow(),
                    [self, task, login, site, path, bytes, target, intoWindow, done](TProgressOutcome outcome,
                                                                                     const QString &error) {
                        if (!self)
                            return;
                        --self->m_operations;
                        self->ResumeKeepAlive();
                        bool ok = false;
                        if (outcome == TProgressOutcome::Completed) {
                            ok = true;
                            if (self->m_view)
                                self->m_view->Refresh();
                            if (intoWindow) {
                                if (target && self->m_services.AttachRemoteDocument(bytes, login.Host, target, site,
                                                                                    login.Passive, login.Port, path,
                                                                                    login.Password, login.Username)) {
                                    KeepLogin(target, login);
                                    // The server now holds exactly this text.
                                    target->EditMemo()->setModified(false);
                                    target->UpdateDocumentCaption();
                                    target->UpdateEditorStatus();
                                }
                            } else if (TMainChildForm *window = self->m_services.AttachRemoteDocument(
                                           bytes, login.Host, nullptr, site, login.Passive, login.Port, path,
                                           login.Password, login.Username)) {
                                KeepLogin(window, login);
                                self->m_services.OpenDocument(MakeFtpUrl(site, path), QFileInfo(path).suffix(), false);
                            }
                        } else {
                            if (outcome == TProgressOutcome::Failed)
                                self->ErrorBox(QStringLiteral("Cannot create remote file \"%1\"").arg(path) +
                                               QStringLiteral("\r\n\r\n") + error);
                            if (self->m_view)
                                self->m_view->Recover();
                        }
                        self->UpdateCommandStates();
                        if (done)
                            done(ok);
                    });
}

// Returns false only for a form that is not remote, leaving the save to the caller; true means the
// save was handled, possibly later. It connects with the form's own stored login and so does not
// use the panel's session.
bool TFtpCommands::SaveToRemote(TMainChildForm *form, std::function<void(bool)> done)
{
    if (!form || !form->IsRemote())
        return false;
    const TIoResult<QByteArray> bytes = form->SaveDocumentToStream();
    if (!bytes.ok()) {
        ErrorBox(QStringLiteral("Saving failed! ") + bytes.error);
        if (done)
            done(false);
        return true;
    }
    TFtpLogin login;
    login.Host = form->RemoteHost();
    login.Port = quint16(form->RemotePort());
    login.Username = form->RemoteUser();
    login.Password = form->RemotePassword();
    login.Passive = form->RemotePassive();
    login.Security = form->RemoteTls() ? FtpSecurity::ExplicitTls : FtpSecurity::None;
    SetCertificateChecks(login);
    auto task = std::make_shared<TFtpSendFileTask>(login, form->FileName(), bytes.value);
    // Logs through the shared sink, so a save that outlives this object still logs.
    task->Log = [sink = m_sink](TLogLevel level, const QString &message) { sink->Log(level, message); };
    QPointer<TFtpCommands> self(this);
    QPointer<TMainChildForm> target(form);
    RunProgressTask(task, m_services.MainWindow(),
                    [self, task, target, host = login.Host, done](TProgressOutcome outcome, const QString &error) {
                        // The document is marked saved even when this object is gone; only the
                        // error box needs self.
                        bool saved = false;
                        if (outcome == TProgressOutcome::Completed) {
                            saved = true;
                            if (target) {
                                target->EditMemo()->setModified(false);
                                target->UpdateDocumentCaption();
                                target->UpdateEditorStatus();
                            }
                        } else if (outcome == TProgressOutcome::Failed && self) {
                            // A connect failure names the host instead of showing the raw error.
                            self->ErrorBox(task->ConnectFailed()
                                               ? QStringLiteral("Saving failed! Cannot connect to remote host: %1").arg(host)
                                               : QStringLiteral("Saving failed! ") + error);
                        }
                        if (done)
                            done(saved);
                    });
    return true;
}

// The filter comes from the ProjectFilter hook when set, else a default filter. After the task
// ends, it reports a partly sent file, returns the server to remoteFolder, refreshes, then resumes
// the keep-alive and calls done.
void TFtpCommands::UploadFolder(const QString &localFolder, const QString &remoteFolder, std::function<void()> done)
{
    if (!m_view)
        return;
    PauseKeepAlive();
    ++m_operations;
    UpdateCommandStates();
    auto task = std::make_shared<TFtpUploadDirTask>(*m_session, remoteFolder, localFolder,
                                                    ProjectFilter ? ProjectFilter() : TUploadFilter());
    QPointer<TFtpCommands> self(this);
    RunProgressTask(task, m_services.MainWindow(), [self, task, remoteFolder, done](TProgressOutcome outcome, const QString &) {
        if (!self)
            return;
        --self->m_operations;
        // Cancel cuts the file in transfer short; the user must know which.
        const QString partial = task->Upload().PartialFile();
        if (!partial.isEmpty())
            self->ErrorBox(QStringLiteral("The upload was cancelled while \"%1\" was being sent: the server holds "
                                          "only part of that file.")
                               .arg(partial));
        // The single place that releases this upload's pause and reports completion; every path
        // below ends in it.
        auto finish = [self, done] {
            if (!self)
                return;
            self->ResumeKeepAlive();
            self->UpdateCommandStates();
            if (done)
                done();
        };
        if (!self->m_view) {
            finish();
            return;
        }
        auto back = [self, remoteFolder, finish] {
            if (!self || !self->m_view) {
                finish();
                return;
            }
            // The checks left the server in the last folder they entered.
            self->m_view->Run([remoteFolder](FtpSessionContext &context) { context.connection.ChangeDir(remoteFolder); },
                              [self, finish] {
                                  if (self && self->m_view)
                                      self->m_view->Refresh(finish);
                                  else
                                      finish();
                              });
        };
        // After a cancel, the connection is recovered before the folder change is sent.
        if (outcome == TProgressOutcome::Cancelled)
            self->m_view->Recover(back);
        else
            back();
    });
}

// ------------------------------------------------------------ registration

TFtpCommands &RegisterFtp(TCommandRegistry &registry, IMainServices &services)
{
    // Owned by the main window through Qt's parent-child ownership, so it is deleted with the
    // window; callers get only a reference.
    return *new TFtpCommands(registry, services, services.MainWindow());
}

TFtpCommands *FtpCommandsOf(QObject *mainWindow)
{
    // Looks only at direct children of any name, which is where RegisterFtp puts the object; null
    // for a null window or when none is registered.
    return mainWindow ? mainWindow->findChild<TFtpCommands *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
