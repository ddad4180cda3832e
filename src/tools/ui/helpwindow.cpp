/*
 * A help window that shows one book at a time, with "Contents" and "Index" panes beside a web
 * view. ShowBook refills both panes from THelpBooks only when the book name or its path changes,
 * and it always navigates. Both panes store each topic's local page under kLocalRole. Activating
 * an item passes that page to OpenTopic, which builds the address with HelpUrl. The index is the
 * contents tree flattened with indentation, and the filter only moves the current row to a match;
 * it never hides rows.
 */
#include "tools/ui/helpwindow.h"

#include "tools/ui/webview.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// The role that holds a topic's local page, which may end in "#anchor".
constexpr int kLocalRole = Qt::UserRole;

// The entries of an index, depth first: sub-entries ("str_replace" under
// "string functions") follow their entry, indented.
void flatten(const QList<THelpTopic>& topics, int depth, QList<std::pair<QString, QString>>& out) {
  for (const THelpTopic& topic : topics) {
    // Two spaces per level, so an entry at depth 1 reads "  str_replace".
    out.append({QString(depth * 2, QLatin1Char(' ')) + topic.name, topic.local});
    flatten(topic.children, depth + 1, out);
  }
}

}  // namespace

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpWindow"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("ToolbarHelpWindow"));
  QAction* back = bar->addAction(QStringLiteral("Back"));
  back->setObjectName(QStringLiteral("btn_help_back"));
  QAction* forward = bar->addAction(QStringLiteral("Forward"));
  forward->setObjectName(QStringLiteral("btn_help_forward"));
  layout->addWidget(bar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  layout->addWidget(splitter, 1);

  m_panes = new QTabWidget(splitter);
  m_panes->setObjectName(QStringLiteral("HelpPanes"));
  m_contents = new QTreeWidget(m_panes);
  m_contents->setObjectName(QStringLiteral("HelpContents"));
  m_contents->setHeaderHidden(true);
  m_panes->addTab(m_contents, QStringLiteral("Contents"));

  auto* indexPage = new QWidget(m_panes);
  auto* indexLayout = new QVBoxLayout(indexPage);
  indexLayout->setContentsMargins(2, 2, 2, 2);
  m_filter = new QLineEdit(indexPage);
  m_filter->setObjectName(QStringLiteral("HelpIndexFilter"));
  m_filter->setPlaceholderText(QStringLiteral("Type in the keyword to find"));
  m_filter->setClearButtonEnabled(true);
  indexLayout->addWidget(m_filter);
  m_index = new QListWidget(indexPage);
  m_index->setObjectName(QStringLiteral("HelpIndex"));
  indexLayout->addWidget(m_index, 1);
  m_panes->addTab(indexPage, QStringLiteral("Index"));

  m_browser = new TWebView(splitter);
  m_browser->setObjectName(QStringLiteral("BrowserHelp"));
  splitter->addWidget(m_panes);
  splitter->addWidget(m_browser);
  // On resize, the extra space goes to the browser.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, 640});

  connect(back, &QAction::triggered, m_browser, &TWebView::Back);
  connect(forward, &QAction::triggered, m_browser, &TWebView::Forward);
  connect(m_contents, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { OpenTopic(item->data(0, kLocalRole).toString()); });
  // A single click also opens a contents topic, while the index needs activation.
  connect(m_contents, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { OpenTopic(item->data(0, kLocalRole).toString()); });
  connect(m_index, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { OpenTopic(item->data(kLocalRole).toString()); });
  connect(m_filter, &QLineEdit::textChanged, this, &THelpWindow::FilterIndex);
  // Enter in the filter opens the entry it found.
  connect(m_filter, &QLineEdit::returnPressed, this, [this] {
    if (QListWidgetItem* item = m_index->currentItem())
      OpenTopic(item->data(kLocalRole).toString());
  });
  resize(900, 700);
}

void THelpWindow::ShowBook(const QString& book, const QUrl& page) {
  const QString path = THelpBooks::Instance().BookPath(book);
  // The path is compared as well, so the panes refill when the same book name resolves to another
  // file.
  if (book != m_book || path != m_bookPath) {
    m_book = book;
    m_bookPath = path;
    THelpBooks& books = THelpBooks::Instance();
    FillContents(books.Contents(book));
    FillIndex(books.Index(book));
    // Clearing the filter makes FilterIndex run with empty text, which selects nothing.
    m_filter->clear();
  }
  Navigate(page);
}

void THelpWindow::Navigate(const QUrl& url) {
  m_browser->Navigate(url, false);
}

QUrl THelpWindow::Url() const {
  return m_browser->Url();
}

bool THelpWindow::IsLoading() const {
  return m_browser->IsLoading();
}

void THelpWindow::OpenTopic(const QString& local) {
  // Nothing opens before a book is shown or for a topic without a page.
  if (local.isEmpty() || m_book.isEmpty())
    return;
  // "page.html#part": the anchor is no part of the path inside the file.
  const qsizetype hash = local.indexOf(QLatin1Char('#'));
  // For "ref/strings.html#str_replace", hash is 16, the path is "ref/strings.html" and the
  // fragment is "str_replace".
  QUrl url = HelpUrl(m_book, hash < 0 ? local : local.left(hash));
  if (hash >= 0)
    url.setFragment(local.mid(hash + 1));
  Navigate(url);
}

void THelpWindow::FillContents(const QList<THelpTopic>& topics) {
  m_contents->clear();
  // Going through std::function lets the lambda call itself for child topics.
  std::function<void(QTreeWidgetItem*, const QList<THelpTopic>&)> add = [&](QTreeWidgetItem* parent,
                                                                            const QList<THelpTopic>& list) {
    for (const THelpTopic& topic : list) {
      auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_contents);
      item->setText(0, topic.name);
      item->setToolTip(0, topic.name);
      item->setData(0, kLocalRole, topic.local);
      add(item, topic.children);
    }
  };
  add(nullptr, topics);
  // The "Contents" tab is disabled for a book without contents.
  m_panes->setTabEnabled(0, !topics.isEmpty());
}

void THelpWindow::FillIndex(const QList<THelpTopic>& topics) {
  m_index->clear();
  QList<std::pair<QString, QString>> entries;
  flatten(topics, 0, entries);
  for (const auto& [name, local] : entries) {
    auto* item = new QListWidgetItem(name, m_index);
    item->setData(kLocalRole, local);
  }
  m_panes->setTabEnabled(1, !entries.isEmpty());
  // An empty topic list also disables the index tab, so both panes are empty here and hidden. This
  // reads tab 0, so FillContents must run first, as ShowBook calls them.
  if (topics.isEmpty() && !m_panes->isTabEnabled(0))
    m_panes->hide();
  else
    m_panes->show();
}

void THelpWindow::FilterIndex(const QString& text) {
  // The first entry that begins with the typed text, as a help viewer's
  // index does.
  const QString wanted = text.trimmed();
  for (int i = 0; i < m_index->count(); ++i) {
    // The match compares trimmed text without regard to case, so indentation is ignored. Typing
    // "str" picks the first entry whose text starts with it. Empty text matches nothing and leaves
    // the current row.
    if (!wanted.isEmpty() && m_index->item(i)->text().trimmed().startsWith(wanted, Qt::CaseInsensitive)) {
      m_index->setCurrentRow(i);
      m_index->scrollToItem(m_index->item(i), QAbstractItemView::PositionAtTop);
      return;
    }
  }
}
