#include "codeintel/codenavigator.h"

#include "codeintel/codemanager.h"
#include "lexer/webLexEngine.h"
#include "lexer/webLexHighlighter.h"
#include "lexer/webLexWords.h"

#include <QPointer>

#include <algorithm>
#include <climits>
#include <optional>

using namespace kx::lexer;

namespace {

// Brace symbol ids; WalkBody counts them to find where a body closes.
constexpr int symOpenBrace = PhpSymbolId("{");
constexpr int symCloseBrace = PhpSymbolId("}");

// Strict: a caret exactly on a declaration is neither before nor after it, so next and previous
// both skip that one.
bool Before(TCodePosition a, TCodePosition b) { return a < b; }

// Each list entry heads a chain linked by Next; the head and all its followers are appended in
// order.
void AddChain(const TCodeItem *head, std::vector<const TCodeItem *> &out)
{
    for (const TCodeItem *item = head; item; item = item->Next)
        out.push_back(item);
}

// Only lists whose bit is set in kinds are read, in table order; includes are absent here and are
// read by CollectDeclarations from the file container alone.
void AddLists(const TCodeContainer &c, TCodeItemKindSet kinds, std::vector<const TCodeItem *> &out)
{
    const std::pair<TCodeItemKindSet, const TCodeItemSortedList *> lists[] = {
        {ckFunctions, &c.Functions}, {ckClasses, &c.Classes},     {ckInterfaces, &c.Interfaces},
        {ckConstants, &c.Constants}, {ckVariables, &c.Variables},
    };
    for (const auto &[bit, list] : lists)
        if (kinds & bit)
            for (const TCodeItem *head : *list)
                AddChain(head, out);
}

// Items with a null Members are skipped, so fn may dereference Members.
template<class Fn>
void ForEachOwner(const TCodeItemSortedList &owners, Fn fn)
{
    for (const TCodeItem *head : owners)
        for (const TCodeItem *owner = head; owner; owner = owner->Next)
            if (owner->Members)
                fn(*owner);
}

void SortByPosition(std::vector<const TCodeItem *> &items)
{
    std::stable_sort(items.begin(), items.end(), [](const TCodeItem *a, const TCodeItem *b) {
        return a->Line != b->Line ? a->Line < b->Line : a->Column < b->Column;
    });
}

std::u16string Wide(const QString &text) { return {reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())}; }

} // namespace

// Checks run in order: declared type, no default, boolean, quote, then a leading sign, dot or
// digit. Defaults TRUE, 'x', -1, 1.5 and null give bool, string, integer, integer and mixed; an
// empty default falls through to mixed.
QString GuessParameterType(const TCodeItem &parameter)
{
    // A declared type says more than any default value.
    if (parameter.DeclaredType)
        return parameter.DeclaredType->Text();
    if (!parameter.DefaultValue)
        return QStringLiteral("mixed");
    const QString value = parameter.DefaultValue->Text().trimmed();
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("bool");
    const QChar first = value.isEmpty() ? QChar() : value.front();
    if (first == u'\'' || first == u'"')
        return QStringLiteral("string");
    if (first == u'-' || first == u'+' || first == u'.' || (first >= u'0' && first <= u'9'))
        return QStringLiteral("integer");
    return QStringLiteral("mixed");
}

QStringList FunctionDocBlock(const TCodeItem &function, bool returns, bool simple, const QString &indent)
{
    const auto *owner = static_cast<const TCodeInterfaceContainer *>(function.Owner);
    QStringList lines{QStringLiteral("/**")};
    if (owner)
        lines << QStringLiteral(" * %1::%2()").arg(QString::fromUtf8(owner->OwnerName()), function.Text());
    else
        lines << QStringLiteral(" * %1()").arg(function.Text());
    lines << QStringLiteral(" *");
    if (!simple)
        for (const TCodeItem *p = function.FirstParam; p; p = p->Next)
            lines << QStringLiteral(" * @param %1 $%2").arg(GuessParameterType(*p), p->Text());
    if (function.DeclaredType)
        lines << QStringLiteral(" * @return %1").arg(function.DeclaredType->Text());
    else
        lines << (returns ? QStringLiteral(" * @return") : QStringLiteral(" * @return void"));
    lines << QStringLiteral(" */");
    for (QString &line : lines)
        line.prepend(indent);
    return lines;
}

// Always nine lines; an empty field leaves its tag followed by a blank.
QStringList ClassDocBlock(const TCodeItem &classItem, const TCodeClassDocFields &fields, const QString &indent)
{
    QStringList lines{QStringLiteral("/**"),
            QStringLiteral(" * %1").arg(classItem.Text()),
            QStringLiteral(" *"),
            QStringLiteral(" * @package %1").arg(fields.Package),
            QStringLiteral(" * @author %1").arg(fields.Author),
            QStringLiteral(" * @copyright %1").arg(fields.Copyright),
            QStringLiteral(" * @version %1").arg(fields.Version),
            QStringLiteral(" * @access %1").arg(fields.Access),
            QStringLiteral(" */")};
    for (QString &line : lines)
        line.prepend(indent);
    return lines;
}

