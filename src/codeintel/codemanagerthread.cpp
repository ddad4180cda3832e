/*
 * The parser thread of the code manager and its channel to the main thread. Each burst takes the
 * head of the owner's pending queue under the list lock, reads the text (the bound editor's,
 * fetched on the main thread, or the file on disk), parses it under the parse lock into a new
 * container and hands that to the main thread, which swaps it into the record. The replaced
 * container goes to the owner's graveyard, which this thread frees under the parse lock.
 * TCodeMainCalls carries calls to the main thread: RunOnMain queues a call on its own stack and
 * waits for it, PostToMain queues a heap call and goes on, and one posted trigger at a time drains
 * the queue. Stop serves those calls while it waits for the thread to end.
 */
#include "codeintel/codemanagerthread.h"

#include "services/errorlog.h"
#include "services/threadworker.h"
#include "lexer/webLexEngine.h"
#include "lexer/webLexHighlighter.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

#ifdef __linux__
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace kx::lexer;
using Clock = std::chrono::steady_clock;

// Runs each call outside the calls lock so the call may take the list or parse lock. TriggerPosted
// is cleared on every pass, so a call queued after that point posts a fresh trigger. Once Closed
// is set, nothing more is run.
void TCodeMainCalls::Serve()
{
    for (;;) {
        Call *call = nullptr;
        {
            std::lock_guard lock(Lock);
            TriggerPosted = false;
            if (Queue.empty() || Closed)
                return;
            call = Queue.front();
            Queue.pop_front();
            // Tells a waiting RunOnMain that the call is already running, so it keeps waiting for
            // Done even after termination instead of erasing it.
            call->Taken = true;
        }
        try {
            call->Fn();
        } catch (const std::exception &e) {
            LogError(QStringLiteral("code manager"), QString::fromUtf8(e.what()));
        } catch (...) {
            LogError(QStringLiteral("code manager"), QStringLiteral("unknown error"));
        }
        // Async calls belong to the queue and are deleted here; a sync call lives on its caller's
        // stack, so it is only marked Done and its waiter is woken.
        if (call->Async) {
            delete call;
            continue;
        }
        {
            std::lock_guard lock(Lock);
            call->Done = true;
        }
        Changed.notify_all();
    }
}

// ---------------------------------------------------------------------------

TCodeManagerThread::TCodeManagerThread(TWebLexCodeManager &owner, TCodeItemManager &items,
                                       TMainThreadPoster *poster)
    : FOwner(owner),
      FItems(items),
      FPoster(poster ? poster : TMainThreadPoster::QtDefault()),
      FEngine(std::make_unique<TWebLexEngine>()),
      FHighlighter(std::make_unique<TWebLexHtmlSyn>()),
      FParser(items),
      FScope(items)
{
    FEngine->Options().SetPhpAspTags(true);
    FHighlighter->SetEngine(FEngine.get());
    FHighlighter->OptionsBase().SetUseEngineOptions(true);
    FHighlighter->UpdateOptions();
    FParser.SetHighlighter(FHighlighter.get());
}

TCodeManagerThread::~TCodeManagerThread()
{
    if (FThread.joinable())
        FThread.join();
    // Async calls never served are freed here, and Closed makes any later Serve return without
    // running anything.
    std::lock_guard lock(FCalls->Lock);
    for (TCodeMainCalls::Call *call : FCalls->Queue)
        if (call->Async)
            delete call;
    FCalls->Queue.clear();
    FCalls->Closed = true;
}

void TCodeManagerThread::Start()
{
    FThread = std::thread([this] { Execute(); });
}

void TCodeManagerThread::Wake()
{
    {
        std::lock_guard lock(FWakeLock);
        FWakeSignalled = true;
    }
    FWakeCv.notify_one();
}

void TCodeManagerThread::Terminate()
{
    FTerminated = true;
    Wake();
    // A thread waiting for a call the main thread has not taken stops waiting.
    {
        // Taking and releasing the calls lock before notifying means a RunOnMain waiter that
        // tested its predicate before FTerminated was set is already waiting, so the notify cannot
        // be missed.
        std::lock_guard lock(FCalls->Lock);
    }
    FCalls->Changed.notify_all();
}

