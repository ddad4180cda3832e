#pragma once

#include <QByteArray>
#include <QString>

namespace kx::test {

// A fresh temporary folder per test, removed afterwards.
QString FreshFolder();
QByteArray ReadBytes(const QString &path);
void WriteBytes(const QString &path, const QByteArray &bytes);

}  // namespace kx::test
