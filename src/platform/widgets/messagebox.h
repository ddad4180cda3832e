#pragma once
// A message box that shows its text as it stands: a file name, a path or a
// line of the user's with "<" in it is no markup (Qt guesses rich text for
// a text that looks like it and would swallow "<body>").

#include <QMessageBox>

QMessageBox::StandardButton PlainMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                            const QString &text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
