#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

// Growth of the program's item lists: a quarter of the capacity above 64 slots, 16 above 8, else 4.
constexpr int ListGrowDelta(int capacity)
{
    if (capacity > 64) {
        return capacity / 4;
    }
    return capacity > 8 ? 16 : 4;
}

// The largest count and capacity a list accepts.
constexpr int kMaxListSize = 134217727;

// Storage of the item lists: one contiguous array of trivially copyable values with an exact
// capacity, so the lists decide their growth themselves. Bounds are the callers' job.
template <class T>
class TItemArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    T* Data() const { return items_.get(); }
    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    T& operator[](int index) const { return items_[static_cast<size_t>(index)]; }

    // Reallocates to exactly `capacity` slots (>= Count), keeping the items.
    void Reallocate(int capacity)
    {
        if (capacity == capacity_) {
            return;
        }
        std::unique_ptr<T[]> items;
        if (capacity > 0) {
            items = std::make_unique_for_overwrite<T[]>(static_cast<size_t>(capacity));
            if (count_ > 0) {
                std::memcpy(items.get(), items_.get(), sizeof(T) * static_cast<size_t>(count_));
            }
        }
        items_ = std::move(items);
        capacity_ = capacity;
    }

    // Shifts the items from `index` up by one slot (a free slot must exist) and counts the new one.
    void OpenSlot(int index)
    {
        Move(index + 1, Data() + index, count_ - index);
        ++count_;
    }

    // Shifts the items after `index` down over it.
    void CloseSlot(int index)
    {
        --count_;
        Move(index, Data() + index + 1, count_ - index);
    }

    // Appends `n` values (the slots must exist); the source may lie inside this array.
    void Append(const T* values, int n)
    {
        Move(count_, values, n);
        count_ += n;
    }

    // A new count within the capacity; new slots are zero.
    void SetCount(int count)
    {
        if (count > count_) {
            std::fill(Data() + count_, Data() + count, T{});
        }
        count_ = count;
    }

private:
    void Move(int to, const T* from, int n)
    {
        if (n > 0) {
            std::memmove(Data() + to, from, sizeof(T) * static_cast<size_t>(n));
        }
    }

    std::unique_ptr<T[]> items_;
    int count_ = 0;
    int capacity_ = 0;
};
