/*
 * Builds the "PHP Manual" dock panel: a toolbar with a Navigation menu and Back and Next, a hidden
 * error bar, and an embedded browser. The panel does not act on menu choices itself. Each item
 * reports its topic name through onTopic, and "Configure PHP Manual..." reports an empty string.
 * Navigate records the address before passing it to the browser, so Requested gives the last
 * address asked for. The notice dialog for a missing manual accepts on "Configure Now" and sends
 * link clicks to onLink instead of opening them itself.
 */
#include "tools/ui/phpmanualpanel.h"

#include "tools/ui/toolheader.h"
#include "tools/ui/webview.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

TPhpManualPanel::TPhpManualPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PanelHelpContent"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("ToolbarHelp"));
  bar->setIconSize(QSize(16, 16));
  auto* navigation = new QToolButton(bar);
  navigation->setObjectName(QStringLiteral("btn_phpmanual_navigation"));
  navigation->setText(QStringLiteral("Navigation"));
  navigation->setPopupMode(QToolButton::InstantPopup);
  m_navigation = new QMenu(navigation);
  m_navigation->setObjectName(QStringLiteral("PopupMenuPanelManual"));
  // In each row, id becomes the action's object name, caption its menu text and topic the string
  // passed to onTopic; adding a row adds a menu item.
  const struct {
    const char* id;
    const char* caption;
    const char* topic;
  } items[] = {{"btn_phpmanual_content", "Table of Contents", "index"},
               {"btn_phpmanual_gettingstarted", "Getting Started", "getting-started"},
               {"btn_phpmanual_functionref", "Function Reference", "funcref"},
               {"btn_phpmanual_languageref", "Language Reference", "langref"}};
  for (const auto& item : items) {
    QAction* action = m_navigation->addAction(QString::fromLatin1(item.caption));
    action->setObjectName(QString::fromLatin1(item.id));
    // Each lambda keeps its own QString copy of the topic, because the items table is local to the
    // constructor and is gone once it returns.
    const QString topic = QString::fromLatin1(item.topic);
    connect(action, &QAction::triggered, this, [this, topic] {
      if (onTopic)
        onTopic(topic);
    });
  }
  m_navigation->addSeparator();
  QAction* configure = m_navigation->addAction(QStringLiteral("Configure PHP Manual..."));
  configure->setObjectName(QStringLiteral("btn_phpmanual_configure"));
  // The empty string is the configure signal, so every topic in the table must be non-empty to
  // stay distinguishable from it.
  connect(configure, &QAction::triggered, this, [this] {
    if (onTopic)
      onTopic(QString());
  });
  navigation->setMenu(m_navigation);
  bar->addWidget(navigation);
  QAction* back = bar->addAction(QStringLiteral("Back"));
  back->setObjectName(QStringLiteral("btn_phpmanual_back"));
  QAction* next = bar->addAction(QStringLiteral("Next"));
  next->setObjectName(QStringLiteral("btn_phpmanual_next"));
  layout->addWidget(bar);

  m_error = new QLabel(QStringLiteral("Function not found!"), this);
  m_error->setObjectName(QStringLiteral("PanelError"));
  m_error->setAlignment(Qt::AlignCenter);
  m_error->setStyleSheet(QStringLiteral("QLabel { background: #ffe0e0; color: #a00000; font-weight: bold; "
                                        "padding: 4px; }"));
  // The bar starts hidden; the owner reaches it through PanelError() to show or hide it.
  m_error->hide();
  layout->addWidget(m_error);

  m_browser = new TWebView(this);
  m_browser->setObjectName(QStringLiteral("BrowserHelpPHP"));
  // With stretch 1 the browser takes all spare height, while the toolbar and the error bar keep
  // their natural height.
  layout->addWidget(m_browser, 1);
  // Back and Next call the browser directly and leave m_requested unchanged, so after Back,
  // Requested can differ from the page shown.
  connect(back, &QAction::triggered, m_browser, &TWebView::Back);
  connect(next, &QAction::triggered, m_browser, &TWebView::Forward);
}

QUrl TPhpManualPanel::Requested() const {
  return m_requested;
}

void TPhpManualPanel::Navigate(const QUrl& url) {
  // The address is stored before navigating, so Requested returns it while the page is still
  // loading.
  m_requested = url;
  m_browser->Navigate(url, false);
}

// ---------------------------------------------------------------- notice

Tdlg_config_phpmanual::Tdlg_config_phpmanual(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlg_config_phpmanual"));
  setWindowTitle(QStringLiteral("The PHP manual could not be found! "));
  setWindowFlag(Qt::Tool);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(ToolDialogHeader(QStringLiteral("PHP Manual"), this));
  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 6, 12, 0);
  layout->addLayout(body);
  // The helper adds a word-wrapped plain-text label, bold if asked, so no notice text is read as
  // markup.
  auto text = [this, body](const QString& s, bool bold = false) {
    auto* label = new QLabel(s, this);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (bold) {
      QFont font = label->font();
      font.setBold(true);
      label->setFont(font);
    }
    body->addWidget(label);
    return label;
  };
  text(QStringLiteral("The PHP manual could not be found! "), true);
  text(QStringLiteral("In order to use the contextual help with access to more then 3000 functions on the fly you "
                      "must download the PHP manual."));
  text(QStringLiteral("The PHP manual (.chm) is available for free at"));
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(DownloadAddress()), this);
  link->setObjectName(QStringLiteral("lbl_link"));
  link->setTextFormat(Qt::RichText);
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // Links are not opened automatically because openExternalLinks is never set; without onLink, a
  // click does nothing.
  connect(link, &QLabel::linkActivated, this, [this](const QString& address) {
    if (onLink)
      onLink(address);
  });
  body->addWidget(link);
  text(QStringLiteral("You must download and unblock this PHP manual in order to integrate it."));
  text(QStringLiteral("In the Preferences -> PHP manual, enter the path where the PHP manual is located."));
  auto* important = new QGroupBox(QStringLiteral(" Important! "), this);
  auto* importantLayout = new QVBoxLayout(important);
  auto* note = new QLabel(
      QStringLiteral("If you have downloaded the PHP manual (CHM) with Microsoft Internet Explorer under Windows XP "
                     "SP2 or later you should \"unblock\" the file after downloading it, by right-clicking on it and "
                     "selecting the properties menu item. Then click on the 'Unblock' button. "),
      important);
  note->setWordWrap(true);
  importantLayout->addWidget(note);
  body->addWidget(important);
  auto* configure = new QPushButton(QStringLiteral("Configure Now"), this);
  configure->setObjectName(QStringLiteral("btn_configure"));
  configure->setDefault(true);
  // "Configure Now" is the only button and accepts the dialog; closing the window rejects it, so
  // the caller tells the two apart by the result of exec.
  connect(configure, &QPushButton::clicked, this, &QDialog::accept);
  body->addWidget(configure, 0, Qt::AlignRight);
  // Wrapped labels take their height from the width: the window is as tall
  // as its text needs at this width, so no label is squeezed.
  setMinimumWidth(480);
  // With SetMinimumSize, the layout's minimum size also becomes the window's minimum, so the
  // window cannot be shrunk below its content.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  resize(480, heightForWidth(480));
}

QString Tdlg_config_phpmanual::DownloadAddress() {
  return QStringLiteral("https://www.php.net/download-docs.php");
}
