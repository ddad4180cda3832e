/*
 * Registers the search commands, their menus, the toolbar search box and the result panel in the
 * command registry, and routes each command to a search flow in the active document or in files.
 * Search options are checkable registry actions, the "btn_searchlist_*" ids, which the dialogs
 * read when they open and write back when they close. The search and replace texts live in
 * m_state, and the search history lives in m_history. RunInEditor performs one search or replace
 * run in one editor, and DoSearchReplaceText and actSearchList wrap it with a question about
 * continuing from the start. Find All, Replace All and Find in Files fill m_results with rows that
 * carry a window id and a path, which JumpToResult uses to return to the hit. Per-window state is
 * created on first use and dropped when its window is destroyed.
 */
#include "documents/search/searchcenter.h"

#include "documents/editmemo.h"
#include "documents/encoding.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "documents/search/findinfilesdialog.h"
#include "documents/search/searchdialogs.h"
#include "documents/search/searchprompts.h"
#include "platform/commands/commandregistry.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Asked when a run finds nothing; Yes moves the caret to index 0 and searches again.
const QString kWrapQuestion =
    QStringLiteral("Kestrix 2007 searched to end of page. Continue at the beginning of the file?");
const QString kResultPanel = QStringLiteral("PanelResult");
const QString kSearchMenu = QStringLiteral("Menu_Search");
const QString kOptionsMenu = QStringLiteral("MenuItemSearchOptions");
const QString kSearchToolbar = QStringLiteral("ToolbarSearch");
const QString kToolbarMenu = QStringLiteral("btn_searchlist");
const QString kResultMenu = QStringLiteral("PopupMenuSearch2");

// One command's defaults. An empty key gives an empty default shortcut.
struct TCommandRow {
  const char* id;
  const char* caption;
  const char* key;
  TCommandScope scope;
};

// The search commands with their captions and default keys, as the menus
// show them.
const TCommandRow kCommands[] = {
    {"aSearch", "Search...", "Ctrl+F", TCommandScope::Document},
    {"aSearchAgain", "Search Again", "F3", TCommandScope::Document},
    {"aReplace", "Replace...", "Ctrl+H", TCommandScope::Document},
    {"aReplaceAgain", "Replace Again...", "", TCommandScope::Document},
    {"aSearchInFiles", "Search in Files...", "Shift+Alt+F", TCommandScope::Global},
    {"btn_popup_searchinfiles", "Search in Files...", "Ctrl+Alt+F", TCommandScope::Global},
    {"aGotoLine", "Go to Line...", "Ctrl+Shift+G", TCommandScope::Document},
    {"btn_clearmarks", "Clear Marks...", "", TCommandScope::Document},
    {"MenuItemSearchClearHistory", "Clear Search History...", "", TCommandScope::Global},
    {"btn_search_clear_history", "Clear search history", "", TCommandScope::Global},
    {"MenuItemSearchConfigure", "Configure Search...", "", TCommandScope::Global},
    {"btn_searchlist", "Search", "", TCommandScope::Document},
    {"ItemSearch", "Search", "", TCommandScope::Document},
    {"ItemSearchAgain", "Search Again", "", TCommandScope::Document},
};

// checked is the state each option has when the center is constructed.
struct TOptionRow {
  const char* id;
  const char* caption;
  bool checked;
};

// The option items of the toolbar's drop-down, which the dialogs read and write.
const TOptionRow kOptions[] = {
    {"btn_searchlist_forward", "Forward", true},
    {"btn_searchlist_backward", "Backward", false},
    {"btn_searchlist_case", "Case sensitivity", false},
    {"btn_searchlist_wholewords", "Whole words only", false},
    {"btn_searchlist_searchfromcaret", "Search from current position", true},
    {"btn_searchlist_selectedtextonly", "Selected text only", false},
    {"btn_searchlist_regularexpression", "Regular expression", false},
};

}  // namespace

TSearchCenter* RegisterSearch(TCommandRegistry& registry, IMainServices& services) {
  // Parented to the main window, the center is deleted with it.
  return new TSearchCenter(registry, services, services.MainWindow());
}

TSearchCenter::TSearchCenter(TCommandRegistry& registry, IMainServices& services, QObject* parent)
    : QObject(parent), m_registry(registry), m_services(services) {
  setObjectName(QStringLiteral("SearchCenter"));
  // Commands come first, so the menus and toolbar that RegisterWidgets builds by id refer to
  // commands that already have captions and handlers.
  RegisterCommands();
  RegisterWidgets();
}

TSearchCenter::~TSearchCenter() = default;

// ---------------------------------------------------------------- registration