// A block is indented as the line it documents.
static QString LineIndent(const TCodeEditor &editor, int line)
{
    const QString text = editor.LineText(line);
    qsizetype n = 0;
    // Only leading blanks and tabs count; an all-blank line is returned whole.
    while (n < text.size() && (text[n] == u' ' || text[n] == u'\t'))
        ++n;
    return text.left(n);
}

std::vector<const TCodeItem *> CollectDeclarations(const TCodeFileContainer &container, TCodeItemKindSet kinds)
{
    std::vector<const TCodeItem *> items;
    if (kinds & ckIncludes)
        for (const TCodeItem *head : container.Includes)
            AddChain(head, items);
    AddLists(container, kinds, items);
    // Member lists are read with the same kinds, so ckFunctions also yields methods; includes come
    // only from the file level.
    ForEachOwner(container.Classes, [&](const TCodeItem &owner) { AddLists(*owner.Members, kinds, items); });
    ForEachOwner(container.Interfaces, [&](const TCodeItem &owner) { AddLists(*owner.Members, kinds, items); });
    SortByPosition(items);
    return items;
}

// ---------------------------------------------------------------------------

TCodeNavigator::TCodeNavigator(TWebLexCodeManager &manager)
    : FManager(manager), FEngine(std::make_unique<TWebLexEngine>()), FHighlighter(std::make_unique<TWebLexHtmlSyn>())
{
    // The highlighter is set to follow the engine's options; UpdateOptions comes last so it
    // applies them.
    FEngine->Options().SetPhpAspTags(true);
    FHighlighter->SetEngine(FEngine.get());
    FHighlighter->OptionsBase().SetUseEngineOptions(true);
    FHighlighter->UpdateOptions();
}

TCodeNavigator::~TCodeNavigator() = default;

namespace {

TCodeFileAccess WaitForEditorFile(TWebLexCodeManager &manager, TCodeEditor *editor, int timeoutMs)
{
    // Serial 0 means the manager holds no file for this editor; callers take the empty access as
    // failure.
    const uint64_t serial = manager.FileOfEditor(editor);
    if (serial == 0)
        return {};
    return manager.WaitForFile(serial, timeoutMs);
}

} // namespace

bool TCodeNavigator::MoveToDeclaration(TCodeEditor *editor, TCodeItemKindSet kinds, bool next)
{
    // The guard goes null if the editor is destroyed during the wait below.
    QPointer<TCodeEditor> guard(editor);
    if (!editor)
        return false;
    TCodeFileAccess access = WaitForEditorFile(FManager, editor, WaitTimeoutMs);
    if (!access || !guard)
        return false;
    const TCodePosition caret = editor->Caret();
    const std::vector<const TCodeItem *> items = CollectDeclarations(*access.Record->Container, kinds);
    std::optional<TCodePosition> target;
    if (next) {
        for (const TCodeItem *item : items)
            if (Before(caret, {item->Column, item->Line})) {
                target = TCodePosition{item->Column, item->Line};
                break;
            }
    } else {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (Before({(*it)->Column, (*it)->Line}, caret)) {
                target = TCodePosition{(*it)->Column, (*it)->Line};
                break;
            }
    }
    access.Lock.unlock();
    if (!target)
        return false;
    editor->GotoLineAndCenter(target->Line);
    editor->SetCaret(*target);
    return true;
}

bool TCodeNavigator::NextDeclaration(TCodeEditor *editor, TCodeItemKindSet kinds)
{
    return MoveToDeclaration(editor, kinds, true);
}

bool TCodeNavigator::PreviousDeclaration(TCodeEditor *editor, TCodeItemKindSet kinds)
{
    return MoveToDeclaration(editor, kinds, false);
}

