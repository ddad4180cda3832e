#pragma once
// The "Code Libraries" page: a library chooser, a search box and the tree
// of the chosen library; choosing a node inserts it by the library's rule.

#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kx::library {

class TLibrary;

class TCodeLibPanel : public QWidget
{
    Q_OBJECT
public:
    TCodeLibPanel(TLibrary &library, QWidget *parent = nullptr);

    QComboBox *Selector() const { return cb_lib_selector; }
    QTreeWidget *Tree() const { return CodeLib; }
    QLineEdit *SearchBox() const { return edtCodeLibSearch; }
    QMenu *Popup() const { return popup_codelib; }
    QAction *LookupItem() const { return btn_codelib_lookup; }
    QAction *InsertItem() const { return btn_codelib_insert; }

    // Loads the chosen library; a missing file warns and keeps the tree.
    void cb_lib_selectorChange();
    // The page became active: loads the library while the tree is empty.
    void Activated();
    // Inserts the selected node by the chosen library's rule.
    void CodeLibDblClick();
    void popup_codelibPopup();
    // "Search" and "Search again"; false when nothing was found (said).
    bool Search(bool again);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateSearchButtons();
    static int Level(const QTreeWidgetItem *item);

    TLibrary &m_library;
    QComboBox *cb_lib_selector;
    QLineEdit *edtCodeLibSearch;
    QToolButton *btnCodeLibSearch;
    QToolButton *btnCodeLibSearchAgain;
    QTreeWidget *CodeLib;
    QMenu *popup_codelib;
    QAction *btn_codelib_lookup;
    QAction *btn_codelib_insert;
};

}  // namespace kx::library
