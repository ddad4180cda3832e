#pragma once

// The PHP declaration model: items grouped in containers of sorted lists,
// all created and freed by one item manager. Nothing here is thread-safe;
// the code manager serialises every access (see the parse lock).

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class QIODevice;
class TVirtualXML;
class TCodePhpWordTable;

enum TCodeItemKind : uint8_t {
    cikFunction = 1,
    cikParameter = 2,
    cikDefaultValue = 3,
    cikVariable = 4,
    cikConstant = 5,
    cikInterface = 6,
    cikClass = 7,
    cikInclude = 9,
    cikDocComment = 10,
    cikTypeName = 11,
    cikKeyword = 12,
    cikDeclaredType = 13,   // a parameter's or function's type as written (owned, in no list)
};

// One bit per kind (1 << kind), for code that selects items by kind.
using TCodeItemKindSet = uint32_t;
constexpr TCodeItemKindSet CodeKindBit(TCodeItemKind kind) { return TCodeItemKindSet(1) << kind; }
constexpr TCodeItemKindSet ckFunctions = 0x02;
constexpr TCodeItemKindSet ckVariables = 0x10;
constexpr TCodeItemKindSet ckConstants = 0x20;
constexpr TCodeItemKindSet ckInterfaces = 0x40;
constexpr TCodeItemKindSet ckClasses = 0x80;
constexpr TCodeItemKindSet ckIncludes = 0x200;

// One bit per PHP word, in the order of ModifierNames.
using TCodeItemModifiers = uint8_t;
constexpr TCodeItemModifiers cimPublic = 1;
constexpr TCodeItemModifiers cimProtected = 2;
constexpr TCodeItemModifiers cimPrivate = 4;
constexpr TCodeItemModifiers cimStatic = 8;
constexpr TCodeItemModifiers cimAbstract = 16;
constexpr TCodeItemModifiers cimFinal = 32;
constexpr TCodeItemModifiers cimVar = 64;
constexpr TCodeItemModifiers cimVisibility = cimPublic | cimProtected | cimPrivate;

extern const char *const ModifierNames[7];
extern const char *const ClassModifierNames[3];   // by TCodeClassContainer::ClassModifier
extern const char *const IncludeKindNames[4];     // by TCodeItem::IncludeKind

enum TCodeCompletionScopeType : uint8_t {
    ccstNone = 0,
    ccstGlobalScope = 1,
    ccstLocalScope = 2,
    ccstGlobalVar = 3,
    ccstNewInstance = 4,
    ccstClass = 5,
    ccstInterface = 6,
    ccstClassExtends = 7,
    ccstClassImplements = 8,
    ccstInterfaceExtends = 9,
    ccstNoCompletion = 10,
};

// Names an item without pointing at it: results that outlive a parse or
// cross threads carry ids, resolved through the manager while it is locked.
// A freed item's id resolves to nullptr, even after its slot is reused.
struct TCodeItemId {
    uint32_t Slot = 0;
    uint32_t Generation = 0;   // 0: no item
    bool IsNull() const { return Generation == 0; }
    friend bool operator==(const TCodeItemId &, const TCodeItemId &) = default;
};

class TCodeContainer;
class TCodeInterfaceContainer;

struct TCodeItem {
    // UTF-8, NUL-terminated; owned unless it points into the lexer's word
    // table (catalogue functions). Doc comments keep their text here too.
    const char *Name = nullptr;
    int32_t NameLen = 0;
    TCodeItemKind Kind = TCodeItemKind(0);
    TCodeItemModifiers Modifiers = 0;
    bool ByRef = false;          // function, parameter
    bool Optional = false;       // parameter
    uint8_t IncludeKind = 0;     // include: index into IncludeKindNames
    bool IsExpression = false;   // include
    bool OwnsName = false;
    int32_t RefCount = 0;        // type name
    TCodeItem *Next = nullptr;   // next duplicate in a list, or next parameter
    TCodeItem *Last = nullptr;   // on a chain's head: its newest item
    int32_t Column = 0;          // 1-based
    int32_t Line = 0;            // 1-based
    TCodeItem *DocComment = nullptr;
    union {
        TCodeItem *TypeRef;        // variable: its class, a shared type name
        TCodeItem *DeclaredType;   // parameter, function (its return type): as written, owned
    };
    union {
        TCodeInterfaceContainer *Members;   // class, interface (owned)
        TCodeContainer *Owner;              // method, field, class constant
    };
    union {
        TCodeItem *FirstParam;     // function (owned, rest chained by Next)
        TCodeItem *DefaultValue;   // parameter (owned)
    };
    TCodeItemId Id;

