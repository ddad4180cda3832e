// The beautifier settings: their defaults, and that each is a stored setting
// of the settings file with the same default, read and written by name.

#include "settings/settingsdata.h"
#include "codeintel/codeformatoptions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Walks every beautifier setting and looks up the stored setting with the same control name. It
// checks the kind and default against a default-constructed settings file, and collects control
// and option names to catch repeats.
TEST(BeautifierSettings, EveryOneIsAStoredSettingWithTheSameDefault)
{
    const auto settings = TCodeBeautifierData::Settings();
    // The list is pinned at 38 entries; a new beautifier setting means raising this count and both
    // set sizes checked after the loop.
    ASSERT_EQ(settings.size(), 38u);
    std::set<std::string> controls, options;
    const kx::SettingsData file;
    for (const TCodeBeautifierSetting &s : settings) {
        SCOPED_TRACE(s.Control);
        controls.insert(s.Control);
        options.insert(s.Option);
        // The lookup goes by the control name, not by the option name.
        const auto id = kx::FindSetting(QString::fromLatin1(s.Control));
        ASSERT_TRUE(id.has_value());
        const kx::SettingInfo &info = kx::Setting(*id);
        EXPECT_TRUE(info.stored);
        // A Check setting must be a Bool setting whose default, converted to 0 or 1, equals the
        // int Default; any other type must be an Int setting with the same number.
        if (s.Type == TCodeBeautifierSetting::Check) {
            EXPECT_EQ(info.kind, kx::SettingKind::Bool);
            EXPECT_EQ(int(file.checked(*id)), s.Default);
        } else {
            EXPECT_EQ(info.kind, kx::SettingKind::Int);
            EXPECT_EQ(file.number(*id), s.Default);
        }
    }
    // If two settings shared a control or an option name, the set would hold fewer than 38 entries
    // and these checks fail.
    EXPECT_EQ(controls.size(), 38u);
    EXPECT_EQ(options.size(), 38u);
}

// Where the settings' defaults differ from the beautifier's own.
TEST(BeautifierSettings, DefaultsDifferFromTheComponentWhereTheyShould)
{
    // A default-constructed TCodeFormatOptions holds the component's own defaults, while
    // DefaultOptions gives the values the settings start from.
    const TCodeFormatOptions component;
    const TCodeFormatOptions settings = TCodeBeautifierData::DefaultOptions();
    EXPECT_TRUE(component.InitialIndentComments);
    EXPECT_FALSE(settings.InitialIndentComments);
    EXPECT_EQ(component.MaxEmpytLines, 2);
    EXPECT_EQ(settings.MaxEmpytLines, -1);
    EXPECT_FALSE(component.AddNewLineBeforeBrace || component.AddNewLineBeforeElse ||
                 component.AddNewLineBeforeElseIf || component.KeepSingleIfInstrInSingleLine);
    EXPECT_TRUE(settings.AddNewLineBeforeBrace && settings.AddNewLineBeforeElse && settings.AddNewLineBeforeElseIf &&
                settings.KeepSingleIfInstrInSingleLine);
    EXPECT_TRUE(component.SpaceAroundColon);
    EXPECT_FALSE(settings.SpaceAroundColon);
    // On a copy of the settings defaults, each known difference is undone; the copy must then
    // equal the component defaults, so any other field that differs fails here.
    TCodeFormatOptions rest = settings;
    rest.InitialIndentComments = true;
    rest.MaxEmpytLines = 2;
    rest.AddNewLineBeforeBrace = rest.AddNewLineBeforeElse = rest.AddNewLineBeforeElseIf = false;
    rest.KeepSingleIfInstrInSingleLine = false;
    rest.SpaceAroundColon = true;
    EXPECT_EQ(rest, component);
}

// Loaded from and saved to the settings by control name; numbers stay in
// their range, unknown names keep the default.
TEST(BeautifierSettings, LoadAndSaveThroughTheSettings)
{
    kx::SettingsData file;
    // Written before loading: an indent of 2, the brace_pear check turned off (expected to clear
    // OneTrueBrace), and a word-wrap value of 9000, outside its range.
    file.setNumber(*kx::FindSetting(u"cb_ud_IndentLen"), 2);
    file.setChecked(*kx::FindSetting(u"cb_chk_brace_pear"), false);
    file.setNumber(*kx::FindSetting(u"cb_ud_WordwrapAfter"), 9000);
    // Unknown control names give nullopt; a Bool setting is handed over as 0 or 1, so Load sees an
    // int for every setting.
    auto read = [&](QStringView control) -> std::optional<int> {
        const auto id = kx::FindSetting(control);
        if (!id)
            return std::nullopt;
        return kx::Setting(*id).kind == kx::SettingKind::Bool ? int(file.checked(*id)) : file.number(*id);
    };
    TCodeBeautifierData data = TCodeBeautifierData::Load(read);
    EXPECT_EQ(data.Options.IndentLen, 2);
    EXPECT_FALSE(data.Options.OneTrueBrace);
    // 9000 comes back as 5000, the upper bound Load clamps this number to.
    EXPECT_EQ(data.Options.WordwrapAfter, 5000);
    // AddNewLineBeforeBrace was never written, so it keeps the settings default, true.
    EXPECT_TRUE(data.Options.AddNewLineBeforeBrace);

    data.Options.SpaceAroundColon = true;
    data.Options.MaxEmpytLines = 3;
    kx::SettingsData saved;
    // Save passes each control name with an int; the callback asserts the name exists and stores a
    // Bool setting as value != 0.
    data.Save([&](QStringView control, int value) {
        const auto id = kx::FindSetting(control);
        ASSERT_TRUE(id.has_value());
        if (kx::Setting(*id).kind == kx::SettingKind::Bool)
            saved.setChecked(*id, value != 0);
        else
            saved.setNumber(*id, value);
    });
    EXPECT_TRUE(saved.checked(u"cb_chk_SpaceAroundColon"));
    EXPECT_EQ(saved.number(u"cb_ud_MaxEmpytLines"), 3);
    EXPECT_EQ(saved.number(u"cb_ud_IndentLen"), 2);

    // A reader that knows no name leaves every field at its default, equal to a
    // default-constructed TCodeBeautifierData.
    const TCodeBeautifierData none = TCodeBeautifierData::Load([](QStringView) { return std::nullopt; });
    EXPECT_EQ(none, TCodeBeautifierData{});
}

} // namespace
