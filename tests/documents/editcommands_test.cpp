// The editing commands: the text routines as tables, then each command on a
// real editor, where one undo must bring the text back.

#include "documents/documentcommands.h"
#include "documents/documentmarks.h"
#include "documents/documentpopup.h"
#include "documents/editcommands.h"
#include "documents/templateexpander.h"
#include "editingfixture.h"

#include <QFileInfo>

namespace {

using kxtest::EditingTest;

// One input and its expected output, both as UTF-8.
struct TextCase {
  const char* input;
  const char* output;
};

// Runs the routine on each decoded input and compares it with the decoded output; a failure names
// its input.
void ExpectTable(const std::function<QString(const QString&)>& routine, std::initializer_list<TextCase> cases) {
  for (const TextCase& c : cases)
    EXPECT_EQ(routine(QString::fromUtf8(c.input)), QString::fromUtf8(c.output)) << c.input;
}

TEST(EditText, CaseTablesAndCapitalize) {
  // Every letter changes by Unicode's rules, whatever its script.
  ExpectTable(UpperCaseText, {{"abc xyz", "ABC XYZ"},
                              {"æøå", "ÆØÅ"},
                              {"Größe", "GRÖSSE"},
                              {"é ü", "É Ü"},
                              {"Ωω", "ΩΩ"},
                              {"a\U00010428", "A\U00010400"}});
  // The emoji has no case and is kept, while the letters around it change.
  ExpectTable(LowerCaseText, {{"ABC", "abc"}, {"ÆØÅ", "æøå"}, {"É Ü", "é ü"}, {"a\U0001F600B", "a\U0001F600b"}});
  // Each word gets a capital first letter and lower case after it; an apostrophe, straight or
  // curly, does not start a new word, but a hyphen or a line break does.
  ExpectTable(CapitalizeText, {{"HELLO wORLD", "Hello World"},
                               {"don't", "Don't"},
                               {"don\u2019t", "Don\u2019t"},
                               {"1abc", "1Abc"},
                               {"mcdonald's o'neil", "Mcdonald's O'neil"},
                               {"xäy", "Xäy"},
                               {"über straße", "Über Straße"},
                               {"ÉCOLE ÉTÉ", "École Été"},
                               {"u\u0308ber", "U\u0308ber"},
                               {"ǆemal", "ǅemal"},
                               {"line\r\nnext-word", "Line\r\nNext-Word"},
                               {"", ""}});
}

TEST(EditText, CommentsAndLines) {
  // A trailing line break adds no "//" line after it, while an empty text still becomes "//".
  ExpectTable(CommentLinesText, {{"a", "//a"}, {"a\r\nb", "//a\r\n//b"}, {"a\r\nb\r\n", "//a\r\n//b\r\n"}, {"", "//"}});
  ExpectTable(CommentBlockText,
              {{"a\r\n\r\nb", "/**\r\n* a\r\n\r\n* b\r\n*/"}, {"a\r\n", "/**\r\n* a\r\n*/\r\n"}});
  // Only the first "//" on a line is removed, the spaces around it are kept, and "//" after other
  // text as in "c//d" is left in place.
  ExpectTable(UncommentText, {{"  // a", "   a"},
                              {"/", "/"},
                              {"//a\r\n\t//b\r\nc//d", "a\r\n\tb\r\nc//d"},
                              {"////x", "//x"},
                              {"//a\r\n", "a\r\n"}});
  // Lines of only spaces or tabs count as empty, and the trailing break goes with them.
  ExpectTable(RemoveEmptyLinesText, {{"a\r\n\r\n \t\r\nb\r\n", "a\r\nb"}, {" \r\n\r\n", ""}, {"a", "a"}});
}

// Columns are counted from 1; a name is found only when the column is on one of its characters.
TEST(EditText, FileNameAtTheCaret) {
  struct Case {
    const char* line;
    int column;
    const char* name;
  };
  // In the include line column 10 is the "l" that begins the name and 22 its final "p"; "require
  // x.php" is 13 characters long, so column 14 lies past the end.
  const Case cases[] = {
      {"include 'lib/a-b_c.php';", 10, "lib/a-b_c.php"},
      {"include 'lib/a-b_c.php';", 22, "lib/a-b_c.php"},
      {"include 'lib/a-b_c.php';", 23, ""},  // on the closing quote
      {"require x.php", 14, ""},             // just after the name at the line's end
      {"require x.php", 13, "x.php"},
      {"C:\\web\\ø.inc", 1, "C:\\web\\ø.inc"},
      {"a é b", 3, ""},
      {"", 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileNameAtColumn(QString::fromUtf8(c.line), c.column), QString::fromUtf8(c.name)) << c.line;
}

// ---------------------------------------------------------------- commands in the editor

class EditCommandTest : public EditingTest {
protected:
  // Runs `command` on a text with the selection between "[" and "]" (or a
  // caret "|"), checks the result and that one undo restores the text.
  void Check(const char* name, const char* before, const std::function<void(TEditMemo&)>& command,
             const char* after) {
    // Every failure inside Check is reported with the case's name.
    SCOPED_TRACE(name);
    QString text = QString::fromUtf8(before);
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    TEditMemo* editor = nullptr;
    // "]" is removed before "[" so open still points at the right place; close then moves back by
    // one, hence close - 1.
    if (open >= 0 && close > open) {
      text.remove(close, 1);
      text.remove(open, 1);
      editor = Open(text, TSyntaxItem::None)->EditMemo();
      // setSelection counts each line break as two characters, so one is added for every "\n"
      // before each end; "x [ABC\nDEF] y" gives open 2, close 10 and a selection of 2 to 10 over
      // "ABC", the break and "DEF".
      const int breaksBefore = int(text.left(open).count(QLatin1Char('\n')));
      const int breaksIn = int(text.mid(open, close - 1 - open).count(QLatin1Char('\n')));
      editor->setSelection(int(open) + breaksBefore, int(close - 1) + breaksBefore + breaksIn);
    } else {
      // Open gets the text with its "|"; the bar is dropped here only from the copy that undo must
      // bring back.
      editor = Open(text, TSyntaxItem::None)->EditMemo();
      text.remove(QLatin1Char('|'));
    }
    command(*editor);
    EXPECT_EQ(Shown(editor), QString::fromUtf8(after));
    // After the command no selection may remain, and a single undo must restore the text with
    // nothing left to undo, so each command is one undo step.
    EXPECT_FALSE(editor->selAvail());
    editor->undo();
    EXPECT_EQ(editor->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), text);
    EXPECT_FALSE(editor->canUndo());
  }
};

TEST_F(EditCommandTest, CaseAndCapitalize) {
  // Upper and lower case keep the caret where the command leaves it and capitalize moves it to the
  // end; in these cases both end up after the converted text.
  auto upper = [](TEditMemo& e) { ConvertSelection(e, UpperCaseText, TCaretAfter::Kept); };
  auto lower = [](TEditMemo& e) { ConvertSelection(e, LowerCaseText, TCaretAfter::Kept); };
  auto capitalize = [](TEditMemo& e) { ConvertSelection(e, CapitalizeText, TCaretAfter::AtEnd); };
  Check("lowercase keeps the caret", "x [ABC\nDEF] y", lower, "x abc\ndef| y");
  Check("uppercase of Unicode text", "[æble é]", upper, "ÆBLE É|");
  // "größe" becomes the six letters of "GRÖSSE", and the caret follows to the end of the longer
  // text.
  Check("uppercase that lengthens the text", "[größe] x", upper, "GRÖSSE| x");
  Check("capitalize", "a [mcdonald's o'neil] b", capitalize, "a Mcdonald's O'neil| b");
  // The document conversion keeps the caret at its column and converts every line.
  Check("capitalize a document", "HELLO w|ORLD\nsecond", [](TEditMemo& e) { ConvertDocument(e, CapitalizeText); },
        "Hello W|orld\nSecond");
}

TEST_F(EditCommandTest, ConversionsKeepMarksOnTheirLines) {
  TMainChildForm* form = Open(QStringLiteral("ONE\nTWO\nTHREE"), TSyntaxItem::None);
  TEditMemo* editor = form->EditMemo();
  editor->setBookmark(1, {1, 2});
  editor->addMark(3, kMarkImageResult);
  ConvertDocument(*editor, LowerCaseText);
  EXPECT_EQ(editor->text(), QStringLiteral("one\r\ntwo\r\nthree"));
  EXPECT_EQ(editor->bookmark(1)->line, 2);
  EXPECT_EQ(editor->marks().last().line, 3);
}

TEST_F(EditCommandTest, Comments) {
  // The line comment starts at the selection's column on its first line and at column 1 on the
  // lines after it.
  Check("line comment from the selection's column", "abcd[efg\nhij]\nk", CommentLines, "abcd//efg\n//hij|\nk");
  Check("whole lines keep the line after them", "[a\nb\n]c", CommentLines, "//a\n//b\n|c");
  Check("line comment without a selection", "ab|c", CommentLines, "ab//|c");
  Check("block comment", "[a\n\nb]", [](TEditMemo& e) { CommentBlock(e); }, "/**\n* a\n\n* b\n*/|");
  Check("block comment of whole lines", "[a\n]b", [](TEditMemo& e) { CommentBlock(e); }, "/**\n* a\n*/|\nb");
  // With nothing selected the block is inserted at the caret, which ends up on its empty middle
  // line.
  Check("empty block comment", "x|", [](TEditMemo& e) { CommentBlock(e); }, "x/**\n* |\n*/");
  // A line holding only "/" is left as it is.
  Check("uncomment", "[  // a\n/\n\t//b]\nc", UncommentLines, "   a\n/\n\tb|\nc");
  Check("uncomment to the middle of a line", "[//a\n//b]c", UncommentLines, "a\nb|c");
}

TEST_F(EditCommandTest, InsertedBreaksAreTheDocumentsOwn) {
  // The document keeps Unix breaks, so the inserted block must use "\n" in documentText rather
  // than "\r\n".
  TEditMemo* editor = Open(QStringLiteral("a\nb|"), TSyntaxItem::None)->EditMemo();
  ASSERT_EQ(editor->lineBreakFormat(), lbfUnix);
  editor->selectAll();
  CommentBlock(*editor);
  EXPECT_EQ(editor->documentText(), QStringLiteral("/**\n* a\n* b\n*/"));
}

TEST_F(EditCommandTest, LinesAndIndentation) {
  // The caret stays after the "b" of the kept line; text of blanks only leaves an empty document.
  Check("remove empty lines", "a\n\n  \nb|c\n\t\n", RemoveEmptyLines, "a\nb|c");
  Check("remove empty lines of blanks only", " \n\t\n|", RemoveEmptyLines, "|");

  struct Case {
    const char* name;
    const char* before;
    std::function<void(TEditMemo&)> command;
    const char* after;
  };
  // Characters 0 to 6 cover "a", "b" and their two-character breaks, ending at the start of "c",
  // so that line is not indented.
  const Case cases[] = {
      {"indent the selected lines", "a\nb\nc", [](TEditMemo& e) { e.setSelection(0, 6); IndentLines(e, "\t"); },
       "\ta\n\tb\nc"},
      {"indent the caret's line", "a\nb", [](TEditMemo& e) { e.setCaretXY({1, 2}); IndentLines(e, "  "); }, "a\n  b"},
      {"unindent tabs and spaces", "\ta\n      b\n c", [](TEditMemo& e) { e.selectAll(); UnindentLines(e, 4); },
       "a\n  b\nc"},
  };
  // Unlike Check these texts have no caret mark, and only the restored text is checked after the
  // undo.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEditMemo* editor = Open(QString::fromUtf8(c.before), TSyntaxItem::None)->EditMemo();
    c.command(*editor);
    EXPECT_EQ(editor->text().replace("\r\n", "\n"), QString::fromUtf8(c.after));
    editor->undo();
    EXPECT_EQ(editor->text().replace("\r\n", "\n"), QString::fromUtf8(c.before));
  }
}

