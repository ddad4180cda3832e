/*
 * Drives the tool commands end to end on a fake main window: PHP syntax check and run, run with
 * parameters, external and embedded previews, HTML Tidy, web search and localhost previews.
 * ToolsFixture registers the tools on FakeMainServices, replaces the tools' error, information and
 * parameter dialogs and the save-file dialog with recorders, and opens documents from real files
 * in a temporary folder. Commands are fired by id through the registry, and the asynchronous ones
 * are awaited on commandDone. Several tests depend on the machine: a PHP interpreter at
 * /usr/bin/php, a tidy program, chattr for the read-only case, and PHP's built-in server.
 */
#include "common/fakemainservices.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "platform/commands/commandregistry.h"
#include "tools/ui/debugpanel.h"
#include "tools/ui/previewpage.h"
#include "tools/ui/registertools.h"
#include "tools/ui/toolcommands.h"
#include "tools/ui/webview.h"
#include "toolstest.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTemporaryDir>

namespace {

// A main window with the tools registered, documents opened from files, and
// the tools' messages recorded instead of shown.
class ToolsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    tools = RegisterTools(services.registry, services);
    // Error and information texts go into lists; the parameter dialog records the text it proposes
    // and answers with parameterAnswer, where an empty optional acts as Cancel.
    TToolCommands::Dialogs() = {
        [this](QWidget*, const QString& text) { errors << text; },
        [this](QWidget*, const QString& text) { informations << text; },
        [this](QWidget*, const QString&, const QString&, const QString& text) -> std::optional<QString> {
          shownParameters << text;
          return parameterAnswer;
        }};
    // The save dialog always answers with an empty name, as if the user cancelled, and counts how
    // often it was asked.
    TMainChildForm::Dialogs().saveFileName = [this](QWidget*, const QString&, const QString&, const QString&,
                                                    const QString&) {
      ++saveAsked;
      return QString();
    };
    services.window.resize(800, 600);
    // The tools keep records in the user folder, such as the list of preview copies they wrote, so
    // it has to exist.
    QDir().mkpath(services.userFolder);
  }

  void TearDown() override { TMainChildForm::PreviewHooks() = {}; }

  QString Folder(const QString& name) {
    // Creates the subfolder if needed; several tests use names with spaces on purpose.
    QDir(dir.path()).mkpath(name);
    return dir.filePath(name);
  }

  // A document window holding the file, coloured by its kind.
  TMainChildForm* Open(const QString& path, const QByteArray& text, TSyntaxItem syntax) {
    // The file is written to disk first, so the form holds a real path; the form then becomes
    // active and the document commands are refreshed, so that Trigger finds them enabled.
    toolstest::WriteFile(path, text);
    const TIoResult<TTextDocument> loaded = TTextDocument::load(path, {}, {});
    EXPECT_TRUE(loaded.ok()) << loaded.error.toStdString();
    auto* form = new TMainChildForm(services, &services.window);
    form->LoadDocument(loaded.value);
    form->SetSyntax(syntax);
    services.documents << form;
    services.active = form;
    services.UpdateDocumentCommands();
    return form;
  }

  bool Trigger(const char* id) { return services.registry.Trigger(QString::fromLatin1(id)); }

  // The signal is connected only here, after the caller has triggered the command, so only a
  // commandDone emitted later from the event loop is caught; the single-shot connection leaves no
  // handler behind. Waits up to 60 seconds.
  bool WaitDone() {
    bool done = false;
    QObject::connect(tools, &TToolCommands::commandDone, tools, [&done] { done = true; }, Qt::SingleShotConnection);
    return toolstest::WaitUntil([&] { return done; }, 60000);
  }

  QString PageText(TMainChildForm* form, const QString& expected) {
    return toolstest::ViewText(tools->PreviewPageOf(*form)->Browser(), expected);
  }

  QTemporaryDir dir;
  kxtest::FakeMainServices services;
  TToolCommands* tools = nullptr;
  QStringList errors, informations, shownParameters;
  std::optional<QString> parameterAnswer;
  int saveAsked = 0;
};

