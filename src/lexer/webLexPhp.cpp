// PHP lexing: open-tag detection for the host languages, the switch into PHP
// and back, code, strings with embedded variables, heredocs, comments and doc
// comments, and the inline text of a PHP file.

#include "lexer/webLexEngine.h"
#include "lexer/webLexMachine.h"
#include "lexer/webLexSymbolIndex.h"
#include "lexer/webLexWords.h"

#include <string_view>

namespace kx::lexer::machine {

namespace {

using I = TWebLexInstance;

// Negative word ids, given with wtkPhpKeyword, mark keyword tokens that are not words from
// PhpWordLookup: "$", "@", the "php" of a long open tag, the "=" of an echo tag and the two
// heredoc delimiters. -1 stays the id of a token that is no word.
constexpr int kIdDollar = -2;
constexpr int kIdAt = -3;
constexpr int kIdLongTag = -4;
constexpr int kIdEchoTag = -5;
constexpr int kIdHeredocStart = -6;
constexpr int kIdHeredocEnd = -7;

// Nested "[$a[$b[...]]]" keys in a string recurse; a line of them must not
// exhaust the stack.
constexpr int kMaxTailDepth = 16;

// Bytes from 127 up count as name characters, so every byte of a UTF-8 sequence is taken into a
// name.
bool IsIdentStart(unsigned char c) { return IsLetter(c) || c == '_' || c >= 127; }
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || IsDigit(c); }
bool IsTagLetter(unsigned char c) { return IsLetter(c); }
// ASCII-only upper-casing: 'a' (97) minus 32 gives 'A' (65); every other byte comes back
// unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// A heredoc is marked only by the PhpHeredoc bit, because its delimiter id (bits 17-24) overlaps
// PhpRange and the flags; setting it leaves those bits alone. Every other range clears the heredoc
// bit and the three pending flags (member, name, bit 19), so no flag from one range carries into
// the next.
void PhpSetRange(I& in, TWebLexPhpRange r)
{
    if (r == wprHeredoc) {
        rw::PhpHeredoc::set(in.range, 1);
        return;
    }
    rw::PhpHeredoc::set(in.range, 0);
    rw::PhpFlags17to19::set(in.range, 0);
    rw::PhpRange::set(in.range, r);
}

void Token(I& in, TWebLexTokenKind k) { in.tokenKind = k; }

// The token runs from tokenPos, which PhpNext set, to the new run. Its id comes from PhpSymbolIdOf
// and is -1 for a text outside the symbol table.
void SymbolOf(I& in, uint32_t len)
{
    in.run += len;
    Token(in, wtkPhpSymbol);
    in.phpSymbolId = PhpSymbolIdOf(in.line + in.tokenPos, in.run - in.tokenPos);
}

// Pointer scan: the NUL that ends the line stops it (see SkipBlanks).
void SkipIdent(I& in)
{
    // At or past the line end nothing is read, so the scan never passes the NUL terminator.
    if (in.run >= in.lineLen)
        return;
    const char* const start = in.line + in.run;
    const char* p = start;
    while (IsIdentChar(static_cast<unsigned char>(*p)))
        ++p;
    in.run += static_cast<uint32_t>(p - start);
}

// Leaves PHP: kind 0 after "?>" or "%>", kind 1 at "</script".
void PhpEnd(I& in, uint8_t closeKind)
{
    // PHP's bits are cleared first so no PHP state reaches the host's line state.
    rw::PhpBits::set(in.range, 0);
    // PHP types 3-5 map back to their hosts 0-2 by subtracting 3: whtPhpInCss (4) returns to
    // whtCss (1).
    const auto host = static_cast<TWebLexHighlighterType>(in.curType >= 3 ? in.curType - 3 : in.curType);
    // At the line end only the Type field changes, so the next line starts in the host.
    if (in.atEnd()) {
        rw::Type::set(in.range, host);
        return;
    }
    SetHighlighterType(in, host, closeKind == 1, closeKind == 0, true);
    // run is not advanced past "</script", so Next starts the host's lexing on it.
    if (closeKind == 1)
        Next(in);
}

bool IsScriptEnd(const I& in)
{
    // The byte at run+8 is the one after "</" and the six letters; it must be 32 or below or ">",
    // so "</scripts" does not match.
    if (in.cur() != '<' || in.peek() != '/' || !in.matchCmp(in.run + 2, "script"))
        return false;
    const unsigned char after = in.uat(in.run + 8);
    return after <= 32 || after == '>';
}

// ---- numbers ----

bool CheckNumber(I& in)
{
    // Only a lower-case "0x" starts a hex number; "0X1F" reads as the digit "0" and stops at "X".
    // A missing digit after "0x", ".", "e" or a sign returns false with run left past what was
    // read, so the error token covers it: "1.e" gives the two-byte error "1.".
    if (in.cur() == '0' && in.peek() == 'x') {
        in.run += 2;
        if (!IsHexDigit(in.ucur()))
            return false;
        while (IsHexDigit(in.ucur()))
            ++in.run;
        return true;
    }
    while (IsDigit(in.ucur()))
        ++in.run;
    if (in.cur() == '.') {
        ++in.run;
        if (!IsDigit(in.ucur()))
            return false;
        while (IsDigit(in.ucur()))
            ++in.run;
    }
    // Trace "1.5e+3": the digit loop takes "1", the fraction ".5", then "e", "+" and "3", and true
    // is returned over all six bytes.
    if (in.cur() == 'E' || in.cur() == 'e') {
        ++in.run;
        if (in.cur() == '+' || in.cur() == '-')
            ++in.run;
        if (!IsDigit(in.ucur()))
            return false;
        while (IsDigit(in.ucur()))
            ++in.run;
    }
    return true;
}

void Number(I& in) { Token(in, CheckNumber(in) ? wtkPhpNumber : wtkPhpError); }

// ---- identifiers ----

void IdentCheck(I& in)
{
    // Pending flags decide before any lookup. PhpName (set by a keyword or a comma) makes the next
    // word a plain identifier, and PhpMember (set by "->" or "::") makes it a method; each is used
    // once and cleared, name first.
    in.wordId = -1;
    if (rw::PhpName::get(in.range)) {
        rw::PhpName::set(in.range, 0);
        Token(in, wtkPhpIdentifier);
        return;
    }
    if (rw::PhpMember::get(in.range)) {
        rw::PhpMember::set(in.range, 0);
        Token(in, wtkPhpMethod);
        return;
    }
    const char* p = in.line + in.tokenPos;
    const uint32_t len = in.run - in.tokenPos;
    in.tokenStart = in.tokenPos;
    in.tokenLen = len;
    const PhpWordMatch m = PhpWordLookup(p, len, in.options.PhpVersion);
    if (m.kind == PhpMatchKeyword) {
        // A keyword arms what follows it: bit 0 of follows names the next word, bit 1 sets bit 19,
        // under which each later comma names the next word again.
        rw::PhpName::set(in.range, m.follows & 1u);
        rw::PhpFlag19::set(in.range, (m.follows >> 1) & 1u);
        in.wordId = m.id;
        Token(in, wtkPhpKeyword);
        return;
    }
    if (m.kind == PhpMatchFunction) {
        in.wordId = m.id;
        Token(in, wtkPhpFunction);
        return;
    }
    // Any other word is a constant when upper-casing changes none of its bytes: "MAX_2" and "_"
    // are constants, "Max" is an identifier.
    bool upper = true;
    for (uint32_t i = 0; i < len && upper; ++i)
        upper = p[i] == Upper(p[i]);
    Token(in, upper ? wtkPhpConst : wtkPhpIdentifier);
}

// A namespace separator joins names into one: "Foo\Bar", "\strlen",
// "namespace\x". A trailing separator before "{" is a group "use" prefix.
bool QualifiedTail(I& in)
{
    // Each separator is taken only when a name start follows, so "Foo\Bar\baz" is one token. A
    // separator before "{" is taken, but the "{" is not.
    bool qualified = false;
    while (in.cur() == '\\' && IsIdentStart(in.uat(in.run + 1))) {
        ++in.run;
        SkipIdent(in);
        qualified = true;
    }
    if (in.cur() == '\\' && in.peek() == '{') {
        ++in.run;
        qualified = true;
    }
    return qualified;
}

// A qualified name is never a keyword; "\strlen" is still PHP's function,
// and the last part decides whether the name reads as a constant.
void QualifiedCheck(I& in)
{
    in.wordId = -1;
    if (rw::PhpName::get(in.range)) {
        rw::PhpName::set(in.range, 0);
        Token(in, wtkPhpIdentifier);
        return;
    }
    if (rw::PhpMember::get(in.range)) {
        rw::PhpMember::set(in.range, 0);
        Token(in, wtkPhpMethod);
        return;
    }
    const char* p = in.line + in.tokenPos;
    const uint32_t len = in.run - in.tokenPos;
    // last ends as the index just past the final separator.
    uint32_t last = len;
    while (last > 0 && p[last - 1] != '\\')
        --last;
    in.tokenStart = in.tokenPos;
    in.tokenLen = len;
    // Only a name with one leading separator is looked up, without it: "\strlen" gives last 1 and
    // len 7, and "strlen" is searched among functions. Keywords are never matched here.
    if (last == 1 && len > 1) {
        const PhpWordMatch m = PhpWordLookup(p + 1, len - 1, in.options.PhpVersion);
        if (m.kind == PhpMatchFunction) {
            in.wordId = m.id;
            Token(in, wtkPhpFunction);
            return;
        }
    }
    // Only the part after the last separator is tested for upper case; "A\B\" from a group use has
    // last equal to len and so is an identifier.
    bool upper = last < len;
    for (uint32_t i = last; i < len && upper; ++i)
        upper = p[i] == Upper(p[i]);
    Token(in, upper ? wtkPhpConst : wtkPhpIdentifier);
}

void Identifier(I& in)
{
    SkipIdent(in);
    // The "$" before a name is its own keyword token, so the name looks one byte back: in "$$a"
    // the byte before "a" is "$" and "a" becomes a variable.
    if (in.tokenPos > 0 && in.at(in.tokenPos - 1) == '$') {
        Token(in, wtkPhpVariable);
        return;
    }
    if (in.cur() == '\\' && QualifiedTail(in)) {
        QualifiedCheck(in);
        return;
    }
    IdentCheck(in);
}

// ---- strings ----

bool StringScan(I& in, bool skipTerminator, char terminator, int depth = 0);

// "->name" and "[key]" after "{$name" or "${name".
bool ComplexTail(I& in, int depth)
{
    // The depth grows on each nested "$" key and on each double-quoted key, whose pieces may hold
    // further complex variables.
    if (depth > kMaxTailDepth)
        return false;
    SkipBlanks(in);
    for (;;) {
        if (in.match("->")) {
            in.run += 2;
            SkipBlanks(in);
            if (!IsIdentStart(in.ucur()))
                return false;
            SkipIdent(in);
            SkipBlanks(in);
            continue;
        }
        // True as soon as neither "->" nor "[" follows; the caller then requires the closing "}".
        if (in.cur() != '[')
            return true;
        ++in.run;
        SkipBlanks(in);
        const char c = in.cur();
        // A key may be a variable with its own tail, a number, a single- or double-quoted string
        // or a bare word; anything else fails.
        if (c == '$' && IsIdentStart(in.uat(in.run + 1))) {
            ++in.run;
            SkipIdent(in);
            if (!ComplexTail(in, depth + 1))
                return false;
        } else if (IsDigit(static_cast<unsigned char>(c))) {
            if (!CheckNumber(in))
                return false;
        } else if (c == '\'') {
            ++in.run;
            for (;;) {
                const char d = in.cur();
                if (d == '\0')
                    return false;
                // Inside a single-quoted key only "\'" and "\\" escape, and each pair is stepped
                // over whole so its quote cannot end the key.
                if (d == '\\' && (in.peek() == '\'' || in.peek() == '\\')) {
                    in.run += 2;
                    continue;
                }
                ++in.run;
                if (d == '\'')
                    break;
            }
        } else if (c == '"') {
            ++in.run;
            for (;;) {
                if (in.atEnd())
                    return false;
                // The key is scanned piece by piece with the shared string scanner until a piece
                // stops at the closing quote; an error token in any piece fails the whole
                // variable.
                const bool atQuote = StringScan(in, false, '"', depth + 1);
                if (in.tokenKind == wtkPhpError)
                    return false;
                if (atQuote)
                    break;
            }
            ++in.run;
            // The pieces may have left tokenKind at wtkPhpString; it is set back to special since
            // the token is still the variable.
            Token(in, wtkPhpStringSpecial);
        } else if (IsIdentStart(static_cast<unsigned char>(c))) {
            SkipIdent(in);
        } else {
            return false;
        }
        SkipBlanks(in);
        if (in.cur() != ']')
            return false;
        ++in.run;
        SkipBlanks(in);
    }
}

// "{$name...}" or "${name...}" after its opening two characters.
void ComplexVariable(I& in, int depth)
{
    // A name must follow "{$" or "${" at once; "{$ a}" is an error.
    if (!IsIdentStart(in.ucur())) {
        Token(in, wtkPhpError);
        return;
    }
    SkipIdent(in);
    // After the name and its tail only "}" may come, and the special token covers the whole
    // "{$a->b[1]}".
    if (!ComplexTail(in, depth) || in.cur() != '}') {
        Token(in, wtkPhpError);
        return;
    }
    ++in.run;
    Token(in, wtkPhpStringSpecial);
}

// Simple interpolation takes one step only, "$a->b" or "$a[k]" with k a variable, number or bare
// word: "$a->b->c" stops after "b" and leaves "->c" as text.
void SimpleVariable(I& in)
{
    SkipIdent(in);
    Token(in, wtkPhpStringSpecial);
    if (in.match("->")) {
        if (IsIdentStart(in.uat(in.run + 2))) {
            in.run += 2;
            SkipIdent(in);
        } else {
            // With no name after "->" the token is an error and ends before the arrow, so in
            // "$a->" only "$a" is marked.
            Token(in, wtkPhpError);
        }
        return;
    }
    if (in.cur() != '[')
        return;
    ++in.run;
    const char c = in.cur();
    if (c == '$' && IsIdentStart(in.uat(in.run + 1))) {
        ++in.run;
        SkipIdent(in);
    } else if (IsDigit(static_cast<unsigned char>(c))) {
        if (!CheckNumber(in)) {
            Token(in, wtkPhpError);
            return;
        }
    } else if (IsIdentStart(static_cast<unsigned char>(c))) {
        SkipIdent(in);
    } else {
        Token(in, wtkPhpError);
        return;
    }
    // A key without its "]" turns the token into an error but keeps what was read.
    if (in.cur() == ']')
        ++in.run;
    else
        Token(in, wtkPhpError);
}

// One piece of a double-quoted, backtick or heredoc string; true when it
// stopped at the terminator (not consumed).
bool StringScan(I& in, bool skipTerminator, char terminator, int depth)
{
    // The token starts as special and drops to plain text only when no variable or escape is
    // found.
    Token(in, wtkPhpStringSpecial);
    const char c = in.cur();
    if (c == '$') {
        // A "$" followed by neither a name nor "{" falls through to plain text, as in "$5" or a
        // lone "$".
        ++in.run;
        if (IsIdentStart(in.ucur())) {
            SimpleVariable(in);
            return false;
        }
        if (in.cur() == '{') {
            ++in.run;
            ComplexVariable(in, depth);
            return false;
        }
    } else if (c == '\\') {
        ++in.run;
        const char e = in.cur();
        // Recognized escapes are these six single characters, one to three octal digits, and "\x"
        // with one or two hex digits. "\q" is plain text from "q" on, and "\"" counts even when
        // the terminator is a backtick.
        if (e == '"' || e == '$' || e == '\\' || e == 'n' || e == 'r' || e == 't') {
            ++in.run;
            return false;
        }
        if (e >= '0' && e <= '7') {
            ++in.run;
            for (int i = 0; i < 2 && in.cur() >= '0' && in.cur() <= '7'; ++i)
                ++in.run;
            return false;
        }
        if (e == 'x' && IsHexDigit(in.uat(in.run + 1))) {
            ++in.run;
            for (int i = 0; i < 2 && IsHexDigit(in.ucur()); ++i)
                ++in.run;
            return false;
        }
    } else if (c == '{') {
        // A "{" without "$" right after it is plain text.
        ++in.run;
        if (in.cur() == '$') {
            ++in.run;
            ComplexVariable(in, depth);
            return false;
        }
    }
    // Plain text up to the next special character or the terminator.
    Token(in, wtkPhpString);
    for (;;) {
        const char d = in.cur();
        // Plain text stops before any "$", "\" or "{" so the next call can lex it, and at the NUL,
        // so the string goes on at the next line with its range kept.
        if (d == '\0' || d == '$' || d == '\\' || d == '{')
            return false;
        // With skipTerminator the terminator is ordinary text; heredoc bodies pass true with "`",
        // so a backtick in them never ends anything.
        if (d == terminator) {
            if (!skipTerminator)
                return true;
        }
        ++in.run;
    }
}

// On the terminator the closing quote joins this token and PHP returns to code; otherwise the
// range stays and the string continues.
void QuotedRange(I& in, char terminator)
{
    if (StringScan(in, false, terminator)) {
        ++in.run;
        PhpSetRange(in, wprCode);
    }
}

// A single-quoted string has no variables. The body stops before "\'" or "\\" so SingleQuoted can
// emit the pair as a special token, and at the NUL the range is kept for the next line.
void SingleQuotedBody(I& in)
{
    Token(in, wtkPhpString);
    for (;;) {
        const char c = in.cur();
        if (c == '\0')
            return;
        if (c == '\'') {
            ++in.run;
            PhpSetRange(in, wprCode);
            return;
        }
        if (c == '\\' && (in.peek() == '\'' || in.peek() == '\\'))
            return;
        ++in.run;
    }
}

void SingleQuoted(I& in)
{
    if (in.cur() == '\\' && (in.peek() == '\'' || in.peek() == '\\')) {
        in.run += 2;
        Token(in, wtkPhpStringSpecial);
        return;
    }
    SingleQuotedBody(in);
}

// The opening quote joins the first plain piece as one string token. When a special part, the line
// end or, for backticks, the closing quote comes first, the token is the quote alone and the next
// PhpNext call goes on in the new range.
void StringStart(I& in)
{
    const char q = in.cur();
    ++in.run;
    Token(in, wtkPhpString);
    if (q == '\'') {
        PhpSetRange(in, wprSingleQuoted);
        if (in.atEnd() || in.cur() == '\\')
            return;
        SingleQuotedBody(in);
    } else if (q == '"') {
        PhpSetRange(in, wprDoubleQuoted);
        const char c = in.cur();
        if (c == '\0' || c == '$' || c == '\\' || c == '{')
            return;
        QuotedRange(in, '"');
        if (in.tokenKind == wtkPhpStringSpecial)
            Token(in, wtkPhpString);
    } else {
        PhpSetRange(in, wprBacktick);
        if (in.atEnd() || in.cur() == '`')
            return;
        QuotedRange(in, '`');
        if (in.tokenKind == wtkPhpStringSpecial)
            Token(in, wtkPhpString);
    }
}

// ---- heredoc ----

void HeredocDelimiter(I& in)
{
    // Runs in wprOpenTag sub-state 2, after Less emitted "<<<" and checked that a name start
    // follows. Blanks come back as their own whitespace token, so a later call sees the name.
    if (SkipBlanks(in)) {
        Token(in, wtkPhpWhitespace);
        return;
    }
    const uint32_t start = in.run;
    // The first byte is the name start that Less checked; SkipIdent takes the rest.
    ++in.run;
    SkipIdent(in);
    // The name must end the line: "<<<EOT x" is an error, and lexing resumes in code.
    if (!in.atEnd()) {
        Token(in, wtkPhpError);
        rw::PhpOpenSub::set(in.range, 0);
        PhpSetRange(in, wprCode);
        return;
    }
    const std::string_view text(in.line + start, in.run - start);
    const auto& list = TWebLexEngine::PhpHereDocList();
    int index = -1;
    // A name found in PhpHereDocList is stored by index when the index is below 256, which fits
    // the 8-bit id; any other goes through HereDocIntern, with bit 25 cleared.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == text) {
            index = static_cast<int>(i);
            break;
        }
    // The id overlaps PhpOpenSub, which still holds 2, so PHP's bits are cleared before it is
    // written.
    rw::PhpBits::set(in.range, 0);
    if (index >= 0 && index < 256) {
        rw::PhpHeredocId::set(in.range, static_cast<uint32_t>(index));
        rw::PhpHeredocIsIndex::set(in.range, 1);
    } else {
        rw::PhpHeredocId::set(in.range, TWebLexEngine::HereDocIntern(text));
        rw::PhpHeredocIsIndex::set(in.range, 0);
    }
    PhpSetRange(in, wprHeredoc);
    in.wordId = kIdHeredocStart;
    Token(in, wtkPhpKeyword);
}

