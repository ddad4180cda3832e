#include "common/qtapplication.h"
#include "documents/editmemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>
#include <QWidget>

namespace {

const auto* const kApp = kxtest::AddQtApplication();

class EditMemoTest : public ::testing::Test {
protected:
  QWidget window;
  TEditMemo memo{&window};

  void type(QChar c) {
    QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(memo.widget(), &e);
  }
  void press(int key, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(memo.widget(), &e);
  }
};

const QString kSmiley = QStringLiteral("\U0001F600");  // two UTF-16 units

struct IndexCase {
  const char* name;
  QString text;
  TLineBreakFormat format;
};

// Whatever the breaks, a break counts two characters and a character is one
// UTF-16 unit; the text keeps its own breaks.
TEST_F(EditMemoTest, IndexesCountBreaksAsTwoWhateverTheFormat) {
  const IndexCase cases[] = {
      {"crlf", QStringLiteral("a\u00E9\r\n") + kSmiley + QStringLiteral("b\r\nc"), lbfWindows},
      {"lf", QStringLiteral("a\u00E9\n") + kSmiley + QStringLiteral("b\nc"), lbfUnix},
      {"cr", QStringLiteral("a\u00E9\r") + kSmiley + QStringLiteral("b\rc"), lbfMac},
      {"mixed", QStringLiteral("a\u00E9\r\n") + kSmiley + QStringLiteral("b\nc"), lbfWindows},
      {"separator", QStringLiteral("a\u00E9\u2028") + kSmiley + QStringLiteral("b\u2028c"), lbfUnicode},
  };
  struct Point {
    TBufferCoord coord;
    int index;
  };
  const Point points[] = {{{1, 1}, 0}, {{2, 1}, 1}, {{3, 1}, 2}, {{1, 2}, 4},
                          {{3, 2}, 6}, {{4, 2}, 7}, {{1, 3}, 9}, {{2, 3}, 10}};
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.name);
    memo.loadDocumentText(c.text, c.format);
    EXPECT_EQ(memo.documentText(), c.text);
    ASSERT_EQ(memo.lineCount(), 3);
    EXPECT_EQ(memo.lineText(1), QStringLiteral("a\u00E9"));
    EXPECT_EQ(memo.lineText(2), kSmiley + QStringLiteral("b"));
    EXPECT_EQ(memo.text(), QStringLiteral("a\u00E9\r\n") + kSmiley + QStringLiteral("b\r\nc"));
    for (const Point& p : points) {
      EXPECT_EQ(memo.rowColToCharIndex(p.coord), p.index) << p.coord.line << ":" << p.coord.column;
      EXPECT_EQ(memo.charIndexToRowCol(p.index), p.coord) << p.index;
    }
    EXPECT_EQ(memo.rowColToCharIndex({99, 3}), memo.text().size());  // clamped to the line's end

    memo.setCaretIndex(7);
    EXPECT_EQ(memo.caretXY(), (TBufferCoord{4, 2}));
    EXPECT_EQ(memo.caretIndex(), 7);

    memo.setSelection(1, 6);
    EXPECT_TRUE(memo.selAvail());
    EXPECT_EQ(memo.selStart(), 1);
    EXPECT_EQ(memo.selEnd(), 6);
    EXPECT_EQ(memo.selText(), QStringLiteral("\u00E9\r\n") + kSmiley);
    EXPECT_EQ(memo.selLength(), memo.selText().size());
    EXPECT_FALSE(memo.isModified());
  }
}

// Line starts agree with the CR LF text after edits in a mixed document.
TEST_F(EditMemoTest, IndexesStayRightWhileAMixedDocumentIsEdited) {
  const auto check = [this] {
    const QString crlf = memo.text();
    int start = 0;
    for (int line = 1; line <= memo.lineCount(); ++line) {
      EXPECT_EQ(memo.rowColToCharIndex({1, line}), start) << "line " << line;
      EXPECT_EQ(memo.charIndexToRowCol(start), (TBufferCoord{1, line}));
      const int next = int(crlf.indexOf(QStringLiteral("\r\n"), start));
      start = next < 0 ? int(crlf.size()) : next + 2;
    }
  };
  memo.loadDocumentText(QStringLiteral("a\r\nbb\ncc\rd\r\n\ne"), lbfWindows);
  check();
  memo.setCaretXY({2, 3});
  memo.setSelText(QStringLiteral("X\nY"));
  check();
  memo.setSelection(0, 4);  // "a", a CR LF and "b"
  memo.setSelText(QString());
  check();
  memo.setCaretXY({1, memo.lineCount()});
  memo.setSelText(QStringLiteral("\u00E9\r\n"));
  check();
  EXPECT_EQ(memo.documentText(), QStringLiteral("b\ncX\r\nYc\rd\r\n\n\u00E9\r\ne"));
}

