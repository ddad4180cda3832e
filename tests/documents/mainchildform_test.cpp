/*
 * Drives TMainChildForm, the document window, against FakeHost, which stands in for the main
 * window and records what it is told, and against the dialogs in TMainChildForm::Dialogs(). The
 * fixture's SetUp swaps the ask, error and save-name dialogs for lambdas that log their text and
 * return the fixture's answer or saveAsTarget, so a test sets those fields before the call that
 * opens a dialog; TearDown puts the program's dialogs back. Files are opened as the main window
 * opens them, by load and then LoadDocument, and tests check saved bytes, undo, marks, captions,
 * lexers and the status. A few tests run without the fixture, and one starts this binary again
 * under a file-size limit.
 */
#include "common/fulldisk.h"
#include "common/qtapplication.h"
#include "documents/editmemo.h"
#include "documents/highlighters.h"
#include "documents/mainchildform.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QPushButton>
#include <QMessageBox>
#include <QLineEdit>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

namespace {

const auto* const kApp = kxtest::AddQtApplication();
// The dialogs as the program has them; the window tests replace them.
const TDocumentDialogs kProgramDialogs = TMainChildForm::Dialogs();

// The main window as far as a document window needs it, recording what it is told.
class FakeHost : public IDocumentHost {
public:
  // Settings and highlighters are plain fields the form reads through these overrides, so a test
  // can change a setting between calls and the next call sees it.
  const TDocumentSettings& DocumentSettings() const override { return settings; }
  THighlighterSet& Highlighters() override { return highlighters; }
  QString UserFolder() const override { return userFolder; }
  void ShowDocumentStatus(TMainChildForm*, const TDocumentStatus& s) override { status = s; }
  // A location counts as open in another window when its path string is in openElsewhere; tests
  // fill it to make saves and Save As refuse a target.
  bool IsDocumentOpen(const TDocumentLocation& location, const TMainChildForm*) const override {
    return openElsewhere.contains(location.path());
  }
  void AddRecentFile(const QString& path) override { recent << path; }
  void BringDocumentToFront(TMainChildForm*) override {}
  void DocumentActivated(TMainChildForm*) override { reports << "activated"; }
  void DocumentEdited(TMainChildForm*) override { reports << "edited"; }
  void DocumentRenamed(TMainChildForm*, const QString& name) override { reports << "renamed " + name; }
  void DocumentClosing(TMainChildForm*) override { reports << "closing"; }
  // Counts refused closes, one per close() that keeps the window open.
  void CloseRefused() override { ++refusals; }
  // Remote saves always fail here, so a remote document stays modified after actSave.
  bool SaveRemoteDocument(TMainChildForm*) override { return false; }
  void OpenDroppedFile(const QString& path) override { reports << "dropped " + path; }
  void ConfigureHighlighters() override { reports << "configure"; }
  void ShowSyntaxErrorLabel(const QString& caption, const QString& hint) override {
    label = caption;
    labelHint = hint;
  }

  TDocumentSettings settings;
  THighlighterSet highlighters;
  QString userFolder;
  TDocumentStatus status;
  // Each list keeps, in order, what the form reported, for the tests to read after the call.
  QStringList openElsewhere, recent, reports;
  QString label, labelHint;
  int refusals = 0;
};

// The open is not checked: a missing file reads as empty bytes, which the tests compare like any
// other.
QByteArray readFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Moves the file's modification time, as another program's save would.
void touch(const QString& path, int seconds) {
  // Callers pass growing offsets (5, 10, 20, 30) so each touch sets a time later than the one the
  // form last saw.
  QFile f(path);
  f.open(QIODevice::ReadWrite);
  f.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime);
}

void writeFile(const QString& path, const QByteArray& bytes) {
  // Creates no folders; a path in a missing folder is simply not written.
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

class ChildFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Ends in a slash because names are appended to it directly, as in the Syntax folder check of
    // the colour test.
    host.userFolder = dir.path() + QStringLiteral("/user/");
    QDir().mkpath(host.userFolder);
    // answer starts as No, so a question a test did not expect is declined.
    TMainChildForm::Dialogs().ask = [this](QWidget*, const QString& text, QMessageBox::StandardButtons) {
      questions << text;
      return answer;
    };
    TMainChildForm::Dialogs().error = [this](QWidget*, const QString& text) { errors << text; };
    TMainChildForm::Dialogs().saveFileName = [this](QWidget*, const QString&, const QString&, const QString&,
                                                    const QString&) { return saveAsTarget; };
  }
  // The lambdas capture this fixture, so they are replaced before it goes away.
  void TearDown() override { TMainChildForm::Dialogs() = kProgramDialogs; }

  // A window holding the file, as the main window's open makes it.
  std::unique_ptr<TMainChildForm> open(const QString& path) {
    // Uses the host's codec and new-document settings; a failed load is reported but the window is
    // still returned.
    auto form = std::make_unique<TMainChildForm>(host);
    const auto loaded = TTextDocument::load(path, host.settings.codec, host.settings.newDocument);
    EXPECT_TRUE(loaded.ok()) << loaded.error.toStdString();
    form->LoadDocument(loaded.value);
    return form;
  }

  QString file(const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromUtf8(name));
    writeFile(path, bytes);
    return path;
  }

  QTemporaryDir dir;
  FakeHost host;
  QStringList questions, errors;
  QMessageBox::StandardButton answer = QMessageBox::No;
  QString saveAsTarget;
};

