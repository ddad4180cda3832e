#pragma once

#include "documents/documentlocation.h"
#include "documents/encoding.h"
#include "documents/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Settings that decide how bytes become text and back.
struct TCodecOptions {
  bool autoEncoding = true;  // automatic encoding handling (chk_fileencoding)
  qint32 codePage = 0;       // "ANSI" code page; 0 = the default one
};

// Encoding, mark and line breaks of a new document (the settings' choice).
struct TNewDocumentDefaults {
  TSynEncoding encoding = seAnsi;
  bool withBom = false;
  TLineBreakFormat lineBreakFormat = lbfWindows;
};

struct TDecodedText {
  QString text;  // line breaks exactly as in the bytes
  TSynEncoding encoding = seAnsi;
  bool withBom = false;
  TLineBreakFormat lineBreakFormat = lbfWindows;
};

// Bytes of a file to text, with the encoding, mark and line-break format
// found in them. Text that cannot be decoded without loss is an error.
TIoResult<TDecodedText> decodeDocumentBytes(QByteArrayView data, const TCodecOptions& options,
                                            const TNewDocumentDefaults& defaults = {});

// Bytes of a file read in a given encoding (the user's choice, no
// detection): that encoding's mark is taken off and reported. Bytes that
// are not whole text in the encoding are an error.
TIoResult<TDecodedText> decodeDocumentBytesAs(QByteArrayView data, TSynEncoding encoding,
                                              const TCodecOptions& options);

// Text to the bytes of a file. The text's own line breaks are written as
// they are, except that U+2028 breaks become CR LF in "ANSI". With automatic
// encoding handling off, "ANSI" without a mark is written whatever the
// encoding says. A character that cannot be encoded is an error.
TIoResult<QByteArray> encodeDocumentText(QStringView text, TSynEncoding encoding, bool withBom,
                                         const TCodecOptions& options);

// Writes bytes atomically: the old file stays whole when anything fails.
TIoOutcome writeFileAtomically(const QString& path, const QByteArray& bytes);

// One document: its text, how it is stored, where it lives and whether it
// changed. The text keeps the line breaks it was loaded with, so a document
// that is loaded and saved unchanged gives back the same bytes, mixed line
// breaks included; the line-break format is what new line breaks use.
class TTextDocument {
public:
  // An empty "Untitled 1" document with the new-document defaults.
  explicit TTextDocument(const TNewDocumentDefaults& defaults = {});

  // Reads and decodes a local file. A missing file is NotFound; a file that
  // exists but cannot be read is ReadError (never an empty document).
  static TIoResult<TTextDocument> load(const QString& path, const TCodecOptions& options,
                                       const TNewDocumentDefaults& defaults = {});
  // The same, read in the given encoding instead of the detected one.
  static TIoResult<TTextDocument> loadAs(const QString& path, TSynEncoding encoding, const TCodecOptions& options,
                                         const TNewDocumentDefaults& defaults = {});
  // Told how many bytes of how many are read; returning false stops the load
  // (Cancelled).
  using TProgress = std::function<bool(qint64 done, qint64 total)>;
  // The same as load for a document that goes straight into the editor: a
  // UTF-8 or "ANSI" file is kept as UTF-8 (editorBytes()) and text() stays
  // empty, which spares a large file its UTF-16 copy and the conversion
  // back; UTF-16 files are read as by load. The encoding rules are load's.
  static TIoResult<TTextDocument> loadForEditor(const QString& path, const TCodecOptions& options,
                                                const TNewDocumentDefaults& defaults = {},
                                                const TProgress& progress = {});
  // A document made of downloaded or otherwise received bytes.
  static TIoResult<TTextDocument> fromBytes(QByteArrayView data, const TDocumentLocation& location,
                                            const TCodecOptions& options,
                                            const TNewDocumentDefaults& defaults = {});

  // Encoding, mark and line-break format of a new document; the text stays.
  void applyNewDocumentDefaults(const TNewDocumentDefaults& defaults);

  const QString& text() const { return m_text; }
  void setText(const QString& text) {
    m_text = text;
    m_editorBytes.clear();
  }
  // The text as UTF-8 when loadForEditor kept it so (then text() is empty).
  const QByteArray& editorBytes() const { return m_editorBytes; }
  bool hasEditorBytes() const { return !m_editorBytes.isNull(); }
  QStringList lines() const { return splitLines(m_text); }

  TSynEncoding encoding() const { return m_encoding; }
  void setEncoding(TSynEncoding encoding) { m_encoding = encoding; }
  // The mark is written for every encoding but seAnsi.
  bool withBom() const { return m_withBom; }
  void setWithBom(bool withBom) { m_withBom = withBom; }

  TLineBreakFormat lineBreakFormat() const { return m_lineBreakFormat; }
  // Changes the format and turns every line break of the text into its break.
  void setLineBreakFormat(TLineBreakFormat format);

  const TDocumentLocation& location() const { return m_location; }
  void setLocation(const TDocumentLocation& location) { m_location = location; }

  bool isModified() const { return m_modified; }
  void setModified(bool modified) { m_modified = modified; }

  // Modification time and size of the local file when it was last read or
  // written; invalid (and -1) for remote and untitled documents.
  QDateTime fileTime() const { return m_fileTime; }
  qint64 fileSize() const { return m_fileSize; }
  void setFileTime(const QDateTime& time) { m_fileTime = time; }
  // Both from the file as it is now on disk.
  void takeFileStamp(const QString& path);
  // The local file's time or size differs from what was last read or
  // written (it changed, or it is gone). Remote and untitled documents never
  // report a change.
  bool isChangedOnDisk() const;

  // The bytes a save would write.
  TIoResult<QByteArray> encode(const TCodecOptions& options) const;
  // Writes the document to a path (Save As, copies); the state is unchanged.
  TIoOutcome saveToFile(const QString& path, const TCodecOptions& options) const;
  // Writes a local document to its own file; clears the modified state only
  // when the write succeeded.
  TIoOutcome save(const TCodecOptions& options);

private:
  void take(TDecodedText decoded);

  QString m_text;
  QByteArray m_editorBytes;
  TSynEncoding m_encoding = seAnsi;
  bool m_withBom = false;
  TLineBreakFormat m_lineBreakFormat = lbfWindows;
  TDocumentLocation m_location = TDocumentLocation::untitled(1);
  bool m_modified = false;
  QDateTime m_fileTime;
  qint64 m_fileSize = -1;
};
