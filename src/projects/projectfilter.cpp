/*
 * Compiles a project's include and exclude filters, for files and for folders, into four entry
 * lists and answers whether a name passes them for the parser use or the project use.
 * LoadFromProject reads every filter item either into a wildcard entry, upper-cased once, or into
 * a case-insensitive regular expression, optimised once. It also gathers warnings for unreadable
 * flags, and Compile wraps the result in a shared const object. MatchFile and MatchDirectory
 * upper-case the name once and test it against the include list, then the exclude list, through
 * AnyMatches and WildcardMatch.
 */
#include "projects/projectfilter.h"
#include "projects/projectsxml.h"

#include <vector>

QString UpperAscii(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        // Only a to z change. Other letters, such as accented ones, are left as they are, so
        // wildcard matching ignores case for ASCII letters only.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return upper;
}

namespace {

QString UnreadableValue(const char *element, int index, const QString &pattern)
{
    // Placeholders: %1 is the item's 1-based position, %2 its pattern and %3 the element name.
    return QStringLiteral("Filter item %1 (\"%2\"): \"%3\" is not True or False; read as False.")
        .arg(index + 1)
        .arg(pattern, QLatin1String(element));
}

} // namespace

void TProjectFilterClass::Clear()
{
    m_fileInclude = {};
    m_fileExclude = {};
    m_folderInclude = {};
    m_folderExclude = {};
}

bool TProjectFilterClass::HasFilters() const
{
    return !m_fileInclude.IsEmpty() || !m_fileExclude.IsEmpty() || !m_folderInclude.IsEmpty()
        || !m_folderExclude.IsEmpty();
}

TProjectFilterLoad TProjectFilterClass::LoadFromProject(const IXMLProjectType &project)
{
    // A load that stops half-way must not leave another project's entries
    // in the lists it did not reach.
    Clear();
    const IXMLFiltersType filters = project.Filters();
    TProjectFilterLoad result;
    LoadItems(filters.Files().IncludeItems(), m_fileInclude, result);
    LoadItems(filters.Files().ExcludeItems(), m_fileExclude, result);
    LoadItems(filters.Directories().IncludeItems(), m_folderInclude, result);
    LoadItems(filters.Directories().ExcludeItems(), m_folderExclude, result);
    // Ok is false as soon as any item gave a warning, even though every list was still loaded.
    result.Ok = result.Warnings.isEmpty();
    return result;
}

std::shared_ptr<const TProjectFilterClass> TProjectFilterClass::Compile(const IXMLProjectType &project,
                                                                      QStringList *warnings)
{
    auto filter = std::make_shared<TProjectFilterClass>();
    const TProjectFilterLoad load = filter->LoadFromProject(project);
    // The warnings are copied out before the filter is returned as const, after which it is never
    // changed.
    if (warnings)
        *warnings = load.Warnings;
    return filter;
}

void TProjectFilterClass::LoadItems(const IXMLFilterItemsType &items, TEntries &entries, TProjectFilterLoad &result)
{
    entries = {};
    const int count = items.Count();
    for (int i = 0; i < count; ++i) {
        const IXMLFilterItemType item = items.Item(i);
        const QString pattern = item.MatchPattern();
        // Items without a pattern are skipped with no warning.
        if (pattern.isEmpty())
            continue;
        const std::optional<bool> forParser = item.IsForParser();
        const std::optional<bool> forProject = item.IsForProject();
        const std::optional<bool> regExpr = item.RegExpr();
        // An unreadable value counts as False: the item then applies to
        // fewer uses rather than throwing the whole project's filters away.
        for (const auto &[value, element] : {std::pair{&forParser, "isForParser"}, std::pair{&forProject, "isForProject"},
                                             std::pair{&regExpr, "regExpr"}}) {
            if (!*value)
                result.Warnings.append(UnreadableValue(element, i, pattern));
        }
        TEntry entry;
        // Bit 0 marks the parser use and bit 1 the project use, matching the useBit that Matches
        // derives from TUse.
        entry.UseMask = (forParser.value_or(false) ? 1 : 0) | (forProject.value_or(false) ? 2 : 0);
        if (regExpr.value_or(false)) {
            entry.Expression = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
            // An expression that does not compile is dropped without a warning. RegExprError lets
            // an editor check a pattern beforehand.
            if (!entry.Expression.isValid())
                continue;
            // Compiled here, once, so that matching later only reads it.
            entry.Expression.optimize();
            entry.Pattern = pattern;
            entries.Expressions.append(entry);
        } else {
            // Wildcard patterns are upper-cased here, so that matching only has to upper-case the
            // name.
            entry.Pattern = UpperAscii(pattern);
            entries.Wildcards.append(entry);
        }
    }
}

