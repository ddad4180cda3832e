/*
 * Runs a worker thread that takes one task at a time. A caller reserves the worker with TryReserve
 * and hands it a task with StartTask, and the thread is woken to run ProcessTask. Completion is
 * reported in the worker thread and then through OnTaskDone, which goes to the main thread when
 * syncEvents is set. All state the thread touches sits in a shared Core, which the thread keeps
 * alive on its own. A call to the main thread is a SyncCall on the worker's stack, queued until
 * ServePending runs it there. Kill abandons the thread, and Release then leaves the freeing of the
 * object to whichever of the two finishes last.
 */
#include "services/threadworker.h"

#include "services/errorlog.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <pthread.h>
#endif

namespace {

// Lives on the waiting worker's stack. Both flags change only under syncLock: taken once the main
// thread has popped the call, done once fn has returned.
struct SyncCall
{
    std::function<void()> fn;
    bool taken = false;
    bool done = false;
};

class QtPoster final : public TMainThreadPoster
{
public:
    void Post(std::function<void()> fn) override
    {
        // With no application object the call is dropped, and a waiting worker is released only by
        // WaitForEnd's serving or by Kill.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    }
};

} // namespace

TMainThreadPoster *TMainThreadPoster::QtDefault()
{
    static QtPoster poster;
    return &poster;
}

// State shared by the worker object and its thread, so that an abandoned
// thread never reaches into a freed worker's members.
struct TThreadWorker::Core
{
    std::mutex idleLock;
    bool idle = true;

    std::mutex taskLock;
    TThreadTaskPtr currentTask;
    TThreadTaskPtr finishedTask;

    std::mutex wakeLock;
    std::condition_variable wakeCv;
    bool wakeSignalled = false;

    std::atomic<bool> terminated{false};
    std::atomic<bool> abandoned{false};
    std::atomic<bool> finished{false};

    std::mutex syncLock;
    std::condition_variable syncCv;
    std::deque<SyncCall *> pendingCalls;
    TMainThreadPoster *poster = nullptr;

    std::mutex ownerLock;
    bool threadDone = false;
    bool deleteWhenDone = false;

    std::thread thread;

    // The flag is set under the lock, so a wake that comes before the thread starts waiting is not
    // lost. Execute clears the flag after each wake.
    void Wake()
    {
        {
            std::lock_guard lock(wakeLock);
            wakeSignalled = true;
        }
        wakeCv.notify_one();
    }

    // Main thread: runs the completion calls the worker is waiting for.
    void ServePending()
    {
        for (;;) {
            SyncCall *call = nullptr;
            {
                std::lock_guard lock(syncLock);
                if (pendingCalls.empty())
                    return;
                call = pendingCalls.front();
                pendingCalls.pop_front();
                call->taken = true;
            }
            try {
                call->fn();
            } catch (const std::exception &e) {
                LogError(QStringLiteral("worker main-thread call"), QString::fromUtf8(e.what()));
            } catch (...) {
                LogError(QStringLiteral("worker main-thread call"), QStringLiteral("unknown error"));
            }
            {
                std::lock_guard lock(syncLock);
                call->done = true;
            }
            syncCv.notify_all();
        }
    }

