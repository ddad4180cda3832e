// The main window's chrome and what it offers the subsystems: building the
// menus, toolbars, panels and tabs from the command registry, the command
// state by document count, the insertion channel and the services.

#include "app/ui/mainform.h"

#include "services/appfolders.h"
#include "services/errorlog.h"
#include "services/utilities.h"
#include "app/associations/associationsdialog.h"
#include "app/layouts/desktop.h"
#include "app/print/printcommands.h"
#include "settings/settingsfile.h"
#include "settings/userdata.h"
#include "app/ui/documenttabs.h"
#include "app/ui/dockpanel.h"
#include "app/ui/filecommands.h"
#include "app/ui/shellchrome.h"
#include "app/ui/shellcommands.h"
#include "app/ui/shelldialogs.h"
#include "app/ui/shelltables.h"
#include "app/ui/shellutils.h"
#include "app/ui/startpage.h"
#include "app/ui/subsystems.h"
#include "app/ui/treeroutines.h"
#include "app/ui/webhighlighters.h"
#include "documents/documentmarks.h"
#include "documents/editmemo.h"
#include "documents/highlighterchoice.h"
#include "documents/insertchannel.h"
#include "documents/mainchildform.h"
#include "platform/commands/commandregistry.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QMimeData>
#include <QLabel>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

// Every object built here binds its commands into the registry created first. All binding,
// including the subsystems, runs before m_chrome->Build() and m_tabs->BuildPopup() lay out menus
// and popups. Shortcuts are applied only after every command exists. m_mdiArea, OpstartPanel and
// InfoLabel must already exist when this runs.
void TMainForm::BuildChrome()
{
    m_registry = new TCommandRegistry(this);
    // A command failure is both logged and shown in the status bar with an "Error: " prefix, so
    // the user sees it without the log.
    m_registry->SetErrorReporter([this](const QString &context, const QString &message) {
        LogError(context, message);
        ShowStatusNotice(QStringLiteral("Error: ") + message);
    });
    // The chrome gets a callback instead of a copy of FClosing, so it always reads the current
    // shut-down state.
    m_chrome = new TShellChrome(*this, *m_registry, RegisterShellTables(*m_registry), [this] { return FClosing; });
    m_chrome->BindCommands();

    // The tabs reach the main window only through these callbacks; the host is moved into
    // TDocumentTabs, which keeps them.
    TDocumentTabs::Host host;
    host.activate = [this](TMainChildForm *form) { ActivateDocument(form); };
    host.windows = [this] { return DocumentWindows(); };
    host.active = [this] { return ActiveChild(); };
    host.closeAborted = [this] { return FCloseAborted; };
    host.clearCloseAborted = [this] { FCloseAborted = false; };
    host.countChanged = [this](int) {
        // Queued: a closing window is still in the area's list right now.
        QMetaObject::invokeMethod(this, [this] { UpdateDocumentCommands(-1); }, Qt::QueuedConnection);
    };
    // The cast is unchecked: m_mdiArea must have been created as a TMdiArea.
    m_tabs = new TDocumentTabs(static_cast<TMdiArea &>(*m_mdiArea), *m_registry, std::move(host));
    m_tabs->BindCommands();

    m_shellCommands = new TShellCommands(*this, *m_registry, this);
    m_shellCommands->BindCommands();
    BindWindowCommands();
    BindPreferencesCommands();
    m_fileCommands = new TFileCommands(*this, *m_registry, this);
    m_fileCommands->BindCommands();
    // Both lambdas dereference m_webHighlighters only when called, so the print commands may be
    // built before it is used but not call them before it exists.
    TColouringSwitch colouring{[this] { return m_webHighlighters->ActiveHighlighterSwitch(); },
                               [this](bool on) { m_webHighlighters->SetActiveHighlighterSwitch(on); }};
    m_printCommands = new TPrintCommands(*this, *m_registry, std::move(colouring), this);
    m_printCommands->BindCommands();
    // A layout change made by the desktop restyles the tab bar through ApplyTabLayout.
    m_desktop = new TDesktop(*this, *m_registry, *this, [this] { ApplyTabLayout(); }, this);
    m_desktop->BindCommands();
    BindFileAssociations(*m_registry, this);

    // Subsystem commands are registered after the built-in ones, so the shortcut conflicts checked
    // below include theirs.
    RegisterSubsystems(*m_registry, *this);

    m_chrome->Build();
    m_tabs->BuildPopup();
    OpstartPanel->Connect(*m_registry);
    // Keys work whichever menu or toolbar shows the command, or none.
    for (TCommand *command : m_registry->Commands())
        addAction(command->Action());
    m_registry->ApplyShortcuts();
    // On a conflict the key stays with the first command; the conflict is only logged, not shown.
    for (const QString &conflict : m_registry->ShortcutConflicts())
        LogError(QStringLiteral("shortcuts"), QStringLiteral("key kept by the first command only: ") + conflict);

    // A fixed permanent label at the right of the status bar, wired with InfoLabel to the status
    // links of the shell commands.
    auto *maker = new QLabel(QStringLiteral("  Brentholm "), this);
    maker->setObjectName(QStringLiteral("lbl_maker"));
    statusBar()->addPermanentWidget(maker);
    m_shellCommands->SetUpStatusLinks(maker, InfoLabel);

    // Single-shot, 10 ms: every UpdateDocumentCommands restarts it, so a burst of opens or closes
    // ends in one UpdateClientArea call. Step reports a failure instead of letting it escape the
    // timer.
    tFixGettingStarted = new QTimer(this);
    tFixGettingStarted->setObjectName(QStringLiteral("tFixGettingStarted"));
    tFixGettingStarted->setSingleShot(true);
    tFixGettingStarted->setInterval(10);
    connect(tFixGettingStarted, &QTimer::timeout, this,
            [this] { Step("tFixGettingStartedTimer", [this] { tFixGettingStartedTimer(); }); });
    // Switching documents recomputes the command context (document count, PHP kind, selection).
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { UpdateCommandContext(); });
    // Paste follows the clipboard (read when it changes, not on every caret move).
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        // Paste is enabled only when the clipboard holds text; no mime data at all disables it.
        m_registry->Command(QStringLiteral("aPaste")).SetEnabled(data && data->hasText());
    });

    // The initial state is that of no documents: program caption, empty labels, hidden tabs and
    // the recent list loaded.
    UpdateDocumentCommands(0);
}

