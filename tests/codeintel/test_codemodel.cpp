/*
 * Exercises the code model's sorted item lists, containers and item manager: how items with equal
 * names chain onto one list entry, how names are ordered and found, how type names are shared by
 * reference count, and how clearing a container returns its items to the manager. Most tests build
 * items through the fixture's TCodeItemManager and end by checking that ItemCount() is back to
 * zero, so an item a container fails to free shows up as a count. The last test compares the
 * deferred Add path and Insert against a sorted reference vector while reads and adds interleave.
 */
#include "codeintel/codemodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Walks only the list entries, not the chains hanging off them, so a duplicate name appears once
// and the vector shows both membership and sort order.
std::vector<std::string> Names(const TCodeItemSortedList &list)
{
    std::vector<std::string> names;
    for (const TCodeItem *item : list)
        names.emplace_back(item->NameView());
    return names;
}

class CodeModelTest : public ::testing::Test {
protected:
    // Fixture members are destroyed after the test body's locals, so containers declared in a test
    // always release their items while this manager still exists.
    TCodeItemManager Manager;
};

} // namespace

// Adding "foo" three times keeps one list entry, the first item added. The later ones hang off it
// through Next in the order they came, and the head's Last points at the tail so the next append
// need not walk the chain.
TEST_F(CodeModelTest, DuplicatesChainOnTheFirstEntryInOrdinalOrder)
{
    TCodeFileContainer file(Manager);
    TCodeItem *foo1 = file.AddVariable("foo");
    TCodeItem *upper = file.AddVariable("Foo");
    TCodeItem *foo2 = file.AddVariable("foo");
    TCodeItem *foo3 = file.AddVariable("foo");

    // "Foo" is its own entry because the comparison is case sensitive, and 'F' (0x46) sorts before
    // 'f' (0x66).
    EXPECT_EQ(Names(file.Variables), (std::vector<std::string>{"Foo", "foo"}));
    EXPECT_EQ(file.Variables[1], foo1);
    EXPECT_EQ(foo1->Next, foo2);
    EXPECT_EQ(foo2->Next, foo3);
    EXPECT_EQ(foo3->Next, nullptr);
    EXPECT_EQ(foo1->Last, foo3);
    // A head with no chain has both Next and Last null.
    EXPECT_EQ(upper->Next, nullptr);
    EXPECT_EQ(upper->Last, nullptr);
    // Count changes only when Recount runs, and it counts list entries: four items but two names
    // gives 2.
    file.Recount();
    EXPECT_EQ(file.Count, 2);
}

// Names are compared byte by byte: 'B' (0x42) < '_' (0x5F) < 'a' (0x61); a name that is a prefix
// of another sorts first (a, ab, abc). The multi-byte name begins with byte 0xC3, so it lands last
// only when bytes compare as unsigned.
TEST_F(CodeModelTest, OrdinalOrderPutsPrefixesFirstAndComparesBytesUnsigned)
{
    TCodeContainer c(Manager);
    for (const char *name : {"abc", "\xC3\xA9t\xC3\xA9", "ab", "B", "a", "z", "_x"})
        c.AddFunction(name);
    EXPECT_EQ(Names(c.Functions),
              (std::vector<std::string>{"B", "_x", "a", "ab", "abc", "z", "\xC3\xA9t\xC3\xA9"}));
}

// FindName reports Found and an Index. On a hit, Index is the matching entry; on a miss, it is
// where an insert would go. With b, d, f: "c" gives 1 (between b and d), "g" gives 3 (past the
// end), and the empty name gives 0.
TEST_F(CodeModelTest, FindNameGivesTheInsertionPoint)
{
    TCodeContainer c(Manager);
    for (const char *name : {"b", "d", "f"})
        c.AddConstant(name);
    struct Case {
        const char *Name;
        bool Found;
        int Index;
    };
    for (const Case &k : {Case{"a", false, 0}, Case{"b", true, 0}, Case{"c", false, 1}, Case{"f", true, 2},
                          Case{"g", false, 3}, Case{"", false, 0}}) {
        const TCodeFindResult r = c.Constants.FindName(k.Name);
        EXPECT_EQ(r.Found, k.Found) << k.Name;
        EXPECT_EQ(r.Index, k.Index) << k.Name;
    }
    // The case-insensitive search finds "d" from "D" at the same index 1.
    const TCodeFindResult noCase = c.Constants.FindNameNoCase("D");
    EXPECT_TRUE(noCase.Found);
    EXPECT_EQ(noCase.Index, 1);
    EXPECT_FALSE(c.Constants.FindNameNoCase("x").Found);

    TCodeContainer empty(Manager);
    EXPECT_FALSE(empty.Constants.FindName("a").Found);
}

