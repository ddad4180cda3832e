/*
 * A Qt widget that browses an FTP server, running all server work as jobs posted to an FtpSession
 * and handling each result in a completion on the widget. Run wraps every job: it counts
 * outstanding work to drive the busy look, records the client's connected state in the shared
 * Relay after the job, and on completion reports a lost connection before the caller's
 * continuation runs. The Relay is what the session side holds; it forwards transfer progress to
 * the widget through queued calls and goes silent once the destructor clears its owner. After a
 * lost connection the commands stay enabled and each one logs in again through Reconnect first.
 */
#include "ftp/ui/ftpbrowser.h"

#include "ftp/ftperror.h"
#include "ftp/ftptext.h"
#include "ftp/ui/ftpdialogs.h"
#include "ftp/ui/ftplistview.h"
#include "platform/widgets/messagebox.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSplitter>
#include <QTime>
#include <QVBoxLayout>

#include <cerrno>
#include <mutex>

// What the client's handlers on the session's thread reach: never the
// browser itself, which may be gone by the time they run.
struct TQVVisualFTP::Relay
{
    // Guards owner, so Post never reads it while the destructor is clearing it.
    std::mutex lock;
    TQVVisualFTP *owner = nullptr; // cleared by the browser's destructor
    // Written on the session's thread after each job and read on the widget's thread by Connected,
    // hence atomic.
    std::atomic<bool> connected{false};
    IProgressIndicatorPtr fileProgress;
    TLogger *logger = nullptr;

    template<class F>
    void Post(F function)
    {
        std::lock_guard guard(lock);
        if (owner)
            QMetaObject::invokeMethod(owner, [owner = owner, function] { function(owner); }, Qt::QueuedConnection);
    }

    void LogStatistics(const TFtpStatistics &statistics, bool always = false)
    {
        // Logs when the statistics changed, or when forced and some progress exists. WorkComplete
        // forces the final line even if the last chunk already reached 100% without a change being
        // logged.
        if (!(statistics.Changed || (always && statistics.Percent > 0)) || !logger)
            return;
        QString speed = QString::number(statistics.SpeedKBps(), 'f', 1);
        // "12.0" becomes "12"; "12.5" stays.
        if (speed.endsWith(QLatin1String(".0")))
            speed.chop(2);
        const QString remaining =
            QTime(0, 0).addSecs(int(std::min<qint64>(statistics.RemainingSeconds, 86399))).toString(QStringLiteral("H:mm:ss"));
        // The percent sign comes in as an argument, so "%0:s%1:s" with 42 yields "42%".
        logger->Info(FormatText(FtpText("%0:s%1:s at %2:s KB/sec. (remaining time: %3:s)"),
                                {QString::number(statistics.Percent), QStringLiteral("%"), speed, remaining}));
    }

    // The client's transfer events, on the session's thread. The client
    // knows a download's size too (it asks before the transfer); without
    // one the caller's value stands. 100% is logged only once the server
    // has confirmed the transfer and its size was checked.
    void WorkBegin(FtpWorkMode, qint64 maximum)
    {
        if (maximum > 0)
            fileProgress->SetMax(maximum);
        fileProgress->Start();
        TFtpStatistics statistics;
        fileProgress->GetStatistics(0, statistics);
        LogStatistics(statistics);
    }
    void WorkProgress(qint64 count)
    {
        fileProgress->SetPosition(count);
        TFtpStatistics statistics;
        fileProgress->GetStatistics(count, statistics);
        // 100% is held back here and logged by WorkComplete.
        if (statistics.Percent < 100)
            LogStatistics(statistics);
    }
    void WorkEnd() {}
    void WorkComplete(qint64 count)
    {
        // When no size was ever known, the transferred count becomes the maximum, so the final
        // line reads 100%.
        if (fileProgress->GetMax() <= 0)
            fileProgress->SetMax(count);
        fileProgress->SetPosition(fileProgress->GetMax());
        TFtpStatistics statistics;
        fileProgress->GetStatistics(fileProgress->GetMax(), statistics);
        // The last chunk may have reached 100% already, unsaid.
        LogStatistics(statistics, true);
    }
};

struct TQVVisualFTP::RefreshResult
{
    bool connected = false;
    QString folder;
    QList<FtpListEntry> entries;
};

// Runs on the session's thread inside Connect's job, from the copy of Login taken on the widget's
// thread.
void ApplyLogin(FtpClient &client, const TFtpLogin &login)
{
    client.Host = login.Host;
    client.Port = login.Port;
    client.Username = login.Username;
    client.Password = login.Password;
    client.Passive = login.Passive;
    client.Security = login.Security;
    client.Trust = login.Trust.get();
    client.OnCertificateQuestion = login.AskCertificate;
}

namespace {

// Grouped by the current locale, for example 1234567 becomes "1,234,567" in an English locale.
QString FormatBytes(qint64 bytes) { return QLocale().toString(bytes); }

} // namespace

