/*
 * Maps files to highlighters and builds the open dialog's filter list. The settings keep file
 * patterns as ";"-separated texts. filterPatterns splits them, fileNameMatchesPattern tests one
 * pattern, and highlighterIndexOfFile combines the two to pick a language index, which
 * syntaxItemOfIndex turns into a menu item. openDialogFilters reads the same pattern settings
 * through the caller's function, so the dialog and the detection agree on each language's
 * patterns.
 */
#include "documents/highlighterchoice.h"

#include <QFileInfo>
#include <QRegularExpression>

QString syntaxItemCaption(TSyntaxItem item) {
  switch (item) {
    case TSyntaxItem::Multi: return QStringLiteral("Intelligent Highlighting");
    case TSyntaxItem::PHP: return QStringLiteral("PHP");
    case TSyntaxItem::HTML: return QStringLiteral("HTML");
    case TSyntaxItem::CSS: return QStringLiteral("CSS");
    case TSyntaxItem::XML: return QStringLiteral("XML");
    case TSyntaxItem::Perl: return QStringLiteral("Perl");
    case TSyntaxItem::JS: return QStringLiteral("JavaScript");
    case TSyntaxItem::VB: return QStringLiteral("VBScript");
    case TSyntaxItem::Java: return QStringLiteral("Java");
    case TSyntaxItem::CSharp: return QStringLiteral("C#");
    case TSyntaxItem::SQL: return QStringLiteral("SQL ");
    case TSyntaxItem::Python: return QStringLiteral("Python");
    case TSyntaxItem::Ruby: return QStringLiteral("Ruby");
    case TSyntaxItem::None: break;
  }
  return QStringLiteral("None");
}

// Empty pieces survive the split, so " *.php ;; *.inc" becomes " *.php ", "" and " *.inc";
// trimming and skipping the empty one leave "*.php" and "*.inc".
QStringList filterPatterns(const QString& filter) {
  QStringList patterns;
  for (const QString& piece : filter.split(QLatin1Char(';'))) {
    const QString pattern = piece.trimmed();
    if (!pattern.isEmpty())
      patterns << pattern;
  }
  return patterns;
}

QStringList openDialogFilters(const std::function<QString(const QString& setting)>& settingText) {
  // Joins with spaces, the form a file dialog filter takes in its parentheses: "*.php;*.php3"
  // becomes "*.php *.php3".
  const auto patterns = [&settingText](const char* setting) {
    return filterPatterns(settingText(QLatin1String(setting))).join(QLatin1Char(' '));
  };
  // Sorted by language name; HTML's entry is fixed.
  struct TLanguage {
    const char* name;
    const char* setting;
  };
  const TLanguage languages[] = {
      {"C#", "edt_fileext_csharp"},     {"Cascading Style Sheet", "edt_fileext_css"},
      {"HTML Document", nullptr},       {"Java", "edt_fileext_java"},
      {"JavaScript", "edt_fileext_js"}, {"MS VBScript", "edt_fileext_vb"},
      {"Perl", "edt_fileext_perl"},     {"PHP", "edt_fileext_php"},
      {"Python", "edt_fileext_python"}, {"Ruby", "edt_fileext_ruby"},
      {"SQL", "edt_fileext_sql"},       {"XML", "edt_fileext_xml"},
  };
  // HTML has no pattern setting, so these fixed patterns serve both its own entry and "All
  // Formats".
  const QString html = QStringLiteral("*.htm *.html *.xhtml *.shtml *.shtm");
  QStringList filters;
  for (const TLanguage& language : languages)
    filters << QStringLiteral("%1 (%2)").arg(QLatin1String(language.name),
                                               language.setting ? patterns(language.setting) : html);
  QStringList all;
  // The empty setting name marks HTML's place in this order and adds the fixed HTML patterns plus
  // "*.txt".
  for (const char* setting : {"edt_fileext_php", "", "edt_fileext_css", "edt_fileext_xml", "edt_fileext_js",
                              "edt_fileext_vb", "edt_fileext_sql", "edt_fileext_perl", "edt_fileext_java",
                              "edt_fileext_csharp", "edt_fileext_python", "edt_fileext_ruby"})
    all << (*setting ? patterns(setting) : html + QStringLiteral(" *.txt"));
  // A setting without patterns adds an empty entry; removing those keeps the joined list free of
  // doubled spaces.
  all.removeAll(QString());
  filters << QStringLiteral("All Formats (%1)").arg(all.join(QLatin1Char(' ')));
  filters << QStringLiteral("All Files (*)");
  return filters;
}

bool fileNameMatchesPattern(const QString& fileName, const QString& pattern) {
  if (fileName.isEmpty() || pattern.isEmpty())
    return false;
  // The unanchored regex may match anywhere, so the match must start at 0 and cover the whole
  // name. "a.css.bak" against "*.css" matches "a.css", but the length is 5, not 9, so the result
  // is false.
  const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
                                  pattern, QRegularExpression::UnanchoredWildcardConversion),
                              QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = re.match(fileName);
  return match.hasMatch() && match.capturedStart() == 0 && match.capturedLength() == fileName.size();
}

THighlighterIndex highlighterIndexOfFile(const QString& fileName, const TFileFilters& filters) {
  // Only the file name takes part, so folder names never affect the choice.
  const QString name = QFileInfo(fileName).fileName();
  // Counting down returns the first hit from the top. If "*.htm" sits in both the PHP (0) and HTML
  // (1) filters, "a.htm" gets hiHTML.
  for (int index = hiCount - 1; index >= 0; --index) {
    for (const QString& pattern : filterPatterns(filters[size_t(index)])) {
      if (fileNameMatchesPattern(name, pattern))
        return THighlighterIndex(index);
    }
  }
  return hiNone;
}

TSyntaxItem syntaxItemOfIndex(THighlighterIndex index, bool intelligentHighlighter) {
  switch (index) {
    case hiPHP: return intelligentHighlighter ? TSyntaxItem::Multi : TSyntaxItem::PHP;
    case hiHTML: return intelligentHighlighter ? TSyntaxItem::Multi : TSyntaxItem::HTML;
    case hiSQL: return TSyntaxItem::SQL;
    case hiCSS: return TSyntaxItem::CSS;
    case hiXML: return TSyntaxItem::XML;
    case hiJava: return TSyntaxItem::Java;
    case hiVB: return TSyntaxItem::VB;
    case hiCSharp: return TSyntaxItem::CSharp;
    case hiPerl: return TSyntaxItem::Perl;
    case hiJS: return TSyntaxItem::JS;
    case hiPython: return TSyntaxItem::Python;
    case hiRuby: return TSyntaxItem::Ruby;
    // These two name no language and give the plain item.
    case hiNone:
    case hiCount: break;
  }
  return TSyntaxItem::None;
}

bool isPhpIniFile(const QString& path, const QString& configuredIniPath) {
  // The configured path must match exactly, including case. The fixed names are lower-cased first,
  // so "PHP.INI" in any folder counts.
  if (!configuredIniPath.isEmpty() && path == configuredIniPath)
    return true;
  const QString name = QFileInfo(path).fileName().toLower();
  return name == QLatin1String("php.ini") || name == QLatin1String("php4.ini") || name == QLatin1String("php5.ini");
}
