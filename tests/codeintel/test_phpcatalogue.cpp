/*
 * Loads the built-in PHP catalogue from XML into a TCodeBuiltInContainer and checks where
 * everything lands: keywords come from a word table filtered by PHP version, functions, constants
 * and classes come from the document, and the loader adds nine superglobals itself. A document
 * name whose index matches a word-table entry is borrowed from the table instead of copied, and
 * OwnsName records which was done. Other tests run the generator script with the php command on a
 * temporary word table and check the XML it writes. The last ones hold the shipped catalogue
 * against the lexer's own table.
 */
#include "codeintel/codemodel.h"
#include "codeintel/phpwordtable.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Version values handed to LoadFromStream.
constexpr int Php4 = 0;
constexpr int Php5 = 1;

// A four-word table whose positions matter, because the XML's i attributes refer to them: strlen
// is 2 and str_pad is 3. It is static, so the names keep fixed addresses for the borrowing checks.
const TCodeListWordTable &Words()
{
    using E = TCodeListWordTable::Entry;
    static const TCodeListWordTable table({
        E{"and", true, TCodePhpWordTable::PhpVersion4 | TCodePhpWordTable::PhpVersion5},
        E{"clone", true, TCodePhpWordTable::PhpVersion5},
        E{"strlen", false},
        E{"str_pad", false},
    });
    return table;
}

class CatalogueTest : public ::testing::Test {
protected:
    // Feeds the XML through an in-memory buffer, so a test needs no file.
    bool Load(const QByteArray &xml, int version)
    {
        QBuffer buffer;
        buffer.setData(xml);
        buffer.open(QIODevice::ReadOnly);
        return Catalogue.LoadFromStream(buffer, version, {}, Words());
    }

    // Renders each parameter, from FirstParam along Next, as its name text plus " o" for optional
    // and " r" for by-reference.
    std::vector<std::string> Params(const TCodeItem *function)
    {
        std::vector<std::string> out;
        for (const TCodeItem *p = function->FirstParam; p; p = p->Next)
            out.push_back(std::string(p->NameView()) + (p->Optional ? " o" : "") + (p->ByRef ? " r" : ""));
        return out;
    }

    // The list entry for the name, or null when it is absent.
    TCodeItem *Function(const TCodeContainer &c, const char *name)
    {
        const TCodeFindResult r = c.Functions.FindName(name);
        return r.Found ? c.Functions[r.Index] : nullptr;
    }

    TCodeItemManager Manager;
    // Declared after Manager, so it is destroyed first and frees its items into a live manager.
    TCodeBuiltInContainer Catalogue{Manager};
};

// Each function element tests one rule: escaped markup in a description, an optional by-reference
// parameter, a description before the name, a PHP 4-only function, an index past the table's end,
// and a second strlen with no index. The class has one static and one plain member of each kind.
const QByteArray Sample = R"(<?xml version="1.0" encoding="utf-8"?>
<p>
 <constants><k>E_ALL</k><k>PHP_EOL</k></constants>
 <functions>
  <f v4="1" v5="1"><n i="2">strlen</n><d>int strlen(string $s) &amp;lt; &lt;b&gt; &amp &#39;</d>
   <p><t>string</t><v>$s</v></p></f>
  <f v5="1"><n i="3">str_pad</n><p o="1" r="1"><t>int</t><v>$len</v></p><p><t>x</t><v>$y</v></p></f>
  <f v5="1"><d>orphan description</d><n i="1">renamed</n><d>real</d></f>
  <f v4="1"><n i="-1">php4only</n></f>
  <f v4="1" v5="1"><n i="99999">outside</n></f>
  <f v4="1" v5="1"><n>strlen</n></f>
 </functions>
 <objects>
  <o n="ArrayObject">
   <c><k>STD_PROP_LIST</k></c>
   <f><m s="1"><n i="2">strlen</n></m><m><n>count</n><d>int count()</d></m></f>
   <v><x s="1">shared</x><x>plain</x></v>
  </o>
 </objects>
</p>
)";

} // namespace