void TMainForm::BindWindowCommands()
{
    // The tab bar's look: "Default" white tabs, "Theme" the style's own.
    auto setPainter = [this](bool modern) {
        // The two settings are always written as opposites, then the tab bar is restyled at once.
        EditSettings().setChecked(*kx::SettingByName(u"btn_filetab_default"), modern);
        EditSettings().setChecked(*kx::SettingByName(u"btn_filetab_theme"), !modern);
        ApplyTabLayout();
    };
    m_registry->Command(QStringLiteral("btn_filetab_default"))
        .SetHandler([setPainter] { setPainter(true); })
        .SetUpdate([this](TCommand &c) { c.SetChecked(Settings().checked(u"btn_filetab_default")); });
    m_registry->Command(QStringLiteral("btn_filetab_theme"))
        .SetHandler([setPainter] { setPainter(false); })
        .SetUpdate([this](TCommand &c) { c.SetChecked(!Settings().checked(u"btn_filetab_default")); });
}

void TMainForm::ApplyTabLayout()
{
    const kx::SettingsData &s = Settings();
    // The bar goes to the bottom only when rb_tab_bottom is set and rb_tab_top is not; with both
    // set it stays at the top.
    m_tabs->actTabLayout(s.checked(u"chk_tab_reorder"), s.checked(u"chk_tab_closebutton"),
                         !s.checked(u"rb_tab_top") && s.checked(u"rb_tab_bottom"));
    // The "Default" look: white tabs on the theme's toolbar colour.
    const QColor bar = m_desktop ? m_desktop->Themes().Colours().toolbarBackground : QColor(Qt::lightGray);
    // The theme look sets an empty style sheet, removing the white tabs of an earlier default
    // look.
    m_tabs->TabBar()->setStyleSheet(s.checked(u"btn_filetab_default")
                                        ? QStringLiteral("QTabBar { background: %1; }"
                                                         " QTabBar::tab { background: white; color: black; border: 1px solid %1;"
                                                         " padding: 2px 8px; }"
                                                         " QTabBar::tab:selected { font-weight: bold; }")
                                              .arg(bar.name())
                                        : QString());
}

