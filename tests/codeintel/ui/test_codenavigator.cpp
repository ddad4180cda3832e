// Declaration navigation and phpDoc blocks on real document editors, with
// golden files: NAME.php (the caret at "@@") beside NAME.expected; a
// mismatch writes NAME.new.

#include "common/qtapplication.h"

#include "codeintel/codemanager.h"
#include "codeintel/codenavigator.h"
#include "codeintel/ui/editmemocodeeditor.h"
#include "documents/editmemo.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Held in a namespace-scope constant, so the application is set up during static initialisation,
// before any test builds an editor.
const auto *const kApp = kxtest::AddQtApplication();

// Reads the whole file as UTF-8. A file that cannot be opened reads as empty text, so a missing
// golden file fails as a mismatch.
QString ReadText(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

class NavigatorTest : public ::testing::Test {
protected:
    // Commands wait for the first parse of a document just opened; a loaded
    // machine may need more than the program's two seconds for it.
    NavigatorTest() { Navigator.WaitTimeoutMs = 20000; }

    // An open document holding the text; "@@" marks the caret.
    TEditMemo *Open(QString text, const QString &name = QStringLiteral("Untitled 1"))
    {
        auto memo = std::make_unique<TEditMemo>();
        const qsizetype marker = text.indexOf(QStringLiteral("@@"));
        TCodePosition caret{1, 1};
        if (marker >= 0) {
            const QString before = text.left(marker);
            caret.Line = int(before.count(u'\n')) + 1;
            caret.Column = int(marker - (before.lastIndexOf(u'\n') + 1)) + 1;
            // Removing the two marker characters leaves the text the golden files expect; the
            // caret was computed against that same prefix.
            text.remove(marker, 2);
        }
        memo->loadDocumentText(text, lbfUnix);
        // setCaretXY takes the column first, then the line.
        memo->setCaretXY({caret.Column, caret.Line});
        // The file is registered, bound to the editor and made active, in that order, so navigator
        // commands can resolve the editor to a parsed file.
        Manager.AddFile(name);
        Manager.SetFileEditor(name, Editor(memo.get()));
        Manager.SetActiveEditor(Editor(memo.get()));
        // The fixture keeps ownership, so the returned raw pointer stays valid until the fixture
        // is destroyed.
        Memos.push_back(std::move(memo));
        return Memos.back().get();
    }
    static TCodeEditor *Editor(TEditMemo *memo) { return TEditMemoCodeEditor::Of(memo); }

    TWebLexCodeManager Manager;
    // The reference is taken from Manager, which is declared on the line above and so is
    // constructed first.
    TCodeNavigator &Navigator = Manager.Navigator();
    std::vector<std::unique_ptr<TEditMemo>> Memos;
};

// The name is both the basename of the .php/.expected pair and the suffix of the generated test
// name.
struct GoldenCase {
    const char *name;
    std::function<bool(TCodeNavigator &, TCodeEditor *)> run;
};

// Fixed class-doc fields keep the "class" golden output reproducible.
const TCodeClassDocFields Fields{QStringLiteral("Site"), QStringLiteral("Ann"), QStringLiteral("2026"),
                                 QStringLiteral("$Id$"), QStringLiteral("public")};

// Each run returns the navigator's success flag. "function", "method" and "typed" make the same
// call and differ only in their input files.
const GoldenCase goldenCases[] = {
    {"function", [](TCodeNavigator &n, TCodeEditor *e) { return n.AddFunctionDoc(e, false, false, "  "); }},
    {"method", [](TCodeNavigator &n, TCodeEditor *e) { return n.AddFunctionDoc(e, false, false, "  "); }},
    {"class", [](TCodeNavigator &n, TCodeEditor *e) { return n.AddClassDoc(e, false, "  ", Fields); }},
    {"allfunctions", [](TCodeNavigator &n, TCodeEditor *e) { return n.AddAllFunctionsDoc(e, false, false, "  "); }},
    {"typed", [](TCodeNavigator &n, TCodeEditor *e) { return n.AddFunctionDoc(e, false, false, "  "); }},
};

class PhpDocGolden : public NavigatorTest, public ::testing::WithParamInterface<GoldenCase> {};

} // namespace

TEST_P(PhpDocGolden, BlockIsOneUndoStep)
{
    const QString base = QStringLiteral(KX_SOURCE_DIR "/tests/codeintel/phpdoc/") + QString::fromUtf8(GetParam().name);
    QString input = ReadText(base + QStringLiteral(".php"));
    TEditMemo *memo = Open(input);
    const QString original = memo->documentText();
    ASSERT_TRUE(GetParam().run(Navigator, Editor(memo)));
    const QString result = memo->documentText();
    const QString expected = ReadText(base + QStringLiteral(".expected"));
    // On a mismatch the actual output is written beside the golden file as .new, so it can be
    // inspected or copied over the .expected file.
    if (result != expected) {
        QFile out(base + QStringLiteral(".new"));
        out.open(QIODevice::WriteOnly);
        out.write(result.toUtf8());
    }
    // The texts are converted to std::string so gtest can print both sides on failure.
    EXPECT_EQ(result.toStdString(), expected.toStdString());
    // A single undo must restore the original text, which proves the whole insertion was one undo
    // step.
    memo->undo();
    EXPECT_EQ(memo->documentText(), original);
}

