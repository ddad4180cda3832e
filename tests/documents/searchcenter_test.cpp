#include "common/fakemainservices.h"
#include "common/qtapplication.h"
#include "documents/editmemo.h"
#include "documents/highlighters.h"
#include "documents/mainchildform.h"
#include "documents/search/findinfilesdialog.h"
#include "documents/search/searchcenter.h"
#include "documents/search/searchdialogs.h"
#include "documents/search/searchprompts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <QTreeView>

#include <deque>

// Lets gtest print a QString in failure messages as quoted UTF-8 text, so a failed EXPECT_EQ on
// two QStrings shows readable values rather than raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Runs during static initialization, so a Qt application exists before any test below creates
// widgets, clipboards or timers.
const auto* const kApp = kxtest::AddQtApplication();

// The main window, opening files into real document windows.
class SearchServices : public kxtest::FakeMainServices {
public:
  // Calls the base first, then loads the file with the shared codec. On a failed load it returns
  // false and adds no window. On success the text goes into a new, active form, so a jump to a
  // closed file leaves a real editor for the test to inspect.
  bool OpenDocument(const QString& path, const QString& extension, bool allowRemote) override {
    FakeMainServices::OpenDocument(path, extension, allowRemote);
    const auto loaded = TTextDocument::load(path, documentSettings.codec);
    if (!loaded.ok())
      return false;
    add()->LoadDocument(loaded.value);
    return true;
  }

  // Parents each form to the main window and makes it the active document. It then refreshes the
  // document commands, which is what enables aGotoLine once a document exists.
  TMainChildForm* add() {
    auto* form = new TMainChildForm(*this, &window);
    documents << form;
    active = form;
    UpdateDocumentCommands();
    return form;
  }
  // Clears the active document only when it is the form being closed; no other document is made
  // active in its place. The command refresh afterwards is what disables the toolbar box and
  // aReplace once the last document is gone.
  void close(TMainChildForm* form) {
    documents.removeOne(form);
    if (active == form)
      active = nullptr;
    delete form;
    UpdateDocumentCommands();
  }
};

// ASSERT_TRUE inside a void helper returns only from this helper when the open fails; the calling
// test still runs and reports the failure.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Pumps the event loop in slices of at most 20 ms until the condition holds or the deadline
// passes. It returns a fresh check, so a condition met on the last pass still counts as success.
bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
  const QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

class SearchCenterTest : public ::testing::Test {
protected:
  // Replaces every prompt with a recorder. Questions are logged and answered from the queue,
  // messages are logged, dialogs run through onDialog, and the input prompt returns inputAnswer.
  // The settings are stored before the center is registered. The toolbar is built only after
  // registration, because registration is what adds its entries.
  void SetUp() override {
    auto& p = TSearchPrompts::instance();
    p.ask = [this](QWidget*, const QString& text) {
      questions << text;
      // An empty queue declines, so a question a test did not expect gets No and changes nothing.
      if (answers.empty())
        return QMessageBox::No;
      const auto a = answers.front();
      answers.pop_front();
      return a;
    };
    p.message = [this](QWidget*, const QString& text, bool) { messages << text; };
    // A dialog the test does not script closes as Rejected, like a user pressing Cancel.
    p.exec = [this](QDialog& dialog) { return onDialog ? onDialog(dialog) : int(QDialog::Rejected); };
    p.input = [this](QWidget*, const QString&, const QString&, const QString&) { return inputAnswer; };
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, QVariant>>{
             {"chk_autocomplete", true}, {"rb_search_default_toolbar", false}, {"cbMark", false},
             {"edtFileMask", "*.*"}, {"chk_Recursive", true}, {"chk_fileencoding", true}, {"edtCodePages", "0"}})
      services.settings.insert(QString::fromLatin1(name), value);
    // Keeps the center for direct calls; the toolbar is built on the main window so the search box
    // exists for the toolbar tests.
    center = RegisterSearch(services.registry, services);
    toolbar = services.registry.BuildToolbar(QStringLiteral("ToolbarSearch"), &services.window);
  }

  // With a path, the text is written as UTF-8 and then loaded from disk, so the form carries that
  // file name and the result rows show "a.php". Without one, the text goes straight into the
  // editor and the rows show "Untitled 1". Either way the new form becomes active.
  TMainChildForm* document(const QString& text, const QString& path = {}) {
    TMainChildForm* form = services.add();
    if (!path.isEmpty()) {
      writeFile(path, text.toUtf8());
      form->LoadDocument(TTextDocument::load(path, services.documentSettings.codec).value);
    } else {
      form->EditMemo()->loadDocumentText(text, lbfWindows);
    }
    return form;
  }

  // The active form's editor. Right after document() this is the newest document, unless a test
  // changes services.active.
  TEditMemo* editor() const { return services.active->EditMemo(); }
  // Shows the window and puts the focus in the widget.
  bool focusInShownWindow(QWidget* widget) {
    services.window.show();
    services.window.activateWindow();
    widget->setFocus();
    return waitUntil([&] { return widget->hasFocus(); });
  }
  // Formats each row as bare file name, line and column, all as stored. In the tests both numbers
  // are 1-based: "x foo" gives column 3 for its hit.
  QStringList rows() {
    QStringList out;
    for (const TSearchResultRow& r : center->Results().rows())
      out << QStringLiteral("%1:%2:%3").arg(QFileInfo(r.fileName).fileName()).arg(r.line).arg(r.column);
    return out;
  }
  // Counts only marks drawn with the result image, so bookmarks and PHP error marks on the same
  // lines do not show up here.
  QList<int> resultMarkLines(TEditMemo* memo) {
    QList<int> lines;
    for (const TEditorMark& m : memo->marks())
      if (m.imageIndex == kResultMarkImage)
        lines << m.line;
    return lines;
  }
  // The dialog's search, as clicking its buttons does.
  std::function<int(QDialog&)> search(const QString& text, std::function<void(TTextSearchDialog&)> set = {},
                                      bool findAll = false) {
    // Fills in the text, applies the caller's options, then clicks Find or Find All. The dialog's
    // own result after that click is returned, so the center sees exactly what a user's click
    // would produce.
    return [text, set, findAll](QDialog& d) {
      auto& dialog = dynamic_cast<TTextSearchDialog&>(d);
      dialog.setSearchText(text);
      if (set)
        set(dialog);
      (findAll ? dialog.findAllButton() : dialog.findButton())->click();
      return dialog.result();
    };
  }
  // Where the selection (a hit a jump went to) starts.
  static TBufferCoord hitAt(TEditMemo* memo) { return memo->charIndexToRowCol(memo->selStart()); }
  // Sets a toolbar toggle through its action, as a click on its menu entry would.
  void check(const char* option, bool on) { center->Action(QString::fromLatin1(option))->setChecked(on); }

  // Removed with its files when the fixture is destroyed; only the file tests write into it.
  QTemporaryDir dir;
  SearchServices services;
  TSearchCenter* center = nullptr;
  QToolBar* toolbar = nullptr;
  QStringList questions, messages;
  std::deque<QMessageBox::StandardButton> answers;
  std::function<int(QDialog&)> onDialog;
  // Empty means the user pressed Cancel; a value is what was typed, spaces included.
  std::optional<QString> inputAnswer;
};