// The stored id is an index into PhpHereDocList when bit 25 is set, else an interned id checked by
// HereDocMatches; an index past the list's end never matches.
bool HeredocEnds(const I& in, std::string_view text)
{
    const uint32_t id = rw::PhpHeredocId::get(in.range);
    if (rw::PhpHeredocIsIndex::get(in.range)) {
        const auto& list = TWebLexEngine::PhpHereDocList();
        return id < list.size() && list[id] == text;
    }
    return TWebLexEngine::HereDocMatches(static_cast<uint8_t>(id), text);
}

void Heredoc(I& in)
{
    // A name closes the heredoc when it equals the stored delimiter and ends the line, or is
    // followed by a ";" that ends it: "EOT;" closes an "EOT" heredoc, "EOT; x" does not.
    if (IsIdentStart(in.ucur())) {
        const uint32_t start = in.run;
        SkipIdent(in);
        const bool lineEnds = in.atEnd() || (in.cur() == ';' && in.run + 1 == in.lineLen);
        if (lineEnds && HeredocEnds(in, std::string_view(in.line + start, in.run - start))) {
            // The delimiter id shares bits with the open-tag sub-state: drop all of it.
            rw::PhpBits::set(in.range, 0);
            PhpSetRange(in, wprCode);
            in.wordId = kIdHeredocEnd;
            Token(in, wtkPhpKeyword);
            return;
        }
        // A name that does not close is rescanned as string text from its start.
        in.run = start;
    }
    StringScan(in, true, '`');
}

