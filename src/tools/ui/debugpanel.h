#pragma once
// The "Debug" panel: the interpreter's messages ("PHP"), the page of the
// documentation generator ("phpDocumentor") and HTML Tidy's messages ("HTML
// Tidy"). A double click or "Jump to Source" asks for a jump.

#include "tools/phprun.h"

#include <QList>
#include <QWidget>

class QLabel;
class QMenu;
class QTabWidget;
class QTreeWidget;

class TDebugPanel : public QWidget {
  Q_OBJECT

public:
  enum Page { PagePhp = 0, PagePhpDoc = 1, PageTidy = 2 };

  explicit TDebugPanel(QWidget* parent = nullptr);

  QTabWidget* Tabs() const { return tc_debug; }
  void SelectPage(Page page);
  // The generator's page, for its own controls.
  QWidget* PhpDocPage() const { return m_phpDocPage; }

  // "PHP": the rows of the last run or check, and a line above them about
  // how that run went (where it ran, why it was stopped); empty hides it.
  void SetRunNotice(const QString& text);
  QString RunNotice() const;
  void ClearCompilerOutput();
  void AddCompilerMessages(const QList<TInterpreterMessage>& messages);
  int CompilerMessageCount() const;
  TInterpreterMessage CompilerMessage(int row) const;
  QTreeWidget* CompilerOutput() const { return m_compilerOutput; }

  // "HTML Tidy": one row per message line, each with its document.
  void SetTidyMessages(const QStringList& lines, const QString& fileName);
  int TidyMessageCount() const;
  QString TidyMessage(int row) const;
  QString TidyFileName(int row) const;
  QTreeWidget* TidyMessages() const { return lv_tidy_msg; }

signals:
  void compilerMessageActivated(int row);
  void tidyMessageActivated(int row);

private:
  void JumpToSource();

  QTabWidget* tc_debug = nullptr;
  QTreeWidget* m_compilerOutput = nullptr;
  QLabel* m_runNotice = nullptr;
  QWidget* m_phpDocPage = nullptr;
  QTreeWidget* lv_tidy_msg = nullptr;
  QMenu* popup_debug = nullptr;
};