TEST_F(ToolsFixture, SyntaxCheckListsParseErrorsWithTheDocumentsName) {
  const QString path = Folder("my site") + "/broken.php";
  TMainChildForm* form = Open(path, "<?php\n$a = 1\necho $a;\n", TSyntaxItem::PHP);
  ASSERT_TRUE(Trigger("aSyntaxCheck"));
  ASSERT_TRUE(WaitDone());
  TDebugPanel* panel = tools->Panel();
  ASSERT_GE(panel->CompilerMessageCount(), 1);
  EXPECT_EQ(panel->CompilerMessage(0).kind, "Parse error");
  EXPECT_EQ(panel->CompilerMessage(0).line, "3");
  EXPECT_TRUE(panel->CompilerMessage(0).error.contains(path)) << panel->CompilerMessage(0).error.toStdString();
  EXPECT_TRUE(services.IsPanelVisible("PanelDebug"));
  // When there are messages, they go to the panel only and no information box is shown.
  EXPECT_TRUE(informations.isEmpty());
  // The files are the program's own and go with the document.
  EXPECT_TRUE(form->TempFiles().contains(QFileInfo(path).path() + "/kestrix_output_tmp.php"));

  // The jump puts the caret on the line of the message.
  form->EditMemo()->setCaretXY({1, 1});
  // The row is also selected in the tree, as a user's click would do, before the jump is asked for
  // by index.
  panel->CompilerOutput()->setCurrentItem(panel->CompilerOutput()->topLevelItem(0));
  tools->CompilerOutputJump(0);
  ASSERT_TRUE(toolstest::WaitUntil([&] { return form->EditMemo()->caretY() == 3; }, 5000));

  // With valid code the panel empties, the "no syntax error" information is shown and the Debug
  // panel is hidden again.
  form->EditMemo()->setText("<?php\necho 6*7;\n");
  ASSERT_TRUE(Trigger("aSyntaxCheck"));
  ASSERT_TRUE(WaitDone());
  EXPECT_EQ(panel->CompilerMessageCount(), 0);
  EXPECT_EQ(informations, QStringList{kNoSyntaxErrorText});
  EXPECT_FALSE(services.IsPanelVisible("PanelDebug"));
}

// The messages of a document that is not ".php" name the run's copy; the
// jump goes to the document, never to the copy (whose edits would be lost).
TEST_F(ToolsFixture, JumpFromAMessageOfACopyGoesToTheDocument) {
  const QString path = Folder("inc") + "/page.inc";
  // A ".inc" document is checked through a copy next to it that keeps the ".inc" extension, and
  // the messages name that copy.
  TMainChildForm* form = Open(path, "<?php\n$a = 1\necho $a;\n", TSyntaxItem::PHP);
  ASSERT_TRUE(Trigger("aSyntaxCheck"));
  ASSERT_TRUE(WaitDone());
  TDebugPanel* panel = tools->Panel();
  ASSERT_GE(panel->CompilerMessageCount(), 1);
  EXPECT_TRUE(panel->CompilerMessage(0).error.contains("kestrix_output_tmp.inc"));
  // With no active document, the jump has to find the form from the message, and it must not open
  // the copy as a new document (services.opened stays empty).
  services.active = nullptr;
  form->EditMemo()->setCaretXY({1, 1});
  tools->CompilerOutputJump(0);
  EXPECT_TRUE(services.opened.isEmpty()) << services.opened.join(' ').toStdString();
  EXPECT_EQ(services.active, form);
  ASSERT_TRUE(toolstest::WaitUntil([&] { return form->EditMemo()->caretY() == 3; }, 5000));
}

TEST_F(ToolsFixture, RunShowsTheOutputInTheEmbeddedBrowserOrListsItsMessages) {
  const QString path = Folder("run") + "/index.php";
  TMainChildForm* form = Open(path, "<?php echo 6*7;", TSyntaxItem::PHP);
  ASSERT_TRUE(Trigger("aDebug"));
  ASSERT_TRUE(WaitDone());
  EXPECT_EQ(form->View(), TDocumentView::Run);
  EXPECT_TRUE(PageText(form, "42").contains("42"));
  // The run writes the interpreter's output to a fixed file next to the document, and that file is
  // what the embedded browser shows.
  EXPECT_EQ(toolstest::ReadFile(QFileInfo(path).path() + "/kestrix_output_tmp.htm"), "42");

  // A run that warns goes back to the editor and shows the messages.
  form->EditMemo()->setText("<?php\ntrigger_error('careful', E_USER_WARNING);\n");
  ASSERT_TRUE(Trigger("aDebug"));
  ASSERT_TRUE(WaitDone());
  ASSERT_GE(tools->Panel()->CompilerMessageCount(), 1);
  EXPECT_EQ(tools->Panel()->CompilerMessage(0).kind, "Warning");
  EXPECT_EQ(tools->Panel()->CompilerMessage(0).line, "2");
  // A warning counts like an error: the view goes back to Edit.
  EXPECT_EQ(form->View(), TDocumentView::Edit);
  EXPECT_TRUE(services.IsPanelVisible("PanelDebug"));
}

