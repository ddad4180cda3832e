#pragma once
// Small helpers of the tools tests: files, and waiting for an asynchronous
// run with a time limit instead of sleeping.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QThread>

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

// The one result a run's finished(result) signal brings.
template <typename Run, typename Result>
std::optional<Result> WaitForResult(Run* run, void (Run::*signal)(const Result&), int timeoutMs = 20000) {
  std::optional<Result> result;
  QObject::connect(run, signal, [&result](const Result& r) { result = r; });
  WaitUntil([&] { return result.has_value(); }, timeoutMs);
  return result;
}

}  // namespace toolstest
