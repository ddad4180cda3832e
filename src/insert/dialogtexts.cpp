/*
 * Builds the HTML, CSS and script snippets that the insert dialogs place into a page, and holds
 * the fixed lists those dialogs offer. Each builder reads the dialog's controls by name through
 * TDialogFields and turns a table of TAttributeField rows into attribute text with AttributeText.
 * Most builders finish with ApplyEscapeOption, so the chk_escape box can quote-escape the result.
 * Attribute tables are the element's own rows followed by CommonAttributes through withTail, so
 * the shared attributes come last. When a value needs preparing first, such as a joined URL, a
 * percent size or a '#' map name, the builder copies the fields and sets that value under an extra
 * name for a table row to read. The lists are function-local statics built on their first call.
 */
#include "insert/dialogtexts.h"

#include <algorithm>

namespace kx {

namespace {

using Attrs = QList<TAttributeField>;

// The line break used between the lines of multi-line output such as table rows, list items and
// the page skeleton.
constexpr char16_t kLb = u'\n';

// Makes a checkbox row: the attribute name stays empty and the fixed text is written verbatim when
// the control is checked, e.g. flag("chk_readonly", "readonly=\"readonly\"") adds that text only
// if the box is ticked.
TAttributeField flag(const QString& control, const QString& fixed) { return {{}, control, fixed}; }

// Appends the shared attributes after the element's own, so in the output an element's specific
// attributes always come before style, class, id and the rest.
Attrs withTail(Attrs own) {
  own += CommonAttributes();
  return own;
}

// Treats the space and every control character below it as a blank, so tabs and line breaks are
// trimmed as well as spaces.
bool isTrimmed(QChar c) { return c.unicode() <= 0x20; }

}  // namespace

// Fills the field store from name/value pairs, in the order they are listed, by inserting each
// pair just as set does.
TDialogFields::TDialogFields(std::initializer_list<std::pair<QString, QVariant>> values) {
  for (const auto& [name, value] : values) m_values.insert(name, value);
}

// Returns the same object so that calls can be chained.
TDialogFields& TDialogFields::set(const QString& name, const QVariant& value) {
  m_values.insert(name, value);
  return *this;
}

// Built once and shared; withTail copies it onto each element's own list. Every row reads a text
// control, and none is a checkbox flag.
const QList<TAttributeField>& CommonAttributes() {
  static const Attrs tail{
      {"style", "edt_style", {}},   {"class", "edt_class", {}},         {"name", "edt_name", {}},
      {"id", "edt_id", {}},         {"lang", "edt_language", {}},       {"accesskey", "edt_accesskey", {}},
      {"tabindex", "edt_tab", {}},  {"dir", "edt_dir", {}},             {"title", "edt_title", {}},
  };
  return tail;
}

// Walks the rows in order. A row with fixed text is a checkbox and writes that text when checked.
// Any other row writes name="value" when its control's text is not empty. Each piece ends in a
// blank, e.g. an edt_id of "top" gives `id="top" `, and an empty edt_id gives nothing. Callers
// trim the trailing blank themselves.
QString AttributeText(const TDialogFields& fields, const QList<TAttributeField>& attributes) {
  QString text;
  for (const TAttributeField& a : attributes) {
    if (!a.fixed.isEmpty()) {
      // The checkbox row writes only its fixed text; its attribute name is never used.
      if (fields.checked(a.control)) text += a.fixed + u' ';
      continue;
    }
    const QString value = fields.text(a.control);
    if (!value.isEmpty()) text += a.attribute + QStringLiteral("=\"") + value + QStringLiteral("\" ");
  }
  return text;
}

// Trims blanks from both ends by moving two indices inward, e.g. "  <a id=\"x\" " becomes "<a
// id=\"x\"". An all-blank or empty input gives an empty string, because begin stops when it meets
// end.
QString TrimBlanks(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isTrimmed(text[begin])) ++begin;
  while (end > begin && isTrimmed(text[end - 1])) --end;
  return text.mid(begin, end - begin).toString();
}

// Trims only the right end, so leading indentation such as the body tag's three spaces stays.
QString TrimBlanksRight(QStringView text) {
  qsizetype end = text.size();
  while (end > 0 && isTrimmed(text[end - 1])) --end;
  return text.left(end).toString();
}

// Puts a backslash before every double quote, e.g. a="b" becomes a=\"b\", so the snippet can sit
// inside a quoted string. Other characters are left as they are.
QString EscapeQuotes(QStringView text) {
  QString escaped = text.toString();
  escaped.replace(u'"', QStringLiteral("\\\""));
  return escaped;
}

// Escapes only when the dialog's chk_escape box is checked, and otherwise returns the text
// unchanged.
QString ApplyEscapeOption(const TDialogFields& fields, const QString& text) {
  return fields.checked(QStringLiteral("chk_escape")) ? EscapeQuotes(text) : text;
}

// Indices 0 to 2 close an empty element with ">". Any other index, negative ones included, gives "
// />", e.g. -1 or 5 gives " />".
QString VersionClosing(int htmlVersionIndex) {
  return htmlVersionIndex >= 0 && htmlVersionIndex <= 2 ? QStringLiteral(">") : QStringLiteral(" />");
}

// Joins the opening and the attributes and trims them, so the trailing blank from AttributeText
// (or from an opening like "<form " when there are no attributes) goes away before the closing is
// added. For example, "<a " plus nothing plus ">x</a>" gives "<a>x</a>". The escape option then
// applies to the whole element.
QString ElementText(const TDialogFields& fields, const QString& opening, const QList<TAttributeField>& attributes,
                    const QString& closing) {
  return ApplyEscapeOption(fields, TrimBlanks(opening + AttributeText(fields, attributes)) + closing);
}

const QStringList& AccessKeys() {
  // Letters a through v, then x, y and z, then six accented letters, then the digits 1 to 9, in
  // that order.
  static const QStringList keys = [] {
    QStringList list;
    for (char16_t c = u'a'; c <= u'v'; ++c) list << QString(QChar(c));
    list << "x" << "y" << "z";
    list << QStringLiteral("æ") << QStringLiteral("ø") << QStringLiteral("å") << QStringLiteral("ä")
         << QStringLiteral("ü") << QStringLiteral("ö");
    for (char16_t c = u'1'; c <= u'9'; ++c) list << QString(QChar(c));
    return list;
  }();
  return keys;
}