TEST_F(EditMemoTest, InsertedTextTakesTheDocumentsBreaks) {
  memo.loadDocumentText(QStringLiteral("one\ntwo"), lbfUnix);
  memo.setCaretXY({4, 1});
  memo.setSelText(QStringLiteral("\r\nx\ry"));
  EXPECT_EQ(memo.documentText(), QStringLiteral("one\nx\ny\ntwo"));
  EXPECT_EQ(memo.caretXY(), (TBufferCoord{2, 3}));
  // The index still counts the inserted breaks as two.
  EXPECT_EQ(memo.caretIndex(), 3 + 2 + 1 + 2 + 1);
  EXPECT_TRUE(memo.isModified());

  memo.loadDocumentText(QStringLiteral("a\u2028b"), lbfUnicode);
  memo.setCaretXY({2, 2});
  memo.setSelText(QStringLiteral("\r\nc"));
  EXPECT_EQ(memo.documentText(), QStringLiteral("a\u2028b\u2028c"));
  EXPECT_EQ(memo.lineCount(), 3);

  memo.setLineBreakFormat(lbfWindows);
  EXPECT_EQ(memo.documentText(), QStringLiteral("a\r\nb\r\nc"));
  memo.setLineBreakFormat(lbfMac);
  EXPECT_EQ(memo.documentText(), QStringLiteral("a\rb\rc"));
}

TEST_F(EditMemoTest, UnusualTextSurvivesTheControl) {
  const QString texts[] = {
      QStringLiteral("a") + QChar(0) + QStringLiteral("b\r\n") + QChar(0),
      QStringLiteral("lone ") + QChar(0xD800) + QStringLiteral(" surrogate"),
      QStringLiteral("a\u2028b\r\nc\nd\re"),  // separators beside every other break
      QStringLiteral("\uFEFFmark"),
      QString(),
  };
  for (const QString& t : texts) {
    memo.loadDocumentText(t, detectLineBreakFormat(t));
    EXPECT_EQ(memo.documentText(), t);
  }
}

TEST_F(EditMemoTest, UndoBlocksAndGroupBreaks) {
  memo.loadDocumentText(QStringLiteral("base"), lbfWindows);
  memo.setCaretXY({5, 1});
  {
    TEditorUndoBlock block(memo);
    memo.setSelText(QStringLiteral("<b>"));
    memo.setSelText(QStringLiteral("</b>"));
    memo.addGroupBreak();  // no effect inside a block
  }
  EXPECT_EQ(memo.documentText(), QStringLiteral("base<b></b>"));
  memo.undo();
  EXPECT_EQ(memo.documentText(), QStringLiteral("base"));
  EXPECT_FALSE(memo.isModified());

  // Typing merges into one step unless a group break separates it.
  type(QLatin1Char('x'));
  type(QLatin1Char('y'));
  memo.addGroupBreak();
  type(QLatin1Char('z'));
  EXPECT_EQ(memo.documentText(), QStringLiteral("basexyz"));
  memo.undo();
  EXPECT_EQ(memo.documentText(), QStringLiteral("basexy"));
  memo.undo();
  EXPECT_EQ(memo.documentText(), QStringLiteral("base"));
}

TEST_F(EditMemoTest, UpdateGuardSuspendsPaintingAndNests) {
  EXPECT_TRUE(memo.widget()->updatesEnabled());
  {
    TEditorUpdateGuard outer(memo);
    {
      TEditorUpdateGuard inner(memo);
      EXPECT_FALSE(memo.widget()->updatesEnabled());
    }
    EXPECT_FALSE(memo.widget()->updatesEnabled());
  }
  EXPECT_TRUE(memo.widget()->updatesEnabled());
}

