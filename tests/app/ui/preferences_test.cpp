// The preferences as the main window uses them: where the dialog opens,
// what Close leaves behind, what Apply reaches (highlighters, code page,
// the user's lists in the documents).

#include "app/prefs/listpages.h"
#include "app/prefs/preferencesdialog.h"
#include "app/prefs/prefsprompts.h"
#include "settings/settingsdata.h"
#include "settings/xmllists.h"
#include "app/ui/mainform.h"
#include "app/ui/webhighlighters.h"
#include "common/qtapplication.h"
#include "common/scriptedanswers.h"
#include "documents/codepages.h"
#include "documents/editmemo.h"
#include "documents/highlighters.h"
#include "documents/mainchildform.h"
#include "documents/syntaxcolourspage.h"
#include "lexer/webLexEngine.h"
#include "lexer/webLexOptions.h"
#include "mainformhome.h"
#include "platform/commands/commandregistry.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

#include <deque>

namespace {

// Runs while the test program loads, before any test.
const auto *const kApp = kxtest::AddQtApplication();

using kxtest::NextAnswer;

// Returns an empty array when the file cannot be opened, so a missing file compares the same as an
// empty one in Dump.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, so files go into a user folder that does not exist yet. Open and
// write failures are not checked. The path is returned so a call can be passed straight to
// OpenDocument.
QString WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Every setting, the lexer's and code manager's copies, and every file of
// the user data folder, as text to compare.
QStringList Dump(const TMainForm &form, const QString &userFolder)
{
    QStringList lines;
    const kx::SettingsData &s = form.Settings();
    for (const kx::SettingInfo &info : kx::AllSettings()) {
        // Dereferenced without a check: every element name in AllSettings is expected to resolve
        // to an id.
        const auto id = *kx::FindSetting(QString::fromLatin1(info.elementName));
        QString value = s.valueText(id);
        // valueText alone is replaced for fonts, so that a change to any one field (name, size,
        // height, colour, bold or italic) shows as a difference.
        if (info.kind == kx::SettingKind::Font) {
            const kx::FontSetting f = s.font(id);
            value = QStringLiteral("%1 %2 %3 %4 %5%6").arg(f.name).arg(f.size).arg(f.height).arg(f.color.value)
                        .arg(f.bold).arg(f.italic);
        } else if (info.kind == kx::SettingKind::FontOptions) {
            value = QString::number(s.fontOptions(id).bits);
        }
        lines << QString::fromLatin1(info.elementName) + u'=' + value;
    }
    // The lexer engine's and code manager's copies are dumped too, because the dialog changes them
    // while it is open and Close has to put them back.
    const kx::lexer::TWebLexEngineOptions &options = form.WebHighlighters().Engine().Options();
    lines << QStringLiteral("engine %1 %2 %3 %4 %5")
                 .arg(int(options.PhpVersion())).arg(int(options.CssVersion())).arg(int(options.HtmlVersion()))
                 .arg(options.PhpShortOpenTag()).arg(options.PhpAspTags());
    lines << QStringLiteral("code manager %1").arg(form.WebLexCodeManager()->PhpVersion());
    // Every file under the user folder is dumped as hex, so files written while the dialog was
    // open, and byte-level changes such as line endings, count as differences.
    QDirIterator files(userFolder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        lines << path + u' ' + QString::fromLatin1(ReadBytes(path).toHex());
    }
    // Sorted so the order of the folder walk cannot make two equal states compare as unequal.
    lines.sort();
    return lines;
}

class PreferencesTest : public ::testing::Test, protected kxtest::MainFormHome {
protected:
    // EnterHome comes first, so each window made later reads and writes the temporary folders. The
    // prompt tables are global, so they are saved here and put back in TearDown. Each prompt is
    // replaced by the next entry from the queues a test fills, or by a fixed answer.
    void SetUp() override
    {
        EnterHome();
        saved = PreferencePrompts();
        savedDialogs = TMainChildForm::Dialogs();
        // Edited documents are dropped at close.
        TMainChildForm::Dialogs().ask = [](QWidget *, const QString &, QMessageBox::StandardButtons) {
            return QMessageBox::No;
        };
        PreferencePrompts().askYesNo = [this](QWidget *, TPreferencePrompts::Kind, const QString &) {
            return NextAnswer(yesNo);
        };
        PreferencePrompts().inputText = [this](QWidget *, const QString &, const QString &,
                                               const QString &) -> std::optional<QString> {
            return NextAnswer(inputs);
        };
        // Takes two queued inputs, the name and then the text, with an empty string for a missing
        // one, and always reports the item as accepted.
        PreferencePrompts().autoCompleteItem = [this](QWidget *, QString &name, QString &result) {
            name = NextAnswer(inputs).value_or(QString());
            result = NextAnswer(inputs).value_or(QString());
            return true;
        };
        // Any error the dialog would show fails the test and prints its text.
        PreferencePrompts().error = [](QWidget *, const QString &, const QString &text) {
            ADD_FAILURE() << text.toStdString();
        };
    }
    // The code page is program-wide and outlives the form, so it is reset to 0 here as well as the
    // prompt tables.
    void TearDown() override
    {
        PreferencePrompts() = saved;
        TMainChildForm::Dialogs() = savedDialogs;
        ProgramCodePages().SetCodePage(0);
    }

