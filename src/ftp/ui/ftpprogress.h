#pragma once
// Transfers behind the modal "Please wait..." window: a task runs on a
// one-task worker thread while the window shows its progress (fed by
// queued calls, never by waiting on the GUI) and offers Cancel. The window
// blocks the rest of the program while it is up; the caller hears the
// outcome through a callback once the window has gone.

#include "services/threadworker.h"
#include "ftp/ftpclient.h"
#include "ftp/ftpfolderupload.h"
#include "ftp/ftplogger.h"
#include "ftp/ftpstore.h"
#include "ftp/ui/ftpbrowser.h"

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class FtpSession;
class TfrmProgress;

enum class TProgressOutcome
{
    Completed,
    Failed,    // an error escaped the task; its message is given
    Cancelled, // Cancel, or the window closed before the task ended
};

class TProgressTask : public TThreadTask
{
public:
    TProgressTask() : TThreadTask(true) {}

    // The window that shows the task (self is this task).
    virtual TfrmProgress *CreateForm(std::shared_ptr<TProgressTask> self, QWidget *parent);
    // Asks the task to stop; called on the GUI thread.
    virtual void Cancel() {}
    // The work, on the worker thread.
    virtual void Run() = 0;

    // Thread-safe; the window follows with a queued update.
    void SetText(const QString &text);
    void SetMax(qint64 maximum);
    void SetPosition(qint64 position);
    void SetCancelAllowed(bool allowed);
    void UpdateForm();

    struct State
    {
        QString text;
        qint64 maximum = 0;
        qint64 position = 0;
        bool cancelAllowed = false;
    };
    State CurrentState() const;

    // GUI thread: the window shown for the task (null once it is gone).
    void AttachForm(TfrmProgress *form);

protected:
    // Runs on the GUI thread with the window, when it still exists.
    void PostToForm(std::function<void(TfrmProgress &)> function);

private:
    mutable std::mutex m_lock;
    State m_state;
    TfrmProgress *m_form = nullptr; // cleared by the window when it goes
    std::atomic<bool> m_updatePending{false};
};

// The "Please wait..." window.
class TfrmProgress : public QDialog
{
    Q_OBJECT
public:
    TfrmProgress(std::shared_ptr<TProgressTask> task, QWidget *parent);
    ~TfrmProgress() override;

    // Shows the window and starts the task; done once, after it closed.
    void Start(std::function<void(TProgressOutcome, const QString &error)> done);

    void ApplyState(const TProgressTask::State &state);
    void SetProgress(qint64 value);
    static QString SizeText(qint64 bytes);
    bool Waiting() const { return m_waiting; }
    bool Cancelled() const { return m_cancelled; }
    bool CloseAllowed() const { return m_closeAllowed; }
    // The 15 s without progress after which the window may be closed.
    static int &CanAbortMs();

    QLabel *lInfo;
    QProgressBar *pbProgress;
    QProgressBar *pbProgress2; // the waiting indicator
    QLabel *lProgressTxt;
    QPushButton *btnCancel;
    QTimer *tCanAbort;

    void btnCancelClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    // Where subclasses add their own controls (above the Cancel button).
    class QVBoxLayout *BodyLayout() const { return m_body; }
    std::shared_ptr<TProgressTask> Task() const { return m_task; }

private:
    void TaskDone(bool failed, const QString &error);
    void Finish(TProgressOutcome outcome, const QString &error);
    void AllowClose();

    class TProgressThread;
    std::shared_ptr<TProgressTask> m_task;
    std::shared_ptr<TThreadWorker> m_worker;
    std::function<void(TProgressOutcome, const QString &)> m_done;
    class QVBoxLayout *m_body;
    qint64 m_maximum = 0;
    int m_shift = 0;
    bool m_waiting = false;
    bool m_finished = false;
    bool m_cancelled = false;
    bool m_closeAllowed = false;
};

// Runs the task behind its window; tasks asked for while one runs wait
// their turn, so at most one transfer window is up.
void RunProgressTask(std::shared_ptr<TProgressTask> task, QWidget *parent,
                     std::function<void(TProgressOutcome, const QString &error)> done);
