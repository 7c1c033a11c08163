#pragma once

#include "dsp/math/SampleTime.h"
#include "eq/cascade/TDF2Band.h"
#include "eq/design/EQFilterType.h"

#include <atomic>

namespace dsp1d
{
/**
    One filter for a signal-chain module: designs at its sample rate, and crossfades between designs and to flat.

    The owner serialises all calls. All but `setSampleRate` and `setDoubleDouble` suit the audio thread; `isFlat` may
    be asked from any thread.
*/
class TDF2FilterHost
{
public:
    explicit TDF2FilterHost (double fadeTimeMs);

    // The band refers to `fadeLength`.
    TDF2FilterHost (const TDF2FilterHost&) = delete;
    TDF2FilterHost& operator= (const TDF2FilterHost&) = delete;

    /** Until this is called, audio passes unchanged. Design again afterwards: the coefficients are kept as they are. */
    void setSampleRate (double newSampleRate, int newChannels);
    void setDoubleDouble (bool on);

    /**
        Fades to the design, or with `jump` takes it at once from cleared states. The arguments are those of
        `designBand`.
    */
    void design (EQFilterType type, double slope, double frequency, double q, double gainDb, double digitalGainDb,
                 bool jump);

    /** Fades to no filtering. */
    void setFlat() noexcept;
    bool isFlat() const noexcept { return flat; }

    /** True once a flat filter has settled and been left out of a block: until the next design, flush, reset or new
        rate, `process` only copies. */
    bool isIdle() const noexcept { return idle; }

    /** Each row is an interleaved channel pair. `out` may be `in`. */
    void process (AudioBufferView<MyComplex<double>> out, AudioBufferView<const MyComplex<double>> in) noexcept;

    /** Both clear the states and end any fade: `flush` for a module's reset, `reset` for its smoothing snap. */
    void flush() noexcept
    {
        idle = false;
        band->reset();
    }

    void reset() noexcept
    {
        idle = false;
        band->jumpToTarget();
    }

    /** The last design; empty while flat. */
    const SectionCascade& getAnalogSections() const noexcept { return analogSections; }
    const SectionCascade& getDigitalSections() const noexcept { return digitalSections; }

    int getFadeLength() const noexcept { return fadeLength; }

private:
    const double fadeMs;
    int fadeLength;
    double sampleRate = defaultSampleRate;
    int channels = 2;
    SectionCascade analogSections, digitalSections;
    std::unique_ptr<TDF2BandBase> band;
    std::atomic<bool> flat = false;
    bool idle = false;
};
} // namespace dsp1d
