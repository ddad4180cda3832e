/*
 * Turns lines of PHP embedded in markup into declaration items in a file container: classes,
 * interfaces, traits, enums, functions with their parameters, variables, constants, includes and
 * defines, each with its position and any preceding doc comment. TCodeSource decodes text to
 * UTF-16 and splits it into line views; TCodeParser feeds those lines one at a time to a lexer
 * highlighter and reads its tokens. A scope stack follows class bodies, function bodies and plain
 * blocks, and function-body containers are pooled and emptied when their body closes. During
 * ParseForCompletion a second stack compares token positions with the caret, recording which
 * context the caret lies in and handing that scope the caret's function body and class.
 */
#include "codeintel/codeparser.h"

#include "lexer/webLexEngine.h"
#include "lexer/webLexHighlighter.h"
#include "lexer/webLexWords.h"

#include <QStringDecoder>

using namespace kx::lexer;

namespace {

// Ends a parse that runs out of lines inside a PHP block.
struct ECodeUnexceptedEndOfFile {
    // NextToken throws this, and Parse's catch-all swallows it, so whatever was recorded before
    // the lines ran out stays in the container.
    const char *what() const { return "Unexcepted end of file!"; }
};

// Word and symbol ids the parser reacts to.
constexpr int kwAbstract = PhpKw_abstract;
constexpr int kwClass = PhpKw_class;
constexpr int kwConst = PhpKw_const;
constexpr int kwExtends = PhpKw_extends;
constexpr int kwFinal = PhpKw_final;
constexpr int kwFunction = PhpKw_function;
constexpr int kwGlobal = PhpKw_global;
constexpr int kwImplements = PhpKw_implements;
constexpr int kwInclude = PhpKw_include;
constexpr int kwIncludeOnce = PhpKw_include_once;
constexpr int kwInstanceof = PhpKw_instanceof;
constexpr int kwInterface = PhpKw_interface;
constexpr int kwNew = PhpKw_new;
constexpr int kwPrivate = PhpKw_private;
constexpr int kwProtected = PhpKw_protected;
constexpr int kwPublic = PhpKw_public;
constexpr int kwRequire = PhpKw_require;
constexpr int kwRequireOnce = PhpKw_require_once;
constexpr int kwStatic = PhpKw_static;
constexpr int kwVar = PhpKw_var;
constexpr int kwUse = PhpKw_use;
constexpr int kwCatch = PhpKw_catch;
constexpr int kwCase = PhpKw_case;
// The keyword id ParseVariables expects just before a variable-name token; IsVariableSign tests
// for it.
constexpr int kwVariableSign = -2;
// Compared with FunctionId in ParseBlock to hand the call to ParseDefine.
constexpr int fnDefine = 601;

constexpr int symAmpersand = PhpSymbolId("&");
constexpr int symEquals = PhpSymbolId("=");
constexpr int symArrow = PhpSymbolId("->");
constexpr int symOpenParen = PhpSymbolId("(");
constexpr int symCloseParen = PhpSymbolId(")");
constexpr int symOpenBrace = PhpSymbolId("{");
constexpr int symCloseBrace = PhpSymbolId("}");
constexpr int symComma = PhpSymbolId(",");
constexpr int symSemicolon = PhpSymbolId(";");
constexpr int symQuestion = PhpSymbolId("?");
constexpr int symPipe = PhpSymbolId("|");
constexpr int symDot = PhpSymbolId(".");
constexpr int symColon = PhpSymbolId(":");
// Ties the build to these symbol ids: if the lexer's numbering changes, compilation stops here.
static_assert(symEquals == 7 && symArrow == 26 && symOpenBrace == 47 && symSemicolon == 51);

// Appends UTF-16 text to out as UTF-8. For example, U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string &out, std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 +
        // (0x3D<<10) + 0x200 = 0x1F600, which takes the four-byte branch.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;   // a lone surrogate
        }
        if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
        }
        // The last continuation byte, shared by the two-, three- and four-byte forms.
        out += char(0x80 | (c & 0x3F));
    }
}

bool IsBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::u16string_view TrimLeft(std::u16string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::u16string_view Trim(std::u16string_view s)
{
    s = TrimLeft(s);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Only the UTF-16 side is folded to lower case, so ascii must already be lower case: "PHP" matches
// "php", but the reverse never matches.
bool EqualsAsciiNoCase(std::u16string_view s, std::string_view ascii)
{
    if (s.size() != ascii.size())
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = char16_t(c - 'A' + 'a');
        if (c != char16_t(ascii[i]))
            return false;
    }
    return true;
}

std::string_view View(const std::string &s) { return {s.data(), s.size()}; }

} // namespace

// ---------------------------------------------------------------------------

