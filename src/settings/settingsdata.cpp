/*
 * Describes every setting once, in a table built from settingstable.def, and keeps the current
 * values in SettingsData as one variant per table row. A row's index is its SettingId, so Setting,
 * the constructor's first-run values and the typed getters and setters all address the same
 * position. Names read from files reach a SettingId through FindSetting. Text values are parsed
 * and printed per kind through the colour, boolean and item-list helpers. Unknown names are logged
 * and remembered for UnknownSettingNamesRead.
 */
#include "settings/settingsdata.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

#include <utility>

namespace kx {
namespace {

// Each helper fills one side of a DefaultValue: Txt keeps the number at 0, and the others keep no
// text. Rgb and Sys store the raw value of the ColorValue they build.
constexpr DefaultValue Num(long long n) { return {n, nullptr}; }
constexpr DefaultValue Txt(const char *text) { return {0, text}; }
constexpr DefaultValue Rgb(std::uint32_t rrggbb) { return {ColorValue::fromRgb(rrggbb).value, nullptr}; }
constexpr DefaultValue Sys(std::uint32_t index) { return {ColorValue::system(index).value, nullptr}; }

// Each KX_SETTING row expands to the control and property names, their element name joined as
// "control_property", the kind, the stored column, the first-run default and the item list.
constexpr SettingInfo kSettings[] = {
#define KX_SETTING(control, property, kind, stored, def, list) \
    {#control, #property, #control "_" #property, SettingKind::kind, stored, def, ItemList::list},
#include "settings/settingstable.def"
#undef KX_SETTING
};
// Keeps the table and kSettingCount the same length, which every lookup by SettingId relies on.
static_assert(std::size(kSettings) == kSettingCount);

struct NamedColor {
    std::uint32_t value;
    const char *name;
};

// ColorName and ColorFromText scan this table in order, so the first entry matching a value or a
// name wins.
constexpr NamedColor kColorNames[] = {
    {0x000000, "clBlack"},       {0x000080, "clMaroon"},       {0x008000, "clGreen"},
    {0x008080, "clOlive"},       {0x800000, "clNavy"},         {0x800080, "clPurple"},
    {0x808000, "clTeal"},        {0x808080, "clGray"},         {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},         {0x00FF00, "clLime"},         {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},        {0xFF00FF, "clFuchsia"},      {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},       {0xC0DCC0, "clMoneyGreen"},   {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},       {0xA4A0A0, "clMedGray"},      {0x1FFFFFFF, "clNone"},
    {0x20000000, "clDefault"},
    {0xFF000000, "clScrollBar"}, {0xFF000001, "clBackground"}, {0xFF000002, "clActiveCaption"},
    {0xFF000003, "clInactiveCaption"}, {0xFF000004, "clMenu"}, {0xFF000005, "clWindow"},
    {0xFF000006, "clWindowFrame"}, {0xFF000007, "clMenuText"}, {0xFF000008, "clWindowText"},
    {0xFF000009, "clCaptionText"}, {0xFF00000A, "clActiveBorder"}, {0xFF00000B, "clInactiveBorder"},
    {0xFF00000C, "clAppWorkSpace"}, {0xFF00000D, "clHighlight"}, {0xFF00000E, "clHighlightText"},
    {0xFF00000F, "clBtnFace"},   {0xFF000010, "clBtnShadow"},  {0xFF000011, "clGrayText"},
    {0xFF000012, "clBtnText"},   {0xFF000013, "clInactiveCaptionText"}, {0xFF000014, "clBtnHighlight"},
    {0xFF000015, "cl3DDkShadow"}, {0xFF000016, "cl3DLight"},   {0xFF000017, "clInfoText"},
    {0xFF000018, "clInfoBk"},    {0xFF00001A, "clHotLight"},   {0xFF00001B, "clGradientActiveCaption"},
    {0xFF00001C, "clGradientInactiveCaption"}, {0xFF00001D, "clMenuHighlight"}, {0xFF00001E, "clMenuBar"},
};

constexpr const char *kFontOptionNames[] = {
    "fdAnsiOnly",     "fdTrueTypeOnly", "fdEffects",       "fdFixedPitchOnly",
    "fdForceFontExist", "fdNoFaceSel",  "fdNoOEMFonts",    "fdNoSimulations",
    "fdNoSizeSel",    "fdNoStyleSel",   "fdNoVectorFonts", "fdShowHelp",
    "fdWysiwyg",      "fdLimitSize",    "fdScalableOnly",  "fdApplyButton",
};

constexpr ManualLanguage kManualLanguages[] = {
    {"EN - English", "en"},
    {"BR - Brazilian Portuguese", "pt_BR"},
    {"ZH - Chinese (Simplified)", "zh"},
    {"HK - Chinese (Hong Kong Cantonese)", "hk"},
    {"TW - Chinese (Traditional)", "tw"},
    {"CS - Czech", "cs"},
    {"NL - Dutch", "nl"},
    {"FI - Finnish", "fi"},
    {"FR - French", "fr"},
    {"DE - German", "de"},
    {"EL - Greek", "el"},
    {"HE - Hebrew", "he"},
    {"HU - Hungarian", "hu"},
    {"IT - Italian", "it"},
    {"JA - Japanese", "ja"},
    {"KR - Korean", "kr"},
    {"PL - Polish", "pl"},
    {"RO - Romanian", "ro"},
    {"RU - Russian", "ru"},
    {"SK - Slovak", "sk"},
    {"ES - Spanish", "es"},
    {"SV - Swedish", "sv"},
    {"DA - Danish", "da"},
};

// Any argument other than 1 returns the default font unchanged; 1 changes the height, size and
// colour.
FontSetting FirstRunFont(long long which)
{
    FontSetting font;  // editor font: Courier New, height -13, ANSI
    if (which == 1) {  // gutter font
        font.height = -11;
        font.size = 8;
        font.color = ColorValue{0};
    }
    return font;
}

// The upper bound is included when the step reaches it: NumberItems(0, 100, 10) gives 11 items,
// "0" to "100". step must be positive, or the loop never ends.
QStringList NumberItems(int from, int to, int step)
{
    QStringList items;
    for (int n = from; n <= to; n += step)
        items << QString::number(n);
    return items;
}

// The list has 22 items: 250, 500, ten items from 1000 to 5500 (indices 2 to 11), a second 5500 at
// index 12, then nine items from 6000 to 10000. setItemText finds the first "5500", index 11, so
// index 12 can only be set by number.
QStringList CompletionTimerItems()
{
    // "5500" appears twice in the design list; the index, not the text, is stored.
    return QStringList{QStringLiteral("250"), QStringLiteral("500")} + NumberItems(1000, 5500, 500)
           + QStringList{QStringLiteral("5500")} + NumberItems(6000, 10000, 500);
}

}  // namespace

// Returns the name of an exact value match, or empty text for a value with no name.
QString ColorName(ColorValue colour)
{
    for (const auto &named : kColorNames) {
        if (named.value == colour.value)
            return QString::fromLatin1(named.name);
    }
    return {};
}

QString ColorToText(ColorValue colour)
{
    const QString name = ColorName(colour);
    if (!name.isEmpty())
        return name;
    // An unnamed value prints as a signed 32-bit number: 0x80000000 becomes "-2147483648", which
    // ColorFromText reads back to the same value.
    return QString::number(static_cast<std::int32_t>(colour.value));
}

std::optional<ColorValue> ColorFromText(QStringView text)
{
    // Names match case-insensitively after trimming, so " clred " gives the value of "clRed".
    const QStringView trimmed = text.trimmed();
    for (const auto &named : kColorNames) {
        if (trimmed.compare(QLatin1StringView(named.name), Qt::CaseInsensitive) == 0)
            return ColorValue{named.value};
    }
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    // Both signed and unsigned 32-bit spellings are accepted and wrap to the same bits: "-1" and
    // "4294967295" both give 0xFFFFFFFF, while "4294967296" is refused.
    if (!ok || number < INT32_MIN || number > UINT32_MAX)
        return std::nullopt;
    return ColorValue{static_cast<std::uint32_t>(number)};
}

std::span<const char *const> FontOptionNames() { return kFontOptionNames; }

const QStringList &ItemListItems(ItemList list)
{
    // Function-local statics are built once, on the first call, and the returned references stay
    // valid for the rest of the program.
    static const QStringList none;
    static const QStringList caret{"Block", "HalfBlock", "HorizontalLine", "VerticalLine"};
    static const QStringList selectionMode{"Column", "Line", "Normal"};
    static const QStringList html{"HTML 4.01 Strict",  "HTML 4.01 Transitional", "HTML 4.01 Frameset",
                                  "XHTML 1.0 Strict", "XHTML 1.0 Transitional", "XHTML 1.0 Frameset"};
    static const QStringList php{"PHP 4", "PHP 5"};
    static const QStringList css{"CSS 1", "CSS 2"};
    static const QStringList completionTimer = CompletionTimerItems();
    static const QStringList priority{"Idle", "Lowest", "Lower", "Normal", "Higher", "Highest", "Time Critical"};
    static const QStringList nextParser = NumberItems(0, 100, 10);
    // This list is "0", then the 22 completion-timer items, then ten items from 11000 to 20000.
    // The same delay therefore sits one index higher here than in the completion-timer list.
    static const QStringList syntaxTimer =
        QStringList{QStringLiteral("0")} + CompletionTimerItems() + NumberItems(11000, 20000, 1000);
    switch (list) {
    case ItemList::None: return none;
    case ItemList::Caret: return caret;
    case ItemList::SelectionMode: return selectionMode;
    case ItemList::HtmlVersion: return html;
    case ItemList::PhpVersion: return php;
    case ItemList::CssVersion: return css;
    case ItemList::CompletionTimer: return completionTimer;
    case ItemList::ThreadPriority: return priority;
    case ItemList::NextParser: return nextParser;
    case ItemList::SyntaxCheckTimer: return syntaxTimer;
    }
    // Reached only for a value outside the enumerators, which then gets the empty list.
    return none;
}

// No range check is made: id must be a valid SettingId below kSettingCount.
const SettingInfo &Setting(SettingId id) { return kSettings[static_cast<int>(id)]; }

std::span<const SettingInfo> AllSettings() { return kSettings; }

std::optional<SettingId> FindSetting(QStringView name)
{
    // The map is built once, on first use. Each setting is found by "control.property" and by its
    // element name. It is also found by the bare control name when that control has only one
    // setting, so a control X with the single property Y answers to "X", "X.Y" and "X_Y". Lookups
    // are case-sensitive.
    static const QHash<QString, int> byName = [] {
        QHash<QString, int> map;
        QHash<QString, int> controlCount;
        for (const auto &info : kSettings)
            ++controlCount[QString::fromLatin1(info.control)];
        for (int i = 0; i < kSettingCount; ++i) {
            const SettingInfo &info = kSettings[i];
            const QString control = QString::fromLatin1(info.control);
            const QString property = QString::fromLatin1(info.property);
            map.insert(control + u'.' + property, i);
            map.insert(QString::fromLatin1(info.elementName), i);
            if (controlCount.value(control) == 1)
                map.insert(control, i);
        }
        return map;
    }();
    const auto it = byName.constFind(name.toString());
    if (it == byName.constEnd())
        return std::nullopt;
    return static_cast<SettingId>(it.value());
}

namespace {

QMutex &unknownNamesLock()
{
    static QMutex lock;
    return lock;
}

QStringList &unknownNames()
{
    static QStringList names;
    return names;
}

} // namespace

// Each unknown name is added once to the shared list, under its lock, and is then logged. Debug
// builds also stop at the assertion; release builds return nullopt.
std::optional<SettingId> SettingByName(QStringView name)
{
    const std::optional<SettingId> id = FindSetting(name);
    if (!id) {
        {
            const QMutexLocker locker(&unknownNamesLock());
            if (!unknownNames().contains(name))
                unknownNames().append(name.toString());
        }
        qCritical("No setting is named \"%s\"", qUtf8Printable(name.toString()));
        Q_ASSERT_X(false, "SettingByName", "a setting name that is not in the settings table");
    }
    return id;
}

QStringList UnknownSettingNamesRead()
{
    // Returns a copy taken under the lock, so the caller's list does not change when more unknown
    // names arrive.
    const QMutexLocker locker(&unknownNamesLock());
    return unknownNames();
}

std::span<const ManualLanguage> PhpManualLanguages() { return kManualLanguages; }

// An exact, case-sensitive match on the code, so "pt_BR" gives 1; -1 when no entry matches.
int PhpManualLanguageIndex(QStringView code)
{
    for (int i = 0; i < int(std::size(kManualLanguages)); ++i) {
        if (code == QLatin1StringView(kManualLanguages[i].code))
            return i;
    }
    return -1;
}

// Accepts TRUE, YES and Y, or FALSE, NO and N, in any case after trimming. Anything else, "1" and
// "0" included, gives nullopt.
std::optional<bool> BoolFromText(QStringView text)
{
    const QStringView t = text.trimmed();
    for (const char *yes : {"TRUE", "YES", "Y"}) {
        if (t.compare(QLatin1StringView(yes), Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const char *no : {"FALSE", "NO", "N"}) {
        if (t.compare(QLatin1StringView(no), Qt::CaseInsensitive) == 0)
            return false;
    }
    return std::nullopt;
}

// Pushes one value per table row in table order, so m_values[i] belongs to SettingId i. Bool
// treats any non-zero default as true, and Color and FontOptions keep the default's low 32 bits.
SettingsData::SettingsData()
{
    m_values.reserve(kSettingCount);
    for (const SettingInfo &info : kSettings) {
        switch (info.kind) {
        case SettingKind::Bool: m_values.emplace_back(info.firstRun.number != 0); break;
        case SettingKind::Int:
        case SettingKind::Index: m_values.emplace_back(static_cast<int>(info.firstRun.number)); break;
        case SettingKind::Text: m_values.emplace_back(QString::fromUtf8(info.firstRun.text)); break;
        case SettingKind::Color:
            m_values.emplace_back(ColorValue{static_cast<std::uint32_t>(info.firstRun.number)});
            break;
        case SettingKind::Font: m_values.emplace_back(FirstRunFont(info.firstRun.number)); break;
        case SettingKind::FontOptions:
            m_values.emplace_back(FontOptions{static_cast<std::uint32_t>(info.firstRun.number)});
            break;
        }
    }
}

namespace {
// Null for an id outside the table, or when the stored alternative is not T. The getters assert on
// null in debug builds and return a neutral value in release builds.
template <typename T>
const T *ValueAs(const auto &values, SettingId id)
{
    const int i = static_cast<int>(id);
    if (i < 0 || i >= kSettingCount)
        return nullptr;
    return std::get_if<T>(&values[i]);
}
}  // namespace

bool SettingsData::checked(SettingId id) const
{
    const bool *v = ValueAs<bool>(m_values, id);
    Q_ASSERT(v);
    return v && *v;
}

int SettingsData::number(SettingId id) const
{
    const int *v = ValueAs<int>(m_values, id);
    Q_ASSERT(v);
    return v ? *v : 0;
}

QString SettingsData::text(SettingId id) const
{
    const QString *v = ValueAs<QString>(m_values, id);
    Q_ASSERT(v);
    return v ? *v : QString();
}

QStringList SettingsData::textList(SettingId id, QChar separator) const
{
    // Empty pieces are dropped: "a;;b;" split on ';' gives "a" and "b".
    return text(id).split(separator, Qt::SkipEmptyParts);
}

ColorValue SettingsData::color(SettingId id) const
{
    const ColorValue *v = ValueAs<ColorValue>(m_values, id);
    Q_ASSERT(v);
    return v ? *v : ColorValue{};
}

FontSetting SettingsData::font(SettingId id) const
{
    const FontSetting *v = ValueAs<FontSetting>(m_values, id);
    Q_ASSERT(v);
    return v ? *v : FontSetting{};
}

FontOptions SettingsData::fontOptions(SettingId id) const
{
    const FontOptions *v = ValueAs<FontOptions>(m_values, id);
    Q_ASSERT(v);
    return v ? *v : FontOptions{};
}

int SettingsData::itemIndex(SettingId id) const
{
    // Index settings keep their item index as a plain int, so it is read through number.
    Q_ASSERT(Setting(id).kind == SettingKind::Index);
    return number(id);
}

QString SettingsData::itemText(SettingId id) const
{
    const QStringList &items = ItemListItems(Setting(id).items);
    const int index = itemIndex(id);
    // Index -1, which setItemIndex allows as no selection, or any out-of-range index gives empty
    // text.
    return index >= 0 && index < items.size() ? items.at(index) : QString();
}

void SettingsData::setChecked(SettingId id, bool on)
{
    Q_ASSERT(Setting(id).kind == SettingKind::Bool);
    // Each setter asserts the kind, then replaces the variant's alternative at the id's position.
    m_values[static_cast<int>(id)] = on;
}

void SettingsData::setNumber(SettingId id, int value)
{
    Q_ASSERT(Setting(id).kind == SettingKind::Int || Setting(id).kind == SettingKind::Index);
    m_values[static_cast<int>(id)] = value;
}

void SettingsData::setText(SettingId id, const QString &value)
{
    Q_ASSERT(Setting(id).kind == SettingKind::Text);
    m_values[static_cast<int>(id)] = value;
}

void SettingsData::setColor(SettingId id, ColorValue value)
{
    Q_ASSERT(Setting(id).kind == SettingKind::Color);
    m_values[static_cast<int>(id)] = value;
}

void SettingsData::setFont(SettingId id, const FontSetting &value)
{
    Q_ASSERT(Setting(id).kind == SettingKind::Font);
    m_values[static_cast<int>(id)] = value;
}

void SettingsData::setFontOptions(SettingId id, FontOptions value)
{
    Q_ASSERT(Setting(id).kind == SettingKind::FontOptions);
    m_values[static_cast<int>(id)] = value;
}

bool SettingsData::setItemIndex(SettingId id, int index)
{
    const QStringList &items = ItemListItems(Setting(id).items);
    // Index settings accept -1 up to the list's last index: for the two-item CSS list, -1, 0 and 1
    // pass and 2 fails. Settings of any other kind always fail.
    if (Setting(id).kind != SettingKind::Index || index < -1 || index >= items.size())
        return false;
    m_values[static_cast<int>(id)] = index;
    return true;
}

bool SettingsData::setItemText(SettingId id, QStringView item)
{
    const QStringList &items = ItemListItems(Setting(id).items);
    // The comparison is exact and case-sensitive, and the first match wins, so a duplicated item
    // text always picks its lower index.
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i) == item)
            return setItemIndex(id, i);
    }
    return false;
}

bool SettingsData::checked(QStringView name) const
{
    // The name overloads return false, 0 or empty text for an unknown name or for a setting of
    // another kind. Only an unknown name is logged and asserted, by SettingByName.
    const auto id = SettingByName(name);
    return id && Setting(*id).kind == SettingKind::Bool && checked(*id);
}

int SettingsData::number(QStringView name) const
{
    const auto id = SettingByName(name);
    if (!id || (Setting(*id).kind != SettingKind::Int && Setting(*id).kind != SettingKind::Index))
        return 0;
    return number(*id);
}

QString SettingsData::text(QStringView name) const
{
    const auto id = SettingByName(name);
    if (!id || Setting(*id).kind != SettingKind::Text)
        return {};
    return text(*id);
}

QString SettingsData::valueText(SettingId id) const
{
    switch (Setting(id).kind) {
    case SettingKind::Bool: return checked(id) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case SettingKind::Int:
    case SettingKind::Index: return QString::number(number(id));
    case SettingKind::Text: return text(id);
    case SettingKind::Color: return ColorToText(color(id));
    // Font and FontOptions have no single-text form, so they give empty text.
    case SettingKind::Font:
    case SettingKind::FontOptions: break;
    }
    return {};
}

bool SettingsData::setValueText(SettingId id, QStringView value)
{
    switch (Setting(id).kind) {
    case SettingKind::Bool: {
        const auto on = BoolFromText(value);
        if (!on)
            return false;
        setChecked(id, *on);
        return true;
    }
    case SettingKind::Int:
    case SettingKind::Index: {
        bool ok = false;
        // Int values take any number toInt accepts. Index values must also lie within their item
        // list, which setItemIndex checks.
        const int n = value.trimmed().toInt(&ok);
        if (!ok)
            return false;
        if (Setting(id).kind == SettingKind::Index)
            return setItemIndex(id, n);
        setNumber(id, n);
        return true;
    }
    // Text is stored as given, without trimming, and this case never fails.
    case SettingKind::Text: setText(id, value.toString()); return true;
    case SettingKind::Color: {
        const auto colour = ColorFromText(value);
        if (!colour)
            return false;
        setColor(id, *colour);
        return true;
    }
    // Font kinds cannot be set from text, so they report failure.
    case SettingKind::Font:
    case SettingKind::FontOptions: break;
    }
    return false;
}

}  // namespace kx