void TCodeManagerThread::Stop()
{
    Terminate();
    // The thread may be blocked in RunOnMain, so calls are served until it ends; each wait lasts
    // at most 25 ms or until a call arrives.
    while (!FFinished) {
        ServeCalls();
        WaitForCall(std::chrono::milliseconds(25));
    }
    if (FThread.joinable())
        FThread.join();
    ServeCalls();   // events it posted on its way out
}

void TCodeManagerThread::ServeCalls() { FCalls->Serve(); }

void TCodeManagerThread::WaitForCall(std::chrono::milliseconds time)
{
    std::unique_lock lock(FCalls->Lock);
    FCalls->Changed.wait_for(lock, time, [this] { return !FCalls->Queue.empty() || FFinished.load(); });
}

// Expects the calls lock held and releases it only when it posts, so the caller must relock if it
// needs the lock. A poster that runs Serve inline would otherwise deadlock on that lock. The weak
// pointer makes a trigger still in the event loop after the call block is gone do nothing.
void TCodeManagerThread::Trigger(std::unique_lock<std::mutex> &callLock)
{
    // One trigger at a time: a project load posts thousands of events.
    if (FCalls->TriggerPosted)
        return;
    FCalls->TriggerPosted = true;
    callLock.unlock();
    std::weak_ptr<TCodeMainCalls> calls = FCalls;
    FPoster->Post([calls] {
        if (auto c = calls.lock())
            c->Serve();
    });
}

// Returns false when terminated before queuing, or once termination comes while the call is still
// untaken. The stack call is erased from the queue before returning, so the server never touches
// it afterwards.
bool TCodeManagerThread::RunOnMain(std::function<void()> fn)
{
    TCodeMainCalls::Call call{std::move(fn)};
    std::unique_lock lock(FCalls->Lock);
    if (FTerminated)
        return false;
    FCalls->Queue.push_back(&call);
    FCalls->Changed.notify_all();   // a main thread waiting in WaitForFile
    Trigger(lock);
    if (!lock.owns_lock())
        lock.lock();
    FCalls->Changed.wait(lock, [&] { return call.Done || (FTerminated.load() && !call.Taken); });
    if (!call.Done) {
        std::erase(FCalls->Queue, &call);
        return false;
    }
    return true;
}

void TCodeManagerThread::PostToMain(std::function<void()> fn)
{
    auto *call = new TCodeMainCalls::Call{std::move(fn), true};
    std::unique_lock lock(FCalls->Lock);
    FCalls->Queue.push_back(call);
    FCalls->Changed.notify_all();
    Trigger(lock);
}

// The last triple is cached so that engine options and DefHighlightChange run again only when a
// version changes. Values are clamped to the enum ranges, e.g. an HTML value of 7 becomes 5.
void TCodeManagerThread::ApplyVersions(int html, int css, int php)
{
    if (FVersions[0] == html && FVersions[1] == css && FVersions[2] == php)
        return;
    FVersions[0] = html;
    FVersions[1] = css;
    FVersions[2] = php;
    TWebLexOptionsBase &options = FEngine->Options();
    options.SetHtmlVersion(TWebLexHtmlVersion(std::clamp(html, 0, 5)));
    options.SetCssVersion(TWebLexCssVersion(std::clamp(css, 0, 1)));
    options.SetPhpVersion(TWebLexPhpVersion(std::clamp(php, 0, 1)));
    FEngine->DefHighlightChange();
}

void TCodeManagerThread::ApplyPriority(TCodeThreadPriority priority)
{
    if (priority == FAppliedPriority)
        return;
    FAppliedPriority = priority;
#ifdef __linux__
    // Linux threads take a nice value of their own; raising it above normal
    // needs privileges, and a refusal leaves the thread as it is.
    static constexpr int Nice[] = {19, 10, 5, 0, -5, -10, -15};
    // The table follows the enum order, e.g. Lowest gives nice 10 and Highest gives -10. It
    // targets the calling thread, which is why Execute applies it per job; elsewhere the priority
    // is only remembered.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), Nice[int(priority)]);
#endif
}