// A folder that takes no files: made read-only, and immutable where the
// mode alone does not stop this user (root). Empty when neither works here.
class ReadOnlyFolder {
public:
  // Takes away write permission first; if a probe file can still be written (as root), it tries
  // chattr +i; if writing still works after that, it clears the path so Works() reports false.
  explicit ReadOnlyFolder(const QString& path) : m_path(path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    if (!Writable())
      return;
    // Remembers whether chattr succeeded, so the destructor undoes only what was done.
    m_immutable = QProcess::execute("chattr", {"+i", path}) == 0;
    if (Writable())
      m_path.clear();
  }
  // Gives the folder back to the owner, so that the temporary directory can delete it.
  ~ReadOnlyFolder() {
    if (m_immutable)
      QProcess::execute("chattr", {"-i", m_path});
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  bool Works() const { return !m_path.isEmpty(); }

private:
  // Checks by actually creating a file, since the mode bits alone do not stop root; the probe is
  // removed again whether or not it opened.
  bool Writable() const {
    QFile probe(m_path + "/probe");
    const bool written = probe.open(QIODevice::WriteOnly);
    probe.remove();
    return written;
  }
  QString m_path;
  bool m_immutable = false;
};

// F9 in a folder that takes no files runs a copy in the private folder,
// from the document's folder, and says so in the Debug panel.
TEST_F(ToolsFixture, RunInAFolderThatTakesNoFiles) {
  const QString folder = Folder("read only");
  // lib.php is written before the folder is locked; the include resolves only if the copy runs
  // with the document's folder as its working folder.
  toolstest::WriteFile(folder + "/lib.php", "<?php function answer() { return 42; }");
  TMainChildForm* form =
      Open(folder + "/index.php", "<?php include 'lib.php'; echo 'got ', answer();", TSyntaxItem::PHP);
  // Locked only after Open, which has to write the document file.
  ReadOnlyFolder readOnly(folder);
  if (!readOnly.Works())
    GTEST_SKIP() << "no way to make a folder read-only for this user here";
  ASSERT_TRUE(Trigger("aDebug"));
  ASSERT_TRUE(WaitDone());
  EXPECT_TRUE(PageText(form, "got 42").contains("got 42"));
  EXPECT_EQ(form->View(), TDocumentView::Run);
  EXPECT_TRUE(tools->Panel()->RunNotice().contains("takes no files")) << tools->Panel()->RunNotice().toStdString();
  EXPECT_TRUE(services.IsPanelVisible("PanelDebug"));
  // Nothing was written into the locked folder.
  EXPECT_FALSE(QFileInfo::exists(folder + "/kestrix_output_tmp.htm"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A script that hangs shows that it runs, and Stop ends it; so does the
// time limit, which the Debug panel names.
TEST_F(ToolsFixture, AHangingScriptCanBeStopped) {
  TMainChildForm* form =
      Open(Folder("hang") + "/loop.php", "<?php echo 'before the loop'; flush(); sleep(60);", TSyntaxItem::PHP);
  // Stop is disabled while nothing runs.
  TCommand& stop = services.registry.Command("aDebugStop");
  stop.Update();
  EXPECT_FALSE(stop.IsEnabled());
  ASSERT_TRUE(Trigger("aDebug"));
  TPreviewPage* page = tools->PreviewPageOf(*form);
  // The busy text is set as soon as the command starts, well before commandDone, and names the
  // script.
  EXPECT_TRUE(page->BusyText().contains("loop.php")) << page->BusyText().toStdString();
  EXPECT_TRUE(tools->Running());
  const QString output = QFileInfo(form->FileName()).path() + "/kestrix_output_tmp.htm";
  // flush() in the script sends the first line to the file while the script still sleeps; waiting
  // for that line makes sure Stop hits a live run.
  ASSERT_TRUE(toolstest::WaitUntil([&] { return toolstest::ReadFile(output) == "before the loop"; }));
  stop.Update();
  ASSERT_TRUE(stop.IsEnabled());
  ASSERT_TRUE(stop.Trigger());
  ASSERT_TRUE(WaitDone());
  EXPECT_FALSE(tools->Running());
  EXPECT_TRUE(page->BusyText().isEmpty());
  EXPECT_TRUE(tools->Panel()->RunNotice().contains("was stopped")) << tools->Panel()->RunNotice().toStdString();
  // Output written before the stop is still shown.
  EXPECT_TRUE(PageText(form, "before the loop").contains("before the loop"));

  // A syntax check replaces a running script: the page is no longer busy.
  ASSERT_TRUE(Trigger("aDebug"));
  ASSERT_FALSE(page->BusyText().isEmpty());
  ASSERT_TRUE(Trigger("aSyntaxCheck"));
  ASSERT_TRUE(WaitDone());
  EXPECT_TRUE(page->BusyText().isEmpty());
  EXPECT_FALSE(tools->Running());

  // With a 2000 ms limit the notice reads "2 seconds", so the limit is reported in whole seconds.
  tools->PhpTimeoutMs = 2000;
  ASSERT_TRUE(Trigger("aDebug"));
  ASSERT_TRUE(WaitDone());
  EXPECT_TRUE(tools->Panel()->RunNotice().contains("did not end within 2 seconds"))
      << tools->Panel()->RunNotice().toStdString();
  EXPECT_TRUE(services.IsPanelVisible("PanelDebug"));
}

TEST_F(ToolsFixture, RunWithParametersSplitsTheLineWithoutAShell) {
  const QString path = Folder("params") + "/args.php";
  TMainChildForm* form = Open(path, "<?php echo json_encode(array_slice($argv, 1));", TSyntaxItem::PHP);
  // Before "--" the line holds options for the interpreter; after it come the script's arguments.
  // Quotes group words and are removed, while $HOME and ";" stay literal, which shows that no
  // shell takes part.
  parameterAnswer = "-f \"%filename%\" -- \"a b\" '$HOME;x'";
  ASSERT_TRUE(Trigger("aDebugParameters"));
  ASSERT_TRUE(WaitDone());
  // The box proposes the default line, not the answer given.
  EXPECT_EQ(shownParameters, QStringList{"-f \"%filename%\""});
  EXPECT_EQ(toolstest::ReadFile(QFileInfo(path).path() + "/kestrix_output_tmp.htm"), "[\"a b\",\"$HOME;x\"]");
  EXPECT_EQ(form->View(), TDocumentView::Run);

  parameterAnswer.reset();  // Cancel runs nothing
  QFile::remove(QFileInfo(path).path() + "/kestrix_output_tmp.htm");
  ASSERT_TRUE(Trigger("aDebugParameters"));
  // One pass of the event loop is enough for a cancelled command to settle; Busy being false shows
  // that nothing started.
  QCoreApplication::processEvents();
  EXPECT_FALSE(tools->Busy());
}

// The parameter box is wide enough for its caption and a parameter line.
TEST_F(ToolsFixture, TheParameterBoxFitsItsCaption) {
  const QString caption = "Debug | Run Parameter";
  const QString text = "-c \"/home/someone/My Sites/php.ini\" -f \"%filename%\" -- first second";
  std::unique_ptr<QInputDialog> box(NewInputBox(&services.window, caption, "Parameter:", text));
  box->show();
  QCoreApplication::processEvents();
  // The box must be at least 120 pixels wider than its caption text, and the line edit must be
  // wide enough for the whole proposed line.
  EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(caption) + 120);
  auto* edit = box->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), text);
  EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(text));
  // A screenshot is saved only when KX_SHOT_DIR is set.
  if (const QString folder = qEnvironmentVariable("KX_SHOT_DIR"); !folder.isEmpty())
    box->grab().save(folder + "/tools-run-parameter.png");
}

