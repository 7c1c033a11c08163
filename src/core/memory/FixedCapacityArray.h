#pragma once

#include "core/Exception.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <initializer_list>

namespace miniwl
{
/** Up to N elements stored inline. It never allocates, except to throw Exception "max capacity reached!" when it is
    asked to hold more. */
template <typename T, int N>
class FixedCapacityArray
{
public:
    using value_type = T;

    FixedCapacityArray() = default;
    FixedCapacityArray (std::initializer_list<T> values) { assignFrom (values); }

    template <int OtherN>
    FixedCapacityArray (const FixedCapacityArray<T, OtherN>& other)
    {
        assignFrom (other);
    }

    /** Copies any container. If that holds too many elements, this array is left empty. */
    template <typename Container>
    void assignFrom (const Container& source)
    {
        const auto sourceSize = static_cast<int> (std::size (source));
        clear();
        requireRoomFor (sourceSize);
        std::copy_n (std::begin (source), sourceSize, begin());
        count = sourceSize;
    }

    int size() const noexcept { return count; }
    static constexpr int capacity() noexcept { return N; }
    bool isEmpty() const noexcept { return count == 0; }

    T* data() noexcept { return items.data(); }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + count; }
    const T* data() const noexcept { return items.data(); }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + count; }

    T& operator[] (int index) noexcept { return const_cast<T&> (std::as_const (*this)[index]); }

    const T& operator[] (int index) const noexcept
    {
        assert (index >= 0 && index < count);
        return data()[index];
    }

    bool operator== (const FixedCapacityArray& other) const { return std::ranges::equal (*this, other); }

    /** Appends an element and returns it. */
    T& add (const T& value)
    {
        requireRoomFor (count + 1);
        return data()[count++] = value;
    }

    /** New elements are copies of `fill`. */
    void resize (int newSize, const T& fill = T {})
    {
        requireRoomFor (newSize);
        std::fill_n (end(), std::max (newSize - count, 0), fill);
        count = std::max (newSize, 0);
    }

    void clear() noexcept { count = 0; }

private:
    static void requireRoomFor (int elements)
    {
        if (elements > N)
            throw Exception ("max capacity reached!");
    }

    int count = 0;
    std::array<T, N> items {};
};
} // namespace miniwl

using miniwl::FixedCapacityArray;
