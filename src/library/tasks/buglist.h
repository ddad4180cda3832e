#pragma once
// The user's bug items: rows of fifteen fields kept in "bug.xml" in the user
// data folder, written after every change. Qt Core only.

#include "settings/xmllists.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TListSortState;

namespace kx::tasks {

// Fields of a row, in the file's and the list's column order.
enum TBugField {
    BugName,
    BugProject,
    BugStatus,
    BugDescription,
    BugResolution,
    BugHistory,
    BugFilename,
    BugVersion,
    BugPriority,
    BugSeverity,
    BugPlatform,
    BugSystem,
    BugAssigned,
    BugMilestone,
    BugProgress,
    kBugFieldCount
};

const QStringList &BugColumnCaptions();

// Suggestions of the entry dialog's combo boxes (free text is allowed).
const QStringList &BugStatusItems();
const QStringList &BugResolutionItems();  // also the "Assigned to:" list
const QStringList &BugPriorityItems();
const QStringList &BugSeverityItems();
const QStringList &BugPlatformItems();
const QStringList &BugSystemItems();

// The progress field as the dialog's up-down control takes it: 0 when it
// is no whole number.
int BugProgressValue(const QString &text);

class TBugList {
public:
    explicit TBugList(QString path = {});

    const QString &path() const { return m_file.path(); }
    // A file that cannot be read leaves the list empty; it is kept as ".bak"
    // before the first change overwrites it.
    LoadResult<XmlRows> load();

    const XmlRows &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    // Each change is written at once; on a failed write the change stays
    // in memory and the error is returned.
    SaveResult add(const QStringList &row);
    SaveResult replace(int index, const QStringList &row);
    SaveResult remove(QList<int> indexes);
    // One place up (delta -1) or down (+1); the first row does not move up
    // and the last not down. The row's new index (its old one when it
    // did not move).
    int move(int index, int delta, SaveResult *saved = nullptr);
    // Sorts by a column on a header click with the shared state: the same
    // column again reverses the direction. The order is written with the
    // next change.
    void sortOnColumnClick(int column, TListSortState &state);

    // Writes the list in the "bug.xml" format to another file.
    SaveResult exportTo(const QString &path) const;

private:
    SaveResult write();
    static QStringList Normalised(QStringList row);

    XmlListFile m_file;
    XmlRows m_rows;
};

}  // namespace kx::tasks
