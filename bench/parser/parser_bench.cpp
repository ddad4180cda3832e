// Parsing a whole PHP tree into one code model, single-threaded, beside
// universal-ctags on the same tree.
//
//   kx_bench_parser --tree=DIR [--ctags=PATH] [benchmark flags]
//
// parse/tree: reads, decodes and parses every *.php file under DIR (symbolic
// links are not followed) into one model that lives until the next run;
// counters: files, declarations, items (everything in the model: also
// parameters, default values, doc comments, type names), bytes, peak
// process memory (VmHWM) and the model's heap bytes.
// ctags/tree: "ctags -R --languages=PHP -f /dev/null DIR", timed around
// its whole run.
// parse/many_globals: one generated file of 200,000 distinct global
// variables in unsorted order.

#include "common/memory.h"

#include "codeintel/codemodel.h"
#include "codeintel/codeparser.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern char **environ;

namespace {

std::string g_tree;
std::string g_ctags = "ctags";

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

// Declarations: every list entry and duplicate of the files and of their
// classes and interfaces (parameters, doc comments and type names aside).
double CountDeclarations(const TCodeContainer &c)
{
    double n = 0;
    for (const TCodeItemSortedList *list : {&c.Functions, &c.Variables, &c.Constants, &c.Interfaces, &c.Classes})
        for (const TCodeItem *head : *list)
            for (const TCodeItem *item = head; item; item = item->Next) {
                ++n;
                if (item->Kind == cikClass || item->Kind == cikInterface)
                    n += CountDeclarations(*item->Members);
            }
    if (const auto *file = dynamic_cast<const TCodeFileContainer *>(&c))
        for (const TCodeItem *head : file->Includes)
            for (const TCodeItem *item = head; item; item = item->Next)
                ++n;
    return n;
}

// Parses the files into one container each; returns the bytes read. The
// parser and its reused buffers are gone on return, so only the model is
// left on the heap.
double ParseInto(const std::vector<std::string> &files, TCodeItemManager &manager,
                 std::vector<std::unique_ptr<TCodeFileContainer>> &model)
{
    double bytes = 0;
    TCodeParser parser(manager);
    QByteArray data;
    TCodeSource source;
    for (const std::string &path : files) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        data.resize(file.size());
        data.resize(std::max<qint64>(0, file.read(data.data(), data.size())));
        bytes += double(data.size());
        source.AssignUtf8(data);
        auto container = std::make_unique<TCodeFileContainer>(manager);
        container->FileName = QString::fromStdString(path);
        parser.Parse(source.Lines, *container);
        model.push_back(std::move(container));
    }
    return bytes;
}

void ParseTree(benchmark::State &state)
{
    const std::vector<std::string> files = PhpFiles(g_tree);
    if (files.empty()) {
        state.SkipWithError("no PHP files under --tree");
        return;
    }
    double bytes = 0;
    double items = 0;
    double declarations = 0;
    double modelHeap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = std::make_unique<TCodeItemManager>();
        std::vector<std::unique_ptr<TCodeFileContainer>> model;
        model.reserve(files.size());
        const double heapBefore = HeapInUse();
        state.ResumeTiming();

        bytes = ParseInto(files, *manager, model);
        state.PauseTiming();
        items = manager->ItemCount();
        declarations = 0;
        for (const auto &file : model)
            declarations += CountDeclarations(*file);
        modelHeap = HeapInUse() - heapBefore;
        model.clear();
        if (manager->ItemCount() != 0)
            state.SkipWithError("clearing the model left items behind");
        state.ResumeTiming();
    }
    state.counters["files"] = double(files.size());
    state.counters["declarations"] = declarations;
    state.counters["items"] = items;
    state.counters["bytes"] = bytes;
    state.counters["model_heap_bytes"] = modelHeap;
    state.counters["peak_rss_bytes"] = PeakRss();
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

// One file of 200,000 distinct global variables whose names come in no
// sorted order: the container's lists are built from scratch.
void ParseManyGlobals(benchmark::State &state)
{
    constexpr int count = 200000;
    QByteArray text = "<?php\n";
    for (int i = 0; i < count; ++i) {
        // A fixed shuffle of the names (multiplying by a number prime to
        // the count visits every index once).
        const int n = int((qint64(i) * 7919) % count);
        text += "$global_" + QByteArray::number(n) + " = " + QByteArray::number(i) + ";\n";
    }
    const TCodeSource source = TCodeSource::FromUtf8(text);
    for (auto _ : state) {
        TCodeItemManager manager;
        TCodeParser parser(manager);
        TCodeFileContainer file(manager);
        parser.Parse(source.Lines, file);
        if (file.Variables.Count() != count)
            state.SkipWithError("the variables were not all recorded");
        state.PauseTiming();
        file.Clear();
        state.ResumeTiming();
    }
    state.counters["variables"] = count;
}

void Ctags(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<std::string> args = {g_ctags, "-R", "--languages=PHP", "-f", "/dev/null", g_tree};
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Its warnings about dangling links in the package tree are noise here.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, g_ctags.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ctags failed");
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tree=", 7) == 0)
            g_tree = argv[i] + 7;
        else if (std::strncmp(argv[i], "--ctags=", 8) == 0)
            g_ctags = argv[i] + 8;
        else
            rest.push_back(argv[i]);
    }
    if (g_tree.empty()) {
        std::fprintf(stderr, "kx_bench_parser: --tree=DIR is required\n");
        return 2;
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RegisterBenchmark("parse/tree", ParseTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("ctags/tree", Ctags)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("parse/many_globals", ParseManyGlobals)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
