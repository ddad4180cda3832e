#pragma once

// The bodies of the beautifier commands, for the command registry to call:
// "PHP Code Beautifier - File", "... - All opened Files" and "Configure PHP
// Code Beautifier...". Each loads the beautifier settings into the
// beautifier first, so a run never uses options other than the settings.

#include "codeintel/codeformat.h"
#include "codeintel/codeformatoptions.h"

#include <QList>

#include <functional>

class QWidget;
class TEditMemo;
class Tdlg_cb;

// The document editor as the beautifier sees it.
class TEditMemoFormatEditor : public TCodeFormatEditor {
public:
    explicit TEditMemoFormatEditor(TEditMemo &memo) : FMemo(memo) {}
    QStringList Lines() const override;
    int CaretLine() const override;
    int CaretColumn() const override;
    int TopLine() const override;
    void SetCaret(int column, int line) override;
    void SetTopLine(int line) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void ReplaceText(const QString &text, bool undoable) override;

private:
    TEditMemo &FMemo;
};

// What the commands need of the main window and the document windows.
struct TBeautifyHooks {
    // "Formatting failed!" as an error box; by default a message box.
    std::function<void(QWidget *parent, const QString &message)> ShowError;
    // The document's actClearMarks; by default the editor's marks go.
    std::function<void(TEditMemo &editor)> ClearMarks;
    // Tells the code manager that the editor changed (current file only).
    std::function<void(TEditMemo &editor)> EditorChanged;
};

// Formats one editor in place as one undoable edit; false when it failed
// (the text is then unchanged).
bool BeautifyEditor(TWebLexCodeFormat &formatter, TEditMemo &editor);

// actCB and "Beautify Current File": the active document, or nothing when
// none is open. Returns false when formatting failed.
bool BeautifyCurrentFile(TWebLexCodeFormat &formatter, const TCodeBeautifierData &settings, TEditMemo *active,
                         const TBeautifyHooks &hooks = {});

// actCBAll and "Beautify All Files": every open document; one message per
// document that failed. Returns how many failed.
int BeautifyAllFiles(TWebLexCodeFormat &formatter, const TCodeBeautifierData &settings,
                     const QList<TEditMemo *> &editors, const TBeautifyHooks &hooks = {});

// "Configure PHP Code Beautifier...": shows the dialog on the settings.
// However it closes, the settings and the beautifier take its values; the
// result says which command to run next.
enum class TBeautifyNext { Nothing, CurrentFile, AllFiles };
TBeautifyNext ConfigureBeautifier(QWidget *parent, TCodeBeautifierData &settings, TWebLexCodeFormat &formatter,
                                  const std::function<int(Tdlg_cb &dialog)> &run = {});
