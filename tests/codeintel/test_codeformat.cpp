// The PHP beautifier: golden files for its layout rules, the token check
// that refuses anything but layout changes, failures, caret and progress.

#include "codeintel/codeformat.h"
#include "codeintel/codeformattokens.h"
#include "lexer/webLexEngine.h"
#include "lexer/webLexHighlighter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <string>
#include <vector>

namespace {

using namespace kx::lexer;

QString ReadText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

std::u16string U16(const QString &s) { return s.toStdU16String(); }
QString FromU16(const std::u16string &s) { return QString::fromStdU16String(s); }

// Options from a case's ".args" file: "settings" starts from the settings'
// defaults; "Name=Value" sets an option.
TCodeFormatOptions OptionsFromArgs(const QString &args)
{
    TCodeFormatOptions options;
    for (const QString &raw : args.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (line == QLatin1String("settings")) {
            options = TCodeBeautifierData::DefaultOptions();
            continue;
        }
        const QString name = line.section(u'=', 0, 0);
        const int value = line.section(u'=', 1).toInt();
        bool known = false;
        for (const TCodeBeautifierSetting &s : TCodeBeautifierData::Settings()) {
            if (name != QLatin1String(s.Option))
                continue;
            known = true;
            if (s.Type == TCodeBeautifierSetting::Check)
                options.*s.Flag = value != 0;
            else
                options.*s.Value = value;
        }
        EXPECT_TRUE(known) << "unknown option " << name.toStdString();
    }
    return options;
}

TCodeFormatResult FormatText(TWebLexCodeFormat &formatter, const QString &text)
{
    const std::u16string source = U16(text);
    return formatter.Format(TWebLexCodeFormat::SplitLines(source));
}

QString Unix(QString s) { return s.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

// Each tests/codeintel/format/NAME.php is formatted (options from
// NAME.php.args) and compared with NAME.php.expected; a difference is
// written to NAME.php.new for review. The expected text must also come back
// unchanged when formatted again.
TEST(CodeFormatGolden, FilesMatch)
{
    const QDir dir(QStringLiteral(KX_SOURCE_DIR "/tests/codeintel/format"));
    const QStringList cases = dir.entryList({QStringLiteral("*.php")}, QDir::Files, QDir::Name);
    ASSERT_GE(cases.size(), 20);
    for (const QString &name : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        TWebLexCodeFormat formatter;
        formatter.Options = OptionsFromArgs(ReadText(path + QStringLiteral(".args")));
        const TCodeFormatResult result = FormatText(formatter, ReadText(path));
        ASSERT_TRUE(result.Ok) << result.Error.toStdString();
        const QString actual = Unix(FromU16(result.Text));
        const QString expected = ReadText(path + QStringLiteral(".expected"));
        if (actual != expected) {
            QFile out(path + QStringLiteral(".new"));
            if (out.open(QIODevice::WriteOnly))
                out.write(actual.toUtf8());
        }
        EXPECT_EQ(actual.toStdString(), expected.toStdString());

        // Removed comments leave line breaks that a second run has no reason for.
        if (ReadText(path + QStringLiteral(".args")).contains(QLatin1String("Remove")))
            continue;
        const TCodeFormatResult again = FormatText(formatter, expected);
        EXPECT_TRUE(again.Ok) << again.Error.toStdString();
        EXPECT_EQ(Unix(FromU16(again.Text)).toStdString(), expected.toStdString()) << "not stable";
    }
}

// ---------------------------------------------------------------------------
// The token check

class TokenCheck : public ::testing::Test {
protected:
    TWebLexEngine engine;
    TWebLexHtmlSyn html;
    TokenCheck()
    {
        engine.Options().SetPhpAspTags(true);
        html.SetEngine(&engine);
        html.OptionsBase().SetUseEngineOptions(true);
        html.UpdateOptions();
    }
    TSignificantTokens Read(const std::u16string &text)
    {
        TSignificantTokens tokens;
        const TCodeLines lines = TWebLexCodeFormat::SplitLines(text);
        TFormatTokenReader reader(html, lines, &tokens);
        if (reader.Start())
            while (reader.Next()) {
            }
        return tokens;
    }
    bool Same(const std::u16string &a, const std::u16string &b)
    {
        const TSignificantTokens x = Read(a);
        const TSignificantTokens y = Read(b);
        return TSignificantTokens::FirstDifference(x, y) < 0;
    }
};

// Layout may change: blanks, line breaks in code, comments, keyword case.
// Anything that reads as other tokens may not, nor may text outside PHP or
// inside strings, heredocs and data after __halt_compiler.
TEST_F(TokenCheck, TellsLayoutFromCode)
{
    struct Case {
        const char16_t *before;
        const char16_t *after;
        bool same;
    };
    const Case cases[] = {
        {u"<?php if($a){b();}", u"<?php\r\nif ($a)\r\n{\r\n    b();\r\n}\r\n", true},
        {u"<?php IF ($a) ECHO 1;", u"<?php if ($a) echo 1;", true},
        {u"<?php $a = 1; // note", u"<?php $a = 1;", true},
        {u"<?php /** doc */ f();", u"<?php /**\r\n * doc */ f();", true},
        {u"<?php echo INT;", u"<?php echo int;", false},            // a constant, not a keyword
        {u"<?php $x = - -$a;", u"<?php $x = --$a;", false},
        {u"<?php $x = $a . 5;", u"<?php $x = $a.5;", false},
        {u"<?php $x = 1 . 2;", u"<?php $x = 1.2;", false},
        {u"<?php $x = $a ?? $b;", u"<?php $x = $a ? ? $b;", false},
        {u"<?php $x = $a?->b;", u"<?php $x = $a? ->b;", false},
        {u"<?php $x = 2 ** 3;", u"<?php $x = 2 * * 3;", false},
        {u"<?php f(...$a);", u"<?php f(. . .$a);", false},
        {u"<?php $v ?\?= 1;", u"<?php $v ?? = 1;", false},
        {u"<?php $x = $a <=> $b;", u"<?php $x = $a <= > $b;", false},
        {u"<?php new \\Foo\\Bar;", u"<?php new \\Foo \\ Bar;", false},
        {u"<?php $n = 1_000;", u"<?php $n = 1 _000;", false},
        {u"<?php $s = \"a\r\nb\";", u"<?php $s = \"a\r\n    b\";", false},
        {u"<?php $s = \"a $b\";", u"<?php $s = \"a\r\n$b\";", false},
        {u"<p> x</p><?php a(); ?>", u"<p>x</p><?php a(); ?>", false},
        {u"<?php a(); ?>\r\n<p>", u"<?php a(); ?><p>", false},
        {u"<?php $t = <<<'N'\r\n  a  b\r\nN;\r\n", u"<?php $t = <<<'N'\r\na b\r\nN;\r\n", false},
        {u"<?php __halt_compiler();data", u"<?php __halt_compiler();\r\ndata", false},
        {u"<?php __halt_compiler(); a  b", u"<?php __halt_compiler(); a b", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.before).toStdString() + " / " + QString::fromUtf16(c.after).toStdString());
        EXPECT_EQ(Same(c.before, c.after), c.same);
    }
}

// The beautifier never joins what must stay apart nor splits what must stay
// together: these come back exactly.
TEST(CodeFormat, KeepsTokensThatTouchOrMustNotTouch)
{
    const char16_t *kept[] = {
        u"$x = - -$a;", u"$x = $a - -1;", u"$x = $a ?? $b;", u"$x = $o?->p;", u"$v ?\?= 1;", u"$x = 2 ** 3;",
        u"$x = $a <=> $b;", u"f(...$a);", u"$w = \\Foo\\Bar::baz();", u"$n = 1_000;", u"continue 2;",
    };
    TWebLexCodeFormat formatter;
    for (const char16_t *statement : kept) {
        const std::u16string text = u"<?php\r\n" + std::u16string(statement) + u"\r\n";
        SCOPED_TRACE(QString::fromStdU16String(text).toStdString());
        const TCodeFormatResult result = formatter.Format(TWebLexCodeFormat::SplitLines(text));
        EXPECT_TRUE(result.Ok);
        EXPECT_EQ(FromU16(result.Text).toStdString(), QString::fromStdU16String(text).toStdString());
    }
    // Without blanks around periods, a number still does not swallow one.
    formatter.Options.SpaceAroundPeriod = false;
    const TCodeFormatResult result = FormatText(formatter, QStringLiteral("<?php $a = $b . 5 . $c; $d = 1 . 2;"));
    EXPECT_EQ(FromU16(result.Text).toStdString(), "<?php $a = $b. 5 .$c;\r\n$d = 1 . 2;\r\n");
}

// ---------------------------------------------------------------------------
// Failures and the text outside PHP

TEST(CodeFormat, EndOfTextInsidePhp)
{
    TWebLexCodeFormat formatter;
    // PHP from the first character: formatted to the end.
    TCodeFormatResult result = FormatText(formatter, QStringLiteral("<?php\nif($a){b();"));
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(FromU16(result.Text).toStdString(), "<?php\r\nif ($a) {\r\n    b();\r\n");
    // A mixed file whose last block is open: unchanged, failed.
    const QString mixed = QStringLiteral("<p>x</p>\n<?php\nif($a){b();");
    result = FormatText(formatter, mixed);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Failure, TCodeFormatResult::UnclosedPhpBlock);
    EXPECT_EQ(FromU16(result.Text).toStdString(), "<p>x</p>\r\n<?php\r\nif($a){b();");
    // Also when the file starts with PHP but has text outside it.
    result = FormatText(formatter, QStringLiteral("<?php a(); ?>\n<p>x</p>\n<?php b();"));
    EXPECT_EQ(result.Failure, TCodeFormatResult::UnclosedPhpBlock);
    // An empty text gives an empty result.
    result = formatter.Format(TCodeLines{});
    EXPECT_TRUE(result.Ok);
    EXPECT_TRUE(result.Text.empty());
}

