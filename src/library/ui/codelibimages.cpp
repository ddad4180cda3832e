/*
 * Builds the fifteen tree pictures once, on the first call, and hands them out by number; a number
 * outside the table gives a null icon. Folder and file entries use the current application style's
 * standard icons, and the rest are lettered badges in fixed colours.
 */
#include "library/ui/codelibimages.h"

#include "platform/widgets/badgeicon.h"

#include <QApplication>
#include <QStyle>

#include <array>

namespace kx::library {
namespace {

// The array position is the number that library files and trees store, so inserting or moving an
// entry renumbers every later picture.
std::array<QIcon, 15> MakeImages()
{
    QStyle *style = QApplication::style();
    return {
        style->standardIcon(QStyle::SP_DirHomeIcon),      // 0 library
        style->standardIcon(QStyle::SP_DirIcon),          // 1 group
        LetterBadge(QColor(0x2e, 0x7d, 0x32), QStringLiteral("f")),  // 2 function
        LetterBadge(QColor(0x15, 0x65, 0xc0), QStringLiteral("k")),  // 3 keyword
        LetterBadge(QColor(0xc6, 0x28, 0x28), QStringLiteral("<")),  // 4 tag
        LetterBadge(QColor(0xef, 0x6c, 0x00), QStringLiteral("a")),  // 5 attribute
        LetterBadge(QColor(0x6a, 0x1b, 0x9a), QStringLiteral("p")),  // 6 property
        LetterBadge(QColor(0x55, 0x8b, 0x2f), QStringLiteral("@")),  // 7 documentation tag
        style->standardIcon(QStyle::SP_FileIcon),         // 8 kind of document
        style->standardIcon(QStyle::SP_FileDialogNewFolder),  // 9 document types
        LetterBadge(QColor(0x00, 0x83, 0x8f), QStringLiteral("t")),  // 10 type
        LetterBadge(QColor(0x79, 0x55, 0x48), QStringLiteral("{")),  // 11 Smarty comment, variable
        LetterBadge(QColor(0x45, 0x5a, 0x64), QStringLiteral("s")),  // 12 statement
        LetterBadge(QColor(0xad, 0x14, 0x57), QStringLiteral("$")),  // 13 variable
        LetterBadge(QColor(0x28, 0x35, 0x93), QStringLiteral("m")),  // 14 method
    };
}

}  // namespace

QIcon CodeLibImage(int index)
{
    // A function-local static is built on the first call only, so the style in force at that
    // moment is the one every later call sees.
    static const std::array<QIcon, 15> images = MakeImages();
    // For example, 14 gives the method badge, while 15 or -1 gives a null QIcon.
    return index >= 0 && index < int(images.size()) ? images[index] : QIcon();
}

}  // namespace kx::library
