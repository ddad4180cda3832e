/*
 * Creates the TLibrary, parented to the main window, and wires it into the command registry. It
 * fills the snippet dialog's shared font and lexer hooks, sets up the tool-page factories and
 * activation callbacks, the editor pop-up's snippet hook and the start-page slots. Every callback
 * holds a QPointer to the library and does nothing, or returns null, once the library is gone.
 */
#include "library/ui/registerlibrary.h"

#include "documents/documentpopup.h"
#include "documents/highlighters.h"
#include "documents/mainservices.h"
#include "library/ui/codelibpanel.h"
#include "library/ui/libraryservices.h"
#include "library/ui/newdocumentview.h"
#include "library/ui/snippetdialog.h"
#include "library/ui/snippetpanel.h"
#include "library/ui/templatepanel.h"
#include "platform/commands/commandregistry.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTreeWidget>

using namespace kx::library;

kx::library::TLibrary *RegisterLibrary(TCommandRegistry &registry, IMainServices &services)
{
    auto *library = new TLibrary(services, services.MainWindow());
    // The factories below may run long after this call; the guard lets them detect a destroyed
    // library instead of using a dangling reference.
    QPointer<TLibrary> alive(library);

    TSnippetDialogLook &look = Tdlg_snippet::Look();
    look.font = [&services] {
        const QVariant font = services.Setting(QStringLiteral("FontDialog1.Font"));
        // A missing or non-font setting falls back to Courier New at 10 points.
        return font.canConvert<QFont>() ? font.value<QFont>() : QFont(QStringLiteral("Courier New"), 10);
    };
    look.lexer = [&services](TSyntaxItem item, const QFont &font, QObject *parent) {
        // Dialog bodies are coloured on a white background, whatever the documents use.
        return services.Highlighters().createLexer(item, false, font, QColor(Qt::white), parent);
    };

    // The PHP manual's subsystem looks the selected entry up; until it is
    // there the command stays disabled.
    TCommand &lookup = registry.Command(QStringLiteral("actLookup"));
    // A caption already set elsewhere is kept; only an empty one gets this default.
    if (lookup.Caption().isEmpty())
        lookup.SetCaption(QStringLiteral("PHP Manual"));

    // The factory and the activation callback share this slot, so activation reaches the panel the
    // factory made; the QPointer empties when that panel is destroyed.
    auto codeLib = std::make_shared<QPointer<TCodeLibPanel>>();
    TToolPageDecl &libPage = registry.ToolPage(QStringLiteral("PageCodeLib"));
    libPage.factory = [alive, codeLib](QWidget *parent) -> QWidget * {
        if (!alive)
            return nullptr;
        *codeLib = new TCodeLibPanel(*alive, parent);
        return *codeLib;
    };
    libPage.activated = [codeLib] {
        if (*codeLib)
            (*codeLib)->Activated();
    };

    TToolPageDecl &snippetPage = registry.ToolPage(QStringLiteral("PageSnippets"));
    snippetPage.factory = [alive](QWidget *parent) -> QWidget * {
        if (!alive)
            return nullptr;
        auto *panel = new TSnippetPanel(*alive, parent);
        // Registering the panel with the library lets the activation callback and makeSnippet
        // reach it.
        alive->SetSnippetPanel(panel);
        return panel;
    };
    snippetPage.activated = [alive] {
        if (alive && alive->SnippetPanel())
            alive->SnippetPanel()->Activated();
    };

    // The editor pop-up's "Snippet" items: a new snippet of the selection.
    IMainServices *main = &services;
    DocumentHooks().makeSnippet = [alive, main](const QString &category, const QString &text) {
        if (!alive)
            return;  // the window it belonged to is gone
        main->ShowToolPage(QStringLiteral("PageSnippets"));
        // If the snippet page has no panel yet, the selection is dropped without a snippet.
        if (TSnippetPanel *panel = alive->SnippetPanel())
            panel->NewSnippetFromText(category, text);
    };

    registry.ToolPage(QStringLiteral("PageTemplates")).factory = [alive](QWidget *parent) -> QWidget * {
        if (!alive)
            return nullptr;
        auto *panel = new TTemplatePanel(*alive, TTemplatePanel::Place::ToolPanel, parent);
        panel->Tree()->expandAll();
        return panel;
    };

    registry.Slot(QStringLiteral("StartNewDocumentTree")) = [alive](QWidget *parent) -> QWidget * {
        return alive ? new TNewDocumentView(*alive, parent) : nullptr;
    };
    registry.Slot(QStringLiteral("StartTemplates")) = [alive](QWidget *parent) -> QWidget * {
        return alive ? new TTemplatePanel(*alive, TTemplatePanel::Place::StartPage, parent) : nullptr;
    };
    return library;
}