const QStringList& UrlSchemes() {
  // The first entry is empty, so choosing it leaves the typed URL without a scheme when
  // HyperlinkText joins the two.
  static const QStringList schemes{"",        "http://", "file://", "ftp://", "gopher://",
                                   "https://", "news:",   "telnet:", "wais:",  "mailto:"};
  return schemes;
}

const QStringList& LinkTargets() {
  static const QStringList targets{"_self", "_top", "_blank", "_parent"};
  return targets;
}

const QStringList& ImageAlignments() {
  static const QStringList alignments{"left",   "right",    "top",    "texttop",   "middle",
                                      "absmiddle", "baseline", "bottom", "absbottom", "center"};
  return alignments;
}

const QStringList& UpperCaseAlignments() {
  // Same order as ImageAlignments, with each entry in capitals, so one index picks the matching
  // word in either list.
  static const QStringList alignments = [] {
    QStringList list;
    for (const QString& a : ImageAlignments()) list << a.toUpper();
    return list;
  }();
  return alignments;
}

// --- hyperlink, image, table, list, layer ---------------------------------

QString HyperlinkText(const TDialogFields& fields) {
  const QString href = fields.text("cb_url") + fields.text("edt_url");
  TDialogFields all = fields;
  // Stores the joined URL under the extra name "href", which the first table row reads like a
  // control. If both parts are empty, no href attribute is written.
  all.set(QStringLiteral("href"), href);
  return ElementText(all, QStringLiteral("<a "), withTail({{"href", "href", {}}, {"target", "cb_target", {}}}),
                     u'>' + fields.text("edt_description") + QStringLiteral("</a>"));
}

QString ImageText(const TDialogFields& fields, int htmlVersionIndex) {
  TDialogFields all = fields;
  // Sets "usemap" to "#name" only when a map name is given; otherwise no value exists under that
  // name, so the usemap row writes nothing.
  if (const QString map = fields.text("edt_mapname"); !map.isEmpty()) all.set("usemap", u'#' + map);
  // The src attribute is part of the opening, so it is always written, even with an empty URL. The
  // closing comes from the HTML version index.
  return ElementText(all, QStringLiteral("<img src=\"") + fields.text("edt_url") + QStringLiteral("\" "),
                     withTail({{"border", "edt_border", {}},
                               {"alt", "edt_alternativetext", {}},
                               {"width", "edt_width", {}},
                               {"height", "edt_height", {}},
                               {"hspace", "edt_hspace", {}},
                               {"vspace", "edt_vspace", {}},
                               {"align", "cb_align", {}},
                               {"usemap", "usemap", {}}}),
                     VersionClosing(htmlVersionIndex));
}

QString TableText(const TDialogFields& fields, const QList<QStringList>& rows) {
  TDialogFields all = fields;
  // For width and height, appends '%' when the matching chk_widthpercent or chk_heightpercent box
  // is checked and the value is not empty, e.g. "80" with the box checked becomes "80%". An empty
  // value stays empty, so no attribute appears.
  for (const char* size : {"width", "height"}) {
    const QString control = QStringLiteral("edt_") + QLatin1String(size);
    const QString value = fields.text(control);
    const bool percent = fields.checked(QStringLiteral("chk_%1percent").arg(QLatin1String(size)));
    all.set(control, value.isEmpty() || !percent ? value : value + u'%');
  }
  QString text = TrimBlanks(QStringLiteral("<table ") +
                            AttributeText(all, withTail({{"align", "cb_align", {}},
                                                         {"width", "edt_width", {}},
                                                         {"height", "edt_height", {}},
                                                         {"cellpadding", "edt_cellpadding", {}},
                                                         {"cellspacing", "edt_cellspacing", {}},
                                                         {"bgcolor", "edt_bgcolor", {}},
                                                         {"background", "edt_bgimage", {}},
                                                         {"border", "edt_border", {}},
                                                         {"bordercolor", "edt_bordercolor", {}},
                                                         {"bordercolordark", "edt_borderdark", {}},
                                                         {"bordercolorlight", "edt_borderlight", {}},
                                                         {"datapagesize", "edt_datapagesize", {}},
                                                         {"summary", "edt_summary", {}}})));
  // The opening tag is closed after trimming, so a table with no attributes gives "<table>".
  text += u'>';
  text += kLb;
  // Each row becomes a <tr> block with one tab-indented <td> per cell, each on its own line. Cells
  // are copied unescaped, and an empty list of rows gives just the opening and closing tags.
  for (const QStringList& row : rows) {
    text += QStringLiteral("<tr>") + kLb;
    for (const QString& cell : row) text += QStringLiteral("\t<td>") + cell + QStringLiteral("</td>") + kLb;
    text += QStringLiteral("</tr>") + kLb;
  }
  text += QStringLiteral("</table>");
  // The escape option applies to the whole table, cell contents included.
  return ApplyEscapeOption(fields, text);
}

QString ListText(const TDialogFields& fields, const QStringList& items) {
  // A list is ordered unless the OptionsUL control is checked.
  const bool ordered = !fields.checked("OptionsUL");
  const QString tag = ordered ? QStringLiteral("ol") : QStringLiteral("ul");
  // Each kind reads its own controls: an ordered list takes a type and a start number, an
  // unordered list takes a type and an image source.
  const Attrs own = ordered ? Attrs{{"type", "sComboBox1", {}}, {"start", "PlusEdit971", {}}}
                            : Attrs{{"type", "sComboBox2", {}}, {"imagesrc", "URL", {}}};
  // Unlike TableText, the list ends with a line break after its closing tag.
  QString text = TrimBlanks(u'<' + tag + u' ' + AttributeText(fields, withTail(own))) + u'>' + kLb;
  for (const QString& item : items) text += QStringLiteral("\t<li>") + item + QStringLiteral("</li>") + kLb;
  text += QStringLiteral("</") + tag + u'>' + kLb;
  return ApplyEscapeOption(fields, text);
}

