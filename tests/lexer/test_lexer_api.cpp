// Engine, options and highlighter behaviour as callers see it.
#include "lexer/tools/lexDump.h"
#include "lexer/webLexHighlighter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace kx::lexer;

namespace {

using Tok = std::pair<int, std::u16string>;

// Tokens of one line as (kind, text).
std::vector<Tok> Lex(TWebLexBase& h, std::u16string_view line, uint32_t range)
{
    std::vector<Tok> out;
    // The range is set before SetLine so the line starts in that state.
    h.SetRange(range);
    for (h.SetLine(line, 0); !h.GetEol(); h.Next())
        out.emplace_back(h.GetTokenKind(), std::u16string(h.GetToken()));
    return out;
}

int KindOf(TWebLexBase& h, std::u16string_view line, std::u16string_view token)
{
    // Gives the kind of the first token with exactly this text, lexed from the reset range, or -1
    // when no token matches.
    for (const Tok& t : Lex(h, line, h.ResetRangeValue()))
        if (t.second == token)
            return t.first;
    return -1;
}

// ---- engine ----

TEST(LexerEngine, AttributesHaveTheirDisplayNamesSortedWithoutCase)
{
    TWebLexEngine engine;
    // 54 attributes, ordered by name without regard to case.
    ASSERT_EQ(engine.AttributeCount(), 54);
    const std::vector<std::string> expected = {
        "Css: Class selector", "Css: Comment", "Css: Error", "Css: Id selector", "Css: Number value",
        "Css: Property", "Css: Ruleset whitespace", "Css: Selector", "Css: Special", "Css: String value",
        "Css: Symbol", "Css: Undefined property", "Css: Undefined selector", "Css: Undefined value",
        "Css: Value", "Css: Whitespace", "Es: Comment", "Es: Error", "Es: Identifier", "Es: Key", "Es: Number",
        "Es: String", "Es: Symbol", "Es: Whitespace", "Global: Inactive", "ML: Comment", "ML: Error",
        "ML: Escaped amps", "ML: Key", "ML: Quoted value", "ML: Symbol", "ML: Tag", "ML: Tag name", "ML: Text",
        "ML: Undefined key", "ML: Undefined tag name", "ML: Value", "ML: Whitespace", "PHP: Comment",
        "PHP: Constant", "PHP: DocComment", "PHP: DocComment Tag", "PHP: Error", "PHP: Function",
        "PHP: Identifier", "PHP: Inline text", "PHP: Keyword", "PHP: Method", "PHP: Number", "PHP: String",
        "PHP: String special", "PHP: Symbol", "PHP: Variable", "PHP: Whitespace"};
    for (int i = 0; i < engine.AttributeCount(); ++i)
        EXPECT_EQ(engine.AttributeAt(i)->Name(), expected[static_cast<size_t>(i)]) << i;
    // Indexes outside 0 to 53 give null.
    EXPECT_EQ(engine.AttributeAt(-1), nullptr);
    EXPECT_EQ(engine.AttributeAt(54), nullptr);
    EXPECT_FALSE(engine.AddAttribute(std::make_unique<TWebLexAttribute>("ML: Tag", "X")));
    // A name already present is refused even in another case, so the count stays at 54.
    EXPECT_FALSE(engine.AddAttribute(std::make_unique<TWebLexAttribute>("ml: tag", "X")));
    EXPECT_EQ(engine.AttributeCount(), 54);
}

TEST(LexerEngine, DefaultsAndKindTable)
{
    TWebLexEngine engine;
    const TWebLexAttribute& tagName = engine.Attr(TWebLexAttrId::MLTagName);
    EXPECT_EQ(tagName.Foreground(), TWebLexColor::rgb(0, 0, 255));
    EXPECT_TRUE(tagName.IsDefault());
    EXPECT_EQ(engine.Attr(TWebLexAttrId::PhpDocComment).Style(), fsBold | fsItalic);
    // wtkEol has no attribute; every kind below it has one.
    EXPECT_EQ(engine.KindAttribute(wtkEol, false), nullptr);
    EXPECT_EQ(engine.KindAttribute(wtkCssWhitespace, false)->Name(), "Css: Whitespace");
    // The second argument picks the ruleset variant for CSS whitespace.
    EXPECT_EQ(engine.KindAttribute(wtkCssWhitespace, true)->Name(), "Css: Ruleset whitespace");
    // The property name can differ from the kind's own prefix: PHP inline text uses a PhpCli
    // property.
    EXPECT_EQ(engine.KindAttribute(wtkPhpInlineText, false)->PropertyName(), "PhpCliInlineTextAttri");
    for (int k = 0; k < wtkEol; ++k)
        EXPECT_NE(engine.KindAttribute(static_cast<TWebLexTokenKind>(k), false), nullptr) << k;
}

TEST(LexerEngine, HereDocDelimitersMatchOnlyTheirOwnText)
{
    EXPECT_EQ(TWebLexEngine::PhpHereDocList().size(), 18u);
    const uint8_t xsl = TWebLexEngine::HereDocIntern("XSL");
    const uint8_t xs = TWebLexEngine::HereDocIntern("XS");
    // Each distinct delimiter gets its own id, and interning the same text again gives back the
    // same id.
    ASSERT_NE(xsl, TWebLexEngine::HereDocUnknownId);
    ASSERT_NE(xs, TWebLexEngine::HereDocUnknownId);
    EXPECT_NE(xsl, xs);
    EXPECT_EQ(TWebLexEngine::HereDocIntern("XSL"), xsl);
    EXPECT_TRUE(TWebLexEngine::HereDocMatches(xsl, "XSL"));
    EXPECT_TRUE(TWebLexEngine::HereDocMatches(xs, "XS"));
    // "HHZ" once ended an "XSL" heredoc: both hash to the same 8 bits.
    for (const char* other : {"HHZ", "XS", "XSLT", "xsl", ""})
        EXPECT_FALSE(TWebLexEngine::HereDocMatches(xsl, other)) << other;
    EXPECT_FALSE(TWebLexEngine::HereDocMatches(xs, "XSL"));
    // Ids not handed out in this process (a range word from elsewhere) match nothing.
    const size_t count = TWebLexEngine::HereDocInternedCount();
    ASSERT_LT(count, 255u);
    // An id equal to the interned count has not been handed out and so matches nothing, nor does
    // the unknown id.
    EXPECT_FALSE(TWebLexEngine::HereDocMatches(static_cast<uint8_t>(count), ""));
    EXPECT_FALSE(TWebLexEngine::HereDocMatches(TWebLexEngine::HereDocUnknownId, ""));
}

TEST(LexerEngine, AttributeChangeRepaintsEveryAttachedHighlighter)
{
    TWebLexEngine engine;
    TWebLexHtmlSyn a;
    TWebLexCssSyn b;
    int repaintsA = 0, repaintsB = 0;
    a.SetEngine(&engine);
    b.SetEngine(&engine);
    a.SetOnChange([&] { ++repaintsA; });
    b.SetOnChange([&] { ++repaintsB; });
    // One attribute change calls each attached highlighter's change callback once.
    engine.Attr(TWebLexAttrId::MLTagName).SetForeground(TWebLexColor::rgb(1, 2, 3));
    EXPECT_EQ(repaintsA, 1);
    EXPECT_EQ(repaintsB, 1);
    EXPECT_FALSE(engine.Attr(TWebLexAttrId::MLTagName).IsDefault());
}

TEST(LexerEngine, EngineDestroyedFirstLeavesHighlightersLexingEndOfLineOnly)
{
    TWebLexHtmlSyn h;
    {
        TWebLexEngine engine;
        h.SetEngine(&engine);
        // "<p>" gives three tokens while the engine is alive.
        EXPECT_EQ(Lex(h, u"<p>", 0).size(), 3u);
    }
    // With the engine gone, the highlighter's engine is null, each line is only end of line,
    // attribute queries give null or zero, and the ranges read as shown.
    EXPECT_EQ(h.Engine(), nullptr);
    h.SetLine(u"<p>x</p>", 0);
    EXPECT_TRUE(h.GetEol());
    EXPECT_EQ(h.GetTokenAttribute(), nullptr);
    EXPECT_EQ(h.GetAttribCount(), 0);
    EXPECT_EQ(h.GetDefaultAttribute(TWebLexBase::DefaultComment), nullptr);
    EXPECT_EQ(h.GetPhpRange(), 1);
    EXPECT_EQ(h.GetCssRange(), 0);
    EXPECT_EQ(h.GetMLRange(), 0);
}

TEST(LexerEngine, HighlighterDestroyedFirstUnregisters)
{
    TWebLexEngine engine;
    {
        TWebLexHtmlSyn h;
        h.SetEngine(&engine);
        EXPECT_EQ(engine.Highlighters().size(), 1u);
    }
    EXPECT_TRUE(engine.Highlighters().empty());
    // Changing the engine's options after the highlighter is destroyed must not touch it, since it
    // is no longer in the engine's list.
    engine.Options().SetPhpVersion(spvPhp4);  // must not reach the freed highlighter
}

TEST(LexerEngine, TwoHighlightersLexedAlternatelyKeepTheirOwnState)
{
    TWebLexEngine engine;
    TWebLexHtmlSyn html;
    TWebLexEsSyn js;
    html.SetEngine(&engine);
    js.SetEngine(&engine);
    html.SetRange(0);
    // The JS highlighter starts from its own reset range rather than 0.
    js.SetRange(RangeResetEs);
    html.SetLine(u"<!-- open", 0);
    js.SetLine(u"/* open", 0);
    while (!html.GetEol())
        html.Next();
    while (!js.GetEol())
        js.Next();
    EXPECT_EQ(html.GetMLRange(), wmrComment);
    // Both lines end inside an unclosed comment, and each highlighter keeps its own end range.
    EXPECT_EQ(rw::EsRange::get(js.GetRange()), 2u);
    html.SetLine(u"<div>", 1);
    js.SetLine(u"x", 1);
    // Each query answers for its own highlighter, whoever lexed last.
    EXPECT_EQ(html.GetTokenKind(), wtkMLComment);
    EXPECT_EQ(js.GetTokenKind(), wtkEsComment);
}

// ---- options ----

struct OptionsFixture : testing::Test {
    TWebLexEngine engine;
    TWebLexHtmlSyn html;
    int repaints = 0;
    void SetUp() override
    {
        html.SetEngine(&engine);
        // Every option change that reaches the highlighter counts as a repaint here.
        html.SetOnChange([this] { ++repaints; });
    }
};

TEST_F(OptionsFixture, FollowingTheEngineIgnoresOwnVersionWriters)
{
    // While following the engine, the highlighter's own version writer has no effect and reads
    // come from the engine.
    html.Options().SetUseEngineOptions(true);
    html.Options().SetHtmlVersion(shvHtml401Strict);
    EXPECT_EQ(html.Options().HtmlVersion(), engine.Options().HtmlVersion());
    engine.Options().SetPhpVersion(spvPhp4);
    EXPECT_EQ(html.Options().PhpVersion(), spvPhp4);
    // Embedding stays the highlighter's own.
    EXPECT_TRUE(html.Options().CssEmbeded());
    EXPECT_FALSE(engine.Options().CssEmbeded());
}

TEST_F(OptionsFixture, EngineChangeReachesOnlyFollowers)
{
    TWebLexCssSyn own;
    own.SetEngine(&engine);
    html.Options().SetUseEngineOptions(true);
    engine.Options().SetPhpVersion(spvPhp4);
    EXPECT_EQ(html.Options().PhpVersion(), spvPhp4);
    // The highlighter that does not follow keeps its own unchanged version.
    EXPECT_EQ(own.Options().PhpVersion(), spvPhp5);
}

TEST(LexerOptions, FollowingWithoutEngineChangesOnlyTheFlagUntilAttached)
{
    TWebLexEngine engine;
    engine.Options().SetHtmlVersion(shvHtml401Frameset);
    TWebLexHtmlSyn html;
    int repaints = 0;
    html.SetOnChange([&] { ++repaints; });
    // Without an engine, turning following on only flips the flag, with one repaint, and the
    // version stays the highlighter's own until SetEngine.
    html.Options().SetUseEngineOptions(true);
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(html.Options().HtmlVersion(), shvXHtml10Transitional);
    html.SetEngine(&engine);
    EXPECT_EQ(html.Options().HtmlVersion(), shvHtml401Frameset);
    // The dialect is worked out again from the engine's version on attach.
    EXPECT_EQ(html.Options().MLDialect(), 2);
}

TEST(LexerOptions, DialectFollowsClassAndVersion)
{
    TWebLexWmlSyn wml;
    EXPECT_EQ(wml.Options().MLDialect(), 8);
    wml.Options().SetWmlVersion(swvWml11);
    // The dialect depends on both the class and its version: changing the WML version moves it
    // from 8 to 6.
    EXPECT_EQ(wml.Options().MLDialect(), 6);
    TWebLexXmlSyn xml;
    EXPECT_EQ(xml.Options().MLDialect(), 9);
    EXPECT_FALSE(xml.Options().PhpShortOpenTag());
    TWebLexHtmlSyn html;
    EXPECT_EQ(html.Options().MLDialect(), 4);
    // Element names in a style sheet follow the CSS highlighter's own HtmlVersion.
    TWebLexCssSyn css;
    css.Options().SetHtmlVersion(shvHtml401Strict);
    EXPECT_EQ(css.Options().MLDialect(), 0);
    TWebLexEsSyn es;
    const auto before = es.Options().MLDialect();
    es.Options().SetHtmlVersion(shvHtml401Strict);
    // The JS highlighter's dialect does not move with its HtmlVersion.
    EXPECT_EQ(es.Options().MLDialect(), before);
}

TEST(LexerOptions, AssignWritesThroughTheDestinationsWriters)
{
    TWebLexHtmlSyn html;
    TWebLexPhpCliSyn cli;
    html.Options().SetHtmlVersion(shvHtml401Strict);
    html.Options().SetCssVersion(scvCss1);
    // AssignTo goes through the destination's setters, so the CLI highlighter takes both versions
    // and its embedding flags read true.
    html.Options().AssignTo(cli.Options());
    EXPECT_EQ(cli.Options().HtmlVersion(), shvHtml401Strict);
    EXPECT_EQ(cli.Options().CssVersion(), scvCss1);
    EXPECT_TRUE(cli.Options().CssEmbeded());
    EXPECT_TRUE(cli.Options().EsEmbeded());
}

TEST(LexerOptions, CaseRuleChangesAtOnceOnADirectOptionChange)
{
    TWebLexEngine engine;
    TWebLexHtmlSyn html;
    html.SetEngine(&engine);
    // HTML 4.01 accepts an upper-case tag name, XHTML marks it undefined and accepts only lower
    // case, and the change applies on the next lex with no other call.
    html.Options().SetHtmlVersion(shvHtml401Transitional);
    EXPECT_EQ(KindOf(html, u"<TABLE>", u"TABLE"), wtkMLTagName);
    html.Options().SetHtmlVersion(shvXHtml10Transitional);
    EXPECT_EQ(KindOf(html, u"<TABLE>", u"TABLE"), wtkMLTagNameUndef);
    EXPECT_EQ(KindOf(html, u"<table>", u"table"), wtkMLTagName);
}

// ---- highlighter queries ----

TEST(LexerHighlighter, ResetRangesAndNames)
{
    // Each class paired with the range its ResetRange sets.
    const std::pair<std::unique_ptr<TWebLexBase>, uint32_t> cases[] = {
        {std::make_unique<TWebLexHtmlSyn>(), 0}, {std::make_unique<TWebLexWmlSyn>(), 0},
        {std::make_unique<TWebLexXmlSyn>(), 0}, {std::make_unique<TWebLexCssSyn>(), 0x20000000},
        {std::make_unique<TWebLexEsSyn>(), 0x40000000}, {std::make_unique<TWebLexPhpCliSyn>(), 0},
        {std::make_unique<TWebLexPhpPlainSyn>(), 0x60800000},
    };
    for (const auto& [h, reset] : cases) {
        // Any value other than the reset ranges, so ResetRange visibly changes it.
        h->SetRange(12345);
        h->ResetRange();
        EXPECT_EQ(h->GetRange(), reset) << h->GetLanguageName();
    }
    EXPECT_EQ(TWebLexWmlSyn().GetLanguageName(), "TWebLex: WML (+PHP)");
}

TEST(LexerHighlighter, SampleSourcesLexWithoutErrorsOfTheLexer)
{
    for (const char* cls : {"html", "wml", "xml", "css", "js", "php", "phpcli"}) {
        TWebLexEngine engine;
        dump::Options opt;
        opt.className = cls;
        auto h = dump::MakeHighlighter(opt, engine);
        // Each class's sample text is lexed from its reset range; xml is the one class whose
        // sample gives no tokens.
        const auto lines = dump::SplitLines(dump::DecodeUtf8(h->GetSampleSourceText()));
        const auto run = dump::LexAll(*h, h->ResetRangeValue(), lines);
        size_t tokens = 0;
        for (const auto& l : run)
            tokens += l.tokens.size();
        EXPECT_EQ(tokens == 0, std::string(cls) == "xml") << cls;
        // The type field of the final range must equal the reset range's, so the sample closes any
        // embedded language it opens.
        EXPECT_EQ(rw::Type::get(run.empty() ? h->ResetRangeValue() : run.back().endRange),
                  rw::Type::get(h->ResetRangeValue()))
            << cls << ": the sample ends in its own language";
    }
}

TEST(LexerHighlighter, TagQueriesRightAfterTheName)
{
    TWebLexEngine engine;
    TWebLexHtmlSyn h;
    h.SetEngine(&engine);
    h.Options().SetHtmlVersion(shvHtml401Strict);
    struct Row { std::u16string line; int id; int kind; };
    // An opening tag gives kind 1 and a closing tag -1; an unknown name gives id -1.
    const Row rows[] = {{u"<div>", 28, 1}, {u"</div>", 28, -1}, {u"<nosuchtag>", -1, 1}};
    for (const Row& r : rows) {
        h.SetRange(0);
        h.SetLine(r.line, 0);
        // Stops on the first tag-name token, known or undefined, where the tag queries are read.
        while (!h.GetEol() && h.GetTokenKind() != wtkMLTagName && h.GetTokenKind() != wtkMLTagNameUndef)
            h.Next();
        EXPECT_EQ(h.GetTagId(), r.id);
        EXPECT_EQ(h.GetTagKind(), r.kind);
    }
}

TEST(LexerHighlighter, NonLatin1CharactersLexAsLettersButKeepTheirText)
{
    TWebLexEngine engine;
    TWebLexEsSyn h;
    h.SetEngine(&engine);
    // The euro sign is outside Latin-1 but lexes as an identifier letter, and the token keeps the
    // original character.
    const auto toks = Lex(h, u"var a\u20ACb = 1;", RangeResetEs);
    ASSERT_GE(toks.size(), 3u);
    EXPECT_EQ(toks[2].first, wtkEsIdentifier);
    EXPECT_EQ(toks[2].second, u"a\u20ACb");
}

TEST(LexerHighlighter, NulBytesAreBlanks)
{
    TWebLexEngine engine;
    TWebLexHtmlSyn h;
    h.SetEngine(&engine);
    // The length is given because the literal holds a NUL, at which a plain pointer constructor
    // would stop.
    const std::u16string line(u"a\0b", 3);
    const auto toks = Lex(h, line, 0);
    // The NUL lexes as whitespace between a and b.
    ASSERT_EQ(toks.size(), 3u);
    EXPECT_EQ(toks[1].first, wtkMLWhitespace);
    EXPECT_EQ(toks[2].second, u"b");
}

TEST(LexerHighlighter, ActiveSwitchDimsOtherLanguages)
{
    TWebLexEngine engine;
    TWebLexHtmlSyn h;
    h.SetEngine(&engine);
    // With the switch on, the first token of the PHP block in an HTML highlighter gets the
    // inactive attribute; with it off, that token gets MLTag.
    h.SetActiveHighlighterSwitch(true);
    h.SetRange(0);
    h.SetLine(u"<?php x ?>", 0);
    EXPECT_EQ(h.GetTokenAttribute(), &engine.InactiveAttri());
    h.SetActiveHighlighterSwitch(false);
    h.SetRange(0);
    h.SetLine(u"<?php x ?>", 0);
    EXPECT_EQ(h.GetTokenAttribute(), &engine.Attr(TWebLexAttrId::MLTag));
}

TEST(LexerHighlighter, HighlighterTypesAtCaret)
{
    TWebLexEngine engine;
    TWebLexHtmlSyn h;
    h.SetEngine(&engine);
    const std::u16string line = u"<p><?php echo 1; ?></p><style>p{}</style>";
    // Columns 2, 12 and 32 fall in "<p>", inside the PHP block and in the style rules.
    EXPECT_EQ(h.GetHighlighterTypesAt(0, line, 0, 2), HighlighterTypeBit(whtMarkup));
    EXPECT_EQ(h.GetHighlighterTypesAt(0, line, 0, 12), whtPhpTypes);
    EXPECT_EQ(h.GetHighlighterTypesAt(0, line, 0, 32), HighlighterTypeBit(whtCss));
}

TEST(LexerHighlighter, DefaultAttributesFollowTheLanguage)
{
    TWebLexEngine engine;
    TWebLexHtmlSyn h;
    h.SetEngine(&engine);
    h.SetRange(0);
    h.SetLine(u"<script>x", 0);
    while (!h.GetEol())
        h.Next();
    // After an open <script> the defaults are the JS ones; once the highlighter is disabled they
    // fall back to markup, and default id 1 gives null.
    EXPECT_EQ(h.GetDefaultAttribute(TWebLexBase::DefaultComment), &engine.Attr(TWebLexAttrId::EsComment));
    EXPECT_EQ(h.GetDefaultAttribute(TWebLexBase::DefaultWhitespace), &engine.Attr(TWebLexAttrId::EsWhitespace));
    h.SetEnabled(false);
    EXPECT_EQ(h.GetDefaultAttribute(TWebLexBase::DefaultWhitespace), &engine.Attr(TWebLexAttrId::MLWhitespace));
    EXPECT_EQ(h.GetDefaultAttribute(1), nullptr);
}

// ---- embedding switches ----

TEST(LexerEmbedding, ScriptContentFollowsTheEmbeddingOptions)
{
    TWebLexEngine engine;
    TWebLexHtmlSyn h;
    h.SetEngine(&engine);
    h.Options().SetHtmlVersion(shvHtml401Transitional);
    // PHP script content needs PHP embedding; without it the content lexes as JS, and with JS or
    // CSS embedding off, script or style content is plain text.
    EXPECT_EQ(KindOf(h, u"<script language=\"php\">x", u"x"), wtkPhpIdentifier);
    h.Options().SetPhpEmbeded(false);
    EXPECT_EQ(KindOf(h, u"<script language=\"php\">x", u"x"), wtkEsIdentifier);
    h.Options().SetEsEmbeded(false);
    EXPECT_EQ(KindOf(h, u"<script>x", u"x"), wtkMLText);
    h.Options().SetCssEmbeded(false);
    EXPECT_EQ(KindOf(h, u"<style>x", u"x"), wtkMLText);
}

TEST(LexerEmbedding, TypeBitsTellTheLanguageAtLineEnd)
{
    TWebLexEngine engine;
    TWebLexHtmlSyn h;
    h.SetEngine(&engine);
    const struct { std::u16string line; uint32_t type; } rows[] = {
        {u"<style>", whtCss}, {u"<script>", whtEs}, {u"<?php", whtPhpInMarkup}, {u"<?php ?>", whtMarkup},
        {u"<style><?php", whtPhpInCss}, {u"<script><?php", whtPhpInEs},
    };
    for (const auto& r : rows) {
        Lex(h, r.line, 0);
        EXPECT_EQ(rw::Type::get(h.GetRange()), r.type) << std::string(r.line.begin(), r.line.end());
    }
}

TEST(LexerEmbedding, CssWhitespaceColourFollowsTheRuleset)
{
    TWebLexEngine engine;
    TWebLexCssSyn h;
    h.SetEngine(&engine);
    std::vector<std::string> names;
    h.ResetRange();
    for (h.SetLine(u"p { color: red } p", 0); !h.GetEol(); h.Next())
        if (h.GetTokenKind() == wtkCssWhitespace)
            names.push_back(h.GetTokenAttribute()->Name());
    // Whitespace inside the braces uses the ruleset attribute, whitespace outside them the plain
    // one.
    const std::vector<std::string> expected = {"Css: Whitespace", "Css: Ruleset whitespace",
                                               "Css: Ruleset whitespace", "Css: Ruleset whitespace",
                                               "Css: Whitespace"};
    EXPECT_EQ(names, expected);
}

}  // namespace
