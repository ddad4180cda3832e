/*
 * Declares the highlighter classes: an abstract base that owns one TWebLexInstance and an options
 * object, and concrete classes for markup, WML, XML, CSS, JavaScript and two PHP forms. A caller
 * feeds a line with SetLine, pulls tokens with Next until GetEol, and keeps GetRange to hand back
 * through SetRange on the next line. Every token query reads fields of m_inst, so it describes the
 * token the last Next produced. The concrete classes differ only in the active type bit, the range
 * reset value, their names and sample text, and a typed view of the options.
 */
#pragma once
// Highlighters: each owns one lexer instance and its options, and lexes
// through the engine it is attached to. Usage per line:
//   h.SetRange(rangeOfPreviousLine);   // or ResetRange() on the first line
//   for (h.SetLine(text, n); !h.GetEol(); h.Next()) { ...GetTokenPos(), GetTokenId()... }
//   rangeOfThisLine = h.GetRange();
// Every token query reads this highlighter's own instance, so queries stay
// right whatever other highlighters of the same engine do in between.

#include "lexer/webLexEngine.h"
#include "lexer/webLexInstance.h"
#include "lexer/webLexOptions.h"
#include "lexer/webLexTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kx::lexer {

// Construction takes two steps: the protected constructor fixes the lexing mode, then the concrete
// class calls init with its options object. OptionsBase and every Options() dereference m_options,
// so none of them may be used before init has run.
class TWebLexBase {
public:
    virtual ~TWebLexBase();
    TWebLexBase(const TWebLexBase&) = delete;
    TWebLexBase& operator=(const TWebLexBase&) = delete;

    TWebLexEngine* Engine() const { return m_engine; }
    void SetEngine(TWebLexEngine* engine);

    bool ActiveHighlighterSwitch() const { return m_activeSwitch; }
    void SetActiveHighlighterSwitch(bool on);
    TWebLexHighlighterTypes ActiveTypes() const { return m_activeTypes; }
    void SetActiveTypes(TWebLexHighlighterTypes types) { m_activeTypes = types; }
    virtual void SetupActiveHighlighter() = 0;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    const std::string& DefaultFilter() const { return m_defaultFilter; }
    void SetDefaultFilter(std::string f) { m_defaultFilter = std::move(f); }

    TWebLexOptionsBase& OptionsBase() { return *m_options; }
    const TWebLexOptionsBase& OptionsBase() const { return *m_options; }

    // Repaint request for the editors using this highlighter.
    void SetOnChange(std::function<void()> cb) { m_onChange = std::move(cb); }
    // Takes the engine options when following them, refreshes the case rule, repaints.
    void UpdateOptions();

    // ---- line lexing ----
    void SetLine(std::u16string_view line, int lineNumber);
    void Next();
    // machine::Next turns any end-of-line token that still covers text into an error token, so a
    // loop that stops at GetEol skips no text of the line.
    bool GetEol() const { return m_inst.tokenKind == wtkEol; }
    // SetLine reads the language type from this word, so the value saved after a line's last token
    // is what lets the next line resume inside a comment, a tag or an embedded language.
    uint32_t GetRange() const { return m_inst.range; }
    void SetRange(uint32_t range) { m_inst.range = range; }
    // Each subclass implements ResetRange as SetRange of the same value ResetRangeValue returns,
    // the state for the first line.
    virtual void ResetRange() = 0;
    virtual uint32_t ResetRangeValue() const = 0;

    std::u16string_view GetToken() const;
    int GetTokenPos() const { return static_cast<int>(m_inst.tokenPos); }
    // Length is run minus tokenPos: a token starting at byte 4 with run at 9 is 5 bytes long.
    // Positions index the 8-bit copy of the line.
    int GetTokenLen() const { return static_cast<int>(m_inst.run - m_inst.tokenPos); }
    // Same value as GetTokenId, widened to int.
    int GetTokenKind() const { return m_inst.tokenKind; }
    TWebLexTokenKind GetTokenId() const { return m_inst.tokenKind; }
    const TWebLexAttribute* GetTokenAttribute() const;

    // The engine is held as a plain pointer; these two answer 0 and nullptr while none is set.
    int GetAttribCount() const { return m_engine ? m_engine->AttributeCount() : 0; }
    const TWebLexAttribute* GetAttribute(int index) const { return m_engine ? m_engine->AttributeAt(index) : nullptr; }
    enum DefaultAttribute { DefaultComment = 0, DefaultString = 3, DefaultWhitespace = 4 };
    const TWebLexAttribute* GetDefaultAttribute(int index) const;

    virtual std::string GetLanguageName() const = 0;
    std::string GetFriendlyLanguageName() const { return GetLanguageName(); }
    virtual std::string GetSampleSourceText() const = 0;

    // ---- token queries ----
    TWebLexHighlighterType GetHighlighterType() const { return m_inst.curType; }
    // Each PHP id query answers -1 unless the current token has the matching kind; keywords and
    // functions share wordId, symbols use phpSymbolId.
    int GetPhpKeywordId() const { return m_inst.tokenKind == wtkPhpKeyword ? m_inst.wordId : -1; }
    int GetPhpFunctionId() const { return m_inst.tokenKind == wtkPhpFunction ? m_inst.wordId : -1; }
    int GetPhpSymbolId() const { return m_inst.tokenKind == wtkPhpSymbol ? m_inst.phpSymbolId : -1; }
    // Unfiltered: machine::Next resets it to -1 before every token, and a markup lookup that finds
    // no word also leaves -1.
    int GetWordId() const { return m_inst.wordId; }
    int GetPhpRange() const;
    int GetCssRange() const;
    int GetCssPropertyId() const;
    TWebLexHighlighterTypes GetHighlighterTypesAt(uint32_t range, std::u16string_view line, int lineNumber,
                                                  int column);

