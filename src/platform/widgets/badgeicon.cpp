/*
 * Paints a badge icon on demand: a rounded square with centred white letters on a transparent
 * 16-pixel pixmap.
 */
#include "platform/widgets/badgeicon.h"

#include <QPainter>
#include <QPixmap>

QIcon LetterBadge(const QColor &colour, const QString &letters)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(140));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    QFont font = painter.font();
    // Two or more letters drop to 8 pixels so they fit the 13-pixel square.
    font.setPixelSize(letters.size() > 1 ? 8 : 10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letters);
    return QIcon(pixmap);
}
