/*
 * Runs a progress task on a worker thread behind a modal window, and queues requested runs so that
 * one window is up at a time. The task's setters store state under a mutex and post at most one
 * queued ApplyState to the window. Start shows the window, starts the quiet timer and then queues
 * the start of the task. Completion, failure, Cancel and closing all end in Finish, which closes
 * the window and queues the caller's callback; that callback opens the next queued run. FTP tasks
 * wrap a client's work events to feed the progress and to send an abort on Cancel, and the folder
 * upload adds a window with totals and a log.
 */
#include "ftp/ui/ftpprogress.h"

#include "ftp/ftperror.h"
#include "ftp/ftpremote.h"
#include "ftp/ftpsession.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTimer>
#include <QVBoxLayout>

#include <deque>
#include <limits>

// ------------------------------------------------------------ task

TfrmProgress *TProgressTask::CreateForm(std::shared_ptr<TProgressTask> self, QWidget *parent)
{
    // The default window is a plain TfrmProgress; TFtpUploadDirTask overrides this to get its own.
    return new TfrmProgress(std::move(self), parent);
}

void TProgressTask::SetText(const QString &text)
{
    {
        // The lock is released before UpdateForm, which takes the same non-recursive mutex.
        std::lock_guard guard(m_lock);
        m_state.text = text;
    }
    UpdateForm();
}

void TProgressTask::SetMax(qint64 maximum)
{
    {
        std::lock_guard guard(m_lock);
        m_state.maximum = maximum;
    }
    UpdateForm();
}

void TProgressTask::SetPosition(qint64 position)
{
    {
        std::lock_guard guard(m_lock);
        m_state.position = position;
    }
    UpdateForm();
}

void TProgressTask::SetCancelAllowed(bool allowed)
{
    {
        std::lock_guard guard(m_lock);
        m_state.cancelAllowed = allowed;
    }
    UpdateForm();
}

TProgressTask::State TProgressTask::CurrentState() const
{
    std::lock_guard guard(m_lock);
    // Returns a copy, so the GUI gets a consistent snapshot while the worker keeps writing.
    return m_state;
}

void TProgressTask::AttachForm(TfrmProgress *form)
{
    std::lock_guard guard(m_lock);
    m_form = form;
    // Once the form is null, later setters and PostToForm post nothing.
    m_updatePending = false;
}

void TProgressTask::PostToForm(std::function<void(TfrmProgress &)> function)
{
    std::lock_guard guard(m_lock);
    // If the form is deleted before the call is delivered, Qt drops the call along with its
    // context object.
    if (m_form)
        QMetaObject::invokeMethod(m_form, [form = m_form, function] { function(*form); }, Qt::QueuedConnection);
}

void TProgressTask::UpdateForm()
{
    // Many updates between two repaints become one.
    std::lock_guard guard(m_lock);
    // exchange returns the old flag, so only the first update since the last delivered one posts a
    // call. Later ones only change m_state, which that call reads. For example, 500 SetPosition
    // calls before the GUI runs give one ApplyState with the last position.
    if (!m_form || m_updatePending.exchange(true))
        return;
    QMetaObject::invokeMethod(m_form, [this, form = m_form] {
        // The flag is cleared before the state is read, so a setter that lands during ApplyState
        // posts again instead of being lost.
        m_updatePending = false;
        form->ApplyState(CurrentState());
    }, Qt::QueuedConnection);
}

// ------------------------------------------------------------ window

class TfrmProgress::TProgressThread : public TThreadWorker
{
public:
    TProgressThread() : TThreadWorker(true, true, QStringLiteral("TProgressFormThread")) {}

protected:
    // Start only ever hands this worker its TProgressTask, so the cast holds.
    void ProcessTask(TThreadTask &task) override { static_cast<TProgressTask &>(task).Run(); }
};

int &TfrmProgress::CanAbortMs()
{
    // One value is shared by all windows and returned by reference so it can be changed; each
    // window reads it once, in its constructor.
    static int milliseconds = 15000;
    return milliseconds;
}