// The cursor sits at the start with no selection. Although State() holds "old", the dialog opens
// empty with both buttons disabled, and only the history comes from the center.
TEST_F(SearchCenterTest, DialogOpensFromTheSelectionAndMovesTheCaretBack) {
  TMainChildForm* form = document(QStringLiteral("0123456789abcdefgh"));
  center->State().SearchText = QStringLiteral("old");
  center->SetSearchHistory({QStringLiteral("earlier")});
  struct Seen {
    QString text;
    bool enabled = true;
    QStringList history;
  } seen;
  onDialog = [&](QDialog& d) {
    auto& dialog = dynamic_cast<TTextSearchDialog&>(d);
    seen = {dialog.searchText(), dialog.findButton()->isEnabled() || dialog.findAllButton()->isEnabled(),
            dialog.searchHistory()};
    return int(QDialog::Rejected);
  };
  center->actSearch(form);
  EXPECT_EQ(seen.text, QString());
  EXPECT_FALSE(seen.enabled);
  EXPECT_EQ(seen.history, QStringList{"earlier"});

  // Each case selects three characters from start. After the rejected dialog the caret sits at
  // start minus that length, floored at 0: 10 - 3 = 7, and 2 - 3 clamps to 0. The selection is
  // gone in both cases.
  const std::pair<int, int> selections[] = {{10, 7}, {2, 0}};  // start -> caret
  for (const auto& [start, caret] : selections) {
    editor()->setSelection(start, start + 3);
    center->actSearch(form);
    EXPECT_EQ(seen.text, editor()->text().mid(start, 3));
    EXPECT_TRUE(seen.enabled);
    EXPECT_EQ(editor()->caretIndex(), caret);
    EXPECT_FALSE(editor()->selAvail());
  }
}

TEST_F(SearchCenterTest, FromCaretWrapAndSearchAgain) {
  TMainChildForm* form = document(QStringLiteral("foo x\r\nfoo y\r\nfoo"));
  // "\r\n" counts as two characters, so the lines start at 0, 7 and 14. Caret 9 is inside the
  // second "foo".
  editor()->setCaretIndex(9);
  // Unchecked: the first search starts at the top; Search Again goes on from the caret.
  onDialog = search(QStringLiteral("foo"), [](TTextSearchDialog& d) { d.setOptions(false, false, false, false, false); });
  center->actSearch(form);
  EXPECT_EQ(editor()->selStart(), 0);
  center->actSearchAgain(form);
  EXPECT_EQ(editor()->selStart(), 7);
  center->actSearchAgain(form);
  EXPECT_EQ(editor()->selStart(), 14);
  EXPECT_TRUE(questions.isEmpty());

  // Past the last hit: No leaves the caret at the end of the last hit ...
  center->actSearchAgain(form);
  ASSERT_EQ(questions.size(), 1);
  EXPECT_EQ(questions[0],
            QStringLiteral("Kestrix 2007 searched to end of page. Continue at the beginning of the file?"));
  EXPECT_FALSE(editor()->selAvail());
  EXPECT_EQ(editor()->caretIndex(), 17);
  // ... Yes goes on from the top, asking once.
  answers = {QMessageBox::Yes};
  center->actSearchAgain(form);
  EXPECT_EQ(questions.size(), 2);
  EXPECT_EQ(editor()->selStart(), 0);
  EXPECT_EQ(editor()->selEnd(), 3);
  EXPECT_EQ(center->LastSearchText(), QStringLiteral("foo"));

  // A window that never ran a dialog search searches it whole once.
  TMainChildForm* other = document(QStringLiteral("foo foo"));
  editor()->setCaretIndex(7);
  center->actSearchAgain(other);
  EXPECT_EQ(editor()->selStart(), 0);
  center->actSearchAgain(other);
  EXPECT_EQ(editor()->selStart(), 4);
}

TEST_F(SearchCenterTest, RegexEmptyHitsAdvanceAndBadRegexIsShown) {
  TMainChildForm* form = document(QStringLiteral("ab\r\ncd\r\nef"));
  // "^" matches an empty string at each line start. Each Search Again must step past the empty hit
  // it stands on, or it would find index 0 forever. Lines of "ab\r\n" are four characters long,
  // giving 0, 4 and 8.
  onDialog = search(QStringLiteral("^"), [](TTextSearchDialog& d) { d.setOptions(false, false, false, false, true); });
  center->actSearch(form);
  EXPECT_EQ(editor()->caretIndex(), 0);
  center->actSearchAgain(form);
  EXPECT_EQ(editor()->caretIndex(), 4);
  center->actSearchAgain(form);
  EXPECT_EQ(editor()->caretIndex(), 8);
  EXPECT_TRUE(questions.isEmpty());

  // Search Again takes its pattern from State(), so an unbalanced "(ab" put there is reported as a
  // message and never run.
  center->State().SearchText = QStringLiteral("(ab");
  center->actSearchAgain(form);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("is not valid"))) << messages[0].toStdString();
  EXPECT_TRUE(questions.isEmpty());  // no wrap question for a pattern that cannot run
}