TEST_F(EditMemoTest, MarksFollowTheirLinesAndBookmarksAreApart) {
  memo.loadDocumentText(QStringLiteral("1\r\n2\r\n3\r\n4"), lbfWindows);
  memo.addMark(2, 20);
  memo.addMark(4, 13);
  memo.setBookmark(1, {2, 3});
  memo.setCaretXY({1, 1});
  memo.setSelText(QStringLiteral("new\r\n"));
  QList<TEditorMark> marks = memo.marks();
  ASSERT_EQ(marks.size(), 3);
  EXPECT_EQ(marks[0].line, 3);
  EXPECT_EQ(marks[0].imageIndex, 20);
  EXPECT_EQ(memo.bookmark(1), (TBufferCoord{2, 4}));

  memo.clearMarks(20);
  EXPECT_EQ(memo.marks().size(), 2);
  memo.clearMarks();
  ASSERT_EQ(memo.marks().size(), 1);
  EXPECT_EQ(memo.marks()[0].bookmarkNumber, 1);
  memo.setBookmark(1, {1, 1});  // a number is on one line only
  EXPECT_EQ(memo.marks().size(), 1);
  memo.clearBookmark(1);
  EXPECT_FALSE(memo.bookmark(1).has_value());
}

TEST_F(EditMemoTest, KeyHooksSeeTakeAndChangeKeys) {
  memo.loadDocumentText(QString(), lbfWindows);
  QStringList log;
  memo.setKeyDownHandler([](QKeyEvent& e) { return e.key() == Qt::Key_F5; });
  memo.setKeyPressHandler([](QChar& c) {
    if (c == QLatin1Char('a')) c = QLatin1Char('b');
    if (c == QLatin1Char('x')) c = QChar();
  });
  const int hook = memo.addCommandHook([&log](bool after, TEditorCommand cmd, QChar ch) {
    log << QStringLiteral("%1:%2:%3").arg(after ? "after" : "before").arg(int(cmd)).arg(ch.isNull() ? QChar('-') : ch);
  });
  type(QLatin1Char('a'));
  type(QLatin1Char('x'));
  press(Qt::Key_F5);
  press(Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(memo.documentText(), QStringLiteral("b\r\n"));
  EXPECT_EQ(log, (QStringList{QStringLiteral("before:0:b"), QStringLiteral("after:0:b"),
                              QStringLiteral("before:1:-"), QStringLiteral("after:1:-")}));
  memo.removeCommandHook(hook);
  type(QLatin1Char('c'));
  EXPECT_EQ(log.size(), 4);
}

TEST_F(EditMemoTest, KeysCanBeTakenFromTheEditorAndMoved) {
  memo.loadDocumentText(QStringLiteral("one\r\ntwo"), lbfWindows);
  memo.clearKeystroke(Qt::CTRL | Qt::Key_A);
  QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
  QCoreApplication::sendEvent(memo.widget(), &selectAll);
  EXPECT_FALSE(memo.selAvail());
  EXPECT_EQ(memo.documentText(), QStringLiteral("one\r\ntwo"));

  const QKeyCombination deleteLine = Qt::SHIFT | Qt::ALT | Qt::Key_Backspace;
  memo.assignKeystroke(deleteLine, TEditorKeyCommand::DeleteLine);
  EXPECT_EQ(memo.keystroke(TEditorKeyCommand::DeleteLine), deleteLine);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Backspace, Qt::ShiftModifier | Qt::AltModifier);
  QCoreApplication::sendEvent(memo.widget(), &del);
  EXPECT_EQ(memo.documentText(), QStringLiteral("two"));
}

