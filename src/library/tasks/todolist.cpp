#include "library/tasks/todolist.h"

#include "platform/safewrite.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace kx::tasks {
namespace {

// The root "format" member must equal the file's tag or ParseObject rejects it, so neither file,
// nor some other JSON object, is read as the other kind.
const QString kItemsFormat = QStringLiteral("kestrix-todo");
const QString kColumnsFormat = QStringLiteral("kestrix-todo-columns");

// Adds the trailing slash so paths are built by plain concatenation; an empty folder stays empty,
// and TTodoStore treats that as having no files.
QString WithSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// An invalid date is written as an empty string, which QDate::fromString reads back as an invalid
// date.
QString DateText(const QDate &date) { return date.isValid() ? date.toString(Qt::ISODate) : QString(); }

// The member names must match those ItemFromObject reads. An unknown completion is written as JSON
// null, so reading it back keeps it unknown rather than 0.
QJsonObject ItemObject(const TTodoItem &item)
{
    QJsonObject o;
    o.insert(u"subject", item.subject);
    o.insert(u"notes", item.notes);
    o.insert(u"completion", item.completion ? QJsonValue(*item.completion) : QJsonValue(QJsonValue::Null));
    o.insert(u"image", item.imageIndex);
    // An invalid due time is written as "", which QDateTime::fromString reads back as invalid.
    o.insert(u"due", item.dueDate.isValid() ? item.dueDate.toString(Qt::ISODate) : QString());
    o.insert(u"project", item.project);
    o.insert(u"created", DateText(item.creationDate));
    o.insert(u"completed", DateText(item.completionDate));
    o.insert(u"priority", PriorityText(item.priority));
    o.insert(u"resource", item.resource);
    o.insert(u"status", StatusText(item.status));
    return o;
}

// Every member has a fallback. A missing or non-number completion keeps a new TTodoItem's 0, a
// missing image gives kTodoImage, and a priority or status text not in the lists gives Normal or
// Not started.
TTodoItem ItemFromObject(const QJsonObject &o)
{
    TTodoItem item;
    item.subject = o.value(u"subject").toString();
    item.notes = o.value(u"notes").toString();
    const QJsonValue completion = o.value(u"completion");
    // JSON numbers arrive as doubles; after toInt the value is clamped, so 150 reads as 100 and -5
    // as 0.
    if (completion.isDouble())
        item.completion = std::clamp(completion.toInt(), 0, 100);
    else if (completion.isNull())
        item.completion = std::nullopt;
    item.imageIndex = o.value(u"image").toInt(kTodoImage);
    item.dueDate = QDateTime::fromString(o.value(u"due").toString(), Qt::ISODate);
    item.project = o.value(u"project").toString();
    item.creationDate = QDate::fromString(o.value(u"created").toString(), Qt::ISODate);
    item.completionDate = QDate::fromString(o.value(u"completed").toString(), Qt::ISODate);
    item.priority = PriorityFromText(o.value(u"priority").toString()).value_or(TTodoPriority::Normal);
    item.resource = o.value(u"resource").toString();
    item.status = StatusFromText(o.value(u"status").toString()).value_or(TTodoStatus::NotStarted);
    return item;
}

// What makes an imported row the same item as one already in the list: the
// fields the conversion takes from the row that the user is least likely to
// have changed since (the due date is the moment of conversion; status and
// completion move on as the work does).
bool SameImportedItem(const TTodoItem &a, const TTodoItem &b)
{
    // Rows equal on all six fields count as one item, so importing the same old list twice adds
    // nothing the second time.
    return a.notes == b.notes && a.subject == b.subject && a.project == b.project
           && a.creationDate == b.creationDate && a.completionDate == b.completionDate
           && a.priority == b.priority;
}

// The first stage of both parsers: the bytes must parse as a JSON object whose "format" is the
// given tag. The error text names the file and the reason.
LoadResult<QJsonObject> ParseObject(const QByteArray &bytes, const QString &fileName, const QString &format)
{
    LoadResult<QJsonObject> result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A valid JSON array or scalar parses without error but is not an object, and is reported as
    // "not a list".
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        result.status = LoadStatus::Failed;
        result.error = QStringLiteral("\"%1\" could not be read (%2).")
                           .arg(fileName, error.error != QJsonParseError::NoError ? error.errorString()
                                                                                  : QStringLiteral("not a list"));
        return result;
    }
    result.value = document.object();
    if (result.value.value(u"format").toString() != format) {
        result.status = LoadStatus::Failed;
        result.error = QStringLiteral("\"%1\" could not be read (not a todo file).").arg(fileName);
        return result;
    }
    // A later version may hold what this one would lose on the next write.
    const QJsonValue version = result.value.value(u"version");
    // A missing version counts as version 1. Any other value fails, including a non-number:
    // "version": "1" as a string gives toInt -1, and 2 is simply not 1.
    if (!version.isUndefined() && version.toInt(-1) != 1) {
        result.status = LoadStatus::Failed;
        result.error = QStringLiteral("\"%1\" could not be read (version %2 of the format is not known).")
                           .arg(fileName, version.toVariant().toString());
        return result;
    }
    result.status = LoadStatus::Ok;
    return result;
}

