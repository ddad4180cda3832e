/*
 * Highlights the bracket, tag or PHP block keyword at the caret together with its partner, jumps
 * or selects to that partner, indents after a line break that follows "{", and closes brackets,
 * quotes and tags as they are typed. The editor's changed and statusChanged signals are debounced
 * through one single-shot timer. UpdateHighlight records the caret, text generation and selection
 * it showed, so ScheduleHighlight can ignore events that change none of them. All matching asks
 * the editor's web lexer with the pair tables here; without that lexer the lexer-based checks
 * return early. KeyPress takes the typed character by reference and sets it to null when it has
 * inserted or stepped over something itself.
 */
#include "documents/bracematch.h"

#include "lexer/qsci/webLexQsciLexer.h"
#include "lexer/webLexHighlighter.h"
#include "lexer/webLexWords.h"

#include <Qsci/qsciscintilla.h>

#include <QTimer>

#include <array>

using namespace kx::lexer;

namespace {

// Long enough to let a burst of keys or caret moves pass.
constexpr int kHighlightDelayMs = 30;

// Order matters: the first 16 rows serve jumping and selecting through BraceTagPairs, while the
// last row, try/catch, is added only for highlighting through BraceTagTryPairs.
const std::array<TSynTokenMatch, 17> kBraceTagTryPairs = {{
    {u"(", u")", wtkCssSymbol},
    {u"{", u"}", wtkCssSymbol},
    {u"[", u"]", wtkCssSymbol},
    {u"(", u")", wtkEsSymbol},
    {u"{", u"}", wtkEsSymbol},
    {u"[", u"]", wtkEsSymbol},
    {u"(", u")", wtkPhpSymbol},
    {u"[", u"]", wtkPhpSymbol},
    {u"{", u"}", wtkPhpSymbol},
    {u"<", u">", wtkMLTag},
    {u"<", u"/>", wtkMLTag},
    {u"</", u">", wtkMLTag},
    {u"<!", u">", wtkMLTag},
    {u"<![cdata[", u"]]>", wtkMLTag},
    {u"<?", u"?>", wtkMLTag},
    {u"<%", u"%>", wtkMLTag},
    {u"try", u"catch", wtkPhpKeyword},
}};

// PhpBlockPairs drops the first two rows, the two pairs of "if", so "if" is paired only when the
// matchIfElse setting is on.
const std::array<TSynTokenMatch, 7> kPhpBlockPairsIfElse = {{
    {u"if", u"else", wtkPhpKeyword},
    {u"if", u"endif", wtkPhpKeyword},
    {u"for", u"endfor", wtkPhpKeyword},
    {u"foreach", u"endforeach", wtkPhpKeyword},
    {u"while", u"endwhile", wtkPhpKeyword},
    {u"switch", u"endswitch", wtkPhpKeyword},
    {u"declare", u"enddeclare", wtkPhpKeyword},
}};

bool isWebItem(TSyntaxItem item) {
  return item == TSyntaxItem::Multi || item == TSyntaxItem::HTML;
}

// Characters that continue a tag name past the lexer's name token.
bool isTagNameTail(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.') ||
         c == QLatin1Char(':');
}

// Only these two codes mean the lexer found a partner; the other non-none codes make Paint draw
// just one side, in the unmatched colours.
bool matched(int code) { return code == tmrOpenMatched || code == tmrCloseMatched; }

TBufferCoord coordOf(TSynPoint p) { return {p.X, p.Y}; }

}  // namespace

std::span<const TSynTokenMatch> BraceTagPairs() { return std::span(kBraceTagTryPairs).first(16); }
std::span<const TSynTokenMatch> BraceTagTryPairs() { return kBraceTagTryPairs; }
std::span<const TSynTokenMatch> PhpBlockPairsIfElse() { return kPhpBlockPairsIfElse; }
std::span<const TSynTokenMatch> PhpBlockPairs() { return std::span(kPhpBlockPairsIfElse).subspan(2); }

