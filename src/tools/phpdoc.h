#pragma once
// The documentation generator's command: the wizard's fields become one
// argument list for the PHP interpreter (title, files and folders each one
// argument), shown in the console as a quoted command line.

#include <QString>
#include <QStringList>

struct TPhpDocRequest {
  QString title;
  bool filesInput = true;       // "Files" chosen; else "Directory (recursive)"
  QStringList inputFiles;       // with "Files"
  QString inputFolder;          // with "Directory (recursive)"
  QString outputFolder;
  QString style = QStringLiteral("HTML:Smarty:PHP");
  bool openOutput = true;       // "Open Output Folder"
};

// The converter styles offered, in their order ("HTML:Smarty:default" twice).
QStringList PhpDocStyles();

// "Generate" is allowed: a style, an input (at least one file, or a folder
// that exists) and an output folder that exists.
bool PhpDocCanGenerate(const TPhpDocRequest& request);

// The generator's PHP script: the start file's path without its extension;
// a path without one is the script itself.
QString PhpDocScript(const QString& startFile);

// The interpreter's arguments: script, -t output, -o style, then -f with
// the files joined by "," or -d with the folder, then -ti title when set.
QStringList PhpDocArguments(const TPhpDocRequest& request, const QString& script);

// A command line for showing only: each argument that a shell would split
// or interpret is put in single quotes.
QString DisplayCommandLine(const QString& program, const QStringList& arguments);
