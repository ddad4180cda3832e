/*
 * Tests TToolProcess, which runs one TToolCommand and reports a TToolResult through its finished
 * signal, and TAppMyExec, which runs a program from a given folder with a parameter line. A global
 * test environment creates the single QCoreApplication that the runs' signals need, and each test
 * waits through the shared WaitForResult helper. The cases cover the working folder, arguments
 * passed without a shell, merged or separate output channels, input bytes, fixed and silence-based
 * time limits, and failures before and at the start.
 */
#include "tools/toolprocess.h"
#include "toolstest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The event loop the runs report through; one for the whole binary.
class CoreApplication : public ::testing::Environment {
public:
  void SetUp() override {
    // Static, because QCoreApplication requires argc and argv to stay valid for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "tools-core-test";
    static char* argv[] = {name, nullptr};
    m_app = new QCoreApplication(argc, argv);
  }
  void TearDown() override { delete m_app; }

private:
  QCoreApplication* m_app = nullptr;
};
// Registered at namespace scope, so the environment exists before the tests run; gtest takes
// ownership of it.
const auto* const kApp = ::testing::AddGlobalTestEnvironment(new CoreApplication);

std::optional<TToolResult> run(const TToolCommand& command, int waitMs = 20000) {
  return toolstest::WaitForResult(TToolProcess::Start(command), &TToolProcess::finished, waitMs);
}

TEST(ToolProcess, RunsInItsOwnFolderWithArgumentsKeptWholeAndOutputInTheFile) {
  QTemporaryDir dir;
  const QString before = QDir::currentPath();
  TToolCommand command;
  command.program = QStringLiteral("sh");
  // Prints its folder and each argument on a line of its own.
  command.arguments = {QStringLiteral("-c"), QStringLiteral("pwd; for a in \"$@\"; do echo \"[$a]\"; done; echo err >&2"),
                       QStringLiteral("sh"), QStringLiteral("a b"), QStringLiteral("$HOME;x")};
  command.workingFolder = dir.path();
  command.outputFile = dir.filePath(QStringLiteral("out.htm"));
  const auto result = run(command);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, TToolResult::Status::Finished);
  // canonicalPath, because pwd prints the resolved folder; "err" from standard error ends up in
  // the same file after the standard output.
  EXPECT_EQ(toolstest::ReadFile(command.outputFile),
            QDir(dir.path()).canonicalPath().toUtf8() + "\n[a b]\n[$HOME;x]\nerr\n");
  // Running in another folder does not change the test's own current folder.
  EXPECT_EQ(QDir::currentPath(), before);
}

TEST(ToolProcess, CapturesChannelsApartAndGivesAnEmptyInput) {
  TToolCommand command;
  command.program = QStringLiteral("sh");
  // `cat` would wait for ever on an open input.
  command.arguments = {QStringLiteral("-c"), QStringLiteral("cat; echo out; echo err >&2")};
  command.mergeChannels = false;
  const auto result = run(command, 10000);
  ASSERT_TRUE(result);
  // Each channel holds only its own line, and cat ended at once, so the input was closed empty.
  EXPECT_EQ(result->output, "out\n");
  EXPECT_EQ(result->errorOutput, "err\n");
}

TEST(ToolProcess, TimeLimitKillsTheChild) {
  QTemporaryDir dir;
  TToolCommand command;
  command.program = QStringLiteral("sh");
  command.arguments = {QStringLiteral("-c"), QStringLiteral("echo started; sleep 30; echo late")};
  command.outputFile = dir.filePath(QStringLiteral("out.htm"));
  // Long enough for the shell to start and write its line on a loaded machine.
  command.timeoutMs = 1500;
  QElapsedTimer clock;
  clock.start();
  const auto result = run(command);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, TToolResult::Status::TimedOut);
  // The whole run stays far below the 30-second sleep.
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_FALSE(result->error.isEmpty());
  // What it wrote before is kept, and nothing comes after.
  QThread::msleep(200);
  EXPECT_EQ(toolstest::ReadFile(command.outputFile), "started\n");
}

// A limit counted from the last output lets a run that keeps reporting go
// past it; a silent one is stopped. Input bytes reach the child and end.
TEST(ToolProcess, ALimitWhileSilentAndInputBytes) {
  TToolCommand command;
  command.program = QStringLiteral("sh");
  command.arguments = {QStringLiteral("-c"),
                       QStringLiteral("read secret; echo \"[$secret]\"; for i in 1 2 3 4 5 6 7 8; do "
                                      "sleep 0.3; echo step; done")};
  // The bytes reach read and the input is then closed, so the child sees the end of input.
  command.inputData = "s3cret pass\n";
  // Shorter than the whole run, five times longer than a step.
  command.timeoutMs = 1500;
  command.timeoutWhileSilent = true;
  auto result = run(command, 60000);
  ASSERT_TRUE(result);
  // Eight 0.3-second steps take about 2.4 seconds, past the 1500 ms limit, yet the run finishes
  // because each step's output restarts the count.
  EXPECT_EQ(result->status, TToolResult::Status::Finished);
  EXPECT_TRUE(result->output.startsWith("[s3cret pass]\nstep\n")) << result->output.constData();
  EXPECT_EQ(result->output.count("step"), 8);

  // Same settings, but nothing follows "started" for longer than the limit, so the silent run is
  // stopped.
  command.arguments = {QStringLiteral("-c"), QStringLiteral("echo started; sleep 30")};
  command.timeoutMs = 1500;
  result = run(command, 60000);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, TToolResult::Status::TimedOut);
  EXPECT_EQ(result->output, "started\n");
}

