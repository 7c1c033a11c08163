#include "cabinet/slots/HandOffConvolver.h"

#include "dsp/convolution/CrossfadeIRConvolver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace er3
{
using namespace dsp1d;

namespace
{
constexpr double crossfadeMs = 40.0;
constexpr int maxChannels = 2;

/** A response of absurd level overflows, in shaping or while it plays, and the filters that follow never recover. */
ABuffer<double> toLimitedDoubles (AudioBufferView<const float> ir)
{
    constexpr double limit = 1e6; // +120 dBFS

    if (ir.isEmpty())
        return {};

    ABuffer<double> converted (std::min (ir.rows, maxChannels), ir.length);

    for (int row = 0; row < converted.rows(); ++row)
    {
        convertFloatToDoubleFinite (converted[row], ir[row], ir.length);
        juce::FloatVectorOperations::clip (converted[row], converted[row], -limit, limit, ir.length);
    }

    return converted;
}
} // namespace

/** A convolver for one shape of response and one number of inputs, ready to play when constructed. */
class HandOffConvolver::Engine
{
public:
    Engine (const ProcessSpec& format, int inputCount, AudioBufferView<const double> ir) : inputs (inputCount)
    {
        convolver.setChannelMapping (miniwl::makeRef<ParallelFIRChannelMapping>());
        convolver.setCrossfadeMs (crossfadeMs);
        convolver.prepare (format.sampleRate, inputs, format.blockSizePow2);
        convolver.setIRSize (ir.rows, ir.length);
        output.resize (convolver.channelsPerSlot(), format.blockSize);

        // An empty block makes it transform the response here, and not in the audio thread's first block.
        stage (ir);
        convolver.process ({}, {});
        convolver.skipCrossfade();
    }

    void stage (AudioBufferView<const double> ir) noexcept { convolver.stageIR (0, ir); }
    bool isFading() const noexcept { return convolver.isFading(); }

    void reset() noexcept
    {
        if (std::exchange (hasHistory, false))
            convolver.reset();
    }

    void process (AudioBufferView<double> out, AudioBufferView<const double> in) noexcept
    {
        const auto block = output.slice (0, in.length);
        convolver.process (block, in.sliceRows (0, inputs));
        out.copyFrom (block);
        hasHistory = true;
    }

private:
    const int inputs;
    CrossfadeIRConvolver convolver;
    ABuffer<double> output;
    bool hasHistory = false;
};

HandOffConvolver::HandOffConvolver() = default;
HandOffConvolver::~HandOffConvolver() = default;

void HandOffConvolver::prepare (const ProcessSpec& newSpec)
{
    for (auto* engine : { &offered, &playing, &outgoing })
        engine->reset();

    latestIR = {};
    engineIsNew = samplesAreNew = false;
    reset();

    spec = newSpec;
    fadeLength = std::max (msToSamples (crossfadeMs, spec.sampleRate), 1);
    outgoingBlock.resize (spec.getNumChannels(), spec.blockSize);
}

void HandOffConvolver::setIR (AudioBufferView<const float> ir, bool stereo)
{
    if (!spec.isValid())
        return;

    auto samples = toLimitedDoubles (ir);
    const int inputs = stereo ? std::min (spec.getNumChannels(), maxChannels) : 1;
    const bool needsEngine = inputs != latestInputs || !samples.hasShape (latestIR.rows(), latestIR.length());

    if (!needsEngine && samples == latestIR)
        return;

    // What these end up holding is freed after the lock is let go.
    auto engine = needsEngine && !samples.isEmpty() ? std::make_unique<Engine> (spec, inputs, samples) : nullptr;
    std::unique_ptr<Engine> finished;

    const std::scoped_lock lock (handOffLock);
    latestIR.swap (samples);
    latestInputs = inputs;
    samplesAreNew = !needsEngine;

    if (needsEngine || !engineIsNew)
    {
        offered.swap (engine);
        engineIsNew = needsEngine;
    }

    if (!fading)
        finished.swap (outgoing);
}

void HandOffConvolver::takeOver() noexcept
{
    const std::unique_lock lock (handOffLock, std::try_to_lock);

    if (!lock.owns_lock() || (engineIsNew && fading))
        return;

    if (engineIsNew.exchange (false))
    {
        outgoing.swap (playing);
        playing.swap (offered);
        fadePos = 0;

        // What has been heard since the reset, even the input passed through, fades out, or it would click.
        fading = hasPlayed && (outgoing != nullptr || playing != nullptr);
    }

    // A response staged during a fade would wait for its end anyway. Staged only then, it is transformed in this block,
    // so the quota can hold it back.
    if (samplesAreNew && !playing->isFading() && (takeOvers == nullptr || takeOvers->tryTake()))
    {
        samplesAreNew = false;
        playing->stage (latestIR);
    }
}

void HandOffConvolver::run (Engine* engine, AudioBufferView<double> out, AudioBufferView<const double> in) noexcept
{
    if (engine != nullptr)
        engine->process (out, in);
    else
        out.copyFrom (in);
}

void HandOffConvolver::process (AudioBufferView<double> out, AudioBufferView<const double> in) noexcept
{
    if (engineIsNew || samplesAreNew)
        takeOver();

    hasPlayed = true;

    if (!fading)
        return run (playing.get(), out, in);

    const auto old = outgoingBlock.slice (0, in.length);
    run (outgoing.get(), old, in);
    run (playing.get(), out, in);
    out.crossfadeRamp (old, out, fadePos, fadeLength);

    fadePos += in.length;
    fading = fadePos < fadeLength;
}

void HandOffConvolver::reset() noexcept
{
    if (playing != nullptr)
        playing->reset();

    fading = false;
    hasPlayed = false;
}
} // namespace er3
