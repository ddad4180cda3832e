/*
 * Implements the main-window interface and the document-host interface on one object. A
 * TMainChildForm made here gets this object as its host and reaches the main services again
 * through MainServices. NewDocument and AttachRemoteDocument create document windows, keep them in
 * documents and make them active, and the destructor deletes them. ActivateDocument, NewDocument
 * and AttachRemoteDocument each call NotifyActiveDocument, so registered watchers see the change.
 * Calls that would reach the user, the shell or the file system are recorded in public lists, and
 * their results come from public flags that a test sets before the call.
 */
#pragma once
// A small main window for the tests of the subsystems: real document
// windows and the real insertion channel, a registry of its own, settings in
// a hash, and a record of what the subsystem asked for. Link kx_documents_ui
// and kx_commands.

#include "documents/editmemo.h"
#include "documents/highlighters.h"
#include "documents/insertchannel.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "platform/commands/commandregistry.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>

#include <vector>

namespace kxtest {

// Every field is public, so a test can set up state such as settings, project and openResult, and
// can read back what the code under test asked for.
class FakeMainServices : public IMainServices, public IDocumentHost
{
public:
    // Both folders lie inside the temporary directory, which is removed with this object. They end
    // in a slash, so a file name can be appended directly.
    FakeMainServices()
    {
        userFolder = temp.path() + QStringLiteral("/user/");
        programFolder = temp.path() + QStringLiteral("/program/");
    }
    // The body runs before any member is destroyed, so each form is deleted while window, its Qt
    // parent, still exists, and window has no such child left to destroy again.
    ~FakeMainServices() override { qDeleteAll(documents); }

    // IMainServices
    QWidget *MainWindow() override { return &window; }
    TCommandRegistry &Commands() override { return registry; }
    QString ApplicationTitle() const override { return QStringLiteral("Kestrix 2007 Professional"); }
    TMainChildForm *ActiveDocument() const override { return active; }
    QList<TMainChildForm *> DocumentWindows() const override { return documents; }
    // Nothing is loaded: the path is recorded and openResult is returned, whatever the other two
    // arguments are.
    bool OpenDocument(const QString &path, const QString &, bool) override
    {
        opened << path;
        return openResult;
    }
    // Unlike BringDocumentToFront, this also tells the watchers.
    void ActivateDocument(TMainChildForm *form) override
    {
        active = form;
        NotifyActiveDocument();
    }
    TMainChildForm *AttachRemoteDocument(const QByteArray &data, const QString &host, TMainChildForm *window,
                                         const QString &siteName, bool passive, int port, const QString &remotePath,
                                         const QString &password, const QString &user) override
    {
        // When window is null, the bytes are loaded into a new window. Otherwise the existing
        // window only gets the new location. Either way it receives the remote site details and
        // becomes active.
        const TDocumentLocation location = TDocumentLocation::remote(siteName, remotePath);
        if (!window) {
            const TIoResult<TTextDocument> loaded = TTextDocument::fromBytes(data, location, documentSettings.codec);
            // If the bytes cannot be decoded with documentSettings.codec, no window is made, and
            // documents and active stay as they were.
            if (!loaded.ok())
                return nullptr;
            // The form takes this object as its host and the fake main window as its parent.
            window = new TMainChildForm(*this, &this->window);
            window->LoadDocument(loaded.value);
            documents << window;
        } else {
            window->SetDocumentFileName(location);
        }
        window->SetRemoteSite(host, user, password, port, passive);
        active = window;
        NotifyActiveDocument();
        return window;
    }
    TMainChildForm *NewDocument() override
    {
        auto *form = new TMainChildForm(*this, &window);
        TTextDocument document;
        // Untitled numbers follow the count of open windows: with two already open, the new one is
        // untitled 3.
        document.setLocation(TDocumentLocation::untitled(int(documents.size()) + 1));
        form->LoadDocument(document);
        documents << form;
        active = form;
        // Commands are updated before the watchers are told, so a watcher already sees commands
        // that match the new document count.
        UpdateDocumentCommands();
        NotifyActiveDocument();
        return form;
    }
    // Only the document count reaches the registry; the argument is ignored.
    void UpdateDocumentCommands(int = -1) override
    {
        TCommandContext context;
        context.documents = int(documents.size());
        registry.ApplyContext(context);
    }
    // The insertions go through the real insertion channel on the active window's editor. With no
    // active window, WrapSelection and InsertWithCaretMarker do nothing and MemoInsert returns
    // false.
    void WrapSelection(const QString &opening, const QString &closing) override
    {
        if (active)
            WrapSelectionIn(*active->EditMemo(), opening, closing);
    }
    void InsertWithCaretMarker(const QString &text) override
    {
        // Only the first character of CaretMarker() is passed as the marker.
        if (active)
            InsertWithCaretMarkerIn(*active->EditMemo(), text, CaretMarker().at(0));
    }
    bool MemoInsert(const QString &text) override
    {
        if (!active)
            return false;
        InsertTextIn(*active->EditMemo(), text);
        return true;
    }
    QVariant Setting(const QString &name) const override { return settings.value(name); }
    // Always reports success. The settingsWatchers are only stored here and are never called.
    bool SetSetting(const QString &name, const QVariant &value) override
    {
        settings.insert(name, value);
        return true;
    }
    void WatchSettings(QObject *, std::function<void()> changed) override { settingsWatchers.push_back(changed); }
    void WatchActiveDocument(QObject *context, std::function<void(TMainChildForm *)> changed) override
    {
        // Each watcher is kept with a guarded pointer to its context, so it is skipped once that
        // object is destroyed.
        documentWatchers.emplace_back(context, std::move(changed));
    }
    // What the main window does when another document becomes active.
    void NotifyActiveDocument()
    {
        // Watchers whose context is null are skipped, including any registered with a null
        // context. They stay in the list.
        for (const auto &[context, changed] : documentWatchers) {
            if (context)
                changed(active);
        }
    }
    void ShowStatusMessage(const QString &text, int) override { statusMessages << text; }
    QLabel *StatusLabel(const QString &name) override
    {
        // There is one label per name, parented to window and made on first request. If it is
        // deleted, the QPointer turns null and the next call makes a new one.
        QPointer<QLabel> &label = labels[name];
        if (!label)
            label = new QLabel(&window);
        return label;
    }
    QString UserDataFolder() const override { return userFolder; }
    QString ProgramFolder() const override { return programFolder; }
    QString PhpTemplate() const override { return phpTemplate; }
    QString MakeTempFileName(const QString &extension) override
    {
        // Names count up from kx1.tmp, and the extension follows .tmp, so
        // MakeTempFileName(".html") first gives kx1.tmp.html. The file is created empty. The
        // counter advances even when the open fails, and then an empty string is returned.
        const QString path = temp.path() + QStringLiteral("/kx%1.tmp").arg(++tempCount) + extension;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) ? path : QString();
    }
    void AddTempFile(const QString &path) override { tempFiles << path; }
    bool ShellOpen(const QString &target) override
    {
        shellOpened << target;
        return shellOpenResult;
    }
    void ShowPreferences(const QString &page) override { preferencePages << page; }
    void ShowPreferencesAndWait(const QString &page) override { preferencePages << page; }
    void ShowPanel(const QString &id) override
    {
        // The content is built first, so a panel that has been shown has its widget from the
        // registry's factory.
        PanelContent(id);
        visiblePanels.insert(id);
    }
    void HidePanel(const QString &id) override { visiblePanels.remove(id); }
    bool IsPanelVisible(const QString &id) const override { return visiblePanels.contains(id); }
    void SetPanelCaption(const QString &id, const QString &caption) override { panelCaptions.insert(id, caption); }
    QWidget *PanelContent(const QString &id) override
    {
        QPointer<QWidget> &content = panelContents[id];
        if (!content) {
            // The registered panel's factory makes the content with window as its parent. An
            // unknown id, or a panel without a factory, gives null and is tried again on the next
            // call.
            if (const TPanelDecl *panel = registry.FindPanel(id); panel && panel->factory)
                content = panel->factory(&window);
        }
        return content;
    }
    void ShowToolPage(const QString &id) override { activePage = id; }
    QString ActiveToolPage() const override { return activePage; }
    TProjectInfo CurrentProject() const override { return project; }
    void SetCurrentProject(const TProjectInfo &value) override { project = value; }