TfrmProgress::TfrmProgress(std::shared_ptr<TProgressTask> task, QWidget *parent)
    : QDialog(parent), m_task(std::move(task))
{
    setWindowTitle(QStringLiteral("Please wait..."));
    // No close box until the transfer has been quiet for a while.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    lInfo = new QLabel(this);
    lInfo->setMinimumWidth(380);
    lInfo->setTextFormat(Qt::PlainText);
    layout->addWidget(lInfo);
    pbProgress = new QProgressBar(this);
    pbProgress->setTextVisible(false);
    pbProgress->setRange(0, 0);
    pbProgress->setRange(0, 1);
    layout->addWidget(pbProgress);
    pbProgress2 = new QProgressBar(this);
    pbProgress2->setTextVisible(false);
    pbProgress2->setRange(0, 0); // the moving "waiting" band
    pbProgress2->hide();
    layout->addWidget(pbProgress2);
    lProgressTxt = new QLabel(this);
    layout->addWidget(lProgressTxt);
    m_body = new QVBoxLayout;
    layout->addLayout(m_body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setEnabled(false);
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmProgress::btnCancelClick);

    tCanAbort = new QTimer(this);
    tCanAbort->setSingleShot(true);
    tCanAbort->setInterval(CanAbortMs());
    connect(tCanAbort, &QTimer::timeout, this, &TfrmProgress::AllowClose);
    // From here on, the task's setters post to this window.
    m_task->AttachForm(this);
}

TfrmProgress::~TfrmProgress()
{
    // The form is detached first so that no new queued updates target a window being destroyed.
    m_task->AttachForm(nullptr);
    if (m_worker && !m_finished)
        m_worker->Kill(); // it ends on its own; nothing of it reaches us
    m_worker.reset();
}

void TfrmProgress::Start(std::function<void(TProgressOutcome, const QString &)> done)
{
    m_done = std::move(done);
    ApplyState(m_task->CurrentState());
    m_worker = TThreadWorker::Make<TProgressThread>();
    // The worker's end-of-task report goes to TaskDone with the task's Failed flag and message.
    m_worker->OnTaskDone = [this](TThreadWorker &, TThreadTask &task, bool) { TaskDone(task.Failed, task.ErrorMessage); };
    show(); // application-modal: the rest of the program waits, the event loop does not
    // If no progress arrives within CanAbortMs, AllowClose adds a close box.
    tCanAbort->start();
    // Once the window is up, like the window's own start message.
    QMetaObject::invokeMethod(this, [this] {
        // A Cancel or close that already finished the window, or a failed TryReserve, means the
        // task is never started.
        if (m_finished || !m_worker->TryReserve())
            return;
        m_worker->StartTask(m_task);
    }, Qt::QueuedConnection);
}

void TfrmProgress::ApplyState(const TProgressTask::State &state)
{
    lInfo->setText(state.text);
    // The bar counts in int; large sizes are shifted down to fit.
    m_maximum = state.maximum;
    m_shift = 0;
    // The shift fits the bar's int range. For example, a maximum of 5,000,000,000 against int
    // max/2 = 1,073,741,823 gives shifts of 1 (2.5e9) and 2 (1.25e9), then 3 (625,000,000), where
    // the loop stops. Positions are shifted the same way.
    while ((m_maximum >> m_shift) > std::numeric_limits<int>::max() / 2)
        ++m_shift;
    // A negative maximum leaves the shift at 0 and clamps the bar to 0.
    pbProgress->setMaximum(int(std::max<qint64>(m_maximum >> m_shift, 0)));
    SetProgress(state.position);
    // Cancel stays disabled once cancelled or finished, even if the task still allows it.
    btnCancel->setEnabled(state.cancelAllowed && !m_cancelled && !m_finished);
}

void TfrmProgress::SetProgress(qint64 value)
{
    if (!m_waiting) {
        // A position past the maximum, as when the size is unknown (maximum 0) and 1 byte arrives,
        // switches to the moving band in the bar's place. m_waiting is never reset, so the bar
        // does not return.
        if (value > m_maximum) {
            m_waiting = true;
            pbProgress2->setGeometry(pbProgress->geometry());
            pbProgress2->show();
            pbProgress->hide();
        } else {
            pbProgress->setValue(int(value >> m_shift));
        }
    }
    lProgressTxt->setText(QStringLiteral("Transfered %1").arg(SizeText(value)));
    // Each report restarts the quiet timer, so the close box appears only after CanAbortMs without
    // progress.
    if (!m_finished)
        tCanAbort->start();
}

