/*
 * Gathers remote selections and runs whole-batch transfers over an FTP connection.
 * TFtpFileCollector walks the chosen remote folders breadth-first, filling sorted directory and
 * file lists, listed sizes and a KB total. TFtpFileDownloader and TFtpFileDeleter take those
 * lists, so Collect must run first. TFtpFileUploader instead walks local paths. Each transporter
 * steps the files-progress indicator, if one is set, and records failures. TProgressIndicator
 * reports position changes and derives percent, speed and remaining time from ticks counted since
 * Start.
 */
#include "ftp/ftpbatch.h"

#include "ftp/ftpclient.h"
#include "ftp/ftperror.h"
#include "ftp/ftplogger.h"
#include "ftp/ftpoptions.h"
#include "ftp/ftppaths.h"
#include "ftp/ftptext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <deque>

// Splits on CR LF only, so a lone LF stays inside a name; "a\r\n\r\nb" gives ["a", "b"].
QStringList SplitNameList(const QString &text)
{
    QStringList names;
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        if (!line.isEmpty())
            names.append(line);
    }
    return names;
}

// ------------------------------------------------------------ progress

namespace {

quint32 SteadyTicks()
{
    // The clock starts on the first call, so ticks are milliseconds since then, truncated to 32
    // bits.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint32(clock.elapsed());
}

// Callers always pass a positive b; a numerator of zero or less gives 0, and 1001/1000 gives 2.
qint64 CeilDiv(qint64 a, qint64 b) { return a <= 0 ? 0 : (a + b - 1) / b; }

// Rounds a / b to the nearest whole number, ties to even.
qint64 RoundDiv(qint64 a, qint64 b)
{
    // For 5/2 the remainder is exactly half and q=2 is even, so the result is 2; 7/2 gives 4.
    const qint64 q = a / b, r = a % b;
    if (r * 2 > b || (r * 2 == b && (q & 1)))
        return q + 1;
    return q;
}

} // namespace

TProgressIndicator::TProgressIndicator(TickSource ticks) : m_ticks(ticks ? std::move(ticks) : TickSource(SteadyTicks)) {}

void TProgressIndicator::SetPosition(qint64 value)
{
    // Setting the same position again does not fire the handler.
    if (value == m_position)
        return;
    m_position = value;
    if (m_onProgress)
        m_onProgress(*this, m_position, m_maximum);
}

void TProgressIndicator::SetMax(qint64 value)
{
    // Resets the position without firing the handler.
    m_maximum = value;
    m_position = 0;
}

void TProgressIndicator::Start()
{
    Reset();
    // A new transfer reports its own percentages from the start (the last
    // one's 100% would otherwise hide this one's).
    m_lastPercent = 0;
    m_startTick = m_ticks();
}

void TProgressIndicator::GetStatistics(qint64 bytesDone, TFtpStatistics &statistics)
{
    statistics = TFtpStatistics();
    // The subtraction is unsigned, so elapsed stays right when the tick count wraps.
    const quint32 elapsed = m_ticks() - m_startTick;
    if (elapsed == 0 || m_maximum <= 0)
        return;
    // For 5000 bytes in 2000 ms: bytesPerMs is 3 and bytesPerSecond is 3001. With a maximum of
    // 10000 that gives Percent 50, Speed 29307 (2.9307 KB/s) and RemainingSeconds 2.
    const qint64 bytesPerMs = CeilDiv(bytesDone, elapsed);
    const qint64 bytesPerSecond = bytesPerMs * 1000 + 1; // never 0
    statistics.Percent = int(CeilDiv(bytesDone * 100, m_maximum));
    statistics.Speed = RoundDiv(bytesPerSecond * 10000, 1024);
    statistics.RemainingSeconds = CeilDiv(m_maximum - bytesDone, bytesPerSecond);
    // m_lastPercent is updated on every call, including calls that report 0.
    statistics.Changed = statistics.Percent > 0 && statistics.Percent != m_lastPercent;
    m_lastPercent = statistics.Percent;
}

// ------------------------------------------------------------ collector

bool TFtpFileCollector::Collect(const QString &folderNames, const QString &fileNames)
{
    // Earlier results are dropped first. When the client throws, the lists keep whatever was
    // gathered before the error.
    m_totalKB = 0;
    m_directories.clear();
    m_files.clear();
    m_listedSizes.clear();
    m_lastError.clear();
    if (!m_client) {
        m_lastError = QStringLiteral("Not connected.");
        return false;
    }
    try {
        // File names are only joined to the current folder; they are not checked on the server.
        const QString start = m_client->RetrieveCurrentDir();
        for (const QString &name : SplitNameList(fileNames))
            m_files.append(JoinRemotePath(start, name));
        const QStringList folders = SplitNameList(folderNames);
        if (!folders.isEmpty())
            Walk(start, folders);
    } catch (const FtpError &error) {
        m_lastError = error.message();
        return false;
    }
    return true;
}

