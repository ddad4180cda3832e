// The declaration parser: golden dumps of the fixtures in parser/ (a
// fixture whose first line holds "caret: LINE:COL" is parsed for
// completion there), the edge cases the golden files do not show, and
// bad input.

#include "codeintel/parseDump.h"

#include "codeintel/codemodel.h"
#include "codeintel/codeparser.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The path is fixed when the test is built, so fixtures are read in place from the source tree.
const QString FixtureDir = QStringLiteral(KX_SOURCE_DIR "/tests/codeintel/parser");

// Parses one text into a private manager, file and scope, and keeps the dump. Manager is declared
// first, so it is built before and destroyed after the members that allocate from it.
struct TParsed {
    TCodeItemManager Manager;
    TCodeFileContainer File{Manager};
    TCodeCompletionScope Scope{Manager};
    TCodeParser Parser{Manager};
    std::string Dump;

    explicit TParsed(const QByteArray &text, int caretLine = 0, int caretColumn = 0)
    {
        const TCodeSource source = TCodeSource::FromUtf8(text);
        // A positive caret line chooses completion parsing. Note the argument order: column before
        // line.
        if (caretLine > 0)
            Parser.ParseForCompletion(source.Lines, File, Scope, caretColumn, caretLine);
        else
            Parser.Parse(source.Lines, File);
        Dump = codeintel::dump::Declarations("x", File);
        // The scope is dumped only for completion parses, so plain fixtures' golden files hold
        // declarations alone.
        if (caretLine > 0)
            Dump += codeintel::dump::Scope(Scope);
    }
    ~TParsed()
    {
        // Resetting the scope and clearing the file here returns every item before the Manager
        // member is destroyed.
        Scope.Reset();
        File.Clear();
    }
};

