/*
 * Builds the starting text of new documents. FillPhpTemplate turns every line break into CR LF,
 * fills the author and date placeholders and notes where the first cursor marker stood.
 * HtmlTemplateText builds a page from the DOCTYPE table for the chosen version. HtmlCharsetOf
 * gives the charset name that the caller passes to that page's content-type meta.
 */
#include "documents/newdocument.h"

#include "documents/ansicodepage.h"

#include <QStringList>

namespace {

struct TDocType {
  const char* publicId;
  const char* systemId;
};

const TDocType kDocTypes[] = {
    {"-//W3C//DTD HTML 4.01//EN", "http://www.w3.org/TR/html4/strict.dtd"},
    {"-//W3C//DTD HTML 4.01 Transitional//EN", "http://www.w3.org/TR/html4/loose.dtd"},
    {"-//W3C//DTD HTML 4.01 Frameset//EN", "http://www.w3.org/TR/html4/frameset.dtd"},
    {"-//W3C//DTD XHTML 1.0 Strict//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"},
    {"-//W3C//DTD XHTML 1.0 Transitional//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd"},
    {"-//W3C//DTD XHTML 1.0 Frameset//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd"},
};

// The order matters. Pairs become LF first, so "\r\n" is not turned into two breaks. For example,
// "a\rb\r\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
QString withCrLf(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text;
}

// The author's name stands in an attribute value.
QString attributeText(QString text) {
  // '&' is escaped first; otherwise the '&' of the "&quot;" and "&lt;" added below would be
  // escaped again.
  text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  text.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  return text;
}

}  // namespace

TFilledTemplate FillPhpTemplate(const QString& templateText, const TAuthorDetails& author, const QDateTime& now) {
  const QDate date = now.date();
  const QTime time = now.time();
  // Normalising before the replacements means the caret index counts each break as two characters,
  // while break characters inside the inserted values are left as they are.
  QString text = withCrLf(templateText);
  const std::pair<const char*, QString> placeholders[] = {
      {"[$username]", author.name},
      {"[$email]", author.email},
      {"[$company]", author.company},
      {"[$year]", QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'))},
      {"[$month]", QString::number(date.month())},
      {"[$day]", QString::number(date.day())},
      {"[$time]", QString::number(time.hour()) + QLatin1Char(':') + QString::number(time.minute())},
  };
  // Only the year is padded, to four digits; month, day and time are not, so 9:05 on 3 March gives
  // "3" and "9:5".
  for (const auto& [placeholder, value] : placeholders)
    text.replace(QLatin1String(placeholder), value);
  const QLatin1String cursor("[$cursor]");
  // The position is taken before removal, so it falls in the filled text. With
  // "ab[$cursor]c[$cursor]" it is 2, and the text becomes "abc".
  const qsizetype at = text.indexOf(cursor);
  text.remove(cursor);
  return {text, at < 0 ? 0 : int(at)};
}

QString HtmlCharsetOf(TSynEncoding encoding, qint32 codePage) {
  switch (encoding) {
  case seUTF8:
    return QStringLiteral("utf-8");
  case seUTF16LE:
  case seUTF16BE:
    return QStringLiteral("utf-16");
  default:
    break;
  }
  // Any other encoding declares its code page's converter name in lower case, or "iso-8859-1" when
  // the page is not valid.
  const TAnsiCodePage page(codePage);
  return page.isValid() ? page.converterName().toLower() : QStringLiteral("iso-8859-1");
}

QString HtmlTemplateText(int htmlVersion, const QString& authorName, const QString& documentName,
                         const QString& charset) {
  // An out-of-range version falls back to 1, HTML 4.01 Transitional, so kDocTypes is never indexed
  // outside its six entries.
  if (htmlVersion < 0 || htmlVersion > 5)
    htmlVersion = 1;
  // XHTML versions get a lower-case "html" in the DOCTYPE and self-closing " />" meta tags.
  const bool xhtml = htmlVersion >= 3;
  const TDocType& type = kDocTypes[htmlVersion];
  const QString end = xhtml ? QStringLiteral(" />") : QStringLiteral(">");
  const QStringList lines = {
      QStringLiteral("<!DOCTYPE %1 PUBLIC \"%2\" \"%3\">")
          .arg(xhtml ? QStringLiteral("html") : QStringLiteral("HTML"), QLatin1String(type.publicId),
               QLatin1String(type.systemId)),
      QStringLiteral("<html>"),
      QString(),
      QStringLiteral("<head>"),
      QStringLiteral("\t<meta http-equiv=\"content-type\" content=\"text/html; charset=") + charset + QLatin1Char('"') + end,
      QStringLiteral("\t<meta name=\"author\" content=\"") + attributeText(authorName) + QLatin1Char('"') + end,
      QString(),
      QStringLiteral("\t<title>") + documentName + QStringLiteral("</title>"),
      QStringLiteral("</head>"),
      QString(),
      QStringLiteral("<body>"),
      QString(),
      QString(),
      QString(),
      QStringLiteral("</body>"),
      QStringLiteral("</html>"),
  };
  // The lines are joined with CR LF, with no break after "</html>".
  return lines.join(QStringLiteral("\r\n"));
}
