/*
 * Keeps two tables, bins to points and points to bins, in step with one set of settings and one
 * scale. Changes of size, rate or range go through update(), which rebuilds only if a value
 * differs, whereas a new scale or new maps go straight to recompute().
 */
#include "dsp/display/SpectrumScaleMap.h"

#include <utility>

namespace dsp1d
{
namespace
{
template <typename PositionOf>
void tabulate (SpectrumScaleMap::Map& map, int outCount, int inCount, PositionOf positionOf)
{
    ABuffer<float> positions (1, outCount);

    for (int i = 0; i < outCount; ++i)
        positions[0][i] = positionOf (i);

    map.configure (outCount, inCount, false);
    map.setTable (positions);
}
} // namespace

void SpectrumScaleMap::configure (int numPoints, int numBins, float sampleRate, float minHz, float maxHz)
{
    // Half the rate is filled in before the comparison, so at 44100 Hz a maxHz of -1 and one of
    // 22050 count as equal settings.
    update ({ numPoints, numBins, sampleRate, minHz, maxHz < 0.0f ? sampleRate / 2.0f : maxHz });
}

void SpectrumScaleMap::setSampleRate (float sampleRate)
{
    auto wanted = settings;
    wanted.sampleRate = sampleRate;
    update (wanted);
}

void SpectrumScaleMap::setScale (SpecScale2<float>::Ptr newScale)
{
    scale = std::move (newScale);
    recompute();
}

void SpectrumScaleMap::setMaps (std::unique_ptr<Map> binsToPoints, std::unique_ptr<Map> pointsToBins)
{
    forward = std::move (binsToPoints);
    inverse = std::move (pointsToBins);
    recompute();
}

void SpectrumScaleMap::update (const Settings& wanted)
{
    if (std::exchange (settings, wanted) != wanted)
        recompute();
}

void SpectrumScaleMap::recompute()
{
    const auto [numPoints, numBins, sampleRate, minHz, maxHz] = settings;

    // Negating the whole condition also rejects NaN, which fails every comparison with 0.
    if (!(numPoints > 0 && numBins > 0 && sampleRate > 0.0f && minHz > 0.0f && maxHz > 0.0f))
        return;

    if (scale == nullptr)
        scale = miniwl::makeRef<LogSpecScale2<float>>();

    // Recovers the even FFT size from its bins: 513 bins give 1024.
    scale->configure (numPoints, 2 * numBins - 2, sampleRate, minHz, maxHz);
    tabulate (*forward, numPoints, numBins, [this] (int point) { return scale->binPositionOf (point); });
    tabulate (*inverse, numBins, numPoints, [this] (int bin) { return scale->pointPositionOf (bin); });
}
} // namespace dsp1d
