/*
 * Keeps a fixed table of the thirteen snippet and template categories and answers caption, key,
 * body highlighter and file name by index. Each answer is empty or None outside 0..12.
 * PlanSnippetInsertion turns a snippet body into either a wrap around the selection or a plain
 * insertion with a caret offset. Line breaks become CR LF and tabs are replaced only on the
 * insertion path.
 */
#include "library/snippets.h"

namespace kx::library {
namespace {

struct TCategoryRow {
    const char *caption;
    const char *key;
    TSyntaxItem body;
};

// The row index is the category number every function here takes. Captions must stay distinct for
// CategoryOfText, and the key feeds file names, e.g. 10 ("C#") gives "snippets_csharp.xml".
constexpr TCategoryRow kCategories[kCategoryCount] = {
    {"General", "general", TSyntaxItem::PHP},    {"PHP", "php", TSyntaxItem::PHP},
    {"HTML", "html", TSyntaxItem::HTML},         {"CSS", "css", TSyntaxItem::CSS},
    {"XML", "xml", TSyntaxItem::XML},            {"SQL", "sql", TSyntaxItem::SQL},
    {"JavaScript", "javascript", TSyntaxItem::JS}, {"VBScript", "vbscript", TSyntaxItem::VB},
    {"Java", "java", TSyntaxItem::Java},         {"Perl", "perl", TSyntaxItem::Perl},
    {"C#", "csharp", TSyntaxItem::CSharp},       {"Python", "python", TSyntaxItem::Python},
    {"Ruby", "ruby", TSyntaxItem::Ruby},
};

bool InRange(int category)
{
    return category >= 0 && category < kCategoryCount;
}

// The order matters: CR LF first becomes LF so it is not doubled, then a lone CR becomes LF, then
// every LF becomes CR LF; "a\r\nb\rc" gives "a\r\nb\r\nc".
QString WithCrLf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

}  // namespace

QString CategoryCaption(int category)
{
    return InRange(category) ? QString::fromLatin1(kCategories[category].caption) : QString();
}

QString CategoryKey(int category)
{
    return InRange(category) ? QString::fromLatin1(kCategories[category].key) : QString();
}

int CategoryOfText(const QString &text)
{
    const QString lowered = text.toLower();
    for (int i = 0; i < kCategoryCount; ++i) {
        if (lowered == QLatin1String(kCategories[i].caption).toString().toLower())
            return i;
    }
    return -1;
}

TSyntaxItem CategoryBodySyntax(int category)
{
    return InRange(category) ? kCategories[category].body : TSyntaxItem::None;
}

QString CategoryFileName(TListKind kind, int category)
{
    if (!InRange(category))
        return {};
    const QString prefix = kind == TListKind::Snippets ? QStringLiteral("snippets_") : QStringLiteral("templates_");
    return prefix + CategoryKey(category) + QStringLiteral(".xml");
}

QString TabText(bool tabsToSpaces, int width)
{
    // qMax turns a width of 0 or below into a single space.
    return tabsToSpaces ? QString(qMax(1, width), QLatin1Char(' ')) : QStringLiteral("\t");
}

TSnippetInsertion PlanSnippetInsertion(const QString &content, bool hasSelection, const QString &tabText)
{
    const QString marker = QLatin1String(kCursorMarker);
    TSnippetInsertion plan;
    // The wrap path keeps line breaks and tabs as they are. Example: "<b>[[|]]</b>[[|]]!" plus a
    // marker splits into "<b>", "</b>", "!", ""; the last piece is dropped, text is "<b>" and
    // close is "</b>!".
    if (hasSelection && content.contains(marker)) {
        // As if a marker followed the text: the pieces between markers.
        QStringList pieces = (content + marker).split(marker);
        pieces.removeLast();
        plan.kind = TSnippetInsertion::Kind::Wrap;
        plan.text = pieces.takeFirst();
        plan.close = pieces.join(QString());
        return plan;
    }
    QString text = WithCrLf(content);
    text.replace(QLatin1Char('\t'), tabText);
    // The index is taken after line breaks and tabs are widened, so the offset counts the final
    // text: "\tx[[|]]" with four spaces of tab text gives 5.
    const qsizetype at = text.indexOf(marker);
    text.remove(marker);
    plan.text = text;
    // A body with no marker puts the caret at the start of the inserted text.
    plan.caretOffset = at < 0 ? 0 : int(at);
    return plan;
}

}  // namespace kx::library
