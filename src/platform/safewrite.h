#pragma once
// The one way the program writes a whole file. QSaveFile keeps the old file
// until the new one is complete, but its commit() can report success after a
// buffered write failed (a full disk leaves an empty file behind), so every
// step is checked here: each write, an explicit flush, the device's error
// state and an fsync before the rename.

#include "platform/fileresult.h"

#include <QByteArray>
#include <QString>

// Empty on success; otherwise why the file could not be written, and the old
// file (if any) is unchanged.
QString WriteWholeFile(const QString &path, const QByteArray &bytes);

namespace kx {

// Writes the whole file (see WriteWholeFile): a crash or a failed write
// leaves the old file whole, and a failed write is reported.
SaveResult WriteFileAtomically(const QString &path, const QByteArray &bytes);

// Reads the whole file; Missing when it does not exist.
LoadResult<QByteArray> ReadWholeFile(const QString &path);

// First free name of path + ".bak", path + ".bak2", ... so an earlier backup
// is never overwritten.
QString FreeBackupPath(const QString &path);

// Copies a file that could not be parsed aside before it gets rewritten.
// Succeeds trivially when the file no longer exists.
SaveResult BackUpUnreadableFile(const QString &path);

}  // namespace kx
