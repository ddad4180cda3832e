/*
 * Keeps each snippet or template category as a list of name and text rows, read from its XML file
 * on first use and kept sorted by name. Every edit sorts the list, rewrites the whole file through
 * Store and emits changed. TCategoryLists makes each list on first request, so all callers share
 * one object per kind and category.
 */
#include "library/categorylists.h"

#include <algorithm>

namespace kx::library {
namespace {

XmlListKind XmlKind(TListKind kind)
{
    return kind == TListKind::Snippets ? XmlListKind::Snippets : XmlListKind::Templates;
}

}  // namespace

TCategoryList::TCategoryList(TListKind kind, int category, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_category(category)
    , m_file(XmlKind(kind), folder + CategoryFileName(kind, category))
{
}

QString TCategoryList::EnsureLoaded()
{
    if (m_loaded)
        return {};
    // Set before reading so a failed read is not retried; later calls return an empty string, so
    // the error is returned only once.
    m_loaded = true;
    const LoadResult<XmlRows> read = m_file.load();
    if (!read.ok())
        return read.error;
    m_entries.clear();
    for (const QStringList &row : read.value)
        m_entries.append({row.value(0), row.value(1)});
    Sort(nullptr);
    emit changed();
    return {};
}

int TCategoryList::Sort(const TListEntry *follow)
{
    // Copied first because the sort moves rows; the row is then found again by value.
    const TListEntry kept = follow ? *follow : TListEntry{};
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const TListEntry &a, const TListEntry &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    if (!follow)
        return -1;
    // The last equal row is the one just placed (stable sort, appended last).
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        // For rows a and b with a second b appended, the sort gives a, b, b and this returns 2.
        if (m_entries[i] == kept)
            return i;
    }
    return -1;
}

SaveResult TCategoryList::Store()
{
    XmlRows rows;
    rows.reserve(m_entries.size());
    for (const TListEntry &entry : std::as_const(m_entries))
        rows.append({entry.name, entry.content});
    return m_file.save(rows);
}

SaveResult TCategoryList::Add(const TListEntry &entry, int *index)
{
    EnsureLoaded();
    m_entries.append(entry);
    const int at = Sort(&entry);
    if (index)
        *index = at;
    const SaveResult saved = Store();
    emit changed();
    return saved;
}

SaveResult TCategoryList::Replace(int row, const TListEntry &entry, int *index)
{
    if (row < 0 || row >= Count())
        return SaveResult::failure(QStringLiteral("No such row."));
    // Removing and then adding re-sorts the edited row, so its index can change.
    m_entries.removeAt(row);
    return Add(entry, index);
}

SaveResult TCategoryList::Remove(int row)
{
    if (row < 0 || row >= Count())
        return SaveResult::failure(QStringLiteral("No such row."));
    m_entries.removeAt(row);
    const SaveResult saved = Store();
    emit changed();
    return saved;
}

SaveResult TCategoryList::Save()
{
    EnsureLoaded();
    // An unreadable file is not written over, yet this counts as success.
    if (m_file.lastLoadFailed())
        return SaveResult::success();
    return Store();
}

TCategoryLists::TCategoryLists(std::function<QString()> userFolder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(userFolder))
{
}

TCategoryList *TCategoryLists::List(TListKind kind, int category)
{
    if (category < 0 || category >= kCategoryCount)
        return nullptr;
    // Snippets take the first kCategoryCount slots and templates the rest; template category 3,
    // for example, is slot kCategoryCount + 3.
    std::unique_ptr<TCategoryList> &slot = m_lists[(kind == TListKind::Snippets ? 0 : kCategoryCount) + category];
    if (!slot) {
        const QString folder = m_folder();
        if (folder.isEmpty())
            return nullptr;
        slot = std::make_unique<TCategoryList>(kind, category, folder);
    }
    return slot.get();
}

}  // namespace kx::library
