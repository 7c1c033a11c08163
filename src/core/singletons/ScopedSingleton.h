#pragma once

#include "core/threads/SpinLocks.h"

#include <atomic>
#include <memory>
#include <utility>

namespace miniwl
{
namespace details
{
/** An entry of the process-wide teardown list. */
struct DeleteByPriorityBase
{
    virtual ~DeleteByPriorityBase() = default;

    std::unique_ptr<DeleteByPriorityBase> next;
    int priority = 0;
};

/** Enters an object in the teardown list and counts its scope. */
void openScope (std::unique_ptr<DeleteByPriorityBase> node) noexcept;

/** Ending the last open scope deletes the whole list. */
void closeScope() noexcept;
} // namespace details

/** One T that is created on first use and lives until the module is unloaded.

    The scoped singletons all go together, when the last of their scopes ends: lowest priority first, and the newest
    first among equals. So one may use another for as long as any of them is in use.
*/
template <typename T, int priority = 0>
class ScopedSingleton
{
public:
    /** Any thread. The first call allocates and makes other callers wait, so it must not come from the audio
        thread; later ones are one atomic load. If T's constructor throws, the next call tries again. */
    static T& get()
    {
        auto* object = cell.load (std::memory_order_acquire);
        return object != nullptr ? *object : create();
    }

    /** Runs by itself at unload. Does nothing for a type that was never created. */
    static void endScope() noexcept
    {
        std::unique_lock guard (creationLock);
        if (!std::exchange (scopeIsOpen, false))
            return;
        guard.unlock();
        details::closeScope();
    }

private:
    struct Node final : details::DeleteByPriorityBase
    {
        ~Node() override { cell.store (nullptr); }
        T object;
    };

    struct Scope
    {
        ~Scope() { endScope(); }
    };

    static T& create()
    {
        const std::scoped_lock guard (creationLock);
        if (auto* createdMeanwhile = cell.load())
            return *createdMeanwhile;

        static_cast<void> (&scope); // A static member of a template exists only if something names it.
        auto node = std::make_unique<Node>();
        auto& object = node->object;
        node->priority = priority;
        details::openScope (std::move (node));
        scopeIsOpen = true;
        cell.store (&object, std::memory_order_release);
        return object;
    }

    static constinit inline std::atomic<T*> cell { nullptr };
    static constinit inline BackoffSpinLock creationLock;
    static constinit inline bool scopeIsOpen = false;
    static inline Scope scope;
};
} // namespace miniwl