// ---------------------------------------------------------------- command state

void TMainForm::UpdateDocumentCommands(int count)
{
    // A negative count means: count the area's windows now. The queued countChanged passes -1 so
    // that a closing window has already left the list.
    if (count < 0)
        count = int(m_mdiArea->subWindowList().size());
    m_tabs->actTabVisible(count);
    // Clears the labels of the last document. The syntax-error and project labels are looked up by
    // name because StatusLabel creates them only on request, so they may be missing.
    if (count == 0) {
        SetCaption(ApplicationTitle());
        InfoLabel->setText(QStringLiteral(" "));
        ModifiedLabel->clear();
        PositionLabel->clear();
        AttributeLabel->clear();
        if (QLabel *error = m_statusLabels.value(QStringLiteral("lblSyntaxError")))
            error->clear();
        if (QLabel *project = m_statusLabels.value(QStringLiteral("ProjectLabel")))
            project->setStyleSheet(QStringLiteral("color: black;"));
        // With no documents the start page shows, so its recent list is refreshed from the current
        // recent files.
        LoadRecentTree();
    }
    UpdateCommandContext();
    tFixGettingStarted->start();
}

void TMainForm::UpdateCommandContext()
{
    TCommandContext context;
    // The context is rebuilt from scratch on each call. A document counts as PHP for commands when
    // its syntax item is PHP or Multi.
    context.documents = int(m_mdiArea->subWindowList().size());
    if (TMainChildForm *form = ActiveChild()) {
        context.phpDocument = form->SyntaxItem() == TSyntaxItem::PHP || form->SyntaxItem() == TSyntaxItem::Multi;
        context.selection = form->EditMemo()->selAvail();
    }
    m_registry->ApplyContext(context);
}

void TMainForm::ApplyDocumentStatusToCommands(const TDocumentStatus &status)
{
    m_registry->Command(QStringLiteral("aSave")).SetEnabled(status.modified);
    m_registry->Command(QStringLiteral("aUndo")).SetEnabled(status.canUndo);
    m_registry->Command(QStringLiteral("aRedo")).SetEnabled(status.canRedo);
    // Indent and Unindent work on the caret's line as well: they follow the
    // document count only.
    for (const char *id : {"aCut", "aCopy"})
        m_registry->Command(QLatin1String(id)).SetEnabled(status.selAvail);
    // A full ApplyContext runs only when the selection state actually changed, not on every status
    // report from the caret.
    if (m_registry->Context().selection != status.selAvail)
        UpdateCommandContext();
}

void TMainForm::tFixGettingStartedTimer()
{
    // Runs once after the timer settles, then refreshes the active document's status labels.
    UpdateClientArea();
    if (TMainChildForm *form = ActiveChild())
        form->UpdateEditorStatus();
}

void TMainForm::LoadRecentTree()
{
    // The start page's recent files: those still there, and remote ones.
    QTreeWidget *recent = OpstartPanel->StartRecent();
    // Recent entries whose local file is gone are skipped on the start page but stay in the list.
    // Remote entries are shown unchecked.
    recent->clear();
    for (const QString &path : std::as_const(RecentFiles())) {
        const TDocumentLocation location = TDocumentLocation::fromText(path);
        if (location.isRemote() || QFileInfo(location.path()).isFile())
            recent->addTopLevelItem(new QTreeWidgetItem({path}));
    }
}

QStringList &TMainForm::RecentFiles()
{
    // Without user data a shared static list is returned, emptied on every call, so anything added
    // through the reference is lost at the next call and never saved.
    static QStringList none;
    if (!m_userData) {
        none.clear();
        return none;
    }
    return m_userData->data().mru;
}

void TMainForm::RecentFilesChanged()
{
    // Only marks the recent list as changed for a later write; does nothing without user data.
    if (m_userData)
        m_userData->markChanged(kx::UserFile::Mru);
}

QString TMainForm::FileBrowserFolder() const
{
    // Only the first line of the file browser data is used, trimmed. It is empty without user
    // data.
    return m_userData ? m_userData->data().fileBrowser.firstLine().trimmed() : QString();
}

// ---------------------------------------------------------------- insertion

