/*
 * Starts outside programs and reports how they ended. TToolProcess runs one TToolCommand without
 * blocking: Begin checks the redirection files and the working folder, then sets up the QProcess,
 * an optional timeout timer and the feeding of input data. Every outcome funnels into Finish,
 * which emits finished() once and deletes the object. StartDetached launches a program without
 * waiting. TAppMyExec chooses between these two paths for a configured executable and maps start
 * failures to numbered codes whose texts ErrorText holds.
 */
#include "tools/toolprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QString kRedirectedHeader = QStringLiteral("[function: CreateDOSProcessRedirected]\n\n");

}  // namespace

QString RedirectedInputMissingText(const QString& inputFile) {
  return kRedirectedHeader + QStringLiteral("Input file * %1 *\ndoes not exist\n\n").arg(inputFile);
}

QString RedirectedInputOpenText(const QString& inputFile) {
  return kRedirectedHeader +
         QStringLiteral("WinApi function CreateFile returned an invalid handle value\nfor the input file * %1 *\n\n")
             .arg(inputFile);
}

QString RedirectedOutputCreateText(const QString& outputFile) {
  return kRedirectedHeader +
         QStringLiteral("WinApi function CreateFile returned an invalid handle value\nfor the output file * %1 *\n\n")
             .arg(outputFile);
}

QString RedirectedStartFailedText() {
  return kRedirectedHeader + QStringLiteral("Function failure\n\n");
}

// A name containing a slash is a path and must be an executable file; a bare name is searched for
// on PATH. An empty result means "cannot run", for example for "" or for a folder.
QString ResolveProgram(const QString& program) {
  if (program.isEmpty())
    return {};
  if (program.contains(QLatin1Char('/'))) {
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
  }
  return QStandardPaths::findExecutable(program);
}

// Picks the code ErrorText explains: 2 for a bare name not found on PATH or a missing file in an
// existing folder, 3 when the folder is missing too, 5 for something that is not an executable
// file, and 11 when the program was found yet did not start.
int StartErrorNumber(const QString& program) {
  if (!program.contains(QLatin1Char('/')))
    return QStandardPaths::findExecutable(program).isEmpty() ? 2 : 11;
  const QFileInfo info(program);
  if (!info.exists())
    return QFileInfo(info.absolutePath()).isDir() ? 2 : 3;
  if (!info.isFile() || !info.isExecutable())
    return 5;
  return 11;
}

TLaunchResult StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  if (!workingFolder.isEmpty())
    process.setWorkingDirectory(workingFolder);
  // The detached program reads from the null device rather than from the caller's input.
  process.setStandardInputFile(QProcess::nullDevice());
  // Only the launch is checked; how the program ends is never reported.
  if (!process.startDetached())
    return {false, QStringLiteral("%1 could not be started: %2").arg(program, process.errorString())};
  return {true, {}};
}

// ---------------------------------------------------------------- one run

TToolProcess::TToolProcess(const TToolCommand& command, QObject* parent) : QObject(parent), m_command(command) {}

TToolProcess* TToolProcess::Start(const TToolCommand& command, QObject* context) {
  // Parented to the context; the run deletes itself once Finish has run.
  auto* run = new TToolProcess(command, context);
  run->Begin();
  return run;
}

