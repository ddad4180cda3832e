// Filling the built-in catalogue container from the catalogue document.

#include "codeintel/codemodel.h"
#include "codeintel/phpwordtable.h"
#include "codeintel/virtualxml.h"

namespace {

// The view borrows the array's bytes. With a temporary argument it lasts only until the end of the
// statement that uses it.
std::string_view View(const QByteArray &bytes) { return {bytes.constData(), size_t(bytes.size())}; }

// A node with an empty name yields 0, which no switch below handles, so that node is skipped.
char FirstChar(const TVirtualXmlNode *node) { return node->Name.isEmpty() ? 0 : node->Name[0]; }

// Only these three references are decoded, in one pass, so the "&" that
// "&amp;" yields never starts another one.
QByteArray DecodeDescription(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // At most five bytes are taken, which is enough for "&amp;". Near the end the piece is
            // shorter, so a trailing "&" is copied as is. One pass turns "&amp;lt;" into "&lt;",
            // not "<".
            const QByteArray rest = text.mid(i, 5);
            if (rest.startsWith("&lt;")) {
                out += '<';
                // Together with the loop's ++i, this skips the four bytes of "&lt;".
                i += 3;
                continue;
            }
            if (rest.startsWith("&gt;")) {
                out += '>';
                i += 3;
                continue;
            }
            if (rest.startsWith("&amp;")) {
                out += '&';
                i += 4;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

class TCatalogueFiller {
public:
    // Whether the document is UTF-8 is decided once, ignoring case, from its declared encoding.
    TCatalogueFiller(TCodeBuiltInContainer &catalogue, const TVirtualXML &doc, int phpVersion,
                     const TCodePhpWordTable &words)
        : FCatalogue(catalogue), FManager(catalogue.Manager()), FWords(words), FPhpVersion(phpVersion),
          FUtf8(doc.Encoding().compare("utf-8", Qt::CaseInsensitive) == 0)
    {
    }

    void Fill(const TVirtualXmlNode *root)
    {
        // With any other root, the catalogue keeps only what LoadFromDocument adds around this
        // call.
        if (root->Name != "p")
            return;
        // Groups are told apart by the first letter of their name only: constants, functions and
        // classes. Any other group is ignored.
        for (const TVirtualXmlNode *group = root->FirstChild; group; group = group->NextSibling) {
            switch (FirstChar(group)) {
            case 'c':
                for (const TVirtualXmlNode *e = group->FirstChild; e; e = e->NextSibling)
                    AddMember(FCatalogue.Constants, e, cikConstant, nullptr);
                break;
            case 'f':
                for (const TVirtualXmlNode *e = group->FirstChild; e; e = e->NextSibling)
                    AddFunction(FCatalogue, e, nullptr);
                break;
            case 'o':
                for (const TVirtualXmlNode *e = group->FirstChild; e; e = e->NextSibling)
                    AddClass(e);
                break;
            default:
                break;
            }
        }
    }

private:
    // Texts become UTF-8, whatever the document declares.
    QByteArray Utf8(const QByteArray &bytes) const
    {
        // Text in any other encoding is read as Latin-1 and re-encoded, so each byte above 0x7F
        // becomes two UTF-8 bytes.
        return FUtf8 ? bytes : QString::fromLatin1(bytes).toUtf8();
    }

    TCodeItem *NewItem(const QByteArray &name, TCodeItemKind kind)
    {
        return FManager.NewItem(View(Utf8(name)), kind);
    }

    void AddMember(TCodeItemSortedList &list, const TVirtualXmlNode *e, TCodeItemKind kind,
                   TCodeClassContainer *owner)
    {
        // A node without text adds no item.
        if (e->Text.isEmpty())
            return;
        TCodeItem *item = NewItem(e->Text, kind);
        // Every catalogue member is public. Only class members can become static, through the "s"
        // attribute.
        item->Modifiers = cimPublic;
        if (owner) {
            item->Owner = owner;
            if (TVirtualXML::GetAttribute(e, "s") == "1")
                item->Modifiers |= cimStatic;
        }
        list.Add(item);
    }

    TCodeItem *NewFunction(const TVirtualXmlNode *n)
    {
        bool ok = false;
        // A missing attribute defaults to -1 and a non-numeric one leaves ok false, so both fall
        // back to a name of the function's own.
        const int index = TVirtualXML::GetAttribute(n, "i", "-1").toInt(&ok);
        // A stale index (another table than the one the document was made
        // with) must not rename the function: borrow the word only when it
        // is the same name.
        if (ok && index >= 0 && index < FWords.Count() && FWords.Name(index) == View(n->Text))
            return FManager.NewItemSharedName(FWords.Name(index), cikFunction);
        return NewItem(n->Text, cikFunction);
    }

    void AddFunction(TCodeContainer &target, const TVirtualXmlNode *e, TCodeClassContainer *owner)
    {
        // Global functions are kept only when the version attribute is "1": "v4" for version 0 and
        // "v5" for any other value. Class methods are always added.
        if (!owner && TVirtualXML::GetAttribute(e, FPhpVersion == 0 ? "v4" : "v5") != "1")
            return;
        TCodeItem *function = nullptr;
        for (const TVirtualXmlNode *c = e->FirstChild; c; c = c->NextSibling) {
            const char kind = FirstChar(c);
            if (kind == 'n') {
                // Only the first named child creates the function; later names, and names without
                // text, are ignored.
                if (function || c->Text.isEmpty())
                    continue;
                function = NewFunction(c);
                if (owner) {
                    function->Owner = owner;
                    function->Modifiers = cimPublic;
                    if (TVirtualXML::GetAttribute(e, "s") == "1")
                        function->Modifiers |= cimStatic;
                }
                // The function goes into the container as soon as it has a name, and the children
                // after it fill in that same item.
                target.Functions.Insert(function);
            } else if (!function) {
                continue;   // a description or parameter before the name has nothing to attach to
            } else if (kind == 'd') {
                // The first description that is non-empty after decoding and trimming wins. An
                // empty one leaves room for a later one.
                if (function->DocComment)
                    continue;
                const QByteArray text = Utf8(DecodeDescription(c->Text)).trimmed();
                if (!text.isEmpty())
                    function->DocComment = FManager.NewItem(View(text), cikDocComment);
            } else if (kind == 'p') {
                AddParameter(function, c);
            }
        }
    }

    void AddParameter(TCodeItem *function, const TVirtualXmlNode *p)
    {
        QByteArray name = p->Text;
        // A parameter with children is named by the first and last child's texts joined by a
        // space; for example, "a" and "b" give "a b".
        if (p->FirstChild)
            name = p->FirstChild->Text + ' ' + p->LastChild->Text;
        TCodeItem *param = NewItem(name, cikParameter);
        param->Optional = TVirtualXML::GetAttribute(p, "o") == "1";
        param->ByRef = TVirtualXML::GetAttribute(p, "r") == "1";
        // Parameters form a list from FirstParam through Next, and the head's Last marks the tail
        // so each append is direct. For A, B, C: FirstParam = A; then A.Next = B and A.Last = B;
        // then B.Next = C and A.Last = C.
        TCodeItem *head = function->FirstParam;
        if (!head) {
            function->FirstParam = param;
        } else {
            if (head->Last)
                head->Last->Next = param;
            else
                head->Next = param;
            head->Last = param;
        }
    }

    void AddClass(const TVirtualXmlNode *e)
    {
        // A class is named by its "n" attribute, not its text. A nameless class is skipped
        // together with all its members.
        const QByteArray name = TVirtualXML::GetAttribute(e, "n");
        if (name.isEmpty())
            return;
        TCodeItem *item = FCatalogue.AddClass(View(Utf8(name)));
        // The cast relies on the class item holding its members in a TCodeClassContainer.
        auto *members = static_cast<TCodeClassContainer *>(item->Members);
        for (const TVirtualXmlNode *group = e->FirstChild; group; group = group->NextSibling) {
            switch (FirstChar(group)) {
            case 'c':
                for (const TVirtualXmlNode *m = group->FirstChild; m; m = m->NextSibling)
                    AddMember(members->Constants, m, cikConstant, members);
                break;
            case 'f':
                for (const TVirtualXmlNode *m = group->FirstChild; m; m = m->NextSibling)
                    AddFunction(*members, m, members);
                break;
            case 'v':
                for (const TVirtualXmlNode *m = group->FirstChild; m; m = m->NextSibling)
                    AddMember(members->Variables, m, cikVariable, members);
                break;
            default:
                break;
            }
        }
        // The class's own counts are refreshed once all its members are in. The catalogue as a
        // whole is recounted in LoadFromDocument.
        members->Recount();
    }

    TCodeBuiltInContainer &FCatalogue;
    TCodeItemManager &FManager;
    const TCodePhpWordTable &FWords;
    int FPhpVersion;
    bool FUtf8;
};

} // namespace

bool TCodeBuiltInContainer::LoadFromStream(QIODevice &stream, int phpVersion, const QByteArray &key,
                                           const TCodePhpWordTable &words)
{
    TVirtualXML doc;
    // A failed read still goes through LoadFromDocument, with no document, so the catalogue is
    // cleared and still gets its keywords.
    const bool read = doc.LoadFromStream(stream, key).Ok;
    LoadFromDocument(read ? &doc : nullptr, phpVersion, words);
    return read;
}

void TCodeBuiltInContainer::LoadFromDocument(const TVirtualXML *document, int phpVersion,
                                             const TCodePhpWordTable &words)
{
    Clear();
    // Version 0 selects bit 1 (PhpVersion4), and version 1 selects bit 2 (PhpVersion5).
    const uint8_t versionBit = uint8_t(1u << phpVersion);
    for (int i = 0; i < words.Count(); ++i) {
        // Keywords come from the word table, not the document, and only those of the chosen
        // version are added.
        if (words.IsKeyword(i) && (words.Versions(i) & versionBit))
            AddTo(Keywords, words.Name(i), cikKeyword);
    }
    if (document) {
        TCatalogueFiller(*this, *document, phpVersion, words).Fill(document->Root());
        // These names are added only together with a document, after its own contents.
        for (const char *name : {"GLOBALS", "_SERVER", "_GET", "_POST", "_COOKIE", "_FILES", "_ENV", "_REQUEST",
                                 "_SESSION"})
            AddVariable(name);
    }
    // Recounting last makes the counts include the keywords, the document's items and these
    // variables.
    Recount();
}
