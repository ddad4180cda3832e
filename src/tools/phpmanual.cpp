/*
 * Maps manual topics and function names to paths inside the PHP manual, and reads compiled help
 * files with chmlib. TChmFile wraps one open chmlib handle, reading entries by inner path and
 * finding the default topic, contents and index through the "#SYSTEM" records or a root-level
 * file. THelpBooks is a process-wide registry from book name to file path. It opens each TChmFile
 * lazily and reopens it when the file on disk changes size or time. Its Serve answers the help
 * scheme's URLs from those files. ParseHelpSitemap turns a contents or index file into nested
 * THelpTopic lists.
 */
#include "tools/phpmanual.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <chm_lib.h>

#include <algorithm>

QString ManualTopicName(const QString& name) {
  return QString(name).replace(QLatin1Char('_'), QLatin1Char('-')).toLower();
}

QString ManualTopicPath(const QString& topic, const QString& language, bool extended) {
  const QString file = ManualTopicName(topic) + QStringLiteral(".html");
  // Example: ("Str_Replace", "en", false) gives "en/str-replace.html"; with extended set it is
  // just "str-replace.html".
  return extended ? file : language + QLatin1Char('/') + file;
}

QString ManualFunctionPath(const QString& word, const QString& language, bool extended) {
  const QString file = QStringLiteral("function.") + ManualTopicName(word) + QStringLiteral(".html");
  return extended ? file : language + QLatin1Char('/') + file;
}

bool ManualMissingForTopics(const QString& path) {
  const QFileInfo info(path);
  // A path that is not a regular file also counts as missing, so folders and absent files both
  // fail here.
  return !info.isFile() || info.size() == kManualPlaceholderSize;
}

QUrl HelpUrl(const QString& book, const QString& innerPath) {
  QUrl url;
  url.setScheme(kHelpScheme);
  url.setHost(book);
  // The book name goes in the host and the inner path always starts with "/", the form innerName
  // and Serve expect.
  url.setPath(innerPath.startsWith(QLatin1Char('/')) ? innerPath : QLatin1Char('/') + innerPath);
  return url;
}

QString ManualUnreadableText(const QString& path) {
  return QStringLiteral("The file %1 cannot be read as a PHP manual: it is not a compiled HTML help file (.chm).\r\n\r\n"
                        "In the Preferences -> PHP manual, enter the path of the PHP manual in the CHM format.")
      .arg(path);
}

bool IsChmFile(const QString& path) {
  QFile file(path);
  // Only the first four bytes are read; a file that cannot be opened or is shorter than four bytes
  // gives false.
  return file.open(QIODevice::ReadOnly) && file.read(4) == "ITSF";
}

// ---------------------------------------------------------------- TChmFile

namespace {

QByteArray innerName(const QString& innerPath) {
  // chmlib looks entries up by absolute UTF-8 path, so "en/index.html" and "/en/index.html" name
  // the same entry.
  return (innerPath.startsWith(QLatin1Char('/')) ? innerPath : QLatin1Char('/') + innerPath).toUtf8();
}

}  // namespace

TChmFile::~TChmFile() {
  if (m_handle)
    chm_close(m_handle);
}

bool TChmFile::Open(const QString& path) {
  // Reopening closes the previous handle first. On failure m_handle is left null, so every later
  // read reports nothing.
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
  // The buffer is sized from the entry's stated length and then cut to the bytes chmlib actually
  // returned, so a short read gives a shorter array rather than trailing garbage.
  QByteArray data(qsizetype(unit.length), Qt::Uninitialized);
  const LONGINT64 read =
      chm_retrieve_object(m_handle, &unit, reinterpret_cast<unsigned char*>(data.data()), 0, LONGINT64(unit.length));
  if (read < 0)
    return std::nullopt;
  data.truncate(qsizetype(read));
  return data;
}

QString TChmFile::DefaultTopic() const {
  return SystemText(2);
}

QString TChmFile::ContentsFile() const {
  const QString named = SystemText(0);
  if (!named.isEmpty())
    return named.startsWith(QLatin1Char('/')) ? named : QLatin1Char('/') + named;
  // A named file from the system data takes precedence; only without one is the archive searched
  // for a root-level ".hhc".
  return RootFileWithExtension(".hhc");
}

QString TChmFile::IndexFile() const {
  const QString named = SystemText(1);
  if (!named.isEmpty())
    return named.startsWith(QLatin1Char('/')) ? named : QLatin1Char('/') + named;
  return RootFileWithExtension(".hhk");
}

