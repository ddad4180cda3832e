// The outside tools through their commands: the documentation generator's
// wizard with a stand-in generator, the application manager with a stand-in
// program, Subversion on a real local repository, and the PHP manual from a
// compiled help file made with chmcmd.

#include "common/fakemainservices.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "tools/console.h"
#include "tools/phpmanual.h"
#include "tools/ui/applicationmanager.h"
#include "tools/ui/debugpanel.h"
#include "tools/ui/helpwindow.h"
#include "tools/ui/outsidetools.h"
#include "tools/ui/phpdocwizard.h"
#include "tools/ui/phpmanualpanel.h"
#include "tools/ui/registertools.h"
#include "tools/ui/toolcommands.h"
#include "tools/ui/webview.h"
#include "toolstest.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeWidget>

namespace {

// With KX_SHOT_DIR set, a picture of the widget for the eye.
void Shot(QWidget& widget, const QString& name) {
  // When KX_SHOT_DIR is set, the widget is shown and events are processed, so it is laid out
  // before grab() paints it into a PNG named after the shot.
  if (const QString folder = qEnvironmentVariable("KX_SHOT_DIR"); !folder.isEmpty()) {
    widget.show();
    QCoreApplication::processEvents();
    widget.grab().save(folder + "/" + name + ".png");
  }
}

// Each test gets a fresh temporary folder and fake main services with the tool commands
// registered. The hooks set here record every dialog, question and error the tools raise and
// answer in the user's place.
class OutsideFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // RegisterTools adds the commands to the fake registry, which Trigger uses later. The outside
    // tools object is found among the children of what it returns.
    tools = RegisterTools(services.registry, services);
    outside = tools->findChild<TOutsideTools*>();
    ASSERT_NE(outside, nullptr);
    // Errors are collected as text instead of opening a message box.
    TToolCommands::Dialogs().error = [this](QWidget*, const QString& text) { errors << text; };
    // The outside tools' hooks are saved before they are replaced, and TearDown puts them back.
    saved = OutsideDialogs();
    OutsideDialogs().exec = [this](QDialog& dialog) {
      shownDialogs << dialog.objectName();
      // With no answer set, every dialog is rejected as if it were closed with Escape. A test sets
      // answer to work the dialog's widgets and return its result.
      return answer ? answer(dialog) : int(QDialog::Rejected);
    };
    OutsideDialogs().confirm = [this](QWidget*, const QString& text) {
      confirmations << text;
      return true;
    };
    // The hook returns the member as it stands, so an empty optional acts as the user cancelling
    // the message dialog.
    OutsideDialogs().commitMessage = [this](QWidget*) { return commitMessage; };
    OutsideDialogs().showText = [this](QWidget*, const QString&, const QString& text) { shownTexts << text; };
    TMainChildForm::Dialogs().saveFileName = [this](QWidget*, const QString&, const QString&, const QString&,
                                                    const QString&) {
      // The save-as question is only counted, and the empty name it returns means the user
      // cancelled.
      ++saveAsked;
      return QString();
    };
    services.window.resize(800, 600);
    QDir().mkpath(services.userFolder);
  }

  void TearDown() override {
    OutsideDialogs() = saved;
    // The preview hooks are reset too, so one test's setting cannot reach the next.
    TMainChildForm::PreviewHooks() = {};
  }

  QString Folder(const QString& name) {
    QDir(dir.path()).mkpath(name);
    return dir.filePath(name);
  }

  // Open writes and loads the file, then puts it in a PHP child form and makes it the active
  // document. It refreshes the document commands so the commands that need a document are enabled
  // at once.
  TMainChildForm* Open(const QString& path, const QByteArray& text) {
    toolstest::WriteFile(path, text);
    const TIoResult<TTextDocument> loaded = TTextDocument::load(path, {}, {});
    EXPECT_TRUE(loaded.ok());
    auto* form = new TMainChildForm(services, &services.window);
    form->LoadDocument(loaded.value);
    form->SetSyntax(TSyntaxItem::PHP);
    services.documents << form;
    services.active = form;
    services.UpdateDocumentCommands();
    return form;
  }

  bool Trigger(const char* id) { return services.registry.Trigger(QString::fromLatin1(id)); }

  // A stand-in program that writes its arguments as a JSON list.
  QString ArgumentLogger(const QString& name, const QString& log) {
    // The logger runs through /usr/bin/php and appends one JSON array per run. array_slice leaves
    // out its own path, so each line holds exactly the arguments it was given.
    const QString path = dir.filePath(name);
    toolstest::WriteScript(path, "#!/usr/bin/php\n<?php file_put_contents('" + log.toUtf8() +
                                     "', json_encode(array_slice($argv, 1)) . \"\\n\", FILE_APPEND);\n");
    return path;
  }

  // run 0 is the first run. A run that never happened reads as an empty line, which parses to no
  // array and so to an empty list.
  static QStringList LoggedArguments(const QString& log, int run = 0) {
    const QList<QByteArray> lines = toolstest::ReadFile(log).split('\n');
    QStringList arguments;
    for (const QJsonValue& v : QJsonDocument::fromJson(lines.value(run)).array())
      arguments << v.toString();
    return arguments;
  }

  // QTemporaryDir removes the folder and everything written there when the fixture is destroyed.
  QTemporaryDir dir;
  kxtest::FakeMainServices services;
  TToolCommands* tools = nullptr;
  TOutsideTools* outside = nullptr;
  TOutsideDialogs saved;
  // answer plays the user for the next dialog, and it may replace itself to answer a dialog opened
  // from within that one.
  std::function<int(QDialog&)> answer;
  std::optional<QString> commitMessage;
  QStringList errors, shownDialogs, confirmations, shownTexts;
  int saveAsked = 0;
};

// ---------------------------------------------------------------- phpDocumentor