QString LayerText(const TDialogFields& fields, const QString& selection) {
  // The id and position are always written, even when empty, e.g. `<div id="" style="position: ;
  // `.
  QString text = QStringLiteral("<div id=\"") + fields.text("edt_id") + QStringLiteral("\" style=\"position: ") +
                 fields.text("cb_position") + QStringLiteral("; ");
  const std::pair<const char*, const char*> parts[] = {
      {"top:", "edt_top"}, {"left:", "edt_left"}, {"width:", "edt_width"}, {"height:", "edt_height"}};
  // Each non-empty part adds "name:value; ", e.g. a top of 10 gives "top:10; ". Empty parts are
  // skipped.
  for (const auto& [property, control] : parts)
    if (const QString value = fields.text(control); !value.isEmpty())
      text += QLatin1String(property) + value + QStringLiteral("; ");
  // The z-index ends in ';' without a blank, so when it is last nothing needs trimming.
  if (const QString index = fields.text("edt_index"); !index.isEmpty())
    text += QStringLiteral("z-index:") + index + u';';
  // Trimming removes the blank left by the last "; " before the style's closing quote. For
  // example, with position absolute and a top of 10, the result is `<div id="x" style="position:
  // absolute; top:10;">sel</div>`.
  text = TrimBlanks(text) + QStringLiteral("\">") + selection + QStringLiteral("</div>");
  return ApplyEscapeOption(fields, text);
}

// --- page skeleton --------------------------------------------------------

const QStringList& DocumentTypes() {
  // Each row is a public identifier with an optional path on the host. Some rows repeat, and the
  // list keeps every row in the order shown.
  static const QStringList types = [] {
    const QString host = QStringLiteral("http://www.w3.org");
    const std::pair<const char*, const char*> rows[] = {
        {"-//W3C//DTD HTML 4.01//EN", nullptr},
        {"-//W3C//DTD HTML 4.01 Transitional//EN", nullptr},
        {"-//W3C//DTD HTML 4.01 Frameset//EN", nullptr},
        {"-//W3C//DTD HTML 4.01//EN", "/TR/html4/strict.dtd"},
        {"-//W3C//DTD HTML 4.01 Transitional//EN", "/TR/html4/loose.dtd"},
        {"-//W3C//DTD HTML 4.01 Frameset//EN", "/TR/html4/frameset.dtd"},
        {"-//W3C//DTD HTML 4.01 Transitional//EN", "/TR/html4/loose.dtd"},
        {"-//W3C//DTD HTML 4.01//EN", "/TR/html4/strict.dtd"},
        {"-//W3C//DTD HTML 4.0//EN", nullptr},
        {"-//W3C//DTD HTML 4.0 Transitional//EN", nullptr},
        {"-//W3C//DTD HTML 4.0 Frameset//EN", nullptr},
        {"-//W3C//DTD XHTML 1.0 Strict//EN", "/TR/xhtml1/DTD/xhtml1-strict.dtd"},
        {"-//W3C//DTD XHTML 1.0 Transitional//EN", "/TR/xhtml1/DTD/xhtml1-transitional.dtd"},
        {"-//W3C//DTD XHTML 1.0 Frameset//EN", "/TR/xhtml1/DTD/xhtml1-frameset.dtd"},
        {"-//W3C//DTD XHTML 1.1//EN", "/TR/xhtml11/DTD/xhtml11.dtd"},
        {"-//W3C//DTD XHTML 1.0 Strict//EN", "/TR/xhtml1/DTD/xhtml1-strict.dtd"},
        {"-//W3C//DTD XHTML 1.0 Transitional//EN", "/TR/xhtml1/DTD/xhtml1-transitional.dtd"},
        {"-//W3C//DTD HTML 3.2 Final//EN", nullptr},
        {"-//IETF//DTD HTML 2.0//EN", nullptr},
        {"-//IETF//DTD HTML Level 1//EN", nullptr},
        {"-//Microsoft/DTD Microsoft Internet Explorer 3.01 HTML//EN", nullptr},
    };
    QStringList list;
    for (const auto& [id, path] : rows)
      list << (path ? QLatin1String(id) + QStringLiteral("\" \"") + host + QLatin1String(path) : QString(id));
    return list;
  }();
  return types;
}

