/*
 * Checks the pure text builders behind the insert dialogs against exact expected strings. Each
 * builder takes a TDialogFields map of control names to values, plus for some an HTML version
 * index, table cells, list rows or a selection, and returns the markup it would insert. Most cases
 * go through expectAll, which compares each built text with its expected text and tags a failure
 * with the case name. Other tests check the sizes of the lookup lists the dialogs show, the
 * locale-dependent date and time wordings, and the prefix completion of combo boxes.
 */
#include "insert/combocompletion.h"
#include "insert/datetexts.h"
#include "insert/dialogtexts.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

// One named comparison. The builder runs while the initializer list is built, so built already
// holds the result and name only labels a failure.
struct BuildCase {
  const char* name;
  QString built;
  QString expected;
};

// EXPECT_EQ rather than ASSERT keeps going after a mismatch, so every failing case of one list is
// reported in the same run, each with its name.
void expectAll(std::initializer_list<BuildCase> cases) {
  for (const BuildCase& c : cases) EXPECT_EQ(c.built, c.expected) << c.name;
}

}  // namespace

// Shared attribute rules. Empty fields write no attribute. An address is the scheme combo's text
// followed by the edit's text, and a scheme alone still writes href. Values are neither trimmed
// nor escaped. With chk_escape set, every double quote of the result gets a backslash. The common
// attributes follow a tag's own ones in a fixed order (target, style, class, name, id, lang,
// accesskey, tabindex, dir, title), whatever order the fields were set in.
TEST(DialogTextsTest, AttributeRule) {
  expectAll({
      {"every field empty", HyperlinkText({}), "<a></a>"},
      {"selected text as description", HyperlinkText({{"edt_description", "a link"}}), "<a>a link</a>"},
      {"scheme and address make one href",
       HyperlinkText({{"cb_url", "http://"}, {"edt_url", "example.org"}, {"cb_target", "_blank"}}),
       "<a href=\"http://example.org\" target=\"_blank\"></a>"},
      {"a scheme alone still writes href", HyperlinkText({{"cb_url", "mailto:"}}), "<a href=\"mailto:\"></a>"},
      {"common tail in its order after the own attributes",
       HyperlinkText({{"edt_title", "t"}, {"edt_dir", "RTL"}, {"edt_tab", "2"}, {"edt_accesskey", "k"},
                      {"edt_language", "en"}, {"edt_id", "i"}, {"edt_name", "n"}, {"edt_class", "c"},
                      {"edt_style", "s"}, {"cb_target", "_top"}}),
       "<a target=\"_top\" style=\"s\" class=\"c\" name=\"n\" id=\"i\" lang=\"en\" accesskey=\"k\" tabindex=\"2\" "
       "dir=\"RTL\" title=\"t\"></a>"},
      {"values are written as typed, blanks and markup included",
       HyperlinkText({{"edt_url", " a\"<b> "}}), "<a href=\" a\"<b> \"></a>"},
      {"escape option: a backslash before every double quote",
       HyperlinkText({{"edt_url", "x.php"}, {"edt_description", "say \"hi\""}, {"chk_escape", true}}),
       "<a href=\\\"x.php\\\">say \\\"hi\\\"</a>"},
      {"hidden field with nothing filled", FormControlText("Tdlg_form_hidden", {}), "<input type=\"hidden\" />"},
      {"hidden field escaped", FormControlText("Tdlg_form_hidden", {{"edt_value", "v"}, {"chk_escape", true}}),
       "<input type=\\\"hidden\\\" value=\\\"v\\\" />"},
  });
  // TrimBlanks drops the tab, the control character, the space and the CR LF at both ends.
  // TrimBlanksRight only drops the trailing blanks, so the three leading spaces stay.
  EXPECT_EQ(TrimBlanks(u"\t\x01 <a \r\n"), "<a");
  EXPECT_EQ(TrimBlanksRight(u"   <body  "), "   <body");
}

