/*
 * Finds the partner of a bracket-like token or a markup tag at a 1-based position by relexing
 * lines from a TWebLexLineSource with the caller's highlighter. Each search seeds the lexer with
 * the stored start range of its first line. It then either walks forward, carrying the lexer's
 * state across line ends, or scans earlier lines backward, restarting each one from its stored
 * range. Searches on script and style tags clone the highlighter into a private scout, so a
 * look-ahead for "/>" leaves the main scan in place. Every search stops after maxLines lines
 * beyond the token's own.
 */
#include "lexer/webLexMatch.h"

#include "lexer/generated/webLexWordIds.h"
#include "lexer/webLexWords.h"

#include <algorithm>

namespace kx::lexer {

// ---- line sources and private lexers ----

TWebLexTextLines::TWebLexTextLines(TWebLexBase& h, std::vector<std::u16string> lines) : m_lines(std::move(lines))
{
    // Stores the range word each line starts in, so a later search can restart lexing at any line
    // without lexing the lines above it.
    m_starts.reserve(m_lines.size());
    uint32_t range = h.ResetRangeValue();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        m_starts.push_back(range);
        h.SetRange(range);
        // The loop has no body because it only runs the line to its end. The range left after the
        // last token becomes the next line's start.
        for (h.SetLine(m_lines[i], static_cast<int>(i)); !h.GetEol(); h.Next()) {
        }
        range = h.GetRange();
    }
}

std::unique_ptr<TWebLexBase> MakeWebLexHighlighter(TWebLexClass cls)
{
    switch (cls) {
    case TWebLexClass::Html: return std::make_unique<TWebLexHtmlSyn>();
    case TWebLexClass::Wml: return std::make_unique<TWebLexWmlSyn>();
    case TWebLexClass::Xml: return std::make_unique<TWebLexXmlSyn>();
    case TWebLexClass::Css: return std::make_unique<TWebLexCssSyn>();
    case TWebLexClass::Es: return std::make_unique<TWebLexEsSyn>();
    case TWebLexClass::PhpCli: return std::make_unique<TWebLexPhpCliSyn>();
    case TWebLexClass::PhpPlain: return std::make_unique<TWebLexPhpPlainSyn>();
    }
    // Values outside the seven enumerators fall through to a null result.
    return nullptr;
}

// Each cast tests one class; a highlighter matching none of the six is reported as Html.
TWebLexClass WebLexClassOf(const TWebLexBase& h)
{
    if (dynamic_cast<const TWebLexWmlSyn*>(&h))
        return TWebLexClass::Wml;
    if (dynamic_cast<const TWebLexXmlSyn*>(&h))
        return TWebLexClass::Xml;
    if (dynamic_cast<const TWebLexCssSyn*>(&h))
        return TWebLexClass::Css;
    if (dynamic_cast<const TWebLexEsSyn*>(&h))
        return TWebLexClass::Es;
    if (dynamic_cast<const TWebLexPhpCliSyn*>(&h))
        return TWebLexClass::PhpCli;
    if (dynamic_cast<const TWebLexPhpPlainSyn*>(&h))
        return TWebLexClass::PhpPlain;
    return TWebLexClass::Html;
}

void CopyWebLexOptions(const TWebLexBase& from, TWebLexBase& to)
{
    // Versions are refused while the target follows the engine; let them in
    // first, then take over whether the source follows it.
    to.OptionsBase().SetUseEngineOptions(false);
    from.OptionsBase().AssignTo(to.OptionsBase());
}

std::unique_ptr<TWebLexBase> CloneWebLexHighlighter(const TWebLexBase& like)
{
    // WebLexClassOf only yields enumerators, so MakeWebLexHighlighter returns non-null here and h
    // is used unchecked.
    auto h = MakeWebLexHighlighter(WebLexClassOf(like));
    h->SetEngine(like.Engine());
    CopyWebLexOptions(like, *h);
    return h;
}

