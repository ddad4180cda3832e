/*
 * Chooses which projects file in the user data folder is read at start-up, and whether the list is
 * written back at shut-down. OpenProjectsAtStartup reads the current file first. Failing that, it
 * converts the old one, or else makes an empty list. It records the outcome, meaning where the
 * list came from plus any error or warning, in a TProjectsStartup. SaveProjectsAtShutdown needs
 * that same record, because its Origin and Error decide whether a write could overwrite a file
 * that was never read. Before such an overwrite, a backup is made by reading the whole file and
 * writing it to a new name.
 */
#include "projects/projectsstartup.h"
#include "projects/oldprojects.h"
#include "platform/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A plain QFile::copy would leave a half-written copy behind on failure.
QString CopyFileAtomically(const QString &from, const QString &to)
{
    const kx::LoadResult<QByteArray> source = kx::ReadWholeFile(from);
    // A result that is neither ok nor failed is reported as a missing file, because its error text
    // would be empty.
    if (!source.ok())
        return source.failed() ? source.error : QStringLiteral("%1 does not exist.").arg(from);
    const QString why = WriteWholeFile(to, source.value);
    // An empty string means success. A failure is prefixed with the target path: target "p.bak"
    // and reason R give "p.bak: R".
    return why.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(to, why);
}

} // namespace

TProjectsStartup OpenProjectsAtStartup(const QString &userDataFolder)
{
    const QDir folder(userDataFolder);
    const QString current = folder.filePath(kProjectsFileName);
    const QString old = folder.filePath(kOldProjectsFileName);

    TProjectsStartup startup;
    // The current file wins even when the old one exists too. A failed load still returns Origin
    // ProjectsFile with an empty list, so shut-down leaves that file alone.
    if (QFileInfo::exists(current)) {
        startup.Origin = TProjectsOrigin::ProjectsFile;
        startup.FileName = current;
        TProjectsLoad load = LoadProjects(current);
        startup.Projects = load.Ok() ? load.Projects : NewProjects();
        startup.Error = load.Error;
        return startup;
    }
    // With neither file, Origin stays NewList and Error stays empty, so LoadedOk holds and the new
    // list may be saved.
    if (!QFileInfo::exists(old)) {
        startup.Projects = NewProjects();
        return startup;
    }

    startup.Origin = TProjectsOrigin::ConvertedOldFile;
    startup.FileName = old;
    TProjectsLoad load = ConvertOldProjects(old);
    // A failed conversion leaves the old file untouched, and nothing is written.
    if (!load.Ok()) {
        startup.Projects = NewProjects();
        startup.Error = load.Error;
        return startup;
    }
    startup.Projects = load.Projects;

    // The converted list reaches the disk before the old file is moved
    // aside, so no crash can leave neither file behind.
    const TProjectsSave save = load.Projects.SaveToFile(current);
    // This is a warning, not an Error: LoadedOk stays true, so an unchanged converted list is
    // written again at shut-down.
    if (!save.Ok) {
        startup.Warning = QStringLiteral("The converted projects could not be written to %1 (%2); %3 is kept.")
                              .arg(current, save.Error, old);
        return startup;
    }
    const QString renamed = folder.filePath(kOldProjectsRenamedFileName);
    QFile oldFile(old);
    // QFile::rename refuses to replace an existing file, for instance a "projects-old.xml" left
    // from earlier. Because the current file was just written, the next start reads it and never
    // returns here.
    if (!oldFile.rename(renamed))
        startup.Warning = QStringLiteral("%1 could not be renamed to %2: %3").arg(old, renamed, oldFile.errorString());
    return startup;
}

TProjectsSave SaveProjectsAtShutdown(const QString &userDataFolder,
                                     const IXMLProjectsType &projects,
                                     const TProjectsStartup &startup,
                                     bool changedByUser)
{
    TProjectsSave result;
    // Nothing to write: a file that could not be read stays as it is, and
    // one that was read holds the list already.
    if (!changedByUser && (!startup.LoadedOk() || startup.Origin == TProjectsOrigin::ProjectsFile)) {
        result.Ok = true;
        return result;
    }
    const QString target = QDir(userDataFolder).filePath(kProjectsFileName);
    // When Origin is ConvertedOldFile the target may not exist, and then there is nothing to back
    // up. A failed copy stops the save with Ok false, so the unreadable file is never overwritten
    // without a backup.
    if (!startup.LoadedOk() && QFileInfo::exists(target)) {
        const QString error = CopyFileAtomically(target, target + QStringLiteral(".bak"));
        if (!error.isEmpty()) {
            result.Error = error;
            return result;
        }
    }
    result = projects.SaveToFile(target);
    result.Written = result.Ok;
    return result;
}
