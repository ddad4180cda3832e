/*
 * Turns a document's lines into the beautifier's token stream and records the tokens that
 * formatting must keep. TFormatTokenReader walks the web lexer one line at a time, but switches to
 * raw modes that copy heredoc and nowdoc bodies, and everything after __halt_compiler, as
 * whole-line tokens. After a closing label it restarts the lexer with the range saved before the
 * body. Start must come first; each later Next yields one token, which is also handed to an
 * optional TSignificantTokens. That collector keeps significant tokens, or compares them as they
 * arrive with a reference list and notes the first index that differs. FormatJoinHazard decides
 * which touching neighbours count as glued.
 */
#include "codeintel/codeformattokens.h"

#include "lexer/generated/webLexWordIds.h"
#include "lexer/webLexHighlighter.h"

#include <algorithm>
#include <array>
#include <string_view>

using namespace kx::lexer;

namespace {

bool IsDigit16(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsWordChar16(char16_t c)
{
    // Every code unit from 0x7f up counts as a word character, so non-ASCII letters stay inside
    // names.
    return c == u'_' || IsDigit16(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x7f;
}

bool IsIdentStart16(char16_t c) { return IsWordChar16(c) && !IsDigit16(c); }

// Operators of PHP up to version 8, with the tags and comment openers that
// two symbols could form when written together.
constexpr std::string_view kOperators[] = {
    "!=", "!==", "%=", "&&", "&=", "**", "**=", "*=", "++", "+=", "--", "-=", "->", "...", ".=", "/=", "::",
    "<<", "<<=", "<<<", "<=", "<=>", "<>", "==", "===", "=>", ">=", ">>", ">>=", "??", "?\?=", "?->", "^=",
    "|=", "||", "//", "/*", "?>", "%>", "<?", "<%",
};

// Built once from kOperators, so FormatJoinHazard can look up any two or three ASCII characters at
// once. Callers must pass characters below 128.
struct TOperatorStarts {
    // Pair[a][b]: some operator starts with "ab". Third[a][b]: the
    // characters c for which "abc" is an operator.
    std::array<std::array<bool, 128>, 128> Pair{};
    // Each cell lists the possible third characters, ending at the first '\0'. The constructor
    // writes each new character into the first free slot among the first three.
    std::array<std::array<std::array<char, 4>, 128>, 128> Third{};
    TOperatorStarts()
    {
        for (std::string_view op : kOperators) {
            // A three-character operator also marks its first two characters as a pair, so "?"
            // followed by "-" is a hazard because of "?->".
            Pair[size_t(op[0])][size_t(op[1])] = true;
            if (op.size() == 3) {
                std::array<char, 4> &third = Third[size_t(op[0])][size_t(op[1])];
                *std::find(third.begin(), third.end() - 1, '\0') = op[2];
            }
        }
    }
    // Scans the cell's list up to its terminator. An empty cell answers false at once.
    bool Starts3(char16_t a, char16_t b, char16_t c) const
    {
        for (char t : Third[a][b]) {
            if (t == '\0')
                return false;
            if (t == c)
                return true;
        }
        return false;
    }
};

const TOperatorStarts &OperatorStarts()
{
    // A function-local static, so the tables are built on first use and shared by every later
    // call.
    static const TOperatorStarts starts;
    return starts;
}

// Whether the word at the end of the text is a number.
bool EndsWithNumber(std::u16string_view text)
{
    // Walks back over word characters and dots, then checks that the run starts with a digit. "x =
    // 1" gives the run "1", which is true; "$a1" gives the run "a1", which is false because '$'
    // ends the run.
    size_t i = text.size();
    while (i > 0 && (IsWordChar16(text[i - 1]) || text[i - 1] == u'.'))
        --i;
    return i < text.size() && IsDigit16(text[i]);
}

} // namespace

int FormatPhpRange(uint32_t range)
{
    // Tokens whose highlighter type is below whtPhpInMarkup are not PHP and give -1. The heredoc
    // flag takes precedence over the stored PHP range.
    if (rw::Type::get(range) < whtPhpInMarkup)
        return -1;
    if (rw::PhpHeredoc::get(range))
        return wprHeredoc;
    return int(rw::PhpRange::get(range));
}

bool FormatKeywordKeepsCase(int keyword)
{
    // Same relies on this list: only keywords named here compare with case kept. Any other id,
    // including a negative one, gives false.
    switch (keyword) {
    case PhpKw_bool: case PhpKw_boolean: case PhpKw_cfunction: case PhpKw_double: case PhpKw_exception:
    case PhpKw_float: case PhpKw_int: case PhpKw_integer: case PhpKw_object: case PhpKw_old_function:
    case PhpKw_php_user_filter: case PhpKw_real: case PhpKw_string:
    // Magic constants are constants, written as their author wrote them.
    case PhpKw_CLASS: case PhpKw_FILE: case PhpKw_FUNCTION: case PhpKw_LINE:
    case PhpKw_METHOD:
        return true;
    default:
        return false;
    }
}

bool FormatJoinHazard(std::u16string_view left, std::u16string_view right)
{
    // Only the last character of left and the first of right are tested. Exceptions are the number
    // check, which looks at left's whole trailing word, and the three-character check, which uses
    // one more character of left.
    if (left.empty() || right.empty())
        return false;
    const char16_t a = left.back();
    const char16_t b = right.front();
    // A name with namespace separators is one token.
    if ((a == u'\\' && IsWordChar16(b)) || (b == u'\\' && IsWordChar16(a)))
        return true;
    if (IsWordChar16(a) && IsWordChar16(b))
        return true;
    // "$" followed by a word character, "{" or "$" would form a variable or a variable variable.
    if (a == u'$')
        return IsWordChar16(b) || b == u'{' || b == u'$';
    // "1" followed by ".5" would read as "1.5". After "$a1" the dot stays concatenation, because
    // EndsWithNumber is false.
    if (b == u'.' && IsDigit16(a))
        return EndsWithNumber(left);
    if (a == u'.' && IsDigit16(b))
        return true;
    // Non-ASCII characters cannot form operators, and they would also index past the 128-entry
    // tables.
    if (a >= 128 || b >= 128)
        return false;
    const TOperatorStarts &ops = OperatorStarts();
    // For example, "-" next to "-" hits Pair because "--" exists.
    if (ops.Pair[a][b])
        return true;
    if (left.size() >= 2 && left[left.size() - 2] < 128)
        return ops.Starts3(left[left.size() - 2], a, b);
    return false;
}

// ---------------------------------------------------------------------------

TFormatTokenReader::TFormatTokenReader(TWebLexBase &lexer, const TCodeLines &lines, TSignificantTokens *collect)
    : FLexer(lexer), FLines(lines), FCollect(collect)
{
}

bool TFormatTokenReader::Start()
{
    if (FLines.empty())
        return false;
    // Resets the mode and the halt counter, so a reader can be started again on fresh lines.
    FMode = TMode::Lexer;
    FHalt = 0;
    FLexer.ResetRange();
    FRange = FLexer.GetRange();
    LoadLine(0);
    return true;
}

void TFormatTokenReader::LoadLine(int line)
{
    FLine = line;
    FLexer.SetLine(FLines[size_t(line)], line);
    TakeLexerToken();
}

void TFormatTokenReader::TakeLexerToken()
{
    // The column is clamped to the line length because substr on a string view throws when its
    // position is past the end.
    const std::u16string_view line = FLines[size_t(FLine)];
    FTok.Kind = FLexer.GetTokenId();
    FTok.Line = FLine;
    FTok.LineText = line;
    if (FTok.Kind == wtkEol) {
        // A line-end token sits just past the last character and has empty text.
        FTok.Column = int(line.size());
        FTok.Text = {};
    } else {
        const size_t pos = std::min<size_t>(size_t(FLexer.GetTokenPos()), line.size());
        FTok.Column = int(pos);
        FTok.Text = line.substr(pos, size_t(FLexer.GetTokenLen()));
    }
    // WordId is set only for keywords and functions. Every other kind gets -1.
    FTok.WordId = FTok.Kind == wtkPhpKeyword    ? FLexer.GetPhpKeywordId()
                  : FTok.Kind == wtkPhpFunction ? FLexer.GetPhpFunctionId()
                                                : -1;
    FTok.SymbolId = FLexer.GetPhpSymbolId();
    // FTok is reused from token to token, so the raw and marker flags must be cleared here. The
    // watchers below set them again.
    FTok.Raw = FTok.NowdocStart = FTok.HeredocEnd = FTok.HaltEnd = false;
    // RangeBefore is the range the previous token left behind. FRange then moves on to this
    // token's range.
    FTok.RangeBefore = FRange;
    FTok.RangeAfter = FLexer.GetRange();
    FRange = FTok.RangeAfter;
    FTok.Type = FLexer.GetHighlighterType();
    // The watchers may mark this token and switch FMode for the following Next. They run before
    // collection so the collector sees the marks.
    WatchHalt();
    CheckNowdoc();
    CheckHeredoc();
    if (FCollect)
        FCollect->Add(FTok);
}

void TFormatTokenReader::TakeRaw(int column, bool eol)
{
    const std::u16string_view line = FLines[size_t(FLine)];
    FTok = TFormatToken{};
    // A raw token is a line end, inline text after __halt_compiler (RawToEnd), or string text
    // inside a heredoc or nowdoc.
    FTok.Kind = eol ? wtkEol : (FMode == TMode::RawToEnd ? wtkPhpInlineText : wtkPhpString);
    FTok.Raw = true;
    FTok.Line = FLine;
    FTok.LineText = line;
    FTok.Column = column;
    // The raw text runs from column to the end of the line.
    if (!eol)
        FTok.Text = line.substr(size_t(column));
    // The lexer range stays frozen at FRange for raw text.
    FTok.RangeBefore = FTok.RangeAfter = FRange;
    FTok.Type = whtPhpInMarkup;
    if (FCollect)
        FCollect->Add(FTok);
}

// PHP stops reading code after "__halt_compiler ( ) ;": what follows is data.
void TFormatTokenReader::WatchHalt()
{
    const TWebLexTokenKind k = FTok.Kind;
    // Leaving PHP resets the counter, so the sequence must lie entirely inside PHP.
    if (FTok.Type < whtPhpInMarkup) {
        FHalt = 0;
        return;
    }
    if (k == wtkEol || k == wtkPhpWhitespace || k == wtkPhpComment || k == wtkPhpDocComment ||
        k == wtkPhpDocCommentTag)
        return;
    const int symbol = FTok.SymbolId;
    // FHalt counts how much of the sequence has been matched: 1 after the name, then symbol ids
    // 43, 44 and 51 must follow in turn.
    if (FHalt == 1 && symbol == 43) {
        FHalt = 2;
    } else if (FHalt == 2 && symbol == 44) {
        FHalt = 3;
    } else if (FHalt == 3 && symbol == 51) {
        // The closing symbol is marked HaltEnd, and the rest of the line from its end onward
        // becomes raw.
        FTok.HaltEnd = true;
        FMode = TMode::RawToEnd;
        FResumeColumn = FTok.End();
        FHalt = 0;
    } else {
        static constexpr std::u16string_view kHalt = u"__halt_compiler";
        // Any other significant token starts over. The counter becomes 1 only if the token is a
        // function token spelled "__halt_compiler", compared with ASCII case ignored.
        bool halt = k == wtkPhpFunction && FTok.Text.size() == kHalt.size();
        for (size_t i = 0; halt && i < kHalt.size(); ++i) {
            const char16_t c = FTok.Text[i];
            halt = (c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) == kHalt[i];
        }
        FHalt = halt ? 1 : 0;
    }
}

// The lexer knows only plain heredocs: after "<<<'LABEL'" or "<<<"LABEL"" it
// would read the body as code. The body is copied instead, up to the
// closing label (which newer PHP allows to be indented).
void TFormatTokenReader::CheckNowdoc()
{
    // Only a "<<<" that the lexer reports as an error inside PHP can open a nowdoc or quoted
    // heredoc.
    if (FTok.Kind != wtkPhpError || FTok.Text != u"<<<" || FTok.Type < whtPhpInMarkup)
        return;
    std::u16string_view rest = FLines[size_t(FLine)].substr(size_t(FTok.End()));
    while (!rest.empty() && (rest.front() == u' ' || rest.front() == u'\t'))
        rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == u' ' || rest.back() == u'\t'))
        rest.remove_suffix(1);
    // The rest of the line, trimmed of spaces and tabs, needs at least a quote, one character and
    // the same quote. For "<<< 'EOT'" the label is "EOT".
    if (rest.size() < 3 || (rest.front() != u'\'' && rest.front() != u'"') || rest.back() != rest.front())
        return;
    const std::u16string_view label = rest.substr(1, rest.size() - 2);
    if (!IsIdentStart16(label.front()))
        return;
    for (char16_t c : label)
        if (!IsWordChar16(c))
            return;
    FTok.NowdocStart = true;
    // FLabel is a view into the document's lines, so it stays valid only as long as the lines do.
    FLabel = label;
    // The range after "<<<" is where the lexer resumes once the closing label has been read.
    FCodeRange = FTok.RangeAfter;
    FMode = TMode::RawNowdoc;
    FResumeColumn = FTok.End();
}

