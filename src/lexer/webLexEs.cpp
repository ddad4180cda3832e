// JavaScript lexing: code, comments and strings, with the way out at
// "</script" and embedded PHP. No regular-expression literals: "/" is always
// an operator or a comment start.

#include "lexer/webLexLookup.h"
#include "lexer/webLexMachine.h"

namespace kx::lexer::machine {

namespace {

using I = TWebLexInstance;

// Range states are held in the EsRange bits of in.range, and EsNext resumes from them on the next
// call or line. Only a block comment outlives a line end; line comments and strings return to
// esCode.
enum : uint32_t { esCode = 0, esLineComment = 1, esBlockComment = 2, esDouble = 3, esSingle = 4 };

void SetEsRange(I& in, uint32_t r) { rw::EsRange::set(in.range, r); }
void Token(I& in, TWebLexTokenKind kind) { in.tokenKind = kind; }

bool IsIdentStart(unsigned char c) { return IsLetter(c) || c == '$' || c == '_'; }
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || IsDigit(c); }

void Symbol(I& in, uint32_t len)
{
    in.run += len;
    Token(in, wtkEsSymbol);
}

// Scans letters, digits, "$" and "_" from in.run and looks the word up in the keyword table. A
// non-negative wordId makes it a keyword.
void Identifier(I& in)
{
    const uint32_t start = in.run;
    while (IsIdentChar(in.ucur()))
        ++in.run;
    in.tokenStart = start;
    in.tokenLen = in.run - start;
    in.wordId = lookup::EsWordFind(in.line + start, in.run - start);
    Token(in, in.wordId >= 0 ? wtkEsKey : wtkEsIdentifier);
}

// The token stays an error unless the number completes.
void Number(I& in)
{
    Token(in, wtkEsError);
    // Hex needs a digit after the prefix: "0xg" gives an error token covering just "0x".
    if (in.cur() == '0' && (in.peek() == 'x' || in.peek() == 'X')) {
        in.run += 2;
        if (!IsHexDigit(in.ucur()))
            return;
        while (IsHexDigit(in.ucur()))
            ++in.run;
        Token(in, wtkEsNumber);
        return;
    }
    while (IsDigit(in.ucur()))
        ++in.run;
    // A fraction needs a digit after the dot: "1.x" is an error covering "1.".
    if (in.cur() == '.') {
        ++in.run;
        if (!IsDigit(in.ucur()))
            return;
        while (IsDigit(in.ucur()))
            ++in.run;
    }
    // An exponent takes an optional sign but needs a digit: "2e+" is an error, while "2e+5" is a
    // number. In "12px" the number ends before "p".
    if (in.cur() == 'E' || in.cur() == 'e') {
        ++in.run;
        if (in.cur() == '+' || in.cur() == '-')
            ++in.run;
        if (!IsDigit(in.ucur()))
            return;
        while (IsDigit(in.ucur()))
            ++in.run;
    }
    Token(in, wtkEsNumber);
}

// A line comment ends with its line, so NUL resets the range. Before embedded PHP it stops with
// the range still a line comment, so the comment resumes later; before "</script" it resets the
// range first.
void LineCommentBody(I& in)
{
    for (;;) {
        const char c = in.cur();
        if (c == '\0') {
            SetEsRange(in, esCode);
            break;
        }
        if (c == '<') {
            if (PhpCheckBegin(in, false))
                break;
            if (EsEndOfScript(in, false)) {
                SetEsRange(in, esCode);
                break;
            }
        }
        ++in.run;
    }
    Token(in, wtkEsComment);
}

void BlockCommentBody(I& in)
{
    for (;;) {
        const char c = in.cur();
        if (c == '\0')
            break;
        if (c == '*' && in.peek() == '/') {
            in.run += 2;
            SetEsRange(in, esCode);
            break;
        }
        if (c == '<' && (EsEndOfScript(in, false) || PhpCheckBegin(in, false)))
            break;
        ++in.run;
    }
    Token(in, wtkEsComment);
}

// An unterminated string turns its tail into an error and does not carry on to the next line. A
// backslash skips a following quote or backslash: 'it\'s' does not close at the escaped quote, and
// "a\\" closes at its final quote.
void StringBody(I& in, char quote)
{
    for (;;) {
        const char c = in.cur();
        if (c == '\0') {
            SetEsRange(in, esCode);
            Token(in, wtkEsError);
            return;
        }
        if (c == quote) {
            ++in.run;
            SetEsRange(in, esCode);
            Token(in, wtkEsString);
            return;
        }
        if (c == '<' && PhpCheckBegin(in, false)) {
            Token(in, wtkEsString);
            return;
        }
        ++in.run;
        if (c == '\\' && (in.cur() == quote || in.cur() == '\\'))
            ++in.run;
    }
}

void StringStart(I& in)
{
    const char quote = in.cur();
    ++in.run;
    // EsEndOfScript is also true at the end of the line. A quote that is last on the line, or that
    // comes directly before "</script", becomes a one-character error, and the range stays code.
    if (EsEndOfScript(in, false)) {
        Token(in, wtkEsError);
        return;
    }
    SetEsRange(in, quote == '"' ? esDouble : esSingle);
    if (PhpCheckBegin(in, false)) {
        Token(in, wtkEsString);
        return;
    }
    StringBody(in, quote);
}

void Slash(I& in)
{
    const char n = in.peek();
    if (n == '*' || n == '/') {
        in.run += 2;
        SetEsRange(in, n == '*' ? esBlockComment : esLineComment);
        if (EsEndOfScript(in, false) || PhpCheckBegin(in, false)) {
            Token(in, wtkEsComment);
            return;
        }
        if (n == '*')
            BlockCommentBody(in);
        else
            LineCommentBody(in);
        return;
    }
    Symbol(in, n == '=' ? 2 : 1);
}

void Less(I& in)
{
    if (EsEndOfScript(in, true) || PhpCheckBegin(in, true))
        return;
    if (in.peek() == '<')
        Symbol(in, in.peek(2) == '=' ? 3 : 2);
    else
        Symbol(in, in.peek() == '=' ? 2 : 1);
}

void Greater(I& in)
{
    uint32_t n = 1;
    // ">>>=" is one token, while ">>>>" splits into ">>>" and ">".
    while (n < 3 && in.peek(n) == '>')
        ++n;
    if (in.peek(n) == '=')
        ++n;
    Symbol(in, n);
}

void Code(I& in)
{
    const unsigned char c = in.ucur();
    // SetLine turns NUL characters into blanks, so 0 appears only at the line's end.
    if (c == 0) {
        Token(in, wtkEol);
        return;
    }
    if (IsBlank(c)) {
        SkipBlanks(in);
        Token(in, wtkEsWhitespace);
        return;
    }
    if (IsIdentStart(c)) {
        Identifier(in);
        return;
    }
    if (IsDigit(c)) {
        Number(in);
        return;
    }
    switch (c) {
    case '"':
    case '\'': StringStart(in); return;
    case '/': Slash(in); return;
    case '<': Less(in); return;
    case '>': Greater(in); return;
    case '!':
    case '=': {
        uint32_t n = 1;
        while (n < 3 && in.peek(n) == '=')
            ++n;
        Symbol(in, n);
        return;
    }
    case '&':
    case '+':
    case '-':
    case '|': {
        const char n = in.peek();
        // A doubled character or a following "=" gives two characters, so "&&=" splits into "&&"
        // and "=".
        Symbol(in, (n == static_cast<char>(c) || n == '=') ? 2 : 1);
        return;
    }
    case '%':
    case '*':
    case '^': Symbol(in, in.peek() == '=' ? 2 : 1); return;
    case '(': case ')': case ',': case '.': case ':': case ';': case '?':
    case '[': case '\\': case ']': case '{': case '}': case '~':
        Symbol(in, 1);
        return;
    default:
        // "#", "@", "`" and bytes 127-255
        ++in.run;
        Token(in, wtkEsError);
        return;
    }
}

void LineComment(I& in)
{
    if (in.atEnd()) {
        SetEsRange(in, esCode);
        Token(in, wtkEol);
        return;
    }
    if (EsEndOfScript(in, true) || PhpCheckBegin(in, true))
        return;
    LineCommentBody(in);
}

void BlockComment(I& in)
{
    // At the end of a line EsEndOfScript yields end-of-line, so an empty line keeps the block
    // comment range.
    if (EsEndOfScript(in, true) || PhpCheckBegin(in, true))
        return;
    BlockCommentBody(in);
}

void String(I& in, char quote)
{
    if (in.atEnd()) {
        SetEsRange(in, esCode);
        Token(in, wtkEol);
        return;
    }
    if (PhpCheckBegin(in, true))
        return;
    StringBody(in, quote);
}

}  // namespace

