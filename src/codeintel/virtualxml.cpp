/*
 * Parses a byte buffer into a tree of element nodes with attribute lists and rejects anything
 * outside its small grammar. LoadFromData clears the document and undoes the optional XOR key. It
 * then runs TVirtualXmlParser, which reads an optional prolog, the root's tag and attributes, and
 * all nested content with its own stack. Nodes and attributes live in deques owned by TVirtualXML
 * and are linked by raw pointers, valid until the next Clear. Errors throw EVirtualException,
 * which LoadFromData catches, clearing again and returning the message.
 */
#include "codeintel/virtualxml.h"

#include <QIODevice>

#include <vector>

namespace {

bool IsWhite(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The cast keeps bytes from 0x80 up out of this test, so they count as ordinary characters.
bool IsControl(char c) { return uint8_t(c) < 32; }

QString ShowChar(char c)
{
    // Control bytes, including the zero returned past the end, are shown as two hex digits after
    // '#'; others are shown in quotes.
    if (IsControl(c))
        return QString::asprintf("#%.2x", unsigned(uint8_t(c)));
    return QStringLiteral("\"%1\"").arg(QChar(char16_t(uint8_t(c))));
}

} // namespace

// Reads one document; every error throws EVirtualException with the
// position reached. Iterative, so deep nesting cannot exhaust the stack.
class TVirtualXmlParser {
public:
    TVirtualXmlParser(TVirtualXML &doc, const QByteArray &data) : FDoc(doc), FData(data) {}

    void Run()
    {
        SkipWhite();
        if (Peek() == '<' && Peek(1) == '?')
            ReadProlog();
        SkipWhite();
        Expect('<');
        TVirtualXmlNode *root = FDoc.FRoot;
        root->Name = ReadIdent(false);
        ReadAttributes(root);
        if (Peek() == '/') {
            ++FPos;
            Expect('>');
        } else {
            Expect('>');
            ReadContent(root);
        }
        SkipWhite();
        // Only white space may follow the root; anything else fails as if a zero byte, the end,
        // had been expected.
        if (FPos < FData.size())
            Fail(QStringLiteral("Excepted %1, but found %2!").arg(ShowChar(0), ShowChar(Peek())));
    }

private:
    char Peek(qsizetype ahead = 0) const
    {
        // The buffer ends with a zero byte; reading stops there.
        const qsizetype i = FPos + ahead;
        return i < FData.size() ? FData[i] : char(0);
    }

    void SkipWhite()
    {
        while (IsWhite(Peek()))
            ++FPos;
    }

    [[noreturn]] void Fail(const QString &message) const
    {
        int line = 1;
        qsizetype lineStart = 0;
        for (qsizetype i = 0; i < FPos && i < FData.size(); ++i) {
            const char c = FData[i];
            if (c == '\r' || c == '\n') {
                const char pair = c == '\r' ? '\n' : '\r';
                if (i + 1 < FPos && FData[i + 1] == pair)
                    ++i;
                ++line;
                lineStart = i + 1;
            }
        }
        const qsizetype end = std::min(FPos, FData.size());
        const qsizetype column = end - lineStart + 1;
        QByteArray text = FData.mid(lineStart, end - lineStart);
        QString shown = QString::fromLatin1(text);
        if (text.size() > 30)
            shown = QStringLiteral("... ") + QString::fromLatin1(text.right(30));
        throw EVirtualException(QStringLiteral("Error while parsing XML document at:\r\n[%1, %2] %3\r\n%4")
                                    .arg(line)
                                    .arg(column)
                                    .arg(shown, message));
    }

    void Expect(char c)
    {
        if (Peek() != c)
            Fail(QStringLiteral("Excepted %1, but found %2!").arg(ShowChar(c), ShowChar(Peek())));
        ++FPos;
    }

    QByteArray ReadIdent(bool allowDash)
    {
        // Names must start with a letter; dashes are allowed only in attribute names.
        if (!IsLetter(Peek()))
            Fail(QString::asprintf("Ident excepted but found #%.2x!", unsigned(uint8_t(Peek()))));
        const qsizetype start = FPos;
        for (;;) {
            const char c = Peek();
            if (IsLetter(c) || IsDigit(c) || c == ':' || c == '_' || (allowDash && c == '-'))
                ++FPos;
            else
                break;
        }
        return FData.mid(start, FPos - start);
    }

    // Reads name="value" pairs; with no node the values are handed to the
    // prolog instead.
    void ReadAttributes(TVirtualXmlNode *node, QByteArray *version = nullptr, QByteArray *encoding = nullptr)
    {
        for (;;) {
            SkipWhite();
            if (!IsLetter(Peek()))
                return;
            const QByteArray name = ReadIdent(true);
            SkipWhite();
            Expect('=');
            SkipWhite();
            const char quote = Peek();
            if (quote != '"' && quote != '\'')
                Fail(QString::asprintf("Excepted quoted string but found #%.2x!", unsigned(uint8_t(quote))));
            ++FPos;
            const qsizetype start = FPos;
            // A value stops at its matching quote; a control byte (tab and newline included) or
            // the end stops the scan first, and Expect then fails.
            while (Peek() != quote && !IsControl(Peek()))
                ++FPos;
            const QByteArray value = FData.mid(start, FPos - start);
            Expect(quote);
            // Only ReadProlog passes no node, and it passes both pointers; prolog names other than
            // these two are dropped.
            if (node) {
                FDoc.AddAttrib(node, name, value);
            } else if (name == "version") {
                *version = value;
            } else if (name == "encoding") {
                *encoding = value;
            }
        }
    }