void TToolProcess::Begin() {
  const TToolCommand& c = m_command;
  // Early failures never start a process; they still report FailedToStart through Finish, just
  // like a real start failure.
  auto fail = [this](const QString& text) {
    TToolResult result;
    result.status = TToolResult::Status::FailedToStart;
    result.error = text;
    // Queued, so a caller connects to finished() after Start() returns.
    QMetaObject::invokeMethod(this, [this, result] { Finish(result); }, Qt::QueuedConnection);
  };
  if (!c.inputFile.isEmpty()) {
    if (!QFileInfo::exists(c.inputFile))
      return fail(RedirectedInputMissingText(c.inputFile));
    if (!QFileInfo(c.inputFile).isReadable())
      return fail(RedirectedInputOpenText(c.inputFile));
  }
  if (!c.outputFile.isEmpty()) {
    // Created empty before the start, so a program that cannot start
    // leaves an empty output file, and an old one is never read as new.
    QFile output(c.outputFile);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return fail(RedirectedOutputCreateText(c.outputFile));
  }
  // A missing working folder is reported as a failed start that names the folder.
  if (!c.workingFolder.isEmpty() && !QFileInfo(c.workingFolder).isDir())
    return fail(RedirectedStartFailedText() + QStringLiteral("The folder %1 does not exist.").arg(c.workingFolder));

  m_process = new QProcess(this);
  m_process->setProgram(c.program);
  m_process->setArguments(c.arguments);
  if (!c.workingFolder.isEmpty())
    m_process->setWorkingDirectory(c.workingFolder);
  // Input comes from the file, else from inputData written after the start, else from the null
  // device, so the program sees the end of its input at once.
  if (!c.inputFile.isEmpty())
    m_process->setStandardInputFile(c.inputFile);
  else if (c.inputData.isEmpty())
    m_process->setStandardInputFile(QProcess::nullDevice());
  // With an output file both channels go into it and the result's output fields stay empty;
  // mergeChannels matters only without one.
  if (!c.outputFile.isEmpty()) {
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(c.outputFile, QIODevice::Truncate);
  } else {
    m_process->setProcessChannelMode(c.mergeChannels ? QProcess::MergedChannels : QProcess::SeparateChannels);
  }

  // QProcess emits no finished() when the start fails, so this handler is the only report in that
  // case.
  connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart)
      return;  // the end is reported by finished()
    TToolResult result;
    result.status = TToolResult::Status::FailedToStart;
    result.error = RedirectedStartFailedText() + m_process->errorString();
    Finish(result);
  });
  connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus exitStatus) {
    TToolResult result;
    result.exitCode = exitCode;
    // A kill by the timer or by Cancel also ends as a crash exit, so the status recorded before
    // the kill takes precedence.
    result.status = m_endStatus != TToolResult::Status::Finished ? m_endStatus
                    : exitStatus == QProcess::CrashExit     ? TToolResult::Status::Crashed
                                                            : TToolResult::Status::Finished;
    if (m_command.outputFile.isEmpty()) {
      result.output = m_process->readAllStandardOutput();
      if (!m_command.mergeChannels)
        result.errorOutput = m_process->readAllStandardError();
    }
    // Example: timeoutMs 30000 for "/usr/bin/tidy" gives "tidy did not end within 30 seconds and
    // was stopped."
    if (result.status == TToolResult::Status::TimedOut)
      result.error = (m_command.timeoutWhileSilent && m_command.outputFile.isEmpty()
                          ? QStringLiteral("%1 reported nothing for %2 seconds and was stopped.")
                          : QStringLiteral("%1 did not end within %2 seconds and was stopped."))
                         .arg(QFileInfo(m_command.program).fileName())
                         .arg(m_command.timeoutMs / 1000.0);
    Finish(result);
  });

  // A timeout of zero or less sets no limit.
  if (c.timeoutMs > 0) {
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
      // The process may already have ended while its finished() is still pending; the timeout is
      // then ignored.
      if (m_process->state() == QProcess::NotRunning)
        return;
      m_endStatus = TToolResult::Status::TimedOut;
      m_process->kill();
    });
    m_timer->start(c.timeoutMs);
    // When the timeout counts silence, each chunk of output restarts the timer with its full
    // interval; with an output file nothing is read, so the timeout stays a limit on the whole
    // run.
    if (c.timeoutWhileSilent && c.outputFile.isEmpty()) {
      for (auto signal : {&QProcess::readyReadStandardOutput, &QProcess::readyReadStandardError})
        connect(m_process, signal, m_timer, [this] { m_timer->start(); });
    }
  }
  if (c.inputFile.isEmpty() && !c.inputData.isEmpty()) {
    // The data is written once the process has started; closing the write channel then lets the
    // program see the end of its input.
    connect(m_process, &QProcess::started, this, [this] {
      m_process->write(m_command.inputData);
      m_process->closeWriteChannel();
    });
  }
  m_process->start();
}

void TToolProcess::Cancel() {
  // Does nothing once the run has finished, before any process exists, or after the process has
  // stopped.
  if (m_done || !m_process || m_process->state() == QProcess::NotRunning)
    return;
  // Set before the kill, so that the finished handler reports Cancelled rather than Crashed.
  m_endStatus = TToolResult::Status::Cancelled;
  m_process->kill();
}

void TToolProcess::Finish(TToolResult result) {
  // Ensures finished() fires at most once for each run.
  if (m_done)
    return;
  m_done = true;
  if (m_timer)
    m_timer->stop();
  emit finished(result);
  // deleteLater lets the slots reached by finished() return before the object and its QProcess are
  // destroyed.
  deleteLater();
}

// ---------------------------------------------------------------- TAppMyExec

TAppMyExec::TAppMyExec(QObject* parent) : QObject(parent) {}