    // IDocumentHost
    const TDocumentSettings &DocumentSettings() const override { return documentSettings; }
    THighlighterSet &Highlighters() override { return highlighters; }
    QString UserFolder() const override { return userFolder; }
    void ShowDocumentStatus(TMainChildForm *, const TDocumentStatus &) override {}
    bool IsDocumentOpen(const TDocumentLocation &, const TMainChildForm *) const override { return false; }
    void AddRecentFile(const QString &) override {}
    // Makes the form active without notifying the watchers.
    void BringDocumentToFront(TMainChildForm *form) override { active = form; }
    void DocumentActivated(TMainChildForm *) override {}
    void DocumentEdited(TMainChildForm *) override {}
    void DocumentRenamed(TMainChildForm *, const QString &) override {}
    void DocumentClosing(TMainChildForm *) override {}
    void CloseRefused() override {}
    void ConfigureHighlighters() override {}
    void OpenDroppedFile(const QString &path) override { opened << path; }
    bool SaveRemoteDocument(TMainChildForm *) override { return false; }
    IMainServices *MainServices() override { return this; }

    QTemporaryDir temp;
    // Parent of every document window, label and panel content made here.
    QWidget window;
    TCommandRegistry registry;
    TDocumentSettings documentSettings;
    THighlighterSet highlighters;
    QList<TMainChildForm *> documents;
    TMainChildForm *active = nullptr;
    QHash<QString, QVariant> settings;
    std::vector<std::function<void()>> settingsWatchers;
    std::vector<std::pair<QPointer<QObject>, std::function<void(TMainChildForm *)>>> documentWatchers;
    QHash<QString, QPointer<QLabel>> labels;
    QHash<QString, QPointer<QWidget>> panelContents;
    QHash<QString, QString> panelCaptions;
    QSet<QString> visiblePanels;
    QString activePage;
    TProjectInfo project;
    QString userFolder, programFolder, phpTemplate;
    QStringList opened, statusMessages, tempFiles, shellOpened, preferencePages;
    bool openResult = true;
    bool shellOpenResult = true;  // false: as on a desktop without an opener
    int tempCount = 0;
};

} // namespace kxtest
