// Rows of the remote file list (texts, sort orders, selection state), the
// "ftp://[site]path" form, permission texts and the transfer size text.

#include "ftp/ftplistitems.h"
#include "ftp/ftpremote.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

FtpListEntry Entry(const QString &name, bool folder, qint64 size = 0, QDateTime modified = {})
{
    FtpListEntry entry;
    entry.name = name;
    entry.type = folder ? FtpListEntry::Type::Directory : FtpListEntry::Type::File;
    entry.size = size;
    entry.hasSize = true;
    entry.modified = modified;
    return entry;
}

TFtpListItem Item(const QString &name, bool folder, qint64 size = 0, QDateTime modified = {})
{
    // The optional is dereferenced unchecked, so Item is only for names MakeFtpListItem accepts;
    // "." and ".." give no row.
    return *MakeFtpListItem(Entry(name, folder, size, modified), QLocale(QLocale::English, QLocale::UnitedStates));
}

QStringList Names(const QList<TFtpListItem> &items)
{
    QStringList names;
    for (const TFtpListItem &item : items)
        names << item.caption;
    return names;
}

TEST(FtpListItems, RowTextsFollowTheEntry)
{
    EXPECT_FALSE(MakeFtpListItem(Entry(QStringLiteral("."), true)));
    EXPECT_FALSE(MakeFtpListItem(Entry(QStringLiteral(".."), true)));
    // 1536 bytes is 1.5 KB and shows as "2 KB", so a half kilobyte rounds up; zero bytes still
    // shows "0 KB".
    EXPECT_EQ(Item(QStringLiteral("a.php"), false, 1536).SizeText(), QStringLiteral("2 KB"));
    EXPECT_EQ(Item(QStringLiteral("e.txt"), false, 0).SizeText(), QStringLiteral("0 KB"));
    EXPECT_EQ(Item(QStringLiteral("big.iso"), false, 1234LL * 1024).SizeText(), QStringLiteral("1,234 KB"));
    const TFtpListItem folder = Item(QStringLiteral("htdocs"), true, 4096);
    EXPECT_EQ(folder.SizeText(), QString());
    // A folder keeps no size: its text is empty and Size is -1, although the entry said 4096.
    EXPECT_EQ(folder.data.Size, -1);
    const TFtpListItem parent = MakeParentListItem();
    EXPECT_TRUE(IsParentEntry(parent.data));
    EXPECT_TRUE(parent.subItems.isEmpty());
    // The parent row has no sub-items and a size of 0.
    EXPECT_EQ(parent.data.Size, 0);
}

TEST(FtpListItems, TypeNamesComeFromTheExtensionAndKind)
{
    // An unknown extension becomes an upper-cased type name; a name without an extension is just
    // "File".
    EXPECT_EQ(FtpFileTypeName(QStringLiteral("notes.zzqq"), false), QStringLiteral("ZZQQ File"));
    EXPECT_EQ(FtpFileTypeName(QStringLiteral("README"), false), QStringLiteral("File"));
    // The one-entry cache is keyed by kind as well: a file without an
    // extension after a folder without one is a file.
    const QString folderName = FtpFileTypeName(QStringLiteral("src"), true);
    EXPECT_NE(folderName, QStringLiteral("File"));
    EXPECT_EQ(FtpFileTypeName(QStringLiteral("Makefile"), false), QStringLiteral("File"));
    // A second folder without an extension must get the same name as the first.
    EXPECT_EQ(FtpFileTypeName(QStringLiteral("lib"), true), folderName);
    // A known extension gives some non-empty name, whatever its wording.
    EXPECT_FALSE(FtpFileTypeName(QStringLiteral("index.php"), false).isEmpty());
}

TEST(FtpListItems, NameOrderPutsFoldersFirstWhateverTheCase)
{
    QList<TFtpListItem> items{Item(QStringLiteral("b.txt"), false), Item(QStringLiteral("Zeta"), true),
                              Item(QStringLiteral("A.txt"), false), MakeParentListItem(),
                              Item(QStringLiteral("alpha"), true)};
    SortFtpListItems(items, TFtpSortKey::Name, false);
    // Ascending: the parent row first, then folders ignoring case (alpha before Zeta), then files
    // ignoring case (A.txt before b.txt).
    EXPECT_EQ(Names(items), (QStringList{"..", "alpha", "Zeta", "A.txt", "b.txt"}));
    SortFtpListItems(items, TFtpSortKey::Name, true);
    // Descending reverses the whole order, so the parent row ends up last.
    EXPECT_EQ(Names(items), (QStringList{"b.txt", "A.txt", "Zeta", "alpha", ".."}));
}

