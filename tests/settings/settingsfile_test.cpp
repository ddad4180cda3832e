/*
 * Tests SettingsFile, which loads and saves the settings XML, and the SerializeSettings and
 * ParseSettings functions under it. The file has a Configuration root with one MainForm element,
 * whose children are the stored settings plus window placement and project entries. load fills a
 * SettingsSnapshot, starting from first-run values and overriding what the file holds, and save
 * writes the snapshot back. The tests pin the set of elements, exact round trips, partial and
 * malformed files, saving by replacing the file, unchanged saves, and the scrambled LastProjectIdx
 * entry.
 */
#include "settings/settingsfile.h"

#include "settings/testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kx;
using kx::test::FreshFolder;
using kx::test::ReadBytes;
using kx::test::WriteBytes;

namespace {

// Returns the element names directly under MainForm in file order, skipping their contents. The
// root and MainForm checks mark the calling test failed when the layout differs.
QStringList MainFormChildren(const QByteArray &bytes)
{
    QStringList names;
    QXmlStreamReader reader(bytes);
    reader.readNextStartElement();
    EXPECT_EQ(reader.name(), QStringLiteral("Configuration"));
    reader.readNextStartElement();
    EXPECT_EQ(reader.name(), QStringLiteral("MainForm"));
    while (reader.readNextStartElement()) {
        names << reader.name().toString();
        reader.skipCurrentElement();
    }
    EXPECT_FALSE(reader.hasError());
    return names;
}

}  // namespace

TEST(SettingsFile, LivesDirectlyInTheConfigFolder)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The file sits in the generic config folder itself, with no program subfolder, and
    // AppDataFolder is that same folder.
    EXPECT_EQ(SettingsFilePath(), config + "/kestrix2007_5_2.xml");
    EXPECT_EQ(AppDataFolder(), config);
}

TEST(SettingsFile, FirstRunWritesEveryName)
{
    const QString path = FreshFolder() + "/kestrix2007_5_2.xml";
    SettingsFile file(path);
    const SettingsReadResult read = file.load();
    // A missing file is Missing, not Failed, and leaves first-run values for save to write.
    EXPECT_EQ(read.status, LoadStatus::Missing);
    ASSERT_TRUE(file.save().ok);

    const QStringList names = MainFormChildren(ReadBytes(path));
    for (const SettingInfo &info : AllSettings())
        EXPECT_EQ(names.contains(QString::fromLatin1(info.elementName)), info.stored) << info.elementName;
    for (const char *extra : {"FormVersion", "ShowCmd", "Flags", "PixelsPerInch", "MinMaxPos", "NormPos", "LastProjectIdx"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(extra))) << extra;
    // The 337 stored settings plus the seven extra entries listed above.
    EXPECT_EQ(names.size(), 337 + 7);
    const QByteArray bytes = ReadBytes(path);
    EXPECT_TRUE(bytes.contains("<chkEditorWantTabs_Checked>TRUE</chkEditorWantTabs_Checked>"));
    EXPECT_TRUE(bytes.contains("<colEditorActiveLineColor_SelectedColor>clInfoBk</colEditorActiveLineColor_SelectedColor>"));
    // Booleans nested inside composite settings are written as TRUE or FALSE as well.
    EXPECT_TRUE(bytes.contains("<fsBold>FALSE</fsBold>"));
    EXPECT_TRUE(bytes.contains("<fdApplyButton>FALSE</fdApplyButton>"));
}

TEST(SettingsFile, AValueChangedInTheFileSurvivesAndNothingElseChanges)
{
    const QString path = FreshFolder() + "/kestrix2007_5_2.xml";
    {
        SettingsFile first(path);
        // Project index and placement are set so the second load has non-default values to carry
        // back.
        first.snapshot().setLastProjectIndex(2);
        first.snapshot().placement.screen = QSize(1920, 1080);
        first.snapshot().placement.normPos = {10, 20, 810, 620};
        ASSERT_TRUE(first.save().ok);
    }
    QByteArray edited = ReadBytes(path);
    ASSERT_TRUE(edited.contains("<edt_port_Text>80</edt_port_Text>"));
    // Only the port is edited by hand; the rest of the file stays as the first save wrote it.
    edited.replace("<edt_port_Text>80</edt_port_Text>", "<edt_port_Text>8080</edt_port_Text>");
    WriteBytes(path, edited);

    SettingsFile second(path);
    ASSERT_TRUE(second.load().ok());
    EXPECT_EQ(second.values().text(SettingId::edt_port_Text), QStringLiteral("8080"));
    EXPECT_EQ(second.snapshot().lastProjectIndex(), 2);
    // The normal position comes back for the screen size it was saved with.
    EXPECT_EQ(second.snapshot().placement.normPosFor(QSize(1920, 1080)), (PlacementRect{10, 20, 810, 620}));
    second.snapshot().placement.screen = QSize(1920, 1080);
    // With the same screen size set, saving must reproduce the hand-edited file byte for byte, so
    // a load and save keep every value and the element order.
    ASSERT_TRUE(second.save().ok);
    EXPECT_EQ(ReadBytes(path), edited);
}

