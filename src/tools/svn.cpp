/*
 * Turns a menu command, the chosen folder preference and the configured client program into the
 * path and the argument list a Subversion run gets. It also reads the svn command line's error
 * output for a login request and the server that asked. SvnClientOf picks the argument form from
 * the program's file name, and SvnArguments then builds the list around the verb from SvnVerb.
 * After a failed run, SvnNeedsLogin and SvnServerOf together decide whether to ask for a login and
 * under which server to keep it.
 */
#include "tools/svn.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

// Commit and CommitFile share one verb, as do Update and UpdateFile; they differ only in their
// path, which SvnUsesFolder decides.
QString SvnVerb(TSvnCommand command) {
  switch (command) {
    case TSvnCommand::Add: return QStringLiteral("add");
    case TSvnCommand::Commit:
    case TSvnCommand::CommitFile: return QStringLiteral("commit");
    case TSvnCommand::Update:
    case TSvnCommand::UpdateFile: return QStringLiteral("update");
    case TSvnCommand::Diff: return QStringLiteral("diff");
    case TSvnCommand::Revert: return QStringLiteral("revert");
  }
  return {};
}

bool SvnUsesFolder(TSvnCommand command) {
  return command == TSvnCommand::Commit || command == TSvnCommand::Update;
}

namespace {

// Appends one slash unless the folder already ends in one, so "/home/u/proj" becomes
// "/home/u/proj/"; an empty folder stays empty, so the choice still names nothing.
QString withSlash(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
    return folder;
  return folder + QLatin1Char('/');
}

}  // namespace

QString SvnChosenFolder(TSvnFolderChoice choice, const TSvnPlaces& places) {
  switch (choice) {
    case TSvnFolderChoice::File:
      // Keeps everything up to and including the last slash, so "/a/b/page.htm" gives "/a/b/"; a
      // path without a slash gives lastIndexOf -1, left(0) and an empty folder.
      return places.documentPath.isEmpty()
                 ? QString()
                 : places.documentPath.left(places.documentPath.lastIndexOf(QLatin1Char('/')) + 1);
    // The root is ignored unless a project is loaded.
    case TSvnFolderChoice::ProjectRoot: return places.projectLoaded ? withSlash(places.projectRoot) : QString();
    case TSvnFolderChoice::ProjectBrowser: return withSlash(places.projectBrowserRoot);
    case TSvnFolderChoice::FileBrowser: return withSlash(places.fileBrowserRoot);
    case TSvnFolderChoice::None: break;
  }
  return {};
}

TSvnClient SvnClientOf(const QString& program) {
  // Compares only the file name and ignores case, so "C:/x/TortoiseProc.EXE" matches too.
  const QString name = QFileInfo(program).fileName().toLower();
  if (name == QLatin1String("rabbitvcs"))
    return TSvnClient::RabbitVCS;
  if (name == QLatin1String("tortoiseproc.exe") || name == QLatin1String("tortoiseproc"))
    return TSvnClient::TortoiseProc;
  return TSvnClient::CommandLine;
}

QStringList SvnArguments(TSvnClient client, TSvnCommand command, const QString& path, const QString& message,
                         const TSvnLogin* login) {
  const QString verb = SvnVerb(command);
  switch (client) {
    case TSvnClient::CommandLine: {
      // "--force-log" takes the message as typed even when it looks like a
      // file name; "--" keeps any path from being read as an option.
      QStringList arguments{verb, QStringLiteral("--non-interactive")};
      if (command == TSvnCommand::Commit || command == TSvnCommand::CommitFile)
        arguments << QStringLiteral("--force-log") << QStringLiteral("-m") << message;
      // The password is not put among the arguments; "--password-from-stdin" makes the client read
      // it from its input.
      if (login) {
        arguments << QStringLiteral("--username") << login->user << QStringLiteral("--password-from-stdin")
                  << QStringLiteral("--no-auth-cache");
      }
      return arguments << QStringLiteral("--") << path;
    }
    // The graphical clients get neither the message nor the login.
    case TSvnClient::RabbitVCS: return {verb, path};
    case TSvnClient::TortoiseProc:
      return {QStringLiteral("/command:") + verb, QStringLiteral("/path:") + path, QStringLiteral("/notempfile"),
              QStringLiteral("/closeonend")};
  }
  return {};
}

bool SvnNeedsLogin(const QByteArray& errorOutput) {
  // E170001: no credentials, or the server refused them; E215004: prompting
  // would be needed.
  return errorOutput.contains("E170001") || errorOutput.contains("E215004");
}

QString SvnServerOf(const QByteArray& errorOutput) {
  // Built once; it captures the text between the single quotes after "URL ".
  static const QRegularExpression url(QStringLiteral("URL '([^']+)'"));
  // Only the first URL in the output counts.
  const QRegularExpressionMatch match = url.match(QString::fromLocal8Bit(errorOutput));
  if (!match.hasMatch())
    return {};
  const QUrl repository(match.captured(1));
  // A URL without a host yields an empty server.
  if (!repository.isValid() || repository.host().isEmpty())
    return {};
  return repository.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo |
                             QUrl::StripTrailingSlash);
}