TEST_F(OutsideFixture, PhpDocWizardHandsEveryFieldOverAsOneArgument) {
  // The interpreter setting is unset, so php is taken from the PATH. The missing generator script
  // is reported, and the integration preferences open.
  ASSERT_TRUE(Trigger("aPhpDocumentorWizard"));
  ASSERT_TRUE(services.settings.value("editDebugPathPHPInterpreter").isNull());  // php on PATH
  EXPECT_EQ(errors, QStringList{PhpDocNoScriptText()});
  EXPECT_EQ(services.preferencePages, QStringList{"integration"});
  // An interpreter path that does not exist is reported ahead of the still missing script, and the
  // debug preferences open instead.
  services.settings.insert("editDebugPathPHPInterpreter", dir.filePath("no-php"));
  errors.clear();
  ASSERT_TRUE(Trigger("aPhpDocumentorWizard"));
  EXPECT_EQ(errors, QStringList{PhpDocNoInterpreterText()});
  EXPECT_EQ(services.preferencePages.value(1), "debug");
  services.settings.insert("editDebugPathPHPInterpreter", "/usr/bin/php");

  // The start file "phpdoc.bat" beside the generator's script "phpdoc".
  const QString log = dir.filePath("phpdoc.log");
  // The setting names phpdoc.bat, and the logger sits beside it as phpdoc, the path PhpDocScript
  // makes of it. The folder name holds a space.
  const QString folder = Folder("phpdoc 1.4");
  toolstest::WriteFile(folder + "/phpdoc.bat", "@php phpdoc %*");
  QFile::rename(ArgumentLogger("phpdoc", log), folder + "/phpdoc");
  services.settings.insert("edt_documentation", folder + "/phpdoc.bat");
  const QString input = Folder("my src") + "/my file.php";
  toolstest::WriteFile(input, "<?php");
  const QString output = Folder("out dir") + "/";
  // The marker is removed first, so its absence later shows that this run did not create it.
  QFile::remove("/tmp/PWN");

  answer = [&](QDialog& dialog) {
    // The hook receives a plain QDialog, which is cast to the wizard to reach its fields.
    auto& wizard = dynamic_cast<Tdlg_phpdoc&>(dialog);
    EXPECT_EQ(wizard.windowTitle(), "phpDocumentor Wizard");
    EXPECT_EQ(wizard.cb_style->currentText(), "HTML:Smarty:PHP");
    wizard.edt_title->setText("x; touch /tmp/PWN");
    // The second input name holds a command substitution, which must reach the generator as text.
    wizard.lb_input_files->addItems({input, "/b/$(touch " + dir.filePath("PWN2") + ").php"});
    // The button is refreshed after the list is filled directly; without an output folder,
    // Generate stays disabled.
    wizard.UpdateGenerateButton();
    EXPECT_FALSE(wizard.btn_ok->isEnabled());  // no output folder yet
    wizard.edt_output_dir->setText(output);
    EXPECT_TRUE(wizard.btn_ok->isEnabled());
    Shot(wizard, "tools2-phpdoc-wizard");
    wizard.btn_ok->click();
    return wizard.result();
  };
  ASSERT_TRUE(Trigger("aPhpDocumentorWizard"));
  EXPECT_EQ(shownDialogs, QStringList{"dlg_phpdoc"});
  TCommandConsole& console = outside->Console();
  // The generator runs through the console, so the log is read only once the console is idle.
  ASSERT_TRUE(toolstest::WaitUntil([&] { return !console.Busy(); }));
  // The logger leaves out its own path, so the list starts at -t. The file list with the
  // substitution and the title with the semicolon each arrive as one argument.
  EXPECT_EQ(LoggedArguments(log),
            (QStringList{"-t", output, "-o", "HTML:Smarty:PHP", "-f",
                         input + ",/b/$(touch " + dir.filePath("PWN2") + ").php", "-ti", "x; touch /tmp/PWN"}));
  // Neither marker file exists, so no shell interpreted the title or the file name.
  EXPECT_FALSE(QFileInfo::exists("/tmp/PWN"));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("PWN2")));
  // The console shows the command quoted, on the Debug panel's page.
  EXPECT_TRUE(console.Text().contains("'x; touch /tmp/PWN'")) << console.Text().toStdString();
  // The run shows the Debug panel on its PagePhpDoc page, whose view holds the same text as the
  // console. The output folder goes to the desktop shell once, because opening it is checked by
  // default.
  EXPECT_TRUE(services.IsPanelVisible("PanelDebug"));
  EXPECT_EQ(tools->Panel()->Tabs()->currentIndex(), int(TDebugPanel::PagePhpDoc));
  auto* view = tools->Panel()->PhpDocPage()->findChild<TPhpDocConsoleView*>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->toPlainText(), console.Text());
  EXPECT_EQ(services.shellOpened, QStringList{output});

  // A second run by folder follows the first in the same console.
  answer = [&](QDialog& dialog) {
    // In folder mode the file list is disabled and -d carries the folder. Unchecking the open
    // option keeps the desktop shell from being called a second time.
    auto& wizard = dynamic_cast<Tdlg_phpdoc&>(dialog);
    wizard.rb_input_dir->setChecked(true);
    EXPECT_FALSE(wizard.lb_input_files->isEnabled());
    wizard.edt_input_dir->setText(QFileInfo(input).path() + "/");
    wizard.edt_output_dir->setText(output);
    wizard.chk_open_output->setChecked(false);
    wizard.btn_ok->click();
    return wizard.result();
  };
  // The first run's text is kept to show that the second run is appended after it and does not
  // replace it.
  const QString firstRun = console.Text();
  ASSERT_TRUE(Trigger("aPhpDocumentorWizard"));
  ASSERT_TRUE(toolstest::WaitUntil([&] { return !console.Busy(); }));
  EXPECT_EQ(LoggedArguments(log, 1),
            (QStringList{"-t", output, "-o", "HTML:Smarty:PHP", "-d", QFileInfo(input).path() + "/"}));
  EXPECT_TRUE(console.Text().startsWith(firstRun));
  EXPECT_EQ(services.shellOpened.size(), 1);
  tools->Panel()->resize(900, 220);
  Shot(*tools->Panel(), "tools2-phpdoc-console");
}

// ---------------------------------------------------------------- applications