TEST_F(ChildFormTest, UnchangedAndEditedSavesKeepEncodingMarkAndBreaks) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // Each file, whether it has an encoding mark, mixed or CR-only breaks, or a line separator, must
  // save back to identical bytes both unedited and after one edit.
  const Case cases[] = {
      {"utf8bom.php", QByteArray("\xEF\xBB\xBF<?php\r\necho '\xC3\xA9';\n?>\r\n")},
      {"utf16le.txt", QByteArray("\xFF\xFEh\0i\0\n\0", 8)},
      {"latin.txt", QByteArray("caf\xE9\rcr only\r")},
      {"sep.txt", QByteArray("a\xE2\x80\xA8" "b\xC3\xA9")},
  };
  for (const Case& c : cases) {
    const QString path = file(c.name, c.bytes);
    auto form = open(path);
    EXPECT_FALSE(form->EditMemo()->isModified()) << c.name;
    // Marking modified without editing forces actSave to write, so the first comparison tests the
    // round trip of the loaded bytes.
    form->EditMemo()->setModified(true);
    ASSERT_TRUE(form->actSave()) << c.name;
    EXPECT_EQ(readFile(path), c.bytes) << c.name;

    form->EditMemo()->setCaretXY({1, 1});
    form->EditMemo()->insertText(QStringLiteral("x"));
    EXPECT_TRUE(form->EditMemo()->isModified());
    ASSERT_TRUE(form->actSave()) << c.name;
    EXPECT_FALSE(form->EditMemo()->isModified());
    QByteArray expected = c.bytes;
    // The mark's length decides where the inserted x lands: 3 bytes after the UTF-8 mark, 2 after
    // the UTF-16 one, otherwise at offset 0; in UTF-16 the x takes two bytes.
    const int bom = expected.startsWith("\xEF\xBB\xBF") ? 3 : (expected.startsWith("\xFF\xFE") ? 2 : 0);
    expected.insert(bom, bom == 2 ? QByteArray("x\0", 2) : QByteArray("x"));
    EXPECT_EQ(readFile(path), expected) << c.name;
    EXPECT_EQ(host.recent.last(), path);
  }
}

// Odd files open, are styled and are saved back unchanged.
TEST_F(ChildFormTest, OddFilesRoundTripThroughTheWindow) {
  // Builds one line of at least 1024 * 1024 bytes whose words each carry an address, to style and
  // save a very long line.
  QByteArray longLine;
  for (int i = 0; longLine.size() < 1024 * 1024; ++i)
    longLine += "word https://example.org/" + QByteArray::number(i) + ' ';
  const QByteArray cases[] = {
      QByteArray("a\0b\0\r\n\0", 7),  // NUL bytes
      QByteArray("h\0i\0\n\0", 6),      // UTF-16 LE without a mark
      QByteArray("ok \xC3\xA9 then \xE9 stray"),  // not UTF-8 throughout: ANSI
      longLine,
  };
  int n = 0;
  for (const QByteArray& bytes : cases) {
    const QString path = file(QByteArray("odd" + QByteArray::number(n++) + ".txt").constData(), bytes);
    auto form = open(path);
    form->SetSyntax(TSyntaxItem::None);
    // Styles the whole text before the save, so the lexer has run over the odd bytes too.
    form->EditMemo()->scintilla()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    form->EditMemo()->setModified(true);
    ASSERT_TRUE(form->actSave()) << n;
    EXPECT_EQ(readFile(path), bytes) << n;
  }
}

TEST_F(ChildFormTest, AFailedSaveSaysSoKeepsTheEditsAndTheWindowOpen) {
  const QByteArray original("caf\xE9\r\n");  // Windows-1252
  const QString path = file("latin.txt", original);
  auto form = open(path);
  form->EditMemo()->insertText(QStringLiteral("\u65E5"));  // no byte in the code page
  // A save that cannot encode the text shows one error, leaves the edits in place and the file's
  // bytes as they were.
  EXPECT_FALSE(form->actSave());
  EXPECT_EQ(errors.size(), 1);
  EXPECT_TRUE(form->EditMemo()->isModified());
  EXPECT_EQ(readFile(path), original);

  answer = QMessageBox::Yes;  // save on close, which fails again
  // A refused close is reported through CloseRefused and never reaches DocumentClosing.
  EXPECT_FALSE(form->close());
  EXPECT_EQ(host.refusals, 1);
  EXPECT_FALSE(host.reports.contains("closing"));

  answer = QMessageBox::Cancel;
  EXPECT_FALSE(form->close());
  EXPECT_EQ(host.refusals, 2);

  answer = QMessageBox::No;  // drops the edits
  // Turned off so that close() does not delete the window the unique_ptr still owns.
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(host.reports.contains("closing"));
  EXPECT_EQ(readFile(path), original);
}

// A file that only has the name of a tool's copy is the user's: closing
// removes what the tools registered with the window, nothing else.
TEST_F(ChildFormTest, ClosingDeletesOnlyTheCopiesRegisteredWithTheWindow) {
  // The document and the user's page share a tool-like name but were never registered, so both
  // survive; only the copy given to AddTempFile is deleted.
  const QString document = file("kestrix_output_tmp.php", "<?php echo 1;\n");
  const QString usersPage = file("kestrix_output_tmp.htm", "<p>mine</p>");
  const QString copy = file("preview-copy.html", "<p>copy</p>");
  auto form = open(document);
  form->AddTempFile(copy);
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(host.reports.contains("closing"));
  EXPECT_TRUE(QFileInfo::exists(document));
  EXPECT_EQ(readFile(usersPage), "<p>mine</p>");
  EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(ChildFormTest, TheEditorDeletesALineOnShiftAltBackspaceAndRedoesOnCtrlY) {
  auto form = open(file("lines.txt", "one\ntwo\n"));
  QWidget* editor = form->EditMemo()->widget();
  // Shift+Alt+Backspace removes the caret's line; after the undo, Ctrl+Y sent with the text a real
  // key press carries must redo it.
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Backspace, Qt::ShiftModifier | Qt::AltModifier);
  QCoreApplication::sendEvent(editor, &del);
  EXPECT_EQ(form->EditMemo()->documentText(), QStringLiteral("two\n"));
  form->EditMemo()->undo();
  QKeyEvent redo(QEvent::KeyPress, Qt::Key_Y, Qt::ControlModifier, QStringLiteral("\x19"));
  QCoreApplication::sendEvent(editor, &redo);
  EXPECT_EQ(form->EditMemo()->documentText(), QStringLiteral("two\n"));
}

