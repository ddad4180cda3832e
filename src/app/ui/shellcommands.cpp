/*
 * Binds handlers, update callbacks and menu popup hooks in the TCommandRegistry to whatever
 * document IMainServices reports as active, so each handler looks the document up when it runs and
 * does nothing when none is open. Every message, question and the New File and About dialogs go
 * through the static Dialogs() table, which tests can replace. An update check starts in
 * StartUpdateCheck, which records whether it is silent. The constructor connects TUpdateCheck's
 * finished signal to UpdateFinished, which reports the outcome. The event filter turns the two
 * status-bar labels into links, and it only recognises them once SetUpStatusLinks has stored them.
 */
#include "app/ui/shellcommands.h"

#include "app/ui/shelldialogs.h"
#include "documents/editmemo.h"
#include "documents/insertchannel.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "platform/commands/commandregistry.h"
#include "tools/ui/toolcommands.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>

#include <Qsci/qsciscintilla.h>

namespace {

// Wraps PlainMessageBox and drops its result, so the information and warning slots can share one
// shape.
void Box(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    PlainMessageBox(parent, icon, text);
}

// Null when no document is active, and each caller tests for that, so a command with no open
// document does nothing.
TEditMemo *ActiveEditor(IMainServices &services)
{
    TMainChildForm *form = services.ActiveDocument();
    return form ? form->EditMemo() : nullptr;
}

} // namespace