TEST(FtpListItems, SizeDateAndTypeOrders)
{
    const QDateTime early(QDate(2020, 1, 1), QTime(10, 0));
    const QDateTime late(QDate(2024, 6, 1), QTime(9, 30));
    QList<TFtpListItem> items{Item(QStringLiteral("big.php"), false, 9000, late),
                              Item(QStringLiteral("dir"), true, 0, early), Item(QStringLiteral("small.css"), false, 10),
                              Item(QStringLiteral("mid.php"), false, 3000, early)};
    SortFtpListItems(items, TFtpSortKey::Size, false);
    // Folders have Size -1, so dir (-1) sorts before small.css (10), mid.php (3000) and big.php
    // (9000).
    EXPECT_EQ(Names(items), (QStringList{"dir", "small.css", "mid.php", "big.php"}));
    SortFtpListItems(items, TFtpSortKey::Size, true);
    EXPECT_EQ(Names(items), (QStringList{"big.php", "mid.php", "small.css", "dir"}));
    // Without a date a row counts as the earliest; equal dates keep their order.
    SortFtpListItems(items, TFtpSortKey::Date, false);
    // small.css has no date, so it comes first; mid.php and dir share the early date and keep the
    // order the descending size sort left them in.
    EXPECT_EQ(Names(items), (QStringList{"small.css", "mid.php", "dir", "big.php"}));
    SortFtpListItems(items, TFtpSortKey::Type, false);
    // The type order puts folders before files.
    EXPECT_EQ(items.first().caption, QStringLiteral("dir"));
}

// A comparator that is no strict weak order makes the sort undefined; every
// key is checked on random rows for irreflexivity, asymmetry and
// transitivity of both the order and its equivalence.
TEST(FtpListItems, EveryKeyIsAStrictWeakOrder)
{
    // A fixed seed gives the same rows on every run, so a failure can be reproduced.
    QRandomGenerator random(11);
    QList<TFtpListItem> items{MakeParentListItem()};
    const QStringList names{"a", "B", "a.php", "b.PHP", "c.css", "D", "e", ".x", "z.txt", "Z"};
    // 24 random rows plus the parent row: about one in three are folders, about three in four are
    // dated, and sizes are 0, 700, 1400 or 2100. Repeated names make ties likely.
    for (int i = 0; i < 24; ++i) {
        const bool folder = random.bounded(3) == 0;
        QDateTime when;
        if (random.bounded(4) != 0)
            when = QDateTime(QDate(2020 + random.bounded(3), 1, 1), QTime(random.bounded(24), 0));
        items << Item(names.at(random.bounded(names.size())), folder, random.bounded(4) * 700, when);
    }
    for (TFtpSortKey key : {TFtpSortKey::Name, TFtpSortKey::Size, TFtpSortKey::Date, TFtpSortKey::Type}) {
        auto less = [key](const TFtpListItem &a, const TFtpListItem &b) { return CompareFtpListItems(a, b, key) < 0; };
        auto same = [&](const TFtpListItem &a, const TFtpListItem &b) { return !less(a, b) && !less(b, a); };
        // Every triple of 25 rows is checked, 15625 per key.
        for (const TFtpListItem &a : items) {
            EXPECT_FALSE(less(a, a));
            for (const TFtpListItem &b : items) {
                EXPECT_FALSE(less(a, b) && less(b, a));
                for (const TFtpListItem &c : items) {
                    if (less(a, b) && less(b, c))
                        EXPECT_TRUE(less(a, c));
                    if (same(a, b) && same(b, c))
                        EXPECT_TRUE(same(a, c));
                }
            }
        }
    }
}

TEST(FtpListItems, SelectionStates)
{
    const TFtpListItem folder = Item(QStringLiteral("src"), true);
    const TFtpListItem file = Item(QStringLiteral("a.php"), false);
    const TFtpListItem parent = MakeParentListItem();
    struct Case
    {
        const char *label;
        QList<const TFtpListItem *> selected;
        TFtpSelectionState expected;
    };
    // Each flag list follows the tuple below: hasSelection, single, noParent, onlyFolders,
    // singleFile, singleFolder, renamable. With nothing selected, noParent and onlyFolders hold
    // because no row breaks them.
    const Case cases[] = {
        {"nothing", {}, {false, false, true, true, false, false, false}},
        {"one folder", {&folder}, {true, true, true, true, false, true, true}},
        {"one file", {&file}, {true, true, true, false, true, false, true}},
        {"parent only", {&parent}, {true, true, false, false, false, false, false}},
        {"parent and a file", {&parent, &file}, {true, false, false, false, false, false, false}},
        {"folder and file", {&folder, &file}, {true, false, true, false, false, false, false}},
    };
    for (const Case &c : cases) {
        const TFtpSelectionState s = FtpSelectionState(c.selected);
        const TFtpSelectionState &e = c.expected;
        EXPECT_EQ(std::make_tuple(s.hasSelection, s.single, s.noParent, s.onlyFolders, s.singleFile, s.singleFolder,
                                  s.renamable),
                  std::make_tuple(e.hasSelection, e.single, e.noParent, e.onlyFolders, e.singleFile, e.singleFolder,
                                  e.renamable))
            << c.label;
    }
    const TFtpListItem two = Item(QStringLiteral("b.txt"), false, 2048);
    // The parent row is skipped; each name ends with CRLF, and only files add size: 2048 bytes
    // give 2 kilobytes.
    const TFtpSelectionNames names = CollectFtpSelection({&parent, &folder, &two});
    EXPECT_EQ(names.folderNames, QStringLiteral("src\r\n"));
    EXPECT_EQ(names.fileNames, QStringLiteral("b.txt\r\n"));
    EXPECT_EQ(names.kilobytes, 2);
}