// ---------------------------------------------------------------- templates

TEST(Templates, ParseTheListForm) {
  // Lines before the first "[" header are ignored; a header is "[name | description]" and the
  // lines up to the next header, without the empty line after the header, join with "\r\n" as its
  // text.
  const TCodeTemplateList parsed = ParseTemplateList({"ignored", "[for | loop]", "", "for (|) {", "}", "[x |]", "[y  |  ]"});
  ASSERT_EQ(parsed.size(), 3);
  EXPECT_EQ(parsed[0].name, QStringLiteral("for"));
  EXPECT_EQ(parsed[0].description, QStringLiteral("loop"));
  EXPECT_EQ(parsed[0].text, QStringLiteral("for (|) {\r\n}"));
  EXPECT_EQ(parsed[1].name, QStringLiteral("x"));
  // A header with nothing after it gives an empty text, and blanks around the bar are trimmed,
  // leaving "[y  |  ]" without a description.
  EXPECT_EQ(parsed[1].text, QString());
  EXPECT_EQ(parsed[2].description, QString());
}

TEST(Templates, TokenLeftOfTheCaret) {
  // The token runs back from just before the column to a blank or one of these characters, which
  // are not part of it.
  const QString ends = QStringLiteral("()[]{}.");
  // "x = <ta" has 7 characters, so column 8 is its end; "<" is not a stop and stays in the token.
  EXPECT_EQ(TemplateTokenAt(QStringLiteral("x = <ta"), 8, ends), QStringLiteral("<ta"));
  EXPECT_EQ(TemplateTokenAt(QStringLiteral("obj.forea"), 10, ends), QStringLiteral("forea"));
  EXPECT_EQ(TemplateTokenAt(QStringLiteral("  fore"), 7, ends), QStringLiteral("fore"));
  // Column 3 in "fore" takes only the two characters before it, and column 4 in "ab" is past the
  // end, which gives an empty token.
  EXPECT_EQ(TemplateTokenAt(QStringLiteral("fore"), 3, ends), QStringLiteral("fo"));
  EXPECT_EQ(TemplateTokenAt(QStringLiteral("ab"), 4, ends), QString());
}

