#pragma once

#include <functional>
#include <vector>

class TCollection;

// An item of a TCollection: it knows its collection, its position there and a numeric id that stays
// unique within the collection for its whole life. Items are created by their collection (or with a
// collection given to the constructor, which inserts them) and are owned by it; destroying an item
// removes it from its collection.
class TCollectionItem
{
public:
    // Inserts the new item into the collection when one is given.
    explicit TCollectionItem(TCollection* collection);
    virtual ~TCollectionItem();
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;

    TCollection* Collection() const { return collection_; }
    // Moves the item to another collection (or out of any, nullptr); the new owner frees it.
    void SetCollection(TCollection* value);
    // Position in the collection, -1 when in none.
    int Index() const;
    // Moves the item to another position in its collection.
    void SetIndex(int value);
    int ID() const { return id_; }

    // Copies the source's properties into this item: the source decides what it can give.
    void Assign(const TCollectionItem& source) { source.AssignTo(this); }
    // Copies this item's properties into the destination. The base can copy nothing and says so.
    virtual void AssignTo(TCollectionItem* destination) const;

protected:
    // Tells the collection that this item (or, with allItems, the whole collection) changed.
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* collection_ = nullptr;
    int id_ = 0;
};

// Creates an item inside the given collection (and so inserts it there).
using TCollectionItemClass = std::function<TCollectionItem*(TCollection*)>;

template <class Item>
TCollectionItemClass ItemClassOf()
{
    return [](TCollection* collection) -> TCollectionItem* { return new Item(collection); };
}

enum class TCollectionNotification
{
    cnAdded,
    cnDeleting,
    cnExtracting,
};

// An owning, ordered collection of items of one item class, with an update count that batches the
// change notifications and an id counter for its items.
class TCollection
{
public:
    explicit TCollection(TCollectionItemClass itemClass);
    // Frees every item.
    virtual ~TCollection();
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    // Creates a new item of the item class at the end and answers it.
    virtual TCollectionItem* Add();
    // Creates a new item of the item class at the index (0..Count) and answers it.
    TCollectionItem* Insert(int index);
    // Frees the item at the index.
    void Delete(int index);
    // Frees every item, last first.
    void Clear();

    int Count() const { return static_cast<int>(items_.size()); }
    // Raises EListError("List index out of bounds (%d)") outside 0..Count-1.
    TCollectionItem* Items(int index) const;
    TCollectionItem* FindItemID(int id) const;
    int NextID() const { return nextId_; }

    void BeginUpdate() { ++updateCount_; }
    // Ends a batch; the last one reports the change of the whole collection.
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    // The object that owns the collection, if the derived class records one.
    virtual void* Owner() const { return nullptr; }

protected:
    // A change outside any batch: item is the changed item, or nullptr for the whole collection.
    virtual void Update(TCollectionItem* item);
    virtual void Notify(TCollectionItem* item, TCollectionNotification action);
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);
    TCollectionItem* CreateItem();

    TCollectionItemClass itemClass_;
    std::vector<TCollectionItem*> items_;
    int updateCount_ = 0;
    int nextId_ = 0;
};
