#include "app/prefs/preferencesdialog.h"

#include "app/prefs/listpages.h"
#include "app/prefs/prefsdefaults.h"
#include "app/prefs/prefsprompts.h"
#include "app/prefs/userlists.h"
#include "app/settings/atomicfile.h"
#include "app/settings/textfiles.h"
#include "app/settings/userdata.h"
#include "documents/codepages.h"
#include "documents/highlighters.h"
#include "documents/syntaxcolourspage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

#include <span>

namespace {

struct PageNode {
    const char *text;
    int page;
    bool group;  // a top node; the nodes below it follow until the next one
};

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
constexpr int kPageCount = 25;
constexpr int kHighlighterPage = 5;
constexpr int kAutoCompletePage = 7;
constexpr int kAutoCorrectPage = 8;

struct PageRequestName {
    Tdlg_preferences::PageRequest request;
    const char *name;  // looked for in the node texts
};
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

const QString kAllFiles = QStringLiteral("All Files (*)");
const QString kHelpFiles = QStringLiteral("Help (*.chm);;All Files (*)");
const QString kInterpreterFiles = QStringLiteral("PHP Interpreter (php*);;All Files (*)");
const QString kIniFiles = QStringLiteral("PHP Ini (*.ini);;All Files (*)");
const QString kManualDownloadPage = QStringLiteral("https://www.php.net/download-docs.php");
// The extended manual of this exact size makes the help viewer hang.
constexpr qint64 kExtendedManualSize = 5245542;

kx::SettingId Id(const char *name)
{
    const std::optional<kx::SettingId> id = kx::FindSetting(QString::fromLatin1(name));
    Q_ASSERT_X(id, "preferences", name);
    return *id;
}

QWidget *MakeHeader(QWidget *parent, QLabel **title)
{
    auto *header = new QWidget(parent);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QWidget(header);
    top->setObjectName(QStringLiteral("panel_header_top"));
    top->setFixedHeight(48);
    top->setAttribute(Qt::WA_StyledBackground);
    top->setStyleSheet(QStringLiteral(
        "#panel_header_top { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 black, stop:1 rgb(54,54,54)); }"));
    auto *topLayout = new QHBoxLayout(top);
    *title = new QLabel(top);
    (*title)->setObjectName(QStringLiteral("lbl_header"));
    (*title)->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: bold;"));
    topLayout->addWidget(*title);
    auto *middle = new QWidget(header);
    middle->setObjectName(QStringLiteral("panel_header_middle"));
    middle->setFixedHeight(6);
    middle->setAttribute(Qt::WA_StyledBackground);
    middle->setStyleSheet(QStringLiteral("background: black;"));
    layout->addWidget(top);
    layout->addWidget(middle);
    return header;
}

}  // namespace

// ---------------------------------------------------------------- page builder

// Lays out one page in two columns of group boxes and binds each settings
// control to its setting.
class Tdlg_preferences::Builder {
public:
    explicit Builder(Tdlg_preferences &dialog) : d(dialog) {}

    void Page(int number)
    {
        QWidget *content = d.Page(number);
        m_outer = new QVBoxLayout(content);
        m_outer->setContentsMargins(8, 8, 8, 8);
        auto *columns = new QHBoxLayout;
        m_outer->addLayout(columns);
        for (auto *&column : m_columns) {
            column = new QVBoxLayout;
            columns->addLayout(column, 1);
        }
        m_column = 0;
        m_group = nullptr;
        m_form = nullptr;
        m_radios = nullptr;
    }
    void Column(int column)
    {
        Stretch();
        m_column = column;
        m_group = nullptr;
        m_form = nullptr;
    }
    QGroupBox *Group(const QString &title)
    {
        m_group = new QGroupBox(title);
        m_form = new QFormLayout(m_group);
        m_columns[m_column]->addWidget(m_group);
        m_radios = nullptr;
        return m_group;
    }
    void RadioGroup() { m_radios = nullptr; }
    // A widget under both columns.
    void Below(QWidget *widget, int stretch) { m_outer->addWidget(widget, stretch); }
    void Stretch()
    {
        m_columns[m_column]->addStretch(1);
        m_group = nullptr;
        m_form = nullptr;
    }

    QCheckBox *Check(const char *name, const QString &text)
    {
        auto *box = new QCheckBox(text);
        Bind(name, box);
        Form()->addRow(box);
        return box;
    }
    QRadioButton *Radio(const char *name, const QString &text)
    {
        if (!m_radios) {
            m_radios = new QButtonGroup(&d);
            d.m_bindings.AddRadioGroup(m_radios);
        }
        auto *button = new QRadioButton(text);
        m_radios->addButton(button);
        Bind(name, button);
        Form()->addRow(button);
        return button;
    }
    QLineEdit *Edit(const char *name, const QString &label)
    {
        auto *edit = new QLineEdit;
        Bind(name, edit);
        Row(label, edit);
        return edit;
    }
    // An edit with a browse button; the pair is enabled and disabled as one
    // (the edit's parent).
    QLineEdit *FileEdit(const char *name, const QString &label, const QString &filter, bool phpManual = false)
    {
        auto [edit, button] = EditWithButton(name, label);
        Tdlg_preferences *dialog = &d;
        QObject::connect(button, &QPushButton::clicked, &d,
                         [dialog, edit, filter, phpManual] { dialog->Browse(edit, filter, phpManual); });
        return edit;
    }
    QLineEdit *FolderEdit(const char *name, const QString &label, const QString &title)
    {
        auto [edit, button] = EditWithButton(name, label);
        Tdlg_preferences *dialog = &d;
        QObject::connect(button, &QPushButton::clicked, &d, [dialog, edit, title] { dialog->BrowseFolder(edit, title); });
        return edit;
    }
    QComboBox *Combo(const char *name, const QString &label)
    {
        auto *combo = new QComboBox;
        combo->addItems(kx::ItemListItems(kx::Setting(Id(name)).items));
        Bind(name, combo);
        Row(label, combo);
        return combo;
    }
    QSpinBox *Spin(const char *name, const QString &label, int minimum, int maximum)
    {
        auto *spin = new QSpinBox;
        spin->setRange(minimum, maximum);
        Bind(name, spin);
        Row(label, spin);
        return spin;
    }
    TColourButton *Colour(const char *name, const QString &label)
    {
        auto *button = new TColourButton;
        Bind(name, button);
        Row(label, button);
        return button;
    }
    TFontButton *Font(const char *name, const QString &label)
    {
        auto *button = new TFontButton;
        Bind(name, button);
        Row(label, button);
        return button;
    }
    void Row(const QString &label, QWidget *widget)
    {
        if (label.isEmpty())
            Form()->addRow(widget);
        else
            Form()->addRow(label, widget);
    }
    void Row(QLayout *layout) { Form()->addRow(layout); }
    // Clickable words; each click hands its word on.
    QLabel *Words(const QStringList &words, const std::function<void(const QString &)> &clicked)
    {
        QStringList links;
        for (const QString &word : words)
            links << QStringLiteral("<a href=\"%1\">%1</a>").arg(word.toHtmlEscaped());
        auto *label = new QLabel(links.join(QStringLiteral("&nbsp;&nbsp;")));
        label->setTextFormat(Qt::RichText);
        QObject::connect(label, &QLabel::linkActivated, &d, [clicked](const QString &word) { clicked(word); });
        Form()->addRow(label);
        return label;
    }
    void Link(const QString &text, const QString &address)
    {
        auto *label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(address, text.toHtmlEscaped()));
        label->setTextFormat(Qt::RichText);
        Tdlg_preferences *dialog = &d;
        QObject::connect(label, &QLabel::linkActivated, &d,
                         [dialog](const QString &url) { dialog->m_host.OpenWebPage(url); });
        Form()->addRow(label);
    }

