#include "library/tasks/ui/inlineview.h"

#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "library/tasks/ui/tasklists.h"
#include "platform/commands/commandregistry.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

namespace kx::tasks {

TInlineItemsView::TInlineItemsView(TTaskLists &lists, Kind kind, QWidget *parent)
    : QTreeWidget(parent)
    , m_lists(lists)
    , m_kind(kind)
{
    setObjectName(kind == Kind::Todo ? QStringLiteral("vstTodoItems") : QStringLiteral("vstBugItems"));
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Position"), QStringLiteral("Description")});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(true);
    setColumnWidth(0, 100);
    // Row lines stand in for the grid.
    setAlternatingRowColors(true);
    // Fires for keyboard moves as well as clicks, so arrowing through the list selects each
    // comment in the editor.
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] {
        SelectionChanged();
        FocusDocument();
    });
    connect(&m_lists, &TTaskLists::inlineItemsChanged, this, &TInlineItemsView::Refill);
    Refill();
}

void TInlineItemsView::Refill()
{
    // Blocks signals so that clear() and the new rows do not fire currentItemChanged and select
    // items in the editor during the rebuild.
    const QSignalBlocker blocker(this);
    clear();
    const QList<TInlineItem> &items = m_kind == Kind::Todo ? m_lists.InlineTodo() : m_lists.InlineBug();
    QList<QTreeWidgetItem *> rows;
    for (const TInlineItem &item : items) {
        auto *row = new QTreeWidgetItem({InlinePositionText(item), InlineDescription(item.Text)});
        // Role layout read back by ItemAt: UserRole holds the line, UserRole + 1 the column, and
        // UserRole + 2 the full text.
        row->setData(0, Qt::UserRole, item.Line);
        row->setData(0, Qt::UserRole + 1, item.Column);
        row->setData(0, Qt::UserRole + 2, item.Text);
        rows << row;
    }
    addTopLevelItems(rows);
}

TInlineItem TInlineItemsView::ItemAt(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    // A row out of range gives a default-constructed item.
    if (!item)
        return {};
    return {item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toInt(),
            item->data(0, Qt::UserRole + 2).toString()};
}

void TInlineItemsView::SelectionChanged()
{
    QTreeWidgetItem *item = currentItem();
    // Nothing is selected in an editor when no document is active.
    if (!item || !m_lists.Services().ActiveDocument())
        return;
    m_lists.SelectInlineItem(ItemAt(indexOfTopLevelItem(item)));
}

void TInlineItemsView::FocusDocument()
{
    // Does nothing when no document is active.
    if (TMainChildForm *form = m_lists.Services().ActiveDocument())
        m_lists.Services().ActivateDocument(form);
}

void TInlineItemsView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        FocusDocument();
        // Returns without passing Enter to the tree, so the tree's default Enter handling is
        // skipped.
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TInlineItemsView::contextMenuEvent(QContextMenuEvent *event)
{
    // popup_insidetodo / popup_insidebug: the document window's own items.
    QMenu menu(this);
    menu.setObjectName(m_kind == Kind::Todo ? QStringLiteral("popup_insidetodo") : QStringLiteral("popup_insidebug"));
    const bool todo = m_kind == Kind::Todo;
    const struct {
        QString caption;
        QString command;
    } items[] = {
        {todo ? QStringLiteral("New Inline Todo Item #PHP...") : QStringLiteral("New Inline Bug Item #PHP..."),
         todo ? QStringLiteral("aTodoPHP") : QStringLiteral("aBugPHP")},
        {todo ? QStringLiteral("New Inline Todo Item #HTML...") : QStringLiteral("New Inline Bug Item #HTML..."),
         todo ? QStringLiteral("aTodoHTML") : QStringLiteral("aBugHTML")},
    };
    TCommandRegistry &registry = m_lists.Services().Commands();
    const bool document = m_lists.Services().ActiveDocument() != nullptr;
    for (const auto &item : items) {
        QAction *action = menu.addAction(item.caption);
        const TCommand *command = registry.Find(item.command);
        // An item is disabled when no document is open, when the id is not registered, or when the
        // command has no handler.
        action->setEnabled(document && command && command->HasHandler());
        // Triggers by id, so the registry looks up the command at the moment of the click.
        connect(action, &QAction::triggered, this, [&registry, id = item.command] { registry.Trigger(id); });
    }
    menu.exec(event->globalPos());
}

}  // namespace kx::tasks
