#pragma once

#include "core/memory/MArray.h"
#include "core/memory/RefObj.h"

#include <algorithm>
#include <cstdint>

namespace basekit
{
/** The lock of a container that needs none. */
struct DummyCriticalSection
{
    void lock() const noexcept {}
    void unlock() const noexcept {}
};

namespace details
{
/** By half plus eight, in multiples of eight (8, 16, 32, 56, 88, ...). */
struct RoundedCapacity
{
    static constexpr int step = 8;
    static constexpr std::int64_t grownTo (std::int64_t needed, bool) noexcept
    {
        return (needed + needed / 2 + step) / step * step;
    }
};

template <typename T, typename Lock>
class ArrayBase : public RefCountObject, public miniwl::MArray<T, RoundedCapacity>
{
    using Storage = miniwl::MArray<T, RoundedCapacity>;

public:
    using Storage::Storage;

    /** The array never takes this lock itself: its owner holds it around each use. */
    Lock& getLock() const noexcept { return lockHolder.lock; }

    /** Makes the storage exactly `n` elements, but never fewer than size(). */
    void setAllocatedSize (int n) { this->setCapacity (std::max (n, 0), true); }

    void ensureStorageAllocated (int n)
    {
        if (n > this->capacity())
            setAllocatedSize (static_cast<int> (RoundedCapacity::grownTo (n, false)));
    }

    /** Removes the element at an index; one outside the array is ignored. */
    void remove (int index)
    {
        if (index >= 0 && index < this->size())
            this->removeAt (index);
        minimiseStorage();
    }

protected:
    void minimiseStorage()
    {
        if (this->capacity() > RoundedCapacity::step && this->capacity() - this->size() > this->size())
            setAllocatedSize (std::max (this->size(), RoundedCapacity::step));
    }

private:
    /** Every array has a lock of its own, whatever it was copied from. */
    struct LockHolder
    {
        LockHolder() = default;
        LockHolder (const LockHolder&) noexcept {}
        LockHolder& operator= (const LockHolder&) noexcept { return *this; }
        Lock lock;
    };

    mutable LockHolder lockHolder;
};
} // namespace details

/** A counted, growable array. Unlike miniwl::MArray it starts with room for eight, and remove() takes an index and
    gives storage back once less than half is in use. */
template <typename T, typename Lock = DummyCriticalSection>
class Array : public details::ArrayBase<T, Lock>
{
public:
    using details::ArrayBase<T, Lock>::ArrayBase;
};

class String;

/** Defined in "core/text/StringArray.h". */
template <>
class Array<String>;
} // namespace basekit