class TemplateTest : public EditingTest {
protected:
  // Both "dup" entries exist to show that the later one is used, and "plain" has no "|" to place
  // the caret.
  const TCodeTemplateList templates = {
      {QStringLiteral("for"), {}, QStringLiteral("for (|;;) {\r\n}")},
      {QStringLiteral("foreach"), {}, QStringLiteral("foreach (| as $v) {\r\n\t\r\n}")},
      {QStringLiteral("<table"), {}, QStringLiteral("<table>|</table>")},
      {QStringLiteral("if"), {}, QStringLiteral("if (|) {\r\n}")},
      {QStringLiteral("dup"), {}, QStringLiteral("first")},
      {QStringLiteral("dup"), {}, QStringLiteral("second")},
      {QStringLiteral("plain"), {}, QStringLiteral("\r\nno caret")},
      {QStringLiteral("while"), {}, QStringLiteral("while (|) {\r\n\r\n}")},
  };
};

TEST_F(TemplateTest, CtrlJExpandsTheWordLeftOfTheCaret) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  // A token expands when it equals a name or is the start of just one name; "fo" begins both "for"
  // and "foreach" and stays as typed.
  const Case cases[] = {
      {"the only name beginning so", "<?php fore|", "<?php foreach (| as $v) {\n\t\n}"},
      {"an equal name wins", "for|", "for (|;;) {\n}"},
      {"two names begin so", "x fo|", "x fo|"},
      {"a tag template", "x = <ta|", "x = <table>|</table>"},
      {"a full stop ends the word", "obj.forea|", "obj.foreach (| as $v) {\n\t\n}"},
      {"the line's own indentation", "    if|", "    if (|) {\n    }"},
      {"tabs stay tabs, the body one step in", "\t\twhile|", "\t\twhile (|) {\n\t\t\t\n\t\t}"},
      {"the line's indentation, not the word's column", "\tx = if|", "\tx = if (|) {\n\t}"},
      {"the later of equal names", "dup|", "second|"},
      {"no bar: caret after the text", "plain|", "no caret|"},
      {"unknown word", "zzz|", "zzz|"},
  };
  // The windows take the templates with the settings.
  services.documentSettings.codeTemplates = templates;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainChildForm* form = Open(QString::fromUtf8(c.before), TSyntaxItem::None);
    TEditMemo* editor = form->EditMemo();
    const QString original = editor->text();
    QTest::keyClick(editor->scintilla(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(Shown(editor), QString::fromUtf8(c.after));
    // When Ctrl+J changed the text, a single undo must restore it.
    if (editor->text() != original) {
      editor->undo();
      EXPECT_EQ(editor->text(), original);
    }
  }
}

