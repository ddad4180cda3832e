/*
 * Builds once a table from picture number to icon and answers lookups from it. The file and
 * section pictures come from the application style, the search picture prefers the theme's icon,
 * and the others are coloured letter badges.
 */
#include "codeintel/ui/treeimages.h"

#include "platform/widgets/badgeicon.h"

#include <QApplication>
#include <QHash>
#include <QStyle>

namespace {

QHash<int, QIcon> MakeImages()
{
    QStyle *style = QApplication::style();
    // Shared by the two require and the two include pictures, so each pair differs only in its
    // letters.
    const QColor include(0x55, 0x6b, 0x2f);
    const QColor require(0x8d, 0x4a, 0x1c);
    return {
        {0, style->standardIcon(QStyle::SP_FileIcon)},
        {2, style->standardIcon(QStyle::SP_DirClosedIcon)},
        {3, style->standardIcon(QStyle::SP_DirOpenIcon)},
        {4, LetterBadge(QColor(0x45, 0x5a, 0x64), QStringLiteral("c"))},
        {5, LetterBadge(QColor(0x15, 0x65, 0xc0), QStringLiteral("C"))},
        {6, LetterBadge(QColor(0x2e, 0x7d, 0x32), QStringLiteral("f"))},
        {7, LetterBadge(QColor(0xad, 0x14, 0x57), QStringLiteral("$"))},
        {8, LetterBadge(QColor(0x6a, 0x1b, 0x9a), QStringLiteral("k"))},
        {11, LetterBadge(require, QStringLiteral("r"))},
        {12, LetterBadge(require, QStringLiteral("r1"))},
        {13, LetterBadge(include, QStringLiteral("i"))},
        {14, LetterBadge(include, QStringLiteral("i1"))},
        {15, QIcon::fromTheme(QStringLiteral("edit-find"), style->standardIcon(QStyle::SP_FileDialogContentsView))},
        {20, LetterBadge(QColor(0x00, 0x83, 0x8f), QStringLiteral("I"))},
        {21, LetterBadge(QColor(0x28, 0x35, 0x93), QStringLiteral("^"))},
        {22, LetterBadge(QColor(0x00, 0x69, 0x5c), QStringLiteral("i"))},
    };
}

} // namespace

QIcon CodeTreeImage(int index)
{
    // Filled on the first call, which therefore needs a running QApplication for its style; later
    // calls only look up.
    static const QHash<int, QIcon> images = MakeImages();
    return images.value(index);
}
