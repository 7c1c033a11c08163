#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <utility>

namespace miniwl
{
/** The base of objects with an intrusive, atomic reference count. A new object has count 0: its first holder,
    usually a RefPtr, adds the first reference. A copy of an object starts a count of its own. */
class RefObj
{
public:
    RefObj() noexcept = default;
    RefObj (const RefObj&) noexcept {}
    RefObj& operator= (const RefObj&) noexcept { return *this; }
    virtual ~RefObj() = default;

    void incRef() const noexcept { referenceCount.fetch_add (1, std::memory_order_relaxed); }

    /** Dropping the last reference deletes the object, so the audio thread must never hold the last one. */
    void decRef() const noexcept
    {
        if (referenceCount.fetch_sub (1, std::memory_order_acq_rel) == 1)
            const_cast<RefObj*> (this)->release();
    }

    int getRefCount() const noexcept { return referenceCount.load (std::memory_order_acquire); }

protected:
    /** Called once, when the last reference goes. The default deletes the object. */
    virtual void release() noexcept;

private:
    mutable std::atomic<int> referenceCount { 0 };
};

/** Holds one reference to a RefObj. Different pointers to one object may be used on different threads. */
template <typename T>
class RefPtr
{
public:
    RefPtr() noexcept = default;
    RefPtr (std::nullptr_t) noexcept {}
    RefPtr (const RefPtr& other) noexcept : RefPtr (other.object) {}
    RefPtr (RefPtr&& other) noexcept : object (std::exchange (other.object, nullptr)) {}
    ~RefPtr() { reset(); }

    RefPtr (T* target) noexcept : object (target)
    {
        if (object != nullptr)
            object->incRef();
    }

    template <typename Derived>
    requires std::convertible_to<Derived*, T*> RefPtr (const RefPtr<Derived>& other)
    noexcept : RefPtr (other.get()) {}

    RefPtr& operator= (RefPtr other) noexcept
    {
        std::swap (object, other.object);
        return *this;
    }

    void reset() noexcept
    {
        if (auto* old = std::exchange (object, nullptr))
            old->decRef();
    }

    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

    bool operator== (const RefPtr&) const noexcept = default;
    bool operator== (const T* other) const noexcept { return object == other; }
    bool operator== (std::nullptr_t) const noexcept { return object == nullptr; }

private:
    T* object = nullptr;
};

/** Creates a counted object together with its first reference. */
template <typename T, typename... Args>
RefPtr<T> makeRef (Args&&... args)
{
    return RefPtr<T> (new T (std::forward<Args> (args)...));
}
} // namespace miniwl

namespace basekit
{
/** `basekit` counts its objects in the same way. */
using RefCountObject = miniwl::RefObj;

template <typename T>
using RefCountHolder = miniwl::RefPtr<T>;
} // namespace basekit
