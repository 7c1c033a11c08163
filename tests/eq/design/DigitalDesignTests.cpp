/*
 * Holds the digital designs to their analog curves, to stability and to exact values at chosen
 * frequencies. Random sweeps and grids of extreme settings go through `Band::digital`, while the
 * `Discretise` tests feed single sections to the stages beneath it. Section polynomials list the
 * highest power first, and their frequencies share the unit of the rate, so 44.1 goes with a
 * corner near 1. The last test passes its coefficients to a Python script for comparison.
 */
#include "DesignHelpers.h"
#include "eq/design/Bilinear.h"
#include "eq/design/Discretise.h"
#include "eq/design/SectionAnalysis.h"
#include "support/AllocationGuard.h"
#include "support/Scripts.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <random>

namespace dsp1d
{
namespace
{
using enum EQFilterType;
using namespace FilterDesign;
using test::Band;

constexpr double sampleRates[] { 44100, 48000, 96000, 192000 };

/** Seeded settings. One in eight lies at an end of its range. */
class RandomSettings
{
public:
    double linear (double low, double high)
    {
        // Stretches the draw to run from -1/14 to 15/14 and clamps it, so a sixteenth of the draws
        // lands on each end. A draw of 0.05 becomes -0.014 and gives exactly `low`.
        return std::lerp (low, high, std::clamp (unit (engine) * 8.0 / 7.0 - 1.0 / 14.0, 0.0, 1.0));
    }
    // Interpolates the exponent, so equal ratios are equally likely and the ends keep their extra
    // share.
    double logarithmic (double low, double high) { return low * std::pow (high / low, linear (0, 1)); }

private:
    // The fixed seed gives each new object the same sequence. Adding, removing or reordering a
    // draw in a test changes the settings that follow it.
    std::mt19937 engine { 5 };
    std::uniform_real_distribution<double> unit;
};

/** From 20 Hz to 10 kHz, with both curves floored at -40 dB. */
double deviationFromAnalogDb (const Band& band, double sampleRate)
{
    const auto analog = band.analog(), digital = band.digital (sampleRate);
    test::Signal wanted, got;

    for (const double f : test::logSpaced (20, 10000, 80))
    {
        wanted.push_back (test::toDb (std::max (analog.magnitudeAt (f), 0.01)));
        got.push_back (test::toDb (std::max (std::abs (digital.responseAtNormalised (f / sampleRate)), 0.01)));
    }

    return test::maxDifference (wanted, got);
}

TEST (DigitalDesign, BellHoldsDcCentreAndNyquist)
{
    RandomSettings random;

    for (int i = 0; i < 2000; ++i)
    {
        // Halving `i` first keeps the rate independent of the gain's sign, which follows i % 2.
        // With i % 4 alone, boosts would meet just two of the rates.
        const double rate = sampleRates[i / 2 % 4];
        // The draws sit in a braced list, which is evaluated from left to right, so their order is
        // fixed. Function arguments would not promise that.
        const Band band { bell, random.logarithmic (20, 16000), random.linear (0.5, 30) * (i % 2 == 0 ? 1 : -1),
                          random.logarithmic (0.3, 40) };
        ASSERT_NEAR (band.digitalDb (0, rate), 0.0, 1e-6) << band;
        ASSERT_NEAR (band.digitalDb (band.frequency, rate), band.gainDb, 1e-6) << band;
        ASSERT_NEAR (band.digitalDb (rate / 2, rate), band.analogDb (rate / 2), 1e-6) << band;
    }
}

TEST (DigitalDesign, FollowsTheAnalogCurve)
{
    RandomSettings random;

    for (int id = 0; id < numNamedFilterTypes; ++id)
    {
        // A bilinear wall is steeper than the analog one.
        if (EQFilterType (id) == wallLp || EQFilterType (id) == wallHp)
            continue;

        // The vintage shapes go right to their end stops.
        const double maxDb = EQFilterType (id) >= eHp ? 20.0 : 15.0;

        for (int i = 0; i < 200; ++i)
        {
            // The slope changes after every four rates, so sixteen runs pair the slopes 2, 4, 6
            // and 8 with all four rates: i = 5 gives slope 4 at 48 kHz.
            const double slope =
                EQShape::slopeIsPercent (EQFilterType (id)) ? random.linear (0, 1) : 2.0 * (1 + i / 4 % 4);
            const Band band { EQFilterType (id), random.logarithmic (30, 3000), random.linear (-maxDb, maxDb),
                              random.logarithmic (0.5, 4), slope };
            EXPECT_LT (deviationFromAnalogDb (band, sampleRates[i % 4]), 0.5)
                << band << ", rate " << sampleRates[i % 4];
        }
    }
}

TEST (DigitalDesign, EverySettingGivesAStableFilterWithoutAllocating)
{
    RandomSettings random;

    // The bound is inclusive, which adds the first id past the named shapes.
    for (int id = 0; id <= numNamedFilterTypes; ++id)
    {
        for (int i = 0; i < 1000; ++i)
        {
            const auto type = EQFilterType (id);
            const double slope = EQShape::normalisedToSlope (type, random.linear (0, 1));
            // Every fifth run has a gain close to 0 dB, where numerator and denominator nearly
            // coincide. The cycles of 5, 3 and 4 for gain, slope and rate share no factor, so all
            // their combinations occur.
            const double gainDb = i % 5 == 0 ? random.linear (-0.1, 0.1) : random.linear (-60, 60);
            const Band band { type, random.logarithmic (10, 30000), gainDb, random.logarithmic (0.025, 40),
                              i % 3 == 0 ? std::round (slope) : slope };

            // Starts as true, so the check below passes only if the design itself reports false.
            bool unstable = true;
            // The guard is created right before the design, and its count is read right after it,
            // because building the messages further down may allocate.
            test::AllocationGuard guard;
            const auto digital = band.digital (sampleRates[i % 4], &unstable);
            ASSERT_EQ (guard.count(), 0);
            EXPECT_FALSE (unstable) << band << ", rate " << sampleRates[i % 4];
            EXPECT_TRUE (std::ranges::all_of (digital, isStable)) << band;
        }
    }
}

// The centre gain is the sensitive figure here: it is the product of all the sections, so one
// section that collapses to a flat level would take its whole share of the gain away.
TEST (DigitalDesign, AFalseExtremumDoesNotCostTheWholeBand)
{
    // The inner sections of this bell are flat at DC to within rounding.
    RandomSettings random;

    for (int i = 0; i < 2000; ++i)
    {
        const Band band { bell, 10, random.linear (30, 60), random.logarithmic (0.025, 0.03), 12 };
        ASSERT_NEAR (band.digitalDb (10, 48000), band.gainDb, 0.01) << band;
    }
}

TEST (DigitalDesign, ANarrowSteepNotchNearNyquistKeepsItsNullAndItsShoulders)
{
    // Half of its sections have a peak below their null, and a design that holds only that peak leaves them no null.
    for (const double slope : { 4.0, 7.34, 13.0, 16.0 })
    {
        for (const double centre : { 15000.0, 18000.0 })
        {
            const Band band { notch, centre, 0, 20, slope };

            // The highest frequency reached is 19800 Hz, still below the Nyquist of 22050 Hz. Both
            // curves stop at -40 dB, so the check weighs the shoulders and the presence of a null,
            // not its exact depth.
            for (const double f : test::logSpaced (0.9 * centre, 1.1 * centre, 101))
                ASSERT_NEAR (std::max (band.digitalDb (f, 44100), -40.0), std::max (band.analogDb (f), -40.0), 2.0)
                    << band << " at " << f;
        }
    }
}

// At 96 kHz the 30 kHz corner is below Nyquist and stays in place. At 44.1 kHz it moves to 21050
// Hz, which is 1000 Hz below Nyquist, and must show there the response that the analog filter has
// at 30 kHz. The complex values are compared, so the phase counts too.
TEST (DigitalDesign, WallsAndAllPassesAreExactAtACornerKeptBelowNyquist)
{
    for (const auto type : { wallLp, wallHp, allpassLow, allpassHigh })
    {
        const Band band { type, 30000, 0, 2, 3 };
        const auto atCorner = band.analog().responseAt (30000);
        EXPECT_LT (std::abs (band.digital (96000).responseAtNormalised (30000.0 / 96000) - atCorner), 1e-9) << band;
        EXPECT_LT (std::abs (band.digital (44100).responseAtNormalised (21050.0 / 44100) - atCorner), 1e-9) << band;
    }
}

TEST (DigitalDesign, TheTwoDesignsTakeTheirOwnGains)
{
    for (const auto type : { bell, flatGain })
    {
        SectionCascade digital, analog;
        // The first gain goes to the analog design and the second to the digital one, while the
        // final 2.0 scales both: +20 dB gives 10 * 2 = 20, and -20 dB gives 0.1 * 2 = 0.2.
        designBand (digital, analog, type, 2, 1000, 1, 20, -20, 48000, 2.0);
        EXPECT_NEAR (analog.magnitudeAt (1000), 20.0, 1e-9);
        EXPECT_NEAR (std::abs (digital.responseAtNormalised (1000.0 / 48000)), 0.2, 1e-9);
    }
}

TEST (DigitalDesign, BritnBellTakesItsTopLevelFromBelowNyquist)
{
    const Band band { britnBell, 30000, 12 };
    // The digital level at Nyquist is that of the analog curve at 19845 Hz, nine tenths of the way
    // there.
    EXPECT_NEAR (band.digitalDb (22050, 44100), band.analogDb (0.9 * 22050), 1e-6);
}

TEST (Discretise, HandlesGainsPolarityAndNotches)
{
    EXPECT_EQ (discretiseSection ({ { 3, 2, 1 }, { 3, 2, 1 } }, 44.1), FilterSection::constant (1));
    EXPECT_EQ (discretiseSection ({ { -2, 0, 0 }, { 1, 0, 0 } }, 44.1), FilterSection::constant (2));
    EXPECT_EQ (bilinearSection ({ { 0, 0, 0 }, { 0, 0, 0 } }, 1), FilterSection::constant (1));
    // The section is (s² + s) / (s² + 2s), whose common factor s cancels to leave (s + 1) / (s +
    // 2). With s = 2(1 - d) / (1 + d), where d is one sample's delay, this becomes (3 - d) / 4,
    // hence 0.75 and -0.25.
    EXPECT_EQ (bilinearSection ({ { 1, 1, 0 }, { 1, 2, 0 } }, 1), (FilterSection { { 0.75, -0.25 }, { 1, 0 } }));

    // This is -1 / (s + 1): it inverts at DC, and its digital magnitude at Nyquist must match the
    // analog one at 22.05.
    const auto inverting = discretiseSection ({ { 0, -1 }, { 1, 1 } }, 44.1);
    EXPECT_NEAR (inverting.responseAtNormalised (0).real(), -1.0, 1e-12);
    EXPECT_NEAR (std::abs (inverting.responseAtNormalised (0.5)), 1.0 / std::hypot (1.0, 22.05), 1e-12);

    EXPECT_LT ((Band { notch, 12000 }.digitalDb (12000, 44100)), -200.0);
}

TEST (Discretise, FindsTheExtremaBelowNyquist)
{
    // |H|² of the peak and of the notch is the same at f and 1/f, so their one extremum lies at 1.
    const std::tuple<FilterSection, double, std::vector<double>> cases[] {
        { { { 1, 2, 1 }, { 1, 1, 1 } }, 44.1, { 1 } },
        { { { 1, 0, 1 }, { 1, 0.1, 1 } }, 44.1, { 1 } },
        { { { 1, 2, 1 }, { 1, 1, 1 } }, 1.9, {} }, // the peak lies above Nyquist
        { { { 0, 0, 1 }, { 1, 2, 1 } }, 44.1, {} },
    };

    for (const auto& [section, rate, extrema] : cases)
    {
        const SectionAnalysis analysis (section, rate);
        // Stops the test on a wrong count, since the loop below indexes the extrema by the
        // expected number.
        ASSERT_EQ (analysis.extrema.size(), int (extrema.size())) << rate;

        for (std::size_t k = 0; k < extrema.size(); ++k)
            EXPECT_NEAR (analysis.extrema[int (k)], extrema[k], 1e-9);

        if (extrema.empty())
        {
            // With no extremum there is nothing to measure a skirt against, so even a section that
            // is plainly different scores exactly 0.
            EXPECT_EQ (analysis.skirtError (FilterSection::constant (3)), 0.0);
        }
    }
}

TEST (Discretise, AFirstOrderSectionWithEqualEndsBecomesItsLevel)
{
    // The level is 2 / 1 at high frequencies and 3 / 1.5 at DC, equal but for rounding. The pole
    // must vanish along with the zero, leaving a plain gain of 2.
    const auto digital = discretiseSection ({ { 2, 3 }, { 1, 1.5 + 1e-12 } }, 44.1);
    EXPECT_NEAR (digital.numerator[0], 2.0, 1e-12);
    EXPECT_EQ (digital.numerator[1], 0.0);
    EXPECT_EQ (digital.denominator[1], 0.0);
}

TEST (Discretise, RejectsWhatIsNotStable)
{
    // The poles are at -0.5 and -0.9, both inside the unit circle.
    EXPECT_TRUE (isStable ({ { 1, 0, 0 }, { 1, 1.4, 0.45 } }));
    EXPECT_FALSE (isStable ({ { 1, 0, 0 }, { 1, 2.5, 1 } })) << "poles at -0.5 and -2";
    // The product of these poles is just 0.15, so a test of the last coefficient alone would
    // accept them. The middle one gives them away: 1.6 exceeds 1 + 0.15.
    EXPECT_FALSE (isStable ({ { 1, 0, 0 }, { 1, 1.6, 0.15 } })) << "poles at -0.1 and -1.5";
    // The poles are fine here, so the rejection has to come from the numerator: a section must be
    // finite as well as stable.
    EXPECT_FALSE (isStable ({ { 1, NAN, 0 }, { 1, 0, 0 } }));

    // Starts as false, the opposite of the sweeps, because here the design has to raise it.
    bool unstable = false;
    // A value that no control can reach, such as a corrupt automation value, leaves the audio untouched.
    for (const Band& band : { Band { bell, 1000, NAN }, Band { wallLp, NAN }, Band { allpassHigh, 1000, 0, NAN } })
    {
        EXPECT_TRUE (band.digital (48000, &unstable).isEmpty()) << band;
        EXPECT_TRUE (unstable) << band;
    }
}
TEST (DigitalDesign, EveryCornerOfTheRangesGivesAFiniteStableFilter)
{
    // Each control at its ends at once, at rates from 22.05 to 192 kHz, where a band can sit above Nyquist.
    for (int id = -1; id <= numNamedFilterTypes; ++id)
    {
        // -1 is mapped to `flatGain`, which is not among the named ids that the loop counts
        // through.
        const auto type = id < 0 ? flatGain : EQFilterType (id);

        for (const double rate : { 22050.0, 44100.0, 192000.0 })
            for (const double frequency : { 10.0, 20.0, 0.499 * rate, 30000.0 })
                for (const double q : { 0.025, 1.0, 40.0 })
                    for (const double gainDb : { -60.0, 0.0, 60.0 })
                        for (const double position : { 0.0, 1.0 })
                        {
                            const Band band { type, frequency, gainDb, q, EQShape::normalisedToSlope (type, position) };
                            bool unstable = true;
                            const auto digital = band.digital (rate, &unstable);
                            ASSERT_FALSE (unstable) << band << ", rate " << rate;
                            ASSERT_TRUE (std::ranges::all_of (digital, isStable)) << band << ", rate " << rate;

                            // DC and Nyquist are where a pole on the real axis would show first,
                            // and 1000 Hz stands for the range between.
                            for (const double f : { 0.0, 1000.0, 0.5 * rate })
                                ASSERT_TRUE (std::isfinite (std::abs (digital.responseAtNormalised (f / rate))))
                                    << band << ", rate " << rate << " at " << f;
                        }
    }
}

// Writes one line per filter: its settings, a bar, then six numbers for each section, numerator
// first. The orders and gains give 34 variants, and 36 combinations of rate, frequency and Q make
// 1224 lines. A change to this layout or to the `kind` names has to be made in the script as well.
TEST (DigitalDesign, StandardShapesMatchTheirTextbookAnalogPrototypes)
{
    struct Shape
    {
        const char* kind;
        EQFilterType type;
        std::vector<int> orders;
        std::vector<double> gains;
    };
    // Band-pass, notch, bell and shelves are listed with even orders alone; the band filters split
    // theirs between two sides.
    const Shape shapes[] { { "lowpass", lowPass, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 0 } },
                           { "highpass", highPass, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 0 } },
                           { "bandpass", bandPass, { 2, 4, 8 }, { 0 } },
                           { "notch", notch, { 2, 4, 8 }, { 0 } },
                           { "bell", bell, { 2 }, { -12, -3, 3, 12 } },
                           { "lowshelf", lowShelf, { 2 }, { -12, 3, 12 } },
                           { "highshelf", highShelf, { 2 }, { -12, 3, 12 } },
                           { "allpass", allpassLow, { 1, 2 }, { 0 } } };

