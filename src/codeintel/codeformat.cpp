#include "codeintel/codeformat.h"

#include "codeintel/codeformattokens.h"
#include "lexer/generated/webLexWordIds.h"
#include "lexer/webLexEngine.h"
#include "lexer/webLexHighlighter.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

using namespace kx::lexer;

namespace {

constexpr std::u16string_view kLineBreak = u"\r\n";
constexpr const char *kUnexpectedEnd = "Unexcepted end of file!";

// Statement states of the block stack.
enum TBlockState : uint8_t {
    bsOpen = 0,
    bsHeader = 1,        // a control keyword was read; its parenthesised header follows
    bsHeaderDone = 2,
    bsSingle = 3,        // the body is one statement without braces
    bsBlock = 4,         // the body is a braced or colon block
    bsDone = 5,
    bsElse = 6,
    bsElseSingle = 7,
    bsElseBlock = 8,
    bsElseDone = 9,
};

bool IsFinished(TBlockState s) { return s == bsSingle || s == bsDone || s == bsElseSingle || s == bsElseDone; }

struct TBlockEntry {
    int Keyword = -1;
    TBlockState State = bsOpen;
    bool Braced = false;      // the body had braces (or a colon block)
    bool IsElse = false;
    bool Anonymous = false;   // a closure: what follows its "}" stays on that line
};

// A block opened inside parentheses (a closure's body) starts with none
// open; the parentheses and the statement around it come back at its "}".
struct TParenContext {
    int Level;
    int ParenDepth;
    int TernaryCount;
    TBlockEntry Slot;
};

// Symbol IDs of the lexer.
enum : int {
    symQuestion = 0,
    symAmp = 1,
    symHeredoc = 19,
    symInc = 22,
    symMinus = 23,
    symDec = 25,
    symArrow = 26,
    symNot = 35,
    symDot = 39,
    symColon = 41,
    symDoubleColon = 42,
    symOpenParen = 43,
    symCloseParen = 44,
    symOpenBracket = 45,
    symCloseBracket = 46,
    symOpenBrace = 47,
    symCloseBrace = 48,
    symComma = 50,
    symSemicolon = 51,
};

// Negative keyword IDs of the lexer.
enum : int { kwDollar = -2, kwAt = -3, kwLongTag = -4, kwEchoTag = -5, kwHeredocEnd = -7 };

// How one token is written: blank weights before and after it (1 asks for
// a blank, -1 refuses one, 0 is neutral), whether a long line may break
// before it, and levels added to its indentation.
struct TEmit {
    int B = 0;
    int A = 0;
    bool Wrap = true;
    bool Word = false;
    int Extra = 0;
    bool Keyword = false;
    bool Comment = false;
    bool ForceBlank = false;
    bool Glued = false;
    int Length = -1;   // what counts for wrapping, when more than the token
};

bool IsDeclarationKeyword(int keyword)
{
    return keyword == PhpKw_class || keyword == PhpKw_function || keyword == PhpKw_interface;
}

bool IsNameChar(char16_t c)
{
    return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x7f;
}

std::u16string_view TrimStart(std::u16string_view s)
{
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove_prefix(1);
    return s;
}

std::u16string_view TrimEnd(std::u16string_view s)
{
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
        s.remove_suffix(1);
    return s;
}

class TFormatRun {
public:
    TFormatRun(const TCodeFormatOptions &options, TWebLexBase &lexer, const TCodeLines &lines,
               TSignificantTokens *collect)
        : O(options), FLines(lines), FReader(lexer, lines, collect)
    {
        FMaxEmptyLines = std::max(-1, O.MaxEmpytLines);
        FNewLineAfterPhpStart = std::max(-1, O.NewLineAfterPhpStart);
        FNewLineBeforePhpEnd = std::max(-1, O.NewLineBeforePhpEnd);
        FStack.resize(32);
        Out.reserve(32768 / sizeof(char16_t));
    }

    void SetCaret(int line, int column)
    {
        FCaretLine = line;
        FCaretColumn = column;
    }
    void SetProgress(const TCodeFormatCallback *callback, int updateTime, int maximum)
    {
        FProgress = callback;
        FUpdateTime = std::chrono::milliseconds(std::max(0, updateTime));
        FMaximum = maximum;
        FNextReport = std::chrono::steady_clock::now() + FUpdateTime;
    }
    void HideProgress()
    {
        if (FShown && FProgress && *FProgress)
            (*FProgress)(cfctHide, FMaximum, FMaximum);
        FShown = false;
    }

    void Execute();

    std::u16string Out;
    long CaretOutput = -1;

private:
    const TFormatToken &Tok() const { return FReader.Token(); }
    bool Advance();
    void ReportProgress();

    // Output.
    void Write(std::u16string_view text);
    void WriteChars(char16_t c, int count);
    void WriteLineBreak();
    void NewLine();
    bool RemoveLineBreakJustWritten();
    void WriteIndent(int extra, bool comment);
    void Emit(std::u16string_view text, TEmit e);
    void NoteCaret(size_t length);
    std::u16string_view OutTail() const;

    // Block stack.
    TBlockEntry &Top();
    TBlockEntry &Slot();
    void Push();
    void Pop();
    void PopFinished();
    int FinishedDepth() const;
    void MarkSingleDone();

    // Reading.
    bool CopyToPhp();
    void CopyToken();
    void FormatPhpBlock();
    void EndTag();
    void ProcessToken();
    void Comment();
    void SkipRemovedLineEnd();
    void Heredoc(bool glued);
    void HaltData();
    void CodeToken();
    void Keyword(const TFormatToken &t, bool glued);
    void Symbol(const TFormatToken &t, bool glued);
    void OpenBrace(bool glued);
    void CloseBrace(bool glued);
    void Colon(bool glued);
    void Else(const TFormatToken &t);
    void ElseIf(const TFormatToken &t);
    void EndKeyword(const TFormatToken &t);
    bool IsEndTag(const TFormatToken &t) const
    {
        return t.Kind == wtkMLTag || (t.Type < whtPhpInMarkup && !t.IsEol() && !t.Raw);
    }

    const TCodeFormatOptions &O;
    const TCodeLines &FLines;
    TFormatTokenReader FReader;
    int FMaxEmptyLines, FNewLineAfterPhpStart, FNewLineBeforePhpEnd;

    std::vector<TBlockEntry> FStack;
    int FLevel = 0;
    TBlockEntry FNone;
    int FPoppedKeyword = -1;
    std::vector<TParenContext> FContexts;

    bool FContinuation = false;
    int FParenDepth = 0;
    int FExprBraceDepth = 0;
    int FTernaryCount = 0;
    int FPendingEmptyLines = 0;
    int FColumn = 0;
    int FTokensOnLine = 0;

