// Hyperlink, image, table, list, layer and the page skeleton.

#include "insert/insertdialogs.h"
#include "insert/kzncontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kx {

namespace {

// Filter for the browse buttons of the image URL, the list picture and the page background
// picture; entries are separated by ";;" and the last one matches any file.
const QString kPictureFilter = QStringLiteral(
    "CompuServe GIF Image (*.gif);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;All Files (*)");
// Filter used where any file may be linked: the hyperlink URL and the table background image.
const QString kAllFiles = QStringLiteral("All Files (*)");

// The cell texts of a grid, row by row; an untouched cell is empty.
QList<QStringList> gridTexts(const QTableWidget* grid) {
  QList<QStringList> rows;
  for (int r = 0; r < grid->rowCount(); ++r) {
    QStringList row;
    // item() is null for a cell that was never edited, so such a cell yields an empty string; a
    // 2-by-3 grid with one typed cell gives two lists of three strings, five of them empty.
    for (int c = 0; c < grid->columnCount(); ++c) row << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    rows << row;
  }
  return rows;
}

// Makes a headerless grid that starts with one cell. columnWidth sets the default column width (68
// for the table grid, 340 for the single list column), and rows are 20 pixels high. Tab key
// navigation makes Tab move between cells.
QTableWidget* newGrid(QWidget* parent, const QString& name, int columnWidth) {
  auto* grid = new QTableWidget(1, 1, parent);
  grid->setObjectName(name);
  grid->horizontalHeader()->setVisible(false);
  grid->verticalHeader()->setVisible(false);
  grid->horizontalHeader()->setDefaultSectionSize(columnWidth);
  grid->verticalHeader()->setDefaultSectionSize(20);
  grid->setTabKeyNavigation(true);
  return grid;
}

}  // namespace