TEST(SettingsFile, TextValuesRoundTripExactly)
{
    SettingsSnapshot snap;
    // Markup characters, quotes, CR LF, a tab, leading and trailing spaces and non-Latin text must
    // all survive serialising and parsing unchanged.
    const QString awkward = QStringLiteral("a<b>&\"c' \r\n  line2\ttab \u00e9\u4e2d ");
    snap.values.setText(SettingId::edtEditorPrintTitle_Text, awkward);
    snap.values.setText(SettingId::edtAuthorName_Text, QStringLiteral("Zo\u00eb O'Neil"));
    FontSetting font;
    font.name = QStringLiteral("DejaVu Sans Mono");
    font.size = 12;
    font.bold = true;
    font.color = ColorValue::fromRgb(0x123456);
    snap.values.setFont(SettingId::FontDialogGutter_Font, font);
    // A raw option bit set with bits 0, 2 and 15 on.
    snap.values.setFontOptions(SettingId::FontDialog1_Options, FontOptions{0b1000000000000101});
    snap.values.setColor(SettingId::colEditorGutter_SelectedColor, ColorValue{ColorValue::kNone});

    const SettingsReadResult read = ParseSettings(SerializeSettings(snap));
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    // A clean round trip raises no warnings.
    EXPECT_TRUE(read.warnings.isEmpty());
    EXPECT_EQ(read.value.values, snap.values);
    EXPECT_EQ(read.value.values.text(SettingId::edtEditorPrintTitle_Text), awkward);
}

TEST(SettingsFile, PartialFileKeepsFirstRunValuesAndSkipsBadEntries)
{
    // Valid entries mixed with an unparsable number, an unknown element and a font that gives only
    // some of its parts.
    const QByteArray bytes = "<?xml version=\"1.0\"?><Configuration><MainForm>"
                             "<chkAppUpdate_Checked>yes</chkAppUpdate_Checked>"
                             "<chkEditorWantTabs_Checked>N</chkEditorWantTabs_Checked>"
                             "<intEditorMaxUndoUpDown_Position>many</intEditorMaxUndoUpDown_Position>"
                             "<cbVersionPHP_ItemIndex>0</cbVersionPHP_ItemIndex>"
                             "<FontDialog1_Font><Size>14</Size><Style><fsItalic>TRUE</fsItalic></Style></FontDialog1_Font>"
                             "<SomethingElse>kept</SomethingElse>"
                             "</MainForm></Configuration>";
    const SettingsReadResult read = ParseSettings(bytes);
    ASSERT_TRUE(read.ok());
    const SettingsData &s = read.value.values;
    EXPECT_TRUE(s.checked(SettingId::chkAppUpdate_Checked));
    EXPECT_FALSE(s.checked(SettingId::chkEditorWantTabs_Checked));
    // The unreadable "many" leaves the first-run 1024 and is the one warning counted.
    EXPECT_EQ(s.number(SettingId::intEditorMaxUndoUpDown_Position), 1024);
    EXPECT_EQ(s.itemIndex(SettingId::cbVersionPHP_ItemIndex), 0);
    EXPECT_EQ(s.font(SettingId::FontDialog1_Font).size, 14);
    EXPECT_TRUE(s.font(SettingId::FontDialog1_Font).italic);
    // Font parts missing from the file keep their first-run values, as do settings not in the file
    // at all.
    EXPECT_EQ(s.font(SettingId::FontDialog1_Font).name, QStringLiteral("Courier New"));
    EXPECT_EQ(s.text(SettingId::edt_port_Text), QStringLiteral("80"));
    EXPECT_EQ(read.warnings.size(), 1);
    EXPECT_EQ(read.value.lastProjectIndex(), -1);  // absent: no project
    // An unknown element is kept and written again on the next save.
    EXPECT_TRUE(SerializeSettings(read.value).contains("<SomethingElse>kept</SomethingElse>"));
}

