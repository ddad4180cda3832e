/*
 * Connects outside tools to the shell's command registry: the phpDocumentor wizard, which runs
 * through one shared console; the Application Manager and the FTP client, which are launched
 * detached; Subversion commands, which go either to a graphical client or to the command-line
 * client with login retries; and the PHP manual and other help files, shown in a docked panel or a
 * separate help window. RegisterOutsideTools creates one TOutsideTools parented to the tool
 * commands object, declares each command with a handler that calls back into it, and wraps the
 * Debug and Help panel factories. The prompts this file opens itself go through the OutsideDialogs
 * table of function objects, which is returned by reference so its entries can be swapped.
 * UpdateHelpBooks pushes the help-file settings into THelpBooks before any help address is built,
 * and a settings watcher repeats this and reopens the manual's index when the manual path or
 * language changes.
 */
#include "tools/ui/outsidetools.h"

#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "platform/commands/commandregistry.h"
#include "tools/console.h"
#include "tools/phpdoc.h"
#include "tools/phpmanual.h"
#include "tools/toolprocess.h"
#include "tools/ui/applicationmanager.h"
#include "tools/ui/debugpanel.h"
#include "tools/ui/helpwindow.h"
#include "tools/ui/phpdocwizard.h"
#include "tools/ui/phpmanualpanel.h"
#include "tools/ui/toolcommands.h"
#include "tools/ui/webpage.h"
#include "tools/ui/webview.h"
#include "platform/widgets/messagebox.h"

#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// Panel ids used both for registry.Panel declarations and for ShowPanel and PanelContent calls, so
// the two names must match what the shell registers.
const QString kPanelHelp = QStringLiteral("PanelHelp");
const QString kPanelDebug = QStringLiteral("PanelDebug");

// An unsaved new document or one with a non-local location fails this test, as does a local name
// whose file has since vanished or is not a regular file.
bool hasFileOnDisk(const TMainChildForm& form) {
  return form.Location().isLocal() && QFileInfo(form.FileName()).isFile();
}

// A dialog with one text field, for the commit message.
std::optional<QString> askCommitMessage(QWidget* parent) {
  // The dialog lives on the stack, and every widget created with it as parent is deleted when the
  // function returns. Cancel gives nullopt, while OK with an empty text gives an empty string,
  // which is still a value.
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("dlg_svn_commit"));
  dialog.setWindowTitle(QStringLiteral("Commit"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral("Message:"), &dialog));
  auto* message = new QPlainTextEdit(&dialog);
  message->setObjectName(QStringLiteral("edt_message"));
  message->setTabChangesFocus(true);
  layout->addWidget(message);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.resize(420, 220);
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return message->toPlainText();
}

// The login a Subversion server asks for; the password is typed masked.
std::optional<TSvnLogin> askSvnLogin(QWidget* parent, const QString& server, const QString& user, bool refused) {
  // The server name comes from svn's error output, so it is shown as plain text; with refused set,
  // the text adds a line saying the last login failed.
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("dlg_svn_login"));
  dialog.setWindowTitle(QStringLiteral("Subversion Login"));
  auto* layout = new QVBoxLayout(&dialog);
  QString text = server.isEmpty() ? QStringLiteral("The repository asks for a login.")
                                  : QStringLiteral("The server %1 asks for a login.").arg(server);
  if (refused)
    text += QStringLiteral("\nThe user name or password given was not accepted.");
  auto* label = new QLabel(text, &dialog);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* form = new QFormLayout;
  auto* name = new QLineEdit(user, &dialog);
  name->setObjectName(QStringLiteral("edt_username"));
  auto* password = new QLineEdit(&dialog);
  password->setObjectName(QStringLiteral("edt_password"));
  password->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("User name:"), name);
  form->addRow(QStringLiteral("Password:"), password);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  (user.isEmpty() ? name : password)->setFocus();
  dialog.resize(380, dialog.sizeHint().height());
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return TSvnLogin{name->text(), password->text()};
}

// A read-only, unwrapped, fixed-width view, so diff columns line up; the Close button carries the
// reject role, so it is wired to reject.
void showLongText(QWidget* parent, const QString& caption, const QString& text) {
  QDialog dialog(parent);
  dialog.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&dialog);
  auto* view = new QPlainTextEdit(text, &dialog);
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(view);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(640, 420);
  dialog.exec();
}

// Menu captions treat '&' as a mnemonic marker, so each one is doubled to show literally; for
// example "a&b" becomes "a&&b".
QString captionText(QString text) {
  return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

TOutsideDialogs& OutsideDialogs() {
  // Built once on the first call. The positional initializer follows the member order of
  // TOutsideDialogs: exec, confirm, commitMessage, svnLogin, showText, then three file and folder
  // pickers.
  static TOutsideDialogs dialogs{
      [](QDialog& dialog) { return dialog.exec(); },
      [](QWidget* parent, const QString& text) {
        return PlainMessageBox(parent, QMessageBox::Question, text,
                               QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
      },
      askCommitMessage,
      askSvnLogin,
      showLongText,
      [](QWidget* parent) {
        return QFileDialog::getOpenFileNames(
            parent, QStringLiteral("Open"), QString(),
            QStringLiteral("PHP Files (*.php *.php3 *.php4 *.php5 *.phtml *.inc);;All Files (*)"));
      },
      [](QWidget* parent, const QString& caption) { return QFileDialog::getExistingDirectory(parent, caption); },
      // "*.*" would hide programs without a dot in their names.
      [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), QString(), QStringLiteral("All Files (*)"));
      }};
  return dialogs;
}