QString TfrmProgress::SizeText(qint64 bytes) { return TransferSizeText(bytes); }

void TfrmProgress::AllowClose()
{
    if (m_closeAllowed || m_finished)
        return;
    m_closeAllowed = true;
    setWindowFlag(Qt::WindowCloseButtonHint, true);
    setWindowFlag(Qt::WindowSystemMenuHint, true);
    show(); // changing the flags hides the window
}

void TfrmProgress::btnCancelClick()
{
    if (m_finished)
        return;
    btnCancel->setEnabled(false);
    m_cancelled = true;
    // Cancel runs on the GUI thread; Finish reports Cancelled at once, without waiting for the
    // worker.
    m_task->Cancel();
    // The transfer stops on the worker thread; the caller hears of it now.
    Finish(TProgressOutcome::Cancelled, QString());
}

void TfrmProgress::closeEvent(QCloseEvent *event)
{
    if (m_finished) {
        event->accept();
        return;
    }
    if (!m_closeAllowed) {
        event->ignore();
        return;
    }
    // Finish sets m_finished and calls close(), which comes back here and is then accepted.
    event->ignore(); // Finish closes the window itself
    m_cancelled = true;
    m_task->Cancel();
    Finish(TProgressOutcome::Cancelled, QString());
}

void TfrmProgress::reject()
{
    // Escape is the Cancel button; before that may be pressed, the close
    // box (once it shows) is the only way out.
    if (m_finished)
        return;
    if (btnCancel->isEnabled())
        btnCancelClick();
    else if (m_closeAllowed)
        close();
}

void TfrmProgress::TaskDone(bool failed, const QString &error)
{
    // Reports that arrive after Cancel or close already finished the window are dropped.
    if (m_finished)
        return;
    if (failed) {
        // An error after Cancel, which may be the abort itself, counts as Cancelled; its message
        // is still passed on.
        Finish(m_cancelled ? TProgressOutcome::Cancelled : TProgressOutcome::Failed, error);
        return;
    }
    // A task that ended without error but whose Cancelled flag is set still counts as Cancelled.
    if (m_cancelled || m_task->Cancelled) {
        Finish(TProgressOutcome::Cancelled, QString());
        return;
    }
    // With a maximum of 1 the shift no longer matters; the bar shows full.
    pbProgress->setMaximum(1);
    pbProgress->setValue(1);
    Finish(TProgressOutcome::Completed, QString());
}

void TfrmProgress::Finish(TProgressOutcome outcome, const QString &error)
{
    if (m_finished)
        return;
    // A completion or failure means the worker's task is over; a cancel ended it only when there
    // is no worker or the worker is idle. Only a task still running is killed.
    const bool taskEnded = outcome != TProgressOutcome::Cancelled || !m_worker || m_worker->Idle();
    m_finished = true;
    tCanAbort->stop();
    if (m_worker && !taskEnded) {
        // Abandoned: the abort reaches the server from the worker thread,
        // which then ends by itself; the window does not wait for it.
        m_worker->Kill();
    }
    // m_done is moved out so it can never run twice, and the local copy outlives the window that
    // close() deletes.
    auto done = std::move(m_done);
    // Only Completed gives Accepted.
    setResult(outcome == TProgressOutcome::Completed ? Accepted : Rejected);
    close();
    // The call is queued on the parent or the application, not on this window; the window is
    // deleted after closing, and a call queued on it would be dropped.
    if (done) {
        // After the window has gone, so the caller may open the next one.
        QMetaObject::invokeMethod(
            parentWidget() ? static_cast<QObject *>(parentWidget()) : static_cast<QObject *>(qApp),
            [done, outcome, error] { done(outcome, error); }, Qt::QueuedConnection);
    }
}

// ------------------------------------------------------------ running tasks