TCodeSource TCodeSource::FromText(const QString &text)
{
    TCodeSource source;
    // Copies the QString's UTF-16 units unchanged; Lines then point into this copy.
    source.Text.assign(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
    source.SplitLines();
    return source;
}

void TCodeSource::AssignText(const QString &text)
{
    Text.assign(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
    SplitLines();
}

TCodeSource TCodeSource::FromUtf8(QByteArrayView bytes)
{
    TCodeSource source;
    source.AssignUtf8(bytes);
    return source;
}

void TCodeSource::AssignUtf8(QByteArrayView bytes)
{
    // UTF-16 never needs more units than UTF-8 has bytes.
    Text.resize(size_t(bytes.size()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QChar *begin = reinterpret_cast<QChar *>(Text.data());
    const QChar *end = decoder.appendToBuffer(begin, bytes);
    // Shrinks to the units the decoder actually wrote; a byte order mark or merged sequences make
    // this fewer than the byte count.
    Text.resize(size_t(end - begin));
    SplitLines();
}

// Lines are views into Text, so Text must not change while they are used. CR, LF and CRLF each end
// a line, and a final break adds no empty line: "a\r\nb\n" gives "a","b", while "a\n\nb" gives
// "a","","b".
void TCodeSource::SplitLines()
{
    Lines.clear();
    const char16_t *data = Text.data();
    const size_t size = Text.size();
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        const char16_t c = data[i];
        // Both break characters are at most '\r', so most characters are rejected by the first
        // comparison alone.
        if (c > '\r' || (c != '\n' && c != '\r'))
            continue;
        Lines.emplace_back(data + start, i - start);
        // CRLF counts as one break, so the LF is skipped rather than ending an empty line.
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        Lines.emplace_back(data + start, size - start);
}

// Calls visit with each decoded line, without its break, until visit returns false or the bytes
// end; the line buffer is reused, so a view must not be kept past its call.
void ForEachUtf16Line(QByteArrayView bytes, const std::function<bool(std::u16string_view line)> &visit)
{
    // One decoder for the whole text, fed a line with its break at a time:
    // a mark at the start, and a broken sequence before a break or at the
    // end, come out as they do from one decoding of everything.
    QStringDecoder decoder(QStringDecoder::Utf8);
    std::u16string line;
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        // The uchar cast lets bytes of multi-byte sequences (0x80 and up) pass the first test,
        // since they are never breaks.
        while (end < size && (uchar(data[end]) > '\r' || (data[end] != '\n' && data[end] != '\r')))
            ++end;
        qsizetype next = end;
        if (next < size) {
            ++next;
            if (data[end] == '\r' && next < size && data[next] == '\n')
                ++next;
        }
        // A line's bytes bound its UTF-16 units, so the buffer is sized from the byte count.
        line.resize(size_t(next - start));
        QChar *begin = reinterpret_cast<QChar *>(line.data());
        const QChar *after = decoder.appendToBuffer(begin, QByteArrayView(data + start, next - start));
        // The break's bytes are one unit each at the end.
        const size_t units = size_t(after - begin) - size_t(next - end);
        if (!visit(std::u16string_view(line.data(), units)))
            return;
        start = next;
    }
}

// ---------------------------------------------------------------------------

TCodeParser::TCodeParser(TCodeItemManager &manager) : FManager(manager)
{
    FDoc.reserve(8192);
}

TCodeParser::~TCodeParser()
{
    // Body containers and the pool hold items of the manager: free them
    // while it is alive (it outlives the parser).
    FScopes.clear();
    // The manager outlives the parser, so items held by pooled bodies are returned to it here.
    FPool.clear();
}

// Uses the highlighter set from outside when there is one; otherwise builds a private engine and
// HTML highlighter once and reuses them. ASP tags are turned on so NextPhpBlock also sees "<%" as
// an opening tag.
TWebLexBase &TCodeParser::Highlighter()
{
    if (FHighlighter)
        return *FHighlighter;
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

// ---------------------------------------------------------------------------
// Tokens

int TCodeParser::Kind() const { return FLexer->GetTokenId(); }
int TCodeParser::KeywordId() const { return FLexer->GetPhpKeywordId(); }
int TCodeParser::SymbolId() const { return FLexer->GetPhpSymbolId(); }
int TCodeParser::FunctionId() const { return FLexer->GetPhpFunctionId(); }
std::u16string_view TCodeParser::TokenText() const { return FLexer->GetToken(); }
// The lexer's position is 0-based; items and caret comparisons use 1-based columns.
int TCodeParser::TokenColumn() const { return FLexer->GetTokenPos() + 1; }
int TCodeParser::TokenLength() const { return FLexer->GetTokenLen(); }

bool TCodeParser::IsVariableSign() const { return Kind() == wtkPhpKeyword && KeywordId() == kwVariableSign; }

bool TCodeParser::IsNameToken() const
{
    const int kind = Kind();
    return kind == wtkPhpIdentifier || kind == wtkPhpFunction || kind == wtkPhpConst;
}

bool TCodeParser::IsMarkupTag() const { return Kind() == wtkMLTag; }

// True for a string token after which the lexer is back in code, meaning the literal opened and
// closed in this one token.
bool TCodeParser::StringEndsOnItself() const
{
    return Kind() == wtkPhpString && FLexer->GetPhpRange() == wprCode;
}

// Returns a shared buffer that the next call overwrites, so callers that keep a name across
// another token copy it (as ParseClassConstants does).
const std::string &TCodeParser::TokenUtf8()
{
    FTokenUtf8.clear();
    AppendUtf8(FTokenUtf8, TokenText());
    return FTokenUtf8;
}

// Moves within the current line, or loads the next line into the lexer. Running out of lines
// inside PHP throws; outside PHP it sets FLinesDone and returns false, leaving the last token
// current.
bool TCodeParser::NextToken()
{
    if (!FLexer->GetEol()) {
        FLexer->Next();
        return true;
    }
    if (FLineIndex + 1 >= int(FLines->size())) {
        if (FInPhp)
            throw ECodeUnexceptedEndOfFile();
        FLinesDone = true;
        return false;
    }
    ++FLineIndex;
    FLexer->SetLine((*FLines)[size_t(FLineIndex)], FLineIndex);
    return true;
}

// Doc comments are read into FDoc here so that the declaration after them can take them; any other
// token, or the end of the lines, stops the skip.
void TCodeParser::SkipInsignificant()
{
    for (;;) {
        switch (Kind()) {
        case wtkPhpWhitespace:
        case wtkPhpComment:
        case wtkEol:
            break;
        case wtkPhpDocComment:
        case wtkPhpDocCommentTag:
            ReadDocComment();
            break;
        default:
            return;
        }
        if (!NextToken())
            return;
    }
}

void TCodeParser::Advance()
{
    if (NextToken())
        SkipInsignificant();
}

// Leaves the last token of the comment current.
void TCodeParser::ReadDocComment()
{
    // Only the latest doc comment survives, because each one starts FDoc afresh.
    FDoc.clear();
    std::u16string_view text = TokenText();
    if (FLexer->GetPhpRange() != wprDocComment) {
        // The whole comment in one token.
        if (text.size() >= 5)
            AppendUtf8(FDoc, Trim(text.substr(3, text.size() - 5)));
        return;
    }
    AppendUtf8(FDoc, Trim(text.size() >= 3 ? text.substr(3) : std::u16string_view()));
    bool lineStart = false;
    bool typeNext = false;
    for (;;) {
        NextToken();
        if (FLinesDone)
            return;
        const int kind = Kind();
        if (kind == wtkEol) {
            // Lines are joined with CRLF, but blank lines before any text add nothing.
            if (!FDoc.empty())
                FDoc += "\r\n";
            lineStart = true;
            typeNext = false;
            continue;
        }
        if (kind != wtkPhpDocComment && kind != wtkPhpDocCommentTag)
            return;   // the lexer left the comment without a closing token
        text = TokenText();
        const bool closing = FLexer->GetPhpRange() != wprDocComment;
        if (closing)
            text = text.substr(0, text.size() >= 2 ? text.size() - 2 : 0);
        // The token after an "@var" tag gives the pending type, up to its first blank: "Foo $x"
        // gives "Foo".
        if (typeNext) {
            std::u16string_view type = Trim(text);
            const size_t space = type.find_first_of(u" \t");
            FPendingType.clear();
            AppendUtf8(FPendingType, space == std::u16string_view::npos ? type : type.substr(0, space));
            typeNext = false;
        }
        // Continuation lines lose their leading blanks and one decorating '*'.
        if (lineStart) {
            text = TrimLeft(text);
            if (!text.empty() && text.front() == '*')
                text = TrimLeft(text.substr(1));
        } else if (kind == wtkPhpDocCommentTag && EqualsAsciiNoCase(text, "@var")) {
            typeNext = true;
        } else if (kind == wtkPhpDocComment) {
            // The lexer leaves a tag right after "/** " inside the text
            // token ("/** @var Foo */"): take the type from there.
            const std::u16string_view rest = TrimLeft(text);
            if (rest.size() > 5 && EqualsAsciiNoCase(rest.substr(0, 4), "@var") && IsBlank(rest[4])) {
                std::u16string_view type = Trim(rest.substr(5));
                const size_t space = type.find_first_of(u" \t");
                FPendingType.clear();
                AppendUtf8(FPendingType, space == std::u16string_view::npos ? type : type.substr(0, space));
            }
        }
        while (closing && !text.empty() && IsBlank(text.back()))
            text.remove_suffix(1);
        if (!text.empty())
            AppendUtf8(FDoc, text);
        lineStart = false;
        if (closing)
            return;
    }
}

// Trailing line breaks and spaces are trimmed first; an empty comment leaves the item's doc as it
// was. A new doc replaces and frees an older one, and FDoc is emptied so a comment goes to one
// item only.
void TCodeParser::TakeDocComment(TCodeItem *item)
{
    while (!FDoc.empty() && (FDoc.back() == '\n' || FDoc.back() == '\r' || FDoc.back() == ' '))
        FDoc.pop_back();
    if (FDoc.empty())
        return;
    if (item->DocComment)
        FManager.FreeItem(item->DocComment);
    item->DocComment = FManager.NewItem(View(FDoc), cikDocComment);
    FDoc.clear();
}

void TCodeParser::SetPosition(TCodeItem *item) const
{
    item->Column = TokenColumn();
    item->Line = TokenLine();
}

// ---------------------------------------------------------------------------
// Parse

bool TCodeParser::Parse(const TCodeLines &lines, TCodeFileContainer &container)
{
    // Returns true in every case. The container is cleared even for empty input, and everything
    // set up here is reset before returning, so the same parser can parse again.
    container.Clear();
    if (lines.empty()) {
        FCompletion = false;
        return true;
    }
    FRoot = &container;
    FLines = &lines;
    FLexer = &Highlighter();
    // The bottom entry is never popped, so PopCompletion always has a global scope to fall back
    // to.
    FCompletionStack.assign(1, ccstGlobalScope);
    FScopes.clear();
    // The file container is the bottom scope; ParseBlock never pops it, because it pops only while
    // more than one scope remains.
    PushScope(&container, skClassBody);
    FDoc.clear();
    FPendingType.clear();
    FLineIndex = 0;
    FInPhp = false;
    FLinesDone = false;
    FAtEnd = false;
    // Clears any lexer range left open by an earlier parse, such as an unclosed comment.
    FLexer->ResetRange();
    FLexer->SetLine(lines[0], 0);

    try {
        // Markup and PHP blocks alternate: NextPhpBlock skips to an opening tag, and ParseBlock
        // reads up to the closing tag.
        while (NextPhpBlock())
            ParseBlock();
    } catch (...) {
        // Whatever ended the parse, what was recorded stays.
    }

    // With FAtEnd set, CaretAfter is false. The scopes still open at the end of the text therefore
    // count as holding the caret, so an unclosed function body around the caret still gives its
    // variables.
    FAtEnd = true;
    while (FScopes.size() > 1)
        PopScope();
    FScopes.clear();
    container.Recount();
    FCompletion = false;
    FLexer = nullptr;
    FLines = nullptr;
    FRoot = nullptr;
    return true;
}

void TCodeParser::ParseForCompletion(const TCodeLines &lines, TCodeFileContainer &container,
                                     TCodeCompletionScope &scope, int caretColumn, int caretLine)
{
    // Caret line and column use the same units as token positions (1-based columns). Parse turns
    // FCompletion off before it returns, and FScope is dropped so a later plain Parse records
    // nothing into it.
    FScope = &scope;
    scope.Reset();
    FCaretColumn = caretColumn;
    FCaretLine = caretLine;
    FCompletion = true;
    Parse(lines, container);
    FScope = nullptr;
}

bool TCodeParser::NextPhpBlock()
{
    // Steps through markup tokens until the highlighter type reaches the PHP kinds; this relies on
    // the order of those type values.
    while (!FLinesDone && FLexer->GetHighlighterType() < whtPhpInMarkup)
        NextToken();
    if (FLinesDone)
        return false;
    if (IsMarkupTag()) {
        const std::u16string_view text = TokenText();
        // Steps over the opening tag, and over a "php" or "=" that follows it, so parsing starts
        // on real code.
        if (EqualsAsciiNoCase(text, "<?") || EqualsAsciiNoCase(text, "<%"))
            NextToken();
    }
    if (Kind() == wtkPhpKeyword && (EqualsAsciiNoCase(TokenText(), "php") || TokenText() == u"="))
        NextToken();
    FInPhp = true;
    SkipInsignificant();
    return true;
}

// Handles one PHP block up to its closing tag, which the lexer reports as a markup tag. Each case
// either consumes its own tokens (advance false) or leaves one token for the Advance at the
// bottom.
void TCodeParser::ParseBlock()
{
    while (!IsMarkupTag()) {
        // The position before the step, used to detect a step that did not move.
        const int line = FLineIndex;
        const int column = FLexer->GetTokenPos();
        bool advance = true;
        switch (Kind()) {
        case wtkPhpKeyword:
            switch (KeywordId()) {
            case kwAbstract:
            case kwFinal:
            case kwPrivate:
            case kwProtected:
            case kwPublic:
            case kwStatic:
                // Reads the modifiers and the declaration after them, and leaves the next token
                // current.
                ParseModifiers();
                advance = false;
                break;
            case kwClass:
                advance = ParseClass(0);
                break;
            case kwConst:
                Advance();
                if (ClassBody()) {
                    // True means the parse stopped on the token after the last constant, usually
                    // ';', which is stepped over; the position has moved in any case, so no second
                    // Advance follows.
                    advance = ParseClassConstants(cimPublic);
                    if (advance)
                        Advance();
                    advance = false;
                }
                break;
            case kwFunction:
                advance = ParseFunction(0);
                break;
            case kwGlobal:
                // global lists only matter to a completion parse, where locals are kept.
                if (FCompletion && InFunctionBody())
                    ParseGlobalList();
                break;
            case kwInclude:
            case kwIncludeOnce:
            case kwRequire:
            case kwRequireOnce: {
                // Kinds in the order of IncludeKindNames.
                const int id = KeywordId();
                // The kind number is the keyword's index: include 0, include_once 1, require 2,
                // require_once 3.
                advance = ParseInclude(id == kwInclude ? 0 : id == kwIncludeOnce ? 1 : id == kwRequire ? 2 : 3);
                break;
            }
            case kwInstanceof:
            case kwNew:
                CompletionEvent(ccstNewInstance);
                // An unfinished "new" must not take the brace or statement end after it.
                advance = !AtStatementEnd();
                break;
            case kwUse:
                ParseUse();
                advance = false;
                break;
            case kwCatch:
                ParseCatch();
                advance = false;
                break;
            case kwCase:
                // An enum's cases are recorded as public constants; cases take no type, so
                // mayHaveType is false.
                if (ClassBody() && ClassBody()->ClassKind == cckEnum) {
                    Advance();
                    advance = ParseClassConstants(cimPublic, false);
                }
                break;
            case kwInterface:
                advance = ParseInterface();
                break;
            case kwVar:
                Advance();
                // var declares fields in the old syntax; cimVar marks them.
                ParseVariables(cimVar);
                advance = false;
                break;
            case kwVariableSign:
                ParseVariables(0);
                advance = false;
                break;
            default:
                break;
            }
            break;
        case wtkPhpFunction:
            // Only the call matched by fnDefine records a constant; other function calls are
            // passed over.
            if (FunctionId() == fnDefine) {
                ParseDefine();
                advance = false;
            }
            break;
        case wtkPhpIdentifier:
            // Neither word is reserved by the lexer's table: only a name after
            // it makes a declaration.
            if (EqualsAsciiNoCase(TokenText(), "trait"))
                advance = ParseClass(0, cckTrait);
            else if (EqualsAsciiNoCase(TokenText(), "enum"))
                advance = ParseClass(0, cckEnum);
            break;
        case wtkPhpSymbol:
            // A plain block keeps the current container, so names declared inside an if or loop go
            // to the surrounding body or file.
            if (IsSymbol(symOpenBrace))
                PushScope(Current(), skBlock);
            else if (IsSymbol(symCloseBrace) && FScopes.size() > 1)
                PopScope();
            break;
        default:
            break;
        }
        // A step that stays must have moved on, or the loop would not end.
        if (advance || (line == FLineIndex && column == FLexer->GetTokenPos()))
            Advance();
    }
    // The closing tag.
    NextToken();
    FInPhp = false;
    if (!FLinesDone && Kind() == wtkEol)
        NextToken();
}

// ---------------------------------------------------------------------------
// Declarations

void TCodeParser::ParseModifiers()
{
    // abstract and final also set classModifier (1 or 2) for a class that follows; readonly after
    // any modifier is stepped over.
    TCodeItemModifiers modifiers = 0;
    uint8_t classModifier = 0;
    for (;;) {
        if (Kind() != wtkPhpKeyword)
            break;
        const int id = KeywordId();
        if (id == kwAbstract) {
            modifiers |= cimAbstract;
            classModifier = 1;
        } else if (id == kwFinal) {
            modifiers |= cimFinal;
            classModifier = 2;
        } else if (id == kwPrivate) {
            modifiers |= cimPrivate;
        } else if (id == kwProtected) {
            modifiers |= cimProtected;
        } else if (id == kwPublic) {
            modifiers |= cimPublic;
        } else if (id == kwStatic) {
            modifiers |= cimStatic;
        } else {
            break;
        }
        Advance();
        if (IsReadonly())
            Advance();
    }
    // In a class body, anything other than a variable, function or const after the modifiers is
    // read as a property type. "private ?Foo $bar" reads "?Foo", which becomes the field's type
    // when ClassNameOfType finds a class name in it.
    if (ClassBody() && !IsVariableSign() && !(Kind() == wtkPhpKeyword && (KeywordId() == kwFunction || KeywordId() == kwConst))) {
        // A typed property: the declared type names the field's class.
        const std::string type = ReadTypeText();
        if (IsVariableSign() && !ClassNameOfType(type).empty())
            FPendingType = type;
    }
    // ParseClass and ParseFunction return true with the opening brace current. Stepping over it
    // here keeps ParseBlock from pushing a second, block scope for that brace.
    if (IsVariableSign()) {
        ParseVariables(modifiers);
    } else if (Kind() == wtkPhpKeyword && KeywordId() == kwConst && ClassBody()) {
        Advance();
        if (ParseClassConstants(modifiers))
            Advance();
    } else if (Kind() == wtkPhpKeyword && KeywordId() == kwClass) {
        if (ParseClass(classModifier))
            Advance();
    } else if (Kind() == wtkPhpKeyword && KeywordId() == kwFunction) {
        if (ParseFunction(modifiers))
            Advance();
    }
}

// The class members given to the innermost PushScope, which ParseClass passes for its body.
TCodeClassContainer *TCodeParser::ClassBody() const { return FScopes.back().ClassMembers; }

bool TCodeParser::InFunctionBody() const
{
    // A block ("if", "foreach", ...) keeps the container of the scope around
    // it, so a block inside a function body is inside that body.
    for (auto it = FScopes.rbegin(); it != FScopes.rend(); ++it) {
        // The first scope that is not a block decides.
        if (it->Kind != skBlock)
            return it->Kind == skFunctionBody;
    }
    return false;
}

// Fields in a class body default to public. Outside a class only the first variable of a statement
// is read; in a class, "public $a, $b;" continues after the comma.
void TCodeParser::ParseVariables(TCodeItemModifiers modifiers)
{
    TCodeClassContainer *members = ClassBody();
    if (members && !(modifiers & cimVisibility))
        modifiers |= cimPublic;
    while (IsVariableSign()) {
        Advance();
        if (Kind() != wtkPhpVariable)
            return;
        const bool isThis = TokenText() == u"this";
        TCodeItem *variable = nullptr;
        // FPendingType comes from an "@var" doc comment or a typed property, and is used by the
        // variable declared first after it.
        if (FCompletion || FScopes.back().Kind != skFunctionBody) {
            variable = Current()->AddVariable(View(TokenUtf8()));
            if (!FPendingType.empty()) {
                FManager.SetTypeRef(View(FPendingType), variable);
                FPendingType.clear();
            }
            variable->Modifiers = modifiers;
            SetPosition(variable);
            if (members)
                variable->Owner = members;
            TakeDocComment(variable);
        } else {
            // A body's variables only matter to a completion parse (the body
            // container is emptied when the body closes); what they would
            // have taken is used up all the same.
            FDoc.clear();
            FPendingType.clear();
        }
        Advance();

        if (IsSymbol(symEquals)) {
            Advance();
            // A field's initializer is skipped; elsewhere only "= new Name" types the variable,
            // and reading stops after it.
            if (members) {
                SkipExpression();
            } else {
                if (Kind() == wtkPhpKeyword && KeywordId() == kwNew) {
                    CompletionEvent(ccstNewInstance);
                    if (IsNameToken()) {
                        if (variable)
                            FManager.SetTypeRef(View(TokenUtf8()), variable);
                        Advance();
                    }
                }
                return;
            }
        } else if (IsSymbol(symArrow) && isThis && FScopes.size() >= 2
                   && FScopes[FScopes.size() - 2].ClassMembers && FScopes.back().Kind == skFunctionBody) {
            // $this->field = new Foo directly in a method body types the field.
            TCodeClassContainer *owner = FScopes[FScopes.size() - 2].ClassMembers;
            Advance();
            // The lexer classifies the name after an arrow as a method token; the field must
            // already be declared in the class.
            if (Kind() != wtkPhpMethod)
                return;
            const TCodeFindResult found = owner->Variables.FindName(View(TokenUtf8()));
            if (!found.Found)
                return;
            TCodeItem *field = owner->Variables[found.Index];
            Advance();
            if (IsSymbol(symEquals))
                Advance();
            if (Kind() == wtkPhpKeyword && KeywordId() == kwNew) {
                CompletionEvent(ccstNewInstance);
                if (IsNameToken()) {
                    FManager.SetTypeRef(View(TokenUtf8()), field);
                    Advance();
                }
            }
            return;
        }
        if (members && IsSymbol(symComma)) {
            Advance();
            continue;
        }
        return;
    }
}

// Skips an initializer up to a comma, semicolon or unmatched ')' at depth 0, and leaves that token
// current. In "f(1, 2), $b" it stops at the comma after the call.
void TCodeParser::SkipExpression()
{
    int depth = 0;
    while (!IsMarkupTag()) {
        const int symbol = SymbolId();
        if (depth == 0 && (symbol == symComma || symbol == symSemicolon || symbol == symCloseParen))
            return;
        if (symbol == symOpenParen)
            ++depth;
        else if (symbol == symCloseParen)
            --depth;
        Advance();
    }
}

bool TCodeParser::IsConstantName() const
{
    const int kind = Kind();
    // Keywords count too, so a constant or case whose name the lexer reserves is still read.
    return (kind == wtkPhpIdentifier || kind == wtkPhpFunction || kind == wtkPhpConst
            || (kind == wtkPhpKeyword && !IsVariableSign()));
}

// Returns false when no name stands at the start. Otherwise it returns true once the token after a
// constant is not a comma, leaving that token current for the caller. A leading '?' can only be a
// type, so the type is read before the first name.
bool TCodeParser::ParseClassConstants(TCodeItemModifiers modifiers, bool mayHaveType)
{
    if (!(modifiers & cimVisibility))
        modifiers |= cimPublic;
    TCodeClassContainer *members = ClassBody();
    if (mayHaveType && IsSymbol(symQuestion))
        ReadTypeText();
    for (;;) {
        if (!IsConstantName())
            return false;
        std::string name = TokenUtf8();
        int column = TokenColumn();
        int line = TokenLine();
        Advance();
        // In "const int X = 1" the first name read is "int"; X follows it and replaces it. In
        // "const X = 1" an '=' follows, so X stays. Unions ("A|B X") are skipped through their '|'
        // parts.
        if (mayHaveType) {
            // "const int X = 1": a name after the first means the first was its type.
            while (IsSymbol(symPipe)) {
                Advance();
                ReadTypeText();
            }
            if (IsConstantName()) {
                name = TokenUtf8();
                column = TokenColumn();
                line = TokenLine();
                Advance();
            }
            mayHaveType = false;
        }
        TCodeItem *constant = Current()->AddConstant(View(name));
        constant->Modifiers = modifiers;
        constant->Column = column;
        constant->Line = line;
        constant->Owner = members;
        TakeDocComment(constant);
        if (IsSymbol(symEquals)) {
            Advance();
            SkipExpression();
        }
        if (!IsSymbol(symComma))
            return true;
        Advance();
    }
}

// Returns true only when a body brace follows the signature, after a pooled body scope has been
// pushed. A declaration ending in ';', such as an abstract method, returns false. The
// no-completion entry covers the name while the caret sits on it.
bool TCodeParser::ParseFunction(TCodeItemModifiers modifiers)
{
    PushCompletion(ccstNoCompletion, 0, true);
    Advance();
    bool byRef = false;
    if (IsSymbol(symAmpersand)) {
        byRef = true;
        Advance();
    }
    if (!IsNameToken()) {
        PopCompletion(0, true);
        return false;
    }
    TCodeItem *function = Current()->AddFunction(View(TokenUtf8()));
    SetPosition(function);
    function->ByRef = byRef;
    TakeDocComment(function);
    TCodeClassContainer *members = ClassBody();
    if (members) {
        function->Owner = members;
        if (!(modifiers & cimVisibility))
            modifiers |= cimPublic;
        const std::string_view name = function->NameView();
        // Either "__construct" or a method named like its class counts as the constructor.
        if (name == "__construct" || name == members->OwnerItem->NameView())
            members->Constructor = function;
        else if (name == "__destruct")
            members->Destructor = function;
    }
    function->Modifiers = modifiers;

    Advance();
    if (IsSymbol(symOpenParen)) {
        Advance();
        // ReadParameter is false for an empty list or a token it cannot read, leaving ')' or that
        // token current.
        while (ReadParameter(function)) {
            if (!IsSymbol(symComma))
                break;
            Advance();
        }
        if (IsSymbol(symCloseParen)) {
            Advance();
            if (IsSymbol(symColon)) {
                Advance();
                const std::string type = ReadTypeText();
                if (!type.empty())
                    function->DeclaredType = FManager.NewItem(View(type), cikDeclaredType);
            }
            if (IsSymbol(symOpenBrace)) {
                TCodeItem *self = nullptr;
                const bool locals = FCompletion;   // see ParseVariables
                // In a completion parse, a method body gets a local "$this" typed with its class.
                // Parameters are copied in as locals, typed when their declared type names a
                // class.
                if (members && locals) {
                    self = FManager.NewItem(std::string_view("this"), cikVariable);
                    FManager.SetTypeRef(members->OwnerItem->NameView(), self);
                }
                PushFunctionBody();
                TCodeContainer *body = Current();
                if (self) {
                    SetPosition(self);
                    body->Locals.Add(self);
                }
                for (TCodeItem *p = locals ? function->FirstParam : nullptr; p; p = p->Next) {
                    TCodeItem *local = FManager.NewItem(p->NameView(), cikVariable);
                    local->Column = p->Column;
                    local->Line = p->Line;
                    if (p->DeclaredType && !ClassNameOfType(p->DeclaredType->NameView()).empty())
                        FManager.SetTypeRef(p->DeclaredType->NameView(), local);
                    body->Locals.Add(local);
                }
                // Swaps the entry for the signature for a local-scope entry. Since keep is false,
                // a caret that lies before the body ends tracking for the rest of the parse.
                PopCompletion(0, true);
                PushCompletion(ccstLocalScope, 0, false);
                return true;
            }
        }
    }
    PopCompletion(0, true);
    return false;
}

bool TCodeParser::IsReadonly() const
{
    // The lexer does not reserve readonly, so the word is matched by its text.
    return Kind() == wtkPhpIdentifier && EqualsAsciiNoCase(TokenText(), "readonly");
}

bool TCodeParser::AtStatementEnd() const
{
    return IsSymbol(symOpenBrace) || IsSymbol(symCloseBrace) || IsSymbol(symSemicolon) || IsMarkupTag();
}

// A declared type as written: "?int", "A|B", "\Foo\Bar", "(A&B)|null".
// Stops before the "&" of a by-reference parameter and reports it.
std::string TCodeParser::ReadTypeText(bool *byRef)
{
    // Alternates between expecting a name and a separator, appending token texts without the
    // blanks between them. "?Foo|null $x" gives "?Foo|null" and stops at the variable sign. After
    // a name, '&' is checked: followed by a variable or '.', it is a by-reference mark and ends
    // the type; otherwise it is an intersection.
    std::string text;
    int depth = 0;
    bool name = true;   // a name is due, not a separator
    for (;;) {
        if (name && (IsSymbol(symQuestion) || IsSymbol(symOpenParen))) {
            depth += IsSymbol(symOpenParen) ? 1 : 0;
        } else if (name && !IsVariableSign() && (IsNameToken() || Kind() == wtkPhpKeyword)) {
            name = false;
        } else if (!name && IsSymbol(symPipe)) {
            name = true;
        } else if (!name && IsSymbol(symCloseParen) && depth > 0) {
            --depth;
        } else if (!name && IsSymbol(symAmpersand)) {
            Advance();
            if (IsVariableSign() || IsSymbol(symDot)) {
                if (byRef)
                    *byRef = true;
                return text;
            }
            text += '&';
            name = true;
            continue;
        } else {
            return text;
        }
        AppendUtf8(text, TokenText());
        Advance();
    }
}

// Returns false, without recording anything, when no variable follows the type, as at the ')' of
// an empty list; the token stays current for ParseFunction. Visibility or readonly before the type
// mark a promoted constructor parameter.
bool TCodeParser::ReadParameter(TCodeItem *function)
{
    if (IsMarkupTag())
        return false;
    // Constructor promotion: "private readonly Foo $x" is also a field.
    bool promoted = false;
    TCodeItemModifiers visibility = 0;
    for (;;) {
        if (Kind() == wtkPhpKeyword && KeywordId() == kwPublic)
            visibility |= cimPublic;
        else if (Kind() == wtkPhpKeyword && KeywordId() == kwProtected)
            visibility |= cimProtected;
        else if (Kind() == wtkPhpKeyword && KeywordId() == kwPrivate)
            visibility |= cimPrivate;
        else if (!IsReadonly())
            break;
        promoted = true;
        Advance();
    }
    bool byRef = false;
    const std::string type = ReadTypeText(&byRef);
    // A '&' with no type before it ("&$x") is not seen by ReadTypeText, which only looks for '&'
    // after a name.
    if (IsSymbol(symAmpersand)) {
        byRef = true;
        Advance();
    }
    // The dots of a variadic "...$rest".
    while (IsSymbol(symDot))
        Advance();
    if (!IsVariableSign())
        return false;
    Advance();
    if (Kind() != wtkPhpVariable)
        return false;
    TCodeItem *param = FManager.NewItem(View(TokenUtf8()), cikParameter);
    param->ByRef = byRef;
    SetPosition(param);
    if (!type.empty())
        param->DeclaredType = FManager.NewItem(View(type), cikDeclaredType);
    // The list is linked through Next, and only the head's Last points at the tail, so each append
    // is one step: p1 becomes FirstParam, p2 links from p1, and p3 links from head->Last, which is
    // p2.
    TCodeItem *head = function->FirstParam;
    if (!head) {
        function->FirstParam = param;
    } else {
        (head->Last ? head->Last : head)->Next = param;
        head->Last = param;
    }
    // A promoted parameter is also declared as a field of the class, public unless it names a
    // visibility.
    if (TCodeClassContainer *members = ClassBody(); members && promoted) {
        TCodeItem *field = members->AddVariable(param->NameView());
        field->Modifiers = visibility ? visibility : cimPublic;
        field->Column = param->Column;
        field->Line = param->Line;
        field->Owner = members;
        if (!ClassNameOfType(type).empty())
            FManager.SetTypeRef(View(type), field);
    }
    Advance();
    // The default's tokens are joined without blanks, so "= array(1, 2)" gives "array(1,2)"; the
    // parameter counts as optional only when some text was read.
    if (IsSymbol(symEquals)) {
        Advance();
        std::string text;
        int depth = 0;
        while (!IsMarkupTag()) {
            const int symbol = SymbolId();
            if (depth == 0 && (symbol == symComma || symbol == symCloseParen))
                break;
            // Broken code must not swallow the rest of the file.
            if (depth == 0 && (symbol == symSemicolon || symbol == symOpenBrace || symbol == symCloseBrace))
                break;
            if (symbol == symOpenParen)
                ++depth;
            else if (symbol == symCloseParen)
                --depth;
            AppendUtf8(text, TokenText());
            Advance();
        }
        if (!text.empty()) {
            param->DefaultValue = FManager.NewItem(View(text), cikDefaultValue);
            param->Optional = true;
        }
    }
    return true;
}

bool TCodeParser::ParseClass(uint8_t classModifier, TCodeClassKind classKind)
{
    // Steps over the class keyword (or the trait or enum word) under a no-completion entry,
    // leaving the name current. Returns true with the opening brace current after pushing the
    // class scope. ClassScope is set when the caret lies past the name, and PopScope clears it
    // again when the caret lies past the closing brace.
    CompletionEvent(ccstNoCompletion);
    if (!IsNameToken())
        return false;
    TCodeItem *item = Current()->AddClass(View(TokenUtf8()));
    SetPosition(item);
    auto *members = static_cast<TCodeClassContainer *>(item->Members);
    members->ClassModifier = classModifier;
    members->ClassKind = classKind;
    TakeDocComment(item);
    if (FCompletion && CaretAfter(0))
        FScope->ClassScope = members;
    Advance();
    if (classKind == cckEnum && IsSymbol(symColon)) {
        // A backed enum's value type.
        Advance();
        ReadTypeText();
    }

    if (Kind() == wtkPhpKeyword && KeywordId() == kwExtends) {
        PushCompletion(ccstClassExtends, TokenLength(), true);
        Advance();
        if (!IsNameToken()) {
            PopCompletion(TokenLength(), false);
            return false;
        }
        // Only one parent is kept; a class implementing interfaces lists them through
        // ReadNameList.
        members->ParentName = QByteArray::fromStdString(TokenUtf8());
        Advance();
        PopCompletion(TokenLength(), true);
    }
    if (Kind() == wtkPhpKeyword && KeywordId() == kwImplements) {
        PushCompletion(ccstClassImplements, TokenLength(), true);
        Advance();
        if (!IsNameToken()) {
            PopCompletion(TokenLength(), true);
            return false;
        }
        ReadNameList(members);
        PopCompletion(TokenLength(), true);
    }
    if (IsSymbol(symOpenBrace)) {
        PushScope(members, skClassBody, members);
        PushCompletion(ccstClass, 0, false);
        return true;
    }
    return false;
}

// Comma-separated names after implements or an interface's extends.
void TCodeParser::ReadNameList(TCodeInterfaceContainer *members)
{
    // Stops at the first token that is not a name; after a trailing comma, the token after that
    // comma is current.
    while (IsNameToken()) {
        members->AddExtends(QByteArray::fromStdString(TokenUtf8()));
        Advance();
        if (!IsSymbol(symComma))
            return;
        Advance();
    }
}

bool TCodeParser::ParseInterface()
{
    Advance();
    if (!IsNameToken())
        return false;
    TCodeItem *item = Current()->AddInterface(View(TokenUtf8()));
    SetPosition(item);
    TakeDocComment(item);
    // An interface body is pushed without class members, and the caret test mirrors ParseClass.
    TCodeInterfaceContainer *members = item->Members;
    if (FCompletion && CaretAfter(0))
        FScope->InterfaceScope = members;
    Advance();
    if (Kind() == wtkPhpKeyword && KeywordId() == kwExtends) {
        PushCompletion(ccstInterfaceExtends, TokenLength(), true);
        Advance();
        ReadNameList(members);
        PopCompletion(TokenLength(), true);
    }
    if (IsSymbol(symOpenBrace)) {
        PushScope(members, skClassBody);
        PushCompletion(ccstInterface, 0, false);
        return true;
    }
    return false;
}

// An import ("use Foo\Bar;", "use function f;") declares nothing; in a
// class body "use A, B;" takes in traits, with an optional block of rules.
// "function () use ($x)" is a closure's and left to the caller.
void TCodeParser::ParseUse()
{
    TCodeClassContainer *members = ClassBody();
    Advance();
    // A '(' after use belongs to a closure's capture list, which is left where it stands.
    if (IsSymbol(symOpenParen))
        return;
    if (members) {
        while (IsNameToken()) {
            members->Uses.append(QByteArray::fromStdString(TokenUtf8()));
            Advance();
            if (!IsSymbol(symComma))
                break;
            Advance();
        }
        if (IsSymbol(symOpenBrace)) {
            // The rules block of a trait use is skipped as a whole by counting braces, and its
            // closing brace is consumed.
            int depth = 0;
            while (!IsMarkupTag()) {
                if (IsSymbol(symOpenBrace))
                    ++depth;
                else if (IsSymbol(symCloseBrace) && --depth == 0)
                    break;
                Advance();
            }
            if (IsSymbol(symCloseBrace))
                Advance();
        }
        return;
    }
    // A group ("use A\{B, C};") has braces that open no block.
    while (!IsMarkupTag() && !IsSymbol(symSemicolon)) {
        if (IsSymbol(symCloseBrace)) {
            // Only a group's own brace closes here; any other ends the import.
            break;
        }
        // The tokens of a group up to its '}' are skipped; a ';' or tag reached first ends the
        // import at that token.
        if (IsSymbol(symOpenBrace)) {
            while (!IsMarkupTag() && !IsSymbol(symCloseBrace) && !IsSymbol(symSemicolon))
                Advance();
            if (!IsSymbol(symCloseBrace))
                return;
        }
        Advance();
    }
}

// "catch (A|B $e)": the variable holds one of the caught classes.
void TCodeParser::ParseCatch()
{
    Advance();
    if (!IsSymbol(symOpenParen))
        return;
    Advance();
    const std::string type = ReadTypeText();
    if (!IsVariableSign())
        return;
    Advance();
    if (Kind() != wtkPhpVariable)
        return;
    // Body variables are recorded only in a completion parse or outside function bodies, as in
    // ParseVariables; the whole type text goes to ClassNameOfType.
    if (FCompletion || FScopes.back().Kind != skFunctionBody) {
        TCodeItem *variable = Current()->AddVariable(View(TokenUtf8()));
        SetPosition(variable);
        if (!ClassNameOfType(type).empty())
            FManager.SetTypeRef(View(type), variable);
    }
    Advance();
}

void TCodeParser::ParseGlobalList()
{
    // The names after global go to the current function body. A lone "$" that the lexer marks as
    // an error, as while a name is still being typed, is stepped over.
    PushCompletion(ccstGlobalVar, TokenLength(), true);
    Advance();
    for (;;) {
        if (IsVariableSign() || IsSymbol(symComma) || (Kind() == wtkPhpError && TokenText() == u"$")) {
            Advance();
        } else if (Kind() == wtkPhpVariable) {
            TCodeItem *variable = Current()->AddVariable(View(TokenUtf8()));
            SetPosition(variable);
            Advance();
        } else {
            break;
        }
    }
    PopCompletion(TokenLength(), true);
}

// Records a plain string path when one quoted literal, optionally in parentheses, is followed by
// ';' or a closing tag; the item gets the literal's position and the text without its quotes.
// Anything else is recorded as the expression's text from the keyword's position.
bool TCodeParser::ParseInclude(uint8_t kind)
{
    const int column = TokenColumn();
    const int line = TokenLine();
    Advance();
    // The argument's tokens without spaces, in case it is an expression.
    std::string text;
    bool callForm = false;
    if (IsSymbol(symOpenParen)) {
        callForm = true;
        text += '(';
        Advance();
    }
    // In the call form the opening '(' is already read, so depth starts at 1 and its ')' takes it
    // back to 0.
    int depth = callForm ? 1 : 0;
    if (StringEndsOnItself() && TokenLength() >= 2) {
        const std::u16string_view quoted = TokenText();
        std::string name;
        AppendUtf8(name, quoted.substr(1, quoted.size() - 2));
        const int stringColumn = TokenColumn();
        const int stringLine = TokenLine();
        AppendUtf8(text, quoted);
        Advance();
        if (callForm && IsSymbol(symCloseParen)) {
            text += ')';
            depth = 0;
            Advance();
        }
        if (IsSymbol(symSemicolon) || IsMarkupTag()) {
            TCodeItem *include = FRoot->AddInclude(View(name));
            include->IncludeKind = kind;
            include->Column = stringColumn;
            include->Line = stringLine;
            return true;
        }
    }
    while (!IsMarkupTag()) {
        const int symbol = SymbolId();
        if (depth == 0 && (symbol == symSemicolon || symbol == symCloseParen))
            break;
        if (symbol == symOpenParen)
            ++depth;
        else if (symbol == symCloseParen)
            --depth;
        AppendUtf8(text, TokenText());
        Advance();
    }
    // Drop parentheses that enclose the whole text.
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        int level = 0;
        size_t closeOfFirst = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '(')
                ++level;
            else if (text[i] == ')' && --level == 0) {
                closeOfFirst = i;
                break;
            }
        }
        if (closeOfFirst == text.size() - 1)
            text = text.substr(1, text.size() - 2);
    }
    if (text.empty())
        return false;
    TCodeItem *include = FRoot->AddInclude(View(text));
    include->IncludeKind = kind;
    include->IsExpression = true;
    include->Column = column;
    include->Line = line;
    return true;
}

// Records only a define whose first argument is a single string literal of at least one character.
// The column is moved past the opening quote, and the rest of the call is left to ParseBlock.
void TCodeParser::ParseDefine()
{
    Advance();
    if (!IsSymbol(symOpenParen))
        return;
    Advance();
    if (StringEndsOnItself() && TokenLength() >= 3) {
        const std::u16string_view text = TokenText();
        std::string name;
        AppendUtf8(name, text.substr(1, text.size() - 2));
        // Defines land at file level wherever they stand.
        TCodeItem *constant = FRoot->AddConstant(View(name));
        // The +1 makes the column point at the name's first character rather than at the quote.
        constant->Column = TokenColumn() + 1;
        constant->Line = TokenLine();
        TakeDocComment(constant);
        Advance();
    }
}

// ---------------------------------------------------------------------------
// Scopes

void TCodeParser::PushScope(TCodeContainer *container, TScopeKind kind, TCodeClassContainer *classMembers)
{
    // Block scopes reuse the container around them, so the scope list only marks the kind and the
    // class members.
    TScopeEntry entry;
    entry.Container = container;
    entry.Kind = kind;
    entry.ClassMembers = classMembers;
    FScopes.push_back(std::move(entry));
}

void TCodeParser::PushFunctionBody()
{
    // Bodies are reused from the pool where possible; the scope entry owns its body until PopScope
    // returns it to the pool.
    std::unique_ptr<TCodeContainer> body;
    if (!FPool.empty()) {
        body = std::move(FPool.back());
        FPool.pop_back();
    } else {
        body = std::make_unique<TCodeContainer>(FManager);
    }
    TScopeEntry entry;
    entry.Container = body.get();
    entry.Kind = skFunctionBody;
    entry.Body = std::move(body);
    FScopes.push_back(std::move(entry));
}

// wasTracking is read before PopCompletion, because a pop with keep false can turn tracking off.
void TCodeParser::PopScope()
{
    TScopeEntry entry = std::move(FScopes.back());
    FScopes.pop_back();
    if (entry.Kind == skFunctionBody) {
        const bool wasTracking = FCompletion;
        // PopCompletion is false when the caret does not lie past the closing brace, or when the
        // text has ended, so the caret is inside this body. The filled body is swapped into the
        // scope, and the container the scope held before is what gets cleared and pooled here.
        // Tracking is off from then on, so no later body replaces it.
        if (!PopCompletion(0, false) && wasTracking && FScope) {
            // The caret lies in this body: the scope keeps its variables.
            entry.Body->Recount();
            std::swap(entry.Body, FScope->Container);
        }
        entry.Body->Clear();
        FPool.push_back(std::move(entry.Body));
    } else if (entry.Kind == skClassBody) {
        entry.Container->Recount();
        const bool wasTracking = FCompletion;
        // Once the caret lies past the class's closing brace, it is no longer inside that class or
        // interface.
        if (PopCompletion(0, false) && wasTracking && FScope) {
            // The caret lies after this class or interface.
            if (FScope->ClassScope == entry.Container)
                FScope->ClassScope = nullptr;
            if (FScope->InterfaceScope == entry.Container)
                FScope->InterfaceScope = nullptr;
        }
    }
}

// ---------------------------------------------------------------------------
// Caret tracking

bool TCodeParser::CaretAfter(int length) const
{
    // Example: a token at column 5 with length 3 ends before column 8. A caret at column 9 is
    // after it, but a caret at column 8 is not. After the text has ended, nothing counts as after.
    if (FAtEnd)
        return false;
    const int line = TokenLine();
    return FCaretLine > line || (FCaretLine == line && FCaretColumn > TokenColumn() + length);
}

bool TCodeParser::PushCompletion(TCodeCompletionScopeType kind, int length, bool keep)
{
    // The entry is pushed even when tracking is off, so every pop has a matching push. It returns
    // true, setting ScopeType, when the caret lies past the token plus length. Otherwise keep
    // marks the entry ccstNone, and without keep tracking stops.
    FCompletionStack.push_back(kind);
    if (!FCompletion)
        return false;
    if (CaretAfter(length)) {
        FScope->ScopeType = kind;
        return true;
    }
    if (keep)
        FCompletionStack.back() = ccstNone;
    else
        FCompletion = false;
    return false;
}

bool TCodeParser::PopCompletion(int length, bool keep)
{
    // The bottom global entry is never removed.
    if (FCompletionStack.size() > 1)
        FCompletionStack.pop_back();
    if (!FCompletion)
        return false;
    if (CaretAfter(length)) {
        // The caret lies past the popped construct, so the kind of the enclosing entry applies
        // again.
        FScope->ScopeType = TCodeCompletionScopeType(FCompletionStack.back());
        return true;
    }
    if (!keep)
        FCompletion = false;
    return false;
}

// Over the current token and the one after it (new, instanceof, class).
void TCodeParser::CompletionEvent(TCodeCompletionScopeType kind)
{
    // Advance moves onto the next token, so the pop measures the caret against the token that
    // follows, such as the class name after new.
    PushCompletion(kind, TokenLength(), true);
    Advance();
    PopCompletion(TokenLength(), true);
}
