// FTP throughput against a local server (pyftpdlib, or Debian's vsftpd run
// unprivileged), Kestrix's client beside curl and lftp in the same run and
// on the same server.
//
//   kx_bench_ftp [--server=pyftpdlib|vsftpd] [--size_mb=200] [--files=2000]
//                [--work=DIR] [benchmark flags]
//
// get/<client>: downloads one file of size_mb megabytes (login included).
// put/<client>: uploads it under a new name.
// upload_tree/<client>: uploads a folder of `files` small files (a few
// hundred bytes to a few kilobytes each) into a folder the client creates.
// Kestrix uses its batch uploader, curl one run with a list of names.
// delete_tree/<client>: deletes a folder of `files` small files; Kestrix
// collects and deletes as the browser does, lftp runs "rm -r".
// download_tree/<client>: downloads a folder of `files` small files (half
// of them in a subfolder); Kestrix collects and downloads as the browser
// does, lftp runs "mirror".

#include "ftp/ftpbatch.h"
#include "ftp/ftpclient.h"
#include "ftp/ftpconnection.h"
#include "ftp/ftplogger.h"
#include "ftp/vsftpdtestserver.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Set from the command line in main before the fixture is built. They are read by the fixture and
// by every benchmark.
int g_sizeMb = 200;
int g_files = 2000;
QString g_work;
bool g_vsftpd = false;

// The vsftpd setup logs in anonymously; the Python server is started with this user and kPassword.
QString User() { return g_vsftpd ? QStringLiteral("anonymous") : QStringLiteral("bench"); }
const QString kPassword = QStringLiteral("bench-pass");

// Holds the server and the local test data for the whole run. main keeps it on the stack and
// publishes it through g_fixture.
struct Fixture
{
    QTemporaryDir scratch;
    QString serverRoot;
    QString localFile;
    QString localTree;
    QProcess server;
    kxtest::VsftpdTestServer vsftpd;
    quint16 port = 0;
    QString error;

    bool Start()
    {
        // With --work the data lives in a lasting folder, so big.bin and the tree can be reused by
        // the next run. Otherwise it goes in a temporary folder removed with the fixture.
        const QString base = g_work.isEmpty() ? scratch.path() : g_work;
        serverRoot = base + QStringLiteral("/server");
        // The server root is emptied on every start, so leftovers from an earlier run never count
        // in the checks.
        QDir(serverRoot).removeRecursively();
        QDir().mkpath(serverRoot);
        localFile = base + QStringLiteral("/big.bin");
        localTree = base + QStringLiteral("/tree");
        if (!MakeBigFile() || !MakeTree())
            return false;
        // The get benchmarks download this server-side copy, while the put benchmarks upload the
        // local one.
        QFile::copy(localFile, serverRoot + QStringLiteral("/big.bin"));
        if (g_vsftpd) {
            if (!vsftpd.Start(serverRoot, false, &error))
                return false;
            port = vsftpd.Port();
            return true;
        }
        server.setProgram(QStringLiteral("/usr/bin/python3"));
        server.setArguments({QStringLiteral(KX_SOURCE_DIR "/scripts/ftp-test-server.py"), QStringLiteral("--root"),
                             serverRoot, QStringLiteral("--user"), User(), QStringLiteral("--password"), kPassword});
        server.start();
        QByteArray out;
        // Waits for the first output line for up to 150 * 100 ms = 15 seconds. The server is
        // expected to print "PORT <number>".
        for (int i = 0; i < 150 && !out.contains('\n'); ++i) {
            server.waitForReadyRead(100);
            out += server.readAllStandardOutput();
        }
        if (!out.startsWith("PORT ")) {
            // The error text includes both output streams so the failure message in main shows
            // what the server said.
            error = QString::fromUtf8(out + server.readAllStandardError());
            return false;
        }
        // Skips the 5 characters of "PORT ". For example, "PORT 2121\n" gives port 2121.
        port = quint16(out.mid(5).trimmed().toUInt());
        return true;
    }

