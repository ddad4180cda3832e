/*
 * Tests the file-association feature on three levels: the escaping of the desktop entry's Exec
 * line, the pure mimeapps.list editing functions in mimeapps, and the whole dialog writing real
 * files. The fixture points XDG_CONFIG_HOME and XDG_DATA_HOME at fresh temporary folders before
 * TAssociationPlaces::Current() reads them, and routes the dialog's error box into a list so that
 * failures are asserted rather than shown. The list tests apply SetDefault and then Withdraw to
 * byte strings and compare them line by line with the input. Checks with desktop-file-validate run
 * only when that tool is installed.
 */
#include "common/qtapplication.h"

#include "app/associations/associationsdialog.h"
#include "app/associations/fileassociations.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Initialised once with the file's statics, before any test in it runs.
const auto *const kApp = kxtest::AddQtApplication();

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, so a later contains() check fails instead of
    // stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are created first, because the test's XDG folders start out empty.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An ASSERT inside a void helper returns only from the helper; the calling test goes on, and
    // its own later checks report the consequence.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// desktop-file-validate's verdict; empty when the entry passes.
std::optional<QString> Validate(const QString &entry)
{
    // nullopt means the tool is absent, which a caller must tell apart from an empty string, which
    // means the entry passed.
    if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
        return std::nullopt;
    QProcess process;
    // Merged channels, so the verdict holds both normal output and error messages.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("desktop-file-validate"), {entry});
    process.waitForFinished(30000);
    // A nonzero exit code appends " (failed)", so a failing run never yields an empty verdict,
    // even when the tool printed nothing.
    return QString::fromLocal8Bit(process.readAll()).trimmed() + (process.exitCode() ? QStringLiteral(" (failed)") : QString());
}

TEST(DesktopEntry, ExecQuotesAndEscapesTheProgramPath)
{
    const struct
    {
        const char *path;
        const char *argument;  // the quoted argument
        const char *value;     // as written in the file
    } cases[] = {
        {"/usr/bin/kestrix", R"("/usr/bin/kestrix")", R"("/usr/bin/kestrix")"},
        {"/opt/my apps/kestrix", R"("/opt/my apps/kestrix")", R"("/opt/my apps/kestrix")"},
        {R"(/a"b/k$x`y)", R"("/a\"b/k\$x\`y")", R"("/a\\"b/k\\$x\\`y")"},
        {R"(/a\b/100%)", R"("/a\\b/100%%")", R"("/a\\\\b/100%%")"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DesktopExecArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.argument)) << c.path;
        EXPECT_EQ(DesktopStringValue(DesktopExecArgument(QString::fromUtf8(c.path))), QString::fromUtf8(c.value)) << c.path;
    }
    // Newline and tab become the two-character escapes \n and \t, which keeps a value on one line.
    EXPECT_EQ(DesktopStringValue(QStringLiteral("a\nb\tc")), QStringLiteral("a\\nb\\tc"));
}

TEST(DesktopEntry, AnEntryForAnAwkwardPathIsValid)
{
    // The folder and everything in it are removed when it goes out of scope at the end of the
    // test.
    QTemporaryDir folder;
    TAssociationPlaces places;
    // The path holds spaces, quotes, a dollar sign, a backslash and a percent sign, so every
    // escape is exercised at once. It need not exist, because only the entry's text is validated.
    places.programPath = QStringLiteral(R"(/opt/odd "dir" $HOME\x/50%/kestrix)");
    places.iconPath = folder.filePath(QStringLiteral("my icon.svg"));
    const QString entry = folder.filePath(QStringLiteral("kestrix.desktop"));
    WriteFile(entry, DesktopEntryText(places, {QStringLiteral("application/x-php"), QStringLiteral("text/x-kestrix-inc")}));
    const std::optional<QString> verdict = Validate(entry);
    if (!verdict)
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    EXPECT_TRUE(verdict->isEmpty()) << verdict->toStdString();
    // The argument after both escapes, followed by the %f field code that passes one file.
    EXPECT_TRUE(ReadFile(entry).contains(R"(Exec="/opt/odd \\"dir\\" \\$HOME\\\\x/50%%/kestrix" %f)"));
}

// ---------------------------------------------------------------- mimeapps.list

