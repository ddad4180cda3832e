#pragma once
// HTML Tidy: its four configurations, and one run of it on a text in a
// private folder of its own.

#include "tools/toolprocess.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

enum class TTidyMode { Standard, Css2, Xhtml, Xml };

// The configuration lines of a mode, written to "tidy_config.txt".
QStringList TidyConfiguration(TTidyMode mode);
// Tidy's script tags rewritten to the program's attribute order (the XML
// mode also drops the xml:space attribute it adds there).
QString RewriteTidyScriptTags(QString text, TTidyMode mode);

inline const QString kTidyMustSaveText = QStringLiteral("\rThe file must be saved in order to use the tidy function.");
inline const QString kTidyMissingText = QStringLiteral("HTML Tidy (tidy.exe) could not be found!");

// The outcome of one run: the new text (only when Tidy produced one) and
// Tidy's message lines. A run that failed leaves `text` empty and says why.
struct TTidyResult {
  bool ok = false;
  QString text;
  QStringList messages;
  QString error;
};

// Runs Tidy on a text in a fresh private folder with the work files
// "tidy_output.htm", "tidy_config.txt" and "tidy_messages.txt"; the folder
// goes when the run ends. finished() comes once, queued.
class TTidyRun : public QObject {
  Q_OBJECT

public:
  static TTidyRun* Start(const QString& tidyProgram, const QString& text, TTidyMode mode, int timeoutMs,
                         QObject* parent = nullptr);
  ~TTidyRun() override;
  void Cancel();

signals:
  void finished(const TTidyResult& result);

private:
  TTidyRun(TTidyMode mode, QObject* parent);
  void Begin(const QString& tidyProgram, const QString& text, int timeoutMs);
  void Done(const TToolResult& run);
  void Fail(const QString& error);

  TTidyMode m_mode;
  std::unique_ptr<QTemporaryDir> m_folder;
  QString m_input;
  TToolProcess* m_process = nullptr;
};
