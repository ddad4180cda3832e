/*
 * Tests the preferences dialog against a fake host that serves settings, highlighters, code pages
 * and lexer options and records what the dialog hands back. The fixture swaps the global
 * preference prompts for lambdas that log each question and pop scripted answers from queues, then
 * restores the originals after each test. Each test builds a dialog on the fake host, drives its
 * controls or page objects, and then calls Apply, Defaults or reject. It then checks the recorded
 * host state or the bytes of files in a per-test temporary user folder.
 */
#include "app/prefs/listpages.h"
#include "app/prefs/preferencesdialog.h"
#include "app/prefs/prefsprompts.h"
#include "app/prefs/userlists.h"
#include "settings/settingsdata.h"
#include "settings/xmllists.h"
#include "common/qtapplication.h"
#include "common/scriptedanswers.h"
#include "documents/codepages.h"
#include "documents/highlighters.h"
#include "documents/syntaxcolourspage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <deque>

namespace {

// Initialised once at namespace scope, before any test runs; the pointer itself is never read
// afterwards.
const auto *const kApp = kxtest::AddQtApplication();

using kxtest::NextAnswer;

// Callers must pass a name the settings table knows, because the lookup result is dereferenced
// without a check.
kx::SettingId Id(const char *name)
{
    return *kx::FindSetting(QString::fromLatin1(name));
}

// An unreadable file yields a fixed placeholder instead of an empty array, so a byte comparison
// fails with readable output rather than matching empty content.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE here returns only from this helper; WriteOnly truncates, so the file ends up holding
// exactly the given bytes.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Stands in for the dialog's host: every getter serves a public field the test sets up, and every
// callback records its arguments for later checks.
class FakeHost : public IPreferencesHost {
public:
    const kx::SettingsData &CurrentSettings() const override { return settings; }
    QString UserFolder() const override { return userFolder; }
    // A fixed program folder, so the default icon path that Apply stores can be compared as a
    // literal.
    QString ProgramFolder() const override { return QStringLiteral("/program/"); }
    THighlighterSet &Highlighters() override { return highlighters; }
    TCodePages &CodePages() override { return codePages; }
    QString PhpTemplate() const override { return phpTemplate; }
    TLexerOptions LexerOptions() const override { return lexer; }
    void PreviewLexerOptions(const TLexerOptions &options) override { previews << options; }
    void ApplyPreferences(const kx::SettingsData &values, const QString &templ, bool refresh) override
    {
        applied = values;
        appliedTemplate = templ;
        refreshed = refresh;
    }
    // Update checks do nothing, and web pages report success without opening anything.
    void CheckForUpdate() override {}
    bool OpenWebPage(const QString &) override { return true; }

    kx::SettingsData settings;
    QString userFolder;
    THighlighterSet highlighters;
    // Starts on page 1252, and the predicate accepts every page except 1257; the code-page test
    // relies on 1257 being refused.
    TCodePages codePages{1252, [](qint32 number) { return number != 1257; }};
    // Apply without edits must hand this template back unchanged, and Defaults must replace it.
    QString phpTemplate = QStringLiteral("<?php\n[$cursor]\n?>");
    TLexerOptions lexer;
    // Each PreviewLexerOptions call is appended in order, so a test can count previews and read
    // the latest.
    QList<TLexerOptions> previews;
    // Stays empty until Apply reaches the host, which lets tests prove that reject applies
    // nothing.
    std::optional<kx::SettingsData> applied;
    QString appliedTemplate;
    bool refreshed = false;
};

// Answers the dialog's questions from queues; an unexpected question fails.
class PreferencesDialogTest : public ::testing::Test {
protected:
    // Saves the global prompts before replacing them, so TearDown can restore them.
    void SetUp() override
    {
        saved = PreferencePrompts();
        // A fresh temporary folder per test, so files written by one test never reach another; the
        // trailing slash matches ProgramFolder's form.
        host.userFolder = folder.path() + u'/';
        TPreferencePrompts &p = PreferencePrompts();
        // Yes/no questions and OK/Cancel warnings share one answer queue and one log, so a test's
        // yesNo lists answers for both kinds in the order they are asked.
        p.askYesNo = [this](QWidget *, TPreferencePrompts::Kind, const QString &text) {
            asked << text;
            return NextAnswer(yesNo);
        };
        p.warnOkCancel = [this](QWidget *, const QString &text) {
            asked << text;
            return NextAnswer(yesNo);
        };
        // Errors are only logged and consume no answer.
        p.error = [this](QWidget *, const QString &, const QString &text) { errors << text; };
        // Logs the label joined with the prefilled value; a nullopt in the inputs queue acts as a
        // cancelled box.
        p.inputText = [this](QWidget *, const QString &, const QString &label,
                             const QString &value) -> std::optional<QString> {
            asked << label + value;
            return NextAnswer(inputs);
        };
        p.openFile = [this](QWidget *, const QString &, const QString &) { return NextAnswer(files); };
        // Logs "name=result" as shown before the edit; a nullopt answer returns false and leaves
        // both strings untouched, while a pair overwrites them.
        p.autoCompleteItem = [this](QWidget *, QString &name, QString &result) {
            itemShown << name + u'=' + result;
            const std::optional<std::pair<QString, QString>> item = NextAnswer(items);
            if (!item)
                return false;
            name = item->first;
            result = item->second;
            return true;
        };
    }
    // The replacement lambdas capture this fixture, so they must be removed before it is
    // destroyed.
    void TearDown() override { PreferencePrompts() = saved; }