// ---- comments ----

// The comment scans below read through the line pointer: inside the line the
// terminating NUL stops them, so the next byte is always readable.
void LineComment(I& in)
{
    // The comment runs to the line end, except that in embedded PHP it stops before "?>", or
    // before "%>" when ASP tags are on, so Code can leave PHP there: "# a ?> b" ends at "?>".
    Token(in, wtkPhpComment);
    if (in.run >= in.lineLen)
        return;
    const char* const line = in.line;
    const bool embedded = in.options.PhpEmbeded;
    const bool asp = in.options.PhpAspTags;
    uint32_t r = in.run;
    for (;; ++r) {
        const char c = line[r];
        if (c == '\0')
            break;
        if (embedded && line[r + 1] == '>' && (c == '?' || (c == '%' && asp)))
            break;
    }
    in.run = r;
}

void BlockComment(I& in)
{
    Token(in, wtkPhpComment);
    if (in.run >= in.lineLen)
        return;
    const char* const line = in.line;
    uint32_t r = in.run;
    for (;; ++r) {
        const char c = line[r];
        if (c == '\0')
            break;
        if (c == '*' && line[r + 1] == '/') {
            r += 2;
            PhpSetRange(in, wprCode);
            break;
        }
    }
    in.run = r;
}

// Position after "  *  " at the start of the line, or -1 when the line is no star line.
int StarLinePos(const I& in)
{
    // Leading blanks, one "*" and the blanks after it: " * @param" gives 3, " x" gives -1.
    uint32_t p = 0;
    while (in.at(p) == ' ' || in.at(p) == '\t')
        ++p;
    if (in.at(p) != '*')
        return -1;
    ++p;
    while (in.at(p) == ' ' || in.at(p) == '\t')
        ++p;
    return static_cast<int>(p);
}

