// The form-control dialogs and the drop-down list's item dialog.

#include "insert/insertdialogs.h"
#include "insert/kzncontrols.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kx {

namespace {

// Qt file dialog filter for the image button's browse button: ";;" separates the entries, and the
// last one matches every file.
const QString kPictureFilter = QStringLiteral(
    "CompuServe GIF Image (*.gif);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;All Files (*)");

// A dialog with its General page first and the common pages after it.
struct TFormDialog {
  // The dialog being built. The makers add their own controls through `general`, then pass the
  // dialog to elementDialog or finish.
  TInsertDialog* dialog;
  TForm general;
};

// General is added as the dialog's first page here, so the pages finish adds later sit after it.
TFormDialog formDialog(const QString& className, const QString& caption, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog(className, caption, parent);
  return {d, d->AddPage("General")};
}

// Runs last in every maker of this file. It puts the Advanced page, the CSS page and the escape
// option after the dialog's own controls, installs the builder, and returns the same pointer so a
// maker can return the result directly.
TInsertDialog* finish(TInsertDialog* d, TDialogBuilder builder) {
  d->AddAdvancedPage();
  d->AddCssPage();
  d->AddEscapeOption();
  d->SetBuilder(std::move(builder));
  return d;
}

// The dialog's object name is read once, here, and copied into the builder. FormControlText picks
// its element by that name, so it must be one of the form class names, such as "Tdlg_form_text".
TInsertDialog* elementDialog(TFormDialog f) {
  const QString className = f.dialog->objectName();
  return finish(f.dialog, MemoBuilder([className](const TDialogFields& fields) {
                  return FormControlText(className, fields);
                }));
}

// The object name is the key under which TDialogFields reports whether the button is checked.
QRadioButton* radio(QWidget* parent, const QString& caption, const QString& name, bool checked = false) {
  auto* button = new QRadioButton(caption, parent);
  button->setObjectName(name);
  button->setChecked(checked);
  return button;
}

// Each button is reparented into the group box. Qt radio buttons are auto-exclusive among siblings
// with the same parent, so at most one button of the group is checked at a time.
QGroupBox* radioGroup(QWidget* parent, const QString& caption, const QList<QRadioButton*>& buttons) {
  auto* group = new QGroupBox(caption, parent);
  auto* layout = new QVBoxLayout(group);
  for (QRadioButton* b : buttons) {
    b->setParent(group);
    layout->addWidget(b);
  }
  return group;
}

// The object names given to these controls are the field names the builder passes to
// FormControlText for "Tdlg_form_form".
TInsertDialog* formContainer(const TDialogContext&, QWidget* parent) {
  TFormDialog f = formDialog("Tdlg_form_form", "Form Container", parent);
  f.general.Edit("Action:", "edt_action");
  f.general.Combo("Method:", "cb_method", {"POST", "GET"}, false, "GET");
  f.general.Combo("Target:", "cb_target", {"_blank", "_self", "_parent", "_top"});
  f.general.Combo("Encoding Type:", "cb_type",
                  {"text/plain", "application/x-www-form-urlencoded", "multipart/form-data"}, true, "text/plain");
  return elementDialog(f);
}

// Shared by the Text and Password dialogs. Only the class name and caption differ, and the class
// name alone decides which element FormControlText writes.
TInsertDialog* textField(const QString& className, const QString& caption, QWidget* parent) {
  TFormDialog f = formDialog(className, caption, parent);
  f.general.Edit("Value:", "edt_value");
  f.general.Combo("Alignment:", "cb_alignment", UpperCaseAlignments());
  f.general.Edit("Size:", "edt_size");
  f.general.Edit("Length:", "edt_length");
  f.general.Check("Readonly", "chk_readonly");
  return elementDialog(f);
}

TInsertDialog* textBox(const TDialogContext&, QWidget* parent) {
  TFormDialog f = formDialog("Tdlg_form_textbox", "Textbox", parent);
  f.general.Memo("Contents:", "memo_contents");
  f.general.Edit("Cols:", "edt_cols");
  f.general.Edit("Rows:", "edt_rows");
  f.general.Combo("Wrap:", "cb_wrap", {"OFF", "VIRTUAL", "PHYSICAL"}, true, "OFF");
  f.general.Edit("Length:", "edt_length");
  f.general.Check("Readonly", "chk_readonly");
  f.general.Check("Disabled", "chk_disabled");
  return elementDialog(f);
}

TInsertDialog* button(const TDialogContext&, QWidget* parent) {
  TFormDialog f = formDialog("Tdlg_form_button", "Button", parent);
  f.general.Edit("Value:", "edt_value");
  f.general.Edit("URL:", "edt_url");
  QWidget* page = f.general.Page();
  // Push Button starts checked and the three buttons share one group, so one of chk_button,
  // chk_submit and chk_reset reads as checked.
  f.general.Row("", radioGroup(page, "Button Type",
                               {radio(page, "Push Button", "chk_button", true), radio(page, "Submit", "chk_submit"),
                                radio(page, "Reset", "chk_reset")}));
  return elementDialog(f);
}

TInsertDialog* imageButton(const TDialogContext&, QWidget* parent) {
  TFormDialog f = formDialog("Tdlg_form_image", "Image Button", parent);
  QWidget* page = f.general.Page();
  QLineEdit* url = NewEdit(page, "edt_url");
  QCheckBox* fullPath = NewCheck(page, " Full path", "CheckboxFullpath");
  // Starts with just the URL edit and the Full path box. The browse button is inserted between
  // them further down.
  auto* urlRow = new QHBoxLayout;
  urlRow->addWidget(url, 1);
  urlRow->addWidget(fullPath);
  f.general.Row("Picture:", urlRow);
  f.general.Combo("Alignment:", "cb_alignment", ImageAlignments());
  f.general.Edit("Border:", "edt_border");
  QLineEdit* width = f.general.Edit("Width:", "edt_width");
  QLineEdit* height = f.general.Edit("Height:", "edt_height");
  QLabel* preview = AddPreviewPage(f.dialog, "Preview");
  // Made only now because PictureLoader needs the width and height edits and the preview label,
  // which are created after the row. Index 1 places it after the URL edit and before Full path.
  urlRow->insertWidget(1, NewBrowseButton(url, fullPath, kPictureFilter, PictureLoader(width, height, preview)));
  return elementDialog(f);
}

TInsertDialog* radioButton(const TDialogContext&, QWidget* parent) {
  TFormDialog f = formDialog("Tdlg_form_radiobutton", "Radio Button", parent);
  f.general.Edit("Value:", "edt_value");
  f.general.Combo("Alignment:", "cb_alignment", UpperCaseAlignments());
  f.general.Check("Checked", "chk_checked");
  return elementDialog(f);
}

TInsertDialog* checkBox(const TDialogContext&, QWidget* parent) {
  TFormDialog f = formDialog("Tdlg_form_checkbox", "Checkbox", parent);
  f.general.Edit("Value:", "edt_value");
  auto* align = new TKZNIECombobox2000(f.general.Page());
  align->setObjectName("cb_alignment");
  align->addItems(UpperCaseAlignments());
  // No entry chosen and empty edit text, so the field's text starts empty.
  align->setCurrentIndex(-1);
  align->setEditText({});
  align->SetComplete(true);
  align->SetMinLengthComplete(0);
  f.general.Row("Alignment:", align);
  QWidget* page = f.general.Page();
  f.general.Row("", radioGroup(page, "Initial State",
                               {radio(page, "Checked", "rb_checked"), radio(page, "Not checked", "rb_notchecked", true)}));
  return elementDialog(f);
}

TInsertDialog* fileUpload(const TDialogContext&, QWidget* parent) {
  TFormDialog f = formDialog("Tdlg_form_file", "File Upload", parent);
  f.general.Edit("Accept:", "edt_accept");
  f.general.Spin("Size:", "edt_size", 20, 0, 100);
  f.general.Edit("Initial value:", "edt_value");
  return elementDialog(f);
}

TInsertDialog* hidden(const TDialogContext&, QWidget* parent) {
  TFormDialog f = formDialog("Tdlg_form_hidden", "Hidden", parent);
  f.general.Edit("Value:", "edt_value");
  return elementDialog(f);
}

// Rows keep their choice in column 0 and their value in column 1.
void swapRows(QTreeWidget* list, int a, int b) {
  for (int column = 0; column < 2; ++column) {
    const QString text = list->topLevelItem(a)->text(column);
    list->topLevelItem(a)->setText(column, list->topLevelItem(b)->text(column));
    list->topLevelItem(b)->setText(column, text);
  }
  list->topLevelItem(a)->setSelected(false);
  list->setCurrentItem(list->topLevelItem(b));
  list->topLevelItem(b)->setSelected(true);
}

TInsertDialog* dropDown(const TDialogContext&, QWidget* parent) {
  TFormDialog f = formDialog("Tdlg_form_dropdown", "DropDown", parent);
  f.general.Spin("Size:", "edt_size", 1, 0, 100);
  f.general.Check("Disabled", "chk_disabled");
  QWidget* page = f.general.Page();
  auto* list = new QTreeWidget(page);
  list->setObjectName("ListViewDropDown");
  list->setHeaderLabels({"Choice", "Value"});
  list->setRootIsDecorated(false);
  list->setColumnWidth(0, 150);
  list->setColumnWidth(1, 150);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* buttons = new QVBoxLayout;
  const auto addButton = [&](const QString& caption, const QString& name) {
    auto* b = new QPushButton(caption, page);
    b->setObjectName(name);
    // QDialog push buttons are auto-default; without this, a focused list button would take Enter
    // instead of the dialog's default button.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  QPushButton* add = addButton("Add", "btn_add");
  QPushButton* modify = addButton("Modify", "btn_modify");
  QPushButton* remove = addButton("Remove", "btn_remove");
  QPushButton* up = addButton("Move up", "btn_moveup");
  QPushButton* down = addButton("Move down", "btn_movedown");
  buttons->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addWidget(list, 1);
  row->addLayout(buttons);
  f.general.Row("Items:", row);

  // Index of the first selected row, or -1 when none. Single selection allows at most one selected
  // row.
  const auto selectedRow = [list] {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
  };
  QObject::connect(add, &QPushButton::clicked, list, [list] {
    // The prompt starts with an empty row. A cancelled prompt gives nullopt and adds nothing;
    // otherwise the new item is appended at the end of the list.
    if (const std::optional<TDropDownRow> row = InsertDialogPrompts().dropDownItem(list->window(), {}))
      new QTreeWidgetItem(list, {row->choice, row->value});
  });
  QObject::connect(modify, &QPushButton::clicked, list, [list, selectedRow] {
    const int index = selectedRow();
    if (index < 0) return;
    QTreeWidgetItem* item = list->topLevelItem(index);
    if (const std::optional<TDropDownRow> row =
            InsertDialogPrompts().dropDownItem(list->window(), {item->text(0), item->text(1)})) {
      item->setText(0, row->choice);
      item->setText(1, row->value);
    }
  });
  QObject::connect(remove, &QPushButton::clicked, list, [list, selectedRow] {
    // takeTopLevelItem removes the item from the list and hands it back, so it is deleted here.
    if (const int index = selectedRow(); index >= 0) delete list->takeTopLevelItem(index);
  });
  QObject::connect(up, &QPushButton::clicked, list, [list, selectedRow] {
    // index > 0 keeps the first row, and any missing selection (-1), from moving.
    if (const int index = selectedRow(); index > 0) swapRows(list, index, index - 1);
  });
  QObject::connect(down, &QPushButton::clicked, list, [list, selectedRow] {
    // The last row cannot move down. Example: with 3 rows, index 2 fails 2 + 1 < 3.
    if (const int index = selectedRow(); index >= 0 && index + 1 < list->topLevelItemCount())
      swapRows(list, index, index + 1);
  });
  // Rows are read when the text is built, top to bottom, so the order set with Move up/down is the
  // order DropDownText receives.
  return finish(f.dialog, MemoBuilder([list](const TDialogFields& fields) {
                  QList<TDropDownRow> rows;
                  for (int i = 0; i < list->topLevelItemCount(); ++i)
                    rows.append({list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1)});
                  return DropDownText(fields, rows);
                }));
}

}  // namespace