// Sleeps until Wake or the earliest retry of a deferred record; max() means none is deferred.
// Clearing the flag afterwards consumes one wake, and a wake sent before the wait is not lost.
void TCodeManagerThread::WaitForWork()
{
    Clock::time_point retry;
    {
        std::lock_guard lock(FOwner.FListLock);
        retry = FOwner.NextRetry();
    }
    std::unique_lock lock(FWakeLock);
    if (retry == Clock::time_point::max())
        FWakeCv.wait(lock, [this] { return FWakeSignalled; });
    else
        FWakeCv.wait_until(lock, retry, [this] { return FWakeSignalled; });
    FWakeSignalled = false;
}

void TCodeManagerThread::Execute()
{
#ifdef __linux__
    pthread_setname_np(pthread_self(), "WebLexCodeMgr");
#endif
    while (!FTerminated) {
        WaitForWork();
        if (FTerminated)
            break;
        FreeGraveyard();
        Job job;
        bool working = false;
        // SetWorking is called once at the start and once at the end of each burst, not once per
        // file.
        while (!FTerminated && Take(job)) {
            if (!working) {
                working = true;
                SetWorking(true);
            }
            ApplyPriority(job.Priority);
            Process(job);
            FreeGraveyard();
            // Reset so that Completion and Caret, which Take sets only for a completion parse, do
            // not carry over to the next job.
            job = Job{};
        }
        if (working)
            SetWorking(false);
    }
    // Lets Stop and WaitForCall see the end of the thread.
    FFinished = true;
    FCalls->Changed.notify_all();
}

bool TCodeManagerThread::Take(Job &job)
{
    std::lock_guard lock(FOwner.FListLock);
    // Deferred records whose retry time has passed re-enter the queue before the head (smallest
    // order) is taken.
    FOwner.ReleaseDueRecords(Clock::now());
    if (FOwner.FPending.empty())
        return false;
    TCodeFileItem *record = FOwner.FPending.begin()->second;
    FOwner.SetState(record, cfsParsing);
    record->Reparse = false;
    job.Record = record;
    job.FileName = record->FileName;
    job.Opened = record->Opened;
    // The completion request moves from requested to being parsed only when the head record is the
    // active one.
    if (record == FOwner.FActive && FOwner.FCompletionRequest == 1) {
        FOwner.FCompletionRequest = 2;
        job.Completion = true;
        job.Caret = FOwner.FCompletionCaret;
    }
    // Versions and settings are copied under the lock, so the parse uses them as they were when
    // the record was taken.
    job.Html = FOwner.FHtmlVersion;
    job.Css = FOwner.FCssVersion;
    job.Php = FOwner.FPhpVersion;
    job.WaitAfter = FOwner.FWaitAfterProcess;
    job.Priority = FOwner.FPriority;
    return true;
}

