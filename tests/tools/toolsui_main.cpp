// The widget tests' application: made before the first test as the program
// makes it (no shared GL contexts asked for at start; the embedded browser
// makes its own) and with the program's own schemes declared.

#include "tools/ui/outsidetools.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class UiApplication : public ::testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "tools-ui-test";
    static char* argv[] = {name, nullptr};
    m_app = new QApplication(argc, argv);
    // As the program does at start: the help scheme before the first page.
    RegisterHelpScheme();
  }
  void TearDown() override { delete m_app; }

private:
  QApplication* m_app = nullptr;
};

const auto* const kApp = ::testing::AddGlobalTestEnvironment(new UiApplication);

}  // namespace