// Every text change raises the generation, so a highlight is redone even when the caret stays put;
// a status change only schedules one.
TBraceMatcher::TBraceMatcher(TEditMemo& editor, Host host, QObject* parent)
    : QObject(parent), m_editor(editor), m_host(std::move(host)) {
  m_timer = new QTimer(this);
  m_timer->setSingleShot(true);
  m_timer->setInterval(kHighlightDelayMs);
  connect(m_timer, &QTimer::timeout, this, &TBraceMatcher::UpdateHighlight);
  connect(&m_editor, &TEditMemo::changed, this, [this] {
    ++m_textGeneration;
    ScheduleHighlight();
  });
  connect(&m_editor, &TEditMemo::statusChanged, this, &TBraceMatcher::ScheduleHighlight);
}

TWebLexQsciLexer* TBraceMatcher::Lexer() const {
  return qobject_cast<TWebLexQsciLexer*>(m_editor.scintilla()->lexer());
}

// Normal style, and any style not listed, uses a background alone. The second indicators then get
// the first kind, but Paint fills them only when the style is not Normal. The quote indicator is
// Hidden, a mark with no look.
void TBraceMatcher::ApplySettings() {
  const TDocumentSettings& s = Settings();
  const QColor good(QRgb(s.bracketColor));
  const QColor bad(QRgb(s.bracketUnmatchedColor));
  using Kind = TEditMemo::TIndicatorKind;
  // Indicators can colour the text but not embolden it: bold shows as the
  // coloured text in a frame of its colour.
  Kind first = Kind::Background;
  std::optional<Kind> second;
  switch (s.bracketStyle) {
    case TDocumentSettings::TBracketStyle::Bold:
      first = Kind::TextColour;
      second = Kind::Outline;
      break;
    case TDocumentSettings::TBracketStyle::Underline:
      first = Kind::TextColour;
      second = Kind::Underline;
      break;
    case TDocumentSettings::TBracketStyle::BoldUnderline:
      first = Kind::TextColour;
      second = Kind::ThickUnderline;
      break;
    default: break;
  }
  m_editor.defineIndicator(kMatchedIndicator, first, good);
  m_editor.defineIndicator(kUnmatchedIndicator, first, bad);
  m_editor.defineIndicator(kMatchedSecondIndicator, second.value_or(first), good);
  m_editor.defineIndicator(kUnmatchedSecondIndicator, second.value_or(first), bad);
  m_editor.defineIndicator(kAutoClosedQuoteIndicator, Kind::Hidden, good);
  m_shownGeneration = ~quint64(0);
  UpdateHighlight();
}

// The timer restarts on each call, so a burst of events within 30 ms gives one update.
void TBraceMatcher::ScheduleHighlight() {
  const bool selection = m_editor.selAvail();
  if (m_editor.caretXY() == m_shownCaret && m_textGeneration == m_shownGeneration && selection == m_shownSelection)
    return;  // a scroll, or the repaint of the highlight itself
  m_timer->start();
}

// Tags are tried first, then brackets and try/catch, and only then PHP block keywords. matched is
// reset before each try, so a later search starts from an empty result.
TPairAtCaret TBraceMatcher::PairAtCaret() {
  TPairAtCaret pair;
  TWebLexQsciLexer* lexer = Lexer();
  if (!lexer)
    return pair;
  const TSynPoint caret = lexer->caretPoint();
  pair.code = lexer->matchingTag(caret, pair.matched);
  if (pair.code != tmrNone) {
    pair.tag = true;
    return pair;
  }
  pair.matched = {};
  pair.code = lexer->matchingToken(caret, BraceTagTryPairs(), pair.matched);
  if (pair.code != tmrNone)
    return pair;
  pair.matched = {};
  pair.code =
      lexer->matchingToken(caret, Settings().matchIfElse ? PhpBlockPairsIfElse() : PhpBlockPairs(), pair.matched);
  // This is set whatever the result; Paint checks for tmrNone before it reads the flag.
  pair.blockKeyword = true;
  return pair;
}