// The caption gains its " *" with the first key; the keys after it change
// nothing the tabs or the window title show, so they hear of nothing.
TEST_F(ChildFormTest, OnlyTheFirstKeyChangesTheCaption) {
  auto form = open(file("keys.php", "<?php\n"));
  // Records every captionChanged; three printable keys must give exactly one.
  QSignalSpy changes(form.get(), &TMainChildForm::captionChanged);
  QWidget* editor = form->EditMemo()->widget();
  for (const QString& key : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
    QCoreApplication::sendEvent(editor, &press);
  }
  EXPECT_EQ(changes.count(), 1);
  EXPECT_TRUE(form->Caption().endsWith(QStringLiteral(" *")));
  EXPECT_EQ(form->TabCaption(), QStringLiteral("keys.php *"));
}

TEST_F(ChildFormTest, SaveAsOfAnUntitledDocument) {
  // A new untitled window reports a blank folder and the starting position to the host as soon as
  // it is built.
  TMainChildForm form(host);
  EXPECT_TRUE(form.Location().isUntitled());
  EXPECT_EQ(host.status.folder, " ");
  EXPECT_EQ(host.status.position, "      Ln      1 : Col   1");
  form.EditMemo()->insertText(QStringLiteral("<?php\necho 1;"));
  form.SetSyntax(TSyntaxItem::PHP);

  saveAsTarget.clear();  // Cancel
  EXPECT_FALSE(form.actSave());
  EXPECT_TRUE(form.Location().isUntitled());
  EXPECT_TRUE(form.EditMemo()->isModified());

  // A target that another window has open is refused with an error, and nothing is written to it.
  saveAsTarget = dir.filePath("taken.php");
  host.openElsewhere << saveAsTarget;
  EXPECT_FALSE(form.actSave());
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.first().endsWith(" is already in use."));
  EXPECT_FALSE(QFile::exists(saveAsTarget));

  saveAsTarget = dir.filePath("new.php");
  EXPECT_TRUE(form.actSave());
  EXPECT_EQ(form.FileName(), saveAsTarget);
  EXPECT_FALSE(form.EditMemo()->isModified());
  EXPECT_TRUE(host.reports.contains("renamed " + saveAsTarget));
  EXPECT_EQ(readFile(saveAsTarget), QByteArray("<?php\r\necho 1;"));  // the new-document breaks
  EXPECT_EQ(form.Caption(), saveAsTarget);
  // The status folder is the saved file's folder with a leading space and a trailing slash.
  EXPECT_EQ(host.status.folder, " " + dir.path() + "/");

  // A write that fails keeps the old name.
  saveAsTarget = dir.filePath("no-such-folder/x.php");
  form.EditMemo()->insertText(QStringLiteral("//"));
  // The write into a missing folder fails, so the file name stays new.php and the edit stays
  // unsaved.
  EXPECT_FALSE(form.actSaveAs());
  EXPECT_EQ(form.FileName(), dir.filePath("new.php"));
  EXPECT_TRUE(form.EditMemo()->isModified());
}

// A file marked read-only (no write permission for anyone) is not written,
// even when the system would let this user (root) write it.
TEST_F(ChildFormTest, AFileMarkedReadOnlyIsNeitherSavedNorSavedAsOver) {
  const QByteArray original("<?php\n");
  const QString path = file("locked.php", original);
  const QString target = file("locked-too.php", original);
  // No write bit for anyone; the form must refuse the save even when the process could still write
  // the file.
  const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  ASSERT_TRUE(QFile::setPermissions(path, readOnly));
  ASSERT_TRUE(QFile::setPermissions(target, readOnly));
  auto form = open(path);
  form->EditMemo()->insertText(QStringLiteral("x"));

  saveAsTarget.clear();  // the Save As that follows is cancelled
  EXPECT_FALSE(form->actSave());
  ASSERT_EQ(errors.size(), 1);
  // The failed save tries Save As, which the empty target cancels, so only one error is shown for
  // the read-only file.
  EXPECT_TRUE(errors.first().endsWith("Most likely, it is because the file is marked as read-only."));
  saveAsTarget = target;
  EXPECT_FALSE(form->actSaveAs());
  ASSERT_EQ(errors.size(), 2);
  EXPECT_EQ(errors.last(), "The target file is marked as read-only.");

  EXPECT_TRUE(form->EditMemo()->isModified());
  EXPECT_EQ(form->FileName(), path);
  EXPECT_EQ(readFile(path), original);
  EXPECT_EQ(readFile(target), original);
  EXPECT_FALSE(QFileInfo(path).permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteOther));
}

TEST_F(ChildFormTest, AnOutsideChangeIsOfferedOnceAndReloadKeepsTheText) {
  // The check asks only while detectOutsideChanges is on, and right after opening it finds nothing
  // to ask about.
  host.settings.detectOutsideChanges = true;
  const QString path = file("page.php", QByteArray("old \xC3\xA9\n"));
  auto form = open(path);
  form->CheckFileChanged();
  EXPECT_TRUE(questions.isEmpty());

  writeFile(path, QByteArray("new \xC3\xA9\xC3\xA9\n"));
  // With No, a second check of the same change asks nothing more; only a later modification time
  // (10 below) is offered again.
  touch(path, 5);
  answer = QMessageBox::No;
  form->CheckFileChanged();
  form->CheckFileChanged();
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions.first().startsWith("The file: " + path + "\r\nhas been modified by another program"));
  EXPECT_EQ(form->EditMemo()->lineText(1), QStringLiteral("old \u00E9"));

  touch(path, 10);
  answer = QMessageBox::Yes;
  form->CheckFileChanged();
  EXPECT_EQ(questions.size(), 2);
  EXPECT_EQ(form->EditMemo()->lineText(1), QStringLiteral("new \u00E9\u00E9"));
  EXPECT_FALSE(form->EditMemo()->isModified());

  // With the setting off, nothing is asked.
  host.settings.detectOutsideChanges = false;
  touch(path, 20);
  form->CheckFileChanged();
  EXPECT_EQ(questions.size(), 2);
}

