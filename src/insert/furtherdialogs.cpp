// Font editor, Flash, embed, server variables, meta, special characters,
// window.open and date and time.

#include "insert/datetexts.h"
#include "insert/insertdialogs.h"
#include "insert/kzncontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kx {

namespace {

// The page the label's link shows, opened through the context's shellOpen.
const QString kPhpManualVariables = QStringLiteral("https://www.php.net/manual/en/reserved.variables.php");

// Checking one box of a pair unchecks the other.
void exclusive(QCheckBox* a, QCheckBox* b) {
  QObject::connect(a, &QCheckBox::toggled, b, [b](bool on) {
    if (on) b->setChecked(false);
  });
  QObject::connect(b, &QCheckBox::toggled, a, [a](bool on) {
    if (on) a->setChecked(false);
  });
}

// A read-only list with single whole-row selection. The widths apply to the first columns in
// order, and any column without a width keeps its default.
QTreeWidget* newRowList(QWidget* parent, const QString& name, const QStringList& columns, const QList<int>& widths) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int i = 0; i < widths.size(); ++i) list->setColumnWidth(i, widths[i]);
  return list;
}

// Gives an empty string when no row is selected. The builders below treat empty as nothing to
// insert.
QString selectedText(const QTreeWidget* list, int column) {
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? QString() : selected.first()->text(column);
}

