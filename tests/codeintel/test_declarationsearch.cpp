// The declaration chooser's rows without its window: texts, filters,
// sorting, the caption of the kinds and the history.

#include "codeintel/declarationsearch.h"

#include <gtest/gtest.h>

// Readable failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Builds one search hit from UTF-8 literals; the owner stays empty unless given.
TCodeSearchRec Hit(const char *file, int line, int column, const char *name, TCodeItemKind kind,
                   const char *owner = "")
{
    TCodeSearchRec hit;
    hit.FileName = QString::fromUtf8(file);
    hit.Line = line;
    hit.Column = column;
    hit.Name = QString::fromUtf8(name);
    hit.Kind = kind;
    hit.OwnerName = QString::fromUtf8(owner);
    return hit;
}

// Seven hits over three files; two carry the owner "Widget", so they show as members.
TCodeSearchRecArray Hits()
{
    return {
        Hit("/p/b.php", 3, 10, "getName", cikFunction),
        Hit("/p/a.php", 5, 14, "getLabel", cikFunction, "Widget"),
        Hit("/p/a.php", 2, 7, "Widget", cikClass),
        Hit("/p/a.php", 4, 11, "SIZE", cikConstant, "Widget"),
        Hit("/p/b.php", 7, 1, "budget", cikVariable),
        Hit("/p/lib/c.php", 1, 11, "Named", cikInterface),
        Hit("/p/a.php", 9, 5, "LIMIT", cikConstant),
    };
}

// Display names in current row order, so each result reflects both filtering and sorting.
QStringList Names(const TDeclarationList &list)
{
    QStringList names;
    for (int row = 0; row < list.RowCount(); ++row)
        names << list.DisplayName(row);
    return names;
}

} // namespace

TEST(DeclarationSearch, RowTexts)
{
    struct Case {
        TCodeSearchRec hit;
        const char *name, *kind;
        int image;
    };
    // Covers the first six hits; the seventh, a constant without an owner, shows up only in the
    // list tests.
    const TCodeSearchRecArray hits = Hits();
    for (const Case &c : std::initializer_list<Case>{
             {hits[0], "getName", "Function", 6},
             {hits[1], "Widget::getLabel", "Function", 6},
             {hits[2], "Widget", "Class", 5},
             {hits[3], "Widget::SIZE", "Constant", 8},
             {hits[4], "budget", "Variable", 8},
             {hits[5], "Named", "Interface", 5},
         }) {
        // A hit with an owner shows as "Owner::Name". Images: 6 for functions, 5 for classes and
        // interfaces, 8 for constants and variables.
        EXPECT_EQ(DeclarationDisplayName(c.hit), QString::fromUtf8(c.name));
        EXPECT_EQ(DeclarationKindText(c.hit), QString::fromUtf8(c.kind));
        EXPECT_EQ(DeclarationImageIndex(c.hit), c.image) << c.name;
    }
    EXPECT_EQ(DeclarationLocationText(hits[1]), QStringLiteral("/p/a.php (Ln 5: Col 14)"));
}

TEST(DeclarationSearch, FiltersByNameFileAndKind)
{
    TDeclarationList list;
    list.SetHits(Hits());
    list.Apply();
    // Shown rows over all hits.
    EXPECT_EQ(list.CountText(), QStringLiteral("7/7"));
    // Sorted by the name text ignoring case; members under their class.
    EXPECT_EQ(Names(list), QStringList({"budget", "getName", "LIMIT", "Named", "Widget", "Widget::getLabel",
                                        "Widget::SIZE"}));

    // The name filter matches anywhere in the shown name.
    list.NameFilter = QStringLiteral("get");
    // "get" also matches inside "budget" and "Widget", and the rows stay sorted by name.
    list.Apply();
    EXPECT_EQ(Names(list), QStringList({"budget", "getName", "Widget", "Widget::getLabel", "Widget::SIZE"}));
    EXPECT_EQ(list.CountText(), QStringLiteral("5/7"));

    // The kind mask narrows further while the name filter stays in force.
    list.KindMask = dkFunctions;
    list.Apply();
    EXPECT_EQ(Names(list), QStringList({"getName", "Widget::getLabel"}));

    list.NameFilter.clear();
    list.KindMask = dkClasses | dkConstants;
    // The file filter "A.PHP" matches "/p/a.php", so file matching ignores case.
    list.FileFilter = QStringLiteral("A.PHP");
    list.Apply();
    EXPECT_EQ(Names(list), QStringList({"LIMIT", "Widget", "Widget::SIZE"}));

    list.FileFilter = QStringLiteral("nothing");
    list.Apply();
    EXPECT_EQ(list.RowCount(), 0);
    // With no rows shown, the total still counts every hit.
    EXPECT_EQ(list.CountText(), QStringLiteral("0/7"));
}

TEST(DeclarationSearch, SortsByTheClickedColumn)
{
    TDeclarationList list;
    list.SetHits(Hits());
    list.Apply();
    // Rows start sorted by name, so clicking the name column flips to descending, and
    // "Widget::SIZE" comes first.
    list.ClickColumn(TDeclarationColumn::Name);   // the sort column: reversed
    EXPECT_FALSE(list.Ascending());
    EXPECT_EQ(Names(list).first(), QStringLiteral("Widget::SIZE"));

    list.ClickColumn(TDeclarationColumn::Type);   // another column: ascending
    EXPECT_TRUE(list.Ascending());
    QStringList kinds;
    for (int row = 0; row < list.RowCount(); ++row)
        kinds << list.KindText(row);
    // The type column sorts by the kind text.
    EXPECT_EQ(kinds, QStringList({"Class", "Constant", "Constant", "Function", "Function", "Interface", "Variable"}));

    list.ClickColumn(TDeclarationColumn::Path);
    QStringList places;
    for (int row = 0; row < list.RowCount(); ++row)
        places << list.LocationText(row);
    EXPECT_EQ(places.first(), QStringLiteral("/p/a.php (Ln 2: Col 7)"));
    EXPECT_EQ(places.last(), QStringLiteral("/p/lib/c.php (Ln 1: Col 11)"));
}

TEST(DeclarationSearch, KindsCaptionFileNamesAndHistory)
{
    // Kinds are joined with "/" in this order, and the caption ends with a space.
    EXPECT_EQ(DeclarationCaption(dkAll), QStringLiteral("Jump to Function/Class/Interface/Constant/Variable Declaration "));
    EXPECT_EQ(DeclarationCaption(dkConstants), QStringLiteral("Jump to Constant Declaration "));

    // Clearing the boxes one by one leaves the last one ticked.
    int mask = dkAll;
    for (int bit : {dkFunctions, dkClasses, dkVariables, dkConstants})
        mask = ToggleDeclarationKind(mask, bit, false);
    // Clearing the constants box, the last one ticked, was refused.
    EXPECT_EQ(mask, dkConstants);
    EXPECT_EQ(ToggleDeclarationKind(mask, dkVariables, true), dkConstants | dkVariables);

    // Each file appears once, sorted, although a.php and b.php have several hits.
    EXPECT_EQ(DeclarationFileNames(Hits()), QStringList({"/p/a.php", "/p/b.php", "/p/lib/c.php"}));

    QStringList history{"one", "two"};
    AddToDeclarationHistory(history, QStringLiteral("three"));
    AddToDeclarationHistory(history, QStringLiteral("two"));
    AddToDeclarationHistory(history, QString());
    // A repeated entry moves to the front without a second copy, a new one is put at the front,
    // and an empty text is ignored.
    EXPECT_EQ(history, QStringList({"two", "three", "one"}));
}