TEST_F(SearchCenterTest, ReplaceRunConfirmsEachHit) {
  struct Case {
    const char* name;
    std::vector<int> answers;  // confirm dialog results, in order
    QString expected;
  };
  using C = TConfirmReplaceDialog;
  // Each answer list is consumed in order, one per hit. Cancel stops the run but keeps what was
  // replaced before it, so "cancel stops" changes only the first "a".
  const Case cases[] = {
      {"yes no yes", {C::Yes, C::No, C::Yes}, "X a X"},
      {"yes to all", {C::YesToAll}, "X X X"},
      {"cancel stops", {C::Yes, C::Cancel}, "X a a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainChildForm* form = document(QStringLiteral("a a a"));
    std::deque<int> confirms(c.answers.begin(), c.answers.end());
    QString shown;
    onDialog = [&](QDialog& d) {
      // The same handler serves the replace dialog and each confirmation opened from inside its
      // Find click. The cast tells the two apart.
      if (auto* confirm = qobject_cast<TConfirmReplaceDialog*>(&d)) {
        shown = confirm->findChild<QLabel*>(QStringLiteral("lblConfirmation"))->text();
        const int a = confirms.front();
        confirms.pop_front();
        return a;
      }
      auto& dialog = dynamic_cast<TTextReplaceDialog&>(d);
      dialog.setSearchText(QStringLiteral("a"));
      dialog.setReplaceText(QStringLiteral("X"));
      dialog.setOptions(false, false, false, false, false);
      dialog.findButton()->click();
      return dialog.result();
    };
    center->actReplace(form);
    EXPECT_EQ(editor()->text(), c.expected);
    EXPECT_EQ(shown, QStringLiteral("Replace this occurence of \"a\"?"));
    // One undo restores all three hits at once, whatever number of them the run replaced.
    editor()->undo();  // the run is one step
    EXPECT_EQ(editor()->text(), QStringLiteral("a a a"));
  }

  // Equal texts: no confirmation and nothing changes.
  TMainChildForm* form = document(QStringLiteral("a a"));
  bool confirmed = false;
  onDialog = [&](QDialog& d) {
    if (qobject_cast<TConfirmReplaceDialog*>(&d)) {
      confirmed = true;
      return int(C::Yes);
    }
    auto& dialog = dynamic_cast<TTextReplaceDialog&>(d);
    dialog.setSearchText(QStringLiteral("a"));
    dialog.setReplaceText(QStringLiteral("a"));
    dialog.findButton()->click();
    return dialog.result();
  };
  center->actReplace(form);
  EXPECT_FALSE(confirmed);
  EXPECT_FALSE(editor()->isModified());
}

TEST_F(SearchCenterTest, ReplaceAllKeepsReplaceAgainsTextAndHistory) {
  TMainChildForm* form = document(QStringLiteral("a b a b"));
  center->State().ReplaceText = QStringLiteral("first");
  center->State().ReplaceHistory = {QStringLiteral("first")};
  // Find All in the replace dialog replaces every hit without confirmation. ReplaceText and
  // ReplaceHistory keep their earlier values, the results switch to replaced lines, and the result
  // panel is shown.
  onDialog = [](QDialog& d) {
    auto& dialog = dynamic_cast<TTextReplaceDialog&>(d);
    dialog.setSearchText(QStringLiteral("a"));
    dialog.setReplaceText(QStringLiteral("all"));
    dialog.findAllButton()->click();
    return dialog.result();
  };
  center->actReplace(form);
  EXPECT_EQ(editor()->text(), QStringLiteral("all b all b"));
  EXPECT_EQ(center->State().ReplaceText, QStringLiteral("first"));
  EXPECT_EQ(center->State().ReplaceHistory, QStringList{"first"});
  EXPECT_EQ(center->Results().mode(), TSearchResultMode::ReplacedLines);
  EXPECT_EQ(int(services.visiblePanels.contains(QStringLiteral("PanelResult"))), 1);

  // The replace history keeps ten entries, newest first.
  QStringList eleven;
  for (int i = 0; i < 11; ++i)
    eleven << QString::number(i);
  center->State().ReplaceHistory = eleven;
  // The first confirmation is cancelled, so no text changes. The new replacement text still enters
  // the history: it goes in at the top, and the oldest of eleven entries drops to keep ten.
  onDialog = [](QDialog& d) {
    if (qobject_cast<TConfirmReplaceDialog*>(&d))
      return int(TConfirmReplaceDialog::Cancel);
    auto& dialog = dynamic_cast<TTextReplaceDialog&>(d);
    dialog.setSearchText(QStringLiteral("b"));
    dialog.setReplaceText(QStringLiteral("new"));
    dialog.findButton()->click();
    return dialog.result();
  };
  center->actReplace(form);
  EXPECT_EQ(center->State().ReplaceText, QStringLiteral("new"));
  EXPECT_EQ(center->State().ReplaceHistory.size(), 10);
  EXPECT_EQ(center->State().ReplaceHistory.first(), QStringLiteral("new"));
}

TEST_F(SearchCenterTest, ReplaceAllIsOneUndoStepAndLeavesTheClipboardAlone) {
  // Puts an image and text on the clipboard first, so a Replace All that went through the
  // clipboard would lose one of them.
  auto* clip = new QMimeData;
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  clip->setImageData(image);
  clip->setText(QStringLiteral("keep me"));
  QApplication::clipboard()->setMimeData(clip);

  TMainChildForm* form = document(QStringLiteral("foo"));
  editor()->setBookmark(1, {1, 1});
  // Replacing the only text with an empty string leaves the editor empty; one undo brings "foo"
  // back.
  center->ReplaceAllInDocument(form, QStringLiteral("foo"), QString(), {}, true);
  EXPECT_TRUE(editor()->isEmpty());
  editor()->undo();
  EXPECT_EQ(editor()->text(), QStringLiteral("foo"));

  const QMimeData* after = QApplication::clipboard()->mimeData();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->text(), QStringLiteral("keep me"));
  EXPECT_TRUE(after->hasImage());

  // Several lines: rows where the replacements are, lines marked, other
  // marks kept, one report of the change.
  TMainChildForm* lines = document(QStringLiteral("x foo\r\n\r\nfoo foo\r\nbar"));
  editor()->setBookmark(2, {1, 4});
  int changes = 0;
  QObject::connect(editor(), &TEditMemo::changed, [&] { ++changes; });
  center->ReplaceAllInDocument(lines, QStringLiteral("FOO"), QStringLiteral("[$0]"), {}, true);
  EXPECT_EQ(editor()->text(), QStringLiteral("x [$0]\r\n\r\n[$0] [$0]\r\nbar"));
  EXPECT_EQ(rows(), (QStringList{"Untitled 1:1:3", "Untitled 1:3:1", "Untitled 1:3:6"}));
  EXPECT_EQ(resultMarkLines(editor()), (QList<int>{1, 3}));
  EXPECT_EQ(editor()->bookmark(2)->line, 4);
  EXPECT_EQ(changes, 1);

  // A read-only document is left alone and lists nothing.
  editor()->setReadOnly(true);
  center->ReplaceAllInDocument(lines, QStringLiteral("bar"), QStringLiteral("x"), {}, true);
  EXPECT_TRUE(editor()->text().endsWith(QLatin1String("bar")));
  EXPECT_EQ(center->Results().rowCount(), 0);
}

