#pragma once
// The TODO and BUG comments of the active document as the inline lists show
// them, and the stretch of text an entry selects. Qt Core only.

#include <QString>

#include <optional>

namespace kx::tasks {

// One comment the live check found: where its text starts (1-based line and
// column) and the text after the prefix.
struct TInlineItem {
    int Line = 0;
    int Column = 0;
    QString Text;
    friend bool operator==(const TInlineItem &, const TInlineItem &) = default;
};

// "Line 12 : Col 5"
QString InlinePositionText(const TInlineItem &item);
// The text without the characters of code 32 and below at either end.
QString InlineDescription(const QString &text);

// What selecting an entry selects: from line and column on, as many
// characters as the stored text has. The report may be older than the text
// (edited since), so the place is kept inside the document: the line inside
// its lines, the column inside its line (one past its end at most), the
// length inside what is left of the line. Nullopt for a document without lines.
struct TInlineSelection {
    int Line = 1;
    int Column = 1;
    int Length = 0;
    friend bool operator==(const TInlineSelection &, const TInlineSelection &) = default;
};
// lineLength gives the length of a line (without its break).
template <class LineLength>
std::optional<TInlineSelection> ClampInlineSelection(const TInlineItem &item, int lineCount, LineLength lineLength)
{
    if (lineCount < 1)
        return std::nullopt;
    TInlineSelection s;
    s.Line = item.Line < 1 ? 1 : (item.Line > lineCount ? lineCount : item.Line);
    const int length = int(lineLength(s.Line));
    s.Column = item.Column < 1 ? 1 : (item.Column > length + 1 ? length + 1 : item.Column);
    const int left = length - (s.Column - 1);
    const int wanted = int(item.Text.size());
    s.Length = wanted < left ? wanted : left;
    return s;
}

}  // namespace kx::tasks
