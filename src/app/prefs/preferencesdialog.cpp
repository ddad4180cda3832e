/*
 * Builds and runs the preferences dialog: a tree of nodes on the left picks one page of a stacked
 * widget, and the Apply and Close buttons end the dialog. The constructor builds every page, fills
 * the controls from the host's settings and only then connects the signals that react to changes,
 * so filling them starts no preview. The syntax colours, auto-correction and auto-completion pages
 * are built only when their node is first selected, and they keep what they need to put their
 * files back. Apply writes the list files before it changes anything, and reject undoes the lexer
 * preview, the colour files and the auto-completion list.
 */
#include "app/prefs/preferencesdialog.h"

#include "app/prefs/listpages.h"
#include "app/prefs/preferencesdialog_p.h"
#include "app/prefs/prefsdefaults.h"
#include "app/prefs/prefsprompts.h"
#include "app/prefs/userlists.h"
#include "platform/safewrite.h"
#include "settings/textfiles.h"
#include "settings/userdata.h"
#include "documents/codepages.h"
#include "documents/highlighters.h"
#include "documents/syntaxcolourspage.h"
#include "platform/widgets/headerband.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

#include <span>

using namespace prefsdetail;

namespace {

// One tree node: its text, the index in m_pages of the page it shows, and whether it starts a new
// top-level group.
struct PageNode {
    const char *text;
    int page;
    bool group;  // a top node; the nodes below it follow until the next one
};

// In tree order. Every page number from 0 to 24 appears exactly once, so each node shows its own
// page. The first entry is a group, so every child has a parent when the constructor adds it.
const PageNode kNodes[] = {
    {"General", 0, true},           {"On Startup", 1, false},         {"Document Types", 2, false},
    {"Program Update", 3, false},   {"User Path", 21, false},         {"Editor", 4, true},
    {"Syntax Highlighters", 5, false}, {"Code Explorer", 17, false}, {"Code Completions", 15, false},
    {"Code Tip", 18, false},        {"Auto Completions", 7, false},   {"Auto Corrections", 8, false},
    {"Matching Tokens", 23, false}, {"Search", 14, false},            {"Print", 6, false},
    {"Inline Todo/Bug", 19, false}, {"Templates", 20, false},         {"Debug", 9, true},
    {"Live Syntax Check", 24, false}, {"Integrations", 11, true},     {"PHP Manual", 12, false},
    {"Other Manuals", 16, false},   {"Web Search", 13, false},        {"TortoiseSVN", 22, false},
    {"Browsers", 10, false},
};

// Links a PageRequest to the text Activate looks for, in lower case, inside the node texts;
// RequestPage(QString) also takes this text as a command name.
struct PageRequestName {
    Tdlg_preferences::PageRequest request;
    const char *name;  // looked for in the node texts
};
// Activate reads this table in order, and a later match replaces an earlier one, so the last
// request here wins. "search" also occurs in "Web Search", but "Search" comes first in the tree,
// so it is the node that is picked.
const PageRequestName kRequestNames[] = {
    {Tdlg_preferences::PageRequest::Editor, "editor"},
    {Tdlg_preferences::PageRequest::PhpManual, "php manual"},
    {Tdlg_preferences::PageRequest::OtherManuals, "other manuals"},
    {Tdlg_preferences::PageRequest::Browsers, "browsers"},
    {Tdlg_preferences::PageRequest::Debug, "debug"},
    {Tdlg_preferences::PageRequest::Print, "print"},
    {Tdlg_preferences::PageRequest::Integration, "integration"},
    {Tdlg_preferences::PageRequest::WebSearch, "web search"},
    {Tdlg_preferences::PageRequest::SyntaxHighlighters, "syntax highlighters"},
    {Tdlg_preferences::PageRequest::Search, "search"},
    {Tdlg_preferences::PageRequest::CodeExplorer, "code explorer"},
};

// The extended manual of this exact size makes the help viewer hang.
constexpr qint64 kExtendedManualSize = 5245542;

}  // namespace

// ---------------------------------------------------------------- creation

