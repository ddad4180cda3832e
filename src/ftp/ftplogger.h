#pragma once
// The log of the FTP browser: every step of the connection and the batch
// transfers writes a line here; the browser shows them in its log pane.

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

class QObject;

enum TLogLevel
{
    logDebug = 0,
    logInfo = 1,
    logWarn = 2,
    logError = 3,
    logFatal = 4, // a filter level only; nothing logs at it
};

// Sender (the logger's owner), level, message.
using TLogEvent = std::function<void(QObject *sender, TLogLevel level, const QString &message)>;

class TLogger
{
public:
    explicit TLogger(QObject *owner = nullptr);
    ~TLogger();
    TLogger(const TLogger &) = delete;
    TLogger &operator=(const TLogger &) = delete;

    TLogLevel LogLevel() const { return m_level.load(); }
    void SetLogLevel(TLogLevel level) { m_level.store(level); }

    // The receiver is called under the logger's lock, on whichever thread
    // logs (the connection's own thread): a receiver that touches widgets
    // must hand the line over to the GUI thread.
    void SetOnLog(TLogEvent handler);
    QObject *Owner() const { return m_owner; }

    void Log(TLogLevel level, const QString &message);
    void Debug(const QString &message) { Log(logDebug, message); }
    void Info(const QString &message) { Log(logInfo, message); }
    void Warn(const QString &message) { Log(logWarn, message); }
    void Error(const QString &message) { Log(logError, message); }

private:
    QObject *m_owner;
    std::atomic<TLogLevel> m_level{logInfo};
    std::atomic<bool> m_destroying{false};
    std::recursive_mutex m_lock; // a receiver may log again on the same thread
    TLogEvent m_onLog;
};
