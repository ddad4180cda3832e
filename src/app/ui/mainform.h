#pragma once
// The main window: the multiple-document parent that owns the document
// windows, the menus and panels, the hidden settings and the components the
// subsystems share. This file holds its life: creation, the first show with
// its start-up steps, the start-up documents, the hand-over of paths from
// later starts, the activation check and the shut-down order.

#include "settings/userdata.h"
#include "codeintel/codemanager.h"
#include "documents/documentsettings.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class THighlighterSet;
class TWebHighlighters;
class QStackedWidget;
class QTimer;
class TSingleInstanceGuard;
class TStartPage;
namespace kx {
class SettingsData;
class SettingsFile;
class UserDataFiles;
class XmlListFile;
class SecretStore;
}
class TProjectsCenter;
class TCodeIntelligenceView;
class TCommandRegistry;
class TDocumentTabs;
class TShellChrome;
class TShellCommands;
class TFileCommands;
class TPrintCommands;
class TDesktop;

inline const QString kMainFormClass = QStringLiteral("TMainForm");

class TMainForm : public QMainWindow, public IDocumentHost, public IMainServices
{
    Q_OBJECT
public:
    // `guard` may be null (tests, or a start without the instance guard).
    TMainForm(TSingleInstanceGuard *guard, QStringList arguments, QWidget *parent = nullptr);
    ~TMainForm() override;

    // A path handed over by a later start (or given on the command line).
    void QueueParamFile(const QString &path);

    // Every way of opening a file ends here: a local path, or a remote
    // "ftp://[site]path" (handed to the FTP client when allowRemote). True
    // when the document is open afterwards (documentOpenRequested tells).
    bool OpenDocument(const QString &path, const QString &extension, bool allowRemote);
    // Opens local files in order like OpenDocument, except that a large
    // file is read and decoded on a worker thread while the window stays
    // live, with a progress window and Cancel when it takes over a second.
    void OpenDocumentsInBackground(const QStringList &paths);
    // Files from this size on load in the background.
    static constexpr qint64 kBackgroundLoadBytes = 2 << 20;
    // Brings an open document with that location to front.
    bool FindOpenDocument(const TDocumentLocation &location);
    TMainChildForm *FindDocument(const TDocumentLocation &location) const;
    // A new window holding the document; the active one afterwards.
    TMainChildForm *CreateEditorChild(const TTextDocument &document);
    // A downloaded remote document: into a new window (window null) or, after
    // an upload under a new name, into the given one (its text stays). Null
    // when the bytes cannot be read as text (said in a message).
    TMainChildForm *AttachRemoteDocument(const QByteArray &data, const QString &host, TMainChildForm *window,
                                         const QString &siteName, bool passive, int port,
                                         const QString &remotePath, const QString &password, const QString &user);
    // A new untitled document with the defaults of the settings.
    TMainChildForm *NewDocument();
    // The same with a highlighter item and the starting text of its kind.
    enum class TNewDocumentText { Empty, Php, Html };
    TMainChildForm *NewDocumentOfKind(TSyntaxItem item, TNewDocumentText text);
    TMainChildForm *ActiveChild() const;
    // Document windows, the active one first.
    QList<TMainChildForm *> DocumentWindows() const;
    void ActivateDocument(TMainChildForm *form);
    // Settings into every document window (after the preferences change).
    void actSetChanges();
    kx::SettingsData &EditSettings();
    bool CloseAborted() const { return FCloseAborted; }
    QString InfoText() const;
    QString PositionText() const;
    QString ModifiedText() const;
    QString AttributeText() const;
    // The program gained the focus: documents look for outside changes.
    void ApplicationActivated() { ApplicationEvents1Activate(); }

