#pragma once

// The view of the lexer's PHP word table that the catalogue needs: word ids
// are indexes, names live as long as the program (items may point at them).

#include <cstdint>
#include <string_view>
#include <vector>

class TCodePhpWordTable {
public:
    static constexpr uint8_t PhpVersion4 = 1;   // bit 0
    static constexpr uint8_t PhpVersion5 = 2;   // bit 1

    virtual ~TCodePhpWordTable() = default;
    virtual int Count() const = 0;
    virtual std::string_view Name(int index) const = 0;
    virtual bool IsKeyword(int index) const = 0;
    virtual uint8_t Versions(int index) const = 0;   // PhpVersion4 | PhpVersion5
};

// A word table held in a vector; the names must outlive it.
class TCodeListWordTable : public TCodePhpWordTable {
public:
    struct Entry {
        std::string_view Name;
        bool IsKeyword = false;
        uint8_t Versions = PhpVersion4 | PhpVersion5;
    };
    TCodeListWordTable() = default;
    explicit TCodeListWordTable(std::vector<Entry> entries) : FEntries(std::move(entries)) {}

    int Count() const override { return int(FEntries.size()); }
    std::string_view Name(int index) const override { return FEntries[size_t(index)].Name; }
    bool IsKeyword(int index) const override { return FEntries[size_t(index)].IsKeyword; }
    uint8_t Versions(int index) const override { return FEntries[size_t(index)].Versions; }

private:
    std::vector<Entry> FEntries;
};

// The lexer's own PHP word table (the one the catalogue's word ids index).
const TCodePhpWordTable &LexerPhpWordTable();