TQVVisualFTP::TQVVisualFTP(QWidget *parent)
    : QWidget(parent)
    , m_relay(std::make_shared<Relay>())
    , m_downloader(std::make_shared<TFtpFileDownloader>())
    , m_uploader(std::make_shared<TFtpFileUploader>())
    , m_deleter(std::make_shared<TFtpFileDeleter>())
    , m_fileProgress(std::make_shared<TProgressIndicator>())
    , m_filesProgress(std::make_shared<TProgressIndicator>())
    , m_directoryPanel(new TDirectoryPanel(this))
    , m_centerPanel(new TCenterPanel(this))
    , m_listView(new TFtpListView(m_centerPanel))
    , m_logPanel(new TLogPanel(this))
    , m_splitter(new QSplitter(Qt::Vertical, this))
    , m_status(new QLabel(this))
{
    // The relay is wired before anything can post through it.
    m_relay->owner = this;
    m_relay->fileProgress = m_fileProgress;
    // The three transporters share both indicators, so the relay's handlers on the file indicator
    // report whichever transfer is running.
    for (const std::shared_ptr<TFtpFileTransporter> &transporter :
         {std::static_pointer_cast<TFtpFileTransporter>(m_downloader), std::static_pointer_cast<TFtpFileTransporter>(m_uploader),
          std::static_pointer_cast<TFtpFileTransporter>(m_deleter)}) {
        transporter->SetFileProgress(m_fileProgress);
        transporter->SetFilesProgress(m_filesProgress);
    }
    resize(450, 250);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_directoryPanel);
    m_status->setObjectName(QStringLiteral("lblConnectionState"));
    m_status->setWordWrap(true);
    m_status->setContentsMargins(6, 3, 6, 3);
    m_status->setStyleSheet(QStringLiteral("QLabel { background: #fff3cd; color: #5c4400; }"));
    m_status->hide();
    layout->addWidget(m_status);
    m_centerPanel->layout()->addWidget(m_listView);
    m_splitter->addWidget(m_centerPanel);
    m_splitter->addWidget(m_logPanel);
    m_splitter->setHandleWidth(3);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // The list starts at 200 and the log at 50. Stretch factors give extra height to the list
    // only.
    m_splitter->setSizes({200, 50});
    // A minimum height of 1 with collapsing disabled lets the log be dragged almost shut without
    // disappearing.
    m_logPanel->setMinimumHeight(1);
    layout->addWidget(m_splitter);

    UseMessageBoxes(FtpOptionsBehaviour, this);
    // The dialogs are replaceable hooks, and an empty optional means the user cancelled.
    AskPassword = [this](const QString &title, const QString &prompt) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Password, QString(), &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    AskText = [this](const QString &title, const QString &prompt, const QString &preset) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, preset, &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    AskFolder = [this](const QString &caption) { return QFileDialog::getExistingDirectory(this, caption); };
    AskSaveFile = [this](const QString &remoteName, const QString &filter) {
        return QFileDialog::getSaveFileName(this, QString(), remoteName, filter);
    };
    AskOverwrite = [this](const QString &message) {
        return PlainMessageBox(this, QMessageBox::Warning, message,
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::NoToAll |
                               QMessageBox::YesToAll);
    };

    // Every action starts disabled until UpdateActions judges the selection and the connection.
    auto makeAction = [this](const QString &caption, const QString &hint, std::function<void()> run) {
        auto *action = new QAction(caption, this);
        action->setStatusTip(hint);
        action->setToolTip(hint);
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, action, run] {
            // A command may also arrive through a shortcut or its twin on a toolbar.
            UpdateActions();
            if (!action->isEnabled())
                return;
            if (m_lost) {
                // After a loss, the command runs only once the new login succeeds.
                Reconnect([run](bool connected) {
                    if (connected)
                        run();
                });
                return;
            }
            run();
        });
        return action;
    };
    // UpdateActions replaces the placeholder caption with "Open" or "Get File".
    actOpen = makeAction(QStringLiteral("(runtime)"), QStringLiteral("Open folder / download selected file"),
                         [this] { OpenOrGetSelected(); });
    actDownload = makeAction(QStringLiteral("Download"), QStringLiteral("Download the selected folder"),
                             [this] { DownloadSelected(); });
    actDelete = makeAction(QStringLiteral("Delete"), QStringLiteral("Delete the selected file or folder"),
                           [this] { DeleteSelected(); });
    actRename = makeAction(QStringLiteral("Rename"), QStringLiteral("Rename the selected object"),
                           [this] { RenameSelected(); });
    actNewFolder = makeAction(QStringLiteral("New folder"), QStringLiteral("Create a new folder on the FTP server"),
                              [this] { NewFolder(); });
    actRefresh = makeAction(QStringLiteral("Refresh"), QStringLiteral("Refresh the display"), [this] { Refresh(); });
    actBack = makeAction(QStringLiteral("Back"), QStringLiteral("Back to the parent folder"), [this] { Back(); });

    connect(m_listView, &TFtpListView::listChanged, this, &TQVVisualFTP::ListChanged);
    connect(m_listView, &TFtpListView::keyReleased, this, &TQVVisualFTP::ListKeyReleased);
    connect(m_directoryPanel, &TDirectoryPanel::keyReleased, this, &TQVVisualFTP::FolderKeyReleased);
    connect(m_listView, &TFtpListView::filesDropped, this, &TQVVisualFTP::DropFiles);
}

TQVVisualFTP::~TQVVisualFTP()
{
    // Set first, so that teardown code such as Disconnect leaves the widgets alone.
    m_destroying = true;
    {
        std::lock_guard guard(m_relay->lock);
        // From here on the relay queues nothing for this widget, although session-side handlers
        // may still run.
        m_relay->owner = nullptr;
    }
    if (m_session && Connected()) {
        Log(FormatText(FtpText("Disconnecting from %0:s"), {Login.Host}));
        // The job captures nothing of the widget, so it may run after the widget is gone.
        m_session->Post([](FtpSessionContext &context) { context.connection.Disconnect(); });
    }
}

