// The lexer inside QScintilla: styles and line states against the core's own
// run, lazy and minimal restyling after edits, shared colours and dimming.

#include "common/qtapplication.h"
#include "lexer/qsci/webLexQsciLexer.h"
#include "lexer/qsci/webLexStyleModel.h"
#include "lexer/tools/lexDump.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kx::lexer;
using Base = QsciScintillaBase;

namespace {

// Called at static initialisation, before any test builds a QsciScintilla widget.
const auto* const kApp = kxtest::AddQtApplication();

// Read in binary mode, so CR LF line ends reach the editor unchanged.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Puts a CR before every LF. Text that already has CR LF would end up with CR CR LF.
std::string withCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

// The text goes in before the lexer is attached, so the lexer always meets text that is already
// there. UTF-8 mode is set first, so the bytes are read as UTF-8.
struct Editor {
  QsciScintilla sci;
  TWebLexQsciLexer* lexer;

  Editor(TWebLexStyleModel& model, const std::string& bytes) {
    sci.setUtf8(true);
    sci.resize(600, 300);
    sci.SendScintilla(Base::SCI_SETTEXT, static_cast<unsigned long>(0), bytes.c_str());
    lexer = new TWebLexQsciLexer(&sci, &model);
  }
  long send(unsigned int msg, unsigned long w = 0, long l = 0) { return sci.SendScintilla(msg, w, l); }
  int lineCount() { return int(send(Base::SCI_GETLINECOUNT)); }
  long lineStart(int line) { return send(Base::SCI_POSITIONFROMLINE, line); }
  // ensureStyled takes a 0-based line index, so lineCount() - 1 is the last line.
  void styleAll() { lexer->ensureStyled(lineCount() - 1); }
  // grab renders the widget. The tests use it to let styling driven by painting, and caret
  // reports, take place.
  void paint() { (void)sci.grab(); }
  quint32 foreOf(int style) { return quint32(send(Base::SCI_STYLEGETFORE, style)); }
};

// Scintilla keeps colours with red in the low byte. For example, QColor(1, 2, 3) becomes 0x030201.
quint32 bgr(const QColor& c) { return quint32(c.red() | c.green() << 8 | c.blue() << 16); }

// Compares every styled byte and every line state with a run of the core.
std::string compareWithCore(Editor& e, TWebLexStyleModel& model, const std::string& bytes) {
  const auto lines = dump::SplitLines(dump::DecodeUtf8(bytes));
  // The reference run uses a clone of the model's highlighter and starts from its reset range.
  auto h = CloneWebLexHighlighter(model.highlighter());
  // range carries each line's end state into the next line, in the same way the editor's line
  // states do.
  uint32_t range = h->ResetRangeValue();
  for (size_t l = 0; l < lines.size(); ++l) {
    const int line = int(l);
    const long start = e.lineStart(line);
    h->SetRange(range);
    for (h->SetLine(lines[l], line); !h->GetEol(); h->Next()) {
      const TWebLexInstance& in = h->Instance();
      // Computes the style the lexer should give this token, from the token's highlighter type and
      // its attribute id.
      const int style =
          TWebLexQsciLexer::styleFor(in.curType, TWebLexEngine::KindAttrId(in.tokenKind, in.cssRulesetWhitespace));
      // tokenPos and run are UTF-16 offsets within the line. Encoding the prefix turns them into
      // byte offsets: in "é<", index 1 is byte 2.
      const long from = start + long(dump::EncodeUtf8(std::u16string_view(lines[l]).substr(0, in.tokenPos)).size());
      const long to = start + long(dump::EncodeUtf8(std::u16string_view(lines[l]).substr(0, in.run)).size());
      // Only the low 8 bits of the style byte are compared.
      for (long p = from; p < to; ++p)
        if ((e.send(Base::SCI_GETSTYLEAT, p) & 0xFF) != style)
          return "line " + std::to_string(line + 1) + " byte " + std::to_string(p - start) + ": style " +
                 std::to_string(e.send(Base::SCI_GETSTYLEAT, p) & 0xFF) + ", core " + std::to_string(style);
    }
    range = h->GetRange();
    // Each line's state must equal the core's range at the end of that line.
    if (quint32(e.send(Base::SCI_GETLINESTATE, line)) != range)
      return "line " + std::to_string(line + 1) + ": state differs";
  }
  return {};
}

// Any folder not listed here is lexed as HTML.
TWebLexClass classOfFolder(const std::string& folder) {
  if (folder == "css")
    return TWebLexClass::Css;
  if (folder == "js")
    return TWebLexClass::Es;
  if (folder == "php")
    return TWebLexClass::PhpPlain;
  if (folder == "phpcli")
    return TWebLexClass::PhpCli;
  if (folder == "wml")
    return TWebLexClass::Wml;
  if (folder == "xml")
    return TWebLexClass::Xml;
  return TWebLexClass::Html;
}

// Only the root's direct subfolders are walked, and each one names the class of its files.
TEST(QsciLexer, StylesAndLineStatesMatchTheCoreOnTheGoldenCorpus) {
  const std::filesystem::path root = std::filesystem::path(KX_SOURCE_DIR) / "tests/lexer/golden";
  int files = 0;
  for (const auto& dir : std::filesystem::directory_iterator(root)) {
    for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = f.path().filename().string();
      // Files that have .args are skipped, because their options are never applied here.
      if (name.ends_with(".expected") || name.ends_with(".args") || name.ends_with(".new") ||
          std::filesystem::exists(f.path().string() + ".args"))
        continue;
      const std::string text = readFile(f.path());
      // Each file is checked twice, as stored and with CR LF, and each run gets a fresh model and
      // editor.
      for (const std::string& bytes : {text, withCrLf(text)}) {
        TWebLexStyleModel model(classOfFolder(dir.path().filename().string()));
        Editor e(model, bytes);
        e.styleAll();
        EXPECT_EQ(compareWithCore(e, model, bytes), "") << f.path();
      }
      ++files;
    }
  }
  // Fails if the corpus yields ten or fewer files.
  EXPECT_GT(files, 10);
}