QString PhpDocNoInterpreterText() {
  return QStringLiteral(
      "The phpDocumentor Wizard requires the PHP Interpreter from the \"PHP\" package available for free at "
      "https://www.php.net/.\r\n\r\nYou must download and install this package in order to use the phpDocumentor "
      "Wizard.\r\n\r\nIn the Preferences -> Debug & Preview, enter the path where the PHP Interpreter from the "
      "\"PHP\" package is located.");
}

QString PhpDocNoScriptText() {
  return QStringLiteral(
      "The phpDocumentor Wizard requires the file \"phpdoc.bat\" form the \"phpDocumentor\" package available for "
      "free at https://www.phpdoc.org/.\r\n\r\nYou must download and unzip this package in order to use the "
      "phpDocumentor Wizard.\r\n\r\nIn the Preferences -> Integrations, enter the path where the file "
      "\"phpdoc.bat\" from the \"phpDocumentor\" package is located.");
}

// The help timer is single-shot at 250 ms. NavigateManual starts it when asked to check, and
// TimerHelpTimer then decides whether the panel's error notice shows.
TOutsideTools::TOutsideTools(IMainServices& services, TToolCommands& tools, QObject* parent)
    : QObject(parent), m_services(services), m_tools(tools) {
  TimerHelp = new QTimer(this);
  TimerHelp->setObjectName(QStringLiteral("TimerHelp"));
  TimerHelp->setSingleShot(true);
  TimerHelp->setInterval(250);
  connect(TimerHelp, &QTimer::timeout, this, [this] { TimerHelpTimer(); });
}

TOutsideTools::~TOutsideTools() {
  // The help window is created with no parent (see ShowHelpWindow), so the Qt object tree never
  // deletes it and it is freed here.
  if (m_externalManual)
    delete m_externalManual;
}

// ---------------------------------------------------------------- phpDocumentor

TCommandConsole& TOutsideTools::Console() {
  // Created on first use and parented to this object. Generate and the Debug panel factory both
  // take the console from here, so they share one console.
  if (!m_console)
    m_console = new TCommandConsole(this);
  return *m_console;
}

// Each precondition is checked in turn, first the interpreter and then the phpdoc script setting.
// A failure shows its message, opens the matching preferences page and stops before the wizard
// appears.
void TOutsideTools::btn_phpdocClick() {
  QWidget* window = m_services.MainWindow();
  if (m_tools.Interpreter().isEmpty()) {
    TToolCommands::Dialogs().error(window, PhpDocNoInterpreterText());
    m_services.ShowPreferences(QStringLiteral("debug"));
    return;
  }
  if (!QFileInfo(m_services.SettingText(QStringLiteral("edt_documentation"))).isFile()) {
    TToolCommands::Dialogs().error(window, PhpDocNoScriptText());
    m_services.ShowPreferences(QStringLiteral("integration"));
    return;
  }
  Tdlg_phpdoc dialog(window);
  dialog.onGenerate = [this](const TPhpDocRequest& request) { Generate(request); };
  OutsideDialogs().exec(dialog);
}

void TOutsideTools::Generate(const TPhpDocRequest& request) {
  TToolCommand command;
  // The interpreter runs the script that PhpDocScript derives from the configured phpdoc path,
  // with the wizard's output folder as working folder.
  command.program = m_tools.Interpreter();
  command.arguments =
      PhpDocArguments(request, PhpDocScript(m_services.SettingText(QStringLiteral("edt_documentation"))));
  command.workingFolder = request.outputFolder;
  command.timeoutMs = PhpDocTimeoutMs;

  m_services.ShowPanel(kPanelDebug);
  TDebugPanel* panel = m_tools.Panel();
  panel->SelectPage(TDebugPanel::PagePhpDoc);
  // A console view may already be there, added by the Debug panel factory wrapper in
  // RegisterOutsideTools, so a second one is added only when none is found.
  if (!panel->PhpDocPage()->findChild<TPhpDocConsoleView*>())
    panel->PhpDocPage()->layout()->addWidget(new TPhpDocConsoleView(Console(), panel->PhpDocPage()));
  Console().Run(command);

  // The folder is opened only if it already exists as a directory when Run has returned.
  if (request.openOutput && QFileInfo(request.outputFolder).isDir())
    m_tools.OpenWithDesktop(request.outputFolder);
}

// ---------------------------------------------------------------- applications

QString TOutsideTools::ApplicationsFile() const {
  // The data folder is joined with no separator added, so it is expected to end in one.
  return m_services.UserDataFolder() + QStringLiteral("applications.xml");
}

void TOutsideTools::btn_application_managerClick() {
  QString activeFile;
  // The dialog gets the active file only when it is saved locally on disk; otherwise it gets an
  // empty string.
  if (TMainChildForm* form = m_services.ActiveDocument(); form && hasFileOnDisk(*form))
    activeFile = form->FileName();
  Tdlg_application dialog(ApplicationsFile(), activeFile, m_services.MainWindow());
  dialog.onRun = [this](const QString& program, const QStringList& arguments) {
    const TLaunchResult launched = StartDetached(program, arguments);
    if (!launched.ok)
      m_services.ShowStatusMessage(launched.error);
  };
  dialog.onSaveFailed = [this, &dialog](const QString& error) { TToolCommands::Dialogs().error(&dialog, error); };
  // Said once per run and file: the list stays empty and the file as it is
  // until the user changes the list.
  static QSet<QString> reported;
  if (!dialog.LoadError().isEmpty() && !reported.contains(ApplicationsFile())) {
    reported.insert(ApplicationsFile());
    TToolCommands::Dialogs().error(m_services.MainWindow(),
                                   dialog.LoadError() + QStringLiteral("\n\nThe list is shown empty; the file is kept "
                                                                       "as \"applications.xml.bak\" when the list "
                                                                       "is next changed."));
  }
  OutsideDialogs().exec(dialog);
}

