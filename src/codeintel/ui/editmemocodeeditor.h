#pragma once

// The code manager's view of a document editor: a child of the editor, so
// it goes (and the manager forgets the editor) when the editor goes.

#include "codeintel/codeeditor.h"

#include <QRect>

class TEditMemo;

class TEditMemoCodeEditor final : public TCodeEditor {
    Q_OBJECT
public:
    // The one binding of the editor, made on first use.
    static TEditMemoCodeEditor *Of(TEditMemo *memo);

    TEditMemo *Memo() const { return FMemo; }

    QString Text() const override;
    std::shared_ptr<const QByteArray> TextUtf8() const override;
    int LineCount() const override;
    QString LineText(int line) const override;
    TCodePosition Caret() const override;
    void SetCaret(TCodePosition position) override;
    void GotoLineAndCenter(int line) override;
    void InsertText(TCodePosition position, const QString &text) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void BeginUndoBlock() override;
    void EndUndoBlock() override;
    void AddGroupBreak() override;

    const kx::lexer::TWebLexBase *WebHighlighter() const override;
    kx::lexer::TWebLexLineSource *WebLines() override;
    bool HasSelection() const override;
    void ClearSelection() override;
    void SelectFromCaret(int count) override;
    void ReplaceSelection(const QString &text) override;
    int CaretIndex() const override;
    void SetCaretIndex(int index) override;
    bool ReadOnly() const override;
    bool HasFocus() const override;
    void RunCommand(TCodeEditorCommand command, QChar ch = {}) override;
    void SetHooks(TCodeEditorHooks *hooks) override;

    // The editor's widget and the screen rectangle of a text position's
    // character cell (the pop-up and the hint are placed by it).
    QWidget *Widget() const;
    QRect ScreenCell(TCodePosition position) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TEditMemoCodeEditor(TEditMemo *memo);
    TEditMemo *FMemo;
    TCodeEditorHooks *FHooks = nullptr;
    int FCommandHook = 0;
};
