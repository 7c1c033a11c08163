/*
 * Turns values into bytes and back with pairs of static functions that hold no state. The codecs
 * of numbers and sample buffers share the `details` functions, which copy memory directly and
 * compare a claimed count with the bytes that are left. Several codecs store no length and take
 * the end of the reader as the end of the value, so a reader must cover one value alone.
 * `ListDumpedHelper` builds on the others: it stores a length before each element and gives each
 * its own reader.
 */
#pragma once

#include "dsp/buffers/ABuffer.h"
#include "framework/state/APropertySet.h"
#include "framework/state/DumpedHelperManager.h"
#include "framework/state/MultiDimArray.h"

#include <bit>
#include <cstdint>

/* The encodings of the built-in types. Each names its `Value` and can `write` and `read` one, as
   `DumpObj::DumpedHelper` describes. Every count is checked against the bytes that are there before anything is
   allocated for it. */
namespace dsp1d
{
static_assert (std::endian::native == std::endian::little, "Numbers are stored as they lie in memory");

namespace details
{
// The product is taken in 64 bits, because the byte count can pass what an int holds though the
// element count does not: 600,000,000 floats make 2,400,000,000 bytes, which throws before
// anything is appended.
template <typename T>
void writeElements (const T* elements, int count, miniwl::ByteArray& out)
{
    const auto numBytes = count * std::int64_t { sizeof (T) };

    if (numBytes > std::numeric_limits<int>::max())
        throw std::bad_alloc();

    out.append (elements, static_cast<int> (numBytes));
}

// Divides the bytes that are left instead of multiplying the count, so that no claimed count can
// overflow. With 12 bytes left, 3 floats match; with 13, no count of floats does.
template <typename T>
bool holdsExactly (std::int64_t count, const miniwl::ByteArrayReader& reader) noexcept
{
    constexpr int size = sizeof (T);
    return reader.getNumBytesRemaining() % size == 0 && reader.getNumBytesRemaining() / size == count;
}

template <typename T>
void readElements (T* elements, int count, miniwl::ByteArrayReader& reader)
{
    // Copying a byte other than 0 or 1 into a bool would be undefined.
    if constexpr (std::is_same_v<T, bool>)
        std::generate_n (elements, count, [&] { return reader.readValue<char>() != 0; });
    else
        reader.readInto (elements, count * static_cast<int> (sizeof (T)));
}

// The check comes before the resize, so a refused value leaves `elements` as it was, and the cast
// to int narrows only a count that matched the bytes present.
template <typename T>
bool readAllElements (miniwl::MArray<T>& elements, std::int64_t count, miniwl::ByteArrayReader& reader)
{
    if (!holdsExactly<T> (count, reader))
        return false;

    elements.resize (static_cast<int> (count));
    readElements (elements.data(), elements.size(), reader);
    return true;
}
} // namespace details

// A single value without a count: its size alone shows whether it fits, so 8 stored bytes are
// refused for a 4-byte int.
template <typename T>
struct PODDumpedHelper
{
    using Value = T;

    static void write (const Value& value, miniwl::ByteArray& out) { details::writeElements (&value, 1, out); }

    static bool read (Value& value, miniwl::ByteArrayReader& reader)
    {
        if (!details::holdsExactly<T> (1, reader))
            return false;

        details::readElements (&value, 1, reader);
        return true;
    }
};

template <typename T>
struct PODArrayDumpedHelper
{
    using Value = miniwl::MArray<T>;

    static void write (const Value& array, miniwl::ByteArray& out)
    {
        out.appendValue (array.size());
        details::writeElements (array.data(), array.size(), out);
    }

    static bool read (Value& array, miniwl::ByteArrayReader& reader)
    {
        // The count is consumed while the arguments are evaluated, before the function starts, so
        // its check sees the bytes of the elements alone.
        return details::readAllElements (array, reader.readValue<int>(), reader);
    }
};

template <typename T>
struct PODMultiArrayDumpedHelper
{
    using Value = miniwl::MultiDimArray<T>;

    static void write (const Value& array, miniwl::ByteArray& out)
    {
        // The dimensions go out with a count of their own, but the elements with none, since
        // `read` gets theirs by multiplying the dimensions.
        PODArrayDumpedHelper<int>::write (array.dimensions, out);
        details::writeElements (array.elements.data(), array.elements.size(), out);
    }

    static bool read (Value& array, miniwl::ByteArrayReader& reader)
    {
        constexpr std::int64_t tooMany = std::numeric_limits<int>::max();
        const int numDimensions = reader.readValue<int>();
        miniwl::MArray<int> dimensions;
        std::int64_t count = 1;

        // Dimensions 3 and 4 give a count of 12. Capping the product after each step keeps the
        // next one within 64 bits: 70,000 by 70,000 becomes 2,147,483,647, not 4,900,000,000. A
        // dimension of zero or less ends the loop and has the value refused, while a number of
        // dimensions beyond the stored bytes ends in the reader's exception. With no dimensions
        // the count stays 1.
        while (count > 0 && dimensions.size() < numDimensions)
            count = std::min (count * dimensions.add (reader.readValue<int>()), tooMany);

        if (numDimensions < 0 || count <= 0 || !details::readAllElements (array.elements, count, reader))
            return false;

        // Set only after the elements were read, so that a refusal changes neither member and the
        // two stay in step.
        array.dimensions = std::move (dimensions);
        return true;
    }
};

template <typename T>
struct ABufferDumpedHelper
{
    using Value = ABuffer<T>;

