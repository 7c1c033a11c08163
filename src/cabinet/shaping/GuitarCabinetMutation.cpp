/*
 * Convolves a response with one of a shared list of built-in filters, picked by index. The list's
 * constructor adds paths and labels in the same order, so one index serves both. Each run reads
 * the choice, passes the response on at the neutral entry, and otherwise convolves it with a copy
 * of the filter.
 */
#include "cabinet/shaping/GuitarCabinetMutation.h"

#include "dsp/convolution/ConvolveArrays.h"

#include <algorithm>

namespace er3
{
using namespace dsp1d;

namespace
{
// Presets store the index, so the order is fixed. The two "Thick2" are different filters.
constexpr const char* mutationLabels[] { "Heavy",    "Thick4",  "Thick3",   "Thick1", "Thick2", "Thick2",   "Hard2",
                                         "Hard1",    "Scoop1",  "Scoop2",   "Huge",   "Full1",  "Full3",    "Full2",
                                         "Forward1", "----",    "Forward2", "Shred1", "Shred2", "Modern1",  "Modern2",
                                         "Modern3",  "Sledge1", "Sledge2",  "Bite",   "Hair",   "Classic1", "Classic2",
                                         "Classic3", "Fire",    "Sharp" };
} // namespace

GuitarCabinetMutation::SharedIRs::SharedIRs()
{
    for (const char* label : mutationLabels)
    {
        // The size before the label is added is the filter's own index, so the first path ends in
        // "00_Heavy.wav".
        const auto number = juce::String (labels.size()).paddedLeft ('0', 2).toStdString();
        filters.emplace_back ("/GuitarCabinets/Mutations/" + number + "_" + label + ".wav");
        labels.add (label);
    }
}

ABuffer<float> GuitarCabinetMutation::SharedIRs::getIR (int index)
{
    auto& filter = filters[static_cast<std::size_t> (std::clamp (index, 0, labels.size() - 1))];
    const std::scoped_lock lock (resampling);
    // The buffer is built before the lock is released, so the caller convolves without holding up
    // the other slots.
    return ABuffer<float> (filter.atRate (sampleRate));
}

GuitarCabinetMutation::GuitarCabinetMutation (SharedIRs& sharedIRs)
    : choice (AParam::create ("Mutations", ParamInfo::makeChoice (noMutation, sharedIRs.getLabels()))),
      mutations (sharedIRs)
{}

ABuffer<float> GuitarCabinetMutation::process (View input, float, float)
{
    const int index = choice->getIndex();

    if (index == noMutation)
        return passOn();

    return convolveArrays (input, mutations.getIR (index), ConvolveMode::full);
}
} // namespace er3
