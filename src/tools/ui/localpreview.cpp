#include "tools/ui/localpreview.h"

#include "platform/safewrite.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRandomGenerator>

namespace TLocalPreview {

namespace {

// Pictures and scripts of a page, not stored lists: a generous bound.
constexpr qint64 kMaxServedBytes = qint64(512) << 20;

struct Root {
  QString path;  // canonical: the folder of the tree, or the one file
  bool folder = false;
  bool operator==(const Root&) const = default;
};

// The roots handed out this run by their names (the engine asks on the main
// thread only).
QHash<QString, Root>& Roots() {
  static QHash<QString, Root> roots;
  return roots;
}

QString NameFor(const Root& root) {
  for (auto it = Roots().cbegin(); it != Roots().cend(); ++it) {
    if (it.value() == root)
      return it.key();
  }
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  const QString name = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
  Roots().insert(name, root);
  return name;
}

QString Canonical(const QString& file) {
  const QString canonical = QFileInfo(file).canonicalFilePath();
  return canonical.isEmpty() ? QFileInfo(file).absoluteFilePath() : canonical;
}

// The file an address names inside its root; empty when it names none.
QString FileOf(const QUrl& address) {
  if (address.scheme() != QLatin1String(kScheme))
    return {};
  const auto root = Roots().constFind(address.host());
  if (root == Roots().cend())
    return {};
  const QString path = address.path(QUrl::FullyDecoded);
  if (!root->folder)
    return path == QLatin1Char('/') + QFileInfo(root->path).fileName() ? root->path : QString();
  return QDir::cleanPath(root->path + path);
}

bool Inside(const QString& file, const Root& root) {
  if (!root.folder)
    return file == root.path;
  const QString prefix = root.path.endsWith(QLatin1Char('/')) ? root.path : root.path + QLatin1Char('/');
  return file.startsWith(prefix);
}

}  // namespace

QUrl Address(const QString& file, bool withFolder) {
  const QString canonical = Canonical(file);
  const QFileInfo info(canonical);
  const Root root{withFolder ? info.absolutePath() : canonical, withFolder};
  QUrl address;
  address.setScheme(QLatin1String(kScheme));
  address.setHost(NameFor(root));
  address.setPath(QLatin1Char('/') + info.fileName());
  return address;
}

QUrl ShownUrl(const QUrl& address) {
  const QString file = FileOf(address);
  if (file.isEmpty())
    return address;
  QUrl shown = QUrl::fromLocalFile(file);
  shown.setQuery(address.query());
  shown.setFragment(address.fragment());
  return shown;
}

TWebReply Serve(const QUrl& address) {
  const QString named = FileOf(address);
  if (named.isEmpty())
    return {};
  // Links are followed only while they stay inside the root.
  const QString real = QFileInfo(named).canonicalFilePath();
  if (real.isEmpty() || !Inside(real, Roots().value(address.host())) || !QFileInfo(real).isFile())
    return {};
  const kx::LoadResult<QByteArray> bytes = kx::ReadWholeFile(real, kMaxServedBytes);
  if (!bytes.ok())
    return {};
  return {true, QMimeDatabase().mimeTypeForFile(real, QMimeDatabase::MatchExtension).name().toLatin1(), bytes.value};
}

}  // namespace TLocalPreview
