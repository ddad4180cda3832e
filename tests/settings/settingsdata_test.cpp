/*
 * Checks the settings table and the SettingsData values built on it. The tests cover unique
 * element names, first-run values, item lists whose indexes and texts are kept apart, lookups by
 * name, the text forms of booleans and colours, the PHP manual language codes and the code-page
 * setting. SettingsData is default-constructed with first-run values and read through typed
 * accessors, by SettingId or by name. Its setters return false and keep the old value when given a
 * value the setting cannot hold.
 */
#include "settings/settingsdata.h"
#include "settings/textfiles.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace kx;

TEST(SettingsTable, HoldsEveryStoredSettingOnce)
{
    int stored = 0;
    QSet<QString> names;
    for (const SettingInfo &info : AllSettings()) {
        stored += info.stored ? 1 : 0;
        // Element names must be unique across the whole table, stored or not, since they are the
        // element names in the settings file.
        EXPECT_FALSE(names.contains(QString::fromLatin1(info.elementName))) << info.elementName;
        names.insert(QString::fromLatin1(info.elementName));
    }
    // 331 stored properties, the three author settings, the cipher key and
    // the update address and the HTML Tidy program.
    EXPECT_EQ(stored, 331 + 3 + 1 + 2);
    // A setting can be in the table without being stored in the file.
    EXPECT_FALSE(Setting(SettingId::ToDoOptionsGrid_Checked).stored);
}

TEST(SettingsTable, FirstRunValues)
{
    const SettingsData s;
    EXPECT_TRUE(s.checked(SettingId::chkEditorWantTabs_Checked));
    EXPECT_FALSE(s.checked(SettingId::chkAppUpdate_Checked));
    EXPECT_TRUE(s.checked(SettingId::rd_programstart_startpage_Checked));
    EXPECT_EQ(s.number(SettingId::intEditorMaxUndoUpDown_Position), 1024);
    EXPECT_EQ(s.number(SettingId::cb_ud_MaxEmpytLines_Position), -1);
    EXPECT_EQ(s.number(SettingId::PanelUpstartLeft_Width), 201);
    EXPECT_EQ(s.text(SettingId::edt_fileext_ruby_Text), QStringLiteral("*.rb;*.rbw"));
    EXPECT_EQ(s.text(SettingId::edtUserPath_Text), QStringLiteral("c:\\"));
    EXPECT_EQ(s.text(SettingId::PasswordCipherKey_Text), QStringLiteral("qzv947"));
    EXPECT_EQ(s.itemText(SettingId::cbVersionHTML_ItemIndex), QStringLiteral("HTML 4.01 Transitional"));
    EXPECT_EQ(s.itemText(SettingId::selEditorInsertCaret_ItemIndex), QStringLiteral("VerticalLine"));
    EXPECT_EQ(s.itemText(SettingId::cb_codemanager_completion_autotimer_ItemIndex), QStringLiteral("1000"));
    EXPECT_EQ(s.itemText(SettingId::cb_codemanager_completion_priority_ItemIndex), QStringLiteral("Normal"));
    // This colour is a system colour, compared by its system index rather than by RGB.
    EXPECT_EQ(s.color(SettingId::colEditorActiveLineColor_SelectedColor), ColorValue::system(0x18));
    EXPECT_EQ(s.color(SettingId::colEditorBookmarkPanel_Color).rgb(), 0x9BCDFFu);
    EXPECT_EQ(s.font(SettingId::FontDialog1_Font).name, QStringLiteral("Courier New"));
    EXPECT_EQ(s.font(SettingId::FontDialog1_Font).height, -13);
    // textList splits the semicolon-separated text into its patterns.
    EXPECT_EQ(s.textList(SettingId::edt_fileext_perl_Text), (QStringList{"*.pl", "*.pm", "*.cgi"}));
}

TEST(SettingsTable, ItemListsKeepIndexAndValueApart)
{
    const QStringList &timer = ItemListItems(ItemList::CompletionTimer);
    // 22 entries with "5500" at both 11 and 12, so index and text do not map one to one.
    ASSERT_EQ(timer.size(), 22);
    EXPECT_EQ(timer.at(11), QStringLiteral("5500"));
    EXPECT_EQ(timer.at(12), QStringLiteral("5500"));
    EXPECT_EQ(timer.last(), QStringLiteral("10000"));
    const QStringList &syntax = ItemListItems(ItemList::SyntaxCheckTimer);
    ASSERT_EQ(syntax.size(), 33);
    EXPECT_EQ(syntax.first(), QStringLiteral("0"));
    EXPECT_EQ(syntax.last(), QStringLiteral("20000"));
    EXPECT_EQ(ItemListItems(ItemList::NextParser).size(), 11);

    SettingsData s;
    const auto id = SettingId::cb_codemanager_completion_filechange_ItemIndex;
    // The second "5500" is its own index and reads back as such.
    ASSERT_TRUE(s.setItemIndex(id, 12));
    EXPECT_EQ(s.itemIndex(id), 12);
    EXPECT_EQ(s.itemText(id), QStringLiteral("5500"));
    ASSERT_TRUE(s.setItemText(id, u"5500"));
    // Setting by text picks the first matching entry, index 11, not the 12 set just before.
    EXPECT_EQ(s.itemIndex(id), 11);
    ASSERT_TRUE(s.setItemText(id, u"6000"));
    EXPECT_EQ(s.itemIndex(id), 13);
    // Index 22 is one past the end of the 22-entry list and is refused. An unknown text is refused
    // too, and neither failure moves the index off 13.
    EXPECT_FALSE(s.setItemIndex(id, 22));
    EXPECT_FALSE(s.setItemText(id, u"7"));
    EXPECT_EQ(s.itemIndex(id), 13);
}