// Every line from 1 is lexed so state carried across lines is right, but tokens before the item's
// line and column are ignored. The closing brace that takes depth from 1 to 0 ends the body, with
// a 1-based End column. If none is found, End stays past the last line's last column, so no caret
// is beyond it. With markReturn, any return keyword in the span, nested ones included, sets
// Returns.
TCodeNavigator::TBody TCodeNavigator::WalkBody(TCodeEditor &editor, const TCodeItem &item, bool markReturn)
{
    TBody body{&item, {INT_MAX, editor.LineCount()}, false};
    FHighlighter->ResetRange();
    int depth = 0;
    const int count = editor.LineCount();
    for (int line = 1; line <= count; ++line) {
        const std::u16string text = Wide(editor.LineText(line));
        FHighlighter->SetLine(text, line - 1);
        for (; !FHighlighter->GetEol(); FHighlighter->Next()) {
            // Earlier lines are lexed only for the state they leave.
            if (line < item.Line || (line == item.Line && FHighlighter->GetTokenPos() + 1 < item.Column))
                continue;
            if (markReturn && FHighlighter->GetPhpKeywordId() == PhpKw_return)
                body.Returns = true;
            const int symbol = FHighlighter->GetPhpSymbolId();
            if (symbol == symOpenBrace) {
                ++depth;
            } else if (symbol == symCloseBrace) {
                if (depth == 1) {
                    body.End = {FHighlighter->GetTokenPos() + 1, line};
                    return body;
                }
                --depth;
            }
        }
    }
    return body;
}

// Candidates are top-level functions and class methods, not interface methods. The latest
// estimated start not after the caret wins, a later candidate taking ties; this is only the
// nearest preceding function, and its walked end lets callers reject a caret past its body.
TCodeNavigator::TBody TCodeNavigator::FunctionAtCaret(TCodeEditor &editor, const TCodeFileContainer &container)
{
    std::vector<const TCodeItem *> candidates;
    for (const TCodeItem *head : container.Functions)
        AddChain(head, candidates);
    ForEachOwner(container.Classes, [&](const TCodeItem &owner) {
        for (const TCodeItem *head : owner.Members->Functions)
            AddChain(head, candidates);
    });
    static const struct {
        TCodeItemModifiers Bit;
        int Length;
    } words[] = {{cimPublic, 6}, {cimProtected, 9}, {cimPrivate, 7}, {cimStatic, 6}, {cimAbstract, 8}, {cimFinal, 5}};
    const TCodePosition caret = editor.Caret();
    const TCodeItem *chosen = nullptr;
    TCodePosition chosenStart;
    for (const TCodeItem *item : candidates) {
        // "function " before the name, and each modifier word with its blank.
        int column = item->Column - 9;
        for (const auto &w : words)
            if (item->Modifiers & w.Bit)
                column -= w.Length + 1;
        // For public static function foo with foo at column 24: 24 - 9 - 7 - 7 = 1. One blank
        // between words is assumed.
        const TCodePosition start{column, item->Line};
        if (!Before(caret, start) && (!chosen || !Before(start, chosenStart))) {
            chosen = item;
            chosenStart = start;
        }
    }
    if (!chosen)
        return {};
    return WalkBody(editor, *chosen, true);
}

// Same choice over the file's classes: the start is the name column minus 6, and a ClassModifier
// of 1 or 2 moves it 9 or 6 further left; a name at column 7 with modifier 0 starts at column 1.
TCodeNavigator::TBody TCodeNavigator::ClassAtCaret(TCodeEditor &editor, const TCodeFileContainer &container)
{
    const TCodePosition caret = editor.Caret();
    const TCodeItem *chosen = nullptr;
    TCodePosition chosenStart;
    ForEachOwner(container.Classes, [&](const TCodeItem &item) {
        const auto *members = static_cast<const TCodeClassContainer *>(item.Members);
        int column = item.Column - 6;
        if (members->ClassModifier == 1)
            column -= 9;
        else if (members->ClassModifier == 2)
            column -= 6;
        const TCodePosition start{column, item.Line};
        if (!Before(caret, start) && (!chosen || !Before(start, chosenStart))) {
            chosen = &item;
            chosenStart = start;
        }
    });
    if (!chosen)
        return {};
    return WalkBody(editor, *chosen, false);
}

