/*
 * Shared widget helpers for the snippet and template pages. FillCategoryTree tags each category
 * node with kGroupImage, and CategoryOfNode accepts only nodes carrying that tag. TEntryListView
 * shows list entries by row index, keeps the selection by index across refills and drags a row as
 * its index under the snippet MIME type. OnEnter installs a key filter, owned by the widget, that
 * turns Return or Enter into a callback.
 */
#include "library/ui/listwidgets.h"

#include "library/newdocumenttree.h"
#include "library/snippets.h"
#include "library/ui/codelibimages.h"
#include "library/ui/libraryservices.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>

namespace kx::library {
namespace {

// Consumes both Return and keypad Enter key presses and runs the action instead, so the widget
// never sees them; every other event passes on unchanged.
class TEnterFilter : public QObject
{
public:
    TEnterFilter(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_action();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

}  // namespace

void FillCategoryTree(QTreeWidget *tree)
{
    // Captions are mapped back to categories by text in CategoryOfNode, so node order only matters
    // to callers that index nodes by position.
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    for (int i = 0; i < kCategoryCount; ++i) {
        auto *node = new QTreeWidgetItem(tree, {CategoryCaption(i)});
        node->setIcon(0, CodeLibImage(kGroupImage));
        // The UserRole tag is how CategoryOfNode tells a category node from any other node.
        node->setData(0, Qt::UserRole, kGroupImage);
    }
}

int CategoryOfNode(const QTreeWidgetItem *node)
{
    if (!node || node->data(0, Qt::UserRole).toInt() != kGroupImage)
        return -1;
    return CategoryOfText(node->text(0));
}

void SetNodeBold(QTreeWidgetItem *node, bool bold)
{
    // currentItemChanged passes null for a missing previous or current item, so null is ignored
    // here.
    if (!node)
        return;
    QFont font = node->font(0);
    font.setBold(bold);
    node->setFont(0, font);
}

void KeepSelectedNodeBold(QTreeWidget *tree)
{
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
                         SetNodeBold(previous, false);
                         SetNodeBold(current, true);
                     });
}

TEntryListView::TEntryListView(bool showContent, QWidget *parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    if (showContent) {
        setColumnCount(2);
        setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Content")});
        header()->resizeSection(0, 120);
    } else {
        setColumnCount(1);
        setHeaderHidden(true);
    }
}

void TEntryListView::Fill(const QList<TListEntry> &entries)
{
    // Reselects by index, not by entry. For example, if row 4 was selected and the list now has 3
    // entries, nothing stays selected.
    const int row = SelectedRow();
    clear();
    for (const TListEntry &entry : entries) {
        QString shown = entry.content;
        // Line breaks are flattened so each entry fits one row: "a\r\nb" becomes "a b". The
        // content column is then cut to 200 characters.
        shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        auto *item = new QTreeWidgetItem(this, {entry.name, shown.left(200)});
        item->setToolTip(0, entry.name);
    }
    if (row >= 0 && row < topLevelItemCount())
        SelectRow(row);
}

int TEntryListView::SelectedRow() const
{
    const QList<QTreeWidgetItem *> items = selectedItems();
    return items.isEmpty() ? -1 : indexOfTopLevelItem(items.first());
}

void TEntryListView::SelectRow(int row)
{
    // A negative or out-of-range row clears the selection and selects nothing.
    QTreeWidgetItem *item = row >= 0 ? topLevelItem(row) : nullptr;
    clearSelection();
    if (item) {
        setCurrentItem(item);
        item->setSelected(true);
    }
}

void TEntryListView::SetDraggable(bool draggable)
{
    setDragEnabled(draggable);
    setDragDropMode(draggable ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
    // Copy as the drop action, so a dragged row is never removed from its list.
    setDefaultDropAction(Qt::CopyAction);
}

QMimeData *TEntryListView::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    auto *data = new QMimeData;
    // The payload is only the first item's row index as decimal text: row 2 becomes "2", and no
    // items gives "-1".
    data->setData(QLatin1String(TLibrary::SnippetMimeType()),
                  QByteArray::number(items.isEmpty() ? -1 : indexOfTopLevelItem(items.first())));
    return data;
}

QStringList TEntryListView::mimeTypes() const
{
    return {QLatin1String(TLibrary::SnippetMimeType())};
}

QIcon ToolIcon(const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QLatin1String(themeName), QApplication::style()->standardIcon(fallback));
}

void OnEnter(QWidget *widget, std::function<void()> action)
{
    widget->installEventFilter(new TEnterFilter(widget, std::move(action)));
}

}  // namespace kx::library
