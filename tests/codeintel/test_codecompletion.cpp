// PHP completion through the code manager: the caret parse, the proposal
// lists by scope, and the records the list locks.

#include "codemanager_fixture.h"

#include "codeintel/codecompletion.h"
#include "codeintel/codecompletionlist.h"
#include "codeintel/codetexteditor.h"
#include "lexer/webLexMatch.h"

#include <QStringList>

namespace kxtest {
namespace {

// The pop-up without its window.
class ListPopup : public TCodeCompletionPopup {
public:
    // Every call goes to the windowless list; ShowList also counts its calls, so Complete can tell
    // a new showing from an earlier one.
    bool Visible() const override { return List.Visible(); }
    void ShowList(TCodeInsight &provider) override
    {
        ++Shows;
        List.Show(provider);
    }
    void CloseList() override { List.Close(); }
    void SetDescription(const QString &text) override { Description = text; }
    TCodeCompletionList List;
    QString Description;
    int Shows = 0;
};

// The caret "|" sits after $this-> inside the abstract Shape, which extends Base. Base declares
// one member of each visibility plus static members and a constant; the final Sealed and the plain
// Plain feed the new and extends lists.
const char *const ClassFixture = R"(<?php
class Base {
    public $pub;
    protected $prot;
    private $priv;
    public static $shared;
    public static function make() {}
    protected function guarded() {}
    private function hidden() {}
    const LIMIT = 1;
}
abstract class Shape extends Base {
    private $mine;
    function area() {
        $this->|
    }
}
final class Sealed {}
class Plain {}
)";

class CompletionTest : public CodeManagerTest {
protected:
    // A wait of 0 after a file change lets edits parse without delay. The completion is built on
    // the manager and given the test popup before any test runs.
    void SetUp() override
    {
        CodeManagerTest::SetUp();
        Manager->SetWaitAfterFileChange(0);
        Completion = std::make_unique<TCodeCompletion>(*Manager);
        Completion->SetPopup(&Popup);
    }
    // The completion was built from the manager, so it is released first, before the base
    // teardown.
    void TearDown() override
    {
        Completion.reset();
        CodeManagerTest::TearDown();
    }
    // The document with "|" at the caret, open and active.
    void Open(const QString &text)
    {
        // The editor's text is written to a.php, which is then opened as the active file; the test
        // waits until the parse is done.
        Editor.SetText(text, true);
        Path = WriteFile(QStringLiteral("a.php"), Editor.Text().toUtf8());
        OpenActive(Path, &Editor);
        ASSERT_TRUE(WaitIdle());
    }
    // Moves the caret to the "|" of the text (same lines as the document).
    void MoveTo(const QString &withCaret)
    {
        // A throwaway editor reads the caret from the marked text; only its caret is copied, so
        // the document's text is left unchanged.
        TCodeTextEditor probe(kx::lexer::TWebLexClass::Html);
        probe.SetText(withCaret, true);
        Editor.SetCaret(probe.Caret());
    }
    // The show count is taken before the request, so a later true result means this request showed
    // the list. The third argument is true only for the shortcut trigger.
    bool Complete(int trigger = CompletionTriggerShortcut)
    {
        const int shows = Popup.Shows;
        if (!Completion->OpenCompletion(&Editor, trigger, trigger == CompletionTriggerShortcut))
            return false;
        // A request that shows nothing is done when the parser is idle again.
        return PollUntil([&] { return Popup.Shows > shows || !Manager->Working(); }) && Popup.Shows > shows;
    }
    QStringList Names() const
    {
        QStringList names;
        // Names come only from a visible list and only from its filtered items, so an empty result
        // also covers a list that was never shown.
        if (TCodeInsight *p = Popup.List.Provider(); p && Popup.Visible())
            for (int i = 0; i < p->FilteredCount(); ++i)
                names.append(p->GetFilteredItemText(i));
        return names;
    }

