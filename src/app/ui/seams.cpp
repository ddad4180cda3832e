/*
 * Refuses every FTP address: it logs that there is no connection and returns false, leaving path
 * as it was.
 */
#include "app/ui/seams.h"

#include "app/core/errorlog.h"

bool TFtpSeam::OpenFtpUrl(QString &path)
{
    LogError(QStringLiteral("FTP"), QStringLiteral("Cannot open remote file \"%1\": not connected").arg(path));
    return false;
}
