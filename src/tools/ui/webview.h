#pragma once
// The embedded browser as the rest of the program sees it: a widget that
// makes its web page (and loads the web engine) the first time it is used.

#include <QUrl>
#include <QWidget>

class IWebPage;
class QLabel;

class TWebView : public QWidget {
  Q_OBJECT

public:
  explicit TWebView(QWidget* parent = nullptr);
  ~TWebView() override;

  // Makes the page now; false (with the reason shown in the view) when the
  // web engine is not available.
  bool EnsurePage();
  bool HasPage() const { return m_page != nullptr; }

  // A local page shown with `localFiles` may load the other local files it
  // names (its style sheets and pictures); without, it reads none.
  void Navigate(const QUrl& url, bool localFiles = false);
  QUrl Url() const;
  void HighlightAll(const QString& text);
  void PlainText(std::function<void(const QString&)> done);
  bool IsLoading() const { return m_loading; }

  // Where the plugin is looked for first (tests, installs); see the .cpp.
  static QString PluginError();

signals:
  void statusTextChanged(const QString& text);
  void urlChanged(const QUrl& url);
  void loadFinished(bool ok);
  void highlighted(int hits);

private:
  IWebPage* m_page = nullptr;
  QLabel* m_failure = nullptr;
  bool m_loading = false;
};
