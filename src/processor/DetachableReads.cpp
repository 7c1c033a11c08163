/*
 * Runs each read on a thread of its own and lets its owner end without waiting for one that hangs.
 * Results are handed on under a mutex shared by the threads and the owner, so no hand-on starts
 * once the destructor has cleared the flag. The list of reads has no lock, so calls on the object
 * must not overlap.
 */
#include "processor/DetachableReads.h"

#include "platform/System.h"

#include <algorithm>
#include <atomic>
#include <mutex>

struct DetachableReads::Shared
{
    std::mutex mutex;
    bool ownerLives = true;
};

struct DetachableReads::Read
{
    std::thread thread;
    std::atomic<bool> ended { false };
};

DetachableReads::DetachableReads() : shared (std::make_shared<Shared>()) {}

DetachableReads::~DetachableReads()
{
    {
        const std::scoped_lock lock (shared->mutex);
        // Taking the lock waits for a hand-on under way, so a hand-on must not destroy the owner
        // itself.
        shared->ownerLives = false;
    }

    bool anyLeft = false;

    for (auto& read : reads)
    {
        // One that has ended has only its return left, which is bounded; one that has not may never return.
        if (read->ended)
        {
            read->thread.join();
        }
        else
        {
            read->thread.detach();
            anyLeft = true;
        }
    }

    // A detached thread still runs this module's code, which unloading would take from under it.
    if (anyLeft)
        platform::keepModuleLoaded();
}

void DetachableReads::start (std::function<void()> read, std::function<void()> handOn)
{
    joinEnded();

    auto entry = std::make_shared<Read>();
    entry->thread = std::thread (
        [shared = shared, entry = std::weak_ptr (entry), read = std::move (read), handOn = std::move (handOn)]
        {
            read();
            {
                const std::scoped_lock lock (shared->mutex);

                if (shared->ownerLives)
                    handOn();
            }

            // Set after the hand-on, so running() counts a read until then. The weak pointer gives
            // nothing once the owner has dropped the entry.
            if (const auto self = entry.lock())
                self->ended = true;
        });
    reads.push_back (std::move (entry));
}

int DetachableReads::running() const
{
    return static_cast<int> (std::ranges::count_if (reads, [] (const auto& read) { return !read->ended; }));
}

void DetachableReads::joinEnded()
{
    std::erase_if (reads,
                   [] (const auto& read)
                   {
                       if (!read->ended)
                           return false;

                       read->thread.join();
                       return true;
                   });
}
