#pragma once

#include "documents/autocorrect.h"
#include "documents/codetemplates.h"
#include "documents/highlighterchoice.h"
#include "documents/textdocument.h"

#include <QString>

// What a document window takes from the program's settings: a plain value
// that the main window fills and hands to every window (actUpdate).
struct TDocumentSettings {
  // Loading and saving.
  TCodecOptions codec;
  TNewDocumentDefaults newDocument;

  // Editor.
  bool showGutter = true;
  int rightEdge = 0;
  int extraLineSpacing = 0;
  int maxUndo = 1024;
  bool wantTabs = true;
  int tabWidth = 4;
  bool tabsToSpaces = false;
  bool dragDrop = true;
  bool autoIndent = true;
  bool groupUndo = true;
  bool scrollPastEol = false;
  bool showSpecialChars = false;
  bool wordWrap = true;
  // Colours as 0xRRGGBB.
  quint32 background = 0xFFFFFF;
  quint32 activeLineColor = 0xFFFFE1;
  quint32 edgeColor = 0x808080;
  quint32 gutterColor = 0xF8F8F8;
  quint32 intelligentHighlighterColor = 0xCFCFCF;
  QString fontName = QStringLiteral("Courier New");
  int fontSize = 10;
  QString gutterFontName = QStringLiteral("Courier New");
  int gutterFontSize = 8;
  int insertCaret = 3;     // 0 block, 1 half block, 2 horizontal line, 3 vertical line
  int overwriteCaret = 0;
  int selectionMode = 2;   // 0 column, 1 line, 2 normal
  // One indent unit when tabs are kept: the program's indentation text
  // ("tab.dat"), empty when it has none.
  QString indentText;

  // Marks and the gutter.
  enum class TGutterClick { Bookmark, Line, None, BookmarkManager };
  TGutterClick gutterClick = TGutterClick::Bookmark;
  quint32 bookmarkLineColor = 0x9BCDFF;
  bool markResults = false;               // colour the lines of Find All results
  quint32 resultLineColor = 0xFFFF00;

  // Matching brackets and tags, brace indentation and automatic closing.
  bool highlightBrackets = true;
  enum class TBracketStyle { None, Normal, Bold, Underline, BoldUnderline };
  TBracketStyle bracketStyle = TBracketStyle::Normal;
  quint32 bracketColor = 0xC0FFC0;
  quint32 bracketUnmatchedColor = 0xFFC0C0;
  bool matchIfElse = false;
  bool autoIndentBrackets = true;
  bool autoCloseTags = true;
  bool autoCloseBrackets = true;
  bool autoCloseBraces = true;            // {}
  bool autoCloseParentheses = true;       // ()
  bool autoCloseSquareBrackets = true;    // []
  bool autoCloseDoubleQuotes = true;
  bool autoCloseSingleQuotes = true;

  // Highlighters.
  TFileFilters fileFilters;
  bool intelligentHighlighter = true;
  bool inactiveCodeColour = true;
  QString phpVersion = QStringLiteral("PHP 5");
  QString htmlVersion = QStringLiteral("HTML 4.01 Transitional");
  QString cssVersion = QStringLiteral("CSS 2");
  bool xhtml = false;           // the HTML version is an XHTML one
  QString phpIniPath;           // the interpreter's configured configuration file

  // The PHP error mark of the live syntax check.
  bool phpErrorMark = true;       // colour the error line
  bool phpErrorSilent = false;    // no visible mark and no hint, only the label
  int phpErrorHintDelay = 0;      // ms before the hint opens (0: 10 ms)
  quint32 phpErrorColor = 0xFFC0C0;

  // Status and change check.
  bool showFullPath = true;     // the caption shows the full path
  bool detectOutsideChanges = false;

  // The user's lists: auto-correction while typing, and the templates of
  // the Ctrl+J expander (the auto-completion list).
  TAutoCorrectOptions autoCorrect;
  TAutoCorrectList autoCorrectItems;
  TCodeTemplateList codeTemplates;
};
