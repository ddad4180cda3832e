/*
 * Tests for preview copies and TOwnedFiles. The path helpers name the copies a preview or run
 * writes, IsToolCopyName recognises such names, and BrowserArguments builds the command line that
 * opens a copy. TOwnedFiles remembers which files the program wrote, so that only those may be
 * replaced or deleted. Its record file lets a later instance clean up copies an earlier run left,
 * skipping any the user changed after they were remembered.
 */
#include "tools/previewfiles.h"
#include "toolstest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// XML documents keep their extension as written, and everything else, PHP included, previews as
// .htm. PreviewTempExtension lowercases the extension and gives .htm for an unsaved name. A saved
// document's run copy sits beside it with the document's extension; an unsaved one goes to the
// given folder as .html, or .xml when the third flag is set.
TEST(PreviewFiles, CopyNames) {
  EXPECT_EQ(PreviewCopyPath("/My Sites/a.html"), "/My Sites/kestrix_tmp.htm");
  EXPECT_EQ(PreviewCopyPath("/x/feed.XML"), "/x/kestrix_tmp.XML");
  EXPECT_EQ(PreviewCopyPath("/x/index.php"), "/x/kestrix_tmp.htm");
  EXPECT_EQ(PreviewTempExtension("Untitled 2"), ".htm");
  EXPECT_EQ(PreviewTempExtension("/x/feed.Xml"), ".xml");
  EXPECT_EQ(OldPreviewCopies("/x/a.php"), (QStringList{"/x/kestrix_tmp.php", "/x/kestrix_tmp.htm", "/x/kestrix_tmp.xml"}));
  EXPECT_EQ(OldPreviewCopies("/x/a.htm"), (QStringList{"/x/kestrix_tmp.htm", "/x/kestrix_tmp.xml"}));
  EXPECT_EQ(MarkupRunCopyPath("/x/a.html", true, false, "/u/"), "/x/kestrix_output_tmp.html");
  EXPECT_EQ(MarkupRunCopyPath("Untitled 1", false, false, "/u/"), "/u/kestrix_output_tmp.html");
  EXPECT_EQ(MarkupRunCopyPath("Untitled 1", false, true, "/u/"), "/u/kestrix_output_tmp.xml");
}

TEST(PreviewFiles, ToolCopyNames) {
  // kestrix_output_tmp matches with any extension or none, and kestrix_tmp matches with trailing
  // digits, in any folder.
  for (const char* copy : {"/x/kestrix_output_tmp.inc", "/x/kestrix_output_tmp.htm", "/x/kestrix_output_tmp",
                           "/x/kestrix_tmp.htm", "/x/kestrix_tmp12.php", "/tmp/kestrix-run-a1/kestrix_output_tmp.phtml"})
    EXPECT_TRUE(IsToolCopyName(copy)) << copy;
  // A prefix, an extra suffix like .bak, a longer name like kestrix_tmpl, or a folder with the
  // copy's name does not count.
  for (const char* document : {"/x/page.inc", "/x/kestrix_output_tmp.inc.bak", "/x/my_kestrix_tmp.php",
                               "/x/kestrix_tmpl.php", "/kestrix_tmp/index.php"})
    EXPECT_FALSE(IsToolCopyName(document)) << document;
}

