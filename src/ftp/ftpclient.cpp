/*
 * Implements an FTP client on blocking Qt sockets. Every operation runs on the caller's thread and
 * waits in kSlice-long steps, so an abort flag set elsewhere is seen between waits. Commands pass
 * through SendLine and ReadReply on one control socket, and Command checks each reply against the
 * codes or reply classes it accepts, raising FtpError otherwise. Connect must run first: it reads
 * the greeting, may upgrade to TLS, logs in, reads FEAT and sets binary type, and Connected holds
 * until Drop clears the login flag and socket. Each transfer opens its own passive or active data
 * channel, moves bytes through Receive or Send, then reads the closing reply, with Resynchronise
 * or FinishAbort realigning replies after a failure.
 */
#include "ftp/ftpclient.h"

#include "ftp/ftperror.h"
#include "ftp/ftptrust.h"

#include <QBuffer>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>

#include <algorithm>

namespace {

constexpr int kSlice = 100;                    // ms between looks at the abort request
constexpr qsizetype kMaxLine = 64 * 1024;      // a longer reply line is a broken server
// Cap on the lines of one multi-line reply; ReadReply drops the connection once a reply exceeds
// it.
constexpr int kMaxReplyLines = 10000;
// Bytes read from the socket or source in one step of Receive and Send.
constexpr qsizetype kChunk = 256 * 1024;
// Read buffer limit of data sockets, and in Send the amount of unsent data allowed to queue before
// writing waits.
constexpr qsizetype kSocketBuffer = 1024 * 1024;
// Milliseconds Disconnect waits for the reply to QUIT.
constexpr int kQuitTimeout = 2000;
// Milliseconds Resynchronise waits for each of up to five replies, so up to 50 seconds in all.
constexpr int kResyncTimeout = 10000;

QString Trimmed(const QString &text) { return text.trimmed(); }

// Listens for the server's data connection in active mode; keeps the raw
// descriptor so the connection can become a QSslSocket.
class DataListener : public QTcpServer
{
public:
    // Returns the oldest connection not yet taken, in arrival order, or -1 when none has arrived;
    // AcceptData polls it after each wait.
    qintptr TakeDescriptor()
    {
        const qintptr d = m_descriptors.isEmpty() ? -1 : m_descriptors.takeFirst();
        return d;
    }

protected:
    // Overriding this keeps QTcpServer from wrapping the descriptor in a QTcpSocket, so AcceptData
    // can hand it to QSslSocket::setSocketDescriptor.
    void incomingConnection(qintptr descriptor) override { m_descriptors.append(descriptor); }

private:
    // Queued so that two connections arriving within one wait are both kept.
    QList<qintptr> m_descriptors;
};

} // namespace

// One transfer's data connection: in passive mode OpenData sets only the socket; in active mode it
// sets the listener, and AcceptData fills the socket later. Destroying the channel closes both,
// which Transfer does before reading the final reply.
struct FtpClient::DataChannel
{
    std::unique_ptr<QSslSocket> socket;
    std::unique_ptr<DataListener> listener; // active mode only
};

FtpClient::FtpClient() = default;

// Disconnect sends QUIT only while connected and swallows FtpError, so destruction does not throw
// an FtpError.
FtpClient::~FtpClient() { Disconnect(); }

// A null address when there is no control socket.
QHostAddress FtpClient::PeerAddress() const { return m_control ? m_control->peerAddress() : QHostAddress(); }

// Needs the login flag as well as a live socket; Connect sets m_loggedIn only as its last step.
bool FtpClient::Connected() const
{
    return m_control && m_loggedIn && m_control->state() == QAbstractSocket::ConnectedState;
}