TEST(QsciLexer, NonAsciiCrLfAndPhpInsideAStyleAttribute) {
  // é, € and 😀 take 2, 3 and 4 bytes, so byte offsets and UTF-16 offsets drift apart along each
  // line.
  const std::string text =
      "<p title=\"é\">é € 😀 <b>x</b> &copy;</p>\r\n"
      "<?php $s = \"😀 é\"; $€ = 1; /* € */ ?><i>€</i>\r\n"
      "<div style=\"color: <?php echo $c;\r\n"
      "?>; top: 0\">x</div>\r\n"
      "<style>p { content: \"é\"; color: red }</style>\r\n";
  TWebLexStyleModel model(TWebLexClass::Html);
  Editor e(model, text);
  e.styleAll();
  EXPECT_EQ(compareWithCore(e, model, text), "");
  // The tag name after the emoji: style of a markup tag name.
  const long b = e.lineStart(0) + long(std::string("<p title=\"é\">é € 😀 <").size());
  EXPECT_EQ(e.send(Base::SCI_GETSTYLEAT, b) & 0xFF, TWebLexQsciLexer::styleFor(whtMarkup, TWebLexAttrId::MLTagName));
}

// An empty line's break is drawn as the white space of the language the line
// lies in (PHP code was shown and named as HTML white space).
TEST(QsciLexer, AnEmptyLineTakesTheWhiteSpaceOfItsLanguage) {
  const std::string text = "<p>\n\n<?php\n\n$a = 1;\n?>\n";
  TWebLexStyleModel model(TWebLexClass::Html);
  Editor e(model, text);
  e.styleAll();
  const struct {
    int line;
    TWebLexHighlighterType type;
    TWebLexAttrId attr;
  } cases[] = {
      {1, whtMarkup, TWebLexAttrId::MLWhitespace},
      {3, whtPhpInMarkup, TWebLexAttrId::PhpWhitespace},
  };
  for (const auto& c : cases)
    EXPECT_EQ(e.send(Base::SCI_GETSTYLEAT, e.lineStart(c.line)) & 0xFF, TWebLexQsciLexer::styleFor(c.type, c.attr))
        << "line " << c.line + 1;
}

