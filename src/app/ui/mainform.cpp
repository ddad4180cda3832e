/*
 * Builds and runs the main window. It reads the settings and user data at creation, restores the
 * placement and subsystems on the first show, opens documents from the command line, a later
 * start's hand-over, drops and the recent list, and saves everything at close. Each start-up and
 * shut-down piece runs through Step, so a throw is logged and named in m_failedSteps instead of
 * stopping the pieces after it. Start-up order rests on three single-shot timers and the flags
 * FAcceptParams, FStartupDone and m_startupOver. Documents are MDI sub-windows; large files load
 * on a pool thread, one at a time, from m_openQueue.
 */
#include "app/ui/mainform.h"

#include "platform/widgets/messagebox.h"
#include "services/appfolders.h"
#include "services/errorlog.h"
#include "services/mainroutines.h"
#include "app/layouts/desktop.h"
#include "app/ui/codeintelsettings.h"
#include "app/ui/kxapplication.h"
#include "platform/safewrite.h"
#include "settings/secretstore.h"
#include "settings/settingsfile.h"
#include "settings/userdata.h"
#include "settings/xmllists.h"
#include "app/ui/documenttabs.h"
#include "app/ui/shellcommands.h"
#include "app/ui/startpage.h"
#include "app/ui/treeroutines.h"
#include "app/ui/webhighlighters.h"
#include "documents/ansicodepage.h"
#include "documents/editmemo.h"
#include "documents/highlighters.h"
#include "documents/newdocument.h"
#include "documents/search/findinfiles.h"
#include "documents/search/searchcenter.h"
#include "documents/colourfile.h"
#include "codeintel/ui/codeintelview.h"
#include "codeintel/ui/explorercommands.h"
#include "codeintel/ui/syntaxcheckpanel.h"
#include "ftp/ftpsites.h"
#include "ftp/ui/ftpcommands.h"
#include "library/tasks/ui/tasklists.h"
#include "platform/commands/commandregistry.h"
#include "platform/singleinstance.h"
#include "platform/widgets/colourdialog.h"
#include "projects/ui/projectscenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStackedWidget>
#include <QPointer>
#include <QProgressDialog>
#include <QStatusBar>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <memory>


namespace {

// A status field that may size itself makes every new text (a caret move)
// lay the whole main window out again, toolbars and all. Its size is fixed
// instead, and grows only when a text needs more room.
void FixStatusField(QLabel *label, int width)
{
    // The fixed width is the larger of the asked width and the width the current text needs; the
    // height follows the text. An empty label asked for 160 ends up 160 wide.
    label->setFixedSize(std::max(width, label->sizeHint().width()), label->sizeHint().height());
}

void SetStatusField(QLabel *label, const QString &text)
{
    label->setText(text);
    // Only a text wider than the field refits it, and then the text's own width wins. The field
    // therefore only grows: a shorter text later leaves it as wide as before.
    if (label->sizeHint().width() > label->width())
        FixStatusField(label, label->width());
}

// The timer is returned stopped; the caller connects its timeout and decides when to start it. The
// parent owns and deletes it.
QTimer *singleShotTimer(QObject *parent, int ms)
{
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    return timer;
}

// Why a path given to open is no file to read; empty for a regular file.
QString WhyNotAFile(const QString &path)
{
    // The order of the tests matters. QFileInfo follows links, so a dangling link must be caught
    // before the plain existence test, which would only say "does not exist".
    const QFileInfo info(path);
    if (info.isFile())
        return {};
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("is a link that leads to no file");
    if (!info.exists())
        return QStringLiteral("does not exist");
    if (info.isDir())
        return QStringLiteral("is a folder");
    // Reached for something that exists but is neither a file nor a folder, such as a pipe, socket
    // or device.
    return QStringLiteral("is not a regular file");
}

// The colour comes back as 0xRRGGBB with the alpha byte dropped. An unknown setting name, or a
// colour value that does not convert, falls back to white (0xFFFFFF).
quint32 SettingRgb(const kx::SettingsData &settings, QStringView name)
{
    const std::optional<kx::SettingId> id = kx::SettingByName(name);
    if (!id)
        return 0xFFFFFF;
    const std::optional<quint32> argb = colourValueToArgb(qint32(settings.color(*id).value));
    return argb ? (*argb & 0xFFFFFFu) : 0xFFFFFFu;
}

// An unknown setting name gives an empty text rather than failing.
QString SettingItemText(const kx::SettingsData &settings, QStringView name)
{
    const std::optional<kx::SettingId> id = kx::SettingByName(name);
    return id ? settings.itemText(*id) : QString();
}

// What the document windows take from the settings.
TDocumentSettings BuildDocumentSettings(const kx::SettingsData &s)
{
    TDocumentSettings d;
    d.codec.autoEncoding = s.checked(u"chk_fileencoding");
    d.codec.codePage = codePageOfSetting(s.text(u"edtCodePages"));
    // Each group of radio settings is read as an if/else chain: the first checked button wins, and
    // the last branch is the default when none is checked. With no encoding button checked, new
    // documents get seAnsi.
    if (s.checked(u"rb_encoding_utf8"))
        d.newDocument.encoding = seUTF8;
    else if (s.checked(u"rb_encoding_utf16le"))
        d.newDocument.encoding = seUTF16LE;
    else if (s.checked(u"rb_encoding_utf16be"))
        d.newDocument.encoding = seUTF16BE;
    else
        d.newDocument.encoding = seAnsi;
    d.newDocument.withBom = s.checked(u"chk_utf_bom");
    // Windows line breaks are the default when neither the Unix nor the Mac button is checked.
    d.newDocument.lineBreakFormat = s.checked(u"rbFileFormatUnix") ? lbfUnix
                                    : s.checked(u"rbFileFormatMac") ? lbfMac
                                                                     : lbfWindows;
    d.showGutter = s.checked(u"chkEditorShowGutter");
    d.rightEdge = s.number(u"edtRightEdgeUpDown");
    d.extraLineSpacing = s.number(u"intEditorExtraLineSpacingUpDown");
    d.maxUndo = s.number(u"intEditorMaxUndoUpDown");
    d.wantTabs = s.checked(u"chkEditorWantTabs");
    // Clamped to at least 1, so a stored 0 or negative width still gives a usable tab.
    d.tabWidth = std::max(1, s.number(u"intEditorTabWidthUpDownSmall"));
    d.tabsToSpaces = s.checked(u"chkEditorTabsToSpaces");
    d.dragDrop = s.checked(u"chkEditorDragDrop");
    d.autoIndent = s.checked(u"chkEditorAutoIndent");
    // With none of the line, none or bookmark-manager buttons checked, a gutter click sets a
    // bookmark.
    d.gutterClick = s.checked(u"rb_gutter_line")               ? TDocumentSettings::TGutterClick::Line
                    : s.checked(u"rb_gutter_none")             ? TDocumentSettings::TGutterClick::None
                    : s.checked(u"rb_gutter_bookmark_manager") ? TDocumentSettings::TGutterClick::BookmarkManager
                                                               : TDocumentSettings::TGutterClick::Bookmark;
    d.bookmarkLineColor = SettingRgb(s, u"colEditorBookmarkPanel");
    d.markResults = s.checked(u"cbMark");
    d.resultLineColor = SettingRgb(s, u"colEditorMarkColorPanel");
    d.highlightBrackets = s.checked(u"chkEditorBracket");
    // No checked style button means brackets get no style at all.
    d.bracketStyle = s.checked(u"rb_bracket_style_normal")           ? TDocumentSettings::TBracketStyle::Normal
                     : s.checked(u"rb_bracket_style_bold")           ? TDocumentSettings::TBracketStyle::Bold
                     : s.checked(u"rb_bracket_style_underline")      ? TDocumentSettings::TBracketStyle::Underline
                     : s.checked(u"rb_bracket_style_bold_underline") ? TDocumentSettings::TBracketStyle::BoldUnderline
                                                                     : TDocumentSettings::TBracketStyle::None;
    d.bracketColor = SettingRgb(s, u"colEditorBracketColor");
    d.bracketUnmatchedColor = SettingRgb(s, u"colEditorBracketColorUnmatchedPanel");
    d.matchIfElse = s.checked(u"chkMatchingIfElse");
    d.autoIndentBrackets = s.checked(u"chkEditorAutoIndentBracket");
    d.autoCloseTags = s.checked(u"chkEditorAutoCloseTags");
    d.autoCloseBrackets = s.checked(u"chkEditorAutoCloseBracket");
    d.autoCloseBraces = s.checked(u"chkAutoCloseBracket1");
    d.autoCloseParentheses = s.checked(u"chkAutoCloseBracket2");
    d.autoCloseSquareBrackets = s.checked(u"chkAutoCloseBracket3");
    d.autoCloseDoubleQuotes = s.checked(u"chkAutoCloseBracket4");
    d.autoCloseSingleQuotes = s.checked(u"chkAutoCloseBracket5");
    d.groupUndo = s.checked(u"chkEditorGroupUndo");
    d.scrollPastEol = s.checked(u"chkEditorEOL");
    d.showSpecialChars = s.checked(u"chkEditorShowSpecialChars");
    d.wordWrap = s.checked(u"chkEditorWordWrap");
    d.background = SettingRgb(s, u"colEditorBackground");
    d.activeLineColor = SettingRgb(s, u"colEditorActiveLineColor");
    d.edgeColor = SettingRgb(s, u"colEditorEdgeColor");
    d.gutterColor = SettingRgb(s, u"colEditorGutter");
    d.intelligentHighlighterColor = SettingRgb(s, u"colEditorIntelligentHighlighter");
    // Both fonts are looked up by name; an unknown name leaves the TDocumentSettings defaults. A
    // stored size of 0 or less becomes 10 points for the editor and 8 for the gutter.
    if (const auto id = kx::SettingByName(u"FontDialog1_Font")) {
        const kx::FontSetting font = s.font(*id);
        d.fontName = font.name;
        d.fontSize = font.size > 0 ? font.size : 10;
    }
    if (const auto id = kx::SettingByName(u"FontDialogGutter_Font")) {
        const kx::FontSetting font = s.font(*id);
        d.gutterFontName = font.name;
        d.gutterFontSize = font.size > 0 ? font.size : 8;
    }
    d.insertCaret = s.number(u"selEditorInsertCaret");
    d.overwriteCaret = s.number(u"selEditorOverwriteCaret");
    d.selectionMode = s.number(u"cbSelectionMode");
    // The names follow the order of the highlighter indices, and each fills fileFilters at the
    // same position.
    const char16_t *filterNames[hiCount] = {u"edt_fileext_php", u"edt_fileext_html", u"edt_fileext_sql",
                                            u"edt_fileext_css", u"edt_fileext_xml", u"edt_fileext_java",
                                            u"edt_fileext_vb", u"edt_fileext_csharp", u"edt_fileext_perl",
                                            u"edt_fileext_js", u"edt_fileext_python", u"edt_fileext_ruby"};
    for (int i = 0; i < hiCount; ++i)
        d.fileFilters[size_t(i)] = s.text(QStringView(filterNames[i]));
    d.intelligentHighlighter = s.checked(u"cb_intelligent_highlighter");
    d.inactiveCodeColour = s.checked(u"cb_intelligent_highlighter_color");
    d.phpVersion = SettingItemText(s, u"cbVersionPHP");
    d.htmlVersion = SettingItemText(s, u"cbVersionHTML");
    d.cssVersion = SettingItemText(s, u"cbVersionCSS");
    // The HTML version is read here as a number: an index of 3 or more counts as XHTML.
    d.xhtml = s.number(u"cbVersionHTML") >= 3;
    d.phpIniPath = s.text(u"editDebugPathIni");
    d.phpErrorMark = s.checked(u"chk_realtimesyntaxcheck_mark");
    d.phpErrorSilent = s.checked(u"chk_realtimesyntaxcheck_silent");
    // The delay is parsed from the chosen item's text; a text that is not a number gives 0.
    d.phpErrorHintDelay = SettingItemText(s, u"cb_realtimesyntaxcheck_timer").toInt();
    d.phpErrorColor = SettingRgb(s, u"colEditorSyntaxErrorColorPanel");
    d.showFullPath = s.checked(u"chkFilesystemShowFile");
    d.detectOutsideChanges = s.checked(u"chk_automatic_detect_document_changes");
    d.autoCorrect.enabled = s.checked(u"chkEditorAutoCorrectEnabled");
    d.autoCorrect.ignoreCase = s.checked(u"chkEditorAutoCorrectIgnoreCase");
    d.autoCorrect.maintainCase = s.checked(u"chkEditorAutoCorrectMaintainCase");
    d.autoCorrect.correctOnMouseDown = s.checked(u"chkEditorAutoCorrectCorrectOnMouseDown");
    return d;
}

} // namespace