// Compares only the first word of each FEAT line, ignoring case, so a line such as "MLST
// type*;size*;" matches "MLST".
bool FtpClient::HasFeature(QStringView name) const
{
    for (const QString &feature : m_features) {
        // For a line with no space indexOf gives -1, and left of a negative length yields the
        // whole view, so "UTF8" is compared whole.
        const QStringView first = QStringView(feature).left(feature.indexOf(u' '));
        if (first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Picks the first advertised hash command in the order SHA-1, MD5, CRC32, using the name
// FtpHashCommand gives for each kind; None when FEAT listed none of them.
FtpHashKind FtpClient::VerifyKind() const
{
    for (FtpHashKind kind : {FtpHashKind::Sha1, FtpHashKind::Md5, FtpHashKind::Crc32}) {
        if (HasFeature(FtpHashCommand(kind)))
            return kind;
    }
    return FtpHashKind::None;
}

// ------------------------------------------------------------ control line

void FtpClient::CheckArgument(const QString &text) const
{
    // A line break would let a name carry a second command.
    for (const QChar c : text) {
        // NUL is refused as well, and the throw comes before any byte is written, so the control
        // stream stays aligned with its replies.
        if (c == u'\r' || c == u'\n' || c == u'\0')
            throw FtpError(FtpError::Kind::Refused,
                           QStringLiteral("A name or argument holds a line break or NUL character; nothing was sent."));
    }
}

// Called before each command and inside every wait loop, turning an abort request into an Aborted
// error between steps; it never clears the flag.
void FtpClient::CheckAbort()
{
    if (m_abort.load())
        throw FtpError(FtpError::Kind::Aborted, QStringLiteral("Aborted."));
}

// Forgets the login and data protection and aborts the socket without QUIT; afterwards Connected
// is false and SendLine throws Closed. Clearing m_protectData keeps a later plain connection from
// starting TLS on its data sockets.
void FtpClient::Drop()
{
    m_loggedIn = false;
    m_protectData = false;
    if (m_control) {
        m_control->abort();
        m_control.reset();
    }
}

// Writes the verb, then a space and the argument only when the argument is not empty, then CRLF:
// ("CWD", "a b") becomes "CWD a b\r\n". It blocks until the socket has passed every byte on; it
// reads no reply, so each call must be followed by one ReadReply. A close or timeout mid-write
// calls Drop, since the server may hold half a line.
void FtpClient::SendLine(const QString &verb, const QString &argument)
{
    CheckArgument(verb);
    CheckArgument(argument);
    // Nothing to drop here, but the login flag is cleared so Connected turns false.
    if (!m_control || m_control->state() != QAbstractSocket::ConnectedState) {
        m_loggedIn = false;
        throw FtpError(FtpError::Kind::Closed, QStringLiteral("Not connected."));
    }
    QByteArray line = verb.toUtf8();
    if (!argument.isEmpty())
        line += ' ' + argument.toUtf8();
    line += "\r\n";
    m_control->write(line);
    // ReplyTimeout bounds the whole write, not each wait.
    const QDeadlineTimer deadline(ReplyTimeout);
    while (m_control->bytesToWrite() > 0) {
        if (m_control->state() != QAbstractSocket::ConnectedState) {
            Drop();
            throw FtpError(FtpError::Kind::Closed, QStringLiteral("The server closed the connection."));
        }
        if (deadline.hasExpired()) {
            Drop();
            throw FtpError(FtpError::Kind::Timeout, QStringLiteral("Timed out sending a command."));
        }
        m_control->waitForBytesWritten(kSlice);
    }
}

// Returns one reply line without its line ending, waiting until the shared deadline. A line longer
// than kMaxLine comes back from readLine without its '\n', which is how an over-long line is
// caught.
QByteArray FtpClient::ReadLine(const QDeadlineTimer &deadline)
{
    for (;;) {
        if (m_control->canReadLine()) {
            QByteArray line = m_control->readLine(kMaxLine + 1);
            if (!line.endsWith('\n')) {
                Drop();
                throw FtpError(FtpError::Kind::Protocol, QStringLiteral("The server sent an over-long reply line."));
            }
            // Strips every trailing CR and LF, so a bare LF ending is accepted too.
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        // More than kMaxLine buffered with no complete line means no newline within the limit;
        // checking before each wait keeps a server that never sends one from growing the buffer
        // without bound.
        if (m_control->bytesAvailable() > kMaxLine) {
            Drop();
            throw FtpError(FtpError::Kind::Protocol, QStringLiteral("The server sent an over-long reply line."));
        }
        if (m_control->state() != QAbstractSocket::ConnectedState) {
            Drop();
            throw FtpError(FtpError::Kind::Closed, QStringLiteral("The server closed the connection."));
        }
        if (m_abort.load()) {
            // A reply is still owed: the control connection cannot be trusted.
            Drop();
            throw FtpError(FtpError::Kind::Aborted, QStringLiteral("Aborted."));
        }
        if (deadline.hasExpired()) {
            Drop();
            throw FtpError(FtpError::Kind::Timeout, QStringLiteral("Timed out waiting for the server's reply."));
        }
        // Waits kSlice, or less when the deadline is nearer, but never under 1 ms.
        m_control->waitForReadyRead(int(std::min<qint64>(kSlice, std::max<qint64>(1, deadline.remainingTime()))));
    }
}

// Reads one whole reply with a single deadline for all its lines; a negative timeout means
// ReplyTimeout. The result also becomes m_lastReply.
FtpReply FtpClient::ReadReply(int timeout)
{
    const QDeadlineTimer deadline(timeout < 0 ? ReplyTimeout : timeout);
    // Yields 0 unless the first three bytes are digits, and 0 then fails the test below: "220
    // ready" gives 220, "22x" gives 0.
    auto codeOf = [](const QByteArray &line) {
        if (line.size() < 3 || !std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
            return 0;
        return line.left(3).toInt();
    };
    QByteArray line = ReadLine(deadline);
    FtpReply reply;
    reply.code = codeOf(line);
    // The fourth byte, if any, must be a space or hyphen; "099 hi" gives 99 and is refused.
    if (reply.code < 100 || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
        Drop();
        throw FtpError(FtpError::Kind::Protocol, QStringLiteral("The server sent a malformed reply."));
    }
    const bool multiLine = line.size() > 3 && line[3] == '-';
    // The three-digit prefix and separator are cut off; a bare "220" leaves an empty first line.
    reply.lines.append(QString::fromUtf8(line.mid(4)));
    if (multiLine) {
        const QByteArray end = line.left(3) + ' ';
        const QByteArray continued = line.left(3) + '-';
        for (;;) {
            line = ReadLine(deadline);
            // Ends at "NNN " with the first line's code, or at the bare code alone.
            if (line.startsWith(end) || line == end.trimmed()) {
                reply.lines.append(QString::fromUtf8(line.mid(4)));
                break;
            }
            // Other lines are kept whole. A FEAT reply "211-Features:", " MLST size*;", "211 End"
            // gives lines "Features:", " MLST size*;", "End".
            reply.lines.append(QString::fromUtf8(line.startsWith(continued) ? line.mid(4) : line));
            if (reply.lines.size() > kMaxReplyLines) {
                Drop();
                throw FtpError(FtpError::Kind::Protocol, QStringLiteral("The server's reply does not end."));
            }
        }
    }
    m_lastReply = reply;
    return reply;
}

// Always throws, with the reply's trimmed text or, when that is empty, a message naming the code.
// A 421 reply becomes Closed and drops the connection; any other code is Reply, which leaves the
// control connection usable.
void FtpClient::ThrowReply(const FtpReply &reply)
{
    QString text = Trimmed(reply.Text());
    if (text.isEmpty())
        text = QStringLiteral("The server answered %1.").arg(reply.code);
    if (reply.code == 421) { // the server is closing the connection
        Drop();
        throw FtpError(FtpError::Kind::Closed, text, reply.code);
    }
    throw FtpError(FtpError::Kind::Reply, text, reply.code);
}

// Checks the abort flag, sends one line and reads one reply. Expected {2} accepts any 2xx such as
// 226 or 250, while {200} accepts only 200; any other code goes to ThrowReply.
FtpReply FtpClient::Command(const QString &verb, const QString &argument, std::initializer_list<int> expected)
{
    CheckAbort();
    SendLine(verb, argument);
    const FtpReply reply = ReadReply();
    for (int code : expected) {
        // A single digit accepts a whole class of replies.
        if (code == reply.code || (code < 10 && reply.code / 100 == code))
            return reply;
    }
    ThrowReply(reply);
}

// ------------------------------------------------------------ connecting

void FtpClient::WaitConnected(QSslSocket &socket, const QDeadlineTimer &deadline, const QString &what)
{
    // Unconnected means the attempt failed. None of the throws closes the socket: Connect's
    // handler drops it, and OpenData's channel is destroyed as the error leaves it.
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() == QAbstractSocket::UnconnectedState)
            throw FtpError(FtpError::Kind::Network,
                           QStringLiteral("Could not connect to %1: %2").arg(what, socket.errorString()));
        if (m_abort.load())
            throw FtpError(FtpError::Kind::Aborted, QStringLiteral("Aborted."));
        if (deadline.hasExpired())
            throw FtpError(FtpError::Kind::Timeout, QStringLiteral("Timed out connecting to %1.").arg(what));
        socket.waitForConnected(kSlice);
    }
}

// The control socket uses its own configuration; a data socket copies m_controlTls, saved after
// the control handshake, so it offers that session. Data connections must therefore follow the
// control handshake.
void FtpClient::StartTls(QSslSocket &socket, bool control)
{
    // Data sockets are checked against the host name too, before the certificate comparison below.
    socket.setPeerVerifyName(Host);
    // TLS 1.3 servers send session tickets after the handshake; one that
    // arrives after an upload has closed its end makes the close a reset,
    // and the server drops the end of the file. TLS 1.2 sends nothing after
    // the handshake. Data connections resume the control connection's
    // session, as servers such as vsftpd require (a data connection from
    // anyone else is refused), so both speak TLS 1.2.
    QSslConfiguration configuration = control ? socket.sslConfiguration() : m_controlTls;
    configuration.setProtocol(QSsl::TlsV1_2);
    // Turning this option off lets the configuration keep the session ticket, so
    // sslConfiguration() after the handshake carries a session to resume.
    configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    socket.setSslConfiguration(configuration);
    // Runs directly during the handshake wait; when it leaves the errors unignored, the handshake
    // fails and the loop below throws Tls.
    QObject::connect(&socket, &QSslSocket::sslErrors, &socket, [this, &socket, control](const QList<QSslError> &errors) {
        const QSslCertificate certificate = socket.peerCertificate();
        if (!control) {
            // A data connection must show the certificate the control
            // connection was trusted with.
            if (!certificate.isNull() && certificate == m_serverCertificate)
                socket.ignoreSslErrors();
            return;
        }
        if (Trust && Trust->IsTrusted(Host, Port, certificate)) {
            socket.ignoreSslErrors();
            return;
        }
        // Asked only for a real certificate; a yes is stored in Trust when there is one, so the
        // next connection passes at IsTrusted without asking.
        if (OnCertificateQuestion && !certificate.isNull() &&
            OnCertificateQuestion(FtpCertificateQuestion{Host, Port, certificate, errors})) {
            if (Trust)
                Trust->Add(Host, Port, certificate);
            socket.ignoreSslErrors();
        }
    }, Qt::DirectConnection);
    socket.startClientEncryption();
    const QDeadlineTimer deadline(ReplyTimeout);
    while (!socket.isEncrypted()) {
        // The first handshake error, when present, explains more than the socket's error text.
        if (socket.state() != QAbstractSocket::ConnectedState) {
            QString why = socket.errorString();
            const QList<QSslError> errors = socket.sslHandshakeErrors();
            if (!errors.isEmpty())
                why = errors.first().errorString();
            throw FtpError(FtpError::Kind::Tls, QStringLiteral("The secure connection to %1 failed: %2").arg(Host, why));
        }
        if (m_abort.load())
            throw FtpError(FtpError::Kind::Aborted, QStringLiteral("Aborted."));
        if (deadline.hasExpired())
            throw FtpError(FtpError::Kind::Timeout, QStringLiteral("Timed out securing the connection to %1.").arg(Host));
        socket.waitForEncrypted(kSlice);
    }
    if (control) {
        // Kept so each data connection's certificate can be compared with it.
        m_serverCertificate = socket.peerCertificate();
        m_controlTls = socket.sslConfiguration(); // with the session to resume
    }
}

// Sends FEAT directly rather than through Command, so a refusal such as 500 leaves the list empty
// instead of throwing, and HasFeature is then false for every name.
void FtpClient::ReadFeatures()
{
    m_features.clear();
    SendLine(QStringLiteral("FEAT"), QString());
    const FtpReply reply = ReadReply();
    if (reply.code != 211)
        return;
    // The first and last lines are the header and end marker; only the lines between are features,
    // trimmed.
    for (qsizetype i = 1; i + 1 < reply.lines.size(); ++i) {
        const QString feature = reply.lines[i].trimmed();
        if (!feature.isEmpty())
            m_features.append(feature);
    }
}

// Resets everything and closes any earlier connection, then connects, reads the greeting, secures,
// logs in and configures in that order. Any exception drops the socket before it is rethrown, so a
// failed Connect leaves nothing open.
void FtpClient::Connect()
{
    Disconnect();
    m_greeting = m_loginReply = m_lastReply = FtpReply();
    m_features.clear();
    m_type = FtpTransferType::Binary;
    m_serverCertificate = QSslCertificate();
    try {
        // The credentials are vetted before any connection is made.
        CheckArgument(Username);
        CheckArgument(Password);
        m_control = std::make_unique<QSslSocket>();
        // The control connection goes direct, never through an application proxy.
        m_control->setProxy(QNetworkProxy::NoProxy);
        m_control->connectToHost(Host, Port);
        WaitConnected(*m_control, QDeadlineTimer(ConnectTimeout), QStringLiteral("%1:%2").arg(Host).arg(Port));
        // Commands are short lines, each waiting for its reply: no delay.
        m_control->setSocketOption(QAbstractSocket::LowDelayOption, 1);

        FtpReply greeting = ReadReply();
        // A 120 greeting is followed by a second one, which must be 220.
        if (greeting.code == 120) // "ready in a few minutes"
            greeting = ReadReply();
        m_greeting = greeting;
        if (greeting.code != 220)
            ThrowReply(greeting);

        // AUTH TLS comes before USER, so the password travels only over TLS.
        if (Security == FtpSecurity::ExplicitTls) {
            if (!QSslSocket::supportsSsl())
                throw FtpError(FtpError::Kind::Tls, QStringLiteral("This system offers no TLS library."));
            try {
                Command(QStringLiteral("AUTH"), QStringLiteral("TLS"), {234});
            } catch (const FtpError &error) {
                // Only the server's refusal is reworded; timeouts and closes pass through
                // unchanged.
                if (error.kind() != FtpError::Kind::Reply)
                    throw;
                throw FtpError(FtpError::Kind::Tls,
                               QStringLiteral("The server does not offer TLS (it answered \"%1\"). Nothing was sent "
                                              "unencrypted; choose plain FTP in the site's properties only on a "
                                              "network you trust.")
                                   .arg(error.message()));
            }
            // Wraps the same socket, so every later command is encrypted.
            StartTls(*m_control, true);
        }

        // USER may log in at once (230), ask for a password (331) or for an account (332); PASS
        // accepts 230 or 202.
        FtpReply login = Command(QStringLiteral("USER"), Username, {230, 331, 332});
        if (login.code == 331)
            login = Command(QStringLiteral("PASS"), Password, {230, 202});
        else if (login.code == 332)
            ThrowReply(login); // accounts are not supported
        m_loginReply = login;

        if (Security == FtpSecurity::ExplicitTls) {
            // PBSZ 0 and PROT P must succeed before data is encrypted; m_protectData then makes
            // Transfer secure each data socket.
            Command(QStringLiteral("PBSZ"), QStringLiteral("0"), {2});
            Command(QStringLiteral("PROT"), QStringLiteral("P"), {2});
            m_protectData = true;
        }
        ReadFeatures();
        // The OPTS replies are read but not checked, so a refusal does not fail the login.
        if (HasFeature(u"UTF8")) {
            SendLine(QStringLiteral("OPTS"), QStringLiteral("UTF8 ON"));
            ReadReply();
        }
        if (HasFeature(u"MLST")) {
            // Asks for these facts in MLST and MLSD output.
            SendLine(QStringLiteral("OPTS"), QStringLiteral("MLST type;size;modify;UNIX.mode;unique;"));
            ReadReply();
        }
        // Matches m_type, set to Binary above.
        Command(QStringLiteral("TYPE"), QStringLiteral("I"), {200});
        m_loggedIn = true;
    } catch (...) {
        Drop();
        throw;
    }
}

// Sends QUIT and waits kQuitTimeout for its reply, ignoring FtpError, then drops the socket; does
// nothing when there is none.
void FtpClient::Disconnect()
{
    if (!m_control)
        return;
    if (m_control->state() == QAbstractSocket::ConnectedState) {
        try {
            SendLine(QStringLiteral("QUIT"), QString());
            ReadReply(kQuitTimeout);
        } catch (const FtpError &) {
            // Closing anyway.
        }
    }
    Drop();
}

// ------------------------------------------------------------ commands

QString FtpClient::RetrieveCurrentDir()
{
    const FtpReply reply = Command(QStringLiteral("PWD"), QString(), {257});
    // 257 "path" comment; a quote inside the path is doubled.
    const QString text = reply.lines.value(0);
    // Without a quote the first word is taken. Otherwise 257 "/a ""b""" is current gives /a "b".
    const qsizetype open = text.indexOf(u'"');
    if (open < 0)
        return text.section(u' ', 0, 0);
    QString path;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == u'"') {
            if (i + 1 < text.size() && text[i + 1] == u'"') {
                path += u'"';
                ++i;
                continue;
            }
            // A lone quote ends the path; without a closing quote the rest of the line is taken.
            break;
        }
        path += text[i];
    }
    return path;
}

// These wrappers accept only the codes listed; anything else throws through ThrowReply.
void FtpClient::ChangeDir(const QString &folder) { Command(QStringLiteral("CWD"), folder, {200, 250}); }

void FtpClient::ChangeDirUp() { Command(QStringLiteral("CDUP"), QString(), {200, 250}); }

void FtpClient::Delete(const QString &remoteName) { Command(QStringLiteral("DELE"), remoteName, {250}); }

void FtpClient::MakeDir(const QString &folder) { Command(QStringLiteral("MKD"), folder, {257}); }

void FtpClient::RemoveDir(const QString &folder) { Command(QStringLiteral("RMD"), folder, {250}); }

void FtpClient::Rename(const QString &oldName, const QString &newName)
{
    CheckArgument(newName); // refuse before the first half is sent
    // A refused RNFR throws, so RNTO is never sent.
    Command(QStringLiteral("RNFR"), oldName, {350});
    Command(QStringLiteral("RNTO"), newName, {250});
}

void FtpClient::Noop() { Command(QStringLiteral("NOOP"), QString(), {200}); }

// The reply is returned whatever its code; the caller judges it.
FtpReply FtpClient::Site(const QString &arguments)
{
    CheckAbort();
    SendLine(QStringLiteral("SITE"), arguments);
    return ReadReply();
}

FtpReply FtpClient::Quote(const QString &commandLine)
{
    CheckAbort();
    // The whole line goes as the verb, so CheckArgument still vets it; the reply is not checked.
    SendLine(commandLine, QString());
    return ReadReply();
}

void FtpClient::SetTransferType(FtpTransferType type)
{
    // m_type changes only after 200, so it matches the server; Receive and Send choose line-ending
    // conversion from it.
    Command(QStringLiteral("TYPE"), type == FtpTransferType::Ascii ? QStringLiteral("A") : QStringLiteral("I"), {200});
    m_type = type;
}

// Returns -1 when the server lacks SIZE (500, 502 or 504); any other non-213 code, such as 550 for
// a missing file, throws. The body must be a non-negative integer.
qint64 FtpClient::Size(const QString &remoteName)
{
    CheckAbort();
    SendLine(QStringLiteral("SIZE"), remoteName);
    const FtpReply reply = ReadReply();
    if (reply.code == 500 || reply.code == 502 || reply.code == 504)
        return -1;
    if (reply.code != 213)
        ThrowReply(reply);
    bool ok = false;
    const qint64 size = reply.lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || size < 0)
        throw FtpError(FtpError::Kind::Protocol, QStringLiteral("The server sent a malformed size."));
    return size;
}

