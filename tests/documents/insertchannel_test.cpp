/*
 * Tests the insert channel used by commands: expanding a caret marker in a template against the
 * current selection, wrapping the selection in a prefix and suffix, and inserting plain text. Each
 * editing test loads text into a TEditMemo, calls one channel function, then checks the text,
 * selection or caret, and that a single undo brings back text and selection. The last test runs a
 * document-scoped command through the fake main services to show how a subsystem plugs in.
 */
#include "common/fakemainservices.h"
#include "common/qtapplication.h"
#include "documents/editmemo.h"
#include "documents/insertchannel.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

const auto* const kApp = kxtest::AddQtApplication();
// A single character the table's texts never hold otherwise, so only the "|" that rows write
// become markers.
const QChar kMarker(0xE000);

// Owns a parent widget for the memo and loads the text with the given break format, Windows breaks
// unless told otherwise.
struct Editor {
  Editor(const QString& text, TLineBreakFormat format = lbfWindows) { memo.loadDocumentText(text, format); }
  QWidget parent;
  TEditMemo memo{&parent};
};

// Marker templates, written with "|" for the marker.
struct MarkerRow {
  const char* name;
  const char* text;
  const char* selection;
  const char* result;
  // Expected caretOffset, counted in characters of the result with CR LF as two: for
  // RuleNoSelection "p {\r\n  " gives 3 + 2 + 2 = 7.
  int caret;
};

class CaretMarker : public ::testing::TestWithParam<MarkerRow> {};

TEST_P(CaretMarker, Expands) {
  const MarkerRow& row = GetParam();
  // Only the template gets markers; the selection and the expected result are used as written.
  const QString text = QString::fromUtf8(row.text).replace(u'|', kMarker);
  const TMarkerExpansion e = ExpandCaretMarker(text, QString::fromUtf8(row.selection), kMarker);
  EXPECT_EQ(e.text, QString::fromUtf8(row.result));
  EXPECT_EQ(e.caretOffset, row.caret);
}

// With a selection, each row's expected caret equals the length of the whole result (21 for
// RuleWithSelection, 8 for TwoMarkers), and LoneLineFeeds shows that a bare LF in a template
// becomes CR LF.
INSTANTIATE_TEST_SUITE_P(
    Table, CaretMarker,
    ::testing::Values(
        // No selection: markers dropped, caret at the first.
        MarkerRow{"RuleNoSelection", "p {\r\n  |\r\n}", "", "p {\r\n  \r\n}", 7},
        MarkerRow{"MarkerFirst", "|a|b", "", "ab", 0},
        MarkerRow{"NoMarkerNoSelection", "abc", "", "abc", 3},
        // A selection fills every marker, trimmed; caret after the insertion.
        MarkerRow{"RuleWithSelection", "p {\r\n  |\r\n}", " \tcolor: red;\r\n", "p {\r\n  color: red;\r\n}", 21},
        MarkerRow{"TwoMarkers", "<|>|</|>", "b", "<b>b</b>", 8},
        MarkerRow{"NoMarkerAppends", "div ", " x ", "div x", 5},
        // Words that were markers once are text now, and a selection is
        // never searched for markers.
        MarkerRow{"EmptyIsText", ":empty { } |", "", ":empty { } ", 11},
        MarkerRow{"SelectionWithEmpty", "if (|)", "empty($a)", "if (empty($a))", 14},
        MarkerRow{"LoneLineFeeds", "a\n|\nb", "", "a\r\n\r\nb", 3}),
    [](const auto& info) { return info.param.name; });

TEST(InsertChannel, WrapKeepsTheSelectionAndOneUndoRestoresTextAndSelection) {
  Editor e("say hello world");
  e.memo.setSelection(4, 9);
  WrapSelectionIn(e.memo, "<b>", "</b>");
  EXPECT_EQ(e.memo.text(), "say <b>hello</b> world");
  EXPECT_EQ(e.memo.selText(), "hello");
  e.memo.undo();
  EXPECT_EQ(e.memo.text(), "say hello world");
  EXPECT_EQ(e.memo.selStart(), 4);
  EXPECT_EQ(e.memo.selEnd(), 9);
  e.memo.redo();
  EXPECT_EQ(e.memo.text(), "say <b>hello</b> world");
  EXPECT_EQ(e.memo.selText(), "hello");
}

