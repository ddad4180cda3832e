/*
 * Implements the declaration model: sorted item lists that hold back new items and merge them on
 * the next read, an item manager that creates items in generation-tagged slots and frees each with
 * everything it owns, containers whose lists are freed through that manager, and a helper that
 * finds the class a type string names. Items come from the manager's NewItem and enter a container
 * list through Add or Insert; class and interface items also join the manager-wide lists. Type
 * names are shared items whose RefCount decides when they are freed. Freeing an item walks its
 * Next chain and recurses into what the item owns.
 */
#include "codeintel/codemodel.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// Index k names the modifier bit 1 << k: cimPublic is index 0, cimVar index 6.
const char *const ModifierNames[7] = {"public", "protected", "private", "static",
                                      "abstract", "final", "var"};
const char *const ClassModifierNames[3] = {"", "abstract", "final"};
const char *const IncludeKindNames[4] = {"include", "include_once", "require", "require_once"};

namespace {

// ASCII only: bytes of UTF-8 sequences pass through unchanged, so letters outside ASCII still
// compare case-sensitively.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// Orders by lowered unsigned bytes, a shorter prefix first: "abc" against "ABD" gives -1 at 'c' <
// 'd', "ab" against "AB" gives 0, "ab" against "abc" gives -1.
int CompareNoCase(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto ca = uint8_t(AsciiLower(a[i]));
        const auto cb = uint8_t(AsciiLower(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

// ---------------------------------------------------------------------------

TCodeItemSortedList::TCodeItemSortedList(int capacity)
{
    if (capacity > 0)
        FItems.reserve(size_t(capacity));
}

void TCodeItemSortedList::SetCapacity(int capacity)
{
    if (capacity > Capacity())
        FItems.reserve(size_t(capacity));
}

// Binary search for the lower bound: an equal entry moves high left and the search goes on, so
// Index is the first entry of that name. For [a, b, b, c] and "b": middle 1 is equal, so high is 0
// and found is set; middle 0 is smaller, so low is 1; the result is {true, 1}.
TCodeFindResult TCodeItemSortedList::FindName(std::string_view name) const
{
    // Ordinal comparison: string_view compares bytes as unsigned values and
    // puts a prefix first.
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = FItems[size_t(middle)]->NameView().compare(name);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0)
                found = true;
        }
    }
    return {found, low};
}

TCodeFindResult TCodeItemSortedList::Find(const TCodeItem *item) const
{
    return FindName(item->NameView());
}

// Linear scan in list order, returning the first match ignoring ASCII case; when nothing matches,
// Index is Count(), not an insertion point.
TCodeFindResult TCodeItemSortedList::FindNameNoCase(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i)
        if (EqualNoCase(FItems[size_t(i)]->NameView(), name))
            return {true, i};
    return {false, Count()};
}

void TCodeItemSortedList::Defer(TCodeItem *item, TPendingKind kind)
{
    // A list is filled one way at a time; a change of way merges first, so
    // the two never meet in one merge.
    if (!FPending.empty() && FPendingKind != kind)
        MergePending();
    FPendingKind = kind;
    FPending.push_back(item);
}

// Added with a listed name appends to that entry's chain in O(1) through head->Last and never
// enters the array; an insert, or a new name, goes in at the lower bound, ahead of every entry of
// that name.
void TCodeItemSortedList::PlaceOne(TCodeItem *item) const
{
    const TCodeFindResult r = FindName(item->NameView());
    if (r.Found && FPendingKind == TPendingKind::Added) {
        TCodeItem *head = FItems[size_t(r.Index)];
        if (head->Last)
            head->Last->Next = item;
        else
            head->Next = item;
        head->Last = item;
        return;
    }
    FItems.insert(FItems.begin() + r.Index, item);
}

void TCodeItemSortedList::Add(TCodeItem *item) { Defer(item, TPendingKind::Added); }

void TCodeItemSortedList::Insert(TCodeItem *item) { Defer(item, TPendingKind::Inserted); }

