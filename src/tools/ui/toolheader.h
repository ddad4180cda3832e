#pragma once
// The caption band at the top of the tools' dialogs.

#include <QString>

class QLabel;
class QWidget;

// White bold text on a dark blue gradient, named "lbl_header".
QLabel* ToolDialogHeader(const QString& text, QWidget* parent);
