#pragma once
// The lexer engine: the colouring attributes, the token-kind-to-attribute map,
// the engine-wide options and the list of attached highlighters. Lexing state
// lives in each highlighter's instance; the word tables are immutable data, so
// nothing here changes while lines are lexed, apart from the append-only table
// of heredoc delimiters.

#include "lexer/webLexOptions.h"
#include "lexer/webLexTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kx::lexer {

class TWebLexBase;

// Attributes in creation order (markup, CSS, JavaScript, PHP, inactive).
enum class TWebLexAttrId : uint8_t {
    MLWhitespace, MLComment, MLText, MLEscape, MLSymbol, MLTag, MLTagName, MLTagNameUndef,
    MLTagKey, MLTagKeyUndef, MLTagKeyValue, MLTagKeyValueQuoted, MLError,
    CssWhitespace, CssRulesetWhitespace, CssSelector, CssSelectorUndef, CssSelectorClass,
    CssSelectorId, CssSpecial, CssComment, CssProp, CssPropUndef, CssVal, CssValUndef,
    CssValString, CssValNumber, CssSymbol, CssError,
    EsWhitespace, EsIdentifier, EsKey, EsComment, EsString, EsNumber, EsSymbol, EsError,
    PhpWhitespace, PhpCliInlineText, PhpIdentifier, PhpKey, PhpFunction, PhpVariable, PhpConst,
    PhpMethod, PhpString, PhpStringSpecial, PhpComment, PhpDocComment, PhpDocCommentTag,
    PhpSymbol, PhpNumber, PhpError,
    Inactive,
};
constexpr int TWebLexAttrCount = 54;

struct TWebLexColor {
    enum class Kind : uint8_t { None, Rgb, SystemTooltipBackground, SystemInactiveCaptionText };
    Kind kind = Kind::None;
    uint8_t r = 0, g = 0, b = 0;

    static constexpr TWebLexColor rgb(uint8_t r, uint8_t g, uint8_t b) { return {Kind::Rgb, r, g, b}; }
    static constexpr TWebLexColor system(Kind k) { return {k, 0, 0, 0}; }
    bool isSet() const { return kind != Kind::None; }
    bool operator==(const TWebLexColor&) const = default;
};

enum TWebLexFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// One colouring attribute. The display name is also its name in colour files.
class TWebLexAttribute {
public:
    TWebLexAttribute(std::string name, std::string propertyName);

    const std::string& Name() const { return m_name; }
    const std::string& FriendlyName() const { return m_name; }
    const std::string& PropertyName() const { return m_propertyName; }

    TWebLexColor Foreground() const { return m_fg; }
    TWebLexColor Background() const { return m_bg; }
    uint8_t Style() const { return m_style; }
    void SetForeground(TWebLexColor c);
    void SetBackground(TWebLexColor c);
    void SetStyle(uint8_t s);

    // Values recorded as defaults; only values that differ need storing.
    TWebLexColor DefaultForeground() const { return m_defFg; }
    TWebLexColor DefaultBackground() const { return m_defBg; }
    uint8_t DefaultStyle() const { return m_defStyle; }
    void RecordDefaults();
    bool IsDefault() const { return m_fg == m_defFg && m_bg == m_defBg && m_style == m_defStyle; }

    void SetOnChange(std::function<void()> cb) { m_onChange = std::move(cb); }

private:
    void changed();

    std::string m_name;
    std::string m_propertyName;
    TWebLexColor m_fg, m_bg, m_defFg, m_defBg;
    uint8_t m_style = 0, m_defStyle = 0;
    std::function<void()> m_onChange;
};

class TWebLexEngine {
public:
    TWebLexEngine();
    ~TWebLexEngine();
    TWebLexEngine(const TWebLexEngine&) = delete;
    TWebLexEngine& operator=(const TWebLexEngine&) = delete;

    TWebLexAttribute& Attr(TWebLexAttrId id) { return *m_attrs[static_cast<size_t>(id)]; }
    const TWebLexAttribute& Attr(TWebLexAttrId id) const { return *m_attrs[static_cast<size_t>(id)]; }
    TWebLexAttribute& InactiveAttri() { return Attr(TWebLexAttrId::Inactive); }

    // The attribute list sorted by name without regard to case (the index order
    // of a highlighter's GetAttribute).
    int AttributeCount() const { return static_cast<int>(m_sorted.size()); }
    TWebLexAttribute* AttributeAt(int index) const;
    TWebLexAttribute* FindAttribute(std::string_view name) const;
    // Refuses (returns false) an attribute whose name is already listed.
    bool AddAttribute(std::unique_ptr<TWebLexAttribute> attr);

    // Attribute of a token kind; kind 13 depends on the instance's ruleset flag.
    TWebLexAttribute* KindAttribute(TWebLexTokenKind kind, bool cssRulesetWhitespace) const;
    static TWebLexAttrId KindAttrId(TWebLexTokenKind kind, bool cssRulesetWhitespace);

    TWebLexEngineOptions& Options() { return *m_options; }
    const TWebLexOptionRecord& OptionRecord() const { return m_record; }

    // Called by TWebLexBase::SetEngine only.
    void AddNotifyHighlighter(TWebLexBase* h);
    void RemoveNotifyHighlighter(TWebLexBase* h);
    const std::vector<TWebLexBase*>& Highlighters() const { return m_highlighters; }

    // An attribute or an engine option changed: every attached highlighter
    // takes the engine options (when it follows them) and repaints.
    void DefHighlightChange();
    void SetAttributesOnChange(std::function<void()> handler);

    static const std::vector<std::string>& PhpHereDocList();

    // Heredoc delimiters outside PhpHereDocList get an 8-bit id from a table
    // shared by every engine of the process, so that a range word stored by
    // one highlighter resumes the same heredoc in any other. The table only
    // grows and never reuses an id; any thread may intern or compare. Once
    // its ids are spent, new delimiters get HereDocUnknownId, which matches
    // no text: such a heredoc runs to the end of the file rather than end at
    // a line that merely resembles its delimiter. An id from another process
    // means nothing here and is treated the same way.
    static constexpr uint8_t HereDocUnknownId = 255;
    static uint8_t HereDocIntern(std::string_view text);
    // True when id is an interned delimiter whose text equals text exactly.
    static bool HereDocMatches(uint8_t id, std::string_view text);
    static size_t HereDocInternedCount();

private:
    TWebLexAttribute& addDefault(TWebLexAttrId id, const char* name, const char* property);

    TWebLexOptionRecord m_record;
    std::unique_ptr<TWebLexEngineOptions> m_options;
    std::vector<TWebLexBase*> m_highlighters;
    std::array<TWebLexAttribute*, TWebLexAttrCount> m_attrs{};
    std::vector<std::unique_ptr<TWebLexAttribute>> m_sorted;
};

}  // namespace kx::lexer
