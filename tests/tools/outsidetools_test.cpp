// The documentation generator's command and console, the application list's
// arguments, the Subversion commands' paths and arguments, and the help
// files read from a compiled help file made with chmcmd.

#include "tools/applications.h"
#include "tools/console.h"
#include "tools/phpdoc.h"
#include "tools/phpmanual.h"
#include "tools/svn.h"
#include "toolstest.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// PhpDocArguments builds an argument list for a direct process start, not a shell line. The script
// comes first, then -t with the output folder, -o with the style, -f with the input files joined
// by commas, and -ti with the title. Each field stays one element, so spaces, a semicolon or a
// shell command are passed on as plain text.
TEST(PhpDoc, ArgumentsKeepEveryFieldOneArgument) {
  TPhpDocRequest files;
  files.title = "x; touch /tmp/PWN";
  files.inputFiles = {"/home/me/Program Files/a/x.php", "/b/y.php"};
  files.outputFolder = "/out dir/";
  // This request never sets a style, so the expected HTML:Smarty:PHP is the style a new
  // TPhpDocRequest starts with.
  EXPECT_EQ(PhpDocArguments(files, "/opt/phpdoc/phpdoc"),
            (QStringList{"/opt/phpdoc/phpdoc", "-t", "/out dir/", "-o", "HTML:Smarty:PHP", "-f",
                         "/home/me/Program Files/a/x.php,/b/y.php", "-ti", "x; touch /tmp/PWN"}));

  // With filesInput false, -d and the folder take the place of -f. This request sets no title, and
  // its expected list ends without a -ti pair.
  TPhpDocRequest folder;
  folder.filesInput = false;
  folder.inputFolder = "/my site/src/";
  folder.outputFolder = "/out/";
  folder.style = "PDF:default:default";
  EXPECT_EQ(PhpDocArguments(folder, "s"),
            (QStringList{"s", "-t", "/out/", "-o", "PDF:default:default", "-d", "/my site/src/"}));

  // PhpDocScript drops a .bat ending in any case, but only from the file name: a folder named
  // x.bat.d keeps its name, and a path without the ending comes back unchanged.
  EXPECT_EQ(PhpDocScript("/opt/phpdoc/phpdoc.BAT"), "/opt/phpdoc/phpdoc");
  EXPECT_EQ(PhpDocScript("/opt/x.bat.d/phpdoc.bat"), "/opt/x.bat.d/phpdoc");
  EXPECT_EQ(PhpDocScript("/usr/local/bin/phpdoc"), "/usr/local/bin/phpdoc");
  // The style list has eight entries, and HTML:Smarty:default is among them twice, so its names
  // are not unique.
  EXPECT_EQ(PhpDocStyles().size(), 8);
  EXPECT_EQ(PhpDocStyles().count("HTML:Smarty:default"), 2);

  // DisplayCommandLine quotes for display only. Plain words stay bare, while an argument with a
  // space, a shell sign or no text at all goes in single quotes. An inner single quote becomes
  // '\'', so it's turns into 'it'\''s' and the empty argument into ''.
  EXPECT_EQ(DisplayCommandLine("/usr/bin/php", {"-t", "/out dir/", "x; touch /tmp/PWN", "it's", "$(id)", ""}),
            "/usr/bin/php -t '/out dir/' 'x; touch /tmp/PWN' 'it'\\''s' '$(id)' ''");
}

// PhpDocCanGenerate needs a style, an input that fits the chosen mode and an output folder that
// exists. Each step below takes one of these away and expects false.
TEST(PhpDoc, GenerateNeedsStyleInputAndAnExistingOutputFolder) {
  QTemporaryDir dir;
  TPhpDocRequest r;
  r.outputFolder = dir.path();
  EXPECT_FALSE(PhpDocCanGenerate(r));  // no file
  r.inputFiles = {"/a.php"};
  EXPECT_TRUE(PhpDocCanGenerate(r));
  r.style.clear();
  EXPECT_FALSE(PhpDocCanGenerate(r));
  r.style = "HTML:frames:default";
  r.outputFolder.clear();  // the folder exists, its edit is cleared
  EXPECT_FALSE(PhpDocCanGenerate(r));
  // A path under the temporary folder that was never created fails the existence check, so naming
  // a folder is not enough.
  r.outputFolder = dir.filePath("missing");
  EXPECT_FALSE(PhpDocCanGenerate(r));
  r.outputFolder = dir.path();
  r.filesInput = false;  // the files no longer count
  EXPECT_FALSE(PhpDocCanGenerate(r));
  // In folder mode only the input folder counts. The temporary folder meets that need, and the
  // earlier file list plays no part.
  r.inputFolder = dir.path();
  EXPECT_TRUE(PhpDocCanGenerate(r));
}

