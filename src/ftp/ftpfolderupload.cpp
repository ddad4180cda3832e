/*
 * Scans a local folder tree into a flat list of entries, then replays that list against the FTP
 * client: it creates each remote folder and puts each file. Totals, finished log lines and the
 * partial-file name sit under one mutex, so another thread can poll CurrentTotals, TakeLogLines
 * and PartialFile while Run works. Run fills m_totals from the scan first. Each entry opens a
 * pending line with StartLine and closes it with EndLine once its outcome is known, so only
 * complete lines are handed out. A failure is caught per entry and written into its line, and
 * cancellation is checked only between entries.
 */
#include "ftp/ftpfolderupload.h"

#include "ftp/ftpclient.h"
#include "ftp/ftperror.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// A folder's entry is appended before the recursion into it, so a folder always comes before its
// contents, and Run creates it remotely before uploading into it. prefix is the relative path with
// a trailing "/", for example "a/b/" for the files in a/b.
void ScanFolder(const QString &folder, const QString &prefix, const TUploadFilter &filter, TUploadTree &tree)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        // Tested before isDir and isFile, which follow links, so a link to a folder is neither
        // entered nor uploaded.
        if (info.isSymLink())
            continue;
        const QString name = info.fileName();
        if (info.isDir()) {
            // A refused folder is skipped together with everything below it, because the recursion
            // is skipped too.
            if (filter.matchDirectory && !filter.matchDirectory(name))
                continue;
            ++tree.folders;
            tree.entries.append({info.filePath(), prefix + name, true, 0});
            ScanFolder(info.filePath(), prefix + name + u'/', filter, tree);
        } else if (info.isFile()) {
            if (filter.matchFile && !filter.matchFile(name))
                continue;
            ++tree.files;
            // Sizes are taken at scan time; a file that changes afterwards does not change
            // totalBytes.
            tree.totalBytes += info.size();
            tree.entries.append({info.filePath(), prefix + name, false, info.size()});
        }
    }
}

} // namespace

TUploadTree ScanUploadTree(const QString &localRoot, const TUploadFilter &filter)
{
    TUploadTree tree;
    ScanFolder(localRoot, QString(), filter, tree);
    return tree;
}

// Examples: "pub" becomes "/pub/", and "" becomes "/". Remote paths are then the root plus an
// entry's relativePath.
QString NormaliseRemoteRoot(const QString &remoteRoot)
{
    QString root = remoteRoot;
    if (!root.startsWith(u'/'))
        root.prepend(u'/');
    if (!root.endsWith(u'/'))
        root.append(u'/');
    return root;
}

TFtpFolderUpload::TFtpFolderUpload(QString localRoot, QString remoteRoot, TUploadFilter filter)
    : m_localRoot(std::move(localRoot)), m_remoteRoot(NormaliseRemoteRoot(remoteRoot)), m_filter(std::move(filter))
{
}

TFtpFolderUpload::Totals TFtpFolderUpload::CurrentTotals() const
{
    std::lock_guard guard(m_lock);
    return m_totals;
}

QString TFtpFolderUpload::PartialFile() const
{
    // The window may close before the transfer has taken in the cancel:
    // the file in transfer then is the one cut short.
    std::lock_guard guard(m_lock);
    return m_partial.isEmpty() ? m_inTransfer : m_partial;
}

QStringList TFtpFolderUpload::TakeLogLines()
{
    std::lock_guard guard(m_lock);
    // The hand-over and the emptying happen under one lock, so a line is never returned twice or
    // lost between calls.
    return std::exchange(m_lines, {});
}

void TFtpFolderUpload::StartLine(const QString &text)
{
    std::lock_guard guard(m_lock);
    m_currentLine = text;
}

void TFtpFolderUpload::EndLine(const QString &text)
{
    std::lock_guard guard(m_lock);
    // The finished line is the pending text plus the outcome, for example "Uploading file
    // \"/pub/a.txt\"... done!".
    m_lines.append(m_currentLine + text);
    m_currentLine.clear();
}

void TFtpFolderUpload::Run(FtpClient &client, const std::function<bool()> &cancelled, const Callbacks &callbacks)
{
    // Unset callbacks are skipped, so a caller may set only the ones it needs.
    auto call = [](const auto &function, auto... arguments) {
        if (function)
            function(arguments...);
    };
    const TUploadTree tree = ScanUploadTree(m_localRoot, m_filter);
    {
        std::lock_guard guard(m_lock);
        // In field order: total bytes, 0 done, folder and file counts, 0 folders done, 0 files
        // done.
        m_totals = Totals{tree.totalBytes, 0, tree.folders, tree.files, 0, 0};
    }
    call(callbacks.update);

    for (const TUploadTreeEntry &entry : tree.entries) {
        // Cancellation is seen only here; a put already running ends only when the client raises
        // an error such as Aborted.
        if (cancelled && cancelled())
            break;
        call(callbacks.setPosition, qint64(0));
        const QString remotePath = m_remoteRoot + entry.relativePath;
        if (!entry.isFolder) {
            const QString text = QStringLiteral("Uploading file \"%1\"... ").arg(remotePath);
            call(callbacks.setText, text);
            StartLine(text);
            QString outcome = QStringLiteral("done!");
            try {
                QFile file(entry.localPath);
                if (!file.open(QIODevice::ReadOnly))
                    throw FtpError(FtpError::Kind::Local, file.errorString());
                {
                    std::lock_guard guard(m_lock);
                    // Set only after the local open succeeds, so PartialFile never names a file
                    // that could not be read.
                    m_inTransfer = remotePath;
                }
                client.Put(file, remotePath);
            } catch (const FtpError &error) {
                outcome = QStringLiteral("failed! Error: ") + error.message();
                // Only an abort marks the file as partial; other failures leave m_partial as it
                // was.
                if (error.kind() == FtpError::Kind::Aborted) {
                    outcome += QStringLiteral(" The server holds only part of this file.");
                    std::lock_guard guard(m_lock);
                    m_partial = remotePath;
                }
            }
            EndLine(outcome);
            // The counters advance even after a failure, so bytesDone reaches totalBytes once
            // every entry has been tried.
            std::lock_guard guard(m_lock);
            m_inTransfer.clear();
            m_totals.bytesDone += entry.size;
            ++m_totals.filesDone;
        } else {
            // A folder counts as one step of the progress bar: maximum 1, position 0, then 1 once
            // it is done.
            call(callbacks.setMax, qint64(1));
            const QString text = QStringLiteral("Creating remote directory \"%1\"... ").arg(remotePath);
            call(callbacks.setText, text);
            StartLine(text);
            QString outcome;
            // Entering the folder serves as an existence check; any error counts as "missing" and
            // MakeDir is tried instead.
            try {
                client.ChangeDir(remotePath);
                outcome = QStringLiteral("already exists!");
            } catch (const FtpError &) {
                try {
                    client.MakeDir(remotePath);
                    outcome = QStringLiteral("done!");
                } catch (const FtpError &error) {
                    outcome = QStringLiteral("failed! Error: ") + error.message();
                }
            }
            EndLine(outcome);
            call(callbacks.setPosition, qint64(1));
            std::lock_guard guard(m_lock);
            ++m_totals.foldersDone;
        }
        call(callbacks.update);
    }
}