void TFtpFileCollector::Walk(const QString &start, const QStringList &folders)
{
    struct Pending
    {
        QString path;
        int depth;
        int linkDepth;
    };
    // Queue of folders still to list, processed breadth-first. Each selected folder is recorded at
    // depth 0 before it is listed.
    std::deque<Pending> queue;
    for (const QString &name : folders) {
        const QString path = JoinRemotePath(start, name);
        m_directories.append(path);
        queue.push_back({path, 0, 0});
    }
    // Links can make a folder its own descendant; remember where we have
    // been, by path and by the server's object identity when it gives one.
    QSet<QString> visited;
    QSet<QString> seenObjects;   // walked
    QSet<QString> queuedObjects; // waiting to be walked
    while (!queue.empty()) {
        const Pending entry = queue.front();
        queue.pop_front();
        m_client->ChangeDir(entry.path);
        const QList<FtpListEntry> listing = m_client->List();
        // The folder actually reached, which can differ from entry.path when a link was followed.
        // The visited check uses this path.
        const QString here = m_client->RetrieveCurrentDir();
        // The identity comes from the MLSD listing, else from the client. When both are empty,
        // only the path guards against repeats.
        QString self = MlsdFolderUnique(m_client->LastListing());
        if (self.isEmpty())
            self = m_client->CurrentFolderUnique();
        // A folder already walked, by path or by identity, is not listed again, but the step up
        // below still runs.
        if (!visited.contains(here) && !(!self.isEmpty() && seenObjects.contains(self))) {
            visited.insert(here);
            if (!self.isEmpty())
                seenObjects.insert(self);
            for (const FtpListEntry &item : listing) {
                if (!IsPlainRemoteName(item.name))
                    continue; // a hostile or broken listing
                const TExtraFileData data = CreateExtraFileData(item);
                if (IsRealDirectory(data)) {
                    if (item.isLink() && LinkLeadsUpwards(here, item.linkTarget))
                        continue;
                    // A child whose identity is already walked or queued is skipped, so it is
                    // listed at most once.
                    if (!item.unique.isEmpty() &&
                        (seenObjects.contains(item.unique) || queuedObjects.contains(item.unique)))
                        continue;
                    const int linkDepth = entry.linkDepth + (item.isLink() ? 1 : 0);
                    // A child's depth is its parent's plus one, so under a folder at depth 64
                    // nothing is entered.
                    if (entry.depth + 1 > MaxDepth || linkDepth > MaxLinkDepth)
                        continue;
                    if (!item.unique.isEmpty())
                        queuedObjects.insert(item.unique);
                    const QString path = JoinRemotePath(here, item.name);
                    m_directories.append(path);
                    queue.push_back({path, entry.depth + 1, linkDepth});
                } else if (!data.IsDirectory) {
                    const QString path = JoinRemotePath(here, item.name);
                    m_files.append(path);
                    // Sizes are kept only for plain files that list one; ListedSize gives -1 for
                    // the rest.
                    if (item.type == FtpListEntry::Type::File && item.hasSize)
                        m_listedSizes.insert(path, item.size);
                    m_totalKB += SizeInKB(data);
                }
            }
        }
        m_client->ChangeDirUp();
    }
    // A parent sorts before its children because it is a prefix of their paths, so the
    // downloader's non-recursive mkdir always finds the parent made.
    std::sort(m_directories.begin(), m_directories.end());
    // Returns to the starting folder so later relative operations see the same current folder.
    m_client->ChangeDir(start);
}

// ------------------------------------------------------------ transporters

void TFtpFileTransporter::Log(const QString &format, const QStringList &arguments) const
{
    if (m_connection && m_connection->GetLogger())
        m_connection->GetLogger()->Info(FormatText(format, arguments));
}

void TFtpFileTransporter::LogDebug(const QString &message) const
{
    if (m_connection && m_connection->GetLogger())
        m_connection->GetLogger()->Debug(message);
}

void TFtpFileTransporter::Failed(const QString &path)
{
    // Gives "path: why" when the connection has an error text, else only the path.
    const QString why = m_connection ? m_connection->LastError() : QString();
    m_failures << (why.isEmpty() ? path : QStringLiteral("%1: %2").arg(path, why));
}