    // The last token written.
    TWebLexTokenKind FPrevKind = wtkEol;
    int FPrevWordId = -1;
    int FPrevSymbolId = -1;
    bool FPrevIsWord = false;
    bool FPrevGroupPrefix = false;   // "Foo\" of "use Foo\{A, B}"
    int FPrevAfter = 0;
    bool FAfterFunction = false;
    // Where a function's signature stands: a return-type ":" and a nullable
    // "?" are no ternary parts, and "(string)" is a cast.
    enum TSignature : uint8_t { sigNone, sigHeader, sigParams, sigAfterParams, sigReturnType };
    TSignature FSignature = sigNone;
    int FSignatureDepth = 0;
    bool FReturnTypeColon = false;   // the current token
    bool FNullable = false;          // the current token
    uint8_t FCast = 0;               // 1 after "(", 2 after "(" and a type word
    bool FCastClose = false;         // the current token
    void NoteSignature(const TFormatToken &t);
    bool FPendingClosure = false;
    // The last code token read, for tokens that touch it in the input.
    int FPrevInLine = -1;
    int FPrevInEnd = -1;

    bool FNoWrapNext = false;
    bool FLineBreakJustWritten = false;
    bool FLineBreakEndsComment = false;
    bool FNothingWrittenOnInputLine = false;
    bool FFirstOutputLine = false;
    bool FAfterOpener = false;
    bool FPhpFromStart = true;
    bool FInPhp = false;
    bool FAtEnd = false;

    struct TLineState {
        int Column = 0;
        int TokensOnLine = 0;
        bool Continuation = false;
        bool FirstOutputLine = false;
    } FBeforeBreak;

    int FCaretLine = -1;
    int FCaretColumn = 0;

    const TCodeFormatCallback *FProgress = nullptr;
    std::chrono::milliseconds FUpdateTime{500};
    std::chrono::steady_clock::time_point FNextReport;
    long FPosition = 0;
    int FMaximum = 0;
    bool FShown = false;
};

// ---------------------------------------------------------------------------
// Reading

bool TFormatRun::Advance()
{
    const int line = Tok().Line;
    FPosition += Tok().IsEol() ? 2 : long(Tok().Text.size());
    if (!FReader.Next()) {
        if (FInPhp) {
            if (FPhpFromStart)
                throw EWebLexCodeFormat(kUnexpectedEnd);
            throw std::runtime_error(kUnexpectedEnd);
        }
        FAtEnd = true;
        return false;
    }
    if (Tok().Line != line) {
        FNothingWrittenOnInputLine = true;
        FFirstOutputLine = false;
        ReportProgress();
    }
    return true;
}

void TFormatRun::ReportProgress()
{
    if (!FProgress || !*FProgress)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < FNextReport)
        return;
    (*FProgress)(FShown ? cfctProgress : cfctShow, int(std::min<long>(FPosition, FMaximum)), FMaximum);
    FShown = true;
    FNextReport = now + FUpdateTime;
}

// ---------------------------------------------------------------------------
// Output

void TFormatRun::Write(std::u16string_view text)
{
    Out.append(text);
    FColumn += int(text.size());
    FLineBreakJustWritten = false;
    FLineBreakEndsComment = false;
    FNothingWrittenOnInputLine = false;
}

void TFormatRun::WriteChars(char16_t c, int count)
{
    if (count <= 0)
        return;
    Out.append(size_t(count), c);
    FColumn += count;
}

// A line break that is part of what is copied (markup, string, heredoc).
void TFormatRun::WriteLineBreak()
{
    Write(kLineBreak);
    FColumn = 0;
}

void TFormatRun::NewLine()
{
    FBeforeBreak = {FColumn, FTokensOnLine, FContinuation, FFirstOutputLine};
    Write(kLineBreak);
    FLineBreakJustWritten = true;
    FContinuation = false;
    FColumn = 0;
    FTokensOnLine = 0;
    FPendingEmptyLines = 0;
    FFirstOutputLine = false;
}

bool TFormatRun::RemoveLineBreakJustWritten()
{
    if (!FLineBreakJustWritten || FLineBreakEndsComment)
        return false;
    Out.resize(Out.size() - kLineBreak.size());
    FColumn = FBeforeBreak.Column;
    FTokensOnLine = FBeforeBreak.TokensOnLine;
    FContinuation = FBeforeBreak.Continuation;
    FFirstOutputLine = FBeforeBreak.FirstOutputLine;
    FLineBreakJustWritten = false;
    return true;
}

void TFormatRun::WriteIndent(int extra, bool comment)
{
    if (!FFirstOutputLine) {
        const int before = FColumn;
        const int levels = FLevel + extra;
        if (O.InitialIndent > 0 && !(comment && !O.InitialIndentComments && levels <= 0))
            WriteChars(O.InitialIndentAsTabs ? u'\t' : u' ', O.InitialIndent);
        const int n = levels + (FContinuation ? 1 : 0);
        if (n > 0 && O.IndentLen > 0)
            WriteChars(O.IndentAsTabs ? u'\t' : u' ', n * O.IndentLen);
        if (!O.WordwrapIndentCount)
            FColumn = before;
    }
    // Lines this statement wraps onto are one level deeper.
    FContinuation = true;
}

std::u16string_view TFormatRun::OutTail() const
{
    const size_t n = std::min<size_t>(Out.size(), 64);
    return std::u16string_view(Out).substr(Out.size() - n);
}

void TFormatRun::NoteCaret(size_t length)
{
    if (FCaretLine < 0)
        return;
    const TFormatToken &t = Tok();
    if (t.IsEol() || t.Line > FCaretLine || (t.Line == FCaretLine && t.Column > FCaretColumn))
        return;
    size_t offset = 0;
    if (t.Line == FCaretLine)
        offset = std::min<size_t>(size_t(FCaretColumn - t.Column), length);
    CaretOutput = long(Out.size() + offset);
}

