#pragma once
// A home of its own for the main windows a test makes: settings and the
// user data folder under one temporary folder, the single-instance lock and
// socket under another (so tests running side by side never find each
// other's window), and short start-up timers.

#include "app/ui/mainform.h"

#include <QString>
#include <QTemporaryDir>

namespace kxtest {

class MainFormHome
{
protected:
    // Call from SetUp, before the first main window is made.
    void EnterHome()
    {
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        TMainForm::Timings() = {300, 100, 20};
        userFolder = home.path() + "/Kestrix 2007/";
    }

    QTemporaryDir home, runtime;
    QString userFolder; // where the main window keeps the user's files
};

} // namespace kxtest
