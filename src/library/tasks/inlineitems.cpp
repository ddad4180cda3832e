/*
 * Formats an inline entry's position as text and trims control characters and spaces from both
 * ends of its description.
 */
#include "library/tasks/inlineitems.h"

namespace kx::tasks {

QString InlinePositionText(const TInlineItem &item)
{
    return QStringLiteral("Line %1 : Col %2").arg(item.Line).arg(item.Column);
}

QString InlineDescription(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Codes 32 and below include space, tab and line breaks, so a text of only those yields an
    // empty string.
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

}  // namespace kx::tasks
