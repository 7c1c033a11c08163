#pragma once

#include "core/memory/MArray.h"

#include <functional>

namespace miniwl
{
class MListenerManger;

/** The base of listener interfaces; derive from it virtually where a class may implement several.

    A registration is known to both sides and is undone by whichever dies first. There is no lock: listener and
    subject belong to the subject's thread. A copy of either starts with no registrations.
*/
class MListener
{
public:
    MListener() noexcept = default;
    MListener (const MListener&) noexcept {}
    MListener& operator= (const MListener&) noexcept { return *this; }
    virtual ~MListener();

    /** MListenerManger::addListener(), seen from this side. */
    void listenTo (MListenerManger& subject);
    void listenTo (MListenerManger* subject) { listenTo (*subject); }

private:
    friend class MListenerManger;
    MArray<MListenerManger*> managers;
};

/** The base of a subject that MListeners register with. */
class MListenerManger
{
public:
    MListenerManger() noexcept = default;
    MListenerManger (const MListenerManger&) noexcept {}
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): nothing is copied
    MListenerManger& operator= (const MListenerManger&) noexcept { return *this; }
    virtual ~MListenerManger();

    /** A repeated registration changes nothing. */
    void addListener (MListener* listener);
    void removeListener (MListener* listener) noexcept;

    int getNumListeners() const noexcept { return listeners.size(); }

    /** Calls every listener that is an `Interface`, from the newest to the oldest:

            callListeners<Listener> (&Listener::valueChanged, newValue);
            callListeners<Listener> ([&] (Listener& listener) { listener.valueChanged (newValue); });

        A callback may add and remove listeners; those added are not called in this round. It may even destroy the
        subject: the result is then false, and the caller must not touch the subject again.
    */
    template <typename Interface, typename Callback, typename... Args>
    bool callListeners (Callback&& callback, Args&&... args) const
    {
        Walk walk (*this);
        while (auto* listener = walk.next())
            if (auto* target = dynamic_cast<Interface*> (listener))
                std::invoke (callback, *target, args...);
        return walk.subject != nullptr;
    }

private:
    /** A notification in progress. The subject keeps it in step with the list. */
    struct Walk
    {
        explicit Walk (const MListenerManger& walked) noexcept;
        Walk (const Walk&) = delete;
        ~Walk();

        MListener* next() noexcept;

        const MListenerManger* subject;
        Walk* outer;
        int remaining;
    };

    MArray<MListener*> listeners;
    mutable Walk* innermostWalk = nullptr;
};
} // namespace miniwl
