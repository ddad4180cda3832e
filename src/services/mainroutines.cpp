#include "services/mainroutines.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

QString TitleCase(const QString &text)
{
    QString result = text;
    bool capitalise = true;
    // Each character is first folded to ASCII lower case and then upper-cased if a word starts
    // there. An apostrophe keeps the word going, so "o'NEIL-smith" becomes "O'neil-Smith".
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(u + 32);
        const char16_t lower = c.unicode();
        if (lower >= u'a' && lower <= u'z') {
            if (capitalise) {
                c = QChar(lower - 32);
                capitalise = false;
            }
        } else if (lower != u'\'') {
            capitalise = true;
        }
    }
    return result;
}

QString ExtractAfterLastBackslash(const QString &text)
{
    return text.mid(text.lastIndexOf(QLatin1Char('\\')) + 1);
}

TBodyTagResult ReadBodyTag(const QString &path)
{
    TBodyTagResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        result.error = file.errorString();
        return result;
    }
    QTextStream in(&file);
    bool found = false;
    // The scan starts at the first line that holds "<BODY" in any case, keeps adding the following
    // lines without their breaks, and stops at the first ">". For example, "<body class=a"
    // followed by "id=b>" gives "<body class=aid=b>". A file with no BODY tag still counts as ok,
    // with an empty tag.
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!found) {
            const qsizetype at = line.indexOf(QLatin1String("<BODY"), 0, Qt::CaseInsensitive);
            if (at < 0)
                continue;
            found = true;
            result.tag = line.mid(at);
        } else {
            result.tag += line;
        }
        const qsizetype end = result.tag.indexOf(QLatin1Char('>'));
        if (end >= 0) {
            result.tag.truncate(end + 1);
            break;
        }
    }
    // A read error that happens partway through the file fails the whole call, even if a tag has
    // been found.
    if (in.status() != QTextStream::Ok) {
        result.error = QStringLiteral("The file %1 could not be read.").arg(path);
        return result;
    }
    result.ok = true;
    return result;
}

QString FileSizeText(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir() ? QString::number(info.size()) : QStringLiteral("-1");
}

namespace {

QString Html(const QString &text)
{
    return text.toHtmlEscaped();
}

// Inside a comment no "--" may stand, and it may not end in "-".
QString CommentText(const QString &text)
{
    return Html(text).replace(QLatin1Char('-'), QLatin1String("&#45;"));
}

} // namespace

QString BuildTodoHtml(const QList<TTodoRow> &rows)
{
    QStringList lines;
    for (const TTodoRow &row : rows) {
        if (row.name.isEmpty()) {
            lines << QStringLiteral("<h3>Untitled</h3>");
            continue;
        }
        // QStringList::value gives an empty text for a missing column, so a short row still prints
        // every label.
        auto column = [&row](int i) { return Html(row.columns.value(i)); };
        // The order of the output is not the order of the columns: the filename (5) comes before
        // the dates (2, 3). Each hyphen in the comment text becomes "&#45;", so the name can never
        // form "--" or run into the closing "-->".
        lines << QStringLiteral("<!-- ToDo: ") + CommentText(row.name) + QStringLiteral("-->")
              << QStringLiteral("<h3>") + Html(row.name) + QStringLiteral("</h3>")
              << QStringLiteral("<br><b>Project:</b> ") + column(0)
              << QStringLiteral("<br><b>Status:</b> ") + column(1)
              << QStringLiteral("<br><b>Filename:</b> ") + column(5)
              << QStringLiteral("<br><b>Start Date:</b> ") + column(2)
              << QStringLiteral("<br><b>End Date:</b> ") + column(3)
              << QStringLiteral("<br><b>Note:</b> ") + column(4)
              << QStringLiteral("<br><b>Priority:</b> ") + column(6)
              << QStringLiteral("<br><b>Complete:</b> ") + column(7) + QStringLiteral("%")
              << QStringLiteral("<hr noshade>") << QString() << QString();
    }
    return lines.join(QStringLiteral("\r\n"));
}

bool IsVersionText(const QString &text)
{
    // Up to eight dot-separated parts of at most nine digits each. Because of this limit,
    // toLongLong below cannot overflow.
    static const QRegularExpression version(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,7}$"));
    return version.match(text).hasMatch();
}

std::optional<int> CompareVersions(const QString &a, const QString &b)
{
    if (!IsVersionText(a) || !IsVersionText(b))
        return std::nullopt;
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    // The shorter version is padded with zeros: "1.2" against "1.2.0" compares 0 with 0 at index 2
    // and gives 0. "5.10" against "5.9" gives 1 at index 1.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qlonglong l = i < left.size() ? left[i].toLongLong() : 0;
        const qlonglong r = i < right.size() ? right[i].toLongLong() : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

void TListSortState::Click(int clicked)
{
    if (clicked == column)
        ascending = !ascending;
    else
        column = clicked;
}

TListSortState &SharedListSortState()
{
    static TListSortState state;
    return state;
}

int TListSortState::Compare(const QString &a, const QString &b) const
{
    // A new collator is built on each call, so it uses the locale in force at that moment.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const int result = collator.compare(a, b);
    return ascending ? result : -result;
}
