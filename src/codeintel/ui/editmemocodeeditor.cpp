#include "codeintel/ui/editmemocodeeditor.h"

#include "documents/editmemo.h"

TEditMemoCodeEditor::TEditMemoCodeEditor(TEditMemo *memo) : TCodeEditor(memo), FMemo(memo)
{
    setObjectName(QStringLiteral("CodeEditorBinding"));
}

TEditMemoCodeEditor *TEditMemoCodeEditor::Of(TEditMemo *memo)
{
    if (!memo)
        return nullptr;
    if (auto *existing = memo->findChild<TEditMemoCodeEditor *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new TEditMemoCodeEditor(memo);
}

QString TEditMemoCodeEditor::Text() const { return FMemo->text(); }
int TEditMemoCodeEditor::LineCount() const { return FMemo->lineCount(); }
QString TEditMemoCodeEditor::LineText(int line) const { return FMemo->lineText(line); }

TCodePosition TEditMemoCodeEditor::Caret() const
{
    const TBufferCoord c = FMemo->caretXY();
    return {c.column, c.line};
}

void TEditMemoCodeEditor::SetCaret(TCodePosition position)
{
    FMemo->setCaretXY({position.Column, position.Line});
    FMemo->ensureCaretVisible();
}

void TEditMemoCodeEditor::GotoLineAndCenter(int line) { FMemo->gotoLineAndCenter(line); }

void TEditMemoCodeEditor::InsertText(TCodePosition position, const QString &text)
{
    FMemo->setCaretXY({position.Column, position.Line});
    FMemo->setSelText(text);
}

void TEditMemoCodeEditor::BeginUpdate() { FMemo->beginUpdate(); }
void TEditMemoCodeEditor::EndUpdate() { FMemo->endUpdate(); }
void TEditMemoCodeEditor::BeginUndoBlock() { FMemo->beginUndoBlock(); }
void TEditMemoCodeEditor::EndUndoBlock() { FMemo->endUndoBlock(); }
void TEditMemoCodeEditor::AddGroupBreak() { FMemo->addGroupBreak(); }
