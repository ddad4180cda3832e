#pragma once
// The editing commands of the Edit menu and the document pop-up: case,
// Capitalize, comments, indentation, empty lines, special characters and
// the file name at the caret.
// The text routines work on Unicode text; the editor routines change the
// document as one undo step and touch only the characters that change, so
// marks and bookmarks stay on their lines.

#include <QString>
#include <QStringList>

#include <functional>

class TEditMemo;

// ---------------------------------------------------------------- text routines

// Every letter by Unicode's case rules ("Größe" upper-cased is "GRÖSSE").
QString UpperCaseText(const QString& text);
QString LowerCaseText(const QString& text);
// Every letter lowered, then each letter that starts a word put in title
// case; a word starts at the text's start and after anything but a letter
// (with its combining marks) and the apostrophe.
QString CapitalizeText(const QString& text);

// The lines of a selection's text ("\r\n" breaks); a break at its very end
// starts no line of its own. `endsWithBreak` tells whether it had one.
QStringList SelectionLines(const QString& text, bool* endsWithBreak = nullptr);
// "//" before each line.
QString CommentLinesText(const QString& text);
// "/**", the lines as "* " + line (an empty line stays empty), "*/".
QString CommentBlockText(const QString& text);
// The "//" that follows each line's leading blanks removed; the breaks stay.
QString UncommentText(const QString& text);
// Lines that are empty or hold only characters below 33 removed; at least
// one (empty) line is left.
QString RemoveEmptyLinesText(const QString& text);

// The file name at a caret column (1-based) of a line: the run of file-name
// characters through the character at the caret; empty when the caret is
// not on one.
QString FileNameAtColumn(const QString& line, int column);
bool IsFileNameChar(QChar c);

// ---------------------------------------------------------------- editor routines

// Replaces the text from index `start` to `end` by `text` (breaks "\r\n"),
// changing only what differs, line by line where the line count stays.
void ReplaceChanged(TEditMemo& editor, int start, int end, const QString& text);

// A conversion of the selection, or of the whole document. The selection
// variant leaves the caret where it was (case) or after the text
// (Capitalize, entities); the whole-document variant puts the caret back on
// its line and column. One undo step; nothing without a selection.
enum class TCaretAfter { Kept, AtEnd };
void ConvertSelection(TEditMemo& editor, const std::function<QString(const QString&)>& convert, TCaretAfter caret);
void ConvertDocument(TEditMemo& editor, const std::function<QString(const QString&)>& convert);

// "//" before each selected line (the first at the selection's start);
// without a selection "//" at the caret.
void CommentLines(TEditMemo& editor);
// The selection in a "/**" ... "*/" block, or the empty block with the
// caret after "* ".
void CommentBlock(TEditMemo& editor, const QString& lineBreak = QStringLiteral("\r\n"));
// The leading "//" of each selected line removed; nothing without a selection.
void UncommentLines(TEditMemo& editor);
void RemoveEmptyLines(TEditMemo& editor);
// One indent unit before each line of the selection (the caret's line
// without one), or one unit taken from their starts.
void IndentLines(TEditMemo& editor, const QString& unit);
void UnindentLines(TEditMemo& editor, int tabWidth);
