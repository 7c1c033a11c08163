#pragma once

#include <functional>

namespace miniwl
{
/** A base or member through which an object posts callbacks to the message thread. They run in posting order, and
    only if the object still exists by then. An exception ends only its own callback.

    A callback that has begun is not waited for. An owner that can be destroyed on another thread than the message
    thread must guard against that itself. Owners may post, end and have their callbacks run while the process's
    statics go, as a module's message thread may then: what keeps the pending callbacks is never destroyed, and holds
    no memory once none is pending.
*/
class MessageAsync
{
public:
    MessageAsync() = default;
    MessageAsync (const MessageAsync&) = delete;
    MessageAsync& operator= (const MessageAsync&) = delete;
    virtual ~MessageAsync();

    /** Returns an id that no other pending callback has. Locks and allocates: any thread but the audio thread. */
    int post (std::function<void()> callback);

    /** Drops this object's callbacks that have not begun. */
    void cancelPostedCallbacks();
};
} // namespace miniwl