QString TChmFile::RootFileWithExtension(const QByteArray& extension) const {
  if (!m_handle)
    return {};
  struct Search {
    QByteArray extension;
    QString found;
  } search{extension.toLower(), {}};
  // The lambda captures nothing, so it converts to the plain function pointer chmlib's C callback
  // needs; the Search struct travels through the context pointer instead. Returning
  // CHM_ENUMERATOR_SUCCESS stops the enumeration at the first match. A slash only at index 0 means
  // the entry sits at the root, so "/toc.hhc" matches and "/en/toc.hhc" does not. The extension is
  // compared case-insensitively.
  chm_enumerate(
      m_handle, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES,
      [](chmFile*, chmUnitInfo* unit, void* context) {
        auto* s = static_cast<Search*>(context);
        const QByteArray path(unit->path);
        if (path.lastIndexOf('/') == 0 && path.toLower().endsWith(s->extension)) {
          s->found = QString::fromUtf8(path);
          return CHM_ENUMERATOR_SUCCESS;
        }
        return CHM_ENUMERATOR_CONTINUE;
      },
      &search);
  return search.found;
}

QString TChmFile::SystemText(quint16 wanted) const {
  // "#SYSTEM": a version word, then records of (code, length, data); the
  // text records are NUL-ended strings.
  const std::optional<QByteArray> system = Read(QStringLiteral("/#SYSTEM"));
  if (!system || system->size() < 4)
    return {};
  const QByteArray& s = *system;
  // Words are little-endian 16-bit values. Example: bytes 02 00 0B 00 at offset 4 give code 2 and
  // length 11, and the next 11 bytes are that record's data.
  auto word = [&s](qsizetype at) { return quint16(quint8(s[at]) | (quint8(s[at + 1]) << 8)); };
  for (qsizetype at = 4; at + 4 <= s.size();) {
    const quint16 code = word(at);
    const quint16 length = word(at + 2);
    at += 4;
    // A record whose stated length runs past the end stops the scan, so a truncated "#SYSTEM"
    // yields the records before it.
    if (at + length > s.size())
      break;
    if (code == wanted) {
      QByteArray text = s.mid(at, length);
      // The text ends at the first NUL inside the record, or at the record's end when there is
      // none.
      text.truncate(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'));
      return QString::fromUtf8(text);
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
  // operator[] creates the entry on first use. The open file is dropped only when the path
  // changes, so setting the same path again keeps the open handle.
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
  // A file that changed on disk since it was opened, by modification time or size, is closed so
  // the block below opens it afresh.
  if (entry.file && (info.lastModified() != entry.modified || info.size() != entry.size))
    entry.file.reset();
  if (!entry.file) {
    auto file = std::make_unique<TChmFile>();
    // A failed open leaves entry.file empty, so the next call tries again instead of caching the
    // failure.
    if (!file->Open(entry.path))
      return nullptr;
    entry.file = std::move(file);
    entry.modified = info.lastModified();
    entry.size = info.size();
  }
  // The pointer stays owned by m_books and is destroyed when the book's path changes, the book is
  // removed, or its file changes or disappears; callers must not keep it across those calls.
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

QList<THelpTopic> THelpBooks::Contents(const QString& book) {
  const TChmFile* file = FileOf(book);
  const QString path = file ? file->ContentsFile() : QString();
  // No file, or no contents file named or found, both give an empty list without reading anything.
  const std::optional<QByteArray> data = path.isEmpty() ? std::nullopt : file->Read(path);
  return data ? ParseHelpSitemap(*data) : QList<THelpTopic>();
}

QList<THelpTopic> THelpBooks::Index(const QString& book) {
  const TChmFile* file = FileOf(book);
  const QString path = file ? file->IndexFile() : QString();
  const std::optional<QByteArray> data = path.isEmpty() ? std::nullopt : file->Read(path);
  return data ? ParseHelpSitemap(*data) : QList<THelpTopic>();
}

namespace {

QString decodeEntities(QString text) {
  // Only decimal and hexadecimal character references and the five XML names are decoded; any
  // other "&name;" is copied unchanged with the text around it.
  static const QRegularExpression entity(QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|amp|lt|gt|quot|apos);"));
  QString out;
  qsizetype last = 0;
  // Text between matches is copied from last up to each match, and the tail after the final match
  // is appended after the loop. For example "a&amp;b&#x41;" becomes "a&bA".
  for (auto it = entity.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(text).mid(last, m.capturedStart() - last);
    const QString name = m.captured(1);
    if (name.startsWith(QLatin1String("#x")))
      out += QChar::fromUcs4(name.mid(2).toUInt(nullptr, 16));
    else if (name.startsWith(QLatin1Char('#')))
      out += QChar::fromUcs4(name.mid(1).toUInt());
    else
      out += name == QLatin1String("amp")    ? QStringLiteral("&")
             : name == QLatin1String("lt")   ? QStringLiteral("<")
             : name == QLatin1String("gt")   ? QStringLiteral(">")
             : name == QLatin1String("quot") ? QStringLiteral("\"")
                                             : QStringLiteral("'");
    last = m.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}

// An attribute of a tag's text ("name=\"Local\" value='a.html'").
QString attributeOf(const QString& tag, const QString& name) {
  // The pattern is built per call because the attribute name varies. \b keeps "name" from matching
  // inside "xname". The value may be double-quoted, single-quoted or bare up to a blank or ">",
  // and it is matched case-insensitively.
  const QRegularExpression attribute(
      QStringLiteral("\\b%1\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = attribute.match(tag);
  if (!m.hasMatch())
    return {};
  // A group counts as taken when it started, not when it is non-empty, so value="" returns an
  // empty string rather than falling through to the next form.
  for (int group : {2, 3, 4}) {
    if (m.capturedStart(group) >= 0)
      return decodeEntities(m.captured(group));
  }
  return {};
}

}  // namespace

bool operator==(const THelpTopic& a, const THelpTopic& b) {
  // std::equal compares children pairwise with this same operator, so whole subtrees are compared
  // recursively and lists of different lengths are unequal.
  return a.name == b.name && a.local == b.local &&
         std::equal(a.children.cbegin(), a.children.cend(), b.children.cbegin(), b.children.cend());
}

QList<THelpTopic> ParseHelpSitemap(const QByteArray& html) {
  // Older files are in the Windows code page; UTF-8 where it decodes.
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(html);
  // Any invalid UTF-8 sequence makes the whole file be read as Latin-1 instead.
  if (utf8.hasError())
    text = QString::fromLatin1(html);
  QList<THelpTopic> top;
  // The list being filled at each open <UL>; a nested list belongs to the
  // last entry of the list around it.
  QList<QList<THelpTopic>*> lists{&top};
  std::optional<THelpTopic> entry;
  static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z]+)([^>]*)>"));
  for (auto it = tag.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const bool closing = !m.captured(1).isEmpty();
    const QString name = m.captured(2).toLower();
    const QString attributes = m.captured(3);
    if (name == QLatin1String("ul")) {
      if (!closing) {
        QList<THelpTopic>* current = lists.last();
        // An opening <UL> pushes the children of the current list's last entry, or the current
        // list itself when it has no entries yet. For "<UL><OBJECT A/><UL><OBJECT B/></UL></UL>",
        // the first <UL> pushes top again (top is empty), A goes into top, and the second <UL>
        // pushes A.children so B lands there. The closing tags then pop back. The bottom list is
        // never popped, so stray </UL> tags are harmless.
        lists << (current->isEmpty() ? current : &current->last().children);
      } else if (lists.size() > 1) {
        lists.removeLast();
      }
    } else if (name == QLatin1String("object")) {
      if (!closing && attributeOf(attributes, QStringLiteral("type")).compare(QLatin1String("text/sitemap"),
                                                                              Qt::CaseInsensitive) == 0) {
        entry = THelpTopic();
      } else if (closing && entry) {
        // An entry is stored only when its <OBJECT> closes, and only if it got a Name or a Local;
        // objects of other types never start an entry.
        if (!entry->name.isEmpty() || !entry->local.isEmpty())
          lists.last()->append(*entry);
        entry.reset();
      }
    } else if (name == QLatin1String("param") && entry) {
      const QString param = attributeOf(attributes, QStringLiteral("name")).toLower();
      const QString value = attributeOf(attributes, QStringLiteral("value"));
      // Only the first Name and the first Local of an object are kept; later parameters with the
      // same name are ignored.
      if (param == QLatin1String("name") && entry->name.isEmpty())
        entry->name = value;
      else if (param == QLatin1String("local") && entry->local.isEmpty())
        entry->local = value;
    }
  }
  return top;
}

namespace {

QByteArray mimeTypeOf(const QString& path) {
  // Without a dot, lastIndexOf gives -1 and the whole path is taken as the extension. Any unlisted
  // extension falls back to application/octet-stream.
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
  // The path is fully decoded, so "%20" in the URL becomes a blank before the lookup. Only a book
  // registered through SetBook can be served.
  const QString path = url.path(QUrl::FullyDecoded);
  const std::optional<QByteArray> data = file->Read(path);
  if (!data)
    return {};
  return {true, mimeTypeOf(path), *data};
}