    TCodeTextEditor Editor{kx::lexer::TWebLexClass::Html};
    ListPopup Popup;
    std::unique_ptr<TCodeCompletion> Completion;
    QString Path;
};

TEST_F(CompletionTest, ThisListsOwnPrivateAndParentsProtectedButNotParentsPrivate)
{
    Open(QString::fromUtf8(ClassFixture));
    ASSERT_TRUE(Complete());
    const QStringList names = Names();
    // Shape's own private field and the parent's public and protected members are expected.
    for (const char *name : {"mine", "area", "pub", "prot", "make", "guarded"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    // A constant or a static field is not reached with "->".
    for (const char *name : {"priv", "hidden", "Sealed", "shared", "LIMIT"})
        EXPECT_FALSE(names.contains(QLatin1String(name))) << name;
    // After "->" the provider works in member mode.
    EXPECT_EQ(Popup.List.Provider()->CompletionMode, cmPhpMember);
}

TEST_F(CompletionTest, ScopeFixtures)
{
    struct Row {
        const char *Name;
        const char *Line;                 // the last line
        QStringList Present, Absent;
    };
    // Each row appends its line as the document's last line.
    const Row rows[] = {
        {"PublicStatics", "Base::|", {"shared", "make", "LIMIT"}, {"pub", "prot", "guarded", "hidden"}},
        {"InheritedStatics", "Shape::|", {"shared", "make"}, {"mine", "area"}},
        {"NewListsNoAbstractClass", "$o = new |", {"Base", "Sealed", "Plain"}, {"Shape"}},
        {"ExtendsListsNoFinalClass", "class Other extends |", {"Base", "Shape", "Plain"}, {"Sealed", "Other"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        // Replacing the fixture's caret leaves the row's "|" as the only caret in the text.
        const QString text = QString::fromUtf8(ClassFixture).replace(QLatin1String("$this->|"), QLatin1String("$this->mine;"))
                             + QLatin1String(row.Line);
        Open(text);
        MoveTo(text);
        ASSERT_TRUE(Complete());
        const QStringList names = Names();
        for (const QString &name : row.Present)
            EXPECT_TRUE(names.contains(name)) << name.toStdString() << " in " << names.join(u' ').toStdString();
        for (const QString &name : row.Absent)
            EXPECT_FALSE(names.contains(name)) << name.toStdString();
        // Closing the list and dropping editor and file lets the next row open a.php afresh.
        Popup.CloseList();
        Manager->RemoveEditor(&Editor);
        Manager->RemoveFile(Path);
    }
}

// Namespaced PHP as libraries write it: the lists follow declared types,
// traits, "self::", "static::" and "parent::".
const char *const NamespacedFixture = R"(<?php
namespace App;

use Psr\Log\LoggerInterface;

class Logger {
    const DEBUG = 100;
    public static $level = 1;
    public function log($m) {}
    public static function create() {}
}
trait Greets {
    protected function greet() {}
}
class TokenStream {
    public function next() {}
}
class Grand {
    protected $grandProt;
    protected function grandMethod() {}
    private $grandPriv;
}
class Base extends Grand implements \Countable {
    protected static $cache;
    private const SECRET = 1;
    public function count(): int { return 0; }
}
class Parser extends Base {
    use Greets;
    /** @var Logger */
    private $logger;
    private ?Logger $typed;
    private static $instances;
    const VERSION = 2;
    public function __construct(private TokenStream $promoted) {}
    public function parse(TokenStream $stream, ?Logger $log = null) {
        try {} catch (\Exception $e) {}
        CARET
    }
}
)";

TEST_F(CompletionTest, NamespacedCodeListsTheClassItNames)
{
    struct Row {
        const char *Line;
        QStringList Present, Absent;
    };
    // The rows find classes through parameter types, a @var comment, a nullable typed property, a
    // promoted constructor parameter and a catch variable. self:: keeps the parent's private
    // constant out, and parent:: reaches Base and Grand but not Parser's own members.
    const Row rows[] = {
        {"$stream->|", {"next"}, {"log", "count"}},
        {"$log->|", {"log"}, {"next", "DEBUG", "level"}},
        {"$e->getM|", {"getMessage"}, {"next"}},
        {"$this->logger->|", {"log"}, {"next"}},
        {"$this->typed->|", {"log"}, {"next"}},
        {"$this->promoted->|", {"next"}, {"log"}},
        {"$this->|", {"logger", "greet", "count", "grandProt", "grandMethod"}, {"VERSION", "instances", "grandPriv", "next"}},
        {"self::|", {"VERSION", "instances", "cache", "parse"}, {"SECRET", "logger", "create"}},
        {"static::|", {"VERSION", "instances", "greet"}, {"SECRET", "logger"}},
        {"parent::|", {"count", "cache", "grandMethod"}, {"VERSION", "instances", "SECRET", "grandPriv"}},
        {"Logger::|", {"DEBUG", "level", "create"}, {"log"}},
        {"\\App\\Logger::|", {"DEBUG", "level", "create"}, {"log"}},
        {"\\PDO::FETCH_A|", {"FETCH_ASSOC"}, {}},
    };
    // The catalogue supplies built-in classes such as Exception and PDO, which the $e and \PDO
    // rows need.
    Manager->CatalogueFile = QStringLiteral(KX_SOURCE_DIR "/data/php-catalogue.xml");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Line);
        const QString text = QString::fromUtf8(NamespacedFixture).replace(QLatin1String("CARET"), QLatin1String(row.Line));
        Open(text);
        ASSERT_TRUE(Complete());
        const QStringList names = Names();
        for (const QString &name : row.Present)
            EXPECT_TRUE(names.contains(name)) << name.toStdString() << " in " << names.join(u' ').toStdString();
        for (const QString &name : row.Absent)
            EXPECT_FALSE(names.contains(name)) << name.toStdString();
        Popup.CloseList();
        Manager->RemoveEditor(&Editor);
        Manager->RemoveFile(Path);
    }
}

TEST_F(CompletionTest, AStaticFieldIsWrittenWithItsDollar)
{
    // Accepting a static field after "::" writes it with its dollar, though the list shows it
    // without one.
    Open(QString::fromUtf8(NamespacedFixture).replace(QLatin1String("CARET"), QLatin1String("Logger::lev|")));
    ASSERT_TRUE(Complete());
    ASSERT_EQ(Names(), QStringList{QStringLiteral("level")});
    ASSERT_TRUE(Popup.List.AcceptSelected());
    EXPECT_EQ(Editor.LineText(Editor.Caret().Line).trimmed(), QStringLiteral("Logger::$level"));
}

TEST_F(CompletionTest, AListThatFiltersToNothingIsNotShown)
{
    // No member of TokenStream starts with zzz, so the list filters to nothing.
    Open(QString::fromUtf8(NamespacedFixture).replace(QLatin1String("CARET"), QLatin1String("$stream->zzz|")));
    Complete();
    EXPECT_FALSE(Popup.Visible());
    // The file is back to parsed although the request ran.
    EXPECT_EQ(Manager->FileState(Path), cfsParsed);   // nothing stays locked
}

TEST_F(CompletionTest, VariablesAreProposedOncePerName)
{
    // Ten assignments to the same $count, one per line.
    QString text = QStringLiteral("<?php\n");
    for (int i = 0; i < 10; ++i)
        text += QStringLiteral("$count = %1;\n").arg(i);
    text += QStringLiteral("$co|");
    Open(text);
    ASSERT_TRUE(Complete());
    EXPECT_EQ(Names().count(QStringLiteral("count")), 1);
    Popup.CloseList();

    // With the duplicate-removal bit cleared from the defaults, each of the ten assignments is
    // proposed.
    Manager->SetCompletionOptions(DefaultCompletionOptions & ~CompletionOptionBit(ccoPhpRemoveDuplicatedVariables));
    ASSERT_TRUE(Complete());
    EXPECT_EQ(Names().count(QStringLiteral("count")), 10);
}

TEST_F(CompletionTest, ATimerRequestThatFindsNothingShowsNoList)
{
    Open(QStringLiteral("<?php\n$alpha = 1;\nzq|"));
    // A timer request that matches nothing shows no list, so Complete returns false.
    EXPECT_FALSE(Complete(CompletionTriggerTimer));
    EXPECT_FALSE(Popup.Visible());
    EXPECT_EQ(Manager->FileState(Path), cfsParsed);
    // Nor does the shortcut: a window without rows is never shown.
    Complete(CompletionTriggerShortcut);
    EXPECT_FALSE(Popup.Visible());
}

TEST_F(CompletionTest, TypingADollarOpensTheListAndALetterFiltersIt)
{
    Open(QStringLiteral("<?php\n$alpha = 1; $beta = 2;\n|"));
    // The hooks route the editor's typing into the completion, so typing "$" opens the list by
    // itself.
    Editor.SetHooks(Completion.get());
    Editor.Type(QStringLiteral("$"));
    ASSERT_TRUE(PollUntil([&] { return Popup.Visible(); }));
    EXPECT_TRUE(Names().contains(QStringLiteral("alpha")));
    // The letter b leaves only beta; Return accepts it into the caret's line, the third of the
    // document.
    Popup.List.Char(u'b');
    EXPECT_EQ(Names(), QStringList{QStringLiteral("beta")});
    Popup.List.Key(Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(Editor.LineText(3), u"$beta");
}

TEST_F(CompletionTest, NoRecordStaysLockedWhenTheListCloses)
{
    // A second file is added so that its records are locked while the list shows them.
    const QString other = WriteFile(QStringLiteral("b.php"), "<?php function helper() {}\n");
    Manager->AddFile(other);
    Open(QString::fromUtf8(ClassFixture));
    // True only when both files are back to parsed, that is, no longer locked.
    auto allParsed = [&] {
        return Manager->FileState(Path) == cfsParsed && Manager->FileState(other) == cfsParsed;
    };

    ASSERT_TRUE(Complete());
    EXPECT_EQ(int(Manager->FileState(other)), int(cfsLocked));
    Popup.List.Key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(allParsed()) << "Escape";

    ASSERT_TRUE(Complete());
    Completion->FocusLost();
    EXPECT_FALSE(Popup.Visible());
    EXPECT_TRUE(allParsed()) << "focus lost";

    ASSERT_TRUE(Complete());
    Popup.List.Key(Qt::Key_Down, Qt::NoModifier);
    Popup.List.Key(Qt::Key_Return, Qt::NoModifier);
    EXPECT_FALSE(Popup.Visible());
    EXPECT_TRUE(PollUntil(allParsed)) << "accepted";

    // An edit while the list is open parses the file again once it closes.
    ASSERT_TRUE(Complete());
    // With the list open, the edit and the timer step mark the locked file dirty instead of
    // parsing it; Escape then releases it for the new parse.
    Manager->EditorChanged(&Editor);
    Manager->FileChangeTimerStep();
    EXPECT_EQ(Manager->FileState(Path), cfsLockedDirty);
    Popup.List.Key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(PollUntil(allParsed)) << "edited meanwhile";

    ASSERT_TRUE(Complete());
    // Removing the document while the list shows closes the list, unlocks the other file and
    // leaves Completion->Php empty.
    Manager->RemoveEditor(&Editor);
    Manager->RemoveFile(Path);
    EXPECT_FALSE(Popup.Visible());
    EXPECT_EQ(int(Manager->FileState(other)), int(cfsParsed)) << "document closed";
    EXPECT_EQ(Completion->Php.Count(), 0);
}

TEST_F(CompletionTest, ParameterHintOfTheCallAtTheCaret)
{
    Manager->CatalogueFile = QStringLiteral(KX_SOURCE_DIR "/data/php-catalogue.xml");
    Open(QStringLiteral("<?php\nfunction mine($a, $b = \"x\") {}\n$s = str_replace($a, |"));
    TCodeParamHint hint;
    // Request fills the hint for the call around the caret. str_replace comes from the catalogue,
    // and index 1 means the second argument, the caret being after one comma.
    ASSERT_TRUE(Completion->Hints.Request(&Editor, hint));
    ASSERT_FALSE(hint.Lines.isEmpty());
    EXPECT_EQ(hint.Lines[0].Name, u"str_replace");
    EXPECT_EQ(hint.CurrentIndex, 1);
    EXPECT_EQ(hint.CallPosition, (TCodePosition{18, 3}));
    // The rich text shows the current parameter in bold.
    EXPECT_TRUE(hint.RichText().contains(QStringLiteral("<b>array|string $replace</b>")));

    struct Row {
        const char *Text;
        const char *Name;   // empty: no hint
        int Index;
    };
    const Row rows[] = {
        {"<?php\nfunction mine($a, $b = \"x\") {}\nmine(1, |", "mine", 1},
        {"<?php\nfunction mine($a, $b = \"x\") {}\nmine(1, 2, |", "", 0},      // past its parameters
        {"<?php\nfunction mine($a, $b = \"x\") {}\nmine(f(1)|", "mine", 0},  // the inner call is closed
        {"<?php\nfunction mine($a, $b = \"x\") {}\nfunction other(|", "", 0}, // a declaration
        {"<?php\nfunction mine($a, $b = \"x\") {}\n$o->mine(|", "", 0},      // methods only after an arrow
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Text);
        Editor.SetText(QString::fromUtf8(row.Text), true);
        const bool shown = Completion->Hints.Request(&Editor, hint);
        // An empty name in a row means no hint is expected.
        EXPECT_EQ(shown, *row.Name != 0);
        if (shown) {
            EXPECT_EQ(hint.Lines[0].Name.toStdString(), std::string(row.Name));
            EXPECT_EQ(hint.CurrentIndex, row.Index);
        }
    }
    Editor.SetText(QStringLiteral("<?php\nfunction mine($a, $b = \"x\") {}\nmine(|"), true);
    ASSERT_TRUE(Completion->Hints.Request(&Editor, hint));
    // The optional parameter is listed in brackets with its default, where the double-quoted "x"
    // appears as ''x''.
    EXPECT_EQ(hint.Lines[0].Params, (QStringList{QStringLiteral("a"), QStringLiteral("[b=''x'']")}));
}

TEST_F(CompletionTest, HintCandidatesFollowTheModel)
{
    Open(QStringLiteral("<?php\nfunction mine($a) {}\nmine(|"));
    TCodeParamHint hint;
    ASSERT_TRUE(Completion->Hints.Request(&Editor, hint));
    EXPECT_EQ(hint.Lines[0].Params, QStringList{QStringLiteral("a")});
    // The file is parsed again with another signature: the cached
    // candidates of the old declarations must not be used.
    Editor.SetText(QStringLiteral("<?php\nfunction mine($x, $y) {}\nmine(|"), true);
    // The edit and the timer step queue a new parse, and WaitIdle waits for it; only then may the
    // second request run, against the new declarations.
    Manager->EditorChanged(&Editor);
    Manager->FileChangeTimerStep();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Completion->Hints.Request(&Editor, hint));
    EXPECT_EQ(hint.Lines[0].Params, (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

} // namespace
} // namespace kxtest
