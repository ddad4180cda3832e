#include "documents/documentlocation.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Used by both fromText and toText, so the form that is written and the form that is parsed stay
// the same.
const QString kRemotePrefix = QStringLiteral("ftp://[");
}

TDocumentLocation TDocumentLocation::untitled(int number) {
  TDocumentLocation loc;
  loc.m_kind = Kind::Untitled;
  loc.m_number = number;
  loc.m_path = QStringLiteral("Untitled %1").arg(number);
  return loc;
}

TDocumentLocation TDocumentLocation::local(const QString& path) {
  TDocumentLocation loc;
  loc.m_kind = Kind::Local;
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  // canonicalFilePath is empty when the file does not exist, so the cleaned absolute path is kept
  // instead; for example "a/../b.php" read from /home/u becomes "/home/u/b.php".
  loc.m_path = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
  return loc;
}

TDocumentLocation TDocumentLocation::remote(const QString& siteName, const QString& remotePath) {
  TDocumentLocation loc;
  loc.m_kind = Kind::Remote;
  loc.m_site = siteName;
  loc.m_path = remotePath;
  return loc;
}

TDocumentLocation TDocumentLocation::fromText(const QString& text) {
  if (text.startsWith(kRemotePrefix)) {
    const qsizetype close = text.indexOf(QLatin1Char(']'), kRemotePrefix.size());
    if (close >= 0)
      return remote(text.mid(kRemotePrefix.size(), close - kRemotePrefix.size()), text.mid(close + 1));
  }
  // Text that has the prefix but no "]" also ends up here, as a local path.
  return local(text);
}

QString TDocumentLocation::toText() const {
  if (m_kind == Kind::Remote)
    return kRemotePrefix + m_site + QLatin1Char(']') + m_path;
  return m_path;
}

QString TDocumentLocation::fileName() const {
  if (m_kind == Kind::Untitled)
    return m_path;
  // With no "/" in the path, lastIndexOf gives -1, so the whole path is returned.
  return m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool LocalPathLiesUnder(const TDocumentLocation& location, const QStringList& folders) {
  if (!location.isLocal())
    return false;
  const QString path = location.path();
  for (const QString& folder : folders) {
    if (folder.isEmpty())
      continue;
    // A folder that does not exist has an empty canonical path and is skipped.
    QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
      continue;
    // The trailing "/" makes the prefix test stop at a folder boundary: "/p/ab/x" does not start
    // with "/p/a/".
    if (!root.endsWith(QLatin1Char('/')))
      root += QLatin1Char('/');
    if (path.startsWith(root))
      return true;
  }
  return false;
}
