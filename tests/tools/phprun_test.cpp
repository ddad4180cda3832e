/*
 * Tests for the helpers behind running PHP on a document. PhpRunFiles picks where the script copy,
 * output file and working folder go. PhpArguments builds the interpreter's argument list.
 * PhpParameterText turns that list into an editable line with %filename% in place of the script,
 * and PhpArgumentsFromText splits the line back. ParseInterpreterOutput turns the output lines
 * into rows, with the copy's path replaced by the document's, and MessageLocation finds where a
 * row points. The last test starts a real program named php through TToolProcess, so it needs one
 * that can be started.
 */
#include "tools/phprun.h"
#include "tools/toolprocess.h"
#include "toolstest.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// A saved document gets its copies in its own folder, named kestrix_output_tmp plus the document's
// extension; Makefile has none, so its copy has none either. An unsaved one gets a .php copy in
// the run folder for Run and in the data folder for SyntaxCheck.
TEST(PhpRun, FilesBesideTheDocumentOrInAPrivateFolder) {
  struct Row {
    TPhpCommand command;
    QString document;
    bool hasFile;
    TPhpRunFiles expected;
  };
  const Row rows[] = {
      {TPhpCommand::Run, "/www/index.php", true,
       {"/www/kestrix_output_tmp.php", "/www/kestrix_output_tmp.htm", "/www/"}},
      {TPhpCommand::SyntaxCheck, "/www/page.inc", true,
       {"/www/kestrix_output_tmp.inc", "/www/kestrix_output_tmp.htm", "/www/"}},
      {TPhpCommand::Run, "/www/Makefile", true, {"/www/kestrix_output_tmp", "/www/kestrix_output_tmp.htm", "/www/"}},
      {TPhpCommand::Run, "Untitled 1", false,
       {"/run/kx/kestrix_output_tmp.php", "/run/kx/kestrix_output_tmp.htm", "/run/kx/"}},
      {TPhpCommand::SyntaxCheck, "Untitled 1", false,
       {"/home/u/data/kestrix_output_tmp.php", "/home/u/data/kestrix_output_tmp.htm", "/home/u/data/"}},
  };
  for (const Row& row : rows) {
    // The last two arguments are the run folder and the data folder, in that order; the rows
    // expect one or the other only for unsaved documents.
    const TPhpRunFiles files = PhpRunFiles(row.command, row.document, row.hasFile, "/run/kx/", "/home/u/data/");
    EXPECT_EQ(files.scriptCopy, row.expected.scriptCopy);
    EXPECT_EQ(files.outputFile, row.expected.outputFile);
    EXPECT_EQ(files.workingFolder, row.expected.workingFolder);
  }
}

TEST(PhpRun, ArgumentsAndTheEditableParameterLine) {
  const QString script = "/my sites/kestrix_output_tmp.php";
  // The order is -l for a syntax check first, then -c with the ini file only when one is given,
  // then -f with the script.
  EXPECT_EQ(PhpArguments(TPhpCommand::Run, script, ""), (QStringList{"-f", script}));
  EXPECT_EQ(PhpArguments(TPhpCommand::Run, script, "/etc/php.ini"), (QStringList{"-c", "/etc/php.ini", "-f", script}));
  EXPECT_EQ(PhpArguments(TPhpCommand::SyntaxCheck, script, ""), (QStringList{"-l", "-f", script}));
  EXPECT_EQ(PhpArguments(TPhpCommand::SyntaxCheck, script, "/a b/php.ini"),
            (QStringList{"-l", "-c", "/a b/php.ini", "-f", script}));

  // The ini path has a blank, so it is quoted, and the script path is shown as a quoted %filename%
  // placeholder.
  const QString shown = PhpParameterText(PhpArguments(TPhpCommand::Run, script, "/a b/php.ini"), script);
  EXPECT_EQ(shown, "-c \"/a b/php.ini\" -f \"%filename%\"");
  // Words typed after the placeholder are kept as further arguments, and %filename% becomes the
  // script path again.
  EXPECT_EQ(PhpArgumentsFromText(shown + " extra", script),
            (QStringList{"-c", "/a b/php.ini", "-f", script, "extra"}));
  // A path that holds quotes or blanks stays one argument.
  const QString odd = "/x/\"quoted\" name; rm -rf/kestrix_output_tmp.php";
  // The placeholder is also replaced inside a word, so %filename%x gives the path followed by x.
  EXPECT_EQ(PhpArgumentsFromText("-f %filename% -- %filename%x", odd), (QStringList{"-f", odd, "--", odd + "x"}));
  // Without the placeholder the script is not passed.
  EXPECT_EQ(PhpArgumentsFromText("-v", script), QStringList{"-v"});
}