TEST_F(EditMemoTest, ModifiedStateAndWords) {
  int reports = 0;
  QObject::connect(&memo, &TEditMemo::modifiedChanged, [&reports](bool) { ++reports; });
  memo.loadDocumentText(QStringLiteral("$foo->bar(baz)"), lbfWindows);
  EXPECT_FALSE(memo.isModified());
  memo.setModified(true);
  EXPECT_TRUE(memo.isModified());
  memo.setModified(false);
  EXPECT_FALSE(memo.isModified());
  EXPECT_GE(reports, 2);

  memo.setCaretXY({3, 1});
  EXPECT_EQ(memo.wordAtCaret(), QStringLiteral("$foo"));
  memo.setCaretXY({11, 1});  // just after "bar("
  EXPECT_EQ(memo.wordAtCaret(), QStringLiteral("baz"));
  memo.setCaretXY({10, 1});  // right after "bar"
  EXPECT_EQ(memo.wordAtCaret(), QStringLiteral("bar"));
}

}  // namespace

namespace {

// An editor shown in a window of its own.
struct ShownMemo {
  QWidget window;
  TEditMemo memo{&window};
  ShownMemo() {
    window.resize(500, 300);
    memo.widget()->setGeometry(0, 0, 500, 300);
    window.show();
  }
};

// Half a second of events: the control wraps and styles on idle time.
void runEventsAWhile() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 500)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

// With word wrap the control wraps long lines a little at a time after it
// is shown; a caret far down a freshly loaded text must stay in view once
// that wrapping is done (a search hit used to end up below the window).
TEST(EditMemoView, CaretStaysInViewWhileWrappingCatchesUp) {
  ShownMemo shown;
  TEditMemo& memo = shown.memo;
  QString text;
  for (int line = 1; line <= 3000; ++line)
    text += (line % 3 == 0 ? QString(300, u'x') : QStringLiteral("line %1").arg(line)) + QStringLiteral("\r\n");
  memo.setText(text);
  QsciScintilla* sci = memo.scintilla();
  sci->setWrapMode(QsciScintilla::WrapWord);
  memo.setCaretXY({1, 2500});
  memo.ensureCaretVisible();
  runEventsAWhile();
  const long first = sci->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
  const long rows = sci->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
  const long caret = sci->SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, 2499);
  EXPECT_GE(caret, first);
  EXPECT_LT(caret, first + rows);
}

// Showing the caret on the first line of a just loaded, word-wrapped text
// leaves the wrapping of the rest to the background: there is nothing above
// the line that could push it out of view later, and wrapping a large file
// at once held its window for seconds.
TEST(EditMemoView, CaretOnTheFirstLineDoesNotWrapTheWholeText) {
  ShownMemo shown;
  TEditMemo& memo = shown.memo;
  QString text;
  for (int line = 1; line <= 3000; ++line)
    text += QString(300, u'x') + QStringLiteral("\r\n");
  memo.setText(text);
  QsciScintilla* sci = memo.scintilla();
  sci->setWrapMode(QsciScintilla::WrapWord);
  memo.setCaretXY({1, 1});
  memo.ensureCaretVisible();
  // Wrapped, every line would take several rows.
  EXPECT_LT(sci->SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, 2999), 2 * 2999);
  EXPECT_EQ(sci->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0);
}

// UTF-8 given straight to the editor reads back as the same text, breaks
// and indexes included, as when it was given as UTF-16.
TEST_F(EditMemoTest, LoadingUtf8BytesEqualsLoadingTheText) {
  const IndexCase cases[] = {
      {"crlf", QStringLiteral("a\u00E9\r\n") + kSmiley + QStringLiteral("b\r\nc"), lbfWindows},
      {"lf", QStringLiteral("a\nb\n"), lbfUnix},
      {"cr", QStringLiteral("a\rb"), lbfMac},
      {"mixed", QStringLiteral("a\r\nb\nc"), lbfWindows},
      {"separator", QStringLiteral("a\u2028b\u2028c"), lbfUnicode},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.name);
    memo.loadDocumentText(c.text, c.format);
    const QString asText = memo.text();
    const int index = memo.rowColToCharIndex({1, 2});
    memo.loadDocumentBytes(c.text.toUtf8(), c.format);
    EXPECT_EQ(memo.documentText(), c.text);
    EXPECT_EQ(memo.text(), asText);
    EXPECT_EQ(memo.rowColToCharIndex({1, 2}), index);
    EXPECT_FALSE(memo.isModified());
  }
}