void TQVVisualFTP::SetFtp(FtpSession *session)
{
    // The old session's Logged lines stop reaching this log panel.
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    m_relay->logger = session ? &session->Logger() : nullptr;
    if (!session)
        return;
    connect(session, &FtpSession::Logged, this, [this](int, const QString &message) { m_logPanel->AddLine(message); });
    // When the session object goes away, Connected turns false and nothing more is posted to it.
    connect(session, &QObject::destroyed, this, [this] {
        m_session = nullptr;
        m_relay->logger = nullptr;
        m_relay->connected = false;
    });
}

QStringList TQVVisualFTP::FtpHistory() const { return m_directoryPanel->History(); }

void TQVVisualFTP::SetFtpHistory(const QStringList &folders) { m_directoryPanel->SetHistory(folders); }

TLogger *TQVVisualFTP::FtpLogger() const { return m_session ? &m_session->Logger() : nullptr; }

void TQVVisualFTP::Log(const QString &message, TLogLevel level)
{
    if (TLogger *logger = FtpLogger())
        logger->Log(level, message);
}

void TQVVisualFTP::InstallWorkEvents()
{
    std::shared_ptr<Relay> relay = m_relay;
    IProgressIndicatorPtr files = m_filesProgress;
    // The client's handlers are assigned from inside a job, on the thread where the client is
    // used. Loaded calls this only after checking that a session exists.
    m_session->Post([relay, files](FtpSessionContext &context) {
        context.client.OnWorkBegin = [relay](FtpWorkMode mode, qint64 maximum) { relay->WorkBegin(mode, maximum); };
        context.client.OnWork = [relay](FtpWorkMode, qint64 count) { relay->WorkProgress(count); };
        context.client.OnWorkEnd = [relay](FtpWorkMode) { relay->WorkEnd(); };
        context.client.OnWorkComplete = [relay](FtpWorkMode, qint64 count) { relay->WorkComplete(count); };
        // The relay holds the file progress, so its handlers hold the relay
        // weakly: a strong hold would keep both alive for good.
        std::weak_ptr<Relay> weak = relay;
        // Indicator changes on the session's thread become queued OnFileProgress calls on the
        // widget.
        relay->fileProgress->SetOnProgress([weak](IProgressIndicator &, qint64 position, qint64 maximum) {
            if (const std::shared_ptr<Relay> relay = weak.lock())
                relay->Post([position, maximum](TQVVisualFTP *owner) {
                    if (owner->OnFileProgress)
                        owner->OnFileProgress(position, maximum);
                });
        });
        files->SetOnProgress([weak](IProgressIndicator &, qint64 position, qint64 maximum) {
            if (const std::shared_ptr<Relay> relay = weak.lock())
                relay->Post([position, maximum](TQVVisualFTP *owner) {
                    if (owner->OnFilesProgress)
                        owner->OnFilesProgress(position, maximum);
                });
        });
    });
}

void TQVVisualFTP::Loaded()
{
    // A session is required, and everything after the first successful call is skipped on later
    // calls.
    if (!m_session)
        throw TFtpBrowserError((objectName() + QStringLiteral(".") + QStringLiteral("IdFTP must be assigned")).toStdString());
    if (m_loaded)
        return;
    m_loaded = true;
    if (!OnGetLocalFile)
        OnGetLocalFile = [this](const QString &remoteName, QString &local) { local = AskLocalFile(remoteName); };
    m_directoryPanel->setVisible(FtpOptionsView.ShowRemoteDirectory);
    m_logPanel->setVisible(FtpOptionsView.ShowLogWindow);
    InstallWorkEvents();

    if (!m_popup)
        m_popup = new QMenu(this);
    m_popup->addAction(actOpen);
    m_popup->addSeparator();
    m_popup->addAction(actDownload);
    m_popup->addAction(actDelete);
    m_popup->addAction(actRename);
    m_popup->addAction(actNewFolder);
    mnuView = m_listView->BuildViewMenu(m_popup);
    m_popup->addMenu(mnuView);
    m_popup->addSeparator();
    mnuOrder = m_listView->BuildOrderMenu(m_popup);
    m_popup->addMenu(mnuOrder);
    m_popup->addSeparator();
    mnuTransferType = new QMenu(QStringLiteral("Transfer type"), m_popup);
    m_transferGroup = new QActionGroup(mnuTransferType);
    QAction *ascii = mnuTransferType->addAction(QStringLiteral("ASCII"));
    QAction *binary = mnuTransferType->addAction(QStringLiteral("Binary"));
    for (QAction *item : {ascii, binary}) {
        item->setCheckable(true);
        m_transferGroup->addAction(item);
    }
    binary->setChecked(true);
    connect(ascii, &QAction::triggered, this, [this] { SetTransferType(true); });
    connect(binary, &QAction::triggered, this, [this] { SetTransferType(false); });
    // The transfer type submenu is visible only with the cpSwitchTransferType privilege.
    m_popup->addMenu(mnuTransferType)->setVisible(FtpClientPrivileges.contains(cpSwitchTransferType));
    m_popup->addAction(actRefresh);
    m_popup->addSeparator();
    m_popup->addAction(actBack);
    connect(m_popup, &QMenu::aboutToShow, this, &TQVVisualFTP::UpdateActions);
    m_listView->SetPopupMenu(m_popup);

    // The list's in-place editing is allowed only when renaming is.
    m_listView->SetReadOnly(!CanRename());
    connect(m_listView, &TFtpListView::renameRequested, this, &TQVVisualFTP::RenameEntry);
    connect(m_listView, &TFtpListView::itemActivated, this, &TQVVisualFTP::OpenItem);
    ApplyViewOptions();
    UpdateActions();
}