    bool MakeBigFile()
    {
        // Megabytes here are decimal. The default 200 gives 200,000,000 bytes.
        const qint64 size = qint64(g_sizeMb) * 1000 * 1000;
        // An existing file of exactly the right size is reused without being checked or rewritten.
        if (QFileInfo(localFile).size() == size)
            return true;
        QFile f(localFile);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        QByteArray block(1 << 20, Qt::Uninitialized);
        QRandomGenerator generator(7);
        // A single 1 MiB block is filled from a fixed seed and written over and over, so the
        // content is the same on every run.
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        for (qint64 written = 0; written < size; written += block.size())
            f.write(block.constData(), std::min<qint64>(block.size(), size - written));
        return f.error() == QFile::NoError;
    }

    bool MakeTree()
    {
        // The tree is reused only when it holds exactly g_files files; otherwise it is rebuilt
        // from scratch.
        if (QDir(localTree).entryList(QDir::Files | QDir::NoDotAndDotDot).size() == g_files)
            return true;
        QDir(localTree).removeRecursively();
        QDir().mkpath(localTree);
        QRandomGenerator generator(9);
        for (int i = 0; i < g_files; ++i) {
            // Names are zero-padded to four digits. For example, i=12 gives file0012.php.
            QFile f(QStringLiteral("%1/file%2.php").arg(localTree).arg(i, 4, 10, QLatin1Char('0')));
            if (!f.open(QIODevice::WriteOnly))
                return false;
            // Sizes run from 200 to 4199 bytes. The fixed seed repeats the same sizes on every
            // build.
            f.write(QByteArray(200 + int(generator.bounded(4000)), 'x'));
        }
        return true;
    }

    ~Fixture()
    {
        if (server.state() == QProcess::NotRunning)
            return;
        // Closes the Python server's standard input, then gives it 3 seconds to exit before
        // killing it. The vsftpd member is left to its own destructor.
        server.closeWriteChannel();
        if (!server.waitForFinished(3000))
            server.kill();
        server.waitForFinished(3000);
    }

    QString Url(const QString &path) const
    {
        return QStringLiteral("ftp://%1:%2@127.0.0.1:%3/%4").arg(User(), kPassword).arg(port).arg(path);
    }
};

// Set in main only after Start succeeds. Every benchmark and Session::Connect dereferences it.
Fixture *g_fixture = nullptr;

bool RunCurl(const QStringList &arguments)
{
    QProcess curl;
    // -s hides progress output while -S still prints errors. A run that takes longer than 10
    // minutes counts as a failure.
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-S")} + arguments);
    return curl.waitForFinished(600000) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
}

// A fresh client and connection, logged in; the log goes nowhere.
struct Session
{
    // Declaration order matters: logger is parented to owner, and the connection holds pointers to
    // logger and client. Members are destroyed in reverse, so the connection goes first.
    QObject owner;
    TLogger logger{&owner};
    FtpClient client;
    std::shared_ptr<TFtpConnection> connection = std::make_shared<TFtpConnection>(&logger, &client);

    bool Connect()
    {
        client.Host = QStringLiteral("127.0.0.1");
        client.Port = g_fixture->port;
        client.Username = User();
        client.Password = kPassword;
        return connection->Connect(QString());
    }
};

// Each iteration opens a new connection, so the login is part of the timed work. For Kestrix this
// happens through Session, for curl inside the process.
void Get(benchmark::State &state, bool curl)
{
    const QString target = g_fixture->scratch.filePath(QStringLiteral("got.bin"));
    for (auto _ : state) {
        bool ok = false;
        if (curl) {
            ok = RunCurl({QStringLiteral("-o"), target, g_fixture->Url(QStringLiteral("big.bin"))});
        } else {
            Session s;
            ok = s.Connect() && s.connection->GetFile(QStringLiteral("big.bin"), target);
        }
        // The size check and the removal of the downloaded file are left out of the timing, so
        // each iteration starts with no target file.
        state.PauseTiming();
        if (!ok || QFileInfo(target).size() != qint64(g_sizeMb) * 1000 * 1000)
            state.SkipWithError("download failed");
        QFile::remove(target);
        state.ResumeTiming();
    }
    // Reports throughput from the fixed file size, not from the bytes actually moved.
    state.SetBytesProcessed(state.iterations() * qint64(g_sizeMb) * 1000 * 1000);
}

