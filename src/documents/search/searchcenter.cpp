#include "documents/search/searchcenter.h"

#include "documents/editmemo.h"
#include "documents/encoding.h"
#include "documents/mainchildform.h"
#include "documents/search/findinfilesdialog.h"
#include "documents/search/searchdialogs.h"
#include "documents/search/searchprompts.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kWrapQuestion =
    QStringLiteral("Kestrix 2007 searched to end of page. Continue at the beginning of the file?");

struct TActionSpec {
  const char* name;
  const char* caption;
  QKeyCombination shortcut;
  bool needsDocument;
};

// Commands and their default keys.
const TActionSpec kCommands[] = {
    {"actSearch", "Search...", QKeyCombination(Qt::CTRL, Qt::Key_F), true},
    {"actSearchAgain", "Search Again", QKeyCombination(Qt::Key_F3), true},
    {"actReplace", "Replace...", QKeyCombination(Qt::CTRL, Qt::Key_H), true},
    {"actReplaceAgain", "Replace Again...", QKeyCombination(), true},
    {"btn_find_in_files", "Search in Files...", QKeyCombination(Qt::SHIFT | Qt::ALT, Qt::Key_F), false},
    {"btn_popup_searchinfiles", "Search in Files...", QKeyCombination(Qt::CTRL | Qt::ALT, Qt::Key_F), false},
    {"LineJump", "Go to Line...", QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_G), true},
    {"actClearMarks", "Clear Marks...", QKeyCombination(), true},
    {"btn_search_clear_history", "Clear Search History...", QKeyCombination(), false},
    {"actConfigureSearch", "Configure Search...", QKeyCombination(), false},
    {"ItemReplace", "Replace", QKeyCombination(), true},
    {"ItemSearch", "Search", QKeyCombination(), true},
    {"ItemSearchAgain", "Search Again", QKeyCombination(), true},
};

struct TOptionSpec {
  const char* name;
  const char* caption;
  bool checked;
};

const TOptionSpec kOptions[] = {
    {"btn_searchlist_forward", "Forward", true},
    {"btn_searchlist_backward", "Backward", false},
    {"btn_searchlist_case", "Case sensitivity", false},
    {"btn_searchlist_wholewords", "Whole words only", false},
    {"btn_searchlist_searchfromcaret", "Search from current position", true},
    {"btn_searchlist_selectedtextonly", "Selected text only", false},
    {"btn_searchlist_regularexpression", "Regular expression", false},
};

}  // namespace

TSearchCenter::TSearchCenter(ISearchHost& host, QWidget* window)
    : QObject(window), m_host(host), m_window(window) {
  CreateActions();
  CreateToolbar();
  CreateResultPanel();
  DocumentsChanged();
}

TSearchCenter::~TSearchCenter() = default;

// ---------------------------------------------------------------- commands and widgets

void TSearchCenter::CreateActions() {
  for (const TActionSpec& spec : kCommands) {
    auto* action = new QAction(QString::fromLatin1(spec.caption), this);
    action->setObjectName(QString::fromLatin1(spec.name));
    if (spec.shortcut != QKeyCombination())
      action->setShortcut(QKeySequence(spec.shortcut));
    action->setProperty("kxNeedsDocument", spec.needsDocument);
    m_actions.insert(action->objectName(), action);
  }
  auto* direction = new QActionGroup(this);
  for (const TOptionSpec& spec : kOptions) {
    auto* action = new QAction(QString::fromLatin1(spec.caption), this);
    action->setObjectName(QString::fromLatin1(spec.name));
    action->setCheckable(true);
    action->setChecked(spec.checked);
    m_actions.insert(action->objectName(), action);
  }
  direction->addAction(Action(QStringLiteral("btn_searchlist_forward")));
  direction->addAction(Action(QStringLiteral("btn_searchlist_backward")));

  const auto on = [this](const char* name, auto handler) {
    connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
  };
  on("actSearch", [this] { MenuSearch(); });
  on("actSearchAgain", [this] { MenuSearchAgain(); });
  on("actReplace", [this] { actReplace(m_host.ActiveDocument()); });
  on("actReplaceAgain", [this] { actReplaceAgain(m_host.ActiveDocument()); });
  on("btn_find_in_files", [this] { FindInFiles(); });
  on("btn_popup_searchinfiles", [this] { FindInFiles(); });
  on("LineJump", [this] { LineJump(m_host.ActiveDocument()); });
  on("actClearMarks", [this] { ClearMarks(); });
  on("btn_search_clear_history", [this] { ClearSearchHistory(); });
  on("actConfigureSearch", [this] { m_host.ConfigureSearch(); });
  on("ItemReplace", [this] { actReplace(m_host.ActiveDocument()); });
  on("ItemSearch", [this] {
    m_state.SearchText = m_searchList->currentText();
    actSearch(m_host.ActiveDocument());
  });
  on("ItemSearchAgain", [this] { actSearchAgain(m_host.ActiveDocument()); });
}

