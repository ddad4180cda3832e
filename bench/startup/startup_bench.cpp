// Start-up time of Kestrix beside Geany's: from the exec of `PROGRAM FILE`
// to the first map of its main window on the X server.
//
// The span is another process's start, which Google Benchmark cannot time by
// itself, so each iteration times it by hand (steady clock from the spawn to
// the MapNotify event) and reports it with SetIterationTime. One start is one
// iteration and each repetition is one start, which gives the median and the
// minimum over independent starts; bench/run.sh interleaves the repetitions
// of both programs so changes in machine load fall on both alike.
//
// Own flags (after Google Benchmark's): --kestrix=PATH --geany=PATH|none
// --file=PATH --program_log=PATH --timeout=SECONDS. Needs $DISPLAY without
// a window manager, so top-level windows are the root's own children.

#include "firstmap.h"
#include "launch.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Options
{
    std::string kestrix;
    std::string geany = "geany";
    std::string file;
    std::string programLog = "/dev/null";
    int timeoutSeconds = 60;
};

struct Contender
{
    const char *name;
    std::string titlePart; // the main window's title contains it
    // The command for one run; userFolder is empty and private to the run.
    std::vector<std::string> (*arguments)(const Options &, const std::string &userFolder);
};

std::vector<std::string> kestrixArguments(const Options &options, const std::string &)
{
    return {options.kestrix, options.file};
}

std::vector<std::string> geanyArguments(const Options &options, const std::string &userFolder)
{
    // -i: a new instance that neither looks for nor opens a socket.
    return {options.geany, "-c", userFolder + "/geany", "-i", options.file};
}

// A fresh configuration, data, cache and runtime folder per run, so every
// start is a first instance that finds no settings and no running copy.
LaunchCommand commandFor(const Contender &contender, const Options &options, const std::string &userFolder)
{
    LaunchCommand command;
    command.arguments = contender.arguments(options, userFolder);
    for (const char *kind : {"config", "data", "cache", "runtime"}) {
        const std::string folder = userFolder + "/" + kind;
        mkdir(folder.c_str(), 0700);
        std::string variable = std::string("XDG_") + kind + (std::strcmp(kind, "runtime") == 0 ? "_DIR" : "_HOME");
        std::transform(variable.begin(), variable.end(), variable.begin(), ::toupper);
        command.environment.push_back(variable + "=" + folder);
    }
    command.environment.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    command.outputFile = options.programLog;
    return command;
}

// Any failed start fails the whole run: a median over the starts that
// happened to work would look like a valid figure.
bool anyStartFailed = false;

struct RunResult
{
    double seconds = 0;
    std::string error;
};

RunResult startOnce(const Contender &contender, const Options &options)
{
    TempFolder userFolder;
    if (!userFolder.IsValid())
        return {0, "cannot create a temporary folder"};
    const LaunchCommand command = commandFor(contender, options, userFolder.Path());

    // Listening starts before the spawn, so the map cannot slip past.
    FirstMapWatcher watcher;
    if (!watcher.IsConnected())
        return {0, "cannot connect to the X display"};
    const auto started = std::chrono::steady_clock::now();
    LaunchedProgram program(command);
    if (!program.IsStarted())
        return {0, program.Error()};
    const FirstMapResult shown = watcher.WaitForWindow(contender.titlePart, std::chrono::seconds(options.timeoutSeconds),
                                                       [&program] { return program.IsRunning(); });
    if (!shown.mappedAt)
        return {0, std::string(contender.name) + ": " + shown.error};
    return {std::chrono::duration<double>(*shown.mappedAt - started).count(), {}};
}

void measureStartup(benchmark::State &state, const Contender &contender, const Options &options)
{
    // The first start of a program pays for the page cache and font caches;
    // one untimed start puts both programs on the same footing.
    static std::vector<std::string> warmed;
    if (std::find(warmed.begin(), warmed.end(), contender.name) == warmed.end()) {
        warmed.emplace_back(contender.name);
        const RunResult warmup = startOnce(contender, options);
        if (!warmup.error.empty()) {
            anyStartFailed = true;
            state.SkipWithError(warmup.error.c_str());
            for (auto _ : state) {}
            return;
        }
    }
    for (auto _ : state) {
        const RunResult run = startOnce(contender, options);
        if (!run.error.empty()) {
            anyStartFailed = true;
            state.SkipWithError(run.error.c_str());
            break;
        }
        state.SetIterationTime(run.seconds);
    }
}

bool parseOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&argument](const char *prefix) -> const char * {
            return argument.rfind(prefix, 0) == 0 ? argument.c_str() + std::strlen(prefix) : nullptr;
        };
        if (const char *v = value("--kestrix="))
            options.kestrix = v;
        else if (const char *v = value("--geany="))
            options.geany = v;
        else if (const char *v = value("--file="))
            options.file = v;
        else if (const char *v = value("--program_log="))
            options.programLog = v;
        else if (const char *v = value("--timeout="))
            options.timeoutSeconds = std::max(1, std::atoi(v));
        else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return false;
        }
    }
    if (options.kestrix.empty() || options.file.empty()) {
        std::fprintf(stderr,
                     "usage: %s [benchmark flags] --kestrix=PATH --file=PATH [--geany=PATH|none]"
                     " [--program_log=PATH] [--timeout=S]\n",
                     argv[0]);
        return false;
    }
    // Absolute, so the programs cannot resolve it against another folder.
    options.file = std::filesystem::absolute(options.file).string();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    static Options options;
    if (!parseOptions(argc, argv, options))
        return 2;

    static const Contender kestrix{"kestrix", "Kestrix 2007 Professional", kestrixArguments};
    static const Contender geany{"geany", "Geany", geanyArguments};
    std::vector<const Contender *> contenders{&kestrix};
    if (options.geany != "none")
        contenders.push_back(&geany);

    for (const Contender *contender : contenders) {
        benchmark::RegisterBenchmark((std::string("startup/") + contender->name).c_str(), measureStartup, *contender,
                                     options)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return anyStartFailed ? 1 : 0;
}