bool EsEndOfScript(TWebLexInstance& in, bool doSwitch)
{
    if (in.atEnd()) {
        if (doSwitch)
            in.tokenKind = wtkEol;
        return true;
    }
    // Only markup mode can leave JavaScript. matchCmp uses the dialect's compare table, and the
    // character after the eight characters of "</script" must be the end, a blank or ">":
    // "</scripts" does not end the script. With doSwitch, markup takes over and Next lexes the tag
    // at once.
    if (in.mode != whmMarkup || in.cur() != '<' || in.peek() != '/' || !in.matchCmp(in.run + 2, "script"))
        return false;
    const unsigned char after = in.uat(in.run + 8);
    if (!(after == 0 || IsBlank(after) || after == '>'))
        return false;
    if (doSwitch) {
        SetHighlighterType(in, whtMarkup, true, false, false);
        Next(in);
    }
    return true;
}

void EsNext(TWebLexInstance& in)
{
    in.tokenPos = in.run;
    switch (rw::EsRange::get(in.range)) {
    case esLineComment: LineComment(in); break;
    case esBlockComment: BlockComment(in); break;
    case esDouble: String(in, '"'); break;
    case esSingle: String(in, '\''); break;
    case esCode: Code(in); break;
    default:
        // An unknown range value falls back to code.
        SetEsRange(in, esCode);
        Code(in);
        break;
    }
}

}  // namespace kx::lexer::machine
