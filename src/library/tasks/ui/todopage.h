#pragma once
// The "Todo" page of the todo panel: the todo list with its toolbar (new,
// delete, open, notes preview, CSV export). Items are edited in place; every
// change is written at once, and so is the column layout.

#include <QPointer>
#include <QWidget>

class QAction;
class QSortFilterProxyModel;
class QTimer;
class QToolButton;
class QTreeView;

namespace kx::tasks {

class TTaskLists;

class TTodoPage : public QWidget {
    Q_OBJECT
public:
    explicit TTodoPage(TTaskLists &lists, QWidget *parent = nullptr);
    ~TTodoPage() override;

    QTreeView *TodoList() const { return m_view; }
    QSortFilterProxyModel *Proxy() const { return m_proxy; }
    // Item rows of the selection, in the model's order.
    QList<int> SelectedItemRows() const;
    void SelectItem(int itemRow);

    // The toolbar's commands.
    void actTodoNew();
    void actTodoDelete();
    void OpenSelected();
    void actTodoPreview();
    void ExportCsv();

    QAction *NewAction = nullptr;
    QAction *DeleteAction = nullptr;
    QAction *OpenAction = nullptr;
    QAction *btn_todo_preview = nullptr;
    QAction *ExportAction = nullptr;
    // The buttons of the actions above: as many columns as the page's
    // height needs, so no button hides behind an overflow mark.
    QWidget *Toolbar() const { return m_toolbar; }

private:
    void ApplyColumns();
    void StoreColumns();
    void ApplyPreviewLayout();

    TTaskLists &m_lists;
    QPointer<TTaskLists> m_listsAlive;
    QWidget *m_toolbar = nullptr;
    QTreeView *m_view = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    QTimer *m_columnsTimer = nullptr;
    bool m_applyingColumns = false;
};

}  // namespace kx::tasks