void TOutsideTools::btn_ftpClick() {
  // The configured FTP program must be an existing file; it is started detached with no arguments,
  // and a launch failure only reaches the status bar.
  const QString program = m_services.SettingText(QStringLiteral("edt_ftp"));
  if (!QFileInfo(program).isFile()) {
    TToolCommands::Dialogs().error(m_services.MainWindow(), kNoFtpClientText);
    m_services.ShowPreferences(QStringLiteral("integration"));
    return;
  }
  const TLaunchResult launched = StartDetached(program, {});
  if (!launched.ok)
    m_services.ShowStatusMessage(launched.error);
}

// ---------------------------------------------------------------- Subversion

struct TOutsideTools::SvnJob {
  TSvnCommand command;
  QString program;
  QString path;
  QString message;
  QString server;  // known once a server asked for a login
  std::optional<TSvnLogin> login;
};

// The flow is as follows: the active document must be saved; folder commands pick their folder
// from the settings; the client program is resolved; graphical clients are launched detached with
// their own arguments; and the command-line client gets a message, saves and confirmation as
// needed before StartSvn.
void TOutsideTools::RunSvn(TSvnCommand command) {
  TMainChildForm* form = m_services.ActiveDocument();
  if (!form)
    return;
  QWidget* window = m_services.MainWindow();
  if (!hasFileOnDisk(*form)) {
    TToolCommands::Dialogs().error(window, kSvnMustSaveText);
    // The save result is not used: the command stops here either way, and the user runs it again
    // once the file is saved.
    form->actSave();
    return;
  }
  QString path = form->FileName();
  if (SvnUsesFolder(command)) {
    const TProjectInfo project = m_services.CurrentProject();
    const TSvnPlaces places{form->FileName(), project.loaded, project.rootFolder,
                            ProjectBrowserRoot ? ProjectBrowserRoot() : QString(),
                            FileBrowserRoot ? FileBrowserRoot() : QString()};
    // The first checked radio button wins in this order, and with none checked the choice is None.
    const TSvnFolderChoice choice =
        m_services.SettingChecked(QStringLiteral("rbSvnFile"))             ? TSvnFolderChoice::File
        : m_services.SettingChecked(QStringLiteral("rbSvnProjectRoot"))    ? TSvnFolderChoice::ProjectRoot
        : m_services.SettingChecked(QStringLiteral("rbSvnProjectBrowser")) ? TSvnFolderChoice::ProjectBrowser
        : m_services.SettingChecked(QStringLiteral("rbSvnFileBrowser"))    ? TSvnFolderChoice::FileBrowser
                                                                          : TSvnFolderChoice::None;
    path = SvnChosenFolder(choice, places);
    // No folder (no project loaded, a browser without a root): an empty path
    // would make the client work on whatever folder it starts in.
    if (path.isEmpty())
      return;
  }
  // An empty result means the configured client could not be resolved to a program.
  const QString program = ResolveProgram(m_services.SettingText(QStringLiteral("edtSvnPath")).trimmed());
  if (program.isEmpty()) {
    TToolCommands::Dialogs().error(window, kSvnNotFoundText);
    return;
  }
  const TSvnClient client = SvnClientOf(program);
  if (client != TSvnClient::CommandLine) {
    const TLaunchResult launched = StartDetached(program, SvnArguments(client, command, path));
    if (!launched.ok)
      m_services.ShowStatusMessage(launched.error);
    return;
  }

  auto job = std::make_shared<SvnJob>();
  job->command = command;
  job->program = program;
  job->path = path;
  // A commit message is asked for only where SvnAsksForMessage says the client and command take
  // one; cancelling the message dialog ends the whole command.
  if (SvnAsksForMessage(client, command)) {
    const std::optional<QString> typed = OutsideDialogs().commitMessage(window);
    if (!typed)
      return;
    job->message = *typed;
    // The revision is to hold what the user sees: unsaved edits are saved
    // first, and a save that fails commits nothing.
    for (TMainChildForm* document : DocumentsBelow(command == TSvnCommand::Commit ? path : form->FileName())) {
      if (document->EditMemo()->isModified() && !document->actSave())
        return;
    }
  }
  // The graphical clients ask before they revert; the command line does not.
  if (command == TSvnCommand::Revert &&
      !OutsideDialogs().confirm(window, QStringLiteral("Revert the local changes of %1?").arg(path)))
    return;
  StartSvn(job);
}

// A path ending in '/' is a folder and matches every local document whose file name starts with
// it; any other path matches only itself. For example, "/w/p/" matches "/w/p/a.php" and
// "/w/p/s/b.php", but "/w/p" matches only a document named "/w/p". The comparison is
// case-sensitive.
QList<TMainChildForm*> TOutsideTools::DocumentsBelow(const QString& path) const {
  QList<TMainChildForm*> documents;
  for (TMainChildForm* document : m_services.DocumentWindows()) {
    const QString file = document->FileName();
    if (document->Location().isLocal() && (path.endsWith(QLatin1Char('/')) ? file.startsWith(path) : file == path))
      documents << document;
  }
  return documents;
}

