#pragma once
// A small, strict FTP client over Qt sockets. It blocks the thread it runs
// on, so it lives on a thread of its own (FtpSession) or on a worker
// thread; every wait has a time limit and looks at the abort request.
//
// Errors are thrown as FtpError; TFtpConnection turns them into Boolean
// results and log lines. One thread uses a client at a time; only
// RequestAbort may be called from another thread.

#include "ftp/ftpdigest.h"
#include "ftp/ftplisting.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QIODevice;
class QSslSocket;
class QTcpServer;
class FtpCertificateTrust;

struct FtpReply
{
    int code = 0;
    QStringList lines; // the text of each line, without the code

    QString Text() const { return lines.join(u'\n'); }
    bool IsEmpty() const { return code == 0; }
};

enum class FtpTransferType
{
    Binary,
    Ascii,
};

enum class FtpSecurity
{
    None,
    ExplicitTls, // AUTH TLS on the control connection, protected data connections
};

enum class FtpWorkMode
{
    Read,  // download
    Write, // upload
};

// Asked when the server's certificate is not trusted by the system or by
// an earlier answer. Runs on the client's thread.
struct FtpCertificateQuestion
{
    QString host;
    quint16 port = 0;
    QSslCertificate certificate;
    QList<QSslError> errors;
};

class FtpClient
{
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    // Login settings, read by Connect.
    QString Host;
    quint16 Port = 21;
    QString Username;
    QString Password;
    bool Passive = true;
    FtpSecurity Security = FtpSecurity::None;

    // Time limits in milliseconds.
    int ConnectTimeout = 30000;
    int ReplyTimeout = 60000;
    int DataTimeout = 60000; // without a byte moving

    // Certificates accepted once by the user; may be none.
    FtpCertificateTrust *Trust = nullptr;
    std::function<bool(const FtpCertificateQuestion &)> OnCertificateQuestion;

    // Transfer events, on the client's thread. Begin gets the size when it
    // is known, else 0; Work the bytes moved so far; End comes after every
    // transfer, also a failed one; Complete only once the server confirmed
    // the transfer and the size was checked.
    std::function<void(FtpWorkMode mode, qint64 maximum)> OnWorkBegin;
    std::function<void(FtpWorkMode mode, qint64 count)> OnWork;
    std::function<void(FtpWorkMode mode)> OnWorkEnd;
    std::function<void(FtpWorkMode mode, qint64 count)> OnWorkComplete;

    // Connects, secures the channel when asked, logs in, reads FEAT and
    // switches to binary transfers.
    void Connect();
    // Says QUIT (briefly) and closes; never throws.
    void Disconnect();
    bool Connected() const;

    const FtpReply &Greeting() const { return m_greeting; }
    const FtpReply &LoginReply() const { return m_loginReply; }
    const FtpReply &LastReply() const { return m_lastReply; }
    const QStringList &Features() const { return m_features; }
    bool HasFeature(QStringView name) const;
    // The first of XSHA1, XMD5, XCRC that the server names, else None.
    FtpHashKind VerifyKind() const;

    QString RetrieveCurrentDir();                      // PWD
    void ChangeDir(const QString &folder);             // CWD
    void ChangeDirUp();                                // CDUP
    // MLSD when the server offers it, else LIST. Links whose target is not
    // plainly a folder are tried with CWD, so links to folders are known.
    QList<FtpListEntry> List();
    const QByteArray &LastListing() const { return m_lastListing; }
    // The server's identity of the current folder (the machine listing's
    // "unique" fact through MLST); empty when the server gives none.
    QString CurrentFolderUnique();

    // RETR into a device, STOR (or APPE) from one. The digest, when given,
    // sees every byte written to or read from the device. In binary mode
    // both are checked against the size the server reports for the file
    // (SIZE, else its listing): a count that differs fails with
    // Kind::Incomplete, since a data connection cut short by something in
    // between looks like a finished one to both ends.
    // listedSize: the size a listing just gave for the file (-1 none). Over
    // a plain data connection it stands in for SIZE, saving a round trip
    // per file in a folder download; SIZE is asked only when the count
    // differs from it (the file may have changed since).
    void Get(const QString &remoteName, QIODevice &target, FtpDigest *digest = nullptr, qint64 listedSize = -1);
    void Put(QIODevice &source, const QString &remoteName, bool append = false, FtpDigest *digest = nullptr);

    void Delete(const QString &remoteName);                           // DELE
    void MakeDir(const QString &folder);                              // MKD
    void RemoveDir(const QString &folder);                            // RMD
    void Rename(const QString &oldName, const QString &newName);      // RNFR, RNTO
    void Noop();                                                      // NOOP
    FtpReply Site(const QString &arguments);                          // SITE, any reply
    void SetTransferType(FtpTransferType type);                       // TYPE
    FtpTransferType TransferType() const { return m_type; }
    // SIZE in the current transfer type; -1 when the server has no SIZE.
    qint64 Size(const QString &remoteName);
    // The size of a plain file: SIZE, else the file's listing; -1 when the
    // server tells neither.
    qint64 FileSize(const QString &remoteName);
    // The facts of one entry: MLST when the server offers it, else LIST of
    // the path. nullopt when the server says there is no such entry.
    std::optional<FtpListEntry> Stat(const QString &remotePath);
    // The server's digest command for a remote file; the reply's text.
    QString RemoteDigest(FtpHashKind kind, const QString &remoteName);
    // A raw command line (for example "SITE CHMOD 644 a.txt"); any reply.
    FtpReply Quote(const QString &commandLine);

    // Asks the transfer or wait in progress to stop: a transfer sends ABOR
    // and fails with FtpError::Kind::Aborted. Thread-safe.
    void RequestAbort() { m_abort.store(true); }
    void ClearAbort() { m_abort.store(false); }
    bool AbortRequested() const { return m_abort.load(); }

    // The control connection's peer (where data connections must go).
    QHostAddress PeerAddress() const;

private:
    struct DataChannel;

    void CheckArgument(const QString &text) const;
    void SendLine(const QString &verb, const QString &argument);
    QByteArray ReadLine(const QDeadlineTimer &deadline);
    FtpReply ReadReply(int timeout = -1);
    FtpReply Command(const QString &verb, const QString &argument, std::initializer_list<int> expected);
    [[noreturn]] void ThrowReply(const FtpReply &reply);
    void WaitConnected(QSslSocket &socket, const QDeadlineTimer &deadline, const QString &what);
    void StartTls(QSslSocket &socket, bool control);
    void ReadFeatures();
    void CheckAbort();
    void Drop();

    std::unique_ptr<DataChannel> OpenData();
    void AcceptData(DataChannel &channel);
    // The bytes that crossed the data connection.
    qint64 Transfer(const QString &verb, const QString &argument, QIODevice *target, QIODevice *source,
                    FtpDigest *digest, bool events, qint64 expected = -1);
    qint64 Receive(DataChannel &channel, QIODevice &target, FtpDigest *digest, bool events, qint64 expected = -1);
    qint64 Send(DataChannel &channel, QIODevice &source, FtpDigest *digest, bool events);
    void FinishAbort(DataChannel *channel);
    void Resynchronise();

    std::unique_ptr<QSslSocket> m_control;
    FtpReply m_greeting;
    FtpReply m_loginReply;
    FtpReply m_lastReply;
    QStringList m_features;
    QByteArray m_lastListing;
    QSslCertificate m_serverCertificate;
    QSslConfiguration m_controlTls;
    FtpTransferType m_type = FtpTransferType::Binary;
    bool m_loggedIn = false;
    bool m_protectData = false;
    std::atomic<bool> m_abort{false};
};
