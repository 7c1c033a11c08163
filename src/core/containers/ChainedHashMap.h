#pragma once

#include "core/Exception.h"
#include "core/memory/MArray.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <iterator>
#include <type_traits>

namespace miniwl
{
/** Hashes of text, integers, enums and pointers. Stored images list their keys in the order of the keys themselves,
    not in a hash's, so a hash may change without changing a stored image. */
struct DefaultChainHash
{
    static constexpr std::uint64_t modulus = 2147483647;

    std::uint64_t operator() (const juce::String& key) const noexcept
    {
        return static_cast<std::uint32_t> (key.hashCode());
    }
    std::uint64_t operator() (const void* key) const noexcept
    {
        return reinterpret_cast<std::uintptr_t> (key) % modulus;
    }

    template <typename Integer>
    requires std::is_integral_v<Integer> || std::is_enum_v<Integer> std::uint64_t
    operator() (Integer key) const noexcept
    {
        return static_cast<std::uint64_t> (key) % modulus;
    }
};

/** Gives every node of a map a heap block of its own. */
template <typename Node>
struct HeapNodes
{
    template <typename... Args>
    Node* create (Args&&... args)
    {
        return new Node (std::forward<Args> (args)...);
    }

    void destroy (Node* node) noexcept { delete node; }
};

/** A hash map with a defined order: buckets in ascending index, and within a bucket the newest key first.

    A key's bucket is `Hash {} (key)` modulo the number of buckets, which starts at 101 and doubles when there are
    more than 1.5 entries to a bucket. A copy has the same order. Entries never move, so pointers to values stay valid
    until their key is removed. Lookup and iteration don't allocate. Not thread-safe.

        for (auto& [key, value] : map)
*/
template <typename Key, typename Value, typename Hash = DefaultChainHash, template <typename> class Nodes = HeapNodes>
class ChainedHashMap
{
public:
    static constexpr int defaultNumBuckets = 101;

    struct Entry
    {
        const Key key;
        Value value;
    };

private:
    struct HashEntry
    {
        template <typename... Args>
        HashEntry (HashEntry* following, const Key& key, Args&&... args)
            : entry { key, Value (std::forward<Args> (args)...) }, next (following)
        {}

        Entry entry;
        HashEntry* next;
    };

    template <typename Visited>
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using difference_type = std::ptrdiff_t;
        using value_type = Entry;
        using pointer = Visited*;
        using reference = Visited&;

        Iterator() = default;
        explicit Iterator (const MArray<HashEntry*>& all) noexcept : nextBucket (all.begin()), endBucket (all.end())
        {
            skipEmptyBuckets();
        }

        Visited& operator*() const noexcept { return node->entry; }
        Visited* operator->() const noexcept { return &node->entry; }
        bool operator== (const Iterator& other) const noexcept { return node == other.node; }
        Iterator operator++ (int) noexcept { return std::exchange (*this, ++Iterator (*this)); }

        Iterator& operator++() noexcept
        {
            node = node->next;
            skipEmptyBuckets();
            return *this;
        }

    private:
        void skipEmptyBuckets() noexcept
        {
            while (node == nullptr && nextBucket != endBucket)
                node = *nextBucket++;
        }

        HashEntry* node = nullptr;
        HashEntry* const* nextBucket = nullptr;
        HashEntry* const* endBucket = nullptr;
    };

public:
    ChainedHashMap() : ChainedHashMap (defaultNumBuckets) {}
    explicit ChainedHashMap (int numBuckets) { rehash (numBuckets); }
    ChainedHashMap (ChainedHashMap&& other) noexcept { swapWith (other); }
    ~ChainedHashMap() { clear(); }

    ChainedHashMap (const ChainedHashMap& other) : ChainedHashMap (other.getNumBuckets())
    {
        for (const auto& [key, value] : other)
        {
            *linkTo (key) = nodes.create (nullptr, key, value);
            ++count;
        }
    }

