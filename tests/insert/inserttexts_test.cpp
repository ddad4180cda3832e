/*
 * Unit tests for the text helpers behind the insert commands, mostly table-driven: each case
 * carries a name shown by SCOPED_TRACE, an input and the expected result. The conversion cases
 * feed \r\n, \r and \n breaks and expect \n in every result; the tag-case cases check that only
 * tag and attribute names change. The file readers return a TIoResult whose ok flag is checked
 * before its value is used.
 */
#include "insert/inserttexts.h"

#include "documents/textdocument.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kx;

namespace {

// One table row: a label for the trace, the input text and the expected output.
struct TextCase {
  const char* name;
  QString input;
  QString expected;
};

// Builds the expected output for one converted line with the same prefix and suffix the test
// passes in.
QString print(const QString& line) { return "print \"" + line + "\";"; }

// Unlike the helper in the registration tests, this one creates no folders; the paths used lie in
// an existing temporary folder.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

TEST(InsertTextsTest, LineWiseConversionWrapsEachSelectedLine) {
  // A trailing break ends the last line instead of starting an empty one, so it is kept as a bare
  // \n; empty lines get no prefix or suffix.
  const TextCase cases[] = {
      {"empty selection: nothing to convert", "", ""},
      {"one line", "a", print("a")},
      {"two lines", "a\r\nb", print("a") + "\n" + print("b")},
      {"trailing break starts no line and is kept", "a\r\nb\r\n", print("a") + "\n" + print("b") + "\n"},
      {"whole lines before more text", "one\ntwo\n", print("one") + "\n" + print("two") + "\n"},
      {"empty line in the middle stays", "a\r\n\r\nb", print("a") + "\n\n" + print("b")},
      {"empty first line stays one line", "\r\na", "\n" + print("a")},
      {"empty last line", "a\r\n\r\n", print("a") + "\n\n"},
      {"only a break", "\r\n", "\n"},
      {"other breaks", "a\nb\rc", print("a") + "\n" + print("b") + "\n" + print("c")},
      {"nothing escaped", "say \"hi\\n\"", print("say \"hi\\n\"")},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConvertLinesToPhp(c.input, u"print \"", u"\";"), c.expected);
  }
  // An escape in the suffix stays two characters.
  EXPECT_EQ(ConvertLinesToPhp(u"a\r\n\r\nb", u"'", u"\\t';"), QStringLiteral("'a\\t';\n\n'b\\t';"));
}

TEST(InsertTextsTest, DocBlockTurnsLinesIntoStarLines) {
  // Unlike the line-wise conversion, a trailing break adds no empty star line, while an empty
  // middle line becomes "* ".
  const TextCase cases[] = {
      {"one line", "a", "/**\n* a\n*/"},
      {"two lines", "a\r\nb", "/**\n* a\n* b\n*/"},
      {"trailing break is not kept", "a\r\n", "/**\n* a\n*/"},
      {"empty line", "a\r\n\r\nb", "/**\n* a\n* \n* b\n*/"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DocBlockText(c.input), c.expected);
  }
  // No lines: the caret goes after the first "*" of an empty block.
  EXPECT_EQ(DocBlockSkeleton(), (TWrapTexts{"/**\n*", "\n*\n*/"}));
}

TEST(InsertTextsTest, TagCaseChangesNamesOnly) {
  const TextCase upper[] = {
      {"names, not values, comments or PHP", "<a href=\"x\">t</a><!-- <b> --><?php $A->B ?>",
       "<A HREF=\"x\">t</A><!-- <b> --><?php $A->B ?>"},
      {"unquoted values", "<td width=50 align=center>x", "<TD WIDTH=50 ALIGN=center>x"},
      {"single quotes", "<img src='Pic.PNG' alt = 'a>b'>", "<IMG SRC='Pic.PNG' ALT = 'a>b'>"},
      {"PHP inside a value", "<a href=\"<?php echo $Url ?>\">x</a>", "<A HREF=\"<?php echo $Url ?>\">x</A>"},
      {"PHP as an attribute", "<input <?= $Attr ?> name=q>", "<INPUT <?= $Attr ?> NAME=q>"},
      {"ASP block", "<% Response.Write %><p>", "<% Response.Write %><P>"},
      {"script keeps its code", "<script type=\"text/javascript\">if (a<b && c>d) x();</script><p>",
       "<SCRIPT TYPE=\"text/javascript\">if (a<b && c>d) x();</SCRIPT><P>"},
      {"style keeps its rules", "<style>a>b{}</style>", "<STYLE>a>b{}</STYLE>"},
      {"self-closed script", "<script src=\"a.js\"/><br/>", "<SCRIPT SRC=\"a.js\"/><BR/>"},
      {"text less-than", "a < b and c > d <i>", "a < b and c > d <I>"},
      {"CDATA", "<![CDATA[<b>x</b>]]><b>", "<![CDATA[<b>x</b>]]><B>"},
      {"non-ASCII untouched", QStringLiteral("<stra\u00DFe \u00E4=\"\u00FC\">"),
       QStringLiteral("<STRA\u00DFE \u00E4=\"\u00FC\">")},
      {"unclosed tag", "<p>a <b c", "<P>a <b c"},
      {"unclosed comment", "<!-- <b>", "<!-- <b>"},
      {"unclosed PHP", "<p><?php <b>", "<P><?php <b>"},
  };
  for (const TextCase& c : upper) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangeHtmlTagCase(c.input, TTagCase::Upper), c.expected);
  }
  // Quoted values such as X.HTML and the DOCTYPE's public id keep their case, and an unclosed tag
  // such as "<B" is left as written.
  const TextCase lower[] = {
      {"names, not values", "<A HREF=\"X.HTML\">T</A >", "<a href=\"X.HTML\">T</a >"},
      {"declaration", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">",
       "<!doctype html public \"-//W3C//DTD HTML 4.01//EN\">"},
      {"unclosed", "A <B", "A <B"},
  };
  for (const TextCase& c : lower) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangeHtmlTagCase(c.input, TTagCase::Lower), c.expected);
  }
}