// The reload changes only the lines that differ: a bookmark stays with its
// line's text, an edited line keeps its own, and one Undo brings back what
// was shown before.
TEST_F(ChildFormTest, ReloadKeepsMarksOnTheirLinesAndIsOneUndoStep) {
  struct Case {
    const char* name;
    QByteArray before, after;
    std::vector<int> marked;  // bookmark n on line marked[n]
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"lines added above", "a\nb\nc\nd\n", "a\nx\ny\nb\nc\nd\n", {3, 4, 1}, {5, 6, 1}},
      {"lines removed above", "a\nb\nc\nd\n", "a\nd\n", {4, 1}, {2, 1}},
      {"an edited line keeps its mark", "a\nb\nc\n", "a\nb changed\nc\nnew end\n", {2, 3}, {2, 3}},
      {"changes in two places", "1\n2\n3\n4\n5\n6\n", "0\n1\n2\n3x\n4\n6\n", {2, 4, 6}, {3, 5, 6}},
      {"breaks changed from CR LF to LF", "a\r\nb\r\nc\r\n", "a\nb\nc\nd\n", {2, 3}, {2, 3}},
      {"last line loses its break", "a\nb\n", "a\nb", {2}, {2}},
  };
  host.settings.detectOutsideChanges = true;
  answer = QMessageBox::Yes;
  // Each case touches its fresh file 5 seconds further ahead, so every reload sees a newer time
  // than at load.
  int seconds = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = file("reload.txt", c.before);
    auto form = open(path);
    TEditMemo* editor = form->EditMemo();
    for (size_t n = 0; n < c.marked.size(); ++n)
      editor->setBookmark(int(n), {1, c.marked[n]});
    // A result mark on the first bookmark's line must move the same way that bookmark does.
    editor->addMark(c.marked.front(), kResultMarkImage);
    const QString shown = editor->documentText();

    writeFile(path, c.after);
    touch(path, seconds += 5);
    form->CheckFileChanged();
    EXPECT_EQ(editor->documentText(), QString::fromUtf8(c.after));
    EXPECT_FALSE(editor->isModified());
    for (size_t n = 0; n < c.expected.size(); ++n) {
      ASSERT_TRUE(editor->bookmark(int(n))) << n;
      EXPECT_EQ(editor->bookmark(int(n))->line, c.expected[n]) << "bookmark " << n;
    }
    int resultLine = 0;
    for (const TEditorMark& mark : editor->marks())
      if (mark.imageIndex == kResultMarkImage)
        resultLine = mark.line;
    EXPECT_EQ(resultLine, c.expected.front());

    // The reload is one undo step back to the text shown before it, and that text then counts as
    // modified against the file.
    ASSERT_TRUE(editor->canUndo());
    editor->undo();
    EXPECT_EQ(editor->documentText(), shown);
    EXPECT_TRUE(editor->isModified());
  }
}

// Choosing an encoding reads an unmodified file's bytes again in it, so the
// save writes them back as they were; a modified one asks first; bytes that
// are no text in the encoding are converted at the save.
TEST_F(ChildFormTest, ChoosingAnEncodingReadsTheFileAgain) {
  const QByteArray utf8("F\xC3\xA9vrier\r\nao\xC3\xBBt\r\n");
  const QString path = file("months.txt", utf8);
  auto form = std::make_unique<TMainChildForm>(host);
  form->LoadDocument(TTextDocument::load(path, host.settings.codec, host.settings.newDocument).value);
  form->SetEncoding(seAnsi);  // as if it had been misread
  // Clearing the flag makes the next encoding choice count as unmodified, so the bytes are read
  // again without a question.
  form->EditMemo()->setModified(false);
  form->EditMemo()->setBookmark(3, {1, 2});

  form->SetEncoding(seUTF8);
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_EQ(form->EditMemo()->lineText(1), QStringLiteral("F\u00E9vrier"));
  EXPECT_FALSE(form->EditMemo()->isModified());
  EXPECT_EQ(form->EditMemo()->bookmark(3), (TBufferCoord{1, 2}));
  form->EditMemo()->setModified(true);
  ASSERT_TRUE(form->actSave());
  EXPECT_EQ(readFile(path), utf8);

  // Reading the same bytes again as ANSI shows the accent as two characters.
  form->SetEncoding(seAnsi);
  EXPECT_EQ(form->EditMemo()->lineText(1), QStringLiteral("F\u00C3\u00A9vrier"));

  // Modified: Cancel keeps everything, No keeps the text for a conversion.
  form->EditMemo()->setCaretXY({1, 1});
  form->EditMemo()->insertText(QStringLiteral("x"));
  answer = QMessageBox::Cancel;
  // With Cancel the question is asked but the encoding stays ANSI; with Yes the file is read again
  // as UTF-8, the inserted x is gone and the text is unmodified.
  form->SetEncoding(seUTF8);
  EXPECT_EQ(questions.size(), 1);
  EXPECT_EQ(form->Encoding(), seAnsi);
  answer = QMessageBox::Yes;
  form->SetEncoding(seUTF8);
  EXPECT_EQ(form->EditMemo()->lineText(1), QStringLiteral("F\u00E9vrier"));
  EXPECT_FALSE(form->EditMemo()->isModified());

  // Latin-1 bytes are no UTF-8: the shown text is saved as UTF-8.
  const QString latin = file("latin.txt", QByteArray("caf\xE9\n"));
  auto other = open(latin);
  // A file that is not valid UTF-8 opens as ANSI; choosing UTF-8 keeps the shown text and marks it
  // modified, so the save converts it.
  ASSERT_EQ(other->Encoding(), seAnsi);
  other->SetEncoding(seUTF8);
  EXPECT_EQ(other->EditMemo()->lineText(1), QStringLiteral("caf\u00E9"));
  EXPECT_TRUE(other->EditMemo()->isModified());
  ASSERT_TRUE(other->actSave());
  EXPECT_EQ(readFile(latin), QByteArray("caf\xC3\xA9\n"));
  // Nor is 8-bit text UTF-16.
  const QString ascii = file("ascii.txt", QByteArray("hi\r\n"));
  auto third = open(ascii);
  // With the mark turned on, the saved bytes start with the UTF-16 LE mark and every character,
  // breaks included, takes two bytes.
  third->SetEncoding(seUTF16LE);
  third->SetWithBom(true);
  EXPECT_EQ(third->EditMemo()->lineText(1), QStringLiteral("hi"));
  ASSERT_TRUE(third->actSave());
  EXPECT_EQ(readFile(ascii), QByteArray("\xFF\xFEh\0i\0\r\0\n\0", 10));
  EXPECT_TRUE(errors.isEmpty());
}