// Blanks separate words, and either kind of quote groups them. Each quote is plain text inside the
// other kind. Quoted parts join the text around them, empty quotes give empty words, and $, ; and
// backslash stay as typed. An unclosed quote runs to the end. Inside double quotes a doubled quote
// gives one quote, so "say """hi"""" gives say "hi".
TEST(PhpRun, ParameterLineSplitsLikeACommandLine) {
  const struct {
    const char* text;
    QStringList expected;
  } rows[] = {
      {"a  b", {"a", "b"}},
      {"'x y' z", {"x y", "z"}},
      {"\"x y\" z", {"x y", "z"}},
      {"'it\"s' \"it's\"", {"it\"s", "it's"}},
      {"pre'x y'post", {"prex ypost"}},
      {"'' \"\"", {"", ""}},
      {"\"say \"\"\"hi\"\"\"\"", {"say \"hi\""}},
      {"'$HOME;x' \\n", {"$HOME;x", "\\n"}},
      {"'open", {"open"}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(SplitParameterLine(row.text), row.expected) << row.text;
  // What the box shows splits back into the same arguments.
  const QStringList arguments{"-d", "x='1 2'", "it's", "a\"b"};
  // Quotes, apostrophes and blanks inside arguments survive the trip through the shown line.
  EXPECT_EQ(PhpArgumentsFromText(PhpParameterText(arguments, "/s.php"), "/s.php"), arguments);
}

// Rows come out grouped by kind (Fatal error, Parse error, Notice, Warning), keeping input order
// within a kind. A line naming two kinds gives a row under each. The line number comes from "on
// line N", or else from a leading number, as in 12. HTML tags are stripped, and lines naming no
// kind give no row.
TEST(PhpRun, OutputParsedIntoRowsByKind) {
  const QString doc = "/www/index.php";
  const QStringList lines{
      "PHP Warning:  Undefined variable $x in /www/kestrix_output_tmp.php on line 4",
      "<b>Notice</b>: something in <b>/www/kestrix_output_tmp.php</b> on line <b>2</b><br />",
      "PHP Parse error:  syntax error, unexpected T_STRING in /www/kestrix_output_tmp.php on line 7",
      "12 Warning without a marker",
      "Fatal error and Warning together",
      "Stack trace:",
      "No syntax errors detected in /www/kestrix_output_tmp.php",
  };
  const QList<TInterpreterMessage> rows = ParseInterpreterOutput(lines, doc);
  const QList<TInterpreterMessage> expected{
      {"Fatal error", "", "Fatal error and Warning together", doc},
      {"Parse error", "7", "PHP Parse error:  syntax error, unexpected T_STRING in /www/index.php on line 7", doc},
      {"Notice", "2", "Notice: something in /www/index.php on line 2", doc},
      {"Warning", "4", "PHP Warning:  Undefined variable $x in /www/index.php on line 4", doc},
      {"Warning", "12", "12 Warning without a marker", doc},
      {"Warning", "", "Fatal error and Warning together", doc},
  };
  EXPECT_EQ(rows, expected);
  // The "No syntax errors" line and an empty line give no rows.
  EXPECT_TRUE(ParseInterpreterOutput({"No syntax errors detected in x.php", ""}, doc).isEmpty());
}

// The logged copy carries the PHP prefix and is the one kept. The displayed copy and the "Errors
// parsing" line add nothing.
TEST(PhpRun, LoggedAndDisplayedCopiesOfOneMessageGiveOneRow) {
  // display_errors and log_errors both on: PHP prints each message twice.
  const QStringList lines{
      "PHP Parse error:  syntax error, unexpected token \"echo\" in /w/kestrix_output_tmp.php on line 3", "",
      "Parse error: syntax error, unexpected token \"echo\" in /w/kestrix_output_tmp.php on line 3",
      "Errors parsing /w/kestrix_output_tmp.php"};
  const QList<TInterpreterMessage> rows = ParseInterpreterOutput(lines, "/w/a.php");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].error, "PHP Parse error:  syntax error, unexpected token \"echo\" in /w/a.php on line 3");
  // Displayed alone (no log copy), the message is a row of its own.
  EXPECT_EQ(ParseInterpreterOutput({lines[2]}, "/w/a.php").size(), 1);
}

