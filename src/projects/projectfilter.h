#pragma once

// The include and exclude filters of one project, compiled once so that a
// test costs one upper-casing of the name plus one comparison per entry.

#include <QList>
#include <QRegularExpression>
#include <QString>

class IXMLFilterItemsType;
class IXMLProjectType;

struct TProjectFilterLoad
{
    bool Ok = true;
    QString Error;
};

class TProjectFilterClass
{
public:
    // Uses: which callers an entry applies to.
    enum TUse
    {
        UseParser = 0,  // code parser
        UseProject = 1, // project browser and FTP upload
    };

    TProjectFilterClass() = default;
    virtual ~TProjectFilterClass() = default;

    void Clear();
    bool HasFilters() const;

    // Replaces the entries from the project's "filters". An item whose
    // regExpr, isForParser or isForProject cannot be read stops the load
    // there (the entries before it stay) and is reported in the result.
    // Regular expressions that do not compile are left out silently.
    TProjectFilterLoad LoadFromProject(const IXMLProjectType &project);

    // name is a bare file or folder name; use is 0 or 1 (TUse).
    // Matching only reads the object; still, a scan on another thread should
    // load an object of its own (from a CloneProjects copy of the project).
    bool MatchFile(const QString &name, int use) const;
    bool MatchDirectory(const QString &name, int use) const;

    // "*" any run of characters, "?" one character, others themselves.
    // A remainder of two or more stars does not match an exhausted name.
    static bool WildcardMatch(const QString &name, const QString &pattern);
    // The engine's error text for a pattern it rejects, else empty.
    static QString RegExprError(const QString &pattern);

private:
    struct TEntry
    {
        QString Pattern; // wildcards upper-cased
        QRegularExpression Expression;
        int UseMask = 0; // bit 0 parser, bit 1 project
    };
    struct TEntries
    {
        QList<TEntry> Wildcards;
        QList<TEntry> Expressions;
        bool IsEmpty() const { return Wildcards.isEmpty() && Expressions.isEmpty(); }
    };

    TProjectFilterLoad LoadItems(const IXMLFilterItemsType &items, TEntries &entries);
    static bool Matches(const TEntries &include, const TEntries &exclude, const QString &name, int use);
    static bool AnyMatches(const TEntries &entries, const QString &upperName, const QString &name, int useBit);

    TEntries m_fileInclude;
    TEntries m_fileExclude;
    TEntries m_folderInclude;
    TEntries m_folderExclude;
};
