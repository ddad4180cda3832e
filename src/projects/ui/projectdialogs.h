#pragma once
// The "Projects" dialog over a working copy of the projects list, the
// "Edit project" dialog of one project, and the quick-open list.

#include "projects/projectedit.h"
#include "projects/projectsdialogmodel.h"

#include <QDialog>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QTabWidget;
class QAction;

// The questions and choosers of the projects subsystem; tests answer them.
struct TProjectsUiHooks {
    // A folder chosen by the user (empty: cancelled).
    std::function<QString(QWidget *parent, const QString &title, const QString &start)> chooseFolder;
    // A line of text (nullopt-like: ok false on Cancel).
    std::function<QString(QWidget *parent, const QString &title, const QString &label, bool *ok)> inputText;
    // Yes, No or Cancel.
    std::function<int(QWidget *parent, const QString &text)> askYesNoCancel;
    std::function<void(QWidget *parent, const QString &text)> error;
    // In place of the modal dialogs: the Edit project dialog (true for OK)
    // and the quick-open list (the chosen index, -1 for none).
    std::function<bool(QWidget *parent, const IXMLProjectType &project)> editProject;
    std::function<int(QWidget *parent, const QStringList &files, const QList<bool> &marked, const QString &caption)>
        selectFromList;
    // In place of the Projects dialog: drives the model and ends it.
    std::function<void(QWidget *parent, TProjectsDialogModel &model)> projectsDialog;
};
TProjectsUiHooks &ProjectsUiHooks();

// True on OK (the project is then updated in place).
bool EditProjectDialog(QWidget *parent, const IXMLProjectType &project);
// The code and the new list (see TProjectsDialogModel).
TProjectsDialogModel::TResult ExecuteProjectsDialog(QWidget *parent, const IXMLProjectsType &projects,
                                                    const IXMLProjectType &loaded);
// The index of the chosen entry, -1 when none. Marked entries are blue.
int SelectFileFromList(QWidget *parent, const QStringList &files, const QList<bool> &marked, const QString &caption);

// The drop-down editor of the "Kind" and "Match method" columns.
class TComboboxEditLink : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool eventFilter(QObject *object, QEvent *event) override;
};

class TfrmProjectEdit : public QDialog
{
    Q_OBJECT
public:
    TfrmProjectEdit(const TProjectEditData &data, QWidget *parent = nullptr);
    const TProjectEditData &Data() const { return m_data; }
    // The OK command: asks about empty filters; false when it stays open.
    bool TryAccept();
    QTreeWidget *FilterTree() const { return vtFilter; }
    QPushButton *OkButton() const { return m_ok; }
    void AddFilter();
    void RemoveFilter();
    void SetDefaults();

private:
    void FillTree();
    void UpdateGroupCounts();
    void UpdateOk();
    void UpdateCommands();
    void ShowFilter(QTreeWidgetItem *item);
    void Collect();

    TProjectEditData m_data;
    QTabWidget *m_pages = nullptr;
    QLineEdit *eName = nullptr;
    QLineEdit *eRoot = nullptr;
    QPlainTextEdit *mDesc = nullptr;
    QTreeWidget *vtFilter = nullptr;
    QListWidget *lbLibraries = nullptr;
    QCheckBox *chk_projectlocalhost = nullptr;
    QLineEdit *edt_localhost_serverpath = nullptr;
    QLineEdit *edt_localhost_localpath = nullptr;
    QLineEdit *edt_localhost_port = nullptr;
    QPushButton *m_ok = nullptr;
    QAction *m_edit = nullptr;
    QAction *m_add = nullptr;
    QAction *m_remove = nullptr;
    QAction *m_libraryRemove = nullptr;
    bool m_filling = false;
};

class TfrmProjectConfiguration : public QDialog
{
    Q_OBJECT
public:
    TfrmProjectConfiguration(TProjectsDialogModel &model, QWidget *parent = nullptr);

private:
    void Fill();
    void UpdateCommands();
    void Add();
    void Edit();

    TProjectsDialogModel &m_model;
    QListWidget *lbProjects = nullptr;
    QList<QAction *> m_actions;
    QPushButton *btnEdit = nullptr, *btnDelete = nullptr, *btnSort = nullptr, *btnMoveUp = nullptr,
                *btnMoveDown = nullptr, *btnLoadProject = nullptr, *btnUnloadProject = nullptr;
};

class TfrmOpenProjectFile : public QDialog
{
    Q_OBJECT
public:
    TfrmOpenProjectFile(const QStringList &files, const QList<bool> &marked, const QString &caption,
                        QWidget *parent = nullptr);
    // The list index of the focused row, -1 for none.
    int FocusedIndex() const;
    QLineEdit *SearchBox() const { return eSearch; }
    QTreeWidget *List() const { return VT; }
    QPushButton *OpenButton() const { return m_open; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void Filter();
    void UpdateOpen();

    const QStringList &m_files;
    QList<bool> m_marked;
    QLineEdit *eSearch = nullptr;
    QTreeWidget *VT = nullptr;
    QPushButton *m_open = nullptr;
};