bool TProjectFilterClass::MatchFile(const QString &name, int use) const
{
    return Matches(m_fileInclude, m_fileExclude, name, use);
}

bool TProjectFilterClass::MatchDirectory(const QString &name, int use) const
{
    return Matches(m_folderInclude, m_folderExclude, name, use);
}

bool TProjectFilterClass::Matches(const TEntries &include, const TEntries &exclude, const QString &name, int use)
{
    // With neither list filled, every name passes.
    if (include.IsEmpty() && exclude.IsEmpty())
        return true;
    // UseParser (0) gives bit 1 and UseProject (1) gives bit 2, so an entry with UseMask 2 is
    // never consulted for the parser. When an include list is filled but none of its entries
    // serves this use, no name passes for that use.
    const int useBit = 1 << use;
    const QString upperName = UpperAscii(name);
    if (!include.IsEmpty() && !AnyMatches(include, upperName, name, useBit))
        return false;
    // An exclude match wins over an include match.
    return exclude.IsEmpty() || !AnyMatches(exclude, upperName, name, useBit);
}

bool TProjectFilterClass::AnyMatches(const TEntries &entries, const QString &upperName, const QString &name, int useBit)
{
    // Wildcards are tested against the upper-cased name. Expressions get the name as given, since
    // they carry their own case-insensitive option.
    for (const TEntry &entry : entries.Wildcards) {
        if ((entry.UseMask & useBit) && WildcardMatch(upperName, entry.Pattern))
            return true;
    }
    for (const TEntry &entry : entries.Expressions) {
        if ((entry.UseMask & useBit) && entry.Expression.match(name).hasMatch())
            return true;
    }
    return false;
}

bool TProjectFilterClass::WildcardMatch(const QString &name, const QString &pattern)
{
    const qsizetype n = name.size();
    const qsizetype m = pattern.size();
    // The remaining pattern is exactly "*": matches whatever is left.
    auto loneStar = [&](qsizetype j) { return j == m - 1 && pattern.at(j) == QLatin1Char('*'); };

    // Without a star, the lengths must agree and each position must match, with "?" taking any
    // character: "A?C" matches "ABC" but not "ABCD".
    if (!pattern.contains(QLatin1Char('*'))) {
        if (n != m)
            return false;
        for (qsizetype i = 0; i < n; ++i) {
            if (pattern.at(i) != QLatin1Char('?') && pattern.at(i) != name.at(i))
                return false;
        }
        return true;
    }

    // Set of pattern positions reachable after each name character; a star
    // may stand for nothing only while some of the name is left.
    std::vector<char> states(m + 1, 0);
    std::vector<char> next(m + 1, 0);
    states[0] = 1;
    // Each pass first lets a reachable star also reach the position after it. It then moves every
    // live position over name character i: a star stays put, while "?" or an equal character
    // advances. For "*.INC" against "A.INC", after "A" only the star is live, after "." position 2
    // is live, and after "C" position 5, the end, is reached.
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = 0; j < m; ++j) {
            if (states[j] && pattern.at(j) == QLatin1Char('*'))
                states[j + 1] = 1;
        }
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (qsizetype j = 0; j < m; ++j) {
            if (!states[j])
                continue;
            // A star that ends the pattern swallows the rest of the name, so the search stops
            // early.
            if (loneStar(j))
                return true;
            const QChar p = pattern.at(j);
            if (p == QLatin1Char('*'))
                next[j] = 1;
            else if (p == QLatin1Char('?') || p == name.at(i))
                next[j + 1] = 1;
            else
                continue;
            any = true;
        }
        // With no live position left, no later character can bring back a match.
        if (!any)
            return false;
        states.swap(next);
    }
    // The name is used up, so it matches only if the whole pattern was consumed or only its
    // closing star remains.
    return states[m] || (m > 0 && states[m - 1] && loneStar(m - 1));
}

QString TProjectFilterClass::RegExprError(const QString &pattern)
{
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    // The expression is built with the same option that LoadItems uses, so a pattern passes here
    // exactly when a load would keep it.
    return expression.isValid() ? QString() : expression.errorString();
}
