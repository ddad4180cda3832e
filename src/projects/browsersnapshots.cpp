/*
 * Keeps named snapshots of the file browser's tree view: the views sit in a hash keyed by name,
 * while Names holds the panel's rows in order and may repeat a name. Add and Delete keep the two
 * in step, and a view is dropped only when no row names it any more. Save writes the hash as a
 * versioned JSON store and the rows as a CR LF line list. Load reads both back, and replaces the
 * state only when both files exist, can be read and parse.
 */
#include "projects/browsersnapshots.h"
#include "platform/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// ReadStoreData rejects a store whose "version" differs from this value. A store with no "version"
// is rejected too, since the missing value reads as 0.
constexpr int kStreamVersion = 4;

QJsonArray ToArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// A value that is not an array gives an empty list, and an item that is not a string gives an
// empty string.
QStringList FromArray(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toString());
    return list;
}

} // namespace

void TBrowserSnapshots::Add(const QString &name, const TBrowserView &view)
{
    m_views.insert(name, view);
    Names.append(name);
}

int TBrowserSnapshots::Delete(int row)
{
    if (row < 0 || row >= Names.size())
        return -1;
    // The view stays while another row still holds the same name, because both rows share one
    // entry in the hash.
    const QString name = Names.takeAt(row);
    if (!Names.contains(name))
        m_views.remove(name);
    if (Names.isEmpty())
        return -1;
    // The row to select next is the one that slid into the deleted place, or else the new last
    // row: deleting row 2 of [a, b, c] leaves two rows and returns 1.
    return std::min<int>(row, int(Names.size()) - 1);
}

QByteArray TBrowserSnapshots::StoreData() const
{
    QJsonObject views;
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        const TBrowserView &v = it.value();
        views.insert(it.key(), QJsonObject{{QStringLiteral("root"), v.Root},
                                           {QStringLiteral("top"), v.Top},
                                           {QStringLiteral("focused"), v.Focused},
                                           {QStringLiteral("expanded"), ToArray(v.Expanded)},
                                           {QStringLiteral("selected"), ToArray(v.Selected)}});
    }
    const QJsonObject root{{QStringLiteral("version"), kStreamVersion}, {QStringLiteral("views"), views}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool TBrowserSnapshots::ReadStoreData(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // A failed parse returns here before m_views is touched, so the snapshots held before stay in
    // place.
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || document.object().value(QStringLiteral("version")).toInt() != kStreamVersion)
        return false;
    QHash<QString, TBrowserView> views;
    const QJsonObject stored = document.object().value(QStringLiteral("views")).toObject();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const QJsonObject v = it.value().toObject();
        // Missing keys read as empty strings and lists instead of failing the load.
        views.insert(it.key(), TBrowserView{v.value(QStringLiteral("root")).toString(),
                                            v.value(QStringLiteral("top")).toString(),
                                            v.value(QStringLiteral("focused")).toString(),
                                            FromArray(v.value(QStringLiteral("expanded"))),
                                            FromArray(v.value(QStringLiteral("selected")))});
    }
    m_views = std::move(views);
    return true;
}

QString TBrowserSnapshots::Load(const QString &userFolder)
{
    const QDir dir(userFolder);
    const QString dataPath = dir.filePath(kSnapshotsDataFile);
    const QString contentPath = dir.filePath(kSnapshotsContentFile);
    if (!QFileInfo::exists(dataPath) || !QFileInfo::exists(contentPath))
        return {};
    // Both files are read before either is parsed, so a failed read leaves Names and the views
    // unchanged.
    const kx::LoadResult<QByteArray> data = kx::ReadWholeFile(dataPath);
    if (!data.ok())
        return data.error;
    const kx::LoadResult<QByteArray> content = kx::ReadWholeFile(contentPath, kx::kMaxLineListBytes);
    if (!content.ok())
        return content.error;
    if (!ReadStoreData(data.value))
        return QStringLiteral("%1: not a file browser view store of this program").arg(dataPath);
    // Save ends every name with CR LF. "a\r\nb\r\n" splits into "a\r", "b\r" and "", the CRs are
    // chopped and then the trailing empty entry goes, giving [a, b]. Empty names at the end of the
    // list are dropped the same way.
    QStringList names = QString::fromUtf8(content.value).split(QLatin1Char('\n'));
    for (QString &name : names) {
        if (name.endsWith(QLatin1Char('\r')))
            name.chop(1);
    }
    while (!names.isEmpty() && names.last().isEmpty())
        names.removeLast();
    Names = names;
    return {};
}

QString TBrowserSnapshots::Save(const QString &userFolder) const
{
    const QDir dir(userFolder);
    // The names file is not written when the store could not be written.
    QString error = WriteWholeFile(dir.filePath(kSnapshotsDataFile), StoreData());
    if (!error.isEmpty())
        return error;
    QByteArray names;
    for (const QString &name : Names)
        names += name.toUtf8() + "\r\n";
    return WriteWholeFile(dir.filePath(kSnapshotsContentFile), names);
}