void TSearchCenter::CreateToolbar() {
  m_toolbar = new QToolBar(QStringLiteral("Search"), m_window);
  m_toolbar->setObjectName(QStringLiteral("ToolbarSearch"));
  m_searchList = new QComboBox(m_toolbar);
  m_searchList->setObjectName(QStringLiteral("SearchList"));
  m_searchList->setEditable(true);
  m_searchList->setInsertPolicy(QComboBox::NoInsert);
  m_searchList->setFixedWidth(105);
  m_searchList->lineEdit()->installEventFilter(this);
  m_searchList->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* popup = new QMenu(m_searchList);
  popup->setObjectName(QStringLiteral("PopupSearchEdit"));
  QLineEdit* edit = m_searchList->lineEdit();
  popup->addAction(QStringLiteral("&Cut"), edit, &QLineEdit::cut);
  popup->addAction(QStringLiteral("C&opy"), edit, &QLineEdit::copy);
  popup->addAction(QStringLiteral("&Paste"), edit, &QLineEdit::paste);
  connect(edit, &QLineEdit::customContextMenuRequested, popup,
          [popup, edit](const QPoint& at) { popup->popup(edit->mapToGlobal(at)); });
  connect(m_searchList, &QComboBox::editTextChanged, this, [this] {
    if (!m_settings.autoComplete)
      m_searchList->setCompleter(nullptr);
  });
  m_toolbar->addWidget(m_searchList);

  m_searchButton = new QToolButton(m_toolbar);
  m_searchButton->setObjectName(QStringLiteral("btn_searchlist"));
  m_searchButton->setText(QStringLiteral("Search"));
  m_searchButton->setToolTip(QStringLiteral("Search"));
  m_searchButton->setPopupMode(QToolButton::MenuButtonPopup);
  m_toolbarMenu = new QMenu(m_searchButton);
  for (const TOptionSpec& spec : kOptions)
    m_toolbarMenu->addAction(Action(QString::fromLatin1(spec.name)));
  m_toolbarMenu->addSeparator();
  m_toolbarMenu->addAction(Action(QStringLiteral("btn_search_clear_history")));
  m_toolbarMenu->addAction(Action(QStringLiteral("actConfigureSearch")));
  m_searchButton->setMenu(m_toolbarMenu);
  connect(m_searchButton, &QToolButton::clicked, this, [this] {
    actSearchList();
    actSearchListHistory();
  });
  m_toolbar->addWidget(m_searchButton);
  m_toolbar->addAction(Action(QStringLiteral("ItemReplace")));
}

