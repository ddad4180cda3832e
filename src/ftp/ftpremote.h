#pragma once
// Remote paths and the "ftp://[site]path" form of remote documents, Unix
// permission texts and the modes sent with SITE CHMOD, and the size text of
// the transfer window.

#include <QString>

#include <array>
#include <optional>

// The part after the last "/" (the whole text when it holds none).
QString ExtractRemoteFileName(const QString &path);
// The folder part of an absolute remote path: "/a/b.php" gives "/a", "/b.php" gives "/".
QString RemoteFolderOf(const QString &path);

struct TFtpUrl
{
    QString site;
    QString path; // begins with "/"
};
// "ftp://[" site "]" path, the path beginning with "/" and holding more
// than that; site names compare exactly.
std::optional<TFtpUrl> ParseFtpUrl(const QString &text);
QString MakeFtpUrl(const QString &site, const QString &path);

// Owner read, write, execute, then group, then public.
using TPermissionBits = std::array<bool, 9>;

// From a listing's permission text ("drwxr-xr-x"): the nine characters
// after the entry type, nullopt unless exactly nine follow it. "s" and "t"
// stand for execute plus a special bit, so they count as execute.
std::optional<TPermissionBits> PermissionBitsFromListing(const QString &permissions);
// The three octal digits, as in "644".
QString PermissionDigits(const TPermissionBits &bits);
// The mode for SITE CHMOD: the digits read as a decimal number, so without
// leading zeros ("755", "44", "0").
QString PermissionModeText(const TPermissionBits &bits);
// Three octal digits (blanks around them allowed), else nullopt.
std::optional<TPermissionBits> ParsePermissionDigits(const QString &text);

// "1023 bytes", "1.00 kB", "1.00 MB"; empty from 1 GiB on.
QString TransferSizeText(qint64 bytes);
