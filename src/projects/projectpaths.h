#pragma once

#include <QString>

// True when path lies inside folder, at any depth (not the folder itself).
// Compared by whole path components after canonicalisation, so "/a/b" does
// not hold "/a/bc/x"; case-sensitive where the file system is.
// Both must be absolute; a relative or empty path is below nothing.
bool IsPathBelow(const QString &path, const QString &folder);
