#pragma once

// Parts of a local path ("/" separated), as the run and preview copies
// are named after the document.

#include <QString>

// "/www/" for "/www/index.php".
inline QString folderOf(const QString& path) {
  return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// ".php" for "index.php"; empty without an extension.
inline QString extensionOf(const QString& path) {
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.mid(dot) : QString();
}
