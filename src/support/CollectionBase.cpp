/*
 * Keeps an ordered list of owned items in step with each item's link back to its list. Both ways
 * in and out run through SetCollection, which calls RemoveItem on the old collection and
 * InsertItem on the new one; constructing and deleting an item take the same path, so deleting an
 * item is enough to take it off the list. Changes reach the virtual Update only while the update
 * count is zero.
 */
#include "support/CollectionBase.h"

#include "support/ListError.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <typeinfo>

TCollectionItem::TCollectionItem(TCollection* collection)
{
    SetCollection(collection);
}

TCollectionItem::~TCollectionItem()
{
    // If the item is still in a collection here, a Notify override sees it with its derived part
    // already destroyed.
    SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection* value)
{
    if (value == collection_) {
        return;
    }
    // Leaving comes first: InsertItem overwrites collection_, and the old list would keep a
    // pointer to an item it no longer owns.
    if (collection_ != nullptr) {
        collection_->RemoveItem(this);
    }
    if (value != nullptr) {
        value->InsertItem(this);
    }
}

int TCollectionItem::Index() const
{
    if (collection_ == nullptr) {
        return -1;
    }
    const auto& items = collection_->items_;
    const auto found = std::find(items.begin(), items.end(), this);
    return static_cast<int>(found - items.begin());
}

void TCollectionItem::SetIndex(int value)
{
    const int current = Index();
    // Tested before the range, so an item in no collection ignores whatever value is given.
    if (current < 0 || value == current) {
        return;
    }
    auto& items = collection_->items_;
    if (value < 0 || value >= static_cast<int>(items.size())) {
        ListIndexError(value);
    }
    items.erase(items.begin() + current);
    // The value is the final position and needs no correction after the erase: in A B C D, moving
    // A to 2 gives B C A D.
    items.insert(items.begin() + value, this);
    Changed(true);
}

void TCollectionItem::AssignTo(TCollectionItem* destination) const
{
    // Assigning between unrelated classes is a programming error: say so loudly.
    throw std::invalid_argument(std::string("Cannot assign a ") + typeid(*this).name() + " to a " +
                                (destination != nullptr ? typeid(*destination).name() : "nil"));
}

void TCollectionItem::Changed(bool allItems)
{
    if (collection_ != nullptr && collection_->updateCount_ == 0) {
        collection_->Update(allItems ? nullptr : this);
    }
}

TCollection::TCollection(TCollectionItemClass itemClass) : itemClass_(std::move(itemClass))
{
    if (!itemClass_) {
        throw std::invalid_argument("TCollection needs an item class");
    }
}

TCollection::~TCollection()
{
    // No change reports while the collection is going away.
    updateCount_ = 1;
    // Clear takes the count to 2 and back to 1, so Update is not called.
    Clear();
}

TCollectionItem* TCollection::CreateItem()
{
    TCollectionItem* item = itemClass_(this);
    if (item == nullptr || item->collection_ != this) {
        throw std::logic_error("the item class did not create an item in its collection");
    }
    return item;
}

TCollectionItem* TCollection::Add()
{
    return CreateItem();
}

TCollectionItem* TCollection::Insert(int index)
{
    if (index < 0 || index > Count()) {
        ListIndexError(index);
    }
    TCollectionItem* item = CreateItem();
    // CreateItem has already put the item last, so cnAdded was reported from there before this
    // move.
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index)
{
    TCollectionItem* item = Items(index);
    Notify(item, TCollectionNotification::cnDeleting);
    delete item;
}

void TCollection::Clear()
{
    if (items_.empty()) {
        return;
    }
    BeginUpdate();
    // Last first: each item removes itself from the end of the list.
    while (!items_.empty()) {
        delete items_.back();
    }
    EndUpdate();
}

TCollectionItem* TCollection::Items(int index) const
{
    if (index < 0 || index >= Count()) {
        ListIndexError(index);
    }
    return items_[static_cast<size_t>(index)];
}

TCollectionItem* TCollection::FindItemID(int id) const
{
    for (TCollectionItem* item : items_) {
        if (item->id_ == id) {
            return item;
        }
    }
    return nullptr;
}

void TCollection::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, which keeps the count from going
    // negative.
    if (updateCount_ > 0 && --updateCount_ == 0) {
        Changed();
    }
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed()
{
    if (updateCount_ == 0) {
        Update(nullptr);
    }
}

void TCollection::InsertItem(TCollectionItem* item)
{
    items_.push_back(item);
    item->collection_ = this;
    // The counter only goes up, so a removed item's id is not reused; moving to another collection
    // gives a new id.
    item->id_ = nextId_++;
    Notify(item, TCollectionNotification::cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* item)
{
    // Told before the item leaves, while its Collection() and Index() still answer.
    Notify(item, TCollectionNotification::cnExtracting);
    // Searched from the end: clearing removes the last item each time, which then costs nothing.
    const auto found = std::find(items_.rbegin(), items_.rend(), item);
    if (found != items_.rend()) {
        // base() refers to the element after the found one, hence the extra step.
        items_.erase(std::next(found).base());
    }
    item->collection_ = nullptr;
    Changed();
}
