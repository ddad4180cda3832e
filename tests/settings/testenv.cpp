/*
 * Before any test runs, a gtest global environment points HOME and XDG_CONFIG_HOME at folders
 * inside one temporary directory, clears the session bus and display variables, turns on
 * QStandardPaths test mode and creates the QCoreApplication. The helpers below make per-test
 * folders under that shared root and read or write whole files.
 */
#include "settings/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace kx::test {
namespace {

// Keeps every test away from the real home: HOME and XDG_CONFIG_HOME point
// into one temporary folder for the whole run.
class IsolatedHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Both environment paths are built from this directory, so it must exist first; if
        // creation fails, ASSERT_TRUE returns from SetUp early.
        m_root = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_root->isValid());
        qputenv("HOME", m_root->filePath(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_root->filePath(QStringLiteral("config")).toLocal8Bit());
        QDir().mkpath(m_root->filePath(QStringLiteral("home")));
        QDir().mkpath(m_root->filePath(QStringLiteral("config")));
        // No session bus: the keychain tests must never reach the user's real keyring.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DISPLAY");
        QStandardPaths::setTestModeEnabled(true);
        // These are static because QCoreApplication needs argc and argv to stay valid for its
        // whole life, which spans the run.
        static int argc = 1;
        static char name[] = "kx_settings_tests";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override
    {
        m_app.reset();
        m_root.reset();
    }
    QString root() const { return m_root->path(); }

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QCoreApplication> m_app;
};

// Registering at static initialisation hands ownership to gtest, which calls SetUp once before the
// first test; g_home keeps a typed pointer for root().
IsolatedHome *g_home = static_cast<IsolatedHome *>(::testing::AddGlobalTestEnvironment(new IsolatedHome));

}  // namespace

QString FreshFolder()
{
    // A random UUID keeps folder names unique across all tests of the run, which share one root.
    const QString path = g_home->root() + QStringLiteral("/t-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(path);
    return path;
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened, a missing one included, reads as an empty array, just like an
    // empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT_TRUE in a void helper ends only this function, not the calling test; Truncate drops
    // longer old content.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}  // namespace kx::test
