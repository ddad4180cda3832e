// Developer tool: prints the tokens of a file as the lexer cuts them.

#include "lexer/tools/lexDump.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace kx::lexer;

namespace {

// Replaces the contents of lines; on a read failure it prints the message and leaves lines as they
// were.
bool ReadLines(const char* file, std::vector<std::u16string>& lines)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kestrix-lex: cannot read '%s'\n", file);
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    lines = dump::SplitLines(dump::DecodeUtf8(bytes.str()));
    return true;
}

// Returns 2, the exit status main passes on for bad arguments.
int usage()
{
    std::fprintf(stderr,
                 "usage: kestrix-lex --class html|xhtml|wml|xml|css|js|php|phpcli [--html-version N]\n"
                 "       [--wml-version N] [--css-version N] [--php-version N] [--short-open-tag 0|1]\n"
                 "       [--asp-tags 0|1] [--start-range 0xHHHHHHHH [--prelex WHOLE_FILE]] FILE\n"
                 "--prelex lexes WHOLE_FILE first, unprinted, so that the heredoc delimiters it names\n"
                 "get the ids that a whole-file run gives them (such ids in a range word are only\n"
                 "meaningful within the process that made them).\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    dump::Options opt;
    const char* file = nullptr;
    const char* prelexFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Checked before the generic "--" branch, which would hand the flag to ParseOption and
        // reject it.
        if (a == "--prelex" && i + 1 < argc) {
            prelexFile = argv[++i];
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            if (i + 1 >= argc || !dump::ParseOption(a, argv[i + 1], opt))
                return usage();
            ++i;
        } else if (!file) {
            file = argv[i];
        } else {
            return usage();
        }
    }
    if (!file)
        return usage();

    TWebLexEngine engine;
    // One highlighter and one engine serve both the prelex run and the printed run, so whatever
    // the first run leaves in them is seen by the second.
    auto h = dump::MakeHighlighter(opt, engine);
    if (!h) {
        std::fprintf(stderr, "kestrix-lex: unknown class '%s'\n", opt.className.c_str());
        return 2;
    }
    std::vector<std::u16string> lines;
    if (prelexFile) {
        if (!ReadLines(prelexFile, lines))
            return 1;
        // The result is discarded: the run matters only for what it leaves in h and the engine,
        // such as the heredoc ids named in the usage text.
        dump::LexAll(*h, h->ResetRangeValue(), lines);
    }
    // Overwrites the prelex lines with those of the file to print.
    if (!ReadLines(file, lines))
        return 1;
    // An explicit --start-range wins over the class's reset range.
    const uint32_t start = opt.startRange.value_or(h->ResetRangeValue());
    std::cout << dump::Format(dump::LexAll(*h, start, lines));
    return 0;
}
