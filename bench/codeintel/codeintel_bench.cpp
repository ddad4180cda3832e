// The code manager on a whole PHP tree, with its real parser thread and the
// Qt event loop on the main thread.
//
//   kx_bench_codeintel --tree=DIR [benchmark flags]
//
// codeintel/load: loads DIR as a project (*.php files) on a project-load
// thread and runs the event loop until every file is parsed. Counters:
// files, seconds until parsed, the same files parsed one after another on
// one thread (the parser step's way) and the ratio of the two, the model's
// heap bytes, the peak process memory, and the longest gap of a 5 ms timer
// on the main thread meanwhile (its longest stall).
// codeintel/keystroke: a 5,000-line document is the active one; one typed
// character is reported and the time until its new declarations are
// handed over is taken (the pause after typing, WaitAfterFileChange, is set
// to 0 here: it is a setting, not work).
// codeintel/completion: with the tree loaded, the PHP proposal list at 200
// fixed places of its files (50 each right after "$", "$this->", "Name::"
// and "new "): the time to build the list once the caret parse is handed
// over, and the time from the shortcut to the list shown (the caret parse
// of the file included); median and 95th percentile of each.
// codeintel/abort_load: a load of DIR is cancelled once 200 PHP files are
// listed; the time from AbortLoadProject until LoadProject has returned
// (worst_ms: the slowest of the iterations).

#include "common/memory.h"

#include "codeintel/codecompletion.h"
#include "codeintel/codemanager.h"
#include "codeintel/codeparser.h"
#include "codeintel/codetexteditor.h"
#include "lexer/webLexMatch.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string g_tree;

// Largest gap between two ticks of a 5 ms timer while it runs.
class StallMeter {
public:
    StallMeter()
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const qint64 now = FClock.nsecsElapsed();
            FLongest = std::max(FLongest, now - FLast);
            FLast = now;
        });
        FClock.start();
        FLast = 0;
        FTimer.start();
    }
    double LongestMs() const { return double(FLongest) / 1e6; }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    qint64 FLongest = 0;
};

// Runs the event loop until pred holds (checked every millisecond).
template<class Pred>
bool RunUntil(Pred pred, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (pred() || clock.elapsed() > limitMs)
            loop.quit();
    });
    check.start();
    loop.exec();
    return pred();
}