TEST_F(CatalogueTest, FillsFunctionsClassesConstantsAndSuperglobals)
{
    ASSERT_TRUE(Load(Sample, Php5));

    // Both "and" and "clone" carry the PHP 5 bit.
    EXPECT_EQ(Catalogue.Keywords.Count(), 2);
    // The nine superglobals come from the loader, not from the sample.
    EXPECT_EQ(Catalogue.Variables.Count(), 9);
    EXPECT_TRUE(Catalogue.Variables.FindName("_SESSION").Found);
    EXPECT_EQ(Catalogue.Constants.Count(), 2);
    EXPECT_EQ(Catalogue.Constants[0]->Modifiers, cimPublic);

    // Two strlen elements stay separate entries; php4only is skipped.
    std::vector<std::string> names;
    for (const TCodeItem *f : Catalogue.Functions)
        names.emplace_back(f->NameView());
    // "outside" is kept under its own name even though its index 99999 is past the table's end.
    EXPECT_EQ(names, (std::vector<std::string>{"outside", "renamed", "str_pad", "strlen", "strlen"}));

    // Insert puts a later entry before equal names: [3] is the bare strlen.
    const TCodeItem *strlenFn = Catalogue.Functions[4];
    EXPECT_EQ(Catalogue.Functions[3]->FirstParam, nullptr);
    EXPECT_EQ(Params(strlenFn), (std::vector<std::string>{"string $s"}));
    ASSERT_NE(strlenFn->DocComment, nullptr);
    EXPECT_EQ(strlenFn->DocComment->Text(), "int strlen(string $s) &lt; <b> &amp &#39;");
    // Names found in the word table are borrowed from it, not copied.
    EXPECT_EQ(strlenFn->Name, Words().Name(2).data());
    EXPECT_FALSE(strlenFn->OwnsName);
    // The strlen without an index owns a copy of its name instead.
    EXPECT_NE(Catalogue.Functions[3]->Name, Words().Name(2).data());

    EXPECT_EQ(Params(Function(Catalogue, "str_pad")), (std::vector<std::string>{"int $len o r", "x $y"}));
    // An index naming another word keeps the element's own name; a
    // description before the name is dropped.
    const TCodeItem *renamed = Function(Catalogue, "renamed");
    ASSERT_NE(renamed, nullptr);
    ASSERT_NE(renamed->DocComment, nullptr);
    EXPECT_EQ(renamed->DocComment->Text(), "real");
    EXPECT_NE(Function(Catalogue, "outside"), nullptr);

    // Classes are registered on the manager as well as in the catalogue's own list.
    ASSERT_EQ(Manager.Classes().Count(), 1);
    const TCodeItem *cls = Catalogue.Classes[0];
    EXPECT_EQ(cls->NameView(), "ArrayObject");
    auto *members = static_cast<TCodeClassContainer *>(cls->Members);
    ASSERT_EQ(members->Constants.Count(), 1);
    EXPECT_EQ(members->Constants[0]->Owner, members);
    ASSERT_EQ(members->Functions.Count(), 2);
    const TCodeItem *count = Function(*members, "count");
    EXPECT_EQ(count->Modifiers, cimPublic);
    EXPECT_EQ(count->Owner, members);
    // The attribute s="1" adds cimStatic to the public modifier.
    EXPECT_EQ(Function(*members, "strlen")->Modifiers, cimPublic | cimStatic);
    ASSERT_EQ(members->Variables.Count(), 2);
    // "plain" sorts before "shared", whatever the document order.
    EXPECT_EQ(members->Variables[0]->NameView(), "plain");
    EXPECT_EQ(members->Variables[0]->Modifiers, cimPublic);
    EXPECT_EQ(members->Variables[1]->Modifiers, cimPublic | cimStatic);
    // 5 = 1 constant + 2 functions + 2 variables.
    EXPECT_EQ(members->Count, 5);

    Catalogue.Recount();
    // 5 functions + 9 superglobals + 2 constants + 1 class + 7 legacy arrays + 2 keywords = 26.
    EXPECT_EQ(Catalogue.Count, 5 + 9 + 2 + 1 + 7 + 2);
}

