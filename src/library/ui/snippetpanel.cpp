/*
 * The "Code Snippets" tool page. A category tree sits above the selected category's snippet list,
 * with a toolbar and a context menu for new, edit, delete, insert and export. Choosing a category
 * loads its TCategoryList through TLibrary into m_list and connects that list's changed signal to
 * Refill. Every later action works on m_list, using the row selected in the view. Button enabled
 * states follow the category and row selection, and they are cleared when the last document
 * closes. Edits go through LibraryDialogs, and insertion goes through TLibrary::InsertSnippet.
 */
#include "library/ui/snippetpanel.h"

#include "documents/mainservices.h"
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

TSnippetPanel::TSnippetPanel(TLibrary &library, QWidget *parent)
    : QWidget(parent)
    , m_library(library)
{
    ListSnippetCatagories = new QTreeWidget(this);
    ListSnippetCatagories->setObjectName(QStringLiteral("ListSnippetCatagories"));
    FillCategoryTree(ListSnippetCatagories);

    // The view shows a content column and can be dragged, so rows can be dropped onto editors as
    // snippets.
    auto *list = new TEntryListView(true, this);
    list->setObjectName(QStringLiteral("ListSnippet"));
    list->SetDraggable(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    ListSnippet = list;

    auto button = [this](const char *name, const QString &hint, const QIcon &icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setIcon(icon);
        b->setAutoRaise(true);
        return b;
    };
    btn_snippetNew = button("btn_snippetNew", QStringLiteral("Create a new snippet"), ToolIcon("document-new", QStyle::SP_FileIcon));
    btn_snippetEdit = button("btn_snippetEdit", QStringLiteral("Edit snippet"), ToolIcon("document-properties", QStyle::SP_FileDialogDetailedView));
    btn_snippetDelete = button("btn_snippetDelete", QStringLiteral("Delete snippet"), ToolIcon("edit-delete", QStyle::SP_TrashIcon));
    btn_snippetInsert = button("btn_snippetInsert", QStringLiteral("Snippet \u00BB Document"), ToolIcon("go-next", QStyle::SP_ArrowRight));
    TBXButton1 = button("TBXButton1", QStringLiteral("Export to XML"), ToolIcon("document-save-as", QStyle::SP_DialogSaveButton));
    TBXButton1->setText(QStringLiteral("Export to XML"));
    TBXButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setSpacing(1);
    for (QToolButton *b : {btn_snippetNew, btn_snippetEdit, btn_snippetDelete, btn_snippetInsert})
        toolbar->addWidget(b);
    toolbar->addStretch(1);
    toolbar->addWidget(TBXButton1);

    auto *lower = new QWidget(this);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(1);
    lowerLayout->addLayout(toolbar);
    lowerLayout->addWidget(ListSnippet, 1);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splitSnippets"));
    split->addWidget(ListSnippetCatagories);
    split->addWidget(lower);
    // Initial heights: 127 pixels for the category tree and 300 for the list part.
    split->setSizes({127, 300});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(split);

    popupSnippet = new QMenu(this);
    popupSnippet->setObjectName(QStringLiteral("popupSnippet"));
    m_popupNew = popupSnippet->addAction(QStringLiteral("Create a New Snippet..."), this,
                                         &TSnippetPanel::btn_snippetNewClick);
    m_popupEdit = popupSnippet->addAction(QStringLiteral("Edit Snippet..."), this,
                                          &TSnippetPanel::btn_snippetEditClick);
    m_popupDelete = popupSnippet->addAction(QStringLiteral("Delete Snippet..."), this,
                                            &TSnippetPanel::btn_snippetDeleteClick);
    popupSnippet->addSeparator();
    m_popupInsert = popupSnippet->addAction(QStringLiteral("Snippet \u00BB Document"), this,
                                            &TSnippetPanel::btn_snippetInsertClick);

    connect(btn_snippetNew, &QToolButton::clicked, this, &TSnippetPanel::btn_snippetNewClick);
    connect(btn_snippetEdit, &QToolButton::clicked, this, &TSnippetPanel::btn_snippetEditClick);
    connect(btn_snippetDelete, &QToolButton::clicked, this, &TSnippetPanel::btn_snippetDeleteClick);
    connect(btn_snippetInsert, &QToolButton::clicked, this, &TSnippetPanel::btn_snippetInsertClick);
    connect(TBXButton1, &QToolButton::clicked, this, &TSnippetPanel::ExportClick);
    connect(ListSnippetCatagories, &QTreeWidget::currentItemChanged, this, &TSnippetPanel::CategoryChange);
    connect(ListSnippet, &QTreeWidget::itemSelectionChanged, this, &TSnippetPanel::ListSnippetChange);
    connect(ListSnippet, &QTreeWidget::itemDoubleClicked, this, &TSnippetPanel::btn_snippetInsertClick);
    connect(ListSnippet, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        popupSnippetPopup();
        popupSnippet->popup(ListSnippet->viewport()->mapToGlobal(pos));
    });
    OnEnter(ListSnippet, [this] { btn_snippetInsertClick(); });
    // The tree starts with no current node, so this call sets the empty state: no list, an empty
    // view, and every button disabled, New included.
    CategoryChange(nullptr, nullptr);
    // Once the last document is closed there is nothing to insert into
    // until a snippet is chosen again.
    m_library.Services().WatchActiveDocument(this, [this](TMainChildForm *form) {
        if (form)
            return;
        // New stays as it is, because creating a snippet needs a category, not a document.
        for (QToolButton *b : {btn_snippetEdit, btn_snippetInsert, btn_snippetDelete})
            b->setEnabled(false);
    });
}