// Unlike Size, any SIZE failure falls back to Stat, and -1 means the size could not be learned;
// only errors other than a server refusal propagate.
qint64 FtpClient::FileSize(const QString &remoteName)
{
    CheckAbort();
    SendLine(QStringLiteral("SIZE"), remoteName);
    const FtpReply reply = ReadReply();
    if (reply.code == 213) {
        bool ok = false;
        const qint64 size = reply.lines.value(0).trimmed().toLongLong(&ok);
        if (ok && size >= 0)
            return size;
    }
    // No SIZE, or not for this file (some servers refuse it in folders one
    // may write but not read): the listing may still tell.
    try {
        const std::optional<FtpListEntry> entry = Stat(remoteName);
        // Only a file with a known size counts; a folder or a link gives -1.
        return entry && entry->type == FtpListEntry::Type::File && entry->hasSize ? entry->size : -1;
    } catch (const FtpError &error) {
        if (error.kind() == FtpError::Kind::Reply)
            return -1;
        throw;
    }
}

// Uses MLST when advertised, where 5xx means the path does not exist; otherwise lists the path
// with LIST and searches the result. The entry is renamed to the last path component: "/pub/a.txt"
// gives "a.txt", and a name with no slash stays whole.
std::optional<FtpListEntry> FtpClient::Stat(const QString &remotePath)
{
    const QString name = remotePath.section(u'/', -1);
    if (HasFeature(u"MLST")) {
        CheckAbort();
        SendLine(QStringLiteral("MLST"), remotePath);
        const FtpReply reply = ReadReply();
        if (reply.code / 100 == 5)
            return std::nullopt;
        if (reply.code != 250)
            ThrowReply(reply);
        // Only the first space-led line, the fact line, is parsed, and its result is returned even
        // when parsing failed.
        for (const QString &line : reply.lines) {
            if (!line.startsWith(u' '))
                continue;
            std::optional<FtpListEntry> entry = ParseMlsdLine(QStringView(line).mid(1));
            if (entry)
                entry->name = name;
            return entry;
        }
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        // Events off: this internal listing reports no progress.
        Transfer(QStringLiteral("LIST"), remotePath, &buffer, nullptr, nullptr, false);
    } catch (const FtpError &error) {
        if (error.kind() == FtpError::Kind::Reply && error.code() / 100 == 5)
            return std::nullopt;
        throw;
    }
    const QList<FtpListEntry> entries = ParseListing(buffer.data(), FtpListFormat::Detect);
    for (const FtpListEntry &entry : entries) {
        // Servers name the entry as asked or by its bare name.
        if (entry.name == name || entry.name == remotePath) {
            FtpListEntry found = entry;
            found.name = name;
            return found;
        }
    }
    return std::nullopt;
}

