#pragma once

// Rules of the project and file browsers and of the quick-open lists that
// need no widgets.

#include <QList>
#include <QString>
#include <QStringList>

// Quick-open: indexes of the entries whose name part (after the last "/")
// holds the search text, ASCII letters in any case; all for an empty text.
QList<int> FilterFileList(const QStringList &files, const QString &search);

// "Web Files": a file is shown when its extension with the dot, upper-cased,
// occurs anywhere in the upper-cased extension list. No extension: hidden.
bool WebFilesAccept(const QString &fileName, const QString &extensionList);

// The label's colour test: the file exists and begins with the root and a
// path separator (letters compared in any case).
bool FileLiesInProject(const QString &fileName, const QString &rootFolder);

// Inserting names, one entry per selected item in selection order, empty
// for an item that is no file (skipped): the file browser ends each name
// with a line break, the project browser puts one before every name but
// that of the first selected item.
QString FileBrowserInsertText(const QStringList &names);
QString ProjectBrowserInsertText(const QStringList &names);

// The page's "go up" step for the page Down/Up keys of the quick-open list:
// rows that fit plus one, clamped to the list.
int PageStepTarget(int current, int rowsThatFit, int rowCount, bool down);

// Copies a file, or a folder's contents, into a folder. A name that exists
// there gets " (2)", " (3)"... before its extension. Symbolic links to
// folders are not followed (copied as links), and the target is never
// copied into itself. Returns the errors, one per item that failed.
QStringList ImportIntoFolder(const QString &source, const QString &targetFolder);
// The name the import gives `name` in `folder`.
QString FreeNameIn(const QString &folder, const QString &name);

// "Create a new folder": the path to create, or empty when the name is
// empty or the folder exists (then nothing happens).
QString NewFolderPath(const QString &parentFolder, const QString &name);
