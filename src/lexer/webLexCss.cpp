// CSS lexing: a range per place in the style sheet (selector, attribute
// selector, pseudo-class, at-rule, declaration, value, function arguments,
// comment), a per-character procedure for the common characters, and checks
// of properties, values, numbers and units against the CSS version.

#include "lexer/webLexEngine.h"
#include "lexer/webLexLookup.h"
#include "lexer/webLexMachine.h"
#include "lexer/webLexWords.h"

namespace kx::lexer::machine {

namespace {

using I = TWebLexInstance;

// Ranges stored in the CssRange bits; crComment is never stored there, because SetRange keeps it
// in a separate bit so the range under a comment survives. InBlock treats 4 to 12 as inside a
// rule's braces.
enum : uint32_t {
    crSelector = 0, crAttrSelector = 1, crPseudo = 2, crAtRule = 3, crProperty = 4, crValue = 5,
    crString = 6, crRgb = 7, crFunction = 8, crAfterNumber = 9, crImportant = 10, crUrl = 11, crRect = 12,
    crComment = 13,
};

// Finished: the string closed or ended as an error. NotFinished: it goes on after the line end or
// after PHP. Switched: while resuming, another language took over.
enum class Scan { Finished, NotFinished, Switched };

// The starting masks NumberScan gets by sign: positive for a digit or "+", leading dot for ".5",
// negative for "-".
constexpr uint32_t kMaskPositive = 0xF5400000;
constexpr uint32_t kMaskLeadingDot = 0xF5000000;
constexpr uint32_t kMaskNegative = 0x8AA00000;

// ---- state helpers ----

uint32_t Range(const I& in) { return rw::CssRange::get(in.range); }
// The three flags are shared by all ranges and mean something different in each, for example the
// "#" or "." seen in a selector, the quote of an open string, or an argument just read.
bool Flag8(const I& in) { return rw::CssFlag8::get(in.range) != 0; }
bool Flag9(const I& in) { return rw::CssFlag9::get(in.range) != 0; }
bool Flag10(const I& in) { return rw::CssFlag10::get(in.range) != 0; }
void SetFlag8(I& in, bool on) { rw::CssFlag8::set(in.range, on); }
void SetFlag9(I& in, bool on) { rw::CssFlag9::set(in.range, on); }
void SetFlag10(I& in, bool on) { rw::CssFlag10::set(in.range, on); }
// Used when entering or leaving a function, so no flag of the outer range leaks into the arguments
// and none from the arguments leaks back out.
void ClearFlags(I& in) { rw::CssSub8to10::set(in.range, 0); }
bool Css21(const I& in) { return in.options.CssVersion == scvCss21; }
// The id is stored plus one so that 0 means no property: stored 0 gives -1.
int PropId(const I& in) { return static_cast<int>(rw::CssPropId::get(in.range)) - 1; }
// Unknown or absent properties give 0, so every flag test on them fails.
uint32_t PropFlags(const I& in)
{
    const int id = PropId(in);
    return id >= 0 && id < CssPropCount ? CssPropData[id] : 0;
}
bool InBlock(uint32_t r) { return r >= crProperty && r <= crRect; }

// The whitespace attribute follows the current range: inside a rule's braces it is the ruleset
// whitespace.
void ApplyWhitespaceChoice(I& in)
{
    in.cssRulesetWhitespace = InBlock(Range(in));
    in.whitespaceAttr = in.cssRulesetWhitespace ? TWebLexAttrId::CssRulesetWhitespace : TWebLexAttrId::CssWhitespace;
}

void SetRange(I& in, uint32_t r)
{
    if (r == crComment) {
        rw::CssComment::set(in.range, 1);
        return;
    }
    const uint32_t old = Range(in);
    rw::CssRange::set(in.range, r);
    // Entering the selector range clears the low bits that hold a tag id or an at-rule's
    // sub-states.
    if (r == crSelector)
        rw::CssLow11::set(in.range, 0);
    // Whitespace after the token that leaves a block keeps the block colour
    // up to the next token.
    if (InBlock(r) || !InBlock(old))
        ApplyWhitespaceChoice(in);
    else if (in.next == TWebLexNextProc::Css)
        in.next = TWebLexNextProc::CssApplyWhitespace;
}

void Token(I& in, TWebLexTokenKind k) { in.tokenKind = k; }
void Symbol(I& in)
{
    // Symbol and Error each take exactly one character.
    ++in.run;
    Token(in, wtkCssSymbol);
}
void Error(I& in)
{
    ++in.run;
    Token(in, wtkCssError);
}
// False once a switch has handed the line to another highlighter type.
bool StillCss(const I& in) { return in.curType == whtCss; }
// A forced error must not spoil a token that another language made.
void ForceError(I& in)
{
    // Recovery at the line end after a partial scan: what was scanned is the error.
    if (StillCss(in) && (in.tokenKind != wtkEol || in.run > in.tokenPos))
        Token(in, wtkCssError);
}
// At the line end it makes the EOL token and returns true, and the caller stops without changing
// its state, which then carries to the next line.
bool EolToken(I& in)
{
    if (!in.atEnd())
        return false;
    Token(in, wtkEol);
    return true;
}

// ---- character classes and scans ----

bool IsIdentStart(unsigned char c) { return IsLetter(c) || c == '-' || c == '\\' || c == '_'; }
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || IsDigit(c); }
// Characters Value hands to CharProc instead of scanning an identifier; since "-" is one of them,
// a value starting with "-" is accepted only before a digit or ".".
bool IsValueStart(unsigned char c)
{
    return c == 0 || IsBlank(c) || c == '!' || c == '"' || c == '#' || c == '\'' || c == '+' || c == ',' ||
           c == '-' || c == '.' || c == '/' || IsDigit(c) || c == ';' || c == '<' || c == '}';
}
// Characters that end an unquoted url() address; "<" and "\" stop it only so that AddressScan can
// decide about them.
bool IsAddressStop(unsigned char c)
{
    return c == 0 || IsBlank(c) || c == '(' || c == ')' || c == ',' || c == '<' || c == '\\';
}
// A backslash followed by a control character or the line end (below 32) does not start an
// identifier.
bool StartsIdent(const I& in, uint32_t pos)
{
    const unsigned char c = in.uat(pos);
    return IsIdentStart(c) && !(c == '\\' && in.uat(pos + 1) < 32);
}

// Advances over an identifier; a backslash takes the next byte (code 32 or
// more) as one escaped character.
bool IdentScan(I& in)
{
    if (!StartsIdent(in, in.run))
        return false;
    // eff counts characters with an escape as one: "a\:b" moves run by 4 and sets cssIdentLen to
    // 3.
    uint32_t eff = 0;
    for (;;) {
        const unsigned char c = in.ucur();
        if (c == '\\') {
            // A backslash before a control character or the line end ends the identifier without
            // being taken.
            if (in.uat(in.run + 1) < 32)
                break;
            in.run += 2;
        } else if (IsIdentChar(c)) {
            ++in.run;
        } else {
            break;
        }
        ++eff;
    }
    in.cssIdentLen = eff;
    return true;
}

// Sets the token bounds the lookup uses and keeps its id as the word id; a negative id means the
// word is unknown.
int SpecialCheck(I& in, uint32_t start, uint32_t len)
{
    in.tokenStart = start;
    in.tokenLen = len;
    in.wordId = CssSpecialLookup(in.line + start, len);
    return in.wordId;
}

// Ids out of the table give no flags, so negative ids fail every flag test.
uint32_t SpecialFlags(int id) { return id >= 0 && id < CssSpecialCount ? CssSpecialData[id] : 0; }

// The property id is stored plus one in the range word, so values on this and later lines are
// checked against it; an unknown property stores 0.
TWebLexTokenKind PropCheck(I& in, uint32_t start)
{
    const uint32_t len = in.run - start;
    in.tokenStart = start;
    in.tokenLen = len;
    const int id = CssPropLookup(in.line + start, len);
    in.wordId = id;
    rw::CssPropId::set(in.range, static_cast<uint32_t>(id + 1));
    return id >= 0 && CssPropValid(id, in.options.CssVersion) ? wtkCssProp : wtkCssPropUndef;
}

// A value keyword valid for the current property and CSS version is a value; otherwise a property
// that accepts free identifiers makes it a plain symbol, and anything else, including no property,
// is undefined.
TWebLexTokenKind ValCheck(I& in, uint32_t start)
{
    const uint32_t len = in.run - start;
    in.tokenStart = start;
    in.tokenLen = len;
    const int id = CssValLookup(in.line + start, len);
    in.wordId = id;
    const int prop = PropId(in);
    if (id >= 0 && prop >= 0 && CssValValidFor(id, prop, in.options.CssVersion))
        return wtkCssVal;
    return prop >= 0 && (PropFlags(in) & CssPropFlagFreeIdent) ? wtkCssSymbol : wtkCssValUndef;
}

// doSwitch false only asks whether the style sheet ends or PHP begins here; true also switches.
bool WayOut(I& in, bool doSwitch) { return CssEndOfStyle(in, doSwitch) || PhpCheckBegin(in, doSwitch); }

void CharProc(I& in);
void Value(I& in);

// The token is complete when CSS ends, PHP begins, or the character is a
// blank, the line end or "/" (whitespace, comment or a lone slash).
bool SkipStep(I& in)
{
    // When this returns true the token is already made (or the language switched), and the range
    // procedure must return.
    if (WayOut(in, true))
        return true;
    const unsigned char c = in.ucur();
    if (c == 0 || IsBlank(c) || c == '/') {
        CharProc(in);
        return true;
    }
    return false;
}

// Every recovery drops to the selector range first.
void Recovery(I& in)
{
    SetRange(in, crSelector);
    // After a partial scan the scanned text is the error; the character here
    // starts the next token (it may open PHP or end the style sheet).
    if (in.run > in.tokenPos) {
        Token(in, wtkCssError);
        return;
    }
    CharProc(in);
    ForceError(in);
}

// resuming is true when the string comes from an earlier line or from before PHP; otherwise the
// caller has already taken the opening quote.
Scan StringScan(I& in, char quote, bool resuming)
{
    // The end of the line right after a string token that goes on is only that
    // line's end; a string resumed on an empty line ends there.
    if (resuming && in.atEnd() && in.run > 0) {
        Token(in, wtkEol);
        return Scan::NotFinished;
    }
    // Reached at the line end too: while resuming this is Switched only when "</style" handed over
    // to markup, and a string on a fresh line that is still open ends there as an error.
    if (CssEndOfStyle(in, resuming)) {
        if (resuming)
            return StillCss(in) ? Scan::Finished : Scan::Switched;
        Token(in, wtkCssError);
        return Scan::Finished;
    }
    // PHP inside a string: when resuming, PHP takes over and the string state is left for later;
    // otherwise the text so far is a string that is NotFinished.
    if (PhpCheckBegin(in, resuming)) {
        if (resuming)
            return Scan::Switched;
        Token(in, wtkCssValString);
        return Scan::NotFinished;
    }
    for (;;) {
        const char c = in.cur();
        // The closing quote is part of the string token.
        if (c == quote) {
            ++in.run;
            Token(in, wtkCssValString);
            return Scan::Finished;
        }
        if (c == '\\') {
            ++in.run;
            if (in.atEnd()) {
                // CSS 2.1 lets a string continue on the next line.
                Token(in, Css21(in) ? wtkCssValString : wtkCssError);
                // CSS1 has no continuation, so the backslash at the line end makes the string an
                // error and ends it.
                return Css21(in) ? Scan::NotFinished : Scan::Finished;
            }
            // A backslash does not escape a "<" that ends the style or starts PHP, so the next
            // pass stops at that "<".
            if (!(in.cur() == '<' && WayOut(in, false)))
                ++in.run;
            continue;
        }
        // At the line end CssEndOfStyle reports true, so a string that is not continued ends here
        // as an error.
        if (c == '\0' || c == '<') {
            if (CssEndOfStyle(in, false)) {
                Token(in, wtkCssError);
                return Scan::Finished;
            }
            if (PhpCheckBegin(in, false)) {
                Token(in, wtkCssValString);
                return Scan::NotFinished;
            }
        }
        ++in.run;
    }
}

// Unquoted address of url( ... ); false when it recovered instead.
bool AddressScan(I& in)
{
    for (;;) {
        // An address with nothing before a stop character is not an address: Recovery makes the
        // token and false is returned.
        if (IsAddressStop(in.ucur())) {
            Recovery(in);
            return false;
        }
        while (!IsAddressStop(in.ucur()))
            ++in.run;
        const char c = in.cur();
        // A "<" that ends the style or opens PHP ends the address before it; any other "<" is part
        // of it.
        if (c == '<') {
            if (WayOut(in, false))
                return true;
            ++in.run;
            continue;
        }
        // A backslash escapes the next character; at the line end the address ends after the
        // backslash.
        if (c == '\\') {
            ++in.run;
            if (in.atEnd())
                return true;
            ++in.run;
            continue;
        }
        return true;
    }
}

// mask starts with the candidate property flags for the sign and is narrowed by the dot, the unit
// and the zero check; the result tested against PropFlags decides between a number and an
// undefined value.
void NumberScan(I& in, uint32_t mask)
{
    while (IsDigit(in.ucur()))
        ++in.run;
    // A dot must be followed by a digit, so "1." is an error.
    if (in.cur() == '.') {
        mask &= 0xFF800000;
        ++in.run;
        if (!IsDigit(in.ucur())) {
            Token(in, wtkCssError);
            return;
        }
        while (IsDigit(in.ucur()))
            ++in.run;
    }
    bool unit = false;
    // The "%" is not consumed: the range switches to crAfterNumber, so AfterNumber makes it a
    // symbol token of its own.
    if (in.cur() == '%') {
        mask &= 0x06000000;
        SetRange(in, crAfterNumber);
        unit = true;
    } else {
        const uint32_t identStart = in.run;
        // A known unit narrows the mask and run is rewound to its start, so "12px" gives the
        // number "12" and AfterNumber then makes "px" a symbol.
        if (IdentScan(in)) {
            const int id = SpecialCheck(in, identStart, in.run - identStart);
            if (id >= 0) {
                mask &= SpecialFlags(id);
                SetRange(in, crAfterNumber);
                // A "/" after the unit that does not start a comment sets flag 8, which lets
                // CharProc accept that slash in the value range.
                if (in.cur() == '/' && in.peek() != '*')
                    SetFlag8(in, true);
                in.run = identStart;
                unit = true;
            } else if (Css21(in)) {
                Token(in, wtkCssError);
                return;
            } else {
                in.run = identStart;
            }
        }
    }
    if (!unit) {
        // A lone "0" is narrowed with the positive mask and every other plain number with a fixed,
        // narrower one.
        const bool zero = in.run - in.tokenPos == 1 && in.at(in.tokenPos) == '0';
        mask &= zero ? kMaskPositive : 0x01E00000u;
        // A plain number after a slash is also a length (a line height in "font").
        if (in.tokenPos >= 1 && in.at(in.tokenPos - 1) == '/' && !(in.tokenPos >= 2 && in.at(in.tokenPos - 2) == '*'))
            mask |= 0x18000000;
    }
    in.cssNumberMask = mask;
    // With no property every number is undefined.
    Token(in, PropId(in) >= 0 && (PropFlags(in) & mask) ? wtkCssValNumber : wtkCssValUndef);
}

// An open string switches to crString with flag 8 for a single quote or flag 9 for a double one;
// the string counts only if the property accepts strings.
void StringValue(I& in)
{
    const char quote = in.cur();
    ++in.run;
    Token(in, wtkCssValString);
    if (StringScan(in, quote, false) == Scan::NotFinished) {
        SetRange(in, crString);
        (quote == '\'' ? SetFlag8 : SetFlag9)(in, true);
    }
    if (in.tokenKind == wtkCssValString && !(PropId(in) >= 0 && (PropFlags(in) & CssPropFlagString)))
        Token(in, wtkCssValUndef);
}

void CommentBody(I& in)
{
    for (;;) {
        const char c = in.cur();
        if (c == '\0')
            break;
        if (c == '*' && in.peek() == '/') {
            in.run += 2;
            rw::CssComment::set(in.range, 0);
            break;
        }
        if (c == '<' && WayOut(in, false))
            break;
        ++in.run;
    }
    Token(in, wtkCssComment);
}

// The tag id is stored plus one in the range word; an unknown tag or one that is not rendered
// gives an undefined selector.
void ElementName(I& in)
{
    const uint32_t start = in.run;
    if (!IdentScan(in)) {
        Error(in);
        return;
    }
    in.tokenStart = start;
    in.tokenLen = in.run - start;
    const int id = lookup::MLTagFind(in.line + start, in.run - start, in.options.MLDialect, in.compareTable);
    in.wordId = id;
    rw::MLTagId::set(in.range, static_cast<uint32_t>(id + 1));
    const bool rendered = id >= 0 && !(lookup::MLTagFlags(id) & lookup::TagFlagNonRendered);
    Token(in, rendered ? wtkCssSelector : wtkCssSelectorUndef);
}

// The shared procedure for a token's first character; most ranges call it for characters they do
// not handle themselves.
void CharProc(I& in)
{
    const unsigned char c = in.ucur();
    const uint32_t r = Range(in);
    if (c == 0) {
        Token(in, wtkEol);
        return;
    }
    if (IsBlank(c)) {
        SkipBlanks(in);
        Token(in, wtkCssWhitespace);
        return;
    }
    if (IsLetter(c) || c == '\\') {
        ElementName(in);
        return;
    }
    // Digits begin a number only in the value range.
    if (IsDigit(c)) {
        if (r == crValue)
            NumberScan(in, kMaskPositive);
        else
            Error(in);
        return;
    }
    switch (c) {
    // "!" enters crImportant with flag 8 cleared, so Important next expects the keyword.
    case '!':
        if (r == crValue) {
            Symbol(in);
            SetRange(in, crImportant);
            SetFlag8(in, false);
        } else {
            Error(in);
        }
        return;
    case '"':
    case '\'':
        if (r == crValue)
            StringValue(in);
        else
            Error(in);
        return;
    case '#':
        // A hex colour needs at least three hex digits after "#": the "#" is a symbol and
        // AfterNumber lexes the digits.
        if (r == crValue) {
            if (IsHexDigit(in.uat(in.run + 1)) && IsHexDigit(in.uat(in.run + 2)) && IsHexDigit(in.uat(in.run + 3))) {
                Symbol(in);
                SetRange(in, crAfterNumber);
            } else {
                Error(in);
            }
        } else if (StartsIdent(in, in.run + 1)) {
            Symbol(in);
            SetFlag8(in, true);
        } else {
            Error(in);
        }
        return;
    case '*':
    // "*" and ">" are accepted only in CSS 2.1.
    case '>':
        if (Css21(in))
            Symbol(in);
        else
            Error(in);
        return;
    case '+':
        // In a value "+" is a number's sign; elsewhere it is a symbol only in CSS 2.1.
        if (r == crValue) {
            ++in.run;
            if (in.cur() == '.' || IsDigit(in.ucur()))
                NumberScan(in, kMaskPositive);
            else
                Token(in, wtkCssError);
        } else if (Css21(in)) {
            Symbol(in);
        } else {
            Error(in);
        }
        return;
    case ',':
        // In a value "," is accepted only for list properties.
        if (r != crValue || (PropId(in) >= 0 && (PropFlags(in) & CssPropFlagList)))
            Symbol(in);
        else
            Error(in);
        return;
    case '-':
        if (r == crValue) {
            ++in.run;
            if (in.cur() == '.' || IsDigit(in.ucur()))
                NumberScan(in, kMaskNegative);
            else
                Token(in, wtkCssError);
        } else if (r == crSelector && in.match("-->")) {
            in.run += 3;
            Token(in, wtkMLComment);
        } else {
            Error(in);
        }
        return;
    case '.':
        // In a value a dot starts a number only before a digit; elsewhere a dot before an
        // identifier sets flag 9 for a class selector.
        if (r == crValue) {
            if (IsDigit(in.uat(in.run + 1)))
                NumberScan(in, kMaskLeadingDot);
            else
                Error(in);
        } else if (StartsIdent(in, in.run + 1)) {
            Symbol(in);
            SetFlag9(in, true);
        } else {
            Error(in);
        }
        return;
    case '/':
        if (in.peek() == '*') {
            in.run += 2;
            SetRange(in, crComment);
            if (WayOut(in, false))
                Token(in, wtkCssComment);
            else
                CommentBody(in);
        } else if (r == crValue && Flag8(in)) {
            Symbol(in);
            SetFlag8(in, false);
        } else {
            Error(in);
        }
        return;
    case ':':
        // ":" before a letter starts a pseudo-class; Pseudo then takes the name.
        if (IsLetter(in.uat(in.run + 1))) {
            Symbol(in);
            SetRange(in, crPseudo);
        } else {
            Error(in);
        }
        return;
    case ';':
        if (r == crValue) {
            Symbol(in);
            SetRange(in, crProperty);
        } else {
            Error(in);
        }
        return;
    case '<':
        // "</style" and PHP are tried first, then "<!--" as the markup comment start.
        if (WayOut(in, true))
            return;
        if (in.match("<!--")) {
            in.run += 4;
            Token(in, wtkMLComment);
        } else {
            Error(in);
        }
        return;
    case '@':
        if (IsLetter(in.uat(in.run + 1))) {
            Symbol(in);
            // An element name leaves its tag ID in bits 0-6, where the at-rule
            // keeps its sub-states: start the rule clean.
            rw::CssLow11::set(in.range, 0);
            SetRange(in, crAtRule);
        } else {
            Error(in);
        }
        return;
    case '[':
        if (Css21(in)) {
            Symbol(in);
            SetRange(in, crAttrSelector);
        } else {
            Error(in);
        }
        return;
    // "{" in any range opens a declaration block.
    case '{':
        Symbol(in);
        SetRange(in, crProperty);
        return;
    case '}':
        // In a value "}" ends the rule; otherwise it closes an @media block only when the media
        // bit is set.
        if (r == crValue) {
            Symbol(in);
            SetRange(in, crSelector);
        } else if (rw::CssMedia::get(in.range)) {
            Symbol(in);
            rw::CssMedia::set(in.range, 0);
        } else {
            Error(in);
        }
        return;
    default:
        Error(in);
        return;
    }
}

// ---- range procedures ----

void Selector(I& in)
{
    // Both flags are cleared first, so they never outlive the token after "#" or ".".
    if (Flag8(in) || Flag9(in)) {
        const bool id = Flag8(in);
        SetFlag8(in, false);
        SetFlag9(in, false);
        if (EolToken(in))
            return;
        // Without an identifier CharProc lexes the character instead.
        if (!IdentScan(in)) {
            CharProc(in);
            return;
        }
        Token(in, id ? wtkCssSelectorId : wtkCssSelectorClass);
        return;
    }
    CharProc(in);
}

void AttrSelector(I& in)
{
    // Sub-states: 0 attribute name, 1 operator or "]", 2 value, 3 and 4 a single or double quoted
    // string going on, 5 waiting for "]".
    const uint32_t sub = rw::CssSub8to10::get(in.range);
    auto setSub = [&](uint32_t s) { rw::CssSub8to10::set(in.range, s); };
    if (sub == 3 || sub == 4) {
        const Scan s = StringScan(in, sub == 3 ? '\'' : '"', true);
        if (s == Scan::Finished)
            setSub(5);
        return;
    }
    if (SkipStep(in))
        return;
    const char c = in.cur();
    switch (sub) {
    case 0:
        if (IdentScan(in)) {
            Token(in, wtkCssVal);
            setSub(1);
        } else {
            Recovery(in);
        }
        return;
    case 1:
        if (c == '=') {
            Symbol(in);
            setSub(2);
        } else if (c == ']') {
            Symbol(in);
            SetRange(in, crSelector);
        } else if (c == '|' || c == '~') {
            // "|" and "~" must be followed by "="; either way the value comes next.
            setSub(2);
            if (in.peek() == '=') {
                in.run += 2;
                Token(in, wtkCssSymbol);
            } else {
                Error(in);
            }
        } else {
            Recovery(in);
        }
        return;
    case 2:
        if (c == '"' || c == '\'') {
            ++in.run;
            Token(in, wtkCssValString);
            const Scan s = StringScan(in, c, false);
            setSub(s == Scan::Finished ? 5 : (c == '"' ? 4 : 3));
        } else if (IdentScan(in)) {
            // An unquoted identifier value is coloured as a string.
            Token(in, wtkCssValString);
            setSub(5);
        } else {
            Recovery(in);
        }
        return;
    case 5:
        if (c == ']') {
            Symbol(in);
            SetRange(in, crSelector);
        } else {
            Recovery(in);
        }
        return;
    default:
        Recovery(in);
        return;
    }
}

// Flag 8 of a parenthesised argument list says an argument has just been
// read: only then may a "," or the closing ")" follow.
void ArgumentSeparator(I& in)
{
    if (Flag8(in)) {
        Symbol(in);
        SetFlag8(in, false);
    } else {
        Error(in);
    }
}

void ArgumentsClose(I& in)
{
    if (Flag8(in))
        Symbol(in);
    else
        Error(in);
}

void Pseudo(I& in)
{
    // Without flag 10 the pseudo-class name is read; only lang followed by "(" sets flag 10 and
    // stays in this range.
    if (!Flag10(in)) {
        if (EolToken(in))
            return;
        const uint32_t start = in.run;
        // The first letter is known from the check in CharProc and is taken without looking.
        ++in.run;
        while (IsLetter(in.ucur()) || in.cur() == '-')
            ++in.run;
        const int id = SpecialCheck(in, start, in.run - start);
        // Each name must carry the flag of the CSS version in use.
        const uint32_t versionFlag = Css21(in) ? CssSpecialFlagPseudo21 : CssSpecialFlagPseudo1;
        if (!(SpecialFlags(id) & versionFlag)) {
            Token(in, wtkCssError);
            SetRange(in, crSelector);
        } else if (id == CssSpecial_lang) {
            if (in.cur() == '(') {
                Token(in, wtkCssSpecial);
                SetFlag10(in, true);
            } else {
                Token(in, wtkCssError);
                SetRange(in, crSelector);
            }
        } else {
            Token(in, wtkCssSpecial);
            SetRange(in, crSelector);
        }
        return;
    }
    // Flag 9 says the "(" of lang( has been taken.
    if (!Flag9(in)) {
        if (EolToken(in))
            return;
        Symbol(in);  // the "(" of lang(
        SetFlag9(in, true);
        return;
    }
    if (SkipStep(in))
        return;
    const char c = in.cur();
    if (c == ')') {
        ArgumentsClose(in);
        SetRange(in, crSelector);
    } else if (c == ',') {
        ArgumentSeparator(in);
    } else if (IdentScan(in)) {
        // Flag 8 means an argument was just read, so a second one without a comma is an error.
        Token(in, Flag8(in) ? wtkCssError : wtkCssVal);
        SetFlag8(in, true);
    } else {
        // Anything else leaves lang(: the range returns to selector and the character is lexed
        // again as an error.
        SetRange(in, crSelector);
        CharProc(in);
        ForceError(in);
    }
}

void MediaTypeIdent(I& in, uint32_t start)
{
    const int id = SpecialCheck(in, start, in.run - start);
    Token(in, (SpecialFlags(id) & CssSpecialFlagMedia) ? wtkCssVal : wtkCssValUndef);
}

void AtImport(I& in)
{
    // States: 0 target, 1 and 2 a string going on, 3 url name waiting for "(", 4 inside url(, 5
    // and 6 a string in url( going on, 7 waiting for ")", 8 ";" or a medium, 9 "," or ";", 10 a
    // medium required after ",".
    const uint32_t state = rw::CssSub4to7::get(in.range);
    auto setState = [&](uint32_t s) { rw::CssSub4to7::set(in.range, s); };
    switch (state) {
    case 0: {
        if (SkipStep(in))
            return;
        const char c = in.cur();
        const uint32_t start = in.run;
        if (c == '"' || c == '\'') {
            ++in.run;
            Token(in, wtkCssValString);
            const Scan s = StringScan(in, c, false);
            setState(s == Scan::Finished ? 8 : (c == '"' ? 2 : 1));
        } else if (IdentScan(in)) {
            const int id = SpecialCheck(in, start, in.run - start);
            if (id == CssSpecial_url && in.cur() == '(') {
                Token(in, wtkCssVal);
                setState(3);
            } else {
                Token(in, wtkCssValUndef);
                setState(8);
            }
        } else {
            Recovery(in);
        }
        return;
    }
    case 1:
    case 2:
    case 5:
    case 6: {
        const char quote = (state == 1 || state == 5) ? '\'' : '"';
        if (StringScan(in, quote, true) == Scan::Finished)
            setState(state <= 2 ? 8 : 7);
        return;
    }
    case 3:
        if (EolToken(in))
            return;
        // "(" must not be the last character of the line.
        if (in.cur() == '(' && !in.atEnd() && in.run + 1 < in.lineLen) {
            Symbol(in);
            setState(4);
        } else {
            Recovery(in);
        }
        return;
    case 4: {
        const char c = in.cur();
        if (IsBlank(static_cast<unsigned char>(c))) {
            SkipBlanks(in);
            Token(in, wtkCssWhitespace);
        } else if (c == '"' || c == '\'') {
            ++in.run;
            Token(in, wtkCssValString);
            const Scan s = StringScan(in, c, false);
            setState(s == Scan::Finished ? 7 : (c == '"' ? 6 : 5));
        } else if (c == '/' && in.peek() == '*') {
            CharProc(in);
        } else if (!WayOut(in, true) && AddressScan(in)) {
            Token(in, wtkCssValString);
            setState(7);
        }
        return;
    }
    case 7:
        if (SkipStep(in))
            return;
        if (in.cur() == ')') {
            Symbol(in);
            setState(8);
        } else {
            Recovery(in);
        }
        return;
    case 8:
    case 10: {
        if (SkipStep(in))
            return;
        const uint32_t start = in.run;
        // In state 10 a ";" is not accepted, since a medium must follow the comma.
        if (state == 8 && in.cur() == ';') {
            Symbol(in);
            SetRange(in, crSelector);
        } else if (IdentScan(in)) {
            MediaTypeIdent(in, start);
            setState(9);
        } else {
            Recovery(in);
        }
        return;
    }
    case 9:
        if (SkipStep(in))
            return;
        if (in.cur() == ',') {
            Symbol(in);
            setState(10);
        } else if (in.cur() == ';') {
            Symbol(in);
            SetRange(in, crSelector);
        } else {
            Recovery(in);
        }
        return;
    default:
        Recovery(in);
        return;
    }
}

void AtMedia(I& in)
{
    if (SkipStep(in))
        return;
    // Bit 7 alternates between expecting a medium and expecting "," or "{".
    if (!rw::CssBit7::get(in.range)) {
        const uint32_t start = in.run;
        if (IdentScan(in)) {
            MediaTypeIdent(in, start);
            rw::CssBit7::set(in.range, 1);
        } else {
            Recovery(in);
        }
        return;
    }
    // Cleared first, so after a "," another medium is expected.
    rw::CssBit7::set(in.range, 0);
    if (in.cur() == ',') {
        Symbol(in);
    } else if (in.cur() == '{') {
        Symbol(in);
        // The media bit lets "}" in the selector range close the block and makes any at-rule
        // inside it an error.
        rw::CssMedia::set(in.range, 1);
        SetRange(in, crSelector);
    } else {
        Recovery(in);
    }
}

void PageBlockStart(I& in)
{
    // Clears the at-rule's sub-state bits before the declarations, since SetRange clears them only
    // for the selector range.
    rw::CssLow11::set(in.range, 0);
    Symbol(in);
    SetRange(in, crProperty);
}

void AtPage(I& in)
{
    // States: 0 after "@page", 1 after ":" expecting the pseudo-page name, 2 after it; "{" is
    // accepted from 0 or 2.
    const uint32_t state = rw::CssSub6to7::get(in.range);
    if (state == 1) {
        if (EolToken(in))
            return;
        const uint32_t start = in.run;
        if (IdentScan(in)) {
            const int id = SpecialCheck(in, start, in.run - start);
            Token(in, (SpecialFlags(id) & CssSpecialFlagPagePseudo) ? wtkCssSpecial : wtkCssError);
        } else {
            Error(in);
        }
        rw::CssSub6to7::set(in.range, 2);
        return;
    }
    if (SkipStep(in))
        return;
    const char c = in.cur();
    if (state == 0 && c == ':' && StartsIdent(in, in.run + 1)) {
        Symbol(in);
        rw::CssSub6to7::set(in.range, 1);
    } else if ((state == 0 || state == 2) && c == '{') {
        PageBlockStart(in);
    } else {
        Recovery(in);
    }
}

void AtCharset(I& in)
{
    // States: 0 string expected, 1 and 2 a single or double quoted string going on, 3 waiting for
    // ";".
    const uint32_t state = rw::CssSub6to7::get(in.range);
    if (state == 1 || state == 2) {
        if (StringScan(in, state == 2 ? '"' : '\'', true) == Scan::Finished)
            rw::CssSub6to7::set(in.range, 3);
        return;
    }
    if (SkipStep(in))
        return;
    const char c = in.cur();
    if (state == 0 && (c == '"' || c == '\'')) {
        ++in.run;
        Token(in, wtkCssValString);
        const Scan s = StringScan(in, c, false);
        rw::CssSub6to7::set(in.range, s == Scan::Finished ? 3 : (c == '"' ? 2 : 1));
    } else if (state == 3 && c == ';') {
        Symbol(in);
        SetRange(in, crSelector);
    } else {
        Recovery(in);
    }
}

void AtRule(I& in)
{
    if (!Flag10(in)) {
        if (EolToken(in))
            return;
        SetFlag10(in, true);
        const uint32_t start = in.run;
        ++in.run;
        while (IsLetter(in.ucur()))
            ++in.run;
        // An at-rule inside an @media block is an error.
        if (rw::CssMedia::get(in.range)) {
            Token(in, wtkCssError);
            SetRange(in, crSelector);
            return;
        }
        const int id = SpecialCheck(in, start, in.run - start);
        // Only @import is known in CSS1; @media, @page and @charset need CSS 2.1.
        int rule = -1;
        if (id == CssSpecial_import)
            rule = 0;
        else if (Css21(in) && id == CssSpecial_media)
            rule = 1;
        else if (Css21(in) && id == CssSpecial_page)
            rule = 2;
        else if (Css21(in) && id == CssSpecial_charset)
            rule = 3;
        if (rule < 0) {
            Token(in, wtkCssError);
            SetRange(in, crSelector);
            return;
        }
        rw::CssRule8to9::set(in.range, static_cast<uint32_t>(rule));
        Token(in, wtkCssSpecial);
        return;
    }
    // Rule 3, @charset, is the default case.
    switch (rw::CssRule8to9::get(in.range)) {
    case 0: AtImport(in); break;
    case 1: AtMedia(in); break;
    case 2: AtPage(in); break;
    default: AtCharset(in); break;
    }
}

void Property(I& in)
{
    if (SkipStep(in))
        return;
    const char c = in.cur();
    // Flag 8 says a property name was read, so ":" must follow.
    if (Flag8(in)) {
        if (c == ':') {
            Symbol(in);
            SetRange(in, crValue);
            SetFlag8(in, false);
        } else if (c == '}') {
            // A "}" after a name with no ":" is an error but still closes the block.
            Error(in);
            SetRange(in, crSelector);
        } else {
            Error(in);
        }
        return;
    }
    const uint32_t start = in.run;
    if (IdentScan(in)) {
        Token(in, PropCheck(in, start));
        SetFlag8(in, true);
        return;
    }
    // With no name the stored property is cleared, so later values are not checked against an old
    // one.
    rw::CssPropId::set(in.range, 0);
    if (c == ':') {
        SetRange(in, crValue);
        Error(in);
    } else if (c == '}') {
        SetRange(in, crSelector);
        Symbol(in);
    } else {
        Error(in);
    }
}

void Value(I& in)
{
    if (IsValueStart(in.ucur())) {
        CharProc(in);
        return;
    }
    const uint32_t start = in.run;
    if (!IdentScan(in)) {
        Error(in);
        return;
    }
    Token(in, ValCheck(in, start));
    const int id = in.wordId;
    // A function name needs "(" right after it: "rgb (" leaves the name undefined.
    if (id >= 0 && CssValIsFunction(id)) {
        if (in.cur() == '(') {
            ClearFlags(in);
            SetRange(in, id == CssVal_rect ? crRect : id == CssVal_rgb ? crRgb : id == CssVal_url ? crUrl : crFunction);
        } else {
            Token(in, wtkCssValUndef);
        }
    }
}

void ContinuedString(I& in)
{
    const bool single = Flag8(in);
    const Scan s = StringScan(in, single ? '\'' : '"', true);
    // Switched leaves the range and flag as they are, so the string resumes after the other
    // language.
    if (s == Scan::Switched)
        return;
    if (s == Scan::Finished) {
        SetRange(in, crValue);
        (single ? SetFlag8 : SetFlag9)(in, false);
    }
    // With no property PropFlags is 0, so the string is undefined.
    if (in.tokenKind == wtkCssValString && !(PropFlags(in) & CssPropFlagString))
        Token(in, wtkCssValUndef);
}

// "(" of a function: a symbol that sets flag 10.
bool FunctionOpen(I& in)
{
    // Value stops in front of the "(", so without flag 10 this step takes it as a symbol and sets
    // the flag.
    if (Flag10(in))
        return false;
    if (!EolToken(in)) {
        Symbol(in);
        SetFlag10(in, true);
    }
    return true;
}

void LeaveFunction(I& in, uint32_t range)
{
    // Flags are cleared so the outer range does not read the function's argument flags.
    ClearFlags(in);
    SetRange(in, range);
}

// ";" and "}" end a declaration even inside a function's arguments.
bool FunctionEnd(I& in, char c)
{
    // Both are errors that leave the function: ";" for the next property, "}" for the selector.
    if (c == ';') {
        Error(in);
        LeaveFunction(in, crProperty);
        return true;
    }
    if (c == '}') {
        Error(in);
        LeaveFunction(in, crSelector);
        return true;
    }
    return false;
}

void RgbComponent(I& in)
{
    // The kind is chosen before the scan: a component right after another, with no comma, is an
    // error.
    Token(in, Flag8(in) ? wtkCssError : wtkCssValNumber);
    SetFlag8(in, true);
    if (in.cur() == '+') {
        ++in.run;
        if (!(in.cur() == '.' || IsDigit(in.ucur()))) {
            Token(in, wtkCssError);
            return;
        }
    }
    while (IsDigit(in.ucur()))
        ++in.run;
    if (in.cur() == '.') {
        ++in.run;
        if (!IsDigit(in.ucur())) {
            Token(in, wtkCssError);
            return;
        }
        while (IsDigit(in.ucur()))
            ++in.run;
        // A decimal component must be followed by "%", which Rgb then takes as a symbol after the
        // digit.
        if (in.cur() != '%')
            Token(in, wtkCssError);
    }
}

void Rgb(I& in)
{
    if (FunctionOpen(in) || SkipStep(in))
        return;
    const char c = in.cur();
    if (c == '%') {
        if (IsDigit(static_cast<unsigned char>(in.before(1))))
            Symbol(in);
        else
            Error(in);
    } else if (c == ')') {
        ArgumentsClose(in);
        LeaveFunction(in, crValue);
    } else if (c == '+' || c == '.' || IsDigit(static_cast<unsigned char>(c))) {
        RgbComponent(in);
    } else if (c == ',') {
        ArgumentSeparator(in);
    } else if (!FunctionEnd(in, c)) {
        LeaveFunction(in, crValue);
        Value(in);
        ForceError(in);
    }
}

void Function(I& in)
{
    if (FunctionOpen(in))
        return;
    // Here flags 8 and 9 mean a single or double quoted argument string going on, not an argument
    // just read.
    if (Flag8(in) || Flag9(in)) {
        const bool single = Flag8(in);
        if (StringScan(in, single ? '\'' : '"', true) == Scan::Finished)
            (single ? SetFlag8 : SetFlag9)(in, false);
        return;
    }
    if (SkipStep(in))
        return;
    const char c = in.cur();
    if (c == '"' || c == '\'') {
        ++in.run;
        Token(in, wtkCssValString);
        if (StringScan(in, c, false) == Scan::NotFinished)
            (c == '"' ? SetFlag9 : SetFlag8)(in, true);
    } else if (c == ')') {
        Symbol(in);
        LeaveFunction(in, crValue);
    } else if (c == ',') {
        Symbol(in);
    } else if (FunctionEnd(in, c)) {
    } else if (IdentScan(in)) {
        Token(in, wtkCssVal);
    } else {
        Error(in);
    }
}

void AfterNumber(I& in)
{
    // At the line end the range returns to value, so nothing after the number carries over.
    if (EolToken(in)) {
        SetRange(in, crValue);
        return;
    }
    if (in.cur() == '%') {
        Symbol(in);
    } else if (in.before(1) == '#') {
        // The rest of a hex colour: three digits, or six.
        const auto step3 = [&] {
            for (int i = 0; i < 3 && !in.atEnd(); ++i)
                ++in.run;
        };
        step3();
        if (IsHexDigit(in.ucur()) && IsHexDigit(in.uat(in.run + 1)) && IsHexDigit(in.uat(in.run + 2)))
            step3();
        Token(in, (PropFlags(in) & CssPropFlagColour) ? wtkCssValNumber : wtkCssValUndef);
    } else if (IdentScan(in)) {
        Token(in, wtkCssSymbol);
    } else {
        Error(in);
    }
    SetRange(in, crValue);
}

void Important(I& in)
{
    if (SkipStep(in))
        return;
    const char c = in.cur();
    const uint32_t start = in.run;
    if (c == ';' || c == '}') {
        // Flag 8 says the keyword was read; ";" or "}" is accepted only after it, but ends the
        // declaration either way.
        if (Flag8(in)) {
            Symbol(in);
            SetFlag8(in, false);
        } else {
            Error(in);
        }
        SetRange(in, c == ';' ? crProperty : crSelector);
    } else if (IdentScan(in)) {
        if (Flag8(in)) {
            Token(in, wtkCssError);
        } else {
            const int id = SpecialCheck(in, start, in.run - start);
            Token(in, id == CssSpecial_important ? wtkCssSpecial : wtkCssError);
        }
        SetFlag8(in, true);
    } else {
        Error(in);
    }
}

void Url(I& in)
{
    if (FunctionOpen(in))
        return;
    // Sub-states: 0 address or string expected, 1 and 2 a single or double quoted string going on,
    // 3 waiting for ")".
    const uint32_t sub = rw::CssSub8to9::get(in.range);
    auto setSub = [&](uint32_t s) { rw::CssSub8to9::set(in.range, s); };
    if (sub == 1 || sub == 2) {
        if (StringScan(in, sub == 2 ? '"' : '\'', true) == Scan::Finished)
            setSub(3);
        return;
    }
    const char c = in.cur();
    if (sub == 3) {
        if (c == ')') {
            Symbol(in);
            LeaveFunction(in, crValue);
            return;
        }
        if (SkipStep(in))
            return;
        // Anything but ")" or a skip after the address leaves url( and is lexed again as a value,
        // marked as an error.
        LeaveFunction(in, crValue);
        Value(in);
        ForceError(in);
        return;
    }
    if (IsBlank(static_cast<unsigned char>(c))) {
        SkipBlanks(in);
        Token(in, wtkCssWhitespace);
    } else if (c == '"' || c == '\'') {
        ++in.run;
        Token(in, wtkCssValString);
        const Scan s = StringScan(in, c, false);
        setSub(s == Scan::Finished ? 3 : (c == '"' ? 2 : 1));
    } else if (c == ')') {
        // An empty "url()" is an error that leaves the function.
        Error(in);
        LeaveFunction(in, crValue);
    } else if (FunctionEnd(in, c)) {
    } else if (c == '/' && in.peek() == '*') {
        CharProc(in);
    } else if (!WayOut(in, true) && AddressScan(in)) {
        Token(in, wtkCssValString);
        setSub(3);
    }
}

void RectComponent(I& in)
{
    // Flag 8 marks a component read, so a comma must come next; flag 9 marks a unit still to lex.
    while (IsDigit(in.ucur()))
        ++in.run;
    if (in.cur() == '.') {
        ++in.run;
        if (!IsDigit(in.ucur())) {
            Token(in, wtkCssError);
            SetFlag8(in, true);
            return;
        }
        while (IsDigit(in.ucur()))
            ++in.run;
    }
    const uint32_t identStart = in.run;
    if (IdentScan(in)) {
        const int id = SpecialCheck(in, identStart, in.run - identStart);
        if (id >= 0) {
            // Rewound so that the unit is lexed as the next token, under flag 9.
            in.run = identStart;
            const bool lengthUnit = (SpecialFlags(id) & CssNumPosLength) != 0;
            Token(in, lengthUnit && !Flag8(in) ? wtkCssValNumber : wtkCssError);
            SetFlag9(in, true);
            return;
        }
        if (Css21(in)) {
            Token(in, wtkCssError);
            SetFlag8(in, true);
            return;
        }
        in.run = identStart;
    }
    const bool zero = in.run - in.tokenPos == 1 && in.at(in.tokenPos) == '0';
    // Without a unit only a lone "0" is a number; any other plain number is undefined.
    Token(in, Flag8(in) ? wtkCssError : zero ? wtkCssValNumber : wtkCssValUndef);
    SetFlag8(in, true);
}

void Rect(I& in)
{
    if (FunctionOpen(in))
        return;
    // Flag 9: the unit after a number; it is an error if a component was already read.
    if (Flag9(in)) {
        if (EolToken(in))
            return;
        if (IdentScan(in))
            Token(in, Flag8(in) ? wtkCssError : wtkCssSymbol);
        else
            Error(in);
        SetFlag9(in, false);
        SetFlag8(in, true);
        return;
    }
    if (SkipStep(in))
        return;
    const char c = in.cur();
    const uint32_t start = in.run;
    if (c == ')') {
        ArgumentsClose(in);
        LeaveFunction(in, crValue);
    } else if (c == ',') {
        ArgumentSeparator(in);
    } else if (c == '.' || IsDigit(static_cast<unsigned char>(c))) {
        RectComponent(in);
    } else if (FunctionEnd(in, c)) {
    } else if (IdentScan(in)) {
        if (Flag8(in))
            Token(in, wtkCssError);
        else
            Token(in, SpecialCheck(in, start, in.run - start) == CssSpecial_auto ? wtkCssVal : wtkCssValUndef);
        SetFlag8(in, true);
    } else {
        Error(in);
    }
}

void Comment(I& in)
{
    // At the start of each comment step "</style" or PHP can take over; the comment bit stays set
    // for when CSS resumes.
    if (WayOut(in, true))
        return;
    CommentBody(in);
}

}  // namespace

