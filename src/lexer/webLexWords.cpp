#include "lexer/webLexWords.h"

#include <array>

namespace kx::lexer {

namespace {

inline uint8_t byteAt(const char* p, size_t i)
{
    return static_cast<uint8_t>(p[i]);
}

// The hash, or maxHash + 1 as soon as the sum passes maxHash: weights never
// shrink it, and a huge token must not cost more than the few bytes it takes
// to get there.
inline int boundedHash(const char* p, size_t len, int maxHash)
{
    int h = 0;
    for (size_t i = 0; i < len; ++i) {
        h += HashWeights[byteAt(p, i)];
        if (h > maxHash)
            return maxHash + 1;
    }
    return h;
}

inline bool sameBytes(const char* word, const char* p, size_t len, const uint32_t* compare)
{
    for (size_t i = 0; i < len; ++i)
        if (compare[static_cast<uint8_t>(word[i])] != compare[byteAt(p, i)])
            return false;
    return true;
}

// Walks the bucket of the token's hash; `accept` is the table's validity test
// and `equal` its byte compare (called only for candidates of the right length).
template <typename Accept, typename Equal>
int lookup(const WebLexWordTable& table, const char* p, size_t len, size_t effectiveLen,
           Accept accept, Equal equal)
{
    if (effectiveLen == 0 || effectiveLen > 255)
        return -1;
    const int h = boundedHash(p, len, table.maxHash);
    if (h > table.maxHash)
        return -1;
    for (int k = table.bucketStart[h]; k < table.bucketStart[h + 1]; ++k) {
        const int id = table.bucketIds[k];
        // The length byte rejects most of a bucket; test it before the
        // table's validity test, which reads a second array.
        if (table.lengths[id] != effectiveLen || !accept(id))
            continue;
        if (equal(table.words[id]))
            return id;
    }
    return -1;
}

int plainLookup(const WebLexWordTable& table, const char* p, size_t len, const uint32_t* compare)
{
    return lookup(table, p, len, len, [](int) { return true; },
                  [&](const char* w) { return sameBytes(w, p, len, compare); });
}

// A backslash followed by a byte of code 32 or more stands for that byte.
inline bool isCssEscape(const char* p, size_t len, size_t i)
{
    return p[i] == '\\' && i + 1 < len && byteAt(p, i + 1) >= 32;
}

// Characters counted with each escape as one; stops early past the longest word.
size_t cssEffectiveLength(const char* p, size_t len)
{
    size_t n = 0;
    for (size_t i = 0; i < len && n <= 255; ++i, ++n)
        if (isCssEscape(p, len, i))
            ++i;
    return n;
}

bool cssEscapedEqual(const char* word, const char* p, size_t len)
{
    size_t j = 0;
    for (size_t i = 0; i < len; ++i, ++j) {
        if (isCssEscape(p, len, i))
            ++i;
        if (UpperCaseTable[static_cast<uint8_t>(word[j])] != UpperCaseTable[byteAt(p, i)])
            return false;
    }
    return true;
}

int cssEscapedLookup(const WebLexWordTable& table, const char* p, size_t len)
{
    return lookup(table, p, len, cssEffectiveLength(p, len), [](int) { return true; },
                  [&](const char* w) { return cssEscapedEqual(w, p, len); });
}

inline bool inSet(const uint32_t* set, int bit)
{
    return set[bit >> 5] >> (bit & 31) & 1u;
}

inline bool phpWordIs(int id, uint32_t kind, const char* p, size_t len, unsigned phpVersion)
{
    return (PhpWordData[id] & PhpWordKindMask) == kind && PhpWordValid(id, phpVersion)
        && PhpWordTable.lengths[id] == len && sameBytes(PhpWords[id], p, len, UpperCaseTable);
}

} // namespace

const uint32_t* MLCompareTable(unsigned dialect)
{
    return dialect <= 2 ? UpperCaseTable : SameCaseTable;
}

unsigned WebLexHash(const char* p, size_t len)
{
    unsigned h = 0;
    for (size_t i = 0; i < len; ++i)
        h += HashWeights[byteAt(p, i)];
    return h;
}

int MLTagLookup(const char* p, size_t len, unsigned dialect, const uint32_t* compare)
{
    if (dialect >= 9)
        return -1;
    return lookup(MLTagTable, p, len, len, [dialect](int id) { return MLTagData[id] >> dialect & 1u; },
                  [&](const char* w) { return sameBytes(w, p, len, compare); });
}

bool MLAttrDefined(int attrId, unsigned dialect, int tagId)
{
    return attrId >= 0 && attrId < MLAttrCount && dialect < 9 && tagId >= 0 && tagId < MLTagCount
        && inSet(MLAttrSets[attrId][dialect], tagId);
}

int MLAttrLookup(const char* p, size_t len, unsigned dialect, int tagId, const uint32_t* compare)
{
    if (dialect >= 9 || tagId < 0 || tagId >= MLTagCount)
        return -1;
    return lookup(MLAttrTable, p, len, len,
                  [dialect, tagId](int id) { return inSet(MLAttrSets[id][dialect], tagId); },
                  [&](const char* w) { return sameBytes(w, p, len, compare); });
}

int MLEntityLookup(const char* p, size_t len, unsigned dialect)
{
    if (dialect >= 9)
        return -1;
    return lookup(MLEntityTable, p, len, len, [dialect](int id) { return MLEntityData[id] >> dialect & 1u; },
                  [&](const char* w) { return sameBytes(w, p, len, SameCaseTable); });
}

int CssPropLookup(const char* p, size_t len)
{
    return cssEscapedLookup(CssPropTable, p, len);
}

int CssValLookup(const char* p, size_t len)
{
    return cssEscapedLookup(CssValTable, p, len);
}

int CssSpecialLookup(const char* p, size_t len)
{
    return plainLookup(CssSpecialTable, p, len, UpperCaseTable);
}

bool CssPropValid(int propId, unsigned cssVersion)
{
    return propId >= 0 && propId < CssPropCount && cssVersion < 2 && (CssPropData[propId] >> cssVersion & 1u);
}

bool CssValValidFor(int valId, int propId, unsigned cssVersion)
{
    return valId >= 0 && valId < CssValCount && propId >= 0 && propId < CssPropCount && cssVersion < 2
        && inSet(CssValSets[valId][cssVersion], propId);
}

bool CssValIsFunction(int valId)
{
    return valId >= 0 && valId < CssValCount && inSet(CssValSets[valId][1], 127);
}

int EsWordLookup(const char* p, size_t len)
{
    return plainLookup(EsWordTable, p, len, UpperCaseTable);
}

namespace {

// The PHP table's buckets hold thousands of functions, so a walk over a whole
// bucket dominates identifier lookup. This copy of the bucket lists is sorted
// by word length (stably, so words of one length keep the table's order and
// keywords still come first); a lookup then visits only the words of the
// token's length. Built once, without heap memory.
struct PhpBucketsByLength {
    std::array<uint16_t, PhpWordCount> ids{};
    bool usable = false;

