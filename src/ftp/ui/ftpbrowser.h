#pragma once
// The FTP browser: a folder box, the list of the current remote folder and
// a log pane, with the commands of its pop-up menu, recursive download and
// delete, and uploads of files dropped on it. Every piece of session work
// runs on the session's thread; while it runs the browser is busy: its
// list and commands are disabled and the window stays responsive. Results
// come back as queued calls.

#include "ftp/ftpbatch.h"
#include "ftp/ftpoptions.h"
#include "ftp/ftpsession.h"

#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class TCenterPanel;
class TDirectoryPanel;
class TFtpListView;
class TLogPanel;

enum TFtpPrivilege
{
    cpAllowDelete = 0,
    cpAllowDownload = 1,
    cpAllowNewFolder = 2,
    cpAllowUpload = 3,
    cpAllowRename = 4,
    cpSwitchTransferType = 5,
};
using TFtpPrivileges = QSet<TFtpPrivilege>;

// What the browser's client logs in with; copied into the client when it
// connects (the client itself lives on the session's thread).
struct TFtpLogin
{
    QString Host;
    quint16 Port = 21;
    QString Username;
    QString Password; // in memory only
    bool Passive = true;
    FtpSecurity Security = FtpSecurity::None;
    // Certificates accepted before, and the question about one that is not
    // trusted; it may be asked on any thread and must be thread-safe.
    std::shared_ptr<FtpCertificateTrust> Trust;
    std::function<bool(const FtpCertificateQuestion &question)> AskCertificate;
};

// Hands the login to a client (on the client's thread).
void ApplyLogin(FtpClient &client, const TFtpLogin &login);

// Errors raised to the caller (missing client, host or user name).
class TFtpBrowserError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TQVVisualFTP : public QWidget
{
    Q_OBJECT

public:
    explicit TQVVisualFTP(QWidget *parent = nullptr);
    ~TQVVisualFTP() override;

    // ---- properties
    void SetFtp(FtpSession *session);
    FtpSession *Ftp() const { return m_session; }
    TFtpLogin Login;
    TFtpPrivileges FtpClientPrivileges;
    QStringList FtpHistory() const;
    void SetFtpHistory(const QStringList &folders);
    TLogger *FtpLogger() const;
    TOptionsBehaviour FtpOptionsBehaviour;
    TOptionsView FtpOptionsView;
    QString FtpRemoteDir;
    static QString FtpVersion() { return QStringLiteral("2.0"); }

    // ---- events, on the GUI thread
    std::function<void()> OnChange;
    std::function<void()> OnChangeListView;
    std::function<void()> OnConnect;
    std::function<void()> OnDisconnect;
    std::function<void()> OnDownloadComplete;
    std::function<void()> OnUploadComplete;
    std::function<void(qint64 position, qint64 maximum)> OnFileProgress;
    std::function<void(qint64 position, qint64 maximum)> OnFilesProgress;
    // Remote name, local path (preset empty); an empty answer cancels.
    std::function<void(const QString &remoteName, QString &localFileName)> OnGetLocalFile;
    // The row of the selected file to open.
    std::function<void(int row)> OnEditRemoteFile;
    // After the commands' enabled states were computed again (selection,
    // busy state or connection changed).
    std::function<void()> OnActionsUpdated;

    // ---- the questions it asks; tests answer them
    std::function<std::optional<QString>(const QString &title, const QString &prompt)> AskPassword;
    std::function<std::optional<QString>(const QString &title, const QString &prompt, const QString &preset)> AskText;
    std::function<QString(const QString &caption)> AskFolder;
    std::function<QString(const QString &remoteName, const QString &filter)> AskSaveFile;
    std::function<QMessageBox::StandardButton(const QString &message)> AskOverwrite;

    // Completes the set-up once the owner has set the properties: the
    // pop-up menu, the rights, the transfer events. Throws without a client.
    void Loaded();