void TFormatRun::Emit(std::u16string_view text, TEmit e)
{
    int x = 0;
    TBlockEntry &top = Top();
    if (FLevel > 0 && (top.State == bsHeaderDone || top.State == bsElse)) {
        // The first token of a body without braces.
        if (e.Comment) {
            x = -1;
        } else {
            top.State = top.State == bsHeaderDone ? bsSingle : bsElseSingle;
            RemoveLineBreakJustWritten();
            const TFormatToken &t = Tok();
            const int k = t.Kind == wtkPhpKeyword ? t.WordId : -1;
            const bool breaks = k == PhpKw_case || k == PhpKw_do || k == PhpKw_for || k == PhpKw_foreach ||
                                k == PhpKw_if || k == PhpKw_switch || k == PhpKw_try || k == PhpKw_while;
            // An empty statement stays with its header ("declare(...);", "while (...);").
            const bool empty = t.Kind == wtkPhpSymbol && t.SymbolId == symSemicolon;
            if (empty)
                ;
            else if (O.KeepSingleIfInstrInSingleLine && !breaks)
                e.ForceBlank = true;
            else if (FTokensOnLine > 0)
                NewLine();
        }
    } else if (FLevel > 0 && (top.State == bsDone || top.State == bsElseDone) && FTokensOnLine == 0) {
        if (e.Comment)
            x = -FinishedDepth();   // at the level the next statement will have
        else
            PopFinished();
    }

    if (FTokensOnLine == 0) {
        int n = FPendingEmptyLines;
        if (FMaxEmptyLines >= 0)
            n = std::min(n, FMaxEmptyLines);
        for (int i = 0; i < n; ++i)
            WriteLineBreak();
        FPendingEmptyLines = 0;
        WriteIndent(e.Extra + x, e.Comment);
    } else if (!e.Glued) {
        const int length = std::max(int(text.size()), e.Length);
        if (e.Wrap && !FNoWrapNext && FColumn >= O.WordwrapStart && FColumn + length >= O.WordwrapAfter) {
            WriteLineBreak();
            FFirstOutputLine = false;
            WriteIndent(e.Extra + x, e.Comment);
        } else {
            const int sum = FPrevAfter + e.B;
            if (e.ForceBlank || sum > 0 || (sum == 0 && FPrevIsWord && e.Word) || FormatJoinHazard(OutTail(), text))
                Write(u" ");
        }
    }

    NoteCaret(text.size());
    const size_t start = Out.size();
    Write(text);
    if (e.Keyword && O.LowerCaseKeywords && !FormatKeywordKeepsCase(Tok().WordId))
        for (size_t i = start; i < Out.size(); ++i)
            if (Out[i] >= u'A' && Out[i] <= u'Z')
                Out[i] = char16_t(Out[i] + 32);
    FPrevAfter = e.A;
    ++FTokensOnLine;
    FNoWrapNext = false;
    FAfterOpener = false;
    if (!e.Comment) {
        FPrevGroupPrefix = !text.empty() && text.back() == u'\\';
        FPrevIsWord = e.Word;
        FPrevKind = Tok().Kind;
        FPrevWordId = Tok().WordId;
        FPrevSymbolId = Tok().SymbolId;
    } else {
        FPrevIsWord = false;
    }
}

// ---------------------------------------------------------------------------
// Block stack: entries 0 .. level-1 are open statements; the entry at the
// level itself is the statement being read.

TBlockEntry &TFormatRun::Top()
{
    if (FLevel > 0)
        return FStack[size_t(FLevel - 1)];
    FNone = TBlockEntry{};
    return FNone;
}

TBlockEntry &TFormatRun::Slot()
{
    if (FStack.size() <= size_t(FLevel))
        FStack.resize(FStack.size() + 32);
    return FStack[size_t(FLevel)];
}

void TFormatRun::Push()
{
    ++FLevel;
    Slot() = TBlockEntry{};
}

void TFormatRun::Pop()
{
    if (FLevel == 0)
        return;
    --FLevel;
    FPoppedKeyword = FStack[size_t(FLevel)].Keyword;
    if (!FContexts.empty() && FContexts.back().Level == FLevel) {
        const TParenContext &c = FContexts.back();
        FStack[size_t(FLevel)] = c.Slot;
        FParenDepth = c.ParenDepth;
        FTernaryCount = c.TernaryCount;
        FContexts.pop_back();
    }
}

void TFormatRun::PopFinished()
{
    while (FLevel > 0 && IsFinished(Top().State))
        Pop();
}

int TFormatRun::FinishedDepth() const
{
    int n = 0;
    for (int i = FLevel - 1; i >= 0 && IsFinished(FStack[size_t(i)].State); --i)
        ++n;
    return n;
}

void TFormatRun::MarkSingleDone()
{
    TBlockEntry &top = Top();
    if (top.State == bsSingle)
        top.State = bsDone;
    else if (top.State == bsElseSingle)
        top.State = bsElseDone;
}

// ---------------------------------------------------------------------------
// The run

void TFormatRun::Execute()
{
    if (!FReader.Start())
        return;
    while (!FAtEnd && CopyToPhp()) {
        FormatPhpBlock();
    }
}

void TFormatRun::CopyToken()
{
    const TFormatToken &t = Tok();
    if (t.IsEol()) {
        if (!FReader.OnLastLine())
            WriteLineBreak();
        return;
    }
    NoteCaret(t.Text.size());
    Write(t.Text);
}

bool TFormatRun::CopyToPhp()
{
    for (;;) {
        const TFormatToken &t = Tok();
        if (t.Type >= whtPhpInMarkup && !t.IsEol())
            break;
        CopyToken();
        FPhpFromStart = false;
        if (!Advance())
            return false;
    }
    FInPhp = true;
    const TFormatToken &open = Tok();
    if (open.Kind == wtkMLTag) {
        CopyToken();
        Advance();
        const TFormatToken &t = Tok();
        if (t.Kind == wtkPhpKeyword && (t.WordId == kwLongTag || t.WordId == kwEchoTag)) {
            CopyToken();
            Advance();
        }
    }
    return true;
}

void TFormatRun::FormatPhpBlock()
{
    FPendingEmptyLines = 0;
    FTokensOnLine = 0;
    FLineBreakJustWritten = false;
    FLineBreakEndsComment = false;
    FContinuation = false;
    FPrevInLine = -1;
    // The token before is the opener.
    FPrevKind = wtkMLTag;
    FPrevWordId = FPrevSymbolId = -1;
    FPrevIsWord = false;
    FPrevAfter = 0;

    int breaks = 0;
    while (Tok().Kind == wtkPhpWhitespace || (Tok().IsEol() && !Tok().Raw)) {
        if (Tok().IsEol())
            ++breaks;
        Advance();
    }
    if (FNewLineAfterPhpStart >= 0)
        breaks = FNewLineAfterPhpStart;
    if (breaks > 0) {
        for (int i = 0; i < breaks; ++i)
            NewLine();
    } else {
        Write(u" ");
        FFirstOutputLine = true;
    }
    FAfterOpener = true;

    while (!FAtEnd && !IsEndTag(Tok()))
        ProcessToken();
    if (!FAtEnd)
        EndTag();
}