const QByteArray kForeign =
    "# the user's own notes\r\n"
    "[Added Associations]\r\n"
    "text/plain = gedit.desktop;\r\n"
    "\r\n"
    "[Default Applications]\r\n"
    "text/html=firefox.desktop;\r\n"
    "application/x-php=geany.desktop;other.desktop;\r\n"
    "x-scheme-handler/http=firefox.desktop\r\n"
    "\r\n"
    "[Removed Associations]\r\n"
    "text/css=kestrix.desktop;\r\n";

// The lines of `after` that are not in `before`, and the other way round.
QList<QByteArray> Difference(const QByteArray &before, const QByteArray &after)
{
    // Splitting on '\n' alone leaves each CRLF line with its trailing '\r', which is why the
    // expected differences below end in \r.
    QList<QByteArray> a = before.split('\n'), b = after.split('\n'), out;
    for (const QByteArray &line : b) {
        // removeOne consumes one matching line of before per line of after. A line written twice,
        // once in each group, therefore shows up as added twice.
        if (!a.removeOne(line))
            out << "+" + line;
    }
    // Any line of before that was not matched has been changed or removed, and is reported with
    // '-'.
    for (const QByteArray &line : a)
        out << "-" + line;
    return out;
}

TEST(MimeApps, OnlyThisProgramsEntriesChange)
{
    const QString id = QStringLiteral("kestrix.desktop");
    // Each case gives a starting list, the type to associate and the lines Difference must report.
    // The id goes first in the type's default value, with the other programs kept after it, and
    // also gets a line of its own under [Added Associations]. Missing groups are appended, with a
    // blank line before them unless the file is empty, and new lines end in \r only where the file
    // already uses CRLF.
    const struct
    {
        const char *name;
        QByteArray list;
        const char *type;
        QList<QByteArray> difference;
    } cases[] = {
        {"first before another program", kForeign, "application/x-php",
         {"+application/x-php=kestrix.desktop;\r", "+application/x-php=kestrix.desktop;geany.desktop;other.desktop;\r",
          "-application/x-php=geany.desktop;other.desktop;\r"}},
        {"a type of its own at the group's end", kForeign, "text/x-kestrix-inc",
         {"+text/x-kestrix-inc=kestrix.desktop;\r", "+text/x-kestrix-inc=kestrix.desktop;\r"}},
        {"groups made when missing", "# only a comment", "text/css",
         {"+", "+[Default Applications]", "+text/css=kestrix.desktop;", "+", "+[Added Associations]",
          "+text/css=kestrix.desktop;", "+"}},
        {"an empty file", "", "text/css",
         {"+[Default Applications]", "+text/css=kestrix.desktop;", "+[Added Associations]",
          "+text/css=kestrix.desktop;", "+"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // SetDefault, Withdraw and Applications work on bytes in memory, so this part touches no
        // file.
        const QByteArray set = mimeapps::SetDefault(c.list, QLatin1String(c.type), id);
        EXPECT_EQ(Difference(c.list, set), c.difference);
        // value(0) gives an empty string when the type has no entry, so a missing entry fails the
        // check instead of crashing.
        EXPECT_EQ(mimeapps::Applications(set, QStringLiteral("Default Applications"), QLatin1String(c.type)).value(0), id);
        // Withdrawn: the other programs' entries as they were, byte for byte.
        const QByteArray withdrawn = mimeapps::Withdraw(set, QLatin1String(c.type), id);
        // Only presence is checked here: each original line must still appear somewhere in the
        // withdrawn bytes.
        for (const QByteArray &line : c.list.split('\n'))
            EXPECT_TRUE(withdrawn.split('\n').contains(line)) << line.toStdString();
        EXPECT_FALSE(mimeapps::Applications(withdrawn, QStringLiteral("Default Applications"), QLatin1String(c.type)).contains(id));
        // Setting it again changes nothing more.
        EXPECT_EQ(mimeapps::SetDefault(set, QLatin1String(c.type), id), set);
    }
    // This id is not among the list's x-php defaults, so withdrawing it must return the bytes
    // unchanged, CRLF endings and the spaced "text/plain = " line included.
    EXPECT_EQ(mimeapps::Withdraw(kForeign, QStringLiteral("application/x-php"), id), kForeign);
    // "Removed Associations" is the user's: it stays as it is.
    EXPECT_EQ(mimeapps::Withdraw(kForeign, QStringLiteral("text/css"), id), kForeign);
}

// ---------------------------------------------------------------- the dialog on a desktop of its own

class AssociationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both variables point into this fixture's folders before any test reads them, so the
        // places resolve there and not to the user's own configuration.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        // The hook records each message instead of showing a box, and the tests assert on errors.
        TfrmFileAssociation::ShowError() = [this](QWidget *, const QString &text) { errors << text; };
        mimeApps = config.filePath(QStringLiteral("mimeapps.list"));
    }
    void TearDown() override
    {
        qunsetenv("XDG_DATA_HOME");
    }

    // A fresh pair of folders for each test, removed together with the fixture.
    QTemporaryDir config, data;
    QString mimeApps;
    QStringList errors;
};