TEST_F(ToolsFixture, OutsideBrowsersGetEachItemAsOneArgument) {
  // A stand-in browser that writes every argument on a line of its own.
  const QString log = dir.filePath("browser.log");
  const QString stub = dir.filePath("browser");
  // The log path is pasted into the script inside single quotes; printf '%s\n' writes each
  // argument on its own line, so an argument with spaces stays on one line.
  toolstest::WriteFile(stub, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.toUtf8() + "'; done\n");
  QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // All three browser settings point to the same stub; the browser kind used later for the
  // missing-program case gets no setting.
  for (const char* setting : {"edt_browser_ie", "edt_browser_firefox", "edt_browser_safari"})
    services.settings.insert(setting, stub);

  const QString folder = Folder("My Sites");
  TMainChildForm* form = Open(folder + "/a page.html", "<p>x</p>", TSyntaxItem::HTML);
  // The preview hands over a copy with a fixed name in the document's folder, not the document
  // itself, whose name holds a space.
  const QString copy = folder + "/kestrix_tmp.htm";
  struct Row {
    TBrowser browser;
    QStringList expected;
  };
  // Each browser kind gets its own argument form: a plain path, a fully encoded file URL (where
  // the space becomes %20, checked below), or a "-url" flag followed by the path.
  const Row rows[] = {{TBrowser::IE, {copy}},
                      {TBrowser::Firefox, {QUrl::fromLocalFile(copy).toString(QUrl::FullyEncoded)}},
                      {TBrowser::Safari, {"-url", copy}}};
  for (const Row& row : rows) {
    QFile::remove(log);
    tools->PreviewDocument(*form, TShowIn::Browser(row.browser));
    // The stub runs apart from the test, so the check waits until the log has one line per
    // expected argument.
    ASSERT_TRUE(toolstest::WaitUntil([&] {
      return toolstest::ReadFile(log).count('\n') == row.expected.size();
    }, 10000));
    EXPECT_EQ(QString::fromUtf8(toolstest::ReadFile(log)).split('\n', Qt::SkipEmptyParts), row.expected);
  }
  EXPECT_TRUE(QUrl::fromLocalFile(copy).toString(QUrl::FullyEncoded).contains("My%20Sites"));
  EXPECT_EQ(toolstest::ReadFile(copy), "<p>x</p>");

  // A document without a file: a fresh temporary copy, handed over as a path.
  TMainChildForm* untitled = services.NewDocument();
  untitled->EditMemo()->setText("<p>new</p>");
  QFile::remove(log);
  tools->PreviewDocument(*untitled, TShowIn::Browser(TBrowser::Firefox));
  ASSERT_TRUE(toolstest::WaitUntil([&] { return toolstest::ReadFile(log).count('\n') == 1; }, 10000));
  const QString temp = QString::fromUtf8(toolstest::ReadFile(log)).trimmed();
  // An untitled document gets a temporary copy whose name starts with "kx" and ends in ".htm"; it
  // is listed in the form's TempFiles, so it goes with the document.
  EXPECT_TRUE(QFileInfo(temp).fileName().startsWith("kx") && temp.endsWith(".htm")) << temp.toStdString();
  EXPECT_EQ(toolstest::ReadFile(temp), "<p>new</p>");
  EXPECT_TRUE(untitled->TempFiles().contains(temp));
  // Makes the saved document active again for the rest of the test.
  services.active = form;

  // No program for the browser: said, and the preferences open there.
  tools->PreviewDocument(*form, TShowIn::Browser(TBrowser::Opera));
  // The missing program is reported, and the browser preferences page is opened.
  EXPECT_EQ(errors, QStringList{kNoBrowserText});
  EXPECT_EQ(services.preferencePages, QStringList{"browsers"});

  // The drop-down offers exactly the browsers that have a program.
  QMenu menu;
  // Only browsers with a configured program are enabled, plus the configure entry; separators are
  // skipped while collecting.
  tools->FillViewMenu(*form, TDocumentView::HtmlPreview, menu);
  QStringList enabled;
  for (QAction* action : menu.actions()) {
    if (action->isEnabled() && !action->isSeparator())
      enabled << action->text();
  }
  EXPECT_EQ(enabled, (QStringList{"Internet Explorer", "Firefox", "Safari", "Configure External Browsers..."}));
}