void Put(benchmark::State &state, bool curl)
{
    const QString stored = g_fixture->serverRoot + QStringLiteral("/put.bin");
    for (auto _ : state) {
        bool ok = false;
        if (curl) {
            ok = RunCurl({QStringLiteral("-T"), g_fixture->localFile, g_fixture->Url(QStringLiteral("put.bin"))});
        } else {
            Session s;
            ok = s.Connect() && s.connection->PutFileAs(g_fixture->localFile, QStringLiteral("put.bin"));
        }
        state.PauseTiming();
        // The server serves serverRoot from this machine, so the upload is checked by reading the
        // stored file straight from disk.
        if (!ok || QFileInfo(stored).size() != qint64(g_sizeMb) * 1000 * 1000)
            state.SkipWithError("upload failed");
        QFile::remove(stored);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * qint64(g_sizeMb) * 1000 * 1000);
}

void UploadTree(benchmark::State &state, bool curl)
{
    const QString remote = g_fixture->serverRoot + QStringLiteral("/tree");
    const QStringList names = QDir(g_fixture->localTree).entryList(QDir::Files, QDir::Name);
    for (auto _ : state) {
        bool ok = false;
        if (curl) {
            ok = RunCurl({QStringLiteral("--ftp-create-dirs"), QStringLiteral("-T"),
                          g_fixture->localTree + QStringLiteral("/{") + names.join(u',') + u'}',
                          g_fixture->Url(QStringLiteral("tree/"))});
        } else {
            Session s;
            TFtpFileUploader uploader;
            uploader.SetConnection(s.connection);
            ok = s.Connect();
            if (ok)
                uploader.Upload(g_fixture->localTree);
        }
        state.PauseTiming();
        if (!ok || QDir(remote).entryList(QDir::Files).size() != names.size())
            state.SkipWithError("folder upload failed");
        // The remote folder is removed outside the timing so the next iteration uploads into an
        // empty place.
        QDir(remote).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["files"] = double(names.size());
}

bool RunLftp(const QString &script)
{
    QProcess lftp;
    // lftp takes the login as "user,password" and runs the -e script before quitting. TLS is
    // turned off for the plain local server.
    lftp.start(QStringLiteral("lftp"), {QStringLiteral("-u"), User() + u',' + kPassword, QStringLiteral("-p"),
                                        QString::number(g_fixture->port), QStringLiteral("-e"),
                                        QStringLiteral("set ftp:ssl-allow no; ") + script + QStringLiteral("; quit"),
                                        QStringLiteral("127.0.0.1")});
    return lftp.waitForFinished(600000) && lftp.exitStatus() == QProcess::NormalExit && lftp.exitCode() == 0;
}

// The local tree's files on the server under `remote`, every other one in
// a subfolder.
void FillServerTree(const QString &remote, const QStringList &names)
{
    QDir().mkpath(remote + QStringLiteral("/sub"));
    // Odd indices go into sub. For example, index 0 stays at the top and index 1 goes to sub; 2000
    // files split 1000 and 1000. The files are copied on disk, not through FTP.
    for (qsizetype i = 0; i < names.size(); ++i)
        QFile::copy(g_fixture->localTree + u'/' + names[i],
                    remote + (i % 2 ? QStringLiteral("/sub/") : QStringLiteral("/")) + names[i]);
}

void DeleteTree(benchmark::State &state, bool lftp)
{
    const QString remote = g_fixture->serverRoot + QStringLiteral("/deltree");
    const QStringList names = QDir(g_fixture->localTree).entryList(QDir::Files, QDir::Name);
    for (auto _ : state) {
        // The tree is rebuilt before every iteration with the timer paused, so only the deletion
        // is measured.
        state.PauseTiming();
        QDir(remote).removeRecursively();
        FillServerTree(remote, names);
        state.ResumeTiming();
        bool ok = false;
        if (lftp) {
            ok = RunLftp(QStringLiteral("rm -r deltree"));
        } else {
            Session s;
            ok = s.Connect();
            if (ok) {
                TFtpFileCollector collector;
                collector.SetFtp(&s.client);
                TFtpFileDeleter deleter;
                deleter.SetConnection(s.connection);
                // The tree is collected first; the deleter then works through what the collector
                // found.
                ok = collector.Collect(QStringLiteral("deltree"), QString());
                if (ok)
                    deleter.Delete(collector);
            }
        }
        state.PauseTiming();
        // Success requires the whole deltree folder to be gone, including sub and the folder
        // itself.
        if (!ok || QFileInfo::exists(remote))
            state.SkipWithError("delete failed");
        state.ResumeTiming();
    }
    state.counters["files"] = double(names.size());
}

void DownloadTree(benchmark::State &state, bool lftp)
{
    const QString remote = g_fixture->serverRoot + QStringLiteral("/dltree");
    const QString target = g_fixture->scratch.filePath(QStringLiteral("dl"));
    const QStringList names = QDir(g_fixture->localTree).entryList(QDir::Files, QDir::Name);
    // Built once and shared by all iterations of both clients in this process. Start clears
    // serverRoot, so it is never carried over from an earlier run.
    if (!QFileInfo::exists(remote))
        FillServerTree(remote, names);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration downloads into an empty target, so counted files come only from this
        // download.
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        state.ResumeTiming();
        bool ok = false;
        if (lftp) {
            ok = RunLftp(QStringLiteral("mirror dltree ") + target + QStringLiteral("/dltree"));
        } else {
            Session s;
            ok = s.Connect();
            if (ok) {
                TFtpFileCollector collector;
                collector.SetFtp(&s.client);
                TFtpFileDownloader downloader;
                downloader.SetConnection(s.connection);
                downloader.SetLocalDir(target);
                ok = collector.Collect(QStringLiteral("dltree"), QString());
                if (ok) {
                    downloader.Download(collector);
                    // For Kestrix, any file the downloader reports as failed fails the iteration,
                    // on top of the file count below.
                    ok = downloader.Failures().isEmpty();
                }
            }
        }
        state.PauseTiming();
        // Counts files in the two levels FillServerTree makes. The total must equal the number of
        // local files.
        const qsizetype got = QDir(target + QStringLiteral("/dltree")).entryList(QDir::Files).size() +
                              QDir(target + QStringLiteral("/dltree/sub")).entryList(QDir::Files).size();
        if (!ok || got != names.size())
            state.SkipWithError("folder download failed");
        state.ResumeTiming();
    }
    state.counters["files"] = double(names.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        // Our flags are read before benchmark::Initialize. atoi turns a malformed value into 0,
        // and unknown arguments are left for the benchmark library.
        if (std::strncmp(argv[i], "--size_mb=", 10) == 0)
            g_sizeMb = std::atoi(argv[i] + 10);
        else if (std::strncmp(argv[i], "--files=", 8) == 0)
            g_files = std::atoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--work=", 7) == 0)
            g_work = QString::fromLocal8Bit(argv[i] + 7);
        else if (std::strcmp(argv[i], "--server=vsftpd") == 0)
            g_vsftpd = true;
    }
    benchmark::Initialize(&argc, argv);
    Fixture fixture;
    // Without a server none of the benchmarks can run, so the program exits with status 1 and
    // registers nothing.
    if (!fixture.Start()) {
        std::fprintf(stderr, "the FTP server did not start: %s\n", qPrintable(fixture.error));
        return 1;
    }
    g_fixture = &fixture;
    // The same flag picks curl for get, put and upload_tree and lftp for the tree delete and
    // download. The flag is passed through to each benchmark function.
    for (const bool curl : {false, true}) {
        const char *who = curl ? "curl" : "kestrix";
        // Each benchmark runs once and is timed by wall-clock time, because most of the work
        // happens in the server and in child processes.
        benchmark::RegisterBenchmark((std::string("get/") + who).c_str(), Get, curl)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("put/") + who).c_str(), Put, curl)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("upload_tree/") + who).c_str(), UploadTree, curl)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
        const char *tree = curl ? "lftp" : "kestrix";
        benchmark::RegisterBenchmark((std::string("delete_tree/") + tree).c_str(), DeleteTree, curl)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("download_tree/") + tree).c_str(), DownloadTree, curl)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
