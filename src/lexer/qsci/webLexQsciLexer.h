#pragma once
// The web-language lexer as a QScintilla lexer: one per editor, following
// the language's TWebLexStyleModel. Lines are lexed when Scintilla asks for
// them; each line's end range word is stored as its line state, and after an
// edit lexing stops at the first unchanged line state past the change.
// Styles are one per attribute and language group (markup, CSS, JavaScript,
// PHP), so dimming the languages away from the caret only recolours styles.
//
// Positions are TSynPoint: 1-based character column (UTF-16 units, as the
// editor facade counts them) and 1-based line.

#include "lexer/qsci/webLexStyleModel.h"
#include "lexer/webLexMatch.h"

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QsciScintilla;

class TWebLexQsciLexer : public QsciLexerCustom {
  Q_OBJECT

public:
  // Becomes the editor's lexer (and its child).
  TWebLexQsciLexer(QsciScintilla* editor, TWebLexStyleModel* model);
  ~TWebLexQsciLexer() override;

  TWebLexStyleModel* model() const { return m_model; }
  // The highlighter that paints (its active-type mask is this editor's).
  const kx::lexer::TWebLexBase& highlighter() const { return *m_paint; }

  // Style of a token of a highlighter type and attribute.
  static int styleFor(kx::lexer::TWebLexHighlighterType type, kx::lexer::TWebLexAttrId attr);
  static constexpr int kGroupCount = 4;  // markup, CSS, JavaScript, PHP

  // Searches and queries, on a private lexer.
  int matchingToken(kx::lexer::TSynPoint pos, std::span<const kx::lexer::TSynTokenMatch> pairs,
                    kx::lexer::TSynTokenMatched& matched);  // retries one column left, as the Ex form
  int matchingTag(kx::lexer::TSynPoint pos, kx::lexer::TSynTokenMatched& matched);  // likewise
  // Only the token at `pos`.
  int matchingTokenAt(kx::lexer::TSynPoint pos, std::span<const kx::lexer::TSynTokenMatch> pairs,
                      kx::lexer::TSynTokenMatched& matched);
  // Lexes one 0-based line from its stored start state on the search lexer,
  // showing it to `visit` at each token until `visit` returns false; gives
  // that lexer, standing where the scan stopped (its range, its dialect).
  const kx::lexer::TWebLexBase& scanLine(int line, const std::function<bool(const kx::lexer::TWebLexBase&)>& visit);
  kx::lexer::TWebLexHighlighterTypes highlighterTypesAtPoint(kx::lexer::TSynPoint pos);
  kx::lexer::TWebLexHighlighterTypes highlighterTypesAtCaret();
  // With the model's switch on, dims everything but the language at the
  // caret (restyling only when that changes); gives the types at the caret.
  kx::lexer::TWebLexHighlighterTypes updateActiveHighlighter();
  kx::lexer::TWebLexHighlighterTypes activeTypes() const { return m_paint->ActiveTypes(); }

  // Lines read by the searches; start ranges are styled on demand.
  kx::lexer::TWebLexLineSource& lineSource();
  // Styles up to the end of a 0-based line (Scintilla styles lazily).
  void ensureStyled(int line);
  // Lines lexed for styling so far (tests and benchmarks).
  quint64 linesLexed() const { return m_linesLexed; }
  // Caret as a TSynPoint.
  kx::lexer::TSynPoint caretPoint() const;

  // The colour attribute that paints a style, as the colour files name it
  // ("PHP: Comment"); empty for a style of no attribute.
  QString attributeName(int style) const;

  // QsciLexer
  const char* language() const override;
  QString description(int style) const override;
  void styleText(int start, int end) override;
  int styleBitsNeeded() const override { return 8; }
  void setEditor(QsciScintilla* editor) override;

private:
  class LineSource;
  struct Look {
    QColor fore, back;
    int fontStyle = -1;
    QFont font;
  };

  void applyOptions();
  void refreshStyles(bool force = false);
  void restyleAll();
  void onModified(int position, int type, int length);
  void onActiveSwitch(bool on);
  // The line's text for the lexer, with each unit's byte offset when not ASCII.
  void decodeLine(const char* bytes, int length);
  long sci(unsigned int msg, unsigned long w = 0, long l = 0) const;

  QPointer<QsciScintilla> m_editor;
  QByteArray m_languageName;
  bool m_utf8 = true;
  // The model should outlive its editors; if not, the lexer keeps its last looks.
  QPointer<TWebLexStyleModel> m_model;
  std::unique_ptr<kx::lexer::TWebLexBase> m_paint;
  std::unique_ptr<kx::lexer::TWebLexBase> m_search;
  std::unique_ptr<LineSource> m_lines;
  std::array<Look, 256> m_looks;

  // Buffers reused line after line.
  std::u16string m_wide;
  std::vector<int> m_offsets;  // byte offset of each unit, plus the line end
  bool m_ascii = true;
  QByteArray m_styles;

  // Everything before m_validEnd was styled once; edits since the last pass
  // all lie before m_dirtyEnd (-1: none). Lines past both whose start state
  // is unchanged need no lexing.
  long m_validEnd = 0;
  long m_dirtyEnd = -1;
  quint64 m_linesLexed = 0;
};
