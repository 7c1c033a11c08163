#include "core/messaging/MessageAsync.h"

#include "core/Succeeds.h"
#include "core/memory/Lasting.h"

#include <juce_events/juce_events.h>

#include <limits>
#include <mutex>
#include <unordered_map>

namespace miniwl
{
namespace
{
/** The ids that were posted and have neither run nor been cancelled, with their owners. */
class MessageAsyncManger
{
public:
    // Left as it is by the process's exit: a module's message thread may still end an owner, or run a callback, as the
    // process's statics go.
    static MessageAsyncManger& get()
    {
        static Lasting<MessageAsyncManger> manager;
        return manager.value;
    }

    int add (const MessageAsync* owner)
    {
        const std::scoped_lock guard (mutex);
        do
            lastId = lastId < std::numeric_limits<int>::max() ? lastId + 1 : 0;
        while (!pending.emplace (lastId, owner).second);
        return lastId;
    }

    /** Returns whether the id was still pending. */
    bool take (int id)
    {
        const std::scoped_lock guard (mutex);
        const bool wasPending = pending.erase (id) > 0;
        letGoOfMemoryIfEmpty();
        return wasPending;
    }

    void cancelAllOf (const MessageAsync* owner)
    {
        const std::scoped_lock guard (mutex);
        std::erase_if (pending, [owner] (const auto& entry) { return entry.second == owner; });
        letGoOfMemoryIfEmpty();
    }

private:
    /** Under the mutex. The registry is never destroyed, and the module's file may be unloaded once no owner is left:
        an empty map keeps its buckets, which a fresh one has none of. */
    void letGoOfMemoryIfEmpty()
    {
        if (pending.empty())
            std::unordered_map<int, const MessageAsync*>().swap (pending);
    }

    std::mutex mutex;
    std::unordered_map<int, const MessageAsync*> pending;
    int lastId = 0;
};
} // namespace

MessageAsync::~MessageAsync()
{
    cancelPostedCallbacks();
}

int MessageAsync::post (std::function<void()> callback)
{
    const int id = MessageAsyncManger::get().add (this);
    auto runIfPending = [id, callback = std::move (callback)]
    {
        if (MessageAsyncManger::get().take (id))
            succeeds (callback); // Only the host's event loop is above us, and an exception would end it.
    };

    if (!juce::MessageManager::callAsync (std::move (runIfPending)))
        MessageAsyncManger::get().take (id);
    return id;
}

void MessageAsync::cancelPostedCallbacks()
{
    MessageAsyncManger::get().cancelAllOf (this);
}
} // namespace miniwl
