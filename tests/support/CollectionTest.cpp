/*
 * Checks how TuCollection and its items keep a tree view and a list view in step with themselves.
 * The views are fakes behind the node and row interfaces: they store what they are told, count
 * text changes and own their children or rows. A change runs from the item to its attached node
 * and row, and destroying or detaching runs the same way, with the item side deleting the node.
 * Because of that a tree has to outlive the collections attached to it, so each test declares the
 * tree first.
 */
#include "support/Collection.h"

#include "support/ListError.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A tree of our own behind the node interface: records what the collections do to it.
class FakeNode : public ITreeNode
{
public:
    FakeNode(FakeNode* parent, std::string text, void* data) : parent_(parent), text_(std::move(text)), data_(data) {}

    std::string Text() const override { return text_; }
    // Counts every call, even one with equal text, so a test can tell a skipped update from one
    // that wrote the same value again.
    void SetText(const std::string& text) override
    {
        text_ = text;
        ++textChanges;
    }
    void SetImageIndex(int index) override { imageIndex = index; }
    void SetSelectedIndex(int index) override { selectedIndex = index; }
    void* Data() const override { return data_; }
    void SetData(void* data) override { data_ = data; }
    // The parent owns the new child, and the caller gets a plain pointer that is valid until
    // Delete is called on the child or an ancestor goes.
    ITreeNode* AddChild(const std::string& text, void* data) override
    {
        children.push_back(std::make_unique<FakeNode>(this, text, data));
        return children.back().get();
    }
    void Delete() override
    {
        // Needs a parent, which the root of a FakeTree does not have.
        auto& siblings = parent_->children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it) {
            if (it->get() == this) {
                // The erase destroys the object this method runs on and invalidates the iterator,
                // so nothing may touch either afterwards.
                siblings.erase(it); // frees this node and its children
                return;
            }
        }
        ADD_FAILURE() << "deleting a node that is not in the tree";
    }
    ~FakeNode() override = default;

    FakeNode* Child(size_t i) const { return children.at(i).get(); }

    std::vector<std::unique_ptr<FakeNode>> children;
    // Starts at -1, a value no test sets, so an index that was never passed on stands out.
    int imageIndex = -1;
    int selectedIndex = -1;
    int textChanges = 0;

private:
    // Not owned. The parent holds this node in its children, so it lives at least as long.
    FakeNode* parent_;
    std::string text_;
    void* data_;
};

// The root of a fake tree; it cannot be deleted itself.
struct FakeTree
{
    FakeNode root{nullptr, "root", nullptr};
    // The cast holds because AddChild creates nothing but FakeNode objects.
    FakeNode* AddTop(const std::string& text) { return static_cast<FakeNode*>(root.AddChild(text, nullptr)); }
};

class FakeRow : public IListRow
{
public:
    void SetCaption(const std::string& value) override
    {
        caption = value;
        ++captionChanges;
    }
    void SetImageIndex(int index) override { imageIndex = index; }
    void SetStateIndex(int index) override { stateIndex = index; }
    void* Data() const override { return data; }
    void SetData(void* value) override { data = value; }
    ~FakeRow() override = default;

    std::string caption;
    int captionChanges = 0;
    int imageIndex = -1;
    int stateIndex = -1;
    void* data = nullptr;
};

class FakeRows : public IListRows
{
public:
    // Begin and end move one counter, so a depth of 0 after a call means that the updates were
    // balanced.
    void BeginUpdate() override { ++depth; }
    void EndUpdate() override { --depth; }
    IListRow* Add() override
    {
        // Refuses a row once failAfter rows exist: with 1 the first Add works and the second
        // throws. A negative value turns this off.
        if (failAfter >= 0 && static_cast<int>(rows.size()) >= failAfter) {
            throw std::runtime_error("view refused a row");
        }
        rows.push_back(std::make_unique<FakeRow>());
        return rows.back().get();
    }
    ~FakeRows() override = default;