TEST_F(ToolsFixture, PreviewNeverWritesOverAFileOfTheUsers) {
  const QString folder = Folder("foreign");
  // A file with the copy's name already exists and is not recorded as a copy the tools wrote, so
  // the preview refuses, leaves it untouched and stays in Edit view.
  toolstest::WriteFile(folder + "/kestrix_tmp.htm", "the user's own page");
  TMainChildForm* form = Open(folder + "/index.html", "<p>new</p>", TSyntaxItem::HTML);
  form->ClickViewButton(TDocumentView::HtmlPreview);
  EXPECT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.value(0).contains("was not written by Kestrix"));
  EXPECT_EQ(toolstest::ReadFile(folder + "/kestrix_tmp.htm"), "the user's own page");
  EXPECT_EQ(form->View(), TDocumentView::Edit);

  // Once the user moved it away, the preview shows the document.
  QFile::rename(folder + "/kestrix_tmp.htm", folder + "/mine.htm");
  form->ClickViewButton(TDocumentView::HtmlPreview);
  EXPECT_EQ(form->View(), TDocumentView::HtmlPreview);
  EXPECT_TRUE(PageText(form, "new").contains("new"));
  // Known as the program's own in later runs too.
  EXPECT_TRUE(QString::fromUtf8(toolstest::ReadFile(services.userFolder + "kestrix_copies.txt"))
                  .contains(folder + "/kestrix_tmp.htm"));
}

