#include "eq/nonlinear/MarnivaultCompressorKernel.h"

#include "dsp/math/FastMath.h"
#include "eq/nonlinear/ShockleyRectifier.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace dsp1d
{
namespace
{
constexpr double curveFadeMs = 30.0, bankMoveMs = 40.0;
constexpr double maxRiseMs = 250.0, maxFallMs = 2500.0;

constexpr double feedbackShare = 0.491;
constexpr double peakShare = 0.39 * 0.39, peakTimeMs = 10.0;
constexpr double detectorOffsetDb = 23.53, lowestLevel = 1e-15;
constexpr double detectorBias = 1.8323144223712112e-4;       // 10^-3.737
constexpr double firstDenormalOffset = 3.54813389233576e-14; // 10^-13.45

constexpr ShapingBank::Settings detectorVoicing { {
    { .type = EQFilterType::lowShelf, .freq = 7567.2, .gainDb = -4.2, .q = 0.179 },
    { .type = EQFilterType::bell, .freq = 76.63, .gainDb = 6.48, .q = 1.652 },
    { .type = EQFilterType::highShelf, .freq = 210.8, .gainDb = -11.55, .q = 1.332 },
} };

constexpr ShapingBank::Settings differenceVoicing { {
    { .type = EQFilterType::lowShelf, .freq = 8842.0, .gainDb = 5.08, .q = 0.185 },
    { .type = EQFilterType::bell, .freq = 195.02, .gainDb = -11.9, .q = 1.652 },
    { .type = EQFilterType::highShelf, .freq = 207.03, .gainDb = 8.75, .q = 1.113 },
} };

GainEnvelope::Settings envelopeVoicing() noexcept
{
    return { .riseBaseMs = 128.48,
             .fallBaseMs = 50.0,
             .lawShape = 0.229,
             .targetWeights = { 0.559, 0.738, 0.0 },
             .riseWeights = { 0.16, 0.359, 0.602 },
             .fallWeights = { 0.15, 0.379, 0.801 } };
}

/** The lower half of the knob is a trace of compression; the audible range is all in the upper half. */
CurveParams curveVoicing (double knob) noexcept
{
    const auto ratio = knob > 0.5 ? 1.008 + 1.024 * (knob - 0.5) : 1.0 + 0.016 * knob;
    return { .ratio = ratio, .rectifierScale = 7.19, .limit = 8.62, .limitKnee = 1.57, .shape = 0.0 };
}

ChannelPair fastDb (ChannelPair magnitude) noexcept
{
    return ChannelPair { fastGainToDbDouble (magnitude[0]), fastGainToDbDouble (magnitude[1]) };
}

ChannelPair fastDbToGain (ChannelPair db) noexcept
{
    return ChannelPair { fastDbToGainDouble (db[0]), fastDbToGainDouble (db[1]) };
}

ChannelPair larger (ChannelPair a, ChannelPair b) noexcept
{
    return a > b ? a : b;
}

bool sameBits (ChannelPair a, ChannelPair b) noexcept
{
    const auto differences = std::bit_cast<ChannelPairBits> (a) ^ std::bit_cast<ChannelPairBits> (b);
    return (differences[0] | differences[1]) == 0;
}
} // namespace

MarnivaultCompressorKernel::MarnivaultCompressorKernel (const juce::String& moduleName)
    : SignalChainModule (moduleName, 1, 1, true),
      nonlinear (AParam::create ("Nonlinear", ParamInfo::makePercent (0.5))),
      curves (curveFadeMs),
      envelope (maxRiseMs, maxFallMs),
      detectorBank (bankMoveMs),
      differenceBank (bankMoveMs)
{
    curves.attachRectifier (miniwl::makeRef<details::ShockleyRectifier<double>>());
    envelope.setSettings (envelopeVoicing());
    addParam (nonlinear);
}

void MarnivaultCompressorKernel::onPrepare (const ProcessSpec& spec)
{
    curves.prepare (spec.sampleRate);
    envelope.setSampleRate (spec.sampleRate);
    differenceBank.prepare (spec.sampleRate);
    detectorBank.prepare (spec.sampleRate);
    peakDecay = std::exp (-1000.0 / (spec.sampleRate * peakTimeMs));
}

void MarnivaultCompressorKernel::onReset (bool)
{
    curves.reset();
    envelope.reset();
    differenceBank.reset();
    detectorBank.reset();
    previousOutput = peak = ChannelPair {};
    gainHeld = false;
}

void MarnivaultCompressorKernel::process (const SignalChainContext& context)
{
    const auto numChannels = getProcessSpec().getNumChannels();
    if (numChannels != 2)
        context.passThrough();
    if (numChannels < 2)
        return;

    const auto input = context.getInputPairs (0);
    const auto output = context.getOutputPairs (0);
    updateParameters();
    processSamples (output, input);

    // The output is fed back, so one sample that overflowed would stay for good.
    if (!std::isfinite (previousOutput[0] + previousOutput[1]))
    {
        onReset (true);
        context.clearOutputs();
    }
}

void MarnivaultCompressorKernel::updateParameters()
{
    curves.setParams (curveVoicing (getParamNormalised (*nonlinear)));
    curves.reset();
    denormalOffset = firstDenormalOffset;

    // Given here and not at construction, so that the first 40 ms of sound move from flat to the voicing.
    detectorBank.setSettings (detectorVoicing);
    differenceBank.setSettings (differenceVoicing);
}

inline ChannelPair MarnivaultCompressorKernel::detectLevelDb (ChannelPair x) noexcept
{
    return toDb (detectLevel (x));
}

inline ChannelPair MarnivaultCompressorKernel::toDb (ChannelPair level) noexcept
{
    return fastDb (level) + detectorOffsetDb;
}

inline ChannelPair MarnivaultCompressorKernel::detectLevel (ChannelPair x) noexcept
{
    const auto fromInput = (1.0 - feedbackShare) * x + denormalOffset + detectorBias;
    denormalOffset = -denormalOffset;
    const auto w = detectorBank.process (fromInput + (feedbackShare * std::numbers::sqrt2) * previousOutput);

    // The peak follows every other half-wave, starting with the one at rest: so always the negative ones.
    peak = larger (peakDecay * peak, -w);

    const auto level = (1.0 - peakShare) * magnitudes (w) + peakShare * peak;
    return larger (level, bothChannels (lowestLevel));
}

inline ChannelPair MarnivaultCompressorKernel::gainFor (ChannelPair x) noexcept
{
    const auto reductionDb = envelope.next (-curves.valueAt (detectLevelDb (x)));
    return fastDbToGain (-reductionDb);
}

void MarnivaultCompressorKernel::processSamples (Pairs output, Pairs input) noexcept
{
    const auto* in = input.row (0);
    auto* out = output.row (0);
    const auto length = static_cast<std::size_t> (output.length);
    std::size_t done = 0;

    if (gainHeld && heldGainShortcut && curves.hasLatestSettings())
        while (done < length && processAtHeldGain (out + done, in + done, std::min (length - done, heldGainSpan)))
            done += std::min (length - done, heldGainSpan);

    processFrameByFrame (out, in, done, length);
}

void MarnivaultCompressorKernel::processFrameByFrame (MyComplex<double>* out, const MyComplex<double>* in,
                                                      std::size_t start, std::size_t end) noexcept
{
    if (start == end)
        return;

    gainHeld = true;

    for (auto i = start; i < end; ++i)
    {
        const ChannelPair x { in[i].re, in[i].im };
        const auto gain = gainFor (x);
        gainHeld = gainHeld && sameBits (gain, heldGain);
        heldGain = gain;

        previousOutput = x - differenceBank.process ((1.0 - gain) * x);
        out[i] = { previousOutput[0], previousOutput[1] };
    }
}

/*  Each frame's output feeds the detector of the next, and the way from the detector to the gain is long, so frame by
    frame the loop above waits for it. But while the gain does not move, as when the signal is below the knee or
    silent, the output follows from the input alone. So this works out the outputs that the held gain would give to a
    span of frames, then lets the detector hear them; only if every gain it finds is the held one, bit for bit, are
    they the output, and otherwise everything goes back to where it was and the rest of the block goes frame by frame.
    Nothing waits for a gain now, so each step of the way from the detector to the gain takes the whole span in a loop
    of its own, and the processor overlaps the frames. A span that the gain leaves is worked out twice, so spans are
    kept short enough for that not to cost a block much, and long enough for the frames to overlap.
*/
bool MarnivaultCompressorKernel::processAtHeldGain (MyComplex<double>* out, const MyComplex<double>* in,
                                                    std::size_t length) noexcept
{
    const auto inputAt = [in] (std::size_t i) { return ChannelPair { in[i].re, in[i].im }; };
    auto difference = differenceBank;

    for (std::size_t i = 0; i < length; ++i)
        heldGainOutput[i] = inputAt (i) - difference.process ((1.0 - heldGain) * inputAt (i));

    const auto detectorBefore = detectorBank;
    const auto curvesBefore = curves.getPosition();
    const auto envelopeBefore = envelope.getPosition();
    const auto peakBefore = peak, outputBefore = previousOutput;
    const auto offsetBefore = denormalOffset;
    auto& steps = reductionSteps;

    for (std::size_t i = 0; i < length; ++i)
    {
        steps[i] = detectLevel (inputAt (i));
        previousOutput = heldGainOutput[i];
    }

    for (std::size_t i = 0; i < length; ++i)
        steps[i] = -curves.valueAt (toDb (steps[i]));

    for (std::size_t i = 0; i < length; ++i)
        steps[i] = envelope.warp (steps[i]);

    for (std::size_t i = 0; i < length; ++i)
        steps[i] = envelope.follow (steps[i]);

    bool held = true;

    for (std::size_t i = 0; i < length; ++i)
        held = sameBits (fastDbToGain (-envelope.unwarp (steps[i])), heldGain) && held;

    if (!held)
    {
        detectorBank = detectorBefore;
        curves.setPosition (curvesBefore);
        envelope.setPosition (envelopeBefore);
        peak = peakBefore;
        previousOutput = outputBefore;
        denormalOffset = offsetBefore;
        return false;
    }

    differenceBank = difference;

    for (std::size_t i = 0; i < length; ++i)
        out[i] = { heldGainOutput[i][0], heldGainOutput[i][1] };

    return true;
}
} // namespace dsp1d
