#pragma once
// The code-template expander: Ctrl+J in an attached editor replaces the word
// left of the caret by the template of that name, the caret where the
// template's first "|" stood.

#include "documents/codetemplates.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class TEditMemo;

// The templates of a list in the text form: a line "[name | comment]"
// starts a template, the lines up to the next such line are its text.
TCodeTemplateList ParseTemplateList(const QStringList& lines);

// The word an expansion replaces: left of a 1-based caret column, ended by
// a blank, a control character or one of `endOfToken`, and taking a "<"
// just before it along. Empty when the caret is beyond the line's end.
QString TemplateTokenAt(const QString& line, int caretColumn, const QString& endOfToken);

class TCodeTemplateExpander : public QObject {
  Q_OBJECT

public:
  explicit TCodeTemplateExpander(QObject* parent = nullptr);
  ~TCodeTemplateExpander() override;

  void SetTemplates(const TCodeTemplateList& templates);
  const TCodeTemplateList& Templates() const { return m_templates; }
  bool CaseSensitive = false;
  QString EndOfTokenChr = QStringLiteral("()[]{}.");
  // One step of indentation, for the body of a block the template opens.
  QString IndentUnit = QStringLiteral("\t");

  // The main attached editor; setting it detaches the one before.
  TEditMemo* Editor() const { return m_editor; }
  void SetEditor(TEditMemo* editor);
  // Editors whose Ctrl+J the expander takes; a destroyed editor leaves.
  void AddEditor(TEditMemo* editor);
  void RemoveEditor(TEditMemo* editor);
  QList<TEditMemo*> Editors() const;

  // Expands the word left of the caret.
  void ExecuteAtCaret(TEditMemo& editor);
  // Expands one word that ends at the caret; false when nothing happened.
  bool ExpandToken(const QString& token, TEditMemo& editor);

private:
  struct Attached {
    QPointer<TEditMemo> editor;
    int hook = 0;
  };
  const TCodeTemplate* Find(const QString& token) const;

  TCodeTemplateList m_templates;
  QPointer<TEditMemo> m_editor;
  QList<Attached> m_attached;
};
