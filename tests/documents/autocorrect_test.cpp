/*
 * Tests automatic correction in two layers. The first layer is the pure functions that parse the
 * list file, find a correction before a word break and correct a whole text. The second is
 * TEditorAutoCorrect attached to a real editor and driven by synthetic key and mouse events. Every
 * test shares kList, and the editor fixture loads it in SetUp.
 */
#include "common/qtapplication.h"
#include "documents/autocorrect.h"
#include "documents/editmemo.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <Qsci/qsciscintilla.h>

namespace {

// Registered during static initialisation, so gtest makes the application before the first test
// and deletes it after the last.
const auto* const kApp = kxtest::AddQtApplication();

// Lists both fucntion and fucntionality, so a case can check that the longer listed text wins.
const TAutoCorrectList kList = {
    {"teh", "the"}, {"(c)", "\u00A9"}, {"recieve", "receive"}, {"adn", "and"}, {"fucntion", "function"},
    {"fucntionality", "functionality"},
};

// Lines split at the last tab, so a tab inside the wrong text survives, and a line without a tab
// gives an empty replacement. The round trip through autoCorrectLines keeps both kinds of item.
TEST(AutoCorrectFile, LinesAreSplitAtTheLastTab) {
  const struct {
    const char* line;
    TAutoCorrectItem item;
  } cases[] = {
      {"teh\tthe", {"teh", "the"}},
      {"a\tb\tc", {"a\tb", "c"}},
      {"alone", {"alone", ""}},
      {"\tonly", {"", "only"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parseAutoCorrectLine(QString::fromUtf8(c.line)), c.item) << c.line;
  const TAutoCorrectList items{{"a\tb", "c"}, {"x", ""}};
  EXPECT_EQ(parseAutoCorrectLines(autoCorrectLines(items)), items);
}

// What the text before a word break becomes.
TEST(AutoCorrect, ListedTextIsCorrectedOnlyWhereItBeginsAWord) {
  // sensitive turns case-insensitive matching off, and plain stops copying the case of the typed
  // word. The empty braces in the cases are the default options.
  TAutoCorrectOptions sensitive;
  sensitive.ignoreCase = false;
  TAutoCorrectOptions plain;
  plain.maintainCase = false;
  const struct {
    const char* before;
    const char* after;
    TAutoCorrectOptions options;
  } cases[] = {
      {"teh", "the", {}},
      {"say teh", "say the", {}},
      {"(teh", "(the", {}},
      {"steh", "steh", {}},                // the end of another word
      {"x(c)", "x\u00A9", {}},             // a listed text that begins with a break
      {"Teh", "The", {}},                  // maintain case: capital first letter
      {"TEH", "THE", {}},                  // maintain case: all capitals
      {"Teh", "the", plain},
      {"Teh", "Teh", sensitive},
      {"fucntionality", "functionality", {}},  // the longest listed text wins
      {"", "", {}},
  };
  for (const auto& c : cases) {
    const QString before = QString::fromUtf8(c.before);
    const TAutoCorrection found = findAutoCorrection(before, kList, c.options);
    QString result = before;
    // The test applies the found range itself, so each case checks start and length as well as the
    // replacement.
    if (found.found())
      result.replace(found.start, found.length, found.replacement);
    EXPECT_EQ(result, QString::fromUtf8(c.after)) << c.before;
  }
}

TEST(AutoCorrect, WholeTextCorrectsEveryWordOfItsOwn) {
  // steh stays because teh ends another word there. recieved stays because the listed text is
  // followed by a letter, not a break.
  EXPECT_EQ(autoCorrectText("teh cat adn teh\r\nsteh (c) recieved", kList, {}),
            QString::fromUtf8("the cat and the\r\nsteh \u00A9 recieved"));
}

class AutoCorrectEditorTest : public ::testing::Test {
protected:
  QWidget window;
  TEditMemo memo{&window};
  TEditorAutoCorrect correct{&memo};

  void SetUp() override { correct.setItems(kList); }
  void type(const QString& text) {
    for (QChar c : text) {
      // Each character is its own key press. A carriage return becomes Key_Return so the editor
      // ends the line; other characters carry only their text.
      QKeyEvent e(QEvent::KeyPress, c == u'\r' ? Qt::Key_Return : 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(memo.widget(), &e);
    }
  }
};

TEST_F(AutoCorrectEditorTest, TypedWordAndSpaceAreCorrectedInOneUndoStep) {
  type("say teh ");
  EXPECT_EQ(memo.text(), "say the ");
  // Columns count from 1: after the eight characters of "say the ", the caret is at 9.
  EXPECT_EQ(memo.caretX(), 9);
  memo.undo();
  QCoreApplication::processEvents();
  EXPECT_EQ(memo.text(), "say teh ");
  // x is no word break, so typing it after the undo leaves teh uncorrected.
  type("x");
  EXPECT_EQ(memo.text(), "say teh x");
}

TEST_F(AutoCorrectEditorTest, PunctuationAndReturnEndAWordToo) {
  type("adn, teh\r");
  EXPECT_EQ(memo.text(), "and, the\r\n");
}

TEST_F(AutoCorrectEditorTest, NothingWhenDisabledOrReadOnly) {
  TAutoCorrectOptions off;
  off.enabled = false;
  correct.setOptions(off);
  type("teh ");
  EXPECT_EQ(memo.text(), "teh ");
  correct.setOptions({});
  memo.setReadOnly(true);
  EXPECT_FALSE(correct.correctAll());
}

TEST_F(AutoCorrectEditorTest, WholeTextInOneStepWithTheCaretKept) {
  memo.loadDocumentText("teh one\r\nadn two", lbfWindows);
  memo.setCaretXY({5, 2});
  EXPECT_TRUE(correct.correctAll());
  EXPECT_EQ(memo.text(), "the one\r\nand two");
  EXPECT_EQ(memo.caretXY(), (TBufferCoord{5, 2}));
  memo.undo();
  EXPECT_EQ(memo.text(), "teh one\r\nadn two");
}

TEST_F(AutoCorrectEditorTest, AClickCorrectsTheWordBeforeTheCaretWhenAsked) {
  type("teh");
  QWidget* viewport = memo.scintilla()->viewport();
  auto click = [viewport] {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
  };
  click();
  EXPECT_EQ(memo.text(), "teh");
  TAutoCorrectOptions onClick;
  onClick.correctOnMouseDown = true;
  correct.setOptions(onClick);
  // Column 4 is just past teh. The first click, with correctOnMouseDown off, left the text
  // unchanged.
  memo.setCaretXY({4, 1});
  click();
  EXPECT_EQ(memo.text(), "the");
}

}  // namespace