// A modal dialog on the stack, prefilled with `row`. Anything but Accepted yields nullopt, and
// callers treat that as "leave the list unchanged".
std::optional<TDropDownRow> RunDropDownItemDialog(QWidget* parent, const TDropDownRow& row) {
  TInsertDialog dialog("Dropdown Properties", parent);
  dialog.setObjectName("Tdlg_form_dropdown_item");
  // The page is created without a parent. Adding it to the body layout gives it one.
  TForm form(new QWidget);
  dialog.Body()->addWidget(form.Page());
  form.Edit("Choice", "edt_choice", row.choice);
  form.Edit("Value", "edt_value", row.value);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const TDialogFields fields = dialog.Fields();
  return TDropDownRow{fields.text("edt_choice"), fields.text("edt_value")};
}

// Registers each maker under its dialog class name. Text and Password go through lambdas because
// the maker signature carries only the context and parent, while textField also needs the class
// name and caption.
void AddFormDialogs(TDialogMakers& makers) {
  makers.insert("Tdlg_form_form", formContainer);
  makers.insert("Tdlg_form_text", [](const TDialogContext&, QWidget* parent) {
    return textField("Tdlg_form_text", "Text", parent);
  });
  makers.insert("Tdlg_form_password", [](const TDialogContext&, QWidget* parent) {
    return textField("Tdlg_form_password", "Password", parent);
  });
  makers.insert("Tdlg_form_textbox", textBox);
  makers.insert("Tdlg_form_button", button);
  makers.insert("Tdlg_form_image", imageButton);
  makers.insert("Tdlg_form_radiobutton", radioButton);
  makers.insert("Tdlg_form_checkbox", checkBox);
  makers.insert("Tdlg_form_dropdown", dropDown);
  makers.insert("Tdlg_form_file", fileUpload);
  makers.insert("Tdlg_form_hidden", hidden);
}

}  // namespace kx
