/*
 * Builds the documentation generator's command from a TPhpDocRequest. PhpDocCanGenerate decides
 * whether the request is complete. PhpDocScript derives the generator script from its start file.
 * PhpDocArguments turns the request into one argument list for the interpreter, and
 * DisplayCommandLine formats such a list as text for showing. The functions keep no state between
 * calls.
 */
#include "tools/phpdoc.h"

#include <QFileInfo>
#include <QRegularExpression>

QStringList PhpDocStyles() {
  return {QStringLiteral("HTML:frames:default"), QStringLiteral("HTML:Smarty:default"),
          QStringLiteral("HTML:Smarty:HandS"),   QStringLiteral("HTML:Smarty:PHP"),
          QStringLiteral("HTML:Smarty:default"), QStringLiteral("PDF:default:default"),
          QStringLiteral("CHM:default:default"), QStringLiteral("XML:DocBook/peardoc2:default")};
}

bool PhpDocCanGenerate(const TPhpDocRequest& r) {
  if (r.style.isEmpty())
    return false;
  // In files mode only a non-empty list is required; the listed files themselves are not checked
  // on disk.
  const bool input = r.filesInput ? !r.inputFiles.isEmpty()
                                  : !r.inputFolder.isEmpty() && QFileInfo(r.inputFolder).isDir();
  return input && !r.outputFolder.isEmpty() && QFileInfo(r.outputFolder).isDir();
}

QString PhpDocScript(const QString& startFile) {
  const QString name = startFile.mid(startFile.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Example: "/opt/phpdoc/phpdoc.php" gives name "phpdoc.php" and dot 6, so four characters are
  // cut, leaving "/opt/phpdoc/phpdoc". With no dot, or a dot only at 0 as in ".phpdoc", the path
  // is kept whole.
  if (dot <= 0)
    return startFile;
  // Only the extension at the end: the same letters in a folder name stay.
  return startFile.left(startFile.size() - (name.size() - dot));
}

QStringList PhpDocArguments(const TPhpDocRequest& r, const QString& script) {
  QStringList arguments{script, QStringLiteral("-t"), r.outputFolder, QStringLiteral("-o"), r.style};
  if (r.filesInput)
    arguments << QStringLiteral("-f") << r.inputFiles.join(QLatin1Char(','));
  else
    arguments << QStringLiteral("-d") << r.inputFolder;
  if (!r.title.isEmpty())
    arguments << QStringLiteral("-ti") << r.title;
  return arguments;
}

QString DisplayCommandLine(const QString& program, const QStringList& arguments) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
  QStringList shown;
  for (const QString& argument : QStringList{program} + arguments) {
    // An argument made only of the listed characters is shown bare. Any other is wrapped in single
    // quotes, with each inner quote written as '\'' (so "it's" shows as 'it'\''s'). This includes
    // the empty string, which the pattern cannot match.
    if (plain.match(argument).hasMatch())
      shown << argument;
    else
      shown << QLatin1Char('\'') + QString(argument).replace(QLatin1String("'"), QLatin1String("'\\''")) +
                   QLatin1Char('\'');
  }
  return shown.join(QLatin1Char(' '));
}
