/*
 * Reads and writes XML list files in which one root element holds flat child elements, one per
 * row, and each row is that child's attributes in a fixed field order. kSpecs gives each
 * XmlListKind its root name and field names. ParseXmlList and SerializeXmlList turn bytes into
 * rows and back, ReadXmlList and WriteXmlList add the file access, and the generated Load/Save
 * pairs and XmlListFile wrap those. XmlListFile remembers a failed read, so its next save backs up
 * the unreadable file first. LoadCodeLibTree reads a different, nested format whose elements form
 * a tree.
 */
#include "settings/xmllists.h"

#include "platform/safewrite.h"
#include "settings/xmltext.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kx {
namespace {

constexpr const char *kTemplateFields[] = {"name", "content"};
constexpr const char *kDatabaseFields[] = {"name", "server", "username", "password", "db", "port"};
constexpr const char *kApplicationFields[] = {"name", "application", "parameters"};
constexpr const char *kTodoFields[] = {"name",    "project",  "status",   "date",    "due",
                                       "details", "filename", "priority", "progress"};
constexpr const char *kBugFields[] = {"name",     "project",  "status",   "description", "resolution",
                                      "history",  "filename", "version",  "priority",    "severity",
                                      "platform", "system",   "assigned", "milestone",   "progress"};
constexpr const char *kAutoCompleteFields[] = {"name", "result"};

// ListSpec indexes this array by the XmlListKind value, so the entry order must match the
// enumerators' order. Templates and snippets share one field list.
const XmlListSpec kSpecs[] = {
    {"templates", kTemplateFields},   {"snippets", kTemplateFields}, {"db", kDatabaseFields},
    {"application", kApplicationFields}, {"todo", kTodoFields},     {"bug", kBugFields},
    {"autocomplete", kAutoCompleteFields},
};

// Empty input also counts as blank; both mean a list with no rows.
bool IsBlank(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

QString ReadError(const QString &fileName, const QXmlStreamReader &reader)
{
    return QStringLiteral("\"%1\" could not be read (line %2: %3).")
        .arg(fileName)
        .arg(reader.lineNumber())
        .arg(reader.errorString());
}

// Called with the reader on a node's start element. The node is appended first, then its child
// elements are read into its own children by recursion. Each call consumes input up to its own end
// element, so the tree's depth follows the file.
bool ReadCodeLibNode(QXmlStreamReader &reader, QList<CodeLibNode> &into)
{
    CodeLibNode node;
    const QXmlStreamAttributes attributes = reader.attributes();
    node.value = attributes.value(QStringLiteral("value")).toString();
    int *const targets[] = {&node.imageIndex, &node.stateIndex, &node.selectedIndex};
    const char *const names[] = {"imageindex", "stateindex", "selectedindex"};
    for (int i = 0; i < 3; ++i) {
        // A picture number that is missing or no whole number shows no picture.
        bool ok = false;
        const int value = attributes.value(QLatin1StringView(names[i])).toInt(&ok);
        *targets[i] = ok ? value : -1;
    }
    into.append(node);
    while (reader.readNextStartElement()) {
        if (!ReadCodeLibNode(reader, into.last().children))
            return false;
    }
    return !reader.hasError();
}

}  // namespace

const XmlListSpec &ListSpec(XmlListKind kind) { return kSpecs[static_cast<int>(kind)]; }

LoadResult<XmlRows> ParseXmlList(XmlListKind kind, const QByteArray &bytes, const QString &fileName)
{
    LoadResult<XmlRows> result;
    result.status = LoadStatus::Ok;
    // A blank file is an empty list, not an error.
    if (IsBlank(bytes))
        return result;
    const auto attributes = ListSpec(kind).attributes;
    XmlRows rows;
    QXmlStreamReader reader(bytes);
    // The root's name is not checked. Each direct child, whatever its name, becomes one row
    // holding one string per field in spec order, empty when the attribute is absent.
    if (reader.readNextStartElement()) {
        while (reader.readNextStartElement()) {
            const QXmlStreamAttributes found = reader.attributes();
            QStringList row;
            row.reserve(int(attributes.size()));
            for (const char *name : attributes)
                row << found.value(QLatin1StringView(name)).toString();
            rows << row;
            // Any nested content inside a row element is skipped.
            reader.skipCurrentElement();
        }
    }
    // Reading on to the end also catches malformed text after the rows. On any error, no rows are
    // returned.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    if (reader.hasError()) {
        result.status = LoadStatus::Failed;
        // With no file name, the message names the list's root element instead.
        result.error = ReadError(fileName.isEmpty() ? QString::fromLatin1(ListSpec(kind).root) : fileName, reader);
        return result;
    }
    result.value = std::move(rows);
    return result;
}

