/*
 * Collects items under Lock until Flush appends them to the main list.
 */
#include "support/DoubleList.h"

#include <mutex>

void TDoubleList::AddPending(TSortItem item)
{
    std::lock_guard guard(Lock);
    pending_.Add(item);
}

void TDoubleList::Flush()
{
    std::lock_guard guard(Lock);
    AddList(pending_);
    pending_.Truncate(0);
}
