// Listing parsers, paths, digests, progress statistics, the logger and the
// site list: everything of the FTP client that needs no server.

#include "settings/textfiles.h"
#include "ftp/ftpbatch.h"
#include "ftp/ftpdigest.h"
#include "ftp/ftplisting.h"
#include "ftp/ftplogger.h"
#include "ftp/ftpoptions.h"
#include "ftp/ftppaths.h"
#include "ftp/ftpsites.h"
#include "ftp/ftptext.h"

#include <QDirIterator>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Type = FtpListEntry::Type;
// A fixed today makes dates without a year testable. "Mar 02" is not after 15 March, so it lands
// in 2024. "Nov 30" would be later in the year, so it is read as 2023.
const QDate kToday(2024, 3, 15);

// One listing line and what ParseListing must make of it. When parses is false, only the empty
// result is checked and the other fields are placeholders.
struct ListCase
{
    const char *label;
    FtpListFormat format;
    const char *line;
    bool parses;
    const char *name;
    Type type;
    qint64 size;
    const char *permissions;
    const char *modified; // yyyy-MM-dd HH:mm, "" = not checked
};

class ListingParse : public ::testing::TestWithParam<ListCase>
{
};

// Each line gets "\r\n" appended, as in a listing line from the server. A case that parses must
// give exactly one entry, and a refused case must give none.
TEST_P(ListingParse, Line)
{
    const ListCase &c = GetParam();
    const QList<FtpListEntry> entries = ParseListing(QByteArray(c.line) + "\r\n", c.format, kToday);
    ASSERT_EQ(entries.size(), c.parses ? 1 : 0) << c.label;
    if (!c.parses)
        return;
    const FtpListEntry &e = entries.first();
    EXPECT_EQ(e.name, QString::fromUtf8(c.name));
    EXPECT_EQ(int(e.type), int(c.type));
    EXPECT_EQ(e.size, c.size);
    EXPECT_EQ(e.permissions, QString::fromUtf8(c.permissions));
    if (*c.modified)
        EXPECT_EQ(e.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")), QString::fromUtf8(c.modified));
}

// Detect cases must choose Unix or DOS from the line alone. DOS times use the 12-hour clock:
// 03:19PM becomes 15:19, 12:01PM stays 12:01, and the year 02 means 2002. A Unix link whose target
// ends in "/" becomes LinkToDirectory. MLSD fact names match in any case, permissions come from
// unix.mode, and a 0o prefix is accepted, so 0o664 gives -rw-rw-r--. Total lines, lines without a
// date, cdir and pdir entries, entries without a type, and garbage give no entry.
const ListCase kListCases[] = {
    {"unix file", FtpListFormat::Detect, "-rw-r--r--   1 owner    group        1536 Mar 02 09:05 index.php", true,
     "index.php", Type::File, 1536, "-rw-r--r--", "2024-03-02 09:05"},
    {"unix folder with year", FtpListFormat::Detect, "drwxr-xr-x   2 owner    group        4096 Dec 24  2019 htdocs",
     true, "htdocs", Type::Directory, 4096, "drwxr-xr-x", "2019-12-24 00:00"},
    {"unix date of last year", FtpListFormat::Unix, "-rw-r--r-- 1 o g 5 Nov 30 23:59 old.txt", true, "old.txt",
     Type::File, 5, "-rw-r--r--", "2023-11-30 23:59"},
    {"unix name with blanks", FtpListFormat::Unix, "-rw-r--r-- 1 owner group 7 Jan 01  2020 my  file .txt", true,
     "my  file .txt", Type::File, 7, "-rw-r--r--", ""},
    {"unix without group", FtpListFormat::Unix, "-rw-r--r-- 1 owner 12 Jan 01 12:00 a.txt", true, "a.txt",
     Type::File, 12, "-rw-r--r--", ""},
    {"unix link", FtpListFormat::Unix, "lrwxrwxrwx 1 o g 9 Jan 01 12:00 current -> v1/a.php", true, "current",
     Type::Link, 9, "lrwxrwxrwx", ""},
    {"unix link to folder", FtpListFormat::Unix, "lrwxrwxrwx 1 o g 3 Jan 01 12:00 www -> htdocs/", true, "www",
     Type::LinkToDirectory, 3, "lrwxrwxrwx", ""},
    {"unix total line", FtpListFormat::Detect, "total 12", false, "", Type::File, 0, "", ""},
    {"unix no date", FtpListFormat::Unix, "-rw-r--r-- 1 owner group 12 a.txt", false, "", Type::File, 0, "", ""},
    {"dos folder", FtpListFormat::Detect, "01-16-02  11:14AM       <DIR>          epsgroup", true, "epsgroup",
     Type::Directory, 0, "", "2002-01-16 11:14"},
    {"dos file pm", FtpListFormat::Detect, "06-05-2002  03:19PM                 1786 read me.txt", true,
     "read me.txt", Type::File, 1786, "", "2002-06-05 15:19"},
    {"dos noon", FtpListFormat::Dos, "06-05-02  12:01PM                 1 n", true, "n", Type::File, 1, "",
     "2002-06-05 12:01"},
    {"mlsd file", FtpListFormat::Mlsd, "type=file;size=10;modify=20240101120000;UNIX.mode=0644; a b.txt", true,
     "a b.txt", Type::File, 10, "-rw-r--r--", ""},
    {"mlsd folder", FtpListFormat::Mlsd, "Type=dir;Modify=20240101120000;unix.mode=0755;unique=801g2a; src", true,
     "src", Type::Directory, 0, "drwxr-xr-x", ""},
    {"mlsd python octal mode", FtpListFormat::Mlsd, "type=file;size=3;unix.mode=0o664; w.txt", true, "w.txt",
     Type::File, 3, "-rw-rw-r--", ""},
    {"mlsd link", FtpListFormat::Mlsd, "type=OS.unix=slink:/var/www;size=8; www", true, "www", Type::Link, 8, "",
     ""},
    {"mlsd own folder", FtpListFormat::Mlsd, "type=cdir;unique=1; /pub", false, "", Type::File, 0, "", ""},
    {"mlsd parent", FtpListFormat::Mlsd, "type=pdir; ..", false, "", Type::File, 0, "", ""},
    {"mlsd without type", FtpListFormat::Mlsd, "size=3; x", false, "", Type::File, 0, "", ""},
    {"garbage", FtpListFormat::Detect, "hello there", false, "", Type::File, 0, "", ""},
};
// Test names must be identifiers, so every character of the label that is not a letter or digit
// becomes an underscore. The cast to unsigned char keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Cases, ListingParse, ::testing::ValuesIn(kListCases),
                         [](const auto &info) {
                             std::string name = info.param.label;
                             for (char &ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// The unique fact is taken only from the type=cdir entry, which describes the listed folder
// itself; a listing without one gives an empty string.
TEST(Listing, MachineListingOwnFolderIdentity)
{
    EXPECT_EQ(MlsdFolderUnique("type=cdir;unique=abc; /x\r\ntype=file;unique=def; f\r\n"), QStringLiteral("abc"));
    EXPECT_TRUE(MlsdFolderUnique("type=file;unique=def; f\r\n").isEmpty());
}

// A link to a folder counts as both a folder and a link. The size pairs show SizeInKB rounding to
// the nearest KiB, with halfway values going to the even neighbour: 512 gives 0, 1536 gives 2,
// 2560 gives 2 and 3584 gives 4.
TEST(ExtraFileData, FromEntriesAndSizes)
{
    FtpListEntry link;
    link.name = QStringLiteral("www");
    link.type = Type::LinkToDirectory;
    const TExtraFileData data = CreateExtraFileData(link);
    EXPECT_TRUE(data.IsDirectory);
    EXPECT_TRUE(data.IsLink);
    EXPECT_EQ(data.Size, 0); // the listing gave none

    // A ".." folder entry counts as the parent and is not treated as a real directory.
    TExtraFileData parent;
    parent.FileName = QStringLiteral("..");
    parent.IsDirectory = true;
    EXPECT_TRUE(IsParentEntry(parent));
    EXPECT_FALSE(IsRealDirectory(parent));

    const std::pair<qint64, qint64> sizes[] = {{0, 0}, {512, 0}, {1024, 1}, {1535, 1}, {1536, 2}, {2560, 2}, {3584, 4}};
    for (const auto &[bytes, kb] : sizes)
        EXPECT_EQ(SizeInKB(bytes), kb) << bytes;
}

// LocalPathBelow maps a remote path under remoteRoot onto root and returns no value when the
// result could leave root. That happens with a ".." or "." component, a backslash, a sibling that
// only shares the prefix (/pubx), another folder, or the remote root itself. A trailing slash on
// the remote root is ignored.
TEST(RemotePaths, LocalPathsStayInsideTheTarget)
{
    const QString root = QStringLiteral("/tmp/target");
    struct Case
    {
        const char *remoteRoot, *remote;
        const char *local; // "" = refused
    } cases[] = {
        {"/pub", "/pub/a/b.txt", "/tmp/target/a/b.txt"},
        {"/", "/a.txt", "/tmp/target/a.txt"},
        {"/pub/", "/pub/x", "/tmp/target/x"},
        {"/pub", "/pub/../evil", ""},
        {"/pub", "/pub/a/../../evil", ""},
        {"/pub", "/pubx/a", ""},
        {"/pub", "/other/a", ""},
        {"/", "/./a", ""},
        {"/", "/a\\..\\b", ""},
        {"/pub", "/pub", ""},
    };
    for (const Case &c : cases) {
        const auto local = LocalPathBelow(root, QString::fromUtf8(c.remoteRoot), QString::fromUtf8(c.remote));
        EXPECT_EQ(local.value_or(QString()), QString::fromUtf8(c.local)) << c.remote;
    }
}

// NormaliseRemotePath resolves "..", "." and a trailing slash against the base folder.
// LinkLeadsUpwards is true when the target, relative or absolute, names the link's own folder or
// one of its ancestors. "/a/bc" only shares a prefix, and an empty target never counts as upwards.
TEST(RemotePaths, JoinNormaliseAndLinkLoops)
{
    EXPECT_EQ(JoinRemotePath(QStringLiteral("/"), QStringLiteral("a")), QStringLiteral("/a"));
    EXPECT_EQ(JoinRemotePath(QStringLiteral("/pub"), QStringLiteral("a")), QStringLiteral("/pub/a"));
    EXPECT_EQ(NormaliseRemotePath(QStringLiteral("/a/b"), QStringLiteral("../c/./d/")), QStringLiteral("/a/c/d"));
    EXPECT_TRUE(LinkLeadsUpwards(QStringLiteral("/a/b"), QStringLiteral(".")));
    EXPECT_TRUE(LinkLeadsUpwards(QStringLiteral("/a/b"), QStringLiteral("..")));
    EXPECT_TRUE(LinkLeadsUpwards(QStringLiteral("/a/b"), QStringLiteral("/a")));
    EXPECT_TRUE(LinkLeadsUpwards(QStringLiteral("/a/b"), QStringLiteral("/")));
    EXPECT_FALSE(LinkLeadsUpwards(QStringLiteral("/a/b"), QStringLiteral("c")));
    EXPECT_FALSE(LinkLeadsUpwards(QStringLiteral("/a/b"), QStringLiteral("/a/bc")));
    EXPECT_FALSE(LinkLeadsUpwards(QStringLiteral("/a/b"), QString()));
}

// The expected values are the standard check values of CRC-32 over "123456789" and SHA-1 over
// "abc". Feeding the CRC in two calls must give the same result as feeding it once, and results
// come back as lower-case hex.
TEST(Digest, KnownValuesAndReplyForms)
{
    FtpDigest crc(FtpHashKind::Crc32);
    crc.AddData("1234", 4);
    crc.AddData("56789", 5); // in two pieces, as a transfer feeds it
    EXPECT_EQ(crc.Result(), QStringLiteral("cbf43926"));
    FtpDigest sha(FtpHashKind::Sha1);
    sha.AddData("abc", 3);
    const QString digest = sha.Result();
    EXPECT_EQ(digest, QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));

    // A reply matches when it holds the expected digest in any case, either alone or after the
    // algorithm name, quoted path and byte range. Text without the digest, or a different digest,
    // does not match. A CRC-32 reply may drop leading zeros, so "1a" matches "0000001a".
    EXPECT_TRUE(DigestMatches(FtpHashKind::Sha1, digest.toUpper(), digest));
    EXPECT_TRUE(DigestMatches(FtpHashKind::Sha1, QStringLiteral("SHA1 \"/a b.txt\" 0-3 ") + digest, digest));
    EXPECT_FALSE(DigestMatches(FtpHashKind::Sha1, QStringLiteral("File not found"), digest));
    EXPECT_FALSE(DigestMatches(FtpHashKind::Sha1, QString(40, u'0'), digest));
    EXPECT_TRUE(DigestMatches(FtpHashKind::Crc32, QStringLiteral("CBF43926"), QStringLiteral("cbf43926")));
    EXPECT_TRUE(DigestMatches(FtpHashKind::Crc32, QStringLiteral("1a"), QStringLiteral("0000001a")));
}

// FormatText fills %s in order and %N:s by zero-based index, fills %d like %s, and turns %% into a
// single percent sign.
TEST(Text, FormatForms)
{
    EXPECT_EQ(FormatText(QStringLiteral("Get %s"), {QStringLiteral("a")}), QStringLiteral("Get a"));
    EXPECT_EQ(FormatText(QStringLiteral("%1:s then %0:s"), {QStringLiteral("x"), QStringLiteral("y")}),
              QStringLiteral("y then x"));
    EXPECT_EQ(FormatText(QStringLiteral("%d%% of %s"), {QStringLiteral("50"), QStringLiteral("b")}),
              QStringLiteral("50% of b"));
    // An argument is never read as a format.
    EXPECT_EQ(FormatText(QStringLiteral("\"%s\""), {QStringLiteral("100%s")}), QStringLiteral("\"100%s\""));
}

// The default level drops Debug but passes Info; after SetLogLevel(logWarn), Info is dropped as
// well. The lines show Info as 1, Warn as 2 and Error as 3. The callback receives the owner that
// was given to the constructor.
TEST(Logger, LevelFilterAndOwner)
{
    QObject owner;
    TLogger logger(&owner);
    QStringList lines;
    QObject *sender = nullptr;
    logger.SetOnLog([&](QObject *s, TLogLevel level, const QString &message) {
        sender = s;
        lines << QString::number(level) + u' ' + message;
    });
    logger.Debug(QStringLiteral("d"));
    logger.Info(QStringLiteral("i"));
    logger.SetLogLevel(logWarn);
    logger.Info(QStringLiteral("i2"));
    logger.Warn(QStringLiteral("w"));
    logger.Error(QStringLiteral("e"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1 i"), QStringLiteral("2 w"), QStringLiteral("3 e")}));
    EXPECT_EQ(sender, &owner);

    // A logger built without an owner never calls its callback.
    TLogger orphan;
    bool called = false;
    orphan.SetOnLog([&](QObject *, TLogLevel, const QString &) { called = true; });
    orphan.Error(QStringLiteral("x"));
    EXPECT_FALSE(called);
}

// The tick source is a lambda over now, so the test sets the clock by hand. SetPosition fires an
// event only when the position changes, and SetMax resets the position to 0 without firing one.
TEST(Progress, EventsAndStatistics)
{
    quint32 now = 5000;
    TProgressIndicator indicator([&] { return now; });
    int events = 0;
    indicator.SetOnProgress([&](IProgressIndicator &, qint64, qint64) { ++events; });
    indicator.SetMax(3072);
    indicator.SetPosition(0); // unchanged: no event
    EXPECT_EQ(events, 0);
    indicator.SetPosition(10);
    EXPECT_EQ(events, 1);
    indicator.SetMax(3072); // resets without an event
    EXPECT_EQ(indicator.GetPosition(), 0);
    EXPECT_EQ(events, 1);

    indicator.Start();
    TFtpStatistics s;
    // Statistics taken at the moment of Start leave Percent at 0 and Changed false.
    indicator.GetStatistics(100, s); // no tick elapsed
    EXPECT_EQ(s.Percent, 0);
    EXPECT_FALSE(s.Changed);

    // One second later, 1536 of 3072 bytes give 50 percent. Asking again with the same position
    // reports Changed false, because the percent did not move.
    now += 1000;
    indicator.GetStatistics(1536, s);
    EXPECT_EQ(s.Percent, 50);
    EXPECT_EQ(s.Speed, 19541); // 2001 bytes per second
    EXPECT_EQ(s.RemainingSeconds, 1);
    EXPECT_TRUE(s.Changed);
    indicator.GetStatistics(1536, s);
    EXPECT_FALSE(s.Changed); // same percent again

    // The 32-bit tick counter passes its maximum between Start and the reading, and the full 3072
    // bytes must still give 100 percent.
    now = 0xFFFFFF00u; // the tick count wraps
    indicator.Start();
    now = 0x100u;
    indicator.GetStatistics(3072, s);
    EXPECT_EQ(s.Percent, 100);
}

// ------------------------------------------------------------ site list

const QString kKey = QStringLiteral("qzv947");

// Adds each Latin-1 byte of plain to the key byte at the same position, cycling through the key
// and letting the sum wrap at 256. The bytes are then decoded through the code page. An empty
// result means they could not be decoded, which the caller asserts against.
QString Encipher(const QString &plain, const QString &key)
{
    const QByteArray p = plain.toLatin1(), k = key.toLatin1();
    QByteArray out(p.size(), 0);
    for (qsizetype i = 0; i < p.size(); ++i)
        out[i] = char(uchar(p[i]) + uchar(k[i % k.size()]));
    return kx::CodePage().decode(out).value_or(QString());
}

// Serialises two sites and parses them back. The password is written as an empty attribute,
// passive true comes out as "-1", and security as "none" or "tls". The second name holds a tab,
// quotes, an ampersand and angle brackets, so it must survive XML escaping.
TEST(SiteList, ReadsWhatTheDialogWrote)
{
    const QList<FtpSite> sites{
        {QStringLiteral("My site"), QStringLiteral("joe"), QStringLiteral("ftp.example.org"), QStringLiteral("pw"),
         2121, true, QStringLiteral("/htdocs")},
        {QStringLiteral("Tab\tand \"quotes\" & <x>"), QStringLiteral("u"), QStringLiteral("h"), QString(), 21, false,
         QString(), FtpSecurity::ExplicitTls},
    };
    const QByteArray bytes = SerializeFtpSites(sites);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\"?>"));
    EXPECT_FALSE(bytes.contains("pw")); // passwords are not written
    const auto read = ParseFtpSites(bytes, kKey, kx::CodePage());
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.value.sites.size(), 2);
    // The expected result is the input with the first password cleared, since no password was
    // written.
    QList<FtpSite> expected = sites;
    expected[0].password.clear();
    EXPECT_EQ(read.value.sites, expected);
    EXPECT_TRUE(bytes.contains("name=\"My site\" username=\"joe\" host=\"ftp.example.org\" password=\"\" "
                               "port=\"2121\" passive=\"-1\" remoteDir=\"/htdocs\" security=\"none\""));
    EXPECT_TRUE(bytes.contains("remoteDir=\"\" security=\"tls\""));
}

// For hand-typed values, passive accepts True and 1, reads 0 and false as off, and reads any other
// word as on. A port that is not a number, or is above 65535, falls back to 21. Security matches
// "TLS" in any case and reads an unknown value as TLS; only "none" or a missing attribute means
// plain FTP.
TEST(SiteList, HandWrittenValues)
{
    const QByteArray bytes = "<ftp>"
                             "<item name='a' username='u' host='h' password='' port='21' passive='True'/>"
                             "<item name='b' passive='1' port='x'/>"
                             "<item name='c' passive='0'/>"
                             "<item name='d' passive='false' port='70000'/>"
                             "<item name='e' passive='maybe' security='TLS'/>"
                             "<item name='f' security='none'/>"
                             "<item name='g' security='something-newer'/>"
                             "</ftp>";
    const auto read = ParseFtpSites(bytes, kKey, kx::CodePage());
    ASSERT_TRUE(read.ok());
    const QList<FtpSite> &s = read.value.sites;
    ASSERT_EQ(s.size(), 7);
    // Lists written before sites had a security choice were plain FTP.
    EXPECT_EQ(s[0].security, FtpSecurity::None);
    EXPECT_EQ(s[4].security, FtpSecurity::ExplicitTls);
    EXPECT_EQ(s[5].security, FtpSecurity::None);
    EXPECT_EQ(s[6].security, FtpSecurity::ExplicitTls);
    EXPECT_TRUE(s[0].passive);
    EXPECT_TRUE(s[1].passive);
    EXPECT_FALSE(s[2].passive);
    EXPECT_FALSE(s[3].passive);
    EXPECT_TRUE(s[4].passive);
    EXPECT_EQ(s[1].port, 21);
    EXPECT_EQ(s[3].port, 21);
    EXPECT_TRUE(s[0].remoteDir.isEmpty());

    // An element left open makes the whole list fail. ParsePortText trims blanks and accepts only
    // whole numbers from 1 to 65535.
    EXPECT_FALSE(ParseFtpSites("<ftp><item name='a'></ftp>", kKey, kx::CodePage()).ok());
    EXPECT_EQ(ParsePortText(u" 8021 "), 8021);
    for (const char16_t *bad : {u"0", u"65536", u"-1", u"21a", u""})
        EXPECT_FALSE(ParsePortText(bad).has_value());
}

// Builds a list file in the old form with an enciphered password. The password is HTML-escaped
// because the enciphered text may hold markup characters. Load must decipher it back to the plain
// value.
TEST(SiteList, LegacyPasswordMovesToTheStoreOnce)
{
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("ftp.xml"));
    const QString stored = Encipher(QStringLiteral("s3cret!"), kKey);
    ASSERT_FALSE(stored.isEmpty());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray xml = "<?xml version=\"1.0\"?><ftp><item name=\"old\" username=\"u\" host=\"h\" password=\"";
        xml += stored.toHtmlEscaped().toUtf8();
        xml += "\" port=\"21\" passive=\"0\" remoteDir=\"\"/></ftp>";
        f.write(xml);
    }
    FtpSiteFile file(path);
    const auto read = file.Load(kKey, kx::CodePage());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value.sites.first().password, QStringLiteral("s3cret!"));

    kx::MemorySecretStore store;
    // Starts non-empty, so the check below passes only when MoveLegacyFtpPasswords calls back with
    // an empty error.
    QString error = QStringLiteral("not called");
    MoveLegacyFtpPasswords(path, kKey, kx::CodePage(), store, [&](const QString &e) { error = e; });
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    FtpSite site = read.value.sites.first();
    EXPECT_TRUE(store.contains(FtpSiteSecretKey(site)));
    // After the move, a reload finds neither a legacy value nor a password in the file.
    const auto again = FtpSiteFile(path).Load(kKey, kx::CodePage());
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.value.legacyPasswords.first().isEmpty());
    EXPECT_TRUE(again.value.sites.first().password.isEmpty());

    // Every file left in the folder, hidden ones and any backup included, must hold neither the
    // plain password nor its enciphered form.
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_FALSE(text.contains(QStringLiteral("s3cret!")) || text.contains(stored))
            << files.filePath().toStdString();
    }
}

