#pragma once
// What the last search was: one record for the whole program, shared by the
// search and replace dialogs, the document windows, the search toolbar and
// Find in Files.

#include "documents/search/textsearch.h"

#include <QString>
#include <QStringList>

inline constexpr int kReplaceHistoryLimit = 10;

struct TSearchState {
  bool Backwards = false;
  bool CaseSensitive = false;
  bool FromCaret = false;
  bool SelectedOnly = false;
  bool WholeWords = false;
  bool RegularExpression = false;
  QString SearchText;
  QString ReplaceText;
  QStringList ReplaceHistory;  // newest first, at most kReplaceHistoryLimit

  TSearchOptions options() const { return {CaseSensitive, WholeWords, RegularExpression}; }
};

// Puts a text at the top of a history list: inserted, or moved up when it
// is listed already. An empty text changes nothing.
void moveToHistoryTop(QStringList& history, const QString& text);

// The options of the document searches: what the dialogs, the toolbar and
// the menu's "Search Again" ask a document window to do.
struct TDocumentSearchRequest {
  QString text;
  QString replaceText;
  TSearchOptions options;
  bool backwards = false;
  bool selectedOnly = false;
  bool entireScope = false;  // from the start (backwards: the end), not the caret
  bool replace = false;      // a replace run with a confirmation for each hit
};
