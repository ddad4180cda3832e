// Bookmarks and marks in the gutter, the editor's pop-up menu with its small
// commands, and the main window's commands on the active document.

#include "documents/bracematch.h"
#include "documents/documentcommands.h"
#include "documents/documentmarks.h"
#include "documents/documentpopup.h"
#include "editingfixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

using kxtest::EditingTest;

// Fixture for gutter and bookmark tests; its helpers need a form that is laid out and shown,
// because the clicks are placed from pixel positions the editor reports.
class MarksTest : public EditingTest {
protected:
  // Opens the text with the Multi syntax, then sizes and shows the main window and the form, so
  // that rowColumnToPixels and the mouse clicks on the viewport work on real geometry.
  TMainChildForm* OpenShown(const QString& text) {
    TMainChildForm* form = Open(text, TSyntaxItem::Multi);
    services.window.resize(800, 500);
    services.window.show();
    form->show();
    return form;
  }
  // A press in the gutter `x` pixels from its left edge, on a text line.
  static void ClickGutter(TEditMemo* editor, int line, int x, Qt::MouseButton button = Qt::LeftButton) {
    // Only the y of column 1 on the wanted line is used; 4 pixels are added so the press lands
    // inside that text line rather than on its top edge, while x comes from the caller.
    const QPoint at = editor->rowColumnToPixels({1, line});
    QTest::mouseClick(editor->scintilla()->viewport(), button, {}, QPoint(x, at.y() + 4));
  }
  // Lists the bookmark numbers on one line; marks whose bookmarkNumber is negative are left out,
  // so result marks on the same line do not show up here.
  static QList<int> BookmarksOn(TEditMemo* editor, int line) {
    QList<int> numbers;
    for (const TEditorMark& mark : editor->marks())
      if (mark.line == line && mark.bookmarkNumber >= 0)
        numbers << mark.bookmarkNumber;
    return numbers;
  }
  static QString Lines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
      lines << QStringLiteral("line %1").arg(i);
    return lines.join(QLatin1Char('\n'));
  }
};

TEST_F(MarksTest, GutterClickSetsTheLowestFreeBookmark) {
  TMainChildForm* form = OpenShown(Lines(14));
  TEditMemo* editor = form->EditMemo();
  for (int n : {0, 1, 3})
    editor->setBookmark(n, {1, n + 1});
  ClickGutter(editor, 6, 5);
  EXPECT_EQ(BookmarksOn(editor, 6), QList<int>{2});
  EXPECT_EQ(editor->caretY(), 6);
  // A click on a bookmark clears it.
  ClickGutter(editor, 6, 5);
  EXPECT_TRUE(BookmarksOn(editor, 6).isEmpty());
  // Further right (the line numbers) nothing is toggled.
  ClickGutter(editor, 7, 12);
  ClickGutter(editor, 7, 30);
  EXPECT_TRUE(BookmarksOn(editor, 7).isEmpty());
  // With all ten in use nothing is set.
  for (int n = 0; n <= 9; ++n)
    editor->setBookmark(n, {1, n + 1});
  ClickGutter(editor, 12, 5);
  EXPECT_TRUE(BookmarksOn(editor, 12).isEmpty());
  EXPECT_EQ(form->Marks()->Bookmarks().size(), 10);
}

TEST_F(MarksTest, GutterClickOnAResultLineRemovesAllItsMarks) {
  TEditMemo* editor = OpenShown(Lines(5))->EditMemo();
  editor->addMark(3, kMarkImageResult);
  editor->setBookmark(4, {1, 3});
  editor->addMark(2, kMarkImageResult);
  ClickGutter(editor, 3, 5);
  EXPECT_EQ(editor->marks().size(), 1);
  EXPECT_EQ(editor->marks().first().line, 2);
}