// A function-local static, created on first use and shared by every caller. The constructor reads
// the intervals once, so changes must come before the form is built.
TMainForm::Timing &TMainForm::Timings()
{
    static Timing timing;
    return timing;
}

TMainForm::TMainForm(TSingleInstanceGuard *guard, QStringList arguments, QWidget *parent)
    : QMainWindow(parent),
      m_guard(guard),
      m_arguments(std::move(arguments)),
      m_settingsFile(std::make_unique<kx::SettingsFile>())
{
    // The object name is kMainFormClass, the same key main passes to the instance guard and
    // FormCreate passes to SetReceiver.
    setObjectName(kMainFormClass);
    SetCaption(ApplicationTitle());
    setAcceptDrops(true);
    resize(1024, 720);

    // The central widget stacks the start page and the MDI area. UpdateClientArea shows the start
    // page whenever the area holds no sub-window.
    m_client = new QStackedWidget(this);
    OpstartPanel = new TStartPage(m_client);
    m_mdiArea = new TMdiArea(m_client);
    m_mdiArea->setBackground(QColor(144, 153, 174));
    m_client->addWidget(OpstartPanel);
    m_client->addWidget(m_mdiArea);
    setCentralWidget(m_client);
    // The client area is switched first and outside Step, so a throw in the guarded activation
    // work cannot leave the wrong page showing.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *window) {
        UpdateClientArea();
        Step("FormActivate", [this, window] { SubWindowActivated(window); });
    });
    InfoLabel = new QLabel(this);
    PositionLabel = new QLabel(this);
    ModifiedLabel = new QLabel(this);
    AttributeLabel = new QLabel(this);
    // The position and modified fields are sized to their widest usual text at once, so caret
    // moves never make them relayout the window.
    FixStatusField(AttributeLabel, 160);
    FixStatusField(PositionLabel, PositionLabel->fontMetrics().horizontalAdvance(QStringLiteral("      Ln 000000 : Col 0000")));
    FixStatusField(ModifiedLabel, ModifiedLabel->fontMetrics().horizontalAdvance(QStringLiteral(" Modified ")));
    statusBar()->addWidget(InfoLabel, 1);
    statusBar()->addPermanentWidget(PositionLabel);
    statusBar()->addPermanentWidget(ModifiedLabel);
    statusBar()->addPermanentWidget(AttributeLabel);
    // The web highlighters are built on this set and must go before it; the destructor keeps that
    // order.
    m_highlighters = std::make_unique<THighlighterSet>();
    m_webHighlighters = std::make_unique<TWebHighlighters>(*m_highlighters);

    CreateCodeIntelligence();

    // All three timers are created stopped. FormCreate starts tParamReady and TimerOpenParam, and
    // the end of StorageRestorePlacement starts TimerOnUpstart. Each timeout runs its handler
    // inside Step.
    tParamReady = singleShotTimer(this, Timings().paramReadyMs);
    TimerOpenParam = singleShotTimer(this, Timings().openParamMs);
    TimerOnUpstart = singleShotTimer(this, Timings().upstartMs);
    connect(tParamReady, &QTimer::timeout, this, [this] { Step("tParamReadyTimer", [this] { tParamReadyTimer(); }); });
    connect(TimerOpenParam, &QTimer::timeout, this, [this] { Step("TimerOpenParamTimer", [this] { TimerOpenParamTimer(); }); });
    connect(TimerOnUpstart, &QTimer::timeout, this, [this] { Step("TimerOnUpstartTimer", [this] { TimerOnUpstartTimer(); }); });
    // Each time the application becomes active again, every open document is checked for changes
    // made outside.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            Step("ApplicationEvents1Activate", [this] { ApplicationEvents1Activate(); });
    });

    BuildChrome();
    ConnectFtp();
    FormCreate();
}

void TMainForm::ConnectFtp()
{
    // The FTP subsystem registered itself with the other subsystems (the
    // project filter it was given there); the window hands it the password
    // store.
    m_projects = ProjectsCenterOf(this);
    // Without an FTP commands object no password store is made here; MoveLegacyPasswords makes it
    // later if it is still missing.
    m_ftp = FtpCommandsOf(this);
    if (!m_ftp)
        return;
    if (!m_secrets)
        m_secrets = std::make_unique<kx::KeychainSecretStore>();
    m_ftp->SetSecretStore(m_secrets.get());
}

TMainForm::~TMainForm()
{
    // FormDestroy deletes the document windows first, while the code manager, the highlighters and
    // this window are still whole.
    FormDestroy();
    // Whatever uses the highlighters goes first (the documents went with
    // FormDestroy, an open colour dialog goes now), then the web ones, which
    // detach from the set, then the set.
    qDeleteAll(findChildren<QDialog *>(Qt::FindDirectChildrenOnly));
    m_webHighlighters.reset();
    m_highlighters.reset();
}

// The step's name is both the log context and the entry in m_failedSteps, so a failed step is
// listed under the name it was logged with.
void TMainForm::Step(const char *name, const std::function<void()> &step)
{
    if (!RunGuarded(QString::fromLatin1(name), step))
        m_failedSteps.append(QString::fromLatin1(name));
}

void TMainForm::ShowStatusNotice(const QString &text)
{
    // The notice stays for 10 seconds (10000 ms) unless another message replaces it.
    statusBar()->showMessage(text, 10000);
}

// ---------------------------------------------------------------- creation

