/*
 * Loads XML bytes, from a stream or a byte array, optionally XORed with a repeating key, into a
 * tree of TVirtualXmlNode joined by parent, first and last child and sibling links with a child
 * count. The prolog sets Version and Encoding, which a fresh or cleared document holds as 1.0 and
 * iso-8859-1. A failed load leaves the document empty and returns an error text with line, column,
 * the text read on that line and a message. AddChild and Clear change the tree after loading.
 */
#include "codeintel/virtualxml.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Builds the exact expected error: a fixed heading, CRLF, "[line, column]" both 1-based, the
// current line's text up to the failing character, CRLF, then the message.
QString Where(int line, int column, const char *text, const char *message)
{
    return QStringLiteral("Error while parsing XML document at:\r\n[%1, %2] %3\r\n%4")
        .arg(line)
        .arg(column)
        .arg(QString::fromLatin1(text), QString::fromLatin1(message));
}

} // namespace

TEST(VirtualXml, ReadsPrologElementsAttributesAndText)
{
    TVirtualXML doc;
    EXPECT_EQ(doc.Version(), "1.0");
    EXPECT_EQ(doc.Encoding(), "iso-8859-1");
    // The leading CRLF is skipped, attributes take either quote with spaces around "=", and the
    // end tag may have a space before ">".
    const QByteArray xml = "\r\n<?xml version=\"1.1\" standalone='yes' encoding=\"utf-8\"?>\n"
                           "<p>\n"
                           "  <f a-b = 'x' a-b=\"second\"><n i=\"3\">strlen</n><d>  two words </d></f>\n"
                           "  <c/>\n"
                           "  <e></e>\n"
                           "</p >\n";
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    const TVirtualXmlLoadResult r = doc.LoadFromStream(buffer, {});
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(doc.Version(), "1.1");
    EXPECT_EQ(doc.Encoding(), "utf-8");

    const TVirtualXmlNode *root = doc.Root();
    EXPECT_EQ(root->Name, "p");
    EXPECT_EQ(root->Kind, xnkChildren);
    // The white space between elements makes no text nodes, so p holds exactly f, c and e; an
    // element with only text is xnkText, and <c/> and <e></e> are both xnkEmpty.
    ASSERT_EQ(root->ChildCount, 3);
    const TVirtualXmlNode *f = root->FirstChild;
    EXPECT_EQ(TVirtualXML::GetAttribute(f, "a-b"), "x");   // the first of equal names
    // The third argument is returned when the attribute is absent.
    EXPECT_EQ(TVirtualXML::GetAttribute(f, "zz", "dflt"), "dflt");
    ASSERT_EQ(f->ChildCount, 2);
    EXPECT_EQ(f->FirstChild->Text, "strlen");
    EXPECT_EQ(f->FirstChild->Kind, xnkText);
    EXPECT_EQ(f->LastChild->Text, "  two words ");   // raw, leading white space kept
    EXPECT_EQ(f->LastChild->PrevSibling, f->FirstChild);
    EXPECT_EQ(f->FirstChild->Parent, f);
    EXPECT_EQ(f->NextSibling->Name, "c");
    EXPECT_EQ(f->NextSibling->Kind, xnkEmpty);
    EXPECT_EQ(root->LastChild->Name, "e");
    EXPECT_EQ(root->LastChild->Kind, xnkEmpty);
}

TEST(VirtualXml, PrologWithoutAttributesEmptiesVersionAndEncoding)
{
    TVirtualXML doc;
    ASSERT_TRUE(doc.LoadFromData("<?xml?><r/>", {}).Ok);
    EXPECT_TRUE(doc.Version().isEmpty());
    EXPECT_TRUE(doc.Encoding().isEmpty());
    EXPECT_EQ(doc.Root()->Name, "r");
}

TEST(VirtualXml, DescramblesWithARepeatingKey)
{
    const QByteArray key = "k3y!";
    QByteArray data = "<r><a>text</a></r>";
    // Byte i is XORed with key[i % 4], so byte 4 reuses 'k'; XOR undoes itself, so loading with
    // the same key gives the text back.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(data[i] ^ key[i % key.size()]);
    TVirtualXML doc;
    ASSERT_TRUE(doc.LoadFromData(data, key).Ok);
    EXPECT_EQ(doc.Root()->FirstChild->Text, "text");
    // Without the key the bytes are not XML and the load fails.
    EXPECT_FALSE(doc.LoadFromData(data, {}).Ok);
}

