#pragma once
// Pieces the snippet and template pages share: the category tree, the list
// of entries (which can be dragged as snippets), bold selected nodes and
// Enter as a double-click.

#include "library/categorylists.h"

#include <QIcon>
#include <QStyle>
#include <QTreeWidget>

#include <functional>

namespace kx::library {

// The 13 category nodes, picture 1 each.
void FillCategoryTree(QTreeWidget *tree);
// The category of a node: its text, when it is a category node; -1 else.
int CategoryOfNode(const QTreeWidgetItem *node);
void SetNodeBold(QTreeWidgetItem *node, bool bold);
// The selected node shows in bold.
void KeepSelectedNodeBold(QTreeWidget *tree);

// Rows "Name" and (when shown) "Content" of a list's entries; row order is
// the list's.
class TEntryListView : public QTreeWidget
{
    Q_OBJECT
public:
    TEntryListView(bool showContent, QWidget *parent = nullptr);
    void Fill(const QList<TListEntry> &entries);
    // -1 when no row is selected.
    int SelectedRow() const;
    void SelectRow(int row);
    // Rows are dragged as snippets (the drop inserts the selected row).
    void SetDraggable(bool draggable);

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;
};

// A toolbar picture of the desktop's theme, or the style's own.
QIcon ToolIcon(const char *themeName, QStyle::StandardPixmap fallback);

// Runs `action` on Enter in the widget.
void OnEnter(QWidget *widget, std::function<void()> action);

}  // namespace kx::library