TEST_F(SearchCenterTest, FindAllRowsAndMarks) {
  TMainChildForm* form = document(QStringLiteral("aaaa\r\nb aa"));
  // "aaaa" gives two hits that do not overlap, at columns 1 and 3, plus one at column 3 of "b aa".
  // Plain and regular-expression searches must agree.
  for (const bool isRegex : {false, true}) {
    SCOPED_TRACE(isRegex ? "regex" : "plain");
    center->FindAllInDocument(form, QStringLiteral("aa"), {false, false, isRegex}, true);
    EXPECT_EQ(rows(), (QStringList{"Untitled 1:1:1", "Untitled 1:1:3", "Untitled 1:2:3"}));
    EXPECT_EQ(center->Results().mode(), isRegex ? TSearchResultMode::RegexHits : TSearchResultMode::Hits);
    EXPECT_TRUE(resultMarkLines(editor()).isEmpty());  // "Mark results" is off
  }
  services.settings[QStringLiteral("cbMark")] = true;
  center->FindAllInDocument(form, QStringLiteral("b"), {}, true);
  EXPECT_EQ(resultMarkLines(editor()), QList<int>{2});
  // Adds a PHP error mark and a bookmark, so the next Find All must remove only its own earlier
  // result marks.
  editor()->addMark(2, TMainChildForm::PhpErrorImage);
  editor()->setBookmark(3, {1, 1});
  center->FindAllInDocument(form, QStringLiteral("aa"), {}, true);  // the old marks go first
  EXPECT_EQ(resultMarkLines(editor()), (QList<int>{1, 2}));
  // Only the result marks: the PHP error mark and bookmarks stay.
  bool errorMark = false;
  for (const TEditorMark& m : editor()->marks())
    errorMark = errorMark || (m.imageIndex == TMainChildForm::PhpErrorImage && m.line == 2);
  EXPECT_TRUE(errorMark);
  EXPECT_TRUE(editor()->bookmark(3).has_value());

  // Replace All marks: the plain variant always, the regular-expression one with "Mark results".
  services.settings[QStringLiteral("cbMark")] = false;
  center->ReplaceAllInDocument(form, QStringLiteral("b"), QStringLiteral("c"), {}, true);
  EXPECT_EQ(resultMarkLines(editor()), QList<int>{2});
  center->ReplaceAllInDocument(form, QStringLiteral("c"), QStringLiteral("d"), {false, false, true}, true);
  // The regular-expression run, with "cbMark" off, clears the earlier mark and sets none.
  EXPECT_TRUE(resultMarkLines(editor()).isEmpty());
}

TEST_F(SearchCenterTest, ReplaceAllOnManyLinesAndALongLineIsOneQuietStep) {
  // A minified line with many hits, lines with one, and an untouched line
  // with a bookmark between them.
  QString longLine;
  // 300 chunks of six characters. The hit in chunk i starts at 0-based offset i * 6 + 2, which is
  // column i * 6 + 3. "(b)" has the same length as "a+b", so the columns hold after the
  // replacement too.
  for (int i = 0; i < 300; ++i)
    longLine += QStringLiteral("x=a+b;");
  const QString text = longLine + QStringLiteral("\r\nkeep\r\n  a+b;\r\n\r\na+b a+b");
  TMainChildForm* form = document(text);
  editor()->setBookmark(1, {1, 2});
  QString expected = text;
  expected.replace(QStringLiteral("a+b"), QStringLiteral("(b)"));
  int changes = 0;
  QObject::connect(editor(), &TEditMemo::changed, [&] { ++changes; });

  center->ReplaceAllInDocument(form, QStringLiteral("a+b"), QStringLiteral("(b)"), {}, true);
  EXPECT_EQ(editor()->text(), expected);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(center->Results().rowCount(), 303);
  EXPECT_EQ(center->Results().row(299).column, 299 * 6 + 3);
  EXPECT_EQ(center->Results().row(300).line, 3);
  // Row 300 is the first hit after the long line. Its text is the replaced line with the leading
  // spaces left out.
  EXPECT_EQ(center->Results().row(300).text, QStringLiteral("(b);"));
  EXPECT_EQ(resultMarkLines(editor()), (QList<int>{1, 3, 5}));

  // Undone and redone in one step each, each reported once; the bookmark
  // stays on its line.
  changes = 0;
  editor()->undo();
  EXPECT_EQ(editor()->text(), text);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(editor()->bookmark(1)->line, 2);
  editor()->redo();
  EXPECT_EQ(editor()->text(), expected);
  EXPECT_EQ(changes, 2);
  editor()->undo();
  EXPECT_EQ(editor()->text(), text);
  // After undoing again the document is back to its original text, with no undo steps left.
  EXPECT_FALSE(editor()->canUndo());

  // Find All marks each line with a hit once; a mark goes by its line.
  services.settings[QStringLiteral("cbMark")] = true;
  center->FindAllInDocument(form, QStringLiteral("a+b"), {}, true);
  EXPECT_EQ(center->Results().rowCount(), 303);
  EXPECT_EQ(resultMarkLines(editor()), (QList<int>{1, 3, 5}));
  editor()->removeLineMark(3, kResultMarkImage);
  EXPECT_EQ(resultMarkLines(editor()), (QList<int>{1, 5}));
  EXPECT_EQ(editor()->bookmark(1)->line, 2);
}

