#pragma once

#include "support/ItemArray.h"

#include <cstdint>
#include <functional>
#include <stdexcept>

// Misuse of a TSortList: bad index, count or capacity, or a change that a kept-sorted list refuses.
class ESortListError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Items are bare pointer-sized values; the list never owns what they point to.
using TSortItem = std::intptr_t;
// Negative, zero or positive as the first item orders before, with or after the second.
using TSortCompare = std::function<int(TSortItem, TSortItem)>;

enum TDuplicates : int
{
    dupIgnore = 0,
    dupAccept = 1,
    dupError = 2,
};

enum TListNotification : int
{
    lnAdded = 0,
    lnExtracted = 1,
    lnDeleted = 2,
};

// A growable list of pointer-sized values in one contiguous array, optionally kept sorted by a
// pluggable comparison with a policy for equal items. Indices are 0-based; misuse raises
// ESortListError and leaves the list unchanged (an Add may already have grown the capacity).
class TSortList
{
public:
    TSortList();
    // Clears the list; the items themselves are their owner's to free.
    virtual ~TSortList();
    TSortList(const TSortList&) = delete;
    TSortList& operator=(const TSortList&) = delete;

    // Appends, or with Sorted inserts at the sorted position; answers the index, or -1 when an equal
    // item is ignored.
    int Add(TSortItem item);
    void Insert(int index, TSortItem item);
    void Delete(int index);
    TSortItem Get(int index) const;
    void Put(int index, TSortItem item);
    TSortItem operator[](int index) const { return Get(index); }
    void SetCapacity(int capacity);
    // A larger count fills the new slots with 0; a smaller one deletes from the end down.
    void SetCount(int count);
    // Drops the items from `count` on without notifying; keeps the capacity.
    void Truncate(int count);
    virtual void Clear();
    // Sorts an unsorted list by Compare (not stable).
    void Sort();
    // Binary search by Compare: the index of an equal item or -1; `position` is the insertion point
    // that keeps the order when none is found.
    int Find(TSortItem item, int& position) const;
    // Appends all of the other list's items in their order (then re-sorts a Sorted list).
    void AddList(const TSortList& other);

    // Pointer conveniences: the items are usually records owned elsewhere.
    template <class T>
    int Add(T* item)
    {
        return Add(reinterpret_cast<TSortItem>(item));
    }
    template <class T>
    void Insert(int index, T* item)
    {
        Insert(index, reinterpret_cast<TSortItem>(item));
    }
    template <class T>
    void Put(int index, T* item)
    {
        Put(index, reinterpret_cast<TSortItem>(item));
    }
    template <class T>
    T* Pointer(int index) const
    {
        return reinterpret_cast<T*>(Get(index));
    }

    int Count() const { return items_.Count(); }
    int Capacity() const { return items_.Capacity(); }
    // The storage itself, Count() values.
    const TSortItem* List() const { return items_.Data(); }
    const TSortCompare& Compare() const { return compare_; }
    void SetCompare(TSortCompare compare) { compare_ = std::move(compare); }
    bool Sorted() const { return sorted_; }
    // Switching the sorted mode on sorts the items first, so the list is in Compare order from then on.
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates value) { duplicates_ = value; }

    // The default comparison: the values as signed integers.
    static int DefaultCompare(TSortItem a, TSortItem b) { return a == b ? 0 : (a < b ? -1 : 1); }

    // Raises ESortListError with the message, "%d" replaced by the value.
    [[noreturn]] static void Error(const char* message, long long value);

protected:
    virtual void Grow();
    // A non-empty item was added (lnAdded) or deleted (lnDeleted); nothing here.
    virtual void Notify(TSortItem item, TListNotification action);

private:
    int CompareItems(TSortItem a, TSortItem b) const;
    void QuickSort(int left, int right);

    TItemArray<TSortItem> items_;
    TSortCompare compare_;
    bool sorted_ = false;
    TDuplicates duplicates_ = dupAccept;
};
