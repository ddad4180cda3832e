/*
 * Builds the fixed catalogue of insert commands and arranges it into menus, toolbars and format
 * options. A small Table helper appends one TInsertCommand per entry and stamps it with the
 * category last set. The add* functions fill it in a set order, and InsertCommands builds that
 * list once and keeps it for the life of the program. FindInsertCommand indexes the list by id,
 * and InsertLayout names commands by id, often by numbering them or by scanning the built list for
 * an id prefix, so its counts and order must match the add* tables. DialogLaunchOf turns a dialog
 * command into the settings used to open its dialog.
 */
#include "insert/insertcommands.h"

#include "insert/inserttexts.h"

#include <QHash>

namespace kx {

namespace {

// Table notation: LB a line break, IND the indent text.
#define LB "\n"
// LB and IND are plain string literals, so adjacent pieces such as "<ol>" LB IND "<li>" join into
// one literal at compile time; both macros are undefined again before the public functions below.
#define IND "\x01"

using A = TInsertAction;

// Collects commands in the order they are added, so later code that scans InsertCommands for an id
// prefix sees them in table order.
class Table {
public:
  // Rows in insertion order; buildCommands returns this list as the whole catalogue.
  QList<TInsertCommand> rows;

  // Every helper below ends here, so every row gets the current category. The returned reference
  // points into rows and may not survive the next append, so callers set hint, shortcut or hidden
  // on it within the same statement, before adding another row.
  TInsertCommand& add(const QString& id, const QString& caption, A action, const QString& open = {},
                      const QString& close = {}) {
    TInsertCommand row;
    row.id = id;
    row.caption = caption;
    row.action = action;
    row.open = open;
    row.close = close;
    row.category = m_category;
    rows.append(row);
    return rows.last();
  }
  TInsertCommand& wrap(const QString& id, const QString& caption, const QString& open, const QString& close) {
    return add(id, caption, A::Wrap, open, close);
  }
  // The text to insert goes into open and close stays empty; for example, each PHP server variable
  // becomes one replace row.
  TInsertCommand& replace(const QString& id, const QString& caption, const QString& text) {
    return add(id, caption, A::Replace, text);
  }
  // The dialog name is the key a dialog maker is registered under, for example Tdlg_table for the
  // table editor.
  TInsertCommand& dialog(const QString& id, const QString& caption, const QString& dialog) {
    TInsertCommand& row = add(id, caption, A::Dialog);
    row.dialog = dialog;
    return row;
  }
  // Keeps open and close like a wrap row and adds a prefix and suffix, which only the line-wise
  // conversions in addPhp supply.
  TInsertCommand& lineWise(const QString& id, const QString& caption, const QString& open, const QString& close,
                           const QString& prefix, const QString& suffix) {
    TInsertCommand& row = add(id, caption, A::LineWise, open, close);
    row.prefix = prefix;
    row.suffix = suffix;
    return row;
  }
  void category(const QString& name) { m_category = name; }

private:
  // Empty until the first category() call; every add* function sets a category before adding rows.
  QString m_category;
};

// Fills the Format category, which is also called "HTML": tag wraps for text style, alignment,
// headings, line spacing and phrase tags, plus color actions that insert no fixed text.
void addFormat(Table& t) {
  t.category(QStringLiteral("HTML"));
  TInsertCommand& font = t.dialog("aFont", "Font Editor...", "Tdlg_font");
  font.hint = "Font";
  t.wrap("aBold", "Bold", "<b>", "</b>").shortcut = "Ctrl+B";
  t.wrap("aItalic", "Italic", "<i>", "</i>").shortcut = "Ctrl+I";
  t.wrap("aUnderline", "Underline", "<u>", "</u>").shortcut = "Ctrl+U";
  t.wrap("aStrike", "Strike-through", "<strike>", "</strike>");
  t.wrap("aLeft", "Left", "<p align=\"left\">", "</p>").hint = "Left alignment";
  t.wrap("aCenter", "Center", "<p align=\"center\">", "</p>").hint = "Center alignment";
  t.wrap("aRight", "Right", "<p align=\"right\">", "</p>").hint = "Right alignment";
  t.wrap("aJustify", "Justify", "<p align=\"justify\">", "</p>");
  t.wrap("aNewLine", "New Line", "<p>", "</p>").hint = "New line";
  // Break Line and Non-Breaking Space are wraps with an empty close, so only the open text is
  // inserted.
  t.wrap("aBreakLine", "Break Line", "<br />", "").shortcut = "Alt+Return";
  t.wrap("aNonBreak", "Non-Breaking Space", "&nbsp;", "");
  // For level 3 this adds id aHeading3, caption "Heading 3" and the wrap "<h3>" / "</h3>";
  // InsertLayout lists aHeading1 to aHeading6 by number.
  for (int level = 1; level <= 6; ++level) {
    const QString n = QString::number(level);
    t.wrap("aHeading" + n, "Heading " + n, "<h" + n + ">", "</h" + n + ">");
  }
  // For "150" this adds aLetterSpace150, captioned "Letter-Spacing: 150%", wrapping the text in a
  // paragraph whose line-height is 150%.
  for (const char* percent : {"100", "150", "200"}) {
    const QString p = QString::fromLatin1(percent);
    t.wrap("aLetterSpace" + p, "Letter-Spacing: " + p + "%", "<p style=\"line-height: " + p + "%\">", "</p>");
  }
  struct Pair {
    const char* id;
    const char* caption;
    const char* tag;
  };
  static const Pair pairs[] = {
      {"btn_item_preformatted", "Preformatted", "pre"},
      {"btn_item_teletype", "Teletype", "tt"},
      {"btn_item_sample", "Sample", "samp"},
      {"btn_item_code", "Code", "code"},
      {"btn_item_variable", "Variable", "var"},
      {"btn_item_keybord", "Keyboard", "kbd"},
      {"btn_item_address", "Address", "address"},
      {"btn_item_longquotation", "Long Quotation", "blockquote"},
      {"btn_item_shortquotation", "Short Quotation", "q"},
      {"btn_item_abbreviation", "Abbreviation", "abbr"},
      {"btn_item_acronym", "Acronym", "acronym"},
      {"btn_item_textdirection", "Text Direction", "bdo"},
      {"btn_item_definitionterm", "Definition Term", "dfn"},
      {"btn_item_citation", "Citation", "cite"},
      {"btn_item_insertion", "Insertion", "ins"},
      {"btn_item_emphasis", "Emphasis", "em"},
      {"btn_item_strong", "Strong", "strong"},
      {"aSubscript", "SubScript", "sub"},
      {"aSuperScript", "SuperScript", "sup"},
  };
  // Each tag becomes a plain pair of tags; for example, "kbd" gives "<kbd>" and "</kbd>" under
  // btn_item_keybord.
  for (const Pair& p : pairs) {
    const QString tag = QString::fromLatin1(p.tag);
    t.wrap(p.id, p.caption, "<" + tag + ">", "</" + tag + ">");
  }
  t.add("aHorizontalLine", "Horizontal Line", A::HorizontalRule);
  t.dialog("aMoreColors", "More Colors...", "Tdlg_colors");
  t.add("aColorPicker", "Color Picker...", A::ScreenColor);
  t.add("bColorButton", "Colors", A::PaletteColor);
  t.add("bColorButtonX", "Color", A::PaletteColor).hidden = true;
  t.add("TBXItem24", "Custom...", A::CustomColor);
  t.add("ClrDefault", "Default", A::DefaultColor).hidden = true;
}

// Fills the HTML category: the main dialogs, list wraps, form-field dialogs, a few other dialogs
// and one doctype row per entry of the doctype table.
void addHtml(Table& t) {
  t.category(QStringLiteral("HTML"));
  t.dialog("MenuItemHTMLStart", "HTML Start...", "Tdlg_htmlstart").hidden = true;
  t.dialog("aHyperlink", "Hyperlink...", "Tdlg_hyperlink").hint = "Hyperlink";
  t.dialog("aImage", "Image...", "Tdlg_picture").hint = "Image";
  t.dialog("aTable", "Table Editor...", "Tdlg_table").hint = "Table";
  t.dialog("aList", "List Editor...", "Tdlg_list").hint = "List";
  // The open text puts the list tag, a line break and the indent marker before "<li>", so the
  // selection ends up inside an indented first item.
  t.wrap("aListNumbered", "Numbered List", "<ol>" LB IND "<li>", "</li>" LB "</ol>");
  t.wrap("aListBulleted", "Bulleted List", "<ul>" LB IND "<li>", "</li>" LB "</ul>");
  struct Form {
    const char* id;
    const char* caption;
    const char* hint;
    const char* dialog;
  };
  static const Form forms[] = {
      {"aForm", "Form...", "Form", "Tdlg_form_form"},
      {"aFormTextbox", "Textbox...", "Text", "Tdlg_form_text"},
      {"aFormTextarea", "Textarea...", "Text box", "Tdlg_form_textbox"},
      {"aFormPassword", "Password...", "Password", "Tdlg_form_password"},
      {"aFormFileupload", "File Upload...", "File upload", "Tdlg_form_file"},
      {"aFormPushButton", "Button...", "Button", "Tdlg_form_button"},
      {"aFormSubmit", "Submit Button...", "Submit button", "Tdlg_form_button"},
      {"aFormReset", "Reset Button...", "Reset button", "Tdlg_form_button"},
      {"aFormImage", "Image Button...", "Image button", "Tdlg_form_image"},
      {"aFormRadio", "Radio Button...", "Radio button", "Tdlg_form_radiobutton"},
      {"aFormCheckbox", "Checkbox...", "Check box", "Tdlg_form_checkbox"},
      {"aFormDropdown", "DropDown...", "Dropdown", "Tdlg_form_dropdown"},
      {"aFormHidden", "Hidden Field...", "Hidden", "Tdlg_form_hidden"},
  };
  // Push, submit and reset buttons share Tdlg_form_button; DialogLaunchOf tells them apart by
  // command id.
  for (const Form& f : forms) t.dialog(f.id, f.caption, f.dialog).hint = f.hint;
  t.add("TBXItem114", "Import <body>...", A::ImportBody);
  t.dialog("aFlash", "Flash...", "Tdlg_flash");
  t.dialog("MenuItemHTMLEmbed", "Embed...", "Tdlg_embed").hidden = true;
  t.dialog("aMeta", "Meta Information...", "Tdlg_meta");
  t.dialog("aChar", "Special Characters...", "Tdlg_specialCharacters");

  struct Doctype {
    const char* id;
    const char* caption;
    const char* keyword;
    const char* publicId;
    const char* systemPath;  // on the W3C host; none for the last two
  };
  static const Doctype doctypes[] = {
      {"btn_doctype_html401_strict", "HTML 4.01 Strict", "HTML", "-//W3C//DTD HTML 4.01//EN", "/TR/html4/strict.dtd"},
      {"btn_doctype_html401_transitional", "HTML 4.01 Transitional", "HTML", "-//W3C//DTD HTML 4.01 Transitional//EN",
       "/TR/html4/loose.dtd"},
      {"btn_doctype_html401_frameset", "HTML 4.01 Frameset", "HTML", "-//W3C//DTD HTML 4.01 Frameset//EN",
       "/TR/html4/frameset.dtd"},
      {"btn_doctype_xhtml20", "XHTML 2.0", "html", "-//W3C//DTD XHTML 2.0//EN", "/MarkUp/DTD/xhtml2.dtd"},
      {"btn_doctype_xhtml11", "XHTML 1.1", "html", "-//W3C//DTD XHTML 1.1//EN", "/TR/xhtml11/DTD/xhtml11.dtd"},
      {"btn_doctype_xhtml10_strict", "XHTML 1.0 Strict", "html", "-//W3C//DTD XHTML 1.0 Strict//EN",
       "/TR/xhtml1/DTD/xhtml1-strict.dtd"},
      {"btn_doctype_xhtml10_transitional", "XHTML 1.0 Transitional", "html",
       "-//W3C//DTD XHTML 1.0 Transitional//EN", "/TR/xhtml1/DTD/xhtml1-transitional.dtd"},
      {"btn_doctype_xhtml10_frameset", "XHTML 1.0 Frameset", "html", "-//W3C//DTD XHTML 1.0 Frameset//EN",
       "/TR/xhtml1/DTD/xhtml1-frameset.dtd"},
      {"btn_doctype_html32", "HTML 3.2", "HTML", "-//W3C//DTD HTML 3.2 Final//EN", nullptr},
      {"btn_doctype_html20", "HTML 2.0", "HTML", "-//IETF//DTD HTML//EN", nullptr},
  };
  // A row with a system path gets the public id followed by the quoted path on the W3C host. The
  // last two rows have none, so HTML 2.0 yields <!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">.
  // The Doctype menu is built by scanning for btn_doctype_, so it follows this table's order.
  for (const Doctype& d : doctypes) {
    QString text = QStringLiteral("<!DOCTYPE ") + d.keyword + " PUBLIC \"" + d.publicId + "\"";
    if (d.systemPath) text += QStringLiteral(" \"http://www.w3.org") + d.systemPath + "\"";
    t.wrap(d.id, d.caption, text + ">", "");
  }
}

// Fills the PHP category with tag wraps, numbered statement templates, file includes, numbered
// server variables and the Convert to PHP rows.
void addPhp(Table& t) {
  t.category(QStringLiteral("PHP"));
  t.wrap("btn_item_php_tags1", "PHP", "<?php" LB IND, LB "?>").hint = "<?php ... ?>";
  t.wrap("btn_item_php_tags2", "<? ... ?>", "<?" LB IND, LB "?>");
  t.wrap("btn_item_php_tags3", "<?= ... ?>", "<?=" LB IND, LB "?>");
  t.wrap("btn_item_php_tags4", "<% ... %>", "<%" LB IND, LB "%>").hidden = true;
  t.wrap("btn_item_php_tags5", "<%= ... %>", "<%=" LB IND, LB "%>").hidden = true;
  t.wrap("btn_item_php_tags6", "<script language=\"php\">...</script>", "<script language=\"php\">" LB IND,
         LB "</script>")
      .hidden = true;

  // One indented "case :" line, an indented "break;" line and a blank line; the switch template
  // repeats it three times.
  const QString caseBlock = IND "case :" LB IND "break;" LB LB;
  struct Statement {
    const char* caption;
    QString open;
    QString close;
  };
  // The open and close are QStrings here so the switch close can be assembled with + from
  // caseBlock.
  const Statement statements[] = {
      {"if", "if (", ") {" LB IND LB "}"},
      {"if...else", "if (", ") {" LB LB IND "} else {" LB LB "}"},
      {"elseif", "if (", ") {" LB LB IND "} elseif () {" LB LB IND "} else {" LB LB "}"},
      {"while", "while (", ") {" LB IND LB "}"},
      {"do..while", "do {" LB IND, LB "} while ()"},
      {"for", "for (", ") {" LB IND LB "}"},
      {"foreach", "foreach (", ") {" LB IND LB "}"},
      {"break", "break;", ""},
      {"continue", "continue;", ""},
      {"switch", "switch (", "): " LB LB + caseBlock + caseBlock + caseBlock + IND "default :" LB LB "endswitch;"},
      {"declare full", "declare (", ") {" LB IND LB "}"},
      {"declare single", "declare (", ")"},
      {"return", "return()", ""},
  };
  int n = 0;
  // Numbers run in table order, from itemPHPCS_1 ("if") to itemPHPCS_13 ("return"). The Statements
  // menu lists exactly 1 to 13, with separators after 3 (elseif), 9 (continue), 10 (switch) and 12
  // (declare single), so adding or moving a row shifts those anchors.
  for (const Statement& s : statements) t.wrap("itemPHPCS_" + QString::number(++n), s.caption, s.open, s.close);

  t.wrap("btn_item_php_class", "Class", "class ", "{" LB IND LB "}");
  t.wrap("btn_item_php_function", "Function", "function ", "(){" LB IND LB "}");
  t.wrap("btn_item_php_variable", "Variable", "$", "");
  t.wrap("btn_item_php_includefile", "Include", "include '", "';");
  t.wrap("btn_item_php_requirefile", "Require", "require '", "';");
  t.wrap("btn_item_php_includefileonce", "Include Once", "include_once '", "';");
  t.wrap("btn_item_php_requirefileonce", "Require Once", "require_once '", "';");

  struct ServerVariable {
    const char* name;
    const char* hint;
  };
  static const ServerVariable variables[] = {
      {"PHP_SELF", "The filename of the currently executing script, relative to the document root"},
      {"ARGV", "The arguments passed to the script"},
      {"ARGC", "The number of arguments passed to the script"},
      {"GATEWAY_INTERFACE", "The revision of the CGI specification the server uses"},
      {"SERVER_NAME", "The name of the server host the script runs on"},
      {"SERVER_SOFTWARE", "The server identification string given in the response headers"},
      {"SERVER_PROTOCOL", "The name and revision of the protocol the page was requested with"},
      {"REQUEST_METHOD", "The method the page was requested with, such as GET or POST"},
      {"REQUEST_TIME", "The time the request started"},
      {"QUERY_STRING", "The query string the page was requested with"},
      {"DOCUMENT_ROOT", "The document root folder the script runs under"},
      {"HTTP_ACCEPT", "The Accept header of the request"},
      {"HTTP_ACCEPT_CHARSET", "The Accept-Charset header of the request"},
      {"HTTP_ACCEPT_ENCODING", "The Accept-Encoding header of the request"},
      {"HTTP_ACCEPT_LANGUAGE", "The Accept-Language header of the request"},
      {"HTTP_CONNECTION", "The Connection header of the request"},
      {"HTTP_HOST", "The Host header of the request"},
      {"HTTP_REFERER", "The address of the page that referred the browser to this one"},
      {"HTTP_USER_AGENT", "The User-Agent header of the request"},
      {"HTTPS", "Set to a non-empty value when the request came over HTTPS"},
      {"REMOTE_ADDR", "The IP address of the client"},
      {"REMOTE_HOST", "The host name of the client"},
      {"REMOTE_PORT", "The port the client uses to talk to the server"},
      {"SCRIPT_FILENAME", "The absolute path of the currently executing script"},
      {"SERVER_ADMIN", "The administrator address of the server configuration"},
      {"SERVER_PORT", "The port of the server the request came to"},
      {"SERVER_SIGNATURE", "The server version and host name added to server-generated pages"},
      {"PATH_TRANSLATED", "The file system path of the script, after any virtual-to-real mapping"},
      {"SCRIPT_NAME", "The path of the current script"},
      {"REQUEST_URI", "The URI that was given to access this page"},
      {"PHP_AUTH_DIGEST", "The Authorization header of HTTP digest authentication"},
      {"PHP_AUTH_USER", "The user name of HTTP authentication"},
      {"PHP_AUTH_PW", "The password of HTTP authentication"},
      {"AUTH_TYPE", "The authentication type of HTTP authentication"},
  };
  n = 0;
  // Numbered 1 to 34 in table order, matching numbered(…, 1, 34) in InsertLayout. The inserted
  // text indexes $_SERVER by name, so HTTP_HOST becomes $_SERVER["HTTP_HOST"] and its hint becomes
  // the tooltip text.
  for (const ServerVariable& v : variables) {
    t.replace("btn_item_php_servervariables" + QString::number(++n), v.name,
              QStringLiteral("$_SERVER[\"") + v.name + "\"]")
        .hint = v.hint;
  }
  t.dialog("MenuItemPHPServerVariablesDialog", "Server Variables...", "Tdlg_phpservervariables").hidden = true;

  struct Conversion {
    const char* id;
    const char* caption;
    const char* open;
    const char* close;
    const char* prefix;  // null: not line-wise
    const char* suffix;
  };
  static const Conversion conversions[] = {
      {"btn_convert_print_dq_line", "Print \"...\" -- line", "print \"", "\";", "print \"", "\";"},
      {"btn_convert_print_dq", "Print \"...\"", "print \"", "\";", nullptr, nullptr},
      {"btn_convert_print_sq_line", "Print '...' -- line", "print '", "'", "print '", "';"},
      {"btn_convert_print_sq", "Print '...'", "print '", "';", nullptr, nullptr},
      {"btn_convert_echo_dq_line", "Echo \"...\"-- line", "echo \"", "\";", "echo \"", "\";"},
      {"btn_convert_echo_dq", "Echo \"..\"", "echo \"", "\";", nullptr, nullptr},
      {"btn_convert_echo_sq_line", "Echo '...' -- line", "echo '", "'", "echo '", "';"},
      {"btn_convert_echo_sq", "Echo '...'", "echo '", "';", nullptr, nullptr},
      {"btn_convert_sq_line", "Single quotes '...' -- line", "'", "'", "'", "';"},
      {"btn_convert_sq", "Single quotes '...';", "'", "';", nullptr, nullptr},
      {"btn_convert_dq_line", "Double quotes \"...\"; -- line", "\"", "\"", "\"", "\";"},
      {"btn_convert_dq", "Double quotes \"\"", "\"", "\";", nullptr, nullptr},
      {"btn_convert_dq_lf_line", "Double quotes and linefeed \"...\\n\"; -- line", "\"", "\\n\"", "\"", "\\n\";"},
      {"btn_convert_dq_lf", "Double quotes and linefeed \"...\\n\";", "\"", "\\n\";", nullptr, nullptr},
      {"btn_convert_dq_cr_line", "Double quotes and carriage return \"...\\r\"; -- line", "\"", "\\r\"", "\"",
       "\\r\";"},
      {"btn_convert_dq_cr", "Double quotes and carriage return \"...\\r\";", "\"", "\\r\";", nullptr, nullptr},
      {"btn_convert_dq_tab_line", "Double quotes and horizontal tab \"...\\t\"; -- line", "\"", "\\t\"", "\"",
       "\\t\";"},
      {"btn_convert_dq_tab", "Double quotes and horizontal tab \"...\\t\";", "\"", "\\t\";", nullptr, nullptr},
  };
  // A row with a prefix becomes a line-wise command and the others plain wraps. The "\\n", "\\r"
  // and "\\t" pieces hold a backslash and a letter, so the PHP escape is inserted rather than a
  // real control character. The Convert menu is gathered by the btn_convert_ prefix, so this table
  // also fixes that menu's order.
  for (const Conversion& c : conversions) {
    if (c.prefix)
      t.lineWise(c.id, c.caption, c.open, c.close, c.prefix, c.suffix);
    else
      t.wrap(c.id, c.caption, c.open, c.close);
  }
}

// Fills phpDocumentor rows: a DocBlock action, one named row per tag, a numbered copy of every
// tag, and numbered inline tags after them.
void addPhpDoc(Table& t) {
  t.category(QStringLiteral("PHP"));
  // The DocBlock row uses a dedicated action; its hint shows the comment skeleton written with LB.
  TInsertCommand& docBlock = t.add("TBXItem178", "DocBlock", A::DocBlock);
  docBlock.hint = "/**" LB "* " LB "*/";
  struct Tag {
    const char* name;
    const char* hint;
  };
  static const Tag tags[] = {
      {"abstract",
       "Use the @abstract tag to declare a method, class variable, or class that must be re-defined in a child class "
       "to be valid."},
      {"access",
       "If @access is private, the element will not be documented unless specified by command-line switch "
       "--parseprivate"},
      {"author", "Author of current element"},
      {"category", "The @category tag is used to organize groups of packages together"},
      {"copyright",
       "The @copyright tag is used to document the copyright information of any element that can be documented"},
      {"deprecated",
       "The @deprecated tag is used to document the deprecation version or other information of any element that can "
       "be documented except for page"},
      {"example", "Include an external example file with syntax highlighting"},
      {"final", "Use the @final tag to declare a method that cannot be overridden in a child class."},
      {"filesource",
       "Create a syntax-highlighted cross-referenced file containing source code of the current file and link to it"},
      {"global", "Document a global variable, or its use in a function/method"},
      {"ignore", "Use @ignore to prevent phpDocumentor from documenting an element, such as a duplicate element"},
      {"internal",
       "Use @internal to facilitate the creation of two sets of documentation, one for advanced developers or for "
       "internal company use, and the other for the general PHP public"},
      {"license", "Display a hyperlink to a URL for a license"},
      {"link", "Display a hyperlink to a URL in the documentation"},
      {"name",
       "Specify an alias to use for a procedural page or global variable in displayed documentation and linking"},
      {"package", "@package can only be used to document procedural pages or classes"},
      {"param", "Document a function parameter"},
      {"return", "Specify the return type of a function or method"},
      {"see", "Display a link to the documentation for an element"},
      {"since", "The @since tag may be used to document the release version of any element that can be documented"},
      {"static", "Use the @static tag to declare a method or class to be static"},
      {"staticvar", "Document a static variable's use in a function/method"},
      {"subpackage", "Specify sub-package to group classes or functions and defines into. Requires @package tag"},
      {"todo", "The @todo tag may be used to document future changes to any element that can be documented"},
      {"tutorial", "Display a link to the documentation for a tutorial"},
      {"uses",
       "Display a link to the documentation for an element, and create a backlink in the other element's "
       "documentation to this"},
      {"var", "Document the data type of a class variable"},
      {"version", "Version of current element"},
  };
  // The toolbar's items insert the bare tag; the menu's add a blank.
  for (const Tag& tag : tags) {
    const QString text = QStringLiteral("@") + tag.name;
    // Named rows such as btn_phpdoc_author insert "@author" with no trailing blank;
    // phpDocToolbarTags later finds exactly these because their ids do not end in a digit.
    t.wrap(QStringLiteral("btn_phpdoc_") + tag.name, text, text, "").hint = tag.hint;
  }
  int n = 0;
  for (const Tag& tag : tags) {
    const QString text = QStringLiteral("@") + tag.name;
    // The numbered copies run from btn_phpdoc_1 ("@abstract ") to btn_phpdoc_28 ("@version "); for
    // example, btn_phpdoc_17 is "@param ". InsertLayout relies on 28 here.
    t.wrap("btn_phpdoc_" + QString::number(++n), text, text + " ", "");
  }
  for (const char* inlineTag : {"{@id}", "{@internal}", "{@inheritdoc}", "{@link}", "{@source}", "{@toc}",
                                "{@tutorial}"}) {
    // n carries on from 28, so the seven inline tags get btn_phpdoc_29 to btn_phpdoc_35, the range
    // of the Inline Tags submenu.
    t.wrap("btn_phpdoc_" + QString::number(++n), inlineTag, QString::fromLatin1(inlineTag) + " ", "");
  }
}

// Fills the CSS category with a style block wrap, the selector dialogs, rule dialogs and the
// positioning dialog.
void addCss(Table& t) {
  t.category(QStringLiteral("CSS"));
  t.wrap("TBXItem143", "CSS", "<style type=\"text/css\">" LB IND, LB "</style>");
  t.dialog("TBXItem150", "Import...", "Tdlg_cssimport");
  t.dialog("TBXItem185", "Child...", "Tdlg_css_selector_child");
  t.dialog("TBXItem184", "Sibling...", "Tdlg_css_selector_sibling");
  t.dialog("TBXItem183", "Pseudo...", "Tdlg_css_selector_pseudo");
  // The open text is empty, so the selection stays before " {" and serves as the selector name of
  // an empty rule block.
  t.wrap("TBXItem152", "Selector", "", " {" LB IND LB "}");
  t.dialog("TBXItem188", "Simple...", "Tdlg_css_selector_simple");
  t.dialog("TBXItem187", "Class or ID...", "Tdlg_css_selector_class");
  t.dialog("TBXItem186", "Contextual...", "Tdlg_css_selector_contextual");
  t.dialog("TBXItem153", "Import Rule...", "Tdlg_cssimportrule");
  t.dialog("TBXItem154", "Media Rule...", "Tdlg_cssmediarule");
  // TBXItem21 opens the layer dialog; DialogLaunchOf gives Tdlg_divContainer the MemoSelect
  // selection mode, and ToolbarHTML shows this command.
  t.dialog("TBXItem21", "Positioning (Layer)...", "Tdlg_divContainer").hint = "Layer";
}

// Fills the JavaScript category: a script block, a function skeleton, the three message calls,
// document.write and the window.open dialog.
void addJavaScript(Table& t) {
  t.category(QStringLiteral("JavaScript"));
  t.wrap("MenuItemJSScript", "JavaScript", "<script type=\"text/javascript\">" LB IND, LB "</script>");
  t.wrap("MenuItemJSFunction", "Function", "function (", "){" LB LB "}");
  t.wrap("btn_js_alert", "Alert", "alert(\"", "\")");
  t.wrap("btn_js_confirm", "Confirm", "confirm(\"", "\")");
  t.wrap("btn_js_prompt", "Prompt", "prompt(\"", "\", \"\")");
  t.wrap("MenuItemJSDocumentWrite", "Document.write()", "document.write('", "')");
  t.dialog("MenuItemJSWindowOpen", "Window.open()...", "Tdlg_openwindow");
}

// Fills the SSI category with numbered echo rows for each variable name and wraps for the include,
// label, exec, ODBC and last-modified directives.
void addSsi(Table& t) {
  t.category(QStringLiteral("SSI"));
  static const char* const names[] = {
      "DOCUMENT_NAME", "DOCUMENT_URI",     "QUERY_STRING_UNESCAPED", "DATE_LOCAL",     "DATE_GMT",
      "LAST_MODIFIED", "REMOTE_ADDR",      "QUERY_STRING",           "SERVER_SOFTWARE", "SERVER_NAME",
      "GATEWAY_INTERFACE", "SERVER_PROTOCOL", "SERVER_PORT",         "REQUEST_METHOD", "PATH_INFO",
      "PATH_TRANSLATED", "SCRIPT_NAME",    "REMOTE_HOST",            "AUTH_TYPE",      "REMOTE_USER",
      "REMOTE_IDENT",  "CONTENT_TYPE",     "CONTENT_LENGTH",         "HTTP_ACCEPT",    "HTTP_USER_AGENT",
      "REFERER",       "FROM",             "FORWARDED",              "ACCEPT_LANGUAGE", "HTTP_COOKIE",
  };
  int n = 0;
  // Thirty names give btn_ssi_echo_1 to btn_ssi_echo_30, the range the Echo Variables menu lists;
  // the first inserts <!-- #echo var="DOCUMENT_NAME" -->.
  for (const char* name : names)
    t.replace("btn_ssi_echo_" + QString::number(++n), name, QStringLiteral("<!-- #echo var=\"") + name + "\" -->");
  struct Directive {
    const char* id;
    const char* caption;
    const char* open;
    const char* close;
  };
  static const Directive directives[] = {
      {"btn_ssi_file", "File", "<!--#INCLUDE FILE=\"", "\"-->"},
      {"btn_ssi_virtual", "Virtual", "<!--#INCLUDE VIRTUAL=\"", "\"-->"},
      {"btn_ssi_filesize", "File Size", "<!--#FSIZE VIRTUAL=\"", "\"-->"},
      {"btn_ssi_label", "Label", "<!--#LABEL=\"", "\"-->"},
      {"btn_ssi_goto", "Jump to Label", "<!--#GOTO=\"", "\"-->"},
      {"btn_ssi_exec_cgi", "Execute CGI", "<!--#EXEC CGI=\"", "\"-->"},
      {"btn_ssi_exec_cmd", "Execute Command", "<!--#EXEC CMD=\"", "\"-->"},
      {"btn_ssi_odbc_debug", "ODBC - Debug", "<!--#ODBC DEBUG=\"", "\"-->"},
      {"btn_ssi_odbc_connect", "ODBC - Connect", "<!--#ODBC CONNECT=\"", "DATASOURCE,USERNAME,PASSWORD\"-->"},
      {"btn_ssi_odbc_format", "ODBC - Format", "<!--#ODBC FORMAT=\"", "\"-->"},
      {"btn_ssi_flastmod_file", "FlastMOD - File", "<!--#FLASTMOD FILE=\"", "\"-->"},
      {"btn_ssi_flastmod_virtual", "FlastMOD - Virtual", "<!--#FLASTMOD VIRTUAL=\"", "\"-->"},
  };
  // Each directive puts the selection between its opening quote and the closing quote; the ODBC
  // connect row also appends a parameter list before the quote.
  for (const Directive& d : directives) t.wrap(d.id, d.caption, d.open, d.close);
}

// Four tag-case commands: open carries "upper" or "lower" as the argument of the action, not text
// to insert. The sel and all ids differ only in the action, selection or whole document.
void addTagCase(Table& t) {
  t.category(QStringLiteral("Tools"));
  t.add("btn_case_sel_html_uppercase", "Tags - Uppercase", A::TagCaseSelection, "upper");
  t.add("btn_case_sel_html_lowercase", "Tags - Lowercase", A::TagCaseSelection, "lower");
  t.add("btn_case_all_html_uppercase", "Tags - Uppercase", A::TagCaseDocument, "upper");
  t.add("btn_case_all_html_lowercase", "Tags - Lowercase", A::TagCaseDocument, "lower");
}

// Fills the Smarty category with comment and variable wraps and four numbered tables, whose
// numbers InsertLayout repeats when it lists them.
void addSmarty(Table& t) {
  t.category(QStringLiteral("Smarty"));
  t.wrap("btn_smarty_comment", "Comment", "{* ", " *}");
  t.wrap("btn_smarty_variable", "Variable", "{$", "}");
  struct Function {
    const char* caption;
    const char* open;
    const char* close;
  };
  static const Function builtIn[] = {
      {"{capture}", "{capture name=\"\" assign=\"\"}", "{/capture}"},
      {"{config_load}", "{config_load file=\"", "\" section=\"\" scope=\"\" global=\"\"}"},
      {"{foreach}", "{foreach from=\"\" item=\"\" key=\"\" name=\"\"}", "{/foreach}"},
      {"{foreachelse}", "{foreachelse}", ""},
      {"{if}", "{if}", "{/if}"},
      {"{elseif}", "{elseif}", ""},
      {"{else}", "{else}", ""},
      {"{include}", "{include file=\"\" assign=\"\"}", ""},
      {"{include_php}", "{include_php file=\"\" once=\"\" assign=\"\"}", ""},
      {"{insert}", "{insert name=\"\" assign=\"\" script=\"\"}", ""},
      {"{ldelim}{rdelim}", "{ldelim}", "{rdelim}"},
      {"{literal}", "{literal}", "{/literal}"},
      {"{php}", "{php}", "{/php}"},
      {"{config_load}", "{config_load file=\"\" section=\"\" scope=\"\" global=\"\"}", ""},
      {"{section}", "{section name=\"\" loop=\"\" start=\"\" step=\"\" max=\"\" show=\"\"}", "{/section}"},
      {"{strip}", "{strip}", "{/strip}"},
  };
  int n = 0;
  // Sixteen rows give btn_smarty_built_in_func_1 to _16, matching the Built-in Functions menu.
  for (const Function& f : builtIn) t.wrap("btn_smarty_built_in_func_" + QString::number(++n), f.caption, f.open, f.close);
  static const Function custom[] = {
      {"{assign}", "{assign var=\"", "\" value=\"\"}"},
      {"{counter}", "{counter name=\"", "\" start=\"\" skip=\"\" direction=\"\" print=\"\" assign=\"\"}"},
      {"{cycle}", "{cycle name=\"", "\" values=\"\" print=\"\" advance=\"\" delimiter=\"\" assign=\"\" reset=\"\"}"},
      {"{debug}", "{debug output=\"", "\"}"},
      {"{eval}", "{eval var=\"", "\" assign=\"\"}"},
      {"{fetch}", "{fetch file=\"", "\" assign=\"\"}"},
      {"{html_checkboxes}", "{html_checkboxes name=\"",
       "\" values=\"\" output=\"\" selected=\"\" options=\"\" separator=\"\" labels=\"\"}"},
      {"{html_image}", "{html_image file=\"", "\" height=\"\" width=\"\" basedir=\"\" alt=\"\" href=\"\" path_prefix=\"\"}"},
      {"{html_options}", "{html_options values=\"", "\" output=\"\" selected=\"\" options=\"\" name=\"\"}"},
      {"{html_radios}", "{html_radios name=\"", "\" values=\"\" output=\"\" selected=\"\" options=\"\" separator=\"\"}"},
      {"{html_select_date}", "{html_select_date prefix=\"", "\" time=\"\"}"},
      {"{html_select_time}", "{html_select_time prefix=\"", "\" time=\"\"}"},
      {"{html_table}", "{html_table loop=\"",
       "\" cols=\"\" rows=\"\" inner=\"\" table_attr=\"\" tr_attr=\"\" td_attr=\"\" trailpad=\"\" hdir=\"\" vdir=\"\"}"},
      {"{mailto}", "{mailto address=\"",
       "\" text=\"\" encode=\"\" cc=\"\" bcc=\"\" subject=\"\" newsgroups=\"\" followupto=\"\" extra=\"\"}"},
      {"{math}", "{math equation=\"", "\" format=\"\" var=\"\"}"},
      {"{popup_init}", "{popup_init src=\"", "\"}"},
      {"{popup}", "{popup text=\"", "\"}"},
      {"{textformat}", "{textformat style=\"",
       "\" indent=\"\" indent_first=\"\" indent_char=\"\" wrap=\"\" wrap_char=\"\" wrap_cut=\"\" assign=\"\" "
       "value=\"\"}"},
  };
  n = 0;
  for (const Function& f : custom) {
    ++n;
    // The ninth item has always carried the number 19.
    const int number = n == 9 ? 19 : n;
    // So the eighteen custom rows are numbered 1 to 8, then 19, then 10 to 18; InsertLayout puts
    // the same 19 at index 8 of its list.
    t.wrap("btn_smarty_custom_func_" + QString::number(number), f.caption, f.open, f.close);
  }
  static const char* const variables[] = {
      "$template_dir",       "$compile_dir",        "$config_dir",         "$plugins_dir",
      "$debugging",          "$debug_tpl",          "$debugging_ctrl",     "$autoload_filters",
      "$compile_check",      "$force_compile",      "$caching",            "$cache_dir",
      "$cache_lifetime",     "$cache_handler_func", "$cache_modified_check", "$config_overwrite",
      "$config_booleanize",  "$config_read_hidden", "$config_fix_newlines", "$default_template_handler_func",
      "$php_template_handler_func", "$php_handling", "$security",          "$security_dir",
      "$security_settings",  "$trusted_dir",        "$left_delimiter",     "$right_delimiter",
      "$compiler_class",     "$request_vars_order", "$request_use_auto_globals", "$error_reporting",
      "$compile_id",         "$use_sub_dirs",       "$default_modifiers",  "$default_resource_type",
  };
  n = 0;
  // Thirty-six variable names, each inserted as written with no close, numbered 1 to 36 for the
  // Class Variables menu.
  for (const char* v : variables) t.wrap("btn_smarty_class_var_" + QString::number(++n), v, v, "");
  // "postfilter()" stands where its unregister twin belongs; the menu has
  // always shown it so.
  static const char* const methods[] = {
      "append()", "append_by_ref()", "assign()", "assign_by_ref()", "clear_all_assign()", "clear_all_cache()",
      "clear_assign()", "clear_cache()", "clear_compiled_tpl()", "clear_config()", "config_load()", "display()",
      "fetch()", "get_config_vars()", "get_registered_object()", "get_template_vars()", "is_cached()",
      "load_filter()", "register_block()", "register_compiler_function()", "register_function()",
      "register_modifier()", "register_object()", "register_outputfilter()", "register_postfilter()",
      "register_prefilter()", "register_resource()", "trigger_error()", "template_exists()",
      "unregister_compiler_function()", "unregister_function()", "unregister_modifier()", "unregister_object()",
      "unregister_outputfilter()", "postfilter()", "unregister_prefilter()", "unregister_resource()",
  };
  n = 0;
  for (const char* m : methods) {
    // The open and close texts for each method name come from SmartyMethodWrap; the 37 methods
    // become btn_smarty_class_met_1 to _37.
    const std::optional<TWrapTexts> texts = SmartyMethodWrap(QString::fromLatin1(m));
    t.wrap("btn_smarty_class_met_" + QString::number(++n), m, texts->open, texts->close);
  }
}

// The call order fixes the order of the whole catalogue. Ids must stay unique, because
// FindInsertCommand keeps only the last row for an id that appears twice.
QList<TInsertCommand> buildCommands() {
  Table t;
  addFormat(t);
  addHtml(t);
  addPhp(t);
  addPhpDoc(t);
  addCss(t);
  addJavaScript(t);
  addSsi(t);
  addTagCase(t);
  addSmarty(t);
  return t.rows;
}

// Both ends are included, so numbered("aHeading", 1, 6) gives aHeading1 to aHeading6; if from is
// greater than to, the result is empty.
QStringList numbered(const QString& prefix, int from, int to) {
  QStringList ids;
  for (int i = from; i <= to; ++i) ids << prefix + QString::number(i);
  return ids;
}

QStringList withSeparatorsAfter(QStringList ids, const QStringList& after) {
  // indexOf is taken again for each anchor, so separators placed earlier do not put later ones in
  // the wrong spot. For items 1 to 13 with anchors 3, 9, 10 and 12, the list becomes 1 2 3 - 4 … 9
  // - 10 - 11 12 - 13. An anchor not in the list gives -1, so its separator lands at the front.
  for (const QString& anchor : after) ids.insert(ids.indexOf(anchor) + 1, QStringLiteral("-"));
  return ids;
}

// Reads InsertCommands, so it must only run after the catalogue exists; it is called only from
// InsertLayout's initializer. The result is the 28 named tag ids in tag-table order.
QStringList phpDocToolbarTags() {
  QStringList ids;
  for (const TInsertCommand& c : InsertCommands())
    if (c.id.startsWith(u"btn_phpdoc_") && !c.id.back().isDigit()) ids << c.id;
  return ids;
}

#undef LB
#undef IND

}  // namespace

// A function-local static, built on first use and never changed, so references and pointers to its
// rows stay valid for the rest of the program.
const QList<TInsertCommand>& InsertCommands() {
  static const QList<TInsertCommand> commands = buildCommands();
  return commands;
}

const TInsertCommand* FindInsertCommand(QStringView id) {
  // Built once on first lookup from pointers into the static command list; those pointers stay
  // valid because that list is never modified.
  static const QHash<QString, const TInsertCommand*> index = [] {
    QHash<QString, const TInsertCommand*> map;
    for (const TInsertCommand& c : InsertCommands()) map.insert(c.id, &c);
    return map;
  }();
  // An unknown id gives nullptr. The view is copied to a QString because the hash is keyed by
  // QString.
  return index.value(id.toString(), nullptr);
}

// Each entry pairs a menu id with its caption, and three of them carry a third flag. These ids are
// the lists InsertLayout fills and the targets it names with '>'; bColorButton is both a command
// id and a menu id.
const QList<TInsertMenu>& InsertMenus() {
  static const QList<TInsertMenu> menus = {
      {"Menu_Format", "F&ormat"},
      {"MenuItemFormatHeadings", "Headings"},
      {"MenuItemFormatLetterSpacing", "Letter-Spacing"},
      {"MenuItemFormatComputerOutput", "Computer Output Tags"},
      {"MenuItemFormatCitation", "Citation-, Quotation-, and Definition Tags"},
      {"bColorButton", "Colors"},
      {"Menu_HTML", "H&TML"},
      {"MenuItemHTMLForms", "Forms"},
      {"MenuItemHTMLDoctype", "Doctype"},
      {"Menu_CSS", "&CSS"},
      {"MenuItemCSSSelectors", "Selectors", true},
      {"MenuItemCSSSelectorWizard", "Selector Wizard..."},
      {"Menu_PHP", "&PHP"},
      {"ItemPHPInsert", "PHP"},
      {"MenuItemPHPDefine", "Define PHP", true},
      {"MenuItemPHPStatements", "Statements"},
      {"MenuItemPHPFiles", "Files"},
      {"MenuItemPHPServerVariables", "Server Variables"},
      {"MenuItemPHPConvert", "Convert to PHP"},
      {"TBXSubmenuItem29", "phpDocumentor"},
      {"Menu_PHPDoc", "phpDocumentor Tags"},
      {"btn_phpdoc_inline", "Inline Tags"},
      {"ItemPHPphpDoc", "phpDocumentor"},
      {"Menu_Smarty", "Smarty"},
      {"btn_smarty_builtin", "Built-in Functions"},
      {"btn_smarty_custom", "Custom Functions"},
      {"btn_smarty_classvars", "Class Variables"},
      {"btn_smarty_classmethods", "Class Methods"},
      {"Menu_JS", "JavaScript"},
      {"MenuItemJSMessage", "Message Dialog"},
      {"Menu_SSI", "SSI", true},
      {"btn_ssi_echo", "Echo Variables"},
      {"btn_case", "Change Character Case"},
      {"btn_case_sel", "Selected Text"},
      {"btn_case_all", "Entire Document"},
  };
  return menus;
}

const QStringList& InsertMenuBarMenus() {
  // Top-level menus in menu-bar order. Menu_Smarty is not among them; it is reached through the
  // ">Menu_Smarty" item of Menu_PHP.
  static const QStringList menus = {"Menu_Format", "Menu_HTML", "Menu_CSS", "Menu_PHP", "Menu_JS", "Menu_SSI"};
  return menus;
}

const QList<TInsertToolbar>& InsertToolbars() {
  // Each toolbar has an id, a caption and a flag; the ids match the toolbar(...) lists in
  // InsertLayout.
  static const QList<TInsertToolbar> toolbars = {
      {"ToolbarHTML", "HTML", true},
      {"ToolbarParagraph", "Paragraph", false},
      {"ToolbarForms", "Forms", false},
      {"ToolbarPHP", "PHP", true},
      {"ToolbarFormat", "Format", false},
  };
  return toolbars;
}

const QList<TInsertLayout>& InsertLayout() {
  // Built once, on first call. In the item lists, '-' is a separator and '>' names a submenu list
  // defined here; '#' items and 'x=y' items are passed on as written.
  static const QList<TInsertLayout> layout = [] {
    // Each menu text is split from adjacent literals, so every piece but the last must end in a
    // space or two ids would fuse; SkipEmptyParts absorbs doubled spaces.
    const auto split = [](const char* items) { return QString::fromLatin1(items).split(u' ', Qt::SkipEmptyParts); };
    QList<TInsertLayout> l;
    const auto menu = [&](const char* id, const QStringList& items) { l.append({id, false, items}); };
    const auto toolbar = [&](const char* id, const QStringList& items) { l.append({id, true, items}); };

    menu("Menu_Format", split("aFont - aBold aItalic aUnderline aStrike - aLeft aCenter aRight aJustify - aNewLine "
                              "aBreakLine aNonBreak - >MenuItemFormatHeadings >MenuItemFormatLetterSpacing "
                              ">MenuItemFormatComputerOutput >MenuItemFormatCitation btn_item_insertion "
                              "btn_item_emphasis btn_item_strong aSubscript aSuperScript - aHorizontalLine - "
                              "aMoreColors aColorPicker"));
    menu("MenuItemFormatHeadings", numbered("aHeading", 1, 6));
    menu("MenuItemFormatLetterSpacing", split("aLetterSpace100 aLetterSpace150 aLetterSpace200"));
    menu("MenuItemFormatComputerOutput", split("btn_item_preformatted btn_item_teletype btn_item_sample "
                                               "btn_item_code btn_item_variable btn_item_keybord"));
    menu("MenuItemFormatCitation", split("btn_item_address btn_item_longquotation btn_item_shortquotation "
                                         "btn_item_abbreviation btn_item_acronym btn_item_textdirection "
                                         "btn_item_definitionterm btn_item_citation"));
    menu("bColorButton", split("#HTMLColorPalette - TBXItem24 ClrDefault - aMoreColors aColorPicker"));

    menu("Menu_HTML", split("MenuItemHTMLStart aHyperlink aImage aTable aList aListNumbered aListBulleted "
                            ">MenuItemHTMLForms - TBXItem114 aFlash MenuItemHTMLEmbed >MenuItemHTMLDoctype aMeta - "
                            "aChar"));
    menu("MenuItemHTMLForms", split("aForm aFormTextbox aFormTextarea aFormPassword aFormFileupload "
                                    "aFormPushButton aFormSubmit aFormReset aFormImage aFormRadio aFormCheckbox "
                                    "aFormDropdown aFormHidden"));
    // Gathered by prefix from the command list, so the Doctype menu follows the doctype table
    // order in addHtml.
    QStringList doctypes;
    for (const TInsertCommand& c : InsertCommands())
      if (c.id.startsWith(u"btn_doctype_")) doctypes << c.id;
    menu("MenuItemHTMLDoctype", doctypes);

    menu("Menu_CSS", split("TBXItem143 TBXItem150 >MenuItemCSSSelectors TBXItem152 >MenuItemCSSSelectorWizard "
                           "TBXItem153 TBXItem154 - TBXItem21"));
    menu("MenuItemCSSSelectors", split("TBXItem185 TBXItem184 TBXItem183"));
    menu("MenuItemCSSSelectorWizard", split("TBXItem188 TBXItem187 TBXItem186"));

    menu("Menu_PHP", split("btn_item_php_tags1 >MenuItemPHPDefine >MenuItemPHPStatements btn_item_php_class "
                           "btn_item_php_function btn_item_php_variable >MenuItemPHPFiles - "
                           "MenuItemPHPServerVariablesDialog >MenuItemPHPServerVariables >MenuItemPHPConvert - "
                           ">TBXSubmenuItem29 >Menu_Smarty"));
    // The menu entry and the toolbar dropdown list the same five alternative PHP tag wraps, tags2
    // to tags6.
    menu("MenuItemPHPDefine", numbered("btn_item_php_tags", 2, 6));
    menu("ItemPHPInsert", numbered("btn_item_php_tags", 2, 6));
    menu("MenuItemPHPStatements", withSeparatorsAfter(numbered("itemPHPCS_", 1, 13), {"itemPHPCS_3", "itemPHPCS_9",
                                                                                     "itemPHPCS_10", "itemPHPCS_12"}));
    menu("MenuItemPHPFiles", split("btn_item_php_includefile btn_item_php_requirefile btn_item_php_includefileonce "
                                   "btn_item_php_requirefileonce"));
    menu("MenuItemPHPServerVariables",
         withSeparatorsAfter(numbered("btn_item_php_servervariables", 1, 34),
                             {"btn_item_php_servervariables1", "btn_item_php_servervariables3"}));
    QStringList convertMenu;
    for (const TInsertCommand& c : InsertCommands())
      if (c.id.startsWith(u"btn_convert_")) convertMenu << c.id;
    // The single-quote twins of the escape conversions are the shell's and
    // follow these in the same menu.
    menu("MenuItemPHPConvert", withSeparatorsAfter(convertMenu, {"btn_convert_print_sq", "btn_convert_echo_sq",
                                                                 "btn_convert_dq", "btn_convert_dq_lf",
                                                                 "btn_convert_dq_cr", "btn_convert_dq_tab"}));
    menu("TBXSubmenuItem29", split(">Menu_PHPDoc"));
    // Numbered tags 1 to 28 with trailing blanks, then a separator and the inline-tag submenu
    // numbered 29 to 35.
    menu("Menu_PHPDoc", numbered("btn_phpdoc_", 1, 28) << "-" << ">btn_phpdoc_inline");
    menu("btn_phpdoc_inline", numbered("btn_phpdoc_", 29, 35));
    // The toolbar dropdown offers the DocBlock, the named tags without trailing blanks, and the
    // full tag menu as a submenu.
    menu("ItemPHPphpDoc", QStringList{"TBXItem178", "-"} + phpDocToolbarTags() + QStringList{"-", ">Menu_PHPDoc"});

    menu("Menu_Smarty", split("btn_smarty_comment btn_smarty_variable - >btn_smarty_builtin >btn_smarty_custom "
                              ">btn_smarty_classvars >btn_smarty_classmethods"));
    menu("btn_smarty_builtin", numbered("btn_smarty_built_in_func_", 1, 16));
    QStringList custom = numbered("btn_smarty_custom_func_", 1, 18);
    // Index 8 is the ninth item, which addSmarty numbers 19 instead of 9.
    custom[8] = QStringLiteral("btn_smarty_custom_func_19");
    menu("btn_smarty_custom", custom);
    menu("btn_smarty_classvars", numbered("btn_smarty_class_var_", 1, 36));
    menu("btn_smarty_classmethods", numbered("btn_smarty_class_met_", 1, 37));

    // The JavaScript menu reuses the PHP Statements submenu rather than a list of its own.
    menu("Menu_JS", split("MenuItemJSScript MenuItemJSFunction >MenuItemPHPStatements >MenuItemJSMessage "
                          "MenuItemJSDocumentWrite MenuItemJSWindowOpen"));
    menu("MenuItemJSMessage", split("btn_js_alert btn_js_confirm btn_js_prompt"));

    menu("Menu_SSI", split(">btn_ssi_echo - btn_ssi_file btn_ssi_virtual btn_ssi_filesize - btn_ssi_label "
                           "btn_ssi_goto - btn_ssi_exec_cgi btn_ssi_exec_cmd - btn_ssi_odbc_debug "
                           "btn_ssi_odbc_connect btn_ssi_odbc_format - btn_ssi_flastmod_file "
                           "btn_ssi_flastmod_virtual"));
    menu("btn_ssi_echo", numbered("btn_ssi_echo_", 1, 30));

    menu("btn_case", split(">btn_case_sel >btn_case_all"));
    menu("btn_case_sel", split("btn_case_sel_html_uppercase btn_case_sel_html_lowercase"));
    menu("btn_case_all", split("btn_case_all_html_uppercase btn_case_all_html_lowercase"));

    // The color button appears both as a submenu item pointing at the bColorButton list and as the
    // plain bColorButtonX command.
    toolbar("ToolbarFormat", split("#FormatOptions #FontBox aBold aItalic aUnderline aFont >bColorButton=bColorButton "
                                   "bColorButtonX"));
    toolbar("ToolbarParagraph", split("aLeft aCenter aRight aJustify - aNewLine"));
    toolbar("ToolbarHTML", split("aHyperlink aImage aTable aList TBXItem21"));
    toolbar("ToolbarForms", split("aForm aFormTextbox aFormTextarea aFormPassword aFormFileupload aFormPushButton "
                                  "aFormSubmit aFormReset aFormImage aFormRadio aFormCheckbox aFormDropdown "
                                  "aFormHidden"));
    // The PHP toolbar's first item opens the ItemPHPInsert list and names btn_item_php_tags1 after
    // '='.
    toolbar("ToolbarPHP", split(">ItemPHPInsert=btn_item_php_tags1 >MenuItemPHPStatements btn_item_php_variable "
                                ">MenuItemPHPConvert - >ItemPHPphpDoc"));
    return l;
  }();
  return layout;
}

const QList<TFormatOption>& FormatOptions() {
  // Sixteen options in a fixed order: three block styles, Heading 1 to Heading 6 built in the loop
  // (for example "Heading 2" with "<h2>" and "</h2>"), then seven list and definition forms.
  static const QList<TFormatOption> options = [] {
    QList<TFormatOption> o = {{"Normal", "<p>", "</p>"},
                              {"Formatted", "<pre>", "</pre>"},
                              {"Address", "<address>", "</address>"}};
    for (int level = 1; level <= 6; ++level) {
      const QString n = QString::number(level);
      o.append({"Heading " + n, "<h" + n + ">", "</h" + n + ">"});
    }
    o.append({{"List Item", "<li>", "</li>"},
              {"Numbered List", "<ol><li>", "</li></ol>"},
              {"Bulleted List", "<ul><li>", "</li></ul>"},
              {"Directory List", "<dir>", "</dir>"},
              {"Menu List", "<menu>", "</menu>"},
              {"Defined Term", "<dl><dt>", "</dt></dl>"},
              {"Defination", "<dl><dd>", "</dd></dl>"}});
    return o;
  }();
  return options;
}

// Starts from the command's dialog name with default settings, then adjusts the selection mode or
// modeless flag by dialog.
TDialogLaunch DialogLaunchOf(const TInsertCommand& command) {
  TDialogLaunch launch;
  launch.dialog = command.dialog;
  if (command.dialog == u"Tdlg_hyperlink") launch.selection = TDialogLaunch::Selection::Description;
  if (command.dialog == u"Tdlg_divContainer") launch.selection = TDialogLaunch::Selection::MemoSelect;
  if (command.dialog == u"Tdlg_font") launch.selection = TDialogLaunch::Selection::FontHolder;
  if (command.dialog == u"Tdlg_meta") launch.modeless = true;
  // The three form-button commands replace the whole launch with the dialog, a caption and a check
  // name, and the remaining members return to their defaults. Nothing is lost by this, since
  // Tdlg_form_button matches none of the names tested above.
  if (command.id == u"aFormPushButton") launch = {command.dialog, "Push Button", "chk_button"};
  if (command.id == u"aFormSubmit") launch = {command.dialog, "Submit Button", "chk_submit"};
  if (command.id == u"aFormReset") launch = {command.dialog, "Reset Button", "chk_reset"};
  return launch;
}

}  // namespace kx
