/*
 * Binds the projects file to a tree of TXMLNode. ParseXmlTree builds the tree from bytes, and
 * ToXml with WriteNode turns it back into text. A TXMLElementRef holds an anchor node and a path
 * of child names, and resolves them afresh on each access. Reads go through Find, which stops at
 * the first missing name. Writes go through Ensure, which appends missing elements, so a handle
 * made before its element exists starts working once the element is created. Copying, depth
 * counting and writing use explicit stacks rather than recursion.
 */
#include "projects/projectsxml.h"
#include "projects/xmltree_p.h"
#include "platform/safewrite.h"

#include <QBuffer>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

namespace {

const QString kRootName = QStringLiteral("projects");

// Files may nest elements far deeper than the call stack allows (the reader
// takes any depth), so the copy and the writer below walk with a stack of
// their own.
std::shared_ptr<TXMLNode> DeepCopy(const TXMLNode &node)
{
    // Copies everything but the children. The loop below fills those in, so each node is copied
    // exactly once.
    auto copyOne = [](const TXMLNode &from) {
        auto copy = std::make_shared<TXMLNode>();
        copy->Name = from.Name;
        copy->Attributes = from.Attributes;
        copy->Text = from.Text;
        copy->Children.reserve(from.Children.size());
        return copy;
    };
    auto root = copyOne(node);
    // Each entry pairs a source node with its copy, whose children are still to be made. Children
    // are appended to their parent's copy in source order inside the for loop, so sibling order
    // survives even though the stack pops last-first.
    std::vector<std::pair<const TXMLNode *, TXMLNode *>> pending{{&node, root.get()}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        for (const auto &child : from->Children) {
            to->Children.push_back(copyOne(*child));
            pending.emplace_back(child.get(), to->Children.back().get());
        }
    }
    return root;
}

// XML 1.0 cannot carry these at all, not even as character references.
bool IsXmlChar(char32_t c)
{
    // Below 0x20, only tab, LF and CR are allowed. Surrogates reach here only when unpaired and
    // are refused. The value is one UTF-16 unit, so nothing above 0xFFFF arrives.
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF;
}

QString XmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A proper surrogate pair is copied as a unit; any other disallowed unit is dropped, so
        // "a", U+0001, "b" becomes "ab".
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (IsXmlChar(c.unicode())) {
            out += c;
        }
    }
    return out;
}

void WriteText(QXmlStreamWriter &writer, const QString &text)
{
    // A reader turns a raw CR into LF; a character reference keeps CR LF
    // line breaks of descriptions as they were typed.
    const QString safe = XmlSafe(text);
    qsizetype start = 0;
    // "x\r\ny" is written as "x", then &#13;, then "\ny". Consecutive CRs each give their own
    // reference, and empty runs between them are skipped.
    for (qsizetype i = 0; i < safe.size(); ++i) {
        if (safe.at(i) == QLatin1Char('\r')) {
            if (i > start)
                writer.writeCharacters(safe.mid(start, i - start));
            writer.writeEntityReference(QStringLiteral("#13"));
            start = i + 1;
        }
    }
    if (start < safe.size())
        writer.writeCharacters(safe.mid(start));
}

void WriteNode(QXmlStreamWriter &writer, const TXMLNode &root)
{
    // Each entry: a node and how many of its children are written.
    std::vector<std::pair<const TXMLNode *, size_t>> open;
    // Writes the start tag and its attributes, then pushes the node with zero children written.
    // Text is written only for elements without children, so it never gets mixed with child
    // elements.
    auto start = [&](const TXMLNode &node) {
        writer.writeStartElement(node.Name);
        for (const auto &attribute : node.Attributes)
            writer.writeAttribute(attribute.qualifiedName().toString(), XmlSafe(attribute.value().toString()));
        if (node.Children.empty() && !node.Text.isEmpty())
            WriteText(writer, node.Text);
        open.emplace_back(&node, 0);
    };
    start(root);
    while (!open.empty()) {
        auto &top = open.back();
        // For projects containing A and B: start projects, start A, end A, start B, end B, end
        // projects. A node is closed only once all its children are written.
        if (top.second < top.first->Children.size()) {
            const TXMLNode &child = *top.first->Children[top.second++];
            start(child);  // may move `top`: not used after this
        } else {
            writer.writeEndElement();
            open.pop_back();
        }
    }
}