void TCodeNavigator::WriteBlocks(TCodeEditor &editor, std::vector<TBlock> blocks, bool single)
{
    const TCodePosition caret = editor.Caret();
    editor.BeginUpdate();
    editor.BeginUndoBlock();
    // From the last to the first, so the earlier lines stay where they were.
    std::stable_sort(blocks.begin(), blocks.end(), [](const TBlock &a, const TBlock &b) { return a.Line > b.Line; });
    for (const TBlock &block : blocks)
        editor.InsertText({1, block.Line}, block.Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    if (single) {
        editor.GotoLineAndCenter(std::max(1, blocks.front().Line - 1));
    } else {
        editor.SetCaret(caret);
    }
    editor.EndUndoBlock();
    editor.EndUpdate();
    editor.AddGroupBreak();
}

void TCodeNavigator::PrepareLexer()
{
    // Before the list lock is taken: the version is read under it.
    const auto version = TWebLexPhpVersion(std::clamp(FManager.PhpVersion(), 0, 1));
    // The engine is changed and DefHighlightChange called only when the clamped version differs.
    if (FEngine->Options().PhpVersion() != version) {
        FEngine->Options().SetPhpVersion(version);
        FEngine->DefHighlightChange();
    }
}

namespace {

// A check answers from the file as it is; a command waits for its parse.
TCodeFileAccess EditorFile(TWebLexCodeManager &manager, TCodeEditor *editor, bool checkOnly, int timeoutMs)
{
    return checkOnly ? manager.CurrentFile(editor) : WaitForEditorFile(manager, editor, timeoutMs);
}

} // namespace

// The caret must lie between the nearest preceding function's estimated start and its closing
// brace. A check-only call then returns true without writing. indent is unused: the block takes
// the declaration line's own leading whitespace and is built while the lock still holds the items.
bool TCodeNavigator::AddFunctionDoc(TCodeEditor *editor, bool checkOnly, bool simple, const QString &indent)
{
    PrepareLexer();
    QPointer<TCodeEditor> guard(editor);
    if (!editor)
        return false;
    TCodeFileAccess access = EditorFile(FManager, editor, checkOnly, WaitTimeoutMs);
    if (!access || !guard)
        return false;
    const TBody body = FunctionAtCaret(*editor, *access.Record->Container);
    if (!body.Item || Before(body.End, editor->Caret()))
        return false;
    if (checkOnly)
        return true;
    Q_UNUSED(indent);
    std::vector<TBlock> blocks{
        {body.Item->Line, FunctionDocBlock(*body.Item, body.Returns, simple, LineIndent(*editor, body.Item->Line))}};
    access.Lock.unlock();
    WriteBlocks(*editor, std::move(blocks), true);
    return true;
}

bool TCodeNavigator::AddClassDoc(TCodeEditor *editor, bool checkOnly, const QString &indent,
                                 const TCodeClassDocFields &fields)
{
    Q_UNUSED(indent);
    PrepareLexer();
    QPointer<TCodeEditor> guard(editor);
    if (!editor)
        return false;
    // The file is first taken as it is; a command waits for a parse only when its state is not
    // cfsParsed.
    TCodeFileAccess access = FManager.CurrentFile(editor);
    if (!access)
        return false;
    if (!checkOnly && access.Record->State != cfsParsed) {
        // Emptied first so this access's lock is not held during the wait.
        access = {};
        access = WaitForEditorFile(FManager, editor, WaitTimeoutMs);
        if (!access || !guard)
            return false;
    }
    const TBody body = ClassAtCaret(*editor, *access.Record->Container);
    if (!body.Item || Before(body.End, editor->Caret()))
        return false;
    if (checkOnly)
        return true;
    std::vector<TBlock> blocks{{body.Item->Line, ClassDocBlock(*body.Item, fields, LineIndent(*editor, body.Item->Line))}};
    access.Lock.unlock();
    WriteBlocks(*editor, std::move(blocks), true);
    return true;
}

bool TCodeNavigator::AddAllFunctionsDoc(TCodeEditor *editor, bool checkOnly, bool simple, const QString &indent)
{
    Q_UNUSED(indent);
    // No body is walked, so returns is true and each block gets a bare @return unless a type is
    // declared; methods of classes and interfaces are included.
    return AddAllDocs(editor, checkOnly, ckFunctions, [&](const TCodeItem &function) {
        return FunctionDocBlock(function, true, simple, LineIndent(*editor, function.Line));
    });
}

bool TCodeNavigator::AddAllClassesDoc(TCodeEditor *editor, bool checkOnly, const QString &indent,
                                      const TCodeClassDocFields &fields)
{
    Q_UNUSED(indent);
    return AddAllDocs(editor, checkOnly, ckClasses,
                      [&](const TCodeItem &item) { return ClassDocBlock(item, fields, LineIndent(*editor, item.Line)); });
}

// An empty collection fails even a check-only call. Blocks are built under the lock, one per
// declaration, then written with the caret restored.
bool TCodeNavigator::AddAllDocs(TCodeEditor *editor, bool checkOnly, TCodeItemKindSet kinds,
                                const std::function<QStringList(const TCodeItem &)> &block)
{
    QPointer<TCodeEditor> guard(editor);
    if (!editor)
        return false;
    TCodeFileAccess access = EditorFile(FManager, editor, checkOnly, WaitTimeoutMs);
    if (!access || !guard)
        return false;
    const std::vector<const TCodeItem *> items = CollectDeclarations(*access.Record->Container, kinds);
    if (items.empty())
        return false;
    if (checkOnly)
        return true;
    std::vector<TBlock> blocks;
    for (const TCodeItem *item : items)
        blocks.push_back({item->Line, block(*item)});
    access.Lock.unlock();
    WriteBlocks(*editor, std::move(blocks), false);
    return true;
}
