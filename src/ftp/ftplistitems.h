#pragma once
// The rows of the remote file list: what each shows (name, size, date,
// type), its record, the sort orders and the state of a selection. Plain
// values, so the widgets only show them.

#include "ftp/ftplisting.h"
#include "ftp/ftpoptions.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

enum class TFtpSortKey
{
    Name,
    Size,
    Date,
    Type,
};

struct TFtpListItem
{
    TExtraFileData data;
    QString caption;
    // Size, date and type texts; none for the parent entry.
    QStringList subItems;
    // Read from the listing when the row is made, so sorting never parses
    // text; invalid (the earliest) when the listing gave none.
    QDateTime date;

    QString SizeText() const { return subItems.value(0); }
    QString DateText() const { return subItems.value(1); }
    QString TypeText() const { return subItems.value(2); }
};

// A listing entry as a row: folders get an empty size text and the size -1,
// files "1,234 KB" in the locale's grouping; the date in the locale's short
// format; the type name. Nullopt for "." and "..".
std::optional<TFtpListItem> MakeFtpListItem(const FtpListEntry &entry, const QLocale &locale = QLocale());
// The ".." row the browser puts on top of every folder but the root.
TFtpListItem MakeParentListItem();

// The display name of a file type ("PHP script") or of folders, from the
// MIME database by the extension (the text from the last "."); without one,
// the extension in capitals and "File" ("PHP File", or "File"). The last
// answer is kept for the next call with the same extension and kind.
QString FtpFileTypeName(const QString &name, bool isFolder);

// Three-way comparison for one key, before the direction is applied. A
// strict weak order for every key: folders first by name and type, the
// parent entry by its name; rows without a date count as the earliest.
int CompareFtpListItems(const TFtpListItem &a, const TFtpListItem &b, TFtpSortKey key);
// Stable: rows that compare equal keep their order. The order gives, for
// each new place, the old index of the row that goes there.
QList<int> FtpSortOrder(const QList<TFtpListItem> &items, TFtpSortKey key, bool descending);
void SortFtpListItems(QList<TFtpListItem> &items, TFtpSortKey key, bool descending);

struct TFtpSelectionState
{
    bool hasSelection = false;
    bool single = false;
    bool noParent = true;
    bool onlyFolders = true;
    bool singleFile = false;
    bool singleFolder = false;
    bool renamable = false;
};
TFtpSelectionState FtpSelectionState(const QList<const TFtpListItem *> &selected);

// Names of the selected folders and files, each followed by CR LF, and the
// kilobytes of the files; the parent entry is left out.
struct TFtpSelectionNames
{
    QString folderNames;
    QString fileNames;
    qint64 kilobytes = 0;
};
TFtpSelectionNames CollectFtpSelection(const QList<const TFtpListItem *> &selected);
