/*
 * Keeps the completion pop-up's list state for one provider at a time. Show takes the provider's
 * filtered rows and presets the focus. Char and Key turn typed characters and keys into
 * refiltering, focus moves, acceptance or closing, and send editing commands to the provider's
 * editor. Every change of rows, focus or description reaches the window through Notify and the
 * Changed callback. Close raises the provider's OnClose, so the provider's records stay held while
 * the list is shown. FProvider stays set after Close, which is why Char, Key and AcceptSelected
 * check FVisible first.
 */
#include "codeintel/codecompletionlist.h"

namespace {

// Strips leading and trailing characters with codes up to 32 (space and control characters) and
// keeps the inner ones: "\t foo bar\n" gives "foo bar", and an all-blank text gives an empty
// string.
QString TrimControls(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() <= 32)
        ++from;
    while (to > from && text[to - 1].unicode() <= 32)
        --to;
    return text.mid(from, to - from);
}

} // namespace

void TCodeCompletionList::SetFocused(int row)
{
    // A row outside 0..FRows-1 becomes -1, and the description is then empty; with 5 rows, asking
    // for row 5 leaves no row focused.
    FFocused = row >= 0 && row < FRows ? row : -1;
    FDescription = FProvider && FFocused >= 0 ? TrimControls(FProvider->GetItemHint(FFocused)) : QString();
    Notify();
}

void TCodeCompletionList::SetDescription(const QString &text)
{
    FDescription = text;
    Notify();
}

void TCodeCompletionList::Show(TCodeInsight &provider)
{
    // A window without rows would show nothing to choose and stay until Escape.
    if (provider.Count() == 0 || provider.FilteredCount() == 0) {
        // OnClose is raised here although the list was never shown, and FProvider is not changed,
        // so a list that was already open keeps its old provider.
        if (provider.OnClose)
            provider.OnClose(&provider);
        return;
    }
    FProvider = &provider;
    if (TCodeEditor *editor = Editor(); editor && editor->HasSelection())
        editor->ClearSelection();
    FRows = provider.FilteredCount();
    // The focus is preset before FVisible is set, so the first Changed call comes before
    // ShownChanged.
    SelectPreset();
    FVisible = true;
    if (ShownChanged)
        ShownChanged(true);
    Notify();
}

void TCodeCompletionList::SelectPreset()
{
    if (FRows == 0) {
        SetFocused(-1);
        return;
    }
    // SelectIndex goes through SetFocused, so an index outside the filtered rows leaves no row
    // focused.
    if (FProvider->Options & CompletionOptionBit(ccoSelectFullMatch))
        SetFocused(FProvider->SelectIndex);
    else
        SetFocused(0);
}

void TCodeCompletionList::Close()
{
    // A second Close does nothing, so OnClose is raised at most once each time the list is shown.
    if (!FVisible)
        return;
    FVisible = false;
    FRows = 0;
    FFocused = -1;
    FDescription.clear();
    if (ShownChanged)
        ShownChanged(false);
    // The PHP list's records are unlocked here, on every way it closes.
    if (FProvider && FProvider->OnClose)
        FProvider->OnClose(FProvider);
}

void TCodeCompletionList::Refilter(const QString &prefix)
{
    // Called only while the list is visible, so FProvider is set. Without ccoCloseIfEmpty an empty
    // result stays shown with no focus.
    FProvider->Filter(prefix);
    FRows = FProvider->FilteredCount();
    SelectPreset();
    if (FRows == 0 && (FProvider->Options & CompletionOptionBit(ccoCloseIfEmpty)))
        Close();
}

void TCodeCompletionList::Send(TCodeEditorCommand command, QChar ch)
{
    if (TCodeEditor *editor = Editor())
        editor->RunCommand(command, ch);
}

bool TCodeCompletionList::AcceptSelected()
{
    if (!FVisible || FFocused < 0)
        return false;
    // The provider is kept in a local variable because it is still needed for the parameter-hint
    // check after Close.
    TCodeInsight *provider = FProvider;
    TCodeEditor *editor = Editor();
    if (editor) {
        // Accept runs inside one update and one undo block, so the inserted text is a single undo
        // step and painting waits until it is done. Without an editor nothing is inserted, but the
        // list still closes and true is returned.
        editor->BeginUpdate();
        editor->BeginUndoBlock();
        provider->Accept(FFocused);
        editor->EndUndoBlock();
        editor->EndUpdate();
    }
    Close();
    // Only a PHP provider refreshes the parameter hint after acceptance.
    if (provider->ProviderKind == TCodeInsight::pkPhp && UpdateParamHint)
        UpdateParamHint();
    return true;
}

