#include "tools/ui/webview.h"

#include "tools/ui/localpreview.h"
#include "tools/ui/webpage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QSurfaceFormat>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

QT_BEGIN_NAMESPACE
// QtGui's own setter of the context every later context shares with; the
// engine takes that one when it starts.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace {

const QString kPluginName = QStringLiteral("libkestrix_webengine.so");

struct Loaded {
  IWebPageFactory* factory = nullptr;
  QString error;
  bool pageMade = false;
};

// Schemes declared before the plugin was loaded; handed to it on load.
std::vector<std::pair<QByteArray, TSchemeProvider>>& pendingSchemes() {
  static std::vector<std::pair<QByteArray, TSchemeProvider>> schemes;
  return schemes;
}

// Where the plugin may be: $KESTRIX_PLUGIN_DIR, beside an installed or
// built program (<bin>/../lib/kestrix), and the build tree.
QStringList pluginFolders() {
  QStringList folders;
  if (qEnvironmentVariableIsSet("KESTRIX_PLUGIN_DIR"))
    folders << qEnvironmentVariable("KESTRIX_PLUGIN_DIR");
  folders << QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/kestrix");
#ifdef KX_PLUGIN_BUILD_DIR
  folders << QStringLiteral(KX_PLUGIN_BUILD_DIR);
#endif
  return folders;
}

// The engine draws with GL contexts shared through one global context. The
// application does not make it at start (loading the GL driver there would
// hold back the first window); it is made here, before the engine loads,
// as the engine would have found it.
void ensureSharedGlContext() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app || QOpenGLContext::globalShareContext())
    return;
  auto* context = new QOpenGLContext(app);
  context->setFormat(QSurfaceFormat::defaultFormat());
  // Kept even where it cannot be made (no GL): the engine then draws without
  // the GPU, as it does with an invalid one made at start.
  context->create();
  qt_gl_set_global_share_context(context);
  QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
}

bool& loadStarted() {
  static bool started = false;
  return started;
}

Loaded& loaded() {
  loadStarted() = true;
  static Loaded state = [] {
    Loaded result;
#ifdef Q_OS_UNIX
    // The engine's sandbox refuses to run as root.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
      qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    ensureSharedGlContext();
    for (const QString& folder : pluginFolders()) {
      const QString path = QDir(folder).filePath(kPluginName);
      if (!QFileInfo::exists(path))
        continue;
      QPluginLoader loader(path);
      if (QObject* root = loader.instance()) {
        result.factory = qobject_cast<IWebPageFactory*>(root);
        if (result.factory) {
          result.factory->AddScheme(TLocalPreview::kScheme, TLocalPreview::Serve);
          for (auto& [name, provider] : pendingSchemes())
            result.factory->AddScheme(name, provider);
          pendingSchemes().clear();
          return result;
        }
      }
      result.error = loader.errorString();
    }
    if (result.error.isEmpty())
      result.error = QStringLiteral("The embedded browser (%1) was not found.").arg(kPluginName);
    return result;
  }();
  return state;
}

}  // namespace

TWebView::TWebView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

TWebView::~TWebView() = default;

QString TWebView::PluginError() {
  return loaded().error;
}

bool TWebView::AddScheme(const QByteArray& name, std::function<TWebReply(const QUrl&)> provider) {
  // Nothing is loaded for this: the plugin takes the schemes when it loads.
  if (!loadStarted()) {
    pendingSchemes().emplace_back(name, std::move(provider));
    return true;
  }
  return loaded().factory && !loaded().pageMade && loaded().factory->AddScheme(name, std::move(provider));
}

bool TWebView::EnsurePage() {
  if (m_page)
    return true;
  if (m_failure)
    return false;
  IWebPageFactory* factory = loaded().factory;
  if (!factory) {
    m_failure = new QLabel(loaded().error, this);
    m_failure->setAlignment(Qt::AlignCenter);
    layout()->addWidget(m_failure);
    return false;
  }
  loaded().pageMade = true;
  m_page = factory->CreatePage(this);
  m_page->onStatusText = [this](const QString& text) { emit statusTextChanged(text); };
  m_page->onUrlChanged = [this](const QUrl& url) { emit urlChanged(TLocalPreview::ShownUrl(url)); };
  m_page->onLoadFinished = [this](bool ok) {
    m_loading = false;
    emit loadFinished(ok);
  };
  layout()->addWidget(m_page->Widget());
  return true;
}

void TWebView::Navigate(const QUrl& url, bool localFiles) {
  if (!EnsurePage())
    return;
  m_loading = true;
  if (!url.isLocalFile()) {
    m_page->Navigate(url, false);
    return;
  }
  // A local page reads its own tree at most, never file:// addresses.
  QUrl address = TLocalPreview::Address(url.toLocalFile(), localFiles);
  address.setQuery(url.query());
  address.setFragment(url.fragment());
  m_page->Navigate(address, false);
}

QUrl TWebView::Url() const {
  return m_page ? TLocalPreview::ShownUrl(m_page->Url()) : QUrl();
}

void TWebView::HighlightAll(const QString& text) {
  if (!m_page || m_loading || text.isEmpty())
    return;
  QPointer<TWebView> self(this);
  m_page->HighlightAll(text, [self](int hits) {
    if (self)
      emit self->highlighted(hits);
  });
}

void TWebView::Back() {
  if (m_page)
    m_page->Back();
}

void TWebView::Forward() {
  if (m_page)
    m_page->Forward();
}

void TWebView::PlainText(std::function<void(const QString&)> done) {
  if (!m_page) {
    done(QString());
    return;
  }
  m_page->PlainText(std::move(done));
}
