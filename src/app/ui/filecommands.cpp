/*
 * Wires the File menu commands (new, open, save, close, revert, rename, duplicate, export and
 * recent files) to handlers that act on TMainForm and its active document. Every file dialog,
 * prompt, confirmation and message goes through the one function-local Questions object that
 * Dialogs() returns. BindCommands must run once to install the handlers and menu hooks. It also
 * keeps Revert and Rename enabled only while the active document has a local file on disk, and
 * rechecks this on each window activation and each time the File menu opens. A recent entry that
 * fails to open is removed from the list, followed by a call to RecentFilesChanged.
 */
#include "app/ui/filecommands.h"

#include "platform/widgets/messagebox.h"
#include "app/print/printcommands.h"
#include "app/ui/mainform.h"
#include "app/ui/startpage.h"
#include "documents/editmemo.h"
#include "documents/editorstyles.h"
#include "documents/highlighterchoice.h"
#include "documents/mainchildform.h"
#include "platform/commands/commandregistry.h"
#include "platform/safewrite.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTreeWidget>

#include <Qsci/qsciscintilla.h>

namespace {

void Box(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    // The button result is discarded; only the message is shown.
    PlainMessageBox(parent, icon, text);
}

// The kinds of new documents: the commands of the File menu's "New"
// sub-menu and of the "File" toolbar's "New" drop-down.
struct TNewKind
{
    // Both command ids of a kind get the same handler.
    const char *commands[2];
    TSyntaxItem item;
    // PHP and HTML take the intelligent highlighter when it is on.
    bool intelligent;
    TMainForm::TNewDocumentText text;
};

// The table has static storage, so the per-kind references captured by the handlers in
// BindCommands stay valid for the program's whole run.
const TNewKind kNewKinds[] = {
    {{"aNewPHP", "MenuItemFileNewPHP"}, TSyntaxItem::PHP, true, TMainForm::TNewDocumentText::Php},
    {{"aNewHTML", "MenuItemFileNewHTML"}, TSyntaxItem::HTML, true, TMainForm::TNewDocumentText::Html},
    {{"aNewCSS", "MenuItemFileNewCSS"}, TSyntaxItem::CSS, false, TMainForm::TNewDocumentText::Empty},
    {{"aNewXML", "MenuItemFileNewXML"}, TSyntaxItem::XML, false, TMainForm::TNewDocumentText::Empty},
    {{"aNewJS", "MenuItemFileNewJS"}, TSyntaxItem::JS, false, TMainForm::TNewDocumentText::Empty},
    {{"aNewVB", "MenuItemFileNewVB"}, TSyntaxItem::VB, false, TMainForm::TNewDocumentText::Empty},
    {{"aNewSQL", "MenuItemFileNewSQL"}, TSyntaxItem::SQL, false, TMainForm::TNewDocumentText::Empty},
    {{"aNewPerl", "MenuItemFileNewPerl"}, TSyntaxItem::Perl, false, TMainForm::TNewDocumentText::Empty},
    {{"aNewJava", "MenuItemFileNewJava"}, TSyntaxItem::Java, false, TMainForm::TNewDocumentText::Empty},
    {{"aNewCSharp", "MenuItemFileNewCSharp"}, TSyntaxItem::CSharp, false, TMainForm::TNewDocumentText::Empty},
    {{"btn_newfile_multi", "MenuItemFileNewMulti"}, TSyntaxItem::Multi, false, TMainForm::TNewDocumentText::Empty},
    {{"aNewNone", "MenuItemFileNewBlank"}, TSyntaxItem::None, false, TMainForm::TNewDocumentText::Empty},
    {{"aNewPython", "MenuItemFileNewPython"}, TSyntaxItem::Python, false, TMainForm::TNewDocumentText::Empty},
    {{"aNewRuby", "MenuItemFileNewRuby"}, TSyntaxItem::Ruby, false, TMainForm::TNewDocumentText::Empty},
};

// A local document whose file is there: the one kind Revert and Rename
// work on. A remote document's path names a file on the server, never one
// here, whatever a local file of that path may be.
bool HasLocalFile(const TMainChildForm *form)
{
    // A null form gives false, and so does a path that is missing or names a folder.
    return form && form->Location().isLocal() && QFileInfo(form->FileName()).isFile();
}

// A name typed for Rename: a file name in the document's folder, nothing
// that leads elsewhere.
bool IsBareFileName(const QString &name)
{
    // Empty names, "." and "..", any '/' and any NUL are rejected; "a/b.txt" fails, while
    // "notes.txt" passes.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

TFileCommands::Questions &TFileCommands::Dialogs()
{
    // The object is built on the first call and shared by every later one.
    static Questions questions{
        [](QWidget *parent, const QString &folder, const QStringList &filters, int filterIndex) {
            QFileDialog dialog(parent, QStringLiteral("Open"), folder);
            dialog.setFileMode(QFileDialog::ExistingFiles);
            dialog.setNameFilters(filters);
            // An index outside the filter list leaves the dialog's first filter selected.
            if (filterIndex >= 0 && filterIndex < filters.size())
                dialog.selectNameFilter(filters.at(filterIndex));
            // Cancelling gives an empty list.
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
        },
        [](QWidget *parent, const QString &filter, const QString &defaultExt) {
            QFileDialog dialog(parent, QStringLiteral("Export"), QString(), filter);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(defaultExt);
            // Cancelling, or accepting with nothing chosen, gives an empty string.
            return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                       ? dialog.selectedFiles().first()
                       : QString();
        },
        [](QWidget *parent, const QString &caption, const QString &prompt, const QString &text) {
            bool ok = false;
            const QString answer = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
            // Cancel gives nullopt, which keeps it apart from an accepted empty answer.
            return ok ? std::optional<QString>(answer) : std::nullopt;
        },
        [](QWidget *parent, const QString &text) {
            // True only when Yes is chosen.
            return PlainMessageBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        },
        [](QWidget *parent, const QString &text) {
            Box(parent, QMessageBox::Warning, text);
        },
        [](QWidget *parent, const QString &, const QString &text) {
            Box(parent, QMessageBox::Critical, text);
        },
    };
    return questions;
}

TFileCommands::TFileCommands(TMainForm &form, TCommandRegistry &registry, QObject *parent)
    : QObject(parent), m_form(form), m_registry(registry)
{
}

QWidget *TFileCommands::Parent() const
{
    // Every dialog here is parented to the main form.
    return &m_form;
}

void TFileCommands::BindCommands()
{
    TCommandRegistry &r = m_registry;
    for (const TNewKind &kind : kNewKinds) {
        for (const char *id : kind.commands)
            r.Command(QLatin1String(id)).SetHandler([this, &kind] {
                // Only kinds that allow it switch to Multi, and only while the setting is on; the
                // text kind stays as it is, so PHP becomes Multi highlighting with PHP starter
                // text, while CSS is never switched.
                const bool intelligent = kind.intelligent && m_form.SettingChecked(QStringLiteral("cb_intelligent_highlighter"));
                m_form.NewDocumentOfKind(intelligent ? TSyntaxItem::Multi : kind.item, kind.text);
            });
    }

    r.Command(QStringLiteral("aOpen")).SetHandler([this] { Open(); });
    r.Command(QStringLiteral("TBXItem169")).SetHandler([this] { OpenLocalhost(); });
    r.Command(QStringLiteral("aSave")).SetHandler([this] {
        // With no active document, the command does nothing.
        if (TMainChildForm *form = m_form.ActiveChild())
            form->actSave();
    });
    r.Command(QStringLiteral("aSaveAs")).SetHandler([this] {
        if (TMainChildForm *form = m_form.ActiveChild())
            form->actSaveAs();
    });
    r.Command(QStringLiteral("aSaveAll")).SetHandler([this] { SaveAll(); });
    r.Command(QStringLiteral("aClose")).SetHandler([this] { Close(); });
    r.Command(QStringLiteral("aCloseAll")).SetHandler([this] { CloseAll(); });
    r.Command(QStringLiteral("aRevert")).SetHandler([this] { Revert(); });
    r.Command(QStringLiteral("aRename")).SetHandler([this] { Rename(); });
    r.Command(QStringLiteral("aDuplicate")).SetHandler([this] { Duplicate(); });
    r.Command(QStringLiteral("aExportHTML")).SetHandler([this] { Export(TExportFormat::Html); });
    r.Command(QStringLiteral("aExportRTF")).SetHandler([this] { Export(TExportFormat::Rtf); });
    r.Command(QStringLiteral("aExportLaTex")).SetHandler([this] { Export(TExportFormat::Tex); });
    r.Command(QStringLiteral("aExit")).SetHandler([this] { m_form.close(); });
    r.Command(QStringLiteral("MenuItemFileDataFolder")).SetHandler([this] {
        const QString folder = m_form.UserDataFolder();
        // The folder is opened only if it exists as a directory.
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            m_form.ShellOpen(folder);
    });

    r.Command(QStringLiteral("MenuItemFileReopenClearList")).SetHandler([this] { ClearRecentFiles(); });
    r.Command(QStringLiteral("MenuItemFileReopenRemoveObsolete")).SetHandler([this] { RemoveObsoleteRecentFiles(); });
    r.Command(QStringLiteral("actOpenRecent")).SetHandler([this] { actOpenRecent(); });
    for (const QString &menu : {QStringLiteral("MenuItemFileReopen"), QStringLiteral("ItemOpen")})
        r.Menu(menu).popupHooks.push_back([this](QMenu &shown) { FillRecentMenu(shown); });

    // Revert and Rename only for a document that has its file here.
    r.Menu(QStringLiteral("Menu_File")).popupHooks.push_back([this](QMenu &) { UpdateFileState(); });
    // Rechecked whenever another document becomes active.
    connect(m_form.MdiArea(), &QMdiArea::subWindowActivated, this, [this] { UpdateFileState(); });
    // The state is set once now, before any menu or activation has happened.
    UpdateFileState();
}

void TFileCommands::UpdateFileState()
{
    const bool local = HasLocalFile(m_form.ActiveChild());
    m_registry.Command(QStringLiteral("aRevert")).SetEnabled(local);
    m_registry.Command(QStringLiteral("aRename")).SetEnabled(local);
}

// ---------------------------------------------------------------- new and open

QStringList TFileCommands::OpenFilters() const
{
    return openDialogFilters([this](const QString &setting) { return m_form.SettingText(setting); });
}

void TFileCommands::Open(const QString &initialFolder)
{
    QString folder = initialFolder;
    // With no folder given, the settings pick one of three sources: the file browser's folder, the
    // project root, or the folder of the active local document.
    if (folder.isEmpty()) {
        if (m_form.SettingChecked(QStringLiteral("rb_filedialog_filebrowser"))) {
            folder = m_form.FileBrowserFolder();
        } else if (m_form.SettingChecked(QStringLiteral("rb_filedialog_project"))) {
            folder = m_form.CurrentProject().rootFolder;
        } else if (const TMainChildForm *form = m_form.ActiveChild(); HasLocalFile(form)) {
            folder = QFileInfo(form->FileName()).absolutePath();
        }
    }
    // An empty result from that source falls back to the folder of the last Open.
    if (folder.isEmpty())
        folder = m_lastFolder;
    const QStringList files = Dialogs().openFiles(Parent(), folder, OpenFilters(), kAllFilesFilter);
    if (!files.isEmpty())
        m_lastFolder = QFileInfo(files.last()).absolutePath();
    m_form.OpenDocumentsInBackground(files);
}

void TFileCommands::OpenLocalhost()
{
    const QString folder = m_form.SettingText(QStringLiteral("edt_localserverpath"));
    // The localhost path must be an existing directory; otherwise an error is shown and the
    // preferences open on the "debug" page.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        Open(folder);
        return;
    }
    Dialogs().error(Parent(), QStringLiteral("Error"),
                    QStringLiteral("The path to the localhost could not be found.\r\n\r\n"
                                   "Please configure your preferences in order to use the localhost."));
    m_form.ShowPreferences(QStringLiteral("debug"));
}

// ---------------------------------------------------------------- save and close

void TFileCommands::SaveAll()
{
    // A new document is brought to the front first, so the Save As dialog
    // that its save opens is seen with it.
    const QList<TMainChildForm *> forms = m_form.DocumentWindows();
    // QPointer skips a form that was deleted during an earlier iteration's save.
    for (const QPointer<TMainChildForm> form : forms) {
        if (!form)
            continue;
        if (form->Location().isUntitled())
            m_form.ActivateDocument(form);
        // Only modified documents are saved.
        if (form->EditMemo()->isModified())
            form->actSave();
    }
}

void TFileCommands::Close()
{
    // The active sub-window is used first; otherwise the active document's parent widget is
    // closed.
    if (QMdiSubWindow *window = m_form.MdiArea()->activeSubWindow())
        window->close();
    else if (TMainChildForm *form = m_form.ActiveChild())
        form->parentWidget()->close();
}

void TFileCommands::CloseAll()
{
    // The flag is cleared so that only an abort during this run stops it.
    m_form.ClearCloseAborted();
    const QList<QMdiSubWindow *> windows = m_form.MdiArea()->subWindowList(QMdiArea::CreationOrder);
    // Windows close newest first, stopping at the first refusal or abort.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (!(*it)->close() || m_form.CloseAborted())
            break;
    }
    // Counted, not assumed none: a refused close leaves documents open.
    QMetaObject::invokeMethod(&m_form, [form = QPointer<TMainForm>(&m_form)] {
        if (form)
            form->UpdateDocumentCommands(-1);
    }, Qt::QueuedConnection);
}

