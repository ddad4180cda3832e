#pragma once
// The QApplication a widget test binary needs, made before its first test
// and deleted after its last; or, for binaries that make it from their
// fixtures, made on first use and kept until the process ends.

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

namespace kxtest {

class QtApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "kestrix-test";
        static char *argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QApplication *m_app = nullptr;
};

inline ::testing::Environment *AddQtApplication()
{
    return ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
}

// The first call makes the application under the program name `name`;
// later calls return it.
inline QApplication &LastingApplication(const char *name)
{
    static int argc = 1;
    static std::string program = name;
    static char *argv[] = {program.data(), nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

} // namespace kxtest
