/*
 * Builds the Search in Files dialog, turns its fields into a TFindInFilesQuery and hands it to a
 * TFindInFilesJob that the dialog owns, one job per search. While the job runs, its folderEntered
 * and fileStarted signals update the status label, and hitsFound is passed on through the dialog's
 * own hitsFound signal. When the job ends, finishSearch shows the summary in the label and in a
 * message, then accepts the dialog. m_busyCursor records whether this dialog pushed an override
 * cursor, so that finishSearch, done and the destructor restore it at most once. done cancels any
 * running job before the dialog closes.
 */
#include "documents/search/findinfilesdialog.h"

#include "documents/search/searchdialogs.h"
#include "documents/search/searchprompts.h"
#include "documents/search/searchstate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A path as the label shows it: without a trailing slash.
QString shownPath(QString path) {
  // The loop keeps at least one character, so "/" stays "/", and "C:/src//" becomes "C:/src".
  while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
    path.chop(1);
  return QDir::toNativeSeparators(path);
}

}  // namespace

Tdlg_find_in_files::Tdlg_find_in_files(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlg_find_in_files"));
  setWindowTitle(QStringLiteral("Search in Files"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(createDialogHeader(this, QStringLiteral("Search in Files")));
  auto* body = new QGridLayout;
  body->setContentsMargins(10, 8, 10, 10);
  outer->addLayout(body);

  cbSearchText = new QComboBox(this);
  cbSearchText->setObjectName(QStringLiteral("cbSearchText"));
  cbSearchText->setEditable(true);
  cbSearchText->setInsertPolicy(QComboBox::NoInsert);
  cbSearchText->setMinimumWidth(300);
  body->addWidget(new QLabel(QStringLiteral("Search for"), this), 0, 0);
  body->addWidget(cbSearchText, 0, 1, 1, 3);

  cbDir = new QLineEdit(this);
  cbDir->setObjectName(QStringLiteral("cbDir"));
  Button6 = new QToolButton(this);
  Button6->setObjectName(QStringLiteral("Button6"));
  Button6->setText(QStringLiteral("..."));
  Button6->setToolTip(QStringLiteral("Browse.."));
  btnGetProjectDir = new QToolButton(this);
  btnGetProjectDir->setObjectName(QStringLiteral("btnGetProjectDir"));
  btnGetProjectDir->setText(QStringLiteral("P"));
  btnGetProjectDir->setToolTip(QStringLiteral("Get Project Directory"));
  // The button stays hidden until setProjectFolder receives a non-empty folder.
  btnGetProjectDir->setVisible(false);
  body->addWidget(new QLabel(QStringLiteral("Directory"), this), 1, 0);
  body->addWidget(cbDir, 1, 1);
  body->addWidget(Button6, 1, 2);
  body->addWidget(btnGetProjectDir, 1, 3);

  edtFileMask = new QLineEdit(QStringLiteral("*.*"), this);
  edtFileMask->setObjectName(QStringLiteral("edtFileMask"));
  body->addWidget(new QLabel(QStringLiteral("File mask"), this), 2, 0);
  body->addWidget(edtFileMask, 2, 1, 1, 3);

  chk_Recursive = new QCheckBox(QStringLiteral("Include sub-directories (recursive)"), this);
  chk_Recursive->setObjectName(QStringLiteral("chk_Recursive"));
  chk_Recursive->setChecked(true);
  body->addWidget(chk_Recursive, 3, 1, 1, 3);

  auto* options = new QGroupBox(QStringLiteral(" Options: "), this);
  auto* optionsLayout = new QVBoxLayout(options);
  cbSearchCaseSensitive = new QCheckBox(QStringLiteral("C&ase sensitivity"), options);
  cbSearchCaseSensitive->setObjectName(QStringLiteral("cbSearchCaseSensitive"));
  cbSearchWholeWords = new QCheckBox(QStringLiteral("&Whole words only"), options);
  cbSearchWholeWords->setObjectName(QStringLiteral("cbSearchWholeWords"));
  optionsLayout->addWidget(cbSearchCaseSensitive);
  optionsLayout->addWidget(cbSearchWholeWords);
  body->addWidget(options, 4, 0, 1, 4);

  lbl_info = new QLabel(QStringLiteral("Ready..."), this);
  lbl_info->setObjectName(QStringLiteral("lbl_info"));
  lbl_info->setMinimumWidth(300);
  // Plain text, so a path holding "<" or "&" is shown as it is and not read as markup.
  lbl_info->setTextFormat(Qt::PlainText);
  body->addWidget(lbl_info, 5, 0, 1, 4);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnSearch = new QPushButton(QStringLiteral("Search"), this);
  btnSearch->setObjectName(QStringLiteral("btnSearch"));
  // As the default button, Search also runs when Enter is pressed in the text box.
  btnSearch->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Close"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnSearch);
  buttons->addWidget(btnCancel);
  body->addLayout(buttons, 6, 0, 1, 4);

  // Each edit re-checks the button: Search is enabled only with non-empty text and no job running.
  connect(cbSearchText, &QComboBox::editTextChanged, this, [this] { updateButtons(); });
  connect(btnSearch, &QPushButton::clicked, this, [this] { startSearch(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(Button6, &QToolButton::clicked, this, [this] {
    const QString chosen = TSearchPrompts::instance().browseFolder(this, QStringLiteral("Directory:"));
    // An empty result means the folder browser was cancelled, and the typed folder stays.
    if (!chosen.isEmpty())
      cbDir->setText(chosen);
  });
  connect(btnGetProjectDir, &QToolButton::clicked, this, [this] { cbDir->setText(m_projectFolder); });
  // At construction the text is empty, so Search starts disabled.
  updateButtons();
}

Tdlg_find_in_files::~Tdlg_find_in_files() {
  // The cursor pushed by startSearch is still set if the dialog is destroyed without finishSearch
  // or done having restored it.
  if (m_busyCursor)
    QApplication::restoreOverrideCursor();
}

QString Tdlg_find_in_files::searchText() const { return cbSearchText->currentText(); }

void Tdlg_find_in_files::setSearchText(const QString& text) {
  cbSearchText->setCurrentText(text);
  updateButtons();
}

QStringList Tdlg_find_in_files::searchHistory() const {
  QStringList items;
  for (int i = 0; i < cbSearchText->count(); ++i)
    items << cbSearchText->itemText(i);
  return items;
}

void Tdlg_find_in_files::setSearchHistory(const QStringList& history) {
  // Clearing the combo box also clears its edit text, so the typed text is saved first and put
  // back after the refill.
  const QString text = cbSearchText->currentText();
  cbSearchText->clear();
  cbSearchText->addItems(history);
  cbSearchText->setCurrentText(text);
}

void Tdlg_find_in_files::setAutoComplete(bool on) { setHistoryCompletion(cbSearchText, on); }

QString Tdlg_find_in_files::folder() const { return cbDir->text(); }
void Tdlg_find_in_files::setFolder(const QString& folder) { cbDir->setText(folder); }
QString Tdlg_find_in_files::fileMask() const { return edtFileMask->text(); }
void Tdlg_find_in_files::setFileMask(const QString& mask) { edtFileMask->setText(mask); }
bool Tdlg_find_in_files::recursive() const { return chk_Recursive->isChecked(); }
void Tdlg_find_in_files::setRecursive(bool on) { chk_Recursive->setChecked(on); }
bool Tdlg_find_in_files::caseSensitive() const { return cbSearchCaseSensitive->isChecked(); }
bool Tdlg_find_in_files::wholeWords() const { return cbSearchWholeWords->isChecked(); }
void Tdlg_find_in_files::setWholeWords(bool on) { cbSearchWholeWords->setChecked(on); }

void Tdlg_find_in_files::setProjectFolder(const QString& folder) {
  m_projectFolder = folder;
  btnGetProjectDir->setVisible(!folder.isEmpty());
}

QString Tdlg_find_in_files::statusText() const { return lbl_info->text(); }

// m_job is kept after the search ends, so its isRunning decides and not whether a job exists.
bool Tdlg_find_in_files::isSearching() const { return m_job && m_job->isRunning(); }

void Tdlg_find_in_files::updateButtons() {
  btnSearch->setEnabled(!cbSearchText->currentText().isEmpty() && !isSearching());
}

void Tdlg_find_in_files::startSearch() {
  const QString text = searchText();
  // A second trigger while a job runs, or one with empty text, does nothing.
  if (text.isEmpty() || isSearching())
    return;
  emit searchStarted();
  btnSearch->setEnabled(false);
  // The cursor is pushed only once, so each push is matched by exactly one restore.
  if (!m_busyCursor) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_busyCursor = true;
  }
  // A new text is appended at the end of the list; done later moves the current text through
  // moveToHistoryTop.
  if (!searchHistory().contains(text))
    cbSearchText->addItem(text);

  TFindInFilesQuery query;
  query.text = text;
  query.options.caseSensitive = caseSensitive();
  query.options.wholeWords = wholeWords();
  query.folder = folder();
  query.mask = fileMask();
  query.recursive = recursive();
  query.codec = m_codec;
  // A null reader makes the search read files from disk.
  query.readFile = m_reader;

  // Deleting the previous job stops it without waiting and drops its connections, so its late
  // signals cannot reach this dialog.
  delete m_job;
  m_job = new TFindInFilesJob(this);
  connect(m_job, &TFindInFilesJob::folderEntered, this, [this](const QString& folder) {
    lbl_info->setText(QStringLiteral("Searching in %1...").arg(shownPath(folder)));
  });
  connect(m_job, &TFindInFilesJob::fileStarted, this, [this](const QString& path) {
    lbl_info->setText(QStringLiteral("Searching in %1...").arg(shownPath(path)));
  });
  connect(m_job, &TFindInFilesJob::hitsFound, this, &Tdlg_find_in_files::hitsFound);
  connect(m_job, &TFindInFilesJob::finished, this, &Tdlg_find_in_files::finishSearch);
  // The job starts only after every signal is connected, so none of its reports are lost.
  m_job->start(query);
}

void Tdlg_find_in_files::finishSearch(const TFindInFilesSummary& summary) {
  // The cursor is restored before the message below is shown.
  if (m_busyCursor) {
    QApplication::restoreOverrideCursor();
    m_busyCursor = false;
  }
  updateButtons();
  const QString text = findInFilesSummaryText(summary);
  lbl_info->setText(text);
  emit searchFinished(summary);
  QString shown = text;
  if (!summary.skipped.isEmpty()) {
    // At most the first ten skipped entries are listed. With 13 entries, for example, 10 lines are
    // shown followed by "...".
    shown += QStringLiteral("\n\nNot searched:\n") + QStringList(summary.skipped.mid(0, 10)).join(QLatin1Char('\n'));
    if (summary.skipped.size() > 10)
      shown += QStringLiteral("\n...");
  }
  // The third argument to message is true when the search could not start or when any file or
  // folder was skipped.
  const bool failed = !summary.error.isEmpty() || !summary.skipped.isEmpty();
  TSearchPrompts::instance().message(this, shown, failed);
  // accept goes through the done override below, which cancels the finished job and writes the
  // history back.
  accept();
}

void Tdlg_find_in_files::done(int result) {
  // A running search stops at once; nothing it still finds arrives.
  if (m_job)
    m_job->cancel();
  if (m_busyCursor) {
    QApplication::restoreOverrideCursor();
    m_busyCursor = false;
  }
  // The history is written back into the combo box before QDialog::done returns from exec, so a
  // caller reading searchHistory afterwards gets the updated list.
  QStringList history = searchHistory();
  moveToHistoryTop(history, searchText());
  setSearchHistory(history);
  QDialog::done(result);
}
