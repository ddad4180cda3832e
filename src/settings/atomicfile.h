#pragma once

#include "app/settings/fileresult.h"

#include <QByteArray>
#include <QString>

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
