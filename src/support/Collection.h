#pragma once

#include "support/CollectionBase.h"

#include <string>

class TuCollection;

// Base of the settings collections' items (servers, update items, protected files): an item has a name and
// an enable flag.
class TuCollectionItem : public TCollectionItem
{
public:
    explicit TuCollectionItem(TCollection* collection);

    // Into another TuCollectionItem: copies Name and Enable. Any other destination: nothing.
    void AssignTo(TCollectionItem* destination) const override;

    virtual void SetName(const std::string& value) { name_ = value; }
    // Extension points; nothing in the base.
    virtual void Refresh() {}
    virtual void Reset() {}
    virtual void Apply(void* /*object*/) {}
    virtual bool IsSpecial() const { return false; }

    bool Enable() const { return enable_; }
    void SetEnable(bool value) { enable_ = value; }
    const std::string& Name() const { return name_; }
    // Streaming writes the name only when there is one.
    bool NameStored() const { return !name_.empty(); }

private:
    bool enable_ = true;
    std::string name_;
};

// Base of the settings collections: owns TuCollectionItems.
class TuCollection : public TCollection
{
public:
    // The item class must create TuCollectionItems (or classes derived from it).
    TuCollection(void* owner, TCollectionItemClass itemClass);
    ~TuCollection() override;

    // A new item at the end.
    TuCollectionItem* Add() override;
    TuCollectionItem* Items(int index) const;

    // Refresh on every item, first to last.
    virtual void RefreshAll();

    void* Owner() const override { return owner_; }

private:
    static TuCollectionItem* Checked(TCollectionItem* item);

    void* owner_ = nullptr;
};
