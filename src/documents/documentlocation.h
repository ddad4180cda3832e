#pragma once

#include <QString>
#include <QStringList>

// Where a document lives. The kind is stored, never guessed from the text:
// every local path on Linux begins with "/", just like a remote one.
class TDocumentLocation {
public:
  enum class Kind { Untitled, Local, Remote };

  // "Untitled N"
  static TDocumentLocation untitled(int number);
  // An absolute, canonical path (symbolic links resolved when the file
  // exists, else the cleaned absolute path).
  static TDocumentLocation local(const QString& path);
  // A file on an FTP site: site name from the site list, path on the server.
  static TDocumentLocation remote(const QString& siteName, const QString& remotePath);
  // "ftp://[" site "]" path is remote; anything else is a local path.
  static TDocumentLocation fromText(const QString& text);

  TDocumentLocation() = default;

  Kind kind() const { return m_kind; }
  bool isUntitled() const { return m_kind == Kind::Untitled; }
  bool isLocal() const { return m_kind == Kind::Local; }
  bool isRemote() const { return m_kind == Kind::Remote; }

  int untitledNumber() const { return m_number; }
  QString siteName() const { return m_site; }
  // The local path, the path on the server, or "Untitled N".
  QString path() const { return m_path; }

  // "ftp://[" site "]" path for a remote document, else path().
  QString toText() const;
  // The file-name part: after the last "/" (both local and remote).
  QString fileName() const;

  friend bool operator==(const TDocumentLocation&, const TDocumentLocation&) = default;

private:
  Kind m_kind = Kind::Untitled;
  int m_number = 0;
  QString m_site;
  QString m_path;
};

// A local document lies in one of the folders (a project's root and
// library folders): both sides canonical, compared case-sensitively, and
// only at a folder boundary ("/p/ab" is not under "/p/a").
bool LocalPathLiesUnder(const TDocumentLocation& location, const QStringList& folders);
