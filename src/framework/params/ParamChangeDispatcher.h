#pragma once

#include "framework/params/EditLock.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace dsp1d
{
class AParam;

/** Brings changes made on other threads to the parameters' listeners on the message thread.

    Posting a message takes a mutex and writes to a socket, which the audio thread must not do. So a change only raises
    flags, and one timer, shared by all parameters that have listeners, looks for them.
*/
class ParamChangeDispatcher final : private juce::Timer
{
public:
    ParamChangeDispatcher();
    ~ParamChangeDispatcher() override;

    /** The dispatcher lives as long as anybody holds it. */
    static std::shared_ptr<ParamChangeDispatcher> getShared();

    void add (AParam&);

    /** Call it under the parameter's edit lock. */
    void remove (AParam&);

    /** Says that some parameter has a change pending. Wait-free. */
    static void wake() noexcept { anyPending = true; }

private:
    static constexpr int intervalMs = 10;

    /** The parameter may die at any time until its lock is held. */
    struct Pending
    {
        AParam* param;
        EditLock editLock;
    };

    void timerCallback() override;
    void deliverPending();
    std::optional<Pending> findNextPending();
    bool holds (const AParam*);

    static inline std::atomic<bool> anyPending { false };

    std::mutex mutex;
    std::vector<AParam*> params;
    std::size_t nextIndex = 0;
};
} // namespace dsp1d
