/*
 * Resolves the program's data folder and the per-user config folder, always with a trailing slash
 * so file names can be appended directly. The data folder comes from KESTRIX_DATA_DIR, then from a
 * folder next to the executable once an application object exists, then from a built-in path.
 */
#include "app/core/appfolders.h"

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

QString ProgramFolder()
{
    const QString fromEnv = qEnvironmentVariable("KESTRIX_DATA_DIR");
    if (!fromEnv.isEmpty())
        return withSlash(QDir(fromEnv).absolutePath());
    if (QCoreApplication::instance()) {
        const QDir exeDir(QCoreApplication::applicationDirPath());
        for (const QString &candidate : {QStringLiteral("../share/kestrix"), QStringLiteral("../data")}) {
            if (QFileInfo(exeDir.filePath(candidate)).isDir())
                return withSlash(QDir::cleanPath(exeDir.filePath(candidate)));
        }
    }
    return withSlash(QStringLiteral(KX_SOURCE_DATA_DIR));
}

QString AppDataFolder()
{
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}
