/*
 * Builds the bottom-tabbed "Debug" panel, adding its pages in the order of the Page enum so that a
 * Page value is also its tab index. The "PHP" page holds a notice label, hidden while empty, above
 * the interpreter message list. That list's file-name column is hidden and is read back only
 * through CompilerMessage. Tidy rows carry their document in a hidden second column. Double clicks
 * and "Jump to Source" emit only a row index, and the receiver turns it back into data with
 * CompilerMessage, TidyMessage or TidyFileName.
 */
#include "tools/ui/debugpanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The order matches the fields AddCompilerMessages puts in each row: kind, line, error, file name.
enum CompilerColumn { ColType, ColLine, ColError, ColFileName };

// Shared setup for both lists: flat rows, one selected at a time, never edited in place.
QTreeWidget* makeList(QWidget* parent, const QStringList& headers) {
  auto* list = new QTreeWidget(parent);
  list->setHeaderLabels(headers);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setUniformRowHeights(true);
  list->setAlternatingRowColors(true);
  return list;
}

}  // namespace

TDebugPanel::TDebugPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PanelDebugContent"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tc_debug = new QTabWidget(this);
  tc_debug->setObjectName(QStringLiteral("tc_debug"));
  tc_debug->setTabPosition(QTabWidget::South);
  tc_debug->setDocumentMode(true);
  layout->addWidget(tc_debug);

  m_compilerOutput = makeList(tc_debug, {QStringLiteral("Type"), QStringLiteral("Line"), QStringLiteral("Error"),
                                         QStringLiteral("Filename")});
  m_compilerOutput->setObjectName(QStringLiteral("CompilerOutput"));
  // Wide enough for the longest kind in this font.
  m_compilerOutput->setColumnWidth(
      ColType, std::max(70, m_compilerOutput->fontMetrics().horizontalAdvance(QStringLiteral("Fatal error")) + 16));
  // Line numbers get a fixed 40 px. The type column above gets "Fatal error" plus 16 px, at least
  // 70, so a text that measures 80 px gives 96.
  m_compilerOutput->setColumnWidth(ColLine, 40);
  m_compilerOutput->setColumnHidden(ColFileName, true);
  // The last visible section stretches, which with the file name hidden is the error column.
  m_compilerOutput->header()->setStretchLastSection(true);
  auto* phpPage = new QWidget(tc_debug);
  phpPage->setObjectName(QStringLiteral("tab_php"));
  auto* phpLayout = new QVBoxLayout(phpPage);
  phpLayout->setContentsMargins(0, 0, 0, 0);
  phpLayout->setSpacing(0);
  m_runNotice = new QLabel(phpPage);
  m_runNotice->setObjectName(QStringLiteral("lbl_run_notice"));
  m_runNotice->setTextFormat(Qt::PlainText);
  m_runNotice->setWordWrap(true);
  m_runNotice->setContentsMargins(6, 3, 6, 3);
  m_runNotice->setStyleSheet(QStringLiteral("QLabel { background: #fff4c8; color: #503c00; }"));
  // The label stays hidden until SetRunNotice gets non-empty text.
  m_runNotice->hide();
  phpLayout->addWidget(m_runNotice);
  // The list was made under the tab widget and moves here into the "PHP" page, below the notice.
  m_compilerOutput->setParent(phpPage);
  phpLayout->addWidget(m_compilerOutput, 1);
  tc_debug->addTab(phpPage, QStringLiteral("PHP"));

  m_phpDocPage = new QWidget(tc_debug);
  m_phpDocPage->setObjectName(QStringLiteral("tab_phpdoc"));
  // The layout starts empty; callers of PhpDocPage add their controls to it.
  new QVBoxLayout(m_phpDocPage);
  m_phpDocPage->layout()->setContentsMargins(0, 0, 0, 0);
  tc_debug->addTab(m_phpDocPage, QStringLiteral("phpDocumentor"));

  // The document of each message rides in a hidden column of its row.
  lv_tidy_msg = makeList(tc_debug, {QStringLiteral("Message"), QStringLiteral("Filename")});
  lv_tidy_msg->setObjectName(QStringLiteral("lv_tidy_msg"));
  lv_tidy_msg->setColumnWidth(0, 300);
  // Every Tidy row holds the file name passed to SetTidyMessages.
  lv_tidy_msg->setColumnHidden(1, true);
  tc_debug->addTab(lv_tidy_msg, QStringLiteral("HTML Tidy"));

  popup_debug = new QMenu(this);
  popup_debug->setObjectName(QStringLiteral("popup_debug"));
  QAction* jump = popup_debug->addAction(QStringLiteral("Jump to Source"));
  jump->setObjectName(QStringLiteral("btn_debug_jump"));
  connect(jump, &QAction::triggered, this, [this] { JumpToSource(); });
  // "Jump to Source" is checked again each time the menu opens, so it is enabled only while a
  // compiler row is selected.
  connect(popup_debug, &QMenu::aboutToShow, this, [this, jump] {
    jump->setEnabled(!m_compilerOutput->selectedItems().isEmpty());
  });
  m_compilerOutput->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu belongs to the compiler list only, and the click point is mapped from the viewport to
  // the screen.
  connect(m_compilerOutput, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_debug->popup(m_compilerOutput->viewport()->mapToGlobal(at)); });

  connect(m_compilerOutput, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // Only the row index is sent; the receiver reads the message through CompilerMessage.
    emit compilerMessageActivated(m_compilerOutput->indexOfTopLevelItem(item));
  });
  connect(lv_tidy_msg, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    emit tidyMessageActivated(lv_tidy_msg->indexOfTopLevelItem(item));
  });
}

