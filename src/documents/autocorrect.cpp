/*
 * Keeps a list of typed texts and their corrections and applies it to text. The helpers read and
 * write the tab-separated list lines, find a listed text that ends just before a word break, match
 * the case of what was typed, and correct a whole text in one pass. TEditorAutoCorrect connects
 * these to one editor through two paths. A command hook runs after a typed break character or
 * before Return or Tab, and a viewport event filter runs on a mouse press. Both paths call
 * correctAtCaret, which searches the line left of the caret and replaces the match in an undo step
 * of its own. Items and options are plain state, read anew on each event.
 */
#include "documents/autocorrect.h"

#include "documents/editmemo.h"

#include <QEvent>

#include <Qsci/qsciscintilla.h>

#include <algorithm>

namespace {

// Both the single-word search and the whole-text pass use this one test, so "word" means the same
// in both.
bool isBreak(QChar c) {
  return c.isSpace() || TEditMemo::isWordBreakChar(c);
}

bool sameText(QStringView a, QStringView b, bool ignoreCase) {
  return a.compare(b, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

// Only the first letter changes and leading non-letters are skipped, so "(hello" becomes "(Hello".
QString capitalised(QString text) {
  for (QChar& c : text) {
    if (c.isLetter()) {
      c = c.toUpper();
      break;
    }
  }
  return text;
}

// Gives a null QChar when there is no letter; its isUpper() is false, so a text without letters
// never counts as capitalised.
QChar firstLetter(const QString& text) {
  for (QChar c : text) {
    if (c.isLetter())
      return c;
  }
  return {};
}

}  // namespace

TAutoCorrectItem parseAutoCorrectLine(QStringView line) {
  // The split is at the last tab, so the typed text may contain tabs itself: "a\tb\tc" gives the
  // original "a\tb" and the correction "c".
  const qsizetype tab = line.lastIndexOf(u'\t');
  if (tab < 0)
    return {line.toString(), QString()};
  return {line.left(tab).toString(), line.mid(tab + 1).toString()};
}

TAutoCorrectList parseAutoCorrectLines(const QStringList& lines) {
  TAutoCorrectList items;
  items.reserve(lines.size());
  for (const QString& line : lines)
    items << parseAutoCorrectLine(line);
  return items;
}

QStringList autoCorrectLines(const TAutoCorrectList& items) {
  QStringList lines;
  lines.reserve(items.size());
  for (const TAutoCorrectItem& item : items)
    lines << item.original + QLatin1Char('\t') + item.correction;
  return lines;
}

// An exact match keeps the correction as written. With ignoreCase, typing "TEH" for the original
// "teh" gives "THE", and "Teh" gives "The". An original that starts with a capital already never
// capitalises the correction.
QString correctionInCaseOf(const QString& typed, const QString& original, const QString& correction) {
  if (typed == original)
    return correction;
  int letters = 0;
  bool allUpper = true;
  for (QChar c : typed) {
    if (!c.isLetter())
      continue;
    ++letters;
    allUpper = allUpper && c.isUpper();
  }
  // Needing more than one letter keeps a one-letter word such as "I" out of the all-capitals case;
  // it falls to the first-letter test below.
  if (letters > 1 && allUpper)
    return correction.toUpper();
  if (firstLetter(typed).isUpper() && !firstLetter(original).isUpper())
    return capitalised(correction);
  return correction;
}

TAutoCorrection findAutoCorrection(QStringView before, const TAutoCorrectList& items,
                                   const TAutoCorrectOptions& options) {
  // best.length starts at 0 and items no longer than the current best are skipped, so the longest
  // match wins; among equal lengths, the first listed wins.
  TAutoCorrection best;
  for (const TAutoCorrectItem& item : items) {
    const QString& original = item.original;
    if (original.isEmpty() || original.size() > before.size() || original.size() <= best.length)
      continue;
    const qsizetype start = before.size() - original.size();
    const QStringView typed = before.mid(start);
    if (!sameText(typed, original, options.ignoreCase))
      continue;
    // "(c)" still matches after "x" because it begins with a break, but "teh" does not match at
    // the end of "myteh".
    if (start > 0 && !isBreak(before[start - 1]) && !isBreak(original.front()))
      continue;  // the end of a longer word
    const QString replacement = options.maintainCase
                                    ? correctionInCaseOf(typed.toString(), original, item.correction)
                                    : item.correction;
    // Skipping keeps best unchanged, so a shorter listed text may still give a real change.
    if (replacement == typed)
      continue;
    best = {start, original.size(), replacement};
  }
  return best;
}

// Empty originals are dropped because they would match at every position without advancing `at`.
// The stable sort puts the longest first and keeps the list order among equal lengths, so the
// first hit at a position is the one wanted.
QString autoCorrectText(const QString& text, const TAutoCorrectList& items, const TAutoCorrectOptions& options) {
  TAutoCorrectList longestFirst;
  for (const TAutoCorrectItem& item : items) {
    if (!item.original.isEmpty())
      longestFirst << item;
  }
  std::stable_sort(longestFirst.begin(), longestFirst.end(),
                   [](const TAutoCorrectItem& a, const TAutoCorrectItem& b) {
                     return a.original.size() > b.original.size();
                   });
  QString out;
  out.reserve(text.size());
  qsizetype at = 0;
  while (at < text.size()) {
    // Unlike the search before the caret, a match here needs a break, or a break in the original,
    // at both ends.
    const bool wordStart = at == 0 || isBreak(text[at - 1]);
    const TAutoCorrectItem* hit = nullptr;
    for (const TAutoCorrectItem& item : std::as_const(longestFirst)) {
      const QString& original = item.original;
      if (at + original.size() > text.size() || (!wordStart && !isBreak(original.front())))
        continue;
      const qsizetype end = at + original.size();
      if (end < text.size() && !isBreak(text[end]) && !isBreak(original.back()))
        continue;
      if (sameText(QStringView(text).mid(at, original.size()), original, options.ignoreCase)) {
        hit = &item;
        break;
      }
    }
    // A hit is replaced and scanning resumes after it, so the replacement text is never scanned
    // again.
    if (!hit) {
      out += text[at++];
      continue;
    }
    const QString typed = text.mid(at, hit->original.size());
    out += options.maintainCase ? correctionInCaseOf(typed, hit->original, hit->correction) : hit->correction;
    at += hit->original.size();
  }
  return out;
}

// After a typed break the break is already in the line, so back is 1. Return and Tab are handled
// before they run, so the word ends at the caret. With a selection those keys would replace it, so
// nothing is corrected then.
TEditorAutoCorrect::TEditorAutoCorrect(TEditMemo* editor) : QObject(editor), m_editor(editor) {
  m_hook = editor->addCommandHook([this](bool after, TEditorCommand command, QChar ch) {
    if (!m_options.enabled || m_items.isEmpty() || !m_editor || m_editor->isReadOnly())
      return;
    if (after && command == TEditorCommand::Char && isBreak(ch))
      correctAtCaret(1);
    else if (!after && (command == TEditorCommand::LineBreak || command == TEditorCommand::Tab) &&
             !m_editor->selAvail())
      correctAtCaret(0);
  });
  editor->scintilla()->viewport()->installEventFilter(this);
}

TEditorAutoCorrect::~TEditorAutoCorrect() {
  if (m_editor)
    m_editor->removeCommandHook(m_hook);
}

// Columns are 1-based. With the line "teh " and the caret at column 5 after the space, back 1
// gives end = 3; line[3] is the space, and "teh" is searched.
bool TEditorAutoCorrect::correctAtCaret(int back) {
  if (!m_editor)
    return false;
  const TBufferCoord caret = m_editor->caretXY();
  const QString line = m_editor->lineText(caret.line);
  const qsizetype end = caret.column - 1 - back;
  if (end < 0 || end > line.size())
    return false;
  // After a typed break, that break must be what stands before the caret.
  if (back > 0 && !isBreak(line[end]))
    return false;
  const TAutoCorrection correction = findAutoCorrection(QStringView(line).left(end), m_items, m_options);
  if (!correction.found())
    return false;
  // Group breaks on both sides keep the correction apart from the typing around it, so one Undo
  // removes only the correction.
  m_editor->addGroupBreak();
  {
    TEditorUndoBlock block(*m_editor);
    // Undo puts the caret back where the user left it, after the break.
    m_editor->keepSelectionInUndo();
    m_editor->selectFrom({int(correction.start) + 1, caret.line}, int(correction.length));
    m_editor->setSelText(correction.replacement);
    // Moves the caret `back` characters on, past the typed break, so typing continues where it
    // was.
    m_editor->setCaretIndex(m_editor->caretIndex() + back);
  }
  m_editor->addGroupBreak();
  return true;
}

bool TEditorAutoCorrect::correctAll() {
  if (!m_editor || m_editor->isReadOnly())
    return false;
  const QString text = m_editor->text();
  const QString corrected = autoCorrectText(text, m_items, m_options);
  if (corrected == text)
    return false;
  // Only line and column are kept; when the correction changed the length of text before the
  // caret, the caret lands on other text.
  const TBufferCoord caret = m_editor->caretXY();
  m_editor->setText(corrected);
  m_editor->setCaretXY(caret);
  return true;
}

// The filter sees the press before the viewport does, so the correction applies at the caret's old
// place. Returning the base result lets the click go through.
bool TEditorAutoCorrect::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && m_editor && m_options.enabled &&
      m_options.correctOnMouseDown && !m_editor->isReadOnly() && !m_editor->selAvail()) {
    // Only a caret that stands right after a word: one inside a word
    // would cut it.
    const QString line = m_editor->currentLineText();
    // at is the 0-based index of the character right of the caret; the caret must be at the line's
    // end or before a break.
    const int at = m_editor->caretX() - 1;
    if (at >= line.size() || isBreak(line[at]))
      correctAtCaret(0);
  }
  return QObject::eventFilter(watched, event);
}
