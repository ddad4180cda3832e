/*
 * Drives the registered insert commands end to end against a fake main window: each test opens a
 * document, triggers commands by their registry id and checks the text, selection, caret and undo.
 * The fixture copies the shared InsertPrompts hooks in SetUp and puts the copy back in TearDown,
 * so a hook a test replaces never reaches the next test. RegisterInsertCommands runs once per
 * fixture, on the first open, so a test that preloads the registry with menu or toolbar entries
 * must do so before its first open. SetUp also writes an indent file holding a tab into the fake
 * program folder, which gives the tab seen in the skeleton results.
 */
#include "common/fakemainservices.h"
#include "common/qtapplication.h"
#include "documents/editmemo.h"
#include "insert/insertregistration.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <functional>

using namespace kx;

namespace {

// Kept only for its side effect of setting up the Qt application before any widget in this binary
// is built.
const auto* const kApp = kxtest::AddQtApplication();

// Creates the parent folder first, so a path inside a folder that does not exist yet still works;
// returns false if the open fails or fewer bytes are written than given.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class InsertCommandsUi : public ::testing::Test {
protected:
  void SetUp() override {
    // Copied before any change so TearDown can restore every hook, including ones a test replaces
    // later.
    m_savedPrompts = InsertPrompts();
    // Keeps the screen-pick path on whatever the test machine's display allows; the test that
    // needs it off overrides this before calling open.
    InsertPrompts().screenPickAvailable = [] { return true; };
    // A tab followed by a Windows break; the skeleton expectations rely on this coming out as a
    // single tab.
    ASSERT_TRUE(writeFile(fake.programFolder + "tab.dat", "\t\r\n"));
  }
  void TearDown() override { InsertPrompts() = m_savedPrompts; }

  // Registers the commands and opens a document with the text.
  TEditMemo& open(const QString& text, TLineBreakFormat format = lbfWindows) {
    // Registration happens only on the first open, so whatever a test adds to the registry
    // beforehand is already there when the commands are added.
    if (!m_registered) {
      RegisterInsertCommands(fake.registry, fake);
      m_registered = true;
    }
    // Each call makes a new document in the fake services and returns that document's memo.
    TEditMemo& memo = *fake.NewDocument()->EditMemo();
    memo.loadDocumentText(text, format);
    return memo;
  }
  // Returns the registry's answer, which the tests read as whether the command ran; a command that
  // needs a selection gives false without one.
  bool trigger(const char* id) { return fake.registry.Trigger(QString::fromLatin1(id)); }

  kxtest::FakeMainServices fake;
  bool m_registered = false;

private:
  TInsertPrompts m_savedPrompts;
};

TEST_F(InsertCommandsUi, BoldWrapsTheSelectionKeepsItSelectedAndUndoesInOneStep) {
  TEditMemo& memo = open("word");
  memo.selectAll();
  ASSERT_TRUE(trigger("aBold"));
  EXPECT_EQ(memo.text(), "<b>word</b>");
  EXPECT_EQ(memo.selText(), "word");
  // After undo the text and the selection are both as before, so the wrap and the reselection form
  // one undo step.
  memo.undo();
  EXPECT_EQ(memo.text(), "word");
  EXPECT_EQ(memo.selText(), "word");

  // Without a selection both tags go in with the caret between them.
  memo.setCaretIndex(4);
  ASSERT_TRUE(trigger("aBold"));
  EXPECT_EQ(memo.text(), "word<b></b>");
  // Caret 7 is the 4 characters of "word" plus the 3 of "<b>", which puts it between the two tags.
  EXPECT_EQ(memo.caretIndex(), 7);
}

// Skeletons take the indent text and the document's own line breaks.
TEST_F(InsertCommandsUi, SkeletonsUseTheIndentTextAndTheDocumentsBreaks) {
  TEditMemo& memo = open("", lbfUnix);
  ASSERT_TRUE(trigger("itemPHPCS_1"));  // if
  EXPECT_EQ(memo.documentText(), "if () {\n\t\n}");
  // Caret 4 sits inside the parentheses of "if ()"; the body line is the tab from the indent file,
  // and the breaks are \n because the document is Unix.
  EXPECT_EQ(memo.caretIndex(), 4);

  memo.loadDocumentText("x", lbfMac);
  memo.selectAll();
  ASSERT_TRUE(trigger("aListNumbered"));
  // A Mac document gives \r breaks; the item is indented with the tab and the wrapped x stays
  // selected.
  EXPECT_EQ(memo.documentText(), "<ol>\r\t<li>x</li>\r</ol>");
  EXPECT_EQ(memo.selText(), "x");
}

