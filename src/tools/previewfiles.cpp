/*
 * Names the browsers and the temporary copies used to preview or run a document, and builds a
 * browser's arguments for a page. TOwnedFiles is a process-wide record of the copies this program
 * wrote, keyed by path with their size and modification time. It is kept in a record file so that
 * leftovers from an earlier session can be removed. A file may be overwritten or deleted only when
 * it is still exactly as recorded. Otherwise it counts as someone else's file, described by
 * ForeignFileText.
 */
#include "tools/previewfiles.h"

#include "tools/pathparts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <utility>

namespace {

bool isXml(const QString& path) {
  return extensionOf(path).toLower() == QLatin1String(".xml");
}

}  // namespace

QString BrowserCaption(TBrowser browser) {
  switch (browser) {
    case TBrowser::IE: return QStringLiteral("Internet Explorer");
    case TBrowser::Netscape: return QStringLiteral("Netscape");
    case TBrowser::Firefox: return QStringLiteral("Firefox");
    case TBrowser::Opera: return QStringLiteral("Opera");
    case TBrowser::Safari: return QStringLiteral("Safari");
  }
  return {};
}

QString BrowserSetting(TBrowser browser) {
  switch (browser) {
    case TBrowser::IE: return QStringLiteral("edt_browser_ie");
    case TBrowser::Netscape: return QStringLiteral("edt_browser_netscape");
    case TBrowser::Firefox: return QStringLiteral("edt_browser_firefox");
    case TBrowser::Opera: return QStringLiteral("edt_browser_opera");
    case TBrowser::Safari: return QStringLiteral("edt_browser_safari");
  }
  return {};
}

QString PreviewCopyPath(const QString& documentPath) {
  // Example: "/w/a.xml" gives "/w/kestrix_tmp.xml", while "/w/a.php" gives "/w/kestrix_tmp.htm".
  if (isXml(documentPath))
    return folderOf(documentPath) + QStringLiteral("kestrix_tmp") + extensionOf(documentPath);
  return folderOf(documentPath) + QStringLiteral("kestrix_tmp.htm");
}

QString PreviewTempExtension(const QString& documentPath) {
  return isXml(documentPath) ? QStringLiteral(".xml") : QStringLiteral(".htm");
}

QStringList OldPreviewCopies(const QString& documentPath) {
  const QString folder = folderOf(documentPath);
  QStringList copies{folder + QStringLiteral("kestrix_tmp") + extensionOf(documentPath),
                     folder + QStringLiteral("kestrix_tmp.htm"), folder + QStringLiteral("kestrix_tmp.xml")};
  // When the document itself ends in ".htm" or ".xml", the first candidate equals one of the fixed
  // names and appears only once.
  copies.removeDuplicates();
  return copies;
}

QString MarkupRunCopyPath(const QString& documentPath, bool hasFile, bool xml, const QString& userFolder) {
  if (hasFile)
    return folderOf(documentPath) + QStringLiteral("kestrix_output_tmp") + extensionOf(documentPath);
  return userFolder + (xml ? QStringLiteral("kestrix_output_tmp.xml") : QStringLiteral("kestrix_output_tmp.html"));
}

bool IsToolCopyName(const QString& path) {
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  // This matches kestrix_output_tmp or kestrix_tmp plus any digits, with at most one extension.
  // "kestrix_tmp2.htm" matches; "kestrix_tmp.tar.gz" and "kestrix_tmpx" do not.
  static const QRegularExpression copy(QStringLiteral("^(kestrix_output_tmp|kestrix_tmp\\d*)(\\.[^.]*)?$"));
  return copy.match(name).hasMatch();
}

QStringList BrowserArguments(TBrowser browser, const QString& pagePath, bool plainPath) {
  switch (browser) {
    case TBrowser::Safari: return {QStringLiteral("-url"), pagePath};
    case TBrowser::IE: return {pagePath};
    default: break;
  }
  if (plainPath)
    return {pagePath};
  return {QUrl::fromLocalFile(pagePath).toString(QUrl::FullyEncoded)};
}

