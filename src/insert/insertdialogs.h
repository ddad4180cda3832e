#pragma once
// The insert dialogs by class name, and the commands that open them.

#include "insert/insertdialog.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class IMainServices;
class QLabel;
class QLineEdit;
class TCommandRegistry;

namespace kx {

// What a dialog reads of the main window when it is made.
struct TDialogContext {
  int htmlVersion = 1;        // the "HTML version" setting's index
  QString applicationTitle;   // for the page skeleton's generator line
  QString selectedText;       // the selection the command hands over
  std::function<bool(const QString& address)> shellOpen;
};

// Makes the dialog of a class name ("Tdlg_table"), with its fields at their
// initial values; null for a name that is not an insert dialog.
TInsertDialog* CreateInsertDialog(const QString& dialogClass, const TDialogContext& context, QWidget* parent);
// Every class name CreateInsertDialog knows.
QStringList InsertDialogClasses();

// The drop-down list's item dialog ("Dropdown Properties").
std::optional<TDropDownRow> RunDropDownItemDialog(QWidget* parent, const TDropDownRow& row);

// Gives every dialog command its dialog, and Tools > "Date and Time..." its
// own. A dialog's result goes into the active document through the main
// window's insertion channel.
void RegisterInsertDialogs(TCommandRegistry& registry, IMainServices& services);

// Helpers of the units of dialogs.
TInsertDialog* NewInsertDialog(const QString& className, const QString& caption, QWidget* parent);
TDialogBuilder MemoBuilder(std::function<QString(const TDialogFields& fields)> build);
// A picture chosen for an image: its size goes into Width and Height and it
// is shown on the Preview page. One that cannot be read changes nothing.
std::function<bool(const QString& path)> PictureLoader(QLineEdit* width, QLineEdit* height, QLabel* preview);
QLabel* AddPreviewPage(TInsertDialog* dialog, const QString& caption);

// Makers by class name; each unit of dialogs adds its own.
using TDialogMaker = std::function<TInsertDialog*(const TDialogContext& context, QWidget* parent)>;
using TDialogMakers = QHash<QString, TDialogMaker>;
void AddHtmlDialogs(TDialogMakers& makers);
void AddFormDialogs(TDialogMakers& makers);
void AddFurtherDialogs(TDialogMakers& makers);
void AddCssDialogs(TDialogMakers& makers);

}  // namespace kx
