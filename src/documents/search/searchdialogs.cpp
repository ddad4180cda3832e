/*
 * Builds the Search and Replace dialogs, the per-hit replace confirmation, and helpers also used
 * elsewhere: history combo boxes, the dark title band and pop-up completion from a box's own
 * items. The search dialog's protected constructor lays out the text box, the option boxes, the
 * scope and direction radios and three buttons. The replace dialog reuses it with replace set and
 * fills the hidden m_replaceRow with its own box. Every close goes through done(), which runs the
 * virtual closeQuery() so each history list takes the final text before QDialog::done returns.
 * "Find all" closes through reject() with m_findAllRequested set, so callers must read
 * findAllRequested() to tell it from Close.
 */
#include "documents/search/searchdialogs.h"

#include "documents/search/searchstate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QAbstractItemView>
#include <QCompleter>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Tooltip of the regular expression check box; it describes the pattern syntax and the
// replacement's group references.
const char* const kRegexHint =
    "Perl-compatible regular expressions: . any character, \\d \\w \\s classes, [abc] sets, * + ? {n,m} "
    "repeats, ( ) groups, ^ $ line start and end, \\b word edge.\n"
    "In the replacement $0 is the whole hit, $1 to $99 the groups, $$ a dollar sign.";

// NoInsert keeps Enter from adding the typed text to the list; the items change only through
// setComboItems, which closeQuery uses.
QComboBox* historyCombo(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMinimumWidth(260);
  combo->setMaxVisibleItems(20);
  return combo;
}

// Item texts in list order; an empty box gives an empty list.
QStringList comboItems(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i)
    items << combo->itemText(i);
  return items;
}

// addItems into an emptied box makes its first item current, which would overwrite the edit text,
// so the typed text is saved first and put back afterwards.
void setComboItems(QComboBox* combo, const QStringList& items) {
  const QString text = combo->currentText();
  combo->clear();
  combo->addItems(items);
  combo->setCurrentText(text);
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

QRadioButton* radio(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QRadioButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

}  // namespace

namespace {

// Enter while the offered texts are shown, none of them picked, is Enter
// in the box: it searches (or presses the dialog's button) with what was
// typed instead of only closing the list.
class TOfferedTextsKeys : public QObject {
public:
  // Parented to the pop-up, so the filter is deleted along with it; the combo box is not owned.
  TOfferedTextsKeys(QComboBox* combo, QAbstractItemView* popup) : QObject(popup), m_combo(combo), m_popup(popup) {}

protected:
  // Only Return or Enter while no offered text is current are taken; every other event passes on
  // untouched.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress)
      return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // A valid current index means an offered text was moved onto, and that Enter is left to the
    // completer so it picks the text.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || m_popup->currentIndex().isValid())
      return false;
    // The pop-up is hidden first, then a new key event with the same key, modifiers and text goes
    // synchronously to the box. The box then handles it as a plain Enter, which reaches the
    // dialog's default button.
    m_popup->hide();
    QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
    QCoreApplication::sendEvent(m_combo, &again);
    // The key is consumed when it came to the pop-up, so the pop-up's own handling does not run a
    // second time.
    return watched == m_popup;
  }

private:
  QComboBox* m_combo;
  QAbstractItemView* m_popup;
};

}  // namespace

// Off removes any completer; on installs a pop-up completer built on the box's own model, so a
// history replaced by setComboItems is offered at once.
void setHistoryCompletion(QComboBox* combo, bool on) {
  if (!on) {
    combo->setCompleter(nullptr);
    return;
  }
  // A pop-up completer already present means this ran before; returning keeps repeated calls from
  // stacking completers and key filters.
  if (combo->completer() && combo->completer()->completionMode() == QCompleter::PopupCompletion)
    return;
  // An editable box completes inline by default, which turns "a" into an
  // earlier "aa" as it is typed: the earlier texts are only offered.
  auto* completer = new QCompleter(combo->model(), combo);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  // Case-sensitive matching: after "ab", a history entry "ABC" is not offered.
  completer->setCaseSensitivity(Qt::CaseSensitive);
  combo->setCompleter(completer);
  // Installed after the completer's own filter, so it sees the keys first.
  QAbstractItemView* popup = completer->popup();
  popup->installEventFilter(new TOfferedTextsKeys(combo, popup));
}

