/*
 * Catches exceptions that escape event delivery or a guarded work step. Their text goes to the
 * installed error handler, or else to the error log, so the program keeps running.
 */
#include "app/ui/kxapplication.h"

#include "services/errorlog.h"

#include <exception>

TKxApplication::TKxApplication(int &argc, char **argv) : QApplication(argc, argv) {}

TKxApplication *TKxApplication::Instance()
{
    return qobject_cast<TKxApplication *>(QCoreApplication::instance());
}

void TKxApplication::HandleError(const QString &message)
{
    if (m_errorHandler)
        m_errorHandler(message);
    else
        LogError(QString(), message);
}

bool TKxApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        HandleError(QString::fromUtf8(e.what()));
    } catch (...) {
        HandleError(QStringLiteral("unknown error"));
    }
    // Reached only after a catch. The event then counts as not handled, and delivery goes on
    // instead of the program ending.
    return false;
}

bool RunGuarded(const QString &context, const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        LogError(context, QString::fromUtf8(e.what()));
    } catch (...) {
        LogError(context, QStringLiteral("unknown error"));
    }
    return false;
}