// Each call starts a new process for the same job, so a retry after a login repeats the full
// command with the login added to the arguments.
void TOutsideTools::StartSvn(std::shared_ptr<SvnJob> job) {
  TToolCommand run;
  run.program = job->program;
  run.arguments = SvnArguments(TSvnClient::CommandLine, job->command, job->path, job->message,
                               job->login ? &*job->login : nullptr);
  // The password is written to the process input rather than the argument list.
  if (job->login)
    run.inputData = job->login->password.toUtf8();
  // The client runs from the parent folder of the target path.
  run.workingFolder = QFileInfo(job->path).absolutePath();
  run.timeoutMs = SvnTimeoutMs;
  run.timeoutWhileSilent = true;
  // Output and error streams stay separate, because SvnFinished reads the error stream alone to
  // detect a login request and to find the server name.
  run.mergeChannels = false;
  TToolProcess* process = TToolProcess::Start(run, this);
  connect(process, &TToolProcess::finished, this, [this, job](const TToolResult& result) { SvnFinished(job, result); });
}

// The retry works as follows. After a first failure without a login, refused is false, the server
// is parsed, and a login stored for that server is reused; otherwise the user is asked. After a
// failure with a login, refused is true, the stored login for the server is dropped, and the
// dialog opens again with the last user name and a notice. Cancelling falls through to the error
// report below.
void TOutsideTools::SvnFinished(std::shared_ptr<SvnJob> job, const TToolResult& result) {
  QWidget* window = m_services.MainWindow();
  const QString caption = QStringLiteral("svn ") + SvnVerb(job->command);
  if (result.started() && result.finishedNormally() && result.exitCode != 0 && SvnNeedsLogin(result.errorOutput)) {
    // The server wants a login: the one given this session for it, else
    // the user's. The password reaches svn through its input only.
    const bool refused = job->login.has_value();
    if (job->server.isEmpty())
      job->server = SvnServerOf(result.errorOutput);
    if (refused)
      m_svnLogins.remove(job->server);
    std::optional<TSvnLogin> login;
    // With no server name parsed, nothing can be looked up, so the user is always asked.
    if (!refused && !job->server.isEmpty() && m_svnLogins.contains(job->server))
      login = m_svnLogins.value(job->server);
    else
      login = OutsideDialogs().svnLogin(window, job->server, job->login ? job->login->user : QString(), refused);
    if (login) {
      job->login = login;
      StartSvn(job);
      return;
    }
  }
  // Both streams are decoded with the local 8-bit codec and trimmed before they are shown.
  const QString output = QString::fromLocal8Bit(result.output).trimmed();
  const QString errors = QString::fromLocal8Bit(result.errorOutput).trimmed();
  if (!result.started()) {
    TToolCommands::Dialogs().error(window, result.error);
  } else if (!result.finishedNormally() || result.exitCode != 0) {
    // The error stream is preferred, and the output is used only when the error stream is empty; a
    // process error text, if any, goes first.
    QString text = errors.isEmpty() ? output : errors;
    if (!result.error.isEmpty())
      text = result.error + QLatin1Char('\n') + text;
    if (result.status == TToolResult::Status::TimedOut)
      text += QStringLiteral("\nThe working copy may be left locked; \"svn cleanup\" releases it.");
    TToolCommands::Dialogs().error(window, caption + QStringLiteral(" failed:\n") + text.trimmed());
  } else {
    // A login is remembered in memory for its server only after a run that used it succeeds, and
    // only when the server name is known.
    if (job->login && !job->server.isEmpty())
      m_svnLogins.insert(job->server, *job->login);
    if (job->command == TSvnCommand::Diff) {
      if (output.isEmpty())
        m_services.ShowStatusMessage(QStringLiteral("No local changes."));
      else
        OutsideDialogs().showText(window, QStringLiteral("Diff/Merge File..."), output);
    } else {
      // For other commands, the last non-empty output line becomes the status message, or "svn
      // <verb>: done." when there was no output.
      const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
      m_services.ShowStatusMessage(lines.isEmpty() ? caption + QStringLiteral(": done.") : lines.last().trimmed());
    }
  }
  // What an update or revert changed on disk shows at once in the open
  // documents (also after a failure part-way through).
  if (result.started() && (job->command == TSvnCommand::Update || job->command == TSvnCommand::UpdateFile ||
                           job->command == TSvnCommand::Revert)) {
    for (TMainChildForm* document : DocumentsBelow(job->path))
      document->ReloadChangedFile();
  }
  emit svnDone(result);
}

// ---------------------------------------------------------------- PHP manual

QString TOutsideTools::ManualPath() const {
  // The manual's file path, read from the settings each time.
  return m_services.SettingText(QStringLiteral("edtHelpPHP"));
}

bool TOutsideTools::ManualExists() const {
  return QFileInfo(ManualPath()).isFile();
}

// Maps each help book name to its configured file. The PEAR help is the "xml" book and reads the
// edtHelpXML setting.
void TOutsideTools::UpdateHelpBooks() {
  THelpBooks& books = THelpBooks::Instance();
  books.SetBook(kBookPhp, ManualPath());
  const struct {
    const char* setting;
    const char* book;
  } files[] = {{"edtHelpHTML", "html"}, {"edtHelpCSS", "css"}, {"edtHelpXML", "xml"}, {"edtHelpSQL", "sql"}};
  for (const auto& f : files)
    books.SetBook(QString::fromLatin1(f.book), m_services.SettingText(QString::fromLatin1(f.setting)));
}

