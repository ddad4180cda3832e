// The style-sheet dialogs: the link, the import and media rules and the
// selector builders.

#include "documents/mainservices.h"
#include "insert/insertdialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kx {

namespace {

// File filter for the import dialogs' file edits: CSS files first, then all files.
const QString kCssFilter = QStringLiteral("CSS (*.css);;All Files (*)");

// Adds one check box per media type, named "chk_" plus the type's name, filled down columns of
// five: the seventh type goes to row 1, column 1.
void addMediaTypes(TInsertDialog* d) {
  auto* group = new QGroupBox(" Types ", d);
  auto* grid = new QGridLayout(group);
  int i = 0;
  for (const TNamedText& type : MediaTypes()) {
    QCheckBox* box = NewCheck(group, type.name, "chk_" + type.name);
    box->setToolTip(type.text);
    grid->addWidget(box, i % 5, i / 5);
    ++i;
  }
  d->Body()->addWidget(group);
}

// Builds the dialog shared by both import dialogs: one file edit named edt_url with the CSS
// filter, followed by the escape option.
TInsertDialog* fileDialog(const QString& className, const QString& caption, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog(className, caption, parent);
  TForm form(new QWidget);
  d->Body()->addWidget(form.Page());
  QLineEdit* file = form.FileEdit("File", "edt_url", kCssFilter, "CheckboxFullpath");
  // Focus is set from the event loop, after construction returns; with the edit as context, the
  // call is dropped if the edit is gone.
  QTimer::singleShot(0, file, [file] { file->setFocus(); });
  d->AddEscapeOption();
  return d;
}

TInsertDialog* import(const TDialogContext&, QWidget* parent) {
  TInsertDialog* d = fileDialog("Tdlg_cssimport", "CSS: Import", parent);
  d->SetBuilder(MemoBuilder(CssImportText));
  return d;
}

TInsertDialog* importRule(const TDialogContext&, QWidget* parent) {
  TInsertDialog* d = fileDialog("Tdlg_cssimportrule", "CSS: Import Rule", parent);
  // The same as the import dialog, plus the media type boxes.
  addMediaTypes(d);
  d->SetBuilder(MemoBuilder(CssImportRuleText));
  return d;
}

TInsertDialog* mediaRule(const TDialogContext&, QWidget* parent) {
  // The media rule has only the type boxes and no file edit.
  TInsertDialog* d = NewInsertDialog("Tdlg_cssmediarule", "CSS: Media Rule", parent);
  addMediaTypes(d);
  d->SetBuilder(MemoBuilder(CssMediaRuleText));
  return d;
}

// --- selector builders --------------------------------------------------------

struct TSelectorDialog {
  // The dialog, and the grid the selector builders place their widgets in.
  TInsertDialog* dialog;
  QGridLayout* grid;
};

TSelectorDialog selectorDialog(const QString& className, const QString& type, QWidget* parent) {
  // Every selector builder shares this caption; the bold label names the selector type.
  TInsertDialog* d = NewInsertDialog(className, "CSS: Create Selector", parent);
  auto* label = new QLabel(type, d);
  label->setObjectName("lblType");
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  d->Body()->addWidget(label);
  auto* grid = new QGridLayout;
  d->Body()->addLayout(grid);
  return {d, grid};
}

// A list of choices above the edit it fills.
std::pair<QListWidget*, QLineEdit*> listWithEdit(TSelectorDialog s, int column, const QString& listCaption,
                                                 const QString& listName, const QStringList& items,
                                                 const QString& editCaption, const QString& editName) {
  // Within its column, the caption takes row 0, the list row 1, the edit caption row 2 and the
  // edit row 3; rows from 4 on are left for classOrId.
  auto* list = new QListWidget(s.dialog);
  list->setObjectName(listName);
  list->addItems(items);
  list->setMinimumHeight(180);
  QLineEdit* edit = nullptr;
  s.grid->addWidget(new QLabel(listCaption, s.dialog), 0, column);
  s.grid->addWidget(list, 1, column);
  // An empty editName gives the list alone and a null edit; pseudo relies on this.
  if (!editName.isEmpty()) {
    edit = NewEdit(s.dialog, editName);
    s.grid->addWidget(new QLabel(editCaption, s.dialog), 2, column);
    s.grid->addWidget(edit, 3, column);
    QObject::connect(list, &QListWidget::itemClicked, edit, [edit](QListWidgetItem* item) { edit->setText(item->text()); });
    QObject::connect(list, &QListWidget::currentTextChanged, edit, [edit](const QString& text) {
      // currentTextChanged sends empty text when the list loses its current item; in that case the
      // edit is left alone.
      if (!text.isEmpty()) edit->setText(text);
    });
  }
  return {list, edit};
}

// Empty text when nothing is selected.
QString chosen(const QListWidget* list) { return list->currentItem() ? list->currentItem()->text() : QString(); }

void okWhileFilled(TInsertDialog* d, QLineEdit* edit) {
  // Ok starts disabled and afterwards follows whether the edit has text.
  d->OkButton()->setEnabled(false);
  QObject::connect(edit, &QLineEdit::textChanged, d,
                   [d](const QString& text) { d->OkButton()->setEnabled(!text.isEmpty()); });
}

// "Class" and "Id" under the lists, with the name edit below them.
std::pair<QRadioButton*, QLineEdit*> classOrId(TSelectorDialog s, int row, const QString& classRadio,
                                               const QString& idRadio, const QString& nameEdit) {
  auto* asClass = new QRadioButton("Class", s.dialog);
  asClass->setObjectName(classRadio);
  // Both radios have the dialog as parent, so Qt's auto-exclusivity makes them one group. Only the
  // Id radio is returned, since Class is its complement.
  asClass->setChecked(true);
  auto* asId = new QRadioButton("Id", s.dialog);
  asId->setObjectName(idRadio);
  auto* radios = new QHBoxLayout;
  radios->addWidget(asClass);
  radios->addWidget(asId);
  radios->addStretch(1);
  s.grid->addLayout(radios, row, 0, 1, 2);
  QLineEdit* name = NewEdit(s.dialog, nameEdit);
  s.grid->addWidget(name, row + 1, 0, 1, 2);
  return {asId, name};
}

// The selector is typed or taken from the element list; the builder gives no result while it is
// empty.
TInsertDialog* simple(const TDialogContext&, QWidget* parent) {
  TSelectorDialog s = selectorDialog("Tdlg_css_selector_simple", "Simple", parent);
  auto [list, edit] = listWithEdit(s, 0, "Elements:", "cssSIMPLE", CssElements(), "Selected selector:", "cssSIMPLEedit");
  okWhileFilled(s.dialog, edit);
  s.dialog->SetBuilder([](const TDialogFields& f) -> std::optional<TDialogResult> {
    const QString selector = f.text("cssSIMPLEedit");
    if (selector.isEmpty()) return std::nullopt;
    return TDialogResult::Wrap(SelectorRuleWrap(selector));
  });
  return s.dialog;
}

TInsertDialog* classSelector(const TDialogContext&, QWidget* parent) {
  TSelectorDialog s = selectorDialog("Tdlg_css_selector_class", "Class / ID", parent);
  TInsertDialog* d = s.dialog;
  auto [list, edit] = listWithEdit(s, 0, "Elements:", "cssCLASS", CssElements(), "Selected selector:", "cssCLASSedit1");
  auto [asId, name] = classOrId(s, 4, "RadioClass", "RadioId", "cssCLASSedit2");
  // The structured bindings are copied into named captures, since lambdas before C++20 cannot
  // capture them. A non-empty ClassSelector result overwrites the selector edit; an empty one
  // leaves it as it is.
  const auto rebuild = [list = list, edit = edit, asId = asId, name = name] {
    const QString selector = ClassSelector(chosen(list), name->text(), asId->isChecked());
    if (!selector.isEmpty()) edit->setText(selector);
  };
  d->OkButton()->setEnabled(false);
  // Picking an element rebuilds only once a name has been typed; without a name, listWithEdit's
  // own connections copy the element alone into the edit.
  const auto elementChosen = [name = name, rebuild] {
    if (!name->text().isEmpty()) rebuild();
  };
  QObject::connect(list, &QListWidget::currentTextChanged, d, elementChosen);
  QObject::connect(list, &QListWidget::itemClicked, d, elementChosen);
  QObject::connect(asId, &QRadioButton::toggled, d, rebuild);
  // Typing a name runs rebuild, whose edit change sets Ok from the edit; this lambda then sets Ok
  // from the name, so the name decides.
  QObject::connect(name, &QLineEdit::textChanged, d, [d, rebuild](const QString& text) {
    rebuild();
    d->OkButton()->setEnabled(!text.isEmpty());
  });
  // Changes to the selector edit, whether from the list or from rebuild, also set Ok.
  QObject::connect(edit, &QLineEdit::textChanged, d,
                   [d](const QString& text) { d->OkButton()->setEnabled(!text.isEmpty()); });
  d->SetBuilder([](const TDialogFields& f) {
    // Reads the selector edit as it stands, with no empty check.
    return TDialogResult::Wrap(SelectorRuleWrap(f.text("cssCLASSedit1")));
  });
  return d;
}

// Two lists, each with its edit; Ok needs both edits filled.
TSelectorDialog pairDialog(const QString& className, const QString& type, const QString& stem,
                           const QString& firstCaption, const QString& secondCaption, QWidget* parent) {
  TSelectorDialog s = selectorDialog(className, type, parent);
  // The widgets listWithEdit returns are dropped; callers find them again by the names built from
  // stem.
  listWithEdit(s, 0, firstCaption, stem + "1", CssElements(), "Selected selector:", stem + "edit1");
  listWithEdit(s, 1, secondCaption, stem + "2", CssElements(), "Selected selector:", stem + "edit2");
  return s;
}

TInsertDialog* contextual(const TDialogContext&, QWidget* parent) {
  TSelectorDialog s = pairDialog("Tdlg_css_selector_contextual", "Contextual", "cssCONTEXTUAL", "Ancestor element:",
                                 "Second element:", parent);
  TInsertDialog* d = s.dialog;
  // Found by the object names pairDialog gave them.
  auto* first = d->findChild<QLineEdit*>("cssCONTEXTUALedit1");
  QList<QWidget*> following{d->findChild<QWidget*>("cssCONTEXTUAL2"), d->findChild<QWidget*>("cssCONTEXTUALedit2"),
                            d->OkButton()};
  // Each change to the first edit enables or disables the second list, its edit and Ok together;
  // until the first change they are all enabled.
  QObject::connect(first, &QLineEdit::textChanged, d, [following](const QString& text) {
    for (QWidget* w : following) w->setEnabled(!text.isEmpty());
  });
  d->SetBuilder([](const TDialogFields& f) -> std::optional<TDialogResult> {
    const QString ancestor = f.text("cssCONTEXTUALedit1");
    const QString element = f.text("cssCONTEXTUALedit2");
    if (ancestor.isEmpty() || element.isEmpty()) return std::nullopt;
    // Joins the two parts with a space, as in a CSS descendant selector: "div" and "p" give "div
    // p".
    return TDialogResult::Wrap(SelectorRuleWrap(ancestor + u' ' + element));
  });
  return d;
}

TInsertDialog* markerPair(const QString& className, const QString& type, const QString& stem,
                          const QString& firstCaption, const QString& secondCaption,
                          QString (*rule)(const QString&, const QString&, const QString&), QWidget* parent) {
  TSelectorDialog s = pairDialog(className, type, stem, firstCaption, secondCaption, parent);
  // stem is copied into the builder to rebuild the edit names; rule receives both edits and the
  // caret marker.
  s.dialog->SetBuilder([stem, rule](const TDialogFields& f) -> std::optional<TDialogResult> {
    const QString first = f.text(stem + "edit1");
    const QString second = f.text(stem + "edit2");
    if (first.isEmpty() || second.isEmpty()) return std::nullopt;
    // A caret-marker result, as in pseudo, unlike the Wrap results of the simple, class and
    // contextual builders.
    return TDialogResult::CaretMarker(rule(first, second, IMainServices::CaretMarker()));
  });
  return s.dialog;
}

// The pseudo-class is the selector's suffix; a class or ID name, when one is
// typed, goes between the element and it.
TInsertDialog* pseudo(const TDialogContext&, QWidget* parent) {
  TSelectorDialog s = selectorDialog("Tdlg_css_selector_pseudo", "Pseudo", parent);
  TInsertDialog* d = s.dialog;
  // Lists without edits; a single selector edit spans both columns below them.
  QListWidget* elements = listWithEdit(s, 0, "Element:", "cssPSEUDO1", CssElements(), {}, {}).first;
  QListWidget* pseudoClasses = listWithEdit(s, 1, "Pseudo element:", "cssPSEUDO2", CssPseudoClasses(), {}, {}).first;
  QLineEdit* edit = NewEdit(d, "cssPSEUDOedit1");
  s.grid->addWidget(new QLabel("Selected selector:", d), 2, 0, 1, 2);
  s.grid->addWidget(edit, 3, 0, 1, 2);
  auto [asId, name] = classOrId(s, 4, "RadioClass1", "RadioId1", "cssPSEUDOedit2");
  // [=] copies the list and edit pointers; the structured bindings need their own captures.
  const auto rebuild = [=, asId = asId, name = name] {
    const QString selector = PseudoSelector(chosen(elements), name->text(), chosen(pseudoClasses), asId->isChecked());
    if (!selector.isEmpty()) edit->setText(selector);
  };
  // Row changes, by mouse or keyboard, rebuild the selector.
  QObject::connect(elements, &QListWidget::currentRowChanged, d, rebuild);
  QObject::connect(pseudoClasses, &QListWidget::currentRowChanged, d, rebuild);
  QObject::connect(asId, &QRadioButton::toggled, d, rebuild);
  QObject::connect(name, &QLineEdit::textChanged, d, rebuild);
  okWhileFilled(d, edit);
  d->SetBuilder([](const TDialogFields& f) -> std::optional<TDialogResult> {
    const QString selector = f.text("cssPSEUDOedit1");
    if (selector.isEmpty()) return std::nullopt;
    return TDialogResult::CaretMarker(PseudoRuleText(selector, IMainServices::CaretMarker()));
  });
  return d;
}

}  // namespace

void AddCssDialogs(TDialogMakers& makers) {
  // Each key matches the class name its factory passes to NewInsertDialog or selectorDialog.
  makers.insert("Tdlg_cssimport", import);
  makers.insert("Tdlg_cssimportrule", importRule);
  makers.insert("Tdlg_cssmediarule", mediaRule);
  makers.insert("Tdlg_css_selector_simple", simple);
  makers.insert("Tdlg_css_selector_class", classSelector);
  makers.insert("Tdlg_css_selector_contextual", contextual);
  // Child and sibling both use markerPair and differ only in names, captions and rule function.
  makers.insert("Tdlg_css_selector_child", [](const TDialogContext&, QWidget* parent) {
    return markerPair("Tdlg_css_selector_child", "Child", "cssCHILD", "Parent element:", "Child element:", ChildRuleText,
                      parent);
  });
  makers.insert("Tdlg_css_selector_sibling", [](const TDialogContext&, QWidget* parent) {
    return markerPair("Tdlg_css_selector_sibling", "Sibling", "cssSIBLING", "First element:", "Second element:",
                      SiblingRuleText, parent);
  });
  makers.insert("Tdlg_css_selector_pseudo", pseudo);
}

}  // namespace kx
