// Matching brackets and tags, and the language at a position.

#include "lexer/tools/lexDump.h"
#include "lexer/webLexMatch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kx::lexer;

namespace {

// Bundles what a lookup needs: an engine, a highlighter of the given class bound to that engine,
// and the split text held by TWebLexTextLines. The lines are built with a clone that is taken only
// after the engine and any HTML version have been set on the highlighter.
struct Doc {
    TWebLexEngine engine;
    std::unique_ptr<TWebLexBase> h;
    std::unique_ptr<TWebLexTextLines> lines;

    // An htmlVersion of -1 or below keeps the engine's options; any other value is cast to
    // TWebLexHtmlVersion and set on the highlighter itself.
    Doc(TWebLexClass cls, std::string_view utf8, int htmlVersion = -1)
    {
        h = MakeWebLexHighlighter(cls);
        h->SetEngine(&engine);
        if (htmlVersion >= 0) {
            // Engine options are switched off first, and only then is the highlighter's own HTML
            // version set.
            h->OptionsBase().SetUseEngineOptions(false);
            h->OptionsBase().SetHtmlVersion(static_cast<TWebLexHtmlVersion>(htmlVersion));
        }
        auto search = CloneWebLexHighlighter(*h);
        lines = std::make_unique<TWebLexTextLines>(*search, dump::SplitLines(dump::DecodeUtf8(utf8)));
    }
};

const int kSym = wtkPhpSymbol;
// Each pair counts only when its token has kind wtkPhpSymbol, so a brace inside a PHP string is
// not a pair token.
const std::vector<TSynTokenMatch> kBrackets = {{u"{", u"}", kSym}, {u"(", u")", kSym}, {u"[", u"]", kSym}};

// pos, open and close are {column, line}, both 1-based. From the cases below, result is 2 for a
// partner found forward and -2 for one found backward. It is 1 for an opener left unmatched, -1
// for a closer left unmatched, and 0 when the position is on no pair token.
struct TokenCase {
    const char* name;
    const char* text;
    TSynPoint pos;
    int result;
    TSynPoint open;   // {0,0}: not filled
    TSynPoint close;
};

class MatchToken : public ::testing::TestWithParam<TokenCase> {};

TEST_P(MatchToken, FindsPartner)
{
    const TokenCase& c = GetParam();
    Doc d(TWebLexClass::PhpPlain, c.text);
    TSynTokenMatched m;
    EXPECT_EQ(GetMatchingTokenEx(*d.h, *d.lines, c.pos, kBrackets, m), c.result);
    EXPECT_EQ(m.OpenTokenPos, c.open);
    EXPECT_EQ(m.CloseTokenPos, c.close);
}

INSTANTIATE_TEST_SUITE_P(
    Brackets, MatchToken,
    ::testing::Values(
        TokenCase{"OtherPairsDoNotCount", "{ ( } )", {1, 1}, 2, {1, 1}, {5, 1}},
        TokenCase{"CaretJustAfterCloser", "f(a);", {5, 1}, -2, {2, 1}, {4, 1}},
        TokenCase{"BalancedLineInBetweenSkipped", "{\n$a;\n{ }\n}", {1, 4}, -2, {1, 1}, {1, 4}},
        TokenCase{"OpenerAfterCloserOnLineAbove", "} {\n}", {1, 2}, -2, {3, 1}, {1, 2}},
        TokenCase{"NestedForward", "{ { } { { } } }", {1, 1}, 2, {1, 1}, {15, 1}},
        TokenCase{"NestedBackwardOverLines", "{\n  {\n  }\n  { x(); }\n}", {1, 5}, -2, {1, 1}, {1, 5}},
        TokenCase{"WaitingClosersOnLineAbove", "{ {\n} }\n}", {1, 3}, -1, {0, 0}, {1, 3}},
        TokenCase{"UnmatchedOpener", "{\n$a = 1;\n", {1, 1}, 1, {1, 1}, {0, 0}},
        TokenCase{"UnmatchedCloser", "$a;\n)", {1, 2}, -1, {0, 0}, {1, 2}},
        TokenCase{"BraceInStringIsNoPairToken", "'{'", {2, 1}, 0, {0, 0}, {0, 0}},
        TokenCase{"BracesInStringsDoNotCount", "{ '}' }", {1, 1}, 2, {1, 1}, {7, 1}},
        TokenCase{"PastLineEnd", "{}", {9, 1}, 0, {0, 0}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The lowercase pair texts match "IF" and "ENDIF", while the uppercase ones give 0. Tokens are
// therefore lowered before they are compared, so pair texts must be written in lowercase.
// OpenToken and CloseToken come back as written in the text.
TEST(MatchToken, PairTextsCompareLoweredTokens)
{
    Doc d(TWebLexClass::PhpPlain, "IF (x) ENDIF;");
    const std::vector<TSynTokenMatch> words = {{u"if", u"endif", wtkPhpKeyword}};
    TSynTokenMatched m;
    EXPECT_EQ(GetMatchingToken(*d.h, *d.lines, {1, 1}, words, m), 2);
    EXPECT_EQ(m.OpenToken, u"IF");
    EXPECT_EQ(m.CloseToken, u"ENDIF");
    EXPECT_EQ(m.TokenKind, wtkPhpKeyword);
    EXPECT_NE(m.TokenAttri, nullptr);
    const std::vector<TSynTokenMatch> upper = {{u"IF", u"ENDIF", wtkPhpKeyword}};
    TSynTokenMatched none;
    EXPECT_EQ(GetMatchingToken(*d.h, *d.lines, {1, 1}, upper, none), 0);
}

TEST(MatchToken, AcrossLanguageSwitches)
{
    // The braces of one PHP block pair up across the markup between blocks.
    Doc d(TWebLexClass::Html, "<?php if ($a) { ?>\n<p>text</p>\n<?php } ?>\n");
    TSynTokenMatched m;
    EXPECT_EQ(GetMatchingToken(*d.h, *d.lines, {15, 1}, kBrackets, m), 2);
    EXPECT_EQ(m.CloseTokenPos, (TSynPoint{7, 3}));
    TSynTokenMatched back;
    EXPECT_EQ(GetMatchingToken(*d.h, *d.lines, {7, 3}, kBrackets, back), -2);
    EXPECT_EQ(back.OpenTokenPos, (TSynPoint{15, 1}));
}

TEST(MatchToken, SearchGivesUpAfterTheLineBound)
{
    std::string text = "{\n";
    for (int i = 0; i < 50; ++i)
        text += "$a;\n";
    text += "}\n";
    Doc d(TWebLexClass::PhpPlain, text);
    TSynTokenMatched m;
    EXPECT_EQ(GetMatchingToken(*d.h, *d.lines, {1, 1}, kBrackets, m, 51), 2);
    EXPECT_EQ(GetMatchingToken(*d.h, *d.lines, {1, 1}, kBrackets, m, 50), 1);
    EXPECT_EQ(GetMatchingToken(*d.h, *d.lines, {1, 52}, kBrackets, m, 51), -2);
    EXPECT_EQ(GetMatchingToken(*d.h, *d.lines, {1, 52}, kBrackets, m, 50), -1);
}

// htmlVersion goes to Doc, which casts it to TWebLexHtmlVersion. pos, open and close point at the
// tag name, just after "<" or "</".
struct TagCase {
    const char* name;
    const char* text;
    int htmlVersion;
    TSynPoint pos;
    int result;
    TSynPoint open;
    TSynPoint close;
};

class MatchTag : public ::testing::TestWithParam<TagCase> {};

TEST_P(MatchTag, FindsPartner)
{
    const TagCase& c = GetParam();
    Doc d(TWebLexClass::Html, c.text, c.htmlVersion);
    TSynTokenMatched m;
    EXPECT_EQ(GetMatchingTagEx(*d.h, *d.lines, c.pos, m), c.result);
    EXPECT_EQ(m.OpenTokenPos, c.open);
    EXPECT_EQ(m.CloseTokenPos, c.close);
}

// In OuterOpening, "<div><div></div></div>" has its names at columns 2 and 7, and the closing
// names at 13 and 19. The outer name at column 2 pairs with 19, and the inner closer at 13 pairs
// back with 7. SelfClosedScript still fills open while returning 0.
INSTANTIATE_TEST_SUITE_P(
    Tags, MatchTag,
    ::testing::Values(
        TagCase{"OuterOpening", "<div><div></div></div>", 4, {2, 1}, 2, {2, 1}, {19, 1}},
        TagCase{"InnerClosing", "<div><div></div></div>", 4, {13, 1}, -2, {7, 1}, {13, 1}},
        TagCase{"CaretOnGreaterThan", "<div></div>", 4, {5, 1}, 2, {2, 1}, {8, 1}},
        TagCase{"EmptyElement", "<br>", 1, {2, 1}, 0, {0, 0}, {0, 0}},
        TagCase{"UnclosedParagraph", "<p>text\nmore", 1, {2, 1}, 1, {2, 1}, {0, 0}},
        TagCase{"CaseInsensitiveInHtml", "<DIV>\n</div>", 1, {2, 1}, 2, {2, 1}, {3, 2}},
        TagCase{"SelfClosedScript", "<script src=\"a.js\" />", 3, {2, 1}, 0, {2, 1}, {0, 0}},
        TagCase{"ScriptWithEnd", "<script>\nvar a = '</p>';\n</script>", 3, {2, 1}, 2, {2, 1}, {3, 3}},
        TagCase{"DivOverLinesForward", "<div>\n<p>a</p>\n<div>\n</div>\n</div>", 4, {2, 1}, 2, {2, 1}, {3, 5}},
        TagCase{"DivOverLinesBackward", "<div>\n<p>a</p>\n<div>\n</div>\n</div>", 4, {3, 5}, -2, {2, 1}, {3, 5}},
        // A script start tag running onto the next line still opens the element.
        TagCase{"ScriptStartTagOverTwoLines", "<script type=\"x\"\n  src=\"b\">var a;</script>", 3, {19, 2}, -2,
                {2, 1}, {19, 2}},
        TagCase{"SelfClosedScriptSkippedBackward",
                "<script>\n</script>\n<script>a();\n<script src=\"x\" />\n</script>", 3, {3, 5}, -2, {2, 3}, {3, 5}},
        TagCase{"UnmatchedClosing", "text</div>", 4, {7, 1}, -1, {0, 0}, {7, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Tag matching needs a markup highlighter, so a CSS one gives 0.
TEST(MatchTag, NeedsAMarkupHighlighter)
{
    Doc d(TWebLexClass::Css, "div { color: red }");
    TSynTokenMatched m;
    EXPECT_EQ(GetMatchingTag(*d.h, *d.lines, {1, 1}, m), 0);
}

// Even well-nested XML tags give 0.
TEST(MatchTag, XmlTagsHaveNoIdsAndNeverMatch)
{
    Doc d(TWebLexClass::Xml, "<a><b></b></a>");
    TSynTokenMatched m;
    EXPECT_EQ(GetMatchingTag(*d.h, *d.lines, {2, 1}, m), 0);
}

TEST(TypesAtPoint, LanguageAtThePosition)
{
    Doc d(TWebLexClass::Html,
          "<p>text</p>\n"
          "<style>\n"
          "p { color: <?php echo $c; ?>; }\n"
          "</style>\n"
          "<script>\n"
          "var a = 1;\n"
          "</script>\n");
    // Single-language bits are made with HighlighterTypeBit; whtPhpTypes is used as it stands.
    const TWebLexHighlighterTypes markup = HighlighterTypeBit(whtMarkup);
    const TWebLexHighlighterTypes css = HighlighterTypeBit(whtCss);
    const TWebLexHighlighterTypes es = HighlighterTypeBit(whtEs);
    struct Row {
        TSynPoint pos;
        TWebLexHighlighterTypes types;
    } rows[] = {
        {{5, 1}, markup}, {{3, 3}, css}, {{22, 3}, whtPhpTypes}, {{5, 6}, es}, {{1, 3}, css}, {{3, 4}, markup},
    };
    for (const Row& r : rows)
        EXPECT_EQ(GetHighlighterTypesAtPoint(*d.h, *d.lines, r.pos), r.types) << r.pos.X << ":" << r.pos.Y;
}

}  // namespace
