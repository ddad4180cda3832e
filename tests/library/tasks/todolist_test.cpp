#include "library/tasks/todolist.h"
#include "library/tasks/todomodel.h"

#include "settings/xmllists.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::tasks;

namespace {

struct Folder {
    QTemporaryDir dir;
    QString path() const { return dir.path() + u'/'; }
};

// Gives empty bytes when the file cannot be opened, so a file that is missing compares as empty.
QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from the helper, not from the test, so a failed open
// just skips the write.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The notes hold a double quote, a CRLF and a non-ASCII letter, which the CSV test relies on for
// quoting and UTF-8 output.
TTodoItem SampleItem()
{
    TTodoItem item = NewTodoItem(QStringLiteral("ftp://[shop]/www/index.php"), QStringLiteral("Ann"),
                                 QDateTime(QDate(2025, 1, 31), QTime(9, 30)));
    item.notes = QStringLiteral("Fix \"login\", then\r\nthe caf\u00e9 page");
    item.project = QStringLiteral("shop");
    item.priority = TTodoPriority::Highest;
    item.status = TTodoStatus::Deferred;
    item.completion = 40;
    return item;
}

} // namespace

// 2024-12-30 plus 60 days is 2025-02-28, counting 1 to Dec 31, 32 to Jan 31 and 28 more.
// creationDate keeps only the date, while dueDate keeps the full time.
TEST(TodoItems, NewItemEndsSixtyDaysAfterItStarts)
{
    const QDateTime now(QDate(2024, 12, 30), QTime(23, 59));
    const TTodoItem item = NewTodoItem(QStringLiteral("/p/a.php"), QStringLiteral("Ann"), now);
    EXPECT_EQ(item.creationDate, QDate(2024, 12, 30));
    EXPECT_EQ(item.creationDate.daysTo(item.completionDate), 60);
    EXPECT_EQ(item.dueDate, now);
    EXPECT_EQ(item.resource, QStringLiteral("Ann"));
    EXPECT_EQ(item.subject, QStringLiteral("/p/a.php"));
    EXPECT_EQ(item.priority, TTodoPriority::Normal);
    EXPECT_EQ(item.status, TTodoStatus::NotStarted);
    EXPECT_EQ(item.completion, 0);
    EXPECT_EQ(item.imageIndex, 190);
}

// The second item has no completion and invalid dates, so empty values must survive the round trip
// as empty, not as zeros.
TEST(TodoItems, FilesReadBackWhatWasWritten)
{
    Folder folder;
    TTodoItem unknown = SampleItem();
    unknown.completion = std::nullopt;
    unknown.creationDate = {};
    unknown.completionDate = {};
    const QList<TTodoItem> items = {SampleItem(), unknown};
    TTodoColumns columns = TTodoColumns::Defaults();
    columns.widths[2] = 222;
    // Swaps columns 0 and 1 and the last two, so a non-default order is stored.
    columns.order = {1, 0, 2, 3, 4, 5, 6, 7, 8, 10, 9};
    columns.sortColumn = 3;
    columns.sortAscending = false;
    {
        TTodoStore store(folder.path());
        EXPECT_TRUE(store.load().isEmpty());  // nothing there yet
        ASSERT_TRUE(store.setItems(items).ok);
        ASSERT_TRUE(store.setColumns(columns).ok);
    }
    TTodoStore again(folder.path());
    EXPECT_TRUE(again.load().isEmpty());
    EXPECT_EQ(again.items(), items);
    EXPECT_EQ(again.columns(), columns);
}

// The columns file is valid JSON but has only two widths.
TEST(TodoItems, AnUnreadableFileIsKeptUntilTheListChanges)
{
    Folder folder;
    Write(folder.path() + "todo.dat", "{ not json");
    Write(folder.path() + "todo_columns.dat", "{\"format\": \"kestrix-todo-columns\", \"widths\": [1, 2]}");
    TTodoStore store(folder.path());
    const QStringList errors = store.load();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("todo.dat"));
    EXPECT_TRUE(store.items().isEmpty());
    // A layout with entries that do not fit keeps the defaults for them.
    EXPECT_EQ(store.columns().widths, TTodoColumns::Defaults().widths);
    // Loading leaves the broken file exactly as it was.
    EXPECT_EQ(Read(folder.path() + "todo.dat"), QByteArray("{ not json"));

    ASSERT_TRUE(store.setItems({SampleItem()}).ok);
    EXPECT_EQ(Read(folder.path() + "todo.dat.bak"), QByteArray("{ not json"));
    TTodoStore again(folder.path());
    again.load();
    EXPECT_EQ(again.items().size(), 1);
}

