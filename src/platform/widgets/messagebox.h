#pragma once
// The program's message boxes. Every one carries the program's title as its
// caption, whichever part of the program asks, and shows its text as it
// stands: a file name, a path or a line of the user's with "<" in it is no
// markup (Qt guesses rich text for a text that looks like it and would
// swallow "<body>").

#include <QMessageBox>

// "Kestrix 2007 Professional": the main window's caption without a document
// and the caption of every message box.
inline constexpr char kProgramTitle[] = "Kestrix 2007 Professional";

QString MessageBoxCaption();

// Shows the box and waits for the answer.
QMessageBox::StandardButton PlainMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The same box made but not shown, for one shown without waiting (open())
// or given buttons of its own.
QMessageBox *NewMessageBox(QMessageBox::Icon icon, const QString &text,
                           QMessageBox::StandardButtons buttons = QMessageBox::Ok, QWidget *parent = nullptr);
