#pragma once
// Auto-correction: a list of typed texts and their corrections, applied in
// an editor while the user types (when a word is ended) and over a whole
// text on request.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>

class TEditMemo;

struct TAutoCorrectItem {
  QString original;
  QString correction;
  friend bool operator==(const TAutoCorrectItem&, const TAutoCorrectItem&) = default;
};
using TAutoCorrectList = QList<TAutoCorrectItem>;

// "AutoCorrect.dat" holds one item per line: the typed text, a tab, the
// correction. The line is split at its last tab; a line without one is all
// typed text.
TAutoCorrectItem parseAutoCorrectLine(QStringView line);
TAutoCorrectList parseAutoCorrectLines(const QStringList& lines);
QStringList autoCorrectLines(const TAutoCorrectList& items);

struct TAutoCorrectOptions {
  bool enabled = true;
  bool ignoreCase = true;
  // A typed text in capitals (or with a capital first letter) gives the
  // correction in capitals (or with a capital first letter).
  bool maintainCase = true;
  // A click in the editor corrects the word the caret stands after.
  bool correctOnMouseDown = false;
  friend bool operator==(const TAutoCorrectOptions&, const TAutoCorrectOptions&) = default;
};

// A listed text found at the end of a text: where it starts, how long it is
// and what replaces it.
struct TAutoCorrection {
  qsizetype start = -1;
  qsizetype length = 0;
  QString replacement;
  bool found() const { return start >= 0; }
};

// The correction for the text that ends `before` (what stands left of the
// place where a word was ended). A listed text counts only where it begins
// a word: at the start, after a word break, or when it begins with a break
// itself ("(c)"). The longest listed text wins. Nothing when disabled.
TAutoCorrection findAutoCorrection(QStringView before, const TAutoCorrectList& items,
                                   const TAutoCorrectOptions& options);
// The correction as `typed` was written (see maintainCase).
QString correctionInCaseOf(const QString& typed, const QString& original, const QString& correction);
// Every listed text that stands as a word of its own in `text` corrected.
QString autoCorrectText(const QString& text, const TAutoCorrectList& items, const TAutoCorrectOptions& options);

// Watches one editor: a typed word break, Return or Tab corrects the word
// before it; each correction is one undo step of its own, so one Undo puts
// back what was typed.
class TEditorAutoCorrect : public QObject {
  Q_OBJECT

public:
  explicit TEditorAutoCorrect(TEditMemo* editor);
  ~TEditorAutoCorrect() override;

  void setItems(const TAutoCorrectList& items) { m_items = items; }
  const TAutoCorrectList& items() const { return m_items; }
  void setOptions(const TAutoCorrectOptions& options) { m_options = options; }
  const TAutoCorrectOptions& options() const { return m_options; }

  // Corrects the word that ends `back` characters left of the caret on its
  // line; the caret keeps its place after the text. True when it changed.
  bool correctAtCaret(int back = 0);
  // The whole text, one undo step; the caret keeps its column and line.
  bool correctAll();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<TEditMemo> m_editor;
  int m_hook = 0;
  TAutoCorrectList m_items;
  TAutoCorrectOptions m_options;
};
