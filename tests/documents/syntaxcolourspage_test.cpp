/*
 * Checks the syntax colour settings page against a highlighter set whose colour files live in a
 * fresh temporary folder. The checks cover listing highlighters and their attributes, edits that
 * reach newly made lexers at once but reach disk only when another highlighter is chosen, and
 * resetting one web language without losing another's colours in the shared web scheme. They also
 * cover picking an attribute by clicking in the sample editor. Each case builds its own page over
 * the fixture's THighlighterSet and user folder. The confirmation prompt is swapped for a hook
 * that records the question and answers Yes.
 */
#include "common/qtapplication.h"
#include "documents/highlighters.h"
#include "documents/mainchildform.h"
#include "documents/syntaxcolourspage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

namespace {

// The application object has to exist before any widget below is built, such as the page's sample
// editor.
const auto* const kApp = kxtest::AddQtApplication();

// Reads a colour file back from disk, so a case can check what the page actually wrote rather than
// what it holds in memory.
TColourFile readColourFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return parseColourFile(f.readAll());
}

// Linear search by section name where the first match wins; nullopt means the file has no such
// section, and callers that dereference the result at once rely on it being there.
std::optional<TColourSection> section(const TColourFile& file, const QString& name) {
  for (const TColourSection& s : file) {
    if (s.name == name)
      return s;
  }
  return std::nullopt;
}

class SyntaxColoursPageTest : public ::testing::Test {
protected:
  // Every case starts from an empty temporary folder, and loading the colour files from it must
  // report no errors before the case goes on.
  void SetUp() override {
    userFolder = dir.path() + QStringLiteral("/");
    ASSERT_TRUE(highlighters.loadColourFiles(userFolder).isEmpty());
    // The shared dialog hook is replaced so that no message box blocks. Each question text is kept
    // for later checks and is answered Yes.
    TMainChildForm::Dialogs().ask = [this](QWidget*, const QString& text, QMessageBox::StandardButtons) {
      questions << text;
      return QMessageBox::Yes;
    };
  }
  // Removed with its contents when the fixture is destroyed, so no case sees another's colour
  // files.
  QTemporaryDir dir;
  QString userFolder;
  THighlighterSet highlighters;
  QStringList questions;
};

TEST_F(SyntaxColoursPageTest, ListsHighlightersAndTheChosenLanguagesAttributes) {
  TSyntaxColoursPage page(highlighters, userFolder);
  // With nothing chosen the list starts with "(none)", there are no attributes, and the sample
  // editor is disabled until a real highlighter is picked.
  EXPECT_EQ(page.HighlighterNames(),
            QStringList({"(none)", "C#", "CSS", "HTML/XHTML/XML", "Java", "JavaScript", "MS VBScript", "Perl", "PHP",
                         "Python", "Ruby", "SQL", "URI"}));
  EXPECT_EQ(page.SelectedHighlighter(), "(none)");
  EXPECT_TRUE(page.AttributeNames().isEmpty());
  EXPECT_FALSE(page.Sample()->isEnabled());

  // Choosing a highlighter makes its first attribute current. The list shows "Comment" while the
  // attribute's own name carries the language prefix, "PHP: Comment".
  page.SelectHighlighter("PHP");
  ASSERT_EQ(page.AttributeNames().size(), 16);
  EXPECT_EQ(page.AttributeNames().first(), "Comment");
  EXPECT_EQ(page.CurrentAttribute().name, "PHP: Comment");
  // JavaScript's first listed name still reads "Es: Comment", so not every prefix is left out of
  // the listed names.
  page.SelectHighlighter("JavaScript");
  EXPECT_EQ(page.AttributeNames().first(), "Es: Comment");
  page.SelectHighlighter("HTML/XHTML/XML");
  EXPECT_EQ(page.AttributeNames().size(), 13);
  EXPECT_EQ(page.AttributeNames().last(), "Whitespace");
  page.SelectHighlighter("SQL");
  EXPECT_EQ(page.AttributeNames().size(), 15);
  EXPECT_TRUE(page.Sample()->isEnabled());
}