TEST_F(SearchCenterTest, RegexHitsAreOnTheLineWhereTheyStart) {
  TMainChildForm* form = document(QStringLiteral("<?php\r\n\r\n  // one\r\n$a = 1;\r\n\t\r\n// two"));
  services.settings[QStringLiteral("cbMark")] = true;
  center->FindAllInDocument(form, QStringLiteral("^\\s*//"), {false, false, true}, true);
  EXPECT_EQ(rows(), (QStringList{"Untitled 1:3:1", "Untitled 1:6:1"}));
  EXPECT_EQ(resultMarkLines(editor()), (QList<int>{3, 6}));
  // Replace All keeps to the lines too: the blank line before stays.
  center->ReplaceAllInDocument(form, QStringLiteral("^\\s*//"), QStringLiteral("#"), {false, false, true}, true);
  EXPECT_EQ(editor()->text(), QStringLiteral("<?php\r\n\r\n# one\r\n$a = 1;\r\n\t\r\n# two"));
  // And the dialog's search.
  editor()->setCaretIndex(0);
  onDialog = search(QStringLiteral("[^;]+;"), [](TTextSearchDialog& d) {
    d.setOptions(false, false, false, false, true);
  });
  center->actSearch(form);
  EXPECT_EQ(editor()->selText(), QStringLiteral("$a = 1;"));
}

