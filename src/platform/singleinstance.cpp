#include "platform/singleinstance.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QThread>

#include <cassert>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr quint32 kMagic = 0x4B58484F;  // "KXHO"
constexpr qint64 kMaxPayload = 1 << 20;
constexpr char kTaken = 'A';
constexpr char kNoWindow = 'N';

QByteArray encodePayload(const QString &formClass, quint32 count, const QString &text)
{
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
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *why = QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *why = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (info.st_uid != ::getuid()) {
        *why = QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(name.constData(), 0700) != 0) {
        *why = QStringLiteral("%1 cannot be made private").arg(path);
        return false;
    }
    return true;
}

} // namespace
#endif

TRuntimeFolder FindInstanceRuntimeFolder()
{
    TRuntimeFolder result;
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
#ifdef Q_OS_UNIX
        folder = QDir::tempPath() + QStringLiteral("/kestrix-%1").arg(::getuid());
        QString why;
        if (!MakePrivateFolder(folder, &why)) {
            result.Error = QStringLiteral("Files given to later starts of the program are not handed to this one: %1.")
                               .arg(why);
            return result;
        }
#else
        folder = QDir::tempPath() + QStringLiteral("/kestrix");
        QDir().mkpath(folder);
#endif
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    result.Folder = folder;
    return result;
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
    name.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    return folder + QStringLiteral("kestrix-") + name + QStringLiteral(".sock");
}

bool TSingleInstanceGuard::AlreadyRunning(const QString &formClass, const QStringList &arguments)
{
    assert(!m_called && "Do not call AlreadyRunning more than once!");
    m_called = true;

    const TRuntimeFolder runtime = FindInstanceRuntimeFolder();
    if (runtime.Folder.isEmpty()) {
        // No safe place to meet: this start runs on its own.
        m_unavailable = runtime.Error;
        return false;
    }
    m_lock = std::make_unique<QLockFile>(SocketPath() + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return false;

    // A lock we could not take is held by a live process (a dead holder's
    // lock is stale and would have been taken over above).
    m_lock.reset();
    if (arguments.isEmpty()) {
        m_lastHandOver = HandOver::NoArguments;
        return true;
    }
    QStringList absolute;
    for (const QString &arg : arguments) {
        const bool isAddress = arg.contains(QStringLiteral("://"));
        absolute << (isAddress || QDir::isAbsolutePath(arg) ? arg : QFileInfo(arg).absoluteFilePath());
    }
    m_lastHandOver = sendToFirstInstance(formClass, absolute);
    return true;
}

TSingleInstanceGuard::HandOver TSingleInstanceGuard::sendToFirstInstance(const QString &formClass,
                                                                         const QStringList &arguments)
{
    const QByteArray payload = encodePayload(formClass, quint32(arguments.size()), BuildHandOverText(arguments));
    for (int counter = 0; counter <= kMaxRetries; ++counter) {
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        if (socket.waitForConnected(1000)) {
            socket.write(payload);
            if (socket.waitForBytesWritten(1000)) {
                // The first instance answers once its window has taken the
                // paths; a hung one must not hold us forever.
                while (socket.bytesAvailable() < 1 && socket.waitForReadyRead(3000)) {
                }
                char reply = 0;
                if (socket.getChar(&reply) && reply == kTaken)
                    return HandOver::Sent;
            }
        }
        socket.abort();
        QThread::msleep(m_retryIntervalMs);
    }
    return HandOver::NotDelivered;
}

bool TSingleInstanceGuard::StartListening()
{
    if (!m_lock || m_server)
        return bool(m_server);
    // We hold the lock, so a socket file left here belongs to a dead instance.
    QLocalServer::removeServer(SocketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(SocketPath())) {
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
    m_receiver = nullptr;
}

void TSingleInstanceGuard::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void TSingleInstanceGuard::onReadyRead(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < qint64(sizeof(quint32)))
        return;
    QDataStream peek(socket->peek(sizeof(quint32)));
    quint32 size = 0;
    peek >> size;
    if (size > kMaxPayload) {
        socket->abort();
        return;
    }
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
    socket->putChar(found ? kTaken : kNoWindow);
    socket->flush();
    socket->disconnectFromServer();
}