// The second argument selects the HTML version. By the case names, 1 is HTML 4.01 Transitional and
// 2 is Frameset, both ending the tag with '>'. 3 is XHTML 1.0 Strict and ends with ' />', and 4
// also ends with ' />'. src is written even when empty, and usemap gets a '#' before the map name.
// Attributes follow the builder's fixed order, not the order of the fields.
TEST(DialogTextsTest, ImageClosesByHtmlVersion) {
  expectAll({
      {"empty URL under HTML 4.01 Transitional", ImageText({}, 1), "<img src=\"\">"},
      {"empty URL under XHTML 1.0 Strict", ImageText({}, 3), "<img src=\"\" />"},
      {"HTML 4.01 Frameset", ImageText({}, 2), "<img src=\"\">"},
      {"attribute order and usemap with #",
       ImageText({{"edt_url", "a.gif"},
                  {"edt_mapname", "m"},
                  {"cb_align", "left"},
                  {"edt_vspace", "3"},
                  {"edt_hspace", "4"},
                  {"edt_height", "20"},
                  {"edt_width", "10"},
                  {"edt_alternativetext", "alt"},
                  {"edt_border", "0"},
                  {"edt_class", "c"}},
                 4),
       "<img src=\"a.gif\" border=\"0\" alt=\"alt\" width=\"10\" height=\"20\" hspace=\"4\" vspace=\"3\" "
       "align=\"left\" usemap=\"#m\" class=\"c\" />"},
      {"escaped, the empty src included", ImageText({{"chk_escape", true}}, 1), "<img src=\\\"\\\">"},
  });
}

// TableText takes the cells as rows of columns, so {{""}, {""}} is two rows of one empty cell
// each, giving two tr blocks with a tab-indented td. Width gets '%' when chk_widthpercent is set,
// while chk_heightpercent with no height writes nothing. ListText writes ol unless OptionsUL is
// set and keeps empty rows as empty li; the ul case drops the start value and the sComboBox1 text.
// LayerText writes only filled style parts, in the order position, top, left, width, height,
// z-index. It always writes id and escapes the selection too.
TEST(DialogTextsTest, TableListAndLayer) {
  expectAll({
      {"exact 2x1 table", TableText({}, {{""}, {""}}),
       "<table>\n<tr>\n\t<td></td>\n</tr>\n<tr>\n\t<td></td>\n</tr>\n</table>"},
      {"width in percent, alignment, border colour",
       TableText({{"edt_width", "80"}, {"chk_widthpercent", true}, {"cb_align", "center"},
                  {"edt_bordercolor", "#FF0000"}, {"chk_heightpercent", true}},
                 {{"a", "b"}}),
       "<table align=\"center\" width=\"80%\" bordercolor=\"#FF0000\">\n<tr>\n\t<td>a</td>\n\t<td>b</td>\n</tr>\n"
       "</table>"},
      {"cell quotes escaped too", TableText({{"chk_escape", true}}, {{"\"q\""}}),
       "<table>\n<tr>\n\t<td>\\\"q\\\"</td>\n</tr>\n</table>"},
      {"ol with its start value", ListText({{"PlusEdit971", "1"}, {"sComboBox2", "disc"}}, {"one", "two"}),
       "<ol start=\"1\">\n\t<li>one</li>\n\t<li>two</li>\n</ol>\n"},
      {"ul with its own attributes, empty rows kept",
       ListText({{"OptionsUL", true}, {"sComboBox1", "a"}, {"PlusEdit971", "1"}, {"sComboBox2", "square"},
                 {"URL", "dot.gif"}},
                {"", "x"}),
       "<ul type=\"square\" imagesrc=\"dot.gif\">\n\t<li></li>\n\t<li>x</li>\n</ul>\n"},
      {"layer style order",
       LayerText({{"edt_id", "box"}, {"cb_position", "absolute"}, {"edt_index", "3"}, {"edt_height", "5"},
                  {"edt_width", "100px"}, {"edt_left", "2"}, {"edt_top", "1"}},
                 "sel"),
       "<div id=\"box\" style=\"position: absolute; top:1; left:2; width:100px; height:5; z-index:3;\">sel</div>"},
      {"layer with only a width", LayerText({{"edt_id", "b"}, {"cb_position", "absolute"}, {"edt_width", "9px"}}, "t"),
       "<div id=\"b\" style=\"position: absolute; width:9px;\">t</div>"},
      {"layer: empty id still written", LayerText({{"cb_position", "fixed"}}, ""),
       "<div id=\"\" style=\"position: fixed;\"></div>"},
      {"layer escaped, the selection too",
       LayerText({{"cb_position", "static"}, {"chk_escape", true}}, "<i class=\"x\">"),
       "<div id=\\\"\\\" style=\\\"position: static;\\\"><i class=\\\"x\\\"></div>"},
  });
}