// A heredoc's body is copied the same way, so that a closing label that
// newer PHP allows (indented, or followed by more code) ends it too.
void TFormatTokenReader::CheckHeredoc()
{
    // The range before each "<<<" symbol is remembered, so the lexer can resume in code, not in
    // heredoc state, after the body.
    if (FTok.Kind == wtkPhpSymbol && FTok.Text == u"<<<") {
        FHeredocRange = FTok.RangeBefore;
        return;
    }
    // A keyword token with word id -6 whose following range is a string range supplies the label
    // and starts raw copying after it.
    if (FTok.Kind != wtkPhpKeyword || FTok.WordId != -6 || !FormatInString(FTok.RangeAfter))
        return;
    FLabel = FTok.Text;
    FCodeRange = FHeredocRange;
    FMode = TMode::RawNowdoc;
    FResumeColumn = FTok.End();
}

int TFormatTokenReader::NowdocCloser(std::u16string_view line) const
{
    // Spaces and tabs may come before the label. The label must match exactly and must not be
    // followed by a word character. For the label "EOT", "  EOT;" gives 5 and "EOTX" gives -1.
    size_t i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    if (line.substr(i, FLabel.size()) != FLabel)
        return -1;
    const size_t end = i + FLabel.size();
    if (end < line.size() && IsWordChar16(line[end]))
        return -1;
    return int(end);
}