TEST_F(ToolsFixture, TidyReplacesTheTextAsOneUndoStepAndKeepsTheClipboard) {
  const QString path = Folder("tidy") + "/page.html";
  // Non-ASCII text checks the round trip through Tidy's UTF-8 settings.
  const QString original = QString::fromUtf8("<p>Grüße € x<br>");
  TMainChildForm* form = Open(path, original.toUtf8(), TSyntaxItem::HTML);
  // Replacing the text must not go through the clipboard.
  QGuiApplication::clipboard()->setText("clipboard stays");
  ASSERT_TRUE(Trigger("aTidyUpgradeToXHTML"));
  ASSERT_TRUE(WaitDone());
  const QString tidied = form->EditMemo()->text();
  EXPECT_TRUE(tidied.contains("<br />")) << tidied.toStdString();
  EXPECT_TRUE(tidied.contains(QString::fromUtf8("Grüße €")));
  EXPECT_TRUE(form->EditMemo()->isModified());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "clipboard stays");
  // A single undo brings back the whole original text, which shows the replacement is one undo
  // step.
  form->EditMemo()->undo();
  EXPECT_EQ(form->EditMemo()->text(), original);

  TDebugPanel* panel = tools->Panel();
  EXPECT_TRUE(services.IsPanelVisible("PanelDebug"));
  EXPECT_EQ(panel->Tabs()->currentIndex(), int(TDebugPanel::PageTidy));
  ASSERT_GE(panel->TidyMessageCount(), 1);
  // The Tidy messages are tied to the document's path.
  EXPECT_EQ(panel->TidyFileName(0), path);

  // Tidy's errors leave the document as it is.
  form->EditMemo()->setText("<p>x\n<foo>");
  ASSERT_TRUE(Trigger("aTidyStandard"));
  ASSERT_TRUE(WaitDone());
  // The editor returns its line ends as "\r\n"; apart from that, the text is unchanged after
  // Tidy's errors.
  EXPECT_EQ(form->EditMemo()->text(), "<p>x\r\n<foo>");
  EXPECT_FALSE(services.statusMessages.isEmpty());
  int row = -1;
  for (int i = 0; i < panel->TidyMessageCount(); ++i) {
    if (panel->TidyMessage(i).startsWith("line 2 "))
      row = i;
  }
  ASSERT_GE(row, 0);
  form->EditMemo()->setCaretXY({3, 1});
  tools->TidyMessageJump(row);
  ASSERT_TRUE(toolstest::WaitUntil([&] { return form->EditMemo()->caretY() == 2; }, 5000));
}

// A run that has reported is over, even before the event loop deleted it.
TEST_F(ToolsFixture, TidyRunsAgainRightAfterTheLastRunReported) {
  Open(Folder("again") + "/page.html", "<p>x<br>", TSyntaxItem::HTML);
  int done = 0;
  bool second = false;
  // The second Tidy is triggered from inside the handler of the first commandDone, while the first
  // run's object may not have been deleted yet.
  const auto connection = QObject::connect(tools, &TToolCommands::commandDone, tools, [&] {
    if (++done == 1)
      second = Trigger("aTidyStandard");
  });
  ASSERT_TRUE(Trigger("aTidyStandard"));
  EXPECT_TRUE(toolstest::WaitUntil([&] { return done >= 1; }, 60000));
  EXPECT_TRUE(second);
  // This status message would mean the second trigger was refused as overlapping.
  const bool refused = services.statusMessages.contains("HTML Tidy is still running.");
  EXPECT_FALSE(refused) << services.statusMessages.join('\n').toStdString();
  if (!refused)
    EXPECT_TRUE(toolstest::WaitUntil([&] { return done == 2; }, 60000));
  // Disconnects so that the lambda, which captures locals, cannot be called after the test.
  QObject::disconnect(connection);
}