TEST_F(OutsideFixture, ApplicationManagerKeepsItsListAndPassesThePathAsOneArgument) {
  // The program's name holds a space, and the document's path holds a space, an apostrophe and
  // double quotes.
  const QString log = dir.filePath("app.log");
  const QString program = ArgumentLogger("my app", log);
  TMainChildForm* form = Open(Folder("my docs") + "/it's a \"page\".php", "<?php");

  answer = [&](QDialog& dialog) {
    // OK stays disabled until an entry is selected.
    auto& manager = dynamic_cast<Tdlg_application&>(dialog);
    EXPECT_FALSE(manager.btnOk->isEnabled());
    // Add opens a properties dialog through the same hook, so the manager's answer installs a
    // second answer for it before it clicks Add.
    answer = [&](QDialog& edit) {
      auto& properties = dynamic_cast<Tdlg_application_edit&>(edit);
      // A new entry starts with -$activefile as its parameters.
      EXPECT_EQ(properties.cb_parameters->currentText(), "-$activefile");
      properties.edt_name->setText("Logger");
      properties.edt_application->setText(program);
      // The placeholder sits inside --in=, and "two words" is quoted so it stays one argument.
      properties.cb_parameters->setCurrentText("--in=-$activefile \"two words\"");
      Shot(properties, "tools2-application-properties");
      return int(QDialog::Accepted);
    };
    manager.btn_addClick();
    EXPECT_EQ(manager.Entries().size(), 1);
    manager.ListViewApplication->setCurrentItem(manager.ListViewApplication->topLevelItem(0));
    EXPECT_TRUE(manager.btnOk->isEnabled());
    Shot(manager, "tools2-application-manager");
    manager.btnOkClick();
    return manager.result();
  };
  ASSERT_TRUE(Trigger("aApplicationManager"));
  // The program runs without blocking; a newline in the log means its run has finished writing.
  ASSERT_TRUE(toolstest::WaitUntil([&] { return toolstest::ReadFile(log).contains('\n'); }));
  // The whole path, quotes included, lands inside one argument, and the quoted words stay
  // together.
  EXPECT_EQ(LoggedArguments(log), (QStringList{"--in=" + form->FileName(), "two words"}));

  // The list is read again by the next dialog, as after a restart.
  EXPECT_TRUE(toolstest::ReadFile(outside->ApplicationsFile()).contains("name=\"Logger\""));
  // The list is saved as XML in the applications file, and a new manager dialog reads it back from
  // there.
  answer = [&](QDialog& dialog) {
    auto& manager = dynamic_cast<Tdlg_application&>(dialog);
    EXPECT_EQ(manager.Entries(),
              (QList<TApplicationEntry>{{"Logger", program, "--in=-$activefile \"two words\""}}));
    manager.ListViewApplication->setCurrentItem(manager.ListViewApplication->topLevelItem(0));
    // Remove asks for confirmation and the hook agrees. The file no longer holds the entry even
    // though the dialog is rejected afterwards, so the removal is written at once.
    manager.btn_removeClick();
    EXPECT_TRUE(manager.Entries().isEmpty());
    return int(QDialog::Rejected);
  };
  ASSERT_TRUE(Trigger("aApplicationManager"));
  EXPECT_EQ(confirmations, QStringList{"Are you sure you wish to remove selected application?"});
  EXPECT_FALSE(toolstest::ReadFile(outside->ApplicationsFile()).contains("Logger"));
}

TEST_F(OutsideFixture, AnUnreadableApplicationListIsKeptUntilTheUserChangesIt) {
  // The file holds cut-off XML. The manager shows no entries but leaves the file alone until the
  // list changes.
  toolstest::WriteFile(outside->ApplicationsFile(), "<application><item name=");
  Tdlg_application manager(outside->ApplicationsFile(), QString());
  EXPECT_TRUE(manager.Entries().isEmpty());
  answer = [](QDialog& edit) {
    dynamic_cast<Tdlg_application_edit&>(edit).edt_name->setText("New");
    return int(QDialog::Accepted);
  };
  // Once an entry is added, the unreadable text is copied to a .bak file beside the list before
  // the new list replaces it.
  manager.btn_addClick();
  manager.ListViewApplication->setCurrentItem(manager.ListViewApplication->topLevelItem(0));
  EXPECT_EQ(toolstest::ReadFile(outside->ApplicationsFile() + ".bak"), "<application><item name=");
  EXPECT_TRUE(toolstest::ReadFile(outside->ApplicationsFile()).contains("name=\"New\""));
}

// The manager says so when it opens on a list it cannot read, once.
TEST_F(OutsideFixture, AnUnreadableApplicationListIsReported) {
  // Sixteen bytes including zeros, given with an explicit length so QByteArray keeps the bytes
  // after the first zero.
  const QByteArray binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  toolstest::WriteFile(outside->ApplicationsFile(), binary);
  // The manager still opens, and the single error names the file.
  ASSERT_TRUE(Trigger("aApplicationManager"));
  EXPECT_EQ(shownDialogs, QStringList{"dlg_application"});
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains("applications.xml")) << errors[0].toStdString();
  // Opening it a second time reports nothing new, and the file's bytes are unchanged.
  ASSERT_TRUE(Trigger("aApplicationManager"));
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(toolstest::ReadFile(outside->ApplicationsFile()), binary);
}

TEST_F(OutsideFixture, OutsideFtpClient) {
  // With no FTP client set, an error is shown and the integration preferences open. Once a client
  // is set, it is started with no arguments at all.
  ASSERT_TRUE(Trigger("aFTPex"));
  EXPECT_EQ(errors, QStringList{kNoFtpClientText});
  EXPECT_EQ(services.preferencePages, QStringList{"integration"});
  const QString log = dir.filePath("ftp.log");
  services.settings.insert("edt_ftp", ArgumentLogger("ftp client", log));
  ASSERT_TRUE(Trigger("aFTPex"));
  ASSERT_TRUE(toolstest::WaitUntil([&] { return toolstest::ReadFile(log).contains('\n'); }));
  EXPECT_EQ(LoggedArguments(log), QStringList{});
}

// ---------------------------------------------------------------- Subversion

class SvnFixture : public OutsideFixture {
protected:
  // A working copy of a fresh repository.
  QString WorkingCopy() {
    // svnadmin and svn must be on the PATH. The repository is created in the temporary folder and
    // checked out by its file URL into wc.
    const QString repository = dir.filePath("repo");
    EXPECT_EQ(QProcess::execute("svnadmin", {"create", repository}), 0);
    const QString copy = dir.filePath("wc");
    EXPECT_EQ(QProcess::execute("svn", {"checkout", "-q", QUrl::fromLocalFile(repository).toString(), copy}), 0);
    return copy;
  }

  // Svn waits up to 30 seconds and returns standard output only, so an empty string also covers
  // svn printing nothing.
  static QString Svn(const QStringList& arguments) {
    QProcess svn;
    svn.start("svn", arguments);
    svn.waitForFinished(30000);
    return QString::fromLocal8Bit(svn.readAllStandardOutput());
  }