// ------------------------------------------------------------ work on the session

void TQVVisualFTP::BeginWork()
{
    // Work nests: the busy look turns on with the first outstanding job and off when the count
    // returns to zero. A job started from a completion raises the count again right after the
    // previous one ended.
    if (m_work++ == 0)
        SetBusy(true);
}

void TQVVisualFTP::EndWork()
{
    // The count never drops below zero, even on an unmatched EndWork.
    if (m_work > 0 && --m_work == 0)
        SetBusy(false);
}

void TQVVisualFTP::Run(std::function<void(FtpSessionContext &)> job, std::function<void()> done)
{
    // Without a session the job is dropped and done never runs.
    if (!m_session)
        return;
    BeginWork();
    std::shared_ptr<Relay> relay = m_relay;
    m_session->Post(
        [job = std::move(job), relay](FtpSessionContext &context) {
            struct Record
            {
                Relay &relay;
                FtpClient &client;
                // The destructor runs when the job leaves scope, even by an exception, so the
                // connected flag always reflects the client after the job.
                ~Record() { relay.connected = client.Connected(); }
            } record{*relay, context.client};
            job(context);
        },
        this,
        [this, done = std::move(done)] {
            // The work count drops first, and a loss is reported before done runs, so done already
            // sees m_loggedIn false.
            EndWork();
            if (m_loggedIn && !m_relay->connected)
                ConnectionLost();
            if (done)
                done();
            UpdateActions();
        });
}

void TQVVisualFTP::ConnectionLost()
{
    if (!m_loggedIn)
        return;
    // Clearing m_loggedIn makes later jobs in the same loss report nothing again.
    m_loggedIn = false;
    m_lost = true;
    m_relay->connected = false;
    // The folder is remembered so that Reconnect logs back into it.
    m_lostDir = m_currentDir;
    ClearView();
    const QString message = FormatText(FtpText("The connection to %0:s was lost."), {Login.Host});
    Log(message, logError);
    m_status->setText(message + u' ' + FtpText("Refresh or any command logs in again."));
    m_status->show();
    UpdateActions();
    if (OnDisconnect)
        OnDisconnect();
}

void TQVVisualFTP::Reconnect(std::function<void(bool)> done, bool quiet)
{
    // Connect copies FtpRemoteDir and m_quietConnect into its job before returning, so restoring
    // both right after the call is enough although the login finishes later.
    const QString initial = FtpRemoteDir;
    if (!m_lostDir.isEmpty())
        FtpRemoteDir = m_lostDir;
    m_quietConnect = quiet;
    try {
        Connect(done);
    } catch (const TFtpBrowserError &error) {
        if (quiet)
            Log(QString::fromUtf8(error.what()), logError);
        else
            ShowError(QString::fromUtf8(error.what()));
        if (done)
            done(false);
    }
    m_quietConnect = false;
    FtpRemoteDir = initial;
}

// Reflects the client's state as of the last finished job, not a live check.
bool TQVVisualFTP::Connected() const { return m_session && m_relay->connected.load(); }

void TQVVisualFTP::SetBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    m_listView->SetBusyLook(busy);
    m_directoryPanel->setEnabled(!busy);
    // Files may be dropped only while idle and when uploads are allowed.
    m_listView->SetDropsAccepted(!busy && CanUpload());
    UpdateActions();
}

// ------------------------------------------------------------ connecting

void TQVVisualFTP::Connect(std::function<void(bool)> done)
{
    if (!m_session)
        throw TFtpBrowserError((objectName() + QStringLiteral(".") + QStringLiteral("IdFTP must be assigned")).toStdString());
    // An existing connection is closed before a new login.
    if (Connected())
        Disconnect();
    if (Login.Host.isEmpty())
        throw TFtpBrowserError("IdFTP.Host must be specified");
    if (Login.Username.isEmpty())
        throw TFtpBrowserError("IdFTP.Username must be specified");
    // An empty password is asked for when allowed. Cancelling ends the call with done(false), and
    // an entered password is kept in Login for later reconnects.
    if (Login.Password.isEmpty()) {
        if (!FtpOptionsBehaviour.ShowPasswordDialog)
            throw TFtpBrowserError("IdFTP.Password must be specified");
        const std::optional<QString> password =
            AskPassword(QStringLiteral("Login to %1").arg(Login.Host), QStringLiteral("Password for %1").arg(Login.Username));
        if (!password) {
            if (done)
                done(false);
            return;
        }
        Login.Password = *password;
    }
    Log(FormatText(FtpText("Connecting to %0:s as %1:s"), {Login.Host, Login.Username}));
    struct Outcome
    {
        bool ok = false;
        bool canVerify = false;
        QString error;
    };
    // Copies are taken because the job runs later, on the session's thread.
    const TFtpLogin login = Login;
    const QString remoteDir = FtpRemoteDir;
    const bool quiet = m_quietConnect;
    Run<Outcome>(
        [login, remoteDir](FtpSessionContext &context) {
            ApplyLogin(context.client, login);
            Outcome outcome;
            outcome.ok = context.connection.Connect(remoteDir);
            // Verification is asked only of a connection that succeeded.
            outcome.canVerify = outcome.ok && context.connection.CanVerify();
            outcome.error = context.connection.LastError();
            return outcome;
        },
        [this, done, quiet](Outcome outcome) {
            if (!outcome.ok) {
                // The server's own words (a wrong password, no TLS) say why.
                QString message = FormatText(FtpText("Could not connect to %0:s"), {Login.Host});
                if (!outcome.error.isEmpty())
                    message += QStringLiteral("\r\n\r\n") + outcome.error;
                if (quiet)
                    Log(message, logError);
                else
                    ShowError(message);
                if (done)
                    done(false);
                return;
            }
            // Success clears the lost state and its banner.
            m_loggedIn = true;
            m_lost = false;
            m_lostDir.clear();
            m_status->hide();
            Log(FormatText(FtpText("User %0:s connected to %1:s"), {Login.Username, Login.Host}));
            if (FtpOptionsBehaviour.AutoVerifyFile)
                Log(outcome.canVerify ? FtpText("Server supports transfer integrity verification.")
                                      : FtpText("Server does not support transfer integrity verification!"));
            // The listing is shown before OnConnect and done(true) run.
            Refresh([this, done] {
                if (OnConnect)
                    OnConnect();
                if (done)
                    done(true);
            });
        });
}

