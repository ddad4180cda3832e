/*
 * Defines the small integer vocabulary the lexer shares: token kinds grouped by language,
 * highlighter types with PHP nested in markup, CSS and JavaScript, the option record and the
 * per-line range word. The range word is one uint32_t holding a line's start state; RangeField
 * reads and writes its bit fields, and the rw aliases lay out the host's bits 0-16, PHP's bits
 * 17-28 and the highlighter type in bits 29-31. Several layouts overlap, so which alias means
 * something depends on the Type field and the PHP range.
 */
#pragma once
// Vocabulary shared by the lexer engine, the highlighters and the code tools:
// token kinds, highlighter types, option enumerations and the 32-bit range word.

#include <cstdint>

namespace kx::lexer {

using TWebLexTokenKind = uint8_t;

// Markup takes kinds 0-12, CSS 13-27, JavaScript 28-35 and PHP 36-51; wtkEol (52) is shared.
enum : TWebLexTokenKind {
    // markup
    wtkMLWhitespace = 0,
    wtkMLText = 1,
    wtkMLEscape = 2,
    wtkMLComment = 3,
    wtkMLSymbol = 4,
    wtkMLTag = 5,
    wtkMLTagName = 6,
    wtkMLTagNameUndef = 7,
    wtkMLTagKey = 8,
    wtkMLTagKeyUndef = 9,
    wtkMLTagKeyValue = 10,
    wtkMLTagKeyValueQuoted = 11,
    wtkMLError = 12,
    // CSS
    wtkCssWhitespace = 13,
    wtkCssSelector = 14,
    wtkCssSelectorUndef = 15,
    wtkCssSelectorClass = 16,
    wtkCssSelectorId = 17,
    wtkCssSpecial = 18,
    wtkCssComment = 19,
    wtkCssProp = 20,
    wtkCssPropUndef = 21,
    wtkCssVal = 22,
    wtkCssValUndef = 23,
    wtkCssValString = 24,
    wtkCssValNumber = 25,
    wtkCssSymbol = 26,
    wtkCssError = 27,
    // JavaScript
    wtkEsWhitespace = 28,
    wtkEsIdentifier = 29,
    wtkEsKey = 30,
    wtkEsString = 31,
    wtkEsComment = 32,
    wtkEsSymbol = 33,
    wtkEsNumber = 34,
    wtkEsError = 35,
    // PHP
    wtkPhpWhitespace = 36,
    wtkPhpInlineText = 37,
    wtkPhpIdentifier = 38,
    wtkPhpKeyword = 39,
    wtkPhpFunction = 40,
    wtkPhpVariable = 41,
    wtkPhpConst = 42,
    wtkPhpString = 43,
    wtkPhpStringSpecial = 44,
    wtkPhpComment = 45,
    wtkPhpMethod = 46,
    wtkPhpDocComment = 47,
    wtkPhpDocCommentTag = 48,
    wtkPhpSymbol = 49,
    wtkPhpNumber = 50,
    wtkPhpError = 51,
    wtkEol = 52,
};
// One more than the last kind, wtkEol (52).
constexpr int TWebLexTokenKindCount = 53;

using TWebLexHighlighterType = uint8_t;
enum : TWebLexHighlighterType {
    whtMarkup = 0,
    whtCss = 1,
    whtEs = 2,
    // Each PHP type is its host plus 3, the offset PhpBegin adds and PhpEnd subtracts.
    whtPhpInMarkup = 3,
    whtPhpInCss = 4,
    whtPhpInEs = 5,
};

// Bit n set: highlighter type n is a member.
using TWebLexHighlighterTypes = uint8_t;
// 63 sets bits 0-5, all six types; 56 is 8 + 16 + 32, bits 3-5, the three PHP types.
constexpr TWebLexHighlighterTypes whtAllTypes = 63;
constexpr TWebLexHighlighterTypes whtPhpTypes = 56;
constexpr TWebLexHighlighterTypes HighlighterTypeBit(TWebLexHighlighterType t) { return TWebLexHighlighterTypes(1u << t); }

using TWebLexHighlighterMode = uint8_t;
enum : TWebLexHighlighterMode {
    whmMarkup = 0,
    whmCss = 1,
    whmEs = 2,
    whmPhpFile = 3,
};

enum TWebLexHtmlVersion : uint8_t {
    shvHtml401Strict = 0,
    shvHtml401Transitional = 1,
    shvHtml401Frameset = 2,
    shvXHtml10Strict = 3,
    shvXHtml10Transitional = 4,
    shvXHtml10Frameset = 5,
};
enum TWebLexWmlVersion : uint8_t { swvWml11 = 0, swvWml12 = 1, swvWml13 = 2 };
enum TWebLexCssVersion : uint8_t { scvCss1 = 0, scvCss21 = 1 };
enum TWebLexPhpVersion : uint8_t { spvPhp4 = 0, spvPhp5 = 1 };

// 0-5 the HTML version, 6-8 WML 1.1-1.3, 9 XML.
using TWebLexMLDialect = uint8_t;
constexpr TWebLexMLDialect mldXml = 9;
// Dialects 0-2, the HTML 4.01 ones, are case-insensitive; 3 and above, XHTML, WML and XML (9), use
// XHTML rules.
constexpr bool IsCaseInsensitiveDialect(TWebLexMLDialect d) { return d <= 2; }
constexpr bool UsesXhtmlRules(TWebLexMLDialect d) { return d >= 3; }

struct TWebLexOptionRecord {
    // Dialect 4 has the same value as the default HtmlVersion, XHTML 1.0 Transitional.
    TWebLexMLDialect MLDialect = 4;
    TWebLexHtmlVersion HtmlVersion = shvXHtml10Transitional;
    TWebLexWmlVersion WmlVersion = swvWml13;
    TWebLexCssVersion CssVersion = scvCss21;
    TWebLexPhpVersion PhpVersion = spvPhp5;
    bool PhpShortOpenTag = true;
    bool PhpAspTags = false;
    bool PhpEmbeded = false;
    bool CssEmbeded = false;
    bool EsEmbeded = false;

