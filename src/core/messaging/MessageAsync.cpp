#include "core/messaging/MessageAsync.h"

#include "core/Succeeds.h"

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
    static MessageAsyncManger& get()
    {
        static MessageAsyncManger manager;
        return manager;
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
        return pending.erase (id) > 0;
    }

    void cancelAllOf (const MessageAsync* owner)
    {
        const std::scoped_lock guard (mutex);
        std::erase_if (pending, [owner] (const auto& entry) { return entry.second == owner; });
    }

private:
    std::mutex mutex;
    std::unordered_map<int, const MessageAsync*> pending;
    int lastId = 0;
};
} // namespace

MessageAsync::MessageAsync()
{
    // Created before any owner, the registry is destroyed after every owner, static ones included.
    MessageAsyncManger::get();
}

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