namespace {

// A run waiting for its window. The QPointer parent turns null if that widget is destroyed
// meanwhile, and the window then opens without a parent.
struct PendingTask
{
    std::shared_ptr<TProgressTask> task;
    QPointer<QWidget> parent;
    std::function<void(TProgressOutcome, const QString &)> done;
};

std::deque<PendingTask> &Queue()
{
    // One first-in, first-out queue serves the whole program.
    static std::deque<PendingTask> queue;
    return queue;
}

QPointer<TfrmProgress> &ActiveForm()
{
    // The QPointer clears itself when the window is deleted.
    static QPointer<TfrmProgress> form;
    return form;
}

void StartNext()
{
    // While a window is up this returns; the window's done callback calls StartNext again, so the
    // queue drains one run at a time.
    if (ActiveForm() || Queue().empty())
        return;
    PendingTask next = std::move(Queue().front());
    Queue().pop_front();
    TfrmProgress *form = next.task->CreateForm(next.task, next.parent);
    ActiveForm() = form;
    auto done = std::move(next.done);
    form->Start([done](TProgressOutcome outcome, const QString &error) {
        // ActiveForm is cleared before done runs, so a RunProgressTask called from inside done can
        // open the next window at once.
        ActiveForm() = nullptr;
        if (done)
            done(outcome, error);
        StartNext();
    });
}

} // namespace

void RunProgressTask(std::shared_ptr<TProgressTask> task, QWidget *parent,
                     std::function<void(TProgressOutcome, const QString &)> done)
{
    Queue().push_back({std::move(task), parent, std::move(done)});
    StartNext();
}

TfrmProgress *ActiveProgressForm() { return ActiveForm(); }

// ------------------------------------------------------------ FTP tasks

TFtpProgressTask::TFtpProgressTask(FtpSession &session) : m_session(&session) {}

TFtpProgressTask::TFtpProgressTask(const TFtpLogin &login) : m_login(login) {}

void TFtpProgressTask::Cancel()
{
    // Both flags are set before the client is looked at, so a Begin or Run that publishes its
    // client later sees the request and throws Aborted.
    m_cancelRequested = true;
    Cancelled = true;
    // The client looks at the request every 100 ms and sends ABOR; no
    // need to wait for the next chunk of data.
    std::lock_guard guard(m_clientLock);
    // m_client is set only while a client is in use. The lock keeps Cancel from calling
    // RequestAbort on a client that End or Run is releasing, and m_abortSent stops OnWork from
    // asking again.
    if (m_client) {
        m_abortSent = true;
        m_client->RequestAbort();
    }
}

void TFtpProgressTask::Begin(FtpClient &client)
{
    {
        std::lock_guard guard(m_clientLock);
        m_client = &client;
    }
    // The flag is checked only after the client is published under the lock, so a Cancel either
    // sees the client or has already set the flag; either way the request is not lost.
    if (m_cancelRequested)
        throw FtpError(FtpError::Kind::Aborted, QStringLiteral("Aborted."));
    // The handlers already installed are saved and chained, so their listeners keep receiving
    // events; End puts them back.
    m_previousBegin = client.OnWorkBegin;
    m_previousWork = client.OnWork;
    m_previousEnd = client.OnWorkEnd;
    m_previousComplete = client.OnWorkComplete;
    client.OnWorkBegin = [this](FtpWorkMode mode, qint64 maximum) {
        // An unknown size (0 or less) falls back to SizeHint. With a hint of 0, the first byte
        // switches the window to the moving band.
        SetMax(maximum > 0 ? maximum : SizeHint);
        m_inTransfer = true;
        // With the base CanCancel, Cancel is enabled only during a transfer.
        SetCancelAllowed(CanCancel());
        if (m_previousBegin)
            m_previousBegin(mode, maximum);
    };
    client.OnWork = [this, &client](FtpWorkMode mode, qint64 count) {
        SetPosition(count);
        // exchange makes sure the abort is requested at most once between Cancel and here.
        if (m_cancelRequested && !m_abortSent.exchange(true))
            client.RequestAbort();
        if (m_previousWork)
            m_previousWork(mode, count);
    };
    client.OnWorkEnd = [this](FtpWorkMode mode) {
        m_inTransfer = false;
        SetCancelAllowed(CanCancel());
        if (m_previousEnd)
            m_previousEnd(mode);
    };
    client.OnWorkComplete = [this](FtpWorkMode mode, qint64 count) {
        if (m_previousComplete)
            m_previousComplete(mode, count);
    };
}