TEST(ToolProcess, FailuresBeforeAndAtTheStart) {
  QTemporaryDir dir;
  TToolCommand missingInput;
  missingInput.program = QStringLiteral("cat");
  missingInput.inputFile = dir.filePath(QStringLiteral("nope.txt"));
  missingInput.outputFile = dir.filePath(QStringLiteral("out1.htm"));
  auto result = run(missingInput);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->started());
  EXPECT_EQ(result->error, RedirectedInputMissingText(missingInput.inputFile));
  EXPECT_FALSE(QFileInfo::exists(missingInput.outputFile));  // checked before anything is created

  TToolCommand missingProgram;
  missingProgram.program = dir.filePath(QStringLiteral("no-such-program"));
  missingProgram.outputFile = dir.filePath(QStringLiteral("out2.htm"));
  toolstest::WriteFile(missingProgram.outputFile, "old output");
  // A program that does not exist is reported as not started.
  result = run(missingProgram);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->started());
  EXPECT_TRUE(result->error.startsWith(RedirectedStartFailedText()));
  EXPECT_EQ(toolstest::ReadFile(missingProgram.outputFile), "");  // emptied, never read as new

  TToolCommand unwritable;
  unwritable.program = QStringLiteral("true");
  // The output's folder does not exist, so the file cannot be created and the error names it.
  unwritable.outputFile = dir.filePath(QStringLiteral("no-folder/out.htm"));
  result = run(unwritable);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->error, RedirectedOutputCreateText(unwritable.outputFile));
}

TEST(AppMyExec, ExePathAndErrorTexts) {
  TAppMyExec exec;
  // A trailing slash is dropped except on the root "/"; an empty path stays empty.
  const std::pair<QString, QString> paths[] = {
      {"/opt/tools/", "/opt/tools"}, {"/", "/"}, {"/opt/tools", "/opt/tools"}, {"", ""}};
  for (const auto& [given, stored] : paths) {
    exec.SetExePath(given);
    EXPECT_EQ(exec.ExePath(), stored) << given.toStdString();
  }
  // ErrNo is -1 before any run.
  EXPECT_EQ(exec.ErrNo(), -1);
  EXPECT_EQ(TAppMyExec::ErrorText(-1), QStringLiteral("Pas d'exécution"));
  EXPECT_EQ(TAppMyExec::ErrorText(2), QStringLiteral("Fichier non trouvé"));
  EXPECT_EQ(TAppMyExec::ErrorText(193), QStringLiteral("Pas d'erreur"));
  // Codes without a text give an empty string.
  EXPECT_EQ(TAppMyExec::ErrorText(25), QString());
  EXPECT_EQ(TAppMyExec::ErrorText(-7), QString());
}

TEST(AppMyExec, StartsInItsFolderAndReportsFailures) {
  QTemporaryDir dir;
  TAppMyExec exec;
  exec.ExeName = QStringLiteral("touch");
  // One parameter string holding a quoted name splits into two arguments, with the quotes removed.
  exec.ExeParams = {QStringLiteral("\"made here.txt\" second.txt")};
  exec.Wait = true;
  exec.TimeoutMs = 10000;
  exec.SetExePath(dir.path() + QLatin1Char('/'));
  EXPECT_EQ(exec.Arguments(), (QStringList{"made here.txt", "second.txt"}));
  const QString before = QDir::currentPath();
  // Execute reports no failure once the program has started; with Wait set, finished is emitted
  // after the program ends.
  ASSERT_EQ(exec.Execute().failure, TAppMyExec::Failure::None);
  const auto result = toolstest::WaitForResult(&exec, &TAppMyExec::finished);
  ASSERT_TRUE(result);
  EXPECT_EQ(exec.ErrNo(), 0);
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("made here.txt"))));
  EXPECT_EQ(QDir::currentPath(), before);

  // A folder that does not exist fails with ChDir.
  exec.SetExePath(dir.filePath(QStringLiteral("gone")));
  EXPECT_EQ(exec.Execute().failure, TAppMyExec::Failure::ChDir);

  exec.SetExePath(dir.path());
  exec.ExeName = dir.filePath(QStringLiteral("tidy.exe"));
  // A missing program fails as WinExec, with ErrNo 2 and that code's text as the message.
  const TAppMyExec::Outcome missing = exec.Execute();
  EXPECT_EQ(missing.failure, TAppMyExec::Failure::WinExec);
  EXPECT_EQ(exec.ErrNo(), 2);
  EXPECT_EQ(missing.message, QStringLiteral("Fichier non trouvé"));
}

}  // namespace