void TMainForm::FormCreate()
{
    // Started at once; until it fires, paths handed over by later starts wait in m_heldParams.
    Step("tParamReady", [this] { tParamReady->start(); });
    Step("IgnoreException", [this] {
        // From here on errors that escape a handler are logged and shown in
        // the status line; the program goes on.
        QPointer<TMainForm> self(this);
        // The notice is queued to the application object and checks the QPointer when it runs, so
        // a report that arrives after the window is deleted shows nothing.
        auto notice = [self](const QString &text) {
            QMetaObject::invokeMethod(qApp, [self, text] {
                if (self)
                    self->ShowStatusNotice(QStringLiteral("Error: ") + text);
            }, Qt::QueuedConnection);
        };
        SetErrorListener(notice);
        // From here the application's handler only logs; the splash message handler installed in
        // main is replaced.
        if (TKxApplication *app = TKxApplication::Instance())
            app->SetErrorHandler([](const QString &message) { LogError(QString(), message); });
    });
    Step("UserFolder", [this] {
        // The settings are read here, before any user data file, so that a
        // custom user data folder holds for every read and write of the run.
        const kx::SettingsReadResult read = m_settingsFile->load();
        // Kept so that actDetectPrograms later leaves an unreadable settings file as it is instead
        // of replacing it with found paths.
        m_settingsUnreadable = read.failed();
        if (read.failed())
            ReportStartupError(read.error);
        for (const QString &warning : read.warnings)
            LogError(QStringLiteral("settings"), warning);
        // With no usable user data folder the step ends early: m_userData stays null, and later
        // users of it test for that.
        const kx::LoadResult<QString> folder = kx::UserDataFolder(Settings(), kx::AppDataFolder());
        if (folder.failed()) {
            // Shown now, and again at close, when nothing can be kept.
            m_userFolderError = folder.error;
            ReportStartupError(folder.error);
            return;
        }
        m_userFolder = folder.value;
        // Said now: at close it would be too late to keep anything elsewhere.
        QStringList folders{m_userFolder};
        // The application data folder is tested as well, but only when it exists as a folder. The
        // first unwritable folder is reported and the loop stops, so at most one such report
        // appears.
        if (QFileInfo(kx::AppDataFolder()).isDir())
            folders << kx::AppDataFolder();
        for (const QString &place : std::as_const(folders)) {
            const QString why = kx::FolderWriteProblem(place);
            if (why.isEmpty())
                continue;
            m_userFolderUnwritable = true;
            ReportStartupError(
                QStringLiteral("Nothing of this session can be kept: the folder \"%1\" cannot be written (%2).")
                    .arg(QDir::toNativeSeparators(QDir::cleanPath(place)), why));
            break;
        }
        // Built before any document exists, so the first window opens with the user's editor
        // options.
        m_documentSettings = BuildDocumentSettings(Settings());
        SetErrorLogFolder(m_userFolder);
        // The user data files are read and written with the code page from the settings.
        m_userData = std::make_unique<kx::UserDataFiles>(
            m_userFolder, kx::CodePage::fromSetting(Settings().text(u"edtCodePages")));
    });
    Step("fields", [this] {
        // The counter starts at 0 and NewDocument pre-increments it, so the first new document is
        // untitled number 1.
        FCursorMarker = QStringLiteral("[[|]]");
        FUntitledCount = 0;
        FTempFiles.clear();
    });
    // Shows the start page, since no document window exists yet.
    Step("OpstartPanel", [this] { UpdateClientArea(); });
    Step("mTemplatePHP", [this] {
        if (!m_userData)
            return;
        // Only a failed read is reported.
        const auto read = m_userData->load(kx::UserFile::TemplatePhp);
        if (read.failed())
            ReportStartupError(read.error);
    });
    Step("customizer state", [this] {
        const QString error = m_desktop->LoadStoredState();
        if (!error.isEmpty())
            ReportStartupError(error);
    });
    Step("projects", [this] {
        if (m_userFolder.isEmpty())
            return;
        // Reset to -1 before the projects open; the stored index arrives on the first show, in
        // StorageRestorePlacement.
        FLastProjectIndex = -1;
        if (!m_projects)
            return;
        const QString error = m_projects->OpenAtStartup(m_userFolder);
        if (!error.isEmpty())
            ReportStartupError(error);
    });
    Step("command line", [this] {
        // Every start-up path waits until the settings are restored, so it is
        // opened with the user's settings rather than the first-run ones.
        if (m_guard && !m_guard->Unavailable().isEmpty())
            ReportStartupError(m_guard->Unavailable());
        // A guard that cannot listen was reported just above, but the receiver is still set. Paths
        // handed over later go through QueueParamFile, which holds them until tParamReady fires.
        if (m_guard)
            m_guard->SetReceiver(kMainFormClass, [this](const QString &path) { QueueParamFile(path); });
        // Relative arguments are made absolute now, against the current folder: "a.php" given in
        // /home/u becomes /home/u/a.php.
        for (const QString &arg : std::as_const(m_arguments)) {
            const QFileInfo info(arg);
            pFiles.append(info.isRelative() ? info.absoluteFilePath() : arg);
        }
        // Copy kept so that, once the upstart documents have opened, the last command-line file
        // can be brought back to the front.
        m_commandLineFiles = pFiles;
    });
    // TimerOpenParam calls pFilesChange again later; before FStartupDone that call does nothing.
    Step("TimerOpenParam", [this] { TimerOpenParam->start(); });
}

// ---------------------------------------------------------------- first show

void TMainForm::showEvent(QShowEvent *event)
{
    // Later shows, such as after minimising, skip the restore.
    QMainWindow::showEvent(event);
    if (m_firstShowDone)
        return;
    m_firstShowDone = true;
    Step("StorageRestore", [this] { StorageRestore(); });
    // Not wrapped in Step itself, because each of its pieces is its own Step.
    StorageRestorePlacement();
    Step("FormShow", [this] { FormShow(); });
    // Paths given on the command line waited for the restore.
    Step("pFilesChange", [this] { pFilesChange(); });
    // Comes last so it gathers every error found during the restore. After this,
    // ReportStartupError shows each new error at once.
    ShowStartupReport();
}