TInsertDialog* fontEditor(const TDialogContext& context, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog("Tdlg_font", "Font Editor", parent);
  TForm general = d->AddPage("General");
  QWidget* page = general.Page();
  // The memo starts with the text selected in the document.
  general.Memo("Text:", "memo_text")->setPlainText(context.selectedText);

  auto* columns = new QHBoxLayout;
  auto* fontColumn = new QVBoxLayout;
  QLineEdit* font = NewEdit(page, "edt_font");
  auto* fonts = new TKZNFontListBox2000(page);
  fonts->setObjectName("lb_fontlist");
  fonts->setMinimumHeight(140);
  QCheckBox* preview = NewCheck(page, "Font Preview", "chk_preview");
  fontColumn->addWidget(new QLabel("Font:", page));
  fontColumn->addWidget(font);
  fontColumn->addWidget(fonts, 1);
  fontColumn->addWidget(preview);
  // Clicking a font in the list copies its name into edt_font, and the builder reads that edit.
  QObject::connect(fonts, &QListWidget::itemClicked, font, [font](QListWidgetItem* item) { font->setText(item->text()); });
  // The preview check box's state goes straight to the list's SetUseItemFont.
  QObject::connect(preview, &QCheckBox::toggled, fonts, &TKZNFontListBox2000::SetUseItemFont);
  columns->addLayout(fontColumn, 2);

  auto* sizeColumn = new QVBoxLayout;
  QLineEdit* size = NewEdit(page, "size");
  auto* sizes = new QListWidget(page);
  sizes->setObjectName("lb_size");
  sizes->addItems({"+4", "+3", "+2", "+1", "-1", "-2", "-3", "-4", "1", "2", "3", "4", "5", "6", "7"});
  sizes->setMaximumWidth(80);
  // A size clicked in the list is copied into the edit named "size", which is the field the
  // builder reads.
  QObject::connect(sizes, &QListWidget::itemClicked, size, [size](QListWidgetItem* item) { size->setText(item->text()); });
  sizeColumn->addWidget(new QLabel("Size:", page));
  sizeColumn->addWidget(size);
  sizeColumn->addWidget(sizes, 1);
  columns->addLayout(sizeColumn, 1);

  auto* styleBox = new QGroupBox("Style", page);
  auto* styles = new QGridLayout(styleBox);
  const std::pair<const char*, const char*> checks[] = {
      {"Bold", "chk_bold"},         {"Italic", "chk_italic"},         {"Underline", "chk_underline"},
      {"Strike", "chk_strike"},     {"Superscript", "chk_sup"},       {"Subscript", "chk_sub"},
      {"Blink", "chk_blink"},       {"Small Caps", "chk_smallcaps"},  {"All Caps", "chk_allcaps"},
      {"Capitalize", "chk_capitalize"}, {"Hidden", "chk_hidden"},     {"Strong", "chk_strong"},
      {"Emphasis", "chk_em"},       {"Sample", "chk_sample"},         {"Defination", "chk_def"},
      {"Citation", "chk_citation"}, {"Variable", "chk_var"},          {"Keyboard", "chk_kbd"},
      {"Code", "chk_code"}};
  int i = 0;
  for (const auto& [caption, name] : checks) {
    // With ten rows per column, the 19 boxes fill column 0 with rows 0 to 9 and column 1 with rows
    // 0 to 8. Example: "Emphasis" has index 12, so it goes to row 2 (12 % 10) of column 1 (12 /
    // 10).
    styles->addWidget(NewCheck(styleBox, caption, name), i % 10, i / 10);
    ++i;
  }
  // The boxes are found by object name under styleBox. Superscript and subscript cannot both be
  // checked, and neither can All Caps and Capitalize.
  exclusive(styleBox->findChild<QCheckBox*>("chk_sup"), styleBox->findChild<QCheckBox*>("chk_sub"));
  exclusive(styleBox->findChild<QCheckBox*>("chk_allcaps"), styleBox->findChild<QCheckBox*>("chk_capitalize"));
  columns->addWidget(styleBox, 2);
  general.Row("", columns);

  general.ColorEdit("Color:", "edt_colorvalue");
  general.Combo("Position:", "ComboBox1",
                {"baseline", "sub", "super", "top", "text-top", "middle", "bottom", "text-bottom"});
  auto* spacingBox = new QGroupBox("Character Spacing", page);
  auto* spacing = new QHBoxLayout(spacingBox);
  spacing->addWidget(new QLabel("Spacing:", spacingBox));
  spacing->addWidget(NewCombo(spacingBox, "ComboBox2", {"Normal", "Expanded", "Condensed"}, false), 1);
  auto* amount = new TSpinEdit(spacingBox);
  amount->setObjectName("Edit1");
  amount->setRange(0, 100);
  amount->setValue(1);
  spacing->addWidget(amount);
  spacing->addWidget(new QLabel("pt", spacingBox));
  general.Row("", spacingBox);
  auto* outputBox = new QGroupBox("Output", page);
  auto* output = new QVBoxLayout(outputBox);
  auto* outputRow = new QHBoxLayout;
  outputRow->addWidget(new QLabel("Output Tag:", outputBox));
  outputRow->addWidget(NewCombo(outputBox, "cbOutput", {"<font>", "<p>"}, false, "<font>"), 1);
  output->addLayout(outputRow);
  auto* note = new QLabel(
      "The World Wide Web Consortium (W3C) has deprecated the <font> tag in the latest versions of HTML (HTML 4 and "
      "XHTML) in future versions style sheets (CSS) will be used to define the layout.",
      outputBox);
  // Plain text, so "<font>" shows literally instead of being read as a rich-text tag.
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  output->addWidget(note);
  general.Row("", outputBox);

  // The Advanced page's form also takes an extra point-size field, edt_pointsize.
  TForm advanced = d->AddAdvancedPage();
  advanced.Edit("Point-size:", "edt_pointsize");
  d->AddCssPage();
  d->AddEscapeOption();
  d->SetBuilder(MemoBuilder(FontEditorText));
  return d;
}

TInsertDialog* flash(const TDialogContext& context, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog("Tdlg_flash", "Flash", parent);
  TForm form(new QWidget);
  d->Body()->addWidget(form.Page());
  form.FileEdit("URL:", "edt_url", "Flash (*.swf);;All Files (*)", "chk_fullpath");
  form.Edit("Width:", "edt_width");
  form.Edit("Height:", "edt_height");
  form.Edit("&Name:", "edt_name");
  d->AddEscapeOption();
  // The HTML version index is copied when the dialog is made, and every text the builder produces
  // uses that index.
  const int version = context.htmlVersion;
  d->SetBuilder(MemoBuilder([version](const TDialogFields& f) { return FlashText(f, version); }));
  return d;
}

