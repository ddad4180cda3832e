/*
 * Builds the editor's context menu for one document window and runs its items. The constructor
 * builds the menu once through Add. Add records each action by object name in m_items and keeps
 * its plain caption in m_plainCaptions. It also adds the action to the form so the action's keys
 * work there. EditPopupPopup rewrites captions from those plain captions each time the menu opens,
 * and actSetShortcutPopUp copies keys from the main window's command registry onto the items.
 * Items either act on the editor directly or trigger main-window commands by id through
 * Services(), which may be null. Features owned by other subsystems arrive through the shared
 * DocumentHooks, and the viewport event filter opens the menu and handles Ctrl+click.
 */
#include "documents/documentpopup.h"

#include "documents/bracematch.h"
#include "documents/documentmarks.h"
#include "documents/editcommands.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "platform/commands/commandregistry.h"
#include "platform/widgets/headerband.h"

#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {

// The web searches of the pop-up: item (also the id of the main window's
// command that searches with that engine) and engine.
struct TWebSearch {
  // Object name of the item, and also the id of the main-window command it triggers.
  const char* item;
  // Plain caption. When there is a word or selection, EditPopupPopup puts it in front of this
  // caption.
  const char* engine;
};
// The order here is the menu order. Both BuildMenu and EditPopupPopup walk this table.
const TWebSearch kWebSearches[] = {
    {"btn_popup_onlinesearch_php", "PHP (php.net)"},
    {"btn_popup_onlinesearch_google", "Google"},
    {"btn_popup_onlinesearch_msn", "Live Search (Microsoft)"},
    {"btn_popup_onlinesearch_yahoo", "Yahoo!"},
    {"btn_popup_onlinesearch_altavista", "Altavista"},
    {"btn_popup_onlinesearch_wikipedia", "Wikipedia"},
    {"btn_popup_onlinesearch_koders", "Koders"},
};

// Each category becomes an item named "EditPopupMakeSnippet" plus the category, in this order.
const char* const kSnippetCategories[] = {"General", "PHP",        "HTML",     "CSS",  "XML",  "SQL",    "JavaScript",
                                          "VBScript", "Java", "Perl", "C#", "Python", "Ruby"};

// Items and the main-window commands whose keys they show.
const std::pair<const char*, const char*> kItemKeys[] = {
    {"btn_jumptodeclaration", "aJumpToDeclaration"},
    {"EditPopupOpenInclude", "aOpenFileAtCursor"},
    {"EditPopupLookupPHP", "aPHPManual"},
    {"btn_popup_onlinesearch_php", "aSearchPHP"},
    {"btn_popup_onlinesearch_google", "aSearchGoogle"},
    {"btn_popup_onlinesearch_msn", "aSearchLive"},
    {"btn_popup_onlinesearch_yahoo", "aSearchYahoo"},
    {"btn_popup_onlinesearch_altavista", "aSearchAltervista"},
    {"btn_popup_onlinesearch_wikipedia", "aSearchWikipedia"},
    {"btn_popup_onlinesearch_koders", "aSearchKoders"},
    {"EditPopupUndo", "aUndo"},
    {"EditPopupRedo", "aRedo"},
    {"EditPopupCut", "aCut"},
    {"EditPopupCopy", "aCopy"},
    {"EditPopupPaste", "aPaste"},
    {"EditPopupSelectAll", "aSelectAll"},
    {"itemWordwrap", "aWordwrap"},
    {"EditPopupSearch", "aSearch"},
    {"EditPopupSearchAgain", "aSearchAgain"},
    {"EditPopupReplace", "aReplace"},
    {"btn_popup_selectbraces", "aSelectMatchingTag"},
    {"btn_popup_jumpbraces", "aFindMatchingTag"},
    {"EditPopupInlineTodo", "aTodoPHP"},
    {"EditPopupInlineTodo2", "aTodoHTML"},
    {"EditPopupInlineBug", "aBugPHP"},
    {"EditPopupInlineBug2", "aBugHTML"},
    {"EditComment1", "aComment"},
    {"EditUnComment1", "aUnComment"},
    {"EditPopupClose", "aClose"},
};