    // Worker thread: queue a call for the main thread and wait for it. An
    // abandoned worker stops waiting for calls the main thread has not taken.
    void RunInMainThread(std::shared_ptr<Core> self, std::function<void()> fn)
    {
        SyncCall call{std::move(fn)};
        {
            std::lock_guard lock(syncLock);
            pendingCalls.push_back(&call);
        }
        syncCv.notify_all();
        // The posted lambda holds a shared reference to the Core, so a ServePending that runs late
        // still finds live state.
        poster->Post([self] { self->ServePending(); });
        std::unique_lock lock(syncLock);
        // Once the main thread has taken the call it holds a pointer to this stack frame, so the
        // wait has to go on until done, even when the worker is abandoned.
        syncCv.wait(lock, [&] { return call.done || (abandoned.load() && !call.taken); });
        // An abandoned call that was never taken removes itself from the queue, which keeps
        // ServePending from reaching a frame that no longer exists.
        if (!call.done)
            std::erase(pendingCalls, &call);
    }
};

TThreadWorker::TThreadWorker(bool syncEvents, bool waitMode, QString threadName,
                             TMainThreadPoster *poster)
    : m_core(std::make_shared<Core>()),
      m_syncEvents(syncEvents),
      m_waitMode(waitMode),
      m_threadName(std::move(threadName))
{
    m_core->poster = poster ? poster : TMainThreadPoster::QtDefault();
}

TThreadWorker::~TThreadWorker()
{
    if (!m_core->thread.joinable())
        return;
    // A worker deleted from its own thread (the delete in Execute) cannot join itself, and an
    // abandoned thread is not waited for. Both of these detach.
    if (m_core->thread.get_id() == std::this_thread::get_id() || m_core->abandoned)
        m_core->thread.detach();
    else
        m_core->thread.join();
}

void TThreadWorker::Start()
{
    m_core->thread = std::thread([this] { Execute(); });
}

bool TThreadWorker::Idle() const
{
    std::lock_guard lock(m_core->idleLock);
    return m_core->idle;
}

bool TThreadWorker::TryReserve()
{
    std::lock_guard lock(m_core->idleLock);
    // Once Stop has been called, no new reservation is given.
    if (!m_core->idle || m_core->terminated)
        return false;
    m_core->idle = false;
    return true;
}

void TThreadWorker::StartTask(TThreadTaskPtr task)
{
    if (!task) {
        std::lock_guard lock(m_core->idleLock);
        m_core->idle = true;
        return;
    }
    {
        std::lock_guard lock(m_core->taskLock);
        m_core->currentTask = task;
    }
    TaskStarting(*task);
    m_core->Wake();
}

void TThreadWorker::CancelTask()
{
    std::lock_guard lock(m_core->taskLock);
    // A task that has finished but whose completion events are still running is reached through
    // finishedTask.
    if (m_core->currentTask)
        m_core->currentTask->Cancelled = true;
    else if (m_core->finishedTask)
        m_core->finishedTask->Cancelled = true;
}

void TThreadWorker::Stop()
{
    m_core->terminated = true;
    m_core->Wake();
}

void TThreadWorker::Kill()
{
    if (m_core->finished)
        return;
    m_core->abandoned = true;
    CancelTask();
    {
        // Taking and releasing syncLock before the notify means that a RunInMainThread waiter is
        // either still before its predicate check, where it will see abandoned, or already
        // waiting, where it gets the notify.
        std::lock_guard lock(m_core->syncLock);
    }
    m_core->syncCv.notify_all();
    Stop();
    // ThreadFinished runs here on the caller's thread, and finished is set at once. The abandoned
    // thread skips both, and the check above keeps a second Kill from repeating them.
    ThreadFinished();
    m_core->finished = true;
}

void TThreadWorker::Synchronize(const std::function<void()> &fn)
{
    // Only the worker's own thread is routed through the main thread. Any other thread runs fn
    // directly and does not wait.
    if (m_core->thread.get_id() != std::this_thread::get_id()) {
        fn();  // already on a caller's thread
        return;
    }
    m_core->RunInMainThread(m_core, fn);
}

void ThreadSynchronize(TThreadWorker &worker, const std::function<void()> &fn)
{
    worker.Synchronize(fn);
}

namespace {

void RecordFailure(TThreadTask &task, const std::exception_ptr &error)
{
    task.Failed = true;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        task.ErrorMessage = QString::fromUtf8(e.what());
    } catch (...) {
        task.ErrorMessage = QStringLiteral("unknown error");
    }
}

} // namespace