TEST_F(AssociationsTest, AssociateReopenAndWithdraw)
{
    // Seeds the list with another program's entries, so the test can check that they survive
    // untouched.
    WriteFile(mimeApps, kForeign);
    TAssociationPlaces places = TAssociationPlaces::Current();
    // Stops the test before anything is written if the places did not follow XDG_CONFIG_HOME.
    ASSERT_EQ(places.configHome, config.path());
    TFileAssociations associations(places);
    EXPECT_EQ(associations.MimeTypeOf(QStringLiteral(".php")), QStringLiteral("application/x-php"));
    // .inc gets a type of the program's own; the mime package written later defines it through a
    // glob.
    EXPECT_EQ(associations.MimeTypeOf(QStringLiteral(".inc")), QStringLiteral("text/x-kestrix-inc"));
    EXPECT_EQ(associations.MimeTypeOf(QStringLiteral(".pm")), QStringLiteral("application/x-perl"));

    {
        // The inner block destroys the dialog before the files are read, so every write has
        // finished.
        TfrmFileAssociation dialog(associations);
        EXPECT_FALSE(dialog.Box(QStringLiteral(".php"))->isChecked());
        dialog.Box(QStringLiteral(".php"))->setChecked(true);
        dialog.Box(QStringLiteral(".inc"))->setChecked(true);
        // btnApplyClick returns the failed writes; an empty list means all succeeded and the
        // dialog was accepted.
        EXPECT_TRUE(dialog.btnApplyClick().isEmpty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const QByteArray written = ReadFile(mimeApps);
    // The id is put first, and the two programs that were already there keep their order behind
    // it.
    EXPECT_EQ(mimeapps::Applications(written, QStringLiteral("Default Applications"), QStringLiteral("application/x-php")),
              QStringList({"kestrix.desktop", "geany.desktop", "other.desktop"}));
    EXPECT_TRUE(written.contains("text/html=firefox.desktop;\r\n"));
    EXPECT_TRUE(written.contains("text/plain = gedit.desktop;\r\n"));
    // The leading comment, the spacing around "=" and the CRLF endings of the other lines all
    // survive the rewrite.
    EXPECT_TRUE(written.startsWith("# the user's own notes\r\n[Added Associations]\r\n"));
    const std::optional<QString> verdict = Validate(associations.DesktopEntryPath());
    // Checked only when desktop-file-validate is installed.
    if (verdict)
        EXPECT_TRUE(verdict->isEmpty()) << verdict->toStdString();
    // The entry is written fresh with LF endings, and its MimeType key lists both associated
    // types.
    EXPECT_TRUE(ReadFile(associations.DesktopEntryPath()).contains("MimeType=application/x-php;text/x-kestrix-inc;\n"));
    EXPECT_TRUE(ReadFile(associations.MimePackagePath()).contains("<glob pattern=\"*.inc\"/>"));

    // Reopened: checked, with the extensions that share the type.
    {
        TfrmFileAssociation dialog(associations);
        EXPECT_TRUE(dialog.Box(QStringLiteral(".php"))->isChecked());
        // .php3 shares .php's type, so associating that type ticks its box too.
        EXPECT_TRUE(dialog.Box(QStringLiteral(".php3"))->isChecked());
        EXPECT_TRUE(dialog.Box(QStringLiteral(".inc"))->isChecked());
        EXPECT_FALSE(dialog.Box(QStringLiteral(".html"))->isChecked());
        // Moved elsewhere: the entry starts another program, so nothing is checked.
        TAssociationPlaces moved = places;
        moved.programPath = QStringLiteral("/elsewhere/kestrix");
        // IsAssociated also compares the program the entry starts with the given programPath; with
        // a different path the same files count as not associated.
        EXPECT_FALSE(TFileAssociations(moved).IsAssociated(QStringLiteral(".php")));

        // Withdrawn: another program's default is the default again, and
        // every other line is as it was.
        for (const TAssociationExtension &entry : kAssociationExtensions)
            dialog.Box(QLatin1String(entry.extension))->setChecked(false);
        // Unticking every box withdraws all types and removes the program's own files.
        EXPECT_TRUE(dialog.btnApplyClick().isEmpty());
    }
    const QByteArray withdrawn = ReadFile(mimeApps);
    EXPECT_EQ(mimeapps::Applications(withdrawn, QStringLiteral("Default Applications"), QStringLiteral("application/x-php")),
              QStringList({"geany.desktop", "other.desktop"}));
    // Withdrawal has to restore the seeded list byte for byte, without so much as a blank line or
    // a reordered group.
    EXPECT_EQ(withdrawn, kForeign);
    EXPECT_FALSE(QFile::exists(associations.DesktopEntryPath()));
    EXPECT_FALSE(QFile::exists(associations.MimePackagePath()));
    // No write failed at any point, so the error hook was never called.
    EXPECT_TRUE(errors.isEmpty());
}

// The desktop knows .php and .php3 as one type: their boxes share a row and
// move together, so unticking one of them alone cannot be silently undone
// by another that keeps the type associated.
TEST_F(AssociationsTest, ExtensionsOfOneTypeShareARowAndMoveTogether)
{
    const TFileAssociations associations(TAssociationPlaces::Current());
    // The rest of the test relies on the desktop mapping both extensions to one type.
    ASSERT_EQ(associations.MimeTypeOf(QStringLiteral(".php3")), associations.MimeTypeOf(QStringLiteral(".php")));
    {
        TfrmFileAssociation dialog(associations);
        dialog.show();
        // Showing the dialog and running events lets the layout place the boxes, so y() compares
        // real rows.
        QCoreApplication::processEvents();
        // The label explaining shared types is present when a row holds several extensions.
        ASSERT_TRUE(dialog.findChild<QLabel *>(QStringLiteral("lblSharedTypes")));
        EXPECT_EQ(dialog.Box(QStringLiteral(".php"))->y(), dialog.Box(QStringLiteral(".php3"))->y());
        dialog.Box(QStringLiteral(".php"))->setChecked(true);
        // Ticking one box of a row ticks every extension of that type, here .php3 and .php5.
        EXPECT_TRUE(dialog.Box(QStringLiteral(".php3"))->isChecked());
        EXPECT_TRUE(dialog.Box(QStringLiteral(".php5"))->isChecked());
        EXPECT_TRUE(dialog.btnApplyClick().isEmpty());
    }
    {
        TfrmFileAssociation dialog(associations);
        ASSERT_TRUE(dialog.Box(QStringLiteral(".php3"))->isChecked());
        dialog.Box(QStringLiteral(".php3"))->setChecked(false);
        // Unticking any one box of the row unticks the others, so Apply withdraws the type as a
        // whole.
        EXPECT_FALSE(dialog.Box(QStringLiteral(".php"))->isChecked());
        EXPECT_TRUE(dialog.btnApplyClick().isEmpty());
    }
    TfrmFileAssociation reopened(associations);
    EXPECT_FALSE(reopened.Box(QStringLiteral(".php3"))->isChecked());
    // The withdrawal was written: a new dialog reads both boxes as unticked.
    EXPECT_FALSE(reopened.Box(QStringLiteral(".php"))->isChecked());
    // An extension with a type of its own stands alone.
    reopened.Box(QStringLiteral(".inc"))->setChecked(true);
    // .tpl keeps its own state when .inc is ticked, because the two are not tied to one type.
    EXPECT_FALSE(reopened.Box(QStringLiteral(".tpl"))->isChecked());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AssociationsTest, AFailedWriteIsReportedAndTheDialogStays)
{
    // A folder at the list's path makes opening it as a file fail, which produces a write error.
    QDir().mkpath(mimeApps);  // a folder where the list goes
    TfrmFileAssociation dialog;
    dialog.show();
    dialog.Box(QStringLiteral(".css"))->setChecked(true);
    // The failures come back from btnApplyClick and are also reported once through the error hook.
    const QStringList failed = dialog.btnApplyClick();
    ASSERT_FALSE(failed.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("The file associations could not all be written:")));
    // After a failure the dialog stays open, so the user can try again.
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace
