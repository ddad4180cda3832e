/*
 * Filters text down to the characters XML 1.0 can carry and writes element text and attribute
 * values through a QXmlStreamWriter so they read back unchanged. Both writers first pass their
 * text through XmlSafeText; element text then has its line breaks written as numeric character
 * references, while attribute values rely on the writer's own escaping.
 */
#include "settings/xmltext.h"

#include <QXmlStreamWriter>

namespace kx {

QString XmlSafeText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // A high surrogate is kept only together with the low surrogate right after it, and i
        // skips the pair; an unpaired half is dropped, so "A", U+D800, "B" gives "AB".
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        // Tab, LF and CR are the only C0 controls kept.
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        out += c;
    }
    return out;
}

void WriteExactText(QXmlStreamWriter &writer, QStringView text)
{
    const QString safe = XmlSafeText(text);
    qsizetype start = 0;
    // Text is cut at each CR or LF: "a\r\nb" is written as "a", &#13;, &#10;, "b".
    for (qsizetype i = 0; i < safe.size(); ++i) {
        const QChar c = safe[i];
        if (c != u'\r' && c != u'\n')
            continue;
        if (i > start)
            writer.writeCharacters(safe.mid(start, i - start));
        // writeEntityReference wraps the name in "&" and ";", so "#13" becomes the character
        // reference &#13;.
        writer.writeEntityReference(c == u'\r' ? QStringLiteral("#13") : QStringLiteral("#10"));
        start = i + 1;
    }
    if (start < safe.size())
        writer.writeCharacters(safe.mid(start));
}

void WriteExactAttribute(QXmlStreamWriter &writer, const QString &name, QStringView value)
{
    // QXmlStreamWriter already writes tab, CR and LF in attributes as character references.
    writer.writeAttribute(name, XmlSafeText(value));
}

}  // namespace kx
