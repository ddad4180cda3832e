#pragma once
// A template page: the category tree over the templates of the chosen
// category, with New, Use, Edit and Delete. The start page and the tool
// panel each have one; both show the same list of a category, so what one
// changes the other shows at once.

#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kx::library {

class TCategoryList;
class TEntryListView;
class TLibrary;

class TTemplatePanel : public QWidget
{
    Q_OBJECT
public:
    // The start page's (names only, pop-up menu) or the tool panel's
    // (names and texts, toolbar with Export).
    enum class Place { StartPage, ToolPanel };
    TTemplatePanel(TLibrary &library, Place place, QWidget *parent = nullptr);

    QTreeWidget *Tree() const { return m_tree; }
    TEntryListView *List() const { return m_list; }
    QMenu *Popup() const { return m_popup; }
    QAction *NewAction() const { return m_new; }
    QAction *UseAction() const { return m_use; }
    QAction *EditAction() const { return m_edit; }
    QAction *DeleteAction() const { return m_delete; }

    int SelectedCategory() const;
    TCategoryList *CategoryList() const { return m_categoryList; }
    void SelectCategory(int category);
    void SelectRow(int row);

    void NewClick();
    void UseClick();
    void EditClick();
    void DeleteClick();
    // "Export to XML" of the tool panel's page.
    void ExportClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void TreeChange(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void LoadList();
    void Refill();
    void ListChange();
    void ListDblClick();
    int SelectedRow() const;
    void Report(const QString &error);

    TLibrary &m_library;
    Place m_place;
    QTreeWidget *m_tree;
    TEntryListView *m_list;
    QMenu *m_popup;
    QAction *m_new, *m_use, *m_edit, *m_delete;
    QToolButton *m_export = nullptr;
    QPointer<TCategoryList> m_categoryList;
};

}  // namespace kx::library