void TMainForm::ShowStartupReport()
{
    // Only errors added since the last report are shown; m_startupErrorsShown counts those already
    // shown. With 3 errors and 2 shown, only the third appears.
    m_startupReportShown = true;
    const QStringList pending = m_startupErrors.mid(m_startupErrorsShown);
    m_startupErrorsShown = m_startupErrors.size();
    if (pending.isEmpty())
        return;
    // Said once, without stopping the start.
    QMessageBox *box = NewMessageBox(QMessageBox::Warning, pending.join(QStringLiteral("\n\n")), QMessageBox::Ok, this);
    // open() shows the box window-modally without blocking, and the box deletes itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

const kx::SettingsData &TMainForm::Settings() const
{
    return m_settingsFile->values();
}

void TMainForm::ReportStartupError(const QString &text)
{
    if (m_startupErrors.contains(text))
        return;  // a file read twice at start is said once
    LogError(QString(), text);
    m_startupErrors.append(text);
    // A step after the first show (the start-up documents) says it at once.
    if (m_startupReportShown)
        ShowStartupReport();
}

bool TMainForm::ReportAtStartup(const QString &text)
{
    // Once the start is over the caller gets false and must show the error itself; before that,
    // the error joins the start-up report.
    if (m_startupOver)
        return false;
    ReportStartupError(text);
    return true;
}

void TMainForm::StorageRestore()
{
    // The file itself was read at creation; here the window takes its place.
    RestorePlacement();
}

void TMainForm::RestorePlacement()
{
    const kx::WindowPlacement &placement = m_settingsFile->snapshot().placement;
    if (!placement.present)
        return;
    const kx::PlacementRect r = placement.normPos;
    // The stored rectangle holds edges, so width is right minus left and height is bottom minus
    // top: 100,50,1124,770 gives 1024x720 at 100,50.
    const QRect normal(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Applied only when it is valid and overlaps the available desktop, so a window stored on a
    // screen that is gone keeps its default place.
    if (normal.isValid() && screen() && screen()->availableVirtualGeometry().intersects(normal))
        setGeometry(normal);
    // 3 is the value StorePlacement writes for a maximised window; any other value leaves the
    // window state as it is.
    if (placement.showCmd == 3)  // shown maximised
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::StorePlacement()
{
    kx::WindowPlacement &placement = m_settingsFile->snapshot().placement;
    const QRect normal = normalGeometry();
    placement.present = true;
    // Written as 3 for maximised, 2 for minimised and 1 otherwise. The normal geometry is stored
    // in every case, so leaving the maximised state later returns to it.
    placement.showCmd = isMaximized() ? 3 : (isMinimized() ? 2 : 1);
    placement.normPos = {normal.left(), normal.top(), normal.left() + normal.width(),
                         normal.top() + normal.height()};
    if (screen())
        placement.screen = screen()->size();
}

void TMainForm::WriteSettingsAtEnd()
{
    if (!m_settingsStored)
        return;  // a close that was never accepted stores nothing
    // Written only when the values changed. At this point no window remains, so a failure can only
    // be logged.
    const kx::SaveResult saved = m_settingsFile->saveIfChanged();
    if (!saved.ok)
        LogError(QStringLiteral("settings"), saved.error);
}

void TMainForm::StorageRestorePlacement()
{
    // The recent project's row, the file browser (filter, folder, list), the
    // tool-panel tabs and trees, the format boxes and the todo preview set
    // themselves up from the settings in their own subsystems; only the steps
    // the main window owns run here.
    Step("LastProjectIdx", [this] {
        // The project subsystem gets the restored index, so both hold the same value from the
        // start.
        FLastProjectIndex = m_settingsFile->snapshot().lastProjectIndex();
        if (m_projects)
            m_projects->SetLastProjectIndex(FLastProjectIndex);
    });
    Step("SelectLayout", [this] { m_desktop->SelectLayout(QStringLiteral("default")); });
    Step("update check", [this] {
        if (Settings().checked(u"chkAppUpdate"))
            m_shellCommands->StartUpdateCheck(true);
    });
    Step("SetCodePage", [this] { SetCodePageAtStartup(); });
    Step("actSetTheme", [this] { m_desktop->actSetTheme(); });
    Step("menu animation", [this] { m_desktop->ApplyMenuAnimation(); });
    Step("EnsureDataFolders", [this] { EnsureDataFolders(); });
    Step("actRemoveLeftCopies", [this] { m_registry->Trigger(QStringLiteral("actRemoveLeftCopies")); });
    Step("panels and tab layout", [this] { ApplyTabLayout(); });
    Step("LoadUserDataFiles", [this] { LoadUserDataFiles(); });
    Step("actLoadAutoComplete", [this] { actLoadAutoComplete(); });
    Step("AutoCorrect.dat", [this] { actLoadAutoCorrect(); });
    // The shared list sort state starts from its defaults on each run.
    Step("list sort", [] { SharedListSortState() = TListSortState(); });
    Step("actLoadMRU", [this] { LoadRecentTree(); });
    Step("help, database and library panels", [this] {
        // The database list loads only when its panel is visible and a database is set.
        if (IsPanelVisible(QStringLiteral("PanelDB")) && !Settings().text(u"edt_database").isEmpty())
            m_registry->Trigger(QStringLiteral("actLoadDB"));
    });
    Step("lexer versions", [this] {
        m_codeManager->SetPhpVersion(Settings().number(u"cbVersionPHP"));
        m_codeManager->SetCssVersion(Settings().number(u"cbVersionCSS"));
        m_codeManager->SetHtmlVersion(Settings().number(u"cbVersionHTML"));
    });
    Step("actDetectPrograms", [this] {
        // Found paths would count as changes and replace an unreadable
        // settings file that is to be kept.
        if (!m_settingsUnreadable)
            m_registry->Trigger(QStringLiteral("actDetectPrograms"));
    });
    Step("syntax check settings", [this] {
        FLiveSyntaxPhpPath = Settings().text(u"edtLiveSyntaxPHP");
        // The live syntax PHP path is taken before the code manager receives the rest of the
        // settings.
        m_codeManager->ApplySettings(BuildCodeManagerSettings(Settings()));
    });
    // What the subsystems keep of the settings follows the restored ones.
    Step("settings watchers", [this] { NotifySettingsWatchers(); });
    Step("actLoadSyntax", [this] {
        // Missing colour files are written from the defaults, then all are read.
        if (m_userFolder.isEmpty())
            return;
        // Each colour file that fails gives one error; the loop handles every error and goes on.
        for (const QString &error : m_highlighters->loadColourFiles(m_userFolder)) {
            // In a folder said to be unwritable, each missing file would fail again.
            if (m_userFolderUnwritable)
                LogError(QStringLiteral("colour files"), error);
            else
                ReportStartupError(error);
        }
    });
    // Starting the upstart timer here makes the upstart documents open only after the whole
    // restore. FStartupDone must be set before showEvent calls pFilesChange, or the command-line
    // files would wait for TimerOpenParam.
    Step("TimerOnUpstart", [this] { TimerOnUpstart->start(); });
    Step("FStartupDone", [this] { FStartupDone = true; });
}

void TMainForm::FormShow()
{
    Step("SelectLayout", [this] { m_desktop->SelectLayout(QStringLiteral("default")); });
    Step("ApplyHighlighterOptions", [this] { ApplyHighlighterOptions(); });
}

void TMainForm::ApplyHighlighterOptions()
{
    const kx::SettingsData &s = Settings();
    m_webHighlighters->SetInactiveCode(s.checked(u"cb_intelligent_highlighter_color"),
                                       QColor::fromRgb(SettingRgb(s, u"colEditorIntelligentHighlighter")),
                                       QColor::fromRgb(SettingRgb(s, u"colEditorBackground")));
    const int php = s.number(u"cbVersionPHP");
    const int css = s.number(u"cbVersionCSS");
    const int html = s.number(u"cbVersionHTML");
    // The same version numbers go to the web highlighters and the code manager, so colouring and
    // parsing use the same language versions.
    m_webHighlighters->SetVersions(php, css, html);
    m_codeManager->SetPhpVersion(php);
    m_codeManager->SetCssVersion(css);
    m_codeManager->SetHtmlVersion(html);
    TWebLexSyntaxCheckSettings &check = m_codeManager->SyntaxCheck;
    check.BugItemsPrefix1 = s.text(u"edt_bug_php_prefix");
    check.BugItemsPrefix2 = s.text(u"edt_bug_html_prefix");
    check.TodoItemsPrefix1 = s.text(u"edt_todo_php_prefix");
    check.TodoItemsPrefix2 = s.text(u"edt_todo_html_prefix");
    m_webHighlighters->SetPhpTags(s.checked(u"cb_tag_php1"), s.checked(u"cb_tag_php2"));
}

void TMainForm::TimerOnUpstartTimer()
{
    actSetUpstartExecute();
    // The documents opened here go behind the file the user asked for (the
    // one double-clicked in a file manager): that one stays in front.
    for (auto path = m_commandLineFiles.crbegin(); path != m_commandLineFiles.crend(); ++path) {
        // Scanned from the last command-line path backwards, and the first open match wins: with
        // a.php and b.php given and both open, b.php is activated.
        if (TMainChildForm *form = FindDocument(TDocumentLocation::local(*path))) {
            ActivateDocument(form);
            break;
        }
    }
    // From now on ReportAtStartup refuses, and callers show their errors themselves.
    m_startupOver = true;
}

void TMainForm::actSetUpstartExecute()
{
    // The last project first; its folder is not tested here.
    if (m_projects)
        Step("load last project", [this] {
            m_projects->LoadLastProject(Settings().checked(u"chk_programstart_loadproject"));
        });
    // Remote locations are allowed, so an ftp entry in a list starts its download.
    auto openList = [this](const QStringList &paths) {
        for (const QString &path : paths)
            OpenDocument(path, QFileInfo(path).suffix(), true);
    };
    // Copied before anything opens, because OpenDocument moves each opened file to the front of
    // this same list.
    const QStringList recent = m_userData ? m_userData->data().mru : QStringList();
    if (Settings().checked(u"rd_programstart_openedfiles")) {
        // Without user data there is nothing to reopen, and no new document is made either.
        if (!m_userData)
            return;
        const kx::LoadResult<bool> read = m_userData->load(kx::UserFile::LastOpenedFiles);
        // Only a successful read opens the list; a failure is reported, and otherwise nothing
        // opens.
        if (read.ok())
            openList(m_userData->data().lastOpenedFiles);
        else if (read.failed())
            ReportStartupError(read.error);
        return;
    }
    if (Settings().checked(u"rd_programstart_lastfile")) {
        // Only the newest recent entry opens.
        if (!recent.isEmpty())
            openList({recent.first()});
        return;
    }
    if (Settings().checked(u"rd_programstart_allfiles")) {
        openList(recent);
        return;
    }
    // A new document of the chosen kind; "Multi" starts as a PHP document.
    // With none of them (the start page) nothing opens.
    const bool intelligent = Settings().checked(u"cb_intelligent_highlighter");
    // With the intelligent highlighter on, the PHP and HTML choices use the Multi highlighter.
    const TSyntaxItem php = intelligent ? TSyntaxItem::Multi : TSyntaxItem::PHP;
    const struct
    {
        const char16_t *setting;
        TSyntaxItem item;
        TNewDocumentText text;
    } choices[] = {
        {u"rd_programstart_php", php, TNewDocumentText::Php},
        {u"rd_programstart_html", intelligent ? TSyntaxItem::Multi : TSyntaxItem::HTML, TNewDocumentText::Html},
        {u"rd_programstart_css", TSyntaxItem::CSS, TNewDocumentText::Empty},
        {u"rd_programstart_xml", TSyntaxItem::XML, TNewDocumentText::Empty},
        {u"rd_programstart_js", TSyntaxItem::JS, TNewDocumentText::Empty},
        {u"rd_programstart_vb", TSyntaxItem::VB, TNewDocumentText::Empty},
        {u"rd_programstart_sql", TSyntaxItem::SQL, TNewDocumentText::Empty},
        {u"rd_programstart_perl", TSyntaxItem::Perl, TNewDocumentText::Empty},
        {u"rd_programstart_java", TSyntaxItem::Java, TNewDocumentText::Empty},
        {u"rd_programstart_csharp", TSyntaxItem::CSharp, TNewDocumentText::Empty},
        {u"rd_programstart_python", TSyntaxItem::Python, TNewDocumentText::Empty},
        {u"rd_programstart_ruby", TSyntaxItem::Ruby, TNewDocumentText::Empty},
        {u"rd_programstart_multi", php, TNewDocumentText::Php},
        {u"rd_programstart_none", TSyntaxItem::None, TNewDocumentText::Empty},
    };
    // The first checked choice wins; with none checked, nothing opens.
    for (const auto &choice : choices) {
        if (Settings().checked(QStringView(choice.setting))) {
            NewDocumentOfKind(choice.item, choice.text);
            return;
        }
    }
}

TMainChildForm *TMainForm::NewDocumentOfKind(TSyntaxItem item, TNewDocumentText text)
{
    // The untitled name is taken before the template is written, because the HTML template uses
    // it.
    TMainChildForm *form = NewDocument();
    const QString name = form->FileName();

    if (form->SyntaxItem() != item)
        form->SetSyntax(item);
    TEditMemo *editor = form->EditMemo();
    if (text == TNewDocumentText::Php) {
        // Without user data the built-in PHP template is used.
        const QString templ = m_userData ? m_userData->data().templatePhp.text : kx::DefaultPhpTemplate();
        // The author fields and the current time fill the template; filled.caretIndex is where the
        // caret is put afterwards.
        const TFilledTemplate filled = FillPhpTemplate(
            templ, {Settings().text(u"edtAuthorName"), Settings().text(u"edtAuthorEmail"),
                    Settings().text(u"edtAuthorCompany")},
            QDateTime::currentDateTime());
        editor->setText(filled.text);
        editor->setCaretIndex(filled.caretIndex);
    } else if (text == TNewDocumentText::Html) {
        // The charset written into the page follows the new document's encoding and the configured
        // code page.
        editor->setText(HtmlTemplateText(Settings().number(u"cbVersionHTML"), Settings().text(u"edtAuthorName"), name,
                                         HtmlCharsetOf(form->Encoding(), m_documentSettings.codec.codePage)));
        form->SetDefaultExt(QStringLiteral("html"));
        editor->setCaretXY({1, kHtmlTemplateCaretLine});
    }
    // The template is where the document starts, not an edit to undo.
    editor->clearUndo();
    editor->setModified(false);
    // The new-document defaults are applied after the template text and the cleared undo.
    form->ApplyNewDocumentDefaults();
    editor->ensureCaretVisible();
    form->UpdateEditorStatus();
    return form;
}

void TMainForm::ApplicationEvents1Activate()
{
    // Each document is checked on its own; a check that throws is recorded and the remaining
    // documents are still checked.
    if (!m_documentSettings.detectOutsideChanges)
        return;
    for (TMainChildForm *form : DocumentWindows()) {
        if (!RunGuarded(QStringLiteral("CheckFileChanged"), [form] { form->CheckFileChanged(); }))
            m_failedSteps.append(QStringLiteral("CheckFileChanged"));
    }
}

// ---------------------------------------------------------------- hand-over

void TMainForm::QueueParamFile(const QString &path)
{
    if (!FAcceptParams) {
        // Held, not dropped: a later start that handed a path over early
        // must not end believing it was delivered when nothing opens.
        m_heldParams.append(path);
        return;
    }
    pFiles.append(path);
    pFilesChange();
}

void TMainForm::pFilesChange()
{
    // Before the restore is done the paths stay in pFiles; the first show or TimerOpenParam opens
    // them later.
    if (!FStartupDone || pFiles.isEmpty())
        return;
    // The list is taken and emptied in one step, so a path handed over while these open goes into
    // a fresh pFiles and is not opened twice.
    const QStringList lines = std::exchange(pFiles, {});
    QStringList skipped;
    QStringList files;
    for (const QString &line : lines) {
        // Only regular files are read: a pipe or a device would block the
        // program or never end.
        const QString why = WhyNotAFile(line);
        // A skipped entry reads as the path followed by its reason, such as "/tmp/x is a folder".
        if (why.isEmpty())
            files << line;
        else
            skipped << QStringLiteral("%1 %2").arg(line, why);
    }
    OpenDocumentsInBackground(files);
    if (!skipped.isEmpty())
        ShowStatusNotice(QStringLiteral("Not opened: ") + skipped.join(QStringLiteral("; ")));
    // Alerting and maximising draw the user to files handed over from another start.
    QApplication::alert(this);
    showMaximized();
}

void TMainForm::tParamReadyTimer()
{
    // Held paths still go through pFilesChange, which waits for FStartupDone.
    FAcceptParams = true;
    if (m_heldParams.isEmpty())
        return;
    pFiles.append(std::exchange(m_heldParams, {}));
    pFilesChange();
}

void TMainForm::TimerOpenParamTimer()
{
    // Opens paths that arrived before FStartupDone was set and found no later caller.
    pFilesChange();
}

bool TMainForm::OpenDocument(const QString &path, const QString &extension, bool allowRemote)
{
    // The kind of location is read from the "ftp://[" form only: every local
    // path on this system begins with "/".
    Q_UNUSED(extension);  // the whole file name is matched against the patterns
    // Remote locations go through FTP; local ones are read here.
    const TDocumentLocation location = TDocumentLocation::fromText(path);
    TMainChildForm *form = nullptr;
    if (location.isRemote()) {
        if (!allowRemote) {
            // The caller has just put a downloaded document into the active window.
            form = ActiveChild();
            if (!form || !form->IsRemote())
                return false;
        } else {
            // A document that is already open is only activated and checked again; the signal is
            // still sent, as for a new open.
            if (FindOpenDocument(location)) {
                emit documentOpenRequested(path, allowRemote);
                return true;
            }
            // The download runs behind its own window; the document opens
            // (through this function, without allowRemote) once it arrived.
            if (m_ftp)
                m_ftp->OpenFtpUrl(path);
            // False here means the document has not opened yet, not that the open failed.
            return false;
        }
    } else {
        // A local path that is not a regular file gives false without any message.
        if (!QFileInfo(path).isFile())
            return false;
        if (FindOpenDocument(location)) {
            emit documentOpenRequested(path, allowRemote);
            return true;
        }
        const TIoResult<TTextDocument> loaded =
            TTextDocument::loadForEditor(location.path(), m_documentSettings.codec, m_documentSettings.newDocument);
        // A NotFound result stays silent; any other failure shows the loader's message.
        if (!loaded.ok()) {
            // Never an empty window bound to a file it could not read: a
            // later Save would write over that file.
            if (loaded.status != TIoStatus::NotFound)
                TMainChildForm::Dialogs().error(this, loaded.error);
            return false;
        }
        form = CreateEditorChild(loaded.value);
    }
    // Both a downloaded remote document and a freshly read local file end here.
    SetupDocument(form);
    emit documentOpenRequested(path, allowRemote);
    return true;
}

void TMainForm::OpenDocumentsInBackground(const QStringList &paths)
{
    // Appended, so a second batch opens after the first.
    m_openQueue += paths;
    OpenNextQueued();
}

void TMainForm::OpenNextQueued()
{
    // One load at a time, so the documents open in the order asked.
    while (!m_loadInFlight && !m_openQueue.isEmpty()) {
        const QString path = m_openQueue.takeFirst();
        const QFileInfo info(path);
        // Only an existing file of at least kBackgroundLoadBytes that is not already open loads on
        // a thread; everything else opens at once. A started load sets m_loadInFlight, which ends
        // this loop; the load's completion calls this again.
        if (info.isFile() && info.size() >= kBackgroundLoadBytes && !FindDocument(TDocumentLocation::local(path)))
            StartBackgroundLoad(path);
        else
            OpenDocument(path, info.suffix(), false);
    }
}

namespace {

// Shared by the loading thread and the window; the thread only writes the
// counters and reads the flag.
struct TBackgroundLoad {
    // Set by the progress dialog's Cancel; the loader's progress callback reads it.
    std::atomic<bool> cancel{false};
    // Progress counters as the loader reports them; written on the loading thread and read by the
    // poll timer.
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
};

} // namespace

void TMainForm::StartBackgroundLoad(const QString &path)
{
    // Set before the thread starts, so OpenNextQueued waits. The completion clears it whatever the
    // outcome, as long as the window still exists.
    m_loadInFlight = true;
    auto state = std::make_shared<TBackgroundLoad>();
    // Held as a QPointer because the dialog, a child of the window, may be deleted before the load
    // ends.
    QPointer<QProgressDialog> progress = new QProgressDialog(
        QStringLiteral("Opening %1...").arg(QFileInfo(path).fileName()), QStringLiteral("Cancel"), 0, 1000, this);
    progress->setWindowTitle(ApplicationTitle());
    progress->setWindowModality(Qt::WindowModal);
    // Neither auto close nor auto reset, so the dialog stays until the completion deletes it.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // Shown only for a load that takes longer than this.
    progress->setMinimumDuration(1000);
    connect(progress, &QProgressDialog::canceled, this, [state] { state->cancel = true; });
    auto *poll = new QTimer(progress);
    connect(poll, &QTimer::timeout, progress, [progress, state] {
        // The bar runs from 0 to 1000, so done is scaled by total: 5 MB of 20 MB read shows 250.
        if (const qint64 total = state->total; total > 0)
            progress->setValue(int(state->done * 1000 / total));
    });
    poll->start(100);

    // Copied by value into the task, so the thread never reads the window's members.
    const TCodecOptions codec = m_documentSettings.codec;
    const TNewDocumentDefaults defaults = m_documentSettings.newDocument;
    QPointer<TMainForm> self(this);
    QThreadPool::globalInstance()->start([self, path, codec, defaults, state, progress] {
        auto loaded = std::make_shared<TIoResult<TTextDocument>>(
            TTextDocument::loadForEditor(path, codec, defaults, [state](qint64 done, qint64 total) {
                state->done = done;
                state->total = total;
                // Returning false asks the loader to stop; a load stopped this way comes back with
                // status Cancelled.
                return !state->cancel;
            }));
        // The result goes back to the GUI thread through the application object's queue. self is
        // tested there because the window may be gone.
        QMetaObject::invokeMethod(qApp, [self, path, loaded, progress] {
            if (progress)
                progress->deleteLater();
            if (!self)
                return;
            self->m_loadInFlight = false;
            // The whole completion runs as one Step, so a throw still lets OpenNextQueued go on
            // with the rest of the queue.
            self->Step("OpenDocument", [&] {
                const TDocumentLocation location = TDocumentLocation::local(path);
                if (loaded->status == TIoStatus::Cancelled) {
                    self->ShowStatusNotice(QStringLiteral("Not opened: %1 (cancelled)").arg(path));
                } else if (!loaded->ok()) {
                    if (loaded->status != TIoStatus::NotFound)
                        TMainChildForm::Dialogs().error(self, loaded->error);
                } else if (self->FindOpenDocument(location)) {
                    // The same file may have been opened by another route while it loaded; that
                    // window is activated and no second one is made.
                    emit self->documentOpenRequested(path, false);
                } else {
                    self->SetupDocument(self->CreateEditorChild(loaded->value));
                    emit self->documentOpenRequested(path, false);
                }
            });
            self->OpenNextQueued();
        }, Qt::QueuedConnection);
    });
}

void TMainForm::SetupDocument(TMainChildForm *form)
{
    // A new window has its highlighter already; a renamed one may need another.
    const TSyntaxItem syntax = SyntaxOfFile(form->DocumentDisplayName());
    if (form->SyntaxItem() != syntax)
        form->SetSyntax(syntax);
    // Cleared before actUpdate and again after it, so the document starts unmodified whatever
    // actUpdate did.
    form->EditMemo()->setModified(false);
    // Remote documents enter the recent list by URL, local ones by file name.
    AddRecentFile(form->IsRemote() ? form->RemoteDocumentUrl() : form->FileName());
    form->actUpdate();
    form->EditMemo()->setModified(false);
    form->EditMemo()->moveCaretToStart();
    form->UpdateEditorStatus();
    const QString name = form->FileName();
    // Registered with the code manager and the code view, then marked linked, so the document's
    // edits and its close reach the model.
    m_codeManager->AddFile(name, CodeEditorOf(form));
    m_codeView->DocumentActivated(form);
    form->SetCodeManagerLinked(true);
    form->EditMemo()->showTextNow();
}

TMainChildForm *TMainForm::CreateEditorChild(const TTextDocument &document)
{
    auto *form = new TMainChildForm(*this);
    // The highlighter before the text, so a large file is styled once.
    form->SetDocumentFileName(document.location());
    // Untitled documents keep their default highlighter here; NewDocument sets theirs afterwards.
    if (!document.location().isUntitled())
        form->SetSyntax(SyntaxOfFile(form->DocumentDisplayName()));
    form->LoadDocument(document);
    QMdiSubWindow *window = m_mdiArea->addSubWindow(form);
    // The sub-window deletes itself when closed, which fires the destroyed handler below.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The window's own system menu would claim Ctrl+W (and Ctrl+F4) beside
    // File > Close, and Qt runs neither of two actions on one key.
    if (QMenu *systemMenu = window->systemMenu())
        for (QAction *action : systemMenu->actions())
            action->setShortcuts({});
    m_tabs->AddWindow(window, form);
    window->setWindowTitle(form->windowTitle());
    // The tab's caption and hint follow the document in TDocumentTabs.
    connect(form, &TMainChildForm::captionChanged, this, [this, form] {
        if (ActiveChild() == form)
            ShowCaption(form);
    });
    connect(window, &QObject::destroyed, this, [this] {
        // Once the area has let go of the window: the start page after the last one.
        QMetaObject::invokeMethod(this, [this] {
            // Queued so that the area's list no longer holds the window. With none left, a null
            // activation clears the caption, the status fields and the watchers.
            UpdateClientArea();
            if (m_mdiArea->subWindowList().isEmpty())
                SubWindowActivated(nullptr);
        }, Qt::QueuedConnection);
    });
    window->showMaximized();
    m_mdiArea->setActiveSubWindow(window);
    UpdateClientArea();
    // Also while the main window is not active yet (a start with a file):
    // the caption names the new document, and typing goes to its editor
    // as soon as the window is activated.
    ShowCaption(form);
    form->EditMemo()->setFocus();
    return form;
}

TMainChildForm *TMainForm::AttachRemoteDocument(const QByteArray &data, const QString &host, TMainChildForm *window,
                                                const QString &siteName, bool passive, int port,
                                                const QString &remotePath, const QString &password,
                                                const QString &user)
{
    // With a window given, it is bound to the remote location and keeps its text. Otherwise a new
    // window is made from the downloaded bytes, and a decode error ends with null.
    const TDocumentLocation location = TDocumentLocation::remote(siteName, remotePath);
    const bool existing = window != nullptr;
    if (!existing) {
        const TIoResult<TTextDocument> loaded =
            TTextDocument::fromBytes(data, location, m_documentSettings.codec, m_documentSettings.newDocument);
        if (!loaded.ok()) {
            TMainChildForm::Dialogs().error(this, loaded.error);
            return nullptr;
        }
        window = CreateEditorChild(loaded.value);
    } else {
        window->SetDocumentFileName(location);
    }
    window->SetRemoteSite(host, user, password, port, passive);
    if (existing)
        AddRecentFile(window->RemoteDocumentUrl());
    return window;
}

TSyntaxItem TMainForm::SyntaxOfFile(const QString &fileName) const
{
    // The whole display name is matched against the configured file patterns.
    const THighlighterIndex index = highlighterIndexOfFile(fileName, m_documentSettings.fileFilters);
    return syntaxItemOfIndex(index, m_documentSettings.intelligentHighlighter);
}

TMainChildForm *TMainForm::NewDocument()
{
    TTextDocument document(m_documentSettings.newDocument);
    // Numbers only go up within a run: closing Untitled1 does not free the number 1.
    document.setLocation(TDocumentLocation::untitled(++FUntitledCount));
    TMainChildForm *form = CreateEditorChild(document);
    form->actUpdate();
    form->EditMemo()->setModified(false);
    // Set after actUpdate, so the chosen highlighter is the one the document keeps.
    form->SetSyntax(Settings().checked(u"cb_intelligent_highlighter") ? TSyntaxItem::Multi : TSyntaxItem::PHP);
    // Every new document is parsed like an opened one, whoever made it.
    const QString name = form->FileName();
    m_codeManager->AddFile(name, CodeEditorOf(form));
    m_codeView->DocumentActivated(form);
    form->SetCodeManagerLinked(true);
    // The inline todo and bug captions follow the new document (a no-op
    // when the task lists are not part of the build).
    m_registry->Trigger(QStringLiteral("actTodoBugLoad"));
    return form;
}

TMainChildForm *TMainForm::ActiveChild() const
{
    // Tries the active sub-window, then the current one, then the last one in activation history.
    QMdiSubWindow *window = m_mdiArea->activeSubWindow();
    if (!window)
        window = m_mdiArea->currentSubWindow();
    if (!window) {
        // The area activates nothing while its window is inactive: the
        // window made active last (the newest one) is the active document.
        const QList<QMdiSubWindow *> history = m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        if (!history.isEmpty())
            window = history.last();
    }
    return window ? qobject_cast<TMainChildForm *>(window->widget()) : nullptr;
}

QList<TMainChildForm *> TMainForm::DocumentWindows() const
{
    QList<TMainChildForm *> forms;
    // Activation history puts the most recently active window last, so the reversed list starts
    // with the active document.
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (auto *form = qobject_cast<TMainChildForm *>((*it)->widget()))
            forms << form;
    }
    return forms;
}

TMainChildForm *TMainForm::FindDocument(const TDocumentLocation &location) const
{
    for (TMainChildForm *form : DocumentWindows()) {
        if (form->Location() == location)
            return form;
    }
    return nullptr;
}

bool TMainForm::FindOpenDocument(const TDocumentLocation &location)
{
    TMainChildForm *form = FindDocument(location);
    if (form) {
        ActivateDocument(form);
        // Opened again: the file may have changed since, as on activation.
        if (!RunGuarded(QStringLiteral("CheckFileChanged"), [form] { form->CheckFileChanged(); }))
            m_failedSteps.append(QStringLiteral("CheckFileChanged"));
    }
    // The pointer converts to bool: true when a matching document was found and brought forward.
    return form;
}

void TMainForm::ActivateDocument(TMainChildForm *form)
{
    // A form that is not in the area is left as it is.
    for (QMdiSubWindow *window : m_mdiArea->subWindowList()) {
        if (window->widget() == form) {
            m_mdiArea->setActiveSubWindow(window);
            form->EditMemo()->setFocus();
            return;
        }
    }
}

bool TMainForm::IsDocumentOpen(const TDocumentLocation &location, const TMainChildForm *except) const
{
    for (TMainChildForm *candidate : DocumentWindows()) {
        // except lets a document look for another window on the same location without matching
        // itself.
        if (candidate != except && candidate->Location() == location)
            return true;
    }
    return false;
}

void TMainForm::SubWindowActivated(QMdiSubWindow *window)
{
    auto *form = window ? qobject_cast<TMainChildForm *>(window->widget()) : nullptr;
    // The former document is told it lost activation only when another document, or none, takes
    // its place.
    if (m_activatedForm && m_activatedForm != form)
        m_activatedForm->FormDeactivate();
    m_activatedForm = form;
    if (!form) {
        // A null activation while windows remain, as when the main window loses focus, changes
        // nothing. Only the loss of the last window clears the caption, status fields and
        // watchers.
        if (m_mdiArea->subWindowList().isEmpty()) {
            SetCaption(ApplicationTitle());
            InfoLabel->clear();
            PositionLabel->clear();
            ModifiedLabel->clear();
            AttributeLabel->clear();
            m_codeView->SetErrorLabel(QString(), QString());
            NotifyDocumentWatchers(nullptr);
        }
        return;
    }
    form->FormActivate();
    ShowCaption(form);
    NotifyDocumentWatchers(form);
}

void TMainForm::ShowCaption(TMainChildForm *form)
{
    // For a document captioned index.php the title reads "<application title> - [index.php]".
    SetCaption(ApplicationTitle() + QStringLiteral(" - [") + form->Caption() + QLatin1Char(']'));
}

void TMainForm::SetCaption(const QString &caption)
{
    m_caption = caption;
    setWindowTitle(caption);
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Any title change made elsewhere is undone by setting m_caption again; the inequality test
    // stops the loop after one round.
    if (event->type() == QEvent::WindowTitleChange && !m_caption.isEmpty() && windowTitle() != m_caption)
        setWindowTitle(m_caption);
}

void TMainForm::ShowDocumentStatus(TMainChildForm *form, const TDocumentStatus &status)
{
    TMainChildForm *active = ActiveChild();
    // Status from a background document is ignored; with no active document, any form's status is
    // shown.
    if (active && active != form)
        return;
    ApplyDocumentStatusToCommands(status);
    InfoLabel->setText(status.folder);
    SetStatusField(PositionLabel, status.position);
    SetStatusField(ModifiedLabel, status.modified ? QStringLiteral(" Modified ") : QString());
    SetStatusField(AttributeLabel, status.attribute);
}

QString TMainForm::InfoText() const { return InfoLabel->text(); }
QString TMainForm::PositionText() const { return PositionLabel->text(); }
QString TMainForm::ModifiedText() const { return ModifiedLabel->text(); }
QString TMainForm::AttributeText() const { return AttributeLabel->text(); }

void TMainForm::AddRecentFile(const QString &path)
{
    if (!m_userData || path.isEmpty())
        return;
    QStringList &mru = m_userData->data().mru;
    // The path moves to the front with no duplicates, and the list is cut to kMaxRecentFiles by
    // dropping the oldest entries.
    mru.removeAll(path);
    mru.prepend(path);
    while (mru.size() > kx::kMaxRecentFiles)
        mru.removeLast();
}

void TMainForm::DocumentActivated(TMainChildForm *form)
{
    m_codeView->DocumentActivated(form);
}

void TMainForm::DocumentEdited(TMainChildForm *form)
{
    m_codeManager->EditorChanged(CodeEditorOf(form));
}

void TMainForm::DocumentRenamed(TMainChildForm *form, const QString &newName)
{
    m_codeManager->RenameFile(newName, CodeEditorOf(form));
    if (form == ActiveChild())
        NotifyDocumentWatchers(form);
}

void TMainForm::DocumentClosing(TMainChildForm *form)
{
    // The editor leaves the code manager on every close; its file also leaves the model only when
    // it lies outside the project folders.
    m_codeManager->RemoveEditor(CodeEditorOf(form));
    // Project files stay in the model when their document closes.
    if (!LocalPathLiesUnder(form->Location(), ProjectFolders()))
        m_codeManager->RemoveFile(form->FileName());
}

void TMainForm::ShowSyntaxErrorLabel(const QString &caption, const QString &hint)
{
    m_codeView->SetErrorLabel(caption, hint);
}

bool TMainForm::IsCompletionVisible() const { return m_codeManager->IsCompletionVisible(); }

void TMainForm::CreateCodeIntelligence()
{
    // A child of the form, so it goes with the window; the view in turn is a child of the manager.
    m_codeManager = new TWebLexCodeManager(this);
    m_codeManager->setObjectName(QStringLiteral("WebLexCodeManager"));
    m_codeManager->CatalogueFile = ProgramFolder() + QLatin1String(PhpCatalogueFileName);
    m_codeView = new TCodeIntelligenceView(*m_codeManager, m_codeManager);
    m_codeView->ActiveDocument = [this] { return ActiveChild(); };
    m_codeView->Documents = [this] { return DocumentWindows(); };
    m_codeView->ProjectLabelText = [] { return QStringLiteral("No project loaded"); };
    // Its panel, commands and status labels come with RegisterSubsystems.
}

bool TMainForm::SaveRemoteDocument(TMainChildForm *form)
{
    // The upload runs behind its own window: the document stays modified
    // now, and its mark is cleared once the server holds the new text.
    if (!m_ftp || !m_ftp->SaveToRemote(form)) {
        TMainChildForm::Dialogs().error(form, QStringLiteral("The file %1 could not be saved.\r\n\r\n"
                                                             "The FTP connection is not available.")
                                                  .arg(form->DocumentDisplayName()));
    }
    // False even when the upload starts, since the save has not finished when this returns.
    return false;
}

void TMainForm::ConfigureHighlighters()
{
    OpenPreferences(QStringLiteral("syntax highlighters"));
}

void TMainForm::OpenDroppedFile(const QString &path)
{
    // Queued: the drop is still being delivered to the editor.
    QMetaObject::invokeMethod(this, [this, path] {
        Step("OpenDroppedFile", [this, path] { OpenDocument(path, QFileInfo(path).suffix(), false); });
    }, Qt::QueuedConnection);
}

kx::SettingsData &TMainForm::EditSettings()
{
    // Writable access to the same values that Settings reads.
    return m_settingsFile->values();
}

void TMainForm::actSetChanges()
{
    ApplyHighlighterOptions();
    ApplyDocumentSettings();
    ApplyTabLayout();
    NotifySettingsWatchers();
}

void TMainForm::LoadDocumentSettings()
{
    m_documentSettings = BuildDocumentSettings(Settings());
    // A rebuild would lose the lists read from files, so the form's own copies are put back.
    m_documentSettings.indentText = m_indentText;
    m_documentSettings.autoCorrectItems = m_autoCorrectItems;
    m_documentSettings.codeTemplates = m_codeTemplates;
}

void TMainForm::ApplyDocumentSettings()
{
    LoadDocumentSettings();
    m_codeManager->ApplySettings(BuildCodeManagerSettings(Settings()));
    // Each open document applies the new settings, in creation order.
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *window : windows) {
        if (auto *form = qobject_cast<TMainChildForm *>(window->widget()))
            form->actUpdate();
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that carry URLs are accepted; a non-local URL is ignored on drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent *event)
{
    for (const QUrl &url : event->mimeData()->urls()) {
        // Opened at once, outside the background queue; OpenDocument itself refuses a path that is
        // not a regular file.
        if (url.isLocalFile())
            OpenDocument(url.toLocalFile(), QFileInfo(url.toLocalFile()).suffix(), false);
    }
    event->acceptProposedAction();
}

void TMainForm::UpdateClientArea()
{
    m_client->setCurrentWidget(m_mdiArea->subWindowList().isEmpty() ? static_cast<QWidget *>(OpstartPanel)
                                                                     : m_mdiArea);
}

// ---------------------------------------------------------------- user data

void TMainForm::EnsureDataFolders()
{
    // Notes from creating the folders are only logged, never shown.
    for (const QString &note : kx::EnsureDataFolders(ProgramFolder(), m_userFolder))
        LogError(QStringLiteral("data folders"), note);
}

void TMainForm::LoadUserDataFiles()
{
    if (!m_userData)
        return;
    for (const QString &error : m_userData->loadFirstShowFiles())
        ReportStartupError(error);
    // The colour dialog's custom colours are the list in "colors.txt": read
    // again before the dialog opens and written as soon as the dialog changed
    // them, so the file and the dialog never disagree.
    QPointer<TMainForm> self(this);
    // Both the reader and the writer hold a QPointer, so a colour dialog used after the window is
    // gone gets no custom colours and writes nothing.
    CustomColourStore() = {
        [self] {
            if (!self || !self->m_userData)
                return kx::NoCustomColors();
            const kx::LoadResult<bool> read = self->m_userData->load(kx::UserFile::Colors);
            if (read.failed())
                LogError(QStringLiteral("colors.txt"), read.error);
            return self->m_userData->data().colors;
        },
        [self](const TCustomColourList &colours) {
            if (!self || !self->m_userData)
                return;
            self->m_userData->data().colors = colours;
            self->m_userData->markChanged(kx::UserFile::Colors);
            // Saved at once rather than at close; a failed write is logged and shown in the status
            // line.
            const kx::SaveResult written = self->m_userData->save(kx::UserFile::Colors);
            if (!written.ok) {
                LogError(QStringLiteral("colors.txt"), written.error);
                self->ShowStatusNotice(written.error);
            }
        },
    };
    // The search history is the search commands' from here on.
    if (auto *search = findChild<TSearchCenter *>()) {
        // The search center takes the list; a change only marks the file, which is written at
        // close.
        search->SetSearchHistory(m_userData->data().searchHistory);
        connect(search, &TSearchCenter::historyChanged, this, [this] {
            if (m_userData)
                m_userData->markChanged(kx::UserFile::SearchHistory);
        });
    }
    // So is the declaration history the declaration chooser's.
    if (auto *declarations = m_codeManager->findChild<TCodeExplorerCommands *>()) {
        declarations->SetDeclarationHistory(m_userData->data().declarationsHistory);
        connect(declarations, &TCodeExplorerCommands::DeclarationHistoryChanged, this, [this] {
            if (m_userData)
                m_userData->markChanged(kx::UserFile::DeclarationsHistory);
        });
    }
    // The task and database lists; a list that does not parse stays on disk
    // as it is until the user changes that list.
    if (auto *tasks = kx::tasks::TTaskLists::Of(this)) {
        for (const QString &error : tasks->LoadUserFiles())
            ReportStartupError(error);
    }
    MoveLegacyPasswords();

    // The program's own files: the indentation text and the first
    // auto-complete list of a new user.
    const QString program = ProgramFolder();
    const kx::CodePage codePage = kx::CodePage::fromSetting(Settings().text(u"edtCodePages"));
    // The indentation text changes only on a successful read; a failure is reported and the
    // previous text stays.
    const auto indent = kx::ReadEditorText(kx::IndentTextPath(program), codePage);
    if (indent.ok())
        m_indentText = indent.value.text;
    else if (indent.failed())
        ReportStartupError(indent.error);
    // Put into the live document settings now; LoadDocumentSettings copies m_indentText again on
    // each later change.
    m_documentSettings.indentText = m_indentText;
    const kx::LoadResult<int> seeded = kx::SeedAutoCompleteList(program, m_userFolder);
    if (seeded.failed())
        ReportStartupError(seeded.error);
    const auto snapshots = kx::ReadFileBrowserSnapshots(m_userFolder, codePage);
    if (snapshots.ok())
        m_fileBrowserSnapshots = snapshots.value;  // for the file browser
    else if (snapshots.failed())
        ReportStartupError(snapshots.error);
}

void TMainForm::MoveLegacyPasswords()
{
    // Created here when ConnectFtp did not already do so.
    if (!m_secrets)
        m_secrets = std::make_unique<kx::KeychainSecretStore>();
    // A list that cannot be read is said with the other files of the start;
    // what the keyring answers later goes to the log.
    auto starting = std::make_shared<bool>(true);
    MoveLegacyFtpPasswords(m_userFolder + QString::fromLatin1(FtpSitesFileName), Settings().text(u"PasswordCipherKey"),
                           kx::CodePage::fromSetting(Settings().text(u"edtCodePages")), *m_secrets,
                           [self = QPointer<TMainForm>(this), starting](const QString &error) {
                               if (error.isEmpty())
                                   return;
                               if (*starting && self)
                                   self->ReportStartupError(error);
                               else
                                   LogError(QStringLiteral("ftp.xml"), error);
                           });
    *starting = false;
}

void TMainForm::SaveUserDataFiles()
{
    if (!m_userData) {
        // Without user data the close can only say why nothing of the session was kept.
        m_closeErrors << QStringLiteral("Nothing of this session could be kept in the user data folder: %1")
                             .arg(m_userFolderError);
        return;
    }
    // The reopen list comes from m_openAtClose, gathered before any window closed.
    m_userData->data().lastOpenedFiles = kx::DocumentsToReopen(m_openAtClose);
    if (auto *search = findChild<TSearchCenter *>())
        m_userData->data().searchHistory = search->SearchHistory();
    if (auto *declarations = m_codeManager->findChild<TCodeExplorerCommands *>())
        m_userData->data().declarationsHistory = declarations->DeclarationHistory();
    // Each failing file is logged and also listed for the dialog at the end of the close.
    for (const QString &error : m_userData->saveCloseFiles()) {
        LogError(QStringLiteral("user data"), error);
        m_closeErrors << error;
    }
}

void TMainForm::ReportCloseErrors()
{
    if (m_closeErrors.isEmpty())
        return;
    // All close errors appear in one dialog, and the list is emptied so none is shown twice.
    TMainChildForm::Dialogs().error(this, std::exchange(m_closeErrors, {}).join(QStringLiteral("\n\n")));
}

void TMainForm::DeleteTempFiles()
{
    kx::DeleteTempFiles(FTempFiles);
}

// ---------------------------------------------------------------- shut-down

bool TMainForm::CloseQueryDocuments()
{
    // The reopen list is what was open when the close began.
    m_openAtClose.clear();
    // Only local and remote locations are listed, so untitled documents are not reopened.
    for (TMainChildForm *form : DocumentWindows()) {
        const TDocumentLocation &location = form->Location();
        if (location.isLocal())
            m_openAtClose.append({kx::OpenDocumentInfo::Kind::Local, location.path(), {}});
        else if (location.isRemote())
            m_openAtClose.append({kx::OpenDocumentInfo::Kind::Remote, location.path(), location.siteName()});
    }
    // Every window is asked, from the last to the first, before any closes:
    // one refusal keeps them all open.
    FCloseAborted = false;
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        auto *form = qobject_cast<TMainChildForm *>((*it)->widget());
        // A refusal stops the close before any window has closed.
        if (form && !form->CloseQuery()) {
            FCloseAborted = true;
            return false;
        }
    }
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (auto *form = qobject_cast<TMainChildForm *>((*it)->widget()))
            form->AgreeToClose();
        // A sub-window can still refuse its own close; closing then stops, and the windows not yet
        // reached stay open.
        if (!(*it)->close()) {
            FCloseAborted = true;
            return false;
        }
    }
    return true;
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A close that has already run its shut-down is accepted at once, so no saving step runs
    // twice.
    if (FClosing) {
        event->accept();
        return;
    }
    if (!CloseQueryDocuments()) {
        event->ignore();
        return;
    }
    Step("FormCloseQuery", [this] { FormCloseQuery(); });
    Step("StorageSavePlacement", [this] { StorageSavePlacement(); });
    // Not wrapped in Step itself, because each of its parts is a Step; the errors it gathers are
    // shown next by ReportCloseErrors.
    FormClose();
    ReportCloseErrors();
    event->accept();
}