// The shown state is recorded before the early return, so a disabled highlight or a selection is
// not rescheduled until something changes. Only the four bracket indicators are cleared; the marks
// on auto-closed quotes stay.
void TBraceMatcher::UpdateHighlight() {
  m_timer->stop();
  m_shownCaret = m_editor.caretXY();
  m_shownGeneration = m_textGeneration;
  m_shownSelection = m_editor.selAvail();
  for (int indicator : {kMatchedIndicator, kUnmatchedIndicator, kMatchedSecondIndicator, kUnmatchedSecondIndicator})
    m_editor.clearIndicator(indicator);
  const TDocumentSettings& s = Settings();
  if (!s.highlightBrackets || s.bracketStyle == TDocumentSettings::TBracketStyle::None || m_shownSelection)
    return;
  Paint(PairAtCaret());
}

// With tmrOpen only the opener is painted and with tmrClose only the closer; the two matched codes
// paint both.
void TBraceMatcher::Paint(const TPairAtCaret& pair) {
  if (pair.code == tmrNone)
    return;
  const bool good = matched(pair.code);
  // A block keyword is shown only with its partner.
  if (!good && pair.blockKeyword)
    return;
  const int first = good ? kMatchedIndicator : kUnmatchedIndicator;
  const int second = good ? kMatchedSecondIndicator : kUnmatchedSecondIndicator;
  const bool twoLooks = Settings().bracketStyle != TDocumentSettings::TBracketStyle::Normal;
  auto paint = [&](TSynPoint at, const std::u16string& token) {
    m_editor.fillIndicator(first, coordOf(at), int(token.size()));
    if (twoLooks)
      m_editor.fillIndicator(second, coordOf(at), int(token.size()));
  };
  if (pair.code != tmrClose)
    paint(pair.matched.OpenTokenPos, pair.matched.OpenToken);
  if (pair.code != tmrOpen)
    paint(pair.matched.CloseTokenPos, pair.matched.CloseToken);
}

// ---------------------------------------------------------------- jump and select

int TBraceMatcher::JumpSearch(TPairAtCaret& pair) {
  // Unlike PairAtCaret, this search leaves out try/catch and the PHP block keywords; tag records
  // whether the tag search succeeded.
  TWebLexQsciLexer* lexer = Lexer();
  if (!lexer)
    return tmrNone;
  const TSynPoint caret = lexer->caretPoint();
  pair.code = lexer->matchingTag(caret, pair.matched);
  pair.tag = pair.code != tmrNone;
  if (!pair.tag) {
    pair.matched = {};
    pair.code = lexer->matchingToken(caret, BraceTagPairs(), pair.matched);
  }
  return pair.code;
}

bool TBraceMatcher::JumpToMatchingBrace() {
  TPairAtCaret pair;
  const int code = JumpSearch(pair);
  // On a closer the caret goes to the opener, and on an opener to the closer.
  if (code == tmrCloseMatched)
    m_editor.setCaretXY(coordOf(pair.matched.OpenTokenPos));
  else if (code == tmrOpenMatched)
    m_editor.setCaretXY(coordOf(pair.matched.CloseTokenPos));
  else
    return false;
  m_editor.ensureCaretVisible();
  return true;
}

bool TBraceMatcher::SelectToMatchingBrace() {
  TPairAtCaret pair;
  if (!matched(JumpSearch(pair)))
    return false;
  TBufferCoord open = coordOf(pair.matched.OpenTokenPos);
  TBufferCoord close = coordOf(pair.matched.CloseTokenPos);
  if (pair.tag) {
    // From the "<" before the name to the ">" after it.
    open.column -= 1;
    close.column += 1;
  }
  const int start = m_editor.rowColToCharIndex(open);
  // Adding the closing token's length makes the selection end after the partner token, not at its
  // start.
  const int end = m_editor.rowColToCharIndex(close) + int(pair.matched.CloseToken.size());
  m_editor.setSelection(start, end);
  m_editor.ensureCaretVisible();
  return true;
}