bool TFormatTokenReader::NextRaw()
{
    const std::u16string_view line = FLines[size_t(FLine)];
    // Each line takes two steps: first the rest of the line from FResumeColumn as one raw token,
    // then its line end. Setting FResumeColumn to the line size makes the next call yield the line
    // end.
    if (!FTok.IsEol()) {
        if (size_t(FResumeColumn) < line.size()) {
            const int column = FResumeColumn;
            FResumeColumn = int(line.size());
            TakeRaw(column, false);
        } else {
            TakeRaw(int(line.size()), true);
        }
        return true;
    }
    // Returns false at the last line's end and leaves the line-end token in place.
    if (OnLastLine())
        return false;
    ++FLine;
    const std::u16string_view next = FLines[size_t(FLine)];
    // Only nowdoc and heredoc mode look for a closing label. In RawToEnd mode every remaining line
    // is copied raw.
    if (FMode == TMode::RawNowdoc) {
        const int end = NowdocCloser(next);
        if (end >= 0) {
            // The closer is a raw keyword token with word id -7 and HeredocEnd set. Its text runs
            // from column 0 to the label's end, so any indentation is included.
            FTok = TFormatToken{};
            FTok.Kind = wtkPhpKeyword;
            FTok.WordId = -7;
            FTok.Raw = true;
            FTok.HeredocEnd = true;
            FTok.Line = FLine;
            FTok.LineText = next;
            FTok.Text = next.substr(0, size_t(end));
            FTok.RangeBefore = FTok.RangeAfter = FRange;
            FTok.Type = whtPhpInMarkup;
            if (FCollect)
                FCollect->Add(FTok);
            // The next call resumes the lexer at the column after the label.
            FMode = TMode::ResumeLexer;
            FResumeColumn = end;
            return true;
        }
    }
    FResumeColumn = 0;
    // An empty line gives only its line end. Otherwise the whole line becomes one raw token,
    // followed by its line end.
    if (next.empty()) {
        TakeRaw(0, true);
    } else {
        FResumeColumn = int(next.size());
        TakeRaw(0, false);
    }
    return true;
}

