/*
 * Two dialogs over a list of outside applications kept in an XML list file. Tdlg_application reads
 * the rows from the file when it is built and shows them in a tree where only the name column is
 * visible. The application path and the parameters ride in hidden columns, which Entries() and
 * btnOkClick() read back. Each add, edit or remove writes the whole list back through SaveList,
 * and so does a new selection unless loading failed and nothing was changed yet.
 * Tdlg_application_edit fills in and returns one entry, and the manager runs it through
 * OutsideDialogs().exec. "Run" builds the arguments from the row's parameters and the active file,
 * hands them to onRun and then accepts the dialog.
 */
#include "tools/ui/applicationmanager.h"

#include "settings/xmllists.h"
#include "tools/ui/outsidetools.h"
#include "tools/ui/toolheader.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// AddRow places its texts by position in the order name, application, parameters, while Entries
// and the edit paths read them through these indexes, so both orders must stay the same.
enum Column { ColName, ColApplication, ColParameters };

}  // namespace

// ---------------------------------------------------------------- edit

Tdlg_application_edit::Tdlg_application_edit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlg_application_edit"));
  setWindowTitle(QStringLiteral("Application Properties"));
  setWindowFlag(Qt::Tool);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(ToolDialogHeader(QStringLiteral("Application Properties"), this));
  auto* form = new QFormLayout;
  form->setContentsMargins(10, 4, 10, 0);
  edt_name = new QLineEdit(this);
  edt_name->setObjectName(QStringLiteral("edt_name"));
  edt_application = new QLineEdit(this);
  edt_application->setObjectName(QStringLiteral("edt_application"));
  btn_browse_documentation = new QPushButton(QStringLiteral("..."), this);
  btn_browse_documentation->setObjectName(QStringLiteral("btn_browse_documentation"));
  btn_browse_documentation->setFixedWidth(28);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(edt_application);
  pathRow->addWidget(btn_browse_documentation);
  cb_parameters = new QComboBox(this);
  cb_parameters->setObjectName(QStringLiteral("cb_parameters"));
  cb_parameters->setEditable(true);
  // The placeholder is the only ready choice, but the combo is editable and Entry() reads
  // currentText, so typed text counts even when it is not in the list.
  cb_parameters->addItem(kActiveFilePlaceholder);
  form->addRow(QStringLiteral("Name:"), edt_name);
  form->addRow(QStringLiteral("Application Path:"), pathRow);
  form->addRow(QStringLiteral("Parameters"), cb_parameters);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btn_ok"));
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btn_cancel"));
  buttons->setContentsMargins(10, 0, 10, 0);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Browsing replaces the path only when a program was picked; an empty result, as from a
  // cancelled pick, keeps whatever was typed.
  connect(btn_browse_documentation, &QPushButton::clicked, this, [this] {
    const QString program = OutsideDialogs().openProgram(this);
    if (!program.isEmpty())
      edt_application->setText(program);
  });
  // A height of 0 is raised to what the layout needs, so only the width is really set here.
  resize(420, 0);
}

TApplicationEntry Tdlg_application_edit::Entry() const {
  return {edt_name->text(), edt_application->text(), cb_parameters->currentText()};
}

void Tdlg_application_edit::SetEntry(const TApplicationEntry& entry) {
  edt_name->setText(entry.name);
  edt_application->setText(entry.application);
  cb_parameters->setCurrentText(entry.parameters);
}

// ---------------------------------------------------------------- manager

Tdlg_application::Tdlg_application(const QString& listFile, const QString& activeFile, QWidget* parent)
    : QDialog(parent), m_file(std::make_unique<kx::XmlListFile>(kx::XmlListKind::Applications, listFile)),
      m_activeFile(activeFile) {
  setObjectName(QStringLiteral("dlg_application"));
  setWindowTitle(QStringLiteral("Application Manager"));
  setWindowFlag(Qt::Tool);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(ToolDialogHeader(QStringLiteral("Application Manager"), this));
  auto* row = new QHBoxLayout;
  row->setContentsMargins(10, 4, 10, 0);
  ListViewApplication = new QTreeWidget(this);
  ListViewApplication->setObjectName(QStringLiteral("ListViewApplication"));
  // Only the name column shows; the two hidden columns hold the data that Entries and btnOkClick
  // read.
  ListViewApplication->setColumnCount(3);
  ListViewApplication->setHeaderHidden(true);
  ListViewApplication->setColumnWidth(ColName, 425);
  ListViewApplication->setColumnHidden(ColApplication, true);
  ListViewApplication->setColumnHidden(ColParameters, true);
  ListViewApplication->setRootIsDecorated(false);
  ListViewApplication->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewApplication->setSelectionMode(QAbstractItemView::SingleSelection);
  // Return and Enter on the list are handled in eventFilter, which runs the selected row.
  ListViewApplication->installEventFilter(this);
  row->addWidget(ListViewApplication, 1);
  auto* buttons = new QVBoxLayout;
  btnOk = new QPushButton(QStringLiteral("Run"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btn_add = new QPushButton(QStringLiteral("New..."), this);
  btn_add->setObjectName(QStringLiteral("btn_add"));
  btn_edit = new QPushButton(QStringLiteral("Edit..."), this);
  btn_edit->setObjectName(QStringLiteral("btn_edit"));
  btn_remove = new QPushButton(QStringLiteral("Remove..."), this);
  btn_remove->setObjectName(QStringLiteral("btn_remove"));
  btn_close = new QPushButton(QStringLiteral("Close"), this);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  for (QPushButton* b : {btnOk, btn_add, btn_edit, btn_remove})
    buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(btn_close);
  row->addLayout(buttons);
  layout->addLayout(row);
  // These three act on a selected row, so they start disabled, and ListViewApplicationChange turns
  // them on and off from then on.
  for (QPushButton* b : {btnOk, btn_edit, btn_remove})
    b->setEnabled(false);

  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btn_add, &QPushButton::clicked, this, [this] { btn_addClick(); });
  connect(btn_edit, &QPushButton::clicked, this, [this] { btn_editClick(); });
  connect(btn_remove, &QPushButton::clicked, this, [this] { btn_removeClick(); });
  connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListViewApplication, &QTreeWidget::itemSelectionChanged, this, [this] { ListViewApplicationChange(); });
  connect(ListViewApplication, &QTreeWidget::itemDoubleClicked, this, [this] {
    // Double clicking the current, selected row runs it; any other double click opens the "New..."
    // dialog instead.
    if (ListViewApplication->currentItem() && ListViewApplication->currentItem()->isSelected())
      btnOkClick();
    else
      btn_addClick();
  });

  // FormCreate: the list from the file; a file that cannot be read gives an
  // empty list and stays as it is until the user changes the list.
  const kx::LoadResult<kx::XmlRows> read = m_file->load();
  // The reason is kept for LoadError(), and the rows are still read below.
  if (read.failed())
    m_loadError = read.error;
  // Each entry becomes one row, in file order.
  for (const TApplicationEntry& entry : ApplicationsFromRows(m_file->rows()))
    AddRow(entry);
  resize(560, 300);
}