// Idempotent: a panel that already exists is returned whatever parent is passed. The panel reports
// an empty topic to mean "open the manual preferences".
QWidget* TOutsideTools::CreateManualPanel(QWidget* parent) {
  if (m_manualPanel)
    return m_manualPanel;
  m_manualPanel = new TPhpManualPanel(parent);
  m_manualPanel->onTopic = [this](const QString& topic) {
    if (topic.isEmpty())
      m_services.ShowPreferences(QStringLiteral("php manual"));
    else
      TopicItem(topic);
  };
  // Part of the items follow the manual's presence.
  connect(m_manualPanel->Navigation(), &QMenu::aboutToShow, this, [this] {
    for (QAction* action : m_manualPanel->Navigation()->actions()) {
      if (!action->isSeparator() && action->objectName() != QLatin1String("btn_phpmanual_configure"))
        action->setEnabled(ManualExists());
    }
  });
  return m_manualPanel;
}

// Asking the shell for the Help panel's content is meant to run the factory registered below,
// which sets m_manualPanel. If it still is not set, the panel is built with the main window as
// parent.
TPhpManualPanel* TOutsideTools::ManualPanel() {
  if (!m_manualPanel)
    m_services.PanelContent(kPanelHelp);
  if (!m_manualPanel)
    CreateManualPanel(m_services.MainWindow());
  return m_manualPanel;
}

void TOutsideTools::ShowManualPanel() {
  m_services.ShowPanel(kPanelHelp);
  // A panel shown beside others of its side may come out a few pixels
  // high; the page needs room.
  QPointer<TPhpManualPanel> panel = ManualPanel();
  // The zero-delay shot lets the dock layout settle before the height is measured, and the
  // QPointer covers a panel deleted meanwhile. For example, a panel 40 pixels high in a 900-pixel
  // window has its dock resized to 450.
  QTimer::singleShot(0, this, [panel] {
    if (!panel || panel->height() >= 150)
      return;
    QWidget* dock = panel->parentWidget();
    while (dock && !qobject_cast<QDockWidget*>(dock))
      dock = dock->parentWidget();
    auto* window = dock ? qobject_cast<QMainWindow*>(dock->parentWidget()) : nullptr;
    if (window)
      window->resizeDocks({static_cast<QDockWidget*>(dock)}, {window->height() / 2}, Qt::Vertical);
  });
}

void TOutsideTools::ShowManualNotice() {
  Tdlg_config_phpmanual notice(m_services.MainWindow());
  notice.onLink = [this](const QString& address) { m_tools.OpenWithDesktop(address); };
  // "Configure Now" leads to the preferences; Escape only closes.
  if (OutsideDialogs().exec(notice) == QDialog::Accepted)
    m_services.ShowPreferences(QStringLiteral("php manual"));
}

// Returns true, after the error and the preferences, only when the manual exists but is not a CHM
// file. A missing manual returns false, so callers test for existence separately.
bool TOutsideTools::ManualUnreadable() {
  if (!ManualExists() || IsChmFile(ManualPath()))
    return false;
  TToolCommands::Dialogs().error(m_services.MainWindow(), ManualUnreadableText(ManualPath()));
  m_services.ShowPreferences(QStringLiteral("php manual"));
  return true;
}

// Books are refreshed first so the address reflects the current settings. With checkAfter, the
// timer later shows the panel's error notice when the requested address is the blank page.
void TOutsideTools::NavigateManual(const QString& innerPath, bool checkAfter) {
  UpdateHelpBooks();
  // A topic the manual lacks ends on a blank page, which the check reads.
  const QUrl url = THelpBooks::Instance().Contains(kBookPhp, innerPath) ? HelpUrl(kBookPhp, innerPath)
                                                                         : QUrl(QStringLiteral("about:blank"));
  ManualPanel()->Navigate(url);
  if (checkAfter)
    TimerHelp->start();
}

void TOutsideTools::ShowPhpManualTopic(const QString& topic) {
  // Unlike the look-up actions, a manual that ManualMissingForTopics reports as missing does not
  // stop here: the notice is shown and the panel still opens and navigates.
  if (ManualMissingForTopics(ManualPath()))
    ShowManualNotice();
  else if (ManualUnreadable())
    return;
  ShowManualPanel();
  NavigateManual(ManualTopicPath(topic, m_services.SettingText(QStringLiteral("selPHPLanguage")),
                                 m_services.SettingChecked(QStringLiteral("chk_extended_phpmanual"))),
                 false);
}

// Does nothing without a manual file. The unreadable check is skipped when the manual counts as
// missing for topics, in which case ShowPhpManualTopic shows its notice instead.
void TOutsideTools::TopicItem(const QString& topic) {
  if (!ManualExists())
    return;
  if (!ManualMissingForTopics(ManualPath()) && ManualUnreadable())
    return;
  ShowPhpManualTopic(topic);
  ShowManualPanel();
}

QString TOutsideTools::LookupWord() const {
  TMainChildForm* form = m_services.ActiveDocument();
  if (!form)
    return {};
  TEditMemo* editor = form->EditMemo();
  // A selection takes priority over the word at the caret; with no active document, the result is
  // empty.
  return editor->selAvail() ? editor->selText() : editor->wordAtCaret();
}

void TOutsideTools::actPHPManual() {
  if (!ManualExists()) {
    ShowManualNotice();
    return;
  }
  if (ManualUnreadable())
    return;
  ShowManualPanel();
  // Unlike topic navigation, the look-up checks afterwards, so a function the manual lacks shows
  // the panel's error notice.
  NavigateManual(ManualFunctionPath(LookupWord(), m_services.SettingText(QStringLiteral("selPHPLanguage")),
                                    m_services.SettingChecked(QStringLiteral("chk_extended_phpmanual"))),
                 true);
}

