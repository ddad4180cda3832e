/*
 * Builds the start page's "Document Types" tree from fixed text lists and maps a chosen leaf's
 * text back to a highlighter, a starting text and, for SQL, a dialect index. NewDocumentKindOf
 * matches the lowered text against the kind table first, then against the dialect list, so the
 * tree's captions and those tables must stay spelled alike. TemplateSyntax picks the highlighter
 * of a template's category. Both functions turn PHP and HTML into Multi when intelligent
 * highlighting is on.
 */
#include "library/newdocumenttree.h"

#include "library/snippets.h"

namespace kx::library {
namespace {

// These are the SQL group's leaf captions, and their order is the sqlDialect index: "MySQL" is 1
// and "Sybase" is 7, so reordering the list changes what an index means.
const char *const kSqlDialects[] = {"Standard", "MySQL",       "MSSQL 2K", "MSSQL 7",
                                    "Ingres",   "Interbase 6", "Oracle",   "Sybase"};

// One leaf of the lookup: its caption in lower case, the highlighter it opens with and the text a
// new document starts with.
struct TKindRow {
    const char *text;  // lower case
    TSyntaxItem syntax;
    TNewDocumentKind::Text start;
};

// "sql" has no row here and matches no dialect either, so the SQL group node itself yields nothing
// from NewDocumentKindOf.
constexpr TKindRow kKinds[] = {
    {"php", TSyntaxItem::PHP, TNewDocumentKind::Text::Php},
    {"html", TSyntaxItem::HTML, TNewDocumentKind::Text::Html},
    {"css", TSyntaxItem::CSS, TNewDocumentKind::Text::Empty},
    {"xml", TSyntaxItem::XML, TNewDocumentKind::Text::Empty},
    {"javascript", TSyntaxItem::JS, TNewDocumentKind::Text::Empty},
    {"vbscript", TSyntaxItem::VB, TNewDocumentKind::Text::Empty},
    {"perl", TSyntaxItem::Perl, TNewDocumentKind::Text::Empty},
    {"java", TSyntaxItem::Java, TNewDocumentKind::Text::Empty},
    {"c#", TSyntaxItem::CSharp, TNewDocumentKind::Text::Empty},
    {"python", TSyntaxItem::Python, TNewDocumentKind::Text::Empty},
    {"ruby", TSyntaxItem::Ruby, TNewDocumentKind::Text::Empty},
    {"none", TSyntaxItem::None, TNewDocumentKind::Text::Empty},
};

}  // namespace

TTreeNodeDecl NewDocumentTree()
{
    // Every leaf gets kLeafImage and no children; only the root and the SQL group get other
    // pictures.
    auto leaf = [](const char *text) { return TTreeNodeDecl{QString::fromLatin1(text), kLeafImage, {}}; };
    TTreeNodeDecl sql{QStringLiteral("SQL"), kGroupImage, {}};
    for (const char *dialect : kSqlDialects)
        sql.children << leaf(dialect);
    TTreeNodeDecl root{QStringLiteral("Document Types"), kRootImage, {}};
    // This order, with SQL after VBScript, is the order the tree shows. It does not depend on the
    // order of kKinds.
    for (const char *text : {"PHP", "HTML", "CSS", "XML", "JavaScript", "VBScript"})
        root.children << leaf(text);
    root.children << sql;
    for (const char *text : {"Perl", "Java", "C#", "Python", "Ruby", "None"})
        root.children << leaf(text);
    return root;
}

std::optional<TNewDocumentKind> NewDocumentKindOf(const QString &nodeText, bool intelligentHighlighting)
{
    const QString lowered = nodeText.toLower();
    for (const TKindRow &row : kKinds) {
        if (lowered != QLatin1String(row.text))
            continue;
        // -1 marks a kind that is not an SQL dialect.
        TNewDocumentKind kind{row.syntax, row.start, -1};
        // Only the highlighter changes: "HTML" with intelligent highlighting gives Multi but keeps
        // Text::Html as its starting text.
        if (intelligentHighlighting && (row.syntax == TSyntaxItem::PHP || row.syntax == TSyntaxItem::HTML))
            kind.syntax = TSyntaxItem::Multi;
        return kind;
    }
    // Both sides are lowered, so "mssql 7" matches "MSSQL 7" and gives dialect 3.
    for (int i = 0; i < int(std::size(kSqlDialects)); ++i) {
        if (lowered == QLatin1String(kSqlDialects[i]).toString().toLower())
            return TNewDocumentKind{TSyntaxItem::SQL, TNewDocumentKind::Text::Empty, i};
    }
    return std::nullopt;
}

TSyntaxItem TemplateSyntax(int category, bool intelligentHighlighting)
{
    // Category 0 ("General") opens with no highlighter, although CategoryBodySyntax gives PHP for
    // it.
    const TSyntaxItem syntax = category == 0 ? TSyntaxItem::None : CategoryBodySyntax(category);
    // Mixed highlighting is for pages, as when a file is opened: a CSS or
    // JavaScript template keeps its own language.
    if (intelligentHighlighting && (syntax == TSyntaxItem::PHP || syntax == TSyntaxItem::HTML))
        return TSyntaxItem::Multi;
    return syntax;
}

}  // namespace kx::library
