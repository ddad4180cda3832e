/*
 * Builds the remote list's rows from parsed entries, orders them and sums up a selection. Each row
 * keeps display texts for size, date and type plus the raw date, so sorting compares values and
 * not text. FtpSortOrder computes a stable permutation of indices, which SortFtpListItems then
 * applies. FtpFileTypeName keeps its last answer in statics behind a mutex, so all callers share
 * that one cached entry.
 */
#include "ftp/ftplistitems.h"

#include <QMimeDatabase>

#include <algorithm>
#include <numeric>
#include <mutex>

std::optional<TFtpListItem> MakeFtpListItem(const FtpListEntry &entry, const QLocale &locale)
{
    if (entry.name == u"." || entry.name == u"..")
        return std::nullopt;
    TFtpListItem item;
    item.data = CreateExtraFileData(entry);
    item.caption = entry.name;
    QString sizeText;
    // Size -1 puts folders below every file of non-negative size in Size order.
    if (item.data.IsDirectory)
        item.data.Size = -1;
    else
        sizeText = locale.toString(SizeInKB(item.data)) + QStringLiteral(" KB");
    item.date = entry.modified;
    const QString dateText = entry.modified.isValid() ? locale.toString(entry.modified, QLocale::ShortFormat) : QString();
    item.subItems = {sizeText, dateText, FtpFileTypeName(entry.name, item.data.IsDirectory)};
    return item;
}

TFtpListItem MakeParentListItem()
{
    TFtpListItem item;
    item.data.FileName = QStringLiteral("..");
    item.data.IsDirectory = true;
    UpdateImageIndex(item.data);
    item.caption = item.data.FileName;
    return item;
}

QString FtpFileTypeName(const QString &name, bool isFolder)
{
    static std::mutex lock;
    static bool cached = false;
    static QString cachedExtension;
    static bool cachedFolder = false;
    static QString cachedName;

    // The extension keeps its dot: "a.tar.gz" gives ".gz", "README" gives an empty extension and
    // "a." gives ".".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    std::lock_guard guard(lock);
    // Only one answer is cached, keyed by extension and folder flag, so a list of alternating
    // types misses each time.
    if (cached && extension == cachedExtension && isFolder == cachedFolder)
        return cachedName;

    static const QMimeDatabase database;
    QString result;
    if (isFolder) {
        result = database.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    } else if (extension.size() > 1) {
        // The dummy name "x" lets the extension alone decide. The default type counts as unknown,
        // so such files fall through to the fallback name.
        const QMimeType type = database.mimeTypeForFile(QStringLiteral("x") + extension, QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault())
            result = type.comment();
    }
    if (result.isEmpty())
        result = (extension.mid(1).toUpper() + QStringLiteral(" File")).trimmed();

    cached = true;
    cachedExtension = extension;
    cachedFolder = isFolder;
    cachedName = result;
    return result;
}

namespace {

int Sign(qint64 value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

QString NameKey(const TFtpListItem &item)
{
    const QString upper = item.caption.toUpper();
    // Upper-casing makes the order ignore case. The leading space sorts before any printable
    // character, so folders, including "..", come before files.
    return item.data.IsDirectory ? u' ' + upper : upper;
}

QString TypeKey(const TFtpListItem &item)
{
    // A row without a size text is a folder (or the parent entry).
    return item.SizeText().isEmpty() ? u' ' + item.caption : item.TypeText();
}

} // namespace

int CompareFtpListItems(const TFtpListItem &a, const TFtpListItem &b, TFtpSortKey key)
{
    switch (key) {
    case TFtpSortKey::Name:
        return Sign(QString::compare(NameKey(a), NameKey(b), Qt::CaseSensitive));
    case TFtpSortKey::Size:
        // The sign is taken from the 64-bit difference instead of casting it to int, which could
        // truncate large sizes.
        return Sign(a.data.Size - b.data.Size);
    case TFtpSortKey::Date:
        // A row without a date counts as earlier than any dated row; two rows without dates
        // compare equal.
        if (a.date.isValid() != b.date.isValid())
            return a.date.isValid() ? 1 : -1;
        return a.date.isValid() ? Sign(a.date.toMSecsSinceEpoch() - b.date.toMSecsSinceEpoch()) : 0;
    case TFtpSortKey::Type:
        return Sign(QString::compare(TypeKey(a), TypeKey(b), Qt::CaseSensitive));
    }
    return 0;
}

QList<int> FtpSortOrder(const QList<TFtpListItem> &items, TFtpSortKey key, bool descending)
{
    QList<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int result = CompareFtpListItems(items.at(a), items.at(b), key);
        // Descending order flips the test instead of reversing the result, so rows that compare
        // equal keep their original order in both directions.
        return descending ? result > 0 : result < 0;
    });
    return order;
}

void SortFtpListItems(QList<TFtpListItem> &items, TFtpSortKey key, bool descending)
{
    const QList<int> order = FtpSortOrder(items, key, descending);
    QList<TFtpListItem> sorted;
    sorted.reserve(items.size());
    // Applies the permutation: new place i takes the old row order[i].
    for (int index : order)
        sorted.append(items.at(index));
    items = std::move(sorted);
}

// noParent and onlyFolders start true and are only ever cleared, so an empty selection reports
// onlyFolders. singleFolder, singleFile and renamable can only be set when exactly one row is
// selected, and never for the parent entry.
TFtpSelectionState FtpSelectionState(const QList<const TFtpListItem *> &selected)
{
    TFtpSelectionState state;
    state.hasSelection = !selected.isEmpty();
    state.single = selected.size() == 1;
    for (const TFtpListItem *item : selected) {
        if (item->data.IsDirectory) {
            if (IsParentEntry(item->data)) {
                state.noParent = false;
                state.onlyFolders = false;
            } else if (state.single) {
                state.singleFolder = true;
                state.renamable = true;
            }
        } else {
            if (state.single) {
                state.singleFile = true;
                state.renamable = true;
            }
            state.onlyFolders = false;
        }
    }
    return state;
}

TFtpSelectionNames CollectFtpSelection(const QList<const TFtpListItem *> &selected)
{
    TFtpSelectionNames names;
    for (const TFtpListItem *item : selected) {
        if (IsParentEntry(item->data))
            continue; // never the folder above as part of a batch
        if (item->data.IsDirectory) {
            // Each name ends with CR LF; two files "a" and "b" give "a\r\nb\r\n".
            names.folderNames += item->caption + QStringLiteral("\r\n");
        } else {
            names.fileNames += item->caption + QStringLiteral("\r\n");
            names.kilobytes += SizeInKB(item->data);
        }
    }
    return names;
}
