#pragma once
// Debian's vsftpd for one test: run as the user who starts it (no
// privileges needed) on a free high port of 127.0.0.1, with a config file,
// an anonymous writable root and, for FTPS, a self-signed certificate of
// the test's own. The server and the processes it forks for its sessions
// form one process group, which Stop (or Kill, a server that dies) ends.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace kxtest {

inline const QString kVsftpdProgram = QStringLiteral("/usr/sbin/vsftpd");

class VsftpdTestServer
{
public:
    VsftpdTestServer() = default;
    VsftpdTestServer(const VsftpdTestServer &) = delete;
    ~VsftpdTestServer() { Stop(); }

    static bool Installed() { return QFileInfo(kVsftpdProgram).isExecutable(); }

    // Serves root (opened to everyone) to the user "anonymous" with any
    // password; tls: explicit TLS required for logins and data. Run so, the
    // server cannot change its root: a session starts in root, but absolute
    // paths are those of the machine (see Base). False with
    // the reason in error when it does not answer within 15 s.
    // port: a given port (a server started again), else a free one.
    bool Start(const QString &root, bool tls, QString *error, quint16 port = 0)
    {
        if (!m_work.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        OpenUp(root);
        m_tls = tls;
        if (tls && !MakeCertificate(error))
            return false;
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = port ? port : FreePort();
            if (m_port == 0)
                continue;
            if (!WriteConfig(root, error))
                return false;
            if (Launch(error))
                return true;
            Stop();
        }
        return false;
    }

    // Ends the server and every session it forked, as a dying server would.
    void Kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        const qint64 pid = m_process.processId();
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        m_process.waitForFinished(5000);
    }

    void Stop() { Kill(); }

    quint16 Port() const { return m_port; }

    // The commands the server received, one per line ("FTP command: Client
    // "127.0.0.1", "RETR name"").
    QString LogPath() const { return m_work.filePath(QStringLiteral("vsftpd.log")); }
    QByteArray ProtocolLog() const
    {
        QFile file(LogPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The absolute remote path of the served root.
    static QString Base(const QString &root) { return QFileInfo(root).canonicalFilePath(); }
    QString CertificatePath() const { return m_work.filePath(QStringLiteral("cert.pem")); }
    QString Output() { return QString::fromUtf8(m_process.readAll()); }

private:
    static void OpenUp(const QString &path)
    {
        const QFileInfo info(path);
        if (info.isSymLink())
            return;
        if (info.isDir()) {
            ::chmod(QFile::encodeName(path).constData(), 0777);
            for (const QString &name : QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                OpenUp(path + u'/' + name);
        } else {
            ::chmod(QFile::encodeName(path).constData(), 0666);
        }
    }

    static quint16 FreePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        return probe.serverPort();
    }

    bool MakeCertificate(QString *error)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), m_work.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                       CertificatePath(), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            *error = QStringLiteral("openssl could not make a certificate: ") +
                     QString::fromUtf8(openssl.readAllStandardError()) + openssl.errorString();
            return false;
        }
        return true;
    }

    bool WriteConfig(const QString &root, QString *error)
    {
        QByteArray text;
        auto line = [&](const QString &option) { text += option.toUtf8() + '\n'; };
        for (const char *option :
             {"listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1", "background=NO", "run_as_launching_user=YES",
              "anonymous_enable=YES", "local_enable=NO", "no_anon_password=YES", "write_enable=YES",
              "anon_upload_enable=YES", "anon_mkdir_write_enable=YES", "anon_other_write_enable=YES", "anon_umask=022",
              "anon_world_readable_only=NO", "seccomp_sandbox=NO", "xferlog_enable=YES", "xferlog_std_format=NO",
              "log_ftp_protocol=YES", "pasv_enable=YES",
              "pasv_address=127.0.0.1", "ftpd_banner=Kestrix vsftpd test server."})
            line(QString::fromLatin1(option));
        line(QStringLiteral("listen_port=%1").arg(m_port));
        line(QStringLiteral("anon_root=") + root);
        line(QStringLiteral("secure_chroot_dir=") + m_work.path());
        line(QStringLiteral("vsftpd_log_file=") + LogPath());
        if (m_tls) {
            for (const char *option : {"ssl_enable=YES", "allow_anon_ssl=YES", "force_anon_logins_ssl=YES",
                                       "force_anon_data_ssl=YES"})
                line(QString::fromLatin1(option));
            line(QStringLiteral("rsa_cert_file=") + CertificatePath());
            line(QStringLiteral("rsa_private_key_file=") + m_work.filePath(QStringLiteral("key.pem")));
        }
        QFile file(m_work.filePath(QStringLiteral("vsftpd.conf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            *error = QStringLiteral("cannot write the vsftpd config: ") + file.errorString();
            return false;
        }
        return true;
    }

    bool Launch(QString *error)
    {
        m_process.setProgram(kVsftpdProgram);
        m_process.setArguments({m_work.filePath(QStringLiteral("vsftpd.conf"))});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // A group of its own, so that the sessions end with the server.
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_process.start();
        if (!m_process.waitForStarted(15000)) {
            *error = QStringLiteral("vsftpd did not start: ") + m_process.errorString();
            return false;
        }
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (m_process.state() == QProcess::NotRunning) {
                *error = QStringLiteral("vsftpd ended at once: ") + QString::fromUtf8(m_process.readAll());
                return false;
            }
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(500) && probe.waitForReadyRead(2000) && probe.readLine().startsWith("220")) {
                probe.write("QUIT\r\n");
                probe.waitForBytesWritten(1000);
                return true;
            }
            QThread::msleep(100);
        }
        *error = QStringLiteral("vsftpd did not answer on port %1: ").arg(m_port) + QString::fromUtf8(m_process.readAll());
        return false;
    }

    QTemporaryDir m_work;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_tls = false;
};

} // namespace kxtest
