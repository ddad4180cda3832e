/*
 * Lets one running instance receive the arguments of later starts over a local socket. Each start
 * calls AlreadyRunning once. Taking the lock file beside the socket path makes this start the
 * first instance, which then calls StartListening and registers a window through SetReceiver.
 * Failing to take the lock makes it a later start: it sends its arguments, made absolute, in one
 * framed message and waits for a one-byte reply. The socket and its lock live in XDG_RUNTIME_DIR
 * or else in a private per-user temporary folder. m_unavailable collects the reason whenever
 * handing over cannot work.
 */
#include "platform/singleinstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QDeadlineTimer>
#include <QLockFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cassert>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

constexpr quint32 kMagic = 0x4B58484F;  // "KXHO"
// The largest frame body onReadyRead accepts. A larger announced size aborts the connection.
constexpr qint64 kMaxPayload = 1 << 20;
// The one-byte replies: kTaken when a window took the paths, kNoWindow when no receiver for the
// requested form class is set.
constexpr char kTaken = 'A';
constexpr char kNoWindow = 'N';

QByteArray encodePayload(const QString &formClass, quint32 count, const QString &text)
{
    // The frame is a quint32 body length followed by the body: magic, count and two
    // length-prefixed byte arrays, all in QDataStream's default big-endian order. onReadyRead
    // reads the fields back in the same order.
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out << kMagic << count << formClass.toUtf8() << text.toUtf8();
    QByteArray framed;
    QDataStream frame(&framed, QIODevice::WriteOnly);
    frame << quint32(body.size());
    return framed + body;
}

} // namespace

void ProcessCommandLineParameters(const QStringList &arguments, const TOnParameter &onParameter)
{
    assert(onParameter && "OnParameter cannot be nil");
    for (const QString &arg : arguments)
        onParameter(arg);
}

void ProcessCopyDataParameters(quint32 count, const QString &text, const TOnParameter &onParameter)
{
    assert(onParameter && "OnParameter cannot be nil");
    // A count of 1 means the text is one argument, line breaks included. Otherwise the text is
    // split into lines and empty ones are dropped, so "a\r\nb\r\n" gives "a" and "b".
    if (count == 1) {
        onParameter(text);
        return;
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : text.split(lineBreak, Qt::SkipEmptyParts))
        onParameter(line);
}

QString BuildHandOverText(const QStringList &arguments)
{
    // This mirrors ProcessCopyDataParameters: one argument goes unchanged, several each get a
    // trailing CRLF.
    if (arguments.size() == 1)
        return arguments.first();
    QString text;
    for (const QString &arg : arguments)
        text += arg + QStringLiteral("\r\n");
    return text;
}

#ifdef Q_OS_UNIX
namespace {

// A folder that only this user can enter: a real folder (not a link to one)
// owned by the user, mode 0700. One of ours with a looser mode is tightened;
// anything else is refused, since whoever can write there could replace the
// socket and read the paths later starts hand over.
bool MakePrivateFolder(const QString &path, QString *why)
{
    const QByteArray name = QFile::encodeName(path);
    // EEXIST is accepted because the folder may already exist. Its kind, owner and mode are
    // checked below either way.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *why = QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    // lstat does not follow links, so a link to a folder fails S_ISDIR and is refused.
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *why = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (info.st_uid != ::getuid()) {
        *why = QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    // chmod runs only when the permission bits are not exactly 0700.
    if ((info.st_mode & 0777) != 0700 && ::chmod(name.constData(), 0700) != 0) {
        *why = QStringLiteral("%1 cannot be made private").arg(path);
        return false;
    }
    return true;
}

} // namespace
#endif

namespace {

TRuntimeFolder PrivateTempFolder()
{
    TRuntimeFolder result;
#ifdef Q_OS_UNIX
    // The name carries the user id, so each user sharing the temp folder gets a separate folder.
    const QString folder = QDir::tempPath() + QStringLiteral("/kestrix-%1").arg(::getuid());
    QString why;
    if (!MakePrivateFolder(folder, &why)) {
        result.Error =
            QStringLiteral("Files given to later starts of the program are not handed to this one: %1.").arg(why);
        return result;
    }
#else
    const QString folder = QDir::tempPath() + QStringLiteral("/kestrix");
    QDir().mkpath(folder);
#endif
    result.Folder = folder + QLatin1Char('/');
    return result;
}

bool FitsSocketPath(const QString &path)
{
#ifdef Q_OS_UNIX
    // The comparison is strictly less, so the path still fits together with its terminating NUL
    // byte.
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path));
#else
    Q_UNUSED(path);
    return true;
#endif
}

} // namespace

TRuntimeFolder FindInstanceRuntimeFolder()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A variable that is set but does not name a folder also falls back.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return PrivateTempFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return {folder, {}};
}

