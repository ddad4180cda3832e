#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// The highlighter items of a document window, in menu order.
enum class TSyntaxItem {
  None = -1,  // the window's plain highlighter (or INI for interpreter configuration files)
  Multi,      // "Intelligent Highlighting": PHP inside markup
  PHP,
  HTML,
  CSS,
  XML,
  Perl,
  JS,
  VB,
  Java,
  CSharp,
  SQL,
  Python,
  Ruby,
};

QString syntaxItemCaption(TSyntaxItem item);

// The file patterns of each language, as the settings keep them
// ("*.php;*.php3"), indexed by the highlighter index below.
enum THighlighterIndex : int {
  hiNone = -1,
  hiPHP = 0,
  hiHTML,
  hiSQL,
  hiCSS,
  hiXML,
  hiJava,
  hiVB,
  hiCSharp,
  hiPerl,
  hiJS,
  hiPython,
  hiRuby,
  hiCount,
};
using TFileFilters = std::array<QString, hiCount>;

// The patterns of a filter text: split at ";", blanks trimmed, empty ones dropped.
QStringList filterPatterns(const QString& filter);

// The file dialogs' filter list, from the file patterns of the settings
// ("edt_fileext_php"...) as `settingText` reads them: one entry per language,
// sorted by name, then "All Formats" (the 13th) and "All Files" (the 14th).
inline constexpr int kAllFormatsFilter = 12;  // 0-based
inline constexpr int kAllFilesFilter = 13;
QStringList openDialogFilters(const std::function<QString(const QString& setting)>& settingText);

// Whole-pattern, case-insensitive match of a file name against one pattern
// ("*" and "?" wildcards): "index.PHP" matches "*.php", "a.cs" does not match
// "*.css".
bool fileNameMatchesPattern(const QString& fileName, const QString& pattern);

// The highlighter index of a file: the language whose filter has a pattern
// matching the file name; of several, the highest index wins; none gives hiNone.
THighlighterIndex highlighterIndexOfFile(const QString& fileName, const TFileFilters& filters);

// The item chosen for an index; PHP and HTML become the intelligent
// highlighter when that setting is on.
TSyntaxItem syntaxItemOfIndex(THighlighterIndex index, bool intelligentHighlighter);

// The interpreter's configuration files get the INI highlighter in place of
// the plain one: the configured path, or "php.ini", "php4.ini", "php5.ini".
bool isPhpIniFile(const QString& path, const QString& configuredIniPath);
