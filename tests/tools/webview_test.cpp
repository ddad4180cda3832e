#include "tools/ui/webview.h"
#include "toolstest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

TEST(WebView, ShowsALocalPageMarksHitsAndKeepsOtherFilesClosed) {
  QTemporaryDir dir;
  toolstest::WriteFile(dir.filePath("secret.txt"), "SECRET");
  toolstest::WriteFile(dir.filePath("page b.htm"),
                       "<html><body><p>Alpha beta ALPHA</p><p id='r'>none</p><script>"
                       "fetch('secret.txt').then(r => r.text()).then(t => document.getElementById('r').textContent = t)"
                       ".catch(e => document.getElementById('r').textContent = 'blocked');"
                       "</script></body></html>");
  TWebView view;
  view.resize(400, 300);
  view.show();
  bool finished = false;
  QObject::connect(&view, &TWebView::loadFinished, [&](bool) { finished = true; });
  view.Navigate(QUrl::fromLocalFile(dir.filePath("page b.htm")));
  ASSERT_TRUE(view.HasPage()) << TWebView::PluginError().toStdString();
  ASSERT_TRUE(toolstest::WaitUntil([&] { return finished; }, 60000));
  EXPECT_EQ(view.Url(), QUrl::fromLocalFile(dir.filePath("page b.htm")));

  auto text = std::make_shared<QString>();  // answers may come late
  toolstest::WaitUntil([&] {
    view.PlainText([text](const QString& t) { *text = t; });
    QCoreApplication::processEvents();
    return text->contains("blocked") || text->contains("SECRET");
  }, 10000);
  EXPECT_TRUE(text->contains("blocked")) << text->toStdString();

  int hits = -1;
  QObject::connect(&view, &TWebView::highlighted, [&](int n) { hits = n; });
  view.HighlightAll("alpha");
  ASSERT_TRUE(toolstest::WaitUntil([&] { return hits >= 0; }, 10000));
  EXPECT_EQ(hits, 2);
}

}  // namespace