// Writes a file whose last read failed only after keeping that file.
SaveResult WriteKeepingUnreadable(const QString &path, const QByteArray &bytes, bool &unreadable)
{
    // The flag is cleared only after the backup succeeds. A failed backup returns before writing,
    // so the unreadable file is not overwritten and the next write tries the backup again.
    if (unreadable) {
        const SaveResult backup = BackUpUnreadableFile(path);
        if (!backup.ok)
            return backup;
        unreadable = false;
    }
    return WriteFileAtomically(path, bytes);
}

}  // namespace

// Index equals the enum value, so this order must follow TTodoPriority; the same texts are the
// file's priority values.
const QStringList &PriorityTexts()
{
    static const QStringList texts = {QStringLiteral("Lowest"), QStringLiteral("Low"), QStringLiteral("Normal"),
                                      QStringLiteral("High"), QStringLiteral("Highest")};
    return texts;
}

const QStringList &StatusTexts()
{
    static const QStringList texts = {QStringLiteral("Not started"), QStringLiteral("In progress"),
                                      QStringLiteral("Completed"), QStringLiteral("Deferred")};
    return texts;
}

// QStringList::value returns an empty string for an index out of range, so a value outside the
// list gives "".
QString PriorityText(TTodoPriority priority) { return PriorityTexts().value(int(priority)); }
QString StatusText(TTodoStatus status) { return StatusTexts().value(int(status)); }

// Exact, case-sensitive match; the index becomes the enum, e.g. "High" at index 3 gives
// TTodoPriority::High, and an unknown text gives nullopt.
std::optional<TTodoPriority> PriorityFromText(const QString &text)
{
    const qsizetype i = PriorityTexts().indexOf(text);
    return i < 0 ? std::nullopt : std::optional(TTodoPriority(i));
}

std::optional<TTodoStatus> StatusFromText(const QString &text)
{
    const qsizetype i = StatusTexts().indexOf(text);
    return i < 0 ? std::nullopt : std::optional(TTodoStatus(i));
}

// Completion starts at 0, not unknown. The due date keeps now's time of day, while the creation
// date and the completion date 60 days later carry only the date.
TTodoItem NewTodoItem(const QString &subject, const QString &author, const QDateTime &now)
{
    TTodoItem item;
    item.subject = subject;
    item.completion = 0;
    item.dueDate = now;
    item.creationDate = now.date();
    item.completionDate = now.date().addDays(60);
    item.priority = TTodoPriority::Normal;
    item.status = TTodoStatus::NotStarted;
    item.resource = author;
    return item;
}

