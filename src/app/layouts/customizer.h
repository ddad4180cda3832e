#pragma once
// The customizer window (View > "Customizer..."): which toolbars are shown,
// and the key of every customizable command, by category. A key that
// another command has is refused, naming that command.

#include <QDialog>
#include <QList>

class QKeySequenceEdit;
class QLabel;
class QListWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TDesktop;

class Tdlg_customizer : public QDialog
{
    Q_OBJECT
public:
    Tdlg_customizer(TDesktop &desktop, const QList<QToolBar *> &toolbars, QWidget *parent = nullptr);

    QTreeWidget *Commands() const { return m_commands; }
    QListWidget *ToolbarList() const { return m_toolbarList; }
    // Gives the selected command the key; false (and why, on the page) when refused.
    bool AssignToSelected(const QKeySequence &key);
    QString LastMessage() const;

private:
    void Fill();
    void SelectionChanged();
    QTreeWidgetItem *SelectedCommand() const;

    TDesktop &m_desktop;
    QTreeWidget *m_commands;
    QListWidget *m_toolbarList;
    QKeySequenceEdit *m_key;
    QLabel *m_message;
};
