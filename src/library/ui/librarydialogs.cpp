/*
 * Supplies the default modal implementations of the library's dialog hooks in one shared table
 * that tests can overwrite, together with the list-file export built on those hooks. Every caller
 * goes through LibraryDialogs(), so replacing a member there changes that dialog for every library
 * page.
 */
#include "library/ui/librarydialogs.h"

#include "platform/safewrite.h"
#include "library/ui/snippetdialog.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace kx::library {
namespace {

TLibraryDialogs MakeDefaults()
{
    TLibraryDialogs d;
    // Beeps before asking, and No is the default button, so pressing Enter declines.
    d.confirm = [](QWidget *parent, const QString &text) {
        QApplication::beep();
        return PlainMessageBox(parent, QMessageBox::Question, text,
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    };
    d.warning = [](QWidget *parent, const QString &text) {
        PlainMessageBox(parent, QMessageBox::Warning, text);
    };
    d.error = [](QWidget *parent, const QString &text) {
        PlainMessageBox(parent, QMessageBox::Critical, text);
    };
    d.saveFileName = [](QWidget *parent, const QString &proposed, const QString &filter, const QString &suffix) {
        QFileDialog dialog(parent, QString(), proposed, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(suffix);
        // Clearing DontConfirmOverwrite keeps the overwrite question, and the default suffix adds
        // xml when the user types a bare name.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        dialog.selectFile(proposed);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
    d.openFileName = [](QWidget *parent) { return QFileDialog::getOpenFileName(parent); };
    d.editEntry = [](QWidget *parent, TEntryDialogSetup &setup) {
        Tdlg_snippet dialog(parent);
        dialog.Setup(setup);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        setup.name = dialog.Name();
        setup.body = dialog.Body();
        return true;
    };
    return d;
}

}  // namespace

TLibraryDialogs &LibraryDialogs()
{
    // One table for the whole process, built on first use; tests replace its members in place.
    static TLibraryDialogs dialogs = MakeDefaults();
    return dialogs;
}

bool ExportListFile(QWidget *parent, const QString &sourcePath, const QString &proposedName)
{
    // Remembers the folder of the last accepted target for the rest of the run, starting from the
    // home folder.
    static QString lastFolder = QDir::homePath();
    const QString target = LibraryDialogs().saveFileName(parent, QDir(lastFolder).filePath(proposedName),
                                                         QStringLiteral("XML (*.xml)"), QStringLiteral("xml"));
    if (target.isEmpty())
        return false;
    lastFolder = QFileInfo(target).absolutePath();
    // The file's own bytes: the copy reads back exactly as the list does.
    const LoadResult<QByteArray> bytes = ReadWholeFile(sourcePath);
    // failed() separates a read error, which shows its own message, from an absent source, which
    // gets a message naming the path.
    if (!bytes.ok()) {
        LibraryDialogs().error(parent, bytes.failed() ? bytes.error
                                                      : QStringLiteral("\"%1\" does not exist.").arg(sourcePath));
        return false;
    }
    // Picking the source file itself counts as success without writing, so the file is never
    // copied onto itself.
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(sourcePath).canonicalFilePath())
        return true;
    const SaveResult written = WriteFileAtomically(target, bytes.value);
    if (!written.ok) {
        LibraryDialogs().error(parent, written.error);
        return false;
    }
    return true;
}

}  // namespace kx::library
