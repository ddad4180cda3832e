#include "tools/ui/webview.h"
#include "toolstest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

// Loads a page and gives its text once `ready` holds for it.
QString showAndRead(TWebView& view, const QUrl& url, bool localFiles, std::function<bool(const QString&)> ready) {
  bool finished = false;
  auto connection = QObject::connect(&view, &TWebView::loadFinished, [&](bool) { finished = true; });
  view.Navigate(url, localFiles);
  toolstest::WaitUntil([&] { return finished; }, 60000);
  QObject::disconnect(connection);
  auto text = std::make_shared<QString>();  // answers may come after this returns
  toolstest::WaitUntil([&] {
    view.PlainText([text](const QString& t) { *text = t; });
    QCoreApplication::processEvents();
    return ready(*text);
  }, 10000);
  return *text;
}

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
  toolstest::WriteFile(dir.filePath("page a.htm"), page);
  toolstest::WriteFile(dir.filePath("page b.htm"), page);
  TWebView view;
  view.resize(400, 300);
  view.show();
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

  text = showAndRead(view, a, false, settled);
  EXPECT_TRUE(text.contains("blocked")) << text.toStdString();

  int hits = -1;
  QObject::connect(&view, &TWebView::highlighted, [&](int n) { hits = n; });
  view.HighlightAll("alpha");
  ASSERT_TRUE(toolstest::WaitUntil([&] { return hits >= 0; }, 10000));
  EXPECT_EQ(hits, 2);
}

}  // namespace
