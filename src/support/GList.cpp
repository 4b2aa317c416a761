/*
 * Keeps item pointers in one contiguous array and does the index and limit checks, because the
 * array itself makes none. Add and Insert grow a full array, then open a slot and fill it; Remove
 * is IndexOf followed by Delete. A failed check raises before the list changes.
 */
#include "support/GList.h"

#include "support/ListError.h"

namespace {

[[noreturn]] void Error(const char* message, long long value)
{
    throw EListError(FormatListMessage(message, value));
}

} // namespace

void TGList::Grow()
{
    // From empty, the capacity runs 4, 8, 12, 28, 44, 60, 76, 95; SetCapacity raises if a step
    // would pass kMaxListSize.
    SetCapacity(Capacity() + ListGrowDelta(Capacity()));
}

int TGList::Add(void* item)
{
    const int index = Count();
    if (index == Capacity()) {
        Grow();
    }
    items_.OpenSlot(index);
    items_[index] = item;
    return index;
}

void TGList::Insert(int index, void* item)
{
    if (index < 0 || index > Count()) {
        ListIndexError(index);
    }
    if (Count() == Capacity()) {
        Grow();
    }
    items_.OpenSlot(index);
    items_[index] = item;
}

void TGList::Delete(int index)
{
    if (index < 0 || index >= Count()) {
        ListIndexError(index);
    }
    items_.CloseSlot(index);
}

int TGList::Remove(void* item)
{
    const int index = IndexOf(item);
    if (index >= 0) {
        Delete(index);
    }
    return index;
}

int TGList::IndexOf(void* item) const
{
    for (int i = 0; i < Count(); ++i) {
        if (items_[i] == item) {
            return i;
        }
    }
    return -1;
}

void* TGList::Get(int index) const
{
    if (index < 0 || index >= Count()) {
        ListIndexError(index);
    }
    return items_[index];
}

void TGList::Put(int index, void* item)
{
    if (index < 0 || index >= Count()) {
        ListIndexError(index);
    }
    items_[index] = item;
}

void TGList::Pack()
{
    int kept = 0;
    for (int i = 0; i < Count(); ++i) {
        if (items_[i] != nullptr) {
            // kept never passes i, so no unread item is overwritten: A, null, B becomes A, B with
            // count 2 and the capacity unchanged.
            items_[kept++] = items_[i];
        }
    }
    items_.SetCount(kept);
}

void TGList::Clear()
{
    // The count must drop first, since Reallocate needs room for every counted item.
    items_.SetCount(0);
    items_.Reallocate(0);
}

void TGList::SetCount(int count)
{
    if (count < 0 || count > kMaxListSize) {
        Error("List count out of bounds (%d)", count);
    }
    if (count > Capacity()) {
        SetCapacity(count);
    }
    items_.SetCount(count);
}

void TGList::SetCapacity(int capacity)
{
    if (capacity < Count() || capacity > kMaxListSize) {
        Error("List capacity out of bounds (%d)", capacity);
    }
    items_.Reallocate(capacity);
}