// The text is count newline-terminated lines. The first opens PHP and nothing closes it, so every
// later line is PHP code.
std::string phpLines(int count) {
  std::string text = "<?php $a = 1;\n";
  for (int i = 1; i < count; ++i)
    text += "$b = array(1, 'two', \"three\"); // line\n";
  return text;
}

TEST(QsciLexer, TypingACommentOpenerStylesOnlyTheVisibleLines) {
  TWebLexStyleModel model(TWebLexClass::PhpCli);
  Editor e(model, phpLines(5000));
  e.paint();
  const long endOfLine1 = e.send(Base::SCI_GETLINEENDPOSITION, 0);
  e.send(Base::SCI_GOTOPOS, endOfLine1);
  // Counted after the first paint, so only the work caused by the edit is measured.
  const quint64 before = e.lexer->linesLexed();
  e.sci.SendScintilla(Base::SCI_ADDTEXT, static_cast<unsigned long>(2), "/*");
  e.paint();
  const quint64 lexed = e.lexer->linesLexed() - before;
  EXPECT_GT(lexed, 2u);
  EXPECT_LT(lexed, 200u);
  EXPECT_LT(e.send(Base::SCI_GETENDSTYLED), e.lineStart(1000));
  // What was styled is what the core gives.
  e.styleAll();
  // The size passed is length + 1, which leaves room for the terminating NUL that SCI_GETTEXT
  // writes.
  std::string text(size_t(e.send(Base::SCI_GETLENGTH)), '\0');
  e.sci.SendScintilla(Base::SCI_GETTEXT, static_cast<unsigned long>(text.size() + 1), text.data());
  EXPECT_EQ(compareWithCore(e, model, text), "");
}

// Whether the editor hears of changes after they happen (the control's
// default) or only before (the document editor's way), an edit restyles
// what it changed and no more, and the colours are the core's.
TEST(QsciLexer, AnEditRestylesOnlyUntilTheLineStateSettles) {
  // "before only" clears the after-change and performed flags. The lexer can then learn of edits
  // only from the before-change notifications that remain.
  const struct {
    const char* name;
    long mask;
  } hearing[] = {
      {"after", Base::SC_MODEVENTMASKALL},
      {"before only", Base::SC_MODEVENTMASKALL & ~(Base::SC_MOD_INSERTTEXT | Base::SC_MOD_DELETETEXT | Base::SC_PERFORMED_USER |
                          Base::SC_PERFORMED_UNDO | Base::SC_PERFORMED_REDO | Base::SC_MULTISTEPUNDOREDO |
                          Base::SC_LASTSTEPINUNDOREDO | Base::SC_MULTILINEUNDOREDO | Base::SC_STARTACTION)},
  };
  for (const auto& h : hearing)
    for (const bool loadedAfterwards : {false, true}) {
      SCOPED_TRACE(h.name);
      SCOPED_TRACE(loadedAfterwards ? "text loaded with the lexer listening" : "text there before the lexer");
      TWebLexStyleModel model(TWebLexClass::PhpCli);
      Editor e(model, loadedAfterwards ? std::string() : phpLines(3000));
      // The mask is set after the lexer is attached. When loadedAfterwards is set, the text is
      // appended only afterwards.
      e.send(Base::SCI_SETMODEVENTMASK, static_cast<unsigned long>(h.mask));
      if (loadedAfterwards) {
        // As a document is loaded: the whole text in one insertion.
        const std::string text = phpLines(3000);
        e.sci.SendScintilla(Base::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.c_str());
      }
      e.styleAll();
      const quint64 before = e.lexer->linesLexed();
      e.send(Base::SCI_GOTOPOS, e.lineStart(10) + 2);
      e.sci.SendScintilla(Base::SCI_ADDTEXT, static_cast<unsigned long>(1), "x");
      e.styleAll();
      EXPECT_LE(e.lexer->linesLexed() - before, 2u);
      EXPECT_EQ(e.send(Base::SCI_GETENDSTYLED), e.send(Base::SCI_GETLENGTH));

      // A change that alters the state runs on until it settles again.
      e.send(Base::SCI_GOTOPOS, e.lineStart(20));
      e.sci.SendScintilla(Base::SCI_ADDTEXT, static_cast<unsigned long>(2), "/*");
      e.send(Base::SCI_GOTOPOS, e.send(Base::SCI_GETLINEENDPOSITION, 24));
      e.sci.SendScintilla(Base::SCI_ADDTEXT, static_cast<unsigned long>(2), "*/");
      const quint64 mid = e.lexer->linesLexed();
      e.styleAll();
      const quint64 lexed = e.lexer->linesLexed() - mid;
      EXPECT_GE(lexed, 5u);
      EXPECT_LE(lexed, 7u);
      // Taking the opener out again colours the lines back as code.
      e.send(Base::SCI_SETSEL, e.lineStart(20), e.lineStart(20) + 2);
      e.sci.SendScintilla(Base::SCI_REPLACESEL, static_cast<unsigned long>(0), "");
      e.styleAll();
      std::string text(size_t(e.send(Base::SCI_GETLENGTH)), '\0');
      e.sci.SendScintilla(Base::SCI_GETTEXT, static_cast<unsigned long>(text.size() + 1), text.data());
      EXPECT_EQ(compareWithCore(e, model, text), "");
    }
}

