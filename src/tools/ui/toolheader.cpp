/*
 * Builds the caption band of the tools' dialogs as a QLabel, which the given parent owns when one
 * is passed.
 */
#include "tools/ui/toolheader.h"

#include <QLabel>

QLabel* ToolDialogHeader(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("lbl_header"));
  // The gradient runs horizontally (x1:0 to x2:1), from the darker colour at the left edge to the
  // lighter one at the right.
  label->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold; padding: 10px; "
                                      "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #102040, "
                                      "stop:1 #506080); }"));
  return label;
}
