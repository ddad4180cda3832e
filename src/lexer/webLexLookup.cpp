/*
 * Forwards the lexer's word lookups to the generated tables; the static_asserts stop the build if
 * the fixed script, style and language ids or the tag flag bits no longer agree with those tables.
 */
#include "lexer/webLexLookup.h"

#include "lexer/webLexWords.h"

namespace kx::lexer::lookup {

static_assert(TagScript < MLTagCount && TagStyle < MLTagCount && AttrLanguage < MLAttrCount);
static_assert(TagFlagEmpty == MLTagFlagEmpty && TagFlagPI == MLTagFlagPI && TagFlagNonRendered == MLTagFlagNonRendered);

const uint32_t* UpperCaseTable() { return kx::lexer::UpperCaseTable; }
const uint32_t* SameCaseTable() { return kx::lexer::SameCaseTable; }

int MLTagFind(const char* p, uint32_t len, TWebLexMLDialect dialect, const uint32_t* compare)
{
    return MLTagLookup(p, len, dialect, compare);
}

uint32_t MLTagFlags(int tagId)
{
    // An id of -1, meaning no known tag, or any id past the table gets no flags.
    return tagId >= 0 && tagId < MLTagCount ? MLTagData[tagId] : 0;
}

int MLAttrFind(const char* p, uint32_t len, TWebLexMLDialect dialect, int tagId, const uint32_t* compare)
{
    return MLAttrLookup(p, len, dialect, tagId, compare);
}

int MLEntityFind(const char* p, uint32_t len, TWebLexMLDialect dialect)
{
    return MLEntityLookup(p, len, dialect);
}

int EsWordFind(const char* p, uint32_t len) { return EsWordLookup(p, len); }

}  // namespace kx::lexer::lookup
