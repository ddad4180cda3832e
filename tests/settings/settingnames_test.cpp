// Every setting name the program's sources read or write by name is a name
// of the settings table: a misspelt name reads as empty for ever and nothing
// else would notice.

#include "settings/settingsdata.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

struct NameUse {
    QString name;
    QString where;
};

// Literal names handed to the readers and writers that take a setting name.
QList<NameUse> SettingNamesInSources(const QString &root)
{
    struct Pattern {
        QRegularExpression call;
        const char16_t *onlyUnder;  // a folder, or null for everywhere
    };
    static const Pattern patterns[] = {
        // The services of the main window and the lookups.
        {QRegularExpression(QStringLiteral(
             R"re((?:\bSettingText|\bSettingChecked|\bSettingNumber|\bSetSetting|[.>]Setting|\bSettingByName|)re"
             R"re(\bFindSetting)\(\s*(?:QStringLiteral\(|QString::fromLatin1\()?u?"([^"]*)")re")),
         nullptr},
        {QRegularExpression(QStringLiteral(R"re((?:\bSettingRgb|\bSettingItemText|\bItemNumber)\([^,()]*,\s*u?"([^"]*)")re")),
         nullptr},
        // The settings' own readers by name.
        {QRegularExpression(QStringLiteral(
             R"re((?:\.checked|\.number|\.text|\.textList|\.color|\.itemIndex|\.itemText)\(u"([^"]*)")re")),
         nullptr},
        // The preferences dialog's controls.
        {QRegularExpression(QStringLiteral(R"re(\bId\("([^"]*)")re")), u"/app/prefs/"},
    };
    QList<NameUse> uses;
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (path.contains(u"/lexer/") || !file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (const Pattern &pattern : patterns) {
            if (pattern.onlyUnder && !path.contains(QStringView(pattern.onlyUnder)))
                continue;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                QRegularExpressionMatchIterator it = pattern.call.globalMatch(lines.at(i));
                while (it.hasNext()) {
                    const QString name = it.next().captured(1);
                    // Names built from parts ("edt%1Sort") are checked where they are used.
                    if (!name.contains(u'%'))
                        uses.append({name, QStringLiteral("%1:%2").arg(path.mid(root.size() + 1)).arg(i + 1)});
                }
            }
        }
    }
    return uses;
}

TEST(SettingNames, EveryNameTheSourcesUseIsInTheTable)
{
    const QString root = QStringLiteral(KX_SOURCE_DIR "/src");
    const QList<NameUse> uses = SettingNamesInSources(root);
    // The scan finds the reads at all (a broken pattern would find none).
    ASSERT_GT(uses.size(), 150);
    QStringList unknown;
    for (const NameUse &use : uses) {
        if (!kx::FindSetting(use.name))
            unknown << use.where + u' ' + use.name;
    }
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(u'\n').toStdString();
}

TEST(SettingNames, AnUnknownNameReadsEmptyAndIsKept)
{
    kx::SettingsData settings;
    // Released builds log it and carry on; debug builds stop at it.
#ifdef QT_NO_DEBUG
    EXPECT_EQ(settings.text(u"edt_no_such_setting"), QString());
    EXPECT_FALSE(settings.checked(u"chk_no_such_setting"));
    EXPECT_TRUE(kx::UnknownSettingNamesRead().contains(QStringLiteral("edt_no_such_setting")));
    EXPECT_TRUE(kx::UnknownSettingNamesRead().contains(QStringLiteral("chk_no_such_setting")));
#endif
    EXPECT_EQ(kx::SettingByName(u"edtAuthorName"), kx::SettingId::edtAuthorName_Text);
    EXPECT_FALSE(kx::UnknownSettingNamesRead().contains(QStringLiteral("edtAuthorName")));
}

} // namespace
