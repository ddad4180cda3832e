/*
 * Turns folder listings into FtpListEntry values for three formats: Unix "ls -l" lines, MS-DOS
 * lines and MLSD fact lines. ParseListing splits the UTF-8 data on LF, strips any trailing CR from
 * each line with Chomp and passes the line to the parser the format picks. In Detect mode the DOS
 * parser is tried first and Unix is the fallback. A line no parser accepts yields nullopt and is
 * dropped. MlsdFact and MlsdFolderUnique read single facts straight from MLSD text without
 * building entries.
 */
#include "ftp/ftplisting.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

// end lets the name be cut from the original line, so spaces inside the name survive.
struct Token
{
    QStringView text;
    qsizetype end; // index just past the token in the line
};

// Splits on runs of whitespace; "a  b" gives "a" with end 1 and "b" with end 4. Leading and
// trailing blanks produce no token.
QList<Token> Tokens(QStringView line)
{
    QList<Token> tokens;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < line.size() && !line[i].isSpace())
            ++i;
        if (i > start)
            tokens.append({line.mid(start, i - start), i});
    }
    return tokens;
}

// Returns 1 to 12 for the abbreviation in any letter case and 0 otherwise; callers treat 0 as "not
// a month".
int MonthNumber(QStringView token)
{
    static const char *const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    if (token.size() != 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        if (token.compare(QLatin1StringView(months[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

// Only the first ten characters are checked, so tokens with a trailing marker such as
// "-rw-r--r--+" pass; the parser keeps just those ten.
bool IsPermissionText(QStringView token)
{
    if (token.size() < 10 || !QStringView(u"-dlbcps").contains(token[0]))
        return false;
    for (int i = 1; i < 10; ++i) {
        if (!QStringView(u"rwxsStTl-").contains(token[i]))
            return false;
    }
    return true;
}

// ParseListing splits on LF only, so a CR LF line arrives here with its CR.
QStringView Chomp(QStringView line)
{
    while (!line.isEmpty() && (line.back() == u'\r' || line.back() == u'\n'))
        line.chop(1);
    return line;
}

} // namespace

std::optional<FtpListEntry> ParseUnixListLine(QStringView line, QDate today)
{
    line = Chomp(line);
    const QList<Token> tokens = Tokens(line);
    // Six tokens is the least a line can have: permissions, size, month, day, time or year, and
    // name.
    if (tokens.size() < 6 || !IsPermissionText(tokens[0].text))
        return std::nullopt;
    // Owner and group vary in number, so find the date: month, day, then a
    // time or a year; the size stands just before it.
    for (qsizetype m = 2; m + 2 < tokens.size(); ++m) {
        const int month = MonthNumber(tokens[m].text);
        if (!month)
            continue;
        bool ok = false;
        const int day = tokens[m + 1].text.toInt(&ok);
        if (!ok || day < 1 || day > 31)
            continue;
        // If the token before a month-like word is not a number, the search goes on; an owner or
        // group could look like a month.
        const qint64 size = tokens[m - 1].text.toLongLong(&ok);
        if (!ok || size < 0)
            continue;
        const QStringView when = tokens[m + 2].text;
        QTime time(0, 0);
        int year = 0;
        // "H:mm" takes both "9:05" and "14:30".
        if (when.contains(u':')) {
            time = QTime::fromString(when.toString(), QStringLiteral("H:mm"));
            if (!time.isValid())
                continue;
            // Example: if today is in February, a "Dec" line dates from last December, because
            // December 1 of this year lies after today plus one month.
            year = today.year();
            // Without a year the date lies within the last months.
            if (QDate(year, month, 1) > today.addMonths(1))
                --year;
        } else {
            year = when.toInt(&ok);
            // Anything below 1900 is not taken as a year, and the search moves to the next
            // candidate.
            if (!ok || year < 1900)
                continue;
        }
        // Exactly one blank is skipped, so extra leading blanks stay part of the name.
        qsizetype nameStart = tokens[m + 2].end;
        if (nameStart < line.size())
            ++nameStart; // the one blank after the date
        QStringView name = line.mid(nameStart);
        if (name.isEmpty())
            return std::nullopt;

        FtpListEntry entry;
        entry.permissions = tokens[0].text.left(10).toString();
        entry.size = size;
        entry.hasSize = true;
        entry.modified = QDateTime(QDate(year, month, day), time);
        // The type comes from the first permission character; 'b', 'c', 'p' and 's' all fall to
        // File.
        switch (tokens[0].text[0].unicode()) {
        case 'd': entry.type = FtpListEntry::Type::Directory; break;
        case 'l': {
            entry.type = FtpListEntry::Type::Link;
            // arrow > 0 keeps a name that begins with " -> " from being split to an empty name.
            // Only a target ending in "/" marks a link as a folder.
            const qsizetype arrow = name.indexOf(u" -> ");
            if (arrow > 0) {
                entry.linkTarget = name.mid(arrow + 4).toString();
                name = name.left(arrow);
                if (entry.linkTarget.endsWith(u'/'))
                    entry.type = FtpListEntry::Type::LinkToDirectory;
            }
            break;
        }
        default: entry.type = FtpListEntry::Type::File; break;
        }
        entry.name = name.toString();
        return entry;
    }
    return std::nullopt;
}

// Expects month-day-year, a time with optional AM/PM, then "<DIR>" or a size, then the name;
// capture 1 is the month and capture 2 the day.
std::optional<FtpListEntry> ParseDosListLine(QStringView line)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{2})-(\d{2})-(\d{2}|\d{4})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])?\s+(<DIR>|\d+)\s+(\S.*)$)"));
    line = Chomp(line);
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    int year = match.capturedView(3).toInt();
    // Two-digit years pivot at 70: "69" becomes 2069 and "70" becomes 1970.
    if (match.capturedView(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = match.capturedView(4).toInt();
    const QStringView half = match.capturedView(6);
    if (!half.isEmpty()) {
        // 12 AM becomes 0, 12 PM stays 12, 1 PM becomes 13.
        hour %= 12;
        if (half.compare(u"pm", Qt::CaseInsensitive) == 0)
            hour += 12;
    }
    FtpListEntry entry;
    entry.name = match.captured(8);
    entry.modified = QDateTime(QDate(year, match.capturedView(1).toInt(), match.capturedView(2).toInt()),
                               QTime(hour, match.capturedView(5).toInt()));
    // Folders keep size 0 with hasSize false.
    if (match.capturedView(7) == u"<DIR>") {
        entry.type = FtpListEntry::Type::Directory;
    } else {
        entry.size = match.capturedView(7).toLongLong();
        entry.hasSize = true;
    }
    return entry;
}

// Both link types write 'l'. Each shift takes one octal digit, owner then group then other; for
// example 0755 gives "rwxr-xr-x". Only the low nine bits are read.
QString PermissionsFromMode(FtpListEntry::Type type, int mode)
{
    QString text;
    text += type == FtpListEntry::Type::Directory ? u'd' : type == FtpListEntry::Type::File ? u'-' : u'l';
    for (int shift = 6; shift >= 0; shift -= 3) {
        const int bits = (mode >> shift) & 7;
        text += bits & 4 ? u'r' : u'-';
        text += bits & 2 ? u'w' : u'-';
        text += bits & 1 ? u'x' : u'-';
    }
    return text;
}

// A line is "facts name", split at the first space, with facts written as "key=value;". For
// example, "type=file;size=12; a.txt" gives the name "a.txt".
std::optional<FtpListEntry> ParseMlsdLine(QStringView line)
{
    line = Chomp(line);
    const qsizetype space = line.indexOf(u' ');
    // Rejects a line without facts and a line without a name after the space.
    if (space <= 0 || space + 1 >= line.size())
        return std::nullopt;
    FtpListEntry entry;
    entry.name = line.mid(space + 1).toString();
    int mode = -1;
    bool typed = false;
    for (QStringView fact : line.left(space).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = fact.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = fact.left(eq).toString().toLower();
        const QStringView value = fact.mid(eq + 1);
        if (key == u"type") {
            typed = true;
            const QString type = value.toString().toLower();
            // The listed folder itself and its parent are not entries.
            if (type == u"cdir" || type == u"pdir")
                return std::nullopt;
            if (type == u"dir")
                entry.type = FtpListEntry::Type::Directory;
            else if (type.startsWith(u"os.unix=slink") || type.startsWith(u"os.unix=symlink")) {
                entry.type = FtpListEntry::Type::Link;
                const qsizetype colon = value.indexOf(u':');
                if (colon > 0)
                    entry.linkTarget = value.mid(colon + 1).toString();
            } else if (type == u"file")
                entry.type = FtpListEntry::Type::File;
        } else if (key == u"size" || key == u"sizd") {
            bool ok = false;
            const qint64 size = value.toLongLong(&ok);
            if (ok && size >= 0 && key == u"size") {
                entry.size = size;
                entry.hasSize = true;
            }
        } else if (key == u"modify") {
            const QDateTime when =
                QDateTime::fromString(value.left(14).toString(), QStringLiteral("yyyyMMddHHmmss"));
            if (when.isValid())
                entry.modified = QDateTime(when.date(), when.time(), QTimeZone::utc()).toLocalTime();
        } else if (key == u"unix.mode") {
            // Some servers write the mode the way Python prints octal: "0o644".
            QStringView digits = value;
            if (digits.startsWith(u"0o", Qt::CaseInsensitive))
                digits = digits.mid(2);
            bool ok = false;
            // Base 8: "0o644" becomes "644", which is 420.
            const int m = digits.toInt(&ok, 8);
            if (ok)
                mode = m & 0777;
        } else if (key == u"unique") {
            entry.unique = value.toString();
        }
    }
    // A line without a "type" fact is dropped. An unknown type value is still an entry and keeps
    // the default File.
    if (!typed)
        return std::nullopt;
    // Built after all facts are read, so the order of the type and mode facts does not matter.
    if (mode >= 0)
        entry.permissions = PermissionsFromMode(entry.type, mode);
    return entry;
}

QList<FtpListEntry> ParseListing(const QByteArray &data, FtpListFormat format, QDate today)
{
    QList<FtpListEntry> entries;
    const QString text = QString::fromUtf8(data);
    // Blank lines are skipped here; the CR of a CR LF line is left for the parsers' Chomp.
    for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        std::optional<FtpListEntry> entry;
        switch (format) {
        case FtpListFormat::Mlsd: entry = ParseMlsdLine(line); break;
        case FtpListFormat::Unix: entry = ParseUnixListLine(line, today); break;
        case FtpListFormat::Dos: entry = ParseDosListLine(line); break;
        case FtpListFormat::Detect:
            // The DOS pattern is the stricter one: a Unix line fails it at its first characters.
            entry = ParseDosListLine(line);
            if (!entry)
                entry = ParseUnixListLine(line, today);
            break;
        }
        if (entry)
            entries.append(std::move(*entry));
    }
    return entries;
}

// Facts end at the first space; a line without one is read as facts throughout. An absent fact and
// an empty value both return an empty string.
QString MlsdFact(QStringView line, QStringView key)
{
    const qsizetype space = line.indexOf(u' ');
    for (QStringView fact : line.left(space < 0 ? line.size() : space).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = fact.indexOf(u'=');
        if (eq > 0 && fact.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return fact.mid(eq + 1).toString();
    }
    return {};
}

QString MlsdFolderUnique(const QByteArray &data)
{
    const QString text = QString::fromUtf8(data);
    for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        // The first "cdir" line decides.
        if (MlsdFact(line, u"type").compare(u"cdir", Qt::CaseInsensitive) == 0)
            return MlsdFact(line.trimmed(), u"unique");
    }
    return {};
}
