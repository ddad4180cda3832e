#pragma once
// A document's text as its highlighter coloured it, and the HTML, RTF and
// TeX files made of it. The writers see only runs of text and the look of
// each style, so they are tested without an editor; every text that reaches
// a file is escaped for that file's format.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// How one style looks; colours as 0xRRGGBB.
struct TTextStyle {
  quint32 fore = 0x000000;
  quint32 back = 0xFFFFFF;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  friend bool operator==(const TTextStyle&, const TTextStyle&) = default;
};

// Text of one style; line breaks stand as they were (CR LF, LF or CR).
struct TStyledRun {
  QString text;
  int style = 0;
  friend bool operator==(const TStyledRun&, const TStyledRun&) = default;
};

struct TStyledText {
  QList<TStyledRun> runs;
  QHash<int, TTextStyle> styles;  // every style a run uses

  QString plainText() const;
  // Appends, joining text of the same style.
  void append(const QString& text, int style);
};

enum class TExportFormat { Html, Rtf, Tex };

struct TExportOptions {
  QString title = QStringLiteral("Untitled");
  QString fontName = QStringLiteral("Courier New");
  int fontSize = 10;  // points
  bool useBackground = false;
  int tabWidth = 4;  // TeX expands tabs, having no tab stops
};

// HTML (UTF-8), RTF (7-bit, other characters as \u escapes) and LaTeX (UTF-8).
QByteArray ExportHtml(const TStyledText& text, const TExportOptions& options = {});
QByteArray ExportRtf(const TStyledText& text, const TExportOptions& options = {});
QByteArray ExportTex(const TStyledText& text, const TExportOptions& options = {});
QByteArray ExportStyledText(TExportFormat format, const TStyledText& text, const TExportOptions& options = {});

// The save dialog's filter and default extension of a format.
struct TExportTarget {
  QString filter;
  QString defaultExt;
};
TExportTarget ExportTargetOf(TExportFormat format);
