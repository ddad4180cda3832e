// The embedded browser on Qt WebEngine. The only place that includes the
// engine's headers; built as a plugin the program loads on first use.

#include "tools/ui/webpage.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <utility>
#include <vector>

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

  void Back() override { back(); }
  void Forward() override { forward(); }
};

// Serves one of the program's schemes. Only the program's own navigations
// and pages of the same scheme may read it, so no web page shown elsewhere
// can fetch the user's help files.
class TSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
  TSchemeHandler(QByteArray scheme, TSchemeProvider provider, QObject* parent)
      : QWebEngineUrlSchemeHandler(parent), m_scheme(std::move(scheme)), m_provider(std::move(provider)) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl initiator = job->initiator();
    if (job->requestMethod() != "GET" ||
        (!initiator.isEmpty() && initiator.scheme().toLatin1() != m_scheme)) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    const TWebReply reply = m_provider(job->requestUrl());
    if (!reply.found) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(reply.data);
    buffer->open(QIODevice::ReadOnly);
    job->reply(reply.mimeType, buffer);
  }

private:
  QByteArray m_scheme;
  TSchemeProvider m_provider;
};

class TWebEngineFactory : public QObject, public IWebPageFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KX_WEB_PAGE_FACTORY_IID FILE "webengineplugin.json")
  Q_INTERFACES(IWebPageFactory)

public:
  bool AddScheme(const QByteArray& name, TSchemeProvider provider) override {
    // The engine reads its schemes when it starts, with the first profile.
    if (m_profile)
      return false;
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Pages of a scheme may read their own addresses from script too.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    m_schemes.emplace_back(name, std::move(provider));
    return true;
  }

  IWebPage* CreatePage(QWidget* parent) override {
    // One private profile for every page: nothing is kept on disk.
    if (!m_profile) {
      m_profile = new QWebEngineProfile(this);
      for (auto& [name, provider] : m_schemes)
        m_profile->installUrlSchemeHandler(name, new TSchemeHandler(name, provider, m_profile));
    }
    return new TWebEnginePage(m_profile, parent);
  }

private:
  QWebEngineProfile* m_profile = nullptr;
  std::vector<std::pair<QByteArray, TSchemeProvider>> m_schemes;
};

}  // namespace

#include "webengineplugin.moc"
