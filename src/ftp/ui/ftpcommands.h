#pragma once
// The FTP panel and what reaches FTP from the main window: the panel's
// toolbar and pop-up commands, the keep-alive, remote documents (opened
// from the panel or from "ftp://[site]path", created, uploaded under a new
// name and saved back) and the permission changes. One object per main
// window, made by RegisterFtp.

#include "ftp/ftpfolderupload.h"
#include "ftp/ftpremote.h"
#include "ftp/ftpsession.h"
#include "ftp/ftpsites.h"
#include "ftp/ui/ftpbrowser.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class IMainServices;
class QMenu;
class QTimer;
class QWidget;
class TCommandRegistry;
class TMainChildForm;
class TQVVisualFTP;
struct FtpLogSink;

namespace kx {
class SecretStore;
}

class TFtpCommands : public QObject
{
    Q_OBJECT
public:
    TFtpCommands(TCommandRegistry &registry, IMainServices &services, QObject *parent = nullptr);
    ~TFtpCommands() override;

    // The store of the sites' passwords; the desktop keyring unless set.
    void SetSecretStore(kx::SecretStore *store);
    // The names a folder upload takes (the loaded project's filter, use 1);
    // everything when unset. Asked for each upload; the filter returned
    // must only read what it uses, as it runs on the transfer's thread.
    std::function<TUploadFilter()> ProjectFilter;
    // The keep-alive interval (25 s); tests shorten it.
    static int &KeepAliveMs();

    // ---- for the main window
    // Opens "ftp://[site]path" into a new remote document. False when the
    // text is not of that form or names no site of the list; otherwise the
    // download has started and the document opens when it arrives.
    bool OpenFtpUrl(const QString &path);
    // Saves a remote document back to its server. False when the document
    // is not remote; otherwise the save has started: done(true) once the
    // server holds the new text, with the document's modified mark cleared,
    // or done(false) with the document still modified and, unless the user
    // cancelled, a message.
    bool SaveToRemote(TMainChildForm *form, std::function<void(bool saved)> done = {});
    bool Connected() const;
    void Disconnect();

    // ---- the panel
    QWidget *Panel(); // made on first use
    TQVVisualFTP *FTPview() const;
    FtpSession &FTP() { return *m_session; }
    QTimer *tKeepFTPalive;
    QMenu *popFtpConnection = nullptr;
    QString FFtpSiteName;

    // ---- remote documents through the panel
    void OpenSelectedRemoteFiles();
    void CreateRemoteFile(const QString &name, std::function<void(bool)> done = {});
    void UploadDocumentAs(const QString &name, TMainChildForm *form, std::function<void(bool)> done = {});
    void UploadFolder(const QString &localFolder, const QString &remoteFolder, std::function<void()> done = {});

    // ---- commands
    void btn_ftp_sitesClick();
    void btn_ftp_disconnectClick();
    void mFTPeditFileClick();
    void btn_ftp_downloadClick();
    void btn_ftp_uploadClick();
    void btn_ftp_copyClick();
    void btn_ftp_upload_fileClick();
    void btn_ftp_upload_folderClick();
    void btn_ftp_upload_projectClick();
    void mCreateFileFTPClick();
    void mFTPsetPermissionClick();
    void btn_open_from_ftpClick();
    void btn_ftp_abortClick();
    void ChmodSelected(const QString &mode, std::function<void()> done = {});
    void tKeepFTPaliveTimer();
    // Enabled states of the panel's commands, from the browser's state.
    void UpdateCommandStates();

    // ---- the questions and messages; tests answer them
    std::function<std::optional<FtpSite>()> ShowSiteManager;
    std::function<QStringList()> AskUploadFiles;
    std::function<QString(const QString &title)> AskFolder;
    std::function<std::optional<QString>(const QString &title, const QString &prompt, const QString &preset)> AskText;
    std::function<std::optional<QString>(const QString &title, const QString &prompt)> AskPassword;
    // The mode text for SITE CHMOD, or nullopt on Cancel.
    std::function<std::optional<QString>(const TPermissionBits &bits)> AskPermissions;
    std::function<void(const QString &message)> ErrorBox;
    std::function<bool(const QString &message)> WarningYesNo;
    std::function<void(const QString &message)> InformationBox;
    // On the GUI thread: whether to trust a certificate the system does
    // not (the answer is remembered for the host and port).
    std::function<bool(const FtpCertificateQuestion &question)> AskCertificate;

private:
    void DeclareCommands();
    QWidget *CreatePanel(QWidget *parent);
    TQVVisualFTP *EnsureView();
    void PauseKeepAlive();
    void ResumeKeepAlive();
    void Log(const QString &message, int level);
    TMainChildForm *FindOpenDocument(const QString &site, const QString &path) const;
    // The remote path for a new file of the current folder, or nullopt
    // after saying why it cannot be used.
    std::optional<QString> ChooseRemoteTarget(const QString &name);
    void SendDocument(const QString &path, const QByteArray &bytes, TMainChildForm *window,
                      std::function<void(bool)> done);
    void OpenNext(QList<std::pair<QString, qint64>> files);
    void StoreLocalFiles(const QStringList &files);
    kx::SecretStore &Secrets();
    // What every login of the panel and of remote documents carries.
    TFtpLogin LoginFor(const FtpSite &site);
    void SetCertificateChecks(TFtpLogin &login);
    // The remote document keeps how it was reached.
    static void KeepLogin(TMainChildForm *window, const TFtpLogin &login);
    void SetCommandEnabled(const QString &id, bool enabled);

    TCommandRegistry &m_registry;
    IMainServices &m_services;
    std::unique_ptr<FtpSession> m_session;
    std::shared_ptr<FtpLogSink> m_sink;
    QPointer<TQVVisualFTP> m_view;
    QPointer<QWidget> m_panel;
    kx::SecretStore *m_store = nullptr;
    std::unique_ptr<kx::SecretStore> m_ownStore;
    std::shared_ptr<FtpCertificateTrust> m_trust;
    int m_paused = 0;
    int m_operations = 0;
    // Reconnects of the keep-alive, spaced further apart after each failure.
    int m_reconnectFailures = 0;
    qint64 m_nextReconnect = 0;
};

// Declares the FTP commands, binds their handlers and sets the factory of
// the panel "PanelFTP". The object belongs to the main window.
TFtpCommands &RegisterFtp(TCommandRegistry &registry, IMainServices &services);
// The object RegisterFtp made for a main window, or null.
TFtpCommands *FtpCommandsOf(QObject *mainWindow);