TEST_F(MarksTest, OtherGutterModes) {
  // In Line mode a gutter click selects the clicked line's text without its break and sets no
  // mark.
  services.documentSettings.gutterClick = TDocumentSettings::TGutterClick::Line;
  TEditMemo* editor = OpenShown(Lines(3))->EditMemo();
  ClickGutter(editor, 2, 5);
  EXPECT_EQ(editor->selText(), QStringLiteral("line 2"));
  EXPECT_TRUE(editor->marks().isEmpty());
  // In None mode the click neither selects nor marks; the selection is cleared first so selAvail
  // reflects only this second click.
  services.documentSettings.gutterClick = TDocumentSettings::TGutterClick::None;
  editor->clearSelection();
  ClickGutter(editor, 3, 5);
  EXPECT_FALSE(editor->selAvail());
  EXPECT_TRUE(editor->marks().isEmpty());
}

TEST_F(MarksTest, BookmarkManagerModeShowsOnlyTheGutterItem) {
  // In BookmarkManager mode a right click in the gutter opens the edit pop-up with the gutter
  // settings item as its only visible entry.
  services.documentSettings.gutterClick = TDocumentSettings::TGutterClick::BookmarkManager;
  TMainChildForm* form = OpenShown(Lines(3));
  QMenu* menu = form->Popup()->EditPopup();
  ClickGutter(form->EditMemo(), 2, 5, Qt::RightButton);
  // The menu appears through the event loop after the press, so the check waits up to ten seconds
  // for it.
  ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 10000));
  QStringList shown;
  for (QAction* action : menu->actions())
    if (action->isVisible())
      shown << action->objectName();
  EXPECT_EQ(shown, QStringList{"btn_gutter_config"});
  // Once the menu is hidden the usual items are visible again and the gutter item is hidden, so
  // the trimmed menu lasts for the gutter pop-up only.
  menu->hide();
  EXPECT_TRUE(form->Popup()->Item(QStringLiteral("EditPopupUndo"))->isVisible());
  EXPECT_FALSE(form->Popup()->Item(QStringLiteral("btn_gutter_config"))->isVisible());
  // Triggering the gutter item asks for the "editor" preference page, which
  // services.preferencePages records; the right click itself set no mark.
  form->Popup()->Item(QStringLiteral("btn_gutter_config"))->trigger();
  EXPECT_EQ(services.preferencePages, QStringList{"editor"});
  EXPECT_TRUE(form->EditMemo()->marks().isEmpty());
}

TEST_F(MarksTest, GutterClickOnTheErrorLineOpensItsHint) {
  TMainChildForm* form = OpenShown(QStringLiteral("<?php\n$x = ;\n$y = 1;\n"));
  form->ShowPhpError(2, QStringLiteral("syntax error"));
  // The hint opens by itself a moment later; let it, and let it close, so
  // the click opens a new one (a tip closes on any mouse release, so one
  // opened by the press alone would be gone when the button comes up).
  ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
  QToolTip::hideText();
  ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 10000));
  // With the window active, a click at x = 40 on the error line opens the hint with the error
  // text, and no bookmark is set there.
  QApplication::setActiveWindow(&services.window);
  ClickGutter(form->EditMemo(), 2, 40);  // beyond the bookmark strip
  EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("syntax error"));
  EXPECT_TRUE(BookmarksOn(form->EditMemo(), 2).isEmpty());
  QToolTip::hideText();
}

TEST_F(MarksTest, TheErrorHintClosesOnAStatusUpdateAndOnDeactivation) {
  // Each closer is run after ShowPhpErrorHint has opened the hint again: first a status update,
  // then deactivating the form.
  TMainChildForm* form = OpenShown(QStringLiteral("<?php\n$x = ;\n$y = 1;\n"));
  form->ShowPhpError(2, QStringLiteral("syntax error"));
  QApplication::setActiveWindow(&services.window);
  // The two closers are held as std::function so one loop body covers both.
  for (const auto& close : std::initializer_list<std::function<void()>>{[form] { form->UpdateEditorStatus(); },
                                                                         [form] { form->FormDeactivate(); }}) {
    form->ShowPhpErrorHint();
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
    close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 10000));
  }
  // Another tip is not the form's to close.
  QToolTip::showText(QPoint(10, 10), QStringLiteral("someone else's"), &services.window);
  ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
  form->FormDeactivate();
  // Closing happens after a short delay, so without the wait a tip about to close would still pass
  // the visibility check.
  QTest::qWait(500);  // a closed tip goes after a short delay
  EXPECT_TRUE(QToolTip::isVisible());
  QToolTip::hideText();
}