bool TFormatTokenReader::Next()
{
    switch (FMode) {
    case TMode::RawNowdoc:
    case TMode::RawToEnd:
        return NextRaw();
    case TMode::ResumeLexer: {
        // The rest of the closing label's line is code again.
        FMode = TMode::Lexer;
        // Restarts the current line with the code range saved before the body.
        FLexer.SetRange(FCodeRange);
        FRange = FCodeRange;
        FLexer.SetLine(FLines[size_t(FLine)], FLine);
        // Skips the tokens that start before the resume column, which is the label already
        // emitted. FRange tracks the range before the token reached, so its RangeBefore is
        // correct.
        while (FLexer.GetTokenId() != wtkEol && FLexer.GetTokenPos() < FResumeColumn) {
            FRange = FLexer.GetRange();
            FLexer.Next();
        }
        TakeLexerToken();
        return true;
    }
    case TMode::Lexer:
        break;
    }
    // After a line end, the next line is loaded. At the last line, false is returned and the token
    // stays.
    if (FTok.IsEol()) {
        if (OnLastLine())
            return false;
        LoadLine(FLine + 1);
        return true;
    }
    FLexer.Next();
    TakeLexerToken();
    return true;
}

// ---------------------------------------------------------------------------

void TSignificantTokens::Add(const TFormatToken &token)
{
    const TWebLexTokenKind k = token.Kind;
    bool significant = true;
    // Raw text is always kept. A PHP line end counts only outside PHP or inside a string. A PHP
    // token counts unless it is a blank or a comment. A token outside PHP always counts.
    if (token.Raw)
        significant = true;
    else if (k == wtkEol)
        // Line ends count outside PHP (inline text is output) and inside strings.
        significant = FormatPhpRange(token.RangeAfter) < 0 || FormatInString(token.RangeAfter);
    else if (token.Type >= whtPhpInMarkup)
        significant = k != wtkPhpWhitespace && k != wtkPhpComment && k != wtkPhpDocComment &&
                      k != wtkPhpDocCommentTag;
    if (!significant)
        return;
    bool glued = false;
    // Only a token that starts exactly where the previous kept token ended, on the same line, can
    // be glued. A skipped comment between two tokens breaks the contact, because FPrevEnd is
    // updated only for kept tokens.
    if (FCount > 0 && k != wtkEol && FPrevLine == token.Line && FPrevEnd == token.Column) {
        // A boundary between raw and lexed text is always glued. Two lexed PHP tokens are glued
        // when FormatJoinHazard finds a hazard.
        if (token.Raw != FPrevRaw)
            glued = true;
        else if (!token.Raw && token.Type >= whtPhpInMarkup)
            glued = FormatJoinHazard(token.Before(), token.Text);
    }
    const TSignificantToken t{k, token.WordId, token.Text, token.Line, glued};
    // With a reference, nothing is stored, so Tokens() stays empty. Each token is compared at
    // FCount until the first difference, and later tokens are only counted.
    if (!FReference) {
        FTokens.push_back(t);
    } else if (FDifference < 0) {
        const auto &ref = FReference->FTokens;
        // A token past the end of the reference is a difference too.
        if (FCount >= ref.size() || !Same(ref[FCount], t)) {
            FDifference = long(FCount);
            FDifferent = t;
        }
    }
    ++FCount;
    FPrevLine = token.Line;
    FPrevEnd = token.End();
    FPrevRaw = token.Raw;
}