    juce::String text;

    for (const auto& shape : shapes)
        for (const int order : shape.orders)
            for (const double gainDb : shape.gains)
                for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
                    for (const double frequency : { 50.0, 1000.0, 5000.0 })
                        for (const double q : { 0.5, 1.0, 4.0 })
                        {
                            const Band band { shape.type, frequency, gainDb, q, double (order) };
                            text << shape.kind << " " << rate << " " << frequency << " " << q << " " << gainDb << " "
                                 << order << " |";

                            for (const auto& [b, a] : band.digital (rate))
                                for (const auto& poly : { b, a })
                                    for (int i = 0; i < 3; ++i)
                                    {
                                        char digits[32];
                                        // Seventeen significant digits carry a double through text
                                        // without loss. Absent coefficients are written as 0, so
                                        // that a section always takes six columns.
                                        std::snprintf (digits, sizeof (digits), " %.17g",
                                                       i < poly.count() ? poly[i] : 0.0);
                                        text << digits;
                                    }

                            text << "\n";
                        }

    // The temporary file is deleted when this object goes out of scope, so it has to outlive the
    // script's run.
    const juce::TemporaryFile file (".txt");
    ASSERT_TRUE (file.getFile().replaceWithText (text));
    EXPECT_EQ (test::runPythonScript ("tests/eq/fixtures/textbook_shapes.py", { file.getFile().getFullPathName() }),
               "ok");
}

} // namespace
} // namespace dsp1d
