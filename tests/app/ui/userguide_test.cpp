// The user guide behind Help > Help...: built into the build tree's program
// folder, opened from there through the desktop, and true to the program's
// keys.

#include "common/qtapplication.h"
#include "mainformhome.h"

#include "app/ui/mainform.h"
#include "app/ui/shellcommands.h"
#include "platform/commands/commandregistry.h"
#include "services/appfolders.h"
#include "tools/ui/toolcommands.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Initialised when the file loads, before any test runs; the returned pointer is not read again
// here.
const auto *const kApp = kxtest::AddQtApplication();

// Ends in a slash, so that kBuiltFolder + kGuide is the full path and the comparison with
// ProgramFolderFrom must match that trailing slash too.
const QString kBuiltFolder = QStringLiteral(KX_BINARY_DIR "/data/");
const QString kGuide = QStringLiteral("help/kestrix2007_user_guide.pdf");

// Takes the addresses the program hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL handed over, in order; the tests check for exactly one or for none.
    QList<QUrl> urls;
public slots:
    // A slot so that QDesktopServices::setUrlHandler can reach it by the name "Open"; it is called
    // for file: URLs in place of a real viewer.
    void Open(const QUrl &url) { urls << url; }
};

// Runs pdftotext on pages firstPage to lastPage with output to standard output ("-"). It returns
// an empty string if the process errors or runs past 30 s, so the contains checks fail instead of
// the test hanging.
QString PdfText(const QString &pdf, int firstPage, int lastPage)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(firstPage), QStringLiteral("-l"),
                                                QString::number(lastPage), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

class UserGuideTest : public ::testing::Test, protected kxtest::MainFormHome
{
protected:
    // The data folder and the warning hook are changed before the form is built, so anything the
    // form does at startup already goes through them. The old values are saved for TearDown.
    void SetUp() override
    {
        EnterHome();
        savedDataDir = qgetenv("KESTRIX_DATA_DIR");
        qputenv("KESTRIX_DATA_DIR", kBuiltFolder.toUtf8());
        TShellCommands::Messages &m = TShellCommands::Dialogs();
        savedWarning = m.warning;
        // Warnings are collected instead of shown, so tests can compare the exact texts.
        m.warning = [this](QWidget *, const QString &text) { warnings << text; };
        form = std::make_unique<TMainForm>(nullptr, QStringList());
        form->show();
        // An ASSERT in SetUp ends the test at once if the form did not finish starting.
        ASSERT_TRUE(form->StartupDone());
    }

    void TearDown() override
    {
        // Unset even when the test installed no handler. The form is destroyed before the warning
        // hook is restored, so a warning raised while closing still lands in this fixture's list.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        form->close();
        form.reset();
        TShellCommands::Dialogs().warning = savedWarning;
        qputenv("KESTRIX_DATA_DIR", savedDataDir);
    }

    std::unique_ptr<TMainForm> form;
    QStringList warnings;
    UrlCatcher desktop;
    QByteArray savedDataDir;
    std::function<void(QWidget *, const QString &)> savedWarning;
};

TEST_F(UserGuideTest, HelpOpensTheGuideTheBuildPutBesideTheProgram)
{
    // Run from the build tree, the program takes the build's data folder,
    // and the build printed the guide into it.
    EXPECT_EQ(ProgramFolderFrom(QStringLiteral(KX_BINARY_DIR "/bin")), kBuiltFolder);
    const QString guide = kBuiltFolder + kGuide;
    ASSERT_TRUE(QFileInfo(guide).isFile());

    // From here on, QDesktopServices::openUrl with a file: URL calls desktop.Open instead of a
    // real viewer.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "Open");
    ASSERT_TRUE(form->Commands().Trigger(QStringLiteral("MenuItemHelpHelp")));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    // Exactly one open: Help must neither retry nor open a second address.
    ASSERT_EQ(desktop.urls.size(), 1);
    EXPECT_EQ(desktop.urls[0], QUrl::fromLocalFile(guide));

    // Only the text checks are skipped without pdftotext; the folder and opening checks above have
    // already run.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString first = PdfText(guide, 1, 1);
    EXPECT_TRUE(first.contains("Kestrix User Guide")) << first.toStdString();
    for (const char *chapter : {"Getting started", "Keys", "Where your data lives"})
        EXPECT_TRUE(first.contains(QLatin1String(chapter))) << chapter;
    // Asking for pages 1 to 99 covers every page of a guide up to that length.
    const QString all = PdfText(guide, 1, 99);
    for (const char *text : {"Ctrl+Shift+F1", "FTP Browser", "kestrix2007_5_2.xml", "Kestrix2007professional.conf"})
        EXPECT_TRUE(all.contains(QLatin1String(text))) << text;
}

