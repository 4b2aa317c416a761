#include "support/Collection.h"

#include <stdexcept>

TuCollectionItem::TuCollectionItem(TCollection* collection) : TCollectionItem(collection) {}

void TuCollectionItem::AssignTo(TCollectionItem* destination) const
{
    auto* target = dynamic_cast<TuCollectionItem*>(destination);
    if (target == nullptr) {
        return;
    }
    target->name_ = name_;
    target->enable_ = enable_;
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
    TCollectionItem* created = TCollection::Add();
    TuCollectionItem* item = dynamic_cast<TuCollectionItem*>(created);
    if (item == nullptr) {
        delete created;
        throw std::logic_error("a TuCollection holds only TuCollectionItem items");
    }
    return item;
}

TuCollectionItem* TuCollection::Items(int index) const
{
    return Checked(TCollection::Items(index));
}

void TuCollection::RefreshAll()
{
    for (int i = 0; i < Count(); ++i) {
        Items(i)->Refresh();
    }
}
