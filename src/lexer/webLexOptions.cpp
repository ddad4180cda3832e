/*
 * Option writers store into a shared TWebLexOptionRecord, refresh the markup dialect when a markup
 * version changes, and fire the change callback. While the engine's options are in force, versions
 * and PHP tag options come from the engine's record, and direct writes to them are dropped.
 */
#include "lexer/webLexOptions.h"

namespace kx::lexer {

// Resets the record to default values; subclass constructors then set its dialect.
TWebLexOptionsBase::TWebLexOptionsBase(TWebLexOptionRecord* record) : m_record(record)
{
    *m_record = TWebLexOptionRecord{};
}

void TWebLexOptionsBase::SetHtmlVersion(TWebLexHtmlVersion v)
{
    if (EngineOptionsInForce())
        return;
    m_record->HtmlVersion = v;
    // The dialect derives from the versions, so it is refreshed before listeners hear of the
    // change.
    UpdateMLDialect();
    DoChange();
}

void TWebLexOptionsBase::SetWmlVersion(TWebLexWmlVersion v)
{
    if (EngineOptionsInForce())
        return;
    m_record->WmlVersion = v;
    UpdateMLDialect();
    DoChange();
}

void TWebLexOptionsBase::SetCssVersion(TWebLexCssVersion v)
{
    if (EngineOptionsInForce())
        return;
    m_record->CssVersion = v;
    DoChange();
}

void TWebLexOptionsBase::SetPhpVersion(TWebLexPhpVersion v)
{
    if (EngineOptionsInForce())
        return;
    m_record->PhpVersion = v;
    DoChange();
}

void TWebLexOptionsBase::SetPhpShortOpenTag(bool v)
{
    if (EngineOptionsInForce())
        return;
    m_record->PhpShortOpenTag = v;
    DoChange();
}

void TWebLexOptionsBase::SetPhpAspTags(bool v)
{
    if (EngineOptionsInForce())
        return;
    m_record->PhpAspTags = v;
    DoChange();
}

void TWebLexOptionsBase::SetPhpEmbeded(bool v)
{
    // Embedding flags are written even while the engine is followed.
    m_record->PhpEmbeded = v;
    DoChange();
}

void TWebLexOptionsBase::SetCssEmbeded(bool v)
{
    m_record->CssEmbeded = v;
    DoChange();
}

void TWebLexOptionsBase::SetEsEmbeded(bool v)
{
    m_record->EsEmbeded = v;
    DoChange();
}

void TWebLexOptionsBase::SetUseEngineOptions(bool v)
{
    // An unchanged value fires no change.
    if (v == m_useEngineOptions)
        return;
    m_useEngineOptions = v;
    // Switching on pulls the engine's values at once; switching off keeps the values last pulled.
    UpdateOptions();
    DoChange();
}

void TWebLexOptionsBase::SetEngineOptions(const TWebLexOptionRecord* engineRecord)
{
    if (engineRecord == m_engineRecord)
        return;
    m_engineRecord = engineRecord;
    // A new engine record is read only while it is being followed.
    if (EngineOptionsInForce()) {
        UpdateOptions();
        DoChange();
    }
}

void TWebLexOptionsBase::UpdateOptions()
{
    if (!EngineOptionsInForce())
        return;
    // Embedding flags are left alone. The dialect is refreshed right after the HTML and WML
    // versions.
    m_record->HtmlVersion = m_engineRecord->HtmlVersion;
    m_record->WmlVersion = m_engineRecord->WmlVersion;
    UpdateMLDialect();
    m_record->CssVersion = m_engineRecord->CssVersion;
    m_record->PhpVersion = m_engineRecord->PhpVersion;
    m_record->PhpShortOpenTag = m_engineRecord->PhpShortOpenTag;
    m_record->PhpAspTags = m_engineRecord->PhpAspTags;
}

void TWebLexOptionsBase::DoChange()
{
    if (m_onChange)
        m_onChange();
}

void TWebLexOptionsBase::AssignTo(TWebLexOptionsBase& dest) const
{
    if (&dest == this)
        return;
    // Each writer below fires dest's callback, so one copy can notify up to ten times. Following
    // the engine is set last, so the versions land first.
    const TWebLexOptionRecord src = *m_record;  // dest may share nothing, but copy first anyway
    dest.SetHtmlVersion(src.HtmlVersion);
    dest.SetWmlVersion(src.WmlVersion);
    dest.SetCssVersion(src.CssVersion);
    dest.SetPhpVersion(src.PhpVersion);
    dest.SetPhpShortOpenTag(src.PhpShortOpenTag);
    dest.SetPhpAspTags(src.PhpAspTags);
    dest.SetPhpEmbeded(src.PhpEmbeded);
    dest.SetCssEmbeded(src.CssEmbeded);
    dest.SetEsEmbeded(src.EsEmbeded);
    dest.SetUseEngineOptions(m_useEngineOptions);
}

}  // namespace kx::lexer
