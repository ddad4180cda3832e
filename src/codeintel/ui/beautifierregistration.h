#pragma once

// The PHP beautifier in the main window: the formatter with its progress
// window, its settings read from the main window's before every run, and
// the commands "PHP Code Beautifier - File", "- All opened Files" and
// "Configure PHP Code Beautifier..." bound in the command registry.

#include "codeintel/codeformat.h"
#include "codeintel/codeformatoptions.h"

#include <QObject>

#include <functional>

class IMainServices;
class TCommandRegistry;
class TWebLexCodeManager;
class Tdlg_cb;
struct TBeautifyHooks;

class TBeautifierCommands : public QObject {
    Q_OBJECT
public:
    TBeautifierCommands(IMainServices &services, TWebLexCodeManager &manager, QObject *parent);

    TWebLexCodeFormat &Formatter() { return FFormatter; }
    // The settings as the main window holds them now, and back.
    TCodeBeautifierData LoadSettings() const;
    void SaveSettings(const TCodeBeautifierData &data);

    void BeautifyCurrent();
    void BeautifyAll();
    void Configure();

    // Runs the dialog of Configure (default: modally); tests answer it.
    static std::function<int(Tdlg_cb &dialog)> &DialogRunner();
    // The message of a failed document (default: an error box).
    static std::function<void(QWidget *parent, const QString &message)> &ErrorShower();

private:
    TBeautifyHooks Hooks();

    IMainServices &FServices;
    TWebLexCodeManager &FManager;
    TWebLexCodeFormat FFormatter;
};

TBeautifierCommands *RegisterBeautifier(TCommandRegistry &registry, IMainServices &services,
                                        TWebLexCodeManager &manager);