bool AtTag(const I& in) { return in.cur() == '@' && IsTagLetter(in.uat(in.run + 1)); }
bool AtInlineTag(const I& in) { return in.cur() == '{' && in.peek() == '@' && IsTagLetter(in.uat(in.run + 2)); }

// Up to "}" (taken), "*/" (not taken) or the line end; true at the line end.
bool InlineTagBody(I& in)
{
    for (;;) {
        const char c = in.cur();
        if (c == '\0')
            return true;
        if (c == '*' && in.peek() == '/')
            return false;
        ++in.run;
        if (c == '}')
            return false;
    }
}

void DocGeneralScan(I& in)
{
    Token(in, wtkPhpDocComment);
    if (in.run >= in.lineLen)
        return;
    const char* const line = in.line;
    uint32_t r = in.run;
    for (;; ++r) {
        const char c = line[r];
        if (c == '\0')
            break;
        if (c == '*' && line[r + 1] == '/') {
            r += 2;
            PhpSetRange(in, wprCode);
            break;
        }
        // A tag ("@name") or an inline tag ("{@name") starts its own token.
        if (c == '@' && IsTagLetter(static_cast<unsigned char>(line[r + 1])))
            break;
        if (c == '{' && line[r + 1] == '@' && IsTagLetter(static_cast<unsigned char>(line[r + 2])))
            break;
    }
    in.run = r;
}

