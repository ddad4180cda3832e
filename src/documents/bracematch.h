#pragma once
// The bracket, tag or PHP block keyword at the caret and its partner: their
// highlighting, jumping and selecting to the partner, the indentation after
// an opening brace, and brackets, quotes and tags that close themselves as
// they are typed. The searches are the web lexer's; this class picks the
// tables and acts on the result.

#include "documents/documentsettings.h"
#include "documents/editmemo.h"
#include "lexer/webLexMatch.h"

#include <QObject>

#include <functional>
#include <span>

class QTimer;
class TWebLexQsciLexer;

// The pair tables.
std::span<const kx::lexer::TSynTokenMatch> BraceTagPairs();
// The same, and "try" with "catch".
std::span<const kx::lexer::TSynTokenMatch> BraceTagTryPairs();
std::span<const kx::lexer::TSynTokenMatch> PhpBlockPairsIfElse();
std::span<const kx::lexer::TSynTokenMatch> PhpBlockPairs();

// A search at the caret: the result code of the lexer's searches and the
// two sides.
struct TPairAtCaret {
  int code = kx::lexer::tmrNone;
  kx::lexer::TSynTokenMatched matched;
  bool tag = false;           // found by the tag search
  bool blockKeyword = false;  // found in a table of PHP block keywords
};

class TBraceMatcher : public QObject {
  Q_OBJECT

public:
  // What the matcher reads of its document window.
  struct Host {
    std::function<const TDocumentSettings&()> settings;
    std::function<TSyntaxItem()> syntax;
  };

  TBraceMatcher(TEditMemo& editor, Host host, QObject* parent = nullptr);

  // The indicators of the highlighted pair: a first look and, for the bold
  // and underline styles, a second one, each for matched and unmatched.
  static constexpr int kMatchedIndicator = 20;
  static constexpr int kUnmatchedIndicator = 21;
  static constexpr int kMatchedSecondIndicator = 22;
  static constexpr int kUnmatchedSecondIndicator = 23;
  // Marks (unseen) the quotes typed in as closers: only those are typed over.
  static constexpr int kAutoClosedQuoteIndicator = 24;

  // The editor's web lexer; null for the other highlighters.
  TWebLexQsciLexer* Lexer() const;

  // The settings' looks into the indicators, and a new highlight.
  void ApplySettings();
  // The partner search for the highlight.
  TPairAtCaret PairAtCaret();
  // Highlights the pair at the caret now (a change or caret move asks for
  // it a moment later).
  void UpdateHighlight();

  bool JumpToMatchingBrace();
  bool SelectToMatchingBrace();

  // The editor's key press (a typed character, before the editor has it):
  // may insert a closer, type over one, or consume the key.
  void KeyPress(QChar& key);
  // After a line break: the indentation after an opening brace.
  void AfterLineBreak();

  bool CanAutoCloseQuote();
  // Whether the closing bracket at the caret has no partner.
  bool IsBracketUnmatched(QChar open, QChar close);
  // Whether typing the closer at the caret moves over it: a closer with its
  // partner, or (where the lexer sees no bracket: plain text, strings,
  // comments) the same character standing there.
  bool TypesOver(QChar open, QChar close);
  // Whether typing the quote at the caret moves over it: it is the closer
  // that typing its opening quote put there.
  bool TypesOverQuote(QChar quote);
  // Inserts ">" and, after the name of an element with an end tag, the end
  // tag, the caret between the two.
  void AutoCloseTag();
  // The hyphenated name of the tag that the ">" left of the caret ends
  // ("my-widget", also "<my-widget/>"); empty for any other.
  QString CustomElementBeforeCaret() const;
  // One level of indentation: spaces or the program's indentation text.
  QString IndentUnit() const;

private:
  void ScheduleHighlight();
  int JumpSearch(TPairAtCaret& pair);
  void Paint(const TPairAtCaret& pair);
  const TDocumentSettings& Settings() const { return m_host.settings(); }

  TEditMemo& m_editor;
  Host m_host;
  QTimer* m_timer = nullptr;
  // What the shown highlight was computed for.
  TBufferCoord m_shownCaret{0, 0};
  quint64 m_textGeneration = 0;
  quint64 m_shownGeneration = ~quint64(0);
  bool m_shownSelection = false;
};
