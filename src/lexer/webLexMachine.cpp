/*
 * Runs the per-line state machine over one TWebLexInstance. SetLine resets the per-token fields
 * and picks the language from the type bits of the range word; Next dispatches on in.next to that
 * language's procedure; SetHighlighterType and SetupHighlighterType switch languages by rewriting
 * the type bits and choosing the next procedure and default attributes. Next also guarantees
 * progress: a top-level call that neither advances nor reaches the line end becomes a one-byte
 * error token.
 */
#include "lexer/webLexMachine.h"

#include "lexer/webLexEngine.h"
#include "lexer/webLexLookup.h"

namespace kx::lexer::machine {

namespace {

// Each token may cross a few languages (host -> PHP open tag, PHP -> host end
// tag); more than this means two switches feed each other without progress.
constexpr uint8_t kMaxSwitchDepth = 10;

void CallNextProc(TWebLexInstance& in)
{
    switch (in.next) {
    case TWebLexNextProc::Markup: MLNext(in); break;
    case TWebLexNextProc::PhpCliInline: PhpCliNext(in); break;
    case TWebLexNextProc::Css: CssNext(in); break;
    case TWebLexNextProc::CssApplyWhitespace: CssApplyWhitespace(in); break;
    case TWebLexNextProc::Es: EsNext(in); break;
    case TWebLexNextProc::Php: PhpNext(in); break;
    // A delayed switch lets the token that triggered it, such as the '>' of a style tag, be
    // reported in the old language; this call applies the pending type, lexes the new language's
    // first token, and calls once more if that token came out empty. switched is set afterwards
    // because the nested Next cleared it.
    case TWebLexNextProc::DelayedSwitch: {
        SetHighlighterType(in, in.pendingType, in.pendingClear, in.pendingValue, false);
        const uint32_t start = in.run;
        Next(in);
        if (in.run == start && in.tokenKind != wtkEol)
            Next(in);
        in.switched = true;
        break;
    }
    }
}

// In PHP-file mode the markup type is inline text, so stray bytes there show as text rather than
// markup errors.
TWebLexTokenKind ErrorKindOf(const TWebLexInstance& in)
{
    switch (in.curType) {
    case whtMarkup: return in.mode == whmPhpFile ? wtkPhpInlineText : wtkMLError;
    case whtCss: return wtkCssError;
    case whtEs: return wtkEsError;
    default: return wtkPhpError;
    }
}

// A token that neither advanced nor ended the line would stall the caller; make
// it one byte of the current language's error kind.
void ForceProgress(TWebLexInstance& in)
{
    in.tokenPos = in.run;
    if (in.atEnd()) {
        in.tokenKind = wtkEol;
        return;
    }
    ++in.run;
    in.tokenKind = ErrorKindOf(in);
}

}  // namespace

const uint32_t* CompareTableFor(TWebLexMLDialect dialect)
{
    return IsCaseInsensitiveDialect(dialect) ? lookup::UpperCaseTable() : lookup::SameCaseTable();
}

void SetLine(TWebLexInstance& in, int lineNumber)
{
    in.line = in.lineBuf.c_str();
    in.lineLen = static_cast<uint32_t>(in.lineBuf.size());
    in.run = 0;
    in.tokenPos = 0;
    in.lineNumber = lineNumber;
    in.wordId = -1;
    in.phpSymbolId = -1;
    in.switchDepth = 0;
    in.compareTable = CompareTableFor(in.options.MLDialect);
    uint32_t type = rw::Type::get(in.range);
    if (type > whtPhpInEs) {
        // Not a value this lexer writes; start over in the class's own language.
        type = whtMarkup;
        // Zeroing the whole word also drops any per-language state that came with the unusable
        // type.
        in.range = 0;
    }
    in.curType = static_cast<TWebLexHighlighterType>(type);
    in.prevType = in.curType;
    in.switched = false;
    in.valueFlag = false;
    SetupHighlighterType(in, false);
}

void Next(TWebLexInstance& in)
{
    in.switched = false;
    in.wordId = -1;
    in.phpSymbolId = -1;
    // switchDepth counts calls nested inside one token, as from a delayed switch; at the cap the
    // token becomes a forced one-byte error instead of nesting further.
    if (in.switchDepth >= kMaxSwitchDepth) {
        ForceProgress(in);
        return;
    }
    ++in.switchDepth;
    const uint32_t start = in.run;
    CallNextProc(in);
    --in.switchDepth;
    // Only the outermost call checks progress: an inner call may return an empty token that its
    // caller follows with another Next.
    if (in.switchDepth != 0)
        return;
    if (in.run == start && in.tokenKind != wtkEol) {
        ForceProgress(in);
    } else if (in.tokenKind == wtkEol && in.run > in.tokenPos) {
        // Text must never hide in an end-of-line token.
        in.tokenKind = ErrorKindOf(in);
    }
}

void SetHighlighterType(TWebLexInstance& in, TWebLexHighlighterType type, bool clear, bool value, bool delayed)
{
    // With delayed set only the pending fields and in.next change; curType and the range keep the
    // old language until CallNextProc applies them. Otherwise prevType remembers the language
    // being left.
    if (delayed) {
        in.pendingType = type;
        in.pendingClear = clear;
        in.pendingValue = value;
        in.next = TWebLexNextProc::DelayedSwitch;
        return;
    }
    in.valueFlag = value;
    in.switched = true;
    in.prevType = in.curType;
    in.curType = type;
    rw::Type::set(in.range, type);
    SetupHighlighterType(in, clear);
}

void SetupHighlighterType(TWebLexInstance& in, bool clear)
{
    using A = TWebLexAttrId;
    // clear zeroes the host bits for markup, CSS and JavaScript but only the PHP bits for PHP
    // types, so a clearing switch into PHP leaves the host's bits in the range word untouched.
    switch (in.curType) {
    case whtMarkup:
        if (clear)
            rw::HostBits::set(in.range, 0);
        if (in.mode == whmPhpFile) {
            in.next = TWebLexNextProc::PhpCliInline;
            in.commentAttr = in.stringAttr = in.whitespaceAttr = A::PhpCliInlineText;
        } else {
            in.next = TWebLexNextProc::Markup;
            in.commentAttr = A::MLComment;
            in.stringAttr = A::MLTagKeyValueQuoted;
            in.whitespaceAttr = A::MLWhitespace;
        }
        break;
    case whtCss: {
        if (clear)
            rw::HostBits::set(in.range, 0);
        in.next = TWebLexNextProc::Css;
        in.commentAttr = A::CssComment;
        in.stringAttr = A::CssValString;
        const uint32_t r = rw::CssRange::get(in.range);
        // CSS range values 4 to 12 take the ruleset whitespace attribute: at 7 whitespace uses
        // CssRulesetWhitespace, at 3 or 13 CssWhitespace.
        in.cssRulesetWhitespace = r >= 4 && r <= 12;
        in.whitespaceAttr = in.cssRulesetWhitespace ? A::CssRulesetWhitespace : A::CssWhitespace;
        break;
    }
    case whtEs:
        if (clear)
            rw::HostBits::set(in.range, 0);
        in.next = TWebLexNextProc::Es;
        in.commentAttr = A::EsComment;
        in.stringAttr = A::EsString;
        in.whitespaceAttr = A::EsWhitespace;
        break;
    default:
        if (clear)
            rw::PhpBits::set(in.range, 0);
        in.next = TWebLexNextProc::Php;
        in.commentAttr = A::PhpComment;
        in.stringAttr = A::PhpString;
        in.whitespaceAttr = A::PhpWhitespace;
        break;
    }
}

}  // namespace kx::lexer::machine
