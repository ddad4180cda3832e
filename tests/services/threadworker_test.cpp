/*
 * Drives TThreadWorker through its task lifecycle, with the test thread acting as the main thread.
 * The ManualPoster, drained by the tests, delivers what the worker posts to the main thread. A
 * task starts only after TryReserve succeeds. StartTask hands it over, or gives the reservation
 * back when passed null. OnTaskDoneInThread and OnTaskDone then report the outcome, including
 * failure and cancellation. The tests also cover CancelTask, destruction while idle or busy, Kill,
 * and ThreadSynchronize, with ProcessTask overridden to block, fail or record its thread.
 */
#include "services/threadworker.h"
#include "common/manualposter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

using kxtest::ManualPoster;

// A task that runs until released, or fails, or counts.
class TestTask : public TThreadTask
{
public:
    using TThreadTask::TThreadTask;
    // fail makes ProcessTask throw. waitForRelease holds the body until Release or cancellation.
    // started and released are guarded by lock and signalled through cv. runs counts ProcessTask
    // calls.
    bool fail = false;
    bool waitForRelease = false;
    std::mutex lock;
    std::condition_variable cv;
    bool released = false;
    bool started = false;
    int runs = 0;

    // The flag is set under the lock and the notify happens after it is dropped, so the waiting
    // body sees released on waking.
    void Release()
    {
        {
            std::lock_guard l(lock);
            released = true;
        }
        cv.notify_all();
    }
    // Bounded at 5 seconds, so a task that never starts fails the ASSERT instead of hanging the
    // test.
    bool WaitStarted()
    {
        std::unique_lock l(lock);
        return cv.wait_for(l, 5s, [&] { return started; });
    }
};

class TestWorker : public TThreadWorker
{
public:
    TestWorker(bool sync, TMainThreadPoster *poster)
        : TThreadWorker(sync, false, QStringLiteral("TTestWorker"), poster)
    {
    }

protected:
    // The cast requires every task given to this worker to be a TestTask. The body polls every 2
    // ms, with the lock released while waiting, so a cancellation ends the wait. The exception
    // text becomes the task's ErrorMessage in the failure test.
    void ProcessTask(TThreadTask &task) override
    {
        auto &t = static_cast<TestTask &>(task);
        std::unique_lock l(t.lock);
        t.started = true;
        ++t.runs;
        t.cv.notify_all();
        // Long tasks poll their cancel flag.
        while (t.waitForRelease && !t.released && !t.Cancelled)
            t.cv.wait_for(l, 2ms);
        if (t.fail)
            throw std::runtime_error("disk full");
    }
};

// Drains the poster each round so posted completions run on this thread. Gives up after 5 seconds
// instead of hanging.
template<class Pred>
bool PollUntil(ManualPoster &poster, Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        poster.Drain();
        if (pred())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Written by the completion callback and read by the polling predicate, both under lock.
struct Done
{
    std::mutex lock;
    int count = 0;
    bool failed = false;
    bool cancelled = false;
    QString message;
};

} // namespace

// A second TryReserve fails while the first reservation is held and while its task runs. It
// succeeds only after the completion has been delivered. The final StartTask(nullptr) hands that
// reservation back.
TEST(ThreadWorker, ReservationIsExclusiveUntilTheTaskIsProcessed)
{
    ManualPoster poster;
    auto worker = TThreadWorker::Make<TestWorker>(true, &poster);
    Done done;
    worker->OnTaskDone = [&](TThreadWorker &, TThreadTask &task, bool cancelled) {
        std::lock_guard l(done.lock);
        ++done.count;
        done.failed = task.Failed;
        done.cancelled = cancelled;
    };

    ASSERT_TRUE(worker->TryReserve());
    EXPECT_FALSE(worker->TryReserve());
    auto task = std::make_shared<TestTask>();
    task->waitForRelease = true;
    worker->StartTask(task);
    ASSERT_TRUE(task->WaitStarted());
    EXPECT_FALSE(worker->TryReserve());
    task->Release();
    ASSERT_TRUE(PollUntil(poster, [&] { std::lock_guard l(done.lock); return done.count == 1; }));
    EXPECT_FALSE(done.failed);
    EXPECT_FALSE(done.cancelled);
    EXPECT_TRUE(worker->TryReserve());
    worker->StartTask(nullptr);
}

// A null task returns the reservation at once: the worker is idle, cancel has nothing to act on,
// and no completion is posted even after draining.
TEST(ThreadWorker, StartWithoutTaskGivesTheReservationBack)
{
    ManualPoster poster;
    auto worker = TThreadWorker::Make<TestWorker>(true, &poster);
    int events = 0;
    worker->OnTaskDone = [&](TThreadWorker &, TThreadTask &, bool) { ++events; };
    ASSERT_TRUE(worker->TryReserve());
    worker->StartTask(nullptr);
    EXPECT_TRUE(worker->Idle());
    worker->CancelTask();  // nothing in hand: no effect
    EXPECT_TRUE(worker->TryReserve());
    worker->StartTask(nullptr);
    poster.Drain();
    EXPECT_EQ(events, 0);
}