// A save never writes over a file that another program changed since it
// was read without asking first, whatever the activation check is set to.
TEST_F(ChildFormTest, SavingOverAFileChangedOutsideAsksFirst) {
  host.settings.detectOutsideChanges = false;
  const QString path = file("page.php", "mine\n");
  auto form = open(path);
  form->EditMemo()->insertText(QStringLiteral("edited "));

  writeFile(path, "theirs, longer\n");  // the same second: only the size tells
  answer = QMessageBox::Yes;             // reload: their text, nothing written
  // Yes reloads instead of saving, so actSave returns false although no error is shown.
  EXPECT_FALSE(form->actSave());
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions.first().contains("has been modified by another program"));
  EXPECT_EQ(readFile(path), QByteArray("theirs, longer\n"));
  EXPECT_EQ(form->EditMemo()->lineText(1), QStringLiteral("theirs, longer"));
  EXPECT_FALSE(form->EditMemo()->isModified());

  form->EditMemo()->insertText(QStringLiteral("mine "));
  writeFile(path, "third\n");
  touch(path, 30);
  answer = QMessageBox::No;  // keep mine: written over theirs
  EXPECT_TRUE(form->actSave());
  EXPECT_EQ(questions.size(), 2);
  // The file gets the edited reloaded text, "mine " before "theirs, longer", not the third version
  // that was on disk.
  EXPECT_EQ(readFile(path), QByteArray("mine theirs, longer\n"));

  form->EditMemo()->insertText(QStringLiteral("again "));  // unchanged outside: no question
  EXPECT_TRUE(form->actSave());
  EXPECT_EQ(questions.size(), 2);
}

// Run only as a child of the test below, under a lowered file-size limit.
TEST_F(ChildFormTest, DISABLED_SaveOnAFullDisk) {
  // The path of the file the parent test prepared, passed in through the environment.
  const QString path = qEnvironmentVariable("KX_FULL_DISK_FILE");
  ASSERT_FALSE(path.isEmpty());
  auto form = open(path);
  form->EditMemo()->insertText(QStringLiteral("// edited\n"));
  EXPECT_FALSE(form->actSave());
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.first().contains("could not be saved")) << errors.first().toStdString();
  EXPECT_TRUE(form->EditMemo()->isModified());
  EXPECT_TRUE(form->Caption().endsWith(" *"));
}

TEST_F(ChildFormTest, ASaveOnAFullDiskSaysSoAndKeepsTheFile) {
  // Larger than the 4096 passed to LimitFileSize for the child, so the child's save of the edited
  // file goes past the limit.
  const QByteArray original = "<?php\n" + QByteArray(7 * 1024, 'a') + "\n";
  const QString path = file("big.php", original);
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KX_FULL_DISK_FILE", path);
  child.setProcessEnvironment(env);
  // Runs in the child just before it starts, so this process keeps its own limit.
  child.setChildProcessModifier([] { kxtest::LimitFileSize(4096); });
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=ChildFormTest.DISABLED_SaveOnAFullDisk"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
  EXPECT_EQ(child.exitCode(), 0) << output.constData();
  // The pass line is checked as well as the exit code, since a filter that matched no test would
  // also exit with 0.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
  EXPECT_TRUE(readFile(path) == original);
}

TEST_F(ChildFormTest, ARemoteDocumentIsNeverComparedWithALocalFileOfTheSamePath) {
  host.settings.detectOutsideChanges = true;
  const QString path = file("same.php", "local");
  TMainChildForm form(host);
  // A remote location that shares a local file's path; CheckFileChanged must not compare it with
  // that local file.
  form.SetDocumentFileName(TDocumentLocation::remote(QStringLiteral("site"), path));
  form.SetRemoteSite(QStringLiteral("example.org"), QStringLiteral("me"), QStringLiteral("secret"), 21, true);
  form.CheckFileChanged();
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_EQ(form.Caption(), "ftp://me@example.org" + path);
  // The caption names user and host but never holds the password.
  EXPECT_FALSE(form.Caption().contains("secret"));
  // The URL uses the site name in brackets instead of user and host.
  EXPECT_EQ(form.RemoteDocumentUrl(), "ftp://[site]" + path);
  form.EditMemo()->insertText(QStringLiteral("x"));
  EXPECT_TRUE(form.Caption().endsWith(" *"));
  EXPECT_FALSE(form.actSave());  // no upload: stays modified, the local file untouched
  EXPECT_TRUE(form.EditMemo()->isModified());
  EXPECT_EQ(readFile(path), QByteArray("local"));
}