void TSearchCenter::CreateResultPanel() {
  m_resultPanel = new QWidget(m_window);
  m_resultPanel->setObjectName(QStringLiteral("PanelResult"));
  m_resultPanel->setWindowTitle(QStringLiteral("Search Result"));
  auto* layout = new QVBoxLayout(m_resultPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  m_resultView = new QTreeView(m_resultPanel);
  m_resultView->setObjectName(QStringLiteral("lv_result"));
  m_resultView->setModel(&m_results);
  m_resultView->setRootIsDecorated(false);
  m_resultView->setUniformRowHeights(true);
  m_resultView->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_resultView->setSelectionMode(QAbstractItemView::SingleSelection);
  m_resultView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_resultView->setColumnWidth(TSearchResultModel::LineColumn, 60);
  m_resultView->setColumnWidth(TSearchResultModel::FileColumn, 500);
  m_resultView->header()->setSectionsClickable(true);
  m_resultView->header()->setSortIndicatorShown(false);
  connect(m_resultView->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { m_results.columnClicked(column); });
  connect(m_resultView, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid())
      JumpToResult(index.row());
  });
  m_resultView->installEventFilter(this);
  layout->addWidget(m_resultView);

  m_resultMenu = new QMenu(m_resultView);
  m_resultMenu->setObjectName(QStringLiteral("PopupMenuSearch2"));
  for (const char* name : {"actSearch", "actSearchAgain", "actReplace", "actReplaceAgain"})
    m_resultMenu->addAction(Action(QString::fromLatin1(name)));
  m_resultMenu->addSeparator();
  m_resultMenu->addAction(Action(QStringLiteral("btn_popup_searchinfiles")));
  m_resultMenu->addSeparator();
  QMenu* options = m_resultMenu->addMenu(QStringLiteral("&Options"));
  for (const TOptionSpec& spec : kOptions)
    options->addAction(Action(QString::fromLatin1(spec.name)));
  for (const char* name : {"actClearMarks", "btn_search_clear_history", "actConfigureSearch"})
    m_resultMenu->addAction(Action(QString::fromLatin1(name)));
  m_resultView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_resultView, &QTreeView::customContextMenuRequested, this,
          [this](const QPoint& at) { m_resultMenu->popup(m_resultView->viewport()->mapToGlobal(at)); });
}

QAction* TSearchCenter::Action(const QString& name) const { return m_actions.value(name); }

QList<QAction*> TSearchCenter::Actions() const { return m_actions.values(); }

void TSearchCenter::FillSearchMenu(QMenu* menu) const {
  for (const char* name : {"actSearch", "actSearchAgain", "actReplace", "actReplaceAgain", "btn_find_in_files"})
    menu->addAction(Action(QString::fromLatin1(name)));
  menu->addSeparator();
  QMenu* options = menu->addMenu(QStringLiteral("&Options"));
  for (const char* name : {"actClearMarks", "btn_search_clear_history", "actConfigureSearch"})
    options->addAction(Action(QString::fromLatin1(name)));
}

void TSearchCenter::DocumentsChanged() {
  const bool open = m_host.ActiveDocument() != nullptr;
  for (QAction* action : std::as_const(m_actions))
    if (action->property("kxNeedsDocument").toBool())
      action->setEnabled(open);
  m_searchList->setEnabled(open);
}

bool TSearchCenter::Checked(const char* action) const { return Action(QString::fromLatin1(action))->isChecked(); }

void TSearchCenter::SetSettings(const TSearchSettings& settings) {
  m_settings = settings;
  if (!m_settings.autoComplete)
    m_searchList->setCompleter(nullptr);
}

QStringList TSearchCenter::SearchHistory() const {
  QStringList items;
  for (int i = 0; i < m_searchList->count(); ++i)
    items << m_searchList->itemText(i);
  return items;
}

void TSearchCenter::SetSearchHistory(const QStringList& history) {
  if (history == SearchHistory())
    return;
  const QString text = m_searchList->currentText();
  m_searchList->clear();
  m_searchList->addItems(history);
  m_searchList->setCurrentText(text);
  emit historyChanged();
}

