#include "library/ui/codelibimages.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <array>

namespace kx::library {
namespace {

// A small round badge with a letter: the trees stay readable without a
// picture set of their own.
QIcon Badge(const QColor &colour, const QString &letter)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(140));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

std::array<QIcon, 15> MakeImages()
{
    QStyle *style = QApplication::style();
    return {
        style->standardIcon(QStyle::SP_DirHomeIcon),      // 0 library
        style->standardIcon(QStyle::SP_DirIcon),          // 1 group
        Badge(QColor(0x2e, 0x7d, 0x32), QStringLiteral("f")),  // 2 function
        Badge(QColor(0x15, 0x65, 0xc0), QStringLiteral("k")),  // 3 keyword
        Badge(QColor(0xc6, 0x28, 0x28), QStringLiteral("<")),  // 4 tag
        Badge(QColor(0xef, 0x6c, 0x00), QStringLiteral("a")),  // 5 attribute
        Badge(QColor(0x6a, 0x1b, 0x9a), QStringLiteral("p")),  // 6 property
        Badge(QColor(0x55, 0x8b, 0x2f), QStringLiteral("@")),  // 7 documentation tag
        style->standardIcon(QStyle::SP_FileIcon),         // 8 kind of document
        style->standardIcon(QStyle::SP_FileDialogNewFolder),  // 9 document types
        Badge(QColor(0x00, 0x83, 0x8f), QStringLiteral("t")),  // 10 type
        Badge(QColor(0x79, 0x55, 0x48), QStringLiteral("{")),  // 11 Smarty comment, variable
        Badge(QColor(0x45, 0x5a, 0x64), QStringLiteral("s")),  // 12 statement
        Badge(QColor(0xad, 0x14, 0x57), QStringLiteral("$")),  // 13 variable
        Badge(QColor(0x28, 0x35, 0x93), QStringLiteral("m")),  // 14 method
    };
}

}  // namespace

QIcon CodeLibImage(int index)
{
    static const std::array<QIcon, 15> images = MakeImages();
    return index >= 0 && index < int(images.size()) ? images[index] : QIcon();
}

}  // namespace kx::library
