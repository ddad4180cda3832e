#pragma once

// The live syntax check: the PHP interpreter's lint of the active
// document, the lexer's invalid tokens and the TODO and BUG comments. The
// pieces here are plain functions; the code manager runs them on its
// syntax-check worker (see TWebLexSyntaxCheckRunner).

#include "codeintel/codeeditor.h"
#include "codeintel/codemodel.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string_view>

namespace kx::lexer {
class TWebLexBase;
}

struct TWebLexSyntaxCheckSettings {
    // An absolute path, or a name looked up on PATH.
    QString PhpPath = QStringLiteral("php");
    QString PhpConfigPath;   // a php.ini handed over when the file exists
    bool PhpSyntaxCheck = true;
    bool WebLexSyntaxCheck = true;
    QString TodoItemsPrefix1 = QStringLiteral("TODO:");   // after "//"
    QString TodoItemsPrefix2 = QStringLiteral("TODO:");   // after "<!--"
    QString BugItemsPrefix1 = QStringLiteral("BUG:");
    QString BugItemsPrefix2 = QStringLiteral("BUG:");
    friend bool operator==(const TWebLexSyntaxCheckSettings &, const TWebLexSyntaxCheckSettings &) = default;
};

// The interpreter's lint command: a program and its arguments, never a
// shell line.
struct TPhpLintCommand {
    QString Program;
    QStringList Arguments;
    bool IsEmpty() const { return Program.isEmpty(); }
};

// The interpreter to run: PhpPath itself when it names an existing file,
// else PhpPath looked up on PATH; empty when there is none.
QString ResolvePhpInterpreter(const QString &phpPath);

// Errors go to standard output without markup whatever the php.ini says
// (Debian's sends lint errors to standard error only).
TPhpLintCommand PhpLintCommand(const QString &interpreter, const QString &configPath, const QString &file);

// The interpreter's messages: the markup form first, else the plain form;
// one error per message, column 1.
TCodeSyntaxErrorItems ParsePhpLintOutput(const QString &output);

struct TUserItemScan {
    TCodeUserItems Todo;
    TCodeUserItems Bug;
};

// TODO and BUG comments of the lines ("//" or "<!--" directly followed by
// the marker).
class TUserItemScanner {
public:
    explicit TUserItemScanner(const TWebLexSyntaxCheckSettings &settings);
    void ScanLine(const QString &line, int lineNumber, TUserItemScan &out) const;

private:
    static bool Match(const QRegularExpression &expression, const QString &line, int lineNumber,
                      TCodeUserItems &out);
    QRegularExpression Todo;
    QRegularExpression Bug;
};

// The lexer's invalid tokens of one line as errors; the highlighter's range
// carries over from the previous line.
void ScanLexerErrors(kx::lexer::TWebLexBase &highlighter, std::u16string_view line, int lineNumber,
                     TCodeSyntaxErrorItems &out);

// The list row of an error: "Line %d : Col %d" and the number that keeps
// the position, min(column, 4095) + line * 4096.
QString SyntaxErrorPositionText(const TCodeSyntaxErrorItem &error);
int SyntaxErrorPositionNumber(const TCodeSyntaxErrorItem &error);
TCodePosition SyntaxErrorPositionFromNumber(int number);