TEST_F(InsertCommandsUi, LineWiseConversionAndDocBlockAreOneUndoStep) {
  TEditMemo& memo = open("a\r\n\r\nb");
  memo.selectAll();
  ASSERT_TRUE(trigger("btn_convert_print_dq_line"));
  // Each line becomes a print statement while the empty middle line stays empty, and the Windows
  // breaks are kept.
  EXPECT_EQ(memo.text(), "print \"a\";\r\n\r\nprint \"b\";");
  memo.undo();
  EXPECT_EQ(memo.text(), "a\r\n\r\nb");

  // Whole lines keep the break after them, in the document's own form.
  memo.loadDocumentText("one\ntwo\nrest", lbfUnix);
  memo.scintilla()->setSelection(0, 0, 2, 0);
  ASSERT_TRUE(trigger("btn_convert_print_dq_line"));
  EXPECT_EQ(memo.documentText(), "print \"one\";\nprint \"two\";\nrest");
  memo.loadDocumentText("a\r\n\r\nb", lbfWindows);

  memo.selectAll();
  ASSERT_TRUE(trigger("TBXItem178"));  // DocBlock
  // The empty middle line becomes "* " with a trailing space.
  EXPECT_EQ(memo.text(), "/**\r\n* a\r\n* \r\n* b\r\n*/");
  memo.undo();
  EXPECT_EQ(memo.text(), "a\r\n\r\nb");

  // Without a selection both wrap the caret; an escape stays two characters.
  memo.loadDocumentText("", lbfWindows);
  ASSERT_TRUE(trigger("btn_convert_dq_lf_line"));
  // The escape is the two characters backslash and n, not a break; caret 1 sits right after the
  // opening quote.
  EXPECT_EQ(memo.text(), "\"\\n\"");
  EXPECT_EQ(memo.caretIndex(), 1);
  memo.loadDocumentText("", lbfWindows);
  ASSERT_TRUE(trigger("TBXItem178"));
  EXPECT_EQ(memo.text(), "/**\r\n*\r\n*\r\n*/");
  EXPECT_EQ(memo.caretIndex(), 6);
}

TEST_F(InsertCommandsUi, ReplacementsFollowTheSettings) {
  TEditMemo& memo = open("word");
  struct Case {
    int version;
    const char* rule;
  };
  // Versions 1 and 2 give the plain rule, 3 and 5 the self-closed one; in each case the rule
  // replaces the selected word.
  for (const Case& c : {Case{1, "<hr>"}, Case{2, "<hr>"}, Case{3, "<hr />"}, Case{5, "<hr />"}}) {
    // The setting is written before each trigger, so every case reads the version set for it.
    fake.settings.insert("cbVersionHTML", c.version);
    memo.loadDocumentText("word", lbfWindows);
    memo.selectAll();
    ASSERT_TRUE(trigger("aHorizontalLine"));
    EXPECT_EQ(memo.text(), c.rule) << c.version;
  }
  memo.loadDocumentText("word", lbfWindows);
  memo.selectAll();
  ASSERT_TRUE(trigger("btn_item_php_servervariables1"));
  EXPECT_EQ(memo.text(), "$_SERVER[\"PHP_SELF\"]");
  // Caret ends after the inserted text.
  EXPECT_EQ(memo.caretIndex(), memo.text().size());
}

TEST_F(InsertCommandsUi, TagCaseOfTheSelectionAndOfTheWholeDocument) {
  TEditMemo& memo = open("<p class=\"Big\">\r\n  text <b>x</b>\r\n<!-- <i> -->");
  // With no selection the selection-only variant refuses to run.
  EXPECT_FALSE(trigger("btn_case_sel_html_uppercase")) << "needs a selection";

  memo.setCaretXY({6, 2});
  ASSERT_TRUE(trigger("btn_case_all_html_uppercase"));
  EXPECT_EQ(memo.text(), "<P CLASS=\"Big\">\r\n  text <B>x</B>\r\n<!-- <i> -->");
  // The whole-document change keeps the caret where it was, and the attribute value and the
  // comment keep their case.
  EXPECT_EQ(memo.caretXY(), (TBufferCoord{6, 2}));
  memo.undo();
  EXPECT_EQ(memo.text(), "<p class=\"Big\">\r\n  text <b>x</b>\r\n<!-- <i> -->");

  memo.setSelection(0, 15);
  // Refreshes the registry's command state so the selection just made counts before the trigger.
  fake.registry.ApplyContext({1, false, true});
  ASSERT_TRUE(trigger("btn_case_sel_html_uppercase"));
  // Selection 0 to 15 covers exactly the first tag, so the later <b> tags stay lower case.
  EXPECT_EQ(memo.text(), "<P CLASS=\"Big\">\r\n  text <b>x</b>\r\n<!-- <i> -->");
}