void TMainForm::WrapSelection(const QString &opening, const QString &closing)
{
    TMainChildForm *form = ActiveChild();
    // Every insertion call does nothing (MemoInsert returns false) when no document is active.
    if (!form)
        return;
    WrapSelectionIn(*form->EditMemo(), opening, closing);
    // After the command that asked, so a menu closing takes no focus back.
    QPointer<TMainChildForm> target(form);
    QMetaObject::invokeMethod(this, [target] {
        if (target)
            target->EditMemo()->setFocus();
    }, Qt::QueuedConnection);
    form->EditMemo()->setFocus();
}

void TMainForm::InsertWithCaretMarker(const QString &text)
{
    TMainChildForm *form = ActiveChild();
    if (!form)
        return;
    // Only the first character of the caret marker is passed as the marker.
    InsertWithCaretMarkerIn(*form->EditMemo(), text, CaretMarker().at(0));
    form->EditMemo()->setFocus();
}

bool TMainForm::MemoInsert(const QString &text)
{
    TMainChildForm *form = ActiveChild();
    if (!form)
        return false;
    InsertTextIn(*form->EditMemo(), text);
    return true;
}

// ---------------------------------------------------------------- services

QString TMainForm::ApplicationTitle() const
{
    return QString::fromLatin1(kProgramTitle);
}

// An unknown name gives an invalid QVariant. Colours and font options come back as uint. A font
// with a stored size of 0 or less is returned at size 10.
QVariant TMainForm::Setting(const QString &name) const
{
    const std::optional<kx::SettingId> id = kx::SettingByName(name);
    if (!id)
        return {};
    const kx::SettingsData &s = Settings();
    switch (kx::Setting(*id).kind) {
    case kx::SettingKind::Bool:
        return s.checked(*id);
    case kx::SettingKind::Int:
    case kx::SettingKind::Index:
        return s.number(*id);
    case kx::SettingKind::Text:
        return s.text(*id);
    case kx::SettingKind::Color:
        return uint(s.color(*id).value);
    case kx::SettingKind::FontOptions:
        return uint(s.fontOptions(*id).bits);
    case kx::SettingKind::Font: {
        const kx::FontSetting f = s.font(*id);
        QFont font(f.name, f.size > 0 ? f.size : 10);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        font.setStrikeOut(f.strikeOut);
        return font;
    }
    }
    // Reached only for a setting kind not listed above.
    return {};
}

bool TMainForm::SetSetting(const QString &name, const QVariant &value)
{
    // A failed store leaves everything untouched and skips reloading the document settings.
    if (!StoreSetting(name, value))
        return false;
    // The documents read their copy of the settings: it follows at once.
    LoadDocumentSettings();
    // "Mark results" is also a check box of the search dialog; the result
    // lines take or lose their colour with it.
    if (name == QLatin1String("cbMark")) {
        for (TMainChildForm *form : DocumentWindows())
            form->Marks()->ApplySettings();
    }
    return true;
}

bool TMainForm::StoreSetting(const QString &name, const QVariant &value)
{
    const std::optional<kx::SettingId> id = kx::SettingByName(name);
    // Refuses unknown names and invalid variants. Index kinds return setItemIndex's own result, so
    // an index it refuses reports false.
    if (!id || !value.isValid())
        return false;
    kx::SettingsData &s = EditSettings();
    switch (kx::Setting(*id).kind) {
    case kx::SettingKind::Bool:
        s.setChecked(*id, value.toBool());
        return true;
    case kx::SettingKind::Int:
        s.setNumber(*id, value.toInt());
        return true;
    case kx::SettingKind::Index:
        return s.setItemIndex(*id, value.toInt());
    case kx::SettingKind::Text:
        s.setText(*id, value.toString());
        return true;
    case kx::SettingKind::Color:
        s.setColor(*id, {value.toUInt()});
        return true;
    case kx::SettingKind::FontOptions:
        s.setFontOptions(*id, {value.toUInt()});
        return true;
    case kx::SettingKind::Font: {
        const QFont font = value.value<QFont>();
        // Starts from the stored font, so fields other than these six keep their values. A font
        // sized in pixels has pointSize -1, which Setting then reads back as size 10.
        kx::FontSetting f = s.font(*id);
        f.name = font.family();
        f.size = font.pointSize();
        f.bold = font.bold();
        f.italic = font.italic();
        f.underline = font.underline();
        f.strikeOut = font.strikeOut();
        s.setFont(*id, f);
        return true;
    }
    }
    return false;
}

