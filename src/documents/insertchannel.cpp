/*
 * Carries out the insert commands on a TEditMemo. Each public function opens a TEditorUndoBlock
 * and keeps the selection in that undo step before it changes any text, then scrolls the caret
 * into view. Templates and wrapping texts are first given CR LF line breaks, so their lengths
 * match the caret index steps used to place the caret and the selection afterwards. The selection
 * text that goes into a template is trimmed first.
 */
#include "documents/insertchannel.h"

#include "documents/editmemo.h"

namespace {

// CR LF throughout, so a text's length is what it moves the caret index by.
QString withCrLf(const QString& text) {
  // A text with neither CR nor LF is returned unchanged and never copied character by character.
  if (!text.contains(u'\n') && !text.contains(u'\r'))
    return text;
  QString out;
  out.reserve(text.size() + 16);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A lone CR, a CR LF pair and a lone LF each become exactly one CR LF, so "a\rb\nc\r\nd" comes
    // out as "a\r\nb\r\nc\r\nd".
    if (c == u'\r') {
      out += QStringLiteral("\r\n");
      if (i + 1 < text.size() && text[i + 1] == u'\n')
        ++i;
    } else if (c == u'\n') {
      out += QStringLiteral("\r\n");
    } else {
      out += c;
    }
  }
  return out;
}

// Without the characters below code 33 at both ends.
QString trimmedSelection(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  // Blanks, tabs, line breaks and other control characters are stripped from both ends; "
  // x\t\r\n" gives "x", and an all-blank text gives an empty string.
  while (start < end && text[start].unicode() < 33)
    ++start;
  while (end > start && text[end - 1].unicode() < 33)
    --end;
  return text.mid(start, end - start);
}

}  // namespace

void WrapSelectionIn(TEditMemo& editor, const QString& opening, const QString& closing) {
  const QString open = withCrLf(opening);
  const QString close = withCrLf(closing);
  TEditorUndoBlock undo(editor);
  editor.keepSelectionInUndo();
  if (editor.selAvail()) {
    const int a = editor.selStart();
    // The closing text goes after the selection, which has moved right by the opening text's
    // length. With a selection 10..15 and opening "<b>", b is 18, and the new selection is 13..18.
    const int b = editor.selEnd() + int(open.size());
    editor.setCaretIndex(a);
    editor.insertText(open);
    editor.setCaretIndex(b);
    editor.insertText(close);
    editor.setSelection(a + int(open.size()), b);
  } else {
    const int caret = editor.caretIndex();
    editor.insertText(open + close);
    // Without a selection both texts go in at once and the caret lands between them. For example,
    // caret 7 with opening "<b>" gives a caret of 10.
    editor.setCaretIndex(caret + int(open.size()));
  }
  editor.ensureCaretVisible();
}

TMarkerExpansion ExpandCaretMarker(const QString& text, const QString& selection, QChar marker) {
  // One pass over the template: a marker inside the selection is text.
  const QString insert = withCrLf(trimmedSelection(selection));
  const QString source = withCrLf(text);
  TMarkerExpansion result;
  result.text.reserve(source.size() + insert.size());
  int firstMarker = -1;
  for (const QChar c : source) {
    if (c != marker) {
      result.text += c;
      continue;
    }
    if (firstMarker < 0)
      firstMarker = int(result.text.size());
    result.text += insert;
  }
  // A template with no marker gets the selection appended at its end.
  if (firstMarker < 0)
    result.text += insert;
  // The caret goes to the first marker only when that marker dropped out with nothing in its
  // place; otherwise it goes to the end. Template "f(|)" with selection "x" gives "f(x)" and
  // offset 4; with no selection it gives "f()" and offset 2.
  result.caretOffset = insert.isEmpty() && firstMarker >= 0 ? firstMarker : int(result.text.size());
  return result;
}

void InsertWithCaretMarkerIn(TEditMemo& editor, const QString& text, QChar marker) {
  const TMarkerExpansion expansion = ExpandCaretMarker(text, editor.selText(), marker);
  TEditorUndoBlock undo(editor);
  editor.keepSelectionInUndo();
  const int start = editor.selStart();
  editor.insertText(expansion.text);
  // The offset counts from the selection start, because insertText replaces the selection there.
  editor.setCaretIndex(start + expansion.caretOffset);
  editor.ensureCaretVisible();
}

void InsertTextIn(TEditMemo& editor, const QString& text) {
  if (text.isEmpty())
    return;
  TEditorUndoBlock undo(editor);
  editor.keepSelectionInUndo();
  editor.insertText(text);
  editor.ensureCaretVisible();
}
