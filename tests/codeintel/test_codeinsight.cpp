// The completion providers and the pop-up's key and character handling,
// on an editor in memory: typed text in, text and caret out ("|").

#include "codeintel/codecompletionlist.h"
#include "codeintel/codeinsight.h"
#include "codeintel/codetexteditor.h"
#include "lexer/webLexHighlighter.h"
#include "lexer/webLexMatch.h"

#include <gtest/gtest.h>

#include <memory>

using kx::lexer::TWebLexClass;

namespace {

// Each key is a plain char so one string can mix typed text and list commands; Press reads Enter,
// Escape, Backspace, CtrlLeft and Down as commands only while the list is visible, and otherwise
// sends them to the editor as characters.
constexpr char Enter = '\n';
constexpr char Escape = '\x1b';
constexpr char Backspace = '\b';
// CtrlLeft and Down use control codes that no case's typed text contains, so they never clash with
// characters meant for List.Char.
constexpr char CtrlLeft = '\x02';
constexpr char Down = '\x1f';

// The editor and the pop-up list under test; a provider is prepared on Editor and handed to
// List.Show, and Press then routes keys between the two.
struct Session {
    // The dialect goes to the highlighter's options before any text is set, so the providers
    // prepared later read tags for that dialect.
    explicit Session(TWebLexClass cls, int htmlVersion = 1) : Editor(cls)
    {
        Editor.Highlighter().OptionsBase().SetHtmlVersion(kx::lexer::TWebLexHtmlVersion(htmlVersion));
    }
    // Keys while the list is shown go to it, the others to the editor.
    void Press(const std::string &keys)
    {
        // Visibility is checked again for every character, so a key that closes the list sends the
        // remaining keys to the editor: in "\bp" the backspace closes the list and deletes "<",
        // then "p" is typed, giving "xp|".
        for (char k : keys) {
            if (!List.Visible()) {
                Editor.RunCommand(TCodeEditorCommand::Char, QChar(k));
                continue;
            }
            switch (k) {
            case Enter: List.Key(Qt::Key_Return, Qt::NoModifier); break;
            case Escape: List.Key(Qt::Key_Escape, Qt::NoModifier); break;
            case Backspace: List.Key(Qt::Key_Backspace, Qt::NoModifier); break;
            case CtrlLeft: List.Key(Qt::Key_Left, Qt::ControlModifier); break;
            case Down: List.Key(Qt::Key_Down, Qt::NoModifier); break;
            // Any other character goes to the list, which filters by it or accepts or cancels,
            // depending on the provider's options.
            default: List.Char(QChar(k)); break;
            }
        }
    }
    TCodeTextEditor Editor;
    TCodeCompletionList List;
};

// One table row: Text and Expected mark the caret with "|", Trigger is the character passed to
// Prepare (0 when the list is opened by hand), and Keys are pressed once the list is shown.
struct ProviderCase {
    const char *Name;
    TWebLexClass Class;
    int HtmlVersion;   // 1 HTML 4.01 Transitional, 3 XHTML 1.0 Strict
    const char *Text;
    int Trigger;
    const char *Keys;
    const char *Expected;
    // Rows that leave Options out run with DefaultCompletionOptions.
    TCodeCompletionOptions Options = DefaultCompletionOptions;
};

class ProviderTable : public ::testing::TestWithParam<ProviderCase> {};

TEST_P(ProviderTable, TypedTextGivesTextAndCaret)
{
    const ProviderCase &c = GetParam();
    Session s(c.Class, c.HtmlVersion);
    s.Editor.SetText(QString::fromUtf8(c.Text), true);
    std::unique_ptr<TCodeInsight> provider;
    // CSS rows get the CSS provider; every other class, including Html, gets the HTML one.
    if (c.Class == TWebLexClass::Css)
        provider = std::make_unique<TCodeInsightCss>();
    else
        provider = std::make_unique<TCodeInsightHtml>();
    // Options are set before Prepare because Prepare reads its triggers from them, as
    // TriggersFollowTheirOptions shows.
    provider->Options = c.Options;
    ASSERT_TRUE(provider->Prepare(&s.Editor, c.Trigger));
    s.List.Show(*provider);
    // If Show did not make the list visible, Press would type every key into the editor and the
    // row would test nothing of the list.
    ASSERT_TRUE(s.List.Visible());
    s.Press(c.Keys);
    EXPECT_EQ(s.Editor.TextWithCaret().toStdString(), std::string(c.Expected));
}

// OnlyByEnter sets ccoAcceptOnlyByEnter on top of the defaults; the last row also clears
// ccoSpaceCancel, so "di x" leaves "<di x|" with nothing accepted.
constexpr TCodeCompletionOptions OnlyByEnter = DefaultCompletionOptions | CompletionOptionBit(ccoAcceptOnlyByEnter);

// The lambda at the end names each instantiated test after the row's Name field.
INSTANTIATE_TEST_SUITE_P(
    Providers, ProviderTable,
    ::testing::Values(
        ProviderCase{"OpenTagByEnter", TWebLexClass::Html, 3, "<di|", 0, "\n", "<div>|</div>"},
        ProviderCase{"OpenTagTypedWithGreaterThan", TWebLexClass::Html, 1, "<p>\n<|", '<', "div>", "<p>\n<div>|</div>"},
        ProviderCase{"EmptyElementInXhtml", TWebLexClass::Html, 3, "<|", '<', "br/", "<br />|"},
        ProviderCase{"EmptyElementInHtml", TWebLexClass::Html, 1, "<|", '<', "br>", "<br>|"},
        ProviderCase{"SlashAfterLessThanClosesAndIsTyped", TWebLexClass::Html, 1, "<|", '<', "/", "</|"},
        ProviderCase{"ClosingTag", TWebLexClass::Html, 1, "<div>x</|", '/', "div>", "<div>x</div>|"},
        ProviderCase{"EntityWithOneSemicolon", TWebLexClass::Html, 1, "a &|", '&', "am;", "a &amp;|"},
        ProviderCase{"EntityBeforeSemicolon", TWebLexClass::Html, 1, "a &am|;", 0, "\n", "a &amp|;"},
        ProviderCase{"AttributeQuotesWithCaretInside", TWebLexClass::Html, 1, "<a hr|", 0, "\n", "<a href=\"|\""},
        ProviderCase{"AttributeAfterBlank", TWebLexClass::Html, 1, "<img |", 0, "alt\n", "<img alt=\"|\""},
        // An empty prefix preselects nothing: the first row is chosen by hand.
        ProviderCase{"TemplateLeavesCaretOnMiddleLine", TWebLexClass::Html, 1, "<p>|", 0, "\x1f\n",
                     "<p><?php\n\n|\n\n?>"},
        ProviderCase{"TemplateInPlainText", TWebLexClass::Html, 1, "text |", 0, "\x1b", "text |"},
        ProviderCase{"CssPropertyByEnter", TWebLexClass::Css, 1, "p { col|", 0, "\n", "p { color: |;"},
        ProviderCase{"CssPropertyByColon", TWebLexClass::Css, 1, "p { font-w|", 0, ":", "p { font-weight: |;"},
        ProviderCase{"CssPropertyBeforeColon", TWebLexClass::Css, 1, "p { col|: red }", 0, "\n",
                     "p { color: |red }"},
        ProviderCase{"CssValue", TWebLexClass::Css, 1, "p { color: re|", 0, "\n", "p { color: red|"},
        ProviderCase{"CssSelector", TWebLexClass::Css, 1, "bl|", 0, "\n", "blockquote|"},
        ProviderCase{"SpaceCancelsAndIsTyped", TWebLexClass::Html, 1, "<|", '<', "d ", "<d |"},
        ProviderCase{"BackspaceOnEmptyPrefixClosesAndDeletes", TWebLexClass::Html, 1, "x<|", '<', "\bp", "xp|"},
        ProviderCase{"OnlyByEnterSemicolonClosesWithoutAccepting", TWebLexClass::Html, 1, "&|", '&', "amp;",
                     "&amp;|", OnlyByEnter},
        ProviderCase{"OnlyByEnterBlankTypesWithoutAccepting", TWebLexClass::Html, 1, "<|", '<', "di x", "<di x|",
                     OnlyByEnter & ~CompletionOptionBit(ccoSpaceCancel)}),
    [](const auto &info) { return std::string(info.param.Name); });

// One provider is reused, so this shows that clearing ccoHtmlTriggerTagOpen alone turns the same
// '<' trigger from a cmHtmlOpenTag list into a refusal.
TEST(HtmlProvider, TriggersFollowTheirOptions)
{
    Session s(TWebLexClass::Html);
    TCodeInsightHtml html;
    s.Editor.SetText(QStringLiteral("<|"), true);
    EXPECT_TRUE(html.Prepare(&s.Editor, '<'));
    EXPECT_EQ(html.CompletionMode, cmHtmlOpenTag);
    html.Options &= ~CompletionOptionBit(ccoHtmlTriggerTagOpen);
    EXPECT_FALSE(html.Prepare(&s.Editor, '<'));
    // A timer fire in plain text lists nothing; inside a comment nothing either.
    s.Editor.SetText(QStringLiteral("word|"), true);
    EXPECT_FALSE(html.Prepare(&s.Editor, CompletionTriggerTimer));
    s.Editor.SetText(QStringLiteral("<!-- <|"), true);
    EXPECT_FALSE(html.Prepare(&s.Editor, CompletionTriggerShortcut));
}

// The same provider is prepared against two sessions, and the session's dialect decides the list:
// "di" first matches "dir" in dialect 1 and "div" in dialect 3.
TEST(HtmlProvider, DialectDecidesTheTagList)
{
    Session html401(TWebLexClass::Html, 1), xhtml(TWebLexClass::Html, 3);
    TCodeInsightHtml provider;
    html401.Editor.SetText(QStringLiteral("<di|"), true);
    ASSERT_TRUE(provider.Prepare(&html401.Editor, 0));
    EXPECT_EQ(provider.GetFilteredItemText(0), u"dir");   // not in XHTML Strict
    xhtml.Editor.SetText(QStringLiteral("<di|"), true);
    ASSERT_TRUE(provider.Prepare(&xhtml.Editor, 0));
    EXPECT_EQ(provider.GetFilteredItemText(0), u"div");
    // The row shows the element with its end tag, and its hint opens with "Attributes: ".
    EXPECT_EQ(provider.GetItemDisplay(0), u"<div></div>");
    EXPECT_TRUE(provider.GetItemHint(0).startsWith(u"Attributes: "));
}

// HasEndTag is static and takes a tag name plus a dialect number.
TEST(HtmlProvider, HasEndTagReadsTheTableOfTheDialect)
{
    // Whatever list was shown last.
    EXPECT_TRUE(TCodeInsightHtml::HasEndTag(u"div", 1));
    // Tag names match regardless of case.
    EXPECT_TRUE(TCodeInsightHtml::HasEndTag(u"DIV", 1));
    EXPECT_FALSE(TCodeInsightHtml::HasEndTag(u"br", 3));
    EXPECT_FALSE(TCodeInsightHtml::HasEndTag(u"nosuchtag", 1));
    EXPECT_TRUE(TCodeInsightHtml::HasEndTag(u"card", 8));    // WML
    // The same name gives different answers in different dialects: "card" has an end tag in
    // dialect 8 but is unknown in dialect 1.
    EXPECT_FALSE(TCodeInsightHtml::HasEndTag(u"card", 1));
}

// Ctrl+Left moves the caret back to the start of the word ("<|di"), which leaves an empty prefix,
// so the list shows all of the provider's Count rows.
TEST(CompletionList, CtrlLeftShowsTheUnfilteredListFromTheWordStart)
{
    Session s(TWebLexClass::Html, 3);
    TCodeInsightHtml html;
    s.Editor.SetText(QStringLiteral("<di|"), true);
    ASSERT_TRUE(html.Prepare(&s.Editor, 0));
    s.List.Show(html);
    // Taken before the key, so the larger count afterwards proves the filter was lifted.
    const int filtered = s.List.RowCount();
    s.Press(std::string(1, CtrlLeft));
    EXPECT_EQ(s.Editor.TextWithCaret(), u"<|di");
    EXPECT_GT(s.List.RowCount(), filtered);
    EXPECT_EQ(s.List.RowCount(), html.Count());
}

// With ccoCloseIfEmpty, "qz" matches no tag, so the list closes while the characters are still
// typed, and OnClose fires exactly once.
TEST(CompletionList, CloseIfEmptyAndEveryCloseRaisesOnClose)
{
    Session s(TWebLexClass::Html, 3);
    TCodeInsightHtml html;
    int closed = 0;
    html.OnClose = [&](TCodeInsight *) { ++closed; };
    html.Options |= CompletionOptionBit(ccoCloseIfEmpty);
    s.Editor.SetText(QStringLiteral("<|"), true);
    ASSERT_TRUE(html.Prepare(&s.Editor, '<'));
    s.List.Show(html);
    s.Press("qz");
    EXPECT_FALSE(s.List.Visible());
    EXPECT_EQ(s.Editor.TextWithCaret(), u"<qz|");
    EXPECT_EQ(closed, 1);
    // With the list hidden, Press sends Escape to the editor, so OnClose cannot fire again.
    s.Press(std::string(1, Escape));   // closed already: nothing more
    EXPECT_EQ(closed, 1);
}

// ---------------------------------------------------------------- PHP

class PhpProvider : public ::testing::Test {
protected:
    // The session uses the HTML class; each PHP case opens with "<?php" inside that text.
    PhpProvider() : S(TWebLexClass::Html) {}
    ~PhpProvider() override
    {
        // The provider is cleared before the items it was given are freed, so it never holds freed
        // items.
        Php.Clear();
        for (TCodeItem *item : Owned)
            Items.FreeItem(item);
    }
    // Allocates through the manager and records the item for the destructor to free.
    TCodeItem *Item(const char *name, TCodeItemKind kind)
    {
        TCodeItem *item = Items.NewItem(std::string_view(name), kind);
        Owned.push_back(item);
        return item;
    }
    // Prepares at the caret with these proposals, the list filtered as the
    // code manager would.
    void Open(const char *text, std::initializer_list<TCodeItem *> items, int trigger = 0)
    {
        S.Editor.SetText(QString::fromUtf8(text), true);
        ASSERT_TRUE(Php.Prepare(&S.Editor, trigger));
        const TCodeCompletionContext context = Php.GetCompletionContext();
        // The mode follows the context: an empty chain gives the plain list and any chain gives
        // the member list, so "$this->fo" (chain "this") opens cmPhpMember.
        Php.CompletionMode = context.Chain.isEmpty() ? cmPhp : cmPhpMember;
        for (TCodeItem *item : items)
            Php.Add(item);
        // Filtering uses the context prefix, which keeps the "$" of a variable ("$fo"), and the
        // "$" is what limits the list to variables.
        Php.Filter(context.Prefix);
        S.List.Show(Php);
    }
    TCodeItemManager Items;
    std::vector<TCodeItem *> Owned;
    Session S;
    TCodeInsightPhp Php;
};

// On Enter, the brackets a function gets depend on the text after the caret: "(|)" before the end,
// a comma or a blank; only "(" before a word; no bracket when "(" already follows; and the rest of
// a word under the caret is replaced.
TEST_F(PhpProvider, FunctionAcceptance)
{
    struct Row {
        const char *Text, *Keys, *Expected;
    };
    const Row rows[] = {
        {"<?php str_r|", "\n", "<?php str_replace(|)"},
        {"<?php f(str_r|, 1);", "\n", "<?php f(str_replace(|), 1);"},
        {"<?php str_r|($a);", "\n", "<?php str_replace|($a);"},
        {"<?php str_r|", "(", "<?php str_replace(|"},
        {"<?php $x = str_r|$a", "\n", "<?php $x = str_replace(|$a"},
        {"<?php str_r|eplace($a);", "\n", "<?php str_replace|($a);"},
    };
    TCodeItem *function = Item("str_replace", cikFunction);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Text);
        Open(row.Text, {function});
        // In the row typed with "(", the bracket both accepts and is typed once, giving
        // "str_replace(|".
        S.Press(row.Keys);
        EXPECT_EQ(S.Editor.TextWithCaret().toStdString(), std::string(row.Expected));
    }
}

