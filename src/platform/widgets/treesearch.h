#pragma once
// Finding tree nodes by their text, and the code-library search built on it.

#include <QString>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The first node after `start`, depth first, whose text contains `text`
// (ignoring case), selected when `select`; from the first node when there
// is no start.
QTreeWidgetItem *TreeFindNext(QTreeWidget *tree, QTreeWidgetItem *start, const QString &text, bool select);

// The code-library search: "Search" starts after the top visible node (the
// first node is selected first), "Search again" after the selected one.
// The found node is selected and scrolled to the top. With none, `notFound`
// runs (the caller says kCodeLibNotFound) before the selected node is
// scrolled to the top, and the result is false.
bool CodeLibSearch(QTreeWidget *tree, const QString &text, bool again, const std::function<void()> &notFound = {});
inline const char *const kCodeLibNotFound = "The search string could not be found in the code library!";
