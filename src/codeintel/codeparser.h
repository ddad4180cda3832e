#pragma once

// The declaration parser: walks the web lexer's tokens of a document and
// records its PHP declarations in a file container. It is no PHP grammar:
// it reacts to a few keywords and symbols, and a problem ends the parse
// with everything recorded so far kept.
//
// Names are kept as written, namespace and all ("\Foo\Bar"); "use" imports
// declare nothing. Traits and enums are recorded as classes of their own
// kind. "fn" closures are not seen.

#include "codeintel/codemodel.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kx::lexer {
class TWebLexBase;
class TWebLexEngine;
class TWebLexHtmlSyn;
} // namespace kx::lexer

// The lines of a document as UTF-16 views; whoever passes them keeps the
// text alive for the parse.
using TCodeLines = std::vector<std::u16string_view>;

// A document's text and its lines (split at CR LF, LF or CR).
struct TCodeSource {
    std::u16string Text;
    TCodeLines Lines;

    static TCodeSource FromText(const QString &text);
    // Invalid UTF-8 sequences become U+FFFD and a leading byte-order mark is
    // dropped; nothing stops the parse.
    static TCodeSource FromUtf8(QByteArrayView bytes);
    // The same into this object's buffers, which are reused from file to file.
    // (Assign rather than move one in: the lines point into Text, and a short
    // text lives inside the string object itself.)
    void AssignUtf8(QByteArrayView bytes);
    void AssignText(const QString &text);

private:
    void SplitLines();
};

// The lines of UTF-8 text, split and decoded exactly as TCodeSource splits
// and decodes the whole text, handed over one at a time: a scan that never
// looks back needs no UTF-16 copy of the whole document. Each view is valid
// only during its call; returning false stops the walk.
void ForEachUtf16Line(QByteArrayView bytes, const std::function<bool(std::u16string_view line)> &visit);

class TCodeParser {
public:
    explicit TCodeParser(TCodeItemManager &manager);
    ~TCodeParser();
    TCodeParser(const TCodeParser &) = delete;
    TCodeParser &operator=(const TCodeParser &) = delete;

    // A highlighter of the owner's (the parser thread's); without one the
    // parser uses a private one with its own engine. It is not owned.
    void SetHighlighter(kx::lexer::TWebLexBase *highlighter) { FHighlighter = highlighter; }

    // Empties the container and records the declarations of the lines.
    // Never fails outward.
    bool Parse(const TCodeLines &lines, TCodeFileContainer &container);
    // The same, also finding what kind of completion fits at the caret
    // (1-based) and the local variables visible there.
    void ParseForCompletion(const TCodeLines &lines, TCodeFileContainer &container, TCodeCompletionScope &scope,
                            int caretColumn, int caretLine);

private:
    enum TScopeKind : uint8_t { skBlock = 0, skFunctionBody = 1, skClassBody = 2 };
    struct TScopeEntry {
        TCodeContainer *Container = nullptr;
        TScopeKind Kind = skBlock;
        TCodeClassContainer *ClassMembers = nullptr;   // class bodies only
        std::unique_ptr<TCodeContainer> Body;          // function bodies only
    };

    kx::lexer::TWebLexBase &Highlighter();
    // Token steps.
    bool NextToken();   // false when the lines ran out outside PHP
    void Advance();     // next significant token
    void SkipInsignificant();
    void ReadDocComment();
    bool NextPhpBlock();
    void ParseBlock();

    // Current token.
    int Kind() const;
    int KeywordId() const;
    int SymbolId() const;
    int FunctionId() const;
    std::u16string_view TokenText() const;
    int TokenColumn() const;
    int TokenLine() const { return FLineIndex + 1; }
    int TokenLength() const;
    bool IsSymbol(int id) const { return SymbolId() == id; }
    bool IsVariableSign() const;
    bool IsNameToken() const;
    bool IsMarkupTag() const;
    bool StringEndsOnItself() const;
    const std::string &TokenUtf8();

    // Declarations.
    void ParseModifiers();
    void ParseVariables(TCodeItemModifiers modifiers);
    void SkipExpression();
    bool ParseClassConstants(TCodeItemModifiers modifiers, bool mayHaveType = true);
    bool ParseFunction(TCodeItemModifiers modifiers);
    bool ReadParameter(TCodeItem *function);
    std::string ReadTypeText(bool *byRef = nullptr);
    bool IsReadonly() const;
    bool AtStatementEnd() const;
    bool IsConstantName() const;
    void ParseUse();
    void ParseCatch();
    bool ParseClass(uint8_t classModifier, TCodeClassKind classKind = cckClass);
    bool ParseInterface();
    void ReadNameList(TCodeInterfaceContainer *members);
    void ParseGlobalList();
    bool ParseInclude(uint8_t kind);
    void ParseDefine();
    void SetPosition(TCodeItem *item) const;
    void TakeDocComment(TCodeItem *item);

    // Scopes.
    TCodeContainer *Current() const { return FScopes.back().Container; }
    TCodeClassContainer *ClassBody() const;
    bool InFunctionBody() const;
    void PushScope(TCodeContainer *container, TScopeKind kind, TCodeClassContainer *classMembers = nullptr);
    void PushFunctionBody();
    void PopScope();

    // Caret tracking.
    bool CaretAfter(int length) const;
    bool PushCompletion(TCodeCompletionScopeType kind, int length, bool keep);
    bool PopCompletion(int length, bool keep);
    void CompletionEvent(TCodeCompletionScopeType kind);

    TCodeItemManager &FManager;
    kx::lexer::TWebLexBase *FHighlighter = nullptr;
    std::unique_ptr<kx::lexer::TWebLexEngine> FOwnEngine;
    std::unique_ptr<kx::lexer::TWebLexHtmlSyn> FOwnHighlighter;
    kx::lexer::TWebLexBase *FLexer = nullptr;   // the one in use during a parse

    const TCodeLines *FLines = nullptr;
    int FLineIndex = 0;
    bool FInPhp = false;
    bool FLinesDone = false;

    TCodeFileContainer *FRoot = nullptr;
    std::vector<TScopeEntry> FScopes;
    std::vector<std::unique_ptr<TCodeContainer>> FPool;

    std::string FDoc;          // pending doc comment, UTF-8
    std::string FPendingType;  // from an "@var" tag
    std::string FTokenUtf8;

    bool FCompletion = false;
    bool FAtEnd = false;       // unwinding at the end of the text: nothing lies after the caret
    int FCaretColumn = 0;
    int FCaretLine = 0;
    TCodeCompletionScope *FScope = nullptr;
    std::vector<uint8_t> FCompletionStack;
};
