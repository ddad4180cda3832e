#include "ftp/ftpremote.h"

#include <QRegularExpression>

QString ExtractRemoteFileName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString RemoteFolderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // No slash, or a slash only at index 0, gives the root, so "b.php" and "/b.php" both give "/".
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

std::optional<TFtpUrl> ParseFtpUrl(const QString &text)
{
    // The path must start with "/" and hold at least one more character. The greedy site capture
    // stops at the last "]" that is followed by such a path.
    static const QRegularExpression pattern(QStringLiteral(R"(^ftp://\[(.+)\](/.+)$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return TFtpUrl{match.captured(1), match.captured(2)};
}

QString MakeFtpUrl(const QString &site, const QString &path)
{
    return QStringLiteral("ftp://[%1]%2").arg(site, path);
}

std::optional<TPermissionBits> PermissionBitsFromListing(const QString &permissions)
{
    if (permissions.size() != 10)
        return std::nullopt;
    static constexpr char16_t kMarks[3] = {u'r', u'w', u'x'};
    TPermissionBits bits{};
    for (int i = 0; i < 9; ++i) {
        // Character 0 is the entry type, so bit i reads character i+1, and i % 3 picks r, w or x
        // within each group.
        const QChar c = permissions.at(i + 1);
        const char16_t mark = kMarks[i % 3];
        bits[i] = c == mark || (mark == u'x' && (c == u's' || c == u't'));
    }
    return bits;
}

QString PermissionDigits(const TPermissionBits &bits)
{
    QString digits;
    for (int group = 0; group < 3; ++group) {
        // Example: rw-r--r-- gives 4+2, then 4, then 4, which is "644".
        const int value = (bits[group * 3] ? 4 : 0) + (bits[group * 3 + 1] ? 2 : 0) + (bits[group * 3 + 2] ? 1 : 0);
        digits += QChar(u'0' + value);
    }
    return digits;
}

QString PermissionModeText(const TPermissionBits &bits)
{
    // Going through toInt drops leading zeros: "044" becomes "44" and "000" becomes "0".
    return QString::number(PermissionDigits(bits).toInt());
}

std::optional<TPermissionBits> ParsePermissionDigits(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-7][0-7][0-7]$"));
    const QString digits = text.trimmed();
    if (!pattern.match(digits).hasMatch())
        return std::nullopt;
    TPermissionBits bits{};
    for (int group = 0; group < 3; ++group) {
        const int value = digits.at(group).unicode() - u'0';
        // Each digit's 4, 2 and 1 bits set read, write and execute of its group, so 7 sets all
        // three and 5 sets read and execute.
        bits[group * 3] = value & 4;
        bits[group * 3 + 1] = value & 2;
        bits[group * 3 + 2] = value & 1;
    }
    return bits;
}

QString TransferSizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1048576)
        return QStringLiteral("%1 kB").arg(double(bytes) / 1024.0, 0, 'f', 2);
    if (bytes < 1073741824)
        return QStringLiteral("%1 MB").arg(double(bytes) / 1048576.0, 0, 'f', 2);
    return QString();
}
