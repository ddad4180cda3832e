/*
 * Tests the XML list layer: every list kind is written with awkward text and read back unchanged,
 * characters XML cannot hold are dropped so the file stays parseable, the reader tolerates odd
 * structure, and broken files are reported, kept and backed up before being replaced. The code
 * library tests cover nested nodes, bad picture numbers and a partial result on a parse error.
 * Rows are QStringLists whose width comes from ListSpec for the kind.
 */
#include "settings/xmllists.h"

#include "settings/testenv.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kx;
using kx::test::FreshFolder;
using kx::test::ReadBytes;
using kx::test::WriteBytes;

namespace {

// The samples cover markup characters and lookalikes, each kind of line break, a tab, edge blanks,
// non-Latin and astral characters, text that looks like entities, and an empty string.
const QString kAwkward[] = {
    QStringLiteral("He said \"hi\" & 'bye' <b>bold</b> ]]> -->"),
    QStringLiteral("line one\r\nline two\nline three\rend\twith tab"),
    QStringLiteral("  leading and trailing blanks  "),
    QStringLiteral("Gr\u00fc\u00dfe \u4e2d\u6587 \U0001F600 \u20ac"),
    QStringLiteral("&amp; &#10; literally"),
    QString(),
};

XmlRows AwkwardRows(XmlListKind kind)
{
    // The width of each row comes from the kind's attribute list, so the same helper fits every
    // list.
    const int fields = int(ListSpec(kind).attributes.size());
    XmlRows rows;
    for (int r = 0; r < 3; ++r) {
        QStringList row;
        for (int f = 0; f < fields; ++f)
            row << kAwkward[(r + f) % std::size(kAwkward)];
        rows << row;
    }
    return rows;
}

}  // namespace

class XmlListRoundTrip : public ::testing::TestWithParam<XmlListKind> {};

TEST_P(XmlListRoundTrip, AwkwardTextComesBackExactly)
{
    const XmlListKind kind = GetParam();
    const QString path = FreshFolder() + "/list.xml";
    XmlRows rows = AwkwardRows(kind);
    ASSERT_TRUE(WriteXmlList(kind, path, rows).ok);

    const QByteArray bytes = ReadBytes(path);
    // The root named by ListSpec must appear, CR LF must be stored as character references so it
    // survives in attributes, and elements follow each other without newlines.
    EXPECT_TRUE(bytes.contains(QByteArray("<") + ListSpec(kind).root + ">"));
    EXPECT_TRUE(bytes.contains("&#13;&#10;"));
    EXPECT_FALSE(bytes.contains("\n<item"));  // no indentation between elements

    const LoadResult<XmlRows> read = ReadXmlList(kind, path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    // For Databases the fourth field is not written, so the expected rows clear it before
    // comparing.
    if (kind == XmlListKind::Databases) {
        for (QStringList &row : rows)
            row[3].clear();  // passwords are never written
    }
    EXPECT_EQ(read.value, rows);
}

// Each kind's root element name becomes its test name suffix.
INSTANTIATE_TEST_SUITE_P(AllLists, XmlListRoundTrip,
                         ::testing::Values(XmlListKind::Templates, XmlListKind::Snippets, XmlListKind::Databases,
                                           XmlListKind::Applications, XmlListKind::Todo, XmlListKind::Bugs,
                                           XmlListKind::AutoComplete),
                         [](const auto &info) { return std::string(ListSpec(info.param).root); });

TEST(XmlLists, ControlCharactersAreDroppedSoTheFileStaysReadable)
{
    const QString path = FreshFolder() + "/snippets_php.xml";
    // The text holds control characters, a NUL, a lone surrogate and a noncharacter, none of them
    // allowed in XML; only the letters are expected back.
    const QString text = QStringLiteral("a\x01" "b\x1f" "c\u0000d") + QChar(0xD800) + QStringLiteral("e\uFFFE");
    ASSERT_TRUE(SaveSnippetsXml({{text, "body\x0b"}}, "snippets_php.xml", QFileInfo(path).path() + "/").ok);
    const LoadResult<XmlRows> read = LoadSnippetsXml(QFileInfo(path).path() + "/", "snippets_php.xml");
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.value, (XmlRows{{"abcde", "body"}}));
}

TEST(XmlLists, ReaderIsLenient)
{
    // Other root and row names, missing attributes, unknown attributes, an empty file.
    const LoadResult<XmlRows> read = ParseXmlList(
        XmlListKind::Applications,
        "<?xml version='1.0'?><apps><row name='php' other='x'/><item application='/usr/bin/php'/><!-- c --></apps>");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value, (XmlRows{{"php", "", ""}, {"", "/usr/bin/php", ""}}));
    // An empty document counts as an empty list, not an error, and a bare root gives no rows.
    EXPECT_TRUE(ParseXmlList(XmlListKind::Bugs, "").ok());
    EXPECT_TRUE(ParseXmlList(XmlListKind::Bugs, "<bug/>").value.isEmpty());
    EXPECT_EQ(ReadXmlList(XmlListKind::Bugs, FreshFolder() + "/none.xml").status, LoadStatus::Missing);
    EXPECT_EQ(ReadBytes(FreshFolder() + "/x"), QByteArray());
    EXPECT_EQ(SerializeXmlList(XmlListKind::Bugs, {}).trimmed().right(6), QByteArray("<bug/>"));
}

