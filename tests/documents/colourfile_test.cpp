/*
 * Tests the per-language colour files: their names inside a Syntax folder, the exact INI-like text
 * they are written as, and reading them back. Reading merges sections into a scheme by attribute
 * name, without regard to case, and leaves everything unmatched untouched. The web scheme keeps
 * CSS, JavaScript, markup and PHP attributes in one sorted list located by offset constants. The
 * reset functions restore one language's defaults in a file without losing the others. On first
 * start, only the files that do not yet exist are written.
 */
#include "documents/colourfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Returns an empty array on failure, so a missing file compares as empty.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ColourFile, NamesAndFolder) {
  QTemporaryDir dir;
  EXPECT_EQ(colourFileName(QStringLiteral("php2")), QStringLiteral("syntax_php2.dat"));
  // Colour files live in a Syntax subfolder of the given base folder.
  EXPECT_EQ(colourFilePath(dir.path(), QStringLiteral("sql")), dir.path() + QStringLiteral("/Syntax/syntax_sql.dat"));
  ASSERT_TRUE(ensureSyntaxFolder(dir.path()).ok());
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Syntax"))).exists());
  // A file where the folder should be.
  QFile blocker(dir.filePath(QStringLiteral("blocked")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const TIoOutcome failed = ensureSyntaxFolder(dir.filePath(QStringLiteral("blocked")));
  EXPECT_FALSE(failed.ok());
  // The failure is reported with this fixed text.
  EXPECT_EQ(failed.error, QStringLiteral("Syntax Error!"));
}

TEST(ColourFile, WrittenAsIniTextAndReadBackUnchanged) {
  QTemporaryDir dir;
  ASSERT_TRUE(ensureSyntaxFolder(dir.path()).ok());
  const QString path = colourFilePath(dir.path(), QStringLiteral("uri"));
  const TColourScheme uri = defaultColours(QStringLiteral("uri"));
  ASSERT_TRUE(saveColourFile(path, uri).ok());
  // Each attribute is one section with three keys in this order. Lines end in CRLF, and a blank
  // line separates sections.
  EXPECT_EQ(readFile(path), QByteArray("[URI]\r\nBackground=536870911\r\nForeground=16711680\r\nStyle=4\r\n"
                                       "\r\n"
                                       "[Visited URI]\r\nBackground=536870911\r\nForeground=8388736\r\nStyle=4\r\n"));

  for (const QString& language : {QStringLiteral("php2"), QStringLiteral("sql"), QStringLiteral("perl")}) {
    // Three attributes are changed from the defaults, one of them with two style flags combined,
    // so the load below has something to prove.
    TColourScheme scheme = defaultColours(language);
    scheme[1].foreground = colourValue(1, 2, 3);
    scheme[1].style = csBold | csStrikeOut;
    scheme[0].background = kColourWindow;
    const QString file = colourFilePath(dir.path(), language);
    ASSERT_TRUE(saveColourFile(file, scheme).ok());
    // The load starts from fresh defaults, so any field it does not set would show up as a
    // difference.
    TColourScheme loaded = defaultColours(language);
    ASSERT_TRUE(loadColourFile(file, loaded).ok());
    EXPECT_EQ(loaded, scheme) << language.toStdString();
  }
}

TEST(ColourFile, MergedByNameKeyByKey) {
  // Another order, other letter case, a missing key, a bad number, an
  // unknown section and a repeated one: only what matches is taken.
  const QByteArray text =
      "[PHP: Variable]\nForeground=255\n"
      "[css: comment]\r\nbackground = -16777211\r\nStyle=x\r\n"
      "[Nobody]\nForeground=1\n"
      "[PHP: Variable]\nForeground=7\n";
  // A copy is kept so that every change made by the merge can be counted.
  TColourScheme scheme = webDefaultColours();
  const TColourScheme before = scheme;
  applyColourFile(parseColourFile(text), scheme);
  // Finds an attribute by exact name and returns an empty attribute when none matches.
  const auto at = [&scheme](const char* name) {
    for (const TColourAttribute& a : scheme)
      if (a.name == QLatin1String(name))
        return a;
    return TColourAttribute{};
  };
  // The first "[PHP: Variable]" wins: the repeated section's value of 7 is not taken.
  EXPECT_EQ(at("PHP: Variable").foreground, 255);
  // A key the section lacks keeps the scheme's own value.
  EXPECT_EQ(at("PHP: Variable").background, kColourNone);
  // The lowercase section name still matches, the key with spaces around "=" is read, and its
  // number comes out as kColourWindow.
  EXPECT_EQ(at("Css: Comment").background, kColourWindow);
  // The style "x" is not a number, and the style comes out as 0.
  EXPECT_EQ(at("Css: Comment").style, 0);
  EXPECT_EQ(at("Css: Comment").foreground, colourValue(0xFF, 0x80, 0));
  int changed = 0;
  for (qsizetype i = 0; i < scheme.size(); ++i)
    changed += scheme[i] == before[i] ? 0 : 1;
  // Only the two named attributes change; the unknown "[Nobody]" section touches nothing.
  EXPECT_EQ(changed, 2);

  QTemporaryDir dir;
  // A missing file gives NotFound.
  EXPECT_EQ(loadColourFile(dir.filePath(QStringLiteral("missing.dat")), scheme).status, TIoStatus::NotFound);
}

TEST(ColourFile, WebDefaultsFollowTheEngineOrder) {
  const TColourScheme& web = webDefaultColours();
  // 54 attributes, with each language's block starting at its offset constant.
  ASSERT_EQ(web.size(), 54);
  EXPECT_TRUE(web[kWebCssOffset].name.startsWith(QStringLiteral("Css: ")));
  EXPECT_TRUE(web[kWebJavaScriptOffset].name.startsWith(QStringLiteral("Es: ")));
  EXPECT_EQ(web[kWebInactiveIndex].name, kWebInactiveName);
  EXPECT_EQ(web[kWebInactiveIndex].background, kColourWhite);
  EXPECT_TRUE(web[kWebMarkupOffset].name.startsWith(QStringLiteral("ML: ")));
  EXPECT_TRUE(web[kWebPhpOffset].name.startsWith(QStringLiteral("PHP: ")));
  EXPECT_EQ(web[kWebPhpOffset - 1].name, QStringLiteral("ML: Whitespace"));
  // Names rise strictly from first to last, so the list is sorted and no name appears twice.
  for (qsizetype i = 1; i < web.size(); ++i)
    EXPECT_LT(web[i - 1].name, web[i].name);
  // A set colour converts to ARGB with full alpha.
  EXPECT_EQ(colourValueToArgb(web[1].foreground), 0xFFFF8000u);  // "Css: Comment" #FF8000
  // kColourNone has no ARGB value at all, while kColourWindow maps to opaque white.
  EXPECT_FALSE(colourValueToArgb(kColourNone).has_value());
  EXPECT_EQ(colourValueToArgb(kColourWindow), 0xFFFFFFFFu);
}

TEST(ColourFile, GenericResetTables) {
  struct Row {
    const char* language;
    int count;
  };
  // Each non-web language's default scheme has this many attributes.
  for (const Row& r : {Row{"sql", 15}, Row{"uri", 2}, Row{"vb", 7}, Row{"perl", 11}, Row{"java", 9},
                       Row{"csharp", 10}, Row{"python", 14}, Row{"ruby", 8}, Row{"xml", 10}})
    EXPECT_EQ(defaultColours(QString::fromLatin1(r.language)).size(), r.count) << r.language;
  const TColourScheme java = defaultColours(QStringLiteral("java"));
  EXPECT_EQ(java[6].name, QStringLiteral("Space"));
  EXPECT_EQ(java[6].background, kColourWindow);
}

TEST(ColourFile, ResettingCssKeepsTheOtherLanguages) {
  TColourScheme user = webDefaultColours();
  // Every attribute is given non-default values, so a reset shows exactly where it acted.
  for (TColourAttribute& a : user) {
    a.foreground = colourValue(1, 1, 1);
    a.style = csItalic;
  }
  TColourFile file = toColourFile(user);
  // A section with an unknown name must survive the reset.
  file.append(TColourSection{QStringLiteral("Hand written"), 1, 2, 3});
  // Resetting css2 restores each "Css: " section to its default, sets the inactive section to a
  // white background, the given foreground and style 0, and leaves every other section as it was.
  const TColourFile reset = resetWebColourFile(file, QStringLiteral("css2"), colourValue(0x80, 0x80, 0x80));
  ASSERT_EQ(reset.size(), file.size());
  for (qsizetype i = 0; i < reset.size(); ++i) {
    const QString& name = file[i].name;
    if (name.startsWith(QStringLiteral("Css: "))) {
      const TColourAttribute& d = webDefaultColours()[i];
      EXPECT_EQ(reset[i], (TColourSection{d.name, d.background, d.foreground, d.style})) << name.toStdString();
    } else if (name == kWebInactiveName) {
      EXPECT_EQ(reset[i], (TColourSection{name, kColourWhite, colourValue(0x80, 0x80, 0x80), 0}));
    } else {
      EXPECT_EQ(reset[i], file[i]) << name.toStdString();
    }
  }
  // Sections the file lacks come back.
  const TColourFile fromEmpty = resetWebColourFile({}, QStringLiteral("php2"), 0);
  EXPECT_EQ(fromEmpty.size(), 17);
}

TEST(ColourFile, FirstStartWritesTheMissingFilesAndKeepsTheOthers) {
  QTemporaryDir dir;
  ASSERT_TRUE(ensureSyntaxFolder(dir.path()).ok());
  const QString sqlPath = colourFilePath(dir.path(), QStringLiteral("sql"));
  // A user's own sql file, which must not be overwritten.
  QFile own(sqlPath);
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.write("[Comment]\r\nForeground=1\r\n");
  own.close();

  QStringList asked;
  // The callback is asked only for files that are missing, in this order. sql is already present
  // and uri is never written.
  const TIoOutcome written = writeMissingColourFiles(dir.path(), [&asked](const QString& language) {
    asked << language;
    return defaultColours(language);
  });
  ASSERT_TRUE(written.ok()) << written.error.toStdString();
  EXPECT_EQ(asked, (QStringList{QStringLiteral("php2"), QStringLiteral("csharp"), QStringLiteral("css2"),
                                QStringLiteral("html2"), QStringLiteral("java"), QStringLiteral("perl"),
                                QStringLiteral("vb"), QStringLiteral("js2"), QStringLiteral("xml"),
                                QStringLiteral("ruby"), QStringLiteral("python")}));
  EXPECT_EQ(readFile(sqlPath), QByteArray("[Comment]\r\nForeground=1\r\n"));
  EXPECT_FALSE(QFile::exists(colourFilePath(dir.path(), QStringLiteral("uri"))));
  // Every file holds its highlighter's colours, the XML one too.
  for (const QString& language : asked)
    EXPECT_TRUE(readFile(colourFilePath(dir.path(), language)).startsWith("[")) << language.toStdString();
  EXPECT_TRUE(readFile(colourFilePath(dir.path(), QStringLiteral("xml"))).contains("[Tag]\r\nBackground="));

  // Loaded back, every file gives the colours it was written from.
  for (const QString& language : colourFileLoadOrder()) {
    if (language == QLatin1String("sql"))
      continue;
    TColourScheme scheme = defaultColours(language);
    for (TColourAttribute& a : scheme)
      a.style = 15;
    loadColourFile(colourFilePath(dir.path(), language), scheme);
    EXPECT_EQ(scheme, defaultColours(language)) << language.toStdString();
  }
}

TEST(ColourFile, ResetWritesTheDefaultsToTheFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(ensureSyntaxFolder(dir.path()).ok());
  TColourScheme user = defaultColours(QStringLiteral("ruby"));
  user[0].foreground = 42;
  ASSERT_TRUE(saveColourFile(colourFilePath(dir.path(), QStringLiteral("ruby")), user).ok());
  // The defaults are written over the user's file.
  ASSERT_TRUE(resetColourFile(dir.path(), QStringLiteral("ruby"), user, 0).ok());
  TColourScheme loaded = user;
  ASSERT_TRUE(loadColourFile(colourFilePath(dir.path(), QStringLiteral("ruby")), loaded).ok());
  EXPECT_EQ(loaded, defaultColours(QStringLiteral("ruby")));

  // A missing web file is first written from the current colours.
  TColourScheme web = webDefaultColours();
  web[kWebMarkupOffset].foreground = 7;  // "ML: Comment", kept
  web[kWebPhpOffset].foreground = 9;     // "PHP: Comment", reset
  // The php2 file does not exist yet, so it is first written from the current colours, and then
  // only the PHP part is reset. The last argument becomes the inactive section's foreground.
  ASSERT_TRUE(resetColourFile(dir.path(), QStringLiteral("php2"), web, 123).ok());
  TColourScheme after = webDefaultColours();
  ASSERT_TRUE(loadColourFile(colourFilePath(dir.path(), QStringLiteral("php2")), after).ok());
  EXPECT_EQ(after[kWebMarkupOffset].foreground, 7);
  EXPECT_EQ(after[kWebPhpOffset].foreground, webDefaultColours()[kWebPhpOffset].foreground);
  EXPECT_EQ(after[kWebInactiveIndex].foreground, 123);
}

}  // namespace