  // The editor's text with its line breaks as "\n".
  static QString Text(TMainChildForm* form) { return form->EditMemo()->text().replace("\r\n", "\n"); }

  // The command's result comes through svnDone, with a wait of up to 60 seconds. The connection is
  // dropped before returning because the lambda writes into a local that a later signal would
  // outlive. An empty optional means no result came in time.
  std::optional<TToolResult> Run(const char* command) {
    std::optional<TToolResult> result;
    auto connection = QObject::connect(outside, &TOutsideTools::svnDone, [&](const TToolResult& r) { result = r; });
    EXPECT_TRUE(Trigger(command));
    toolstest::WaitUntil([&] { return result.has_value(); }, 60000);
    QObject::disconnect(connection);
    return result;
  }
};

TEST_F(SvnFixture, AddCommitDiffAndRevertOnARealRepository) {
  // With rbSvnFile set, the folder commands work on the active document's folder.
  services.settings.insert("edtSvnPath", "svn");
  services.settings.insert("rbSvnFile", true);
  const QString copy = WorkingCopy();
  const QString path = copy + "/my page.php";
  TMainChildForm* form = Open(path, "<?php echo 1;\n");

  // Add acts on the file itself, after which svn status starts with A.
  ASSERT_TRUE(Run("aSvnAdd"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_TRUE(Svn({"status", path}).startsWith("A ")) << Svn({"status", path}).toStdString();

  // The message holds a command substitution. It must appear word for word in the log and create
  // no marker file.
  commitMessage = "first; $(touch " + dir.filePath("PWN") + ")";
  ASSERT_TRUE(Run("aSvnCommit"));  // the document's folder
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  // An empty status for the working copy means everything was committed.
  EXPECT_EQ(Svn({"status", copy}), "");
  EXPECT_TRUE(Svn({"log", QUrl::fromLocalFile(dir.filePath("repo")).toString()}).contains(*commitMessage));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("PWN")));

  toolstest::WriteFile(path, "<?php echo 2;\n");
  // The diff is shown through the text hook, where the changed line carries a plus sign.
  ASSERT_TRUE(Run("aSvnDiff"));
  ASSERT_EQ(shownTexts.size(), 1);
  EXPECT_TRUE(shownTexts[0].contains("+<?php echo 2;")) << shownTexts[0].toStdString();

  // Revert asks first, the hook agrees, and the file on disk returns to the committed text.
  ASSERT_TRUE(Run("aSvnRevert"));
  EXPECT_EQ(confirmations.size(), 1);
  EXPECT_EQ(toolstest::ReadFile(path), "<?php echo 1;\n");

  // Cancel in the message dialog commits nothing.
  commitMessage.reset();
  // processEvents lets anything the cancelled command queued run before the status is read; the
  // file stays modified.
  toolstest::WriteFile(path, "<?php echo 3;\n");
  ASSERT_TRUE(Trigger("aSvnCommitFile"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(Svn({"status", path}).startsWith("M "));

  // A client's refusal is shown.
  const auto result = Run("aSvnUpdateFile");
  ASSERT_TRUE(result);
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  // A file outside the working copy makes svn add fail, and the error shown starts with the svn
  // add failed: prefix.
  Open(dir.filePath("outside.php"), "<?php");
  ASSERT_TRUE(Run("aSvnAdd"));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("svn add failed:")) << errors[0].toStdString();
  Q_UNUSED(form);
}

// What an update or a revert changed shows in the open documents at once;
// unsaved edits are only replaced when the user agrees.
TEST_F(SvnFixture, UpdateAndRevertReloadTheOpenDocuments) {
  services.settings.insert("edtSvnPath", "svn");
  services.settings.insert("rbSvnFile", true);
  const QString copy = WorkingCopy();
  const QString path = copy + "/page.php";
  toolstest::WriteFile(path, "<?php echo 1;\n");
  // The file is added and committed with plain svn calls, so the document opens on a clean working
  // copy.
  Svn({"add", "-q", path});
  Svn({"commit", "-q", "-m", "one", copy});
  TMainChildForm* form = Open(path, "<?php echo 1;\n");

  // Another working copy commits a change; the update brings it in.
  const QString other = dir.filePath("wc2");
  Svn({"checkout", "-q", QUrl::fromLocalFile(dir.filePath("repo")).toString(), other});
  toolstest::WriteFile(other + "/page.php", "<?php echo 2;\n");
  Svn({"commit", "-q", "-m", "two", other});
  // The update rewrites the file on disk, and the open document takes the new text without being
  // marked modified.
  ASSERT_TRUE(Run("aSvnUpdate"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(Text(form), "<?php echo 2;\n");
  EXPECT_FALSE(form->EditMemo()->isModified());

  // A saved change reverted: the editor shows the text of the repository.
  form->EditMemo()->setText("<?php echo 'mine';\n");
  // The edit is saved first, so the revert finds a local change on disk and the editor shows the
  // repository's text again.
  ASSERT_TRUE(form->actSave());
  ASSERT_TRUE(Run("aSvnRevert"));
  EXPECT_EQ(Text(form), "<?php echo 2;\n");

  // Unsaved edits: asked first, and kept on No.
  QStringList asked;
  // The document dialogs are saved so the ask hook can be replaced here and restored at the end.
  const TDocumentDialogs before = TMainChildForm::Dialogs();
  TMainChildForm::Dialogs().ask = [&](QWidget*, const QString& text, QMessageBox::StandardButtons) {
    asked << text;
    return QMessageBox::No;
  };
  toolstest::WriteFile(other + "/page.php", "<?php echo 3;\n");
  Svn({"commit", "-q", "-m", "three", other});
  form->EditMemo()->setText("<?php echo 'unsaved';\n");
  // The update brings in the third commit, but after one question answered No, the editor keeps
  // the unsaved text and its modified mark.
  ASSERT_TRUE(Run("aSvnUpdateFile"));
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(Text(form), "<?php echo 'unsaved';\n");
  EXPECT_TRUE(form->EditMemo()->isModified());
  TMainChildForm::Dialogs() = before;
}

// A commit holds what the editor shows: unsaved edits are saved first.
TEST_F(SvnFixture, CommitSavesTheDocumentsFirst) {
  services.settings.insert("edtSvnPath", "svn");
  services.settings.insert("rbSvnFile", true);
  const QString copy = WorkingCopy();
  const QString path = copy + "/page.php";
  toolstest::WriteFile(path, "<?php echo 1;\n");
  Svn({"add", "-q", path});
  Svn({"commit", "-q", "-m", "one", copy});
  TMainChildForm* form = Open(path, "<?php echo 1;\n");
  // The file's URL in the repository, read with svn cat to see what was committed.
  const QString url = QUrl::fromLocalFile(dir.filePath("repo")).toString() + "/page.php";

  commitMessage = "file";
  // The new text exists only in the editor, so the commit has to save it first.
  form->EditMemo()->setText("<?php echo 'on screen';\n");
  ASSERT_TRUE(Run("aSvnCommitFile"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_FALSE(form->EditMemo()->isModified());
  EXPECT_EQ(Svn({"cat", url}), "<?php echo 'on screen';\n");

  commitMessage = "folder";
  // A folder commit also saves the open document, which leaves nothing uncommitted.
  form->EditMemo()->setText("<?php echo 'folder';\n");
  ASSERT_TRUE(Run("aSvnCommit"));
  EXPECT_EQ(Svn({"cat", url}), "<?php echo 'folder';\n");
  EXPECT_EQ(Svn({"status", copy}), "");
}

// A repository behind an svnserve that wants a login: the user is asked,
// the password reaches svn through its input only, and the login serves
// the rest of the session.
TEST_F(SvnFixture, ARepositoryThatNeedsALogin) {
  const QString repository = dir.filePath("served/repo");
  QDir().mkpath(dir.filePath("served"));
  ASSERT_EQ(QProcess::execute("svnadmin", {"create", repository}), 0);
  // svnserve refuses anonymous access and lets logged-in users write, checking the passwd file
  // beside its configuration.
  toolstest::WriteFile(repository + "/conf/svnserve.conf",
                       "[general]\nanon-access = none\nauth-access = write\npassword-db = passwd\nrealm = Test\n");
  toolstest::WriteFile(repository + "/conf/passwd", "[users]\nalice = s3cret pass\n");
  QProcess server;
  QString port;
  // A free port comes from listening with no port given and then closing. svnserve binds that
  // port, and up to five attempts allow for the port being taken in between.
  for (int attempt = 0; attempt < 5 && port.isEmpty(); ++attempt) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString candidate = QString::number(probe.serverPort());
    probe.close();
    server.start("svnserve", {"-d", "--foreground", "--listen-host", "127.0.0.1", "--listen-port", candidate, "-r",
                              dir.filePath("served")});
    ASSERT_TRUE(server.waitForStarted(20000));
    // The wait ends when a connection succeeds or svnserve has exited. The state check then tells
    // the two apart, so a server that died is not taken for one that listens.
    if (toolstest::WaitUntil([&] {
          QTcpSocket socket;
          socket.connectToHost(QHostAddress::LocalHost, candidate.toUShort());
          return server.state() != QProcess::Running || socket.waitForConnected(100);
        }) &&
        server.state() == QProcess::Running)
      port = candidate;
  }
  ASSERT_FALSE(port.isEmpty());
  // svn keeps its settings under the home folder: a private one.
  struct Home {
    // Home points HOME at a private folder for the rest of the test and restores the old value at
    // scope end, so svn's settings and stored logins stay out of the real home folder.
    explicit Home(const QString& path) : saved(qgetenv("HOME")) { qputenv("HOME", path.toUtf8()); }
    ~Home() { qputenv("HOME", saved); }
    QByteArray saved;
  } home(Folder("home"));
  const QString served = "svn://127.0.0.1:" + port;
  const QString copy = dir.filePath("wc");
  QProcess checkout;
  // The checkout reads the password from standard input. Closing the write channel ends that input
  // so svn can proceed.
  checkout.start("svn", {"checkout", "-q", "--non-interactive", "--no-auth-cache", "--username", "alice",
                         "--password-from-stdin", served + "/repo", copy});
  checkout.write("s3cret pass");
  checkout.closeWriteChannel();
  ASSERT_TRUE(checkout.waitForFinished(30000));
  ASSERT_EQ(checkout.exitCode(), 0) << checkout.readAllStandardError().toStdString();

  // A stand-in "svn" that logs its arguments and runs the real one.
  const QString log = dir.filePath("svn-arguments.log");
  const QString wrapper = Folder("bin") + "/svn";
  // The wrapper writes each argument on its own line to the log and then replaces itself with the
  // real svn, so real commands run while their arguments are recorded.
  toolstest::WriteScript(wrapper, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log.toUtf8() + "'\nexec svn \"$@\"\n");
  services.settings.insert("edtSvnPath", wrapper);
  services.settings.insert("rbSvnFile", true);
  QStringList asked;
  // The first answer is wrong, so the server refuses it and the tool must ask again, marked
  // refused, before the second answer works.
  QList<TSvnLogin> answers{{"alice", "wrong"}, {"alice", "s3cret pass"}};
  // Answers are taken in order; once the list is empty the hook returns no login, as if the user
  // cancelled.
  OutsideDialogs().svnLogin = [&](QWidget*, const QString& server, const QString&, bool refused) {
    asked << server + (refused ? " refused" : "");
    return answers.isEmpty() ? std::nullopt : std::optional<TSvnLogin>(answers.takeFirst());
  };
  const QString path = copy + "/page.php";
  Open(path, "<?php echo 1;\n");
  // Add works inside the working copy alone, and the questions counted below come from the commit.
  ASSERT_TRUE(Run("aSvnAdd"));
  commitMessage = "over the wire";
  const auto committed = Run("aSvnCommitFile");
  ASSERT_TRUE(committed);
  EXPECT_EQ(committed->exitCode, 0) << committed->errorOutput.constData();
  // The first question names the server; the second is marked refused after the wrong password.
  EXPECT_EQ(asked, (QStringList{served, served + " refused"}));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(Svn({"status", path}), "");

  // The next command of the session asks nothing.
  const auto updated = Run("aSvnUpdate");
  // The login kept from the commit serves the update, so no third question is asked.
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->exitCode, 0) << updated->errorOutput.constData();
  EXPECT_EQ(asked.size(), 2);
  const QString arguments = QString::fromUtf8(toolstest::ReadFile(log));
  // The logged arguments show the password went through standard input; its text appears nowhere
  // in them.
  EXPECT_TRUE(arguments.contains("--password-from-stdin"));
  EXPECT_FALSE(arguments.contains("s3cret")) << arguments.toStdString();

  // The server is stopped and waited for before the fixture removes its folder.
  server.kill();
  server.waitForFinished();
}

TEST_F(SvnFixture, RefusalsBeforeAnythingRuns) {
  // A new document has no file yet, so with the project root chosen, the save dialog is offered
  // once and cancelled, and the must-save error is reported.
  services.NewDocument();
  services.settings.insert("rbSvnFile", false);
  services.settings.insert("rbSvnProjectRoot", true);
  ASSERT_TRUE(Trigger("aSvnUpdate"));
  EXPECT_EQ(errors, QStringList{kSvnMustSaveText});
  EXPECT_EQ(saveAsked, 1);

  errors.clear();
  Open(dir.filePath("a.php"), "<?php");
  ASSERT_TRUE(Trigger("aSvnUpdate"));  // no project loaded: nothing
  EXPECT_TRUE(errors.isEmpty());
  // A client path that does not exist is reported as not found.
  services.settings.insert("edtSvnPath", dir.filePath("TortoiseProc.exe"));
  ASSERT_TRUE(Trigger("aSvnAdd"));
  EXPECT_EQ(errors, QStringList{kSvnNotFoundText});

  // The project browser's root, whatever the project's root is.
  const QString log = dir.filePath("rabbit.log");
  // The logger is renamed to a file name that SvnClientOf maps to another client kind, so it
  // receives that client's arguments: the command and the folder.
  const QString rabbit = Folder("bin") + "/rabbitvcs";
  QFile::rename(ArgumentLogger("rabbit", log), rabbit);
  services.settings.insert("edtSvnPath", rabbit);
  services.settings.insert("rbSvnProjectRoot", false);
  services.settings.insert("rbSvnProjectBrowser", true);
  services.project = {true, "site", "/www/site/", {}};
  // ProjectBrowserRoot is a replaceable hook. Its value, given without a trailing slash, comes
  // back with one and is used instead of the project's own root.
  outside->ProjectBrowserRoot = [] { return QString("/www/site/lib"); };
  ASSERT_TRUE(Trigger("aSvnUpdate"));
  ASSERT_TRUE(toolstest::WaitUntil([&] { return toolstest::ReadFile(log).contains('\n'); }));
  EXPECT_EQ(LoggedArguments(log), (QStringList{"update", "/www/site/lib/"}));

  // No document: the commands are off.
  qDeleteAll(services.documents);
  // With every document closed and the commands refreshed, Add is disabled.
  services.documents.clear();
  services.active = nullptr;
  services.UpdateDocumentCommands();
  EXPECT_FALSE(services.registry.Command("aSvnAdd").IsEnabled());
}

// ---------------------------------------------------------------- PHP manual

class ManualFixture : public OutsideFixture {
protected:
  // A contents or index file: one entry per (name, topic).
  static QByteArray Sitemap(const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
    // One sitemap entry per pair, with name and topic inserted as they are and no escaping.
    QByteArray html = "<HTML><BODY><UL>\n";
    for (const auto& [name, local] : entries)
      html += "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + name +
              "\"><param name=\"Local\" value=\"" + local + "\"></OBJECT>\n";
    return html + "</UL></BODY></HTML>\n";
  }

  void SetUp() override {
    OutsideFixture::SetUp();
    // The function page's script tries to read a local file and writes the outcome, read with the
    // text or blocked, into its paragraph. probe.js is used only by the last test.
    manual = toolstest::BuildChm(
        Folder("chm"), "php_manual_en.chm",
        {{"en/index.html", "<html><body><h1>PHP Manual</h1></body></html>"},
         {"en/function.str-replace.html",
          "<html><head><link rel='stylesheet' href='style.css'></head><body><h1>str_replace</h1>"
          "<p>Replace all occurrences of the search string with the replacement string</p>"
          "<p id='r'>none</p><script>fetch('file:///etc/hostname').then(r => r.text())"
          ".then(t => document.getElementById('r').textContent = 'read ' + t)"
          ".catch(e => document.getElementById('r').textContent = 'blocked');</script></body></html>"},
         {"en/getting-started.html", "<html><body><h1>Getting Started</h1></body></html>"},
         {"en/style.css", "h1 { color: #336; }"},
         {"en/probe.js", "document.getElementById('r').textContent = 'read';"},
         {"toc.hhc", Sitemap({{"PHP Manual", "en/index.html"}, {"Getting Started", "en/getting-started.html"}})},
         {"index.hhk", Sitemap({{"str_replace", "en/function.str-replace.html"}})}},
        "en/index.html", "Contents file=toc.hhc\nIndex file=index.hhk\n");
    ASSERT_FALSE(manual.isEmpty());
    // The PHP manual setting points at this file, English is chosen, and pages show in the
    // embedded panel.
    services.settings.insert("edtHelpPHP", manual);
    services.settings.insert("selPHPLanguage", "en");
    services.settings.insert("rb_phpmanual_display_embed", true);
  }

  QString PanelText(const QString& expected) {
    // The helper reads the embedded browser's text and is given the text the caller waits for.
    return toolstest::ViewText(outside->ManualPanel()->BrowserHelpPHP(), expected);
  }

  // After the check that follows a lookup by 250 ms has run.
  bool ErrorShown() {
    // The TimerHelp check is waited for before reading the panel. isVisibleTo answers for the
    // panel even when its window is not on screen.
    auto* check = outside->findChild<QTimer*>(QStringLiteral("TimerHelp"));
    EXPECT_TRUE(check);
    EXPECT_TRUE(toolstest::WaitUntil([&] { return !check || !check->isActive(); }));
    return outside->ManualPanel()->PanelError()->isVisibleTo(outside->ManualPanel());
  }

  QString manual;
};

TEST_F(ManualFixture, LookupShowsTheFunctionsPageOrSaysItIsNotFound) {
  TMainChildForm* form = Open(dir.filePath("a.php"), "<?php\n$s = str_replace('a', 'b', $t);\n");
  form->EditMemo()->setCaretXY({10, 2});
  // Update refreshes the caption from the caret before it is read.
  services.registry.Find("MenuItemHelpSearchPHP")->Update();
  EXPECT_EQ(services.registry.Command("MenuItemHelpSearchPHP").Caption(), "str_replace \u00bb PHP Manual");
  EXPECT_EQ(services.registry.Command("MenuItemHelpSearchPHP").DefaultShortcut(), QKeySequence(Qt::Key_F1));

  ASSERT_TRUE(Trigger("MenuItemHelpSearchPHP"));
  EXPECT_TRUE(services.IsPanelVisible("PanelHelp"));
  // The page is read once its script has written blocked: the manual's pages cannot fetch local
  // files.
  const QString page = PanelText("blocked");
  EXPECT_TRUE(page.contains("Replace all occurrences")) << page.toStdString();
  EXPECT_TRUE(page.contains("blocked")) << page.toStdString();  // no local file from the manual's pages
  EXPECT_FALSE(ErrorShown());
  EXPECT_EQ(outside->ManualPanel()->BrowserHelpPHP()->Url().toString(),
            "kx-help://php/en/function.str-replace.html");

  // An unknown function makes the error panel show the not-found text once the check has run.
  form->EditMemo()->setText("<?php no_such_function();");
  form->EditMemo()->setCaretXY({9, 1});
  ASSERT_TRUE(Trigger("aPHPManual"));
  EXPECT_TRUE(ErrorShown());
  EXPECT_EQ(outside->ManualPanel()->PanelError()->text(), kFunctionNotFoundText);

  // A selection is looked up as one name, any case.
  form->EditMemo()->setText("Str_Replace");
  form->EditMemo()->selectAll();
  ASSERT_TRUE(Trigger("MenuItemHelpSearchPHP"));
  EXPECT_TRUE(PanelText("Replace all").contains("Replace all"));
  EXPECT_FALSE(ErrorShown());
  EXPECT_TRUE(shownDialogs.isEmpty());

  // The code library's selected entry.
  auto* codeLib = new QTreeWidget(&services.window);
  // A tree named CodeLib on the main window serves as the code library, and actLookup looks up its
  // selected entry.
  codeLib->setObjectName("CodeLib");
  new QTreeWidgetItem(codeLib, {"str_replace"});
  codeLib->topLevelItem(0)->setSelected(true);
  // The browser is sent to a blank page first, so the text found afterwards comes from this
  // lookup.
  outside->ManualPanel()->BrowserHelpPHP()->Navigate(QUrl("about:blank"));
  ASSERT_TRUE(Trigger("actLookup"));
  EXPECT_TRUE(PanelText("Replace all").contains("Replace all"));

  // The outside display: the manual's window with its contents and index.
  services.settings.insert("rb_phpmanual_display_embed", false);
  // With the external display, the page opens in a separate help window that holds the manual's
  // two contents entries and one index entry.
  services.settings.insert("rb_phpmanual_display_external", true);
  ASSERT_TRUE(Trigger("MenuItemHelpSearchPHP"));
  THelpWindow* window = outside->ExternalManual();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(toolstest::ViewText(window->Browser(), "Replace all").contains("Replace all"));
  EXPECT_EQ(window->ContentsTree()->topLevelItemCount(), 2);
  EXPECT_EQ(window->IndexList()->count(), 1);
  window->close();
}

TEST_F(ManualFixture, TopicsAndAMissingManual) {
  // The manual path does not exist, so the topic command does nothing and shows no notice.
  services.settings.insert("edtHelpPHP", dir.filePath("none.chm"));
  ASSERT_TRUE(Trigger("MenuItemHelpSearchPHPGettingStarted"));  // does nothing without the file
  EXPECT_TRUE(shownDialogs.isEmpty());
  Open(dir.filePath("a.php"), "<?php echo;");
  ASSERT_TRUE(Trigger("MenuItemHelpSearchPHP"));  // the notice closed with Escape
  EXPECT_EQ(shownDialogs, QStringList{"dlg_config_phpmanual"});
  EXPECT_TRUE(services.preferencePages.isEmpty());
  // Clicking Configure in the notice opens the PHP manual preferences, and the help panel stays
  // hidden.
  answer = [](QDialog& notice) {
    notice.findChild<QPushButton*>("btn_configure")->click();
    return notice.result();
  };
  ASSERT_TRUE(Trigger("MenuItemHelpSearchPHP"));  // "Configure Now"
  EXPECT_EQ(services.preferencePages, QStringList{"php manual"});
  EXPECT_FALSE(services.IsPanelVisible("PanelHelp"));
  answer = nullptr;
  services.preferencePages.clear();
  shownDialogs.clear();

  services.settings.insert("edtHelpPHP", manual);
  ASSERT_TRUE(Trigger("MenuItemHelpSearchPHPGettingStarted"));
  EXPECT_TRUE(PanelText("Getting Started").contains("Getting Started"));
  services.settings.insert("chk_extended_phpmanual", true);  // topics at the root: this file has none
  ASSERT_TRUE(Trigger("MenuItemHelpSearchPHPGettingStarted"));
  // Requested reports what the panel was told to load: a blank page, not a path the file cannot
  // serve.
  EXPECT_EQ(outside->ManualPanel()->Requested().toString(), "about:blank");
  services.settings.insert("chk_extended_phpmanual", false);

  // A file of the placeholder's size: the notice, then the topic all the same.
  QFile placeholder(dir.filePath("placeholder.chm"));
  ASSERT_TRUE(placeholder.open(QIODevice::WriteOnly));
  placeholder.resize(kManualPlaceholderSize);
  placeholder.close();
  services.settings.insert("edtHelpPHP", placeholder.fileName());
  shownDialogs.clear();
  // Accepting the notice opens the preferences, the contents topic is still shown, and no error is
  // reported.
  answer = [](QDialog&) { return int(QDialog::Accepted); };
  ASSERT_TRUE(Trigger("MenuItemHelpSearchPHPTOC"));
  EXPECT_EQ(shownDialogs, QStringList{"dlg_config_phpmanual"});
  EXPECT_EQ(services.preferencePages, QStringList{"php manual"});
  EXPECT_TRUE(errors.isEmpty());
}

// A manual file that is no compiled help file is named as such, not taken
// for a manual without the function.
TEST_F(ManualFixture, AFileThatIsNoManualIsSaidToBeOne) {
  // A plain HTML file saved under a .chm name.
  const QString text = dir.filePath("php_manual.chm");
  toolstest::WriteFile(text, "<html>a saved web page, not a compiled help file</html>");
  services.settings.insert("edtHelpPHP", text);
  TMainChildForm* form = Open(dir.filePath("a.php"), "<?php str_replace();");
  form->EditMemo()->setCaretXY({8, 1});
  // Each of the three manual commands names the file as unreadable and opens the manual
  // preferences; neither the notice nor the panel appears.
  for (const char* command : {"MenuItemHelpSearchPHP", "MenuItemHelpSearchPHPTOC", "actPHPManualEx"}) {
    errors.clear();
    services.preferencePages.clear();
    ASSERT_TRUE(Trigger(command));
    EXPECT_EQ(errors, QStringList{ManualUnreadableText(text)}) << command;
    EXPECT_EQ(services.preferencePages, QStringList{"php manual"}) << command;
  }
  EXPECT_FALSE(services.IsPanelVisible("PanelHelp"));
  EXPECT_TRUE(shownDialogs.isEmpty());
}

// The notice shows all of its text, the "Important!" note included.
TEST_F(ManualFixture, TheNoticeShowsAllItsText) {
  // Each word-wrapped label with text must be at least as tall as its width needs, otherwise its
  // lower lines would be cut off.
  Tdlg_config_phpmanual notice(&services.window);
  notice.show();
  QCoreApplication::processEvents();
  for (QLabel* label : notice.findChildren<QLabel*>()) {
    if (label->wordWrap() && !label->text().isEmpty())
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
  }
  Shot(notice, "tools2-manual-notice");
}

TEST_F(ManualFixture, OtherHelpFiles) {
  // With no CSS help file set, an error is shown and the preferences open. An existing HTML file
  // goes to the desktop shell, and a failed shell open is reported by name.
  ASSERT_TRUE(Trigger("MenuItemHelpCSS"));
  EXPECT_EQ(errors, QStringList{kNoHelpFileText});
  EXPECT_EQ(services.preferencePages, QStringList{"php manual"});
  services.settings.insert("edtHelpCSS", dir.filePath("missing.html"));
  ASSERT_TRUE(Trigger("MenuItemHelpCSS"));  // set but missing: nothing
  EXPECT_EQ(errors.size(), 1);
  const QString html = dir.filePath("css help.html");
  toolstest::WriteFile(html, "<p>css</p>");
  services.settings.insert("edtHelpCSS", html);
  ASSERT_TRUE(Trigger("MenuItemHelpCSS"));
  EXPECT_EQ(services.shellOpened, QStringList{html});
  EXPECT_EQ(errors.size(), 1);
  services.shellOpenResult = false;  // no program of the desktop for it: said
  ASSERT_TRUE(Trigger("MenuItemHelpCSS"));
  EXPECT_EQ(errors.value(1), DesktopOpenFailedText(html));
  services.shellOpenResult = true;

  // A compiled help file opens in the program's help window at its first topic.
  services.settings.insert("edtHelpSQL", manual);
  // A compiled help file opens in the program's help window under the sql book, at the default
  // topic given when it was built.
  ASSERT_TRUE(Trigger("MenuItemHelpSQL"));
  ASSERT_NE(outside->ExternalManual(), nullptr);
  EXPECT_TRUE(toolstest::WaitUntil([&] { return !outside->ExternalManual()->IsLoading(); }, 60000));
  EXPECT_EQ(outside->ExternalManual()->Url().toString(), "kx-help://sql/en/index.html");

  // Its contents and index, and Back and Forward between the pages.
  THelpWindow* window = outside->ExternalManual();
  ASSERT_EQ(window->ContentsTree()->topLevelItemCount(), 2);
  EXPECT_EQ(window->ContentsTree()->topLevelItem(1)->text(0), "Getting Started");
  // Typing in the filter selects the first matching index entry, and Enter in the filter opens it.
  window->IndexFilter()->setText("str");
  ASSERT_NE(window->IndexList()->currentItem(), nullptr);
  EXPECT_EQ(window->IndexList()->currentItem()->text(), "str_replace");
  emit window->IndexFilter()->returnPressed();
  EXPECT_TRUE(toolstest::ViewText(window->Browser(), "Replace all").contains("Replace all"));
  EXPECT_EQ(window->Url().toString(), "kx-help://sql/en/function.str-replace.html");
  // Back and Forward are actions found by object name. Each move is waited for, since the URL
  // changes only once navigation ends.
  window->findChild<QAction*>("btn_help_back")->trigger();
  EXPECT_TRUE(toolstest::WaitUntil([&] { return window->Url().toString() == "kx-help://sql/en/index.html"; }, 60000));
  window->findChild<QAction*>("btn_help_forward")->trigger();
  EXPECT_TRUE(toolstest::WaitUntil(
      [&] { return window->Url().toString() == "kx-help://sql/en/function.str-replace.html"; }, 60000));
  // Activating a contents entry opens its page.
  emit window->ContentsTree()->itemActivated(window->ContentsTree()->topLevelItem(1), 0);
  EXPECT_TRUE(toolstest::ViewText(window->Browser(), "Getting Started").contains("Getting Started"));
  Shot(*window, "tools2-help-window");
  window->close();
}

}  // namespace

namespace {

TEST_F(ManualFixture, PagesOfOtherSchemesCannotReadTheManual) {
  // The books are updated first, so the php book exists and a block cannot come from a missing
  // book.
  outside->UpdateHelpBooks();
  const QString page = dir.filePath("probe.html");
  // The local page loads a script from the help scheme. If the load succeeds, probe.js writes
  // read; if it is refused, the onerror handler writes blocked.
  toolstest::WriteFile(page, "<p id='r'>none</p><script src='kx-help://php/en/probe.js' "
                             "onerror=\"document.getElementById('r').textContent = 'blocked'\"></script>");
  TWebView view;
  view.resize(300, 200);
  view.show();
  view.Navigate(QUrl::fromLocalFile(page), true);
  // The text lives in a shared pointer because PlainText answers through a callback that may run
  // after the polling lambda has returned.
  auto text = std::make_shared<QString>();
  toolstest::WaitUntil([&] {
    view.PlainText([text](const QString& t) { *text = t; });
    QCoreApplication::processEvents();
    return text->contains("blocked") || text->contains("read");
  }, 60000);
  EXPECT_TRUE(text->contains("blocked")) << text->toStdString();
}

}  // namespace
