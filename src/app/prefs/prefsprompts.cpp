/*
 * Supplies the one process-wide TPreferencePrompts, whose callbacks show the real Qt dialogs.
 * These are message boxes, text input, file and folder choosers, colour and font pickers, and the
 * auto-completion item dialog. PreferencePrompts hands out a reference to a function-local static,
 * so assigning to one of its members replaces that dialog for every later caller. Each callback
 * reports a dismissal as false, std::nullopt or an empty string.
 */
#include "app/prefs/prefsprompts.h"

#include "app/prefs/listpages.h"
#include "platform/widgets/colourdialog.h"
#include "platform/widgets/messagebox.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

TPreferencePrompts &PreferencePrompts()
{
    // Created on the first call and kept for the life of the program. The lambdas are given in the
    // member order of the struct, so askYesNo comes first.
    static TPreferencePrompts prompts{
        [](QWidget *parent, TPreferencePrompts::Kind kind, const QString &text) {
            // Warning and Information get their own icons; Confirmation, and any other kind, falls
            // through to the question icon.
            const QMessageBox::Icon icon = kind == TPreferencePrompts::Kind::Warning       ? QMessageBox::Warning
                                           : kind == TPreferencePrompts::Kind::Information ? QMessageBox::Information
                                                                                           : QMessageBox::Question;
            // Only Yes counts as true; No, or closing the box, gives false.
            return PlainMessageBox(parent, icon, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        },
        [](QWidget *parent, const QString &text) {
            return PlainMessageBox(parent, QMessageBox::Warning, text,
                                   QMessageBox::Ok | QMessageBox::Cancel)
                   == QMessageBox::Ok;
        },
        [](QWidget *parent, const QString &, const QString &text) {
            // The title argument is ignored; the box shows just the text with a critical icon.
            PlainMessageBox(parent, QMessageBox::Critical, text);
        },
        [](QWidget *parent, const QString &title, const QString &label,
           const QString &value) -> std::optional<QString> {
            bool ok = false;
            // `ok` stays false on Cancel, which yields nullopt even when the edit held text.
            const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, value, &ok);
            return ok ? std::optional<QString>(text) : std::nullopt;
        },
        [](QWidget *parent, const QString &filter, const QString &current) {
            // The caption is fixed; `current` only sets where the chooser starts.
            return QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), current, filter);
        },
        [](QWidget *parent, const QString &title, const QString &current) {
            return QFileDialog::getExistingDirectory(parent, title, current);
        },
        [](QWidget *parent, const QColor &initial) -> std::optional<QColor> {
            // An invalid colour from ChooseColour is read as Cancel.
            const QColor colour = ChooseColour(initial, parent);
            return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
        },
        [](QWidget *parent, const QFont &initial) -> std::optional<QFont> {
            bool ok = false;
            const QFont font = QFontDialog::getFont(&ok, initial, parent);
            return ok ? std::optional<QFont>(font) : std::nullopt;
        },
        [](QWidget *parent, QString &name, QString &result) {
            // The dialog is seeded with the caller's texts. These are overwritten only when it is
            // accepted, so on Cancel the caller's strings stay untouched.
            Tdlg_autocomplete dialog(parent);
            dialog.SetItem(name, result);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            name = dialog.Name();
            result = dialog.Result();
            return true;
        },
    };
    return prompts;
}
