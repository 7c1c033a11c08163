#include "eq/design/CascadeRinging.h"

#include "eq/design/DesignHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using dsp1d::EQFilterType;

/** One past the last sample at or above -100 dB of the cascade's impulse response, run in direct form for `length`
    samples: how long it really rings. */
int measuredRinging (const dsp1d::SectionCascade& cascade, int length)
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

    const auto last = std::find_if (signal.rbegin(), signal.rend(), [] (double x) { return std::abs (x) >= 1e-5; });
    return static_cast<int> (signal.rend() - last);
}

/** The figure never falls short of the ringing that a filter really has, where narrow resonances deep in the bass
    ring for seconds, as the steepest slopes at the highest Q do. A single section's figure is close; sections in a row
    add up, which overstates the steepest slopes by up to four times. */
TEST (CascadeRinging, BoundsTheRingingOfEveryKindOfBandClosely)
{
    const test::Band bands[] {
        { EQFilterType::bell, 100.0, 30.0, 40.0 },         { EQFilterType::bell, 100.0, -30.0, 40.0 },
        { EQFilterType::bell, 3000.0, 6.0, 0.7 },          { EQFilterType::lowPass, 40.0, 0.0, 40.0, 16.0 },
        { EQFilterType::highPass, 20.0, 0.0, 40.0, 16.0 }, { EQFilterType::highPass, 80.0, 0.0, 0.5, 2.0 },
        { EQFilterType::notch, 50.0, 0.0, 40.0 },          { EQFilterType::bandPass, 200.0, 0.0, 40.0 },
        { EQFilterType::lowShelf, 30.0, 30.0, 0.7 },       { EQFilterType::allpassLow, 60.0, 0.0, 10.0 },
        { EQFilterType::wallLp, 100.0, 0.0, 1.0, 16.0 },   { EQFilterType::highPass, 30.0, 0.0, 1.0, 1.0 },
    };

    for (const double sampleRate : { 48000.0, 192000.0 })
        for (const auto& band : bands)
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
} // namespace