TEST(DialogTextsTest, PageSkeleton) {
  // Initial values of the page dialog. The first document type is HTML 4.01, and no rollover box
  // is checked, so the first skeleton has no style block even though edt_rollover holds a colour.
  const TDialogFields initial{{"cb_documenttype", DocumentTypes().first()},
                              {"edt_documenttitle", "Untitled"},
                              {"edt_background", "#FFFFFF"},
                              {"edt_text", "#000000"},
                              {"edt_link", "#0000FF"},
                              {"edt_vlink", "#800080"},
                              {"edt_alink", "#FF0000"},
                              {"edt_rollover", "#000080"}};
  const QString title = "Kestrix 2007 Professional";
  EXPECT_EQ(PageSkeletonText(initial, title),
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n\n"
            "<html>\n\n"
            "   <head> \n"
            "      <title>Untitled</title>\n"
            "      <meta http-equiv=\"generator\" content=\"Kestrix 2007 Professional\" />\n"
            "   </head>\n\n"
            "   <body bgcolor=\"#FFFFFF\" text=\"#000000\" link=\"#0000FF\" vlink=\"#800080\" alink=\"#FF0000\">\n\n\n"
            "   </body>\n"
            "</html>");

  // There are 21 document types. Entry 11 holds the public id and the DTD address joined by '" "',
  // which lets the DOCTYPE line quote both. Entries 6 and 4 hold the same text.
  ASSERT_EQ(DocumentTypes().size(), 21);
  EXPECT_EQ(DocumentTypes()[11],
            "-//W3C//DTD XHTML 1.0 Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd");
  EXPECT_EQ(DocumentTypes()[6], DocumentTypes()[4]);

  // Blank colours write no body attribute. The server field adds a language line before <html>. In
  // the head, keywords come before the generator meta, followed by base target, the stylesheet
  // link and the rollover style. A checked rollover with an empty colour still writes the A:hover
  // rule with nothing after 'color:'. The watermark box writes bgproperties="fixed", and filled
  // margins follow it.
  TDialogFields f = initial;
  for (const char* color : {"edt_background", "edt_text", "edt_link", "edt_vlink", "edt_alink"}) f.set(color, "");
  f.set("cb_documenttype", DocumentTypes()[11]);
  f.set("edt_frametarget", "_blank");
  f.set("edt_server", "PHP");
  f.set("edt_MetaKeywords", "k");
  f.set("edt_EksStyleEdit", "s.css");
  f.set("chk_rollover", true);
  f.set("edt_rollover", "");
  f.set("edt_backgroundpicture", "bg.gif");  // not written while its box is unchecked
  f.set("chk_watermark", true);
  f.set("edt_MarginTop", "0");
  f.set("edt_MarginHeight", "2");
  EXPECT_EQ(PageSkeletonText(f, title),
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n\n"
            "<%@ language=PHP%>\n"
            "<html>\n\n"
            "   <head> \n"
            "      <title>Untitled</title>\n"
            "      <meta name=\"keywords\" content=\"k\" />\n"
            "      <meta http-equiv=\"generator\" content=\"Kestrix 2007 Professional\" />\n"
            "      <base target=\"_blank\" />\n\n"
            "      <link rel=\"stylesheet\" href=\"s.css\" type=\"text/css\" />\n\n"
            "      <style>A:hover {color: ;}</style>\n\n"
            "   </head>\n\n"
            "   <body bgproperties=\"fixed\" topmargin=\"0\" marginheight=\"2\">\n\n\n"
            "   </body>\n"
            "</html>");

  // The background picture is written only while chk_backgroundpicture is set, whatever its edit
  // holds. With every body field empty, the tag is a bare <body>.
  f.set("chk_watermark", false);
  f.set("edt_MarginTop", "");
  f.set("edt_MarginHeight", "");
  f.set("chk_backgroundpicture", true);
  EXPECT_TRUE(PageSkeletonText(f, title).contains("\n   <body background=\"bg.gif\">\n"));
  f.set("chk_backgroundpicture", false);
  EXPECT_TRUE(PageSkeletonText(f, title).contains("\n   <body>\n"));
}