namespace {

void StartLine(TWebLexBase& h, TWebLexLineSource& src, int y)
{
    // The stored range must be set before SetLine so the line lexes in the state the previous line
    // ended in, for example inside a multi-line comment.
    h.SetRange(src.LineStartRange(y));
    h.SetLine(src.LineText(y), y);
}

// Steps to the token that covers 0-based column x; false at the line end.
bool SeekToken(TWebLexBase& h, int x)
{
    // Tokens ending at or before x are skipped. A token at position 4 with length 2 covers columns
    // 4 and 5, so x = 6 moves on to the next token.
    while (!h.GetEol() && x >= h.GetTokenPos() + h.GetTokenLen())
        h.Next();
    return !h.GetEol();
}

// Only ASCII A-Z are folded; every other character compares unchanged.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// The token lowered (A-Z only) equals a pair text.
bool SameLowered(std::u16string_view token, std::u16string_view text)
{
    if (token.size() != text.size())
        return false;
    for (size_t i = 0; i < token.size(); ++i)
        if (Lower(token[i]) != text[i])
            return false;
    return true;
}

// Walks tokens forward, carrying the lexer state over line ends (no stored
// range needed), up to a last line.
class ForwardWalk {
public:
    // The last line is clamped to the source's final line, so a large maxLines never reads past
    // the end.
    ForwardWalk(TWebLexBase& h, TWebLexLineSource& src, int y, int lastLine)
        : m_h(h), m_src(src), m_y(y), m_last(std::min(lastLine, src.LineCount() - 1))
    {
    }
    // The current token, or the first one of a following line; false past the last line.
    bool settle()
    {
        // Moving on calls only SetLine, never SetRange, so the state the previous line ended in
        // carries over. Empty lines are passed in this loop.
        while (m_h.GetEol()) {
            if (m_y >= m_last)
                return false;
            ++m_y;
            m_h.SetLine(m_src.LineText(m_y), m_y);
        }
        return true;
    }
    bool next()
    {
        // Steps past the current token before settling, so the starting token itself is never
        // reported.
        m_h.Next();
        return settle();
    }
    int line() const { return m_y; }

private:
    TWebLexBase& m_h;
    TWebLexLineSource& m_src;
    int m_y;
    int m_last;
};

// Whether the script or style start tag whose name is at (y, tokenPos) ends
// in "/>". Runs on its own lexer so the caller's scan keeps its place even
// when the tag runs onto later lines.
bool SelfClosedTag(TWebLexMLSyn& scout, TWebLexLineSource& src, int y, int tokenPos, int lastLine)
{
    StartLine(scout, src, y);
    // Relexes the tag's line from its stored range and stops at the first token at or after
    // tokenPos, the tag name.
    while (!scout.GetEol() && scout.GetTokenPos() < tokenPos)
        scout.Next();
    ForwardWalk walk(scout, src, y, lastLine);
    // Steps past the tag name; settle moves on to later lines, up to lastLine, whenever a line
    // runs out.
    scout.Next();
    for (;;) {
        if (!walk.settle())
            return false;
        const std::u16string_view tok = scout.GetToken();
        const int kind = scout.GetTokenKind();
        // An error-kind "/" followed on the same line by a tag-kind ">" is the "/>" ending. Any
        // other token after the "/" is skipped along with it.
        if (kind == wtkMLError && tok == u"/") {
            scout.Next();
            // A "/" at a line end lets settle carry on with the next line's tokens.
            if (scout.GetEol())
                continue;
            if (scout.GetTokenKind() == wtkMLTag && scout.GetToken() == u">")
                return true;
            scout.Next();
            continue;
        }
        // A plain ">" ends the scan with false, unless the lexer still reports a tag id after
        // stepping past it; in that case the scan goes on.
        if (tok == u">" && (kind == wtkMLTag || kind == wtkMLError)) {
            scout.Next();
            if (scout.GetTagId() != -1)
                continue;
            return false;
        }
        scout.Next();
    }
}

// The backward search shared by brackets and tags. `classify` tells an
// opener (1) or closer (-1) at the highlighter's token; `keepOpener` may
// refuse an opener just pushed (a self-closed tag).
template <class Classify, class KeepOpener>
int SearchBackward(TWebLexBase& h, TWebLexLineSource& src, TSynPoint closePos, int maxLines, TSynTokenMatched& m,
                   Classify classify, KeepOpener keepOpener)
{
    // Holds the still-unmatched openers of the line being read, with 1-based positions.
    std::vector<TSynTokenBuf> stack;
    stack.reserve(32);
    // Our own closer counts as -1; each closer read subtracts one and each kept opener adds one.
    int balance = -1;
    auto process = [&](int y, int limit) {
        for (; !h.GetEol() && (limit < 0 || h.GetTokenPos() < limit); h.Next()) {
            const int c = classify(h);
            if (c < 0) {
                --balance;
                if (!stack.empty())
                    stack.pop_back();
            } else if (c > 0) {
                // A refused opener is skipped entirely: it is not stacked and does not change
                // balance.
                if (!keepOpener(h, y))
                    continue;
                ++balance;
                stack.push_back({{h.GetTokenPos() + 1, y + 1}, std::u16string(h.GetToken())});
            }
        }
    };
    const int cy = closePos.Y - 1;
    StartLine(h, src, cy);
    // Only tokens before the closer are read. An opener left on the stack was taken by no closer
    // in between, so the top one is the partner. For "( ( ) )" closed at the last: push, push,
    // pop, and the first "(" remains.
    process(cy, closePos.X - 1);
    if (!stack.empty()) {
        m.OpenToken = stack.back().Token;
        m.OpenTokenPos = stack.back().Pos;
        return tmrCloseMatched;
    }
    // Earlier lines are read bottom up, each restarted from its stored range, for at most maxLines
    // lines.
    for (int y = cy - 1; y >= 0 && y >= cy - maxLines; --y) {
        // Closers after ours that still wait for their openers.
        const int waiting = -balance - 1;
        stack.clear();
        StartLine(h, src, y);
        process(y, -1);
        // The line's openers pair with the waiting closers from the right, so the one waiting+1
        // from the top is ours. With waiting = 1 and stack [A, B], B takes the waiting closer and
        // A is the partner. Otherwise the line's net count has already moved balance, and the
        // search goes up another line.
        if (static_cast<int>(stack.size()) > waiting) {
            const TSynTokenBuf& e = stack[stack.size() - 1 - static_cast<size_t>(waiting)];
            m.OpenToken = e.Token;
            m.OpenTokenPos = e.Pos;
            return tmrCloseMatched;
        }
    }
    return tmrClose;
}

bool ValidPosition(TWebLexLineSource& src, TSynPoint pos)
{
    // Only the lower bound of X is checked; a column past the line end makes SeekToken fail
    // instead.
    return pos.X >= 1 && pos.Y >= 1 && pos.Y <= src.LineCount();
}

}  // namespace

