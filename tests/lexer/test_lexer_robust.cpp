// Bad and large input: generated text, very long lines, unterminated
// constructs and the web files installed on this machine. Every run must
// tile its lines and restart from any line's stored range.

#include "lexCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace kx::lexer;

namespace {

// Runs the lexer over random fragment soup, a huge single line, unterminated constructs and web
// files found on disk, for each highlighter class named in kClasses. Most tests build
// dump::Options for one class, pass the lines to test::LexAndCheck and expect the returned failure
// text to be empty. Random text comes from fixed seeds, so a failing round repeats exactly. The
// thread test compares each thread's formatted runs against a single-threaded baseline by position
// modulo the class count, so both loops must walk kClasses in the same order.
const char* const kClasses[] = {"html", "xhtml", "wml", "xml", "css", "js", "php", "phpcli"};

// Only the class name is set; every other option keeps its default, so only AnyStartRangeIsSafe
// supplies a start range.
dump::Options OptionsFor(const std::string& cls)
{
    dump::Options o;
    o.className = cls;
    return o;
}

// Fragments that steer the lexer through every language and range, glued at random.
const char* const kFragments[] = {
    "<", ">", "</", "/>", "<?", "?>", "<?php ", "<?=", "<%", "%>", "<!--", "-->", "--", "<!DOCTYPE ",
    "<![CDATA[", "]]>", "<script>", "<script language=\"php\">", "<script language=php>", "</script>",
    "</SCRIPT>", "<style>", "</style>", "</STYLE>", "<div class=\"a\">", "<br/>", "<br />", "<?xml ",
    "&amp;", "&#x1F;", "&#;", "&", "\"", "'", "`", "=", " ", "\t", "\\", "/*", "*/", "//", "#", "{", "}",
    "(", ")", "[", "]", ";", ":", ",", ".", "@import ", "@media ", "@page ", "@charset ", "url(", "rgb(",
    "rect(", "attr(", "!important", "color", "width", "12px", "1.5", "-3em", "#fff", "0x1F", "1e+",
    "<<<EOT", "EOT;", "EOT", "$a", "$", "->", "::", "{$a['k']}", "${x}", "\\n", "/**", " * @param ", "{@link ",
    "function", "class", "extends", "echo", "TRUE", "a", "Z9", "_", "\xE9", "\x01", "\x7F", "%",
};

// Each line glues together 0 to 24 fragments picked uniformly, so a count of 0 makes an empty line
// part of the corpus. Fragments like "\xE9" are followed only by ASCII, so DecodeUtf8 also sees
// bytes that are not valid UTF-8.
std::vector<std::u16string> Generate(std::mt19937& rng, int lines)
{
    std::uniform_int_distribution<size_t> pick(0, std::size(kFragments) - 1);
    std::uniform_int_distribution<int> count(0, 24);
    std::vector<std::u16string> out;
    for (int i = 0; i < lines; ++i) {
        std::string line;
        for (int n = count(rng); n > 0; --n)
            line += kFragments[pick(rng)];
        out.push_back(dump::DecodeUtf8(line));
    }
    return out;
}

// 60 rounds times 8 classes gives 480 checks. The generator keeps advancing, so every round lexes
// new text, and all classes in one round share the same 40 lines.
TEST(LexerRobust, GeneratedCorpusTilesAndRestarts)
{
    std::mt19937 rng(20070516);
    for (int round = 0; round < 60; ++round) {
        const auto lines = Generate(rng, 40);
        for (const char* cls : kClasses) {
            std::string failure;
            test::LexAndCheck(OptionsFor(cls), lines, failure);
            ASSERT_EQ(failure, "") << cls << ", round " << round;
        }
    }
}

TEST(LexerRobust, ThreadsWithTheirOwnEnginesLexAlike)
{
    // Nothing but the engine and the highlighters may hold lexing state:
    // every thread that lexes the same text gets the same tokens.
    std::mt19937 rng(99);
    // One 200-line corpus that every thread only reads.
    const auto lines = Generate(rng, 200);
    std::vector<std::string> expected;
    for (const char* cls : kClasses) {
        TWebLexEngine engine;
        auto h = dump::MakeHighlighter(OptionsFor(cls), engine);
        // The baseline holds one formatted run per class, in kClasses order.
        expected.push_back(dump::Format(dump::LexAll(*h, h->ResetRangeValue(), lines)));
    }
    // Four threads, each writing only to its own vector, so no result is shared while they run.
    std::vector<std::vector<std::string>> got(4);
    std::vector<std::thread> threads;
    for (auto& out : got)
        threads.emplace_back([&lines, &out] {
            // Each thread appends 5 rounds times 8 classes, which is 40 entries in kClasses order.
            // For example, entry 13 is round 1 of class 5, "js", and it is compared with
            // expected[13 % 8].
            for (int round = 0; round < 5; ++round)
                for (const char* cls : kClasses) {
                    TWebLexEngine engine;
                    auto h = dump::MakeHighlighter(OptionsFor(cls), engine);
                    out.push_back(dump::Format(dump::LexAll(*h, h->ResetRangeValue(), lines)));
                }
        });
    // All threads are joined before any result is read.
    for (auto& t : threads)
        t.join();
    for (const auto& out : got)
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], expected[i % std::size(kClasses)]);
}

