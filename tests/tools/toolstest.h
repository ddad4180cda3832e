#pragma once
// Small helpers of the tools tests: files, and waiting for an asynchronous
// run with a time limit instead of sleeping.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <utility>
#include <vector>

#include <memory>
#include <optional>

namespace toolstest {

inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(bytes);
}

// Processes events until `done` holds or the time is up.
template <typename Pred>
bool WaitUntil(Pred done, int timeoutMs = 20000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return done();
}

// The plain text of a web view once its page holds `expected` (or the time
// is up). The answer may come after this returns: it goes to a shared
// copy, never to this frame.
template <typename View>
QString ViewText(View* view, const QString& expected, int timeoutMs = 60000) {
  auto text = std::make_shared<QString>();
  WaitUntil([&] {
    if (view->IsLoading())
      return false;
    view->PlainText([text](const QString& t) { *text = t; });
    QCoreApplication::processEvents();
    return text->contains(expected);
  }, timeoutMs);
  return *text;
}

// The one result a run's finished(result) signal brings.
template <typename Run, typename Result>
std::optional<Result> WaitForResult(Run* run, void (Run::*signal)(const Result&), int timeoutMs = 20000) {
  std::optional<Result> result;
  QObject::connect(run, signal, [&result](const Result& r) { result = r; });
  WaitUntil([&] { return result.has_value(); }, timeoutMs);
  return result;
}

// A compiled help file made with chmcmd from the given pages (path inside
// the file, content) in `folder`; its path, empty when it could not be made.
// `options` are further lines of the project's options ("Contents file=toc.hhc").
inline QString BuildChm(const QString& folder, const QString& name,
                        const std::vector<std::pair<QString, QByteArray>>& pages, const QString& defaultTopic,
                        const QByteArray& options = {}) {
  QByteArray project = "[OPTIONS]\nCompiled file=" + name.toUtf8() + "\nDefault topic=" + defaultTopic.toUtf8() +
                       "\nTitle=Test\n" + options + "\n[FILES]\n";
  for (const auto& [path, content] : pages) {
    QDir(folder).mkpath(QFileInfo(folder + "/" + path).path());
    WriteFile(folder + "/" + path, content);
    project += path.toUtf8() + "\n";
  }
  WriteFile(folder + "/project.hhp", project);
  QProcess chmcmd;
  chmcmd.setWorkingDirectory(folder);
  chmcmd.start("chmcmd", {"--no-html-scan", "project.hhp"});
  if (!chmcmd.waitForFinished(60000) || chmcmd.exitCode() != 0)
    return {};
  const QString chm = folder + "/" + name;
  return QFileInfo::exists(chm) ? chm : QString();
}

// PHP's own web server publishing root on 127.0.0.1; the port it listens
// on, empty when it did not come up. The free port is only probed, so
// another program may take it before PHP binds it: PHP then ends, and
// another port is tried.
inline QString StartPhpServer(QProcess& server, const QString& root) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
      continue;
    const quint16 port = probe.serverPort();
    probe.close();
    server.start(QStringLiteral("php"), {QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(port),
                                         QStringLiteral("-t"), root});
    if (!server.waitForStarted(20000))
      return {};
    const bool listening = WaitUntil([&] {
      if (server.state() != QProcess::Running)
        return true;
      QTcpSocket socket;
      socket.connectToHost(QHostAddress::LocalHost, port);
      return socket.waitForConnected(100);
    }, 20000);
    if (listening && server.state() == QProcess::Running)
      return QString::number(port);
    server.kill();
    server.waitForFinished();
  }
  return {};
}

// An executable shell script.
inline void WriteScript(const QString& path, const QByteArray& text) {
  WriteFile(path, text);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace toolstest
