/*
 * Implements the two run checks: CheckTiling walks each line's tokens by 1-based column, and
 * CheckRestart lexes every line again with a new highlighter from the previous line's stored end
 * range. LexAndCheck builds the whole-file run from the options' start range or the class's reset
 * range, and runs the restart check only when tiling passed, so failure holds the first problem
 * found.
 */
#include "lexCheck.h"

namespace kx::lexer::test {

std::string CheckTiling(const std::vector<std::u16string>& lines, const std::vector<dump::LineResult>& run)
{
    if (lines.size() != run.size())
        return "line count differs";
    for (size_t i = 0; i < lines.size(); ++i) {
        // Columns start at 1; next is where the next token has to begin.
        int next = 1;
        for (const dump::Token& t : run[i].tokens) {
            if (t.len <= 0)
                return "empty token at line " + std::to_string(i + 1) + " column " + std::to_string(t.col);
            if (t.col != next)
                return "gap or overlap at line " + std::to_string(i + 1) + " column " + std::to_string(t.col);
            next += t.len;
        }
        // After the last token next must be one past the line's length; an empty line with no
        // tokens passes because next stays 1.
        if (next != static_cast<int>(lines[i].size()) + 1)
            return "tokens do not reach the end of line " + std::to_string(i + 1);
    }
    return {};
}

std::string CheckRestart(const dump::Options& opt, uint32_t startRange, const std::vector<std::u16string>& lines,
                         const std::vector<dump::LineResult>& run)
{
    TWebLexEngine engine;
    uint32_t range = startRange;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A new highlighter for each line, on one shared engine, so nothing carries over from
        // earlier lines except the range passed in.
        auto h = dump::MakeHighlighter(opt, engine);
        const dump::LineResult again = dump::LexLine(*h, range, lines[i], static_cast<int>(i));
        if (!(again == run[i])) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "0x%08X", range);
            return "line " + std::to_string(i + 1) + " lexed from " + buf + " differs:\n" +
                   dump::Format({again}, static_cast<int>(i + 1)) + "whole-file run:\n" +
                   dump::Format({run[i]}, static_cast<int>(i + 1));
        }
        // The next line starts from the whole-file run's end range, which equals the relexed one
        // whenever this line matched.
        range = run[i].endRange;
    }
    return {};
}

std::vector<dump::LineResult> LexAndCheck(const dump::Options& opt, const std::vector<std::u16string>& lines,
                                          std::string& failure)
{
    TWebLexEngine engine;
    auto h = dump::MakeHighlighter(opt, engine);
    // A startRange in the options overrides the class's reset range.
    const uint32_t start = opt.startRange.value_or(h->ResetRangeValue());
    auto run = dump::LexAll(*h, start, lines);
    failure = CheckTiling(lines, run);
    if (failure.empty())
        failure = CheckRestart(opt, start, lines, run);
    return run;
}

}  // namespace kx::lexer::test