bool TSearchCenter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress)
    return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (watched == m_searchList->lineEdit()) {
    // The text as it is before the key takes effect.
    m_state.SearchText = m_searchList->currentText();
    if (enter && !m_searchList->currentText().isEmpty()) {
      actSearchList();
      actSearchListHistory();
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
  auto it = m_windows.find(form);
  if (it == m_windows.end()) {
    TWindowState state;
    state.id = m_nextWindowId++;
    m_windowsById.insert(state.id, const_cast<TMainChildForm*>(form));
    connect(form, &QObject::destroyed, this, [this, form, id = state.id] {
      m_windows.remove(form);
      m_windowsById.remove(id);
    });
    it = m_windows.insert(form, state);
  }
  return it.value();
}

bool TSearchCenter::IsOpen(const TMainChildForm* form) const {
  return form && m_host.SearchDocuments().contains(const_cast<TMainChildForm*>(form));
}

TMainChildForm* TSearchCenter::WindowById(quint64 id) const {
  TMainChildForm* form = m_windowsById.value(id);
  return IsOpen(form) ? form : nullptr;
}

bool TSearchCenter::SearchFromCaret(const TMainChildForm* form) const {
  auto it = m_windows.find(form);
  return it != m_windows.end() && it->searchFromCaret;
}

void TSearchCenter::FocusEditor(TMainChildForm* form) {
  if (form)
    form->EditMemo()->setFocus();
}

void TSearchCenter::ReportBadPattern(QWidget* parent, const QString& text, const TSearchOptions& options) {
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
  if (request.text == request.replaceText)
    return TReplaceAction::Skip;
  if (!confirm) {
    auto* dialog = new TConfirmReplaceDialog(form);
    dialog->setSearchText(request.text);
    confirm.reset(dialog);
  }
  switch (TSearchPrompts::instance().exec(*confirm)) {
    case TConfirmReplaceDialog::Yes: return TReplaceAction::Replace;
    case TConfirmReplaceDialog::No: return TReplaceAction::Skip;
    case TConfirmReplaceDialog::YesToAll: return TReplaceAction::ReplaceAll;
    default: break;
  }
  return TReplaceAction::Cancel;
}

TSearchCenter::TRunOutcome TSearchCenter::RunInEditor(TMainChildForm* form, const TDocumentSearchRequest& r) {
  TEditMemo* editor = form->EditMemo();
  const TTextSearcher searcher(r.text, r.options);
  if (!searcher.isValid()) {
    ReportBadPattern(form, r.text, r.options);
    return TRunOutcome::BadPattern;
  }
  TWindowState& window = WindowState(form);
  QString text = editor->text();
  const qsizetype selStart = editor->selStart();
  const qsizetype selEnd = editor->selEnd();
  qsizetype rangeStart = 0;
  qsizetype rangeEnd = text.size();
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
  if (r.backwards && atLastEmptyHit && pos > rangeStart)
    --pos;

  if (!r.replace) {
    const TTextMatch hit = r.backwards ? searcher.findPrevious(text, rangeStart, pos)
                                       : searcher.findNext(text, pos, rangeEnd, !atLastEmptyHit);
    if (!hit.found())
      return TRunOutcome::NotFound;
    window.lastEmptyHit = hit.length == 0 ? int(hit.start) : -1;
    editor->setSelection(int(hit.start), int(hit.end()));
    editor->ensureCaretVisible();
    return TRunOutcome::Found;
  }

  // A replace run: every hit is shown and confirmed; the run is one undo step.
  TEditorUndoBlock undo(*editor);
  std::unique_ptr<QDialog> confirm;
  bool all = false;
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
    TReplaceAction action = all ? TReplaceAction::Replace : EditMemoReplaceText(form, r, confirm);
    if (action == TReplaceAction::Cancel)
      break;
    if (action == TReplaceAction::ReplaceAll) {
      all = true;
      action = TReplaceAction::Replace;
    }
    qsizetype after = hit.end();
    if (action == TReplaceAction::Replace) {
      const QString replacement = convertLineBreaks(searcher.replacementFor(hit, r.replaceText), lbfWindows);
      editor->setSelText(replacement);
      text.replace(hit.start, hit.length, replacement);
      rangeEnd += replacement.size() - hit.length;
      after = hit.start + replacement.size();
    }
    if (r.backwards) {
      pos = hit.start - (hit.length == 0 ? 1 : 0);
      if (pos < rangeStart)
        break;
    } else {
      pos = after;
      allowEmpty = false;
    }
  }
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
  request.entireScope = !window.searchFromCaret;
  request.replace = replace;
  // Every later search in this window starts at the caret.
  window.searchFromCaret = true;

  if (RunInEditor(form, request) == TRunOutcome::NotFound) {
    const bool wrap = askToWrap && AskToWrap(form);
    TEditMemo* editor = form->EditMemo();
    editor->setCaretIndex(backwards ? editor->selStart() : editor->selEnd());
    if (wrap) {
      editor->setCaretIndex(0);
      DoSearchReplaceText(form, replace, Checked("btn_searchlist_backward"), false);
    }
  }
  FLastSearchText = m_state.SearchText;
}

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
  m_settings.markResults = dialog.markResults();
  Action(QStringLiteral("btn_searchlist_case"))->setChecked(dialog.caseSensitive());
  Action(QStringLiteral("btn_searchlist_wholewords"))->setChecked(dialog.wholeWords());
  Action(QStringLiteral("btn_searchlist_selectedtextonly"))->setChecked(dialog.selectedOnly());
  Action(QStringLiteral("btn_searchlist_regularexpression"))->setChecked(dialog.regularExpression());
  Action(QStringLiteral("btn_searchlist_searchfromcaret"))->setChecked(dialog.fromCursor());
  Action(dialog.backwards() ? QStringLiteral("btn_searchlist_backward") : QStringLiteral("btn_searchlist_forward"))
      ->setChecked(true);
}

