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
// file (if any) is unchanged. A link to a regular file is written at its
// target; a path that is (or leads to) anything but a regular file is
// refused, so no device, pipe or folder is ever replaced.
QString WriteWholeFile(const QString &path, const QByteArray &bytes);

namespace kx {

// Writes the whole file (see WriteWholeFile): a crash or a failed write
// leaves the old file whole, and a failed write is reported.
SaveResult WriteFileAtomically(const QString &path, const QByteArray &bytes);

// The most the program reads of a stored file of each kind, far beyond any
// real one: a bigger file is refused rather than read into memory.
inline constexpr qint64 kMaxLineListBytes = 4 << 20;  // recent files, histories, reopen list, colours
inline constexpr qint64 kMaxDataFileBytes = 32 << 20;  // settings, XML lists, projects, todo items, layouts

// Reads the whole file; Missing when it does not exist. Only a regular file
// (or a link to one) of at most `maxBytes` is read: a device or a pipe would
// never end, so anything else fails at once.
LoadResult<QByteArray> ReadWholeFile(const QString &path, qint64 maxBytes = kMaxDataFileBytes);

// Why `path` cannot be written or read as a stored file: empty when it is
// missing, a regular file or a link that ends at one.
QString NotRegularFileReason(const QString &path);

// Why nothing can be written in `folder` (a read-only file system, a full
// disk, no right to write there), found by writing a scratch file; empty
// when a file can be written.
QString FolderWriteProblem(const QString &folder);

// First free name of path + ".bak", path + ".bak2", ... so an earlier backup
// is never overwritten.
QString FreeBackupPath(const QString &path);

// Copies a file that could not be parsed aside before it gets rewritten.
// Succeeds trivially when the file no longer exists; fails for anything that
// is not a regular file (which must not be rewritten either).
SaveResult BackUpUnreadableFile(const QString &path);

}  // namespace kx