// Insert never chains: a second "f" becomes its own entry placed before the equal name already in
// the list, so a keeps a null Next.
TEST_F(CodeModelTest, InsertKeepsEqualNamesApartAndRemoveTakesOnlyThatEntry)
{
    TCodeItemSortedList list;
    TCodeItem *a = Manager.NewItem(std::string_view("f"), cikFunction);
    TCodeItem *b = Manager.NewItem(std::string_view("f"), cikFunction);
    TCodeItem *c = Manager.NewItem(std::string_view("e"), cikFunction);
    list.Insert(a);
    list.Insert(b);   // before the equal entry
    list.Insert(c);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], c);
    EXPECT_EQ(list[1], b);
    EXPECT_EQ(list[2], a);
    EXPECT_EQ(a->Next, nullptr);

    // Remove matches the item pointer, not the name, so b, which has the same name, stays.
    list.Remove(a);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1], b);
    list.Remove(a);   // absent: nothing happens
    EXPECT_EQ(list.Count(), 2);

    // These items came straight from NewItem and are freed by hand before the list goes out of
    // scope; reaching zero shows that nothing else still holds them.
    for (TCodeItem *item : {a, b, c})
        Manager.FreeItem(item);
    EXPECT_EQ(Manager.ItemCount(), 0);
}

// Only list entries can be removed. The chained second item is not an entry, so the list and
// first's Next link stay as they were.
TEST_F(CodeModelTest, RemovingAChainedItemLeavesTheListAlone)
{
    TCodeContainer c(Manager);
    TCodeItem *first = c.AddVariable("x");
    TCodeItem *second = c.AddVariable("x");
    c.Variables.Remove(second);
    ASSERT_EQ(c.Variables.Count(), 1);
    EXPECT_EQ(c.Variables[0], first);
    EXPECT_EQ(first->Next, second);
}

// SetTypeRef keys type names by the upper-cased name, so "Foo" and "FOO" share one cikTypeName
// item named "FOO", and its RefCount counts the items that point at it.
TEST_F(CodeModelTest, TypeNamesAreSharedByUpperCaseNameAndFreedWithTheirLastUser)
{
    {
        TCodeContainer c(Manager);
        TCodeItem *a = c.AddVariable("a");
        TCodeItem *b = c.AddVariable("b");
        Manager.SetTypeRef("Foo", a);
        Manager.SetTypeRef("FOO", b);
        ASSERT_EQ(Manager.TypeNames().Count(), 1);
        TCodeItem *type = Manager.TypeNames()[0];
        EXPECT_EQ(type->NameView(), "FOO");
        EXPECT_EQ(type->Kind, cikTypeName);
        EXPECT_EQ(type->RefCount, 2);
        EXPECT_EQ(a->TypeRef, type);
        EXPECT_EQ(b->TypeRef, type);

        // Re-typing releases the old reference first.
        Manager.SetTypeRef("Bar", b);
        // b's reference to FOO is dropped (2 → 1) before "Bar" is created as a second type name.
        EXPECT_EQ(type->RefCount, 1);
        EXPECT_EQ(Manager.TypeNames().Count(), 2);
    }
    // The container's destructor freed a and b, which released the last references, and both type
    // names went with them.
    EXPECT_EQ(Manager.TypeNames().Count(), 0);
    EXPECT_EQ(Manager.ItemCount(), 0);
}

TEST_F(CodeModelTest, ClassesAndInterfacesEnterTheManagerWideListsUntilFreed)
{
    TCodeFileContainer file(Manager);
    file.FileName = "/tmp/a.php";
    TCodeItem *cls = file.AddClass("Widget");
    // The duplicate chains in the file's Classes list, which still has one entry, but the
    // manager's class list keeps every declaration.
    file.AddClass("Widget");   // a duplicate declaration is a separate manager entry
    file.AddInterface("Shape");
    // AddClass gives the item a TCodeClassContainer as Members that points back at its class
    // through OwnerItem.
    ASSERT_NE(cls->Members, nullptr);
    EXPECT_EQ(cls->Members->OwnerItem, cls);
    EXPECT_EQ(cls->Members->OwnerName(), "Widget");
    EXPECT_NE(dynamic_cast<TCodeClassContainer *>(cls->Members), nullptr);
    EXPECT_EQ(Manager.Classes().Count(), 2);
    EXPECT_EQ(Manager.Interfaces().Count(), 1);
    EXPECT_EQ(file.Classes.Count(), 1);

    // Hangs a nested graph under the class: a constructor with a parameter, a default value and a
    // doc comment, a typed member variable, plus a file-level include and function. Clear has to
    // reach every one of these items.
    auto *members = static_cast<TCodeClassContainer *>(cls->Members);
    TCodeItem *method = members->AddFunction("__construct");
    method->Owner = members;
    members->Constructor = method;
    members->AddVariable("x")->Owner = members;
    TCodeItem *param = Manager.NewItem(std::string_view("y"), cikParameter);
    param->DefaultValue = Manager.NewItem(std::string_view("null"), cikDefaultValue);
    method->FirstParam = param;
    method->DocComment = Manager.NewItem(QStringLiteral("Makes one."), cikDocComment);
    Manager.SetTypeRef("Widget", members->Variables[0]);
    file.AddInclude("b.php")->IncludeKind = 2;
    file.AddFunction("helper");
    file.Recount();
    // 3 = one class entry + one interface + one function.
    EXPECT_EQ(file.Count, 3);   // includes are not counted
    EXPECT_EQ(file.Includes.Count(), 1);

    // Clear walks members, parameters, defaults and doc comments, and it drops the type reference.
    // The manager-wide lists and ItemCount all going to zero shows that nothing was left behind.
    file.Clear();
    EXPECT_EQ(Manager.Classes().Count(), 0);
    EXPECT_EQ(Manager.Interfaces().Count(), 0);
    EXPECT_EQ(Manager.TypeNames().Count(), 0);
    EXPECT_EQ(file.Includes.Count(), 0);
    EXPECT_EQ(file.Count, 0);
    EXPECT_EQ(Manager.ItemCount(), 0);
}

