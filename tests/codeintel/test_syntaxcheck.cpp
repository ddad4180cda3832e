// The live syntax check: reading the interpreter, the comment and lexer
// scans, running the real interpreter, and results reaching the manager's
// events only while they are current.

#include "codemanager_fixture.h"

#include "codeintel/codeparser.h"
#include "codeintel/syntaxcheck.h"
#include "codeintel/syntaxcheckrunner.h"
#include "lexer/webLexEngine.h"
#include "lexer/webLexHighlighter.h"

#include <QElapsedTimer>
#include <QStandardPaths>

using namespace std::chrono_literals;

namespace {
// Registers kxtest's core application environment with GoogleTest, which sets such environments up
// before the first test runs. The tests move from isolated pieces to the whole path. Canned
// interpreter output is read into error rows. Single lines go through the comment scanner and
// through a lexer scan driven by a real highlighter. The lint command is checked as a program plus
// an argument list. Two tests need a PHP interpreter found on the system and skip without one; the
// last drives the code manager's timer step and polls the fixture's counters.
const auto *const g_app = ::testing::AddGlobalTestEnvironment(new kxtest::CoreApplicationEnvironment);
}
using kxtest::StringEditor;

namespace {

struct LintCase {
    const char *name;
    const char *output;
    int line;        // 0: no error
    const char *kind;
    const char *message;
};

const LintCase lintCases[] = {
    {"plain_php8_leading_break",
     "\nParse error: syntax error, unexpected end of file in /tmp/phpAbc123.php on line 2\n"
     "Errors parsing /tmp/phpAbc123.php\n",
     2, "Parse error", "syntax error, unexpected end of file"},
    {"markup", "<br />\n<b>Parse error</b>:  syntax error, unexpected '}' in <b>/tmp/x.php</b> on line <b>7</b><br />\n",
     7, "Parse error", "syntax error, unexpected '}'"},
    {"clean", "No syntax errors detected in /tmp/x.php\n", 0, "", ""},
    {"nothing", "", 0, "", ""},
};

class LintOutput : public ::testing::TestWithParam<LintCase> {};

} // namespace

TEST_P(LintOutput, Read)
{
    const LintCase &c = GetParam();
    const TCodeSyntaxErrorItems errors = ParsePhpLintOutput(QString::fromUtf8(c.output));
    if (c.line == 0) {
        EXPECT_TRUE(errors.isEmpty());
        return;
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].Line, c.line);
    // The output gives only a line number, so every row is expected at column 1.
    EXPECT_EQ(errors[0].Column, 1);
    EXPECT_EQ(errors[0].Kind, QString::fromUtf8(c.kind));
    EXPECT_EQ(errors[0].Message, QString::fromUtf8(c.message));
}

