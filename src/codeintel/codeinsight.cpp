/*
 * Code completion for the editor, in a base class and markup, CSS and PHP providers. Prepare keeps
 * a private copy of the editor's web highlighter, lexes the caret's line from its stored start
 * range, fills the item list and decides whether the list shows. Filter turns a typed prefix into
 * FFiltered, a list of indexes into the items, and sets SelectIndex. ProcessChar tells for each
 * typed character whether to filter, accept or close, and may swallow the character. Accept takes
 * an index into FFiltered, replaces the word at the caret inside one undo block, and adds closing
 * text or moves the caret as the mode needs. CompletionMode, set when a list is made, steers every
 * later call.
 */
#include "codeintel/codeinsight.h"

#include "lexer/webLexEngine.h"
#include "lexer/webLexHighlighter.h"
#include "lexer/webLexMatch.h"
#include "lexer/webLexWords.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

using namespace kx::lexer;

namespace {

// Display rows put this separator after the leading kind words. Rows of class members carry two.
constexpr QChar Esc(CompletionKindSeparator);

QString FromView(std::u16string_view text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

QString Latin(const char *text) { return QString::fromLatin1(text); }

// Bytes outside 'a'..'z', including UTF-8 lead and trail bytes, pass through unchanged.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// Whether name begins with the upper-cased prefix, ignoring ASCII case.
bool StartsWithUpper(std::string_view name, std::string_view upperPrefix)
{
    if (name.size() < upperPrefix.size())
        return false;
    for (size_t i = 0; i < upperPrefix.size(); ++i)
        if (UpperAscii(name[i]) != upperPrefix[i])
            return false;
    return true;
}

std::string UpperUtf8(const QString &text)
{
    // toStdString yields UTF-8, so the result can be compared byte by byte with the UTF-8 item
    // names.
    std::string s = text.toStdString();
    for (char &c : s)
        c = UpperAscii(c);
    return s;
}

// Markup queries of any web highlighter (the PHP file highlighter has markup too).
int MLRangeOf(const TWebLexBase &h) { return h.Engine() ? int(rw::MLRange::get(h.GetRange())) : 0; }

int TagIdOf(const TWebLexBase &h)
{
    if (!h.Engine() || h.GetHighlighterType() != whtMarkup)
        return -1;
    const int r = MLRangeOf(h);
    // The tag id field holds the id plus one, so a field of 0 gives -1. Outside tag names, close
    // tags and attribute positions, the result is -1 as well.
    if (r == wmrTagName || r == wmrCloseTag || (r >= wmrTagKey && r <= wmrTagValueDouble))
        return int(rw::MLTagId::get(h.GetRange())) - 1;
    return -1;
}

int TagKindOf(const TWebLexBase &h)
{
    if (!h.Engine() || h.GetHighlighterType() != whtMarkup)
        return 0;
    // The result is -1 on a close tag, 1 elsewhere in markup and 0 outside markup, which matches
    // the argument ListTags expects.
    return MLRangeOf(h) == wmrCloseTag ? -1 : 1;
}

bool IsPhpNameKind(int kind)
{
    return kind == wtkPhpIdentifier || kind == wtkPhpFunction || kind == wtkPhpConst || kind == wtkPhpMethod;
}

bool IsPhpInsignificant(int kind)
{
    return kind == wtkPhpWhitespace || kind == wtkPhpComment || kind == wtkPhpDocComment
           || kind == wtkPhpDocCommentTag || kind == wtkEol;
}

bool IsIdentifierChar(QChar c)
{
    const char16_t u = c.unicode();
    // The same test as the beautifier's word characters: every code unit from 127 up joins an
    // identifier.
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 127;
}

QString ModifierWords(TCodeItemModifiers modifiers)
{
    QString words;
    // Each of the six modifier bits set adds its name and a trailing space. Bits 0 and 2 give
    // ModifierNames[0] + " " + ModifierNames[2] + " ".
    for (int bit = 0; bit < 6; ++bit)
        if (modifiers & (1u << bit))
            words += Latin(ModifierNames[bit]) + u' ';
    return words;
}

QString ItemName(const TCodeItem *item) { return QString::fromUtf8(item->Name, item->NameLen); }

QString OwnerClassName(const TCodeItem *item)
{
    // The owner is read as an interface container whose OwnerItem is the class. Without either,
    // the name is empty.
    const auto *owner = static_cast<const TCodeInterfaceContainer *>(item->Owner);
    return owner && owner->OwnerItem ? ItemName(owner->OwnerItem) : QString();
}

QString JoinNames(const QList<QByteArray> &names)
{
    QStringList list;
    for (const QByteArray &name : names)
        list.append(QString::fromUtf8(name));
    return list.join(QLatin1String(", "));
}

} // namespace

// CaretOffset counts back from the end of the inserted text. For "<? ; ?>", -4 steps back over "
// ?>" and ";", which leaves the caret before ";". For "<?php…?>", -6 steps back over "?>" and two
// line breaks, onto the middle blank line.
const TCodeHtmlTemplate CodeHtmlTemplates[7] = {
    {QStringLiteral("<?php\r\n\r\n\r\n\r\n?>"), -6},
    {QStringLiteral("<? ; ?>"), -4},
    {QStringLiteral("<?= ; ?>"), -4},
    {QStringLiteral("<script language=\"php\">\r\n\r\n\r\n\r\n</script>"), -13},
    {QStringLiteral("<script language=\"javascript\" type=\"text/javascript\">\r\n\r\n\r\n\r\n</script>"), -13},
    {QStringLiteral("<style type=\"text/css\">\r\n\r\n\r\n\r\n</style>"), -12},
    {QStringLiteral("<!--  -->"), -4},
};

bool IsEditorWordBreakChar(QChar c)
{
    const char16_t u = c.unicode();
    // A fixed set of code points below 181 breaks words. Every other character, including all
    // other non-ASCII ones, continues a word.
    return u <= 35 || (u >= 37 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 94) || u == 96
           || (u >= 123 && u <= 126) || u == 167 || u == 176 || u == 180;
}

void KeepWebLexCopy(std::unique_ptr<TWebLexBase> &copy, const TWebLexBase &like)
{
    // The copy is kept while its engine and class match. A matching copy gets fresh options only
    // when its option record differs; otherwise a new clone replaces it.
    if (!copy || copy->Engine() != like.Engine() || WebLexClassOf(*copy) != WebLexClassOf(like))
        copy = CloneWebLexHighlighter(like);
    else if (!(copy->OptionsBase().Record() == like.OptionsBase().Record()))
        CopyWebLexOptions(like, *copy);
}

// ---------------------------------------------------------------- base

TCodeInsight::TCodeInsight(TProviderKind kind) : ProviderKind(kind) {}

TCodeInsight::~TCodeInsight() = default;

void TCodeInsight::Clear()
{
    FFiltered.clear();
    SelectIndex = -1;
}

bool TCodeInsight::Prepare(TCodeEditor *editor, int trigger)
{
    // Clearing first means a failed Prepare leaves no stale filtered list or selection behind.
    Clear();
    FEditor = editor;
    const TWebLexBase *like = editor ? editor->WebHighlighter() : nullptr;
    // Completion needs a web highlighter with lines and an engine. Anything else throws
    // std::logic_error.
    if (!like || !editor->WebLines())
        throw std::logic_error("Editor.Highlighter is not TWebLexBase!");
    if (!like->Engine())
        throw std::logic_error("Highlighter.Engine must not be nil!");
    KeepWebLexCopy(FHighlighter, *like);
    // The base class shows a list only for the shortcut and timer triggers. Subclasses combine
    // this answer with their own.
    return trigger == CompletionTriggerShortcut || trigger == CompletionTriggerTimer;
}

TCodeInsight::TCaretToken TCodeInsight::ScanToCaret(int x, int y)
{
    TWebLexBase &h = *FHighlighter;
    TWebLexLineSource &lines = *FEditor->WebLines();
    TCaretToken token;
    // x and y are 1-based. A line outside the document gives a default token.
    if (y < 1 || y > lines.LineCount())
        return token;
    // Lexing starts from the range stored for the line's start, so strings and tags that span
    // lines are read correctly.
    h.SetRange(lines.LineStartRange(y - 1));
    FLine.assign(lines.LineText(y - 1));
    h.SetLine(FLine, y - 1);
    // Stops at the first token that ends at or after the 0-based caret column. On "ab cd" with x =
    // 3, the token "ab" ends at 2, which is not below 2, so "ab" is chosen.
    while (!h.GetEol() && h.GetTokenPos() + h.GetTokenLen() < x - 1)
        h.Next();
    token.Kind = h.GetTokenKind();
    token.Pos = h.GetTokenPos();
    token.Len = h.GetTokenLen();
    token.Text = FromView(h.GetToken());
    // A caret in column 1 counts as a line end with empty text, so nothing before the caret
    // becomes a prefix.
    if (token.Pos == 0 && x == 1) {
        token.Text.clear();
        token.Kind = wtkEol;
    }
    return token;
}

QChar TCodeInsight::NextNonBlank() const
{
    const TCodePosition caret = FEditor->Caret();
    const QString line = FEditor->LineText(caret.Line);
    // Starts at the character under the caret (1-based column, so index Column - 1). A null QChar
    // means only blanks follow.
    for (qsizetype i = caret.Column - 1; i < line.size(); ++i)
        if (line[i] != u' ' && line[i] != u'\t')
            return line[i];
    return {};
}

void TCodeInsight::InsertAtCaret(const QString &text)
{
    FEditor->ClearSelection();
    FEditor->ReplaceSelection(text);
}

void TCodeInsight::FilterAll()
{
    // Every item stays, in item order.
    FFiltered.resize(size_t(Count()));
    for (int i = 0; i < Count(); ++i)
        FFiltered[size_t(i)] = i;
}

void TCodeInsight::Filter(const QString &prefix)
{
    Prefix = prefix;
    FFiltered.clear();
    SelectIndex = -1;
    if (prefix.isEmpty()) {
        FilterAll();
        return;
    }
    // Items match when their first prefix.size() characters equal the prefix, ignoring case.
    const QString upper = prefix.toUpper();
    for (int i = 0; i < Count(); ++i) {
        const QString name = GetItemText(i);
        if (name.size() < prefix.size() || name.left(prefix.size()).toUpper() != upper)
            continue;
        // The first item exactly as long as the prefix is selected. Otherwise the first match is
        // selected. Prefix "di" over "dl", "div" and "dir" keeps "div" and "dir" and selects
        // "div".
        if (SelectIndex < 0 && name.size() == prefix.size())
            SelectIndex = int(FFiltered.size());
        FFiltered.push_back(i);
    }
    if (SelectIndex < 0 && !FFiltered.empty())
        SelectIndex = 0;
}

void TCodeInsight::Accept(int index)
{
    TCodePosition caret = FEditor->Caret();
    // Moves back over the typed prefix, never before column 1.
    caret.Column = std::max(1, caret.Column - int(Prefix.size()));
    FEditor->SetCaret(caret);
    const QString line = FEditor->LineText(caret.Line);
    int count = 0;
    // Extends the selection to the end of the word, so the rest of a word after the caret is
    // replaced too. "backgr|ound" with prefix "backgr" selects "background".
    while (caret.Column - 1 + count < line.size() && !IsWordBreakChar(line[caret.Column - 1 + count]))
        ++count;
    if (count > 0)
        FEditor->SelectFromCaret(count);
    // The replacement and its group break form one undo step.
    FEditor->BeginUndoBlock();
    FEditor->ReplaceSelection(GetFilteredItemText(index));
    FEditor->AddGroupBreak();
    FEditor->EndUndoBlock();
}

bool TCodeInsight::IsWordBreakChar(QChar c) { return IsEditorWordBreakChar(c); }

TCodeInsightCharAction TCodeInsight::ProcessChar(QChar &c) { return IsWordBreakChar(c) ? icaAccept : icaFilter; }

QString TCodeInsight::GetItemHint(int) const { return {}; }

TCodeCompletionImage TCodeInsight::GetItemImage(int) const { return cciDefault; }

// ---------------------------------------------------------------- word lists

void TCodeInsightWords::Clear()
{
    TCodeInsight::Clear();
    FItems.clear();
}

// index refers to FItems, not FFiltered. The item is an id into the name table given to SetList.
QString TCodeInsightWords::GetItemText(int index) const { return Latin(FNames[FItems[size_t(index)]]); }

void TCodeInsightWords::SetList(TCompletionMode mode, std::vector<int> ids, const char *const *names)
{
    CompletionMode = mode;
    FItems = std::move(ids);
    FNames = names;
}

// ---------------------------------------------------------------- markup

void TCodeInsightHtml::ListTags(int tagKind)
{
    // Kind 0, outside markup, leaves no list, so Prepare does not show one.
    if (tagKind == 0)
        return;
    std::vector<int> ids;
    for (int id = 0; id < MLTagCount; ++id) {
        const uint32_t flags = MLTagData[id];
        if (!MLTagDefined(id, FDialect) || (flags & MLTagFlagPI))
            continue;
        // Close tags leave out empty elements. Processing-instruction tags are left out in both
        // cases, and so are tags the dialect does not define.
        if (tagKind < 0 && (flags & MLTagFlagEmpty))
            continue;
        ids.push_back(id);
    }
    SetList(tagKind < 0 ? cmHtmlCloseTag : cmHtmlOpenTag, std::move(ids), MLTags);
}

void TCodeInsightHtml::ListAttributes(int tagId)
{
    std::vector<int> ids;
    // A negative tag id gives an empty list.
    if (tagId >= 0)
        for (int id = 0; id < MLAttrCount; ++id)
            if (MLAttrDefined(id, FDialect, tagId))
                ids.push_back(id);
    SetList(cmHtmlAttribute, std::move(ids), MLAttrs);
    // OwnerId is 0 when there is no tag, and the tag id plus one otherwise.
    OwnerId = tagId + 1;
}

void TCodeInsightHtml::ListEntities()
{
    std::vector<int> ids;
    // Each entity's data has one bit per dialect. Dialects from 9 up list no entities.
    if (FDialect < 9)
        for (int id = 0; id < MLEntityCount; ++id)
            if (MLEntityData[id] >> FDialect & 1u)
                ids.push_back(id);
    SetList(cmHtmlEntity, std::move(ids), MLEntities);
}

void TCodeInsightHtml::ListTemplates()
{
    std::vector<int> ids(std::size(CodeHtmlTemplates));
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = int(i);
    // There is no name table, because GetItemText reads templates directly.
    SetList(cmHtmlTemplate, std::move(ids), nullptr);
}

int TCodeInsightHtml::TagCloseStyle(int tagId) const
{
    // 1 for tags with content, written "<x></x>". For empty elements: -1 in case-insensitive
    // dialects, written "<br>", and 0 otherwise, written "<br />".
    if (!(MLTagData[tagId] & MLTagFlagEmpty))
        return 1;
    return IsCaseInsensitiveDialect(TWebLexMLDialect(FDialect)) ? -1 : 0;
}

bool TCodeInsightHtml::Prepare(TCodeEditor *editor, int trigger)
{
    bool result = TCodeInsight::Prepare(editor, trigger);
    FItems.clear();
    OwnerId = 0;
    TWebLexBase &h = *FHighlighter;
    FDialect = h.OptionsBase().MLDialect();
    const TCodePosition caret = editor->Caret();
    const TCaretToken t = ScanToCaret(caret.Column, caret.Line);
    const QString upTo = t.UpTo(caret.Column);
    const int kind = t.Kind;

    // Comments and attribute values get no completion.
    if (kind == wtkMLComment || kind == wtkMLTagKeyValue || kind == wtkMLTagKeyValueQuoted)
        return false;
    if (kind == wtkMLTag) {
        // A typed ">" that closes a tag shows nothing. Another tag token lists the tags of its
        // kind, unfiltered.
        if (trigger == '>') {
            // nothing
        } else if (t.Text != u">" && t.Text != u"/>") {
            ListTags(TagKindOf(h));
            Filter(QString());
        } else {
            // Right after ">" or "/>", templates are offered, and the list shows for any trigger.
            ListTemplates();
            Filter(QString());
            result = true;
        }
    } else if (kind == wtkMLTagName || kind == wtkMLTagNameUndef) {
        ListTags(TagKindOf(h));
        Filter(upTo);
    } else if (kind == wtkMLTagKey || kind == wtkMLTagKeyUndef) {
        ListAttributes(TagIdOf(h));
        Filter(upTo);
    } else if (MLRangeOf(h) != wmrText) {
        const int range = MLRangeOf(h);
        if (range == wmrTagKey || range == wmrTagKeyEq) {
            ListAttributes(TagIdOf(h));
            Filter(QString());
        }
    } else if (t.Text.startsWith(u'&')
               && !(t.Text.endsWith(u';') && t.Pos + t.Len == caret.Column - 1)) {
        if (trigger == '&' && (Options & CompletionOptionBit(ccoHtmlTriggerSpecialEntity)))
            result = true;
        ListEntities();
        Filter(upTo.mid(1));
    } else if (t.Text == u"<" || t.Text == u"</") {
        const bool closing = t.Text == u"</";
        // The "<" and "</" triggers show the list only when their option bits are set. The list is
        // built either way.
        if ((trigger == '<' && (Options & CompletionOptionBit(ccoHtmlTriggerTagOpen)))
            || (trigger == '/' && (Options & CompletionOptionBit(ccoHtmlTriggerTagClose))))
            result = true;
        ListTags(closing ? -1 : 1);
        Filter(QString());
    } else if (trigger == CompletionTriggerShortcut) {
        ListTemplates();
        Filter(QString());
        result = true;
    }
    // An empty list never shows, whatever the trigger decided.
    if (FItems.empty())
        return false;
    return result;
}

bool TCodeInsightHtml::IsWordBreakChar(QChar c)
{
    // In attribute mode, '-' and ':' continue a name, so hyphenated and prefixed attribute names
    // filter as one word.
    if (CompletionMode == cmHtmlAttribute && (c == u'-' || c == u':'))
        return false;
    return IsEditorWordBreakChar(c);
}

TCodeInsightCharAction TCodeInsightHtml::ProcessChar(QChar &c)
{
    TCodeInsightCharAction action = TCodeInsight::ProcessChar(c);
    switch (CompletionMode) {
    case cmHtmlEntity:
        // A null character drops the typed ';'. Accept adds a ';' itself when none follows.
        if (c == u';')
            c = QChar();
        break;
    case cmHtmlOpenTag:
        // '!', '/' or '?' typed before any prefix closes the list, as in "<!" or "</" or "<?". A
        // typed '/' or '>' is swallowed in open-tag mode.
        if (Prefix.isEmpty() && (c == u'!' || c == u'/' || c == u'?'))
            action = icaClose;
        if (c == u'/' || c == u'>')
            c = QChar();
        break;
    case cmHtmlCloseTag:
        if (c == u'>')
            c = QChar();
        break;
    case cmHtmlTemplate:
        // Any character typed over the template list closes it.
        action = icaClose;
        break;
    default:
        break;
    }
    return action;
}

void TCodeInsightHtml::Accept(int index)
{
    // One acceptance is undone in one step.
    FEditor->BeginUndoBlock();
    TCodeInsight::Accept(index);
    // FItems is indexed through the filtered position to find the chosen id.
    const int id = FItems[size_t(FilteredItem(index))];
    const QChar next = NextNonBlank();
    switch (CompletionMode) {
    case cmHtmlEntity:
        // Closing text is added only when the next non-blank character does not already supply it.
        if (next != u';')
            InsertAtCaret(QStringLiteral(";"));
        break;
    case cmHtmlOpenTag:
        switch (TagCloseStyle(id)) {
        case -1:
            if (next != u'>')
                InsertAtCaret(QStringLiteral(">"));
            break;
        case 0:
            if (next != u'/')
                InsertAtCaret(QStringLiteral(" />"));
            break;
        default:
            if (next != u'>') {
                // For "div", this inserts "></div>" and then moves the caret back by the length of
                // "</div>", which leaves it between the tags.
                const QString closing = QStringLiteral("</") + GetItemText(FilteredItem(index)) + u'>';
                InsertAtCaret(u'>' + closing);
                TCodePosition caret = FEditor->Caret();
                caret.Column -= int(closing.size());
                FEditor->SetCaret(caret);
            }
            break;
        }
        break;
    case cmHtmlCloseTag:
        if (next != u'>')
            InsertAtCaret(QStringLiteral(">"));
        break;
    case cmHtmlAttribute: {
        // Attributes always get an empty value, with the caret placed between the quotes.
        InsertAtCaret(QStringLiteral("=\"\""));
        TCodePosition caret = FEditor->Caret();
        --caret.Column;
        FEditor->SetCaret(caret);
        break;
    }
    case cmHtmlTemplate:
        // Moves the caret back from the template's end by its CaretOffset.
        FEditor->SetCaretIndex(FEditor->CaretIndex() + CodeHtmlTemplates[id].CaretOffset);
        break;
    default:
        break;
    }
    FEditor->EndUndoBlock();
}

QString TCodeInsightHtml::GetItemText(int index) const
{
    if (CompletionMode == cmHtmlTemplate)
        return CodeHtmlTemplates[FItems[size_t(index)]].Text;
    return TCodeInsightWords::GetItemText(index);
}

QString TCodeInsightHtml::GetItemHint(int index) const
{
    if (CompletionMode != cmHtmlOpenTag)
        return {};
    // Lists every attribute the dialect defines for the chosen tag, or "(none)".
    const int tagId = FItems[size_t(FilteredItem(index))];
    QStringList names;
    for (int id = 0; id < MLAttrCount; ++id)
        if (MLAttrDefined(id, FDialect, tagId))
            names.append(Latin(MLAttrs[id]));
    return QStringLiteral("Attributes: ")
           + (names.isEmpty() ? QStringLiteral("(none)") : names.join(QLatin1String(", ")));
}

QString TCodeInsightHtml::GetItemDisplay(int index) const
{
    const int item = FilteredItem(index);
    const QString name = GetItemText(item);
    switch (CompletionMode) {
    case cmHtmlEntity:
        // Display rows show the full text that Accept produces. Templates are shown with their
        // line breaks removed, so the first template reads "<?php?>".
        return u'&' + name + u';';
    case cmHtmlOpenTag:
        switch (TagCloseStyle(FItems[size_t(item)])) {
        case -1:
            return u'<' + name + u'>';
        case 0:
            return u'<' + name + QStringLiteral(" />");
        default:
            return u'<' + name + QStringLiteral("></") + name + u'>';
        }
    case cmHtmlCloseTag:
        return QStringLiteral("</") + name + u'>';
    case cmHtmlAttribute:
        return name + QStringLiteral(" = \"\"");
    case cmHtmlTemplate:
        return QString(name).remove(QLatin1String("\r\n"));
    default:
        return name;
    }
}

TCodeCompletionImage TCodeInsightHtml::GetItemImage(int) const
{
    switch (CompletionMode) {
    case cmHtmlEntity: return cciHtmlSpecialEntity;
    case cmHtmlOpenTag: return cciHtmlOpenTag;
    case cmHtmlCloseTag: return cciHtmlCloseTag;
    case cmHtmlAttribute: return cciHtmlAttribute;
    case cmHtmlTemplate: return cciHtmlTemplate;
    default: return cciDefault;
    }
}

bool TCodeInsightHtml::HasEndTag(QStringView name, unsigned dialect)
{
    const QByteArray bytes = name.toLatin1();
    // The name is converted to Latin-1 and looked up through the upper-case table, so case does
    // not matter. Unknown tags give false.
    const int id = MLTagLookup(bytes.constData(), size_t(bytes.size()), dialect, UpperCaseTable);
    return id >= 0 && !(MLTagData[id] & MLTagFlagEmpty);
}

bool TCodeInsightHtml::HasEndTag(QStringView name, const TWebLexBase &highlighter)
{
    return HasEndTag(name, highlighter.OptionsBase().MLDialect());
}

// ---------------------------------------------------------------- CSS

void TCodeInsightCss::ListTags()
{
    const unsigned dialect = FHighlighter->OptionsBase().MLDialect();
    std::vector<int> ids;
    for (int id = 0; id < MLTagCount; ++id)
        if (MLTagDefined(id, dialect) && !(MLTagData[id] & (MLTagFlagPI | MLTagFlagNonRendered)))
            ids.push_back(id);
    SetList(cmCssTag, std::move(ids), MLTags);
}

void TCodeInsightCss::ListProperties()
{
    std::vector<int> ids;
    for (int id = 0; id < CssPropCount; ++id)
        if (CssPropValid(id, FCssVersion))
            ids.push_back(id);
    SetList(cmCssProperty, std::move(ids), CssProps);
}

void TCodeInsightCss::ListValues(int propertyId)
{
    std::vector<int> ids;
    // An unknown property, with id -1, lists no values and sets OwnerId to 0.
    if (propertyId >= 0)
        for (int id = 0; id < CssValCount; ++id)
            if (CssValValidFor(id, propertyId, FCssVersion))
                ids.push_back(id);
    SetList(cmCssValue, std::move(ids), CssVals);
    OwnerId = propertyId + 1;
}

bool TCodeInsightCss::Prepare(TCodeEditor *editor, int trigger)
{
    const bool result = TCodeInsight::Prepare(editor, trigger);
    FItems.clear();
    OwnerId = 0;
    TWebLexBase &h = *FHighlighter;
    FCssVersion = h.OptionsBase().CssVersion();
    const TCodePosition caret = editor->Caret();
    const TCaretToken t = ScanToCaret(caret.Column, caret.Line);
    const QString upTo = t.UpTo(caret.Column);
    // On a selector, property or value token, the matching list is filtered by the text up to the
    // caret. Comments and quoted values get nothing.
    switch (t.Kind) {
    case wtkCssSelector:
    case wtkCssSelectorUndef:
        ListTags();
        Filter(upTo);
        break;
    case wtkCssComment:
    case wtkCssValString:
        return false;
    case wtkCssProp:
    case wtkCssPropUndef:
        ListProperties();
        Filter(upTo);
        break;
    case wtkCssVal:
    case wtkCssValUndef:
        ListValues(h.GetCssPropertyId());
        Filter(upTo);
        break;
    default:
        // Elsewhere, the highlighter's CSS range picks the list: 0 for tags, 4 for properties, 5
        // for values of the current property. Any other range leaves the list empty.
        switch (h.GetCssRange()) {
        case 0:
            ListTags();
            break;
        case 4:
            ListProperties();
            break;
        case 5:
            ListValues(h.GetCssPropertyId());
            break;
        default:
            break;
        }
        Filter(QString());
        break;
    }
    // Shows only when the base trigger test passed and the list has items.
    return !FItems.empty() && result;
}

bool TCodeInsightCss::IsWordBreakChar(QChar c)
{
    // '-' continues property and value names.
    if ((CompletionMode == cmCssProperty || CompletionMode == cmCssValue) && c == u'-')
        return false;
    return IsEditorWordBreakChar(c);
}

TCodeInsightCharAction TCodeInsightCss::ProcessChar(QChar &c)
{
    const TCodeInsightCharAction action = TCodeInsight::ProcessChar(c);
    // ':' and ';' are swallowed in property mode, because Accept inserts them itself.
    if (CompletionMode == cmCssProperty && (c == u':' || c == u';'))
        c = QChar();
    return action;
}

void TCodeInsightCss::Accept(int index)
{
    FEditor->BeginUndoBlock();
    TCodeInsight::Accept(index);
    if (CompletionMode == cmCssProperty) {
        const TCodePosition caret = FEditor->Caret();
        // The token after the caret, past one whitespace token.
        TWebLexBase &h = *FHighlighter;
        TWebLexLineSource &lines = *FEditor->WebLines();
        // Lexes the caret's line again after the replacement, to find the token at the caret,
        // stepping past at most one blank token.
        h.SetRange(lines.LineStartRange(caret.Line - 1));
        FLine.assign(lines.LineText(caret.Line - 1));
        h.SetLine(FLine, caret.Line - 1);
        while (!h.GetEol() && h.GetTokenPos() < caret.Column - 1)
            h.Next();
        if (!h.GetEol() && (h.GetTokenKind() == wtkCssWhitespace || h.GetTokenKind() == wtkMLWhitespace))
            h.Next();
        const bool colon = !h.GetEol() && h.GetToken() == u":";
        if (!colon) {
            // With no colon after the name, ": ;" is inserted and the caret goes back one place.
            // "color" becomes "color: ;" with the caret just before ";".
            InsertAtCaret(QStringLiteral(": ;"));
            FEditor->SetCaret({FEditor->Caret().Column - 1, caret.Line});
        } else {
            const QString line = FEditor->LineText(caret.Line);
            const qsizetype afterNext = caret.Column;   // 0-based index of the character after the next
            // Otherwise the caret moves past the colon, and past one more space if one follows.
            // "color|: red" leaves the caret before "red".
            const bool blank = afterNext < line.size() && line[afterNext] == u' ';
            FEditor->SetCaret({caret.Column + (blank ? 2 : 1), caret.Line});
        }
    }
    FEditor->EndUndoBlock();
}

QString TCodeInsightCss::GetItemDisplay(int index) const
{
    const QString name = GetItemText(FilteredItem(index));
    return CompletionMode == cmCssProperty ? name + u':' : name;
}

TCodeCompletionImage TCodeInsightCss::GetItemImage(int) const
{
    switch (CompletionMode) {
    case cmCssTag: return cciHtmlOpenTag;
    case cmCssProperty: return cciCssProperty;
    case cmCssValue: return cciCssPropertyValue;
    default: return cciDefault;
    }
}

// ---------------------------------------------------------------- PHP

bool TCodeInsightPhp::Prepare(TCodeEditor *editor, int trigger)
{
    const bool base = TCodeInsight::Prepare(editor, trigger);
    FItems.clear();
    const TCodePosition caret = editor->Caret();
    // A space trigger scans one column back, so the keyword before the space is found.
    const TCaretToken t = ScanToCaret(caret.Column - (trigger == ' ' ? 1 : 0), caret.Line);
    const int kind = t.Kind;
    // The timer never opens a list inside strings or comments.
    if (trigger == CompletionTriggerTimer
        && (kind == wtkPhpString || kind == wtkPhpStringSpecial || kind == wtkPhpComment
            || kind == wtkPhpDocComment || kind == wtkPhpDocCommentTag))
        return false;
    if (trigger == CompletionTriggerShortcut || trigger == CompletionTriggerTimer)
        return base;
    if (trigger != ' ') {
        // Each character trigger shows the list only when its option bit is set: '$' on a "$" or
        // "$$" token, '>' completing "->", ':' completing "::".
        if ((kind == wtkPhpKeyword || kind == wtkPhpError) && (t.Text == u"$" || t.Text == u"$$"))
            return trigger == '$' && (Options & CompletionOptionBit(ccoPhpTriggerVariable));
        if (kind == wtkPhpSymbol) {
            if (t.Text == u"->" && trigger == '>')
                return Options & CompletionOptionBit(ccoPhpTriggerObjectMethod);
            if (t.Text == u"::" && trigger == ':')
                return Options & CompletionOptionBit(ccoPhpTriggerClassMethod);
        }
        return false;
    }
    // A space shows the list only after extends, global, implements, instanceof or new, and only
    // with automatic triggering on.
    if (!(Options & CompletionOptionBit(ccoAutoTrigger)) || kind != wtkPhpKeyword)
        return false;
    const int id = FHighlighter->GetPhpKeywordId();
    return id == PhpKw_extends || id == PhpKw_global || id == PhpKw_implements || id == PhpKw_instanceof
           || id == PhpKw_new;
}

void TCodeInsightPhp::Clear()
{
    TCodeInsight::Clear();
    FItems.clear();
}

TCodeCompletionContext TCodeInsightPhp::GetCompletionContext()
{
    TCodeCompletionContext context;
    if (!FEditor || !FHighlighter)
        return context;
    TWebLexBase &h = *FHighlighter;
    TWebLexLineSource &lines = *FEditor->WebLines();
    const TCodePosition caret = FEditor->Caret();
    // The caret line is clamped to the line count. An empty document gives an empty context.
    const int caretLine = std::min(caret.Line, lines.LineCount());
    if (caretLine < 1)
        return context;

    struct Token {
        QString Text;
        int Kind;
        bool VariableSign;
    };
    std::vector<Token> tokens;   // significant tokens up to the caret token
    bool caretSignificant = false;
    TCaretToken caretToken;
    // Lexes at most 20 lines before the caret, starting from the stored range of the first of
    // them.
    const int first = std::max(1, caretLine - 20);
    h.SetRange(lines.LineStartRange(first - 1));
    for (int y = first; y <= caretLine; ++y) {
        FLine.assign(lines.LineText(y - 1));
        h.SetLine(FLine, y - 1);   // resumes from the end of the line before
        for (; !h.GetEol(); h.Next()) {
            const int kind = h.GetTokenKind();
            // The caret token is the first token on the caret line that ends at or after the
            // 0-based caret column.
            const bool holdsCaret = y == caretLine && h.GetTokenPos() + h.GetTokenLen() >= caret.Column - 1;
            if (holdsCaret) {
                caretToken = {FromView(h.GetToken()), kind, h.GetTokenPos(), h.GetTokenLen()};
                if (h.GetTokenPos() == 0 && caret.Column == 1) {
                    caretToken.Text.clear();
                    caretToken.Kind = wtkEol;
                }
            }
            // Only significant tokens are kept. A caret token in column 1, which counts as a line
            // end, is left out.
            if (!IsPhpInsignificant(kind) && !(holdsCaret && caretToken.Kind == wtkEol))
                tokens.push_back({FromView(h.GetToken()), kind, kind == wtkPhpKeyword && h.GetPhpKeywordId() == -2});
            if (holdsCaret) {
                caretSignificant = !IsPhpInsignificant(caretToken.Kind);
                break;
            }
        }
        // A caret past the line's last token counts as a line end there and is not significant.
        if (y == caretLine && h.GetEol()) {
            caretToken = {QString(), wtkEol, h.GetTokenPos(), 0};
            caretSignificant = false;
        }
    }

    // The chain: a walk over the significant tokens to the caret's.
    const int n = int(tokens.size());
    // caretIndex is the caret token's index when it was kept. Otherwise it is n, one past the last
    // kept token.
    const int caretIndex = caretSignificant ? n - 1 : n;
    auto isName = [&](int i, bool keywords) {
        const int k = tokens[size_t(i)].Kind;
        // Keywords count as names only after an access symbol, since member names may lex as
        // keywords. Tokens flagged VariableSign never count.
        return IsPhpNameKind(k) || (keywords && k == wtkPhpKeyword && !tokens[size_t(i)].VariableSign);
    };
    // "static::" names a class like "self::" does.
    auto isStatic = [&](int i) {
        return tokens[size_t(i)].Kind == wtkPhpKeyword && tokens[size_t(i)].Text.compare(u"static", Qt::CaseInsensitive) == 0;
    };
    int i = 0;
    while (i < caretIndex) {
        context.Chain.clear();
        int start = -1;
        // A name or "static" starts a "::" chain. A VariableSign token followed by a variable
        // starts a "->" chain at the variable.
        if (isName(i, false) || isStatic(i)) {
            context.AccessSymbol = QStringLiteral("::");
            start = i;
        } else if (tokens[size_t(i)].VariableSign && i + 1 < n && tokens[size_t(i) + 1].Kind == wtkPhpVariable) {
            context.AccessSymbol = QStringLiteral("->");
            start = i + 1;
        } else {
            ++i;
            continue;
        }
        // If the start token itself is at the caret, the name is being typed and there is no
        // chain.
        if (start >= caretIndex)
            break;   // the name itself is being typed
        context.Chain.append(tokens[size_t(start)].Text);
        int j = start + 1;
        bool done = false;
        // Walks name, symbol, name, and so on. For the tokens sign, variable "a", "->", name "b",
        // "->" and caret token "c", the chain becomes [a, b] with "->".
        for (;;) {
            if (j >= caretIndex) {
                // Reached right after a name: only the access symbol itself keeps the chain.
                if (!(j < n && tokens[size_t(j)].Text == context.AccessSymbol))
                    context.Chain.clear();
                done = true;
                break;
            }
            // A broken chain is dropped and the scan restarts after the breaking token. Only a
            // chain that reaches the caret is returned.
            if (tokens[size_t(j)].Text != context.AccessSymbol) {
                context.Chain.clear();
                i = j + 1;
                break;
            }
            ++j;
            if (j >= caretIndex) {
                done = true;   // a member name is being typed
                break;
            }
            if (!isName(j, true)) {
                context.Chain.clear();
                i = j + 1;
                break;
            }
            context.Chain.append(tokens[size_t(j)].Text);
            ++j;
        }
        if (done)
            break;
    }
    if (context.Chain.isEmpty())
        context.AccessSymbol.clear();
    // Accept reads StaticAccess to decide whether variables need "$".
    StaticAccess = context.AccessSymbol == u"::";

    // The prefix, from the caret token.
    const QString &s = caretToken.Text;
    const QString upTo = caretToken.UpTo(caret.Column);
    // Blanks, symbols, numbers and line ends give no prefix. A variable's prefix gets a leading
    // "$".
    switch (caretToken.Kind) {
    case wtkPhpWhitespace:
    case wtkPhpSymbol:
    case wtkPhpNumber:
    case wtkEol:
        break;
    case wtkPhpVariable:
        context.Prefix = u'$' + upTo;
        break;
    case wtkPhpString:
    case wtkPhpStringSpecial:
    case wtkPhpComment:
    case wtkPhpDocComment:
    case wtkPhpDocCommentTag: {
        const QString line = FEditor->LineText(caret.Line);
        // Inside strings and comments, the prefix is the run of identifier characters left of the
        // caret, taken from the line text, with "$" added when one comes before it. A comment
        // ending "see $fo" gives "$fo".
        qsizetype from = std::min<qsizetype>(caret.Column - 1, line.size());
        const qsizetype end = from;
        while (from > 0 && IsIdentifierChar(line[from - 1]))
            --from;
        context.Prefix = line.mid(from, end - from);
        if (from > 0 && line[from - 1] == u'$')
            context.Prefix.prepend(u'$');
        break;
    }
    case wtkPhpError:
        if (s == u"$" || s == u"$$")
            context.Prefix = upTo;
        break;
    default:
        context.Prefix = upTo;
        break;
    }
    return context;
}

void TCodeInsightPhp::Filter(const QString &prefix)
{
    Prefix = prefix;
    AcceptedByParen = false;
    FFiltered.clear();
    SelectIndex = -1;
    if (prefix.isEmpty()) {
        FilterAll();
        return;
    }
    // A leading "$" or "$$" limits the list to parameters and variables and is removed before
    // matching. Without it, variables are hidden only in cmPhp mode.
    QString bare = prefix;
    bool variables = false;
    if (bare.startsWith(u'$')) {
        variables = true;
        bare.remove(0, bare.startsWith(QLatin1String("$$")) ? 2 : 1);
    }
    // Matching upper-cases ASCII only and compares UTF-8 bytes of the item names.
    const std::string upper = UpperUtf8(bare);
    for (int i = 0; i < Count(); ++i) {
        const TCodeItem *item = FItems[size_t(i)];
        const bool isVariable = item->Kind == cikParameter || item->Kind == cikVariable;
        if (variables ? !isVariable : (isVariable && CompletionMode == cmPhp))
            continue;
        const std::string_view name = item->NameView();
        if (!StartsWithUpper(name, upper))
            continue;
        if (SelectIndex < 0 && name.size() == upper.size())
            SelectIndex = int(FFiltered.size());
        FFiltered.push_back(i);
    }
    // Unlike the base class, the first match is selected by default only when
    // ccoSelectFirstIfNoMatch is set.
    if (SelectIndex < 0 && !FFiltered.empty() && (Options & CompletionOptionBit(ccoSelectFirstIfNoMatch)))
        SelectIndex = 0;
}

bool TCodeInsightPhp::IsWordBreakChar(QChar c)
{
    // This call also records whether '(' was the character typed. Accept reads that record.
    AcceptedByParen = c == u'(';
    // '$' continues the word only while the prefix is empty or just "$".
    if (c == u'$' && (Prefix.isEmpty() || Prefix == u"$"))
        return false;
    // Breaks are judged on the low 8 bits of the code unit alone.
    const uint8_t b = uint8_t(c.unicode() & 0xFF);
    return b <= 47 || (b >= 58 && b <= 64) || (b >= 91 && b <= 94) || b == 96 || (b >= 123 && b <= 126);
}

void TCodeInsightPhp::Accept(int index)
{
    // AcceptedByParen is copied first, because the IsWordBreakChar calls below overwrite it.
    const bool byParen = AcceptedByParen;
    const TCodeItem *item = FilteredItemPtr(index);
    FEditor->BeginUndoBlock();
    TCodePosition caret = FEditor->Caret();
    caret.Column = std::max(1, caret.Column - int(Prefix.size()));
    FEditor->SetCaret(caret);
    const QString rest = FEditor->LineText(caret.Line).mid(caret.Column - 1);

    QString text = ItemName(item);
    int replaced = 0;
    const bool isVariable = item->Kind == cikParameter || item->Kind == cikVariable;
    // Variables get a "$" in plain PHP mode and after "::". Up to two "$" already present after
    // the caret are reused and replaced, so "$$x" gives "$$" before the name; otherwise one "$" is
    // added.
    if (isVariable && (CompletionMode == cmPhp || StaticAccess)) {
        while (replaced < 2 && replaced < rest.size() && rest[replaced] == u'$')
            ++replaced;
        text.prepend(replaced > 0 ? rest.left(replaced) : QStringLiteral("$"));
    }
    // Extends the replaced range over the rest of the word after the caret.
    while (replaced < rest.size() && !IsWordBreakChar(rest[replaced]))
        ++replaced;
    if (replaced > 0)
        FEditor->SelectFromCaret(replaced);

    bool parens = false;
    // Functions accepted by any character but '(' get parentheses. With nothing after the word, or
    // tab, space, ')', ',', ';', '[', ']' or '}', "()" is added with the caret between the
    // parentheses. Before another character only "(" is added, and none when "(" already follows.
    if (item->Kind == cikFunction && !byParen) {
        const QChar after = replaced < rest.size() ? rest[replaced] : QChar();
        static const QString closing = QStringLiteral("\t ),;[]}");
        if (after.isNull() || closing.contains(after)) {
            text += QStringLiteral("()");
            parens = true;
        } else if (after != u'(') {
            text += u'(';
        }
    }
    FEditor->ReplaceSelection(text);
    if (parens) {
        TCodePosition end = FEditor->Caret();
        --end.Column;
        FEditor->SetCaret(end);
    }
    FEditor->AddGroupBreak();
    FEditor->EndUndoBlock();
}

void TCodeInsightPhp::SortItems()
{
    // Orders names by upper-cased ASCII bytes taken as unsigned. When one name starts the other,
    // the shorter comes first, so "ab" sorts before "Abc".
    std::sort(FItems.begin(), FItems.end(), [](const TCodeItem *a, const TCodeItem *b) {
        const std::string_view x = a->NameView(), y = b->NameView();
        const size_t n = std::min(x.size(), y.size());
        for (size_t i = 0; i < n; ++i) {
            const char p = UpperAscii(x[i]), q = UpperAscii(y[i]);
            if (p != q)
                return uint8_t(p) < uint8_t(q);
        }
        return x.size() < y.size();
    });
}

// index refers to FItems, unlike the filtered index that the hint and display take.
QString TCodeInsightPhp::GetItemText(int index) const { return ItemName(FItems[size_t(index)]); }

QString TCodeInsightPhp::GetItemHint(int index) const
{
    const TCodeItem *item = FilteredItemPtr(index);
    QString doc = item->DocComment ? ItemName(item->DocComment) : QString();
    // Functions, variables and constants that have an owner are members. Their hint starts with a
    // line naming the owner class before the doc comment.
    const bool member = (item->Kind == cikFunction || item->Kind == cikVariable || item->Kind == cikConstant)
                        && item->Owner;
    if (!member)
        return doc;
    const QString owner = OwnerClassName(item);
    if (item->Kind == cikFunction)
        return QStringLiteral("Method of ") + owner + QStringLiteral(" class.\n") + doc;
    return QStringLiteral("Field of ") + owner + QStringLiteral(" class.\n") + doc;
}

QString TCodeInsightPhp::GetItemDisplay(int index) const
{
    const TCodeItem *item = FilteredItemPtr(index);
    const QString name = ItemName(item);
    switch (item->Kind) {
    case cikFunction: {
        // A member function row starts with its modifier words. Parameters are added only with
        // ccoPhpShowFunctionParameters set: optional ones in brackets, defaults after " = ", for
        // example "a, [b = 1]".
        QString row = item->Owner ? ModifierWords(item->Modifiers) + QStringLiteral("function ") + Esc + Esc
                                  : QStringLiteral("function ") + Esc;
        if (item->ByRef)
            row += u'&';
        row += name;
        if (Options & CompletionOptionBit(ccoPhpShowFunctionParameters)) {
            QStringList params;
            for (const TCodeItem *p = item->FirstParam; p; p = p->Next) {
                QString piece = (p->ByRef ? QStringLiteral("&") : QString()) + ItemName(p);
                if (p->DefaultValue)
                    piece += QStringLiteral(" = ") + ItemName(p->DefaultValue);
                params.append(p->Optional ? u'[' + piece + u']' : piece);
            }
            row += u'(' + params.join(QLatin1String(", ")) + u')';
        }
        return row;
    }
    case cikParameter:
    case cikVariable:
        if (item->Kind == cikVariable && item->Owner)
            return ModifierWords(item->Modifiers) + QStringLiteral("var") + Esc + Esc + u'$' + name;
        return QStringLiteral("var ") + Esc + u'$' + name;
    case cikConstant:
        if (item->Owner)
            return ModifierWords(item->Modifiers) + QStringLiteral("const ") + Esc + Esc + name;
        return QStringLiteral("const ") + Esc + name;
    case cikInterface: {
        QString row = QStringLiteral("interface ") + Esc + name;
        if (item->Members && !item->Members->Extends.isEmpty())
            row += QStringLiteral(" extends ") + JoinNames(item->Members->Extends);
        return row;
    }
    case cikClass: {
        const auto *members = static_cast<const TCodeClassContainer *>(item->Members);
        QString row;
        // Class modifier 1 is shown as "abstract" and 2 as "final". The parent follows "extends",
        // and the implemented interfaces follow "implements".
        if (members && members->ClassModifier == 1)
            row = QStringLiteral("abstract ");
        else if (members && members->ClassModifier == 2)
            row = QStringLiteral("final ");
        row += QStringLiteral("class ") + Esc + name;
        if (members && !members->ParentName.isEmpty())
            row += QStringLiteral(" extends ") + QString::fromUtf8(members->ParentName);
        if (members && !members->Extends.isEmpty())
            row += QStringLiteral(" implements ") + JoinNames(members->Extends);
        return row;
    }
    case cikKeyword:
        return QStringLiteral("keyword ") + Esc + name;
    default:
        return name;
    }
}

TCodeCompletionImage TCodeInsightPhp::GetItemImage(int index) const
{
    // Parameters, like any kind not listed, get the default image.
    switch (FilteredItemPtr(index)->Kind) {
    case cikFunction: return cciPhpFunction;
    case cikVariable: return cciPhpVariable;
    case cikConstant: return cciPhpConstant;
    case cikInterface: return cciPhpInterface;
    case cikClass: return cciPhpClass;
    case cikKeyword: return cciPhpKeyword;
    default: return cciDefault;
    }
}