// An id stops resolving once its item is freed, even if a later item takes the same slot. The
// default id and an id no live item carries also resolve to null.
TEST_F(CodeModelTest, IdsOfFreedItemsNoLongerResolve)
{
    TCodeContainer c(Manager);
    TCodeItem *f = c.AddFunction("f");
    const TCodeItemId id = f->Id;
    EXPECT_EQ(Manager.Resolve(id), f);
    c.Clear();
    EXPECT_EQ(Manager.Resolve(id), nullptr);
    TCodeItem *g = c.AddFunction("g");   // may reuse the slot
    EXPECT_EQ(Manager.Resolve(id), nullptr);
    EXPECT_EQ(Manager.Resolve(g->Id), g);
    EXPECT_EQ(Manager.Resolve(TCodeItemId{}), nullptr);
    EXPECT_EQ(Manager.Resolve(TCodeItemId{12345, 1}), nullptr);
}

// 300000 items with one name form a single chain on one list entry. Freeing it link by link
// through recursion would need that many nested calls, so Clear must walk the chain iteratively.
TEST_F(CodeModelTest, LongDuplicateChainsAreFreedWithoutRecursion)
{
    TCodeFileContainer file(Manager);
    for (int i = 0; i < 300000; ++i)
        file.AddVariable("a");
    EXPECT_EQ(file.Variables.Count(), 1);
    EXPECT_EQ(Manager.ItemCount(), 300000);
    file.Clear();
    EXPECT_EQ(Manager.ItemCount(), 0);
}

// Creating a cikClass item through NewItem already gives it a TCodeClassContainer, with no
// AddClass needed.
TEST_F(CodeModelTest, ContainerClearResetsTheirOwnFields)
{
    TCodeItem *cls = Manager.NewItem(std::string_view("C"), cikClass);
    auto *members = static_cast<TCodeClassContainer *>(cls->Members);
    members->ParentName = "Base";
    members->ClassModifier = 1;
    members->Constructor = members->AddFunction("C");
    members->AddExtends("Countable");
    members->AddExtends("ArrayAccess");
    // A name equal to one already present, ignoring case, is not added again, and the list is kept
    // sorted: ArrayAccess before Countable.
    members->AddExtends("COUNTABLE");
    EXPECT_EQ(members->Extends, (QList<QByteArray>{"ArrayAccess", "Countable"}));
    members->Clear();
    EXPECT_TRUE(members->ParentName.isEmpty());
    EXPECT_EQ(members->ClassModifier, 0);
    EXPECT_EQ(members->Constructor, nullptr);
    EXPECT_TRUE(members->Extends.isEmpty());
    EXPECT_EQ(members->OwnerItem, cls);   // still belongs to its class
    // Freeing the class item also frees its members container and the constructor added to it.
    Manager.FreeItem(cls);
    EXPECT_EQ(Manager.ItemCount(), 0);
}

