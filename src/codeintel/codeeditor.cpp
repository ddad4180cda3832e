/*
 * Default caret helpers built on the editor's abstract text and caret methods: inserting at the
 * caret and moving past the text, and converting between a caret and a flat index in which each
 * line break counts two.
 */
#include "codeintel/codeeditor.h"

#include <QStringList>

#include <algorithm>

void TCodeEditor::ReplaceSelection(const QString &text)
{
    const TCodePosition at = Caret();
    InsertText(at, text);
    // The caret after the text, whatever its line breaks.
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    const QStringList lines = plain.split(u'\n');
    if (lines.size() == 1)
        SetCaret({at.Column + int(text.size()), at.Line});
    else
        SetCaret({int(lines.last().size()) + 1, at.Line + int(lines.size()) - 1});
}

int TCodeEditor::CaretIndex() const
{
    const TCodePosition caret = Caret();
    int index = 0;
    for (int line = 1; line < caret.Line; ++line)
        index += int(LineText(line).size()) + 2;
    return index + caret.Column - 1;
}

void TCodeEditor::SetCaretIndex(int index)
{
    const int count = LineCount();
    int line = 1;
    for (; line < count; ++line) {
        const int length = int(LineText(line).size());
        // An index equal to the line's length means that line's end. The last line takes any
        // remainder, and a negative rest gives column 1.
        if (index <= length)
            break;
        index -= length + 2;
    }
    SetCaret({std::max(0, index) + 1, line});
}