// A two-part band: a top strip with a black-to-grey horizontal gradient holding the bold white
// 12pt title, and under it a 3-pixel black line.
QWidget* createDialogHeader(QWidget* parent, const QString& title) {
  auto* band = new QWidget(parent);
  auto* layout = new QVBoxLayout(band);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = new QWidget(band);
  top->setObjectName(QStringLiteral("panel_header_top"));
  // The ID selector limits the gradient to the strip itself, so the title label inside it keeps
  // its own style.
  top->setStyleSheet(QStringLiteral(
      "#panel_header_top { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 black, stop:1 rgb(54,54,54)); }"));
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(12, 8, 12, 8);
  auto* label = new QLabel(title, top);
  label->setObjectName(QStringLiteral("lbl_header"));
  label->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 12pt;"));
  topLayout->addWidget(label);
  auto* middle = new QWidget(band);
  middle->setObjectName(QStringLiteral("panel_header_middle"));
  middle->setFixedHeight(3);
  middle->setStyleSheet(QStringLiteral("background: black;"));
  layout->addWidget(top);
  layout->addWidget(middle);
  return band;
}

// ---------------------------------------------------------------- search dialog

TTextSearchDialog::TTextSearchDialog(QWidget* parent) : TTextSearchDialog(parent, false) {}

