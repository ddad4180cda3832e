#include "platform/safewrite.h"

#include "common/fulldisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(WriteWholeFile, WritesAndReplaces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    EXPECT_TRUE(WriteWholeFile(path, "first").isEmpty());
    EXPECT_TRUE(WriteWholeFile(path, "second").isEmpty());
    EXPECT_EQ(ReadAll(path), "second");
    EXPECT_FALSE(WriteWholeFile(dir.filePath("no/such/folder/a.txt"), "x").isEmpty());
}

// A write that fails on the way (full disk) is reported, whatever its size,
// and the old file stays whole: the small sizes are those a buffered writer
// would only hand to the system at commit.
TEST(WriteWholeFile, AFailingWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mru.ini");
    const QByteArray old("[MRU]\r\nMRU1=/home/u/a.php\r\n");
    for (const qsizetype size : {qsizetype(2048), qsizetype(7 * 1024), qsizetype(15 * 1024), qsizetype(200 * 1024)}) {
        ASSERT_TRUE(WriteWholeFile(path, old).isEmpty());
        const int code = kxtest::RunWithFileSizeLimit(1024, [&] {
            return WriteWholeFile(path, QByteArray(size, 'x')).isEmpty() ? 1 : 0;
        });
        EXPECT_EQ(code, 0) << "a write of " << size << " bytes was reported as done";
        EXPECT_TRUE(ReadAll(path) == old) << size;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"mru.ini"}));  // no temporary left
}

namespace {

// A special file of the test's own: a character device (the node of
// /dev/null) where the test may make one, else a named pipe.
struct SpecialFile {
    QString path;
    bool device = false;
};

SpecialFile MakeSpecialFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::geteuid() == 0 && ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        return {path, true};
    if (::mkfifo(name.constData(), 0600) == 0)
        return {path, false};
    return {};
}

bool StillSpecial(const SpecialFile &file)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(file.path).constData(), &info) != 0)
        return false;
    return file.device ? S_ISCHR(info.st_mode) : S_ISFIFO(info.st_mode);
}

} // namespace

// No writer replaces what is not a regular file: a device or pipe, directly
// or behind a link, stays what it is; a link to a regular file is written at
// its target and stays a link.
TEST(WriteWholeFile, WritesOnlyRegularFilesAndLinksToThem)
{
    QTemporaryDir dir;
    const SpecialFile special = MakeSpecialFile(dir.filePath("node"));
    ASSERT_FALSE(special.path.isEmpty());
    ASSERT_TRUE(QFile::link(special.path, dir.filePath("settings.conf")));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling.conf")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    for (const char *name : {"node", "settings.conf", "dangling.conf", "folder"}) {
        EXPECT_FALSE(WriteWholeFile(dir.filePath(name), "new").isEmpty()) << name;
        EXPECT_FALSE(kx::WriteFileAtomically(dir.filePath(name), "new").ok) << name;
        EXPECT_FALSE(kx::BackUpUnreadableFile(dir.filePath(name)).ok) << name;
    }
    EXPECT_TRUE(StillSpecial(special));
    EXPECT_TRUE(QFileInfo(dir.filePath("settings.conf")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 3);

    const QString target = dir.filePath("real.conf");
    ASSERT_TRUE(WriteWholeFile(target, "old").isEmpty());
    ASSERT_TRUE(QFile::link(target, dir.filePath("link.conf")));
    EXPECT_TRUE(WriteWholeFile(dir.filePath("link.conf"), "new").isEmpty());
    EXPECT_TRUE(QFileInfo(dir.filePath("link.conf")).isSymLink());
    EXPECT_EQ(ReadAll(target), "new");
}

// Reading a stored file never waits on a device or pipe and never takes in
// more than such a file can hold; each is a failure that names the file.
TEST(ReadWholeFile, ReadsOnlyRegularFilesOfSaneSize)
{
    QTemporaryDir dir;
    const SpecialFile special = MakeSpecialFile(dir.filePath("node"));
    ASSERT_FALSE(special.path.isEmpty());
    ASSERT_TRUE(QFile::link(special.path, dir.filePath("mru.ini")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath("zero.xml")));
    QFile huge(dir.filePath("projects2.xml"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(kx::kMaxDataFileBytes + 1));
    huge.close();
    for (const char *name : {"node", "mru.ini", "zero.xml", "projects2.xml"}) {
        const kx::LoadResult<QByteArray> read = kx::ReadWholeFile(dir.filePath(name));
        EXPECT_TRUE(read.failed()) << name;
        EXPECT_TRUE(read.error.contains(dir.filePath(name))) << read.error.toStdString();
        EXPECT_TRUE(read.value.isEmpty()) << name;
    }
    ASSERT_TRUE(WriteWholeFile(dir.filePath("small.txt"), QByteArray(100, 'x')).isEmpty());
    EXPECT_TRUE(kx::ReadWholeFile(dir.filePath("small.txt"), 100).ok());
    EXPECT_TRUE(kx::ReadWholeFile(dir.filePath("small.txt"), 99).failed());
    EXPECT_EQ(kx::ReadWholeFile(dir.filePath("none.txt")).status, kx::LoadStatus::Missing);
}

// A folder where nothing can be written is found before anything is lost:
// one that refuses new files (read-only; as root, tried as another user)
// and a disk that takes no more bytes.
TEST(FolderWriteProblem, FindsAFolderThatTakesNothing)
{
    QTemporaryDir dir;
    EXPECT_TRUE(kx::FolderWriteProblem(dir.path()).isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());  // the probe leaves nothing behind
    EXPECT_FALSE(kx::FolderWriteProblem(dir.filePath("missing")).isEmpty());

    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    const int readOnly = kxtest::RunWithFileSizeLimit(RLIM_INFINITY, [&] {
        if (::geteuid() == 0 && ::setuid(65534) != 0)
            return 2;
        return kx::FolderWriteProblem(dir.path()).isEmpty() ? 1 : 0;
    });
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    EXPECT_EQ(readOnly, 0);

    const int full = kxtest::RunWithFileSizeLimit(0, [&] { return kx::FolderWriteProblem(dir.path()).isEmpty() ? 1 : 0; });
    EXPECT_EQ(full, 0);
}
