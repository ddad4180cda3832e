// The code manager's file records, queue, parser thread and locks. These
// run under ThreadSanitizer too (KX_SANITIZE_THREAD, see the README).

#include "codemanager_fixture.h"

#include "codeintel/codenavigator.h"

#include <QElapsedTimer>

#include <atomic>
#include <random>

using namespace std::chrono_literals;
using kxtest::CodeManagerTest;
using kxtest::LiveCheckTest;
using kxtest::StringEditor;

namespace {

const auto *const g_app = ::testing::AddGlobalTestEnvironment(new kxtest::CoreApplicationEnvironment);

QStringList Names(const TCodeSearchRecArray &hits)
{
    QStringList names;
    for (const TCodeSearchRec &hit : hits)
        names << hit.Name;
    return names;
}

class CountingExplorer : public TCodeExplorerLink {
public:
    int Shown = 0;
    int Cleared = 0;
    QString LastFile;
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void ShowContainer(const TCodeFileContainer &c) override
    {
        ++Shown;
        LastFile = c.FileName;
    }
    void Clear() override { ++Cleared; }
    std::unique_ptr<TCodeTreeState> NewTreeState() override { return std::make_unique<TCodeTreeState>(); }
    void SaveState(TCodeTreeState &) override {}
    void RestoreState(const TCodeTreeState &) override {}
};

class RecordingCompletion : public TCodeCompletionLink {
public:
    bool Visible = false;
    int Shown = 0;
    TCodeCompletionScopeType Scope = ccstNone;
    bool IsPopupVisible() const override { return Visible; }
    void ShowPhpCompletion(TCodeCompletionScope &scope, const TCodeFileContainer &) override
    {
        ++Shown;
        Scope = scope.ScopeType;
    }
};

} // namespace

TEST_F(CodeManagerTest, OneRecordPerExactName)
{
    Manager->AddFile(QStringLiteral("/p/a.php"));
    Manager->AddFile(QStringLiteral("/p/a.php"));
    Manager->AddFile(QStringLiteral("/p/A.php"));
    QStringList names = Manager->FileOrder();
    names.sort();
    EXPECT_EQ(names, (QStringList{"/p/A.php", "/p/a.php"}));
}

// The thread is held inside its first parse (the parse lock), so the
// queue can be read as the main thread leaves it.
TEST_F(CodeManagerTest, QueueOrderFollowsActivationEditsAndTimer)
{
    const QString a = WriteFile("a.php", "<?php function fa() {}");
    const QString b = WriteFile("b.php", "<?php function fb() {}");
    const QString c = WriteFile("c.php", "<?php function fc() {}");
    const QString d = WriteFile("d.php", "<?php function fd() {}");
    StringEditor eb(QStringLiteral("<?php function fbEdited() {}"));
    StringEditor ec(QStringLiteral("<?php function fc() {}"));
    {
        std::unique_lock parse(Manager->ParseLock());
        Manager->AddFile(a);
        ASSERT_TRUE(PollUntil([&] { return Manager->FileState(a) == cfsParsing; }));
        Manager->AddFile(b);
        Manager->AddFile(c);
        EXPECT_EQ(Manager->FileOrder(), (QStringList{c, b, a}));

        Manager->SetFileEditor(b, &eb);
        Manager->SetFileEditor(c, &ec);
        EXPECT_TRUE(Manager->SetActiveEditor(&eb));
        EXPECT_FALSE(Manager->SetActiveEditor(&eb));
        EXPECT_EQ(Manager->FileOrder(), (QStringList{b, c, a}));   // the active record goes first

        Manager->AddFile(d);
        EXPECT_EQ(Manager->FileOrder(), (QStringList{d, b, c, a}));
        Manager->EditorChanged(&ec);   // a background document: requeued at once
        EXPECT_EQ(Manager->FileOrder(), (QStringList{c, d, b, a}));
        Manager->EditorChanged(&eb);   // the active one waits for the pause
        EXPECT_TRUE(Manager->ActiveModified());
        EXPECT_EQ(Manager->FileOrder().first(), c);
        Manager->FileChangeTimerStep();
        EXPECT_FALSE(Manager->ActiveModified());
        EXPECT_EQ(Manager->FileOrder(), (QStringList{b, c, d, a}));
        EXPECT_EQ(Manager->FileState(b), cfsPending);

        // Dropped while the thread holds it: marked, freed by the thread.
        Manager->RemoveFile(a);
        EXPECT_EQ(Manager->FileState(a), cfsRemoved);
    }
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Manager->FileOrder(), (QStringList{b, c, d}));
    for (const QString &f : {b, c, d})
        EXPECT_EQ(Manager->FileState(f), cfsParsed) << f.toStdString();
    TCodeSearchRecArray hits;
    Manager->Search(ckFunctions, hits);
    EXPECT_EQ(Names(hits), (QStringList{"fbEdited", "fc", "fd"})) << "open documents parse from their editors";
}