void TFormatRun::EndTag()
{
    const TFormatToken &tag = Tok();
    const bool startsLine = TrimStart(FLines[size_t(tag.Line)].substr(0, size_t(tag.Column))).empty();
    const int pending = FPendingEmptyLines;
    RemoveLineBreakJustWritten();
    int breaks = FNewLineBeforePhpEnd >= 0 ? FNewLineBeforePhpEnd : (startsLine ? pending + 1 : 0);
    // A line break that stays (after a line comment) is one of them.
    if (breaks > 0 && FTokensOnLine == 0 && std::u16string_view(Out).ends_with(kLineBreak))
        --breaks;
    if (breaks == 0 && FTokensOnLine == 0 && std::u16string_view(Out).ends_with(kLineBreak)) {
    } else if (breaks == 0) {
        if (Out.empty() || (Out.back() != u' ' && Out.back() != u'\t'))
            Write(u" ");
    } else {
        for (int i = 0; i < breaks; ++i)
            NewLine();
    }
    FInPhp = false;
    CopyToken();
    if (!Advance())
        return;
    if (Tok().IsEol()) {
        CopyToken();
        Advance();
    }
}

void TFormatRun::ProcessToken()
{
    const TFormatToken &t = Tok();
    if (!t.Raw && FormatInString(t.RangeBefore)) {
        // The rest of a string that spans lines: copied as it stands.
        CopyToken();
        FPrevInLine = t.Line;
        FPrevInEnd = t.End();
        Advance();
        return;
    }
    switch (t.Kind) {
    case wtkEol:
        if (FNothingWrittenOnInputLine)
            ++FPendingEmptyLines;
        Advance();
        return;
    case wtkPhpWhitespace:
        Advance();
        return;
    case wtkPhpComment:
    case wtkPhpDocComment:
    case wtkPhpDocCommentTag:
        Comment();
        return;
    default:
        break;
    }
    CodeToken();
}

// ---------------------------------------------------------------------------
// Comments

void TFormatRun::Comment()
{
    const TFormatToken first = Tok();
    const std::u16string_view line = FLines[size_t(first.Line)];
    const bool doc = first.Kind != wtkPhpComment;
    const bool single = first.Text.starts_with(u"//") || first.Text.starts_with(u"#");
    const bool remove = doc ? O.RemoveDocComments : O.RemoveComments;
    const bool star = doc ? O.AddStarInMultiLineDocComment : O.AddStarInMultiLineComment;
    const bool trailing = FLineBreakJustWritten && !FNothingWrittenOnInputLine && !FAfterOpener;
    TEmit text{1, 1, true, false, 0, false, true};

    if (single && trailing) {
        // Back onto the line of the code it follows, where it stays.
        RemoveLineBreakJustWritten();
        text.Wrap = false;
        text.ForceBlank = true;
    } else if (FTokensOnLine > 0 && !remove) {
        NewLine();
    }

    if (single) {
        if (!remove)
            Emit(TrimEnd(first.Text), text);
        if (!Advance())
            return;
        if (Tok().IsEol()) {
            NewLine();
            FLineBreakEndsComment = true;
            Advance();
        }
        return;
    }

    // A block or doc comment: its tokens on the first line.
    int end = first.End();
    bool open = FormatInComment(first.RangeAfter);
    while (open && Advance() && !Tok().IsEol() && FormatInComment(Tok().RangeBefore) && Tok().Line == first.Line) {
        end = Tok().End();
        open = FormatInComment(Tok().RangeAfter);
    }
    if (!remove)
        Emit(TrimEnd(line.substr(size_t(first.Column), size_t(end - first.Column))), text);
    if (!open) {
        // Ended on its first line.
        if (Tok().Line == first.Line && Tok().End() == end && !Tok().IsEol())
            Advance();
        // It started its own output line; it keeps it.
        if (!remove)
            NewLine();
        else
            SkipRemovedLineEnd();
        return;
    }
    if (!remove)
        NewLine();
    // Now at the first line's end; the further lines follow.
    while (open) {
        if (!Advance())
            return;
        const TFormatToken &lineStart = Tok();
        if (lineStart.IsEol()) {
            if (!remove) {
                if (star)
                    Emit(doc ? u" *" : u"*", {0, 0, false, false, 0, false, true});
                NewLine();
            }
            continue;
        }
        const int from = lineStart.Column;
        const std::u16string_view row = FLines[size_t(lineStart.Line)];
        int to = lineStart.End();
        open = FormatInComment(lineStart.RangeAfter);
        while (open && Advance() && !Tok().IsEol()) {
            to = Tok().End();
            open = FormatInComment(Tok().RangeAfter);
        }
        if (!remove) {
            std::u16string piece;
            const std::u16string_view body = TrimStart(row.substr(size_t(from), size_t(to - from)));
            if (doc)
                piece += u' ';
            if (star && (body.empty() || body.front() != u'*'))
                piece += body.empty() ? u"*" : u"* ";
            piece += body;
            Emit(piece, {0, 0, false, false, 0, false, true});
        }
        if (open) {
            // At this line's end.
            if (!remove)
                NewLine();
        } else {
            if (!Tok().IsEol() && Tok().End() == to)
                Advance();
            if (!remove)
                NewLine();
            else
                SkipRemovedLineEnd();
        }
    }
}

// A removed comment that ended its line leaves no empty line behind.
void TFormatRun::SkipRemovedLineEnd()
{
    while (Tok().Kind == wtkPhpWhitespace)
        if (!Advance())
            return;
    if (Tok().IsEol() && FNothingWrittenOnInputLine)
        Advance();
}

// ---------------------------------------------------------------------------
// Code

void TFormatRun::NoteSignature(const TFormatToken &t)
{
    const bool symbol = t.Kind == wtkPhpSymbol;
    const int s = symbol ? t.SymbolId : -1;
    const bool keyword = t.Kind == wtkPhpKeyword;
    FReturnTypeColon = FNullable = FCastClose = false;

    FCastClose = FCast == 2 && s == symCloseParen;
    if (s == symOpenParen)
        FCast = 1;
    else if (FCast == 1 && keyword
             && (t.WordId == PhpKw_int || t.WordId == PhpKw_integer || t.WordId == PhpKw_bool
                 || t.WordId == PhpKw_boolean || t.WordId == PhpKw_float || t.WordId == PhpKw_double
                 || t.WordId == PhpKw_real || t.WordId == PhpKw_string || t.WordId == PhpKw_array
                 || t.WordId == PhpKw_object || t.WordId == PhpKw_unset))
        FCast = 2;
    else
        FCast = 0;

    const bool name = t.Kind == wtkPhpIdentifier || t.Kind == wtkPhpFunction || t.Kind == wtkPhpConst;
    if (keyword && t.WordId == PhpKw_function) {
        FSignature = sigHeader;
        return;
    }
    if (t.Kind == wtkPhpIdentifier && t.Text.size() == 2 && (t.Text[0] | 0x20) == u'f' && (t.Text[1] | 0x20) == u'n') {
        FSignature = sigHeader;
        return;
    }
    switch (FSignature) {
    case sigNone:
        break;
    case sigHeader:
        if (s == symOpenParen) {
            FSignature = sigParams;
            FSignatureDepth = FParenDepth;
        } else if (s != symAmp && !name && !keyword) {
            FSignature = sigNone;
        }
        break;
    case sigParams:
        if (s == symCloseParen && FParenDepth == FSignatureDepth + 1)
            FSignature = sigAfterParams;
        else if (s == symQuestion && FParenDepth == FSignatureDepth + 1
                 && ((FPrevKind == wtkPhpSymbol && (FPrevSymbolId == symOpenParen || FPrevSymbolId == symComma))
                     || (FPrevKind == wtkPhpKeyword && FPrevWordId != kwDollar) || FPrevKind == wtkPhpIdentifier))
            FNullable = true;
        break;
    case sigAfterParams:
        if (s == symColon) {
            FReturnTypeColon = true;
            FSignature = sigReturnType;
        } else if (keyword && t.WordId == PhpKw_use) {
            FSignature = sigHeader;   // a closure's "use (...)"
        } else {
            FSignature = sigNone;
        }
        break;
    case sigReturnType:
        FNullable = s == symQuestion;
        if (!FNullable)
            FSignature = sigNone;
        break;
    }
}

