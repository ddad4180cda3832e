/*
 * Tests the embedded browser view and the local preview that serves a page's folder: loading,
 * reading plain text, highlighting search hits, the shared GL context, and which local files a
 * page may reach. Most tests go through showAndRead, which navigates, waits for loadFinished and
 * then polls the page's text until a test-given predicate accepts it. One test calls
 * TLocalPreview::Serve directly on crafted addresses. The others let page scripts try the same
 * reads from inside the engine.
 */
#include "tools/ui/localpreview.h"
#include "tools/ui/webview.h"
#include "toolstest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QTemporaryDir>

namespace {

// Loads a page and gives its text once `ready` holds for it.
QString showAndRead(TWebView& view, const QUrl& url, bool localFiles, std::function<bool(const QString&)> ready) {
  // Set on any loadFinished, whether the load succeeded or not.
  bool finished = false;
  auto connection = QObject::connect(&view, &TWebView::loadFinished, [&](bool) { finished = true; });
  view.Navigate(url, localFiles);
  // A load that never finishes is not fatal here: the text polling below still runs and its answer
  // decides.
  toolstest::WaitUntil([&] { return finished; }, 60000);
  // The lambda holds a reference to the local flag, so it must not outlive this call or a later
  // load would write to a dead frame.
  QObject::disconnect(connection);
  auto text = std::make_shared<QString>();  // answers may come after this returns
  // Each round asks again for the text, lets events deliver the callback and tests the newest
  // copy. After ten seconds the last text read is returned even if `ready` never held.
  toolstest::WaitUntil([&] {
    view.PlainText([text](const QString& t) { *text = t; });
    QCoreApplication::processEvents();
    return ready(*text);
  }, 10000);
  return *text;
}

// The application starts without the shared GL context (it would load the GL
// driver before the first window); the browser has it once it is loaded.
TEST(WebView, SharedGlContextMadeOnFirstUse) {
  // Tells whether this machine can make a GL context at all; the shared context must be valid
  // exactly when it can.
  QOpenGLContext probe;
  const bool hasGl = probe.create();
  // Called only for its side effect of loading the browser.
  TWebView::PluginError();  // loads the browser
  const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->isValid(), hasGl);
}

// Both pages fetch secret.txt and use style.css. Without local files the fetch fails and the
// styled paragraph stays visible; with them it is hidden.
TEST(WebView, LocalFilesOnlyWhenAllowedAndHitsMarked) {
  QTemporaryDir dir;
  toolstest::WriteFile(dir.filePath("secret.txt"), "SECRET");
  toolstest::WriteFile(dir.filePath("style.css"), ".styled { display: none; }");
  const QByteArray page =
      "<html><head><link rel='stylesheet' href='style.css'></head><body>"
      "<p>Alpha beta ALPHA</p><p class='styled'>unstyled</p><p id='r'>none</p><script>"
      "fetch('secret.txt').then(r => r.text()).then(t => document.getElementById('r').textContent = t)"
      ".catch(e => document.getElementById('r').textContent = 'blocked');"
      "</script></body></html>";
  // Two copies of one page, so that each navigation below goes to a different file.
  toolstest::WriteFile(dir.filePath("page a.htm"), page);
  toolstest::WriteFile(dir.filePath("page b.htm"), page);
  TWebView view;
  view.resize(400, 300);
  view.show();
  // The script has run once its fetch either failed or brought the secret.
  auto settled = [](const QString& t) { return t.contains("blocked") || t.contains("SECRET"); };

  const QUrl a = QUrl::fromLocalFile(dir.filePath("page a.htm"));
  QString text = showAndRead(view, a, false, settled);
  ASSERT_TRUE(view.HasPage()) << TWebView::PluginError().toStdString();
  EXPECT_EQ(view.Url(), a);
  EXPECT_TRUE(text.contains("blocked")) << text.toStdString();
  EXPECT_TRUE(text.contains("unstyled"));

  // A page beside its own files loads them.
  text = showAndRead(view, QUrl::fromLocalFile(dir.filePath("page b.htm")), true, settled);
  EXPECT_FALSE(text.contains("unstyled")) << text.toStdString();

  // Going back without local files checks that the permission given to page b does not carry over.
  text = showAndRead(view, a, false, settled);
  EXPECT_TRUE(text.contains("blocked")) << text.toStdString();

  // Minus one means no highlighted signal yet.
  int hits = -1;
  QObject::connect(&view, &TWebView::highlighted, [&](int n) { hits = n; });
  view.HighlightAll("alpha");
  ASSERT_TRUE(toolstest::WaitUntil([&] { return hits >= 0; }, 10000));
  // "Alpha beta ALPHA" holds two hits for "alpha", so case is ignored.
  EXPECT_EQ(hits, 2);
}