private:
    QFormLayout *Form()
    {
        if (!m_form) {
            auto *holder = new QWidget;
            m_form = new QFormLayout(holder);
            m_form->setContentsMargins(0, 0, 0, 0);
            m_columns[m_column]->addWidget(holder);
        }
        return m_form;
    }
    void Bind(const char *name, QWidget *widget)
    {
        const bool bound = d.m_bindings.Add(Id(name), widget);
        Q_ASSERT_X(bound, "preferences", name);
        Q_UNUSED(bound);
    }
    std::pair<QLineEdit *, QPushButton *> EditWithButton(const char *name, const QString &label)
    {
        auto *pair = new QWidget;
        pair->setObjectName(QLatin1StringView(name) + QStringLiteral("Pair"));
        auto *layout = new QHBoxLayout(pair);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *edit = new QLineEdit(pair);
        auto *button = new QPushButton(QStringLiteral("..."), pair);
        button->setObjectName(QLatin1StringView(name) + QStringLiteral("Browse"));
        button->setFixedWidth(32);
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        Bind(name, edit);
        Row(label, pair);
        return {edit, button};
    }

    Tdlg_preferences &d;
    QVBoxLayout *m_outer = nullptr;
    QVBoxLayout *m_columns[2] = {};
    int m_column = 0;
    QGroupBox *m_group = nullptr;
    QFormLayout *m_form = nullptr;
    QButtonGroup *m_radios = nullptr;
};

// ---------------------------------------------------------------- creation

