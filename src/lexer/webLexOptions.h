#pragma once
// Option objects: the editable face of a TWebLexOptionRecord that lives in a
// highlighter's lexer instance or in the engine. They keep the markup dialect
// in step with the versions and let a highlighter follow the engine.

#include "lexer/webLexTypes.h"

#include <functional>

namespace kx::lexer {

class TWebLexOptionsBase {
public:
    using ChangeCallback = std::function<void()>;

    explicit TWebLexOptionsBase(TWebLexOptionRecord* record);
    virtual ~TWebLexOptionsBase() = default;
    TWebLexOptionsBase(const TWebLexOptionsBase&) = delete;
    TWebLexOptionsBase& operator=(const TWebLexOptionsBase&) = delete;

    TWebLexHtmlVersion HtmlVersion() const { return m_record->HtmlVersion; }
    TWebLexWmlVersion WmlVersion() const { return m_record->WmlVersion; }
    TWebLexCssVersion CssVersion() const { return m_record->CssVersion; }
    TWebLexPhpVersion PhpVersion() const { return m_record->PhpVersion; }
    bool PhpShortOpenTag() const { return m_record->PhpShortOpenTag; }
    bool PhpAspTags() const { return m_record->PhpAspTags; }
    bool PhpEmbeded() const { return m_record->PhpEmbeded; }
    bool CssEmbeded() const { return m_record->CssEmbeded; }
    bool EsEmbeded() const { return m_record->EsEmbeded; }
    bool UseEngineOptions() const { return m_useEngineOptions; }
    TWebLexMLDialect MLDialect() const { return m_record->MLDialect; }
    const TWebLexOptionRecord& Record() const { return *m_record; }

    // Version and PHP-tag writers do nothing while the engine's options are in force.
    void SetHtmlVersion(TWebLexHtmlVersion v);
    void SetWmlVersion(TWebLexWmlVersion v);
    void SetCssVersion(TWebLexCssVersion v);
    void SetPhpVersion(TWebLexPhpVersion v);
    void SetPhpShortOpenTag(bool v);
    void SetPhpAspTags(bool v);
    // Embedding is always the highlighter's own choice.
    void SetPhpEmbeded(bool v);
    void SetCssEmbeded(bool v);
    void SetEsEmbeded(bool v);
    virtual void SetUseEngineOptions(bool v);

    bool EngineOptionsInForce() const { return m_useEngineOptions && m_engineRecord; }
    void SetEngineOptions(const TWebLexOptionRecord* engineRecord);
    void UpdateOptions();
    virtual void UpdateMLDialect() {}
    void SetChangeCallback(ChangeCallback cb) { m_onChange = std::move(cb); }
    void DoChange();

    // Writes every option into `dest` through its own writers (and so its own rules).
    void AssignTo(TWebLexOptionsBase& dest) const;

protected:
    TWebLexOptionRecord* m_record;
    const TWebLexOptionRecord* m_engineRecord = nullptr;
    bool m_useEngineOptions = false;
    ChangeCallback m_onChange;
};

class TWebLexHtmlOptions : public TWebLexOptionsBase {
public:
    explicit TWebLexHtmlOptions(TWebLexOptionRecord* r) : TWebLexOptionsBase(r) { TWebLexHtmlOptions::UpdateMLDialect(); }
    void UpdateMLDialect() override { m_record->MLDialect = m_record->HtmlVersion; }
};

class TWebLexWmlOptions : public TWebLexOptionsBase {
public:
    explicit TWebLexWmlOptions(TWebLexOptionRecord* r) : TWebLexOptionsBase(r) { TWebLexWmlOptions::UpdateMLDialect(); }
    void UpdateMLDialect() override { m_record->MLDialect = TWebLexMLDialect(m_record->WmlVersion + 6); }
};

class TWebLexXmlOptions : public TWebLexOptionsBase {
public:
    explicit TWebLexXmlOptions(TWebLexOptionRecord* r) : TWebLexOptionsBase(r) { TWebLexXmlOptions::UpdateMLDialect(); }
    void UpdateMLDialect() override { m_record->MLDialect = mldXml; }
};

// A style sheet names elements: their case rule and table follow HtmlVersion.
class TWebLexCssOptions : public TWebLexOptionsBase {
public:
    explicit TWebLexCssOptions(TWebLexOptionRecord* r) : TWebLexOptionsBase(r) { TWebLexCssOptions::UpdateMLDialect(); }
    void UpdateMLDialect() override { m_record->MLDialect = m_record->HtmlVersion; }
};
class TWebLexEsOptions : public TWebLexOptionsBase {
public:
    using TWebLexOptionsBase::TWebLexOptionsBase;
};
class TWebLexPhpCliOptions : public TWebLexOptionsBase {
public:
    using TWebLexOptionsBase::TWebLexOptionsBase;
};
class TWebLexPhpPlainOptions : public TWebLexOptionsBase {
public:
    using TWebLexOptionsBase::TWebLexOptionsBase;
};

// The engine never follows another engine.
class TWebLexEngineOptions : public TWebLexOptionsBase {
public:
    using TWebLexOptionsBase::TWebLexOptionsBase;
    void SetUseEngineOptions(bool) override {}
};

}  // namespace kx::lexer
