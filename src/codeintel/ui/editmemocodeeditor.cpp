/*
 * Adapts a TEditMemo to the TCodeEditor interface that the code manager uses, mostly by forwarding
 * each call to the memo or its QsciScintilla. Of keeps at most one binding per memo by finding it
 * among the memo's direct children. SetHooks wires a TCodeEditorHooks object in through event
 * filters on the Scintilla widget and its viewport, plus a memo command hook. eventFilter then
 * turns key, mouse-release and focus-out events into hook calls. RunCommand sends synthetic key
 * presses to the same widget, so they pass through those filters and the editor's own key
 * handling.
 */
#include "codeintel/ui/editmemocodeeditor.h"

#include "documents/editmemo.h"
#include "lexer/qsci/webLexQsciLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Returns null when there is no memo, no Scintilla widget, or a lexer of another type.
TWebLexQsciLexer *WebLexer(const TEditMemo *memo)
{
    QsciScintilla *sci = memo ? memo->scintilla() : nullptr;
    return sci ? qobject_cast<TWebLexQsciLexer *>(sci->lexer()) : nullptr;
}

} // namespace

// Of finds bindings with findChild on the memo, so this object must end up as the memo's direct
// child.
TEditMemoCodeEditor::TEditMemoCodeEditor(TEditMemo *memo) : TCodeEditor(memo), FMemo(memo)
{
    setObjectName(QStringLiteral("CodeEditorBinding"));
}

// Null memo gives null. The constructor is private, so creation goes through this lookup-or-create
// and a memo never gets a second binding.
TEditMemoCodeEditor *TEditMemoCodeEditor::Of(TEditMemo *memo)
{
    if (!memo)
        return nullptr;
    if (auto *existing = memo->findChild<TEditMemoCodeEditor *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new TEditMemoCodeEditor(memo);
}

QString TEditMemoCodeEditor::Text() const { return FMemo->text(); }
std::shared_ptr<const QByteArray> TEditMemoCodeEditor::TextUtf8() const { return FMemo->utf8Snapshot(); }
int TEditMemoCodeEditor::LineCount() const { return FMemo->lineCount(); }
QString TEditMemoCodeEditor::LineText(int line) const { return FMemo->lineText(line); }

// The memo's coordinate is converted to TCodePosition with column first, then line, the same order
// SetCaret uses going back.
TCodePosition TEditMemoCodeEditor::Caret() const
{
    const TBufferCoord c = FMemo->caretXY();
    return {c.column, c.line};
}

// Scrolls after the move so the caret is on screen.
void TEditMemoCodeEditor::SetCaret(TCodePosition position)
{
    FMemo->setCaretXY({position.Column, position.Line});
    FMemo->ensureCaretVisible();
}

void TEditMemoCodeEditor::GotoLineAndCenter(int line) { FMemo->gotoLineAndCenter(line); }

// Moves the caret as a side effect, then inserts through setSelText at the new caret.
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

// Points into the lexer, so it stays valid only while that lexer stays installed; it is null for
// any lexer that is not the web lexer.
const kx::lexer::TWebLexBase *TEditMemoCodeEditor::WebHighlighter() const
{
    const TWebLexQsciLexer *lexer = WebLexer(FMemo);
    return lexer ? &lexer->highlighter() : nullptr;
}

kx::lexer::TWebLexLineSource *TEditMemoCodeEditor::WebLines()
{
    TWebLexQsciLexer *lexer = WebLexer(FMemo);
    return lexer ? &lexer->lineSource() : nullptr;
}

bool TEditMemoCodeEditor::HasSelection() const { return FMemo->selAvail(); }

void TEditMemoCodeEditor::ClearSelection() { FMemo->clearSelection(); }

// Selects count characters starting at the current caret.
void TEditMemoCodeEditor::SelectFromCaret(int count)
{
    const TBufferCoord caret = FMemo->caretXY();
    FMemo->selectFrom(caret, count);
}

void TEditMemoCodeEditor::ReplaceSelection(const QString &text) { FMemo->setSelText(text); }

int TEditMemoCodeEditor::CaretIndex() const { return FMemo->caretIndex(); }

void TEditMemoCodeEditor::SetCaretIndex(int index) { FMemo->setCaretIndex(index); }

bool TEditMemoCodeEditor::ReadOnly() const { return FMemo->isReadOnly(); }

bool TEditMemoCodeEditor::HasFocus() const { return FMemo->hasFocus(); }

QWidget *TEditMemoCodeEditor::Widget() const { return FMemo->widget(); }

// The cell's top-left comes from the memo's viewport pixel position, mapped to global coordinates.
// The height is the Scintilla text height of the line, passed as Line - 1 because Scintilla lines
// start at 0 and TCodePosition lines at 1. The width is the width of "W" in the default style.
// Both are at least 1, so the rectangle is never empty.
QRect TEditMemoCodeEditor::ScreenCell(TCodePosition position) const
{
    QsciScintilla *sci = FMemo->scintilla();
    const QPoint p = FMemo->rowColumnToPixels({position.Column, position.Line});
    const int height = sci->textHeight(position.Line - 1);
    const int width = sci->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, long(QsciScintillaBase::STYLE_DEFAULT), "W");
    return QRect(sci->viewport()->mapToGlobal(p), QSize(std::max(1, int(width)), std::max(1, height)));
}

