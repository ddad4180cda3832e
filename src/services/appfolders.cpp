#include "services/appfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

QString ProgramFolderFrom(const QString &executableFolder)
{
    // A folder only counts when it holds the program's files: a build tree
    // has an empty "data" folder of its own, and taking that one would leave
    // the program without its pictures and lists.
    const QDir exeDir(executableFolder);
    for (const QString &candidate : {QStringLiteral("../share/kestrix"), QStringLiteral("../data")}) {
        const QString folder = QDir::cleanPath(exeDir.filePath(candidate));
        if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1StringView(kProgramFolderMarker)))
            return withSlash(folder);
    }
    return withSlash(QStringLiteral(KX_SOURCE_DATA_DIR));
}

QString ProgramFolder()
{
    const QString fromEnv = qEnvironmentVariable("KESTRIX_DATA_DIR");
    if (!fromEnv.isEmpty())
        return withSlash(QDir(fromEnv).absolutePath());
    if (QCoreApplication::instance())
        return ProgramFolderFrom(QCoreApplication::applicationDirPath());
    return withSlash(QStringLiteral(KX_SOURCE_DATA_DIR));
}

QString AppDataFolder()
{
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}