    std::vector<std::unique_ptr<FakeRow>> rows;
    int depth = 0;
    int failAfter = -1;
};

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
    EXPECT_EQ(items.NodeImage(), 7);
    EXPECT_TRUE(items.AutoChildNodes());
    EXPECT_EQ(items.Owner(), &items);
    EXPECT_EQ(items.TreeNode(), nullptr);

    TuCollectionItem* a = items.AddNamed("a");
    TuCollectionItem* b = items.AddNamed("b");
    // Items start with image 8 and the collection with 7, so later tests can tell which of the two
    // set an index.
    EXPECT_EQ(a->NodeImage(), 8);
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
    // Id and index have drifted apart: the item with id 2 now stands at index 1, because the first
    // item left and its id was not given out again.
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

TEST(CollectionTest, AttachingANodeShowsEveryItemAndNewItems)
{
    FakeTree tree;
    NamedItems items;
    items.AddNamed("one");
    // The image is set before there is a node, so attaching has to carry it over later.
    items.AddNamed("two")->SetNodeImage(3);

    FakeNode* top = tree.AddTop("servers");
    // Attaching the collection's node also creates one child node for each item it already holds,
    // with the item as the node's data.
    items.AttachTreeNode(top);
    EXPECT_EQ(top->imageIndex, 7);
    EXPECT_EQ(top->selectedIndex, 7);
    ASSERT_EQ(top->children.size(), 2u);
    EXPECT_EQ(top->Child(0)->Text(), "one");
    EXPECT_EQ(top->Child(0)->Data(), items.Items(0));
    EXPECT_EQ(top->Child(0)->imageIndex, 8);
    EXPECT_EQ(top->Child(1)->selectedIndex, 3);
    EXPECT_EQ(items.Items(1)->TreeNode(), top->Child(1));

    // A new item under a shown collection gets its own child node.
    TuCollectionItem* three = items.Add();
    ASSERT_EQ(top->children.size(), 3u);
    EXPECT_EQ(three->TreeNode(), top->Child(2));
    three->SetName("three");
    EXPECT_EQ(top->Child(2)->Text(), "three");

    // Without AutoChildNodes the collection shows only itself.
    NamedItems quiet;
    // Switched off before the node is attached, since attaching is what would create the children
    // for existing items.
    quiet.SetAutoChildNodes(false);
    quiet.AddNamed("x");
    FakeNode* other = tree.AddTop("quiet");
    quiet.AttachTreeNode(other);
    quiet.Add();
    EXPECT_TRUE(other->children.empty());
}

TEST(CollectionTest, NameAndImageChangesReachNodeAndRowOnlyWhenDifferent)
{
    FakeTree tree;
    NamedItems items;
    TuCollectionItem* item = items.AddNamed("same");
    // The node already has the item's name, so attaching and renaming start from equal texts.
    auto* node = static_cast<FakeNode*>(tree.root.AddChild("same", nullptr));
    item->AttachTreeNode(node);
    FakeRow row;
    item->AttachListItem(&row);
    EXPECT_EQ(row.caption, "same");
    EXPECT_EQ(row.imageIndex, 8);
    EXPECT_EQ(row.stateIndex, 8);
    EXPECT_EQ(row.data, item);

    // The counts are taken after attaching, so whatever attaching wrote does not disturb the
    // comparison.
    const int nodeTexts = node->textChanges;
    const int rowCaptions = row.captionChanges;
    item->SetName("same");
    EXPECT_EQ(node->textChanges, nodeTexts);
    EXPECT_EQ(row.captionChanges, rowCaptions);

    item->SetName("renamed");
    EXPECT_EQ(node->Text(), "renamed");
    EXPECT_EQ(row.caption, "renamed");

    item->SetNodeImage(5);
    EXPECT_EQ(node->imageIndex, 5);
    EXPECT_EQ(node->selectedIndex, 5);
    EXPECT_EQ(row.imageIndex, 5);
    EXPECT_EQ(row.stateIndex, 5);

    // Attaching the node it already has keeps the node alive.
    item->AttachTreeNode(node);
    // Attaching normally replaces the node held before. Deleting the old one without comparing
    // first would free the node that is being attached.
    ASSERT_EQ(tree.root.children.size(), 1u);
    EXPECT_EQ(item->TreeNode(), node);
    EXPECT_EQ(node->Text(), "renamed"); // still alive (the sanitizer build would catch a freed one)
    item->AttachListItem(nullptr);
    EXPECT_EQ(item->ListItem(), nullptr);
}