void TQVVisualFTP::Disconnect()
{
    if (!m_session)
        return;
    Log(FormatText(FtpText("Disconnecting from %0:s"), {Login.Host}));
    // The flag drops at once so commands disable immediately. The disconnect and indicator resets
    // happen on the session's thread, outside Run, so the busy count is unaffected.
    m_relay->connected = false;
    m_loggedIn = false;
    m_lost = false;
    m_lostDir.clear();
    m_status->hide();
    IProgressIndicatorPtr file = m_fileProgress, files = m_filesProgress;
    m_session->Post([file, files](FtpSessionContext &context) {
        context.connection.Disconnect();
        file->Reset();
        files->Reset();
    });
    // During destruction the widgets are no longer touched.
    if (m_destroying)
        return;
    ClearView();
    Log(FormatText(FtpText("User %0:s disconnected from %1:s"), {Login.Username, Login.Host}));
    UpdateActions();
    if (OnDisconnect)
        OnDisconnect();
}

void TQVVisualFTP::ClearView()
{
    m_listView->Clear();
    ApplyViewOptions();
    m_directoryPanel->SetHistory({});
    m_directoryPanel->SetDirectory(QString());
    m_currentDir.clear();
}

void TQVVisualFTP::Recover(std::function<void()> done)
{
    if (!m_session)
        return;
    const TFtpLogin login = Login;
    const QString folder = m_currentDir;
    Run<bool>(
        [login, folder](FtpSessionContext &context) {
            // A pending Cancel is cleared before the connection is checked.
            context.client.ClearAbort();
            if (context.client.Connected())
                return true;
            // A new login starts without a folder and then returns to the last one. A failed
            // change of folder still counts as connected, and the refresh lists wherever the
            // server is.
            if (!context.connection.Connect(QString()))
                return false;
            if (!folder.isEmpty())
                context.connection.ChangeDir(folder);
            return true;
        },
        [this, done](bool connected) {
            if (!connected) {
                ConnectionLost();
                if (done)
                    done();
                return;
            }
            Refresh(done);
        });
}

// ------------------------------------------------------------ listing

void TQVVisualFTP::Refresh(std::function<void()> done)
{
    if (!Connected()) {
        // Without a connection, done still runs, so callers' chains always continue.
        if (done)
            done();
        return;
    }
    Run<RefreshResult>(
        [](FtpSessionContext &context) {
            RefreshResult result;
            // Each failure is only logged, so a failed PWD or LIST still yields a result, with an
            // empty folder or empty entries.
            try {
                result.folder = context.client.RetrieveCurrentDir();
            } catch (const FtpError &error) {
                context.logger.Info(error.message());
            }
            context.logger.Info(FormatText(FtpText("Transferring data for %0:s"), {result.folder}));
            try {
                result.entries = context.client.List();
            } catch (const FtpError &error) {
                context.logger.Info(error.message());
            }
            result.connected = context.client.Connected();
            return result;
        },
        [this, done](RefreshResult result) {
            // The connection died under the listing: said already, nothing to show.
            if (!result.connected && m_lost) {
                if (done)
                    done();
                return;
            }
            ShowListing(result);
            if (OnChange)
                OnChange();
            if (done)
                done();
        });
}

void TQVVisualFTP::ShowListing(const RefreshResult &result)
{
    m_listView->Clear();
    m_listView->SetFileCount(0);
    m_listView->SetFolderCount(0);
    m_listView->SetTotalBytes(0);
    ApplyViewOptions();
    m_currentDir = result.folder;
    m_directoryPanel->SetDirectory(result.folder);
    // A parent entry is added except at "/" or when the folder is unknown.
    if (!result.folder.isEmpty() && result.folder != u"/")
        m_listView->AddParentEntry();
    for (const FtpListEntry &entry : result.entries)
        m_listView->AddEntry(entry);
    // The counts and bytes come from what AddEntry accumulated for this listing.
    Log(FormatText(FtpText("Transfer completed (%0:s bytes in %1:s files and %2:s directories)"),
                   {FormatBytes(m_listView->TotalBytes()), QString::number(m_listView->FileCount()),
                    QString::number(m_listView->FolderCount())}));
    m_listView->SortItems();
    // The widths follow what the listing holds.
    ApplyViewOptions();
}

// The column layout depends on whether a connection exists.
void TQVVisualFTP::ApplyViewOptions() { m_listView->ApplyColumns(Connected(), FtpOptionsView); }

