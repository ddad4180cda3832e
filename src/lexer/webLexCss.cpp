// CSS lexing.

#include "lexer/webLexEngine.h"
#include "lexer/webLexMachine.h"

namespace kx::lexer::machine {

bool CssEndOfStyle(TWebLexInstance& in, bool doSwitch)
{
    if (in.atEnd()) {
        if (doSwitch)
            in.tokenKind = wtkEol;
        return true;
    }
    if (in.mode != whmMarkup || in.cur() != '<' || in.peek() != '/' || !in.matchCmp(in.run + 2, "style"))
        return false;
    const unsigned char after = in.uat(in.run + 7);
    if (!(after == 0 || IsBlank(after) || after == '>'))
        return false;
    if (doSwitch) {
        SetHighlighterType(in, whtMarkup, true, false, false);
        Next(in);
    }
    return true;
}

void CssApplyWhitespace(TWebLexInstance& in)
{
    const uint32_t r = rw::CssRange::get(in.range);
    in.cssRulesetWhitespace = r >= 4 && r <= 12;
    in.whitespaceAttr = in.cssRulesetWhitespace ? TWebLexAttrId::CssRulesetWhitespace : TWebLexAttrId::CssWhitespace;
    in.next = TWebLexNextProc::Css;
    CssNext(in);
}

// Placeholder until the CSS state machine lands: whitespace, the way out and
// runs of other bytes as selectors.
void CssNext(TWebLexInstance& in)
{
    in.tokenPos = in.run;
    if (CssEndOfStyle(in, true) || PhpCheckBegin(in, true))
        return;
    if (SkipBlanks(in)) {
        in.tokenKind = wtkCssWhitespace;
        return;
    }
    ++in.run;
    while (!in.atEnd() && !IsBlank(in.ucur()) && in.cur() != '<')
        ++in.run;
    in.tokenKind = wtkCssSelector;
}

}  // namespace kx::lexer::machine