TEST_F(InsertCommandsUi, PaletteColoursAndScreenPicks) {
  TEditMemo& memo = open("");
  ASSERT_TRUE(trigger("bColorButton"));
  EXPECT_EQ(memo.text(), "#000000");
  // Before any choice the colour button inserts black and the default item is checked.
  EXPECT_TRUE(fake.registry.Find("ClrDefault")->IsChecked());

  InsertPrompts().customColor = [](QWidget*, const QColor&) { return QColor(0, 128, 255); };
  ASSERT_TRUE(trigger("TBXItem24"));
  // Custom... only stores the colour and unchecks the default item; the document is unchanged.
  EXPECT_EQ(memo.text(), "#000000") << "Custom... only sets the colour";
  EXPECT_FALSE(fake.registry.Find("ClrDefault")->IsChecked());
  ASSERT_TRUE(trigger("bColorButton"));
  // The button now inserts the custom colour, 0,128,255 written as "#0080ff".
  EXPECT_EQ(memo.text(), "#000000#0080ff");
  // Hidden items work once a layout shows them.
  fake.registry.Find("ClrDefault")->SetVisible(true);
  fake.registry.Find("bColorButtonX")->SetVisible(true);
  ASSERT_TRUE(trigger("ClrDefault"));
  ASSERT_TRUE(trigger("bColorButtonX"));
  EXPECT_EQ(memo.text(), "#000000#0080ff#000000");

  // The window steps aside during a pick and comes back as it was; a
  // cancelled pick inserts nothing.
  fake.window.setWindowState(Qt::WindowMaximized);
  std::optional<QColor> answer;
  bool minimisedDuringPick = false;
  // The stub records whether the window was minimised at the moment of the pick and answers at
  // once, so the whole pick finishes inside trigger.
  InsertPrompts().screenColor = [&](std::function<void(std::optional<QColor>)> done) {
    minimisedDuringPick = fake.window.windowState() & Qt::WindowMinimized;
    done(answer);
  };
  memo.loadDocumentText("", lbfWindows);
  ASSERT_TRUE(trigger("aColorPicker"));
  EXPECT_TRUE(minimisedDuringPick);
  EXPECT_EQ(fake.window.windowState(), Qt::WindowMaximized);
  // An empty answer cancels the pick: nothing is inserted, and the window is still restored.
  EXPECT_EQ(memo.text(), "");
  answer = QColor(255, 0, 0);
  ASSERT_TRUE(trigger("aColorPicker"));
  EXPECT_EQ(memo.text(), "#ff0000");
  EXPECT_EQ(fake.window.windowState(), Qt::WindowMaximized);
}

TEST_F(InsertCommandsUi, ColorPickerIsHiddenWhereTheScreenCannotBeRead) {
  // Set before open so that registration sees the screen as unreadable.
  InsertPrompts().screenPickAvailable = [] { return false; };
  open("");
  EXPECT_FALSE(fake.registry.Find("aColorPicker")->IsVisible());
}

