/*
 * Turns whole-order Butterworth and shelf designs into the analog cascades of the band shapes. For
 * a fractional order, the sections shared by its two whole neighbours are blended, and one last
 * section is then blended or placed to suit. Low shelves also serve as raw material: mirrored they
 * become high shelves, through the band-pass transform bells, and in a row the tilt. Shapes with a
 * frequency argument are laid out first and scaled to their place afterwards.
 */
#include "eq/design/Prototypes.h"

#include "eq/design/DesignMaths.h"
#include "eq/design/EQShape.h"
#include "eq/design/SlopeBlends.h"
#include "eq/design/Transforms.h"
#include "platform/math/Trigonometry.h"

namespace dsp1d::FilterDesign
{
namespace
{
constexpr double maxOrder = 2.0 * SectionCascade::capacity;
constexpr double maxShelfSlope = 16.0;
constexpr double twoOctaves = 4.0;

/** Blends the second-order sections that two neighbouring orders have in common: all but the higher one's last. */
SectionCascade blendSharedSections (const SectionCascade& lower, const SectionCascade& higher, double x)
{
    SectionCascade blended;

    // Orders 3 and 4 have two sections each and share one; orders 4 and 5 share two. `lower` must
    // hold at least `higher.count() - 1` sections.
    for (int k = 0; k < higher.count() - 1; ++k)
        blended.append (blendSectionCoefficients (lower.section (k), higher.section (k), x));

    return blended;
}

SectionCascade gentleLowPass (double slope, int shelfCount)
{
    // A first-order roll-off loses 12 dB in two octaves. At slope 0.5 each shelf returns 6 dB of
    // that, which leaves 3 dB/oct.
    const double restoredDb = 12.0 * (1.0 - slope);
    auto cascade = butterworthLowPass (1, 1.0);

    for (int i = 0; i < shelfCount; ++i)
        cascade.appendAll (highShelf (1.0, 2.0 * std::pow (twoOctaves, i), 1.0, restoredDb));

    return cascade;
}

/** How far two bells of peak gain `peak` can move apart, as a frequency ratio to their centre, before a dip forms. */
double flatTopSpread (double peak, double q) noexcept
{
    const double c = q * q, shared = 2.0 * (peak * peak + 1.0) * c, divisor = peak * c * c;
    const double h = (8.0 * divisor - shared) / divisor;
    const double i = (peak + 12.0 * divisor - shared) / (3.0 * divisor);

    // Each root of v³ - 3·i·v + 2·h is a candidate for spread² + 1/spread².
    double spread = 1.0;
    const auto consider = [&spread] (double v)
    {
        // v is 2 at spread 1 and larger for any other, so smaller roots yield no real spread. For
        // v = 2.5 the inner root is 0.75 and the spread √2, as 2 + 1/2 = 2.5.
        if (v > 2.0)
            spread = std::sqrt (v / 2.0 + std::sqrt (v * v / 4.0 - 1.0));
    };

    if (const double discriminant = h * h - i * i * i; discriminant < 0.0)
    {
        // Viète's trigonometric solution.
        const double angle = std::acos (std::clamp (h * std::pow (i, -1.5), -1.0, 1.0));

        for (const double turn : { 0.0, twoPi, -twoPi })
            consider (-2.0 * std::sqrt (i) * platform::cosine ((angle + turn) / 3.0));
    }
    else
    {
        // Cardano's formula.
        const double u = -std::copysign (std::cbrt (std::sqrt (discriminant) + std::abs (h)), h);
        // `u` takes the sign opposite to `h`, so that its two terms add up instead of cancelling.
        // It is 0 if `h` and `i` both are, and i / u would then be 0 / 0.
        consider (u == 0.0 ? 0.0 : u + i / u);
    }

    return spread;
}
} // namespace

SectionCascade lowPassPrototype (double slope, double q, int shelfCount)
{
    slope = std::clamp (slope, 0.0, maxOrder);
    const int order = int (slope);
    const double x = slope - order;

    // Slope 32 leaves here, so order 33, whose 17 sections would exceed the capacity, is never
    // requested.
    if (x == 0.0)
        return butterworthLowPass (order, q);

    if (order == 0)
        return gentleLowPass (slope, shelfCount);

    const auto lower = butterworthLowPass (order, q), higher = butterworthLowPass (order + 1, q);
    auto cascade = blendSharedSections (lower, higher, x);
    // From an odd order to the next the section count stays the same, so the two last sections can
    // blend. From an even order it grows by one, and the extra section has no partner.
    cascade.append (order % 2 != 0 ? blendLowPassLastSection (lower.lastSection(), higher.lastSection(), x)
                                   : placeLowPassExtraSection (higher.lastSection(), x));
    return cascade;
}

SectionCascade shelfPrototype (double order, double q, double gainDb)
{
    order = std::clamp (order, 1.0, maxOrder);
    const int whole = int (order);
    const double x = order - whole;
    const auto lower = shelfSections (whole, q, gainDb);

    if (x == 0.0)
        return lower;

    const auto higher = shelfSections (whole + 1, q, gainDb);
    auto cascade = blendSharedSections (lower, higher, x);
    // The placement reads `cascade` before the append, while it holds just the shared sections.
    cascade.append (whole % 2 != 0 ? blendShelfLastSection (lower.lastSection(), higher.lastSection(), x)
                                   : placeShelfExtraSection (gainOfDb (gainDb), higher, lower, order, cascade));
    return cascade;
}

SectionCascade lowShelf (double slope, double frequency, double q, double gainDb)
{
    slope = std::clamp (slope, 1.0, maxShelfSlope);
    return scaledInFrequency (shelfPrototype (slope, q, gainDb), frequency / shelfMidpoint (gainOfDb (gainDb), slope));
}

SectionCascade highShelf (double slope, double frequency, double q, double gainDb)
{
    // The mirror maps f to 1/f and leaves 1 Hz in place, so the shelf must be moved after it, not
    // before.
    return scaledInFrequency (lowPassToHighPass (lowShelf (slope, 1.0, q, gainDb)), frequency);
}

SectionCascade bellPrototype (double slope, double frequency, double q, double gainDb)
{
    // The band-pass transform doubles the order, hence the halved slope. `lowShelf` raises
    // anything under 1, so bell slopes below 2 act as 2.
    const auto shelf = lowShelf (std::min (slope, maxShelfSlope) / 2.0, 1.0, 1.0, gainDb);
    return scaledInFrequency (lowPassToBandPass (shelf, q), frequency);
}

SectionCascade flatTopPrototype (double frequency, double q, double gainDb, double amount)
{
    amount = std::clamp (amount, 0.0, 1.0);
    q *= 1.0 + 0.3 * amount;

    // Each half bell peaks at c². For 12 dB, c is 3 dB, each bell 6 dB, and both together 12 dB
    // where their peaks coincide.
    const double c = gainOfDb (gainDb / 4.0);
    const double spread = 1.0 + (flatTopSpread (c * c, q) - 1.0) * amount;
    const SectionCascade halfBell { { { 1.0, c / q, 1.0 }, { 1.0, 1.0 / (c * q), 1.0 } } };

    auto cascade = scaledInFrequency (halfBell, frequency * spread);
    cascade.appendAll (scaledInFrequency (halfBell, frequency / spread));
    return cascade;
}

SectionCascade swordPrototype (double frequency, double q, double gainDb)
{
    constexpr double gainShare = 0.53, bladeOrder = 5.085, footFlatness = 0.77;
    const double bandQ = EQShape::swordBandQ (q), partDb = gainShare * gainDb;

    auto cascade = bellPrototype (2.0 * bladeOrder, frequency, bandQ, partDb);
    cascade.appendAll (flatTopPrototype (frequency, bandQ, partDb, footFlatness));
    return cascade;
}

SectionCascade flatTiltPrototype (double gainDb)
{
    constexpr double pivotHz = 500.0;
    constexpr int stepsPerSide = 4;
    const double stepDb = gainDb / 3.0;
    SectionCascade cascade;

    for (int i = 1; i <= stepsPerSide; ++i)
        cascade.appendAll (lowShelf (1.0, pivotHz / std::pow (twoOctaves, i), 1.0, -stepDb));

    // At the pivot this shelf has half its cut, -stepDb / 2, which the added gain brings back to 0
    // dB.
    auto centre = lowShelf (1.0, pivotHz, 1.0, -stepDb);
    centre.applyGain (gainOfDb (stepDb / 2.0));
    cascade.appendAll (centre);

    for (int i = 1; i <= stepsPerSide; ++i)
        cascade.appendAll (highShelf (1.0, pivotHz * std::pow (twoOctaves, i), 1.0, stepDb));

    return cascade;
}

SectionCascade allPassPrototype (double slope, double frequency, double q, bool keepLowPolarity)
{
    auto cascade = butterworthLowPass (int (slope), q);

    for (auto& [zeros, poles] : cascade)
    {
        zeros = poles;
        // First order gives (a - s) / (s + a), which is +1 at DC and -1 far up, or the negative of
        // that. In second order the middle sign flips, so both ends stay at +1.
        zeros[poles.count() == 2 && keepLowPolarity ? 0 : 1] *= -1.0;
    }

    return scaledInFrequency (cascade, frequency);
}
} // namespace dsp1d::FilterDesign