int GetMatchingToken(TWebLexBase& h, TWebLexLineSource& src, TSynPoint pos, std::span<const TSynTokenMatch> pairs,
                     TSynTokenMatched& m, int maxLines)
{
    if (!h.Engine() || !ValidPosition(src, pos))
        return tmrNone;
    const int x = pos.X - 1;
    const int y = pos.Y - 1;
    StartLine(h, src, y);
    if (!SeekToken(h, x))
        return tmrNone;
    const std::u16string_view token = h.GetToken();
    const int kind = h.GetTokenKind();
    int result = tmrNone;
    const TSynTokenMatch* pair = nullptr;
    // The first pair of the token's kind with a matching text wins, and the open text is tried
    // before the close text. A pair with the same text on both sides therefore always reads as an
    // opener.
    for (const TSynTokenMatch& p : pairs) {
        if (p.TokenKind != kind)
            continue;
        if (SameLowered(token, p.OpenToken)) {
            result = tmrOpen;
            m.OpenToken = token;
            m.OpenTokenPos = {h.GetTokenPos() + 1, y + 1};
        } else if (SameLowered(token, p.CloseToken)) {
            result = tmrClose;
            m.CloseToken = token;
            m.CloseTokenPos = {h.GetTokenPos() + 1, y + 1};
        } else {
            continue;
        }
        pair = &p;
        break;
    }
    // Kind and attribute are filled in even when no pair matches.
    m.TokenKind = kind;
    m.TokenAttri = h.GetTokenAttribute();
    if (!pair)
        return tmrNone;

    // Partners: closers share the pair's opening text, openers its closing text.
    auto isCloser = [&](std::u16string_view t) {
        for (const TSynTokenMatch& p : pairs)
            if (p.TokenKind == pair->TokenKind && p.OpenToken == pair->OpenToken && SameLowered(t, p.CloseToken))
                return true;
        return false;
    };
    auto isOpener = [&](std::u16string_view t) {
        for (const TSynTokenMatch& p : pairs)
            if (p.TokenKind == pair->TokenKind && p.CloseToken == pair->CloseToken && SameLowered(t, p.OpenToken))
                return true;
        return false;
    };
    auto classify = [&](TWebLexBase& hl) {
        if (hl.GetTokenKind() != pair->TokenKind)
            return 0;
        const std::u16string_view t = hl.GetToken();
        // A text that is both a closer and an opener counts as a closer. Several pairs sharing one
        // opening text all contribute closers.
        return isCloser(t) ? -1 : isOpener(t) ? 1 : 0;
    };

    if (result == tmrOpen) {
        // Depth 1 stands for the opener; each opener adds one and each closer takes one. The token
        // that brings depth to 0 is the partner: for "( ( ) )" from the first, depth goes 2, 1, 0
        // at the last.
        ForwardWalk walk(h, src, y, y + maxLines);
        int depth = 1;
        while (walk.next()) {
            depth += classify(h);
            if (depth == 0) {
                m.CloseToken = h.GetToken();
                m.CloseTokenPos = {h.GetTokenPos() + 1, walk.line() + 1};
                return tmrOpenMatched;
            }
        }
        return tmrOpen;
    }
    // The closer's 1-based position starts the backward search; every opener is kept.
    return SearchBackward(h, src, m.CloseTokenPos, maxLines, m, classify, [](TWebLexBase&, int) { return true; });
}