// With a "in … on line N" marker the file and number are taken out. Without one the file is empty
// and the whole message stands in as the line text.
TEST(PhpRun, WhereAMessagePoints) {
  struct Row {
    QString message, file, line;
  };
  const Row rows[] = {
      {"PHP Parse error:  syntax error, unexpected T_STRING in /www/index.php on line 7", "/www/index.php", "7"},
      {"Warning: Undefined variable $in in /a/b.php on line 12", "/a/b.php", "12"},
      {"no marker at all", "", "no marker at all"},
      {"Stack trace:", "", "Stack trace:"},
  };
  for (const Row& row : rows) {
    const TMessageLocation location = MessageLocation(row.message);
    EXPECT_EQ(location.file, row.file) << row.message.toStdString();
    EXPECT_EQ(location.lineText, row.line) << row.message.toStdString();
  }
  // TidyMessageLine takes the number after "line", and gives an empty result when there is none.
  EXPECT_EQ(TidyMessageLine("line 3 column 5 - Warning: missing </p>"), "3");
  EXPECT_EQ(TidyMessageLine("This document has errors that must be fixed"), "");
}

// The interpreter itself, on a copy of a document as the commands make it.
TEST(PhpRun, RealSyntaxCheck) {
  QTemporaryDir dir;
  // The document itself is never written; its name has a blank to check paths with spaces. Only
  // the copy beside it is created.
  const QString doc = dir.filePath("broken page.php");
  struct Case {
    QByteArray text;
    int rows;
  };
  for (const Case& c : {Case{"<?php\n$a = 1\necho $a;\n", 1}, Case{"<?php\necho 6*7;\n", 0}}) {
    // With hasFile true the empty run and data folders are not used.
    const TPhpRunFiles files = PhpRunFiles(TPhpCommand::SyntaxCheck, doc, true, "", "");
    toolstest::WriteFile(files.scriptCopy, c.text);
    TToolCommand command;
    command.program = "php";
    command.arguments = PhpArguments(TPhpCommand::SyntaxCheck, files.scriptCopy, "");
    command.workingFolder = files.workingFolder;
    command.outputFile = files.outputFile;
    // This blocks until TToolProcess reports finished; the interpreter's output goes to
    // files.outputFile.
    const auto result = toolstest::WaitForResult(TToolProcess::Start(command), &TToolProcess::finished);
    ASSERT_TRUE(result && result->started());
    const QList<TInterpreterMessage> rows = ParseInterpreterOutput(ReadOutputLines(files.outputFile), doc);
    ASSERT_EQ(rows.size(), c.rows) << ReadOutputLines(files.outputFile).join('\n').toStdString();
    if (c.rows) {
      EXPECT_EQ(rows[0].kind, "Parse error");
      EXPECT_EQ(rows[0].line, "3");
      // The row must name the document, not the copy the interpreter actually read.
      EXPECT_TRUE(rows[0].error.contains(doc)) << rows[0].error.toStdString();
      EXPECT_EQ(MessageLocation(rows[0].error).file, doc);
    }
  }
}

}  // namespace