int TSnippetPanel::SelectedCategory() const
{
    return CategoryOfNode(ListSnippetCatagories->currentItem());
}

int TSnippetPanel::SelectedRow() const
{
    // The cast holds because the constructor stores a TEntryListView in ListSnippet.
    return static_cast<TEntryListView *>(ListSnippet)->SelectedRow();
}

void TSnippetPanel::SelectRow(int row)
{
    static_cast<TEntryListView *>(ListSnippet)->SelectRow(row);
}

void TSnippetPanel::SelectCategory(int category)
{
    // Categories are indexed by top-level position, which is the order FillCategoryTree created
    // them in; an out-of-range index is ignored.
    if (QTreeWidgetItem *node = ListSnippetCatagories->topLevelItem(category))
        ListSnippetCatagories->setCurrentItem(node);
}

void TSnippetPanel::Activated()
{
    // The first time the page is shown it opens on category 0 if none is chosen yet.
    if (SelectedCategory() < 0)
        SelectCategory(0);
}

void TSnippetPanel::CategoryChange(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    SetNodeBold(previous, false);
    // m_list must be switched before the buttons are set. Refill calls ListSnippetChange, and the
    // lines below then disable the row buttons again, because a new category starts with no
    // snippet chosen.
    actSnippetPanelChange();
    SetNodeBold(current, true);
    const bool category = SelectedCategory() >= 0;
    btn_snippetNew->setEnabled(category);
    btn_snippetEdit->setEnabled(false);
    btn_snippetInsert->setEnabled(false);
    btn_snippetDelete->setEnabled(false);
}

void TSnippetPanel::actSnippetPanelChange()
{
    // Cuts the old list's changed signal, so edits to another category don't refill this view.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    const int category = SelectedCategory();
    // Lists are loaded on first use. A read failure is reported with this panel as the parent, and
    // a null result leaves the view empty.
    m_list = category >= 0 ? m_library.List(TListKind::Snippets, category, this) : nullptr;
    if (m_list)
        connect(m_list, &TCategoryList::changed, this, &TSnippetPanel::Refill);
    Refill();
}

void TSnippetPanel::Refill()
{
    // A null list fills the view with nothing; Fill keeps the row index selected if it still
    // exists.
    static_cast<TEntryListView *>(ListSnippet)->Fill(m_list ? m_list->Entries() : QList<TListEntry>());
    ListSnippetChange();
}

void TSnippetPanel::ListSnippetChange()
{
    const bool row = SelectedRow() >= 0;
    btn_snippetEdit->setEnabled(row);
    btn_snippetInsert->setEnabled(row);
    btn_snippetDelete->setEnabled(row);
}

void TSnippetPanel::popupSnippetPopup()
{
    // Without a category the menu still offers New, which then only moves the focus to the
    // category tree.
    if (SelectedCategory() >= 0) {
        m_popupNew->setEnabled(btn_snippetNew->isEnabled());
        m_popupEdit->setEnabled(btn_snippetEdit->isEnabled());
        m_popupDelete->setEnabled(btn_snippetDelete->isEnabled());
        m_popupInsert->setEnabled(btn_snippetInsert->isEnabled());
    } else {
        m_popupNew->setEnabled(true);
        m_popupEdit->setEnabled(false);
        m_popupDelete->setEnabled(false);
        m_popupInsert->setEnabled(false);
    }
}

