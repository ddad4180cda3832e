#pragma once

// Named views of the file browser's folder tree ("snapshots"): the view
// store in "filebrowsersnapshots_data.txt" and the list of names, in the
// panel's order, in "filebrowsersnapshots_content.txt".

#include <QHash>
#include <QString>
#include <QStringList>

struct TBrowserView
{
    QString Root;            // the tree's root folder
    QString Top;             // the folder shown at the top
    QString Focused;
    QStringList Expanded;
    QStringList Selected;
    bool operator==(const TBrowserView &) const = default;
};

inline const QString kSnapshotsDataFile = QStringLiteral("filebrowsersnapshots_data.txt");
inline const QString kSnapshotsContentFile = QStringLiteral("filebrowsersnapshots_content.txt");

class TBrowserSnapshots
{
public:
    QStringList Names;  // may hold a name twice

    bool HasView(const QString &name) const { return m_views.contains(name); }
    TBrowserView View(const QString &name) const { return m_views.value(name); }
    // Stores the view (replacing one of that name) and appends the name.
    void Add(const QString &name, const TBrowserView &view);
    // Removes the view and the row; returns the row to select afterwards.
    int Delete(int row);

    // The view store as text (a JSON document of our own, version 4) and back.
    QByteArray StoreData() const;
    bool ReadStoreData(const QByteArray &data);

    // Both files are read only when both exist; an error text, else empty.
    QString Load(const QString &userFolder);
    QString Save(const QString &userFolder) const;

private:
    QHash<QString, TBrowserView> m_views;
};
