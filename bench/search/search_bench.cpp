// Find All and Replace All in one open document, at 1x and 10x the hits,
// through the search commands of the main window (a real document window,
// editor and result list; no dialog).
//
//   kx_bench_search [--hits=N] [benchmark flags]
//
// replace_all/lines/H: a 20x H-line PHP-like file with the text on H of its
// lines; Replace All (with marks, as the plain variant always makes them).
// undo/lines/H: undoing that Replace All.
// find_all_marks/lines/H: Find All with "Mark results" on.
// replace_all/long_line/H: one minified line with H hits.
// H is --hits (1,000 by default) and ten times that; bench/run.sh prints
// the 10x time over the 1x time of each (about 10 when the work grows with
// the hits, about 100 when it grows with their square).

#include "common/fakemainservices.h"

#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "documents/search/searchcenter.h"
#include "documents/search/searchprompts.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstring>
#include <memory>
#include <string>

namespace {

int g_hits = 1000;

// A file of 20 lines per hit, the hit on every 20th line.
QString manyLines(int hits) {
  QString text;
  text.reserve(qsizetype(hits) * 20 * 40);
  for (int i = 0; i < hits * 20; ++i) {
    if (i % 20 == 0)
      text += QStringLiteral("    $value = get_option('name_%1');\r\n").arg(i);
    else
      text += QStringLiteral("    $other[%1] = $this->field + %1;\r\n").arg(i);
  }
  return text;
}

// One line of minified script with the hit `a+b` `hits` times.
QString longLine(int hits) {
  QString text;
  text.reserve(qsizetype(hits) * 16);
  for (int i = 0; i < hits; ++i)
    text += QStringLiteral("x%1=a+b;").arg(i % 1000);
  return text;
}

struct Window {
  kxtest::FakeMainServices services;
  TSearchCenter* center = nullptr;
  TMainChildForm* form = nullptr;

  Window(const QString& text, bool markResults) {
    services.settings.insert(QStringLiteral("cbMark"), markResults);
    services.documentSettings.markResults = markResults;
    TSearchPrompts::instance().message = [](QWidget*, const QString&, bool) {};
    center = RegisterSearch(services.registry, services);
    form = new TMainChildForm(services, &services.window);
    services.documents << form;
    services.active = form;
    form->EditMemo()->loadDocumentText(text, lbfWindows);
  }
};

enum class Kind { ReplaceLines, UndoLines, FindAllMarks, ReplaceLongLine };

void run(benchmark::State& state, Kind kind, int hits) {
  const bool lines = kind != Kind::ReplaceLongLine;
  const QString text = lines ? manyLines(hits) : longLine(hits);
  const QString needle = lines ? QStringLiteral("get_option") : QStringLiteral("a+b");
  const QString replacement = lines ? QStringLiteral("read_option") : QStringLiteral("b+a");
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<Window>(text, kind == Kind::FindAllMarks);
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    switch (kind) {
      case Kind::ReplaceLines:
      case Kind::ReplaceLongLine:
        window->center->ReplaceAllInDocument(window->form, needle, replacement, {}, true);
        break;
      case Kind::UndoLines:
        state.PauseTiming();
        window->center->ReplaceAllInDocument(window->form, needle, replacement, {}, true);
        state.ResumeTiming();
        clock.restart();
        window->form->EditMemo()->undo();
        break;
      case Kind::FindAllMarks:
        window->center->FindAllInDocument(window->form, needle, {}, true);
        break;
    }
    QCoreApplication::processEvents();
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    state.counters["rows"] = double(window->center->Results().rowCount());
    state.PauseTiming();
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["hits"] = hits;
}

void registerAll() {
  const std::pair<const char*, Kind> kinds[] = {
      {"replace_all/lines", Kind::ReplaceLines},
      {"undo/lines", Kind::UndoLines},
      {"find_all_marks/lines", Kind::FindAllMarks},
      {"replace_all/long_line", Kind::ReplaceLongLine},
  };
  for (const auto& [name, kind] : kinds) {
    for (const int hits : {g_hits, g_hits * 10}) {
      benchmark::RegisterBenchmark((std::string(name) + "/" + std::to_string(hits)).c_str(),
                                   [kind, hits](benchmark::State& s) { run(s, kind, hits); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--hits=", 7) == 0)
      g_hits = std::max(1, std::atoi(argv[i] + 7));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
