/*
 * Keeps the bug rows in memory, mirrored to an XML list file through XmlListFile, and supplies the
 * fixed captions and combo suggestions of the entry dialog. Each changing method normalises the
 * row, changes m_rows, then calls write, which saves the whole list. An out-of-range request
 * reports success without writing. Sorting only reorders memory, so the new order reaches the file
 * with the next write. Without load, m_rows starts empty and the first write saves only the rows
 * added since.
 */
#include "library/tasks/buglist.h"

#include "services/mainroutines.h"

#include <algorithm>

namespace kx::tasks {

// The captions follow TBugField order. A function-local static builds them once and every call
// returns the same list by reference.
const QStringList &BugColumnCaptions()
{
    static const QStringList captions = {
        QStringLiteral("Name"),     QStringLiteral("Project"),          QStringLiteral("Status"),
        QStringLiteral("Description"), QStringLiteral("Resolution"),    QStringLiteral("History"),
        QStringLiteral("Filename"), QStringLiteral("Version"),          QStringLiteral("Priority"),
        QStringLiteral("Severity"), QStringLiteral("Platform"),         QStringLiteral("Operating System"),
        QStringLiteral("Assigned to"), QStringLiteral("Milestone"),     QStringLiteral("Complete %")};
    return captions;
}

const QStringList &BugStatusItems()
{
    static const QStringList items = {QStringLiteral("BUSY"),       QStringLiteral("COMPLETE"),
                                      QStringLiteral("FORWARDED"),  QStringLiteral("INPROGREESS"),
                                      QStringLiteral("NOTSTARTED"), QStringLiteral("PENDING"),
                                      QStringLiteral("TESTING"),    QStringLiteral("UNKNOWN")};
    return items;
}

const QStringList &BugResolutionItems()
{
    static const QStringList items = {QStringLiteral("Deferred"),  QStringLiteral("Duplicate"),
                                      QStringLiteral("Fixed"),     QStringLiteral("Invalid"),
                                      QStringLiteral("Not a bug"), QStringLiteral("Won't fix"),
                                      QStringLiteral("Works for me")};
    return items;
}

const QStringList &BugPriorityItems()
{
    static const QStringList items = {QStringLiteral("High"), QStringLiteral("Normal"), QStringLiteral("Low")};
    return items;
}

const QStringList &BugSeverityItems()
{
    static const QStringList items = {QStringLiteral("Unassigned"), QStringLiteral("Idea"),
                                      QStringLiteral("Feature Request"), QStringLiteral("Annoyance"),
                                      QStringLiteral("Content"),    QStringLiteral("Trivial"),
                                      QStringLiteral("Minor"),      QStringLiteral("Significant"),
                                      QStringLiteral("Critical")};
    return items;
}

const QStringList &BugPlatformItems()
{
    static const QStringList items = {QStringLiteral("All (cross-platform)"), QStringLiteral("PC"),
                                      QStringLiteral("Macintosh"), QStringLiteral("Sun"), QStringLiteral("HP")};
    return items;
}

const QStringList &BugSystemItems()
{
    static const QStringList items = {
        QStringLiteral("Windows Vista"),   QStringLiteral("Windows XP SP2"),  QStringLiteral("Windows XP"),
        QStringLiteral("Windows NT"),      QStringLiteral("Windows 2000"),    QStringLiteral("Windows ME"),
        QStringLiteral("Windows 98"),      QStringLiteral("Windows 95"),      QStringLiteral("Windows 3.1"),
        QStringLiteral("Mac System 7"),    QStringLiteral("Mac System 7.5"),  QStringLiteral("Mac System 7.6.1"),
        QStringLiteral("Mac System 8.0"),  QStringLiteral("Mac System 8.5"),  QStringLiteral("Mac System 8.6"),
        QStringLiteral("Mac System 9.0"),  QStringLiteral("Mac OS X"),        QStringLiteral("Linux"),
        QStringLiteral("BSDI"),            QStringLiteral("NetBSD"),          QStringLiteral("AIX"),
        QStringLiteral("HP-UX"),           QStringLiteral("Neutrino"),        QStringLiteral("OS/2"),
        QStringLiteral("Solaris"),         QStringLiteral("Other")};
    return items;
}

// Surrounding spaces are trimmed, so " 40 " gives 40, while "40%" or an empty field gives 0.
int BugProgressValue(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

TBugList::TBugList(QString path)
    : m_file(XmlListKind::Bugs, std::move(path))
{
}

LoadResult<XmlRows> TBugList::load()
{
    // A good read replaces the rows and a failed one clears them. A result that is neither ok nor
    // failed keeps the rows already in memory.
    const LoadResult<XmlRows> read = m_file.load();
    if (read.ok())
        m_rows = read.value;
    else if (read.failed())
        m_rows.clear();
    return read;
}

// resize pads a short row with empty strings and cuts a long one, so every stored row has exactly
// kBugFieldCount fields and each column index exists.
QStringList TBugList::Normalised(QStringList row)
{
    row.resize(kBugFieldCount);
    return row;
}

SaveResult TBugList::write()
{
    // An empty path means there is no user data folder. The caller's change stays in m_rows and
    // only this error is returned.
    if (m_file.path().isEmpty())
        return SaveResult::failure(QStringLiteral("There is no user data folder to keep the bug list in."));
    return m_file.save(m_rows);
}

SaveResult TBugList::add(const QStringList &row)
{
    m_rows.append(Normalised(row));
    return write();
}

SaveResult TBugList::replace(int index, const QStringList &row)
{
    // An index outside the list is a success with nothing changed or written.
    if (index < 0 || index >= count())
        return SaveResult::success();
    m_rows[index] = Normalised(row);
    return write();
}

SaveResult TBugList::remove(QList<int> indexes)
{
    // Descending order with duplicates dropped means removing one row never shifts an index still
    // to be removed: {1, 3, 3} removes 3, then 1. Out-of-range indexes are skipped, and nothing is
    // written when none was removed.
    std::ranges::sort(indexes, std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    bool removed = false;
    for (int index : std::as_const(indexes)) {
        if (index >= 0 && index < count()) {
            m_rows.removeAt(index);
            removed = true;
        }
    }
    return removed ? write() : SaveResult::success();
}

int TBugList::move(int index, int delta, SaveResult *saved)
{
    const int target = index + delta;
    // A delta of 0 or a target outside the list, e.g. index 0 with delta -1, leaves the row where
    // it is, reports success and writes nothing.
    if (index < 0 || index >= count() || target < 0 || target >= count() || delta == 0) {
        if (saved)
            *saved = SaveResult::success();
        return index;
    }
    // QList::move shifts the rows in between; for a delta of ±1 that amounts to a swap.
    m_rows.move(index, target);
    const SaveResult result = write();
    if (saved)
        *saved = result;
    return target;
}

void TBugList::sortOnColumnClick(int column, TListSortState &state)
{
    // A column out of range returns before state is touched, so the direction is not toggled.
    if (column < 0 || column >= kBugFieldCount)
        return;
    // state is clicked before sorting so the comparison uses the updated direction. stable_sort
    // keeps the earlier order among equal values, so sorting by one column and then another nests
    // the orders.
    state.Click(column);
    std::stable_sort(m_rows.begin(), m_rows.end(), [&state, column](const QStringList &a, const QStringList &b) {
        return state.Compare(a.value(column), b.value(column)) < 0;
    });
}

SaveResult TBugList::exportTo(const QString &path) const
{
    // Writes the rows as they are in memory, including a sort order not yet saved, and leaves
    // m_file's own path unchanged.
    return WriteXmlList(XmlListKind::Bugs, path, m_rows);
}

}  // namespace kx::tasks