TEST_F(SyntaxColoursPageTest, EditsAreLiveAndWrittenWhenAnotherHighlighterIsChosen) {
  TSyntaxColoursPage page(highlighters, userFolder);
  page.SelectHighlighter("SQL");
  // The row is found by name rather than hard-coded, so the case does not depend on where Reserved
  // Word sits in SQL's list.
  const int row = page.AttributeNames().indexOf("Reserved Word");
  ASSERT_GE(row, 0);
  page.SelectAttribute(row);
  page.SetForeground(colourValue(0x11, 0x22, 0x33));
  page.SetStyle(csItalic | csUnderline);

  // An SQL editor made now shows it at once.
  QFont font;
  // A lexer created after the edit already uses the new values. Style 5 is the one this case
  // expects Reserved Word to drive; bold is off because the new style holds only italic and
  // underline.
  std::unique_ptr<QsciLexer> lexer(highlighters.createLexer(TSyntaxItem::SQL, false, font, Qt::white, nullptr));
  EXPECT_EQ(lexer->color(5), QColor(0x11, 0x22, 0x33));
  EXPECT_TRUE(lexer->font(5).italic());
  EXPECT_FALSE(lexer->font(5).bold());

  // Before another highlighter is chosen, the file on disk still holds the old colour. Switching
  // to PHP is what writes the SQL edits out, style bits included.
  const QString path = colourFilePath(userFolder, "sql");
  EXPECT_NE(section(readColourFile(path), "Reserved Word")->foreground, colourValue(0x11, 0x22, 0x33));
  page.SelectHighlighter("PHP");
  const auto written = section(readColourFile(path), "Reserved Word");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->foreground, colourValue(0x11, 0x22, 0x33));
  EXPECT_EQ(written->style, csItalic | csUnderline);
}

TEST_F(SyntaxColoursPageTest, ResettingCssKeepsTheOtherWebLanguagesColours) {
  TSyntaxColoursPage page(highlighters, userFolder);
  // The inactive foreground comes from a hook, so the reset can be seen to apply the hook's value
  // to the web scheme's inactive entry.
  page.inactiveForeground = [] { return colourValue(1, 2, 3); };
  // The PHP keyword edit is made first; resetting CSS afterwards must leave it in place.
  page.SelectHighlighter("PHP");
  page.SelectAttribute(page.AttributeNames().indexOf("Keyword"));
  page.SetForeground(colourValue(0xAB, 0, 0));
  page.SelectHighlighter("CSS");
  page.SelectAttribute(page.AttributeNames().indexOf("Selector"));
  page.SetStyle(0);
  page.SetForeground(colourValue(0, 0xCD, 0));

  // The reset asks exactly once. It then brings the still selected Css: Selector back to bold with
  // its default foreground.
  page.ResetSelectedHighlighter();
  EXPECT_EQ(questions, QStringList({"Are you sure you want to reset the selected highlighter to the defaults?"}));
  EXPECT_EQ(page.CurrentAttribute().name, "Css: Selector");
  EXPECT_EQ(page.CurrentAttribute().style, csBold);
  EXPECT_EQ(page.CurrentAttribute().foreground, colourValue(0x80, 0, 0x80));
  // The web scheme is stored under "php2" and holds 54 entries. kWebPhpOffset and
  // kWebInactiveIndex locate PHP's block and the inactive entry within it; the inactive entry
  // takes the hook's foreground on a white background.
  const TColourScheme web = highlighters.colours("php2");
  ASSERT_EQ(web.size(), 54);
  EXPECT_EQ(web.at(kWebPhpOffset + 8).name, "PHP: Keyword");
  EXPECT_EQ(web.at(kWebPhpOffset + 8).foreground, colourValue(0xAB, 0, 0));
  EXPECT_EQ(web.at(kWebInactiveIndex).foreground, colourValue(1, 2, 3));
  EXPECT_EQ(web.at(kWebInactiveIndex).background, kColourWhite);
}

TEST_F(SyntaxColoursPageTest, ClickingTheSampleSelectsTheAttributeUnderIt) {
  TSyntaxColoursPage page(highlighters, userFolder);
  page.SelectHighlighter("SQL");
  QsciScintilla* sample = page.Sample();
  // The whole sample is styled first, from 0 to the end (-1), so that each position carries a
  // style before an attribute is looked up from it.
  sample->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
  const int select = sample->text().indexOf("SELECT");
  // One past the start of SELECT lies inside the word and maps to Reserved Word. Position 1 lies
  // inside the sample's leading comment.
  page.SelectAttributeAt(select + 1);
  EXPECT_EQ(page.CurrentAttribute().name, "Reserved Word");
  page.SelectAttributeAt(1);  // the comment
  EXPECT_EQ(page.CurrentAttribute().name, "Comment");
}

}  // namespace