TInsertDialog* embed(const TDialogContext&, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog("Tdlg_embed", "Embed", parent);
  TForm general = d->AddPage("General");
  general.FileEdit("URL:", "edt_url", "All Files (*)", "chk_fullpath");
  general.Edit("Width:", "edt_width");
  general.Edit("Height:", "edt_height");
  general.Check("Autostart", "chk_autostart");
  general.Check("Loop", "chk_loop");
  general.Check("Hidden", "chk_hidden");
  d->AddAdvancedPage();
  d->AddCssPage();
  d->AddEscapeOption();
  d->SetBuilder(MemoBuilder(EmbedText));
  return d;
}

TInsertDialog* serverVariables(const TDialogContext& context, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog("Tdlg_phpservervariables", "PHP Server Variables", parent);
  QTreeWidget* list = newRowList(d, "ListViewVariables", {"Variables", "Description"}, {150, 450});
  for (const TNamedText& row : ServerVariableRows()) new QTreeWidgetItem(list, {row.name, row.text});
  list->setMinimumSize(620, 300);
  d->Body()->addWidget(list, 1);
  auto* more = new QLabel(QStringLiteral("More information: <a href=\"%1\">%1</a>").arg(kPhpManualVariables), d);
  more->setObjectName("lblMoreInformation");
  more->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The opener is copied into the slot. It may be empty, so it is checked before each call.
  const auto open = context.shellOpen;
  QObject::connect(more, &QLabel::linkActivated, d, [open](const QString& link) {
    if (open) open(link);
  });
  d->Body()->addWidget(more);
  // Ok stays disabled until a row is selected. The selection slot below keeps it in step with the
  // list.
  d->OkButton()->setEnabled(false);
  QObject::connect(list, &QTreeWidget::itemSelectionChanged, d,
                   [d, list] { d->OkButton()->setEnabled(!list->selectedItems().isEmpty()); });
  QObject::connect(list, &QTreeWidget::itemDoubleClicked, d, [d] { d->HandOver(); });
  d->SetBuilder([list](const TDialogFields&) {
    const QString variable = selectedText(list, 0);
    // With no row selected the builder returns an empty result instead of a text.
    return variable.isEmpty() ? TDialogResult{} : TDialogResult::Memo(ServerVariableText(variable));
  });
  return d;
}

TInsertDialog* meta(const TDialogContext&, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog("Tdlg_meta", "Meta Information", parent);
  // Not modal and kept on top, so the document stays usable while this dialog is open.
  d->setModal(false);
  d->setWindowFlag(Qt::WindowStaysOnTopHint);
  TForm form(new QWidget);
  d->Body()->addWidget(form.Page());
  form.Combo("Type:", "edt_metatype",
             {"Description", "Author", "Rating", "Keywords", "Objecttype", "Refresh", "Revisit-after", "PICS-Label",
              "Replay-to", "Title", "Expires"});
  form.Memo("Content:", "Content");
  d->AddEscapeOption();
  d->OkButton()->setText("Insert");
  d->CancelButton()->setText("Close");
  d->SetKeepOpen(true);
  d->SetBuilder(MemoBuilder(MetaText));
  return d;
}

TInsertDialog* specialCharacters(const TDialogContext&, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog("Tdlg_specialCharacters", "Special Characters", parent);
  // Rows are added in the locale's order of their characters. Widths are preset only for the first
  // two columns; the entity column starts at its default.
  QTreeWidget* list = newRowList(d, "lvCharacters", {"Character", "Description", "Entity"}, {70, 140});
  for (const TSpecialCharacter& row : SpecialCharactersByCharacter())
    new QTreeWidgetItem(list, {row.character, row.description, row.entity});
  // Wide enough for the longest description and the entities beside it,
  // without a horizontal scroll bar.
  const QFontMetrics metrics(list->font());
  // Extra pixels per measured column: twice the focus-frame margin plus one, and 12 more. Example:
  // a margin of 2 gives 2 * 3 + 12 = 18.
  const int padding = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) + 12;
  for (int column : {1, 2}) {
    // Measuring starts with the header text, so a column is never narrower than its heading.
    int widest = metrics.horizontalAdvance(list->headerItem()->text(column));
    for (int row = 0; row < list->topLevelItemCount(); ++row)
      widest = std::max(widest, metrics.horizontalAdvance(list->topLevelItem(row)->text(column)));
    // Widths only grow, never below their preset size. Column 0 is not measured and keeps its 70
    // pixels.
    list->setColumnWidth(column, std::max(list->columnWidth(column), widest + padding));
  }
  // Both frame edges, plus room for a vertical scroll bar, plus all columns. This keeps the
  // minimum width from forcing a horizontal scroll bar even when the vertical one shows.
  int width = 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
  for (int column = 0; column < list->columnCount(); ++column) width += list->columnWidth(column);
  list->setMinimumSize(width, 320);
  d->Body()->addWidget(list, 1);
  QObject::connect(list, &QTreeWidget::itemDoubleClicked, d, [d] { d->HandOver(); });
  d->SetBuilder([list](const TDialogFields&) {
    // The Entity column, not the character itself, is what gets inserted.
    const QString entity = selectedText(list, 2);
    return entity.isEmpty() ? TDialogResult{} : TDialogResult::Memo(entity);
  });
  return d;
}

