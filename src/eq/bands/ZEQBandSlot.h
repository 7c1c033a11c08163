#pragma once

#include "eq/bands/PanWidthStage.h"
#include "eq/bands/ZEQBand.h"
#include "eq/dynamics/DynamicSmoothedEQ.h"

#include <complex>

namespace dsp1d
{
/** The two groups of bands, by the pair of channels that they work on. Each has a FIR make-up of its own. */
enum class ChannelPass
{
    leftRight = 0,
    midSide = 1
};

/** Complex gains: a row per channel, an element per frequency. */
using ResponseView = AudioBufferView<MyComplex<double>>;

/** Multiplies each row by an analog design's response, blended in by the weight of that row's channel.
    The frequencies are in cycles per sample.
*/
void multiplyByResponse (ResponseView values, const double* frequencies, const SectionCascade& analog,
                         double sampleRate, std::array<double, 2> weights) noexcept;

/** One band of the EQ kernel: its parameters, its placement in the stereo image, its filter and its dynamics. */
class ZEQBandSlot
{
public:
    ZEQBandSlot (int index, KernelContext&);

    //==============================================================================
    // Any thread.

    const BandParams& getParams() const noexcept { return params; }
    const AParam::Ptr& getParam (BandParamId id) const noexcept { return params[id]; }
    const AParam::Ptr& getParam (BandListIndex place) const noexcept
    {
        return getParamList()[static_cast<std::size_t> (place)];
    }

    /** All 32, in the order that BandListIndex begins. */
    const ParamList& getParamList() const noexcept { return params.getList(); }

    ChannelPass getPass() const;
    std::array<double, 2> channelWeights() const { return placement.channelWeights(); }

    //==============================================================================
    // Editing, on the message thread.

    /** Gives the band these values, and every other parameter its default. */
    void resetBand (bool used, EQFilterType, float frequency, float q, float gainDb);

    /** Call after setting "Type": carries the Q and the slope over to the new shape as far as they mean the same. */
    void onTypeChanged (EQFilterType newType, EQFilterType oldType);

    //==============================================================================
    // Curves; not for the audio thread. Each multiplies `count` values by a magnitude at their frequencies in hertz,
    // and leaves them alone while the band is off.

    /** What the band does now: with its dynamics where they stand, unless `staticOnly`. */
    void multiplyResponse (float* values, const float* frequencies, int count, bool staticOnly) const;
    void multiplyStaticResponse (float* values, const float* frequencies, int count) const;

    /** The two ends of the dynamic range. They return false, and do nothing, for a band that is not dynamic. */
    bool multiplyDynamicAboveResponse (float* values, const float* frequencies, int count) const;
    bool multiplyDynamicBelowResponse (float* values, const float* frequencies, int count) const;

    //==============================================================================
    // Under the kernel's lock. Only prepare() and setDoubleDouble() allocate.

    void prepare();
    void reset();
    void setDoubleDouble (bool on);

    /** Designs the filter again if its parameters changed, or in any case. */
    void pollChanges() { band.pollChanges(); }
    void refreshAll() { band.notifyAll(); }

    /** The detectors listen to `dry`, or to `sideChain` if they are set to and it is not empty. With `staticElsewhere`
        a FIR stands in for the band, unless that is dynamic.
    */
    void process (AudioBufferView<double> io, AudioBufferView<const double> dry,
                  AudioBufferView<const double> sideChain, bool staticElsewhere);

    const BandDesignState& getDesign() const noexcept { return band.getDesign(); }

    /** Any thread, without waiting: how many samples the band's filters ring for after an impulse, as last designed:
        the static one and, while it is dynamic, those at the ends of its range, with their tails lifted by `liftDb`
        (see `dsp1d::RingingLadder`). 1 while the band is off. */
    int ringingLength (double liftDb = 0.0) const noexcept;

    /** Multiply by the running filter's analog response, or divide by its digital one, if the band is in this pass.
        The frequencies are in cycles per sample.
    */
    void multiplyPassResponse (ChannelPass, ResponseView values, const double* frequencies) const;
    void dividePassResponse (ChannelPass, ResponseView values, const double* frequencies) const;

private:
    KernelContext& context;
    const BandParams params;
    PanWidthStage placement;
    ZEQBand band;
    DynamicSmoothedEQ dynamic;
};
} // namespace dsp1d
