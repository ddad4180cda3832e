/*
 * Builds the settings that the preferences "Default..." command puts back. It starts from a
 * default-constructed kx::SettingsData, which serves as the first-run values. It then copies over,
 * from the current settings, each setting whose control name is in kKept. Finally it overrides a
 * handful of values with its own choices. Names are turned into ids through SettingByName, so
 * every name used here has to be one that lookup knows.
 */
#include "app/prefs/prefsdefaults.h"

#include "app/prefs/prefswidgets.h"

#include <QLatin1StringView>

namespace {

// Turns a control name into its setting id. The lookup result is dereferenced without a check, so
// the name must be a known setting.
kx::SettingId Id(const char *name)
{
    return *kx::SettingByName(QString::fromLatin1(name));
}

// Machine-specific settings, the word wrap, the unicode switches and the
// author identity (typed in once, not a preference).
constexpr const char *kKept[] = {
    "chkEditorWordWrap", "selPHPLanguage", "edtHelpPHP", "edtHelpHTML", "edtHelpCSS", "edtHelpXML", "edtHelpSQL",
    "rbHTML", "rbCode", "edt_browser_firefox", "edt_browser_ie", "edt_browser_netscape", "edt_browser_opera",
    "edt_browser_safari", "checkbox_start_unicode", "edt_localserverpath", "edt_port", "edt_serverpath",
    "edt_database", "edt_documentation", "edt_testframework", "edt_ftp", "edt_ftpname", "chk_autocomplete",
    "chk_unicode_show", "edtSvnPath", "edtLiveSyntaxPHP", "edtAuthorName", "edtAuthorEmail", "edtAuthorCompany",
    "PasswordCipherKey",
};

}  // namespace

bool KeptByDefaults(kx::SettingId id)
{
    // Linear scan that does one name lookup per kept entry on every call. PreferenceDefaults calls
    // it once for each setting.
    for (const char *name : kKept) {
        if (Id(name) == id)
            return true;
    }
    return false;
}

kx::SettingsData PreferenceDefaults(const kx::SettingsData &current)
{
    const kx::SettingsData firstRun;
    // The result starts as a copy of the first-run values; only kept settings are then taken from
    // `current`.
    kx::SettingsData values = firstRun;
    for (int i = 0; i < kx::kSettingCount; ++i) {
        const auto id = kx::SettingId(i);
        if (!KeptByDefaults(id))
            continue;
        // The kept value is copied through the accessor that matches the setting's kind. Int and
        // Index share the number accessor here.
        switch (kx::Setting(id).kind) {
        case kx::SettingKind::Bool: values.setChecked(id, current.checked(id)); break;
        case kx::SettingKind::Text: values.setText(id, current.text(id)); break;
        case kx::SettingKind::Int:
        case kx::SettingKind::Index: values.setNumber(id, current.number(id)); break;
        case kx::SettingKind::Color: values.setColor(id, current.color(id)); break;
        case kx::SettingKind::Font: values.setFont(id, current.font(id)); break;
        case kx::SettingKind::FontOptions: values.setFontOptions(id, current.fontOptions(id)); break;
        }
    }
    // These assignments run after the copying loop, so they would win over a kept value. None of
    // the names set from here on is in kKept.
    values.setChecked(Id("chkEditorAutoCorrectCorrectOnMouseDown"), true);
    values.setChecked(Id("chk_codemanager_completion_buildin"), false);
    values.setChecked(Id("cb_ce_general_hottrack"), true);
    values.setChecked(Id("chk_codemanager_completion_accept_enter"), true);
    values.setColor(Id("colEditorEdgeColor"), kx::ColorValue::fromRgb(0xFFFFFF));
    values.setText(Id("edtFilesystemFilter"),
                   QStringLiteral("*.html;*.htm;*.xhtml;*.shtml;*.shtm;*.css;*.xml;*.xsd;*.xsl;*.xslt;*.dtd;*.php;"
                                  "*.php3;*.php4;*.php5;*.phtml;*.inc;*.tpl;*.sql;*.txt"));
    values.setText(Id("edtAssExt"), QStringLiteral("php;php3;php4;php5"));
    values.setText(Id("edtCodePages"), QStringLiteral("0"));
    // The editor font is read back from the first-run values and only its name, size and height
    // are replaced, so its other fields keep their first-run state. For 10 pt, FontHeightOfSize
    // gives -13.
    kx::FontSetting editor = values.font(Id("FontDialog1.Font"));
    editor.name = QStringLiteral("Courier New");
    editor.size = 10;
    editor.height = FontHeightOfSize(10);
    values.setFont(Id("FontDialog1.Font"), editor);
    // Same for the gutter font: 8 pt gives a height of -11, and its colour is set to black.
    kx::FontSetting gutter = values.font(Id("FontDialogGutter.Font"));
    gutter.name = QStringLiteral("Courier New");
    gutter.size = 8;
    gutter.height = FontHeightOfSize(8);
    gutter.color = kx::ColorValue::fromRgb(0x000000);
    values.setFont(Id("FontDialogGutter.Font"), gutter);
    // The web-search addresses are their first-run values already.
    return values;
}