// ---------------------------------------------------------------- indentation

QString TBraceMatcher::IndentUnit() const {
  // qMax gives at least one space even when the tab width is 0 or negative.
  const TDocumentSettings& s = Settings();
  return s.tabsToSpaces ? QString(qMax(1, s.tabWidth), QLatin1Char(' ')) : s.indentText;
}

// Runs after Return has made the new line; lines are 1-based, so the first line has none above it.
void TBraceMatcher::AfterLineBreak() {
  const TDocumentSettings& s = Settings();
  if (!s.autoIndentBrackets || !s.wantTabs)
    return;
  const int line = m_editor.caretY();
  if (line < 2)
    return;
  QString above = m_editor.lineText(line - 1);
  // Trailing spaces, tabs and control characters are stripped, so "{  " still ends with a brace.
  while (!above.isEmpty() && above.back().unicode() < 33)
    above.chop(1);
  if (!above.endsWith(QLatin1Char('{')))
    return;
  const QString unit = IndentUnit();
  // The indent and any move of the brace form one undo step.
  TEditorUndoBlock undo(m_editor);
  m_editor.insertText(unit);
  const QString current = m_editor.currentLineText();
  const int at = m_editor.caretX() - 1;
  // A "}" right of the caret, as after Return between "{" and its auto-closed "}", is put on a
  // line of its own. The caret then returns to its kept coordinates, and when the editor places it
  // in another column, the indent unit is added there once more.
  if (!current.isEmpty() && at < current.size() && current.at(at) == QLatin1Char('}')) {
    // The closing brace goes to a line of its own below the caret's.
    const TBufferCoord kept = m_editor.caretXY();
    m_editor.runCommand(TEditorKeyCommand::DeleteLastChar);
    m_editor.runCommand(TEditorKeyCommand::LineBreak);
    m_editor.setCaretXY(kept);
    if (m_editor.caretX() != kept.column)
      m_editor.insertText(unit);
  }
}

// ---------------------------------------------------------------- automatic closing

bool TBraceMatcher::IsBracketUnmatched(QChar open, QChar close) {
  // Without a lexer the bracket counts as unmatched. Rows for PHP, ES and CSS symbols let the test
  // work in each of those languages.
  TWebLexQsciLexer* lexer = Lexer();
  if (!lexer)
    return true;
  const std::u16string o(1, open.unicode()), c(1, close.unicode());
  const TSynTokenMatch rows[] = {{o, c, wtkPhpSymbol}, {o, c, wtkEsSymbol}, {o, c, wtkCssSymbol}};
  TSynTokenMatched found;
  return lexer->matchingTokenAt(lexer->caretPoint(), rows, found) != tmrCloseMatched;
}

// The typed closer is stepped over only when the same character stands right of the caret. With a
// lexer, that closer must also be no bracket token or a matched one; any other result inserts the
// typed closer.
bool TBraceMatcher::TypesOver(QChar open, QChar close) {
  const QString line = m_editor.currentLineText();
  const int at = m_editor.caretX() - 1;
  const bool closerHere = at < line.size() && line.at(at) == close;
  TWebLexQsciLexer* lexer = Lexer();
  if (!lexer || !closerHere)
    return closerHere;
  // In a string or comment the closer is no bracket token: the closer that
  // typing "(" put there is typed over all the same.
  const std::u16string o(1, open.unicode()), c(1, close.unicode());
  const TSynTokenMatch rows[] = {{o, c, wtkPhpSymbol}, {o, c, wtkEsSymbol}, {o, c, wtkCssSymbol}};
  TSynTokenMatched found;
  const int code = lexer->matchingTokenAt(lexer->caretPoint(), rows, found);
  return code == tmrNone || code == tmrCloseMatched;
}

