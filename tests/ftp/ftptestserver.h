#pragma once
// A pyftpdlib server on 127.0.0.1 for one test, started through Debian's
// python (scripts/ftp-test-server.py), and the Qt application object the
// FTP tests need for their event loops.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kxtest {

class CoreApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "kestrix-ftp-test";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            m_app = new QCoreApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QCoreApplication *m_app = nullptr;
};

class FtpTestServer
{
public:
    FtpTestServer() = default;
    FtpTestServer(const FtpTestServer &) = delete;
    ~FtpTestServer() { Stop(); }

    // Starts the server on root with extra options of the script; false
    // with the reason in error when it does not come up within 15 s.
    bool Start(const QString &root, const QStringList &options, QString *error)
    {
        return StartScript(QStringLiteral("ftp-test-server.py"), QStringList{QStringLiteral("--root"), root} + options,
                           error);
    }

    // A proxy in front of the server on upstreamPort whose data connections
    // pass cutAfter bytes and are then cut (scripts/ftp-cut-proxy.py).
    bool StartCutProxy(quint16 upstreamPort, qint64 cutAfter, QString *error)
    {
        return StartScript(QStringLiteral("ftp-cut-proxy.py"),
                           {QStringLiteral("--upstream-port"), QString::number(upstreamPort), QStringLiteral("--cut-after"),
                            QString::number(cutAfter)},
                           error);
    }

    // The proxy closes every control connection, as a server that died.
    void DropConnections()
    {
        m_process.write("drop\n");
        m_process.waitForBytesWritten(3000);
    }

    bool StartScript(const QString &script, const QStringList &arguments, QString *error)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(QStringList{QStringLiteral(KX_SOURCE_DIR "/scripts/") + script} + arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(15000)) {
            *error = m_process.errorString();
            return false;
        }
        QByteArray out;
        for (int i = 0; i < 150 && !out.contains('\n'); ++i) {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
            if (m_process.state() == QProcess::NotRunning)
                break;
        }
        if (!out.startsWith("PORT ")) {
            *error = QString::fromUtf8(out + m_process.readAllStandardError());
            return false;
        }
        m_port = quint16(out.mid(5).trimmed().toUInt());
        return m_port != 0;
    }

    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel(); // the server ends when its input closes
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    quint16 Port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace kxtest
