/*
 * Tests the rules behind the file and project browsers and the store of named browser views, on
 * real folders under a temporary directory where the file system matters. Touch builds those
 * folders and Tree reads them back as one sorted list of relative names, so a whole copied tree is
 * checked with a single comparison. The import calls run in order on one tree, so each later
 * expectation relies on what the earlier calls left, such as the renamed copy "a (2).php".
 */
#include "projects/browserrules.h"
#include "projects/browsersnapshots.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void Touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Entries come sorted by name, with "@" marking a link and "/" a folder, and real folders are
// listed again with their name as prefix: a folder holding deep/b.txt gives "deep/" then
// "deep/b.txt". Links to folders are not entered, so a link back up the tree gives one entry. In
// the import test "a (2).php" sorts before "a.php" because a space sorts before a dot.
QStringList Tree(const QString &folder)
{
    QStringList entries;
    const QDir dir(folder);
    const QFileInfoList infos = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : infos) {
        entries << info.fileName() + (info.isSymLink() ? QStringLiteral("@") : info.isDir() ? QStringLiteral("/") : QString());
        if (info.isDir() && !info.isSymLink()) {
            for (const QString &sub : Tree(info.filePath()))
                entries << info.fileName() + QLatin1Char('/') + sub;
        }
    }
    return entries;
}

} // namespace

TEST(QuickOpen, FiltersByNamePartOnly)
{
    const QStringList files{"/srv/php/readme.txt", "/srv/web/index.PHP", "/srv/web/Phpinfo.html", "/srv/a.ph"};
    struct Case
    {
        const char *search;
        QList<int> rows;
    };
    // Only the file name counts, without regard to case: ".ph" finds index.PHP and a.ph but not
    // Phpinfo.html, and "srv", which occurs only in folder parts, finds nothing.
    const Case cases[] = {
        {"", {0, 1, 2, 3}},
        {"php", {1, 2}},      // not readme.txt, whose folder alone holds it
        {"PHP", {1, 2}},
        {"x.h", {}},
        {".ph", {1, 3}},
        {"srv", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FilterFileList(files, QString::fromLatin1(c.search)), c.rows) << c.search;
}

TEST(BrowserRules, WebFilesProjectLabelAndInsertTexts)
{
    const QString list = QStringLiteral("*.html;*.htm;*.php;*.php5;*.inc");
    EXPECT_FALSE(WebFilesAccept(QStringLiteral("/x/Makefile"), list));
    EXPECT_TRUE(WebFilesAccept(QStringLiteral("/x/a.ph"), list)); // ".PH" occurs inside ".PHP"
    EXPECT_TRUE(WebFilesAccept(QStringLiteral("/x/A.HTML"), list));
    EXPECT_FALSE(WebFilesAccept(QStringLiteral("/x/a.txt"), list));

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("site/sub"));
    QDir(dir.path()).mkpath(QStringLiteral("site2"));
    const QString inside = dir.filePath(QStringLiteral("site/sub/a.php"));
    const QString beside = dir.filePath(QStringLiteral("site2/a.php"));
    Touch(inside);
    Touch(beside);
    // The project folder is compared without regard to case or a trailing slash, yet site2 is not
    // inside site, a file that does not exist lies in no project, and an empty project holds
    // nothing.
    EXPECT_TRUE(FileLiesInProject(inside, dir.filePath(QStringLiteral("site"))));
    EXPECT_TRUE(FileLiesInProject(inside, dir.filePath(QStringLiteral("SITE/"))));
    EXPECT_FALSE(FileLiesInProject(beside, dir.filePath(QStringLiteral("site"))));
    EXPECT_FALSE(FileLiesInProject(dir.filePath(QStringLiteral("site/gone.php")), dir.filePath(QStringLiteral("site"))));
    EXPECT_FALSE(FileLiesInProject(inside, QString()));

    // The file browser drops empty entries and ends every line with CRLF; the project browser
    // keeps them and only puts CRLF between entries.
    EXPECT_EQ(FileBrowserInsertText({"a", "", "b", "c"}), QStringLiteral("a\r\nb\r\nc\r\n"));
    EXPECT_EQ(ProjectBrowserInsertText({"a", "b", "c"}), QStringLiteral("a\r\nb\r\nc"));
    EXPECT_EQ(ProjectBrowserInsertText({"", "b"}), QStringLiteral("\r\nb")); // a folder selected first

    EXPECT_EQ(PageStepTarget(0, 10, 4, true), 3);
    EXPECT_EQ(PageStepTarget(3, 10, 40, false), 0);
    EXPECT_EQ(PageStepTarget(3, 10, 40, true), 14);
}

