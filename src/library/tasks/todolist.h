#pragma once
// The user's todo items and their two files in the user data folder:
// "todo.dat" (the items) and "todo_columns.dat" (the list's column layout).
// Both are written whole after every change, so a crash loses nothing that
// was shown. Qt Core only.
//
// "todo.dat" is UTF-8 JSON:
//   {"format": "kestrix-todo", "version": 1, "items": [ITEM, ...]}
// ITEM is an object with the members
//   "subject"     text (the file the item is about: a local path or an
//                 "ftp://[site]path" address)
//   "notes"       text, may hold line breaks
//   "completion"  whole number 0..100, or null when unknown
//   "image"       whole number (picture index)
//   "due"         date and time, ISO 8601 ("2025-01-02T03:04:05")
//   "project", "resource"   text
//   "created", "completed"  date, ISO 8601 ("2025-01-02"), or "" for none
//   "priority"    "Lowest", "Low", "Normal", "High" or "Highest"
//   "status"      "Not started", "In progress", "Completed" or "Deferred"
// Unknown members are ignored; a missing member takes the new item's value.
//
// "todo_columns.dat" is UTF-8 JSON:
//   {"format": "kestrix-todo-columns", "version": 1,
//    "widths": [w0, ..., w10], "order": [visual position of each column],
//    "sortColumn": n, "sortAscending": true}

#include "platform/fileresult.h"
#include "settings/userdata.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kx::tasks {

enum class TTodoPriority { Lowest, Low, Normal, High, Highest };
enum class TTodoStatus { NotStarted, InProgress, Completed, Deferred };

// "Lowest" ... "Highest"; "Not started" ... "Deferred".
QString PriorityText(TTodoPriority priority);
QString StatusText(TTodoStatus status);
const QStringList &PriorityTexts();
const QStringList &StatusTexts();
std::optional<TTodoPriority> PriorityFromText(const QString &text);
std::optional<TTodoStatus> StatusFromText(const QString &text);

inline constexpr int kTodoImage = 190;

struct TTodoItem {
    QString subject;
    QString notes;
    std::optional<int> completion = 0;
    int imageIndex = kTodoImage;
    QDateTime dueDate;
    QString project;
    QDate creationDate;    // invalid: none
    QDate completionDate;  // invalid: none
    TTodoPriority priority = TTodoPriority::Normal;
    QString resource;
    TTodoStatus status = TTodoStatus::NotStarted;

    bool completed() const { return status == TTodoStatus::Completed; }
    friend bool operator==(const TTodoItem &, const TTodoItem &) = default;
};

// A new item: due now, created now, to be completed 60 days later,
// priority Normal, not started, the author as resource, the active
// document's path (or remote address) as subject.
TTodoItem NewTodoItem(const QString &subject, const QString &author,
                      const QDateTime &now = QDateTime::currentDateTime());

// An item of the old todo list, as the settings' one-time conversion gives it.
TTodoItem FromConvertedItem(const ConvertedTodoItem &converted);

QByteArray SerializeTodoItems(const QList<TTodoItem> &items);
LoadResult<QList<TTodoItem>> ParseTodoItems(const QByteArray &bytes, const QString &fileName);

// The column layout of the todo list.
inline constexpr int kTodoColumnCount = 11;
struct TTodoColumns {
    QList<int> widths;     // kTodoColumnCount entries
    QList<int> order;      // visual position of each logical column
    int sortColumn = 9;    // "Status"
    bool sortAscending = true;

    static TTodoColumns Defaults();
    friend bool operator==(const TTodoColumns &, const TTodoColumns &) = default;
};
QByteArray SerializeTodoColumns(const TTodoColumns &columns);
// Entries that do not fit (wrong count, not a permutation) keep their defaults.
LoadResult<TTodoColumns> ParseTodoColumns(const QByteArray &bytes, const QString &fileName);

// Captions of the columns, in logical order (image and check box have none).
const QStringList &TodoColumnCaptions();
// Dates as the list shows them: "d/MM/yyyy", "None" for no date.
QString TodoDateText(const QDate &date);

// Comma-separated values of the items: a header line, then one line per
// item; every field in double quotes (quotes doubled), lines end in CR LF.
QByteArray TodoItemsCsv(const QList<TTodoItem> &items);

// The items and the layout with their files. A file that could not be read
// keeps the list empty in memory and is not written over until the list
// changes; the old file is then kept as ".bak" first.
class TTodoStore {
public:
    explicit TTodoStore(QString userFolder = {});

    QString itemsPath() const;
    QString columnsPath() const;

    // Reads both files (a missing file is an empty list, or the default
    // layout); the messages of those that could not be read.
    QStringList load();
    // Moves the old list "todo.xml" in once (see ConvertOldTodoList): its
    // rows are added unless an equal item is there already, and the items
    // are written at once. Returns how many were added, or the error.
    LoadResult<int> importOldList(const QString &author, const QLocale &locale = QLocale::system(),
                                  const QDateTime &now = QDateTime::currentDateTime());

    const QList<TTodoItem> &items() const { return m_items; }
    const TTodoColumns &columns() const { return m_columns; }

    // Each change is written at once.
    SaveResult setItems(const QList<TTodoItem> &items);
    // For changes made in several steps: the items change in memory, and
    // writeItems writes them.
    void stageItems(const QList<TTodoItem> &items) { m_items = items; }
    SaveResult writeItems();
    SaveResult setColumns(const TTodoColumns &columns);

private:
    QString m_folder;
    QList<TTodoItem> m_items;
    TTodoColumns m_columns = TTodoColumns::Defaults();
    bool m_itemsUnreadable = false;
    bool m_columnsUnreadable = false;
};

}  // namespace kx::tasks
