/*
 * Builds the parameter hint for the call around the caret. FindCall lexes up to 20 lines before
 * the caret with the provider's highlighter, keeping a stack of open parentheses, each with the
 * name before it, its comma count and whether -> or :: preceded that name. Request looks that name
 * up, ignoring case, in the built-in catalogue and the parsed files, reusing the candidates while
 * the name and model generation are unchanged, and turns them into signature and description lines
 * that RichText renders as HTML.
 */
#include "codeintel/codeparamhint.h"

#include "codeintel/codeinsight.h"
#include "lexer/webLexHighlighter.h"
#include "lexer/webLexMatch.h"
#include "lexer/webLexWords.h"

#include <algorithm>

using namespace kx::lexer;

namespace {

const int symArrow = PhpSymbolId("->");
const int symDoubleColon = PhpSymbolId("::");
const int symOpenParen = PhpSymbolId("(");
const int symCloseParen = PhpSymbolId(")");
const int symComma = PhpSymbolId(",");

bool IsInsignificant(int kind)
{
    return kind == wtkPhpWhitespace || kind == wtkPhpComment || kind == wtkPhpDocComment
           || kind == wtkPhpDocCommentTag || kind == wtkEol;
}

bool IsNameKind(int kind)
{
    return kind == wtkPhpIdentifier || kind == wtkPhpKeyword || kind == wtkPhpFunction || kind == wtkPhpConst
           || kind == wtkPhpMethod;
}

// Name and NameLen are UTF-8; also used for default values and doc comments.
QString ItemName(const TCodeItem *item) { return QString::fromUtf8(item->Name, item->NameLen); }

// The first function of the list whose name equals the name, ignoring case.
const TCodeItem *FirstNamed(const TCodeItemSortedList &list, const std::string &name)
{
    // Only the found entry is taken, not the items chained behind it by Next.
    const TCodeFindResult found = list.FindNameNoCase(name);
    return found.Found ? list[found.Index] : nullptr;
}

// Top-level functions come first, then each class's method; interfaces are not searched.
void AddFunctionsOf(const TCodeContainer &container, const std::string &name,
                    std::vector<const TCodeItem *> &candidates)
{
    if (const TCodeItem *f = FirstNamed(container.Functions, name))
        candidates.push_back(f);
    for (const TCodeItem *head : container.Classes)
        for (const TCodeItem *c = head; c; c = c->Next)
            if (c->Members)
                if (const TCodeItem *f = FirstNamed(c->Members->Functions, name))
                    candidates.push_back(f);
}

// Optional parameters print as [name='default'] or [name], double quotes become single ones, and a
// function without parameters shows void. An optional a whose default text is "x", quotes
// included, gives [a=''x''].
TCodeParamHintLine Signature(const TCodeItem *function)
{
    TCodeParamHintLine line;
    if (function->Owner) {
        const auto *owner = static_cast<const TCodeInterfaceContainer *>(function->Owner);
        if (owner->OwnerItem)
            line.ClassName = ItemName(owner->OwnerItem);
    }
    line.Name = ItemName(function);
    for (const TCodeItem *p = function->FirstParam; p; p = p->Next) {
        QString piece = ItemName(p);
        if (p->Optional)
            piece = p->DefaultValue ? QStringLiteral("[%1='%2']").arg(piece, ItemName(p->DefaultValue))
                                    : QStringLiteral("[%1]").arg(piece);
        line.Params.append(piece.replace(u'"', u'\''));
    }
    if (line.Params.isEmpty())
        line.Params.append(QStringLiteral("void"));
    return line;
}

int ParamCount(const TCodeItem *function)
{
    int n = 0;
    for (const TCodeItem *p = function->FirstParam; p; p = p->Next)
        ++n;
    return n;
}

QList<TCodeParamHintLine> Description(const TCodeItem *function, bool several)
{
    QList<TCodeParamHintLine> lines;
    const QString text = ItemName(function->DocComment).trimmed();
    // Without several, each line of the comment, empty ones included, becomes its own description
    // line.
    if (!several) {
        for (const QString &part : text.split(u'\n')) {
            TCodeParamHintLine line;
            line.Description = true;
            line.Text = QString(part).remove(u'\r');
            lines.append(line);
        }
        return lines;
    }
    // One line: the text's lines joined by bold separators, cut after 120 characters.
    QStringList parts = text.split(u'\n', Qt::SkipEmptyParts);
    for (QString &part : parts)
        part = part.remove(u'\r');
    // Empty parts were dropped before the carriage returns were removed, so lines that held only
    // one are dropped here.
    parts.removeAll(QString());
    QString joined = parts.join(QChar(0xE001));
    int shown = 0;
    QString cut;
    for (QChar c : std::as_const(joined)) {
        // Separators are not counted: with 130 visible characters the first 120 are kept and ...
        // is added.
        if (c != QChar(0xE001) && ++shown > 120) {
            cut += QStringLiteral("...");
            break;
        }
        cut += c;
    }
    TCodeParamHintLine line;
    line.Description = true;
    line.Text = cut;
    line.SeparatedText = true;
    lines.append(line);
    return lines;
}

} // namespace

