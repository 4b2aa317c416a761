#pragma once

#include "support/SortList.h"
#include "support/SyncObj.h"

// A TSortList that carries a lock. None of the list operations takes it: the threads sharing the
// list bracket their accesses with Lock themselves.
class TLockSortList : public TSortList
{
public:
    TFixedCriticalSection Lock;
};

// A single-consumer hand-over: any thread may AddPending at any time; the consumer thread alone
// calls Flush, which moves everything pending into the main list (the inherited one) in one step,
// and works on the main list without locking.
class TDoubleList : public TLockSortList
{
public:
    // Under Lock: adds the item to Pending.
    void AddPending(TSortItem item);
    template <class T>
    void AddPending(T* item)
    {
        AddPending(reinterpret_cast<TSortItem>(item));
    }
    // Under Lock: appends Pending's items to the main list and empties Pending, keeping its capacity.
    void Flush();

    // The producers' list. Touch it only under Lock.
    TSortList& Pending() { return pending_; }
    const TSortList& Pending() const { return pending_; }

private:
    TSortList pending_;
};
