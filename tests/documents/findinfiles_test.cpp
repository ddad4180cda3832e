#include "documents/search/findinfiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>

// Readable rows in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(path.left(path.lastIndexOf(u'/')));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray utf16le(const QString& text) {
  QByteArray out("\xFF\xFE", 2);
  for (QChar c : text) {
    out += char(c.unicode() & 0xFF);
    out += char(c.unicode() >> 8);
  }
  return out;
}

// The tree every test searches, with what the search must do with each file.
class FindInFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = dir.path();
    writeFile(root + "/a.php", "<?php\r\n$foo = 'Foo';\r\n");
    writeFile(root + "/README", "foo\n");                             // no extension
    writeFile(root + "/nul.dat", QByteArray("ab\0foo", 6));           // NUL is a character
    writeFile(root + "/utf8.txt", "caf\xC3\xA9 foo\n");               // UTF-8 decoded
    writeFile(root + "/utf16.txt", utf16le(QStringLiteral("x foo")));  // UTF-16 with a mark
    writeFile(root + "/sub/.svn/entries.php", "foo");                 // left out
    writeFile(root + "/sub/deep.PHP", "\n\nfoo");                      // mask is case-insensitive
    writeFile(root + "/sub/locked.php", "foo");                        // cannot be read
    writeFile(root + "/sub/big.php", QByteArray(3000, ' ') + "foo");   // above the size cap
    QFile::link(root, root + "/loop");                                 // a folder link loop
    QFile::link(root + "/a.php", root + "/link.php");                  // a file link
  }

  TFindInFilesQuery query(const QString& text) const {
    TFindInFilesQuery q;
    q.text = text;
    q.folder = root;
    q.maxFileSize = 2000;
    q.readFile = [](const QString& path) -> TIoResult<QByteArray> {
      if (path.endsWith(QLatin1String("locked.php")))
        return TIoResult<QByteArray>::failure(TIoStatus::ReadError, QStringLiteral("Permission denied"));
      QFile f(path);
      f.open(QIODevice::ReadOnly);
      return TIoResult<QByteArray>::success(f.readAll());
    };
    return q;
  }

  // "relative/path:line:col" rows in the order they were reported.
  QStringList run(const TFindInFilesQuery& q, TFindInFilesSummary* summary = nullptr) {
    QStringList rows;
    TFindInFilesSink sink;
    sink.hitsFound = [&](const QString& path, const QList<TFileHit>& hits) {
      for (const TFileHit& h : hits)
        rows << QStringLiteral("%1:%2:%3").arg(QDir(q.folder).relativeFilePath(path)).arg(h.line).arg(h.column);
    };
    const TFindInFilesSummary s = findInFiles(q, sink);
    if (summary)
      *summary = s;
    return rows;
  }

  // The rows with the text the result list shows: "path:line:col:text".
  QStringList runWithText(const TFindInFilesQuery& q) {
    QStringList rows;
    TFindInFilesSink sink;
    sink.hitsFound = [&](const QString& path, const QList<TFileHit>& hits) {
      for (const TFileHit& h : hits)
        rows << QStringLiteral("%1:%2:%3:%4")
                    .arg(QDir(q.folder).relativeFilePath(path))
                    .arg(h.line)
                    .arg(h.column)
                    .arg(h.text);
    };
    findInFiles(q, sink);
    return rows;
  }

  QTemporaryDir dir;
  QString root;
};

TEST_F(FindInFilesTest, FixtureTreeGivesTheDecidedRowsAndSummary) {
  TFindInFilesSummary summary;
  const QStringList rows = run(query(QStringLiteral("foo")), &summary);
  EXPECT_EQ(rows, (QStringList{"README:1:1", "a.php:2:2", "a.php:2:9", "nul.dat:1:4", "utf16.txt:1:3",
                               "utf8.txt:1:6", "sub/deep.PHP:3:1"}));
  EXPECT_EQ(summary.matches, 7);
  EXPECT_EQ(summary.files, 6);
  ASSERT_EQ(summary.skipped.size(), 2);
  EXPECT_TRUE(summary.skipped[0].contains(QLatin1String("big.php: the file is larger than")));
  EXPECT_TRUE(summary.skipped[1].endsWith(QLatin1String("locked.php: Permission denied")));
  EXPECT_FALSE(summary.cancelled);
  EXPECT_EQ(findInFilesSummaryText(summary),
            QStringLiteral("7 matches in 6 files; 2 files or folders could not be searched"));
}

