#pragma once

// The code manager's view of a document editor: a child of the editor, so
// it goes (and the manager forgets the editor) when the editor goes.

#include "codeintel/codeeditor.h"

class TEditMemo;

class TEditMemoCodeEditor final : public TCodeEditor {
    Q_OBJECT
public:
    // The one binding of the editor, made on first use.
    static TEditMemoCodeEditor *Of(TEditMemo *memo);

    TEditMemo *Memo() const { return FMemo; }

    QString Text() const override;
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

private:
    explicit TEditMemoCodeEditor(TEditMemo *memo);
    TEditMemo *FMemo;
};
