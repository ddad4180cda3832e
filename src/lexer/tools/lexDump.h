#pragma once
// Token dumps for kestrix-lex and the lexer tests: one text format that golden
// files store and the restart checks compare.

#include "lexer/webLexHighlighter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::lexer::dump {

struct Options {
    std::string className = "html";  // html xhtml wml xml css js php phpcli
    std::optional<int> htmlVersion;
    std::optional<int> wmlVersion;
    std::optional<int> cssVersion;
    std::optional<int> phpVersion;
    std::optional<bool> shortOpenTag;
    std::optional<bool> aspTags;
    std::optional<uint32_t> startRange;
};

// Applies one "--flag value" option of kestrix-lex; false for an unknown flag or a bad value.
bool ParseOption(const std::string& flag, const std::string& value, Options& opt);

// Makes the highlighter of a class name (nullptr for an unknown name) with the options applied.
std::unique_ptr<TWebLexBase> MakeHighlighter(const Options& opt, TWebLexEngine& engine);

// UTF-8 (invalid bytes taken as Latin-1) to UTF-16.
std::u16string DecodeUtf8(std::string_view bytes);
std::string EncodeUtf8(std::u16string_view text);
// Splits at CR LF, LF or CR; a final line break does not start another line.
std::vector<std::u16string> SplitLines(std::u16string_view text);

struct Token {
    int line = 0;       // 1-based
    int col = 0;        // 1-based, in UTF-16 units
    int kind = 0;
    int len = 0;
    std::u16string text;
    std::optional<int> id;
    bool operator==(const Token&) const = default;
};

struct LineResult {
    std::vector<Token> tokens;
    uint32_t endRange = 0;
    bool operator==(const LineResult&) const = default;
};

// Lexes one line from a start range.
LineResult LexLine(TWebLexBase& h, uint32_t startRange, std::u16string_view line, int lineNumber);
// Lexes all lines, each from the previous line's end range.
std::vector<LineResult> LexAll(TWebLexBase& h, uint32_t startRange, const std::vector<std::u16string>& lines);

std::string Format(const std::vector<LineResult>& result, int firstLine = 1);

}  // namespace kx::lexer::dump