    // A missing or wrongly typed control records a failure naming it and returns null.
    template <class W>
    W *Get(Tdlg_preferences &dialog, const char *name)
    {
        auto *widget = qobject_cast<W *>(dialog.Control(QString::fromLatin1(name)));
        EXPECT_TRUE(widget) << name;
        return widget;
    }

    QTemporaryDir folder;
    FakeHost host;
    TPreferencePrompts saved;
    std::deque<bool> yesNo;
    std::deque<std::optional<QString>> inputs;
    std::deque<QString> files;
    std::deque<std::optional<std::pair<QString, QString>>> items;
    // asked and errors hold the prompt texts in call order; itemShown holds what the auto-complete
    // editor was opened with.
    QStringList asked, errors, itemShown;
};

TEST_F(PreferencesDialogTest, OpensAtTheLastRequestedPageOrGeneral)
{
    {
        // Scoped so this dialog is destroyed before the loop below builds its own.
        Tdlg_preferences dialog(host);
        EXPECT_EQ(dialog.PageNames().size(), 25);
        EXPECT_EQ(dialog.PageNames().join(u','),
                  "General,On Startup,Document Types,Program Update,User Path,Editor,Syntax Highlighters,"
                  "Code Explorer,Code Completions,Code Tip,Auto Completions,Auto Corrections,Matching Tokens,"
                  "Search,Print,Inline Todo/Bug,Templates,Debug,Live Syntax Check,Integrations,PHP Manual,"
                  "Other Manuals,Web Search,TortoiseSVN,Browsers");
    }
    // RequestPage returns whether the request matched a page; matching ignores case and also
    // accepts "integration" in the singular.
    const struct {
        QStringList requests;
        const char *page;
    } cases[] = {
        {{}, "General"},
        {{"debug"}, "Debug"},
        {{"debug", "editor"}, "Debug"},  // the later one in the order of the flags
        {{"editor", "debug"}, "Debug"},
        {{"integration"}, "Integrations"},
        {{"integrations"}, "Integrations"},
        {{"search"}, "Search"},
        {{"web search", "print"}, "Web Search"},
        {{"PHP Manual"}, "PHP Manual"},
        {{"code explorer"}, "Code Explorer"},
        {{"no such page"}, "General"},
    };
    for (const auto &c : cases) {
        Tdlg_preferences dialog(host);
        for (const QString &request : c.requests)
            EXPECT_EQ(dialog.RequestPage(request), request != "no such page");
        // The page is checked only after show(), when the dialog opens on the chosen page.
        dialog.show();
        EXPECT_EQ(dialog.CurrentPage(), c.page) << c.requests.join(u',').toStdString();
    }
}

// Every setting of the dialog's groups has its control. The others (from
// the themes on, in the settings' order) belong to menus, panels and other
// dialogs; the author's identity is edited here too.
// At its default size every page fits the dialog: nothing scrolls, an edit
// shows its whole default text, and a list page gives its list the page.
TEST_F(PreferencesDialogTest, EveryPageFitsTheDialogAtItsDefaultSize)
{
    Tdlg_preferences dialog(host);
    dialog.show();
    // The pages sit in a stacked widget, and each page is a scroll area whose scroll bars reveal
    // any overflow.
    auto *pages = dialog.findChild<QStackedWidget *>(QStringLiteral("TabControl"));
    ASSERT_TRUE(pages);
    for (const QString &name : dialog.PageNames()) {
        dialog.SelectPage(name);
        // Lets the layouts settle before any size or scroll range is read.
        QCoreApplication::processEvents();
        auto *scroll = qobject_cast<QScrollArea *>(pages->currentWidget());
        ASSERT_TRUE(scroll) << name.toStdString();
        // A maximum of 0 means the scroll bar has no range, so the content fits.
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << name.toStdString() << " scrolls sideways";
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << name.toStdString() << " scrolls down";
        for (QLineEdit *edit : scroll->widget()->findChildren<QLineEdit *>()) {
            // Hidden and empty edits are skipped, as are the inner editors of spin boxes and combo
            // boxes, which their parent control sizes.
            if (!edit->isVisible() || edit->text().isEmpty() || qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) ||
                qobject_cast<QComboBox *>(edit->parentWidget()))
                continue;
            // The text's pixel width plus a fixed allowance must not exceed the edit's width.
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()) + 12, edit->width())
                << name.toStdString() << ": " << edit->objectName().toStdString() << " cuts its text";
        }
    }
    dialog.SelectPage(QStringLiteral("Auto Completions"));
    QCoreApplication::processEvents();
    QWidget *list = dialog.findChild<QWidget *>(QStringLiteral("AutoCompleteHolder"));
    ASSERT_TRUE(list);
    // The list must take at least two thirds of the stack's height and three quarters of its
    // width; for example, a stack 600 pixels high needs a list at least 400 high.
    EXPECT_GE(list->height() * 3, pages->height() * 2);
    EXPECT_GE(list->width() * 4, pages->width() * 3);
}

