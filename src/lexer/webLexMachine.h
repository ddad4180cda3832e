#pragma once
// The lexing state machine, shared by all languages. Internal to the lexer:
// every function works on one instance and touches nothing else.

#include "lexer/webLexInstance.h"

#include <string_view>

namespace kx::lexer::machine {

// Line start: takes the 8-bit line (NUL bytes already replaced) and sets up the
// language from the range word's type.
void SetLine(TWebLexInstance& in, int lineNumber);
// Lexes the next token.
void Next(TWebLexInstance& in);

void SetHighlighterType(TWebLexInstance& in, TWebLexHighlighterType type, bool clear, bool value, bool delayed);
void SetupHighlighterType(TWebLexInstance& in, bool clear);

// Compare table of a dialect (the case rule).
const uint32_t* CompareTableFor(TWebLexMLDialect dialect);

// Per language, the Next procedure and the checks the others call.
void MLNext(TWebLexInstance& in);
void EsNext(TWebLexInstance& in);
bool EsEndOfScript(TWebLexInstance& in, bool doSwitch);
void CssNext(TWebLexInstance& in);
void CssApplyWhitespace(TWebLexInstance& in);
bool CssEndOfStyle(TWebLexInstance& in, bool doSwitch);
void PhpNext(TWebLexInstance& in);
void PhpCliNext(TWebLexInstance& in);
bool PhpCheckBegin(TWebLexInstance& in, bool doSwitch);
void PhpBegin(TWebLexInstance& in, uint8_t tagKind);
uint8_t PhpGetRange(uint32_t range);

inline bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }
inline bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(unsigned char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Advances over blanks (1-32); returns whether any were taken. The line is
// NUL-terminated with no NUL inside, so from inside the line a plain pointer
// scan stops at its end without a bounds check per byte.
inline bool SkipBlanks(TWebLexInstance& in)
{
    if (in.run >= in.lineLen)
        return false;
    const char* const start = in.line + in.run;
    const char* p = start;
    while (IsBlank(static_cast<unsigned char>(*p)))
        ++p;
    in.run += static_cast<uint32_t>(p - start);
    return p != start;
}

}  // namespace kx::lexer::machine
