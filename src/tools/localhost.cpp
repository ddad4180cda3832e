/*
 * Decides which local server the localhost preview uses, maps a file path to its path below the
 * document root and to a URL on that server, names the temporary copies and builds the messages
 * shown for a file outside the root. LocalhostAddress depends on PathBelowRoot, which compares
 * cleaned paths first and canonical paths only when that fails.
 */
#include "tools/localhost.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

TLocalServer ChooseLocalServer(const std::optional<TProjectServer>& project, const QString& settingsRoot,
                               const QString& settingsBase, const QString& settingsPort) {
  // The project's fields map as localpath to root, localhost to address and port to port.
  if (project && project->uselocalhost == QLatin1String("1"))
    return {project->localpath, project->localhost, project->port};
  return {settingsRoot, settingsBase, settingsPort};
}

namespace {

std::optional<QString> cleanPathBelowRoot(const QString& filePath, const QString& documentRoot) {
  const QString root = QDir::cleanPath(documentRoot);
  const QString file = QDir::cleanPath(filePath);
  // QDir::cleanPath drops a trailing slash except for "/" itself, hence the check. The slash keeps
  // "/www2/a" from counting as below "/www", and the size test rejects the root itself. Root
  // "/var/www/html" and file "/var/www/html/site/index.php" give "site/index.php".
  const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
  if (!file.startsWith(prefix) || file.size() == prefix.size())
    return std::nullopt;
  return file.mid(prefix.size());
}

}  // namespace

std::optional<QString> PathBelowRoot(const QString& filePath, const QString& documentRoot) {
  // An empty or relative root, or a relative file path, is never inside.
  if (documentRoot.trimmed().isEmpty() || !QDir::isAbsolutePath(documentRoot) || !QDir::isAbsolutePath(filePath))
    return std::nullopt;
  if (std::optional<QString> below = cleanPathBelowRoot(filePath, documentRoot))
    return below;
  // A root given through a symbolic link: documents carry canonical paths,
  // so both sides are compared in that form (the file itself may not exist
  // yet, its folder does).
  const QString root = QFileInfo(documentRoot).canonicalFilePath();
  const QFileInfo file(filePath);
  // canonicalFilePath is empty for a folder that does not exist, which leads to nullopt.
  const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
  if (root.isEmpty() || folder.isEmpty())
    return std::nullopt;
  return cleanPathBelowRoot(folder + QLatin1Char('/') + file.fileName(), root);
}

std::optional<QString> LocalhostAddress(const QString& filePath, const TLocalServer& server) {
  const std::optional<QString> below = PathBelowRoot(filePath, server.documentRoot);
  if (!below)
    return std::nullopt;
  QString base = server.baseAddress.trimmed();
  // Trailing slashes go because the path part adds its own.
  while (base.endsWith(QLatin1Char('/')))
    base.chop(1);
  const QString port = server.port.trimmed();
  if (!port.isEmpty())
    base += QLatin1Char(':') + port;
  QStringList segments;
  for (const QString& segment : below->split(QLatin1Char('/')))
    segments << QString::fromLatin1(QUrl::toPercentEncoding(segment));
  return base + QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

QString LocalhostCopyPath(const QString& documentPath, int counter) {
  // Without a slash lastIndexOf gives -1, so the whole path is the name and no folder is kept.
  // "/www/index.php" with counter 3 gives "/www/kestrix_tmp3.php".
  const qsizetype slash = documentPath.lastIndexOf(QLatin1Char('/'));
  const QString name = documentPath.mid(slash + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // dot > 0, so a name like ".htaccess" counts as having no extension.
  const QString extension = dot > 0 ? name.mid(dot) : QString();
  return documentPath.left(slash + 1) + QStringLiteral("kestrix_tmp") + QString::number(counter) + extension;
}

QString LocalhostNotFoundText(const QString& name, TLocalhostTarget target, bool remote) {
  // These three targets change the wording of both sentences.
  const bool oldTexts =
      target == TLocalhostTarget::Netscape || target == TLocalhostTarget::Firefox || target == TLocalhostTarget::Opera;
  QString notFound;
  QString second =
      QStringLiteral("The file must be placed in your localhost htdocs folder in order to use the localhost preview.");
  // The remote text applies only to the embedded preview; other targets ignore `remote`.
  if (remote && target == TLocalhostTarget::Embedded)
    notFound = QStringLiteral(" was not found in the htdocs folder.");
  else if (oldTexts) {
    notFound = QStringLiteral(" was not be found in the specified htdocs folder.");
    second = QStringLiteral("The file must be placed in the htdocs folder in order to use the localhost preview.");
  } else
    notFound = QStringLiteral(" was not found in the specified htdocs folder.");
  // The two sentences are separated by a blank line in CRLF form.
  return QStringLiteral("The file ") + name + notFound + QStringLiteral("\r\n\r\n") + second;
}