void TFtpFileDownloader::Download(IFtpFileCollector &collector)
{
    m_failures.clear();
    if (!m_connection)
        return;
    // Remote paths are mapped below this folder into m_localDir. Names that would leave the target
    // folder are skipped and do not advance progress.
    const QString remoteRoot = m_connection->GetCurrentDir();
    const QStringList &files = collector.Files();
    if (m_filesProgress) {
        m_filesProgress->SetMax(files.size());
        m_filesProgress->Start();
    }
    for (const QString &folder : collector.Directories()) {
        const std::optional<QString> local = LocalPathBelow(m_localDir, remoteRoot, folder);
        if (!local) {
            Log(FtpText("Skipping \"%s\": its name would leave the target folder"), {folder});
            continue;
        }
        Log(FtpText("Create directory \"%s\""), {*local});
        // mkdir is not recursive and returns false for an existing folder. The failure is only
        // logged and the download goes on.
        if (QDir().mkdir(*local))
            Log(QStringLiteral("%s"), {*local});
        else
            Log(FtpText("Failed to create directory \"%s\""), {*local});
    }
    qint64 done = 0;
    for (const QString &file : files) {
        const std::optional<QString> local = LocalPathBelow(m_localDir, remoteRoot, file);
        if (!local) {
            Log(FtpText("Skipping \"%s\": its name would leave the target folder"), {file});
            continue;
        }
        // The first failed file ends the batch, without the "Ready" line.
        if (!m_connection->GetFile(file, *local, collector.ListedSize(file))) {
            Failed(file);
            Log(FtpText("Failed to get %s"), {file});
            return;
        }
        if (m_filesProgress)
            m_filesProgress->SetPosition(++done);
    }
    Log(FtpText("Ready"));
}

void TFtpFileUploader::Walk(const QString &folder, const QString &prefix)
{
    // Links are not followed: a link in a project folder could otherwise
    // send files from anywhere on the disk. Devices, pipes and sockets are
    // not files to send.
    const QDir dir(folder);
    // Files come before subfolders, each sorted by name. Linked files and linked folders are
    // skipped.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : files) {
        if (info.isSymLink())
            continue;
        m_localFiles.append(info.absoluteFilePath());
        m_remoteFileNames.append(prefix + info.fileName());
    }
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : folders) {
        if (info.isSymLink())
            continue;
        // A parent folder is appended before everything below it, so the MakeDir calls in list
        // order create parents first.
        const QString sub = prefix + info.fileName() + u'/';
        m_remoteFolders.append(sub);
        Walk(info.absoluteFilePath(), sub);
    }
}

void TFtpFileUploader::Upload(const QString &list)
{
    m_failures.clear();
    m_localFiles.clear();
    m_remoteFileNames.clear();
    m_remoteFolders.clear();
    if (!m_connection)
        return;
    for (const QString &path : SplitNameList(list)) {
        const QFileInfo info(path);
        // A path that is not a folder, including one that does not exist, is sent under its bare
        // file name into the current remote folder.
        if (!info.isDir()) {
            m_localFiles.append(path);
            m_remoteFileNames.append(info.fileName());
            continue;
        }
        const QString name = QDir(path).dirName();
        m_remoteFolders.append(name + u'/');
        Walk(path, name + u'/');
    }
    if (!m_remoteFolders.isEmpty()) {
        Log(FtpText("Create %s directories"), {QString::number(m_remoteFolders.size())});
        for (const QString &folder : std::as_const(m_remoteFolders)) {
            // The first failed MakeDir stops folder creation, but the files are still attempted.
            if (!m_connection->MakeDir(folder)) {
                Log(FtpText("Failed to create directory \"%s\""), {folder});
                break;
            }
        }
    }
    if (m_filesProgress) {
        m_filesProgress->SetMax(m_localFiles.size());
        m_filesProgress->Start();
    }
    Log(FtpText("Start upload of %0:s files"), {QString::number(m_localFiles.size())});
    for (qsizetype i = 0; i < m_localFiles.size(); ++i) {
        Log(FtpText("Put %s"), {m_remoteFileNames[i]});
        if (!m_connection->PutFileAs(m_localFiles[i], m_remoteFileNames[i])) {
            Failed(m_remoteFileNames[i]);
            Log(FtpText("Failed to put %s"), {m_remoteFileNames[i]});
            // The first failed put stops the remaining uploads.
            break;
        }
        if (m_filesProgress)
            m_filesProgress->SetPosition(i + 1);
    }
    Log(FtpText("Ready"));
}

void TFtpFileDeleter::Delete(IFtpFileCollector &collector)
{
    m_failures.clear();
    if (!m_connection)
        return;
    // A file that fails to delete is recorded, and the loop goes on to the next file.
    for (const QString &file : collector.Files()) {
        LogDebug(QStringLiteral("Delete ") + file);
        if (!m_connection->DeleteFile(file)) {
            Failed(file);
            Log(FtpText("\"%s\" not deleted"), {file});
        }
    }
    QStringList folders = collector.Directories();
    std::sort(folders.begin(), folders.end());
    // Walking the sorted list backwards removes children before their parents, for example "a/b"
    // before "a".
    for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
        LogDebug(QStringLiteral("Delete ") + *it);
        // Some servers need a moment before a folder they just emptied can
        // go; only they are waited for.
        bool removed = m_connection->RemoveDir(*it);
        // A refused folder is retried exactly once, after PauseMs; a PauseMs of 0 disables the
        // retry.
        if (!removed && PauseMs > 0) {
            QThread::msleep(PauseMs);
            removed = m_connection->RemoveDir(*it);
        }
        if (!removed) {
            Failed(*it);
            Log(FtpText("\"%s\" not deleted, aborted"), {*it});
            // One folder that cannot be removed abandons the folders after it.
            return;
        }
    }
}
