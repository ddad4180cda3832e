// PHP: open-tag detection for the host languages, the switch into PHP and back,
// the open tag itself and the inline text of a PHP file.

#include "lexer/webLexMachine.h"

namespace kx::lexer::machine {

namespace {

using I = TWebLexInstance;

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

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Leaves PHP: kind 0 after "?>" or "%>", kind 1 at "</script".
void PhpEnd(I& in, uint8_t closeKind)
{
    rw::PhpBits::set(in.range, 0);
    const auto host = static_cast<TWebLexHighlighterType>(in.curType >= 3 ? in.curType - 3 : in.curType);
    if (in.atEnd()) {
        rw::Type::set(in.range, host);
        return;
    }
    SetHighlighterType(in, host, closeKind == 1, closeKind == 0, true);
    if (closeKind == 1)
        Next(in);
}

bool IsScriptEnd(const I& in)
{
    if (in.cur() != '<' || in.peek() != '/' || !in.matchCmp(in.run + 2, "script"))
        return false;
    const unsigned char after = in.uat(in.run + 8);
    return after <= 32 || after == '>';
}

void Code(I& in)
{
    const unsigned char c = in.ucur();
    if (c == 0) {
        in.tokenKind = wtkEol;
        return;
    }
    if (IsBlank(c)) {
        SkipBlanks(in);
        in.tokenKind = wtkPhpWhitespace;
        return;
    }
    if (c == '?' && in.peek() == '>' && in.options.PhpEmbeded) {
        in.run += 2;
        in.tokenKind = wtkMLTag;
        PhpEnd(in, 0);
        return;
    }
    if (c == '%' && in.peek() == '>' && in.options.PhpEmbeded) {
        in.run += 2;
        if (in.options.PhpAspTags) {
            in.tokenKind = wtkMLTag;
            PhpEnd(in, 0);
        } else {
            in.tokenKind = wtkPhpError;
        }
        return;
    }
    if (IsScriptEnd(in)) {
        PhpEnd(in, 1);
        return;
    }
    // Code tokens proper come with the PHP word table; until then a run of
    // non-blank bytes up to the next possible way out is one identifier.
    ++in.run;
    for (;;) {
        const unsigned char d = in.ucur();
        if (d == 0 || IsBlank(d) || d == '?' || d == '%' || d == '<')
            break;
        ++in.run;
    }
    in.tokenKind = wtkPhpIdentifier;
}

void OpenTag(I& in)
{
    switch (rw::PhpOpenSub::get(in.range)) {
    case 0:
        if (in.cur() == '<' && (in.peek() == '?' || in.peek() == '%')) {
            in.run += 2;
            rw::PhpOpenSub::set(in.range, 1);
            in.tokenKind = wtkMLTag;
            return;
        }
        break;
    case 1: {
        const bool longTag = rw::PhpFlag19::get(in.range) != 0;
        rw::PhpOpenSub::set(in.range, 0);
        PhpSetRange(in, wprCode);
        if (longTag && Upper(in.cur()) == 'P' && Upper(in.peek()) == 'H' && Upper(in.peek(2)) == 'P') {
            in.run += 3;
            in.wordId = -4;
            in.tokenKind = wtkPhpKeyword;
            return;
        }
        if (in.cur() == '=' && in.options.PhpShortOpenTag) {
            ++in.run;
            in.wordId = -5;
            in.tokenKind = wtkPhpKeyword;
            return;
        }
        break;
    }
    default:
        break;
    }
    rw::PhpOpenSub::set(in.range, 0);
    PhpSetRange(in, wprCode);
    Code(in);
}

}  // namespace

uint8_t PhpGetRange(uint32_t range)
{
    return rw::PhpHeredoc::get(range) ? uint8_t(wprHeredoc) : static_cast<uint8_t>(rw::PhpRange::get(range));
}

bool PhpCheckBegin(TWebLexInstance& in, bool doSwitch)
{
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
    const auto phpType = static_cast<TWebLexHighlighterType>(in.curType < 3 ? in.curType + 3 : in.curType);
    SetHighlighterType(in, phpType, false, tagKind == 2, true);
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
    in.tokenPos = in.run;
    if (in.atEnd()) {
        in.tokenKind = wtkEol;
        return;
    }
    switch (PhpGetRange(in.range)) {
    case wprOpenTag: OpenTag(in); break;
    default: Code(in); break;
    }
}

void PhpCliNext(TWebLexInstance& in)
{
    in.tokenPos = in.run;
    if (in.atEnd()) {
        in.tokenKind = wtkEol;
        return;
    }
    if (PhpCheckBegin(in, true))
        return;
    ++in.run;
    while (!in.atEnd() && !(in.cur() == '<' && PhpCheckBegin(in, false)))
        ++in.run;
    in.tokenKind = wtkPhpInlineText;
}

}  // namespace kx::lexer::machine
