/*
 * Builds and owns the highlighting attributes of a web-language lexer and maps token kinds onto
 * them. The engine constructor creates one attribute per id with default colours and styles,
 * storing each both in a case-insensitively sorted owning list and in an id-indexed array of raw
 * pointers. It then records those values as defaults and routes every attribute change, and every
 * options change, to DefHighlightChange, which asks each registered highlighter to refresh.
 * Highlighters register through AddNotifyHighlighter and are detached when the engine is
 * destroyed. A separate process-wide, append-only table gives PHP heredoc terminator words small
 * ids that readers look up without a lock.
 */
#include "lexer/webLexEngine.h"

#include "lexer/webLexHighlighter.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace kx::lexer {

namespace {

// Folds ASCII a–z to upper case and compares byte by byte, returning -1, 0 or 1. When one string
// is a prefix of the other after folding, the shorter sorts first: "ml" against "ML: Tag" gives
// -1.
int compareNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The unsigned cast makes bytes of 0x80 and above compare as 128..255 rather than as
        // negative values.
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'a' && ca <= 'z')
            ca -= 32;
        if (cb >= 'a' && cb <= 'z')
            cb -= 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Published entries are never written again, so readers need no lock: the
// release store of the count makes every entry below it visible.
struct HereDocTable {
    // The capacity equals the unknown-id sentinel, so every stored id is below it and can never be
    // mistaken for the sentinel.
    static constexpr uint32_t kCapacity = TWebLexEngine::HereDocUnknownId;
    std::array<std::string, kCapacity> names;
    // Number of filled slots. It only grows and is written only under writeLock.
    std::atomic<uint32_t> published{0};
    std::mutex writeLock;
};

// Never destroyed: a thread still lexing while the process exits must not
// find the ids of its range words gone.
HereDocTable& hereDocTable()
{
    // Function-local static initialisation is thread-safe, so concurrent first callers all get the
    // same table.
    static HereDocTable* table = new HereDocTable;
    return *table;
}

using A = TWebLexAttrId;
// Entry i is the attribute for token kind i, so the order must follow the token kind enumeration.
// CssRulesetWhitespace has no entry because KindAttrId picks it separately.
constexpr A kKindAttr[TWebLexTokenKindCount - 1] = {
    A::MLWhitespace, A::MLText, A::MLEscape, A::MLComment, A::MLSymbol, A::MLTag, A::MLTagName,
    A::MLTagNameUndef, A::MLTagKey, A::MLTagKeyUndef, A::MLTagKeyValue, A::MLTagKeyValueQuoted, A::MLError,
    A::CssWhitespace, A::CssSelector, A::CssSelectorUndef, A::CssSelectorClass, A::CssSelectorId,
    A::CssSpecial, A::CssComment, A::CssProp, A::CssPropUndef, A::CssVal, A::CssValUndef,
    A::CssValString, A::CssValNumber, A::CssSymbol, A::CssError,
    A::EsWhitespace, A::EsIdentifier, A::EsKey, A::EsString, A::EsComment, A::EsSymbol, A::EsNumber, A::EsError,
    A::PhpWhitespace, A::PhpCliInlineText, A::PhpIdentifier, A::PhpKey, A::PhpFunction, A::PhpVariable,
    A::PhpConst, A::PhpString, A::PhpStringSpecial, A::PhpComment, A::PhpMethod, A::PhpDocComment,
    A::PhpDocCommentTag, A::PhpSymbol, A::PhpNumber, A::PhpError,
};

}  // namespace

// ---- TWebLexAttribute ----

TWebLexAttribute::TWebLexAttribute(std::string name, std::string propertyName)
    : m_name(std::move(name)), m_propertyName(std::move(propertyName))
{
}

// Each setter notifies only when the value actually differs, so assigning the same colour again
// causes no highlighter refresh.
void TWebLexAttribute::SetForeground(TWebLexColor c)
{
    if (c == m_fg)
        return;
    m_fg = c;
    changed();
}

void TWebLexAttribute::SetBackground(TWebLexColor c)
{
    if (c == m_bg)
        return;
    m_bg = c;
    changed();
}

void TWebLexAttribute::SetStyle(uint8_t s)
{
    if (s == m_style)
        return;
    m_style = s;
    changed();
}

// Snapshots the current colours and style as the defaults. SetAttributesOnChange calls it, so the
// defaults are whatever the constructor assigned.
void TWebLexAttribute::RecordDefaults()
{
    m_defFg = m_fg;
    m_defBg = m_bg;
    m_defStyle = m_style;
}

// With no handler installed this does nothing. That is why the constructor's colour setup, which
// runs before SetAttributesOnChange, notifies nobody.
void TWebLexAttribute::changed()
{
    if (m_onChange)
        m_onChange();
}

// ---- TWebLexEngine ----