TEST_F(InsertCommandsUi, ImportBodyInsertsTheTagOrSaysThereIsNone) {
  // Kept so the real message box can be put back for the last part of the test.
  const auto realErrorBox = InsertPrompts().error;
  TEditMemo& memo = open("");
  QString chosen;
  QStringList errors;
  InsertPrompts().bodyFile = [&](QWidget*) { return chosen; };
  InsertPrompts().error = [&](QWidget*, const QString& text) { errors << text; };

  // chosen is still empty, so the file prompt counts as cancelled and nothing is inserted.
  ASSERT_TRUE(trigger("TBXItem114"));  // cancelled
  chosen = fake.temp.filePath("page.htm");
  ASSERT_TRUE(writeFile(chosen, "<html>\r\n<body class=\"x\"\r\n onload=\"go()\">\r\n</html>"));
  ASSERT_TRUE(trigger("TBXItem114"));
  // The body tag spans three lines in the file and comes out on one line with single spaces.
  EXPECT_EQ(memo.text(), "<body class=\"x\" onload=\"go()\">");
  EXPECT_TRUE(errors.isEmpty());

  ASSERT_TRUE(writeFile(chosen, "<html></html>"));
  ASSERT_TRUE(trigger("TBXItem114"));
  EXPECT_EQ(errors, QStringList{"No <body> tag where found in " + chosen});
  // A file without a body tag reports the error and leaves the earlier insertion as it was.
  EXPECT_EQ(memo.text(), "<body class=\"x\" onload=\"go()\">");

  // The box shows "<body>" as written, not as markup.
  InsertPrompts().error = realErrorBox;
  Qt::TextFormat format = Qt::RichText;
  QString shown;
  // Polls every 10 ms, up to 500 tries, for the modal box the trigger opens, because the box runs
  // its own event loop; it records the format and text and accepts the box so trigger can return.
  std::function<void(int)> answer = [&](int tries) {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      format = box->textFormat();
      shown = box->text();
      box->accept();
    } else if (tries < 500) {
      QTimer::singleShot(10, [&answer, tries] { answer(tries + 1); });
    }
  };
  // Queued before trigger so that it first runs inside the box's event loop.
  QTimer::singleShot(0, [&] { answer(0); });
  ASSERT_TRUE(trigger("TBXItem114"));
  // PlainText keeps the literal "<body>" from being read as markup.
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(shown, "No <body> tag where found in " + chosen);
}

// A dialog's show function gets what the command hands it; providing one
// replaces the dialog the command had.
TEST_F(InsertCommandsUi, DialogCommandsHandTheirDialogTheSelection) {
  TEditMemo& memo = open("a link");
  memo.selectAll();
  // The hyperlink command is enabled once there is a selection.
  EXPECT_TRUE(fake.registry.Find("aHyperlink")->IsEnabled());

  QList<TInsertDialogRequest> requests;
  const auto show = [&](const TInsertDialogRequest& r) { requests << r; };
  // Each call replaces the dialog for that name with the recording function, so the triggers below
  // only record their requests.
  ProvideInsertDialog(fake.registry, fake, "Tdlg_hyperlink", show);
  ProvideInsertDialog(fake.registry, fake, "Tdlg_form_button", show);
  ASSERT_TRUE(trigger("aHyperlink"));
  ASSERT_TRUE(trigger("aFormSubmit"));
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[0].launch.dialog, "Tdlg_hyperlink");
  EXPECT_EQ(requests[0].selectedText, "a link");
  EXPECT_EQ(requests[1].launch.windowCaption, "Submit Button");
  EXPECT_EQ(requests[1].launch.preset, "chk_submit");
  // The form button's request carries its caption and preset from the command but no selected
  // text.
  EXPECT_TRUE(requests[1].selectedText.isEmpty());
}

// Entries the main window's tables hold already are kept where they are;
// only what is missing is added, in its place.
TEST_F(InsertCommandsUi, MenusDeclaredElsewhereOnlyGetWhatIsMissing) {
  TCommandRegistry& r = fake.registry;
  // Preset entries at orders 100, 200 and 300; registration must slot its own items, such as
  // aItalic, between them and add no second aBold.
  r.Menu("Menu_Format").caption = "F&ormat";
  r.AddSubMenu(TCommandRegistry::MenuBar, "Menu_Format", 100);
  r.AddMenuItem("Menu_Format", "aBold", 100);
  r.AddMenuItem("Menu_Format", "aIndent", 200);
  r.AddMenuItem("Menu_Format", "aHorizontalLine", 300);
  // A place for the Formatting box that another table reserved.
  r.AddToolbarWidget("ToolbarFormat", "FormatOptions", 100, [](QWidget* parent) { return new QWidget(parent); });
  // This first open runs the registration, after the presets above.
  open("");

  QStringList ids;
  for (const TEntry& e : r.MenuEntries("Menu_Format")) ids << e.id;
  EXPECT_EQ(ids.count("aBold"), 1);
  EXPECT_LT(ids.indexOf("aBold"), ids.indexOf("aItalic"));
  EXPECT_LT(ids.indexOf("aItalic"), ids.indexOf("aIndent"));
  EXPECT_LT(ids.indexOf("aIndent"), ids.indexOf("aHorizontalLine"));
  EXPECT_LT(ids.indexOf("aHorizontalLine"), ids.indexOf("aMoreColors"));
  // Menu_Format stays first on the menu bar, at the order given above.
  EXPECT_EQ(r.MenuEntries(TCommandRegistry::MenuBar).first().id, "Menu_Format");

  // The reserved place gets the box, and no second one is added.
  int places = 0;
  for (const TEntry& e : r.ToolbarEntries("ToolbarFormat")) places += e.id == u"FormatOptions";
  EXPECT_EQ(places, 1);
  r.BuildToolbar("ToolbarFormat", &fake.window);
  const QList<QWidget*> boxes = r.BuiltWidgets("FormatOptions");
  ASSERT_EQ(boxes.size(), 1);
  auto* box = qobject_cast<QComboBox*>(boxes.first());
  ASSERT_NE(box, nullptr);
  // The box holds more than ten formatting entries.
  EXPECT_GT(box->count(), 10);
}

