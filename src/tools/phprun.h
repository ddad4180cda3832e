#pragma once
// Running and checking a document with the PHP interpreter: which files a
// run uses, the interpreter's arguments, the parameter line the user may
// edit, and the messages read back from its output.

#include <QList>
#include <QString>
#include <QStringList>

enum class TPhpCommand { Run, SyntaxCheck };

// The script copy, the output file and the folder the interpreter runs in.
struct TPhpRunFiles {
  QString scriptCopy;
  QString outputFile;
  QString workingFolder;  // ends with "/"
};

// Beside a document that has a file; otherwise in `privateFolder` for a run
// and in `userFolder` for a check (both ending with "/").
TPhpRunFiles PhpRunFiles(TPhpCommand command, const QString& documentPath, bool hasFile,
                         const QString& privateFolder, const QString& userFolder);

// The interpreter's arguments; php.ini is named only when it is to be used
// and the file exists.
QStringList PhpArguments(TPhpCommand command, const QString& scriptCopy, const QString& phpIni);

inline const QString kFileNamePlaceholder = QStringLiteral("%filename%");

// The arguments as the parameter box shows them, the script copy written as
// "%filename%".
QString PhpParameterText(const QStringList& arguments, const QString& scriptCopy);
// A parameter line split into arguments as a command line is, without a
// shell: blanks separate, double or single quotes group (either kind inside
// the other is plain text), and inside double quotes three of them stand
// for one. Nothing else is special.
QStringList SplitParameterLine(const QString& text);
// The edited parameter text back into arguments: split as above, then
// "%filename%" replaced inside each argument, so the path can never add or
// split arguments.
QStringList PhpArgumentsFromText(const QString& text, const QString& scriptCopy);

// One interpreter message of the "PHP" list.
struct TInterpreterMessage {
  QString kind;      // "Fatal error", "Parse error", "Notice" or "Warning"
  QString line;      // the last run of digits of the message; may be empty
  QString error;     // the cleaned message line
  QString fileName;  // the document the run was made for

  friend bool operator==(const TInterpreterMessage&, const TInterpreterMessage&) = default;
};

// The message rows of the interpreter's output lines, grouped by kind in the
// order above. The copy's name "kestrix_output_tmp.php" becomes the
// document's file name, and "<b>", "</b>", "<br />" are dropped. An
// interpreter that both logs and displays its errors prints every message
// twice, once with a "PHP " prefix; the displayed copy gives no second row.
QList<TInterpreterMessage> ParseInterpreterOutput(const QStringList& lines, const QString& documentPath);

// The last run of decimal digits of a text; empty without one.
QString LastDigitRun(const QString& text);

// Where a message points: the file between " in " and " on line ", and the
// text after " on line ".
struct TMessageLocation {
  QString file;
  QString lineText;
};
TMessageLocation MessageLocation(const QString& error);

// The line of a HTML Tidy message ("line 3 column 5 - Warning: ..."): the
// text before " column" without "line "; empty when there is none.
QString TidyMessageLine(const QString& message);

// The output file's lines, read as UTF-8 (line breaks of any kind).
QStringList ReadOutputLines(const QString& path);