// Each form control is chosen by its dialog's class name, and the builder fixes the attribute
// order. Password writes align, then maxlength, then readonly. A check box checked through
// rb_checked writes checked after value. The button type follows the checked radio button:
// chk_submit gives submit and chk_button gives button. A drop-down row is a choice and a value,
// and an empty value writes a bare option. With no rows the select is empty, and escaping reaches
// the option lines too.
TEST(DialogTextsTest, FormControls) {
  expectAll({
      {"form container at its initial values",
       FormControlText("Tdlg_form_form", {{"cb_method", "GET"}, {"cb_type", "text/plain"}}),
       "<form method=\"GET\" enctype=\"text/plain\">\n\n</form>"},
      {"text field with a name", FormControlText("Tdlg_form_text", {{"edt_name", "user"}}),
       "<input type=\"text\" name=\"user\" />"},
      {"password: readonly after maxlength",
       FormControlText("Tdlg_form_password", {{"edt_length", "8"}, {"chk_readonly", true}, {"cb_alignment", "LEFT"}}),
       "<input type=\"password\" align=\"LEFT\" maxlength=\"8\" readonly=\"readonly\" />"},
      {"radio checked, then the style",
       FormControlText("Tdlg_form_radiobutton", {{"chk_checked", true}, {"edt_style", "x"}}),
       "<input type=\"radio\" checked=\"checked\" style=\"x\" />"},
      {"check box checked by its radio button",
       FormControlText("Tdlg_form_checkbox", {{"rb_checked", true}, {"edt_value", "1"}}),
       "<input type=\"checkbox\" value=\"1\" checked=\"checked\" />"},
      {"text box with contents and the initial wrap",
       FormControlText("Tdlg_form_textbox", {{"cb_wrap", "OFF"}, {"memo_contents", "a\nb"}}),
       "<textarea wrap=\"OFF\">a\nb</textarea>"},
      {"button type by the radio button",
       FormControlText("Tdlg_form_button", {{"chk_submit", true}, {"edt_value", "Go"}, {"edt_url", "go.gif"}}),
       "<input type=\"submit\" value=\"Go\" src=\"go.gif\" />"},
      {"push button by default", FormControlText("Tdlg_form_button", {{"chk_button", true}}),
       "<input type=\"button\" />"},
      {"image button", FormControlText("Tdlg_form_image", {{"edt_url", "i.gif"}, {"edt_height", "5"}}),
       "<input type=\"image\" src=\"i.gif\" height=\"5\" />"},
      {"file field at its initial values", FormControlText("Tdlg_form_file", {{"edt_size", "20"}}),
       "<input type=\"file\" size=\"20\" />"},
      {"drop-down: a value row and a choice-only row",
       DropDownText({{"edt_size", "1"}}, {{"First", "1"}, {"Second", ""}}),
       "<select size=\"1\">\n\t<option value=\"1\">First</option>\n\t<option>Second</option>\n</select>"},
      {"drop-down without rows, disabled", DropDownText({{"edt_size", "1"}, {"chk_disabled", true}}, {}),
       "<select size=\"1\" disabled=\"disabled\">\n</select>"},
      {"drop-down escaped, option lines too", DropDownText({{"chk_escape", true}}, {{"a", "b"}}),
       "<select>\n\t<option value=\\\"b\\\">a</option>\n</select>"},
  });
}

