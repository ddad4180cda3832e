#pragma once
// The PHP manual and the other help files: topic addresses inside the
// manual, and the help books (compiled help files) read with chmlib and
// served to the embedded browser under a URL scheme of the program's own.
// Nothing is extracted to disk.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>

// "_" becomes "-" and the name is lower-cased ("Str_Replace" ->
// "str-replace").
QString ManualTopicName(const QString& name);
// The topic's path inside the manual: language + "/" + topic + ".html", or
// at the root for the extended manual.
QString ManualTopicPath(const QString& topic, const QString& language, bool extended);
// The same for the function topic "function." + name.
QString ManualFunctionPath(const QString& word, const QString& language, bool extended);

// The manual's topic commands count a file of exactly this size as missing.
inline constexpr qint64 kManualPlaceholderSize = 5245542;
bool ManualMissingForTopics(const QString& path);

inline const QString kHelpScheme = QStringLiteral("kx-help");
// The books: the PHP manual and the four help files of the Help menu.
inline const QString kBookPhp = QStringLiteral("php");
// kx-help://<book>/<path inside the file>
QUrl HelpUrl(const QString& book, const QString& innerPath);

inline const QString kFunctionNotFoundText = QStringLiteral("Function not found!");
inline const QString kNoHelpFileText = QStringLiteral("Sorry, no help file found...");
// For a manual file that is not a compiled help file.
QString ManualUnreadableText(const QString& path);

// One entry of a help file's contents or index: its text, the topic it
// opens (a path inside the file, maybe with "#anchor"; empty for a heading
// without a page) and the entries below it.
struct THelpTopic {
  QString name;
  QString local;
  QList<THelpTopic> children;
};
bool operator==(const THelpTopic& a, const THelpTopic& b);
// The entries of a sitemap file (".hhc" contents, ".hhk" index): nested
// lists of "text/sitemap" objects with "Name" and "Local" parameters.
QList<THelpTopic> ParseHelpSitemap(const QByteArray& html);

// One compiled help file, read through chmlib.
class TChmFile {
public:
  TChmFile() = default;
  ~TChmFile();
  TChmFile(const TChmFile&) = delete;
  TChmFile& operator=(const TChmFile&) = delete;

  bool Open(const QString& path);
  bool IsOpen() const { return m_handle != nullptr; }
  // A path inside the file ("/en/index.html" or "en/index.html").
  bool Contains(const QString& innerPath) const;
  std::optional<QByteArray> Read(const QString& innerPath) const;
  // The topic the file opens at (from its system data); empty when it names
  // none.
  QString DefaultTopic() const;
  // The paths of its contents and index files ("/toc.hhc"); empty when it
  // has none.
  QString ContentsFile() const;
  QString IndexFile() const;

private:
  // A text record of the file's system data ("#SYSTEM"): 0 contents file,
  // 1 index file, 2 default topic.
  QString SystemText(quint16 code) const;
  // The first file at the root with this extension (".hhc").
  QString RootFileWithExtension(const QByteArray& extension) const;

  struct chmFile* m_handle = nullptr;
};

struct THelpReply {
  bool found = false;
  QByteArray mimeType;
  QByteArray data;
};

// The compiled help files the scheme serves, by book name. Only files set
// here are read; a page can name no other file. A file that changed on disk
// is opened again.
class THelpBooks {
public:
  static THelpBooks& Instance();

  // An empty path removes the book.
  void SetBook(const QString& book, const QString& path);
  QString BookPath(const QString& book) const;
  bool Contains(const QString& book, const QString& innerPath);
  QString DefaultTopic(const QString& book);
  // The book's contents and index, read from the file; empty without them.
  QList<THelpTopic> Contents(const QString& book);
  QList<THelpTopic> Index(const QString& book);
  // The reply to an address of the scheme.
  THelpReply Serve(const QUrl& url);

private:
  struct Book {
    QString path;
    QDateTime modified;
    qint64 size = -1;
    std::unique_ptr<TChmFile> file;
  };
  TChmFile* FileOf(const QString& book);

  std::map<QString, Book> m_books;
};

// Whether a path names a compiled help file (by its first bytes).
bool IsChmFile(const QString& path);