TEST_F(PreferencesDialogTest, EverySettingOfItsPagesHasAControl)
{
    Tdlg_preferences dialog(host);
    // These two font entries are expected without a control wherever they fall in the settings'
    // order.
    QStringList without, expected{"FontDialog1_Options", "FontDialogGutter_Name"};
    bool menusAndPanels = false;
    for (const kx::SettingInfo &info : kx::AllSettings()) {
        const QString name = QString::fromLatin1(info.elementName);
        // Once ThemeLayout_Theme is reached the flag stays set, so every later setting except the
        // edtAuthor ones is expected without a control.
        menusAndPanels = menusAndPanels || name == "ThemeLayout_Theme";
        if (menusAndPanels && !name.startsWith("edtAuthor"))
            expected << name;
        // Controls are looked up by "control.property", the form the settings table records.
        if (!dialog.Control(QString::fromLatin1(info.control) + u'.' + QString::fromLatin1(info.property)))
            without << name;
    }
    // Shown by the dialog in a form of their own.
    for (const char *name : {"selPHPLanguage_Text", "edtCodePages_Text", "edtRightEdge_Text"})
        EXPECT_EQ(without.removeAll(QString::fromLatin1(name)), 1) << name;
    // The comparison is order-sensitive, so expected must keep the settings' order.
    EXPECT_EQ(without, expected);
}

