/*
 * Edits, orders and searches a list kept in one growable array. Add, Insert, Delete and Put finish
 * their change to the array before they call Notify, so an override sees the new state; zero items
 * raise no notification. While sorted_ is set, Add places items through Find, and Insert and Put
 * refuse to work, because the binary search relies on the order.
 */
#include "support/SortList.h"

#include "support/ListError.h"

#include <utility>

namespace {

// (a + b) / 2 without overflow, as the searches halve.
int Half(int a, int b)
{
    return static_cast<int>((static_cast<unsigned>(a) + static_cast<unsigned>(b)) >> 1);
}

} // namespace

TSortList::TSortList() : compare_(DefaultCompare) {}

TSortList::~TSortList()
{
    // Virtual calls made from here, Notify included, reach only this class, so a subclass that
    // wants lnDeleted for its remaining items must clear the list in its own destructor.
    TSortList::Clear();
}

void TSortList::Error(const char* message, long long value)
{
    throw ESortListError(FormatListMessage(message, value));
}

void TSortList::Grow()
{
    // SetCapacity refuses sizes above kMaxListSize, so growing past that limit ends in
    // ESortListError.
    SetCapacity(Capacity() + ListGrowDelta(Capacity()));
}

void TSortList::Notify(TSortItem, TListNotification) {}

int TSortList::CompareItems(TSortItem a, TSortItem b) const
{
    return compare_ ? compare_(a, b) : DefaultCompare(a, b);
}

int TSortList::Add(TSortItem item)
{
    if (Count() == Capacity()) {
        Grow();
    }
    int index = Count();
    if (sorted_) {
        // The returned index is not needed, since the position is either that of an equal item or
        // the insertion point. In 10, 20, 30, adding 25 gives 2; adding 20 gives 1, and under
        // dupAccept the new item goes in front of the old 20.
        Find(item, index);
        if (duplicates_ != dupAccept && index < Count() && CompareItems(item, items_[index]) == 0) {
            if (duplicates_ == dupIgnore) {
                return -1;
            }
            Error("Try to add a Duplicates item on SortedList", index);
        }
    }
    items_.OpenSlot(index);
    items_[index] = item;
    if (item != 0) {
        Notify(item, lnAdded);
    }
    return index;
}

void TSortList::Insert(int index, TSortItem item)
{
    if (sorted_) {
        Error("SortedList does not allow insert", index);
    }
    if (index < 0 || index > Count()) {
        Error("List index out of bounds (%d)", index);
    }
    if (Count() == Capacity()) {
        Grow();
    }
    items_.OpenSlot(index);
    items_[index] = item;
    if (item != 0) {
        Notify(item, lnAdded);
    }
}

void TSortList::Delete(int index)
{
    if (index < 0 || index >= Count()) {
        Error("List index out of bounds (%d)", index);
    }
    const TSortItem old = items_[index];
    items_.CloseSlot(index);
    if (old != 0) {
        Notify(old, lnDeleted);
    }
}

TSortItem TSortList::Get(int index) const
{
    if (index < 0 || index >= Count()) {
        Error("List index out of bounds (%d)", index);
    }
    return items_[index];
}

void TSortList::Put(int index, TSortItem item)
{
    if (sorted_) {
        Error("SortedList does not allow change indexed item", index);
    }
    if (index < 0 || index >= Count()) {
        Error("List index out of bounds (%d)", index);
    }
    const TSortItem old = items_[index];
    // Storing the same value again must not report a deletion and an addition.
    if (old == item) {
        return;
    }
    items_[index] = item;
    if (old != 0) {
        Notify(old, lnDeleted);
    }
    if (item != 0) {
        Notify(item, lnAdded);
    }
}

void TSortList::SetCapacity(int capacity)
{
    if (capacity < Count() || capacity > kMaxListSize) {
        Error("List capacity out of bounds (%d)", capacity);
    }
    items_.Reallocate(capacity);
}

void TSortList::SetCount(int count)
{
    if (count < 0 || count > kMaxListSize) {
        Error("List count out of bounds (%d)", count);
    }
    if (count > Capacity()) {
        SetCapacity(count);
    }
    if (count >= Count()) {
        items_.SetCount(count);
        return;
    }
    // Deleting one by one from the end lets Notify see each non-zero item and leaves no later
    // items to move.
    for (int i = Count() - 1; i >= count; --i) {
        Delete(i);
    }
}

void TSortList::Truncate(int count)
{
    if (count >= 0 && count < Count()) {
        items_.SetCount(count);
    }
}

void TSortList::Clear()
{
    SetCount(0);
    SetCapacity(0);
}

void TSortList::SetSorted(bool value)
{
    // Sort does nothing once sorted_ is set, so it has to run before the flag changes.
    if (value && !sorted_) {
        Sort();
    }
    sorted_ = value;
}

void TSortList::Sort()
{
    if (!sorted_ && Count() > 1 && compare_) {
        QuickSort(0, Count() - 1);
    }
}

// Quicksort against the element at a tracked pivot index. The smaller part is sorted by recursion and
// the larger one by the loop, so the depth stays logarithmic; the result is the same either way since
// the parts are independent. The bounds checks in the scans only matter for a comparison that is not
// a consistent order, which must not run the scans off the array.
void TSortList::QuickSort(int left, int right)
{
    while (left < right) {
        int i = left;
        int j = right;
        int pivot = Half(left, right);
        do {
            while (i < right && compare_(items_[i], items_[pivot]) < 0) {
                ++i;
            }
            while (j > left && compare_(items_[j], items_[pivot]) > 0) {
                --j;
            }
            if (i <= j) {
                std::swap(items_[i], items_[j]);
                // The pivot is held as an index, so when a swap moves its element the index must
                // follow, or later scans would compare with another value. For 3, 1, 2 the pivot
                // starts at index 1, and swapping 3 with 1 moves it to index 0.
                if (pivot == i) {
                    pivot = j;
                } else if (pivot == j) {
                    pivot = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - left < right - i) {
            QuickSort(left, j);
            left = i;
        } else {
            QuickSort(i, right);
            right = j;
        }
    }
}

int TSortList::Find(TSortItem item, int& position) const
{
    int lo = 0;
    int hi = Count() - 1;
    int mid = 0;
    while (lo <= hi) {
        mid = Half(lo, hi);
        const int c = CompareItems(item, items_[mid]);
        if (c == 0) {
            position = mid;
            return mid;
        }
        if (c < 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
            mid = lo;
        }
    }
    // On both paths mid equals lo here: the first position whose item orders after the wanted one,
    // or Count() if there is none. An empty list gives 0.
    position = mid;
    return -1;
}

void TSortList::AddList(const TSortList& other)
{
    const int n = other.Count();
    if (n == 0) {
        return;
    }
    if (n > kMaxListSize - Count()) {
        Error("List capacity out of bounds (%d)", static_cast<long long>(Count()) + n);
    }
    while (Capacity() - Count() < n) {
        Grow();
    }
    // Read after growing: the other list may be this one.
    items_.Append(other.List(), n);
    // Sort skips a list marked as sorted, so the flag is lowered for the call. The appended items
    // go through neither Notify nor the duplicate policy here.
    if (sorted_) {
        sorted_ = false;
        Sort();
        sorted_ = true;
    }
}
