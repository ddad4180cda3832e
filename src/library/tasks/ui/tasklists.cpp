#include "library/tasks/ui/tasklists.h"

#include "services/errorlog.h"
#include "settings/secretstore.h"
#include "settings/textfiles.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "library/tasks/ui/bugdialog.h"
#include "library/tasks/ui/databasedialog.h"
#include "projects/projectsxml.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace kx::tasks {

TTaskLists::TTaskLists(IMainServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    // Of() finds this object by this name, so the two must stay the same.
    setObjectName(QStringLiteral("TaskLists"));
    // The override is read only here; changing it later does not affect an existing object.
    m_store = SecretStoreOverride();
    if (!m_store) {
        m_ownStore = std::make_unique<KeychainSecretStore>();
        m_store = m_ownStore.get();
    }
    m_todoStore = std::make_unique<TTodoStore>();
    m_todoModel = std::make_unique<TTodoModel>(*m_todoStore);
    // The list starts with an empty path until LoadUserFiles gives it the real file.
    m_databases = std::make_unique<TDatabaseList>(QString(), *m_store);
}

TTaskLists::~TTaskLists()
{
    // The model refers to the store; the list's pending keyring answers
    // are dropped with it.
    m_todoModel.reset();
    m_databases.reset();
}

TTaskLists *TTaskLists::Of(QObject *window)
{
    // Null for a null window or when no child has this name.
    return window ? window->findChild<TTaskLists *>(QStringLiteral("TaskLists")) : nullptr;
}

// Returns a reference to a function-local static, so tests can assign to it and every later
// TTaskLists sees the value.
SecretStore *&TTaskLists::SecretStoreOverride()
{
    static SecretStore *store = nullptr;
    return store;
}

TTaskDialogs &TTaskLists::Dialogs()
{
    // Built once, on the first call. Callers receive a reference, so tests can replace single
    // members.
    static TTaskDialogs dialogs = [] {
        TTaskDialogs d;
        d.ask = [](QWidget *parent, const QString &text) {
            // A beep comes before each Yes/No question.
            QApplication::beep();
            return PlainMessageBox(parent, QMessageBox::Question, text,
                                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        };
        d.warn = [](QWidget *parent, const QString &text) {
            PlainMessageBox(parent, QMessageBox::Warning, text, QMessageBox::Ok);
        };
        d.error = [](QWidget *parent, const QString &text) {
            PlainMessageBox(parent, QMessageBox::Critical, text, QMessageBox::Ok);
        };
        d.saveFile = [](QWidget *parent, const QString &proposed, const QString &filter, const QString &ext) {
            QFileDialog dialog(parent);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setNameFilter(filter);
            dialog.setDefaultSuffix(ext);
            dialog.selectFile(proposed);
            // Gives an empty string on Cancel or when no file is selected.
            return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                       ? dialog.selectedFiles().first()
                       : QString();
        };
        d.openFile = [](QWidget *parent) {
            return QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("All Files (*)"));
        };
        d.editBug = [](QWidget *parent, QStringList &row, const QStringList &projects) {
            TBugEntryDlg dialog(parent);
            dialog.SetProjects(projects);
            dialog.SetRow(row);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            // The row is written only on OK, so Cancel leaves the caller's row unchanged.
            row = dialog.Row();
            return true;
        };
        d.editDatabase = [](QWidget *parent, TDbConnection &connection) {
            Tdlg_db_edit dialog(parent);
            dialog.SetConnection(connection);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            connection = dialog.Connection();
            return true;
        };
        return d;
    }();
    return dialogs;
}