QString FtpClient::RemoteDigest(FtpHashKind kind, const QString &remoteName)
{
    // Accepts any 2xx and returns the reply text unparsed.
    return Command(FtpHashCommand(kind), remoteName, {2}).Text();
}

// ------------------------------------------------------------ data connections

std::unique_ptr<FtpClient::DataChannel> FtpClient::OpenData()
{
    // Passive mode asks the server for a port and connects to it; active mode listens and tells
    // the server where. Either way the command goes out before Transfer sends its verb.
    auto channel = std::make_unique<DataChannel>();
    const QHostAddress peer = m_control->peerAddress();
    // Only a true IPv6 peer uses EPSV or EPRT; a v4-mapped address has a non-zero IPv4 form and
    // uses PASV or PORT.
    const bool v6 = peer.protocol() == QAbstractSocket::IPv6Protocol && !peer.toIPv4Address();
    if (Passive) {
        quint16 port = 0;
        if (v6) {
            const FtpReply reply = Command(QStringLiteral("EPSV"), QString(), {229});
            // Matches "(|||6446|)": one delimiter character repeated three times, the port digits,
            // then the delimiter again; here the port is 6446.
            static const QRegularExpression pattern(QStringLiteral(R"(\((.)\1\1(\d+)\1\))"));
            const auto match = pattern.match(reply.Text());
            port = match.hasMatch() ? quint16(match.captured(2).toUInt()) : 0;
        } else {
            const FtpReply reply = Command(QStringLiteral("PASV"), QString(), {227});
            // From "(192,168,1,2,19,137)" the last two numbers give port 19 * 256 + 137 = 5001;
            // the four address numbers are ignored.
            static const QRegularExpression pattern(QStringLiteral(R"((\d+),(\d+),(\d+),(\d+),(\d+),(\d+))"));
            const auto match = pattern.match(reply.Text());
            if (match.hasMatch()) {
                const uint high = match.captured(5).toUInt(), low = match.captured(6).toUInt();
                port = high < 256 && low < 256 ? quint16(high * 256 + low) : 0;
            }
        }
        // Port 0 covers both a reply that did not match and a high or low part of 256 or more.
        if (port == 0)
            throw FtpError(FtpError::Kind::Protocol, QStringLiteral("The server named no usable data port."));
        // Whatever address the reply names, the data goes to the server we
        // are talking to: a reply must not send us to another host.
        channel->socket = std::make_unique<QSslSocket>();
        channel->socket->setProxy(QNetworkProxy::NoProxy);
        channel->socket->setReadBufferSize(kSocketBuffer);
        channel->socket->connectToHost(peer, port);
        WaitConnected(*channel->socket, QDeadlineTimer(ConnectTimeout), QStringLiteral("the data port %1").arg(port));
        return channel;
    }
    channel->listener = std::make_unique<DataListener>();
    channel->listener->setProxy(QNetworkProxy::NoProxy);
    const QHostAddress local = m_control->localAddress();
    // Listens on the control connection's local address, the interface that already reaches the
    // server; port 0 lets the system pick a free port.
    if (!channel->listener->listen(local, 0))
        throw FtpError(FtpError::Kind::Network,
                       QStringLiteral("Could not open a data port: %1").arg(channel->listener->errorString()));
    const quint16 port = channel->listener->serverPort();
    if (v6) {
        // For example "|2|::1|5001|", where 2 marks IPv6.
        Command(QStringLiteral("EPRT"), QStringLiteral("|2|%1|%2|").arg(local.toString()).arg(port), {200});
    } else {
        const quint32 a = local.toIPv4Address();
        Command(QStringLiteral("PORT"),
                QStringLiteral("%1,%2,%3,%4,%5,%6")
                    .arg(a >> 24)
                    .arg((a >> 16) & 255)
                    .arg((a >> 8) & 255)
                    .arg(a & 255)
                    .arg(port >> 8)
                    .arg(port & 255),
                {200});
    }
    return channel;
}