QString InstanceRuntimeFolder()
{
    return FindInstanceRuntimeFolder().Folder;
}

TSingleInstanceGuard::TSingleInstanceGuard(QString blockName, QObject *parent)
    : QObject(parent), m_blockName(std::move(blockName))
{
}

TSingleInstanceGuard::~TSingleInstanceGuard()
{
    if (m_server)
        m_server->close();
}

QString TSingleInstanceGuard::SocketPath() const
{
    const QString folder = InstanceRuntimeFolder();
    if (folder.isEmpty())
        return {};
    QString name = m_blockName;
    // Braces are dropped, so a block name "{abc}" gives "kestrix-abc.sock".
    name.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    const QString path = folder + QStringLiteral("kestrix-") + name + QStringLiteral(".sock");
    if (FitsSocketPath(path))
        return path;
    // A socket cannot listen on a longer path: the same name, shortened.
    const QString shortName = QStringLiteral("kx-")
        + QString::fromLatin1(QCryptographicHash::hash(m_blockName.toUtf8(), QCryptographicHash::Sha1).toHex().left(12))
        + QStringLiteral(".sock");
    // The short name uses the first 12 hex digits of the SHA-1 of the full block name, so every
    // start derives the same name. If even that is too long, the private temp folder is tried.
    if (FitsSocketPath(folder + shortName))
        return folder + shortName;
    const TRuntimeFolder temp = PrivateTempFolder();
    return temp.Folder.isEmpty() ? QString() : temp.Folder + shortName;
}

bool TSingleInstanceGuard::AlreadyRunning(const QString &formClass, const QStringList &arguments)
{
    assert(!m_called && "Do not call AlreadyRunning more than once!");
    m_called = true;

    // The folder is empty only when PrivateTempFolder failed, and its reason is kept.
    const TRuntimeFolder runtime = FindInstanceRuntimeFolder();
    if (runtime.Folder.isEmpty()) {
        // No safe place to meet: this start runs on its own.
        m_unavailable = runtime.Error;
        return false;
    }
    if (SocketPath().isEmpty()) {
        m_unavailable = QStringLiteral(
            "Files given to later starts of the program are not handed to this one: there is no private folder "
            "for its socket.");
        return false;
    }
    m_lock = std::make_unique<QLockFile>(SocketPath() + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    // tryLock(0) returns at once. Returning false here means this start is the first instance and
    // should call StartListening.
    if (m_lock->tryLock(0) || takeOverForeignLock())
        return false;

    // A lock we could not take is held by a live process of this host (a
    // dead holder's lock is stale and would have been taken over above).
    m_lock.reset();
    // With no arguments there is nothing to send, and the start is only told that another instance
    // runs.
    if (arguments.isEmpty()) {
        m_lastHandOver = HandOver::NoArguments;
        return true;
    }
    QStringList absolute;
    for (const QString &arg : arguments) {
        // A later start has its own working folder, so relative paths are resolved here before
        // sending. Anything containing "://" is passed unchanged.
        const bool isAddress = arg.contains(QStringLiteral("://"));
        absolute << (isAddress || QDir::isAbsolutePath(arg) ? arg : QFileInfo(arg).absoluteFilePath());
    }
    m_lastHandOver = sendToFirstInstance(formClass, absolute);
    if (m_lastHandOver == HandOver::NoAnswer)
        m_unavailable = QStringLiteral(
            "The program is already running but does not answer, so the files are opened in this window; "
            "files given to later starts go to the first one.");
    return true;
}

bool TSingleInstanceGuard::socketAnswers() const
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    // Waits at most one second to connect, then drops the connection at once.
    const bool answers = socket.waitForConnected(1000);
    socket.abort();
    return answers;
}