void DocComment(I& in)
{
    // In a doc comment bit 19 means an inline tag from the previous line is still open; its body
    // goes on as a tag token until "}" closes it.
    if (rw::PhpFlag19::get(in.range)) {
        if (in.match("*/")) {
            in.run += 2;
            PhpSetRange(in, wprCode);
            Token(in, wtkPhpDocComment);
            return;
        }
        const bool lineEnded = InlineTagBody(in);
        rw::PhpFlag19::set(in.range, lineEnded ? 1 : 0);
        Token(in, wtkPhpDocCommentTag);
        return;
    }
    const int star = StarLinePos(in);
    if (AtTag(in)) {
        ++in.run;
        while (IsTagLetter(in.ucur()))
            ++in.run;
        // A "@tag" is a tag token only as the first thing after the star prefix: in " * @return"
        // star is 3 and the tag starts at 3. Elsewhere its letters join the plain doc text after
        // them.
        if (star >= 0 && in.tokenPos == static_cast<uint32_t>(star)) {
            Token(in, wtkPhpDocCommentTag);
            return;
        }
        DocGeneralScan(in);
        return;
    }
    if (AtInlineTag(in)) {
        const bool lineEnded = InlineTagBody(in);
        // On a star line an inline tag is its own token, and bit 19 stays set when it ran to the
        // line end, so the next line continues it. On any other line it merges with the text after
        // it into one doc comment token.
        if (star >= 0) {
            rw::PhpFlag19::set(in.range, lineEnded ? 1 : 0);
            Token(in, wtkPhpDocCommentTag);
            return;
        }
        rw::PhpFlag19::set(in.range, 0);
        if (!in.atEnd())
            DocGeneralScan(in);
        Token(in, wtkPhpDocComment);
        return;
    }
    DocGeneralScan(in);
}