TEST_F(ToolsFixture, TidyNeedsASavedDocumentAndItsProgram) {
  // For an untitled document, Tidy first asks for a save, which the fake cancels, and then reports
  // that the document must be saved.
  services.NewDocument();
  ASSERT_TRUE(Trigger("aTidyStandard"));
  EXPECT_EQ(errors, QStringList{kTidyMustSaveText});
  EXPECT_EQ(saveAsked, 1);

  errors.clear();
  Open(Folder("t2") + "/a.html", "<p>x", TSyntaxItem::HTML);
  // A Tidy setting that points to a missing file gives the missing-program error.
  services.settings.insert("edt_tidy", dir.filePath("no-tidy-here"));
  ASSERT_TRUE(Trigger("aTidyStandard"));
  EXPECT_EQ(errors, QStringList{kTidyMissingText});
}

TEST_F(ToolsFixture, WebSearchEncodesTheTextAndOpensOnlyWebAddresses) {
  TMainChildForm* form = services.NewDocument();
  // "a b&c#d" becomes "a%20b%26c%23d": the space, ampersand and hash are percent-encoded, and the
  // result is appended to the engine's address as it stands.
  form->EditMemo()->setText("a b&c#d");
  form->EditMemo()->selectAll();
  services.settings.insert("edt_onlinesearch_google", "https://www.google.com/search?hl=us&q=");
  ASSERT_TRUE(Trigger("aSearchGoogle"));
  EXPECT_EQ(services.shellOpened, QStringList{"https://www.google.com/search?hl=us&q=a%20b%26c%23d"});
  // The toolbar button keeps the chosen engine.
  form->EditMemo()->setText("str_replace");
  // With no selection, the word at the caret is searched with the engine chosen last.
  form->EditMemo()->setCaretXY({4, 1});
  ASSERT_TRUE(Trigger("aSearchWeb"));
  EXPECT_EQ(services.shellOpened.value(1), "https://www.google.com/search?hl=us&q=str_replace");

  // An empty engine address opens nothing and opens the web search preferences instead, so
  // shellOpened stays at two entries.
  services.settings.insert("edt_onlinesearch_google", "");
  ASSERT_TRUE(Trigger("aSearchWeb"));
  EXPECT_EQ(services.shellOpened.size(), 2);
  EXPECT_EQ(services.preferencePages, QStringList{"web search"});
}

// Without a program of the desktop to open them, the web search and the
// localhost folder say so instead of doing nothing.
TEST_F(ToolsFixture, WhatTheDesktopCannotOpenIsReported) {
  // Every desktop open now fails in the fake.
  services.shellOpenResult = false;
  TMainChildForm* form = services.NewDocument();
  form->EditMemo()->setText("str_replace");
  services.settings.insert("edt_onlinesearch_google", "https://www.google.com/search?q=");
  ASSERT_TRUE(Trigger("aSearchGoogle"));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0], DesktopOpenFailedText("https://www.google.com/search?q=str_replace"));

  const QString root = Folder("htdocs");
  services.settings.insert("edt_localserverpath", root);
  tools->OpenLocalhostFolder();
  EXPECT_EQ(errors.value(1), DesktopOpenFailedText(root));
  // Both opens were tried before each failure was reported.
  EXPECT_EQ(services.shellOpened.size(), 2);
}

// A real local server publishing a folder.
class LocalServer {
public:
  explicit LocalServer(const QString& root) : port(toolstest::StartPhpServer(process, root)) {}
  // Kills the server and waits for it, so its folder can be removed afterwards.
  ~LocalServer() {
    process.kill();
    process.waitForFinished();
  }
  QProcess process;  // before the port, which is made with it
  QString port;
};