void TMainForm::FormCloseQuery()
{
    if (m_projects)
        m_projects->SaveBrowserColumns();
}

void TMainForm::StorageSavePlacement()
{
    // Runs once. m_settingsStored also lets WriteSettingsAtEnd write the final version at program
    // end.
    if (m_settingsStored)
        return;
    m_settingsFile->snapshot().setLastProjectIndex(LastProjectIndex());
    StorePlacement();
    m_settingsStored = true;
    // Written now as well as at program end, so a crash later loses nothing.
    const kx::SaveResult saved = m_settingsFile->save();
    if (!saved.ok) {
        LogError(QStringLiteral("settings"), saved.error);
        m_closeErrors << saved.error;
    }
}

void TMainForm::FormClose()
{
    Step("SaveUserDataFiles", [this] { SaveUserDataFiles(); });
    Step("FTP disconnect", [this] {
        if (m_ftp && m_ftp->Connected())
            m_ftp->Disconnect();
    });
    Step("DeleteTempFiles", [this] { DeleteTempFiles(); });
    Step("customizer state", [this] {
        const QString error = m_desktop->SaveStoredState();
        if (!error.isEmpty()) {
            LogError(QStringLiteral("desktop layout"), error);
            m_closeErrors << error;
        }
    });
    // Set last, so a later close event is accepted without repeating the saving steps.
    FClosing = true;
}

void TMainForm::FormDestroy()
{
    // The guard stops handing paths to this window before it is torn down.
    if (m_guard)
        m_guard->ClearReceiver();
    Step("document windows", [this] {
        // Gone while this window is still whole, since they report to it;
        // their temporary files stay (no close ran).
        const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList();
        for (QMdiSubWindow *window : windows)
            delete window;
    });
    Step("save projects", [this] {
        if (!m_projects)
            return;
        const QString error = m_projects->SaveAtShutdown();
        if (!error.isEmpty())
            LogError(QStringLiteral("projects"), error);
    });
    // A stopped Find in Files ends within one file; it must not outlive the program.
    Step("search workers", [] { TFindInFilesJob::waitForAll(5000); });
}

int TMainForm::LastProjectIndex() const
{
    // The project subsystem's index when it exists; otherwise the one restored from the settings.
    return m_projects ? m_projects->LastProjectIndex() : FLastProjectIndex;
}

QStringList TMainForm::ProjectFolders() const
{
    // With no project loaded there are no project folders, so a closing document always leaves the
    // code model.
    if (!m_project.loaded)
        return {};
    return QStringList{m_project.rootFolder} + m_project.libraryFolders;
}
