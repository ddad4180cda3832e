/*
 * Tests the Tidy wrapper at three levels: the option lines each mode builds, the rewriting of
 * script tags in Tidy's output, and whole runs of a Tidy program through TTidyRun. Runs go through
 * a local helper that starts a TTidyRun and waits for its finished signal, so they need a running
 * event loop. The real-program test also needs an executable named "tidy" on the search path. The
 * last test points TMPDIR at a private folder, so counting work folders before and after a killed
 * run is not disturbed by other processes.
 */
#include "tools/tidy.h"
#include "toolstest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// The first six lines are the same in every mode and each mode's own options start at index 6;
// standard mode is expected to hold "indent: auto" twice.
TEST(Tidy, ConfigurationsShareTheirFrameAndWriteUtf8) {
  const QStringList standard = TidyConfiguration(TTidyMode::Standard);
  const QStringList xml = TidyConfiguration(TTidyMode::Xml);
  EXPECT_EQ(standard.mid(0, 6), xml.mid(0, 6));
  EXPECT_EQ(standard.at(5), "wrap: 0");
  EXPECT_EQ(xml.mid(6, 3), (QStringList{"output-xml: yes", "add-xml-space: no", "add-xml-decl: yes"}));
  EXPECT_EQ(TidyConfiguration(TTidyMode::Css2).mid(6, 2), (QStringList{"join-classes: yes", "join-styles: yes"}));
  EXPECT_EQ(TidyConfiguration(TTidyMode::Xhtml).at(6), "output-xhtml: yes");
  EXPECT_EQ(standard.count("indent: auto"), 2);
  EXPECT_TRUE(standard.contains("char-encoding: utf8"));
  EXPECT_EQ(standard.mid(6, 2), (QStringList{"break-before-br: yes", "tidy-mark: no"}));
}

TEST(Tidy, ScriptTagsRewritten) {
  const QString tidyTag = "<script language=\"javascript\" type=\"text/javascript\">";
  const QString xmlTag = "<script language=\"javascript\" type=\"text/javascript\" xml:space=\"preserve\">";
  const QString wanted = "<script type=\"text/javascript\" language=\"javascript\">";
  // Both tags in one string are rewritten, so the rewrite covers every occurrence, and the text
  // between the tags is left alone.
  EXPECT_EQ(RewriteTidyScriptTags("a" + tidyTag + "b" + tidyTag, TTidyMode::Standard), "a" + wanted + "b" + wanted);
  // In Xml mode the xml:space attribute is dropped along with the reordering; in Xhtml mode the
  // same tag passes through unchanged.
  EXPECT_EQ(RewriteTidyScriptTags(xmlTag, TTidyMode::Xml), wanted);
  EXPECT_EQ(RewriteTidyScriptTags(xmlTag, TTidyMode::Xhtml), xmlTag);
}

// timeoutMs is the run's own limit, passed to Start; it is separate from how long the helper waits
// for the finished signal.
std::optional<TTidyResult> tidy(const QString& program, const QString& text, TTidyMode mode, int timeoutMs = 20000) {
  return toolstest::WaitForResult(TTidyRun::Start(program, text, mode, timeoutMs), &TTidyRun::finished);
}

// The real program.
TEST(Tidy, RealRuns) {
  const auto xhtml = tidy("tidy", QString::fromUtf8("<p>Grüße € x<br>"), TTidyMode::Xhtml);
  ASSERT_TRUE(xhtml);
  ASSERT_TRUE(xhtml->ok) << xhtml->error.toStdString();
  EXPECT_TRUE(xhtml->text.contains("<br />"));
  EXPECT_TRUE(xhtml->text.contains(QString::fromUtf8("Grüße €")));
  // Messages are kept in Tidy's own "line L column C - Kind:" form, one per list item.
  EXPECT_TRUE(xhtml->messages.first().startsWith("line 1 column 1 - Warning:")) << xhtml->messages.join('\n').toStdString();

  // Errors: no text comes back, the messages do.
  const auto broken = tidy("tidy", "<p>x<foo>", TTidyMode::Standard);
  ASSERT_TRUE(broken);
  EXPECT_FALSE(broken->ok);
  EXPECT_TRUE(broken->text.isEmpty());
  EXPECT_TRUE(broken->messages.join('\n').contains("<foo> is not recognized")) << broken->messages.join('\n').toStdString();

  // A program path that does not exist still yields a result, with ok false and an error text,
  // rather than no result at all.
  const auto missing = tidy("/nonexistent/tidy", "<p>x", TTidyMode::Standard);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->ok);
  EXPECT_FALSE(missing->error.isEmpty());
}

TEST(Tidy, HangingProgramIsStoppedAndLeavesNoWorkFiles) {
  // A temporary folder of this test's own: other runs of Tidy on the
  // machine make and remove their work folders in the shared one meanwhile.
  QTemporaryDir temp;
  // Restores TMPDIR when the scope ends, even after an early ASSERT return; a null value means the
  // variable was unset and is unset again rather than set empty.
  struct TempFolder {
    QByteArray old = qgetenv("TMPDIR");
    ~TempFolder() { old.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", old); }
  } restore;
  qputenv("TMPDIR", temp.path().toLocal8Bit());
  // Snapshot of the work folders already present, compared with the listing after the killed run.
  const QStringList before = QDir::temp().entryList({"kestrix-tidy-*"}, QDir::Dirs);
  // Stands in for a Tidy that never ends.
  QTemporaryDir bin;
  const QString stub = bin.filePath("tidy");
  // exec replaces the shell with sleep, so the stub is a single process that never ends on its
  // own.
  toolstest::WriteFile(stub, "#!/bin/sh\nexec sleep 30\n");
  QFile::setPermissions(stub, QFile::ReadOwner | QFile::ExeOwner);
  // A 300 ms limit, far below the stub's 30-second sleep, so the result can only come from the
  // time limit.
  const auto hung = tidy(stub, "<p>x", TTidyMode::Standard, 300);
  ASSERT_TRUE(hung);
  EXPECT_FALSE(hung->ok);
  EXPECT_TRUE(hung->text.isEmpty());
  EXPECT_EQ(QDir::temp().entryList({"kestrix-tidy-*"}, QDir::Dirs), before);
  // Proves that both listings looked in the private folder and not the shared one.
  EXPECT_EQ(QDir::tempPath(), temp.path());
}

}  // namespace