// Outside PHP every character stays, line breaks written as CR LF; a final
// line break stays too.
TEST(CodeFormat, CopiesTextOutsidePhp)
{
    const QString text = QStringLiteral("\t<p  class=\"a\" >  x </p>\n<?php  a( ) ; ?>\r\n  <b>\t</b>\n");
    TWebLexCodeFormat formatter;
    const TCodeFormatResult result = FormatText(formatter, text);
    ASSERT_TRUE(result.Ok);
    EXPECT_EQ(FromU16(result.Text).toStdString(), "\t<p  class=\"a\" >  x </p>\r\n<?php a(); ?>\r\n  <b>\t</b>\r\n");
}

TEST(CodeFormat, OptionsBelowMinusOneCountAsMinusOne)
{
    TWebLexCodeFormat formatter;
    formatter.Options.MaxEmpytLines = -7;
    formatter.Options.NewLineAfterPhpStart = -3;
    const TCodeFormatResult result = FormatText(formatter, QStringLiteral("<?php\n\n\na();\n\n\n\nb();"));
    EXPECT_EQ(FromU16(result.Text).toStdString(), "<?php\r\n\r\n\r\na();\r\n\r\n\r\n\r\nb();\r\n");
}

// ---------------------------------------------------------------------------
// Progress and the editor

