#pragma once

// The code manager's parser thread (private to the code manager): takes
// the first pending record, reads its text (from its editor through a call
// into the main thread, else from disk), parses it into a spare container
// under the parse lock and hands the result to the main thread.

#include "codeintel/codemanager.h"
#include "codeintel/codeparser.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kx::lexer {
class TWebLexEngine;
class TWebLexHtmlSyn;
} // namespace kx::lexer

// Calls the parser thread queues for the main thread. Shared with the
// trigger posted to the event loop, so a trigger that arrives after the
// manager is gone finds an empty queue.
struct TCodeMainCalls {
    struct Call {
        std::function<void()> Fn;
        bool Async = false;   // nobody waits: the queue frees it
        bool Taken = false;
        bool Done = false;
    };
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<Call *> Queue;
    bool TriggerPosted = false;
    bool Closed = false;   // the manager is going: calls are dropped

    void Serve();
};

class TCodeManagerThread {
public:
    TCodeManagerThread(TWebLexCodeManager &owner, TCodeItemManager &items, TMainThreadPoster *poster);
    ~TCodeManagerThread();

    void Start();
    void Wake();
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    bool Finished() const { return FFinished.load(); }
    // Main thread: ends the thread, serving its calls meanwhile.
    void Stop();

    // Main thread: runs the queued calls; waits at most `time` for one to
    // arrive when none is queued.
    void ServeCalls();
    void WaitForCall(std::chrono::milliseconds time);
    const std::shared_ptr<TCodeMainCalls> &Calls() const { return FCalls; }

    // Under the parse lock only.
    kx::lexer::TWebLexHtmlSyn &Highlighter() { return *FHighlighter; }
    void ApplyVersions(int html, int css, int php);

private:
    struct Job {
        TCodeFileItem *Record = nullptr;
        QString FileName;
        bool Opened = false;
        bool Completion = false;
        TCodePosition Caret;
        int Html = 1, Css = 1, Php = 1;
        int WaitAfter = 0;
        TCodeThreadPriority Priority = TCodeThreadPriority::Normal;
    };

    void Execute();
    void WaitForWork();
    bool Take(Job &job);
    void Process(Job &job);
    bool ReadText(const Job &job);
    // Gives the result to the main thread. Plain parses do not wait for it;
    // a caret parse does, since the main thread reads its scope.
    void HandOver(const Job &job, std::unique_ptr<TCodeFileContainer> result);
    void FreeGraveyard();
    void Report(const QString &fileName, TCodeProcessState state);
    void SetWorking(bool working);
    void ApplyPriority(TCodeThreadPriority priority);
    // Queues fn for the main thread and waits for it; false when the thread
    // was told to end before the main thread took it.
    bool RunOnMain(std::function<void()> fn);
    void PostToMain(std::function<void()> fn);
    void Trigger(std::unique_lock<std::mutex> &callLock);

    TWebLexCodeManager &FOwner;
    TCodeItemManager &FItems;
    TMainThreadPoster *FPoster;
    std::shared_ptr<TCodeMainCalls> FCalls = std::make_shared<TCodeMainCalls>();

    std::unique_ptr<kx::lexer::TWebLexEngine> FEngine;
    std::unique_ptr<kx::lexer::TWebLexHtmlSyn> FHighlighter;
    TCodeParser FParser;
    TCodeCompletionScope FScope;
    TCodeSource FSource;
    int FVersions[3] = {-1, -1, -1};
    TCodeThreadPriority FAppliedPriority = TCodeThreadPriority::Normal;

    std::mutex FWakeLock;
    std::condition_variable FWakeCv;
    bool FWakeSignalled = false;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};