TEST_F(SearchCenterTest, ResultRowsShowTheHitAndAJumpSelectsItAwayFromTheEdges) {
  QString text;
  for (int i = 1; i <= 400; ++i)
    text += i == 200 ? QStringLiteral("\t  echo $needle; // here\r\n") : QStringLiteral("line %1\r\n").arg(i);
  TMainChildForm* form = document(text);
  // The window is shown and sized so the editor has a real number of visible lines to scroll
  // against.
  services.window.resize(800, 500);
  services.window.show();
  form->resize(800, 500);
  form->show();
  center->FindAllInDocument(form, QStringLiteral("$needle"), {}, true);
  ASSERT_EQ(rows(), QStringList{"Untitled 1:200:9"});
  // The row text drops the line's leading tab and spaces.
  EXPECT_EQ(center->Results().row(0).text, QStringLiteral("echo $needle; // here"));
  EXPECT_EQ(center->Results().countText(), QStringLiteral("1 hit"));

  editor()->setCaretXY({1, 1});
  center->JumpToResult(0);
  EXPECT_EQ(editor()->selText(), QStringLiteral("$needle"));
  const int top = editor()->topLine();
  const int shown = int(editor()->scintilla()->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
  ASSERT_GT(shown, 8);
  EXPECT_GT(200, top + 2);
  EXPECT_LT(200, top + shown - 3);
}

TEST_F(SearchCenterTest, FindAllOverAllDocumentsAndJumps) {
  const QString pathA = dir.filePath(QStringLiteral("a.php"));
  const QString pathB = dir.filePath(QStringLiteral("b.php"));
  TMainChildForm* a = document(QStringLiteral("x\r\nneedle"), pathA);
  TMainChildForm* b = document(QStringLiteral("needle needle"), pathB);
  TMainChildForm* untitled = document(QStringLiteral("\r\n\r\nneedle"));
  // b is made active before the search. Visiting the other documents must not leave another one in
  // front.
  services.active = b;
  center->FindAllInAllDocuments(QStringLiteral("needle"), {});
  // Rows follow the document order a, b, untitled, and within a document the order of the hits.
  EXPECT_EQ(rows(), (QStringList{"a.php:2:1", "b.php:1:1", "b.php:1:8", "Untitled 1:3:1"}));
  EXPECT_EQ(services.active, b);  // the active document stays in front

  center->JumpToResult(0);
  EXPECT_EQ(services.active, a);
  EXPECT_EQ(hitAt(a->EditMemo()), (TBufferCoord{1, 2}));
  EXPECT_EQ(a->EditMemo()->selText(), QStringLiteral("needle"));  // the hit is selected

  // Sorted by file name (descending after two clicks), a row still leads to its own hit.
  center->Results().columnClicked(TSearchResultModel::FileColumn);
  center->Results().columnClicked(TSearchResultModel::FileColumn);
  ASSERT_EQ(rows().first(), QStringLiteral("Untitled 1:3:1"));
  center->JumpToResult(0);
  EXPECT_EQ(services.active, untitled);
  EXPECT_EQ(hitAt(untitled->EditMemo()), (TBufferCoord{1, 3}));

  // Closed windows: a file opens again by its path; an untitled document is gone.
  services.close(b);
  services.close(untitled);
  // Runs any deferred deletions now, so the jumps below see only the windows that are still open.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Row 0 belongs to the closed untitled document. With no path, the jump opens nothing.
  center->JumpToResult(0);
  EXPECT_TRUE(services.opened.isEmpty());
  const int rowB = int(rows().indexOf(QStringLiteral("b.php:1:8")));
  // The b.php row is found by its text because sorting changed the order. The jump reopens the
  // file by its canonical path and selects the hit at column 8.
  center->JumpToResult(rowB);
  EXPECT_EQ(services.opened, QStringList{QFileInfo(pathB).canonicalFilePath()});
  EXPECT_EQ(services.active->FileName(), QFileInfo(pathB).canonicalFilePath());
  EXPECT_EQ(hitAt(editor()), (TBufferCoord{8, 1}));
}

TEST_F(SearchCenterTest, GoToLine) {
  TMainChildForm* form = document(QStringLiteral("1\r\n2\r\n3\r\n4"));
  editor()->setCaretXY({1, 2});
  // Text that is not a number, and empty input, both leave the caret where it was.
  for (const char* unusable : {"abc", ""}) {
    inputAnswer = QString::fromLatin1(unusable);
    center->LineJump(form);
    EXPECT_EQ(editor()->caretXY(), (TBufferCoord{1, 2})) << unusable;
  }
  inputAnswer.reset();  // Cancel
  center->LineJump(form);
  EXPECT_EQ(editor()->caretY(), 2);
  inputAnswer = QStringLiteral(" 4 ");
  center->LineJump(form);
  EXPECT_EQ(editor()->caretXY(), (TBufferCoord{1, 4}));
}

TEST_F(SearchCenterTest, SearchToolbar) {
  QComboBox* box = center->SearchList();
  // Sends the key press straight to the combo box, so no window needs to be shown or focused.
  const auto enter = [&] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(box, &key);
  };
  TMainChildForm* form = document(QStringLiteral("foo bar foo"));
  EXPECT_TRUE(box->isEnabled());

  enter();  // an empty box does nothing
  EXPECT_FALSE(editor()->selAvail());
  EXPECT_TRUE(center->SearchHistory().isEmpty());

  box->setCurrentText(QStringLiteral("foo"));
  enter();
  // "foo bar foo" has hits at 0 and 8. The second Enter goes on from the caret, and the history
  // holds "foo" once.
  EXPECT_EQ(editor()->selStart(), 0);
  enter();
  EXPECT_EQ(editor()->selStart(), 8);
  EXPECT_EQ(center->SearchHistory(), QStringList{"foo"});  // once, at the top
  EXPECT_EQ(center->State().SearchText, QStringLiteral("foo"));

  // Without "from current position" every search finds the first hit again.
  check("btn_searchlist_searchfromcaret", false);
  enter();
  enter();
  EXPECT_EQ(editor()->selStart(), 0);

  // Backwards without a hit before the caret: the offered restart at the top finds nothing.
  check("btn_searchlist_searchfromcaret", true);
  check("btn_searchlist_backward", true);
  // Caret 1 is inside the first "foo". Searching backwards, no hit starts before it, so the wrap
  // question comes. The restart finds nothing, and the caret ends at 0 with no selection.
  editor()->setCaretIndex(1);
  answers = {QMessageBox::Yes};
  enter();
  EXPECT_EQ(questions.size(), 1);
  EXPECT_FALSE(editor()->selAvail());
  EXPECT_EQ(editor()->caretIndex(), 0);

  // The menu's Search Again with the toolbar as default: the last dialog text, from the caret.
  check("btn_searchlist_backward", false);
  onDialog = search(QStringLiteral("bar"));
  center->actSearch(form);
  // With the toolbar as default, the menu's Search Again copies the last dialog text "bar" into
  // the empty box and searches from caret 0, finding index 4.
  services.settings[QStringLiteral("rb_search_default_toolbar")] = true;
  box->setCurrentText(QString());
  editor()->setCaretIndex(0);
  center->MenuSearchAgain();
  EXPECT_EQ(box->currentText(), QStringLiteral("bar"));
  EXPECT_EQ(editor()->selStart(), 4);

  // Clearing the history asks first.
  answers = {QMessageBox::No};
  center->ClearSearchHistory();
  EXPECT_FALSE(center->SearchHistory().isEmpty());
  answers = {QMessageBox::Yes};
  center->ClearSearchHistory();
  EXPECT_TRUE(center->SearchHistory().isEmpty());
  EXPECT_EQ(questions.last(), QStringLiteral("Clear \"Search History\"?"));

  // With no document left, the box and aReplace are disabled; Search in Files stays enabled.
  services.close(form);
  EXPECT_FALSE(box->isEnabled());
  EXPECT_FALSE(center->Action(QStringLiteral("aReplace"))->isEnabled());
  EXPECT_TRUE(center->Action(QStringLiteral("aSearchInFiles"))->isEnabled());
}

// Enter in the search box searches and leaves the focus there: a second
// Enter finds the next hit instead of replacing this one in the editor.
TEST_F(SearchCenterTest, EnterInTheSearchBoxKeepsTheFocusThere) {
  QComboBox* box = center->SearchList();
  document(QStringLiteral("foo bar foo"));
  // Real key clicks go to the focused widget, so the test stops here if the box never gets focus.
  ASSERT_TRUE(focusInShownWindow(box));
  QTest::keyClicks(box, QStringLiteral("foo"));
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(editor()->selStart(), 0);
  EXPECT_TRUE(box->hasFocus());
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(editor()->selStart(), 8);
  EXPECT_TRUE(box->hasFocus());
  EXPECT_EQ(editor()->text(), QStringLiteral("foo bar foo"));
  services.window.hide();
}