// A file opened in an editor is added already bound to it: the thread reads
// the editor's text once and never the file on disk first.
TEST_F(CodeManagerTest, AFileAddedWithItsEditorIsParsedOnceFromTheEditor)
{
    const QString a = WriteFile("a.php", "<?php function onDisk() {}");
    StringEditor ea(QStringLiteral("<?php function inEditor() {}"));
    int begun = 0;
    QObject::connect(Manager.get(), &TWebLexCodeManager::Process, [&](const QString &name, TCodeProcessState state) {
        if (name == a && state == cpsBegin)
            ++begun;
    });
    {
        // The thread takes the record as soon as it is added.
        std::unique_lock parse(Manager->ParseLock());
        Manager->AddFile(a, &ea);
        ASSERT_TRUE(PollUntil([&] { return Manager->FileState(a) == cfsParsing; }));
    }
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(begun, 1);
    TCodeSearchRecArray hits;
    Manager->Search(ckFunctions, hits, {}, a);
    EXPECT_EQ(Names(hits), QStringList{"inEditor"});
}

TEST_F(CodeManagerTest, ClosingAndSwitchingRequeue)
{
    const QString a = WriteFile("a.php", "<?php function onDisk() {}");
    StringEditor ea(QStringLiteral("<?php function inEditor() {}"));
    StringEditor eb(QStringLiteral("<?php"));
    Manager->AddFile(a);
    Manager->SetFileEditor(a, &ea);
    Manager->AddFile(QStringLiteral("Untitled 1"));
    Manager->SetFileEditor(QStringLiteral("Untitled 1"), &eb);
    Manager->SetActiveEditor(&ea);
    ASSERT_TRUE(WaitIdle());
    TCodeSearchRecArray hits;
    Manager->Search(ckFunctions, hits, {}, a);
    EXPECT_EQ(Names(hits), QStringList{"inEditor"});

    // Leaving a document makes it pending: every switch reparses it.
    Manager->SetActiveEditor(&eb);
    EXPECT_EQ(Manager->ActiveEditor(), &eb);
    ASSERT_TRUE(WaitIdle());
    // Closing unbinds the editor: the file is read from disk again.
    Manager->RemoveEditor(&ea);
    ASSERT_TRUE(WaitIdle());
    Manager->Search(ckFunctions, hits, {}, a);
    EXPECT_EQ(Names(hits), QStringList{"onDisk"});
    // A background close keeps the active document's binding.
    EXPECT_EQ(Manager->ActiveEditor(), &eb);
}

TEST_F(CodeManagerTest, DestroyedEditorIsForgotten)
{
    auto editor = std::make_unique<StringEditor>(QStringLiteral("<?php $x = 1;"));
    OpenActive(QStringLiteral("Untitled 1"), editor.get());
    editor.reset();
    EXPECT_EQ(Manager->ActiveEditor(), nullptr);
    EXPECT_EQ(Manager->FileOfEditor(nullptr), 0u);
    ASSERT_TRUE(WaitIdle());   // its record is now read from disk, and fails quietly
}

TEST_F(CodeManagerTest, RecordThatKeepsFailingBacksOff)
{
    int failures = 0;
    QObject::connect(Manager.get(), &TWebLexCodeManager::Process, Manager.get(),
                     [&](const QString &, TCodeProcessState state) { failures += state == cpsFailed; });
    const QString missing = Dir.path() + QStringLiteral("/gone.php");
    QElapsedTimer sinceAdded;
    sinceAdded.start();
    Manager->AddFile(missing);
    ASSERT_TRUE(PollUntil([&] { return failures == 1 && !Manager->Working(); }));
    // Still listed, but not retried at once: the thread is idle. The retry
    // comes a second after the failure, so it cannot have been seen while
    // less than a second has passed since the file was added (a loaded
    // machine may let more pass; then only the state is checked).
    std::this_thread::sleep_for(400ms);
    Pump();
    if (sinceAdded.elapsed() < 1000) {
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(Manager->PendingCount(), 0);
    }
    EXPECT_EQ(Manager->FileState(missing), cfsPending);
    // Retried after its pause; and at once when the file is asked for again.
    ASSERT_TRUE(PollUntil([&] { return failures >= 2; }, 10s));
    WriteFile("gone.php", "<?php function back() {}");
    Manager->RemoveFile(missing);
    Manager->AddFile(missing);
    ASSERT_TRUE(PollUntil([&] { return Manager->FileState(missing) == cfsParsed; }, 10s));
}

