#pragma once
// File > Print: the active document into the print component with the print
// settings, shown in the preview window and printed from there; the printer
// set-up. While a job is set up and previewed every language of a web page
// is printed in its own colours: the colouring of only the language at the
// caret is off, and back as it was afterwards, however the preview ends.

#include "app/print/editorprint.h"

#include <QObject>

#include <functional>
#include <memory>

class IMainServices;
class QPrinter;
class QWidget;
class TCommandRegistry;
class Tdlg_printpreview;

// The switch that colours only the language at the caret.
struct TColouringSwitch
{
    std::function<bool()> get;
    std::function<void(bool on)> set;
};

// Off for a scope; restored to what it was when the scope ends.
class TColouringOff
{
public:
    explicit TColouringOff(const TColouringSwitch &colouring);
    ~TColouringOff();
    TColouringOff(const TColouringOff &) = delete;
    TColouringOff &operator=(const TColouringOff &) = delete;

private:
    TColouringSwitch m_switch;
    bool m_was = false;
};

class TPrintCommands : public QObject
{
    Q_OBJECT
public:
    // The windows a job opens; tests replace them.
    struct Windows
    {
        std::function<void(Tdlg_printpreview &preview)> preview;  // shows it modally
        std::function<bool(QPrinter &printer, QWidget *parent)> printerSetup;  // true on OK
        std::function<void(QPrinter &printer, QWidget *parent)> pageSetup;
    };
    static Windows &Dialogs();

    TPrintCommands(IMainServices &services, TCommandRegistry &registry, TColouringSwitch colouring,
                   QObject *parent = nullptr);
    ~TPrintCommands() override;

    void BindCommands();
    // Sets up the job of the active document and shows the preview.
    void actPrintExecute();
    // The print settings into the job: colours, highlighter, line numbers,
    // wrapping, header and footer (with the document's file name), tab width
    // and font.
    void ApplySettings(const QString &fileName);

    TEditorPrint &SynEditPrint1() { return *m_print; }
    const TColouringSwitch &Colouring() const { return m_colouring; }

private:
    IMainServices &m_services;
    TCommandRegistry &m_registry;
    TColouringSwitch m_colouring;
    std::unique_ptr<TEditorPrint> m_print;
};
