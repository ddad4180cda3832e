// The pages of the preferences dialog: which control stands for which
// setting, how they are grouped, and the few controls of their own (the
// code pages, the manual's language, the template of PHP documents).

#include "app/prefs/preferencesdialog.h"
#include "app/prefs/preferencesdialog_p.h"

#include "documents/codepages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

using namespace prefsdetail;

namespace {

// Filter strings in Qt's file-dialog syntax: each entry is "Label (patterns)" and ";;" separates
// entries. FileEdit stores the chosen one in its button's lambda and hands it to Browse.
const QString kAllFiles = QStringLiteral("All Files (*)");
const QString kHelpFiles = QStringLiteral("Help (*.chm);;All Files (*)");
const QString kInterpreterFiles = QStringLiteral("PHP Interpreter (php*);;All Files (*)");
const QString kIniFiles = QStringLiteral("PHP Ini (*.ini);;All Files (*)");

}  // namespace

// ---------------------------------------------------------------- page builder

// Lays out one page in two columns of group boxes and binds each settings
// control to its setting.
class Tdlg_preferences::Builder {
public:
    // Keeps a reference to the dialog. Every control made here is bound through d.m_bindings, and
    // every connection uses the dialog as its context, so the builder must not outlive the dialog.
    explicit Builder(Tdlg_preferences &dialog) : d(dialog) {}

    // Starts a page. It first closes the previous page with FinishPage, so that page's column
    // stretches are settled. It then gives the widget the dialog returns for this number a
    // vertical layout holding one row of two columns.
    void Page(int number)
    {
        FinishPage();
        QWidget *content = d.Page(number);
        m_outer = new QVBoxLayout(content);
        m_outer->setContentsMargins(8, 8, 8, 8);
        m_columnsRow = new QHBoxLayout;
        m_outer->addLayout(m_columnsRow);
        // The reference to a pointer makes each assignment fill m_columns itself. Both columns get
        // stretch 1, so they start at equal widths until FinishPage zeroes an empty one.
        for (auto *&column : m_columns) {
            column = new QVBoxLayout;
            m_columnsRow->addLayout(column, 1);
        }
        // Everything open on the last page is dropped, so the first row of this page opens a new
        // holder or group in column 0.
        m_column = 0;
        m_group = nullptr;
        m_form = nullptr;
        m_radios = nullptr;
    }
    // Moves to the other column. It first adds a stretch under the current column so that column's
    // groups stay packed at the top. It then forgets the open form so the next row opens a new
    // holder or group. m_radios is left as it is; only Group, RadioGroup and Page reset it.
    void Column(int column)
    {
        Stretch();
        m_column = column;
        m_group = nullptr;
        m_form = nullptr;
    }
    // A page with nothing in its second column gives the first all the
    // width (its edits would be cut at half of it otherwise).
    void FinishPage()
    {
        // Does nothing before the first page and on a second call for the same page. Page and
        // BuildPages both call it, and it clears m_columnsRow on the way out.
        if (!m_columnsRow)
            return;
        // A column counts as empty when none of its layout items is a widget; the spacers added by
        // Stretch and Column are not widgets. For example, page 2's second column holds only
        // stretches, so its stretch becomes 0 and column 0, still at 1, takes the whole width.
        for (int i = 0; i < 2; ++i) {
            bool holdsWidgets = false;
            for (int item = 0; item < m_columns[i]->count(); ++item)
                holdsWidgets = holdsWidgets || m_columns[i]->itemAt(item)->widget();
            if (!holdsWidgets)
                m_columnsRow->setStretch(i, 0);
        }
        // Cleared so that a later call for this page returns at once.
        m_columnsRow = nullptr;
    }
    // Opens a titled box at the bottom of the current column with a form of its own. Rows go into
    // it until the next Group, Column, Stretch or Page. It resets m_radios so radios in this box
    // make a new exclusive set. The box is returned for callers that keep it, like the encoding
    // group.
    QGroupBox *Group(const QString &title)
    {
        m_group = new QGroupBox(title);
        m_form = NewForm(m_group);
        m_columns[m_column]->addWidget(m_group);
        m_radios = nullptr;
        return m_group;
    }
    // Makes the next Radio start a new button group without opening a new box.
    void RadioGroup() { m_radios = nullptr; }
    // A widget under both columns.
    void Below(QWidget *widget, int stretch) { m_outer->addWidget(widget, stretch); }
    // The spacer keeps the groups above it at the top of the column. Because the open form is
    // forgotten, any later row opens a fresh holder under the spacer.
    void Stretch()
    {
        m_columns[m_column]->addStretch(1);
        m_group = nullptr;
        m_form = nullptr;
    }