// The editing keys typed in the search box edit the box: Select All there
// must not select the document, or the next key would replace all of it.
TEST_F(SearchCenterTest, EditingKeysInTheSearchBoxLeaveTheDocumentAlone) {
  QComboBox* box = center->SearchList();
  document(QStringLiteral("foo bar foo"));
  ASSERT_TRUE(focusInShownWindow(box));
  QTest::keyClicks(box, QStringLiteral("abc"));
  // Ctrl+A selects the box's "abc"; the following X replaces it, leaving "x".
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_X);
  EXPECT_EQ(box->currentText(), QStringLiteral("x"));
  EXPECT_TRUE(box->hasFocus());
  EXPECT_FALSE(editor()->selAvail());
  EXPECT_EQ(editor()->text(), QStringLiteral("foo bar foo"));
  services.window.hide();
}

// What is typed into a search or replace box is what is searched: the
// history is offered, never filled in.
TEST_F(SearchCenterTest, HistoryBoxesDoNotCompleteWhatIsTyped) {
  // Both entries begin with "a", one in another case, so completion would have something to offer
  // whichever case rule it used.
  const QStringList history{QStringLiteral("aa"), QStringLiteral("Abc")};
  TTextReplaceDialog replace;
  replace.setSearchHistory(history);
  replace.setReplaceHistory(history);
  replace.setAutoComplete(true);
  Tdlg_find_in_files inFiles;
  inFiles.setSearchHistory(history);
  inFiles.setAutoComplete(true);
  center->SetSearchHistory(history);
  document(QStringLiteral("a aa"));
  const std::pair<const char*, QComboBox*> boxes[] = {
      {"replace dialog, search", replace.findChild<QComboBox*>(QStringLiteral("cbSearchText"))},
      {"replace dialog, replacement", replace.findChild<QComboBox*>(QStringLiteral("cbReplaceText"))},
      {"search in files", inFiles.findChild<QComboBox*>(QStringLiteral("cbSearchText"))},
      {"toolbar", center->SearchList()},
  };
  for (const auto& [name, box] : boxes) {
    SCOPED_TRACE(name);
    ASSERT_NE(box, nullptr);
    box->setCurrentText(QString());
    // Typed as the user types: into the focused box of the active window.
    box->window()->show();
    box->window()->activateWindow();
    box->setFocus();
    ASSERT_TRUE(waitUntil([&] { return box->hasFocus(); }));
    QTest::keyClicks(box, QStringLiteral("a"));
    EXPECT_EQ(box->currentText(), QStringLiteral("a"));
  }
  // Enter goes to the list the box offers, when one is open, as it does
  // for the user; it searches what was typed.
  QWidget* offered = QApplication::activePopupWidget();
  ASSERT_NE(offered, nullptr);
  QTest::keyClick(offered, Qt::Key_Return);
  EXPECT_FALSE(offered->isVisible());
  EXPECT_EQ(center->State().SearchText, QStringLiteral("a"));
  EXPECT_EQ(editor()->selLength(), 1);
  replace.hide();
  inFiles.hide();
  services.window.hide();
}

TEST_F(SearchCenterTest, FindInFilesListsHitsAndClosesAtOnce) {
  const QString root = dir.filePath(QStringLiteral("tree"));
  QDir().mkpath(root + "/sub");
  // The files use "\n" line breaks. The recursive setting in SetUp makes sub/b.php part of the
  // search.
  writeFile(root + "/a.php", "x\nfoo");
  writeFile(root + "/sub/b.php", "foo foo");
  services.settings[QStringLiteral("cbDir")] = root;

  onDialog = [](QDialog& d) {
    auto& dialog = dynamic_cast<Tdlg_find_in_files&>(d);
    dialog.setSearchText(QStringLiteral("foo"));
    dialog.searchButton()->click();
    // The result is returned only after the search finishes, so the rows and the summary message
    // have arrived by then.
    EXPECT_TRUE(waitUntil([&] { return !dialog.isSearching(); }));
    return dialog.result();
  };
  center->FindInFiles();
  EXPECT_EQ(rows(), (QStringList{"a.php:2:1", "b.php:1:1", "b.php:1:5"}));
  // The Text column shows each hit's line.
  QStringList texts;
  const TSearchResultModel& results = center->Results();
  for (int row = 0; row < results.rowCount(); ++row)
    texts << results.data(results.index(row, TSearchResultModel::TextColumn), Qt::DisplayRole).toString();
  EXPECT_EQ(texts, (QStringList{"foo", "foo foo", "foo foo"}));
  EXPECT_EQ(messages, QStringList{"3 matches in 2 files"});
  EXPECT_EQ(center->SearchHistory(), QStringList{"foo"});
  EXPECT_EQ(int(services.visiblePanels.contains(QStringLiteral("PanelResult"))), 1);
  // Row 2 is the second hit in sub/b.php. The file opens by the path it was found under, with the
  // hit at column 5 selected.
  center->JumpToResult(2);
  EXPECT_EQ(services.opened, QStringList{root + "/sub/b.php"});
  EXPECT_EQ(hitAt(editor()), (TBufferCoord{5, 1}));
  EXPECT_EQ(editor()->selText(), QStringLiteral("foo"));

  // Held inside the search, "Close" returns at once; nothing more arrives.
  auto gate = std::make_shared<QSemaphore>();
  messages.clear();
  onDialog = [gate](QDialog& d) {
    auto& dialog = dynamic_cast<Tdlg_find_in_files&>(d);
    // The reader blocks on b.php until the gate opens, so the search is still running when Close
    // is clicked.
    dialog.setFileReader([gate](const QString& path) {
      if (path.endsWith(QLatin1String("b.php")))
        gate->acquire();
      QFile f(path);
      f.open(QIODevice::ReadOnly);
      return TIoResult<QByteArray>::success(f.readAll());
    });
    dialog.setSearchText(QStringLiteral("foo"));
    dialog.searchButton()->click();
    EXPECT_TRUE(dialog.isSearching());
    dialog.closeButton()->click();
    EXPECT_FALSE(dialog.isSearching());
    return dialog.result();
  };
  center->FindInFiles();
  // Only after the dialog has closed is the reader let go. The test then waits for the jobs and
  // delivers pending events: a.php may have produced its row before Close, but nothing later
  // arrives and no summary message is shown.
  gate->release();
  EXPECT_TRUE(TFindInFilesJob::waitForAll(10000));
  QCoreApplication::processEvents();
  EXPECT_LE(center->Results().rowCount(), 1);
  EXPECT_TRUE(messages.isEmpty());
}

}  // namespace