TEST(InsertChannel, WrapWithoutSelectionPutsTheCaretBetweenAndUndoesInOneStep) {
  Editor e("ab");
  e.memo.setCaretIndex(1);
  WrapSelectionIn(e.memo, "<?php\r\n", "\r\n?>");
  EXPECT_EQ(e.memo.text(), "a<?php\r\n\r\n?>b");
  EXPECT_EQ(e.memo.caretXY(), (TBufferCoord{1, 2}));
  e.memo.undo();
  EXPECT_EQ(e.memo.text(), "ab");
  EXPECT_EQ(e.memo.caretIndex(), 1);
  EXPECT_FALSE(e.memo.canUndo());
}

TEST(InsertChannel, TextsGoInVerbatimWithTheDocumentsLineBreaks) {
  // A Unix document: indexes still count a break as two characters.
  Editor e("x\ny", lbfUnix);
  e.memo.setSelection(3, 4);
  // Backslashes and escaped characters go in unchanged, and the LF breaks of the texts stay LF in
  // the Unix document's text.
  WrapSelectionIn(e.memo, "echo \"\\n\";\n", " C:\\new");
  EXPECT_EQ(e.memo.documentText(), "x\necho \"\\n\";\ny C:\\new");
  EXPECT_EQ(e.memo.selText(), "y");
}

TEST(InsertChannel, MarkerInsertReplacesTheSelectionAndUndoBringsItBack) {
  Editor e("a  b  c");
  e.memo.setSelection(1, 4);  // "  b"
  // The selection is trimmed to "b" and put at the marker; the caret lands after the whole
  // insertion, at 1 + 3 = 4.
  InsertWithCaretMarkerIn(e.memo, QStringLiteral("[") + kMarker + QStringLiteral("]"), kMarker);
  EXPECT_EQ(e.memo.text(), "a[b]  c");
  EXPECT_EQ(e.memo.caretIndex(), 4);
  e.memo.undo();
  EXPECT_EQ(e.memo.text(), "a  b  c");
  EXPECT_EQ(e.memo.selText(), "  b");
  EXPECT_FALSE(e.memo.canUndo());
}

TEST(InsertChannel, TextInsertReplacesTheSelectionInOneUndoStep) {
  Editor e("one two");
  e.memo.setSelection(4, 7);
  InsertTextIn(e.memo, "three\r\nfour");
  EXPECT_EQ(e.memo.text(), "one three\r\nfour");
  EXPECT_EQ(e.memo.caretXY(), (TBufferCoord{5, 2}));
  e.memo.undo();
  EXPECT_EQ(e.memo.text(), "one two");
  EXPECT_EQ(e.memo.selText(), "two");
  // An empty text changes nothing, even though "two" is selected again after the undo.
  InsertTextIn(e.memo, "");
  EXPECT_EQ(e.memo.text(), "one two");
}

// The way a subsystem plugs in: a document command whose handler inserts
// through the channel, tested against the fake main window.
TEST(InsertChannel, ADocumentCommandInsertsThroughTheServices) {
  // Before any document exists both the direct insert and the command report failure; after
  // NewDocument the command wraps at the caret, which ends between the tags at index 3.
  kxtest::FakeMainServices services;
  services.registry.Command("aBold").SetScope(TCommandScope::Document).SetHandler([&services] {
    services.WrapSelection("<b>", "</b>");
  });
  EXPECT_FALSE(services.MemoInsert("lost"));
  EXPECT_FALSE(services.registry.Trigger("aBold"));
  TMainChildForm* form = services.NewDocument();
  EXPECT_TRUE(services.registry.Trigger("aBold"));
  EXPECT_EQ(form->EditMemo()->text(), "<b></b>");
  EXPECT_EQ(form->EditMemo()->caretIndex(), 3);
}

}  // namespace
