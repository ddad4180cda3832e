#pragma once
// The search and replace dialogs of a document and the confirmation asked
// for each hit of a replace run.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The search and replace boxes with "String Auto Complete" on offer the
// earlier texts that begin with what is typed in a list; the typed text
// itself is never completed. Off, they offer only their drop-down list.
void setHistoryCompletion(QComboBox* combo, bool on);

// The dark band with the white title at the top of every dialog.
QWidget* createDialogHeader(QWidget* parent, const QString& title);

// "Search": what to find and how. It closes with OK ("Find"), with Cancel
// ("Close") or, after "Find all", with Cancel and findAllRequested() set.
class TTextSearchDialog : public QDialog {
  Q_OBJECT

public:
  explicit TTextSearchDialog(QWidget* parent = nullptr);

  QString searchText() const;
  void setSearchText(const QString& text);
  QStringList searchHistory() const;
  void setSearchHistory(const QStringList& history);
  // Typed texts complete from the history.
  void setAutoComplete(bool on);

  bool caseSensitive() const;
  bool wholeWords() const;
  bool fromCursor() const;
  bool selectedOnly() const;
  bool regularExpression() const;
  bool markResults() const;
  bool backwards() const;
  bool allDocuments() const;
  void setOptions(bool caseSensitive, bool wholeWords, bool fromCursor, bool selectedOnly, bool regularExpression);
  void setMarkResults(bool mark);
  void setBackwards(bool backwards);

  // "Find all" (or "Replace All") was clicked.
  bool findAllRequested() const { return m_findAllRequested; }

  QPushButton* findButton() const { return btnOK; }
  QPushButton* findAllButton() const { return btnFindAll; }
  QPushButton* closeButton() const { return btnCancel; }

  void done(int result) override;

protected:
  TTextSearchDialog(QWidget* parent, bool replace);
  // Runs as the dialog closes, before done() returns.
  virtual void closeQuery();
  void updateButtons();

  QComboBox* cbSearchText = nullptr;
  QCheckBox* cbSearchCaseSensitive = nullptr;
  QCheckBox* cbSearchWholeWords = nullptr;
  QCheckBox* cbSearchFromCursor = nullptr;
  QCheckBox* cbSearchSelectedOnly = nullptr;
  QCheckBox* cbRegularExpression = nullptr;
  QCheckBox* cbMark = nullptr;
  QRadioButton* rb_scope_current = nullptr;
  QRadioButton* rb_scope_all = nullptr;
  QRadioButton* rb_forward = nullptr;
  QRadioButton* rb_backward = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnFindAll = nullptr;
  QPushButton* btnCancel = nullptr;
  QWidget* m_replaceRow = nullptr;  // where the replace dialog puts its field

private:
  bool m_findAllRequested = false;
};

// "Replace": the search dialog with a replacement; its buttons read
// "Replace" and "Replace All".
class TTextReplaceDialog : public TTextSearchDialog {
  Q_OBJECT

public:
  explicit TTextReplaceDialog(QWidget* parent = nullptr);

  QString replaceText() const;
  void setReplaceText(const QString& text);
  QStringList replaceHistory() const;
  void setReplaceHistory(const QStringList& history);
  void setAutoComplete(bool on);

protected:
  void closeQuery() override;

private:
  QComboBox* cbReplaceText = nullptr;
};

// "Confirm replace": Yes, No, Cancel or Yes to all for one hit.
class TConfirmReplaceDialog : public QDialog {
  Q_OBJECT

public:
  enum Answer { Yes = 100, No, Cancel, YesToAll };

  explicit TConfirmReplaceDialog(QWidget* parent = nullptr);
  void setSearchText(const QString& text);

  QPushButton* button(Answer answer) const;

private:
  QLabel* lblConfirmation = nullptr;
  QPushButton* m_buttons[4] = {};
};
