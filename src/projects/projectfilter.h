#pragma once

// The include and exclude filters of one project, compiled once so that a
// test costs one upper-casing of the name plus one comparison per entry.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>

class IXMLFilterItemsType;
class IXMLProjectType;

// Plain ASCII upper case: file names are compared the same way whatever the
// locale.
QString UpperAscii(const QString &text);

struct TProjectFilterLoad
{
    bool Ok = true;
    // Items whose regExpr, isForParser or isForProject could not be read
    // (each read as False), one line each.
    QStringList Warnings;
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

    // Replaces the entries from the project's "filters". A regExpr,
    // isForParser or isForProject that cannot be read counts as False and is
    // reported in the result. Regular expressions that do not compile are
    // left out silently.
    TProjectFilterLoad LoadFromProject(const IXMLProjectType &project);

    // The project's filters compiled once into an object that nobody changes
    // afterwards, so that any number of threads may match with it at once.
    static std::shared_ptr<const TProjectFilterClass> Compile(const IXMLProjectType &project,
                                                              QStringList *warnings = nullptr);

    // name is a bare file or folder name; use is 0 or 1 (TUse). Matching
    // only reads the object (the expressions are compiled at load).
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

    static void LoadItems(const IXMLFilterItemsType &items, TEntries &entries, TProjectFilterLoad &result);
    static bool Matches(const TEntries &include, const TEntries &exclude, const QString &name, int use);
    static bool AnyMatches(const TEntries &entries, const QString &upperName, const QString &name, int useBit);

    TEntries m_fileInclude;
    TEntries m_fileExclude;
    TEntries m_folderInclude;
    TEntries m_folderExclude;
};
