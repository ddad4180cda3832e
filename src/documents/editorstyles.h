#pragma once
// What an editor shows, for printing and exporting: its text (or the
// selected part) with the style of every character, read from the
// control's style bytes, and the look the editor gives each style now.

#include "documents/exporters.h"

class QsciScintillaBase;

// Styles the text first where the lexer has not reached yet.
TStyledText StyledTextOf(QsciScintillaBase* editor, bool selectionOnly = false);

// The same text and styles as the control's cells (byte, style byte), UTF-8.
QByteArray StyledCells(const TStyledText& text, bool withStyles = true);