TEST(CodeParserGolden, FixturesMatchTheirDumps)
{
    const QStringList fixtures = QDir(FixtureDir).entryList({"*.php"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(fixtures.isEmpty());
    static const QRegularExpression caretRe(QStringLiteral("caret: (\\d+):(\\d+)"));
    for (const QString &name : fixtures) {
        SCOPED_TRACE(name.toStdString());
        QFile in(FixtureDir + '/' + name);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray text = in.readAll();
        const QRegularExpressionMatch m = caretRe.match(QString::fromUtf8(text.left(text.indexOf('\n'))));
        const TParsed parsed(text, m.hasMatch() ? m.captured(1).toInt() : 0, m.hasMatch() ? m.captured(2).toInt() : 0);
        const QString goldenPath = FixtureDir + '/' + QFileInfo(name).completeBaseName() + ".dump";
        QFile golden(goldenPath);
        // A missing golden file reads as empty, so a new fixture fails and leaves a .new dump to
        // inspect and rename.
        const QByteArray expected = golden.open(QIODevice::ReadOnly) ? golden.readAll() : QByteArray();
        const QByteArray actual = QByteArray::fromStdString(parsed.Dump);
        QFile stale(goldenPath + ".new");
        // On a mismatch the actual dump is written beside the golden as .new. On a match, any .new
        // left by an earlier run is removed.
        if (actual != expected) {
            if (stale.open(QIODevice::WriteOnly))
                stale.write(actual);
            ADD_FAILURE() << "dump differs; see " << goldenPath.toStdString() << ".new\n" << parsed.Dump;
        } else if (stale.exists()) {
            stale.remove();
        }
    }
}

} // namespace

namespace {

// Counts the head plus every item chained through Next; a null head gives 0.
int ChainLength(const TCodeItem *head)
{
    int n = 0;
    for (; head; head = head->Next)
        ++n;
    return n;
}

TEST(CodeParser, EveryUseOfAGlobalVariableHangsOnOneEntry)
{
    // $a is assigned twice and incremented inside the if, three uses in all. Each use becomes an
    // item chained on the one "a" entry.
    TParsed p("<?php\n$a = 1;\n$a = 2;\nif (1) { $a++; }\n$b = 3;\n");
    ASSERT_EQ(p.File.Variables.Count(), 2);
    const TCodeFindResult a = p.File.Variables.FindName("a");
    ASSERT_TRUE(a.Found);
    EXPECT_EQ(ChainLength(p.File.Variables[a.Index]), 3);
    EXPECT_EQ(p.File.Variables[a.Index]->Last->Line, 4);
}

TEST(CodeParser, NewExpressionsShareOneTypeName)
{
    // "new Foo()" and "new FOO" name the same class ignoring case, so they share the "FOO" type
    // name, whose RefCount is 2 until Clear releases both.
    TParsed p("<?php\n$b = new Foo();\n$c = new FOO;\n");
    ASSERT_EQ(p.Manager.TypeNames().Count(), 1);
    EXPECT_EQ(p.Manager.TypeNames()[0]->NameView(), "FOO");
    EXPECT_EQ(p.Manager.TypeNames()[0]->RefCount, 2);
    p.File.Clear();
    EXPECT_EQ(p.Manager.TypeNames().Count(), 0);
}

TEST(CodeParser, DocCommentKeepsItsLinesWithoutStars)
{
    // The leading stars and the opening and closing markers are dropped. Lines are joined with CR
    // LF, and the empty middle line stays as an empty line.
    TParsed p("<?php\n/**\n * First line.\n *\n * @param int $a the a\n */\nfunction f($a) {}\n");
    ASSERT_EQ(p.File.Functions.Count(), 1);
    const TCodeItem *doc = p.File.Functions[0]->DocComment;
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->NameView(), "First line.\r\n\r\n@param int $a the a");
}

TEST(CodeParser, NonAsciiNamesAreUtf8)
{
    // Names that contain bytes of 0x80 and above come back as the same UTF-8 bytes as in the
    // source.
    TParsed p(QByteArray("<?php\nfunction gr\xc3\xbc\xc3\x9f" "e() {}\n$\xe6\x97\xa5 = 1;\n"));
    ASSERT_EQ(p.File.Functions.Count(), 1);
    EXPECT_EQ(p.File.Functions[0]->NameView(), "gr\xc3\xbc\xc3\x9f" "e");
    ASSERT_EQ(p.File.Variables.Count(), 1);
    EXPECT_EQ(p.File.Variables[0]->NameView(), "\xe6\x97\xa5");
}

// The fixture with every LF replaced by CR LF, and then by a lone CR, must dump identically, so
// line numbers and columns do not depend on line endings.
TEST(CodeParser, CrLfAndCrLineEndsGiveTheSameDump)
{
    QFile in(FixtureDir + "/classes.php");
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray lf = in.readAll();
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QByteArray cr = lf;
    cr.replace('\n', '\r');
    const std::string expected = TParsed(lf).Dump;
    EXPECT_EQ(TParsed(crlf).Dump, expected);
    EXPECT_EQ(TParsed(cr).Dump, expected);
}

TEST(CodeParser, ClearingAfterParsesFreesEveryItem)
{
    TCodeItemManager manager;
    {
        TCodeParser parser(manager);
        TCodeFileContainer file(manager);
        TCodeCompletionScope scope(manager);
        const QStringList fixtures = QDir(FixtureDir).entryList({"*.php"}, QDir::Files);
        for (const QString &name : fixtures) {
            QFile in(FixtureDir + '/' + name);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            const TCodeSource source = TCodeSource::FromUtf8(in.readAll());
            parser.Parse(source.Lines, file);
            EXPECT_GT(manager.ItemCount(), 0) << name.toStdString();
            parser.ParseForCompletion(source.Lines, file, scope, 3, 4);
        }
        scope.Reset();
        file.Clear();
        EXPECT_EQ(manager.ItemCount(), 0);
    }
    EXPECT_EQ(manager.ItemCount(), 0);
}

TEST(CodeParser, ReparsingReplacesTheDeclarations)
{
    TCodeItemManager manager;
    TCodeParser parser(manager);
    TCodeFileContainer file(manager);
    const TCodeSource first = TCodeSource::FromUtf8("<?php class A {} function f() {}");
    const TCodeSource second = TCodeSource::FromUtf8("<?php class B {}");
    // Parsing into the same file again replaces its declarations: f is gone, and class A has left
    // the manager's class list.
    parser.Parse(first.Lines, file);
    parser.Parse(second.Lines, file);
    EXPECT_EQ(file.Functions.Count(), 0);
    ASSERT_EQ(manager.Classes().Count(), 1);
    EXPECT_EQ(manager.Classes()[0]->NameView(), "B");
    file.Clear();
}

// Bad input ends the parse with what was recorded; nothing crashes or hangs.
struct TBadInput {
    // Label shown through SCOPED_TRACE when a case fails.
    const char *Name;
    QByteArray Text;
    const char *KeptFunction;   // recorded before the trouble, or nullptr
};

QByteArray Repeated(const QByteArray &unit, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Only the low 8 bits of each draw are used; the seed fixes the bytes across runs.
QByteArray RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray out;
    for (size_t i = 0; i < size; ++i)
        out += char(random() & 0xFF);
    return out;
}

TEST(CodeParser, BadInputKeepsWhatWasParsed)
{
    // The NUL case passes an explicit length of 35 so the embedded zero bytes stay in the text
    // instead of ending it.
    const TBadInput cases[] = {
        {"unterminated string", "<?php function kept() {} $a = 'never closed;\nfunction lost() {}", "kept"},
        {"unterminated doc comment", "<?php function kept() {} /** no end\n * more", "kept"},
        {"unterminated heredoc", "<?php function kept() {} $a = <<<EOT\ntext\n", "kept"},
        {"unterminated parameter list", "<?php function kept() {} function f($a = array(1,", "kept"},
        {"unterminated include", "<?php function kept() {} include ( $a . ", "kept"},
        {"class header cut", "<?php function kept() {} abstract final class", "kept"},
        {"only closing braces", "<?php function kept() {} }}}}}}}}", "kept"},
        {"deep nesting", "<?php function kept() {} " + Repeated("{", 50000), "kept"},
        {"php 8 syntax",
         "<?php namespace A\\B; use C\\D; enum E: int { case X = 1; }\n#[Attr]\nfunction kept(int ...$a): static "
         "{ return fn($x) => $x?->y ?? $x <=> 1 ** 2; }\nmatch(1) { 1 => 2 };",
         "kept"},
        {"300 KB of functions", "<?php\n" + Repeated("function kept($a = 1) { $x = new Foo(); }\n", 7500), "kept"},
        {"300 KB one line", "<?php function kept() {} $s = '" + Repeated("x", 300000) + "';", "kept"},
        {"random bytes", RandomBytes(300000, 1), nullptr},
        {"random bytes in php", "<?php function kept() {} " + RandomBytes(100000, 2), "kept"},
        {"nul bytes", QByteArray("<?php function kept() {}\0\0 $a\0 = 1;", 35), "kept"},
    };
    for (const TBadInput &c : cases) {
        SCOPED_TRACE(c.Name);
        TParsed p(c.Text);
        if (c.KeptFunction)
            EXPECT_TRUE(p.File.Functions.FindName(c.KeptFunction).Found);
        TParsed atCaret(c.Text, 1, 20);
        EXPECT_NE(atCaret.Scope.Container, nullptr);
    }
}

// The states in which completion is asked: what follows an unfinished
// expression keeps its place (the second class keeps its method).
TEST(CodeParser, UnfinishedExpressionKeepsTheDeclarationsAfterIt)
{
    // Each statement is left unfinished inside A::f, just as it would be while the user is still
    // typing it.
    const char *const unfinished[] = {
        "$this->", "$x->", "$this->a->", "Foo::", "self::", "new ", "new", "foo(", "$x = new ", "$this->f = new ",
        "instanceof ", "$a = [", "\\", "Foo\\",
    };
    for (const char *statement : unfinished) {
        SCOPED_TRACE(statement);
        // The unfinished statement is followed by " } }", so the parser must still find the end of
        // class A.
        const QByteArray text = QByteArray("<?php\nclass A { function f() { ") + statement
                                + " } }\nclass B { function g() {} }\nfunction h() {}\n";
        TParsed p(text);
        EXPECT_TRUE(p.File.Classes.FindName("B").Found) << p.Dump;
        // g is a method of B and belongs in B's members; finding it among the file's functions
        // would mean B's body was read at file level.
        EXPECT_FALSE(p.File.Functions.FindName("g").Found) << p.Dump;
        EXPECT_TRUE(p.File.Functions.FindName("h").Found) << p.Dump;
    }
}

} // namespace

