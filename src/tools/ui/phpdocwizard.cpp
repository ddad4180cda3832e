/*
 * A dialog that collects the inputs for a phpDocumentor run, and a read-only view that mirrors a
 * command console's text. Each change to an input refreshes the Generate button through
 * UpdateGenerateButton. That method builds a request with Request() and asks PhpDocCanGenerate
 * whether it is usable. Generate checks the request once more, hands it to onGenerate, and then
 * accepts the dialog. The file and folder pickers go through OutsideDialogs(), so tests can answer
 * them. The console view listens for the console's textChanged and appends only the text it has
 * not yet shown.
 */
#include "tools/ui/phpdocwizard.h"

#include "tools/console.h"
#include "tools/ui/outsidetools.h"
#include "tools/ui/toolheader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

Tdlg_phpdoc::Tdlg_phpdoc(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlg_phpdoc"));
  setWindowTitle(QStringLiteral("phpDocumentor Wizard"));
  setWindowFlag(Qt::Tool);
  // Closing only hides the dialog and never deletes it, so its fields can still be read after exec
  // returns; the owner decides when the object goes away.
  setAttribute(Qt::WA_DeleteOnClose, false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(ToolDialogHeader(QStringLiteral("phpDocumentor Wizard"), this));
  auto* body = new QVBoxLayout;
  body->setContentsMargins(10, 4, 10, 0);
  layout->addLayout(body);

  auto* titleRow = new QFormLayout;
  edt_title = new QLineEdit(this);
  edt_title->setObjectName(QStringLiteral("edt_title"));
  titleRow->addRow(QStringLiteral("Title:"), edt_title);
  body->addLayout(titleRow);

  auto* input = new QGroupBox(QStringLiteral(" Input "), this);
  auto* inputLayout = new QGridLayout(input);
  rb_input_files = new QRadioButton(QStringLiteral("Files"), input);
  rb_input_files->setObjectName(QStringLiteral("rb_input_files"));
  // Files is the starting mode, so the directory edit and its button are created disabled below,
  // the same state rb_input_filesClick would set.
  rb_input_files->setChecked(true);
  lb_input_files = new QListWidget(input);
  lb_input_files->setObjectName(QStringLiteral("lb_input_files"));
  // Shift and Ctrl can select several entries, and the X button then removes all of them at once.
  lb_input_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
  btn_input_files = new QPushButton(QStringLiteral("..."), input);
  btn_input_files->setObjectName(QStringLiteral("btn_input_files"));
  btn_input_files_delete = new QPushButton(QStringLiteral("X"), input);
  btn_input_files_delete->setObjectName(QStringLiteral("btn_input_files_delete"));
  for (QPushButton* b : {btn_input_files, btn_input_files_delete})
    b->setFixedWidth(28);
  rb_input_dir = new QRadioButton(QStringLiteral("Directory (recursive)"), input);
  rb_input_dir->setObjectName(QStringLiteral("rb_input_dir"));
  edt_input_dir = new QLineEdit(input);
  edt_input_dir->setObjectName(QStringLiteral("edt_input_dir"));
  edt_input_dir->setEnabled(false);
  btn_input_dir = new QPushButton(QStringLiteral("..."), input);
  btn_input_dir->setObjectName(QStringLiteral("btn_input_dir"));
  btn_input_dir->setFixedWidth(28);
  btn_input_dir->setEnabled(false);
  inputLayout->addWidget(rb_input_files, 0, 0, 1, 3);
  inputLayout->addWidget(lb_input_files, 1, 0, 2, 1);
  inputLayout->addWidget(btn_input_files, 1, 1);
  inputLayout->addWidget(btn_input_files_delete, 2, 1, Qt::AlignTop);
  inputLayout->addWidget(rb_input_dir, 3, 0, 1, 3);
  auto* dirRow = new QHBoxLayout;
  dirRow->addWidget(new QLabel(QStringLiteral("Directory:"), input));
  dirRow->addWidget(edt_input_dir);
  inputLayout->addLayout(dirRow, 4, 0);
  inputLayout->addWidget(btn_input_dir, 4, 1);
  body->addWidget(input);

  auto* output = new QGroupBox(QStringLiteral(" Output"), this);
  auto* outputLayout = new QGridLayout(output);
  edt_output_dir = new QLineEdit(output);
  edt_output_dir->setObjectName(QStringLiteral("edt_output_dir"));
  btn_output_dir = new QPushButton(QStringLiteral("..."), output);
  btn_output_dir->setObjectName(QStringLiteral("btn_output_dir"));
  btn_output_dir->setFixedWidth(28);
  cb_style = new QComboBox(output);
  cb_style->setObjectName(QStringLiteral("cb_style"));
  // Being editable, the combo accepts a style that PhpDocStyles does not list; typing one still
  // emits currentTextChanged, so the button is checked again.
  cb_style->setEditable(true);
  cb_style->addItems(PhpDocStyles());
  cb_style->setCurrentText(QStringLiteral("HTML:Smarty:PHP"));
  chk_open_output = new QCheckBox(QStringLiteral("Open Output Folder"), output);
  chk_open_output->setObjectName(QStringLiteral("chk_open_output"));
  chk_open_output->setChecked(true);
  outputLayout->addWidget(new QLabel(QStringLiteral("Output Directory:"), output), 0, 0);
  outputLayout->addWidget(edt_output_dir, 0, 1);
  outputLayout->addWidget(btn_output_dir, 0, 2);
  outputLayout->addWidget(new QLabel(QStringLiteral("Converter Style:"), output), 1, 0);
  outputLayout->addWidget(cb_style, 1, 1, 1, 2);
  outputLayout->addWidget(chk_open_output, 2, 1, 1, 2);
  body->addWidget(output);

  auto* buttons = new QDialogButtonBox(this);
  btn_ok = buttons->addButton(QStringLiteral("Generate"), QDialogButtonBox::AcceptRole);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_ok->setDefault(true);
  // Generate starts disabled, and the constructor never calls UpdateGenerateButton. It stays
  // disabled until the first change to the directories, the style, the list or the mode. Edits to
  // the title alone do not check it again.
  btn_ok->setEnabled(false);
  btn_close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  body->addWidget(buttons);

  // toggled fires on both check and uncheck. Both radios share the group box and are
  // auto-exclusive, so choosing Directory unchecks Files and also reaches this handler; one
  // connection covers both buttons.
  connect(rb_input_files, &QRadioButton::toggled, this, [this] { rb_input_filesClick(); });
  connect(btn_input_files, &QPushButton::clicked, this, [this] { btn_input_filesClick(); });
  connect(btn_input_files_delete, &QPushButton::clicked, this, [this] { btn_input_files_deleteClick(); });
  connect(btn_input_dir, &QPushButton::clicked, this, [this] { ChooseFolder(edt_input_dir); });
  connect(btn_output_dir, &QPushButton::clicked, this, [this] { ChooseFolder(edt_output_dir); });
  for (QLineEdit* edit : {edt_input_dir, edt_output_dir})
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdateGenerateButton(); });
  connect(cb_style, &QComboBox::currentTextChanged, this, [this] { UpdateGenerateButton(); });
  // The button box's accepted signal is never connected, so only this handler closes the dialog on
  // Generate, and only after the check passes.
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
  resize(460, 480);
  edt_title->setFocus();
}

