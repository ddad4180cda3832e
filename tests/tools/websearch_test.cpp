/*
 * Checks WebSearchUrl against a table: each row gives an engine prefix and a search text with the
 * fully encoded address expected for them.
 */
#include "tools/websearch.h"

#include <gtest/gtest.h>

namespace {

TEST(WebSearch, TextIsEncodedAndOnlyWebAddressesPass) {
  struct Row {
    // An empty expected value marks a pair that must give no address.
    QString engine, text, expected;  // empty: refused
  };
  // Spaces, &, #, / and non-ASCII letters are percent-encoded in the text. Only http and https
  // engines pass; an empty, file, javascript or schemeless engine is refused whatever the text.
  const Row rows[] = {
      {"https://www.google.com/search?hl=us&q=", "a b&c#d", "https://www.google.com/search?hl=us&q=a%20b%26c%23d"},
      {"https://www.google.com/search?hl=us&q=", "str_replace", "https://www.google.com/search?hl=us&q=str_replace"},
      {"https://en.wikipedia.org/wiki/", QString::fromUtf8("Grüße/x"), "https://en.wikipedia.org/wiki/Gr%C3%BC%C3%9Fe%2Fx"},
      {kPhpSearchAddress, "echo", "https://www.php.net/echo"},
      {"http://search.example/?q=", "x", "http://search.example/?q=x"},
      {"", "/etc/passwd", ""},
      {"", "https://evil.example/", ""},
      {"file:///home/u/", "a", ""},
      {"javascript:alert(1)//", "a", ""},
      {"www.google.com/search?q=", "a", ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(WebSearchUrl(row.engine, row.text).toString(QUrl::FullyEncoded), row.expected)
        << row.engine.toStdString() << " + " << row.text.toStdString();
}

}  // namespace
