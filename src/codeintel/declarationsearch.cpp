/*
 * Backs the "Jump to Declaration" dialog. The free functions turn a hit into the texts a row
 * shows, map kinds to filter bits and pictures, build the caption and keep the history.
 * TDeclarationList caches every hit's texts in SetHits. Apply then fills FRows with the indexes of
 * the hits that pass the filters and sorts them. SetHits empties the rows, so Apply must run
 * before any row is read. SetSort and ClickColumn re-sort only the rows already present.
 */
#include "codeintel/declarationsearch.h"

#include <algorithm>

QString DeclarationDisplayName(const TCodeSearchRec &hit)
{
    // Owner "Foo" and name "bar" give "Foo::bar"; with no owner the result is just "bar".
    return hit.OwnerName.isEmpty() ? hit.Name : QStringLiteral("%1::%2").arg(hit.OwnerName, hit.Name);
}

QString DeclarationKindText(const TCodeSearchRec &hit)
{
    switch (hit.Kind) {
    case cikFunction: return QStringLiteral("Function");
    case cikVariable: return QStringLiteral("Variable");
    case cikConstant: return QStringLiteral("Constant");
    case cikInterface: return QStringLiteral("Interface");
    case cikClass: return QStringLiteral("Class");
    // Any other kind gets an empty text, so its Type cell is blank and it sorts first ascending.
    default: return {};
    }
}

QString DeclarationLocationText(const TCodeSearchRec &hit)
{
    // For example, "a.php (Ln 12: Col 5)".
    return QStringLiteral("%1 (Ln %2: Col %3)").arg(hit.FileName).arg(hit.Line).arg(hit.Column);
}

int DeclarationImageIndex(const TCodeSearchRec &hit)
{
    switch (hit.Kind) {
    case cikFunction: return 6;
    case cikVariable:
    case cikConstant: return 8;
    case cikClass:
    case cikInterface: return 5;
    default: return -1;
    }
}

int DeclarationKindBit(TCodeItemKind kind)
{
    switch (kind) {
    case cikFunction: return dkFunctions;
    case cikClass:
    case cikInterface: return dkClasses;
    case cikConstant: return dkConstants;
    case cikVariable: return dkVariables;
    // A 0 bit fails the kind test whenever Apply filters. With no filter at all, Apply's direct
    // path still lists such hits.
    default: return 0;
    }
}

QString DeclarationCaption(int kindMask)
{
    QString kinds;
    if (kindMask & dkFunctions)
        kinds += QStringLiteral("Function/");
    if (kindMask & dkClasses)
        kinds += QStringLiteral("Class/Interface/");
    if (kindMask & dkConstants)
        kinds += QStringLiteral("Constant/");
    if (kindMask & dkVariables)
        kinds += QStringLiteral("Variable/");
    // chop drops the trailing "/". Mask 5 gives "Function/Constant", and so "Jump to
    // Function/Constant Declaration ".
    kinds.chop(1);
    return QStringLiteral("Jump to %1 Declaration ").arg(kinds);
}

int ToggleDeclarationKind(int kindMask, int bit, bool checked)
{
    const int mask = checked ? (kindMask | bit) : (kindMask & ~bit);
    // A change that would leave no kind is refused. For example, mask 1 with bit 1 unchecked gives
    // 0, so 1 is returned unchanged; mask 3 with bit 2 unchecked gives 1.
    return (mask & dkAll) ? mask : kindMask;
}

QStringList DeclarationFileNames(const TCodeSearchRecArray &hits)
{
    QStringList names;
    for (const TCodeSearchRec &hit : hits)
        names << hit.FileName;
    names.sort();
    names.removeDuplicates();
    return names;
}

void AddToDeclarationHistory(QStringList &history, const QString &text)
{
    if (text.isEmpty())
        return;
    // Removing every copy first keeps each text once, at the top.
    history.removeAll(text);
    history.prepend(text);
}