QString TCodeParamHint::RichText() const
{
    QStringList rows;
    for (const TCodeParamHintLine &line : Lines) {
        if (line.Description) {
            QString text = line.Text.toHtmlEscaped();
            // Escaping first leaves U+E001 intact and keeps the inserted markup unescaped.
            if (line.SeparatedText)
                text.replace(QChar(0xE001), QStringLiteral("</span><b> / </b><span style=\"color:gray\">"));
            rows.append(QStringLiteral("<span style=\"color:gray\">%1</span>").arg(text));
            continue;
        }
        QString row;
        if (!line.ClassName.isEmpty())
            row += QStringLiteral("<span style=\"color:navy\">%1</span>::").arg(line.ClassName.toHtmlEscaped());
        row += QStringLiteral("<span style=\"color:green\">%1</span>(").arg(line.Name.toHtmlEscaped());
        QStringList params;
        for (int i = 0; i < line.Params.size(); ++i) {
            const QString piece = line.Params[i].toHtmlEscaped();
            params.append(i == CurrentIndex ? QStringLiteral("<b>%1</b>").arg(piece) : piece);
        }
        row += params.join(QLatin1String(", ")) + u')';
        rows.append(row);
    }
    return QStringLiteral("<html><body style=\"white-space:pre\">") + rows.join(QLatin1String("<br>"))
           + QStringLiteral("</body></html>");
}

TCodeParamHintProvider::TCodeParamHintProvider(TWebLexCodeManager &manager) : FManager(manager) {}

TCodeParamHintProvider::~TCodeParamHintProvider() = default;

// Forces the next request to look its name up again.
void TCodeParamHintProvider::ClearLastHintName()
{
    FLastName.clear();
    FCandidates.clear();
}

bool TCodeParamHintProvider::FindCall(TCodeEditor *editor, TCodeParamStackItem &call)
{
    TWebLexLineSource &lines = *editor->WebLines();
    KeepWebLexCopy(FHighlighter, *editor->WebHighlighter());
    TWebLexBase &h = *FHighlighter;
    const TCodePosition caret = editor->Caret();
    // Converted to 0-based; a caret line of 0 or an empty document gives -1 and no hint.
    const int caretLine = std::min(caret.Line, lines.LineCount()) - 1;   // 0-based
    if (caretLine < 0)
        return false;

    std::vector<TCodeParamStackItem> stack;
    stack.reserve(32);
    QString lastName;
    bool member = false;
    bool keyword = false;       // the last name is the keyword function
    bool declaration = false;   // the name before it is
    const int first = std::max(0, caretLine - 20);
    // Lexing resumes from the state stored for the window's first line; a call opened more than 20
    // lines above the caret is not seen.
    h.SetRange(lines.LineStartRange(first));
    for (int y = first; y <= caretLine; ++y) {
        FLine.assign(lines.LineText(y));
        h.SetLine(FLine, y);
        for (; !h.GetEol(); h.Next()) {
            // Only tokens left of the caret count.
            if (y == caretLine && h.GetTokenPos() >= caret.Column - 1)
                break;
            const int kind = h.GetTokenKind();
            if (IsInsignificant(kind))
                continue;
            if (IsNameKind(kind)) {
                lastName = QString::fromUtf16(h.GetToken().data(), qsizetype(h.GetToken().size()));
                // $ and $$ leave the flags alone. declaration ends up true when the name before
                // the last one was FUNCTION, so function foo( gives no hint.
                if (lastName != u"$" && lastName != u"$$") {
                    declaration = keyword;
                    keyword = lastName.compare(QLatin1String("FUNCTION"), Qt::CaseInsensitive) == 0;
                }
                continue;
            }
            const int symbol = h.GetPhpSymbolId();
            if (symbol == symArrow || symbol == symDoubleColon) {
                member = true;
            } else if (symbol == symOpenParen) {
                // The position is 1-based and just after the parenthesis; the name is empty when
                // no name came right before it.
                stack.push_back({lastName, 0, member, {h.GetTokenPos() + 2, y + 1}});
            } else if (symbol == symCloseParen) {
                if (!stack.empty())
                    stack.pop_back();
            } else if (symbol == symComma) {
                if (!stack.empty())
                    ++stack.back().Index;
            }
            // Any symbol clears the last name; only -> and :: keep the member flag set for the
            // name after them.
            lastName.clear();
            if (symbol != symArrow && symbol != symDoubleColon)
                member = false;
        }
    }
    // Unnamed parentheses are grouping; for foo(1, (2 + the stack holds foo with index 1 under an
    // unnamed entry, which is popped.
    while (!stack.empty() && stack.back().Name.isEmpty())
        stack.pop_back();
    if (stack.empty() || declaration)
        return false;
    call = stack.back();
    return true;
}

