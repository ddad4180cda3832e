#pragma once

// What code intelligence needs of a document's editor. The document window
// hands the code manager one of these per editor; it lives as long as the
// editor (the manager forgets it when it is destroyed). Main thread only.
//
// Positions are 1-based: a column counts UTF-16 characters of its line.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace kx::lexer {
class TWebLexBase;
class TWebLexLineSource;
} // namespace kx::lexer

struct TCodePosition {
    int Column = 1;
    int Line = 1;
    friend bool operator==(const TCodePosition &, const TCodePosition &) = default;
    friend auto operator<=>(const TCodePosition &a, const TCodePosition &b)
    {
        return a.Line != b.Line ? a.Line <=> b.Line : a.Column <=> b.Column;
    }
};

// Editing commands the completion pop-up hands to the editor, carried out
// as if their keys were pressed (a typed character runs the editor's own
// key handling).
enum class TCodeEditorCommand { MoveLeft, MoveRight, SelectLeft, SelectRight, DeleteLastChar, DeleteChar, Char, Tab };

// What an editor reports to completion while it is the active one.
class TCodeEditorHooks {
public:
    virtual ~TCodeEditorHooks() = default;
    // A key before the editor handles it; true takes it from the editor.
    virtual bool KeyDown(int key, Qt::KeyboardModifiers modifiers, const QString &text) = 0;
    // The editor has carried out a typed character.
    virtual void CharTyped(QChar ch) = 0;
    // A key or mouse button was released in the editor.
    virtual void KeyOrMouseUp() = 0;
    // The editor lost the keyboard focus.
    virtual void FocusLost() = 0;
};

class TCodeEditor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The whole text; any line breaks.
    virtual QString Text() const = 0;
    // The same as UTF-8, read-only and shared: consumers on other threads
    // (the parser, the syntax check) take one copy between them instead of
    // one each, and decode it there rather than on the main thread.
    virtual std::shared_ptr<const QByteArray> TextUtf8() const
    {
        return std::make_shared<const QByteArray>(Text().toUtf8());
    }
    virtual int LineCount() const = 0;
    virtual QString LineText(int line) const = 0;

    virtual TCodePosition Caret() const = 0;
    virtual void SetCaret(TCodePosition position) = 0;
    // Shows the line centred with the caret at its start.
    virtual void GotoLineAndCenter(int line) = 0;
    // Inserts the text at the position (its breaks become the document's).
    virtual void InsertText(TCodePosition position, const QString &text) = 0;

    // Painting off between begin and end; one undo step between begin and
    // end of an undo block; both nest.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void BeginUndoBlock() = 0;
    virtual void EndUndoBlock() = 0;
    virtual void AddGroupBreak() = 0;

    // ---- completion. The defaults suit an editor without web colouring.
    // The highlighter colouring the editor (copied, never lexed with), and
    // its lines with the range each starts in (0-based lines there).
    virtual const kx::lexer::TWebLexBase *WebHighlighter() const { return nullptr; }
    virtual kx::lexer::TWebLexLineSource *WebLines() { return nullptr; }
    virtual bool HasSelection() const { return false; }
    // Drops the selection, the caret stays.
    virtual void ClearSelection() {}
    // Selects count characters of the caret's line from the caret on.
    virtual void SelectFromCaret(int count) { Q_UNUSED(count); }
    // Replaces the selection (inserts at the caret without one); the caret
    // ends after the new text.
    virtual void ReplaceSelection(const QString &text);
    // The caret as a character index, every line break counting two.
    virtual int CaretIndex() const;
    virtual void SetCaretIndex(int index);
    virtual bool ReadOnly() const { return false; }
    virtual bool HasFocus() const { return true; }
    virtual void RunCommand(TCodeEditorCommand command, QChar ch = {}) { Q_UNUSED(command); Q_UNUSED(ch); }
    // Hooks on while the editor is the active one (nullptr: off).
    virtual void SetHooks(TCodeEditorHooks *hooks) { Q_UNUSED(hooks); }
};