// The line end counts as the end of the style, but only with doSwitch does it make the EOL token;
// "</style" matches only in markup mode.
bool CssEndOfStyle(TWebLexInstance& in, bool doSwitch)
{
    if (in.atEnd()) {
        if (doSwitch)
            in.tokenKind = wtkEol;
        return true;
    }
    if (in.mode != whmMarkup || in.cur() != '<' || in.peek() != '/' || !in.matchCmp(in.run + 2, "style"))
        return false;
    // Position run+7 is just past "</" and "style": only the end, a blank or ">" may follow, so
    // "</styles" is not an end.
    const unsigned char after = in.uat(in.run + 7);
    if (!(after == 0 || IsBlank(after) || after == '>'))
        return false;
    if (doSwitch) {
        // Markup takes over and Next lexes the "</style" as markup.
        SetHighlighterType(in, whtMarkup, true, false, false);
        Next(in);
    }
    return true;
}

// Makes the whitespace choice SetRange deferred after leaving a block, then restores the normal
// CSS procedure.
void CssApplyWhitespace(TWebLexInstance& in)
{
    ApplyWhitespaceChoice(in);
    in.next = TWebLexNextProc::Css;
    CssNext(in);
}

void CssNext(TWebLexInstance& in)
{
    // Every token starts where the last one ended; Recovery and ForceError compare run with this
    // position.
    in.tokenPos = in.run;
    if (rw::CssComment::get(in.range)) {
        Comment(in);
        return;
    }
    switch (Range(in)) {
    case crSelector: Selector(in); break;
    case crAttrSelector: AttrSelector(in); break;
    case crPseudo: Pseudo(in); break;
    case crAtRule: AtRule(in); break;
    case crProperty: Property(in); break;
    case crValue: Value(in); break;
    case crString: ContinuedString(in); break;
    case crRgb: Rgb(in); break;
    case crFunction: Function(in); break;
    case crAfterNumber: AfterNumber(in); break;
    case crImportant: Important(in); break;
    case crUrl: Url(in); break;
    case crRect: Rect(in); break;
    default:
        // 13-15 are never written to these bits; start the selector again.
        SetRange(in, crSelector);
        Selector(in);
        break;
    }
}

}  // namespace kx::lexer::machine
