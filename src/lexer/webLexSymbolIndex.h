#pragma once
// Symbol ID of a PHP operator in a few compares: the texts are at most three
// bytes, so each is packed with its length into one 32-bit key and looked up
// among the few symbols that share its first byte. Same answers as
// PhpSymbolId(), which compares against every text in turn.

#include "lexer/generated/webLexWordIds.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kx::lexer {

namespace symbolindex {

constexpr uint32_t Key(const char* p, uint32_t len)
{
    uint32_t k = len << 24;
    for (uint32_t i = 0; i < len; ++i)
        k |= uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return k;
}

struct Table {
    // Entries sorted by first byte; first[c]..first[c + 1] are those starting with c.
    std::array<uint8_t, 257> first{};
    std::array<uint32_t, PhpSymbolCount> keys{};
    std::array<int8_t, PhpSymbolCount> ids{};
};

constexpr Table Build()
{
    Table t;
    int n = 0;
    for (int c = 0; c < 256; ++c) {
        t.first[c] = static_cast<uint8_t>(n);
        for (int i = 0; i < PhpSymbolCount; ++i) {
            const std::string_view s = PhpSymbolTexts[i];
            if (static_cast<unsigned char>(s[0]) != c)
                continue;
            t.keys[n] = Key(s.data(), static_cast<uint32_t>(s.size()));
            t.ids[n] = static_cast<int8_t>(i);
            ++n;
        }
    }
    t.first[256] = static_cast<uint8_t>(n);
    return t;
}

inline constexpr Table kTable = Build();

}  // namespace symbolindex

constexpr int PhpSymbolIdOf(const char* p, uint32_t len)
{
    if (len == 0 || len > 3)
        return -1;
    const uint32_t key = symbolindex::Key(p, len);
    const unsigned c = static_cast<unsigned char>(p[0]);
    for (unsigned i = symbolindex::kTable.first[c]; i < symbolindex::kTable.first[c + 1]; ++i)
        if (symbolindex::kTable.keys[i] == key)
            return symbolindex::kTable.ids[i];
    return -1;
}

static_assert(PhpSymbolIdOf("<<=", 3) == PhpSymbolId("<<="));
static_assert(PhpSymbolIdOf("}", 1) == PhpSymbolId("}"));
static_assert(PhpSymbolIdOf("@", 1) == -1);

}  // namespace kx::lexer
