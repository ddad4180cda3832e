/*
 * Holds the Edit-menu text routines and the editor-side versions that apply them to a TEditMemo.
 * Text routines split and join on "\r\n". Editor routines open a TEditorUpdateGuard and a
 * TEditorUndoBlock, call keepSelectionInUndo, and make their edits. They close the block and only
 * then call addGroupBreak. Multi-line edits run from the last line up, so the indexes and
 * coordinates taken before the first edit still fit the lines above. ReplaceChanged narrows a
 * replacement to the characters that differ on each line.
 */
#include "documents/editcommands.h"

#include "documents/editmemo.h"
#include "documents/insertchannel.h"


namespace {

// The only break these routines split on or insert; a lone "\n" stays inside a line.
const QString kBreak = QStringLiteral("\r\n");

// Every code up to 32 counts as blank, so tabs and control characters do too, not just spaces.
bool isBlank(QChar c) { return c.unicode() <= 32; }

// The index of the start of each line of `text` (breaks "\r\n").
QList<int> lineStarts(const QStringList& lines) {
  // Each start is the previous start plus the line's length plus 2 for "\r\n": lines "ab" and "c"
  // start at 0 and 4.
  QList<int> starts;
  int at = 0;
  for (const QString& line : lines) {
    starts << at;
    at += int(line.size()) + 2;
  }
  return starts;
}

// Each line of the range it covers, for edits made from the last line up.
struct TRangeLines {
  // Lines and columns are 1-based, as in TBufferCoord.
  int first = 1;          // editor line of the range's first line
  int firstColumn = 1;    // where the range starts on it
  QStringList lines;
  bool endsWithBreak = false;
};

TRangeLines selectionLines(TEditMemo& editor) {
  TRangeLines r;
  const TBufferCoord start = editor.charIndexToRowCol(editor.selStart());
  r.first = start.line;
  r.firstColumn = start.column;
  r.lines = SelectionLines(editor.selText(), &r.endsWithBreak);
  return r;
}

TBufferCoord lineCoord(const TRangeLines& r, int i) {
  return {i == 0 ? r.firstColumn : 1, r.first + i};
}

// An empty or reversed range changes nothing, so callers may pass a count of 0.
void deleteRange(TEditMemo& editor, int start, int end) {
  if (end <= start)
    return;
  editor.setSelection(start, end);
  editor.setSelText(QString());
}

}  // namespace

// ---------------------------------------------------------------- case

QString UpperCaseText(const QString& text) { return text.toUpper(); }

QString LowerCaseText(const QString& text) { return text.toLower(); }

QString CapitalizeText(const QString& text) {
  // Lowered first and walked as UCS-4, so a letter outside the BMP is one character. "hello WORLD"
  // gives "Hello World" and "a-b" gives "A-B".
  const QList<uint> lowered = text.toLower().toUcs4();
  QString out;
  out.reserve(text.size());
  // Whether the character before goes on with a word: a letter, a mark that
  // combines with one, or an apostrophe ("don't" stays one word).
  bool goesOn = false;
  for (const uint c : lowered) {
    const char32_t shown = QChar::isLetter(c) && !goesOn ? QChar::toTitleCase(char32_t(c)) : char32_t(c);
    out += QString::fromUcs4(&shown, 1);
    // A mark continues a word only when the character before it did; after an apostrophe the next
    // letter is not capitalised.
    goesOn = QChar::isLetter(c) || (goesOn && QChar::isMark(c)) || c == U'\'' || c == U'\u2019';
  }
  return out;
}

// ---------------------------------------------------------------- comments and lines

QStringList SelectionLines(const QString& text, bool* endsWithBreak) {
  // "a\r\nb\r\n" gives "a" and "b" with trailing true; "\r\n" alone gives one empty line. A single
  // line never counts as trailing, so "" stays one empty line.
  QStringList lines = text.split(kBreak);
  const bool trailing = lines.size() > 1 && lines.last().isEmpty();
  if (trailing)
    lines.removeLast();
  if (endsWithBreak)
    *endsWithBreak = trailing;
  return lines;
}

QString CommentLinesText(const QString& text) {
  bool trailing = false;
  QStringList lines = SelectionLines(text, &trailing);
  for (QString& line : lines)
    line.prepend(QStringLiteral("//"));
  // A selection of whole lines keeps its last break, so the line after it
  // stays a line of its own.
  return lines.join(kBreak) + (trailing ? kBreak : QString());
}

