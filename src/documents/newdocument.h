#pragma once
// The texts new documents start with: the PHP template with its
// placeholders filled, and the HTML page of the chosen HTML version.

#include "documents/encoding.h"

#include <QDateTime>
#include <QString>

struct TAuthorDetails {
  QString name;
  QString email;
  QString company;
};

struct TFilledTemplate {
  QString text;        // lines separated by CR LF
  int caretIndex = 0;  // where the first "[$cursor]" stood (line breaks count two), else 0
};

// Replaces "[$username]", "[$email]", "[$company]", "[$year]", "[$month]",
// "[$day]" and "[$time]" (case-sensitive, every occurrence) and removes every
// "[$cursor]". The template's lines may be separated by any line break.
TFilledTemplate FillPhpTemplate(const QString& templateText, const TAuthorDetails& author, const QDateTime& now);

// The page of a new HTML document for an HTML version (0-2 HTML 4.01 Strict,
// Transitional, Frameset; 3-5 the same of XHTML 1.0), lines separated by
// CR LF; its caret goes to kHtmlTemplateCaretLine. Its content-type meta
// names `charset`.
QString HtmlTemplateText(int htmlVersion, const QString& authorName, const QString& documentName,
                         const QString& charset = QStringLiteral("iso-8859-1"));

// The charset name a page saved with this encoding declares ("utf-8",
// "utf-16", or the "ANSI" code page's, e.g. "windows-1252"; codePage 0 is
// the default page).
QString HtmlCharsetOf(TSynEncoding encoding, qint32 codePage);
inline constexpr int kHtmlTemplateCaretLine = 13;