// Writes the parts in a fixed order: doctype, optional server language line, <html>, the head with
// title, optional meta tags, generator meta, optional base, style sheet and rollover style, then
// an empty body whose tag carries the page attributes.
QString PageSkeletonText(const TDialogFields& f, const QString& applicationTitle) {
  const QString lb(kLb);
  const QString inHead = QStringLiteral("      ");
  // The doctype is written even when no document type is chosen, giving `<!DOCTYPE html PUBLIC
  // "">`.
  QString text = QStringLiteral("<!DOCTYPE html PUBLIC \"") + f.text("cb_documenttype") + QStringLiteral("\">") + lb + lb;
  if (const QString server = f.text("edt_server"); !server.isEmpty())
    text += QStringLiteral("<%@ language=") + server + QStringLiteral("%>") + lb;
  text += QStringLiteral("<html>") + lb + lb + QStringLiteral("   <head> ") + lb;
  text += inHead + QStringLiteral("<title>") + f.text("edt_documenttitle") + QStringLiteral("</title>") + lb;
  // Appends a meta tag to text, captured by reference, only when the control is not empty.
  const auto meta = [&](const char* name, const char* control) {
    if (const QString value = f.text(control); !value.isEmpty())
      text += inHead + QStringLiteral("<meta name=\"%1\" content=\"").arg(QLatin1String(name)) + value +
              QStringLiteral("\" />") + lb;
  };
  meta("description", "edt_MetaDescription");
  meta("keywords", "edt_MetaKeywords");
  // The generator meta tag is always written, with the given application title.
  text += inHead + QStringLiteral("<meta http-equiv=\"generator\" content=\"") + applicationTitle +
          QStringLiteral("\" />") + lb;
  if (const QString target = f.text("edt_frametarget"); !target.isEmpty())
    text += inHead + QStringLiteral("<base target=\"") + target + QStringLiteral("\" />") + lb + lb;
  if (const QString sheet = f.text("edt_EksStyleEdit"); !sheet.isEmpty())
    text += inHead + QStringLiteral("<link rel=\"stylesheet\" href=\"") + sheet + QStringLiteral("\" type=\"text/css\" />") +
            lb + lb;
  if (f.checked("chk_rollover"))
    text += inHead + QStringLiteral("<style>A:hover {color: ") + f.text("edt_rollover") + QStringLiteral(";}</style>") +
            lb + lb;
  text += QStringLiteral("   </head>") + lb + lb;

  // Works on a copy with the picture cleared unless chk_backgroundpicture is checked, so a path
  // left in the edit box alone does not add a background attribute.
  TDialogFields body = f;
  if (!f.checked("chk_backgroundpicture")) body.set("edt_backgroundpicture", QString());
  const QString attributes = AttributeText(body, withTail({{"background", "edt_backgroundpicture", {}},
                                                           flag("chk_watermark", "bgproperties=\"fixed\""),
                                                           {"bgcolor", "edt_background", {}},
                                                           {"text", "edt_text", {}},
                                                           {"link", "edt_link", {}},
                                                           {"vlink", "edt_vlink", {}},
                                                           {"alink", "edt_alink", {}},
                                                           {"topmargin", "edt_MarginTop", {}},
                                                           {"leftmargin", "edt_MarginLeft", {}},
                                                           {"rightmargin", "edt_MarginRight", {}},
                                                           {"bottommargin", "edt_MarginBottom", {}},
                                                           {"marginwidth", "edt_MarginWidth", {}},
                                                           {"marginheight", "edt_MarginHeight", {}}}));
  // Trims only the right end, so the three-space indent stays. With no attributes this gives "
  // <body>".
  text += TrimBlanksRight(QStringLiteral("   <body ") + attributes) + u'>' + lb + lb + lb;
  text += QStringLiteral("   </body>") + lb + QStringLiteral("</html>");
  return text;
}

// --- form controls ----------------------------------------------------------

QString FormControlText(const QString& dialogClass, const TDialogFields& fields) {
  // The text and password inputs share this list. The other form controls use their own lists.
  const QString input = QStringLiteral(" />");
  const Attrs textLike{{"value", "edt_value", {}},
                       {"align", "cb_alignment", {}},
                       {"size", "edt_size", {}},
                       {"maxlength", "edt_length", {}},
                       flag("chk_readonly", "readonly=\"readonly\"")};
  // Picks the element by the dialog's class name. An unknown class name falls through to an empty
  // string.
  if (dialogClass == u"Tdlg_form_form")
    return ElementText(fields, QStringLiteral("<form "),
                       withTail({{"action", "edt_action", {}},
                                 {"method", "cb_method", {}},
                                 {"target", "cb_target", {}},
                                 {"enctype", "cb_type", {}}}),
                       QStringLiteral(">\n\n</form>"));
  if (dialogClass == u"Tdlg_form_text")
    return ElementText(fields, QStringLiteral("<input type=\"text\" "), withTail(textLike), input);
  if (dialogClass == u"Tdlg_form_password")
    return ElementText(fields, QStringLiteral("<input type=\"password\" "), withTail(textLike), input);
  if (dialogClass == u"Tdlg_form_textbox")
    return ElementText(fields, QStringLiteral("<textarea "),
                       withTail({{"cols", "edt_cols", {}},
                                 {"rows", "edt_rows", {}},
                                 {"wrap", "cb_wrap", {}},
                                 {"maxlength", "edt_length", {}},
                                 flag("chk_readonly", "readonly=\"readonly\""),
                                 flag("chk_disabled", "disabled=\"disabled\"")}),
                       u'>' + fields.text("memo_contents") + QStringLiteral("</textarea>"));
  if (dialogClass == u"Tdlg_form_button") {
    // Submit wins when both boxes are checked; with neither checked the type is "button".
    const QString type = fields.checked("chk_submit")  ? QStringLiteral("submit")
                         : fields.checked("chk_reset") ? QStringLiteral("reset")
                                                       : QStringLiteral("button");
    return ElementText(fields, QStringLiteral("<input type=\"%1\" ").arg(type),
                       withTail({{"value", "edt_value", {}}, {"src", "edt_url", {}}}), input);
  }
  if (dialogClass == u"Tdlg_form_image")
    return ElementText(fields, QStringLiteral("<input type=\"image\" "),
                       withTail({{"src", "edt_url", {}},
                                 {"align", "cb_alignment", {}},
                                 {"border", "edt_border", {}},
                                 {"width", "edt_width", {}},
                                 {"height", "edt_height", {}}}),
                       input);
  if (dialogClass == u"Tdlg_form_radiobutton")
    return ElementText(fields, QStringLiteral("<input type=\"radio\" "),
                       withTail({{"value", "edt_value", {}},
                                 {"align", "cb_alignment", {}},
                                 flag("chk_checked", "checked=\"checked\"")}),
                       input);
  if (dialogClass == u"Tdlg_form_checkbox")
    return ElementText(fields, QStringLiteral("<input type=\"checkbox\" "),
                       withTail({{"value", "edt_value", {}},
                                 {"align", "cb_alignment", {}},
                                 flag("rb_checked", "checked=\"checked\"")}),
                       input);
  if (dialogClass == u"Tdlg_form_file")
    return ElementText(fields, QStringLiteral("<input type=\"file\" "),
                       withTail({{"accept", "edt_accept", {}}, {"size", "edt_size", {}}, {"value", "edt_value", {}}}),
                       input);
  if (dialogClass == u"Tdlg_form_hidden")
    return ElementText(fields, QStringLiteral("<input type=\"hidden\" "), withTail({{"value", "edt_value", {}}}), input);
  return {};
}

