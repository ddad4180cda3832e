#pragma once
// The questions, messages and modal dialogs of the search commands, in one
// place so that tests can answer them.

#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

struct TSearchPrompts {
  // A confirmation with Yes and No.
  std::function<QMessageBox::StandardButton(QWidget* parent, const QString& text)> ask;
  // A message with an OK button; warning marks a failure.
  std::function<void(QWidget* parent, const QString& text, bool warning)> message;
  // Runs a modal dialog and returns its result.
  std::function<int(QDialog& dialog)> exec;
  // A one-line input box; nullopt on Cancel.
  std::function<std::optional<QString>(QWidget* parent, const QString& caption, const QString& prompt,
                                       const QString& value)>
      input;
  // A folder chooser; empty on Cancel.
  std::function<QString(QWidget* parent, const QString& title)> browseFolder;

  static TSearchPrompts& instance();
};