void TSearchCenter::ShowSearchReplaceDialog(TMainChildForm* form, bool replace) {
  if (!form)
    return;
  TEditMemo* editor = form->EditMemo();
  std::unique_ptr<TTextSearchDialog> dialog(replace ? new TTextReplaceDialog(form) : new TTextSearchDialog(form));
  auto* replaceDialog = replace ? static_cast<TTextReplaceDialog*>(dialog.get()) : nullptr;
  if (replaceDialog)
    replaceDialog->setAutoComplete(m_settings.autoComplete);
  else
    dialog->setAutoComplete(m_settings.autoComplete);
  dialog->setMarkResults(m_settings.markResults);
  dialog->setBackwards(Checked("btn_searchlist_backward"));
  dialog->setOptions(Checked("btn_searchlist_case"), Checked("btn_searchlist_wholewords"),
                     Checked("btn_searchlist_searchfromcaret"), Checked("btn_searchlist_selectedtextonly"),
                     Checked("btn_searchlist_regularexpression"));
  dialog->setSearchHistory(SearchHistory());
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
  WriteBackFromDialog(*dialog);

  if (result == QDialog::Accepted) {
    StoreSearchSide(*dialog);
    if (replaceDialog) {
      m_state.ReplaceText = replaceDialog->replaceText();
      m_state.ReplaceHistory = replaceDialog->replaceHistory().mid(0, kReplaceHistoryLimit);
    }
    WindowState(form).searchFromCaret = m_state.FromCaret;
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
      m_results.setMode(TSearchResultMode::ReplacedLines);
    }
    m_host.ShowResultPanel();
  }
  dialog.reset();
  FLastSearchText = m_state.SearchText;
}

void TSearchCenter::actSearch(TMainChildForm* form) { ShowSearchReplaceDialog(form, false); }

void TSearchCenter::actReplace(TMainChildForm* form) { ShowSearchReplaceDialog(form, true); }

void TSearchCenter::actSearchAgain(TMainChildForm* form) {
  if (!form)
    return;
  if (!m_state.SearchText.isEmpty())
    DoSearchReplaceText(form, false, Checked("btn_searchlist_backward"), true);
  else
    actSearch(form);
}

void TSearchCenter::actReplaceAgain(TMainChildForm* form) {
  if (!form)
    return;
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
  const int line = answer->trimmed().toInt(&ok);
  if (!ok)
    return;
  editor->gotoLineAndCenter(line);
  form->UpdateEditorStatus();
}

void TSearchCenter::actClearMarks(TMainChildForm* form) {
  if (form)
    form->EditMemo()->clearMarks();
}

// ---------------------------------------------------------------- main-window commands

void TSearchCenter::MenuSearch() {
  if (m_settings.toolbarIsDefault) {
    m_toolbar->setVisible(true);
    m_searchList->setFocus();
    return;
  }
  actSearch(m_host.ActiveDocument());
}

void TSearchCenter::MenuSearchAgain() {
  if (m_settings.toolbarIsDefault) {
    m_searchList->setCurrentText(FLastSearchText);
    Action(QStringLiteral("btn_searchlist_searchfromcaret"))->setChecked(true);
    m_searchButton->click();
    return;
  }
  actSearchAgain(m_host.ActiveDocument());
}

void TSearchCenter::ClearSearchHistory() {
  if (TSearchPrompts::instance().ask(m_window, QStringLiteral("Clear \"Search History\"?")) != QMessageBox::Yes)
    return;
  m_searchList->clear();
  m_searchList->setCurrentText(QString());
  emit historyChanged();
}