QString DropDownText(const TDialogFields& fields, const QList<TDropDownRow>& rows) {
  // The select tag gets size, disabled and the shared attributes, and is closed after trimming,
  // e.g. "<select>" when none are set.
  QString text = TrimBlanks(QStringLiteral("<select ") +
                            AttributeText(fields, withTail({{"size", "edt_size", {}},
                                                            flag("chk_disabled", "disabled=\"disabled\"")}))) +
                 u'>' + kLb;
  for (const TDropDownRow& row : rows) {
    // The value attribute is written only when the row has a value; otherwise the option carries
    // just its text.
    if (row.value.isEmpty())
      text += QStringLiteral("\t<option>") + row.choice + QStringLiteral("</option>") + kLb;
    else
      text += QStringLiteral("\t<option value=\"") + row.value + QStringLiteral("\">") + row.choice +
              QStringLiteral("</option>") + kLb;
  }
  text += QStringLiteral("</select>");
  return ApplyEscapeOption(fields, text);
}

// --- font editor, Flash, embed, meta, window.open ---------------------------

QString FontEditorText(const TDialogFields& f) {
  // The shared attributes without style, plus point-size. The <p> branch writes its style
  // attribute itself, and the <font> branch inserts style before these rows.
  const Attrs afterStyle{{"class", "edt_class", {}},       {"name", "edt_name", {}},       {"id", "edt_id", {}},
                         {"lang", "edt_language", {}},     {"accesskey", "edt_accesskey", {}},
                         {"tabindex", "edt_tab", {}},      {"dir", "edt_dir", {}},         {"title", "edt_title", {}},
                         {"point-size", "edt_pointsize", {}}};
  const QString content = f.text("memo_text");
  QString text;
  // The output combo decides between a <p> with an inline style and a <font> element.
  if (f.text("cbOutput") == u"<p>") {
    QString style = QStringLiteral("<p style=\"");
    const std::pair<const char*, const char*> parts[] = {
        {"font-family:", "edt_font"}, {"font-size:", "size"}, {"color:", "edt_colorvalue"}};
    // Each non-empty part adds "property:value; ", e.g. a font of Arial and a size of 12 give
    // "font-family:Arial; font-size:12; ".
    for (const auto& [property, control] : parts)
      if (const QString value = f.text(control); !value.isEmpty())
        style += QLatin1String(property) + value + QStringLiteral("; ");
    if (const QString own = f.text("edt_style"); !own.isEmpty()) style += own + u' ';
    // The inner trim drops the last blank before the style's closing quote, and the outer trim
    // drops the blank after the attributes. With no style parts, the tag still carries an empty
    // style="".
    text = TrimBlanks(TrimBlanks(style) + QStringLiteral("\" ") + AttributeText(f, afterStyle)) + u'>' + content +
           QStringLiteral("</p>");
  } else {
    Attrs attributes{{"face", "edt_font", {}},
                     {"size", "size", {}},
                     {"color", "edt_colorvalue", {}},
                     {"style", "edt_style", {}}};
    attributes += afterStyle;
    text = TrimBlanks(QStringLiteral("<font ") + AttributeText(f, attributes)) + u'>' + content +
           QStringLiteral("</font>");
  }

  // Each checked box wraps the text built so far. Later rows therefore end up outermost, e.g. bold
  // and italic give <i><b>text</b></i>.
  const std::pair<const char*, const char*> wrappers[] = {
      {"chk_bold", "b"},       {"chk_italic", "i"},  {"chk_underline", "u"}, {"chk_strike", "strike"},
      {"chk_blink", "blink"},  {"chk_sup", "sup"},   {"chk_sub", "sub"},     {"chk_strong", "strong"},
      {"chk_em", "em"},        {"chk_sample", "samp"}, {"chk_def", "dfn"},   {"chk_citation", "cite"},
      {"chk_var", "var"},      {"chk_kbd", "kbd"},   {"chk_code", "code"}};
  for (const auto& [control, tag] : wrappers)
    if (f.checked(control))
      text = u'<' + QLatin1String(tag) + u'>' + text + QStringLiteral("</") + QLatin1String(tag) + u'>';

  // Gathers CSS for an outer span. It is used only when something was added.
  QString span = QStringLiteral("<span style=\"");
  const std::pair<const char*, const char*> looks[] = {{"chk_smallcaps", "font-variant: small-caps; "},
                                                       {"chk_allcaps", "text-transform: uppercase; "},
                                                       {"chk_capitalize", "text-transform: capitalize; "},
                                                       {"chk_hidden", "visibility:hidden; "}};
  for (const auto& [control, style] : looks)
    if (f.checked(control)) span += QLatin1String(style);
  if (const QString position = f.text("ComboBox1"); !position.isEmpty())
    span += QStringLiteral("vertical-align:") + position + QStringLiteral("; ");
  const QString spacing = f.text("ComboBox2");
  // Expanded and condensed set a positive or negative letter-spacing in points from Edit1, e.g.
  // "2" with Condensed gives "letter-spacing: -2pt; ". Any other choice adds nothing.
  if (spacing == u"Expanded")
    span += QStringLiteral("letter-spacing: ") + f.text("Edit1") + QStringLiteral("pt; ");
  else if (spacing == u"Condensed")
    span += QStringLiteral("letter-spacing: -") + f.text("Edit1") + QStringLiteral("pt; ");
  span = TrimBlanks(span) + QStringLiteral("\">");
  // After trimming, an unchanged span reads exactly `<span style="">`. In that case the text is
  // left unwrapped.
  if (span != u"<span style=\"\">") text = span + text + QStringLiteral("</span>");
  return ApplyEscapeOption(f, text);
}

QString FlashText(const TDialogFields& fields, int htmlVersionIndex) {
  // Uses neither the shared attributes nor withTail: the object takes data, width and height, and
  // the movie param takes its value from edt_name. The param is closed by the HTML version index.
  const QString text =
      TrimBlanks(QStringLiteral("<object type=\"application/x-shockwave-flash\" ") +
                 AttributeText(fields, {{"data", "edt_url", {}}, {"width", "edt_width", {}}, {"height", "edt_height", {}}})) +
      u'>' + kLb + TrimBlanks(QStringLiteral("<param name=\"movie\" ") + AttributeText(fields, {{"value", "edt_name", {}}})) +
      VersionClosing(htmlVersionIndex) + kLb + QStringLiteral("</object>");
  return ApplyEscapeOption(fields, text);
}