// replace only changes captions, the object name and a tooltip here; the replace box is added by
// TTextReplaceDialog's constructor.
TTextSearchDialog::TTextSearchDialog(QWidget* parent, bool replace) : QDialog(parent) {
  const QString title = replace ? QStringLiteral("Replace") : QStringLiteral("Search");
  setObjectName(replace ? QStringLiteral("TTextReplaceDialog") : QStringLiteral("TTextSearchDialog"));
  setWindowTitle(title);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(createDialogHeader(this, title));
  auto* body = new QVBoxLayout;
  body->setContentsMargins(10, 8, 10, 10);
  outer->addLayout(body);

  auto* fields = new QFormLayout;
  cbSearchText = historyCombo(this, "cbSearchText");
  fields->addRow(QStringLiteral("&Search for:"), cbSearchText);
  // An empty, hidden form row right under the search box; the replace dialog installs its layout
  // and shows it, so the replace box appears in that place.
  m_replaceRow = new QWidget(this);
  m_replaceRow->setVisible(false);
  fields->addRow(m_replaceRow);
  body->addLayout(fields);

  auto* groups = new QHBoxLayout;
  auto* options = new QGroupBox(QStringLiteral(" Options: "), this);
  auto* optionsLayout = new QVBoxLayout(options);
  cbSearchCaseSensitive = checkBox(options, "cbSearchCaseSensitive", QStringLiteral("C&ase sensitivity"));
  cbSearchWholeWords = checkBox(options, "cbSearchWholeWords", QStringLiteral("&Whole words only"));
  cbSearchFromCursor = checkBox(options, "cbSearchFromCursor", QStringLiteral("Search from current position"));
  // Defaults: search from the caret, forward, current document only.
  cbSearchFromCursor->setChecked(true);
  cbSearchSelectedOnly = checkBox(options, "cbSearchSelectedOnly", QStringLiteral("&Selected text only"));
  cbSearchSelectedOnly->setToolTip(replace ? QStringLiteral("Replace all will override this setting")
                                           : QStringLiteral("Find all will override this setting"));
  cbRegularExpression = checkBox(options, "cbRegularExpression", QStringLiteral("Regular expression"));
  cbRegularExpression->setToolTip(QString::fromLatin1(kRegexHint));
  cbMark = checkBox(options, "cbMark", QStringLiteral("Mark results"));
  for (QCheckBox* box : {cbSearchCaseSensitive, cbSearchWholeWords, cbSearchFromCursor, cbSearchSelectedOnly,
                         cbRegularExpression, cbMark})
    optionsLayout->addWidget(box);
  groups->addWidget(options);

  auto* right = new QVBoxLayout;
  auto* scope = new QGroupBox(QStringLiteral(" Scope: "), this);
  auto* scopeLayout = new QVBoxLayout(scope);
  rb_scope_current = radio(scope, "rb_scope_current", QStringLiteral("Current document"));
  rb_scope_all = radio(scope, "rb_scope_all", QStringLiteral("All open documents"));
  rb_scope_current->setChecked(true);
  scopeLayout->addWidget(rb_scope_current);
  scopeLayout->addWidget(rb_scope_all);
  right->addWidget(scope);
  auto* direction = new QGroupBox(QStringLiteral(" Direction: "), this);
  auto* directionLayout = new QVBoxLayout(direction);
  rb_forward = radio(direction, "rb_forward", QStringLiteral("Forward"));
  rb_backward = radio(direction, "rb_backward", QStringLiteral("Backward"));
  rb_forward->setChecked(true);
  directionLayout->addWidget(rb_forward);
  directionLayout->addWidget(rb_backward);
  right->addWidget(direction);
  right->addStretch();
  groups->addLayout(right);
  body->addLayout(groups);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton(replace ? QStringLiteral("Replace") : QStringLiteral("Find"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  // As the default button, Find or Replace is pressed by Enter in the text box.
  btnOK->setDefault(true);
  btnFindAll = new QPushButton(replace ? QStringLiteral("Replace All") : QStringLiteral("Find all"), this);
  btnFindAll->setObjectName(QStringLiteral("btnFindAll"));
  btnCancel = new QPushButton(QStringLiteral("Close"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton* b : {btnOK, btnFindAll, btnCancel})
    buttons->addWidget(b);
  body->addLayout(buttons);

  // Each button sets the flag before closing, so a value left from an earlier run of the same
  // dialog is overwritten.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    m_findAllRequested = false;
    accept();
  });
  // Find all ends with reject(), so exec() returns Rejected exactly as for Close; only the flag
  // tells them apart.
  connect(btnFindAll, &QPushButton::clicked, this, [this] {
    m_findAllRequested = true;
    reject();
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    m_findAllRequested = false;
    reject();
  });
  connect(cbSearchText, &QComboBox::editTextChanged, this, [this] { updateButtons(); });
  // Called once here because no edit signal fires for the initial empty text; both buttons start
  // disabled.
  updateButtons();
}

void TTextSearchDialog::updateButtons() {
  const bool any = !cbSearchText->currentText().isEmpty();
  btnOK->setEnabled(any);
  btnFindAll->setEnabled(any);
}

QString TTextSearchDialog::searchText() const { return cbSearchText->currentText(); }

void TTextSearchDialog::setSearchText(const QString& text) {
  // updateButtons is called directly so the button state does not depend on which signals
  // setCurrentText emits.
  cbSearchText->setCurrentText(text);
  updateButtons();
}

QStringList TTextSearchDialog::searchHistory() const { return comboItems(cbSearchText); }

// The typed text survives the swap (see setComboItems).
void TTextSearchDialog::setSearchHistory(const QStringList& history) { setComboItems(cbSearchText, history); }

void TTextSearchDialog::setAutoComplete(bool on) { setHistoryCompletion(cbSearchText, on); }

bool TTextSearchDialog::caseSensitive() const { return cbSearchCaseSensitive->isChecked(); }
bool TTextSearchDialog::wholeWords() const { return cbSearchWholeWords->isChecked(); }
bool TTextSearchDialog::fromCursor() const { return cbSearchFromCursor->isChecked(); }
bool TTextSearchDialog::selectedOnly() const { return cbSearchSelectedOnly->isChecked(); }
bool TTextSearchDialog::regularExpression() const { return cbRegularExpression->isChecked(); }
bool TTextSearchDialog::markResults() const { return cbMark->isChecked(); }
bool TTextSearchDialog::backwards() const { return rb_backward->isChecked(); }
bool TTextSearchDialog::allDocuments() const { return rb_scope_all->isChecked(); }

// Mark results and direction are not part of this call; they have their own setters.
void TTextSearchDialog::setOptions(bool caseSensitive, bool wholeWords, bool fromCursor, bool selectedOnly,
                                   bool regularExpression) {
  cbSearchCaseSensitive->setChecked(caseSensitive);
  cbSearchWholeWords->setChecked(wholeWords);
  cbSearchFromCursor->setChecked(fromCursor);
  cbSearchSelectedOnly->setChecked(selectedOnly);
  cbRegularExpression->setChecked(regularExpression);
}

void TTextSearchDialog::setMarkResults(bool mark) { cbMark->setChecked(mark); }

// Both radios are set: an auto-exclusive radio button cannot be unchecked by itself, so unchecking
// rb_backward alone would change nothing.
void TTextSearchDialog::setBackwards(bool backwards) {
  rb_backward->setChecked(backwards);
  rb_forward->setChecked(!backwards);
}

// Runs for every way of closing, Close included, so the typed text is passed to moveToHistoryTop
// and the result becomes the box's list.
void TTextSearchDialog::closeQuery() {
  QStringList history = searchHistory();
  moveToHistoryTop(history, searchText());
  setSearchHistory(history);
}

// History is written before QDialog::done ends exec(), so a caller reading searchHistory() after
// exec() returns sees the updated list.
void TTextSearchDialog::done(int result) {
  closeQuery();
  QDialog::done(result);
}

// ---------------------------------------------------------------- replace dialog

TTextReplaceDialog::TTextReplaceDialog(QWidget* parent) : TTextSearchDialog(parent, true) {
  // The layout is installed on the placeholder row that the base constructor left empty and
  // hidden.
  auto* row = new QFormLayout(m_replaceRow);
  row->setContentsMargins(0, 0, 0, 0);
  cbReplaceText = historyCombo(m_replaceRow, "cbReplaceText");
  cbReplaceText->setToolTip(QStringLiteral("With a regular expression, $1 puts in the first group's text."));
  row->addRow(QStringLiteral("&Replace with:"), cbReplaceText);
  m_replaceRow->setVisible(true);
  // Made after the rest of the dialog, the box would come last on Tab.
  setTabOrder(cbSearchText, cbReplaceText);
}

QString TTextReplaceDialog::replaceText() const { return cbReplaceText->currentText(); }

void TTextReplaceDialog::setReplaceText(const QString& text) { cbReplaceText->setCurrentText(text); }

QStringList TTextReplaceDialog::replaceHistory() const { return comboItems(cbReplaceText); }

void TTextReplaceDialog::setReplaceHistory(const QStringList& history) { setComboItems(cbReplaceText, history); }

// Turns completion on or off for both the search box and the replace box.
void TTextReplaceDialog::setAutoComplete(bool on) {
  TTextSearchDialog::setAutoComplete(on);
  setHistoryCompletion(cbReplaceText, on);
}

// The search history is handled by the base first; the replace history then gets the same
// treatment with the replacement text.
void TTextReplaceDialog::closeQuery() {
  TTextSearchDialog::closeQuery();
  QStringList history = replaceHistory();
  moveToHistoryTop(history, replaceText());
  setReplaceHistory(history);
}

// ---------------------------------------------------------------- confirmation

TConfirmReplaceDialog::TConfirmReplaceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TConfirmReplaceDialog"));
  setWindowTitle(QStringLiteral("Confirm replace"));
  auto* layout = new QVBoxLayout(this);
  auto* message = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  message->addWidget(icon, 0, Qt::AlignTop);
  lblConfirmation = new QLabel(this);
  lblConfirmation->setObjectName(QStringLiteral("lblConfirmation"));
  lblConfirmation->setWordWrap(true);
  message->addWidget(lblConfirmation, 1);
  layout->addLayout(message);
  auto* buttons = new QHBoxLayout;
  // Buttons are laid out in the order Yes, No, Cancel, Yes to all, which matches Answer's order,
  // so answer - Yes indexes m_buttons: YesToAll (103) goes to slot 3.
  const std::pair<Answer, QString> captions[] = {
      {Yes, QStringLiteral("&Yes")}, {No, QStringLiteral("&No")}, {Cancel, QStringLiteral("Cancel")},
      {YesToAll, QStringLiteral("Yes to &all")}};
  for (const auto& [answer, caption] : captions) {
    auto* button = new QPushButton(caption, this);
    m_buttons[answer - Yes] = button;
    buttons->addWidget(button);
    // done(answer) makes exec() return 100 to 103, apart from Accepted (1) and Rejected (0). The
    // init-capture copies the structured binding, which a plain capture cannot name before C++20.
    connect(button, &QPushButton::clicked, this, [this, answer = answer] { done(answer); });
  }
  // Yes is the default, so Enter replaces the current hit.
  m_buttons[0]->setDefault(true);
  layout->addLayout(buttons);
}

void TConfirmReplaceDialog::setSearchText(const QString& text) {
  lblConfirmation->setText(QStringLiteral("Replace this occurence of \"%1\"?").arg(text));
}

// Uses the same answer - Yes index, so only the four Answer values are valid arguments.
QPushButton* TConfirmReplaceDialog::button(Answer answer) const { return m_buttons[answer - Yes]; }
