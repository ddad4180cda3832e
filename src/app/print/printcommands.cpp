/*
 * Runs File > Print and the printer set-up on one TEditorPrint job, which is made on first use and
 * kept for later jobs. actPrintExecute takes the active document's styled text (all of it and the
 * selection), fills the job's settings through ApplySettings and passes the job to the preview
 * window. The preview's callbacks swap the text when the range changes, apply the settings again
 * after the preferences, and run the printer dialog. Every window opens through Dialogs(). A
 * TColouringOff guard keeps colouring by caret off while the preview is open.
 */
#include "app/print/printcommands.h"

#include "app/print/printpreview.h"
#include "documents/editmemo.h"
#include "documents/editorstyles.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "platform/commands/commandregistry.h"

#include <QPageSetupDialog>
#include <QPrintDialog>

TColouringOff::TColouringOff(const TColouringSwitch &colouring) : m_switch(colouring)
{
    // Only a switch with both functions is read and turned off; m_was keeps the state that comes
    // back.
    if (m_switch.get && m_switch.set) {
        m_was = m_switch.get();
        m_switch.set(false);
    }
}

TColouringOff::~TColouringOff()
{
    // Runs when the guard leaves its scope, so the state comes back however the preview ends, an
    // exception included.
    if (m_switch.set)
        m_switch.set(m_was);
}

TPrintCommands::Windows &TPrintCommands::Dialogs()
{
    // A function-local static: made on the first call and shared by every job, so replacing one of
    // its members changes every later job.
    static Windows windows{
        [](Tdlg_printpreview &preview) { preview.exec(); },
        [](QPrinter &printer, QWidget *parent) {
            QPrintDialog dialog(&printer, parent);
            // The preview prints only when this returns true, so cancelling the printer dialog
            // prints nothing.
            return dialog.exec() == QDialog::Accepted;
        },
        [](QPrinter &printer, QWidget *parent) {
            QPageSetupDialog dialog(&printer, parent);
            dialog.exec();
        },
    };
    return windows;
}

TPrintCommands::TPrintCommands(IMainServices &services, TCommandRegistry &registry, TColouringSwitch colouring,
                               QObject *parent)
    : QObject(parent), m_services(services), m_registry(registry), m_colouring(std::move(colouring))
{
}

TPrintCommands::~TPrintCommands() = default;

void TPrintCommands::BindCommands()
{
    m_registry.Command(QStringLiteral("aPrint")).SetHandler([this] { actPrintExecute(); });
    // The page set-up may come before any print, so the job is made here if needed; the same
    // object is used by later prints, which keep its page settings.
    m_registry.Command(QStringLiteral("MenuItemFilePrinterSetup")).SetHandler([this] {
        if (!m_print)
            m_print = std::make_unique<TEditorPrint>();
        Dialogs().pageSetup(*m_print, m_services.MainWindow());
    });
}

void TPrintCommands::ApplySettings(const QString &fileName)
{
    // Needs the job to exist: both callers make it first.
    TEditorPrint &print = *m_print;
    const IMainServices &s = m_services;
    print.colors = !s.SettingChecked(QStringLiteral("chkEditorPrintBlackAndWhite"));
    print.useHighlighter = s.SettingChecked(QStringLiteral("chkEditorPrintUseHighlighter"));
    print.lineNumbers = s.SettingChecked(QStringLiteral("chkEditorPrintLineNumbers"));
    print.wrap = s.SettingChecked(QStringLiteral("chkEditorPrintWordWrap"));
    print.header = {{fileName, 1, TPrintAlignment::Left},
                    {s.SettingText(QStringLiteral("edtEditorPrintHeader")), 1, TPrintAlignment::Right},
                    {QStringLiteral("$PAGENUM$/$PAGECOUNT$"), 1, TPrintAlignment::Center}};
    print.footer = {{s.SettingText(QStringLiteral("edtEditorPrintFooter")), 1, TPrintAlignment::Center}};
    // A tab width of 0 or less in the settings becomes 1.
    print.tabWidth = std::max(1, s.SettingNumber(QStringLiteral("intEditorTabWidthUpDownSmall")));
    const int size = s.SettingNumber(QStringLiteral("edt_print_font_size_selector"));
    // A size of 0 or less, such as an unset box, falls back to 10 points.
    print.font = QFont(QStringLiteral("Courier New"), size > 0 ? size : 10);
}

void TPrintCommands::actPrintExecute()
{
    TMainChildForm *form = m_services.ActiveDocument();
    if (!form)
        return;
    if (!m_print)
        m_print = std::make_unique<TEditorPrint>();
    // Every language in its colours while the job is taken and previewed.
    const TColouringOff colouring(m_colouring);

    // The document as it is now: all of it and the selection; the preview's
    // page range chooses between the two.
    TEditMemo *editor = form->EditMemo();
    // Both texts are taken here, so changing the range in the preview needs no access to the
    // editor; with no selection the selected text is empty.
    const bool selection = editor->selAvail();
    const TStyledText all = StyledTextOf(editor->scintilla(), false);
    const TStyledText selected = selection ? StyledTextOf(editor->scintilla(), true) : TStyledText();
    const QString fileName = form->DocumentDisplayName();
    ApplySettings(fileName);
    // An invalid time makes Print use the moment it starts, so each job stamps its own time.
    m_print->printTime = QDateTime();
    m_print->setDocName(fileName);
    // From and to of 0 clear any page range left by an earlier job, so all pages print unless the
    // printer dialog sets a range.
    m_print->setFromTo(0, 0);

    Tdlg_printpreview preview(*m_print, m_services.MainWindow());
    preview.rangeChosen = [this, all, selected](bool selectedOnly) {
        m_print->SetText(selectedOnly ? selected : all);
    };
    preview.settings = [this, fileName] {
        m_services.ShowPreferencesAndWait(QStringLiteral("print"));
        ApplySettings(fileName);
    };
    preview.printerSetup = [&preview](QPrinter &printer) { return Dialogs().printerSetup(printer, &preview); };
    // Checks the range that matches the selection and, through rangeChosen, gives the job its text
    // and paints the pages; without this call the job would keep no text or the previous job's
    // text.
    preview.SetPageRange(selection);
    Dialogs().preview(preview);
}