// Each instance is named after its row, so a failure reads as SyntaxCheck/LintOutput.Read/markup
// rather than an index.
INSTANTIATE_TEST_SUITE_P(SyntaxCheck, LintOutput, ::testing::ValuesIn(lintCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SyntaxCheck, CommentScan)
{
    TWebLexSyntaxCheckSettings settings;
    const TUserItemScanner scanner(settings);
    struct Row {
        const char *line;
        int todoColumn;   // 0: none
        const char *todoText;
        int bugColumn;
    };
    const Row rows[] = {
        {"// TODO: spaced out", 0, "", 0},        // the marker must follow "//" directly
        {"$x = 1; //TODO: fix", 16, " fix", 0},
        {"<!--TODO: a --> b -->", 10, " a --> b ", 0},   // up to the last "-->"
        {"//todo: any case", 8, " any case", 0},
        {"//BUG: broken", 0, "", 7},
        {"//TODO:", 0, "", 0},                    // nothing after the marker
    };
    for (const Row &row : rows) {
        TUserItemScan scan;
        scanner.ScanLine(QString::fromUtf8(row.line), 4, scan);
        SCOPED_TRACE(row.line);
        // A zero expected column means no item, so the count is asserted before any field is read.
        ASSERT_EQ(scan.Todo.size(), row.todoColumn ? 1 : 0);
        if (row.todoColumn) {
            EXPECT_EQ(scan.Todo[0].Column, row.todoColumn);
            EXPECT_EQ(scan.Todo[0].Line, 4);
            EXPECT_EQ(scan.Todo[0].Text, QString::fromUtf8(row.todoText));
        }
        ASSERT_EQ(scan.Bug.size(), row.bugColumn ? 1 : 0);
        if (row.bugColumn)
            EXPECT_EQ(scan.Bug[0].Column, row.bugColumn);
    }
    // Markers are text, not patterns.
    settings.TodoItemsPrefix1 = QStringLiteral("(.*)");
    TUserItemScan scan;
    TUserItemScanner(settings).ScanLine(QStringLiteral("//TODO: x"), 1, scan);
    EXPECT_TRUE(scan.Todo.isEmpty());
}

TEST(SyntaxCheck, LexerErrorRows)
{
    kx::lexer::TWebLexEngine engine;
    kx::lexer::TWebLexHtmlSyn highlighter;
    // The highlighter is joined to the engine, told to use the engine's options and reset to its
    // starting range before the first line; the same highlighter is then passed for every line.
    highlighter.SetEngine(&engine);
    highlighter.OptionsBase().SetUseEngineOptions(true);
    highlighter.UpdateOptions();
    highlighter.ResetRange();
    const TCodeSource source = TCodeSource::FromText(
        QStringLiteral("<html>\n<body>\n<p><foo>\n<style>p { colr: red; }</style>\n</body>"));
    TCodeSyntaxErrorItems errors;
    int n = 0;
    for (const auto line : source.Lines)
        ScanLexerErrors(highlighter, line, ++n, errors);
    ASSERT_GE(errors.size(), 2);
    EXPECT_EQ(errors[0].Kind, QStringLiteral("HTML"));
    EXPECT_EQ(SyntaxErrorPositionText(errors[0]), QStringLiteral("Line 3 : Col 5"));
    EXPECT_EQ(errors[0].Message, QStringLiteral("Invalid tag \"foo\""));
    EXPECT_EQ(errors[1].Kind, QStringLiteral("CSS"));
    EXPECT_EQ(errors[1].Message, QStringLiteral("Invalid property \"colr\""));

    // The row keeps the position in one number; columns above 4095 are cut.
    EXPECT_EQ(SyntaxErrorPositionNumber({5, 3, {}, {}}), 5 + 3 * 4096);
    EXPECT_EQ(SyntaxErrorPositionNumber({9000, 3, {}, {}}), 4095 + 3 * 4096);
    EXPECT_EQ(SyntaxErrorPositionFromNumber(4095 + 3 * 4096), (TCodePosition{4095, 3}));
}

// Namespace separators belong to names; only a stray one is reported.
TEST(SyntaxCheck, NamespacedPhpGivesNoLexerRows)
{
    kx::lexer::TWebLexEngine engine;
    kx::lexer::TWebLexHtmlSyn highlighter;
    highlighter.SetEngine(&engine);
    highlighter.OptionsBase().SetUseEngineOptions(true);
    highlighter.UpdateOptions();
    highlighter.ResetRange();
    const TCodeSource source = TCodeSource::FromText(QStringLiteral(
        "<?php\nnamespace App\\Http;\nuse Psr\\Log\\LoggerInterface;\nuse App\\{A, B};\n"
        "class C extends \\Exception implements \\Countable {\n"
        "  function f(\\Throwable $e) { return \\strlen(namespace\\x) . new \\Foo\\Bar(); }\n}\n$a = 1 \\ 2;\n"));
    TCodeSyntaxErrorItems errors;
    int n = 0;
    for (const auto line : source.Lines)
        ScanLexerErrors(highlighter, line, ++n, errors);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(SyntaxErrorPositionText(errors[0]), QStringLiteral("Line 8 : Col 8"));
    EXPECT_EQ(errors[0].Message, QStringLiteral("Invalid token \"\\\""));
}

TEST(SyntaxCheck, LintCommandIsAnArgumentList)
{
    // The file name with a space and a semicolon stays one argument; the -d pairs send errors to
    // standard output without HTML or logging, and the ini path given here adds no argument.
    const TPhpLintCommand command =
        PhpLintCommand(QStringLiteral("/usr/bin/php"), QStringLiteral("/missing/php.ini"), QStringLiteral("/tmp/a b;rm.php"));
    EXPECT_EQ(command.Program, QStringLiteral("/usr/bin/php"));
    EXPECT_EQ(command.Arguments, (QStringList{"-d", "display_errors=stdout", "-d", "html_errors=0", "-d",
                                              "log_errors=0", "-l", "/tmp/a b;rm.php"}));
    // An empty interpreter path gives an empty command, and a path to no file resolves to an empty
    // string, which is how the later tests tell that PHP is missing.
    EXPECT_TRUE(PhpLintCommand({}, {}, QStringLiteral("/tmp/x.php")).IsEmpty());
    EXPECT_TRUE(ResolvePhpInterpreter(QStringLiteral("/no/such/php")).isEmpty());
}

// The real interpreter: Debian's php.ini sends lint errors to standard
// error only, so the command's own settings matter.
TEST(SyntaxCheck, RealInterpreter)
{
    const QString php = ResolvePhpInterpreter(QStringLiteral("php"));
    if (php.isEmpty())
        GTEST_SKIP() << "php is not installed";
    QTemporaryDir dir;
    // The directory is removed when dir goes out of scope; the file's second line is a parse
    // error.
    const QString file = dir.path() + QStringLiteral("/bad.php");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<?php\n$x = ;\n");
    // Closed before the run so the written bytes reach the file the interpreter reads.
    out.close();
    TConOutputCatcherTask task;
    // No ini path is given, so the command's own -d options must route the error to standard
    // output, where task.Output collects it.
    task.Command = PhpLintCommand(php, {}, file);
    TConOutputCatcher::RunCommand(task);
    const TCodeSyntaxErrorItems errors = ParsePhpLintOutput(task.Output);
    ASSERT_EQ(errors.size(), 1) << task.Output.toStdString();
    EXPECT_EQ(errors[0].Line, 2);
    EXPECT_EQ(errors[0].Kind, QStringLiteral("Parse error"));

    // A program that does not end is killed at the time limit.
    TConOutputCatcherTask hung;
    // -r runs the inline code, a 30-second sleep, far past the 300 ms limit set next.
    hung.Command = {php, {QStringLiteral("-r"), QStringLiteral("sleep(30);")}};
    hung.TimeLimitMs = 300;
    QElapsedTimer clock;
    clock.start();
    TConOutputCatcher::RunCommand(hung);
    EXPECT_TRUE(hung.TimedOut);
    EXPECT_LT(clock.elapsed(), 10000);
}

// ---------------------------------------------------------------- through the manager

using kxtest::LiveCheckTest;

TEST_F(LiveCheckTest, ReportsTheActiveDocument)
{
    if (ResolvePhpInterpreter(QStringLiteral("php")).isEmpty())
        GTEST_SKIP() << "php is not installed";
    StringEditor editor(QStringLiteral("<?php //TODO: later\n$x = ;\n?>\n<p><foo>"));
    OpenActive(QStringLiteral("Untitled 1"), &editor);
    Manager->SyntaxCheckTimerStep();
    EXPECT_FALSE(Manager->SyntaxCheckPending()) << "the step stops its timer";
    // The interpreter's result arrives later, so the report counter is polled before the lists it
    // fills are read.
    ASSERT_TRUE(PollUntil([this] { return PhpReports == 1; }));
    ASSERT_EQ(PhpErrors.size(), 1);
    EXPECT_EQ(PhpErrors[0].Line, 2);
    ASSERT_EQ(LexerErrors.size(), 1);
    EXPECT_EQ(LexerErrors[0].Message, QStringLiteral("Invalid tag \"foo\""));
    ASSERT_EQ(Todo.size(), 1);
    EXPECT_EQ(Todo[0].Text, QStringLiteral(" later"));

    // Fixed: an empty list, which removes the mark.
    editor.Content = QStringLiteral("<?php\n$x = 1;\n");
    // EditorChanged reports the new text; after the next step the counter must reach 2, a second
    // report.
    Manager->EditorChanged(&editor);
    Manager->SyntaxCheckTimerStep();
    ASSERT_TRUE(PollUntil([this] { return PhpReports == 2; }));
    EXPECT_TRUE(PhpErrors.isEmpty());
}