namespace {

bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // Case is folded only for ASCII letters.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

bool TSignificantTokens::Same(const TSignificantToken &p, const TSignificantToken &q)
{
    // Kind and the glued mark must match before any text is compared.
    if (p.Kind != q.Kind || p.Glued != q.Glued)
        return false;
    // Keyword text is compared without case only for keywords with a non-negative id that
    // FormatKeywordKeepsCase rejects. So "IF" matches "if", but "__FILE__" does not match
    // "__file__".
    const bool keyword = p.Kind == wtkPhpKeyword && p.WordId >= 0 && !FormatKeywordKeepsCase(p.WordId);
    return keyword ? SameTextIgnoringCase(p.Text, q.Text) : p.Text == q.Text;
}

long TSignificantTokens::FirstDifference(const TSignificantTokens &a, const TSignificantTokens &b)
{
    const auto &x = a.FTokens;
    const auto &y = b.FTokens;
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i)
        if (!Same(x[i], y[i]))
            return long(i);
    // If one list is a prefix of the other, the shorter length is returned. -1 only when both have
    // the same length and all tokens match.
    return x.size() == y.size() ? -1 : long(n);
}

long TSignificantTokens::Difference() const
{
    if (FDifference >= 0)
        return FDifference;
    // With no mismatch but a different count, the shorter count is returned. A reference of 10
    // tokens against 8 added gives 8.
    if (FReference && FCount != FReference->FTokens.size())
        return long(std::min(FCount, FReference->FTokens.size()));
    return -1;
}