// A thrown exception marks the task Failed, and its what() text is the message both completions
// see.
TEST(ThreadWorker, FailingTaskReportsItsMessageInBothCompletions)
{
    ManualPoster poster;
    auto worker = TThreadWorker::Make<TestWorker>(true, &poster);
    Done done;
    bool inThreadSawFailure = false;
    worker->OnTaskDoneInThread = [&](TThreadWorker &, TThreadTask &task, bool) { inThreadSawFailure = task.Failed; };
    worker->OnTaskDone = [&](TThreadWorker &, TThreadTask &task, bool) {
        std::lock_guard l(done.lock);
        ++done.count;
        done.failed = task.Failed;
        done.message = task.ErrorMessage;
    };
    ASSERT_TRUE(worker->TryReserve());
    auto task = std::make_shared<TestTask>();
    task->fail = true;
    worker->StartTask(task);
    ASSERT_TRUE(PollUntil(poster, [&] { std::lock_guard l(done.lock); return done.count == 1; }));
    EXPECT_TRUE(inThreadSawFailure);
    EXPECT_TRUE(done.failed);
    EXPECT_EQ(done.message, QStringLiteral("disk full"));
}

// Cancellation reaches the running body through the Cancelled flag and shows up as cancelled true
// in OnTaskDone. The runs check is valid because the test still holds the shared pointer.
TEST(ThreadWorker, CancelReachesTheRunningTaskAndItsCompletion)
{
    ManualPoster poster;
    auto worker = TThreadWorker::Make<TestWorker>(false, &poster);
    std::atomic<bool> cancelledSeen{false};
    std::atomic<int> count{0};
    worker->OnTaskDone = [&](TThreadWorker &, TThreadTask &, bool cancelled) {
        cancelledSeen = cancelled;
        ++count;
    };
    ASSERT_TRUE(worker->TryReserve());
    auto task = std::make_shared<TestTask>(false);
    task->waitForRelease = true;
    worker->StartTask(task);
    ASSERT_TRUE(task->WaitStarted());
    worker->CancelTask();
    ASSERT_TRUE(PollUntil(poster, [&] { return count.load() == 1; }));
    EXPECT_TRUE(cancelledSeen);
    EXPECT_EQ(task->runs, 1);  // still alive: the owner holds it
}

// Destroying a worker with no task must end its thread promptly.
TEST(ThreadWorker, DestroyingAnIdleWorkerEndsItsThread)
{
    ManualPoster poster;
    auto worker = TThreadWorker::Make<TestWorker>(true, &poster);
    const auto start = std::chrono::steady_clock::now();
    worker.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(ThreadWorker, DestructionWhileATaskRunsFinishesItAndServesTheCompletion)
{
    // The completion waits for the main thread, which is inside the
    // destruction: destruction must serve it rather than deadlock.
    ManualPoster poster;
    auto worker = TThreadWorker::Make<TestWorker>(true, &poster);
    std::atomic<int> events{0};
    worker->OnTaskDone = [&](TThreadWorker &, TThreadTask &, bool) { ++events; };
    ASSERT_TRUE(worker->TryReserve());
    auto task = std::make_shared<TestTask>();
    task->waitForRelease = true;
    worker->StartTask(task);
    ASSERT_TRUE(task->WaitStarted());
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        task->Release();
    });
    worker.reset();
    releaser.join();
    EXPECT_EQ(task->runs, 1);
    EXPECT_EQ(events.load(), 0);  // asked to end: the users hear nothing more
}

// Kill returns at once with Finished true, and destruction then does not wait for the thread. The
// task is cancelled, and neither completion reaches its callback.
TEST(ThreadWorker, KilledWorkerReturnsAtOnceAndItsResultReachesNoOne)
{
    ManualPoster poster;
    auto worker = TThreadWorker::Make<TestWorker>(true, &poster);
    std::atomic<int> events{0};
    worker->OnTaskDone = [&](TThreadWorker &, TThreadTask &, bool) { ++events; };
    worker->OnTaskDoneInThread = [&](TThreadWorker &, TThreadTask &, bool) { ++events; };
    ASSERT_TRUE(worker->TryReserve());
    auto task = std::make_shared<TestTask>();
    task->waitForRelease = true;
    worker->StartTask(task);
    ASSERT_TRUE(task->WaitStarted());

    // Kill cancels the task, so a cooperative body ends soon after.
    worker->Kill();
    EXPECT_TRUE(worker->Finished());
    const auto start = std::chrono::steady_clock::now();
    worker.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // The body may still be waiting. Releasing it lets the thread leave. Draining after 100 ms
    // shows that nothing posted late is delivered.
    task->Release();  // let the abandoned thread run out
    std::this_thread::sleep_for(100ms);
    poster.Drain();
    EXPECT_EQ(events.load(), 0);
    EXPECT_TRUE(task->Cancelled);
}

// ThreadSynchronize runs its function on the thread that drains the poster, here the test thread,
// so ranOn must equal this thread's id.
TEST(ThreadWorker, SynchronizeRunsInTheMainThread)
{
    ManualPoster poster;
    class SyncWorker : public TThreadWorker
    {
    public:
        explicit SyncWorker(TMainThreadPoster *p) : TThreadWorker(true, true, QStringLiteral("sync"), p) {}
        std::thread::id ranOn;

    protected:
        void ProcessTask(TThreadTask &) override
        {
            ThreadSynchronize(*this, [this] { ranOn = std::this_thread::get_id(); });
        }
    };
    auto worker = TThreadWorker::Make<SyncWorker>(&poster);
    std::atomic<int> count{0};
    worker->OnTaskDone = [&](TThreadWorker &, TThreadTask &, bool) { ++count; };
    ASSERT_TRUE(worker->TryReserve());
    // A plain TThreadTask is enough, since SyncWorker's body does not cast it.
    worker->StartTask(std::make_shared<TThreadTask>());
    ASSERT_TRUE(PollUntil(poster, [&] { return count.load() == 1; }));
    EXPECT_EQ(worker->ranOn, std::this_thread::get_id());
}
