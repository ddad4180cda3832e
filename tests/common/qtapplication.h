#pragma once
// The QApplication a widget test binary needs, made before its first test
// and deleted after its last.

#include <QApplication>

#include <gtest/gtest.h>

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

} // namespace kxtest