TEST_F(FindInFilesTest, OptionsMaskAndRecursion) {
  struct Case {
    const char* name;
    QString text;
    TSearchOptions options;
    QString mask;
    bool recursive;
    QStringList rows;
  };
  const Case cases[] = {
      {"case sensitive", "Foo", {true, false, false}, "*.*", true, {"a.php:2:9"}},
      {"whole words: $foo is one word", "foo", {false, true, false}, "*.php", true, {"a.php:2:9", "sub/deep.PHP:3:1"}},
      {"mask without recursion", "foo", {}, "*.PHP", false, {"a.php:2:2", "a.php:2:9"}},
      {"non-ASCII text in UTF-8", QStringLiteral("\u00C9"), {}, "*.txt", true, {"utf8.txt:1:4"}},
      {"regex", "f.o$", {false, false, true}, "*", true, {"README:1:1", "nul.dat:1:4", "utf16.txt:1:3", "utf8.txt:1:6", "sub/deep.PHP:3:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFindInFilesQuery q = query(c.text);
    q.options = c.options;
    q.mask = c.mask;
    q.recursive = c.recursive;
    EXPECT_EQ(run(q), c.rows);
  }
}

// Plain ASCII texts are found in the bytes without decoding the file: the
// rows must be those of the search in the decoded text (here: the same text
// as an escaped regular expression).
TEST_F(FindInFilesTest, ByteSearchGivesTheRowsOfTheDecodedText) {
  QTemporaryDir tricky;
  const QString t = tricky.path();
  writeFile(t + "/bom.txt", "\xEF\xBB\xBF" "foo \xC3\xA9" "foo\r\n\xF0\x9F\x98\x80" "foo");
  writeFile(t + "/breaks.txt", "a\rfoo\r\n\r\nfoo\n\rx foo");
  writeFile(t + "/latin1.txt", "caf\xE9 foo\nFOO");
  writeFile(t + "/kelvin.txt", "\xE2\x84\xAA foo k");  // the Kelvin sign folds to k
  writeFile(t + "/separator.txt", "a\xE2\x80\xA8 foo");  // U+2028 breaks the line
  writeFile(t + "/bad-utf8.txt", QByteArray("\xC3\xA9", 2) + QByteArray(20000, 'x') + "\xC3 foo");
  QByteArray mixed;  // lines of every length with every kind of break, for the block-wise line count
  for (int i = 0; i < 400; ++i)
    mixed += QByteArray(i % 37, 'x') + (i % 3 == 0 ? "foo" : "") + (i % 5 == 0 ? "\r" : i % 2 ? "\r\n" : "\n");
  writeFile(t + "/mixed.txt", mixed);
  writeFile(t + "/words.txt", "\xC3\xA9" "foo foo_ $foo (foo)");
  writeFile(t + "/longs.txt", "a\xC5\xBF foo as\n\xC2\xA7" "foo\xC2\xB0 \xC3\xA9" "foo");  // the long s folds to s
  writeFile(t + "/binary.dat", QByteArray("\x89PNG\r\n\x1A\n\0\0\xFF\xE9", 12) + "foo AS\n");
  qsizetype rows = 0;
  for (const char* text : {"foo", "FOO", "k", "o f", "as"}) {
    for (const TSearchOptions& o : {TSearchOptions{false, false, false}, TSearchOptions{true, false, false},
                                    TSearchOptions{false, true, false}}) {
      SCOPED_TRACE(std::string(text) + (o.caseSensitive ? " case" : "") + (o.wholeWords ? " words" : ""));
      TFindInFilesQuery q = query(QString::fromLatin1(text));
      q.folder = t;
      q.maxFileSize = kFindInFilesMaxFileSize;
      q.options = o;
      TFindInFilesQuery r = q;
      r.text = QRegularExpression::escape(q.text);
      r.options.regularExpression = true;
      const QStringList plainRows = run(q);
      EXPECT_EQ(plainRows, run(r));
      EXPECT_EQ(runWithText(q), runWithText(r));
      rows += plainRows.size();
    }
  }
  EXPECT_GT(rows, 40);
}

// Every hit carries its line's text, as the result list shows it: leading
// blanks gone, a long line cut around the hit, the same whichever way the
// file was searched (bytes, lines picked by the expression's literal part,
// the whole decoded text).
TEST_F(FindInFilesTest, HitsCarryTheTextOfTheirLine) {
  QTemporaryDir lines;
  const QString t = lines.path();
  writeFile(t + "/a.php", "\xEF\xBB\xBF<?php\r\n\t  $foo = foo(\xC3\xA9);\r\nfoo\n");
  writeFile(t + "/b.txt", "caf\xE9 foo\r");  // ANSI
  writeFile(t + "/c.txt", utf16le(QStringLiteral("x\n\t\u00E9 foo")));
  writeFile(t + "/d.js", QByteArray(300, 'x') + "foo" + QByteArray(300, 'y'));
  const QString longLine = "..." + QString(40, u'x') + "foo" + QString(157, u'y') + "...";
  const QStringList expected = {"a.php:2:5:$foo = foo(\u00E9);", "a.php:2:11:$foo = foo(\u00E9);", "a.php:3:1:foo",
                                "b.txt:1:6:caf\u00E9 foo",    "c.txt:2:4:\u00E9 foo",
                                "d.js:1:301:" + longLine};
  for (const auto& [text, regex] : {std::pair{"foo", false}, std::pair{"foo", true}, std::pair{"(foo)", true}}) {
    SCOPED_TRACE(std::string(text) + (regex ? " regex" : ""));
    TFindInFilesQuery q = query(QString::fromLatin1(text));
    q.folder = t;
    q.maxFileSize = kFindInFilesMaxFileSize;
    q.options.regularExpression = regex;
    EXPECT_EQ(runWithText(q), expected);
  }
}

// A file is read as UTF-8 by all its bytes, not by its first block.
TEST_F(FindInFilesTest, Utf8WhoseFirstAccentComesLateIsDecoded) {
  QTemporaryDir late;
  writeFile(late.path() + "/late.txt", QByteArray(20000, 'a') + "\nF\xC3\xA9vrier\n");
  for (const auto& [text, row] : {std::pair{QStringLiteral("\u00E9v"), QStringLiteral("late.txt:2:2")},
                                  std::pair{QStringLiteral("vrier"), QStringLiteral("late.txt:2:3")}}) {
    SCOPED_TRACE(text.toStdString());
    TFindInFilesQuery q = query(text);
    q.folder = late.path();
    q.maxFileSize = kFindInFilesMaxFileSize;
    EXPECT_EQ(run(q), QStringList{row});
  }
}

// Regular expressions work line by line, as grep's do: the rows (file and
// line) must be grep's on a tree of lines that trip a search of the whole
// text: blank lines before comments, classes that could swallow a break,
// anchors, and expressions whose literal parts pick the lines to search.
TEST_F(FindInFilesTest, RegularExpressionsGiveGrepsLines) {
  const QString grep = QStandardPaths::findExecutable(QStringLiteral("grep"));
  if (grep.isEmpty())
    GTEST_SKIP() << "grep is not installed";
  QTemporaryDir tree;
  const QString t = tree.path();
  writeFile(t + "/comments.php", "<?php\n\n   // one\n\t\n  // two\n$a = 1; // three\n\n\n//four\n");
  writeFile(t + "/classes.js", "a\nb x\nab\nfoo \n  \nvar s = 'a\n';\n}\n  }\nfunction get_x(\nfunction\n get_y(\n");
  writeFile(t + "/lit/code.php", "$foo = new WP_Query();\nABC abbc ac\nxxy x{2}y\n(foo) foo\nFoo bar\nget_option('siteurl')\n");
  // grep's classes are ASCII ones: \\w and \\S meet only ASCII here.
  writeFile(t + "/lit/utf8.php", "// caf\xC3\xA9 x\n\xC3\xA9t\xC3\xA9 function   get_x( \xC3\xA9\n\n  // \xC3\xA9 x\n");
  const char* const patterns[] = {"^\\s*//",     "a[^x]*b",         "\\s+$",           "^$",
                                  "^\\s*\\}",   "function\\s+get_\\w+\\(", "ab?c",        "x{2}y",
                                  "\\(foo\\)",  "[a]bc|zzz",       "(?i)FOO",         "\\$foo\\s*=\\s*new\\s+WP_",
                                  "get_option\\(.siteurl", "\\w+\\s+b[^\\n]*", "//\\s*\\S+$"};
  int compared = 0;
  for (const char* pattern : patterns) {
    for (const bool caseSensitive : {true, false}) {
      SCOPED_TRACE(std::string(pattern) + (caseSensitive ? " case" : " no case"));
      QProcess process;
      process.setWorkingDirectory(t);
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));  // UTF-8 is text
      process.setProcessEnvironment(environment);
      process.start(grep, {caseSensitive ? QStringLiteral("-rnP") : QStringLiteral("-rniP"), QString::fromLatin1(pattern),
                           QStringLiteral(".")});
      ASSERT_TRUE(process.waitForFinished(10000));
      QSet<QString> expected;
      for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() >= 2)
          expected << QString::fromUtf8(parts[0].mid(2) + ':' + parts[1]);
      }
      TFindInFilesQuery q = query(QString::fromLatin1(pattern));
      q.folder = t;
      q.options = {caseSensitive, false, true};
      QSet<QString> found;
      for (const QString& row : run(q))
        found << row.section(u':', 0, 1);
      EXPECT_EQ(found, expected);
      compared += int(expected.size());
    }
  }
  EXPECT_GT(compared, 60);

  // A line break the expression asks for is found across lines, on the
  // line where the hit starts.
  TFindInFilesQuery q = query(QStringLiteral("function\\n\\s*get_"));
  q.folder = t;
  q.options.regularExpression = true;
  EXPECT_EQ(run(q), QStringList{"classes.js:11:1"});
}