QString EmbedText(const TDialogFields& fields) {
  // Lists its attributes itself rather than through withTail, so style and class come last here,
  // after the checkbox flags and the other shared attributes.
  return ElementText(fields, QStringLiteral("<embed "),
                     {{"src", "edt_url", {}},
                      {"width", "edt_width", {}},
                      {"height", "edt_height", {}},
                      flag("chk_autostart", "autostart=\"true\""),
                      flag("chk_loop", "loop=\"true\""),
                      flag("chk_hidden", "hidden=\"true\""),
                      {"name", "edt_name", {}},
                      {"id", "edt_id", {}},
                      {"lang", "edt_language", {}},
                      {"accesskey", "edt_accesskey", {}},
                      {"tabindex", "edt_tab", {}},
                      {"dir", "edt_dir", {}},
                      {"title", "edt_title", {}},
                      {"style", "edt_style", {}},
                      {"class", "edt_class", {}}},
                     QStringLiteral("></embed>"));
}

QString MetaText(const TDialogFields& fields) {
  // Both the http-equiv and the content are always written, even when empty.
  return ApplyEscapeOption(fields, QStringLiteral("<meta http-equiv=\"") + fields.text("edt_metatype") +
                                       QStringLiteral("\" content=\"") + fields.text("Content") +
                                       QStringLiteral("\" />"));
}

QString WindowOpenText(const TDialogFields& f) {
  // The feature list always starts with toolbar, and each checked box appends its feature with a
  // leading comma, e.g. boxes 2 and 5 give "toolbar,menubar,scrollbars".
  QString features = QStringLiteral("toolbar");
  const std::pair<const char*, const char*> options[] = {
      {"CheckBox2", ",menubar"},    {"CheckBox3", ",status"},   {"CheckBox4", ",directories"},
      {"CheckBox5", ",scrollbars"}, {"CheckBox6", ",resizable"}, {"CheckBox7", ",location"},
      {"CheckBox8", ",copyhistory"}};
  for (const auto& [control, feature] : options)
    if (f.checked(control)) features += QLatin1String(feature);
  QString name = f.text("Edit2");
  // Blanks in the window name become underscores, e.g. "my window" becomes "my_window".
  name.replace(u' ', u'_');
  // Builds a script call with the URL from Edit1, followed by the size, with height from sEdit2
  // and width from sEdit1. The escape option is not applied here.
  return QStringLiteral("window.open(\"") + f.text("Edit1") + QStringLiteral("\", \"") + name + QStringLiteral("\",\"") +
         features + QStringLiteral(",height=") + f.text("sEdit2") + QStringLiteral(",width=") + f.text("sEdit1") +
         QStringLiteral("\")");
}

// --- server variables, special characters, colours --------------------------

const QList<TNamedText>& ServerVariableRows() {
  // Name and description pairs, kept in the order shown.
  static const QList<TNamedText> rows{
      {"PHP_SELF", "The filename of the currently executing script, relative to the document root."},
      {"argv", "Array of arguments passed to the script. "},
      {"argc", "Contains the number of command line parameters passed to the script (if run on the command line)."},
      {"GATEWAY_INTERFACE", "What revision of the CGI specification the server is using."},
      {"SERVER_NAME", "The name of the server host under which the current script is executing."},
      {"SERVER_SOFTWARE", "Server identification string, given in the headers when responding to requests."},
      {"SERVER_PROTOCOL", "Name and revision of the information protocol via which the page was requested."},
      {"REQUEST_METHOD", "Which request method was used to access the page; i.e. GET, HEAD, POST, PUT."},
      {"REQUEST_TIME", "The timestamp of the start of the request."},
      {"QUERY_STRING", "The query string, if any, via which the page was accessed."},
      {"DOCUMENT_ROOT",
       "The document root directory under which the current script is executing, as defined in the server's "
       "configuration file."},
      {"HTTP_ACCEPT", "Contents of the Accept: header from the current request, if there is one."},
      {"HTTP_ACCEPT_CHARSET", "Contents of the Accept-Charset: header from the current request, if there is one."},
      {"HTTP_ACCEPT_ENCODING", "Contents of the Accept-Encoding: header from the current request, if there is one."},
      {"HTTP_ACCEPT_LANGUAGE", "Contents of the Accept-Language: header from the current request, if there is one."},
      {"HTTP_CONNECTION", "Contents of the Connection: header from the current request, if there is one."},
      {"HTTP_HOST", "Contents of the Host: header from the current request, if there is one."},
      {"HTTP_REFERER", "The address of the page (if any) which referred the user agent to the current page. "},
      {"HTTP_USER_AGENT", "Contents of the User-Agent: header from the current request, if there is one."},
      {"HTTPS", "Set to a non-empty value if the script was queried through the HTTPS protocol."},
      {"REMOTE_ADDR", "The IP address from which the user is viewing the current page."},
      {"REMOTE_HOST", "The Host name from which the user is viewing the current page."},
      {"REMOTE_PORT", "The port being used on the user's machine to communicate with the web server."},
      {"SCRIPT_FILENAME", "The absolute pathname of the currently executing script."},
      {"SERVER_ADMIN",
       "The value given to the SERVER_ADMIN (for Apache) directive in the web server configuration file."},
      {"SERVER_PORT", "he port on the server machine being used by the web server for communication."},
      {"SERVER_SIGNATURE",
       "String containing the server version and virtual host name which are added to server-generated pages, if "
       "enabled."},
      {"PATH_TRANSLATED",
       "Filesystem- (not document root-) based path to the current script, after the server has done any "
       "virtual-to-real mapping."},
      {"SCRIPT_NAME",
       "Contains the current script's path. This is useful for pages which need to point to themselves."},
      {"REQUEST_URI", "The URI which was given in order to access this page; for instance, \"/index.html\"."},
      {"PHP_AUTH_DIGEST",
       "When running under Apache as module doing Digest HTTP authentication this variable is set to the "
       "\"Authorization\" header sent by the client (which you should then use to make the appropriate "
       "validation)."},
      {"PHP_AUTH_USER",
       "When running under Apache or IIS (ISAPI on PHP 5) as module doing HTTP authentication this variable is set "
       "to the username provided by the user."},
      {"PHP_AUTH_PW",
       "When running under Apache or IIS (ISAPI on PHP 5) as module doing HTTP authentication this variable is set "
       "to the password provided by the user."},
      {"AUTH_TYPE",
       "When running under Apache as module doing HTTP authenticated this variable is set to the authentication "
       "type."},
  };
  return rows;
}