    static void write (const Value& buffer, miniwl::ByteArray& out)
    {
        out.appendValue (buffer.rows());
        out.appendValue (buffer.length());

        // Rows are written one after another through their own pointers, so the format does not
        // depend on how the buffer lays them out. Two rows of three floats take 8 bytes for the
        // sizes and 24 for the samples.
        for (int row = 0; row < buffer.rows() && !buffer.isEmpty(); ++row)
            details::writeElements (buffer[row], buffer.length(), out);
    }

    static bool read (Value& buffer, miniwl::ByteArrayReader& reader)
    {
        // No row longer than this fits into an image, though a buffer without rows could claim one.
        constexpr int maxLength = std::numeric_limits<int>::max() / sizeof (T);
        const int rows = reader.readValue<int>();
        const int length = reader.readValue<int>();

        if (rows < 0 || length < 0 || length > maxLength
            || !details::holdsExactly<T> (std::int64_t { rows } * length, reader))
            return false;

        // Allocated only once the sizes match the bytes; until then the caller's buffer is
        // untouched.
        buffer = Value (rows, length);

        for (int row = 0; row < rows && length > 0; ++row)
            details::readElements (buffer[row], length, reader);

        return true;
    }
};

struct StringDumpedHelper
{
    using Value = juce::String;

    static void write (const Value& text, miniwl::ByteArray& out) { out.appendCString (text); }

    static bool read (Value& text, miniwl::ByteArrayReader& reader)
    {
        text = reader.readCString();
        return true;
    }
};

// Stored bare, without a length: whatever the reader still holds is the value.
struct ByteArrayDumpedHelper
{
    using Value = miniwl::ByteArray;

    static void write (const Value& bytes, miniwl::ByteArray& out) { out.append (bytes); }

    static bool read (Value& bytes, miniwl::ByteArrayReader& reader)
    {
        bytes = reader.readRemaining();
        return true;
    }
};

struct DumpObjDumpedHelper
{
    using Value = DumpObj;

    static void write (const Value& container, miniwl::ByteArray& out) { container.appendImageTo (out); }

    static bool read (Value& container, miniwl::ByteArrayReader& reader)
    {
        container.loadFromBinary (reader.readRemaining());
        return true;
    }
};

struct APropertySetDumpedHelper
{
    using Value = APropertySet;

    static void write (const Value& set, miniwl::ByteArray& out) { out.appendCString (set.toString()); }

    static bool read (Value& set, miniwl::ByteArrayReader& reader)
    {
        set = APropertySet::fromString (reader.readCString());
        return true;
    }
};

/** A count, then each element after its length. Reading appends, and an element that does not fit stays empty. */
template <typename Element, typename List = miniwl::MArray<typename Element::Value>>
struct ListDumpedHelper
{
    using Value = List;

    static void write (const Value& list, miniwl::ByteArray& out)
    {
        out.appendValue (list.size());

        for (const auto& element : list)
        {
            // An element's length is known only once it is written, so its place is filled in
            // afterwards. A buffer of one row of two floats gets the length 16: two sizes of 4
            // bytes and 8 bytes of samples.
            const int start = appendAfterPlaceholder (out, [&] { Element::write (element, out); });
            fillPlaceholder (out, start, out.size() - start);
        }
    }

    static bool read (Value& list, miniwl::ByteArrayReader& reader)
    {
        const int count = reader.readValue<int>();

        // No space is reserved for the claimed count, so one that is too high ends when the reader
        // runs out and throws. A negative count reads no element and returns false.
        for (int i = 0; i < count; ++i)
        {
            const auto bytes = reader.read (reader.readValue<int>());
            // A reader of its own keeps an element from running into the next, whatever it leaves
            // unread.
            miniwl::ByteArrayReader elementReader (bytes);
            typename Element::Value element;
            Element::read (element, elementReader);
            list.add (std::move (element));
        }

        return count >= 0;
    }
};

template <typename T>
using ABufferArrayDumpedHelper = ListDumpedHelper<ABufferDumpedHelper<T>>;
using StringArrayDumpedHelper = ListDumpedHelper<StringDumpedHelper, juce::StringArray>;
using DumpObjArrayDumpedHelper = ListDumpedHelper<DumpObjDumpedHelper>;
using APropertySetArrayDumpedHelper = ListDumpedHelper<APropertySetDumpedHelper>;
} // namespace dsp1d