// Files of the right format but another structure are unreadable too: kept,
// reported, and copied aside before the first change replaces them.
TEST(TodoItems, AFileOfAnotherStructureIsKeptAndReported)
{
    // The cases are items given as an object, an unknown version, no items at all, and items given
    // as plain strings.
    const QByteArray cases[] = {
        R"({"format": "kestrix-todo", "version": 1, "items": {"subject": "a"}})",
        R"({"format": "kestrix-todo", "version": 2, "items": [{"subject": "a"}]})",
        R"({"format": "kestrix-todo", "version": 1})",
        R"({"format": "kestrix-todo", "version": 1, "items": ["a", "b"]})",
    };
    for (const QByteArray &bytes : cases) {
        Folder folder;
        Write(folder.path() + "todo.dat", bytes);
        TTodoStore store(folder.path());
        const QStringList errors = store.load();
        ASSERT_EQ(errors.size(), 1) << bytes.constData();
        EXPECT_TRUE(errors.first().contains("todo.dat"));
        ASSERT_TRUE(store.setItems({SampleItem()}).ok);
        EXPECT_EQ(Read(folder.path() + "todo.dat.bak"), bytes);
    }
    // A columns file with another version counts as one load error as well.
    Folder folder;
    Write(folder.path() + "todo_columns.dat", R"({"format": "kestrix-todo-columns", "version": 2})");
    TTodoStore store(folder.path());
    EXPECT_EQ(store.load().size(), 1);
}

// The one-time import of the old list: once, without duplicates when the
// old list comes back, and with bad dates and numbers left empty.
TEST(TodoItems, OldListIsImportedOnceWithoutDuplicates)
{
    Folder folder;
    // From the first row the test expects the notes to join fields 0 and 5 with " - " and field 3
    // to become the creation date. The invalid "31/31/2024" leaves the completion date empty. In
    // the second row, "soon" and "12.5" are left empty and "whatever" comes out as Low priority.
    const XmlRows rows{{"Fix login", "shop", "open", "2024-03-01", "31/31/2024", "session", "/p/login.php", "high", "40"},
                       {"Docs", "", "", "soon", "", "", "", "whatever", "12.5"}};
    ASSERT_TRUE(SaveTodoXml(rows, "todo.xml", folder.path()).ok);
    const QDateTime now(QDate(2025, 1, 2), QTime(3, 4));

    TTodoStore store(folder.path());
    store.load();
    const LoadResult<int> first = store.importOldList("Ann", QLocale::c(), now);
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    EXPECT_EQ(first.value, 2);
    EXPECT_FALSE(QFileInfo::exists(folder.path() + "todo.xml"));
    EXPECT_TRUE(QFileInfo::exists(folder.path() + "_todo.xml"));
    ASSERT_EQ(store.items().size(), 2);
    const TTodoItem &login = store.items().at(0);
    EXPECT_EQ(login.notes, "Fix login - session");
    EXPECT_EQ(login.subject, "/p/login.php");
    EXPECT_EQ(login.creationDate, QDate(2024, 3, 1));
    EXPECT_FALSE(login.completionDate.isValid());
    EXPECT_EQ(login.completion, 40);
    EXPECT_EQ(login.priority, TTodoPriority::High);
    EXPECT_EQ(login.resource, "Ann");
    const TTodoItem &docs = store.items().at(1);
    EXPECT_FALSE(docs.creationDate.isValid());
    EXPECT_EQ(docs.completion, std::nullopt);
    EXPECT_EQ(docs.priority, TTodoPriority::Low);

    // Written at once, empty fields kept empty.
    TTodoStore restarted(folder.path());
    restarted.load();
    EXPECT_EQ(restarted.items(), store.items());
    EXPECT_EQ(restarted.importOldList("Ann").status, LoadStatus::Missing);

    // An old program wrote the same list again beside the earlier backup:
    // it is moved aside, and nothing is added twice.
    TTodoItem changed = restarted.items().at(0);
    changed.status = TTodoStatus::InProgress;
    changed.completion = 90;
    ASSERT_TRUE(restarted.setItems({changed, restarted.items().at(1)}).ok);
    // The first item has changed status and completion since the import, yet bringing back the
    // same old list adds no row. The file is moved to _todo2.xml because _todo.xml already exists.
    ASSERT_TRUE(SaveTodoXml(rows, "todo.xml", folder.path()).ok);
    const LoadResult<int> again = restarted.importOldList("Ann", QLocale::c(), now.addDays(1));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value, 0);
    EXPECT_EQ(restarted.items().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(folder.path() + "_todo2.xml"));
}

// Every field is quoted and inner quotes are doubled. The CRLF inside the notes stays within its
// quotes. The start date is written as dd/MM/yyyy and an empty end date as "". Splitting on '\n'
// leaves a '\r' at the end of each line.
TEST(TodoItems, CsvQuotesEveryField)
{
    TTodoItem item = SampleItem();
    item.completionDate = {};
    const QByteArray csv = TodoItemsCsv({item});
    const QList<QByteArray> lines = csv.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(0), "\"Complete\",\"Notes\",\"Priority\",\"Filename\",\"Project\",\"Resource\",\"Start\","
                           "\"End\",\"Status\",\"Progress\"\r");
    EXPECT_TRUE(csv.contains("\"No\",\"Fix \"\"login\"\", then\r\nthe caf\xc3\xa9 page\",\"Highest\","
                             "\"ftp://[shop]/www/index.php\",\"shop\",\"Ann\",\"31/01/2025\",\"\",\"Deferred\",\"40\"\r\n"));
}

