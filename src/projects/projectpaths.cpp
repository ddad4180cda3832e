#include "projects/projectpaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString Normalised(const QString &path)
{
    // Symbolic links resolved where the path exists; a path that does not
    // exist (a project root on a missing drive) is still compared as written.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return QDir::cleanPath(QDir::fromNativeSeparators(canonical.isEmpty() ? path : canonical));
}

} // namespace

bool IsPathBelow(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty() || QDir::isRelativePath(path) || QDir::isRelativePath(folder))
        return false;
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    QString root = Normalised(folder);
    const QString inner = Normalised(path);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return inner.size() > root.size() && inner.startsWith(root, cs);
}