// With the keyring unavailable, the move reports an error and the enciphered password stays in the
// file, where it still loads as "pw".
TEST(SiteList, NoKeyringKeepsTheOldValueAndThisSessionsPassword)
{
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("ftp.xml"));
    FtpSiteFile file(path);
    const FtpSite site{QStringLiteral("s"), QStringLiteral("u"), QStringLiteral("h"), {}, 21, true, {}};
    ASSERT_TRUE(file.Save({site}, {Encipher(QStringLiteral("pw"), kKey)}).ok);

    kx::MemorySecretStore store;
    store.setAvailable(false);
    QString error;
    MoveLegacyFtpPasswords(path, kKey, kx::CodePage(), store, [&](const QString &e) { error = e; });
    EXPECT_FALSE(error.isEmpty());
    // Not moved, so not lost: the old value stays until a keyring takes it.
    EXPECT_EQ(FtpSiteFile(path).Load(kKey, kx::CodePage()).value.sites.first().password, QStringLiteral("pw"));

    // Session passwords are static state, so they are forgotten before and after this part to keep
    // other tests from seeing "typed".
    FtpPasswords::ForgetSessionPasswords();
    FtpPasswords passwords(store);
    bool stored = true;
    // Write reports false because the store is unavailable, yet Read still returns the typed
    // password from the session.
    passwords.Write(site, QStringLiteral("typed"), [&](bool ok) { stored = ok; });
    EXPECT_FALSE(stored);
    QString back;
    passwords.Read(site, [&](const std::optional<QString> &password) { back = password.value_or(QString()); });
    EXPECT_EQ(back, QStringLiteral("typed"));
    FtpPasswords::ForgetSessionPasswords();
}

// A list that cannot be parsed makes Load fail. The next Save writes the new list and keeps the
// unreadable bytes unchanged in a file with ".bak" appended to its name.
TEST(SiteList, UnreadableFileIsKeptAside)
{
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("ftp.xml"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<ftp><item name='a'>");
    }
    FtpSiteFile file(path);
    EXPECT_TRUE(file.Load(kKey, kx::CodePage()).failed());
    ASSERT_TRUE(file.Save({}).ok);
    QFile backup(path + QStringLiteral(".bak"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray("<ftp><item name='a'>"));
}

} // namespace
