// The main window and its preferences: opening the dialog at a page, taking
// its results, the user's lists the documents get (auto-correction and the
// templates of the expander), and the code page of the program.

#include "app/ui/mainform.h"

#include "services/errorlog.h"
#include "app/prefs/preferencesdialog.h"
#include "app/prefs/userlists.h"
#include "settings/settingsfile.h"
#include "app/ui/codeintelsettings.h"
#include "app/ui/shellcommands.h"
#include "app/ui/shellutils.h"
#include "app/ui/webhighlighters.h"
#include "documents/autocorrect.h"
#include "documents/codepages.h"
#include "documents/editmemo.h"
#include "lexer/webLexEngine.h"
#include "lexer/webLexOptions.h"
#include "platform/commands/commandregistry.h"

// The main window as the preferences dialog sees it.
class TMainFormPreferences : public QObject, public IPreferencesHost
{
public:
    // Keeps only a reference to the main window, so the window must outlive this host;
    // OpenPreferences makes the dialog its parent, which deletes the host together with the
    // dialog.
    TMainFormPreferences(TMainForm &form, QObject *parent) : QObject(parent), m(form) {}

    const kx::SettingsData &CurrentSettings() const override { return m.Settings(); }
    QString UserFolder() const override { return m.UserDataFolder(); }
    QString ProgramFolder() const override { return m.ProgramFolder(); }
    THighlighterSet &Highlighters() override { return m.Highlighters(); }
    TCodePages &CodePages() override { return ProgramCodePages(); }
    QString PhpTemplate() const override
    {
        // Without loaded user data the dialog is offered the built-in default template rather than
        // an empty text.
        return m.m_userData ? m.m_userData->data().templatePhp.text : kx::DefaultPhpTemplate();
    }
    TLexerOptions LexerOptions() const override
    {
        // Reads the live engine options and turns the three version enums into plain ints for the
        // dialog, alongside the two PHP tag switches.
        const kx::lexer::TWebLexEngineOptions &options = m.m_webHighlighters->Engine().Options();
        return {int(options.PhpVersion()), int(options.CssVersion()), int(options.HtmlVersion()),
                options.PhpShortOpenTag(), options.PhpAspTags()};
    }
    // Pushes choices not yet stored to the highlighters and the code manager at once, so the
    // dialog can show their effect; nothing is saved here.
    void PreviewLexerOptions(const TLexerOptions &options) override
    {
        m.m_webHighlighters->SetVersions(options.phpVersion, options.cssVersion, options.htmlVersion);
        m.m_webHighlighters->SetPhpTags(options.shortOpenTag, options.aspTags);
        m.m_codeManager->SetPhpVersion(options.phpVersion);
    }
    void ApplyPreferences(const kx::SettingsData &values, const QString &phpTemplate, bool refreshDocuments) override
    {
        m.ApplyPreferences(values, phpTemplate, refreshDocuments);
    }
    void CheckForUpdate() override { m.ShellCommands().StartUpdateCheck(false); }
    bool OpenWebPage(const QString &address) override { return m.ShellOpen(address); }

private:
    TMainForm &m;
};

// Only one dialog exists at a time: a second call raises the open one and returns it, ignoring
// page and both flags. With wait the call blocks in a modal loop and returns nullptr, since the
// dialog no longer exists by then; otherwise it opens window-modal and the pointer is returned.
QDialog *TMainForm::OpenPreferences(const QString &page, bool skipDocumentRefresh, bool wait)
{
    if (m_preferencesDialog) {
        m_preferencesDialog->raise();
        m_preferencesDialog->activateWindow();
        return m_preferencesDialog;
    }
    // Created without a parent because the dialog's constructor needs the host; it is reparented
    // onto the dialog right after.
    auto *host = new TMainFormPreferences(*this, nullptr);
    auto *dialog = new Tdlg_preferences(*host, this);
    host->setParent(dialog);  // as long as the dialog
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SkipDocumentRefresh = skipDocumentRefresh;
    // An unknown page name is only logged and the dialog still opens.
    if (!page.isEmpty() && !dialog->RequestPage(page))
        LogError(QStringLiteral("preferences"), QStringLiteral("no page \"%1\"; the dialog opens at General").arg(page));
    // Whether applied or not, the lexer ends up as the stored settings say.
    connect(dialog, &QDialog::finished, this, [this] { Step("ApplyHighlighterOptions", [this] { ApplyHighlighterOptions(); }); });
    // Stored before exec or open, so a call made while the dialog is up finds it instead of
    // building a second one.
    m_preferencesDialog = dialog;
    if (wait) {
        dialog->exec();  // deletes the dialog as it closes
        return nullptr;
    }
    dialog->open();
    return dialog;
}