TEST_F(CodeModelTest, CompletionScopeResetEmptiesItsContainer)
{
    TCodeCompletionScope scope(Manager);
    TCodeItem *cls = Manager.NewItem(std::string_view("K"), cikClass);
    scope.Container->Locals.Add(Manager.NewItem(std::string_view("this"), cikVariable));
    scope.ScopeType = ccstLocalScope;
    scope.ClassScope = static_cast<TCodeClassContainer *>(cls->Members);

    // The parser hands its body container over by exchange.
    auto body = std::make_unique<TCodeContainer>(Manager);
    body->AddVariable("v");
    // The swap moves ownership both ways: the scope now holds body's container, and body holds the
    // scope's old one, which still contains the "this" local.
    std::swap(body, scope.Container);
    EXPECT_EQ(scope.Container->Variables.Count(), 1);
    // Clearing the old container returns the "this" item before body is destroyed.
    body->Clear();

    // Reset returns the scope to global, empties its container and drops ClassScope without
    // freeing the class; the class is freed by hand below.
    scope.Reset();
    EXPECT_EQ(scope.ScopeType, ccstGlobalScope);
    EXPECT_EQ(scope.Container->Variables.Count(), 0);
    EXPECT_EQ(scope.ClassScope, nullptr);
    Manager.FreeItem(cls);
    EXPECT_EQ(Manager.ItemCount(), 0);
}

// The built-in container is created already holding seven legacy arrays, which count toward Count,
// and its Functions list is reserved for at least 4397 entries.
TEST_F(CodeModelTest, BuiltInContainerHoldsTheLegacyArraysFromTheStart)
{
    {
        TCodeBuiltInContainer catalogue(Manager);
        EXPECT_EQ(catalogue.LegacyVariables.Count(), 7);
        EXPECT_TRUE(catalogue.LegacyVariables.FindName("HTTP_POST_FILES").Found);
        EXPECT_EQ(catalogue.Count, 7);
        EXPECT_GE(catalogue.Functions.Capacity(), 4397);
        catalogue.Clear();
        // Clear leaves the legacy arrays in place; only the destructor frees them, as the zero
        // ItemCount after the block shows.
        EXPECT_EQ(catalogue.Count, 7);   // kept until destruction
    }
    EXPECT_EQ(Manager.ItemCount(), 0);
}

// Items added in bulk are merged in later, but every read sees the list as
// if each had been put in place when it was added: the same entries, chains
// and order, however adds and reads interleave.
TEST_F(CodeModelTest, DeferredAddsReadAsIfPutInPlaceAtOnce)
{
    // A fixed seed makes a failing step repeat on every run.
    std::mt19937 random(11);
    // The first pass uses Add, which chains equal names. The second uses Insert, which gives each
    // item its own entry in front of equal names.
    for (const bool inserting : {false, true}) {
        TCodeItemSortedList list;
        std::vector<TCodeItem *> reference;  // entries, kept sorted one item at a time
        std::vector<TCodeItem *> items;
        for (int step = 0; step < 3000; ++step) {
            // 400 names over 3000 adds gives about 7.5 items per name, so long chains and many
            // equal-name inserts happen.
            std::string name = "n" + std::to_string(random() % 400);
            TCodeItem *item = Manager.NewItem(std::string_view(name), cikVariable);
            items.push_back(item);
            // lower_bound stops at the first entry not less than the new name. Inserting there
            // puts the item before any equal names, which is what Insert does. In Add mode, an
            // equal name at that spot means the item joins a chain and the reference is unchanged.
            auto at = std::lower_bound(reference.begin(), reference.end(), item,
                                       [](const TCodeItem *a, const TCodeItem *b) { return a->NameView() < b->NameView(); });
            if (inserting) {
                reference.insert(at, item);
                list.Insert(item);
            } else {
                if (at == reference.end() || (*at)->NameView() != item->NameView())
                    reference.insert(at, item);
                list.Add(item);
            }
            // Besides the random reads (about one step in 97), reads are forced at steps 999, 1999
            // and 2999, so pending adds are merged both in small batches and after long runs.
            if (random() % 97 == 0 || step % 1000 == 999) {  // reads now and then, and in bursts of adds
                ASSERT_EQ(list.Count(), int(reference.size())) << step;
                for (int i = 0; i < list.Count(); ++i)
                    ASSERT_EQ(list[i], reference[size_t(i)]) << step << " " << i;
            }
        }
        if (!inserting) {
            // Each chain holds the items of its name in the order they came.
            for (TCodeItem *head : reference) {
                std::vector<TCodeItem *> expected;
                for (TCodeItem *item : items)
                    if (item->NameView() == head->NameView())
                        expected.push_back(item);
                std::vector<TCodeItem *> chain;
                for (TCodeItem *item = head; item; item = item->Next)
                    chain.push_back(item);
                ASSERT_EQ(chain, expected) << head->Text().toStdString();
                // A head whose name came only once has no Last.
                EXPECT_EQ(head->Last, expected.size() > 1 ? expected.back() : nullptr);
            }
        }
        // In Add mode each head frees its chain; in Insert mode every item is a head of its own.
        for (TCodeItem *head : reference)
            Manager.FreeItem(head);  // frees the chains too
        // Clearing empties the list of entries whose items are already freed.
        list.Clear();
    }
    EXPECT_EQ(Manager.ItemCount(), 0);
}