// Only quotes placed by auto-closing carry the hidden indicator, so a quote the user typed is
// never stepped over.
bool TBraceMatcher::TypesOverQuote(QChar quote) {
  const QString line = m_editor.currentLineText();
  const int at = m_editor.caretX() - 1;
  return at < line.size() && line.at(at) == quote &&
         m_editor.hasIndicatorAt(kAutoClosedQuoteIndicator, m_editor.caretXY());
}

// Closing is refused inside a string token or a single- or double-quoted PHP range, but allowed in
// backtick and heredoc ranges. It is also refused after an error token that starts with a quote.
bool TBraceMatcher::CanAutoCloseQuote() {
  TWebLexQsciLexer* lexer = Lexer();
  if (!lexer)
    return true;
  const int caret = m_editor.caretX() - 1;
  TWebLexTokenKind kind = wtkEol;
  std::u16string token;
  // The last token that starts at or before the caret; the scan ends on the
  // token after it (or at the line's end), where the PHP state is read.
  const TWebLexBase& scanner = lexer->scanLine(m_editor.caretY() - 1, [&](const TWebLexBase& h) {
    // Returning true continues the scan; the first token that starts right of the caret (0-based
    // here) stops it.
    if (h.GetTokenPos() > caret)
      return false;
    kind = h.GetTokenId();
    token = h.GetToken();
    return true;
  });
  const int php = scanner.GetPhpRange();
  bool result = true;
  if (php != wprBacktick && php != wprHeredoc) {
    if (kind == wtkMLTagKeyValueQuoted || kind == wtkCssValString || kind == wtkEsString || kind == wtkPhpString ||
        kind == wtkPhpStringSpecial || php == wprDoubleQuoted || php == wprSingleQuoted)
      result = false;
  }
  if ((kind == wtkMLError || kind == wtkCssError) && !token.empty() && (token[0] == u'"' || token[0] == u'\''))
    result = false;
  return result;
}

// Called after ">" was inserted. In "<my-el>" with the caret after ">", close is 6, open is 0, the
// name scan stops at 6, and "my-el" is returned because it contains a hyphen; "div" would give an
// empty string.
QString TBraceMatcher::CustomElementBeforeCaret() const {
  const QString line = m_editor.currentLineText();
  const qsizetype close = m_editor.caretX() - 2;  // the ">" just typed
  const qsizetype open = close > 0 ? line.lastIndexOf(QLatin1Char('<'), close - 1) : -1;
  if (open < 0 || open + 1 >= close || !line.at(open + 1).isLetter())
    return {};
  // Another ">" between the "<" and the typed one means the "<" belongs to a finished tag.
  if (line.indexOf(QLatin1Char('>'), open) < close)
    return {};
  qsizetype end = open + 1;
  while (end < close && isTagNameTail(line.at(end)))
    ++end;
  // A name followed at once by anything but whitespace, a control character or "/" is not taken.
  if (end < close && line.at(end).unicode() > 32 && line.at(end) != QLatin1Char('/'))
    return {};
  const QString name = line.mid(open + 1, end - open - 1);
  return name.contains(QLatin1Char('-')) ? name : QString();
}