// ---------------------------------------------------------------- list

void TDeclarationList::SetHits(TCodeSearchRecArray hits)
{
    // Each hit's texts are built once here, so filtering and sorting never rebuild them. FTexts
    // stays index-parallel to FHits.
    FHits = std::move(hits);
    FTexts.clear();
    FTexts.reserve(size_t(FHits.size()));
    for (const TCodeSearchRec &hit : std::as_const(FHits)) {
        TTexts texts;
        texts.Name = DeclarationDisplayName(hit);
        texts.Kind = DeclarationKindText(hit);
        // Upper-case copies serve the substring filters; the case-folded keys serve sorting.
        texts.UpperName = texts.Name.toUpper();
        texts.UpperFile = hit.FileName.toUpper();
        texts.NameKey = texts.Name.toCaseFolded();
        texts.KindKey = texts.Kind.toCaseFolded();
        texts.LocationKey = DeclarationLocationText(hit).toCaseFolded();
        FTexts.push_back(std::move(texts));
    }
    // The rows stay empty until Apply runs.
    FRows.clear();
}

QString TDeclarationList::LocationText(int row) const { return DeclarationLocationText(Hit(row)); }

// For example, "3/10" for 3 rows shown out of 10 hits.
QString TDeclarationList::CountText() const { return QStringLiteral("%1/%2").arg(FRows.size()).arg(FHits.size()); }

void TDeclarationList::Apply()
{
    FRows.clear();
    const int count = int(FHits.size());
    // With no filter the rows are simply 0..count-1, and the kind test is skipped.
    if (NameFilter.isEmpty() && FileFilter.isEmpty() && KindMask == dkAll) {
        FRows.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            FRows[size_t(i)] = i;
    } else {
        // The filters are uppercased once per Apply. The name test runs against the display name,
        // so "FOO::" matches the members of Foo.
        const QString name = NameFilter.toUpper();
        const QString file = FileFilter.toUpper();
        for (int i = 0; i < count; ++i) {
            if (!(DeclarationKindBit(FHits[i].Kind) & KindMask))
                continue;
            const TTexts &texts = FTexts[size_t(i)];
            if (!name.isEmpty() && !texts.UpperName.contains(name))
                continue;
            if (!file.isEmpty() && !texts.UpperFile.contains(file))
                continue;
            FRows.push_back(i);
        }
    }
    // Filtering rebuilds FRows in hit order, so the current column and direction are applied
    // again.
    Sort();
}

void TDeclarationList::ClickColumn(TDeclarationColumn column)
{
    // Clicking the sort column flips its direction; clicking any other column sorts it ascending.
    SetSort(column, column == FSortColumn ? !FAscending : true);
}

void TDeclarationList::SetSort(TDeclarationColumn column, bool ascending)
{
    FSortColumn = column;
    FAscending = ascending;
    Sort();
}

void TDeclarationList::Sort()
{
    // Returns a reference into FTexts, so no comparison copies a string. Name is also the fallback
    // key.
    const auto key = [this](int hit) -> const QString & {
        const TTexts &texts = FTexts[size_t(hit)];
        switch (FSortColumn) {
        case TDeclarationColumn::Type: return texts.KindKey;
        case TDeclarationColumn::Path: return texts.LocationKey;
        case TDeclarationColumn::Name: break;
        }
        return texts.NameKey;
    };
    // The stable sort keeps hits with equal keys in hit order. Descending inverts the comparison
    // instead of reversing the rows, so ties keep that order too. A case-sensitive compare of
    // case-folded keys ignores case.
    std::stable_sort(FRows.begin(), FRows.end(), [&](int a, int b) {
        const int order = QString::compare(key(a), key(b), Qt::CaseSensitive);
        return FAscending ? order < 0 : order > 0;
    });
}

void TDeclarationList::Clear()
{
    FHits.clear();
    FTexts.clear();
    FRows.clear();
}