    // The dialog is fetched from the form after the request. The cast gives null if the form holds
    // no preferences dialog.
    Tdlg_preferences *Open(TMainForm &form, const QString &page)
    {
        form.ShowPreferences(page);
        return qobject_cast<Tdlg_preferences *>(form.PreferencesDialog());
    }
    // Closes the dialog (Apply or Close) and waits until it is gone.
    void Finish(Tdlg_preferences *dialog, bool apply)
    {
        // The QPointer becomes null once the dialog is deleted. sendPostedEvents runs the pending
        // deferred deletes, so the check sees the dialog gone without waiting for the event loop.
        QPointer<Tdlg_preferences> watched(dialog);
        if (apply)
            ASSERT_TRUE(dialog->Apply());
        else
            dialog->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(watched);
    }
    // Each event carries key 0 and only the character as text, so it goes through the editor's
    // typed-text path, where auto-correction reacts to it.
    void Type(TMainChildForm *document, const QString &text)
    {
        for (QChar c : text) {
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(document->EditMemo()->widget(), &e);
        }
    }

    QTemporaryDir files;
    TPreferencePrompts saved;
    TDocumentDialogs savedDialogs;
    // Answers for askYesNo, taken from the front in order.
    std::deque<bool> yesNo;
    // Answers for inputText and autoCompleteItem, taken from the front; an empty optional stands
    // for a cancelled input.
    std::deque<std::optional<QString>> inputs;
};

TEST_F(PreferencesTest, EachEntryOpensTheDialogAtItsPage)
{
    TMainForm form(nullptr, {});
    form.show();
    ASSERT_TRUE(form.Commands().Trigger("aPreferences"));
    auto *dialog = qobject_cast<Tdlg_preferences *>(form.PreferencesDialog());
    ASSERT_TRUE(dialog);
    // The menu command opens on the Editor page, as a modal dialog.
    EXPECT_EQ(dialog->CurrentPage(), "Editor");
    EXPECT_TRUE(dialog->isModal());
    // A second request while it is open brings the same dialog forward.
    form.ShowPreferences("debug");
    EXPECT_EQ(form.PreferencesDialog(), dialog);
    Finish(dialog, false);

    const struct {
        const char *page;
        const char *shown;
    } cases[] = {{"debug", "Debug"}, {"browsers", "Browsers"}, {"", "General"}, {"integration", "Integrations"}};
    for (const auto &c : cases) {
        dialog = Open(form, c.page);
        EXPECT_EQ(dialog->CurrentPage(), c.shown);
        Finish(dialog, false);
    }
    // Reached through the document-host interface, as documents ask for it. It opens at the Syntax
    // Highlighters page with its colours page in place.
    static_cast<IDocumentHost &>(form).ConfigureHighlighters();
    dialog = qobject_cast<Tdlg_preferences *>(form.PreferencesDialog());
    EXPECT_EQ(dialog->CurrentPage(), "Syntax Highlighters");
    EXPECT_TRUE(dialog->ColoursPage());
    Finish(dialog, false);
    form.close();
}

TEST_F(PreferencesTest, DefaultsThenCloseLeaveEverythingAsItWas)
{
    // A list is already on disk, so the New below writes a changed version that Close has to undo.
    WriteBytes(userFolder + "autocomplete.xml", kx::SerializeXmlList(kx::XmlListKind::AutoComplete, {{"fe", "foreach"}}));
    TMainForm form(nullptr, {});
    form.show();
    const QStringList before = Dump(form, userFolder);

    Tdlg_preferences *dialog = Open(form, "syntax highlighters");
    TSyntaxColoursPage *colours = dialog->ColoursPage();
    colours->SelectHighlighter("CSS");
    colours->SelectAttribute(1);
    colours->SetStyle(csBold | csItalic);
    colours->SelectHighlighter("PHP");  // writes the colour files
    dialog->SelectPage("Auto Completions");
    inputs = {"html", "<html>|</html>"};
    dialog->AutoCompleteList()->New();  // writes "autocomplete.xml"
    // Answers yes to the question Defaults asks before it resets the pages.
    yesNo = {true};
    dialog->Defaults();
    static_cast<QComboBox *>(dialog->Control("cbVersionHTML"))->setCurrentIndex(5);
    static_cast<QCheckBox *>(dialog->Control("cb_tag_php2"))->setChecked(true);
    ASSERT_NE(Dump(form, userFolder), before);  // the dialog did change things while open
    Finish(dialog, false);

    // After Close, every setting, both lexer copies and every file of the user folder match the
    // snapshot, including the colour files and the list written while the dialog was open.
    EXPECT_EQ(Dump(form, userFolder), before);
    form.close();
}

TEST_F(PreferencesTest, ClosedAfterAnotherPhpVersionTheLexerHasTheStoredOne)
{
    TMainForm form(nullptr, {});
    form.show();
    const kx::lexer::TWebLexEngineOptions &engine = form.WebHighlighters().Engine().Options();
    // The stored PHP version starts at 1. Index 0 below is a different choice, so the live change
    // can be seen.
    ASSERT_EQ(form.Settings().number(u"cbVersionPHP"), 1);
    Tdlg_preferences *dialog = Open(form, "syntax highlighters");
    static_cast<QComboBox *>(dialog->Control("cbVersionPHP"))->setCurrentIndex(0);
    EXPECT_EQ(int(engine.PhpVersion()), 0);  // shown at once
    EXPECT_EQ(form.WebLexCodeManager()->PhpVersion(), 0);
    Finish(dialog, false);
    // Close puts the stored value back into both the engine and the code manager.
    EXPECT_EQ(int(engine.PhpVersion()), 1);
    EXPECT_EQ(form.WebLexCodeManager()->PhpVersion(), 1);

    // Applied, the choice is stored and stays.
    dialog = Open(form, "syntax highlighters");
    static_cast<QComboBox *>(dialog->Control("cbVersionPHP"))->setCurrentIndex(0);
    Finish(dialog, true);
    EXPECT_EQ(form.Settings().number(u"cbVersionPHP"), 0);
    EXPECT_EQ(int(engine.PhpVersion()), 0);
    EXPECT_EQ(form.WebLexCodeManager()->PhpVersion(), 0);
    form.close();
}

TEST_F(PreferencesTest, AppliedFileTypesChooseTheHighlighterOfFilesOpenedAfterwards)
{
    const QByteArray php = "<?php echo 1; ?>\n";
    TMainForm form(nullptr, {});
    form.show();
    ASSERT_TRUE(form.OpenDocument(WriteBytes(files.filePath("before.phtm"), php), "phtm", false));
    // Before the change ".phtm" is not a PHP type, so the file opens without a highlighter.
    EXPECT_EQ(form.ActiveChild()->SyntaxItem(), TSyntaxItem::None);

    Tdlg_preferences *dialog = Open(form, "");
    dialog->SelectPage("Document Types");
    static_cast<QLineEdit *>(dialog->Control("edt_fileext_php"))->setText("*.php;*.phtm");
    Finish(dialog, true);
    EXPECT_EQ(form.Settings().text(u"edt_fileext_php"), "*.php;*.phtm");
    ASSERT_TRUE(form.OpenDocument(WriteBytes(files.filePath("after.phtm"), php), "phtm", false));
    // Only files opened after Apply are checked; the document opened earlier is left as it was.
    EXPECT_EQ(form.ActiveChild()->SyntaxItem(), TSyntaxItem::Multi);  // PHP, with the intelligent highlighter
    form.close();
}

TEST_F(PreferencesTest, ChosenCodePageReadsAndWritesTheDocuments)
{
    // The 64 bytes 0xC0 to 0xFF.
    QByteArray upper;
    for (int b = 0xC0; b <= 0xFF; ++b)
        upper.append(char(b));
    TMainForm form(nullptr, {});
    form.show();
    Tdlg_preferences *dialog = Open(form, "");
    // The row is looked up from the code page number, not hard-coded, so the list order may
    // change.
    static_cast<QComboBox *>(dialog->Control("cbCodePages"))->setCurrentIndex(TCodePages::RowOfCodePage(1251));
    Finish(dialog, true);
    EXPECT_EQ(form.Settings().text(u"edtCodePages"), "1251");
    EXPECT_EQ(ProgramCodePages().CurrentCodePage(), 1251);

    ASSERT_TRUE(form.OpenDocument(WriteBytes(files.filePath("cyrillic.txt"), upper), "txt", false));
    const QString text = form.ActiveChild()->EditMemo()->text();
    // Under 1251 the 64 bytes become 64 characters, from 0x0410 to 0x044F, and Save As below must
    // write the same bytes back.
    ASSERT_EQ(text.size(), 64);
    EXPECT_EQ(text.front(), QChar(0x0410));
    EXPECT_EQ(text.back(), QChar(0x044F));
    const QString copy = files.filePath("copy.txt");
    // Replaces the file dialog with a fixed answer, so Save As writes to copy.txt without asking.
    TMainChildForm::Dialogs().saveFileName = [copy](QWidget *, const QString &, const QString &, const QString &,
                                                     const QString &) { return copy; };
    ASSERT_TRUE(form.ActiveChild()->actSaveAs());
    EXPECT_EQ(ReadBytes(copy), upper);

    // "(System default)" makes the start-up page current again.
    dialog = Open(form, "");
    static_cast<QComboBox *>(dialog->Control("cbCodePages"))->setCurrentIndex(0);
    Finish(dialog, true);
    EXPECT_EQ(form.Settings().text(u"edtCodePages"), "0");
    EXPECT_EQ(ProgramCodePages().CurrentCodePage(), 0);
    form.close();
}

TEST_F(PreferencesTest, ApplyLeavesTheCaretKeysAndTypingAsTheyWere)
{
    // After each Apply, caret keys move the caret and a typed letter lands
    // there; nothing of the file is selected and replaced.
    const QString path = WriteBytes(files.filePath("keep.php"), "<?php\necho 1;\necho 2;\n");
    TMainForm form(nullptr, {});
    form.show();
    ASSERT_TRUE(form.OpenDocument(path, "php", false));
    TMainChildForm *document = form.ActiveChild();
    TEditMemo *memo = document->EditMemo();
    const auto press = [memo](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent e(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(memo->widget(), &e);
    };
    memo->setCaretXY({3, 2});
    Finish(Open(form, ""), true);
    EXPECT_EQ(memo->caretXY(), (TBufferCoord{3, 2}));
    EXPECT_FALSE(memo->selAvail());
    EXPECT_FALSE(memo->isModified());
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_FALSE(memo->selAvail());
    Type(document, "x");
    press(Qt::Key_Up, Qt::NoModifier);
    Type(document, "y");
    EXPECT_EQ(memo->text(), "<?php\r\necho 1;\r\neycho 2;\r\nx");

    Finish(Open(form, ""), true);
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_FALSE(memo->selAvail());
    Type(document, "z");
    EXPECT_EQ(memo->text(), "z<?php\r\necho 1;\r\neycho 2;\r\nx");
    form.close();
}

TEST_F(PreferencesTest, ListedWordsAreCorrectedWhileTypingAndNewOnesAfterApply)
{
    // One tab-separated pair per line, ending in "\r\n".
    WriteBytes(userFolder + "AutoCorrect.dat", "teh\tthe\r\n");
    TMainForm form(nullptr, {});
    form.show();
    TMainChildForm *document = form.NewDocument();
    // The correction happens when the space is typed.
    Type(document, "teh ");
    EXPECT_EQ(document->EditMemo()->text(), "the ");
    // One undo takes back only the correction and keeps the typed text.
    document->EditMemo()->undo();
    EXPECT_EQ(document->EditMemo()->text(), "teh ");

    Tdlg_preferences *dialog = Open(form, "editor");
    dialog->SelectPage("Auto Corrections");
    inputs = {"adn", "and"};
    // Takes "adn" and "and" from the queue as the new pair's two texts.
    dialog->AutoCorrectList()->New();
    Finish(dialog, true);
    Type(document, "adn ");
    // The pair added through the dialog works in a document that was already open, once Apply is
    // pressed.
    EXPECT_EQ(document->EditMemo()->text(), "teh and ");
    form.close();
}

TEST_F(PreferencesTest, TemplatesReachTheDocumentsItemByItem)
{
    // Names and texts that a joined "[name | ]" text would cut apart.
    const kx::XmlRows rows{{"a | ]b", "x\n[y | ]\n|"}, {"[for", "for (|) {\n}"}};
    WriteBytes(userFolder + "autocomplete.xml", kx::SerializeXmlList(kx::XmlListKind::AutoComplete, rows));
    TMainForm form(nullptr, {});
    form.show();
    // Each row becomes a template with an empty middle field, name and text kept whole.
    const TCodeTemplateList expected{{"a | ]b", "", "x\n[y | ]\n|"}, {"[for", "", "for (|) {\n}"}};
    EXPECT_EQ(form.CodeTemplates(), expected);
    EXPECT_EQ(form.DocumentSettings().codeTemplates, expected);

    Tdlg_preferences *dialog = Open(form, "editor");
    dialog->SelectPage("Auto Completions");
    inputs = {"html", "<html>|</html>"};
    dialog->AutoCompleteList()->New();
    Finish(dialog, true);
    // Three: the two read from the file plus the new one, which comes last.
    ASSERT_EQ(form.DocumentSettings().codeTemplates.size(), 3);
    EXPECT_EQ(form.DocumentSettings().codeTemplates.last(), (TCodeTemplate{"html", "", "<html>|</html>"}));
    form.close();
}

}  // namespace