void CommentStart(I& in)
{
    in.run += 2;  // "/*"
    bool doc = false;
    if (in.cur() == '*' && in.uat(in.run + 1) <= 32) {
        ++in.run;
        doc = true;
    }
    PhpSetRange(in, doc ? wprDocComment : wprComment);
    if (in.atEnd()) {
        Token(in, doc ? wtkPhpDocComment : wtkPhpComment);
        return;
    }
    if (doc)
        DocComment(in);
    else
        BlockComment(in);
}

// ---- code ----

void Less(I& in)
{
    // The "</script" check comes first, so a closing script tag ends PHP embedded in JavaScript.
    if (IsScriptEnd(in)) {
        PhpEnd(in, 1);
        return;
    }
    // "<<<" starts a heredoc only with a name start after optional blanks. The "<<<" becomes a
    // symbol, and sub-state 2 of wprOpenTag makes the next call lex the delimiter; without a name
    // the three bytes are an error.
    if (in.match("<<<")) {
        uint32_t p = in.run + 3;
        while (IsBlank(in.uat(p)))
            ++p;
        if (IsIdentStart(in.uat(p))) {
            SymbolOf(in, 3);
            PhpSetRange(in, wprOpenTag);
            rw::PhpOpenSub::set(in.range, 2);
        } else {
            in.run += 3;
            Token(in, wtkPhpError);
        }
        return;
    }
    // Otherwise "<<=", "<<", "<=", "<>" or a single "<".
    const char n = in.peek();
    if (n == '<')
        SymbolOf(in, in.peek(2) == '=' ? 3 : 2);
    else
        SymbolOf(in, (n == '=' || n == '>') ? 2 : 1);
}

