#pragma once
// The seam between the program and the web engine, which lives in a plugin
// of its own (loaded on the first embedded browser) so that starting the
// program never loads it. Plain interfaces only: no QObject crosses it.

#include <QByteArray>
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
  virtual void Back() = 0;
  virtual void Forward() = 0;

  std::function<void(const QString& text)> onStatusText;
  std::function<void(const QUrl& url)> onUrlChanged;
  std::function<void(bool ok)> onLoadFinished;
};

// The content of an address of one of the program's own schemes.
struct TWebReply {
  bool found = false;
  QByteArray mimeType;
  QByteArray data;
};
using TSchemeProvider = std::function<TWebReply(const QUrl& url)>;

class IWebPageFactory {
public:
  virtual ~IWebPageFactory() = default;
  // A scheme of the program's own (host syntax, served by `provider` on the
  // main thread). Its pages may load nothing from local files. The engine
  // takes schemes only before its first page: false when that was made.
  virtual bool AddScheme(const QByteArray& name, TSchemeProvider provider) = 0;
  // A new page, owned by `parent` through its widget.
  virtual IWebPage* CreatePage(QWidget* parent) = 0;
};

#define KX_WEB_PAGE_FACTORY_IID "org.brentholm.kestrix.WebPageFactory/2"
Q_DECLARE_INTERFACE(IWebPageFactory, KX_WEB_PAGE_FACTORY_IID)
