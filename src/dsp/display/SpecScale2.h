#pragma once

#include "core/memory/RefObj.h"
#include "dsp/display/MelScale.h"

#include <algorithm>
#include <cmath>

namespace dsp1d
{
/** A frequency scale that relates the bins of an FFT to the points of a display. Read-only once configured. */
template <typename T>
class SpecScale2 : public miniwl::RefObj
{
public:
    using Ptr = miniwl::RefPtr<SpecScale2>;

    /** Always stores the values, but the scale keeps its previous shape unless all are valid. */
    void configure (int pointCount, int transformSize, T rate, T lowestHz, T highestHz) noexcept
    {
        numPoints = pointCount;
        fftSize = transformSize;
        sampleRate = rate;
        minHz = lowestHz;
        maxHz = highestHz;

        if (numPoints > 0 && fftSize > 0 && sampleRate > 0 && minHz >= 0 && maxHz >= 0)
            onConfigure (minHz, maxHz);
    }

    /** Positions run from 0 at the lowest frequency to 1 at the highest. */
    virtual T positionToFreq (T position) const noexcept = 0;
    virtual T freqToPosition (T hz) const noexcept = 0;

    /** The fractional bin under a display point. */
    T binPositionOf (int point) const noexcept
    {
        return positionToFreq (static_cast<T> (point) / lastPoint()) / sampleRate * static_cast<T> (fftSize);
    }

    /** The fractional display point over a bin. */
    T pointPositionOf (int bin) const noexcept
    {
        return freqToPosition (static_cast<T> (bin) / static_cast<T> (fftSize) * sampleRate) * lastPoint();
    }

    T getMinHz() const noexcept { return minHz; }
    T getMaxHz() const noexcept { return maxHz; }

private:
    virtual void onConfigure (T lowestHz, T highestHz) noexcept = 0;

    T lastPoint() const noexcept { return static_cast<T> (std::max (numPoints - 1, 1)); }

    int numPoints = -1, fftSize = -1;
    T sampleRate = -1, minHz = -1, maxHz = -1;
};

/** Equal octaves. Extrapolates above its range. */
template <typename T>
class LogSpecScale2 final : public SpecScale2<T>
{
public:
    T positionToFreq (T position) const noexcept override { return this->getMinHz() * std::pow (ratio, position); }

    T freqToPosition (T hz) const noexcept override
    {
        return std::log2 (std::max (hz, this->getMinHz()) / this->getMinHz()) * perOctave;
    }

private:
    void onConfigure (T lowestHz, T highestHz) noexcept override
    {
        ratio = highestHz / lowestHz;
        perOctave = 1 / std::log2 (ratio);
    }

    T ratio = 2, perOctave = 1;
};

/** Equal steps of pitch as it is heard. Limited to its range. */
template <typename T>
class MelSpecScale2 final : public SpecScale2<T>
{
public:
    T positionToFreq (T position) const noexcept override
    {
        return static_cast<T> (melToHz (std::lerp (melMin, melMax, std::clamp<double> (position, 0.0, 1.0))));
    }

    T freqToPosition (T hz) const noexcept override
    {
        return static_cast<T> (std::clamp ((hzToMel (hz) - melMin) / (melMax - melMin), 0.0, 1.0));
    }

private:
    void onConfigure (T lowestHz, T highestHz) noexcept override
    {
        melMin = hzToMel (lowestHz);
        melMax = hzToMel (highestHz);
    }

    double melMin = 0.0, melMax = 1.0;
};
} // namespace dsp1d
