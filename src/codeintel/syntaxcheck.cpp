/*
 * Runs the pieces of the live syntax check as plain functions. The interpreter is resolved with
 * ResolvePhpInterpreter, turned into a lint command by PhpLintCommand, and its captured output
 * becomes error items in ParsePhpLintOutput. TUserItemScanner and ScanLexerErrors work on one line
 * at a time. ScanLexerErrors must be given a document's lines in order on the same highlighter,
 * because the lexer's state carries from each line to the next. The last three functions pack an
 * error's position into a single integer for a list row and unpack it again.
 */
#include "codeintel/syntaxcheck.h"

#include "lexer/webLexHighlighter.h"

#include <QFileInfo>
#include <QStandardPaths>

using namespace kx::lexer;

QString ResolvePhpInterpreter(const QString &phpPath)
{
    // An empty setting yields no interpreter, and PhpLintCommand then returns an empty command.
    if (phpPath.isEmpty())
        return {};
    const QFileInfo info(phpPath);
    // A path with a slash is used as given, and only when it is an existing executable file; the
    // result is made absolute. A bare name such as "php" is searched on PATH, and the result is
    // empty when nothing is found there.
    if (info.isAbsolute() || phpPath.contains(QLatin1Char('/')))
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    return QStandardPaths::findExecutable(phpPath);
}

TPhpLintCommand PhpLintCommand(const QString &interpreter, const QString &configPath, const QString &file)
{
    TPhpLintCommand command;
    // Without an interpreter or a file the command stays empty, so IsEmpty() is true.
    if (interpreter.isEmpty() || file.isEmpty())
        return command;
    command.Program = interpreter;
    command.Arguments = {QStringLiteral("-d"), QStringLiteral("display_errors=stdout"),
                         QStringLiteral("-d"), QStringLiteral("html_errors=0"),
                         QStringLiteral("-d"), QStringLiteral("log_errors=0")};
    // "-c" is passed only when the configured php.ini exists, so a stale setting falls back to the
    // interpreter's default configuration instead of failing.
    if (!configPath.isEmpty() && QFileInfo(configPath).isFile())
        command.Arguments << QStringLiteral("-c") << configPath;
    // "-l file" goes last, after all the options.
    command.Arguments << QStringLiteral("-l") << file;
    return command;
}

TCodeSyntaxErrorItems ParsePhpLintOutput(const QString &output)
{
    // DotMatchesEverythingOption lets the lazy groups run across line breaks, which is why each
    // capture is trimmed below.
    static const QRegularExpression markup(
        QStringLiteral("<b>(.+?)</b>:  (.+?) in <b>(.+?)</b> on line <b>([0-9]+?)</b><br />"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression plain(QStringLiteral("(.+?): (.+?) in (.+?) on line ([0-9]+)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    TCodeSyntaxErrorItems errors;
    // The plain form is tried only when the markup form found nothing, so one message is never
    // reported in both forms.
    for (const QRegularExpression *expression : {&markup, &plain}) {
        QRegularExpressionMatchIterator it = expression->globalMatch(output);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // The interpreter starts its message with a line break.
            errors.append({1, m.captured(4).toInt(), m.captured(1).trimmed(), m.captured(2).trimmed()});
        }
        if (!errors.isEmpty())
            break;
    }
    return errors;
}

// ---------------------------------------------------------------------------

namespace {

QRegularExpression CommentPattern(const QString &prefix1, const QString &prefix2)
{
    // Group 1 holds the text after "//" and the prefix, running to the end of the line. Group 2
    // holds the text between "<!--" and the prefix and "-->". Both prefixes are escaped, so they
    // match literally and ignore case.
    return QRegularExpression(QStringLiteral("//%1(.+)$|<!--%2(.+)-->")
                                  .arg(QRegularExpression::escape(prefix1), QRegularExpression::escape(prefix2)),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

TUserItemScanner::TUserItemScanner(const TWebLexSyntaxCheckSettings &settings)
    : Todo(CommentPattern(settings.TodoItemsPrefix1, settings.TodoItemsPrefix2)),
      Bug(CommentPattern(settings.BugItemsPrefix1, settings.BugItemsPrefix2))
{
}

bool TUserItemScanner::Match(const QRegularExpression &expression, const QString &line, int lineNumber,
                             TCodeUserItems &out)
{
    const QRegularExpressionMatch m = expression.match(line);
    if (!m.hasMatch())
        return false;
    // The two alternatives exclude each other, and each needs at least one character, so a
    // non-empty group 1 means the "//" form matched.
    const int group = m.capturedLength(1) > 0 ? 1 : 2;
    if (m.capturedLength(group) <= 0)
        return false;
    out.append({int32_t(m.capturedStart(group) + 1), lineNumber, m.captured(group)});
    return true;
}

void TUserItemScanner::ScanLine(const QString &line, int lineNumber, TUserItemScan &out) const
{
    // Both patterns start with "//" or "<!--", which most lines do not hold.
    if (!line.contains(u"//") && !line.contains(u"<!--"))
        return;
    Match(Todo, line, lineNumber, out.Todo);
    Match(Bug, line, lineNumber, out.Bug);
}

void ScanLexerErrors(TWebLexBase &highlighter, std::u16string_view line, int lineNumber, TCodeSyntaxErrorItems &out)
{
    // The highlighter takes a 0-based line index, while lineNumber and the reported column are
    // 1-based. Non-error tokens reach "default: continue", which still advances with Next().
    for (highlighter.SetLine(line, lineNumber - 1); !highlighter.GetEol(); highlighter.Next()) {
        const char *kind = nullptr;
        // Error tokens with no more specific message keep this generic format and report only
        // their language.
        const char *format = "Invalid token \"%1\"";
        switch (highlighter.GetTokenId()) {
        case wtkMLTagNameUndef: kind = "HTML"; format = "Invalid tag \"%1\""; break;
        case wtkMLTagKeyUndef: kind = "HTML"; format = "Invalid attribute \"%1\""; break;
        case wtkMLError: kind = "HTML"; break;
        case wtkCssSelectorUndef: kind = "CSS"; format = "Invalid selector \"%1\""; break;
        case wtkCssPropUndef: kind = "CSS"; format = "Invalid property \"%1\""; break;
        case wtkCssValUndef: kind = "CSS"; format = "Invalid value \"%1\""; break;
        case wtkCssError: kind = "CSS"; break;
        case wtkEsError: kind = "JS"; break;
        case wtkPhpError: kind = "PHP"; break;
        default: continue;
        }
        const std::u16string_view token = highlighter.GetToken();
        const QString text = QString::fromUtf16(token.data(), qsizetype(token.size()));
        out.append({int32_t(highlighter.GetTokenPos() + 1), lineNumber, QString::fromLatin1(kind),
                    QString::fromLatin1(format).arg(text)});
    }
}

QString SyntaxErrorPositionText(const TCodeSyntaxErrorItem &error)
{
    return QStringLiteral("Line %1 : Col %2").arg(error.Line).arg(error.Column);
}

int SyntaxErrorPositionNumber(const TCodeSyntaxErrorItem &error)
{
    return std::min(error.Column, 4095) + error.Line * 4096;
}

TCodePosition SyntaxErrorPositionFromNumber(int number)
{
    // Reverses the packing into {column, line}: 122892 % 4096 = 12 and 122892 / 4096 = 30. A
    // clamped column comes back as 4095.
    return {number % 4096, number / 4096};
}