    TCodeItem() : TypeRef(nullptr), Members(nullptr), FirstParam(nullptr) {}
    std::string_view NameView() const { return {Name ? Name : "", size_t(NameLen)}; }
    QString Text() const { return QString::fromUtf8(Name, NameLen); }
};

struct TCodeFindResult {
    bool Found = false;
    int Index = 0;   // the first position whose name is not smaller
};

// Item pointers in ordinal (byte-wise, case-sensitive) name order. A name
// is entered once; further items of that name hang on the entry's chain.
//
// Items added are first kept aside and merged in, all at once, by the next
// read of the list: a parse adds thousands of names in text order, and
// inserting each into the sorted array would move the array every time. The
// order, the chains and every read are as if each item had been inserted
// when it was added.
class TCodeItemSortedList {
public:
    explicit TCodeItemSortedList(int capacity = 0);

    void Add(TCodeItem *item);      // chains onto an entry of equal name
    void Insert(TCodeItem *item);   // before every entry of equal name
    void Remove(TCodeItem *item);
    TCodeFindResult Find(const TCodeItem *item) const;
    TCodeFindResult FindName(std::string_view name) const;
    TCodeFindResult FindNameNoCase(std::string_view name) const;
    void Clear() { FItems.clear(); FPending.clear(); }
    void SetCapacity(int capacity);

    int Count() const { Merge(); return int(FItems.size()); }
    int Capacity() const { return int(FItems.capacity()); }
    TCodeItem *operator[](int index) const { Merge(); return FItems[size_t(index)]; }
    auto begin() const { Merge(); return FItems.cbegin(); }
    auto end() const { Merge(); return FItems.cend(); }

private:
    enum class TPendingKind : uint8_t { Added, Inserted };
    void Merge() const { if (!FPending.empty()) MergePending(); }
    void MergePending() const;
    void PlaceOne(TCodeItem *item) const;
    void Defer(TCodeItem *item, TPendingKind kind);
    mutable std::vector<TCodeItem *> FItems;
    mutable std::vector<TCodeItem *> FPending;   // in the order they came
    TPendingKind FPendingKind = TPendingKind::Added;
};

class TCodeItemManager {
public:
    TCodeItemManager();
    ~TCodeItemManager();
    TCodeItemManager(const TCodeItemManager &) = delete;
    TCodeItemManager &operator=(const TCodeItemManager &) = delete;

    TCodeItem *NewItem(std::string_view name, TCodeItemKind kind);
    TCodeItem *NewItem(const QString &name, TCodeItemKind kind);
    // The name is not copied: it must outlive the item (word-table names).
    TCodeItem *NewItemSharedName(std::string_view name, TCodeItemKind kind);
    // Frees the item, everything it owns and the rest of its chain.
    void FreeItem(TCodeItem *item);
    void SetTypeRef(std::string_view typeName, TCodeItem *item);
    void ReleaseTypeRef(TCodeItem *item);

    TCodeItem *Resolve(TCodeItemId id) const;
    int ItemCount() const { return FItemCount; }
    const TCodeItemSortedList &Classes() const { return FClasses; }
    const TCodeItemSortedList &Interfaces() const { return FInterfaces; }
    const TCodeItemSortedList &TypeNames() const { return FTypeNames; }

private:
    struct Slot {
        TCodeItem *Item = nullptr;
        uint32_t Generation = 0;
    };
    TCodeItem *Allocate(TCodeItemKind kind);
    void FreeOne(TCodeItem *item);

    TCodeItemSortedList FClasses;
    TCodeItemSortedList FInterfaces;
    TCodeItemSortedList FTypeNames;
    std::vector<Slot> FSlots;
    std::vector<uint32_t> FFreeSlots;
    int FItemCount = 0;
};

class TCodeContainer {
public:
    explicit TCodeContainer(TCodeItemManager &manager);
    virtual ~TCodeContainer();
    TCodeContainer(const TCodeContainer &) = delete;
    TCodeContainer &operator=(const TCodeContainer &) = delete;

    virtual void ClearList(TCodeItemSortedList &list);
    virtual void Clear();
    virtual void Recount();

    TCodeItem *AddFunction(std::string_view name) { return AddTo(Functions, name, cikFunction); }
    TCodeItem *AddVariable(std::string_view name) { return AddTo(Variables, name, cikVariable); }
    TCodeItem *AddConstant(std::string_view name) { return AddTo(Constants, name, cikConstant); }
    TCodeItem *AddInterface(std::string_view name) { return AddTo(Interfaces, name, cikInterface); }
    TCodeItem *AddClass(std::string_view name) { return AddTo(Classes, name, cikClass); }

    TCodeItemManager &Manager() const { return FManager; }

