/*
 * Keeps a document as a list of lines with a 1-based caret and a selection of characters to the
 * right of the caret on the caret line, and lets the web lexer read those lines. Edits go through
 * SetText, InsertText, ReplaceSelection or RunCommand, and each calls Changed after touching the
 * lines. WebLines creates the scanner on first call, and the line source then uses it to work out,
 * lazily, the lexer state at the start of each line. Type feeds text one character at a time,
 * first to the hooks' KeyDown and then as a Char command.
 */
#include "codeintel/codetexteditor.h"

#include "lexer/webLexEngine.h"
#include "lexer/webLexMatch.h"

#include <algorithm>

using namespace kx::lexer;

class TCodeTextEditor::Lines final : public TWebLexLineSource {
public:
    explicit Lines(TCodeTextEditor &owner) : FOwner(owner) {}
    int LineCount() override { return FOwner.LineCount(); }
    std::u16string_view LineText(int line) override
    {
        const QString &text = FOwner.FLines[line];
        return {reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())};
    }
    uint32_t LineStartRange(int line) override
    {
        TCodeTextEditor &o = FOwner;
        if (o.FRangesValid == 0) {
            o.FStartRanges.assign(1, o.FScanner->ResetRangeValue());
            o.FRangesValid = 1;
        }
        while (o.FRangesValid <= line) {
            const int y = o.FRangesValid - 1;
            o.FScanner->SetRange(o.FStartRanges[size_t(y)]);
            o.FScanner->SetLine(LineText(y), y);
            while (!o.FScanner->GetEol())
                o.FScanner->Next();
            o.FStartRanges.resize(size_t(y) + 2);
            o.FStartRanges[size_t(y) + 1] = o.FScanner->GetRange();
            ++o.FRangesValid;
        }
        return o.FStartRanges[size_t(line)];
    }

private:
    TCodeTextEditor &FOwner;
};

TCodeTextEditor::TCodeTextEditor(TWebLexClass highlighter)
    : FEngine(std::make_unique<TWebLexEngine>()),
      FHighlighter(MakeWebLexHighlighter(highlighter)),
      FLineSource(std::make_unique<Lines>(*this))
{
    FHighlighter->SetEngine(FEngine.get());
}

// The scanner and the highlighter are released explicitly, before the members that are destroyed
// implicitly.
TCodeTextEditor::~TCodeTextEditor()
{
    FScanner.reset();
    FHighlighter.reset();
}

void TCodeTextEditor::SetText(const QString &text, bool caretMarker)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    FCaret = {1, 1};
    FSelCount = 0;
    if (caretMarker) {
        const qsizetype at = plain.indexOf(u'|');
        if (at >= 0) {
            const QString before = plain.left(at);
            const qsizetype lineStart = before.lastIndexOf(u'\n') + 1;
            FCaret = {int(at - lineStart) + 1, int(before.count(u'\n')) + 1};
            plain.remove(at, 1);
        }
    }
    FLines = plain.split(u'\n');
    Changed();
}

QString TCodeTextEditor::TextWithCaret() const
{
    QStringList lines = FLines;
    lines[FCaret.Line - 1].insert(FCaret.Column - 1, u'|');
    return lines.join(u'\n');
}

void TCodeTextEditor::SetCaret(TCodePosition position)
{
    // Only the line is bounded by the text. The column may lie past the end of the line.
    position.Line = std::clamp(position.Line, 1, LineCount());
    position.Column = std::max(1, position.Column);
    FCaret = position;
    FSelCount = 0;
}

void TCodeTextEditor::InsertText(TCodePosition position, const QString &text)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QString &line = FLines[position.Line - 1];
    // A caret past the line end is padded with spaces first. For example, inserting "X\nY" at
    // column 3 of "abcd" gives "abX" and "Ycd".
    if (line.size() < position.Column - 1)
        line.append(QString(position.Column - 1 - line.size(), u' '));
    const QString tail = line.mid(position.Column - 1);
    line.truncate(position.Column - 1);
    const QStringList parts = plain.split(u'\n');
    line.append(parts.first());
    for (qsizetype i = 1; i < parts.size(); ++i)
        FLines.insert(position.Line - 1 + i, parts[i]);
    FLines[position.Line - 1 + int(parts.size()) - 1].append(tail);
    Changed();
}

void TCodeTextEditor::EndUndoBlock()
{
    // Only the end of the outermost block is counted. An end with no open block does nothing.
    if (FUndoDepth > 0 && --FUndoDepth == 0)
        ++FUndoBlocks;
}

kx::lexer::TWebLexLineSource *TCodeTextEditor::WebLines()
{
    if (!FScanner) {
        FScanner = CloneWebLexHighlighter(*FHighlighter);
        Changed();
    } else if (!(FScanner->OptionsBase().Record() == FHighlighter->OptionsBase().Record())) {
        CopyWebLexOptions(*FHighlighter, *FScanner);
        Changed();
    }
    return FLineSource.get();
}

void TCodeTextEditor::SelectFromCaret(int count)
{
    // Limited to the characters left on the caret line. For example, with line "hello", caret
    // column 4 and count 10, the selection is 2.
    FSelCount = std::max(0, std::min(count, int(LineText(FCaret.Line).size()) - (FCaret.Column - 1)));
}

void TCodeTextEditor::ReplaceSelection(const QString &text)
{
    if (FSelCount > 0) {
        FLines[FCaret.Line - 1].remove(FCaret.Column - 1, FSelCount);
        FSelCount = 0;
        Changed();
    }
    TCodeEditor::ReplaceSelection(text);
}

void TCodeTextEditor::RunCommand(TCodeEditorCommand command, QChar ch)
{
    QString &line = FLines[FCaret.Line - 1];
    switch (command) {
    case TCodeEditorCommand::MoveLeft:
    case TCodeEditorCommand::SelectLeft:
        if (FCaret.Column > 1)
            SetCaret({FCaret.Column - 1, FCaret.Line});
        break;
    case TCodeEditorCommand::MoveRight:
    case TCodeEditorCommand::SelectRight:
        SetCaret({FCaret.Column + 1, FCaret.Line});
        break;
    case TCodeEditorCommand::DeleteLastChar:
        // At column 1 nothing is deleted, so lines are never joined here.
        if (FCaret.Column > 1 && FCaret.Column - 1 <= line.size()) {
            line.remove(FCaret.Column - 2, 1);
            --FCaret.Column;
            Changed();
        }
        break;
    case TCodeEditorCommand::DeleteChar:
        if (FCaret.Column - 1 < line.size()) {
            line.remove(FCaret.Column - 1, 1);
            Changed();
        }
        break;
    case TCodeEditorCommand::Tab:
        ReplaceSelection(QStringLiteral("\t"));
        break;
    case TCodeEditorCommand::Char:
        // Either line-break character is inserted as a line break. The hooks hear about the
        // character after it has been inserted.
        if (ch == u'\r' || ch == u'\n')
            ReplaceSelection(QStringLiteral("\n"));
        else
            ReplaceSelection(QString(ch));
        if (FHooks)
            FHooks->CharTyped(ch);
        break;
    }
}

void TCodeTextEditor::Type(const QString &text)
{
    for (QChar ch : text) {
        // A character the hooks consume in KeyDown is not inserted.
        if (FHooks && FHooks->KeyDown(0, Qt::NoModifier, QString(ch)))
            continue;
        RunCommand(TCodeEditorCommand::Char, ch);
    }
}