    // ---- operations
    // Logs in and lists the first folder; done(true) once connected.
    // Throws TFtpBrowserError for a missing host or user name.
    void Connect(std::function<void(bool connected)> done = {});
    bool Connected() const;
    void Disconnect();
    void Refresh(std::function<void()> done = {});
    void ChangeFolder(const QString &folder);
    void Back();
    void OpenOrGetSelected();
    void DownloadSelected();
    void DeleteSelected();
    void RenameSelected();
    void RenameEntry(int row, const QString &oldName, const QString &newName);
    void NewFolder();
    void CreateFolder(const QString &name, std::function<void(bool)> done = {});
    void OpenItem();
    // Local paths, one per line (CR LF).
    void UploadFiles(const QString &list);
    // Dropped (or otherwise handed over) local paths: asks before each one
    // that exists remotely, then uploads what was kept.
    void DropFiles(const QStringList &paths);
    bool ConfirmOverwrite(const QString &path, QMessageBox::StandardButton &answer);
    bool RemoteFileExists(const QString &path) const;
    void SetBusy(bool busy);
    bool Busy() const { return m_busy; }
    void UpdateActions();
    void ShowError(const QString &message);
    bool Confirm(const QString &format, const QStringList &arguments);
    void ApplyViewOptions();
    void SetTransferType(bool ascii);
    // After a transfer of someone else on this session was cancelled or
    // its window closed: reconnects when the connection was lost, enters
    // the folder shown before and lists it again.
    void Recover(std::function<void()> done = {});
    // The control connection dropped while logged in: says so in the log
    // and above the list, and shows the browser disconnected. Refresh and
    // the browser's other commands then log in again first (with the
    // password in memory, or asking for it) and return to the folder.
    void ConnectionLost();
    bool Lost() const { return m_lost; }
    // quiet: a failure is logged only (for a timer's attempts).
    void Reconnect(std::function<void(bool connected)> done = {}, bool quiet = false);
    QLabel *StatusLabel() const { return m_status; }

    bool CanDelete() const { return FtpClientPrivileges.contains(cpAllowDelete); }
    bool CanDownload() const { return FtpClientPrivileges.contains(cpAllowDownload); }
    bool CanCreateFolder() const { return FtpClientPrivileges.contains(cpAllowNewFolder); }
    bool CanUpload() const { return FtpClientPrivileges.contains(cpAllowUpload); }
    bool CanRename() const { return FtpClientPrivileges.contains(cpAllowRename); }

    // The folder the last listing showed (PWD).
    QString CurrentDir() const { return m_currentDir; }
    TFtpListView *ListView() const { return m_listView; }
    TDirectoryPanel *DirectoryPanel() const { return m_directoryPanel; }
    TLogPanel *LogPanel() const { return m_logPanel; }
    // The owner's pop-up menu, to which the browser appends its commands
    // when it loads; without one it makes its own.
    void SetPopupMenu(QMenu *menu) { m_popup = menu; }
    QMenu *PopupMenu() const { return m_popup; }

    QAction *actOpen = nullptr;
    QAction *actDownload = nullptr;
    QAction *actDelete = nullptr;
    QAction *actRename = nullptr;
    QAction *actNewFolder = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actBack = nullptr;
    QMenu *mnuView = nullptr;
    QMenu *mnuOrder = nullptr;
    QMenu *mnuTransferType = nullptr;

    // Runs session work for the owner while the browser is busy; done on
    // the GUI thread with the job's result.
    template<class R>
    void Run(std::function<R(FtpSessionContext &)> job, std::function<void(R)> done);
    void Run(std::function<void(FtpSessionContext &)> job, std::function<void()> done);

    // Logs at info level (at the level given) through the session's logger.
    void Log(const QString &message, TLogLevel level = logInfo);

private:
    struct Relay;
    struct RefreshResult;

    void BeginWork();
    void EndWork();
    void ClearView();
    void ShowListing(const RefreshResult &result);
    void ListKeyReleased(int key);
    void FolderKeyReleased(int key);
    void ListChanged();
    QString AskLocalFile(const QString &remoteName);
    void InstallWorkEvents();

    FtpSession *m_session = nullptr;
    std::shared_ptr<Relay> m_relay;
    std::shared_ptr<TFtpFileDownloader> m_downloader;
    std::shared_ptr<TFtpFileUploader> m_uploader;
    std::shared_ptr<TFtpFileDeleter> m_deleter;
    IProgressIndicatorPtr m_fileProgress;
    IProgressIndicatorPtr m_filesProgress;

    TDirectoryPanel *m_directoryPanel;
    TCenterPanel *m_centerPanel;
    TFtpListView *m_listView;
    TLogPanel *m_logPanel;
    QSplitter *m_splitter;
    QPointer<QMenu> m_popup;
    QActionGroup *m_transferGroup = nullptr;

    QString m_currentDir;
    QLabel *m_status;
    QString m_lostDir;
    bool m_loggedIn = false;
    bool m_lost = false;
    bool m_quietConnect = false;
    bool m_busy = false;
    int m_work = 0;
    bool m_loaded = false;
    bool m_destroying = false;
};

template<class R>
void TQVVisualFTP::Run(std::function<R(FtpSessionContext &)> job, std::function<void(R)> done)
{
    auto result = std::make_shared<R>();
    Run([job = std::move(job), result](FtpSessionContext &context) { *result = job(context); },
        [done = std::move(done), result] {
            if (done)
                done(*result);
        });
}