    // A check box takes the full width of its form row, with no label column, since its own text
    // names it.
    QCheckBox *Check(const char *name, const QString &text)
    {
        auto *box = new QCheckBox(text);
        Bind(name, box);
        Form()->addRow(box);
        return box;
    }
    // The first radio after a Page, Group or RadioGroup creates a QButtonGroup owned by the dialog
    // and registers it with the bindings. Later radios join it until m_radios is cleared. For
    // example, on page 0 the three line-break radios share one group, and the two tab radios start
    // another because Group came between.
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
    // A plain text edit bound to its setting. The label, when not empty, goes in the form's label
    // column.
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
        // The lambda captures the dialog and edit pointers and copies filter and phpManual.
        // Because the dialog is the connection's context, the connection ends with it. phpManual
        // is true only for the manual edit on page 12.
        auto [edit, button] = EditWithButton(name, label);
        Tdlg_preferences *dialog = &d;
        QObject::connect(button, &QPushButton::clicked, &d,
                         [dialog, edit, filter, phpManual] { dialog->Browse(edit, filter, phpManual); });
        return edit;
    }
    // Like FileEdit, except the button calls BrowseFolder with the given title and no filter.
    QLineEdit *FolderEdit(const char *name, const QString &label, const QString &title)
    {
        auto [edit, button] = EditWithButton(name, label);
        Tdlg_preferences *dialog = &d;
        QObject::connect(button, &QPushButton::clicked, &d, [dialog, edit, title] { dialog->BrowseFolder(edit, title); });
        return edit;
    }
    // The items come from the setting's own item list through kx::ItemListItems, so the drop-down
    // offers exactly what the setting defines. They are added before Bind, so the combo is already
    // full when the binding gets it.
    QComboBox *Combo(const char *name, const QString &label)
    {
        auto *combo = new QComboBox;
        combo->addItems(kx::ItemListItems(kx::Setting(Id(name)).items));
        Bind(name, combo);
        Row(label, combo);
        return combo;
    }
    // The range is set before Bind, so the spin box is already limited when bound. For example,
    // the tab width allows 1 to 64 and the extra line spacing -100 to 100.
    QSpinBox *Spin(const char *name, const QString &label, int minimum, int maximum)
    {
        auto *spin = new QSpinBox;
        spin->setRange(minimum, maximum);
        Bind(name, spin);
        Row(label, spin);
        return spin;
    }
    // Colour and font buttons are bound like any other control and sit in the form's field column
    // beside their label.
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
    // An empty label gives a full-width row with no label column. Examples are the code page
    // combo, the update button and the user folder edit.
    void Row(const QString &label, QWidget *widget)
    {
        if (label.isEmpty())
            Form()->addRow(widget);
        else
            Form()->addRow(label, widget);
    }
    // A layout as a full-width row of the current form.
    void Row(QLayout *layout) { Form()->addRow(layout); }
    // Clickable words; each click hands its word on. They wrap, so a long
    // row of them never widens the page.
    QLabel *Words(const QStringList &words, const std::function<void(const QString &)> &clicked)
    {
        // Each word becomes a link whose address is the word itself, so linkActivated hands that
        // word back to the callback. The word is escaped as HTML in both places.
        QStringList links;
        for (const QString &word : words)
            links << QStringLiteral("<a href=\"%1\">%1</a>").arg(word.toHtmlEscaped());
        // The non-breaking space plus a normal space keeps each link apart from the next while
        // still letting the label break lines between links.
        auto *label = new QLabel(links.join(QStringLiteral("&nbsp; ")));
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        // The callback is copied into the lambda, so a temporary std::function given by the caller
        // stays alive for as long as the connection does.
        QObject::connect(label, &QLabel::linkActivated, &d, [clicked](const QString &word) { clicked(word); });
        Form()->addRow(label);
        return label;
    }
    // The address goes into the link unescaped and the visible text escaped. A click passes the
    // address to the host's OpenWebPage, whose result is ignored here.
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
    // A row added while no group is open goes into a margin-less holder widget at the bottom of
    // the current column. Later rows share that holder until Group, Column, Stretch or Page clears
    // m_form.
    QFormLayout *Form()
    {
        if (!m_form) {
            auto *holder = new QWidget;
            m_form = NewForm(holder);
            m_form->setContentsMargins(0, 0, 0, 0);
            m_columns[m_column]->addWidget(holder);
        }
        return m_form;
    }
    // Edits take the width their group has, in every style.
    static QFormLayout *NewForm(QWidget *parent)
    {
        // The form is made with its parent widget, so the parent owns and lays it out.
        auto *form = new QFormLayout(parent);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        return form;
    }
    // Id asserts that the name is a known setting, and the second assertion fails when the
    // bindings refuse the widget. Q_UNUSED keeps builds where Q_ASSERT_X compiles to nothing free
    // of an unused-variable warning.
    void Bind(const char *name, QWidget *widget)
    {
        const bool bound = d.m_bindings.Add(Id(name), widget);
        Q_ASSERT_X(bound, "preferences", name);
        Q_UNUSED(bound);
    }
    // Builds a margin-less row: the edit stretches and the "..." button is fixed at 32 pixels. The
    // names come from the setting name; "edtAssIcon", for example, gives "edtAssIconPair" and
    // "edtAssIconBrowse". Only the edit is bound, and the pair goes into the form as the row's
    // field.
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

    // The dialog whose pages, bindings and host the builder uses.
    Tdlg_preferences &d;
    // The page's outer layout: the two-column row first, then any Below widgets.
    QVBoxLayout *m_outer = nullptr;
    QHBoxLayout *m_columnsRow = nullptr;
    // Index 0 is the left column and 1 the right, as Column takes them.
    QVBoxLayout *m_columns[2] = {};
    int m_column = 0;
    QGroupBox *m_group = nullptr;
    // The form that rows go into now; null makes the next row open a holder through Form.
    QFormLayout *m_form = nullptr;
    // The button group the next Radio joins; null makes it start a new one.
    QButtonGroup *m_radios = nullptr;
};

