// The PHP beautifier over a whole tree of PHP files, with its default options.
//
//   kx_bench_beautifier --tree=DIR --out=DIR [--settings] [--check-only] [benchmark flags]
//
// First a checking pass (not timed): every *.php file under DIR (symbolic
// links not followed) is formatted; a formatted file is written under --out
// and formatted once more to see whether that changes anything. The pass
// writes to --out:
//   summary.txt   "files N", "bytes N", "formatted N", "refused_by_token_check N",
//                 "unclosed_php_block N" (a mixed file ending inside PHP is left
//                 alone), "changed_by_second_run N"
//   reasons.txt   one line per reason a file was not formatted: count, reason
//   pairs.txt     input path TAB output path of each formatted file (for php -l)
// Then format/tree times formatting the whole tree held in memory (the
// token check included); counters: files, bytes.
// --settings starts from the defaults of the editor's settings instead of
// the beautifier's own; --check-only skips the timing.

#include "codeintel/codeformat.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

std::string g_tree;
std::string g_out;
bool g_settings = false;
bool g_checkOnly = false;

struct TSource {
    std::string Path;
    std::u16string Text;
    size_t Bytes = 0;
};

std::vector<TSource> g_sources;
size_t g_bytes = 0;

std::vector<std::string> PhpFiles(const std::string &root)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         it != end; it.increment(ec)) {
        if (ec)
            break;
        if (it->is_regular_file(ec) && !it->is_symlink(ec) && it->path().extension() == ".php")
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void LoadSources()
{
    for (const std::string &path : PhpFiles(g_tree)) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
        g_sources.push_back({path, text.toStdU16String(), size_t(bytes.size())});
        g_bytes += size_t(bytes.size());
    }
}

TCodeFormatOptions StartOptions()
{
    return g_settings ? TCodeBeautifierData::DefaultOptions() : TCodeFormatOptions{};
}

bool WriteUtf8(const std::string &path, const std::u16string &text)
{
    const QByteArray bytes = QString::fromStdU16String(text).toUtf8();
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
    return bool(out);
}

// The checking pass; false when --out cannot be written.
bool Check()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(g_out) / "formatted", ec);
    std::ofstream pairs(fs::path(g_out) / "pairs.txt");
    if (!pairs)
        return false;
    TWebLexCodeFormat formatter;
    formatter.Options = StartOptions();
    std::map<std::string, int> reasons;
    int formatted = 0, refused = 0, unclosed = 0, changedAgain = 0;
    const QRegularExpression lineNumber(QStringLiteral("line \\d+ \\(.*$"));
    int index = 0;
    for (const TSource &source : g_sources) {
        const TCodeFormatResult result = formatter.Format(TWebLexCodeFormat::SplitLines(source.Text));
        if (!result.Ok) {
            if (result.Failure == TCodeFormatResult::CodeChanged)
                ++refused;
            else
                ++unclosed;
            QString reason = result.Error;
            reason.replace(lineNumber, QStringLiteral("line N"));
            reason.prepend(result.Failure == TCodeFormatResult::CodeChanged
                               ? QStringLiteral("token check: ")
                               : QStringLiteral("mixed file ending inside PHP: "));
            ++reasons[reason.toStdString()];
            continue;
        }
        ++formatted;
        const TCodeFormatResult again = formatter.Format(TWebLexCodeFormat::SplitLines(result.Text));
        if (!again.Ok || again.Text != result.Text)
            ++changedAgain;
        const std::string out = (fs::path(g_out) / "formatted" / (std::to_string(index++) + ".php")).string();
        if (!WriteUtf8(out, result.Text))
            return false;
        pairs << source.Path << '\t' << out << '\n';
    }
    std::ofstream summary(fs::path(g_out) / "summary.txt");
    summary << "files " << g_sources.size() << "\nbytes " << g_bytes << "\nformatted " << formatted
            << "\nrefused_by_token_check " << refused << "\nunclosed_php_block " << unclosed
            << "\nchanged_by_second_run " << changedAgain << '\n';
    std::ofstream why(fs::path(g_out) / "reasons.txt");
    for (const auto &[reason, count] : reasons)
        why << count << '\t' << reason << '\n';
    return bool(summary) && bool(why);
}

void FormatTree(benchmark::State &state)
{
    TWebLexCodeFormat formatter;
    formatter.Options = StartOptions();
    std::vector<TCodeLines> lines;
    lines.reserve(g_sources.size());
    for (const TSource &source : g_sources)
        lines.push_back(TWebLexCodeFormat::SplitLines(source.Text));
    size_t out = 0;
    for (auto _ : state)
        for (const TCodeLines &file : lines) {
            const TCodeFormatResult result = formatter.Format(file);
            out += result.Text.size();
        }
    benchmark::DoNotOptimize(out);
    state.counters["files"] = double(g_sources.size());
    state.counters["bytes"] = double(g_bytes);
    state.SetBytesProcessed(int64_t(g_bytes) * state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tree=", 7) == 0)
            g_tree = argv[i] + 7;
        else if (std::strncmp(argv[i], "--out=", 6) == 0)
            g_out = argv[i] + 6;
        else if (std::strcmp(argv[i], "--settings") == 0)
            g_settings = true;
        else if (std::strcmp(argv[i], "--check-only") == 0)
            g_checkOnly = true;
        else
            rest.push_back(argv[i]);
    }
    if (g_tree.empty() || g_out.empty()) {
        std::fprintf(stderr, "kx_bench_beautifier: --tree=DIR and --out=DIR are required\n");
        return 2;
    }
    LoadSources();
    if (g_sources.empty()) {
        std::fprintf(stderr, "kx_bench_beautifier: no PHP files under %s\n", g_tree.c_str());
        return 1;
    }
    if (!Check()) {
        std::fprintf(stderr, "kx_bench_beautifier: cannot write under %s\n", g_out.c_str());
        return 1;
    }
    if (g_checkOnly)
        return 0;
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RegisterBenchmark("format/tree", FormatTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