// Both editors share one model and one engine.
TEST(QsciLexer, ColourChangeReachesEveryEditorWithoutLexing) {
  TWebLexEngine engine;
  TWebLexStyleModel model(TWebLexClass::PhpCli, &engine);
  Editor a(model, phpLines(50));
  Editor b(model, phpLines(80));
  a.styleAll();
  b.styleAll();
  const quint64 lexedA = a.lexer->linesLexed(), lexedB = b.lexer->linesLexed();
  const int style = TWebLexQsciLexer::styleFor(whtPhpInMarkup, TWebLexAttrId::PhpVariable);
  // Changing an engine colour updates the style's foreground in every editor at once, and the
  // check afterwards shows that no line was lexed again.
  engine.Attr(TWebLexAttrId::PhpVariable).SetForeground(TWebLexColor::rgb(1, 2, 3));
  EXPECT_EQ(a.foreOf(style), bgr(QColor(1, 2, 3)));
  EXPECT_EQ(b.foreOf(style), bgr(QColor(1, 2, 3)));
  a.styleAll();
  b.styleAll();
  EXPECT_EQ(a.lexer->linesLexed(), lexedA);
  EXPECT_EQ(b.lexer->linesLexed(), lexedB);

  // An option change lexes again.
  model.highlighter().OptionsBase().SetUseEngineOptions(false);
  model.highlighter().OptionsBase().SetPhpVersion(spvPhp4);
  a.styleAll();
  // After a PHP version change, every line of editor a (50 lines) is lexed again.
  EXPECT_GE(a.lexer->linesLexed(), lexedA + 50);
  EXPECT_EQ(a.lexer->highlighter().OptionsBase().PhpVersion(), spvPhp4);
}

const char* const kPage =
    "<html><body>\n"
    "<p class=\"x\">Text</p>\n"
    "<style>\n"
    "p { color: red; margin: 0 }\n"
    "</style>\n"
    "<script>\n"
    "var a = 'b';\n"
    "</script>\n"
    "<?php echo $title; ?>\n"
    "</body></html>\n";

