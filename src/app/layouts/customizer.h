#pragma once
// The customizer window (View > "Customizer..."): which toolbars are shown;
// which items every menu and toolbar shows, hidden ones included, and what
// the toolbars hold; and the key of every command, by category. A key that
// another command has is refused, naming that command.

#include <QDialog>
#include <QList>

class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QListWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TCommandRegistry;
class TDesktop;

class Tdlg_customizer : public QDialog
{
    Q_OBJECT
public:
    Tdlg_customizer(TDesktop &desktop, TCommandRegistry &registry, const QList<QToolBar *> &toolbars,
                    QWidget *parent = nullptr);

    QTreeWidget *Commands() const { return m_commands; }
    QListWidget *ToolbarList() const { return m_toolbarList; }
    // Gives the selected command the key; false (and why, on the page) when refused.
    bool AssignToSelected(const QKeySequence &key);
    QString LastMessage() const;

    // The items page: a check box per item of a menu or toolbar, checked
    // while it shows there. `container` is a menu id (the menu bar's for
    // its menus) or a toolbar id.
    QTreeWidget *Items() const { return m_items; }
    QTreeWidgetItem *FindItem(const QString &container, const QString &entry) const;
    // The selected toolbar item one place up or down, or to the end of
    // another toolbar; false when the selection is no toolbar item.
    bool MoveSelected(int delta);
    bool MoveSelectedTo(const QString &toolbar);
    // The selected item's menu or toolbar back as the program declares it.
    void ResetSelected();

private:
    void Fill();
    void FillItems();
    void AddMenuItems(QTreeWidgetItem *parent, const QString &menu, int depth);
    QTreeWidgetItem *AddItem(QTreeWidgetItem *parent, const QString &container, int index);
    void ItemChanged(QTreeWidgetItem *item);
    void SelectItem(const QString &container, const QString &entry, int index);
    void SelectionChanged();
    QTreeWidgetItem *SelectedCommand() const;

    TDesktop &m_desktop;
    TCommandRegistry &m_registry;
    QTreeWidget *m_commands;
    QListWidget *m_toolbarList;
    QTreeWidget *m_items;
    QComboBox *m_moveTarget;
    QKeySequenceEdit *m_key;
    QLabel *m_message;
    bool m_filling = false;
};