QByteArray SerializeXmlList(XmlListKind kind, const XmlRows &rows)
{
    const XmlListSpec &spec = ListSpec(kind);
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument();
    w.writeStartElement(QString::fromLatin1(spec.root));
    for (const QStringList &row : rows) {
        w.writeStartElement(QStringLiteral("item"));
        for (int i = 0; i < int(spec.attributes.size()); ++i) {
            const QString name = QString::fromLatin1(spec.attributes[i]);
            const bool secret = name == QLatin1StringView("password");
            // The password field is always written empty, as is any field past the end of the row.
            // Extra row entries are dropped.
            WriteExactAttribute(w, name, secret || i >= row.size() ? QString() : row.at(i));
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

LoadResult<XmlRows> ReadXmlList(XmlListKind kind, const QString &path)
{
    const LoadResult<QByteArray> raw = ReadWholeFile(path);
    // A missing file keeps its Missing status instead of becoming a parse error.
    if (!raw.ok()) {
        LoadResult<XmlRows> result;
        result.status = raw.status;
        result.error = raw.error;
        return result;
    }
    return ParseXmlList(kind, raw.value, path);
}

SaveResult WriteXmlList(XmlListKind kind, const QString &path, const XmlRows &rows)
{
    return WriteFileAtomically(path, SerializeXmlList(kind, rows));
}

// The folder is joined to the file name as given, so it needs its trailing separator. The Save
// functions take rows, file name, then folder.
#define KX_XML_LIST_IO(Name, Kind)                                                         \
    LoadResult<XmlRows> Load##Name##Xml(const QString &folder, const QString &fileName)    \
    {                                                                                      \
        return ReadXmlList(XmlListKind::Kind, folder + fileName);                          \
    }                                                                                      \
    SaveResult Save##Name##Xml(const XmlRows &rows, const QString &fileName, const QString &folder) \
    {                                                                                      \
        return WriteXmlList(XmlListKind::Kind, folder + fileName, rows);                   \
    }
KX_XML_LIST_IO(Templates, Templates)
KX_XML_LIST_IO(Snippets, Snippets)
KX_XML_LIST_IO(Databases, Databases)
KX_XML_LIST_IO(Applications, Applications)
KX_XML_LIST_IO(Todo, Todo)
KX_XML_LIST_IO(Bugs, Bugs)
KX_XML_LIST_IO(AutoComplete, AutoComplete)
#undef KX_XML_LIST_IO

XmlListFile::XmlListFile(XmlListKind kind, QString path)
    : m_kind(kind)
    , m_path(std::move(path))
{
}

LoadResult<XmlRows> XmlListFile::load()
{
    LoadResult<XmlRows> result = ReadXmlList(m_kind, m_path);
    // A missing file leaves both m_loadFailed and the cached rows as they were.
    if (result.ok()) {
        m_rows = result.value;
        m_loadFailed = false;
    } else if (result.failed()) {
        m_loadFailed = true;
    }
    return result;
}

SaveResult XmlListFile::save(const XmlRows &rows)
{
    // The unreadable file is backed up once, before the first save over it. If the backup fails,
    // nothing is written and the flag stays set.
    if (m_loadFailed) {
        const SaveResult backup = BackUpUnreadableFile(m_path);
        if (!backup.ok)
            return backup;
        m_loadFailed = false;
    }
    const SaveResult result = WriteXmlList(m_kind, m_path, rows);
    // The rows are cached only after a successful write.
    if (result.ok)
        m_rows = rows;
    return result;
}

LoadResult<QList<CodeLibNode>> LoadCodeLibTree(const QString &path)
{
    LoadResult<QList<CodeLibNode>> result;
    const LoadResult<QByteArray> raw = ReadWholeFile(path);
    // A missing library returns the default result. From here on, the status stays Failed unless
    // nodes are read.
    if (raw.status == LoadStatus::Missing)
        return result;
    result.status = LoadStatus::Failed;
    if (raw.failed()) {
        result.error = raw.error;
        return result;
    }
    // The library's own message for a file without nodes, with the file named.
    const QString noNodes = QStringLiteral("error: \"%1\"").arg(path);
    QXmlStreamReader reader(raw.value);
    // A blank file, or one with no root element, gives the no-nodes message unless the reader
    // reports a parse error.
    if (IsBlank(raw.value) || !reader.readNextStartElement()) {
        result.error = reader.hasError() ? ReadError(path, reader) : noNodes;
        return result;
    }
    // The root's own attributes are ignored; its child elements are the top-level nodes.
    while (reader.readNextStartElement()) {
        if (!ReadCodeLibNode(reader, result.value))
            break;
    }
    // A root without any child elements is an error too.
    if (reader.hasError())
        result.error = ReadError(path, reader);
    else if (result.value.isEmpty())
        result.error = noNodes;
    else
        result.status = LoadStatus::Ok;
    return result;
}

}  // namespace kx
