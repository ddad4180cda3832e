#pragma once
// The visible parts of the FTP browser: the list of the current remote
// folder, the folder box above it, the panel that holds the list and the
// log pane below.

#include "ftp/ftplistitems.h"
#include "ftp/ftpoptions.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <array>

class QComboBox;
class QItemSelectionModel;
class QListView;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QTreeView;
class QAbstractItemView;

// Icons by file type, shared by every list; the indexes are what the
// entries' records keep.
class TFtpIcons
{
public:
    // Installs the index function of the records (once per program).
    static void Install();
    static QIcon Icon(int index);
};

class TFtpListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColName,
        ColSize,
        ColDate,
        ColType,
        ColumnCount,
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    void Clear();
    void Add(TFtpListItem item);
    void Sort(TFtpSortKey key, bool descending);
    const TFtpListItem &Item(int row) const { return m_items.at(row); }
    // After a change of a row's record or texts.
    void SetItem(int row, TFtpListItem item);
    const QList<TFtpListItem> &Items() const { return m_items; }
    void SetEditable(bool editable) { m_editable = editable; }
    void SetHeaders(const std::array<QString, ColumnCount> &headers);

signals:
    // In-place editing ended with a new text; the row is not changed here.
    void renameRequested(int row, const QString &oldName, const QString &newName);

private:
    QList<TFtpListItem> m_items;
    std::array<QString, ColumnCount> m_headers;
    bool m_editable = false;
};

class TFtpListView : public QWidget
{
    Q_OBJECT
public:
    enum ViewStyle
    {
        LargeIcons,
        SmallIcons,
        List,
        Details,
    };

    explicit TFtpListView(QWidget *parent = nullptr);

    TFtpListModel *Model() const { return m_model; }
    QItemSelectionModel *Selection() const { return m_selection; }
    QTreeView *DetailsView() const { return m_details; }
    QListView *IconView() const { return m_icons; }
    QAbstractItemView *CurrentView() const;

    void Clear();
    void AddEntry(const FtpListEntry &entry);
    void AddParentEntry();

    QMenu *BuildViewMenu(QWidget *owner);
    QMenu *BuildOrderMenu(QWidget *owner);
    void SetViewStyle(ViewStyle style);
    ViewStyle Style() const { return m_style; }
    void ApplyColumns(bool connected, const TOptionsView &options);

    // Selected rows in list order.
    QList<int> SelectedRows() const;
    QList<const TFtpListItem *> SelectedItems() const;
    TFtpSelectionNames CollectSelection() const;
    const TFtpSelectionState &UpdateSelectionState();
    const TFtpSelectionState &SelectionState() const { return m_state; }
    static QString FileTypeName(const QString &name, bool isFolder) { return FtpFileTypeName(name, isFolder); }

    int FileCount() const { return m_fileCount; }
    int FolderCount() const { return m_folderCount; }
    qint64 TotalBytes() const { return m_totalBytes; }
    void SetFileCount(int count) { m_fileCount = count; }
    void SetFolderCount(int count) { m_folderCount = count; }
    void SetTotalBytes(qint64 bytes) { m_totalBytes = bytes; }

    TFtpSortKey SortKey() const { return m_sortKey; }
    bool Descending(TFtpSortKey key) const { return m_descending[int(key)]; }
    void SetSortKey(TFtpSortKey key);
    void SortItems();
    // A click on a column's header.
    void ColumnClick(int column);

    void SetReadOnly(bool readOnly);
    // Starts editing the name of a row in place.
    void EditRow(int row);
    void SetPopupMenu(QMenu *menu) { m_popup = menu; }
    QMenu *PopupMenu() const { return m_popup; }
    void SetDropsAccepted(bool accepted);
    // Disabled, hourglass cursor and no repainting while the browser works.
    void SetBusyLook(bool busy);

signals:
    // Any change of the list (OnChangeListView), and a change of the selection.
    void listChanged();
    void selectionChanged();
    // Double click or Enter on a row.
    void itemActivated();
    void keyReleased(int key);
    void filesDropped(const QStringList &paths);
    void renameRequested(int row, const QString &oldName, const QString &newName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool Editing(QObject *view);
    void SetupView(QAbstractItemView *view);

    TFtpListModel *m_model;
    QItemSelectionModel *m_selection;
    QStackedWidget *m_stack;
    QTreeView *m_details;
    QListView *m_icons;
    QMenu *m_popup = nullptr;
    ViewStyle m_style = Details;
    TFtpSortKey m_sortKey = TFtpSortKey::Name;
    std::array<bool, 4> m_descending{};
    TFtpSelectionState m_state;
    int m_fileCount = 0;
    int m_folderCount = 0;
    qint64 m_totalBytes = 0;
    bool m_dropsAccepted = false;
};

// The folder box: the current folder and the history of folders.
class TDirectoryPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TDirectoryPanel(QWidget *parent = nullptr);
    QString GetDirectory() const;
    void SetDirectory(const QString &path);
    QStringList History() const;
    void SetHistory(const QStringList &folders);
    QComboBox *ComboBox() const { return m_combo; }

signals:
    void keyReleased(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *m_combo;
};

class TCenterPanel : public QWidget
{
public:
    explicit TCenterPanel(QWidget *parent = nullptr);
};

class TLogPanel : public QWidget
{
public:
    explicit TLogPanel(QWidget *parent = nullptr);
    void AddLine(const QString &text);
    void Clear();
    QPlainTextEdit *Memo() const { return m_memo; }

private:
    QPlainTextEdit *m_memo;
};
