/*
 * Runs FTP work on a thread of its own. Every job reaches a plain QObject moved to that thread as
 * a queued call, so jobs run one at a time in the order they were sent. Post returns at once and
 * reports back through a second queued call on the session object, while Call blocks its caller on
 * a promise until the job ends. The logger, client and connection are created with the session and
 * reach every job through an FtpSessionContext; m_busy and m_stopping are atomics read across
 * threads.
 */
#include "ftp/ftpsession.h"

#include <QPointer>
#include <QThread>

#include <exception>
#include <future>

FtpSession::FtpSession(QObject *parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_worker(new QObject)
    , m_logger(std::make_unique<TLogger>(this))
    , m_client(std::make_unique<FtpClient>())
    , m_connection(std::make_shared<TFtpConnection>(m_logger.get(), m_client.get()))
{
    // Every log message is re-emitted as Logged from whichever thread logged it.
    m_logger->SetOnLog([this](QObject *, TLogLevel level, const QString &message) { emit Logged(level, message); });
    m_thread->setObjectName(QStringLiteral("FtpSession"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

FtpSession::~FtpSession()
{
    // Set first, so that jobs still queued see it and return without running.
    m_stopping.store(true);
    // Interrupts the job in hand from this thread, because the cleanup queued below runs only
    // after that job returns.
    m_client->RequestAbort();
    QMetaObject::invokeMethod(m_worker, [this] {
        // The sockets belong to this thread, so they are closed here.
        m_client->ClearAbort();
        m_client->Disconnect();
        m_client.reset();
        m_thread->quit();
    }, Qt::QueuedConnection);
    // Waits until the queued cleanup, which sits behind any remaining jobs, has quit the thread.
    m_thread->wait();
    delete m_worker;
    delete m_thread;
    // Detaches the Logged forwarding before the members are destroyed.
    m_logger->SetOnLog({});
}

bool FtpSession::OnSessionThread() const { return QThread::currentThread() == m_thread; }

void FtpSession::RunJob(const Job &job)
{
    // Each job starts with a fresh abort state, so a request aimed at an earlier job does not
    // cancel this one.
    m_client->ClearAbort();
    m_busy.store(true);
    FtpSessionContext context{*m_client, *m_connection, m_connection, *m_logger};
    job(context);
    m_busy.store(false);
}

void FtpSession::Post(Job job, QObject *context, std::function<void()> done)
{
    // The context is looked at only on this object's own thread, where it lives.
    QPointer<QObject> target(context ? context : this);
    QMetaObject::invokeMethod(m_worker, [this, job = std::move(job), target, done = std::move(done)] {
        if (m_stopping.load())
            return;
        try {
            RunJob(job);
        } catch (const std::exception &error) {
            // The exception skipped RunJob's own reset, so the busy flag is cleared here.
            m_busy.store(false);
            m_logger->Error(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            m_busy.store(false);
            m_logger->Error(QStringLiteral("An FTP operation failed."));
        }
        if (done)
            QMetaObject::invokeMethod(this, [target, done] {
                if (target)
                    done();
            }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void FtpSession::Call(const Job &job)
{
    if (OnSessionThread()) {
        // Inside a job the worker thread is already occupied, so queuing would never run before
        // the wait; the job runs directly, without clearing the abort request or touching m_busy.
        FtpSessionContext context{*m_client, *m_connection, m_connection, *m_logger};
        job(context);
        return;
    }
    std::promise<void> finished;
    std::future<void> result = finished.get_future();
    // job and finished are captured by reference; result.get() below keeps this frame alive until
    // the lambda has set a value or an exception.
    QMetaObject::invokeMethod(m_worker, [this, &job, &finished] {
        try {
            if (m_stopping.load())
                throw std::runtime_error("The FTP session is closing.");
            RunJob(job);
            finished.set_value();
        } catch (...) {
            m_busy.store(false);
            finished.set_exception(std::current_exception());
        }
    }, Qt::QueuedConnection);
    result.get();
}
