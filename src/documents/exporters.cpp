/*
 * Turns styled text (runs of text tagged with a style number, plus a map from style number to
 * colours and font flags) into HTML, RTF or LaTeX. Each exporter first merges a CR ending one run
 * with an LF starting the next. It then splits the runs into lines at CR, LF or CR LF and writes a
 * header that declares every style in use: CSS classes, an RTF colour table or TeX colour
 * definitions. Then come the lines, each run wrapped in its style's markup with its text escaped
 * for the target. HTML keeps a final empty line after a trailing break, while RTF and TeX drop it.
 * ExportStyledText picks the writer and ExportTargetOf gives the file filter and extension.
 */
#include "documents/exporters.h"

#include <QMap>
#include <QStringList>

namespace {

// The text as lines (a run may hold several), each line as runs.
using TLineRuns = QList<TStyledRun>;

// The list starts with one empty line and each break opens a new one, so a text ending in a break
// ends with an empty line. Runs ("a\nb", 1) give [("a", 1)] and [("b", 1)]; a CR LF counts as one
// break by skipping its LF.
QList<TLineRuns> splitIntoLines(const TStyledText& text) {
  QList<TLineRuns> lines(1);
  for (const TStyledRun& run : text.runs) {
    const QString& s = run.text;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
      const QChar c = s.at(i);
      if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
        continue;
      if (i > start)
        lines.last().append({s.mid(start, i - start), run.style});
      if (c == QLatin1Char('\r') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n'))
        ++i;
      lines.append(TLineRuns());
      start = i + 1;
    }
    if (start < s.size())
      lines.last().append({s.mid(start), run.style});
  }
  return lines;
}

// The lines a writer puts out: a break at the very end starts no line.
QList<TLineRuns> linesToWrite(const TStyledText& text) {
  QList<TLineRuns> lines = splitIntoLines(text);
  // Only a trailing empty line beyond the first is removed, so empty text still yields one empty
  // line.
  if (lines.size() > 1 && lines.last().isEmpty())
    lines.removeLast();
  return lines;
}

// A CR LF that a run ends with and the next run's LF: both make one break.
// Runs are cut by style, so a break is never split across runs in practice;
// joining first keeps the line count right anyway.
TStyledText joinedRuns(const TStyledText& text) {
  TStyledText joined;
  joined.styles = text.styles;
  for (const TStyledRun& run : text.runs) {
    // Runs ("x\r", 2) and ("\ny", 3) become ("x\r\n", 2) and ("y", 3). append merges pieces of
    // equal style, so a run that was only "\r" ends up holding "\r\n".
    if (!joined.runs.isEmpty() && joined.runs.last().text.endsWith(QLatin1Char('\r')) &&
        run.text.startsWith(QLatin1Char('\n'))) {
      joined.runs.last().text.chop(1);
      joined.append(QStringLiteral("\r\n"), joined.runs.last().style);
      joined.append(run.text.mid(1), run.style);
    } else {
      joined.append(run.text, run.style);
    }
  }
  return joined;
}

TTextStyle styleOf(const TStyledText& text, int style) {
  // A style missing from the map yields a default-constructed TTextStyle.
  return text.styles.value(style);
}

int red(quint32 rgb) { return int((rgb >> 16) & 0xFF); }
int green(quint32 rgb) { return int((rgb >> 8) & 0xFF); }
int blue(quint32 rgb) { return int(rgb & 0xFF); }

// For example, 0xA2B03C becomes "#A2B03C"; each part is padded to two digits, and toUpper affects
// only the hex letters.
QString hexColour(quint32 rgb) {
  return QStringLiteral("#%1%2%3")
      .arg(red(rgb), 2, 16, QLatin1Char('0'))
      .arg(green(rgb), 2, 16, QLatin1Char('0'))
      .arg(blue(rgb), 2, 16, QLatin1Char('0'))
      .toUpper();
}

// The styles in use, in number order.
QList<int> usedStyles(const TStyledText& text) {
  // A QMap keeps its keys sorted and unique, so each style appears once in ascending order.
  QMap<int, bool> used;
  for (const TStyledRun& run : text.runs)
    used.insert(run.style, true);
  return used.keys();
}

// ---------------------------------------------------------------- HTML

QString htmlText(const QString& text) {
  QString out;
  out.reserve(text.size());
  // Escaping one character at a time means an inserted "&amp;" is never escaped again.
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '&': out += QStringLiteral("&amp;"); break;
      case '<': out += QStringLiteral("&lt;"); break;
      case '>': out += QStringLiteral("&gt;"); break;
      case '"': out += QStringLiteral("&quot;"); break;
      default: out += c;
    }
  }
  return out;
}

// A font family as a CSS string: only the characters a family name needs.
QString cssFontName(const QString& name) {
  QString out;
  for (const QChar c : name) {
    // Quotes, backslashes and semicolons are dropped, so the name cannot end the CSS string it is
    // placed in; a name left empty becomes monospace.
    if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_'))
      out += c;
  }
  return out.isEmpty() ? QStringLiteral("monospace") : out;
}

// ---------------------------------------------------------------- RTF