// The Formatting box wraps with its entry; the Colors drop-down holds the
// palette; Format > Bold works from the built menu (a screenshot of it is
// written when KX_SHOT_DIR names a folder).
TEST_F(InsertCommandsUi, BuiltMenusAndBoxesInsert) {
  TEditMemo& memo = open("word");
  // The layout gives the menu bar, toolbar and document a parent in the fake window, so the built
  // widgets live in one widget tree.
  auto* layout = new QVBoxLayout(&fake.window);
  auto* bar = new QMenuBar;
  fake.registry.BuildMenuBar(bar);
  layout->setMenuBar(bar);
  layout->addWidget(fake.registry.BuildToolbar("ToolbarFormat", &fake.window));
  layout->addWidget(fake.ActiveDocument());
  // Updates the built widgets' state for the open document before the combo box is checked for
  // being enabled.
  fake.UpdateDocumentCommands();

  QComboBox* formatting = nullptr;
  // Keeps the last built widget that is a combo box.
  for (QWidget* w : fake.registry.BuiltWidgets("FormatOptions")) formatting = qobject_cast<QComboBox*>(w);
  ASSERT_NE(formatting, nullptr);
  EXPECT_TRUE(formatting->isEnabled());
  memo.selectAll();
  // Looked up by its text exactly as the box lists it.
  formatting->setCurrentIndex(formatting->findText("Defination"));
  // Emitted by hand because setCurrentIndex alone does not emit activated.
  emit formatting->activated(formatting->currentIndex());
  EXPECT_EQ(memo.text(), "<dl><dd>word</dd></dl>");
  memo.undo();

  QMenu* colors = fake.registry.BuiltMenus("bColorButton").value(0);
  ASSERT_NE(colors, nullptr);
  // The palette action is looked for only after aboutToShow, so the menu fills in its contents
  // when it is shown.
  emit colors->aboutToShow();
  EXPECT_NE(colors->findChild<QWidgetAction*>("HTMLColorPalette"), nullptr);

  QMenu* format = fake.registry.BuiltMenus("Menu_Format").value(0);
  ASSERT_NE(format, nullptr);
  QAction* bold = nullptr;
  // The Bold item is found by its menu text in the built Format menu.
  for (QAction* a : format->actions())
    if (a->text() == "Bold") bold = a;
  ASSERT_NE(bold, nullptr);
  memo.selectAll();
  bold->trigger();
  EXPECT_EQ(memo.text(), "<b>word</b>");
  EXPECT_EQ(memo.selText(), "word");

  // Runs only when KX_SHOT_DIR is set, so ordinary runs never show the window.
  if (const QString folder = qEnvironmentVariable("KX_SHOT_DIR"); !folder.isEmpty()) {
    memo.undo();
    fake.window.resize(700, 320);
    fake.window.show();
    memo.setFocus();
    QCoreApplication::processEvents();
    format->popup(fake.window.mapToGlobal(QPoint(0, bar->height())));
    format->setActiveAction(bold);
    QCoreApplication::processEvents();
    // Grabs a screen area from the top left rather than the window, so the open popup menu is in
    // the picture too.
    QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 720, 420).save(folder + "/insert-format-menu.png");
    format->close();
    // The menu is closed first; each state after bold and after undo is then saved, and the undo
    // brings back both the text and the selection.
    bold->trigger();
    QCoreApplication::processEvents();
    fake.window.grab().save(folder + "/insert-format-bold.png");
    memo.undo();
    QCoreApplication::processEvents();
    fake.window.grab().save(folder + "/insert-format-bold-undone.png");
    EXPECT_EQ(memo.text(), "word");
    EXPECT_EQ(memo.selText(), "word");
    colors->popup(fake.window.mapToGlobal(QPoint(500, 70)));
    QCoreApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 800, 420).save(folder + "/insert-colors.png");
    colors->close();
  }
}

}  // namespace