TEST_F(CatalogueTest, VersionSelectsFunctionsAndKeywords)
{
    // For PHP 4, only "and" stays a keyword, php4only is loaded, and str_pad (v5 only) is dropped.
    ASSERT_TRUE(Load(Sample, Php4));
    EXPECT_EQ(Catalogue.Keywords.Count(), 1);   // "clone" is PHP 5 only
    EXPECT_NE(Function(Catalogue, "php4only"), nullptr);
    EXPECT_EQ(Function(Catalogue, "str_pad"), nullptr);
}

TEST_F(CatalogueTest, ReloadAndClearFreeEveryItem)
{
    // A fresh catalogue already holds its seven legacy items.
    const int baseline = Manager.ItemCount();   // the legacy arrays
    ASSERT_TRUE(Load(Sample, Php5));
    const int loaded = Manager.ItemCount();
    ASSERT_TRUE(Load(Sample, Php5));
    // A second load replaces the first instead of adding to it.
    EXPECT_EQ(Manager.ItemCount(), loaded);
    Catalogue.Clear();
    EXPECT_EQ(Manager.ItemCount(), baseline);
    EXPECT_EQ(Manager.Classes().Count(), 0);
    // Clearing freed the copies but left the borrowed names in the table untouched.
    EXPECT_EQ(Words().Name(2), "strlen");   // borrowed names were left alone
}

TEST_F(CatalogueTest, EmptyRootStillGivesSuperglobalsAndKeywords)
{
    // An empty root still yields the loader's superglobals and the table's keywords.
    ASSERT_TRUE(Load("<p/>", Php5));
    EXPECT_EQ(Catalogue.Functions.Count(), 0);
    EXPECT_EQ(Catalogue.Variables.Count(), 9);
    EXPECT_EQ(Catalogue.Keywords.Count(), 2);
}

TEST_F(CatalogueTest, UnreadableDocumentLeavesOnlyKeywords)
{
    ASSERT_TRUE(Load(Sample, Php5));
    // Malformed XML makes the load fail, and what the earlier load held is gone too; only the
    // keywords, taken from the table, remain.
    EXPECT_FALSE(Load("<p><f></p>", Php5));
    EXPECT_EQ(Catalogue.Keywords.Count(), 2);
    EXPECT_EQ(Catalogue.Functions.Count(), 0);
    EXPECT_EQ(Catalogue.Variables.Count(), 0);
    EXPECT_EQ(Manager.Classes().Count(), 0);
}

TEST_F(CatalogueTest, ShippedCatalogueLoads)
{
    QFile file(QStringLiteral(KX_SOURCE_DIR "/data/php-catalogue.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(Catalogue.LoadFromStream(file, Php5, {}, Words()));

    EXPECT_GT(Catalogue.Functions.Count(), 1000);
    EXPECT_GT(Catalogue.Constants.Count(), 1000);
    EXPECT_GT(Manager.Classes().Count(), 50);

    const TCodeItem *strPad = Function(Catalogue, "str_pad");
    ASSERT_NE(strPad, nullptr);
    ASSERT_NE(strPad->DocComment, nullptr);
    EXPECT_TRUE(strPad->DocComment->Text().contains("str_pad(")) << strPad->DocComment->Text().toStdString();
    const std::vector<std::string> params = Params(strPad);
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0], "string $string");
    EXPECT_EQ(params[2], "string $pad_string o");

    const TCodeItem *pregMatch = Function(Catalogue, "preg_match");
    ASSERT_NE(pregMatch, nullptr);
    EXPECT_EQ(Params(pregMatch)[2], "mixed $matches o r");

    EXPECT_TRUE(Catalogue.Constants.FindName("E_ALL").Found);
    const TCodeFindResult exception = Manager.Classes().FindName("Exception");
    ASSERT_TRUE(exception.Found);
    const TCodeContainer *members = Manager.Classes()[exception.Index]->Members;
    EXPECT_NE(Function(*members, "getMessage"), nullptr);
    const TCodeFindResult dt = Manager.Classes().FindName("DateTime");
    ASSERT_TRUE(dt.Found);
    const TCodeItem *create = Function(*Manager.Classes()[dt.Index]->Members, "createFromFormat");
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->Modifiers, cimPublic | cimStatic);

    Catalogue.Clear();
    // Clear keeps only the seven legacy arrays.
    EXPECT_EQ(Manager.ItemCount(), 7);
}

