#include "library/tasks/ui/taskpanels.h"

#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "library/tasks/ui/bugpage.h"
#include "library/tasks/ui/inlineview.h"
#include "library/tasks/ui/tasklists.h"
#include "library/tasks/ui/todopage.h"

#include <algorithm>

namespace kx::tasks {

TTaskPanel::TTaskPanel(TTaskLists &lists, Kind kind, QWidget *parent)
    : QTabWidget(parent)
    , m_lists(lists)
    , m_kind(kind)
{
    const bool todo = kind == Kind::Todo;
    setObjectName(todo ? QStringLiteral("tc_todo") : QStringLiteral("tc_bug"));
    setTabPosition(QTabWidget::South);
    setDocumentMode(true);
    if (todo) {
        m_todo = new TTodoPage(lists, this);
        addTab(m_todo, QStringLiteral("Todo"));
    } else {
        m_bug = new TBugPage(lists, this);
        addTab(m_bug, QStringLiteral("Bug"));
    }
    m_inline = new TInlineItemsView(lists, todo ? TInlineItemsView::Kind::Todo : TInlineItemsView::Kind::Bug, this);
    addTab(m_inline, todo ? QStringLiteral("Inline Todo") : QStringLiteral("Inline Bug"));

    IMainServices &services = lists.Services();
    const QString setting = objectName();
    // The clamp keeps a stray stored value inside the two tabs; for example, 5 becomes 1.
    setCurrentIndex(std::clamp(services.SettingNumber(setting), 0, 1));
    // The stored list's tab stays hidden until a command shows the panel's pages.
    if (todo)
        setTabVisible(0, false);
    connect(this, &QTabWidget::currentChanged, this, [this, &services, setting](int index) {
        // m_ready blocks saving while the constructor adds tabs and sets the index; an index of -1
        // means no tab is selected.
        if (m_ready && index >= 0)
            services.SetSetting(setting, index);
    });
    services.WatchActiveDocument(this, [this](TMainChildForm *form) { UpdateInlineCaption(form); });
    UpdateInlineCaption(services.ActiveDocument());
    m_ready = true;
}

void TTaskPanel::ShowPage(int index)
{
    setTabVisible(0, true);
    setTabVisible(1, true);
    setCurrentIndex(index);
    // Saved explicitly, because selecting the tab that is already current emits no currentChanged.
    m_lists.Services().SetSetting(objectName(), currentIndex());
}

void TTaskPanel::UpdateInlineCaption(TMainChildForm *form)
{
    // A null form leaves the previous caption in place.
    if (!form)
        return;
    const QString prefix = m_kind == Kind::Todo ? QStringLiteral("Inline Todo :: ") : QStringLiteral("Inline Bug :: ");
    setTabText(1, prefix + form->DocumentDisplayName());
}

}  // namespace kx::tasks
