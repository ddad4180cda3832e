#pragma once
// The insert commands in the main window: their handlers, the Format
// toolbar's boxes and colour button, and the menus and toolbars they fill.
// Each command reaches the document only through the main window's
// insertion channel (wrap, memo, caret marker) or the editor facade.

#include "insert/insertcommands.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class IMainServices;
class QWidget;
class TCommandRegistry;

namespace kx {

// Registers every insert command with its handler and places the menus,
// sub-menus, toolbar items and boxes that are not declared yet; entries the
// main window's own tables already hold are left where they are. Commands
// that open a dialog get it (RegisterInsertDialogs).
void RegisterInsertCommands(TCommandRegistry& registry, IMainServices& services);

// The indent text of the skeletons, read from "tab.dat" in the program
// folder; empty when it cannot be read.
QString ReadInsertIndentText(IMainServices& services);

// What a dialog command hands its dialog.
struct TInsertDialogRequest {
  QString commandId;
  TDialogLaunch launch;
  // The active document's selected text, for launches that take it.
  QString selectedText;
};
using TInsertDialogShow = std::function<void(const TInsertDialogRequest& request)>;

// Gives every command that opens `dialog` (a class name such as
// "Tdlg_hyperlink") a handler that calls `show`, which enables them; a later
// call replaces the handler. The
// dialog inserts its result itself, through IMainServices::MemoInsert.
void ProvideInsertDialog(TCommandRegistry& registry, IMainServices& services, const QString& dialog,
                         TInsertDialogShow show);

// The questions the commands ask; tests answer them.
struct TInsertPrompts {
  // "Import <body>...": the chosen file, empty on Cancel.
  std::function<QString(QWidget* parent)> bodyFile;
  // "Custom...": the chosen colour, invalid on Cancel.
  std::function<QColor(QWidget* parent, const QColor& initial)> customColor;
  // Whether the screen can be sampled here; "Color Picker..." is hidden
  // where it cannot.
  std::function<bool()> screenPickAvailable;
  // Picks a colour from the screen and reports it, or nothing when
  // cancelled; the report may come later, from the event loop.
  std::function<void(std::function<void(std::optional<QColor>)> done)> screenColor;
  std::function<void(QWidget* parent, const QString& text)> error;
};
TInsertPrompts& InsertPrompts();

}  // namespace kx