// Longest of the operators that start with the current character.
void Operator(I& in)
{
    // Each group with the same first character is listed longest first, so the first full match is
    // the longest: "!==" wins over "!=" and "!".
    static constexpr std::string_view kOps[] = {
        "!==", "!=", "!", "&&", "&=", "&", "*=", "*", "++", "+=", "+", "===", "==", "=>", "=",
        ">>=", ">>", ">=", ">", "^=", "^", "||", "|=", "|",
    };
    for (std::string_view op : kOps) {
        if (op[0] != in.cur())
            continue;
        bool ok = true;
        for (size_t i = 1; i < op.size() && ok; ++i)
            ok = in.at(in.run + static_cast<uint32_t>(i)) == op[i];
        if (ok) {
            SymbolOf(in, static_cast<uint32_t>(op.size()));
            return;
        }
    }
    // A byte that starts no listed operator becomes a one-byte error token, so each call still
    // advances.
    ++in.run;
    Token(in, wtkPhpError);
}

void Code(I& in)
{
    // Blanks, names and numbers are tested before the punctuation switch.
    const unsigned char c = in.ucur();
    if (c == 0) {
        Token(in, wtkEol);
        return;
    }
    if (IsBlank(c)) {
        SkipBlanks(in);
        Token(in, wtkPhpWhitespace);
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
    case '$': {
        // "$$" is taken as one token. The keyword id is given only when a name or "{" follows, and
        // Identifier then makes the name a variable.
        in.run += in.peek() == '$' ? 2 : 1;
        const unsigned char n = in.ucur();
        // A variable drops any pending name, member or comma state.
        rw::PhpFlags17to19::set(in.range, 0);
        if (IsIdentStart(n) || n == '{') {
            in.wordId = kIdDollar;
            Token(in, wtkPhpKeyword);
        } else {
            Token(in, wtkPhpError);
        }
        return;
    }
    case '@':
        in.run += in.peek() == '@' ? 2 : 1;
        in.wordId = kIdAt;
        Token(in, wtkPhpKeyword);
        return;
    case '\\':
        // Only a separator that starts a name belongs to it.
        ++in.run;
        if (IsIdentStart(in.ucur())) {
            SkipIdent(in);
            QualifiedTail(in);
            QualifiedCheck(in);
        } else {
            Token(in, wtkPhpError);
        }
        return;
    case '"':
    case '\'':
    case '`': StringStart(in); return;
    case '#':
        LineComment(in);
        return;
    case '/':
        if (in.peek() == '/')
            LineComment(in);
        else if (in.peek() == '*')
            CommentStart(in);
        else
            SymbolOf(in, in.peek() == '=' ? 2 : 1);
        return;
    case '?':
        // "?>" ends PHP only in embedded mode; its two bytes become a markup tag token before
        // PhpEnd switches back to the host.
        if (in.peek() == '>' && in.options.PhpEmbeded) {
            in.run += 2;
            Token(in, wtkMLTag);
            PhpEnd(in, 0);
        } else {
            SymbolOf(in, 1);
        }
        return;
    case '%':
        // In embedded mode "%>" is taken either way, but it is an error token unless ASP tags are
        // on.
        if (in.peek() == '>' && in.options.PhpEmbeded) {
            in.run += 2;
            if (in.options.PhpAspTags) {
                Token(in, wtkMLTag);
                PhpEnd(in, 0);
            } else {
                Token(in, wtkPhpError);
            }
        } else {
            SymbolOf(in, in.peek() == '=' ? 2 : 1);
        }
        return;
    case '<': Less(in); return;
    case '.':
        if (in.peek() == '=') {
            SymbolOf(in, 2);
        } else if (IsDigit(in.uat(in.run + 1))) {
            ++in.run;
            Number(in);
        } else {
            SymbolOf(in, 1);
        }
        return;
    case '-': {
        const char n = in.peek();
        // "->" arms PhpMember so the next word becomes a method; "->", "--" and "-=" are two-byte
        // symbols.
        if (n == '>')
            rw::PhpMember::set(in.range, 1);
        SymbolOf(in, (n == '-' || n == '=' || n == '>') ? 2 : 1);
        return;
    }
    case ':':
        if (in.peek() == ':') {
            // "::" arms PhpMember like "->", so a static member name reads as a method.
            rw::PhpMember::set(in.range, 1);
            SymbolOf(in, 2);
        } else {
            SymbolOf(in, 1);
        }
        return;
    case ',':
        SymbolOf(in, 1);
        // Under bit 19, each comma names the next word again, as the keyword that set the bit did.
        if (rw::PhpFlag19::get(in.range))
            rw::PhpName::set(in.range, 1);
        return;
    case '{':
    case ';':
    case '}':
    case '(':
        // A block's end also ends an unfinished "$a->" or "new": what
        // follows is no member or class name. So does "(": "function ()"
        // names nothing, and its "use" is the keyword.
        SymbolOf(in, 1);
        rw::PhpFlags17to19::set(in.range, 0);
        return;
    case ')':
    case '[':
    case ']':
    case '~': SymbolOf(in, 1); return;
    default: Operator(in); return;
    }
}