void TOutsideTools::actPHPManualEx() {
  if (!ManualExists()) {
    ShowManualNotice();
    return;
  }
  if (ManualUnreadable())
    return;
  // The manual's own window stands in for the system's help viewer.
  UpdateHelpBooks();
  // The same look-up as actPHPManual, but the page opens in the separate help window, and there is
  // no blank-page check.
  const QString inner = ManualFunctionPath(LookupWord(), m_services.SettingText(QStringLiteral("selPHPLanguage")),
                                           m_services.SettingChecked(QStringLiteral("chk_extended_phpmanual")));
  ShowHelpWindow(kBookPhp,
                 THelpBooks::Instance().Contains(kBookPhp, inner) ? HelpUrl(kBookPhp, inner)
                                                                   : QUrl(QStringLiteral("about:blank")),
                 QStringLiteral("PHP Manual"));
}

THelpWindow* TOutsideTools::ExternalManual() const {
  return m_externalManual;
}

// One top-level help window is reused for every book; each call replaces its title and book and
// brings it to the front.
void TOutsideTools::ShowHelpWindow(const QString& book, const QUrl& page, const QString& title) {
  if (!m_externalManual) {
    m_externalManual = new THelpWindow;
    m_externalManual->setObjectName(QStringLiteral("ExternalPhpManual"));
  }
  m_externalManual->setWindowTitle(title);
  m_externalManual->ShowBook(book, page);
  m_externalManual->show();
  m_externalManual->raise();
}

void TOutsideTools::actLookup() {
  if (!ManualExists()) {
    ShowManualNotice();
    return;
  }
  if (ManualUnreadable())
    return;
  ShowManualPanel();
  QString name;
  // The code library hook is used when set; otherwise the first selected item of the main window's
  // "CodeLib" tree gives the name.
  if (SelectedCodeLibEntry) {
    name = SelectedCodeLibEntry();
  } else if (auto* tree = m_services.MainWindow()->findChild<QTreeWidget*>(QStringLiteral("CodeLib"))) {
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    if (!selected.isEmpty())
      name = selected.first()->text(0);
  }
  // The panel has already been shown, so an empty name leaves it open on its current page.
  if (name.isEmpty())
    return;
  NavigateManual(ManualFunctionPath(name, m_services.SettingText(QStringLiteral("selPHPLanguage")),
                                    m_services.SettingChecked(QStringLiteral("chk_extended_phpmanual"))),
                 false);
}

void TOutsideTools::LookupFunction() {
  // The display setting picks the separate help window over the docked panel.
  if (m_services.SettingChecked(QStringLiteral("rb_phpmanual_display_external")))
    actPHPManualEx();
  else
    actPHPManual();
}

void TOutsideTools::TimerHelpTimer() {
  TimerHelp->stop();
  if (!m_manualPanel)
    return;
  // The check uses the address the panel was asked for, not the one it shows, so a missing topic
  // is caught even while loading.
  m_manualPanel->PanelError()->setVisible(m_manualPanel->Requested().toString().contains(QLatin1String("about:blank")));
}

// Three outcomes: an empty setting shows an error and opens the preferences; a path that is set
// but missing does nothing; and a non-CHM file goes to the desktop. A CHM file opens in the help
// window at the book's default topic, titled with its file name.
void TOutsideTools::HelpFile(const QString& setting, const QString& book) {
  const QString path = m_services.SettingText(setting);
  if (path.isEmpty()) {
    TToolCommands::Dialogs().error(m_services.MainWindow(), kNoHelpFileText);
    m_services.ShowPreferences(QStringLiteral("php manual"));
    return;
  }
  if (!QFileInfo(path).isFile())
    return;
  if (!IsChmFile(path)) {
    m_tools.OpenWithDesktop(path);
    return;
  }
  UpdateHelpBooks();
  ShowHelpWindow(book, HelpUrl(book, THelpBooks::Instance().DefaultTopic(book)), QFileInfo(path).fileName());
}

void TOutsideTools::ItemHelpPHPClick() {
  // An empty or missing manual path is reported here; HelpFile alone would stay silent on a path
  // that is set but missing.
  if (ManualPath().isEmpty() || !ManualExists()) {
    TToolCommands::Dialogs().error(m_services.MainWindow(), kNoHelpFileText);
    m_services.ShowPreferences(QStringLiteral("php manual"));
    return;
  }
  HelpFile(QStringLiteral("edtHelpPHP"), kBookPhp);
}

// ---------------------------------------------------------------- registration

void RegisterHelpScheme() {
  // The static const guard makes AddScheme run once per process, even if registration happens
  // again. Each request of the help scheme is answered from THelpBooks.
  static const bool registered = TWebView::AddScheme(kHelpScheme.toLatin1(), [](const QUrl& url) {
    const THelpReply reply = THelpBooks::Instance().Serve(url);
    return TWebReply{reply.found, reply.mimeType, reply.data};
  });
  Q_UNUSED(registered);
}