    // For the File menu, printing and the desktop (their own files).
    // The recent files, newest first (an empty list without a user data
    // folder); RecentFilesChanged after the user changed the list.
    QStringList &RecentFiles();
    void RecentFilesChanged();
    // actLoadMRU: the start page's list, the recent files still there.
    void LoadRecentTree();
    QString FileBrowserFolder() const;
    TStartPage *StartPage() const { return OpstartPanel; }
    void ClearCloseAborted() { FCloseAborted = false; }
    TFileCommands &FileCommands() const { return *m_fileCommands; }
    TPrintCommands &PrintCommands() const { return *m_printCommands; }
    TDesktop &Desktop() const { return *m_desktop; }
    void ApplyTabLayout();

    // IDocumentHost
    const TDocumentSettings &DocumentSettings() const override { return m_documentSettings; }
    THighlighterSet &Highlighters() override { return *m_highlighters; }
    QString UserFolder() const override { return m_userFolder; }
    void ShowDocumentStatus(TMainChildForm *form, const TDocumentStatus &status) override;
    bool IsDocumentOpen(const TDocumentLocation &location, const TMainChildForm *except) const override;
    void AddRecentFile(const QString &path) override;
    void BringDocumentToFront(TMainChildForm *form) override { ActivateDocument(form); }
    void DocumentActivated(TMainChildForm *form) override;
    void DocumentEdited(TMainChildForm *form) override;
    void DocumentRenamed(TMainChildForm *form, const QString &newName) override;
    void DocumentClosing(TMainChildForm *form) override;
    void CloseRefused() override { FCloseAborted = true; }
    bool SaveRemoteDocument(TMainChildForm *form) override;
    void OpenDroppedFile(const QString &path) override;
    IMainServices *MainServices() override { return this; }
    void ConfigureHighlighters() override;
    void ShowSyntaxErrorLabel(const QString &caption, const QString &hint) override;
    bool IsCompletionVisible() const override;

    // IMainServices (beside OpenDocument, ActivateDocument, DocumentWindows,
    // NewDocument and AddTempFile above)
    QWidget *MainWindow() override { return this; }
    TCommandRegistry &Commands() override { return *m_registry; }
    QString ApplicationTitle() const override;
    TMainChildForm *ActiveDocument() const override { return ActiveChild(); }
    void UpdateDocumentCommands(int count = -1) override;
    void WrapSelection(const QString &opening, const QString &closing) override;
    void InsertWithCaretMarker(const QString &text) override;
    bool MemoInsert(const QString &text) override;
    QVariant Setting(const QString &name) const override;
    bool SetSetting(const QString &name, const QVariant &value) override;
    void WatchSettings(QObject *context, std::function<void()> changed) override;
    void WatchActiveDocument(QObject *context, std::function<void(TMainChildForm *)> changed) override;
    void ShowStatusMessage(const QString &text, int timeoutMs = 10000) override;
    bool ReportAtStartup(const QString &text) override;
    QLabel *StatusLabel(const QString &name) override;
    QString UserDataFolder() const override { return m_userFolder; }
    QString ProgramFolder() const override;
    QString PhpTemplate() const override;
    QString MakeTempFileName(const QString &extension) override;
    bool ShellOpen(const QString &target) override;
    void ShowPreferences(const QString &page) override;
    void ShowPreferencesAndWait(const QString &page) override;
    void ShowPanel(const QString &id) override;
    void HidePanel(const QString &id) override;
    bool IsPanelVisible(const QString &id) const override;
    void SetPanelCaption(const QString &id, const QString &caption) override;
    QWidget *PanelContent(const QString &id) override;
    void ShowToolPage(const QString &id) override;
    QString ActiveToolPage() const override;
    TProjectInfo CurrentProject() const override { return m_project; }
    void SetCurrentProject(const TProjectInfo &project) override { m_project = project; }

    // The preferences dialog at a page (as ShowPreferences names them);
    // `skipDocumentRefresh` leaves the open documents alone on Apply (the
    // print preview); with `wait` it returns, with null, once the dialog
    // was closed. An open dialog is brought to front instead.
    QDialog *OpenPreferences(const QString &page, bool skipDocumentRefresh = false, bool wait = false);
    QDialog *PreferencesDialog() const { return m_preferencesDialog; }
    // The user's lists as the documents get them.
    const TCodeTemplateList &CodeTemplates() const { return m_codeTemplates; }
    const TAutoCorrectList &AutoCorrectItems() const { return m_autoCorrectItems; }
    TShellChrome &Chrome() const { return *m_chrome; }
    TDocumentTabs &Tabs() const { return *m_tabs; }
    TShellCommands &ShellCommands() const { return *m_shellCommands; }