// Every field is read whatever the mode: the file list and the folder are both filled, and
// filesInput says which one applies. Files come in list order, with duplicates kept.
TPhpDocRequest Tdlg_phpdoc::Request() const {
  TPhpDocRequest r;
  r.title = edt_title->text();
  r.filesInput = rb_input_files->isChecked();
  for (int i = 0; i < lb_input_files->count(); ++i)
    r.inputFiles << lb_input_files->item(i)->text();
  r.inputFolder = edt_input_dir->text();
  r.outputFolder = edt_output_dir->text();
  r.style = cb_style->currentText();
  r.openOutput = chk_open_output->isChecked();
  return r;
}

void Tdlg_phpdoc::UpdateGenerateButton() {
  btn_ok->setEnabled(PhpDocCanGenerate(Request()));
}

void Tdlg_phpdoc::rb_input_filesClick() {
  const bool files = rb_input_files->isChecked();
  lb_input_files->setEnabled(files);
  btn_input_files->setEnabled(files);
  btn_input_files_delete->setEnabled(files);
  edt_input_dir->setEnabled(!files);
  btn_input_dir->setEnabled(!files);
  (files ? static_cast<QWidget*>(lb_input_files) : edt_input_dir)->setFocus();
  UpdateGenerateButton();
}

void Tdlg_phpdoc::btn_input_filesClick() {
  // A cancelled picker returns an empty list, which adds nothing.
  const QStringList files = OutsideDialogs().openFiles(this);
  lb_input_files->addItems(files);  // duplicates stay, as chosen
  UpdateGenerateButton();
}

