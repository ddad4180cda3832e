/*
 * Joins, normalises and compares slash-separated remote paths, and maps a remote path onto a local
 * folder. LinkLeadsUpwards first puts both of its paths through NormaliseRemotePath, so they are
 * compared in one absolute form. LocalPathBelow requires every component to pass
 * IsPlainRemoteName, then checks again that the cleaned local path stays under the local root.
 */
#include "ftp/ftppaths.h"

#include <QDir>
#include <QStringList>

bool IsPlainRemoteName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u'\0' || c == u'\r' || c == u'\n')
            return false;
    }
    return true;
}

QString JoinRemotePath(const QString &folder, const QString &name)
{
    // A folder that already ends in "/", such as the root, does not get a second one.
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString NormaliseRemotePath(const QString &base, const QString &path)
{
    const QString full = path.startsWith(u'/') ? path : base + u'/' + path;
    QStringList parts;
    for (const QString &part : full.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            // A ".." at the root is dropped, so "/../a" normalises to "/a" and the result never
            // climbs above "/".
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    // With no parts left the result is "/".
    return u'/' + parts.join(u'/');
}

bool LinkLeadsUpwards(const QString &folder, const QString &target)
{
    if (target.isEmpty())
        return false;
    const QString here = NormaliseRemotePath(QStringLiteral("/"), folder);
    const QString there = NormaliseRemotePath(here, target);
    // Example: folder "/a/b" with target ".." gives "/a", and "/a/b" starts with "/a/", so the
    // link leads upwards. The added slash stops a target "/a" from matching a folder "/ab".
    return there == u"/" || there == here || here.startsWith(there + u'/');
}

std::optional<QString> LocalPathBelow(const QString &localRoot, const QString &remoteRoot, const QString &remotePath)
{
    QString relative;
    // At the remote root every path lies below it, so the whole path counts as relative.
    if (remoteRoot == u"/") {
        relative = remotePath;
    } else {
        const QString prefix = remoteRoot.endsWith(u'/') ? remoteRoot : remoteRoot + u'/';
        if (!remotePath.startsWith(prefix))
            return std::nullopt;
        relative = remotePath.mid(prefix.size());
    }
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    for (const QString &part : parts) {
        if (!IsPlainRemoteName(part))
            return std::nullopt;
    }
    const QString root = QDir::cleanPath(localRoot);
    const QString local = QDir::cleanPath(root + u'/' + parts.join(u'/'));
    // A second check on the cleaned result; a root of "/" gets no extra slash, because "//" would
    // never match.
    if (!local.startsWith(root == u"/" ? root : root + u'/'))
        return std::nullopt;
    return local;
}
