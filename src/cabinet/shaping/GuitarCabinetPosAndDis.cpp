/*
 * Convolves a response with a filter interpolated from a grid of built-in ones. Each run turns the
 * two parameters into a place between grid steps, blends the four surrounding cells under a lock,
 * and convolves after the lock is released.
 */
#include "cabinet/shaping/GuitarCabinetPosAndDis.h"

#include "dsp/convolution/ConvolveArrays.h"

#include <algorithm>

namespace er3
{
using namespace dsp1d;

namespace
{
/** A place on one axis of the grid: between two steps. */
struct Between
{
    int lower, upper;
    float fraction;
};

Between locate (float normalised, int lastStep) noexcept
{
    // With a last step of 10, 0.25 gives 2.5: steps 2 and 3, halfway between. At 1.0 the lower
    // step is already 10, so the upper one is held there too, with a fraction of 0.
    const float steps = std::clamp (normalised, 0.0f, 1.0f) * static_cast<float> (lastStep);
    const auto lower = static_cast<int> (steps);
    return { lower, std::min (lower + 1, lastStep), steps - static_cast<float> (lower) };
}

ABuffer<float> crossfaded (AudioBufferView<const float> a, AudioBufferView<const float> b, float fraction)
{
    ABuffer<float> result (a.rows, a.length);
    result.view().crossfade (a, b, fraction);
    return result;
}
} // namespace

GuitarCabinetPosAndDis::SharedIRs::SharedIRs()
{
    const auto twoDigits = [] (int step) { return juce::String (step).paddedLeft ('0', 2).toStdString(); };

    for (int d = 0; d < stepsPerAxis; ++d)
        for (int p = 0; p < stepsPerAxis; ++p)
            cells.emplace_back ("/GuitarCabinets/Position And Distance/D" + twoDigits (d) + "_P" + twoDigits (p)
                                + ".wav");
}

GuitarCabinetPosAndDis::View GuitarCabinetPosAndDis::SharedIRs::cell (int positionStep, int distanceStep)
{
    // Position runs fastest, as in the constructor's inner loop: position 3 at distance 2 is cell
    // 3 + 11 * 2 = 25.
    return cells[static_cast<std::size_t> (positionStep) + static_cast<std::size_t> (stepsPerAxis * distanceStep)]
        .atRate (sampleRate);
}

ABuffer<float> GuitarCabinetPosAndDis::SharedIRs::blend (float position, float distance)
{
    // Held for the whole blend, because the cells are only views and fetching one may resample it.
    const std::scoped_lock lock (resampling);
    const auto x = locate (position, stepsPerAxis - 1);
    const auto y = locate (distance, stepsPerAxis - 1);
    const auto atDistance = [&] (int step)
    { return crossfaded (cell (x.lower, step), cell (x.upper, step), x.fraction); };

    // Blends along position at both distances first, then between those two results.
    return crossfaded (atDistance (y.lower), atDistance (y.upper), y.fraction);
}

GuitarCabinetPosAndDis::GuitarCabinetPosAndDis (SharedIRs& sharedIRs)
    : position (AParam::create ("Position", ParamInfo::makePercent (0.0))),
      distance (AParam::create ("Distance", ParamInfo::makePercent (0.0))),
      grid (sharedIRs)
{}

ABuffer<float> GuitarCabinetPosAndDis::process (View input, float, float)
{
    constexpr float offUpTo = 0.001f;
    const auto p = static_cast<float> (position->getNormalised());
    const auto d = static_cast<float> (distance->getNormalised());

    // Both must be at rest to skip the convolution; if only one is, the grid still supplies the
    // filter.
    if (p <= offUpTo && d <= offUpTo)
        return passOn();

    return convolveArrays (input, grid.blend (p, d), ConvolveMode::full);
}
} // namespace er3
