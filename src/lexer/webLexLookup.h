#pragma once
// The word lookups the lexer core needs, over the generated word tables.
// None of them allocates.

#include "lexer/webLexTypes.h"

#include <cstdint>

namespace kx::lexer::lookup {

constexpr int TagScript = 79;
constexpr int TagStyle = 86;
constexpr int AttrLanguage = 67;

constexpr uint32_t TagFlagPI = 1u << 29;
constexpr uint32_t TagFlagNonRendered = 1u << 30;
constexpr uint32_t TagFlagEmpty = 1u << 31;

const uint32_t* UpperCaseTable();
const uint32_t* SameCaseTable();

int MLTagFind(const char* p, uint32_t len, TWebLexMLDialect dialect, const uint32_t* compare);
uint32_t MLTagFlags(int tagId);
int MLAttrFind(const char* p, uint32_t len, TWebLexMLDialect dialect, int tagId, const uint32_t* compare);
int MLEntityFind(const char* p, uint32_t len, TWebLexMLDialect dialect);
int EsWordFind(const char* p, uint32_t len);

}  // namespace kx::lexer::lookup
