#pragma once

// An editor over a text in memory, coloured by a web-language highlighter
// of its own: completion runs on it without a window (developer tools,
// benchmarks, tests). Lines are 1-based; a selection lies on one line.

#include "codeintel/codeeditor.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace kx::lexer {
class TWebLexEngine;
enum class TWebLexClass : uint8_t;
} // namespace kx::lexer

class TCodeTextEditor final : public TCodeEditor {
    Q_OBJECT
public:
    explicit TCodeTextEditor(kx::lexer::TWebLexClass highlighter);
    ~TCodeTextEditor() override;

    // The text; "|" marks the caret when caretMarker is set (the first one).
    void SetText(const QString &text, bool caretMarker = false);
    // The text with "|" at the caret.
    QString TextWithCaret() const;
    kx::lexer::TWebLexBase &Highlighter() { return *FHighlighter; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    int UndoBlocks() const { return FUndoBlocks; }   // finished outermost blocks

    QString Text() const override { return FLines.join(u'\n'); }
    int LineCount() const override { return int(FLines.size()); }
    QString LineText(int line) const override { return FLines.value(line - 1); }
    TCodePosition Caret() const override { return FCaret; }
    void SetCaret(TCodePosition position) override;
    void GotoLineAndCenter(int line) override { SetCaret({1, line}); }
    void InsertText(TCodePosition position, const QString &text) override;
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void BeginUndoBlock() override { ++FUndoDepth; }
    void EndUndoBlock() override;
    void AddGroupBreak() override {}

    const kx::lexer::TWebLexBase *WebHighlighter() const override { return FHighlighter.get(); }
    kx::lexer::TWebLexLineSource *WebLines() override;
    bool HasSelection() const override { return FSelCount > 0; }
    void ClearSelection() override { FSelCount = 0; }
    void SelectFromCaret(int count) override;
    void ReplaceSelection(const QString &text) override;
    bool ReadOnly() const override { return FReadOnly; }
    bool HasFocus() const override { return FFocus; }
    void SetFocus(bool value) { FFocus = value; }
    void RunCommand(TCodeEditorCommand command, QChar ch = {}) override;
    void SetHooks(TCodeEditorHooks *hooks) override { FHooks = hooks; }
    TCodeEditorHooks *Hooks() const { return FHooks; }
    // Types the text as keys would: the hooks see each key and character.
    void Type(const QString &text);

private:
    class Lines;
    void Changed() { FRangesValid = 0; }

    QStringList FLines{QString()};
    TCodePosition FCaret;
    int FSelCount = 0;   // characters from the caret on
    bool FReadOnly = false;
    bool FFocus = true;
    TCodeEditorHooks *FHooks = nullptr;
    int FUndoDepth = 0;
    int FUndoBlocks = 0;
    std::unique_ptr<kx::lexer::TWebLexEngine> FEngine;
    std::unique_ptr<kx::lexer::TWebLexBase> FHighlighter;
    std::unique_ptr<kx::lexer::TWebLexBase> FScanner;   // lexes the start ranges
    std::unique_ptr<Lines> FLineSource;
    std::vector<uint32_t> FStartRanges;
    int FRangesValid = 0;   // start ranges known for lines below this
};