int GetMatchingTokenEx(TWebLexBase& h, TWebLexLineSource& src, TSynPoint pos, std::span<const TSynTokenMatch> pairs,
                       TSynTokenMatched& m, int maxLines)
{
    const int r = GetMatchingToken(h, src, pos, pairs, m, maxLines);
    // Retries one column left, for example with the caret at column 5 just after a ")" at column
    // 4.
    if (r == tmrNone && pos.X >= 2)
        return GetMatchingToken(h, src, {pos.X - 1, pos.Y}, pairs, m, maxLines);
    return r;
}

int GetMatchingTag(TWebLexBase& h, TWebLexLineSource& src, TSynPoint pos, TSynTokenMatched& m, int maxLines)
{
    // Only a markup highlighter supplies the tag ids and tag kinds used below.
    auto* ml = dynamic_cast<TWebLexMLSyn*>(&h);
    if (!ml || !h.Engine() || !ValidPosition(src, pos))
        return tmrNone;
    const int y = pos.Y - 1;
    StartLine(h, src, y);
    if (!SeekToken(h, pos.X - 1) || h.GetTokenKind() != wtkMLTagName)
        return tmrNone;
    const int id = ml->GetTagId();
    // Tags without an id in the table, and tags flagged empty in MLTagData, have no partner.
    if (id < 0 || id >= MLTagCount || (MLTagData[id] & MLTagFlagEmpty))
        return tmrNone;
    const bool scriptOrStyle = id == MLTag_script || id == MLTag_style;
    const int tagKind = ml->GetTagKind();
    const std::u16string_view token = h.GetToken();
    const TSynPoint here{h.GetTokenPos() + 1, y + 1};
    m.TokenKind = h.GetTokenKind();
    m.TokenAttri = h.GetTokenAttribute();

    std::unique_ptr<TWebLexBase> scout;
    // The scout is cloned once, on first need, and only script or style tags need it. It lexes on
    // its own, so h keeps its place.
    auto selfClosed = [&](int line, int tokenPos) {
        if (!scout)
            scout = CloneWebLexHighlighter(h);
        return SelfClosedTag(static_cast<TWebLexMLSyn&>(*scout), src, line, tokenPos, line + maxLines);
    };

    if (tagKind == 1) {
        m.OpenToken = token;
        m.OpenTokenPos = here;
        // A self-closed script or style tag ends itself, so there is nothing to match.
        if (scriptOrStyle && selfClosed(y, here.X - 1))
            return tmrNone;
        ForwardWalk walk(h, src, y, y + maxLines);
        int depth = 1;
        while (walk.next()) {
            // Only tag names with the same id count. depth adds the tag kind, so an opening tag
            // (kind 1) raises it.
            if (h.GetTokenKind() != wtkMLTagName || ml->GetTagId() != id)
                continue;
            depth += ml->GetTagKind();
            if (depth == 0) {
                m.CloseToken = h.GetToken();
                m.CloseTokenPos = {h.GetTokenPos() + 1, walk.line() + 1};
                return tmrOpenMatched;
            }
        }
        return tmrOpen;
    }

    m.CloseToken = token;
    m.CloseTokenPos = here;
    // Reads h and ml instead of the parameter; SearchBackward passes h, so both refer to the same
    // lexer.
    auto classify = [&](TWebLexBase&) {
        if (h.GetTokenKind() != wtkMLTagName || ml->GetTagId() != id)
            return 0;
        return ml->GetTagKind() == 1 ? 1 : -1;
    };
    // Self-closed script or style openers are refused, so a closer never pairs with them.
    auto keepOpener = [&](TWebLexBase& hl, int line) { return !scriptOrStyle || !selfClosed(line, hl.GetTokenPos()); };
    return SearchBackward(h, src, here, maxLines, m, classify, keepOpener);
}

int GetMatchingTagEx(TWebLexBase& h, TWebLexLineSource& src, TSynPoint pos, TSynTokenMatched& m, int maxLines)
{
    const int r = GetMatchingTag(h, src, pos, m, maxLines);
    if (r == tmrNone && pos.X >= 2)
        return GetMatchingTag(h, src, {pos.X - 1, pos.Y}, m, maxLines);
    return r;
}

TWebLexHighlighterTypes GetHighlighterTypesAtPoint(TWebLexBase& h, TWebLexLineSource& src, TSynPoint pos)
{
    // A line outside the source yields 0, meaning no types.
    if (pos.Y < 1 || pos.Y > src.LineCount())
        return 0;
    const int y = pos.Y - 1;
    const uint32_t start = src.LineStartRange(y);
    // The highlighter gets the line's stored start range and the 1-based column, and lexes the
    // line itself.
    return h.GetHighlighterTypesAt(start, src.LineText(y), y, pos.X);
}

}  // namespace kx::lexer