// The four builders share one Builder, and each page is finished by the next Page call. The page
// built last, page 10, is only finished by the closing FinishPage here.
void Tdlg_preferences::BuildPages()
{
    Builder b(*this);
    BuildGeneralPages(b);
    BuildEditorPages(b);
    BuildDebugPages(b);
    BuildIntegrationPages(b);
    b.FinishPage();
}

// Pages are built by number in the order given, not in numeric order; page 21 belongs to this
// group.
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
    // The box is kept in the dialog so other dialog code can reach this group of encoding radios.
    m_encodingGroup = b.Group(QStringLiteral("Encoding of new files"));
    b.Radio("rb_encoding_ansi", QStringLiteral("ANSI (the code page below)"));
    b.Radio("rb_encoding_utf8", QStringLiteral("UTF-8"));
    b.Radio("rb_encoding_utf16le", QStringLiteral("UTF-16 little-endian"));
    b.Radio("rb_encoding_utf16be", QStringLiteral("UTF-16 big-endian"));
    b.Check("chk_utf_bom", QStringLiteral("With a byte-order mark"));
    b.Group(QStringLiteral("Code page (ANSI)"));
    // The code page combo is not bound to a setting. The dialog fills and reads it itself, with
    // items from TCodePages::CodePageNames.
    cbCodePages = new QComboBox;
    cbCodePages->setObjectName(QStringLiteral("cbCodePages"));
    cbCodePages->addItems(TCodePages::CodePageNames());
    b.Row(QString(), cbCodePages);
    lblCodePageNote = new QLabel;
    lblCodePageNote->setObjectName(QStringLiteral("lblCodePageNote"));
    lblCodePageNote->setWordWrap(true);
    // The note is shown in dark red under the combo.
    lblCodePageNote->setStyleSheet(QStringLiteral("color: #A00000;"));
    b.Row(QString(), lblCodePageNote);
    // Connected after addItems. Filling an empty combo selects index 0 and emits
    // currentIndexChanged, so connecting later keeps UpdateCodePageNote from running while the
    // page is built.
    connect(cbCodePages, &QComboBox::currentIndexChanged, this, &Tdlg_preferences::UpdateCodePageNote);
    b.Group(QStringLiteral("File associations"));
    b.Check("chkAss", QStringLiteral("Associate file types with this program"));
    b.Edit("edtAssExt", QStringLiteral("Extensions:"));
    b.FileEdit("edtAssIcon", QStringLiteral("Icon:"), kAllFiles);
    b.Stretch();

    // Only one Group is opened, so all eighteen start-up radios form one exclusive set.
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
    // This button is not bound to any setting. A click asks the host to check for an update at
    // once, whatever the edits above hold.
    auto *check = new QPushButton(QStringLiteral("Check for new update Now!"));
    check->setObjectName(QStringLiteral("btnCheckUpdate"));
    connect(check, &QPushButton::clicked, this, [this] { m_host.CheckForUpdate(); });
    b.Row(QString(), check);
    b.Stretch();
    b.Column(1);
    b.Stretch();

    // The folder edit has no label, so it sits full-width under the "This folder:" radio.
    b.Page(21);
    b.Group(QStringLiteral("Folder of the user data files"));
    b.Radio("rbUserPathDefault", QStringLiteral("The default folder"));
    b.Radio("rbUserPathCustom", QStringLiteral("This folder:"));
    b.FolderEdit("edtUserPath", QString(), QStringLiteral("User Path"));
    // The note is a plain full-width row in the same group.
    b.Row(QString(), new QLabel(QStringLiteral("A new folder is used from the next start of the program.")));
    b.Stretch();
    b.Column(1);
    b.Stretch();
}

