/*
 * Passes user-visible texts through TranslateText, which ignores the domain and returns the UTF-8
 * text unchanged. FormatText fills placeholders in one left-to-right pass over the format.
 */
#include "ftp/ftptext.h"

QString TranslateText(const char *, const char *text) { return QString::fromUtf8(text); }

QString FormatText(const QString &format, const QStringList &arguments)
{
    QString out;
    out.reserve(format.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A lone '%' at the very end is copied as is.
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar d = format[i + 1];
        if (d == u'%') {
            out += u'%';
            ++i;
        } else if (d == u's' || d == u'd') {
            // QStringList::value returns an empty string past the end, so a missing argument
            // prints nothing.
            out += arguments.value(next++);
            ++i;
        } else if (d.isDigit()) {
            // Example: "%1:s then %s" takes argument 1, sets next to 2, so "%s" takes argument 2.
            // Without ":s" or ":d", the '%' is copied and the digits follow as plain text.
            qsizetype j = i + 1;
            int index = 0;
            while (j < format.size() && format[j].isDigit())
                index = index * 10 + format[j++].digitValue();
            if (j + 1 < format.size() && format[j] == u':' && (format[j + 1] == u's' || format[j + 1] == u'd')) {
                out += arguments.value(index);
                next = index + 1;
                i = j + 1;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}