INSTANTIATE_TEST_SUITE_P(Navigator, PhpDocGolden, ::testing::ValuesIn(goldenCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PhpDocTypes, GuessedFromTheDefault)
{
    TCodeItemManager items;
    const struct {
        const char *value;   // nullptr: no default
        const char *type;
    } rows[] = {{"-1", "integer"}, {"+2", "integer"}, {".5", "integer"}, {"7", "integer"}, {"'x'", "string"},
                {"\"y\"", "string"}, {"FALSE", "bool"}, {" true ", "bool"}, {"null", "mixed"}, {"array()", "mixed"},
                {nullptr, "mixed"}};
    for (const auto &row : rows) {
        // A fresh parameter is built for each row, with a default-value item only when the row has
        // one; the null row covers the no-default case.
        TCodeItem *p = items.NewItem(std::string_view("p"), cikParameter);
        if (row.value)
            p->DefaultValue = items.NewItem(std::string_view(row.value), cikDefaultValue);
        EXPECT_EQ(GuessParameterType(*p), QString::fromUtf8(row.type)) << (row.value ? row.value : "(none)");
        items.FreeItem(p);
    }
}

TEST_F(NavigatorTest, NextAndPreviousDeclaration)
{
    TEditMemo *memo = Open(QStringLiteral("<?php\n@@$v = 1;\nfunction one() {}\nclass Two {\n  const K = 1;\n}\n"
                                          "include 'x.php';\n"));
    TCodeEditor *editor = Editor(memo);
    const TCodeItemKindSet kinds = 0x2E2;   // no variables
    ASSERT_TRUE(Navigator.NextDeclaration(editor, kinds));
    EXPECT_EQ(memo->caretXY(), (TBufferCoord{10, 3}));
    // On a name: the next one.
    ASSERT_TRUE(Navigator.NextDeclaration(editor, kinds));
    // "class Two" puts 'T' at column 7; next comes "  const K", where 'K' is column 9.
    EXPECT_EQ(memo->caretXY(), (TBufferCoord{7, 4}));
    ASSERT_TRUE(Navigator.NextDeclaration(editor, kinds));
    EXPECT_EQ(memo->caretXY(), (TBufferCoord{9, 5}));
    ASSERT_TRUE(Navigator.NextDeclaration(editor, kinds));
    // Only the line is checked for the include statement.
    EXPECT_EQ(memo->caretXY().line, 7);
    // The last one: nothing happens.
    const TBufferCoord last = memo->caretXY();
    EXPECT_FALSE(Navigator.NextDeclaration(editor, kinds));
    EXPECT_EQ(memo->caretXY(), last);
    ASSERT_TRUE(Navigator.PreviousDeclaration(editor, kinds));
    EXPECT_EQ(memo->caretXY(), (TBufferCoord{9, 5}));
    memo->setCaretXY({1, 1});
    EXPECT_FALSE(Navigator.PreviousDeclaration(editor, kinds));
}

TEST_F(NavigatorTest, CheckOnlyAnswersFromTheCurrentModelWithoutWaiting)
{
    TEditMemo *memo = Open(QStringLiteral("<?php\nfunction f() {\n  @@return 1;\n}\n$after = 1;\n"));
    TCodeEditor *editor = Editor(memo);
    // Waiting for the first parse makes the check-only calls below read a complete model.
    ASSERT_TRUE(Manager.WaitForFile(Manager.FileOfEditor(editor), 20000));
    EXPECT_TRUE(Navigator.AddFunctionDoc(editor, true, false, "  "));
    EXPECT_TRUE(Navigator.AddAllFunctionsDoc(editor, true, false, "  "));
    EXPECT_FALSE(Navigator.AddAllClassesDoc(editor, true, "  ", {}));
    memo->setCaretXY({2, 4});   // after the closing brace
    EXPECT_FALSE(Navigator.AddFunctionDoc(editor, true, false, "  "));

    // The parser is busy: a check answers at once, a command gives up later.
    std::lock_guard parse(Manager.ParseLock());
    memo->setCaretXY({3, 3});
    memo->insertText(QStringLiteral(" "));
    // The editor change and one timer step mark the file as needing a new parse, as live typing
    // would.
    Manager.EditorChanged(editor);
    Manager.FileChangeTimerStep();
    // A wait would last the whole time-out; the check must come back long
    // before it (with room for a loaded machine).
    Navigator.WaitTimeoutMs = 30000;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(Navigator.AddFunctionDoc(editor, true, false, "  "));
    EXPECT_LT(clock.elapsed(), 5000);
    Navigator.WaitTimeoutMs = 300;
    EXPECT_FALSE(Navigator.AddFunctionDoc(editor, false, false, "  "));
    EXPECT_FALSE(memo->text().contains(QStringLiteral("/**")));
}

TEST_F(NavigatorTest, AllFilesGetTheirBlocksEachAsOneUndoStep)
{
    std::vector<TEditMemo *> memos;
    for (int i = 0; i < 3; ++i)
        memos.push_back(Open(QStringLiteral("<?php\nfunction f%1() {}\nfunction g%1() {}\n").arg(i),
                             QStringLiteral("Untitled %1").arg(i)));
    for (TEditMemo *memo : memos)
        ASSERT_TRUE(Navigator.AddAllFunctionsDoc(Editor(memo), false, true, "  "));
    for (int i = 0; i < 3; ++i) {
        // Two blocks match the two functions in each document; neither function takes parameters,
        // so no @param line appears.
        EXPECT_EQ(memos[size_t(i)]->text().count(QStringLiteral(" * @return\r\n")), 2);
        EXPECT_FALSE(memos[size_t(i)]->text().contains(QStringLiteral("@param")));
    }
    // Undo in the middle document removes both of its blocks in one step and leaves the first
    // document's blocks in place.
    memos[1]->undo();
    EXPECT_FALSE(memos[1]->text().contains(QStringLiteral("/**")));
    EXPECT_TRUE(memos[0]->text().contains(QStringLiteral("/**")));
}
