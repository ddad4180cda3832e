/*
 * Wraps settings-file reads and writes in SaveResult and LoadResult values whose messages name the
 * path. Writing goes through WriteWholeFile, and reading loads the whole file at once.
 * BackUpUnreadableFile copies a file to the first unused backup name, so it must run before the
 * write that would replace that file.
 */
#include "app/settings/atomicfile.h"

#include "platform/safewrite.h"

#include <QFile>
#include <QFileInfo>

namespace kx {

SaveResult WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QString why = WriteWholeFile(path, bytes);
    if (!why.isEmpty())
        return SaveResult::failure(QStringLiteral("Cannot write \"%1\": %2").arg(path, why));
    return SaveResult::success();
}

LoadResult<QByteArray> ReadWholeFile(const QString &path)
{
    LoadResult<QByteArray> result;
    QFile file(path);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = LoadStatus::Failed;
        result.error = QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString());
        return result;
    }
    result.value = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.status = LoadStatus::Failed;
        result.error = QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString());
        // readAll can stop part way, so the value is cleared and a partial read is never taken for
        // the file's contents.
        result.value.clear();
        return result;
    }
    result.status = LoadStatus::Ok;
    return result;
}

QString FreeBackupPath(const QString &path)
{
    QString candidate = path + QStringLiteral(".bak");
    // For "a.xml" the candidates are "a.xml.bak", then "a.xml.bak2", "a.xml.bak3" and so on; no
    // "bak1" is ever tried.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = path + QStringLiteral(".bak") + QString::number(n);
    return candidate;
}

SaveResult BackUpUnreadableFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return SaveResult::success();
    const QString backup = FreeBackupPath(path);
    if (!QFile::copy(path, backup))
        return SaveResult::failure(
            QStringLiteral("Cannot keep a copy of \"%1\" as \"%2\"; the file was not overwritten.").arg(path, backup));
    return SaveResult::success();
}

}  // namespace kx
