#pragma once
// The "PHP Manual" dock panel (its browser, the "Navigation" drop-down,
// Back and Next, and the "Function not found!" bar) and the notice shown
// when the manual is missing.

#include <QDialog>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QToolButton;
class TWebView;

class TPhpManualPanel : public QWidget {
  Q_OBJECT

public:
  explicit TPhpManualPanel(QWidget* parent = nullptr);

  // Room for a page beside the other panels of its side.
  QSize sizeHint() const override { return {275, 420}; }

  TWebView* BrowserHelpPHP() const { return m_browser; }
  QLabel* PanelError() const { return m_error; }
  QMenu* Navigation() const { return m_navigation; }
  // The address last asked for (the browser's own may lag behind).
  QUrl Requested() const;
  void Navigate(const QUrl& url);

  // The drop-down's items: topic name, or empty for "Configure PHP Manual...".
  std::function<void(const QString& topic)> onTopic;

private:
  TWebView* m_browser = nullptr;
  QLabel* m_error = nullptr;
  QMenu* m_navigation = nullptr;
  QUrl m_requested;
};

class Tdlg_config_phpmanual : public QDialog {
  Q_OBJECT

public:
  explicit Tdlg_config_phpmanual(QWidget* parent = nullptr);
  // The link label's address.
  static QString DownloadAddress();
  std::function<void(const QString& address)> onLink;
};