void Tdlg_phpdoc::btn_input_files_deleteClick() {
  // The loop walks backwards because takeItem shifts the rows below it. With rows 1 and 2
  // selected, row 2 is removed first and row 1 keeps its index. takeItem gives up ownership, so
  // the item is deleted here.
  for (int i = lb_input_files->count() - 1; i >= 0; --i) {
    if (lb_input_files->item(i)->isSelected())
      delete lb_input_files->takeItem(i);
  }
  UpdateGenerateButton();
}

void Tdlg_phpdoc::ChooseFolder(QLineEdit* edit) {
  QString folder = OutsideDialogs().chooseFolder(this, QStringLiteral("Directory"));
  // An empty answer means the picker was cancelled, and the field keeps its old text.
  if (folder.isEmpty())
    return;
  // A trailing slash is added, so "C:/docs" becomes "C:/docs/" while "C:/docs/" stays as it is.
  // setText then emits textChanged, and the button is checked again.
  if (!folder.endsWith(QLatin1Char('/')))
    folder += QLatin1Char('/');
  edit->setText(folder);
}

void Tdlg_phpdoc::btn_okClick() {
  // A request that fails the check never reaches onGenerate, and the dialog stays open. The
  // request is built a second time for the callback from the same fields.
  if (!PhpDocCanGenerate(Request()))
    return;
  if (onGenerate)
    onGenerate(Request());
  // The dialog closes even when no onGenerate is set.
  accept();
}

// ---------------------------------------------------------------- console

TPhpDocConsoleView::TPhpDocConsoleView(TCommandConsole& console, QWidget* parent)
    : QPlainTextEdit(parent), m_console(console) {
  setObjectName(QStringLiteral("RichEdit1"));
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: black; }"));
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Every change to the console re-syncs the view, and the call below shows the text the console
  // already held.
  connect(&console, &TCommandConsole::textChanged, this, [this] { ShowText(); });
  ShowText();
}

void TPhpDocConsoleView::ShowText() {
  const QString& text = m_console.Text();
  const QString shown = toPlainText();
  // If the view shows "abc" and the console holds "abcdef", only "def" is inserted. A cleared or
  // rewritten console, where the text no longer starts with what is shown, replaces everything. An
  // empty view takes the full replace too, since every text starts with the empty string.
  if (text.startsWith(shown) && !shown.isEmpty()) {
    // Only the new end is added: the view keeps up with long runs.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(text.mid(shown.size()));
  } else {
    setPlainText(text);
  }
  // Under either path the cursor goes to the end, so the newest output scrolls into view and any
  // place the user scrolled to is lost.
  moveCursor(QTextCursor::End);
  ensureCursorVisible();
}
