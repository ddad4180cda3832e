#include "codeintel/ui/treeimages.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

// A small rounded badge with a letter or two: readable without a picture
// set of our own.
QIcon Badge(const QColor &colour, const QString &letters)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(140));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(letters.size() > 1 ? 8 : 10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letters);
    return QIcon(pixmap);
}

QHash<int, QIcon> MakeImages()
{
    QStyle *style = QApplication::style();
    const QColor include(0x55, 0x6b, 0x2f);
    const QColor require(0x8d, 0x4a, 0x1c);
    return {
        {0, style->standardIcon(QStyle::SP_FileIcon)},
        {2, style->standardIcon(QStyle::SP_DirClosedIcon)},
        {3, style->standardIcon(QStyle::SP_DirOpenIcon)},
        {4, Badge(QColor(0x45, 0x5a, 0x64), QStringLiteral("c"))},
        {5, Badge(QColor(0x15, 0x65, 0xc0), QStringLiteral("C"))},
        {6, Badge(QColor(0x2e, 0x7d, 0x32), QStringLiteral("f"))},
        {7, Badge(QColor(0xad, 0x14, 0x57), QStringLiteral("$"))},
        {8, Badge(QColor(0x6a, 0x1b, 0x9a), QStringLiteral("k"))},
        {11, Badge(require, QStringLiteral("r"))},
        {12, Badge(require, QStringLiteral("r1"))},
        {13, Badge(include, QStringLiteral("i"))},
        {14, Badge(include, QStringLiteral("i1"))},
        {15, QIcon::fromTheme(QStringLiteral("edit-find"), style->standardIcon(QStyle::SP_FileDialogContentsView))},
        {20, Badge(QColor(0x00, 0x83, 0x8f), QStringLiteral("I"))},
        {21, Badge(QColor(0x28, 0x35, 0x93), QStringLiteral("^"))},
        {22, Badge(QColor(0x00, 0x69, 0x5c), QStringLiteral("i"))},
    };
}

} // namespace

QIcon CodeTreeImage(int index)
{
    static const QHash<int, QIcon> images = MakeImages();
    return images.value(index);
}
