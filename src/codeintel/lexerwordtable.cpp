/*
 * Adapts the lexer's constant PHP word arrays to TCodePhpWordTable, and LexerPhpWordTable hands
 * out one shared instance.
 */
#include "codeintel/phpwordtable.h"

#include "lexer/webLexWords.h"

namespace {

// The lexer's table is constant data, so its names outlive every item.
class TCodeLexerWordTable final : public TCodePhpWordTable {
public:
    int Count() const override { return kx::lexer::PhpWordCount; }
    std::string_view Name(int index) const override
    {
        // Each name is built from a pointer and a length, so it need not end in a null character.
        return {kx::lexer::PhpWordTable.words[index], kx::lexer::PhpWordTable.lengths[index]};
    }
    bool IsKeyword(int index) const override { return kx::lexer::PhpWordIsKeyword(index); }
    uint8_t Versions(int index) const override
    {
        const uint32_t data = kx::lexer::PhpWordData[index];
        // Maps the lexer's PHP 4 and PHP 5 flags onto the table's version bits; a word with
        // neither flag yields 0.
        return uint8_t(((data & kx::lexer::PhpWordFlagPhp4) ? PhpVersion4 : 0)
                       | ((data & kx::lexer::PhpWordFlagPhp5) ? PhpVersion5 : 0));
    }
};

} // namespace

const TCodePhpWordTable &LexerPhpWordTable()
{
    // Built once, on the first call, and shared by every caller afterwards.
    static const TCodeLexerWordTable table;
    return table;
}