void TQVVisualFTP::ChangeFolder(const QString &folder)
{
    Run<bool>([folder](FtpSessionContext &context) { return context.connection.ChangeDir(folder); },
              [this, folder](bool changed) {
                  if (changed) {
                      Refresh();
                      return;
                  }
                  // After a failed change, the browser falls back to the root. If even that fails,
                  // it disconnects, and Run's completion then reports the connection as lost.
                  ShowError(FormatText(FtpText("Could not change to directory %0:s"), {folder}));
                  Run<bool>(
                      [](FtpSessionContext &context) {
                          if (context.connection.ChangeDir(QStringLiteral("/")))
                              return true;
                          context.connection.Disconnect();
                          return false;
                      },
                      [this](bool atRoot) {
                          if (atRoot)
                              Refresh();
                      });
              });
}

void TQVVisualFTP::Back()
{
    // The result of ".." is not checked; the listing is refreshed either way.
    Run([](FtpSessionContext &context) { context.connection.ChangeDir(QStringLiteral("..")); },
        [this] { Refresh(); });
}

// ------------------------------------------------------------ commands

void TQVVisualFTP::UpdateActions()
{
    // The selection state is recomputed on every call, so each enabling below reflects the current
    // rows.
    const TFtpSelectionState &state = m_listView->UpdateSelectionState();
    // After a lost connection the commands stay at hand: they log in again.
    const bool ready = (Connected() || m_lost) && !m_busy;
    actOpen->setText(state.singleFolder ? QStringLiteral("Open") : QStringLiteral("Get File"));
    actOpen->setEnabled(ready && (state.singleFolder || (state.singleFile && CanDownload())));
    actDownload->setEnabled(ready && CanDownload() && state.onlyFolders);
    // Deletion needs a selection that excludes the parent entry.
    actDelete->setEnabled(ready && CanDelete() && state.noParent && state.hasSelection);
    actRename->setEnabled(ready && CanRename() && state.renamable);
    actNewFolder->setEnabled(ready && CanCreateFolder());
    actRefresh->setEnabled(ready);
    // Back is disabled at "/" or when the folder is unknown.
    actBack->setEnabled(ready && !m_currentDir.isEmpty() && m_currentDir != u"/");
    if (mnuView)
        mnuView->setEnabled(ready);
    if (mnuOrder)
        mnuOrder->setEnabled(ready);
    if (OnActionsUpdated)
        OnActionsUpdated();
}

void TQVVisualFTP::ShowError(const QString &message)
{
    Log(message, logError);
    FtpOptionsBehaviour.ShowError(message);
}

bool TQVVisualFTP::Confirm(const QString &format, const QStringList &arguments)
{
    return FtpOptionsBehaviour.GetConfirmation(FormatText(format, arguments));
}

QString TQVVisualFTP::AskLocalFile(const QString &remoteName)
{
    // Example: "notes.txt" gives "<type name> (*.txt);;All Files (*)". A name without a dot gets
    // only "All Files (*)".
    const qsizetype dot = remoteName.lastIndexOf(u'.');
    QString filter;
    if (dot >= 0) {
        const QString extension = remoteName.mid(dot);
        filter = TFtpListView::FileTypeName(remoteName, false) + QStringLiteral(" (*") + extension + QStringLiteral(");;");
    }
    filter += QStringLiteral("All Files (*)");
    return AskSaveFile(remoteName, filter);
}

void TQVVisualFTP::OpenOrGetSelected()
{
    // Only the first selected row is acted on.
    const QList<int> rows = m_listView->SelectedRows();
    if (rows.isEmpty())
        return;
    const TFtpListItem item = m_listView->Model()->Item(rows.first());
    if (item.data.IsDirectory) {
        ChangeFolder(item.caption);
        return;
    }
    if (!CanDownload())
        return;
    QString local;
    OnGetLocalFile(item.caption, local);
    if (local.isEmpty())
        return;
    if (QFileInfo::exists(local)) {
        if (!Confirm(FtpText("Local file \"%0:s\" already exists, overwrite?"), {local}))
            return;
        // The download replaces the file only once it is complete, so the
        // old file is not deleted first; a file that cannot be replaced is
        // reported as the deletion would have been.
        const QFileInfo info(local);
        // The file and its folder must both be writable. Otherwise the EACCES number is reported
        // as the error code.
        if (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable()) {
            Log(FormatText(FtpText("Could not delete file \"%0:s\" (Error %1:s)"), {local, QString::number(EACCES)}),
                logError);
            return;
        }
    }
    const QString name = item.caption;
    const qint64 size = item.data.Size;
    IProgressIndicatorPtr indicator = m_fileProgress;
    struct Outcome
    {
        bool ok = false;
        QString error;
    };
    Run<Outcome>(
        [name, local, size, indicator](FtpSessionContext &context) {
            // The listing's size is the starting maximum; WorkBegin replaces it when the server
            // reports one.
            indicator->SetMax(size);
            indicator->Start();
            Outcome outcome;
            outcome.ok = context.connection.GetFile(name, local);
            outcome.error = context.connection.LastError();
            return outcome;
        },
        [this, name, size](Outcome outcome) {
            if (outcome.ok)
                Log(FormatText(FtpText("File download complete for \"%0:s\" (%1:s bytes)"), {name, QString::number(size)}));
            else
                ShowError(FormatText(FtpText("Could not download \"%0:s\"."), {name}) + QStringLiteral("\r\n\r\n") +
                          outcome.error);
            // OnDownloadComplete runs after a failure as well.
            if (OnDownloadComplete)
                OnDownloadComplete();
        });
}