void TFileCommands::Revert()
{
    TMainChildForm *form = m_form.ActiveChild();
    // Only a document with a local file on disk can be reverted.
    if (!HasLocalFile(form))
        return;
    const QString path = form->FileName();
    if (!Dialogs().confirm(Parent(), QStringLiteral("Do you wish to revert file: \"%1\"").arg(path)))
        return;
    const TDocumentSettings &settings = m_form.DocumentSettings();
    // The file is read with the document settings' codec and new-document options; on failure the
    // editor is left untouched.
    const TIoResult<TTextDocument> loaded = TTextDocument::load(path, settings.codec, settings.newDocument);
    if (!loaded.ok()) {
        // The loader's error text is shown as it comes.
        Dialogs().error(Parent(), QStringLiteral("Error"), loaded.error);
        return;
    }
    // The file as it is on disk: nothing is written back.
    TEditMemo *editor = form->EditMemo();
    const TBufferCoord caret = editor->caretXY();
    form->LoadDocument(loaded.value);
    editor->setCaretXY({1, std::min(caret.line, editor->lineCount())});
    m_form.ActivateDocument(form);
    // The modified flag is cleared after loading, so the reloaded text counts as saved.
    editor->setModified(false);
    form->UpdateEditorStatus();
}

void TFileCommands::Rename()
{
    TMainChildForm *form = m_form.ActiveChild();
    if (!form)
        return;
    // Remote documents are checked first so that they get their own message rather than "not
    // saved".
    if (form->IsRemote()) {
        Dialogs().error(Parent(), QStringLiteral("Error"), QStringLiteral("A remote document cannot be renamed here."));
        return;
    }
    if (!HasLocalFile(form)) {
        Dialogs().error(Parent(), QStringLiteral("Error"), QStringLiteral("File not saved, cannot rename file!"));
        return;
    }
    const QString oldPath = form->FileName();
    const QFileInfo oldFile(oldPath);
    const std::optional<QString> answer =
        Dialogs().input(Parent(), QStringLiteral("Rename File"),
                        QStringLiteral("Enter a new filename and a file extension:"), oldFile.fileName());
    // Cancel leaves everything as it is.
    if (!answer)
        return;
    if (!IsBareFileName(*answer)) {
        Dialogs().error(Parent(), QStringLiteral("Error"),
                        QStringLiteral("The new name must be a file name without a folder."));
        return;
    }
    // The new file stays in the same folder as the old one.
    const QString newPath = oldFile.absolutePath() + QLatin1Char('/') + *answer;
    // QFileInfo::exists follows links, so isSymLink also catches a link whose target is missing.
    if (QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink()) {
        Dialogs().error(Parent(), QString(), QStringLiteral("Cannot proceed renaming file since selected file already exists."));
        return;
    }

    // The window goes first (it may ask to save); a refused close keeps it
    // and the file as they are.
    QMdiSubWindow *window = nullptr;
    for (QMdiSubWindow *candidate : m_form.MdiArea()->subWindowList()) {
        if (candidate->widget() == form)
            window = candidate;
    }
    // The flag is cleared so that only an abort during this close counts.
    m_form.ClearCloseAborted();
    if (!window || !window->close() || m_form.CloseAborted())
        return;

    QFile file(oldPath);
    // The document is already closed at this point, so a failed rename reopens it under its old
    // path.
    if (!file.rename(newPath)) {
        Dialogs().error(Parent(), QStringLiteral("Error"),
                        QStringLiteral("The file %1 could not be renamed to %2: %3").arg(oldPath, *answer, file.errorString()));
        m_form.OpenDocument(oldPath, oldFile.suffix(), false);
        return;
    }
    // On success, the file is reopened under its new name.
    m_form.OpenDocument(newPath, QFileInfo(newPath).suffix(), false);
}