QStringList TTaskLists::LoadUserFiles()
{
    QStringList errors;
    const QString folder = m_services.UserDataFolder();
    // Without a user data folder nothing is loaded and no error is reported.
    if (folder.isEmpty())
        return errors;

    // The model keeps the same store object; only its contents change.
    *m_todoStore = TTodoStore(folder);
    // Each failed file adds its message; loading goes on with the remaining files.
    errors << m_todoStore->load();
    // The author name from the settings is passed to the import, and a failed import adds its
    // error.
    const LoadResult<int> imported = m_todoStore->importOldList(m_services.SettingText(QStringLiteral("edtAuthorName")));
    if (imported.failed())
        errors << imported.error;
    // The model reloads only after both the load and the import, so it sees the merged items.
    m_todoModel->reload();

    // The file name is appended directly to the folder text, so that text must end with a
    // separator for the file to lie inside the folder.
    m_bugs = TBugList(folder + QStringLiteral("bug.xml"));
    const LoadResult<XmlRows> bugs = m_bugs.load();
    if (bugs.failed())
        errors << bugs.error;
    emit bugsReloaded();

    // A new list replaces the old one, and the old list's pending keyring answers are dropped with
    // it.
    m_databases = std::make_unique<TDatabaseList>(folder + QStringLiteral("database.xml"), *m_store);
    m_databases->noKeyring = [this](const QString &) {
        Dialogs().warn(m_services.MainWindow(),
                       QStringLiteral("No keyring is available to store passwords. The passwords of the database "
                                      "connections are kept only until the program ends."));
    };
    m_databases->storeError = [](const QString &error) { LogError(QStringLiteral("database.xml"), error); };
    // The list may call the last argument itself; that emits the same reload signal as the line
    // below.
    const LoadResult<XmlRows> databases = m_databases->load(
        m_services.SettingText(QStringLiteral("PasswordCipherKey")),
        CodePage::fromSetting(m_services.SettingText(QStringLiteral("edtCodePages"))),
        [this] { emit databasesReloaded(); });
    if (databases.failed())
        errors << databases.error;
    // Emitted whether or not the database file loaded.
    emit databasesReloaded();
    return errors;
}

QStringList TTaskLists::ProjectTitles() const
{
    // A set source takes precedence over the projects file.
    if (ProjectTitlesSource)
        return ProjectTitlesSource();
    QStringList titles;
    const QString folder = m_services.UserDataFolder();
    if (folder.isEmpty())
        return titles;
    // A missing or unreadable projects file gives an empty list, not an error.
    const TProjectsLoad read = LoadProjects(folder + QStringLiteral("projects2.xml"));
    if (!read.Ok())
        return titles;
    for (int i = 0; i < read.Projects.Count(); ++i)
        titles << read.Projects.Item(i).Title();
    return titles;
}

QString TTaskLists::ActiveDocumentSubject() const
{
    TMainChildForm *form = m_services.ActiveDocument();
    if (!form)
        return {};
    // A remote document gives its URL, a local file its file name, and any other location an empty
    // subject.
    if (form->IsRemote())
        return form->RemoteDocumentUrl();
    return form->Location().isLocal() ? form->FileName() : QString();
}

TMainChildForm *TTaskLists::InlineDocument() const { return m_inlineDocument; }

void TTaskLists::UserItemsCheck(TMainChildForm *form, const QList<TInlineItem> &todo, const QList<TInlineItem> &bug)
{
    // Reports for a null form or for a form that is no longer active are ignored.
    if (!form || form != m_services.ActiveDocument())
        return;
    m_inlineDocument = form;
    m_inlineTodo = todo;
    m_inlineBug = bug;
    emit inlineItemsChanged();
}

void TTaskLists::ActiveDocumentChanged(TMainChildForm *form)
{
    // The same document keeps its report, so repeated notifications do not clear it.
    if (form == m_inlineDocument)
        return;
    m_inlineDocument = nullptr;
    m_inlineTodo.clear();
    m_inlineBug.clear();
    emit inlineItemsChanged();
}

bool TTaskLists::SelectInlineItem(const TInlineItem &item)
{
    TMainChildForm *form = m_services.ActiveDocument();
    // m_inlineDocument is a QPointer, so it becomes null once the form is destroyed and this check
    // fails.
    if (!form || form != m_inlineDocument)
        return false;
    TEditMemo *editor = form->EditMemo();
    // The item is clamped against the editor's current line count and line lengths; an empty
    // result means there is nothing to select, and the method returns false.
    const auto selection =
        ClampInlineSelection(item, editor->lineCount(), [editor](int line) { return editor->lineText(line).size(); });
    if (!selection)
        return false;
    // The editor position takes the column first and the line second.
    editor->selectFrom({selection->Column, selection->Line}, selection->Length);
    editor->ensureCaretVisible();
    return true;
}

void TTaskLists::ReportSaveFailure(QWidget *parent, const SaveResult &saved)
{
    if (!saved.ok)
        Dialogs().error(parent, saved.error);
}

}  // namespace kx::tasks
