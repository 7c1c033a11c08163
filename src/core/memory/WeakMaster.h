#pragma once

#include "core/memory/ListObj.h"
#include "core/memory/MArray.h"

namespace miniwl
{
/** The public base of a T that can be pointed to without being owned. When it dies, every WeakPtr to it reads null
    and it vanishes from every array that it was entered in with attachHolder().

    There is no lock: a master, its pointers and its holders belong to one thread at a time.
*/
template <typename T>
class WeakMaster
{
public:
    using Holder = MArray<T*>;

    /** Points to a T for as long as that lives. Binding never allocates. */
    class WeakPtr : public ListObj<WeakPtr>
    {
    public:
        WeakPtr() noexcept = default;
        WeakPtr (T* object) { bind (object); }
        WeakPtr (const WeakPtr& other) : ListObj<WeakPtr>() { bind (other.target); }
        ~WeakPtr() { reset(); }

        // Binding to the target it already has changes nothing.
        // NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
        WeakPtr& operator= (const WeakPtr& other) { return *this = other.target; }

        WeakPtr& operator= (T* object)
        {
            bind (object);
            return *this;
        }

        void bind (T* object)
        {
            reset();
            if (object == nullptr)
                return;
            target = object;
            master = object;
            this->appendTo (master->weakPtrs);
            master->weakPtrAttached (*this);
        }

        void reset()
        {
            if (master == nullptr)
                return;
            master->weakPtrDetached (*this);
            this->unlink();
            target = nullptr;
            master = nullptr;
        }

        T* get() const noexcept { return target; }
        T* operator->() const noexcept { return target; }
        T& operator*() const noexcept { return *target; }
        explicit operator bool() const noexcept { return target != nullptr; }
        bool operator== (const T* other) const noexcept { return target == other; }

    private:
        T* target = nullptr;
        WeakMaster* master = nullptr; // Kept apart, since a T that is being destroyed can no longer be converted.
    };

    WeakMaster() noexcept = default;
    WeakMaster (const WeakMaster&) = delete;
    WeakMaster& operator= (const WeakMaster&) = delete;

    virtual ~WeakMaster()
    {
        while (auto* pointer = weakPtrs.first())
            pointer->reset();
        while (!registries.isEmpty())
            detachHolder (*registries[0]);
    }

    /** Appends this object to an array. The array must stay where it is until detachHolder() or clearHolder(). */
    void attachHolder (Holder& holder)
    {
        asElement = static_cast<T*> (this);
        registries.addIfNotAlreadyThere (&holder);
        holder.add (asElement);
    }

    /** Takes every occurrence of this object out of an array, and forgets the array. */
    void detachHolder (Holder& holder)
    {
        if (registries.remove (&holder))
            registryRemoved (holder);
        holder.removeIf ([this] (const T* element) { return element == asElement; });
    }

    /** Empties an array that was filled by attachHolder(). Its owner calls this before the array dies. */
    static void clearHolder (Holder& holder)
    {
        while (!holder.isEmpty())
            static_cast<WeakMaster*> (holder.getLast())->detachHolder (holder);
    }

protected:
    /** Overrides of these hooks are not reached while the object is being destroyed. */
    virtual void weakPtrAttached (WeakPtr&) {}
    virtual void weakPtrDetached (WeakPtr&) {}
    virtual void registryRemoved (Holder&) {}

private:
    ListObj<WeakPtr> weakPtrs;
    MArray<Holder*> registries;
    T* asElement = nullptr;
};
} // namespace miniwl