// ---------------------------------------------------------------- export

void TFileCommands::Export(TExportFormat format)
{
    TMainChildForm *form = m_form.ActiveChild();
    if (!form)
        return;
    TExportOptions options;
    // The tab width is at least 1; a setting of 0 or less becomes 1.
    options.tabWidth = std::max(1, m_form.SettingNumber(QStringLiteral("intEditorTabWidthUpDownSmall")));
    QByteArray bytes;
    {
        // Every language in its own colours, as printing does, not greyed
        // out away from the caret.
        const TColouringOff colouring(m_form.PrintCommands().Colouring());
        bytes = ExportStyledText(format, StyledTextOf(form->EditMemo()->scintilla()), options);
    }
    const TExportTarget target = ExportTargetOf(format);
    const QString path = Dialogs().exportTarget(Parent(), target.filter, target.defaultExt);
    // An empty path means the dialog was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    // An empty string means the write succeeded; anything else is the error to show.
    const QString error = WriteWholeFile(path, bytes);
    if (!error.isEmpty())
        Dialogs().error(Parent(), QStringLiteral("Error"), error);
}

void TFileCommands::Duplicate()
{
    TMainChildForm *source = m_form.ActiveChild();
    if (!source)
        return;
    const TEditMemo *from = source->EditMemo();
    // Text, caret and top line are read before NewDocument creates the copy.
    const QString text = from->text();
    const TBufferCoord caret = from->caretXY();
    const int top = from->topLine();
    // A new untitled document with the defaults of the New command.
    TMainChildForm *copy = m_form.NewDocument();
    TEditMemo *to = copy->EditMemo();
    // Only text, caret and scroll position are carried over; the copy keeps its own file name and
    // location.
    to->setText(text);
    to->setCaretXY(caret);
    to->setTopLine(top);
    copy->UpdateEditorStatus();
}