TShellCommands::Messages &TShellCommands::Dialogs()
{
    // A function-local static, built on the first call and shared for the rest of the program, so
    // a test that assigns a member changes what every later command shows. The question slot gives
    // true only for Yes, and newFile gives an empty string on Cancel.
    static Messages messages{
        [](QWidget *parent, const QString &text) { Box(parent, QMessageBox::Information, text); },
        [](QWidget *parent, const QString &text) { Box(parent, QMessageBox::Warning, text); },
        [](QWidget *parent, const QString &text) {
            return PlainMessageBox(parent, QMessageBox::Information, text, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        },
        [](QWidget *parent) {
            Tdlg_newfile dialog(parent);
            return dialog.exec() == QDialog::Accepted ? dialog.Choice() : QString();
        },
        [](QWidget *parent) {
            Tdlg_about dialog(parent);
            dialog.exec();
        },
    };
    return messages;
}

TShellCommands::TShellCommands(IMainServices &services, TCommandRegistry &registry, QObject *parent)
    : QObject(parent), m_services(services), m_registry(registry)
{
    // Without this connection a finished check would report nothing.
    connect(&m_update, &TUpdateCheck::finished, this, &TShellCommands::UpdateFinished);
}

QWidget *TShellCommands::Parent() const
{
    return m_services.MainWindow();
}

// The handlers fetch the active document each time they run instead of capturing it, because the
// active document changes between calls.
void TShellCommands::BindCommands()
{
    // Captured by pointer: the lambdas outlive this function.
    TCommandRegistry *r = &m_registry;
    IMainServices *s = &m_services;

    // The "File" and "Clipboard" toolbar items on the active document; their
    // enabled state follows the document (see the document status).
    r->Command(QStringLiteral("aUndo")).SetHandler([s] {
        if (TMainChildForm *form = s->ActiveDocument()) {
            form->EditMemo()->undo();
            // Refreshes the document's status after the undo, because the toolbar items' enabled
            // state follows that status.
            form->UpdateEditorStatus();
        }
    });
    r->Command(QStringLiteral("aRedo")).SetHandler([s] {
        if (TMainChildForm *form = s->ActiveDocument()) {
            form->EditMemo()->redo();
            form->UpdateEditorStatus();
        }
    });
    r->Command(QStringLiteral("aCut")).SetHandler([s] {
        if (TEditMemo *editor = ActiveEditor(*s))
            editor->cut();
    });
    r->Command(QStringLiteral("aCopy")).SetHandler([s] {
        if (TEditMemo *editor = ActiveEditor(*s))
            editor->copy();
    });
    r->Command(QStringLiteral("aPaste")).SetHandler([s] {
        if (TEditMemo *editor = ActiveEditor(*s))
            editor->paste();
    });
    r->Command(QStringLiteral("aWordwrap"))
        .SetHandler([s, r] {
            if (TEditMemo *editor = ActiveEditor(*s))
                editor->scintilla()->setWrapMode(r->Command(QStringLiteral("aWordwrap")).IsChecked()
                                                     ? QsciScintilla::WrapWord
                                                     : QsciScintilla::WrapNone);
        })
        .SetUpdate([s](TCommand &command) {
            // Reflects the editor back into the command: any mode other than WrapNone counts as
            // checked, and with no document the command is unchecked.
            TEditMemo *editor = ActiveEditor(*s);
            command.SetChecked(editor && editor->scintilla()->wrapMode() != QsciScintilla::WrapNone);
        });

    // Bookmarks: "Toggle" lists all ten with the set ones checked, "Goto"
    // only the set ones.
    r->Menu(QStringLiteral("btn_bookmark_toogle")).popupHooks.push_back([s, r](QMenu &) {
        // Runs as the menu opens and rechecks bookmarks 0 to 9 against the current editor; with no
        // editor all ten are unchecked.
        TEditMemo *editor = ActiveEditor(*s);
        for (int n = 0; n < 10; ++n)
            r->Command(QStringLiteral("aBookmarkToogle%1").arg(n)).SetChecked(editor && editor->bookmark(n));
    });
    r->Menu(QStringLiteral("btn_bookmark_goto")).popupHooks.push_back([s, r](QMenu &) {
        // With no editor all ten Goto items are hidden, so the menu opens empty.
        TEditMemo *editor = ActiveEditor(*s);
        for (int n = 0; n < 10; ++n)
            r->Command(QStringLiteral("aBookmarkGoto%1").arg(n)).SetVisible(editor && editor->bookmark(n));
    });

    // The outside FTP client's item is named after it.
    r->Menu(QStringLiteral("Menu_Tools")).popupHooks.push_back([s, r](QMenu &) {
        // With no document the caption keeps whatever it was last set to.
        if (!s->ActiveDocument())
            return;
        // An empty setting gives the generic caption; otherwise "..." is appended, so a setting of
        // "MyFTP" shows as "MyFTP...".
        const QString name = s->SettingText(QStringLiteral("edt_ftpname"));
        r->Command(QStringLiteral("aFTPex"))
            .SetCaption(name.isEmpty() ? QStringLiteral("FTP-client...") : name + QStringLiteral("..."));
    });

    // File format and encoding of the active document.
    const std::pair<const char *, TLineBreakFormat> formats[] = {
        {"FileFormatWin", lbfWindows}, {"FileFormatUnix", lbfUnix}, {"FileFormatMac", lbfMac}};
    // Each format gets a handler that sets it and an update that checks it when it matches the
    // document, so the three items act as one radio group driven by the document; with no document
    // none is checked.
    for (const auto &[id, format] : formats) {
        r->Command(QLatin1String(id))
            .SetHandler([s, format] {
                if (TMainChildForm *form = s->ActiveDocument())
                    form->SetLineBreakFormat(format);
            })
            .SetUpdate([s, format](TCommand &command) {
                TMainChildForm *form = s->ActiveDocument();
                command.SetChecked(form && form->LineBreakFormat() == format);
            });
    }
    const std::pair<const char *, TSynEncoding> encodings[] = {{"FileEncodingAnsi", seAnsi},
                                                               {"FileEncodingUTF8", seUTF8},
                                                               {"FileEncodingUTF16LE", seUTF16LE},
                                                               {"FileEncodingUTF16BE", seUTF16BE}};
    // Works like the formats above: the encoding that matches the active document is the checked
    // one.
    for (const auto &[id, encoding] : encodings) {
        r->Command(QLatin1String(id))
            .SetHandler([s, encoding] {
                if (TMainChildForm *form = s->ActiveDocument())
                    form->SetEncoding(encoding);
            })
            .SetUpdate([s, encoding](TCommand &command) {
                TMainChildForm *form = s->ActiveDocument();
                command.SetChecked(form && form->Encoding() == encoding);
            });
    }
    r->Command(QStringLiteral("FileEncodingBOM"))
        .SetHandler([s, r] {
            if (TMainChildForm *form = s->ActiveDocument())
                form->SetWithBom(r->Command(QStringLiteral("FileEncodingBOM")).IsChecked());
        })
        .SetUpdate([s](TCommand &command) {
            // ANSI text has no byte-order mark to write.
            TMainChildForm *form = s->ActiveDocument();
            // With no document, ansi is false, so the item stays visible but unchecked.
            const bool ansi = form && form->Encoding() == seAnsi;
            command.SetVisible(!ansi);
            command.SetChecked(form && !ansi && form->WithBom());
        });
    // Both are set on the first page of the preferences.
    for (const char *id : {"MenuItemFileConfigureFileFormat", "MenuItemFileConfigureFileEncoding"})
        r->Command(QLatin1String(id)).SetHandler([s] { s->ShowPreferences(QString()); });

    // Help.
    r->Command(QStringLiteral("MenuItemHelpHelp")).SetHandler([this] {
        // ProgramFolder() is joined without a separator, so it is expected to end with one.
        const QString guide = m_services.ProgramFolder() + QStringLiteral("help/kestrix2007_user_guide.pdf");
        if (!QFileInfo::exists(guide))
            Dialogs().warning(Parent(), QStringLiteral("The help file could not be found!"));
        else if (!m_services.ShellOpen(guide))  // e.g. no program for PDF files
            Dialogs().warning(Parent(), DesktopOpenFailedText(guide));
    });
    r->Command(QStringLiteral("MenuItemHelpFeedback")).SetHandler([s] { s->ShellOpen(QLatin1String(kx::maker::kContact)); });
    r->Command(QStringLiteral("MenuItemHelpHomepage")).SetHandler([s] { s->ShellOpen(QLatin1String(kx::maker::kHome)); });
    r->Command(QStringLiteral("MenuItemHelpNewVersion")).SetHandler([this] { StartUpdateCheck(false); });
    r->Command(QStringLiteral("MenuItemHelpAbout")).SetHandler([this] { Dialogs().about(Parent()); });
    // The dialog's caption is turned into a command and triggered; for example "PHP" gives
    // "aNewPHP". Cancel gives an empty caption, CommandFor maps that to an empty command, and
    // nothing is triggered.
    r->Command(QStringLiteral("aNew")).SetHandler([this] {
        const QString command = Tdlg_newfile::CommandFor(Dialogs().newFile(Parent()));
        if (!command.isEmpty())
            m_registry.Trigger(command);
    });
    r->Command(QStringLiteral("MenuItemDebugConfigure")).SetHandler([s] { s->ShowPreferences(QStringLiteral("debug")); });

    // "Convert to PHP" in single quotes; the escapes go in as typed.
    const std::tuple<const char *, const char *, bool> conversions[] = {
        {"TBXItem87", "\\n", true},  {"TBXItem88", "\\n", false}, {"TBXItem89", "\\r", true},
        {"TBXItem90", "\\r", false}, {"TBXItem119", "\\t", true}, {"TBXItem120", "\\t", false}};
    for (const auto &[id, ending, lineWise] : conversions) {
        // The structured bindings are copied through init-captures, because C++17 does not allow a
        // lambda to capture them directly. Each QLatin1String points at a string literal, so it
        // stays valid after the loop.
        r->Command(QLatin1String(id)).SetHandler([this, ending = QLatin1String(ending), lineWise = lineWise] {
            ConvertLinesToPhp(ending, lineWise);
        });
    }
}

void TShellCommands::ConvertLinesToPhp(const QString &ending, bool lineWise)
{
    TEditMemo *editor = ActiveEditor(m_services);
    if (!editor)
        return;
    // With ending set to the two typed characters backslash and n, close becomes \n';.
    const QString close = ending + QStringLiteral("';");
    // Outside line-wise mode, or with nothing selected, the selection or caret is wrapped once,
    // between a single quote and close.
    if (!lineWise || !editor->selAvail()) {
        m_services.WrapSelection(QStringLiteral("'"), close);
        return;
    }
    // Splits only on CRLF, so lines broken by a bare LF stay together as one line.
    QStringList lines = editor->selText().split(QStringLiteral("\r\n"));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();  // a break at the very end starts no line
    QString text;
    // Example with ending \n: the selection "a", CRLF, "b", CRLF splits into ["a", "b"] after the
    // trailing empty entry is dropped. The output is 'a\n'; then CRLF, then 'b\n';. Empty lines
    // get only a break and no quotes.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            text += QStringLiteral("\r\n");
        else
            text += (i > 0 ? QStringLiteral("\r\n'") : QStringLiteral("'")) + lines[i] + close;
    }
    m_services.MemoInsert(text);
}

