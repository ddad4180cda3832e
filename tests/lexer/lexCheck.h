#pragma once
// Checks every lexer test applies to a run: tokens tile each line, and lexing
// any line again from its stored start range gives the same tokens and range.

#include "lexer/tools/lexDump.h"

#include <string>
#include <vector>

namespace kx::lexer::test {

// Empty when the tokens of every line cover it exactly, without gaps or empty tokens.
std::string CheckTiling(const std::vector<std::u16string>& lines, const std::vector<dump::LineResult>& run);

// Empty when every line, lexed alone by a fresh highlighter from the end range
// of the line before, reproduces the whole-file run.
std::string CheckRestart(const dump::Options& opt, uint32_t startRange, const std::vector<std::u16string>& lines,
                         const std::vector<dump::LineResult>& run);

// Lexes the lines with the options and applies both checks; returns the run.
std::vector<dump::LineResult> LexAndCheck(const dump::Options& opt, const std::vector<std::u16string>& lines,
                                          std::string& failure);

}  // namespace kx::lexer::test
