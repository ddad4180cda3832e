#pragma once
// The projects subsystem in the main window: the projects list and the
// loaded project, loading on the project-load thread behind its dialog,
// the Project menu, the project lists, the label, the browser pages, the
// quick-open commands and the snapshots panel. One per main window, made
// by RegisterProjects.

#include "projects/projectfilter.h"
#include "projects/projectsstartup.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class IMainServices;
class QDialog;
class QLabel;
class QPushButton;
class QThread;
class QTreeWidget;
class TBrowserPage;
class TCommandRegistry;
class TSnapshotsPanel;
class TWebLexCodeManager;

class TProjectsCenter : public QObject
{
    Q_OBJECT
public:
    TProjectsCenter(TCommandRegistry &registry, IMainServices &services, QObject *parent);
    ~TProjectsCenter() override;

    // ---- start and close (the main window)
    // Reads the list of the user data folder; the error to report, if any
    // (the list is then empty and the file kept).
    QString OpenAtStartup(const QString &userFolder);
    // Writes the list when it needs writing; the error, if any.
    QString SaveAtShutdown();
    // "LastProjectIdx" minus 1 as read, and what goes back at close.
    void SetLastProjectIndex(int index) { FLastProjectIndex = index; }
    int LastProjectIndex() const { return FLastProjectIndex; }
    // The start-up documents step: the last project, when the setting is on
    // and the index is a position of the list.
    void LoadLastProject(bool enabled);
    // The browsers' column widths and sort into their settings.
    void SaveBrowserColumns();

    // ---- state
    const IXMLProjectsType &Projects() const { return FProjects; }
    IXMLProjectType CurrentProject() const { return FCurrentProject; }
    // The loaded project's filter, compiled and never changed: safe to
    // match with on any thread. Empty (everything passes) when none.
    std::shared_ptr<const TProjectFilterClass> ProjectFilter() const { return FProjectFilter; }
    bool Loading() const { return m_thread != nullptr; }
    QString LabelText() const;
    // Titles of the Project menu's project items and the checked one (-1).
    QStringList MenuTitles(int *checked) const;

    // ---- commands
    void LoadProject(const IXMLProjectType &project);
    void UnloadProject(bool refresh);
    void ReparseOpenDocuments();
    void ShowProjectIn(TBrowserPage &page);
    void RebuildProjectsMenu();
    void ShowProjectsDialog();
    // Writes the list to "projects2.xml" now (after the dialog changed it).
    void SaveProjectsNow();
    // Open project (start page and overview lists): checks the folder first.
    void actProjectLoad(int index);
    void actProjectCheck();
    void actProjectCheckError();
    void ShowProjectFiles();
    void ShowFiles();
    // Cancel of the load dialog.
    void CancelLoad();

    TBrowserPage *FileBrowser();
    TBrowserPage *ProjectBrowser();
    // The root folder a browser page shows; empty while the page was never
    // made (asking does not make it).
    QString FileBrowserRoot() const;
    QString ProjectBrowserRoot() const;
    QDialog *LoadDialog() const { return m_loadDialog; }

signals:
    // After a load ended (loaded false: cancelled) and after an unload.
    void projectChanged(bool loaded);

private:
    void FinishLoad();
    void PublishProject();
    void UpdateLabel();
    void UpdateCommands();
    void SetToolCaption();
    void FillList(QTreeWidget *list);
    QTreeWidget *MakeProjectList(QWidget *parent, bool overview);
    QWidget *MakeFileBrowser(QWidget *parent);
    QWidget *MakeProjectBrowser(QWidget *parent);
    void ApplyWebFilter(bool web);
    void ImportInto();
    void LabelClicked();
    TWebLexCodeManager *CodeManager() const;

    TCommandRegistry &m_registry;
    IMainServices &m_services;
    std::unique_ptr<TProjectsStartup> m_startup;
    IXMLProjectsType FProjects;
    IXMLProjectType FCurrentProject;
    int FLastProjectIndex = -1;
    std::shared_ptr<const TProjectFilterClass> FProjectFilter;
    bool FProjectLoadAborted = false;
    bool m_changed = false;
    QString m_userFolder;

    QThread *m_thread = nullptr;
    QPointer<QDialog> m_loadDialog;
    QPointer<QLabel> m_label;
    QList<QPointer<QTreeWidget>> m_lists;
    QPointer<TBrowserPage> m_fileBrowser;
    QPointer<TBrowserPage> m_projectBrowser;
};

TProjectsCenter &RegisterProjects(TCommandRegistry &registry, IMainServices &services);
// The main window's projects object, when the subsystem is registered.
TProjectsCenter *ProjectsCenterOf(QObject *mainWindow);