// ConsoleChunk turns CRLF into LF. With the flag true, leading line breaks are dropped, so output
// begins on the line after a command's header. The third case keeps one of its breaks, and an
// empty chunk stays empty.
TEST(Console, LineBreaksAfterACommandAreDropped) {
  EXPECT_EQ(ConsoleChunk("\r\n\r\nout\r\nmore", true), "out\nmore");
  EXPECT_EQ(ConsoleChunk("\r\n\r\nout", false), "\n\nout");
  EXPECT_EQ(ConsoleChunk("\r\n\n", true), "\n");
  EXPECT_EQ(ConsoleChunk("", true), "");
}

// TCommandConsole accepts commands while one is running and runs them in turn. Before each
// command's output it writes a header of the working folder, "> " and the quoted command line.
// Every command, a failed start included, ends with one commandFinished.
TEST(Console, CommandsRunOneAfterTheOtherAndShowTheirOutput) {
  QTemporaryDir dir;
  const QString script = dir.filePath("slow");
  // The script prints before and after a 0.3 second pause, so commands run side by side would
  // interleave their lines and break the expected text.
  toolstest::WriteScript(script, "#!/bin/sh\necho \"start $1\"\nsleep 0.3\necho \"end $1\"\n");
  TCommandConsole console;
  QList<TToolResult> results;
  QObject::connect(&console, &TCommandConsole::commandFinished, [&](const TToolResult& r) { results << r; });
  TToolCommand first{script, {"one two"}, dir.path()};
  console.Run(first);
  console.Run(TToolCommand{script, {"three"}, dir.path()});
  // A program that does not exist reports FailedToStart through the same signal, so the wait for
  // three results still ends.
  console.Run(TToolCommand{dir.filePath("missing"), {}, dir.path()});
  ASSERT_TRUE(toolstest::WaitUntil([&] { return results.size() == 3; }));
  const QString text = console.Text();
  // 'one two' is quoted because it holds a space, while three stays bare. The failed start's
  // message follows, so only the start of the text is compared.
  const QString expected = dir.path() + "> " + script + " 'one two'\nstart one two\nend one two\n" + dir.path() +
                           "> " + script + " three\nstart three\nend three\n";
  EXPECT_TRUE(text.startsWith(expected)) << text.toStdString();
  EXPECT_TRUE(text.contains("missing could not be started")) << text.toStdString();
  EXPECT_EQ(results[0].status, TToolResult::Status::Finished);
  EXPECT_EQ(results[2].status, TToolResult::Status::FailedToStart);
  EXPECT_FALSE(console.Busy());

  // The fourth field, 300 here, is a time limit. sleep 30 outlives it, and its result comes back
  // as TimedOut.
  TToolCommand endless{"sleep", {"30"}, dir.path(), 300};
  console.Run(endless);
  ASSERT_TRUE(toolstest::WaitUntil([&] { return results.size() == 4; }));
  EXPECT_EQ(results[3].status, TToolResult::Status::TimedOut);
}

