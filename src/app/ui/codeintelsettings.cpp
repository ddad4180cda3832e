/*
 * Builds the code manager's settings from the settings store. Nineteen check boxes become the bits
 * of CompletionOptions; three setting texts become timings with their defaults, and the priority
 * is a clamped number. The syntax checks, the PHP path and the to-do and bug prefixes are read as
 * they are.
 */
#include "app/ui/codeintelsettings.h"

#include "settings/settingsdata.h"

namespace {

int ItemNumber(const kx::SettingsData &s, QStringView name, int fallback)
{
    // An unknown name, or a text that is no integer such as an empty one, leaves ok false and
    // gives the fallback.
    const std::optional<kx::SettingId> id = kx::SettingByName(name);
    bool ok = false;
    const int value = id ? s.itemText(*id).toInt(&ok) : 0;
    return ok ? value : fallback;
}

} // namespace

TCodeManagerSettings BuildCodeManagerSettings(const kx::SettingsData &s)
{
    TCodeManagerSettings c;
    // The check boxes in the order of the option bits.
    static const char16_t *const optionBoxes[] = {
        u"chk_codemanager_completion_buildin",
        u"chk_codemanager_completion_space",
        u"chk_codemanager_completion_fullmatch",
        u"chk_codemanager_completion_autotrigger",
        u"chk_codemanager_completion_trigger_html_open",
        u"chk_codemanager_completion_trigger_html_close",
        u"chk_codemanager_completion_trigger_entity",
        u"chk_codemanager_completion_trigger_php_classes",
        u"chk_codemanager_completion_trigger_php_objects",
        u"chk_codemanager_completion_trigger_php_variables",
        u"chk_codemanager_completion_remove_duplicate_variables",
        u"chk_codemanager_completion_show_php_functions_parameters",
        u"chk_codemanager_completion_keywords",
        u"chk_codemanager_completion_accepttab",
        u"chk_codemanager_completion_accept_enter",
        u"chk_codemanager_completion_closeifempty",
        u"chkEditorTooltipExtendedInformation",
        u"chk_codemanager_completion_sort",
        u"chk_codemanager_completion_nomatch",
    };
    // Bit i stands for the i-th box: if only the first and fourth are checked the value is 1 + 8 =
    // 9, so reordering the list changes what each bit means.
    c.CompletionOptions = 0;
    for (size_t bit = 0; bit < std::size(optionBoxes); ++bit)
        if (s.checked(QStringView(optionBoxes[bit])))
            c.CompletionOptions |= 1u << bit;
    // Each is parsed from the setting's item text; a text such as "500" gives 500, and anything
    // that is no integer gives the default shown.
    c.CompletionAutoTimer = ItemNumber(s, u"cb_codemanager_completion_autotimer", 1000);
    c.WaitAfterFileChange = ItemNumber(s, u"cb_codemanager_completion_filechange", 250);
    c.ThreadWaitAfterProcess = ItemNumber(s, u"cb_codemanager_completion_nextparser", 0);
    // Clamped to 0..6 before the cast, so 9 gives 6 and -1 gives 0.
    c.ThreadPriority = TCodeThreadPriority(std::clamp(s.number(u"cb_codemanager_completion_priority"), 0, 6));

    TWebLexSyntaxCheckSettings &check = c.SyntaxCheck;
    check.PhpSyntaxCheck = s.checked(u"chk_realtimesyntaxcheck");
    check.WebLexSyntaxCheck = s.checked(u"chk_realtimesyntaxcheck_html_css");
    const QString php = s.text(u"edtLiveSyntaxPHP").trimmed();
    // An empty or blank path falls back to "php".
    check.PhpPath = php.isEmpty() ? QStringLiteral("php") : php;
    // The prefixes are kept as stored, with no trimming.
    check.TodoItemsPrefix1 = s.text(u"edt_todo_php_prefix");
    check.TodoItemsPrefix2 = s.text(u"edt_todo_html_prefix");
    check.BugItemsPrefix1 = s.text(u"edt_bug_php_prefix");
    check.BugItemsPrefix2 = s.text(u"edt_bug_html_prefix");
    return c;
}
