/*
 * Cuts the input into blocks of at most the prepared size and runs each through the bands in
 * series, then the FIR make-ups, the band monitor and the output stages. Parameter changes are
 * polled at the head of a block and set two flags, which the make-up and auto gain updates use up.
 * Settings that need allocation go another way: slowUpdate() builds new make-ups beside the
 * running ones and swaps them in under `lock`. Code that needs both locks takes `rebuildMutex`
 * first.
 */
#include "eq/kernel/ZEQKernel.h"

#include "eq/design/CascadeRinging.h"
#include "eq/design/EQShape.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace dsp1d
{
namespace
{
constexpr double maxDryDelayMs = 2000.0, autoGainRangeDb = 24.0, widthLaw = 4.5;
constexpr int detectorChannels = 2;
// With blocks of 128 samples at 44100 Hz, eight blocks are about 23 ms between rebuilds while a
// control is being moved.
constexpr unsigned blocksPerLinearRebuild = 8;

/** Even steps in pitch, from C2 to F7. */
float initialFrequencyOf (int band, int bandCount) noexcept
{
    constexpr float lowestNote = 36.0f, noteSpan = 65.0f, noteOfA440 = 69.0f;

    // Of eight bands, the first gets note 36, or 65.4 Hz, and the last note 101, or about 2794 Hz.
    // The lower bound of 1 keeps a single band from dividing by zero; it lands on the lowest note.
    const float note =
        lowestNote + noteSpan * static_cast<float> (band) / static_cast<float> (std::max (bandCount - 1, 1));
    return 440.0f * std::exp2 ((note - noteOfA440) / 12.0f);
}

/** The one channel that a band so placed acts on, or all. */
ChannelPick channelOf (ChannelMode::Id placement) noexcept
{
    // The placement's value is the index, so the entries must stay in the order of
    // ChannelMode::Id, and a new placement needs an entry here.
    constexpr std::array byPlacement { ChannelPick::all,   ChannelPick::all, ChannelPick::left,
                                       ChannelPick::right, ChannelPick::mid, ChannelPick::side };
    return byPlacement[static_cast<std::size_t> (placement)];
}
} // namespace

ZEQKernel::ZEQKernel (bool initiallyUsed, int bandCount, double fadeMs)
    : bypass ("Bypass", maxDryDelayMs),
      context (fadeMs),
      autoGainEnable (AParam::create ("Enable Auto Gain", ParamInfo::makeEnableSwitch (false))),
      linearPrecision (AParam::create ("Linear Phase Precision",
                                       ParamInfo::makeChoice (0, { "Low", "Medium", "High", "Very High", "Extreme" }))),
      doubleDouble (AParam::create ("Enable DoubleDouble", ParamInfo::makeEnableSwitch (false))),
      monitorFilter (context),
      volume ("Master Vol."),
      gainKnob (autoGainRangeDb),
      width ("Width", widthLaw)
{
    // The bands must exist before watchParams() registers with their parameters, and before
    // prepare() sizes and refreshes them.
    createBands (initiallyUsed, bandCount);
    watchParams();
    prepare (context.sampleRate, context.channels, context.maxBlockSize);
}

void ZEQKernel::createBands (bool initiallyUsed, int bandCount)
{
    for (int i = 0; i < bandCount; ++i)
    {
        bands.push_back (std::make_unique<ZEQBandSlot> (i, context));
        bands.back()->resetBand (initiallyUsed, EQFilterType::bell, initialFrequencyOf (i, bandCount), 1.0f, 0.0f);
    }
}

void ZEQKernel::watchParams()
{
    // These four are the parameters that rebuildPhaseMakeups() compares with `built`. The make-up
    // length flag is not watched here, so it is picked up when something else causes a run.
    for (const auto id : { phaseModeId, mixCrossoverId, linearPrecisionId, doubleDoubleId })
        watchParam (getParam (id));

    // Only what shapes the static response: every other parameter is read afresh in each block. The bands have
    // registered already, so each has heard of a change by the time the kernel does.
    listenToAll ({ context.gainScale, context.phaseMode, context.mixCrossover });

    // Runs over the list positions up to and including dynamicOn, so a parameter's place in
    // BandListIndex decides whether the kernel hears of it.
    for (const auto& band : bands)
        for (int place = 0; place <= static_cast<int> (BandListIndex::dynamicOn); ++place)
            listenTo (band->getParam (static_cast<BandListIndex> (place)));
}

//==============================================================================
void ZEQKernel::prepare (double sampleRate, int channels, int maxBlockSize)
{
    // Held to the end, so that the worker cannot swap in make-ups designed for the previous rate.
    // rebuildPhaseMakeups() expects its caller to hold this mutex and must not take it again.
    const std::scoped_lock rebuilding (rebuildMutex);

    prepareStages (sampleRate, std::max (channels, 1), std::max (maxBlockSize, 1));
    // Without this, unchanged settings would compare equal and the kernel would be left without
    // the make-ups that prepareStages() drops.
    built.reset();
    rebuildPhaseMakeups();
    reset();
}

void ZEQKernel::prepareStages (double requestedRate, int channels, int maxBlockSize)
{
    const std::scoped_lock processing (lock);

    // From here until the swap in rebuildPhaseMakeups() both pointers are null, and `lock` is free
    // for part of that time, so whoever uses them in a block tests for null.
    makeups = {};
    context.prepare (requestedRate, channels, maxBlockSize);
    // The stages below take the rate that the context holds after its own prepare(), not the
    // requested one, so that all of them agree.
    const double rate = context.sampleRate;

    bypass.prepare (rate, maxBlockSize, channels);
    lookahead.prepare (rate, channels, detectorChannels, maxBlockSize);
    dryCopy.resize (detectorChannels, maxBlockSize);

    for (const auto& band : bands)
    {
        band->prepare();
        band->refreshAll();
    }

    monitorRouting.prepare (rate);
    monitorFilter.setChannels (BandDesignState::contextChannels);
    pan.prepare (rate);
    volume.prepare (rate);
    autoGain.prepare (rate, channels);
    gainKnob.prepare (rate);
    width.prepare (rate);
    meter.prepare (rate, channels);
    autoGainIsStale = true;
}

void ZEQKernel::reset()
{
    const std::scoped_lock processing (lock);

    bypass.skipFade();
    lookahead.clear();

    for (const auto& band : bands)
        band->reset();

    for (const auto& makeup : makeups)
        if (makeup != nullptr)
            makeup->reset();

    monitorRouting.reset();
    monitorFilter.reset();
    pan.reset();
    volume.reset();
    gainKnob.reset();
    width.reset();
    meter.reset();
    blockCounter = 0;
}

void ZEQKernel::slowUpdate()
{
    const std::scoped_lock rebuilding (rebuildMutex);
    rebuildPhaseMakeups();
}

void ZEQKernel::rebuildPhaseMakeups()
{
    // Read once and stored in `built` at the end, so `built` names the settings that were really
    // used, even if a parameter moves during the design.
    const SlowSettings wanted { { context.getPhaseMode(), linearPrecision->getIndex(), context.mixCrossover->getIndex(),
                                  makeupLengthFlag && makeupLengthFlag->isOn() },
                                doubleDouble->isOn() };

    // The job's first run reports a change even if there was none, and taking the lock could cost a block.
    if (built == wanted)
        return;

    // Allocating, the long designs and deleting the old make-ups all happen while the audio goes on.
    Makeups fresh { FIRMakeup::create (context, bands, wanted.makeup, ChannelPass::leftRight),
                    FIRMakeup::create (context, bands, wanted.makeup, ChannelPass::midSide) };

    if (wanted.makeup.mode != PhaseMode::minimum)
    {
        {
            // Covers rebuild() alone. start() follows after the release, so that the audio thread
            // is not shut out for it as well.
            const std::scoped_lock processing (lock);

            for (const auto& makeup : fresh)
                makeup->rebuild (true);
        }

        for (const auto& makeup : fresh)
            makeup->start();
    }

    const std::scoped_lock processing (lock);

    for (const auto& band : bands)
        band->setDoubleDouble (wanted.doubleDouble);

    // `fresh` now owns the old make-ups. It was declared before the lock guard and so is destroyed
    // after it, which keeps the deletion outside the lock.
    std::swap (makeups, fresh);
    isLinearPhase = wanted.makeup.mode == PhaseMode::linear;
    // A band may have changed between the first locked section and the swap, so the new make-ups
    // are rebuilt once more: at the next block, or at the eighth in linear phase, as the counter
    // restarts.
    rebuildPending = true;
    blockCounter = 0;
    built = wanted;
}

void ZEQKernel::parametersChanged (ChangedParams)
{
    // The bands take up their changes first, because the make-ups and the auto gain are then
    // worked out from them.
    for (const auto& band : bands)
        band->pollChanges();

    rebuildPending = autoGainIsStale = true;
}

//==============================================================================
void ZEQKernel::process (AudioBufferView<double> io, AudioBufferView<double> sideChain, bool wait)
{
    // Must come before the lock: a rebuild takes `rebuildMutex` and then `lock`, and would wait
    // for itself if this thread already held the latter.
    runNow (wait);
    const auto processing = miniwl::lockOrTry (lock, wait);

    if (!processing.owns_lock())
    {
        io.clear();
        return;
    }

    // Channels beyond the prepared number are cut from the view and pass through untouched. A side
    // chain shorter than the block counts as none, since its slices would run past its end.
    io = io.sliceRows (0, std::min (io.rows, context.channels));
    const bool hasSideChain = sideChain.rows > 0 && sideChain.length >= io.length;

    // With a maximum of 128, a call with 300 samples becomes blocks of 128, 128 and 44.
    for (int start = 0; start < io.length && io.rows > 0; start += context.maxBlockSize)
    {
        const int length = std::min (context.maxBlockSize, io.length - start);
        processBlock (io.slice (start, length),
                      hasSideChain ? sideChain.slice (start, length) : AudioBufferView<double> {}, wait);
    }
}

namespace
{
double boostOf (const ZEQBandSlot& band)
{
    return band.getParams().isActive() ? std::max (band.getParam (BandParamId::gain)->getValue(), 0.0) : 0.0;
}
} // namespace

// A band's own gain is in its design already; the others' raise what it rings with.
int ZEQKernel::ringingLength (double liftDb) const noexcept
{
    // With gains of +6, +4 and -3 dB the sum is 10, as cuts count as 0. The first band's tail is
    // lifted by the 4 dB of the others, the second's by 6 and the third's by 10. Limiting the
    // length inside the loop keeps it bounded for the next step.
    const double boost = boostDb();
    int length = 1;

    for (const auto& band : bands)
        length = std::min (ringingInSeries (length, band->ringingLength (liftDb + boost - boostOf (*band))),
                           maxCascadeRinging);

    return length;
}

double ZEQKernel::boostDb() const noexcept
{
    double boost = 0.0;

    for (const auto& band : bands)
        boost += boostOf (*band);

    return boost;
}

void ZEQKernel::processBlock (AudioBufferView<double> io, AudioBufferView<double> sideChain, bool wait)
{
    // Comes first, so that a change reaches the make-ups and the auto gain in the same block.
    pollChanges();
    refreshMakeups (wait);
    updateAutoGain();

    processBands (io, sideChain);
    processMakeups (io, wait);
    processMonitor (io);

    pan.process (io);
    volume.process (io);
    invert.process (io);
    gainKnob.process (io);
    width.process (io);
    meter.process (AudioBufferView<const double> (io));
}

void ZEQKernel::refreshMakeups (bool wait)
{
    // The counter advances in every block, also when nothing is pending. In linear phase, changes
    // that arrive between two due blocks share one rebuild, as the flag stays set until then.
    const bool isDue = ++blockCounter % blocksPerLinearRebuild == 0 || !isLinearPhase;

    // One null test stands for both make-ups, since they are created, swapped and dropped
    // together.
    if (getMakeup (ChannelPass::leftRight) == nullptr || !rebuildPending || !isDue)
        return;

    if (hasLeftRightBands())
        getMakeup (ChannelPass::leftRight)->rebuild (wait);

    if (hasMidSideBands())
        getMakeup (ChannelPass::midSide)->rebuild (wait);

    rebuildPending = false;
}

void ZEQKernel::updateAutoGain()
{
    const bool isOn = autoGainEnable->isOn();

    // While the switch is off, the exchange is not evaluated and the flag survives, so switching
    // on later still computes a gain for the present curve.
    if (isOn && std::exchange (autoGainIsStale, false))
    {
        const auto response = autoGain.resetResponse();

        for (const auto& band : bands)
            if (band->getParams().isActive())
                band->multiplyPassResponse (band->getPass(), response, autoGain.normalisedFrequencies());

        autoGain.compute();
    }

    // Written in every block: while auto gain is off the knob is held at 0, so no other value set
    // on it lasts.
    gainKnob.param->setValueAsync (isOn ? autoGain.cachedGain() : 0.0);
}

void ZEQKernel::processBands (AudioBufferView<double> io, AudioBufferView<double> sideChain)
{
    const auto dry = dryCopy.slice (0, io.length);
    // Taken before the lookahead delays `io` in place and before the bands filter it, so every
    // detector gets the unfiltered input, however late its band is in the row.
    dry.copyFrom (io.sliceRows (0, std::min (io.rows, detectorChannels)));
    lookahead.process (io, dry, sideChain);

    for (const auto& band : bands)
    {
        // A mono signal counts as the left channel, or the mid.
        if (io.rows == 1
            && (band->getParams().placement() == ChannelMode::right
                || band->getParams().placement() == ChannelMode::side))
            continue;

        band->process (io, dry, sideChain, isLinearPhase);
    }
}

void ZEQKernel::processMakeups (AudioBufferView<double> io, bool wait)
{
    // When both kinds of band are in use the two make-ups run in series, and their delays add up.
    if (auto* makeup = getMakeup (ChannelPass::leftRight); makeup != nullptr && hasLeftRightBands())
        makeup->process (io, wait);

    if (auto* makeup = getMakeup (ChannelPass::midSide); makeup != nullptr && hasMidSideBands())
    {
        // The make-up filters two plain channels; encoding before it and decoding after it turn
        // those into mid and side.
        io.midSideEncodeFrom (io);
        makeup->process (io, wait);
        io.midSideDecodeFrom (io);
    }
}

void ZEQKernel::processMonitor (AudioBufferView<double> io)
{
    constexpr double regionSlope = 2.0;

    // setMonitorBand() stores the number unchecked, so a band past the end is caught here and
    // treated as no monitoring.
    if (const auto monitor = context.getMonitor(); monitor.mode == MonitorMode::region && monitor.band < getNumBands())
    {
        const auto& params = getBand (monitor.band).getParams();
        const auto region = EQShape::regionFilterFor (params.type(), params.value (BandParamId::frequency),
                                                      params.value (BandParamId::q));

        monitorFilter.design ({ region.type, regionSlope, region.frequency, region.q });
        monitorRouting.process (io, channelOf (params.placement()));
    }
    else
    {
        monitorFilter.setFlat();
    }

    // Runs even when flat, so that leaving the monitor is a change of design and not a stage
    // dropped from the chain.
    monitorFilter.process (io);
}

//==============================================================================
bool ZEQKernel::usesPlacement (std::initializer_list<ChannelMode::Id> placements) const
{
    return std::ranges::any_of (bands,
                                [&] (const auto& band)
                                {
                                    const auto& params = band->getParams();
                                    return params.isOn (BandParamId::used)
                                           && std::ranges::count (placements, params.placement()) != 0;
                                });
}

bool ZEQKernel::hasLeftRightBands() const
{
    // Also with no band at all, so that adding the first does not change the delay.
    return usesPlacement ({ ChannelMode::stereo, ChannelMode::left, ChannelMode::right }) || !hasMidSideBands();
}

bool ZEQKernel::hasMidSideBands() const
{
    return usesPlacement ({ ChannelMode::midSide, ChannelMode::mid, ChannelMode::side });
}

AParam::Ptr ZEQKernel::getParam (int id) const
{
    // The order must match ParamId, whose values are the indices.
    const std::array<const AParam::Ptr*, numParamIds> byId {
        &bypass.bypassParam, &invert.param,      &volume.param,         &context.gainScale, &autoGainEnable,
        &pan.param,          &context.phaseMode, &context.mixCrossover, &linearPrecision,   &doubleDouble
    };
    return id >= 0 && id < numParamIds ? *byId[static_cast<std::size_t> (id)] : nullptr;
}

void ZEQKernel::setMonitorBand (int band, MonitorMode mode)
{
    // The word is stored before the message goes out, so a listener that reads it sees the new
    // state.
    context.monitorWord = MonitorState { band, mode }.toWord();
    context.monitorState->sendChange (true, true);
}

bool ZEQKernel::getCombinedResponse (float* values, const float* frequencies, int count, bool staticOnly,
                                     BandView view) const
{
    // This is not the lock that process() tries, so drawing a curve cannot silence a block.
    const juce::ScopedLock display (context.displayLock);
    const juce::ScopedNoDenormals noDenormals;

    const bool leftDiffersFromRight = usesPlacement ({ ChannelMode::left, ChannelMode::right });
    const bool midDiffersFromSide = usesPlacement ({ ChannelMode::mid, ChannelMode::side });
    const bool isLeftOrRight = view == BandView::left || view == BandView::right;

    // With one band on the left and the rest on stereo, `left` and `right` have curves, while
    // `all`, `mid` and `side` return false.
    if (view == BandView::all ? leftDiffersFromRight || midDiffersFromSide
                              : !(isLeftOrRight ? leftDiffersFromRight : midDiffersFromSide))
        return false;

    std::fill_n (values, count, 1.0f);

    // The left curve takes in the bands that act on all channels and those on the left. Bands on
    // mid or side are left out of it, though they change the left channel too.
    for (const auto& band : bands)
        if (const auto channel = channelOf (band->getParams().placement());
            channel == ChannelPick::all || channel == view)
            band->multiplyResponse (values, frequencies, count, staticOnly);

    return true;
}
} // namespace dsp1d
