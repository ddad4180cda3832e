#pragma once
// The task lists of the main window: the todo items, the bug list and the
// database connections with their files, the last TODO and BUG report of
// the code manager, and the questions the lists ask (tests answer them).
// One object, a child of the main window, found with Of().

#include "library/tasks/buglist.h"
#include "library/tasks/databases.h"
#include "library/tasks/inlineitems.h"
#include "library/tasks/todolist.h"
#include "library/tasks/todomodel.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class IMainServices;
class QWidget;
class TMainChildForm;

namespace kx {
class SecretStore;
}

namespace kx::tasks {

// The questions and messages of the task lists.
struct TTaskDialogs {
    // Yes/No; true for Yes.
    std::function<bool(QWidget *parent, const QString &text)> ask;
    std::function<void(QWidget *parent, const QString &text)> warn;
    std::function<void(QWidget *parent, const QString &text)> error;
    // A file to write; empty on Cancel. filter as "CSV (*.csv)".
    std::function<QString(QWidget *parent, const QString &proposedName, const QString &filter,
                          const QString &defaultExt)>
        saveFile;
    // A file to read ("All Files (*.*)"); empty on Cancel.
    std::function<QString(QWidget *parent)> openFile;
    // The entry dialogs: true on OK, the fields changed in place.
    std::function<bool(QWidget *parent, QStringList &bugRow, const QStringList &projectTitles)> editBug;
    std::function<bool(QWidget *parent, TDbConnection &connection)> editDatabase;
};

class TTaskLists : public QObject {
    Q_OBJECT
public:
    TTaskLists(IMainServices &services, QObject *parent);
    ~TTaskLists() override;

    static TTaskLists *Of(QObject *window);
    static TTaskDialogs &Dialogs();
    // Tests: the store new task lists use instead of the keyring (not owned).
    static SecretStore *&SecretStoreOverride();

    IMainServices &Services() { return m_services; }

    // Reads the lists of the user data folder and moves the old todo list
    // in once; the messages of the files that could not be read.
    QStringList LoadUserFiles();

    TTodoStore &TodoStore() { return *m_todoStore; }
    TTodoModel &TodoModel() { return *m_todoModel; }
    TBugList &Bugs() { return m_bugs; }
    TDatabaseList &Databases() { return *m_databases; }

    // The titles the entry dialogs offer for "Project": the projects list of
    // the main window when a source is set, else the projects file's.
    QStringList ProjectTitles() const;
    std::function<QStringList()> ProjectTitlesSource;
    // The subject of a new todo item: the active document's path, its
    // "ftp://[site]path" address when it is remote, else empty.
    QString ActiveDocumentSubject() const;

    // The DBX module last chosen for the generator.
    QString DbxModule = QStringLiteral("DBX_MYSQL");

    // The last TODO and BUG report, and the document it was for.
    const QList<TInlineItem> &InlineTodo() const { return m_inlineTodo; }
    const QList<TInlineItem> &InlineBug() const { return m_inlineBug; }
    TMainChildForm *InlineDocument() const;
    // A report of the code manager for a document; dropped when that is not
    // the active document (any more).
    void UserItemsCheck(TMainChildForm *form, const QList<TInlineItem> &todo, const QList<TInlineItem> &bug);
    // The active document changed: the report of another one is gone.
    void ActiveDocumentChanged(TMainChildForm *form);
    // Selects the item's text in the document it was reported for (clamped
    // to its text now); false when that is no longer the active document.
    bool SelectInlineItem(const TInlineItem &item);

    // Says a failed write once, in a message box.
    void ReportSaveFailure(QWidget *parent, const SaveResult &saved);

signals:
    void bugsReloaded();
    void databasesReloaded();
    void inlineItemsChanged();

private:
    IMainServices &m_services;
    std::unique_ptr<SecretStore> m_ownStore;
    SecretStore *m_store = nullptr;
    std::unique_ptr<TTodoStore> m_todoStore;
    std::unique_ptr<TTodoModel> m_todoModel;
    TBugList m_bugs;
    std::unique_ptr<TDatabaseList> m_databases;
    QList<TInlineItem> m_inlineTodo;
    QList<TInlineItem> m_inlineBug;
    QPointer<TMainChildForm> m_inlineDocument;
};

}  // namespace kx::tasks
