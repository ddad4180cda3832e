/*
 * Runs the live syntax check on a one-task worker thread. Start, called from the check timer,
 * reserves the worker and takes a snapshot of the active document's UTF-8 text, its record serial
 * and the settings. It also resolves the interpreter. In the worker, ProcessTask writes the text
 * to a temporary file and runs the interpreter's lint on it, and Scan walks the same text line by
 * line for user items and lexer errors under the owner's parse lock. Finish then counts the check
 * and emits the results only when the task still matches the active record and no newer check is
 * pending.
 */
#include "codeintel/syntaxcheckrunner.h"

#include "codeintel/codemanager.h"
#include "codeintel/codemanagerthread.h"
#include "codeintel/codeparser.h"
#include "lexer/webLexHighlighter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>

void TConOutputCatcher::RunCommand(TConOutputCatcherTask &task)
{
    // An empty command starts no process, so Output and ExitCode keep the values they already had.
    if (task.Command.IsEmpty())
        return;
    QProcess process;
    // Merged channels put the lint's error messages and its normal output into one stream, so
    // Output holds both. The null-device input keeps the program from waiting on standard input.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(task.Command.Program, task.Command.Arguments);
    // A program that does not start within 5 s makes this throw, and its error text leaves through
    // the exception.
    if (!process.waitForStarted(5000))
        throw std::runtime_error(process.errorString().toStdString());
    QElapsedTimer clock;
    clock.start();
    // Waiting 50 ms per pass means a cancel or the time limit is noticed within about that
    // interval. With TimeLimitMs at 10000, the kill comes after roughly 200 passes.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(50)) {
        if (task.Cancelled || clock.elapsed() > task.TimeLimitMs) {
            // TimedOut is set only for the time limit; a cancel kills the program without marking
            // a timeout.
            task.TimedOut = !task.Cancelled;
            process.kill();
            // The one-second wait lets the killed process end before its remaining output is read.
            process.waitForFinished(1000);
            break;
        }
    }
    // Paths and messages of the interpreter are UTF-8 here, whatever the
    // program's 8-bit code page is.
    task.Output = QString::fromUtf8(process.readAllStandardOutput());
    task.ExitCode = process.exitCode();
}

void TConOutputCatcher::ProcessTask(TThreadTask &task)
{
    // Every task given to this worker is treated as a TConOutputCatcherTask. Only a syntax-check
    // task with an interpreter needs the file step; any other task runs the command it already
    // carries.
    auto &catcher = static_cast<TConOutputCatcherTask &>(task);
    auto *check = dynamic_cast<TWebLexPhpSyntaxCheckTask *>(&task);
    if (!check || check->Interpreter.isEmpty()) {
        RunCommand(catcher);
        return;
    }
    // A private copy (mode 0600) in the temporary folder, gone with the task.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/phpXXXXXX.php"));
    if (!file.open())
        return;   // no lint, the scans still run
    const QByteArray &bytes = *check->Text;
    // A short write or a failed flush also skips the lint, so the interpreter never reads a
    // partial file.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return;
    // The file stays open, and so exists, while the interpreter reads it; QTemporaryFile removes
    // it when this function returns.
    check->Command = PhpLintCommand(check->Interpreter, check->Settings.PhpConfigPath, file.fileName());
    RunCommand(catcher);
}

// ---------------------------------------------------------------------------

TWebLexSyntaxCheckRunner::TWebLexSyntaxCheckRunner(TWebLexCodeManager &owner, TMainThreadPoster *poster)
    : FOwner(owner), FWorker(TThreadWorker::Make<TConOutputCatcher>(poster))
{
    // This runs in the worker thread right after ProcessTask, so the line scan also stays off the
    // main thread. Cancelled or failed tasks skip it.
    FWorker->OnTaskDoneInThread = [this](TThreadWorker &, TThreadTask &task, bool cancelled) {
        if (!cancelled && !task.Failed)
            Scan(static_cast<TWebLexPhpSyntaxCheckTask &>(task));
    };
    // Called for every task, cancelled ones included, so that Finish can count it.
    FWorker->OnTaskDone = [this](TThreadWorker &, TThreadTask &task, bool cancelled) {
        Finish(static_cast<TWebLexPhpSyntaxCheckTask &>(task), cancelled);
    };
}