void TFtpProgressTask::End(FtpClient &client)
{
    // The handlers are restored before m_client is cleared; Run calls End on both the normal and
    // the exception path.
    client.OnWorkBegin = m_previousBegin;
    client.OnWork = m_previousWork;
    client.OnWorkEnd = m_previousEnd;
    client.OnWorkComplete = m_previousComplete;
    std::lock_guard guard(m_clientLock);
    m_client = nullptr;
}

void TFtpProgressTask::Run()
{
    auto transfer = [this](FtpClient &client, TLogger *logger) {
        Begin(client);
        try {
            Transfer(client, logger);
        } catch (...) {
            // End also runs on an exception, so the client does not keep handlers that point at
            // this task.
            End(client);
            throw;
        }
        End(client);
    };
    if (m_session) {
        // The session's client and logger are used; this task neither connects nor disconnects
        // them.
        m_session->Call([&](FtpSessionContext &context) { transfer(context.client, &context.logger); });
        return;
    }
    // A connection of its own, made on the worker thread.
    FtpClient client;
    ApplyLogin(client, *m_login);
    {
        std::lock_guard guard(m_clientLock);
        m_client = &client;
    }
    try {
        if (m_cancelRequested)
            throw FtpError(FtpError::Kind::Aborted, QStringLiteral("Aborted."));
        try {
            client.Connect();
        } catch (const FtpError &error) {
            // An abort during connect does not count as a failed login, so ConnectFailed stays
            // false after a cancel.
            if (error.kind() != FtpError::Kind::Aborted)
                m_connectFailed = true;
            throw;
        }
        transfer(client, nullptr);
    } catch (...) {
        std::lock_guard guard(m_clientLock);
        m_client = nullptr;
        throw;
    }
    // Disconnect is reached only on the path without an exception.
    client.Disconnect();
    std::lock_guard guard(m_clientLock);
    m_client = nullptr;
}

TFtpSendFileTask::TFtpSendFileTask(FtpSession &session, const QString &remotePath, QByteArray bytes)
    : TFtpProgressTask(session), m_remotePath(remotePath), m_bytes(std::move(bytes))
{
    SetText(QStringLiteral("Sending file: ") + remotePath);
}

TFtpSendFileTask::TFtpSendFileTask(const TFtpLogin &login, const QString &remotePath, QByteArray bytes)
    : TFtpProgressTask(login), m_remotePath(remotePath), m_bytes(std::move(bytes))
{
    SetText(QStringLiteral("Sending file: ") + remotePath);
}

void TFtpSendFileTask::Transfer(FtpClient &client, TLogger *logger)
{
    // Log is used first, then the session's logger; with neither, no logging is done.
    FtpLogFunction log = Log;
    if (!log && logger)
        log = [logger](TLogLevel level, const QString &message) { logger->Log(level, message); };
    m_result = StoreRemoteFile(client, m_remotePath, m_bytes, log);
    if (!m_result.ok)
        throw FtpError(FtpError::Kind::Protocol, m_result.error);
}

TFtpGetFileTask::TFtpGetFileTask(FtpSession &session, const QString &remotePath, qint64 sizeHint)
    : TFtpProgressTask(session), m_remotePath(remotePath)
{
    // SizeHint is set before SetMax, so the window shows the hint from the start; Begin falls back
    // to it if the server gives no size.
    SizeHint = sizeHint;
    SetText(QStringLiteral("Downloading file: ") + remotePath);
    SetMax(sizeHint);
}

TFtpGetFileTask::TFtpGetFileTask(const TFtpLogin &login, const QString &remotePath, qint64 sizeHint)
    : TFtpProgressTask(login), m_remotePath(remotePath)
{
    SizeHint = sizeHint;
    SetText(QStringLiteral("Downloading file: ") + remotePath);
    SetMax(sizeHint);
}

