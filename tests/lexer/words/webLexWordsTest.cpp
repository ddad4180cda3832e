// Word tables and their weight-hash lookup.

#include "lexer/webLexWords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

using namespace kx::lexer;

// Counts heap allocations so the lookups can be shown to make none.
static std::atomic<long> gAllocations{0};

// Checks the generated word tables used to recognise markup tags, attributes and entities, CSS
// properties, values and special words, JavaScript words and PHP words. It covers each table's
// hash buckets, the letter-weight hash, validity per dialect or version, flag bits and edge-case
// lengths. The thin wrappers below pass a string_view's data and size to each lookup; tag and
// attribute lookups also get the compare table that MLCompareTable picks for the dialect. Expected
// IDs and counts are literal numbers, so any change to a word list means updating them here. This
// replacement operator new counts every heap allocation in the test binary, letting the last test
// show that lookups make none; a zero-byte request is raised to one byte so malloc still returns a
// usable pointer.
void* operator new(std::size_t n)
{
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Both the plain and the sized delete free through malloc's partner, to match the counting new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A dialect number is also a bit position in MLTagData. EveryWordFindsItsOwnId tests bit d, and
// TagFlags checks that bit 9 (Xml) is never set. Dialects 0 to 2 get UpperCaseTable from
// MLCompareTable; all the others get SameCaseTable.
enum Dialect : unsigned { Strict = 0, Transitional, Frameset, XStrict, XTransitional, XFrameset, Wml11, Wml12, Wml13, Xml };
constexpr unsigned Css1 = 0, Css21 = 1;
constexpr unsigned Php4 = 0, Php5 = 1;

// Entity lookup takes no compare table, so its case handling is fixed. "AMP" fails even in Strict,
// where tag names fold case.
int tag(std::string_view s, unsigned d) { return MLTagLookup(s.data(), s.size(), d, MLCompareTable(d)); }
int attr(std::string_view s, unsigned d, int tagId)
{
    return MLAttrLookup(s.data(), s.size(), d, tagId, MLCompareTable(d));
}
int entity(std::string_view s, unsigned d) { return MLEntityLookup(s.data(), s.size(), d); }
int cssProp(std::string_view s) { return CssPropLookup(s.data(), s.size()); }
int cssVal(std::string_view s) { return CssValLookup(s.data(), s.size()); }
int cssSpecial(std::string_view s) { return CssSpecialLookup(s.data(), s.size()); }
int es(std::string_view s) { return EsWordLookup(s.data(), s.size()); }
PhpWordMatch php(std::string_view s, unsigned v) { return PhpWordLookup(s.data(), s.size(), v); }
// The hash sums per-character weights and ignores order and case. Here a=1, b=2 and c=3, so "abc",
// "ABC" and "cba" all give 6, and "echo" gives 5+3+8+15=31.
unsigned hashOf(std::string_view s) { return WebLexHash(s.data(), s.size()); }

// count is the number of words, maxHash is the last bucket index, and usedBuckets is the number of
// non-empty buckets.
struct TableShape {
    const char* name;
    const WebLexWordTable* table;
    int count, maxHash, usedBuckets;
};

// The loop below reads bucketStart[maxHash+1], so each table's bucketStart must hold at least
// maxHash+2 entries.
const TableShape kShapes[] = {
    {"tags", &MLTagTable, 106, 128, 68},
    {"attributes", &MLAttrTable, 147, 176, 91},
    {"entities", &MLEntityTable, 253, 111, 70},
    {"css properties", &CssPropTable, 115, 334, 90},
    {"css values", &CssValTable, 199, 272, 112},
    {"css special words", &CssSpecialTable, 47, 190, 38},
    {"javascript words", &EsWordTable, 58, 160, 43},
    {"php words", &PhpWordTable, 4398, 644, 463},
};

// ---------------------------------------------------------------- tables and hash

TEST(WebLexWords, TableShapesAndBuckets)
{
    for (const auto& s : kShapes) {
        SCOPED_TRACE(s.name);
        const WebLexWordTable& t = *s.table;
        EXPECT_EQ(t.count, s.count);
        EXPECT_EQ(t.maxHash, s.maxHash);
        int used = 0;
        std::vector<int> seen(t.count, 0);
        for (int h = 0; h <= t.maxHash; ++h) {
            // Bucket h covers bucketIds[bucketStart[h]] up to but not including bucketStart[h+1].
            // It counts as used only when that range is non-empty.
            used += t.bucketStart[h + 1] > t.bucketStart[h];
            for (int k = t.bucketStart[h]; k < t.bucketStart[h + 1]; ++k) {
                const int id = t.bucketIds[k];
                ASSERT_LT(id, t.count);
                ++seen[id];
                // Every ID must sit in the bucket its own word hashes to, and its stored length
                // must equal strlen.
                EXPECT_EQ(hashOf(t.words[id]), unsigned(h)) << t.words[id];
                EXPECT_EQ(t.lengths[id], std::strlen(t.words[id]));
                if (k > t.bucketStart[h])
                    EXPECT_LT(t.bucketIds[k - 1], id) << "bucket " << h << " not in ascending ID order";
            }
        }
        EXPECT_EQ(used, s.usedBuckets);
        // Each ID must appear in exactly one bucket, exactly once.
        for (int id = 0; id < t.count; ++id)
            EXPECT_EQ(seen[id], 1) << t.words[id];
    }
}

TEST(WebLexWords, HashWeightsAndCompareTables)
{
    EXPECT_EQ(hashOf("abc"), 6u);
    EXPECT_EQ(hashOf("ABC"), 6u);
    EXPECT_EQ(hashOf("cba"), 6u);
    // Digits 0 to 9 weigh 27 to 36, then '_', '-' and ':' weigh 37, 38 and 39.
    EXPECT_EQ(hashOf("09_-:"), 27u + 36 + 37 + 38 + 39);
    // Only a, b and c count here, so the result is 1+2+3.
    EXPECT_EQ(hashOf("a#b c\\\x80\xff"), 6u); // bytes outside the word alphabet weigh nothing
    EXPECT_EQ(hashOf("echo"), 31u);

    // Dialects 0 to 2 compare through UpperCaseTable, so those HTML dialects ignore case; dialects
    // 3 to 9 compare bytes as they are.
    for (unsigned d = 0; d <= 9; ++d)
        EXPECT_EQ(MLCompareTable(d), d <= 2 ? UpperCaseTable : SameCaseTable) << d;
    EXPECT_EQ(UpperCaseTable[unsigned('a')], unsigned('A'));
    EXPECT_EQ(UpperCaseTable[unsigned('z')], unsigned('Z'));
    EXPECT_EQ(UpperCaseTable[0xE9], 0xE9u); // no case mapping beyond ASCII
    EXPECT_EQ(SameCaseTable[unsigned('a')], unsigned('a'));
}

// ---------------------------------------------------------------- every word finds itself

TEST(WebLexWords, EveryWordFindsItsOwnId)
{
    for (int id = 0; id < MLTagCount; ++id) {
        unsigned d = 0;
        // Looks for the lowest dialect whose bit is set for this tag and uses it for the lookup.
        while (!(MLTagData[id] >> d & 1u))
            ++d;
        EXPECT_EQ(tag(MLTags[id], d), id) << MLTags[id];
    }
    for (int id = 0; id < MLEntityCount; ++id) {
        const unsigned d = id == 15 ? XStrict : Strict; // apos exists from XHTML on
        EXPECT_EQ(entity(MLEntities[id], d), id) << MLEntities[id];
    }
    for (int id = 0; id < MLAttrCount; ++id) {
        bool tried = false;
        // Only the first dialect and tag pair, from dialect 0 to 8, that defines the attribute is
        // tried. Xml is left out.
        for (unsigned d = 0; d < 9 && !tried; ++d)
            for (int t = 0; t < MLTagCount && !tried; ++t)
                if (MLAttrDefined(id, d, t)) {
                    EXPECT_EQ(attr(MLAttrs[id], d, t), id) << MLAttrs[id];
                    tried = true;
                }
        // HTML 4.01 keeps these reserved for future use: no DTD in force declares them
        const bool reserved = id == MLAttr_datafld || id == MLAttr_dataformatas || id == MLAttr_datasrc;
        // Exactly the three reserved attributes must go untried; every other attribute must be
        // defined somewhere.
        EXPECT_NE(tried, reserved) << MLAttrs[id];
    }
    for (int id = 0; id < CssPropCount; ++id)
        EXPECT_EQ(cssProp(CssProps[id]), id) << CssProps[id];
    for (int id = 0; id < CssValCount; ++id)
        EXPECT_EQ(cssVal(CssVals[id]), id) << CssVals[id];
    for (int id = 0; id < CssSpecialCount; ++id)
        EXPECT_EQ(cssSpecial(CssSpecials[id]), id) << CssSpecials[id];
    for (int id = 0; id < EsWordCount; ++id)
        EXPECT_EQ(es(EsWords[id]), id) << EsWords[id];
    int shadowed = 0; // functions that share their name with a keyword find the keyword
    for (int id = 0; id < PhpWordCount; ++id) {
        // Php5 is used when the word is valid there, Php4 otherwise.
        const unsigned v = PhpWordValid(id, Php5) ? Php5 : Php4;
        const PhpWordMatch m = php(PhpWords[id], v);
        // A function whose name equals a keyword gets the keyword's match back instead of its own
        // ID. There are exactly 9 of these, listed in PhpKeywordsShadowTheirFunctions.
        if (!PhpWordIsKeyword(id) && m.kind == PhpMatchKeyword)
            ++shadowed;
        else
            EXPECT_EQ(m.id, id) << PhpWords[id];
    }
    EXPECT_EQ(shadowed, 9);
}

// ---------------------------------------------------------------- markup

struct TagCase {
    const char* name;
    unsigned dialect;
    int id;
};

TEST(WebLexWords, TagLookupByDialect)
{
    // Uppercase names match only in dialects 0 to 2. "TABLE" fails in XTransitional, while "table"
    // in XStrict finds 89, the same ID as MLTag_table in Transitional.
    const TagCase cases[] = {
        {"TABLE", Transitional, MLTag_table}, {"TABLE", XTransitional, -1}, {"TABLE", Frameset, 89},
        {"TABLE", XStrict, -1}, {"table", XStrict, 89}, {"TaBlE", Strict, 89},
        {"frameset", Strict, -1}, {"frameset", Frameset, MLTag_frameset}, {"frame", XFrameset, MLTag_frame},
        {"card", Wml11, MLTag_card}, {"card", Wml13, MLTag_card}, {"card", Transitional, -1},
        {"pre", Wml11, -1}, {"pre", Wml12, MLTag_pre}, {"u", Strict, -1}, {"u", Wml11, MLTag_u},
        {"xml", Strict, -1}, {"xml", XStrict, MLTag_xml}, {"xml", Wml11, MLTag_xml},
        {"table", Xml, -1}, {"a", Xml, -1}, {"a", Wml11, 0}, {"xml", Xml, -1},
        {"h6", Strict, MLTag_h6}, {"h7", Strict, -1}, {"tabl", Strict, -1}, {"tables", Strict, -1},
        {"ta#ble", Strict, -1}, // same hash as "table", rejected by the compare
        {"", Strict, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tag(c.name, c.dialect), c.id) << c.name << " in dialect " << c.dialect;
    // '#' weighs nothing, so "ta#ble" lands in the "table" bucket, and only the byte compare
    // rejects it.
    EXPECT_EQ(hashOf("ta#ble"), hashOf("table"));
}

TEST(WebLexWords, TagFlags)
{
    EXPECT_TRUE(MLTagData[MLTag_br] & MLTagFlagEmpty);
    EXPECT_FALSE(MLTagData[MLTag_p] & MLTagFlagEmpty);
    EXPECT_EQ(MLTagData[MLTag_meta] & (MLTagFlagEmpty | MLTagFlagNonRendered), MLTagFlagEmpty | MLTagFlagNonRendered);
    EXPECT_EQ(MLTagData[MLTag_xml] & (MLTagFlagPI | MLTagFlagNonRendered), MLTagFlagPI | MLTagFlagNonRendered);
    std::string nonRendered;
    for (int id = 0; id < MLTagCount; ++id) {
        // Bit 9 is the Xml dialect. No tag has it, so every tag lookup in Xml returns -1.
        EXPECT_EQ(MLTagData[id] & (1u << 9), 0u) << "no tag belongs to XML";
        if (MLTagData[id] & MLTagFlagNonRendered)
            nonRendered += std::string(MLTags[id]) + " ";
        EXPECT_EQ(bool(MLTagData[id] & MLTagFlagPI), id == MLTag_xml);
    }
    // The names are listed in ID order, each followed by one space.
    EXPECT_EQ(nonRendered, "base basefont head html meta param script style title xml ");
    EXPECT_TRUE(MLTagDefined(MLTag_applet, Transitional));
    EXPECT_FALSE(MLTagDefined(MLTag_applet, Strict));
    EXPECT_FALSE(MLTagDefined(MLTag_a, Xml));
}

struct AttrCase {
    const char* name;
    unsigned dialect;
    int tagId;
    int id;
};

TEST(WebLexWords, AttributeLookupByTagAndDialect)
{
    // A tag ID of -1 rejects every name. "Href" fails in Wml11 because WML compares
    // case-sensitively.
    const AttrCase cases[] = {
        // href: a, area, base, link in HTML and XHTML; a and go in WML
        {"href", Strict, MLTag_a, MLAttr_href}, {"href", XFrameset, MLTag_link, MLAttr_href},
        {"href", Transitional, MLTag_img, -1}, {"href", Wml11, MLTag_go, MLAttr_href},
        {"href", Wml13, MLTag_a, MLAttr_href}, {"href", Wml12, MLTag_link, -1},
        // src grows with the dialect
        {"src", Strict, MLTag_script, MLAttr_src}, {"src", Strict, MLTag_iframe, -1},
        {"src", Transitional, MLTag_iframe, MLAttr_src}, {"src", Transitional, MLTag_frame, -1},
        {"src", Frameset, MLTag_frame, MLAttr_src}, {"src", Wml11, MLTag_img, MLAttr_src},
        // language on script only in Transitional and Frameset
        {"language", Transitional, MLTag_script, 67}, {"language", Frameset, MLTag_script, 67},
        {"language", Strict, MLTag_script, -1}, {"language", XTransitional, MLTag_script, 67},
        {"language", XStrict, MLTag_script, -1},
        {"http-equiv", Strict, MLTag_meta, MLAttr_http_equiv}, {"http-equiv", Wml11, MLTag_meta, MLAttr_http_equiv},
        {"cache-control", Wml13, MLTag_go, MLAttr_cache_control}, {"cache-control", Wml12, MLTag_go, -1},
        {"cache-control", Transitional, MLTag_meta, -1},
        {"forua", Wml11, MLTag_meta, MLAttr_forua}, {"ordered", Wml12, MLTag_card, MLAttr_ordered},
        {"sendreferer", Wml13, MLTag_go, MLAttr_sendreferer}, {"forua", Transitional, MLTag_meta, -1},
        {"xmlns", XStrict, MLTag_html, MLAttr_xmlns}, {"xmlns", Strict, MLTag_html, -1},
        {"xmlns", Wml11, MLTag_wml, -1},
        {"version", XStrict, MLTag_xml, MLAttr_version}, {"encoding", Wml12, MLTag_xml, MLAttr_encoding},
        {"xml:lang", XStrict, MLTag_p, MLAttr_xml_lang}, {"xml:lang", Strict, MLTag_p, -1},
        // case rules follow the dialect
        {"HREF", Transitional, MLTag_a, MLAttr_href}, {"HREF", XTransitional, MLTag_a, -1},
        {"Href", Wml11, MLTag_a, -1},
        // no attributes on an undefined tag, nor in XML
        {"href", Strict, -1, -1}, {"id", Strict, -1, -1}, {"href", Xml, MLTag_a, -1},
        {"hrefx", Strict, MLTag_a, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(attr(c.name, c.dialect, c.tagId), c.id) << c.name << " on tag " << c.tagId << " in dialect " << c.dialect;
}

TEST(WebLexWords, EntityLookupByDialect)
{
    // Entity names are case-sensitive in every dialect: "Alpha" (11) and "alpha" (10) are separate
    // entries, and "AMP" is found nowhere. "copy" is absent from Wml11.
    const TagCase cases[] = {
        {"apos", Strict, -1}, {"apos", Frameset, -1}, {"apos", XStrict, 15}, {"apos", Wml11, 15},
        {"amp", Strict, 12}, {"amp", Wml13, 12}, {"AMP", Strict, -1}, {"AMP", Transitional, -1},
        {"AMP", XStrict, -1}, {"AMP", Wml12, -1}, {"Alpha", Strict, 11}, {"alpha", Strict, 10},
        {"ALPHA", Strict, -1}, {"copy", Strict, 38}, {"copy", Wml11, -1}, {"shy", Wml11, 200},
        {"nbsp", Wml12, 127}, {"zwnj", XFrameset, 252}, {"aacute", Strict, 0}, {"Aacute", Strict, 1},
        {"amp", Xml, -1}, {"nosuch", Strict, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entity(c.name, c.dialect), c.id) << c.name << " in dialect " << c.dialect;
}

// ---------------------------------------------------------------- CSS

TEST(WebLexWords, CssPropertiesEscapesAndVersions)
{
    EXPECT_EQ(cssProp("color"), CssProp_color);
    EXPECT_EQ(cssProp("COLOR"), CssProp_color);
    EXPECT_EQ(cssProp("Color"), CssProp_color);
    // A backslash before a character is dropped before matching, so "c\\olor" and
    // "\\c\\o\\l\\o\\r" both find color.
    EXPECT_EQ(cssProp("c\\olor"), CssProp_color);
    EXPECT_EQ(cssProp("\\c\\o\\l\\o\\r"), CssProp_color);
    EXPECT_EQ(cssProp("c\\Olor"), CssProp_color);
    EXPECT_EQ(cssProp("c\\\\olor"), -1); // an escaped backslash is a character of its own
    EXPECT_EQ(cssProp("colo\\"), -1);    // a backslash at the end escapes nothing
    EXPECT_EQ(cssProp("font-family"), CssProp_font_family);
    EXPECT_EQ(cssProp("z-index"), 114);
    EXPECT_EQ(cssProp("azimuth"), 0);
    EXPECT_EQ(cssProp("colour"), -1);

    EXPECT_TRUE(CssPropValid(CssProp_color, Css1));
    EXPECT_TRUE(CssPropValid(CssProp_position, Css21));
    EXPECT_FALSE(CssPropValid(CssProp_position, Css1));
    EXPECT_FALSE(CssPropValid(-1, Css21));
    // Every property has the Css21 flag; 53 of them also have Css1.
    int css1 = 0;
    for (int id = 0; id < CssPropCount; ++id) {
        EXPECT_TRUE(CssPropData[id] & CssPropFlagCss21) << CssProps[id] << ": no property is CSS 1 only";
        css1 += (CssPropData[id] & CssPropFlagCss1) != 0;
    }
    EXPECT_EQ(css1, 53);

    EXPECT_EQ(CssPropData[CssProp_font] & (CssPropFlagList | CssPropFlagString | CssPropFlagFreeIdent),
              CssPropFlagList | CssPropFlagString | CssPropFlagFreeIdent);
    EXPECT_TRUE(CssPropData[CssProp_outline_color] & CssPropFlagColour);
    // The mask 0xFFE00000 keeps bits 21 to 31, where the CssNum* kinds of number are stored.
    EXPECT_EQ(CssPropData[CssProp_z_index] & 0xFFE00000u, CssNumNegInteger | CssNumPosInteger);
    EXPECT_EQ(CssPropData[CssProp_pause] & 0xFFE00000u, CssNumPosPercentage | CssNumTime);
    EXPECT_EQ(CssPropData[CssProp_azimuth] & 0xFFE00000u, CssNumAngle);
    for (int id = 0; id < CssPropCount; ++id)
        EXPECT_FALSE(CssPropData[id] & CssNumNegNumber) << CssProps[id];
}

struct ValCase {
    const char* value;
    int prop;
    bool css1, css21;
};

TEST(WebLexWords, CssValueValidity)
{
    // Each case gives the expected validity under Css1 and Css21. "Arial" is not a value word, so
    // it looks up as -1, which is valid for nothing.
    const ValCase cases[] = {
        {"orange", CssProp_color, false, true},
        {"red", CssProp_color, true, true},
        {"red", CssProp_border_bottom_color, false, true}, // colour group differs per version
        {"lower-alpha", CssProp_list_style_type, true, false},
        {"inherit", CssProp_color, false, true},
        {"inherit", CssProp_z_index, false, true},
        {"absolute", CssProp_position, false, true},
        {"auto", CssProp_width, true, true},
        {"auto", CssProp_z_index, false, true},
        {"none", CssProp_outline_style, false, true},
        {"hidden", CssProp_border_top_style, false, true},
        {"dotted", CssProp_border_style, true, true},
        {"thin", CssProp_outline_width, false, true},
        {"thin", CssProp_border_width, true, true},
        {"normal", CssProp_content, false, true},
        {"xx-small", CssProp_font, true, true},
        {"url", CssProp_cursor, false, true},
        {"Arial", CssProp_font_family, false, false},
    };
    for (const auto& c : cases) {
        const int v = cssVal(c.value);
        EXPECT_EQ(CssValValidFor(v, c.prop, Css1), c.css1) << c.value << " for " << CssProps[c.prop];
        EXPECT_EQ(CssValValidFor(v, c.prop, Css21), c.css21) << c.value << " for " << CssProps[c.prop];
    }
    EXPECT_EQ(cssVal("Arial"), -1);
    // A property of -1 accepts no value.
    EXPECT_FALSE(CssValValidFor(cssVal("red"), -1, Css21)) << "no property being declared";
    // inherit is valid for every property in CSS 2.1 and for none in CSS 1.
    for (int p = 0; p < CssPropCount; ++p) {
        EXPECT_TRUE(CssValValidFor(CssVal_inherit, p, Css21));
        EXPECT_FALSE(CssValValidFor(CssVal_inherit, p, Css1));
    }

    std::string functions;
    for (int id = 0; id < CssValCount; ++id) {
        // For each value, bit 31 of the fourth word is the same in the two version rows.
        EXPECT_EQ(CssValSets[id][0][3] >> 31, CssValSets[id][1][3] >> 31) << CssVals[id];
        if (CssValIsFunction(id))
            functions += std::string(CssVals[id]) + " ";
    }
    EXPECT_EQ(functions, "attr counter rect rgb url ");
    EXPECT_EQ(cssVal("u\\rl"), CssVal_url);
}

TEST(WebLexWords, CssSpecialWords)
{
    EXPECT_EQ(cssSpecial("url"), CssSpecial_url);
    EXPECT_EQ(cssSpecial("URL"), 45);
    // "url" is found in both the value table (183) and the special-word table, each with its own
    // ID.
    EXPECT_EQ(cssVal("url"), 183);
    EXPECT_EQ(cssSpecial("important"), 23);
    EXPECT_EQ(cssSpecial("lang"), 26);
    EXPECT_EQ(cssSpecial("KHz"), CssSpecial_khz);
    EXPECT_EQ(cssSpecial("s"), 40);
    EXPECT_EQ(cssSpecial("u\\rl"), -1) << "special words take no escapes";
    EXPECT_EQ(cssSpecial("hov"), -1);

    EXPECT_EQ(CssSpecialData[CssSpecial_hover], CssSpecialFlagPseudo21);
    EXPECT_EQ(CssSpecialData[CssSpecial_link], CssSpecialFlagPseudo21 | CssSpecialFlagPseudo1);
    EXPECT_EQ(CssSpecialData[CssSpecial_media], CssSpecialFlagAtRule);
    EXPECT_EQ(CssSpecialData[CssSpecial_tv], CssSpecialFlagMedia);
    EXPECT_EQ(CssSpecialData[CssSpecial_first], CssSpecialFlagPagePseudo);
    EXPECT_EQ(CssSpecialData[CssSpecial_px], CssNumNegLength | CssNumPosLength);
    EXPECT_EQ(CssSpecialData[CssSpecial_ms], CssNumTime);
    EXPECT_EQ(CssSpecialData[CssSpecial_khz], CssNumFrequency);
    EXPECT_EQ(CssSpecialData[CssSpecial_grad], CssNumAngle);
    // auto carries no flags in the special-word data.
    EXPECT_EQ(CssSpecialData[CssSpecial_auto], 0u);
}

// ---------------------------------------------------------------- JavaScript

TEST(WebLexWords, JavaScriptWordsIgnoreCase)
{
    // Case is ignored, as "IF" finds the same 12 as "if", but "null" and "var$" are not in the
    // table.
    EXPECT_EQ(es("if"), 12);
    EXPECT_EQ(es("IF"), 12);
    EXPECT_EQ(es("break"), 0);
    EXPECT_EQ(es("volatile"), 57);
    EXPECT_EQ(es("synchronized"), EsWord_synchronized);
    EXPECT_EQ(es("null"), -1);
    EXPECT_EQ(es("Null"), -1);
    EXPECT_EQ(es("var$"), -1);
}

// ---------------------------------------------------------------- PHP

struct PhpCase {
    const char* word;
    unsigned version;
    int id;
    int kind;
};

TEST(WebLexWords, PhpWordsByVersion)
{
    // The kinds seen here: 38 pairs with ID -1 (not found), 39 with keyword IDs and 40 with
    // function IDs. An expected ID of -1 with another kind leaves the ID open and checks only that
    // its word matches.
    const PhpCase cases[] = {
        {"echo", Php4, 24, 39}, {"Echo", Php5, 24, 39}, {"ECHO", Php4, 24, 39},
        {"abstract", Php4, -1, 38}, {"abstract", Php5, PhpKw_abstract, 39},
        {"try", Php4, -1, 38}, {"TRY", Php5, 74, 39}, {"public", Php4, -1, 38},
        {"cfunction", Php4, 14, 39}, {"cfunction", Php5, -1, 38},
        {"old_function", Php4, 58, 39}, {"old_function", Php5, -1, 38},
        {"pack", Php5, 2968, 40}, {"packs", Php5, -1, 38},
        {"spl_autoload_call", Php5, 3719, 40},
        {"simplexml_load_file", Php4, -1, 38}, {"simplexml_load_file", Php5, -1, 40},
        {"aggregate", Php4, 86, 40}, {"aggregate", Php5, -1, 38},
        {"__CLASS__", Php4, 0, 39}, {"__class__", Php5, 0, 39},
        {"__halt_compiler", Php5, 80, 40}, {"zlib_get_coding_type", Php4, 4397, 40},
        {"TRUE", Php5, PhpKw_true, 39}, {"null", Php4, PhpKw_null, 39},
        {"strlen", Php5, -1, 40}, {"myFunction", Php5, -1, 38}, {"", Php5, -1, 38},
    };
    for (const auto& c : cases) {
        const PhpWordMatch m = php(c.word, c.version);
        EXPECT_EQ(m.kind, c.kind) << c.word << " in PHP " << (c.version ? 5 : 4);
        if (c.id != -1)
            EXPECT_EQ(m.id, c.id) << c.word;
        if (c.kind == 38)
            EXPECT_EQ(m.id, -1) << c.word;
        else
            EXPECT_STRCASEEQ(PhpWords[m.id], c.word);
    }
}

TEST(WebLexWords, PhpKeywordsShadowTheirFunctions)
{
    // Each twin gives the keyword's ID and the function's ID for the same name.
    const struct { const char* word; int keyword, function; } twins[] = {
        {"array", 7, 126}, {"echo", 24, 648}, {"empty", 27, 651}, {"eval", 34, 684}, {"exit", 36, 691},
        {"isset", 53, 1715}, {"list", 54, 1802}, {"print", 61, 3303}, {"unset", 75, 4146},
    };
    for (const auto& t : twins) {
        const size_t n = std::strlen(t.word);
        for (unsigned v : {Php4, Php5}) {
            EXPECT_EQ(php(t.word, v).id, t.keyword) << t.word;
            // The compare functions test a given ID against the text and version. A function ID
            // fails as a keyword and a keyword ID fails as a function.
            EXPECT_TRUE(PhpKeywordComp(t.keyword, t.word, n, v));
            EXPECT_TRUE(PhpFunctionComp(t.function, t.word, n, v)) << "the function entry keeps its ID";
            EXPECT_FALSE(PhpKeywordComp(t.function, t.word, n, v)) << "a function is no keyword";
            EXPECT_FALSE(PhpFunctionComp(t.keyword, t.word, n, v));
        }
        EXPECT_STREQ(PhpWords[t.function], t.word);
    }
    // echo, its function twin and pack share one bucket
    const int h = int(hashOf("echo"));
    // "echo" hashes to 5+3+8+15=31, and "pack" to 16+1+3+11=31, so bucket 31 holds both echo
    // entries and pack.
    std::vector<int> bucket(PhpWordTable.bucketIds + PhpWordTable.bucketStart[h],
                            PhpWordTable.bucketIds + PhpWordTable.bucketStart[h + 1]);
    EXPECT_EQ(bucket, (std::vector<int>{24, 648, 2968}));
}

TEST(WebLexWords, PhpFollowsAndVersionCounts)
{
    // class and new carry a follows value of 1, extends and implements 3, and other words 0.
    EXPECT_EQ(php("class", Php4).follows, 1);
    EXPECT_EQ(php("extends", Php5).follows, 3);
    EXPECT_EQ(php("implements", Php5).follows, 3);
    EXPECT_EQ(php("new", Php5).follows, 1);
    EXPECT_EQ(php("if", Php5).follows, 0);
    EXPECT_EQ(php("strlen", Php5).follows, 0);
    EXPECT_EQ(PhpWordFollows(PhpKw_function), 1u);

    // Index 0 counts keywords and index 1 counts functions, split by whether the word is valid in
    // both versions, only Php4 or only Php5.
    int both[2] = {}, only4[2] = {}, only5[2] = {};
    for (int id = 0; id < PhpWordCount; ++id) {
        const bool kw = PhpWordIsKeyword(id);
        // Keywords are exactly the IDs below PhpKeywordCount.
        EXPECT_EQ(kw, id < PhpKeywordCount);
        const bool v4 = PhpWordValid(id, Php4), v5 = PhpWordValid(id, Php5);
        ASSERT_TRUE(v4 || v5) << PhpWords[id];
        (v4 && v5 ? both : v4 ? only4 : only5)[kw ? 0 : 1]++;
        if (!kw)
            EXPECT_EQ(PhpWordData[id] >> PhpWordFollowsShift, 0u);
    }
    // Keywords total 64+14+2=80 and functions 2736+1531+51=4318, which together make the table's
    // 4398.
    EXPECT_EQ(both[0], 64);
    EXPECT_EQ(only5[0], 14);
    EXPECT_EQ(only4[0], 2);
    EXPECT_EQ(both[1], 2736);
    EXPECT_EQ(only5[1], 1531);
    EXPECT_EQ(only4[1], 51);
}

TEST(WebLexWords, PhpSymbolIds)
{
    // These static_asserts hold only if PhpSymbolId can run at compile time. "?>" and "<?" are not
    // symbols and give -1.
    static_assert(PhpSymbolId("?") == 0);
    static_assert(PhpSymbolId("<>") == 37);
    static_assert(PhpSymbolId("!=") == 36);
    static_assert(PhpSymbolId(";") == 51);
    static_assert(PhpSymbolId("?>") == -1);
    static_assert(PhpSymbolId("<?") == -1);
    EXPECT_EQ(PhpSymbolId("<<<"), 19);
    EXPECT_EQ(PhpSymbolId("->"), 26);
    EXPECT_EQ(PhpSymbolId("!=="), 38);
    EXPECT_EQ(PhpSymbolId("::"), 42);
    // Every symbol text must map back to its own index.
    for (int i = 0; i < PhpSymbolCount; ++i)
        EXPECT_EQ(PhpSymbolId(PhpSymbolTexts[i]), i);
}

// ---------------------------------------------------------------- edges shared by all tables

// The shortest and longest word of each table, and the longest with one byte more.
struct EdgeCase {
    const char* table;
    const char* word;
    int id;
};

TEST(WebLexWords, LongestAndShortestWords)
{
    const EdgeCase cases[] = {
        {"tag", "a", MLTag_a}, {"tag", "blockquote", MLTag_blockquote}, {"tag", "blockquotes", -1},
        {"attr", "id", MLAttr_id}, {"attr", "onenterbackward", MLAttr_onenterbackward},
        {"attr", "onenterbackwards", -1},
        {"entity", "Mu", 125}, {"entity", "thetasym", 220}, {"entity", "thetasyms", -1},
        {"prop", "cue", CssProp_cue}, {"prop", "background-attachment", CssProp_background_attachment},
        {"prop", "background-attachments", -1},
        {"val", "low", CssVal_low}, {"val", "decimal-leading-zero", CssVal_decimal_leading_zero},
        {"val", "decimal-leading-zeros", -1},
        {"special", "s", CssSpecial_s}, {"special", "first-letter", CssSpecial_first_letter},
        {"special", "first-letters", -1},
        {"es", "do", EsWord_do}, {"es", "synchronized", EsWord_synchronized}, {"es", "synchronizeds", -1},
        {"php", "as", PhpKw_as}, {"php", "xmlrpc_server_register_introspection_callback", -2},
        {"php", "xmlrpc_server_register_introspection_callbacks", -1},
    };
    for (const auto& c : cases) {
        const std::string_view t = c.table, w = c.word;
        // Attribute edges are looked up on card in Wml11.
        int id = t == "tag"      ? tag(w, Strict)
               : t == "attr"     ? attr(w, Wml11, MLTag_card)
               : t == "entity"   ? entity(w, Strict)
               : t == "prop"     ? cssProp(w)
               : t == "val"      ? cssVal(w)
               : t == "special"  ? cssSpecial(w)
               : t == "es"       ? es(w)
                                 : php(w, Php5).id;
        // -2 marks a case where any ID is accepted as long as it names that exact word.
        if (c.id == -2) // the longest PHP word: any ID, but found, and it is that word
            EXPECT_STREQ(PhpWords[id], c.word);
        else
            EXPECT_EQ(id, c.id) << c.table << " " << c.word;
    }
    EXPECT_EQ(tag("a", Strict), MLTag_a);
    EXPECT_EQ(attr("id", Strict, MLTag_p), MLAttr_id);
}

TEST(WebLexWords, OverlongAndEmptyTokensAreNotFound)
{
    // 'z' weighs 26, so 200 of them hash to 5200, beyond the largest maxHash of 644.
    const std::string longName(200, 'z');      // hash 5200: beyond every table
    // Spaces weigh nothing, so this lands in bucket 0 but is longer than any word.
    const std::string blanks(300, ' ');        // hash 0, longer than any word
    // 'a' weighs 1, so this hashes to 2,097,152.
    const std::string huge(2 * 1024 * 1024, 'a');
    for (const std::string* s : {&longName, &blanks, &huge}) {
        for (unsigned d = 0; d <= 9; ++d) {
            EXPECT_EQ(tag(*s, d), -1);
            EXPECT_EQ(attr(*s, d, MLTag_a), -1);
            EXPECT_EQ(entity(*s, d), -1);
        }
        EXPECT_EQ(cssProp(*s), -1);
        EXPECT_EQ(cssVal(*s), -1);
        EXPECT_EQ(cssSpecial(*s), -1);
        EXPECT_EQ(es(*s), -1);
        EXPECT_EQ(php(*s, Php5).kind, 38);
    }
    EXPECT_EQ(cssProp(""), -1);
    EXPECT_EQ(entity("", Strict), -1);
    EXPECT_EQ(es(""), -1);
}

TEST(WebLexWords, LookupsDoNotAllocate)
{
    // The offsets slice the text: 0 "TABLE", 6 "href", 11 "amp", 15 "c\\olor" (6 bytes), 22
    // "inherit", 30 "url", 34 "if", 37 "echo" and 42 "spl_autoload_call".
    const char text[] = "TABLE href amp c\\olor inherit url if echo spl_autoload_call";
    // The counter is read only before and after the loop, so any allocation made inside it shows
    // up as a difference.
    const long before = gAllocations.load();
    int sink = 0;
    for (int round = 0; round < 100; ++round) {
        sink += MLTagLookup(text, 5, Transitional, UpperCaseTable);
        sink += MLAttrLookup(text + 6, 4, Strict, MLTag_a, SameCaseTable);
        sink += MLEntityLookup(text + 11, 3, Strict);
        sink += CssPropLookup(text + 15, 6) + CssValLookup(text + 22, 7) + CssSpecialLookup(text + 30, 3);
        sink += EsWordLookup(text + 34, 2);
        sink += PhpWordLookup(text + 37, 4, Php5).id + PhpWordLookup(text + 42, 17, Php5).id;
    }
    EXPECT_EQ(gAllocations.load(), before);
    // Each round adds one ID per lookup, for a total of 4054 per round and 405400 over 100 rounds.
    EXPECT_EQ(sink, 100 * (89 + 57 + 12 + 33 + 63 + 45 + 12 + 24 + 3719));
}

} // namespace