bool TSingleInstanceGuard::takeOverForeignLock()
{
#ifdef Q_OS_UNIX
    // Whether the holder of another host's lock lives cannot be asked; its
    // socket can. Starts decide one at a time, so a second one finds the
    // new holder instead of removing its lock.
    const QByteArray gate = QFile::encodeName(SocketPath() + QStringLiteral(".gate"));
    // The gate file is locked with flock around the check-and-remove, so concurrent starts take
    // turns.
    const int fd = ::open(gate.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool taken = false;
    if (::flock(fd, LOCK_EX) == 0) {
        qint64 pid = 0;
        QString host, application;
        // Only a lock recorded with a host name other than this machine's, and whose socket does
        // not answer, is removed. Locks from this host are left to tryLock.
        if (m_lock->getLockInfo(&pid, &host, &application) && !host.isEmpty()
            && host != QSysInfo::machineHostName() && !socketAnswers())
            taken = m_lock->removeStaleLockFile() && m_lock->tryLock(0);
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return taken;
#else
    return false;
#endif
}

TSingleInstanceGuard::Attempt TSingleInstanceGuard::tryHandOver(const QByteArray &payload) const
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    // No connection within one second counts as NotConnected, so the caller may retry.
    if (!socket.waitForConnected(1000))
        return Attempt::NotConnected;
    socket.write(payload);
    if (!socket.waitForBytesWritten(1000)) {
        // Still being connected after a failed write means the peer exists but is not reading.
        const bool hung = socket.state() == QLocalSocket::ConnectedState;
        socket.abort();
        return hung ? Attempt::Silent : Attempt::NotConnected;
    }
    // The first instance answers once its window has taken the paths; a hung
    // or stopped one must not hold us for long.
    QDeadlineTimer deadline(m_replyTimeMs);
    // The wait is at least 1 ms, so the remaining time of a deadline that is just expiring is
    // never passed as 0.
    while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    char reply = 0;
    if (!socket.getChar(&reply)) {
        const bool hung = socket.state() == QLocalSocket::ConnectedState;
        socket.abort();
        return hung ? Attempt::Silent : Attempt::NotConnected;
    }
    // Any byte other than kTaken counts as NoWindow.
    return reply == kTaken ? Attempt::Taken : Attempt::NoWindow;
}

TSingleInstanceGuard::HandOver TSingleInstanceGuard::sendToFirstInstance(const QString &formClass,
                                                                         const QStringList &arguments)
{
    const QByteArray payload = encodePayload(formClass, quint32(arguments.size()), BuildHandOverText(arguments));
    bool answered = false;
    // Makes up to kMaxRetries + 1 attempts and pauses after every attempt that did not end the
    // loop, including the last.
    for (int counter = 0; counter <= kMaxRetries; ++counter) {
        switch (tryHandOver(payload)) {
        case Attempt::Taken:
            return HandOver::Sent;
        case Attempt::Silent:
            // Connected but mute: asking again would only wait again.
            return HandOver::NoAnswer;
        case Attempt::NoWindow:
            // NoWindow is retried, since the first instance may set its receiver in the meantime.
            answered = true;
            break;
        case Attempt::NotConnected:
            break;
        }
        QThread::msleep(m_retryIntervalMs);
    }
    return answered ? HandOver::NotTaken : HandOver::NoAnswer;
}

bool TSingleInstanceGuard::StartListening()
{
    // Without the lock it returns false; if already listening it returns true.
    if (!m_lock || m_server)
        return bool(m_server);
    // We hold the lock, so a socket file left here belongs to a dead instance.
    QLocalServer::removeServer(SocketPath());
    m_server = new QLocalServer(this);
    // UserAccessOption limits connections to the same user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(SocketPath())) {
        m_unavailable = QStringLiteral("Files given to later starts of the program are not handed to this one: "
                                       "it cannot listen on %1 (%2).")
                            .arg(SocketPath(), m_server->errorString());
        delete m_server;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstanceGuard::onNewConnection);
    return true;
}

void TSingleInstanceGuard::SetReceiver(const QString &formClass, TOnParameter onParameter)
{
    m_receiverClass = formClass;
    m_receiver = std::move(onParameter);
}

void TSingleInstanceGuard::ClearReceiver()
{
    m_receiverClass.clear();
    // Until SetReceiver is called again, every hand-over is answered with kNoWindow.
    m_receiver = nullptr;
}

void TSingleInstanceGuard::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Data that arrived before readyRead was connected is handled here, or it would wait for
        // more bytes that may never come.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void TSingleInstanceGuard::onReadyRead(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < qint64(sizeof(quint32)))
        return;
    // peek leaves the bytes in place, so a partial frame is read again on the next readyRead.
    QDataStream peek(socket->peek(sizeof(quint32)));
    quint32 size = 0;
    peek >> size;
    if (size > kMaxPayload) {
        socket->abort();
        return;
    }
    // The whole frame must be present before anything is consumed.
    if (socket->bytesAvailable() < qint64(sizeof(quint32)) + size)
        return;
    socket->read(sizeof(quint32));
    QDataStream in(socket->read(size));
    quint32 magic = 0, count = 0;
    QByteArray formClass, text;
    in >> magic >> count >> formClass >> text;
    if (in.status() != QDataStream::Ok || magic != kMagic) {
        socket->abort();
        return;
    }
    const bool found = m_receiver
        && QString::fromUtf8(formClass).compare(m_receiverClass, Qt::CaseInsensitive) == 0;
    if (found)
        ProcessCopyDataParameters(count, QString::fromUtf8(text), m_receiver);
    // The reply ends the exchange, and the socket deletes itself once disconnected.
    socket->putChar(found ? kTaken : kNoWindow);
    socket->flush();
    socket->disconnectFromServer();
}