void TFtpGetFileTask::Transfer(FtpClient &client, TLogger *)
{
    m_bytes = RetrieveRemoteFile(client, m_remotePath);
}

TFtpUploadDirTask::TFtpUploadDirTask(FtpSession &session, const QString &remoteFolder, const QString &localFolder,
                                     TUploadFilter filter)
    : TFtpProgressTask(session), m_upload(localFolder, remoteFolder, std::move(filter))
{
    SetText(QStringLiteral("Uploading file: ") + localFolder);
}

TfrmProgress *TFtpUploadDirTask::CreateForm(std::shared_ptr<TProgressTask> self, QWidget *parent)
{
    // StartNext passes the task itself as self, so the cast holds.
    return new TfrmFtpProgressDir(std::static_pointer_cast<TFtpUploadDirTask>(self), parent);
}

void TFtpUploadDirTask::Transfer(FtpClient &client, TLogger *)
{
    TFtpFolderUpload::Callbacks callbacks;
    callbacks.setText = [this](const QString &text) { SetText(text); };
    callbacks.setMax = [this](qint64 maximum) { SetMax(maximum); };
    callbacks.setPosition = [this](qint64 position) { SetPosition(position); };
    // The totals are read on the GUI thread through PostToForm, which does nothing once the window
    // is gone.
    callbacks.update = [this] {
        PostToForm([](TfrmProgress &form) { static_cast<TfrmFtpProgressDir &>(form).UpdateTotals(); });
    };
    // The upload polls this predicate to learn of a Cancel.
    m_upload.Run(client, [this] { return CancelRequested(); }, callbacks);
}

// ------------------------------------------------------------ folder upload window

namespace {

// "failed" in red, texts in double quotes in bold.
class UploadLogHighlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override
    {
        static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
        // \b matches only the whole word, in any case: "FAILED" matches but "failedover" does not.
        static const QRegularExpression failed(QStringLiteral("\\bfailed\\b"), QRegularExpression::CaseInsensitiveOption);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        for (auto it = quoted.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), bold);
        }
        QTextCharFormat red;
        red.setForeground(Qt::red);
        for (auto it = failed.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), red);
        }
    }
};

} // namespace

TfrmFtpProgressDir::TfrmFtpProgressDir(std::shared_ptr<TFtpUploadDirTask> task, QWidget *parent)
    : TfrmProgress(task, parent), m_upload(task.get())
{
    Label2 = new QLabel(QStringLiteral("Total progress:"), this);
    pbItemsProgress = new QProgressBar(this);
    pbItemsProgress->setTextVisible(false);
    lTotals = new QLabel(this);
    mLog = new QPlainTextEdit(this);
    mLog->setReadOnly(true);
    mLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    mLog->setMinimumSize(520, 200);
    // The highlighter is parented to the document and goes with it.
    new UploadLogHighlighter(mLog->document());
    BodyLayout()->addWidget(Label2);
    BodyLayout()->addWidget(pbItemsProgress);
    BodyLayout()->addWidget(lTotals);
    BodyLayout()->addWidget(mLog);
}

void TfrmFtpProgressDir::UpdateTotals()
{
    const TFtpFolderUpload::Totals totals = m_upload->Upload().CurrentTotals();
    m_shift = 0;
    // Uses the same shift as ApplyState, here on the total byte count.
    while ((totals.totalBytes >> m_shift) > std::numeric_limits<int>::max() / 2)
        ++m_shift;
    pbItemsProgress->setMaximum(int(totals.totalBytes >> m_shift));
    pbItemsProgress->setValue(int(totals.bytesDone >> m_shift));
    for (const QString &line : m_upload->Upload().TakeLogLines())
        mLog->appendPlainText(line);
    // Scrolls to the bottom so the newest lines stay in view.
    mLog->verticalScrollBar()->setValue(mLog->verticalScrollBar()->maximum());
    lTotals->setText(QStringLiteral("files %1/%2, directories %3/%4")
                         .arg(totals.filesDone)
                         .arg(totals.files)
                         .arg(totals.foldersDone)
                         .arg(totals.folders));
}
