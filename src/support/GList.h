#pragma once

#include "support/ItemArray.h"
#include "support/SyncObj.h"

// A growable list of untyped item pointers that carries a lock for the threads sharing it. No
// operation takes the lock by itself: users bracket each sequence of operations with Lock.
// The list never owns its items. Index errors raise EListError("List index out of bounds (%d)").
class TGList
{
public:
    TGList() = default;
    TGList(const TGList&) = delete;
    TGList& operator=(const TGList&) = delete;

    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    // Deletes the first occurrence of the item; answers its former index or -1.
    int Remove(void* item);
    int IndexOf(void* item) const;
    void* Get(int index) const;
    void Put(int index, void* item);
    void* operator[](int index) const { return Get(index); }
    // Deletes every null item.
    void Pack();
    void Clear();

    int Count() const { return items_.Count(); }
    // A larger count fills the new slots with null.
    void SetCount(int count);
    int Capacity() const { return items_.Capacity(); }
    void SetCapacity(int capacity);

    TFixedCriticalSection Lock;

private:
    void Grow();

    TItemArray<void*> items_;
};
