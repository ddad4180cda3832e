#pragma once

// The completion pop-up's behaviour without its window: which row is
// focused, what the typed characters and the keys do to the list and to
// the editor, acceptance and closing. The pop-up window draws it and feeds
// it the editor's keys; tests drive it directly. Main thread only.

#include "codeintel/codeinsight.h"

#include <QString>

#include <functional>

class TCodeCompletionList {
public:
    bool Visible() const { return FVisible; }
    TCodeInsight *Provider() const { return FProvider; }
    int RowCount() const { return FRows; }
    int Focused() const { return FFocused; }
    void SetFocused(int row);
    // The description of the focused row (or the one set).
    QString Description() const { return FDescription; }
    void SetDescription(const QString &text);

    // An empty whole list raises the provider's OnClose and shows nothing.
    void Show(TCodeInsight &provider);
    // Hides the list and raises the provider's OnClose.
    void Close();
    // Accepts the focused row; false when none is focused.
    bool AcceptSelected();
    // A character typed while the list is shown.
    void Char(QChar c);
    // A key pressed while the list is shown; true when it is taken.
    bool Key(int key, Qt::KeyboardModifiers modifiers);

    // What the window does about it.
    std::function<void()> Changed;         // rows, focus or description
    std::function<void(bool)> ShownChanged;
    std::function<void()> UpdateParamHint;

private:
    void Refilter(const QString &prefix);
    void SelectPreset();
    TCodeEditor *Editor() const { return FProvider ? FProvider->Editor() : nullptr; }
    void Send(TCodeEditorCommand command, QChar ch = {});
    void Notify() { if (Changed) Changed(); }

    TCodeInsight *FProvider = nullptr;
    bool FVisible = false;
    int FRows = 0;
    int FFocused = -1;
    QString FDescription;
};
