/*
 * Runs the PHP interpreter, Tidy, the embedded and external-browser previews, and web searches for
 * document windows, and routes their messages into the Debug panel. A command writes a copy of the
 * document: beside it when it has a local file, otherwise in a private or user folder. It records
 * the copy in TOwnedFiles so later runs may replace or remove it, starts a TToolProcess or
 * TTidyRun, and finishes in a finished-signal lambda that lists messages, shows the result and
 * emits commandDone. m_phpRun holds the single interpreter run that Run and syntax check share,
 * and m_stoppedRun separates a user's Stop from a replacement. Document windows are held through
 * QPointer because they can close while a tool runs.
 */
#include "tools/ui/toolcommands.h"

#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "platform/commands/commandregistry.h"
#include "tools/detectprograms.h"
#include "tools/pathparts.h"
#include "tools/phprun.h"
#include "tools/toolprocess.h"
#include "tools/ui/debugpanel.h"
#include "tools/ui/previewpage.h"
#include "platform/widgets/messagebox.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QString kPanelId = QStringLiteral("PanelDebug");

bool hasFileOnDisk(const TMainChildForm& form) {
  // Both tests must pass: the location must be local and the name must be an existing regular
  // file. Unsaved new documents and remote ones fail, and their runs write copies elsewhere.
  return form.Location().isLocal() && QFileInfo(form.FileName()).isFile();
}

TLocalhostTarget localhostTarget(TShowIn where) {
  if (where.embedded)
    return TLocalhostTarget::Embedded;
  switch (where.browser) {
    case TBrowser::IE: return TLocalhostTarget::IE;
    case TBrowser::Netscape: return TLocalhostTarget::Netscape;
    case TBrowser::Firefox: return TLocalhostTarget::Firefox;
    case TBrowser::Opera: return TLocalhostTarget::Opera;
    case TBrowser::Safari: return TLocalhostTarget::Safari;
  }
  // A browser value outside the listed cases falls back to the embedded page.
  return TLocalhostTarget::Embedded;
}

}  // namespace

QString DesktopOpenFailedText(const QString& target) {
  // %1 is replaced by the target, and the \r\n pairs split the message into paragraphs.
  return QStringLiteral("\"%1\" could not be opened.\r\n\r\nThe desktop has no program set up to open it, or "
                        "the program did not start.")
      .arg(target);
}

TToolDialogs& TToolCommands::Dialogs() {
  // A function-local static built on first use and shared by every instance. The code below calls
  // its three callables as error, information and input.
  static TToolDialogs dialogs{
      [](QWidget* parent, const QString& text) {
        PlainMessageBox(parent, QMessageBox::Critical, text);
      },
      [](QWidget* parent, const QString& text) {
        PlainMessageBox(parent, QMessageBox::Information, text);
      },
      [](QWidget* parent, const QString& caption, const QString& prompt,
         const QString& text) -> std::optional<QString> {
        // The unique_ptr deletes the box after exec returns, so it does not stay on as a child of
        // parent. Cancel yields nullopt, and callers treat that as dropping the command.
        const std::unique_ptr<QInputDialog> box(NewInputBox(parent, caption, prompt, text));
        if (box->exec() != QDialog::Accepted)
          return std::nullopt;
        return box->textValue();
      }};
  return dialogs;
}

QInputDialog* NewInputBox(QWidget* parent, const QString& caption, const QString& prompt, const QString& text) {
  auto* box = new QInputDialog(parent);
  box->setWindowTitle(caption);
  box->setLabelText(prompt);
  box->setInputMode(QInputDialog::TextInput);
  box->setTextValue(text);
  // Wide enough for the caption in the title bar and for a parameter line
  // with a path in it.
  const QFontMetrics metrics(box->font());
  // The width is the largest of three values: caption plus 160, text plus 60, or 70 average
  // characters. It is then capped at 140 characters. With an average character width of 7 the
  // range is 490 to 980 pixels. A 900-pixel parameter line gives 960, while a 1200-pixel one is
  // cut to 980.
  const int wide = std::max({metrics.horizontalAdvance(caption) + 160, metrics.horizontalAdvance(text) + 60,
                             metrics.averageCharWidth() * 70});
  // The height comes from sizeHint, so only the width is forced.
  box->resize(std::min(wide, metrics.averageCharWidth() * 140), box->sizeHint().height());
  return box;
}

TToolCommands::TToolCommands(IMainServices& services, QObject* parent) : QObject(parent), m_services(services) {}

TToolCommands::~TToolCommands() {
  // Runs still going are cancelled when the commands object is destroyed together with its parent
  // window.
  if (m_phpRun)
    m_phpRun->Cancel();
  if (m_tidyRun)
    m_tidyRun->Cancel();
}

bool TToolCommands::Busy() const {
  // True while either run pointer is set. The finished lambdas clear the pointers.
  return m_phpRun || m_tidyRun;
}

// ---------------------------------------------------------------- helpers

