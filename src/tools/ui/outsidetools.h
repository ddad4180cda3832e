#pragma once
// The outside tools of the main window: the documentation generator's
// wizard and console, the application manager and the outside FTP client,
// the Subversion commands, and the PHP manual with the other help files.

#include "tools/svn.h"
#include "tools/ui/webview.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class IMainServices;
class QDialog;
class QTimer;
class QWidget;
class TCommandConsole;
class TCommandRegistry;
class THelpWindow;
class TMainChildForm;
class TPhpManualPanel;
class TToolCommands;
class TWebView;
struct TPhpDocRequest;
struct TToolResult;

// The dialogs and questions of these tools; tests answer them.
struct TOutsideDialogs {
  // Shows a modal dialog; its result.
  std::function<int(QDialog& dialog)> exec;
  std::function<bool(QWidget* parent, const QString& text)> confirm;
  // The commit message; nothing on Cancel.
  std::function<std::optional<QString>(QWidget* parent)> commitMessage;
  // The user name and password a Subversion server asks for; nothing on
  // Cancel. `refused`: the last login given was not accepted.
  std::function<std::optional<TSvnLogin>(QWidget* parent, const QString& server, const QString& user, bool refused)>
      svnLogin;
  // A long text to read (a difference, a client's messages).
  std::function<void(QWidget* parent, const QString& caption, const QString& text)> showText;
  std::function<QStringList(QWidget* parent)> openFiles;
  std::function<QString(QWidget* parent, const QString& caption)> chooseFolder;
  std::function<QString(QWidget* parent)> openProgram;
};
TOutsideDialogs& OutsideDialogs();

inline const QString kNoFtpClientText = QStringLiteral(
    "The external FTP-client coud not found!\r\nIn order to execute the external FTP-client you must specify it "
    "under the preferences.");
QString PhpDocNoInterpreterText();
QString PhpDocNoScriptText();

class TOutsideTools : public QObject {
  Q_OBJECT

public:
  TOutsideTools(IMainServices& services, TToolCommands& tools, QObject* parent = nullptr);
  ~TOutsideTools() override;

  // What other subsystems know: the roots of the project and file
  // browsers, and the selected entry of the code library (by default the
  // selected node of the main window's tree "CodeLib").
  std::function<QString()> ProjectBrowserRoot;
  std::function<QString()> FileBrowserRoot;
  std::function<QString()> SelectedCodeLibEntry;
  // The documentation generator's time limit.
  int PhpDocTimeoutMs = 30 * 60 * 1000;
  // Subversion's limit counts from its last output: a long update that
  // still reports files goes on.
  int SvnTimeoutMs = 120000;

  // phpDocumentor.
  void btn_phpdocClick();
  void Generate(const TPhpDocRequest& request);
  TCommandConsole& Console();

  // Application manager and outside FTP client.
  void btn_application_managerClick();
  void btn_ftpClick();
  QString ApplicationsFile() const;

  // Subversion.
  void RunSvn(TSvnCommand command);

  // PHP manual and help files.
  void ShowPhpManualTopic(const QString& topic);
  void TopicItem(const QString& topic);
  void actPHPManual();
  void actPHPManualEx();
  void actLookup();
  void LookupFunction();
  void HelpFile(const QString& setting, const QString& book);
  void ItemHelpPHPClick();
  void TimerHelpTimer();
  TPhpManualPanel* ManualPanel();
  QWidget* CreateManualPanel(QWidget* parent);
  QString LookupWord() const;
  // The help files' books follow their settings.
  void UpdateHelpBooks();
  // The window of the outside display and of the other help files.
  THelpWindow* ExternalManual() const;

signals:
  // A Subversion command ended and its result was shown.
  void svnDone(const TToolResult& result);

private:
  struct SvnJob;
  void StartSvn(std::shared_ptr<SvnJob> job);
  void SvnFinished(std::shared_ptr<SvnJob> job, const TToolResult& result);
  // The open documents a command on `path` (a file, or a folder ending
  // with "/") works on.
  QList<TMainChildForm*> DocumentsBelow(const QString& path) const;

  bool ManualExists() const;
  // A manual file that is no compiled help file: said, and the
  // preferences opened at its page. True then.
  bool ManualUnreadable();
  QString ManualPath() const;
  void ShowManualNotice();
  void ShowManualPanel();
  void NavigateManual(const QString& innerPath, bool checkAfter);
  // The help window, made the first time, showing a page of a book.
  void ShowHelpWindow(const QString& book, const QUrl& page, const QString& title);

  IMainServices& m_services;
  TToolCommands& m_tools;
  TCommandConsole* m_console = nullptr;
  QPointer<TPhpManualPanel> m_manualPanel;
  QPointer<THelpWindow> m_externalManual;
  QTimer* TimerHelp = nullptr;
  QString m_watchedManual;
  // Logins given this session, by server; never written anywhere.
  QHash<QString, TSvnLogin> m_svnLogins;
};

// Declares the commands, menus and the "PHP Manual" panel of these tools.
TOutsideTools* RegisterOutsideTools(TCommandRegistry& registry, IMainServices& services, TToolCommands& tools);
// The help files' scheme, declared to the embedded browser before its first
// page (idempotent).
void RegisterHelpScheme();
