// Matching brackets and tags in a real editor: what typing does (closers,
// typing over, end tags, brace indentation) key by key, which pair lights up
// and in which colour, and jumping and selecting to the partner.

#include "documents/bracematch.h"
#include "editingfixture.h"

namespace {

using kxtest::EditingTest;

// One key and the text after it ("|" the caret).
struct Step {
  const char* keys;
  const char* after;
};

// syntax picks the highlighter the document opens with. The cases show that it decides the rules:
// markup takes brackets and quotes as typed, while PHP code and plain text close them.
struct TypingCase {
  const char* name;
  TSyntaxItem syntax;
  const char* before;
  std::vector<Step> steps;
};

// An empty subclass, so the typing tests get a suite name of their own.
class BraceTypingTest : public EditingTest {};

TEST_F(BraceTypingTest, KeysAndTheTextAfterEach) {
  // The steps of one case run in order on the same editor. In "typing over the closer", for
  // example, the first ) types over the inserted closer, and the second ) finds none left and is
  // inserted.
  const TypingCase cases[] = {
      {"parenthesis in a PHP string closes", TSyntaxItem::Multi, "<?php $a = \"x|\"; ?>",
       {{"(", "<?php $a = \"x(|)\"; ?>"}, {"y", "<?php $a = \"x(y|)\"; ?>"}, {")", "<?php $a = \"x(y)|\"; ?>"}}},
      {"quote before an existing quote is one quote", TSyntaxItem::Multi, "<?php echo |\"abc\"; ?>",
       {{"\"", "<?php echo \"|\"abc\"; ?>"}}},
      {"quote inside a double-quoted string is one quote", TSyntaxItem::Multi, "<?php $a = \"a|b\"; ?>",
       {{"\"", "<?php $a = \"a\"|b\"; ?>"}}},
      {"quote inside a backtick string closes", TSyntaxItem::Multi, "<?php $a = `ls |",
       {{"\"", "<?php $a = `ls \"|\""}}},
      {"quotes in PHP code close", TSyntaxItem::PHP, "<?php $a = |",
       {{"'", "<?php $a = '|'"}, {"b", "<?php $a = 'b|'"}}},
      {"typing over the closer", TSyntaxItem::Multi, "<?php foo|",
       {{"(", "<?php foo(|)"}, {"$", "<?php foo($|)"}, {")", "<?php foo($)|"}, {")", "<?php foo($))|"}}},
      {"brackets and braces", TSyntaxItem::Multi, "<?php $a|",
       {{"[", "<?php $a[|]"}, {"]", "<?php $a[]|"}, {"{", "<?php $a[]{|}"}, {"}", "<?php $a[]{}|"}}},
      {"div closes itself", TSyntaxItem::HTML, "<p><div|</p>", {{">", "<p><div>|</div></p>"}}},
      {"br has no end tag", TSyntaxItem::HTML, "<br|", {{">", "<br>|"}}},
      {"an unknown tag always gets one", TSyntaxItem::Multi, "<blink2|", {{">", "<blink2>|</blink2>"}}},
      {"a closing tag gets none", TSyntaxItem::HTML, "<div>x</div|", {{">", "<div>x</div>|"}}},
      {"markup takes brackets and quotes as typed", TSyntaxItem::HTML, "<p |",
       {{"(", "<p (|"}, {"\"", "<p (\"|"}}},
      {"script in a page closes brackets", TSyntaxItem::HTML, "<script>f|</script>",
       {{"(", "<script>f(|)</script>"}}},
      {"brace then Enter puts the closer on its own line", TSyntaxItem::Multi, "<?php if ($a) |",
       {{"{", "<?php if ($a) {|}"}, {"\n", "<?php if ($a) {\n\t|\n}"}}},
      {"Enter after a brace and a blank indents", TSyntaxItem::Multi, "<?php if ($a) { |",
       {{"\n", "<?php if ($a) { \n\t|"}}},
      {"Enter after a brace and a comment does not", TSyntaxItem::Multi, "<?php if ($a) { // c|",
       {{"\n", "<?php if ($a) { // c\n|"}}},
      {"plain text closes and types over by character", TSyntaxItem::None, "a|",
       {{"(", "a(|)"}, {")", "a()|"}, {"\"", "a()\"|\""}, {"\"", "a()\"\"|"}}},
      {"a typed string types over its closing quote", TSyntaxItem::Multi, "<?php $s = |",
       {{"\"", "<?php $s = \"|\""}, {"abc", "<?php $s = \"abc|\""}, {"\"", "<?php $s = \"abc\"|"},
        {";", "<?php $s = \"abc\";|"}}},
      {"and so does a single-quoted one", TSyntaxItem::Multi, "<?php echo |",
       {{"'", "<?php echo '|'"}, {"hi", "<?php echo 'hi|'"}, {"'", "<?php echo 'hi'|"}}},
      {"a quote the user typed is not typed over", TSyntaxItem::Multi, "<?php $a = \"abc|\"; ?>",
       {{"\"", "<?php $a = \"abc\"|\"; ?>"}}},
      {"nor is the other quote", TSyntaxItem::Multi, "<?php $a = |",
       {{"'", "<?php $a = '|'"}, {"\"", "<?php $a = '\"|'"}, {"'", "<?php $a = '\"'|"}}},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens a new document, so no caret or closer state carries over from the case
    // before.
    TEditMemo* editor = Open(QString::fromUtf8(c.before), c.syntax)->EditMemo();
    for (const Step& step : c.steps) {
      Type(editor, QString::fromUtf8(step.keys));
      EXPECT_EQ(Shown(editor), QString::fromUtf8(step.after)) << "after " << step.keys;
    }
  }
}

// With these three off, ( gets no closer while [ still gets its ]. Enter moves ] to the next line
// without adding indentation, and div gets no end tag.
TEST_F(BraceTypingTest, SettingsTurnClosingOff) {
  services.documentSettings.autoCloseParentheses = false;
  services.documentSettings.autoCloseTags = false;
  services.documentSettings.autoIndentBrackets = false;
  TEditMemo* php = Open(QStringLiteral("<?php f| {"))->EditMemo();
  Type(php, QStringLiteral("([\n"));
  EXPECT_EQ(Shown(php), QStringLiteral("<?php f([\n|] {"));
  TEditMemo* html = Open(QStringLiteral("<div|"), TSyntaxItem::HTML)->EditMemo();
  Type(html, QStringLiteral(">"));
  EXPECT_EQ(Shown(html), QStringLiteral("<div>|"));

  // Restores the defaults first, so only autoCloseBrackets is off, and that alone stops closers
  // for parentheses, both quotes and braces.
  services.documentSettings = {};
  services.documentSettings.autoCloseBrackets = false;
  TEditMemo* off = Open(QStringLiteral("<?php |"))->EditMemo();
  Type(off, QStringLiteral("(\"'{"));
  EXPECT_EQ(Shown(off), QStringLiteral("<?php (\"'{|"));
}

// A custom element's name runs past its hyphens; being no HTML element, it
// always gets its end tag, even when its first part names an empty one.
TEST_F(BraceTypingTest, HyphenatedTagNamesCloseWhole) {
  // A slash before > suppresses the end tag even for a custom name. The last two cases are plain
  // elements that show the ordinary rules still hold.
  const std::pair<const char*, const char*> cases[] = {
      {"<foo-bar|", "<foo-bar>|</foo-bar>"},
      {"<my-el class=\"a\"|", "<my-el class=\"a\">|</my-el>"},
      {"<br-x|", "<br-x>|</br-x>"},
      {"<x-a.b_c:d2|", "<x-a.b_c:d2>|</x-a.b_c:d2>"},
      {"<p><my-el a=\"1\" b|</p>", "<p><my-el a=\"1\" b>|</my-el></p>"},
      {"<foo-bar/|", "<foo-bar/>|"},
      {"<br|", "<br>|"},
      {"<div|", "<div>|</div>"},
  };
  // Every case runs under both the HTML and the Multi highlighter and must give the same result.
  for (TSyntaxItem syntax : {TSyntaxItem::HTML, TSyntaxItem::Multi}) {
    for (const auto& [before, after] : cases) {
      SCOPED_TRACE(before);
      TEditMemo* editor = Open(QString::fromUtf8(before), syntax)->EditMemo();
      Type(editor, QStringLiteral(">"));
      EXPECT_EQ(Shown(editor), QString::fromUtf8(after));
    }
  }
}

// ---------------------------------------------------------------- highlight

class BraceHighlightTest : public EditingTest {
protected:
  // The ranges of the matched and unmatched looks as "line:column+length".
  static QStringList Ranges(TEditMemo* editor, int indicator) {
    QStringList out;
    for (const auto& [at, length] : editor->indicatorRanges(indicator))
      out << QStringLiteral("%1:%2+%3").arg(at.line).arg(at.column).arg(length);
    return out;
  }
  static QStringList Matched(TMainChildForm* form) {
    // The highlight is updated directly rather than after the pause, so the check needs no
    // waiting.
    form->Braces()->UpdateHighlight();
    return Ranges(form->EditMemo(), TBraceMatcher::kMatchedIndicator);
  }
  static QStringList Unmatched(TMainChildForm* form) {
    form->Braces()->UpdateHighlight();
    return Ranges(form->EditMemo(), TBraceMatcher::kUnmatchedIndicator);
  }
};

TEST_F(BraceHighlightTest, PairsAtTheCaret) {
  struct Case {
    const char* name;
    const char* text;
    QStringList matched, unmatched;
  };
  // Positions count from column 1 and cover only the matched text. In "caret after a bracket", the
  // caret is at 11, just past ), and the pair is ( at 8 and ) at 10, so a bracket just before the
  // caret counts. For an element, the ranges are the two tag names, as in 1:2+3 and 3:3+3.
  const Case cases[] = {
      {"PHP open tag", "<p>\n|<?php echo 1; ?>\n", {"2:1+2", "2:15+2"}, {}},
      {"cdata", "<x>|<![CDATA[ a ]]></x>", {"1:4+9", "1:16+3"}, {}},
      {"element", "<d|iv>\n<b>x</b>\n</div>", {"1:2+3", "3:3+3"}, {}},
      {"caret after a bracket", "<?php f(1)|; ?>", {"1:8+1", "1:10+1"}, {}},
      {"unmatched close", "<?php f(1))|; ?>", {}, {"1:11+1"}},
      {"unmatched open", "<?php f|(1; ?>", {}, {"1:8+1"}},
      {"try and catch", "<?php |try { } catch (E $e) { } ?>", {"1:7+3", "1:15+5"}, {}},
      {"alternative loop", "<?php |while ($a): ?>x<?php endwhile; ?>", {"1:7+5", "1:28+8"}, {}},
      {"if without endif is not shown", "<?php |if ($a) { } ?>", {}, {}},
      {"CSS braces", "<style>p |{ color: red }</style>", {"1:10+1", "1:23+1"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainChildForm* form = Open(QString::fromUtf8(c.text));
    EXPECT_EQ(Matched(form), c.matched);
    EXPECT_EQ(Unmatched(form), c.unmatched);
  }
}

TEST_F(BraceHighlightTest, IfElseOnlyWhenAsked) {
  // if sits at column 7 and else at 25, which are the ranges expected once matchIfElse is set.
  TMainChildForm* form = Open(QStringLiteral("<?php |if ($a): ?>x<?php else: ?>y<?php endif; ?>"));
  EXPECT_TRUE(Matched(form).isEmpty());
  services.documentSettings.matchIfElse = true;
  // The same form is checked again, because Matched updates the highlight again with the changed
  // setting.
  EXPECT_EQ(Matched(form), QStringList({"1:7+2", "1:25+4"}));
}

TEST_F(BraceHighlightTest, NothingWithASelectionOrWhenOff) {
  TMainChildForm* form = Open(QStringLiteral("<?php f|(1); ?>"));
  ASSERT_EQ(Matched(form).size(), 2);
  // A selection hides the pair. Putting the caret back at column 8, before (, clears the
  // selection, so highlightBrackets alone decides the next check.
  form->EditMemo()->setSelection(6, 8);
  EXPECT_TRUE(Matched(form).isEmpty());
  form->EditMemo()->setCaretXY({8, 1});
  services.documentSettings.highlightBrackets = false;
  EXPECT_TRUE(Matched(form).isEmpty());
  services.documentSettings.highlightBrackets = true;
  // With the underline style, the second indicator carries the same ranges as the main one.
  services.documentSettings.bracketStyle = TDocumentSettings::TBracketStyle::Underline;
  form->Braces()->ApplySettings();
  EXPECT_EQ(Ranges(form->EditMemo(), TBraceMatcher::kMatchedSecondIndicator), Matched(form));
}

TEST_F(BraceHighlightTest, FollowsTheCaretAfterAPause) {
  TMainChildForm* form = Open(QStringLiteral("<?php f(1); g(2); ?>"));
  services.window.show();
  form->show();
  TEditMemo* editor = form->EditMemo();
  // Column 14 is before the ( of g(2), giving the pair 14 and 16. Typing x there moves both
  // brackets one column right, to 15 and 17.
  editor->setCaretXY({14, 1});
  QTest::qWait(200);
  EXPECT_EQ(Ranges(editor, TBraceMatcher::kMatchedIndicator), QStringList({"1:14+1", "1:16+1"}));
  Type(editor, QStringLiteral("x"));
  QTest::qWait(200);
  EXPECT_EQ(Ranges(editor, TBraceMatcher::kMatchedIndicator), QStringList({"1:15+1", "1:17+1"}));
  // Column 12 touches no bracket, so the highlight must clear once the pause has passed.
  editor->setCaretXY({12, 1});
  EXPECT_TRUE(QTest::qWaitFor([&] { return Ranges(editor, TBraceMatcher::kMatchedIndicator).isEmpty(); }));
}

// A jump puts the caret just inside the partner: from before ( at column 8 to before ) at column
// 12. For a tag, it lands before the partner's name. A selection covers both partners in full, and
// its text shows a line break as \r\n.
TEST_F(BraceHighlightTest, JumpAndSelect) {
  struct Case {
    const char* name;
    const char* text;
    bool found;
    const char* afterJump;
    const char* selected;
  };
  const Case cases[] = {
      {"bracket forward", "<?php f|(a, b); ?>", true, "<?php f(a, b|); ?>", "(a, b)"},
      {"bracket back", "<?php f(a, b)|; ?>", true, "<?php f|(a, b); ?>", "(a, b)"},
      {"element", "<d|iv>x\n</div>", true, "<div>x\n</|div>", "<div>x\r\n</div>"},
      {"end tag", "<div>x</di|v>", true, "<|div>x</div>", "<div>x</div>"},
      {"try has no jump", "<?php |try { } catch (E $e) { } ?>", false, "<?php |try { } catch (E $e) { } ?>", ""},
      {"no partner", "<?php f|(a; ?>", false, "<?php f|(a; ?>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainChildForm* form = Open(QString::fromUtf8(c.text));
    EXPECT_EQ(form->Braces()->JumpToMatchingBrace(), c.found);
    EXPECT_EQ(Shown(form->EditMemo()), QString::fromUtf8(c.afterJump));
    // The selection is checked on a freshly opened form, so the caret the jump moved cannot affect
    // it.
    TMainChildForm* again = Open(QString::fromUtf8(c.text));
    EXPECT_EQ(again->Braces()->SelectToMatchingBrace(), c.found);
    EXPECT_EQ(again->EditMemo()->selText(), QString::fromUtf8(c.selected));
  }
}

}  // namespace