// Returns at once for passive channels. Otherwise waits up to ConnectTimeout for a connection from
// the control peer's address, aborting any other, then closes the listener; Transfer calls it
// after the server's 1xx reply.
void FtpClient::AcceptData(DataChannel &channel)
{
    if (!channel.listener)
        return;
    const QDeadlineTimer deadline(ConnectTimeout);
    const QHostAddress peer = m_control->peerAddress();
    for (;;) {
        CheckAbort();
        if (deadline.hasExpired())
            throw FtpError(FtpError::Kind::Timeout, QStringLiteral("The server did not open the data connection."));
        channel.listener->waitForNewConnection(kSlice);
        const qintptr descriptor = channel.listener->TakeDescriptor();
        if (descriptor < 0)
            continue;
        auto socket = std::make_unique<QSslSocket>();
        socket->setProxy(QNetworkProxy::NoProxy);
        socket->setReadBufferSize(kSocketBuffer);
        // A descriptor the socket cannot adopt is skipped and waiting goes on.
        if (!socket->setSocketDescriptor(descriptor))
            continue;
        // Only the server itself may connect to our data port.
        if (socket->peerAddress().isEqual(peer, QHostAddress::ConvertV4MappedToIPv4)) {
            channel.socket = std::move(socket);
            channel.listener->close();
            return;
        }
        socket->abort();
    }
}

