#pragma once

#include "core/threads/CriticalSection.h"

#include <atomic>
#include <typeinfo>

namespace miniwl
{
namespace details
{
void logSingletonCreated (const std::type_info& type);
void logSingletonDeleted (const std::type_info& type);

/** One T for all plug-in instances in the process: the first User creates it and the last deletes it, both under a
    lock of the type's own. T may derive from this class, but need not. */
template <typename T, bool logsLifetime>
class CountedSingleton
{
public:
    /** Keeps the object alive. Construct and destroy it on any thread but the audio thread. */
    class User
    {
    public:
        /** If T's constructor throws, the exception passes through and the next User tries again. */
        User() { join(); }
        User (const User&) : User() {}
        User& operator= (const User&) noexcept { return *this; }
        virtual ~User() { leave(); }

        T& get() const noexcept { return *CountedSingleton::get(); }
        T& operator*() const noexcept { return get(); }
        T* operator->() const noexcept { return &get(); }
    };

    /** The object, or null while there is no User. Takes no lock; it stays valid only while a User is held. */
    static T* get() noexcept { return instance.load (std::memory_order_acquire); }

private:
    struct State
    {
        basekit::CriticalSection lock;
        int users = 0;
        bool hasLivedBefore = false;
    };

    static State& state()
    {
        static State theState;
        return theState;
    }

    static void join()
    {
        auto& shared = state();
        const basekit::ScopedLock guard (shared.lock);
        if (++shared.users > 1)
            return;

        try
        {
            instance.store (new T(), std::memory_order_release);
        }
        catch (...)
        {
            --shared.users;
            throw;
        }
        if (logsLifetime && shared.hasLivedBefore)
            logSingletonCreated (typeid (T));
    }

    static void leave()
    {
        auto& shared = state();
        const basekit::ScopedLock guard (shared.lock);
        if (--shared.users > 0)
            return;

        delete instance.exchange (nullptr);
        shared.hasLivedBefore = true;
        if (logsLifetime)
            logSingletonDeleted (typeid (T));
    }

    static constinit inline std::atomic<T*> instance { nullptr };
};
} // namespace details

/** A counted singleton that logs each deletion, and each creation that follows one. */
template <typename T>
using SharedSingleton = details::CountedSingleton<T, true>;
} // namespace miniwl

namespace basekit
{
/** A counted singleton that logs nothing. */
template <typename T>
using MiniWheelSharedSingleton = miniwl::details::CountedSingleton<T, false>;
} // namespace basekit
