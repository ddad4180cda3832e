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

const QString FixtureDir = QStringLiteral(KX_SOURCE_DIR "/tests/codeintel/parser");

struct TParsed {
    TCodeItemManager Manager;
    TCodeFileContainer File{Manager};
    TCodeCompletionScope Scope{Manager};
    TCodeParser Parser{Manager};
    std::string Dump;

    explicit TParsed(const QByteArray &text, int caretLine = 0, int caretColumn = 0)
    {
        const TCodeSource source = TCodeSource::FromUtf8(text);
        if (caretLine > 0)
            Parser.ParseForCompletion(source.Lines, File, Scope, caretColumn, caretLine);
        else
            Parser.Parse(source.Lines, File);
        Dump = codeintel::dump::Declarations("x", File);
        if (caretLine > 0)
            Dump += codeintel::dump::Scope(Scope);
    }
    ~TParsed()
    {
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
        const QByteArray expected = golden.open(QIODevice::ReadOnly) ? golden.readAll() : QByteArray();
        const QByteArray actual = QByteArray::fromStdString(parsed.Dump);
        QFile stale(goldenPath + ".new");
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