void TFormatRun::CodeToken()
{
    const TFormatToken &t = Tok();
    NoteSignature(t);
    const bool glued = FPrevInLine == t.Line && FPrevInEnd == t.Column && FormatJoinHazard(t.Before(), t.Text);
    const int line = t.Line, end = t.End();
    const std::u16string_view text = t.Text;

    if (t.Raw) {
        // Text the lexer cannot read on its own (after __halt_compiler, handled
        // with its ";").
        CopyToken();
    } else if (t.NowdocStart) {
        Heredoc(glued);
        return;
    } else {
        switch (t.Kind) {
        case wtkPhpIdentifier:
        case wtkPhpFunction:
        case wtkPhpConst:
            FAfterFunction = false;
            Emit(text, {0, 0, true, true, 0, false, false, false, glued});
            break;
        case wtkPhpMethod:
            FAfterFunction = false;
            Emit(text, {0, 0, O.WordwrapObjectMethods, true, 0, false, false, false, glued});
            break;
        case wtkPhpVariable:
            Emit(text, {-1, 0, false, true, 0, false, false, false, glued});
            break;
        case wtkPhpKeyword:
            Keyword(t, glued);
            return;
        case wtkPhpSymbol:
            Symbol(t, glued);
            return;
        default:
            FAfterFunction = false;
            Emit(text, {0, 0, true, false, 0, false, false, false, glued});
            break;
        }
    }
    FPrevInLine = line;
    FPrevInEnd = end;
    Advance();
}

void TFormatRun::Keyword(const TFormatToken &t, bool glued)
{
    const int k = t.WordId;
    const std::u16string_view text = t.Text;
    const int line = t.Line, end = t.End();
    TEmit e{0, 1, true, true, 0, true, false, false, glued};
    if (k != PhpKw_function)
        FAfterFunction = false;
    switch (k) {
    case kwDollar:
    case kwAt:
        e = {0, -1, true, true, 0, false, false, false, glued};
        if (k == kwDollar) {
            // The name follows at once: the two wrap as one.
            const std::u16string_view rest = t.LineText.substr(size_t(end));
            size_t n = 0;
            while (n < rest.size() && IsNameChar(rest[n]))
                ++n;
            e.Length = int(text.size() + n);
        }
        Emit(text, e);
        break;
    case kwHeredocEnd:
        Emit(text, {0, 0, false, true, 0, false, false, false, glued});
        break;
    case PhpKw_CLASS: case PhpKw_FILE: case PhpKw_FUNCTION: case PhpKw_LINE: case PhpKw_METHOD:
    case PhpKw_continue: case PhpKw_die: case PhpKw_empty: case PhpKw_eval: case PhpKw_exit:
    case PhpKw_isset: case PhpKw_list: case PhpKw_object: case PhpKw_unset:
        e.A = 0;
        Emit(text, e);
        break;
    case PhpKw_and: case PhpKw_as: case PhpKw_catch: case PhpKw_extends: case PhpKw_implements:
    case PhpKw_instanceof: case PhpKw_or: case PhpKw_xor:
        e.B = 1;
        e.Wrap = false;
        Emit(text, e);
        break;
    case PhpKw_bool: case PhpKw_boolean: case PhpKw_double: case PhpKw_false: case PhpKw_float:
    case PhpKw_int: case PhpKw_integer: case PhpKw_null: case PhpKw_real: case PhpKw_true:
        e.A = 0;
        e.Wrap = false;
        Emit(text, e);
        break;
    case PhpKw_case:
        e.Extra = -1;
        Emit(text, e);
        break;
    case PhpKw_default:
        e.A = 0;
        e.Extra = -1;
        Emit(text, e);
        break;
    case PhpKw_class:
    case PhpKw_function:
    case PhpKw_interface:
        Emit(text, e);
        // Inside parentheses only closures (functions) appear; the statement
        // being read stays the one the parentheses belong to.
        if (FParenDepth == 0)
            Slot() = TBlockEntry{k, bsOpen};
        FAfterFunction = k == PhpKw_function;
        break;
    case PhpKw_declare:
    case PhpKw_for:
    case PhpKw_foreach:
    case PhpKw_if:
    case PhpKw_switch:
        e.A = k == PhpKw_for       ? O.SpaceAfterFor
              : k == PhpKw_foreach ? O.SpaceAfterForeach
              : k == PhpKw_if      ? O.SpaceAfterIf
              : k == PhpKw_switch  ? O.SpaceAfterSwitch
                                   : 1;
        Emit(text, e);
        Slot() = TBlockEntry{k, bsHeader};
        break;
    case PhpKw_do:
        e.A = O.SpaceAfterDo;
        Emit(text, e);
        Slot() = TBlockEntry{k, bsOpen};
        break;
    case PhpKw_while: {
        const bool closesDo = FPoppedKeyword == PhpKw_do;
        e.A = O.SpaceAfterWhile;
        e.Wrap = !closesDo;
        Emit(text, e);
        if (!closesDo)
            Slot() = TBlockEntry{k, bsHeader};
        break;
    }
    case PhpKw_else:
        Else(t);
        break;
    case PhpKw_elseif:
        ElseIf(t);
        break;
    case PhpKw_enddeclare: case PhpKw_endfor: case PhpKw_endforeach: case PhpKw_endif: case PhpKw_endswitch:
    case PhpKw_endwhile:
        EndKeyword(t);
        break;
    default:
        if (k < 0)
            e.Keyword = false;
        if (k == PhpKw_use)
            e.B = 1;   // "function () use (...)"
        Emit(text, e);
        break;
    }
    FPrevInLine = line;
    FPrevInEnd = end;
    Advance();
}

