#pragma once
// The "Syntax Highlighters" page of the preferences: the colours and font
// styles of every highlighter's attributes, a sample, and the reset of one
// highlighter to its defaults. Edits reach the open documents at once.

#include "documents/colourfile.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;
class QsciScintilla;
class THighlighterSet;

class TSyntaxColoursPage : public QWidget {
  Q_OBJECT

public:
  TSyntaxColoursPage(THighlighterSet& highlighters, QString userFolder, QWidget* parent = nullptr);

  // The colour the "Global: Inactive" attribute takes on a web reset (the
  // intelligent-highlighter colour of the preferences), as 0x00BBGGRR.
  std::function<qint32()> inactiveForeground = [] { return colourValue(0xCF, 0xCF, 0xCF); };
  // Picks a colour, starting at the given one; invalid on Cancel.
  std::function<QColor(QWidget* parent, const QColor& initial)> pickColour;
  // Tells the user that the page's own writes of the colour files failed.
  std::function<void(QWidget* parent, const QString& text)> reportError;

  // Reads the colour files into the page (first show of the page) and
  // writes the page's colours to them (Apply, and every highlighter switch).
  void LoadSyntaxFromReg();
  // The first file that could not be written, if any.
  TIoOutcome SaveSyntaxToReg();

  // Names as the list shows them: "(none)" first, then sorted.
  QStringList HighlighterNames() const;
  void SelectHighlighter(const QString& name);
  QString SelectedHighlighter() const;
  QStringList AttributeNames() const;
  void SelectAttribute(int row);
  // The attribute shown now (index into the highlighter's scheme).
  TColourAttribute CurrentAttribute() const;
  void SetStyle(qint32 style);
  void SetForeground(qint32 value);
  void SetBackground(qint32 value);
  // Asks, then writes the defaults of the selected highlighter.
  void ResetSelectedHighlighter();
  // The attribute of the sample text at a position, selected in the list.
  void SelectAttributeAt(int position);
  QsciScintilla* Sample() const { return m_sample; }

private:
  struct Entry;
  const Entry* CurrentEntry() const;
  int CurrentIndex() const;
  void ShowAttribute();
  void Changed(const std::function<void(TColourAttribute&)>& change);
  void UpdateSample();
  TColourScheme& SchemeOf(const QString& language);

  THighlighterSet& m_highlighters;
  QString m_userFolder;
  QHash<QString, TColourScheme> m_schemes;  // "web" for the four web files
  bool m_loaded = false;
  bool m_showing = false;

  QListWidget* lbHighlighters = nullptr;
  QListWidget* lbAttributes = nullptr;
  QCheckBox* chkBold = nullptr;
  QCheckBox* chkItalic = nullptr;
  QCheckBox* chkUnderline = nullptr;
  QCheckBox* chkStrikeOut = nullptr;
  QPushButton* colForeground = nullptr;
  QPushButton* colBackground = nullptr;
  QPushButton* btnReset = nullptr;
  QsciScintilla* m_sample = nullptr;
};
