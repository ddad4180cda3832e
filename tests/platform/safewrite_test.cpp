#include "platform/safewrite.h"

#include "common/fulldisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