void TFormatRun::Else(const TFormatToken &t)
{
    while (FLevel > 0 && (Top().State == bsElseSingle || Top().State == bsElseDone))
        Pop();
    TBlockEntry &top = Top();
    TEmit e{1, O.SpaceAfterElse, false, true, -1, true};
    if (!O.AddNewLineBeforeElse && top.Braced && FPrevSymbolId == symCloseBrace && RemoveLineBreakJustWritten())
        e.ForceBlank = true;   // "} else"
    top.State = bsOpen;
    top.IsElse = true;
    Emit(t.Text, e);
    Top().State = bsElse;
}

void TFormatRun::ElseIf(const TFormatToken &t)
{
    while (FLevel > 0 && (Top().State == bsElseSingle || Top().State == bsElseDone))
        Pop();
    Top().State = bsOpen;
    TEmit e{1, O.SpaceAfterElseIf, false, true, -1, true};
    if (!O.AddNewLineBeforeElseIf && FPrevSymbolId == symCloseBrace && RemoveLineBreakJustWritten())
        e.ForceBlank = true;   // "} elseif"
    Emit(t.Text, e);
    Pop();
    Slot() = TBlockEntry{PhpKw_elseif, bsHeader};
}

void TFormatRun::EndKeyword(const TFormatToken &t)
{
    PopFinished();
    if (FLevel > 0 && Top().Keyword == PhpKw_case)
        Pop();
    TBlockEntry &top = Top();
    TEmit e{0, -1, false, true, -1, true};
    if (FLevel > 0 && top.State == bsBlock) {
        Emit(t.Text, e);
        top.State = t.WordId == PhpKw_endif ? bsElseDone : bsDone;
        top.Braced = true;
    } else if (FLevel > 0 && top.State == bsElseBlock) {
        Emit(t.Text, e);
        top.State = bsElseDone;
        top.Braced = true;
    } else {
        Pop();
        if (t.WordId == PhpKw_endswitch)
            Pop();
        Emit(t.Text, {0, 1, false, true, 0, true});
    }
}

void TFormatRun::Symbol(const TFormatToken &t, bool glued)
{
    const int s = t.SymbolId;
    const std::u16string_view text = t.Text;
    const int line = t.Line, end = t.End();
    const bool afterFunction = FAfterFunction;
    if (s != symAmp)
        FAfterFunction = false;
    // "??", "?->", "??=": the "?" was no ternary.
    if (glued && FPrevSymbolId == symQuestion && FTernaryCount > 0)
        --FTernaryCount;
    TEmit e{1, 1, false, false, 0, false, false, false, glued};
    switch (s) {
    case symQuestion:
        e.B = e.A = O.SpaceAroundQuestionMark;
        if (FNullable) {
            e.B = 0;   // "?int", after "(", ", " or ": "
            e.A = -1;
        } else if (t.LineText.substr(size_t(end)).starts_with(u"->")) {
            e.B = e.A = 0;   // "?->"
        } else if (FParenDepth == 0 && !(glued && FPrevSymbolId == symQuestion)) {
            ++FTernaryCount;
        }
        Emit(text, e);
        break;
    case symAmp:
    case symMinus: {
        const bool unary = (s == symAmp && FPrevKind == wtkPhpKeyword && FPrevWordId == PhpKw_function) ||
                           (FPrevKind == wtkPhpSymbol && FPrevSymbolId != symCloseParen &&
                            FPrevSymbolId != symCloseBracket);
        if (unary)
            e = {0, 0, true, false, 0, false, false, false, glued};
        Emit(text, e);
        break;
    }
    case symNot:
        e = {0, O.SpaceAfterExclamation, true, false, 0, false, false, false, glued};
        Emit(text, e);
        break;
    case symDot:
        e.B = e.A = O.SpaceAroundPeriod;
        if (t.LineText.substr(size_t(t.Column)).starts_with(u"...")) {
            // The first of "..." (spread, variadic): written like a prefix.
            e.B = FPrevIsWord ? 1 : 0;
            e.A = 0;
        } else if (glued && FPrevSymbolId == symDot) {
            e.A = 0;
        }
        Emit(text, e);
        break;
    case symOpenParen: {
        const bool outermost = FParenDepth == 0;
        e.B = (FPrevKind == wtkPhpKeyword && FPrevWordId == PhpKw_array) ? -1 : 0;
        e.A = outermost ? 5 * int(O.SpaceAfterOpenParentheses) : 0;
        e.Wrap = !outermost;
        if (afterFunction) {
            if (outermost)
                Slot().Anonymous = true;
            else
                FPendingClosure = true;
        }
        Emit(text, e);
        ++FParenDepth;
        FNoWrapNext = true;
        break;
    }
    case symCloseParen:
        if (FParenDepth > 1) {
            e = {0, 0, false, false, 0, false, false, false, glued};
            Emit(text, e);
            --FParenDepth;
        } else {
            // A cast's type word asks for no blank of its own: "(string)$x".
            e.B = FPrevSymbolId == symOpenParen || (FCastClose && !O.SpaceBeforeCloseParentheses)
                      ? -5
                      : 5 * int(O.SpaceBeforeCloseParentheses);
            e.A = 0;
            Emit(text, e);
            FParenDepth = 0;
            if (FPoppedKeyword == PhpKw_do) {
                FPoppedKeyword = -1;   // the do-while's condition ended
            } else if (Slot().State == bsHeader) {
                Slot().State = bsHeaderDone;
                Push();
            }
        }
        break;
    case symOpenBracket:
        e = {0, 0, false, false, 0, false, false, false, glued};
        Emit(text, e);
        FNoWrapNext = true;
        break;
    case symCloseBracket:
    case symInc:
    case symDec:
    case symArrow:
    case symDoubleColon:
        e = {0, 0, false, false, 0, false, false, false, glued};
        Emit(text, e);
        break;
    case symComma:
        e = {-1, 2 * int(O.SpaceAfterComma), false, false, 0, false, false, false, glued};
        Emit(text, e);
        break;
    case symSemicolon:
        if (FParenDepth > 0 && !t.HaltEnd) {
            e = {-1, 1, false, false, 0, false, false, false, glued};
            Emit(text, e);
        } else {
            e = {O.SpaceBeforeSemiColon ? 1 : -1, 0, false, false, 0, false, false, false, glued};
            Emit(text, e);
            if (t.HaltEnd) {
                HaltData();
                return;
            }
            NewLine();
            MarkSingleDone();
            FTernaryCount = 0;
            FPendingClosure = false;
        }
        break;
    case symColon:
        Colon(glued);
        break;
    case symOpenBrace:
        OpenBrace(glued);
        break;
    case symCloseBrace:
        CloseBrace(glued);
        break;
    case symHeredoc:
        Heredoc(glued);
        return;
    default:
        // Other operators: blanks around; those of three characters may wrap.
        e.Wrap = text.size() >= 3;
        Emit(text, e);
        break;
    }
    FPrevInLine = line;
    FPrevInEnd = end;
    Advance();
}