namespace {

// A linear scan of the menu's entries by command id.
bool hasEntry(const TCommandRegistry& registry, const QString& menu, const QString& id) {
  for (const TEntry& entry : registry.MenuEntries(menu)) {
    if (entry.id == id)
      return true;
  }
  return false;
}

// Caption and shortcut are set only when still empty, so values given earlier, such as by the
// shell's own table, are kept; the scope is always overwritten. The command is returned for
// chaining.
TCommand& declare(TCommandRegistry& registry, const QString& id, const QString& caption, TCommandScope scope,
                  const QKeySequence& key = {}) {
  TCommand& command = registry.Command(id);
  if (command.Caption().isEmpty())
    command.SetCaption(caption);
  if (command.DefaultShortcut().isEmpty() && !key.isEmpty())
    command.SetDefaultShortcut(key);
  command.SetScope(scope);
  return command;
}

// Menu items are added only once, so running registration again does not duplicate them.
void place(TCommandRegistry& registry, const QString& menu, const QString& id, int order) {
  if (!hasEntry(registry, menu, id))
    registry.AddMenuItem(menu, id, order);
}

// The handlers capture services, registry and tools by reference, so these objects must outlive
// the registered commands.
void RegisterManualCommands(TCommandRegistry& registry, IMainServices& services, TOutsideTools& tools) {
  const QString menu = QStringLiteral("itemMenu_phpmanual");
  TMenuDecl& decl = registry.Menu(menu);
  if (decl.caption.isEmpty())
    decl.caption = QStringLiteral("PHP");
  if (!hasEntry(registry, QStringLiteral("MenuItemHelpManuals"), menu))
    registry.AddSubMenu(QStringLiteral("MenuItemHelpManuals"), menu, 0);

  // Update hook shared by the topic commands: each is enabled only while the manual path names an
  // existing file.
  auto manualExists = [&services](TCommand& command) {
    command.SetEnabled(QFileInfo(services.SettingText(QStringLiteral("edtHelpPHP"))).isFile());
  };
  declare(registry, QStringLiteral("ItemHelpPHP"), QStringLiteral("&PHP Manual..."), TCommandScope::Global)
      .SetHandler([&tools] { tools.ItemHelpPHPClick(); });
  declare(registry, QStringLiteral("MenuItemHelpSearchPHP"), QStringLiteral("Lookup Function"),
          TCommandScope::Document, QKeySequence(Qt::Key_F1))
      .SetHandler([&tools] { tools.LookupFunction(); })
      .SetUpdate([&tools](TCommand& command) {
        // For example, with "str_replace" at the caret, the caption reads "str_replace » PHP
        // Manual".
        command.SetCaption(captionText(tools.LookupWord()) + QStringLiteral(" \u00bb PHP Manual"));
      });
  const struct {
    const char* id;
    const char* caption;
    const char* topic;
  } topics[] = {{"MenuItemHelpSearchPHPTOC", "Table of Contents", "index"},
                {"MenuItemHelpSearchPHPGettingStarted", "Getting Started", "getting-started"},
                {"MenuItemHelpSearchPHPIndex", "Function Reference", "funcref"},
                {"MenuItemHelpSearchPHPLanguageRef", "Language Reference", "langref"}};
  for (const auto& t : topics) {
    const QString topic = QString::fromLatin1(t.topic);
    // The shell's table may have given the first one another caption.
    declare(registry, QString::fromLatin1(t.id), QString(), TCommandScope::Global)
        .SetCaption(QString::fromLatin1(t.caption))
        .SetHandler([&tools, topic] { tools.TopicItem(topic); })
        .SetUpdate(manualExists);
  }
  declare(registry, QStringLiteral("btn_phpmanual_configure"), QStringLiteral("Configure PHP Manual..."),
          TCommandScope::Global)
      .SetHandler([&services] { services.ShowPreferences(QStringLiteral("php manual")); });
  // Order steps of 10 give the manual item 10, a separator 20, the look-up 30, a separator 40, the
  // four topics 50 to 80, a separator 90, and configure 100.
  int order = 0;
  place(registry, menu, QStringLiteral("ItemHelpPHP"), order += 10);
  registry.AddMenuSeparator(menu, order += 10);
  place(registry, menu, QStringLiteral("MenuItemHelpSearchPHP"), order += 10);
  registry.AddMenuSeparator(menu, order += 10);
  for (const auto& t : topics)
    place(registry, menu, QString::fromLatin1(t.id), order += 10);
  registry.AddMenuSeparator(menu, order += 10);
  place(registry, menu, QStringLiteral("btn_phpmanual_configure"), order += 10);

  // The Help menu names the word the look-up would take.
  registry.Menu(QStringLiteral("Menu_Help")).popupHooks.push_back([&services, &registry, &tools](QMenu&) {
    if (services.ActiveDocument())
      registry.Command(QStringLiteral("MenuItemHelpSearchPHP"))
          .SetCaption(QStringLiteral("Lookup function: \"") + captionText(tools.LookupWord()) +
                      QStringLiteral("\" in the PHP manual"));
  });

  // The document windows' "Help" item and the look-up actions.
  declare(registry, QStringLiteral("aPHPManual"), QStringLiteral("PHP Manual"), TCommandScope::Document)
      .SetHandler([&tools] { tools.LookupFunction(); });
  declare(registry, QStringLiteral("actPHPManual"), QStringLiteral("PHP Manual"), TCommandScope::Document)
      .SetHandler([&tools] { tools.actPHPManual(); });
  declare(registry, QStringLiteral("actPHPManualEx"), QStringLiteral("PHP Manual"), TCommandScope::Document)
      .SetHandler([&tools] { tools.actPHPManualEx(); });
  declare(registry, QStringLiteral("actLookup"), QStringLiteral("PHP manual"), TCommandScope::Global)
      .SetHandler([&tools] { tools.actLookup(); });

  // The PEAR item reads the edtHelpXML setting and opens the "xml" book.
  const struct {
    const char* id;
    const char* setting;
    const char* book;
  } files[] = {{"MenuItemHelpHTML", "edtHelpHTML", "html"},
               {"MenuItemHelpCSS", "edtHelpCSS", "css"},
               {"MenuItemHelpPEAR", "edtHelpXML", "xml"},
               {"MenuItemHelpSQL", "edtHelpSQL", "sql"}};
  for (const auto& f : files) {
    const QString setting = QString::fromLatin1(f.setting);
    const QString book = QString::fromLatin1(f.book);
    declare(registry, QString::fromLatin1(f.id), QString(), TCommandScope::Global)
        .SetHandler([&tools, setting, book] { tools.HelpFile(setting, book); });
  }

  // Caption, area and size are defaulted only the first time, while the caption is empty. The
  // factory and the shown hook are replaced on every registration.
  TPanelDecl& panel = registry.Panel(kPanelHelp);
  if (panel.caption.isEmpty()) {
    panel.caption = QStringLiteral("PHP Manual");
    panel.area = TPanelArea::Right;
    panel.size = 275;
  }
  panel.factory = [&tools](QWidget* parent) { return tools.CreateManualPanel(parent); };
  // Showing the Help panel always navigates it to the manual's index.
  panel.shown = [&tools] { tools.ShowPhpManualTopic(QStringLiteral("index")); };
}

}  // namespace

