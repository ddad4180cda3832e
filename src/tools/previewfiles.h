#pragma once
// The copies the run and preview commands write beside a document, which of
// them are the program's own, and the parameters the outside browsers get.

#include <QHash>
#include <QString>
#include <QStringList>

// The five outside browsers, in menu order; each has a program setting.
enum class TBrowser { IE, Netscape, Firefox, Opera, Safari };
inline constexpr TBrowser kBrowsers[] = {TBrowser::IE, TBrowser::Netscape, TBrowser::Firefox, TBrowser::Opera,
                                         TBrowser::Safari};
QString BrowserCaption(TBrowser browser);  // "Internet Explorer", ...
QString BrowserSetting(TBrowser browser);  // "edt_browser_ie", ...

// The preview copy of a document with a file: "kestrix_tmp" + the extension
// as written for ".xml" (any case), else "kestrix_tmp.htm", in the
// document's folder. Empty for a document without a file (a fresh temporary
// file is made instead, with PreviewTempExtension).
QString PreviewCopyPath(const QString& documentPath);
QString PreviewTempExtension(const QString& documentPath);  // ".xml" or ".htm"
// The previous preview's possible copies beside the document.
QStringList OldPreviewCopies(const QString& documentPath);

// The copy of a run for a HTML or XML document: beside the document
// ("kestrix_output_tmp" + extension), else in the user folder
// ("kestrix_output_tmp.html" or ".xml").
QString MarkupRunCopyPath(const QString& documentPath, bool hasFile, bool xml, const QString& userFolder);

// Whether a path is named as one of the copies the run and preview commands
// write ("kestrix_output_tmp.*", "kestrix_tmp*.*"). Such a copy is never
// opened as a document: the next run overwrites it, and closing its
// document deletes it.
bool IsToolCopyName(const QString& path);

// The arguments a browser gets for a page file. `plainPath` is what the
// document-without-file previews hand over; the others get a file address
// (QUrl::fromLocalFile, so blanks and other characters are encoded).
QStringList BrowserArguments(TBrowser browser, const QString& pagePath, bool plainPath);

// Remembers the files the program wrote, so it overwrites or deletes only
// its own: a file of the same name that it did not write (or that changed
// since) belongs to the user. With a record file the memory outlives the
// run, so a copy left behind by a run that ended abruptly is still known.
class TOwnedFiles {
public:
  static TOwnedFiles& Instance();

  // Reads the record (entries whose files are gone are dropped) and keeps
  // it up to date from then on.
  void SetRecordFile(const QString& path);
  // Deletes the copies the record named when it was read that are still as
  // the program wrote them (a run that ended abruptly left them), and the
  // private run folders that this leaves empty. Copies changed since are
  // the user's: they stay and are forgotten.
  void RemoveLeftCopies();

  // Call after the file was written (by the program or by a child it ran).
  void Remember(const QString& path);
  // A file a child is writing now: the program's whatever it holds, until
  // Remember stamps it (so a run that never ended still leaves it known).
  void RememberPending(const QString& path);
  void Forget(const QString& path);
  // True when nothing is there or the file is the one written last.
  bool MayReplace(const QString& path) const;
  // Deletes the file when it is the program's own; true when it is gone.
  bool RemoveOwn(const QString& path);

private:
  struct Stamp {
    qint64 size = -1;     // kPending: being written by a child
    qint64 modified = 0;  // ms since the epoch
  };
  static constexpr qint64 kPending = -1;
  void Save() const;

  QHash<QString, Stamp> m_files;
  QStringList m_left;  // read from the record, not written in this run
  QString m_record;
};

// The message for a name that a file of the user's already holds.
QString ForeignFileText(const QString& path);