namespace {

// Builds the hyperlink dialog. The description is prefilled with the selected text, and the URL
// row holds a scheme combo, the URL edit, a browse button and a full-path check. HyperlinkText,
// wrapped by MemoBuilder, turns the fields into text.
TInsertDialog* hyperlink(const TDialogContext& context, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog("Tdlg_hyperlink", "Hyperlink", parent);
  TForm general = d->AddPage("General");
  general.Edit("&Description:", "edt_description", context.selectedText);
  QWidget* page = general.Page();
  QLineEdit* url = NewEdit(page, "edt_url");
  // The check is made before the browse button because the button is handed both the URL edit and
  // this check.
  QCheckBox* fullPath = NewCheck(page, " Full path", "chk_fullpath");
  auto* row = new QHBoxLayout;
  row->addWidget(NewCombo(page, "cb_url", UrlSchemes()));
  row->addWidget(url, 1);
  row->addWidget(NewBrowseButton(url, fullPath, kAllFiles));
  row->addWidget(fullPath);
  general.Row("&URL:", row);
  general.Combo("&Target:", "cb_target", LinkTargets());
  d->AddAdvancedPage();
  d->AddCssPage();
  d->AddEscapeOption();
  d->SetBuilder(MemoBuilder(HyperlinkText));
  return d;
}

// Builds the image dialog with its General fields and a Preview page. The URL row first holds only
// the edit and the full-path check; the browse button is slotted between them later, at index 1.
TInsertDialog* image(const TDialogContext& context, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog("Tdlg_picture", "Image", parent);
  TForm general = d->AddPage("General");
  QWidget* page = general.Page();
  QLineEdit* url = NewEdit(page, "edt_url");
  QCheckBox* fullPath = NewCheck(page, " Full path", "CheckboxFullpath");
  auto* urlRow = new QHBoxLayout;
  urlRow->addWidget(url, 1);
  urlRow->addWidget(fullPath);
  general.Row("&URL", urlRow);
  general.Edit("Alternate Text:", "edt_alternativetext");
  general.Edit("Map:", "edt_mapname");
  // The height and width edits are kept so they can be passed to PictureLoader together with the
  // preview label.
  QLineEdit* height = general.Edit("&Height:", "edt_height");
  QLineEdit* width = general.Edit("&Width:", "edt_width");
  general.Edit("Border:", "edt_border");
  general.Combo("&Alignment:", "cb_align", ImageAlignments());
  general.Edit("V. Space:", "edt_vspace");
  general.Edit("H. Space:", "edt_hspace");
  QLabel* preview = AddPreviewPage(d, "Preview");
  // The browse button needs the size fields and the preview made first.
  urlRow->insertWidget(1, NewBrowseButton(url, fullPath, kPictureFilter, PictureLoader(width, height, preview)));
  d->AddAdvancedPage();
  d->AddCssPage();
  d->AddEscapeOption();
  // Only the HTML version is copied into the builder lambda, so the builder does not hold on to
  // the context object.
  const int version = context.htmlVersion;
  d->SetBuilder(MemoBuilder([version](const TDialogFields& f) { return ImageText(f, version); }));
  return d;
}

// Builds the table editor: row and column spins drive a grid on the Layout page, and the Advanced
// page gets two table-only fields. The grid's cell texts feed TableText.
TInsertDialog* table(const TDialogContext&, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog("Tdlg_table", "Table Editor", parent);
  TForm layout = d->AddPage("Layout");
  TSpinEdit* rows = layout.Spin("Rows:", "edt_rows", 1, 0, 100);
  TSpinEdit* cols = layout.Spin("Cols:", "edt_cols", 1, 0, 100);
  QTableWidget* grid = newGrid(layout.Page(), "TableGrid", 68);
  grid->setMinimumSize(360, 160);
  layout.Row("", grid);
  // Only the spin buttons resize the grid, never less than one cell.
  QObject::connect(rows, &TSpinEdit::stepped, grid, [grid](int n) { grid->setRowCount(std::max(1, n)); });
  // Works as for rows: stepping to 0 calls setColumnCount(1), and stepping to 5 gives five
  // columns.
  QObject::connect(cols, &TSpinEdit::stepped, grid, [grid](int n) { grid->setColumnCount(std::max(1, n)); });

  TForm properties = d->AddPage("Properties");
  QWidget* page = properties.Page();
  // One row per dimension; for "Width" this makes the edit edt_width, the "%" check
  // chk_widthpercent and the label "Width:".
  for (const char* size : {"Width", "Height"}) {
    const QString lower = QString::fromLatin1(size).toLower();
    auto* row = new QHBoxLayout;
    row->addWidget(NewEdit(page, "edt_" + lower), 1);
    row->addWidget(NewCheck(page, "%", "chk_" + lower + "percent"));
    properties.Row(QString::fromLatin1(size) + ':', row);
  }
  auto* align = new TKZNCombobox2000(page);
  align->setObjectName("cb_align");
  align->SetFlat(true);
  align->setEditable(true);
  // An empty entry is appended, nothing is selected and the edit text is cleared, so the alignment
  // starts blank and can be set back to blank.
  align->addItems(ImageAlignments() + QStringList{QString()});
  align->setCurrentIndex(-1);
  align->setEditText({});
  properties.Row("Alignment:", align);
  properties.Edit("Cellpadding:", "edt_cellpadding");
  properties.Edit("Cellspacing:", "edt_cellspacing");
  properties.ColorEdit("BG Color:", "edt_bgcolor");
  properties.FileEdit("BG Image:", "edt_bgimage", kAllFiles, "CheckboxFullpath");
  properties.Edit("Border:", "edt_border");
  properties.ColorEdit("Border Color:", "edt_bordercolor");
  properties.ColorEdit("Border Light:", "edt_borderlight");
  properties.ColorEdit("Border Dark:", "edt_borderdark");

  TForm advanced = d->AddAdvancedPage();
  advanced.Edit("Datapage Size:", "edt_datapagesize");
  advanced.Edit("Summary:", "edt_summary");
  d->AddCssPage();
  d->AddEscapeOption();
  // The lambda keeps the grid pointer and reads the cells only when the builder runs, so the text
  // reflects the grid at that moment rather than when the dialog was made.
  d->SetBuilder(MemoBuilder([grid](const TDialogFields& f) { return TableText(f, gridTexts(grid)); }));
  return d;
}

// Builds the list editor: an item-count spin drives the rows of a one-column grid, radio buttons
// choose ordered or unordered, and kindChosen switches the controls that belong to each kind.
TInsertDialog* list(const TDialogContext&, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog("Tdlg_list", "List Editor", parent);
  TForm general = d->AddPage("General");
  QWidget* page = general.Page();
  TSpinEdit* count = general.Spin("Items:", "sEdit1", 1, 0, 1000);
  QTableWidget* grid = newGrid(page, "StringGrid1", 340);
  grid->setMinimumSize(360, 140);
  general.Row("", grid);
  QObject::connect(count, &TSpinEdit::stepped, grid, [grid](int n) { grid->setRowCount(std::max(1, n)); });

  auto* ordered = new QRadioButton("Ordered", page);
  ordered->setObjectName("OptionsOL");
  ordered->setChecked(true);
  auto* unordered = new QRadioButton("Unordered", page);
  unordered->setObjectName("OptionsUL");
  auto* kinds = new QHBoxLayout;
  kinds->addWidget(ordered);
  kinds->addWidget(unordered);
  kinds->addStretch(1);
  general.Row("", kinds);
  QComboBox* olTypes = NewCombo(page, "sComboBox1", {"1", "a", "A", "i", "I"}, false);
  QComboBox* ulTypes = NewCombo(page, "sComboBox2", {"disc", "square", "circle"}, false);
  auto* types = new QHBoxLayout;
  types->addWidget(olTypes, 1);
  types->addWidget(ulTypes, 1);
  general.Row("Type:", types);
  TSpinEdit* position = general.Spin("Position:", "PlusEdit971", 1, 0, 1000);
  QLineEdit* picture = general.FileEdit("Picture:", "URL", kPictureFilter, "Checkbox1");
  // Finds, by object name, the browse button and full-path check that FileEdit placed on the page,
  // so they can be switched together with the picture edit.
  QWidget* pictureBrowse = page->findChild<QWidget*>("URL_browse");
  QWidget* pictureFullPath = page->findChild<QWidget*>("Checkbox1");
  // Ordered shows the numbering combo and enables Position. Unordered shows the bullet combo and
  // enables the picture edit, its browse button and its full-path check instead.
  const auto kindChosen = [=] {
    const bool isOrdered = ordered->isChecked();
    olTypes->setVisible(isOrdered);
    ulTypes->setVisible(!isOrdered);
    position->setEnabled(isOrdered);
    for (QWidget* w : {static_cast<QWidget*>(picture), pictureBrowse, pictureFullPath}) w->setEnabled(!isOrdered);
  };
  // Only Ordered is connected. Radio buttons sharing a parent are exclusive by default, so
  // choosing Unordered unchecks Ordered and fires this signal too.
  QObject::connect(ordered, &QRadioButton::toggled, d, kindChosen);
  // Called once directly, because Ordered was checked before the connection existed.
  kindChosen();

  d->AddAdvancedPage();
  d->AddCssPage();
  d->AddEscapeOption();
  d->SetBuilder(MemoBuilder([grid](const TDialogFields& f) {
    QStringList items;
    // row.value(0) returns an empty string for a row with no columns, so each grid row adds
    // exactly one item.
    for (const QStringList& row : gridTexts(grid)) items << row.value(0);
    return ListText(f, items);
  }));
  return d;
}

// Builds the positioning dialog as one form without pages, kept above other windows; the selected
// text is copied and passed to LayerText with the fields.
TInsertDialog* layer(const TDialogContext& context, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog("Tdlg_divContainer", "CSS: Positioning", parent);
  d->setWindowFlag(Qt::WindowStaysOnTopHint);
  TForm form(new QWidget);
  d->Body()->addWidget(form.Page());
  form.Edit("Id:", "edt_id");
  form.Combo("Position:", "cb_position", {"static", "relative", "absolute", "fixed"}, false, "absolute");
  form.Edit("Top:", "edt_top");
  form.Edit("Left:", "edt_left");
  form.Edit("Width:", "edt_width");
  form.Edit("Height:", "edt_height");
  form.Edit("Z-Index:", "edt_index");
  d->AddEscapeOption();
  const QString selection = context.selectedText;
  d->SetBuilder(MemoBuilder([selection](const TDialogFields& f) { return LayerText(f, selection); }));
  return d;
}

TInsertDialog* pageSkeleton(const TDialogContext& context, QWidget* parent) {
  TInsertDialog* d = NewInsertDialog("Tdlg_htmlstart", "HTML Start", parent);
  TForm general = d->AddPage("General");
  // The first document type is preselected, so DocumentTypes() must not be empty.
  general.Combo("Document Type:", "cb_documenttype", DocumentTypes(), true, DocumentTypes().first());
  general.Edit("Title:", "edt_documenttitle", "Untitled");
  general.Combo("Frame Target:", "edt_frametarget", LinkTargets());
  general.Combo("Server:", "edt_server", {"", "PHP", "ASP", "JavaScript", "VBScript"}, false);
  auto* metaBox = new QGroupBox("Meta Information", general.Page());
  TForm meta(metaBox);
  meta.Edit("Description:", "edt_MetaDescription");
  meta.Edit("Keywords:", "edt_MetaKeywords");
  general.Row("", metaBox);
  auto* marginBox = new QGroupBox("Margins", general.Page());
  auto* margins = new QGridLayout(marginBox);
  const std::pair<const char*, const char*> marginFields[] = {{"Top:", "edt_MarginTop"},     {"Left:", "edt_MarginLeft"},
                                                              {"Right:", "edt_MarginRight"}, {"Bottom:", "edt_MarginBottom"},
                                                              {"Width:", "edt_MarginWidth"}, {"Height:", "edt_MarginHeight"}};
  int i = 0;
  // Lays out two label-and-edit pairs per grid row. For i = 3 ("Bottom:") that is grid row 1,
  // label in column 2 and edit in column 3.
  for (const auto& [caption, name] : marginFields) {
    margins->addWidget(new QLabel(caption, marginBox), i / 2, (i % 2) * 2);
    margins->addWidget(NewEdit(marginBox, name), i / 2, (i % 2) * 2 + 1);
    ++i;
  }
  general.Row("", marginBox);

  TForm layout = d->AddPage("Layout");
  auto* background = new QGroupBox("Background", layout.Page());
  TForm back(background);
  QCheckBox* usePicture = back.Check("Enable Background Picture:", "chk_backgroundpicture");
  QLineEdit* picture = back.FileEdit("", "edt_backgroundpicture", kPictureFilter, "chk_fullpath");
  QCheckBox* watermark = back.Check("Watermark", "chk_watermark");
  // The browse button is found under the name FileEdit derives from the edit's name, and the
  // full-path check under the name passed to FileEdit.
  const QList<QWidget*> pictureControls{picture, background->findChild<QWidget*>("edt_backgroundpicture_browse"),
                                        background->findChild<QWidget*>("chk_fullpath"), watermark};
  const auto pictureEnabled = [pictureControls](bool on) {
    for (QWidget* w : pictureControls) w->setEnabled(on);
  };
  QObject::connect(usePicture, &QCheckBox::toggled, d, pictureEnabled);
  // The picture controls start disabled; from then on the toggled connection enables and disables
  // them with the check.
  pictureEnabled(false);
  layout.Row("", background);
  auto* colorBox = new QGroupBox("Colors", layout.Page());
  TForm colors(colorBox);
  colors.ColorEdit("Background:", "edt_background", "#FFFFFF");
  colors.ColorEdit("Text:", "edt_text", "#000000");
  colors.ColorEdit("Link:", "edt_link", "#0000FF");
  colors.ColorEdit("Visited Link:", "edt_vlink", "#800080");
  colors.ColorEdit("Active Link:", "edt_alink", "#FF0000");
  QLineEdit* rollover = colors.ColorEdit("Rollover:", "edt_rollover", "#000080");
  QCheckBox* useRollover = colors.Check("Enable Rollover Effects:", "chk_rollover");
  // The rollover edit and its pick button follow Enable Rollover Effects the same way, starting
  // disabled.
  const QList<QWidget*> rolloverControls{rollover, colorBox->findChild<QWidget*>("edt_rollover_pick")};
  const auto rolloverEnabled = [rolloverControls](bool on) {
    for (QWidget* w : rolloverControls) w->setEnabled(on);
  };
  QObject::connect(useRollover, &QCheckBox::toggled, d, rolloverEnabled);
  rolloverEnabled(false);
  layout.Row("", colorBox);

  d->AddAdvancedPage();
  // AddCssPage returns its form so the external stylesheet field can be added to this dialog's CSS
  // page.
  TForm css = d->AddCssPage();
  css.FileEdit("External:", "edt_EksStyleEdit", QStringLiteral("CSS (*.css);;All Files (*)"), "chk_fullpathcss");
  const QString title = context.applicationTitle;
  d->SetBuilder(MemoBuilder([title](const TDialogFields& f) { return PageSkeletonText(f, title); }));
  return d;
}

}  // namespace

// Registers the six makers under the same names the dialogs are created with. Insert commands
// refer to dialogs by these names; for example, aTable opens Tdlg_table.
void AddHtmlDialogs(TDialogMakers& makers) {
  makers.insert("Tdlg_hyperlink", hyperlink);
  makers.insert("Tdlg_picture", image);
  makers.insert("Tdlg_table", table);
  makers.insert("Tdlg_list", list);
  makers.insert("Tdlg_divContainer", layer);
  makers.insert("Tdlg_htmlstart", pageSkeleton);
}

}  // namespace kx