void TMainForm::BindPreferencesCommands()
{
    m_registry->Command(QStringLiteral("aPreferences")).SetHandler([this] { OpenPreferences(QStringLiteral("editor")); });
    // The whole text of the active document through its auto-correction.
    auto correctAll = [this] {
        // Does nothing when no document window is active; afterwards focus goes back to that
        // document's editor.
        if (TMainChildForm *form = ActiveChild()) {
            form->AutoCorrect()->correctAll();
            form->EditMemo()->setFocus();
        }
    };
    // Two command ids share one handler.
    m_registry->Command(QStringLiteral("aAutoCorrect")).SetHandler(correctAll);
    m_registry->Command(QStringLiteral("MenuItemEditAutoCorrect")).SetHandler(correctAll);
}

// The new values go into the edit settings first, since every reload step after reads the
// settings. Then the user data takes the code page and template, and tab layout, auto-complete,
// auto-correction, per-extension settings and code manager options are rebuilt in that order.
void TMainForm::ApplyPreferences(const kx::SettingsData &values, const QString &phpTemplate, bool refreshDocuments)
{
    EditSettings() = values;
    if (m_userData) {
        m_userData->setCodePage(kx::CodePage::fromSetting(values.text(u"edtCodePages")));
        kx::EditorText &templ = m_userData->data().templatePhp;
        // Compared first, so an unchanged template is not marked changed.
        if (templ.text != phpTemplate) {
            templ.text = phpTemplate;
            m_userData->markChanged(kx::UserFile::TemplatePhp);
        }
    }
    Step("actTabLayout", [this] { ApplyTabLayout(); });
    Step("actLoadAutoComplete", [this] { actLoadAutoComplete(); });
    Step("AutoCorrect.dat", [this] { actLoadAutoCorrect(); });
    Step("actLoadFileExtension", [this] { LoadDocumentSettings(); });
    Step("actSetCodeManagerCompletionOptions", [this] { ApplyCodeManagerOptions(); });
    UpdateDocumentCommands(-1);
    // Documents are refreshed only when asked and at least one document window is open; otherwise
    // only the settings watchers are told.
    if (refreshDocuments && !DocumentWindows().isEmpty())
        actSetChanges();
    else
        NotifySettingsWatchers();
}

void TMainForm::ApplyCodeManagerOptions()
{
    // Reads the current Settings(), so new values must already be stored before this runs.
    FLiveSyntaxPhpPath = Settings().text(u"edtLiveSyntaxPHP");
    m_codeManager->ApplySettings(BuildCodeManagerSettings(Settings()));
}

void TMainForm::actLoadAutoComplete()
{
    // Without a user folder nothing is read, and neither the templates nor the documents' copy of
    // them changes.
    if (m_userFolder.isEmpty())
        return;
    const kx::LoadResult<kx::XmlRows> read =
        kx::ReadXmlList(kx::XmlListKind::AutoComplete, AutoCompleteFilePath(m_userFolder));
    // A failed read is logged unless ReportAtStartup returns true for it.
    if (read.failed() && !ReportAtStartup(read.error))
        LogError(QStringLiteral("autocomplete.xml"), read.error);
    // An unreadable list leaves the templates as they were.
    if (read.ok() || read.status == kx::LoadStatus::Missing)
        m_codeTemplates = CodeTemplatesOfRows(read.value);
    // The documents always get the form's copy, so after a failed read they keep the last good
    // templates.
    m_documentSettings.codeTemplates = m_codeTemplates;
}

void TMainForm::actLoadAutoCorrect()
{
    if (m_userFolder.isEmpty())
        return;
    // The file is decoded with the code page the edtCodePages setting holds at this moment.
    const kx::LoadResult<TAutoCorrectList> read =
        LoadAutoCorrectFile(m_userFolder, kx::CodePage::fromSetting(Settings().text(u"edtCodePages")));
    if (read.failed() && !ReportAtStartup(read.error))
        LogError(QStringLiteral("AutoCorrect.dat"), read.error);
    // A missing file leaves the list as it was loaded before.
    if (read.ok())
        m_autoCorrectItems = read.value;
    // The documents' settings get the form's list whether or not this read succeeded.
    m_documentSettings.autoCorrectItems = m_autoCorrectItems;
}

void TMainForm::SetCodePageAtStartup()
{
    bool ok = false;
    // A value such as " 42 " trims to 42 and is set; an empty or non-numeric value leaves the
    // program's code page unchanged.
    const int number = Settings().text(u"edtCodePages").trimmed().toInt(&ok);
    if (ok)
        ProgramCodePages().SetCodePage(number);
}
