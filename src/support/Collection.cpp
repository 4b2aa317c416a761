/*
 * Keeps collection items in step with the tree nodes and list rows that show them. An item holds
 * at most one node and one row, and a change of its name or image is passed on to whichever are
 * attached. The collection has a node of its own, can hang a child node under it for each item,
 * and can add a row per item to a list. An item deletes its node when the node is replaced or the
 * item goes; rows are only referred to.
 */
#include "support/Collection.h"

#include <stdexcept>

TuCollectionItem::TuCollectionItem(TCollection* collection) : TCollectionItem(collection) {}

TuCollectionItem::~TuCollectionItem()
{
    if (treeNode_ != nullptr) {
        treeNode_->Delete();
        treeNode_ = nullptr;
    }
}

void TuCollectionItem::AssignTo(TCollectionItem* destination) const
{
    auto* target = dynamic_cast<TuCollectionItem*>(destination);
    // A null destination or one of another type is left as it is, without an error.
    if (target == nullptr) {
        return;
    }
    // Only the name and the enabled state are copied. The target keeps its own node, row and
    // image, and the fields are written directly, so its views are updated by hand below.
    target->name_ = name_;
    target->enable_ = enable_;
    if (target->treeNode_ != nullptr) {
        target->treeNode_->SetText(target->name_);
    }
    if (target->listItem_ != nullptr) {
        target->listItem_->SetCaption(target->name_);
    }
}

void TuCollectionItem::AttachListItem(IListRow* row)
{
    // Null makes the item forget its row; the row itself is not touched.
    listItem_ = row;
    if (row != nullptr) {
        row->SetCaption(name_);
        row->SetImageIndex(nodeImage_);
        row->SetStateIndex(nodeImage_);
        row->SetData(this);
    }
}

void TuCollectionItem::SetNodeImage(int value)
{
    if (value == nodeImage_) {
        return;
    }
    nodeImage_ = value;
    if (treeNode_ != nullptr) {
        treeNode_->SetImageIndex(value);
        treeNode_->SetSelectedIndex(value);
    }
    if (listItem_ != nullptr) {
        listItem_->SetImageIndex(value);
        listItem_->SetStateIndex(value);
    }
}

void TuCollectionItem::AttachTreeNode(ITreeNode* node)
{
    // Attaching the node the item already has must not free it under the item's feet.
    if (treeNode_ != nullptr && treeNode_ != node) {
        treeNode_->Delete();
    }
    // Null leaves the item without a node after the old one was deleted. The text is not set here,
    // because AddChildNode passes the name when it creates the node.
    treeNode_ = node;
    if (node != nullptr) {
        node->SetImageIndex(nodeImage_);
        node->SetSelectedIndex(nodeImage_);
    }
}

void TuCollectionItem::SetName(const std::string& value)
{
    if (value == name_) {
        return;
    }
    name_ = value;
    if (treeNode_ != nullptr) {
        treeNode_->SetText(value);
    }
    if (listItem_ != nullptr) {
        listItem_->SetCaption(value);
    }
}

TuCollection::TuCollection(void* owner, TCollectionItemClass itemClass)
    : TCollection(std::move(itemClass)), owner_(owner)
{}

TuCollection::~TuCollection()
{
    // The items go while this object is still whole, so their removal sees the derived collection.
    BeginUpdate();
    Clear();
    owner_ = nullptr;
}

TuCollectionItem* TuCollection::Checked(TCollectionItem* item)
{
    auto* typed = dynamic_cast<TuCollectionItem*>(item);
    // Null passes through as null; only an existing item of the wrong type is an error.
    if (typed == nullptr && item != nullptr) {
        throw std::logic_error("a TuCollection holds only TuCollectionItem items");
    }
    return typed;
}

TuCollectionItem* TuCollection::Add()
{
    // The base class creates the item from the item class given to the constructor, so its type
    // can be checked only afterwards.
    TCollectionItem* created = TCollection::Add();
    TuCollectionItem* item = dynamic_cast<TuCollectionItem*>(created);
    if (item == nullptr) {
        delete created;
        throw std::logic_error("a TuCollection holds only TuCollectionItem items");
    }
    // Without a node yet, the child nodes are made later, when AttachTreeNode receives one.
    if (autoChildNodes_ && treeNode_ != nullptr) {
        AddChildNode(item);
    }
    return item;
}

TuCollectionItem* TuCollection::Items(int index) const
{
    return Checked(TCollection::Items(index));
}

void TuCollection::AddChildNode(TuCollectionItem* item)
{
    // Needs treeNode_ to be set, which both callers see to. A node the item already had is deleted
    // in favour of the new one.
    item->AttachTreeNode(treeNode_->AddChild(item->Name(), item));
}

void TuCollection::AttachTreeNode(ITreeNode* node)
{
    if (node != nullptr) {
        // Must be set before the loop, since AddChildNode hangs the new nodes under it.
        treeNode_ = node;
        node->SetImageIndex(nodeImage_);
        node->SetSelectedIndex(nodeImage_);
        if (autoChildNodes_) {
            for (int i = 0; i < Count(); ++i) {
                AddChildNode(Items(i));
            }
        }
        return;
    }
    // The items give up their nodes before the parent node is deleted; the other way round they
    // could be left pointing at nodes that went with their parent.
    for (int i = 0; i < Count(); ++i) {
        Items(i)->AttachTreeNode(nullptr);
    }
    if (treeNode_ != nullptr) {
        treeNode_->Delete();
        treeNode_ = nullptr;
    }
}

void TuCollection::RefreshAll()
{
    for (int i = 0; i < Count(); ++i) {
        Items(i)->Refresh();
    }
}

IListRow* TuCollection::AddListItem(IListRows* rows, TuCollectionItem* item, int image, const std::string& caption)
{
    IListRow* row = rows->Add();
    // Set directly rather than through AttachListItem, because the caption and image come from the
    // caller and may differ from the item's own. A later SetName with a new name replaces that
    // caption.
    item->listItem_ = row;
    row->SetCaption(caption);
    row->SetData(item);
    row->SetImageIndex(image);
    return row;
}

void TuCollection::FillListItems(IListRows* rows)
{
    if (rows == nullptr) {
        return;
    }
    // EndUpdate must follow on both ways out, hence the call in the catch block before the
    // exception goes on. Rows added before a failure stay in the list, and rows already there are
    // not cleared first.
    rows->BeginUpdate();
    try {
        for (int i = 0; i < Count(); ++i) {
            TuCollectionItem* item = Items(i);
            AddListItem(rows, item, item->NodeImage(), item->Name());
        }
    } catch (...) {
        rows->EndUpdate();
        throw;
    }
    rows->EndUpdate();
}