// Save As onto a file another document has open is refused once, with the
// dialog still open, without first asking whether to replace it; a free
// existing file is asked about once.
TEST_F(ChildFormTest, SaveAsRefusesATargetInUseWithoutAskingToReplaceIt) {
  const QString other = file("other.php", "theirs");
  const QString free = file("free.php", "old");
  host.openElsewhere << QFileInfo(other).canonicalFilePath();
  auto form = open(file("mine.php", "mine"));
  TSaveAsDialog dialog(form.get(), dir.path(), QStringLiteral("PHP (*.php)"));
  // The dialog consults this hook when accepted; a refusal shows the error and keeps the dialog
  // open without asking about replacing.
  dialog.refusal = [&](const QString& target) { return form->SaveAsRefusal(target); };

  dialog.selectFile(other);
  dialog.accept();
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.first().endsWith(other + " is already in use.")) << errors.first().toStdString();
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_NE(dialog.result(), QDialog::Accepted);

  // A free existing file is asked about on each accept: No keeps the dialog open, Yes accepts it
  // without any error.
  answer = QMessageBox::No;
  dialog.selectFile(free);
  dialog.accept();
  EXPECT_EQ(questions.size(), 1);
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  answer = QMessageBox::Yes;
  dialog.accept();
  EXPECT_EQ(questions.size(), 2);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.selectedFiles().value(0), free);
  EXPECT_EQ(errors.size(), 1);
}

// The web items of the highlighter menu name the versions of the settings,
// and follow them when the settings change.
TEST_F(ChildFormTest, HighlighterMenuNamesTheLanguageVersions) {
  TMainChildForm form(host);
  form.actUpdate();
  auto captions = [&] {
    QStringList texts;
    for (QAction* action : form.findChild<QMenu*>(QStringLiteral("PopupEditorHighlighters"))->actions())
      texts << action->text();
    // Only the first five items are compared: intelligent, PHP, HTML, CSS and XML.
    return texts.mid(0, 5);
  };
  EXPECT_EQ(captions(), (QStringList{"Intelligent Highlighting (PHP 5, HTML 4.01 Transitional, CSS 2 && JavaScript)",
                                     "PHP 5", "HTML (HTML 4.01 Transitional)", "CSS 2", "XML"}));
  // actUpdate reads the version settings again, so the captions follow them.
  host.settings.phpVersion = QStringLiteral("PHP 4");
  host.settings.htmlVersion = QStringLiteral("XHTML 1.0 Strict");
  form.actUpdate();
  EXPECT_EQ(captions().mid(1, 2), (QStringList{"PHP 4", "HTML (XHTML 1.0 Strict)"}));
}

TEST_F(ChildFormTest, EveryItemGetsItsLexerAndInterpreterConfigurationGetsIni) {
  struct Case {
    TSyntaxItem item;
    const char* language;
  };
  // PHP and Multi both use the HTML lexer, and None gives the URI one.
  const Case cases[] = {
      {TSyntaxItem::Multi, "HTML"},   {TSyntaxItem::PHP, "HTML"},    {TSyntaxItem::HTML, "HTML"},
      {TSyntaxItem::CSS, "CSS"},      {TSyntaxItem::XML, "XML"},     {TSyntaxItem::Perl, "Perl"},
      {TSyntaxItem::JS, "JavaScript"}, {TSyntaxItem::VB, "VBScript"}, {TSyntaxItem::Java, "Java"},
      {TSyntaxItem::CSharp, "C#"},    {TSyntaxItem::SQL, "SQL"},     {TSyntaxItem::Python, "Python"},
      {TSyntaxItem::Ruby, "Ruby"},    {TSyntaxItem::None, "URI"},
  };
  const QString path = file("notes.txt", "see https://example.org/x or mail a@b.org\n");
  auto form = open(path);
  for (const Case& c : cases) {
    form->SetSyntax(c.item);
    EXPECT_EQ(form->CurrentLexerLanguage(), c.language) << c.language;
  }
  // With no syntax chosen, a file named like an interpreter ini or the configured phpIniPath gets
  // the Properties lexer.
  auto ini = open(file("PHP5.INI", "[PHP]\nx=1\n"));
  ini->SetSyntax(TSyntaxItem::None);
  EXPECT_EQ(ini->CurrentLexerLanguage(), "Properties");
  host.settings.phpIniPath = dir.filePath("custom.conf");
  auto custom = open(file("custom.conf", "x=1\n"));
  custom->SetSyntax(TSyntaxItem::None);
  EXPECT_EQ(custom->CurrentLexerLanguage(), "Properties");
}

TEST_F(ChildFormTest, TheUriHighlighterMarksAddressesOnly) {
  auto form = open(file("notes.txt", "see https://example.org/x or a@b.org now"));
  form->SetSyntax(TSyntaxItem::None);
  QsciScintilla* sci = form->EditMemo()->scintilla();
  sci->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
  auto styleAt = [&](int pos) { return int(sci->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos)); };
  // Style 1 marks addresses, 0 plain text; in this ASCII line the address runs from 4 to 24 and
  // the mail address starts at 29.
  EXPECT_EQ(styleAt(0), 0);
  EXPECT_EQ(styleAt(4), 1);   // h of https
  EXPECT_EQ(styleAt(24), 1);  // x
  EXPECT_EQ(styleAt(26), 0);  // "or"
  EXPECT_EQ(styleAt(29), 1);  // a@b.org
  EXPECT_EQ(styleAt(37), 0);
}

TEST_F(ChildFormTest, TheStatusNamesTheColourAttributeAtTheCaret) {
  auto form = open(file("q.sql", "select 'text' -- note"));
  form->SetSyntax(TSyntaxItem::SQL);
  form->EditMemo()->scintilla()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
  // Columns are 1-based: 2 is inside "select", 10 inside the quoted text, 18 inside the comment.
  form->EditMemo()->setCaretXY({2, 1});
  EXPECT_EQ(form->Status().attribute, "Reserved Word");
  form->EditMemo()->setCaretXY({10, 1});
  EXPECT_EQ(form->Status().attribute, "String");
  form->EditMemo()->setCaretXY({18, 1});
  EXPECT_EQ(form->Status().attribute, "Comment");
}

TEST_F(ChildFormTest, ASqlDialectReachesEverySqlDocument) {
  auto a = open(file("a.sql", "select 1"));
  auto b = open(file("b.sql", "select 2"));
  a->SetSyntax(TSyntaxItem::SQL);
  b->SetSyntax(TSyntaxItem::SQL);
  auto keywordsOf = [](TMainChildForm& form) {
    return QByteArray(form.EditMemo()->scintilla()->lexer()->keywords(1));
  };
  // A dialect set through one SQL document reaches the other's keywords, and b keeps its SQL
  // syntax item.
  EXPECT_FALSE(keywordsOf(*b).contains("auto_increment"));
  a->SetSqlDialect(int(TSqlDialect::MySQL));
  EXPECT_TRUE(keywordsOf(*b).contains("auto_increment"));
  EXPECT_EQ(b->SyntaxItem(), TSyntaxItem::SQL);
}

