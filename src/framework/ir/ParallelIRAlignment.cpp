/*
 * Finds the main peak of each slot's response, then sets the slots' delays so that those peaks
 * land together. The work takes two passes, because no delay is known until the latest peak is.
 */
#include "framework/ir/ParallelIRAlignment.h"

#include <algorithm>
#include <cmath>

namespace dsp1d
{
namespace
{
struct Peak
{
    int index = 0;
    bool isNegative = false;
};

Peak findPeak (AudioBufferView<const float> samples, bool withPolarity, int maxSamples)
{
    if (samples.isEmpty() || maxSamples <= 0)
        return {};

    const float* begin = samples[0];
    const float* end = begin + std::min (samples.length, maxSamples);
    const float* highest = std::max_element (begin, end);
    const float* lowest = std::min_element (begin, end);
    // Samples 0.5 and -0.9 give the index of -0.9 with polarity, and of 0.5 without. A tie goes to
    // the positive peak.
    const bool isNegative = withPolarity && std::abs (*lowest) > std::abs (*highest);

    return { static_cast<int> ((isNegative ? lowest : highest) - begin), isNegative };
}
} // namespace

void ParallelIRAlignment::addSlot (ImpulseResponse* response, AParam::Ptr delayMs, AParam::Ptr invertPolarity)
{
    slots.push_back ({ response, std::move (delayMs), std::move (invertPolarity) });
}

void ParallelIRAlignment::align (bool withPolarity, int maxSamples)
{
    std::vector<Peak> peaks;
    latestPeak = 0;

    for (const auto& slot : slots)
    {
        // A response without samples still adds a `Peak` at index 0, which keeps `peaks[i]` paired
        // with `slots[i]` and cannot raise the latest index.
        peaks.push_back (findPeak (slot.response->getProcessed(), withPolarity, maxSamples));
        latestPeak = std::max (latestPeak, peaks.back().index);
    }

    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        const auto& slot = slots[i];

        if (slot.response->isEmpty())
            continue;

        // With peaks at 100 and 148 and a rate of 48000.0, the first slot gets 48 / 48000 * 1000 =
        // 1 ms and the second 0.
        slot.delayMs->setValue ((latestPeak - peaks[i].index) / slot.response->getProcessingRate() * 1000.0);

        if (withPolarity)
            slot.invertPolarity->setBool (peaks[i].isNegative);
    }
}
} // namespace dsp1d
