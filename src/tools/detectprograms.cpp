/*
 * Looks for outside programs in a fixed table of candidate paths and reports, for each setting
 * that is still empty, the first candidate that exists. The table is walked in order; a "@" prefix
 * is replaced by the program folder and expand turns a "*" part into one path per subfolder.
 * TDetectEnvironment supplies the file, folder and subfolder checks; Disk backs them with
 * QFileInfo and QDir, and other callers can supply their own.
 */
#include "tools/detectprograms.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QVersionNumber>

#include <algorithm>

namespace {

enum class Kind { File, Folder };

// setting is the setting's name, kind says whether a file or a folder must exist, and needsPhpIni
// ties the candidate to "Use php.ini".
struct Candidate {
  const char* setting;
  const char* path;     // "@" stands for the program folder, "*" for any subfolder
  Kind kind = Kind::File;
  bool needsPhpIni = false;
};

// In order; a later candidate of a setting counts only while the earlier
// ones found nothing.
const Candidate kCandidates[] = {
    {"edt_ftp", "/usr/bin/filezilla"},
    {"edt_browser_ie", "/usr/bin/chromium"},
    {"edt_browser_ie", "/usr/bin/google-chrome"},
    {"edt_browser_netscape", "/usr/bin/epiphany-browser"},
    {"edt_browser_netscape", "/usr/bin/epiphany"},
    {"edt_browser_firefox", "/usr/bin/firefox-esr"},
    {"edt_browser_firefox", "/usr/bin/firefox"},
    {"edt_browser_opera", "/usr/bin/opera"},
    {"edtLiveSyntaxPHP", "@phpsyntaxcheck/php"},
    {"edtLiveSyntaxPHP", "/usr/bin/php"},
    {"editDebugPathPHPInterpreter", "/opt/lampp/bin/php"},
    {"editDebugPathPHPInterpreter", "@php/php"},
    {"editDebugPathPHPInterpreter", "/usr/bin/php"},
    {"editDebugPathIni", "/opt/lampp/etc/php.ini", Kind::File, true},
    {"editDebugPathIni", "@php/php.ini", Kind::File, true},
    {"editDebugPathIni", "/etc/php/*/cli/php.ini", Kind::File, true},
    {"edt_localserverpath", "/opt/lampp/htdocs/", Kind::Folder},
    {"edt_localserverpath", "/var/www/html/", Kind::Folder},
    {"edt_documentation", "@phpdocumentor/phpdoc"},
    {"edt_documentation", "/usr/local/bin/phpdoc"},
    {"edtHelpPHP", "@help/php_manual_en.chm"},
    {"edtSvnPath", "/usr/bin/svn"},
};

// The paths a candidate stands for, newest version folder first.
QStringList expand(const QString& pattern, const TDetectEnvironment& env) {
  const qsizetype star = pattern.indexOf(QLatin1Char('*'));
  if (star < 0)
    return {pattern};
  const QString folder = pattern.left(star);
  const QString rest = pattern.mid(star + 1);
  // Without a subfolders function a "*" pattern stands for no paths.
  QStringList names = env.subfolders ? env.subfolders(folder) : QStringList();
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    // Names are compared as version numbers, so "10.0" sorts before "9.1", which a text sort would
    // reverse.
    return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
  });
  QStringList paths;
  for (const QString& name : std::as_const(names))
    paths << folder + name + rest;
  return paths;
}

}  // namespace

TDetectEnvironment TDetectEnvironment::Disk(const QString& programFolder) {
  TDetectEnvironment env;
  env.programFolder = programFolder;
  env.isFile = [](const QString& path) { return QFileInfo(path).isFile(); };
  env.isDir = [](const QString& path) { return QFileInfo(path).isDir(); };
  env.subfolders = [](const QString& folder) {
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  };
  return env;
}

QList<TDetectedSetting> DetectPrograms(const std::function<QString(const QString& setting)>& setting,
                                       bool usePhpIni, const TDetectEnvironment& environment) {
  QList<TDetectedSetting> found;
  // Records the settings filled during this run; setting() still reads them as empty, so without
  // this a later candidate of the same setting would be tried again.
  QHash<QString, QString> taken;
  auto isEmpty = [&](const QString& name) { return !taken.contains(name) && setting(name).isEmpty(); };
  for (const Candidate& candidate : kCandidates) {
    const QString name = QString::fromLatin1(candidate.setting);
    // php.ini candidates count only when "Use php.ini" is on.
    if (candidate.needsPhpIni && !usePhpIni)
      continue;
    if (!isEmpty(name))
      continue;
    QString pattern = QString::fromLatin1(candidate.path);
    if (pattern.startsWith(QLatin1Char('@')))
      pattern = environment.programFolder + pattern.mid(1);
    for (const QString& path : expand(pattern, environment)) {
      const bool exists = candidate.kind == Kind::Folder ? environment.isDir(path) : environment.isFile(path);
      if (!exists)
        continue;
      taken.insert(name, path);
      found.append({name, path});
      // The manual language is added right after the manual's path, and only when that path lies
      // in the program folder.
      if (name == QLatin1String("edtHelpPHP") && path.startsWith(environment.programFolder))
        found.append({QStringLiteral("selPHPLanguage"), QStringLiteral("en")});
      // The first existing path wins; the remaining paths of the pattern are not checked.
      break;
    }
  }
  return found;
}