TEST_F(ToolsFixture, LocalhostPreviewThroughARealServer) {
  const QString root = Folder("htdocs");
  LocalServer server(root);
  // An empty port means the server did not start; its error output is shown instead.
  ASSERT_FALSE(server.port.isEmpty()) << server.process.readAllStandardError().toStdString();
  // The root is given with a trailing slash; the address is built from server path, port, and the
  // document's path below the root.
  services.settings.insert("edt_localserverpath", root + "/");
  services.settings.insert("edt_serverpath", "http://127.0.0.1");
  services.settings.insert("edt_port", server.port);
  QDir(root).mkpath("site");
  TMainChildForm* form = Open(root + "/site/index.php", "<?php echo 6*7;", TSyntaxItem::PHP);
  ASSERT_TRUE(Trigger("aPageLocalhost"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(form->View(), TDocumentView::Localhost);
  // Each localhost command raises a counter that numbers the copy: the first run writes
  // kestrix_tmp1.php, and the next one removes it and writes kestrix_tmp2.php.
  EXPECT_EQ(tools->LocalhostCopyCounter(), 1);
  EXPECT_TRUE(QFileInfo::exists(root + "/site/kestrix_tmp1.php"));
  EXPECT_TRUE(PageText(form, "42").contains("42"));
  EXPECT_EQ(tools->PreviewPageOf(*form)->Browser()->Url().toString(),
            "http://127.0.0.1:" + server.port + "/site/kestrix_tmp1.php");

  // The next command removes the previous copy and makes a new address.
  ASSERT_TRUE(Trigger("aPageLocalhost"));
  EXPECT_FALSE(QFileInfo::exists(root + "/site/kestrix_tmp1.php"));
  EXPECT_TRUE(QFileInfo::exists(root + "/site/kestrix_tmp2.php"));
}

TEST_F(ToolsFixture, LocalhostRefusals) {
  const QString root = Folder("www");
  services.settings.insert("edt_localserverpath", root);
  services.settings.insert("edt_serverpath", "http://localhost");
  // A folder whose path merely holds the root's text is not below it.
  const QString outside = Folder("elsewhere" + root);
  TMainChildForm* form = Open(outside + "/a.php", "<?php", TSyntaxItem::PHP);
  form->ClickViewButton(TDocumentView::Localhost);
  // The document is outside the root, so the not-found text for the embedded target is shown and
  // no copy is written.
  EXPECT_EQ(errors, QStringList{LocalhostNotFoundText("a.php", TLocalhostTarget::Embedded, false)});
  EXPECT_EQ(form->View(), TDocumentView::Edit);
  EXPECT_FALSE(QFileInfo::exists(outside + "/kestrix_tmp1.php"));

  errors.clear();
  // An untitled PHP document: the save is asked for once and refused.
  services.NewDocument()->SetSyntax(TSyntaxItem::PHP);
  ASSERT_TRUE(Trigger("aPageLocalhost"));
  EXPECT_EQ(errors, QStringList{kLocalhostMustSaveText});
  EXPECT_EQ(saveAsked, 1);
  EXPECT_EQ(tools->LocalhostCopyCounter(), 2);  // raised all the same

  errors.clear();
  // A root folder that does not exist gives its own error and opens the debug preferences.
  services.settings.insert("edt_localserverpath", dir.filePath("missing"));
  form->ClickViewButton(TDocumentView::Localhost);
  EXPECT_EQ(errors, QStringList{kLocalhostNoRootText});
  EXPECT_EQ(services.preferencePages, QStringList{"debug"});
}

TEST_F(ToolsFixture, MenusFollowTheDocument) {
  TMainChildForm* form = Open(Folder("m") + "/style.css", "p{}", TSyntaxItem::CSS);
  // The Run view is enabled for XML and PHP but not for CSS; the Localhost view only for PHP.
  EXPECT_FALSE(form->IsViewEnabled(TDocumentView::Run));
  EXPECT_FALSE(form->IsViewEnabled(TDocumentView::Localhost));
  form->SetSyntax(TSyntaxItem::XML);
  EXPECT_TRUE(form->IsViewEnabled(TDocumentView::Run));
  EXPECT_FALSE(form->IsViewEnabled(TDocumentView::Localhost));
  form->SetSyntax(TSyntaxItem::PHP);
  EXPECT_TRUE(form->IsViewEnabled(TDocumentView::Localhost));

  // The detection fills the interpreter this machine has.
  ASSERT_TRUE(Trigger("actDetectPrograms"));
  EXPECT_EQ(services.settings.value("editDebugPathPHPInterpreter").toString(), "/usr/bin/php");
  // A value that is already set is kept by a second detection.
  services.settings.insert("editDebugPathPHPInterpreter", "/somewhere/else");
  ASSERT_TRUE(Trigger("actDetectPrograms"));
  EXPECT_EQ(services.settings.value("editDebugPathPHPInterpreter").toString(), "/somewhere/else");
}

}  // namespace
