/*
 * Moves a text to a history list's top, dropping its earlier copies.
 */
#include "documents/search/searchstate.h"

void moveToHistoryTop(QStringList& history, const QString& text) {
  if (text.isEmpty())
    return;
  history.removeAll(text);
  history.prepend(text);
}