void TSearchCenter::ClearMarks() {
  if (TSearchPrompts::instance().ask(m_window, QStringLiteral("Clear Marks?")) == QMessageBox::Yes)
    actClearMarks(m_host.ActiveDocument());
}

TDocumentSearchRequest TSearchCenter::ToolbarRequest() const {
  TDocumentSearchRequest r;
  r.text = m_state.SearchText;
  r.options = {Checked("btn_searchlist_case"), Checked("btn_searchlist_wholewords"),
               Checked("btn_searchlist_regularexpression")};
  r.backwards = Checked("btn_searchlist_backward");
  r.selectedOnly = Checked("btn_searchlist_selectedtextonly");
  r.entireScope = !Checked("btn_searchlist_searchfromcaret");
  return r;
}

void TSearchCenter::actSearchList() {
  m_state.SearchText = m_searchList->currentText();
  TMainChildForm* form = m_host.ActiveDocument();
  if (!form)
    return;
  if (m_state.SearchText.isEmpty()) {
    m_searchList->setFocus();
    return;
  }
  const TDocumentSearchRequest request = ToolbarRequest();
  if (RunInEditor(form, request) == TRunOutcome::NotFound && AskToWrap(form)) {
    form->EditMemo()->setCaretIndex(0);
    RunInEditor(form, request);
  }
  FocusEditor(form);
}

void TSearchCenter::actSearchListHistory() {
  const QString text = m_searchList->currentText();
  if (text.isEmpty())
    return;
  QStringList history = SearchHistory();
  moveToHistoryTop(history, text);
  SetSearchHistory(history);
  m_searchList->setCurrentText(text);
}

// ---------------------------------------------------------------- Find All and Replace All

TSearchResultRow TSearchCenter::RowFor(TMainChildForm* form, int line, int column) {
  TSearchResultRow row;
  row.line = line;
  row.column = column;
  row.fileName = form->FileName();
  if (form->Location().isLocal())
    row.reopenPath = form->FileName();
  else if (form->IsRemote())
    row.reopenPath = form->RemoteDocumentUrl();
  row.document = WindowState(form).id;
  return row;
}

void TSearchCenter::MarkLines(TEditMemo* editor, const QList<int>& lines) {
  int last = 0;
  for (int line : lines) {
    if (line != last)
      editor->markResultLine(line);
    last = line;
  }
  editor->widget()->update();
}

void TSearchCenter::AddSearchResult(const TSearchResultRow& row) { m_results.append(row); }

void TSearchCenter::FindAllInDocument(TMainChildForm* form, const QString& text, const TSearchOptions& options,
                                      bool clearList) {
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
  if (!options.regularExpression || !hits.isEmpty())
    actClearMarks(form);
  QList<TSearchResultRow> rows;
  QList<int> lines;
  TLineCounter counter(content);
  for (const TTextMatch& hit : hits) {
    const TTextPosition at = counter.positionOf(hit.start);
    rows.append(RowFor(form, at.line, at.column));
    lines.append(at.line);
  }
  m_results.append(rows);
  m_results.setMode(options.regularExpression ? TSearchResultMode::RegexHits : TSearchResultMode::Hits);
  if (m_settings.markResults)
    MarkLines(editor, lines);
}