TEST(CodeFormat, ReportsProgressAndAlwaysHides)
{
    std::vector<TCodeFormatCallbackType> calls;
    TWebLexCodeFormat formatter;
    formatter.ProgressUpdateTime = 0;
    formatter.OnProgress = [&](TCodeFormatCallbackType type, int progress, int max) {
        calls.push_back(type);
        EXPECT_LE(progress, max);
    };
    FormatText(formatter, QStringLiteral("<?php\na();\nb();\nc();\n"));
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), cfctShow);
    EXPECT_EQ(calls[1], cfctProgress);
    EXPECT_EQ(calls.back(), cfctHide);

    calls.clear();
    const TCodeFormatResult failed = FormatText(formatter, QStringLiteral("<p>\n<?php\na();\nb();"));
    EXPECT_FALSE(failed.Ok);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), cfctHide);

    // Runs shorter than the update time show nothing.
    calls.clear();
    formatter.ProgressUpdateTime = 60000;
    FormatText(formatter, QStringLiteral("<?php\na();\n"));
    EXPECT_TRUE(calls.empty());
}

class FakeEditor : public TCodeFormatEditor {
public:
    QStringList TextLines;
    int Line = 1, Column = 1, Top = 1;
    int Updates = 0;
    int Replaced = 0;
    bool Undoable = false;

    QStringList Lines() const override { return TextLines; }
    int CaretLine() const override { return Line; }
    int CaretColumn() const override { return Column; }
    int TopLine() const override { return Top; }
    void SetCaret(int column, int line) override
    {
        Column = column;
        Line = line;
    }
    void SetTopLine(int line) override { Top = line; }
    void BeginUpdate() override { ++Updates; }
    void EndUpdate() override { --Updates; }
    void ReplaceText(const QString &text, bool undoable) override
    {
        EXPECT_GT(Updates, 0);
        TextLines = text.split(QStringLiteral("\r\n"));
        Undoable = undoable;
        ++Replaced;
    }
};

// The caret stays on its token and keeps its screen row.
TEST(CodeFormat, FormatEditorMovesCaretWithItsToken)
{
    FakeEditor editor;
    editor.TextLines = {QStringLiteral("<?php"), QStringLiteral("if($a){foo();bar();}")};
    editor.Line = 2;
    editor.Column = 15;   // in "bar"
    editor.Top = 2;
    TWebLexCodeFormat formatter;
    ASSERT_TRUE(formatter.FormatEditor(editor, editor, true));
    EXPECT_EQ(editor.TextLines.join(u'|').toStdString(), "<?php|if ($a) {|    foo();|    bar();|}|");
    EXPECT_EQ(editor.Line, 4);
    EXPECT_EQ(editor.Column, 6);
    EXPECT_EQ(editor.Top, 4);
    EXPECT_TRUE(editor.Undoable);
    EXPECT_EQ(editor.Updates, 0);

    // Formatted text needs no edit; a failed run leaves the text alone.
    ASSERT_TRUE(formatter.FormatEditor(editor, editor, true));
    EXPECT_EQ(editor.Replaced, 1);
    FakeEditor open;
    open.TextLines = {QStringLiteral("<p>"), QStringLiteral("<?php if($a){")};
    EXPECT_FALSE(formatter.FormatEditor(open, open, true));
    EXPECT_EQ(open.Replaced, 0);
}

} // namespace