// FontEditorText puts memo_text in the tag chosen in cbOutput, then in each checked style tag,
// each later one outside the earlier. For <font> the attributes go size, color, style, title,
// point-size. For <p> they become a style attribute, written even when empty, with font-family
// before font-size before the style edit's text. Small caps, vertical position and letter spacing
// go into an outer span. Condensed makes Edit1's spacing negative (2 gives -2pt), Expanded keeps
// it positive, and Normal writes nothing, so with nothing else there is no span.
TEST(DialogTextsTest, FontEditorFlashEmbedMetaWindowOpen) {
  // FlashText names the movie in a param taken from edt_url. Under index 1 the param ends with
  // '>', and under index 4 it ends with ' />'. MetaText writes both attributes even when empty.
  // WindowOpenText turns the blank of the window name into '_' and starts the features with
  // toolbar even with no box checked. It adds the checked boxes in a fixed order and ends with
  // height from sEdit2 and width from sEdit1, so 300 and 100 give height=100,width=300.
  expectAll({
      {"wrappers nest, the last applied outermost",
       FontEditorText({{"cbOutput", "<font>"}, {"edt_font", "Arial"}, {"chk_bold", true}, {"chk_code", true},
                       {"memo_text", "x"}}),
       "<code><b><font face=\"Arial\">x</font></b></code>"},
      {"font attributes in order, point-size last",
       FontEditorText({{"cbOutput", "<font>"}, {"edt_pointsize", "9"}, {"edt_style", "s"}, {"edt_colorvalue", "#1"},
                       {"size", "+1"}, {"edt_title", "t"}}),
       "<font size=\"+1\" color=\"#1\" style=\"s\" title=\"t\" point-size=\"9\"></font>"},
      {"<p> with nothing filled", FontEditorText({{"cbOutput", "<p>"}, {"memo_text", "x"}}), "<p style=\"\">x</p>"},
      {"<p> with a colour and a class",
       FontEditorText({{"cbOutput", "<p>"}, {"edt_colorvalue", "#FF0000"}, {"edt_class", "c"}, {"memo_text", "x"}}),
       "<p style=\"color:#FF0000;\" class=\"c\">x</p>"},
      {"<p> style parts in order",
       FontEditorText({{"cbOutput", "<p>"}, {"edt_style", "margin:0"}, {"size", "2"}, {"edt_font", "F"}}),
       "<p style=\"font-family:F; font-size:2; margin:0\"></p>"},
      {"span: small caps and condensed spacing",
       FontEditorText({{"cbOutput", "<font>"}, {"chk_smallcaps", true}, {"ComboBox2", "Condensed"}, {"Edit1", "2"},
                       {"memo_text", "x"}}),
       "<span style=\"font-variant: small-caps; letter-spacing: -2pt;\"><font>x</font></span>"},
      {"span: position, expanded; normal spacing writes nothing",
       FontEditorText({{"cbOutput", "<font>"}, {"ComboBox1", "super"}, {"ComboBox2", "Expanded"}, {"Edit1", "3"}}),
       "<span style=\"vertical-align:super; letter-spacing: 3pt;\"><font></font></span>"},
      {"normal spacing alone: no span",
       FontEditorText({{"cbOutput", "<font>"}, {"ComboBox2", "Normal"}, {"Edit1", "3"}}), "<font></font>"},
      {"Flash under HTML 4.01", FlashText({{"edt_url", "m.swf"}, {"edt_name", "m.swf"}}, 1),
       "<object type=\"application/x-shockwave-flash\" data=\"m.swf\">\n<param name=\"movie\" value=\"m.swf\">\n"
       "</object>"},
      {"Flash under XHTML", FlashText({{"edt_width", "5"}}, 4),
       "<object type=\"application/x-shockwave-flash\" width=\"5\">\n<param name=\"movie\" />\n</object>"},
      {"embed with only Hidden", EmbedText({{"chk_hidden", true}}), "<embed hidden=\"true\"></embed>"},
      {"embed: style and class last", EmbedText({{"edt_class", "c"}, {"edt_style", "s"}, {"edt_title", "t"}}),
       "<embed title=\"t\" style=\"s\" class=\"c\"></embed>"},
      {"meta", MetaText({{"edt_metatype", "Refresh"}, {"Content", "5"}}),
       "<meta http-equiv=\"Refresh\" content=\"5\" />"},
      {"meta with both parts empty", MetaText({}), "<meta http-equiv=\"\" content=\"\" />"},
      {"window.open: blank in the name, no options",
       WindowOpenText({{"Edit1", "http://x"}, {"Edit2", "my win"}, {"sEdit1", "200"}, {"sEdit2", "200"}}),
       "window.open(\"http://x\", \"my_win\",\"toolbar,height=200,width=200\")"},
      {"window.open: features in order",
       WindowOpenText({{"CheckBox8", true}, {"CheckBox7", true}, {"CheckBox3", true}, {"CheckBox2", true},
                       {"sEdit1", "300"}, {"sEdit2", "100"}}),
       "window.open(\"\", \"\",\"toolbar,menubar,status,location,copyhistory,height=100,width=300\")"},
      {"server variable", ServerVariableText("PHP_SELF"), "$_SERVER[\"PHP_SELF\"]"},
  });
  // Sizes of the lookup lists the dialogs show; adding or dropping an entry fails here.
  EXPECT_EQ(ServerVariableRows().size(), 34);
  EXPECT_EQ(AccessKeys().size(), 40);
}

