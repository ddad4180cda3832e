/*
 * Checks small standalone helpers with tables of inputs and expected outputs. The helpers cover
 * title casing, the text after the last backslash, file size as text, reading an HTML body tag,
 * building escaped to-do HTML, comparing version strings, and list column sort state.
 */
#include "services/mainroutines.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Expected rules: words start after a space, a hyphen or a digit ("3rd" becomes "3Rd"), but not
// after an apostrophe. Upper case inside a word is lowered. A leading é is left as is and the next
// letter is capitalized.
TEST(MainRoutines, TitleCase)
{
    const struct
    {
        QString text, expected;
    } cases[] = {
        {"o'neil mc-donald 3rd", "O'neil Mc-Donald 3Rd"},
        {"HELLO WORLD", "Hello World"},
        {"élan vital", "éLan Vital"},  // only a-z start words
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TitleCase(c.text), c.expected) << c.text.toStdString();
}

TEST(MainRoutines, ExtractAfterLastBackslashAndFileSize)
{
    EXPECT_EQ(ExtractAfterLastBackslash("C:\\a\\b.txt"), "b.txt");
    // A trailing backslash leaves nothing after it. A string without one comes back whole.
    EXPECT_EQ(ExtractAfterLastBackslash("C:\\a\\"), "");
    EXPECT_EQ(ExtractAfterLastBackslash("plain"), "plain");
    QTemporaryDir dir;
    QFile file(dir.filePath("f"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    EXPECT_EQ(FileSizeText(file.fileName()), "5");
    // A missing file gives "-1" rather than an error.
    EXPECT_EQ(FileSizeText(dir.filePath("missing")), "-1");
}

// A body tag spread over lines is returned joined: the line breaks are removed, indentation is
// kept, and the match ignores case. A page without a body tag still succeeds, with an empty tag.
// Only a missing file fails.
TEST(MainRoutines, ReadBodyTagJoinsTheLinesItSpans)
{
    QTemporaryDir dir;
    const struct
    {
        QByteArray content, tag;
    } cases[] = {
        {"<html>\n<Body class=\"a\"\n  id=\"b\"\n  onload=\"x()\">text</body>", "<Body class=\"a\"  id=\"b\"  onload=\"x()\">"},
        {"<body>", "<body>"},
        {"<html></html>", ""},
    };
    for (const auto &c : cases) {
        QFile file(dir.filePath("page.html"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        const TBodyTagResult result = ReadBodyTag(file.fileName());
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.tag, QString::fromUtf8(c.tag));
    }
    EXPECT_FALSE(ReadBodyTag(dir.filePath("missing.html")).ok);
}

// Every field is HTML-escaped. In the leading HTML comment, hyphens are also written as &#45;, so
// a title containing "--" cannot end the comment early. A row with no title is shown as Untitled,
// and rows are separated by a rule and blank CRLF lines.
TEST(MainRoutines, TodoHtmlEscapesEveryField)
{
    const QList<TTodoRow> rows = {
        {"Fix <script>alert(1)</script> -- now-", {"p&q", "open", "1.1.", "2.2.", "<b>note</b>", "a.php", "High", "50"}},
        {"", {}},
    };
    const QString html = BuildTodoHtml(rows);
    EXPECT_FALSE(html.contains("<script>"));
    EXPECT_FALSE(html.contains("<b>note"));
    // One comment, closed where it should be and nowhere before.
    EXPECT_EQ(html.count("<!--"), 1);
    EXPECT_TRUE(html.startsWith("<!-- ToDo: Fix &lt;script&gt;alert(1)&lt;/script&gt; &#45;&#45; now&#45;-->\r\n"));
    EXPECT_TRUE(html.contains("<h3>Fix &lt;script&gt;alert(1)&lt;/script&gt; -- now-</h3>\r\n"));
    EXPECT_TRUE(html.contains("<br><b>Project:</b> p&amp;q\r\n"));
    EXPECT_TRUE(html.contains("<br><b>Complete:</b> 50%\r\n<hr noshade>\r\n\r\n\r\n<h3>Untitled</h3>"));
}

// Parts are compared as numbers, so 5.10 is greater than 5.9, and missing trailing parts count as
// zero. Text that is not digits and dots, an empty string, or an empty part gives no ordering.
TEST(MainRoutines, VersionsCompareNumberByNumber)
{
    const struct
    {
        QString a, b;
        std::optional<int> order;
    } cases[] = {
        {"5.10", "5.9", 1}, {"5.5.2", "5.5.2.0", 0}, {"5.5.2", "5.5.3", -1}, {"6", "5.99.99", 1},
        {"5.5.2<script>", "5.5.2", std::nullopt}, {"", "5.5.2", std::nullopt}, {"5..2", "5.5.2", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompareVersions(c.a, c.b), c.order) << c.a.toStdString() << " " << c.b.toStdString();
}

// Clicking the same column flips the direction. Clicking another keeps the current one. Compare
// ignores case and reverses its sign when descending.
TEST(MainRoutines, ColumnSortFlipsOnTheSameColumnAndKeepsTheDirectionOnAnother)
{
    TListSortState state;
    state.Click(2);
    EXPECT_EQ(state.column, 2);
    EXPECT_TRUE(state.ascending);
    state.Click(2);
    EXPECT_FALSE(state.ascending);
    state.Click(0);
    EXPECT_EQ(state.column, 0);
    EXPECT_FALSE(state.ascending);
    EXPECT_GT(state.Compare("apple", "Banana"), 0);  // descending, case ignored
    state.Click(0);
    EXPECT_LT(state.Compare("apple", "Banana"), 0);
    EXPECT_EQ(state.Compare("ABC", "abc"), 0);
}