    void ReadProlog()
    {
        FPos += 2;   // "<?"
        if (ReadIdent(false) != "xml")
            Fail(QStringLiteral("Excepted \"xml\" ident!"));
        QByteArray version, encoding;
        ReadAttributes(nullptr, &version, &encoding);
        // The prolog's values replace the defaults from Clear even when an attribute is absent,
        // which leaves that one empty.
        FDoc.FVersion = version;
        FDoc.FEncoding = encoding;
        Expect('?');
        Expect('>');
    }

    struct Open {
        TVirtualXmlNode *Node;
        qsizetype ContentStart;
    };

    // Each stack entry is an open element and the place its content began. Mixed content is
    // refused: text is read only when the element has no children, and after text only a closing
    // tag may follow.
    void ReadContent(TVirtualXmlNode *element)
    {
        std::vector<Open> stack{{element, FPos}};
        while (!stack.empty()) {
            // top is not used after push_back, which may move the vector's storage; the next pass
            // of the loop takes back() again.
            Open &top = stack.back();
            SkipWhite();
            if (Peek() == '<' && Peek(1) != '/') {
                ++FPos;
                TVirtualXmlNode *child = FDoc.AddChild(top.Node, xnkEmpty, {}, ReadIdent(false));
                ReadAttributes(child);
                if (Peek() == '/') {
                    ++FPos;
                    Expect('>');
                } else {
                    Expect('>');
                    stack.push_back({child, FPos});
                }
                continue;
            }
            if (Peek() != '<') {
                if (top.Node->ChildCount > 0)
                    Fail(QStringLiteral("Child node cannot have any data!"));
                // Rewinds to the content start, so the leading white space skipped above stays in
                // Text.
                FPos = top.ContentStart;
                // Text runs to the next '<' or to a control byte that is not white space, which
                // includes the end of the buffer.
                while (Peek() != '<' && (!IsControl(Peek()) || IsWhite(Peek())))
                    ++FPos;
                top.Node->Text = FData.mid(top.ContentStart, FPos - top.ContentStart);
                top.Node->Kind = xnkText;
            }
            Expect('<');
            Expect('/');
            // The closing tag must repeat the open element's name exactly; white space is allowed
            // only before its '>'.
            if (ReadIdent(false) != top.Node->Name)
                Fail(QStringLiteral("Excepted \"%1\" closing tag!").arg(QString::fromLatin1(top.Node->Name)));
            SkipWhite();
            Expect('>');
            stack.pop_back();
        }
    }

    TVirtualXML &FDoc;
    const QByteArray &FData;
    qsizetype FPos = 0;
};

TVirtualXML::TVirtualXML() { Clear(); }

void TVirtualXML::Clear()
{
    // Clearing the deques frees every node and attribute, so pointers from an earlier load dangle
    // afterwards; a fresh root always exists.
    FNodes.clear();
    FAttribs.clear();
    FRoot = NewNode();
    FVersion = "1.0";
    FEncoding = "iso-8859-1";
}

TVirtualXmlNode *TVirtualXML::NewNode()
{
    // A deque keeps earlier elements in place on emplace_back, so the returned pointer stays valid
    // as more nodes are added.
    FNodes.emplace_back();
    return &FNodes.back();
}

TVirtualXmlLoadResult TVirtualXML::LoadFromStream(QIODevice &stream, const QByteArray &key)
{
    return LoadFromData(stream.readAll(), key);
}

TVirtualXmlLoadResult TVirtualXML::LoadFromData(QByteArray data, const QByteArray &key)
{
    Clear();
    if (!key.isEmpty()) {
        // The key repeats over the data: with a three-byte key, data byte 4 is combined with key
        // byte 1.
        for (qsizetype i = 0, k = 0; i < data.size(); ++i) {
            data[i] = char(data[i] ^ key[k]);
            if (++k == key.size())
                k = 0;
        }
    }
    try {
        TVirtualXmlParser(*this, data).Run();
    } catch (const EVirtualException &e) {
        Clear();
        return {false, e.Message()};
    }
    return {true, {}};
}

TVirtualXmlNode *TVirtualXML::AddChild(TVirtualXmlNode *parent, uint8_t kind, const QByteArray &text,
                                       const QByteArray &name)
{
    TVirtualXmlNode *child = NewNode();
    child->Name = name;
    child->Kind = kind;
    child->Text = text;
    child->Parent = parent;
    // Adding a child drops any text the parent held, so an element holds either text or children.
    parent->Kind = xnkChildren;
    parent->Text.clear();
    child->PrevSibling = parent->LastChild;
    if (parent->LastChild)
        parent->LastChild->NextSibling = child;
    else
        parent->FirstChild = child;
    parent->LastChild = child;
    ++parent->ChildCount;
    return child;
}

TVirtualXmlAttrib *TVirtualXML::AddAttrib(TVirtualXmlNode *node, const QByteArray &name, const QByteArray &value)
{
    FAttribs.push_back({name, value, nullptr});
    TVirtualXmlAttrib *attrib = &FAttribs.back();
    // Keep document order so the first of equal names wins in lookups.
    TVirtualXmlAttrib **link = &node->FirstAttrib;
    // Walks to the end of the list, so adding takes time linear in the node's attribute count;
    // GetAttribute then finds the first of equal names.
    while (*link)
        link = &(*link)->Next;
    *link = attrib;
    return attrib;
}

QByteArray TVirtualXML::GetAttribute(const TVirtualXmlNode *node, std::string_view name,
                                     const QByteArray &defaultValue)
{
    for (const TVirtualXmlAttrib *a = node->FirstAttrib; a; a = a->Next)
        if (std::string_view(a->Name.constData(), size_t(a->Name.size())) == name)
            return a->Value;
    return defaultValue;
}