Tdlg_preferences::Tdlg_preferences(IPreferencesHost &host, QWidget *parent)
    : QDialog(parent), m_host(host), m_userFolder(host.UserFolder())
{
    setObjectName(QStringLiteral("dlg_preferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    // Wide enough for the longest default of an edit (the web file types).
    resize(1100, 700);

    // The tree has a fixed width, and the stacked widget is added with stretch 1 below, so only
    // the page area grows when the dialog is resized.
    TreeViewPreferenceSelect = new QTreeWidget(this);
    TreeViewPreferenceSelect->setObjectName(QStringLiteral("TreeViewPreferenceSelect"));
    TreeViewPreferenceSelect->setHeaderHidden(true);
    TreeViewPreferenceSelect->setFixedWidth(190);
    TabControl = new QStackedWidget(this);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    // Each page sits in a scroll area that resizes its content, so a long page scrolls instead of
    // forcing the dialog to grow. m_pages holds the content widgets, not the scroll areas.
    for (int i = 0; i < kPageCount; ++i) {
        auto *scroll = new QScrollArea(TabControl);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget(scroll);
        scroll->setWidget(content);
        TabControl->addWidget(scroll);
        m_pages << content;
    }
    // A group node becomes top-level and is remembered; each following non-group node is added as
    // its child. Each node's page number is kept in its UserRole data so that PageSelected can
    // switch to it.
    QTreeWidgetItem *group = nullptr;
    for (const PageNode &node : kNodes) {
        auto *item = node.group ? new QTreeWidgetItem(TreeViewPreferenceSelect) : new QTreeWidgetItem(group);
        item->setText(0, QString::fromLatin1(node.text));
        item->setData(0, Qt::UserRole, node.page);
        if (node.group)
            group = item;
    }

    auto *btnDefault = new QPushButton(QStringLiteral("Default..."), this);
    auto *btnApply = new QPushButton(QStringLiteral("Apply"), this);
    auto *btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnApply->setDefault(true);
    connect(btnDefault, &QPushButton::clicked, this, &Tdlg_preferences::Defaults);
    connect(btnApply, &QPushButton::clicked, this, &Tdlg_preferences::Apply);
    connect(btnClose, &QPushButton::clicked, this, &Tdlg_preferences::reject);

    auto *body = new QHBoxLayout;
    body->addWidget(TreeViewPreferenceSelect);
    body->addWidget(TabControl, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault);
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(MakeHeaderBand(QString(), true, this, &lbl_header));
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(8, 4, 8, 0);
    inner->addLayout(body, 1);
    inner->addLayout(buttons);
    layout->addLayout(inner, 1);

    // BuildPages has to run before the lines below, because Control looks up the widgets it
    // creates.
    BuildPages();

    // The values as they are now; the versions as the shared lexer has them.
    LoadControls(host.CurrentSettings());
    // Kept so that reject can send the host these options again if a preview has changed them.
    m_lexerAtOpen = host.LexerOptions();
    static_cast<QComboBox *>(Control(QStringLiteral("cbVersionHTML")))->setCurrentIndex(m_lexerAtOpen.htmlVersion);
    static_cast<QComboBox *>(Control(QStringLiteral("cbVersionPHP")))->setCurrentIndex(m_lexerAtOpen.phpVersion);
    static_cast<QComboBox *>(Control(QStringLiteral("cbVersionCSS")))->setCurrentIndex(m_lexerAtOpen.cssVersion);
    cbCodePages->setCurrentIndex(TCodePages::RowOfCodePage(host.CodePages().CurrentCodePage()));
    UpdateCodePageNote();
    mTemplatePHP->setText(host.PhpTemplate());
    // When the stored icon path no longer exists, the edit shows the icon in the program folder.
    auto *icon = static_cast<QLineEdit *>(Control(QStringLiteral("edtAssIcon")));
    if (!QFileInfo::exists(icon->text()))
        icon->setText(host.ProgramFolder() + QStringLiteral("res/default.ico"));

    // The connections are made only after loading, so the setCurrentIndex and setChecked calls
    // above do not call PreviewLexer or UpdateDependentControls.
    connect(TreeViewPreferenceSelect, &QTreeWidget::currentItemChanged, this, &Tdlg_preferences::PageSelected);
    for (const char *name : {"cbVersionHTML", "cbVersionPHP", "cbVersionCSS"})
        connect(static_cast<QComboBox *>(Control(QLatin1StringView(name))), &QComboBox::currentIndexChanged, this,
                &Tdlg_preferences::PreviewLexer);
    for (const char *name : {"cb_tag_php1", "cb_tag_php2"})
        connect(static_cast<QCheckBox *>(Control(QLatin1StringView(name))), &QCheckBox::toggled, this,
                &Tdlg_preferences::PreviewLexer);
    for (const char *name :
         {"chk_fileencoding", "chkEditorAutoCloseBracket", "chkDebugUsePHP", "chkEditorWantTabs", "chkAss"})
        connect(static_cast<QCheckBox *>(Control(QLatin1StringView(name))), &QCheckBox::toggled, this,
                &Tdlg_preferences::UpdateDependentControls);
    // Run once by hand to set the enabled states for the values just loaded, since no toggled
    // signal has fired yet.
    UpdateDependentControls();
}

Tdlg_preferences::~Tdlg_preferences() = default;

QWidget *Tdlg_preferences::Page(int number)
{
    // QList::at expects number to lie within the range of built pages.
    return m_pages.at(number);
}

// ---------------------------------------------------------------- values

void Tdlg_preferences::LoadControls(const kx::SettingsData &values)
{
    m_bindings.Load(values);
    // The PHP manual language is stored as a code text; PhpManualLanguageIndex turns it into a row
    // of the combo.
    selPHPLanguage->setCurrentIndex(kx::PhpManualLanguageIndex(values.text(Id("selPHPLanguage"))));
}

QWidget *Tdlg_preferences::Control(const QString &name) const
{
    // These three controls are held directly by the dialog; every other name is looked up in the
    // setting bindings.
    if (name == QLatin1String("cbCodePages"))
        return cbCodePages;
    if (name == QLatin1String("selPHPLanguage"))
        return selPHPLanguage;
    if (name == QLatin1String("mTemplatePHP"))
        return mTemplatePHP;
    return m_bindings.Find(name);
}

void Tdlg_preferences::UpdateDependentControls()
{
    auto on = [this](const char *name) { return static_cast<QCheckBox *>(Control(QLatin1StringView(name)))->isChecked(); };
    // Enables or disables a control by its name. An edit placed in a widget named after it plus
    // "Pair" (for example "edtAssIcon" in "edtAssIconPair") is switched together with its browse
    // button by switching the parent.
    auto enable = [this](const char *name, bool enabled) {
        QWidget *control = Control(QLatin1StringView(name));
        // An edit with a browse button goes with its button.
        if (control->parentWidget()->objectName() == control->objectName() + QStringLiteral("Pair"))
            control = control->parentWidget();
        control->setEnabled(enabled);
    };
    m_encodingGroup->setEnabled(on("chk_fileencoding"));
    for (const char *name : {"chkAutoCloseBracket1", "chkAutoCloseBracket2", "chkAutoCloseBracket3",
                             "chkAutoCloseBracket4", "chkAutoCloseBracket5", "chkAutoCloseBracket6"})
        enable(name, on("chkEditorAutoCloseBracket"));
    enable("editDebugPathIni", on("chkDebugUsePHP"));
    enable("intEditorTabWidthUpDownSmall", on("chkEditorWantTabs"));
    enable("chkEditorTabsToSpaces", on("chkEditorWantTabs"));
    enable("edtAssExt", on("chkAss"));
    enable("edtAssIcon", on("chkAss"));
}

void Tdlg_preferences::UpdateCodePageNote()
{
    const qint32 number = TCodePages::CodePageAt(cbCodePages->currentIndex());
    // Page 0 is not checked here; Apply also accepts 0 without checking it.
    const bool missing = number > 0 && !m_host.CodePages().IsInstalled(number);
    lblCodePageNote->setText(missing ? QStringLiteral("This code page is not available on this computer: "
                                                      "Apply keeps the code page in use now.")
                                     : QString());
    lblCodePageNote->setVisible(missing);
}

TLexerOptions Tdlg_preferences::DialogLexerOptions() const
{
    TLexerOptions options;
    options.htmlVersion = static_cast<QComboBox *>(Control(QStringLiteral("cbVersionHTML")))->currentIndex();
    options.phpVersion = static_cast<QComboBox *>(Control(QStringLiteral("cbVersionPHP")))->currentIndex();
    options.cssVersion = static_cast<QComboBox *>(Control(QStringLiteral("cbVersionCSS")))->currentIndex();
    options.shortOpenTag = static_cast<QCheckBox *>(Control(QStringLiteral("cb_tag_php1")))->isChecked();
    options.aspTags = static_cast<QCheckBox *>(Control(QStringLiteral("cb_tag_php2")))->isChecked();
    return options;
}

// Sends the dialog's lexer choices to the host as a live preview and sets m_previewed, so that
// reject puts back the options held at opening.
void Tdlg_preferences::PreviewLexer()
{
    // Only once the dialog has been filled: filling it is no choice.
    if (!m_activated)
        return;
    const TLexerOptions options = DialogLexerOptions();
    // A combo with no current row gives -1; such a choice is not previewed.
    if (options.htmlVersion < 0 || options.phpVersion < 0 || options.cssVersion < 0)
        return;
    m_previewed = true;
    m_host.PreviewLexerOptions(options);
}

// ---------------------------------------------------------------- pages

void Tdlg_preferences::RequestPage(PageRequest page)
{
    m_requests.insert(page);
}

bool Tdlg_preferences::RequestPage(const QString &name)
{
    // Case and outer spaces are ignored, and the plural "integrations" is taken as "integration".
    // For example, " Integrations " becomes "integration" and requests PageRequest::Integration.
    QString wanted = name.trimmed().toLower();
    if (wanted == QLatin1String("integrations"))
        wanted = QStringLiteral("integration");
    for (const PageRequestName &entry : kRequestNames) {
        if (wanted == QLatin1StringView(entry.name)) {
            RequestPage(entry.request);
            return true;
        }
    }
    return false;
}

QStringList Tdlg_preferences::PageNames() const
{
    QStringList names;
    for (const PageNode &node : kNodes)
        names << QString::fromLatin1(node.text);
    return names;
}

QString Tdlg_preferences::CurrentPage() const
{
    // An empty string when no node is current, for example before the first show.
    const QTreeWidgetItem *item = TreeViewPreferenceSelect->currentItem();
    return item ? item->text(0) : QString();
}

void Tdlg_preferences::SelectPage(const QString &nodeText)
{
    // MatchFixedString without MatchCaseSensitive compares without regard to case, and
    // MatchRecursive also searches child nodes. When no node matches, the current page does not
    // change.
    const QList<QTreeWidgetItem *> found =
        TreeViewPreferenceSelect->findItems(nodeText, Qt::MatchFixedString | Qt::MatchRecursive);
    if (!found.isEmpty())
        TreeViewPreferenceSelect->setCurrentItem(found.first());
}

void Tdlg_preferences::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show picks the starting page, so a later show keeps the page the user was on.
    if (!m_activated)
        Activate();
}

// Picks the starting page: "General", or the node for the last request that finds a match in the
// order of kRequestNames. The request set is then cleared, so the requests take effect only once.
void Tdlg_preferences::Activate()
{
    m_activated = true;
    TreeViewPreferenceSelect->expandAll();
    QTreeWidgetItem *chosen = TreeViewPreferenceSelect->topLevelItem(0);
    QList<QTreeWidgetItem *> nodes;
    // Collected in the iterator's pre-order, which matches the order of kNodes, so the first node
    // containing a name is the one highest in the tree.
    for (QTreeWidgetItemIterator it(TreeViewPreferenceSelect); *it; ++it)
        nodes << *it;
    for (const PageRequestName &entry : kRequestNames) {
        if (!m_requests.contains(entry.request))
            continue;
        for (QTreeWidgetItem *node : std::as_const(nodes)) {
            if (node->text(0).toLower().contains(QLatin1StringView(entry.name))) {
                chosen = node;
                break;
            }
        }
    }
    m_requests.clear();
    TreeViewPreferenceSelect->setCurrentItem(chosen);
    // When setCurrentItem has made the node current, PageSelected also runs directly, so the
    // header, the page and the bold font are set even if no change signal was sent. The Load
    // methods return early on a second call, so running it twice is harmless.
    if (chosen == TreeViewPreferenceSelect->currentItem())
        PageSelected(chosen, nullptr);
}

void Tdlg_preferences::PageSelected(QTreeWidgetItem *item, QTreeWidgetItem *previous)
{
    if (!item)
        return;
    // Only the selected node is shown in bold, so the previous node's bold font is removed first.
    if (previous) {
        QFont plain = previous->font(0);
        plain.setBold(false);
        previous->setFont(0, plain);
    }
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
    const int page = item->data(0, Qt::UserRole).toInt();
    lbl_header->setText(item->text(0));
    TabControl->setCurrentIndex(page);
    // These three pages are built on their first selection; each Load method returns at once once
    // its page exists.
    if (page == kHighlighterPage)
        LoadHighlighterPage();
    else if (page == kAutoCompletePage)
        LoadAutoCompletePage();
    else if (page == kAutoCorrectPage)
        LoadAutoCorrectPage();
}

// Returns true, and shows a note in holder, when there is no user data folder. The note is added
// only once, since holder then has a QLabel child.
bool Tdlg_preferences::NoUserFolder(QWidget *holder)
{
    // Without a user data folder there are no files to show or write (and
    // relative paths would land in the working folder).
    if (!m_userFolder.isEmpty())
        return false;
    if (!holder->findChild<QLabel *>())
        holder->layout()->addWidget(new QLabel(QStringLiteral("The user data folder is not available."), holder));
    return true;
}

void Tdlg_preferences::LoadHighlighterPage()
{
    // Runs only once, so the snapshots below show the state from before the colour editor made any
    // change.
    if (m_colours)
        return;
    if (NoUserFolder(m_coloursHolder))
        return;
    // What the colour editor may change, to put back on Close.
    THighlighterSet &highlighters = m_host.Highlighters();
    // Every language in the colour-file table, plus "uri" when the table does not list it. For
    // each, the scheme the highlighters hold now is kept, together with the file's bytes, or none
    // when the file could not be read; RestoreColourFiles uses these.
    QStringList languages;
    for (const TColourFileEntry &entry : colourFileTable())
        languages << entry.language;
    if (!languages.contains(QLatin1String("uri")))
        languages << QStringLiteral("uri");
    for (const QString &language : std::as_const(languages)) {
        const kx::LoadResult<QByteArray> bytes = kx::ReadWholeFile(colourFilePath(m_userFolder, language));
        m_colourFiles.append({language, highlighters.colours(language),
                              bytes.ok() ? std::optional<QByteArray>(bytes.value) : std::nullopt});
    }
    m_colours = new TSyntaxColoursPage(highlighters, m_userFolder, m_coloursHolder);
    m_colours->setObjectName(QStringLiteral("SyntaxColoursPage"));
    m_colours->pickColour = [](QWidget *parent, const QColor &initial) {
        return PreferencePrompts().colour(parent, initial).value_or(QColor());
    };
    // Reported as Apply reports a failed write of the same files.
    m_colours->reportError = [](QWidget *parent, const QString &text) {
        PreferencePrompts().error(parent, QStringLiteral("Error"), text);
    };
    // The colour page reads the colour button's current value on each call, so it follows the
    // dialog's value before Apply.
    auto *inactive = static_cast<TColourButton *>(Control(QStringLiteral("colEditorIntelligentHighlighter")));
    m_colours->inactiveForeground = [inactive] { return qint32(inactive->Value().value); };
    m_coloursHolder->layout()->addWidget(m_colours);
}

void Tdlg_preferences::LoadAutoCorrectPage()
{
    if (m_autoCorrect)
        return;
    if (NoUserFolder(m_autoCorrectHolder))
        return;
    m_autoCorrect = new TAutoCorrectPage(m_autoCorrectHolder);
    m_autoCorrectHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_autoCorrectHolder->layout()->addWidget(m_autoCorrect);
    // The file is read with the code page in effect now. On a read error the message is shown, and
    // the page still loads what was read, marked as failed, so Apply rewrites the file only after
    // the user changes the list.
    const kx::CodePage codePage(m_host.CodePages().EffectiveCodePage());
    const kx::LoadResult<TAutoCorrectList> read = LoadAutoCorrectFile(m_userFolder, codePage);
    if (read.failed())
        PreferencePrompts().error(this, QStringLiteral("Error"), read.error);
    m_autoCorrect->Load(read.value, read.failed());
}

void Tdlg_preferences::LoadAutoCompletePage()
{
    if (m_autoComplete)
        return;
    if (NoUserFolder(m_autoCompleteHolder))
        return;
    m_autoComplete = new TAutoCompletePage(m_autoCompleteHolder);
    m_autoCompleteHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_autoCompleteHolder->layout()->addWidget(m_autoComplete);
    // The page keeps the file's bytes from loading, and reject hands them back through Restore.
    m_autoComplete->Load(AutoCompleteFilePath(m_userFolder));
}

// ---------------------------------------------------------------- buttons

void Tdlg_preferences::Browse(QLineEdit *edit, const QString &filter, bool phpManual)
{
    // Loops only when a PHP manual of the size given by kExtendedManualSize is chosen. If
    // warnOkCancel returns true, the file dialog opens again at that path; otherwise the chosen
    // path stays in the edit. An empty path from the prompt leaves the edit unchanged.
    for (;;) {
        const QString path = PreferencePrompts().openFile(this, filter, edit->text());
        if (path.isEmpty())
            return;
        edit->setText(path);
        if (!phpManual || QFileInfo(path).size() != kExtendedManualSize)
            return;
        const QString warning =
            QStringLiteral("When configuring the program to use the PHP manual, it can cause the program to hang\n"
                           "on start-up with 100% CPU usage. This applies whenever the extended PHP manual is used.\n\n"
                           "Therefore, please use the \"normal\" version of the PHP manual which can be downloaded "
                           "free at: ")
            + kManualDownloadPage;
        if (!PreferencePrompts().warnOkCancel(this, warning))
            return;
    }
}

void Tdlg_preferences::BrowseFolder(QLineEdit *edit, const QString &title)
{
    QString folder = PreferencePrompts().folder(this, title, edit->text());
    if (folder.isEmpty())
        return;
    // A trailing slash is added, so "/srv/www" is stored as "/srv/www/", and the stored folder
    // always ends in a separator.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    edit->setText(folder);
}

void Tdlg_preferences::Defaults()
{
    if (!PreferencePrompts().askYesNo(this, TPreferencePrompts::Kind::Warning,
                                      QStringLiteral("You are about to reset the preferences, do you wish to continue?")))
        return;
    ResetControls();
}

void Tdlg_preferences::ResetControls()
{
    // The defaults are worked out from the current settings with the controls' present values
    // stored in, and not from the stored settings alone.
    kx::SettingsData values = m_host.CurrentSettings();
    m_bindings.Store(values);
    const int language = selPHPLanguage->currentIndex();
    LoadControls(PreferenceDefaults(values));
    selPHPLanguage->setCurrentIndex(language);  // the manual's language stays
    // Row 0 of the code page list.
    cbCodePages->setCurrentIndex(0);
    mTemplatePHP->setText(kx::DefaultPhpTemplate());
    UpdateDependentControls();
    // Sends the reset lexer choices to the preview at once, just as a change made by the user
    // would.
    PreviewLexer();
}

bool Tdlg_preferences::Apply()
{
    TCodePages &codePages = m_host.CodePages();
    kx::SettingsData values = m_host.CurrentSettings();
    m_bindings.Store(values);

    // The page the choice makes current: one that is not available changes
    // nothing and is not stored.
    const qint32 chosen = TCodePages::CodePageAt(cbCodePages->currentIndex());
    // For example, a combo at row -1, or a page that is not installed, gives codePageApplies
    // false. pageAfter then stays the page in use now, and the auto-correction file is written in
    // that page.
    const bool codePageApplies = cbCodePages->currentIndex() >= 0 && (chosen == 0 || codePages.IsInstalled(chosen));
    const qint32 pageAfter = codePageApplies ? chosen : codePages.CurrentCodePage();

    // The list files first: when one cannot be written nothing is applied,
    // and the dialog stays open with the user's edits.
    if (m_colours) {
        // Each failure below returns before the code page, the settings or accept are touched, so
        // nothing is applied and the user keeps the edits.
        const TIoOutcome written = m_colours->SaveSyntaxToReg();
        if (!written.ok()) {
            PreferencePrompts().error(this, QStringLiteral("Error"), written.error);
            return false;
        }
    }
    if (m_autoCorrect && m_autoCorrect->NeedsSaving()) {
        // Page 0 stands for the start-up code page when the file is written.
        const kx::CodePage filePage(pageAfter == 0 ? codePages.StartupCodePage() : pageAfter);
        // A file that could not be read is copied aside before it is replaced.
        kx::SaveResult saved = m_autoCorrect->ReadFailed()
                                   ? kx::BackUpUnreadableFile(AutoCorrectFilePath(m_userFolder))
                                   : kx::SaveResult::success();
        // The list is written only after the unreadable file has been copied aside; if that copy
        // fails, the error is reported and nothing is replaced.
        if (saved.ok)
            saved = SaveAutoCorrectFile(m_userFolder, m_autoCorrect->Items(), filePage);
        if (!saved.ok) {
            PreferencePrompts().error(this, QStringLiteral("Error"), saved.error);
            return false;
        }
    }

    if (codePageApplies)
        codePages.SetCodePage(chosen);
    // The stored code page is the one in use after SetCodePage, so a page that could not apply is
    // never stored.
    values.setText(Id("edtCodePages"), QString::number(codePages.CurrentCodePage()));
    const int language = selPHPLanguage->currentIndex();
    const std::span<const kx::ManualLanguage> languages = kx::PhpManualLanguages();
    // A row outside the language table is stored as "en".
    values.setText(Id("selPHPLanguage"), language >= 0 && language < int(languages.size())
                                             ? QString::fromLatin1(languages[size_t(language)].code)
                                             : QStringLiteral("en"));
    // edtRightEdge is stored with the number held under edtRightEdgeUpDown.
    values.setText(Id("edtRightEdge"), QString::number(values.number(Id("edtRightEdgeUpDown"))));

    // The last argument asks the host to refresh the open documents unless SkipDocumentRefresh is
    // set.
    m_host.ApplyPreferences(values, mTemplatePHP->text(), !SkipDocumentRefresh);
    accept();
    return true;
}

void Tdlg_preferences::RestoreColourFiles()
{
    // The list is empty when the colour page was never loaded, since nothing has been written to
    // put back.
    if (m_colourFiles.isEmpty())
        return;
    THighlighterSet &highlighters = m_host.Highlighters();
    for (const ColourFileSnapshot &file : std::as_const(m_colourFiles)) {
        const QString path = colourFilePath(m_userFolder, file.language);
        const kx::LoadResult<QByteArray> now = kx::ReadWholeFile(path);
        // A file that did not exist at the snapshot is removed if it exists now. Any other file is
        // rewritten only when it is unreadable or its bytes differ now. A failed write is
        // reported, and the loop goes on with the remaining files.
        if (!file.bytes) {
            if (now.ok())
                QFile::remove(path);
        } else if (!now.ok() || now.value != *file.bytes) {
            const kx::SaveResult written = kx::WriteFileAtomically(path, *file.bytes);
            if (!written.ok)
                PreferencePrompts().error(this, QStringLiteral("Error"), written.error);
        }
        // Each scheme is put back without announcing it, and a single announceChange after the
        // loop reports all of them together.
        highlighters.setColours(file.language, file.scheme, false);
    }
    highlighters.announceChange();
}

// Close, Esc and the title bar all end here. Each change the dialog made while open is undone
// before the dialog closes: the lexer preview only if one was sent, then the colour files, then
// the auto-completion list, whose restore failure is reported but does not keep the dialog open.
void Tdlg_preferences::reject()
{
    if (m_previewed)
        m_host.PreviewLexerOptions(m_lexerAtOpen);
    RestoreColourFiles();
    if (m_autoComplete && !m_autoComplete->Restore())
        PreferencePrompts().error(this, QStringLiteral("Error"),
                                  QStringLiteral("The auto-completion list could not be put back as it was."));
    QDialog::reject();
}