TEST_F(UserGuideTest, HelpSaysWhenTheGuideIsMissingOrNothingCanShowIt)
{
    // Offscreen there is no desktop to show a PDF: the user is told so.
    ASSERT_TRUE(form->Commands().Trigger(QStringLiteral("MenuItemHelpHelp")));
    // With no URL handler, the desktop cannot open the existing guide. The only warning expected
    // is DesktopOpenFailedText for its full path.
    EXPECT_EQ(warnings, QStringList{DesktopOpenFailedText(kBuiltFolder + kGuide)});

    warnings.clear();
    QTemporaryDir empty;
    // The variable is changed after the form started, so this relies on Help reading
    // KESTRIX_DATA_DIR when it is triggered; the empty folder makes the guide missing.
    qputenv("KESTRIX_DATA_DIR", empty.path().toUtf8());
    // A handler is installed so that any open attempt would show up in urls; the empty list proves
    // that none was made.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "Open");
    ASSERT_TRUE(form->Commands().Trigger(QStringLiteral("MenuItemHelpHelp")));
    EXPECT_EQ(warnings, QStringList{"The help file could not be found!"});
    EXPECT_TRUE(desktop.urls.isEmpty());
}

// Each key the guide's tables give for a menu item is that item's key.
TEST_F(UserGuideTest, EveryKeyTheGuideNamesIsTheKeyOfItsItem)
{
    // Checks the HTML source of the guide in the source tree, not the built PDF.
    QFile page(QStringLiteral(KX_SOURCE_DIR "/docs/help/user_guide.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // One match per command row: the first cell holds the key text, the second the menu path. A
    // cell that contains markup does not match [^<]+, so its row is neither checked nor counted.
    static const QRegularExpression row(QStringLiteral(R"(<tr class="command"><td>([^<]+)</td><td>([^<]+)</td></tr>)"));
    auto plain = [](QString text) {
        return text.replace("&gt;", ">").replace("&amp;", "&");
    };
    // Strips Qt mnemonics: "&&" is parked as \x01, single "&" are removed, then \x01 becomes "&".
    // For example "Save &As" gives "Save As" and "Find && Replace" gives "Find & Replace".
    auto caption = [](QString text) { return text.replace("&&", "\x01").remove('&').replace('\x01', '&'); };

    int rows = 0;
    for (const QRegularExpressionMatch &m : row.globalMatch(html)) {
        ++rows;
        // PortableText parses names like "Ctrl+Shift+F1" the same way in every locale.
        const QKeySequence key(m.captured(1), QKeySequence::PortableText);
        QString item = plain(m.captured(2));
        item = item.left(item.indexOf(": ") < 0 ? item.size() : item.indexOf(": "));
        item = item.mid(item.lastIndexOf(" > ") < 0 ? 0 : item.lastIndexOf(" > ") + 3);
        QStringList owners;
        // Several commands can share a default key, so the test collects every owner of the key
        // and checks membership rather than equality.
        for (TCommand *command : form->Commands().Commands()) {
            if (command->DefaultShortcut() == key)
                owners << caption(command->Caption());
        }
        EXPECT_TRUE(owners.contains(item)) << m.captured(1).toStdString() << " is given for \"" << item.toStdString()
                                          << "\" but belongs to: " << owners.join(", ").toStdString();
    }
    // Keeps the test from passing with no rows checked if the regex stops matching the page's
    // markup.
    EXPECT_GT(rows, 40);
}

} // namespace

#include "userguide_test.moc"
