#include "tools/svn.h"

#include <QFileInfo>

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

QString withSlash(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
    return folder;
  return folder + QLatin1Char('/');
}

}  // namespace

QString SvnChosenFolder(TSvnFolderChoice choice, const TSvnPlaces& places) {
  switch (choice) {
    case TSvnFolderChoice::File:
      return places.documentPath.isEmpty()
                 ? QString()
                 : places.documentPath.left(places.documentPath.lastIndexOf(QLatin1Char('/')) + 1);
    case TSvnFolderChoice::ProjectRoot: return places.projectLoaded ? withSlash(places.projectRoot) : QString();
    case TSvnFolderChoice::ProjectBrowser: return withSlash(places.projectBrowserRoot);
    case TSvnFolderChoice::FileBrowser: return withSlash(places.fileBrowserRoot);
    case TSvnFolderChoice::None: break;
  }
  return {};
}

TSvnClient SvnClientOf(const QString& program) {
  const QString name = QFileInfo(program).fileName().toLower();
  if (name == QLatin1String("rabbitvcs"))
    return TSvnClient::RabbitVCS;
  if (name == QLatin1String("tortoiseproc.exe") || name == QLatin1String("tortoiseproc"))
    return TSvnClient::TortoiseProc;
  return TSvnClient::CommandLine;
}

QStringList SvnArguments(TSvnClient client, TSvnCommand command, const QString& path, const QString& message) {
  const QString verb = SvnVerb(command);
  switch (client) {
    case TSvnClient::CommandLine: {
      // "--force-log" takes the message as typed even when it looks like a
      // file name; "--" keeps any path from being read as an option.
      QStringList arguments{verb, QStringLiteral("--non-interactive")};
      if (command == TSvnCommand::Commit || command == TSvnCommand::CommitFile)
        arguments << QStringLiteral("--force-log") << QStringLiteral("-m") << message;
      return arguments << QStringLiteral("--") << path;
    }
    case TSvnClient::RabbitVCS: return {verb, path};
    case TSvnClient::TortoiseProc:
      return {QStringLiteral("/command:") + verb, QStringLiteral("/path:") + path, QStringLiteral("/notempfile"),
              QStringLiteral("/closeonend")};
  }
  return {};
}
