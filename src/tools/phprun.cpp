/*
 * Decides where an interpreter run for a document puts its script copy and output, and builds the
 * interpreter's arguments. It also converts those arguments to and from the editable parameter
 * line, using a placeholder for the copy's path. The output is read back into lines and parsed
 * into message rows, and a message's file and line are extracted from it. PhpArgumentsFromText
 * reverses PhpParameterText only for lines that follow the splitting rules of SplitParameterLine.
 * Every function here keeps no state.
 */
#include "tools/phprun.h"

#include "tools/pathparts.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

const QString kOutputBase = QStringLiteral("kestrix_output_tmp");

QString takeBefore(const QString& text, const QString& delimiter) {
  const qsizetype at = text.indexOf(delimiter);
  // A delimiter at index 0 or one that is absent both give an empty string, which callers treat as
  // "nothing before it".
  return at > 0 ? text.left(at) : QString();
}

// Quoted when it holds a blank or a quote, as the parameter box shows it.
QString shownArgument(const QString& argument) {
  if (!argument.isEmpty() && !argument.contains(QLatin1Char(' ')) && !argument.contains(QLatin1Char('"')) &&
      !argument.contains(QLatin1Char('\'')))
    return argument;
  QString quoted = argument;
  // Each inner double quote becomes three, the form SplitParameterLine reads back as one. An empty
  // argument shows as "" so it is not lost.
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

TPhpRunFiles PhpRunFiles(TPhpCommand command, const QString& documentPath, bool hasFile,
                         const QString& privateFolder, const QString& userFolder) {
  TPhpRunFiles files;
  if (hasFile) {
    files.workingFolder = folderOf(documentPath);
    // For a document with a file, the copy keeps the document's extension and sits beside it. For
    // example, "/w/a.php" gets kestrix_output_tmp.php in the document's folder.
    files.scriptCopy = files.workingFolder + kOutputBase + extensionOf(documentPath);
  } else {
    files.workingFolder = command == TPhpCommand::Run ? privateFolder : userFolder;
    files.scriptCopy = files.workingFolder + kOutputBase + QStringLiteral(".php");
  }
  files.outputFile = files.workingFolder + kOutputBase + QStringLiteral(".htm");
  return files;
}

QStringList PhpArguments(TPhpCommand command, const QString& scriptCopy, const QString& phpIni) {
  QStringList arguments;
  if (command == TPhpCommand::SyntaxCheck)
    arguments << QStringLiteral("-l");
  if (!phpIni.isEmpty())
    arguments << QStringLiteral("-c") << phpIni;
  arguments << QStringLiteral("-f") << scriptCopy;
  return arguments;
}

QString PhpParameterText(const QStringList& arguments, const QString& scriptCopy) {
  QStringList shown;
  for (const QString& argument : arguments)
    shown << (argument == scriptCopy ? QLatin1Char('"') + kFileNamePlaceholder + QLatin1Char('"')
                                     : shownArgument(argument));
  return shown.join(QLatin1Char(' '));
}

QStringList SplitParameterLine(const QString& text) {
  QStringList arguments;
  QString current;
  bool inArgument = false;
  QChar quote;  // the quote open at this point, if any
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // This case is tested first so that a tripled quote inside double quotes does not close the
    // quote; it adds one quote and skips the other two.
    if (quote == QLatin1Char('"') && c == QLatin1Char('"') && text.mid(i, 3) == QLatin1String("\"\"\"")) {
      current += c;  // three double quotes inside double quotes: one literal quote
      i += 2;
    } else if (!quote.isNull() && c == quote) {
      quote = QChar();
    } else if (!quote.isNull()) {
      current += c;
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
      inArgument = true;
    } else if (c.isSpace()) {
      if (inArgument)
        arguments << current;
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  // A quoted empty string such as "" sets inArgument, so it still yields one empty argument.
  if (inArgument)
    arguments << current;
  return arguments;
}

QStringList PhpArgumentsFromText(const QString& text, const QString& scriptCopy) {
  QStringList arguments = SplitParameterLine(text);
  for (QString& argument : arguments)
    argument.replace(kFileNamePlaceholder, scriptCopy);
  return arguments;
}

QString LastDigitRun(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && !(text.at(end - 1) >= QLatin1Char('0') && text.at(end - 1) <= QLatin1Char('9')))
    --end;
  qsizetype start = end;
  while (start > 0 && text.at(start - 1) >= QLatin1Char('0') && text.at(start - 1) <= QLatin1Char('9'))
    --start;
  return text.mid(start, end - start);
}

QList<TInterpreterMessage> ParseInterpreterOutput(const QStringList& lines, const QString& documentPath) {
  static const QString kinds[] = {QStringLiteral("Fatal error"), QStringLiteral("Parse error"),
                                  QStringLiteral("Notice"), QStringLiteral("Warning")};
  const QString documentName = QFileInfo(documentPath).fileName();
  QStringList cleaned;
  for (QString line : lines) {
    line.replace(QStringLiteral("kestrix_output_tmp.php"), documentName);
    line.remove(QStringLiteral("<b>"));
    line.remove(QStringLiteral("</b>"));
    line.remove(QStringLiteral("<br />"));
    cleaned << line;
  }
  // The logged copy of a message ("PHP Parse error:  text") and the
  // displayed one ("Parse error: text") differ only in the prefix and the
  // blanks after the colon.
  auto messageKey = [](QString line) {
    line = line.trimmed();
    if (line.startsWith(QLatin1String("PHP ")))
      line.remove(0, 4);
    return line.simplified();
  };
  QSet<QString> logged;
  for (const QString& line : std::as_const(cleaned)) {
    if (line.trimmed().startsWith(QLatin1String("PHP ")))
      logged.insert(messageKey(line));
  }
  QList<TInterpreterMessage> messages;
  // The outer loop runs over kinds, so rows come grouped by kind. A line that contains two kinds
  // produces one row for each.
  for (const QString& kind : kinds) {
    for (const QString& line : std::as_const(cleaned)) {
      if (!line.contains(kind))
        continue;
      // Lines with the "PHP " prefix are always kept. An unprefixed line is dropped only when a
      // prefixed line with the same key exists; for example, "PHP Parse error:  x" and "Parse
      // error: x" both key to "Parse error: x".
      if (!line.trimmed().startsWith(QLatin1String("PHP ")) && logged.contains(messageKey(line)))
        continue;
      messages.append({kind, LastDigitRun(line), line, documentPath});
    }
  }
  return messages;
}

TMessageLocation MessageLocation(const QString& error) {
  const QString before = takeBefore(error, QStringLiteral(" in "));
  QString rest = error;
  if (!before.isEmpty())
    rest.remove(before);
  rest.remove(QStringLiteral(" in "));
  TMessageLocation location;
  location.file = takeBefore(rest, QStringLiteral(" on line "));
  QString lineText = rest;
  lineText.remove(location.file + QStringLiteral(" on line "));
  lineText.remove(QStringLiteral(" in "));
  location.lineText = lineText;
  return location;
}

QString TidyMessageLine(const QString& message) {
  QString line = takeBefore(message, QStringLiteral(" column"));
  line.remove(QStringLiteral(" column"));
  line.remove(QStringLiteral("line "));
  return line;
}

QStringList ReadOutputLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QString text = QString::fromUtf8(file.readAll());
  // CRLF is replaced before lone CR so that a Windows line break does not become two breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = text.split(QLatin1Char('\n'));
  // A final line break would otherwise leave an empty last line.
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  return lines;
}