// The tools object is parented to the tool commands object, so Qt deletes it with its parent.
TOutsideTools* RegisterOutsideTools(TCommandRegistry& registry, IMainServices& services, TToolCommands& tools) {
  RegisterHelpScheme();
  auto* outside = new TOutsideTools(services, tools, &tools);

  declare(registry, QStringLiteral("aPhpDocumentorWizard"), QStringLiteral("phpDocumentor Wizard..."),
          TCommandScope::Global)
      .SetHandler([outside] { outside->btn_phpdocClick(); });
  // The console lives on the Debug panel's "phpDocumentor" page.
  TPanelDecl& debug = registry.Panel(kPanelDebug);
  // The earlier factory is captured at this point and called first. The console view is added only
  // when it returns a TDebugPanel whose phpDocumentor page has none yet.
  debug.factory = [previous = debug.factory, outside](QWidget* parent) {
    QWidget* content = previous ? previous(parent) : nullptr;
    if (auto* panel = qobject_cast<TDebugPanel*>(content); panel && !panel->PhpDocPage()->findChild<TPhpDocConsoleView*>())
      panel->PhpDocPage()->layout()->addWidget(new TPhpDocConsoleView(outside->Console(), panel->PhpDocPage()));
    return content;
  };

  declare(registry, QStringLiteral("aApplicationManager"), QStringLiteral("Application Manager..."),
          TCommandScope::Global, QKeySequence(Qt::CTRL | Qt::Key_K))
      .SetHandler([outside] { outside->btn_application_managerClick(); });
  declare(registry, QStringLiteral("aFTPex"), QStringLiteral("FileZilla..."), TCommandScope::Global)
      .SetHandler([outside] { outside->btn_ftpClick(); });

  // Every Subversion command goes into the btnSVN menu at order 0 and runs RunSvn with its own
  // command value.
  const struct {
    const char* id;
    const char* caption;
    TSvnCommand command;
  } svn[] = {{"aSvnAdd", "Add File...", TSvnCommand::Add},
             {"aSvnCommit", "Commit...", TSvnCommand::Commit},
             {"aSvnCommitFile", "Commit File...", TSvnCommand::CommitFile},
             {"aSvnUpdate", "Update...", TSvnCommand::Update},
             {"aSvnUpdateFile", "Update File...", TSvnCommand::UpdateFile},
             {"aSvnDiff", "Diff/Merge File...", TSvnCommand::Diff},
             {"aSvnRevert", "Revert File...", TSvnCommand::Revert}};
  for (const auto& s : svn) {
    const TSvnCommand command = s.command;
    declare(registry, QString::fromLatin1(s.id), QString::fromLatin1(s.caption), TCommandScope::Document)
        .SetCategory(QStringLiteral("SVN"))
        .SetHandler([outside, command] { outside->RunSvn(command); });
    place(registry, QStringLiteral("btnSVN"), QString::fromLatin1(s.id), 0);
  }

  RegisterManualCommands(registry, services, *outside);

  // New manual settings show the manual's contents where it is shown.
  outside->UpdateHelpBooks();
  // The manual path and language are joined with a newline into one key that can be compared.
  auto manualKey = [&services] {
    return services.SettingText(QStringLiteral("edtHelpPHP")) + QLatin1Char('\n') +
           services.SettingText(QStringLiteral("selPHPLanguage"));
  };
  // The books are refreshed on every settings change, but the index is reopened only when the key
  // changes, for example when the language goes from "en" to "de". This happens only while the
  // docked panel is visible and the external display is not chosen. The last key sits in a
  // shared_ptr, so copies of the lambda share it.
  services.WatchSettings(outside, [outside, &services, manualKey, last = std::make_shared<QString>(manualKey())] {
    const QString now = manualKey();
    outside->UpdateHelpBooks();
    if (now == *last)
      return;
    *last = now;
    if (services.IsPanelVisible(kPanelHelp) && !services.SettingChecked(QStringLiteral("rb_phpmanual_display_external")))
      outside->ShowPhpManualTopic(QStringLiteral("index"));
  });
  return outside;
}