TEST_F(MarksTest, LineColoursFollowTheLastMark) {
  // With results coloured, a line takes the colour of the mark added to it last; each colour is
  // read from its settings value as a QRgb.
  services.documentSettings.markResults = true;
  TMainChildForm* form = Open(Lines(4));
  TEditMemo* editor = form->EditMemo();
  const QColor bookmark(QRgb(services.documentSettings.bookmarkLineColor));
  const QColor result(QRgb(services.documentSettings.resultLineColor));
  const QColor error(QRgb(services.documentSettings.phpErrorColor));
  editor->setBookmark(1, {1, 1});
  editor->addMark(2, kMarkImageResult);
  editor->addMark(3, kMarkImageResult);
  editor->setBookmark(2, {1, 3});
  form->ShowPhpError(4, QStringLiteral("x"));
  EXPECT_EQ(editor->markLineColour(1), bookmark);
  EXPECT_EQ(editor->markLineColour(2), result);
  EXPECT_EQ(editor->markLineColour(3), bookmark);
  EXPECT_EQ(editor->markLineColour(4), error);

  // Results uncoloured: a line whose last mark is a result is not special.
  services.documentSettings.markResults = false;
  editor->setBookmark(3, {1, 2});
  editor->addMark(2, kMarkImageResult);
  form->actUpdate();
  EXPECT_EQ(editor->markLineColour(2), std::nullopt);
  // Joining two marked lines decides again.
  editor->setSelection(editor->rowColToCharIndex({7, 1}), editor->rowColToCharIndex({1, 2}));
  editor->setSelText(QString());
  // The last mark of the joined line is a result, which is not coloured; once results are cleared
  // its last remaining mark is a bookmark and the bookmark colour returns.
  EXPECT_EQ(editor->markLineColour(1), std::nullopt);
  editor->clearMarks(kMarkImageResult);
  EXPECT_EQ(editor->markLineColour(1), bookmark);
}

TEST_F(MarksTest, ToggleAndGotoBookmarks) {
  TMainChildForm* form = Open(Lines(5));
  TEditMemo* editor = form->EditMemo();
  editor->setCaretXY({3, 2});
  // Toggling records the caret position, toggling at the same spot clears it, and toggling again
  // from another line moves the bookmark instead of clearing it.
  form->Marks()->ToggleBookmark(3);
  EXPECT_EQ(editor->bookmark(3), (TBufferCoord{3, 2}));
  form->Marks()->ToggleBookmark(3);
  EXPECT_FALSE(editor->bookmark(3));
  form->Marks()->ToggleBookmark(3);
  editor->setCaretXY({1, 5});
  form->Marks()->ToggleBookmark(3);  // moves it
  EXPECT_EQ(editor->bookmark(3)->line, 5);
  editor->setCaretXY({1, 1});
  // GotoBookmark returns true and puts the caret at the stored {1, 5}; for bookmark 7, which was
  // never set, it returns false.
  EXPECT_TRUE(form->Marks()->GotoBookmark(3));
  EXPECT_EQ(editor->caretXY(), (TBufferCoord{1, 5}));
  EXPECT_FALSE(form->Marks()->GotoBookmark(7));
}

// ---------------------------------------------------------------- pop-up

class PopupTest : public EditingTest {
protected:
  // Replaces the pop-up's dialogs with recorders, so items that would ask the user run without
  // windows and leave a log in asked.
  void SetUp() override {
    EditingTest::SetUp();
    // The inside-item dialog logs "caption: comment" and returns answer, where an empty optional
    // stands for no answer.
    TDocumentPopup::Dialogs().insideItem = [this](QWidget*, const QString& caption, const QString& comment) {
      asked << caption + QStringLiteral(": ") + comment;
      return answer;
    };
    // The open-file dialog logs "open " plus the name and returns an empty string, so nothing is
    // opened through it.
    TDocumentPopup::Dialogs().openFile = [this](QWidget*, const QString&, const QString& name) {
      asked << QStringLiteral("open ") + name;
      return QString();
    };
  }
  // Dialog requests in the order they were made.
  QStringList asked;
  // What the inside-item dialog returns; reset to empty it makes the inline items insert nothing.
  std::optional<QString> answer;
};