TWebLexSyntaxCheckRunner::~TWebLexSyntaxCheckRunner()
{
    // The handler is cleared first so that a task ending during teardown cannot reach Finish on a
    // runner being destroyed. CancelTask then lets the loop in RunCommand kill a running lint.
    FWorker->OnTaskDone = nullptr;
    FWorker->CancelTask();
    FWorker.reset();   // waits for the thread, serving its calls
}

bool TWebLexSyntaxCheckRunner::Idle() const { return FWorker->Idle(); }

void TWebLexSyntaxCheckRunner::Cancel() { FWorker->CancelTask(); }

bool TWebLexSyntaxCheckRunner::Start()
{
    if (!FWorker->TryReserve())
        return false;
    // The settings are copied into the task now, so a change made during a run only affects the
    // next check.
    auto task = std::make_shared<TWebLexPhpSyntaxCheckTask>();
    task->Settings = FOwner.SyntaxCheck;
    TCodeEditor *editor = nullptr;
    {
        // The list lock is held only to read the active item's serial and editor; the text itself
        // is copied after the lock is released.
        std::lock_guard lock(FOwner.FListLock);
        if (TCodeFileItem *active = FOwner.FActive) {
            task->Record = active->Serial;
            if (active->Opened)
                editor = active->Editor;
        }
    }
    if (editor) {
        // If reading the editor throws, the check goes on with an empty text instead of failing to
        // start. With no opened editor, Text keeps the empty array from its initializer.
        try {
            task->Text = editor->TextUtf8();
        } catch (...) {
            task->Text = std::make_shared<const QByteArray>();
        }
    }
    // The lint runs only when enabled and when there is an active record. With Record 0,
    // Interpreter stays empty and ProcessTask only runs the task's own command.
    if (task->Settings.PhpSyntaxCheck && task->Record != 0)
        task->Interpreter = ResolvePhpInterpreter(task->Settings.PhpPath);
    FWorker->StartTask(task);
    return true;
}

void TWebLexSyntaxCheckRunner::Scan(TWebLexPhpSyntaxCheckTask &task)
{
    const TUserItemScanner comments(task.Settings);
    // The parse lock is held for the whole document, because the highlighter belongs to the parser
    // thread. ResetRange starts the lexer state fresh, so state left from the parser's last text
    // does not carry into this scan.
    std::lock_guard parse(FOwner.FParseLock);   // the parser thread's highlighter
    kx::lexer::TWebLexHtmlSyn &highlighter = FOwner.FThread->Highlighter();
    highlighter.ResetRange();
    int number = 0;
    // Line by line from the shared copy: a large document gets no second,
    // UTF-16 copy for the check.
    ForEachUtf16Line(*task.Text, [&](std::u16string_view line) {
        // Returning false stops the walk, so a cancel takes effect between lines.
        if (task.Cancelled)
            return false;
        // Line numbers start at 1.
        ++number;
        // fromRawData wraps the line without copying it, so this QString is valid only during this
        // call.
        comments.ScanLine(QString::fromRawData(reinterpret_cast<const QChar *>(line.data()), qsizetype(line.size())),
                          number, task.UserItems);
        if (task.Settings.WebLexSyntaxCheck)
            ScanLexerErrors(highlighter, line, number, task.LexerErrors);
        return true;
    });
}

void TWebLexSyntaxCheckRunner::Finish(TWebLexPhpSyntaxCheckTask &task, bool cancelled)
{
    // LastLexerErrors and LastPhpErrors are updated below even when the result turns out stale;
    // only the emitted signals are held back.
    ++FFinished;
    if (FOwner.FDestroying || cancelled || task.Failed)
        return;
    LastLexerErrors = task.LexerErrors;
    LastPhpErrors = ParsePhpLintOutput(task.Output);
    uint64_t active = 0;
    {
        std::lock_guard lock(FOwner.FListLock);
        active = FOwner.FActive ? FOwner.FActive->Serial : 0;
    }
    // A newer edit or another document: this result is stale.
    if (task.Record == 0 || task.Record != active || FOwner.SyntaxCheckPending())
        return;
    if (task.Settings.WebLexSyntaxCheck)
        emit FOwner.WebLexSyntaxCheck(LastLexerErrors);
    if (task.Settings.PhpSyntaxCheck)
        emit FOwner.PhpSyntaxCheck(LastPhpErrors);
    // User items are emitted whichever checks the settings enable.
    emit FOwner.UserItemsCheck(task.UserItems.Todo, task.UserItems.Bug);
}
