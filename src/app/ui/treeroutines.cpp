/*
 * Helpers that search, select, bold, move and sort items of QTreeWidget trees and lists. They
 * match text in column 0 and reorder top-level rows by taking items out and inserting them again.
 */
#include "app/ui/treeroutines.h"

#include "services/mainroutines.h"
#include "app/ui/shellutils.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace {

bool Contains(const QTreeWidgetItem *item, const QString &text)
{
    return item->text(0).contains(text, Qt::CaseInsensitive);
}

void MakeVisible(QTreeWidget *tree, QTreeWidgetItem *item)
{
    for (QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    tree->scrollToItem(item);
}

} // namespace

QTreeWidgetItem *FindTreeNodeContaining(QTreeWidget *tree, const QString &text, bool makeVisible)
{
    // The iterator walks every item in pre-order, collapsed branches included, so the first match
    // is the topmost in tree order.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (Contains(*it, text)) {
            if (makeVisible)
                MakeVisible(tree, *it);
            return *it;
        }
    }
    return nullptr;
}

void TreeFindAndSelect(QTreeWidget *tree, const QString &text)
{
    tree->expandAll();
    // The search starts at the node now at the top left of the view, or at the first row when the
    // view shows none.
    QTreeWidgetItem *top = tree->itemAt(0, 0);
    if (!top)
        top = tree->topLevelItem(0);
    QTreeWidgetItem *found = TreeFindNext(tree, top, text, true);
    tree->setFocus();
    if (found) {
        tree->scrollToItem(found, QAbstractItemView::PositionAtTop);
        tree->setCurrentItem(found);
    }
}

void SetTreeNodeBold(QTreeWidgetItem *node, bool bold)
{
    if (!node)
        return;
    QFont font = node->font(0);
    font.setBold(bold);
    node->setFont(0, font);
}

bool MoveListItem(QTreeWidget *list, int from, int to)
{
    const int count = list->topLevelItemCount();
    // Casting to quint16 maps -1 to 65535, which is past any normal count. A negative `from`
    // therefore fails, and a negative `to` appends.
    const int source = int(quint16(from));
    if (source >= count)
        return false;
    list->setUpdatesEnabled(false);
    QTreeWidgetItem *copy = list->topLevelItem(source)->clone();
    const int target = int(quint16(to));
    // Example with count 5, from 3, to 1: the copy goes in at 1, the old row moves to 4, and row 4
    // is removed. With from 1, to 3: the copy goes in at 3, row 1 is removed, and the copy ends up
    // at 2.
    list->insertTopLevelItem(std::min(target, count), copy);
    // The old row moved down by one when the copy went in before it.
    delete list->takeTopLevelItem(target <= source ? source + 1 : source);
    list->setUpdatesEnabled(true);
    return true;
}

void SortListOnColumnClick(QTreeWidget *list, TListSortState &state, int column)
{
    state.Click(column);
    QList<QTreeWidgetItem *> rows;
    // All rows are taken out, sorted stably so rows with equal text keep their order, and added
    // back. Click has already updated the sort state that Compare uses.
    while (list->topLevelItemCount() > 0)
        rows.append(list->takeTopLevelItem(0));
    std::stable_sort(rows.begin(), rows.end(), [&state, column](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return state.Compare(a->text(column), b->text(column)) < 0;
    });
    list->addTopLevelItems(rows);
}

bool ShellOpenWithSelf(const QString &path)
{
    // The result of ShellOpen is not passed on, so a refused or failed open still returns true.
    ShellOpen(path);
    return true;
}