TEST(FtpRemote, PathsAndTheSitePathForm)
{
    EXPECT_EQ(ExtractRemoteFileName(QStringLiteral("/a/b/c.php")), QStringLiteral("c.php"));
    EXPECT_EQ(ExtractRemoteFileName(QStringLiteral("c.php")), QStringLiteral("c.php"));
    // A path ending in a slash has no file name; the folder of a file at the root stays "/".
    EXPECT_EQ(ExtractRemoteFileName(QStringLiteral("/a/")), QString());
    EXPECT_EQ(RemoteFolderOf(QStringLiteral("/a/b.php")), QStringLiteral("/a"));
    EXPECT_EQ(RemoteFolderOf(QStringLiteral("/b.php")), QStringLiteral("/"));

    const std::optional<TFtpUrl> url = ParseFtpUrl(QStringLiteral("ftp://[My site]/htdocs/index.php"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->site, QStringLiteral("My site"));
    EXPECT_EQ(url->path, QStringLiteral("/htdocs/index.php"));
    // The path after the bracket must start with a slash and name more than the root itself; a
    // local path is no site path.
    EXPECT_FALSE(ParseFtpUrl(QStringLiteral("ftp://[My site]htdocs/index.php")));
    EXPECT_FALSE(ParseFtpUrl(QStringLiteral("ftp://[My site]/")));
    EXPECT_FALSE(ParseFtpUrl(QStringLiteral("/home/me/index.php")));
    // MakeFtpUrl rebuilds exactly the text ParseFtpUrl split.
    EXPECT_EQ(MakeFtpUrl(url->site, url->path), QStringLiteral("ftp://[My site]/htdocs/index.php"));
}

TEST(FtpRemote, PermissionTextsAndModes)
{
    struct Case
    {
        const char *listing;
        const char *digits;
        const char *mode;
    };
    const Case cases[] = {
        {"drwxr-xr-x", "755", "755"}, {"-rw-r--r--", "644", "644"}, {"----r--r--", "044", "44"},
        {"----------", "000", "0"},   {"-rwsr-xr-t", "755", "755"}, {"-rwSr--r-T", "644", "644"},
    };
    for (const Case &c : cases) {
        const std::optional<TPermissionBits> bits = PermissionBitsFromListing(QString::fromLatin1(c.listing));
        ASSERT_TRUE(bits) << c.listing;
        EXPECT_EQ(PermissionDigits(*bits), QString::fromLatin1(c.digits)) << c.listing;
        EXPECT_EQ(PermissionModeText(*bits), QString::fromLatin1(c.mode)) << c.listing;
    }
    // A Windows server lists no permission text; the first character is the type.
    EXPECT_FALSE(PermissionBitsFromListing(QString()));
    // Nine characters without the leading type character are refused.
    EXPECT_FALSE(PermissionBitsFromListing(QStringLiteral("rw-r--r--")));

    std::optional<TPermissionBits> typed = ParsePermissionDigits(QStringLiteral(" 640 "));
    ASSERT_TRUE(typed);
    // The nine flags are read, write and execute for owner, group and others: 6 gives rw-, 4 gives
    // r-- and 0 gives ---.
    EXPECT_EQ(*typed, (TPermissionBits{true, true, false, true, false, false, false, false, false}));
    // Refused: too few or too many digits, a letter, a digit above 7, and empty text; surrounding
    // spaces are trimmed first.
    for (const char *bad : {"64", "8a0", "6400", "680", ""})
        EXPECT_FALSE(ParsePermissionDigits(QString::fromLatin1(bad))) << bad;
}

TEST(FtpRemote, TransferSizeText)
{
    EXPECT_EQ(TransferSizeText(1023), QStringLiteral("1023 bytes"));
    EXPECT_EQ(TransferSizeText(1024), QStringLiteral("1.00 kB"));
    // 1048575 bytes is 1023.999 kB, below the megabyte threshold, so it rounds to "1024.00 kB"
    // rather than switching units.
    EXPECT_EQ(TransferSizeText(1048575), QStringLiteral("1024.00 kB"));
    EXPECT_EQ(TransferSizeText(1048576), QStringLiteral("1.00 MB"));
    // From one gibibyte up there is no text at all.
    EXPECT_EQ(TransferSizeText(1073741824), QString());
    EXPECT_EQ(TransferSizeText(5LL * 1024 * 1024 * 1024), QString());
}

} // namespace
