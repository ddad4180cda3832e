#pragma once
// The contents of the Todo and Bug dock panels: a tab control ("tc_todo",
// "tc_bug") with the stored list on its first page and the inline list of
// the active document on its second, whose caption names that document.

#include <QTabWidget>

class TMainChildForm;

namespace kx::tasks {

class TBugPage;
class TInlineItemsView;
class TTaskLists;
class TTodoPage;

class TTaskPanel : public QTabWidget {
    Q_OBJECT
public:
    enum class Kind { Todo, Bug };
    TTaskPanel(TTaskLists &lists, Kind kind, QWidget *parent = nullptr);

    Kind PanelKind() const { return m_kind; }
    // Makes both pages' tabs visible and selects one (0 the list, 1 inline).
    void ShowPage(int index);
    // "Inline Todo :: " / "Inline Bug :: " and the document's file name.
    void UpdateInlineCaption(TMainChildForm *form);

    TTodoPage *TodoPage() const { return m_todo; }
    TBugPage *BugPage() const { return m_bug; }
    TInlineItemsView *InlineView() const { return m_inline; }

private:
    TTaskLists &m_lists;
    Kind m_kind;
    TTodoPage *m_todo = nullptr;
    TBugPage *m_bug = nullptr;
    TInlineItemsView *m_inline = nullptr;
    bool m_ready = false;
};

}  // namespace kx::tasks