// ---------------------------------------------------------------- own files

TOwnedFiles& TOwnedFiles::Instance() {
  static TOwnedFiles files;
  return files;
}

void TOwnedFiles::SetRecordFile(const QString& path) {
  m_record = path;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return;
  // One line per file: size, modification time in ms, path (tab-separated).
  while (!file.atEnd()) {
    const QList<QByteArray> fields = file.readLine().trimmed().split('\t');
    if (fields.size() != 3)
      continue;
    const QString owned = QString::fromUtf8(fields[2]);
    // Only entries whose file still exists are loaded. A path listed twice keeps its first size
    // and time.
    if (QFileInfo(owned).isFile() && !m_files.contains(owned)) {
      m_files.insert(owned, {fields[0].toLongLong(), fields[1].toLongLong()});
      m_left << owned;
    }
  }
}

void TOwnedFiles::RemoveLeftCopies() {
  // The list is taken and emptied at once, so a second call does nothing until SetRecordFile loads
  // new leftovers.
  const QStringList left = std::exchange(m_left, {});
  for (const QString& path : left) {
    if (!m_files.contains(path))
      continue;  // written again in this run, or already gone
    // A leftover that changed since it was recorded is no longer claimed, so it is never deleted
    // later.
    if (!RemoveOwn(path)) {
      Forget(path);
      continue;
    }
    // The private folder of a run for a document without a file.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // rmdir removes the folder only when it is empty, so other files in it keep it.
    if (folder.fileName().startsWith(QLatin1String("kestrix-run-")))
      QDir().rmdir(folder.absoluteFilePath());
  }
}

void TOwnedFiles::Save() const {
  if (m_record.isEmpty())
    return;
  QByteArray bytes;
  for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
    bytes += QByteArray::number(it->size) + '\t' + QByteArray::number(it->modified) + '\t' + it.key().toUtf8() + '\n';
  // A record that cannot be written only costs the memory across runs.
  QSaveFile file(m_record);
  // QSaveFile replaces the record only on commit. A short write or failed flush leaves the old
  // record in place.
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush())
    file.commit();
}

void TOwnedFiles::Remember(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile())
    return;
  m_files.insert(path, {info.size(), info.lastModified().toMSecsSinceEpoch()});
  // Removing it from the leftovers keeps RemoveLeftCopies from deleting a copy written in this
  // session.
  m_left.removeAll(path);
  Save();
}

void TOwnedFiles::RememberPending(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile() || info.isSymLink())
    return;
  // kPending stands in for the size, so MayReplace accepts the file whatever its current size and
  // time.
  m_files.insert(path, {kPending, 0});
  m_left.removeAll(path);
  Save();
}

void TOwnedFiles::Forget(const QString& path) {
  if (m_files.remove(path))
    Save();
}

bool TOwnedFiles::MayReplace(const QString& path) const {
  const QFileInfo info(path);
  // A path with nothing at it (and no dangling symlink) may be written freely. A folder, a
  // symlink, or an unrecorded file may not.
  if (!info.exists() && !info.isSymLink())
    return true;
  if (!info.isFile() || info.isSymLink())
    return false;
  const auto it = m_files.constFind(path);
  if (it == m_files.cend())
    return false;
  // A recorded file must still have its stored size and millisecond modification time, unless it
  // was recorded as pending.
  return it->size == kPending ||
         (it->size == info.size() && it->modified == info.lastModified().toMSecsSinceEpoch());
}

bool TOwnedFiles::RemoveOwn(const QString& path) {
  const QFileInfo info(path);
  // An already missing file is simply dropped from the record and counts as removed.
  if (!info.exists() && !info.isSymLink()) {
    Forget(path);
    return true;
  }
  if (!MayReplace(path))
    return false;
  if (!QFile::remove(path))
    return false;
  Forget(path);
  return true;
}

QString ForeignFileText(const QString& path) {
  return QStringLiteral("The file %1 already exists and was not written by Kestrix.\r\n\r\n"
                        "Rename or move it to use this command here; it is left as it is.")
      .arg(path);
}