// With the active-highlighter switch on, the language at the caret keeps its colours and all other
// styles take the inactive foreground. Only colours change, so the lines-lexed count stays the
// same.
TEST(QsciLexer, DimmingRecoloursStylesWithoutLexing) {
  TWebLexEngine engine;
  engine.InactiveAttri().SetForeground(TWebLexColor::rgb(128, 128, 128));
  TWebLexStyleModel model(TWebLexClass::Html, &engine);
  model.setActiveHighlighterSwitch(true);
  Editor e(model, kPage);
  e.styleAll();
  const quint64 lexed = e.lexer->linesLexed();
  const quint32 grey = bgr(QColor(128, 128, 128));
  const int tagName = TWebLexQsciLexer::styleFor(whtMarkup, TWebLexAttrId::MLTagName);
  const int cssProp = TWebLexQsciLexer::styleFor(whtCss, TWebLexAttrId::CssProp);
  const int phpVar = TWebLexQsciLexer::styleFor(whtPhpInMarkup, TWebLexAttrId::PhpVariable);

  e.send(Base::SCI_GOTOPOS, e.lineStart(3) + 6);  // inside the style block
  e.paint();                                       // the caret move is reported on painting
  EXPECT_EQ(e.lexer->activeTypes(), HighlighterTypeBit(whtCss));
  EXPECT_EQ(e.foreOf(tagName), grey);
  EXPECT_EQ(e.foreOf(phpVar), grey);
  // The CSS property keeps its blue because CSS is the active language.
  EXPECT_EQ(e.foreOf(cssProp), bgr(QColor(0, 0, 255)));

  e.send(Base::SCI_GOTOPOS, e.lineStart(8) + 12);  // inside PHP
  e.paint();
  EXPECT_EQ(e.lexer->activeTypes(), whtPhpTypes);
  EXPECT_EQ(e.foreOf(cssProp), grey);
  EXPECT_NE(e.foreOf(phpVar), grey);
  e.styleAll();
  EXPECT_EQ(e.lexer->linesLexed(), lexed);

  model.setActiveHighlighterSwitch(false);
  // Turning the switch off makes every type active and brings the tag name back to blue.
  EXPECT_EQ(e.lexer->activeTypes(), whtAllTypes);
  EXPECT_EQ(e.foreOf(tagName), bgr(QColor(0, 0, 255)));
}

TEST(QsciLexer, DimmedPageScreenshot) {
  TWebLexEngine engine;
  engine.InactiveAttri().SetForeground(TWebLexColor::rgb(160, 160, 160));
  TWebLexStyleModel model(TWebLexClass::Html, &engine);
  model.setActiveHighlighterSwitch(true);
  Editor e(model, std::string("<?php $title = 'Page'; ?>\n") + kPage);
  e.send(Base::SCI_GOTOPOS, e.lineStart(4) + 6);
  const QImage shot = e.sci.grab().toImage();
  shot.save(QStringLiteral(KX_BINARY_DIR "/lexer-dimming.png"));
  // Colour (blue property names) shows only on the CSS line.
  auto hasBlue = [&](int line) {
    // Scans one line's rows of the screenshot, from the top y of its first position down through
    // one text height, looking for strongly blue pixels.
    const int top = int(e.send(Base::SCI_POINTYFROMPOSITION, 0, e.lineStart(line)));
    const int h = int(e.send(Base::SCI_TEXTHEIGHT, line));
    for (int y = top; y < top + h && y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
          return true;
      }
    return false;
  };
  EXPECT_TRUE(hasBlue(4));
  EXPECT_FALSE(hasBlue(2));
  EXPECT_FALSE(hasBlue(7));
}

TEST(QsciLexer, SearchesCountCharactersNotBytes) {
  TWebLexStyleModel model(TWebLexClass::Html);
  Editor e(model, "é€<div>😀</div>\n<p>\n</p>\n");
  TSynTokenMatched m;
  // Columns count UTF-16 units. With é and € at columns 1 and 2, "<div>" spans 3 to 7, and 😀 takes
  // two columns, so the closing name is at 12. In bytes, that name would start at 17.
  EXPECT_EQ(e.lexer->matchingTag({4, 1}, m), 2);
  EXPECT_EQ(m.CloseTokenPos, (TSynPoint{12, 1}));
  e.send(Base::SCI_GOTOPOS, e.lineStart(2) + 3);
  EXPECT_EQ(e.lexer->caretPoint(), (TSynPoint{4, 3}));
  TSynTokenMatched back;
  EXPECT_EQ(e.lexer->matchingTag(e.lexer->caretPoint(), back), -2);
  EXPECT_EQ(back.OpenTokenPos, (TSynPoint{2, 2}));
  EXPECT_EQ(e.lexer->highlighterTypesAtPoint({5, 1}), HighlighterTypeBit(whtMarkup));
}

}  // namespace