TEST(LexerRobust, AnyStartRangeIsSafe)
{
    // Range words this lexer never writes must still give tiled lines.
    std::mt19937 rng(7);
    const auto lines = Generate(rng, 30);
    for (const char* cls : kClasses) {
        for (int i = 0; i < 50; ++i) {
            dump::Options o = OptionsFor(cls);
            // The start range is an arbitrary 32-bit value. It goes into the options for the
            // highlighter and is also passed to LexAll as the first line's range.
            o.startRange = static_cast<uint32_t>(rng());
            TWebLexEngine engine;
            auto h = dump::MakeHighlighter(o, engine);
            const auto run = dump::LexAll(*h, *o.startRange, lines);
            // Only tiling is checked here, not the full LexAndCheck.
            ASSERT_EQ(test::CheckTiling(lines, run), "") << cls;
        }
    }
}

TEST(LexerRobust, TwoMegabyteLine)
{
    std::string text;
    // The pattern is appended until the text reaches 2 MiB (2,097,152 bytes), so the line
    // overshoots by less than one pattern.
    while (text.size() < 2 * 1024 * 1024)
        text += "<a href=\"x\">t &amp; u</a> var x = 1; p { color: red } ";
    // The tail opens a comment, two quotes and a block comment that never close, so the line ends
    // inside an open construct.
    text += "<!-- never closed \"' /* ";
    const std::vector<std::u16string> lines = {dump::DecodeUtf8(text)};
    for (const char* cls : kClasses) {
        std::string failure;
        test::LexAndCheck(OptionsFor(cls), lines, failure);
        EXPECT_EQ(failure, "") << cls;
    }
}

TEST(LexerRobust, UnterminatedConstructsEndTheirLineAndGoOn)
{
    // Each line leaves a construct open for the next line to continue from its stored range. The
    // heredoc spans "<<<EOT", "body" and "EOT;", "?><a" leaves PHP, and the last line is empty.
    const std::vector<std::u16string> lines = {
        u"<!-- comment", u"<div title=\"open", u"<!DOCTYPE html PUBLIC \"cut", u"<![CDATA[ x",
        u"<script>var s = \"open", u"/* block", u"</script><style>p { content: \"open", u"/* c",
        u"</style><?php $s = \"open", u"/* c", u"<<<EOT", u"body", u"EOT;", u"?><a", u"",
    };
    for (const char* cls : kClasses) {
        std::string failure;
        test::LexAndCheck(OptionsFor(cls), lines, failure);
        EXPECT_EQ(failure, "") << cls;
    }
}

// Pages, style sheets and scripts that Debian packages install.
std::vector<fs::path> SystemWebFiles()
{
    std::vector<fs::path> out;
    // Roots missing on this machine are skipped. The error_code overloads keep the walk from
    // throwing.
    const char* const roots[] = {"/usr/share/doc", "/usr/share/javascript", "/usr/share/gitweb", "/usr/share/php",
                                 "/usr/lib/python3/dist-packages"};
    for (const char* root : roots) {
        std::error_code ec;
        if (!fs::exists(root, ec))
            continue;
        // The 400-file cap counts across all roots, not per root. Any iteration error ends the
        // walk of the current root.
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator() && out.size() < 400; it.increment(ec)) {
            if (ec)
                break;
            const auto ext = it->path().extension().string();
            // Extensions are matched case-sensitively. On error, is_regular_file gives false and
            // file_size gives the largest value, so a failed query leaves the file out, as does a
            // size of 512 KiB or more.
            if ((ext == ".html" || ext == ".htm" || ext == ".css" || ext == ".js" || ext == ".php" ||
                 ext == ".xml") &&
                it->is_regular_file(ec) && it->file_size(ec) < 512 * 1024)
                out.push_back(it->path());
        }
    }
    return out;
}

TEST(LexerRobust, InstalledWebFilesRestart)
{
    const auto files = SystemWebFiles();
    // The test is skipped rather than passed when no file qualifies.
    if (files.empty())
        GTEST_SKIP() << "no web files installed";
    for (const fs::path& f : files) {
        // The file is read in binary mode so its bytes reach DecodeUtf8 unchanged before
        // SplitLines divides them.
        std::ifstream in(f, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        const auto lines = dump::SplitLines(dump::DecodeUtf8(s.str()));
        const std::string ext = f.extension().string();
        // The extension picks the class: .php lexes as phpcli, while .html and .htm fall through
        // to html.
        const std::string cls = ext == ".css" ? "css" : ext == ".js" ? "js" : ext == ".php" ? "phpcli"
                              : ext == ".xml" ? "xml" : "html";
        std::string failure;
        test::LexAndCheck(OptionsFor(cls), lines, failure);
        EXPECT_EQ(failure, "") << f;
    }
}

}  // namespace
