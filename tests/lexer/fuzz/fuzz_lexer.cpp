// libFuzzer target: the first byte picks the highlighter class and options,
// the rest is the text. Any crash, sanitizer report, gap in a line's tokens
// or difference on restarting from a stored range aborts.

#include "lexCheck.h"

#include <cstdio>
#include <cstdlib>

using namespace kx::lexer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const classes[] = {"html", "xhtml", "wml", "xml", "css", "js", "php", "phpcli"};
    const uint8_t sel = data[0];
    dump::Options opt;
    // KX_FUZZ_CLASS pins the class, so that each class can get its own run.
    static const char* const pinned = std::getenv("KX_FUZZ_CLASS");
    opt.className = pinned ? pinned : classes[sel & 7];
    opt.shortOpenTag = (sel & 8) != 0;
    opt.aspTags = (sel & 16) != 0;
    if (sel & 32)
        opt.cssVersion = 0;
    if (sel & 64)
        opt.phpVersion = 0;
    if (sel & 128)
        opt.htmlVersion = 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto lines = dump::SplitLines(dump::DecodeUtf8(text));
    std::string failure;
    test::LexAndCheck(opt, lines, failure);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", opt.className.c_str(), failure.c_str());
        std::abort();
    }
    return 0;
}
