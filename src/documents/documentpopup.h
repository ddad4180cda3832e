#pragma once
// The document window's editor pop-up menu and the small commands it runs:
// the word at the caret in captions, Open File at Cursor, Ctrl+click, inline
// todo and bug comments, snippets from the selection, uncommenting, word
// wrap, Key Lock, and the keys the window takes from the main window's
// customisable commands.

#include <QDialog>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class IMainServices;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class TEditMemo;
class TMainChildForm;

// Services of later subsystems that the pop-up calls; each stays empty (its
// items do nothing) until its subsystem sets it.
struct TDocumentHooks {
  // The declaration search for a word.
  std::function<void(const QString& word)> jumpToDeclaration;
  // The snippet dialog for a text, with the snippet category chosen.
  std::function<void(const QString& category, const QString& text)> makeSnippet;
};
TDocumentHooks& DocumentHooks();

// The small comment dialog of the inline todo and bug items.
class Tdlg_insideitem : public QDialog {
  Q_OBJECT

public:
  explicit Tdlg_insideitem(QWidget* parent = nullptr);
  void SetHeader(const QString& caption);
  QString Comment() const;
  void SetComment(const QString& comment);

  QLineEdit* edt_comment = nullptr;
  QPushButton* btnOk = nullptr;

private:
  QWidget* m_header = nullptr;
};

class TDocumentPopup : public QObject {
  Q_OBJECT

public:
  explicit TDocumentPopup(TMainChildForm& form);

  // Questions the commands ask; tests answer them.
  struct Prompts {
    // The inline item's comment; none on Cancel.
    std::function<std::optional<QString>(QWidget* parent, const QString& caption, const QString& comment)> insideItem;
    // The Open dialog, started from a name; empty on Cancel.
    std::function<QString(QWidget* parent, const QString& folder, const QString& name)> openFile;
  };
  static Prompts& Dialogs();

  QMenu* EditPopup() const { return m_menu; }
  QAction* Item(const QString& name) const { return m_items.value(name); }

  // The menu at a global position, captions set from the word at the caret.
  void Popup(QPoint globalPosition);
  // The gutter's menu: only "Configure Gutter...".
  void PopupGutter(QPoint globalPosition);
  // Captions and states as the menu opens.
  void EditPopupPopup();
  // Keys of the items from the main window's commands.
  void actSetShortcutPopUp();

  // The file named at the caret (or selected), opened; false when nothing
  // was found or the name was empty.
  bool actOpenInclude();
  // The file a name stands for: as it is when absolute, else in the
  // document's folder, else in the project's root; empty when none exists.
  QString ResolveIncludeName(const QString& name) const;
  // "//" + prefix + comment (PHP) or "<!--" + prefix + comment + "-->".
  void InlineItem(bool bug, bool html);
  void Uncomment();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QAction* Add(QMenu* menu, const QString& name, const QString& caption, std::function<void()> run);
  void BuildMenu();
  IMainServices* Services() const;
  void TriggerMain(const QString& id) const;

  TMainChildForm& m_form;
  QPointer<TEditMemo> m_editor;
  QMenu* m_menu = nullptr;
  QMenu* m_searchMenu = nullptr;
  QMenu* m_snippetMenu = nullptr;
  QMenu* m_toggleMenu = nullptr;
  QMenu* m_gotoMenu = nullptr;
  QHash<QString, QAction*> m_items;
  // Captions without the word, as built.
  QHash<QString, QString> m_plainCaptions;
};
