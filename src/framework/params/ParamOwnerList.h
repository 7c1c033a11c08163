#pragma once

#include "framework/params/AParam.h"

namespace dsp1d
{
/** Tells one polling thread whether any of a set of parameters changed, at the cost of one atomic read.
    It holds no references; either the list or a parameter may die first. */
class ParamOwnerList
{
public:
    ParamOwnerList() = default;
    ~ParamOwnerList() { detachAll(); }

    void add (AParam* param);
    void detachAll();

    bool changedSinceLastCheck() noexcept
    {
        const unsigned count = changeCount;
        return std::exchange (seenCount, count) != count;
    }

    /** Makes the next check answer true. Any thread. */
    void forceChanged() noexcept { ++changeCount; }

private:
    friend class AParam;

    std::atomic<unsigned> changeCount { 0 };
    unsigned seenCount = 0;
    std::vector<AParam*> parameters;

    JUCE_DECLARE_NON_COPYABLE (ParamOwnerList)
};
} // namespace dsp1d