TEST_F(FindInFilesTest, SearchesThatCannotStartSayWhy) {
  TFindInFilesSummary summary;
  TFindInFilesQuery bad = query(QStringLiteral("(foo"));
  bad.options.regularExpression = true;
  EXPECT_TRUE(run(bad, &summary).isEmpty());
  EXPECT_TRUE(findInFilesSummaryText(summary).contains(QLatin1String("is not valid")));
  TFindInFilesQuery missing = query(QStringLiteral("foo"));
  missing.folder = root + "/nowhere";
  run(missing, &summary);
  EXPECT_EQ(findInFilesSummaryText(summary), QStringLiteral("The folder \"%1\" does not exist.").arg(missing.folder));
}

// Waits for a condition while letting queued signals arrive.
bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
  const QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST_F(FindInFilesTest, JobStreamsHitsAndStopsAtOnce) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

  QStringList paths;
  std::optional<TFindInFilesSummary> summary;
  {
    TFindInFilesJob job;
    QObject::connect(&job, &TFindInFilesJob::hitsFound,
                     [&](const QString& path, const QList<TFileHit>&) { paths << QDir(root).relativeFilePath(path); });
    QObject::connect(&job, &TFindInFilesJob::finished, [&](const TFindInFilesSummary& s) { summary = s; });
    job.start(query(QStringLiteral("foo")));
    ASSERT_TRUE(waitUntil([&] { return summary.has_value(); }));
    EXPECT_FALSE(job.isRunning());
    EXPECT_EQ(paths.size(), 6);
    EXPECT_EQ(summary->matches, 7);
  }

  // A worker held inside the search: the job is stopped, then deleted, while it runs.
  auto gate = std::make_shared<QSemaphore>();
  TFindInFilesQuery held = query(QStringLiteral("foo"));
  held.readFile = [gate, read = held.readFile](const QString& path) {
    if (path.endsWith(QLatin1String("deep.PHP")))
      gate->acquire();
    return read(path);
  };
  paths.clear();
  summary.reset();
  {
    TFindInFilesJob job;
    QObject::connect(&job, &TFindInFilesJob::hitsFound, [&](const QString& path, const QList<TFileHit>&) { paths << path; });
    QObject::connect(&job, &TFindInFilesJob::finished, [&](const TFindInFilesSummary& s) { summary = s; });
    job.start(held);
    // The hits of the root folder arrive while the search still runs.
    ASSERT_TRUE(waitUntil([&] { return paths.size() == 5; }));
    job.cancel();
    EXPECT_FALSE(job.isRunning());
  }
  gate->release();
  EXPECT_TRUE(TFindInFilesJob::waitForAll(10000));
  QCoreApplication::processEvents();
  EXPECT_EQ(paths.size(), 5);  // nothing after the stop
  EXPECT_FALSE(summary.has_value());
}

}  // namespace
