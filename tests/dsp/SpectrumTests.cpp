#include "Rows.h"

#include "dsp/spectrum/SpectralSmoother.h"
#include "dsp/spectrum/TiltWeights.h"
#include "support/Signals.h"

using namespace dsp1d;
using namespace rows;
using test::Signal;

namespace
{
/** The mean over j ± j * fraction, with each bin a box of width 1 and the last going on for ever. */
Signal boxMean (const Signal& x, double fraction)
{
    Signal result (x.size());

    for (std::size_t j = 0; j < x.size(); ++j)
    {
        const double centre = static_cast<double> (j), reach = centre * fraction + 0.5;

        for (std::size_t k = 0; k < 2 * x.size(); ++k)
        {
            const double share = std::clamp (reach + 0.5 - std::abs (static_cast<double> (k) - centre), 0.0, 1.0);
            result[j] += share * x[std::min (k, x.size() - 1)] / (2 * reach);
        }
    }

    return result;
}

TEST (SpectralSmoother, TakesAMeanThatWidensWithFrequency)
{
    // Bin 1 takes its own value for the part below it, which makes no difference while the two are equal.
    auto spectrum = test::noise (200);
    spectrum[0] = spectrum[1];
    const auto input = bufferOf<double> ({ Signal (200, 3.0), spectrum });
    auto result = input;

    SpectralSmoother smoother;
    smoother.prepare (2, 200);
    EXPECT_EQ (heapCallsOf ([&] { smoother.smooth (result, input, 1, 7.0); }), 0);
    EXPECT_THAT (rowOf (result, 1), near (boxMean (spectrum, 0.2), 1e-12));

    // Half the amount gives (r - 1) / (r^2 - 1) = 0.22 of the width, for r = 39 / 11.
    smoother.smooth (result, input, 1, 0.5);
    EXPECT_THAT (rowOf (result, 1), near (boxMean (spectrum, 0.2 * 0.22), 1e-12));

    smoother.smooth (result, input, 2, 1.0);
    const auto twice = boxMean (boxMean (spectrum, 0.2 / std::sqrt (2)), 0.2 / std::sqrt (2));
    EXPECT_LT (test::maxDifference (result.rowView (1).slice (2, 198).rowSpan (0), std::span (twice).subspan (2)),
               1e-12);
    EXPECT_THAT (rowOf (result, 0), near (Signal (200, 3.0), 1e-12));

    for (const auto& [passes, amount] : { std::pair { 0, 1.0 }, { 3, 0.0 } })
    {
        smoother.smooth (result, input, passes, amount);
        EXPECT_EQ (rowsOf (result), rowsOf (input));
    }
}

TEST (SpectralSmoother, ReadsNothingBelowBinZeroIntoBinOne)
{
    // Bin 1 spans 0.8 .. 1.2 at the widest amount. The running sum at -0.2 is taken on from bin 1's slope, as positions
    // are truncated towards zero, so the peak in bin 0 stays out of it: (1.2 + 0.2) / 1.4 = 1, where a share of bin 0
    // would give 2.29.
    Signal spectrum (8, 1.0);
    spectrum[0] = 10.0;
    auto result = bufferOf<double> ({ spectrum });

    SpectralSmoother smoother;
    smoother.prepare (1, 8);
    smoother.smooth (result, bufferOf<double> ({ spectrum }), 1, 1.0);
    EXPECT_THAT (rowOf (result), near ({ 10, 1, 1, 1, 1, 1, 1, 1 }, 1e-12));
}

TEST (ComplexSpectralSmoother, SmoothsBothPartsApart)
{
    const auto re = test::impulse (64, 30), im = test::impulse (64, 60);
    ABuffer<MyComplex<float>> spectrum (1, 64);
    spectrum[0][30].re = spectrum[0][60].im = 1;

    ComplexSpectralSmoother smoother;
    const auto result = smoother.smoothTo (spectrum, 1, 1.0f);
    const auto expectedRe = boxMean (re, 0.2), expectedIm = boxMean (im, 0.2);

    for (std::size_t j = 0; j < 64; ++j)
    {
        EXPECT_NEAR (result[0][j].re, expectedRe[j], 1e-6);
        EXPECT_NEAR (result[0][j].im, expectedIm[j], 1e-6);
    }
}

TEST (TiltWeights, TiltAboutOneKilohertzFromASharedTable)
{
    ABuffer<float> gains (2, 4097);
    gains.view().fill (1);

    TiltWeights weights (0);
    weights.setSlope (4.5f);
    weights.apply (gains);
    weights.setBins (4097);
    weights.setSampleRate (48000);
    weights.apply (gains);

    EXPECT_NEAR (test::toDb (gains[1][0]), -33.37 - 4.5, 0.01);
    EXPECT_NEAR (test::toDb (gains[1][1]), -33.37, 0.01);
    EXPECT_NEAR (test::toDb (gains[1][4096]), 4.5 * std::log2 (24.0), 1e-4);

    auto& cache = WeightingDict::getInstance();
    EXPECT_EQ (heapCallsOf ([&] { cache.getGains (4097, 4.5f, 48000); }), 0);
    EXPECT_NE (&cache.getGains (4097, 4.5f, 48000), &cache.getGains (4097, 4.501f, 48000));
}
} // namespace
