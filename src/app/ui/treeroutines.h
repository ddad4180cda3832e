#pragma once
// Tree and list-view routines of the main window: finding and selecting
// nodes by text, bold nodes, moving and sorting list rows.

#include "platform/widgets/treesearch.h"

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
struct TListSortState;

// The first node, depth first, whose text contains `text` (ignoring case);
// scrolled into view with its parents expanded when `makeVisible`.
QTreeWidgetItem *FindTreeNodeContaining(QTreeWidget *tree, const QString &text, bool makeVisible);
// Expands the tree and selects the next match after its first visible node.
void TreeFindAndSelect(QTreeWidget *tree, const QString &text);
void SetTreeNodeBold(QTreeWidgetItem *node, bool bold);

// Moves row `from` to `to` (indexes taken as 16-bit unsigned, so -1 is past
// the end): a copy goes in at `to` (at the end when `to` is not below the
// row count), then the old row is removed. False when `from` is no row.
bool MoveListItem(QTreeWidget *list, int from, int to);

// Sorts a list view on a click of its column header with the shared state:
// column 0 the captions, column k the k-th column, ignoring case.
void SortListOnColumnClick(QTreeWidget *list, TListSortState &state, int column);

// Opens the file with the desktop's program for it; always true.
bool ShellOpenWithSelf(const QString &path);