// From the lexer's own table form the generator also lists the functions
// this PHP does not have, with the table's versions and no parameters; a
// keyword row of a function's name does not hide the function.
TEST_F(CatalogueTest, GeneratorListsTheWordTablesOtherFunctions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile table(dir.filePath("words.tsv"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // Tab-separated rows: id, word, kind, versions and a last column. isset has both a keyword row
    // (id 0) and a function row (id 3), and id 0 must never appear as a function index.
    table.write("# id, word, kind, versions, follows\n"
                "0\tisset\tkeyword\t4 5\t0\n"
                "1\tereg\tfunction\t4 5\t\n"
                "2\tstrlen\tfunction\t4 5\t\n"
                "3\tisset\tfunction\t4 5\t\n"
                "4\tphp4_only_thing\tfunction\t4\t\n");
    table.close();
    QProcess php;
    // The -n flag runs php without any ini file.
    php.start("php", {"-n", KX_SOURCE_DIR "/scripts/gen-php-catalogue.php", "--words", table.fileName(), "--output",
                      dir.filePath("catalogue.xml")});
    // Waits up to 60 seconds for the generator to finish.
    ASSERT_TRUE(php.waitForFinished(60000));
    ASSERT_EQ(php.exitCode(), 0) << php.readAllStandardError().toStdString();
    QFile file(dir.filePath("catalogue.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.contains("<f v4=\"1\" v5=\"1\"><n i=\"2\">strlen</n><d>"));
    EXPECT_TRUE(xml.contains("<f v4=\"1\" v5=\"1\"><n i=\"1\">ereg</n></f>"));
    EXPECT_TRUE(xml.contains("<f v4=\"1\" v5=\"1\"><n i=\"3\">isset</n></f>"));
    // A word valid only in PHP 4 gets v5="0".
    EXPECT_TRUE(xml.contains("<f v4=\"1\" v5=\"0\"><n i=\"4\">php4_only_thing</n></f>"));
    EXPECT_FALSE(xml.contains("<n i=\"0\">"));
}

// The generator takes word ids and PHP 4 validity from the lexer's table.
TEST_F(CatalogueTest, GeneratorUsesTheWordTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile table(dir.filePath("words.txt"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // Same order as Words(): ids 2 and 3; strlen is PHP 4 and 5, str_pad PHP 5.
    table.write("# PHP words\nand 0x30000\nclone 0x20000\n\nstrlen 0x30000\nSTR_PAD, 131072\n");
    table.close();

    QProcess php;
    php.start("php", {KX_SOURCE_DIR "/scripts/gen-php-catalogue.php", "--words", table.fileName(), "--output",
                      dir.filePath("catalogue.xml")});
    ASSERT_TRUE(php.waitForFinished(60000));
    ASSERT_EQ(php.exitCode(), 0) << php.readAllStandardError().toStdString();

    QFile file(dir.filePath("catalogue.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.contains("<f v4=\"1\" v5=\"1\"><n i=\"2\">strlen</n>"));
    EXPECT_TRUE(xml.contains("<f v4=\"0\" v5=\"1\"><n i=\"3\">str_pad</n>"));
    // A function missing from the table gets index -1 and, here, v4="0".
    EXPECT_TRUE(xml.contains("<f v4=\"0\" v5=\"1\"><n i=\"-1\">substr</n>"));

    // Loading for PHP 4 borrows strlen's name and drops str_pad and substr, which are marked PHP 5
    // only.
    ASSERT_TRUE(Load(xml, Php4));
    const TCodeItem *strlenFn = Function(Catalogue, "strlen");
    ASSERT_NE(strlenFn, nullptr);
    EXPECT_EQ(strlenFn->Name, Words().Name(2).data());
    EXPECT_EQ(Function(Catalogue, "str_pad"), nullptr);
    EXPECT_EQ(Function(Catalogue, "substr"), nullptr);
}

namespace {

// The shipped document was made from the lexer's own table: every word id
// in it names that word, and loading it borrows those names.
TEST(ShippedCatalogue, WordIdsMatchTheLexerTable)
{
    const TCodePhpWordTable &words = LexerPhpWordTable();
    QFile file(QStringLiteral(KX_SOURCE_DIR "/data/php-catalogue.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(file.readAll());
    static const QRegularExpression nameRe(QStringLiteral("<n i=\"(-?\\d+)\">([^<]*)</n>"));
    int indexed = 0;
    for (auto it = nameRe.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int index = m.captured(1).toInt();
        // A negative index means the name is not in the table, so there is nothing to compare.
        if (index < 0)
            continue;
        ++indexed;
        ASSERT_LT(index, words.Count());
        // Names are compared ignoring case, and an indexed word must never be one of the table's
        // keywords.
        EXPECT_EQ(QString::fromUtf8(words.Name(index).data(), qsizetype(words.Name(index).size())).toLower(),
                  m.captured(2).toLower());
        EXPECT_FALSE(words.IsKeyword(index)) << m.captured(2).toStdString();
    }
    EXPECT_GT(indexed, 800);

    TCodeItemManager manager;
    TCodeBuiltInContainer catalogue(manager);
    file.seek(0);
    ASSERT_TRUE(catalogue.LoadFromStream(file, Php5, {}, words));
    int php5Keywords = 0;
    for (int i = 0; i < words.Count(); ++i)
        php5Keywords += words.IsKeyword(i) && (words.Versions(i) & TCodePhpWordTable::PhpVersion5);
    EXPECT_EQ(catalogue.Keywords.Count(), php5Keywords);
    const TCodeFindResult strlenFn = catalogue.Functions.FindName("strlen");
    ASSERT_TRUE(strlenFn.Found);
    EXPECT_FALSE(catalogue.Functions[strlenFn.Index]->OwnsName);
    catalogue.Clear();
}

// Every function of the lexer's word table has an entry, with the lexer's
// name; the common extensions' functions come with their parameters, and
// functions PHP no longer has with none, for the versions the table gives.
TEST(ShippedCatalogue, EveryFunctionOfTheWordTableHasAnEntry)
{
    const TCodePhpWordTable &words = LexerPhpWordTable();
    QFile file(QStringLiteral(KX_SOURCE_DIR "/data/php-catalogue.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(file.readAll());
    QSet<int> indexed;
    // Only non-negative indexes count as entries for table words.
    static const QRegularExpression nameRe(QStringLiteral("<n i=\"(\\d+)\">"));
    for (auto it = nameRe.globalMatch(xml); it.hasNext();)
        indexed.insert(it.next().captured(1).toInt());
    QStringList missing;
    for (int i = 0; i < words.Count(); ++i) {
        if (!words.IsKeyword(i) && !indexed.contains(i))
            missing << QString::fromUtf8(words.Name(i).data(), qsizetype(words.Name(i).size()));
    }
    // Reports the number missing and the first 20 names.
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " without an entry: "
                                   << missing.mid(0, 20).join(", ").toStdString();

    TCodeItemManager manager;
    TCodeBuiltInContainer catalogue(manager);
    file.seek(0);
    ASSERT_TRUE(catalogue.LoadFromStream(file, Php5, {}, words));
    auto function = [&](const char *name) -> const TCodeItem * {
        const TCodeFindResult r = catalogue.Functions.FindName(name);
        return r.Found ? catalogue.Functions[r.Index] : nullptr;
    };
    // Functions that should have both parameters and a description.
    for (const char *name : {"mb_strlen", "simplexml_load_file", "curl_init", "mysqli_connect", "bcadd",
                             "imagecreate", "json_encode", "preg_replace"}) {
        const TCodeItem *f = function(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_NE(f->FirstParam, nullptr) << name;
        EXPECT_NE(f->DocComment, nullptr) << name;
    }
    // Functions PHP no longer has are listed without parameters and keep the lexer's name.
    for (const char *name : {"mysql_connect", "ereg", "split"}) {
        const TCodeItem *f = function(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->FirstParam, nullptr) << name;
        EXPECT_FALSE(f->OwnsName) << name;  // the lexer's word
    }
    catalogue.Clear();
}

} // namespace
