/*
 * Small desktop-facing helpers for the main window: filling and reordering QTreeWidget rows,
 * passing a file or web address to the desktop's program after a check, and a folder chooser that
 * keeps the choice under a root folder. The routines share no state, and each works only on the
 * widgets and strings it is given.
 */
#include "app/ui/shellutils.h"

#include "services/errorlog.h"
#include "services/utilities.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTreeWidget>
#include <QUrl>

void SwapListItems(QTreeWidget *list, int i, int j)
{
    if (i == j)
        return;
    QTreeWidgetItem *a = list->topLevelItem(i);
    QTreeWidgetItem *b = list->topLevelItem(j);
    // Copying and assigning QTreeWidgetItem moves each item's column data and flags, so the two
    // item objects stay at their rows and only what they show is exchanged.
    const QTreeWidgetItem copy(*a);
    *a = *b;
    *b = copy;
}

void AddListRow(QTreeWidget *list, const QString &caption, const QString &text1,
                const QString &text2, const QString &text3)
{
    list->addTopLevelItem(new QTreeWidgetItem({caption, text1, text2, text3}));
}

void AddListRowPair(QTreeWidget *listA, QTreeWidget *listB, const QString &captionA,
                    const QString &captionB)
{
    listA->addTopLevelItem(new QTreeWidgetItem({captionA}));
    listB->addTopLevelItem(new QTreeWidgetItem({captionB}));
}

bool ShellOpen(const QString &target)
{
    if (!IsShellOpenTarget(target)) {
        LogError(QStringLiteral("open"), QStringLiteral("refused to open \"%1\"").arg(target));
        return false;
    }
    // An absolute path becomes a file URL, and anything else is parsed as a URL as it stands.
    const QUrl url = QDir::isAbsolutePath(target) ? QUrl::fromLocalFile(target) : QUrl(target);
    return QDesktopServices::openUrl(url);
}

bool BrowseForFolder(QWidget *parent, const QString &title, const QString &root, QString &path,
                     bool showEditBox, bool includeFiles, bool showNewFolderButton)
{
    if (!QFileInfo(path).isDir())
        path.clear();
    // The dialog opens at `path` when it named an existing folder, otherwise at `root`. Qt's own
    // dialog is used so that these options take effect.
    QFileDialog dialog(parent, title, path.isEmpty() ? root : path);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, !includeFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, !showNewFolderButton);
    if (!showEditBox)
        dialog.setLabelText(QFileDialog::FileName, QString());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = dialog.selectedFiles().first();
    if (!root.isEmpty()) {
        const QString r = QDir::cleanPath(root), c = QDir::cleanPath(chosen);
        // The chosen folder must be the root or lie below it. With root /data/site, /data/site2
        // fails because the prefix is /data/site/, while a root of / already ends in a slash and
        // is used as is. On refusal `path` keeps its earlier value.
        if (c != r && !c.startsWith(r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/')))
            return false;  // nothing above the root may be chosen
    }
    path = chosen;
    return true;
}