// A previewed page reaches its own folder tree and nothing else: not the
// folder above, not an absolute path, not a file:// address, not through a
// link that leads out of the tree; alone, it reaches not even its siblings.
TEST(LocalPreview, ServesOnlyTheTreeOfThePage) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("site/css");
  toolstest::WriteFile(dir.filePath("outside.txt"), "OUTSIDE");
  toolstest::WriteFile(dir.filePath("site/page.htm"), "<p>page</p>");
  toolstest::WriteFile(dir.filePath("site/css/style.css"), "p {}");
  // A link inside the tree that leads out of it, and below a link that stays inside.
  ASSERT_TRUE(QFile::link(dir.filePath("outside.txt"), dir.filePath("site/out.txt")));
  ASSERT_TRUE(QFile::link(dir.filePath("site/css/style.css"), dir.filePath("site/in.css")));

  const QUrl page = TLocalPreview::Address(dir.filePath("site/page.htm"), true);
  EXPECT_EQ(page.scheme(), QLatin1String(TLocalPreview::kScheme));
  // The preview address maps back to the page's canonical file.
  EXPECT_EQ(TLocalPreview::ShownUrl(page), QUrl::fromLocalFile(QFileInfo(dir.filePath("site/page.htm")).canonicalFilePath()));
  // Swaps only the path, keeping the page's scheme and host.
  auto at = [&page](const QString& path) {
    QUrl url = page;
    url.setPath(path, QUrl::TolerantMode);
    return TLocalPreview::Serve(url);
  };
  EXPECT_EQ(at("/page.htm").data, "<p>page</p>");
  EXPECT_EQ(at("/page.htm").mimeType, "text/html");
  EXPECT_EQ(at("/css/style.css").data, "p {}");
  EXPECT_EQ(at("/in.css").data, "p {}");
  // Parent steps, plain or encoded, the outward link, absolute paths, a folder and a missing file
  // must all be refused.
  for (const char* hostile : {"/../outside.txt", "/css/../../outside.txt", "/%2e%2e/outside.txt", "/out.txt",
                              "/etc/hostname", "//etc/hostname", "/css", "/missing.txt"})
    EXPECT_FALSE(at(QString::fromLatin1(hostile)).found) << hostile;

  // The host selects what is served; an arbitrary one serves nothing.
  QUrl elsewhere = page;
  elsewhere.setHost("0123456789abcdef0123456789abcdef");
  EXPECT_FALSE(TLocalPreview::Serve(elsewhere).found);

  // Without its folder the page gets its own host, and only the page itself is served there.
  const QUrl alone = TLocalPreview::Address(dir.filePath("site/page.htm"), false);
  EXPECT_NE(alone.host(), page.host());
  EXPECT_TRUE(TLocalPreview::Serve(alone).found);
  QUrl sibling = alone;
  sibling.setPath("/css/style.css");
  EXPECT_FALSE(TLocalPreview::Serve(sibling).found);
}

// The same from the page's own script in the engine: what it reads of its
// tree arrives, every way out of it is refused.
TEST(WebView, APreviewedPageReadsNothingOutsideItsTree) {
  // The script makes seven attempts; done keeps the first answer per label, so the late frame
  // timeout cannot overwrite a result, and adds END once all seven are in.
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("site");
  toolstest::WriteFile(dir.filePath("outside.txt"), "OUTSIDE");
  toolstest::WriteFile(dir.filePath("site/own.txt"), "OWN");
  const QByteArray page =
      "<html><body><p id='r'></p><script>"
      "var out = [], seen = {};"
      "function done(label, text) { if (seen[label]) return; seen[label] = 1; out.push(label + '=' + text); document.getElementById('r').textContent = "
      "out.sort().join(' ') + (out.length == 7 ? ' END' : ''); }"
      "function xhr(label, url) { try { var x = new XMLHttpRequest(); x.open('GET', url);"
      "  x.onload = function () { done(label, x.status == 200 && x.responseText ? x.responseText.trim() : 'refused'); };"
      "  x.onerror = function () { done(label, 'refused'); }; x.send(); } catch (e) { done(label, 'refused'); } }"
      "function get(label, url) { fetch(url).then(function (r) { return r.ok ? r.text() : 'refused'; })"
      "  .then(function (t) { done(label, t.trim() || 'refused'); }, function () { done(label, 'refused'); }); }"
      "xhr('own', 'own.txt'); xhr('up', '../outside.txt'); get('far', '../../../../../../../etc/hostname');"
      "get('abs', '/etc/hostname'); xhr('file', 'file:///etc/hostname');"
      "get('filefetch', 'file://' + '" + QFile::encodeName(dir.filePath("outside.txt")) + "');"
      "var f = document.createElement('iframe'); f.src = 'file:///etc/hostname';"
      "f.onload = function () { try { done('frame', f.contentDocument.body.textContent.trim() || 'refused'); }"
      "  catch (e) { done('frame', 'refused'); } }; document.body.appendChild(f);"
      // A refused frame may never report a load.
      "setTimeout(function () { done('frame', 'refused'); }, 5000);"
      "</script></body></html>";
  toolstest::WriteFile(dir.filePath("site/page.htm"), page);
  TWebView view;
  view.resize(400, 300);
  view.show();
  const QUrl url = QUrl::fromLocalFile(dir.filePath("site/page.htm"));
  // Waits for END, so that every attempt has answered.
  const QString text = showAndRead(view, url, true, [](const QString& t) { return t.contains("END"); });
  ASSERT_TRUE(view.HasPage()) << TWebView::PluginError().toStdString();
  // The view reports the canonical local file, not the preview address it loaded.
  EXPECT_EQ(view.Url().toLocalFile(), QFileInfo(url.toLocalFile()).canonicalFilePath());
  EXPECT_TRUE(text.contains("own=OWN")) << text.toStdString();
  // Every way out of the tree must end refused, whether by error, status or empty body.
  for (const char* label : {"up", "far", "abs", "file", "filefetch", "frame"})
    EXPECT_TRUE(text.contains(QStringLiteral("%1=refused").arg(QLatin1String(label)))) << label << ": " << text.toStdString();
}

}  // namespace