QString CommentBlockText(const QString& text) {
  bool trailing = false;
  const QStringList lines = SelectionLines(text, &trailing);
  QString out = QStringLiteral("/**") + kBreak;
  for (const QString& line : lines)
    out += (line.isEmpty() ? QString() : QStringLiteral("* ") + line) + kBreak;
  out += QStringLiteral("*/");
  return out + (trailing ? kBreak : QString());
}

QString UncommentText(const QString& text) {
  // Split without SelectionLines, so a final break survives the join. Only the first "//" after
  // the blanks goes, so "////a" becomes "//a".
  QStringList lines = text.split(kBreak);
  for (QString& line : lines) {
    qsizetype at = 0;
    while (at < line.size() && isBlank(line[at]))
      ++at;
    if (line.mid(at, 2) == QLatin1String("//"))
      line.remove(at, 2);
  }
  return lines.join(kBreak);
}

// A dropped line takes its break with it: "a\r\n  \r\nb" becomes "a\r\nb".
QString RemoveEmptyLinesText(const QString& text) {
  QStringList kept;
  for (const QString& line : text.split(kBreak)) {
    const bool empty = std::all_of(line.begin(), line.end(), isBlank);
    if (!empty)
      kept << line;
  }
  return kept.join(kBreak);
}

// ---------------------------------------------------------------- file name at the caret

bool IsFileNameChar(QChar c) {
  // The range '-' to ':' covers '-', '.', '/', the digits and ':'. Spaces, quotes and brackets end
  // a name.
  const char16_t u = c.unicode();
  return (u >= u'-' && u <= u':') || (u >= u'A' && u <= u'Z') || u == u'\\' || u == u'_' || (u >= u'a' && u <= u'z') ||
         u == u'Å' || u == u'Æ' || u == u'Ø' || u == u'å' || u == u'æ' || u == u'ø';
}

// On "(a.txt)", column 3 is the '.', the run spreads to columns 2 through 6, and the result is
// "a.txt". Column 1 is '(' and gives an empty string.
QString FileNameAtColumn(const QString& line, int column) {
  const qsizetype at = column - 1;
  if (at < 0 || at >= line.size() || !IsFileNameChar(line[at]))
    return {};
  qsizetype start = at, end = at;
  while (start > 0 && IsFileNameChar(line[start - 1]))
    --start;
  while (end < line.size() && IsFileNameChar(line[end]))
    ++end;
  return line.mid(start, end - start);
}

// ---------------------------------------------------------------- editor routines

void ReplaceChanged(TEditMemo& editor, int start, int end, const QString& text) {
  // Identical text returns before any editor call. A change in the line count replaces the whole
  // range in one step.
  const QString old = editor.text().mid(start, end - start);
  if (old == text)
    return;
  const QStringList before = old.split(kBreak);
  const QStringList after = text.split(kBreak);
  if (before.size() != after.size()) {
    editor.setSelection(start, end);
    editor.setSelText(text);
    return;
  }
  // Line by line from the last, so the earlier indexes stay right.
  const QList<int> starts = lineStarts(before);
  for (qsizetype i = before.size() - 1; i >= 0; --i) {
    const QString& a = before[i];
    const QString& b = after[i];
    if (a == b)
      continue;
    qsizetype prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
      ++prefix;
    // The suffix is capped by what the prefix left, so the two never overlap. "int x" to "int y"
    // gives prefix 4 and suffix 0, and one character is replaced.
    qsizetype suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
      ++suffix;
    // starts[i] is an offset inside the old range, so `start` is added to get a document index.
    const int from = start + starts[i] + int(prefix);
    editor.setSelection(from, from + int(a.size() - prefix - suffix));
    editor.setSelText(b.mid(prefix, b.size() - prefix - suffix));
  }
}

void ConvertSelection(TEditMemo& editor, const std::function<QString(const QString&)>& convert, TCaretAfter caret) {
  if (!editor.selAvail())
    return;
  // Captured before the edit so TCaretAfter::Kept can restore the caret's line and column.
  const TBufferCoord kept = editor.caretXY();
  const int start = editor.selStart();
  const int end = editor.selEnd();
  const QString converted = convert(editor.selText());
  // A caret at the selection's end stays at its end when the text grows
  // ("ß" upper-cased is "SS").
  if (editor.caretIndex() == end && converted.size() != end - start)
    caret = TCaretAfter::AtEnd;
  {
    TEditorUpdateGuard paint(editor);
    TEditorUndoBlock undo(editor);
    editor.keepSelectionInUndo();
    ReplaceChanged(editor, start, end, converted);
    if (caret == TCaretAfter::Kept)
      editor.setCaretXY(kept);
    else
      editor.setCaretIndex(start + int(converted.size()));
  }
  editor.addGroupBreak();
}