TEST_F(PreferencesDialogTest, ApplyWithoutEditsHandsEverySettingBack)
{
    // Values other than the first-run ones in every kind of control.
    kx::SettingsData &s = host.settings;
    s.setChecked(Id("chkEditorWantTabs"), false);
    s.setText(Id("edt_fileext_php"), "*.php");
    s.setNumber(Id("cbSelectionMode"), 0);
    s.setNumber(Id("intEditorTabWidthUpDownSmall"), 8);
    s.setNumber(Id("edtRightEdgeUpDown"), 80);
    s.setText(Id("edtRightEdge"), "80");
    // A system colour index and a plain RGB value cover both kinds of colour setting.
    s.setColor(Id("colEditorGutter"), kx::ColorValue::system(15));
    s.setColor(Id("colEditorBookmarkPanel"), kx::ColorValue::fromRgb(0x123456));
    kx::FontSetting font = s.font(Id("FontDialog1.Font"));
    font.name = "Monospace";
    font.size = 14;
    s.setFont(Id("FontDialog1.Font"), font);
    s.setChecked(Id("rb_tab_top"), false);
    s.setChecked(Id("rb_tab_bottom"), true);
    // A stored state the controls could not choose: no radio button on.
    s.setChecked(Id("rb_gutter_bookmark"), false);
    // An existing folder; unlike the unset icon in the next test, it is handed back unchanged.
    s.setText(Id("edtAssIcon"), folder.path());  // exists
    s.setText(Id("selPHPLanguage"), "de");

    Tdlg_preferences dialog(host);
    dialog.show();
    ASSERT_TRUE(dialog.Apply());
    ASSERT_TRUE(host.applied);
    QStringList changed;
    for (const kx::SettingInfo &info : kx::AllSettings()) {
        const auto id = *kx::FindSetting(QString::fromLatin1(info.elementName));
        // Fonts and font options are compared as whole values; every other kind is compared
        // through its text form.
        const bool same = info.kind == kx::SettingKind::Font ? s.font(id) == host.applied->font(id)
                          : info.kind == kx::SettingKind::FontOptions
                              ? s.fontOptions(id) == host.applied->fontOptions(id)
                              : s.valueText(id) == host.applied->valueText(id);
        if (!same)
            changed << info.elementName;
    }
    // The failure message lists the names of every setting that came back different.
    EXPECT_EQ(changed, QStringList()) << changed.join(u' ').toStdString();
    EXPECT_EQ(host.appliedTemplate, host.phpTemplate);
    // SkipDocumentRefresh was left at its default, so the host is asked to refresh documents.
    EXPECT_TRUE(host.refreshed);
}

TEST_F(PreferencesDialogTest, ApplyStoresEnglishForAnUnknownLanguageAndTheDefaultIcon)
{
    host.settings.setText(Id("selPHPLanguage"), "xx");
    Tdlg_preferences dialog(host);
    // An unknown language code selects no row.
    EXPECT_EQ(Get<QComboBox>(dialog, "selPHPLanguage")->currentIndex(), -1);
    // Setting this flag makes Apply pass false for the refresh, as the check below shows.
    dialog.SkipDocumentRefresh = true;
    ASSERT_TRUE(dialog.Apply());
    EXPECT_EQ(host.applied->text(Id("selPHPLanguage")), "en");
    EXPECT_EQ(host.applied->text(Id("edtAssIcon")), "/program/res/default.ico");
    EXPECT_FALSE(host.refreshed);
}

TEST_F(PreferencesDialogTest, EditsOfEachKindOfControlComeOut)
{
    // The colour and font prompts are not scripted in SetUp; TearDown still restores them from the
    // saved copy.
    PreferencePrompts().colour = [](QWidget *, const QColor &) { return std::optional<QColor>(QColor(1, 2, 3)); };
    PreferencePrompts().font = [](QWidget *, const QFont &) {
        return std::optional<QFont>(QFont(QStringLiteral("Serif"), 12));
    };
    Tdlg_preferences dialog(host);
    Get<QCheckBox>(dialog, "chkEditorDragDrop")->setChecked(false);
    Get<QLineEdit>(dialog, "edt_fileext_php")->setText("*.php;*.phtm");
    // The combo box is stored by item text, so row 6 comes out as "Time Critical".
    Get<QComboBox>(dialog, "cb_codemanager_completion_priority")->setCurrentIndex(6);
    // The spin box also drives the text setting edtRightEdge, which comes out as "100".
    Get<QSpinBox>(dialog, "edtRightEdgeUpDown")->setValue(100);
    // Checking one radio button clears its sibling, and both states are stored.
    Get<QRadioButton>(dialog, "rd_programstart_php")->setChecked(true);
    // The click opens the scripted colour prompt, whose (1, 2, 3) comes out as 0x010203.
    Get<QPushButton>(dialog, "colEditorBackground")->click();
    Get<QPushButton>(dialog, "FontDialogGutter.Font")->click();
    // The language list is stored by code, so row 9 comes out as "de".
    Get<QComboBox>(dialog, "selPHPLanguage")->setCurrentIndex(9);
    ASSERT_TRUE(dialog.Apply());
    const kx::SettingsData &a = *host.applied;
    EXPECT_FALSE(a.checked(Id("chkEditorDragDrop")));
    EXPECT_EQ(a.text(Id("edt_fileext_php")), "*.php;*.phtm");
    EXPECT_EQ(a.itemText(Id("cb_codemanager_completion_priority")), "Time Critical");
    EXPECT_EQ(a.number(Id("edtRightEdgeUpDown")), 100);
    EXPECT_EQ(a.text(Id("edtRightEdge")), "100");
    EXPECT_TRUE(a.checked(Id("rd_programstart_php")));
    EXPECT_FALSE(a.checked(Id("rd_programstart_startpage")));
    EXPECT_EQ(a.color(Id("colEditorBackground")), kx::ColorValue::fromRgb(0x010203));
    const kx::FontSetting gutter = a.font(Id("FontDialogGutter.Font"));
    EXPECT_EQ(gutter.name, "Serif");
    EXPECT_EQ(gutter.size, 12);
    EXPECT_EQ(gutter.height, -16);
    EXPECT_EQ(a.text(Id("selPHPLanguage")), "de");
}