// Every way of editing reports its change once, when the text already
// holds it; the marks of removed lines are settled by then.
TEST_F(EditMemoTest, ChangesAreReportedOnceTheyAreDone) {
  window.show();
  memo.loadDocumentText(QStringLiteral("one\r\ntwo\r\nthree"), lbfWindows);
  int changes = 0;
  QString seen;
  QObject::connect(&memo, &TEditMemo::changed, [&] {
    ++changes;
    seen = memo.text();
  });
  const struct {
    const char* name;
    std::function<void()> edit;
    QString text;
  } cases[] = {
      {"typed", [&] { memo.setCaretXY({4, 1}); type(u'!'); }, QStringLiteral("one!\r\ntwo\r\nthree")},
      {"backspace", [&] { press(Qt::Key_Backspace); }, QStringLiteral("one\r\ntwo\r\nthree")},
      {"inserted", [&] { memo.insertText(QStringLiteral("x")); }, QStringLiteral("onex\r\ntwo\r\nthree")},
      {"undone", [&] { memo.undo(); }, QStringLiteral("one\r\ntwo\r\nthree")},
      {"line removed", [&] { memo.setLineText(2, QString()); memo.setCaretXY({1, 2}); press(Qt::Key_Delete); },
       QStringLiteral("one\r\nthree")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = changes;
    c.edit();
    EXPECT_EQ(memo.text(), c.text);
    EXPECT_EQ(seen, c.text);
    EXPECT_GE(changes, before + 1);
  }
  // A call straight to the control is reported from the event loop.
  const int before = changes;
  memo.scintilla()->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1ul, "?");
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, before + 1);
  EXPECT_EQ(seen, QStringLiteral("one\r\nthree?"));
}

// The control's accessibility layer counted every character from the start
// of the text for each insertion, deletion or caret move it heard of, so a
// key in the middle of a large file cost as much as reading the file. The
// document editor keeps it out of typing: no text event is computed.
TEST_F(EditMemoTest, TypingLeavesTheTextBeforeTheCaretUncounted) {
  static int textEvents = 0;
  textEvents = 0;
  QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
    if (event->type() == QAccessible::TextInserted || event->type() == QAccessible::TextRemoved ||
        event->type() == QAccessible::TextCaretMoved)
      ++textEvents;
  });
  window.show();
  memo.loadDocumentText(QStringLiteral("<?php\r\n$a = 1;\r\n"), lbfWindows);
  memo.setCaretXY({3, 2});
  type(u'b');
  press(Qt::Key_Backspace);
  press(Qt::Key_Right);
  QCoreApplication::processEvents();
  QAccessible::installUpdateHandler(nullptr);
  EXPECT_EQ(memo.text(), QStringLiteral("<?php\r\n$a = 1;\r\n"));
  EXPECT_EQ(textEvents, 0);
}

// The parser and the syntax check share one copy of an unchanged text; an
// edit makes the next one fresh.
TEST_F(EditMemoTest, TheUtf8SnapshotIsSharedUntilTheTextChanges) {
  memo.loadDocumentText(QStringLiteral("one\r\ntwo"), lbfWindows);
  const std::shared_ptr<const QByteArray> first = memo.utf8Snapshot();
  EXPECT_EQ(*first, QByteArray("one\r\ntwo"));
  EXPECT_EQ(memo.utf8Snapshot().get(), first.get());
  memo.setCaretXY({4, 2});
  memo.insertText(QStringLiteral("!"));
  const std::shared_ptr<const QByteArray> second = memo.utf8Snapshot();
  EXPECT_NE(second.get(), first.get());
  EXPECT_EQ(*second, QByteArray("one\r\ntwo!"));
  EXPECT_EQ(*first, QByteArray("one\r\ntwo"));
}

// Reading a loaded text as one block (a snapshot, a save) leaves the
// control's buffer where it is: no whole-text copy into a larger buffer.
TEST_F(EditMemoTest, ReadingALoadedTextMovesNoBuffer) {
  QByteArray text;
  for (int line = 1; line <= 20000; ++line)
    text += "<?php echo " + QByteArray::number(line) + "; ?>\n";
  memo.loadDocumentBytes(text, lbfUnix);
  QsciScintilla* sci = memo.scintilla();
  const auto block = [&] {
    return sci->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, 0ul, long(text.size()));
  };
  const long before = block();
  EXPECT_EQ(*memo.utf8Snapshot(), text);
  EXPECT_EQ(block(), before);
  EXPECT_EQ(memo.documentText().size(), text.size());
  EXPECT_EQ(block(), before);
}

