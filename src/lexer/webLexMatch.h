#pragma once
// Partner searches over lexed lines: the matching bracket (or any declared
// pair of token texts), the matching markup tag, and the languages at a
// position. They read lines through TWebLexLineSource, so the editor, the
// tests and the code tools share them, and they lex with a highlighter the
// caller hands in for the purpose (never the one painting an editor, which
// would lose its place). A partner that does not exist is given up after a
// bounded number of lines, so a caret move stays cheap in a long file.

#include "lexer/webLexHighlighter.h"
#include "lexer/webLexTypes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::lexer {

// X the 1-based column (UTF-16 units), Y the 1-based line.
struct TSynPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TSynPoint&) const = default;
};

// A pair of token texts; letters in lower case (tokens are compared lowered, A-Z only).
struct TSynTokenMatch {
    std::u16string OpenToken;
    std::u16string CloseToken;
    int TokenKind = 0;
};

// Result of a search: the side at the position, and the partner when found.
struct TSynTokenMatched {
    std::u16string OpenToken;
    std::u16string CloseToken;
    TSynPoint OpenTokenPos;
    TSynPoint CloseTokenPos;
    int TokenKind = 0;
    const TWebLexAttribute* TokenAttri = nullptr;
};

// One stacked opening token of a backward search.
struct TSynTokenBuf {
    TSynPoint Pos;
    std::u16string Token;
};

// Result codes.
enum : int {
    tmrNone = 0,           // no pair token at the position
    tmrOpen = 1,           // opening token, no partner found
    tmrOpenMatched = 2,    // opening token, partner after it
    tmrClose = -1,         // closing token, no partner found
    tmrCloseMatched = -2,  // closing token, partner before it
};

// Lines beyond the token's own that a search reads before it gives up.
inline constexpr int kMatchMaxLines = 3000;

// The lines a search reads: text without the line break, and the range word
// each line starts in (the class's start value for the first line).
class TWebLexLineSource {
public:
    virtual ~TWebLexLineSource() = default;
    virtual int LineCount() = 0;
    // 0-based line; the view stays valid until the next call.
    virtual std::u16string_view LineText(int line) = 0;
    virtual uint32_t LineStartRange(int line) = 0;
};

// Lines held in memory with their start ranges, lexed once on construction.
class TWebLexTextLines : public TWebLexLineSource {
public:
    TWebLexTextLines(TWebLexBase& h, std::vector<std::u16string> lines);
    int LineCount() override { return static_cast<int>(m_lines.size()); }
    std::u16string_view LineText(int line) override { return m_lines[static_cast<size_t>(line)]; }
    uint32_t LineStartRange(int line) override { return m_starts[static_cast<size_t>(line)]; }

private:
    std::vector<std::u16string> m_lines;
    std::vector<uint32_t> m_starts;
};

// The seven highlighter classes, for making private lexers like a given one.
enum class TWebLexClass : uint8_t { Html, Wml, Xml, Css, Es, PhpCli, PhpPlain };
std::unique_ptr<TWebLexBase> MakeWebLexHighlighter(TWebLexClass cls);
TWebLexClass WebLexClassOf(const TWebLexBase& h);
// Copies the options of one highlighter into another of the same class.
void CopyWebLexOptions(const TWebLexBase& from, TWebLexBase& to);
// Same class, engine and options as `like`.
std::unique_ptr<TWebLexBase> CloneWebLexHighlighter(const TWebLexBase& like);

// The partner of the pair token at `pos` (declared by `pairs`).
int GetMatchingToken(TWebLexBase& h, TWebLexLineSource& lines, TSynPoint pos, std::span<const TSynTokenMatch> pairs,
                     TSynTokenMatched& matched, int maxLines = kMatchMaxLines);
// As above, and one column to the left when nothing stands at `pos` (a caret just after a bracket).
int GetMatchingTokenEx(TWebLexBase& h, TWebLexLineSource& lines, TSynPoint pos,
                       std::span<const TSynTokenMatch> pairs, TSynTokenMatched& matched,
                       int maxLines = kMatchMaxLines);

// The tag that opens or closes the element whose tag name stands at `pos`.
// Needs a markup highlighter (HTML, WML, XML); tags without an ID (XML,
// undefined tags) and empty elements never match.
int GetMatchingTag(TWebLexBase& h, TWebLexLineSource& lines, TSynPoint pos, TSynTokenMatched& matched,
                   int maxLines = kMatchMaxLines);
int GetMatchingTagEx(TWebLexBase& h, TWebLexLineSource& lines, TSynPoint pos, TSynTokenMatched& matched,
                     int maxLines = kMatchMaxLines);

// The languages at a position: one of markup, CSS, JavaScript, or all three PHP types.
TWebLexHighlighterTypes GetHighlighterTypesAtPoint(TWebLexBase& h, TWebLexLineSource& lines, TSynPoint pos);

}  // namespace kx::lexer