bool TCodeManagerThread::ReadText(const Job &job)
{
    // An open file's text is taken on the main thread. If the record is no longer being parsed or
    // has lost its editor, the file on disk is read instead; a refused RunOnMain fails the read.
    if (job.Opened) {
        std::shared_ptr<const QByteArray> text;
        const bool ran = RunOnMain([this, &job, &text] {
            if (FOwner.FDestroying)
                return;
            std::lock_guard lock(FOwner.FListLock);
            TCodeFileItem *record = job.Record;
            // A read-only copy (shared with the syntax check when the text
            // has not changed since); it is decoded here, off the main thread.
            if (record->State == cfsParsing && record->Opened && record->Editor)
                text = record->Editor->TextUtf8();
        });
        if (!ran)
            return false;
        if (text) {
            FSource.AssignUtf8(*text);
            return true;
        }
        // Closed meanwhile: its file is what counts now.
    }
    QFile file(job.FileName);
    // A missing or non-regular file, a failed open or a read error all return false, so Process
    // defers the record.
    if (!QFileInfo(job.FileName).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    FSource.AssignUtf8(bytes);
    return true;
}

namespace {

constexpr size_t kKeptSourceUnits = size_t(1) << 20;

} // namespace

// A failed read reports cpsFailed and puts the record back as pending and deferred. A record
// removed while it was parsed is extracted here, since only this thread frees it.
void TCodeManagerThread::Process(Job &job)
{
    Report(job.FileName, cpsBegin);
    bool ok = false;
    try {
        ok = ReadText(job);
    } catch (const std::exception &e) {
        LogError(QStringLiteral("code manager"), QString::fromUtf8(e.what()));
    }
    // A container of its own per result: the main thread swaps it in when it
    // gets to it, and the one it replaces comes back here to be freed.
    auto result = std::make_unique<TCodeFileContainer>(FItems);
    if (ok) {
        Report(job.FileName, cpsProcessing);
        std::lock_guard parse(FOwner.FParseLock);
        ApplyVersions(job.Html, job.Css, job.Php);
        result->FileName = job.FileName;
        if (job.Completion) {
            FScope.Reset();
            FParser.ParseForCompletion(FSource.Lines, *result, FScope, job.Caret.Column, job.Caret.Line);
        } else {
            FParser.Parse(FSource.Lines, *result);
        }
    } else {
        Report(job.FileName, cpsFailed);
    }

    std::unique_ptr<TCodeFileItem> gone;
    {
        std::lock_guard lock(FOwner.FListLock);
        TCodeFileItem *record = job.Record;
        if (record->State == cfsRemoved) {
            gone = FOwner.Extract(record);
        } else if (!ok) {
            FOwner.SetState(record, cfsPending);
            FOwner.Defer(record);
        }
    }
    // Records and results are freed under the parse lock, because items may be freed only under
    // it.
    if (gone || !ok || FTerminated) {
        std::lock_guard parse(FOwner.FParseLock);
        gone.reset();
        result.reset();
    } else {
        HandOver(job, std::move(result));
    }
    FSource.Text.clear();
    FSource.Lines.clear();
    // The buffers are kept for the next file, but not a large file's: that
    // would hold a UTF-16 copy of it for as long as the program runs.
    if (FSource.Text.capacity() > kKeptSourceUnits) {
        std::u16string().swap(FSource.Text);
        TCodeLines().swap(FSource.Lines);
    }
    Report(job.FileName, cpsEnd);

    if (job.WaitAfter > 0 && !FTerminated) {
        std::unique_lock lock(FWakeLock);
        FWakeCv.wait_for(lock, std::chrono::milliseconds(job.WaitAfter), [this] { return FTerminated.load(); });
    }
}

// A normal result is posted and the thread moves on. A completion result waits in RunOnMain,
// because ShowPhpCompletion reads FScope, which the thread resets afterwards. If that call never
// ran, the box's container is freed here under the parse lock.
void TCodeManagerThread::HandOver(const Job &job, std::unique_ptr<TCodeFileContainer> result)
{
    // Owned by the call; a call dropped unrun (the manager is going, after
    // this thread ended) frees it with it.
    auto box = std::make_shared<std::unique_ptr<TCodeFileContainer>>(std::move(result));
    TWebLexCodeManager &owner = FOwner;
    TCodeFileItem *record = job.Record;
    const bool completion = job.Completion;
    auto handOver = [this, &owner, record, completion, box] {
        bool active = false;
        bool showCompletion = false;
        bool reparseAfterList = false;
        {
            std::lock_guard lock(owner.FListLock);
            if (owner.FDestroying || FTerminated) {
                owner.FGraveyard.push_back(std::move(*box));
                return;
            }
            // Any state but parsing means the result is no longer wanted. A removed record also
            // loses its own container to the graveyard.
            if (record->State != cfsParsing) {
                // Dropped meanwhile: nobody else frees a removed record.
                if (record->State == cfsRemoved) {
                    std::unique_ptr<TCodeFileItem> gone = owner.Extract(record);
                    owner.FGraveyard.push_back(std::move(gone->Container));
                }
                owner.FGraveyard.push_back(std::move(*box));
                owner.Wake();
                return;
            }
            // After the swap the record holds the new result and the box holds the old one. An old
            // container that is empty is only woken for later, at the next wake.
            std::swap(record->Container, *box);
            // Pointers to items of the old container are now stale.
            ++owner.FModelGeneration;
            record->Container->FileName = record->FileName;
            owner.SetState(record, cfsParsed);
            if ((*box)->Count > 0 || (*box)->Includes.Count() > 0)
                owner.Wake();   // the old declarations are freed by the thread
            owner.FGraveyard.push_back(std::move(*box));
            active = record == owner.FActive;
            // A request cancelled meanwhile is no longer in state 2, so no list is shown.
            if (active && completion && owner.FCompletionRequest == 2) {
                owner.FCompletionRequest = 0;
                showCompletion = true;
            }
            // Reparse marks an edit made during the parse; such a record goes back to the head of
            // the queue.
            if (record->Reparse) {
                // Edited while it was parsed: this result is already old.
                // A list about to be built on it keeps it until it closes.
                record->Reparse = false;
                if (showCompletion) {
                    reparseAfterList = true;
                } else {
                    owner.SetState(record, cfsPending);
                    owner.Reorder(record, true);
                    owner.Wake();
                }
            }
        }
        // The hint's candidates may point into the declarations replaced.
        owner.FCompletion->ClearLastHintName();
        if (!active)
            return;
        if (owner.FExplorer) {
            owner.FExplorer->BeginUpdate();
            owner.FExplorer->ShowContainer(*record->Container);
            owner.FExplorer->EndUpdate();
        }
        if (showCompletion)
            owner.FCompletion->ShowPhpCompletion(FScope, *record->Container);
        // Once the list is open it may have locked the record; a locked record is marked dirty to
        // be parsed when it is released, a parsed one is queued again at the head.
        if (reparseAfterList) {
            std::lock_guard lock(owner.FListLock);
            if (record->State == cfsLocked) {
                owner.SetState(record, cfsLockedDirty);
            } else if (record->State == cfsParsed) {
                owner.SetState(record, cfsPending);
                owner.Reorder(record, true);
                owner.Wake();
            }
        }
    };
    if (!completion) {
        PostToMain(std::move(handOver));
        return;
    }
    const bool ran = RunOnMain(handOver);
    std::lock_guard parse(FOwner.FParseLock);
    FScope.Reset();
    if (!ran)
        box->reset();
}

// The swap keeps the list lock short; the freeing itself happens under the parse lock.
void TCodeManagerThread::FreeGraveyard()
{
    std::vector<std::unique_ptr<TCodeContainer>> graveyard;
    {
        std::lock_guard lock(FOwner.FListLock);
        graveyard.swap(FOwner.FGraveyard);
    }
    if (graveyard.empty())
        return;
    std::lock_guard parse(FOwner.FParseLock);
    graveyard.clear();
}

void TCodeManagerThread::Report(const QString &fileName, TCodeProcessState state)
{
    // Events are posted only while FProcessListened is set, sparing the event loop per-file events
    // that nothing receives.
    if (!FOwner.FProcessListened || FTerminated)
        return;
    TWebLexCodeManager *owner = &FOwner;
    PostToMain([owner, fileName, state] {
        if (!owner->FDestroying)
            emit owner->Process(fileName, state);
    });
}

void TCodeManagerThread::SetWorking(bool working)
{
    {
        std::lock_guard lock(FOwner.FListLock);
        // FWorking is written under the list lock; the signal is posted, and skipped on
        // termination.
        FOwner.FWorking = working;
    }
    if (FTerminated)
        return;
    TWebLexCodeManager *owner = &FOwner;
    PostToMain([owner, working] {
        if (!owner->FDestroying)
            emit owner->ThreadStatus(working);
    });
}
