/*
 * Reads and writes whole stored files with every step checked. WriteWholeFile refuses anything but
 * a regular file. It writes through QSaveFile, checking each write, the flush and the fsync, and
 * syncs the folder after the rename. WriteFileAtomically turns its reason into a SaveResult.
 * ReadWholeFile applies the same regular-file check before opening and caps what it reads.
 * FreeBackupPath and BackUpUnreadableFile keep a copy before a file is replaced, and
 * FolderWriteProblem probes a folder by writing to it.
 */
#include "platform/safewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// The rename itself lives in the folder's entry list; without this a crash
// right after the commit may still show the old file.
void SyncFolder(const QString &path)
{
    // A read-only descriptor of the folder is enough for fsync. If the folder cannot be opened,
    // the sync is skipped without a report.
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

} // namespace

QString WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile would put a regular file in place of a device or pipe (as
    // root, of a system device) and follows links to anywhere.
    if (const QString why = kx::NotRegularFileReason(path); !why.isEmpty())
        return why;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // cancelWriting discards the temporary file, so the old file stays as it was. An empty reason
    // is replaced by a generic one.
    auto fail = [&file](const QString &why) {
        file.cancelWriting();
        return why.isEmpty() ? QStringLiteral("Unknown write error") : why;
    };
    // write may take fewer bytes than offered, so the loop resumes where it stopped. A result of
    // zero or less ends it as a failure.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return fail(file.errorString());
        done += n;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(file.errorString());
#ifdef Q_OS_UNIX
    // The fsync runs before commit, so the new contents are on disk before the rename makes them
    // visible.
    if (::fsync(file.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    if (!file.commit())
        return file.errorString().isEmpty() ? QStringLiteral("Unknown write error") : file.errorString();
#ifdef Q_OS_UNIX
    // Reached only after a successful commit. A failed folder sync is not reported.
    SyncFolder(path);
#endif
    return {};
}

namespace kx {

SaveResult WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QString why = WriteWholeFile(path, bytes);
    if (!why.isEmpty())
        return SaveResult::failure(QStringLiteral("Cannot write \"%1\": %2").arg(path, why));
    return SaveResult::success();
}

QString NotRegularFileReason(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return info.isSymLink() ? QStringLiteral("it is a link to nothing") : QString();
    if (info.isFile())
        return {};
    if (info.isDir())
        return QStringLiteral("it is a folder");
    return info.isSymLink() ? QStringLiteral("it is a link to something that is not a regular file")
                            : QStringLiteral("it is not a regular file");
}

LoadResult<QByteArray> ReadWholeFile(const QString &path, qint64 maxBytes)
{
    LoadResult<QByteArray> result;
    QFile file(path);
    // A missing file returns the default result: Missing with an empty value. QFile::exists
    // follows links, so a link to nothing also reads as Missing here.
    if (!file.exists())
        return result;
    auto fail = [&](const QString &why) {
        result.status = LoadStatus::Failed;
        result.error = QStringLiteral("Cannot read \"%1\": %2").arg(path, why);
        result.value.clear();
        return result;
    };
    // Checked before opening: opening a pipe waits for a writer.
    if (const QString why = NotRegularFileReason(path); !why.isEmpty())
        return fail(why);
    const auto tooLarge = [&] {
        // With kMaxDataFileBytes (32 << 20) the message names 32 MB.
        return fail(QStringLiteral("it is larger than %1 MB, more than such a file ever holds")
                        .arg(maxBytes / (1024 * 1024)));
    };
    if (file.size() > maxBytes)
        return tooLarge();
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // The file may have grown since; never read more than the limit.
    result.value = file.read(maxBytes + 1);
    // The read asked for maxBytes + 1 bytes, so getting that extra byte shows the file grew past
    // the limit after size() was checked.
    if (result.value.size() > maxBytes)
        return tooLarge();
    if (file.error() != QFileDevice::NoError) {
        result.status = LoadStatus::Failed;
        result.error = QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString());
        result.value.clear();
        return result;
    }
    result.status = LoadStatus::Ok;
    return result;
}

QString FolderWriteProblem(const QString &folder)
{
    // Permissions alone would not tell (root writes anywhere, a read-only
    // mount refuses everyone): one byte really written answers.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kestrix-write-XXXXXX")));
    // The XXXXXX part becomes a unique suffix, and QTemporaryFile removes the probe when it goes
    // out of scope.
    if (!probe.open())
        return probe.errorString();
    if (probe.write("x", 1) != 1 || !probe.flush())
        return probe.errorString().isEmpty() ? QStringLiteral("Unknown write error") : probe.errorString();
    return {};
}

QString FreeBackupPath(const QString &path)
{
    QString candidate = path + QStringLiteral(".bak");
    // Numbering starts at 2: "x.conf.bak", then "x.conf.bak2", then "x.conf.bak3".
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = path + QStringLiteral(".bak") + QString::number(n);
    return candidate;
}

SaveResult BackUpUnreadableFile(const QString &path)
{
    if (const QString why = NotRegularFileReason(path); !why.isEmpty())
        return SaveResult::failure(QStringLiteral("Cannot write \"%1\": %2.").arg(path, why));
    // A missing path passes NotRegularFileReason with no reason, so it is caught here: there is
    // nothing to copy.
    if (!QFileInfo::exists(path))
        return SaveResult::success();
    const QString backup = FreeBackupPath(path);
    // QFile::copy does not overwrite an existing file, and FreeBackupPath picked a name that did
    // not exist.
    if (!QFile::copy(path, backup))
        return SaveResult::failure(
            QStringLiteral("Cannot keep a copy of \"%1\" as \"%2\"; the file was not overwritten.").arg(path, backup));
    return SaveResult::success();
}

}  // namespace kx