// Each command becomes one key press, for example SelectLeft becomes Key_Left with Shift. Char
// sends its character as text with key 0, except '\r', which goes as Key_Return. sendEvent
// delivers it synchronously, so a hooks object installed by SetHooks sees it in KeyDown and may
// swallow it.
void TEditMemoCodeEditor::RunCommand(TCodeEditorCommand command, QChar ch)
{
    // As a key of the editor, so its own key handling and hooks see it.
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
    switch (command) {
    case TCodeEditorCommand::MoveLeft: key = Qt::Key_Left; break;
    case TCodeEditorCommand::MoveRight: key = Qt::Key_Right; break;
    case TCodeEditorCommand::SelectLeft: key = Qt::Key_Left; modifiers = Qt::ShiftModifier; break;
    case TCodeEditorCommand::SelectRight: key = Qt::Key_Right; modifiers = Qt::ShiftModifier; break;
    case TCodeEditorCommand::DeleteLastChar: key = Qt::Key_Backspace; break;
    case TCodeEditorCommand::DeleteChar: key = Qt::Key_Delete; break;
    case TCodeEditorCommand::Tab: key = Qt::Key_Tab; text = QStringLiteral("\t"); break;
    case TCodeEditorCommand::Char:
        key = ch == u'\r' ? Qt::Key_Return : 0;
        text = QString(ch);
        break;
    }
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(FMemo->scintilla(), &press);
}

// Setting the same hooks again does nothing. Otherwise the old filters and command hook are
// removed before the new ones go in, so filters never stack. Passing null only uninstalls.
void TEditMemoCodeEditor::SetHooks(TCodeEditorHooks *hooks)
{
    if (FHooks == hooks)
        return;
    QWidget *widget = FMemo->scintilla();
    if (FHooks) {
        widget->removeEventFilter(this);
        FMemo->scintilla()->viewport()->removeEventFilter(this);
        FMemo->removeCommandHook(FCommandHook);
        FCommandHook = 0;
    }
    FHooks = hooks;
    if (FHooks) {
        widget->installEventFilter(this);
        FMemo->scintilla()->viewport()->installEventFilter(this);   // mouse events arrive there
        // Reports only typed characters, and only after the editor has applied them; FHooks is
        // checked again because the hook runs later.
        FCommandHook = FMemo->addCommandHook([this](bool after, TEditorCommand command, QChar ch) {
            if (after && command == TEditorCommand::Char && FHooks)
                FHooks->CharTyped(ch);
        });
    }
}

// Mouse releases come from the viewport, and keys and focus from the Scintilla widget. Only a
// KeyDown that returns true consumes an event, and that stops it before the editor handles it.
// Every other event is passed on to the base filter.
bool TEditMemoCodeEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (FHooks && watched == FMemo->scintilla()->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease)
            FHooks->KeyOrMouseUp();
    } else if (FHooks && watched == FMemo->scintilla()) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (FHooks->KeyDown(key->key(), key->modifiers(), key->text()))
                return true;
            break;
        }
        case QEvent::KeyRelease:
            FHooks->KeyOrMouseUp();
            break;
        case QEvent::FocusOut:
            FHooks->FocusLost();
            break;
        default:
            break;
        }
    }
    return TCodeEditor::eventFilter(watched, event);
}
