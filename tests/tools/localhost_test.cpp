/*
 * Tests how a file below a local server's document root maps to a URL, how project and global
 * server values are chosen, the name of the temporary copy and the not-found messages. The last
 * two tests start a PHP server through toolstest::StartPhpServer on a temporary folder and fetch
 * the copy over HTTP, checking that the computed address reaches the script.
 */
#include "tools/localhost.h"
#include "toolstest.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(Localhost, AddressesOfFilesBelowTheRoot) {
  struct Row {
    const char* name;
    QString file, root, base, port;
    std::optional<QString> expected;
  };
  // The address is the base, an optional :port, then the path below the root with segments
  // percent-encoded, as in a b#1.php becoming a%20b%231.php; paths are cleaned first, matching is
  // case-sensitive and by whole segments, and the root itself or an empty root give no address.
  const Row rows[] = {
      {"port", "/srv/htdocs/site/kestrix_tmp3.php", "/srv/htdocs/", "http://localhost", "80",
       "http://localhost:80/site/kestrix_tmp3.php"},
      {"no port", "/srv/htdocs/site/kestrix_tmp3.php", "/srv/htdocs/", "http://localhost", "",
       "http://localhost/site/kestrix_tmp3.php"},
      {"root without slash", "/srv/htdocs/site/a.php", "/srv/htdocs", "http://localhost", "80",
       "http://localhost:80/site/a.php"},
      {"base with slash", "/srv/htdocs/a.php", "/srv/htdocs/", "http://127.0.0.1/", "8080", "http://127.0.0.1:8080/a.php"},
      {"uncleaned paths", "/srv//htdocs/x/../site/a b#1.php", "/srv/htdocs/./", "http://localhost", "",
       "http://localhost/site/a%20b%231.php"},
      {"other case", "/Srv/htdocs/a.php", "/srv/htdocs/", "http://localhost", "", std::nullopt},
      {"root text inside the path", "/home/u/srv/htdocs/a.php", "/srv/htdocs", "http://localhost", "", std::nullopt},
      {"sibling with the root as prefix", "/srv/htdocs2/a.php", "/srv/htdocs", "http://localhost", "", std::nullopt},
      {"the root itself", "/srv/htdocs", "/srv/htdocs/", "http://localhost", "", std::nullopt},
      {"empty root", "/srv/htdocs/a.php", "", "http://localhost", "", std::nullopt},
  };
  for (const Row& row : rows)
    EXPECT_EQ(LocalhostAddress(row.file, {row.root, row.base, row.port}), row.expected) << row.name;
}

TEST(Localhost, ServerSourceCopiesAndTexts) {
  const TProjectServer project{"1", "http://project", "81", "/p/"};
  // A project record with "1" in its first field supplies the server; the record with "true" and
  // no address or port falls back to the global values, as does no project at all.
  EXPECT_EQ(ChooseLocalServer(project, "/s/", "http://s", "80").documentRoot, "/p/");
  EXPECT_EQ(ChooseLocalServer(TProjectServer{"true", "", "", "/p/"}, "/s/", "http://s", "80").documentRoot, "/s/");
  EXPECT_EQ(ChooseLocalServer(std::nullopt, "/s/", "http://s", "80").port, "80");
  // The copy sits beside the original, named from a fixed prefix, the given number and .php.
  EXPECT_EQ(LocalhostCopyPath("/srv/htdocs/site/index.php", 3), "/srv/htdocs/site/kestrix_tmp3.php");
  // The target and flag select between two wordings; these exact strings are what the test locks.
  EXPECT_EQ(LocalhostNotFoundText("a.php", TLocalhostTarget::Netscape, false),
            "The file a.php was not be found in the specified htdocs folder.\r\n\r\n"
            "The file must be placed in the htdocs folder in order to use the localhost preview.");
  EXPECT_EQ(LocalhostNotFoundText("ftp://[s]/a.php", TLocalhostTarget::Embedded, true),
            "The file ftp://[s]/a.php was not found in the htdocs folder.\r\n\r\n"
            "The file must be placed in your localhost htdocs folder in order to use the localhost preview.");
}

// A real server publishing a folder: the address of a copy below it serves
// what PHP makes of the copy.
TEST(Localhost, RealServerServesTheCopy) {
  QTemporaryDir root;
  QDir(root.path()).mkpath("site");
  const QString copy = LocalhostCopyPath(root.filePath("site/index.php"), 1);
  // The script prints 42, which proves the server ran it through PHP rather than sending the
  // source.
  toolstest::WriteFile(copy, "<?php echo 6*7;");
  QProcess server;
  const QString port = toolstest::StartPhpServer(server, root.path());
  // An empty port means the server did not start; its standard error is shown in the failure.
  ASSERT_FALSE(port.isEmpty()) << server.readAllStandardError().toStdString();

  const std::optional<QString> address = LocalhostAddress(copy, {root.path(), "http://127.0.0.1", port});
  ASSERT_TRUE(address);
  QNetworkAccessManager network;
  QNetworkReply* reply = network.get(QNetworkRequest(QUrl(*address)));
  ASSERT_TRUE(toolstest::WaitUntil([&] { return reply->isFinished(); }));
  EXPECT_EQ(reply->readAll(), "42");
  delete reply;
  // Killing and awaiting the server keeps its process from outliving the test.
  server.kill();
  server.waitForFinished();
}

// A document root given through a symbolic link matches the documents
// below the folder it names (documents have canonical paths).
TEST(Localhost, RootThroughASymbolicLink) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("real/site");
  const QString link = dir.filePath("htdocs");
  ASSERT_TRUE(QFile::link(dir.filePath("real"), link));
  // The copy path is canonical, as document paths are, while the server and the settings reach the
  // folder through the link.
  const QString copy = LocalhostCopyPath(QFileInfo(dir.filePath("real/site")).canonicalFilePath() + "/index.php", 1);
  toolstest::WriteFile(copy, "<?php echo 6*7;");
  QProcess server;
  const QString port = toolstest::StartPhpServer(server, link);
  ASSERT_FALSE(port.isEmpty()) << server.readAllStandardError().toStdString();

  // With or without a trailing slash, the linked root must resolve to the real folder so the
  // canonical copy falls below it.
  for (const QString& root : {link, link + "/"}) {
    const std::optional<QString> address = LocalhostAddress(copy, {root, "http://127.0.0.1", port});
    ASSERT_TRUE(address) << root.toStdString();
    EXPECT_EQ(*address, "http://127.0.0.1:" + port + "/site/kestrix_tmp1.php");
  }
  QNetworkAccessManager network;
  QNetworkReply* reply =
      network.get(QNetworkRequest(QUrl(*LocalhostAddress(copy, {link, "http://127.0.0.1", port}))));
  ASSERT_TRUE(toolstest::WaitUntil([&] { return reply->isFinished(); }));
  EXPECT_EQ(reply->readAll(), "42");
  delete reply;
  server.kill();
  server.waitForFinished();
}

}  // namespace