TEST(DialogTextsTest, SpecialCharacters) {
  // Each row pairs an entity with its character and a description. find returns an empty row for
  // an entity that is not listed, so a lost entry shows as a mismatch rather than a crash.
  // Descriptions are compared exactly as stored.
  const QList<TSpecialCharacter>& rows = SpecialCharacters();
  ASSERT_EQ(rows.size(), 70);
  const auto find = [&](const QString& entity) {
    for (const TSpecialCharacter& row : rows)
      if (row.entity == entity) return row;
    return TSpecialCharacter{};
  };
  EXPECT_EQ(find("&AElig;").character, QString::fromUtf8("Æ"));
  EXPECT_EQ(find("&atilde;").character, QString::fromUtf8("ã"));
  EXPECT_EQ(find("&nbsp;").character, " ");
  EXPECT_EQ(find("&euro;").character, QString::fromUtf8("€"));
  EXPECT_EQ(find("&Egrave;").description, "Capital E grave accent");
  EXPECT_EQ(find("&oslash;").description, "Small o slash");
  EXPECT_EQ(find("&Aacute;").description, "Captial A acute accent");
  EXPECT_EQ(find("&yuml;").description, "Small y umlaut");

  // Shown in the locale's order of the characters, whatever that is here.
  const QList<TSpecialCharacter> sorted = SpecialCharactersByCharacter();
  ASSERT_EQ(sorted.size(), 70);
  // Comparing neighbours is enough to prove the whole list ordered. The locale is the test
  // machine's, so the check holds for whatever order localeAwareCompare gives there.
  for (qsizetype i = 1; i < sorted.size(); ++i)
    EXPECT_LE(QString::localeAwareCompare(sorted[i - 1].character, sorted[i].character), 0) << i;
}