TEST(InsertTextsTest, ColourRuleAndMethodTexts) {
  // Each channel becomes two lower-case hex digits: 0,128,255 gives 00, 80 and ff.
  EXPECT_EQ(HtmlColorText(0, 128, 255), QStringLiteral("#0080ff"));
  EXPECT_EQ(HtmlColorText(255, 0, 0), QStringLiteral("#ff0000"));
  EXPECT_EQ(HtmlColorText(0, 0, 0), QStringLiteral("#000000"));

  // Indexes 0 to 2 give the plain rule and 3 to 5 the self-closed one.
  const char* const rules[] = {"<hr>", "<hr>", "<hr>", "<hr />", "<hr />", "<hr />"};
  for (int index = 0; index < 6; ++index) EXPECT_EQ(HorizontalRuleText(index), QString::fromLatin1(rules[index]));

  EXPECT_EQ(SmartyMethodWrap(u"display()"), (TWrapTexts{"display(", ")"}));
  EXPECT_EQ(SmartyMethodWrap(u"postfilter()"), (TWrapTexts{"postfilter(", ")"}));
  // The parentheses are dropped from the name and come back as the wrap, so "a()b()" gives "ab("
  // and ")".
  EXPECT_EQ(SmartyMethodWrap(u"a()b()"), (TWrapTexts{"ab(", ")"}));
  // A name without parentheses gives no wrap at all.
  EXPECT_FALSE(SmartyMethodWrap(u"$caching").has_value());
}

TEST(InsertTextsTest, BodyTagIsReadFromItsFirstLineOn) {
  // The tag may run over several lines and is joined without the breaks; a missing or never closed
  // tag gives an empty string.
  const TextCase cases[] = {
      {"one line", "<html>\r\n<BODY bgcolor=\"#fff\">text</body>", "<BODY bgcolor=\"#fff\">"},
      {"over lines, joined without breaks", "<body\n class=\"a\"\n>x", "<body class=\"a\">"},
      {"none", "<html></html>", ""},
      {"never closed", "<body class=\"a\"", ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindBodyTag(c.input), c.expected);
  }

  QTemporaryDir dir;
  const QString page = dir.filePath("page.htm");
  ASSERT_TRUE(writeFile(page, "<html>\r\n<body onload=\"go()\">\r\n</html>"));
  // Reads the tag from a file; a missing file gives a failed result rather than an empty value.
  const TIoResult<QString> read = ReadBodyTag(page, {});
  ASSERT_TRUE(read.ok()) << read.error.toStdString();
  EXPECT_EQ(read.value, QStringLiteral("<body onload=\"go()\">"));
  EXPECT_FALSE(ReadBodyTag(dir.filePath("missing.htm"), {}).ok());
}

TEST(InsertTextsTest, IndentTextIsTheFilesLinesWithoutAFinalBreak) {
  QTemporaryDir dir;
  const QString path = dir.filePath("tab.dat");
  // A missing indent file is not an error: the result is ok and the text empty.
  const TIoResult<QString> missing = ReadIndentText(path, {});
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing.value, QString());

  struct FileCase {
    const char* name;
    QByteArray bytes;
    QString expected;
  };
  // Breaks between lines become \n and one final break is dropped.
  const FileCase cases[] = {
      {"a tab", "\t", "\t"},
      {"a tab and a break", "\t\r\n", "\t"},
      {"two lines", "  \r\n\t", "  \n\t"},
      {"UTF-16 with a mark", QByteArray("\xFF\xFE\t\0\r\0\n\0", 8), "\t"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeFile(path, c.bytes));
    const TIoResult<QString> read = ReadIndentText(path, {});
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value, c.expected);
  }
  // ExpandIndent puts the indent text where kIndentMark stands.
  EXPECT_EQ(ExpandIndent(QStringLiteral("<ol>\n") + QChar(kIndentMark) + QStringLiteral("<li>"), u"\t"), QStringLiteral("<ol>\n\t<li>"));
}

// Qt tells families of one name apart by their foundry ("Nimbus Sans [urw]");
// a page names the family alone.
TEST(InsertTextsTest, FontNamesAreFamiliesAPageCanName) {
  // A trailing bracketed foundry is dropped, names differing only in case collapse into one, and
  // the list comes back sorted; "[odd]" disappears, while brackets inside a name are kept.
  EXPECT_EQ(BrowserFontFamilies({"Nimbus Sans [urw]", "DejaVu Sans", "Nimbus Sans [UKWN]", "C059 [UKWN]",
                                 "nimbus sans", "Font [with] brackets", "[odd]"}),
            QStringList({"C059", "DejaVu Sans", "Font [with] brackets", "Nimbus Sans"}));
}
