#pragma once
// A document window's preview page: the browser bar (address with "Go",
// search with "Find All"), the embedded browser and its status line.

#include <QWidget>

class QLabel;
class QLineEdit;
class TWebView;

class TPreviewPage : public QWidget {
  Q_OBJECT

public:
  explicit TPreviewPage(QWidget* parent = nullptr);

  TWebView* Browser() const { return BrowserPreview; }
  void Navigate(const QUrl& url, bool localFiles = false);
  QLineEdit* UrlEdit() const { return edURL; }
  QLineEdit* SearchEdit() const { return edSearch; }
  QLabel* StatusLine() const { return lbl_statusbar; }
  // A bar above the page that says what is running (with a busy sign);
  // empty hides it.
  void SetBusy(const QString& text);
  QString BusyText() const;

  void btnBrowserGoClick();
  void btnBrowserSearchClick();

private:
  TWebView* BrowserPreview = nullptr;
  QLineEdit* edURL = nullptr;
  QLineEdit* edSearch = nullptr;
  QLabel* lbl_statusbar = nullptr;
  QWidget* m_busy = nullptr;
  QLabel* m_busyText = nullptr;
};
