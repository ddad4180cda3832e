// The FTP Manager and FTP Properties dialogs over a temporary user data
// folder and an in-memory secret store.

#include "settings/secretstore.h"
#include "common/qtapplication.h"
#include "ftp/ftpsites.h"
#include "ftp/ui/ftpdialogs.h"

#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Drives the FTP Manager (Tdlg_ftp_overview) and FTP Properties (Tdlg_ftp_edit) dialogs without a
// person at the screen. Each manager test writes an ftp.xml into its own temporary folder, seeds
// the in-memory store, and opens a dialog through Open(). It replaces the EditSite or Confirm
// hooks with lambdas so no modal window appears, then closes the dialog and reads the file and
// store back. SetUp clears the session passwords first so that a password remembered by one test
// cannot answer another test's read. The Properties test checks port validation through the
// ShowMessage hook and the round trip of the security choice.
[[maybe_unused]] auto *const g_app = kxtest::AddQtApplication();

// The same key goes to the dialog, to ParseFtpSites in Sites() and to the legacy cipher, so what
// one side writes the other can read.
const QString kKey = QStringLiteral("qzv947");

// With KX_TEST_SHOTS set to a folder, the widget is saved there as a picture.
void Shoot(QWidget &widget, const char *name)
{
    const QString shots = qEnvironmentVariable("KX_TEST_SHOTS");
    // Without the variable the widget is never shown, so ordinary runs open no windows.
    if (shots.isEmpty())
        return;
    widget.show();
    // Gives the event loop time to lay out and paint the shown widget before grab() copies it.
    QTest::qWait(50);
    widget.grab().save(shots + u'/' + QLatin1String(name));
}

class FtpManagerTest : public ::testing::Test
{
protected:
    // ForgetSessionPasswords is called without an instance, so it clears state that every dialog
    // shares, and that state would otherwise outlive a test.
    void SetUp() override { FtpPasswords::ForgetSessionPasswords(); }

    // Folder() ends with a slash and is what the dialog gets; FilePath() is the ftp.xml inside it,
    // which the tests treat as the dialog's list file.
    QString Folder() const { return home.path() + u'/'; }
    QString FilePath() const { return home.filePath(QStringLiteral("ftp.xml")); }