void TCodeItemSortedList::MergePending() const
{
    // Taking the pending items out first leaves FPending empty, so the Count() inside FindName
    // called by PlaceOne finds nothing to merge and does not re-enter this method.
    std::vector<TCodeItem *> pending = std::move(FPending);
    FPending.clear();
    if (pending.size() < 16) {
        // A few items (a list read after every add): straight into place,
        // which costs no more than the merge would.
        for (TCodeItem *item : pending)
            PlaceOne(item);
        return;
    }
    // Byte-wise order, the same as string_view::compare in FindName, so the merged array stays
    // searchable.
    auto byName = [](const TCodeItem *a, const TCodeItem *b) { return a->NameView() < b->NameView(); };
    // Equal names keep the order they came in.
    std::stable_sort(pending.begin(), pending.end(), byName);

    std::vector<TCodeItem *> merged;
    // Keeps at least the old capacity, so a reservation made by SetCapacity survives the move at
    // the end.
    merged.reserve(std::max(FItems.capacity(), FItems.size() + pending.size()));
    auto old = FItems.begin();
    if (FPendingKind == TPendingKind::Inserted) {
        // Each insert goes before every entry of its name, the older ones
        // included: a run of equal names comes out newest first, ahead of
        // the entries already there.
        for (auto run = pending.begin(); run != pending.end();) {
            // After the stable sort, items of one name sit together; runEnd is the first item with
            // a different name.
            auto runEnd = std::find_if(run, pending.end(),
                                       [&](const TCodeItem *p) { return p->NameView() != (*run)->NameView(); });
            while (old != FItems.end() && (*old)->NameView() < (*run)->NameView())
                merged.push_back(*old++);
            // Reversing the run puts the newest first, as inserting each one at the lower bound
            // would: with x1 listed and x2 then x3 inserted, the result is x3, x2, x1.
            merged.insert(merged.end(), std::make_reverse_iterator(runEnd), std::make_reverse_iterator(run));
            run = runEnd;
        }
    } else {
        // An added name already listed hangs on that entry's chain; the first
        // of several new ones becomes the entry and the others hang on it.
        auto chain = [](TCodeItem *head, TCodeItem *item) {
            if (head->Last)
                head->Last->Next = item;
            else
                head->Next = item;
            head->Last = item;
        };
        for (TCodeItem *item : pending) {
            while (old != FItems.end() && (*old)->NameView() < item->NameView())
                merged.push_back(*old++);
            // A listed entry takes the item on its chain; otherwise the pending item of that name
            // just pushed is the head. Pending [b1, b2] with no b listed gives entry b1 with
            // b1->Next = b2 and b1->Last = b2.
            if (old != FItems.end() && (*old)->NameView() == item->NameView())
                chain(*old, item);
            else if (!merged.empty() && merged.back()->NameView() == item->NameView())
                chain(merged.back(), item);
            else
                merged.push_back(item);
        }
    }
    // Whatever old entries remain are larger than every pending name.
    merged.insert(merged.end(), old, FItems.end());
    FItems = std::move(merged);
}

// Compares pointers over the run of equal names from the lower bound, so only an array entry is
// erased; an item reached only through another entry's chain is not in the array and is passed by.
void TCodeItemSortedList::Remove(TCodeItem *item)
{
    const TCodeFindResult r = Find(item);
    if (!r.Found)
        return;
    for (int i = r.Index; i < Count() && FItems[size_t(i)]->NameView() == item->NameView(); ++i) {
        if (FItems[size_t(i)] == item) {
            FItems.erase(FItems.begin() + i);
            return;
        }
    }
}

// ---------------------------------------------------------------------------

TCodeItemManager::TCodeItemManager() = default;

TCodeItemManager::~TCodeItemManager()
{
    // Containers own the items and must go before their manager.
    assert(FItemCount == 0);
}

