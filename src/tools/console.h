#pragma once
// The console of the documentation generator: commands run one after the
// other, each shown as a prompt line with its quoted command line, and their
// output is read as it comes and added to one text that only grows.

#include "tools/toolprocess.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringDecoder>

#include <deque>

class QTimer;

// A chunk of output as the console adds it: line breaks made "\n"; right
// after a command was sent, the run of line breaks it begins with is dropped
// (a chunk of line breaks only keeps its last one).
QString ConsoleChunk(const QString& chunk, bool commandSent);

class TCommandConsole : public QObject {
  Q_OBJECT

public:
  explicit TCommandConsole(QObject* parent = nullptr);
  ~TCommandConsole() override;

  // Shows the command and runs it once the commands before it have ended.
  // Program, arguments, working folder and time limit are used.
  void Run(const TToolCommand& command);
  // Everything shown since the console was made.
  const QString& Text() const { return FConsoleText; }
  bool Busy() const { return m_process != nullptr; }

signals:
  void textChanged();
  // One command ended (or could not start).
  void commandFinished(const TToolResult& result);

private:
  void StartNext();
  void Append(const QString& text);
  void ReadOutput();
  void End(TToolResult result);

  QString FConsoleText;
  bool FConsoleCommandSent = false;
  std::deque<TToolCommand> m_queue;
  QProcess* m_process = nullptr;
  QTimer* m_timer = nullptr;
  TToolResult::Status m_endStatus = TToolResult::Status::Finished;
  QStringDecoder m_decoder{QStringDecoder::System};
};