void ConvertDocument(TEditMemo& editor, const std::function<QString(const QString&)>& convert) {
  const TBufferCoord kept = editor.caretXY();
  const QString text = editor.text();
  {
    TEditorUpdateGuard paint(editor);
    TEditorUndoBlock undo(editor);
    editor.keepSelectionInUndo();
    // The whole text goes through ReplaceChanged, so unchanged lines are not touched.
    ReplaceChanged(editor, 0, int(text.size()), convert(text));
    editor.setCaretXY(kept);
  }
  editor.addGroupBreak();
}

// Without a selection, "//" goes in through WrapSelectionIn with an empty suffix.
void CommentLines(TEditMemo& editor) {
  if (!editor.selAvail()) {
    WrapSelectionIn(editor, QStringLiteral("//"), QString());
    return;
  }
  const TRangeLines r = selectionLines(editor);
  const int start = editor.selStart();
  const int length = editor.selLength();
  {
    TEditorUpdateGuard paint(editor);
    TEditorUndoBlock undo(editor);
    editor.keepSelectionInUndo();
    for (qsizetype i = r.lines.size() - 1; i >= 0; --i) {
      editor.setCaretXY(lineCoord(r, int(i)));
      editor.insertText(QStringLiteral("//"));
    }
    // Each line gained 2 characters. A 3-line selection at index 10 with length 20 leaves the
    // caret at 36.
    editor.setCaretIndex(start + length + 2 * int(r.lines.size()));
  }
  editor.addGroupBreak();
}

void CommentBlock(TEditMemo& editor, const QString& lineBreak) {
  if (!editor.selAvail()) {
    WrapSelectionIn(editor, QStringLiteral("/**") + lineBreak + QStringLiteral("* "), lineBreak + QStringLiteral("*/"));
    return;
  }
  bool trailing = false;
  // Called only for the trailing flag, which decides where the caret lands.
  SelectionLines(editor.selText(), &trailing);
  const int start = editor.selStart();
  QString block = CommentBlockText(editor.selText());
  {
    TEditorUpdateGuard paint(editor);
    TEditorUndoBlock undo(editor);
    editor.keepSelectionInUndo();
    editor.setSelText(block);
    // The caret after "*/", before a break kept from the selection.
    editor.setCaretIndex(start + int(block.size()) - (trailing ? 2 : 0));
  }
  editor.addGroupBreak();
}

void UncommentLines(TEditMemo& editor) {
  if (!editor.selAvail())
    return;
  // `converted` is used only for its length, which is where the caret goes once the deletions are
  // done.
  const TRangeLines r = selectionLines(editor);
  const int start = editor.selStart();
  const QString converted = UncommentText(editor.selText());
  {
    TEditorUpdateGuard paint(editor);
    TEditorUndoBlock undo(editor);
    editor.keepSelectionInUndo();
    for (qsizetype i = r.lines.size() - 1; i >= 0; --i) {
      const QString& line = r.lines[i];
      qsizetype at = 0;
      while (at < line.size() && isBlank(line[at]))
        ++at;
      if (line.mid(at, 2) != QLatin1String("//"))
        continue;
      TBufferCoord coord = lineCoord(r, int(i));
      // Blanks are counted from the line's start in the selection, so on the first line they are
      // offset from the selection's column.
      coord.column += int(at);
      const int from = editor.rowColToCharIndex(coord);
      deleteRange(editor, from, from + 2);
    }
    editor.setCaretIndex(start + int(converted.size()));
  }
  editor.addGroupBreak();
  editor.ensureCaretVisible();
}