Tdlg_preferences::Tdlg_preferences(IPreferencesHost &host, QWidget *parent)
    : QDialog(parent), m_host(host), m_userFolder(host.UserFolder())
{
    setObjectName(QStringLiteral("dlg_preferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    resize(940, 660);

    TreeViewPreferenceSelect = new QTreeWidget(this);
    TreeViewPreferenceSelect->setObjectName(QStringLiteral("TreeViewPreferenceSelect"));
    TreeViewPreferenceSelect->setHeaderHidden(true);
    TreeViewPreferenceSelect->setFixedWidth(190);
    TabControl = new QStackedWidget(this);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    for (int i = 0; i < kPageCount; ++i) {
        auto *scroll = new QScrollArea(TabControl);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget(scroll);
        scroll->setWidget(content);
        TabControl->addWidget(scroll);
        m_pages << content;
    }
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
    layout->addWidget(MakeHeader(this, &lbl_header));
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(8, 4, 8, 0);
    inner->addLayout(body, 1);
    inner->addLayout(buttons);
    layout->addLayout(inner, 1);

    BuildPages();

    // The values as they are now; the versions as the shared lexer has them.
    LoadControls(host.CurrentSettings());
    m_lexerAtOpen = host.LexerOptions();
    static_cast<QComboBox *>(Control(QStringLiteral("cbVersionHTML")))->setCurrentIndex(m_lexerAtOpen.htmlVersion);
    static_cast<QComboBox *>(Control(QStringLiteral("cbVersionPHP")))->setCurrentIndex(m_lexerAtOpen.phpVersion);
    static_cast<QComboBox *>(Control(QStringLiteral("cbVersionCSS")))->setCurrentIndex(m_lexerAtOpen.cssVersion);
    cbCodePages->setCurrentIndex(TCodePages::RowOfCodePage(host.CodePages().CurrentCodePage()));
    UpdateCodePageNote();
    mTemplatePHP->setText(host.PhpTemplate());
    auto *icon = static_cast<QLineEdit *>(Control(QStringLiteral("edtAssIcon")));
    if (!QFileInfo::exists(icon->text()))
        icon->setText(host.ProgramFolder() + QStringLiteral("res/default.ico"));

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
    UpdateDependentControls();
}

Tdlg_preferences::~Tdlg_preferences() = default;

QWidget *Tdlg_preferences::Page(int number)
{
    return m_pages.at(number);
}

void Tdlg_preferences::BuildPages()
{
    Builder b(*this);
    BuildGeneralPages(b);
    BuildEditorPages(b);
    BuildDebugPages(b);
    BuildIntegrationPages(b);
}

void Tdlg_preferences::BuildGeneralPages(Builder &b)
{
    b.Page(0);
    b.Group(QStringLiteral("Documents"));
    b.Check("chkFilesystemShowFile", QStringLiteral("Show the full path in the caption"));
    b.Check("chk_automatic_detect_document_changes", QStringLiteral("Notice files changed by other programs"));
    b.Check("chk_unicode_show", QStringLiteral("Show Unicode characters in the panels"));
    b.Group(QStringLiteral("Line breaks of new files"));
    b.Radio("rbFileFormatWin", QStringLiteral("Windows (CR LF)"));
    b.Radio("rbFileFormatUnix", QStringLiteral("Unix (LF)"));
    b.Radio("rbFileFormatMac", QStringLiteral("Macintosh (CR)"));
    b.Group(QStringLiteral("Document tabs"));
    b.Radio("rb_tab_top", QStringLiteral("At the top"));
    b.Radio("rb_tab_bottom", QStringLiteral("At the bottom"));
    b.Check("chk_tab_closebutton", QStringLiteral("Close buttons on the tabs"));
    b.Check("chk_tab_reorder", QStringLiteral("Tabs can be moved"));
    b.Group(QStringLiteral("File dialogs open at"));
    b.Radio("rb_filedialog_filepath", QStringLiteral("The folder of the document"));
    b.Radio("rb_filedialog_filebrowser", QStringLiteral("The folder of the file browser"));
    b.Radio("rb_filedialog_project", QStringLiteral("The folder of the project"));
    b.Column(1);
    b.Group(QStringLiteral("Encoding"));
    b.Check("chk_fileencoding", QStringLiteral("Detect the encoding of opened files"));
    m_encodingGroup = b.Group(QStringLiteral("Encoding of new files"));
    b.Radio("rb_encoding_ansi", QStringLiteral("ANSI (the code page below)"));
    b.Radio("rb_encoding_utf8", QStringLiteral("UTF-8"));
    b.Radio("rb_encoding_utf16le", QStringLiteral("UTF-16 little-endian"));
    b.Radio("rb_encoding_utf16be", QStringLiteral("UTF-16 big-endian"));
    b.Check("chk_utf_bom", QStringLiteral("With a byte-order mark"));
    b.Group(QStringLiteral("Code page (ANSI)"));
    cbCodePages = new QComboBox;
    cbCodePages->setObjectName(QStringLiteral("cbCodePages"));
    cbCodePages->addItems(TCodePages::CodePageNames());
    b.Row(QString(), cbCodePages);
    lblCodePageNote = new QLabel;
    lblCodePageNote->setObjectName(QStringLiteral("lblCodePageNote"));
    lblCodePageNote->setWordWrap(true);
    lblCodePageNote->setStyleSheet(QStringLiteral("color: #A00000;"));
    b.Row(QString(), lblCodePageNote);
    connect(cbCodePages, &QComboBox::currentIndexChanged, this, &Tdlg_preferences::UpdateCodePageNote);
    b.Group(QStringLiteral("File associations"));
    b.Check("chkAss", QStringLiteral("Associate file types with this program"));
    b.Edit("edtAssExt", QStringLiteral("Extensions:"));
    b.FileEdit("edtAssIcon", QStringLiteral("Icon:"), kAllFiles);
    b.Stretch();

    b.Page(1);
    b.Group(QStringLiteral("When the program starts"));
    b.Radio("rd_programstart_startpage", QStringLiteral("Show the start page"));
    b.Radio("rd_programstart_openedfiles", QStringLiteral("Open the documents of the last session"));
    b.Radio("rd_programstart_lastfile", QStringLiteral("Open the last file"));
    b.Radio("rd_programstart_allfiles", QStringLiteral("Open all recent files"));
    b.Radio("rd_programstart_none", QStringLiteral("Open a new text document"));
    b.Radio("rd_programstart_multi", QStringLiteral("Open a new PHP/HTML document"));
    b.Radio("rd_programstart_php", QStringLiteral("Open a new PHP document"));
    b.Radio("rd_programstart_html", QStringLiteral("Open a new HTML document"));
    b.Radio("rd_programstart_css", QStringLiteral("Open a new CSS document"));
    b.Radio("rd_programstart_xml", QStringLiteral("Open a new XML document"));
    b.Radio("rd_programstart_js", QStringLiteral("Open a new JavaScript document"));
    b.Radio("rd_programstart_sql", QStringLiteral("Open a new SQL document"));
    b.Radio("rd_programstart_perl", QStringLiteral("Open a new Perl document"));
    b.Radio("rd_programstart_java", QStringLiteral("Open a new Java document"));
    b.Radio("rd_programstart_csharp", QStringLiteral("Open a new C# document"));
    b.Radio("rd_programstart_vb", QStringLiteral("Open a new VBScript document"));
    b.Radio("rd_programstart_python", QStringLiteral("Open a new Python document"));
    b.Radio("rd_programstart_ruby", QStringLiteral("Open a new Ruby document"));
    b.Column(1);
    b.Group(QStringLiteral("Also"));
    b.Check("checkbox_start_unicode", QStringLiteral("New documents are Unicode"));
    b.Check("chk_programstart_loadproject", QStringLiteral("Load the last project"));
    b.Stretch();

    b.Page(2);
    b.Group(QStringLiteral("File types of the highlighters"));
    b.Edit("edt_fileext_php", QStringLiteral("PHP:"));
    b.Edit("edt_fileext_html", QStringLiteral("HTML:"));
    b.Edit("edt_fileext_css", QStringLiteral("CSS:"));
    b.Edit("edt_fileext_js", QStringLiteral("JavaScript:"));
    b.Edit("edt_fileext_xml", QStringLiteral("XML:"));
    b.Edit("edt_fileext_sql", QStringLiteral("SQL:"));
    b.Edit("edt_fileext_perl", QStringLiteral("Perl:"));
    b.Edit("edt_fileext_java", QStringLiteral("Java:"));
    b.Edit("edt_fileext_csharp", QStringLiteral("C#:"));
    b.Edit("edt_fileext_vb", QStringLiteral("VBScript:"));
    b.Edit("edt_fileext_python", QStringLiteral("Python:"));
    b.Edit("edt_fileext_ruby", QStringLiteral("Ruby:"));
    b.Group(QStringLiteral("File browser"));
    b.Edit("edtFilesystemFilter", QStringLiteral("Web files:"));
    b.Stretch();
    b.Column(1);
    b.Stretch();

    b.Page(3);
    b.Group(QStringLiteral("New versions"));
    b.Check("chkAppUpdate", QStringLiteral("Look for a new version when the program starts"));
    b.Edit("edtUpdateAddress", QStringLiteral("Version page:"));
    auto *check = new QPushButton(QStringLiteral("Check for new update Now!"));
    check->setObjectName(QStringLiteral("btnCheckUpdate"));
    connect(check, &QPushButton::clicked, this, [this] { m_host.CheckForUpdate(); });
    b.Row(QString(), check);
    b.Stretch();
    b.Column(1);
    b.Stretch();

    b.Page(21);
    b.Group(QStringLiteral("Folder of the user data files"));
    b.Radio("rbUserPathDefault", QStringLiteral("The default folder"));
    b.Radio("rbUserPathCustom", QStringLiteral("This folder:"));
    b.FolderEdit("edtUserPath", QString(), QStringLiteral("User Path"));
    b.Row(QString(), new QLabel(QStringLiteral("A new folder is used from the next start of the program.")));
    b.Stretch();
    b.Column(1);
    b.Stretch();
}

void Tdlg_preferences::BuildEditorPages(Builder &b)
{
    b.Page(4);
    b.Group(QStringLiteral("Options"));
    b.Check("chkEditorWantTabs", QStringLiteral("Tab key inserts tabs"));
    b.Check("chkEditorTabsToSpaces", QStringLiteral("Tabs to spaces"));
    b.Spin("intEditorTabWidthUpDownSmall", QStringLiteral("Tab width:"), 1, 64);
    b.Check("chkEditorAutoIndent", QStringLiteral("Auto indent"));
    b.Check("chkEditorDragDrop", QStringLiteral("Drag and drop"));
    b.Check("chkEditorGroupUndo", QStringLiteral("Group undo"));
    b.Check("chkEditorShowSpecialChars", QStringLiteral("Show special characters"));
    b.Check("chkEditorShowGutter", QStringLiteral("Show gutter"));
    b.Check("chkEditorWordWrap", QStringLiteral("Word wrap"));
    b.Check("chkEditorEOL", QStringLiteral("Caret beyond the end of the line"));
    b.Group(QStringLiteral("Sizes"));
    b.Spin("intEditorExtraLineSpacingUpDown", QStringLiteral("Extra line spacing:"), -100, 100);
    b.Spin("intEditorMaxUndoUpDown", QStringLiteral("Undo steps:"), 0, 1000000);
    b.Spin("intEditorMaxLeftCharUpDown", QStringLiteral("Longest line:"), 0, 1000000);
    b.Spin("edtRightEdgeUpDown", QStringLiteral("Right edge (0: none):"), 0, 100000);
    b.Group(QStringLiteral("Caret and selection"));
    b.Combo("selEditorInsertCaret", QStringLiteral("Insert caret:"));
    b.Combo("selEditorOverwriteCaret", QStringLiteral("Overwrite caret:"));
    b.Combo("cbSelectionMode", QStringLiteral("Selection mode:"));
    b.Column(1);
    b.Group(QStringLiteral("Fonts"));
    b.Font("FontDialog1.Font", QStringLiteral("Editor Font..."));
    b.Font("FontDialogGutter.Font", QStringLiteral("Gutter Font..."));
    b.Group(QStringLiteral("Colours"));
    b.Colour("colEditorBackground", QStringLiteral("Background:"));
    b.Colour("colEditorActiveLineColor", QStringLiteral("Active line:"));
    b.Colour("colEditorEdgeColor", QStringLiteral("Right edge:"));
    b.Colour("colEditorGutter", QStringLiteral("Gutter:"));
    b.Colour("colEditorBookmarkPanel", QStringLiteral("Bookmarked line:"));
    b.Colour("colEditorMarkColorPanel", QStringLiteral("Marked line:"));
    b.Group(QStringLiteral("Gutter shows"));
    b.Radio("rb_gutter_bookmark", QStringLiteral("Bookmarks"));
    b.Radio("rb_gutter_line", QStringLiteral("Line numbers"));
    b.Radio("rb_gutter_bookmark_manager", QStringLiteral("Bookmarks and line numbers"));
    b.Radio("rb_gutter_none", QStringLiteral("Nothing"));
    b.Stretch();

    b.Page(kHighlighterPage);
    b.Group(QStringLiteral("Intelligent highlighting"));
    b.Check("cb_intelligent_highlighter", QStringLiteral("One highlighter for PHP and HTML together"));
    b.Check("cb_intelligent_highlighter_color", QStringLiteral("Inactive Code"));
    b.Colour("colEditorIntelligentHighlighter", QStringLiteral("Colour of inactive code:"));
    b.Column(1);
    b.Group(QStringLiteral("Versions"));
    b.Combo("cbVersionHTML", QStringLiteral("HTML:"));
    b.Combo("cbVersionPHP", QStringLiteral("PHP:"));
    b.Combo("cbVersionCSS", QStringLiteral("CSS:"));
    b.Check("cb_tag_php1", QStringLiteral("Short open tags (<?)"));
    b.Check("cb_tag_php2", QStringLiteral("ASP tags (<%)"));
    b.Stretch();
    // The colour editor below both columns, made on the first visit.
    m_coloursHolder = new QWidget;
    m_coloursHolder->setObjectName(QStringLiteral("ColoursHolder"));
    new QVBoxLayout(m_coloursHolder);
    m_coloursHolder->layout()->setContentsMargins(0, 0, 0, 0);
    b.Below(m_coloursHolder, 1);

    b.Page(17);
    b.Group(QStringLiteral("Code explorer"));
    b.Check("cb_ce_showfunctionparameters", QStringLiteral("Show the parameters of functions"));
    b.Check("cb_ce_general_hottrack", QStringLiteral("Hot tracking"));
    b.Column(1);
    b.Group(QStringLiteral("Expand automatically"));
    b.Check("cb_ce_autoexpand_classes", QStringLiteral("Classes"));
    b.Check("cb_ce_autoexpand_classimplements", QStringLiteral("Implemented interfaces"));
    b.Check("cb_ce_autoexpand_consts", QStringLiteral("Constants"));
    b.Check("cb_ce_autoexpand_dependencies", QStringLiteral("Dependencies"));
    b.Check("cb_ce_autoexpand_functions", QStringLiteral("Functions"));
    b.Check("cb_ce_autoexpand_interfaceextends", QStringLiteral("Extended interfaces"));
    b.Check("cb_ce_autoexpand_interfaces", QStringLiteral("Interfaces"));
    b.Check("cb_ce_autoexpand_variables", QStringLiteral("Variables"));
    b.Stretch();

    b.Page(15);
    b.Group(QStringLiteral("Completion list"));
    b.Check("chk_codemanager_completion_autotrigger", QStringLiteral("Open the list automatically"));
    b.Combo("cb_codemanager_completion_autotimer", QStringLiteral("After (ms):"));
    b.Check("chk_codemanager_completion_buildin", QStringLiteral("Built-in PHP functions"));
    b.Check("chk_codemanager_completion_keywords", QStringLiteral("PHP keywords"));
    b.Check("chk_codemanager_completion_show_php_functions_parameters",
            QStringLiteral("Show the parameters of PHP functions"));
    b.Check("chk_codemanager_completion_remove_duplicate_variables", QStringLiteral("Remove duplicate variables"));
    b.Check("chk_codemanager_completion_sort", QStringLiteral("Sort the items"));
    b.Group(QStringLiteral("Choosing an item"));
    b.Check("chk_codemanager_completion_fullmatch", QStringLiteral("Select a full match"));
    b.Check("chk_codemanager_completion_nomatch", QStringLiteral("Select the first item when none matches"));
    b.Check("chk_codemanager_completion_space", QStringLiteral("Space closes the list"));
    b.Check("chk_codemanager_completion_accepttab", QStringLiteral("Tab accepts"));
    b.Check("chk_codemanager_completion_accept_enter", QStringLiteral("Only Enter accepts"));
    b.Check("chk_codemanager_completion_closeifempty", QStringLiteral("Close the list when it is empty"));
    b.Column(1);
    b.Group(QStringLiteral("Opens after"));
    b.Check("chk_codemanager_completion_trigger_html_open", QStringLiteral("HTML: <"));
    b.Check("chk_codemanager_completion_trigger_html_close", QStringLiteral("HTML: </"));
    b.Check("chk_codemanager_completion_trigger_entity", QStringLiteral("HTML: &"));
    b.Check("chk_codemanager_completion_trigger_php_variables", QStringLiteral("PHP: $"));
    b.Check("chk_codemanager_completion_trigger_php_objects", QStringLiteral("PHP: ->"));
    b.Check("chk_codemanager_completion_trigger_php_classes", QStringLiteral("PHP: ::"));
    b.Group(QStringLiteral("Parser"));
    b.Combo("cb_codemanager_completion_filechange", QStringLiteral("Parse after a change (ms):"));
    b.Combo("cb_codemanager_completion_nextparser", QStringLiteral("Pause between files (ms):"));
    b.Combo("cb_codemanager_completion_priority", QStringLiteral("Priority:"));
    b.Stretch();

    b.Page(18);
    b.Group(QStringLiteral("Code tips"));
    b.Check("chkEditorTooltip", QStringLiteral("Show code tips"));
    b.Check("chkEditorTooltipExtendedInformation", QStringLiteral("With extended information"));
    b.Stretch();
    b.Column(1);
    b.Stretch();

    b.Page(kAutoCompletePage);
    b.Group(QStringLiteral("Auto completions (Ctrl+J)"));
    m_autoCompleteHolder = new QWidget;
    m_autoCompleteHolder->setObjectName(QStringLiteral("AutoCompleteHolder"));
    m_autoCompleteHolder->setMinimumHeight(380);
    new QVBoxLayout(m_autoCompleteHolder);
    b.Row(QString(), m_autoCompleteHolder);
    b.Column(1);
    b.Stretch();

    b.Page(kAutoCorrectPage);
    b.Group(QStringLiteral("Auto corrections"));
    b.Check("chkEditorAutoCorrectEnabled", QStringLiteral("Correct while typing"));
    b.Check("chkEditorAutoCorrectIgnoreCase", QStringLiteral("Ignore case"));
    b.Check("chkEditorAutoCorrectMaintainCase", QStringLiteral("Maintain case"));
    b.Check("chkEditorAutoCorrectCorrectOnMouseDown", QStringLiteral("Correct on mouse click"));
    b.Column(1);
    b.Group(QStringLiteral("Typed text and correction"));
    m_autoCorrectHolder = new QWidget;
    m_autoCorrectHolder->setObjectName(QStringLiteral("AutoCorrectHolder"));
    m_autoCorrectHolder->setMinimumHeight(380);
    new QVBoxLayout(m_autoCorrectHolder);
    b.Row(QString(), m_autoCorrectHolder);
    b.Stretch();

    b.Page(23);
    b.Group(QStringLiteral("Matching brackets and tags"));
    b.Check("chkEditorBracket", QStringLiteral("Highlight the matching bracket or tag"));
    b.Check("chkMatchingIfElse", QStringLiteral("Also if, else and endif"));
    b.Colour("colEditorBracketColor", QStringLiteral("Matched:"));
    b.Colour("colEditorBracketColorUnmatchedPanel", QStringLiteral("Unmatched:"));
    b.Group(QStringLiteral("Style"));
    b.Radio("rb_bracket_style_normal", QStringLiteral("Normal"));
    b.Radio("rb_bracket_style_bold", QStringLiteral("Bold"));
    b.Radio("rb_bracket_style_underline", QStringLiteral("Underline"));
    b.Radio("rb_bracket_style_bold_underline", QStringLiteral("Bold and underline"));
    b.Column(1);
    b.Group(QStringLiteral("Typing"));
    b.Check("chkEditorAutoIndentBracket", QStringLiteral("Indent after an opening brace"));
    b.Check("chkEditorAutoCloseTags", QStringLiteral("Close tags"));
    b.Check("chkEditorAutoCloseBracket", QStringLiteral("Close brackets and quotes:"));
    b.Check("chkAutoCloseBracket1", QStringLiteral("{ }"));
    b.Check("chkAutoCloseBracket2", QStringLiteral("( )"));
    b.Check("chkAutoCloseBracket3", QStringLiteral("[ ]"));
    b.Check("chkAutoCloseBracket4", QStringLiteral("\" \""));
    b.Check("chkAutoCloseBracket5", QStringLiteral("' '"));
    b.Check("chkAutoCloseBracket6", QStringLiteral("< >"));
    b.Stretch();

    b.Page(14);
    b.Group(QStringLiteral("Search"));
    b.Check("chk_autocomplete", QStringLiteral("Complete search texts from the history"));
    b.Group(QStringLiteral("Search opens"));
    b.Radio("rb_search_default_dialog", QStringLiteral("The search dialog"));
    b.Radio("rb_search_default_toolbar", QStringLiteral("The search toolbar"));
    b.Stretch();
    b.Column(1);
    b.Stretch();

    b.Page(6);
    b.Group(QStringLiteral("Printing"));
    b.Check("chkEditorPrintUseHighlighter", QStringLiteral("In the colours of the highlighter"));
    b.Check("chkEditorPrintBlackAndWhite", QStringLiteral("Black and white"));
    b.Check("chkEditorPrintLineNumbers", QStringLiteral("Line numbers"));
    b.Check("chkEditorPrintWordWrap", QStringLiteral("Word wrap"));
    b.Spin("edt_print_font_size_selector", QStringLiteral("Font size:"), 4, 96);
    b.Column(1);
    b.Group(QStringLiteral("Page"));
    b.Edit("edtEditorPrintTitle", QStringLiteral("Title:"));
    const QStringList tokens{QStringLiteral("$DATE$"), QStringLiteral("$TIME$"), QStringLiteral("$PAGENUM$"),
                             QStringLiteral("$PAGECOUNT$"), QStringLiteral("$LINE$")};
    for (const char *name : {"edtEditorPrintHeader", "edtEditorPrintFooter"}) {
        QLineEdit *edit = b.Edit(name, name == QLatin1StringView("edtEditorPrintHeader") ? QStringLiteral("Header:")
                                                                                         : QStringLiteral("Footer:"));
        b.Words(tokens, [edit](const QString &token) { edit->setText(edit->text() + u' ' + token); });
    }
    b.Stretch();

    b.Page(19);
    b.Group(QStringLiteral("Inline todo and bug comments"));
    auto *php = new QLabel(QStringLiteral("PHP comments begin with //"));
    auto *html = new QLabel(QStringLiteral("HTML comments begin with <!--"));
    php->setTextFormat(Qt::PlainText);
    html->setTextFormat(Qt::PlainText);
    b.Row(QString(), php);
    b.Edit("edt_todo_php_prefix", QStringLiteral("PHP todo:"));
    b.Edit("edt_bug_php_prefix", QStringLiteral("PHP bug:"));
    b.Row(QString(), html);
    b.Edit("edt_todo_html_prefix", QStringLiteral("HTML todo:"));
    b.Edit("edt_bug_html_prefix", QStringLiteral("HTML bug:"));
    b.Stretch();
    b.Column(1);
    b.Stretch();

    b.Page(20);
    b.Group(QStringLiteral("Template of new PHP documents"));
    mTemplatePHP = new QsciScintilla;
    mTemplatePHP->setObjectName(QStringLiteral("mTemplatePHP"));
    mTemplatePHP->setMinimumHeight(260);
    mTemplatePHP->setMarginWidth(0, 0);
    {
        const kx::FontSetting font = m_host.CurrentSettings().font(Id("FontDialog1.Font"));
        QFont editorFont(font.name, font.size > 0 ? font.size : 10);
        editorFont.setStyleHint(QFont::TypeWriter);
        mTemplatePHP->setFont(editorFont);
    }
    b.Row(QString(), mTemplatePHP);
    QsciScintilla *templ = mTemplatePHP;
    b.Words({QStringLiteral("[$username]"), QStringLiteral("[$email]"), QStringLiteral("[$company]"),
             QStringLiteral("[$cursor]"), QStringLiteral("[$year]"), QStringLiteral("[$month]"),
             QStringLiteral("[$day]"), QStringLiteral("[$time]")},
            [templ](const QString &word) {
                templ->insert(word);
                int line = 0;
                int index = 0;
                templ->getCursorPosition(&line, &index);
                templ->setCursorPosition(line, index + int(word.size()));
                templ->setFocus();
            });
    b.Column(1);
    b.Group(QStringLiteral("Author ([$username], [$email], [$company])"));
    b.Edit("edtAuthorName", QStringLiteral("Name:"));
    b.Edit("edtAuthorEmail", QStringLiteral("E-mail:"));
    b.Edit("edtAuthorCompany", QStringLiteral("Company:"));
    b.Stretch();
}

void Tdlg_preferences::BuildDebugPages(Builder &b)
{
    b.Page(9);
    b.Group(QStringLiteral("PHP interpreter"));
    b.FileEdit("editDebugPathPHPInterpreter", QStringLiteral("Interpreter:"), kInterpreterFiles);
    b.Check("chkDebugUsePHP", QStringLiteral("Use this php.ini:"));
    b.FileEdit("editDebugPathIni", QString(), kIniFiles);
    b.Group(QStringLiteral("Output"));
    b.Radio("rbCode", QStringLiteral("Text"));
    b.Radio("rbHTML", QStringLiteral("HTML"));
    b.Check("chkDebugOpenInExBrowser", QStringLiteral("Open in an external browser"));
    b.Column(1);
    b.Group(QStringLiteral("Local web server"));
    b.FolderEdit("edt_localserverpath", QStringLiteral("Document folder:"), QStringLiteral("Local server path"));
    b.Edit("edt_serverpath", QStringLiteral("Address:"));
    b.Edit("edt_port", QStringLiteral("Port:"));
    b.Stretch();

    b.Page(24);
    b.Group(QStringLiteral("Live syntax check"));
    b.Check("chk_realtimesyntaxcheck", QStringLiteral("Check PHP while typing"));
    b.Check("chk_realtimesyntaxcheck_html_css", QStringLiteral("Check HTML and CSS while typing"));
    b.Check("chk_realtimesyntaxcheck_mark", QStringLiteral("Mark the line of an error"));
    b.Check("chk_realtimesyntaxcheck_silent", QStringLiteral("Silently"));
    b.FileEdit("edtLiveSyntaxPHP", QStringLiteral("Interpreter:"), kInterpreterFiles);
    b.Combo("cb_realtimesyntaxcheck_timer", QStringLiteral("Show the error after (ms):"));
    b.Colour("colEditorSyntaxErrorColorPanel", QStringLiteral("Error line:"));
    b.Stretch();
    b.Column(1);
    b.Stretch();
}

void Tdlg_preferences::BuildIntegrationPages(Builder &b)
{
    b.Page(11);
    b.Group(QStringLiteral("Programs"));
    b.Edit("edt_database", QStringLiteral("Database browser:"));
    b.FileEdit("edt_documentation", QStringLiteral("Documentation tool:"), kAllFiles);
    b.FileEdit("edt_testframework", QStringLiteral("Test framework:"), kAllFiles);
    b.FileEdit("edt_ftp", QStringLiteral("FTP program:"), kAllFiles);
    b.Edit("edt_ftpname", QStringLiteral("Its name:"));
    b.Column(1);
    b.Group(QStringLiteral("Web pages of the tools"));
    b.Link(QStringLiteral("phpDocumentor"), QStringLiteral("https://www.phpdoc.org/"));
    b.Link(QStringLiteral("FileZilla"), QStringLiteral("https://filezilla-project.org/"));
    b.Link(QStringLiteral("PHPUnit"), QStringLiteral("https://phpunit.de/"));
    b.Stretch();

    b.Page(12);
    b.Group(QStringLiteral("PHP manual"));
    selPHPLanguage = new QComboBox;
    selPHPLanguage->setObjectName(QStringLiteral("selPHPLanguage"));
    for (const kx::ManualLanguage &language : kx::PhpManualLanguages())
        selPHPLanguage->addItem(QString::fromLatin1(language.item));
    b.Row(QStringLiteral("Language:"), selPHPLanguage);
    b.FileEdit("edtHelpPHP", QStringLiteral("Manual:"), kHelpFiles, true);
    b.Check("chk_extended_phpmanual", QStringLiteral("The extended manual"));
    b.Group(QStringLiteral("Show the manual"));
    b.Radio("rb_phpmanual_display_embed", QStringLiteral("In the program's panel"));
    b.Radio("rb_phpmanual_display_external", QStringLiteral("In a window of its own"));
    b.Column(1);
    b.Group(QStringLiteral("Download"));
    b.Link(QStringLiteral("The PHP manual"), kManualDownloadPage);
    b.Stretch();

    b.Page(16);
    b.Group(QStringLiteral("Manuals"));
    b.FileEdit("edtHelpHTML", QStringLiteral("HTML:"), kAllFiles);
    b.FileEdit("edtHelpCSS", QStringLiteral("CSS:"), kAllFiles);
    b.FileEdit("edtHelpXML", QStringLiteral("XML:"), kAllFiles);
    b.FileEdit("edtHelpSQL", QStringLiteral("SQL:"), kAllFiles);
    b.Stretch();
    b.Column(1);
    b.Stretch();

    b.Page(13);
    b.Group(QStringLiteral("Search addresses (the word is added at the end)"));
    b.Edit("edt_onlinesearch_google", QStringLiteral("Google:"));
    b.Edit("edt_onlinesearch_msn", QStringLiteral("MSN:"));
    b.Edit("edt_onlinesearch_yahoo", QStringLiteral("Yahoo:"));
    b.Edit("edt_onlinesearch_wikipedia", QStringLiteral("Wikipedia:"));
    b.Edit("edt_onlinesearch_koders", QStringLiteral("Koders:"));
    b.Edit("edt_onlinesearch_altavista", QStringLiteral("AltaVista:"));
    b.Stretch();
    b.Column(1);
    b.Stretch();

    b.Page(22);
    b.Group(QStringLiteral("TortoiseSVN"));
    b.FileEdit("edtSvnPath", QStringLiteral("Program:"), kAllFiles);
    b.Group(QStringLiteral("Commands work on"));
    b.Radio("rbSvnFile", QStringLiteral("The document"));
    b.Radio("rbSvnFileBrowser", QStringLiteral("The folder of the file browser"));
    b.Radio("rbSvnProjectBrowser", QStringLiteral("The selection of the project browser"));
    b.Radio("rbSvnProjectRoot", QStringLiteral("The root folder of the project"));
    b.Column(1);
    b.Group(QStringLiteral("Web page"));
    b.Link(QStringLiteral("TortoiseSVN"), QStringLiteral("https://tortoisesvn.net/"));
    b.Stretch();

    b.Page(10);
    b.Group(QStringLiteral("External browsers"));
    b.FileEdit("edt_browser_firefox", QStringLiteral("Firefox:"), kAllFiles);
    b.FileEdit("edt_browser_ie", QStringLiteral("Internet Explorer:"), kAllFiles);
    b.FileEdit("edt_browser_netscape", QStringLiteral("Netscape:"), kAllFiles);
    b.FileEdit("edt_browser_opera", QStringLiteral("Opera:"), kAllFiles);
    b.FileEdit("edt_browser_safari", QStringLiteral("Safari:"), kAllFiles);
    b.Stretch();
    b.Column(1);
    b.Stretch();
}

// ---------------------------------------------------------------- values

void Tdlg_preferences::LoadControls(const kx::SettingsData &values)
{
    m_bindings.Load(values);
    selPHPLanguage->setCurrentIndex(kx::PhpManualLanguageIndex(values.text(Id("selPHPLanguage"))));
}

QWidget *Tdlg_preferences::Control(const QString &name) const
{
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

void Tdlg_preferences::PreviewLexer()
{
    // Only once the dialog has been filled: filling it is no choice.
    if (!m_activated)
        return;
    const TLexerOptions options = DialogLexerOptions();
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
    const QTreeWidgetItem *item = TreeViewPreferenceSelect->currentItem();
    return item ? item->text(0) : QString();
}

void Tdlg_preferences::SelectPage(const QString &nodeText)
{
    const QList<QTreeWidgetItem *> found =
        TreeViewPreferenceSelect->findItems(nodeText, Qt::MatchFixedString | Qt::MatchRecursive);
    if (!found.isEmpty())
        TreeViewPreferenceSelect->setCurrentItem(found.first());
}

void Tdlg_preferences::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_activated)
        Activate();
}

void Tdlg_preferences::Activate()
{
    m_activated = true;
    TreeViewPreferenceSelect->expandAll();
    QTreeWidgetItem *chosen = TreeViewPreferenceSelect->topLevelItem(0);
    QList<QTreeWidgetItem *> nodes;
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
    if (chosen == TreeViewPreferenceSelect->currentItem())
        PageSelected(chosen, nullptr);
}

void Tdlg_preferences::PageSelected(QTreeWidgetItem *item, QTreeWidgetItem *previous)
{
    if (!item)
        return;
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
    if (page == kHighlighterPage)
        LoadHighlighterPage();
    else if (page == kAutoCompletePage)
        LoadAutoCompletePage();
    else if (page == kAutoCorrectPage)
        LoadAutoCorrectPage();
}

void Tdlg_preferences::LoadHighlighterPage()
{
    if (m_colours)
        return;
    // What the colour editor may change, to put back on Close.
    THighlighterSet &highlighters = m_host.Highlighters();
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
    auto *inactive = static_cast<TColourButton *>(Control(QStringLiteral("colEditorIntelligentHighlighter")));
    m_colours->inactiveForeground = [inactive] { return qint32(inactive->Value().value); };
    m_coloursHolder->layout()->addWidget(m_colours);
}

void Tdlg_preferences::LoadAutoCorrectPage()
{
    if (m_autoCorrect)
        return;
    m_autoCorrect = new TAutoCorrectPage(m_autoCorrectHolder);
    m_autoCorrectHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_autoCorrectHolder->layout()->addWidget(m_autoCorrect);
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
    m_autoComplete = new TAutoCompletePage(m_autoCompleteHolder);
    m_autoCompleteHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_autoCompleteHolder->layout()->addWidget(m_autoComplete);
    m_autoComplete->Load(AutoCompleteFilePath(m_userFolder));
}

// ---------------------------------------------------------------- buttons

void Tdlg_preferences::Browse(QLineEdit *edit, const QString &filter, bool phpManual)
{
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
    kx::SettingsData values = m_host.CurrentSettings();
    m_bindings.Store(values);
    const int language = selPHPLanguage->currentIndex();
    LoadControls(PreferenceDefaults(values));
    selPHPLanguage->setCurrentIndex(language);  // the manual's language stays
    cbCodePages->setCurrentIndex(0);
    mTemplatePHP->setText(kx::DefaultPhpTemplate());
    UpdateDependentControls();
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
    const bool codePageApplies = cbCodePages->currentIndex() >= 0 && (chosen == 0 || codePages.IsInstalled(chosen));
    const qint32 pageAfter = codePageApplies ? chosen : codePages.CurrentCodePage();

    // The list files first: when one cannot be written nothing is applied,
    // and the dialog stays open with the user's edits.
    if (m_colours)
        m_colours->SaveSyntaxToReg();
    if (m_autoCorrect && m_autoCorrect->NeedsSaving()) {
        const kx::CodePage filePage(pageAfter == 0 ? codePages.StartupCodePage() : pageAfter);
        const kx::SaveResult saved = SaveAutoCorrectFile(m_userFolder, m_autoCorrect->Items(), filePage);
        if (!saved.ok) {
            PreferencePrompts().error(this, QStringLiteral("Error"), saved.error);
            return false;
        }
    }

    if (codePageApplies)
        codePages.SetCodePage(chosen);
    values.setText(Id("edtCodePages"), QString::number(codePages.CurrentCodePage()));
    const int language = selPHPLanguage->currentIndex();
    const std::span<const kx::ManualLanguage> languages = kx::PhpManualLanguages();
    values.setText(Id("selPHPLanguage"), language >= 0 && language < int(languages.size())
                                             ? QString::fromLatin1(languages[size_t(language)].code)
                                             : QStringLiteral("en"));
    values.setText(Id("edtRightEdge"), QString::number(values.number(Id("edtRightEdgeUpDown"))));

    m_host.ApplyPreferences(values, mTemplatePHP->text(), !SkipDocumentRefresh);
    accept();
    return true;
}

void Tdlg_preferences::RestoreColourFiles()
{
    if (m_colourFiles.isEmpty())
        return;
    THighlighterSet &highlighters = m_host.Highlighters();
    for (const ColourFileSnapshot &file : std::as_const(m_colourFiles)) {
        const QString path = colourFilePath(m_userFolder, file.language);
        const kx::LoadResult<QByteArray> now = kx::ReadWholeFile(path);
        if (!file.bytes) {
            if (now.ok())
                QFile::remove(path);
        } else if (!now.ok() || now.value != *file.bytes) {
            const kx::SaveResult written = kx::WriteFileAtomically(path, *file.bytes);
            if (!written.ok)
                PreferencePrompts().error(this, QStringLiteral("Error"), written.error);
        }
        highlighters.setColours(file.language, file.scheme, false);
    }
    highlighters.announceChange();
}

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