    bool operator==(const TWebLexOptionRecord&) const = default;
};
// Ten one-byte members leave no padding; the assert keeps the record at that size.
static_assert(sizeof(TWebLexOptionRecord) == 10);

using TWebLexMLRange = uint8_t;
enum : TWebLexMLRange {
    wmrText = 0,
    wmrComment = 1,
    wmrCommentEnd = 2,
    wmrTagName = 3,
    wmrCloseTag = 4,
    wmrDoctype = 5,
    wmrCData = 6,
    wmrTagKey = 7,
    wmrTagKeyEq = 8,
    wmrTagValue = 9,
    wmrTagValueSingle = 10,
    wmrTagValueDouble = 11,
};

using TWebLexPhpRange = uint8_t;
// wprHeredoc is never stored in PhpRange, whose bits a heredoc id overlaps; the PhpHeredoc bit
// marks it instead.
enum : TWebLexPhpRange {
    wprOpenTag = 0,
    wprCode = 1,
    wprComment = 2,
    wprDocComment = 3,
    wprDoubleQuoted = 4,
    wprSingleQuoted = 5,
    wprBacktick = 6,
    wprHeredoc = 7,
};

// A bit field of the range word, read and written by count and shift.
template <unsigned Count, unsigned Shift>
struct RangeField {
    static_assert(Count >= 1 && Count + Shift <= 32);
    // The mask is built in 64 bits so Count 32 does not overflow: Count 3, Shift 23 gives 7 << 23
    // = 0x03800000.
    static constexpr uint32_t Mask = uint32_t((uint64_t(1) << Count) - 1) << Shift;
    static constexpr uint32_t get(uint32_t range) { return (range & Mask) >> Shift; }
    // The shifted value is masked, so a value too wide for the field loses its high bits: 9 in a
    // 3-bit field stores 1.
    static constexpr void set(uint32_t& range, uint32_t value) { range = (range & ~Mask) | ((value << Shift) & Mask); }
    static constexpr uint32_t with(uint32_t range, uint32_t value) { set(range, value); return range; }
};

namespace rw {
using Type = RangeField<3, 29>;
using HostBits = RangeField<17, 0>;    // state of markup, CSS or JavaScript
using PhpBits = RangeField<12, 17>;    // PHP's share; also bits 27-28 of markup

// markup
using MLTagId = RangeField<7, 0>;      // tag ID + 1
using MLDoctypeSub = RangeField<2, 7>;
using MLClosing = RangeField<1, 12>;
using MLRange = RangeField<4, 13>;
using MLLangAttr = RangeField<1, 27>;
using MLLangPhp = RangeField<1, 28>;

// CSS
using CssPropId = RangeField<8, 0>;    // property ID + 1
using CssFlag8 = RangeField<1, 8>;
using CssFlag9 = RangeField<1, 9>;
using CssFlag10 = RangeField<1, 10>;
using CssSub8to10 = RangeField<3, 8>;
using CssSub8to9 = RangeField<2, 8>;
using CssRule8to9 = RangeField<2, 8>;
using CssSub4to7 = RangeField<4, 4>;
using CssSub6to7 = RangeField<2, 6>;
using CssBit6 = RangeField<1, 6>;
using CssBit7 = RangeField<1, 7>;
using CssMedia = RangeField<1, 11>;
using CssComment = RangeField<1, 12>;
using CssRange = RangeField<4, 13>;
using CssLow11 = RangeField<11, 0>;    // property ID and flags 8-10

// JavaScript
using EsRange = RangeField<3, 14>;

// PHP
using PhpMember = RangeField<1, 17>;
using PhpName = RangeField<1, 18>;
using PhpFlag19 = RangeField<1, 19>;
using PhpFlags17to19 = RangeField<3, 17>;
using PhpOpenSub = RangeField<3, 20>;
using PhpRange = RangeField<3, 23>;
using PhpHeredoc = RangeField<1, 26>;
// The delimiter of a heredoc body: with bit 25 set its index in
// PhpHereDocList, with it clear its id in the process-wide delimiter table
// (TWebLexEngine::HereDocIntern).
using PhpHeredocId = RangeField<8, 17>;
using PhpHeredocIsIndex = RangeField<1, 25>;
}  // namespace rw

// Start values of a line per highlighter class.
constexpr uint32_t RangeResetMarkup = 0;
// 1 << 29 sets Type to whtCss with every other bit zero; 0x40000000 below sets Type to whtEs.
constexpr uint32_t RangeResetCss = 0x20000000;
constexpr uint32_t RangeResetEs = 0x40000000;
// 0x60000000 sets Type to whtPhpInMarkup (3), and 0x00800000 (1 << 23) sets PhpRange to wprCode.
constexpr uint32_t RangeResetPhpPlain = 0x60800000;

}  // namespace kx::lexer