// Status is always Not started, whatever the old row held. The converted priorities map onto High,
// Normal and Low, so an import never yields Lowest or Highest.
TTodoItem FromConvertedItem(const ConvertedTodoItem &converted)
{
    TTodoItem item;
    item.notes = converted.notes;
    item.completion = converted.completion;
    item.imageIndex = converted.imageIndex;
    item.subject = converted.subject;
    item.dueDate = converted.dueDate;
    item.project = converted.project;
    item.creationDate = converted.creationDate;
    item.completionDate = converted.completionDate;
    item.resource = converted.resource;
    item.status = TTodoStatus::NotStarted;
    // A priority not listed in the cases leaves the item's default, Normal.
    switch (converted.priority) {
    case ConvertedTodoItem::Priority::High: item.priority = TTodoPriority::High; break;
    case ConvertedTodoItem::Priority::Normal: item.priority = TTodoPriority::Normal; break;
    case ConvertedTodoItem::Priority::Low: item.priority = TTodoPriority::Low; break;
    }
    return item;
}

// Items go under "items" in list order, so the file keeps the order of the list; toJson gives
// indented UTF-8.
QByteArray SerializeTodoItems(const QList<TTodoItem> &items)
{
    QJsonArray array;
    for (const TTodoItem &item : items)
        array.append(ItemObject(item));
    QJsonObject root;
    root.insert(u"format", kItemsFormat);
    root.insert(u"version", 1);
    root.insert(u"items", array);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The shared check's status and error are taken over first. A file whose "items" is not an array,
// or has any entry that is not an object, is rejected whole rather than read in part, and the
// store then counts it as unreadable.
LoadResult<QList<TTodoItem>> ParseTodoItems(const QByteArray &bytes, const QString &fileName)
{
    LoadResult<QList<TTodoItem>> result;
    const LoadResult<QJsonObject> root = ParseObject(bytes, fileName, kItemsFormat);
    result.status = root.status;
    result.error = root.error;
    if (!root.ok())
        return result;
    const QJsonValue items = root.value.value(u"items");
    // toArray gives an empty array for a non-array value, which is why isArray is tested
    // separately.
    const QJsonArray array = items.toArray();
    if (!items.isArray() || std::ranges::any_of(array, [](const QJsonValue &v) { return !v.isObject(); })) {
        result.status = LoadStatus::Failed;
        result.error = QStringLiteral("\"%1\" could not be read (its items are not a list of items).").arg(fileName);
        return result;
    }
    for (const QJsonValue &value : array)
        result.value.append(ItemFromObject(value.toObject()));
    return result;
}

// Eleven widths, one per column, and the identity order 0..10, which ParseTodoColumns also uses as
// its reference permutation.
TTodoColumns TTodoColumns::Defaults()
{
    TTodoColumns columns;
    columns.widths = {25, 20, 150, 75, 100, 100, 100, 75, 75, 100, 110};
    for (int i = 0; i < kTodoColumnCount; ++i)
        columns.order.append(i);
    return columns;
}

// Writes the same members ParseTodoColumns checks; widths and order become JSON arrays through
// QVariantList.
QByteArray SerializeTodoColumns(const TTodoColumns &columns)
{
    QJsonObject root;
    root.insert(u"format", kColumnsFormat);
    root.insert(u"version", 1);
    root.insert(u"widths", QJsonArray::fromVariantList(QVariantList(columns.widths.cbegin(), columns.widths.cend())));
    root.insert(u"order", QJsonArray::fromVariantList(QVariantList(columns.order.cbegin(), columns.order.cend())));
    root.insert(u"sortColumn", columns.sortColumn);
    root.insert(u"sortAscending", columns.sortAscending);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Starts from the defaults and replaces each part only when that part passes its own check, so one
// bad member leaves the others read; a failed parse still returns the default layout.
LoadResult<TTodoColumns> ParseTodoColumns(const QByteArray &bytes, const QString &fileName)
{
    LoadResult<TTodoColumns> result;
    const LoadResult<QJsonObject> root = ParseObject(bytes, fileName, kColumnsFormat);
    result.status = root.status;
    result.error = root.error;
    result.value = TTodoColumns::Defaults();
    if (!root.ok())
        return result;
    // A member that is not an array gives an empty list, and an entry that is not a whole number
    // becomes -1, which the checks below reject.
    auto numbers = [](const QJsonValue &value) {
        QList<int> list;
        for (const QJsonValue &v : value.toArray())
            list.append(v.toInt(-1));
        return list;
    };
    const QList<int> widths = numbers(root.value.value(u"widths"));
    // Widths need exactly eleven entries from 0 to 9999; ten entries, or one -1 among eleven, keep
    // all the default widths.
    if (widths.size() == kTodoColumnCount && std::ranges::all_of(widths, [](int w) { return w >= 0 && w < 10000; }))
        result.value.widths = widths;
    QList<int> order = numbers(root.value.value(u"order"));
    QList<int> sorted = order;
    std::ranges::sort(sorted);
    // The order is taken only when sorting it gives 0..10, i.e. it is a permutation: [1, 0, 2,
    // ..., 10] passes, [0, 0, 2, ..., 10] does not.
    if (sorted == TTodoColumns::Defaults().order)
        result.value.order = order;
    // A missing or non-number sortColumn gives -2 and is ignored; values from -1 to 10 are taken.
    const int sortColumn = root.value.value(u"sortColumn").toInt(-2);
    if (sortColumn >= -1 && sortColumn < kTodoColumnCount)
        result.value.sortColumn = sortColumn;
    // A missing or non-boolean value reads as ascending.
    result.value.sortAscending = root.value.value(u"sortAscending").toBool(true);
    return result;
}

// Eleven entries, one for each of the kTodoColumnCount columns, indexed like widths and order.
const QStringList &TodoColumnCaptions()
{
    static const QStringList captions = {QString(),
                                         QString(),
                                         QStringLiteral("Notes"),
                                         QStringLiteral("Priority"),
                                         QStringLiteral("Filename"),
                                         QStringLiteral("Project"),
                                         QStringLiteral("Resource"),
                                         QStringLiteral("Start"),
                                         QStringLiteral("End"),
                                         QStringLiteral("Status"),
                                         QStringLiteral("Progress")};
    return captions;
}

QString TodoDateText(const QDate &date)
{
    // The day has no leading zero but the month has one: day 5 of month 3 gives 5/03 followed by
    // the four-digit year.
    return date.isValid() ? date.toString(QStringLiteral("d/MM/yyyy")) : QStringLiteral("None");
}

// Each field is quoted with inner quotes doubled, e.g. a"b becomes "a""b"; line breaks in notes
// stay inside their quoted field.
QByteArray TodoItemsCsv(const QList<TTodoItem> &items)
{
    auto field = [](QString text) {
        text.replace(u'"', QStringLiteral("\"\""));
        return u'"' + text + u'"';
    };
    QStringList lines;
    lines << QStringList{field(QStringLiteral("Complete")), field(QStringLiteral("Notes")),
                         field(QStringLiteral("Priority")), field(QStringLiteral("Filename")),
                         field(QStringLiteral("Project")),  field(QStringLiteral("Resource")),
                         field(QStringLiteral("Start")),    field(QStringLiteral("End")),
                         field(QStringLiteral("Status")),   field(QStringLiteral("Progress"))}
                 .join(u',');
    for (const TTodoItem &item : items) {
        // The subject goes under Filename and the image column is left out. An invalid date gives
        // an empty field here, not "None", and an unknown completion gives an empty Progress
        // field.
        lines << QStringList{field(item.completed() ? QStringLiteral("Yes") : QStringLiteral("No")),
                             field(item.notes),
                             field(PriorityText(item.priority)),
                             field(item.subject),
                             field(item.project),
                             field(item.resource),
                             field(item.creationDate.isValid() ? TodoDateText(item.creationDate) : QString()),
                             field(item.completionDate.isValid() ? TodoDateText(item.completionDate) : QString()),
                             field(StatusText(item.status)),
                             field(item.completion ? QString::number(*item.completion) : QString())}
                     .join(u',');
    }
    // Every line, the last included, ends in CR LF, and the whole text is encoded as UTF-8.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// The folder gets its trailing slash once here, so the two path methods just append file names; an
// empty folder turns off loading and importing.
TTodoStore::TTodoStore(QString userFolder)
    : m_folder(WithSlash(std::move(userFolder)))
{
}

QString TTodoStore::itemsPath() const { return m_folder + UserFileName(UserFile::Todo); }
QString TTodoStore::columnsPath() const { return m_folder + UserFileName(UserFile::TodoColumns); }

// Each file is read and parsed on its own, so one bad file does not stop the other. A result that
// is neither ok nor failed leaves that file's items or layout as they were in memory.
QStringList TTodoStore::load()
{
    QStringList errors;
    if (m_folder.isEmpty())
        return errors;
    // The flag is reset first and set again only on a read error or a parse error.
    const LoadResult<QByteArray> items = ReadWholeFile(itemsPath());
    m_itemsUnreadable = false;
    if (items.failed()) {
        m_itemsUnreadable = true;
        errors << items.error;
    } else if (items.ok()) {
        const LoadResult<QList<TTodoItem>> parsed = ParseTodoItems(items.value, itemsPath());
        if (parsed.ok()) {
            m_items = parsed.value;
        } else {
            m_itemsUnreadable = true;
            errors << parsed.error;
        }
    }
    const LoadResult<QByteArray> columns = ReadWholeFile(columnsPath());
    m_columnsUnreadable = false;
    if (columns.failed()) {
        m_columnsUnreadable = true;
        errors << columns.error;
    } else if (columns.ok()) {
        const LoadResult<TTodoColumns> parsed = ParseTodoColumns(columns.value, columnsPath());
        if (parsed.ok()) {
            m_columns = parsed.value;
        } else {
            m_columnsUnreadable = true;
            errors << parsed.error;
        }
    }
    return errors;
}

// The merge works on a copy, so a failed conversion changes nothing in memory, and the items are
// written only when at least one row was added. A failed write turns the result into Failed,
// though the value still holds the count, and those rows are already in memory.
LoadResult<int> TTodoStore::importOldList(const QString &author, const QLocale &locale, const QDateTime &now)
{
    LoadResult<int> result;
    if (m_folder.isEmpty())
        return result;
    const LoadResult<TodoConversion> converted = ConvertOldTodoList(m_folder, author, locale, now);
    result.status = converted.status;
    result.error = converted.error;
    if (!converted.ok())
        return result;
    QList<TTodoItem> items = m_items;
    int added = 0;
    for (const ConvertedTodoItem &row : converted.value.items) {
        const TTodoItem item = FromConvertedItem(row);
        // The copy also holds rows added earlier in this loop, so duplicates within the old list
        // are added only once.
        if (std::ranges::none_of(items, [&](const TTodoItem &old) { return SameImportedItem(old, item); })) {
            items.append(item);
            ++added;
        }
    }
    result.value = added;
    if (added > 0) {
        const SaveResult saved = setItems(items);
        if (!saved.ok) {
            result.status = LoadStatus::Failed;
            result.error = saved.error;
        }
    }
    return result;
}

SaveResult TTodoStore::setItems(const QList<TTodoItem> &items)
{
    // The items change in memory even when the write below fails, so memory can be ahead of the
    // file.
    m_items = items;
    return writeItems();
}

SaveResult TTodoStore::writeItems()
{
    // Without a folder, writing the items fails, whereas setColumns then just keeps the layout in
    // memory and reports success.
    if (m_folder.isEmpty())
        return SaveResult::failure(QStringLiteral("There is no user data folder to keep the todo items in."));
    return WriteKeepingUnreadable(itemsPath(), SerializeTodoItems(m_items), m_itemsUnreadable);
}

SaveResult TTodoStore::setColumns(const TTodoColumns &columns)
{
    // The layout is kept in memory before writing, so it applies even when the write fails.
    m_columns = columns;
    if (m_folder.isEmpty())
        return SaveResult::success();
    return WriteKeepingUnreadable(columnsPath(), SerializeTodoColumns(columns), m_columnsUnreadable);
}

}  // namespace kx::tasks
