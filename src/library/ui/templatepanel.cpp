/*
 * Builds a template page from a category tree and an entry list that share one pop-up of four
 * actions. In the tool-panel place it adds a row of buttons that mirror those actions, plus an
 * Export button, and puts everything in a vertical splitter. On the start page the tree and the
 * list sit side by side, and the tree gets the pop-up too. Choosing a tree node fetches that
 * category's list from the library, listens for its changed signal and refills the view, so
 * changes made elsewhere to the same list appear here as well. The enabled state of the actions is
 * recomputed after each tree or list change.
 */
#include "library/ui/templatepanel.h"

#include "library/categorylists.h"
#include "library/ui/librarydialogs.h"
#include "library/ui/libraryservices.h"
#include "library/ui/listwidgets.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kx::library {

TTemplatePanel::TTemplatePanel(TLibrary &library, Place place, QWidget *parent)
    : QWidget(parent)
    , m_library(library)
    , m_place(place)
{
    const bool tool = place == Place::ToolPanel;
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(tool ? QStringLiteral("NewDocumentPanelTreeview") : QStringLiteral("TemplateTreeview"));
    // SelectCategory looks nodes up by top-level index, so the top-level order this fills in gives
    // the category numbers that SelectCategory accepts.
    FillCategoryTree(m_tree);
    m_list = new TEntryListView(tool, this);
    m_list->setObjectName(tool ? QStringLiteral("ListPanelTemplate") : QStringLiteral("ListTemplate"));
    // A custom policy makes the list emit customContextMenuRequested, which the lambda near the
    // end of the constructor turns into m_popup.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    m_popup = new QMenu(this);
    m_popup->setObjectName(tool ? QStringLiteral("popupTemplates2") : QStringLiteral("PopupTemplates"));
    // The same four actions serve the pop-up and the tool-panel buttons, so enabling or disabling
    // one action changes the menu item and its button together.
    m_new = m_popup->addAction(QStringLiteral("Create a New Template..."), this, &TTemplatePanel::NewClick);
    m_use = m_popup->addAction(QStringLiteral("Template \u00BB New Document"), this, &TTemplatePanel::UseClick);
    m_edit = m_popup->addAction(QStringLiteral("Edit Template..."), this, &TTemplatePanel::EditClick);
    m_delete = m_popup->addAction(QStringLiteral("Delete Template..."), this, &TTemplatePanel::DeleteClick);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(tool ? 2 : 0, tool ? 2 : 0, tool ? 2 : 0, tool ? 2 : 0);
    if (tool) {
        // Each button triggers its action when clicked and copies the action's enabled state
        // whenever the action emits changed, which is how TreeChange and ListChange reach the
        // buttons.
        auto button = [this](QAction *action, const QString &hint, const QIcon &icon) {
            auto *b = new QToolButton(this);
            b->setToolTip(hint);
            b->setIcon(icon);
            b->setAutoRaise(true);
            connect(b, &QToolButton::clicked, action, &QAction::trigger);
            connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
            return b;
        };
        auto *toolbar = new QHBoxLayout;
        toolbar->setContentsMargins(0, 0, 0, 0);
        toolbar->setSpacing(1);
        toolbar->addWidget(button(m_new, QStringLiteral("Create a New Template"), ToolIcon("document-new", QStyle::SP_FileIcon)));
        toolbar->addWidget(button(m_use, QStringLiteral("Template \u00BB New Document"), ToolIcon("go-next", QStyle::SP_ArrowRight)));
        toolbar->addWidget(button(m_edit, QStringLiteral("Edit Template"), ToolIcon("document-properties", QStyle::SP_FileDialogDetailedView)));
        toolbar->addWidget(button(m_delete, QStringLiteral("Delete Template"), ToolIcon("edit-delete", QStyle::SP_TrashIcon)));
        toolbar->addStretch(1);
        m_export = new QToolButton(this);
        m_export->setObjectName(QStringLiteral("TBXButton3"));
        m_export->setText(QStringLiteral("Export to XML"));
        m_export->setToolTip(QStringLiteral("Export to XML"));
        m_export->setAutoRaise(true);
        connect(m_export, &QToolButton::clicked, this, &TTemplatePanel::ExportClick);
        toolbar->addWidget(m_export);

        auto *lower = new QWidget(this);
        auto *lowerLayout = new QVBoxLayout(lower);
        lowerLayout->setContentsMargins(0, 0, 0, 0);
        lowerLayout->setSpacing(1);
        lowerLayout->addLayout(toolbar);
        lowerLayout->addWidget(m_list, 1);
        auto *split = new QSplitter(Qt::Vertical, this);
        split->setObjectName(QStringLiteral("splitTemplates"));
        split->addWidget(m_tree);
        split->addWidget(lower);
        // Initial heights: 150 for the tree and 300 for the toolbar and list below it.
        split->setSizes({150, 300});
        layout->addWidget(split);
    } else {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(m_tree, 1);
        row->addWidget(m_list, 2);
        layout->addLayout(row);
        // Only the start page gives the tree a pop-up; in the tool panel the toolbar offers the
        // same actions.
        m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_tree, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &pos) { m_popup->popup(m_tree->viewport()->mapToGlobal(pos)); });
    }

    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TTemplatePanel::TreeChange);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TTemplatePanel::ListChange);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TTemplatePanel::ListDblClick);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(m_list->viewport()->mapToGlobal(pos)); });
    // Enter on the list behaves like a double-click: it uses the selected template or, on the
    // start page with no row, creates one.
    OnEnter(m_list, [this] { ListDblClick(); });
    // Runs the tree handler once by hand, so the list and the action states match the current node
    // before any signal has fired.
    TreeChange(nullptr, nullptr);
}

void TTemplatePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The start page opens on "General"; its lists are known only once the
    // program has started, so not before the page is first shown.
    if (m_place == Place::StartPage && SelectedCategory() < 0)
        SelectCategory(0);
}

int TTemplatePanel::SelectedCategory() const
{
    // The category number comes from the current tree node; every caller treats a negative value
    // as no category.
    return CategoryOfNode(m_tree->currentItem());
}

int TTemplatePanel::SelectedRow() const
{
    return m_list->SelectedRow();
}

void TTemplatePanel::SelectCategory(int category)
{
    // An index out of range gives a null item, so the call is ignored and the current node stays
    // as it was.
    if (QTreeWidgetItem *node = m_tree->topLevelItem(category))
        m_tree->setCurrentItem(node);
}

void TTemplatePanel::SelectRow(int row)
{
    m_list->SelectRow(row);
}

void TTemplatePanel::TreeChange(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    // The current node is shown in bold: the mark moves from the node being left to the new one.
    SetNodeBold(previous, false);
    LoadList();
    SetNodeBold(current, true);
    const bool category = SelectedCategory() >= 0;
    m_new->setEnabled(category);
    // Refill inside LoadList has already run ListChange; the row actions are then forced off
    // whatever row the refilled view reports, and they come back on when the user picks a row.
    m_use->setEnabled(false);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

void TTemplatePanel::LoadList()
{
    // Drops the old list's connection first; otherwise its changed signal would keep refilling
    // this view with another category's entries.
    if (m_categoryList)
        disconnect(m_categoryList, nullptr, this, nullptr);
    const int category = SelectedCategory();
    // m_categoryList is a QPointer, so if the list object is destroyed it reads as null and each
    // handler below returns early.
    m_categoryList = category >= 0 ? m_library.List(TListKind::Templates, category, this) : nullptr;
    if (m_categoryList)
        connect(m_categoryList, &TCategoryList::changed, this, &TTemplatePanel::Refill);
    Refill();
}

void TTemplatePanel::Refill()
{
    // With no list the view is emptied; ListChange then disables the row actions, because no row
    // is selected.
    m_list->Fill(m_categoryList ? m_categoryList->Entries() : QList<TListEntry>());
    ListChange();
}

void TTemplatePanel::ListChange()
{
    const bool row = SelectedRow() >= 0;
    m_new->setEnabled(SelectedCategory() >= 0);
    m_use->setEnabled(row);
    m_edit->setEnabled(row);
    m_delete->setEnabled(row);
}

void TTemplatePanel::ListDblClick()
{
    // Double-click on a row uses that template; on the start page, a double-click that selects no
    // row opens the New dialog instead.
    if (SelectedRow() >= 0)
        UseClick();
    else if (m_place == Place::StartPage)
        NewClick();
}

void TTemplatePanel::Report(const QString &error)
{
    // An empty error string means the list operation succeeded, so no dialog is shown.
    if (!error.isEmpty())
        LibraryDialogs().error(this, error);
}

void TTemplatePanel::NewClick()
{
    const int category = SelectedCategory();
    if (category < 0 || !m_categoryList)
        return;
    TEntryDialogSetup setup;
    setup.caption = QStringLiteral("Template");
    setup.description = QStringLiteral("Create a new template");
    setup.name = QStringLiteral("Untitled");
    // The body editor takes the syntax of the selected category; a new template's name starts as
    // "Untitled".
    setup.bodySyntax = CategoryBodySyntax(category);
    setup.cursorItemVisible = false;
    if (!LibraryDialogs().editEntry(this, setup))
        return;
    // SelectRow gets whatever row Add writes through the pointer, starting from -1.
    int row = -1;
    Report(m_categoryList->Add({setup.name, setup.body}, &row).error);
    SelectRow(row);
}

void TTemplatePanel::EditClick()
{
    const int row = SelectedRow();
    // The row is also checked against Count, so Entries().at(row) stays in range even if the view
    // and the list disagree.
    if (SelectedCategory() < 0 || !m_categoryList || row < 0 || row >= m_categoryList->Count())
        return;
    const TListEntry entry = m_categoryList->Entries().at(row);
    TEntryDialogSetup setup;
    setup.caption = QStringLiteral("Template");
    setup.description = QStringLiteral("Edit selected template");
    setup.name = entry.name;
    setup.body = entry.content;
    setup.cursorItemVisible = false;
    if (!LibraryDialogs().editEntry(this, setup))
        return;
    int at = -1;
    // Replace reports where the edited entry ends up, so the selection follows at rather than the
    // old row.
    Report(m_categoryList->Replace(row, {setup.name, setup.body}, &at).error);
    SelectRow(at);
}

void TTemplatePanel::DeleteClick()
{
    const int row = SelectedRow();
    if (SelectedCategory() < 0 || !m_categoryList || row < 0)
        return;
    // Nothing is removed unless the user confirms.
    if (!LibraryDialogs().confirm(this, QLatin1String(kDeleteQuestion)))
        return;
    Report(m_categoryList->Remove(row).error);
}

void TTemplatePanel::UseClick()
{
    const int category = SelectedCategory();
    const int row = SelectedRow();
    if (category < 0 || !m_categoryList || row < 0 || row >= m_categoryList->Count())
        return;
    // Only the entry's content goes to the library, together with its category number.
    m_library.UseTemplate(category, m_categoryList->Entries().at(row).content);
}

void TTemplatePanel::ExportClick()
{
    const int category = SelectedCategory();
    if (category < 0 || !m_categoryList)
        return;
    // Saves first, so the exported copy holds the list as it is now; if the save fails, its error
    // is shown and nothing is copied.
    const SaveResult saved = m_categoryList->Save();
    if (!saved.ok) {
        Report(saved.error);
        return;
    }
    ExportListFile(this, m_categoryList->Path(), CategoryFileName(TListKind::Templates, category));
}

}  // namespace kx::library
