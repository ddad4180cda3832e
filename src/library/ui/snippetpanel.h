#pragma once
// The "Code Snippets" page: the category tree over the sorted snippets of
// the chosen category, with New, Edit, Delete, Insert and Export.

#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kx::library {

class TCategoryList;
class TLibrary;

class TSnippetPanel : public QWidget
{
    Q_OBJECT
public:
    TSnippetPanel(TLibrary &library, QWidget *parent = nullptr);

    QTreeWidget *Categories() const { return ListSnippetCatagories; }
    QTreeWidget *List() const { return ListSnippet; }
    QMenu *Popup() const { return popupSnippet; }
    QToolButton *NewButton() const { return btn_snippetNew; }
    QToolButton *EditButton() const { return btn_snippetEdit; }
    QToolButton *DeleteButton() const { return btn_snippetDelete; }
    QToolButton *InsertButton() const { return btn_snippetInsert; }

    // The selected category (-1: none) and its list.
    int SelectedCategory() const;
    TCategoryList *CategoryList() const { return m_list; }
    // The page became active: the first category when none is chosen.
    void Activated();
    void SelectCategory(int category);
    void SelectRow(int row);

    void btn_snippetNewClick();
    // The editor pop-up's "Snippet" items: the category named (the first
    // whose caption is that name, else the first that contains it, letter
    // case ignored) is chosen and the dialog opens with the text as body.
    void NewSnippetFromText(const QString &category, const QString &text);
    void btn_snippetEditClick();
    void btn_snippetDeleteClick();
    void btn_snippetInsertClick();
    // "Export to XML": writes the category's file, then copies it.
    void ExportClick();
    void popupSnippetPopup();

private:
    void CategoryChange(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void actSnippetPanelChange();
    void Refill();
    void NewSnippet(const QString &body);
    void ListSnippetChange();
    int SelectedRow() const;
    void Report(const QString &error);

    TLibrary &m_library;
    QTreeWidget *ListSnippetCatagories;
    QTreeWidget *ListSnippet;
    QToolButton *btn_snippetNew;
    QToolButton *btn_snippetEdit;
    QToolButton *btn_snippetDelete;
    QToolButton *btn_snippetInsert;
    QToolButton *TBXButton1;
    QMenu *popupSnippet;
    QAction *m_popupNew, *m_popupEdit, *m_popupDelete, *m_popupInsert;
    QPointer<TCategoryList> m_list;
};

}  // namespace kx::library
