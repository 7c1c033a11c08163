#include "eq/design/CascadeRinging.h"

#include "eq/design/DesignHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using dsp1d::EQFilterType;

/** The cascade's impulse response, run in direct form for `length` samples. */
std::vector<double> impulseResponse (const dsp1d::SectionCascade& cascade, int length)
{
    std::vector<double> signal (static_cast<std::size_t> (length));
    signal[0] = 1.0;

    for (const auto& [b, a] : cascade)
    {
        const auto at = [] (const dsp1d::SmallPoly& p, int k) { return k < p.count() ? p[k] : 0.0; };
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        for (auto& sample : signal)
        {
            const double y = at (b, 0) * sample + at (b, 1) * x1 + at (b, 2) * x2 - at (a, 1) * y1 - at (a, 2) * y2;
            x2 = std::exchange (x1, sample);
            y2 = std::exchange (y1, y);
            sample = y;
        }
    }

    return signal;
}

/** One past the last sample of `response` at or above `floorDb`: how long it really rings. */
int measuredRinging (const std::vector<double>& response, double floorDb = dsp1d::ringingFloorDb)
{
    const double floor = std::pow (10.0, floorDb / 20.0);
    const auto last =
        std::find_if (response.rbegin(), response.rend(), [&] (double x) { return std::abs (x) >= floor; });
    return static_cast<int> (response.rend() - last);
}

int measuredRinging (const dsp1d::SectionCascade& cascade, int length)
{
    return measuredRinging (impulseResponse (cascade, length));
}

const test::Band everyKind[] {
    { EQFilterType::bell, 100.0, 30.0, 40.0 },         { EQFilterType::bell, 100.0, -30.0, 40.0 },
    { EQFilterType::bell, 3000.0, 6.0, 0.7 },          { EQFilterType::lowPass, 40.0, 0.0, 40.0, 16.0 },
    { EQFilterType::highPass, 20.0, 0.0, 40.0, 16.0 }, { EQFilterType::highPass, 80.0, 0.0, 0.5, 2.0 },
    { EQFilterType::notch, 50.0, 0.0, 40.0 },          { EQFilterType::bandPass, 200.0, 0.0, 40.0 },
    { EQFilterType::lowShelf, 30.0, 30.0, 0.7 },       { EQFilterType::allpassLow, 60.0, 0.0, 10.0 },
    { EQFilterType::wallLp, 100.0, 0.0, 1.0, 16.0 },   { EQFilterType::highPass, 30.0, 0.0, 1.0, 1.0 },
};

/** The figure never falls short of the ringing that a filter really has, where narrow resonances deep in the bass
    ring for seconds, as the steepest slopes at the highest Q do. A single section's figure is close; sections in a row
    add up, which overstates the steepest slopes by up to four times. */
TEST (CascadeRinging, BoundsTheRingingOfEveryKindOfBandClosely)
{
    for (const double sampleRate : { 48000.0, 192000.0 })
        for (const auto& band : everyKind)
        {
            SCOPED_TRACE (testing::Message() << band << " at " << sampleRate << " Hz");
            const auto cascade = band.digital (sampleRate);
            ASSERT_FALSE (cascade.isEmpty());

            const int figure = dsp1d::ringingLength (cascade);
            const int measured = measuredRinging (cascade, figure + figure / 4 + 4096);
            EXPECT_GE (figure, measured);
            EXPECT_LE (figure, (band.slope <= 2.0 ? 1.25 : 4.0) * measured + 64);
        }

    EXPECT_EQ (dsp1d::ringingLength ({}), 1);
    EXPECT_EQ (dsp1d::ringingLength ({ dsp1d::FilterSection::constant (0.5) }), 1);
}

/** What is kept of a design bounds its ringing at every lift, down to the deepest floor, as `ringingLength` does at the
    floor that the lift counts at; and a read follows each new store, at any lift, rather than the figure it read last.
 */
TEST (KeptRinging, BoundsTheRingingOfTheLastCascadeStoredAtEveryLift)
{
    dsp1d::KeptRinging kept;
    EXPECT_EQ (kept.lengthFor (0.0), 1) << "empty, it passes the input";

    const double lifts[] { 0.0, 4.0, 6.0, 57.5, dsp1d::maxRingingLiftDb, 1000.0 };

    for (const double sampleRate : { 48000.0, 192000.0 })
        for (const auto& band : everyKind)
        {
            SCOPED_TRACE (testing::Message() << band << " at " << sampleRate << " Hz");
            const auto cascade = band.digital (sampleRate);
            kept.store (cascade);

            const int deepest = kept.lengthFor (dsp1d::maxRingingLiftDb);
            const auto response = impulseResponse (cascade, deepest + deepest / 4 + 4096);

            for (const double lift : lifts)
            {
                SCOPED_TRACE (testing::Message() << "lifted by " << lift << " dB");
                const int figure = kept.lengthFor (lift);
                EXPECT_GE (figure, measuredRinging (response, dsp1d::ringingFloorDb - std::min (lift, 120.0)));
                EXPECT_EQ (figure, dsp1d::ringingLength (cascade, dsp1d::RingingLadder::floorDbFor (lift)));
                EXPECT_EQ (kept.lengthFor (lift), figure) << "read again";
            }

            EXPECT_EQ (kept.lengthFor (4.0), kept.lengthFor (6.0)) << "between two steps, the larger";
            EXPECT_EQ (kept.lengthFor (-20.0), dsp1d::ringingLength (cascade)) << "a cut counts as no lift";
        }

    kept.store ({});
    EXPECT_EQ (kept.lengthFor (0.0), 1);
    EXPECT_EQ (kept.lengthFor (60.0), 1);
}

/** Reads beside stores that alternate between a cascade of eight sections and one of one each give the figure of one
    of them, never that of a cascade torn between the two; the reads go on until they have seen both many times. */
TEST (KeptRingingThreads, ReadsBesideStoresGiveTheFigureOfACascadeThatWasStored)
{
    const std::array cascades { everyKind[4].digital (48000.0), everyKind[2].digital (48000.0) };
    ASSERT_EQ (cascades[0].count(), 8);
    ASSERT_EQ (cascades[1].count(), 1);

    const double lifts[] { 0.0, 60.0 };
    std::array<std::array<int, 2>, 2> figures;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t l = 0; l < 2; ++l)
            figures[c][l] = dsp1d::ringingLength (cascades[c], dsp1d::RingingLadder::floorDbFor (lifts[l]));
    ASSERT_NE (figures[0][0], figures[1][0]);

    dsp1d::KeptRinging kept;
    kept.store (cascades[0]);
    std::atomic<bool> done { false };
    std::thread designer (
        [&]
        {
            for (std::size_t turn = 1; !done.load(); ++turn)
                kept.store (cascades[turn % 2]);
        });

    std::array<int, 2> seen {};
    int reads = 0, torn = 0;
    for (; reads < 10000 || std::ranges::min (seen) < 100; ++reads)
    {
        // Alternate lifts, so that no read is answered by the one before.
        const std::size_t l = (std::size_t) reads % 2;
        const int figure = kept.lengthFor (lifts[l]);
        const bool first = figure == figures[0][l], second = figure == figures[1][l];
        torn += first || second ? 0 : 1;
        ++seen[first ? 0 : 1];
    }

    done = true;
    designer.join();
    EXPECT_EQ (torn, 0) << "of " << reads << " reads";
}
} // namespace
