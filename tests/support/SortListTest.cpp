/*
 * Drives the growable lists, the padded lock and the two-stage list through their public calls and
 * compares results with literal tables, hand-traced states or std::sort. Contents are copied out
 * as vectors, and raised errors are turned into their message text, so both can be compared by
 * value. Several tests carry one list through a chain of steps, so later expectations depend on
 * the earlier calls and their order. The last tests use real threads: some only probe whether a
 * lock is free, while the final one runs eight producers against a single consumer.
 */
#include "support/SortList.h"

#include "support/DoubleList.h"
#include "support/GList.h"
#include "support/ListError.h"
#include "support/SyncObj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// The vector is a snapshot, so it can be held and compared after the list changes. An empty list
// yields an empty vector because both pointers are then equal.
std::vector<TSortItem> Items(const TSortList& list)
{
    return std::vector<TSortItem>(list.List(), list.List() + list.Count());
}

// Only the named exception type is caught; another type leaves the helper and fails the test. The
// text is copied into the returned string before the exception object dies. The fallback text
// matches no expected message, so a missing throw shows up as a mismatch.
template <class Exception>
std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Records the notifications a list sends.
class RecordingList : public TSortList
{
public:
    std::vector<std::pair<TSortItem, TListNotification>> seen;

protected:
    // The base version is not called. Notifications sent while the base destructor runs cannot
    // arrive here, since this part of the object and its vector are already gone by then.
    void Notify(TSortItem item, TListNotification action) override { seen.emplace_back(item, action); }
};

TEST(SortListTest, GrowthFollowsTheCapacityTable)
{
    // Each pair is the capacity of a full list and its capacity after one more item. The step is 4
    // at 0 and 8, then 16 at 9, 64 and 65, for example 9 + 16 = 25.
    const std::pair<int, int> table[] = {{0, 4}, {8, 12}, {9, 25}, {64, 80}, {65, 81}};
    for (const auto& [from, to] : table) {
        TSortList sorted;
        sorted.SetCapacity(from);
        // Count must equal capacity here, otherwise the following Add would find a free slot and
        // not grow the list.
        sorted.SetCount(from);
        sorted.Add(1);
        EXPECT_EQ(sorted.Capacity(), to) << "TSortList from " << from;

        TGList plain;
        plain.SetCapacity(from);
        plain.SetCount(from);
        plain.Add(nullptr);
        EXPECT_EQ(plain.Capacity(), to) << "TGList from " << from;
    }
}

TEST(SortListTest, DuplicatePolicies)
{
    struct Case
    {
        TDuplicates policy;
        int secondAnswer;
        std::vector<TSortItem> after;
        std::string error;
    };
    const Case cases[] = {
        {dupIgnore, -1, {3, 5, 9}, ""},
        {dupAccept, 1, {3, 5, 5, 9}, ""},
        {dupError, 0, {3, 5, 9}, "Try to add a Duplicates item on SortedList"},
    };
    // The three adds arrive in descending order and must end as 3, 5, 9. The second 5 is then
    // dropped with -1, stored at index 1, or refused with an error, depending on the policy.
    for (const Case& c : cases) {
        TSortList list;
        list.SetSorted(true);
        list.SetDuplicates(c.policy);
        list.Add(9);
        list.Add(5);
        list.Add(3);
        if (c.error.empty()) {
            EXPECT_EQ(list.Add(5), c.secondAnswer) << c.policy;
        } else {
            EXPECT_EQ(MessageOf<ESortListError>([&] { list.Add(5); }), c.error);
        }
        EXPECT_EQ(Items(list), c.after) << c.policy;
    }

    // Accepted equal items stay together wherever they land.
    TSortList many;
    many.SetSorted(true);
    std::mt19937 random(7);
    // 500 draws from 20 values are sure to repeat, and the fixed seed gives the same sequence on
    // each run.
    for (int i = 0; i < 500; ++i) {
        many.Add(static_cast<TSortItem>(random() % 20));
    }
    EXPECT_TRUE(std::is_sorted(many.List(), many.List() + many.Count()));
}