// Sends PASV or PORT, then the verb, requires a 1xx reply, accepts and secures the data socket,
// moves the bytes, closes the channel and requires a 2xx final reply. Returns the bytes moved. An
// abort goes through FinishAbort; any other failure but a server refusal closes the channel and
// resynchronises. OnWorkEnd runs once on every path when events are on.
qint64 FtpClient::Transfer(const QString &verb, const QString &argument, QIODevice *target, QIODevice *source,
                           FtpDigest *digest, bool events, qint64 expected)
{
    CheckAbort();
    if (!Connected())
        throw FtpError(FtpError::Kind::Closed, QStringLiteral("Not connected."));
    CheckArgument(argument);
    std::unique_ptr<DataChannel> channel = OpenData();
    SendLine(verb, argument);
    const FtpReply opening = ReadReply();
    // A non-1xx reply, such as 550 for a missing file, means no data will flow.
    if (opening.code / 100 != 1) {
        channel.reset();
        ThrowReply(opening);
    }
    // A target means a download, a source an upload.
    const FtpWorkMode mode = target ? FtpWorkMode::Read : FtpWorkMode::Write;
    auto end = [&] {
        if (events && OnWorkEnd)
            OnWorkEnd(mode);
    };
    qint64 moved = 0;
    try {
        AcceptData(*channel);
        if (m_protectData)
            StartTls(*channel->socket, false);
        if (events && OnWorkBegin)
            OnWorkBegin(mode, source && !source->isSequential() ? source->size() - source->pos() : std::max<qint64>(expected, 0));
        moved = target ? Receive(*channel, *target, digest, events, expected) : Send(*channel, *source, digest, events);
        // Closing first keeps a server that reports only after the data connection ends from
        // stalling the final reply.
        channel.reset();
        const FtpReply done = ReadReply();
        if (done.code / 100 != 2)
            ThrowReply(done);
    } catch (const FtpError &error) {
        if (error.kind() == FtpError::Kind::Aborted) {
            FinishAbort(channel.get());
        } else if (error.kind() != FtpError::Kind::Reply && m_control) {
            // The data connection failed: the server still owes a reply.
            channel.reset();
            Resynchronise();
        }
        end();
        throw;
    } catch (...) {
        // Other exceptions, such as from a callback, may leave the server's reply unread, so the
        // control stream is realigned.
        channel.reset();
        if (m_control)
            Resynchronise();
        end();
        throw;
    }
    end();
    return moved;
}

