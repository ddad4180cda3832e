#pragma once
// Small routines of the main window that other parts call: text case and
// path pieces, the opening BODY tag of a file, a file's size as text, the
// HTML rendering of the old todo list, version numbers, and the shared
// column sort of the list views.

#include <QString>
#include <QStringList>

#include <optional>

// Lower-case (ASCII letters), then each letter a-z that starts a word
// upper-case; any character but a letter a-z or an apostrophe starts a word.
QString TitleCase(const QString &text);

// The text after the last backslash; the whole text when it has none.
QString ExtractAfterLastBackslash(const QString &text);

// The file's opening BODY tag, joined from the lines it spans without their
// line breaks; empty when there is none. Fails when the file cannot be read.
struct TBodyTagResult
{
    bool ok = false;
    QString tag;
    QString error;
};
TBodyTagResult ReadBodyTag(const QString &path);

// The size in bytes of the file as decimal text; "-1" when there is none.
QString FileSizeText(const QString &path);

// One row of the old todo list: the name and its eight columns (project,
// status, date, due, details, filename, priority, progress).
struct TTodoRow
{
    QString name;
    QStringList columns;
};
// The HTML text the todo export writes; every field is escaped, so no name
// or note can end the comment or bring markup into the page.
QString BuildTodoHtml(const QList<TTodoRow> &rows);

// Version numbers compared number by number ("5.10" is newer than "5.9");
// a missing number counts as 0. Nullopt when either is not a version.
std::optional<int> CompareVersions(const QString &a, const QString &b);
bool IsVersionText(const QString &text);

// The sort state shared by the list views that sort on a column click.
struct TListSortState
{
    int column = -1;
    bool ascending = true;
    // A click on a column header: the same column flips the direction, another
    // keeps it.
    void Click(int clicked);
    // The comparison of two rows' texts in the sorted column: ignoring case
    // in the user's collation, negated when descending.
    int Compare(const QString &a, const QString &b) const;
};

// The one state the todo, bug and search-result lists share (main thread).
TListSortState &SharedListSortState();
