/*
 * Exercises the user data layer against real files in fresh temporary folders: choosing and
 * creating the data folder, the per-user files written at close and read at first show, the
 * encodings they are stored in, how unreadable or NUL-holding files are protected, and one-time
 * conversion and seeding. Each test builds its own SettingsData or UserDataFiles over its own
 * folder, so nothing carries over between tests. Round trips read through a second UserDataFiles
 * over the same folder, so the saved bytes, not memory, carry the values.
 */
#include "settings/userdata.h"

#include "settings/settingsdata.h"
#include "settings/testenv.h"
#include "settings/xmllists.h"
#include "common/fulldisk.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kx;
using kx::test::FreshFolder;
using kx::test::ReadBytes;
using kx::test::WriteBytes;

TEST(UserDataFolder, DefaultCustomAndFallback)
{
    const QString appData = FreshFolder();
    SettingsData s;
    const LoadResult<QString> byDefault = UserDataFolder(s, appData);
    ASSERT_TRUE(byDefault.ok());
    // The default is the application data folder plus a fixed subfolder and a trailing slash, and
    // the folder is created.
    EXPECT_EQ(byDefault.value, appData + "/Kestrix 2007/");
    EXPECT_TRUE(QFileInfo(byDefault.value).isDir());

    const QString custom = FreshFolder();
    // Both radio states are set so the custom path is the chosen one; its subfolder name is
    // spelled without the space the default has.
    s.setChecked(SettingId::rbUserPathDefault_Checked, false);
    s.setChecked(SettingId::rbUserPathCustom_Checked, true);
    s.setText(SettingId::edtUserPath_Text, custom + "/");
    EXPECT_EQ(UserDataFolder(s, appData).value, custom + "/Kestrix2007/");
    EXPECT_TRUE(QFileInfo(custom + "/Kestrix2007").isDir());

    // A custom path whose folder does not exist falls back to the default folder instead of
    // failing.
    s.setText(SettingId::edtUserPath_Text, custom + "/missing/");
    EXPECT_EQ(UserDataFolder(s, appData).value, appData + "/Kestrix 2007/");

    // A plain file where the application data folder belongs blocks creation of the default
    // folder, giving the failure and its message.
    QDir(appData).removeRecursively();
    WriteBytes(appData, "a file where the folder should be");
    const LoadResult<QString> blocked = UserDataFolder(SettingsData(), appData);
    EXPECT_TRUE(blocked.failed());
    EXPECT_EQ(blocked.error, QStringLiteral("Cannot create a folder to store the settings"));
}

TEST(UserDataFolder, EnsureDataFoldersCreatesBothOnce)
{
    // The program folder sits one level down so the call must create it itself.
    const QString program = FreshFolder() + "/data";
    const QString user = FreshFolder();
    EXPECT_TRUE(EnsureDataFolders(program, user).isEmpty());
    EXPECT_TRUE(QFileInfo(program).isDir());
    EXPECT_FALSE(QFileInfo::exists(program + "/data"));  // no second level inside the program's folder
    EXPECT_TRUE(QFileInfo(user + "/Syntax").isDir());
    // Repeat calls on existing folders report no errors, and an empty user folder skips the user
    // part.
    EXPECT_TRUE(EnsureDataFolders(program, user).isEmpty());
    EXPECT_TRUE(EnsureDataFolders(program, QString()).isEmpty());  // no user folder: nothing at the root
}

