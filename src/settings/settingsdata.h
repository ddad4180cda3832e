#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace kx {

// A colour as the settings file keeps it: a plain colour 0x00BBGGRR, a system
// colour 0xFF0000nn (nn = system colour index), or None (0x1FFFFFFF).
struct ColorValue {
    std::uint32_t value = 0;

    static constexpr std::uint32_t kNone = 0x1FFFFFFF;
    static constexpr std::uint32_t kDefault = 0x20000000;

    static constexpr ColorValue fromRgb(std::uint32_t rrggbb)
    {
        return {((rrggbb & 0xFF) << 16) | (rrggbb & 0xFF00) | ((rrggbb >> 16) & 0xFF)};
    }
    static constexpr ColorValue system(std::uint32_t index) { return {0xFF000000u | index}; }

    constexpr bool isSystem() const { return (value & 0xFF000000u) == 0xFF000000u; }
    constexpr bool isNone() const { return value == kNone; }
    constexpr bool isPlain() const { return (value & 0xFF000000u) == 0; }
    constexpr std::uint32_t systemIndex() const { return value & 0xFFu; }
    // 0xRRGGBB of a plain colour.
    constexpr std::uint32_t rgb() const
    {
        return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
    }
    friend constexpr bool operator==(ColorValue, ColorValue) = default;
};

// The name under which a colour is written ("clWhite", "clInfoBk"), or empty
// when it has none and is written in decimal.
QString ColorName(ColorValue colour);
QString ColorToText(ColorValue colour);
std::optional<ColorValue> ColorFromText(QStringView text);

// A font as the font dialogs keep it.
struct FontSetting {
    QString charset = QStringLiteral("ANSI_CHARSET");
    ColorValue color = ColorValue::system(0x08);  // clWindowText
    int height = -13;
    QString name = QStringLiteral("Courier New");
    QString pitch = QStringLiteral("fpDefault");
    int size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    friend bool operator==(const FontSetting &, const FontSetting &) = default;
};

// The option set of a font dialog, one bit per member of FontOptionNames().
struct FontOptions {
    std::uint32_t bits = 0;
    bool has(int member) const { return bits & (1u << member); }
    friend bool operator==(FontOptions, FontOptions) = default;
};
std::span<const char *const> FontOptionNames();

enum class SettingKind { Bool, Int, Text, Index, Color, Font, FontOptions };

// Fixed item lists of the drop-down settings; the setting holds the index.
enum class ItemList {
    None,
    Caret,
    SelectionMode,
    HtmlVersion,
    PhpVersion,
    CssVersion,
    CompletionTimer,
    ThreadPriority,
    NextParser,
    SyntaxCheckTimer,
};
const QStringList &ItemListItems(ItemList list);

struct DefaultValue {
    long long number = 0;
    const char *text = nullptr;
};

enum class SettingId : int {
#define KX_SETTING(control, property, kind, stored, def, list) control##_##property,
#include "settings/settingstable.def"
#undef KX_SETTING
    Count
};
constexpr int kSettingCount = static_cast<int>(SettingId::Count);

struct SettingInfo {
    const char *control;
    const char *property;
    const char *elementName;  // control + "_" + property, the name in the settings file
    SettingKind kind;
    bool stored;
    DefaultValue firstRun;
    ItemList items;
};

const SettingInfo &Setting(SettingId id);
std::span<const SettingInfo> AllSettings();

// Finds a setting by "control", "control.Property" or "control_Property".
// A bare control name that has several properties matches none.
std::optional<SettingId> FindSetting(QStringView name);
// The same for the program's own reads by name, where the name is written in
// the code: a name the table lacks is a programming error. It is logged, kept
// for UnknownSettingNamesRead (tests check that list stays empty), and stops
// a debug build.
std::optional<SettingId> SettingByName(QStringView name);
QStringList UnknownSettingNamesRead();

// The manual language table: drop-down items and the code kept in selPHPLanguage.
struct ManualLanguage {
    const char *item;
    const char *code;
};
std::span<const ManualLanguage> PhpManualLanguages();
int PhpManualLanguageIndex(QStringView code);  // -1 for an unknown code

// Every setting's current value. A plain value: the preferences dialog edits a
// copy and hands it back; comparing two copies shows what changed.
class SettingsData {
public:
    SettingsData();  // first-run values

    bool checked(SettingId id) const;
    int number(SettingId id) const;  // Int settings; Index settings give the index
    QString text(SettingId id) const;
    QStringList textList(SettingId id, QChar separator = u';') const;  // empty pieces dropped
    ColorValue color(SettingId id) const;
    FontSetting font(SettingId id) const;
    FontOptions fontOptions(SettingId id) const;
    int itemIndex(SettingId id) const;
    QString itemText(SettingId id) const;  // empty when the index is outside the list

    void setChecked(SettingId id, bool on);
    void setNumber(SettingId id, int value);
    void setText(SettingId id, const QString &value);
    void setColor(SettingId id, ColorValue value);
    void setFont(SettingId id, const FontSetting &value);
    void setFontOptions(SettingId id, FontOptions value);
    // False when the index is outside the item list (-1, nothing chosen, is allowed).
    bool setItemIndex(SettingId id, int index);
    // Chooses the first item with that text; false when there is none. The
    // completion timer list holds "5500" twice: this picks the first.
    bool setItemText(SettingId id, QStringView item);

    // Same by name (see SettingByName); unknown names or kinds read as empty.
    bool checked(QStringView name) const;
    int number(QStringView name) const;
    QString text(QStringView name) const;

    // File form of a value and back; false when the text does not convert.
    // Fonts and option sets have parts and are handled by the settings file.
    QString valueText(SettingId id) const;
    bool setValueText(SettingId id, QStringView text);

    friend bool operator==(const SettingsData &, const SettingsData &) = default;

private:
    using Value = std::variant<bool, int, QString, ColorValue, FontSetting, FontOptions>;
    std::vector<Value> m_values;
};

// Booleans in the file: "TRUE"/"FALSE" written; TRUE, YES, Y, FALSE, NO, N read (any case).
std::optional<bool> BoolFromText(QStringView text);

}  // namespace kx