// ApplicationArguments splits the parameter text into arguments and puts the file path in place of
// the placeholder inside one argument, so spaces and quotes in the path never split it.
TEST(Applications, ThePlaceholderIsReplacedInsideOneArgument) {
  struct Row {
    const char* parameters;
    const char* file;
    QStringList expected;
  };
  // The placeholder matches in mixed case, yet in the first row only the first one is replaced. An
  // argument left empty is dropped, and double quotes group words and are removed. Text after a
  // semicolon becomes plain arguments.
  const Row rows[] = {
      {"-$activefile -$ACTIVEFILE", "/a.php", {"/a.php", "-$ACTIVEFILE"}},
      {"-$ActiveFile", "/my docs/it's \"q\".php", {"/my docs/it's \"q\".php"}},
      {"--file=-$activefile -x", "/a b.php", {"--file=/a b.php", "-x"}},
      {"\"-$activefile\" --flag", "", {"--flag"}},
      {"-$activefile; rm -rf ~", "/a.php", {"/a.php;", "rm", "-rf", "~"}},
      {"-o \"out dir\"", "/a.php", {"-o", "out dir"}},
      {"", "/a.php", {}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ApplicationArguments(row.parameters, row.file), row.expected) << row.parameters;

  // Entries written to rows and read back come out equal, including an entry whose program and
  // parameters are empty.
  const QList<TApplicationEntry> entries{{"Edit", "/usr/bin/gedit", "-$activefile"}, {"x", "", ""}};
  EXPECT_EQ(ApplicationsFromRows(ApplicationsToRows(entries)), entries);
  // A row with only a name still gives an entry, with an empty program and empty parameters.
  EXPECT_EQ(ApplicationsFromRows({{"only name"}}).value(0), (TApplicationEntry{"only name", "", ""}));
}

// SvnChosenFolder returns the file's folder, the project root or the project browser's root, each
// ending in a slash. The fifth place given is empty, so FileBrowser yields nothing, as do None and
// ProjectRoot without a loaded project.
TEST(Svn, ChosenFolderAndArguments) {
  TSvnPlaces places{"/www/site/index.php", true, "/www/site", "/www/site/lib/", ""};
  EXPECT_EQ(SvnChosenFolder(TSvnFolderChoice::File, places), "/www/site/");
  EXPECT_EQ(SvnChosenFolder(TSvnFolderChoice::ProjectRoot, places), "/www/site/");
  EXPECT_EQ(SvnChosenFolder(TSvnFolderChoice::ProjectBrowser, places), "/www/site/lib/");
  EXPECT_EQ(SvnChosenFolder(TSvnFolderChoice::FileBrowser, places), "");
  EXPECT_EQ(SvnChosenFolder(TSvnFolderChoice::None, places), "");
  places.projectLoaded = false;
  EXPECT_EQ(SvnChosenFolder(TSvnFolderChoice::ProjectRoot, places), "");

  EXPECT_EQ(SvnClientOf("/usr/bin/svn"), TSvnClient::CommandLine);
  EXPECT_EQ(SvnClientOf("/usr/bin/rabbitvcs"), TSvnClient::RabbitVCS);
  EXPECT_EQ(SvnClientOf("C:/Program Files/TortoiseSVN/bin/TortoiseProc.exe"), TSvnClient::TortoiseProc);

  // The command-line client gets --non-interactive so svn never waits at a prompt, and the message
  // as one element after -m. The -- before the path makes a name that starts with a dash, here
  // -x.php, read as a path and not as an option.
  EXPECT_EQ(SvnArguments(TSvnClient::CommandLine, TSvnCommand::CommitFile, "/a b/-x.php", "fix; it"),
            (QStringList{"commit", "--non-interactive", "--force-log", "-m", "fix; it", "--", "/a b/-x.php"}));
  EXPECT_EQ(SvnArguments(TSvnClient::CommandLine, TSvnCommand::Revert, "/a.php"),
            (QStringList{"revert", "--non-interactive", "--", "/a.php"}));
  // The other two clients get no such flags: one takes the command and the path, the other takes
  // /command: and /path: switches and two switches of its own.
  EXPECT_EQ(SvnArguments(TSvnClient::RabbitVCS, TSvnCommand::Diff, "/a.php"), (QStringList{"diff", "/a.php"}));
  EXPECT_EQ(SvnArguments(TSvnClient::TortoiseProc, TSvnCommand::Commit, "/www/site/"),
            (QStringList{"/command:commit", "/path:/www/site/", "/notempfile", "/closeonend"}));
  const TSvnLogin login{"alice", "s3cret"};
  // With a login, --password-from-stdin keeps the password off the command line, and
  // --no-auth-cache tells svn not to store it.
  const QStringList withLogin = SvnArguments(TSvnClient::CommandLine, TSvnCommand::Update, "/wc/", {}, &login);
  EXPECT_EQ(withLogin, (QStringList{"update", "--non-interactive", "--username", "alice", "--password-from-stdin",
                                    "--no-auth-cache", "--", "/wc/"}));
  // SvnNeedsLogin reads svn's error text. A failure to get a user name or password, or an
  // authentication failure with prompting disabled, means a login is wanted; a working-copy error
  // does not.
  EXPECT_TRUE(SvnNeedsLogin("svn: E170013: Unable to connect to a repository at URL 'svn://h:3690/r'\n"
                            "svn: E170001: Can't get username or password\n"));
  EXPECT_TRUE(SvnNeedsLogin("svn: E215004: Authentication failed and interactive prompting is disabled\n"));
  EXPECT_FALSE(SvnNeedsLogin("svn: E155007: '/tmp' is not a working copy\n"));
  // SvnServerOf takes the URL quoted in a connect error and keeps only the scheme, host and port.
  // The repository path and any user name before @ are dropped, and a message without a URL gives
  // an empty string.
  EXPECT_EQ(SvnServerOf("svn: E170013: Unable to connect to a repository at URL 'svn://127.0.0.1:3690/repo/a b'"),
            "svn://127.0.0.1:3690");
  EXPECT_EQ(SvnServerOf("svn: E170013: Unable to connect to a repository at URL 'https://u@svn.example/x'"),
            "https://svn.example");
  EXPECT_EQ(SvnServerOf("svn: E170001: Can't get username or password"), "");
  // Only the command-line client's commit asks the editor for a message.
  EXPECT_TRUE(SvnAsksForMessage(TSvnClient::CommandLine, TSvnCommand::Commit));
  EXPECT_FALSE(SvnAsksForMessage(TSvnClient::RabbitVCS, TSvnCommand::Commit));
  EXPECT_FALSE(SvnAsksForMessage(TSvnClient::CommandLine, TSvnCommand::Update));
}

// ManualFunctionPath lower-cases the name, turns underscores into hyphens and builds
// function.<name>.html. It puts this in the language's folder unless the third argument is true,
// so mysql_connect in en gives en/function.mysql-connect.html.
TEST(PhpManual, TopicNamesAndPaths) {
  EXPECT_EQ(ManualFunctionPath("mysql_connect", "en", false), "en/function.mysql-connect.html");
  EXPECT_EQ(ManualFunctionPath("Str_Replace", "en", true), "function.str-replace.html");
  EXPECT_EQ(ManualTopicPath("getting-started", "en", false), "en/getting-started.html");
  EXPECT_EQ(ManualTopicPath("getting-started", "en", true), "getting-started.html");
  EXPECT_EQ(ManualFunctionPath("a b", "de", false), "de/function.a b.html");  // a selection stays one name
  // HelpUrl puts the book in the host and the page in the path; when fully encoded, the space
  // becomes %20.
  EXPECT_EQ(HelpUrl(kBookPhp, "en/function.a b.html").toString(QUrl::FullyEncoded),
            "kx-help://php/en/function.a%20b.html");

  // ManualMissingForTopics treats a file as missing when it does not exist or its size equals
  // kManualPlaceholderSize. One byte more makes it count as present.
  QTemporaryDir dir;
  EXPECT_TRUE(ManualMissingForTopics(dir.filePath("none.chm")));
  QFile placeholder(dir.filePath("p.chm"));
  ASSERT_TRUE(placeholder.open(QIODevice::WriteOnly));
  placeholder.resize(kManualPlaceholderSize);
  placeholder.close();
  EXPECT_TRUE(ManualMissingForTopics(placeholder.fileName()));
  placeholder.resize(kManualPlaceholderSize + 1);
  EXPECT_FALSE(ManualMissingForTopics(placeholder.fileName()));
}

// The contents and the index a compiled help file holds.
TEST(PhpManual, ContentsAndIndexOfAHelpFile) {
  // In this sitemap the site-properties object yields no topic, and a nested list becomes
  // children. &amp; is decoded, an anchor stays in the local path, and an entry without a Local
  // param gets an empty one.
  const QByteArray toc =
      "<HTML><BODY><OBJECT type=\"text/site properties\"><param name=\"ImageType\" value=\"Folder\"></OBJECT>\n"
      "<UL>\n"
      " <LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Getting &amp; Started\">"
      "<param name=\"Local\" value=\"en/getting-started.html\"></OBJECT>\n"
      " <UL>\n"
      "  <LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Intro\">"
      "<param name=\"Local\" value=\"en/intro.html#top\"></OBJECT>\n"
      " </UL>\n"
      " <LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Functions\"></OBJECT>\n"
      "</UL></BODY></HTML>\n";
  const QList<THelpTopic> expected{{"Getting & Started", "en/getting-started.html", {{"Intro", "en/intro.html#top", {}}}},
                                   {"Functions", "", {}}};
  EXPECT_EQ(ParseHelpSitemap(toc), expected);
  EXPECT_TRUE(ParseHelpSitemap("not a sitemap").isEmpty());
  const QByteArray index =
      "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"str_replace\">"
      "<param name=\"Local\" value=\"en/function.str-replace.html\"></OBJECT></UL>";

  QTemporaryDir dir;
  // BuildChm compiles the pages into a help file with the given default topic. The last argument
  // names the contents and index files, and an empty result means nothing was built.
  const QString chm = toolstest::BuildChm(dir.path(), "help.chm",
                                          {{"en/getting-started.html", "<h1>Getting Started</h1>"},
                                           {"en/intro.html", "<h1>Intro</h1>"},
                                           {"en/function.str-replace.html", "<h1>str_replace</h1>"},
                                           {"toc.hhc", toc},
                                           {"index.hhk", index}},
                                          "en/getting-started.html", "Contents file=toc.hhc\nIndex file=index.hhk\n");
  ASSERT_FALSE(chm.isEmpty());
  // THelpBooks maps a book name to a file and reads its contents and index from it, giving the
  // same topics as parsing the text directly. An unknown book has no contents.
  THelpBooks books;
  books.SetBook("css", chm);
  EXPECT_EQ(books.Contents("css"), expected);
  ASSERT_EQ(books.Index("css").size(), 1);
  EXPECT_EQ(books.Index("css").first().local, "en/function.str-replace.html");
  EXPECT_TRUE(books.Contents("none").isEmpty());
}

TEST(PhpManual, BooksServeThePagesOfTheirFileOnly) {
  QTemporaryDir dir;
  const QString chm = toolstest::BuildChm(dir.path(), "manual.chm",
                                          {{"en/index.html", "<h1>PHP Manual</h1>"},
                                           {"en/function.str-replace.html", "<h1>str_replace</h1>"},
                                           {"en/style.css", "h1{color:blue}"}},
                                          "en/index.html");
  ASSERT_FALSE(chm.isEmpty());
  EXPECT_TRUE(IsChmFile(chm));
  TChmFile file;
  ASSERT_TRUE(file.Open(chm));
  EXPECT_EQ(file.Read("en/function.str-replace.html").value_or(""), "<h1>str_replace</h1>");
  EXPECT_FALSE(file.Read("/en/function.nothing.html"));
  EXPECT_EQ(file.DefaultTopic(), "en/index.html");

  THelpBooks books;
  books.SetBook(kBookPhp, chm);
  // Serve takes the book from the URL's host and the page from its path. The page is built from
  // STR_REPLACE and is found only because the name is lower-cased.
  const THelpReply page = books.Serve(HelpUrl(kBookPhp, ManualFunctionPath("STR_REPLACE", "en", false)));
  EXPECT_TRUE(page.found);
  EXPECT_EQ(page.mimeType, "text/html");
  EXPECT_EQ(books.Serve(QUrl("kx-help://php/en/style.css")).mimeType, "text/css");
  // A page the file lacks, a book never set, another scheme and a path climbing out with .. all
  // come back with found false.
  EXPECT_FALSE(books.Serve(QUrl("kx-help://php/en/function.none.html")).found);
  EXPECT_FALSE(books.Serve(QUrl("kx-help://css/en/index.html")).found);  // no such book
  EXPECT_FALSE(books.Serve(QUrl("file://" + chm)).found);
  EXPECT_FALSE(books.Serve(QUrl("kx-help://php/../../../etc/passwd")).found);

  // A new file under the same name is read anew.
  const QString other = toolstest::BuildChm(dir.filePath("v2"), "manual.chm", {{"en/index.html", "<h1>v2</h1>"}},
                                            "en/index.html");
  // The second file is built under the same name in its own folder and copied over the first.
  // QFile::copy does not overwrite, so the old file is removed first.
  ASSERT_FALSE(other.isEmpty());
  QFile::remove(chm);
  QFile::copy(other, chm);
  // The books notice the new file on the next request, and a page only the old file held is gone.
  EXPECT_EQ(books.Serve(QUrl("kx-help://php/en/index.html")).data, "<h1>v2</h1>");
  EXPECT_FALSE(books.Contains(kBookPhp, "en/function.str-replace.html"));
  QFile::remove(chm);
  EXPECT_FALSE(books.Serve(QUrl("kx-help://php/en/index.html")).found);
}

}  // namespace