TWebLexEngine::TWebLexEngine()
{
    // The options object writes into m_record, and its changes also lead to a refresh of every
    // highlighter.
    m_options = std::make_unique<TWebLexEngineOptions>(&m_record);
    m_options->SetChangeCallback([this] { DefHighlightChange(); });

    using C = TWebLexColor;
    const C black = C::rgb(0, 0, 0), navy = C::rgb(0, 0, 128), blue = C::rgb(0, 0, 255);
    const C red = C::rgb(255, 0, 0), magenta = C::rgb(255, 0, 255), green = C::rgb(0, 128, 0);
    const C grey = C::rgb(160, 160, 164), teal = C::rgb(0, 128, 128);
    // The style argument defaults to 0, so calling fg always overwrites any style set earlier.
    auto fg = [](TWebLexAttribute& a, C c, uint8_t style = 0) { a.SetForeground(c); a.SetStyle(style); };

    // Attributes given no colour here keep whatever values TWebLexAttribute starts with.
    addDefault(A::MLWhitespace, "ML: Whitespace", "MLWhitespaceAttri");
    fg(addDefault(A::MLComment, "ML: Comment", "MLCommentAttri"), grey);
    addDefault(A::MLText, "ML: Text", "MLTextAttri");
    fg(addDefault(A::MLEscape, "ML: Escaped amps", "MLEscapeAttri"), teal);
    fg(addDefault(A::MLSymbol, "ML: Symbol", "MLSymbolAttri"), black);
    fg(addDefault(A::MLTag, "ML: Tag", "MLTagAttri"), navy);
    fg(addDefault(A::MLTagName, "ML: Tag name", "MLTagNameAttri"), blue);
    fg(addDefault(A::MLTagNameUndef, "ML: Undefined tag name", "MLTagNameUndefAttri"), blue, fsUnderline);
    fg(addDefault(A::MLTagKey, "ML: Key", "MLTagKeyAttri"), red);
    fg(addDefault(A::MLTagKeyUndef, "ML: Undefined key", "MLTagKeyUndefAttri"), red, fsUnderline);
    fg(addDefault(A::MLTagKeyValue, "ML: Value", "MLTagKeyValueAttri"), magenta);
    fg(addDefault(A::MLTagKeyValueQuoted, "ML: Quoted value", "MLTagKeyValueQuotedAttri"), magenta);
    fg(addDefault(A::MLError, "ML: Error", "MLErrorAttri"), red, fsBold | fsUnderline);

    addDefault(A::CssWhitespace, "Css: Whitespace", "CssWhitespaceAttri").SetBackground(C::rgb(255, 255, 240));
    addDefault(A::CssRulesetWhitespace, "Css: Ruleset whitespace", "CssRulesetWhitespaceAttri")
        .SetBackground(C::system(C::Kind::SystemTooltipBackground));
    fg(addDefault(A::CssSelector, "Css: Selector", "CssSelectorAttri"), blue, fsBold);
    fg(addDefault(A::CssSelectorUndef, "Css: Undefined selector", "CssSelectorUndefAttri"), blue, fsBold | fsUnderline);
    fg(addDefault(A::CssSelectorClass, "Css: Class selector", "CssSelectorClassAttri"), C::rgb(0, 128, 192), fsBold);
    fg(addDefault(A::CssSelectorId, "Css: Id selector", "CssSelectorIdAttri"), green, fsBold);
    fg(addDefault(A::CssSpecial, "Css: Special", "CssSpecialAttri"), navy);
    fg(addDefault(A::CssComment, "Css: Comment", "CssCommentAttri"), grey, fsItalic);
    fg(addDefault(A::CssProp, "Css: Property", "CssPropAttri"), blue);
    fg(addDefault(A::CssPropUndef, "Css: Undefined property", "CssPropUndefAttri"), blue, fsUnderline);
    fg(addDefault(A::CssVal, "Css: Value", "CssValAttri"), red);
    fg(addDefault(A::CssValUndef, "Css: Undefined value", "CssValUndefAttri"), red, fsUnderline);
    fg(addDefault(A::CssValString, "Css: String value", "CssValStringAttri"), magenta);
    fg(addDefault(A::CssValNumber, "Css: Number value", "CssValNumberAttri"), green);
    fg(addDefault(A::CssSymbol, "Css: Symbol", "CssSymbolAttri"), black);
    fg(addDefault(A::CssError, "Css: Error", "CssErrorAttri"), red, fsBold | fsUnderline);

    addDefault(A::EsWhitespace, "Es: Whitespace", "EsWhitespaceAttri").SetBackground(C::rgb(240, 240, 255));
    fg(addDefault(A::EsIdentifier, "Es: Identifier", "EsIdentifierAttri"), blue);
    addDefault(A::EsKey, "Es: Key", "EsKeyAttri").SetStyle(fsBold);
    fg(addDefault(A::EsComment, "Es: Comment", "EsCommentAttri"), green);
    fg(addDefault(A::EsString, "Es: String", "EsStringAttri"), red);
    fg(addDefault(A::EsNumber, "Es: Number", "EsNumberAttri"), magenta);
    addDefault(A::EsSymbol, "Es: Symbol", "EsSymbolAttri");
    fg(addDefault(A::EsError, "Es: Error", "EsErrorAttri"), red, fsBold | fsUnderline);

    addDefault(A::PhpWhitespace, "PHP: Whitespace", "PhpWhitespaceAttri").SetBackground(C::rgb(245, 245, 245));
    addDefault(A::PhpCliInlineText, "PHP: Inline text", "PhpCliInlineTextAttri");
    fg(addDefault(A::PhpIdentifier, "PHP: Identifier", "PhpIdentifierAttri"), C::rgb(128, 0, 0));
    fg(addDefault(A::PhpKey, "PHP: Keyword", "PhpKeyAttri"), blue);
    fg(addDefault(A::PhpFunction, "PHP: Function", "PhpFunctionAttri"), red);
    fg(addDefault(A::PhpVariable, "PHP: Variable", "PhpVariableAttri"), teal);
    fg(addDefault(A::PhpConst, "PHP: Constant", "PhpConstAttri"), C::rgb(255, 128, 0));
    fg(addDefault(A::PhpMethod, "PHP: Method", "PhpMethodAttri"), C::rgb(0, 128, 255));
    fg(addDefault(A::PhpString, "PHP: String", "PhpStringAttri"), magenta);
    {
        auto& a = addDefault(A::PhpStringSpecial, "PHP: String special", "PhpStringSpecialAttri");
        a.SetForeground(magenta);
        a.SetBackground(C::rgb(234, 234, 234));
    }
    fg(addDefault(A::PhpComment, "PHP: Comment", "PhpCommentAttri"), green, fsItalic);
    fg(addDefault(A::PhpDocComment, "PHP: DocComment", "PhpDocCommentAttri"), green, fsBold | fsItalic);
    fg(addDefault(A::PhpDocCommentTag, "PHP: DocComment Tag", "PhpDocCommentTagAttri"), blue, fsBold | fsItalic);
    addDefault(A::PhpSymbol, "PHP: Symbol", "PhpSymbolAttri");
    fg(addDefault(A::PhpNumber, "PHP: Number", "PhpNumberAttri"), C::rgb(128, 0, 128));
    fg(addDefault(A::PhpError, "PHP: Error", "PhpErrorAttri"), red, fsBold | fsUnderline);

    addDefault(A::Inactive, "Global: Inactive", "InactiveAttri")
        .SetForeground(C::system(C::Kind::SystemInactiveCaptionText));

    // This runs last so the setter calls above notify no one and RecordDefaults captures the
    // colours just assigned.
    SetAttributesOnChange([this] { DefHighlightChange(); });
}