bool TToolCommands::OpenWithDesktop(const QString& target) {
  // When the desktop cannot open the target, the error dialog is shown and false is returned.
  if (m_services.ShellOpen(target))
    return true;
  Dialogs().error(m_services.MainWindow(), DesktopOpenFailedText(target));
  return false;
}

QString TToolCommands::ProgramOf(const QString& setting) const {
  // An empty setting stays empty here, unlike Interpreter and TidyProgram, which fall back to a
  // default program name.
  return ResolveProgram(m_services.SettingText(setting).trimmed());
}

QString TToolCommands::Interpreter() const {
  const QString configured = m_services.SettingText(QStringLiteral("editDebugPathPHPInterpreter")).trimmed();
  // An empty setting falls back to the bare name php, which is resolved the same way as a
  // configured one. The same holds for tidy below.
  return ResolveProgram(configured.isEmpty() ? QStringLiteral("php") : configured);
}

QString TToolCommands::TidyProgram() const {
  const QString configured = m_services.SettingText(QStringLiteral("edt_tidy")).trimmed();
  return ResolveProgram(configured.isEmpty() ? QStringLiteral("tidy") : configured);
}

TOwnedFiles& TToolCommands::Owned() {
  // Copies a run that ended abruptly left beside documents stay known as
  // the program's own; the record lives in the user data folder, known
  // only once the main window has read its settings.
  if (!m_recordSet && !m_services.UserDataFolder().isEmpty()) {
    m_recordSet = true;
    TOwnedFiles::Instance().SetRecordFile(m_services.UserDataFolder() + QStringLiteral("kestrix_copies.txt"));
  }
  return TOwnedFiles::Instance();
}

QString TToolCommands::PrivateFolder() {
  // The runs of documents without a file go here, not under fixed names in
  // the shared temporary folder where another user could have put a link.
  if (!m_privateFolder) {
    // Made lazily, once, and kept for the object's lifetime. QTemporaryDir fills in the XXXXXX
    // part and by default removes the folder when it is destroyed.
    m_privateFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kestrix-run-XXXXXX"));
    // On failure the pointer is reset so the next call tries again. The empty return tells callers
    // that no folder exists.
    if (!m_privateFolder->isValid()) {
      m_privateFolder.reset();
      return {};
    }
  }
  // The trailing slash lets callers append a file name directly.
  return m_privateFolder->path() + QLatin1Char('/');
}

bool TToolCommands::WriteCopy(TMainChildForm& form, const QString& path) {
  // A file that exists but is not recorded as the program's own is not overwritten. Once a write
  // succeeds the path is remembered, so the next write over it passes this check.
  if (!Owned().MayReplace(path)) {
    Dialogs().error(&form, ForeignFileText(path));
    return false;
  }
  const TIoOutcome written = form.SaveDocumentToFile(path);
  if (!written.ok()) {
    // The save's own error text is preferred; a generic message naming the path is used only when
    // that text is empty.
    ReportFailure(written.error.isEmpty() ? QStringLiteral("The file %1 could not be written.").arg(path)
                                          : written.error);
    return false;
  }
  Owned().Remember(path);
  return true;
}

void TToolCommands::ListInterpreterMessages(const QString& outputFile, const QString& documentPath) {
  // An empty output leaves the list of the last run as it is.
  const QStringList lines = ReadOutputLines(outputFile);
  if (lines.isEmpty())
    return;
  // The old list is cleared and the panel hidden before the new messages go in. Callers decide
  // afterwards whether to show the panel.
  Panel()->ClearCompilerOutput();
  HidePanel();
  Panel()->AddCompilerMessages(ParseInterpreterOutput(lines, documentPath));
}