TEST(BrowserRules, ImportRenamesCollisionsAndNeverFollowsFolderLinks)
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    root.mkpath(QStringLiteral("src/deep"));
    root.mkpath(QStringLiteral("project"));
    Touch(root.filePath(QStringLiteral("src/a.php")), "new");
    Touch(root.filePath(QStringLiteral("src/deep/b.txt")));
    Touch(root.filePath(QStringLiteral("project/a.php")), "old");
    // A link back up the tree: following it would copy for ever.
    ASSERT_TRUE(QFile::link(root.path(), root.filePath(QStringLiteral("src/loop"))));

    // The existing a.php keeps its content and the new one becomes "a (2).php"; the subfolder is
    // copied whole, the loop link is copied as a link, and an empty list means no errors.
    EXPECT_EQ(ImportIntoFolder(root.filePath(QStringLiteral("src")), root.filePath(QStringLiteral("project"))),
              QStringList());
    EXPECT_EQ(Tree(root.filePath(QStringLiteral("project"))),
              (QStringList{"a (2).php", "a.php", "deep/", "deep/b.txt", "loop@"}));
    QFile kept(root.filePath(QStringLiteral("project/a.php")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old");

    // A single file, twice; and a folder into a folder inside itself.
    ImportIntoFolder(root.filePath(QStringLiteral("src/a.php")), root.filePath(QStringLiteral("project")));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("project/a (3).php"))));
    EXPECT_EQ(ImportIntoFolder(root.filePath(QStringLiteral("src")), root.filePath(QStringLiteral("src/deep"))),
              QStringList());
    EXPECT_EQ(Tree(root.filePath(QStringLiteral("src/deep"))), (QStringList{"a.php", "b.txt", "loop@"}));

    // A name already taken in the folder, or an empty name, gives no path.
    EXPECT_EQ(NewFolderPath(root.filePath(QStringLiteral("src")), QStringLiteral("deep")), QString());
    EXPECT_EQ(NewFolderPath(root.filePath(QStringLiteral("src")), QString()), QString());
    EXPECT_EQ(NewFolderPath(root.filePath(QStringLiteral("src")), QStringLiteral("x")), root.filePath(QStringLiteral("src/x")));
}

TEST(BrowserSnapshots, AddDeleteAndTheTwoFiles)
{
    QTemporaryDir dir;
    TBrowserSnapshots snapshots;
    EXPECT_EQ(snapshots.Load(dir.path()), QString()); // no files: nothing
    const TBrowserView a{"/", "/usr", "/usr/share", {"/usr", "/usr/share"}, {"/usr/share"}};
    const TBrowserView b{"/home", "/home", "/home", {}, {}};
    snapshots.Add(QStringLiteral("one"), a);
    snapshots.Add(QStringLiteral("two"), b);
    // Adding a name again replaces its stored view and appends the name again, so after saving and
    // loading both rows named "one" give view b.
    snapshots.Add(QStringLiteral("one"), b); // replaces the view, lists the name twice
    EXPECT_EQ(snapshots.Names, (QStringList{"one", "two", "one"}));
    ASSERT_EQ(snapshots.Save(dir.path()), QString());

    TBrowserSnapshots read;
    ASSERT_EQ(read.Load(dir.path()), QString());
    EXPECT_EQ(read.Names, snapshots.Names);
    EXPECT_EQ(read.View(QStringLiteral("one")), b);
    EXPECT_EQ(read.View(QStringLiteral("two")), b);

    // Delete returns the row to select next: removing the last of three rows selects row 1, and
    // the view of "one" stays while row 0 still carries that name; deleting that row too drops the
    // view.
    EXPECT_EQ(read.Delete(2), 1); // the last row: select the new last one
    EXPECT_TRUE(read.HasView(QStringLiteral("one")));
    EXPECT_EQ(read.Delete(0), 0);
    EXPECT_FALSE(read.HasView(QStringLiteral("one")));

    Touch(dir.filePath(kSnapshotsDataFile), "not ours");
    TBrowserSnapshots bad;
    EXPECT_FALSE(bad.Load(dir.path()).isEmpty());
    EXPECT_TRUE(bad.Names.isEmpty());
}
