#pragma once
// The one way the program writes a whole file. QSaveFile keeps the old file
// until the new one is complete, but its commit() can report success after a
// buffered write failed (a full disk leaves an empty file behind), so every
// step is checked here: each write, an explicit flush, the device's error
// state and an fsync before the rename.

#include <QByteArray>
#include <QString>

// Empty on success; otherwise why the file could not be written, and the old
// file (if any) is unchanged.
QString WriteWholeFile(const QString &path, const QByteArray &bytes);