void TCodeParamHintProvider::LookUp(const QString &name, const std::vector<const TCodeFileContainer *> &files)
{
    FCandidates.clear();
    const std::string wanted = name.toStdString();
    const TCodeBuiltInContainer &builtIn = FManager.BuiltIn();
    AddFunctionsOf(builtIn, wanted, FCandidates);
    for (const TCodeFileContainer *file : files)
        AddFunctionsOf(*file, wanted, FCandidates);
}

bool TCodeParamHintProvider::Request(TCodeEditor *editor, TCodeParamHint &hint)
{
    // Missing editor parts clear the cache; a failed FindCall keeps it.
    hint = TCodeParamHint();
    if (!editor || !editor->WebHighlighter() || !editor->WebLines() || !editor->WebHighlighter()->Engine()) {
        ClearLastHintName();
        return false;
    }
    FManager.LoadBuiltInCatalogue();
    TCodeParamStackItem call;
    if (!FindCall(editor, call))
        return false;

    FManager.WithParsedFiles([&](const std::vector<const TCodeFileContainer *> &files) {
        // Pointers kept from an earlier request are stale once declarations were freed.
        if (call.Name != FLastName || FGeneration != FManager.ModelGeneration()) {
            // The name compares with case, so foo and FOO are looked up separately.
            FLastName = call.Name;
            FGeneration = FManager.ModelGeneration();
            LookUp(call.Name, files);
        }
        hint.CurrentIndex = call.Index;
        // With three or more candidates each description shrinks to one line.
        const bool several = FCandidates.size() >= 3;
        // Walking backwards and prepending keeps candidate order, built-ins first; when two
        // signatures match, the later candidate is the one kept.
        for (auto it = FCandidates.rbegin(); it != FCandidates.rend(); ++it) {
            const TCodeItem *function = *it;
            // Methods are shown only for -> or :: calls, plain functions only otherwise. A
            // function is dropped once the argument index reaches its parameter count, unless it
            // declares none: index 2 skips a two-parameter function.
            if ((function->Owner != nullptr) != call.Member)
                continue;
            const int params = ParamCount(function);
            if (params != 0 && call.Index >= params)
                continue;
            const TCodeParamHintLine line = Signature(function);
            if (std::any_of(hint.Lines.begin(), hint.Lines.end(),
                            [&](const TCodeParamHintLine &l) { return l.SameSignature(line); }))
                continue;
            QList<TCodeParamHintLine> block{line};
            if ((Options & CompletionOptionBit(ccoPhpShowDescInParamHint)) && function->DocComment)
                block += Description(function, several);
            hint.Lines = block + hint.Lines;
        }
    });
    hint.CallPosition = call.Position;
    return !hint.Lines.isEmpty();
}
