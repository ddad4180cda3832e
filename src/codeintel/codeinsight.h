#pragma once

// Code insight providers: for the caret of an editor, whether a completion
// list applies and which proposals it holds, how the list is filtered by
// the typed text, how each proposal is shown, and what accepting one
// writes. One provider per language family: markup (entities, tags,
// attributes, templates), CSS (selector tags, properties, values) and PHP
// (declarations of the code model; the list itself is filled by the
// completion controller). Providers work on the editor through TCodeEditor
// and lex with a private copy of its highlighter. Main thread only.

#include "codeintel/codeeditor.h"
#include "codeintel/codemanager.h"
#include "codeintel/codemodel.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kx::lexer {
class TWebLexBase;
}

enum TCompletionMode : uint8_t {
    cmHtmlEntity = 0,
    cmHtmlOpenTag = 1,
    cmHtmlCloseTag = 2,
    cmHtmlAttribute = 3,
    cmHtmlTemplate = 4,
    cmCssTag = 5,
    cmCssProperty = 6,
    cmCssValue = 7,
    cmPhp = 8,
    cmPhpMember = 9,
};

enum TCodeCompletionImage : uint8_t {
    cciDefault = 0,
    cciHtmlOpenTag = 1,
    cciHtmlCloseTag = 2,
    cciHtmlSpecialEntity = 3,
    cciHtmlAttribute = 4,
    cciHtmlTemplate = 5,
    cciCssProperty = 6,
    cciCssPropertyValue = 7,
    cciPhpVariable = 8,
    cciPhpConstant = 9,
    cciPhpFunction = 10,
    cciPhpClass = 11,
    cciPhpInterface = 12,
    cciPhpKeyword = 13,
};

enum TCodeInsightCharAction : uint8_t { icaFilter = 0, icaAccept = 1, icaClose = 2 };

// Trigger values of Prepare besides a typed character.
constexpr int CompletionTriggerShortcut = 0;
constexpr int CompletionTriggerTimer = 1;

// Separates the kind column from the name in a row text; doubled, it asks
// for the wide kind column.
constexpr char16_t CompletionKindSeparator = 27;

struct TCodeHtmlTemplate {
    QString Text;      // lines joined by CR LF
    int CaretOffset;   // characters to move after insertion, a line break counting two
};
extern const TCodeHtmlTemplate CodeHtmlTemplates[7];

// The editor's word-break test.
bool IsEditorWordBreakChar(QChar c);

// A highlighter like `like` (class, engine, options), made again only when
// `copy` is missing or no longer alike.
void KeepWebLexCopy(std::unique_ptr<kx::lexer::TWebLexBase> &copy, const kx::lexer::TWebLexBase &like);

class TCodeInsight {
public:
    enum TProviderKind { pkCss = 0, pkHtml = 1, pkPhp = 2 };
    explicit TCodeInsight(TProviderKind kind);
    virtual ~TCodeInsight();
    TCodeInsight(const TCodeInsight &) = delete;
    TCodeInsight &operator=(const TCodeInsight &) = delete;

    virtual void Filter(const QString &prefix);
    virtual void Clear();
    // trigger: CompletionTriggerShortcut, CompletionTriggerTimer or the
    // character just typed (the editor holds it already).
    virtual bool Prepare(TCodeEditor *editor, int trigger);
    // Replaces the word at the caret by the filtered proposal `index`.
    virtual void Accept(int index);
    virtual bool IsWordBreakChar(QChar c);
    // May set c to 0 to swallow it (honoured when a proposal is accepted).
    virtual TCodeInsightCharAction ProcessChar(QChar &c);

    virtual int Count() const = 0;
    virtual QString GetItemText(int index) const = 0;   // of the whole list
    QString GetFilteredItemText(int index) const { return GetItemText(FFiltered[size_t(index)]); }
    // These take an index of the filtered list.
    virtual QString GetItemHint(int index) const;
    virtual QString GetItemDisplay(int index) const = 0;
    virtual TCodeCompletionImage GetItemImage(int index) const;
    int FilteredCount() const { return int(FFiltered.size()); }
    // The whole-list index of a filtered entry.
    int FilteredItem(int index) const { return FFiltered[size_t(index)]; }

    TCodeEditor *Editor() const { return FEditor; }
    kx::lexer::TWebLexBase *Highlighter() const { return FHighlighter.get(); }