void TSearchCenter::RegisterCommands() {
  // Captions, keys and scopes where the shell's tables have not given them.
  for (const TCommandRow& row : kCommands) {
    TCommand& command = m_registry.Command(QString::fromLatin1(row.id));
    // Only a command without a caption gets the defaults. A command the shell has already
    // described keeps its own caption, category, scope and shortcut.
    if (command.Caption().isEmpty()) {
      command.SetCaption(QString::fromLatin1(row.caption))
          .SetCategory(QStringLiteral("Search"))
          .SetScope(row.scope)
          .SetDefaultShortcut(QKeySequence(QString::fromLatin1(row.key)));
    }
  }
  // A QActionGroup is exclusive by default, so checking Forward unchecks Backward and the other
  // way round.
  auto* direction = new QActionGroup(this);
  for (const TOptionRow& row : kOptions) {
    TCommand& option = m_registry.Command(QString::fromLatin1(row.id));
    if (option.Caption().isEmpty())
      option.SetCaption(QString::fromLatin1(row.caption));
    // Each option is checkable and seeded here; its handler does nothing because code reads its
    // checked state through Checked.
    option.SetCheckable(true);
    option.SetChecked(row.checked);
    option.SetHandler([] {});
  }
  direction->addAction(Action(QStringLiteral("btn_searchlist_forward")));
  direction->addAction(Action(QStringLiteral("btn_searchlist_backward")));

  // bind replaces a command's handler; the lambdas capture this, so they rely on the center living
  // as long as the registry uses them.
  const auto bind = [this](const char* id, std::function<void()> handler) {
    m_registry.Command(QString::fromLatin1(id)).SetHandler(std::move(handler));
  };
  bind("aSearch", [this] { MenuSearch(); });
  bind("aSearchAgain", [this] { MenuSearchAgain(); });
  bind("aReplace", [this] { actReplace(ActiveDocument()); });
  bind("aReplaceAgain", [this] { actReplaceAgain(ActiveDocument()); });
  bind("aSearchInFiles", [this] { FindInFiles(); });
  bind("btn_popup_searchinfiles", [this] { FindInFiles(); });
  bind("aGotoLine", [this] { LineJump(ActiveDocument()); });
  bind("btn_clearmarks", [this] { ClearMarks(); });
  bind("MenuItemSearchClearHistory", [this] { ClearSearchHistory(); });
  bind("btn_search_clear_history", [this] { ClearSearchHistory(); });
  bind("MenuItemSearchConfigure", [this] { m_services.ShowPreferences(QStringLiteral("search")); });
  // The toolbar button searches with the box text and then moves that text to the top of the
  // history.
  bind("btn_searchlist", [this] {
    actSearchList();
    actSearchListHistory();
  });
  bind("ItemSearch", [this] {
    // The box text becomes the current search text before the search dialog opens.
    m_state.SearchText = SearchListText();
    actSearch(ActiveDocument());
  });
  bind("ItemSearchAgain", [this] { actSearchAgain(ActiveDocument()); });
}

void TSearchCenter::RegisterWidgets() {
  // The menus and the toolbar, unless the shell's tables hold them already.
  if (m_registry.MenuEntries(kSearchMenu).isEmpty()) {
    TMenuDecl& menu = m_registry.Menu(kSearchMenu);
    menu.caption = QStringLiteral("&Search");
    m_registry.AddSubMenu(TCommandRegistry::MenuBar, kSearchMenu, 30);
    int order = 0;
    // order grows by 10: the four items get 10 to 40, the separator 50, Search in Files 60, and so
    // on. The gaps leave room for other entries.
    for (const char* id : {"aSearch", "aSearchAgain", "aReplace", "aReplaceAgain"})
      m_registry.AddMenuItem(kSearchMenu, QString::fromLatin1(id), order += 10);
    m_registry.AddMenuSeparator(kSearchMenu, order += 10);
    m_registry.AddMenuItem(kSearchMenu, QStringLiteral("aSearchInFiles"), order += 10);
    m_registry.Menu(kOptionsMenu).caption = QStringLiteral("&Options");
    m_registry.AddSubMenu(kSearchMenu, kOptionsMenu, order += 10);
    m_registry.AddMenuSeparator(kSearchMenu, order += 10);
    m_registry.AddMenuItem(kSearchMenu, QStringLiteral("aGotoLine"), order += 10);
  }
  if (m_registry.MenuEntries(kOptionsMenu).isEmpty()) {
    int order = 0;
    for (const char* id : {"btn_clearmarks", "MenuItemSearchClearHistory", "MenuItemSearchConfigure"})
      m_registry.AddMenuItem(kOptionsMenu, QString::fromLatin1(id), order += 10);
  }
  // The box is created only when the registry asks the factory for it.
  const auto searchList = [this](QWidget* parent) { return CreateSearchList(parent); };
  if (m_registry.ToolbarEntries(kSearchToolbar).isEmpty()) {
    m_registry.Toolbar(kSearchToolbar).caption = QStringLiteral("Search");
    m_registry.AddToolbarWidget(kSearchToolbar, QStringLiteral("SearchList"), 10, searchList,
                                TCommandScope::Document);
    m_registry.AddToolbarMenu(kSearchToolbar, kToolbarMenu, 20, QStringLiteral("btn_searchlist"));
    m_registry.AddToolbarItem(kSearchToolbar, QStringLiteral("aReplace"), 30);
  } else {
    // The shell keeps a place for the box.
    m_registry.SetWidgetFactory(QStringLiteral("SearchList"), searchList);
  }
  // The toolbar drop-down lists all seven options in table order, then a separator and two
  // commands.
  if (m_registry.MenuEntries(kToolbarMenu).isEmpty()) {
    int order = 0;
    for (const TOptionRow& row : kOptions)
      m_registry.AddMenuItem(kToolbarMenu, QString::fromLatin1(row.id), order += 10);
    m_registry.AddMenuSeparator(kToolbarMenu, order += 10);
    m_registry.AddMenuItem(kToolbarMenu, QStringLiteral("btn_search_clear_history"), order += 10);
    m_registry.AddMenuItem(kToolbarMenu, QStringLiteral("MenuItemSearchConfigure"), order += 10);
  }
  // The result list's pop-up.
  if (m_registry.MenuEntries(kResultMenu).isEmpty()) {
    int order = 0;
    for (const char* id : {"aSearch", "aSearchAgain", "aReplace", "aReplaceAgain", "btn_clearmarks"})
      m_registry.AddMenuItem(kResultMenu, QString::fromLatin1(id), order += 10);
    m_registry.AddMenuSeparator(kResultMenu, order += 10);
    m_registry.AddMenuItem(kResultMenu, QStringLiteral("btn_popup_searchinfiles"), order += 10);
    m_registry.AddMenuSeparator(kResultMenu, order += 10);
    // The same option drop-down is reused as a submenu of the result list's pop-up.
    m_registry.AddSubMenu(kResultMenu, kToolbarMenu, order += 10);
    m_registry.AddMenuItem(kResultMenu, QStringLiteral("MenuItemSearchClearHistory"), order += 10);
    m_registry.AddMenuItem(kResultMenu, QStringLiteral("MenuItemSearchConfigure"), order += 10);
  }
  TPanelDecl& panel = m_registry.Panel(kResultPanel);
  // Caption, area and size are defaults only; the factory is always set to this center's panel.
  if (panel.caption.isEmpty()) {
    panel.caption = QStringLiteral("Search Result");
    panel.area = TPanelArea::Bottom;
    panel.size = 132;
  }
  panel.factory = [this](QWidget* parent) { return CreateResultPanel(parent); };
}