void TCodeCompletionList::Char(QChar c)
{
    if (!FVisible || c.isNull())
        return;
    // A control character goes to the editor first and then closes the list. A space under
    // ccoSpaceCancel does the opposite: the list closes before the space is sent.
    if (c.unicode() < 32) {
        Send(TCodeEditorCommand::Char, c);
        Close();
        return;
    }
    if (c == u' ' && (FProvider->Options & CompletionOptionBit(ccoSpaceCancel))) {
        Close();
        Send(TCodeEditorCommand::Char, c);
        return;
    }
    // ProcessChar may rewrite the character through its reference. The copy keeps that rewrite,
    // while c keeps the typed character for filtering: with prefix "get", typing 'N' refilters for
    // "getN".
    QChar copy = c;
    switch (FProvider->ProcessChar(copy)) {
    case icaFilter:
        Refilter(FProvider->Prefix + c);
        break;
    case icaAccept:
        // With ccoAcceptOnlyByEnter the list closes and the typed character is still sent. When
        // nothing is focused, AcceptSelected fails, c is kept and the list stays open.
        if (FProvider->Options & CompletionOptionBit(ccoAcceptOnlyByEnter))
            Close();
        else if (AcceptSelected())
            c = copy;   // the editor's own key handling sees it when it is typed
        break;
    case icaClose:
        Close();
        break;
    }
    // A null character here means the provider took it, so the editor gets nothing.
    if (!c.isNull())
        Send(TCodeEditorCommand::Char, c);
}

bool TCodeCompletionList::Key(int key, Qt::KeyboardModifiers modifiers)
{
    if (!FVisible)
        return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    // Any Ctrl key except Ctrl+Left goes to the editor, but the hint is refreshed first.
    if (ctrl && key != Qt::Key_Left) {
        if (UpdateParamHint)
            UpdateParamHint();
        return false;   // the editor keeps its own Ctrl keys
    }
    const QString prefix = FProvider->Prefix;
    switch (key) {
    case Qt::Key_Backspace:
        if (shift || ctrl || alt)
            return false;
        // An empty prefix closes the list; otherwise the prefix loses its last character ("getN"
        // gives "get"). The editor deletes the character in both cases.
        if (prefix.isEmpty())
            Close();
        else
            Refilter(prefix.left(prefix.size() - 1));
        Send(TCodeEditorCommand::DeleteLastChar);
        return true;
    case Qt::Key_Tab:
        // With neither option set, Tab is taken and nothing happens.
        if (FProvider->Options & CompletionOptionBit(ccoAcceptByTab)) {
            AcceptSelected();
        } else if (FProvider->Options & CompletionOptionBit(ccoAcceptOnlyByEnter)) {
            Send(TCodeEditorCommand::Tab);
            Close();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        AcceptSelected();
        return true;
    case Qt::Key_Escape:
        Close();
        return true;
    case Qt::Key_Left:
        // Ctrl+Left moves the caret back over the whole prefix, never before column 1, and
        // refilters with no prefix: caret column 10 with prefix "get" goes to column 7. Plain Left
        // drops one prefix character. Only without Ctrl is the move or select command sent.
        if (prefix.isEmpty()) {
            Close();
        } else if (ctrl) {
            if (TCodeEditor *editor = Editor()) {
                const TCodePosition caret = editor->Caret();
                editor->SetCaret({std::max(1, caret.Column - int(prefix.size())), caret.Line});
            }
            Refilter(QString());
        } else {
            Refilter(prefix.left(prefix.size() - 1));
        }
        if (!ctrl)
            Send(shift ? TCodeEditorCommand::SelectLeft : TCodeEditorCommand::MoveLeft);
        return true;
    case Qt::Key_Right: {
        // The character right of the caret is read at index Column-1 because columns are 1-based.
        // Past the line end it is read as a space. If it is not a word break, it extends the
        // prefix.
        QChar next = u' ';
        if (TCodeEditor *editor = Editor()) {
            const TCodePosition caret = editor->Caret();
            const QString line = editor->LineText(caret.Line);
            if (caret.Column - 1 < line.size())
                next = line[caret.Column - 1];
        }
        if (FProvider->IsWordBreakChar(next))
            Close();
        else
            Refilter(prefix + next);
        // Shift+Right selects and closes the list, while plain Right keeps the refiltered list
        // open.
        if (shift) {
            Send(TCodeEditorCommand::SelectRight);
            Close();
        } else {
            Send(TCodeEditorCommand::MoveRight);
        }
        return true;
    }
    // Delete changes text after the caret only, so the prefix and the rows stay as they are.
    case Qt::Key_Delete:
        Send(TCodeEditorCommand::DeleteChar);
        return true;
    case Qt::Key_Up:
        // Up stops at row 0, and Down from no focus goes to row 0. With no rows, SetFocused turns
        // both into -1.
        SetFocused(FFocused > 0 ? FFocused - 1 : 0);
        return true;
    case Qt::Key_Down:
        SetFocused(FFocused < 0 ? 0 : std::min(FFocused + 1, FRows - 1));
        return true;
    case Qt::Key_PageUp:
        // Page keys move eight rows and are clamped: focus 3 of 20 rows, PageDown gives 11; from
        // no focus PageDown starts at 0, giving 8.
        SetFocused(std::max(0, FFocused - 8));
        return true;
    case Qt::Key_PageDown:
        SetFocused(std::min(FRows - 1, std::max(0, FFocused) + 8));
        return true;
    case Qt::Key_Home:
        SetFocused(0);
        return true;
    case Qt::Key_End:
        SetFocused(FRows - 1);
        return true;
    default:
        return false;
    }
}
