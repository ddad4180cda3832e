// Large files as a user meets them, Kestrix beside Geany, each program
// started fresh with the file on its command line on a private X display:
//
//   open/PROGRAM/FILE     time from the exec to a window that shows the
//                         document and answers a key (the caret moves and
//                         the window paints); counter: the main window's
//                         first painting, whatever it shows
//   memory/PROGRAM/FILE   resident size once the program has settled
//   typing/PROGRAM        keys typed one per 40 ms in the middle of the
//                         10 MB file: processor time per key (until the
//                         program is idle again) and, per key, the time to
//                         the window's next painting (the longest is the
//                         worst stall)
//
//   startup/PROGRAM/FILE  the same as open for a start with no file (the
//                         first painting) and with a 1 MB file
//
// Files (made once in --work from the PHP files of --corpus, in path
// order): php_1mb, php_10mb, php_100mb, line_10mb (the 10 MB text as one
// line) and twenty_files (20 ordinary PHP files of the tree at once).
//
// Own flags (after Google Benchmark's): --kestrix=PATH --geany=PATH|none
// --corpus=DIR --work=DIR --program_log=PATH --timeout=SECONDS --keys=N.
// Needs $DISPLAY without a window manager, with XTest and Damage.

#include "launch.h"
#include "xsession.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint32_t kRight = 0xff53, kLeft = 0xff51, kEnd = 0xff57, kBackSpace = 0xff08, kReturn = 0xff0d;