// With escaping, the import writes a link tag. The @import and @media rules list the checked media
// types print before screen, whatever order they were set in, and chk_all writes all.
// ClassSelector joins element and name with '#' for an id and '.' otherwise, and returns empty
// without an element. PseudoSelector returns empty without a pseudo-class and leaves out '.name'
// when the name is empty. The rule builders put the third argument, here a '|' marker, between the
// braces; the child and sibling rules indent it by two spaces.
TEST(DialogTextsTest, StyleSheets) {
  expectAll({
      {"import escaped", CssImportText({{"edt_url", "a.css"}, {"chk_escape", true}}),
       "<link href=\\\"a.css\\\" rel=\\\"stylesheet\\\" type=\\\"text/css\\\" />"},
      {"import rule, no type", CssImportRuleText({{"edt_url", "a.css"}}), "@import url(\"a.css\");"},
      {"import rule, all", CssImportRuleText({{"edt_url", "a.css"}, {"chk_all", true}}),
       "@import url(\"a.css\") all;"},
      {"import rule, print and screen",
       CssImportRuleText({{"edt_url", "a.css"}, {"chk_screen", true}, {"chk_print", true}}),
       "@import url(\"a.css\") print, screen;"},
      {"media rule, no type", CssMediaRuleText({}), "@media{\n\n}"},
      {"media rule, print and screen", CssMediaRuleText({{"chk_screen", true}, {"chk_print", true}}),
       "@media print, screen{\n\n}"},
      {"class selector with Id", ClassSelector("p", "intro", true), "p#intro"},
      {"class selector", ClassSelector("p", "intro", false), "p.intro"},
      {"class selector without element", ClassSelector("", "intro", false), ""},
      {"pseudo-class after a class", PseudoSelector("a", "nav", ":hover", false), "a.nav:hover"},
      {"pseudo-class without a name", PseudoSelector("a", "", ":hover", true), "a:hover"},
      {"pseudo-class missing", PseudoSelector("a", "nav", "", false), ""},
      {"child rule", ChildRuleText("ul", "li", "|"), "ul > li {\n  |\n}"},
      {"sibling rule", SiblingRuleText("h1", "p", "|"), "h1 + p {\n  |\n}"},
      {"pseudo rule", PseudoRuleText("a:hover", "|"), "a:hover {\n|\n}"},
  });
  // SelectorRuleWrap gives the halves placed around the cursor. The open half ends with the
  // kIndentMark character rather than literal spaces.
  const TWrapTexts rule = SelectorRuleWrap("p");
  EXPECT_EQ(rule.open, QString("p {\n") + QChar(kIndentMark));
  EXPECT_EQ(rule.close, "\n}");
  EXPECT_EQ(CssElements().size(), 44);
  EXPECT_EQ(CssPseudoClasses().size(), 10);
  // Each channel becomes two upper-case hex digits: 255, 128, 0 gives FF, 80, 00.
  EXPECT_EQ(PickerColorText(255, 128, 0), "#FF8000");
  EXPECT_EQ(PickerColorText(0, 0, 0), "#000000");
}