TInsertDialog* windowOpen(const TDialogContext&, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog("Tdlg_openwindow", "JavaScript - Window.open()", parent);
  TForm form(new QWidget);
  d->Body()->addWidget(form.Page());
  QWidget* page = form.Page();
  QComboBox* url = NewCombo(page, "Edit1", UrlSchemes());
  auto* urlRow = new QHBoxLayout;
  urlRow->addWidget(url, 1);
  auto* browse = new QToolButton(page);
  browse->setText("...");
  browse->setObjectName("Edit1_browse");
  QObject::connect(browse, &QToolButton::clicked, url, [url] {
    const QString path = InsertDialogPrompts().openFile(url->window(), "All Files (*)");
    // A cancelled file prompt returns an empty path and leaves the URL as it was.
    if (!path.isEmpty()) url->setEditText(path);
  });
  urlRow->addWidget(browse);
  form.Row("URL:", urlRow);
  form.Edit("Name:", "Edit2");
  auto* options = new QGroupBox(" Options: ", page);
  auto* grid = new QGridLayout(options);
  const std::pair<const char*, const char*> boxes[] = {
      {"Toolbar", "CheckBox1"},     {"Menubar", "CheckBox2"},    {"Status Bar", "CheckBox3"},
      {"Directories", "CheckBox4"}, {"Scrollbars", "CheckBox5"}, {"Resizeable", "CheckBox6"},
      {"Location", "CheckBox7"},    {"Copy History", "CheckBox8"}};
  int i = 0;
  for (const auto& [caption, name] : boxes) {
    QCheckBox* box = NewCheck(options, caption, name);
    // Two boxes per row: the eight boxes take rows 0 to 3, with i % 2 choosing the column.
    grid->addWidget(box, i / 2, i % 2);
    ++i;
  }
  QCheckBox* toolbar = options->findChild<QCheckBox*>("CheckBox1");
  toolbar->setChecked(true);
  // Toolbar is always checked and cannot be changed by the user.
  toolbar->setEnabled(false);
  for (const auto& [caption, name] : {std::pair{"Width:", "sEdit1"}, std::pair{"Height:", "sEdit2"}}) {
    auto* spin = new TSpinEdit(options);
    spin->setObjectName(name);
    spin->setRange(0, 1000);
    spin->setValue(200);
    grid->addWidget(new QLabel(caption, options), i / 2, 0);
    grid->addWidget(spin, i / 2, 1);
    // i is 8 after the boxes, so Width goes to row 4 (8 / 2) and, after i += 2, Height to row 5.
    i += 2;
  }
  form.Row("", options);
  d->OkButton()->setText("&Ok");
  d->CancelButton()->setText("&Cancel");
  d->SetBuilder(MemoBuilder(WindowOpenText));
  return d;
}