QString ServerVariableText(const QString& variable) {
  // Wraps the name as a PHP array access, e.g. "PHP_SELF" becomes $_SERVER["PHP_SELF"].
  return QStringLiteral("$_SERVER[\"") + variable + QStringLiteral("\"]");
}

const QList<TSpecialCharacter>& SpecialCharacters() {
  static const QList<TSpecialCharacter> rows = [] {
    // Accented letters follow one rule: their description is built from
    // the entity name; the others are listed with theirs.
    const std::pair<const char*, const char*> accents[] = {
        {"grave", "grave accent"}, {"acute", "acute accent"}, {"circ", "circumflex"}, {"tilde", "tilde"},
        {"uml", "umlaut"},         {"ring", "ring"},          {"cedil", "cedilla"},  {"slash", "slash"}};
    // Descriptions given outright. These take precedence over the accent rule, e.g. Aacute uses
    // its own entry.
    const QHash<QString, QString> own{
        {"reg", "Register mark"},
        {"copy", "Copyright"},
        {"nbsp", "No break space"},
        {"quot", "Quote"},
        {"amp", "Ampersand"},
        {"lt", "Less than"},
        {"gt", "Greater than"},
        {"Aacute", "Captial A acute accent"},
        {"AElig", "AE dipthong (ligature)"},
        {"Ccedil", "Capital C Cedilla"},
        {"ETH", "Capital Eth, Icelandic"},
        {"Yacute", "Capital Y acute"},
        {"THORN", "Capital thorn, Icelandic"},
        {"szlig", "Small sharp s (German sz ligature)"},
        {"aelig", "Small ae dipthong (ligature)"},
        {"eth", "Small eth, Icelandic"},
        {"ograve", "Small o grave acent"},
        {"thorn", "Small thorn, Icelandic"},
        {"euro", "EURO"},
    };
    const std::pair<const char*, char16_t> entities[] = {
        {"reg", 0xAE},    {"copy", 0xA9},   {"nbsp", u' '},   {"quot", u'"'},   {"amp", u'&'},
        {"lt", u'<'},     {"gt", u'>'},     {"Agrave", 0xC0}, {"Aacute", 0xC1}, {"Acirc", 0xC2},
        {"Atilde", 0xC3}, {"Auml", 0xC4},   {"Aring", 0xC5},  {"AElig", 0xC6},  {"Ccedil", 0xC7},
        {"Egrave", 0xC8}, {"Eacute", 0xC9}, {"Ecirc", 0xCA},  {"Euml", 0xCB},   {"Igrave", 0xCC},
        {"Iacute", 0xCD}, {"Icirc", 0xCE},  {"Iuml", 0xCF},   {"ETH", 0xD0},    {"Ntilde", 0xD1},
        {"Ograve", 0xD2}, {"Oacute", 0xD3}, {"Ocirc", 0xD4},  {"Otilde", 0xD5}, {"Ouml", 0xD6},
        {"Oslash", 0xD8}, {"Ugrave", 0xD9}, {"Uacute", 0xDA}, {"Ucirc", 0xDB},  {"Uuml", 0xDC},
        {"Yacute", 0xDD}, {"THORN", 0xDE},  {"szlig", 0xDF},  {"agrave", 0xE0}, {"aacute", 0xE1},
        {"acirc", 0xE2},  {"atilde", 0xE3}, {"auml", 0xE4},   {"aring", 0xE5},  {"aelig", 0xE6},
        {"ccedil", 0xE7}, {"egrave", 0xE8}, {"eacute", 0xE9}, {"ecirc", 0xEA},  {"euml", 0xEB},
        {"igrave", 0xEC}, {"iacute", 0xED}, {"icirc", 0xEE},  {"iuml", 0xEF},   {"eth", 0xF0},
        {"ntilde", 0xF1}, {"ograve", 0xF2}, {"oacute", 0xF3}, {"ocirc", 0xF4},  {"otilde", 0xF5},
        {"ouml", 0xF6},   {"oslash", 0xF8}, {"ugrave", 0xF9}, {"uacute", 0xFA}, {"ucirc", 0xFB},
        {"uuml", 0xFC},   {"yacute", 0xFD}, {"thorn", 0xFE},  {"yuml", 0xFF},   {"euro", 0x20AC}};
    QList<TSpecialCharacter> list;
    // Each entity gives a row with "&name;", its character and a description, kept in table order.
    for (const auto& [name, code] : entities) {
      const QString entity = QLatin1String(name);
      QString description = own.value(entity);
      // Without its own description, the first letter plus a matching accent suffix gives one. For
      // example, "Egrave" has letter E and suffix "grave" and becomes "Capital E grave accent",
      // and "yuml" becomes "Small y umlaut". With no match the description stays empty.
      if (description.isEmpty()) {
        const QChar letter = entity[0];
        for (const auto& [suffix, words] : accents)
          if (entity.mid(1) == QLatin1String(suffix))
            description = (letter.isUpper() ? QStringLiteral("Capital ") : QStringLiteral("Small ")) + letter + u' ' +
                          QLatin1String(words);
      }
      list.append({u'&' + entity + u';', QString(QChar(code)), description});
    }
    return list;
  }();
  return rows;
}

QList<TSpecialCharacter> SpecialCharactersByCharacter() {
  // Sorts a copy, so the shared list keeps its entity order.
  QList<TSpecialCharacter> rows = SpecialCharacters();
  // Compares the characters by the current locale. The stable sort keeps entity order among
  // characters that compare equal.
  std::stable_sort(rows.begin(), rows.end(), [](const TSpecialCharacter& a, const TSpecialCharacter& b) {
    return QString::localeAwareCompare(a.character, b.character) < 0;
  });
  return rows;
}

