#include "framework/params/ParamChangeDispatcher.h"

#include "framework/params/AParam.h"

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
    if (!anyPending.exchange (false))
        return;

    // A listener may delete the last parameter that holds this object.
    const auto keepAlive = getShared();

    while (auto* param = takeNextPending())
        param->sendChange (true, false);
}

AParam* ParamChangeDispatcher::takeNextPending()
{
    const std::scoped_lock lock (mutex);

    while (nextIndex < params.size())
        if (auto* param = params[nextIndex++]; param->changePending.exchange (false))
            return param;

    nextIndex = 0;
    return nullptr;
}
} // namespace dsp1d
