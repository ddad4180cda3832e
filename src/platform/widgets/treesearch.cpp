/*
 * Searches tree items in iterator order, ignoring case. The code-library search picks the start
 * node from the view or the selection, then focuses the tree and scrolls to the match.
 */
#include "platform/widgets/treesearch.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

QTreeWidgetItem *TreeFindNext(QTreeWidget *tree, QTreeWidgetItem *start, const QString &text, bool select)
{
    QTreeWidgetItemIterator it(tree);
    if (start) {
        // If start is not in the tree, the iterator runs to its end and nothing is found.
        while (*it && *it != start)
            ++it;
        if (*it)
            ++it;
    }
    // There is no wrap-around: a match before start is never returned.
    for (; *it; ++it) {
        if ((*it)->text(0).contains(text, Qt::CaseInsensitive)) {
            if (select) {
                tree->setCurrentItem(*it);
                (*it)->setSelected(true);
            }
            return *it;
        }
    }
    return nullptr;
}

bool CodeLibSearch(QTreeWidget *tree, const QString &text, bool again, const std::function<void()> &notFound)
{
    // itemAt(0, 0) is the node at the viewport's top edge; an empty view falls back to the first
    // top-level node.
    QTreeWidgetItem *top = tree->itemAt(0, 0);
    if (!top)
        top = tree->topLevelItem(0);
    QTreeWidgetItem *start = top;
    if (!again) {
        tree->setCurrentItem(tree->topLevelItem(0));
    } else {
        if (!tree->currentItem())
            tree->setCurrentItem(top);
        start = tree->currentItem();
    }
    QTreeWidgetItem *found = TreeFindNext(tree, start, text, true);
    if (found) {
        tree->setFocus();
        tree->scrollToItem(found, QAbstractItemView::PositionAtTop);
        return true;
    }
    if (notFound)
        notFound();
    if (tree->currentItem())
        tree->scrollToItem(tree->currentItem(), QAbstractItemView::PositionAtTop);
    return false;
}