// Freed slots are reused last-in first-out and each reuse bumps the generation, so an id taken
// before the free stops resolving: slot 3 at generation 5, freed and reused, becomes generation 6
// and id {3, 5} then resolves to nullptr.
TCodeItem *TCodeItemManager::Allocate(TCodeItemKind kind)
{
    auto *item = new TCodeItem;
    item->Kind = kind;
    uint32_t slot;
    if (!FFreeSlots.empty()) {
        slot = FFreeSlots.back();
        FFreeSlots.pop_back();
    } else {
        slot = uint32_t(FSlots.size());
        FSlots.push_back({});
    }
    Slot &s = FSlots[slot];
    s.Item = item;
    if (++s.Generation == 0)   // 0 means "no item"
        s.Generation = 1;
    item->Id = {slot, s.Generation};
    ++FItemCount;

    // Classes get a class container and interfaces the plain interface container; OwnerItem lets
    // the container report its owner's name.
    if (kind == cikClass || kind == cikInterface) {
        item->Members = kind == cikClass ? new TCodeClassContainer(*this)
                                         : new TCodeInterfaceContainer(*this);
        item->Members->OwnerItem = item;
    }
    return item;
}

// Copies the name into a NUL-terminated buffer the item owns; an empty name leaves Name null and
// OwnsName false, and NameView then reads as "".
TCodeItem *TCodeItemManager::NewItem(std::string_view name, TCodeItemKind kind)
{
    TCodeItem *item = Allocate(kind);
    if (!name.empty()) {
        auto *buffer = new char[name.size() + 1];
        std::memcpy(buffer, name.data(), name.size());
        buffer[name.size()] = 0;
        item->Name = buffer;
        item->NameLen = int32_t(name.size());
        item->OwnsName = true;
    }
    // Enter the manager-wide lists only once the name is set.
    if (kind == cikClass)
        FClasses.Insert(item);
    else if (kind == cikInterface)
        FInterfaces.Insert(item);
    return item;
}

TCodeItem *TCodeItemManager::NewItem(const QString &name, TCodeItemKind kind)
{
    // NewItem copies any non-empty name, so the temporary UTF-8 buffer only has to last for the
    // call.
    const QByteArray utf8 = name.toUtf8();
    return NewItem(std::string_view(utf8.constData(), size_t(utf8.size())), kind);
}

// Stores the caller's pointer; OwnsName stays false, so FreeOne never deletes it.
TCodeItem *TCodeItemManager::NewItemSharedName(std::string_view name, TCodeItemKind kind)
{
    TCodeItem *item = Allocate(kind);
    item->Name = name.data();
    item->NameLen = int32_t(name.size());
    if (kind == cikClass)
        FClasses.Insert(item);
    else if (kind == cikInterface)
        FInterfaces.Insert(item);
    return item;
}

void TCodeItemManager::FreeItem(TCodeItem *item)
{
    // Duplicate chains can be long (every use of a global variable), so
    // walk them instead of recursing.
    while (item) {
        TCodeItem *next = item->Next;
        FreeOne(item);
        item = next;
    }
}

// Frees what this kind owns (a function's parameter chain, a parameter's default value, a class's
// or interface's member container) and takes class, interface and type-name items out of the
// manager lists before the item goes.
void TCodeItemManager::FreeOne(TCodeItem *item)
{
    switch (item->Kind) {
    case cikFunction:
        FreeItem(item->FirstParam);
        break;
    case cikParameter:
        FreeItem(item->DefaultValue);
        break;
    case cikClass:
    case cikInterface:
        (item->Kind == cikClass ? FClasses : FInterfaces).Remove(item);
        delete item->Members;
        break;
    case cikTypeName:
        FTypeNames.Remove(item);
        break;
    default:
        break;
    }
    if (item->OwnsName)
        delete[] item->Name;
    FreeItem(item->DocComment);
    // DeclaredType and TypeRef share storage: functions and parameters own their written type
    // item, any other kind holds a counted reference to a shared type name, so the kind decides
    // between freeing and releasing.
    if (item->Kind == cikFunction || item->Kind == cikParameter)
        FreeItem(item->DeclaredType);
    else
        ReleaseTypeRef(item);

    // The generation is left as it is; Allocate bumps it when the slot is reused.
    Slot &s = FSlots[item->Id.Slot];
    s.Item = nullptr;
    FFreeSlots.push_back(item->Id.Slot);
    --FItemCount;
    delete item;
}