void TDebugPanel::SelectPage(Page page) {
  // The tabs were added in the enum's order, so the value is the tab index.
  tc_debug->setCurrentIndex(int(page));
}

void TDebugPanel::JumpToSource() {
  const QList<QTreeWidgetItem*> selected = m_compilerOutput->selectedItems();
  if (!selected.isEmpty())
    emit compilerMessageActivated(m_compilerOutput->indexOfTopLevelItem(selected.first()));
}

void TDebugPanel::SetRunNotice(const QString& text) {
  m_runNotice->setText(text);
  // Empty text hides the line, which takes back its space.
  m_runNotice->setVisible(!text.isEmpty());
}

QString TDebugPanel::RunNotice() const {
  return m_runNotice->text();
}

void TDebugPanel::ClearCompilerOutput() {
  m_compilerOutput->clear();
}

// Messages are appended; to replace them, call ClearCompilerOutput first. The rows are built first
// and then added in one call.
void TDebugPanel::AddCompilerMessages(const QList<TInterpreterMessage>& messages) {
  QList<QTreeWidgetItem*> rows;
  for (const TInterpreterMessage& m : messages)
    rows << new QTreeWidgetItem({m.kind, m.line, m.error, m.fileName});
  m_compilerOutput->addTopLevelItems(rows);
}

int TDebugPanel::CompilerMessageCount() const {
  return m_compilerOutput->topLevelItemCount();
}

TInterpreterMessage TDebugPanel::CompilerMessage(int row) const {
  const QTreeWidgetItem* item = m_compilerOutput->topLevelItem(row);
  // A row out of range gives an empty message rather than failing.
  if (!item)
    return {};
  return {item->text(ColType), item->text(ColLine), item->text(ColError), item->text(ColFileName)};
}

void TDebugPanel::SetTidyMessages(const QStringList& lines, const QString& fileName) {
  // Unlike the compiler list, this call replaces every earlier row.
  lv_tidy_msg->clear();
  QList<QTreeWidgetItem*> rows;
  for (const QString& line : lines)
    rows << new QTreeWidgetItem({line, fileName});
  lv_tidy_msg->addTopLevelItems(rows);
}

int TDebugPanel::TidyMessageCount() const {
  return lv_tidy_msg->topLevelItemCount();
}

QString TDebugPanel::TidyMessage(int row) const {
  const QTreeWidgetItem* item = lv_tidy_msg->topLevelItem(row);
  // A row out of range gives an empty string.
  return item ? item->text(0) : QString();
}

QString TDebugPanel::TidyFileName(int row) const {
  const QTreeWidgetItem* item = lv_tidy_msg->topLevelItem(row);
  return item ? item->text(1) : QString();
}
