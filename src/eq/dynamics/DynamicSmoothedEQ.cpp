/*
 * Runs one dynamic band: a detector and a relation signal are filtered, turned into a position for
 * each sample, and used to blend the band's static filter with two more designed at the gain
 * limits. process() reads the settings anew for each block that runs, in the order detectors, gain
 * computer, filters, mix. The display side works apart from this: parameterChanged() designs
 * analog curves under the display lock, and the response methods read them under the same lock.
 * The last position of a block is the one value that passes from the audio side to the display.
 */
#include "eq/dynamics/DynamicSmoothedEQ.h"

#include "eq/design/EQShape.h"
#include "eq/stages/ChannelPick.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dsp1d
{
namespace
{
using Id = BandParamId;

constexpr double detectorSlope = 2.0;

double limited (double gainDb) noexcept
{
    return std::clamp (gainDb, -maxBandGainDb, maxBandGainDb);
}

/** How far past the threshold the level must be for the gain to have moved by all of `rangeDb`. */
double depthOf (double rangeDb, double ratio) noexcept
{
    // A ratio near 0 would ask for an endless depth. The 0 returned instead keeps the position at
    // 0 on that side. Otherwise a range of 12 dB at a ratio of 0.5 needs 24 dB past the threshold.
    constexpr double smallestRatio = 1.0e-5;
    return std::abs (ratio) <= smallestRatio ? 0.0 : limited (rangeDb) / ratio;
}

/** A little narrower than the region on which the band acts. */
BandSettings detectorFor (const BandSettings& band) noexcept
{
    constexpr double narrowing = 1.5, lowestQ = 0.025, highestQ = 40.0;

    const auto region = EQShape::regionFilterFor (band.type, band.frequency, band.q);
    // A region Q of 1 becomes 1.5, and one of 30 would become 45 but stops at 40.
    return { region.type, detectorSlope, region.frequency, std::clamp (narrowing * region.q, lowestQ, highestQ) };
}
} // namespace

double DynamicSmoothedEQ::Gains::aboveLimit() const noexcept
{
    // The sum is clamped again, so a static gain near the limit leaves less than the full range.
    return limited (still + aboveRange);
}

double DynamicSmoothedEQ::Gains::belowLimit() const noexcept
{
    return limited (still + belowRange);
}

DynamicSmoothedEQ::DynamicSmoothedEQ (int bandIndex, const BandParams& bandParams, ZEQBand& staticBand,
                                      KernelContext& kernelContext)
    : index (bandIndex),
      params (bandParams),
      band (staticBand),
      context (kernelContext),
      detector (context),
      relation (context),
      aboveDesign (context),
      belowDesign (context)
{
    // Changes to threshold, ratios, timing and detector settings need no callback here, because
    // process() picks them up with the next block it runs.
    for (const auto id : { Id::used, Id::enabled, Id::type, Id::frequency, Id::slope, Id::q, Id::gain, Id::dynamicOn,
                           Id::aboveRange, Id::belowRange, Id::aboveOn, Id::belowOn })
        listenTo (params[id]);

    listenTo (context.gainScale);
}

void DynamicSmoothedEQ::prepare()
{
    gainComputer.prepare (context.sampleRate, context.maxBlockSize);
    aboveDesign.setChannels (BandDesignState::contextChannels);
    belowDesign.setChannels (BandDesignState::contextChannels);
    // Both detector filters run on a single picked channel, however many channels the band has.
    detector.setChannels (1);
    relation.setChannels (1);
    reset();
}

void DynamicSmoothedEQ::setDoubleDouble (bool on)
{
    // The detector filters are left out; the setting reaches just the two limit filters.
    aboveDesign.setDoubleDouble (on);
    belowDesign.setDoubleDouble (on);
}

void DynamicSmoothedEQ::reset()
{
    gainComputer.reset();

    for (auto* filter : { &aboveDesign, &belowDesign, &detector, &relation })
        filter->reset();

    // Position 0 gives the static filter all the weight, so the dynamic curve falls back to the
    // static one. The band's own static filter is not reset here, although blendFilters() runs it.
    positionDisplay = 0.0;
}

DynamicSmoothedEQ::Gains DynamicSmoothedEQ::getGains() const
{
    const double scale = context.gainScale->getValue();
    // A side that is switched off has a range of 0, which makes its limit equal to the static
    // gain.
    const auto range = [&] (Id on, Id amount) { return params.isOn (on) ? params.value (amount) * scale : 0.0; };

    return { limited (params.value (Id::gain) * scale), range (Id::aboveOn, Id::aboveRange),
             range (Id::belowOn, Id::belowRange) };
}

//==============================================================================
int DynamicSmoothedEQ::ringingLength (double liftDb) const noexcept
{
    return isSwitchedOn() ? std::max (aboveDesign.ringingLength (liftDb), belowDesign.ringingLength (liftDb)) : 1;
}

bool DynamicSmoothedEQ::process (AudioBufferView<double> io, AudioBufferView<const double> detectorSource,
                                 AudioBufferView<const double> relationSource)
{
    // On false `io` has not been touched. The check for an empty block also protects the access to
    // the last position below.
    if (io.isEmpty() || !updateRunning())
        return false;

    const auto settings = band.getSettings();
    const auto gains = getGains();
    designDetectors (settings);
    configureGainComputer (gains);

    const auto listen =
        [&] (BandDesignState& filter, ABuffer<double>& storage, Id channel, AudioBufferView<const double> source)
    {
        // The picked channel is copied to scratch memory and filtered there, so the source stays
        // as it is.
        const auto signal = storage.slice (0, io.length);
        pickChannel (static_cast<ChannelPick> (params[channel]->getIndex()), signal, source);
        filter.process (signal);
        return signal;
    };

    // Both signals are taken before blendFilters() writes to `io`, so a source that shares memory
    // with `io` is still read unprocessed.
    const auto detectorSignal = listen (detector, context.scratch.detector, Id::detectorChannel, detectorSource);
    const auto relationSignal = listen (relation, context.scratch.relation, Id::relationChannel, relationSource);
    const auto positions = context.scratch.positions.slice (0, io.length);
    gainComputer.process (positions, detectorSignal, relationSignal);
    // Relaxed order is enough, since the display needs this single number and no other data along
    // with it.
    positionDisplay.store (positions[0][io.length - 1], std::memory_order_relaxed);

    const auto monitor = context.getMonitor();
    const auto mode = monitor.band == index ? monitor.mode : MonitorMode::off;
    blendFilters (io, positions, settings, gains, mode == MonitorMode::dynamicChange);

    // Monitoring replaces the output only after the blend has run, so the filters keep their
    // states up to date meanwhile.
    if (mode == MonitorMode::detector || mode == MonitorMode::relation)
        io.copyFrom (mode == MonitorMode::detector ? detectorSignal : relationSignal);

    return true;
}

bool DynamicSmoothedEQ::updateRunning()
{
    if (isSwitchedOn())
    {
        gainComputer.setActive (true);

        // Only the change from stopped to running clears old states. Switching on again during the
        // fade finds `running` still true and carries on without a reset.
        if (!std::exchange (running, true))
            reset();
    }
    else if (running)
    {
        // After switching off, the band runs on until the position has faded to 0, where the
        // static filter is heard alone. A type without gain stops at once.
        gainComputer.setActive (false);
        running = EQShape::hasGain (params.type()) && !gainComputer.isFullyInactive();
    }

    return running;
}

void DynamicSmoothedEQ::designDetectors (const BandSettings& settings)
{
    const auto freeBandPass = [this] (Id frequency, Id q) {
        return BandSettings { EQFilterType::bandPass, detectorSlope, params.value (frequency), params.value (q) };
    };

    // Without free mode the detector follows the band's type, frequency and Q, whereas the
    // relation filter gets default settings that do not depend on the band.
    detector.design (params.isOn (Id::detectorFreeMode) ? freeBandPass (Id::detectorFrequency, Id::detectorQ)
                                                        : detectorFor (settings));
    relation.design (params.isOn (Id::relationFreeMode) ? freeBandPass (Id::relationFrequency, Id::relationQ)
                                                        : BandSettings {});
}

void DynamicSmoothedEQ::configureGainComputer (const Gains& gains)
{
    gainComputer.setThreshold (params.value (Id::threshold));
    gainComputer.setAttack (params.value (Id::attack), params.value (Id::onsetsMix));
    gainComputer.setRelease (params.value (Id::release));
    gainComputer.setRelativeAmount (params.value (Id::relationMix));

    // Below the threshold the depth counts from 0 dB, above it from the static gain.
    gainComputer.setAboveRange (depthOf (gains.aboveRange, params.value (Id::aboveRatio)));
    // The limit includes the static gain, so it is not 0 when the below side is off; without this
    // check the position would still move. With a static gain of 6 dB, a range of -10 dB and a
    // ratio of 0.5, the limit is -4 dB and the depth 8 dB, as the sign is dropped later.
    gainComputer.setBelowRange (params.isOn (Id::belowOn) ? depthOf (gains.belowLimit(), params.value (Id::belowRatio))
                                                          : 0.0);
}

void DynamicSmoothedEQ::blendFilters (AudioBufferView<double> io, AudioBufferView<const double> positions,
                                      const BandSettings& settings, const Gains& gains, bool changeOnly)
{
    // The same clamped gains go to the designs and to the mix, whose weights are right only if the
    // filters really have those gains.
    const double aboveDb = gains.aboveLimit(), belowDb = gains.belowLimit();
    aboveDesign.design (settings.withGain (aboveDb));
    belowDesign.design (settings.withGain (belowDb));
    mix.setLimits (aboveDb, belowDb, gains.still);

    const auto run = [&] (BandDesignState& filter, ABuffer<double>& storage)
    {
        const auto path = storage.slice (0, io.length).sliceRows (0, io.rows);
        filter.processCopy (path, io);
        return path;
    };

    // All three filters read `io` before the mix overwrites it, and they run even at a weight of
    // 0, so a path that comes in later does not start from stale states.
    const auto above = run (aboveDesign, context.scratch.abovePath);
    const auto below = run (belowDesign, context.scratch.belowPath);
    const auto still = run (band.getDesign(), context.scratch.staticPath);
    // `io` is the dry path and the output at once.
    mix.process (io, positions, { above, below, still, io });

    // What remains is the difference between the moving band and its static filter.
    if (changeOnly)
        io.subtractFrom (still);
}

//==============================================================================
void DynamicSmoothedEQ::parameterChanged (AParam*)
{
    // The curves may go stale while the band is off, because the response methods return false
    // then. Switching it on is among the changes listened to and designs them again.
    if (!isSwitchedOn())
        return;

    const auto settings = band.getSettings();
    const auto gains = getGains();

    // One lock spans all three designs, so a reader cannot combine new curves with old ones.
    const juce::ScopedLock lock (context.displayLock);
    aboveDisplay = settings.withGain (gains.aboveLimit()).designAnalog();
    belowDisplay = settings.withGain (gains.belowLimit()).designAnalog();
    staticDisplay = settings.withGain (gains.still).designAnalog();
}

bool DynamicSmoothedEQ::multiplyAboveResponse (float* values, const float* frequencies, int count) const
{
    return multiplyByDisplay (aboveDisplay, values, frequencies, count);
}

bool DynamicSmoothedEQ::multiplyBelowResponse (float* values, const float* frequencies, int count) const
{
    return multiplyByDisplay (belowDisplay, values, frequencies, count);
}

bool DynamicSmoothedEQ::multiplyByDisplay (const SectionCascade& display, float* values, const float* frequencies,
                                           int count) const
{
    if (!isSwitchedOn())
        return false;

    const juce::ScopedLock lock (context.displayLock);
    multiplyByMagnitude (display, values, frequencies, count);
    return true;
}

bool DynamicSmoothedEQ::multiplyDynamicResponse (float* values, const float* frequencies, int count) const
{
    if (!isSwitchedOn())
        return false;

    // The weights come from current parameters and not from the `mix` member, which the audio side
    // rewrites during processing.
    const auto w = getGains().mix().weightsAt (positionDisplay);
    const juce::ScopedLock lock (context.displayLock);

    for (int i = 0; i < count; ++i)
    {
        const double f = frequencies[i];
        // Magnitudes are summed, not complex responses. The dry path has magnitude 1 at every
        // frequency, so its weight is added as it is.
        values[i] *= static_cast<float> (w.above * aboveDisplay.magnitudeAt (f) + w.below * belowDisplay.magnitudeAt (f)
                                         + w.still * staticDisplay.magnitudeAt (f) + w.dry);
    }

    return true;
}
} // namespace dsp1d