// ---------------------------------------------------------------- recent files

void TFileCommands::FillRecentMenu(QMenu &menu)
{
    for (QAction *action : menu.actions()) {
        // Only entries tagged with this property are removed, so the menu's fixed items stay;
        // deleteLater waits until the menu has finished handling them.
        if (action->property("kxRecentFile").isValid()) {
            menu.removeAction(action);
            action->deleteLater();
        }
    }
    for (const QString &path : std::as_const(m_form.RecentFiles())) {
        QString caption = path;
        // The ampersand is doubled so it shows literally instead of marking an accelerator.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = menu.addAction(caption);
        // The property holds the unaltered path, which also tags the entry for removal on the next
        // fill.
        action->setProperty("kxRecentFile", path);
        connect(action, &QAction::triggered, this, [this, path] {
            m_registry.Guarded(QStringLiteral("MRU_ListClick"), [this, path] { OpenRecent(path); });
        });
    }
}

void TFileCommands::OpenRecent(const QString &path)
{
    // A document that opens is kept in the list.
    if (m_form.OpenDocument(path, QFileInfo(path).suffix(), true))
        return;
    // A remote entry that cannot be opened said why already (the FTP client).
    if (!TDocumentLocation::fromText(path).isRemote())
        Dialogs().warning(Parent(), path + QStringLiteral(" does not exist"));
    // Every entry with this path is removed, duplicates included.
    m_form.RecentFiles().removeAll(path);
    m_form.RecentFilesChanged();
}