namespace {

// Separators show as "-", so menu layouts compare as flat lists.
QStringList entryIds(const QList<TEntry>& entries) {
  QStringList ids;
  for (const TEntry& e : entries)
    ids << (e.kind == TEntry::Kind::Separator ? QStringLiteral("-") : e.id);
  return ids;
}

TEST(SearchRegistration, CommandsMenusToolbarAndPanel) {
  SearchServices services;
  TSearchCenter* center = RegisterSearch(services.registry, services);
  TCommandRegistry& r = services.registry;
  EXPECT_EQ(entryIds(r.MenuEntries(QStringLiteral("Menu_Search"))),
            (QStringList{"aSearch", "aSearchAgain", "aReplace", "aReplaceAgain", "-", "aSearchInFiles",
                         "MenuItemSearchOptions", "-", "aGotoLine"}));
  EXPECT_EQ(entryIds(r.MenuEntries(QStringLiteral("MenuItemSearchOptions"))),
            (QStringList{"btn_clearmarks", "MenuItemSearchClearHistory", "MenuItemSearchConfigure"}));
  EXPECT_EQ(entryIds(r.ToolbarEntries(QStringLiteral("ToolbarSearch"))),
            (QStringList{"SearchList", "btn_searchlist", "aReplace"}));
  EXPECT_EQ(r.Find(QStringLiteral("aSearch"))->DefaultShortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
  EXPECT_EQ(r.Find(QStringLiteral("aSearchInFiles"))->DefaultShortcut(), QKeySequence(QStringLiteral("Shift+Alt+F")));

  // Document commands follow the documents; Search in Files does not need one.
  services.UpdateDocumentCommands();
  EXPECT_FALSE(r.Find(QStringLiteral("aSearch"))->IsEnabled());
  EXPECT_TRUE(r.Find(QStringLiteral("aSearchInFiles"))->IsEnabled());
  services.add();
  EXPECT_TRUE(r.Find(QStringLiteral("aGotoLine"))->IsEnabled());

  // The panel's content is the result list with its pop-up, made when first shown.
  EXPECT_EQ(center->ResultList(), nullptr);
  services.ShowPanel(QStringLiteral("PanelResult"));
  ASSERT_NE(center->ResultList(), nullptr);
  EXPECT_EQ(center->ResultList()->model(), &center->Results());
  EXPECT_EQ(r.BuiltMenus(QStringLiteral("PopupMenuSearch2")).size(), 1);
  // The configure item opens the "search" preference page.
  r.Trigger(QStringLiteral("MenuItemSearchConfigure"));
  EXPECT_EQ(services.preferencePages, QStringList{"search"});
}

// Tab in the replace dialog goes from "Search for" to "Replace with", as the
// fields stand, before the options below them.
TEST(SearchDialogs, TabGoesFromSearchForToReplaceWith) {
  TTextReplaceDialog dialog;
  auto* search = dialog.findChild<QComboBox*>(QStringLiteral("cbSearchText"));
  auto* replace = dialog.findChild<QComboBox*>(QStringLiteral("cbReplaceText"));
  ASSERT_TRUE(search && replace);
  dialog.show();
  dialog.activateWindow();
  search->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(search->hasFocus());
  // Events go to whatever widget has focus at that moment, so the dialog's own tab order decides
  // where focus moves.
  auto press = [](int key) {
    QKeyEvent event(QEvent::KeyPress, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &event);
  };
  press(Qt::Key_Tab);
  EXPECT_TRUE(replace->hasFocus());
  press(Qt::Key_Backtab);
  EXPECT_TRUE(search->hasFocus());
}

// With the shell's tables in place, only handlers, contents and the panel's
// factory are added.
TEST(SearchRegistration, LeavesTheShellsTablesAsTheyAre) {
  SearchServices services;
  TCommandRegistry& r = services.registry;
  // The shell has already filled these tables, so registration must add no entries of its own;
  // btn_searchlist stays off the toolbar.
  r.Command(QStringLiteral("aSearch")).SetCaption(QStringLiteral("Search..."));
  r.AddMenuItem(QStringLiteral("Menu_Search"), QStringLiteral("aSearch"), 0);
  r.AddMenuItem(QStringLiteral("MenuItemSearchOptions"), QStringLiteral("btn_clearmarks"), 0);
  r.AddToolbarWidget(QStringLiteral("ToolbarSearch"), QStringLiteral("SearchList"), 0,
                      [](QWidget* parent) { return new QComboBox(parent); }, TCommandScope::Document);
  r.AddToolbarItem(QStringLiteral("ToolbarSearch"), QStringLiteral("aReplace"), 0);
  r.Panel(QStringLiteral("PanelResult")).caption = QStringLiteral("Search Result");
  TSearchCenter* center = RegisterSearch(r, services);
  EXPECT_EQ(entryIds(r.MenuEntries(QStringLiteral("Menu_Search"))), QStringList{"aSearch"});
  EXPECT_EQ(entryIds(r.MenuEntries(QStringLiteral("MenuItemSearchOptions"))), QStringList{"btn_clearmarks"});
  EXPECT_EQ(entryIds(r.ToolbarEntries(QStringLiteral("ToolbarSearch"))), (QStringList{"SearchList", "aReplace"}));
  // The shell's place for the box gets the search's own.
  r.BuildToolbar(QStringLiteral("ToolbarSearch"), &services.window);
  ASSERT_NE(center->SearchList(), nullptr);
  EXPECT_TRUE(center->SearchList()->isEditable());
  EXPECT_TRUE(r.Find(QStringLiteral("aSearch"))->HasHandler());
  EXPECT_TRUE(bool(r.FindPanel(QStringLiteral("PanelResult"))->factory));
}

}  // namespace