// The root counts as 1, so projects, project, title gives 3.
int Depth(const TXMLNode &root)
{
    int deepest = 0;
    std::vector<std::pair<const TXMLNode *, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto &child : node->Children)
            pending.emplace_back(child.get(), depth + 1);
    }
    return deepest;
}

bool IsBlank(const QString &text)
{
    for (QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

} // namespace

std::shared_ptr<TXMLNode> ParseXmlTree(const QByteArray &xml, QString *error)
{
    QXmlStreamReader reader(xml);
    // Checked as the elements open, so a pathological file is refused at
    // once instead of being built up first.
    constexpr size_t kMaxDepth = 256;
    // Prefixes and xmlns attributes of foreign elements are kept as written,
    // so that a rewritten file still declares what it uses.
    reader.setNamespaceProcessing(false);
    std::shared_ptr<TXMLNode> root;
    // Raw pointers into nodes owned through root. A push_back onto a parent's Children moves only
    // the shared_ptrs, not the nodes, so these pointers stay valid.
    std::vector<TXMLNode *> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto node = NewNode(reader.qualifiedName().toString());
            node->Attributes = reader.attributes();
            if (open.empty())
                root = node;
            else
                open.back()->Children.push_back(node);
            open.push_back(node.get());
            // The new node is already attached, but returning null releases root and the whole
            // partial tree with it. Level 257 is the first one refused.
            if (open.size() > kMaxDepth) {
                *error = QStringLiteral("Line %1: elements are nested more than %2 deep.")
                             .arg(reader.lineNumber())
                             .arg(kMaxDepth);
                return nullptr;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // Blank text is cleared only in elements that have children, so a leaf such as a title
            // holding two spaces keeps both.
            if (!open.back()->Children.empty() && IsBlank(open.back()->Text))
                open.back()->Text.clear(); // indentation between elements
            open.pop_back();
            break;
        // Text is appended because one element's character data can arrive in several tokens, for
        // instance around a comment. A &#13; written by WriteText comes back here as a CR.
        case QXmlStreamReader::Characters:
            // Character data outside the root element belongs to no node and is dropped.
            if (!open.empty())
                open.back()->Text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        *error = QStringLiteral("Line %1, column %2: %3")
                     .arg(reader.lineNumber())
                     .arg(reader.columnNumber())
                     .arg(reader.errorString());
        return nullptr;
    }
    // The reader reported no error, but no element ever started.
    if (!root) {
        *error = QStringLiteral("The file holds no XML document.");
        return nullptr;
    }
    return root;
}

// ---------------------------------------------------------------------------

TXMLElementRef::TXMLElementRef(std::shared_ptr<TXMLNode> anchor, QStringList path)
    : m_anchor(std::move(anchor)), m_path(std::move(path))
{
}

bool TXMLElementRef::operator==(const TXMLElementRef &other) const
{
    // Identical anchor and path is the quick case. Otherwise both sides are resolved, so a project
    // handle from ItemAt equals a path handle that reaches the same node. Two handles to missing
    // elements are unequal unless they share anchor and path.
    if (m_anchor == other.m_anchor && m_path == other.m_path)
        return true;
    const TXMLNode *mine = Find();
    return mine && mine == other.Find();
}

TXMLNode *TXMLElementRef::Find() const
{
    TXMLNode *node = m_anchor.get();
    for (const QString &name : m_path) {
        if (!node)
            break;
        node = node->FirstChild(name);
    }
    return node;
}

TXMLNode *TXMLElementRef::Ensure() const
{
    TXMLNode *node = m_anchor.get();
    if (!node)
        return nullptr;
    for (const QString &name : m_path) {
        TXMLNode *child = node->FirstChild(name);
        if (!child) {
            node->Children.push_back(NewNode(name));
            child = node->Children.back().get();
        }
        node = child;
    }
    return node;
}

TXMLElementRef TXMLElementRef::Child(const QString &name) const
{
    // The tree is not touched. The new handle shares the anchor, which keeps the whole tree alive.
    return TXMLElementRef(m_anchor, m_path + QStringList{name});
}

QString TXMLElementRef::Text(const QString &name) const
{
    const TXMLNode *node = Find();
    const TXMLNode *child = node ? node->FirstChild(name) : nullptr;
    return child ? child->Text : QString();
}

// An existing child keeps its place and only its text is replaced. Otherwise the path and the
// child are created first.
void TXMLElementRef::SetText(const QString &name, const QString &value) const
{
    TXMLNode *node = Ensure();
    if (!node)
        return;
    TXMLNode *child = node->FirstChild(name);
    if (!child) {
        node->Children.push_back(NewNode(name));
        child = node->Children.back().get();
    }
    child->Text = value;
}

std::optional<bool> TXMLElementRef::Bool(const QString &name) const
{
    // Examples: "TRUE" gives true; " 0 " gives false; "2.5" gives true; "yes" or an empty text
    // gives no value.
    const QString text = Text(name).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok)
        return number != 0;
    return std::nullopt;
}

