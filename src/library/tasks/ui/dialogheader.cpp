/*
 * Draws the header band shown at the top of the task-list dialogs and turns packed colour values
 * into QColor. The band is a left-to-right gradient with a bold white caption above a black line.
 */
#include "library/tasks/ui/dialogheader.h"

#include <QLinearGradient>
#include <QPainter>

namespace kx::tasks {

QColor ColourValue(unsigned value)
{
    // Red is taken from the low byte, green from the next and blue from the third, and higher bits
    // are ignored. For example, 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TDialogHeader::TDialogHeader(const QString &caption, QColor from, QColor to, QWidget *parent)
    : QWidget(parent)
    , m_caption(caption)
    , m_from(from)
    , m_to(to)
{
    setObjectName(QStringLiteral("lbl_header"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TDialogHeader::sizeHint() const
{
    QFont bold = font();
    bold.setBold(true);
    // Uses the same enlarged bold font as paintEvent, so the height fits the caption plus 18
    // pixels of padding.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    return QSize(200, QFontMetrics(bold).height() + 18);
}

void TDialogHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int line = 2;
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, m_from);
    gradient.setColorAt(1, m_to);
    // The gradient fills everything except the bottom 2 pixels, which take the black line.
    painter.fillRect(QRect(0, 0, width(), height() - line), gradient);
    painter.fillRect(QRect(0, height() - line, width(), line), Qt::black);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    painter.setFont(bold);
    painter.setPen(Qt::white);
    // The caption is inset 10 pixels on each side and centred vertically above the line.
    painter.drawText(rect().adjusted(10, 0, -10, -line), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
}

}  // namespace kx::tasks