QWidget* TSearchCenter::CreateSearchList(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("SearchList"));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setFixedWidth(105);
  // The history fills the list, and the edit text then starts empty.
  box->addItems(m_history);
  box->setCurrentText(QString());
  QLineEdit* edit = box->lineEdit();
  // Keys reach the box first (its line edit is only fed by it).
  box->installEventFilter(this);
  edit->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* popup = new QMenu(box);
  popup->setObjectName(QStringLiteral("PopupSearchEdit"));
  popup->addAction(QStringLiteral("&Cut"), edit, &QLineEdit::cut);
  popup->addAction(QStringLiteral("C&opy"), edit, &QLineEdit::copy);
  popup->addAction(QStringLiteral("&Paste"), edit, &QLineEdit::paste);
  connect(edit, &QLineEdit::customContextMenuRequested, popup,
          [popup, edit](const QPoint& at) { popup->popup(edit->mapToGlobal(at)); });
  // Completion from the history follows "String Auto Complete".
  setHistoryCompletion(box, SettingChecked("chk_autocomplete"));
  connect(box, &QComboBox::editTextChanged, this,
          [this, box] { setHistoryCompletion(box, SettingChecked("chk_autocomplete")); });
  // Only the most recently created box is kept, and it is the one that searches read.
  m_searchList = box;
  return box;
}

QWidget* TSearchCenter::CreateResultPanel(QWidget* parent) {
  auto* panel = new QWidget(parent);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new QTreeView(panel);
  view->setObjectName(QStringLiteral("lv_result"));
  // The view only shows m_results; the model belongs to the center.
  view->setModel(&m_results);
  view->setRootIsDecorated(false);
  view->setUniformRowHeights(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setColumnWidth(TSearchResultModel::LineColumn, 60);
  view->setColumnWidth(TSearchResultModel::CharColumn, 60);
  view->setColumnWidth(TSearchResultModel::FileColumn, 300);
  // Line, column, file, and the line's text taking the rest.
  view->header()->moveSection(TSearchResultModel::CharColumn, TSearchResultModel::FileColumn);
  view->header()->setStretchLastSection(true);
  view->header()->setSectionsClickable(true);
  // A click on a header is passed to the model's columnClicked.
  connect(view->header(), &QHeaderView::sectionClicked, this, [this](int column) { m_results.columnClicked(column); });
  connect(view, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid())
      JumpToResult(index.row());
  });
  // Enter in the list is handled by eventFilter and jumps to the current row.
  view->installEventFilter(this);
  QMenu* popup = m_registry.BuildMenu(kResultMenu, view);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QTreeView::customContextMenuRequested, popup,
          [popup, view](const QPoint& at) { popup->popup(view->viewport()->mapToGlobal(at)); });
  auto* count = new QLabel(panel);
  count->setObjectName(QStringLiteral("lbl_result_count"));
  count->setContentsMargins(4, 2, 4, 2);
  // The label is hidden whenever countText is empty.
  const auto showCount = [this, count] {
    count->setText(m_results.countText());
    count->setVisible(!count->text().isEmpty());
  };
  connect(&m_results, &TSearchResultModel::countChanged, count, showCount);
  // Called once so the label matches the results that already exist.
  showCount();
  layout->addWidget(count);
  layout->addWidget(view);
  m_resultView = view;
  return panel;
}

QComboBox* TSearchCenter::SearchList() const { return m_searchList; }

QTreeView* TSearchCenter::ResultList() const { return m_resultView; }

QAction* TSearchCenter::Action(const QString& id) const {
  const TCommand* command = m_registry.Find(id);
  return command ? command->Action() : nullptr;
}

// Callers pass only ids registered in RegisterCommands; Action returns null for an unknown id, and
// the result is used here without a check.
bool TSearchCenter::Checked(const char* id) const { return Action(QString::fromLatin1(id))->isChecked(); }

void TSearchCenter::SetChecked(const char* id, bool checked) {
  Action(QString::fromLatin1(id))->setChecked(checked);
}

bool TSearchCenter::SettingChecked(const char* name) const {
  return m_services.SettingChecked(QString::fromLatin1(name));
}

TMainChildForm* TSearchCenter::ActiveDocument() const { return m_services.ActiveDocument(); }

QString TSearchCenter::SearchListText() const { return m_searchList ? m_searchList->currentText() : QString(); }

void TSearchCenter::SetSearchHistory(const QStringList& history) {
  // An unchanged history returns early: the box is not refilled and historyChanged is not emitted.
  if (history == m_history)
    return;
  m_history = history;
  if (m_searchList) {
    // The typed text survives the refill of the list.
    const QString text = m_searchList->currentText();
    m_searchList->clear();
    m_searchList->addItems(history);
    m_searchList->setCurrentText(text);
  }
  emit historyChanged();
}

