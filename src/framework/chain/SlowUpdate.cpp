/*
 * Compares the watched parameters with the values seen last, under a lock that runNow() waits for,
 * while run() gives up if it is taken.
 */
#include "framework/chain/SlowUpdate.h"

#include <mutex>
#include <utility>

namespace dsp1d
{
void SlowUpdate::watchParam (const AParam::Ptr& param)
{
    std::erase_if (watched, [&] (const Watched& entry) { return entry.param == param; });
    watched.push_back ({ param, neverSeen });
}

void SlowUpdate::runNow (bool shouldCheck)
{
    if (!shouldCheck)
        return;

    const std::scoped_lock lock (busy);
    checkParams();
}

void SlowUpdate::run()
{
    if (const std::unique_lock lock (busy, std::try_to_lock); lock.owns_lock())
        checkParams();
}

void SlowUpdate::checkParams()
{
    bool anyChanged = false;

    for (auto& [param, lastSeen] : watched)
    {
        const double now = param->getNormalised();
        // The |= doesn't short-circuit, so every entry stores its new value and several changes
        // lead to one slowUpdate().
        anyChanged |= std::exchange (lastSeen, now) != now;
    }

    if (anyChanged)
        slowUpdate();
}
} // namespace dsp1d
