#pragma once
// The seam between the program and the web engine, which lives in a plugin
// of its own (loaded on the first embedded browser) so that starting the
// program never loads it. Plain interfaces only: no QObject crosses it.

#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QWidget;

// One embedded browser page, made by the plugin. Its widget is the page.
class IWebPage {
public:
  virtual ~IWebPage() = default;
  virtual QWidget* Widget() = 0;
  // `localFiles`: whether a local page may load other local files (its
  // style sheets, pictures and scripts beside it).
  virtual void Navigate(const QUrl& url, bool localFiles) = 0;
  virtual QUrl Url() const = 0;
  // Marks every occurrence of the text (any case) in the shown page, each
  // wrapped in a yellow, bolder span; `done` gets the number of hits.
  virtual void HighlightAll(const QString& text, std::function<void(int hits)> done) = 0;
  // The shown page as plain text.
  virtual void PlainText(std::function<void(const QString& text)> done) = 0;

  std::function<void(const QString& text)> onStatusText;
  std::function<void(const QUrl& url)> onUrlChanged;
  std::function<void(bool ok)> onLoadFinished;
};

class IWebPageFactory {
public:
  virtual ~IWebPageFactory() = default;
  // A new page, owned by `parent` through its widget.
  virtual IWebPage* CreatePage(QWidget* parent) = 0;
};

#define KX_WEB_PAGE_FACTORY_IID "org.brentholm.kestrix.WebPageFactory/1"
Q_DECLARE_INTERFACE(IWebPageFactory, KX_WEB_PAGE_FACTORY_IID)