TEST(SettingsTable, FindsSettingsByName)
{
    EXPECT_EQ(FindSetting(u"chkAppUpdate"), SettingId::chkAppUpdate_Checked);
    // A name matches with a dot or an underscore before the property, or with no property when the
    // control has only one.
    EXPECT_EQ(FindSetting(u"cbVersionPHP.ItemIndex"), SettingId::cbVersionPHP_ItemIndex);
    EXPECT_EQ(FindSetting(u"edt_fileext_php_Text"), SettingId::edt_fileext_php_Text);
    EXPECT_EQ(FindSetting(u"FontDialog1"), std::nullopt);  // two properties
    EXPECT_EQ(FindSetting(u"FontDialog1.Options"), SettingId::FontDialog1_Options);
    EXPECT_EQ(FindSetting(u"noSuchControl"), std::nullopt);

    SettingsData s;
    EXPECT_TRUE(s.checked(u"rd_programstart_startpage"));
    // By name, an item-index setting reads as a number, its index.
    EXPECT_EQ(s.number(u"cbVersionPHP"), 1);
    EXPECT_EQ(s.text(u"edt_ftpname"), QStringLiteral("FileZilla"));
    EXPECT_EQ(s.text(u"chkAppUpdate"), QString());  // wrong kind reads empty
}

TEST(SettingsTable, ValueTextConversions)
{
    struct Case {
        const char *text;
        std::optional<bool> value;
    };
    for (const Case &c : {Case{"TRUE", true}, Case{"yes", true}, Case{"Y", true}, Case{"FALSE", false},
                          Case{"no", false}, Case{"n", false}, Case{"1", std::nullopt}, Case{"", std::nullopt}}) {
        // Only word forms count as booleans, full or as one letter, in upper or lower case; "1"
        // and empty text give no value.
        EXPECT_EQ(BoolFromText(QString::fromLatin1(c.text)), c.value) << c.text;
    }
    EXPECT_EQ(ColorToText(ColorValue::fromRgb(0xFFFFFF)), QStringLiteral("clWhite"));
    EXPECT_EQ(ColorToText(ColorValue::system(0x18)), QStringLiteral("clInfoBk"));
    EXPECT_EQ(ColorToText(ColorValue{ColorValue::kNone}), QStringLiteral("clNone"));
    // A colour without a name is written as its decimal RGB number.
    EXPECT_EQ(ColorToText(ColorValue::fromRgb(0xF8F8F8)), QString::number(0xF8F8F8));
    EXPECT_EQ(ColorFromText(u"clMenu"), ColorValue::system(4));
    // Numbers parse as well: this negative number is the same system colour that is written as
    // "clInfoBk".
    EXPECT_EQ(ColorFromText(u"-16777192"), ColorValue::system(0x18));
    EXPECT_EQ(ColorFromText(u"blue-ish"), std::nullopt);

    SettingsData s;
    EXPECT_FALSE(s.setValueText(SettingId::cbVersionCSS_ItemIndex, u"7"));
    EXPECT_FALSE(s.setValueText(SettingId::intEditorMaxUndoUpDown_Position, u"lots"));
    // The refused setters left every value at its first-run default.
    EXPECT_EQ(s, SettingsData());
}

TEST(SettingsTable, ManualLanguageCodes)
{
    ASSERT_EQ(PhpManualLanguages().size(), 23u);
    // Lookup gives the position in the 23-entry list, so "pt_BR" is second and "da" last; an
    // unknown code gives -1.
    EXPECT_EQ(PhpManualLanguageIndex(u"pt_BR"), 1);
    EXPECT_EQ(PhpManualLanguageIndex(u"da"), 22);
    EXPECT_EQ(PhpManualLanguageIndex(u"xx"), -1);
}

// The code-page setting means the same page to the user's lists as to the
// documents; what cannot be made current leaves the start-up page.
TEST(CodePageSetting, OnlyPagesOfTheTableCount)
{
    // Pages outside the table, text that is not a number and empty text all fall back to number 0
    // with windows-1252. Spaces around a number are ignored.
    const struct
    {
        const char *setting;
        int number;
        const char *converter;
    } cases[] = {
        {"0", 0, "windows-1252"},         {"3", 0, "windows-1252"},
        {"437", 0, "windows-1252"},       {"x", 0, "windows-1252"},
        {"", 0, "windows-1252"},          {"1251", 1251, "windows-1251"},
        {" 28605 ", 28605, "ISO-8859-15"}, {"28591", 28591, "ISO-8859-1"},
    };
    for (const auto &c : cases) {
        const CodePage page = CodePage::fromSetting(QString::fromLatin1(c.setting));
        EXPECT_EQ(page.number(), c.number) << c.setting;
        EXPECT_EQ(page.name(), QByteArray(c.converter)) << c.setting;
    }
    // "\xA4" is the euro sign in Latin 9 and the currency sign in Latin 1.
    EXPECT_EQ(CodePage::fromSetting(u"28605").decode("\xA4"), QStringLiteral("\u20AC"));
    EXPECT_EQ(CodePage::fromSetting(u"28591").decode("\xA4"), QStringLiteral("\u00A4"));
}