TEST_F(PreferencesDialogTest, DefaultsAskThenResetAllButTheMachinesOwnSettings)
{
    kx::SettingsData &s = host.settings;
    s.setText(Id("edtHelpPHP"), "/manuals/php.chm");
    s.setText(Id("edt_browser_firefox"), "/usr/bin/firefox");
    s.setText(Id("selPHPLanguage"), "fr");
    s.setChecked(Id("chkEditorWordWrap"), false);
    s.setChecked(Id("chkEditorWantTabs"), false);
    s.setText(Id("edt_fileext_php"), "*.php");
    s.setText(Id("edtAuthorName"), "Ann");
    host.codePages.SetCodePage(1251);

    Tdlg_preferences dialog(host);
    dialog.show();
    // Answering no leaves every control as loaded, so the unchecked box stays unchecked.
    yesNo = {false};
    dialog.Defaults();
    EXPECT_FALSE(Get<QCheckBox>(dialog, "chkEditorWantTabs")->isChecked());
    ASSERT_EQ(asked, QStringList{"You are about to reset the preferences, do you wish to continue?"});

    yesNo = {true};
    dialog.Defaults();
    ASSERT_TRUE(dialog.Apply());
    const kx::SettingsData &a = *host.applied;
    // Manual paths, browser paths, language, word wrap and author name all survive the reset.
    EXPECT_EQ(a.text(Id("edtHelpPHP")), "/manuals/php.chm");
    EXPECT_EQ(a.text(Id("edt_browser_firefox")), "/usr/bin/firefox");
    EXPECT_EQ(a.text(Id("selPHPLanguage")), "fr");
    EXPECT_FALSE(a.checked(Id("chkEditorWordWrap")));
    EXPECT_EQ(a.text(Id("edtAuthorName")), "Ann");
    EXPECT_TRUE(a.checked(Id("chkEditorWantTabs")));
    EXPECT_EQ(a.text(Id("edt_fileext_php")), "*.php;*.php3;*.php4;*.php5;*.phtml;*.inc;*.tpl");
    // Its own values.
    EXPECT_TRUE(a.checked(Id("chkEditorAutoCorrectCorrectOnMouseDown")));
    EXPECT_FALSE(a.checked(Id("chk_codemanager_completion_buildin")));
    EXPECT_TRUE(a.checked(Id("cb_ce_general_hottrack")));
    EXPECT_TRUE(a.checked(Id("chk_codemanager_completion_accept_enter")));
    EXPECT_EQ(a.color(Id("colEditorEdgeColor")), kx::ColorValue::fromRgb(0xFFFFFF));
    EXPECT_TRUE(a.text(Id("edtFilesystemFilter")).contains("*.inc;*.tpl;*.sql"));
    EXPECT_EQ(a.text(Id("edtAssExt")), "php;php3;php4;php5");
    // The code page resets to 0, and Apply switches the host's code pages to it as well.
    EXPECT_EQ(a.text(Id("edtCodePages")), "0");
    EXPECT_EQ(host.codePages.CurrentCodePage(), 0);
    EXPECT_EQ(a.font(Id("FontDialogGutter.Font")).color, kx::ColorValue::fromRgb(0));
    // Defaults also replaces the PHP template that Apply hands to the host.
    EXPECT_EQ(host.appliedTemplate, "<?php\n\n/**\n * @author [$username]\n * @copyright [$year]\n */\n\n[$cursor]\n\n?>");
}