TEST_F(PhpProvider, VariablesAndMembers)
{
    TCodeItem *variable = Item("foo", cikVariable);
    TCodeItem *function = Item("format", cikFunction);
    Open("<?php $fo|", {variable, function});
    EXPECT_EQ(Php.FilteredCount(), 1);   // "$" lists variables only
    S.Press("\n");
    EXPECT_EQ(S.Editor.TextWithCaret(), u"<?php $foo|");

    Open("<?php fo|", {variable, function});
    ASSERT_EQ(Php.FilteredCount(), 1);   // no variables in a plain list
    EXPECT_EQ(Php.GetFilteredItemText(0), u"format");

    // Member lists do not split by the "$" rule, so both the variable and the function remain, and
    // Enter takes the first row, "foo".
    Open("<?php $this->fo|", {variable, function});
    EXPECT_EQ(Php.CompletionMode, cmPhpMember);
    EXPECT_EQ(Php.FilteredCount(), 2);
    S.Press("\n");
    EXPECT_EQ(S.Editor.TextWithCaret(), u"<?php $this->foo|");
}

// The chain holds the names before the last access symbol, without "$". Text that cannot be named,
// such as a call result or a "$a::" access, gives an empty context. The chain is still found
// across a line break, and inside a double-quoted string the "$fo" still counts as a prefix.
TEST_F(PhpProvider, CompletionContext)
{
    struct Row {
        const char *Text;
        const char *Chain;   // names joined by "."
        const char *Access;
        const char *Prefix;
    };
    const Row rows[] = {
        {"<?php $this->|", "this", "->", ""},
        {"<?php $this->ab|", "this", "->", "ab"},
        {"<?php $a->b->c|", "a.b", "->", "c"},
        {"<?php Foo::|", "Foo", "::", ""},
        {"<?php Foo::ba|", "Foo", "::", "ba"},
        {"<?php $fo|", "", "", "$fo"},
        {"<?php str|", "", "", "str"},
        {"<?php $a->b() + |", "", "", ""},
        {"<?php $a::|", "", "", ""},
        {"<?php\n$obj\n  ->|", "obj", "->", ""},
        {"<?php echo \"x $fo|", "", "", "$fo"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Text);
        S.Editor.SetText(QString::fromUtf8(row.Text), true);
        ASSERT_TRUE(Php.Prepare(&S.Editor, 0));
        const TCodeCompletionContext c = Php.GetCompletionContext();
        // Joined with "." to compare against the row's Chain column.
        EXPECT_EQ(c.Chain.join(u'.').toStdString(), std::string(row.Chain));
        EXPECT_EQ(c.AccessSymbol.toStdString(), std::string(row.Access));
        EXPECT_EQ(c.Prefix.toStdString(), std::string(row.Prefix));
    }
}

