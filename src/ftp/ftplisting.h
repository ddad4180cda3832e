#pragma once
// Folder listings as servers send them: Unix "ls -l" lines, MS-DOS lines
// and machine listings (MLSD).

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

struct FtpListEntry
{
    enum class Type
    {
        File,
        Directory,
        Link,            // a link whose target is not known to be a folder
        LinkToDirectory,
    };

    QString name;
    Type type = Type::File;
    qint64 size = 0;
    bool hasSize = false;
    QDateTime modified;  // invalid when the listing gives none
    QString permissions; // "drwxr-xr-x" style; empty when the server gives none
    QString linkTarget;  // the text after " -> " of a Unix link
    QString unique;      // the machine listing's "unique" fact (same object, same value)

    bool isDirectory() const { return type == Type::Directory || type == Type::LinkToDirectory; }
    bool isLink() const { return type == Type::Link || type == Type::LinkToDirectory; }
};

enum class FtpListFormat
{
    Detect, // Unix or MS-DOS, decided line by line
    Unix,
    Dos,
    Mlsd,
};

// One line each; nullopt for lines that name no entry ("total 12", blank
// or unrecognised lines, and the machine listing's own and parent folder).
// today fixes the year of Unix dates that give a time instead of a year.
std::optional<FtpListEntry> ParseUnixListLine(QStringView line, QDate today);
std::optional<FtpListEntry> ParseDosListLine(QStringView line);
std::optional<FtpListEntry> ParseMlsdLine(QStringView line);

// A whole listing as received (UTF-8, CR LF or LF line ends).
QList<FtpListEntry> ParseListing(const QByteArray &data, FtpListFormat format, QDate today = QDate::currentDate());

// One fact of a machine listing line (key without regard to case).
QString MlsdFact(QStringView line, QStringView key);

// The "unique" fact of the listed folder itself (its "cdir" line), if any.
QString MlsdFolderUnique(const QByteArray &data);

// "drwxr-xr-x" from a type and the octal mode of a machine listing.
QString PermissionsFromMode(FtpListEntry::Type type, int mode);
