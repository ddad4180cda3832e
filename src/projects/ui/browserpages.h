#pragma once
// The file browser and project browser pages of the tool panel: a folder
// tree over a file list, both views of the file system, and the snapshots
// panel of the file browser.

#include "projects/browsersnapshots.h"

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QWidget>

#include <functional>

class IMainServices;
class QFileSystemModel;
class QListWidget;
class QMenu;
class QTimer;
class QToolBar;
class QLineEdit;
class QToolButton;
class QTreeView;
class QAction;

// The file list's enumeration filter: folders always pass, files when
// `accept` says so (no function: every file).
class TFileListProxy : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetAccept(std::function<bool(const QString &name)> accept);
    // The folder the list shows: folders in it are left out.
    void SetShownFolder(const QString &folder);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;

private:
    std::function<bool(const QString &name)> m_accept;
    QString m_shownFolder;
};

class TBrowserPage : public QWidget
{
    Q_OBJECT
public:
    // settingsPrefix "FileList" or "ProjList": the column settings.
    TBrowserPage(IMainServices &services, const QString &settingsPrefix, bool project, QWidget *parent);

    QTreeView *Tree() const { return m_tree; }
    QTreeView *List() const { return m_list; }
    QToolBar *Bar() const { return m_bar; }
    QFileSystemModel *ListModel() const { return m_listModel; }
    TFileListProxy *Proxy() const { return m_proxy; }

    // Root of the tree (the list follows the tree's selected folder).
    void SetRoot(const QString &folder);
    QString Root() const { return m_root; }
    void SelectFolder(const QString &folder);
    QString SelectedFolder() const;
    // Files of the list's root in view order (for tests).
    QStringList ListedFiles() const;
    // Selected files of the list, one entry per selected row (empty for a
    // row that is no file), in selection order.
    QStringList SelectedPaths() const;
    void SetActive(bool active);
    bool Active() const { return m_active; }
    // Re-applies the filter, keeping the list's scroll position and selection.
    void Reenumerate();
    void SetAccept(std::function<bool(const QString &name)> accept);

    // The commands both pages have.
    void OpenSelection();
    void InsertNames(bool fullPath);
    void CreateNewFolder();
    void SaveColumns();
    void LoadColumns(bool sortToo);
    QMenu *NewMenu() const { return m_newMenu; }
    QToolButton *InsertButton() const { return m_insertButton; }

    TBrowserView CaptureView() const;
    void RestoreView(const TBrowserView &view);

signals:
    void folderSelected(const QString &folder);

protected:
    IMainServices &m_services;
    QString m_prefix;
    bool m_project;
    bool m_active = true;
    QString m_root;
    QFileSystemModel *m_treeModel = nullptr;
    QFileSystemModel *m_listModel = nullptr;
    TFileListProxy *m_proxy = nullptr;
    QTreeView *m_tree = nullptr;
    QTreeView *m_list = nullptr;
    QToolBar *m_bar = nullptr;
    QToolButton *m_insertButton = nullptr;
    QMenu *m_newMenu = nullptr;
    QTimer *m_refresh = nullptr;
    // The file browser's path box.
    QLineEdit *m_pathBox = nullptr;
    // Scrolled into view again while the folders above it are read.
    QString m_scrollTarget;
    // The project root's own node in the tree (project browser only).
    QPersistentModelIndex m_rootNode;

private:
    // The tree's index of a folder, read from the disk when the tree has
    // not been opened that far yet.
    QModelIndex TreeIndex(const QString &folder);
    void ShowFolder(const QString &folder);
    void HideBesideRoot();
    void ShowBesideRoot();
    void NewItem(const QString &extension, bool folder);
    void UpdateInsertButton();
    void ConnectSelections();
};

// "File Browser - Snapshots": the saved views of the file browser's tree.
class TSnapshotsPanel : public QWidget
{
    Q_OBJECT
public:
    TSnapshotsPanel(IMainServices &services, std::function<TBrowserPage *()> fileBrowser, QWidget *parent);
    QListWidget *List() const { return ListBoxViews; }
    void Open();
    void Add();
    void Delete();

private:
    void UpdateButtons();
    void Save();

    IMainServices &m_services;
    std::function<TBrowserPage *()> m_fileBrowser;
    TBrowserSnapshots m_snapshots;
    QListWidget *ListBoxViews = nullptr;
    QAction *btnSnapshotsOpen = nullptr;
    QAction *btnSnapshotsAdd = nullptr;
    QAction *btnSnapshotsDelete = nullptr;
};
