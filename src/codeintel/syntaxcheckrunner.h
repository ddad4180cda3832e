#pragma once

// Runs the live syntax check of the code manager on a one-task worker: the
// interpreter's lint on a private copy of the active document, then the
// scan for TODO and BUG comments and the lexer's invalid tokens, then the
// results on the main thread, only while the document is still the active
// one and no newer edit waits.

#include "services/threadworker.h"
#include "codeintel/syntaxcheck.h"

#include <memory>

class TWebLexCodeManager;

// A console program's output, caught whole.
class TConOutputCatcherTask : public TThreadTask {
public:
    TPhpLintCommand Command;
    int TimeLimitMs = 10000;   // then the program is killed
    QString Output;            // standard output and error together
    int ExitCode = 0;
    bool TimedOut = false;
};

class TWebLexPhpSyntaxCheckTask : public TConOutputCatcherTask {
public:
    // The document (UTF-8) as it was when the check began.
    std::shared_ptr<const QByteArray> Text = std::make_shared<const QByteArray>();
    uint64_t Record = 0;          // the code manager's record it was made for
    TWebLexSyntaxCheckSettings Settings;
    QString Interpreter;          // empty: no lint
    TCodeSyntaxErrorItems LexerErrors;
    TUserItemScan UserItems;
};

class TConOutputCatcher : public TThreadWorker {
public:
    TConOutputCatcher(TMainThreadPoster *poster)
        : TThreadWorker(true, true, QStringLiteral("TSyntaxCheckThread"), poster)
    {
    }

    // Runs a command to its end, its time limit or the task's cancel.
    static void RunCommand(TConOutputCatcherTask &task);

protected:
    void ProcessTask(TThreadTask &task) override;
};

class TWebLexSyntaxCheckRunner {
public:
    TWebLexSyntaxCheckRunner(TWebLexCodeManager &owner, TMainThreadPoster *poster = nullptr);
    ~TWebLexSyntaxCheckRunner();

    // The check timer's step; false when the worker is busy (try later).
    bool Start();
    void Cancel();
    bool Idle() const;
    // Checks whose finish step ran (stale and cancelled ones too).
    int FinishedChecks() const { return FFinished; }

    TCodeSyntaxErrorItems LastLexerErrors;
    TCodeSyntaxErrorItems LastPhpErrors;

private:
    void Scan(TWebLexPhpSyntaxCheckTask &task);
    void Finish(TWebLexPhpSyntaxCheckTask &task, bool cancelled);

    TWebLexCodeManager &FOwner;
    std::shared_ptr<TConOutputCatcher> FWorker;
    int FFinished = 0;
};
