#pragma once

#include "support/CollectionBase.h"
#include "support/IListRow.h"
#include "support/ITreeNode.h"

#include <string>

class TuCollection;

// Base of the settings collections' items (servers, update items, protected files). An item has a
// name and an enable flag and can be shown as a tree node and as a list-view row, which it keeps up
// to date when its name or image changes.
class TuCollectionItem : public TCollectionItem
{
public:
    explicit TuCollectionItem(TCollection* collection);
    // Deletes the item's tree node first (the list row is left alone), then leaves the collection.
    ~TuCollectionItem() override;

    // Into another TuCollectionItem: copies Name and Enable and shows the copied name in the
    // destination's node and row. Any other destination: nothing.
    void AssignTo(TCollectionItem* destination) const override;

    // Shows the item in the row (nullptr: in none).
    virtual void AttachListItem(IListRow* row);
    // Image of the tree node (normal and selected) and of the row (image and state image).
    virtual void SetNodeImage(int value);
    // Deletes the current node from its tree and shows the item in the given one (nullptr: in none).
    virtual void AttachTreeNode(ITreeNode* node);
    virtual void SetName(const std::string& value);
    // Extension points; nothing in the base.
    virtual void Refresh() {}
    virtual void Reset() {}
    virtual void Apply(void* /*object*/) {}
    virtual bool IsSpecial() const { return false; }

    ITreeNode* TreeNode() const { return treeNode_; }
    int NodeImage() const { return nodeImage_; }
    IListRow* ListItem() const { return listItem_; }
    bool Enable() const { return enable_; }
    void SetEnable(bool value) { enable_ = value; }
    const std::string& Name() const { return name_; }
    // Streaming writes the name only when there is one.
    bool NameStored() const { return !name_.empty(); }

    static constexpr int kDefaultNodeImage = 8;

private:
    friend class TuCollection;
    ITreeNode* treeNode_ = nullptr;
    int nodeImage_ = kDefaultNodeImage;
    IListRow* listItem_ = nullptr;
    bool enable_ = true;
    std::string name_;
};

// Base of the settings collections: owns TuCollectionItems and can show them as child nodes of a
// tree node and as rows of a list view.
class TuCollection : public TCollection
{
public:
    // The item class must create TuCollectionItems (or classes derived from it).
    TuCollection(void* owner, TCollectionItemClass itemClass);
    ~TuCollection() override;

    // A new item at the end; under the collection's node it also gets a child node when
    // AutoChildNodes is set.
    TuCollectionItem* Add() override;
    TuCollectionItem* Items(int index) const;

    // Given a node: shows the collection there (and its items as child nodes with AutoChildNodes).
    // Given none: removes the items' nodes and the collection's own node.
    virtual void AttachTreeNode(ITreeNode* node);
    // Refresh on every item, first to last.
    virtual void RefreshAll();
    // Adds a row for the item and stores it as the item's row.
    virtual IListRow* AddListItem(IListRows* rows, TuCollectionItem* item, int image, const std::string& caption);
    // One row per item, first to last, inside one update of the rows.
    virtual void FillListItems(IListRows* rows);

    void* Owner() const override { return owner_; }
    int NodeImage() const { return nodeImage_; }
    void SetNodeImage(int value) { nodeImage_ = value; }
    ITreeNode* TreeNode() const { return treeNode_; }
    bool AutoChildNodes() const { return autoChildNodes_; }
    void SetAutoChildNodes(bool value) { autoChildNodes_ = value; }

    static constexpr int kDefaultNodeImage = 7;

private:
    static TuCollectionItem* Checked(TCollectionItem* item);
    void AddChildNode(TuCollectionItem* item);

    int nodeImage_ = kDefaultNodeImage;
    void* owner_ = nullptr;
    ITreeNode* treeNode_ = nullptr;
    bool autoChildNodes_ = true;
};