namespace {

struct CollectOutcome
{
    bool ok = false;
    QString error;
    int files = 0;
    int folders = 0;
    qint64 totalKB = 0;
};

// Runs on the session's thread, walking the selected folders through the client to count files,
// folders and kilobytes.
CollectOutcome CollectInto(TFtpFileCollector &collector, FtpClient &client, const TFtpSelectionNames &names)
{
    collector.SetFtp(&client);
    CollectOutcome outcome;
    outcome.ok = collector.Collect(names.folderNames, names.fileNames);
    outcome.error = collector.LastError();
    outcome.files = int(collector.Files().size());
    outcome.folders = int(collector.Directories().size());
    outcome.totalKB = collector.GetTotalKB();
    return outcome;
}

} // namespace

void TQVVisualFTP::DownloadSelected()
{
    const QString folder = AskFolder(QStringLiteral("Choose"));
    if (folder.isEmpty())
        return;
    const TFtpSelectionNames names = m_listView->CollectSelection();
    auto collector = std::make_shared<TFtpFileCollector>();
    Run<CollectOutcome>(
        [collector, names](FtpSessionContext &context) { return CollectInto(*collector, context.client, names); },
        [this, collector, names, folder](CollectOutcome outcome) {
            if (!outcome.ok) {
                ShowError(outcome.error);
                return;
            }
            // The total adds the selection's own kilobytes to those the collection found.
            if (!Confirm(FtpText("Download %0:s KB in %1:s files and %2:s directories?"),
                         {QString::number(names.kilobytes + outcome.totalKB), QString::number(outcome.files),
                          QString::number(outcome.folders)}))
                return;
            std::shared_ptr<TFtpFileDownloader> downloader = m_downloader;
            Run(
                [downloader, collector, folder](FtpSessionContext &context) {
                    downloader->SetConnection(context.connectionPtr);
                    downloader->SetLocalDir(folder);
                    // The collector is pointed at the client again before the transfer job uses
                    // it.
                    collector->SetFtp(&context.client);
                    downloader->Download(*collector);
                },
                [this, downloader] {
                    // The failures the downloader gathered are shown together after it stops.
                    if (!downloader->Failures().isEmpty())
                        ShowError(FtpText("The download stopped:") + QStringLiteral("\r\n\r\n") +
                                  downloader->Failures().join(QStringLiteral("\r\n")));
                    if (OnDownloadComplete)
                        OnDownloadComplete();
                });
        });
}

void TQVVisualFTP::DeleteSelected()
{
    const TFtpSelectionNames names = m_listView->CollectSelection();
    auto collector = std::make_shared<TFtpFileCollector>();
    Run<CollectOutcome>(
        [collector, names](FtpSessionContext &context) { return CollectInto(*collector, context.client, names); },
        [this, collector](CollectOutcome outcome) {
            if (!outcome.ok) {
                ShowError(outcome.error);
                return;
            }
            if (!Confirm(FtpText("Delete %0:s files and %1:s directories?"),
                         {QString::number(outcome.files), QString::number(outcome.folders)}))
                return;
            std::shared_ptr<TFtpFileDeleter> deleter = m_deleter;
            Run(
                [deleter, collector](FtpSessionContext &context) {
                    deleter->SetConnection(context.connectionPtr);
                    collector->SetFtp(&context.client);
                    deleter->Delete(*collector);
                },
                [this, deleter] {
                    if (!deleter->Failures().isEmpty())
                        ShowError(FtpText("Not everything could be deleted:") + QStringLiteral("\r\n\r\n") +
                                  deleter->Failures().join(QStringLiteral("\r\n")));
                    // The listing is refreshed even after a partial deletion.
                    Refresh();
                });
        });
}

void TQVVisualFTP::RenameSelected()
{
    const QList<int> rows = m_listView->SelectedRows();
    // Renaming edits in place, and only with exactly one row selected.
    if (rows.size() == 1)
        m_listView->EditRow(rows.first());
}

void TQVVisualFTP::RenameEntry(int row, const QString &oldName, const QString &newName)
{
    // The row is checked because the edit may finish after the list has changed.
    if (!CanRename() || row < 0 || row >= m_listView->Model()->rowCount())
        return;
    // An unchanged or empty name does nothing.
    if (newName == m_listView->Model()->Item(row).caption || newName.isEmpty())
        return;
    struct Outcome
    {
        bool ok = false;
        int code = 0;
    };
    Run<Outcome>(
        [oldName, newName](FtpSessionContext &context) {
            Outcome outcome;
            outcome.ok = context.connection.Rename(oldName, newName);
            // The last reply's code is kept for the error text.
            outcome.code = context.client.LastReply().code;
            return outcome;
        },
        [this, oldName, newName](Outcome outcome) {
            if (!outcome.ok) {
                ShowError(FormatText(FtpText("Could not rename \"%0:s\" (Error %1:s)"), {oldName, QString::number(outcome.code)}));
                return;
            }
            // The row is found again by its name: the list may have been sorted meanwhile.
            const QList<TFtpListItem> &items = m_listView->Model()->Items();
            for (int i = 0; i < items.size(); ++i) {
                if (items.at(i).caption != oldName)
                    continue;
                TFtpListItem item = items.at(i);
                item.caption = newName;
                item.data.FileName = newName;
                UpdateImageIndex(item.data);
                // The third sub-item, when present, holds the type name, which may change with the
                // extension.
                if (item.subItems.size() >= 3)
                    item.subItems[2] = TFtpListView::FileTypeName(newName, item.data.IsDirectory);
                m_listView->Model()->SetItem(i, item);
                break;
            }
        });
}

void TQVVisualFTP::NewFolder()
{
    const std::optional<QString> name = AskText(QStringLiteral("New folder"), QStringLiteral("Folder name:"), QString());
    if (name)
        CreateFolder(*name);
}

