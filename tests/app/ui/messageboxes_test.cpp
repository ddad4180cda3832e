// The message boxes of every part of the program, as they come up: each
// carries the program's title, never an internal name or a word of its own.

#include "common/qtapplication.h"

#include "app/associations/associationsdialog.h"
#include "app/layouts/desktop.h"
#include "app/prefs/prefsprompts.h"
#include "app/ui/filecommands.h"
#include "app/ui/shellcommands.h"
#include "documents/mainchildform.h"
#include "documents/search/searchprompts.h"
#include "ftp/ftpoptions.h"
#include "ftp/ui/ftpdialogs.h"
#include "insert/insertregistration.h"
#include "library/tasks/ui/tasklists.h"
#include "library/ui/librarydialogs.h"
#include "platform/widgets/messagebox.h"
#include "tools/ui/outsidetools.h"
#include "tools/ui/toolcommands.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs while the test program loads, so it happens before any test; the constant only keeps the
// call's result.
const auto *const kApp = kxtest::AddQtApplication();

// Shows the box the way the program does and answers it; returns its
// caption and whether it showed its text as plain text.
struct TShownBox
{
    QString caption;
    bool plainText = false;
    // Stays false when no message box became the active modal widget before show returned. The
    // test checks it first, so a box that never appeared is not reported as a wrong caption.
    bool shown = false;
};

// show runs the box's modal loop and blocks, so the timer is started before the call and does its
// work from inside that loop. Every 10 ms it looks for a QMessageBox as the active modal widget.
// When it finds one, it records the box and closes it, which lets show return. If no box ever
// comes up, show returns on its own and the result keeps shown false.
TShownBox ShowAndAnswer(const std::function<void()> &show)
{
    TShownBox seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = {box->windowTitle(), box->textFormat() == Qt::PlainText, true};
        // No is the answer so that every question takes its refusing path. done ends the modal
        // loop that show is waiting in.
        box->done(QMessageBox::No);
    });
    poll.start();
    show();
    return seen;
}

TEST(MessageBoxes, EveryPartOfTheProgramTitlesItsBoxesWithTheProgramsTitle)
{
    TOptionsBehaviour ftpOptions;
    // Done before the rows run, because the FTP row shows its box through ftpOptions.
    UseMessageBoxes(ftpOptions, nullptr);
    // The text holds markup, so the plain-text check means something: a box in rich text would
    // draw the word in bold instead of showing the tags.
    const QString text = QStringLiteral("<b>a.php</b> could not be read.");
    const struct
    {
        const char *part;
        std::function<void()> show;
    } rows[] = {
        {"document question", [&] { TMainChildForm::Dialogs().ask(nullptr, text, QMessageBox::Yes | QMessageBox::No); }},
        {"document error", [&] { TMainChildForm::Dialogs().error(nullptr, text); }},
        {"search warning", [&] { TSearchPrompts::instance().message(nullptr, text, true); }},
        {"file commands question", [&] { TFileCommands::Dialogs().confirm(nullptr, text); }},
        {"file commands error", [&] { TFileCommands::Dialogs().error(nullptr, QStringLiteral("Error"), text); }},
        {"shell warning", [&] { TShellCommands::Dialogs().warning(nullptr, text); }},
        {"desktop layouts", [&] { TDesktop::Dialogs().warningYesNo(nullptr, text); }},
        {"preferences question", [&] {
             PreferencePrompts().askYesNo(nullptr, TPreferencePrompts::Kind::Confirmation, text);
         }},
        {"preferences warning", [&] { PreferencePrompts().warnOkCancel(nullptr, text); }},
        {"file associations", [&] { TfrmFileAssociation::ShowError()(nullptr, text); }},
        {"task lists", [&] { kx::tasks::TTaskLists::Dialogs().warn(nullptr, text); }},
        {"code library", [&] { kx::library::LibraryDialogs().warning(nullptr, text); }},
        {"outside tools", [&] { TToolCommands::Dialogs().error(nullptr, text); }},
        {"subversion", [&] { OutsideDialogs().confirm(nullptr, text); }},
        {"insert dialogs", [&] { kx::InsertPrompts().error(nullptr, text); }},
        {"FTP sites", [&] { ftpOptions.ErrorBox(text); }},
    };
    // An ASSERT on shown stops the test at the first part whose box never came up. Caption and
    // text format are checked on their own, each failure naming its part.
    for (const auto &row : rows) {
        const TShownBox box = ShowAndAnswer(row.show);
        ASSERT_TRUE(box.shown) << row.part;
        EXPECT_EQ(box.caption, QStringLiteral("Kestrix 2007 Professional")) << row.part;
        EXPECT_TRUE(box.plainText) << row.part;
    }
}

// A box made by hand anywhere else would pick a caption of its own again.
TEST(MessageBoxes, NoPartMakesABoxOfItsOwn)
{
    // Catches constructor calls, new, a variable declared with a parenthesis or brace, and the
    // static shortcut functions. Each alternative matches within a single line only.
    const QRegularExpression made(
        QStringLiteral(R"(QMessageBox\s*\(|new\s+QMessageBox|QMessageBox\s+\w+\s*[({]|QMessageBox::(warning|critical|information|question|about)\s*\()"));
    QStringList found;
    QDirIterator it(QStringLiteral(KX_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The wrapper's own .h and .cpp are left out; they are the one place allowed to make
        // boxes.
        if (path.contains(QLatin1String("/platform/widgets/messagebox.")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        // Splitting on '\n' keeps any '\r' at the line end, which the pattern does not care about.
        // The index plus one gives the 1-based line number that is reported.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (made.match(lines[i]).hasMatch())
                found << path.mid(int(qstrlen(KX_SOURCE_DIR)) + 1) + QLatin1Char(':') + QString::number(i + 1);
        }
    }
    // Every hit is joined into one failure message, so a single run lists them all.
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

} // namespace
