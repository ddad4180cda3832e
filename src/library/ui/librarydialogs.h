#pragma once
// The questions, messages and dialogs of the library pages, as hooks that
// tests answer; by default they show the real boxes. And the export of a
// list file to a place the user chooses.

#include "documents/highlighterchoice.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kx::library {

// What the snippet dialog opens with and, after OK, what it closed with.
struct TEntryDialogSetup {
    QString caption;      // window caption and header
    QString description;
    QString name;
    QString body;
    std::optional<TSyntaxItem> bodySyntax;  // none: the body is not coloured
    bool cursorItemVisible = true;          // "Insert Cursor Position"
};

struct TLibraryDialogs {
    // Yes/No with the question beep; true for Yes.
    std::function<bool(QWidget *parent, const QString &text)> confirm;
    std::function<void(QWidget *parent, const QString &text)> warning;
    std::function<void(QWidget *parent, const QString &text)> error;
    // Save dialog (confirms overwriting): the chosen path, empty on Cancel.
    std::function<QString(QWidget *parent, const QString &proposedPath, const QString &filter,
                          const QString &defaultSuffix)>
        saveFileName;
    // Open dialog of "Import...": the chosen file, empty on Cancel.
    std::function<QString(QWidget *parent)> openFileName;
    // The snippet dialog, modal; true on OK (setup then holds the result).
    std::function<bool(QWidget *parent, TEntryDialogSetup &setup)> editEntry;
};
TLibraryDialogs &LibraryDialogs();

inline const char *const kDeleteQuestion = "Are you sure you wish to delete selected item(s)?";

// "Export to XML": asks where to (proposing the file's own name, in the
// user's last folder or the home folder) and copies the file's bytes there.
// False on Cancel or when the copy failed (said in a message). The database
// list's export uses it too.
bool ExportListFile(QWidget *parent, const QString &sourcePath, const QString &proposedName);

}  // namespace kx::library