void TToolCommands::ReportFailure(const QString& text) {
  // Newlines become spaces and runs of whitespace collapse, so a multi-line error fits one status
  // line. For example, "a\n  b" becomes "a b".
  m_services.ShowStatusMessage(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
}

TDebugPanel* TToolCommands::Panel() {
  if (!m_panel)
    m_services.PanelContent(kPanelId);  // the panel's factory calls CreatePanel
  // If the panel's factory did not run, the panel is made here with the main window as parent, so
  // m_panel is never null on return.
  if (!m_panel)
    CreatePanel(m_services.MainWindow());
  return m_panel;
}

QWidget* TToolCommands::CreatePanel(QWidget* parent) {
  // Safe to call again: the panel and its two signal connections are made only once, so a row
  // activation jumps only once.
  if (m_panel)
    return m_panel;
  m_panel = new TDebugPanel(parent);
  connect(m_panel, &TDebugPanel::compilerMessageActivated, this, [this](int row) { CompilerOutputJump(row); });
  connect(m_panel, &TDebugPanel::tidyMessageActivated, this, [this](int row) { TidyMessageJump(row); });
  return m_panel;
}

void TToolCommands::ShowPanel(int page) {
  m_services.ShowPanel(kPanelId);
  // A negative page shows the panel without switching its page.
  if (page >= 0)
    Panel()->SelectPage(TDebugPanel::Page(page));
}

void TToolCommands::HidePanel() {
  m_services.HidePanel(kPanelId);
}

TPreviewPage* TToolCommands::PreviewPageOf(TMainChildForm& form) {
  return qobject_cast<TPreviewPage*>(form.PreviewPage());
}

bool TToolCommands::StartBrowser(TBrowser browser, const QStringList& arguments) {
  // An empty program shows the error and opens the browser preferences. A program that fails to
  // start is reported only in the status line and still returns true, so true means a browser was
  // configured, not that one started.
  const QString program = ProgramOf(BrowserSetting(browser));
  if (program.isEmpty()) {
    Dialogs().error(m_services.MainWindow(), kNoBrowserText);
    m_services.ShowPreferences(QStringLiteral("browsers"));
    return false;
  }
  const TLaunchResult launched = StartDetached(program, arguments);
  if (!launched.ok)
    ReportFailure(launched.error);
  return true;
}

void TToolCommands::RegisterTemp(TMainChildForm* form, const QStringList& paths) {
  for (const QString& path : paths) {
    // Each path is registered with the services, and also with the form while it still exists;
    // form is null once the window has closed.
    m_services.AddTempFile(path);
    if (form)
      form->AddTempFile(path);
  }
}

// ---------------------------------------------------------------- view buttons

void TToolCommands::ViewClicked(TMainChildForm& form, TDocumentView view) {
  // Each view button runs its command with embedded output, except Edit, which only switches the
  // view.
  switch (view) {
    case TDocumentView::Edit: form.ShowView(TDocumentView::Edit); break;
    case TDocumentView::HtmlPreview: PreviewDocument(form, TShowIn::Embedded()); break;
    case TDocumentView::Run: btn_previewClick(form, TShowIn::Embedded()); break;
    case TDocumentView::Localhost: LocalhostPreview(form, TShowIn::Embedded()); break;
  }
}

void TToolCommands::FillViewMenu(TMainChildForm& form, TDocumentView view, QMenu& menu) {
  // The action can fire after the document has closed, so it checks a QPointer. Each browser item
  // is enabled only when BrowserAvailable says so.
  QPointer<TMainChildForm> target(&form);
  for (TBrowser browser : kBrowsers) {
    QAction* item = menu.addAction(BrowserCaption(browser));
    item->setEnabled(BrowserAvailable(browser));
    connect(item, &QAction::triggered, this, [this, target, view, browser] {
      if (!target)
        return;
      const TShowIn where = TShowIn::Browser(browser);
      // Any view other than HtmlPreview and Run takes the localhost path.
      if (view == TDocumentView::HtmlPreview)
        PreviewDocument(*target, where);
      else if (view == TDocumentView::Run)
        btn_previewClick(*target, where);
      else
        LocalhostPreview(*target, where);
    });
  }
  menu.addSeparator();
  QAction* configure = menu.addAction(QStringLiteral("Configure External Browsers..."));
  connect(configure, &QAction::triggered, this, [this] { m_services.ShowPreferences(QStringLiteral("browsers")); });
  // Only the localhost menu gets the folder item. It is enabled when the setting names an existing
  // directory.
  if (view == TDocumentView::Localhost) {
    QAction* folder = menu.addAction(QStringLiteral("Localhost Folder..."));
    folder->setEnabled(QFileInfo(m_services.SettingText(QStringLiteral("edt_localserverpath"))).isDir());
    connect(folder, &QAction::triggered, this, [this] { OpenLocalhostFolder(); });
  }
}

// ---------------------------------------------------------------- run and check

void TToolCommands::btn_previewClick(TMainChildForm& form, TShowIn where) {
  // Removes the previous run's output page and script copy from the document's folder, the latter
  // ending in the document's own extension. RemoveOwn touches only files recorded as the program's
  // own.
  if (hasFileOnDisk(form)) {
    const QString folder = folderOf(form.FileName());
    Owned().RemoveOwn(folder + QStringLiteral("kestrix_output_tmp.htm"));
    Owned().RemoveOwn(folder + QStringLiteral("kestrix_output_tmp") + extensionOf(form.FileName()));
  }
  QPointer<TMainChildForm> target(&form);
  switch (form.SyntaxItem()) {
    case TSyntaxItem::PHP:
    case TSyntaxItem::Multi: {
      // The interpreter is checked before anything is written. When it is missing, the user is
      // sent to the debug preferences and the window returns to Edit.
      if (Interpreter().isEmpty()) {
        Dialogs().error(&form, kNoInterpreterText);
        m_services.ShowPreferences(QStringLiteral("debug"));
        form.ShowView(TDocumentView::Edit);
        return;
      }
      if (where.embedded)
        form.ShowView(TDocumentView::Run);
      // Old messages are cleared before the run, so any messages counted in the callback come from
      // this run.
      Panel()->ClearCompilerOutput();
      HidePanel();
      // The callback runs only when the run reported output. It returns to Edit with the panel
      // open if the run left messages, and it always returns to Edit when an external browser
      // showed the page.
      RunDocument(form, false, where, [this, target, where] {
        Panel()->SelectPage(TDebugPanel::PagePhp);
        if (!target)
          return;
        if (Panel()->CompilerMessageCount() > 0) {
          target->ShowView(TDocumentView::Edit);
          ShowPanel(TDebugPanel::PagePhp);
        }
        if (!where.embedded)
          target->ShowView(TDocumentView::Edit);
      });
      return;
    }
    case TSyntaxItem::HTML:
    case TSyntaxItem::XML: {
      // HTML and XML are not run. A copy is written instead, at a path chosen from whether the
      // document has a file on disk and whether it is XML.
      const QString copy = MarkupRunCopyPath(form.FileName(), hasFileOnDisk(form),
                                             form.SyntaxItem() == TSyntaxItem::XML, m_services.UserDataFolder());
      if (!WriteCopy(form, copy))
        return;
      if (where.embedded) {
        form.ShowView(TDocumentView::Run);
        // A copy beside the document loads the files beside it; one in the
        // user folder (no file of its own) reads no local file.
        PreviewPageOf(form)->Navigate(QUrl::fromLocalFile(copy), hasFileOnDisk(form));
      } else {
        StartBrowser(where.browser, {copy});
        form.ShowView(TDocumentView::Edit);
      }
      // The copy is registered with the document whether the page or an external browser shows it.
      form.AddTempFile(copy);
      return;
    }
    // Other syntaxes do nothing.
    default: return;
  }
}

void TToolCommands::RunDocument(TMainChildForm& form, bool withParameter, TShowIn where, std::function<void()> then) {
  const bool hasFile = hasFileOnDisk(form);
  // A private folder is needed only when the document has no file of its own.
  const QString privateFolder = hasFile ? QString() : PrivateFolder();
  if (!hasFile && privateFolder.isEmpty()) {
    ReportFailure(QStringLiteral("No private temporary folder could be made for the run."));
    return;
  }
  TPhpRunFiles files =
      PhpRunFiles(TPhpCommand::Run, form.FileName(), hasFile, privateFolder, m_services.UserDataFolder());
  // The output file must be replaceable before anything is written.
  if (!Owned().MayReplace(files.outputFile)) {
    Dialogs().error(&form, ForeignFileText(files.outputFile));
    return;
  }
  QString notice;
  bool written = false;
  // The copy is tried beside the document first, and only if that path may be replaced.
  if (hasFile && Owned().MayReplace(files.scriptCopy)) {
    written = form.SaveDocumentToFile(files.scriptCopy).ok();
    if (written)
      Owned().Remember(files.scriptCopy);
  }
  // The fallback applies only when the write failed at a path that may be replaced. With a foreign
  // path, written stays false and WriteCopy below shows the foreign-file error.
  if (hasFile && !written && Owned().MayReplace(files.scriptCopy)) {
    // A folder that takes no files (read-only, a mounted medium): the copy
    // and its output go to the private folder; the script still runs in
    // the document's folder, so its relative includes are found.
    const QString fallback = PrivateFolder();
    if (fallback.isEmpty()) {
      ReportFailure(QStringLiteral("The folder %1 takes no files and no private temporary folder could be made.")
                        .arg(files.workingFolder));
      return;
    }
    notice = QStringLiteral("The folder %1 takes no files: the script ran from a copy in %2.")
                 .arg(QDir::toNativeSeparators(files.workingFolder), QDir::toNativeSeparators(fallback));
    // The file names are kept and only their folder changes; workingFolder stays the document's
    // folder.
    files.scriptCopy = fallback + QFileInfo(files.scriptCopy).fileName();
    files.outputFile = fallback + QFileInfo(files.outputFile).fileName();
  }
  // This covers the documents without a file and the fallback path. A copy already written beside
  // the document skips it.
  if (!written && !WriteCopy(form, files.scriptCopy))
    return;
  // The ini file is passed only when the option is checked and the file exists; otherwise an empty
  // string means none.
  const QString ini = m_services.SettingChecked(QStringLiteral("chkDebugUsePHP")) &&
                              QFileInfo(m_services.SettingText(QStringLiteral("editDebugPathIni"))).isFile()
                          ? m_services.SettingText(QStringLiteral("editDebugPathIni"))
                          : QString();
  QStringList arguments = PhpArguments(TPhpCommand::Run, files.scriptCopy, ini);
  if (withParameter) {
    // The prompt is pre-filled from the default arguments. Cancel drops the run before any process
    // starts, though the copy has already been written.
    const std::optional<QString> text =
        Dialogs().input(&form, QStringLiteral("Debug | Run Parameter"), QStringLiteral("Parameter:"),
                        PhpParameterText(arguments, files.scriptCopy));
    if (!text)
      return;
    arguments = PhpArgumentsFromText(*text, files.scriptCopy);
  }
  if (where.embedded) {
    form.ShowView(TDocumentView::Run);
    // Messages still listed from an earlier run, as after a Shift+F9 run, switch back to Edit and
    // show the panel without changing its page.
    if (Panel()->CompilerMessageCount() > 0) {
      form.ShowView(TDocumentView::Edit);
      ShowPanel(-1);
    }
  }

  TToolCommand command;
  command.program = Interpreter();
  // When resolving gives nothing, the raw setting text is used as the program.
  if (command.program.isEmpty())
    command.program = m_services.SettingText(QStringLiteral("editDebugPathPHPInterpreter"));
  command.arguments = arguments;
  command.workingFolder = files.workingFolder;
  command.outputFile = files.outputFile;
  command.timeoutMs = PhpTimeoutMs;
  CancelPhpRun();  // one run at a time: the newer one counts
  m_phpRun = TToolProcess::Start(command, this);
  // The output path is recorded as pending before the process writes it, and recorded as own once
  // it reports.
  Owned().RememberPending(files.outputFile);
  QPointer<TMainChildForm> target(&form);
  QPointer<TPreviewPage> page = where.embedded ? PreviewPageOf(form) : nullptr;
  // Keeping the page lets CancelPhpRun clear this page's busy bar if a newer run replaces this
  // one.
  m_runPage = page;
  // While it runs the page says so; "Stop" in the Debug menu ends it.
  const QString name = form.DocumentDisplayName();
  if (page)
    page->SetBusy(QStringLiteral("Running %1 ... (Debug > Stop ends it)").arg(name));
  m_services.ShowStatusMessage(QStringLiteral("Running %1 ...").arg(name));
  const QString documentPath = form.FileName();
  TToolProcess* run = m_phpRun;
  // [=] copies files, notice, page, run and where into the lambda, so the run's paths stay fixed
  // even though files is a local variable.
  connect(m_phpRun, &TToolProcess::finished, this, [=, this](const TToolResult& result) {
    // A run that a newer one replaced leaves the page to the newer one
    // (which cleared this run's busy sign when it replaced it).
    const bool replaced = m_phpRun != run;
    if (!replaced) {
      m_phpRun = nullptr;  // over once it has reported
      if (page)
        page->SetBusy(QString());
    }
    if (!result.started()) {
      ReportFailure(result.error);
      emit commandDone();
      return;
    }
    Owned().Remember(files.outputFile);
    // Cancelled but not stopped by the user means a newer run or the destructor replaced this one.
    // Its files are handed over for cleanup and nothing is shown. A user's Stop goes on like a
    // timeout and shows the partial output.
    if (result.status == TToolResult::Status::Cancelled && m_stoppedRun != run) {
      RegisterTemp(target, {files.outputFile, files.scriptCopy});
      return;
    }
    ListInterpreterMessages(files.outputFile, documentPath);
    QString said = notice;
    if (result.status == TToolResult::Status::TimedOut || result.status == TToolResult::Status::Cancelled) {
      const QString stopped = result.status == TToolResult::Status::TimedOut
                                  ? QStringLiteral("%1 did not end within %2 seconds and was stopped; the page shows "
                                                   "what it printed until then.")
                                        .arg(name)
                                        .arg(PhpTimeoutMs / 1000)
                                  : QStringLiteral("%1 was stopped; the page shows what it printed until then.")
                                        .arg(name);
      // The folder notice and the stop text are joined with a newline, and either one can stand
      // alone.
      said = said.isEmpty() ? stopped : said + QLatin1Char('\n') + stopped;
      ReportFailure(stopped);
    }
    // Each run replaces the panel's notice, and an empty notice clears it.
    Panel()->SetRunNotice(said);
    if (!said.isEmpty())
      ShowPanel(TDebugPanel::PagePhp);
    bool registerFiles = true;
    if (where.embedded) {
      if (target)
        PreviewPageOf(*target)->Navigate(QUrl::fromLocalFile(files.outputFile), hasFile);
    } else {
      // For the two browsers run in plain mode, the output files are not handed to RegisterTemp.
      const bool plain = where.browser == TBrowser::IE || where.browser == TBrowser::Safari;
      StartBrowser(where.browser, BrowserArguments(where.browser, files.outputFile, plain));
      registerFiles = !plain;
    }
    if (registerFiles)
      RegisterTemp(target, {files.outputFile, files.scriptCopy});
    // Reached only by a run that started and was not replaced, so the caller's follow-up never
    // sees a cancelled replacement.
    if (then)
      then();
    emit commandDone();
  });
}

void TToolCommands::CancelPhpRun() {
  if (!m_phpRun)
    return;
  // The replaced run's callback sees m_phpRun changed and leaves the busy bar alone, so it is
  // cleared here. m_phpRun itself is overwritten by the caller.
  m_phpRun->Cancel();
  if (m_runPage)
    m_runPage->SetBusy(QString());
}

void TToolCommands::StopRun() {
  if (!m_phpRun)
    return;
  // Marking the run lets its Cancelled result be handled like a timeout instead of like a
  // replacement.
  m_stoppedRun = m_phpRun;
  m_phpRun->Cancel();
}

bool TToolCommands::Running() const {
  return m_phpRun;
}

void TToolCommands::CheckDocumentSyntax() {
  TMainChildForm* form = m_services.ActiveDocument();
  if (!form)
    return;
  // The syntax check passes no private folder. For a document without a file, PhpRunFiles picks
  // the location from the user data folder.
  const TPhpRunFiles files = PhpRunFiles(TPhpCommand::SyntaxCheck, form->FileName(), hasFileOnDisk(*form),
                                         QString(), m_services.UserDataFolder());
  if (!Owned().MayReplace(files.outputFile)) {
    Dialogs().error(form, ForeignFileText(files.outputFile));
    return;
  }
  if (!WriteCopy(*form, files.scriptCopy))
    return;
  const QString ini = m_services.SettingChecked(QStringLiteral("chkDebugUsePHP")) &&
                              QFileInfo(m_services.SettingText(QStringLiteral("editDebugPathIni"))).isFile()
                          ? m_services.SettingText(QStringLiteral("editDebugPathIni"))
                          : QString();
  TToolCommand command;
  command.program = Interpreter();
  if (command.program.isEmpty())
    command.program = m_services.SettingText(QStringLiteral("editDebugPathPHPInterpreter"));
  command.arguments = PhpArguments(TPhpCommand::SyntaxCheck, files.scriptCopy, ini);
  command.workingFolder = files.workingFolder;
  command.outputFile = files.outputFile;
  command.timeoutMs = PhpTimeoutMs;
  CancelPhpRun();
  // A syntax check shows no busy bar, so no page is kept for CancelPhpRun.
  m_runPage = nullptr;
  m_phpRun = TToolProcess::Start(command, this);
  Owned().RememberPending(files.outputFile);
  QPointer<TMainChildForm> target(form);
  const QString documentPath = form->FileName();
  TToolProcess* run = m_phpRun;
  connect(m_phpRun, &TToolProcess::finished, this, [=, this](const TToolResult& result) {
    // Cleared only while this check is still the current run.
    if (m_phpRun == run)
      m_phpRun = nullptr;  // over once it has reported
    if (!result.started()) {
      ReportFailure(result.error);
      emit commandDone();
      return;
    }
    Owned().Remember(files.outputFile);
    // The files are registered for cleanup before the status is checked, so a cancelled check
    // leaves nothing behind unregistered.
    RegisterTemp(target, {files.outputFile, files.scriptCopy});
    if (result.status == TToolResult::Status::Cancelled)
      return;
    // A timeout is reported, and whatever output exists is still listed.
    if (result.status == TToolResult::Status::TimedOut)
      ReportFailure(result.error);
    Panel()->SetRunNotice(QString());
    ListInterpreterMessages(files.outputFile, documentPath);
    // No messages means a clean check: the panel is hidden and the information box is shown.
    // Otherwise the panel opens on its PHP page.
    if (Panel()->CompilerMessageCount() == 0) {
      HidePanel();
      Dialogs().information(m_services.MainWindow(), kNoSyntaxErrorText);
    } else {
      ShowPanel(TDebugPanel::PagePhp);
    }
    emit commandDone();
  });
}

// ---------------------------------------------------------------- previews

void TToolCommands::PreviewDocument(TMainChildForm& form, TShowIn where) {
  const bool hasFile = hasFileOnDisk(form);
  QString copy;
  if (hasFile) {
    // Earlier preview copies recorded as own are removed before the new one is written.
    for (const QString& old : OldPreviewCopies(form.FileName()))
      Owned().RemoveOwn(old);
    copy = PreviewCopyPath(form.FileName());
    if (!WriteCopy(form, copy))
      return;
  } else {
    // A document without a file gets a temporary name from the services. The name is remembered
    // before writing, so WriteCopy's ownership check accepts a file that already exists under it.
    copy = m_services.MakeTempFileName(PreviewTempExtension(form.FileName()));
    if (copy.isEmpty()) {
      ReportFailure(QStringLiteral("No temporary file could be made for the preview."));
      return;
    }
    Owned().Remember(copy);
    if (!WriteCopy(form, copy))
      return;
  }
  form.AddTempFile(copy);
  if (where.embedded) {
    form.ShowView(TDocumentView::HtmlPreview);
    // Only a copy beside a local document may load the files beside it: a
    // copy of a downloaded or new document reads no local file.
    PreviewPageOf(form)->Navigate(QUrl::fromLocalFile(copy), hasFile);
  } else {
    // !hasFile is passed as the plain flag, so a copy of a document without a file opens in plain
    // mode.
    StartBrowser(where.browser, BrowserArguments(where.browser, copy, !hasFile));
  }
}

void TToolCommands::LocalhostPreview(TMainChildForm& form, TShowIn where) {
  // The copy under the old counter value is removed, then the counter rises, so each preview
  // writes a new name. With the counter at 3, copy 3 is removed and copy 4 is written.
  if (hasFileOnDisk(form))
    Owned().RemoveOwn(LocalhostCopyPath(form.FileName(), FLocalhostCopyCounter));
  form.DeleteTempFiles();
  ++FLocalhostCopyCounter;
  // ProjectServer may be unset. A project server counts only when its uselocalhost field is "1".
  const std::optional<TProjectServer> project = ProjectServer ? ProjectServer() : std::nullopt;
  const bool projectServer = project && project->uselocalhost == QLatin1String("1");
  const TLocalhostTarget target = localhostTarget(where);
  // Without a project server, a remote document has no local path under the server, so it is
  // refused.
  if (!projectServer && form.IsRemote()) {
    Dialogs().error(&form, LocalhostNotFoundText(form.RemoteDocumentUrl(), target, true));
    form.ShowView(TDocumentView::Edit);
    return;
  }
  // A document not saved to disk gets the error and a save. The preview is not retried afterwards.
  if (!hasFileOnDisk(form)) {
    form.ShowView(TDocumentView::Edit);
    Dialogs().error(&form, kLocalhostMustSaveText);
    form.actSave();
    return;
  }
  const TLocalServer server =
      ChooseLocalServer(project, m_services.SettingText(QStringLiteral("edt_localserverpath")),
                        m_services.SettingText(QStringLiteral("edt_serverpath")),
                        m_services.SettingText(QStringLiteral("edt_port")));
  // The root must be an existing directory. The project route opens the project command, and the
  // other route opens the debug preferences.
  if (server.documentRoot.isEmpty() || !QFileInfo(server.documentRoot).isDir()) {
    form.ShowView(TDocumentView::Edit);
    Dialogs().error(&form, kLocalhostNoRootText);
    if (projectServer)
      m_services.Commands().Trigger(QStringLiteral("aProject"));
    else
      m_services.ShowPreferences(QStringLiteral("debug"));
    return;
  }
  const QString copy = LocalhostCopyPath(form.FileName(), FLocalhostCopyCounter);
  const std::optional<QString> address = LocalhostAddress(copy, server);
  if (!address) {
    Dialogs().error(&form, LocalhostNotFoundText(form.DocumentDisplayName(), target, false));
    form.ShowView(TDocumentView::Edit);
    return;
  }
  // The copy is written only after an address is known, so a failed lookup leaves no file.
  if (!WriteCopy(form, copy))
    return;
  if (where.embedded) {
    form.ShowView(TDocumentView::Localhost);
    PreviewPageOf(form)->Navigate(QUrl(*address));
  } else {
    StartBrowser(where.browser, {*address});
    form.ShowView(TDocumentView::Edit);
  }
  // Registered with the document, so the next localhost preview's DeleteTempFiles removes it.
  form.AddTempFile(copy);
}

void TToolCommands::OpenLocalhostFolder() {
  const QString folder = m_services.SettingText(QStringLiteral("edt_localserverpath"));
  if (QFileInfo(folder).isDir())
    OpenWithDesktop(folder);
}

// ---------------------------------------------------------------- HTML Tidy

void TToolCommands::RunTidy(TTidyMode mode) {
  TMainChildForm* form = m_services.ActiveDocument();
  if (!form)
    return;
  if (!hasFileOnDisk(*form)) {
    Dialogs().error(form, kTidyMustSaveText);
    form->actSave();
    return;
  }
  const QString program = TidyProgram();
  if (program.isEmpty()) {
    Dialogs().error(form, kTidyMissingText);
    return;
  }
  // Only one Tidy run at a time; a second request is refused rather than queued.
  if (m_tidyRun) {
    ReportFailure(QStringLiteral("HTML Tidy is still running."));
    return;
  }
  // The snapshot lets the callback tell whether the text was edited while Tidy ran.
  const QString before = form->EditMemo()->documentText();
  m_tidyRun = TTidyRun::Start(program, before, mode, TidyTimeoutMs, this);
  QPointer<TMainChildForm> target(form);
  const QString documentPath = form->FileName();
  connect(m_tidyRun, &TTidyRun::finished, this, [=, this](const TTidyResult& result) {
    // Over once it has reported, not only once the event loop has deleted
    // it: a Tidy command right after this one must not be refused.
    m_tidyRun = nullptr;
    if (result.ok && target) {
      TEditMemo* editor = target->EditMemo();
      if (editor->documentText() != before) {
        // Edited while Tidy ran: the edits win.
        ReportFailure(QStringLiteral("The document changed while HTML Tidy ran; its result was not applied."));
      } else {
        // The whole replacement happens while the undo block is alive.
        TEditorUndoBlock undo(*editor);
        editor->setText(result.text);
      }
      target->UpdateEditorStatus();
    } else if (!result.ok) {
      ReportFailure(result.error);
    }
    // The panel shows Tidy's messages even when the run failed or the document has closed.
    ShowPanel(TDebugPanel::PageTidy);
    Panel()->SetTidyMessages(result.messages, documentPath);
    emit commandDone();
  });
}

// ---------------------------------------------------------------- jumps

TMainChildForm* TToolCommands::ActivateFile(const QString& fileName) {
  // An open document of that name first: untitled and remote ones have no
  // file to open.
  for (TMainChildForm* form : m_services.DocumentWindows()) {
    // The name must match exactly as a string.
    if (form->FileName() == fileName) {
      m_services.ActivateDocument(form);
      return form;
    }
  }
  // Tool copies are never opened as documents, and the null return ends the jump.
  if (IsToolCopyName(fileName))
    return nullptr;
  if (QFileInfo(fileName).isFile())
    m_services.OpenDocument(fileName, QFileInfo(fileName).suffix(), false);
  return m_services.ActiveDocument();
}

void TToolCommands::GoToLine(const QString& fileName, const QString& lineText) {
  TMainChildForm* form = ActivateFile(fileName);
  if (!form)
    return;
  bool ok = false;
  // Text that is not a number gives ok false, which only focuses the editor. A line past the end
  // is clamped: 500 in a 120-line document goes to 120.
  const int line = lineText.trimmed().toInt(&ok);
  QPointer<TMainChildForm> target(form);
  // After the double click is done, so the focus stays with the document.
  QMetaObject::invokeMethod(this, [target, ok, line] {
    if (!target)
      return;
    if (ok && line > 0)
      target->EditMemo()->gotoLineAndCenter(std::min(line, target->EditMemo()->lineCount()));
    target->UpdateEditorStatus();
    target->EditMemo()->setFocus();
  }, Qt::QueuedConnection);
}

void TToolCommands::CompilerOutputJump(int row) {
  // Rows outside the current message list are ignored.
  if (!m_panel || row < 0 || row >= m_panel->CompilerMessageCount())
    return;
  const TInterpreterMessage message = m_panel->CompilerMessage(row);
  const TMessageLocation location = MessageLocation(message.error);
  // A message about the run's copy (the name of a document that is not
  // ".php" stays in it) points at the document it was made from.
  if (!location.file.isEmpty() && QFileInfo(location.file).isFile() && !IsToolCopyName(location.file))
    GoToLine(location.file, location.lineText);
  else
    GoToLine(message.fileName, message.line);
}

void TToolCommands::TidyMessageJump(int row) {
  if (!m_panel || row < 0 || row >= m_panel->TidyMessageCount())
    return;
  // The line number is taken from the message text, not from a column of the panel.
  GoToLine(m_panel->TidyFileName(row), TidyMessageLine(m_panel->TidyMessage(row)));
}

// ---------------------------------------------------------------- the rest

void TToolCommands::WebSearch(TSearchEngine engine) {
  TMainChildForm* form = m_services.ActiveDocument();
  if (!form)
    return;
  TEditMemo* editor = form->EditMemo();
  // Searches the selection when there is one, otherwise the word at the caret.
  const QString text = editor->selAvail() ? editor->selText() : editor->wordAtCaret();
  const QString address =
      engine == TSearchEngine::PHP ? kPhpSearchAddress : m_services.SettingText(SearchEngineSetting(engine));
  const QUrl url = WebSearchUrl(address, text);
  // An address that yields no valid URL, such as an empty setting, opens the web search
  // preferences instead.
  if (!url.isValid()) {
    m_services.ShowPreferences(QStringLiteral("web search"));
    return;
  }
  // FullyEncoded hands the desktop a percent-encoded URL.
  OpenWithDesktop(url.toString(QUrl::FullyEncoded));
}

void TToolCommands::OpenPhpIni() {
  const QString ini = m_services.SettingText(QStringLiteral("editDebugPathIni"));
  if (QFileInfo(ini).isFile())
    m_services.OpenDocument(ini, QFileInfo(ini).suffix(), false);
}

void TToolCommands::DetectPrograms() {
  // The detector receives a setting lookup, the state of the interpreter option and a disk
  // environment rooted at the program folder. Each setting it returns is written back.
  const QList<TDetectedSetting> found = ::DetectPrograms(
      [this](const QString& name) { return m_services.SettingText(name); },
      m_services.SettingChecked(QStringLiteral("chkDebugUsePHP")),
      TDetectEnvironment::Disk(m_services.ProgramFolder()));
  for (const TDetectedSetting& setting : found)
    m_services.SetSetting(setting.setting, setting.value);
}

void TToolCommands::RemoveLeftCopies() {
  // Without a user data folder there is no record file, so there is nothing known to remove.
  if (m_services.UserDataFolder().isEmpty())
    return;
  Owned().RemoveLeftCopies();
}
