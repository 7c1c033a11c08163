#pragma once

#include "framework/ir/ImpulseResponse.h"

#include <vector>

namespace dsp1d
{
/** Lines up the main peaks of responses that play in parallel, whose sum would otherwise be a comb filter.
    Message thread. */
class ParallelIRAlignment : public miniwl::RefObj
{
public:
    /** The response is not owned, and must be there whenever `align` is called. */
    void addSlot (ImpulseResponse* response, AParam::Ptr delayMs, AParam::Ptr invertPolarity);

    /** Delays every loaded slot so that its peak meets the latest one. Peaks are looked for in the first `maxSamples`
        of the first channel. With polarity a negative peak counts too, and its slot is inverted. */
    void align (bool withPolarity, int maxSamples);

    /** In samples, as the last alignment found it. */
    int getLatestPeak() const noexcept { return latestPeak; }

private:
    struct Slot
    {
        ImpulseResponse* response;
        AParam::Ptr delayMs, invertPolarity;
    };

    int latestPeak = 0;
    std::vector<Slot> slots;
};
} // namespace dsp1d
