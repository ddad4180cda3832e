#pragma once
// The "Database Connections" page of the tool panel: the connections by
// name, their commands, and the generators that put connection code around
// the selection of the active document.

#include <QWidget>

class QAction;
class QListView;
class QMenu;
class QStandardItemModel;
class QToolButton;

namespace kx::tasks {

class TTaskLists;

class TDatabasePage : public QWidget {
    Q_OBJECT
public:
    enum class Generator { MySql, PostgreSql, Dbx };

    explicit TDatabasePage(TTaskLists &lists, QWidget *parent = nullptr);

    QListView *ListViewDB() const { return m_list; }
    QList<int> SelectedRows() const;
    void SelectRow(int row);

    void btn_db_newClick();
    void btn_db_editClick();
    void btn_db_removeClick();
    void ExportXml();
    // The generators; DBX with the module last chosen.
    void Generate(Generator generator);
    void ChooseDbxModule(const QString &module);
    // Enables the commands by the selection and the active document.
    void ListViewDBChange();

    QAction *btn_db_new = nullptr;
    QAction *btn_db_edit = nullptr;
    QAction *btn_db_remove = nullptr;
    QAction *btn_db_export = nullptr;
    QToolButton *btn_db_code = nullptr;
    QMenu *CodeMenu = nullptr;
    QMenu *popup_db = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Refill(const QList<int> &select);
    QMenu *BuildCodeMenu(QWidget *parent);

    TTaskLists &m_lists;
    QListView *m_list = nullptr;
    QStandardItemModel *m_model = nullptr;
    QList<QMenu *> m_codeMenus;
};

}  // namespace kx::tasks