TEST(VirtualXml, MalformedInputGivesThePositionAndTheMessage)
{
    struct Case {
        const char *Name;
        QByteArray Xml;
        QString Error;
    };
    const Case cases[] = {
        {"text after a child", "<a><b/>text</a>", Where(1, 8, "<a><b/>", "Child node cannot have any data!")},
        {"child after text", "<a>text<b/></a>", Where(1, 9, "<a>text<", "Excepted \"/\", but found \"b\"!")},
        {"wrong closing tag", "<a>\r\n<b></c></a>", Where(2, 7, "<b></c", "Excepted \"b\" closing tag!")},
        {"open at the end", "<a>", Where(1, 4, "<a>", "Excepted \"<\", but found #00!")},
        {"no name", "<1/>", Where(1, 2, "<", "Ident excepted but found #31!")},
        {"unquoted value", "<a x=1/>", Where(1, 6, "<a x=", "Excepted quoted string but found #31!")},
        {"control in value", "<a x=\"1\n\"/>", Where(1, 8, "<a x=\"1", "Excepted \"\"\", but found #0a!")},
        {"not xml prolog", "<?xsl?><a/>", Where(1, 6, "<?xsl", "Excepted \"xml\" ident!")},
        {"prolog end", "<?xml version='1'><a/>", Where(1, 18, "<?xml version='1'", "Excepted \"?\", but found \">\"!")},
        {"data after the root", "<a/>\n\n x", Where(3, 2, " ", "Excepted #00, but found \"x\"!")},
        {"empty", "", Where(1, 1, "", "Excepted \"<\", but found #00!")},
        {"long line is cut", "<a>" + QByteArray(40, 'x') + "<b/></a>",
         Where(1, 45, ("... " + QByteArray(29, 'x') + "<").constData(), "Excepted \"/\", but found \"b\"!")},
        {"lf cr counts once", "<a>\n\r\n\r<b></c></a>", Where(3, 7, "<b></c", "Excepted \"b\" closing tag!")},
    };
    for (const Case &c : cases) {
        TVirtualXML doc;
        const TVirtualXmlLoadResult r = doc.LoadFromData(c.Xml, {});
        EXPECT_FALSE(r.Ok) << c.Name;
        EXPECT_EQ(r.Error, c.Error) << c.Name;
        // The document is left empty.
        EXPECT_TRUE(doc.Root()->Name.isEmpty()) << c.Name;
        EXPECT_EQ(doc.Root()->ChildCount, 0) << c.Name;
    }
}

TEST(VirtualXml, DeepNestingAndArbitraryBytesDoNotCrash)
{
    QByteArray deep;
    // 200000 levels of nesting must still load successfully.
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    for (int i = 0; i < 200000; ++i)
        deep += "</a>";
    TVirtualXML doc;
    EXPECT_TRUE(doc.LoadFromData(deep, {}).Ok);

    // A fixed seed repeats the same 2000 inputs on every run; each step is a linear congruential
    // update whose bits from 16 up choose the character.
    uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        QByteArray junk = "<p><f a='1'>";
        for (int i = 0; i < 40; ++i) {
            seed = seed * 1103515245 + 12345;
            // sizeof less one drops only the terminating zero, so the explicit \x00 stays among
            // the 16 choices.
            static const char alphabet[] = "<>/=\"' \nabp?!&\x01\x00";
            junk += alphabet[(seed >> 16) % (sizeof(alphabet) - 1)];
        }
        doc.LoadFromData(junk, {});   // any result, no crash
    }
}

TEST(VirtualXml, AddChildTurnsTheParentIntoAnElementWithChildren)
{
    TVirtualXML doc;
    ASSERT_TRUE(doc.LoadFromData("<r>text</r>", {}).Ok);
    TVirtualXmlNode *root = doc.Root();
    // Adding a child to a text element makes it xnkChildren and drops its text; the new nodes are
    // linked in call order.
    EXPECT_EQ(root->Kind, xnkText);
    TVirtualXmlNode *a = doc.AddChild(root, xnkText, "1", "a");
    TVirtualXmlNode *b = doc.AddChild(root, xnkEmpty, {}, "b");
    EXPECT_EQ(root->Kind, xnkChildren);
    EXPECT_TRUE(root->Text.isEmpty());
    EXPECT_EQ(root->FirstChild, a);
    EXPECT_EQ(root->LastChild, b);
    EXPECT_EQ(a->NextSibling, b);
    EXPECT_EQ(root->ChildCount, 2);
    // Clear empties the tree and sets the version back to its default.
    doc.Clear();
    EXPECT_EQ(doc.Root()->ChildCount, 0);
    EXPECT_EQ(doc.Version(), "1.0");
}