void TXMLElementRef::SetBool(const QString &name, bool value) const
{
    // Written capitalised; Bool reads it back through the case-insensitive comparison.
    SetText(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

std::optional<int> TXMLElementRef::Int(const QString &name) const
{
    bool ok = false;
    // toInt is decimal only, so "3.0" or a value beyond int range gives no value.
    const int value = Text(name).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

void TXMLElementRef::SetInt(const QString &name, int value) const
{
    SetText(name, QString::number(value));
}

int TXMLElementRef::CountItems(const QString &itemName) const
{
    const TXMLNode *node = Find();
    if (!node)
        return 0;
    int count = 0;
    for (const auto &child : node->Children)
        count += child->Name == itemName;
    return count;
}

// The handle is anchored on the node itself with an empty path, so it stays on that element while
// siblings are inserted or deleted. The index counts only matching names: for item, other, item,
// index 1 is the third child.
TXMLElementRef TXMLElementRef::ItemAt(const QString &itemName, int index) const
{
    const TXMLNode *node = Find();
    if (!node || index < 0)
        return {};
    for (const auto &child : node->Children) {
        if (child->Name == itemName && index-- == 0)
            return TXMLElementRef(child);
    }
    return {};
}

TXMLElementRef TXMLElementRef::InsertItem(const QString &itemName, int index) const
{
    TXMLNode *node = Ensure();
    if (!node)
        return {};
    auto item = NewNode(itemName);
    auto pos = node->Children.begin();
    int seen = 0;
    for (; pos != node->Children.end(); ++pos) {
        if ((*pos)->Name == itemName && seen++ == index)
            break;
    }
    node->Children.insert(pos, item);
    return TXMLElementRef(item);
}

void TXMLElementRef::DeleteItem(const QString &itemName, int index) const
{
    TXMLNode *node = Find();
    if (!node || index < 0)
        return;
    int seen = 0;
    for (auto pos = node->Children.begin(); pos != node->Children.end(); ++pos) {
        if ((*pos)->Name == itemName && seen++ == index) {
            node->Children.erase(pos);
            return;
        }
    }
}

void TXMLElementRef::ClearItems(const QString &itemName) const
{
    TXMLNode *node = Find();
    if (!node)
        return;
    // Children with other names stay in place.
    std::erase_if(node->Children, [&](const auto &child) { return child->Name == itemName; });
}

int TXMLElementRef::IndexOfItem(const QString &itemName, const TXMLElementRef &item) const
{
    const TXMLNode *node = Find();
    const TXMLNode *wanted = item.Find();
    if (!node || !wanted)
        return -1;
    int index = 0;
    for (const auto &child : node->Children) {
        if (child->Name != itemName)
            continue;
        if (child.get() == wanted)
            return index;
        ++index;
    }
    return -1;
}

// ---------------------------------------------------------------------------

struct TProjectsAccess
{
    // Lets the free functions below reach the private constructor and the protected anchor.
    static IXMLProjectsType Make(std::shared_ptr<TXMLNode> root) { return IXMLProjectsType(std::move(root)); }
    static const std::shared_ptr<TXMLNode> &Root(const IXMLProjectsType &projects) { return projects.Anchor(); }
};

IXMLProjectsType::IXMLProjectsType(std::shared_ptr<TXMLNode> root)
    : TXMLCollection(std::move(root))
{
}

IXMLProjectType IXMLProjectsType::AppendCopyOf(const IXMLProjectType &project) const
{
    // The copy is appended at the end of the root's children, after any elements of other names.
    // Because it is deep, later edits to the source do not affect it.
    TXMLNode *root = Ensure();
    const TXMLNode *source = static_cast<const TXMLElementRef &>(project).Find();
    if (!root || !source)
        return {};
    root->Children.push_back(DeepCopy(*source));
    return IXMLProjectType(TXMLElementRef(root->Children.back()));
}

QByteArray IXMLProjectsType::ToXml() const
{
    // Written by hand: the writer's own declaration always names an encoding.
    QByteArray out("<?xml version=\"1.0\"?>");
    // A null list gives only the declaration and a newline.
    if (IsNull())
        return out + '\n';
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    QXmlStreamWriter writer(&buffer);
    // Indentation grows with the depth, so a pathologically deep file would
    // be written in quadratic size: such a file is written without it.
    writer.setAutoFormatting(Depth(*Anchor()) <= 64);
    writer.setAutoFormattingIndent(2);
    WriteNode(writer, *Anchor());
    buffer.write("\n");
    return out;
}

TProjectsSave IXMLProjectsType::SaveToFile(const QString &fileName) const
{
    TProjectsSave result;
    // Nothing is written and Ok stays false.
    if (IsNull()) {
        result.Error = QStringLiteral("There is no projects list to save.");
        return result;
    }
    result.Error = WriteWholeFile(fileName, ToXml());
    if (!result.Error.isEmpty())
        return result;
    result.Ok = true;
    result.Written = true;
    return result;
}

TProjectsLoad ParseProjects(const QByteArray &xml)
{
    TProjectsLoad result;
    auto root = ParseXmlTree(xml, &result.Error);
    if (!root)
        return result;
    // The qualified name is compared, so a prefixed root such as "x:projects" is refused.
    if (root->Name != kRootName) {
        result.Error = QStringLiteral("The root element is \"%1\", not \"projects\".").arg(root->Name);
        return result;
    }
    result.Projects = TProjectsAccess::Make(std::move(root));
    return result;
}

TProjectsLoad LoadProjects(const QString &fileName)
{
    const kx::LoadResult<QByteArray> bytes = kx::ReadWholeFile(fileName);
    if (!bytes.ok()) {
        TProjectsLoad result;
        result.Error = bytes.failed() ? bytes.error : QStringLiteral("%1 does not exist.").arg(fileName);
        return result;
    }
    TProjectsLoad result = ParseProjects(bytes.value);
    if (!result.Ok())
        result.Error = QStringLiteral("%1: %2").arg(fileName, result.Error);
    return result;
}

IXMLProjectsType NewProjects()
{
    // A bare root with no children.
    return TProjectsAccess::Make(NewNode(kRootName));
}

IXMLProjectsType CloneProjects(const IXMLProjectsType &projects)
{
    // A null list gives a new empty one, so the result is never null.
    if (projects.IsNull())
        return NewProjects();
    return TProjectsAccess::Make(DeepCopy(*TProjectsAccess::Root(projects)));
}

void AddDefaultFilters(const IXMLProjectType &project)
{
    struct Row
    {
        bool Files;
        const char *Pattern;
        bool ForParser;
        bool ForProject;
    };
    static const Row rows[] = {
        {true, "*.php*", true, false},
        {true, "*.inc", true, false},
        {true, "*", false, true},
        {false, ".svn", true, true},
        {false, "CVS", true, true},
    };
    const IXMLFiltersType filters = project.Filters();
    for (const Row &row : rows) {
        // Add goes through Ensure, so filters, files and includeItems are created on the first
        // row. Each call appends, so calling it twice duplicates all five rows.
        const IXMLFilterItemType item = row.Files ? filters.Files().IncludeItems().Add()
                                                  : filters.Directories().ExcludeItems().Add();
        item.SetMatchPattern(QString::fromLatin1(row.Pattern));
        item.SetRegExpr(false);
        item.SetIsForParser(row.ForParser);
        item.SetIsForProject(row.ForProject);
    }
}
