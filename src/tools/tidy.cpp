/*
 * Runs HTML Tidy on a document's text inside a fresh temporary folder and hands back either the
 * cleaned text or a reason. Start creates a TTidyRun, whose Begin writes the text and the mode's
 * configuration as work files, then launches Tidy through TToolProcess with that folder as its
 * working folder. Done reads the message and output files, judges how the run ended and rewrites
 * the script tags. Both the early failures in Begin and every ending in Done emit finished() once,
 * after which the object deletes itself.
 */
#include "tools/tidy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Tidy rewrites this file in place ("-m" together with "write-back: yes"), so it holds the input
// first and the result afterwards.
const QString kOutputName = QStringLiteral("tidy_output.htm");
const QString kConfigName = QStringLiteral("tidy_config.txt");
// Named both by the configuration's "error-file" line and by the "-f" argument.
const QString kMessagesName = QStringLiteral("tidy_messages.txt");

// Succeeds only when the file opened, every byte was written and the flush succeeded; a short
// write counts as a failure.
bool writeWhole(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

// Turns CRLF into LF and drops trailing empty lines, so "a\r\nb\r\n\r\n" gives ["a", "b"], and an
// empty text gives an empty list.
QStringList linesOf(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = text.split(QLatin1Char('\n'));
  while (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  return lines;
}

}  // namespace

QStringList TidyConfiguration(TTidyMode mode) {
  // The lines every mode shares come first, then the mode's own lines, then the shared tail.
  QStringList lines{QStringLiteral("quiet: yes"),         QStringLiteral("error-file: tidy_messages.txt"),
                    QStringLiteral("uppercase-attributes: no"), QStringLiteral("uppercase-tags: no"),
                    QStringLiteral("clean: yes"),         QStringLiteral("wrap: 0")};
  switch (mode) {
    case TTidyMode::Standard: break;
    case TTidyMode::Css2: lines << QStringLiteral("join-classes: yes") << QStringLiteral("join-styles: yes"); break;
    case TTidyMode::Xhtml: lines << QStringLiteral("output-xhtml: yes"); break;
    case TTidyMode::Xml:
      lines << QStringLiteral("output-xml: yes") << QStringLiteral("add-xml-space: no")
            << QStringLiteral("add-xml-decl: yes");
      break;
  }
  lines << QStringLiteral("break-before-br: yes") << QStringLiteral("tidy-mark: no") << QStringLiteral("doctype:auto")
        << QStringLiteral("fix-bad-comments: yes") << QStringLiteral("fix-uri: no")
        << QStringLiteral("indent-cdata:yes") << QStringLiteral("quote-ampersand: yes")
        << QStringLiteral("indent: auto") << QStringLiteral("markup: yes") << QStringLiteral("tab-size: 4")
        << QStringLiteral("indent-spaces: 4") << QStringLiteral("indent: auto")
        << QStringLiteral("indent-attributes: no") << QStringLiteral("write-back: yes")
        << QStringLiteral("fix-backslash: yes")
        // The work files are UTF-8 both ways, so no character is lost.
        << QStringLiteral("char-encoding: utf8");
  return lines;
}

QString RewriteTidyScriptTags(QString text, TTidyMode mode) {
  const QString wanted = QStringLiteral("<script type=\"text/javascript\" language=\"javascript\">");
  // Only these exact attribute strings are replaced; a script tag with any other attributes or
  // quoting stays as Tidy wrote it.
  if (mode == TTidyMode::Xml)
    text.replace(QStringLiteral("<script language=\"javascript\" type=\"text/javascript\" xml:space=\"preserve\">"),
                 wanted);
  text.replace(QStringLiteral("<script language=\"javascript\" type=\"text/javascript\">"), wanted);
  return text;
}

// ---------------------------------------------------------------- one run

TTidyRun::TTidyRun(TTidyMode mode, QObject* parent) : QObject(parent), m_mode(mode) {}

TTidyRun::~TTidyRun() = default;

TTidyRun* TTidyRun::Start(const QString& tidyProgram, const QString& text, TTidyMode mode, int timeoutMs,
                          QObject* parent) {
  // The run is parented to `parent` and deletes itself after finished().
  auto* run = new TTidyRun(mode, parent);
  // Begin may fail at once; Fail then queues finished(), so a caller that connects after Start
  // returns still receives it.
  run->Begin(tidyProgram, text, timeoutMs);
  return run;
}

void TTidyRun::Fail(const QString& error) {
  TTidyResult result;
  result.error = error;
  QMetaObject::invokeMethod(this, [this, result] {
    emit finished(result);
    deleteLater();
  }, Qt::QueuedConnection);
}

void TTidyRun::Begin(const QString& tidyProgram, const QString& text, int timeoutMs) {
  m_input = text;
  // QTemporaryDir fills in the XXXXXX part to make the name unique, and it removes the folder with
  // its files when m_folder is reset or destroyed.
  m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kestrix-tidy-XXXXXX"));
  if (!m_folder->isValid())
    return Fail(QStringLiteral("HTML Tidy: no private work folder could be made: ") + m_folder->errorString());
  const QString folder = m_folder->path() + QLatin1Char('/');
  const QByteArray config = TidyConfiguration(m_mode).join(QLatin1Char('\n')).toUtf8() + '\n';
  // The document text goes into the output file because Tidy rewrites that same file.
  if (!writeWhole(folder + kOutputName, text.toUtf8()) || !writeWhole(folder + kConfigName, config))
    return Fail(QStringLiteral("HTML Tidy: the work files could not be written in ") + folder);

  TToolCommand command;
  command.program = tidyProgram;
  // The file names are relative; the working folder set below makes them resolve inside the
  // private folder.
  command.arguments = {QStringLiteral("-f"), kMessagesName, QStringLiteral("-config"), kConfigName,
                       QStringLiteral("-m"), kOutputName};
  command.workingFolder = folder;
  command.timeoutMs = timeoutMs;
  // Tidy's messages go to the -f file, so Done never reads the process's own output.
  command.mergeChannels = true;
  m_process = TToolProcess::Start(command, this);
  // m_process is cleared first because TToolProcess deletes itself after finished(); Cancel then
  // finds no process.
  connect(m_process, &TToolProcess::finished, this, [this](const TToolResult& run) {
    m_process = nullptr;
    Done(run);
  });
}

// Only kills Tidy; the cancelled run still arrives through Done and comes back as an error.
void TTidyRun::Cancel() {
  if (m_process)
    m_process->Cancel();
}

void TTidyRun::Done(const TToolResult& run) {
  TTidyResult result;
  const QString folder = m_folder->path() + QLatin1Char('/');
  // The messages are read for every outcome, so a failed run still shows what Tidy wrote.
  QFile messages(folder + kMessagesName);
  if (messages.open(QIODevice::ReadOnly))
    result.messages = linesOf(QString::fromUtf8(messages.readAll()));
  // The checks run in this order: not started, an abnormal end (timeout, crash, cancel), exit code
  // above 1, then an unreadable or empty result; exit code 1 (warnings only) still succeeds.
  if (!run.started()) {
    result.error = run.error;
  } else if (run.status != TToolResult::Status::Finished) {
    result.error = run.error.isEmpty() ? QStringLiteral("HTML Tidy did not end normally.") : run.error;
  } else if (run.exitCode > 1) {
    // Tidy writes nothing back when it found errors.
    result.error = QStringLiteral("HTML Tidy found errors; the document is unchanged.");
  } else {
    QFile output(folder + kOutputName);
    if (!output.open(QIODevice::ReadOnly)) {
      result.error = QStringLiteral("HTML Tidy's result could not be read.");
    } else {
      const QString text = QString::fromUtf8(output.readAll());
      // An empty result is refused only for a non-empty input, so tidying an empty document
      // succeeds with empty text.
      if (text.isEmpty() && !m_input.isEmpty()) {
        result.error = QStringLiteral("HTML Tidy gave an empty result; the document is unchanged.");
      } else {
        result.ok = true;
        result.text = RewriteTidyScriptTags(text, m_mode);
      }
    }
  }
  // The work folder is removed before finished() is emitted.
  m_folder.reset();
  emit finished(result);
  deleteLater();
}