void TFormatRun::Colon(bool glued)
{
    const std::u16string_view text = Tok().Text;
    const int around = O.SpaceAroundColon ? 1 : -1;
    if (FReturnTypeColon) {
        // "function f(): int": no label, no ternary, the type on the same line.
        Emit(text, {-1, 1, false, false, 0, false, false, false, glued});
        return;
    }
    if (FParenDepth > 0) {
        Emit(text, {around, around, false, false, 0, false, false, false, glued});
        return;
    }
    TBlockEntry &top = Top();
    if (FLevel > 0 && top.Keyword == PhpKw_case && FTernaryCount == 0) {
        // After a "case" or "default" label.
        Emit(text, {-1, 0, false, false, 0, false, false, false, glued});
        NewLine();
    } else if (FLevel > 0 && top.State == bsHeaderDone) {
        // Colon syntax: "if (...):".
        top.State = bsBlock;
        const bool isSwitch = top.Keyword == PhpKw_switch;
        Emit(text, {-1, -1, false, false, 0, false, false, false, glued});
        NewLine();
        if (isSwitch) {
            Slot() = TBlockEntry{PhpKw_case, bsBlock};
            Push();
        }
    } else if (FLevel > 0 && top.State == bsElse) {
        top.State = bsElseBlock;
        Emit(text, {-1, -1, false, false, 0, false, false, false, glued});
        NewLine();
    } else {
        if (FTernaryCount > 0)
            --FTernaryCount;
        Emit(text, {around, around, false, false, 0, false, false, false, glued});
    }
}

void TFormatRun::OpenBrace(bool glued)
{
    const std::u16string_view text = Tok().Text;
    const bool afterVariable = FPrevKind == wtkPhpVariable || (FPrevKind == wtkPhpKeyword && FPrevWordId == kwDollar) ||
                               (FPrevKind == wtkPhpSymbol && FPrevSymbolId == symArrow);
    if (FExprBraceDepth > 0 || afterVariable || FPrevGroupPrefix) {
        // "$a{...}", "${...}", "->{...}", "use A\{B, C}".
        Emit(text, {0, 0, false, false, 0, false, false, false, glued});
        ++FExprBraceDepth;
        return;
    }
    FTernaryCount = 0;
    const bool closure = FParenDepth > 0;
    const bool declaration = IsDeclarationKeyword(Slot().Keyword) || (closure && FPendingClosure);
    if (!(FLevel > 0 && Top().Keyword == PhpKw_case))
        RemoveLineBreakJustWritten();
    if ((O.AddNewLineBeforeBrace || (O.OneTrueBrace && declaration)) && FTokensOnLine > 0)
        NewLine();
    TBlockEntry &top = Top();
    if (FLevel > 0 && top.State == bsHeaderDone) {
        top.State = bsBlock;
        const bool isSwitch = top.Keyword == PhpKw_switch;
        Emit(text, {1, -1, false, false, -1, false, false, false, glued});
        if (isSwitch) {
            Slot() = TBlockEntry{PhpKw_case, bsBlock};
            Push();
        }
    } else if (FLevel > 0 && top.State == bsElse) {
        top.State = bsElseBlock;
        Emit(text, {1, -1, false, false, -1, false, false, false, glued});
    } else {
        Emit(text, {1, -1, false, false, 0, false, false, false, glued});
        if (closure) {
            FContexts.push_back({FLevel, FParenDepth, FTernaryCount, Slot()});
            Slot() = TBlockEntry{PhpKw_function, bsOpen};
            Slot().Anonymous = true;
            FParenDepth = 0;
            FTernaryCount = 0;
        } else if (!IsDeclarationKeyword(Slot().Keyword) && Slot().Keyword != PhpKw_do) {
            Slot() = TBlockEntry{};   // a plain block
        }
        FPendingClosure = false;
        Push();
    }
    NewLine();
}

void TFormatRun::CloseBrace(bool glued)
{
    const std::u16string_view text = Tok().Text;
    if (FExprBraceDepth > 0) {
        --FExprBraceDepth;
        Emit(text, {0, 0, true, false, 0, false, false, false, glued});
        return;
    }
    FTernaryCount = 0;
    PopFinished();
    if (FLevel > 0 && Top().State == bsBlock) {
        if (Top().Keyword == PhpKw_case)
            Pop();
        TBlockEntry &top = Top();
        Emit(text, {0, -1, false, false, -1, false, false, false, glued});
        top.State = bsDone;
        top.Braced = true;
        NewLine();
        if (top.Keyword != PhpKw_if && top.Keyword != PhpKw_elseif) {
            Pop();
            MarkSingleDone();
        }
    } else if (FLevel > 0 && Top().State == bsElseBlock) {
        TBlockEntry &top = Top();
        Emit(text, {0, -1, false, false, -1, false, false, false, glued});
        top.State = bsElseDone;
        top.Braced = true;
        NewLine();
        Pop();
        MarkSingleDone();
    } else {
        // A class, function, do, closure or plain block.
        if (FLevel >= 2 && FStack[size_t(FLevel - 2)].Keyword == PhpKw_switch)
            Pop();
        const bool isDo = FLevel > 0 && Top().Keyword == PhpKw_do;
        const bool anonymous = FLevel > 0 && Top().Anonymous;
        Pop();
        if (isDo) {
            Emit(text, {0, 1, false, false, 0, false, false, false, glued});
        } else {
            Emit(text, {0, -1, false, false, 0, false, false, false, glued});
            if (!anonymous)
                NewLine();
        }
    }
}

void TFormatRun::Heredoc(bool glued)
{
    Emit(u"<<<", {1, 1, true, false, 0, false, false, false, glued});
    Advance();
    // The label and the body up to the closing label, as they stand.
    bool started = false;
    for (;;) {
        const TFormatToken &t = Tok();
        const bool closing = t.HeredocEnd || (t.Kind == wtkPhpKeyword && t.WordId == kwHeredocEnd);
        started = started || t.Raw || FormatInString(t.RangeAfter);
        if (t.IsEol() && !started)
            return;   // no heredoc after all: the line was copied as it stands
        CopyToken();
        Advance();
        if (closing)
            break;
    }
    // What follows the closing label on its line, then a line break.
    while (Tok().Kind == wtkPhpWhitespace)
        Advance();
    const TFormatToken &t = Tok();
    if (t.Kind == wtkPhpSymbol && t.SymbolId == symSemicolon && !t.Raw) {
        Emit(t.Text, {-1, 0, false, false, 0, false, false, false, true});
        if (t.HaltEnd) {
            HaltData();
            return;
        }
        if (FParenDepth == 0) {
            MarkSingleDone();
            FTernaryCount = 0;
        }
        FPrevInLine = -1;
        Advance();
    }
    if (!FLineBreakJustWritten)
        NewLine();
}