TEST_F(PhpProvider, TriggerCharacters)
{
    struct Row {
        const char *Text;
        int Trigger;
        bool Wanted;
    };
    // A trigger counts only in the right place: '>' only as part of "->", a blank only after "new"
    // or "extends" and not after "echo", and a timer never inside a comment or a string.
    const Row rows[] = {
        {"<?php $|", '$', true},         {"<?php $a->|", '>', true},      {"<?php A::|", ':', true},
        {"<?php $a >|", '>', false},     {"<?php new |", ' ', true},      {"<?php extends |", ' ', true},
        {"<?php echo |", ' ', false},    {"<?php // x|", CompletionTriggerTimer, false},
        {"<?php 'st|", CompletionTriggerTimer, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Text);
        S.Editor.SetText(QString::fromUtf8(row.Text), true);
        EXPECT_EQ(Php.Prepare(&S.Editor, row.Trigger), row.Wanted);
    }
    // Once ccoAutoTrigger is cleared, the blank after "new" that was accepted above is refused.
    Php.Options &= ~CompletionOptionBit(ccoAutoTrigger);
    S.Editor.SetText(QStringLiteral("<?php new |"), true);
    EXPECT_FALSE(Php.Prepare(&S.Editor, ' '));
}

// A row's display is the kind, the separator and the signature; ByRef adds "&" before the name,
// and the optional parameter shows in brackets with its default, "[mode = 1]".
TEST_F(PhpProvider, RowsOfTheList)
{
    TCodeItem *function = Item("fetch", cikFunction);
    TCodeItem *param = Items.NewItem(std::string_view("mode"), cikParameter);
    param->Optional = true;
    param->DefaultValue = Items.NewItem(std::string_view("1"), cikDefaultValue);
    function->FirstParam = param;
    function->ByRef = true;
    TCodeItem *keyword = Item("while", cikKeyword);
    Open("<?php |", {function, keyword});
    // The separator character sits between the kind word and the signature in each row's display
    // text.
    const QChar esc(CompletionKindSeparator);
    EXPECT_EQ(Php.GetItemDisplay(0), QStringLiteral("function ") + esc + QStringLiteral("&fetch([mode = 1])"));
    EXPECT_EQ(Php.GetItemDisplay(1), QStringLiteral("keyword ") + esc + QStringLiteral("while"));
    EXPECT_EQ(Php.GetItemImage(0), cciPhpFunction);
}

} // namespace
