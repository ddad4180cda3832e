/*
 * Pure rules for the browsers, plus the file-system side of import and new folder. Name tests
 * compare UpperAscii text, insert texts join names with CR LF, and the import walks entries with
 * an explicit stack, giving each one a free name in its target folder.
 */
#include "projects/browserrules.h"

#include "projects/projectfilter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

QString NamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QList<int> FilterFileList(const QStringList &files, const QString &search)
{
    QList<int> rows;
    const QString wanted = UpperAscii(search);
    for (int i = 0; i < files.size(); ++i) {
        // Example: search "ab" matches "src/Tab.cpp" through "TAB.CPP", but not "ab/x.cpp",
        // because only the name part "x.cpp" counts.
        if (wanted.isEmpty() || UpperAscii(NamePart(files.at(i))).contains(wanted))
            rows.append(i);
    }
    return rows;
}

bool WebFilesAccept(const QString &fileName, const QString &extensionList)
{
    const QString name = NamePart(fileName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // This is a substring test: "x.htm" gives ".HTM", which is found inside the list ".html", so
    // that file is accepted too.
    return UpperAscii(extensionList).contains(UpperAscii(name.mid(dot)));
}

bool FileLiesInProject(const QString &fileName, const QString &rootFolder)
{
    if (fileName.isEmpty() || rootFolder.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    QString root = rootFolder;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    // Root "/" alone would prefix every absolute path, so it is refused.
    if (root == QLatin1String("/"))
        return false;
    // "/home/a/Proj/x.c" lies in "/home/a/proj" because both become "/HOME/A/PROJ/..."; ".." and
    // links are not resolved.
    return UpperAscii(fileName).startsWith(UpperAscii(root));
}

QString FileBrowserInsertText(const QStringList &names)
{
    QString text;
    for (const QString &name : names) {
        if (!name.isEmpty())
            text += name + QLatin1String("\r\n");
    }
    return text;
}

QString ProjectBrowserInsertText(const QStringList &names)
{
    QString text;
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).isEmpty())
            continue;
        // The separator depends on the index, not on what was written: names "" and "b" give CR LF
        // followed by "b".
        if (i > 0)
            text += QLatin1String("\r\n");
        text += names.at(i);
    }
    return text;
}

int PageStepTarget(int current, int rowsThatFit, int rowCount, bool down)
{
    if (rowCount <= 0)
        return -1;
    // Example: 10 rows fit, current is 5 and there are 100 rows: down gives 16, while up clamps -6
    // to 0.
    const int step = rowsThatFit + 1;
    const int target = down ? current + step : current - step;
    return std::clamp(target, 0, rowCount - 1);
}

QString FreeNameIn(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)) && !QFileInfo(dir.filePath(name)).isSymLink())
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a leading-dot name whole, so ".config" becomes ".config (2)", and "a.tar.gz"
    // becomes "a.tar (2).gz".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
        if (!QFileInfo::exists(dir.filePath(candidate)) && !QFileInfo(dir.filePath(candidate)).isSymLink())
            return candidate;
    }
}

QStringList ImportIntoFolder(const QString &source, const QString &targetFolder)
{
    QStringList errors;
    const QFileInfo sourceInfo(source);
    // The canonical form lets the target be compared with each entry's canonical path; it is empty
    // when the folder does not exist.
    const QString target = QFileInfo(targetFolder).canonicalFilePath();
    if (target.isEmpty() || !QFileInfo(target).isDir())
        return {QStringLiteral("%1: no such folder").arg(targetFolder)};

    // A folder's contents go into the target; a file goes itself.
    std::vector<std::pair<QString, QString>> pending; // source path, target folder
    if (sourceInfo.isDir() && !sourceInfo.isSymLink()) {
        const QFileInfoList entries =
            QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries)
            pending.emplace_back(entry.filePath(), target);
    } else if (sourceInfo.exists() || sourceInfo.isSymLink()) {
        pending.emplace_back(sourceInfo.filePath(), target);
    } else {
        return {QStringLiteral("%1: no such file or folder").arg(source)};
    }

    // pending is a stack, so siblings are handled last first, and each folder is created before
    // its entries are pushed.
    while (!pending.empty()) {
        const auto [from, into] = pending.back();
        pending.pop_back();
        const QFileInfo info(from);
        // The target (or a copy made by this import) inside the source is
        // not copied again, or the copy would go on for ever.
        if (info.isDir() && !info.isSymLink() && info.canonicalFilePath() == target)
            continue;
        // The free name is chosen per item at copy time, so a name taken earlier in this import
        // also gets a suffix.
        const QString to = QDir(into).filePath(FreeNameIn(into, info.fileName()));
        if (info.isSymLink()) {
            // The new link points at the absolute path that symLinkTarget returns.
            if (!QFile::link(info.symLinkTarget(), to))
                errors << QStringLiteral("%1: the link could not be copied").arg(from);
        } else if (info.isDir()) {
            if (!QDir().mkdir(to)) {
                errors << QStringLiteral("%1: the folder could not be created").arg(to);
                // A folder that cannot be created skips its whole subtree, and one error covers
                // it.
                continue;
            }
            const QFileInfoList entries =
                QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QFileInfo &entry : entries)
                pending.emplace_back(entry.filePath(), to);
        } else {
            QFile file(from);
            if (!file.copy(to))
                errors << QStringLiteral("%1: %2").arg(from, file.errorString());
        }
    }
    return errors;
}

QString NewFolderPath(const QString &parentFolder, const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    const QString path = QDir(parentFolder).filePath(name);
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return {};
    return path;
}
