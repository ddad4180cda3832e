#pragma once
// One running instance per user. The first start takes a lock file and
// listens on a local socket; a later start hands its file arguments to it
// and ends. The lock is released by the system when its holder dies, so a
// crash of the first instance never blocks later starts.
//
// Hand-over payload, as the Windows original sent it: the argument count and
// one text; with one argument the text is that argument, with several each
// argument followed by CR LF. The receiver answers whether a main window of
// the wanted class took the text, and the sender retries 11 times, 1000 ms
// apart, until one does. A lock that names another host (a renamed machine,
// a shared /tmp) and whose socket does not answer is stale.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

using TOnParameter = std::function<void(const QString &path)>;

// Calls `onParameter` with each argument, first to last.
void ProcessCommandLineParameters(const QStringList &arguments, const TOnParameter &onParameter);

// Calls `onParameter` for each path a hand-over carries: the whole text when
// `count` is 1, else every line (split at CR LF, CR or LF; empty lines skipped).
void ProcessCopyDataParameters(quint32 count, const QString &text, const TOnParameter &onParameter);

// The text a later instance sends for its arguments.
QString BuildHandOverText(const QStringList &arguments);

class TSingleInstanceGuard : public QObject
{
    Q_OBJECT
public:
    // NotTaken: a running instance answered, but no window took the paths.
    // NoAnswer: the instance holding the lock did not answer at all (it cannot
    // listen, or it hangs); this start then runs on its own.
    enum class HandOver { Sent, NoArguments, NotTaken, NoAnswer };

    explicit TSingleInstanceGuard(QString blockName, QObject *parent = nullptr);
    ~TSingleInstanceGuard() override;

    // Called once, first thing. False in the first instance (which now holds
    // the lock), true in a later one, which has handed `arguments` over.
    bool AlreadyRunning(const QString &formClass, const QStringList &arguments);
    HandOver LastHandOver() const { return m_lastHandOver; }
    // Why this start runs without the hand-over (no private folder for the
    // socket, no socket to listen on, an instance that does not answer);
    // empty when it has it.
    QString Unavailable() const { return m_unavailable; }

    // First instance, once an event loop exists: accept hand-overs. On a
    // failure Unavailable() says why.
    bool StartListening();

    // The receiving window: hand-overs for `formClass` go to `onParameter`
    // until it is cleared. Without a receiver the sender is told to retry.
    void SetReceiver(const QString &formClass, TOnParameter onParameter);
    void ClearReceiver();

    QString SocketPath() const;

    // Retry policy of a later instance; tests shorten the interval. A
    // connected instance that gives no answer within the reply time is not
    // asked again.
    static constexpr int kMaxRetries = 10;
    static constexpr int kRetryIntervalMs = 1000;
    static constexpr int kReplyTimeMs = 5000;
    void SetRetryInterval(int ms) { m_retryIntervalMs = ms; }
    void SetReplyTime(int ms) { m_replyTimeMs = ms; }

private:
    enum class Attempt { Taken, NoWindow, Silent, NotConnected };

    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    HandOver sendToFirstInstance(const QString &formClass, const QStringList &arguments);
    Attempt tryHandOver(const QByteArray &payload) const;
    bool socketAnswers() const;
    bool takeOverForeignLock();

    QString m_blockName;
    std::unique_ptr<QLockFile> m_lock;
    QPointer<QLocalServer> m_server;
    QString m_receiverClass;
    TOnParameter m_receiver;
    HandOver m_lastHandOver = HandOver::NoArguments;
    int m_retryIntervalMs = kRetryIntervalMs;
    int m_replyTimeMs = kReplyTimeMs;
    bool m_called = false;
    QString m_unavailable;
};

// The per-user folder for the instance lock and socket ($XDG_RUNTIME_DIR, or
// the private folder "kestrix-<uid>" in the temporary folder), ending with
// "/". Empty, with the reason, when there is none that only this user can
// use: the program then runs without the hand-over. A socket path must stay
// under the system's 108 bytes: where the runtime folder is too deep for the
// socket's name, a short name is used, else the private temporary folder.
struct TRuntimeFolder {
    QString Folder;
    QString Error;
};
TRuntimeFolder FindInstanceRuntimeFolder();
QString InstanceRuntimeFolder();
