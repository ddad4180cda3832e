/*
 * Builds the preview page as a vertical stack: a toolbar with address and search edits, a busy bar
 * that stays hidden until SetBusy gets text, the web view, and a status line. Data flows both ways
 * between the widgets and the view. The view's status text and address changes are copied into the
 * status label and the address edit. The Go and Find All buttons, and Enter in either edit, call
 * btnBrowserGoClick and btnBrowserSearchClick, which act on the view.
 */
#include "tools/ui/previewpage.h"

#include "tools/ui/webview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolBar>
#include <QVBoxLayout>

TPreviewPage::TPreviewPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PreviewPage"));
  auto* layout = new QVBoxLayout(this);
  // Zero margins and spacing put the bars flush against the browser and the window edges.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("TBXToolbar1"));
  bar->setIconSize(QSize(16, 16));
  bar->addWidget(new QLabel(QStringLiteral("  URL:  "), bar));
  edURL = new QLineEdit(bar);
  edURL->setObjectName(QStringLiteral("edURL"));
  bar->addWidget(edURL);
  bar->addAction(QStringLiteral("Go"), this, [this] { btnBrowserGoClick(); });
  bar->addWidget(new QLabel(QStringLiteral("  Search:  "), bar));
  edSearch = new QLineEdit(bar);
  edSearch->setObjectName(QStringLiteral("edSearch"));
  edSearch->setMaximumWidth(180);
  bar->addWidget(edSearch);
  bar->addAction(QStringLiteral("Find All"), this, [this] { btnBrowserSearchClick(); });
  // Enter acts as the button beside the edit.
  connect(edURL, &QLineEdit::returnPressed, this, [this] { btnBrowserGoClick(); });
  connect(edSearch, &QLineEdit::returnPressed, this, [this] { btnBrowserSearchClick(); });
  layout->addWidget(bar);

  m_busy = new QWidget(this);
  m_busy->setObjectName(QStringLiteral("PreviewBusy"));
  m_busy->setAutoFillBackground(true);
  m_busy->setBackgroundRole(QPalette::ToolTipBase);
  auto* busyLayout = new QHBoxLayout(m_busy);
  busyLayout->setContentsMargins(6, 3, 6, 3);
  m_busyText = new QLabel(m_busy);
  m_busyText->setTextFormat(Qt::PlainText);
  m_busyText->setForegroundRole(QPalette::ToolTipText);
  busyLayout->addWidget(m_busyText, 1);
  auto* spinner = new QProgressBar(m_busy);
  spinner->setRange(0, 0);  // moves without an end
  spinner->setTextVisible(false);
  spinner->setMaximumWidth(120);
  busyLayout->addWidget(spinner);
  m_busy->hide();
  layout->addWidget(m_busy);

  BrowserPreview = new TWebView(this);
  BrowserPreview->setObjectName(QStringLiteral("BrowserPreview"));
  // A stretch factor of 1 gives the browser all the height the other rows leave. The toolbar, busy
  // bar and status line are added with 0 and keep their natural height.
  layout->addWidget(BrowserPreview, 1);

  lbl_statusbar = new QLabel(this);
  lbl_statusbar->setObjectName(QStringLiteral("lbl_statusbar"));
  lbl_statusbar->setAutoFillBackground(true);
  lbl_statusbar->setBackgroundRole(QPalette::Button);
  layout->addWidget(lbl_statusbar);

  connect(BrowserPreview, &TWebView::statusTextChanged, this,
          [this](const QString& text) { lbl_statusbar->setText(QStringLiteral(" ") + text); });
  connect(BrowserPreview, &TWebView::urlChanged, this,
          [this](const QUrl& url) { edURL->setText(url.toString(QUrl::PreferLocalFile)); });
}

void TPreviewPage::Navigate(const QUrl& url, bool localFiles) {
  BrowserPreview->Navigate(url, localFiles);
}

void TPreviewPage::SetBusy(const QString& text) {
  m_busyText->setText(text);
  // Visibility and cursor both follow whether the text is empty, so one call with an empty string
  // hides the bar and gives the browser back its normal cursor.
  m_busy->setVisible(!text.isEmpty());
  if (text.isEmpty())
    BrowserPreview->unsetCursor();
  else
    BrowserPreview->setCursor(Qt::BusyCursor);
}

QString TPreviewPage::BusyText() const {
  // isVisibleTo(this) asks only whether the bar is hidden relative to the page. The text is
  // therefore still reported while the whole page is off screen. A hidden bar yields an empty
  // string, matching the rule SetBusy keeps.
  return m_busy->isVisibleTo(this) ? m_busyText->text() : QString();
}

void TPreviewPage::btnBrowserGoClick() {
  // Input that is blank or only whitespace does nothing. fromUserInput adds a scheme to a bare
  // host name and turns an existing path into a file URL.
  const QString typed = edURL->text().trimmed();
  if (typed.isEmpty())
    return;
  BrowserPreview->Navigate(QUrl::fromUserInput(typed));
}

void TPreviewPage::btnBrowserSearchClick() {
  // Unlike the address, the search text is passed untrimmed.
  BrowserPreview->HighlightAll(edSearch->text());
}
