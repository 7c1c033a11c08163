/*
 * Designs a band from its settings as an analog cascade in hertz and as the digital filter that
 * stands for it. `designAnalogBand` tidies the slope, picks the shape and normalises the result.
 * `designBand` calls it once, or a second time if the digital side needs another gain or corner,
 * and then either maps the cascade with the prewarped bilinear transform or matches its magnitude.
 * Both ways end in an optional cascade, which stays empty if no usable filter came out.
 */
#include "eq/design/BandDesign.h"

#include "eq/circuits/CircuitModel.h"
#include "eq/design/Bilinear.h"
#include "eq/design/DesignMaths.h"
#include "eq/design/Discretise.h"
#include "eq/design/EQShape.h"
#include "eq/design/Prototypes.h"
#include "eq/design/Transforms.h"

#include <algorithm>

namespace dsp1d
{
using namespace FilterDesign;

namespace
{
using Type = EQFilterType;

/**
    Slopes pass through single precision in hosts and presets; one that misses a whole order by rounding means that
    order.
*/
double tidySlope (Type type, double slope) noexcept
{
    constexpr double tolerance = 1e-4;

    // Catches every slope below the minimum too, not just near misses.
    if (slope - EQShape::minSlope (type) < tolerance)
        return EQShape::minSlope (type);

    // 1.99997 becomes 2, while 1.9 stays as it is. A percent shape keeps its value, since it has
    // no whole orders to snap to.
    const double whole = std::round (slope);
    return !EQShape::slopeIsPercent (type) && std::abs (slope - whole) < tolerance ? whole : slope;
}

SectionCascade tiltShelf (double slope, double frequency, double q, double gainDb)
{
    // For a gain of 6 dB this is a low shelf of -12 dB, raised by 6 dB in the next step: the lows
    // end at -6 dB and the highs at +6 dB.
    auto cascade = lowShelf (slope, frequency, q, -2.0 * gainDb);
    cascade.applyGain (gainOfDb (gainDb));
    return cascade;
}

SectionCascade flatTilt (double frequency, double gainDb)
{
    auto cascade = flatTiltPrototype (gainDb);
    // The prototype depends on the gain alone, so the frequency matters only as the point where
    // the level is set.
    cascade.setLevelAt (frequency);
    return cascade;
}

SectionCascade designShape (Type type, double slope, double f, double q, double gainDb)
{
    switch (type)
    {
        case Type::flatGain: return { { { gainOfDb (gainDb), 0.0, 0.0 }, { 1.0, 0.0, 0.0 } } };
        case Type::lowPass: return scaledInFrequency (lowPassPrototype (slope, q), f);
        case Type::highPass: return scaledInFrequency (lowPassToHighPass (lowPassPrototype (slope, q)), f);
        // The band transform doubles the order, so the prototype gets half the slope: a slope of 4
        // needs a second-order low-pass. The band's Q goes to the transform and not to the
        // prototype.
        case Type::bandPass: return scaledInFrequency (lowPassToBandPass (lowPassPrototype (slope / 2.0, 1.0), q), f);
        case Type::notch: return scaledInFrequency (lowPassToBandStop (lowPassPrototype (slope / 2.0, 1.0), q), f);
        case Type::bell: return bellPrototype (slope, f, q, gainDb);
        case Type::lowShelf: return lowShelf (slope, f, q, gainDb);
        case Type::highShelf: return highShelf (slope, f, q, gainDb);
        case Type::tiltShelf: return tiltShelf (slope, f, q, gainDb);
        case Type::flatTilt: return flatTilt (f, gainDb);
        case Type::flatTop: return flatTopPrototype (f, q, gainDb, slope);
        case Type::sword: return swordPrototype (f, q, gainDb);
        case Type::wallLp: return scaledInFrequency (wallLowPass(), f);
        case Type::wallHp: return scaledInFrequency (lowPassToHighPass (wallLowPass()), f);
        case Type::allpassLow: return allPassPrototype (slope, f, q, true);
        case Type::allpassHigh: return allPassPrototype (slope, f, q, false);
        case Type::eHp: return CircuitModel::eHp (f);
        case Type::eLs: return CircuitModel::eLs (f, gainDb);
        case Type::eLowBell: return CircuitModel::eLowBell (f, gainDb);
        case Type::eLmf: return CircuitModel::eLmf (f, gainDb, q);
        case Type::eHmf: return CircuitModel::eHmf (f, gainDb, q);
        case Type::eHighBell: return CircuitModel::eHighBell (f, gainDb);
        case Type::eHs: return CircuitModel::eHs (f, gainDb);
        case Type::eLp: return CircuitModel::eLp (f);
        case Type::gHp: return CircuitModel::gHp (f);
        case Type::gLs: return CircuitModel::gLs (f, gainDb);
        case Type::gLmf: return CircuitModel::gLmf (f, gainDb, q);
        case Type::gHmf: return CircuitModel::gHmf (f, gainDb, q);
        case Type::gHs: return CircuitModel::gHs (f, gainDb);
        case Type::gLp: return CircuitModel::gLp (f);
        case Type::britnHp: return CircuitModel::britnHp (f);
        case Type::britnLs: return CircuitModel::britnLs (f, gainDb);
        case Type::britnBell: return CircuitModel::britnBell (f, gainDb, q);
        case Type::britnHs: return CircuitModel::britnHs (f, gainDb);
        case Type::ls250: return CircuitModel::ls250 (f, gainDb, q);
        case Type::bell250: return CircuitModel::bell250 (f, gainDb, q);
        case Type::hs250: return CircuitModel::hs250 (f, gainDb, q);
        case Type::vtHp: return CircuitModel::vtHp (f);
        case Type::vtLp: return CircuitModel::vtLp (f);
        // Here the slope parameter carries the attenuation knob's setting.
        case Type::vtLs: return CircuitModel::vtLs (f, gainDb, slope);
        case Type::vtBoost: return CircuitModel::vtBoost (f, gainDb, q);
        case Type::vtAtten: return CircuitModel::vtAtten (f, gainDb);
        case Type::vtLmf: return CircuitModel::vtLmf (f, gainDb, q);
        case Type::vtHmf: return CircuitModel::vtHmf (f, gainDb, q);
        case Type::toneLow: return CircuitModel::toneLow (f, gainDb);
        case Type::toneHigh: return CircuitModel::toneHigh (f, gainDb);
        case Type::blueLow: return CircuitModel::blueLow (f, gainDb, q);
        case Type::blueHigh: return CircuitModel::blueHigh (f, gainDb);
        default: return bellPrototype (2.0, f, q, gainDb);
    }
}

/** Matching magnitudes section by section would break a wall's ripple and an all-pass's phase. */
bool usesBilinearTransform (Type type) noexcept
{
    // Relies on the order of the enumerators: a type inserted between these two gets the bilinear
    // transform as well.
    return type >= Type::wallLp && type <= Type::allpassHigh;
}

double highestPrewarpFrequency (double sampleRate) noexcept
{
    // Stays below half the sample rate: 21050 Hz at 44.1 kHz, about 22912 Hz at 48 kHz. From
    // roughly 63 kHz up, the limit of 30 kHz takes over.
    return std::min (0.5 * sampleRate * 21050.0 / 22050.0, 30000.0);
}

std::optional<SectionCascade> matchMagnitude (const SectionCascade& analog, Type type, double frequency,
                                              double sampleRate)
{
    MatchOptions options;

    if (type == Type::britnBell)
    {
        // The analog cascade is already designed, so this changes only the unit of frequency in
        // which the matching works.
        frequency = CircuitModel::britnBellFrequency (frequency);
        options = { .nyquistFactor = 0.9, .probe = 1.0 };
    }

    // The matching sees the band's frequency as 1: for 1 kHz at a sample rate of 48 kHz, the
    // relative rate is 48.
    return discretise (scaledInFrequency (analog, 1.0 / frequency), sampleRate / frequency, options);
}
} // namespace

SectionCascade FilterDesign::designAnalogBand (EQFilterType type, double slope, double frequency, double q,
                                               double gainDb)
{
    auto cascade = designShape (type, tidySlope (type, slope), frequency, q, gainDb);
    cascade.normalise();
    return cascade;
}

void designBand (SectionCascade& digital, SectionCascade& analog, EQFilterType type, double slope, double frequency,
                 double q, double gainDb, double digitalGainDb, double sampleRate, double scale, bool* unstable)
{
    const auto designAt = [&] (double f, double db) { return designAnalogBand (type, slope, f, q, db); };
    std::optional<SectionCascade> result;
    analog = designAt (frequency, gainDb);

    if (usesBilinearTransform (type))
    {
        const double corner = std::min (frequency, highestPrewarpFrequency (sampleRate));
        // Above the limit the band is designed anew at the corner, so that the cascade and the
        // prewarping agree; `analog` keeps the requested frequency.
        auto mapped = bilinearPrewarped (corner == frequency ? analog : designAt (corner, gainDb), corner, sampleRate);

        // A single unstable section rejects the whole cascade.
        if (std::ranges::all_of (mapped, isStable))
            result = mapped;
    }
    else
    {
        // The target has to be taken before `analog` is scaled; a copy made later would carry
        // `scale` twice.
        auto target = digitalGainDb == gainDb ? analog : designAt (frequency, digitalGainDb);
        analog.applyGain (scale);
        target.applyGain (scale);
        result = matchMagnitude (target, type, frequency, sampleRate);
    }

    digital = result.value_or (SectionCascade {});

    // Written on success as well, so the caller need not clear the flag first.
    if (unstable != nullptr)
        *unstable = !result.has_value();
}
} // namespace dsp1d