Tdlg_application::~Tdlg_application() = default;

QList<TApplicationEntry> Tdlg_application::Entries() const {
  QList<TApplicationEntry> entries;
  for (int i = 0; i < ListViewApplication->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = ListViewApplication->topLevelItem(i);
    entries.append({item->text(ColName), item->text(ColApplication), item->text(ColParameters)});
  }
  return entries;
}

void Tdlg_application::AddRow(const TApplicationEntry& entry) {
  new QTreeWidgetItem(ListViewApplication, {entry.name, entry.application, entry.parameters});
}

void Tdlg_application::SaveList(bool userChange) {
  // Once set, m_changed stays true, so after one user change every later selection also writes the
  // file.
  m_changed = m_changed || userChange;
  // A list that could not be read is not written over by a mere selection.
  if (m_file->lastLoadFailed() && !m_changed)
    return;
  // The whole list is written from the tree in its current order. A failure is reported only when
  // onSaveFailed is set. For example, after a failed load, selecting a row writes nothing, adding
  // one writes the list, and every selection after that writes it too.
  const kx::SaveResult saved = m_file->save(ApplicationsToRows(Entries()));
  if (!saved.ok && onSaveFailed)
    onSaveFailed(saved.error);
}

void Tdlg_application::ListViewApplicationChange() {
  const bool selected = !ListViewApplication->selectedItems().isEmpty();
  for (QPushButton* b : {btnOk, btn_edit, btn_remove})
    b->setEnabled(selected);
  // Only a selection saves; clearing it writes nothing.
  if (selected)
    SaveList(false);
}

bool Tdlg_application::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListViewApplication && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (!ListViewApplication->selectedItems().isEmpty())
        btnOkClick();
      // Returning true stops the key here even with nothing selected, so one press runs the
      // program at most once.
      return true;  // swallowed
    }
  }
  return QDialog::eventFilter(watched, event);
}

void Tdlg_application::btn_addClick() {
  // Cancelling adds nothing and saves nothing.
  Tdlg_application_edit edit(this);
  if (OutsideDialogs().exec(edit) != QDialog::Accepted)
    return;
  AddRow(edit.Entry());
  SaveList(true);
}

void Tdlg_application::btn_editClick() {
  const QList<QTreeWidgetItem*> selected = ListViewApplication->selectedItems();
  if (selected.isEmpty())
    return;
  // Selection is single, so the first item is the only one.
  QTreeWidgetItem* item = selected.first();
  Tdlg_application_edit edit(this);
  edit.SetEntry({item->text(ColName), item->text(ColApplication), item->text(ColParameters)});
  if (OutsideDialogs().exec(edit) != QDialog::Accepted)
    return;
  const TApplicationEntry entry = edit.Entry();
  item->setText(ColName, entry.name);
  item->setText(ColApplication, entry.application);
  item->setText(ColParameters, entry.parameters);
  SaveList(true);
}

void Tdlg_application::btn_removeClick() {
  const QList<QTreeWidgetItem*> selected = ListViewApplication->selectedItems();
  if (selected.isEmpty())
    return;
  QApplication::beep();
  if (!OutsideDialogs().confirm(this, QStringLiteral("Are you sure you wish to remove selected application?")))
    return;
  delete selected.first();
  SaveList(true);
}

void Tdlg_application::btnOkClick() {
  const QList<QTreeWidgetItem*> selected = ListViewApplication->selectedItems();
  if (selected.isEmpty())
    return;
  const QString program = selected.first()->text(ColApplication);
  // The parameters text and the active file, empty when none, make the argument list.
  const QStringList arguments = ApplicationArguments(selected.first()->text(ColParameters), m_activeFile);
  if (onRun)
    onRun(program, arguments);
  // The dialog closes right after handing over; any failure to start is for onRun's side to
  // report.
  accept();
}