// ---------------------------------------------------------------- update

void TShellCommands::StartUpdateCheck(bool silent)
{
    // Set before the check starts because UpdateFinished reads it once the result arrives.
    m_silent = silent;
    m_update.Start(m_services.SettingText(QStringLiteral("edtUpdateAddress")), QString::fromLatin1(kProgramVersion));
}

void TShellCommands::UpdateFinished(const TUpdateCheck::Result &result)
{
    const QString current = QString::fromLatin1(kProgramVersion);
    switch (result.outcome) {
    // A newer version is offered even when the check is silent; silence only suppresses the other
    // two outcomes.
    case TUpdateCheck::Outcome::Newer:
        if (Dialogs().question(Parent(), QStringLiteral("You are using version ") + current +
                                             QStringLiteral(", but version ") + result.newest +
                                             QStringLiteral(" is available! \r\n\r\nDo you wish to download this new version?")))
            m_services.ShellOpen(QLatin1String(kx::maker::kHome));
        break;
    case TUpdateCheck::Outcome::Current:
        if (!m_silent)
            Dialogs().information(Parent(), QStringLiteral("This version of Kestrix 2007 Professional, version ") +
                                                current + QStringLiteral(" is the current version."));
        break;
    case TUpdateCheck::Outcome::Failed:
        if (!m_silent)
            Dialogs().warning(Parent(), QStringLiteral("The check for a new version failed: ") + result.error);
        break;
    }
}