// The loop ends only if SetEngine(nullptr) takes the highlighter off m_highlighters, for example
// through RemoveNotifyHighlighter.
TWebLexEngine::~TWebLexEngine()
{
    // Detach last first; a detached highlighter lexes every line as one end-of-line token.
    while (!m_highlighters.empty())
        m_highlighters.back()->SetEngine(nullptr);
}

// Keeps a non-owning pointer in m_attrs while m_sorted owns the object, so m_attrs stays valid
// only while m_sorted holds that attribute.
TWebLexAttribute& TWebLexEngine::addDefault(TWebLexAttrId id, const char* name, const char* property)
{
    auto attr = std::make_unique<TWebLexAttribute>(name, property);
    TWebLexAttribute* raw = attr.get();
    AddAttribute(std::move(attr));
    m_attrs[static_cast<size_t>(id)] = raw;
    return *raw;
}

// Binary-searches the insertion point by case-insensitive name. A name equal ignoring case is
// rejected: adding "css: comment" when "Css: Comment" exists returns false and the new attribute
// is destroyed.
bool TWebLexEngine::AddAttribute(std::unique_ptr<TWebLexAttribute> attr)
{
    auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), attr->Name(),
                               [](const std::unique_ptr<TWebLexAttribute>& a, const std::string& n) {
                                   return compareNoCase(a->Name(), n) < 0;
                               });
    if (it != m_sorted.end() && compareNoCase((*it)->Name(), attr->Name()) == 0)
        return false;
    m_sorted.insert(it, std::move(attr));
    return true;
}

// The index follows the case-insensitive name order, not TWebLexAttrId.
TWebLexAttribute* TWebLexEngine::AttributeAt(int index) const
{
    if (index < 0 || index >= AttributeCount())
        return nullptr;
    return m_sorted[static_cast<size_t>(index)].get();
}