void TMainForm::WatchSettings(QObject *context, std::function<void()> changed)
{
    // Registrations are never merged: the same callback registered twice runs twice. An entry
    // lives until its context object is destroyed.
    m_settingsWatchers.emplace_back(context, std::move(changed));
}

void TMainForm::WatchActiveDocument(QObject *context, std::function<void(TMainChildForm *)> changed)
{
    m_documentWatchers.emplace_back(context, std::move(changed));
}

void TMainForm::NotifyDocumentWatchers(TMainChildForm *active)
{
    // Watchers whose context has been destroyed are dropped first, so no callback outlives its
    // owner. Each remaining call runs through the registry's Guarded under the "active document"
    // label.
    std::erase_if(m_documentWatchers, [](const auto &watcher) { return !watcher.first; });
    for (const auto &[context, changed] : m_documentWatchers)
        m_registry->Guarded(QStringLiteral("active document"), [&] { changed(active); });
}

void TMainForm::NotifySettingsWatchers()
{
    std::erase_if(m_settingsWatchers, [](const auto &watcher) { return !watcher.first; });
    // The same pruning as for document watchers, with calls run through Guarded under the
    // "settings" label.
    for (const auto &[context, changed] : m_settingsWatchers)
        m_registry->Guarded(QStringLiteral("settings"), changed);
}

void TMainForm::ShowStatusMessage(const QString &text, int timeoutMs)
{
    statusBar()->showMessage(text, timeoutMs);
}

QLabel *TMainForm::StatusLabel(const QString &name)
{
    if (name == QLatin1String("InfoLabel"))
        return InfoLabel;
    if (name == QLatin1String("PositionLabel"))
        return PositionLabel;
    if (name == QLatin1String("ModifiedLabel"))
        return ModifiedLabel;
    if (name == QLatin1String("AttributeLabel"))
        return AttributeLabel;
    // Any other name creates a permanent status-bar label on first request and caches it. The
    // QPointer lets a deleted label be created afresh on the next request.
    QPointer<QLabel> &label = m_statusLabels[name];
    if (!label) {
        label = new QLabel(this);
        label->setObjectName(name);
        statusBar()->addPermanentWidget(label);
    }
    return label;
}

QString TMainForm::ProgramFolder() const
{
    return ::ProgramFolder();
}

QString TMainForm::PhpTemplate() const
{
    // Without user data the built-in default template is returned.
    return m_userData ? m_userData->data().templatePhp.text : kx::DefaultPhpTemplate();
}

QString TMainForm::MakeTempFileName(const QString &extension)
{
    return ::MakeTempFileName(extension);
}

bool TMainForm::ShellOpen(const QString &target)
{
    return ::ShellOpen(target);
}

void TMainForm::ShowPreferences(const QString &page)
{
    OpenPreferences(page);
}

void TMainForm::ShowPreferencesAndWait(const QString &page)
{
    // Waits for the dialog to close and leaves the open documents alone when it applies.
    OpenPreferences(page, true, true);
}

void TMainForm::ShowPanel(const QString &id)
{
    m_chrome->ShowPanel(id);
}

void TMainForm::HidePanel(const QString &id)
{
    m_chrome->HidePanel(id);
}

bool TMainForm::IsPanelVisible(const QString &id) const
{
    return m_chrome->IsPanelVisible(id);
}

void TMainForm::SetPanelCaption(const QString &id, const QString &caption)
{
    // An unknown panel id is ignored here, and PanelContent gives null for it.
    if (TDockPanel *panel = m_chrome->Panel(id))
        panel->SetCaption(caption);
}

QWidget *TMainForm::PanelContent(const QString &id)
{
    TDockPanel *panel = m_chrome->Panel(id);
    return panel ? panel->Content() : nullptr;
}

void TMainForm::ShowToolPage(const QString &id)
{
    m_chrome->ShowToolPage(id);
}

QString TMainForm::ActiveToolPage() const
{
    return m_chrome->ActiveToolPage();
}