// Reads until the data socket is closed and drained, converting CRLF to LF in ASCII mode, writing,
// hashing the converted bytes and counting the raw ones. The client itself closes the socket when
// the expected size has arrived, when the control connection has a reply waiting, or when the peer
// has ended TLS; the idle timer restarts with each read.
qint64 FtpClient::Receive(DataChannel &channel, QIODevice &target, FtpDigest *digest, bool events, qint64 expected)
{
    QSslSocket &socket = *channel.socket;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 count = 0;
    bool pendingCr = false; // ASCII mode: a CR at the end of the last chunk
    const bool ascii = m_type == FtpTransferType::Ascii;
    QDeadlineTimer idle(DataTimeout);
    bool closing = false;
    // A later wait's timeout hides the error, so it is caught as it happens.
    bool peerClosed = false;
    const QMetaObject::Connection watch = QObject::connect(
        &socket, &QAbstractSocket::errorOccurred, &socket,
        [&peerClosed](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::RemoteHostClosedError)
                peerClosed = true;
        },
        Qt::DirectConnection);
    // Disconnects the handler before peerClosed goes out of scope.
    const auto unwatch = qScopeGuard([&] { QObject::disconnect(watch); });
    for (;;) {
        CheckAbort();
        if (socket.bytesAvailable() == 0) {
            // Closed with nothing left to read: the download is complete.
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            // Some TLS servers (vsftpd) end a download only once the client
            // has said goodbye on the secure channel too.
            if (!closing && expected >= 0 && count >= expected && socket.isEncrypted()) {
                closing = true;
                socket.disconnectFromHost();
                continue;
            }
            if (idle.hasExpired())
                throw FtpError(FtpError::Kind::Timeout, QStringLiteral("The data connection stalled."));
            if (!socket.waitForReadyRead(kSlice)) {
                // vsftpd reports the end of a secure transfer on the control
                // connection and waits for the client to close the data
                // connection: once nothing more arrives, close it.
                if (!closing && socket.isEncrypted() && socket.bytesAvailable() == 0 &&
                    (m_control->canReadLine() || m_control->waitForReadyRead(0))) {
                    closing = true;
                    socket.disconnectFromHost();
                    continue;
                }
                if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
                    break;
                // The server ended the secure channel (its close_notify)
                // and waits for the client to close before it reports.
                if (!closing && peerClosed && socket.bytesAvailable() == 0) {
                    closing = true;
                    socket.disconnectFromHost();
                    continue;
                }
                // The slice's own timeout, a remote close and an unknown error are expected here;
                // any other socket error throws.
                if (socket.error() != QAbstractSocket::SocketTimeoutError &&
                    socket.error() != QAbstractSocket::RemoteHostClosedError &&
                    socket.error() != QAbstractSocket::UnknownSocketError)
                    throw FtpError(FtpError::Kind::Network, socket.errorString());
            }
            continue;
        }
        const qint64 n = socket.read(buffer.data(), buffer.size());
        if (n < 0)
            throw FtpError(FtpError::Kind::Network, socket.errorString());
        idle.setRemainingTime(DataTimeout);
        const char *data = buffer.constData();
        qint64 length = n;
        QByteArray converted;
        // Each CR is held back and written only when the next byte is not LF: "a\r\nb" becomes
        // "a\nb", while "a\rb" stays. pendingCr carries across chunks, so a CR ending one chunk
        // still merges with an LF opening the next.
        if (ascii) {
            converted.reserve(n + 1);
            for (qint64 i = 0; i < n; ++i) {
                const char c = data[i];
                if (pendingCr && c != '\n')
                    converted += '\r';
                pendingCr = c == '\r';
                if (!pendingCr)
                    converted += c;
            }
            data = converted.constData();
            length = converted.size();
        }
        if (length > 0 && target.write(data, length) != length)
            throw FtpError(FtpError::Kind::Local, QStringLiteral("Cannot write the local file: %1").arg(target.errorString()));
        if (digest)
            digest->AddData(data, length);
        // Counts raw bytes as received, so Get can compare them with the server's size.
        count += n;
        if (events && OnWork)
            OnWork(FtpWorkMode::Read, count);
    }
    // A CR that ended the stream is written as it is.
    if (pendingCr) {
        if (target.write("\r", 1) != 1)
            throw FtpError(FtpError::Kind::Local, QStringLiteral("Cannot write the local file: %1").arg(target.errorString()));
        if (digest)
            digest->AddData("\r", 1);
    }
    return count;
}

// Reads the source in kChunk blocks, hashes the raw bytes, converts LF to CRLF in ASCII mode and
// writes, letting at most kSocketBuffer queue. At the end it flushes everything, discards anything
// the server sent, closes gracefully and waits for the close. Returns the raw bytes read.
qint64 FtpClient::Send(DataChannel &channel, QIODevice &source, FtpDigest *digest, bool events)
{
    QSslSocket &socket = *channel.socket;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 count = 0;
    bool lastCr = false;
    const bool ascii = m_type == FtpTransferType::Ascii;
    // Waits until no more than `above` bytes are queued; the idle timer restarts whenever bytes
    // left the buffer, so a slow but moving link does not time out.
    auto drain = [&](qint64 above) {
        QDeadlineTimer idle(DataTimeout);
        while (socket.bytesToWrite() > above) {
            CheckAbort();
            if (socket.state() != QAbstractSocket::ConnectedState)
                throw FtpError(FtpError::Kind::Network, QStringLiteral("The data connection closed early: %1").arg(socket.errorString()));
            const qint64 before = socket.bytesToWrite();
            socket.waitForBytesWritten(kSlice);
            if (socket.bytesToWrite() < before)
                idle.setRemainingTime(DataTimeout);
            else if (idle.hasExpired())
                throw FtpError(FtpError::Kind::Timeout, QStringLiteral("The data connection stalled."));
        }
    };
    for (;;) {
        CheckAbort();
        const qint64 n = source.read(buffer.data(), buffer.size());
        if (n < 0)
            throw FtpError(FtpError::Kind::Local, QStringLiteral("Cannot read the local file: %1").arg(source.errorString()));
        if (n == 0 && source.atEnd())
            break;
        // No data yet: a sequential source such as a pipe waits for more, while a random-access
        // source whose wait fails ends here.
        if (n == 0) {
            if (!source.waitForReadyRead(kSlice) && !source.isSequential())
                break;
            continue;
        }
        if (digest)
            digest->AddData(buffer.constData(), n);
        if (ascii) {
            QByteArray converted;
            converted.reserve(n * 2);
            for (qint64 i = 0; i < n; ++i) {
                const char c = buffer[i];
                // "a\nb" becomes "a\r\nb"; "a\r\nb" stays, since lastCr carries across chunks.
                if (c == '\n' && !lastCr)
                    converted += '\r';
                converted += c;
                lastCr = c == '\r';
            }
            socket.write(converted);
        } else {
            socket.write(buffer.constData(), n);
        }
        count += n;
        drain(kSocketBuffer);
        if (events && OnWork)
            OnWork(FtpWorkMode::Write, count);
    }
    // Everything is handed to the system before the close.
    drain(0);
    // A close with unread data resets the connection, and the server may
    // lose the end of the file still in its buffers.
    while (socket.waitForReadyRead(0))
        socket.readAll();
    socket.readAll();
    socket.disconnectFromHost();
    const QDeadlineTimer deadline(DataTimeout);
    // Waiting for the close to finish lets Transfer read the final reply after the server has all
    // the data.
    while (socket.state() != QAbstractSocket::UnconnectedState) {
        CheckAbort();
        if (deadline.hasExpired())
            throw FtpError(FtpError::Kind::Timeout, QStringLiteral("The data connection did not close."));
        socket.waitForDisconnected(kSlice);
    }
    return count;
}

// Sends NOOP and reads up to five replies, returning at the first 200; after ABOR, 426, 226 and
// then 200 return on the third read. When 200 never comes, or sending fails, the connection is
// dropped, since its replies can no longer be matched to commands.
void FtpClient::Resynchronise()
{
    // After ABOR or a broken data connection the server sends one or two
    // replies; a NOOP marks where they end.
    try {
        SendLine(QStringLiteral("NOOP"), QString());
        for (int i = 0; i < 5; ++i) {
            if (ReadReply(kResyncTimeout).code == 200)
                return;
        }
    } catch (const FtpError &) {
    }
    Drop();
}