// Every attribute a colour file can hold paints some style of its lexer.
TEST(HighlighterColours, EveryDefaultAttributeHasStyles) {
  // For each language, every attribute of the default scheme must name an entry of attributeStyles
  // with at least one style.
  for (const char* language : {"sql", "perl", "java", "csharp", "python", "ruby", "vb", "uri", "xml"}) {
    const QList<TAttributeStyles>& table = THighlighterSet::attributeStyles(QString::fromLatin1(language));
    const TColourScheme defaults = defaultColours(QString::fromLatin1(language));
    ASSERT_FALSE(defaults.isEmpty()) << language;
    for (const TColourAttribute& attribute : defaults) {
      const auto found = std::find_if(table.begin(), table.end(), [&](const TAttributeStyles& entry) {
        return attribute.name == QLatin1String(entry.name) && !entry.styles.isEmpty();
      });
      EXPECT_NE(found, table.end()) << language << ": " << attribute.name.toStdString();
    }
  }
}

TEST_F(ChildFormTest, ColourFilesColourTheirLexers) {
  const QString userFolder = host.userFolder;
  // Loading into an empty user folder reports no problem and writes the default colour files, such
  // as the SQL one checked next.
  ASSERT_TRUE(host.highlighters.loadColourFiles(userFolder).isEmpty());
  EXPECT_TRUE(QFile::exists(userFolder + "Syntax/syntax_sql.dat"));
  TColourScheme sql = defaultColours(QStringLiteral("sql"));
  for (TColourAttribute& attribute : sql) {
    if (attribute.name == QLatin1String("Reserved Word"))
      attribute.foreground = colourValue(0x12, 0x34, 0x56);
  }
  ASSERT_TRUE(saveColourFile(colourFilePath(userFolder, QStringLiteral("sql")), sql).ok());
  auto form = open(file("q.sql", "select 1"));
  form->SetSyntax(TSyntaxItem::SQL);  // reads the file again
  QsciLexer* lexer = form->EditMemo()->scintilla()->lexer();
  // Style 5 is the keyword style; it must carry the saved Reserved Word colour, and it is bold.
  EXPECT_EQ(lexer->color(5 /* keyword */), QColor(0x12, 0x34, 0x56));
  EXPECT_TRUE(lexer->font(5).bold());
}

}  // namespace

// ---------------------------------------------------------------- PHP error mark

namespace {
// Lines of the marks drawn with the given image, in the order marks() lists them.
QList<int> markLines(TEditMemo* memo, int image) {
  QList<int> lines;
  for (const TEditorMark& mark : memo->marks())
    if (mark.imageIndex == image)
      lines << mark.line;
  return lines;
}
}  // namespace

TEST_F(ChildFormTest, PhpErrorMarkLabelAndRemoval) {
  auto form = open(file("a.php", "<?php\n$x = ;\n$y = 1;\n"));
  form->SetSyntax(TSyntaxItem::Multi);
  TEditMemo* memo = form->EditMemo();
  form->ShowPhpError(2, QStringLiteral("syntax error, unexpected token \";\""));
  EXPECT_EQ(markLines(memo, TMainChildForm::PhpErrorImage), QList<int>{2});
  EXPECT_EQ(form->PhpErrorLine(), 2);
  EXPECT_EQ(host.label, QStringLiteral("PHP error!"));
  // The hint is "Line n :: " followed by the message as the label shows it.
  EXPECT_EQ(host.labelHint, QStringLiteral("Line 2 :: \"\",syntax error, unexpected token \";\""));

  // A newer result replaces the mark; line 0 removes it.
  form->ShowPhpError(3, QStringLiteral("other"));
  EXPECT_EQ(markLines(memo, TMainChildForm::PhpErrorImage), QList<int>{3});
  form->ShowPhpError(0, QString());
  EXPECT_TRUE(markLines(memo, TMainChildForm::PhpErrorImage).isEmpty());
  EXPECT_TRUE(host.label.isEmpty());

  // Every edit removes it.
  form->ShowPhpError(2, QStringLiteral("again"));
  memo->setCaretXY({1, 3});
  memo->insertText(QStringLiteral("//"));
  EXPECT_TRUE(markLines(memo, TMainChildForm::PhpErrorImage).isEmpty());
  EXPECT_EQ(form->PhpErrorLine(), 0);
  EXPECT_TRUE(host.label.isEmpty());

  // Bookmarks and other marks stay where they are.
  memo->setBookmark(1, {1, 1});
  form->ShowPhpError(2, QStringLiteral("x"));
  form->ShowPhpError(0, QString());
  // Clearing the error mark leaves bookmarks in place.
  EXPECT_TRUE(memo->bookmark(1).has_value());
}

// The error line's colour is made ready with the settings: a marker the
// control gets to know while it shows a document makes it lay out every line
// on screen again, which for a file of one long line took seconds.
TEST_F(ChildFormTest, APhpErrorMarkDefinesNoNewMarker) {
  auto form = open(file("a.php", "<?php\n$x = ;\n"));
  form->SetSyntax(TSyntaxItem::Multi);
  QsciScintilla* sci = form->EditMemo()->scintilla();
  // Records for markers 0 to 24 whether each has a symbol, so any marker the error mark defines
  // would show up.
  const auto definitions = [sci] {
    QList<long> symbols;
    for (int marker = 0; marker < 25; ++marker)
      symbols << sci->SendScintilla(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, marker);
    return symbols;
  };
  const QList<long> before = definitions();
  form->ShowPhpError(2, QStringLiteral("x"));
  EXPECT_EQ(definitions(), before);
  // The error line still gets its colour, taken from the phpErrorColor setting.
  EXPECT_EQ(form->EditMemo()->markLineColour(2), QColor(QRgb(host.settings.phpErrorColor)));
}

