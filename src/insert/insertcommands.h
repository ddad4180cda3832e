#pragma once
// The insert commands of the main window as data: what each one inserts,
// where it sits in the menus and toolbars, and which dialog it opens. The
// widgets part registers them; nothing here needs a widget.
//
// Texts: "\n" is a line break (the document's own when inserted) and
// kIndentMark the indent text. A backslash is always a character of the
// text: "\\n" inserts a backslash and an "n".

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace kx {

enum class TInsertAction {
  Wrap,            // open before the selection, close after it
  Replace,         // open replaces the selection
  LineWise,        // each selected line between prefix and suffix; wrap without a selection
  DocBlock,        // a documentation block of the selected lines
  HorizontalRule,  // the rule of the HTML version setting
  Dialog,          // opens `dialog`
  ImportBody,      // the body tag of a chosen file
  PaletteColor,    // the colour of the Colors palette
  CustomColor,     // the colour dialog sets the palette colour
  DefaultColor,    // the palette colour back to black
  ScreenColor,     // a colour picked from the screen
  TagCaseSelection,  // open: "upper" or "lower"
  TagCaseDocument,
};

struct TInsertCommand {
  QString id;
  QString caption;
  TInsertAction action = TInsertAction::Wrap;
  QString open;
  QString close;
  QString prefix;  // LineWise only
  QString suffix;
  QString dialog;  // Dialog only: the dialog's class name
  QString hint;
  QString shortcut;  // portable text ("Ctrl+B")
  QString category;
  bool hidden = false;
};

// Every command, in table order.
const QList<TInsertCommand>& InsertCommands();
const TInsertCommand* FindInsertCommand(QStringView id);

// A menu or sub-menu the commands fill.
struct TInsertMenu {
  QString id;
  QString caption;
  bool hidden = false;
};
const QList<TInsertMenu>& InsertMenus();
// The menus of the menu bar among them, in their order.
const QStringList& InsertMenuBarMenus();

// What the menus and toolbars hold, in order. Each item is a command id,
// "-" for a separator, ">" + menu id for a sub-menu (on a toolbar: a button
// with that drop-down; ">menu=command" makes the button itself run the
// command) or "#" + id for a toolbar widget.
struct TInsertLayout {
  QString parent;  // a menu or toolbar id
  bool toolbar = false;
  QStringList items;
};
const QList<TInsertLayout>& InsertLayout();

// The toolbars the commands fill.
struct TInsertToolbar {
  QString id;
  QString caption;
  bool visibleByDefault = true;
};
const QList<TInsertToolbar>& InsertToolbars();

// The entries of the "Formatting" box, in its order, and what each wraps
// the selection with.
struct TFormatOption {
  QString entry;
  QString open;
  QString close;
};
const QList<TFormatOption>& FormatOptions();

// What a dialog command hands its dialog before showing it.
struct TDialogLaunch {
  QString dialog;         // class name of the dialog ("Tdlg_hyperlink")
  QString windowCaption;  // a caption the dialog is shown with, when not its own
  QString preset;         // a control to set before showing ("chk_submit")
  enum class Selection { None, Description, MemoSelect, FontHolder } selection = Selection::None;
  bool modeless = false;
};
// The launch of a dialog command; a default launch for others.
TDialogLaunch DialogLaunchOf(const TInsertCommand& command);

}  // namespace kx
