#pragma once
// The "Bug" page of the bug panel: the bug list in a report view (or as
// tiles, a list or icons), its pop-up menu and its commands. Every change
// is written to "bug.xml" at once.

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

class QAction;
class QActionGroup;
class QListView;
class QMenu;
class QStackedWidget;
class QTableView;

namespace kx::tasks {

class TTaskLists;

class TBugTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TBugTableModel(TTaskLists &lists, QObject *parent = nullptr);
    void Reset();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TTaskLists &m_lists;
};

class TBugPage : public QWidget {
    Q_OBJECT
public:
    enum class ViewStyle { Tiles, List, Icons, Report };

    explicit TBugPage(TTaskLists &lists, QWidget *parent = nullptr);

    QTableView *lvBug() const { return m_table; }
    QListView *IconView() const { return m_icons; }
    TBugTableModel *Model() const { return m_model; }
    QList<int> SelectedRows() const;
    void SelectRows(const QList<int> &rows);

    // The pop-up menu's commands.
    void btn_bug_newClick();
    void btn_bug_editClick();
    void btn_bug_openClick();
    void btn_bug_removeClick();
    void btn_bug_exportClick();
    void btn_bug_moveupClick();
    void btn_bug_downClick();
    void SetViewStyle(ViewStyle style);
    ViewStyle CurrentViewStyle() const { return m_style; }
    // Double click and Enter.
    void lvBugDblClick();
    void lvBugColumnClick(int column);

    // PopupBug, its items enabled as when it pops up.
    QMenu *PopupBug();
    void PopupBugPopup();

    QAction *btn_bug_new = nullptr;
    QAction *btn_bug_edit = nullptr;
    QAction *btn_bug_open = nullptr;
    QAction *btn_bug_remove = nullptr;
    QAction *btn_bug_export = nullptr;
    QAction *btn_bug_dbclick_open = nullptr;
    QAction *btn_bug_dbclick_edit = nullptr;
    QAction *btn_bug_grid = nullptr;
    QAction *btn_bug_moveup = nullptr;
    QAction *btn_bug_down = nullptr;
    QAction *ViewTiles = nullptr;
    QAction *ViewList = nullptr;
    QAction *ViewIcons = nullptr;
    QAction *ViewReport = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenu();
    void Changed(const QList<int> &select);
    void MoveSelected(int delta);
    void EditRow(int row);

    TTaskLists &m_lists;
    TBugTableModel *m_model = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTableView *m_table = nullptr;
    QListView *m_icons = nullptr;
    QMenu *m_popup = nullptr;
    ViewStyle m_style = ViewStyle::Report;
};

}  // namespace kx::tasks