bool TSearchCenter::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses are inspected; every other event takes the default path.
  if (event->type() != QEvent::KeyPress)
    return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Both the main Return key and the keypad Enter count as Enter.
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (m_searchList && watched == m_searchList) {
    // The text as it is before the key takes effect.
    m_state.SearchText = m_searchList->currentText();
    // Enter with an empty box falls through to the combo box's own handling.
    if (enter && !m_searchList->currentText().isEmpty()) {
      actSearchList();
      actSearchListHistory();
      // Returning true consumes Enter, so the combo box does not handle it as well.
      return true;
    }
  } else if (watched == m_resultView && enter) {
    const QModelIndex current = m_resultView->currentIndex();
    if (current.isValid())
      JumpToResult(current.row());
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- per window

TSearchCenter::TWindowState& TSearchCenter::WindowState(const TMainChildForm* form) {
  // State is created on first use. Ids come from a counter that only grows, so a row's id never
  // names a later window.
  auto it = m_windows.find(form);
  if (it == m_windows.end()) {
    TWindowState state;
    state.id = m_nextWindowId++;
    // The map keeps a mutable pointer because WindowById hands the window back for editing.
    m_windowsById.insert(state.id, const_cast<TMainChildForm*>(form));
    // On destruction both maps are cleaned. The captured pointer is only used as a key and is
    // never dereferenced.
    connect(form, &QObject::destroyed, this, [this, form, id = state.id] {
      m_windows.remove(form);
      m_windowsById.remove(id);
    });
    it = m_windows.insert(form, state);
  }
  return it.value();
}

TMainChildForm* TSearchCenter::WindowById(quint64 id) const {
  // value returns null for an unknown id.
  TMainChildForm* form = m_windowsById.value(id);
  // A window closed but not yet deleted is gone too.
  return form && m_services.DocumentWindows().contains(form) ? form : nullptr;
}

void TSearchCenter::FocusEditor(TMainChildForm* form) {
  if (form)
    form->EditMemo()->setFocus();
}

void TSearchCenter::ReportBadPattern(QWidget* parent, const QString& text, const TSearchOptions& options) {
  // The searcher is built again only to read its error text.
  const TTextSearcher searcher(text, options);
  if (!searcher.errorText().isEmpty())
    TSearchPrompts::instance().message(parent, searcher.errorText(), true);
}

bool TSearchCenter::AskToWrap(QWidget* parent) {
  return TSearchPrompts::instance().ask(parent, kWrapQuestion) == QMessageBox::Yes;
}

TSearchCenter::TReplaceAction TSearchCenter::EditMemoReplaceText(TMainChildForm* form,
                                                                 const TDocumentSearchRequest& request,
                                                                 std::unique_ptr<QDialog>& confirm) {
  // When the search and replace texts are the same, the hit is passed over without a prompt, yet
  // it still counts as found.
  if (request.text == request.replaceText)
    return TReplaceAction::Skip;
  // One confirmation dialog is created per run and reused for every hit. The caller's unique_ptr
  // owns it, so it is destroyed when the run ends.
  if (!confirm) {
    auto* dialog = new TConfirmReplaceDialog(form);
    dialog->setSearchText(request.text);
    confirm.reset(dialog);
  }
  switch (TSearchPrompts::instance().exec(*confirm)) {
    case TConfirmReplaceDialog::Yes: return TReplaceAction::Replace;
    case TConfirmReplaceDialog::No: return TReplaceAction::Skip;
    case TConfirmReplaceDialog::YesToAll: return TReplaceAction::ReplaceAll;
    // Any other result, such as the dialog being closed, cancels the rest of the run.
    default: break;
  }
  return TReplaceAction::Cancel;
}

TSearchCenter::TRunOutcome TSearchCenter::RunInEditor(TMainChildForm* form, const TDocumentSearchRequest& r) {
  TEditMemo* editor = form->EditMemo();
  const TTextSearcher searcher(r.text, r.options);
  // An invalid pattern is reported, and the caller gets NotRun rather than NotFound, so no
  // question about wrapping follows.
  if (!searcher.isValid()) {
    ReportBadPattern(form, r.text, r.options);
    return TRunOutcome::NotRun;
  }
  // A read-only document is searched but never changed.
  if (r.replace && editor->isReadOnly())
    return TRunOutcome::NotRun;
  TWindowState& window = WindowState(form);
  QString text = editor->text();
  const qsizetype selStart = editor->selStart();
  const qsizetype selEnd = editor->selEnd();
  qsizetype rangeStart = 0;
  qsizetype rangeEnd = text.size();
  // Selected-only narrows the range only when the selection is non-empty; otherwise the whole text
  // is searched.
  if (r.selectedOnly && selEnd > selStart) {
    rangeStart = selStart;
    rangeEnd = selEnd;
  }
  // Forwards from the caret (the selection's end), backwards from the
  // selection's start, or the whole range.
  qsizetype pos = r.backwards ? (r.entireScope ? rangeEnd : qBound(rangeStart, selStart, rangeEnd))
                              : (r.entireScope ? rangeStart : qBound(rangeStart, selEnd, rangeEnd));
  // An empty hit where the last search stopped is passed over.
  const bool atLastEmptyHit = !r.entireScope && pos == window.lastEmptyHit;
  // A backward search would find the same empty hit again, so it starts one character earlier. For
  // example, an empty hit at 5 makes the search start at 4. A forward search instead passes
  // allowEmpty false to findNext.
  if (r.backwards && atLastEmptyHit && pos > rangeStart)
    --pos;

  if (!r.replace) {
    // The last findNext argument allows an empty hit exactly at pos.
    const TTextMatch hit = r.backwards ? searcher.findPrevious(text, rangeStart, pos)
                                       : searcher.findNext(text, pos, rangeEnd, !atLastEmptyHit);
    if (!hit.found())
      return TRunOutcome::NotFound;
    // The start of an empty hit is remembered and -1 is stored otherwise; the next run compares it
    // with its own starting position.
    window.lastEmptyHit = hit.length == 0 ? int(hit.start) : -1;
    editor->setSelection(int(hit.start), int(hit.end()));
    editor->ensureCaretVisible();
    return TRunOutcome::Found;
  }

  // A replace run: every hit is shown and confirmed; the run is one undo step.
  TEditorUndoBlock undo(*editor);
  std::unique_ptr<QDialog> confirm;
  bool all = false;
  // After the first forward step allowEmpty becomes false, so an empty hit at the continuing
  // position is not found again.
  bool allowEmpty = !atLastEmptyHit;
  int found = 0;
  for (;;) {
    const TTextMatch hit = r.backwards ? searcher.findPrevious(text, rangeStart, pos)
                                       : searcher.findNext(text, pos, rangeEnd, allowEmpty);
    if (!hit.found())
      break;
    ++found;
    editor->setSelection(int(hit.start), int(hit.end()));
    editor->ensureCaretVisible();
    // Once Yes to All is chosen, the remaining hits are replaced without asking.
    TReplaceAction action = all ? TReplaceAction::Replace : EditMemoReplaceText(form, r, confirm);
    if (action == TReplaceAction::Cancel)
      break;
    if (action == TReplaceAction::ReplaceAll) {
      all = true;
      action = TReplaceAction::Replace;
    }
    qsizetype after = hit.end();
    if (action == TReplaceAction::Replace) {
      // The replacement is computed for each hit and its line breaks are converted to Windows
      // style before it is inserted.
      const QString replacement = convertLineBreaks(searcher.replacementFor(hit, r.replaceText), lbfWindows);
      editor->setSelText(replacement);
      // The local copy follows the editor, so later hits are found at the editor's offsets. For
      // example, a 3-character hit at 10 replaced by 5 characters moves rangeEnd up by 2 and
      // continues at 15.
      text.replace(hit.start, hit.length, replacement);
      rangeEnd += replacement.size() - hit.length;
      after = hit.start + replacement.size();
    }
    if (r.backwards) {
      // Backwards, the next search ends at the hit's start, or one character before it for an
      // empty hit. Once that passes rangeStart, the run stops.
      pos = hit.start - (hit.length == 0 ? 1 : 0);
      if (pos < rangeStart)
        break;
    } else {
      // Forwards, the run continues after the replacement, or after the hit when it was skipped.
      pos = after;
      allowEmpty = false;
    }
  }
  // Found means at least one hit was shown, even if every hit was skipped or the run was
  // cancelled.
  return found > 0 ? TRunOutcome::Found : TRunOutcome::NotFound;
}

void TSearchCenter::DoSearchReplaceText(TMainChildForm* form, bool replace, bool backwards, bool askToWrap) {
  if (!form)
    return;
  TWindowState& window = WindowState(form);
  TDocumentSearchRequest request;
  request.text = m_state.SearchText;
  request.replaceText = m_state.ReplaceText;
  request.options = m_state.options();
  request.backwards = backwards;
  request.selectedOnly = m_state.SelectedOnly;
  // The first search in a window covers the whole range unless the window has been set to search
  // from the caret.
  request.entireScope = !window.searchFromCaret;
  request.replace = replace;
  // Every later search in this window starts at the caret.
  window.searchFromCaret = true;

  if (RunInEditor(form, request) == TRunOutcome::NotFound) {
    // The question is asked only when askToWrap is set. Either way, the caret collapses to the
    // selection's edge in the search direction.
    const bool wrap = askToWrap && AskToWrap(form);
    TEditMemo* editor = form->EditMemo();
    editor->setCaretIndex(backwards ? editor->selStart() : editor->selEnd());
    if (wrap) {
      // The recursive call passes askToWrap false, so the question is asked at most once; the
      // direction is read again from the toolbar option.
      editor->setCaretIndex(0);
      DoSearchReplaceText(form, replace, Checked("btn_searchlist_backward"), false);
    }
  }
  // Remembered for MenuSearchAgain, which puts it back into the toolbar box.
  FLastSearchText = m_state.SearchText;
}

// Copies the dialog's search options and text into m_state; the replace text and history are
// handled by the caller.
void TSearchCenter::StoreSearchSide(const TTextSearchDialog& dialog) {
  m_state.Backwards = dialog.backwards();
  m_state.CaseSensitive = dialog.caseSensitive();
  m_state.FromCaret = dialog.fromCursor();
  m_state.SelectedOnly = dialog.selectedOnly();
  m_state.WholeWords = dialog.wholeWords();
  m_state.RegularExpression = dialog.regularExpression();
  m_state.SearchText = dialog.searchText();
}

void TSearchCenter::WriteBackFromDialog(const TTextSearchDialog& dialog) {
  SetSearchHistory(dialog.searchHistory());
  // The "Mark results" choice is saved as the "cbMark" setting.
  m_services.SetSetting(QStringLiteral("cbMark"), dialog.markResults());
  Action(QStringLiteral("btn_searchlist_case"))->setChecked(dialog.caseSensitive());
  Action(QStringLiteral("btn_searchlist_wholewords"))->setChecked(dialog.wholeWords());
  Action(QStringLiteral("btn_searchlist_selectedtextonly"))->setChecked(dialog.selectedOnly());
  Action(QStringLiteral("btn_searchlist_regularexpression"))->setChecked(dialog.regularExpression());
  Action(QStringLiteral("btn_searchlist_searchfromcaret"))->setChecked(dialog.fromCursor());
  // Only one direction action is checked here; the exclusive group unchecks the other.
  Action(dialog.backwards() ? QStringLiteral("btn_searchlist_backward") : QStringLiteral("btn_searchlist_forward"))
      ->setChecked(true);
}

void TSearchCenter::ShowSearchReplaceDialog(TMainChildForm* form, bool replace) {
  if (!form)
    return;
  TEditMemo* editor = form->EditMemo();
  // The dialog is owned by the unique_ptr; the cast to the replace type is made only when a
  // replace dialog was created.
  std::unique_ptr<TTextSearchDialog> dialog(replace ? new TTextReplaceDialog(form) : new TTextSearchDialog(form));
  auto* replaceDialog = replace ? static_cast<TTextReplaceDialog*>(dialog.get()) : nullptr;
  if (replaceDialog)
    replaceDialog->setAutoComplete(SettingChecked("chk_autocomplete"));
  else
    dialog->setAutoComplete(SettingChecked("chk_autocomplete"));
  dialog->setMarkResults(SettingChecked("cbMark"));
  dialog->setBackwards(Checked("btn_searchlist_backward"));
  dialog->setOptions(Checked("btn_searchlist_case"), Checked("btn_searchlist_wholewords"),
                     Checked("btn_searchlist_searchfromcaret"), Checked("btn_searchlist_selectedtextonly"),
                     Checked("btn_searchlist_regularexpression"));
  dialog->setSearchHistory(SearchHistory());
  // The editor's selection becomes the starting search text.
  dialog->setSearchText(editor->selText());
  // The caret goes back by the selection's length, so that a forward search
  // meets the selected text again.
  if (editor->selAvail())
    editor->setCaretIndex(qMax(0, editor->selStart() - editor->selLength()));
  if (replaceDialog) {
    replaceDialog->setReplaceText(m_state.ReplaceText);
    replaceDialog->setReplaceHistory(m_state.ReplaceHistory);
  }

  const int result = TSearchPrompts::instance().exec(*dialog);
  // The history and options are written back whatever the result, so changes made in a cancelled
  // dialog are kept.
  WriteBackFromDialog(*dialog);

  if (result == QDialog::Accepted) {
    StoreSearchSide(*dialog);
    if (replaceDialog) {
      m_state.ReplaceText = replaceDialog->replaceText();
      // The replace history is cut to kReplaceHistoryLimit entries.
      m_state.ReplaceHistory = replaceDialog->replaceHistory().mid(0, kReplaceHistoryLimit);
    }
    // The dialog's from-caret choice decides the first run only; after it, the window searches
    // from the caret.
    WindowState(form).searchFromCaret = m_state.FromCaret;
    // An accepted dialog with empty text runs no search.
    if (!m_state.SearchText.isEmpty()) {
      DoSearchReplaceText(form, replace, m_state.Backwards, true);
      WindowState(form).searchFromCaret = true;
    }
  } else if (dialog->findAllRequested()) {
    StoreSearchSide(*dialog);
    const TSearchOptions options = m_state.options();
    if (!replaceDialog) {
      if (dialog->allDocuments())
        FindAllInAllDocuments(m_state.SearchText, options);
      else
        FindAllInDocument(form, m_state.SearchText, options, true);
    } else {
      const QString replacement = replaceDialog->replaceText();
      if (dialog->allDocuments())
        ReplaceAllInAllDocuments(m_state.SearchText, replacement, options);
      else
        ReplaceAllInDocument(form, m_state.SearchText, replacement, options, true);
      // This overrides the mode each ReplaceAllInDocument set, so a regular-expression Replace All
      // is also shown as ReplacedLines.
      m_results.setMode(TSearchResultMode::ReplacedLines);
    }
    m_services.ShowPanel(kResultPanel);
  }
  dialog.reset();
  FLastSearchText = m_state.SearchText;
}

void TSearchCenter::actSearch(TMainChildForm* form) { ShowSearchReplaceDialog(form, false); }

void TSearchCenter::actReplace(TMainChildForm* form) { ShowSearchReplaceDialog(form, true); }

void TSearchCenter::actSearchAgain(TMainChildForm* form) {
  if (!form)
    return;
  // With no search text yet, Search Again opens the search dialog instead.
  if (!m_state.SearchText.isEmpty())
    DoSearchReplaceText(form, false, Checked("btn_searchlist_backward"), true);
  else
    actSearch(form);
}

void TSearchCenter::actReplaceAgain(TMainChildForm* form) {
  if (!form)
    return;
  // Repeating needs a non-empty replace text; otherwise the replace dialog opens.
  if (!m_state.ReplaceText.isEmpty())
    DoSearchReplaceText(form, true, Checked("btn_searchlist_backward"), true);
  else
    actReplace(form);
}

void TSearchCenter::LineJump(TMainChildForm* form) {
  if (!form)
    return;
  TEditMemo* editor = form->EditMemo();
  const std::optional<QString> answer = TSearchPrompts::instance().input(
      form, QStringLiteral("Go To Line"), QStringLiteral("Enter line number"), QString::number(editor->caretY()));
  if (!answer)
    return;
  bool ok = false;
  // Surrounding spaces are trimmed. A cancelled prompt or a non-number leaves the caret where it
  // is.
  const int line = answer->trimmed().toInt(&ok);
  if (!ok)
    return;
  editor->gotoLineAndCenter(line);
  form->UpdateEditorStatus();
}

void TSearchCenter::actClearMarks(TMainChildForm* form) {
  // The result marks only: bookmarks and the PHP error mark stay.
  if (form)
    form->actClearMarks();
}

// ---------------------------------------------------------------- main-window commands

void TSearchCenter::MenuSearch() {
  // In toolbar mode, Search shows the toolbar holding the box and focuses the box instead of
  // opening a dialog.
  if (SettingChecked("rb_search_default_toolbar") && m_searchList) {
    if (auto* bar = qobject_cast<QToolBar*>(m_searchList->parentWidget()))
      bar->setVisible(true);
    m_searchList->setFocus();
    return;
  }
  actSearch(ActiveDocument());
}

void TSearchCenter::MenuSearchAgain() {
  if (SettingChecked("rb_search_default_toolbar") && m_searchList) {
    // The last searched text goes back into the box, and searching from the caret is forced before
    // the toolbar command runs the search and the history update.
    m_searchList->setCurrentText(FLastSearchText);
    SetChecked("btn_searchlist_searchfromcaret", true);
    m_registry.Trigger(QStringLiteral("btn_searchlist"));
    return;
  }
  actSearchAgain(ActiveDocument());
}

void TSearchCenter::ClearSearchHistory() {
  if (TSearchPrompts::instance().ask(m_services.MainWindow(), QStringLiteral("Clear \"Search History\"?")) !=
      QMessageBox::Yes)
    return;
  // Empties the history and the box text; historyChanged is emitted only if the history was not
  // empty already.
  SetSearchHistory({});
  if (m_searchList)
    m_searchList->setCurrentText(QString());
}

void TSearchCenter::ClearMarks() {
  if (TSearchPrompts::instance().ask(m_services.MainWindow(), QStringLiteral("Clear Marks?")) == QMessageBox::Yes)
    actClearMarks(ActiveDocument());
}

TDocumentSearchRequest TSearchCenter::ToolbarRequest() const {
  TDocumentSearchRequest r;
  r.text = m_state.SearchText;
  // The toolbar's checks decide the options here, not m_state's flags.
  r.options = {Checked("btn_searchlist_case"), Checked("btn_searchlist_wholewords"),
               Checked("btn_searchlist_regularexpression")};
  r.backwards = Checked("btn_searchlist_backward");
  r.selectedOnly = Checked("btn_searchlist_selectedtextonly");
  // With searching from the caret unchecked, the whole range is searched.
  r.entireScope = !Checked("btn_searchlist_searchfromcaret");
  return r;
}

void TSearchCenter::actSearchList() {
  m_state.SearchText = SearchListText();
  TMainChildForm* form = ActiveDocument();
  if (!form)
    return;
  if (m_state.SearchText.isEmpty()) {
    if (m_searchList)
      m_searchList->setFocus();
    return;
  }
  const TDocumentSearchRequest request = ToolbarRequest();
  // The question is asked at most once; the result of the second run is ignored.
  if (RunInEditor(form, request) == TRunOutcome::NotFound && AskToWrap(form)) {
    form->EditMemo()->setCaretIndex(0);
    RunInEditor(form, request);
  }
  // Typed in the box, the search leaves the focus there: Enter searches
  // again, and a second Enter cannot replace the hit with a line break.
  QWidget* focus = QApplication::focusWidget();
  // Focus moves to the editor unless the box or one of its children still holds it.
  if (!m_searchList || !focus || (focus != m_searchList && !m_searchList->isAncestorOf(focus)))
    FocusEditor(form);
}

void TSearchCenter::actSearchListHistory() {
  const QString text = SearchListText();
  if (text.isEmpty())
    return;
  QStringList history = m_history;
  moveToHistoryTop(history, text);
  SetSearchHistory(history);
  // The text is set again after SetSearchHistory refilled the list.
  m_searchList->setCurrentText(text);
}

// ---------------------------------------------------------------- Find All and Replace All

TSearchResultRow TSearchCenter::RowFor(TMainChildForm* form, QStringView text, qsizetype start, qsizetype length,
                                       TTextPosition at) {
  TSearchResultRow row;
  row.line = at.line;
  row.column = at.column;
  row.length = int(length);
  // The line up to a little past the hit: a long line is cut anyway.
  const qsizetype lineStart = start - (at.column - 1);
  // The scan for the line's end stops at most 256 characters past the hit, which limits the cost
  // on a very long line.
  const qsizetype limit = qMin(text.size(), start + length + 256);
  qsizetype end = start;
  // A line ends at CR, LF or kLineSeparator.
  while (end < limit && text[end] != u'\r' && text[end] != u'\n' && text[end] != QChar(kLineSeparator))
    ++end;
  row.text = searchResultLineText(text.sliced(lineStart, end - lineStart), at.column);
  row.fileName = form->FileName();
  // A local file reopens by its name, and a remote one by its URL; any other document gets an
  // empty path and can be returned to only while its window is open.
  if (form->Location().isLocal())
    row.reopenPath = form->FileName();
  else if (form->IsRemote())
    row.reopenPath = form->RemoteDocumentUrl();
  // The window id lets JumpToResult find the same window again while it is open.
  row.document = WindowState(form).id;
  return row;
}

void TSearchCenter::MarkLines(TEditMemo* editor, const QList<int>& lines) {
  editor->markResultLines(lines);
  // Repainted at once so the marks are visible.
  editor->widget()->update();
}

void TSearchCenter::AddSearchResult(const TSearchResultRow& row) { m_results.append(row); }

void TSearchCenter::FindAllInDocument(TMainChildForm* form, const QString& text, const TSearchOptions& options,
                                      bool clearList) {
  // FindAllInAllDocuments passes clearList false, so rows from every window collect in one list.
  if (clearList)
    m_results.clear();
  if (!form)
    return;
  const TTextSearcher searcher(text, options);
  if (!searcher.isValid()) {
    ReportBadPattern(form, text, options);
    return;
  }
  TEditMemo* editor = form->EditMemo();
  const QString content = editor->text();
  const QList<TTextMatch> hits = searcher.findAll(content);
  // A plain search always clears the old marks, and a regular-expression search clears them only
  // when it found something.
  if (!options.regularExpression || !hits.isEmpty())
    actClearMarks(form);
  QList<TSearchResultRow> rows;
  QList<int> lines;
  TLineCounter counter(content);
  for (const TTextMatch& hit : hits) {
    const TTextPosition at = counter.positionOf(hit.start);
    rows.append(RowFor(form, content, hit.start, hit.length, at));
    lines.append(at.line);
  }
  m_results.append(rows);
  // The mode follows the options of the last document searched.
  m_results.setMode(options.regularExpression ? TSearchResultMode::RegexHits : TSearchResultMode::Hits);
  // Lines are marked only with "Mark results" on.
  if (SettingChecked("cbMark"))
    MarkLines(editor, lines);
}

void TSearchCenter::FindAllInAllDocuments(const QString& text, const TSearchOptions& options) {
  m_results.clear();
  // The pattern is checked once up front, so an invalid one is reported once and not for every
  // window.
  if (!TTextSearcher(text, options).isValid()) {
    ReportBadPattern(m_services.MainWindow(), text, options);
    return;
  }
  for (TMainChildForm* form : m_services.DocumentWindows())
    FindAllInDocument(form, text, options, false);
}

void TSearchCenter::ReplaceAllInDocument(TMainChildForm* form, const QString& text, const QString& replacement,
                                         const TSearchOptions& options, bool clearList) {
  if (clearList)
    m_results.clear();
  if (!form)
    return;
  const TTextSearcher searcher(text, options);
  if (!searcher.isValid()) {
    ReportBadPattern(form, text, options);
    return;
  }
  TEditMemo* editor = form->EditMemo();
  // Read-only documents are passed over without a message.
  if (editor->isReadOnly())
    return;
  const QString content = editor->text();
  const QList<TTextMatch> hits = searcher.findAll(content);
  if (!options.regularExpression || !hits.isEmpty())
    actClearMarks(form);
  // The mode is set even when nothing was found.
  m_results.setMode(options.regularExpression ? TSearchResultMode::RegexReplaced : TSearchResultMode::ReplacedLines);
  if (hits.isEmpty())
    return;

  // The new text, to place each row where its replacement ends up.
  QStringList replacements;
  replacements.reserve(hits.size());
  QString changed;
  changed.reserve(content.size());
  QList<qsizetype> newStarts;
  qsizetype copied = 0;
  for (const TTextMatch& hit : hits) {
    // changed is rebuilt piece by piece. For example, "a-b-c" with hits "-" at 1 and 3 and
    // replacement "+" gives newStarts 1 and 3 and the text "a+b+c".
    changed += QStringView(content).sliced(copied, hit.start - copied);
    newStarts.append(changed.size());
    replacements.append(convertLineBreaks(searcher.replacementFor(hit, replacement), lbfWindows));
    changed += replacements.last();
    copied = hit.end();
  }
  changed += QStringView(content).sliced(copied);

  // Each hit is replaced where it stands: the marks and bookmarks of the
  // other lines stay, the clipboard is not touched, and one undo brings the
  // old text back.
  QList<TTextReplacement> edits;
  edits.reserve(hits.size());
  for (qsizetype i = 0; i < hits.size(); ++i)
    edits.append({int(hits[i].start), int(hits[i].end()), replacements[i]});
  const int caret = editor->caretIndex();
  {
    TEditorUpdateGuard paint(*editor);
    editor->replaceRanges(edits);
    // The caret keeps its index, clamped to the new text's length.
    editor->setCaretIndex(qMin(caret, int(changed.size())));
  }

  QList<TSearchResultRow> rows;
  QList<int> lines;
  // Rows are positioned in the new text and cover the replacement's length, so a jump selects what
  // replaced the hit.
  TLineCounter counter(changed);
  for (qsizetype i = 0; i < newStarts.size(); ++i) {
    const TTextPosition at = counter.positionOf(newStarts[i]);
    rows.append(RowFor(form, changed, newStarts[i], replacements[i].size(), at));
    lines.append(at.line);
  }
  m_results.append(rows);
  // Replaced lines are marked always by the plain variant, and by the
  // regular-expression one with "Mark results".
  if (!options.regularExpression || SettingChecked("cbMark"))
    MarkLines(editor, lines);
  form->UpdateEditorStatus();
}

void TSearchCenter::ReplaceAllInAllDocuments(const QString& text, const QString& replacement,
                                             const TSearchOptions& options) {
  m_results.clear();
  if (!TTextSearcher(text, options).isValid()) {
    ReportBadPattern(m_services.MainWindow(), text, options);
    return;
  }
  for (TMainChildForm* form : m_services.DocumentWindows())
    ReplaceAllInDocument(form, text, replacement, options, false);
}

void TSearchCenter::JumpToResult(int index) {
  // An index outside the model is ignored.
  if (index < 0 || index >= m_results.rowCount())
    return;
  const TSearchResultRow row = m_results.row(index);
  // The window of the hit when it is still open; else the file by its path.
  if (TMainChildForm* form = WindowById(row.document)) {
    m_services.ActivateDocument(form);
  } else if (row.reopenPath.isEmpty() ||
             !m_services.OpenDocument(row.reopenPath, QFileInfo(row.reopenPath).suffix(), true)) {
    return;
  }
  TMainChildForm* active = ActiveDocument();
  if (!active)
    return;
  TEditMemo* editor = active->EditMemo();
  FocusEditor(active);
  // The hit (or what replaced it) is selected, and shown with lines around it.
  const int start = editor->rowColToCharIndex({row.column, row.line});
  // Selects the hit's length, which after Replace All is the replacement's length.
  editor->setSelection(start, start + row.length);
  editor->showCaretAwayFromEdges();
  active->UpdateEditorStatus();
}

// ---------------------------------------------------------------- Find in Files

void TSearchCenter::FindInFiles() {
  // The dialog lives on the stack and runs modally; the connections below end when it is
  // destroyed.
  Tdlg_find_in_files dialog(m_services.MainWindow());
  dialog.setSearchHistory(m_history);
  dialog.setAutoComplete(SettingChecked("chk_autocomplete"));
  dialog.setFolder(m_services.SettingText(QStringLiteral("cbDir")));
  const QString mask = m_services.SettingText(QStringLiteral("edtFileMask"));
  // An empty saved mask falls back to "*.*".
  dialog.setFileMask(mask.isEmpty() ? QStringLiteral("*.*") : mask);
  dialog.setRecursive(SettingChecked("chk_Recursive"));
  dialog.setWholeWords(Checked("btn_searchlist_wholewords"));
  const TProjectInfo project = m_services.CurrentProject();
  dialog.setProjectFolder(project.loaded ? project.rootFolder : QString());
  TCodecOptions codec;
  codec.autoEncoding = SettingChecked("chk_fileencoding");
  // toInt gives 0 for a missing or non-numeric setting.
  codec.codePage = m_services.SettingText(QStringLiteral("edtCodePages")).toInt();
  dialog.setCodecOptions(codec);
  // The active editor's selection becomes the starting search text.
  if (TMainChildForm* form = ActiveDocument())
    dialog.setSearchText(form->EditMemo()->selText());
  connect(&dialog, &Tdlg_find_in_files::searchStarted, this, [this] {
    m_results.clear();
    m_results.setMode(TSearchResultMode::Hits);
    m_services.ShowPanel(kResultPanel);
  });
  connect(&dialog, &Tdlg_find_in_files::hitsFound, this, [this](const QString& path, const QList<TFileHit>& hits) {
    QList<TSearchResultRow> rows;
    rows.reserve(hits.size());
    for (const TFileHit& hit : hits)
      rows.append({hit.line, hit.column, path, path, 0, hit.length, hit.text});
    m_results.append(rows);
  });
  TSearchPrompts::instance().exec(dialog);
  // The dialog's fields are saved however the dialog was closed.
  m_services.SetSetting(QStringLiteral("cbDir"), dialog.folder());
  m_services.SetSetting(QStringLiteral("edtFileMask"), dialog.fileMask());
  m_services.SetSetting(QStringLiteral("chk_Recursive"), dialog.recursive());
  SetChecked("btn_searchlist_wholewords", dialog.wholeWords());
  // The dialog's done has already moved the last text into its history, which now replaces
  // m_history.
  SetSearchHistory(dialog.searchHistory());
}
