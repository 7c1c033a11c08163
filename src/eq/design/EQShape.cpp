/*
 * Answers questions about a band shape from one table indexed by its id: which controls it has,
 * its least slope and the region it acts on. `shapeOf` is the gate to that table, and sends
 * reserved ids to the bell and other unnamed ids to a placeholder, so no id indexes out of range.
 * On top of it sit the slope control's law and text, and the Q conversions, which go from a
 * shape's own Q to a plain band-pass Q and back.
 */
#include "eq/design/EQShape.h"

#include "eq/design/DesignMaths.h"

#include <juce_core/juce_core.h>

#include <array>

namespace dsp1d::EQShape
{
using namespace FilterDesign;
using enum EQFilterType;

namespace
{
// Bits that combine in `Shape::controls`: a bell has order | width | gain = 13. `order` and
// `percent` are two readings of the same slope control, and no shape sets both.
enum Control : unsigned
{
    fixed = 0,
    order = 1,
    percent = 2,
    width = 4,
    gain = 8
};

struct Shape
{
    const char* name;
    unsigned controls;
    double minSlope;
    // The region where the shape changes the signal, not its own type: a high-pass acts on the
    // lows, so its region is `lowPass`.
    EQFilterType region;
};

// Indexed by id.
constexpr std::array<Shape, numNamedFilterTypes> shapes { {
    { "Low Pass", order | width, 0, highPass },
    { "High Pass", order | width, 0, lowPass },
    { "Band Pass", order | width, 0, bandPass },
    { "Bell", order | width | gain, 2, bandPass },
    { "Low Shelf", order | width | gain, 1, lowPass },
    { "High Shelf", order | width | gain, 1, highPass },
    { "Notch", order | width, 2, bandPass },
    { "Tilt Shelf", order | width | gain, 1, flatGain },
    { "Flat Tilt", gain, 2, flatGain },
    { "Flat Top", percent | width | gain, 0, bandPass },
    { "Sword", width | gain, 2, bandPass },
    { "E HP", fixed, 2, lowPass },
    { "E LS", gain, 2, lowPass },
    { "E Low Bell", gain, 2, bandPass },
    { "E LMF", width | gain, 2, bandPass },
    { "E HMF", width | gain, 2, bandPass },
    { "E High Bell", gain, 2, bandPass },
    { "E HS", gain, 2, highPass },
    { "E LP", fixed, 2, highPass },
    { "G HP", fixed, 2, lowPass },
    { "G LS", gain, 2, lowPass },
    { "G LMF", width | gain, 2, bandPass },
    { "G HMF", width | gain, 2, bandPass },
    { "G HS", gain, 2, highPass },
    { "G LP", fixed, 2, highPass },
    { "BritN HP", fixed, 2, lowPass },
    { "BritN LS", gain, 2, lowPass },
    { "BritN Bell", width | gain, 2, bandPass },
    { "BritN HS", gain, 2, highPass },
    { "250 LS", width | gain, 2, lowPass },
    { "250 Bell", width | gain, 2, bandPass },
    { "250 HS", width | gain, 2, highPass },
    { "VT HP", fixed, 2, lowPass },
    { "VT LP", fixed, 2, highPass },
    { "VT LS", percent | gain, 0, lowPass },
    { "VT Boost", width | gain, 2, bandPass },
    { "VT Atten", gain, 2, highPass },
    { "VT LMF", width | gain, 2, bandPass },
    { "VT HMF", width | gain, 2, bandPass },
    { "Tone Low", gain, 2, lowPass },
    { "Tone High", gain, 2, highPass },
    { "Wall LP", fixed, 2, highPass },
    { "Wall HP", fixed, 2, lowPass },
    { "Allpass L", order | width, 1, lowPass },
    { "Allpass H", order | width, 1, highPass },
    { "Blue Low", width | gain, 2, bandPass },
    { "Blue High", gain, 2, highPass },
} };

// Stands in for ids that are neither named nor reserved, such as `flatGain`. Reserved ids borrow
// only its name.
constexpr Shape unknownShape { "Reserved", fixed, 2, bandPass };

constexpr double dbPerOctavePerOrder = 6.0;
constexpr double standardSlope = 2.0, steepSlope = 8.0, maxSlope = 16.0;

bool isNamed (EQFilterType type) noexcept
{
    return type >= lowPass && type < firstReserved;
}
bool isReserved (EQFilterType type) noexcept
{
    return type >= firstReserved && type <= lastReserved;
}
bool isBlue (EQFilterType type) noexcept
{
    return type == blueLow || type == blueHigh;
}

const Shape& shapeOf (EQFilterType type) noexcept
{
    if (isReserved (type))
        return shapes[std::size_t (bell)];

    return isNamed (type) ? shapes[std::size_t (type)] : unknownShape;
}

bool has (EQFilterType type, Control control) noexcept
{
    return (shapeOf (type).controls & control) != 0;
}

using Breakpoints = std::array<double, 4>;
constexpr Breakpoints slopePositions { 0.0, 0.5, 0.75, 1.0 };

// The slopes at the four positions must strictly increase, as `mapPiecewise` divides by their
// differences. A shape that starts at 0 gives {0, 2, 8, 16}, a bell {2, 4, 8, 16}. A least slope
// of 4 or more would break this.
Breakpoints slopesAtPositions (EQFilterType type) noexcept
{
    const double least = minSlope (type);
    return { least, least == 0.0 ? standardSlope : 2.0 * standardSlope, steepSlope, maxSlope };
}

double mapPiecewise (double x, const Breakpoints& from, const Breakpoints& to) noexcept
{
    // The clamp keeps x inside the three segments. A bell's slope of 6 lies between 4 and 8, so it
    // maps to 0.5 + 2/4·0.25 = 0.625, and swapping the two tables leads back to 6.
    x = std::clamp (x, from.front(), from.back());
    const std::size_t i = x <= from[1] ? 0 : (x <= from[2] ? 1 : 2);
    return to[i] + (x - from[i]) / (from[i + 1] - from[i]) * (to[i + 1] - to[i]);
}

double limitQ (double q) noexcept
{
    return std::clamp (q, minQ, maxQ);
}

/** The Q of the band-pass that is as wide as the shape. */
double regionQ (EQFilterType type, double q) noexcept
{
    constexpr double bellNarrowing = 3.0;

    switch (isReserved (type) ? bell : type)
    {
        case bandPass:
        case notch: return q;
        case bell:
        case flatTop: return std::min (q + bellNarrowing, maxQ);
        case blueLow: return 1.0 + bellNarrowing;
        case sword: return swordBandQ (q);
        case eLowBell:
        case eHighBell: return 0.285;
        case vtBoost: return 0.804;
        case vtLmf: return 0.668;
        case vtHmf: return 1.289;
        case bell250: return limitQ (rationalAt (q, { 0.0002516, 0.012, 1.305, 1.174 }, { 1, 2.765 }));
        case britnBell: return limitQ (rationalAt (q, { -0.0002212, 0.02118, 0.6526, 0.09915 }, { 1, 0.3137 }));
        case eLmf:
        case eHmf: return limitQ (rationalAt (q, { 10.4, 452.6, 8932, 3237 }, { 1, 20030, 13330 }));
        // Of the named shapes with a band-pass region, only `gLmf` and `gHmf` have no case of
        // their own and end here. A q of 1 gives about 0.334.
        default: return limitQ (rationalAt (q, { 0.003507, -0.09758, 2.978, 11.46 }, { 1, 41.89 }));
    }
}

/** The way back: the setting of the shape's own Q control that gives the width of a plain Q. */
double controlQ (EQFilterType type, double q) noexcept
{
    // The fits are not limited here and can leave the Q range, even below zero: `britnBell` gives
    // about -15.3 for a q of 0.1. The caller has to clamp.
    switch (type)
    {
        case bell250: return rationalAt (q, { 15.93, -10.49, 1.872 }, { 1, -3.415, 4.002 });
        case britnBell: return rationalAt (q, { 1217000, -1553000, 667200, -94920 }, { 1, 8466, 1936 });
        case eLmf:
        case eHmf: return rationalAt (q, { 7.944, 20.21, -8.837, 0.7801 }, { 1, -0.5942, 0.674 });
        case gLmf:
        case gHmf: return rationalAt (q, { -1.622, 71.06, -38.56, 5.184 }, { 1, 0.6857, 0.1242 });
        // Inverts `swordBandQ`, which equals √(maxQ·q) within the Q range. The lower clamp to 1
        // makes the least result 1/40, which is `minQ`.
        case sword: return squared (std::clamp (q, 1.0, maxQ)) / maxQ;
        default: return q;
    }
}

/** Some shelves act well away from the frequency on their control. */
double regionFrequency (EQFilterType type, double frequency) noexcept
{
    // Scales by the ratio to / from, then limits the result to 10 to 30000. With `ls250`, 55
    // becomes 300 and 110 becomes 600.
    const auto moved = [frequency] (double from, double to)
    { return std::clamp (frequency / from * to, 10.0, 30000.0); };

    switch (type)
    {
        case ls250: return moved (55.0, 300.0);
        case vtLs: return moved (100.0, 265.0);
        case hs250: return moved (20000.0, 2000.0);
        default: return frequency;
    }
}

bool isCircuitBell (EQFilterType type) noexcept
{
    return isNamed (type) && type >= eHp && shapeOf (type).region == bandPass;
}
} // namespace

const char* typeName (EQFilterType type) noexcept
{
    return isNamed (type) ? shapeOf (type).name : unknownShape.name;
}

bool hasSlope (EQFilterType type) noexcept
{
    return has (type, order);
}
bool slopeIsPercent (EQFilterType type) noexcept
{
    return has (type, percent);
}
bool hasQ (EQFilterType type) noexcept
{
    return has (type, width);
}
bool hasGain (EQFilterType type) noexcept
{
    return has (type, gain);
}

bool inAnalogMakeup (EQFilterType type) noexcept
{
    // The second half lets in `flatGain`, which has no gain flag in the table because it falls to
    // the placeholder.
    return hasGain (type) || !(isNamed (type) || isReserved (type));
}
bool inMixMakeup (EQFilterType type) noexcept
{
    return hasGain (type) && !isBlue (type);
}

double minSlope (EQFilterType type) noexcept
{
    return shapeOf (type).minSlope;
}
double defaultSlope (EQFilterType type) noexcept
{
    return slopeIsPercent (type) ? 0.0 : standardSlope;
}

double slopeToNormalised (EQFilterType type, double slope) noexcept
{
    // A percent slope already runs from 0 to 1 and passes through without a clamp.
    return slopeIsPercent (type) ? slope : mapPiecewise (slope, slopesAtPositions (type), slopePositions);
}

double normalisedToSlope (EQFilterType type, double position) noexcept
{
    return slopeIsPercent (type) ? position : mapPiecewise (position, slopePositions, slopesAtPositions (type));
}

SlopeText slopeText (EQFilterType type, double slope)
{
    const bool inPercent = slopeIsPercent (type);
    return { juce::String (slope * (inPercent ? 100.0 : dbPerOctavePerOrder), 1).toStdString(),
             inPercent ? "%" : "dB/oct" };
}

double slopeFromText (EQFilterType type, std::string_view text)
{
    const double number = juce::String::fromUTF8 (text.data(), int (text.size())).getDoubleValue();

    // `std::clamp` would hand NaN straight back, so it is caught first. Text without a number
    // reads as 0 and ends at the lower limit.
    if (std::isnan (number))
        return minSlope (type);

    if (slopeIsPercent (type))
        return std::clamp (number / 100.0, 0.0, 1.0);

    // "24" gives 4. Without a slope control both limits are 2, so the text has no effect.
    return std::clamp (number / dbPerOctavePerOrder, minSlope (type), hasSlope (type) ? maxSlope : standardSlope);
}

double convertQ (EQFilterType newType, EQFilterType oldType, double q) noexcept
{
    constexpr double neutralQ = 1.0;

    if (isBlue (oldType) || isBlue (newType))
        return neutralQ;

    // The sword's Q is unfolded before its type is replaced by `bell`, since later steps take q as
    // a plain width. Sword to sword therefore makes a round trip: 1 becomes about 6.32, and
    // `controlQ` brings it back to 1.
    if (oldType == sword)
        q = swordBandQ (q);

    if (oldType == sword || oldType == flatTop)
        oldType = bell;

    if (oldType == newType || (oldType <= flatTop && newType <= flatTop))
        return q;

    // Only bell-like shapes have a width worth carrying over. A circuit bell without a Q control
    // still counts, as `regionQ` knows its fixed width: `vtBoost` to `bell` gives 0.804.
    if (!hasQ (newType) || !(oldType == bell || isCircuitBell (oldType)))
        return neutralQ;

    return limitQ (controlQ (newType, oldType == bell ? q : regionQ (oldType, q)));
}

RegionFilter regionFilterFor (EQFilterType type, double frequency, double q) noexcept
{
    const auto region = shapeOf (type).region;

    if (region == bandPass)
        return { region, frequency, regionQ (type, q) };

    // Without a band-pass region q plays no part. The whole range gets the widest Q there is, and
    // the low-pass and high-pass regions get a Q of 1.
    return { region, regionFrequency (type, frequency), region == flatGain ? minQ : 1.0 };
}

double swordBandQ (double q) noexcept
{
    // The control position from 0 to 1 becomes the exponent, so `minQ` gives 1, a q of 1 gives √40
    // ≈ 6.32, and `maxQ` gives 40.
    return std::pow (maxQ, qControlPosition (q));
}
} // namespace dsp1d::EQShape