    TCodeItemSortedList Functions;
    TCodeItemSortedList Variables;
    TCodeItemSortedList Constants;
    TCodeItemSortedList Interfaces;
    TCodeItemSortedList Classes;
    TCodeItemSortedList Locals;   // function bodies only: "this" and the parameters
    int Count = 0;                // as of the last Recount

protected:
    TCodeItem *AddTo(TCodeItemSortedList &list, std::string_view name, TCodeItemKind kind);
    void ClearSixLists();

private:
    TCodeItemManager &FManager;
};

// Members of an interface; Extends holds the interfaces it extends.
class TCodeInterfaceContainer : public TCodeContainer {
public:
    using TCodeContainer::TCodeContainer;
    void Clear() override;
    QByteArray OwnerName() const;
    // Sorted, case-insensitive, duplicates ignored (PHP class names ignore case).
    void AddExtends(const QByteArray &name);

    TCodeItem *OwnerItem = nullptr;
    QList<QByteArray> Extends;
};

// Traits and enums are recorded as classes of their own kind: they hold
// members like a class, but cannot be instantiated or extended.
enum TCodeClassKind : uint8_t { cckClass = 0, cckTrait = 1, cckEnum = 2 };

// Members of a class; Extends holds the interfaces it implements.
class TCodeClassContainer : public TCodeInterfaceContainer {
public:
    using TCodeInterfaceContainer::TCodeInterfaceContainer;
    void Clear() override;

    QByteArray ParentName;
    uint8_t ClassModifier = 0;   // 0 none, 1 abstract, 2 final
    uint8_t ClassKind = 0;       // TCodeClassKind
    QList<QByteArray> Uses;      // traits named by "use" in the body
    TCodeItem *Constructor = nullptr;
    TCodeItem *Destructor = nullptr;
};

class TCodeFileContainer : public TCodeContainer {
public:
    using TCodeContainer::TCodeContainer;
    ~TCodeFileContainer() override;
    void Clear() override;
    TCodeItem *AddInclude(std::string_view name) { return AddTo(Includes, name, cikInclude); }

    QString FileName;
    TCodeItemSortedList Includes;
};

// The catalogue document, in the program's data folder.
inline constexpr char PhpCatalogueFileName[] = "php-catalogue.xml";

// PHP's own functions, classes, constants, keywords and superglobals.
class TCodeBuiltInContainer : public TCodeContainer {
public:
    explicit TCodeBuiltInContainer(TCodeItemManager &manager);
    ~TCodeBuiltInContainer() override;
    void Clear() override;
    void Recount() override;

    // Reads the catalogue document and fills the container for phpVersion
    // (0 PHP 4, 1 PHP 5). True when the document was read. Creates and
    // frees items, so it runs where the model may change (parse lock).
    bool LoadFromStream(QIODevice &stream, int phpVersion, const QByteArray &key,
                        const TCodePhpWordTable &words);
    // The same from a document already read (reading needs no lock).
    void LoadFromDocument(const TVirtualXML *document, int phpVersion,
                          const TCodePhpWordTable &words);

    TCodeItemSortedList LegacyVariables;
    TCodeItemSortedList Keywords;
};

// The class a declared or documented type names, without its namespace:
// "?\App\Log" gives "Log", "A|null" gives "A"; empty when the type names
// none ("int", "array", "self"). Classes are looked up by this short name.
std::string_view ClassNameOfType(std::string_view type);

// What a parse for completion found at the caret.
class TCodeCompletionScope {
public:
    explicit TCodeCompletionScope(TCodeItemManager &manager);
    void Reset();

    std::unique_ptr<TCodeContainer> Container;   // the parser swaps body containers in
    TCodeCompletionScopeType ScopeType = ccstGlobalScope;
    TCodeInterfaceContainer *InterfaceScope = nullptr;
    TCodeClassContainer *ClassScope = nullptr;
};

// A declaration found by a search. Kind and OwnerName are copies taken
// when it was found, so a hit can still be shown after its item is gone.
struct TCodeSearchRec {
    QString FileName;
    int32_t Column = 0;
    int32_t Line = 0;
    QString Name;
    TCodeItemId Item;
    TCodeItemKind Kind = TCodeItemKind(0);
    QString OwnerName;   // the declaring class of a method, field or class constant
};
using TCodeSearchRecArray = QList<TCodeSearchRec>;

struct TCodeSyntaxErrorItem {
    int32_t Column = 0;
    int32_t Line = 0;
    QString Kind;   // "HTML", "CSS", "JS", "PHP" or the interpreter's message type
    QString Message;
};
using TCodeSyntaxErrorItems = QList<TCodeSyntaxErrorItem>;

// A TODO or BUG comment; these travel as value lists, not linked records,
// so they can be handed to the main thread by value.
struct TCodeUserItem {
    int32_t Column = 0;
    int32_t Line = 0;
    QString Text;
};
using TCodeUserItems = QList<TCodeUserItem>;