// Each channel becomes two hex digits, zero-padded and in capitals. For example, 255, 8 and 0 give
// "#ff0800", which becomes "#FF0800". Values from 0 to 255 give exactly six digits.
QString PickerColorText(int red, int green, int blue) {
  return QStringLiteral("#%1%2%3")
      .arg(red, 2, 16, QLatin1Char('0'))
      .arg(green, 2, 16, QLatin1Char('0'))
      .arg(blue, 2, 16, QLatin1Char('0'))
      .toUpper();
}

// --- style sheets -----------------------------------------------------------

const QList<TNamedText>& MediaTypes() {
  // The name of each type also names its checkbox, as "chk_" plus the name, in checkedMediaTypes.
  static const QList<TNamedText> types{
      {"all", "Suitable for all devices"},
      {"aural", "Intended for speech synthesizers"},
      {"braille", "Intended for braille tactile feedback devices"},
      {"embossed", "Intended for paged braille printers"},
      {"handheld", "Intended for handheld devices (typically small screen, monochrome, limited bandwidth)"},
      {"print", "Intended for paged, opaque material and for documents viewed on screen in print preview mode"},
      {"projection", "Intended for projected presentations, for example projectors or print to transparencies"},
      {"screen", "Intended primarily for color computer screens"},
      {"tty",
       "Intended for media using a fixed-pitch character grid, such as teletypes, terminals, or portable devices "
       "with limited display capabilities"},
      {"tv",
       "Intended for television-type devices (low resolution, color, limited-scrollability screens, sound "
       "available)"},
  };
  return types;
}

const QStringList& CssElements() {
  // Element and link-state selectors offered by the style sheet dialogs.
  static const QStringList elements{
      "a",    "a:hover", "a:link", "a:visited", "address", "b",       "big",      "blockquote", "body",
      "cite", "code",    "comment", "dfn",      "div",     "em",      "h1",       "h2",         "h3",
      "h4",   "h5",      "h6",     "hr",        "i",       "kbd",     "li",       "listing",    "multicol",
      "ol",   "p",       "pre",    "samp",      "small",   "span",    "strike",   "strong",     "sub",
      "sup",  "table",   "td",     "tr",        "tt",      "u",       "ul",       "var"};
  return elements;
}

const QStringList& CssPseudoClasses() {
  static const QStringList classes{":after", ":before", ":first-child", ":first-letter", ":first-line",
                                   ":active", ":focus",  ":hover",       ":link",         ":visited"};
  return classes;
}

QString CssImportText(const TDialogFields& fields) {
  // Always writes the href, even when empty. The escape option applies.
  return ApplyEscapeOption(fields, QStringLiteral("<link href=\"") + fields.text("edt_url") +
                                       QStringLiteral("\" rel=\"stylesheet\" type=\"text/css\" />"));
}

namespace {

// Appends "name, " for each checked box, in MediaTypes order, e.g. print and screen give "print,
// screen, ".
QString checkedMediaTypes(const TDialogFields& fields) {
  QString text;
  for (const TNamedText& type : MediaTypes())
    if (fields.checked(QStringLiteral("chk_") + type.name)) text += type.name + QStringLiteral(", ");
  return text;
}

}  // namespace

QString CssImportRuleText(const TDialogFields& fields) {
  // The trim leaves a trailing comma after the last type, and the replace turns ",;" into ";". For
  // example, a.css with print and screen becomes `@import url("a.css") print, screen;`, and with
  // no type checked it becomes `@import url("a.css");`.
  QString text = TrimBlanks(QStringLiteral("@import url(\"") + fields.text("edt_url") + QStringLiteral("\") ") +
                            checkedMediaTypes(fields)) +
                 u';';
  text.replace(QStringLiteral(",;"), QStringLiteral(";"));
  return ApplyEscapeOption(fields, text);
}

QString CssMediaRuleText(const TDialogFields& fields) {
  // Same cleanup as the import rule, e.g. print checked gives "@media print{", then an empty line,
  // then "}". With no type checked this gives "@media{". No escape option is applied.
  QString text = TrimBlanks(QStringLiteral("@media ") + checkedMediaTypes(fields)) + QStringLiteral("{\n\n}");
  text.replace(QStringLiteral(",{"), QStringLiteral("{"));
  return text;
}

TWrapTexts SelectorRuleWrap(const QString& selector) {
  // Returns the text to place before and after a selection. The before part ends with the
  // kIndentMark character right after the line break.
  return {selector + QStringLiteral(" {\n") + QChar(kIndentMark), QStringLiteral("\n}")};
}

QString ClassSelector(const QString& element, const QString& name, bool id) {
  // An empty element gives an empty selector. Otherwise '#' or '.' is chosen by id, e.g. "p",
  // "note" and false give "p.note".
  if (element.isEmpty()) return {};
  return element + (id ? u'#' : u'.') + name;
}

QString PseudoSelector(const QString& element, const QString& name, const QString& pseudoClass, bool id) {
  if (element.isEmpty() || pseudoClass.isEmpty()) return {};
  // The element and the pseudo-class are required and the name is optional, e.g. "a", "" and
  // ":hover" give "a:hover", while "a", "x", ":hover" and true give "a#x:hover".
  return element + (name.isEmpty() ? QString() : (id ? u'#' : u'.') + name) + pseudoClass;
}

QString ChildRuleText(const QString& parent, const QString& child, const QString& marker) {
  // The marker sits on its own line, indented by two spaces, between the braces, e.g. "ul > li {\n
  // marker\n}".
  return parent + QStringLiteral(" > ") + child + QStringLiteral(" {\n  ") + marker + QStringLiteral("\n}");
}

QString SiblingRuleText(const QString& first, const QString& second, const QString& marker) {
  // Same layout as ChildRuleText, with " + " between the two selectors.
  return first + QStringLiteral(" + ") + second + QStringLiteral(" {\n  ") + marker + QStringLiteral("\n}");
}

QString PseudoRuleText(const QString& selector, const QString& marker) {
  // Unlike the child and sibling rules, the marker is not indented.
  return selector + QStringLiteral(" {\n") + marker + QStringLiteral("\n}");
}

}  // namespace kx
