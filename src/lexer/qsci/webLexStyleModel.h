#pragma once
// The settings of one web language shared by every editor showing it: the
// language's highlighter (its options), the active-language switch, the
// editor's own text colours and font. The colours of the attributes are the
// engine's; models of several languages may share one engine, and then a
// colour changed there shows in every editor of all of them. Each editor has
// its own TWebLexQsciLexer, which follows the model: options re-lex, colours
// only restyle.

#include "lexer/webLexEngine.h"
#include "lexer/webLexHighlighter.h"
#include "lexer/webLexMatch.h"

#include <QColor>
#include <QFont>
#include <QObject>

#include <memory>

class TWebLexStyleModel : public QObject {
  Q_OBJECT

public:
  // A null engine: the model makes one of its own.
  explicit TWebLexStyleModel(kx::lexer::TWebLexClass cls, kx::lexer::TWebLexEngine* engine = nullptr,
                             QObject* parent = nullptr);
  ~TWebLexStyleModel() override;

  kx::lexer::TWebLexClass highlighterClass() const { return m_class; }
  kx::lexer::TWebLexEngine& engine() { return *m_engine; }
  // The language's highlighter: change options through its OptionsBase();
  // every editor of the language takes them and lexes again.
  kx::lexer::TWebLexBase& highlighter() { return *m_highlighter; }

  // Draws everything outside the language at the caret with the engine's
  // inactive attribute.
  bool activeHighlighterSwitch() const { return m_activeSwitch; }
  void setActiveHighlighterSwitch(bool on);

  // Where an attribute leaves a colour unset, the editor's own colours show.
  QColor editorForeground() const { return m_foreground; }
  QColor editorBackground() const { return m_background; }
  void setEditorColours(const QColor& foreground, const QColor& background);
  QFont font() const { return m_font; }
  void setFont(const QFont& font);

  // An attribute colour as a QColor; unset gives the fallback.
  static QColor toQColor(kx::lexer::TWebLexColor colour, const QColor& fallback);

signals:
  // Options changed: editors lex again.
  void optionsChanged();
  // Colours, fonts or the switch changed: editors restyle without lexing.
  void stylesChanged();
  void activeHighlighterSwitchChanged(bool on);

private:
  void highlighterChanged();

  kx::lexer::TWebLexClass m_class;
  std::unique_ptr<kx::lexer::TWebLexEngine> m_ownEngine;
  kx::lexer::TWebLexEngine* m_engine = nullptr;
  std::unique_ptr<kx::lexer::TWebLexBase> m_highlighter;
  kx::lexer::TWebLexOptionRecord m_lastOptions;
  bool m_lastUseEngine = false;
  bool m_activeSwitch = false;
  QColor m_foreground = Qt::black;
  QColor m_background = Qt::white;
  QFont m_font;
};