TEST(PreviewFiles, BrowserArgumentsKeepThePathOneArgument) {
  const QString page = "/My Sites/kestrix_tmp.htm";
  struct Row {
    TBrowser browser;
    bool plain;
    QStringList expected;
  };
  // IE and Opera in plain mode get the bare path, and Safari gets it after -url. Firefox and
  // Netscape get a file URL with the blank percent-encoded.
  const Row rows[] = {
      {TBrowser::IE, false, {page}},
      {TBrowser::Firefox, false, {"file:///My%20Sites/kestrix_tmp.htm"}},
      {TBrowser::Netscape, false, {"file:///My%20Sites/kestrix_tmp.htm"}},
      {TBrowser::Opera, true, {page}},
      {TBrowser::Safari, false, {"-url", page}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(BrowserArguments(row.browser, page, row.plain), row.expected) << BrowserCaption(row.browser).toStdString();
  // # and ? are encoded so the browser reads them as part of the file name, not as fragment or
  // query.
  EXPECT_EQ(BrowserArguments(TBrowser::Firefox, "/a/#b?.htm", false), QStringList{"file:///a/%23b%3F.htm"});
}

TEST(PreviewFiles, OnlyTheProgramsOwnCopiesAreReplacedOrDeleted) {
  QTemporaryDir dir;
  // This is the shared instance, so entries made here stay for the rest of the process.
  TOwnedFiles& owned = TOwnedFiles::Instance();
  const QString mine = dir.filePath("kestrix_tmp.htm");
  const QString users = dir.filePath("kestrix_output_tmp.htm");
  // A path that does not exist yet may always be written.
  EXPECT_TRUE(owned.MayReplace(mine));  // nothing there yet
  toolstest::WriteFile(mine, "copy");
  owned.Remember(mine);
  toolstest::WriteFile(users, "the user's page");
  EXPECT_TRUE(owned.MayReplace(mine));
  EXPECT_FALSE(owned.MayReplace(users));
  // An unrecorded file is refused, and its contents are left untouched.
  EXPECT_FALSE(owned.RemoveOwn(users));
  EXPECT_EQ(toolstest::ReadFile(users), "the user's page");

  // The user wrote over the copy since: now it is the user's.
  toolstest::WriteFile(mine, "edited by the user");
  // The recorded copy changed after Remember, so it now counts as the user's until it is
  // remembered again.
  EXPECT_FALSE(owned.MayReplace(mine));
  owned.Remember(mine);
  EXPECT_TRUE(owned.RemoveOwn(mine));
  EXPECT_FALSE(QFileInfo::exists(mine));

  // A link under the copy's name is never followed.
  ASSERT_TRUE(QFile::link(users, mine));
  // The name is still recorded, but a symbolic link in its place is refused.
  EXPECT_FALSE(owned.MayReplace(mine));
}

TEST(PreviewFiles, TheRecordOutlivesTheRun) {
  QTemporaryDir dir;
  const QString record = dir.filePath("record.txt");
  const QString left = dir.filePath("left behind.htm");
  const QString changed = dir.filePath("changed.htm");
  {
    // Each instance given the same record file sees what earlier ones remembered.
    TOwnedFiles run;
    run.SetRecordFile(record);
    for (const QString& path : {left, changed}) {
      toolstest::WriteFile(path, "copy");
      run.Remember(path);
    }
  }  // the run ends without cleaning up
  toolstest::WriteFile(changed, "the user's text now");
  TOwnedFiles next;
  next.SetRecordFile(record);
  EXPECT_TRUE(next.MayReplace(left));
  EXPECT_FALSE(next.MayReplace(changed));
  EXPECT_TRUE(next.RemoveOwn(left));
  // Removing a file also drops its entry from the record.
  EXPECT_FALSE(QString::fromUtf8(toolstest::ReadFile(record)).contains("left behind"));
}

// At the next start the copies a killed run left go, with the private run
// folder they were in; what the user changed since stays.
TEST(PreviewFiles, LeftCopiesAreRemovedAtTheNextStart) {
  QTemporaryDir dir;
  const QString record = dir.filePath("record.txt");
  // Folders named kestrix-run-… are the private run folders, removed once their recorded copies
  // are gone.
  QDir(dir.path()).mkpath("kestrix-run-AbC123");
  const QString beside = dir.filePath("kestrix_output_tmp.inc");
  const QString changed = dir.filePath("kestrix_tmp2.php");
  const QString rewritten = dir.filePath("kestrix_tmp.htm");
  const QString privateCopy = dir.filePath("kestrix-run-AbC123/kestrix_output_tmp.php");
  const QString users = dir.filePath("kestrix_output_tmp.htm");
  const QString output = dir.filePath("kestrix-run-AbC123/kestrix_output_tmp.htm");
  {
    TOwnedFiles killed;
    killed.SetRecordFile(record);
    for (const QString& path : {beside, changed, rewritten, privateCopy}) {
      toolstest::WriteFile(path, "copy");
      killed.Remember(path);
    }
    // The output of a run that was still going when the program died.
    toolstest::WriteFile(output, "");
    // A pending file may keep changing while the run goes on, so new contents still leave it
    // replaceable, as the two checks show.
    killed.RememberPending(output);
    EXPECT_TRUE(killed.MayReplace(output));
    toolstest::WriteFile(output, "what the script printed");
    EXPECT_TRUE(killed.MayReplace(output));
  }
  toolstest::WriteFile(changed, "the user's text now");
  toolstest::WriteFile(users, "never recorded");
  TOwnedFiles next;
  next.SetRecordFile(record);
  // This run wrote and remembered the copy again, so the clean-up keeps it.
  toolstest::WriteFile(rewritten, "this run's copy");  // written again before the clean-up
  next.Remember(rewritten);
  next.RemoveLeftCopies();
  EXPECT_FALSE(QFileInfo::exists(beside));
  EXPECT_FALSE(QFileInfo::exists(privateCopy));
  EXPECT_FALSE(QFileInfo::exists(output));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("kestrix-run-AbC123")));
  EXPECT_EQ(toolstest::ReadFile(changed), "the user's text now");
  EXPECT_EQ(toolstest::ReadFile(users), "never recorded");
  EXPECT_EQ(toolstest::ReadFile(rewritten), "this run's copy");
  // The changed copy is dropped from the record, so it is never claimed again.
  EXPECT_FALSE(next.MayReplace(changed));  // forgotten: the user's now
  EXPECT_FALSE(QString::fromUtf8(toolstest::ReadFile(record)).contains("kestrix_tmp2.php"));
}

}  // namespace
