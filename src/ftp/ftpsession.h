#pragma once
// One FTP connection on a thread of its own. The GUI never waits for the
// network: it posts jobs, which run one after another on the session's
// thread with the connection, and hears back through queued calls. A
// worker thread (a progress task) may instead call a job and wait.

#include "ftp/ftpclient.h"
#include "ftp/ftpconnection.h"
#include "ftp/ftplogger.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

struct FtpSessionContext
{
    FtpClient &client;
    TFtpConnection &connection;
    IFtpConnectionPtr connectionPtr; // for the batch transporters
    TLogger &logger;
};

class FtpSession : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<void(FtpSessionContext &context)>;

    explicit FtpSession(QObject *parent = nullptr);
    // Stops the job in hand, skips the queued ones, says QUIT and waits
    // for the thread.
    ~FtpSession() override;

    // Thread-safe. Its receiver is the Logged signal.
    TLogger &Logger() { return *m_logger; }

    // Runs the job on the session's thread after those queued before it;
    // then, when given, done on the thread that made the session (dropped
    // when context, an object of that thread, is gone by then). The abort
    // request is cleared before each job. An exception that escapes a job
    // is logged as an error.
    void Post(Job job, QObject *context = nullptr, std::function<void()> done = {});

    template<class R>
    void Post(std::function<R(FtpSessionContext &)> job, QObject *context, std::function<void(R)> done)
    {
        auto result = std::make_shared<R>();
        Post([job = std::move(job), result](FtpSessionContext &c) { *result = job(c); }, context,
             [done = std::move(done), result] { done(*result); });
    }

    // Runs the job and waits for it; an exception of the job is rethrown
    // here. For worker threads: the GUI thread posts instead. Called from
    // inside a job it runs at once.
    void Call(const Job &job);

    // Thread-safe: the transfer or wait in hand fails with "Aborted" (the
    // server is sent ABOR) and the rest of the job sees the request.
    void RequestAbort() { m_client->RequestAbort(); }
    bool Busy() const { return m_busy.load(); }
    bool OnSessionThread() const;

signals:
    // From the session's thread; connect with the default (queued) type.
    void Logged(int level, const QString &message);

private:
    void RunJob(const Job &job);

    QThread *m_thread;
    QObject *m_worker; // lives on m_thread; jobs are queued to it
    std::unique_ptr<TLogger> m_logger;
    std::unique_ptr<FtpClient> m_client;
    std::shared_ptr<TFtpConnection> m_connection;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stopping{false};
};