// ---------------------------------------------------------------- status bar

void TShellCommands::SetUpStatusLinks(QLabel *makerLabel, QLabel *infoLabel)
{
    m_makerLabel = makerLabel;
    m_infoLabel = infoLabel;
    // Mouse tracking on the info label delivers MouseMove with no button held, so the tooltip and
    // cursor can follow the hover.
    makerLabel->setCursor(Qt::PointingHandCursor);
    makerLabel->installEventFilter(this);
    infoLabel->setMouseTracking(true);
    infoLabel->installEventFilter(this);
}

bool TShellCommands::eventFilter(QObject *watched, QEvent *event)
{
    // A release on the maker label opens the home page and is consumed there.
    if (watched == m_makerLabel && event->type() == QEvent::MouseButtonRelease) {
        m_services.ShellOpen(QLatin1String(kx::maker::kHome));
        return true;
    }
    if (watched == m_infoLabel &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease)) {
        TMainChildForm *form = m_services.ActiveDocument();
        // With no document the event passes through, and the tooltip and cursor keep whatever they
        // were last set to.
        if (!form)
            return false;
        // A remote document yields an empty folder, so it never becomes a link.
        const QString folder = form->IsRemote() ? QString() : QFileInfo(form->FileName()).absolutePath();
        // Counts as a link only when the folder exists on disk and the document is not untitled.
        const bool exists = !folder.isEmpty() && QFileInfo(folder).isDir() && !form->Location().isUntitled();
        m_infoLabel->setToolTip(exists ? QStringLiteral("Open folder: ") + QDir::toNativeSeparators(folder) : QString());
        m_infoLabel->setCursor(exists ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Moving only updates the hint and cursor; only a release opens the folder.
        if (exists && event->type() == QEvent::MouseButtonRelease)
            m_services.ShellOpen(folder);
    }
    // Info-label events are never consumed, so the label still handles them itself.
    return QObject::eventFilter(watched, event);
}