// The old reference is dropped first, so a type whose only user is this item is freed before the
// new one is looked up. Names are upper-cased, so "Foo" and "FOO" share one item; a new type item
// starts at RefCount 0 and leaves here at 1.
void TCodeItemManager::SetTypeRef(std::string_view typeName, TCodeItem *item)
{
    ReleaseTypeRef(item);
    std::string upper(typeName);
    for (char &c : upper)
        c = AsciiUpper(c);
    const TCodeFindResult r = FTypeNames.FindName(upper);
    TCodeItem *type;
    if (r.Found) {
        type = FTypeNames[r.Index];
    } else {
        type = NewItem(upper, cikTypeName);
        FTypeNames.Insert(type);
    }
    item->TypeRef = type;
    ++type->RefCount;
}

void TCodeItemManager::ReleaseTypeRef(TCodeItem *item)
{
    TCodeItem *type = item->TypeRef;
    if (!type)
        return;
    item->TypeRef = nullptr;
    // The last release frees the type name, and FreeOne also takes it out of FTypeNames.
    if (--type->RefCount <= 0)
        FreeItem(type);
}

// A null id, a slot past the end or a generation mismatch gives nullptr; a freed slot still
// holding the matching generation has Item null, so it gives nullptr too.
TCodeItem *TCodeItemManager::Resolve(TCodeItemId id) const
{
    if (id.IsNull() || id.Slot >= FSlots.size())
        return nullptr;
    const Slot &s = FSlots[id.Slot];
    return s.Generation == id.Generation ? s.Item : nullptr;
}

// ---------------------------------------------------------------------------

TCodeContainer::TCodeContainer(TCodeItemManager &manager) : FManager(manager) {}

TCodeContainer::~TCodeContainer() { ClearSixLists(); }

// Frees entries back to front, each together with the duplicates chained on it, then drops the
// pointers; indexing the list merges pending items first, so those are freed as well.
void TCodeContainer::ClearList(TCodeItemSortedList &list)
{
    for (int i = list.Count() - 1; i >= 0; --i)
        FManager.FreeItem(list[i]);
    list.Clear();
}

void TCodeContainer::ClearSixLists()
{
    // Not virtual-dispatched: also called from the destructor.
    for (TCodeItemSortedList *list : {&Functions, &Variables, &Constants, &Interfaces, &Classes, &Locals}) {
        for (int i = list->Count() - 1; i >= 0; --i)
            FManager.FreeItem((*list)[i]);
        list->Clear();
    }
}

void TCodeContainer::Clear()
{
    ClearSixLists();
    // Count only changes here; it is not kept current by Add or Insert.
    Recount();
}

void TCodeContainer::Recount()
{
    Count = Functions.Count() + Variables.Count() + Constants.Count() + Interfaces.Count()
            + Classes.Count() + Locals.Count();
}

TCodeItem *TCodeContainer::AddTo(TCodeItemSortedList &list, std::string_view name, TCodeItemKind kind)
{
    TCodeItem *item = FManager.NewItem(name, kind);
    list.Add(item);
    return item;
}

// ---------------------------------------------------------------------------

void TCodeInterfaceContainer::Clear()
{
    TCodeContainer::Clear();
    Extends.clear();
}

QByteArray TCodeInterfaceContainer::OwnerName() const
{
    if (!OwnerItem)
        return {};
    return QByteArray(OwnerItem->Name, OwnerItem->NameLen);
}

// Keeps Extends sorted ignoring ASCII case and keeps the first spelling seen: with [Countable]
// listed, "COUNTABLE" is ignored and "ArrayAccess" goes in front.
void TCodeInterfaceContainer::AddExtends(const QByteArray &name)
{
    auto it = std::lower_bound(Extends.begin(), Extends.end(), name,
                               [](const QByteArray &a, const QByteArray &b) { return CompareNoCase(a, b) < 0; });
    if (it != Extends.end() && CompareNoCase(*it, name) == 0)
        return;
    Extends.insert(it, name);
}

void TCodeClassContainer::Clear()
{
    TCodeInterfaceContainer::Clear();
    ParentName.clear();
    // Resets the class-level facts to a plain class with no modifier, so a reused container starts
    // out like a new one.
    ClassModifier = 0;
    ClassKind = cckClass;
    Uses.clear();
    Constructor = nullptr;
    Destructor = nullptr;
}

