#pragma once
// The run, preview, HTML Tidy and web-search commands on the main window's
// documents, the Debug panel's jumps and the detection of outside programs.
// Outside programs run asynchronously; their results come back to the
// document they were started for, if it is still open.

#include "tools/localhost.h"
#include "tools/previewfiles.h"
#include "tools/tidy.h"
#include "tools/websearch.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class IMainServices;
class QInputDialog;
class QMenu;
class QTemporaryDir;
class TDebugPanel;
class TMainChildForm;
class TPreviewPage;
class TToolProcess;
enum class TDocumentView;

// Where a run or preview is shown: the document's embedded browser or an
// outside browser.
struct TShowIn {
  bool embedded = true;
  TBrowser browser = TBrowser::IE;
  static TShowIn Embedded() { return {}; }
  static TShowIn Browser(TBrowser b) { return {false, b}; }
};

// The questions and messages of the tools; tests answer them.
struct TToolDialogs {
  std::function<void(QWidget* parent, const QString& text)> error;
  std::function<void(QWidget* parent, const QString& text)> information;
  // The run parameter box: the edited text, nothing on Cancel.
  std::function<std::optional<QString>(QWidget* parent, const QString& caption, const QString& prompt,
                                       const QString& text)>
      input;
};

inline const QString kNoBrowserText = QStringLiteral(
    "The selected browser could not found! \r\nIn order to show the output from the debugger you must specify the "
    "selected browser under the the preferences.");
inline const QString kNoInterpreterText = QStringLiteral(
    "The PHP compiler/debugger could not be found.\r\n\r\nPlease configure your preferences in order to "
    "compile/debug.");
inline const QString kNoSyntaxErrorText = QStringLiteral("No syntax error found!");
// The box that asks for one line of text, sized for its caption and text.
QInputDialog* NewInputBox(QWidget* parent, const QString& caption, const QString& prompt, const QString& text);

// What the user is told when the desktop could not open a file, folder or
// address.
QString DesktopOpenFailedText(const QString& target);

class TToolCommands : public QObject {
  Q_OBJECT

public:
  explicit TToolCommands(IMainServices& services, QObject* parent = nullptr);
  ~TToolCommands() override;

  static TToolDialogs& Dialogs();
  // The loaded project's server, when the project subsystem tells it.
  std::function<std::optional<TProjectServer>()> ProjectServer;
  // The limits of the interpreter's and Tidy's runs.
  int PhpTimeoutMs = 50000;
  int TidyTimeoutMs = 30000;

  // The Debug panel (made the first time it is needed).
  TDebugPanel* Panel();
  QWidget* CreatePanel(QWidget* parent);
  // A document window's preview page (made the first time it is shown).
  TPreviewPage* PreviewPageOf(TMainChildForm& form);

  // The document window's view buttons and their drop-down menus.
  void ViewClicked(TMainChildForm& form, TDocumentView view);
  void FillViewMenu(TMainChildForm& form, TDocumentView view, QMenu& menu);

  // "PHP Debug | Run" and its browser items.
  void btn_previewClick(TMainChildForm& form, TShowIn where);
  void RunDocument(TMainChildForm& form, bool withParameter, TShowIn where, std::function<void()> then = {});
  void CheckDocumentSyntax();
  // "Stop" of the Debug menu: ends the interpreter's run or check.
  void StopRun();
  bool Running() const;
  void PreviewDocument(TMainChildForm& form, TShowIn where);
  void LocalhostPreview(TMainChildForm& form, TShowIn where);
  void OpenLocalhostFolder();
  void RunTidy(TTidyMode mode);
  void WebSearch(TSearchEngine engine);
  void OpenPhpIni();
  void DetectPrograms();
  // Deletes the copies a run that ended abruptly left (see TOwnedFiles).
  void RemoveLeftCopies();

  void CompilerOutputJump(int row);
  void TidyMessageJump(int row);

  // Opens a file, folder or web address with the desktop's program; when
  // the desktop has none (or refuses), says so. False then.
  bool OpenWithDesktop(const QString& target);

  // The program of a setting (a path, or a name on PATH); empty when none runs.
  QString ProgramOf(const QString& setting) const;
  QString Interpreter() const;
  QString TidyProgram() const;
  bool BrowserAvailable(TBrowser browser) const { return !ProgramOf(BrowserSetting(browser)).isEmpty(); }
  int LocalhostCopyCounter() const { return FLocalhostCopyCounter; }
  bool Busy() const;

signals:
  // A run, check or Tidy run finished and its results are shown.
  void commandDone();

private:
  TOwnedFiles& Owned();
  // Ends the interpreter's run or check that a newer one replaces.
  void CancelPhpRun();
  QString PrivateFolder();
  bool WriteCopy(TMainChildForm& form, const QString& path);
  void ReportFailure(const QString& text);
  // The interpreter's messages in the run's output, into the PHP list.
  void ListInterpreterMessages(const QString& outputFile, const QString& documentPath);
  void ShowPanel(int page);
  void HidePanel();
  bool StartBrowser(TBrowser browser, const QStringList& arguments);
  void RegisterTemp(TMainChildForm* form, const QStringList& paths);
  void GoToLine(const QString& fileName, const QString& lineText);
  TMainChildForm* ActivateFile(const QString& fileName);

  IMainServices& m_services;
  QPointer<TDebugPanel> m_panel;
  std::unique_ptr<QTemporaryDir> m_privateFolder;
  QPointer<TToolProcess> m_phpRun;
  QPointer<TToolProcess> m_stoppedRun;  // the run the user stopped
  QPointer<TPreviewPage> m_runPage;     // the page that shows the run's busy sign
  QPointer<TTidyRun> m_tidyRun;
  int FLocalhostCopyCounter = 0;
  bool m_recordSet = false;
};
