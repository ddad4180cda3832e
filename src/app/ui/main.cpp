// The program's entry: the single-instance guard, the splash window and the
// main window.

#include "services/errorlog.h"
#include "app/ui/instanceguard.h"
#include "app/ui/kxapplication.h"
#include "app/ui/mainform.h"
#include "app/ui/splash.h"
#include "platform/singleinstance.h"
#include "platform/widgets/messagebox.h"

#include <QMessageBox>

#include <exception>
#include <memory>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // A later start hands its paths to the running instance and ends before
    // any window exists. Where no instance answers, it opens them itself.
    auto guard = std::make_unique<TSingleInstanceGuard>(kInstanceBlockName);
    const bool running = guard->AlreadyRunning(kMainFormClass, arguments);
    if (running && guard->LastHandOver() != TSingleInstanceGuard::HandOver::NoAnswer) {
        if (guard->LastHandOver() != TSingleInstanceGuard::HandOver::NotTaken)
            return 0;
        // Said, not lost in silence: the running program refused the files.
        const QString text = QStringLiteral("The program is already running but did not open %1.")
                                 .arg(arguments.join(QStringLiteral(", ")));
        LogError(QStringLiteral("instance guard"), text);
        QApplication app(argc, argv);
        PlainMessageBox(nullptr, QMessageBox::Warning, text);
        return 1;
    }

    // No Qt::AA_ShareOpenGLContexts: it loads the GL driver before the first
    // window. The embedded browser makes its shared context on first use.
    TKxApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrix2007professional"));
    QApplication::setOrganizationName(QStringLiteral("Brentholm"));
    // No application display name: the desktop would append it to captions
    // that already name the program. The main window says at start when
    // this start runs without the hand-over.
    if (guard->Unavailable().isEmpty())
        guard->StartListening();

    auto *splash = new TSplash;
    splash->show();
    app.processEvents();
    app.SetErrorHandler([splash](const QString &message) { splash->ShowStartupException(message); });

    std::unique_ptr<TMainForm> mainForm;
    try {
        mainForm = std::make_unique<TMainForm>(guard.get(), arguments);
    } catch (const std::exception &e) {
        splash->ShowStartupException(QString::fromUtf8(e.what()));
        return 1;
    }
    mainForm->setWindowState(Qt::WindowMaximized);
    mainForm->show();
    splash->finish(mainForm.get());

    const int code = app.exec();
    mainForm->WriteSettingsAtEnd();
    mainForm.reset();
    delete splash;
    return code;
}
