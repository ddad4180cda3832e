/*
 * Checks the styled-text exporters and the reading of styled runs from the editor. A fixture PHP
 * file is split by a regular expression into runs with four fixed styles, and each export format
 * is compared byte for byte with its golden file next to it. Other tests pass hostile text and
 * options through the HTML, RTF and TeX writers and check the escapes, check TeX column handling
 * for tabs, and check StyledTextOf against a QsciScintilla with an HTML lexer. A mismatch writes a
 * .new file, which a later matching run deletes.
 */
#include "common/qtapplication.h"
#include "documents/editorstyles.h"
#include "documents/exporters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QWidget>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

namespace {

const auto* const kApp = kxtest::AddQtApplication();

// Built at compile time from KX_SOURCE_DIR, so the golden files and any .new output sit beside the
// sources.
const QString kExports = QStringLiteral(KX_SOURCE_DIR "/tests/documents/exports/");

QByteArray ReadFile(const QString& path) {
  // A missing or unreadable file gives an empty array, so a missing golden file shows up as a
  // mismatch and leaves a .new file behind.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fixture coloured by a few plain rules, so the golden files follow the
// writers only: tags, strings and comments in styles of their own.
TStyledText StyledFixture() {
  const QString text = QString::fromUtf8(ReadFile(kExports + QStringLiteral("fixture.php")));
  // Group 1 is a tag, group 2 a double-quoted string, group 3 a // comment to the end of the line;
  // none of them can cross a line break.
  static const QRegularExpression token(QStringLiteral(R"((<[^>\r\n]*>)|("[^"\r\n]*")|(//[^\r\n]*))"));
  TStyledText styled;
  qsizetype at = 0;
  for (auto it = token.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    // Text between matches takes style 0, so "a <b> c" becomes "a " in 0, "<b>" in 1 and, through
    // the append after the loop, " c" in 0.
    styled.append(text.mid(at, match.capturedStart() - at), 0);
    // The group that matched picks the style: a tag 1, a string 2, otherwise a comment 3.
    const int style = match.capturedLength(1) ? 1 : match.capturedLength(2) ? 2 : 3;
    styled.append(match.captured(), style);
    at = match.capturedEnd();
  }
  styled.append(text.mid(at), 0);
  // Fixed colours and flags, so the golden output depends on no lexer or theme.
  styled.styles = {{0, {0x000000, 0xFFFFFF, false, false, false}},
                   {1, {0x0000FF, 0xFFFFFF, true, false, false}},
                   {2, {0xC00000, 0xFFFFEE, false, false, true}},
                   {3, {0x008000, 0xFFFFFF, false, true, false}}};
  return styled;
}

struct GoldenCase {
  const char* name;
  TExportFormat format;
  const char* extension;
};

// Each format against its golden file; a mismatch writes NAME.new to review.
TEST(Exporters, FormatsMatchTheirGoldenFiles) {
  const GoldenCase cases[] = {{"html", TExportFormat::Html, "html"},
                              {"rtf", TExportFormat::Rtf, "rtf"},
                              {"tex", TExportFormat::Tex, "tex"}};
  const TStyledText fixture = StyledFixture();
  // The goldens assume CR LF breaks; a checkout with other breaks fails here instead of on every
  // format.
  ASSERT_EQ(fixture.plainText().count(QStringLiteral("\r\n")), 7);
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray exported = ExportStyledText(c.format, fixture);
    const QString golden = kExports + QStringLiteral("fixture.") + QLatin1String(c.extension);
    const QByteArray expected = ReadFile(golden);
    QFile stale(golden + QStringLiteral(".new"));
    // A match also deletes any .new file left by an earlier failing run.
    if (exported == expected) {
      stale.remove();
      continue;
    }
    if (stale.open(QIODevice::WriteOnly))
      stale.write(exported);
    ADD_FAILURE() << "export differs; see " << golden.toStdString() << ".new";
  }
}

// What no text may bring into a file unescaped, whatever the format.
TEST(Exporters, TextCannotLeaveItsPlaceInAnyFormat) {
  TStyledText text;
  // A single run in style 5 holding HTML markup, RTF braces and backslashes, a TeX shell-escape
  // command, every TeX special character and one non-ASCII sign.
  text.append(QStringLiteral("<script>x</script> {} \\write18{ls} & \" % $ # _ ^ ~ \u20AC"), 5);
  // Style 5 gets a default entry so the writers find it in the table.
  text.styles.insert(5, {});
  TExportOptions options;
  // The title and font name each try to close their own HTML element or RTF font entry.
  options.title = QStringLiteral("</title><script>");
  options.fontName = QStringLiteral("X;}'</style>");

  const QString html = QString::fromUtf8(ExportHtml(text, options));
  EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
  EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;x&lt;/script&gt;")));
  EXPECT_TRUE(html.contains(QStringLiteral("<title>&lt;/title&gt;&lt;script&gt;</title>")));
  EXPECT_FALSE(html.contains(QStringLiteral("</style>'")));
  EXPECT_TRUE(html.contains(QStringLiteral("&amp; &quot;")));

  const QByteArray rtf = ExportRtf(text, options);
  EXPECT_TRUE(rtf.contains("\\{\\} \\\\write18\\{ls\\}"));
  EXPECT_TRUE(rtf.contains("\\u8364?"));
  EXPECT_TRUE(rtf.contains("{\\f0\\fmodern\\fcharset0 X\\}'</style>;}"));  // the font name cannot end its entry
  // Every RTF byte must stay 7-bit.
  for (const char c : rtf)
    EXPECT_LT(static_cast<unsigned char>(c), 0x80);

  const QString tex = QString::fromUtf8(ExportTex(text, options));
  EXPECT_FALSE(tex.contains(QStringLiteral("\\write18")));
  EXPECT_TRUE(tex.contains(QStringLiteral("\\textbackslash{}write18\\{ls\\}")));
  EXPECT_TRUE(tex.contains(QStringLiteral("~\\&~\"~\\%~\\$~\\#~\\_~\\textasciicircum{}~\\textasciitilde{}")));
}

TEST(Exporters, TexKeepsTheColumnsOfTabsAndSpaces) {
  TStyledText text;
  text.append(QStringLiteral("a\tb"), 0);
  // The tab counts from the start of the line, not of the run: "b" ends at column 5, so this tab
  // fills three columns up to 8.
  text.append(QStringLiteral("\t  c"), 1);
  text.append(QStringLiteral("\n\nd"), 0);
  TExportOptions options;
  options.tabWidth = 4;
  const QString tex = QString::fromUtf8(ExportTex(text, options));
  // "a" and the tab to column 4, "b", the tab to column 8 and two blanks;
  // an empty line stays a line.
  EXPECT_TRUE(tex.contains(QStringLiteral("{\\color{kxa}a~~~b}{\\color{kxb}~~~~~c}\\\\\n\\mbox{}\\\\\n{\\color{kxa}d}\n")))
      << tex.toStdString();
}

// The editor's style bytes become runs; a character of several bytes stays whole.
TEST(EditorStyles, RunsFollowTheStyleBytesAndTheSelection) {
  QWidget window;
  QsciScintilla editor(&window);
  // In UTF-8, ö, ß and € take several bytes each in the control, and a run must not split them.
  editor.setUtf8(true);
  QsciLexerHTML lexer;
  editor.setLexer(&lexer);
  editor.setText(QStringLiteral("<b>Größe €</b>\n<i>x</i>"));

  const TStyledText all = StyledTextOf(&editor);
  EXPECT_EQ(all.plainText(), editor.text());
  ASSERT_GE(all.runs.size(), 4);
  EXPECT_TRUE(all.runs.first().text.startsWith(QStringLiteral("<b")));
  const int tag = all.runs.first().style;
  // Only the 24 RGB bits are compared; alpha is masked off.
  EXPECT_EQ(all.styles.value(tag).fore, quint32(lexer.color(tag).rgb() & 0xFFFFFF));
  for (const TStyledRun& run : all.runs)
    EXPECT_TRUE(all.styles.contains(run.style));
  EXPECT_TRUE(all.plainText().contains(QStringLiteral("Größe €")));

  editor.setSelection(0, 3, 0, 8);  // "Größe", by characters
  // The second argument limits the runs to the selection.
  const TStyledText selected = StyledTextOf(&editor, true);
  EXPECT_EQ(selected.plainText(), QStringLiteral("Größe"));
}

}  // namespace