// Linear case-insensitive scan; returns null when no name matches.
TWebLexAttribute* TWebLexEngine::FindAttribute(std::string_view name) const
{
    for (const auto& a : m_sorted)
        if (compareNoCase(a->Name(), name) == 0)
            return a.get();
    return nullptr;
}

// CSS whitespace inside a ruleset gets its own attribute; every other kind goes through the table.
// There is no bounds check, so the kind must be below wtkEol.
TWebLexAttrId TWebLexEngine::KindAttrId(TWebLexTokenKind kind, bool cssRulesetWhitespace)
{
    if (kind == wtkCssWhitespace && cssRulesetWhitespace)
        return A::CssRulesetWhitespace;
    return kKindAttr[kind];
}

TWebLexAttribute* TWebLexEngine::KindAttribute(TWebLexTokenKind kind, bool cssRulesetWhitespace) const
{
    // wtkEol and any later kind have no attribute, which also keeps KindAttrId inside kKindAttr.
    if (kind >= wtkEol)
        return nullptr;
    return m_attrs[static_cast<size_t>(KindAttrId(kind, cssRulesetWhitespace))];
}

// Duplicates are ignored, so a highlighter receives one UpdateOptions per change.
void TWebLexEngine::AddNotifyHighlighter(TWebLexBase* h)
{
    if (std::find(m_highlighters.begin(), m_highlighters.end(), h) == m_highlighters.end())
        m_highlighters.push_back(h);
}

void TWebLexEngine::RemoveNotifyHighlighter(TWebLexBase* h)
{
    m_highlighters.erase(std::remove(m_highlighters.begin(), m_highlighters.end(), h), m_highlighters.end());
}

// Checking membership in the live list skips any highlighter that an earlier handler removed
// during the same pass.
void TWebLexEngine::DefHighlightChange()
{
    // A highlighter's change handler may detach it; walk a copy.
    const std::vector<TWebLexBase*> list = m_highlighters;
    for (TWebLexBase* h : list)
        if (std::find(m_highlighters.begin(), m_highlighters.end(), h) != m_highlighters.end())
            h->UpdateOptions();
}

// Each attribute gets its own copy of the handler and records its current values as defaults.
void TWebLexEngine::SetAttributesOnChange(std::function<void()> handler)
{
    for (auto it = m_sorted.rbegin(); it != m_sorted.rend(); ++it) {
        (*it)->SetOnChange(handler);
        (*it)->RecordDefaults();
    }
}

// Built and sorted once, on the first call. Byte order puts upper case before lower case, giving
// CONTENT, EOD, …, STRING, then content, eod, and so on.
const std::vector<std::string>& TWebLexEngine::PhpHereDocList()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> l = {"EOF", "eof", "EOT", "eot", "EOL", "eol", "EOD", "eod", "HTML",
                                      "html", "CONTENT", "content", "HEREDOC", "heredoc", "OUT", "out",
                                      "STRING", "string"};
        std::sort(l.begin(), l.end());
        return l;
    }();
    return list;
}

// The fast path scans the published names without a lock. The slow path takes the lock, rechecks
// names added since the first scan, then appends. Matching is exact and case-sensitive: a first
// "EOT" gets 0, a later "EOT" returns 0 without locking, and "eot" gets 1.
uint8_t TWebLexEngine::HereDocIntern(std::string_view text)
{
    HereDocTable& t = hereDocTable();
    const uint32_t seen = t.published.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < seen; ++i)
        if (t.names[i] == text)
            return static_cast<uint8_t>(i);
    // A full table returns the sentinel without taking the lock.
    if (seen == HereDocTable::kCapacity)
        return HereDocUnknownId;
    std::lock_guard<std::mutex> lock(t.writeLock);
    const uint32_t count = t.published.load(std::memory_order_relaxed);
    for (uint32_t i = seen; i < count; ++i)  // added by another thread meanwhile
        if (t.names[i] == text)
            return static_cast<uint8_t>(i);
    if (count == HereDocTable::kCapacity)
        return HereDocUnknownId;
    // The slot is written before the release store, so a reader's acquire load of the count sees
    // the complete string.
    t.names[count].assign(text);
    t.published.store(count + 1, std::memory_order_release);
    return static_cast<uint8_t>(count);
}

// Any id at or above the published count, including HereDocUnknownId, never matches.
bool TWebLexEngine::HereDocMatches(uint8_t id, std::string_view text)
{
    const HereDocTable& t = hereDocTable();
    return id < t.published.load(std::memory_order_acquire) && t.names[id] == text;
}

// A snapshot only: other threads may raise the count right after it is read.
size_t TWebLexEngine::HereDocInternedCount()
{
    return hereDocTable().published.load(std::memory_order_acquire);
}

}  // namespace kx::lexer
