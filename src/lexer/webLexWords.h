#pragma once

// Word tables of the web lexer and their lookup by character-weight hash.
//
// Every table is constant data generated from src/lexer/tables/*.tsv, so it is
// immutable and shared by all threads. A word's ID is its index in its table.
// A lookup sums the byte weights of the token, takes the bucket of that hash
// and tries its candidates in ascending ID order; a candidate is rejected on
// its validity test or its length before any byte is compared. Lookups take
// raw bytes (no terminator needed) and never allocate.

#include <cstddef>
#include <cstdint>

#include "lexer/generated/webLexWordIds.h"

namespace kx::lexer {

// ---------------------------------------------------------------- hash and case

// "a"-"z" and "A"-"Z" weigh 1-26, "0"-"9" 27-36, "_" 37, "-" 38, ":" 39, all else 0.
extern const uint8_t HashWeights[256];

// Compare tables: two bytes are equal for a table when their entries are equal.
extern const uint32_t UpperCaseTable[256]; // "a"-"z" as "A"-"Z"
extern const uint32_t SameCaseTable[256];  // every byte as itself

// HTML 4.01 (dialects 0-2) ignores case in names; XHTML, WML and XML (3-9) do not.
const uint32_t* MLCompareTable(unsigned dialect);

unsigned WebLexHash(const char* p, size_t len);

// One table: words by ID and, per hash value 0..maxHash, the ascending IDs of
// the words with that hash (bucketIds[bucketStart[h] .. bucketStart[h + 1])).
struct WebLexWordTable {
    const char* const* words;
    const uint8_t* lengths;
    int count;
    int maxHash;
    const uint16_t* bucketStart;
    const uint16_t* bucketIds;
};

extern const WebLexWordTable MLTagTable;
extern const WebLexWordTable MLAttrTable;
extern const WebLexWordTable MLEntityTable;
extern const WebLexWordTable CssPropTable;
extern const WebLexWordTable CssValTable;
extern const WebLexWordTable CssSpecialTable;
extern const WebLexWordTable EsWordTable;
extern const WebLexWordTable PhpWordTable;

// ---------------------------------------------------------------- markup
// Dialects: 0-2 HTML 4.01 Strict/Transitional/Frameset, 3-5 XHTML 1.0 likewise,
// 6-8 WML 1.1/1.2/1.3, 9 XML (no words are looked up in XML).

inline constexpr uint32_t MLTagFlagPI = 1u << 29;          // opened by "<?", closed by "?>"
inline constexpr uint32_t MLTagFlagNonRendered = 1u << 30;
inline constexpr uint32_t MLTagFlagEmpty = 1u << 31;       // has no end tag

extern const char* const MLTags[MLTagCount];
extern const uint32_t MLTagData[MLTagCount]; // bit n: defined in dialect n (0-8), plus the flags above
extern const char* const MLAttrs[MLAttrCount];
// Per attribute and dialect 0-8: bit set of the tag IDs the attribute is defined on
// (bit t % 32 of word t / 32).
extern const uint32_t MLAttrSets[MLAttrCount][9][4];
extern const char* const MLEntities[MLEntityCount];
extern const uint32_t MLEntityData[MLEntityCount]; // bit n: defined in dialect n (0-8)

inline bool MLTagDefined(int tagId, unsigned dialect)
{
    return tagId >= 0 && tagId < MLTagCount && dialect < 9 && (MLTagData[tagId] >> dialect & 1u);
}

// Tag ID, or -1 when the name is not a tag of the dialect. `compare` is the
// caller's compare table (MLCompareTable(dialect) unless it keeps its own).
int MLTagLookup(const char* p, size_t len, unsigned dialect, const uint32_t* compare);

bool MLAttrDefined(int attrId, unsigned dialect, int tagId);

// Attribute ID, or -1 when the name is not an attribute of tag `tagId` in the
// dialect; an unknown tag (tagId < 0) has no attributes. HTML and XHTML sets
// follow the W3C DTDs; the WML sets are kept by hand and only approximate.
int MLAttrLookup(const char* p, size_t len, unsigned dialect, int tagId, const uint32_t* compare);

// Entity ID for the name after "&" (exact case), or -1 when the dialect does not
// define it. XML defines every name without a lookup: there the result is -1
// and the caller counts the name as defined.
int MLEntityLookup(const char* p, size_t len, unsigned dialect);

// ---------------------------------------------------------------- CSS
// cssVersion: 0 CSS 1, 1 CSS 2.1.

inline constexpr uint32_t CssPropFlagCss1 = 1u << 0;
inline constexpr uint32_t CssPropFlagCss21 = 1u << 1;
inline constexpr uint32_t CssPropFlagList = 1u << 16;      // comma-separated lists
inline constexpr uint32_t CssPropFlagColour = 1u << 18;    // hex colours
inline constexpr uint32_t CssPropFlagString = 1u << 19;    // strings
inline constexpr uint32_t CssPropFlagFreeIdent = 1u << 20; // unknown identifiers are symbols

// Number classes, shared by property flags, unit flags and the number scan's mask.
inline constexpr uint32_t CssNumNegInteger = 1u << 21;
inline constexpr uint32_t CssNumPosInteger = 1u << 22;
inline constexpr uint32_t CssNumNegNumber = 1u << 23;
inline constexpr uint32_t CssNumPosNumber = 1u << 24;
inline constexpr uint32_t CssNumNegPercentage = 1u << 25;
inline constexpr uint32_t CssNumPosPercentage = 1u << 26;
inline constexpr uint32_t CssNumNegLength = 1u << 27;
inline constexpr uint32_t CssNumPosLength = 1u << 28;
inline constexpr uint32_t CssNumTime = 1u << 29;
inline constexpr uint32_t CssNumFrequency = 1u << 30;
inline constexpr uint32_t CssNumAngle = 1u << 31;

inline constexpr uint32_t CssSpecialFlagPagePseudo = 1u << 11;
inline constexpr uint32_t CssSpecialFlagAtRule = 1u << 12;
inline constexpr uint32_t CssSpecialFlagMedia = 1u << 13;
inline constexpr uint32_t CssSpecialFlagPseudo21 = 1u << 14;
inline constexpr uint32_t CssSpecialFlagPseudo1 = 1u << 15;

extern const char* const CssProps[CssPropCount];
extern const uint32_t CssPropData[CssPropCount];
extern const char* const CssVals[CssValCount];
// Per value: [0] CSS 1, [1] CSS 2.1: bit set of property IDs the value is valid
// for; bit 127 marks a function name (attr, counter, rect, rgb, url).
extern const uint32_t CssValSets[CssValCount][2][4];
extern const char* const CssSpecials[CssSpecialCount];
extern const uint32_t CssSpecialData[CssSpecialCount];

// Property and value lookups take the raw identifier: a backslash escapes the
// next byte (code 32 or more), which then counts as one character, so
// "c\olor" is the property color. Both ignore case.
int CssPropLookup(const char* p, size_t len);
int CssValLookup(const char* p, size_t len);
// Special words: the span as it stands (no escapes), ignoring case.
int CssSpecialLookup(const char* p, size_t len);

bool CssPropValid(int propId, unsigned cssVersion);
bool CssValValidFor(int valId, int propId, unsigned cssVersion); // false without a property
bool CssValIsFunction(int valId);

// ---------------------------------------------------------------- JavaScript

extern const char* const EsWords[EsWordCount];

int EsWordLookup(const char* p, size_t len); // ignores case; ID or -1

// ---------------------------------------------------------------- PHP
// phpVersion: 0 PHP 4, 1 PHP 5.

inline constexpr uint32_t PhpWordKindMask = 0xFu;
inline constexpr uint32_t PhpWordKindKeyword = 1u;
inline constexpr uint32_t PhpWordKindFunction = 8u;
inline constexpr uint32_t PhpWordFlagPhp4 = 1u << 16;
inline constexpr uint32_t PhpWordFlagPhp5 = 1u << 17;
inline constexpr int PhpWordFollowsShift = 30; // 0 nothing, 1 one name, 3 a list of names

extern const char* const PhpWords[PhpWordCount];
extern const uint32_t PhpWordData[PhpWordCount];

inline bool PhpWordValid(int id, unsigned phpVersion)
{
    return id >= 0 && id < PhpWordCount && phpVersion < 2
        && (PhpWordData[id] >> (16 + phpVersion) & 1u);
}

inline bool PhpWordIsKeyword(int id)
{
    return id >= 0 && id < PhpWordCount && (PhpWordData[id] & PhpWordKindMask) == PhpWordKindKeyword;
}

// Names-follow value of a keyword (0, 1 or 3), as the PHP lexer keeps it in range bits 18-19.
inline unsigned PhpWordFollows(int id)
{
    return id >= 0 && id < PhpWordCount ? PhpWordData[id] >> PhpWordFollowsShift : 0;
}

// Result of classifying an identifier: token kind 39 (keyword), 40 (function)
// or 38 (plain identifier, id -1), and the keyword's names-follow value.
struct PhpWordMatch {
    int id;
    uint8_t kind;
    uint8_t follows;
};

inline constexpr uint8_t PhpMatchKeyword = 39;
inline constexpr uint8_t PhpMatchFunction = 40;
inline constexpr uint8_t PhpMatchNone = 38;

// Ignores case; keywords win over the function of the same name.
PhpWordMatch PhpWordLookup(const char* p, size_t len, unsigned phpVersion);
// Whether the token is keyword (function) `id` and that word is valid in the version.
bool PhpKeywordComp(int id, const char* p, size_t len, unsigned phpVersion);
bool PhpFunctionComp(int id, const char* p, size_t len, unsigned phpVersion);

} // namespace kx::lexer