    PhpBucketsByLength()
    {
        const WebLexWordTable& t = PhpWordTable;
        if (t.count != PhpWordCount || t.bucketStart[t.maxHash + 1] != PhpWordCount)
            return;
        for (int h = 0; h <= t.maxHash; ++h) {
            const int b = t.bucketStart[h];
            const int e = t.bucketStart[h + 1];
            // Insertion sort: stable, and the buckets are short.
            for (int k = b; k < e; ++k) {
                const uint16_t id = t.bucketIds[k];
                int j = k;
                while (j > b && t.lengths[ids[j - 1]] > t.lengths[id]) {
                    ids[j] = ids[j - 1];
                    --j;
                }
                ids[j] = id;
            }
        }
        usable = true;
    }
};

const PhpBucketsByLength& phpBucketsByLength()
{
    static const PhpBucketsByLength buckets;
    return buckets;
}

template <typename Accept, typename Equal>
int phpLookup(const char* p, size_t len, Accept accept, Equal equal)
{
    const PhpBucketsByLength& s = phpBucketsByLength();
    const WebLexWordTable& t = PhpWordTable;
    if (!s.usable)
        return lookup(t, p, len, len, accept, equal);
    if (len == 0 || len > 255)
        return -1;
    const int h = boundedHash(p, len, t.maxHash);
    if (h > t.maxHash)
        return -1;
    int lo = t.bucketStart[h];
    int hi = t.bucketStart[h + 1];
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (t.lengths[s.ids[mid]] < len)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (int k = lo, e = t.bucketStart[h + 1]; k < e && t.lengths[s.ids[k]] == len; ++k) {
        const int id = s.ids[k];
        if (accept(id) && equal(t.words[id]))
            return id;
    }
    return -1;
}

}  // namespace

PhpWordMatch PhpWordLookup(const char* p, size_t len, unsigned phpVersion)
{
    // Keywords have the lower IDs, so ascending order tries them first.
    const int id = phpLookup(p, len, [phpVersion](int id) { return PhpWordValid(id, phpVersion); },
                             [&](const char* w) { return sameBytes(w, p, len, UpperCaseTable); });
    if (id < 0)
        return {-1, PhpMatchNone, 0};
    if (PhpWordIsKeyword(id))
        return {id, PhpMatchKeyword, static_cast<uint8_t>(PhpWordFollows(id))};
    return {id, PhpMatchFunction, 0};
}

bool PhpKeywordComp(int id, const char* p, size_t len, unsigned phpVersion)
{
    return id >= 0 && id < PhpWordCount && phpWordIs(id, PhpWordKindKeyword, p, len, phpVersion);
}

bool PhpFunctionComp(int id, const char* p, size_t len, unsigned phpVersion)
{
    return id >= 0 && id < PhpWordCount && phpWordIs(id, PhpWordKindFunction, p, len, phpVersion);
}

} // namespace kx::lexer
