#pragma once
// The todo items as an item model for the todo list: eleven columns (picture,
// completion check box, notes, priority, file name, project, resource, start,
// end, status, progress), edited in place. Every edit goes to the store,
// which writes it at once. With the notes preview on, each item has one
// child row that holds its notes. Qt Core only; the view draws it.

#include "library/tasks/todolist.h"

#include <QAbstractItemModel>

namespace kx::tasks {

class TTodoModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column {
        ColImage,
        ColComplete,
        ColNotes,
        ColPriority,
        ColSubject,
        ColProject,
        ColResource,
        ColStart,
        ColEnd,
        ColStatus,
        ColProgress,
    };
    enum Role {
        SortRole = Qt::UserRole + 1,  // the value the column sorts by
        CompletedRole,                // bool: the item is done (struck out, grey)
        ProgressRole,                 // int 0..100, -1 when unknown
        PreviewRole,                  // bool: a notes preview row
        ImageRole,                    // int: picture index
    };

    explicit TTodoModel(TTodoStore &store, QObject *parent = nullptr);

    // After the store was loaded or changed outside the model.
    void reload();

    bool preview() const { return m_preview; }
    void setPreview(bool on);

    // Item rows (top level). Each change is written at once; a failed
    // write is told by saveFailed and the change stays in memory.
    int itemCount() const { return int(m_store.items().size()); }
    const TTodoItem &item(int row) const { return m_store.items().at(row); }
    int addItem(const TTodoItem &item);
    void removeItems(QList<int> rows);
    bool setItem(int row, const TTodoItem &item);
    // The item row an index belongs to (its own, or its preview row's item).
    static int itemRow(const QModelIndex &index);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void saveFailed(const QString &error);

private:
    void store(const QList<TTodoItem> &items);

    TTodoStore &m_store;
    bool m_preview = false;
};

}  // namespace kx::tasks