TEST_F(CodeManagerTest, WaitForFile)
{
    StringEditor editor(QStringLiteral("<?php function f() {}"));
    OpenActive(QStringLiteral("Untitled 1"), &editor);
    const uint64_t serial = Manager->FileOfEditor(&editor);
    ASSERT_NE(serial, 0u);
    {
        // Served by the waiting call itself: the thread needs the editor's
        // text from this thread.
        TCodeFileAccess access = Manager->WaitForFile(serial, 20000);
        ASSERT_TRUE(access);
        EXPECT_EQ(access.Record->State, cfsParsed);
        EXPECT_EQ(access.Record->Container->Functions.Count(), 1);
    }
    // An edit not yet requeued: the wait requeues it and waits for the parse.
    editor.Content = QStringLiteral("<?php function f() {} function g() {}");
    Manager->EditorChanged(&editor);
    {
        TCodeFileAccess access = Manager->WaitForFile(serial, 20000);
        ASSERT_TRUE(access);
        EXPECT_EQ(access.Record->Container->Functions.Count(), 2);
    }
    // Removed: false at once.
    Manager->RemoveFile(QStringLiteral("Untitled 1"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(Manager->WaitForFile(serial, 20000));
    EXPECT_LT(clock.elapsed(), 5000);
    // Never parsed: false after the time-out.
    {
        std::lock_guard parse(Manager->ParseLock());
        Manager->AddFile(WriteFile("slow.php", "<?php"));
        Manager->AddFile(WriteFile("never.php", "<?php"));
        StringEditor other;
        Manager->SetFileEditor(Dir.path() + QStringLiteral("/never.php"), &other);
        const uint64_t never = Manager->FileOfEditor(&other);
        clock.restart();
        EXPECT_FALSE(Manager->WaitForFile(never, 300));
        EXPECT_GE(clock.elapsed(), 250);
        Manager->RemoveEditor(&other);
    }
}

TEST_F(CodeManagerTest, SearchHits)
{
    const QString a = WriteFile("a.php", "<?php\n$v = 1;\n$v = 2;\nfunction f() {}\nfunction f() {}\n"
                                         "class C { function m() {} const K = 1; }\ninterface I { function n(); }\n"
                                         "define('D', 1);\n");
    const QString b = WriteFile("b.php", "<?php function f() {}");
    Manager->AddFile(a);
    Manager->AddFile(b);
    ASSERT_TRUE(WaitIdle());
    TCodeSearchRecArray hits;
    Manager->Search(ckVariables, hits, {}, a);
    EXPECT_EQ(Names(hits), (QStringList{"v", "v"})) << "one hit per occurrence";
    Manager->Search(ckFunctions, hits, QStringLiteral("f"));
    EXPECT_EQ(hits.size(), 2) << "one per name per file";
    Manager->Search(ckFunctions | ckClasses | ckInterfaces | ckConstants, hits, {}, a);
    EXPECT_EQ(Names(hits), (QStringList{"f", "C", "I", "D", "m", "K", "n"}));
    Manager->Search(ckFunctions, hits, QStringLiteral("F"));
    EXPECT_TRUE(hits.isEmpty()) << "names compare exactly";
    Manager->Search(ckFunctions, hits, QStringLiteral("m"));
    ASSERT_EQ(hits.size(), 1);
    const TCodeItem *item = Manager->ItemOf(hits.first());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Line, 6);
    TCodeSearchRecArray cleared = hits;
    TWebLexCodeManager::ClearSearchResult(cleared);
    EXPECT_TRUE(cleared.isEmpty());
}

TEST_F(CodeManagerTest, CompletionLocksAndCaretParse)
{
    RecordingCompletion completion;
    Manager->SetCompletion(&completion);
    StringEditor editor(QStringLiteral("<?php\n$a = new "));
    OpenActive(QStringLiteral("Untitled 1"), &editor);
    ASSERT_TRUE(WaitIdle());

    Manager->RequestPhpCompletion({10, 2});
    ASSERT_TRUE(PollUntil([&] { return completion.Shown == 1; }));
    EXPECT_EQ(completion.Scope, ccstNewInstance);

    // An open list locks what it draws from; an edit meanwhile marks it dirty.
    Manager->LockCompletionItems();
    EXPECT_EQ(Manager->FileState(QStringLiteral("Untitled 1")), cfsLocked);
    TCodeSearchRecArray hits;
    Manager->Search(ckVariables, hits);
    EXPECT_TRUE(hits.isEmpty()) << "locked records are skipped";
    completion.Visible = true;
    Manager->EditorChanged(&editor);
    Manager->FileChangeTimerStep();
    EXPECT_EQ(Manager->FileState(QStringLiteral("Untitled 1")), cfsLockedDirty);
    Manager->ReleaseCompletionItems();
    ASSERT_TRUE(PollUntil([&] { return Manager->FileState(QStringLiteral("Untitled 1")) == cfsParsed; }));
    Manager->SetCompletion(nullptr);
}

TEST_F(CodeManagerTest, ExplorerShowsTheActiveFileOnly)
{
    CountingExplorer explorer;
    Manager->SetCodeExplorer(&explorer);
    StringEditor active(QStringLiteral("<?php function f() {}"));
    OpenActive(QStringLiteral("Untitled 1"), &active);
    Manager->AddFile(WriteFile("other.php", "<?php function g() {}"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(explorer.Shown, 1);
    EXPECT_EQ(explorer.LastFile, QStringLiteral("Untitled 1"));
    Manager->RenameFile(QStringLiteral("/new/name.php"), &active);
    EXPECT_EQ(explorer.LastFile, QStringLiteral("/new/name.php"));
    Manager->SetCodeExplorer(nullptr);
}

TEST_F(CodeManagerTest, ClearingFreesEveryItem)
{
    const int before = Manager->ItemManager().ItemCount();
    for (int i = 0; i < 20; ++i)
        Manager->AddFile(WriteFile(QStringLiteral("f%1.php").arg(i), "<?php class C { var $x; function m($a = 1) {} }"));
    ASSERT_TRUE(WaitIdle());
    Manager->ClearFiles();
    EXPECT_TRUE(Manager->FileOrder().isEmpty());
    // The thread frees the dropped models; the count is read under its lock.
    ASSERT_TRUE(PollUntil([&] {
        std::lock_guard parse(Manager->ParseLock());
        return Manager->ItemManager().ItemCount() == before;
    }));
}

// No interpreter here: under ThreadSanitizer a started process confuses the
// checker; the interpreter's own tests run in syntaxcheck_tests.
TEST_F(LiveCheckTest, StaleResultsAreDropped)
{
    Manager->SyntaxCheck.PhpPath = QStringLiteral("/no/such/php");
    StringEditor editor(QStringLiteral("<?php\n$x = ;\n"));
    StringEditor other(QStringLiteral("<?php"));
    Manager->AddFile(QStringLiteral("Untitled 1"));
    Manager->SetFileEditor(QStringLiteral("Untitled 1"), &editor);
    Manager->AddFile(QStringLiteral("Untitled 2"));
    Manager->SetFileEditor(QStringLiteral("Untitled 2"), &other);
    Manager->SetActiveEditor(&editor);
    // An edit during the check: the timer runs again and the result is dropped.
    Manager->SyntaxCheckTimerStep();
    Manager->EditorChanged(&editor);
    ASSERT_TRUE(CheckDone(1));
    EXPECT_EQ(PhpReports, 0);
    // Another document made active during the check.
    ASSERT_TRUE(PollUntil([this] { return Manager->SyntaxCheckRunner().Idle(); }));
    Manager->SyntaxCheckTimerStep();
    Manager->SetActiveEditor(&other);
    ASSERT_TRUE(CheckDone(2));
    EXPECT_EQ(PhpReports, 0);
}

TEST_F(LiveCheckTest, MissingInterpreterStillScans)
{
    Manager->SyntaxCheck.PhpPath = QStringLiteral("/no/such/php");
    StringEditor editor(QStringLiteral("<p><foo>"));
    OpenActive(QStringLiteral("Untitled 1"), &editor);
    Manager->SyntaxCheckTimerStep();
    ASSERT_TRUE(PollUntil([this] { return PhpReports == 1; }));
    EXPECT_TRUE(PhpErrors.isEmpty());
    EXPECT_EQ(LexerErrors.size(), 1);
}

TEST_F(CodeManagerTest, CatalogueLoadsOncePerPhpVersion)
{
    Manager->CatalogueFile = QStringLiteral(KX_SOURCE_DIR "/data/php-catalogue.xml");
    Manager->LoadBuiltInCatalogue();
    EXPECT_TRUE(Manager->CatalogueLoaded());
    const int functions = Manager->BuiltIn().Functions.Count();
    EXPECT_GT(functions, 1000);
    // A failed load is not tried again until the version changes.
    Manager->CatalogueFile = QStringLiteral("/no/such/catalogue.xml");
    Manager->LoadBuiltInCatalogue();
    EXPECT_EQ(Manager->BuiltIn().Functions.Count(), functions);
    Manager->SetPhpVersion(0);
    EXPECT_FALSE(Manager->CatalogueLoaded());
    Manager->LoadBuiltInCatalogue();
    EXPECT_TRUE(Manager->CatalogueLoaded());
    EXPECT_EQ(Manager->BuiltIn().Functions.Count(), 0);
}

// ---------------------------------------------------------------- projects

class ProjectLoadTest : public CodeManagerTest {};

TEST_F(ProjectLoadTest, EachFileOnceCanonicalAndFiltered)
{
    const QString root = Dir.path() + QStringLiteral("/root");
    WriteFile("root/a.php", "<?php");
    WriteFile("root/lib/b.php", "<?php");
    WriteFile("root/skip/c.php", "<?php");
    WriteFile("root/readme.txt", "x");
    WriteFile("root/B.php", "<?php");
    QFile::link(root, root + QStringLiteral("/lib/loop"));            // a folder link back up
    QFile::link(root + QStringLiteral("/a.php"), root + QStringLiteral("/alias.php"));
    TCodeProjectScan project;
    project.RootFolder = root + QLatin1Char('/');
    project.LibraryFolders = {root + QStringLiteral("/lib"), root + QStringLiteral("/lib/loop/lib")};
    project.MatchFile = [](const QString &name) { return name.endsWith(QLatin1String(".php")); };
    project.MatchDirectory = [](const QString &name) { return name != QLatin1String("skip"); };
    ASSERT_TRUE(Manager->LoadProject(project));
    QStringList names = Manager->FileOrder();
    names.sort();
    const QString canonical = QFileInfo(root).canonicalFilePath();
    EXPECT_EQ(names, (QStringList{canonical + "/B.php", canonical + "/a.php", canonical + "/lib/b.php"}));
    ASSERT_TRUE(WaitIdle());
}

// The main thread reads and shows its active record without the lock: a
// load on its own thread must not free it (nor records a completion list
// holds) under it; other records registered before the load go.
TEST_F(ProjectLoadTest, LoadThreadLeavesTheActiveRecordToTheMainThread)
{
    const QString a = WriteFile("root/a.php", "<?php function inProject() {}");
    StringEditor active(QStringLiteral("<?php function open() {}"));
    StringEditor other(QStringLiteral("<?php function closed() {}"));
    Manager->AddFile(QStringLiteral("Untitled 1"));
    Manager->SetFileEditor(QStringLiteral("Untitled 1"), &active);
    Manager->AddFile(QStringLiteral("Untitled 2"));
    Manager->SetFileEditor(QStringLiteral("Untitled 2"), &other);
    Manager->SetActiveEditor(&active);
    ASSERT_TRUE(WaitIdle());

    TCodeProjectScan project;
    project.RootFolder = Dir.path() + QStringLiteral("/root");
    std::atomic<bool> result{false};
    std::thread loader([&] { result = Manager->LoadProject(project); });
    loader.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(Manager->ActiveEditor(), &active);
    QStringList names = Manager->FileOrder();
    names.sort();
    EXPECT_EQ(names, (QStringList{QFileInfo(a).canonicalFilePath(), QStringLiteral("Untitled 1")}));
    ASSERT_TRUE(WaitIdle());
    TCodeSearchRecArray hits;
    Manager->Search(ckFunctions, hits);
    QStringList found = Names(hits);
    found.sort();
    EXPECT_EQ(found, (QStringList{"inProject", "open"}));
}

TEST_F(ProjectLoadTest, AbortReturnsPromptlyAndKeepsWhatWasFound)
{
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 50; ++f)
            WriteFile(QStringLiteral("big/d%1/f%2.php").arg(d).arg(f), "<?php");
    // The scan holds at its 100th file until the abort has been asked for:
    // a busy machine could otherwise let it finish the whole tree first.
    std::atomic<int> seen{0};
    std::atomic<bool> aborted{false};
    TCodeProjectScan project;
    project.RootFolder = Dir.path() + QStringLiteral("/big");
    project.MatchFile = [&](const QString &) {
        if (++seen == 100) {
            const auto limit = std::chrono::steady_clock::now() + 30s;
            while (!aborted && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(1ms);
        }
        return true;
    };
    std::atomic<bool> result{true};
    QElapsedTimer clock;
    std::thread loader([&] { result = Manager->LoadProject(project); });
    while (seen < 100)
        std::this_thread::yield();
    clock.start();
    Manager->AbortLoadProject();
    aborted = true;
    loader.join();
    // The promise is 200 ms (bench/run.sh codeintel measures it); the bound
    // leaves room for a loaded two-core machine.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(result);
    const int kept = int(Manager->FileOrder().size());
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 2000);
}

TEST_F(ProjectLoadTest, ProgramEndsDuringTheScan)
{
    for (int f = 0; f < 3000; ++f)
        WriteFile(QStringLiteral("big/d%1/f%2.php").arg(f % 30).arg(f), "<?php");
    // Past its 50th file the scan is slowed to 2 ms a file, so the rest of
    // it would take six seconds: the end always comes in the middle of it.
    std::atomic<int> seen{0};
    TCodeProjectScan project;
    project.RootFolder = Dir.path() + QStringLiteral("/big");
    project.MatchFile = [&](const QString &) {
        if (++seen > 50)
            std::this_thread::sleep_for(2ms);
        return true;
    };
    TWebLexCodeManager *manager = Manager.get();
    std::thread loader([manager, &project] { manager->LoadProject(project); });
    while (seen < 50)
        std::this_thread::yield();
    QElapsedTimer clock;
    clock.start();
    Manager.reset();
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_LT(seen, 3000);
    loader.join();
}

// ---------------------------------------------------------------- threads

// Edits, switches, closes and a project load in a burst while the thread
// parses; then the program ends in the middle of it. Under TSan this is
// the race test of the locks and the hand-over.
TEST_F(CodeManagerTest, BusyManagerEndsCleanly)
{
    for (int i = 0; i < 200; ++i)
        WriteFile(QStringLiteral("tree/f%1.php").arg(i),
                  QStringLiteral("<?php class K%1 { function m%1($a = %1) { return $a; } }\n$g%1 = new K%1;\n")
                      .arg(i)
                      .toUtf8());
    TCodeProjectScan project;
    project.RootFolder = Dir.path() + QStringLiteral("/tree");
    std::thread loader([&] { Manager->LoadProject(project); });

    CountingExplorer explorer;
    Manager->SetCodeExplorer(&explorer);
    std::vector<std::unique_ptr<StringEditor>> editors;
    for (int i = 0; i < 4; ++i) {
        editors.push_back(std::make_unique<StringEditor>(QStringLiteral("<?php function e%1() {}").arg(i)));
        const QString name = QStringLiteral("Untitled %1").arg(i);
        Manager->AddFile(name);
        Manager->SetFileEditor(name, editors.back().get());
    }
    std::mt19937 random(17);
    for (int step = 0; step < 300; ++step) {
        StringEditor *editor = editors[random() % editors.size()].get();
        switch (random() % 5) {
        case 0: Manager->SetActiveEditor(editor); break;
        case 1:
            editor->Content += QStringLiteral("\n$v%1 = 1;").arg(step);
            Manager->EditorChanged(editor);
            break;
        case 2: Manager->FileChangeTimerStep(); break;
        case 3: {
            TCodeSearchRecArray hits;
            Manager->Search(ckFunctions | ckVariables, hits);
            break;
        }
        case 4: Manager->Navigator().AddFunctionDoc(editor, true, false, QStringLiteral("  ")); break;
        }
        Pump();
    }
    loader.join();
    Manager->SetCodeExplorer(nullptr);
    Manager.reset();   // while the project is still being parsed
}
