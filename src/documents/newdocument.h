#pragma once
// The texts new documents start with: the PHP template with its
// placeholders filled, and the HTML page of the chosen HTML version.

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
// CR LF; its caret goes to kHtmlTemplateCaretLine.
QString HtmlTemplateText(int htmlVersion, const QString& authorName, const QString& documentName);
inline constexpr int kHtmlTemplateCaretLine = 13;
