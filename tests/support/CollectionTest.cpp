#include "support/Collection.h"

#include "support/ListError.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A collection that names itself as owner and adds named items in one call.
class NamedItems : public TuCollection
{
public:
    // The base gets the address of an object still under construction, so at this point it may
    // keep the pointer but not use what lies behind it.
    NamedItems() : TuCollection(this, ItemClassOf<TuCollectionItem>()) {}
    TuCollectionItem* AddNamed(const std::string& name)
    {
        // Named before it gets a node: the child node carries the name given at creation (empty).
        TuCollectionItem* item = Add();
        item->SetName(name);
        return item;
    }
};

TEST(CollectionTest, InitialValuesIdsAndOwnership)
{
    NamedItems items;
    EXPECT_EQ(items.Owner(), &items);

    TuCollectionItem* a = items.AddNamed("a");
    TuCollectionItem* b = items.AddNamed("b");
    EXPECT_TRUE(a->Enable());
    EXPECT_EQ(a->Collection(), &items);
    EXPECT_EQ(a->ID(), 0);
    EXPECT_EQ(b->ID(), 1);
    EXPECT_EQ(b->Index(), 1);

    delete a; // an item leaves its collection when destroyed
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.Items(0), b);
    EXPECT_EQ(b->Index(), 0);
    EXPECT_EQ(items.AddNamed("c")->ID(), 2); // ids are never reused
    EXPECT_EQ(items.FindItemID(2), items.Items(1));

    EXPECT_THROW(items.Items(2), EListError);
    try {
        items.Items(-1);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
    }
    items.Delete(0);
    EXPECT_EQ(items.Count(), 1);
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
}

TEST(CollectionTest, AssignCopiesNameAndEnableIntoItemsOnly)
{
    NamedItems items;
    TuCollectionItem* source = items.AddNamed("source");
    source->SetEnable(false);
    TuCollectionItem* target = items.AddNamed("target");

    target->Assign(*source);
    EXPECT_EQ(target->Name(), "source");
    EXPECT_FALSE(target->Enable());

    // A plain item cannot take a TuCollectionItem's properties: the copy does nothing.
    TCollection plain(ItemClassOf<TCollectionItem>());
    TCollectionItem* other = plain.Add();
    EXPECT_NO_THROW(other->Assign(*source));
    // And a plain item cannot give any: that misuse is loud.
    EXPECT_THROW(target->Assign(*other), std::invalid_argument);
}

// Keeps the base constructors so that a collection can create it through ItemClassOf.
class CountingItem : public TuCollectionItem
{
public:
    using TuCollectionItem::TuCollectionItem;
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
};

TEST(CollectionTest, RefreshAllReachesEveryItem)
{
    // The item class given here decides what Add creates, which is what makes the cast in the loop
    // below valid.
    TuCollection items(nullptr, ItemClassOf<CountingItem>());
    items.Add();
    items.Add();
    items.RefreshAll();
    for (int i = 0; i < items.Count(); ++i) {
        EXPECT_EQ(static_cast<CountingItem*>(items.Items(i))->refreshes, 1);
    }
}

} // namespace
