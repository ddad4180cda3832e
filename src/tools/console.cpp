/*
 * Runs queued commands one at a time in a QProcess and gathers a prompt line and the merged output
 * of each into FConsoleText, emitting textChanged on every addition. Run queues a command and
 * starts it only when no process exists; End, reached from the finished handler or from a failure
 * to start, releases the process, emits commandFinished and starts the next queued command.
 * FConsoleCommandSent is set when a command starts and cleared after its first output chunk, so
 * ConsoleChunk strips leading line breaks only from that first chunk.
 */
#include "tools/console.h"

#include "tools/phpdoc.h"

#include <QFileInfo>
#include <QTimer>

QString ConsoleChunk(const QString& chunk, bool commandSent) {
  QString text = chunk;
  if (commandSent) {
    qsizetype start = 0;
    // Counts the leading CR and LF characters: "\r\nabc" gives start 2 and leaves "abc".
    while (start < text.size() && (text.at(start) == QLatin1Char('\r') || text.at(start) == QLatin1Char('\n')))
      ++start;
    // A chunk made only of line breaks keeps its last one: "\r\n\r\n" gives start 4, stepped back
    // to 3, leaving "\n".
    if (start == text.size() && start > 0)
      --start;
    text.remove(0, start);
  }
  return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

TCommandConsole::TCommandConsole(QObject* parent) : QObject(parent) {}

// The queue is emptied and the process disconnected first, so the kill does not reach End and
// start another command during destruction; the wait lasts at most 3 seconds.
TCommandConsole::~TCommandConsole() {
  m_queue.clear();
  if (m_process) {
    m_process->disconnect(this);
    m_process->kill();
    m_process->waitForFinished(3000);
  }
}

void TCommandConsole::Run(const TToolCommand& command) {
  m_queue.push_back(command);
  // With a process running, End starts this command later.
  if (!m_process)
    StartNext();
}

void TCommandConsole::Append(const QString& text) {
  if (text.isEmpty())
    return;
  FConsoleText += text;
  emit textChanged();
}

void TCommandConsole::StartNext() {
  if (m_queue.empty())
    return;
  const TToolCommand command = m_queue.front();
  m_queue.pop_front();
  // Keeps the prompt on a line of its own.
  if (!FConsoleText.isEmpty() && !FConsoleText.endsWith(QLatin1Char('\n')))
    Append(QStringLiteral("\n"));
  // A prompt, as a command interpreter shows it; only for the eye.
  Append(command.workingFolder + QStringLiteral("> ") + DisplayCommandLine(command.program, command.arguments) +
         QLatin1Char('\n'));
  FConsoleCommandSent = true;
  // Per-command state: the end status is reset and the decoder forgets any partial character from
  // the previous command's output.
  m_endStatus = TToolResult::Status::Finished;
  m_decoder.resetState();

  m_process = new QProcess(this);
  m_process->setProgram(command.program);
  m_process->setArguments(command.arguments);
  if (!command.workingFolder.isEmpty())
    m_process->setWorkingDirectory(command.workingFolder);
  // Standard input reads from the null device, so a program that asks for input gets end of file.
  m_process->setStandardInputFile(QProcess::nullDevice());
  // Error output is merged into standard output, so readAllStandardOutput returns both in order.
  m_process->setProcessChannelMode(QProcess::MergedChannels);
  connect(m_process, &QProcess::readyReadStandardOutput, this, &TCommandConsole::ReadOutput);
  connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // A process that fails to start emits no finished signal, so this is the only place where such
    // a command ends.
    if (error != QProcess::FailedToStart)
      return;
    TToolResult result;
    result.status = TToolResult::Status::FailedToStart;
    result.error = QStringLiteral("%1 could not be started: %2")
                       .arg(QFileInfo(m_process->program()).fileName(), m_process->errorString());
    End(result);
  });
  connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
    // Takes the output still buffered before reporting.
    ReadOutput();
    TToolResult result;
    result.exitCode = exitCode;
    // A timeout sets m_endStatus before it kills the process, so it overrides the crash exit the
    // kill produces.
    result.status = m_endStatus != TToolResult::Status::Finished ? m_endStatus
                    : status == QProcess::CrashExit           ? TToolResult::Status::Crashed
                                                              : TToolResult::Status::Finished;
    if (result.status == TToolResult::Status::TimedOut)
      result.error = QStringLiteral("%1 did not end within %2 seconds and was stopped.")
                         .arg(QFileInfo(m_process->program()).fileName())
                         .arg(m_timer ? m_timer->interval() / 1000 : 0);
    End(result);
  });
  if (command.timeoutMs > 0) {
    // The timer is a child of the process and is deleted with it.
    m_timer = new QTimer(m_process);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
      m_endStatus = TToolResult::Status::TimedOut;
      m_process->kill();
    });
    m_timer->start(command.timeoutMs);
  }
  m_process->start();
}

void TCommandConsole::ReadOutput() {
  if (!m_process)
    return;
  const QByteArray bytes = m_process->readAllStandardOutput();
  if (bytes.isEmpty())
    return;
  const QString chunk = m_decoder.decode(bytes);
  if (chunk.isEmpty())
    return;  // an unfinished character; it comes with the next chunk
  Append(ConsoleChunk(chunk, FConsoleCommandSent));
  FConsoleCommandSent = false;
}

void TCommandConsole::End(TToolResult result) {
  // Guards against ending the same command twice.
  if (!m_process)
    return;
  m_process->disconnect(this);
  // deleteLater, because End runs inside a signal of this process.
  m_process->deleteLater();
  m_process = nullptr;
  m_timer = nullptr;
  FConsoleCommandSent = false;
  if (!result.error.isEmpty()) {
    if (!FConsoleText.endsWith(QLatin1Char('\n')))
      Append(QStringLiteral("\n"));
    Append(result.error + QLatin1Char('\n'));
  }
  emit commandFinished(result);
  StartNext();
}