// Each setData call goes through to the store. The expected values show that progress 130 is
// capped at 100 and that priority 9 is refused without changing the item.
TEST(TodoModel, EditsInPlaceAreWrittenAtOnce)
{
    Folder folder;
    TTodoStore store(folder.path());
    store.load();
    TTodoModel model(store);
    const int row = model.addItem(SampleItem());
    using M = TTodoModel;
    struct Edit {
        int column;
        QVariant value;
    };
    const Edit edits[] = {{M::ColNotes, QStringLiteral("new notes")},
                          {M::ColPriority, int(TTodoPriority::Low)},
                          {M::ColSubject, QStringLiteral("/p/b.php")},
                          {M::ColProject, QStringLiteral("blog")},
                          {M::ColResource, QStringLiteral("Bob")},
                          {M::ColStart, QDate(2025, 2, 1)},
                          {M::ColEnd, QDate()},
                          {M::ColStatus, int(TTodoStatus::InProgress)},
                          {M::ColProgress, 130}};
    for (const Edit &edit : edits)
        ASSERT_TRUE(model.setData(model.index(row, edit.column), edit.value)) << edit.column;
    EXPECT_FALSE(model.setData(model.index(row, M::ColPriority), 9));  // no such priority

    TTodoStore disk(folder.path());
    disk.load();
    ASSERT_EQ(disk.items().size(), 1);
    const TTodoItem &item = disk.items().first();
    EXPECT_EQ(item.notes, "new notes");
    EXPECT_EQ(item.priority, TTodoPriority::Low);
    EXPECT_EQ(item.subject, "/p/b.php");
    EXPECT_EQ(item.project, "blog");
    EXPECT_EQ(item.resource, "Bob");
    EXPECT_EQ(item.creationDate, QDate(2025, 2, 1));
    EXPECT_FALSE(item.completionDate.isValid());
    EXPECT_EQ(item.status, TTodoStatus::InProgress);
    EXPECT_EQ(item.completion, 100);
    // An invalid end date is shown as "None", and the start day is written without a leading zero.
    EXPECT_EQ(model.index(row, M::ColEnd).data().toString(), "None");
    EXPECT_EQ(model.index(row, M::ColStart).data().toString(), "1/02/2025");

    // The check box completes the item, which is then drawn done.
    ASSERT_TRUE(model.setData(model.index(row, M::ColComplete), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.index(row, M::ColNotes).data(M::CompletedRole).toBool());
    EXPECT_EQ(model.index(row, M::ColStatus).data().toString(), "Completed");
    ASSERT_TRUE(model.setData(model.index(row, M::ColComplete), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(model.index(row, M::ColStatus).data().toString(), "In progress");

    // The preview gives each item one row with its notes.
    EXPECT_EQ(model.rowCount(model.index(row, 0)), 0);
    model.setPreview(true);
    const QModelIndex preview = model.index(0, 0, model.index(row, 0));
    ASSERT_TRUE(preview.isValid());
    EXPECT_EQ(preview.data().toString(), "new notes");
    EXPECT_TRUE(preview.data(M::PreviewRole).toBool());
    EXPECT_EQ(M::itemRow(preview), row);
    EXPECT_EQ(model.parent(preview), model.index(row, 0));

    model.addItem(SampleItem());
    model.addItem(SampleItem());
    // Rows 0 and 2 of three are removed, and one item remains on disk.
    model.removeItems({0, 2});
    disk.load();
    EXPECT_EQ(disk.items().size(), 1);
}

// A change is on disk before the call returns: a process killed right
// after it keeps it.
TEST(TodoItems, ItemsSurviveAKillRightAfterAChange)
{
    Folder folder;
    QProcess helper;
    helper.start(QStringLiteral(KX_TASKS_HELPER), {folder.path()});
    ASSERT_TRUE(helper.waitForFinished(20000));
    EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);
    TTodoStore store(folder.path());
    EXPECT_TRUE(store.load().isEmpty());
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.items().first().notes, "written before the kill");
    // The bug list is read with the plain XML reader, without the bug list class.
    const LoadResult<XmlRows> bugs = ReadXmlList(XmlListKind::Bugs, folder.path() + "bug.xml");
    ASSERT_TRUE(bugs.ok());
    ASSERT_EQ(bugs.value.size(), 1);
    EXPECT_EQ(bugs.value.first().first(), "bug before the kill");
}