void TFileCommands::ClearRecentFiles()
{
    if (Dialogs().confirm(Parent(), QStringLiteral("Clear Recent Files?"))) {
        m_form.RecentFiles().clear();
        m_form.RecentFilesChanged();
    }
    // The tree is reloaded whether or not the user confirmed.
    m_form.LoadRecentTree();
}

void TFileCommands::RemoveObsoleteRecentFiles()
{
    // Which entries are gone is known only of local files; remote entries
    // are dropped, whatever their path looks like.
    QStringList kept;
    for (const QString &path : std::as_const(m_form.RecentFiles())) {
        const TDocumentLocation location = TDocumentLocation::fromText(path);
        // The check uses the location's path, but the original entry text is what gets kept.
        if (location.isLocal() && QFileInfo(location.path()).isFile())
            kept << path;
    }
    // Listeners are notified only if something was actually dropped.
    if (kept != m_form.RecentFiles()) {
        m_form.RecentFiles() = kept;
        m_form.RecentFilesChanged();
    }
    m_form.LoadRecentTree();
}

void TFileCommands::actOpenRecent()
{
    QTreeWidget *tree = m_form.StartPage()->StartRecent();
    // Texts first: opening a document may refill the list.
    QStringList paths;
    // Only selected top-level rows are taken, using the text of column 0.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->isSelected())
            paths << tree->topLevelItem(i)->text(0);
    }
    for (const QString &path : std::as_const(paths)) {
        if (m_form.OpenDocument(path, QFileInfo(path).suffix(), true))
            continue;
        if (!TDocumentLocation::fromText(path).isRemote())
            Dialogs().warning(Parent(), path + QStringLiteral(" does not exist"));
        m_form.RecentFiles().removeAll(path);
        m_form.RecentFilesChanged();
        // Walking backwards keeps takeTopLevelItem from shifting rows not yet visited, and every
        // row with this path is deleted.
        for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) {
            if (tree->topLevelItem(i)->text(0) == path)
                delete tree->takeTopLevelItem(i);
        }
    }
}