    const TWebLexInstance& Instance() const { return m_inst; }

protected:
    explicit TWebLexBase(TWebLexHighlighterMode mode);
    // Second construction step, once the concrete class made its options object.
    void init(std::unique_ptr<TWebLexOptionsBase> options);
    void changed();

    TWebLexInstance m_inst;
    std::unique_ptr<TWebLexOptionsBase> m_options;

private:
    TWebLexEngine* m_engine = nullptr;
    bool m_activeSwitch = false;
    bool m_enabled = true;
    TWebLexHighlighterTypes m_activeTypes = whtAllTypes;
    std::string m_defaultFilter;
    std::u16string m_wideLine;
    std::function<void()> m_onChange;
};

// Base for the markup highlighters; it only adds queries on the markup state and reuses the base
// constructor.
class TWebLexMLSyn : public TWebLexBase {
public:
    int GetMLRange() const;
    int GetTagId() const;
    int GetTagKind() const;

protected:
    using TWebLexBase::TWebLexBase;
};

class TWebLexHtmlSyn : public TWebLexMLSyn {
public:
    TWebLexHtmlSyn();
    // The static_cast assumes init was given a TWebLexHtmlOptions; every other Options() view
    // makes the same assumption for its own options type.
    TWebLexHtmlOptions& Options() { return static_cast<TWebLexHtmlOptions&>(*m_options); }
    void SetupActiveHighlighter() override { SetActiveTypes(HighlighterTypeBit(whtMarkup)); }
    void ResetRange() override { SetRange(RangeResetMarkup); }
    uint32_t ResetRangeValue() const override { return RangeResetMarkup; }
    std::string GetLanguageName() const override { return "HTML/XHTML/XML"; }
    std::string GetSampleSourceText() const override;
};

class TWebLexWmlSyn : public TWebLexMLSyn {
public:
    TWebLexWmlSyn();
    TWebLexWmlOptions& Options() { return static_cast<TWebLexWmlOptions&>(*m_options); }
    void SetupActiveHighlighter() override { SetActiveTypes(HighlighterTypeBit(whtMarkup)); }
    void ResetRange() override { SetRange(RangeResetMarkup); }
    uint32_t ResetRangeValue() const override { return RangeResetMarkup; }
    std::string GetLanguageName() const override { return "TWebLex: WML (+PHP)"; }
    std::string GetSampleSourceText() const override;
};

class TWebLexXmlSyn : public TWebLexMLSyn {
public:
    TWebLexXmlSyn();
    TWebLexXmlOptions& Options() { return static_cast<TWebLexXmlOptions&>(*m_options); }
    void SetupActiveHighlighter() override { SetActiveTypes(HighlighterTypeBit(whtMarkup)); }
    void ResetRange() override { SetRange(RangeResetMarkup); }
    uint32_t ResetRangeValue() const override { return RangeResetMarkup; }
    std::string GetLanguageName() const override { return "XML"; }
    std::string GetSampleSourceText() const override { return {}; }
};

class TWebLexCssSyn : public TWebLexBase {
public:
    TWebLexCssSyn();
    TWebLexCssOptions& Options() { return static_cast<TWebLexCssOptions&>(*m_options); }
    void SetupActiveHighlighter() override { SetActiveTypes(HighlighterTypeBit(whtCss)); }
    void ResetRange() override { SetRange(RangeResetCss); }
    uint32_t ResetRangeValue() const override { return RangeResetCss; }
    std::string GetLanguageName() const override { return "CSS"; }
    std::string GetSampleSourceText() const override;
};

class TWebLexEsSyn : public TWebLexBase {
public:
    TWebLexEsSyn();
    TWebLexEsOptions& Options() { return static_cast<TWebLexEsOptions&>(*m_options); }
    void SetupActiveHighlighter() override { SetActiveTypes(HighlighterTypeBit(whtEs)); }
    void ResetRange() override { SetRange(RangeResetEs); }
    uint32_t ResetRangeValue() const override { return RangeResetEs; }
    std::string GetLanguageName() const override { return "JavaScript"; }
    std::string GetSampleSourceText() const override;
};

class TWebLexPhpCliSyn : public TWebLexBase {
public:
    TWebLexPhpCliSyn();
    TWebLexPhpCliOptions& Options() { return static_cast<TWebLexPhpCliOptions&>(*m_options); }
    // Lines start in the markup type with the markup reset value; when the instance's mode is
    // whmPhpFile, the machine lexes that type with the PHP-file inline procedure instead of markup
    // lexing.
    void SetupActiveHighlighter() override { SetActiveTypes(HighlighterTypeBit(whtMarkup)); }
    void ResetRange() override { SetRange(RangeResetMarkup); }
    uint32_t ResetRangeValue() const override { return RangeResetMarkup; }
    std::string GetLanguageName() const override { return "PHP"; }
    std::string GetSampleSourceText() const override;
};

class TWebLexPhpPlainSyn : public TWebLexBase {
public:
    TWebLexPhpPlainSyn();
    TWebLexPhpPlainOptions& Options() { return static_cast<TWebLexPhpPlainOptions&>(*m_options); }
    // The active type is whtPhpInMarkup; SetupHighlighterType sends every type other than markup,
    // CSS and JavaScript to the PHP procedure.
    void SetupActiveHighlighter() override { SetActiveTypes(HighlighterTypeBit(whtPhpInMarkup)); }
    void ResetRange() override { SetRange(RangeResetPhpPlain); }
    uint32_t ResetRangeValue() const override { return RangeResetPhpPlain; }
    std::string GetLanguageName() const override { return "PHP (Plain)"; }
    std::string GetSampleSourceText() const override;
};

}  // namespace kx::lexer