TEST_F(TemplateTest, ReadOnlyNeverExpands) {
  TMainChildForm* form = Open(QStringLiteral("for|"), TSyntaxItem::None);
  // The form's expander has the templates, yet a read-only editor is left as it was.
  form->Templates()->SetTemplates(templates);
  form->EditMemo()->setReadOnly(true);
  QTest::keyClick(form->EditMemo()->scintilla(), Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(Shown(form->EditMemo()), QStringLiteral("for|"));
}

TEST_F(TemplateTest, EditorsAttachAndLeave) {
  TCodeTemplateExpander expander;
  expander.SetTemplates(templates);
  TMainChildForm* a = Open(QStringLiteral("for|"), TSyntaxItem::None);
  TMainChildForm* b = Open(QStringLiteral("if|"), TSyntaxItem::None);
  // Both forms' own expanders let go of their editors, so Ctrl+J in them is handled only by the
  // local expander.
  a->Templates()->RemoveEditor(a->EditMemo());
  b->Templates()->SetEditor(nullptr);
  expander.SetEditor(a->EditMemo());
  expander.AddEditor(b->EditMemo());
  // SetEditor and AddEditor together give the expander two editors; SetEditor(nullptr) drops a
  // again.
  EXPECT_EQ(expander.Editors().size(), 2);
  QTest::keyClick(b->EditMemo()->scintilla(), Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(Shown(b->EditMemo()), QStringLiteral("if (|) {\n}"));
  expander.SetEditor(nullptr);  // detaches a
  QTest::keyClick(a->EditMemo()->scintilla(), Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(Shown(a->EditMemo()), QStringLiteral("for|"));
  // b is taken out of the open documents before it is deleted, and its editor leaves the
  // expander's list when it is destroyed.
  services.documents.removeOne(b);
  delete b;
  EXPECT_TRUE(expander.Editors().isEmpty());
}

// The status line names a web attribute as the colour files do, as it names
// a generic lexer's.
TEST_F(EditingTest, TheStatusNamesTheWebAttributeAtTheCaret) {
  TMainChildForm* form = Open(QStringLiteral("<p>x</p><?php // no|te\n"));
  // SCI_COLOURISE from 0 to -1 styles the whole document at once, so the style at the caret is
  // known when the status is read.
  form->EditMemo()->scintilla()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
  EXPECT_EQ(form->Status().attribute, "PHP: Comment");
  form->EditMemo()->setCaretXY({2, 1});
  EXPECT_EQ(form->Status().attribute, "HTML: Tag name");
}

}  // namespace
