#pragma once

#include "platform/fileresult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <span>

namespace kx {

// The small XML list files: a root named after the list, one "item" element
// per row, the row's fields as attributes (first = caption, then sub-items).
enum class XmlListKind { Templates, Snippets, Databases, Applications, Todo, Bugs, AutoComplete };

struct XmlListSpec {
    const char *root;
    std::span<const char *const> attributes;
};
const XmlListSpec &ListSpec(XmlListKind kind);

// One row per item, each with exactly as many fields as the list has attributes.
using XmlRows = QList<QStringList>;

// Any well-formed document reads: every child element of the root is a row,
// whatever the names; a missing attribute reads as empty. A document that is
// not well-formed fails; an empty file is an empty list.
LoadResult<XmlRows> ParseXmlList(XmlListKind kind, const QByteArray &bytes, const QString &fileName = QString());

// Writes UTF-8 without indentation. Line breaks, tabs, quotes, "<" and "&"
// are escaped so they read back exactly; characters XML cannot carry are
// dropped. A "password" attribute is always written empty: passwords live in
// the secret store.
QByteArray SerializeXmlList(XmlListKind kind, const XmlRows &rows);

LoadResult<XmlRows> ReadXmlList(XmlListKind kind, const QString &path);
SaveResult WriteXmlList(XmlListKind kind, const QString &path, const XmlRows &rows);

// One reader and one writer per list; the path is folder + file name.
#define KX_XML_LIST_IO(Name)                                                               \
    LoadResult<XmlRows> Load##Name##Xml(const QString &folder, const QString &fileName);   \
    SaveResult Save##Name##Xml(const XmlRows &rows, const QString &fileName, const QString &folder);
KX_XML_LIST_IO(Templates)
KX_XML_LIST_IO(Snippets)
KX_XML_LIST_IO(Databases)
KX_XML_LIST_IO(Applications)
KX_XML_LIST_IO(Todo)
KX_XML_LIST_IO(Bugs)
KX_XML_LIST_IO(AutoComplete)
#undef KX_XML_LIST_IO

// A list file and the rows last read from or written to it. A file that
// failed to read keeps its rows in memory empty and is copied aside as
// ".bak" before the first save overwrites it.
class XmlListFile {
public:
    XmlListFile(XmlListKind kind, QString path);

    // Reads into new rows and takes them only on success; a missing file
    // leaves the rows as they are.
    LoadResult<XmlRows> load();
    SaveResult save(const XmlRows &rows);

    const XmlRows &rows() const { return m_rows; }
    bool lastLoadFailed() const { return m_loadFailed; }
    XmlListKind kind() const { return m_kind; }
    const QString &path() const { return m_path; }

private:
    XmlListKind m_kind;
    QString m_path;
    XmlRows m_rows;
    bool m_loadFailed = false;
};

// Read-only code-library trees: every element is a node with the attributes
// "value", "imageindex", "stateindex" and "selectedindex".
struct CodeLibNode {
    QString value;
    int imageIndex = 0;
    int stateIndex = 0;
    int selectedIndex = 0;
    QList<CodeLibNode> children;
};
// A document without nodes fails with the message "error" and the path. An
// index that is missing or not a whole number reads as -1. A document that
// is not well-formed fails; the nodes read before the fault are returned.
LoadResult<QList<CodeLibNode>> LoadCodeLibTree(const QString &path);

}  // namespace kx
