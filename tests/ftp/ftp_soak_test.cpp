// Fault soak: a remote document is saved again and again to a server that
// cuts the control or data connection off at random points. After every
// save the server's file holds exactly the old or the new text, and every
// save that failed left the document modified with a message. Prints the
// counts; KX_FTP_SOAK_CYCLES sets the number of saves (200).

#include "settings/secretstore.h"
#include "common/fakemainservices.h"
#include "common/qtapplication.h"
#include "ftp/ftpstore.h"
#include "ftp/ui/ftpcommands.h"
#include "ftp/ui/ftpprogress.h"
#include "ftptestfiles.h"
#include "ftptestserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>

namespace {

// Creates the Qt application object once at static initialisation.
[[maybe_unused]] auto *const g_app = kxtest::AddQtApplication();

using kxtest::ReadFile;

// Lines of printable text with CR LF breaks, up to about 120 KB.
QString RandomText(QRandomGenerator &random)
{
    QString text;
    // Between 1 and 1999 lines, each 0 to 59 characters from space to tilde (32 + 0..94), plus CR
    // LF. That comes to at most about 1999 × 61 bytes.
    const int lines = int(random.bounded(1, 2000));
    for (int i = 0; i < lines; ++i) {
        const int length = int(random.bounded(0, 60));
        for (int j = 0; j < length; ++j)
            text += QChar(u' ' + random.bounded(95));
        text += QStringLiteral("\r\n");
    }
    return text;
}

TEST(FtpSoak, EverySaveLeavesTheOldOrTheNewFileAndNoFailureIsSilent)
{
    // A set but non-numeric value reads as 0, so no saves run and the saved > 0 check fails.
    const int cycles = qEnvironmentVariableIsSet("KX_FTP_SOAK_CYCLES") ? qEnvironmentVariableIntValue("KX_FTP_SOAK_CYCLES")
                                                                         : 200;
    QTemporaryDir root;
    kxtest::FtpTestServer server;
    QString error;
    // Each save is checked with XSHA1. The server drops connections at a rate of 0.04, and its
    // randomness is started from a fixed seed.
    ASSERT_TRUE(server.Start(root.path(),
                             {QStringLiteral("--password"), QStringLiteral("soak"), QStringLiteral("--hashes"),
                              QStringLiteral("XSHA1"), QStringLiteral("--drop-rate"), QStringLiteral("0.04"),
                              QStringLiteral("--seed"), QStringLiteral("2007")},
                             &error))
        << error.toStdString();
    const QString serverFile = root.filePath(QStringLiteral("doc.php"));
    {
        QFile f(serverFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Gives the server file known content, so the first cycle has an old version to compare
        // against.
        f.write("<?php\r\n");
    }

    kxtest::FakeMainServices fake;
    kx::MemorySecretStore store;
    TFtpCommands &ftp = RegisterFtp(fake.registry, fake);
    ftp.SetSecretStore(&store);
    QStringList messages;
    ftp.ErrorBox = [&](const QString &message) { messages << message; };
    TMainChildForm *form = fake.AttachRemoteDocument(ReadFile(serverFile), QStringLiteral("127.0.0.1"), nullptr,
                                                     QStringLiteral("Soak"), true, server.Port(),
                                                     QStringLiteral("/doc.php"), QStringLiteral("soak"),
                                                     QStringLiteral("test"));
    ASSERT_TRUE(form);

    // A fixed seed makes the sequence of document texts the same on every run.
    QRandomGenerator random(42);
    QByteArray old = ReadFile(serverFile);
    int saved = 0, failed = 0, partial = 0, silent = 0;
    QElapsedTimer clock;
    clock.start();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        form->EditMemo()->setText(RandomText(random));
        ASSERT_TRUE(form->EditMemo()->isModified());
        // The bytes this save should produce, captured before saving, for comparison with the
        // server file afterwards.
        const QByteArray fresh = form->SaveDocumentToStream().value;
        const qsizetype messagesBefore = messages.size();
        bool done = false, ok = false;
        // Returns whether the save started. The callback marks the end and its result, and
        // qWaitFor keeps events flowing for up to 120 s.
        ASSERT_TRUE(ftp.SaveToRemote(form, [&](bool result) {
            done = true;
            ok = result;
        }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 120000)) << "cycle " << cycle;
        const QByteArray now = ReadFile(serverFile);
        // A file that is neither the old nor the new text is counted as partial.
        if (now != old && now != fresh)
            ++partial;
        if (ok) {
            ++saved;
            // A reported success is silent if the server lacks the new text or the document is
            // still marked modified.
            if (now != fresh || form->EditMemo()->isModified())
                ++silent;
        } else {
            ++failed;
            // A failure is silent if it cleared the modified mark or added no message.
            if (!form->EditMemo()->isModified() || messages.size() == messagesBefore)
                ++silent;
        }
        // The next cycle compares against what the server actually holds now, whether or not this
        // save succeeded.
        old = now;
    }
    int leftovers = 0;
    // Temporary upload names left in the server folder are counted as leftovers.
    for (const QString &name : QDir(root.path()).entryList(QDir::Files | QDir::Hidden)) {
        if (IsTemporaryRemoteName(name))
            ++leftovers;
    }
    std::printf("ftp soak: %d saves in %.1f s, %d succeeded, %d failed with a message, %d partial files, "
                "%d silent failures, %d temporary files left\n",
                cycles, clock.elapsed() / 1000.0, saved, failed, partial, silent, leftovers);
    std::fflush(stdout);
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(silent, 0);
    EXPECT_GT(saved, 0);
    EXPECT_GT(failed, 0); // the server did cut connections off
}

} // namespace