namespace {

struct Options
{
    std::string kestrix;
    std::string geany = "geany";
    std::string corpus;
    std::string work;
    std::string programLog = "/dev/null";
    int timeoutSeconds = 240;
    int keys = 500;
};

Options options;

struct Contender
{
    const char *name;
    std::string titlePart;
    std::function<std::vector<std::string>(const std::vector<std::string> &files, const std::string &userFolder)>
        arguments;
    std::uint32_t gotoLineKey; // with Control (and Shift for Kestrix)
    bool gotoLineShift;
};

// --- Files -----------------------------------------------------------------

std::vector<fs::path> corpusFiles()
{
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(options.corpus))
        if (entry.is_regular_file() && entry.path().extension() == ".php")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The PHP files of the tree one after another (again from the first when
// the tree is smaller) up to the size.
void makeConcatenation(const fs::path &target, std::uintmax_t size, bool oneLine)
{
    if (fs::exists(target) && fs::file_size(target) + 100'000 >= size)
        return;
    const std::vector<fs::path> files = corpusFiles();
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    std::uintmax_t written = 0;
    while (written < size && !files.empty()) {
        for (const fs::path &file : files) {
            std::string text = readFile(file);
            if (oneLine)
                std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
            if (written + text.size() > size) {
                // Cut at a line end, or in one line before a character that
                // UTF-8 spreads over several bytes, so the file stays whole text.
                size_t keep = size - written;
                if (!oneLine) {
                    const size_t lineEnd = text.rfind('\n', keep == 0 ? 0 : keep - 1);
                    keep = lineEnd == std::string::npos ? 0 : lineEnd + 1;
                } else {
                    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
                        --keep;
                }
                text.resize(keep);
                out << text;
                written = size;
                break;
            }
            out << text;
            written += text.size();
            if (written >= size)
                break;
        }
    }
}

std::vector<std::string> filesOf(const std::string &name)
{
    const fs::path work(options.work);
    fs::create_directories(work);
    if (name == "php_10mb") {
        makeConcatenation(work / "large-10mb.php", 10'000'000, false);
        return {(work / "large-10mb.php").string()};
    }
    if (name == "php_100mb") {
        makeConcatenation(work / "large-100mb.php", 100'000'000, false);
        return {(work / "large-100mb.php").string()};
    }
    if (name == "php_1mb") {
        makeConcatenation(work / "start-1mb.php", 1'000'000, false);
        return {(work / "start-1mb.php").string()};
    }
    if (name == "no_file")
        return {};
    if (name == "line_10mb") {
        makeConcatenation(work / "one-line-10mb.php", 10'000'000, true);
        return {(work / "one-line-10mb.php").string()};
    }
    // Twenty ordinary files: of the tree's PHP files between 10 and 40 KB,
    // every tenth.
    std::vector<std::string> picked;
    int seen = 0;
    for (const fs::path &file : corpusFiles()) {
        const auto size = fs::file_size(file);
        if (size < 10'000 || size > 40'000 || seen++ % 10 != 0)
            continue;
        picked.push_back(file.string());
        if (picked.size() == 20)
            break;
    }
    return picked;
}

int lineCount(const std::string &path)
{
    const std::string text = readFile(path);
    return int(std::count(text.begin(), text.end(), '\n')) + 1;
}

// --- One run of a program --------------------------------------------------

LaunchCommand commandFor(const Contender &contender, const std::vector<std::string> &files,
                         const std::string &userFolder)
{
    LaunchCommand command;
    command.arguments = contender.arguments(files, userFolder);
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

struct Session
{
    TempFolder userFolder;
    XSession x;
    std::unique_ptr<LaunchedProgram> program;
    Clock::time_point started;
    std::uint32_t window = 0;
    std::string error;
    // Seconds from the exec.
    double firstPainted = 0; // the main window's first painting, whatever it shows
    double ready = 0;        // the document shown and a key answered

    double since(Clock::time_point t) const { return std::chrono::duration<double>(t - started).count(); }
    int pid() const { return program ? program->Pid() : -1; }
};

bool fail(Session &session, const std::string &why)
{
    session.error = why;
    return false;
}

// Starts the program and waits until its main window shows the document
// (its name in the title) and answers a key.
bool startAndWaitReady(Session &session, const Contender &contender, const std::vector<std::string> &files)
{
    if (!session.userFolder.IsValid())
        return fail(session, "cannot create a temporary folder");
    if (!session.x.IsConnected() || !session.x.Error().empty())
        return fail(session, session.x.Error());
    const LaunchCommand command = commandFor(contender, files, session.userFolder.Path());
    session.started = Clock::now();
    session.program = std::make_unique<LaunchedProgram>(command);
    if (!session.program->IsStarted())
        return fail(session, session.program->Error());
    const auto deadline = session.started + std::chrono::seconds(options.timeoutSeconds);
    const std::string documentName = files.empty() ? std::string() : fs::path(files.back()).filename().string();

    const char *stage = "the main window";
    auto waitUntil = [&](const std::function<bool()> &done) {
        while (!done()) {
            if (Clock::now() > deadline)
                return fail(session, std::string(contender.name) + ": time limit reached waiting for " + stage);
            if (!session.program->IsRunning())
                return fail(session, std::string(contender.name) + ": the program ended");
            session.x.Pump(20ms);
        }
        return true;
    };
    if (!waitUntil([&] { return (session.window = session.x.FindWindow({contender.titlePart})) != 0; }))
        return false;
    const auto mapped = Clock::now();
    if (!session.x.WatchPainting(session.window))
        return fail(session, "cannot watch the window's painting");
    // Keys go where a window manager would send them: to this window.
    session.x.PointerInto(session.window);
    session.x.Focus(session.window);
    stage = "the first painting";
    if (!waitUntil([&] { return session.x.FirstPaintAfter(mapped).has_value(); }))
        return false;
    session.firstPainted = session.since(*session.x.FirstPaintAfter(mapped));
    if (files.empty()) {
        // Nothing to show but the window itself.
        session.ready = session.firstPainted;
        return true;
    }

    stage = "the document's name in the title";
    if (!waitUntil([&] { return session.x.Title(session.window).find(documentName) != std::string::npos; }))
        return false;
    // Ready when the window answers a key: the caret moves one place to the
    // right, which paints (and then back).
    const auto probe = Clock::now();
    session.x.Key(kRight);
    stage = "an answer to a key";
    if (!waitUntil([&] { return session.x.FirstPaintAfter(probe).has_value(); }))
        return false;
    session.ready = session.since(*session.x.FirstPaintAfter(probe));
    session.x.Key(kLeft);
    return true;
}

// Waits until the program uses less than 2 % of a processor over half a
// second (its background work after a load or the typing is done).
void waitIdle(Session &session, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    double before = ProcessCpuSeconds(session.pid());
    while (Clock::now() < deadline) {
        const auto until = Clock::now() + 500ms;
        while (Clock::now() < until)
            session.x.Pump(50ms);
        const double now = ProcessCpuSeconds(session.pid());
        if (now < 0 || now - before < 0.010)
            return;
        before = now;
    }
}

// --- Jobs -------------------------------------------------------------------

void measureOpen(benchmark::State &state, const Contender &contender, const std::string &file)
{
    const std::vector<std::string> files = filesOf(file);
    double firstPainted = 0;
    for (auto _ : state) {
        Session session;
        if (!startAndWaitReady(session, contender, files)) {
            state.SkipWithError(session.error.c_str());
            break;
        }
        state.SetIterationTime(session.ready);
        firstPainted = session.firstPainted;
    }
    state.counters["first_painted_s"] = firstPainted;
}

void measureMemory(benchmark::State &state, const Contender &contender, const std::string &file)
{
    const std::vector<std::string> files = filesOf(file);
    std::uintmax_t bytes = 0;
    for (const std::string &path : files)
        bytes += fs::file_size(path);
    double rss = 0;
    for (auto _ : state) {
        Session session;
        if (!startAndWaitReady(session, contender, files)) {
            state.SkipWithError(session.error.c_str());
            break;
        }
        waitIdle(session, std::chrono::seconds(options.timeoutSeconds));
        rss = ProcessRssBytes(session.pid());
        state.SetIterationTime(session.ready);
    }
    state.counters["rss_bytes"] = rss;
    state.counters["file_bytes"] = double(bytes);
}

// With KX_BENCH_PERF=FILE the typing is recorded by perf into FILE.
std::unique_ptr<LaunchedProgram> startProfiler(int pid)
{
    const char *file = std::getenv("KX_BENCH_PERF");
    if (!file || !*file)
        return nullptr;
    LaunchCommand command;
    command.arguments = {"perf", "record", "-F", "499", "-g", "--call-graph", "dwarf,16384", "-o", file,
                         "-p", std::to_string(pid)};
    command.outputFile = options.programLog;
    auto profiler = std::make_unique<LaunchedProgram>(command);
    std::this_thread::sleep_for(1s); // attached before the first key
    return profiler;
}

void stopProfiler(std::unique_ptr<LaunchedProgram> profiler)
{
    if (!profiler || !profiler->IsStarted())
        return;
    kill(profiler->Pid(), SIGINT); // perf writes its file on SIGINT
    for (int i = 0; i < 600 && profiler->IsRunning(); ++i)
        std::this_thread::sleep_for(100ms);
}

void measureTyping(benchmark::State &state, const Contender &contender)
{
    const std::vector<std::string> files = filesOf("php_10mb");
    const int middle = lineCount(files.front()) / 2;
    std::string text = "// ";
    while (int(text.size()) < options.keys)
        text += "the quick brown fox jumps over the lazy dog ";
    text.resize(size_t(options.keys));

    for (auto _ : state) {
        Session session;
        if (!startAndWaitReady(session, contender, files)) {
            state.SkipWithError(session.error.c_str());
            break;
        }
        XSession &x = session.x;
        waitIdle(session, std::chrono::seconds(options.timeoutSeconds));

        // Go to Line, as a user would.
        x.Key(contender.gotoLineKey, true, contender.gotoLineShift);
        std::uint32_t dialog = 0;
        const auto dialogDeadline = Clock::now() + 20s;
        while (!(dialog = x.NewestOtherWindow(session.window)) && Clock::now() < dialogDeadline)
            x.Pump(20ms);
        if (!dialog) {
            state.SkipWithError("no Go to Line window");
            break;
        }
        x.Pump(300ms);
        x.Focus(dialog);
        x.Key(kEnd);
        for (int i = 0; i < 12; ++i)
            x.Key(kBackSpace);
        x.Type(std::to_string(middle));
        x.Key(kReturn);
        while (x.NewestOtherWindow(session.window) == dialog && Clock::now() < dialogDeadline)
            x.Pump(20ms);
        x.Focus(session.window);
        waitIdle(session, 30s);

        std::unique_ptr<LaunchedProgram> profiler = startProfiler(session.pid());
        const double cpuBefore = ProcessCpuSeconds(session.pid());
        std::vector<Clock::time_point> sent;
        const auto start = Clock::now();
        for (int i = 0; i < int(text.size()); ++i) {
            const auto at = start + i * 40ms;
            while (Clock::now() < at)
                x.Pump(std::chrono::duration_cast<std::chrono::milliseconds>(at - Clock::now()));
            sent.push_back(Clock::now());
            x.Key(static_cast<unsigned char>(text[size_t(i)]));
        }
        waitIdle(session, std::chrono::seconds(options.timeoutSeconds));
        const double cpuAfter = ProcessCpuSeconds(session.pid());
        const auto end = Clock::now();
        stopProfiler(std::move(profiler));

        std::vector<double> latencies;
        for (const auto &at : sent) {
            const auto painted = x.FirstPaintAfter(at);
            latencies.push_back(std::chrono::duration<double, std::milli>((painted ? *painted : end) - at).count());
        }
        std::vector<double> sorted = latencies;
        std::sort(sorted.begin(), sorted.end());
        state.SetIterationTime((cpuAfter - cpuBefore) / double(text.size()));
        state.counters["cpu_per_key_ms"] = (cpuAfter - cpuBefore) / double(text.size()) * 1e3;
        state.counters["max_stall_ms"] = sorted.back();
        state.counters["median_latency_ms"] = sorted[sorted.size() / 2];
        state.counters["p99_latency_ms"] = sorted[sorted.size() * 99 / 100];
        state.counters["line"] = middle;
    }
}

bool parseOptions(int argc, char **argv)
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
        else if (const char *v = value("--corpus="))
            options.corpus = v;
        else if (const char *v = value("--work="))
            options.work = v;
        else if (const char *v = value("--program_log="))
            options.programLog = v;
        else if (const char *v = value("--timeout="))
            options.timeoutSeconds = std::max(1, std::atoi(v));
        else if (const char *v = value("--keys="))
            options.keys = std::max(10, std::atoi(v));
        else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return false;
        }
    }
    if (options.kestrix.empty() || options.corpus.empty() || options.work.empty()) {
        std::fprintf(stderr,
                     "usage: %s [benchmark flags] --kestrix=PATH --corpus=DIR --work=DIR [--geany=PATH|none]"
                     " [--program_log=PATH] [--timeout=S] [--keys=N]\n",
                     argv[0]);
        return false;
    }
    options.work = fs::absolute(options.work).string();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (!parseOptions(argc, argv))
        return 2;

    static const Contender kestrix{
        "kestrix", "Kestrix 2007 Professional",
        [](const std::vector<std::string> &files, const std::string &) {
            std::vector<std::string> arguments{options.kestrix};
            arguments.insert(arguments.end(), files.begin(), files.end());
            return arguments;
        },
        'g', true};
    static const Contender geany{
        "geany", "Geany",
        [](const std::vector<std::string> &files, const std::string &userFolder) {
            // -i: a new instance that neither looks for nor opens a socket.
            std::vector<std::string> arguments{options.geany, "-c", userFolder + "/geany", "-i"};
            arguments.insert(arguments.end(), files.begin(), files.end());
            return arguments;
        },
        'l', false};
    std::vector<const Contender *> contenders{&kestrix};
    if (options.geany != "none")
        contenders.push_back(&geany);

    auto add = [](const std::string &name, auto function) {
        benchmark::RegisterBenchmark(name.c_str(), function)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    };
    for (const char *file : {"php_10mb", "php_100mb", "line_10mb"})
        for (const Contender *contender : contenders)
            add(std::string("open/") + contender->name + "/" + file,
                [contender, file](benchmark::State &state) { measureOpen(state, *contender, file); });
    // Start-up with the window's full chrome: no file, and a 1 MB file.
    for (const char *file : {"no_file", "php_1mb"})
        for (const Contender *contender : contenders)
            add(std::string("startup/") + contender->name + "/" + file,
                [contender, file](benchmark::State &state) { measureOpen(state, *contender, file); });
    for (const char *file : {"php_10mb", "php_100mb", "twenty_files"})
        for (const Contender *contender : contenders)
            add(std::string("memory/") + contender->name + "/" + file,
                [contender, file](benchmark::State &state) { measureMemory(state, *contender, file); });
    for (const Contender *contender : contenders)
        add(std::string("typing/") + contender->name,
            [contender](benchmark::State &state) { measureTyping(state, *contender); });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
