/*
 * Adapts TEditMemo to the formatter's editor interface and carries out the beautifier commands.
 * The two beautify functions put the settings' options into the formatter, format through the
 * adapter, report a failure through the hooks or a message box, and clear the editor's marks.
 * ConfigureBeautifier runs the settings dialog, copies its values back and turns its answer into
 * the next command to run.
 */
#include "codeintel/ui/beautifycommands.h"

#include "codeintel/ui/dlgcb.h"
#include "documents/editmemo.h"
#include "platform/widgets/messagebox.h"

#include <QMessageBox>

QStringList TEditMemoFormatEditor::Lines() const { return FMemo.lines(); }
int TEditMemoFormatEditor::CaretLine() const { return FMemo.caretY(); }
int TEditMemoFormatEditor::CaretColumn() const { return FMemo.caretX(); }
int TEditMemoFormatEditor::TopLine() const { return FMemo.topLine(); }
void TEditMemoFormatEditor::SetCaret(int column, int line) { FMemo.setCaretXY({column, line}); }
void TEditMemoFormatEditor::SetTopLine(int line) { FMemo.setTopLine(line); }
void TEditMemoFormatEditor::BeginUpdate() { FMemo.beginUpdate(); }
void TEditMemoFormatEditor::EndUpdate() { FMemo.endUpdate(); }

void TEditMemoFormatEditor::ReplaceText(const QString &text, bool undoable)
{
    // The non-undoable path sets the whole text directly and leaves no undo entry for it.
    if (!undoable) {
        FMemo.setText(text);
        return;
    }
    // Select-all and replace inside one undo block, so a single undo restores the whole earlier
    // text.
    FMemo.beginUndoBlock();
    FMemo.selectAll();
    FMemo.setSelText(text);
    FMemo.endUndoBlock();
}

namespace {

const QString kFailed = QStringLiteral("Formatting failed!");

void ShowError(const TBeautifyHooks &hooks, TEditMemo &editor)
{
    if (hooks.ShowError)
        hooks.ShowError(editor.widget(), kFailed);
    else
        PlainMessageBox(editor.widget(), QMessageBox::Critical, kFailed, QMessageBox::Ok);
}

void ClearMarks(const TBeautifyHooks &hooks, TEditMemo &editor)
{
    if (hooks.ClearMarks)
        hooks.ClearMarks(editor);
    else
        editor.clearMarks();
}

} // namespace

bool BeautifyEditor(TWebLexCodeFormat &formatter, TEditMemo &editor)
{
    TEditMemoFormatEditor target(editor);
    // The one adapter serves as both the text that is read and the editor that is written.
    return formatter.FormatEditor(target, target, true);
}

bool BeautifyCurrentFile(TWebLexCodeFormat &formatter, const TCodeBeautifierData &settings, TEditMemo *active,
                         const TBeautifyHooks &hooks)
{
    // Options are set even with no active editor, so the formatter always matches the settings it
    // was last given.
    formatter.Options = settings.Options;
    if (!active)
        return true;
    const bool ok = BeautifyEditor(formatter, *active);
    if (!ok)
        ShowError(hooks, *active);
    // Marks are cleared and the change is reported whether formatting succeeded or not.
    ClearMarks(hooks, *active);
    if (hooks.EditorChanged)
        hooks.EditorChanged(*active);
    return ok;
}

int BeautifyAllFiles(TWebLexCodeFormat &formatter, const TCodeBeautifierData &settings,
                     const QList<TEditMemo *> &editors, const TBeautifyHooks &hooks)
{
    formatter.Options = settings.Options;
    int failed = 0;
    // Null entries are skipped, and one failure does not stop the rest. For example, with three
    // editors where the second fails, one message is shown and 1 is returned. EditorChanged is
    // never called here.
    for (TEditMemo *editor : editors) {
        if (!editor)
            continue;
        if (!BeautifyEditor(formatter, *editor)) {
            ++failed;
            ShowError(hooks, *editor);
        }
        ClearMarks(hooks, *editor);
    }
    return failed;
}

TBeautifyNext ConfigureBeautifier(QWidget *parent, TCodeBeautifierData &settings, TWebLexCodeFormat &formatter,
                                  const std::function<int(Tdlg_cb &dialog)> &run)
{
    Tdlg_cb dialog(parent);
    dialog.SetData(settings);
    // A given runner decides the result without the dialog being shown modally.
    const int result = run ? run(dialog) : dialog.exec();
    settings = dialog.Data();
    formatter.Options = settings.Options;
    if (result != QDialog::Accepted)
        return TBeautifyNext::Nothing;
    // When the dialog is accepted, its BeautifyAll choice picks between all files and the current
    // one.
    return dialog.BeautifyAll() ? TBeautifyNext::AllFiles : TBeautifyNext::CurrentFile;
}