QString rtfText(const QString& text) {
  QString out;
  for (const QChar c : text) {
    const ushort u = c.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += QLatin1Char('\\');
      out += c;
    } else if (u == '\t') {
      out += QStringLiteral("\\tab ");
    } else if (u < 0x20) {
      // Other control characters have no meaning in the text.
    } else if (u < 0x80) {
      out += c;
    } else {
      // \uN takes a signed 16-bit number; "?" stands for readers without Unicode.
      out += QStringLiteral("\\u%1?").arg(int(qint16(u)));
    }
  }
  return out;
}

// ---------------------------------------------------------------- TeX

QString texText(const QString& text, int tabWidth, int& column) {
  QString out;
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '\\': out += QStringLiteral("\\textbackslash{}"); break;
      case '{': out += QStringLiteral("\\{"); break;
      case '}': out += QStringLiteral("\\}"); break;
      case '$': out += QStringLiteral("\\$"); break;
      case '&': out += QStringLiteral("\\&"); break;
      case '#': out += QStringLiteral("\\#"); break;
      case '^': out += QStringLiteral("\\textasciicircum{}"); break;
      case '_': out += QStringLiteral("\\_"); break;
      case '%': out += QStringLiteral("\\%"); break;
      case '~': out += QStringLiteral("\\textasciitilde{}"); break;
      case ' ': out += QLatin1Char('~'); break;  // a space of its own, never collapsed
      case '\t': {
        const int width = tabWidth > 0 ? tabWidth - column % tabWidth : 1;
        out += QString(width, QLatin1Char('~'));
        column += width;
        continue;
      }
      default:
        if (c.unicode() < 0x20)
          continue;
        out += c;
    }
    ++column;
  }
  return out;
}

// Digits map to letters a..j, so style 12 gives "kxbc".
QString texColourName(int style) {
  // Names of letters only: TeX reads no digits in a colour's name as written here.
  QString name = QStringLiteral("kx");
  for (const QChar digit : QString::number(style))
    name += QLatin1Char(char('a' + digit.digitValue()));
  return name;
}

QString texUnit(int component) {
  // 255 gives "1.000" and 128 gives "0.502", the 0..1 values that rgb colours take.
  return QString::number(component / 255.0, 'f', 3);
}

}  // namespace

QString TStyledText::plainText() const {
  QString text;
  for (const TStyledRun& run : runs)
    text += run.text;
  return text;
}

// Empty text is skipped and a run of the same style as the last is extended, so neighbouring runs
// never share a style.
void TStyledText::append(const QString& text, int style) {
  if (text.isEmpty())
    return;
  if (!runs.isEmpty() && runs.last().style == style)
    runs.last().text += text;
  else
    runs.append({text, style});
}

QByteArray ExportHtml(const TStyledText& source, const TExportOptions& options) {
  const TStyledText text = joinedRuns(source);
  QString out;
  out += QStringLiteral(
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
      "<html>\n<head>\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n");
  out += QStringLiteral("<title>") + htmlText(options.title) + QStringLiteral("</title>\n");
  out += QStringLiteral("<style type=\"text/css\">\n");
  out += QStringLiteral("pre { font-family: '%1', monospace; font-size: %2pt; tab-size: %3; }\n")
             .arg(cssFontName(options.fontName))
             .arg(options.fontSize)
             .arg(options.tabWidth);
  // Every used style becomes a class .sN, which each span below refers to.
  for (const int id : usedStyles(text)) {
    const TTextStyle style = styleOf(text, id);
    out += QStringLiteral(".s%1 { color: %2;").arg(id).arg(hexColour(style.fore));
    if (options.useBackground)
      out += QStringLiteral(" background-color: %1;").arg(hexColour(style.back));
    if (style.bold)
      out += QStringLiteral(" font-weight: bold;");
    if (style.italic)
      out += QStringLiteral(" font-style: italic;");
    if (style.underline)
      out += QStringLiteral(" text-decoration: underline;");
    out += QStringLiteral(" }\n");
  }
  out += QStringLiteral("</style>\n</head>\n<body>\n<pre>");
  // splitIntoLines rather than linesToWrite: a trailing break shows as a final newline inside pre.
  // Lines are joined by "\n" whatever break the source had.
  const QList<TLineRuns> lines = splitIntoLines(text);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0)
      out += QLatin1Char('\n');
    for (const TStyledRun& run : lines.at(i))
      out += QStringLiteral("<span class=\"s%1\">").arg(run.style) + htmlText(run.text) + QStringLiteral("</span>");
  }
  out += QStringLiteral("</pre>\n</body>\n</html>\n");
  return out.toUtf8();
}

