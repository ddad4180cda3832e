#pragma once
// The PHP manual and the other help files: topic addresses inside the
// manual, and the help books (compiled help files) read with chmlib and
// served to the embedded browser under a URL scheme of the program's own.
// Nothing is extracted to disk.

#include <QByteArray>
#include <QDateTime>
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

private:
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
