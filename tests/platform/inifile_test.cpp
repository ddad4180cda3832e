/*
 * Tests kx::IniFile, which reads an INI-style file into a QVariantMap and writes changes through
 * update, where each change is either Automatic or ByUser. A parameterised suite builds a good
 * file with QSettings, spoils it in several ways, and checks four things: a failed read names the
 * path, an Automatic update leaves the file as it was, a ByUser update first keeps a ".bak" copy
 * and then writes, and a ByUser update over something that is no regular file is refused. A second
 * test checks that the format round-trips with QSettings, and that a file that does not exist
 * reads as Missing.
 */
#include "platform/inifile.h"
#include "platform/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // The "<missing>" marker makes an absent file compare unequal to any real content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A registry file as the program writes it: two layouts and a key.
QByteArray GoodFile(const QString &folder)
{
    const QString path = folder + QStringLiteral("/good.conf");
    {
        // The inner scope ends the QSettings object, which writes the file before ReadAll reads
        // it.
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Toolbars/LayoutNames"), QStringList{"work", "LastLayout"});
        // The explicit length of 13 keeps the embedded zero byte.
        settings.setValue(QStringLiteral("Toolbars/Layouts/work"), QByteArray("\x00\x01state, \"x\"\n", 13));
        settings.setValue(QStringLiteral("Toolbars/Shortcuts/aNew"), QStringLiteral("Ctrl+Shift+N"));
    }
    return ReadAll(path);
}

struct BadFile {
    const char *name;
    std::function<void(const QString &path, const QByteArray &good)> make;
};

void Write(const QString &path, const QByteArray &bytes)
{
    // In a void helper ASSERT_TRUE returns only from the helper, not from the calling test.
    ASSERT_TRUE(WriteWholeFile(path, bytes).isEmpty());
}

// Each entry builds its file from the good bytes: truncated cuts three characters into "state",
// nested adds a section name of 200000 "a/" pairs, too large grows the file one byte past
// kMaxDataFileBytes, and the last makes a link to a device.
const BadFile kBadFiles[] = {
    {"malformed", [](const QString &p, const QByteArray &good) { Write(p, good + "this line is no entry\n"); }},
    {"truncated", [](const QString &p, const QByteArray &good) { Write(p, good.left(good.indexOf("state") + 3)); }},
    {"empty", [](const QString &p, const QByteArray &) { Write(p, {}); }},
    {"binary", [](const QString &p, const QByteArray &) { Write(p, QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10)); }},
    {"nested",
     [](const QString &p, const QByteArray &good) { Write(p, good + "[" + QByteArray(200000, 'a').replace("a", "a/") + "]\nk=v\n"); }},
    {"wrongly encoded",
     [](const QString &p, const QByteArray &good) { Write(p, good + "[Toolbars]\nName=Gr\xfc\xdf" "e\n"); }},
    {"too large",
     [](const QString &p, const QByteArray &good) {
         Write(p, good);
         QFile file(p);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(kx::kMaxDataFileBytes + 1));
     }},
    {"link to a device", [](const QString &p, const QByteArray &) {
         ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p));
     }},
};

class IniFileTest : public ::testing::TestWithParam<BadFile> {};

// A file that cannot be read is reported, and kept: the program's own
// writes leave it byte for byte; the user's first change keeps a ".bak"
// copy and then writes (except over something that is no regular file,
// which is refused and left alone).
TEST_P(IniFileTest, AnUnreadableFileIsReportedAndKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kestrix2007professional.conf"));
    GetParam().make(path, GoodFile(dir.path()));
    // Only the device link is not a regular file.
    const bool regular = QFileInfo(path).isFile();
    const QByteArray before = regular ? ReadAll(path) : QByteArray();

    kx::IniFile file(path);
    const kx::LoadResult<QVariantMap> read = file.read();
    ASSERT_TRUE(read.failed());
    EXPECT_TRUE(read.error.contains(path)) << read.error.toStdString();

    auto set = [](QVariantMap &values) { values.insert(QStringLiteral("Toolbars/LayoutNames"), QStringList{"new"}); };
    // An Automatic update reports success but writes nothing and makes no backup.
    EXPECT_TRUE(file.update(set, kx::IniFile::Change::Automatic).ok);
    EXPECT_FALSE(QFileInfo::exists(path + ".bak"));
    if (regular)
        EXPECT_EQ(ReadAll(path), before);

    // A ByUser change is the one that may replace the unreadable file.
    const kx::SaveResult changed = file.update(set, kx::IniFile::Change::ByUser);
    if (!regular) {
        EXPECT_FALSE(changed.ok);
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), QStringLiteral("/dev/zero"));
        EXPECT_FALSE(QFileInfo::exists(path + ".bak"));
        return;
    }
    ASSERT_TRUE(changed.ok) << changed.error.toStdString();
    // The backup holds exactly the bytes read before any update.
    EXPECT_EQ(ReadAll(path + ".bak"), before);
    const kx::LoadResult<QVariantMap> again = file.read();
    ASSERT_TRUE(again.ok()) << again.error.toStdString();
    EXPECT_EQ(again.value.value(QStringLiteral("Toolbars/LayoutNames")).toStringList(), QStringList{"new"});
}

INSTANTIATE_TEST_SUITE_P(Variants, IniFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto &info) {
                             QString name = QString::fromLatin1(info.param.name);
                             return name.replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
                         });

// What QSettings wrote reads back the same, and what is written reads back
// the same in QSettings: the file stays the one earlier versions kept.
TEST(IniFile, KeepsTheFormQSettingsReadsAndWrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reg.conf"));
    Write(path, GoodFile(dir.path()));
    kx::IniFile file(path);
    const kx::LoadResult<QVariantMap> read = file.read();
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.value.value(QStringLiteral("Toolbars/Layouts/work")).toByteArray(),
              QByteArray("\x00\x01state, \"x\"\n", 13));
    EXPECT_EQ(read.value.value(QStringLiteral("Toolbars/LayoutNames")).toStringList(),
              QStringList({"work", "LastLayout"}));

    // An empty value still writes its key, as the contains check below shows.
    ASSERT_TRUE(file.update([](QVariantMap &values) { values.insert(QStringLiteral("Toolbars/Shortcuts/aOpen"), QString()); },
                            kx::IniFile::Change::Automatic)
                    .ok);
    const QSettings settings(path, QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Toolbars/Shortcuts/aNew")).toString(), QStringLiteral("Ctrl+Shift+N"));
    EXPECT_TRUE(settings.contains(QStringLiteral("Toolbars/Shortcuts/aOpen")));
    EXPECT_EQ(settings.value(QStringLiteral("Toolbars/Layouts/work")).toByteArray(),
              QByteArray("\x00\x01state, \"x\"\n", 13));

    // A file with no values left is still one that reads.
    ASSERT_TRUE(file.update([](QVariantMap &values) { values.clear(); }, kx::IniFile::Change::Automatic).ok);
    EXPECT_TRUE(file.read().ok());
    EXPECT_EQ(kx::IniFile(dir.filePath(QStringLiteral("none.conf"))).read().status, kx::LoadStatus::Missing);
}

}  // namespace
