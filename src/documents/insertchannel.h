#pragma once
// Putting text into a document's editor for the insert commands: around the
// selection, at a caret marker, or in place of the selection. Texts go in
// exactly as given (no escape is interpreted; their line breaks become the
// document's) and each insertion is one undo step that also brings the
// selection back.

#include <QString>

class TEditMemo;

// The texts around the selection, which stays selected; without one the
// caret ends between them.
void WrapSelectionIn(TEditMemo& editor, const QString& opening, const QString& closing);

// `text` with `marker` standing where the selection goes and where the
// caret ends. The selection, without the blanks and control characters
// around it, replaces every marker (or is appended when there is none); the
// caret then ends after the insertion. Without a selection the markers are
// dropped and the caret ends where the first one stood.
void InsertWithCaretMarkerIn(TEditMemo& editor, const QString& text, QChar marker);

// Replaces the selection (or inserts at the caret) with `text`; the caret
// ends after it. An empty text changes nothing.
void InsertTextIn(TEditMemo& editor, const QString& text);

// The text InsertWithCaretMarkerIn inserts for a template and a selection,
// with its line breaks as CR LF, and where the caret ends in it.
struct TMarkerExpansion {
  QString text;
  int caretOffset = 0;
};
TMarkerExpansion ExpandCaretMarker(const QString& text, const QString& selection, QChar marker);
