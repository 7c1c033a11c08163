/*
 * Pins down the iteration order, growth and allocation habits of the hash maps, the ring queue and
 * the object pool. Small single-threaded tests fix the exact numbers, and the thread tests then
 * put the pool and the queue under load. There each thread writes values that no other thread
 * writes, so an entry handed out twice or an item lost or repeated shows up in the values
 * themselves.
 */
#include "core/containers/HashMap.h"

#include "support/AllocationGuard.h"

#include <gmock/gmock.h>

#include <set>
#include <thread>

using namespace testing;

namespace
{
template <typename Key, typename Map>
std::vector<Key> keysOf (const Map& map)
{
    std::vector<Key> keys;
    for (const auto& entry : map)
        keys.push_back (entry.key);
    return keys;
}

// Makes a pointer that is only compared, never followed. Numbers start at 1, since 0 would look
// like the null that an empty queue returns.
void* item (std::uintptr_t number)
{
    return reinterpret_cast<void*> (number);
}
} // namespace

TEST (ChainedHashMap, OrdersByBucketAndThenNewestFirst)
{
    // "Aa" and "BB" both hash to 2112, which is bucket 92; "f" is 102, bucket 1.
    ChainedHashMap<juce::String, int> map;
    // The values are 0, 1, 2 and, for the second Aa, 3. Setting an existing key changes its value
    // but not its place, so BB stays the newest in its bucket.
    for (const auto* key : { "Aa", "BB", "f", "Aa" })
        map.set (key, map.size());

    EXPECT_THAT (keysOf<juce::String> (map), ElementsAre ("f", "BB", "Aa"));
    EXPECT_EQ (keysOf<juce::String> (ChainedHashMap (map)), keysOf<juce::String> (map));
    EXPECT_EQ (map.at ("Aa"), 3);
    EXPECT_THAT ([&] { map.at ("aa"); }, Throws<miniwl::MErrorCode> (Eq (miniwl::MErrorCode { 2 })));

    // Now 2112 still falls in bucket 92, but 102 gets a bucket of its own number, behind it.
    // Entries are put at the front one by one, which reverses the order within a bucket.
    map.rehash (202);
    EXPECT_THAT (keysOf<juce::String> (map), ElementsAre ("Aa", "BB", "f"));
    EXPECT_TRUE (map.remove ("Aa"));
    EXPECT_THAT (keysOf<juce::String> (map), ElementsAre ("BB", "f"));
}

TEST (ChainedHashMap, DoublesAtThe152ndKeyWithoutMovingValues)
{
    ChainedHashMap<int, int> map;
    // Kept to show later that doubling relinks the entries and leaves their values at the same
    // address.
    const int* first = &map[0];
    for (int key = 1; key < 151; ++key)
        map[key] = key;
    EXPECT_EQ (map.getNumBuckets(), 101);

    // Keys 0 to 150 make 151, just within one and a half times 101 buckets; the next one exceeds
    // 151.5.
    map[151] = 151;
    EXPECT_EQ (map.getNumBuckets(), 202);
    EXPECT_EQ (map.find (0), first);
    for (int key = 0; key < 152; ++key)
        EXPECT_EQ (map.at (key), key);
}

TEST (HashMap, HashesMagnitudesAndRefillsWithoutAllocating)
{
    basekit::HashMap<int, double> map;
    for (const int key : { 8, -7, 6, INT_MIN }) // 2^31 leaves 34.
        map[key] = 1.0;
    EXPECT_THAT (keysOf<int> (map), ElementsAre (6, -7, 8, INT_MIN));

    // Only four keys have been added so far, so room for 150 has to be there already, and clear
    // has to keep it.
    const test::AllocationGuard guard;
    for (int round = 0; round < 100; ++round)
    {
        map.clear();
        for (int key = 0; key < 150; ++key)
            map.set (key, round);
    }
    EXPECT_EQ (guard.count(), 0);
}

TEST (RingQueue, KeepsItsOrderWhenItGrowsWhileWrapped)
{
    basekit::RingQueue queue (2);
    for (std::uintptr_t i = 1; i <= 5; ++i)
    {
        queue.push (item (i));
        // Popping the first two items moves the read position on, so that the later ones wrap
        // round the end of the slots.
        if (i <= 2)
            queue.pop();
    }
    EXPECT_EQ (queue.getNumSlots(), 4);
    // A fourth item would fill all four slots, and the queue doubles at that point rather than at
    // the push after it.
    queue.push (item (6));
    EXPECT_EQ (queue.getNumSlots(), 8);

    for (std::uintptr_t i = 3; i <= 6; ++i)
        EXPECT_EQ (queue.pop(), item (i));
    EXPECT_EQ (queue.pop(), nullptr);
}

TEST (ObjectPool, AddsABlockWhenItRunsOut)
{
    basekit::ObjectPool<int> pool;
    std::set<int*> entries;
    while (pool.getNumBlocks() == 1)
        entries.insert (pool.take());
    EXPECT_EQ (entries.size(), 4097u);
}

TEST (ObjectPoolThreads, NoEntryIsHeldTwice)
{
    basekit::ObjectPool<int, 4> pool;
    // Declared after the pool, so the threads are joined before the pool is destroyed.
    std::vector<std::jthread> threads;
    for (int id = 0; id < 4; ++id)
        threads.emplace_back (
            [&pool, id]
            {
                for (int round = 0; round < 20'000; ++round)
                {
                    // If another thread held the same entry, its id or -1 would replace this one.
                    // The volatile access makes the check read the memory again.
                    volatile int* first = new (pool.take()) int (id);
                    int* second = new (pool.take()) int (-1);
                    ASSERT_EQ (+*first, id);
                    pool.giveBack (const_cast<int*> (first));
                    pool.giveBack (second);
                }
            });
}

TEST (RingQueueThreads, GrowingUnderLoadLosesNothing)
{
    constexpr std::uintptr_t perThread = 2000, numThreads = 4, total = perThread * numThreads;
    basekit::RingQueue queue (8);
    std::vector<std::jthread> producers;
    for (std::uintptr_t id = 0; id < numThreads; ++id)
        producers.emplace_back (
            [&queue, id]
            {
                // The items are the numbers 1 to 8000, each pushed once; a 0 would end the popping
                // loop early.
                for (std::uintptr_t i = 1; i <= perThread; ++i)
                    queue.push (item (id * perThread + i));
            });
    // Destroying the jthreads joins them, so popping starts when all the pushes are done.
    producers.clear();

    std::set<void*> popped;
    while (auto* next = queue.pop())
        EXPECT_TRUE (popped.insert (next).second);
    EXPECT_EQ (popped.size(), total);
}
