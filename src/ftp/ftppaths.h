#pragma once
// Remote paths and the local paths built from them. A server chooses the
// names in its listings, so a name is used as a local path component only
// when it is a plain name, and the result must stay inside the target.

#include <QString>
#include <QStringView>

#include <optional>

// Not empty, not "." or "..", and no "/", "\", NUL, CR or LF.
bool IsPlainRemoteName(QStringView name);

// folder + "/" + name without doubling the slash ("/" + name at the root).
QString JoinRemotePath(const QString &folder, const QString &name);

// "." and ".." resolved, duplicate and trailing slashes dropped; relative
// paths are taken from base.
QString NormaliseRemotePath(const QString &base, const QString &path);

// True when a link in folder whose target is given leads to folder itself
// or to one of its ancestors (entering it would loop).
bool LinkLeadsUpwards(const QString &folder, const QString &target);

// The local path of remotePath below remoteRoot, placed under localRoot;
// nullopt when remotePath is not below remoteRoot or a component is not a
// plain name.
std::optional<QString> LocalPathBelow(const QString &localRoot, const QString &remoteRoot, const QString &remotePath);