// Everything after "__halt_compiler();" is data, copied as it stands.
void TFormatRun::HaltData()
{
    FInPhp = false;
    while (Advance())
        CopyToken();
    FAtEnd = true;
}

} // namespace

// ---------------------------------------------------------------------------

TWebLexCodeFormat::TWebLexCodeFormat() = default;
TWebLexCodeFormat::~TWebLexCodeFormat() = default;

TWebLexBase &TWebLexCodeFormat::Lexer()
{
    if (WebLex)
        return *WebLex;
    if (!FOwnHighlighter) {
        FOwnEngine = std::make_unique<TWebLexEngine>();
        FOwnEngine->Options().SetPhpAspTags(true);
        FOwnHighlighter = std::make_unique<TWebLexHtmlSyn>();
        FOwnHighlighter->SetEngine(FOwnEngine.get());
        FOwnHighlighter->OptionsBase().SetUseEngineOptions(true);
        FOwnHighlighter->UpdateOptions();
    }
    return *FOwnHighlighter;
}

TCodeLines TWebLexCodeFormat::SplitLines(std::u16string_view text, size_t expected)
{
    TCodeLines lines;
    if (text.empty())
        return lines;
    lines.reserve(expected + expected / 2 + 16);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

TCodeFormatResult TWebLexCodeFormat::Format(const TCodeLines &lines) { return Run(lines, nullptr); }

TCodeFormatResult TWebLexCodeFormat::Format(const QStringList &lines)
{
    TCodeLines views;
    views.reserve(size_t(lines.size()));
    for (const QString &line : lines)
        views.emplace_back(reinterpret_cast<const char16_t *>(line.utf16()), size_t(line.size()));
    return Run(views, nullptr);
}

namespace {

std::u16string JoinLines(const TCodeLines &lines)
{
    std::u16string text;
    size_t size = 0;
    for (const auto &line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += kLineBreak;
        text += lines[i];
    }
    return text;
}

QString Excerpt(std::u16string_view text)
{
    QString s = QString::fromUtf16(text.data(), qsizetype(std::min<size_t>(text.size(), 40)));
    return text.size() > 40 ? s + QStringLiteral("...") : s;
}

} // namespace

TCodeFormatResult TWebLexCodeFormat::Run(const TCodeLines &lines, TCaret *caret)
{
    TCodeFormatResult result;
    if (lines.empty())
        return result;
    TWebLexBase &lexer = Lexer();
    TSignificantTokens before;
    TFormatRun run(Options, lexer, lines, &before);
    if (caret && caret->Line >= 0)
        run.SetCaret(caret->Line, caret->Column);
    if (OnProgress) {
        long maximum = 0;
        for (const auto &line : lines)
            maximum += long(line.size());
        run.SetProgress(&OnProgress, ProgressUpdateTime, int(std::min<long>(maximum, std::numeric_limits<int>::max())));
    }
    auto fail = [&](TCodeFormatResult::TFailure failure, const QString &why) {
        result.Text = JoinLines(lines);
        result.Ok = false;
        result.Failure = failure;
        result.Error = why;
        if (caret)
            caret->Output = -1;
    };
    try {
        run.Execute();
    } catch (const EWebLexCodeFormat &) {
        // A PHP file without an end tag: what was formatted is the result.
    } catch (const std::exception &e) {
        run.HideProgress();
        fail(TCodeFormatResult::UnclosedPhpBlock, QString::fromUtf8(e.what()));
        return result;
    }
    run.HideProgress();

    // The guard: formatting may change only blanks, line breaks in code,
    // comments and the case of keywords.
    const TCodeLines outLines = SplitLines(run.Out, lines.size());
    TSignificantTokens after(&before);
    TFormatTokenReader reader(lexer, outLines, &after);
    if (reader.Start())
        while (reader.Next()) {
        }
    const long diff = after.Difference();
    if (diff >= 0) {
        const auto &a = before.Tokens();
        const size_t i = size_t(diff);
        QString why = QStringLiteral("formatting would change the code at line %1")
                          .arg(i < a.size() ? a[i].Line + 1 : int(lines.size()));
        if (i < a.size())
            why += QStringLiteral(" (\"%1\"").arg(Excerpt(a[i].Text)) +
                   (after.DifferentToken() ? QStringLiteral(" became \"%1\")").arg(Excerpt(after.DifferentToken()->Text))
                                           : QStringLiteral(" is missing)"));
        fail(TCodeFormatResult::CodeChanged, why);
        return result;
    }
    result.Text = std::move(run.Out);
    if (caret)
        caret->Output = run.CaretOutput;
    return result;
}

bool TWebLexCodeFormat::FormatEditor(TCodeFormatEditor &source, TCodeFormatEditor &target, bool undoable)
{
    const QStringList lines = source.Lines();
    const int caretLine = source.CaretLine();
    const int topLine = source.TopLine();
    TCaret caret;
    caret.Line = std::clamp(caretLine, 1, int(std::max<qsizetype>(1, lines.size()))) - 1;
    const int length = caret.Line < lines.size() ? int(lines[caret.Line].size()) : 0;
    caret.Column = std::clamp(source.CaretColumn() - 1, 0, length);

    TCodeLines views;
    views.reserve(size_t(lines.size()));
    for (const QString &line : lines)
        views.emplace_back(reinterpret_cast<const char16_t *>(line.utf16()), size_t(line.size()));
    const TCodeFormatResult result = Run(views, &caret);
    if (!result.Ok)
        return false;

    const QString text = result.TextAsQString();
    if (text == lines.join(QStringLiteral("\r\n")))
        return true;   // already in shape: no edit to undo
    target.BeginUpdate();
    target.ReplaceText(text, undoable);
    if (caret.Output >= 0) {
        int line = 1;
        long lineStart = 0;
        const long end = std::min<long>(caret.Output, long(text.size()));
        for (long i = 0; i < end; ++i)
            if (text[qsizetype(i)] == u'\n') {
                ++line;
                lineStart = i + 1;
            }
        target.SetCaret(int(end - lineStart) + 1, line);
        target.SetTopLine(std::max(1, line + topLine - caretLine));
    }
    target.EndUpdate();
    return true;
}
