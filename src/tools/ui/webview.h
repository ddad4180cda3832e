#pragma once
// The embedded browser as the rest of the program sees it: a widget that
// makes its web page (and loads the web engine) the first time it is used.

#include <QUrl>
#include <QWidget>

#include <functional>

class IWebPage;
struct TWebReply;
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

  // A local page shown with `localFiles` may load the other files of its
  // folder tree (its style sheets, scripts and pictures); without, it reads
  // none. Nothing outside that tree is ever read (see localpreview.h).
  void Navigate(const QUrl& url, bool localFiles = false);
  QUrl Url() const;
  void HighlightAll(const QString& text);
  void PlainText(std::function<void(const QString&)> done);
  bool IsLoading() const { return m_loading; }

  void Back();
  void Forward();

  // Where the plugin is looked for first (tests, installs); see the .cpp.
  static QString PluginError();
  // A scheme of the program's own, served by `provider`. The engine takes
  // schemes only before its first page is made: declare them at start-up.
  // False when that is too late.
  static bool AddScheme(const QByteArray& name, std::function<TWebReply(const QUrl&)> provider);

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