    ChainedHashMap& operator= (ChainedHashMap other) noexcept
    {
        swapWith (other);
        return *this;
    }

    void swapWith (ChainedHashMap& other) noexcept
    {
        buckets.swapWith (other.buckets);
        std::swap (count, other.count);
    }

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    int getNumBuckets() const noexcept { return buckets.isEmpty() ? defaultNumBuckets : buckets.size(); }

    Iterator<Entry> begin() noexcept { return Iterator<Entry> (buckets); }
    Iterator<Entry> end() noexcept { return {}; }
    Iterator<const Entry> begin() const noexcept { return Iterator<const Entry> (buckets); }
    Iterator<const Entry> end() const noexcept { return {}; }

    /** The key's value, or null. */
    Value* find (const Key& key) noexcept
    {
        auto* node = isEmpty() ? nullptr : *linkTo (key);
        return node != nullptr ? &node->entry.value : nullptr;
    }

    const Value* find (const Key& key) const noexcept { return const_cast<ChainedHashMap*> (this)->find (key); }
    bool contains (const Key& key) const noexcept { return find (key) != nullptr; }

    /** Throws MErrorCode::notFound for a missing key. */
    Value& at (const Key& key)
    {
        if (auto* value = find (key))
            return *value;
        throw MErrorCode::notFound;
    }

    const Value& at (const Key& key) const { return const_cast<ChainedHashMap*> (this)->at (key); }

    /** The key's value; a missing key is first inserted with a value constructed from the arguments. */
    template <typename... Args>
    Value& findOrInsert (const Key& key, Args&&... args)
    {
        if (auto* value = find (key))
            return *value;
        if (buckets.isEmpty()) // This map was moved from.
            rehash (defaultNumBuckets);

        auto& head = buckets[bucketOf (key)];
        auto* node = head = nodes.create (head, key, std::forward<Args> (args)...);
        if (++count > 3 * buckets.size() / 2)
            rehash (2 * buckets.size());
        return node->entry.value;
    }

    Value& operator[] (const Key& key) { return findOrInsert (key); }

    /** Inserts or replaces. A key that is already there keeps its place in the order. */
    Value& set (const Key& key, Value value)
    {
        auto* existing = find (key);
        return existing != nullptr ? (*existing = std::move (value)) : findOrInsert (key, std::move (value));
    }

    /** Returns whether the key was there. */
    bool remove (const Key& key) noexcept
    {
        if (!contains (key))
            return false;
        removeNode (*linkTo (key));
        return true;
    }

    /** Keeps the number of buckets. */
    void clear() noexcept
    {
        for (auto& head : buckets)
            while (head != nullptr)
                removeNode (head);
    }

    /** Pushes every entry, in the present order, onto the head of its bucket in a table of the given size. */
    void rehash (int numBuckets)
    {
        MArray<HashEntry*> chains;
        chains.resize (std::max (numBuckets, 1));
        chains.swapWith (buckets);

        for (auto* chain : chains)
        {
            while (auto* node = chain)
            {
                chain = node->next;
                node->next = std::exchange (buckets[bucketOf (node->entry.key)], node);
            }
        }
    }

private:
    int bucketOf (const Key& key) const noexcept
    {
        return static_cast<int> (static_cast<std::uint64_t> (Hash {}(key))
                                 % static_cast<std::uint64_t> (buckets.size()));
    }

    /** The link that points to the key's node, or the null link at the end of its chain. */
    HashEntry** linkTo (const Key& key) noexcept
    {
        auto** link = &buckets[bucketOf (key)];
        while (*link != nullptr && !((*link)->entry.key == key))
            link = &(*link)->next;
        return link;
    }

    void removeNode (HashEntry*& link) noexcept
    {
        --count;
        nodes.destroy (std::exchange (link, link->next));
    }

    MArray<HashEntry*> buckets;
    int count = 0;
    [[no_unique_address]] Nodes<HashEntry> nodes;
};
} // namespace miniwl

using miniwl::ChainedHashMap;
