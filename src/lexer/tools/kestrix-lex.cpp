// Developer tool: prints the tokens of a file as the lexer cuts them.

#include "lexer/tools/lexDump.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

using namespace kx::lexer;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: kestrix-lex --class html|xhtml|wml|xml|css|js|php|phpcli [--html-version N]\n"
                 "       [--wml-version N] [--css-version N] [--php-version N] [--short-open-tag 0|1]\n"
                 "       [--asp-tags 0|1] [--start-range 0xHHHHHHHH] FILE\n");
    return 2;
}

bool parseInt(const char* s, long lo, long hi, long& out)
{
    char* end = nullptr;
    out = std::strtol(s, &end, 0);
    return end && *end == '\0' && end != s && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv)
{
    dump::Options opt;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long v = 0;
        if (a == "--class" && hasValue) {
            opt.className = argv[++i];
        } else if (a == "--html-version" && hasValue && parseInt(argv[i + 1], 0, 5, v)) {
            opt.htmlVersion = static_cast<int>(v), ++i;
        } else if (a == "--wml-version" && hasValue && parseInt(argv[i + 1], 0, 2, v)) {
            opt.wmlVersion = static_cast<int>(v), ++i;
        } else if (a == "--css-version" && hasValue && parseInt(argv[i + 1], 0, 1, v)) {
            opt.cssVersion = static_cast<int>(v), ++i;
        } else if (a == "--php-version" && hasValue && parseInt(argv[i + 1], 0, 1, v)) {
            opt.phpVersion = static_cast<int>(v), ++i;
        } else if (a == "--short-open-tag" && hasValue && parseInt(argv[i + 1], 0, 1, v)) {
            opt.shortOpenTag = v != 0, ++i;
        } else if (a == "--asp-tags" && hasValue && parseInt(argv[i + 1], 0, 1, v)) {
            opt.aspTags = v != 0, ++i;
        } else if (a == "--start-range" && hasValue) {
            char* end = nullptr;
            const unsigned long r = std::strtoul(argv[++i], &end, 16);
            if (!end || *end != '\0' || r > 0xFFFFFFFFul)
                return usage();
            opt.startRange = static_cast<uint32_t>(r);
        } else if (!a.empty() && a[0] != '-' && !file) {
            file = argv[i];
        } else {
            return usage();
        }
    }
    if (!file)
        return usage();

    TWebLexEngine engine;
    auto h = dump::MakeHighlighter(opt, engine);
    if (!h) {
        std::fprintf(stderr, "kestrix-lex: unknown class '%s'\n", opt.className.c_str());
        return 2;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kestrix-lex: cannot read '%s'\n", file);
        return 1;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const auto lines = dump::SplitLines(dump::DecodeUtf8(bytes.str()));
    const uint32_t start = opt.startRange.value_or(h->ResetRangeValue());
    std::cout << dump::Format(dump::LexAll(*h, start, lines));
    return 0;
}
