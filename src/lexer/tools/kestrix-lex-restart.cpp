// Developer tool: checks the restart property on many files. Each file is
// lexed whole; then every line is lexed again by a fresh highlighter on an
// engine of its own, from the range word the whole-file run stored for the
// line before, and must give the same tokens and end range. The tokens of
// every line must also cover it exactly.

#include "lexer/tools/lexDump.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace kx::lexer;

namespace {

// Returns 2 so main can return it directly as the exit status for bad arguments; status 1 is kept
// for differing lines.
int usage()
{
    std::fprintf(stderr,
                 "usage: kestrix-lex-restart --class html|xhtml|wml|xml|css|js|php|phpcli [kestrix-lex options]\n"
                 "       [--max-failures N] FILE...\n"
                 "Lexes every line of each file again from the stored range of the line before and\n"
                 "compares it with the whole-file run. Exit status 1 when any line differs.\n");
    return 2;
}

// Formats a range word as 0x and eight upper-case hex digits, for example 255 gives "0x000000FF";
// the ten characters and the terminator fit the 16-byte buffer.
std::string Hex(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

// Empty when the tokens cover the line without gaps, overlaps or empty tokens.
std::string TilingFault(const std::u16string& line, const dump::LineResult& r)
{
    // next is the 1-based column where the next token must begin: for "ab" cut as (col 1, len 1)
    // and (col 2, len 1) it goes 1, 2, 3, which equals the size plus one; an empty line with no
    // tokens passes because next stays 1.
    int next = 1;
    for (const dump::Token& t : r.tokens) {
        if (t.len <= 0)
            return "empty token at column " + std::to_string(t.col);
        if (t.col != next)
            return "gap or overlap at column " + std::to_string(t.col);
        next += t.len;
    }
    if (next != static_cast<int>(line.size()) + 1)
        return "tokens do not reach the line end";
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    dump::Options opt;
    long maxFailures = 20;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Handled before the generic "--" branch because ParseOption rejects unknown flags; a
        // non-numeric value gives 0, which prints no FAIL lines but still counts them.
        if (a == "--max-failures" && i + 1 < argc) {
            maxFailures = std::strtol(argv[++i], nullptr, 10);
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            // Every other "--" flag takes the next argument as its value; a missing or rejected
            // value ends with the usage text.
            if (i + 1 >= argc || !dump::ParseOption(a, argv[i + 1], opt))
                return usage();
            ++i;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty())
        return usage();

    // The fresh highlighters of the restart runs all use restartEngine, never wholeEngine, so
    // nothing the whole-file runs left in their engine reaches them; both engines live across all
    // files.
    TWebLexEngine wholeEngine;
    TWebLexEngine restartEngine;
    long linesChecked = 0;
    long failures = 0;
    long filesFailed = 0;
    for (const std::string& file : files) {
        auto whole = dump::MakeHighlighter(opt, wholeEngine);
        if (!whole) {
            std::fprintf(stderr, "kestrix-lex-restart: unknown class '%s'\n", opt.className.c_str());
            return 2;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kestrix-lex-restart: cannot read '%s'\n", file.c_str());
            return 2;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const auto lines = dump::SplitLines(dump::DecodeUtf8(bytes.str()));
        // An explicit --start-range wins; otherwise each file starts from the class's reset range.
        const uint32_t start = opt.startRange.value_or(whole->ResetRangeValue());
        const auto run = dump::LexAll(*whole, start, lines);

        bool fileFailed = false;
        uint32_t range = start;
        for (size_t i = 0; i < lines.size(); ++i) {
            // The restart comparison runs only on lines whose tokens tile correctly, so each line
            // reports at most one fault.
            std::string fault = TilingFault(lines[i], run[i]);
            if (fault.empty()) {
                // A new highlighter for each line, so the range word is the only state carried
                // into the restart.
                auto fresh = dump::MakeHighlighter(opt, restartEngine);
                const dump::LineResult again = dump::LexLine(*fresh, range, lines[i], static_cast<int>(i));
                if (!(again == run[i]))
                    fault = "lexed from " + Hex(range) + " differs:\n" + dump::Format({again}, static_cast<int>(i + 1)) +
                            "whole-file run:\n" + dump::Format({run[i]}, static_cast<int>(i + 1));
            }
            ++linesChecked;
            if (!fault.empty()) {
                ++failures;
                fileFailed = true;
                // maxFailures limits what is printed, not what is counted: the summary and exit
                // status still include every failing line.
                if (failures <= maxFailures)
                    std::printf("FAIL %s:%zu: %s\n", file.c_str(), i + 1, fault.c_str());
            }
            // The next restart starts from the whole-file run's end range, not the restart's, so
            // one differing line does not make all later lines differ.
            range = run[i].endRange;
        }
        filesFailed += fileFailed ? 1 : 0;
    }
    std::printf("class %s: files %zu, lines %ld, failing lines %ld, failing files %ld\n", opt.className.c_str(),
                files.size(), linesChecked, failures, filesFailed);
    return failures ? 1 : 0;
}