TEST(UserDataFiles, FreshUserWritesEveryFileInItsFormat)
{
    const QString folder = FreshFolder();
    UserDataFiles files(folder, CodePage(0));
    // On an empty folder nothing fails: absent files are not load errors.
    EXPECT_TRUE(files.loadFirstShowFiles().isEmpty());  // nothing exists yet
    files.data().mru = {"/home/u/a.php", "ftp://[site]/b.php"};
    files.data().searchHistory = {"needle", "caf\u00e9"};
    files.data().lastOpenedFiles = {"/home/u/a.php"};
    // Only these two entries appear in the expected colors file below, as keys ColorA and ColorP
    // with six hex digits each.
    files.data().colors[0] = 0x00FF00;
    files.data().colors[15] = 0xABCDEF;
    files.data().fileBrowser.text = "/home/u";
    // The close writes every close-time file, even the template and declarations history left
    // untouched here, as the existence loop shows.
    EXPECT_TRUE(files.saveCloseFiles().isEmpty());

    for (UserFile f : {UserFile::Mru, UserFile::LastOpenedFiles, UserFile::TemplatePhp, UserFile::Colors,
                       UserFile::SearchHistory, UserFile::DeclarationsHistory, UserFile::FileBrowser})
        EXPECT_TRUE(QFileInfo::exists(files.path(f))) << UserFileName(f).toStdString();
    // The todo panel keeps its files itself; the close never writes over them.
    for (UserFile f : {UserFile::TodoColumns, UserFile::Todo})
        EXPECT_FALSE(QFileInfo::exists(files.path(f))) << UserFileName(f).toStdString();

    // The PHP template is UTF-16 little-endian with a byte order mark and CR LF line ends; the
    // file browser file shares that form, while MRU, search history and colors stay 8-bit with CR
    // LF.
    const QByteArray templ = ReadBytes(files.path(UserFile::TemplatePhp));
    ASSERT_TRUE(templ.startsWith("\xFF\xFE"));
    EXPECT_EQ(templ.mid(2, 10), QByteArray("<\0?\0p\0h\0p\0", 10));
    EXPECT_TRUE(templ.contains(QByteArray("\r\0\n\0", 4)));
    EXPECT_TRUE(ReadBytes(files.path(UserFile::FileBrowser)).startsWith("\xFF\xFE"));
    // MRU entries become keys numbered from 1 under an [MRU] section, in list order.
    EXPECT_EQ(ReadBytes(files.path(UserFile::Mru)), QByteArray("[MRU]\r\nMRU1=/home/u/a.php\r\nMRU2=ftp://[site]/b.php\r\n"));
    EXPECT_EQ(ReadBytes(files.path(UserFile::SearchHistory)), QByteArray("needle\r\ncaf\xe9\r\n"));
    EXPECT_EQ(ReadBytes(files.path(UserFile::Colors)), QByteArray("ColorA=00FF00\r\nColorP=ABCDEF\r\n"));

    // The template and last opened files are not among the first-show files, so they need explicit
    // loads before comparing.
    UserDataFiles again(folder, CodePage(0));
    EXPECT_TRUE(again.loadFirstShowFiles().isEmpty());
    ASSERT_TRUE(again.load(UserFile::TemplatePhp).ok());
    ASSERT_TRUE(again.load(UserFile::LastOpenedFiles).ok());
    EXPECT_EQ(again.data().mru, files.data().mru);
    EXPECT_EQ(again.data().searchHistory, files.data().searchHistory);
    EXPECT_EQ(again.data().colors, files.data().colors);
    EXPECT_EQ(again.data().templatePhp, files.data().templatePhp);
    // The file browser is compared by its first line only.
    EXPECT_EQ(again.data().fileBrowser.firstLine(), QStringLiteral("/home/u"));
    EXPECT_EQ(again.data().lastOpenedFiles, files.data().lastOpenedFiles);
}

TEST(UserDataFiles, MruSkipsGapsAndStopsAtTen)
{
    // Keys outside [MRU], gaps, empty values and numbers beyond the limit are skipped, so only
    // MRU1 and MRU3 survive; LF and CR LF line ends both work.
    EXPECT_EQ(ParseMruIni(u"[Other]\nMRU2=x\n[MRU]\r\nMRU1=a\r\nMRU3=c\r\nMRU4=\r\nMRU11=k\r\n"),
              (QStringList{"a", "c"}));
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QString::number(i);
    // Twelve entries written and parsed back give kMaxRecentFiles, whichever side does the cut.
    EXPECT_EQ(ParseMruIni(MruIniText(twelve)).size(), kMaxRecentFiles);
}

