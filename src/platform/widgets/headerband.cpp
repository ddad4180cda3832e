/*
 * Builds the caption band as a small widget tree, stacked with no margins or spacing: a 48-pixel
 * gradient strip holding the label, over a 6-pixel black line. Each part is coloured by its own
 * style sheet, and all parts are children of the returned widget.
 */
#include "platform/widgets/headerband.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QWidget *MakeHeaderBand(const QString &caption, bool bold, QWidget *parent, QLabel **label)
{
    auto *header = new QWidget(parent);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QWidget(header);
    top->setObjectName(QStringLiteral("panel_header_top"));
    top->setFixedHeight(48);
    // WA_StyledBackground lets a plain QWidget paint its style sheet background; without it
    // neither the gradient nor the black line would show.
    top->setAttribute(Qt::WA_StyledBackground);
    // The selector names the strip by object name, so the gradient does not cascade onto the label
    // inside it.
    top->setStyleSheet(QStringLiteral(
        "#panel_header_top { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 black, stop:1 rgb(54,54,54)); }"));
    auto *topLayout = new QHBoxLayout(top);
    auto *title = new QLabel(caption, top);
    title->setObjectName(QStringLiteral("lbl_header"));
    title->setStyleSheet(bold ? QStringLiteral("color: white; font-size: 18px; font-weight: bold;")
                              : QStringLiteral("color: white; font-size: 18px;"));
    topLayout->addWidget(title);
    auto *middle = new QWidget(header);
    middle->setObjectName(QStringLiteral("panel_header_middle"));
    middle->setFixedHeight(6);
    middle->setAttribute(Qt::WA_StyledBackground);
    middle->setStyleSheet(QStringLiteral("background: black;"));
    layout->addWidget(top);
    layout->addWidget(middle);
    if (label)
        *label = title;
    return header;
}