// The list of wordings shows the moment it was filled; Ok inserts the
// chosen wording as of the click.
TInsertDialog* dateTime(const TDialogContext&, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog("Tdlg_datetime", "Date & Time", parent);
  auto* grid = new QGridLayout;
  auto* date = new QRadioButton("Date", d);
  date->setObjectName("rd_date");
  auto* picker = new QDateEdit(InsertDialogPrompts().now().date(), d);
  picker->setObjectName("DateTimePicker1");
  picker->setCalendarPopup(true);
  // Disabled because the Date & Time choice starts checked; the toggled slot below turns it on
  // with Date.
  picker->setEnabled(false);
  auto* wordings = new QRadioButton("Date && Time", d);
  wordings->setObjectName("rd_datetime");
  wordings->setChecked(true);
  auto* list = new QListWidget(d);
  list->setObjectName("ListboxDateTime");
  list->setMinimumSize(320, 170);
  auto* update = new QPushButton("&Update", d);
  update->setObjectName("Button1");
  update->setAutoDefault(false);
  grid->addWidget(date, 0, 0);
  grid->addWidget(picker, 0, 1);
  grid->addWidget(wordings, 1, 0, Qt::AlignTop);
  grid->addWidget(list, 1, 1);
  grid->addWidget(update, 2, 1, Qt::AlignLeft);
  d->Body()->addLayout(grid);

  const auto fill = [list] {
    list->clear();
    // Clears the list and refills it with the wordings for the current moment.
    list->addItems(DateTimeRowTexts(InsertDialogPrompts().now(), QLocale()));
  };
  fill();
  // Ok needs something to insert: the picker always has a date, the list
  // a chosen row.
  const auto updateOk = [d, date, list] {
    d->OkButton()->setEnabled(date->isChecked() || (list->currentItem() && list->currentItem()->isSelected()));
  };
  updateOk();
  QObject::connect(update, &QPushButton::clicked, list, [list, fill, updateOk] {
    // Only the row index is remembered, because the texts change with the time. After the refill
    // the same position is chosen again, and -1 leaves nothing chosen.
    const int row = list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
    fill();
    if (row >= 0) list->setCurrentRow(row);
    updateOk();
  });
  // Only Date's signal is connected. Both radios are children of d, so checking Date & Time
  // unchecks Date and fires this with false, which re-enables the list.
  QObject::connect(date, &QRadioButton::toggled, d, [picker, list, updateOk](bool on) {
    picker->setEnabled(on);
    list->setEnabled(!on);
    updateOk();
  });
  QObject::connect(list, &QListWidget::itemSelectionChanged, d, updateOk);
  // Selection and current row can change independently, so both signals re-check Ok.
  QObject::connect(list, &QListWidget::currentRowChanged, d, updateOk);
  QObject::connect(list, &QListWidget::itemDoubleClicked, d, [d] { d->HandOver(); });
  // Enter in the list acts as Ok, and goes no further.
  struct EnterFilter : QObject {
    TInsertDialog* dialog;
    // Parented to the dialog, so it is deleted with it.
    explicit EnterFilter(TInsertDialog* d) : QObject(d), dialog(d) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() != QEvent::KeyPress) return false;
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
      dialog->HandOver();
      // Returning true consumes the key, so neither the list nor the dialog's default button sees
      // it.
      return true;
    }
  };
  list->installEventFilter(new EnterFilter(d));

  d->SetBuilder([date, picker, list](const TDialogFields&) {
    const QLocale locale;
    // The picker's date in the locale's short format.
    if (date->isChecked()) return TDialogResult::Memo(locale.toString(picker->date(), QLocale::ShortFormat));
    const int row = list->currentRow();
    // With the list chosen but no row selected, the builder returns an empty result.
    if (row < 0 || !list->currentItem()->isSelected()) return TDialogResult{};
    return TDialogResult::Memo(DateTimeRowText(row, InsertDialogPrompts().now(), locale));
  });
  return d;
}

}  // namespace

// Registers each maker under the same class name its dialog is created with.
void AddFurtherDialogs(TDialogMakers& makers) {
  makers.insert("Tdlg_font", fontEditor);
  makers.insert("Tdlg_flash", flash);
  makers.insert("Tdlg_embed", embed);
  makers.insert("Tdlg_phpservervariables", serverVariables);
  makers.insert("Tdlg_meta", meta);
  makers.insert("Tdlg_specialCharacters", specialCharacters);
  makers.insert("Tdlg_openwindow", windowOpen);
  makers.insert("Tdlg_datetime", dateTime);
}

}  // namespace kx
