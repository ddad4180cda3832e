/*
 * Checks DetectPrograms against an in-memory disk built from sets of files and folders, so no real
 * files are probed. The detector reads current settings through a name lookup and returns, in a
 * fixed order, only those it would fill.
 */
#include "tools/detectprograms.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

namespace {

// A disk that holds exactly the given files and folders.
TDetectEnvironment fakeDisk(const QSet<QString>& files, const QSet<QString>& folders = {}) {
  TDetectEnvironment env;
  env.programFolder = "/opt/kestrix/";
  env.isFile = [files](const QString& p) { return files.contains(p); };
  env.isDir = [folders](const QString& p) { return folders.contains(p); };
  // Subfolders are the first path segment below the folder among the known files, so a version
  // folder shows up from a file path alone.
  env.subfolders = [files](const QString& folder) {
    QStringList names;
    for (const QString& f : files) {
      if (f.startsWith(folder))
        names << f.mid(folder.size()).section('/', 0, 0);
    }
    return names;
  };
  return env;
}

QList<TDetectedSetting> detect(const QHash<QString, QString>& settings, bool usePhpIni, const TDetectEnvironment& env) {
  return DetectPrograms([&](const QString& name) { return settings.value(name); }, usePhpIni, env);
}

TEST(DetectPrograms, FirstCandidateFillsOnlyEmptySettings) {
  const TDetectEnvironment disk = fakeDisk(
      {"/usr/bin/firefox-esr", "/usr/bin/firefox", "/usr/bin/chromium", "/usr/bin/php", "/opt/lampp/bin/php",
       "/etc/php/8.2/cli/php.ini", "/etc/php/7.4/cli/php.ini", "/etc/php/8.10/cli/php.ini", "/usr/bin/svn",
       "/opt/kestrix/help/php_manual_en.chm"},
      {"/var/www/html/"});
  // The browser setting already holds a value, even one pointing nowhere, so it is not offered;
  // every other empty setting takes its first existing candidate.
  const QList<TDetectedSetting> found = detect({{"edt_browser_ie", "/gone/wrong-path"}}, true, disk);
  // The 8.10 ini wins over 8.2 and 7.4, so versions compare by number, not text; syntax checking
  // and debugging get different PHP binaries, and the manual's file name yields its language.
  const QList<TDetectedSetting> expected{
      {"edt_browser_firefox", "/usr/bin/firefox-esr"},
      {"edtLiveSyntaxPHP", "/usr/bin/php"},
      {"editDebugPathPHPInterpreter", "/opt/lampp/bin/php"},
      {"editDebugPathIni", "/etc/php/8.10/cli/php.ini"},
      {"edt_localserverpath", "/var/www/html/"},
      {"edtHelpPHP", "/opt/kestrix/help/php_manual_en.chm"},
      {"selPHPLanguage", "en"},
      {"edtSvnPath", "/usr/bin/svn"},
  };
  EXPECT_EQ(found, expected);
}

TEST(DetectPrograms, PhpIniOnlyWithItsOptionAndNothingWhenAllSet) {
  const TDetectEnvironment disk = fakeDisk({"/usr/bin/php", "/opt/kestrix/php/php.ini"});
  // Without the php.ini option no ini is offered even when one exists; with both interpreters set,
  // only the ini from the program folder comes back.
  EXPECT_EQ(detect({}, false, disk), (QList<TDetectedSetting>{{"edtLiveSyntaxPHP", "/usr/bin/php"},
                                                               {"editDebugPathPHPInterpreter", "/usr/bin/php"}}));
  EXPECT_EQ(detect({{"edtLiveSyntaxPHP", "x"}, {"editDebugPathPHPInterpreter", "x"}}, true, disk),
            (QList<TDetectedSetting>{{"editDebugPathIni", "/opt/kestrix/php/php.ini"}}));
  // An empty disk yields nothing.
  EXPECT_TRUE(detect({}, true, fakeDisk({})).isEmpty());
}

}  // namespace
