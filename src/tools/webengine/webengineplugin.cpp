// The embedded browser on Qt WebEngine. The only place that includes the
// engine's headers; built as a plugin the program loads on first use.

#include "tools/ui/webpage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Wraps each hit in the page's text nodes; the needle comes in as JSON, so
// no text the user types can become script.
const char kHighlightScript[] = R"JS(
(function (needle) {
  if (!needle || !document.body) return 0;
  var lower = needle.toLowerCase(), hits = 0, nodes = [];
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null);
  while (walker.nextNode()) nodes.push(walker.currentNode);
  nodes.forEach(function (node) {
    var parent = node.parentNode;
    if (!parent || parent.nodeName === 'SCRIPT' || parent.nodeName === 'STYLE') return;
    var text = node.nodeValue, at = text.toLowerCase().indexOf(lower);
    if (at < 0) return;
    var pieces = document.createDocumentFragment(), last = 0;
    while (at >= 0) {
      pieces.appendChild(document.createTextNode(text.substring(last, at)));
      var span = document.createElement('span');
      span.setAttribute('style', 'background-color: yellow; font-weight: bolder;');
      span.textContent = text.substr(at, needle.length);
      pieces.appendChild(span);
      ++hits;
      last = at + needle.length;
      at = text.toLowerCase().indexOf(lower, last);
    }
    pieces.appendChild(document.createTextNode(text.substring(last)));
    parent.replaceChild(pieces, node);
  });
  return hits;
})(%1[0])
)JS";

class TWebEnginePage final : public QWebEngineView, public IWebPage {
public:
  TWebEnginePage(QWebEngineProfile* profile, QWidget* parent) : QWebEngineView(parent) {
    auto* page = new QWebEnginePage(profile, this);
    setPage(page);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    QObject::connect(page, &QWebEnginePage::linkHovered, this, [this](const QString& url) {
      if (onStatusText)
        onStatusText(url);
    });
    QObject::connect(this, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
      if (onUrlChanged)
        onUrlChanged(url);
    });
    QObject::connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
      if (onLoadFinished)
        onLoadFinished(ok);
    });
  }

  QWidget* Widget() override { return this; }
  void Navigate(const QUrl& url, bool localFiles) override {
    page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, localFiles);
    load(url);
  }
  QUrl Url() const override { return url(); }

  void HighlightAll(const QString& text, std::function<void(int)> done) override {
    const QString needle = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    page()->runJavaScript(QString::fromUtf8(kHighlightScript).arg(needle),
                          [done](const QVariant& hits) { done(hits.toInt()); });
  }

  void PlainText(std::function<void(const QString&)> done) override {
    page()->toPlainText([done](const QString& text) { done(text); });
  }
};

class TWebEngineFactory : public QObject, public IWebPageFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KX_WEB_PAGE_FACTORY_IID FILE "webengineplugin.json")
  Q_INTERFACES(IWebPageFactory)

public:
  IWebPage* CreatePage(QWidget* parent) override {
    // One private profile for every page: nothing is kept on disk.
    if (!m_profile)
      m_profile = new QWebEngineProfile(this);
    return new TWebEnginePage(m_profile, parent);
  }

private:
  QWebEngineProfile* m_profile = nullptr;
};

}  // namespace

#include "webengineplugin.moc"