void TThreadWorker::Execute()
{
    // This local copy keeps the Core alive even if the worker object is freed while the thread is
    // still running.
    const std::shared_ptr<Core> core = m_core;
#ifdef __linux__
    // Linux thread names are limited to 15 characters plus the terminator, so longer names are
    // cut.
    pthread_setname_np(pthread_self(), m_threadName.left(15).toUtf8().constData());
#endif
    ThreadStarted();
    while (!core->terminated) {
        {
            std::unique_lock lock(core->wakeLock);
            core->wakeCv.wait(lock, [&] { return core->wakeSignalled; });
            core->wakeSignalled = false;
        }
        TThreadTaskPtr task;
        {
            std::lock_guard lock(core->taskLock);
            task = core->currentTask;
        }
        // A spurious wake, or one sent only by Stop, finds no task and goes back to the loop
        // check.
        if (!task)
            continue;
        if (core->terminated)
            break;

        task->Failed = false;
        task->ErrorMessage.clear();
        task->Worker = this;
        try {
            ProcessTask(*task);
        } catch (...) {
            // An exception thrown by the task body does not end the thread; it becomes the task's
            // Failed flag and ErrorMessage.
            RecordFailure(*task, std::current_exception());
        }
        {
            std::lock_guard lock(core->taskLock);
            core->finishedTask = task;
            core->currentTask.reset();
        }
        {
            std::lock_guard lock(core->idleLock);
            // The worker shows as idle before its completion events run, so an OnTaskDone handler
            // can reserve it again straight away.
            core->idle = true;
        }
        if (core->abandoned)
            break;  // no result of a killed worker reaches its users

        if (!core->terminated && OnTaskDoneInThread) {
            try {
                OnTaskDoneInThread(*this, *task, task->Cancelled);
            } catch (...) {
                RecordFailure(*task, std::current_exception());
            }
        }
        // With syncEvents set, the worker thread blocks until the main thread has run DoTaskDone.
        if (m_syncEvents)
            core->RunInMainThread(core, [this, task] { DoTaskDone(task); });
        else
            DoTaskDone(task);
    }

    if (!core->abandoned) {
        ThreadFinished();
        core->finished = true;
        return;
    }
    bool deleteSelf = false;
    {
        // threadDone and deleteWhenDone are read and written only under ownerLock, together with
        // Release, so exactly one side deletes the object.
        std::lock_guard lock(core->ownerLock);
        core->threadDone = true;
        deleteSelf = core->deleteWhenDone;
    }
    if (deleteSelf)
        delete this;
}

void TThreadWorker::DoTaskDone(const TThreadTaskPtr &task)
{
    if (!m_core->terminated && !m_core->abandoned && OnTaskDone) {
        try {
            OnTaskDone(*this, *task, task->Cancelled);
        } catch (const std::exception &e) {
            LogError(m_threadName, QString::fromUtf8(e.what()));
        } catch (...) {
            LogError(m_threadName, QStringLiteral("unknown error"));
        }
    }
    std::lock_guard lock(m_core->taskLock);
    // finishedTask is cleared only while it is still this task, so CancelTask never reaches a task
    // whose completion is over.
    if (m_core->finishedTask == task)
        m_core->finishedTask.reset();
}

void TThreadWorker::WaitForEnd()
{
    Stop();
    // Serving the pending main-thread calls is what lets a worker that is
    // blocked in a synchronised completion reach its end.
    while (!m_core->finished) {
        m_core->ServePending();
        std::unique_lock lock(m_core->syncLock);
        m_core->syncCv.wait_for(lock, std::chrono::milliseconds(25));
    }
    if (m_core->thread.joinable() && !m_core->abandoned)
        m_core->thread.join();
}

void TThreadWorker::Release(TThreadWorker *worker)
{
    const std::shared_ptr<Core> core = worker->m_core;
    // An abandoned thread that is still running takes over the delete. One that has already
    // finished is deleted here directly.
    if (core->abandoned) {
        std::lock_guard lock(core->ownerLock);
        if (!core->threadDone) {
            core->deleteWhenDone = true;  // the abandoned thread frees it
            return;
        }
    } else {
        worker->WaitForEnd();
    }
    delete worker;
}

bool TThreadWorker::Finished() const
{
    return m_core->finished.load();
}
