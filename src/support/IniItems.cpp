/*
 * Stores the line records in a vector but steers its capacity: Add and Insert call GrowIfFull
 * first, so the vector never has to grow by its own rule. Growth moves the records, so references
 * taken from operator[] do not survive it.
 */
#include "support/IniItems.h"

#include "support/ListError.h"

#include <utility>

int TIniItems::GrowDelta(int capacity)
{
    if (capacity < 257) {
        return 128;
    }
    return capacity < 1025 ? 512 : capacity / 4;
}

TIniItem& TIniItems::operator[](int index)
{
    // Last() on an empty list arrives here as -1 and raises.
    if (index < 0 || index >= Count()) {
        ListIndexError(index);
    }
    return items_[static_cast<size_t>(index)];
}

const TIniItem& TIniItems::operator[](int index) const
{
    if (index < 0 || index >= Count()) {
        ListIndexError(index);
    }
    return items_[static_cast<size_t>(index)];
}

void TIniItems::GrowIfFull()
{
    // reserve() allocates exactly what is asked, so the growth stays ours rather than the vector's.
    if (items_.size() == items_.capacity()) {
        items_.reserve(items_.capacity() + static_cast<size_t>(GrowDelta(Capacity())));
    }
}

void TIniItems::Reserve(int count)
{
    // Asked for 300 from capacity 0, the loop steps through 128 and 256 to 384.
    int capacity = Capacity();
    while (capacity < count) {
        capacity += GrowDelta(capacity);
    }
    items_.reserve(static_cast<size_t>(capacity));
}

void TIniItems::Add(TIniItem item)
{
    GrowIfFull();
    items_.push_back(std::move(item));
}

void TIniItems::Insert(int index, TIniItem item)
{
    if (index < 0 || index > Count()) {
        ListIndexError(index);
    }
    // Growing comes before begin(), because a reallocation would invalidate the iterator.
    GrowIfFull();
    items_.insert(items_.begin() + index, std::move(item));
}

void TIniItems::Clear()
{
    items_.clear();
    items_.shrink_to_fit();
}