    QMdiArea *MdiArea() const { return m_mdiArea; }
    TWebLexCodeManager *WebLexCodeManager() const { return m_codeManager; }
    class TWebHighlighters &WebHighlighters() const { return *m_webHighlighters; }
    TCodeIntelligenceView *CodeIntelligence() const { return m_codeView; }
    const kx::SettingsData &Settings() const;
    const QStringList &StartupErrors() const { return m_startupErrors; }
    // Writes the settings file when it changed since the close stored it.
    void WriteSettingsAtEnd();
    void AddTempFile(const QString &path) { FTempFiles.append(path); }

    bool AcceptParams() const { return FAcceptParams; }
    bool StartupDone() const { return FStartupDone; }
    bool Closing() const { return FClosing; }
    int LastProjectIndex() const;
    const QStringList &FailedSteps() const { return m_failedSteps; }

    // Starts of the lifecycle timers; tests shorten them.
    struct Timing
    {
        int paramReadyMs = 5000;
        int openParamMs = 1000;
        int upstartMs = 250;
    };
    static Timing &Timings();

signals:
    void documentOpenRequested(const QString &path, bool allowRemote);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void FormCreate();
    // Menus, toolbars, panels, tabs and the commands behind them.
    void BuildChrome();
    void ConnectFtp();
    void BindWindowCommands();
    void UpdateCommandContext();
    void ApplyDocumentStatusToCommands(const TDocumentStatus &status);
    void tFixGettingStartedTimer();
    void NotifySettingsWatchers();
    void NotifyDocumentWatchers(TMainChildForm *active);
    void StorageRestore();
    void StorageRestorePlacement();
    void FormShow();
    void ApplyHighlighterOptions();
    // The preferences (mainformprefs.cpp).
    friend class TMainFormPreferences;
    void BindPreferencesCommands();
    void ApplyPreferences(const kx::SettingsData &values, const QString &phpTemplate, bool refreshDocuments);
    void ApplyCodeManagerOptions();
    void actLoadAutoComplete();
    void actLoadAutoCorrect();
    void SetCodePageAtStartup();
    // The document settings from the settings and the user's lists.
    void LoadDocumentSettings();
    // SetSetting without its effects on the open documents.
    bool StoreSetting(const QString &name, const QVariant &value);
    void TimerOnUpstartTimer();
    void actSetUpstartExecute();
    void ApplicationEvents1Activate();
    bool CloseQueryDocuments();
    void FormCloseQuery();
    void StorageSavePlacement();
    void FormClose();
    void FormDestroy();

    void pFilesChange();
    void OpenNextQueued();
    void StartBackgroundLoad(const QString &path);
    void tParamReadyTimer();
    void TimerOpenParamTimer();

    void EnsureDataFolders();
    void LoadUserDataFiles();
    void SaveUserDataFiles();
    void MoveLegacyPasswords();
    void DeleteTempFiles();
    // What could not be written at close, said once before the window goes.
    void ReportCloseErrors();
    void ShowStatusNotice(const QString &text);
    void ReportStartupError(const QString &text);
    void ShowStartupReport();
    void RestorePlacement();
    void StorePlacement();
    void UpdateClientArea();
    void SetupDocument(TMainChildForm *form);
    TSyntaxItem SyntaxOfFile(const QString &fileName) const;
    void SubWindowActivated(QMdiSubWindow *window);
    void ShowCaption(TMainChildForm *form);
    // The window's caption; held against the MDI area, which appends the
    // maximised document's title to it on its own.
    void SetCaption(const QString &caption);
    void ApplyDocumentSettings();
    void CreateCodeIntelligence();
    // The loaded project's root and library folders.
    QStringList ProjectFolders() const;