TEST_F(PopupTest, BookmarkMenusListOnlyBookmarks) {
  TMainChildForm* form = Open(QStringLiteral("a\nb\nc"));
  TEditMemo* editor = form->EditMemo();
  editor->setBookmark(1, {1, 1});
  editor->setBookmark(4, {1, 3});
  editor->addMark(2, kMarkImageResult);
  TDocumentPopup* popup = form->Popup();
  // Emitting aboutToShow by hand fills both submenus without opening them.
  emit popup->EditPopup()->findChild<QMenu*>(QStringLiteral("miToggleBookmarks"))->aboutToShow();
  emit popup->EditPopup()->findChild<QMenu*>(QStringLiteral("miGotoBookmarks"))->aboutToShow();
  // For every number 0 to 9 the toggle item is checked and the goto item visible exactly when that
  // bookmark is set.
  for (int n = 0; n <= 9; ++n) {
    const bool set = n == 1 || n == 4;
    EXPECT_EQ(popup->Item(QStringLiteral("T%1").arg(n))->isChecked(), set) << n;
    EXPECT_EQ(popup->Item(QStringLiteral("G%1").arg(n))->isVisible(), set) << n;
  }
  popup->Item(QStringLiteral("G4"))->trigger();
  EXPECT_EQ(editor->caretY(), 3);
}

TEST_F(PopupTest, CaptionsFromTheWordAtTheCaret) {
  // A non-null makeSnippet hook lets the snippet submenu be enabled; it is reset at the end so
  // other tests do not inherit it.
  DocumentHooks().makeSnippet = [](const QString&, const QString&) {};
  TMainChildForm* form = Open(QStringLiteral("echo str|len($a);"));
  TDocumentPopup* popup = form->Popup();
  QMenu* snippet = popup->EditPopup()->findChild<QMenu*>(QStringLiteral("EditPopupMakeSnippet"));
  // With the caret inside "str|len" the captions are built from the whole word strlen.
  popup->EditPopupPopup();
  EXPECT_EQ(popup->Item(QStringLiteral("btn_popup_onlinesearch_google"))->text(), QStringLiteral("strlen » Google"));
  EXPECT_EQ(popup->Item(QStringLiteral("EditPopupLookupPHP"))->text(), QStringLiteral("strlen » PHP Manual"));
  EXPECT_EQ(snippet->title(), QStringLiteral("strlen » Snippet"));
  EXPECT_TRUE(snippet->isEnabled());

  // Characters 5 to 8 are "str", the start of the word, and this selection gives the php.net
  // caption expected below.
  form->EditMemo()->setSelection(5, 8);
  popup->EditPopupPopup();
  EXPECT_EQ(popup->Item(QStringLiteral("btn_popup_onlinesearch_php"))->text(),
            QStringLiteral("strlen... » PHP (php.net)"));

  // After the ";" no word is at the caret, so the search caption is just the engine name and the
  // snippet submenu is disabled with a bare title.
  form->EditMemo()->setCaretXY({17, 1});  // after the ";" that ends the line
  popup->EditPopupPopup();
  EXPECT_EQ(popup->Item(QStringLiteral("btn_popup_onlinesearch_google"))->text(), QStringLiteral("Google"));
  EXPECT_EQ(snippet->title(), QStringLiteral("» Snippet  "));
  EXPECT_FALSE(snippet->isEnabled());
  DocumentHooks().makeSnippet = nullptr;
}

TEST_F(PopupTest, WebSearchItemsRunTheirEnginesSearchOnly) {
  QStringList ran;
  // Both the pop-up's Google command and the main window's aSearchGoogle log their name when run.
  for (const char* id : {"btn_popup_onlinesearch_google", "aSearchGoogle"}) {
    const QString name = QLatin1String(id);
    services.registry.Command(name).SetHandler([&ran, name] { ran << name; });
  }
  TMainChildForm* form = Open(QStringLiteral("strlen"));
  // Triggering the pop-up item runs only its own command; aSearchGoogle stays out of ran.
  form->Popup()->Item(QStringLiteral("btn_popup_onlinesearch_google"))->trigger();
  EXPECT_EQ(ran, QStringList{"btn_popup_onlinesearch_google"});
}