// Works on the whole document from a snapshot of its lines. Deleting from the bottom keeps the
// snapshot's line numbers valid for the lines still to check.
void RemoveEmptyLines(TEditMemo& editor) {
  const TBufferCoord kept = editor.caretXY();
  const QStringList lines = editor.lines();
  {
    TEditorUpdateGuard paint(editor);
    TEditorUndoBlock undo(editor);
    for (int line = int(lines.size()); line >= 1; --line) {
      const QString& text = lines[line - 1];
      if (!std::all_of(text.begin(), text.end(), isBlank))
        continue;
      const int count = editor.lineCount();
      // The only line left is emptied, not removed, so the document keeps one line.
      if (count == 1) {
        deleteRange(editor, 0, int(text.size()));  // the one line left stays, emptied
      } else if (line < count) {
        deleteRange(editor, editor.rowColToCharIndex({1, line}), editor.rowColToCharIndex({1, line + 1}));
      } else {
        // The last line is removed together with the break before it. With lines "a" and "", this
        // is from index 1 to index 3.
        const int end = editor.rowColToCharIndex({int(text.size()) + 1, line});
        const int previousEnd = editor.rowColToCharIndex({int(editor.lineText(line - 1).size()) + 1, line - 1});
        deleteRange(editor, previousEnd, end);
      }
    }
    // The column is kept and the line is clamped to the lines that remain.
    editor.setCaretXY({kept.column, qMin(kept.line, editor.lineCount())});
  }
  editor.addGroupBreak();
}

namespace {

// The editor lines a block command works on: the selection's, without a
// last line that the selection only touches at its start.
std::pair<int, int> blockLines(TEditMemo& editor) {
  if (!editor.selAvail())
    return {editor.caretY(), editor.caretY()};
  const TBufferCoord from = editor.charIndexToRowCol(editor.selStart());
  const TBufferCoord to = editor.charIndexToRowCol(editor.selEnd());
  return {from.line, to.column == 1 && to.line > from.line ? to.line - 1 : to.line};
}

}  // namespace

void IndentLines(TEditMemo& editor, const QString& unit) {
  // An empty unit returns before any edit or undo step.
  if (unit.isEmpty())
    return;
  const auto [first, last] = blockLines(editor);
  const bool selection = editor.selAvail();
  const TBufferCoord anchor = editor.charIndexToRowCol(editor.selStart());
  const TBufferCoord caret = editor.charIndexToRowCol(editor.selEnd());
  {
    TEditorUpdateGuard paint(editor);
    TEditorUndoBlock undo(editor);
    editor.keepSelectionInUndo();
    for (int line = last; line >= first; --line) {
      editor.setCaretXY({1, line});
      editor.insertText(unit);
    }
    const int shift = int(unit.size());
    // Only coordinates on indented lines move, by the unit's length. The selection is rebuilt from
    // its start to its end.
    auto moved = [&](TBufferCoord c) {
      return c.line >= first && c.line <= last ? TBufferCoord{c.column + shift, c.line} : c;
    };
    if (selection)
      editor.setSelection(editor.rowColToCharIndex(moved(anchor)), editor.rowColToCharIndex(moved(caret)));
    else
      editor.setCaretXY(moved(caret));
  }
  editor.addGroupBreak();
}

void UnindentLines(TEditMemo& editor, int tabWidth) {
  const auto [first, last] = blockLines(editor);
  const bool selection = editor.selAvail();
  const TBufferCoord anchor = editor.charIndexToRowCol(editor.selStart());
  const TBufferCoord caret = editor.charIndexToRowCol(editor.selEnd());
  // One entry per line, at index line - first, so the caret and anchor can be moved back by what
  // their own line lost.
  QList<int> removed(last - first + 1, 0);
  {
    TEditorUpdateGuard paint(editor);
    TEditorUndoBlock undo(editor);
    editor.keepSelectionInUndo();
    for (int line = last; line >= first; --line) {
      const QString text = editor.lineText(line);
      int count = 0;
      // A leading tab removes one tab. Otherwise up to tabWidth spaces go, and at least one even
      // when tabWidth is 0 or less; with tabWidth 4, six spaces lose four.
      if (text.startsWith(QLatin1Char('\t')))
        count = 1;
      else
        while (count < qMax(1, tabWidth) && count < text.size() && text[count] == QLatin1Char(' '))
          ++count;
      removed[line - first] = count;
      const int from = editor.rowColToCharIndex({1, line});
      deleteRange(editor, from, from + count);
    }
    auto moved = [&](TBufferCoord c) {
      if (c.line < first || c.line > last)
        return c;
      // The column moves back by what its line lost but never goes below 1, so a caret inside the
      // removed indent lands at column 1.
      return TBufferCoord{qMax(1, c.column - removed[c.line - first]), c.line};
    };
    if (selection)
      editor.setSelection(editor.rowColToCharIndex(moved(anchor)), editor.rowColToCharIndex(moved(caret)));
    else
      editor.setCaretXY(moved(caret));
  }
  editor.addGroupBreak();
}
