#pragma once

#include "dsp/display/ArrayScaling.h"
#include "dsp/display/SpecScale2.h"

#include <memory>

namespace dsp1d
{
/** Resamples FFT bins to display points along a frequency scale, logarithmic at first, and back.

    One thread at a time. Every setter rebuilds the tables, which allocates, provided that all settings are positive.
*/
class SpectrumScaleMap
{
public:
    using Map = ArrayScaling<float>;

    struct Settings
    {
        int numPoints = -1, numBins = -1;
        float sampleRate = -1.0f, minHz = -1.0f, maxHz = -1.0f;

        bool operator== (const Settings&) const = default;
    };

    /** A negative `maxHz` means half the rate. */
    void configure (int numPoints, int numBins, float sampleRate, float minHz, float maxHz);
    void setSampleRate (float sampleRate);
    void setScale (SpecScale2<float>::Ptr newScale);

    /** Neither may be null. */
    void setMaps (std::unique_ptr<Map> binsToPoints, std::unique_ptr<Map> pointsToBins);

    const Settings& getSettings() const noexcept { return settings; }
    const Map& forwardMap() const noexcept { return *forward; }
    const Map& inverseMap() const noexcept { return *inverse; }

private:
    void update (const Settings& wanted);
    void recompute();

    std::unique_ptr<Map> forward = std::make_unique<ArrayInterpScaling<float>>();
    std::unique_ptr<Map> inverse = std::make_unique<ArrayInterpScaling<float>>();
    SpecScale2<float>::Ptr scale;
    Settings settings;
};
} // namespace dsp1d