void Tdlg_preferences::BuildEditorPages(Builder &b)
{
    // The caret and selection combos take their items from their settings' lists.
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
    // Undo steps and the longest line allow up to a million.
    b.Spin("intEditorMaxUndoUpDown", QStringLiteral("Undo steps:"), 0, 1000000);
    b.Spin("intEditorMaxLeftCharUpDown", QStringLiteral("Longest line:"), 0, 1000000);
    // As the label says, 0 turns the right edge off.
    b.Spin("edtRightEdgeUpDown", QStringLiteral("Right edge (0: none):"), 0, 100000);
    b.Group(QStringLiteral("Caret and selection"));
    b.Combo("selEditorInsertCaret", QStringLiteral("Insert caret:"));
    b.Combo("selEditorOverwriteCaret", QStringLiteral("Overwrite caret:"));
    b.Combo("cbSelectionMode", QStringLiteral("Selection mode:"));
    b.Column(1);
    b.Group(QStringLiteral("Fonts"));
    // Setting names that contain a dot are used as they stand; Id looks them up by the full name.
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

    // Page number kHighlighterPage; the dialog's shared header also names the auto-complete and
    // auto-correct pages.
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
    // The layout is made with the holder as its parent, so content added later can go into
    // m_coloursHolder->layout().
    new QVBoxLayout(m_coloursHolder);
    m_coloursHolder->layout()->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the holder the page's remaining height under the two columns.
    b.Below(m_coloursHolder, 1);

    // Code explorer switches: general ones on the left, automatic expansion on the right.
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

    // The two timing combos and the priority combo take their values from their settings' item
    // lists, like every Combo.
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

    // The list takes the whole page.
    b.Page(kAutoCompletePage);
    // This box is made directly rather than through Group, so no form or column holds it. The
    // holder inside starts empty and gets its content later.
    auto *completions = new QGroupBox(QStringLiteral("Auto completions (Ctrl+J)"));
    m_autoCompleteHolder = new QWidget(completions);
    m_autoCompleteHolder->setObjectName(QStringLiteral("AutoCompleteHolder"));
    // The 300-pixel minimum keeps the list usable even when the dialog is small.
    m_autoCompleteHolder->setMinimumHeight(300);
    new QVBoxLayout(m_autoCompleteHolder);
    (new QVBoxLayout(completions))->addWidget(m_autoCompleteHolder);
    // Both columns stay empty on this page, so FinishPage zeroes their stretches and this box,
    // with stretch 1, fills the page.
    b.Below(completions, 1);

    // The correction switches sit in the left column. The right column has only a stretch, so the
    // left one takes the width, and the table of corrections goes below both.
    b.Page(kAutoCorrectPage);
    b.Group(QStringLiteral("Auto corrections"));
    b.Check("chkEditorAutoCorrectEnabled", QStringLiteral("Correct while typing"));
    b.Check("chkEditorAutoCorrectIgnoreCase", QStringLiteral("Ignore case"));
    b.Check("chkEditorAutoCorrectMaintainCase", QStringLiteral("Maintain case"));
    b.Check("chkEditorAutoCorrectCorrectOnMouseDown", QStringLiteral("Correct on mouse click"));
    b.Column(1);
    // Column already closed the left column with a stretch; this one fills the empty right column.
    b.Stretch();
    auto *corrections = new QGroupBox(QStringLiteral("Typed text and correction"));
    // Made with the same 300-pixel minimum and empty layout as the auto-complete holder.
    m_autoCorrectHolder = new QWidget(corrections);
    m_autoCorrectHolder->setObjectName(QStringLiteral("AutoCorrectHolder"));
    m_autoCorrectHolder->setMinimumHeight(300);
    new QVBoxLayout(m_autoCorrectHolder);
    (new QVBoxLayout(corrections))->addWidget(m_autoCorrectHolder);
    b.Below(corrections, 1);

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
    // These seven check boxes are independent. None of them is disabled here when the main "Close
    // brackets" box is off.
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
    // The print font size is limited to 4 to 96.
    b.Spin("edt_print_font_size_selector", QStringLiteral("Font size:"), 4, 96);
    b.Column(1);
    b.Group(QStringLiteral("Page"));
    b.Edit("edtEditorPrintTitle", QStringLiteral("Title:"));
    // The placeholders offered under both the header and the footer edits.
    const QStringList tokens{QStringLiteral("$DATE$"), QStringLiteral("$TIME$"), QStringLiteral("$PAGENUM$"),
                             QStringLiteral("$PAGECOUNT$"), QStringLiteral("$LINE$")};
    // The same code builds the header and the footer. Each iteration binds its edit and puts its
    // own row of placeholder links under it.
    for (const char *name : {"edtEditorPrintHeader", "edtEditorPrintFooter"}) {
        // The const char* is compared by content through QLatin1StringView, not as a pointer.
        QLineEdit *edit = b.Edit(name, name == QLatin1StringView("edtEditorPrintHeader") ? QStringLiteral("Header:")
                                                                                         : QStringLiteral("Footer:"));
        // Each lambda captures its own edit, so header links change only the header. A click
        // appends a space and the token; "Page" followed by a click on $PAGENUM$ gives "Page
        // $PAGENUM$".
        b.Words(tokens, [edit](const QString &token) { edit->setText(edit->text() + u' ' + token); });
    }
    b.Stretch();

    b.Page(19);
    b.Group(QStringLiteral("Inline todo and bug comments"));
    auto *php = new QLabel(QStringLiteral("PHP comments begin with //"));
    auto *html = new QLabel(QStringLiteral("HTML comments begin with <!--"));
    // Plain text stops QLabel from guessing rich text, so "<!--" shows as written instead of being
    // read as markup.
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
    // The template editor is not bound to a setting; the dialog fills and saves it through the
    // host's PhpTemplate and ApplyPreferences.
    mTemplatePHP = new QsciScintilla;
    mTemplatePHP->setObjectName(QStringLiteral("mTemplatePHP"));
    mTemplatePHP->setMinimumHeight(260);
    // Margin 0 is given width 0, so no margin is shown beside the template text.
    mTemplatePHP->setMarginWidth(0, 0);
    {
        // The editor font comes from the settings as they stand when the page is built, not from
        // the font button on page 4. A size of 0 or less falls back to 10 points. The TypeWriter
        // hint asks for a fixed-pitch font if the named one is missing.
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
                // QsciScintilla::insert leaves the cursor where it was, so the cursor is moved
                // past the word by hand. Inserting "[$year]" (7 characters) at index 4 of a line
                // moves the cursor to index 11. Focus then goes back to the editor from the
                // clicked link.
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
    // The php.ini edit has no label, so it sits full-width under its check box.
    b.Page(9);
    b.Group(QStringLiteral("PHP interpreter"));
    b.FileEdit("editDebugPathPHPInterpreter", QStringLiteral("Interpreter:"), kInterpreterFiles);
    b.Check("chkDebugUsePHP", QStringLiteral("Use this php.ini:"));
    b.FileEdit("editDebugPathIni", QString(), kIniFiles);
    b.Group(QStringLiteral("Output"));
    // Text and HTML output are one exclusive pair.
    b.Radio("rbCode", QStringLiteral("Text"));
    b.Radio("rbHTML", QStringLiteral("HTML"));
    b.Check("chkDebugOpenInExBrowser", QStringLiteral("Open in an external browser"));
    b.Column(1);
    b.Group(QStringLiteral("Local web server"));
    b.FolderEdit("edt_localserverpath", QStringLiteral("Document folder:"), QStringLiteral("Local server path"));
    b.Edit("edt_serverpath", QStringLiteral("Address:"));
    // The port is a text edit, not a spin box, so its value is taken as typed.
    b.Edit("edt_port", QStringLiteral("Port:"));
    b.Stretch();

    b.Page(24);
    b.Group(QStringLiteral("Live syntax check"));
    b.Check("chk_realtimesyntaxcheck", QStringLiteral("Check PHP while typing"));
    b.Check("chk_realtimesyntaxcheck_html_css", QStringLiteral("Check HTML and CSS while typing"));
    b.Check("chk_realtimesyntaxcheck_mark", QStringLiteral("Mark the line of an error"));
    b.Check("chk_realtimesyntaxcheck_silent", QStringLiteral("Silently"));
    // The live check has an interpreter path of its own, separate from the one on page 9.
    b.FileEdit("edtLiveSyntaxPHP", QStringLiteral("Interpreter:"), kInterpreterFiles);
    b.Combo("cb_realtimesyntaxcheck_timer", QStringLiteral("Show the error after (ms):"));
    b.Colour("colEditorSyntaxErrorColorPanel", QStringLiteral("Error line:"));
    b.Stretch();
    b.Column(1);
    b.Stretch();
}

void Tdlg_preferences::BuildIntegrationPages(Builder &b)
{
    // The link group beside the program paths opens each address through the host.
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
    // The manual language combo is not bound to a setting. It is filled from
    // kx::PhpManualLanguages, taking each entry's item text as Latin-1.
    selPHPLanguage = new QComboBox;
    selPHPLanguage->setObjectName(QStringLiteral("selPHPLanguage"));
    for (const kx::ManualLanguage &language : kx::PhpManualLanguages())
        selPHPLanguage->addItem(QString::fromLatin1(language.item));
    b.Row(QStringLiteral("Language:"), selPHPLanguage);
    // The true flag tells Browse that this edit holds the PHP manual; it is the only FileEdit that
    // sets it.
    b.FileEdit("edtHelpPHP", QStringLiteral("Manual:"), kHelpFiles, true);
    b.Check("chk_extended_phpmanual", QStringLiteral("The extended manual"));
    b.Group(QStringLiteral("Show the manual"));
    b.Radio("rb_phpmanual_display_embed", QStringLiteral("In the program's panel"));
    b.Radio("rb_phpmanual_display_external", QStringLiteral("In a window of its own"));
    b.Column(1);
    b.Group(QStringLiteral("Download"));
    // The download address is the one the shared header defines, so other dialog code can use the
    // same one.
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
    // As the group title says, the searched word is added to the end of each address.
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
    // The four radios of the SVN target share one exclusive group.
    b.Radio("rbSvnProjectBrowser", QStringLiteral("The selection of the project browser"));
    b.Radio("rbSvnProjectRoot", QStringLiteral("The root folder of the project"));
    b.Column(1);
    b.Group(QStringLiteral("Web page"));
    b.Link(QStringLiteral("TortoiseSVN"), QStringLiteral("https://tortoisesvn.net/"));
    b.Stretch();

    // The last page built. BuildPages finishes it with its closing FinishPage, since no later Page
    // call will.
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