// The line-at-a-time walk gives the lines of the whole-text decoding, breaks,
// marks and broken sequences included, and stops when told to.
TEST(CodeSource, LineWalkGivesTheLinesOfTheWholeText)
{
    // The mark sequence, CR, LF and broken multi-byte sequences each take a case both at a line
    // start and at the end of the text.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"one line", "<?php echo 1;"},
        {"LF, final break", "a\nb\n"},
        {"CR LF and empty lines", "a\r\n\r\nb\r\n"},
        {"lone CR", "a\rb\r\rc"},
        {"LF CR", "a\n\rb"},
        {"mark at the start", "\xEF\xBB\xBF<?php\n$x;"},
        {"mark on a later line", "a\n\xEF\xBB\xBF" "b"},
        {"only a mark and a break", "\xEF\xBB\xBF\n"},
        {"multi-byte text", "\xC3\xA9t\xC3\xA9\n\xE2\x82\xAC\r\n\xF0\x9F\x98\x80"},
        {"broken sequence before a break", "a\xE2\x82\nb\xC3\r\nc"},
        {"broken sequence at the end", "a\nb\xE2\x82"},
        {"stray continuation bytes", "\x80\x80x\n\xBF"},
        {"NUL inside", QByteArray("a\0b\nc", 5)},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        const TCodeSource whole = TCodeSource::FromUtf8(text);
        std::vector<std::u16string> walked;
        // The callback returns true to go on to the next line.
        ForEachUtf16Line(text, [&](std::u16string_view line) {
            walked.emplace_back(line);
            return true;
        });
        // The walk and FromUtf8 must agree on the number of lines, including the empty line after
        // a final break.
        ASSERT_EQ(walked.size(), whole.Lines.size());
        for (size_t i = 0; i < walked.size(); ++i)
            EXPECT_EQ(walked[i], whole.Lines[i]) << "line " << i + 1;
    }
    int seen = 0;
    // The callback returns false once seen reaches 2, so the walk stops after the second of three
    // lines.
    ForEachUtf16Line("a\nb\nc\n", [&](std::u16string_view) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
}
