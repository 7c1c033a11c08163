#pragma once

#include "dsp/buffers/AudioBufferView.h"
#include "dsp/buffers/SampleStorage.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace dsp1d
{
/** Owns rows of samples or bins, each starting on a 64-byte boundary. Arithmetic goes through view().

    A buffer without rows or without length holds no storage but remembers its other dimension. Copies are deep; a move
    leaves the source empty. Whatever allocates throws std::bad_alloc and then leaves the buffer as it was.
*/
template <typename T>
class ABuffer
{
public:
    /** As a dimension in resize(): leave it as it is. */
    static constexpr int keep = -1;

    ABuffer() noexcept = default;

    /** Zero-filled. A negative dimension counts as 0. */
    ABuffer (int rowCount, int rowLength)
    {
        if (rowLength > maxLength)
            throw std::bad_alloc();

        whole.rows = std::max (rowCount, 0);
        whole.length = std::max (rowLength, 0);
        whole.stride = alignedStride<T> (whole.length);

        const auto count = static_cast<std::size_t> (whole.rows) * static_cast<std::size_t> (whole.stride);

        if (count > maxElements)
            throw std::bad_alloc();

        storage = details::allocateSamples (count * sizeof (T));
        whole.data = static_cast<T*> (storage.get());
    }

    /** A copy of the viewed samples. */
    explicit ABuffer (AudioBufferView<const T> src) : ABuffer (src.rows, src.length) { copyFrom (src); }

    ABuffer (const ABuffer& other) : ABuffer (other.view()) {}
    ABuffer (ABuffer&& other) noexcept { swap (other); }

    ABuffer& operator= (ABuffer other) noexcept
    {
        swap (other);
        return *this;
    }

    void swap (ABuffer& other) noexcept
    {
        std::swap (storage, other.storage);
        std::swap (whole, other.whole);
    }

    /** Leaves the buffer zero-filled. Allocates only if the shape changes. */
    void resize (int rowCount, int rowLength)
    {
        rowCount = rowCount == keep ? rows() : rowCount;
        rowLength = rowLength == keep ? length() : rowLength;

        if (hasShape (rowCount, rowLength))
            clear();
        else
            *this = ABuffer (rowCount, rowLength);
    }

    /** Zeroes the samples; the shape stays. */
    void clear() noexcept { whole.clear(); }

    /** Copies into the present shape, as AudioBufferView::copyFrom() does. */
    void copyFrom (AudioBufferView<const T> src) noexcept { whole.copyFrom (src); }
    void assign (const ABuffer& other) noexcept { copyFrom (other.view()); }

    int rows() const noexcept { return whole.rows; }
    int length() const noexcept { return whole.length; }
    int stride() const noexcept { return whole.stride; }
    bool isEmpty() const noexcept { return whole.isEmpty(); }
    bool hasShape (int rowCount, int rowLength) const noexcept { return rows() == rowCount && length() == rowLength; }

    /** The same shape and the same values. */
    bool operator== (const ABuffer& other) const noexcept
    {
        bool equal = hasShape (other.rows(), other.length());

        for (int r = 0; equal && r < rows(); ++r)
            equal = std::equal (row (r), row (r) + length(), other.row (r));

        return equal;
    }

    T* data() noexcept { return whole.data; }
    const T* data() const noexcept { return whole.data; }
    T* row (int r) noexcept { return whole.row (r); }
    const T* row (int r) const noexcept { return whole.row (r); }
    T* operator[] (int r) noexcept { return row (r); }
    const T* operator[] (int r) const noexcept { return row (r); }

    AudioBufferView<T> view() noexcept { return whole; }
    AudioBufferView<const T> view() const noexcept { return whole; }
    operator AudioBufferView<T>() noexcept { return whole; }
    operator AudioBufferView<const T>() const noexcept { return whole; }

    /** `count` elements of every row, from `start` on. */
    AudioBufferView<T> slice (int start, int count) noexcept { return view().slice (start, count); }
    AudioBufferView<const T> slice (int start, int count) const noexcept { return view().slice (start, count); }

    AudioBufferView<T> rowView (int r) noexcept { return view().rowView (r); }
    AudioBufferView<const T> rowView (int r) const noexcept { return view().rowView (r); }

private:
    static constexpr int maxLength = std::numeric_limits<int>::max() - static_cast<int> (rowAlignment);
    static constexpr std::size_t maxElements = std::numeric_limits<std::ptrdiff_t>::max() / sizeof (T);

    details::SampleBlock storage;
    AudioBufferView<T> whole;
};
} // namespace dsp1d