TEST_F(PreferencesDialogTest, LexerShowsEachChoiceAtOnceAndIsPutBackOnClose)
{
    // The combo boxes show these live lexer values rather than the stored settings.
    host.lexer = {0, 1, 3, true, false};  // what the lexer has, not what is stored
    Tdlg_preferences dialog(host);
    EXPECT_EQ(Get<QComboBox>(dialog, "cbVersionPHP")->currentIndex(), 0);
    EXPECT_EQ(Get<QComboBox>(dialog, "cbVersionHTML")->currentIndex(), 3);
    dialog.show();
    // Neither construction nor show sends a preview.
    EXPECT_TRUE(host.previews.isEmpty());
    Get<QComboBox>(dialog, "cbVersionPHP")->setCurrentIndex(1);
    Get<QCheckBox>(dialog, "cb_tag_php2")->setChecked(true);
    // Each change sends one preview at once, carrying every current choice.
    ASSERT_EQ(host.previews.size(), 2);
    EXPECT_EQ(host.previews.last(), (TLexerOptions{1, 1, 3, true, true}));
    // Rejecting sends one more preview with the options the dialog started from, and applies
    // nothing.
    dialog.reject();
    EXPECT_EQ(host.previews.last(), host.lexer);
    EXPECT_FALSE(host.applied);
}

TEST_F(PreferencesDialogTest, CodePageThatCannotBeOpenedIsNeitherAppliedNorStored)
{
    const struct {
        qint32 chosen;
        qint32 stored;  // the page in use after Apply
        bool note;
    } cases[] = {
        {1251, 1251, false},
        {1257, 1251, true},  // no converter: the page in use stays, and is stored
        {0, 0, false},       // the start-up page again
        {28605, 28605, false},
    };
    // Each case starts from the outcome of the one before it, beginning at page 0.
    host.codePages.SetCodePage(0);
    for (const auto &c : cases) {
        Tdlg_preferences dialog(host);
        dialog.show();
        Get<QComboBox>(dialog, "cbCodePages")->setCurrentIndex(TCodePages::RowOfCodePage(c.chosen));
        auto *note = dialog.findChild<QLabel *>("lblCodePageNote");
        // The note shows only for a page the host cannot open.
        EXPECT_EQ(note->isVisible(), c.note) << c.chosen;
        ASSERT_TRUE(dialog.Apply());
        EXPECT_EQ(host.applied->text(Id("edtCodePages")), QString::number(c.stored)) << c.chosen;
        EXPECT_EQ(host.codePages.CurrentCodePage(), c.stored);
        // Feeds the applied values back as stored settings; for example, the 1257 case starts from
        // 1251 and so keeps 1251.
        host.settings = *host.applied;
    }
    // The list shows the page in use.
    Tdlg_preferences dialog(host);
    // The last case left page 28605 in use, and the list shows its name.
    EXPECT_EQ(Get<QComboBox>(dialog, "cbCodePages")->currentText(), "ISO 8859-15 Latin 9");
}

TEST_F(PreferencesDialogTest, DependentControlsFollowTheirSwitch)
{
    Tdlg_preferences dialog(host);
    dialog.show();
    const struct {
        const char *sw;
        const char *dependent;
    } cases[] = {
        {"chkEditorWantTabs", "intEditorTabWidthUpDownSmall"}, {"chkEditorWantTabs", "chkEditorTabsToSpaces"},
        {"chkEditorAutoCloseBracket", "chkAutoCloseBracket6"}, {"chkDebugUsePHP", "editDebugPathIni"},
        {"chkAss", "edtAssIcon"}, {"chk_fileencoding", "rb_encoding_utf8"},
    };
    for (const auto &c : cases) {
        auto *sw = Get<QCheckBox>(dialog, c.sw);
        QWidget *dependent = dialog.Control(QString::fromLatin1(c.dependent));
        // Each switch enables its dependent control when checked and disables it when cleared.
        sw->setChecked(true);
        EXPECT_TRUE(dependent->isEnabled()) << c.dependent;
        sw->setChecked(false);
        EXPECT_FALSE(dependent->isEnabled()) << c.dependent;
    }
}

