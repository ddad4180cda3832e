#pragma once

// The beautifier's view of a document's tokens: the web lexer's tokens line
// by line, except what must be copied as it stands: heredoc and nowdoc
// bodies (which the lexer reads only in their oldest form) and the data
// after __halt_compiler.
// The same reader feeds the beautifier and its check that formatting changed
// nothing but layout.

#include "codeintel/codeparser.h"   // TCodeLines
#include "lexer/webLexTypes.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kx::lexer {
class TWebLexBase;
}

struct TFormatToken {
    kx::lexer::TWebLexTokenKind Kind = kx::lexer::wtkEol;
    std::u16string_view Text;      // a view into the lines
    std::u16string_view LineText;  // the whole line
    int Line = 0;                  // 0-based
    int Column = 0;                // 0-based, UTF-16 units
    int WordId = -1;               // keyword (kind 39, also the negative ids) or function (kind 40)
    int SymbolId = -1;             // kind 49
    uint32_t RangeBefore = 0;      // the lexer's range word before and after the token
    uint32_t RangeAfter = 0;
    uint8_t Type = 0;              // highlighter type
    bool Raw = false;              // text to copy unchanged, line ends included
    bool NowdocStart = false;      // the "<<<" of a nowdoc or quoted heredoc
    bool HeredocEnd = false;       // the closing label of a heredoc or nowdoc
    bool HaltEnd = false;          // the ";" after __halt_compiler(): raw data follows

    bool IsEol() const { return Kind == kx::lexer::wtkEol; }
    std::u16string_view Before() const { return LineText.substr(0, size_t(Column)); }
    int End() const { return Column + int(Text.size()); }
};

// The PHP range of a range word (-1 outside PHP): 1 code, 2 block comment,
// 3 doc comment, 4-6 quoted strings, 7 heredoc.
int FormatPhpRange(uint32_t range);
inline bool FormatInString(uint32_t range)
{
    const int r = FormatPhpRange(range);
    return r >= 4 && r <= 7;
}
inline bool FormatInComment(uint32_t range)
{
    const int r = FormatPhpRange(range);
    return r == 2 || r == 3;
}

// True when writing `right` straight after `left` could read as different
// tokens than with a blank between them ("- -" and "--", ". 5" and ".5",
// "continue 2" and "continue2"), or when the pair is one token of newer PHP
// that the lexer splits ("??", "?->", "**", "...", "<=>", names with "\").
bool FormatJoinHazard(std::u16string_view left, std::u16string_view right);

// Words of the lexer's keyword list that PHP reads as names (type names,
// class names) or constants ("__FILE__"): they keep their case.
bool FormatKeywordKeepsCase(int keyword);

class TSignificantTokens;

class TFormatTokenReader {
public:
    TFormatTokenReader(kx::lexer::TWebLexBase &lexer, const TCodeLines &lines, TSignificantTokens *collect = nullptr);

    // The first token; false for a text without lines.
    bool Start();
    // The next token; false at the end of the text (the token stays).
    bool Next();
    const TFormatToken &Token() const { return FTok; }
    bool OnLastLine() const { return FLine + 1 >= int(FLines.size()); }

private:
    enum class TMode : uint8_t { Lexer, RawNowdoc, RawToEnd, ResumeLexer };

    void LoadLine(int line);
    void TakeLexerToken();
    void TakeRaw(int column, bool eol);
    bool NextRaw();
    void WatchHalt();
    void CheckNowdoc();
    void CheckHeredoc();
    int NowdocCloser(std::u16string_view line) const;

    kx::lexer::TWebLexBase &FLexer;
    const TCodeLines &FLines;
    TSignificantTokens *FCollect;
    TFormatToken FTok;
    int FLine = 0;
    uint32_t FRange = 0;
    TMode FMode = TMode::Lexer;
    std::u16string_view FLabel;     // of the open nowdoc
    uint32_t FCodeRange = 0;        // the range to resume the lexer with after it
    uint32_t FHeredocRange = 0;     // the range before the last "<<<"
    int FResumeColumn = 0;
    int FHalt = 0;                  // __halt_compiler ( ) ; seen so far
};

// The tokens that must survive formatting: everything but PHP blanks,
// comments and the line ends of PHP code, with a mark where two tokens must
// stay joined (FormatJoinHazard of neighbours that touch).
struct TSignificantToken {
    kx::lexer::TWebLexTokenKind Kind;
    int WordId;
    std::u16string_view Text;
    int Line;
    bool Glued;
};

class TSignificantTokens {
public:
    // With a reference, the tokens are compared with the reference's as they
    // come instead of being kept.
    explicit TSignificantTokens(const TSignificantTokens *reference = nullptr) : FReference(reference) {}

    void Add(const TFormatToken &token);
    const std::vector<TSignificantToken> &Tokens() const { return FTokens; }

    // With a reference: the index of the first token that differs from it
    // (also where one of the two ends first), or -1; the token read there.
    long Difference() const;
    const TSignificantToken *DifferentToken() const { return FDifference >= 0 ? &FDifferent : nullptr; }

    // Index of the first token that differs, or -1. Keywords compare
    // without regard to case (not the words that keep it).
    static long FirstDifference(const TSignificantTokens &a, const TSignificantTokens &b);
    static bool Same(const TSignificantToken &a, const TSignificantToken &b);

private:
    const TSignificantTokens *FReference;
    std::vector<TSignificantToken> FTokens;
    size_t FCount = 0;
    long FDifference = -1;
    TSignificantToken FDifferent{};
    int FPrevLine = -1;
    int FPrevEnd = -1;
    bool FPrevRaw = false;
};