QByteArray ExportRtf(const TStyledText& source, const TExportOptions& options) {
  const TStyledText text = joinedRuns(source);
  // Colour table: entry 0 is the reader's default; each distinct colour once.
  QList<quint32> colours;
  // Indices start at 1 because entry 0 of the colour table is the empty default entry. Equal
  // colours, foreground or background, share one entry. The lookups must all run before the table
  // is written below, which the style loop ensures.
  auto colourIndex = [&colours](quint32 rgb) {
    qsizetype at = colours.indexOf(rgb);
    if (at < 0) {
      colours.append(rgb);
      at = colours.size() - 1;
    }
    return int(at) + 1;
  };
  QHash<int, QString> looks;
  for (const int id : usedStyles(text)) {
    const TTextStyle style = styleOf(text, id);
    QString look = QStringLiteral("\\cf%1").arg(colourIndex(style.fore));
    if (options.useBackground)
      look += QStringLiteral("\\highlight%1").arg(colourIndex(style.back));
    if (style.bold)
      look += QStringLiteral("\\b");
    if (style.italic)
      look += QStringLiteral("\\i");
    if (style.underline)
      look += QStringLiteral("\\ul");
    looks.insert(id, look + QLatin1Char(' '));
  }
  QString fontName = options.fontName;
  fontName.remove(QLatin1Char(';'));  // would end the font table entry

  QString out = QStringLiteral("{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fmodern\\fcharset0 ") + rtfText(fontName) +
                QStringLiteral(";}}\r\n{\\colortbl ;");
  for (const quint32 rgb : colours)
    out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(red(rgb)).arg(green(rgb)).arg(blue(rgb));
  out += QStringLiteral("}\r\n{\\info{\\title ") + rtfText(options.title) + QStringLiteral("}}\r\n");
  // \fs counts half-points, so a 10 pt font gives \fs20.
  out += QStringLiteral("\\pard\\plain\\f0\\fs%1 ").arg(options.fontSize * 2);
  const QList<TLineRuns> lines = linesToWrite(text);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0)
      out += QStringLiteral("\\par\r\n");
    for (const TStyledRun& run : lines.at(i))
      out += QLatin1Char('{') + looks.value(run.style) + rtfText(run.text) + QLatin1Char('}');
  }
  out += QStringLiteral("}\r\n");
  return out.toLatin1();  // pure ASCII by construction
}

QByteArray ExportTex(const TStyledText& source, const TExportOptions& options) {
  const TStyledText text = joinedRuns(source);
  QString out = QStringLiteral(
      "\\documentclass[a4paper]{article}\n"
      "\\usepackage[T1]{fontenc}\n"
      "\\usepackage[utf8]{inputenc}\n"
      "\\usepackage{color}\n");
  const QList<int> used = usedStyles(text);
  for (const int id : used) {
    const quint32 fore = styleOf(text, id).fore;
    out += QStringLiteral("\\definecolor{%1}{rgb}{%2,%3,%4}\n")
               .arg(texColourName(id), texUnit(red(fore)), texUnit(green(fore)), texUnit(blue(fore)));
  }
  // The title is not part of any line, so its tab column is thrown away.
  int ignored = 0;
  out += QStringLiteral("\\title{") + texText(options.title, options.tabWidth, ignored) + QStringLiteral("}\n");
  // The baseline skip is about 1.2 times the font size in integer arithmetic: 10 gives 12, and 4
  // gives 4.
  out += QStringLiteral("\\begin{document}\n\\fontsize{%1}{%2}\\selectfont\\ttfamily\n\\noindent\n")
             .arg(options.fontSize)
             .arg(options.fontSize + options.fontSize / 5);
  const QList<TLineRuns> lines = linesToWrite(text);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const TLineRuns& line = lines.at(i);
    int column = 0;
    QString body;
    for (const TStyledRun& run : line) {
      const TTextStyle style = styleOf(text, run.style);
      body += QStringLiteral("{\\color{%1}").arg(texColourName(run.style));
      if (style.bold)
        body += QStringLiteral("\\bfseries");
      if (style.italic)
        body += QStringLiteral("\\itshape");
      // A blank ends a control word; after a brace it would be printed.
      if (body.back().isLetter())
        body += QLatin1Char(' ');
      body += texText(run.text, options.tabWidth, column) + QLatin1Char('}');
    }
    out += body.isEmpty() ? QStringLiteral("\\mbox{}") : body;
    // The last line gets no \\, so no empty line is added before \end{document}.
    out += i + 1 < lines.size() ? QStringLiteral("\\\\\n") : QStringLiteral("\n");
  }
  out += QStringLiteral("\\end{document}\n");
  return out.toUtf8();
}

// Tex and any other value fall through to the TeX writer.
QByteArray ExportStyledText(TExportFormat format, const TStyledText& text, const TExportOptions& options) {
  switch (format) {
    case TExportFormat::Html: return ExportHtml(text, options);
    case TExportFormat::Rtf: return ExportRtf(text, options);
    case TExportFormat::Tex: break;
  }
  return ExportTex(text, options);
}

// As in ExportStyledText, any value other than Html and Rtf gets the TeX filter and extension.
TExportTarget ExportTargetOf(TExportFormat format) {
  switch (format) {
    case TExportFormat::Html: return {QStringLiteral("HTML Document (*.htm *.html)"), QStringLiteral("html")};
    case TExportFormat::Rtf: return {QStringLiteral("RTF Document (*.rtf)"), QStringLiteral("rtf")};
    case TExportFormat::Tex: break;
  }
  return {QStringLiteral("LaTex Document (*.tex)"), QStringLiteral("tex")};
}