    void WriteList(const QByteArray &xml)
    {
        QFile f(FilePath());
        // An ASSERT in a void helper only returns from the helper, so the calling test still runs
        // after a failed open.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    QByteArray ReadList() const
    {
        QFile f(FilePath());
        // A missing or unreadable file reads as an empty array, so Sites() then parses empty input
        // instead of failing here.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Keeps only the parsed site list and drops the result's status and legacy passwords.
    QList<FtpSite> Sites() const { return ParseFtpSites(ReadList(), kKey, kx::CodePage()).value.sites; }

    std::unique_ptr<Tdlg_ftp_overview> Open()
    {
        // Each call builds a fresh dialog over the same folder and store, so a second Open() sees
        // what the first one saved.
        return std::make_unique<Tdlg_ftp_overview>(Folder(), kKey, kx::CodePage(), store);
    }

    QTemporaryDir home;
    kx::MemorySecretStore store;
};

// The non-default port, the passive flag and the remote folder make whole-site equality catch any
// field lost between file, store and dialog.
const FtpSite kSite{QStringLiteral("My site"), QStringLiteral("joe"), QStringLiteral("ftp.example.org"),
                    QStringLiteral("pw1"), 2121, true, QStringLiteral("/htdocs")};

TEST_F(FtpManagerTest, CommandsFollowTheSelectionAndConnectHandsOverTheSite)
{
    // The second site has only a name, a host and port 21, so row 0 is the only one that matches
    // kSite.
    WriteList(SerializeFtpSites({kSite, FtpSite{QStringLiteral("Other"), {}, QStringLiteral("h"), {}, 21, false, {}}}));
    // The password is placed in the store under the site's key so that the site handed over on
    // Connect can compare equal to kSite, password included.
    store.write(FtpSiteSecretKey(kSite), QStringLiteral("pw1"), [](const kx::SecretResult &) {});
    auto dialog = Open();
    ASSERT_EQ(dialog->ListViewFTP->topLevelItemCount(), 2);
    EXPECT_EQ(dialog->ListViewFTP->topLevelItem(0)->text(0), QStringLiteral("My site"));
    // Before any row is selected, the three commands that need a site stay disabled.
    EXPECT_FALSE(dialog->btnConnect->isEnabled());
    EXPECT_FALSE(dialog->btnEdit->isEnabled());
    EXPECT_FALSE(dialog->btnDelete->isEnabled());
    dialog->ListViewFTP->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(dialog->btnConnect->isEnabled());
    EXPECT_TRUE(dialog->btnEdit->isEnabled());
    EXPECT_TRUE(dialog->btnDelete->isEnabled());
    dialog->btnConnect->click();
    // Connect leaves the chosen site readable from the dialog after the click.
    ASSERT_TRUE(dialog->SelectedSite().has_value());
    EXPECT_EQ(*dialog->SelectedSite(), kSite);
}

TEST_F(FtpManagerTest, DoubleClickOnNothingMakesANewSiteWhosePasswordGoesToTheStore)
{
    auto dialog = Open(); // no file yet
    // The dialog is shown so the viewport has a real size for the double-click position below.
    dialog->show();
    bool askedNew = false;
    // The hook sees the defaults a new site starts with: port 21, active mode and explicit TLS. It
    // then fills in kSite as if the user had typed it.
    dialog->EditSite = [&](FtpSite &site, bool isNew) {
        askedNew = isNew;
        EXPECT_EQ(site.port, 21);
        EXPECT_FALSE(site.passive);
        EXPECT_EQ(site.security, FtpSecurity::ExplicitTls); // clear text only when chosen
        site = kSite;
        return true;
    };
    QWidget *viewport = dialog->ListViewFTP->viewport();
    // Five pixels above the viewport's bottom edge lies below any row, so the double-click lands
    // on empty space.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(10, viewport->height() - 5));
    EXPECT_TRUE(askedNew);
    ASSERT_EQ(dialog->ListViewFTP->topLevelItemCount(), 1);
    // Close saves the list; the file must hold the site name but not its password, which goes to
    // the store instead.
    dialog->btnClose->click();
    EXPECT_EQ(Sites().value(0).name, kSite.name);
    EXPECT_FALSE(ReadList().contains("pw1"));
    EXPECT_TRUE(store.contains(FtpSiteSecretKey(kSite)));
    // Closing with Close leaves no selected site, unlike Connect.
    EXPECT_FALSE(dialog->SelectedSite().has_value());
}

TEST_F(FtpManagerTest, DeleteAndRenameUpdateFileAndStore)
{
    FtpSite second = kSite;
    second.name = QStringLiteral("Second");
    WriteList(SerializeFtpSites({kSite, second}));
    store.write(FtpSiteSecretKey(kSite), QStringLiteral("pw1"), [](const kx::SecretResult &) {});
    store.write(FtpSiteSecretKey(second), QStringLiteral("pw2"), [](const kx::SecretResult &) {});
    auto dialog = Open();
    QString asked;
    // Confirm answers yes and records the question so its wording can be checked.
    dialog->Confirm = [&](const QString &question) {
        asked = question;
        return true;
    };
    dialog->ListViewFTP->topLevelItem(0)->setSelected(true);
    dialog->DeleteSelected();
    EXPECT_EQ(asked, QStringLiteral("Are you sure you wish to delete selected ftp connection?"));
    // After the delete, "Second" has moved to row 0, so this selects the site that is renamed
    // next.
    dialog->ListViewFTP->topLevelItem(0)->setSelected(true);
    dialog->EditSite = [](FtpSite &site, bool) {
        site.name = QStringLiteral("Renamed");
        return true;
    };
    dialog->EditSelected();
    // Even a reject saves the list, as the rename found in the file afterwards shows.
    dialog->reject();
    const QList<FtpSite> sites = Sites();
    ASSERT_EQ(sites.size(), 1);
    EXPECT_EQ(sites[0].name, QStringLiteral("Renamed"));
    // Deleting drops kSite's secret, and renaming moves Second's secret, so neither old key stays
    // in the store.
    EXPECT_FALSE(store.contains(FtpSiteSecretKey(kSite)));
    EXPECT_FALSE(store.contains(FtpSiteSecretKey(second)));
    FtpSite renamed = second;
    renamed.name = QStringLiteral("Renamed");
    std::optional<QString> password;
    // The password is read back through FtpPasswords under the new name; "pw2" shows the secret
    // followed the rename.
    FtpPasswords(store).Read(renamed, [&](const std::optional<QString> &p) { password = p; });
    EXPECT_EQ(password.value_or(QString()), QStringLiteral("pw2"));
}

TEST_F(FtpManagerTest, LegacyPasswordLeavesEveryFileAfterOpenAndClose)
{
    // Builds a password in the old stored form: each Latin-1 byte plus the key byte at i %
    // key.size(), wrapping at 256.
    const QByteArray key = kKey.toLatin1(), plain("Pässwort!");
    QByteArray latin = QString::fromUtf8(plain).toLatin1(), enciphered(latin.size(), 0);
    // With 9 bytes and a 6-character key, bytes 6 to 8 reuse key bytes 0 to 2.
    for (qsizetype i = 0; i < latin.size(); ++i)
        enciphered[i] = char(uchar(latin[i]) + uchar(key[i % key.size()]));
    const QString stored = kx::CodePage().decode(enciphered).value_or(QString());
    // An empty decoding would let the file checks below pass without testing anything.
    ASSERT_FALSE(stored.isEmpty());
    FtpSite site = kSite;
    site.password.clear();
    // The legacy password goes in the second list, beside a site whose own password field is
    // empty.
    WriteList(SerializeFtpSites({site}, {stored}));

    auto dialog = Open();
    dialog->reject();
    // Destroying the dialog ensures everything it writes on close is on disk before the checks.
    dialog.reset();

    const auto read = ParseFtpSites(ReadList(), kKey, kx::CodePage());
    ASSERT_TRUE(read.ok());
    // After one open and close, the legacy slot is empty and the plain password can be read from
    // the store.
    EXPECT_TRUE(read.value.legacyPasswords.value(0).isEmpty());
    std::optional<QString> password;
    FtpPasswords(store).Read(site, [&](const std::optional<QString> &p) { password = p; });
    EXPECT_EQ(password.value_or(QString()), QString::fromUtf8(plain));
    // Hidden files and subfolders are searched too, so a backup or temporary copy holding either
    // form would also fail the test.
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_FALSE(text.contains(QString::fromUtf8(plain)) || text.contains(stored)) << files.filePath().toStdString();
    }
}

TEST_F(FtpManagerTest, UnreadableListIsKeptUntilTheUserChangesIt)
{
    // The XML breaks off inside its first element, so parsing fails.
    const QByteArray broken("<ftp><item name='a' host='h'");
    WriteList(broken);
    {
        auto dialog = Open();
        EXPECT_EQ(dialog->ListViewFTP->topLevelItemCount(), 0);
        EXPECT_FALSE(dialog->LoadError().isEmpty());
        // Said in the dialog, not only kept for the caller.
        auto *said = dialog->findChild<QLabel *>(QStringLiteral("lblLoadError"));
        ASSERT_TRUE(said);
        EXPECT_FALSE(said->isHidden());
        // The message shown names the list file, so the user knows which file could not be read.
        EXPECT_TRUE(said->text().contains(QStringLiteral("ftp.xml"))) << said->text().toStdString();
        Shoot(*dialog, "ftp-manager-unreadable.png");
        dialog->reject();
    }
    // Opening and cancelling must leave the unreadable file byte for byte as it was.
    EXPECT_EQ(ReadList(), broken);
    {
        auto dialog = Open();
        dialog->EditSite = [](FtpSite &site, bool) {
            site = kSite;
            return true;
        };
        // A real change through NewSite is what allows the unreadable list to be replaced.
        dialog->NewSite();
    } // closing by destruction writes too
    EXPECT_EQ(Sites().size(), 1);
    // The replaced contents survive unchanged in ftp.xml.bak beside the new list.
    QFile backup(FilePath() + QStringLiteral(".bak"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), broken);
}

TEST(FtpPropertiesTest, PortMustBeAWholeNumberInRange)
{
    struct Case
    {
        const char *port;
        bool accepted;
    } cases[] = {{"21", true}, {" 2121 ", true}, {"65535", true}, {"0", false}, {"65536", false},
                 {"abc", false}, {"", false}, {"-1", false}};
    for (const Case &c : cases) {
        Tdlg_ftp_edit dialog;
        QString message;
        dialog.ShowMessage = [&](const QString &m) { message = m; };
        dialog.SetSite(kSite);
        dialog.edt_port->setText(QString::fromUtf8(c.port));
        // QDialog::Accepted is 1 and Rejected is 0, so starting from -1 shows whether accept()
        // really closed the dialog or refused it.
        dialog.setResult(-1);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.port;
        // A message is shown exactly when the port is refused.
        EXPECT_EQ(message.isEmpty(), c.accepted) << c.port;
        if (c.accepted)
            EXPECT_EQ(dialog.Site().port, QString::fromUtf8(c.port).trimmed().toInt());
    }
    // The security choice goes both ways.
    for (const FtpSecurity security : {FtpSecurity::None, FtpSecurity::ExplicitTls}) {
        Tdlg_ftp_edit dialog;
        FtpSite site = kSite;
        site.security = security;
        dialog.SetSite(site);
        // SetSite followed by Site() must return the same security value for both choices.
        EXPECT_EQ(dialog.Site().security, security);
    }
    Tdlg_ftp_edit fresh;
    Shoot(fresh, "ftp-properties.png");
    // A dialog given no site starts at port 21 and masks the password field.
    EXPECT_EQ(fresh.edt_port->text(), QStringLiteral("21"));
    EXPECT_EQ(fresh.edt_password->echoMode(), QLineEdit::Password);
}

} // namespace