// Go to Line far down a large text, word wrap off as on: the caret lands on
// the line and the line is on screen.
TEST(EditMemoView, GoToAFarLineOfALargeText) {
  ShownMemo shown;
  TEditMemo& memo = shown.memo;
  QByteArray text;
  for (int line = 1; line <= 200000; ++line)
    text += "line " + QByteArray::number(line) + " of a text that is long enough to wrap in a small window\n";
  for (const auto wrap : {QsciScintilla::WrapNone, QsciScintilla::WrapWord}) {
    SCOPED_TRACE(int(wrap));
    memo.scintilla()->setWrapMode(wrap);
    memo.loadDocumentBytes(text, lbfUnix);
    memo.gotoLineAndCenter(161000);
    EXPECT_EQ(memo.caretY(), 161000);
    QsciScintilla* sci = memo.scintilla();
    const long first = sci->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long caret = sci->SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, 160999);
    EXPECT_GE(caret, first);
    EXPECT_LT(caret, first + sci->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
  }
}

// A lexer whose '#' turns everything after it into a comment, over line
// ends: a '#' typed near the top changes the colours of the lines below.
class HashCommentLexer : public QsciLexerCustom {
public:
  long furthestRequest = 0;
  const char* language() const override { return "hash"; }
  QString description(int style) const override { return style <= 1 ? QStringLiteral("style") : QString(); }
  void styleText(int start, int end) override {
    furthestRequest = std::max<long>(furthestRequest, end);
    QsciScintilla* sci = editor();
    auto send = [sci](unsigned int msg, unsigned long w = 0, long l = 0) { return sci->SendScintilla(msg, w, l); };
    long line = send(QsciScintillaBase::SCI_LINEFROMPOSITION, start);
    long pos = send(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    bool comment = line > 0 && send(QsciScintillaBase::SCI_GETLINESTATE, line - 1);
    startStyling(pos);
    const long lines = send(QsciScintillaBase::SCI_GETLINECOUNT);
    for (; line < lines && pos < end; ++line) {
      const long next = line + 1 < lines ? send(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1)
                                         : send(QsciScintillaBase::SCI_GETLENGTH);
      for (; pos < next; ++pos) {
        if (send(QsciScintillaBase::SCI_GETCHARAT, pos) == '#')
          comment = !comment;
        setStyling(1, comment ? 1 : 0);
      }
      send(QsciScintillaBase::SCI_SETLINESTATE, line, comment ? 1 : 0);
    }
  }
};

// Typing a character that recolours the lines below it repaints them; the
// control is not made to wrap (and so style) the whole rest of the text
// again, which every key after it would start over.
TEST(EditMemoView, AnEditThatRecoloursLaterLinesStylesOnlyWhatIsShown) {
  ShownMemo shown;
  TEditMemo& memo = shown.memo;
  QString text;
  for (int line = 1; line <= 3000; ++line)
    text += QStringLiteral("line %1 of some text\n").arg(line);
  memo.loadDocumentText(text, lbfUnix);
  QsciScintilla* sci = memo.scintilla();
  sci->setWrapMode(QsciScintilla::WrapWord);
  HashCommentLexer lexer;
  sci->setLexer(&lexer);
  runEventsAWhile();  // the whole text wrapped (and so styled) once
  ASSERT_EQ(sci->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), sci->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));

  const long below = sci->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 100);
  memo.setCaretXY({5, 10});
  runEventsAWhile();
  lexer.furthestRequest = 0;
  sci->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, "#");
  runEventsAWhile();
  EXPECT_GT(lexer.furthestRequest, 0);
  EXPECT_LT(lexer.furthestRequest, below);
  EXPECT_EQ(sci->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, sci->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 12)), 1);
  sci->setLexer(nullptr);
}
