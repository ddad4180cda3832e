/*
 * Log drops a line below the level or once destruction has begun, then calls the receiver under
 * the recursive lock. The destructor takes the same lock, so a line in progress finishes first.
 */
#include "ftp/ftplogger.h"

TLogger::TLogger(QObject *owner) : m_owner(owner) {}

TLogger::~TLogger()
{
    m_destroying.store(true);
    std::lock_guard guard(m_lock); // let a line in progress finish
}

void TLogger::SetOnLog(TLogEvent handler)
{
    std::lock_guard guard(m_lock);
    m_onLog = std::move(handler);
}

void TLogger::Log(TLogLevel level, const QString &message)
{
    if (level < m_level.load() || m_destroying.load())
        return;
    std::lock_guard guard(m_lock);
    if (!m_onLog || !m_owner)
        return;
    m_onLog(m_owner, level, message);
}
