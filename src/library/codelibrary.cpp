/*
 * Maps code library numbers to their captions and file names, and turns a chosen library item into
 * a TCodeLibAction. CodeLibInsertion picks a rule by library and tree level: shallow levels exit,
 * and deeper ones wrap text around the selection, replace it, or, for PHP without a document, ask
 * for a manual lookup. Wrap and Replace fill in the action only when a document is open, so
 * otherwise the action keeps its defaults.
 */
#include "library/codelibrary.h"

#include <utility>

namespace kx::library {
namespace {

struct TLibraryRow {
    const char *caption;
    const char *file;
};

// Indexed by library number; CodeLibInsertion casts the same number to TCodeLib, so each row sits
// at its library's position.
constexpr TLibraryRow kLibraries[kCodeLibCount] = {
    {"PHP", "codelib_php.xml"},     {"phpDocumentor", "codelib_phpdocumentor.xml"},
    {"Smarty", "codelib_smarty.xml"}, {"HTML", "codelib_html.xml"},
    {"CSS", "codelib_css.xml"},     {"JavaScript", "codelib_js.xml"},
    {"VBScript", "codelib_vb.xml"}, {"SQL", "codelib_sql.xml"},
    {"Perl", "codelib_perl.xml"},   {"Java", "codelib_java.xml"},
    {"C#", "codelib_csharp.xml"},   {"Python", "codelib_python.xml"},
    {"Ruby", "codelib_ruby.xml"},
};

// The Smarty tags whose texts differ from their captions or close again.
struct TSmartyRow {
    const char *tag;
    const char *open;
    const char *close;
};

// Matched against the lowered caption, so the tags are lowercase; an empty close text puts nothing
// after the selection.
constexpr TSmartyRow kSmartyTags[] = {
    {"{capture}", "{capture}", "{/capture}"},
    {"{config_load}", "{config_load}", ""},
    {"{foreach}", "{foreach}", "{/foreach}"},
    {"{foreachelse}", "{foreachelse}", ""},
    {"{if}", "{if}", "{/if}"},
    {"{elseif}", "{elseif}", ""},
    {"{else}", "{else}", ""},
    {"{include_php}", "{include_php}", ""},
    {"{include}", "{include file=\"\"}", ""},
    {"{insert}", "{insert}", ""},
    {"{ldelim}{rdelim}", "{ldelim}", "{rdelim}"},
    {"{literal}", "{literal}", "{/literal}"},
    {"{php}", "{php}", "{/php}"},
    {"{section}", "{section}", "{/section}"},
    {"{sectionelse}", "{sectionelse}", ""},
    {"{strip}", "{strip}", "{/strip}"},
};

TCodeLibAction Wrap(QString open, QString close, bool hasDocument)
{
    TCodeLibAction action;
    if (hasDocument) {
        action.kind = TCodeLibAction::Kind::Wrap;
        action.open = std::move(open);
        action.close = std::move(close);
    }
    return action;
}

TCodeLibAction Replace(QString text, bool hasDocument)
{
    TCodeLibAction action;
    if (hasDocument) {
        action.kind = TCodeLibAction::Kind::Replace;
        action.open = std::move(text);
    }
    return action;
}

// Level 2 items are tags, or under the special image the comment and variable forms; level 3 items
// are attributes. Any other level, or an unknown special item, gives a default action.
TCodeLibAction SmartyRule(int level, int imageIndex, const QString &text, bool hasDocument)
{
    const QString lowered = text.toLower();
    if (level == 2 && imageIndex == kSmartySpecialImage) {
        if (lowered == QLatin1String("comment"))
            return Wrap(QStringLiteral("{* "), QStringLiteral(" *}"), hasDocument);
        if (lowered == QLatin1String("variable"))
            return Wrap(QStringLiteral("{$"), QStringLiteral("}"), hasDocument);
        return {};
    }
    if (level == 2) {
        for (const TSmartyRow &row : kSmartyTags) {
            if (lowered == QLatin1String(row.tag))
                return Wrap(QLatin1String(row.open), QLatin1String(row.close), hasDocument);
        }
        // A modifier such as "truncate()" becomes open text "truncate(" and close text ")"; its
        // case is kept, unlike in the tag match.
        if (text.contains(QLatin1String("()"))) {
            QString name = text;
            name.remove(QStringLiteral("()"));
            return Wrap(name + QLatin1Char('('), QStringLiteral(")"), hasDocument);
        }
        return Wrap(text, QString(), hasDocument);
    }
    // For "name" this gives name=" before the selection and " after it.
    if (level == 3)
        return Wrap(text + QStringLiteral("=\""), QStringLiteral("\""), hasDocument);
    return {};
}

}  // namespace

QString CodeLibCaption(int library)
{
    return library >= 0 && library < kCodeLibCount ? QString::fromLatin1(kLibraries[library].caption) : QString();
}

QString CodeLibFileName(int library)
{
    return library >= 0 && library < kCodeLibCount ? QString::fromLatin1(kLibraries[library].file) : QString();
}

QString CodeLibFolder(const QString &programFolder)
{
    // Adds no separator, so programFolder must already end with one.
    return programFolder + QStringLiteral("libraries/");
}

TCodeLibAction CodeLibInsertion(int library, int level, int imageIndex, const QString &text, bool hasDocument)
{
    const auto lib = static_cast<TCodeLib>(library);
    // Levels up to this one exit: SQL items start one level deeper, so SQL level 2 exits while PHP
    // level 2 inserts.
    const int lastExitLevel = lib == TCodeLib::SQL ? 2 : 1;
    if (library < 0 || library >= kCodeLibCount || level <= lastExitLevel) {
        TCodeLibAction action;
        action.exit = true;
        return action;
    }

    TCodeLibAction action;
    switch (lib) {
    case TCodeLib::PHP:
        if (level == 2) {
            // Without a document the item's text is passed on for a manual lookup instead of being
            // inserted.
            if (hasDocument) {
                action = Wrap(text.toLower() + QLatin1Char('('), QStringLiteral(")"), true);
            } else {
                action.kind = TCodeLibAction::Kind::ManualLookup;
                action.open = text;
            }
        }
        break;
    case TCodeLib::PhpDocumentor:
        if (level == 2)
            action = Wrap(text + QLatin1Char(' '), QString(), hasDocument);
        break;
    case TCodeLib::Smarty:
        action = SmartyRule(level, imageIndex, text, hasDocument);
        // Set even when the rule gives a default action.
        action.expand = true;
        break;
    case TCodeLib::HTML:
        if (level == 2)
            action = Replace(text.toLower(), hasDocument);
        else if (level == 3)
            action = Wrap(text.toLower() + QStringLiteral("=\""), QStringLiteral("\""), hasDocument);
        // As with Smarty, set at every level, even when no text is inserted.
        action.expand = true;
        break;
    case TCodeLib::CSS:
        if (level == 2)
            action = Replace(text + QLatin1Char(':'), hasDocument);
        break;
    case TCodeLib::JavaScript:
    case TCodeLib::VBScript:
        if (level == 2)
            action = Wrap(text + QLatin1Char('('), QStringLiteral(")"), hasDocument);
        break;
    case TCodeLib::SQL:
        if (level == 3)
            action = Replace(text, hasDocument);
        break;
    case TCodeLib::Perl:
    case TCodeLib::Java:
    case TCodeLib::CSharp:
    case TCodeLib::Python:
    case TCodeLib::Ruby:
        if (level == 2)
            action = Replace(text, hasDocument);
        break;
    }
    return action;
}

}  // namespace kx::library