void TSnippetPanel::Report(const QString &error)
{
    // An empty message means the list operation succeeded, so nothing is shown.
    if (!error.isEmpty())
        LibraryDialogs().error(this, error);
}

void TSnippetPanel::btn_snippetNewClick()
{
    NewSnippet(QString());
}

void TSnippetPanel::NewSnippetFromText(const QString &category, const QString &text)
{
    m_library.Services().ShowToolPage(QStringLiteral("PageSnippets"));
    // An equal caption first: "Java" must not land in "JavaScript".
    QTreeWidgetItem *found = nullptr;
    // Pass 0 needs an equal caption, ignoring case. Only if nothing matches does pass 1 take the
    // first caption in tree order that contains the text, so for "ab" a caption "AB" wins over
    // "ABC".
    for (int pass = 0; pass < 2 && !found; ++pass) {
        for (int i = 0; i < ListSnippetCatagories->topLevelItemCount() && !found; ++i) {
            QTreeWidgetItem *node = ListSnippetCatagories->topLevelItem(i);
            const QString caption = node->text(0);
            if (pass == 0 ? caption.compare(category, Qt::CaseInsensitive) == 0
                          : caption.contains(category, Qt::CaseInsensitive))
                found = node;
        }
    }
    if (!found)
        found = ListSnippetCatagories->topLevelItem(0);
    if (found) {
        // Setting the current node runs CategoryChange, which loads m_list before NewSnippet
        // checks it.
        ListSnippetCatagories->setCurrentItem(found);
        ListSnippetCatagories->scrollToItem(found, QAbstractItemView::PositionAtTop);
        ListSnippetCatagories->setFocus();
    }
    NewSnippet(text);
}

void TSnippetPanel::NewSnippet(const QString &body)
{
    m_library.Services().ShowToolPage(QStringLiteral("PageSnippets"));
    const int category = SelectedCategory();
    // Without a category or a loaded list, the focus is moved to the tree so one can be chosen.
    if (category < 0 || !m_list) {
        ListSnippetCatagories->setFocus();
        return;
    }
    TEntryDialogSetup setup;
    setup.caption = QStringLiteral("Snippet");
    setup.description = QStringLiteral("Create a new snippet");
    setup.name = QStringLiteral("Untitled");
    setup.body = body;
    // The dialog colours the body in the category's language.
    setup.bodySyntax = CategoryBodySyntax(category);
    if (!LibraryDialogs().editEntry(this, setup))
        return;
    int row = -1;
    Report(m_list->Add({setup.name, setup.body}, &row).error);
    // Selects the row Add reports; if Add leaves it at -1, no row stays selected.
    SelectRow(row);
}

void TSnippetPanel::btn_snippetEditClick()
{
    const int row = SelectedRow();
    // Checks the row against the list itself as well as the view, since they could differ if the
    // list changed without a refill.
    if (!m_list || row < 0 || row >= m_list->Count())
        return;
    const TListEntry entry = m_list->Entries().at(row);
    TEntryDialogSetup setup;
    setup.caption = QStringLiteral("Snippet");
    setup.description = QStringLiteral("Edit selected snippet");
    setup.name = entry.name;
    setup.body = entry.content;
    if (!LibraryDialogs().editEntry(this, setup))
        return;
    int at = -1;
    Report(m_list->Replace(row, {setup.name, setup.body}, &at).error);
    // The edited entry is selected at the row Replace reports, not necessarily the row it had
    // before.
    SelectRow(at);
}

void TSnippetPanel::btn_snippetDeleteClick()
{
    const int row = SelectedRow();
    if (!m_list || row < 0)
        return;
    // Asks before deleting; a "no" leaves the list unchanged.
    if (!LibraryDialogs().confirm(this, QLatin1String(kDeleteQuestion)))
        return;
    Report(m_list->Remove(row).error);
}

void TSnippetPanel::btn_snippetInsertClick()
{
    const int row = SelectedRow();
    if (!m_list || row < 0 || row >= m_list->Count())
        return;
    m_library.InsertSnippet(m_list->Entries().at(row).content);
}

void TSnippetPanel::ExportClick()
{
    const int category = SelectedCategory();
    if (category < 0 || !m_list)
        return;
    // The list is saved first so the exported file at Path() is written from the current entries.
    // A failed save is reported and nothing is exported.
    const SaveResult saved = m_list->Save();
    if (!saved.ok) {
        Report(saved.error);
        return;
    }
    // The category's own file name is offered as the default name for the export.
    ExportListFile(this, m_list->Path(), CategoryFileName(TListKind::Snippets, category));
}

}  // namespace kx::library
