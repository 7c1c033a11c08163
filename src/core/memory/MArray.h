#pragma once

#include "core/memory/Heap.h"

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace miniwl
{
/** How MArray grows: to exactly what is needed while it is empty, afterwards by half (1, 3, 6, 12, 21, 33, ...). */
struct DefaultArrayCapacity
{
    static constexpr std::int64_t grownTo (std::int64_t needed, bool isEmpty) noexcept
    {
        return isEmpty ? needed : (needed + 1) / 2 * 3;
    }
};

/** A growable array in one contiguous block, indexed by `int`.

    It allocates only when the count passes the capacity, and removal never shrinks it, so the audio thread may use
    an array whose capacity was set beforehand. Growth throws std::bad_alloc and then leaves the array unchanged.
    Not thread-safe.
*/
template <typename T, typename Capacity = DefaultArrayCapacity>
class MArray
{
public:
    using value_type = T;

    MArray() noexcept = default;
    MArray (std::initializer_list<T> values) : MArray() { assign (values.begin(), static_cast<int> (values.size())); }
    MArray (const MArray& other) : MArray() { assign (other.items, other.count); }
    MArray (MArray&& other) noexcept { swapWith (other); }
    ~MArray() { clear(); }

    MArray& operator= (const MArray& other)
    {
        if (this != &other)
            MArray (other).swapWith (*this);
        return *this;
    }

    MArray& operator= (MArray&& other) noexcept
    {
        MArray (std::move (other)).swapWith (*this);
        return *this;
    }

    /** Copies another contiguous container, such as a juce::Array, into storage of exactly its size. */
    template <typename Container>
    void assignFrom (const Container& source)
    {
        MArray copy;
        copy.assign (std::data (source), static_cast<int> (std::size (source)));
        swapWith (copy);
    }

    void swapWith (MArray& other) noexcept
    {
        std::swap (items, other.items);
        std::swap (count, other.count);
        std::swap (allocated, other.allocated);
    }

    int size() const noexcept { return count; }
    int capacity() const noexcept { return allocated; }
    bool isEmpty() const noexcept { return count == 0; }

    T* data() noexcept { return items; }
    T* begin() noexcept { return items; }
    T* end() noexcept { return items + count; }
    const T* data() const noexcept { return items; }
    const T* begin() const noexcept { return items; }
    const T* end() const noexcept { return items + count; }

    T& operator[] (int index) noexcept { return items[checked (index)]; }
    const T& operator[] (int index) const noexcept { return items[checked (index)]; }
    T& getLast() noexcept { return (*this)[count - 1]; }
    const T& getLast() const noexcept { return (*this)[count - 1]; }

    /** The index of the first element equal to `value`, or -1. */
    template <typename Value = T>
    int indexOf (const Value& value) const
    {
        const auto* found = std::find (begin(), end(), value);
        return found != end() ? static_cast<int> (found - begin()) : -1;
    }

    template <typename Value = T>
    bool contains (const Value& value) const
    {
        return indexOf (value) >= 0;
    }

    bool operator== (const MArray& other) const { return std::equal (begin(), end(), other.begin(), other.end()); }

    /** Appends an element and returns it. */
    T& add (T value)
    {
        makeRoomFor (1);
        std::construct_at (end(), std::move (value));
        return items[count++];
    }

    /** Returns whether the value was appended. */
    bool addIfNotAlreadyThere (T value)
    {
        if (contains (value))
            return false;
        add (std::move (value));
        return true;
    }

    /** Inserts one element before `index`, which lies in 0..size(). */
    void insert (int index, T value)
    {
        add (std::move (value));
        moveTailTo (index, 1);
    }

    /** Inserts copies of `n` values, which may lie in this array, before `index`. */
    void insert (int index, int n, const T* values)
    {
        if (n <= 0)
            return;

        // The old block stays alive until the values have been copied out of it.
        if (n > allocated - count)
        {
            MArray grown;
            grown.reallocate (capacityFor (n));
            std::uninitialized_copy_n (values, n, grown.items + count);
            std::uninitialized_move_n (items, count, grown.items);
            grown.count = count;
            swapWith (grown);
        }
        else
        {
            std::uninitialized_copy_n (values, n, end());
        }
        count += n;
        moveTailTo (index, n);
    }

    /** Inserts `n` copies of one value before `index`. */
    void insertMultiple (int index, int n, T value)
    {
        if (n <= 0)
            return;
        makeRoomFor (n);
        std::uninitialized_fill_n (end(), n, value);
        count += n;
        moveTailTo (index, n);
    }

    /** New elements are value-initialised: numbers are 0, pointers null. Shrinking keeps the capacity. */
    void resize (int newSize)
    {
        if (newSize <= count)
            return truncate (newSize);
        makeRoomFor (newSize - count);
        std::uninitialized_value_construct (end(), items + newSize);
        count = newSize;
    }

    /** New elements are copies of `fill`. */
    void resize (int newSize, T fill)
    {
        if (newSize <= count)
            return truncate (newSize);
        insertMultiple (count, newSize - count, std::move (fill));
    }

    /** Removes the first element equal to `value`. Returns whether there was one. */
    template <typename Value = T>
    bool remove (const Value& value)
    {
        const int index = indexOf (value);
        if (index >= 0)
            removeAt (index);
        return index >= 0;
    }

    void removeAt (int index)
    {
        // The element dies only once the array is whole again, since its destructor may look at the array.
        [[maybe_unused]] const T removed = std::move ((*this)[index]);
        std::move (begin() + index + 1, end(), begin() + index);
        truncate (count - 1);
    }

    /** Removes every element that satisfies the predicate, keeping the order. Returns how many went. */
    template <typename Predicate>
    int removeIf (Predicate predicate)
    {
        const int before = count;
        truncate (static_cast<int> (std::remove_if (begin(), end(), predicate) - begin()));
        return before - count;
    }

    /** Makes the storage exactly `n` elements, but never fewer than size(). It shrinks only with `force`. */
    void setCapacity (int n, bool force = false)
    {
        if (n >= count && (n > allocated || (force && n < allocated)))
            reallocate (n);
    }

    /** Removes every element and keeps the storage. */
    void clearQuick() noexcept { truncate (0); }

    /** Removes every element and frees the storage. */
    void clear() noexcept
    {
        truncate (0);
        alignedFreeSlot (items);
        allocated = 0;
    }

    /** For raw pointers that each hold a reference to a RefObj: drops those references, then clear().
        An MArray of RefPtr does this by itself. */
    void releaseRefElements() noexcept
    {
        for (auto* object : MArray (std::move (*this)))
            if (object != nullptr)
                object->decRef();
    }

    /** For raw pointers that own their objects: deletes those, then clear(). */
    void deleteElements() noexcept
    {
        for (auto* object : MArray (std::move (*this)))
            delete object;
    }

private:
    int checked (int index) const noexcept
    {
        assert (index >= 0 && index < count);
        return index;
    }

    void assign (const T* values, int n)
    {
        setCapacity (n);
        std::uninitialized_copy_n (values, n, items);
        count = n;
    }

    void truncate (int newSize) noexcept
    {
        newSize = std::max (newSize, 0);
        const int oldSize = std::exchange (count, newSize);
        std::destroy (items + newSize, items + oldSize);
    }

    void moveTailTo (int index, int tailLength)
    {
        assert (index >= 0 && index <= count - tailLength);
        std::rotate (begin() + index, end() - tailLength, end());
    }

    int capacityFor (int extra) const
    {
        constexpr std::int64_t limit = std::numeric_limits<int>::max();
        const auto needed = std::int64_t { count } + extra;
        if (needed > limit)
            throw std::bad_alloc();
        return static_cast<int> (std::min (Capacity::grownTo (needed, isEmpty()), limit));
    }

    void makeRoomFor (int extra)
    {
        if (extra > allocated - count)
            reallocate (capacityFor (extra));
    }

    void reallocate (int newCapacity)
    {
        MArray grown;
        // NOLINTNEXTLINE(bugprone-sizeof-expression): T may itself be a pointer
        grown.items = static_cast<T*> (alignedMalloc (sizeof (T) * static_cast<std::size_t> (newCapacity),
                                                      std::max (alignof (T), alignof (std::max_align_t))));
        grown.allocated = newCapacity;
        std::uninitialized_move_n (items, count, grown.items);
        grown.count = count;
        swapWith (grown);
    }

    T* items = nullptr;
    int count = 0;
    int allocated = 0;
};

/** An array of pointers that owns nothing. */
template <typename T>
using PtrArray = MArray<T*>;
} // namespace miniwl
