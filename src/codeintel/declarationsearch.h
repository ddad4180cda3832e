#pragma once

// "Jump to Declaration" without its window: the rows of declaration hits
// with their texts, the name, file and kind filters, the sorting by column,
// the dialog's caption for the kinds chosen and the search history.
//
// Every text a row shows is taken from the hit itself (name, kind, owning
// class, file, position), never from the declaration it came from: the
// dialog keeps the event loop running, and a parse may free declarations
// meanwhile.

#include "codeintel/codemodel.h"

#include <QString>
#include <QStringList>

#include <vector>

// Kinds of declaration, one bit each.
constexpr int dkFunctions = 1;
constexpr int dkClasses = 2;   // classes and interfaces
constexpr int dkConstants = 4;
constexpr int dkVariables = 8;
constexpr int dkAll = 15;

// What the declaration commands search: functions, variables, constants,
// interfaces and classes, members included.
constexpr TCodeItemKindSet DeclarationSearchKinds = 0xF2;

// "Class::name" for a method, field or class constant, else the name.
QString DeclarationDisplayName(const TCodeSearchRec &hit);
// "Function", "Variable", "Constant", "Interface", "Class" or empty.
QString DeclarationKindText(const TCodeSearchRec &hit);
// "file (Ln line: Col column)".
QString DeclarationLocationText(const TCodeSearchRec &hit);
// The picture of the main window's tree images (-1: none).
int DeclarationImageIndex(const TCodeSearchRec &hit);
// The kind bit of an item kind (0 for kinds not listed).
int DeclarationKindBit(TCodeItemKind kind);
// "Jump to Function/Class/Interface/Constant/Variable Declaration " for the
// kinds of the mask.
QString DeclarationCaption(int kindMask);
// The mask after a kind's box changed; the last kind cannot be cleared.
int ToggleDeclarationKind(int kindMask, int bit, bool checked);
// The distinct file names of the hits, sorted.
QStringList DeclarationFileNames(const TCodeSearchRecArray &hits);
// Puts the text at the top of the history (moved there when present).
void AddToDeclarationHistory(QStringList &history, const QString &text);

enum class TDeclarationColumn { Name = 0, Type = 1, Path = 2 };

// The hits of one search and the rows shown of them.
class TDeclarationList {
public:
    void SetHits(TCodeSearchRecArray hits);
    const TCodeSearchRecArray &Hits() const { return FHits; }

    int KindMask = dkAll;
    QString NameFilter;
    QString FileFilter;
    // Filters and sorts: the rows are the hits of an allowed kind whose
    // name contains the name filter and whose file contains the file
    // filter, both ignoring case.
    void Apply();

    int RowCount() const { return int(FRows.size()); }
    int HitIndex(int row) const { return FRows[size_t(row)]; }
    const TCodeSearchRec &Hit(int row) const { return FHits[FRows[size_t(row)]]; }
    QString DisplayName(int row) const { return FTexts[size_t(HitIndex(row))].Name; }
    QString KindText(int row) const { return FTexts[size_t(HitIndex(row))].Kind; }
    QString LocationText(int row) const;
    // "shown/hits".
    QString CountText() const;

    TDeclarationColumn SortColumn() const { return FSortColumn; }
    bool Ascending() const { return FAscending; }
    // A click on a column's header: the sort column reverses, another
    // column sorts ascending.
    void ClickColumn(TDeclarationColumn column);
    void SetSort(TDeclarationColumn column, bool ascending);

    void Clear();

private:
    struct TTexts {
        QString Name;
        QString Kind;
        QString UpperName;
        QString UpperFile;
        QString NameKey;       // case-folded, for sorting
        QString KindKey;
        QString LocationKey;
    };
    void Sort();

    TCodeSearchRecArray FHits;
    std::vector<TTexts> FTexts;
    std::vector<int> FRows;
    TDeclarationColumn FSortColumn = TDeclarationColumn::Name;
    bool FAscending = true;
};