// Aborts the data socket, then clears the abort flag so ReadLine inside Resynchronise does not
// throw Aborted itself, sends ABOR and realigns the replies. The flag is restored afterwards, so
// the caller still sees the abort.
void FtpClient::FinishAbort(DataChannel *channel)
{
    if (channel && channel->socket)
        channel->socket->abort();
    const bool wasAborting = m_abort.exchange(false);
    if (m_control && m_control->state() == QAbstractSocket::ConnectedState) {
        try {
            SendLine(QStringLiteral("ABOR"), QString());
        } catch (const FtpError &) {
        }
        // A failed SendLine may have dropped the control socket, so it is checked again.
        if (m_control)
            Resynchronise();
    }
    m_abort.store(wasAborting);
}

// ------------------------------------------------------------ transfers

QList<FtpListEntry> FtpClient::List()
{
    // MLSD when MLST is advertised, LIST otherwise; the raw bytes are kept in m_lastListing.
    const bool machine = HasFeature(u"MLST");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Transfer(machine ? QStringLiteral("MLSD") : QStringLiteral("LIST"), QString(), &buffer, nullptr, nullptr, false);
    m_lastListing = buffer.data();
    QList<FtpListEntry> entries = ParseListing(m_lastListing, machine ? FtpListFormat::Mlsd : FtpListFormat::Detect);
    QString here;
    for (FtpListEntry &entry : entries) {
        if (entry.type != FtpListEntry::Type::Link)
            continue;
        // PWD is asked once, and only when a link is listed.
        if (here.isEmpty())
            here = RetrieveCurrentDir();
        // Sent directly so a refused CWD does not throw; the entry then stays a Link and the
        // folder is unchanged, while a 2xx marks a link to a folder and returns to the original
        // folder.
        SendLine(QStringLiteral("CWD"), entry.name);
        if (ReadReply().code / 100 == 2) {
            entry.type = FtpListEntry::Type::LinkToDirectory;
            ChangeDir(here);
        }
    }
    return entries;
}

// MLST with no argument describes the current folder; returns its "unique" fact, or an empty
// string when MLST is absent, the reply is not 250, or no fact line came.
QString FtpClient::CurrentFolderUnique()
{
    if (!HasFeature(u"MLST"))
        return {};
    CheckAbort();
    SendLine(QStringLiteral("MLST"), QString());
    const FtpReply reply = ReadReply();
    if (reply.code != 250)
        return {};
    for (const QString &line : reply.lines) {
        if (!line.startsWith(u' '))
            continue;
        return MlsdFact(QStringView(line).mid(1), u"unique");
    }
    return {};
}

namespace {

// The server's refusal of a transfer in the user's terms, its words kept.
[[noreturn]] void ThrowRefusal(const FtpError &error, const QString &what)
{
    // Keeps the Reply kind and code, e.g. 'The server could not send "a.txt". (550 No such file)'.
    throw FtpError(FtpError::Kind::Reply, QStringLiteral("%1 (%2 %3)").arg(what).arg(error.code()).arg(error.message()),
                   error.code());
}

} // namespace

// ASCII downloads skip the size check, since conversion changes the count. Binary ones trust the
// listed size only without data protection, and otherwise ask FileSize.
void FtpClient::Get(const QString &remoteName, QIODevice &target, FtpDigest *digest, qint64 listedSize)
{
    // Asked first, so that the progress shows the real total. A secure
    // download ends at the expected size (see Receive), so a listed size
    // that is out of date would cut it short: there only SIZE counts.
    const bool binary = m_type == FtpTransferType::Binary;
    const bool useListed = binary && listedSize >= 0 && !m_protectData;
    qint64 expected = !binary ? -1 : useListed ? listedSize : FileSize(remoteName);
    qint64 received = 0;
    try {
        received = Transfer(QStringLiteral("RETR"), remoteName, &target, nullptr, digest, true, expected);
    } catch (const FtpError &error) {
        // Errors other than server refusals propagate unchanged.
        if (error.kind() != FtpError::Kind::Reply)
            throw;
        ThrowRefusal(error, QStringLiteral("The server could not send \"%1\".").arg(remoteName));
    }
    // A listed size that was out of date is checked again: listed 1000 and received 1200 asks
    // SIZE, and 1200 then passes.
    if (useListed && received != expected)
        expected = FileSize(remoteName);
    // An expected size of -1 means unknown, and no check is made.
    if (expected >= 0 && received != expected)
        throw FtpError(FtpError::Kind::Incomplete, QStringLiteral("\"%1\" did not arrive whole: %2 of %3 bytes.")
                                                       .arg(remoteName)
                                                       .arg(received)
                                                       .arg(expected));
    // Reported only once the size check has passed.
    if (OnWorkComplete)
        OnWorkComplete(FtpWorkMode::Read, received);
}

void FtpClient::Put(QIODevice &source, const QString &remoteName, bool append, FtpDigest *digest)
{
    qint64 sent = 0;
    try {
        sent = Transfer(append ? QStringLiteral("APPE") : QStringLiteral("STOR"), remoteName, nullptr, &source, digest,
                        true);
    } catch (const FtpError &error) {
        // "Failure writing to local file" is the server's own disk speaking.
        if (error.kind() != FtpError::Kind::Reply)
            throw;
        ThrowRefusal(error, QStringLiteral("The server could not store \"%1\".").arg(remoteName));
    }
    // Appends are not checked, since the remote size includes earlier content, and ASCII ones
    // neither, since conversion changes the count; a size of -1 from FileSize skips the check.
    if (!append && m_type == FtpTransferType::Binary) {
        const qint64 stored = FileSize(remoteName);
        if (stored >= 0 && stored != sent)
            throw FtpError(FtpError::Kind::Incomplete, QStringLiteral("The server stored %1 of %2 bytes of \"%3\".")
                                                           .arg(stored)
                                                           .arg(sent)
                                                           .arg(remoteName));
    }
    // Reported only after the stored size has been checked where it could be.
    if (OnWorkComplete)
        OnWorkComplete(FtpWorkMode::Write, sent);
}