void OpenTag(I& in)
{
    // Sub-state 0 takes "<?" or "<%" as a tag token and moves to 1. State 1 takes "php" in any
    // case as a keyword, only when PhpBegin set bit 19, or "=" when short tags are on; bit 19 is
    // read before PhpSetRange clears it. State 2 is a heredoc delimiter.
    switch (rw::PhpOpenSub::get(in.range)) {
    case 0:
        if (in.cur() == '<' && (in.peek() == '?' || in.peek() == '%')) {
            in.run += 2;
            rw::PhpOpenSub::set(in.range, 1);
            Token(in, wtkMLTag);
            return;
        }
        break;
    case 1: {
        const bool longTag = rw::PhpFlag19::get(in.range) != 0;
        rw::PhpOpenSub::set(in.range, 0);
        PhpSetRange(in, wprCode);
        if (longTag && Upper(in.cur()) == 'P' && Upper(in.peek()) == 'H' && Upper(in.peek(2)) == 'P') {
            in.run += 3;
            in.wordId = kIdLongTag;
            Token(in, wtkPhpKeyword);
            return;
        }
        if (in.cur() == '=' && in.options.PhpShortOpenTag) {
            ++in.run;
            in.wordId = kIdEchoTag;
            Token(in, wtkPhpKeyword);
            return;
        }
        break;
    }
    case 2: HeredocDelimiter(in); return;
    default: break;
    }
    // Anything else leaves the open-tag range and is lexed as code in the same call.
    rw::PhpOpenSub::set(in.range, 0);
    PhpSetRange(in, wprCode);
    Code(in);
}

}  // namespace

// The heredoc bit is tested first, because in a heredoc PhpRange's bits hold part of the delimiter
// id.
uint8_t PhpGetRange(uint32_t range)
{
    return rw::PhpHeredoc::get(range) ? uint8_t(wprHeredoc) : static_cast<uint8_t>(rw::PhpRange::get(range));
}

bool PhpCheckBegin(TWebLexInstance& in, bool doSwitch)
{
    // Open tags count only in embedded mode. "<%" needs ASP tags (kind 3); "<?php" in any case,
    // followed by a byte of 32 or below, is kind 0; any other "<?" is kind 1 when short tags are
    // on. With doSwitch false this only tests.
    if (in.cur() != '<' || !in.options.PhpEmbeded)
        return false;
    uint8_t kind;
    const char c1 = in.peek();
    if (c1 == '%') {
        if (!in.options.PhpAspTags)
            return false;
        kind = 3;
    } else if (c1 == '?') {
        const unsigned char after = in.uat(in.run + 5);
        if (Upper(in.peek(2)) == 'P' && Upper(in.peek(3)) == 'H' && Upper(in.peek(4)) == 'P' && after <= 32)
            kind = 0;
        else if (in.options.PhpShortOpenTag)
            kind = 1;
        else
            return false;
    } else {
        return false;
    }
    if (doSwitch)
        PhpBegin(in, kind);
    return true;
}

void PhpBegin(TWebLexInstance& in, uint8_t tagKind)
{
    // Host types 0-2 become their PHP types by adding 3.
    const auto phpType = static_cast<TWebLexHighlighterType>(in.curType < 3 ? in.curType + 3 : in.curType);
    SetHighlighterType(in, phpType, false, tagKind == 2, true);
    // Clearing PHP's bits leaves PhpRange at wprOpenTag with sub-state 0, so Next lexes the open
    // tag itself, and bit 19 marks a long tag for OpenTag. Kind 2, which PhpCheckBegin never
    // returns, starts in code with no tag to lex.
    rw::PhpBits::set(in.range, 0);
    if (tagKind == 2) {
        PhpSetRange(in, wprCode);
        return;
    }
    if (tagKind == 0)
        rw::PhpFlag19::set(in.range, 1);
    Next(in);
}

void PhpNext(TWebLexInstance& in)
{
    // tokenPos is set here for every helper, and each token runs from it to run.
    in.tokenPos = in.run;
    if (in.atEnd()) {
        Token(in, wtkEol);
        return;
    }
    switch (PhpGetRange(in.range)) {
    case wprOpenTag: OpenTag(in); break;
    case wprCode: Code(in); break;
    case wprComment: BlockComment(in); break;
    case wprDocComment: DocComment(in); break;
    case wprDoubleQuoted: QuotedRange(in, '"'); break;
    case wprSingleQuoted: SingleQuoted(in); break;
    case wprBacktick: QuotedRange(in, '`'); break;
    case wprHeredoc: Heredoc(in); break;
    default: Code(in); break;
    }
}

void PhpCliNext(TWebLexInstance& in)
{
    in.tokenPos = in.run;
    if (in.atEnd()) {
        Token(in, wtkEol);
        return;
    }
    // Outside the tags a PHP file is inline text up to the next open tag; an open tag here
    // switches into PHP at once.
    if (PhpCheckBegin(in, true))
        return;
    // The first byte is taken unchecked, so a "<" that is no open tag cannot stall the scan; later
    // bytes are tested only at "<".
    ++in.run;
    while (!in.atEnd() && !(in.cur() == '<' && PhpCheckBegin(in, false)))
        ++in.run;
    Token(in, wtkPhpInlineText);
}

}  // namespace kx::lexer::machine