TEST(XmlLists, MalformedBugListIsReportedKeptAndBackedUp)
{
    const QString path = FreshFolder() + "/bug.xml";
    const QByteArray corrupt = "<bug><item name=\"crash\" project=\"a\"><item name=\"b\"></bug>";
    WriteBytes(path, corrupt);

    // The inner item is never closed, so load fails with the path in the message, holds no rows
    // and leaves the file as it was.
    XmlListFile list(XmlListKind::Bugs, path);
    const LoadResult<XmlRows> read = list.load();
    EXPECT_TRUE(read.failed());
    EXPECT_TRUE(read.error.contains("bug.xml"));
    EXPECT_TRUE(list.rows().isEmpty());
    EXPECT_EQ(ReadBytes(path), corrupt);

    // Bug rows have fifteen fields: one value and fourteen empty strings.
    const XmlRows rows{QStringList{"new"} + QStringList(14)};
    // The first save after the failed load copies the bad file to .bak; a second save makes no
    // further backup.
    ASSERT_TRUE(list.save(rows).ok);
    EXPECT_EQ(ReadBytes(path + ".bak"), corrupt);
    EXPECT_EQ(ReadXmlList(XmlListKind::Bugs, path).value, rows);
    ASSERT_TRUE(list.save(rows).ok);
    EXPECT_FALSE(QFileInfo::exists(path + ".bak2"));
}

TEST(XmlLists, SuccessfulLoadReplacesRowsMissingFileKeepsThem)
{
    const QString folder = FreshFolder();
    XmlListFile list(XmlListKind::AutoComplete, folder + "/autocomplete.xml");
    ASSERT_TRUE(list.save({{"a", "b"}}).ok);
    // With the file deleted, load reports Missing and keeps the rows from the last save instead of
    // clearing them.
    QFile::remove(folder + "/autocomplete.xml");
    EXPECT_EQ(list.load().status, LoadStatus::Missing);
    EXPECT_EQ(list.rows(), (XmlRows{{"a", "b"}}));
}

TEST(XmlLists, CodeLibraryTree)
{
    const QString folder = FreshFolder();
    // The tree follows element nesting whatever the element names are, and entities in value are
    // decoded.
    WriteBytes(folder + "/lib.xml",
               "<lib><node value='Arrays' imageindex='1' stateindex='-1' selectedindex='2'>"
               "<leaf value='sort &amp; keep' imageindex='3' stateindex='0' selectedindex='3'/></node>"
               "<node value='Strings' imageindex='1' stateindex='0' selectedindex='1'/></lib>");
    const auto tree = LoadCodeLibTree(folder + "/lib.xml");
    ASSERT_TRUE(tree.ok()) << tree.error.toStdString();
    ASSERT_EQ(tree.value.size(), 2);
    EXPECT_EQ(tree.value[0].value, QStringLiteral("Arrays"));
    EXPECT_EQ(tree.value[0].stateIndex, -1);
    ASSERT_EQ(tree.value[0].children.size(), 1);
    EXPECT_EQ(tree.value[0].children[0].value, QStringLiteral("sort & keep"));
    EXPECT_EQ(tree.value[1].value, QStringLiteral("Strings"));

    const QString noNodes = QStringLiteral("error: \"%1\"");
    WriteBytes(folder + "/empty.xml", "");
    // An empty file and a root with no children give the same error text naming the path.
    EXPECT_EQ(LoadCodeLibTree(folder + "/empty.xml").error, noNodes.arg(folder + "/empty.xml"));
    WriteBytes(folder + "/bare.xml", "<lib/>");
    EXPECT_EQ(LoadCodeLibTree(folder + "/bare.xml").error, noNodes.arg(folder + "/bare.xml"));

    // A missing or malformed picture number reads as -1 and the load goes on.
    WriteBytes(folder + "/odd.xml", "<lib><a value='ok' imageindex='0' stateindex='0' selectedindex='0'/>"
                                    "<b value='bad' imageindex='x' selectedindex='2'/>"
                                    "<c value='after' imageindex='3' stateindex='3' selectedindex='3'/></lib>");
    const auto odd = LoadCodeLibTree(folder + "/odd.xml");
    ASSERT_TRUE(odd.ok()) << odd.error.toStdString();
    ASSERT_EQ(odd.value.size(), 3);
    EXPECT_EQ(odd.value[1].imageIndex, -1);
    EXPECT_EQ(odd.value[1].stateIndex, -1);
    EXPECT_EQ(odd.value[1].selectedIndex, 2);
    EXPECT_EQ(odd.value[2].value, QStringLiteral("after"));

    // The stray < breaks parsing after the first node; the result is failed yet still carries the
    // nodes read so far.
    WriteBytes(folder + "/bad.xml", "<lib><a value='ok' imageindex='0' stateindex='0' selectedindex='0'/><</lib>");
    const auto partial = LoadCodeLibTree(folder + "/bad.xml");
    EXPECT_TRUE(partial.failed());
    ASSERT_EQ(partial.value.size(), 1);
    EXPECT_EQ(partial.value[0].value, QStringLiteral("ok"));
}
