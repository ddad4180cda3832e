/*
 * Checks IsPathBelow, which answers whether a path lies strictly inside a folder. The first test
 * runs a table of textual cases. The second builds a real folder with a symbolic link to it and
 * expects either name of the folder to contain files reached through the other.
 */
#include "projects/projectpaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(IsPathBelow, ComparesWholeComponentsAndCase)
{
    struct Case
    {
        const char *path;
        const char *folder;
        bool below;
    };
    // A folder never contains itself, and b does not contain bc. '..' is applied before comparing,
    // so a/b/../c lands beside b, while '.' and doubled slashes are ignored. Letter case counts,
    // and relative or empty arguments answer false.
    const Case cases[] = {
        {"/nonexistent/a/b/c.php", "/nonexistent/a/b", true},
        {"/nonexistent/a/b/c/d/e.php", "/nonexistent/a/b", true},
        {"/nonexistent/a/b/c.php", "/nonexistent/a/b/", true},
        {"/nonexistent/a/bc/x", "/nonexistent/a/b", false},
        {"/nonexistent/a/b", "/nonexistent/a/b", false},
        {"/nonexistent/a/b/", "/nonexistent/a/b", false},
        {"/nonexistent/a", "/nonexistent/a/b", false},
        {"/nonexistent/A/b/x.php", "/nonexistent/a/b", false},
        {"/nonexistent/a/b/../c/x.php", "/nonexistent/a/b", false},
        {"/nonexistent/a/./b//x.php", "/nonexistent/a/b", true},
        {"/nonexistent/x", "/", true},
        {"relative/a/b/x", "relative/a/b", false},
        {"/nonexistent/a/b/x", "", false},
        {"", "/nonexistent/a/b", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsPathBelow(QString::fromLatin1(c.path), QString::fromLatin1(c.folder)), c.below)
            << c.path << " in " << c.folder;
}

TEST(IsPathBelow, FollowsSymbolicLinks)
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("real/sub")));
    QFile file(root.filePath(QStringLiteral("real/sub/index.php")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // link points at real; rea checks that whole components are still compared once links are
    // resolved.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("real")), root.filePath(QStringLiteral("link"))));

    EXPECT_TRUE(IsPathBelow(root.filePath(QStringLiteral("real/sub/index.php")), root.filePath(QStringLiteral("link"))));
    EXPECT_TRUE(IsPathBelow(root.filePath(QStringLiteral("link/sub/index.php")), root.filePath(QStringLiteral("real"))));
    EXPECT_FALSE(IsPathBelow(root.filePath(QStringLiteral("real/sub/index.php")), root.filePath(QStringLiteral("rea"))));
}
