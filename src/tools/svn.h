#pragma once
// The Subversion commands of the "SVN" menu: which path each works on and
// the arguments the configured client gets. The client's program file
// chooses its form: the svn command line, RabbitVCS, or TortoiseSVN's
// TortoiseProc.

#include <QString>
#include <QStringList>

enum class TSvnCommand { Add, Commit, CommitFile, Update, UpdateFile, Diff, Revert };

// What the "Path" preference chooses for "Commit..." and "Update...".
enum class TSvnFolderChoice { File, ProjectRoot, ProjectBrowser, FileBrowser, None };

enum class TSvnClient { CommandLine, RabbitVCS, TortoiseProc };

// The command word ("add", "commit", "update", "diff", "revert").
QString SvnVerb(TSvnCommand command);
// "Commit..." and "Update..." work on the chosen folder; the rest on the file.
bool SvnUsesFolder(TSvnCommand command);

struct TSvnPlaces {
  QString documentPath;        // the active document's file; empty when none
  bool projectLoaded = false;
  QString projectRoot;
  QString projectBrowserRoot;
  QString fileBrowserRoot;
};

// The chosen folder, ending with "/"; empty when the choice names nothing
// (no document, no project, a browser without a root).
QString SvnChosenFolder(TSvnFolderChoice choice, const TSvnPlaces& places);

// By the program's file name: "rabbitvcs" and "TortoiseProc(.exe)" have
// their own forms; any other program is taken as the svn command line.
TSvnClient SvnClientOf(const QString& program);

// A login the user gave for a server that asked for one. The password
// goes to the client's input, never into its arguments.
struct TSvnLogin {
  QString user;
  QString password;
};

// The svn command line reads nothing from its input and asks nothing; a
// commit carries its message. With a login the user name is an argument and
// the password is read from the input (and not cached by the client). The
// graphical clients open their own windows.
QStringList SvnArguments(TSvnClient client, TSvnCommand command, const QString& path,
                         const QString& message = QString(), const TSvnLogin* login = nullptr);

// Whether the svn command line failed because the server wants a login (or
// refused the one given), by its error output.
bool SvnNeedsLogin(const QByteArray& errorOutput);
// The server ("svn://host:3690", "https://host") of the repository named in
// the error output; empty when none is named. Logins are kept per server.
QString SvnServerOf(const QByteArray& errorOutput);

// The svn command line needs a message of our own before a commit.
inline bool SvnAsksForMessage(TSvnClient client, TSvnCommand command) {
  return client == TSvnClient::CommandLine && (command == TSvnCommand::Commit || command == TSvnCommand::CommitFile);
}

inline const QString kSvnMustSaveText = QStringLiteral("\rThe file must be saved in order to use this feature.");
inline const QString kSvnNotFoundText = QStringLiteral("TortoiseSVN not found!");
