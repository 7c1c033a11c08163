#pragma once

#include "eq/bands/ZEQBand.h"
#include "eq/dynamics/DynamicBandMix.h"
#include "eq/dynamics/DynamicGainComputer.h"

#include <atomic>

namespace dsp1d
{
/** The dynamics of one band: makes its gain follow the level of a filtered detector signal.

    It runs the band's shape at two more gains, the limits above and below the threshold, and blends them with the
    static filter sample by sample. Used under the kernel's lock, but for the curves.
*/
class DynamicSmoothedEQ final : private AParam::Listener
{
public:
    DynamicSmoothedEQ (int bandIndex, const BandParams&, ZEQBand&, KernelContext&);
    ~DynamicSmoothedEQ() override { stopListeningAll(); }

    /** Both allocate. */
    void prepare();
    void setDoubleDouble (bool on);

    void reset();

    /** Filters `io`, with the band's static filter too, and returns true. Returns false and leaves it alone if the band
        is not dynamic and its dynamics have faded out. The sources are as long as `io`, or empty for silence.
    */
    bool process (AudioBufferView<double> io, AudioBufferView<const double> detectorSource,
                  AudioBufferView<const double> relationSource);

    /** Any thread, without waiting: how many samples the longer of the designs at the two ends rings for while the band
        is dynamic (see BandDesignState::ringingLength()), with their tails lifted by `liftDb`, or else 1. */
    int ringingLength (double liftDb = 0.0) const noexcept;

    /** Whether the last process() returned true. */
    bool isRunning() const noexcept { return running; }

    /** The gains of the designs at the two ends of the dynamic range: the static gain moved by the range of that side,
        within the band's limits. In dB, with "Gain Scale" applied. Any thread.
    */
    double aboveLimitGain() const { return getGains().aboveLimit(); }
    double belowLimitGain() const { return getGains().belowLimit(); }

    /** Curves; not for the audio thread. Each multiplies `count` values by a magnitude at their frequencies in hertz,
        or returns false if the band is off or not dynamic. The last is the blend that was heard most recently.
    */
    bool multiplyAboveResponse (float* values, const float* frequencies, int count) const;
    bool multiplyBelowResponse (float* values, const float* frequencies, int count) const;
    bool multiplyDynamicResponse (float* values, const float* frequencies, int count) const;

private:
    /** In decibels, with "Gain Scale" applied. A range is 0 while its side is off. */
    struct Gains
    {
        double still, aboveRange, belowRange;

        double aboveLimit() const noexcept;
        double belowLimit() const noexcept;
        DynamicBandMix mix() const noexcept { return { aboveLimit(), belowLimit(), still }; }
    };

    bool isSwitchedOn() const { return params.isActive() && params.isDynamic(); }
    Gains getGains() const;
    bool updateRunning();
    void designDetectors (const BandSettings&);
    void configureGainComputer (const Gains&);
    void blendFilters (AudioBufferView<double> io, AudioBufferView<const double> positions, const BandSettings&,
                       const Gains&, bool changeOnly);
    bool multiplyByDisplay (const SectionCascade&, float* values, const float* frequencies, int count) const;
    void parameterChanged (AParam*) override;

    const int index;
    const BandParams& params;
    ZEQBand& band;
    KernelContext& context;

    bool running = false;
    DynamicGainComputer gainComputer;
    BandDesignState detector, relation, aboveDesign, belowDesign;
    DynamicBandMix mix;

    SectionCascade aboveDisplay, staticDisplay, belowDisplay;
    std::atomic<double> positionDisplay { 0.0 };
};
} // namespace dsp1d
