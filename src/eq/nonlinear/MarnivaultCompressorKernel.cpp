#include "eq/nonlinear/MarnivaultCompressorKernel.h"

#include "dsp/math/FastMath.h"
#include "eq/nonlinear/ShockleyRectifier.h"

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
    const auto fromInput = (1.0 - feedbackShare) * x + denormalOffset + detectorBias;
    denormalOffset = -denormalOffset;
    const auto w = detectorBank.process (fromInput + (feedbackShare * std::numbers::sqrt2) * previousOutput);

    // The peak follows every other half-wave, starting with the one at rest: so always the negative ones.
    peak = larger (peakDecay * peak, -w);

    const auto level = (1.0 - peakShare) * magnitudes (w) + peakShare * peak;
    return fastDb (larger (level, bothChannels (lowestLevel))) + detectorOffsetDb;
}

void MarnivaultCompressorKernel::processSamples (AudioBufferView<MyComplex<double>> output,
                                                 AudioBufferView<MyComplex<double>> input) noexcept
{
    const auto* in = input.row (0);
    auto* out = output.row (0);

    for (int i = 0; i < output.length; ++i)
    {
        const ChannelPair x { in[i].re, in[i].im };
        const auto reductionDb = envelope.next (-curves.valueAt (detectLevelDb (x)));
        const auto removed = (1.0 - fastDbToGain (-reductionDb)) * x;

        previousOutput = x - differenceBank.process (removed);
        out[i] = { previousOutput[0], previousOutput[1] };
    }
}
} // namespace dsp1d
