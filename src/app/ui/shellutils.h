#pragma once
// The desktop-facing small routines: list-view rows, opening a file or
// address with its program, and the folder chooser.

#include <QString>

class QTreeWidget;
class QWidget;

// Exchanges the complete contents of rows i and j (both must be valid).
void SwapListItems(QTreeWidget *list, int i, int j);
void AddListRow(QTreeWidget *list, const QString &caption, const QString &text1,
                const QString &text2, const QString &text3);
void AddListRowPair(QTreeWidget *listA, QTreeWidget *listB, const QString &captionA,
                    const QString &captionB);

// Opens an existing file or folder, or an http, https or mailto address, with
// the desktop's program for it. Anything else is refused and logged; no
// shell ever sees the text.
bool ShellOpen(const QString &target);

// Folder chooser; true when the user chose an entry, which is then in `path`.
// A `path` that names no existing folder is cleared first.
bool BrowseForFolder(QWidget *parent, const QString &title, const QString &root, QString &path,
                     bool showEditBox, bool includeFiles, bool showNewFolderButton);
