/*
 * Checks the small text, file and path helpers case by case. It covers the substring before a
 * delimiter, splitting on a multi-character marker, private temporary files, and Latin-1 HTML
 * entities in both directions. It also covers which targets may be handed to the desktop for
 * opening, and how the program's data folder is found from an executable's folder. Each test
 * builds its own files in a QTemporaryDir. The one state shared between tests is TMPDIR, which the
 * temporary-file test sets and then clears.
 */
#include "services/appfolders.h"
#include "services/utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

TEST(Utilities, TakeBefore)
{
    EXPECT_EQ(TakeBefore("abc in def", " in "), "abc");
    // A delimiter that never occurs gives an empty string, the same result as a delimiter at the
    // very start, not the whole text.
    EXPECT_EQ(TakeBefore("abc in def", " on line "), "");
    EXPECT_EQ(TakeBefore(" in def", " in "), "");  // delimiter at the very start
    // Only the first occurrence counts, so "a in b in c" yields just "a".
    EXPECT_EQ(TakeBefore("a in b in c", " in "), "a");
}

TEST(Utilities, SplitToListKeepsEmptyPieces)
{
    // Empty pieces survive: a trailing marker yields a trailing "", and empty text yields one
    // empty piece rather than an empty list.
    const struct
    {
        QString text;
        QStringList pieces;
    } cases[] = {
        {"a[[|]]b[[|]]", {"a", "b", ""}},
        {"", {""}},
        {"[[|]]", {"", ""}},
        {"no marker", {"no marker"}},
    };
    for (const auto &c : cases) {
        // The list starts non-empty so each case also shows that SplitToList replaces the contents
        // rather than appending to them.
        QStringList list{"stale"};
        SplitToList(list, c.text, "[[|]]");
        EXPECT_EQ(list, c.pieces) << c.text.toStdString();
    }
}

TEST(Utilities, MakeTempFileNameCreatesAPrivateFileUnderItsFinalName)
{
    QTemporaryDir tmp;
    // MakeTempFileName takes its folder from TMPDIR here; the variable is cleared at the end so
    // later tests see the usual folder.
    qputenv("TMPDIR", tmp.path().toUtf8());
    const QString path = MakeTempFileName(".xml");
    ASSERT_FALSE(path.isEmpty());
    const QFileInfo info(path);
    EXPECT_TRUE(info.isFile());
    EXPECT_TRUE(info.fileName().startsWith("kx"));
    EXPECT_TRUE(info.fileName().endsWith(".tmp.xml"));
    // Compared with the canonical form, so a temporary folder reached through a symlink still
    // matches the folder the file was made in.
    EXPECT_EQ(info.absolutePath(), QFileInfo(tmp.path()).canonicalFilePath());
    // The mask is zero only when other-read, other-write and group-read are all clear.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
    // With the first file still on disk, a second call with the same suffix must give a different
    // name.
    EXPECT_NE(MakeTempFileName(".xml"), path);
    EXPECT_TRUE(TempFolder().endsWith('/'));
    qunsetenv("TMPDIR");
}

TEST(Utilities, HtmlEntities)
{
    // Each pair is checked in both directions, so the conversion must be lossless. × and ÷ stay as
    // characters, and an already-encoded "&copy;" has its ampersand escaped and comes back
    // verbatim.
    const struct
    {
        QString chars;
        QString entities;
    } roundTrips[] = {
        {QString::fromUtf8("Å & Æ"), "&Aring; &amp; &AElig;"},
        {QString::fromUtf8("\"©®€×÷ÿ"), "&quot;&copy;&reg;&euro;×÷&yuml;"},
        {QString::fromUtf8("&copy;"), "&amp;copy;"},  // must come back unchanged
        {QString::fromUtf8("Привет"), QString::fromUtf8("Привет")},  // not Latin-1: untouched
    };
    for (const auto &c : roundTrips) {
        EXPECT_EQ(CharsToHtmlEntities(c.chars), c.entities) << c.chars.toStdString();
        EXPECT_EQ(HtmlEntitiesToChars(c.entities), c.chars) << c.entities.toStdString();
    }
    // Names in the wrong case, names outside the table, a missing semicolon and an empty name all
    // pass through unchanged.
    EXPECT_EQ(HtmlEntitiesToChars("&AMP; &nbsp; &amp &;"), "&AMP; &nbsp; &amp &;");
}

TEST(Utilities, ShellOpenTargets)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("page.html");
    // Creates the file empty so that its absolute path and its file URL name something that
    // exists.
    QFile(file).open(QIODevice::WriteOnly);
    // Allowed are http, https and mailto URLs and absolute paths or file URLs that exist. Refused
    // are relative names, missing files, other schemes, a scheme with no host, empty text and a
    // shell command.
    const struct
    {
        QString target;
        bool allowed;
    } cases[] = {
        {"https://www.php.net/manual/en/", true},
        {"http://localhost/index.php", true},
        {"mailto:someone@example.org", true},
        {file, true},
        {tmp.path(), true},
        {QUrl::fromLocalFile(file).toString(), true},
        {tmp.filePath("missing.html"), false},
        {"page.html", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/x", false},
        {"file:///nonexistent/x", false},
        {"https://", false},
        {"", false},
        {"/bin/sh -c 'rm -rf ~'", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsShellOpenTarget(c.target), c.allowed) << c.target.toStdString();
}

// The program's data folder of a build tree or an install, found from the
// executable's folder; a folder without the program's files never counts.
TEST(ProgramFolder, FoundBesideTheExecutable)
{
    QTemporaryDir root;
    // Creates the folder under root, optionally with a res folder and the marker file. It returns
    // the absolute path with a trailing slash, the form ProgramFolderFrom returns.
    auto make = [&](const QString &relative, bool withFiles) {
        QDir().mkpath(root.filePath(relative));
        if (withFiles) {
            QDir().mkpath(root.filePath(relative + "/res"));
            QFile marker(root.filePath(relative + "/" + kProgramFolderMarker));
            marker.open(QIODevice::WriteOnly);
        }
        return QDir(root.filePath(relative)).absolutePath() + "/";
    };
    const QString sourceData = QStringLiteral(KX_SOURCE_DIR "/data/");
    QDir().mkpath(root.filePath("build/bin"));
    make("build/data", false);  // a build tree's own, empty, folder
    // build/data exists but lacks the marker, so the search falls through to the source tree's
    // data folder.
    EXPECT_EQ(ProgramFolderFrom(root.filePath("build/bin")), sourceData);
    const QString built = make("build/data", true);
    // Once build/data holds the program's files, the build tree's own folder is chosen over the
    // source tree.
    EXPECT_EQ(ProgramFolderFrom(root.filePath("build/bin")), built);

    QDir().mkpath(root.filePath("usr/bin"));
    const QString installed = make("usr/share/kestrix", true);
    make("usr/data", true);
    // With both usr/share/kestrix and usr/data marked, the share folder is the one found from
    // usr/bin.
    EXPECT_EQ(ProgramFolderFrom(root.filePath("usr/bin")), installed);
    // The source tree's folder itself is a program folder.
    EXPECT_TRUE(QFileInfo::exists(sourceData + kProgramFolderMarker));
}
