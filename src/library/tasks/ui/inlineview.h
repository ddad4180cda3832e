#pragma once
// The inline todo and bug pages: the TODO or BUG comments the code manager
// last reported for the active document, "Line %d : Col %d" and the text.
// Selecting an entry selects the comment in the editor; a double click or
// Enter gives the document the focus.

#include "library/tasks/inlineitems.h"

#include <QTreeWidget>

namespace kx::tasks {

class TTaskLists;

class TInlineItemsView : public QTreeWidget {
    Q_OBJECT
public:
    enum class Kind { Todo, Bug };
    TInlineItemsView(TTaskLists &lists, Kind kind, QWidget *parent = nullptr);

    // Refills from the last report.
    void Refill();
    TInlineItem ItemAt(int row) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void SelectionChanged();
    void FocusDocument();

    TTaskLists &m_lists;
    Kind m_kind;
};

}  // namespace kx::tasks
