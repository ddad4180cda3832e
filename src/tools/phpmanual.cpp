#include "tools/phpmanual.h"

#include <QFile>
#include <QFileInfo>

#include <chm_lib.h>

QString ManualTopicName(const QString& name) {
  return QString(name).replace(QLatin1Char('_'), QLatin1Char('-')).toLower();
}

QString ManualTopicPath(const QString& topic, const QString& language, bool extended) {
  const QString file = ManualTopicName(topic) + QStringLiteral(".html");
  return extended ? file : language + QLatin1Char('/') + file;
}

QString ManualFunctionPath(const QString& word, const QString& language, bool extended) {
  const QString file = QStringLiteral("function.") + ManualTopicName(word) + QStringLiteral(".html");
  return extended ? file : language + QLatin1Char('/') + file;
}

bool ManualMissingForTopics(const QString& path) {
  const QFileInfo info(path);
  return !info.isFile() || info.size() == kManualPlaceholderSize;
}

QUrl HelpUrl(const QString& book, const QString& innerPath) {
  QUrl url;
  url.setScheme(kHelpScheme);
  url.setHost(book);
  url.setPath(innerPath.startsWith(QLatin1Char('/')) ? innerPath : QLatin1Char('/') + innerPath);
  return url;
}

bool IsChmFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.read(4) == "ITSF";
}

// ---------------------------------------------------------------- TChmFile

namespace {

QByteArray innerName(const QString& innerPath) {
  return (innerPath.startsWith(QLatin1Char('/')) ? innerPath : QLatin1Char('/') + innerPath).toUtf8();
}

}  // namespace

TChmFile::~TChmFile() {
  if (m_handle)
    chm_close(m_handle);
}

bool TChmFile::Open(const QString& path) {
  if (m_handle)
    chm_close(m_handle);
  m_handle = chm_open(QFile::encodeName(path).constData());
  return m_handle != nullptr;
}

bool TChmFile::Contains(const QString& innerPath) const {
  chmUnitInfo unit;
  return m_handle && chm_resolve_object(m_handle, innerName(innerPath).constData(), &unit) == CHM_RESOLVE_SUCCESS;
}

std::optional<QByteArray> TChmFile::Read(const QString& innerPath) const {
  chmUnitInfo unit;
  if (!m_handle || chm_resolve_object(m_handle, innerName(innerPath).constData(), &unit) != CHM_RESOLVE_SUCCESS)
    return std::nullopt;
  // A damaged file may claim any length; no topic is near this size.
  if (unit.length > 256u * 1024 * 1024)
    return std::nullopt;
  QByteArray data(qsizetype(unit.length), Qt::Uninitialized);
  const LONGINT64 read =
      chm_retrieve_object(m_handle, &unit, reinterpret_cast<unsigned char*>(data.data()), 0, LONGINT64(unit.length));
  if (read < 0)
    return std::nullopt;
  data.truncate(qsizetype(read));
  return data;
}

QString TChmFile::DefaultTopic() const {
  // "#SYSTEM": a version word, then records of (code, length, data); code 2
  // holds the default topic as a NUL-ended string.
  const std::optional<QByteArray> system = Read(QStringLiteral("/#SYSTEM"));
  if (!system || system->size() < 4)
    return {};
  const QByteArray& s = *system;
  auto word = [&s](qsizetype at) { return quint16(quint8(s[at]) | (quint8(s[at + 1]) << 8)); };
  for (qsizetype at = 4; at + 4 <= s.size();) {
    const quint16 code = word(at);
    const quint16 length = word(at + 2);
    at += 4;
    if (at + length > s.size())
      break;
    if (code == 2) {
      QByteArray topic = s.mid(at, length);
      topic.truncate(topic.indexOf('\0') < 0 ? topic.size() : topic.indexOf('\0'));
      return QString::fromUtf8(topic);
    }
    at += length;
  }
  return {};
}

// ---------------------------------------------------------------- THelpBooks

THelpBooks& THelpBooks::Instance() {
  static THelpBooks books;
  return books;
}

void THelpBooks::SetBook(const QString& book, const QString& path) {
  if (path.isEmpty()) {
    m_books.erase(book);
    return;
  }
  Book& entry = m_books[book];
  if (entry.path != path) {
    entry.path = path;
    entry.file.reset();
  }
}

QString THelpBooks::BookPath(const QString& book) const {
  const auto it = m_books.find(book);
  return it == m_books.end() ? QString() : it->second.path;
}

TChmFile* THelpBooks::FileOf(const QString& book) {
  const auto it = m_books.find(book);
  if (it == m_books.end())
    return nullptr;
  Book& entry = it->second;
  const QFileInfo info(entry.path);
  if (!info.isFile()) {
    entry.file.reset();
    return nullptr;
  }
  if (entry.file && (info.lastModified() != entry.modified || info.size() != entry.size))
    entry.file.reset();
  if (!entry.file) {
    auto file = std::make_unique<TChmFile>();
    if (!file->Open(entry.path))
      return nullptr;
    entry.file = std::move(file);
    entry.modified = info.lastModified();
    entry.size = info.size();
  }
  return entry.file.get();
}

bool THelpBooks::Contains(const QString& book, const QString& innerPath) {
  const TChmFile* file = FileOf(book);
  return file && file->Contains(innerPath);
}

QString THelpBooks::DefaultTopic(const QString& book) {
  const TChmFile* file = FileOf(book);
  return file ? file->DefaultTopic() : QString();
}

namespace {

QByteArray mimeTypeOf(const QString& path) {
  const QString extension = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower();
  static const std::map<QString, QByteArray> types = {
      {QStringLiteral("html"), "text/html"},      {QStringLiteral("htm"), "text/html"},
      {QStringLiteral("css"), "text/css"},        {QStringLiteral("js"), "text/javascript"},
      {QStringLiteral("gif"), "image/gif"},       {QStringLiteral("png"), "image/png"},
      {QStringLiteral("jpg"), "image/jpeg"},      {QStringLiteral("jpeg"), "image/jpeg"},
      {QStringLiteral("svg"), "image/svg+xml"},   {QStringLiteral("txt"), "text/plain"},
      {QStringLiteral("xml"), "text/xml"}};
  const auto it = types.find(extension);
  return it == types.end() ? QByteArray("application/octet-stream") : it->second;
}

}  // namespace

THelpReply THelpBooks::Serve(const QUrl& url) {
  if (url.scheme() != kHelpScheme)
    return {};
  const TChmFile* file = FileOf(url.host());
  if (!file)
    return {};
  const QString path = url.path(QUrl::FullyDecoded);
  const std::optional<QByteArray> data = file->Read(path);
  if (!data)
    return {};
  return {true, mimeTypeOf(path), *data};
}