TEST(UserDataFiles, EditorTextKeepsItsForm)
{
    const QString folder = FreshFolder();
    const CodePage cp(0);
    // 8-bit in, 8-bit out.
    WriteBytes(folder + "/a.txt", "line1\r\nZ\xfcrich\r\n");
    LoadResult<EditorText> eight = ReadEditorText(folder + "/a.txt", cp);
    ASSERT_TRUE(eight.ok());
    EXPECT_FALSE(eight.value.utf16);
    EXPECT_EQ(eight.value.text, QStringLiteral("line1\nZ\u00fcrich\n"));
    ASSERT_TRUE(WriteEditorText(folder + "/a.txt", eight.value, cp).ok);
    EXPECT_EQ(ReadBytes(folder + "/a.txt"), QByteArray("line1\r\nZ\xfcrich\r\n"));
    // Big-endian UTF-16 is read, and written back little-endian.
    WriteBytes(folder + "/b.txt", QByteArray("\xFE\xFF\0a\0\r\0\n\0b", 10));
    LoadResult<EditorText> be = ReadEditorText(folder + "/b.txt", cp);
    ASSERT_TRUE(be.ok());
    EXPECT_TRUE(be.value.utf16);
    EXPECT_EQ(be.value.text, QStringLiteral("a\nb"));
    ASSERT_TRUE(WriteEditorText(folder + "/b.txt", be.value, cp).ok);
    // The write-back uses little-endian with its byte order mark and CR LF again.
    EXPECT_EQ(ReadBytes(folder + "/b.txt"), QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0", 10));
    // 8-bit text that gains characters outside the code page goes UTF-16 rather than losing them.
    eight.value.text += QStringLiteral("\u4e2d");
    ASSERT_TRUE(WriteEditorText(folder + "/a.txt", eight.value, cp).ok);
    EXPECT_TRUE(ReadBytes(folder + "/a.txt").startsWith("\xFF\xFE"));
    EXPECT_EQ(ReadEditorText(folder + "/a.txt", cp).value.text, eight.value.text);
}

TEST(UserDataFiles, LinesTheCodePageCannotHoldAreKept)
{
    const QString path = FreshFolder() + "/LastOpenedFiles.txt";
    const QStringList lines{"/home/u/caf\u00e9.php", "/home/u/\u0414\u043e\u043a/a.php"};
    ASSERT_TRUE(WriteTextLines(path, lines, CodePage(0)).ok);
    // When any line does not fit the code page, the whole file is written as UTF-8 with a byte
    // order mark, not UTF-16 as editor text is.
    EXPECT_TRUE(ReadBytes(path).startsWith("\xEF\xBB\xBF/home/u/caf\xC3\xA9.php\r\n"));
    EXPECT_EQ(ReadTextLines(path, CodePage(0)).value, lines);
    // A code page that holds them keeps the 8-bit form.
    ASSERT_TRUE(WriteTextLines(path, {lines.at(1)}, CodePage(1251)).ok);
    EXPECT_EQ(ReadBytes(path), QByteArray("/home/u/\xc4\xee\xea/a.php\r\n"));
    EXPECT_EQ(ReadTextLines(path, CodePage(1251)).value, QStringList{lines.at(1)});
}

TEST(UserDataFiles, AFileThatFailedToLoadIsNotWrittenBack)
{
    const QString folder = FreshFolder();
    UserDataFiles files(folder, CodePage(0));
    const QByteArray odd("\xFF\xFE\x41", 3);  // UTF-16 with a torn last character
    WriteBytes(files.path(UserFile::FileBrowser), odd);
    const QStringList errors = files.loadFirstShowFiles();
    // Only the file browser file fails, so exactly one error, naming that file, comes back.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("filebrowser.txt"));
    EXPECT_TRUE(files.loadFailed(UserFile::FileBrowser));

    // The failed file is skipped at close: no error is reported and its bytes stay untouched.
    EXPECT_TRUE(files.saveCloseFiles().isEmpty());
    EXPECT_EQ(ReadBytes(files.path(UserFile::FileBrowser)), odd);

    // Once the user changes it, the old file is kept as .bak and the new one written.
    files.data().fileBrowser.text = "/srv";
    // After markChanged, save replaces the file and first keeps the old bytes as a .bak copy
    // beside it.
    files.markChanged(UserFile::FileBrowser);
    ASSERT_TRUE(files.save(UserFile::FileBrowser).ok);
    EXPECT_EQ(ReadBytes(files.path(UserFile::FileBrowser) + ".bak"), odd);
    EXPECT_EQ(ReadEditorText(files.path(UserFile::FileBrowser), CodePage(0)).value.text, QStringLiteral("/srv"));
}

// Files holding NUL bytes are no text files of ours: reported, and kept as
// they are at close, whichever of the three text forms they claim.
TEST(UserDataFiles, FilesWithNulBytesAreReportedAndKept)
{
    // Each case gives its length so the QByteArray keeps the zero bytes; the cases cover an INI
    // file, UTF-8 with a byte order mark, UTF-16 and plain 8-bit text.
    const struct
    {
        UserFile file;
        QByteArray bytes;
    } cases[] = {
        {UserFile::Mru, QByteArray("[MRU]\r\nMRU1=/a\0.php\r\n", 22)},
        {UserFile::SearchHistory, QByteArray("\xEF\xBB\xBFneedle\0\r\n", 12)},
        {UserFile::FileBrowser, QByteArray("\xFF\xFE/\0\0\0", 6)},
        {UserFile::TemplatePhp, QByteArray("<?php\0", 6)},
    };
    for (const auto &c : cases) {
        const QString folder = FreshFolder();
        UserDataFiles files(folder, CodePage(0));
        WriteBytes(files.path(c.file), c.bytes);
        const LoadResult<bool> read = files.load(c.file);
        EXPECT_TRUE(read.failed()) << UserFileName(c.file).toStdString();
        EXPECT_TRUE(read.error.contains("NUL")) << read.error.toStdString();
        // Saving after the failed load succeeds without touching the bytes, since the file was
        // never marked changed.
        EXPECT_TRUE(files.save(c.file).ok);
        EXPECT_TRUE(ReadBytes(files.path(c.file)) == c.bytes) << UserFileName(c.file).toStdString();
    }
}

// The close files on a full disk: every failure is reported and no file is
// left emptied or cut short.
TEST(UserDataFiles, AFullDiskAtCloseKeepsEveryOldFile)
{
    const QString folder = FreshFolder();
    UserDataFiles files(folder, CodePage(0));
    files.data().mru = {"/home/u/a.php"};
    // This first save gives the baseline bytes of every file the close writes.
    ASSERT_TRUE(files.saveCloseFiles().isEmpty());
    QHash<QString, QByteArray> before;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        before.insert(name, ReadBytes(folder + "/" + name));

    files.data().mru = {"/home/u/b.php", "/home/u/a.php"};
    // Four hundred lines make the search history far larger than the limit set below, so its write
    // must fail.
    files.data().searchHistory = QStringList(400, QStringLiteral("a search text of some length"));
    // The lambda yields 0 only when at least two errors come back and one of them names mru.ini;
    // the test expects that 0.
    const int code = kxtest::RunWithFileSizeLimit(16, [&] {
        const QStringList errors = files.saveCloseFiles();
        return errors.size() >= 2 && errors.join(u' ').contains("mru.ini") ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    // Every file from the baseline must hold the same bytes afterwards, so a failed write never
    // truncates or half-writes an old file.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_TRUE(ReadBytes(folder + "/" + it.key()) == it.value()) << it.key().toStdString();
}

TEST(UserDataFiles, DocumentsToReopenOrder)
{
    using K = OpenDocumentInfo::Kind;
    // Window list order: the active window first.
    const QList<OpenDocumentInfo> windows{{K::Local, "/p/active.php", {}},
                                          {K::Remote, "/www/index.php", "my site"},
                                          {K::Untitled, "Untitled 1", {}},
                                          {K::Local, "/p/deleted.php", {}},
                                          {K::Local, "/p/other.php", {}}};
    const auto exists = [](const QString &path) { return path != "/p/deleted.php"; };
    EXPECT_EQ(DocumentsToReopen(windows, exists),
              (QStringList{"/p/other.php", "/p/active.php", "ftp://[my site]/www/index.php"}));
}

TEST(UserDataFiles, OldTodoListIsConvertedOnce)
{
    const QString folder = FreshFolder();
    // The assertions below map the nine fields: first and sixth join into notes, second is the
    // project, fourth the creation date, fifth an unparsable completion date, seventh the subject,
    // eighth the priority and ninth the completion.
    XmlRows rows{{"Fix login", "shop", "open", "2024-03-01", "not a date", "session", "/p/login.php", "HIGH", "40"},
                 {"Docs", "", "", "", "", "", "", "whatever", "12.5"}};
    ASSERT_TRUE(SaveTodoXml(rows, "todo.xml", folder + "/").ok);
    // An earlier _todo.xml exists, so the moved list takes the next free name, _todo2.xml, and
    // that file is left alone.
    WriteBytes(folder + "/_todo.xml", "an earlier conversion");
    // A fixed now makes the due date predictable, since the converted item takes it as its due
    // date.
    const QDateTime now(QDate(2025, 1, 2), QTime(3, 4));

    const LoadResult<TodoConversion> converted = ConvertOldTodoList(folder, "Ann", QLocale::c(), now);
    ASSERT_TRUE(converted.ok()) << converted.error.toStdString();
    ASSERT_EQ(converted.value.items.size(), 2);
    const ConvertedTodoItem &first = converted.value.items.at(0);
    EXPECT_EQ(first.notes, QStringLiteral("Fix login - session"));
    EXPECT_EQ(first.completion, 40);
    EXPECT_EQ(first.subject, QStringLiteral("/p/login.php"));
    EXPECT_EQ(first.project, QStringLiteral("shop"));
    EXPECT_EQ(first.creationDate, QDate(2024, 3, 1));
    EXPECT_FALSE(first.completionDate.isValid());
    EXPECT_EQ(first.dueDate, now);
    EXPECT_EQ(first.resource, QStringLiteral("Ann"));
    EXPECT_EQ(first.imageIndex, 190);
    EXPECT_EQ(first.priority, ConvertedTodoItem::Priority::High);
    // A non-integer completion gives no value, and an unknown priority word falls back to Low.
    EXPECT_EQ(converted.value.items.at(1).completion, std::nullopt);
    EXPECT_EQ(converted.value.items.at(1).priority, ConvertedTodoItem::Priority::Low);

    EXPECT_EQ(converted.value.movedTo, folder + "/_todo2.xml");
    EXPECT_FALSE(QFileInfo::exists(folder + "/todo.xml"));
    EXPECT_EQ(ReadBytes(folder + "/_todo.xml"), QByteArray("an earlier conversion"));
    // The old list is gone after the move, so a second conversion reports Missing.
    EXPECT_EQ(ConvertOldTodoList(folder, "Ann").status, LoadStatus::Missing);
}

TEST(UserDataFiles, UnreadableOldTodoListStaysWhereItIs)
{
    const QString folder = FreshFolder();
    // The item element is never closed, so parsing fails; the failed conversion neither moves the
    // old file nor creates _todo.xml.
    WriteBytes(folder + "/todo.xml", "<todo><item name='x'></todo>");
    const LoadResult<TodoConversion> converted = ConvertOldTodoList(folder, "Ann");
    EXPECT_TRUE(converted.failed());
    EXPECT_TRUE(QFileInfo::exists(folder + "/todo.xml"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/_todo.xml"));
}

TEST(UserDataFiles, AutoCompleteIsSeededOnlyWhenMissing)
{
    const QString program = FreshFolder();
    const QString user = FreshFolder();
    QDir().mkpath(program + "/libraries");
    // The program copy lives in the libraries subfolder, created first so the write can succeed.
    ASSERT_TRUE(WriteXmlList(XmlListKind::AutoComplete, ProgramAutoCompletePath(program), {{"fe", "foreach"}}).ok);
    const LoadResult<int> seeded = SeedAutoCompleteList(program, user);
    ASSERT_TRUE(seeded.ok());
    // The seeded count is the number of rows copied, here one.
    EXPECT_EQ(seeded.value, 1);
    EXPECT_EQ(ReadXmlList(XmlListKind::AutoComplete, user + "/autocomplete.xml").value, (XmlRows{{"fe", "foreach"}}));
    // Any existing user list, even one with no rows, blocks seeding: the call reports Missing and
    // leaves the file as it is.
    WriteBytes(user + "/autocomplete.xml", "<autocomplete/>");
    EXPECT_EQ(SeedAutoCompleteList(program, user).status, LoadStatus::Missing);
    EXPECT_EQ(ReadBytes(user + "/autocomplete.xml"), QByteArray("<autocomplete/>"));
}

TEST(UserDataFiles, SnapshotsNeedBothFiles)
{
    const QString folder = FreshFolder();
    WriteBytes(folder + "/filebrowsersnapshots_content.txt", "Web\r\nDocs\r\n");
    // The content file alone is not enough: without the data file the read reports Missing.
    EXPECT_EQ(ReadFileBrowserSnapshots(folder, CodePage(0)).status, LoadStatus::Missing);
    WriteBytes(folder + "/filebrowsersnapshots_data.txt", QByteArray("\x04\0\0\0", 4));
    const auto read = ReadFileBrowserSnapshots(folder, CodePage(0));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value.names, (QStringList{"Web", "Docs"}));
    // Names come one per line from the content file; the test expects four views from the data
    // file.
    EXPECT_EQ(read.value.views.size(), 4);
}

TEST(UserDataFiles, TempFilesAreDeleted)
{
    const QString folder = FreshFolder();
    WriteBytes(folder + "/kx1.tmp.htm", "x");
    // One listed file exists and one does not; the missing one does not stop the call, and the
    // list is emptied either way.
    QStringList temp{folder + "/kx1.tmp.htm", folder + "/already-gone.tmp"};
    DeleteTempFiles(temp);
    EXPECT_TRUE(temp.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + "/kx1.tmp.htm"));
}
