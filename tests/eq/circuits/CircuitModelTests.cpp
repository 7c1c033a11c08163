/*
 * Holds the analogue curves of the circuit-modelled filter types to stored responses and to the
 * rules a user can hear: where knobs stop, how curves grow with gain and how bells narrow with Q.
 * Each test builds a band from a type and its settings, evaluates its analogue cascade over
 * frequency and compares levels in decibels, or compares whole curves or cascades with each other.
 * The last test covers the table lookup and interpolation. Several tests select types by their
 * position in the enum, so its order matters here.
 */
#include "../design/DesignHelpers.h"
#include "eq/circuits/SectionTable.h"
#include "support/Folders.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace dsp1d
{
namespace
{
using enum EQFilterType;
using test::Band;
using test::curveDistanceDb;

// A type in this list gets the wider tolerance in the response table and must also pass the test
// of flatness at zero and steady growth with gain.
constexpr EQFilterType fittedTypes[] { eLs,  eLowBell, eLmf, eHmf,  eHighBell, eHs,  gLs,
                                       gLmf, gHmf,     gHs,  ls250, bell250,   hs250 };

EQFilterType typeNamed (const juce::String& name)
{
    // The search stops at the first match. An unknown name yields numNamedFilterTypes, one past
    // the last named type, instead of an error.
    int id = 0;

    while (id < numNamedFilterTypes && name != EQShape::typeName (EQFilterType (id)))
        ++id;

    return EQFilterType (id);
}

TEST (CircuitModels, MeetTheirResponseTables)
{
    // These frequencies belong to columns 5 to 14 of the table, in that order, so the two must
    // change together.
    constexpr double frequencies[] { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };
    int rows = 0;

    for (const auto& line : juce::StringArray::fromLines (
             juce::File (test::sourcePath ("tests/eq/fixtures/circuit_responses.csv")).loadFileAsString()))
    {
        if (line.isEmpty() || line.startsWith ("#"))
            continue;

        const auto cells = juce::StringArray::fromTokens (line, ",", "");
        // A missing or empty cell reads as 0, so a row that is too short is compared with 0 dB in
        // its last columns.
        const auto number = [&cells] (int column) { return cells[column].getDoubleValue(); };
        const Band band { typeNamed (cells[0]), number (1), number (2), number (3), number (4) };
        // Every type from blueLow onwards in the enum counts as a fit as well, and gets 0.035 dB
        // instead of 0.006.
        const bool isFit = band.type >= blueLow || std::ranges::count (fittedTypes, band.type) > 0;

        for (int k = 0; k < 10; ++k)
            EXPECT_NEAR (band.analogDb (frequencies[k]), number (5 + k), isFit ? 0.035 : 0.006)
                << band << " at " << frequencies[k];

        ++rows;
    }

    // A file that can't be read loads as an empty string, and the loop would then check nothing.
    // The count of rows turns that into a failure and must be updated when rows are added or
    // removed.
    EXPECT_EQ (rows, 89);
}

TEST (CircuitModels, ReachTheirStatedExtremes)
{
    // The largest boost or cut from 10 Hz to 20 kHz, with each band at its native frequency.
    const std::pair<Band, double> cases[] {
        { { ls250, 35.7, 15 }, 12.37 },
        { { ls250, 35.7, -15 }, -14.46 },
        { { ls250, 35.7, 6 }, 5.75 },
        { { bell250, 500, 15 }, 9.32 },
        { { bell250, 500, -15 }, -10.73 },
        { { bell250, 500, 6 }, 5.99 },
        { { hs250, 19949.5, 15 }, 9.59 },
        { { hs250, 19949.5, -15 }, -11.12 },
        { { hs250, 19949.5, 6 }, 4.98 },
        { { eHmf, 1125.95346577342, 15, 0.3 }, 14.15 },
        { { eHmf, 1125.95346577342, 15, 4 }, 14.39 },
        { { gLmf, 140.864034116134, 15, 0.3 }, 15.18 },
        { { gLmf, 140.864034116134, 15, 4 }, 15.27 },
        { { gHmf, 1179.31682971959, 15, 0.3 }, 14.19 },
        { { gHmf, 1179.31682971959, 15, 4 }, 14.57 },
        { { britnBell, 354.076089059091, 15, 0.3 }, 15.13 },
        { { britnBell, 354.076089059091, 15, 1 }, 15.23 },
        { { britnBell, 354.076089059091, 15, 4 }, 15.39 },
        { { britnHs, 4500, 0 }, -0.18 },
    };

    for (const auto& [band, extremeDb] : cases)
    {
        const auto cascade = band.analog();
        double reached = 0.0;

        // Magnitudes are compared but the signed value is kept, so a cut of -14.46 dB beats a
        // boost of 1 dB and is reported as -14.46.
        for (const double f : test::logSpaced (10, 20000, 4000))
            if (const double db = test::toDb (cascade.magnitudeAt (f)); std::abs (db) > std::abs (reached))
                reached = db;

        EXPECT_NEAR (reached, extremeDb, 0.015) << band;
    }
}

TEST (CircuitModels, EMidBandsPeakAtTheirSettingAtEveryQ)
{
    for (const auto type : { eLmf, eHmf })
        for (const double gainDb : { -6.0, 6.0 })
            for (const double q : test::logSpaced (0.025, 40, 17))
            {
                const Band band { type, 1000, gainDb, q };
                const auto cascade = band.analog();
                double reached = 0.0;

                // The absolute value lets one expectation of 6 dB serve both the boost and the
                // cut.
                for (const double f : test::logSpaced (100, 10000, 2000))
                    reached = std::max (reached, std::abs (test::toDb (cascade.magnitudeAt (f))));

                EXPECT_NEAR (reached, 6.0, 0.2) << band;
            }
}

TEST (CircuitModels, PassFiltersHaveTheirOwnKnees)
{
    // Each case gives a band, a frequency and the level there. At their nominal frequency these
    // filters aren't simply 3 dB down: eHp at 100 Hz gives -3.74 and eLp at 3000 Hz gives -2.34.
    // gHp even rises slightly, to 0.09 dB at 50 Hz.
    const std::tuple<Band, double, double> cases[] {
        { { eHp, 10 }, 5, -14.27 },         { { eHp, 100 }, 100, -3.74 },         { { eLp, 3000 }, 3000, -2.34 },
        { { eLp, 3000 }, 10000, -19.77 },   { { gHp, 12 }, 5, -17.73 },           { { gHp, 12 }, 50, 0.09 },
        { { gLp, 3000 }, 3000, -2.49 },     { { gLp, 3000 }, 10000, -20.11 },     { { britnHp, 40 }, 5, -43.73 },
        { { britnHp, 40 }, 40, -2.95 },     { { vtHp, 524.0229 }, 100, -28.20 },  { { vtHp, 524.0229 }, 500, -3.41 },
        { { vtLp, 5919.94 }, 5000, -2.20 }, { { vtLp, 5919.94 }, 20000, -16.35 },
    };

    for (const auto& [band, frequency, db] : cases)
        EXPECT_NEAR (band.analogDb (frequency), db, 0.006) << band;
}

TEST (CircuitModels, GainKnobsStopAtTheirEnds)
{
    // The loop relies on the circuit types following eHp in the enum. Settings of 35, 47 and 60 dB
    // must give the curve of 30 dB, in both directions. A type that ignores gain passes too.
    for (int id = int (eHp); id < numNamedFilterTypes; ++id)
        for (const double sign : { -1.0, 1.0 })
            for (const double beyondDb : { 35.0, 47.0, 60.0 })
            {
                const Band beyond { EQFilterType (id), 1000, sign * beyondDb, 1, 0.5 };
                EXPECT_LT (curveDistanceDb ({ beyond.type, 1000, sign * 30, 1, 0.5 }, beyond), 1e-9) << beyond;
            }

    // This guards against a stop that comes too early: at 27 dB the band must still lift 20 Hz by
    // more than 15 dB. vtAtten, in contrast, has already stopped by -15 dB.
    EXPECT_GT ((Band { toneLow, 200, 27 }.analogDb (20)), 15.0);
    EXPECT_LT (curveDistanceDb ({ vtAtten, 3000, -15 }, { vtAtten, 3000, -16.12 }), 1e-9);
}

TEST (CircuitModels, GainKnobsDoNoLessAsTheyNearTheirEndStops)
{
    const auto strength = [] (const Band& band)
    {
        const auto cascade = band.analog();
        double db = 0.0;

        for (const double f : test::logSpaced (10, 30000, 120))
            db = std::max (db, std::abs (test::toDb (cascade.magnitudeAt (f))));

        return db;
    };

    // Those whose laws turn round beyond their ends, and the fitted ones that stop short of 15 dB.
    const std::tuple<EQFilterType, double, double> cases[] {
        { eHs, 1, 1 },          { gLs, 1, 1 },     { britnLs, 1, 1 },   { vtLs, 1, 1 },    { vtAtten, -1, 1 },
        { ls250, 1, 0.025 },    { ls250, -1, 40 }, { bell250, 1, 0.3 }, { bell250, 1, 1 }, { bell250, 1, 40 },
        { bell250, -1, 0.025 }, { hs250, 1, 40 },  { hs250, -1, 1 },
    };

    for (const auto& [type, sign, q] : cases)
    {
        double weaker = 0.0;

        // Steps of 0.5 are exact in binary, so the loop does reach 60. Each curve may be no weaker
        // than the one before it; equal strength is allowed, as it must be beyond an end stop, and
        // 1e-9 absorbs rounding.
        for (double gainDb = 0.5; gainDb <= 60.0; gainDb += 0.5)
        {
            const Band band { type, 1000, sign * gainDb, q, 0 };
            const double db = strength (band);
            EXPECT_GE (db, weaker - 1e-9) << band;

            // One failure for each case, so that every case is heard.
            if (db < weaker - 1e-9)
                break;

            weaker = db;
        }
    }
}

TEST (CircuitModels, FrequencyKnobsStopAtTheirEnds)
{
    const std::tuple<EQFilterType, double, double> cases[] { { gLs, 1500, 3000 },         { britnBell, 120, 50 },
                                                             { britnBell, 12000, 20000 }, { ls250, 1000, 4000 },
                                                             { hs250, 1000, 200 },        { vtAtten, 1000, 500 },
                                                             { blueLow, 2000, 5000 },     { blueHigh, 1000, 100 } };

    for (const auto& [type, end, beyond] : cases)
    {
        // Equality is exact, so the frequency must be limited before the coefficients are computed
        // from it.
        EXPECT_EQ ((Band { type, end, -6 }.analog()), (Band { type, beyond, -6 }.analog())) << EQShape::typeName (type);
        // end²/beyond mirrors `beyond` about `end` on a logarithmic scale, back inside the range:
        // 1500²/3000 = 750 for gLs. The cascade must differ there, which shows that the knob still
        // works short of its stop.
        EXPECT_NE ((Band { type, end, -6 }.analog()), (Band { type, end * end / beyond, -6 }.analog()))
            << EQShape::typeName (type);
    }
}

TEST (CircuitModels, FittedCurvesAreFlatAtZeroAndGrowSteadilyAtEveryQ)
{
    for (const auto type : fittedTypes)
    {
        for (const double q : { 0.025, 1.0, 40.0 })
        {
            const auto strength = [=] (double gainDb) {
                return curveDistanceDb ({ type, 1000, gainDb, q }, { flatGain });
            };
            EXPECT_LT (strength (0), 0.01) << Band { type, 1000, 0, q };

            // The strength must stay within 20 % of the setting, so 9 dB may give between 7.2 and
            // 10.8 dB.
            for (const double gainDb : { -9.0, -6.0, -3.0, 3.0, 6.0, 9.0 })
                EXPECT_NEAR (strength (gainDb) / std::abs (gainDb), 1.0, 0.2) << Band { type, 1000, gainDb, q };
        }
    }
}

TEST (CircuitModels, BellsNarrowAsQRises)
{
    for (const auto type : { eLmf, eHmf, gLmf, gHmf, britnBell, bell250, blueLow })
    {
        // The starting value lies above any level expected here, so the first and widest bell
        // passes. Q must rise through the loop, since each bell is compared with the one before it
        // at 3000 Hz, away from its centre.
        double widerDb = 100.0;

        for (const double q : test::logSpaced (0.025, 40, 9))
        {
            const Band band { type, 1000, 9, q };
            EXPECT_NEAR (band.analogDb (1000), 9.0, 0.7) << band;
            EXPECT_LT (band.analogDb (3000), widerDb) << band;
            widerDb = band.analogDb (3000);
        }
    }
}

TEST (CircuitModels, The250BellGoesNoFurtherThanItsEndStopsAtQ1)
{
    // Its table's rows at +-15 dB and Q 1 are the stops: no turn of the knob boosts or cuts past them, to the
    // hundredth of a decibel that the table gives.
    constexpr double mostBoostDb = 9.32, mostCutDb = -10.73, tableRounding = 0.005;

    // The sweep runs well past the stops, in steps that are exact in binary. It covers 241 gains
    // at 4000 frequencies each, so the assertions end the test at the first failure instead of
    // reporting thousands.
    for (double gainDb = -30.0; gainDb <= 30.0; gainDb += 0.25)
    {
        const Band band { bell250, 500, gainDb, 1 };
        const auto cascade = band.analog();

        for (const double f : test::logSpaced (10, 20000, 4000))
        {
            const double db = test::toDb (cascade.magnitudeAt (f));
            ASSERT_LE (db, mostBoostDb + tableRounding) << band << " at " << f;
            ASSERT_GE (db, mostCutDb - tableRounding) << band << " at " << f;
        }
    }
}

TEST (CircuitModels, The250BellHasNoLobeOfTheOtherSignAndReturnsTo0DbAtBothEndsOfTheBand)
{
    // A bell lifts or lowers one region and leaves the rest alone: beside the boost or cut there is no dip or bump
    // worth hearing, and at 20 Hz and 20 kHz the band is back where it started.
    constexpr double mostLobeDb = 0.5, mostAtEndsDb = 0.1;
    std::printf ("  %6s %6s %9s %9s %9s %9s\n", "gain", "Q", "extreme", "lobe", "20 Hz", "20 kHz");

    for (const double gainDb : { -15.0, -6.0, 6.0, 15.0 })
        for (const double q : test::logSpaced (0.1, 40, 25))
        {
            const Band band { bell250, 500, gainDb, q };
            const auto cascade = band.analog();
            const double sign = gainDb > 0 ? 1.0 : -1.0;
            double extreme = 0.0, lobe = 0.0;

            for (const double f : test::logSpaced (20, 20000, 2000))
            {
                // The sign turns the wanted direction positive, so anything negative is a lobe.
                // For a cut, -6 dB becomes an extreme of 6 and a stray +0.3 dB becomes a lobe of
                // 0.3.
                const double db = sign * test::toDb (cascade.magnitudeAt (f));
                extreme = std::max (extreme, db);
                lobe = std::max (lobe, -db);
            }

            const double atLowEnd = band.analogDb (20), atHighEnd = band.analogDb (20000);
            // The signs are turned back for printing. The extreme is printed for reference, while
            // the lobe and both ends are checked below.
            std::printf ("  %6.1f %6.2f %9.2f %9.2f %9.3f %9.3f\n", gainDb, q, sign * extreme, -sign * lobe, atLowEnd,
                         atHighEnd);

            EXPECT_LE (lobe, mostLobeDb) << band;
            EXPECT_LE (std::abs (atLowEnd), mostAtEndsDb) << band;
            EXPECT_LE (std::abs (atHighEnd), mostAtEndsDb) << band;
        }
}

TEST (SectionTable, LocatesAndBlendsEntries)
{
    using namespace FilterDesign;
    const double axis[] { 1, 100, 200 };
    const auto locate = [&] (double value)
    {
        const auto [lower, upper, weight] = locateOnAxis (axis, value, AxisScale::linear);
        return std::tuple (lower, upper, weight);
    };

    // Below the axis the first pair is used with weight 0. A value on an entry takes that entry as
    // the lower one, and 125 lies a quarter of the way from 100 to 200. Past the end both indices
    // are the last entry, so nothing is read beyond the table.
    EXPECT_EQ (locate (0), std::tuple (0, 1, 0.0));
    EXPECT_EQ (locate (100), std::tuple (1, 2, 0.0));
    EXPECT_EQ (locate (125), std::tuple (1, 2, 0.25));
    EXPECT_EQ (locate (300), std::tuple (2, 2, 0.0));

    // Plain gains, of which 10 lies halfway along the first axis and 125 a quarter along the second.
    const double gains[] { 0, 1, 2, 1, 10, 1, 20, 1 };
    // Each entry has two numbers and the first axis varies fastest. On a logarithmic scale 10 is
    // halfway from 1 to 100, giving 1 between 0 and 2, and 15 between 10 and 20. A quarter of the
    // way between those is 4.5.
    const auto blended = interpolateTable (std::span (axis).first (2), std::span (axis).last (2), gains, 2, 10, 125);
    EXPECT_DOUBLE_EQ (blended.section (0).numerator[0], 0.75 * 1 + 0.25 * 15);
}
} // namespace
} // namespace dsp1d