TEST(SortListTest, MisuseRaisesExactMessagesAndChangesNothing)
{
    TSortList list;
    for (TSortItem v : {4, 2, 8}) {
        list.Add(v);
    }
    const std::vector<TSortItem> before = Items(list);
    struct Case
    {
        std::function<void()> action;
        std::string message;
    };
    // The cases share one list of three items, so each relies on the previous one having left it
    // intact. Index 3 equals Count: it is refused by Delete and Put but is a valid place to
    // insert, so Insert is tried with 4. Capacity 2 is refused because three items are held.
    const Case cases[] = {
        {[&] { list.Get(-1); }, "List index out of bounds (-1)"},
        {[&] { list.Delete(3); }, "List index out of bounds (3)"},
        {[&] { list.Insert(4, 1); }, "List index out of bounds (4)"},
        {[&] { list.Put(3, 1); }, "List index out of bounds (3)"},
        {[&] { list.SetCapacity(2); }, "List capacity out of bounds (2)"},
        {[&] { list.SetCapacity(134217728); }, "List capacity out of bounds (134217728)"},
        {[&] { list.SetCount(-1); }, "List count out of bounds (-1)"},
        {[&] { list.SetCount(134217728); }, "List count out of bounds (134217728)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf<ESortListError>(c.action), c.message);
        EXPECT_EQ(Items(list), before);
    }

    list.Insert(3, 1); // at Count: appends
    EXPECT_EQ(list.Get(3), 1);

    TSortList sorted;
    sorted.SetSorted(true);
    sorted.Add(1);
    EXPECT_EQ(MessageOf<ESortListError>([&] { sorted.Insert(0, 0); }), "SortedList does not allow insert");
    EXPECT_EQ(MessageOf<ESortListError>([&] { sorted.Put(0, 2); }), "SortedList does not allow change indexed item");
    EXPECT_EQ(Items(sorted), std::vector<TSortItem>{1});
}

TEST(SortListTest, SortMatchesStdSort)
{
    std::mt19937 random(12345);
    // Swapping the arguments reverses the order without a second comparison routine.
    const auto descending = [](TSortItem a, TSortItem b) { return TSortList::DefaultCompare(b, a); };
    for (int size : {0, 1, 2, 3, 17, 1000, 20000}) {
        // The small range yields just -1, 0 and 1 (a remainder of 2 becomes 2 - 1 = 1), so long
        // lists are full of equal items. The large one makes repeats rare.
        for (int range : {3, 1 << 30}) {
            for (bool reversed : {false, true}) {
                TSortList list;
                if (reversed) {
                    list.SetCompare(descending);
                }
                std::vector<TSortItem> expected;
                for (int i = 0; i < size; ++i) {
                    const auto value = static_cast<TSortItem>(random() % range) - range / 2;
                    list.Add(value);
                    expected.push_back(value);
                }
                list.Sort();
                if (reversed) {
                    std::sort(expected.begin(), expected.end(), std::greater<>());
                } else {
                    std::sort(expected.begin(), expected.end());
                }
                EXPECT_EQ(Items(list), expected) << size << " " << range << " " << reversed;
            }
        }
    }

    // Runs that defeat a naive pivot must not exhaust the stack.
    TSortList ordered;
    for (int i = 0; i < 200000; ++i) {
        // Interleaves a rising and a falling run: 0, 199999, 2, 199997 and so on. Even positions
        // give even values and odd positions odd ones, so no value occurs twice.
        ordered.Add(i % 2 == 0 ? i : 200000 - i);
    }
    ordered.Sort();
    EXPECT_TRUE(std::is_sorted(ordered.List(), ordered.List() + ordered.Count()));
}

TEST(SortListTest, SortLeavesASortedListAlone)
{
    TSortList list;
    list.SetSorted(true);
    for (TSortItem v : {5, 1, 3}) {
        list.Add(v);
    }
    // With this order a real sort would give 5, 3, 1. The unchanged 1, 3, 5 proves that Sort did
    // nothing.
    list.SetCompare([](TSortItem a, TSortItem b) { return TSortList::DefaultCompare(b, a); });
    list.Sort();
    EXPECT_EQ(Items(list), (std::vector<TSortItem>{1, 3, 5}));

    // Switching the sorted mode on puts the items in order first.
    TSortList later;
    for (TSortItem v : {5, 1, 3}) {
        later.Add(v);
    }
    later.SetSorted(true);
    EXPECT_EQ(Items(later), (std::vector<TSortItem>{1, 3, 5}));
    // 4 goes between 3 and 5, so its index is 2.
    EXPECT_EQ(later.Add(4), 2);
}

TEST(SortListTest, FindGivesTheInsertionPoint)
{
    TSortList list;
    // A start value Find would not produce, which shows that the position is written even for an
    // empty list.
    int position = -7;
    EXPECT_EQ(list.Find(1, position), -1);
    EXPECT_EQ(position, 0);

    // Sorted mode is off, so the items are added in ascending order for the search to work on.
    for (TSortItem v : {10, 20, 30}) {
        list.Add(v);
    }
    // Item, returned index, position. A missing item returns -1 and the position of the first
    // larger item: 15 gives 1, and 35, beyond the last item, gives 3, which is Count.
    const std::tuple<TSortItem, int, int> table[] = {
        {5, -1, 0}, {10, 0, 0}, {15, -1, 1}, {20, 1, 1}, {25, -1, 2}, {30, 2, 2}, {35, -1, 3},
    };
    for (const auto& [item, answer, expectedPosition] : table) {
        EXPECT_EQ(list.Find(item, position), answer) << item;
        EXPECT_EQ(position, expectedPosition) << item;
    }

    // On a larger list the position is always where the item belongs.
    TSortList big;
    big.SetSorted(true);
    std::mt19937 random(3);
    for (int i = 0; i < 1000; ++i) {
        // Doubling keeps the stored values even, so the odd probes below can never be found.
        big.Add(static_cast<TSortItem>(random() % 100000) * 2);
    }
    for (int i = 0; i < 1000; ++i) {
        const auto odd = static_cast<TSortItem>(random() % 200002) | 1;
        ASSERT_EQ(big.Find(odd, position), -1);
        // The end tests come first because Get would raise for Count or -1. ASSERT stops at the
        // first wrong position instead of going on with it.
        ASSERT_TRUE(position == big.Count() || big.Get(position) > odd);
        ASSERT_TRUE(position == 0 || big.Get(position - 1) < odd);
    }
}

TEST(SortListTest, AddListAppendsAndKeepsASortedListSorted)
{
    TSortList source;
    for (TSortItem v : {7, 1, 4}) {
        source.Add(v);
    }
    TSortList plain;
    plain.Add(9);
    plain.AddList(source);
    EXPECT_EQ(Items(plain), (std::vector<TSortItem>{9, 7, 1, 4}));
    // The four items must be appended once, giving eight. A loop that reread the growing count
    // would never finish.
    plain.AddList(plain); // itself
    EXPECT_EQ(Items(plain), (std::vector<TSortItem>{9, 7, 1, 4, 9, 7, 1, 4}));

    TSortList sorted;
    sorted.SetSorted(true);
    sorted.Add(5);
    sorted.AddList(source);
    EXPECT_TRUE(sorted.Sorted());
    EXPECT_EQ(Items(sorted), (std::vector<TSortItem>{1, 4, 5, 7}));

    TSortList empty;
    sorted.AddList(empty);
    EXPECT_EQ(sorted.Count(), 4);
}

TEST(SortListTest, NotificationsAndCountChanges)
{
    RecordingList list;
    list.Add(1);
    list.Add(0); // empty items are not reported
    list.Insert(0, 2);
    list.Put(1, 3);
    list.Put(1, 3); // unchanged: nothing
    using Seen = std::vector<std::pair<TSortItem, TListNotification>>;
    // Insert(0, 2) moves the 1 to index 1, where Put replaces it: the old item is reported as
    // deleted before the new one as added.
    EXPECT_EQ(list.seen, (Seen{{1, lnAdded}, {2, lnAdded}, {1, lnDeleted}, {3, lnAdded}}));
    EXPECT_EQ(Items(list), (std::vector<TSortItem>{2, 3, 0}));

    list.seen.clear();
    list.SetCount(5);
    EXPECT_EQ(Items(list), (std::vector<TSortItem>{2, 3, 0, 0, 0}));
    EXPECT_GE(list.Capacity(), 5);
    list.Put(4, 9);
    list.seen.clear();
    // Removes 9, 0, 0 and 3 in that order; the zeros go unreported, which leaves two entries.
    list.SetCount(1); // deletes from the last down
    EXPECT_EQ(list.seen, (Seen{{9, lnDeleted}, {3, lnDeleted}}));
    EXPECT_EQ(Items(list), std::vector<TSortItem>{2});

    list.Add(4);
    list.seen.clear();
    const int capacity = list.Capacity();
    // Unlike SetCount, Truncate drops the items without notifications and keeps the storage.
    list.Truncate(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), capacity);
    EXPECT_TRUE(list.seen.empty());

    list.Add(6);
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(SortListTest, PointerItems)
{
    int records[3] = {};
    TSortList list;
    list.Add(&records[2]);
    list.Insert(0, &records[0]);
    EXPECT_EQ(list.Pointer<int>(0), &records[0]);
    EXPECT_EQ(list.Pointer<int>(1), &records[2]);
}

TEST(GListTest, OperationsAndErrors)
{
    int a = 0;
    int b = 0;
    TGList list;
    list.Add(&a);
    list.Add(nullptr);
    list.Insert(0, &b);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(0), &b);
    EXPECT_EQ(list.IndexOf(&a), 1);
    // Pack removes the null entry and keeps the order, leaving b, a.
    list.Pack();
    EXPECT_EQ(list.Count(), 2);
    // Remove returns the index the item had, or -1 once it is gone.
    EXPECT_EQ(list.Remove(&b), 0);
    EXPECT_EQ(list.Remove(&b), -1);
    EXPECT_EQ(list[0], &a);

    EXPECT_EQ(MessageOf<EListError>([&] { list.Get(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(MessageOf<EListError>([&] { list.Delete(1); }), "List index out of bounds (1)");
    EXPECT_EQ(MessageOf<EListError>([&] { list.Insert(2, nullptr); }), "List index out of bounds (2)");
    EXPECT_EQ(MessageOf<EListError>([&] { list.SetCapacity(0); }), "List capacity out of bounds (0)");
    EXPECT_EQ(MessageOf<EListError>([&] { list.SetCount(-2); }), "List count out of bounds (-2)");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(LockTest, RecursiveAndPadded)
{
    static_assert(sizeof(TFixedCriticalSection) == 128);
    TFixedCriticalSection locks[2];
    EXPECT_EQ(reinterpret_cast<const char*>(&locks[1]) - reinterpret_cast<const char*>(&locks[0]), 128);

    TFixedCriticalSection& lock = locks[0];
    lock.Enter();
    lock.Enter(); // the holder may enter again
    // Starts as true so that the expected false can only come from the thread. The probe needs
    // another thread because the holder would be let in again.
    bool otherGot = true;
    std::thread([&] { otherGot = lock.TryEnter(); }).join();
    EXPECT_FALSE(otherGot);
    // Two Enter calls need two Leave calls before another thread can get in.
    lock.Leave();
    lock.Leave();
    std::thread([&] {
        otherGot = lock.TryEnter();
        if (otherGot) {
            lock.Leave();
        }
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(DoubleListTest, FlushMovesPendingAndKeepsItsCapacity)
{
    TDoubleList list;
    list.Add(1);
    list.Flush(); // nothing pending
    EXPECT_EQ(Items(list), std::vector<TSortItem>{1});

    list.AddPending(2);
    list.AddPending(3);
    EXPECT_EQ(list.Count(), 1);
    // The pending side must keep its storage through Flush, so refilling it to the same size needs
    // no new allocation.
    const int capacity = list.Pending().Capacity();
    list.Flush();
    EXPECT_EQ(Items(list), (std::vector<TSortItem>{1, 2, 3}));
    EXPECT_EQ(list.Pending().Count(), 0);
    EXPECT_EQ(list.Pending().Capacity(), capacity);
}

TEST(DoubleListTest, LockIsReleasedWhenAddPendingRaises)
{
    TDoubleList list;
    list.Pending().SetSorted(true);
    list.Pending().SetDuplicates(dupError);
    list.AddPending(5);
    // The second 5 breaks the duplicate rule set on the pending list, so the exception leaves
    // AddPending while it is at work.
    EXPECT_THROW(list.AddPending(5), ESortListError);
    bool free = false;
    // A recursive lock would admit this thread even if it were still held, so only another thread
    // can tell.
    std::thread([&] {
        free = list.Lock.TryEnter();
        if (free) {
            list.Lock.Leave();
        }
    }).join();
    EXPECT_TRUE(free);
}

TEST(DoubleListTest, ManyProducersOneConsumerLoseAndDuplicateNothing)
{
    constexpr int kProducers = 8;
    constexpr int kPerProducer = 100000;
    TDoubleList list;
    std::atomic<int> running{kProducers};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        // p is captured by value because the loop changes it while the threads run.
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                // Never 0, so every item is a real one.
                list.AddPending(static_cast<TSortItem>(p) * kPerProducer + i + 1);
            }
            --running;
        });
    }

    // Indexed by item, with slot 0 unused. Only the consumer thread touches these vectors, so they
    // need no lock.
    std::vector<int> seen(kProducers * kPerProducer + 1, 0);
    std::vector<int> nextOfProducer(kProducers, 0);
    bool inOrder = true;
    const auto drain = [&] {
        list.Flush();
        for (int i = 0; i < list.Count(); ++i) {
            const TSortItem item = list.Get(i);
            ++seen[static_cast<size_t>(item)];
            // Undoes the producer's numbering: item 200006 gives 200005 / 100000 = producer 2 and
            // remainder 5, its sixth item.
            const auto producer = static_cast<size_t>((item - 1) / kPerProducer);
            const int sequence = static_cast<int>((item - 1) % kPerProducer);
            inOrder = inOrder && sequence == nextOfProducer[producer];
            nextOfProducer[producer] = sequence + 1;
        }
        // Without this the next drain would count the same items again.
        list.Truncate(0);
    };
    while (running > 0) {
        drain();
    }
    for (auto& producer : producers) {
        producer.join();
    }
    // Items may have been added after the last Flush but before the counter reached zero. After
    // the joins nothing more can arrive, so this pass collects the rest.
    drain();

    EXPECT_TRUE(inOrder) << "one producer's items came out of order";
    EXPECT_EQ(seen[0], 0);
    // A lost item leaves 0 and a doubled one 2 or more; either lowers the number of ones.
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), kProducers * kPerProducer);
}

} // namespace