TEST(CollectionTest, DestroyingAnItemRemovesItsNode)
{
    FakeTree tree;
    NamedItems items;
    items.AddNamed("a");
    items.AddNamed("b");
    FakeNode* top = tree.AddTop("top");
    items.AttachTreeNode(top);
    ASSERT_EQ(top->children.size(), 2u);

    // Two ways of removal are covered, through the collection here and by a plain delete below.
    // Both must take the child node along, or the tree would keep a data pointer to a freed item.
    items.Delete(0);
    ASSERT_EQ(top->children.size(), 1u);
    EXPECT_EQ(top->Child(0)->Data(), items.Items(0));

    delete items.Items(0);
    EXPECT_TRUE(top->children.empty());
}

TEST(CollectionTest, DetachingDeletesChildrenAndOwnNode)
{
    FakeTree tree;
    NamedItems items;
    items.AddNamed("a");
    items.AddNamed("b");
    FakeNode* top = tree.AddTop("top");
    items.AttachTreeNode(top);

    // Detaching deletes the collection's own node as well as the children, and every item must
    // forget its node, since those pointers would otherwise refer to freed memory.
    items.AttachTreeNode(nullptr);
    EXPECT_TRUE(tree.root.children.empty());
    EXPECT_EQ(items.TreeNode(), nullptr);
    EXPECT_EQ(items.Items(0)->TreeNode(), nullptr);
    EXPECT_EQ(items.Items(1)->TreeNode(), nullptr);
    items.AttachTreeNode(nullptr); // nothing left to delete
}

TEST(CollectionTest, AssignCopiesNameAndEnableIntoItemsOnly)
{
    FakeTree tree;
    NamedItems items;
    TuCollectionItem* source = items.AddNamed("source");
    // Differs from the initial value true, so the check on the target proves a copy.
    source->SetEnable(false);
    TuCollectionItem* target = items.AddNamed("target");
    auto* node = static_cast<FakeNode*>(tree.root.AddChild("target", nullptr));
    target->AttachTreeNode(node);
    FakeRow row;
    target->AttachListItem(&row);

    // The copied name has to go the same way as a rename, or the node and the row would still show
    // "target".
    target->Assign(*source);
    EXPECT_EQ(target->Name(), "source");
    EXPECT_FALSE(target->Enable());
    EXPECT_EQ(node->Text(), "source");
    EXPECT_EQ(row.caption, "source");

    // A plain item cannot take a TuCollectionItem's properties: the copy does nothing.
    TCollection plain(ItemClassOf<TCollectionItem>());
    TCollectionItem* other = plain.Add();
    EXPECT_NO_THROW(other->Assign(*source));
    // And a plain item cannot give any: that misuse is loud.
    EXPECT_THROW(target->Assign(*other), std::invalid_argument);
}

TEST(CollectionTest, FillListItemsAddsRowsAndAlwaysEndsTheUpdate)
{
    NamedItems items;
    items.AddNamed("a");
    items.AddNamed("b")->SetNodeImage(2);
    FakeRows rows;
    items.FillListItems(&rows);
    EXPECT_EQ(rows.depth, 0);
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[1]->caption, "b");
    EXPECT_EQ(rows.rows[1]->imageIndex, 2);
    EXPECT_EQ(rows.rows[1]->data, items.Items(1));
    // The link runs both ways: the row's data is the item, and the item keeps the row for later
    // changes.
    EXPECT_EQ(items.Items(1)->ListItem(), rows.rows[1].get());

    FakeRows failing;
    failing.failAfter = 1;
    // The view throws on the second item while the update is open. The error must reach the
    // caller, yet the depth is back at 0, so the update is closed on the way out too.
    EXPECT_THROW(items.FillListItems(&failing), std::runtime_error);
    EXPECT_EQ(failing.depth, 0);
    items.FillListItems(nullptr);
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