TEST(SettingsFile, MalformedFileGivesDefaultsAnErrorAndStaysUntouched)
{
    const QString folder = FreshFolder();
    const QString path = folder + "/kestrix2007_5_2.xml";
    // An unclosed element, a wrong root element and binary bytes each make the load fail.
    for (const QByteArray &bad : {QByteArray("<Configuration><MainForm><chkAppUpdate_Checked>TRUE</MainForm>"),
                                  QByteArray("<other/>"), QByteArray("\x00\x01garbage", 9)}) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        WriteBytes(path, bad);
        SettingsFile file(path);
        const SettingsReadResult read = file.load();
        EXPECT_EQ(read.status, LoadStatus::Failed);
        // The error names the file.
        EXPECT_TRUE(read.error.contains("kestrix2007_5_2.xml")) << read.error.toStdString();
        EXPECT_EQ(file.values(), SettingsData());
        EXPECT_EQ(ReadBytes(path), bad);

        // Saving with nothing changed leaves the file as it is, at close
        // as on Apply.
        ASSERT_TRUE(file.save().ok);
        ASSERT_TRUE(file.saveIfChanged().ok);
        EXPECT_EQ(ReadBytes(path), bad);
        EXPECT_FALSE(QFileInfo::exists(path + ".bak"));

        // A changed setting is written, after a backup of the unreadable file.
        file.values().setChecked(SettingId::chkAppUpdate_Checked, !SettingsData().checked(SettingId::chkAppUpdate_Checked));
        ASSERT_TRUE(file.save().ok);
        // The unreadable bytes are kept in a .bak file before the new contents take the path.
        EXPECT_EQ(ReadBytes(path + ".bak"), bad);
        EXPECT_TRUE(ParseSettings(ReadBytes(path)).ok());
        // A second save has nothing left to back up.
        ASSERT_TRUE(file.save().ok);
        EXPECT_FALSE(QFileInfo::exists(path + ".bak2"));
    }
}

TEST(SettingsFile, WritesReplaceTheFileAndNeverEditItInPlace)
{
    const QString folder = FreshFolder();
    const QString path = folder + "/kestrix2007_5_2.xml";
    SettingsFile file(path);
    ASSERT_TRUE(file.save().ok);
    const QByteArray before = ReadBytes(path);
    // A second name for the old file's data shows whether a write touched it:
    // a crash in the middle of an in-place write would leave it truncated.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/old").constData()), 0);
    file.values().setChecked(SettingId::chkAppUpdate_Checked, true);
    ASSERT_TRUE(file.save().ok);
    // The linked name still holds the old bytes, so the save put a new file at the path instead of
    // rewriting the old one.
    EXPECT_EQ(ReadBytes(folder + "/old"), before);
    EXPECT_TRUE(ParseSettings(ReadBytes(path)).value.values.checked(SettingId::chkAppUpdate_Checked));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);  // no temporary file left behind

    // At program end an unchanged snapshot is not written again.
    QFile::remove(folder + "/old");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/old").constData()), 0);
    // With nothing changed, saveIfChanged leaves the same file under both names.
    ASSERT_TRUE(file.saveIfChanged().ok);
    EXPECT_EQ(ReadBytes(folder + "/old"), ReadBytes(path));
    {
        QFile sameData(folder + "/old");  // still the same file: the change shows under both names
        ASSERT_TRUE(sameData.open(QIODevice::Append));
        sameData.write("<!-- -->");
    }
    // The appended comment shows through the original path, proving the unchanged save did not
    // replace the file.
    EXPECT_TRUE(ReadBytes(path).endsWith("<!-- -->"));
    file.values().setChecked(SettingId::chkAppUpdate_Checked, false);
    ASSERT_TRUE(file.saveIfChanged().ok);
    EXPECT_FALSE(ParseSettings(ReadBytes(path)).value.values.checked(SettingId::chkAppUpdate_Checked));
    // The changed save replaced the path, so the linked old file still holds the earlier value.
    EXPECT_TRUE(ParseSettings(ReadBytes(folder + "/old")).value.values.checked(SettingId::chkAppUpdate_Checked));
}

TEST(SettingsFile, FailedWriteIsReported)
{
    const QString path = FreshFolder() + "/kestrix2007_5_2.xml";
    // A folder at the file's path makes the write fail, and the error names the file.
    QDir().mkpath(path);  // a folder where the file should be
    SettingsFile file(path);
    const SaveResult result = file.save();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("kestrix2007_5_2.xml"));
}

TEST(SettingsFile, LastProjectIdxIsScrambled)
{
    for (int stored : {0, 1, 7, 12345678}) {
        // The scrambled text is two lowercase characters per decimal digit and differs from the
        // plain number. It reads back exactly: 7 gives two characters and 12345678 gives sixteen.
        const QString text = ScrambleLastProjectIdx(stored);
        EXPECT_EQ(text.size(), QString::number(stored).size() * 2);
        EXPECT_NE(text, QString::number(stored));
        EXPECT_EQ(text, text.toLower());
        EXPECT_EQ(UnscrambleLastProjectIdx(text), stored);
    }
    // Text that is not a valid scramble gives no value.
    EXPECT_EQ(UnscrambleLastProjectIdx(u"zz"), std::nullopt);

    SettingsSnapshot snap;
    snap.setLastProjectIndex(-1);
    // -1, meaning no project, is kept as 0 in the stored field, written scrambled, and read back
    // as -1.
    EXPECT_EQ(snap.lastProjectIdx, 0);
    EXPECT_TRUE(SerializeSettings(snap).contains("<LastProjectIdx>" + ScrambleLastProjectIdx(0).toLatin1() + "<"));
    EXPECT_EQ(ParseSettings(SerializeSettings(snap)).value.lastProjectIndex(), -1);
}
