/*
 * Writes each error line to stderr, appends it with a timestamp to "kestrix-errors.log" once a
 * folder is set, and then hands the text to the one registered listener. The folder and the
 * listener live in function-local statics, and one mutex guards both so that any thread may log.
 * Until SetErrorLogFolder gives a folder, only stderr gets the line.
 */
#include "services/errorlog.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace {

QMutex &logLock()
{
    static QMutex lock;
    return lock;
}
QString &logFolder()
{
    static QString folder;
    return folder;
}
std::function<void(const QString &)> &listener()
{
    static std::function<void(const QString &)> fn;
    return fn;
}

} // namespace

void SetErrorLogFolder(const QString &folder)
{
    QMutexLocker lock(&logLock());
    logFolder() = folder;
}

void SetErrorListener(std::function<void(const QString &)> fn)
{
    QMutexLocker lock(&logLock());
    listener() = std::move(fn);
}

void LogError(const QString &context, const QString &message)
{
    const QString text = context.isEmpty() ? message : context + QStringLiteral(": ") + message;
    std::function<void(const QString &)> notify;
    {
        QMutexLocker lock(&logLock());
        std::fprintf(stderr, "kestrix: %s\n", text.toLocal8Bit().constData());
        if (!logFolder().isEmpty()) {
            // Appending a line: a partial last line after a crash is harmless here.
            QFile file(logFolder() + QStringLiteral("kestrix-errors.log"));
            if (file.open(QIODevice::Append | QIODevice::Text)) {
                file.write(QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' '
                           + text.toUtf8() + '\n');
            }
        }
        // The listener is copied under the lock and called after the lock is released, so a
        // listener that logs again does not block on this non-recursive mutex.
        notify = listener();
    }
    if (notify)
        notify(text);
}
