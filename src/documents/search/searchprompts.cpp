/*
 * Supplies the working prompts behind TSearchPrompts. A function-local static is built on the
 * first call and returned every time after, so a test can overwrite its function members and
 * answer the questions itself. Questions, messages, modal dialogs, text input and folder choice
 * each map onto a plain message box, QDialog::exec, QInputDialog or QFileDialog.
 */
#include "documents/search/searchprompts.h"
#include "platform/widgets/messagebox.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>

TSearchPrompts& TSearchPrompts::instance() {
  static TSearchPrompts prompts{
      [](QWidget* parent, const QString& text) {
        return PlainMessageBox(parent, QMessageBox::Question, text,
                               QMessageBox::Yes | QMessageBox::No);
      },
      [](QWidget* parent, const QString& text, bool warning) {
        if (warning)
          PlainMessageBox(parent, QMessageBox::Warning, text);
        else
          PlainMessageBox(parent, QMessageBox::Information, text);
      },
      [](QDialog& dialog) { return dialog.exec(); },
      [](QWidget* parent, const QString& caption, const QString& prompt,
         const QString& value) -> std::optional<QString> {
        bool ok = false;
        const QString answer = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
        // Cancel gives nullopt, while OK with an empty field gives an empty string, so the two
        // stay apart.
        return ok ? std::optional<QString>(answer) : std::nullopt;
      },
      [](QWidget* parent, const QString& title) {
        return QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly);
      }};
  return prompts;
}
