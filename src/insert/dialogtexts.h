#pragma once
// The texts the insert dialogs build, as pure functions over the fields a
// dialog collects (control name -> text or check state). The dialogs only
// collect; everything they write is decided here. Line breaks are "\n",
// which the insertion channel turns into the document's own; values are
// written as typed (the escape option only puts a backslash before double
// quotes).

#include "insert/inserttexts.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace kx {

// What a dialog's controls hold, by control name. A text control gives its
// text, a check box or radio button whether it is checked; a control that
// is not there reads as empty and unchecked.
class TDialogFields {
public:
  TDialogFields() = default;
  TDialogFields(std::initializer_list<std::pair<QString, QVariant>> values);

  QString text(const QString& name) const { return m_values.value(name).toString(); }
  bool checked(const QString& name) const { return m_values.value(name).toBool(); }
  TDialogFields& set(const QString& name, const QVariant& value);

private:
  QHash<QString, QVariant> m_values;
};

// One attribute of a dialog: written as attribute="field text" plus a blank
// when the control's text is not empty; with `fixed` set, the control is a
// check box and `fixed` (with its blank) is written when it is checked.
struct TAttributeField {
  QString attribute;
  QString control;
  QString fixed;
};

// The attributes of the Advanced and CSS pages, in their order after a
// dialog's own: style, class, name, id, lang, accesskey, tabindex, dir, title.
const QList<TAttributeField>& CommonAttributes();

// The attribute texts of `attributes` in their order.
QString AttributeText(const TDialogFields& fields, const QList<TAttributeField>& attributes);
// Blanks and control characters off both ends (or the end only).
QString TrimBlanks(QStringView text);
QString TrimBlanksRight(QStringView text);
// A backslash before every double quote.
QString EscapeQuotes(QStringView text);
// The whole text escaped when the dialog's escape option ("chk_escape") is
// checked.
QString ApplyEscapeOption(const TDialogFields& fields, const QString& text);
// The closing of an empty element under an "HTML version" index: ">" for
// the HTML 4.01 versions (0 to 2), " />" for the XHTML ones.
QString VersionClosing(int htmlVersionIndex);
// opening + attributes, trimmed, + closing, escaped when the option is on.
QString ElementText(const TDialogFields& fields, const QString& opening, const QList<TAttributeField>& attributes,
                    const QString& closing);

// Choice lists of the dialogs.
const QStringList& AccessKeys();      // the 40 entries of "Accesskey"
const QStringList& UrlSchemes();      // "", "http://", ... "mailto:"
const QStringList& LinkTargets();     // "_self", "_top", "_blank", "_parent"
const QStringList& ImageAlignments(); // "left" ... "center"

// Hyperlink, image, table, list and layer.
QString HyperlinkText(const TDialogFields& fields);
QString ImageText(const TDialogFields& fields, int htmlVersionIndex);
// `rows`: the grid's cell texts, row by row.
QString TableText(const TDialogFields& fields, const QList<QStringList>& rows);
QString ListText(const TDialogFields& fields, const QStringList& items);
QString LayerText(const TDialogFields& fields, const QString& selection);

// The page skeleton. The document types are the 21 entries of its list.
const QStringList& DocumentTypes();
QString PageSkeletonText(const TDialogFields& fields, const QString& applicationTitle);

// The form controls with one element each, by dialog class
// ("Tdlg_form_text"...); the drop-down list with its rows.
QString FormControlText(const QString& dialogClass, const TDialogFields& fields);
const QStringList& UpperCaseAlignments();
struct TDropDownRow {
  QString choice;
  QString value;
};
QString DropDownText(const TDialogFields& fields, const QList<TDropDownRow>& rows);

// Font editor, Flash, embed, meta, window.open.
QString FontEditorText(const TDialogFields& fields);
QString FlashText(const TDialogFields& fields, int htmlVersionIndex);
QString EmbedText(const TDialogFields& fields);
QString MetaText(const TDialogFields& fields);
QString WindowOpenText(const TDialogFields& fields);

// The PHP server variables of the picker, with their descriptions.
struct TNamedText {
  QString name;
  QString text;
};
const QList<TNamedText>& ServerVariableRows();
QString ServerVariableText(const QString& variable);

// The special characters, in the order they are added.
struct TSpecialCharacter {
  QString entity;  // "&copy;"
  QString character;
  QString description;
};
const QList<TSpecialCharacter>& SpecialCharacters();
// The same rows ordered by their character as the locale compares texts.
QList<TSpecialCharacter> SpecialCharactersByCharacter();

// The colour picker's value text: "#" and upper-case hexadecimal digits.
QString PickerColorText(int red, int green, int blue);

// Style sheets: the link, the import and media rules and the selectors.
const QList<TNamedText>& MediaTypes();     // name and hint, "all" ... "tv"
const QStringList& CssElements();           // the selector lists' 44 entries
const QStringList& CssPseudoClasses();      // ":after" ... ":visited"
QString CssImportText(const TDialogFields& fields);
QString CssImportRuleText(const TDialogFields& fields);
QString CssMediaRuleText(const TDialogFields& fields);
// A rule around the selection: selector + " {" LB indent, and LB "}".
TWrapTexts SelectorRuleWrap(const QString& selector);
// element + "." or "#" + name; empty when there is no element to build on.
QString ClassSelector(const QString& element, const QString& name, bool id);
// element, then "." or "#" + name when a name is given, then the pseudo-class;
// empty without an element or a pseudo-class.
QString PseudoSelector(const QString& element, const QString& name, const QString& pseudoClass, bool id);
// A rule whose body holds `marker` (where the caret or the selection goes):
// the child (">") and sibling ("+") rules indent it by two blanks, the
// pseudo-class rule does not.
QString ChildRuleText(const QString& parent, const QString& child, const QString& marker);
QString SiblingRuleText(const QString& first, const QString& second, const QString& marker);
QString PseudoRuleText(const QString& selector, const QString& marker);

}  // namespace kx