// The window now up, if any (tests press its buttons).
TfrmProgress *ActiveProgressForm();

// A task that follows a client's transfer events and can abort them: on
// the browser's session (its jobs run one at a time, so nothing else uses
// the client meanwhile) or on a connection of its own, made and closed on
// the worker thread.
class TFtpProgressTask : public TProgressTask
{
public:
    explicit TFtpProgressTask(FtpSession &session);
    explicit TFtpProgressTask(const TFtpLogin &login);

    void Cancel() override;
    virtual bool CanCancel() const { return m_inTransfer.load(); }
    void Run() final;
    // A connection of its own could not be made (the login failed).
    bool ConnectFailed() const { return m_connectFailed.load(); }
    bool CancelRequested() const { return m_cancelRequested.load(); }

protected:
    virtual void Transfer(FtpClient &client, TLogger *logger) = 0;
    // A size to show while a download's size is not known.
    qint64 SizeHint = 0;

private:
    void Begin(FtpClient &client);
    void End(FtpClient &client);

    FtpSession *m_session = nullptr;
    std::optional<TFtpLogin> m_login;
    std::mutex m_clientLock;
    FtpClient *m_client = nullptr;
    decltype(FtpClient::OnWorkBegin) m_previousBegin;
    decltype(FtpClient::OnWork) m_previousWork;
    decltype(FtpClient::OnWorkEnd) m_previousEnd;
    decltype(FtpClient::OnWorkComplete) m_previousComplete;
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_abortSent{false};
    std::atomic<bool> m_inTransfer{false};
    std::atomic<bool> m_connectFailed{false};
};

// Stores bytes under a remote path (StoreRemoteFile: a temporary name,
// checked, then renamed over the old file).
class TFtpSendFileTask : public TFtpProgressTask
{
public:
    TFtpSendFileTask(FtpSession &session, const QString &remotePath, QByteArray bytes);
    TFtpSendFileTask(const TFtpLogin &login, const QString &remotePath, QByteArray bytes);
    // Where the store's own log lines go when the task has no session.
    FtpLogFunction Log;
    const FtpStoreResult &Result() const { return m_result; }

protected:
    void Transfer(FtpClient &client, TLogger *logger) override;

private:
    QString m_remotePath;
    QByteArray m_bytes;
    FtpStoreResult m_result;
};

// Fetches a remote file whole into memory, checked.
class TFtpGetFileTask : public TFtpProgressTask
{
public:
    TFtpGetFileTask(FtpSession &session, const QString &remotePath, qint64 sizeHint = 0);
    TFtpGetFileTask(const TFtpLogin &login, const QString &remotePath, qint64 sizeHint = 0);
    const QByteArray &Bytes() const { return m_bytes; }

protected:
    void Transfer(FtpClient &client, TLogger *logger) override;

private:
    QString m_remotePath;
    QByteArray m_bytes;
};

// A local folder tree into a remote folder, with a log line per entry.
class TFtpUploadDirTask : public TFtpProgressTask
{
public:
    TFtpUploadDirTask(FtpSession &session, const QString &remoteFolder, const QString &localFolder,
                      TUploadFilter filter);
    TfrmProgress *CreateForm(std::shared_ptr<TProgressTask> self, QWidget *parent) override;
    bool CanCancel() const override { return true; }
    TFtpFolderUpload &Upload() { return m_upload; }

protected:
    void Transfer(FtpClient &client, TLogger *logger) override;

private:
    TFtpFolderUpload m_upload;
};

// The folder upload's window: the total progress, the counts and the log.
class TfrmFtpProgressDir : public TfrmProgress
{
    Q_OBJECT
public:
    TfrmFtpProgressDir(std::shared_ptr<TFtpUploadDirTask> task, QWidget *parent);
    void UpdateTotals();

    QLabel *Label2;
    QProgressBar *pbItemsProgress;
    QLabel *lTotals;
    QPlainTextEdit *mLog;

private:
    TFtpUploadDirTask *m_upload;
    int m_shift = 0;
};
