// Lexer core throughput, pathological inputs and allocations per token.
//
// Own flag (after Google Benchmark's): --corpus=DIR, a folder with PHP, CSS
// and JavaScript files (bench/run.sh passes Debian's WordPress package).
// Throughput is reported as bytes_per_second over the UTF-8 sources; every
// line is lexed from the previous line's end range, as an editor does.

#include "corpus.h"

#include "lexer/webLexHighlighter.h"
#include "lexer/webLexMatch.h"
#include "lexer/webLexWords.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

// Every allocation of the process is counted, so a benchmark can tell how
// many happened while it lexed.
namespace {
// Incremented by every operator new and new[] in the program; a benchmark reads it before and
// after a pass and takes the difference.
size_t g_allocations = 0;
}

// Replaces the global allocator so that allocations are counted; a zero-size request is passed to
// malloc as one byte, and a null result throws std::bad_alloc.
void* operator new(size_t n)
{
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Array new forwards to operator new, so it is counted too; every delete form, sized or not, hands
// the pointer to free.
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

using namespace kx::lexer;
using kxbench::Corpus;

namespace {

// Lexes every line of every file; returns the number of tokens.
size_t LexCorpus(TWebLexBase& h, const Corpus& c)
{
    size_t tokens = 0;
    for (const auto& file : c.files) {
        // Each file starts from the reset range, so lexer state does not carry from one file into
        // the next.
        uint32_t range = h.ResetRangeValue();
        for (size_t i = 0; i < file.size(); ++i) {
            h.SetRange(range);
            for (h.SetLine(file[i], static_cast<int>(i)); !h.GetEol(); h.Next())
                ++tokens;
            // The range after the last token of this line is the state the next line starts from.
            range = h.GetRange();
        }
    }
    return tokens;
}

void BM_Lex(benchmark::State& state, const Corpus* corpus, TWebLexClass cls)
{
    // engine is declared before h, so h is destroyed first, while the engine it was given is still
    // alive.
    TWebLexEngine engine;
    auto h = MakeWebLexHighlighter(cls);
    h->SetEngine(&engine);
    size_t tokens = 0;
    // Only the token count of the last pass is kept; every pass lexes the same corpus.
    for (auto _ : state)
        tokens = LexCorpus(*h, *corpus);
    // Throughput counts the UTF-8 source bytes, not the UTF-16 units lexed.
    state.SetBytesProcessed(int64_t(state.iterations() * corpus->bytes));
    state.counters["tokens"] = double(tokens);
    state.counters["MB"] = double(corpus->bytes) / 1e6;
}

// Allocations during one pass over the corpus, after a first pass has sized
// the highlighter's line buffers.
void BM_Allocations(benchmark::State& state, const Corpus* corpus, TWebLexClass cls)
{
    TWebLexEngine engine;
    auto h = MakeWebLexHighlighter(cls);
    h->SetEngine(&engine);
    LexCorpus(*h, *corpus);
    size_t allocations = 0, tokens = 0;
    for (auto _ : state) {
        // Only LexCorpus runs between the two reads, so the difference is the number of
        // allocations in one pass.
        const size_t before = g_allocations;
        tokens = LexCorpus(*h, *corpus);
        allocations = g_allocations - before;
    }
    state.counters["allocations"] = double(allocations);
    state.counters["tokens"] = double(tokens);
    // Guarded so an empty pass reports 0 instead of dividing by zero.
    state.counters["allocations_per_token"] = tokens ? double(allocations) / double(tokens) : 0.0;
}

// Identifiers that are no PHP word but share the hash and length of the
// words of the fullest bucket, so every lookup walks that whole bucket.
std::string BucketIdentifiers(size_t bytes)
{
    const WebLexWordTable& t = PhpWordTable;
    int best = 0;
    // Bucket h holds entries bucketStart[h] up to bucketStart[h + 1], so the table has maxHash + 2
    // starts; the strict comparison keeps the lowest hash on a tie.
    for (int h = 0; h <= t.maxHash; ++h)
        if (t.bucketStart[h + 1] - t.bucketStart[h] > t.bucketStart[best + 1] - t.bucketStart[best])
            best = h;
    // Counts the bucket's words by length and chooses the most common length, the shortest on a
    // tie, because the map is ordered and max_element returns the first maximum.
    std::map<int, int> lengths;
    for (int k = t.bucketStart[best]; k < t.bucketStart[best + 1]; ++k)
        ++lengths[t.lengths[t.bucketIds[k]]];
    const int len = std::max_element(lengths.begin(), lengths.end(),
                                     [](auto& a, auto& b) { return a.second < b.second; })->first;
    std::string seed;
    // seed is the first word in the bucket with that length.
    for (int k = t.bucketStart[best]; k < t.bucketStart[best + 1] && seed.empty(); ++k)
        if (t.lengths[t.bucketIds[k]] == len)
            seed = t.words[t.bucketIds[k]];
    // The hash is a sum of byte weights, so any reordering keeps it.
    std::string out = "<?php\n";
    std::string w = seed;
    uint32_t r = 7;
    size_t lineLength = 0;
    while (out.size() < bytes) {
        // Shuffles w in place, Fisher–Yates style, with its own multiply-and-add sequence; each
        // round permutes the previous result, so the letters and the length never change.
        for (size_t i = w.size() - 1; i > 0; --i) {
            r = r * 1103515245u + 12345u;
            std::swap(w[i], w[(r >> 8) % (i + 1)]);
        }
        // A candidate must start with a letter or underscore to lex as an identifier, and one that
        // happens to be a real PHP word is skipped.
        if (!(std::isalpha(static_cast<unsigned char>(w[0])) || w[0] == '_'))
            continue;
        if (PhpWordLookup(w.data(), w.size(), 1).id >= 0)
            continue;
        out += w;
        out += ' ';
        lineLength += w.size() + 1;
        // Lines are broken once they pass 100 characters, so the text does not become one long
        // line.
        if (lineLength > 100) {
            out += '\n';
            lineLength = 0;
        }
    }
    return out;
}

std::string LongLine(size_t bytes)
{
    std::string out = "<?php ";
    // No newline is ever added, so the whole text is one line of at least `bytes` bytes.
    while (out.size() < bytes)
        out += "$a = array(1, 'x', $b->c); if ($d) { echo \"v $e\"; } ";
    return out;
}

std::string Heredoc(int lines)
{
    std::string out = "<?php\n$x = <<<EOT\n";
    // Every body line sits inside the heredoc; with the four fixed lines, Heredoc(10000) gives
    // 10004 lines.
    for (int i = 0; i < lines; ++i)
        out += "Text of line " + std::to_string(i) + " with $var and {$arr['key']} and \\n escapes\n";
    out += "EOT;\necho $x;\n";
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    // Initialize runs first and removes the flags Google Benchmark knows from argv, so the loop
    // sees only the rest; the last --corpus given wins.
    benchmark::Initialize(&argc, argv);
    std::string root;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--corpus=", 9) == 0)
            root = argv[i] + 9;
    if (root.empty()) {
        std::fprintf(stderr, "usage: kx_bench_lexer [benchmark flags] --corpus=DIR\n");
        return 2;
    }

    // Static, so the pointers passed to RegisterBenchmark stay valid for the whole run.
    static Corpus php = kxbench::LoadCorpus(kxbench::FindFiles(root, {".php"}));
    static Corpus css = kxbench::LoadCorpus(kxbench::FindFiles(root, {".css"}));
    static Corpus js = kxbench::LoadCorpus(kxbench::FindFiles(root, {".js"}));
    // Only an empty PHP set ends the program, with exit status 1.
    if (php.files.empty()) {
        std::fprintf(stderr, "kx_bench_lexer: no PHP files under %s\n", root.c_str());
        return 1;
    }
    static Corpus genCss, genJs, genHtml, longLine, heredoc, bucket, html1, html10;
    // 4 << 20 is 4 MiB; the generators overshoot slightly, and AddText records the real size.
    kxbench::AddText(genCss, kxbench::GeneratedCss(4 << 20));
    kxbench::AddText(genJs, kxbench::GeneratedJs(4 << 20));
    kxbench::AddText(genHtml, kxbench::GeneratedHtml(4 << 20));
    kxbench::AddText(longLine, LongLine(2 << 20));
    kxbench::AddText(heredoc, Heredoc(10000));
    kxbench::AddText(bucket, BucketIdentifiers(2 << 20));
    // 1,000,000 and 10,000,000 bytes, ten times apart, so the times of the two linear runs can be
    // compared.
    kxbench::AddText(html1, kxbench::GeneratedHtml(1000000));
    kxbench::AddText(html10, kxbench::GeneratedHtml(10000000));

    struct Run {
        const char* name;
        const Corpus* corpus;
        TWebLexClass cls;
    };
    const Run runs[] = {
        {"core/wordpress_php_as_html", &php, TWebLexClass::Html},
        {"core/wordpress_php_as_php", &php, TWebLexClass::PhpCli},
        {"core/wordpress_css", &css, TWebLexClass::Css},
        {"core/wordpress_js", &js, TWebLexClass::Es},
        {"core/generated_css", &genCss, TWebLexClass::Css},
        {"core/generated_js", &genJs, TWebLexClass::Es},
        {"core/generated_html", &genHtml, TWebLexClass::Html},
        {"pathological/long_line_2mb", &longLine, TWebLexClass::Html},
        {"pathological/heredoc_10000_lines", &heredoc, TWebLexClass::PhpCli},
        {"pathological/largest_hash_bucket", &bucket, TWebLexClass::PhpCli},
        {"linear/generated_html_1mb", &html1, TWebLexClass::Html},
        {"linear/generated_html_10mb", &html10, TWebLexClass::Html},
    };
    // A run whose corpus has no files, such as a folder without CSS or JS, is not registered.
    for (const Run& r : runs)
        if (!r.corpus->files.empty())
            benchmark::RegisterBenchmark(r.name, BM_Lex, r.corpus, r.cls)->Unit(benchmark::kMillisecond);
    // One iteration each, because the counters describe a single pass that further iterations
    // would only repeat.
    benchmark::RegisterBenchmark("allocations/wordpress_php_as_html", BM_Allocations, &php, TWebLexClass::Html)
        ->Iterations(1);
    benchmark::RegisterBenchmark("allocations/generated_css", BM_Allocations, &genCss, TWebLexClass::Css)
        ->Iterations(1);
    benchmark::RegisterBenchmark("allocations/generated_js", BM_Allocations, &genJs, TWebLexClass::Es)
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