// Drops one trailing slash but keeps a lone "/", so "/opt/app/" becomes "/opt/app".
void TAppMyExec::SetExePath(const QString& path) {
  m_exePath = path;
  if (m_exePath.size() > 1 && m_exePath.endsWith(QLatin1Char('/')))
    m_exePath.chop(1);
}

// Each ExeParams entry is split like a command line, so a quoted part stays one argument: "-a \"x
// y\"" gives "-a" and "x y".
QStringList TAppMyExec::Arguments() const {
  QStringList arguments;
  for (const QString& line : ExeParams)
    arguments += QProcess::splitCommand(line);
  return arguments;
}

// Texts exist for -1 and for a set of codes up to 21; 32 and above mean no error, and any other
// number gives an empty text.
QString TAppMyExec::ErrorText(int errNo) {
  switch (errNo) {
    case -1: return QStringLiteral("Pas d'exécution");
    case 0: return QStringLiteral("Système dépassé en capacité mémoire, exécutable corrompu, ou réallocations invalides");
    case 2: return QStringLiteral("Fichier non trouvé");
    case 3: return QStringLiteral("Chemin non trouvé");
    case 5:
      return QStringLiteral(
          "Tentative de liaison dynamique à une tâche, ou erreur de partage, ou erreur de protection réseau");
    case 6: return QStringLiteral("Librairie nécessitant des segments de données séparés pour chaque tâche");
    case 8: return QStringLiteral("Mémoire insuffisante pour démarrer l'application");
    case 10: return QStringLiteral("Version de Windows incorrecte");
    case 11:
      return QStringLiteral("Exécutable invalide, application non Windows, ou erreur dans l'image du fichier .EXE");
    case 12: return QStringLiteral("Application écrite pour un système d'exploitation différent");
    case 13: return QStringLiteral("Application écrite pour MS-DOS 4.0");
    case 14: return QStringLiteral("Type d'exécutable inconnu");
    case 15:
      return QStringLiteral(
          "Tentative de chargement d'une application en mode réel (développée pour une version antérieure de Windows)");
    case 16:
      return QStringLiteral(
          "Tentative de chargement d'une seconde instance d'un exécutable contenant plusieurs segments de données non "
          "marqués en lecture seule");
    case 19:
      return QStringLiteral(
          "Tentative de chargement d'un exécutable compressé. Le fichier doit être décompressé avant de pouvoir être "
          "chargé");
    case 20:
      return QStringLiteral(
          "Fichier Dynamic-link library (DLL) invalide. Une des DLLs requises pour exécuter cette application est "
          "corrompue");
    case 21: return QStringLiteral("Application nécessitant des extensions 32-bit");
    default: break;
  }
  return errNo >= 32 ? QStringLiteral("Pas d'erreur") : QString();
}

TAppMyExec::Outcome TAppMyExec::Execute() {
  // The working folder is used only when ChangeDir is set.
  const QString folder = ChangeDir ? m_exePath : QString();
  if (!folder.isEmpty() && !QFileInfo(folder).isDir())
    return {Failure::ChDir, QStringLiteral("The folder %1 does not exist.").arg(folder)};
  // The program is resolved first, so a missing one fails with a code and no start is attempted.
  if (ResolveProgram(ExeName).isEmpty()) {
    m_errNo = StartErrorNumber(ExeName);
    return {Failure::WinExec, ErrorText()};
  }
  // Without Wait the program is launched detached and only a failed launch is reported; finished()
  // is not emitted on this path.
  if (!Wait) {
    const TLaunchResult launched = StartDetached(ExeName, Arguments(), folder);
    if (!launched.ok) {
      m_errNo = StartErrorNumber(ExeName);
      return {Failure::WinExec, ErrorText()};
    }
    return {};
  }
  // With Wait, Execute returns at once with a default Outcome, and the result arrives through
  // finished().
  TToolCommand command;
  command.program = ExeName;
  command.arguments = Arguments();
  command.workingFolder = folder;
  command.timeoutMs = TimeoutMs;
  // Output and error output stay apart in the result.
  command.mergeChannels = false;
  TToolProcess* run = TToolProcess::Start(command, this);
  connect(run, &TToolProcess::finished, this, [this](const TToolResult& result) {
    // Any run that started sets m_errNo to 0, whatever its exit code; a run that did not start
    // gets a code from StartErrorNumber.
    if (result.started())
      m_errNo = 0;
    else
      m_errNo = StartErrorNumber(ExeName);
    emit finished(result);
  });
  return {};
}