// In a QAction caption a single "&" marks the mnemonic, so doubling it shows the character itself:
// "a&b" becomes "a&&b".
QString escapeAmpersands(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

// A function-local static, created on first use and shared by every document window. A hook left
// empty disables the item that uses it.
TDocumentHooks& DocumentHooks() {
  static TDocumentHooks hooks;
  return hooks;
}

// ---------------------------------------------------------------- comment dialog

Tdlg_insideitem::Tdlg_insideitem(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlg_insideitem"));
  setWindowTitle(QStringLiteral("Inside Todo Item"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  // SetHeader later finds this band's label by the object name "lbl_header".
  m_header = MakeHeaderBand(QStringLiteral("Inside Todo Item"), false, this);
  layout->addWidget(m_header);
  auto* body = new QHBoxLayout;
  body->setContentsMargins(12, 8, 12, 0);
  auto* caption = new QLabel(QStringLiteral("Comment:"), this);
  edt_comment = new QLineEdit(this);
  edt_comment->setObjectName(QStringLiteral("edt_comment"));
  edt_comment->setMinimumWidth(320);
  caption->setBuddy(edt_comment);
  body->addWidget(caption);
  body->addWidget(edt_comment, 1);
  layout->addLayout(body);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(12, 8, 12, 0);
  buttons->addStretch(1);
  btnOk = new QPushButton(QStringLiteral("Ok"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  // Ok follows the text through textChanged, so it is enabled only while the comment is non-empty.
  // A non-empty SetComment enables it through the same signal.
  btnOk->setEnabled(false);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOk);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(edt_comment, &QLineEdit::textChanged, this, [this](const QString& text) { btnOk->setEnabled(!text.isEmpty()); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tdlg_insideitem::SetHeader(const QString& caption) {
  setWindowTitle(caption);
  // If the band has no label with that name, only the window title changes.
  if (auto* label = m_header->findChild<QLabel*>(QStringLiteral("lbl_header")))
    label->setText(caption);
}

QString Tdlg_insideitem::Comment() const { return edt_comment->text(); }

void Tdlg_insideitem::SetComment(const QString& comment) { edt_comment->setText(comment); }

// ---------------------------------------------------------------- pop-up

TDocumentPopup::Prompts& TDocumentPopup::Dialogs() {
  // One static set of prompts for all windows. It is returned by reference, so callers can replace
  // either prompt. insideItem yields nullopt when the dialog is cancelled.
  static Prompts prompts{
      [](QWidget* parent, const QString& caption, const QString& comment) -> std::optional<QString> {
        Tdlg_insideitem dialog(parent);
        dialog.SetHeader(caption);
        dialog.SetComment(comment);
        if (dialog.exec() != QDialog::Accepted)
          return std::nullopt;
        return dialog.Comment();
      },
      [](QWidget* parent, const QString& folder, const QString& name) {
        // The dialog starts with the name inside the folder. QFileDialog returns an empty string
        // when cancelled, which actOpenInclude treats as giving up.
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), QDir(folder).filePath(name));
      },
  };
  return prompts;
}

// The form is the QObject parent, so this object is destroyed with the form. Mouse tracking makes
// the viewport send MouseMove with no button held, which the hand cursor needs.
TDocumentPopup::TDocumentPopup(TMainChildForm& form) : QObject(&form), m_form(form), m_editor(form.EditMemo()) {
  BuildMenu();
  QWidget* viewport = m_form.EditMemo()->scintilla()->viewport();
  viewport->installEventFilter(this);
  viewport->setMouseTracking(true);
}

// May be null; every caller checks before use.
IMainServices* TDocumentPopup::Services() const { return m_form.MainServices(); }

void TDocumentPopup::TriggerMain(const QString& id) const {
  if (IMainServices* services = Services())
    services->Commands().Trigger(id);
}

QAction* TDocumentPopup::Add(QMenu* menu, const QString& name, const QString& caption, std::function<void()> run) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  // The keys fire only while the form or one of its children has focus, so several open document
  // windows do not compete for them.
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  if (run)
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
  // Names must be unique: a second insert with the same name replaces the lookup entry for the
  // earlier action.
  m_items.insert(name, action);
  m_plainCaptions.insert(name, caption);
  // Keys of the items work while the window has the focus.
  m_form.addAction(action);
  return action;
}

void TDocumentPopup::BuildMenu() {
  TEditMemo* editor = m_form.EditMemo();
  m_menu = new QMenu(&m_form);
  m_menu->setObjectName(QStringLiteral("EditPopup"));
  // Captions and enabled states are refreshed right before each showing.
  connect(m_menu, &QMenu::aboutToShow, this, &TDocumentPopup::EditPopupPopup);

  Add(m_menu, QStringLiteral("btn_jumptodeclaration"), QStringLiteral("Jump to Declaration"), [editor] {
    const QString word = editor->wordAtCaret();
    // Nothing happens when the caret is on no word or no subsystem has supplied the hook.
    if (!word.isEmpty() && DocumentHooks().jumpToDeclaration)
      DocumentHooks().jumpToDeclaration(word);
  });
  Add(m_menu, QStringLiteral("EditPopupOpenInclude"), QStringLiteral("Open File at Cursor..."),
      [this] { actOpenInclude(); });
  Add(m_menu, QStringLiteral("EditPopupLookupPHP"), QStringLiteral("Help"), [this] {
    IMainServices* services = Services();
    // The setting chooses between the two main-window manual commands; with no services,
    // aPHPManual is tried, and TriggerMain ignores it.
    const bool external = services && services->SettingChecked(QStringLiteral("rb_phpmanual_display_external"));
    TriggerMain(external ? QStringLiteral("actPHPManualEx") : QStringLiteral("aPHPManual"));
  });
  m_searchMenu = m_menu->addMenu(QStringLiteral("Web Search"));
  m_searchMenu->setObjectName(QStringLiteral("btn_popup_searchengines"));
  // Not the toolbar's engine commands (aSearchGoogle...): those also change
  // the engine the toolbar's button searches with.
  for (const TWebSearch& search : kWebSearches) {
    const QString command = QLatin1String(search.item);
    Add(m_searchMenu, command, QLatin1String(search.engine), [this, command] { TriggerMain(command); });
  }
  m_searchMenu->addSeparator();
  Add(m_searchMenu, QStringLiteral("btn_popup_onlinesearch_options"), QStringLiteral("Configure Web Search..."), [this] {
    if (IMainServices* services = Services())
      services->ShowPreferences(QStringLiteral("web search"));
  });
  m_menu->addSeparator();

  Add(m_menu, QStringLiteral("EditPopupUndo"), QStringLiteral("Undo"), [this, editor] {
    IMainServices* services = Services();
    // The main window's aUndo is used when it is registered; otherwise the editor's own undo runs.
    if (services && services->Commands().Find(QStringLiteral("aUndo")))
      services->Commands().Trigger(QStringLiteral("aUndo"));
    else
      editor->undo();
  });
  Add(m_menu, QStringLiteral("EditPopupRedo"), QStringLiteral("Redo"), [editor] { editor->redo(); });
  m_menu->addSeparator();
  Add(m_menu, QStringLiteral("EditPopupCut"), QStringLiteral("Cut"), [editor] { editor->cut(); });
  Add(m_menu, QStringLiteral("EditPopupCopy"), QStringLiteral("Copy"), [editor] { editor->copy(); });
  Add(m_menu, QStringLiteral("EditPopupPaste"), QStringLiteral("Paste"), [editor] { editor->paste(); });
  m_menu->addSeparator();
  Add(m_menu, QStringLiteral("EditPopupSelectAll"), QStringLiteral("Select &All"), [editor] { editor->selectAll(); });
  QAction* wrap = Add(m_menu, QStringLiteral("itemWordwrap"), QStringLiteral("Wordwrap"), nullptr);
  wrap->setCheckable(true);
  // Flips the form's own state instead of using the action's checked state; EditPopupPopup resyncs
  // the check mark whenever the menu opens.
  connect(wrap, &QAction::triggered, this, [this] { m_form.SetWordWrap(!m_form.WordWrap()); });
  QAction* keyLock = Add(m_menu, QStringLiteral("Edit_Keylock"), QStringLiteral("Key Lock"), nullptr);
  keyLock->setCheckable(true);
  // This uses toggled, not triggered, so a programmatic setChecked also changes the read-only
  // state.
  connect(keyLock, &QAction::toggled, this, [editor](bool on) { editor->setReadOnly(on); });
  m_menu->addSeparator();
  for (const auto& [name, caption, command] :
       {std::tuple{"EditPopupSearch", "&Search...", "aSearch"}, std::tuple{"EditPopupSearchAgain", "Search &Again", "aSearchAgain"},
        std::tuple{"EditPopupReplace", "&Replace...", "aReplace"}}) {
    const QString id = QLatin1String(command);
    // Hidden in the menu, but actSetShortcutPopUp still sets their keys and captions by name.
    Add(m_menu, QLatin1String(name), QLatin1String(caption), [this, id] { TriggerMain(id); })->setVisible(false);
  }

  m_toggleMenu = m_menu->addMenu(QStringLiteral("&Toggle Bookmarks"));
  m_toggleMenu->setObjectName(QStringLiteral("miToggleBookmarks"));
  m_gotoMenu = m_menu->addMenu(QStringLiteral("&Goto Bookmarks"));
  m_gotoMenu->setObjectName(QStringLiteral("miGotoBookmarks"));
  // Items are named "T0".."T9" and "G0".."G9"; the aboutToShow handlers and actSetShortcutPopUp
  // look them up under those names.
  for (int n = 0; n <= 9; ++n) {
    QAction* toggle = Add(m_toggleMenu, QStringLiteral("T%1").arg(n), QStringLiteral("Bookmark %1").arg(n),
                          [this, n] { m_form.Marks()->ToggleBookmark(n); });
    toggle->setCheckable(true);
    Add(m_gotoMenu, QStringLiteral("G%1").arg(n), QStringLiteral("Bookmark %1").arg(n),
        [this, n] { m_form.Marks()->GotoBookmark(n); });
  }
  // Check marks are rebuilt from the current bookmarks each time the submenu opens.
  connect(m_toggleMenu, &QMenu::aboutToShow, this, [this] {
    const QList<int> set = m_form.Marks()->Bookmarks();
    for (int n = 0; n <= 9; ++n)
      m_items.value(QStringLiteral("T%1").arg(n))->setChecked(set.contains(n));
  });
  // Only set bookmarks are shown, so the submenu is empty when none are set.
  connect(m_gotoMenu, &QMenu::aboutToShow, this, [this] {
    const QList<int> set = m_form.Marks()->Bookmarks();
    for (int n = 0; n <= 9; ++n)
      m_items.value(QStringLiteral("G%1").arg(n))->setVisible(set.contains(n));
  });
  m_menu->addSeparator();
  Add(m_menu, QStringLiteral("btn_popup_selectbraces"), QStringLiteral("Select Matching Tag/Brace"),
      [this] { m_form.Braces()->SelectToMatchingBrace(); });
  Add(m_menu, QStringLiteral("btn_popup_jumpbraces"), QStringLiteral("Find Matching Tag/Brace"),
      [this] { m_form.Braces()->JumpToMatchingBrace(); });

  // Change Character Case: the upper and lower case items are the window's
  // own; Capitalize and the tag items are the main window's.
  QMenu* cases = m_menu->addMenu(QStringLiteral("Change Character Case"));
  cases->setObjectName(QStringLiteral("EditPopupCaseOptions"));
  QMenu* selected = cases->addMenu(QStringLiteral("Selected Text"));
  selected->setObjectName(QStringLiteral("btn_popup_selectedtext"));
  QMenu* entire = cases->addMenu(QStringLiteral("Entire Document"));
  entire->setObjectName(QStringLiteral("btn_popup_entiredocument"));
  Add(selected, QStringLiteral("CaseUpperSel"), QStringLiteral("Uppercase"),
      [editor] { ConvertSelection(*editor, UpperCaseText, TCaretAfter::Kept); });
  Add(selected, QStringLiteral("CaseLowerSel"), QStringLiteral("Lowercase"),
      [editor] { ConvertSelection(*editor, LowerCaseText, TCaretAfter::Kept); });
  Add(selected, QStringLiteral("CaseCapitalizeSel"), QStringLiteral("Capitalize"),
      [this] { TriggerMain(QStringLiteral("MenuItemEditCapFirstLetterSel")); });
  selected->addSeparator();
  Add(selected, QStringLiteral("CaseTagsUpperSel"), QStringLiteral("Tags - Uppercase"),
      [this] { TriggerMain(QStringLiteral("btn_case_sel_html_uppercase")); });
  Add(selected, QStringLiteral("CaseTagsLowerSel"), QStringLiteral("Tags - Lowercase"),
      [this] { TriggerMain(QStringLiteral("btn_case_sel_html_lowercase")); });
  Add(entire, QStringLiteral("CaseUpperAll"), QStringLiteral("Uppercase"),
      [editor] { ConvertDocument(*editor, UpperCaseText); });
  Add(entire, QStringLiteral("CaseLowerAll"), QStringLiteral("Lowercase"),
      [editor] { ConvertDocument(*editor, LowerCaseText); });
  Add(entire, QStringLiteral("CaseCapitalizeAll"), QStringLiteral("Capitalize"),
      [this] { TriggerMain(QStringLiteral("MenuItemEditCapFirstLetterAll")); });
  entire->addSeparator();
  Add(entire, QStringLiteral("CaseTagsUpperAll"), QStringLiteral("Tags - Uppercase"),
      [this] { TriggerMain(QStringLiteral("btn_case_all_html_uppercase")); });
  Add(entire, QStringLiteral("CaseTagsLowerAll"), QStringLiteral("Tags - Lowercase"),
      [this] { TriggerMain(QStringLiteral("btn_case_all_html_lowercase")); });
  // Selected Text is disabled when there is no selection; Entire Document is always available.
  connect(cases, &QMenu::aboutToShow, this, [selected, editor] { selected->setEnabled(editor->selAvail()); });
  m_menu->addSeparator();

  m_snippetMenu = m_menu->addMenu(QStringLiteral("» Snippet  "));
  m_snippetMenu->setObjectName(QStringLiteral("EditPopupMakeSnippet"));
  for (const char* category : kSnippetCategories) {
    const QString name = QLatin1String(category);
    Add(m_snippetMenu, QStringLiteral("EditPopupMakeSnippet") + name, escapeAmpersands(name), [editor, name] {
      // The selected text is sent, which is empty when only the word at the caret made the menu
      // enabled.
      if (DocumentHooks().makeSnippet)
        DocumentHooks().makeSnippet(name, editor->selText());
    });
  }
  QMenu* todo = m_menu->addMenu(QStringLiteral("Todo"));
  todo->setObjectName(QStringLiteral("EditTodo"));
  Add(todo, QStringLiteral("EditPopupInlineTodo"), QStringLiteral("New Inline Todo Item # PHP..."),
      [this] { InlineItem(false, false); });
  Add(todo, QStringLiteral("EditPopupInlineTodo2"), QStringLiteral("New Inline Todo Item # HTML..."),
      [this] { InlineItem(false, true); });
  QMenu* bug = m_menu->addMenu(QStringLiteral("Bug"));
  bug->setObjectName(QStringLiteral("EditBug"));
  Add(bug, QStringLiteral("EditPopupInlineBug"), QStringLiteral("New Inline Bug Item # PHP..."),
      [this] { InlineItem(true, false); });
  Add(bug, QStringLiteral("EditPopupInlineBug2"), QStringLiteral("New Inline Bug Item # HTML..."),
      [this] { InlineItem(true, true); });
  Add(m_menu, QStringLiteral("EditComment1"), QStringLiteral("Comment"), [this, editor] {
    IMainServices* services = Services();
    // The same fallback as Undo: the main window's aComment when registered, else CommentLines on
    // this editor.
    if (services && services->Commands().Find(QStringLiteral("aComment")))
      services->Commands().Trigger(QStringLiteral("aComment"));
    else
      CommentLines(*editor);
  });
  Add(m_menu, QStringLiteral("EditUnComment1"), QStringLiteral("Uncomment"), [this] { Uncomment(); });
  m_menu->addSeparator();
  // Hidden in the menu, like the Search items.
  Add(m_menu, QStringLiteral("EditPopupClose"), QStringLiteral("&Close Document"), [this] { m_form.close(); })
      ->setVisible(false);
  Add(m_menu, QStringLiteral("btn_gutter_config"), QStringLiteral("Configure Gutter..."), [this] {
    if (IMainServices* services = Services())
      services->ShowPreferences(QStringLiteral("editor"));
  })->setVisible(false);
}

void TDocumentPopup::EditPopupPopup() {
  TEditMemo* editor = m_form.EditMemo();
  // The word is escaped once and then used in every caption below.
  const QString word = escapeAmpersands(editor->wordAtCaret());
  const bool selection = editor->selAvail();
  const bool withWord = selection || !word.isEmpty();
  // For example, word "strlen" with a selection gives "strlen... » Google". With a selection but
  // no word, the lead is "... » ".
  const QString lead = word + (selection ? QStringLiteral("...") : QString()) + QStringLiteral(" » ");
  for (const TWebSearch& search : kWebSearches) {
    QAction* item = m_items.value(QLatin1String(search.item));
    const QString plain = m_plainCaptions.value(QLatin1String(search.item));
    // Each caption is rebuilt from the plain one, so leads from earlier showings never pile up.
    item->setText(withWord ? lead + plain : plain);
  }
  m_snippetMenu->setEnabled(withWord);
  m_snippetMenu->setTitle(withWord ? lead + QStringLiteral("Snippet") : QStringLiteral("» Snippet  "));
  // This caption is rewritten every time, so with no word it starts with " » ".
  m_items.value(QStringLiteral("EditPopupLookupPHP"))->setText(word + QStringLiteral(" » PHP Manual"));
  m_items.value(QStringLiteral("itemWordwrap"))->setChecked(m_form.WordWrap());
  // Menus that another subsystem has not made possible yet are off.
  m_items.value(QStringLiteral("btn_jumptodeclaration"))->setEnabled(bool(DocumentHooks().jumpToDeclaration));
  for (QAction* action : m_snippetMenu->actions())
    action->setEnabled(bool(DocumentHooks().makeSnippet));
}

void TDocumentPopup::Popup(QPoint globalPosition) {
  // Hides the gutter item for the normal menu; PopupGutter shows only that item.
  for (QAction* action : m_menu->actions())
    if (action->objectName() == QLatin1String("btn_gutter_config"))
      action->setVisible(false);
  m_menu->popup(globalPosition);
}

void TDocumentPopup::PopupGutter(QPoint globalPosition) {
  // Only the gutter item; the others as they were once the menu closes.
  QHash<QAction*, bool> visible;
  for (QAction* action : m_menu->actions()) {
    visible.insert(action, action->isVisible());
    action->setVisible(action->objectName() == QLatin1String("btn_gutter_config"));
  }
  connect(
      m_menu, &QMenu::aboutToHide, this,
      [visible] {
        for (auto it = visible.begin(); it != visible.end(); ++it)
          it.key()->setVisible(it.value());
      },
      Qt::SingleShotConnection);
  m_menu->popup(globalPosition);
}

void TDocumentPopup::actSetShortcutPopUp() {
  IMainServices* services = Services();
  if (!services)
    return;
  TCommandRegistry& registry = services->Commands();
  // Keys the main window's own items carry (a command of its own may share
  // one with a command that is on no item, as Lookup Function and F1).
  QSet<QKeySequence> mainKeys;
  // Collects every key the main window shows on its own items, so an item here never takes one of
  // them.
  for (const TCommand* command : registry.Commands())
    if (command->KeyOnItems() && !command->Shortcut().isEmpty())
      mainKeys.insert(command->Shortcut());
  auto apply = [&](const QString& item, const QString& commandId) {
    QAction* action = m_items.value(item);
    const TCommand* command = registry.Find(commandId);
    if (!action || !command)
      return;
    // A key the main window already puts on its own item is only shown:
    // two actions on one key would run neither.
    if (command->KeyOnItems() || mainKeys.contains(command->Shortcut())) {
      // The key is cleared on this action and written after a tab in the caption, where a menu
      // shows it as shortcut text.
      action->setShortcut({});
      const QString key = command->Shortcut().toString(QKeySequence::NativeText);
      action->setText(m_plainCaptions.value(item) + (key.isEmpty() ? QString() : QStringLiteral("\t") + key));
    } else {
      // The key is unclaimed, so this item owns it and it fires while the window has focus.
      action->setShortcut(command->Shortcut());
    }
  };
  for (const auto& [item, command] : kItemKeys)
    apply(QLatin1String(item), QLatin1String(command));
  for (int n = 0; n <= 9; ++n) {
    // The command ids are spelled "aBookmarkToogle" as registered.
    apply(QStringLiteral("T%1").arg(n), QStringLiteral("aBookmarkToogle%1").arg(n));
    apply(QStringLiteral("G%1").arg(n), QStringLiteral("aBookmarkGoto%1").arg(n));
  }
}

// ---------------------------------------------------------------- commands

QString TDocumentPopup::ResolveIncludeName(const QString& name) const {
  if (name.isEmpty())
    return {};
  // Never against the program's working folder: only absolute names, the
  // document's folder and the project's root.
  if (QDir::isAbsolutePath(name))
    return QFileInfo(name).isFile() ? name : QString();
  QStringList folders;
  // The document's folder is tried before the project root, so it wins when both contain the name.
  // Untitled and remote documents have no folder here.
  if (m_form.Location().isLocal())
    folders << QFileInfo(m_form.FileName()).absolutePath();
  if (IMainServices* services = Services()) {
    const TProjectInfo project = services->CurrentProject();
    if (project.loaded && !project.rootFolder.isEmpty())
      folders << project.rootFolder;
  }
  for (const QString& folder : folders) {
    // cleanPath removes "..": "../inc/a.php" from /p/src becomes /p/inc/a.php.
    const QString path = QDir::cleanPath(QDir(folder).filePath(name));
    if (QFileInfo(path).isFile())
      return path;
  }
  return {};
}

bool TDocumentPopup::actOpenInclude() {
  TEditMemo* editor = m_form.EditMemo();
  // A selection takes precedence over the name found around the caret's column.
  QString name = editor->selAvail() ? editor->selText() : FileNameAtColumn(editor->currentLineText(), editor->caretX());
  if (name.isEmpty())
    return false;
  // Backslashes become slashes, so "inc\a.php" resolves like "inc/a.php".
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  IMainServices* services = Services();
  const QString path = ResolveIncludeName(name);
  if (!path.isEmpty()) {
    // When the name resolves, the file is opened with no dialog; the result is false without
    // services.
    return services && services->OpenDocument(path, QFileInfo(path).suffix(), false);
  }
  const QString folder = m_form.Location().isLocal() ? QFileInfo(m_form.FileName()).absolutePath() : QString();
  // Otherwise a dialog starts in the document's folder (empty for untitled or remote documents)
  // with the name's file part filled in.
  const QString chosen = Dialogs().openFile(&m_form, folder, QFileInfo(name).fileName());
  if (chosen.isEmpty() || !services)
    return false;
  return services->OpenDocument(chosen, QFileInfo(chosen).suffix(), false);
}

void TDocumentPopup::InlineItem(bool bug, bool html) {
  TEditMemo* editor = m_form.EditMemo();
  // Nothing is inserted into a read-only editor, which includes one under Key Lock.
  if (editor->isReadOnly())
    return;
  const QString caption = bug ? QStringLiteral("Inline Bug Item") : QStringLiteral("Inline Todo Item");
  // The current selection is offered as the starting comment.
  const std::optional<QString> comment = Dialogs().insideItem(&m_form, caption, editor->selText());
  if (!comment)
    return;
  IMainServices* services = Services();
  // For example, a bug item in HTML reads the setting "edt_bug_html_prefix".
  const QString setting = QStringLiteral("edt_%1_%2_prefix")
                              .arg(bug ? QStringLiteral("bug") : QStringLiteral("todo"),
                                   html ? QStringLiteral("html") : QStringLiteral("php"));
  const QString prefix = services ? services->SettingText(setting) : QString();
  const QString text = html ? QStringLiteral("<!--") + prefix + *comment + QStringLiteral("-->")
                            : QStringLiteral("//") + prefix + *comment;
  // The undo block makes replacing the selection one undo step.
  TEditorUndoBlock undo(*editor);
  editor->keepSelectionInUndo();
  editor->setSelText(text);
}

void TDocumentPopup::Uncomment() { UncommentLines(*m_form.EditMemo()); }

bool TDocumentPopup::eventFilter(QObject* watched, QEvent* event) {
  // The viewport still has events while the window takes its parts down.
  const QEvent::Type type = event->type();
  // Only these three event types are handled; everything else, and every event once m_editor is
  // null, goes straight to the base class.
  if ((type != QEvent::ContextMenu && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) || !m_editor)
    return QObject::eventFilter(watched, event);
  TEditMemo* editor = m_editor;
  switch (type) {
    case QEvent::ContextMenu: {
      auto* menuEvent = static_cast<QContextMenuEvent*>(event);
      const QWidget* viewport = editor->scintilla()->viewport();
      // A mouse-opened menu over the gutter in bookmark-manager mode is swallowed, because
      // GutterClick already opened the gutter menu on the press.
      if (menuEvent->reason() == QContextMenuEvent::Mouse && menuEvent->pos().x() < editor->gutterWidth() &&
          m_form.DocumentSettings().gutterClick == TDocumentSettings::TGutterClick::BookmarkManager)
        return true;  // the gutter's own menu came with the press
      // A menu opened from the keyboard appears at the caret, mapped from viewport pixels to
      // global coordinates.
      Popup(menuEvent->reason() == QContextMenuEvent::Mouse
                ? menuEvent->globalPos()
                : viewport->mapToGlobal(editor->rowColumnToPixels(editor->caretXY())));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Ctrl+click: the declaration of the word clicked on.
      if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier) && !editor->selAvail() &&
          editor->pixelsToRowColumn(mouse->position().toPoint())) {
        QString word = editor->wordAtCaret();
        // A leading "$" is dropped, so "$total" looks up "total".
        if (word.startsWith(QLatin1Char('$')))
          word.remove(0, 1);
        if (!word.isEmpty() && DocumentHooks().jumpToDeclaration)
          DocumentHooks().jumpToDeclaration(word);
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      auto* viewport = static_cast<QWidget*>(watched);
      bool overWord = false;
      if (mouse->modifiers() & Qt::ControlModifier) {
        if (const auto at = editor->pixelsToRowColumn(mouse->position().toPoint())) {
          const QString line = editor->lineText(at->line);
          // Columns are 1-based, so i indexes the line text directly.
          const qsizetype i = at->column - 1;
          overWord = i >= 0 && i < line.size() && !TEditMemo::isWordBreakChar(line[i]);
        }
      }
      // Only a hand cursor set here is turned back into an I-beam; any other cursor shape is left
      // alone.
      if (overWord)
        viewport->setCursor(Qt::PointingHandCursor);
      else if (viewport->cursor().shape() == Qt::PointingHandCursor)
        viewport->setCursor(Qt::IBeamCursor);
      break;
    }
    default: break;
  }
  // Releases and moves are not consumed, so the editor still handles them as usual.
  return QObject::eventFilter(watched, event);
}