TEST(DialogTextsTest, DateAndTimeWordings) {
  // A fixed day and times make every wording exact. The German and US English locales give time
  // formats without and with an AM/PM marker.
  const QDate day(2007, 3, 3);
  const QDateTime nineFive(day, QTime(9, 5, 7));
  const QDateTime noon(day, QTime(12, 0, 0));
  const QDateTime one(day, QTime(13, 0, 0));
  const QDateTime almostNoon(day, QTime(11, 59, 0));
  const QLocale german(QLocale::German, QLocale::Germany);
  const QLocale american(QLocale::English, QLocale::UnitedStates);

  // Each case is named after the row of the date and time list it fills. TimeAmPmText appends AM
  // before 12 and PM from 12 to a long time format that has no marker, keeping its 24-hour digits,
  // so 13:00 under German becomes 13:00:00 PM. Under US English the format already has the marker
  // and is used as it stands.
  expectAll({
      {"row 0", DayMonthYearText(nineFive, german), QString::fromUtf8("3 März 2007")},
      {"row 1", WeekdayDayMonthYearText(nineFive, american), "Saturday, 3 March 2007"},
      {"row 2", MonthYearText(nineFive, american), "March 2007"},
      {"row 3", DateShortText(nineFive, german), "03.03.07"},
      {"row 5 at 09:05", TimeHourMinuteText(nineFive, american), "09:05"},
      {"row 7 at 09:05", DateHourMinuteText(nineFive, german), "03.03.07 09:05"},
      {"row 6", DateTimeText(one, german), "03.03.07 13:00:00"},
      // AM/PM added where the format has none...
      {"row 4 at 09:05", TimeAmPmText(nineFive, german), "09:05:07 AM"},
      {"row 4 at 11:59", TimeAmPmText(almostNoon, german), "11:59:00 AM"},
      {"row 4 at 12:00", TimeAmPmText(noon, german), "12:00:00 PM"},
      {"row 4 at 13:00", TimeAmPmText(one, german), "13:00:00 PM"},
      // ...and not again where it has one.
      {"row 4 at 13:00, format with AM/PM", TimeAmPmText(one, american), "1:00:00 PM"},
      {"row 4 at 12:00, format with AM/PM", TimeAmPmText(noon, american), "12:00:00 PM"},
      {"row 4 at 09:05, format with AM/PM", TimeAmPmText(nineFive, american), "9:05:07 AM"},
  });
  // The long time format for the US locale holds no 't', so the cases above expect no time-zone
  // text after AM or PM.
  EXPECT_FALSE(LongTimeFormat(american).contains(u't'));
  // DateTimeRowTexts builds all kDateTimeRows rows at once. Rows 5 and 7 must match the single
  // builders, here at noon.
  const QStringList rows = DateTimeRowTexts(noon, german);
  ASSERT_EQ(rows.size(), kDateTimeRows);
  EXPECT_EQ(rows[5], "12:00");
  EXPECT_EQ(rows[7], "03.03.07 12:00");
}

TEST(DialogTextsTest, ComboCompletion) {
  // FindComboCompletion takes the first item in list order that starts with the typed text without
  // regard to case. It returns that item's index and the rest of its text. Typed "l" picks LEFT
  // over left-most, and an exact match completes with nothing. Text shorter than minLength, empty
  // text or an empty item list gives no completion.
  const QStringList items{"LEFT", "RIGHT", "left-most"};
  struct Case {
    const char* typed;
    int minLength;
    int item;  // -1: no completion
    const char* completeWith;
  };
  const Case cases[] = {
      {"l", 0, 0, "EFT"},  {"le", 0, 0, "FT"},   {"r", 0, 1, "IGHT"},    {"LEFT", 0, 0, ""},
      {"left-", 0, 2, "most"}, {"x", 0, -1, ""}, {"leX", 0, -1, ""},     {"l", 2, -1, ""},
      {"le", 2, 0, "FT"},  {"", 0, -1, ""},
  };
  for (const Case& c : cases) {
    // completeWith keeps the item's own case: typed "le" against LEFT gives "FT".
    const std::optional<TComboCompletion> found = FindComboCompletion(QString(c.typed), items, c.minLength);
    if (c.item < 0) {
      EXPECT_FALSE(found) << c.typed;
      continue;
    }
    ASSERT_TRUE(found) << c.typed;
    EXPECT_EQ(found->item, c.item) << c.typed;
    EXPECT_EQ(found->completeWith, c.completeWith) << c.typed;
  }
  EXPECT_FALSE(FindComboCompletion(u"l", {}, 0));
}