TEST_F(PreferencesDialogTest, BrowsingForTheExtendedManualWarnsAndOffersAnotherChoice)
{
    const QString big = folder.filePath("php_manual_en.chm");
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file of exactly this size at the chosen path triggers the warning.
    ASSERT_TRUE(file.resize(5245542));
    file.close();
    Tdlg_preferences dialog(host);
    // The first browse returns the large file; after the warning is answered yes, a second file
    // prompt supplies the path that ends up in the edit.
    files = {big, "/manuals/php.chm"};
    yesNo = {true};
    dialog.findChild<QPushButton *>("edtHelpPHPBrowse")->click();
    EXPECT_EQ(Get<QLineEdit>(dialog, "edtHelpPHP")->text(), "/manuals/php.chm");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().startsWith("When configuring the program to use the PHP manual, it can cause"));
}

TEST_F(PreferencesDialogTest, AutoCorrectionsAreWrittenOnlyWhenTheirPageWasOpened)
{
    const QString path = AutoCorrectFilePath(host.userFolder);
    const QByteArray odd = "teh\tthe\n\nx";  // LF breaks, an empty line, no last break
    WriteBytes(path, odd);
    {
        Tdlg_preferences dialog(host);
        dialog.show();
        ASSERT_TRUE(dialog.Apply());
        EXPECT_EQ(ReadBytes(path), odd);
    }
    Tdlg_preferences dialog(host);
    dialog.show();
    dialog.SelectPage("Auto Corrections");
    TAutoCorrectPage *page = dialog.AutoCorrectList();
    ASSERT_TRUE(page);
    // The empty line is dropped, and a line without a tab becomes an entry with an empty
    // correction.
    EXPECT_EQ(page->Items(), (TAutoCorrectList{{"teh", "the"}, {"x", ""}}));

    // New asks for the word, then for its correction.
    inputs = {"adn", "and"};
    page->New();
    inputs = {"abc", ""};  // no correction: not added
    page->New();
    // Row 2 is "adn"; the new name is kept while the cancelled correction leaves "and".
    page->SetCurrentRow(2);
    inputs = {"adn2", std::nullopt};  // the correction box cancelled: it stays
    page->Edit();
    // Answering no keeps the item.
    yesNo = {false};
    page->Delete();
    EXPECT_EQ(asked.last(), "Delete this item?");
    page->SetCurrentRow(0);
    // Return in the list edits the current row, here row 0.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    inputs = {"teh", "THE"};
    QCoreApplication::sendEvent(dialog.findChild<QWidget *>("lbAutoCorrect"), &enter);
    EXPECT_EQ(page->Items(), (TAutoCorrectList{{"teh", "THE"}, {"x", ""}, {"adn2", "and"}}));
    ASSERT_TRUE(dialog.Apply());
    // The file is rewritten with tab separators and CRLF endings; an empty correction still keeps
    // its tab.
    EXPECT_EQ(ReadBytes(path), "teh\tTHE\r\nx\t\r\nadn2\tand\r\n");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PreferencesDialogTest, AnUnreadableAutoCorrectionFileIsKeptUntilTheListChanges)
{
    const QString path = AutoCorrectFilePath(host.userFolder);
    // The length is given explicitly so the NUL bytes stay in the array.
    const QByteArray damaged("teh\tthe\r\n\0\0", 11);
    WriteBytes(path, damaged);
    // Each opening reports exactly one error and shows an empty list; the second pass adds an item
    // before Apply.
    for (const bool edit : {false, true}) {
        Tdlg_preferences dialog(host);
        dialog.show();
        dialog.SelectPage("Auto Corrections");
        EXPECT_EQ(errors.size(), 1);
        errors.clear();
        EXPECT_TRUE(dialog.AutoCorrectList()->Items().isEmpty());
        if (edit) {
            inputs = {"adn", "and"};
            dialog.AutoCorrectList()->New();
        }
        ASSERT_TRUE(dialog.Apply());
        // Without an edit the damaged file is left as it is; an edit replaces it with the new
        // list.
        EXPECT_EQ(ReadBytes(path), edit ? QByteArray("adn\tand\r\n") : damaged);
    }
    // By the end, the backup file holds the damaged bytes.
    EXPECT_EQ(ReadBytes(path + ".bak"), damaged);
}