void TQVVisualFTP::CreateFolder(const QString &name, std::function<void(bool)> done)
{
    // Requires a connection. A blank name, or a server refusal, ends with done(false) and no
    // message here.
    if (!Connected()) {
        ShowError(FtpText("No connection to host."));
        if (done)
            done(false);
        return;
    }
    if (name.trimmed().isEmpty()) {
        if (done)
            done(false);
        return;
    }
    Run<bool>([name](FtpSessionContext &context) { return context.connection.MakeDir(name); },
              [this, done](bool made) {
                  if (!made) {
                      if (done)
                          done(false);
                      return;
                  }
                  Refresh([done] {
                      if (done)
                          done(true);
                  });
              });
}

void TQVVisualFTP::OpenItem()
{
    if (m_busy || !Connected())
        return;
    const QList<int> rows = m_listView->SelectedRows();
    // With several rows selected, the first one goes to OnEditRemoteFile, even if it is a folder.
    if (rows.size() >= 2) {
        if (OnEditRemoteFile)
            OnEditRemoteFile(rows.first());
        return;
    }
    if (rows.size() != 1)
        return;
    const TFtpListItem &item = m_listView->Model()->Item(rows.first());
    if (item.data.IsDirectory)
        ChangeFolder(item.caption);
    else if (OnEditRemoteFile)
        OnEditRemoteFile(rows.first());
}

void TQVVisualFTP::UploadFiles(const QString &list)
{
    std::shared_ptr<TFtpFileUploader> uploader = m_uploader;
    Run(
        [uploader, list](FtpSessionContext &context) {
            uploader->SetConnection(context.connectionPtr);
            // The list holds the dropped paths, each followed by CRLF as DropFiles builds it.
            uploader->Upload(list);
        },
        [this] {
            Refresh([this] {
                if (OnUploadComplete)
                    OnUploadComplete();
            });
        });
}

void TQVVisualFTP::DropFiles(const QStringList &paths)
{
    if (m_busy || !CanUpload() || !Connected())
        return;
    if (QWidget *window = this->window()) {
        window->raise();
        window->activateWindow();
    }
    // The answer carries across files. Trace: an existing file asks first, and NoToAll then skips
    // later existing files without asking, while new files are still added. Cancel stops the loop
    // and uploads nothing.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QString list;
    for (const QString &path : paths) {
        if (ConfirmOverwrite(path, answer))
            list += path + QStringLiteral("\r\n");
        if (answer == QMessageBox::Cancel)
            break;
    }
    if (answer != QMessageBox::Cancel && !list.isEmpty())
        UploadFiles(list);
}

bool TQVVisualFTP::ConfirmOverwrite(const QString &path, QMessageBox::StandardButton &answer)
{
    if (!RemoteFileExists(path))
        return true;
    if (answer == QMessageBox::YesToAll)
        return true;
    if (answer == QMessageBox::Cancel || answer == QMessageBox::NoToAll)
        return false;
    answer = AskOverwrite(QStringLiteral("File \"%1\" already exists! Do you want to overwrite it?").arg(path));
    return answer == QMessageBox::Yes || answer == QMessageBox::YesToAll;
}

bool TQVVisualFTP::RemoteFileExists(const QString &path) const
{
    // Both separators are checked. With none, -1 + 1 gives 0 and the whole path is the name.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = path.mid(cut + 1);
    for (const TFtpListItem &item : m_listView->Model()->Items()) {
        // The match is case-insensitive, against the folder as last listed, ignoring the parent
        // entry.
        if (!IsParentEntry(item.data) && item.caption.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TQVVisualFTP::SetTransferType(bool ascii)
{
    // Errors are logged on the session's side, and no continuation runs beyond Run's own.
    Run([ascii](FtpSessionContext &context) {
        try {
            context.client.SetTransferType(ascii ? FtpTransferType::Ascii : FtpTransferType::Binary);
        } catch (const FtpError &error) {
            context.logger.Error(error.message());
            return;
        }
        context.logger.Info(FormatText(FtpText("Transfer type set to %0:s"),
                                       {ascii ? QStringLiteral("ASCII") : QStringLiteral("binary")}));
    },
        {});
}

// ------------------------------------------------------------ keys and list changes

void TQVVisualFTP::ListKeyReleased(int key)
{
    if (!Connected() || m_busy)
        return;
    // Delete and F2 act only when their actions would be enabled; F5 refreshes whenever connected
    // and idle.
    if (key == Qt::Key_Delete && CanDelete()) {
        UpdateActions();
        if (actDelete->isEnabled())
            DeleteSelected();
    } else if (key == Qt::Key_F2) {
        UpdateActions();
        if (actRename->isEnabled())
            RenameSelected();
    } else if (key == Qt::Key_F5) {
        Refresh();
    }
}

void TQVVisualFTP::FolderKeyReleased(int key)
{
    if (!Connected() || m_busy)
        return;
    // Enter changes to the folder typed in the panel, and Up goes to the parent.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        ChangeFolder(m_directoryPanel->GetDirectory());
    else if (key == Qt::Key_Up)
        Back();
}

void TQVVisualFTP::ListChanged()
{
    if (OnChangeListView)
        OnChangeListView();
    // Any list change resets the folder panel to the current folder, discarding text typed but not
    // entered.
    if (!m_currentDir.isEmpty() && m_directoryPanel->GetDirectory() != m_currentDir)
        m_directoryPanel->SetDirectory(m_currentDir);
    UpdateActions();
}