    QString Prefix;
    TCompletionMode CompletionMode = cmHtmlEntity;
    const TProviderKind ProviderKind;
    TCodeCompletionOptions Options = DefaultCompletionOptions;
    int SelectIndex = -1;
    int OwnerId = 0;
    std::function<void(TCodeInsight *)> OnClose;

protected:
    struct TCaretToken {
        QString Text;
        int Kind = 52;
        int Pos = 0;   // 0-based start on the line
        int Len = 0;
        // The part before the caret.
        QString UpTo(int caretColumn) const { return Text.left(std::max(0, caretColumn - Pos - 1)); }
    };
    // Lexes the caret's line up to the token holding the character before
    // column x (1-based); the highlighter stays on that token.
    TCaretToken ScanToCaret(int x, int y);
    // The first character at or after the caret on its line that is neither
    // a blank nor a tab (null when none).
    QChar NextNonBlank() const;
    void InsertAtCaret(const QString &text);
    // The filtered list as every entry, in order.
    void FilterAll();

    std::vector<int> FFiltered;
    QPointer<TCodeEditor> FEditor;
    std::unique_ptr<kx::lexer::TWebLexBase> FHighlighter;
    std::u16string FLine;   // the scanned line, kept while the highlighter reads it
};

// A list of word ids of one of the lexer's tables.
class TCodeInsightWords : public TCodeInsight {
public:
    using TCodeInsight::TCodeInsight;
    void Clear() override;
    int Count() const override { return int(FItems.size()); }
    QString GetItemText(int index) const override;
    int ItemId(int index) const { return FItems[size_t(index)]; }

protected:
    void SetList(TCompletionMode mode, std::vector<int> ids, const char *const *names);
    std::vector<int> FItems;
    const char *const *FNames = nullptr;
};

class TCodeInsightHtml final : public TCodeInsightWords {
public:
    TCodeInsightHtml() : TCodeInsightWords(pkHtml) {}
    bool Prepare(TCodeEditor *editor, int trigger) override;
    void Accept(int index) override;
    bool IsWordBreakChar(QChar c) override;
    TCodeInsightCharAction ProcessChar(QChar &c) override;
    QString GetItemText(int index) const override;
    QString GetItemHint(int index) const override;
    QString GetItemDisplay(int index) const override;
    TCodeCompletionImage GetItemImage(int index) const override;

    // Whether the tag takes an end tag, read from the tag table of the
    // markup dialect (0-9); false for names the table does not know.
    static bool HasEndTag(QStringView name, unsigned dialect);
    static bool HasEndTag(QStringView name, const kx::lexer::TWebLexBase &highlighter);

private:
    void ListTags(int tagKind);
    void ListAttributes(int tagId);
    void ListEntities();
    void ListTemplates();
    int TagCloseStyle(int tagId) const;
    unsigned FDialect = 0;
};

class TCodeInsightCss final : public TCodeInsightWords {
public:
    TCodeInsightCss() : TCodeInsightWords(pkCss) {}
    bool Prepare(TCodeEditor *editor, int trigger) override;
    void Accept(int index) override;
    bool IsWordBreakChar(QChar c) override;
    TCodeInsightCharAction ProcessChar(QChar &c) override;
    QString GetItemDisplay(int index) const override;
    TCodeCompletionImage GetItemImage(int index) const override;

private:
    void ListTags();
    void ListProperties();
    void ListValues(int propertyId);
    unsigned FCssVersion = 1;
};

// What stands before the caret in PHP code.
struct TCodeCompletionContext {
    QStringList Chain;      // a variable or class name, then member names
    QString AccessSymbol;   // "->", "::" or empty
    QString Prefix;
};

class TCodeInsightPhp final : public TCodeInsight {
public:
    TCodeInsightPhp() : TCodeInsight(pkPhp) {}
    bool Prepare(TCodeEditor *editor, int trigger) override;
    void Filter(const QString &prefix) override;
    void Clear() override;
    void Accept(int index) override;
    bool IsWordBreakChar(QChar c) override;
    int Count() const override { return int(FItems.size()); }
    QString GetItemText(int index) const override;
    QString GetItemHint(int index) const override;
    QString GetItemDisplay(int index) const override;
    TCodeCompletionImage GetItemImage(int index) const override;

    void SetCapacity(int capacity) { FItems.reserve(size_t(std::max(0, capacity))); }
    void Add(const TCodeItem *item) { FItems.push_back(item); }
    const TCodeItem *Item(int index) const { return FItems[size_t(index)]; }
    const TCodeItem *FilteredItemPtr(int index) const { return FItems[size_t(FilteredItem(index))]; }
    TCodeCompletionContext GetCompletionContext();
    void SortItems();
    bool AcceptedByParen = false;
    bool StaticAccess = false;   // the list follows "::": a field is written with its "$"

private:
    std::vector<const TCodeItem *> FItems;
};