void TBraceMatcher::AutoCloseTag() {
  TWebLexQsciLexer* lexer = Lexer();
  if (!lexer)
    return;
  m_editor.insertText(QStringLiteral(">"));
  // A custom element's name runs on past its hyphens, where the lexer sees
  // an error inside the tag; being no HTML element, it gets its end tag.
  QString name = CustomElementBeforeCaret();
  if (!name.isEmpty()) {
    if (m_editor.currentLineText().at(m_editor.caretX() - 3) == QLatin1Char('/'))
      return;  // closed in itself: "<my-icon/>"
  } else {
    const TSynTokenMatch row[] = {{u"<", u">", wtkMLTag}};
    TSynTokenMatched found;
    const TSynPoint caret = lexer->caretPoint();
    // Asks one position left of the caret, on the ">" just inserted, whether a "<" pairs with it.
    if (lexer->matchingTokenAt({caret.X - 1, caret.Y}, row, found) != tmrCloseMatched)
      return;
    // The name is the first token that ends after the character behind "<".
    const int afterOpen = found.OpenTokenPos.X;  // 0-based index of that character
    TWebLexTokenKind kind = wtkEol;
    bool hasEndTag = false;
    lexer->scanLine(found.OpenTokenPos.Y - 1, [&](const TWebLexBase& h) {
      if (h.GetTokenPos() + h.GetTokenLen() <= afterOpen)
        return true;
      kind = h.GetTokenId();
      name = QString::fromStdU16String(std::u16string(h.GetToken()));
      if (const auto* ml = dynamic_cast<const TWebLexMLSyn*>(&h)) {
        const int id = ml->GetTagId();
        // A known tag gets an end tag only when its id lies in the table and the table does not
        // flag it as empty. An undefined tag name always gets one.
        hasEndTag = id >= 0 && id < MLTagCount && !(MLTagData[id] & MLTagFlagEmpty);
      }
      return false;
    });
    if (!((kind == wtkMLTagName && hasEndTag) || kind == wtkMLTagNameUndef))
      return;
  }
  const QString endTag = QStringLiteral("</") + name + QLatin1Char('>');
  m_editor.insertText(endTag);
  // The caret goes back over the end tag, so it stands between ">" and "</name>".
  m_editor.setCaretIndex(m_editor.caretIndex() - int(endTag.size()));
}

void TBraceMatcher::KeyPress(QChar& key) {
  const TDocumentSettings& s = Settings();
  TWebLexQsciLexer* lexer = Lexer();
  if (lexer && isWebItem(m_host.syntax()) &&
      (lexer->highlighterTypesAtCaret() & HighlighterTypeBit(whtMarkup))) {
    if (s.autoCloseTags && key == QLatin1Char('>')) {
      AutoCloseTag();
      key = QChar();
    }
    return;
  }
  if (!s.autoCloseBrackets)
    return;
  const char16_t k = key.unicode();
  if (k == u'}' || k == u')' || k == u']') {
    const QChar open = k == u'}' ? QLatin1Char('{') : k == u')' ? QLatin1Char('(') : QLatin1Char('[');
    // With a selection the typed closer replaces it instead of stepping.
    if (!m_editor.selAvail() && TypesOver(open, key)) {
      m_editor.setCaretX(m_editor.caretX() + 1);
      key = QChar();
      return;
    }
  }
  if ((k == u'"' || k == u'\'') && !m_editor.selAvail() && TypesOverQuote(key)) {
    m_editor.clearIndicator(kAutoClosedQuoteIndicator, m_editor.caretXY(), 1);
    m_editor.setCaretX(m_editor.caretX() + 1);
    key = QChar();
    return;
  }
  QChar closer;
  if (k == u'{' && s.autoCloseBraces)
    closer = QLatin1Char('}');
  else if (k == u'(' && s.autoCloseParentheses)
    closer = QLatin1Char(')');
  else if (k == u'[' && s.autoCloseSquareBrackets)
    closer = QLatin1Char(']');
  else if (k == u'"' && s.autoCloseDoubleQuotes && CanAutoCloseQuote())
    closer = QLatin1Char('"');
  else if (k == u'\'' && s.autoCloseSingleQuotes && CanAutoCloseQuote())
    closer = QLatin1Char('\'');
  // Typing over a selection replaces it: nothing is added then.
  if (closer.isNull() || m_editor.selAvail())
    return;
  // The closer is inserted and the caret moved back before the typed key goes in, so the key lands
  // left of it, as in "(|)". The break keeps this apart from earlier typing.
  m_editor.addGroupBreak();
  m_editor.insertText(QString(closer));
  m_editor.setCaretIndex(m_editor.caretIndex() - 1);
  if (closer == QLatin1Char('"') || closer == QLatin1Char('\''))
    m_editor.fillIndicator(kAutoClosedQuoteIndicator, m_editor.caretXY(), 1);
}