void TSearchCenter::FindAllInAllDocuments(const QString& text, const TSearchOptions& options) {
  m_results.clear();
  if (!TTextSearcher(text, options).isValid()) {
    ReportBadPattern(m_window, text, options);
    return;
  }
  for (TMainChildForm* form : m_host.SearchDocuments())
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
  const QString content = editor->text();
  const QList<TTextMatch> hits = searcher.findAll(content);
  if (!options.regularExpression || !hits.isEmpty())
    actClearMarks(form);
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
    changed += QStringView(content).sliced(copied, hit.start - copied);
    newStarts.append(changed.size());
    replacements.append(convertLineBreaks(searcher.replacementFor(hit, replacement), lbfWindows));
    changed += replacements.last();
    copied = hit.end();
  }
  changed += QStringView(content).sliced(copied);

  // Each hit is replaced where it stands, the last first so that the
  // earlier places keep their indexes: the marks and bookmarks of the
  // other lines stay, the clipboard is not touched, and one undo brings the
  // old text back. The editor reports the change once.
  const int caret = editor->caretIndex();
  {
    QSignalBlocker quiet(editor);
    TEditorUpdateGuard paint(*editor);
    TEditorUndoBlock undo(*editor);
    for (qsizetype i = hits.size() - 1; i >= 0; --i) {
      editor->setSelection(int(hits[i].start), int(hits[i].end()));
      editor->setSelText(replacements[i]);
    }
    editor->setCaretIndex(qMin(caret, int(changed.size())));
  }
  emit editor->changed();

  QList<TSearchResultRow> rows;
  QList<int> lines;
  TLineCounter counter(changed);
  for (qsizetype start : newStarts) {
    const TTextPosition at = counter.positionOf(start);
    rows.append(RowFor(form, at.line, at.column));
    lines.append(at.line);
  }
  m_results.append(rows);
  // Replaced lines are marked always by the plain variant, and by the
  // regular-expression one with "Mark results".
  if (!options.regularExpression || m_settings.markResults)
    MarkLines(editor, lines);
  form->UpdateEditorStatus();
}

void TSearchCenter::ReplaceAllInAllDocuments(const QString& text, const QString& replacement,
                                             const TSearchOptions& options) {
  m_results.clear();
  if (!TTextSearcher(text, options).isValid()) {
    ReportBadPattern(m_window, text, options);
    return;
  }
  for (TMainChildForm* form : m_host.SearchDocuments())
    ReplaceAllInDocument(form, text, replacement, options, false);
}

void TSearchCenter::JumpToResult(int index) {
  if (index < 0 || index >= m_results.rowCount())
    return;
  const TSearchResultRow row = m_results.row(index);
  const TSearchResultMode mode = m_results.mode();
  // The window of the hit when it is still open; else the file by its path.
  if (TMainChildForm* form = WindowById(row.document)) {
    m_host.ActivateDocument(form);
  } else if (row.reopenPath.isEmpty() || !m_host.OpenSearchResultFile(row.reopenPath)) {
    return;
  }
  TMainChildForm* active = m_host.ActiveDocument();
  if (!active)
    return;
  TEditMemo* editor = active->EditMemo();
  FocusEditor(active);
  if (mode == TSearchResultMode::Hits || mode == TSearchResultMode::RegexHits)
    editor->setCaretXY({row.column, row.line});
  else
    editor->setCaretXY({1, row.line});
  editor->ensureCaretVisible();
  active->UpdateEditorStatus();
}

// ---------------------------------------------------------------- Find in Files

void TSearchCenter::FindInFiles() {
  Tdlg_find_in_files dialog(m_window);
  dialog.setSearchHistory(SearchHistory());
  dialog.setAutoComplete(m_settings.autoComplete);
  dialog.setFolder(m_settings.folder);
  dialog.setFileMask(m_settings.fileMask);
  dialog.setRecursive(m_settings.recursive);
  dialog.setWholeWords(Checked("btn_searchlist_wholewords"));
  dialog.setProjectFolder(m_host.ProjectRootFolder());
  dialog.setCodecOptions(m_settings.codec);
  if (TMainChildForm* form = m_host.ActiveDocument())
    dialog.setSearchText(form->EditMemo()->selText());
  connect(&dialog, &Tdlg_find_in_files::searchStarted, this, [this] {
    m_results.clear();
    m_results.setMode(TSearchResultMode::Hits);
    m_host.ShowResultPanel();
  });
  connect(&dialog, &Tdlg_find_in_files::hitsFound, this, [this](const QString& path, const QList<TFileHit>& hits) {
    QList<TSearchResultRow> rows;
    rows.reserve(hits.size());
    for (const TFileHit& hit : hits)
      rows.append({hit.line, hit.column, path, path, 0});
    m_results.append(rows);
  });
  TSearchPrompts::instance().exec(dialog);
  m_settings.folder = dialog.folder();
  m_settings.fileMask = dialog.fileMask();
  m_settings.recursive = dialog.recursive();
  Action(QStringLiteral("btn_searchlist_wholewords"))->setChecked(dialog.wholeWords());
  SetSearchHistory(dialog.searchHistory());
}
