// The lexer inside QScintilla: colouring a whole 8 MB PHP file with our
// lexer against QScintilla's own HTML lexer (which also lexes PHP), and the
// cost of one keystroke ("/*" typed on line 1 of a 100,000-line file,
// restyling and repainting what shows).
//
// Own flag (after Google Benchmark's): --corpus=DIR, a folder with PHP files;
// the 8 MB file is made by joining them. Runs on any Qt platform
// (bench/run.sh uses offscreen).

#include "corpus.h"

#include "lexer/qsci/webLexQsciLexer.h"
#include "lexer/qsci/webLexStyleModel.h"

#include <benchmark/benchmark.h>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QPixmap>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace kx::lexer;
using Base = QsciScintillaBase;

namespace {

std::string g_bigPhp;

std::unique_ptr<QsciScintilla> MakeEditor(const std::string& text)
{
    auto sci = std::make_unique<QsciScintilla>();
    sci->setUtf8(true);
    sci->resize(900, 700);
    sci->SendScintilla(Base::SCI_SETTEXT, static_cast<unsigned long>(0), text.c_str());
    return sci;
}

// Setting a lexer colours the whole text (QScintilla recolours on
// setLexer); whatever is left unstyled is styled after it, so both lexers are
// timed from being set to the whole text styled.
void ColourRest(QsciScintilla& sci)
{
    const long styled = sci.SendScintilla(Base::SCI_GETENDSTYLED);
    if (styled < sci.SendScintilla(Base::SCI_GETLENGTH))
        sci.SendScintilla(Base::SCI_COLOURISE, static_cast<unsigned long>(styled), -1L);
}

void BM_FullColourWebLex(benchmark::State& state)
{
    TWebLexStyleModel model(TWebLexClass::PhpCli);
    quint64 lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sci = MakeEditor(g_bigPhp);
        state.ResumeTiming();
        auto* lexer = new TWebLexQsciLexer(sci.get(), &model);
        ColourRest(*sci);
        state.PauseTiming();
        lines = lexer->linesLexed();
        sci.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * g_bigPhp.size()));
    state.counters["lines_lexed"] = double(lines);
}

void BM_FullColourQsciHtml(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto sci = MakeEditor(g_bigPhp);
        auto* lexer = new QsciLexerHTML(sci.get());
        state.ResumeTiming();
        sci->setLexer(lexer);
        ColourRest(*sci);
        state.PauseTiming();
        sci.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * g_bigPhp.size()));
}

// One keystroke: "/*" at the end of line 1 turns everything below into a
// comment; only what shows is restyled and painted. Undone (untimed) after
// each iteration.
void BM_Keystroke(benchmark::State& state)
{
    TWebLexStyleModel model(TWebLexClass::PhpCli);
    auto sci = MakeEditor(kxbench::GeneratedPhpLines(100000, false));
    auto* lexer = new TWebLexQsciLexer(sci.get(), &model);
    lexer->ensureStyled(int(sci->SendScintilla(Base::SCI_GETLINECOUNT)) - 1);
    (void)sci->grab();
    const long endOfLine1 = sci->SendScintilla(Base::SCI_GETLINEENDPOSITION, 0L);
    quint64 lexed = 0;
    for (auto _ : state) {
        const quint64 before = lexer->linesLexed();
        sci->SendScintilla(Base::SCI_GOTOPOS, endOfLine1);
        sci->SendScintilla(Base::SCI_ADDTEXT, static_cast<unsigned long>(2), "/*");
        (void)sci->grab();
        state.PauseTiming();
        lexed = lexer->linesLexed() - before;
        sci->SendScintilla(Base::SCI_DELETERANGE, static_cast<unsigned long>(endOfLine1), 2L);
        (void)sci->grab();
        state.ResumeTiming();
    }
    state.counters["lines_lexed"] = double(lexed);
    state.counters["end_styled_line"] =
        double(sci->SendScintilla(Base::SCI_LINEFROMPOSITION, sci->SendScintilla(Base::SCI_GETENDSTYLED)));
}

// The same keystroke with nothing restyled or painted but the window repaint
// of an unstyled editor: what the keystroke costs without any lexer.
void BM_KeystrokeNoLexer(benchmark::State& state)
{
    auto sci = MakeEditor(kxbench::GeneratedPhpLines(100000, false));
    (void)sci->grab();
    const long endOfLine1 = sci->SendScintilla(Base::SCI_GETLINEENDPOSITION, 0L);
    for (auto _ : state) {
        sci->SendScintilla(Base::SCI_GOTOPOS, endOfLine1);
        sci->SendScintilla(Base::SCI_ADDTEXT, static_cast<unsigned long>(2), "/*");
        (void)sci->grab();
        state.PauseTiming();
        sci->SendScintilla(Base::SCI_DELETERANGE, static_cast<unsigned long>(endOfLine1), 2L);
        (void)sci->grab();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::string root;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--corpus=", 9) == 0)
            root = argv[i] + 9;
    if (root.empty()) {
        std::fprintf(stderr, "usage: kx_bench_lexer_qsci [benchmark flags] --corpus=DIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    const auto files = kxbench::FindFiles(root, {".php"});
    constexpr size_t kBig = 8u << 20;
    while (!files.empty() && g_bigPhp.size() < kBig)
        for (const std::string& f : files) {
            g_bigPhp += kxbench::ReadFile(f);
            g_bigPhp += '\n';
            if (g_bigPhp.size() >= kBig)
                break;
        }
    if (g_bigPhp.empty()) {
        std::fprintf(stderr, "kx_bench_lexer_qsci: no PHP files under %s\n", root.c_str());
        return 1;
    }
    benchmark::RegisterBenchmark("qsci/full_colour_8mb/weblex", BM_FullColourWebLex)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("qsci/full_colour_8mb/qscintilla_html", BM_FullColourQsciHtml)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("qsci/keystroke_100000_lines/weblex", BM_Keystroke)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("qsci/keystroke_100000_lines/no_lexer", BM_KeystrokeNoLexer)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