TEST_F(PreferencesDialogTest, AutoCompletionsAreSavedAtOnceAndPutBackOnClose)
{
    const QString path = AutoCompleteFilePath(host.userFolder);
    ASSERT_TRUE(kx::WriteXmlList(kx::XmlListKind::AutoComplete, path, {{"zeta", "z|"}, {"Alpha", "<a>|</a>"}}).ok);
    const QByteArray before = ReadBytes(path);
    Tdlg_preferences dialog(host);
    dialog.show();
    dialog.SelectPage("Auto Completions");
    TAutoCompletePage *page = dialog.AutoCompleteList();
    ASSERT_TRUE(page);

    // New opens the editor with an empty name and result "|", and the new item is written to the
    // file at once, as its last entry.
    items = {std::pair<QString, QString>("fe", "foreach (| as $v) {\n\t\n}")};
    page->New();
    EXPECT_EQ(itemShown.last(), "=|");
    EXPECT_EQ(kx::ReadXmlList(kx::XmlListKind::AutoComplete, path).value.last(),
              (QStringList{"fe", "foreach (| as $v) {\n\t\n}"}));
    // Edit shows the result as stored, tabs and all.
    page->List()->setCurrentItem(page->List()->topLevelItem(2));
    items = {std::nullopt};
    page->Edit();
    EXPECT_EQ(itemShown.last(), "fe=foreach (| as $v) {\n\t\n}");

    // The first sort is ascending; sorting the same column again reverses it.
    page->SortByColumn(0);
    EXPECT_EQ(page->Rows().first().first(), "Alpha");
    page->SortByColumn(0);
    EXPECT_EQ(page->Rows().first().first(), "zeta");
    // "No" still writes the list, in its order now.
    page->List()->setCurrentItem(page->List()->topLevelItem(1));
    yesNo = {false};
    page->Delete();
    EXPECT_EQ(kx::ReadXmlList(kx::XmlListKind::AutoComplete, path).value.first().first(), "zeta");

    // Rejecting writes back the bytes the file had before the dialog opened.
    dialog.reject();
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(PreferencesDialogTest, ColourEditsAreLiveAndPutBackOnClose)
{
    // An empty result means every colour file loaded.
    ASSERT_TRUE(host.highlighters.loadColourFiles(host.userFolder).isEmpty());
    const QString php = colourFilePath(host.userFolder, "php2");
    const QByteArray fileBefore = ReadBytes(php);
    const TColourScheme webBefore = host.highlighters.colours("php2");

    Tdlg_preferences dialog(host);
    dialog.show();
    dialog.SelectPage("Syntax Highlighters");
    TSyntaxColoursPage *colours = dialog.ColoursPage();
    ASSERT_TRUE(colours);
    colours->SelectHighlighter("PHP");
    colours->SelectAttribute(0);
    colours->SetForeground(0x123456);
    // Switching highlighters writes the colour files, so both the live scheme and the file on disk
    // change.
    colours->SelectHighlighter("SQL");  // writes every colour file
    EXPECT_NE(host.highlighters.colours("php2"), webBefore);
    EXPECT_NE(ReadBytes(php), fileBefore);

    // Rejecting restores both the live scheme and the file's original bytes.
    dialog.reject();
    EXPECT_EQ(host.highlighters.colours("php2"), webBefore);
    EXPECT_EQ(ReadBytes(php), fileBefore);
}

TEST_F(PreferencesDialogTest, AColourFileThatCannotBeWrittenOnAHighlighterSwitchIsReported)
{
    ASSERT_TRUE(host.highlighters.loadColourFiles(host.userFolder).isEmpty());
    // A folder where the SQL file belongs: no write can replace it.
    const QString sql = colourFilePath(host.userFolder, "sql");
    ASSERT_TRUE(QFile::remove(sql));
    ASSERT_TRUE(QDir().mkpath(sql));

    Tdlg_preferences dialog(host);
    dialog.show();
    dialog.SelectPage("Syntax Highlighters");
    ASSERT_TRUE(dialog.ColoursPage());
    // The switch tries to write every colour file; the SQL write fails and is reported once.
    dialog.ColoursPage()->SelectHighlighter("PHP");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors.first().isEmpty());
    dialog.ColoursPage()->SelectHighlighter("(none)");  // nothing is written
    EXPECT_EQ(errors.size(), 1);
    dialog.reject();
}

}  // namespace
