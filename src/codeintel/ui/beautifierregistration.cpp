/*
 * Binds the PHP beautifier to the command registry. RegisterBeautifier finds or creates one
 * TBeautifierCommands as a direct child of the code manager, then points three registry commands
 * at its BeautifyCurrent, BeautifyAll and Configure through a guarded pointer. Each of these
 * reloads the settings from the main services and builds hooks that tie editors back to their
 * document windows. It then hands off to the free beautify functions. The static DialogRunner and
 * ErrorShower are process-wide slots, empty by default, that can replace the modal dialog and the
 * error box.
 */
#include "codeintel/ui/beautifierregistration.h"

#include "codeintel/codemanager.h"
#include "codeintel/ui/beautifycommands.h"
#include "codeintel/ui/cfprogress.h"
#include "codeintel/ui/codeintelview.h"
#include "codeintel/ui/dlgcb.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "platform/commands/commandregistry.h"

#include <QPointer>

std::function<int(Tdlg_cb &dialog)> &TBeautifierCommands::DialogRunner()
{
    // A function-local static, so one runner is shared by every instance. While it is empty,
    // ConfigureBeautifier falls back to exec.
    static std::function<int(Tdlg_cb &)> runner;
    return runner;
}

std::function<void(QWidget *, const QString &)> &TBeautifierCommands::ErrorShower()
{
    // While this is empty, the beautify functions fall back to a plain message box.
    static std::function<void(QWidget *, const QString &)> shower;
    return shower;
}

TBeautifierCommands::TBeautifierCommands(IMainServices &services, TWebLexCodeManager &manager, QObject *parent)
    : QObject(parent),
      FServices(services),
      FManager(manager)
{
    setObjectName(QStringLiteral("BeautifierCommands"));
    // The progress handler is made once, parented to the main window, and lives as long as the
    // formatter.
    FFormatter.OnProgress = MakeBeautifierProgressHandler(services.MainWindow());
    // Options are loaded here, but every command loads them again before it runs.
    FFormatter.Options = LoadSettings().Options;
}

TCodeBeautifierData TBeautifierCommands::LoadSettings() const
{
    return TCodeBeautifierData::Load([this](QStringView control) -> std::optional<int> {
        const QVariant value = FServices.Setting(control.toString());
        // A setting that was never stored gives nullopt, so Load keeps its own default for that
        // control.
        if (!value.isValid())
            return std::nullopt;
        // Check-box values stored as bool become 0 or 1 (true gives 1); everything else is read as
        // an int.
        return value.typeId() == QMetaType::Bool ? int(value.toBool()) : value.toInt();
    });
}

void TBeautifierCommands::SaveSettings(const TCodeBeautifierData &data)
{
    for (const TCodeBeautifierSetting &setting : TCodeBeautifierData::Settings()) {
        const int value = data.Value(setting);
        const QString control = QLatin1String(setting.Control);
        // Check settings are written as bool, so LoadSettings reads them back as 0 or 1.
        if (setting.Type == TCodeBeautifierSetting::Check)
            FServices.SetSetting(control, value != 0);
        else
            FServices.SetSetting(control, value);
    }
}

TBeautifyHooks TBeautifierCommands::Hooks()
{
    TBeautifyHooks hooks;
    hooks.ShowError = ErrorShower();
    // The form list is captured by value when the hooks are built. An editor whose window is not
    // in it falls back to clearing its own marks and gets no EditorChanged call.
    QList<TMainChildForm *> forms = FServices.DocumentWindows();
    const auto formOf = [forms](TEditMemo &editor) -> TMainChildForm * {
        for (TMainChildForm *form : forms)
            if (form->EditMemo() == &editor)
                return form;
        return nullptr;
    };
    hooks.ClearMarks = [formOf](TEditMemo &editor) {
        if (TMainChildForm *form = formOf(editor))
            form->actClearMarks();
        else
            editor.clearMarks();
    };
    // A QPointer, so a hook that outlives the code manager does nothing.
    QPointer<TWebLexCodeManager> manager(&FManager);
    hooks.EditorChanged = [formOf, manager](TEditMemo &editor) {
        if (TMainChildForm *form = formOf(editor); form && manager)
            manager->EditorChanged(CodeEditorOf(form));
    };
    return hooks;
}

void TBeautifierCommands::BeautifyCurrent()
{
    // The settings every time: the dialog is not the only place they change.
    TMainChildForm *form = FServices.ActiveDocument();
    BeautifyCurrentFile(FFormatter, LoadSettings(), form ? form->EditMemo() : nullptr, Hooks());
}

void TBeautifierCommands::BeautifyAll()
{
    QList<TEditMemo *> editors;
    for (TMainChildForm *form : FServices.DocumentWindows())
        editors << form->EditMemo();
    BeautifyAllFiles(FFormatter, LoadSettings(), editors, Hooks());
}

void TBeautifierCommands::Configure()
{
    TCodeBeautifierData data = LoadSettings();
    const TBeautifyNext next = ConfigureBeautifier(FServices.MainWindow(), data, FFormatter, DialogRunner());
    // The settings are saved whatever the dialog's result, since ConfigureBeautifier copies the
    // dialog's values back even on cancel.
    SaveSettings(data);
    if (next == TBeautifyNext::CurrentFile)
        BeautifyCurrent();
    else if (next == TBeautifyNext::AllFiles)
        BeautifyAll();
}

TBeautifierCommands *RegisterBeautifier(TCommandRegistry &registry, IMainServices &services,
                                        TWebLexCodeManager &manager)
{
    // Registering again reuses the existing child instead of making a second formatter and
    // progress window. The manager owns the object as its Qt parent.
    auto *commands = manager.findChild<TBeautifierCommands *>(QString(), Qt::FindDirectChildrenOnly);
    if (!commands)
        commands = new TBeautifierCommands(services, manager, &manager);
    // Handlers hold this guarded pointer, so a command triggered after the object is gone does
    // nothing.
    QPointer<TBeautifierCommands> alive(commands);
    struct TBinding {
        const char *Id;
        const char *Caption;
        const char *Key;
        TCommandScope Scope;
        void (TBeautifierCommands::*Run)();
    };
    const TBinding bindings[] = {
        {"aBeutifyFile", "PHP Code Beautifier - File", "Ctrl+Shift+F1", TCommandScope::Document,
         &TBeautifierCommands::BeautifyCurrent},
        {"aBeutifyAll", "PHP Code Beautifier - All opened Files", "", TCommandScope::Document,
         &TBeautifierCommands::BeautifyAll},
        {"btn_cb_configure", "Configure PHP Code Beautifier...", "", TCommandScope::Global,
         &TBeautifierCommands::Configure},
    };
    for (const TBinding &b : bindings) {
        TCommand &command = registry.Command(QLatin1String(b.Id));
        // Caption, default shortcut, category and scope are set only while the command has no
        // caption, so values set earlier are kept. The handler is replaced on every call. An empty
        // Key gives an empty key sequence, meaning no default shortcut.
        if (command.Caption().isEmpty())
            command.SetCaption(QLatin1String(b.Caption))
                .SetDefaultShortcut(QKeySequence(QLatin1String(b.Key)))
                .SetCategory(QStringLiteral("PHP"))
                .SetScope(b.Scope);
        const auto run = b.Run;
        command.SetHandler([alive, run] {
            if (alive)
                (alive->*run)();
        });
    }
    // The PHP toolbar's drop-down button runs "- File" under its own caption.
    registry.Command(QStringLiteral("aBeutifyFile")).SetToolbarCaption(QStringLiteral("PHP Code Beautifier..."));
    return commands;
}