TEST_F(ChildFormTest, PhpErrorMarkFollowsTheHighlighterAndSilentMode) {
  auto form = open(file("a.css", "p { }\n"));
  form->SetSyntax(TSyntaxItem::CSS);
  // Under CSS no mark or label appears; under PHP with phpErrorSilent the label and the error line
  // are kept but no mark is drawn.
  form->ShowPhpError(1, QStringLiteral("x"));
  EXPECT_TRUE(markLines(form->EditMemo(), TMainChildForm::PhpErrorImage).isEmpty());
  EXPECT_TRUE(host.label.isEmpty());

  host.settings.phpErrorSilent = true;
  auto php = open(file("b.php", "<?php\n$x = ;\n"));
  php->SetSyntax(TSyntaxItem::PHP);
  php->ShowPhpError(2, QStringLiteral("x"));
  EXPECT_TRUE(markLines(php->EditMemo(), TMainChildForm::PhpErrorImage).isEmpty());
  EXPECT_EQ(host.label, QStringLiteral("PHP error!"));
  EXPECT_EQ(php->PhpErrorLine(), 2);
}

TEST_F(ChildFormTest, SaveToFileAndStreamKeepTheDocumentAsItIs) {
  const QString path = file("a.php", "\xEF\xBB\xBF<?php\r\n");
  auto form = open(path);
  form->EditMemo()->setCaretXY({6, 1});
  form->EditMemo()->insertText(QStringLiteral(" echo 1;"));
  const QString copy = dir.filePath(QStringLiteral("copy.php"));
  // Both the file copy and the stream get the edited text with the document's mark and breaks, yet
  // the window keeps its file name and stays modified.
  ASSERT_TRUE(form->SaveDocumentToFile(copy).ok());
  EXPECT_EQ(readFile(copy), QByteArray("\xEF\xBB\xBF<?php echo 1;\r\n"));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(form->SaveDocumentToStream(buffer).ok());
  EXPECT_EQ(buffer.data(), readFile(copy));
  EXPECT_EQ(form->FileName(), path);
  EXPECT_TRUE(form->EditMemo()->isModified());
}

TEST(DocumentLocation, LiesUnderCanonicalFoldersOnly) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("p/a"));
  QDir().mkpath(dir.filePath("p/ab"));
  writeFile(dir.filePath("p/a/x.php"), "");
  writeFile(dir.filePath("p/ab/y.php"), "");
  // Through the link, x still lies under link/a because folders are compared canonically; y is not
  // under p/a despite the shared prefix, and P/a differs in case.
  QFile::link(dir.filePath("p"), dir.filePath("link"));
  const auto x = TDocumentLocation::local(dir.filePath("p/a/x.php"));
  const auto y = TDocumentLocation::local(dir.filePath("p/ab/y.php"));
  EXPECT_TRUE(LocalPathLiesUnder(x, {dir.filePath("p/a")}));
  EXPECT_TRUE(LocalPathLiesUnder(x, {dir.filePath("link/a/")}));
  EXPECT_FALSE(LocalPathLiesUnder(y, {dir.filePath("p/a")}));
  EXPECT_FALSE(LocalPathLiesUnder(x, {dir.filePath("P/a")}));
  // An untitled location lies under no folder.
  EXPECT_FALSE(LocalPathLiesUnder(TDocumentLocation::untitled(1), {dir.path()}));
}

// The Save As dialog saves under the name as it was typed, double quotes and
// all; Qt alone would take the piece between the quotes. A name in one pair
// of quotes loses them, and an existing file is replaced only when the user
// says so.
TEST(SaveAsDialog, SavesUnderTheTypedNameWithItsQuotes) {
  QTemporaryDir dir;
  writeFile(dir.filePath("taken\"name.php"), "old");
  const struct {
    const char* typed;
    const char* saved;  // empty: nothing chosen
    // saved empty means the dialog returns nothing; replace is the button clicked on the replace
    // question, NoButton when none should come.
    QMessageBox::StandardButton replace;
  } cases[] = {
      {"a\"b.php", "a\"b.php", QMessageBox::NoButton},
      {"say \"hi\"", "say \"hi\".php", QMessageBox::NoButton},
      {"\"plain.php\"", "plain.php", QMessageBox::NoButton},
      {"taken\"name.php", "taken\"name.php", QMessageBox::Yes},
      {"taken\"name.php", "", QMessageBox::No},
  };
  for (const auto& c : cases) {
    QStringList questions;
    // Every 20 ms the timer answers the modal that is open: a message box gets the case's button,
    // the file dialog gets the typed name once and is rejected if it comes back.
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        questions << box->text();
        box->button(c.replace == QMessageBox::NoButton ? QMessageBox::No : c.replace)->click();
      } else if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        if (!dialog->property("kxTyped").toBool()) {
          dialog->setProperty("kxTyped", true);
          dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromUtf8(c.typed));
          // Queued: a box the dialog opens must find this timer free to tick.
          QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else {
          dialog->reject();  // refused: the user gives up
        }
      }
    });
    answers.start(20);
    // Runs the program's own dialog, not the fixture's lambdas, since this test has no fixture.
    const QString chosen = kProgramDialogs.saveFileName(nullptr, dir.path(), QStringLiteral("Untitled 1"),
                                                        QStringLiteral("PHP Files (*.php)"), QStringLiteral("php"));
    answers.stop();
    const QString expected = *c.saved ? dir.filePath(QString::fromUtf8(c.saved)) : QString();
    EXPECT_EQ(chosen, expected) << c.typed;
    EXPECT_EQ(questions.size(), c.replace == QMessageBox::NoButton ? 0 : 1) << c.typed;
  }
  EXPECT_EQ(readFile(dir.filePath("taken\"name.php")), "old");  // choosing writes nothing yet
}
