#pragma once
// What the protocol client throws. The connection (ftpconnection.h) turns
// every one of these into a false result and a log line.

#include <QByteArray>
#include <QString>

#include <exception>

class FtpError : public std::exception
{
public:
    enum class Kind
    {
        Reply,    // the server answered with a code we did not expect
        Closed,   // the server closed the control connection
        Timeout,  // a wait ran past its limit
        Network,  // a socket failed
        Refused,  // we refused to send it (line break in an argument, unsafe name)
        Aborted,  // the user asked to stop
        Tls,      // the secure channel could not be set up or was not trusted
        Local,    // a local file could not be read or written
        Protocol, // the server broke the protocol (over-long line, bad reply)
        Incomplete, // fewer (or more) bytes moved than the server says the file holds
    };

    FtpError(Kind kind, QString message, int code = 0)
        : m_kind(kind), m_code(code), m_message(std::move(message)), m_what(m_message.toUtf8())
    {
    }

    Kind kind() const { return m_kind; }
    int code() const { return m_code; } // the reply code for Kind::Reply
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    int m_code;
    QString m_message;
    QByteArray m_what;
};