// Includes is not one of the six lists the base destructor frees, so the file container frees it
// itself.
TCodeFileContainer::~TCodeFileContainer() { ClearList(Includes); }

void TCodeFileContainer::Clear()
{
    ClearList(Includes);
    TCodeContainer::Clear();
}

// ---------------------------------------------------------------------------

TCodeBuiltInContainer::TCodeBuiltInContainer(TCodeItemManager &manager) : TCodeContainer(manager)
{
    // LegacyVariables is outside the six lists, so Clear leaves these entries alone and only the
    // destructor frees them.
    for (const char *name : {"HTTP_SERVER_VARS", "HTTP_GET_VARS", "HTTP_POST_VARS", "HTTP_COOKIE_VARS",
                             "HTTP_POST_FILES", "HTTP_ENV_VARS", "HTTP_SESSION_VARS"})
        AddTo(LegacyVariables, name, cikVariable);
    // The merge keeps this reservation, because it reserves at least the old capacity.
    Functions.SetCapacity(4397);
    Recount();
}

TCodeBuiltInContainer::~TCodeBuiltInContainer()
{
    // Keywords and LegacyVariables are outside the six lists the base destructor frees after this
    // body runs.
    ClearList(Keywords);
    ClearList(LegacyVariables);
}

void TCodeBuiltInContainer::Clear()
{
    // Function names borrowed from the word table carry OwnsName = false,
    // so freeing them leaves the table alone.
    ClearList(Keywords);
    TCodeContainer::Clear();
}

void TCodeBuiltInContainer::Recount()
{
    TCodeContainer::Recount();
    // The two extra lists are counted too, so Count covers everything the built-in container
    // holds.
    Count += LegacyVariables.Count() + Keywords.Count();
}

// ---------------------------------------------------------------------------

TCodeCompletionScope::TCodeCompletionScope(TCodeItemManager &manager)
    : Container(std::make_unique<TCodeContainer>(manager))
{
}

void TCodeCompletionScope::Reset()
{
    ScopeType = ccstGlobalScope;
    // Frees the items of the scope's container through the manager before the scope is used again.
    Container->Clear();
    // The member containers of a previous parse may be gone.
    InterfaceScope = nullptr;
    ClassScope = nullptr;
}

// Walks the parts split by '|' or '&', skipping '?', parentheses and spaces, drops any namespace
// and returns the first part that is not a built-in word. "int|\App\Foo[]": "int" is known, so it
// skips to '|'; the next part stops at '[' and "\App\Foo" becomes "Foo". The result points into
// the argument.
std::string_view ClassNameOfType(std::string_view type)
{
    static constexpr std::string_view builtIn[] = {
        "array", "bool", "boolean", "callable", "double", "false", "float", "int", "integer", "iterable",
        "mixed", "never", "null", "object", "parent", "resource", "self", "static", "string", "true", "void",
    };
    size_t i = 0;
    while (i < type.size()) {
        while (i < type.size() && (type[i] == '?' || type[i] == '|' || type[i] == '&' || type[i] == '('
                                   || type[i] == ')' || type[i] == ' '))
            ++i;
        size_t end = i;
        while (end < type.size() && type[end] != '|' && type[end] != '&' && type[end] != ')' && type[end] != ' '
               && type[end] != '[' && type[end] != '<')
            ++end;
        std::string_view name = type.substr(i, end - i);
        if (const size_t slash = name.rfind('\\'); slash != std::string_view::npos)
            name.remove_prefix(slash + 1);
        bool known = false;
        for (std::string_view b : builtIn) {
            if (b.size() != name.size())
                continue;
            known = true;
            for (size_t k = 0; k < b.size() && known; ++k)
                known = (name[k] | 0x20) == b[k];
            if (known)
                break;
        }
        if (!name.empty() && !known)
            return name;
        // Past "[]" or "<...>" of a documented type up to the next part.
        while (end < type.size() && type[end] != '|' && type[end] != '&')
            ++end;
        i = end;
    }
    return {};
}