TEST_F(PopupTest, KeysFromTheMainWindowsCommands) {
  // The main window's toggle-bookmark-3 command gets Ctrl+Shift+3, and the pop-up's T3 item must
  // carry that key once the form is activated.
  services.registry.Command(QStringLiteral("aBookmarkToogle3"))
      .SetDefaultShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+3")))
      .SetKeyOnItems(false);
  services.registry.Command(QStringLiteral("aUndo")).SetDefaultShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
  services.registry.ApplyShortcuts();
  TMainChildForm* form = Open(QStringLiteral("a"));
  form->FormActivate();
  EXPECT_EQ(form->Popup()->Item(QStringLiteral("T3"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+3")));
  // A key the main window's own item has is only shown.
  QAction* undo = form->Popup()->Item(QStringLiteral("EditPopupUndo"));
  EXPECT_TRUE(undo->shortcut().isEmpty());
  EXPECT_EQ(undo->text(), QStringLiteral("Undo\tCtrl+Z"));
}

TEST_F(PopupTest, OpenFileAtCursorLooksInTheDocumentsFolderThenTheProject) {
  // a.php lies next to the document under doc/inc, b.php under the project's lib folder, and c.php
  // only in the working folder.
  QTemporaryDir root;
  QDir(root.path()).mkpath(QStringLiteral("doc/inc"));
  QDir(root.path()).mkpath(QStringLiteral("project/lib"));
  QDir(root.path()).mkpath(QStringLiteral("cwd"));
  for (const char* name : {"doc/inc/a.php", "project/lib/b.php", "cwd/c.php"}) {
    QFile file(QDir(root.path()).filePath(QLatin1String(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // The project path ends with "/" and names the project folder, the place searched after the
  // document's own folder.
  services.project = {true, QStringLiteral("p"), root.filePath(QStringLiteral("project")) + QLatin1Char('/'), {}};
  const QString previous = QDir::currentPath();
  QDir::setCurrent(root.filePath(QStringLiteral("cwd")));

  // The form is loaded with a document located at doc/page.php, so relative names resolve against
  // the doc folder first.
  TMainChildForm* form = Open(QStringLiteral("include 'inc\\a.php'; include 'lib/b.php'; include 'c.php';"));
  TTextDocument document;
  document.setLocation(TDocumentLocation::local(root.filePath(QStringLiteral("doc/page.php"))));
  document.setText(form->EditMemo()->text());
  form->LoadDocument(document);
  TEditMemo* editor = form->EditMemo();
  // Column 12 falls inside 'inc\a.php', which is found under the document's folder; column 33
  // inside 'lib/b.php', found under the project.
  editor->setCaretXY({12, 1});
  EXPECT_TRUE(form->Popup()->actOpenInclude());
  editor->setCaretXY({33, 1});
  EXPECT_TRUE(form->Popup()->actOpenInclude());
  // At column 53, inside 'c.php', neither folder holds the file, so the open-file dialog is asked
  // and, as it returns nothing, the call returns false; column 20 is the ";" after the first name.
  editor->setCaretXY({53, 1});
  EXPECT_FALSE(form->Popup()->actOpenInclude());  // only in the working folder
  editor->setCaretXY({20, 1});
  EXPECT_FALSE(form->Popup()->actOpenInclude());  // not on a name
  // The working folder is restored before the checks so later tests do not run in the temporary
  // one.
  QDir::setCurrent(previous);

  EXPECT_EQ(services.opened, QStringList({root.filePath(QStringLiteral("doc/inc/a.php")),
                                          root.filePath(QStringLiteral("project/lib/b.php"))}));
  EXPECT_EQ(asked, QStringList{QStringLiteral("open c.php")});
}

TEST_F(PopupTest, InlineItemsWithTheirPrefixes) {
  services.settings.insert(QStringLiteral("edt_todo_php_prefix"), QStringLiteral("TODO: "));
  services.settings.insert(QStringLiteral("edt_bug_html_prefix"), QStringLiteral("BUG: "));
  TMainChildForm* form = Open(QStringLiteral("a [fix me] b"));
  TEditMemo* editor = form->EditMemo();
  // Characters 2 to 10 select "[fix me]", which the dialog is given as its comment.
  editor->setSelection(2, 10);
  answer = QStringLiteral("fix it");
  form->Popup()->Item(QStringLiteral("EditPopupInlineTodo"))->trigger();
  EXPECT_EQ(editor->text(), QStringLiteral("a //TODO: fix it b"));
  editor->undo();
  EXPECT_EQ(editor->text(), QStringLiteral("a [fix me] b"));
  EXPECT_EQ(editor->selText(), QStringLiteral("[fix me]"));
  editor->setCaretXY({1, 1});
  form->Popup()->Item(QStringLiteral("EditPopupInlineBug2"))->trigger();
  EXPECT_EQ(editor->text(), QStringLiteral("<!--BUG: fix it-->a [fix me] b"));
  // With no answer the text stays as it was, although the dialog is still asked, with an empty
  // comment since nothing is selected.
  answer.reset();
  form->Popup()->Item(QStringLiteral("EditPopupInlineTodo2"))->trigger();
  EXPECT_EQ(editor->text(), QStringLiteral("<!--BUG: fix it-->a [fix me] b"));
  EXPECT_EQ(asked, QStringList({"Inline Todo Item: [fix me]", "Inline Bug Item: ", "Inline Todo Item: "}));
}

TEST(InsideItemDialog, OkOnlyWithAComment) {
  Tdlg_insideitem dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Inside Todo Item"));
  // OK is enabled only while the comment field holds text, and Escape rejects the dialog.
  EXPECT_FALSE(dialog.btnOk->isEnabled());
  QTest::keyClicks(dialog.edt_comment, QStringLiteral("x"));
  EXPECT_TRUE(dialog.btnOk->isEnabled());
  dialog.edt_comment->clear();
  EXPECT_FALSE(dialog.btnOk->isEnabled());
  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(PopupTest, KeyLockAndWordWrap) {
  TMainChildForm* form = Open(QStringLiteral("ab|"));
  // While the key lock is on, typing leaves the text and caret as they were; a second trigger
  // turns it off again.
  form->Popup()->Item(QStringLiteral("Edit_Keylock"))->trigger();
  Type(form->EditMemo(), QStringLiteral("c"));
  EXPECT_EQ(Shown(form->EditMemo()), QStringLiteral("ab|"));
  form->Popup()->Item(QStringLiteral("Edit_Keylock"))->trigger();
  Type(form->EditMemo(), QStringLiteral("c"));
  EXPECT_EQ(Shown(form->EditMemo()), QStringLiteral("abc|"));

  // The word-wrap item flips the form's wrapping, and the toolbar button follows the new state.
  const bool wrapped = form->WordWrap();
  form->Popup()->Item(QStringLiteral("itemWordwrap"))->trigger();
  EXPECT_NE(form->WordWrap(), wrapped);
  EXPECT_EQ(form->findChild<QToolButton*>(QStringLiteral("btn_toolbar_wordwrap"))->isChecked(), !wrapped);
}

TEST_F(PopupTest, ToolbarBelowTheEditorIsKept) {
  QTemporaryDir config;
  // XDG_CONFIG_HOME is pointed at a temporary folder so the stored toolbar position lands in a
  // throwaway configuration; the old value is put back at the end.
  const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  auto toolbarIndex = [](TMainChildForm* form) {
    return form->layout()->indexOf(form->findChild<QToolBar*>(QStringLiteral("EditorToolbar")));
  };
  TMainChildForm* form = Open(QStringLiteral("a"));
  // The toolbar starts as the first item of the form's layout; moved to the bottom it becomes the
  // last.
  EXPECT_EQ(toolbarIndex(form), 0);
  form->findChild<QAction*>(QStringLiteral("btn_editortoolbar_position_bottom"))->trigger();
  EXPECT_EQ(form->ToolbarDock(), TMainChildForm::TToolbarDock::Bottom);
  EXPECT_EQ(toolbarIndex(form), form->layout()->count() - 1);
  // A form opened later starts with the stored position, and changing it on that form is stored
  // again for the form after it.
  TMainChildForm* next = Open(QStringLiteral("b"));
  EXPECT_EQ(next->ToolbarDock(), TMainChildForm::TToolbarDock::Bottom);
  next->SetToolbarDock(TMainChildForm::TToolbarDock::Top);
  EXPECT_EQ(toolbarIndex(next), 0);
  EXPECT_EQ(Open(QStringLiteral("c"))->ToolbarDock(), TMainChildForm::TToolbarDock::Top);
  qputenv("XDG_CONFIG_HOME", previous);
}

// ---------------------------------------------------------------- main-window commands

class DocumentCommandsTest : public EditingTest {
protected:
  void SetUp() override {
    EditingTest::SetUp();
    // Registers the main window's document commands; the two converters turn "é" into "&eacute;"
    // and back, which the HTML character items use.
    RegisterDocumentCommands(services.registry, services,
                             {[](const QString& t) { return QString(t).replace(QStringLiteral("é"), "&eacute;"); },
                              [](const QString& t) { return QString(t).replace(QStringLiteral("&eacute;"), "é"); }});
  }
  // Sets the registry's context to the number of open documents and whether there is a selection,
  // then runs the command; it returns false when the command is not enabled in that context.
  bool Trigger(const char* id, bool selection = false) {
    services.registry.ApplyContext({int(services.documents.size()), false, selection});
    return services.registry.Trigger(QLatin1String(id));
  }
};

TEST_F(DocumentCommandsTest, RunOnTheActiveDocument) {
  // The caret starts at column 7 of "$a = f(1);", before the "(" whose partner ")" sits at column
  // 9.
  TMainChildForm* form = Open(QStringLiteral("<?php\n$a = f|(1);\ncafé"));
  TEditMemo* editor = form->EditMemo();
  ASSERT_TRUE(Trigger("aFindMatchingTag"));
  EXPECT_EQ(editor->caretXY(), (TBufferCoord{9, 2}));
  ASSERT_TRUE(Trigger("aSelectMatchingTag"));
  EXPECT_EQ(editor->selText(), QStringLiteral("(1)"));
  // With the selection flag set, the line comment goes in at the selection's start column, so "//"
  // lands before "(1)".
  ASSERT_TRUE(Trigger("aComment", true));
  EXPECT_EQ(editor->lineText(2), QStringLiteral("$a = f//(1);"));
  ASSERT_TRUE(Trigger("aBookmarkToogle5"));
  EXPECT_EQ(editor->bookmark(5)->line, 2);
  editor->setCaretXY({1, 1});
  ASSERT_TRUE(Trigger("aBookmarkGoto5"));
  EXPECT_EQ(editor->caretY(), 2);
  ASSERT_TRUE(Trigger("MenuItemHTMLCharsToCodeAll"));
  EXPECT_EQ(editor->lineText(3), QStringLiteral("caf&eacute;"));
  editor->setSelection(editor->rowColToCharIndex({1, 3}), editor->rowColToCharIndex({12, 3}));
  ASSERT_TRUE(Trigger("MenuItemHTMLCodeToCharsSel", true));
  EXPECT_EQ(editor->lineText(3), QStringLiteral("café"));
  // Without the selection flag the selection-only command is disabled and Trigger returns false.
  EXPECT_FALSE(Trigger("MenuItemEditUpperCaseSel"));  // needs a selection
  ASSERT_TRUE(Trigger("MenuItemEditUpperCaseAll"));
  EXPECT_EQ(editor->lineText(3), QStringLiteral("CAFÉ"));
  EXPECT_EQ(editor->bookmark(5)->line, 2);
}

TEST_F(DocumentCommandsTest, CaseItemsComeBeforeTheTagItems) {
  // An item added to the case menu with the value 10 must come after the three built-in case items
  // and a separator.
  services.registry.AddMenuItem(QStringLiteral("btn_case_sel"), QStringLiteral("btn_case_sel_html_uppercase"), 10);
  QStringList ids;
  for (const TEntry& entry : services.registry.MenuEntries(QStringLiteral("btn_case_sel")))
    ids << (entry.kind == TEntry::Kind::Separator ? QStringLiteral("-") : entry.id);
  EXPECT_EQ(ids, QStringList({"MenuItemEditUpperCaseSel", "MenuItemEditLowerCaseSel", "MenuItemEditCapFirstLetterSel",
                              "-", "btn_case_sel_html_uppercase"}));
}

}  // namespace