    // Runs one start-up or shut-down step on its own, so a failing step is
    // reported and the later ones still run.
    void Step(const char *name, const std::function<void()> &step);

    TSingleInstanceGuard *m_guard;
    QString m_caption;
    QStringList m_arguments;
    QStringList m_commandLineFiles;  // absolute

    QStackedWidget *m_client = nullptr;
    TStartPage *OpstartPanel = nullptr;
    QMdiArea *m_mdiArea = nullptr;
    // The document activated last, told when it loses the activation.
    QPointer<TMainChildForm> m_activatedForm;

    TCommandRegistry *m_registry = nullptr;
    TShellChrome *m_chrome = nullptr;
    TDocumentTabs *m_tabs = nullptr;
    TShellCommands *m_shellCommands = nullptr;
    TFileCommands *m_fileCommands = nullptr;
    TPrintCommands *m_printCommands = nullptr;
    TDesktop *m_desktop = nullptr;
    QTimer *tFixGettingStarted = nullptr;
    QHash<QString, QPointer<QLabel>> m_statusLabels;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_settingsWatchers;
    std::vector<std::pair<QPointer<QObject>, std::function<void(TMainChildForm *)>>> m_documentWatchers;
    TProjectInfo m_project;
    QPointer<QDialog> m_preferencesDialog;
    TCodeTemplateList m_codeTemplates;    // "autocomplete.xml"
    TAutoCorrectList m_autoCorrectItems;  // "AutoCorrect.dat"

    TWebLexCodeManager *m_codeManager = nullptr;
    TCodeIntelligenceView *m_codeView = nullptr;
    // Owned here, not by Qt parenting: the web highlighters must go before
    // the set they are attached to (see the destructor).
    std::unique_ptr<THighlighterSet> m_highlighters;
    std::unique_ptr<TWebHighlighters> m_webHighlighters;
    TDocumentSettings m_documentSettings;
    QLabel *InfoLabel = nullptr;
    QLabel *PositionLabel = nullptr;
    QLabel *ModifiedLabel = nullptr;
    QLabel *AttributeLabel = nullptr;
    class TFtpCommands *m_ftp = nullptr;
    std::unique_ptr<kx::SettingsFile> m_settingsFile;
    std::unique_ptr<kx::UserDataFiles> m_userData;
    std::unique_ptr<kx::SecretStore> m_secrets;
    TProjectsCenter *m_projects = nullptr;  // the projects subsystem, when registered

    QTimer *tParamReady = nullptr;
    QTimer *TimerOpenParam = nullptr;
    QTimer *TimerOnUpstart = nullptr;

    QString m_userFolder;
    QStringList pFiles;        // paths waiting to be opened
    QStringList m_heldParams;  // hand-overs that came before paths were accepted
    QStringList m_openQueue;   // paths waiting for a background load to end
    bool m_loadInFlight = false;
    QStringList FTempFiles;
    QList<kx::OpenDocumentInfo> m_openAtClose;
    QStringList m_failedSteps;
    QStringList m_startupErrors;
    qsizetype m_startupErrorsShown = 0;
    bool m_startupReportShown = false;  // the first show has said what it found
    bool m_startupOver = false;         // the start-up documents are open too
    bool m_userFolderUnwritable = false;
    QStringList m_closeErrors;
    QString m_indentText;                          // the program's "tab.dat"
    kx::FileBrowserSnapshots m_fileBrowserSnapshots;  // read at first show
    QString m_userFolderError;
    QString FLiveSyntaxPhpPath;
    QString FCursorMarker;
    bool FAcceptParams = false;
    bool FStartupDone = false;
    bool FClosing = false;
    bool FCloseAborted = false;
    bool m_firstShowDone = false;
    bool m_settingsStored = false;
    bool m_settingsUnreadable = false;
    int FUntitledCount = 0;
    int FLastProjectIndex = -1;
};
