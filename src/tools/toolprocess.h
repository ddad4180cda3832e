#pragma once
// Outside programs as value-type commands, run by QProcess with an argument
// list (never a shell), in a folder of their own and with a time limit that
// kills the child. Runs are asynchronous: the caller gets one finished()
// signal and the window never waits.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;

struct TToolCommand {
  QString program;
  QStringList arguments;
  // The child's current folder; the editor's own folder never changes.
  QString workingFolder;
  // 0: no limit. A child still running then is killed.
  int timeoutMs = 50000;
  // The limit counts from the child's last output instead of its start, so
  // a long run that still reports progress goes on (captured output only).
  bool timeoutWhileSilent = false;
  // Standard input; none gives the child an empty input, so a program that
  // reads it ends instead of waiting.
  QString inputFile;
  // Or these bytes, after which the input ends (a secret the child reads,
  // kept out of its argument list).
  QByteArray inputData;
  // Standard output and error, merged, into this file (created empty
  // first). Without one both are captured, merged or apart.
  QString outputFile;
  bool mergeChannels = true;
};

struct TToolResult {
  enum class Status {
    Finished,       // ran and ended by itself (any exit code)
    FailedToStart,  // nothing ran; error says why
    TimedOut,       // killed at the time limit; its output so far is kept
    Crashed,        // ended by a signal
    Cancelled,      // killed on request
  };
  Status status = Status::FailedToStart;
  int exitCode = -1;
  QByteArray output;       // captured standard output (merged with error when asked)
  QByteArray errorOutput;  // captured standard error when apart
  QString error;

  bool started() const { return status != Status::FailedToStart; }
  bool finishedNormally() const { return status == Status::Finished; }
};

// One run of one command. Start() returns at once; finished() comes once,
// queued, also for a failed start. The object deletes itself after it.
class TToolProcess : public QObject {
  Q_OBJECT

public:
  static TToolProcess* Start(const TToolCommand& command, QObject* context = nullptr);
  // Kills the child (finished() reports Cancelled).
  void Cancel();
  const TToolCommand& Command() const { return m_command; }

signals:
  void finished(const TToolResult& result);

private:
  explicit TToolProcess(const TToolCommand& command, QObject* parent);
  void Begin();
  void Finish(TToolResult result);

  TToolCommand m_command;
  QProcess* m_process = nullptr;
  QTimer* m_timer = nullptr;
  TToolResult::Status m_endStatus = TToolResult::Status::Finished;
  bool m_done = false;
};

// The texts of a run that could not start, as the callers show them.
QString RedirectedInputMissingText(const QString& inputFile);
QString RedirectedInputOpenText(const QString& inputFile);
QString RedirectedOutputCreateText(const QString& outputFile);
QString RedirectedStartFailedText();

// An absolute program path that exists and may run, or a bare name found on
// PATH; empty when neither. "~" is not expanded.
QString ResolveProgram(const QString& program);

// Starts a program that lives on by itself (browsers, outside applications);
// false with a reason when it could not start.
struct TLaunchResult {
  bool ok = false;
  QString error;
};
TLaunchResult StartDetached(const QString& program, const QStringList& arguments,
                            const QString& workingFolder = QString());

// The error number of a program that could not start, in the numbering of
// TAppMyExec::ErrorText: 2 file not found, 3 folder not found, 5 access
// denied, 11 not a runnable program.
int StartErrorNumber(const QString& program);

// A program with parameter lines, started in a folder, optionally waited for
// (with a time limit). The parameter lines are split into arguments as a
// command line is, without a shell.
class TAppMyExec : public QObject {
  Q_OBJECT

public:
  enum class WindowState { Normal, Minimized, Maximized };
  enum class Failure { None, ChDir, WinExec };

  explicit TAppMyExec(QObject* parent = nullptr);

  bool ChangeDir = true;
  QString ExeName;
  QStringList ExeParams;
  bool Wait = false;
  // Kept for the settings that name it; programs here open their own windows.
  WindowState State = WindowState::Normal;
  int TimeoutMs = 0;

  QString ExePath() const { return m_exePath; }
  // One trailing "/" is dropped, except from "/" itself.
  void SetExePath(const QString& path);

  int ErrNo() const { return m_errNo; }
  static QString ErrorText(int errNo);
  QString ErrorText() const { return ErrorText(m_errNo); }

  // The argument list the parameter lines make.
  QStringList Arguments() const;

  // Starts the program. Failure ChDir when ExePath is no folder (nothing
  // is started), WinExec when the program cannot start (ErrNo says why).
  // With Wait, finished() comes when it ends and ErrNo is then 0.
  struct Outcome {
    Failure failure = Failure::None;
    QString message;
  };
  Outcome Execute();

signals:
  void finished(const TToolResult& result);

private:
  QString m_exePath;
  int m_errNo = -1;
};