// As the parser step does it: one container per file, all kept.
double ParseOneByOne(const QStringList &files)
{
    TCodeItemManager items;
    std::vector<std::unique_ptr<TCodeFileContainer>> model;
    QElapsedTimer clock;
    clock.start();
    {
        TCodeParser parser(items);
        TCodeSource source;
        for (const QString &path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            source.AssignUtf8(file.readAll());
            auto container = std::make_unique<TCodeFileContainer>(items);
            parser.Parse(source.Lines, *container);
            model.push_back(std::move(container));
        }
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    model.clear();
    return seconds;
}

void LoadTree(benchmark::State &state)
{
    for (auto _ : state) {
        const double heapBefore = HeapInUse();
        auto manager = std::make_unique<TWebLexCodeManager>();
        TCodeProjectScan project;
        project.RootFolder = QString::fromStdString(g_tree);
        project.MatchFile = [](const QString &name) { return name.endsWith(QLatin1String(".php")); };
        StallMeter stalls;
        QElapsedTimer clock;
        clock.start();
        std::atomic<bool> loaded{false};
        std::atomic<qint64> scanNs{0};
        std::thread loader([&] {
            QElapsedTimer scan;
            scan.start();
            manager->LoadProject(project);
            scanNs = scan.nsecsElapsed();
            loaded = true;
        });
        const bool done = RunUntil([&] { return loaded && !manager->Working(); }, 600000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        loader.join();
        if (!done) {
            state.SkipWithError("the tree was not parsed within 10 minutes");
            return;
        }
        const QStringList files = manager->FileOrder();
        double modelHeap = 0;
        {
            std::lock_guard parse(manager->ParseLock());
            modelHeap = HeapInUse() - heapBefore;
        }
        const double oneByOne = ParseOneByOne(files);
        state.counters["files"] = double(files.size());
        state.counters["parsed_seconds"] = seconds;
        state.counters["one_thread_seconds"] = oneByOne;
        state.counters["scan_seconds"] = double(scanNs) / 1e9;
        state.counters["ratio_to_one_thread"] = oneByOne > 0 ? seconds / oneByOne : 0;
        state.counters["model_heap_bytes"] = modelHeap;
        state.counters["peak_rss_bytes"] = PeakRss();
        state.counters["longest_stall_ms"] = stalls.LongestMs();
    }
}

class TextEditor : public TCodeEditor {
public:
    QString Content;
    QString Text() const override { return Content; }
    int LineCount() const override { return int(Content.count(u'\n')) + 1; }
    QString LineText(int line) const override { return Content.section(u'\n', line - 1, line - 1); }
    TCodePosition Caret() const override { return {1, 1}; }
    void SetCaret(TCodePosition) override {}
    void GotoLineAndCenter(int) override {}
    void InsertText(TCodePosition, const QString &) override {}
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void BeginUndoBlock() override {}
    void EndUndoBlock() override {}
    void AddGroupBreak() override {}
};

QString FiveThousandLines()
{
    QString text = QStringLiteral("<?php\n");
    int line = 1;
    for (int c = 0; line < 5000; ++c) {
        text += QStringLiteral("/**\n * Class %1\n */\nclass Shape%1 extends Base {\n  var $width = %1;\n").arg(c);
        line += 5;
        for (int m = 0; m < 8 && line < 4990; ++m) {
            text += QStringLiteral("  public function area%1($scale = 1, $name = 'x') {\n"
                                   "    $result = $this->width * $scale;\n"
                                   "    return $result;\n  }\n")
                        .arg(m);
            line += 4;
        }
        text += QStringLiteral("}\n");
        ++line;
    }
    return text;
}

void Keystroke(benchmark::State &state)
{
    TWebLexCodeManager manager;
    manager.SetWaitAfterFileChange(0);
    TextEditor editor;
    editor.Content = FiveThousandLines();
    int parsed = 0;
    QObject::connect(&manager, &TWebLexCodeManager::Process, [&](const QString &, TCodeProcessState s) {
        parsed += s == cpsEnd;
    });
    manager.AddFile(QStringLiteral("Untitled 1"));
    manager.SetFileEditor(QStringLiteral("Untitled 1"), &editor);
    manager.SetActiveEditor(&editor);
    if (!RunUntil([&] { return parsed >= 1 && !manager.Working(); }, 60000)) {
        state.SkipWithError("the document was not parsed");
        return;
    }
    double worst = 0;
    for (auto _ : state) {
        const int before = parsed;
        QElapsedTimer clock;
        clock.start();
        editor.Content.insert(editor.Content.size() - 3, QLatin1Char('x'));
        manager.EditorChanged(&editor);
        RunUntil([&] { return parsed > before; }, 60000);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["lines"] = double(editor.LineCount());
    state.counters["worst_ms"] = worst;
}

// Times the list building inside the hand-over.
class TimedCompletion : public TCodeCompletion {
public:
    using TCodeCompletion::TCodeCompletion;
    void ShowPhpCompletion(TCodeCompletionScope &scope, const TCodeFileContainer &container) override
    {
        QElapsedTimer clock;
        clock.start();
        TCodeCompletion::ShowPhpCompletion(scope, container);
        LastBuildMs = double(clock.nsecsElapsed()) / 1e6;
    }
    double LastBuildMs = 0;
};

class CountingPopup : public TCodeCompletionPopup {
public:
    bool Visible() const override { return false; }
    void ShowList(TCodeInsight &provider) override
    {
        ++Shown;
        Items = provider.Count();
    }
    void CloseList() override {}
    void SetDescription(const QString &) override {}
    int Shown = 0;
    int Items = 0;
};

struct Place {
    QString File;
    TCodePosition Caret;
};

// 50 places of each kind, at most one of a kind per file, files in name order.
std::vector<Place> CompletionPlaces(const QString &tree)
{
    QStringList files;
    QDirIterator it(tree, {QStringLiteral("*.php")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("\\$(?=[A-Za-z_])")),
        QRegularExpression(QStringLiteral("\\$this->")),
        QRegularExpression(QStringLiteral("\\b[A-Z][A-Za-z_]+::")),
        QRegularExpression(QStringLiteral("\\bnew ")),
    };
    std::vector<Place> places[4];
    for (const QString &path : std::as_const(files)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (int kind = 0; kind < 4; ++kind) {
            if (places[kind].size() >= 50)
                continue;
            for (int l = lines.size() / 2; l < lines.size(); ++l) {   // past the file's head
                const QRegularExpressionMatch m = patterns[kind].match(lines[l]);
                if (m.hasMatch()) {
                    places[kind].push_back({path, {int(m.capturedEnd()) + 1, l + 1}});
                    break;
                }
            }
        }
    }
    std::vector<Place> all;
    for (auto &list : places)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

void Completion(benchmark::State &state)
{
    const QString tree = QString::fromStdString(g_tree);
    const std::vector<Place> places = CompletionPlaces(tree);
    for (auto _ : state) {
        TWebLexCodeManager manager;
        manager.SetWaitAfterFileChange(0);
        manager.CatalogueFile = qEnvironmentVariable("KESTRIX_DATA_DIR", QStringLiteral(KX_SOURCE_DIR "/data"))
                                + QStringLiteral("/") + QLatin1String(PhpCatalogueFileName);
        TimedCompletion completion(manager);
        CountingPopup popup;
        completion.SetPopup(&popup);
        TCodeProjectScan project;
        project.RootFolder = tree;
        project.MatchFile = [](const QString &name) { return name.endsWith(QLatin1String(".php")); };
        manager.LoadProject(project);
        if (!RunUntil([&] { return !manager.Working(); }, 600000)) {
            state.SkipWithError("the tree was not parsed within 10 minutes");
            return;
        }
        manager.LoadBuiltInCatalogue();
        std::vector<double> build, request;
        double items = 0;
        for (const Place &place : places) {
            QFile file(place.File);
            file.open(QIODevice::ReadOnly);
            TCodeTextEditor editor(kx::lexer::TWebLexClass::Html);
            editor.SetText(QString::fromUtf8(file.readAll()));
            editor.SetCaret(place.Caret);
            const QString name = QFileInfo(place.File).canonicalFilePath();
            manager.AddFile(name);
            manager.SetFileEditor(name, &editor);
            manager.SetActiveEditor(&editor);
            RunUntil([&] { return !manager.Working(); }, 60000);
            const int shown = popup.Shown;
            QElapsedTimer clock;
            clock.start();
            if (completion.OpenCompletion(&editor, CompletionTriggerShortcut, true)
                && RunUntil([&] { return popup.Shown > shown; }, 60000)) {
                request.push_back(double(clock.nsecsElapsed()) / 1e6);
                build.push_back(completion.LastBuildMs);
                items += popup.Items;
            }
            manager.ReleaseCompletionItems();
            manager.RemoveEditor(&editor);
        }
        state.counters["positions"] = double(build.size());
        state.counters["items_mean"] = build.empty() ? 0 : items / double(build.size());
        state.counters["build_median_ms"] = Percentile(build, 0.5);
        state.counters["build_p95_ms"] = Percentile(build, 0.95);
        state.counters["request_median_ms"] = Percentile(request, 0.5);
        state.counters["request_p95_ms"] = Percentile(request, 0.95);
    }
}

void AbortLoad(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    double worst = 0;
    for (auto _ : state) {
        TWebLexCodeManager manager;
        // The scan holds at its 200th PHP file until the abort is asked for,
        // so the abort always meets a scan in the middle of the tree.
        std::atomic<int> seen{0};
        std::atomic<bool> asked{false};
        TCodeProjectScan project;
        project.RootFolder = QString::fromStdString(g_tree);
        project.MatchFile = [&](const QString &name) {
            if (!name.endsWith(QLatin1String(".php")))
                return false;
            if (++seen == 200)
                while (!asked)
                    std::this_thread::yield();
            return true;
        };
        std::atomic<bool> returned{false};
        Clock::time_point end;
        std::thread loader([&] {
            manager.LoadProject(project);
            end = Clock::now();
            returned = true;
        });
        while (seen < 200 && !returned)
            std::this_thread::yield();
        const Clock::time_point start = Clock::now();
        manager.AbortLoadProject();
        asked = true;
        loader.join();
        if (seen < 200) {
            state.SkipWithError("the tree has fewer than 200 PHP files");
            return;
        }
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worst;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tree=", 7) == 0)
            g_tree = argv[i] + 7;
        else
            rest.push_back(argv[i]);
    }
    if (g_tree.empty()) {
        std::fprintf(stderr, "kx_bench_codeintel: --tree=DIR is required\n");
        return 2;
    }
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RegisterBenchmark("codeintel/load", LoadTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("codeintel/keystroke", Keystroke)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20);
    benchmark::RegisterBenchmark("codeintel/completion", Completion)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("codeintel/abort_load", AbortLoad)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(10);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
