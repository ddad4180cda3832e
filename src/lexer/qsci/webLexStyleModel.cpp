/*
 * Keeps one language's shared styling state: a highlighter for the class, bound to the given
 * engine or to one the model owns, plus editor colours, font and the active-language switch.
 * Setters emit a signal only when the value changes. highlighterChanged compares the options
 * record and the UseEngineOptions flag against the values last seen, to emit optionsChanged for
 * option changes and stylesChanged otherwise.
 */
#include "lexer/qsci/webLexStyleModel.h"

using namespace kx::lexer;

TWebLexStyleModel::TWebLexStyleModel(TWebLexClass cls, TWebLexEngine* engine, QObject* parent)
    : QObject(parent), m_class(cls)
{
  // Without an engine, the model owns one that lives as long as it does.
  if (!engine) {
    m_ownEngine = std::make_unique<TWebLexEngine>();
    engine = m_ownEngine.get();
  }
  m_engine = engine;
  m_highlighter = MakeWebLexHighlighter(cls);
  m_highlighter->SetEngine(m_engine);
  // Baseline that highlighterChanged compares against.
  m_lastOptions = m_highlighter->OptionsBase().Record();
  m_lastUseEngine = m_highlighter->OptionsBase().UseEngineOptions();
  // Attribute and engine-option changes reach every attached highlighter;
  // this one speaks for the language's editors.
  m_highlighter->SetOnChange([this] { highlighterChanged(); });
  m_font.setFamily(QStringLiteral("Monospace"));
  m_font.setStyleHint(QFont::TypeWriter);
}

TWebLexStyleModel::~TWebLexStyleModel()
{
  // The callback captures this, so it is detached before the highlighter is released.
  m_highlighter->SetOnChange(nullptr);
  m_highlighter.reset();
}

void TWebLexStyleModel::highlighterChanged()
{
  const TWebLexOptionsBase& o = m_highlighter->OptionsBase();
  if (o.Record() != m_lastOptions || o.UseEngineOptions() != m_lastUseEngine) {
    m_lastOptions = o.Record();
    m_lastUseEngine = o.UseEngineOptions();
    emit optionsChanged();
  } else {
    emit stylesChanged();
  }
}

void TWebLexStyleModel::setActiveHighlighterSwitch(bool on)
{
  if (on == m_activeSwitch)
    return;
  m_activeSwitch = on;
  emit activeHighlighterSwitchChanged(on);
}

void TWebLexStyleModel::setEditorColours(const QColor& foreground, const QColor& background)
{
  if (foreground == m_foreground && background == m_background)
    return;
  m_foreground = foreground;
  m_background = background;
  emit stylesChanged();
}

void TWebLexStyleModel::setFont(const QFont& font)
{
  if (font == m_font)
    return;
  m_font = font;
  emit stylesChanged();
}

QColor TWebLexStyleModel::toQColor(TWebLexColor c, const QColor& fallback)
{
  switch (c.kind) {
    case TWebLexColor::Kind::Rgb: return QColor(c.r, c.g, c.b);
    // The light-theme looks of the two system colours the defaults use.
    case TWebLexColor::Kind::SystemTooltipBackground: return QColor(0xFF, 0xFF, 0xE1);
    case TWebLexColor::Kind::SystemInactiveCaptionText: return QColor(0x80, 0x80, 0x80);
    case TWebLexColor::Kind::None: break;
  }
  // None, and any kind not listed above, take the fallback.
  return fallback;
}
