/*
 * Checks window tables, the real transform and its inverse, filter design from magnitudes, and the
 * transform cut into passes. Expected values come from short tables worked out by hand, from JUCE
 * and the standard library, or from a direct evaluation of the response. The whole transform, once
 * compared with that evaluation, serves in turn as the reference for the one in passes. Several
 * tests also count heap calls, with buffers and kernels built before the counting starts.
 */
#include "Rows.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/fft/RealFFTInPasses.h"
#include "support/Signals.h"

#include <juce_dsp/juce_dsp.h>

#include <thread>

using namespace dsp1d;
using namespace rows;

namespace
{
test::Signal windowOf (int length, WindowType type, bool periodic = false)
{
    test::Signal table (static_cast<std::size_t> (length));
    fillWindowTable (table.data(), length, type, periodic);
    return table;
}

TEST (Windowing, SmallWindowsHaveTheirKnownValues)
{
    using enum WindowType;
    EXPECT_THAT (windowOf (5, hann, true), near ({ 0, 0.5, 1, 0.5, 0 }, 1e-12));
    // At an even length the periodic form puts the peak on sample length / 2: a zero comes first,
    // then the symmetric window of seven. The odd length above has a middle sample already and
    // looks like the symmetric form.
    EXPECT_THAT (windowOf (8, hann, true), near ({ 0, 0, 0.25, 0.75, 1, 0.75, 0.25, 0 }, 1e-12));
    // The ends are 0.53836 - 0.46164 = 0.07672, not the 0.08 of the rounded Hamming coefficients.
    EXPECT_THAT (windowOf (3, hamming), near ({ 0.07672, 1, 0.07672 }, 1e-12));
    EXPECT_THAT (windowOf (5, blackmanNuttall), near ({ 0.0003628, 0.2269824, 1, 0.2269824, 0.0003628 }, 1e-9));
    EXPECT_THAT (windowOf (5, nuttall), near ({ 0, 0.211536, 1, 0.211536, 0 }, 1e-9));
    EXPECT_THAT (windowOf (5, flatTop), near ({ -0.000421, -0.054737, 1, -0.054737, -0.000421 }, 1e-6));
    // The triangle does not touch zero at its ends. With four points the peak falls between the
    // middle two, so 1 does not occur either.
    EXPECT_THAT (windowOf (4, triangle), near ({ 0.25, 0.75, 0.75, 0.25 }, 1e-12));
    EXPECT_THAT (windowOf (5, triangle), near ({ 1 / 3., 2 / 3., 1, 2 / 3., 1 / 3. }, 1e-12));
    // The rising half follows the squared sine of pi * n / 8 for n from 0 to 3 and is then
    // mirrored, so the 1 due at n = 4 is absent and 0.8536 appears twice.
    EXPECT_THAT (windowOf (8, raisedCosine), near ({ 0, 0.1464, 0.5, 0.8536, 0.8536, 0.5, 0.1464, 0 }, 1e-4));
    // The quarter points are 0.5 cubed, 0.125.
    EXPECT_THAT (windowOf (5, raisedCosineCubed), near ({ 0, 0.125, 1, 0.125, 0 }, 1e-12));
    EXPECT_THAT (windowOf (7, confinedGaussian),
                 near ({ 0.000117078, 0.017898865, 0.365768561, 1, 0.365768561, 0.017898865, 0.000117078 }, 1e-9));

    // Lengths this small are where a formula that divides by length - 1, or by a sum of zeros,
    // would give NaN or infinity.
    for (int type = 0; type <= 13; ++type)
        for (const int length : { 0, 1, 2 })
            EXPECT_TRUE (test::allFinite (windowOf (length, static_cast<WindowType> (type), true))) << type;
}

TEST (Windowing, AgreesWithOtherImplementations)
{
    using Juce = juce::dsp::WindowingFunction<double>;
    test::Signal expected (101);

    for (const auto& [ours, theirs] :
         { std::pair { WindowType::blackman, Juce::blackman }, { WindowType::blackmanHarris, Juce::blackmanHarris } })
    {
        // The final false turns off JUCE's own normalisation, so both tables peak at 1.
        Juce::fillWindowingTables (expected.data(), expected.size(), theirs, false);
        EXPECT_THAT (windowOf (101, ours), near (expected, 1e-8)); // JUCE has a constant in single precision.
    }

    for (const auto& [ours, beta] : { std::pair { WindowType::kaiser20, 20.0 }, { WindowType::kaiser40, 40.0 } })
    {
        // The counter goes from -50 to 50 over the 101 values, so the argument of the square root
        // falls to 0 at both ends and is 1 in the middle, where the quotient is 1.
        for (int i = -50; auto& value : expected)
            value =
                std::cyl_bessel_i (0, beta * std::sqrt (1 - std::pow (i++ / 50.0, 2))) / std::cyl_bessel_i (0, beta);

        EXPECT_THAT (windowOf (101, ours), near (expected, 1e-12));
    }
}

TEST (Windowing, NormalisesAndAppliesItsFallingHalf)
{
    Windowing<double> window;
    window.init (5, WindowType::hann, false);
    const auto ones = bufferOf<double> ({ { 1, 1, 1, 1, 1 }, { 2, 2, 2, 2, 2 } });
    auto result = ones;

    // The window sums to 2, so row 1, which is all twos, comes back as the bare window.
    window.apply (result, ones, WindowNorm::bySum);
    EXPECT_THAT (rowOf (result, 1), near ({ 0, 0.5, 1, 0.5, 0 }, 1e-12));
    // The mean is 2 / 5 = 0.4, and dividing by it lifts the centre to 2.5.
    window.apply (result, ones, WindowNorm::byMean);
    EXPECT_THAT (rowOf (result), near ({ 0, 1.25, 2.5, 1.25, 0 }, 1e-12));

    result = ones;
    // The falling half starts at the centre sample, so three samples are scaled by 1, 0.5 and 0
    // with no normalisation. The two samples outside the slice stay as they were.
    window.applyTailInPlace (result.slice (0, 3));
    EXPECT_THAT (rowOf (result), near ({ 1, 0.5, 0, 1, 1 }, 1e-12));

    window.init (5, WindowType::rectangular, false);
    // A rectangular window leaves the input exactly as it is, even when normalising by the sum is
    // asked for; there is no division by 5.
    window.apply (result, ones, WindowNorm::bySum);
    EXPECT_EQ (rowsOf (result), rowsOf (ones));
}

TEST (FFTKernel, MatchesTheDirectTransformAndInvertsIt)
{
    // The sizes take in the trivial 1, powers of two, an odd size and even ones with other
    // factors.
    for (const int size : { 1, 2, 8, 9, 10, 12, 1000 })
    {
        for (const int misalignment : { 0, 1 })
        {
            FFTKernel<double> fft (size);
            const auto signal = test::noise (size);
            ABuffer<double> storage (2, size + 1);
            // The rows have one spare sample, so the same data can start at the row's beginning or
            // one sample later.
            const auto samples = storage.slice (misalignment, size);
            std::ranges::copy (signal, samples[1]);

            ABuffer<MyComplex<double>> spectrum (2, size / 2 + 1);
            fft.forward (spectrum, samples, false);
            // Clearing the input first proves that the inverse writes the samples, rather than
            // finding them still in place.
            samples.clear();
            fft.inverse (samples, spectrum, false);
            EXPECT_LT (test::maxDifference (samples.rowSpan (1), signal), 1e-12) << size;

            for (int k = 0; k < fft.numBins(); ++k)
            {
                const std::complex<double> bin (spectrum[1][k].re, spectrum[1][k].im);
                // With false, the forward transform scales by 2 / size, so the bin is multiplied
                // by size / 2 before it is compared with the plain sum. Bin k is the response at
                // frequency k for a sample rate of size.
                ASSERT_LT (std::abs (bin * (size / 2.0) - test::responseAt (signal, k, size)), 1e-10)
                    << size << " " << k;
            }

            // Bins split into real and imaginary parts are the same numbers as the pairs, both ways.
            const auto row = samples.sliceRows (1, 1);
            ABuffer<MyComplex<double>> pairs (1, fft.numBins());
            std::vector<double> re (static_cast<std::size_t> (fft.numBins())), im (re), fromSplit (signal);
            // With true that scale is left out, which is the form the split calls produce. The
            // comparisons are exact, so both layouts must go through the same arithmetic.
            fft.forward (pairs, row, true);
            fft.forwardRawSplit (re.data(), im.data(), row);

            for (int k = 0; k < fft.numBins(); ++k)
                ASSERT_EQ (MyComplex (re[static_cast<std::size_t> (k)], im[static_cast<std::size_t> (k)]), pairs[0][k])
                    << size << " " << k;

            fft.inverseRawSplit (fromSplit.data(), re.data(), im.data());
            // This overwrites row 1 of the storage, so the split result is kept in a vector of its
            // own for the comparison.
            fft.inverse (row, pairs, true);
            EXPECT_EQ (fromSplit, std::vector<double> (row[0], row[0] + size)) << size;
        }
    }
}

TEST (FFTKernel, ReadsAmplitudesThroughANormalisedWindow)
{
    FFTKernel<float> fft (1024, WindowType::blackmanHarris, true);
    // 100 cycles in 1024 samples fall exactly on bin 100, and normalising by the mean makes the
    // bin show the amplitude: 0.5 is -6.02 dB. Bin 110 is beyond the window's main lobe. The
    // silent second channel must read -300, not minus infinity.
    const auto input = channelsOf<float> ({ test::sine (1024, 100, 1024, 0.5), test::Signal (1024) });
    ABuffer<float> db (2, 513);
    fft.magnitudeDb (db, input, false, WindowNorm::byMean);

    EXPECT_NEAR (db[0][100], -6.0206, 1e-3);
    EXPECT_LT (db[0][110], -90);
    EXPECT_THAT (signalOf (db, 1), near (test::Signal (513, -300), 1e-3));
}

TEST (FFTKernel, DesignsCentredResponsesFromMagnitudes)
{
    FFTKernel<double> fft (8);
    ABuffer<double> taps (2, 8);
    // A flat response gives a single tap at size / 2. Its height is 4 because false undoes a scale
    // of 2 / 8.
    fft.zeroPhaseFromMagnitude (taps, bufferOf<double> ({ { 1, 1, 1, 1, 1 } }), false);
    EXPECT_THAT (rowOf (taps), near ({ 0, 0, 0, 0, 4, 0, 0, 0 }, 1e-12));

    // 2 + cos (w) is the response of the taps 1/2, 2, 1/2, and the window is 3/4 beside its centre.
    ABuffer<double> db (1, 5);

    for (int k = 0; k < 5; ++k)
        db[0][k] = test::toDb (2 + std::cos (std::numbers::pi * k / 4));

    fft.init (8, WindowType::hann);
    // A single row of decibels serves both rows of taps. With true the taps keep their own size,
    // so the centre is 2 and its neighbours are 0.5 * 0.75 = 0.375. The second init has replaced
    // the kernel's earlier setup.
    fft.linearPhaseFromDb (taps, db, true);
    EXPECT_THAT (rowOf (taps, 1), near ({ 0, 0, 0, 0.375, 2, 0.375, 0, 0 }, 1e-8));
}

template <typename T>
int heapCallsOfRoundTrip (int size)
{
    FFTKernel<T> fft (size, WindowType::hann);
    ABuffer<T> samples (1, size);
    ABuffer<MyComplex<T>> spectrum (1, fft.numBins());

    // The very first transform is counted too, so nothing may be left to be allocated on first
    // use.
    return heapCallsOf (
        [&]
        {
            fft.forward (spectrum, samples, false);
            fft.inverse (samples, spectrum, false);
        });
}

TEST (FFTKernel, PowersOfTwoRunWithoutAllocating)
{
    for (int size = 256; size <= 16384; size *= 2)
    {
        EXPECT_EQ (heapCallsOfRoundTrip<float> (size), 0) << size;
        EXPECT_EQ (heapCallsOfRoundTrip<double> (size), 0) << size;
    }
}

// Against the whole transform, for every way of cutting it, each pass taken apart from the others: a join or a part
// that mixed up two sequences, a twiddle or a bin beyond a half would show at once.
TEST (RealFFTInPasses, GivesTheWholeTransformBothWaysHoweverItIsCut)
{
    for (const auto& [size, longestPass] :
         { std::pair { 16, 16 }, { 16, 8 }, { 16, 2 }, { 256, 64 }, { 4096, 512 }, { 16384, 4096 }, { 16384, 1024 } })
    {
        RealFFTInPasses<double> passes;
        passes.init (size, longestPass);

        // A frame half of which is silent, as a convolution transforms it, and then a full one.
        for (const int filled : { size / 2, size })
        {
            const auto signal = test::noise (filled, static_cast<unsigned> (size + filled));
            std::vector<double> samples (static_cast<std::size_t> (size));
            // The vector starts at zero, so when only half is filled the second half stays silent.
            std::ranges::copy (signal, samples.begin());
            FFTKernel<double> whole (size);
            const auto bins = static_cast<std::size_t> (whole.numBins());
            // The output starts at 7 so that a sample no pass has written shows up in the
            // comparison.
            std::vector<double> re (bins), im (bins), wholeRe (bins), wholeIm (bins), back (samples.size(), 7.0);
            whole.forwardRawSplit (wholeRe.data(), wholeIm.data(),
                                   AudioBufferView<const double>::ofRow (samples.data(), size));

            EXPECT_EQ (heapCallsOf (
                           [&]
                           {
                               for (int pass = 0; pass < passes.passes(); ++pass)
                                   passes.forwardPass (pass, re.data(), im.data(), samples.data());
                           }),
                       0);
            // The transform is unscaled and its values grow with the size, so the tolerance grows
            // too.
            EXPECT_LT (test::maxDifference (re, wholeRe), 1e-11 * size) << size << " " << longestPass;
            EXPECT_LT (test::maxDifference (im, wholeIm), 1e-11 * size) << size << " " << longestPass;

            // The spectrum is read only before the last S passes.
            const int sequences = size / longestPass;
            EXPECT_EQ (heapCallsOf (
                           [&]
                           {
                               for (int pass = 0; pass < passes.passes(); ++pass)
                               {
                                   passes.inversePass (pass, back.data(), re.data(), im.data());

                                   // With P passes and S sequences, the spectrum is spoilt right
                                   // after pass P - 1 - S and again after each later one. For 16
                                   // cut into 8, S is 2, so the last two passes must work without
                                   // it.
                                   if (pass + sequences >= passes.passes() - 1)
                                   {
                                       std::ranges::fill (re, 1e9);
                                       std::ranges::fill (im, 1e9);
                                   }
                               }
                           }),
                       0);
            // The samples return at their original level, so the inverse passes carry the division
            // by the size themselves.
            EXPECT_LT (test::maxDifference (back, samples), 1e-13) << size << " " << longestPass;
        }
    }
}

TEST (FFTKernelThreads, ManyThreadsMayPlanAtOnce)
{
    std::vector<std::jthread> threads;

    // The threads starting at 2 and 5 step through the same sizes from 5 on, so equal sizes are
    // planned at the same time as well as different ones. The start is captured by value because
    // the loop variable changes.
    for (int first = 2; first < 6; ++first)
        threads.emplace_back (
            [first]
            {
                for (int size = first; size < 300; size += 3)
                {
                    FFTKernel<float> fft (size);
                    ABuffer<float> magnitudes (1, fft.numBins());
                    fft.magnitude (magnitudes, channelsOf<float> ({ test::impulse (size, 1) }), true);
                    // An impulse has magnitude 1 in every bin when the scale is left out, so the
                    // mean is 1 at each size.
                    EXPECT_NEAR (magnitudes.view().mean(), 1.0, 1e-5);
                }
            });
}
} // namespace
