#include "framework/params/ParamChangeDispatcher.h"

#include "framework/params/AParam.h"

#include <algorithm>

namespace dsp1d
{
ParamChangeDispatcher::ParamChangeDispatcher()
{
    startTimer (intervalMs);
}

ParamChangeDispatcher::~ParamChangeDispatcher()
{
    stopTimer();
}

std::shared_ptr<ParamChangeDispatcher> ParamChangeDispatcher::getShared()
{
    static std::mutex creationMutex;
    static std::weak_ptr<ParamChangeDispatcher> instance;

    const std::scoped_lock lock (creationMutex);
    auto shared = instance.lock();

    if (shared == nullptr)
        instance = shared = std::make_shared<ParamChangeDispatcher>();

    return shared;
}

void ParamChangeDispatcher::add (AParam& param)
{
    const std::scoped_lock lock (mutex);
    params.push_back (&param);
}

void ParamChangeDispatcher::remove (AParam& param)
{
    const std::scoped_lock lock (mutex);
    std::erase (params, &param);

    // A pass that is under way would otherwise step over the parameter that moved up.
    nextIndex = 0;
}

void ParamChangeDispatcher::timerCallback()
{
    // Through a handle, because the last parameter that holds this object may be deleted meanwhile.
    if (anyPending.exchange (false))
        getShared()->deliverPending();
}

void ParamChangeDispatcher::deliverPending()
{
    while (const auto pending = findNextPending())
    {
        // A host may delete the plug-in on a thread of its own. The change is taken only under the lock, as a state
        // load on a host thread passes it on too, before it applies anything.
        const std::scoped_lock edit (pending->editLock);

        if (holds (pending->param))
            pending->param->deliverPendingChange();
    }
}

auto ParamChangeDispatcher::findNextPending() -> std::optional<Pending>
{
    const std::scoped_lock lock (mutex);

    while (nextIndex < params.size())
        if (auto* param = params[nextIndex++]; param->changePending)
            return Pending { param, param->editLock };

    nextIndex = 0;
    return {};
}

bool ParamChangeDispatcher::holds (const AParam* param)
{
    const std::scoped_lock lock (mutex);
    return std::ranges::find (params, param) != params.end();
}
} // namespace dsp1d
