#pragma once
// A worker thread that runs one task at a time. A caller reserves the idle
// worker, hands it a task and hears of the completion twice: in the worker
// thread and, synchronised, in the main thread.
//
// Workers are created through TThreadWorker::Make<W>(...), which returns a
// shared pointer whose deleter stops the thread (serving pending main-thread
// calls while it waits) before the object goes away. A killed worker is
// abandoned instead: its thread finishes the task in hand on its own, no
// result of it reaches the users, and the object is freed by that thread.

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class TThreadWorker;

class TThreadTask
{
public:
    explicit TThreadTask(bool freeOnDone = true) : FreeOnDone(freeOnDone) {}
    virtual ~TThreadTask() = default;

    TThreadWorker *Worker = nullptr;     // set when processing begins
    std::atomic<bool> Cancelled{false};  // polled by long tasks
    bool Failed = false;
    QString ErrorMessage;
    // The worker drops its reference after the completion events; a task
    // whose owner keeps no reference of its own is freed then.
    bool FreeOnDone;
};
using TThreadTaskPtr = std::shared_ptr<TThreadTask>;

// How a worker reaches the main thread. The default posts through the Qt
// event loop of the application object; tests can drive it by hand.
class TMainThreadPoster
{
public:
    virtual ~TMainThreadPoster() = default;
    // Arranges for `fn` to run on the main thread soon; must not block.
    virtual void Post(std::function<void()> fn) = 0;
    static TMainThreadPoster *QtDefault();
};

class TThreadWorker
{
public:
    using TaskEvent = std::function<void(TThreadWorker &worker, TThreadTask &task, bool cancelled)>;

    template<class W, class... Args>
    static std::shared_ptr<W> Make(Args &&...args)
    {
        std::shared_ptr<W> worker(new W(std::forward<Args>(args)...), &TThreadWorker::Release);
        worker->Start();
        return worker;
    }

    // True when the worker was idle; it is then reserved for one StartTask.
    bool TryReserve();
    // With a task: hand it over and start processing. Without: give the
    // reservation back.
    void StartTask(TThreadTaskPtr task);
    void CancelTask();
    void Stop();
    // Abandon the thread without waiting for the task in hand.
    void Kill();

    bool Finished() const;
    bool Idle() const;
    bool SyncEvents() const { return m_syncEvents; }
    bool WaitMode() const { return m_waitMode; }
    const QString &ThreadName() const { return m_threadName; }

    TaskEvent OnTaskDone;          // main thread
    TaskEvent OnTaskDoneInThread;  // worker thread

    // Runs `fn` in the main thread and waits for it (from a task's body).
    void Synchronize(const std::function<void()> &fn);

protected:
    virtual ~TThreadWorker();  // through the deleter of Make only
    TThreadWorker(bool syncEvents, bool waitMode, QString threadName,
                  TMainThreadPoster *poster = nullptr);

    virtual void ThreadStarted() {}
    virtual void TaskStarting(TThreadTask &) {}
    virtual void ProcessTask(TThreadTask &task) = 0;
    virtual void ThreadFinished() {}

private:
    struct Core;
    void Start();
    void Execute();
    void DoTaskDone(const TThreadTaskPtr &task);
    void WaitForEnd();
    static void Release(TThreadWorker *worker);

    std::shared_ptr<Core> m_core;
    bool m_syncEvents;
    bool m_waitMode;
    QString m_threadName;
};

// Runs `fn` in the main thread on behalf of the worker's task and waits.
void ThreadSynchronize(TThreadWorker &worker, const std::function<void()> &fn);
