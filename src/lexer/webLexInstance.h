#pragma once
// Per-highlighter lexing state: the current line, the range word, the current
// token and the options. Everything the lexer reads or writes while cutting a
// line lives here, so the engine's tables stay immutable and shareable.

#include "lexer/webLexTypes.h"

#include <cstdint>
#include <string>

namespace kx::lexer {

// Which language procedure lexes the next token.
enum class TWebLexNextProc : uint8_t {
    Markup,
    PhpCliInline,
    Css,
    CssApplyWhitespace,  // applies a postponed whitespace colour choice, then Css
    Es,
    Php,
    DelayedSwitch,
};

// Attributes a highlighter reports as its defaults (comment, string, whitespace).
enum class TWebLexAttrId : uint8_t;

struct TWebLexInstance {
    uint32_t run = 0;
    uint32_t range = 0;
    const char* line = "";     // 8-bit copy, NUL-terminated, no NUL inside
    uint32_t lineLen = 0;
    std::string lineBuf;
    int lineNumber = 0;
    int wordId = -1;
    uint32_t tokenPos = 0;
    TWebLexTokenKind tokenKind = wtkEol;
    uint32_t tokenLen = 0;      // set by the hash step of a lookup
    uint32_t cssIdentLen = 0;   // identifier length with escapes counted once
    int phpSymbolId = -1;
    uint32_t tokenStart = 0;    // first byte of the looked-up word
    const uint32_t* compareTable = nullptr;

    bool pendingClear = false;
    bool pendingValue = false;
    bool valueFlag = false;
    TWebLexHighlighterType curType = whtMarkup;
    TWebLexHighlighterType prevType = whtMarkup;
    TWebLexHighlighterType pendingType = whtMarkup;
    bool switched = false;
    TWebLexHighlighterMode mode = whmMarkup;
    uint32_t cssNumberMask = 0;
    TWebLexNextProc next = TWebLexNextProc::Markup;
    uint8_t switchDepth = 0;    // nesting of language switches inside one token

    TWebLexAttrId commentAttr{};
    TWebLexAttrId stringAttr{};
    TWebLexAttrId whitespaceAttr{};
    bool cssRulesetWhitespace = false;  // kind 13 is drawn with the ruleset colour

    TWebLexOptionRecord options;

    // Cursor helpers. Reads outside the line give 0, so no look-ahead or
    // look-behind can leave the line.
    char at(uint32_t pos) const { return pos < lineLen ? line[pos] : '\0'; }
    unsigned char uat(uint32_t pos) const { return static_cast<unsigned char>(at(pos)); }
    char cur() const { return at(run); }
    unsigned char ucur() const { return uat(run); }
    char peek(uint32_t k = 1) const { return at(run + k); }
    char before(uint32_t k) const { return run >= k ? line[run - k] : '\0'; }
    bool atEnd() const { return run >= lineLen; }
    bool match(const char* s) const
    {
        uint32_t i = 0;
        for (; s[i]; ++i)
            if (at(run + i) != s[i])
                return false;
        return true;
    }
    // Compare through the instance's compare table (the dialect's case rule).
    bool sameChar(char a, char b) const
    {
        return compareTable[static_cast<unsigned char>(a)] == compareTable[static_cast<unsigned char>(b)];
    }
    bool matchCmp(uint32_t pos, const char* s) const
    {
        for (uint32_t i = 0; s[i]; ++i)
            if (pos + i >= lineLen || !sameChar(line[pos + i], s[i]))
                return false;
        return true;
    }
    uint32_t tokenLength() const { return run - tokenPos; }
};

}  // namespace kx::lexer
