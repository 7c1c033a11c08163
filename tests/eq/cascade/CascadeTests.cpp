/*
 * Compares the cascade filters with a slow reference that runs the difference equation in 128
 * bits. The tests go from the single-section kernel, through the band filter with its crossfades,
 * to the host that takes complex samples. The reference crossfade is built from two reference
 * filters, so a test states a change of design as two cascades, a start sample and a length. Most
 * of the care goes into when a fade starts: a new target waits for the end of the current
 * interval, unless the filter rests flat.
 */
#include "../design/DesignHelpers.h"
#include "eq/cascade/TDF2FilterHost.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

namespace dsp1d
{
namespace
{
using enum EQFilterType;
using test::Band;
using test::maxDifference;
using test::Signal;

constexpr double rate = 48000.0;

/** The difference equation itself, in 128 bits. */
Signal filtered (const SectionCascade& digital, const Signal& input)
{
    std::vector<__float128> samples (input.begin(), input.end());

    // Sections run in series, each over the whole signal and from rest. a[0] is never read, so the
    // coefficients must be normalised to a[0] = 1. An empty cascade returns the input as it is,
    // which the tests below use for "flat".
    for (const auto& [b, a] : digital)
    {
        __float128 x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        for (auto& sample : samples)
        {
            const __float128 y = b[0] * sample + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2;
            // `sample` must still hold the input here, so the history moves on before the output
            // overwrites it.
            x2 = std::exchange (x1, sample);
            y2 = std::exchange (y1, y);
            sample = y;
        }
    }

    return { samples.begin(), samples.end() };
}

/** (1 - g)·from{x} + to{g·x}, with g rising from sample `start` along a raised cosine. */
Signal crossfaded (const SectionCascade& from, const SectionCascade& to, Signal input, int start, int length)
{
    const auto ramp = [=] (std::size_t i)
    { return (1.0 - std::cos (std::numbers::pi * std::clamp ((double (i) - start) / length, 0.0, 1.0))) / 2.0; };
    // The outgoing filter needs the input at full level, so it runs before the loop below scales
    // `input` in place. The incoming filter is faded at its input and the outgoing one at its
    // output, so the new filter starts from silence.
    const auto outgoing = filtered (from, input);

    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] *= ramp (i);

    auto output = filtered (to, input);

    for (std::size_t i = 0; i < input.size(); ++i)
        output[i] += (1.0 - ramp (i)) * outgoing[i];

    return output;
}

AudioBufferView<double> rowsOf (Signal& samples, int rows)
{
    // The rows lie one after another in the signal's own memory, so the signal must outlive the
    // view. A size that isn't a multiple of `rows` leaves its last samples out of the view.
    return { samples.data(), int (samples.size()) / rows, rows, int (samples.size()) / rows };
}

template <int doubleDouble>
void expectExactInEveryChannel (double tolerance)
{
    constexpr int length = 8001, fadeLength = 999;

    for (const Band& band : { Band { bell, 20, 12, 4 },
                              { bell, 1000, -18, 0.5 },
                              { bell, 9000, 6 },
                              { highPass, 20 },
                              { lowPass, 5000, 0, 1, 5 },
                              { flatGain, 1000, -6 } })
    {
        const auto digital = band.digital (rate);
        TDF2Band<16, doubleDouble> filter (fadeLength);
        // Three channels are set but four rows are passed. The fourth must come back untouched,
        // hence the empty cascade expected for it below.
        filter.setChannels (3);
        filter.setSections (digital);

        // Each row has 8001 samples, eight intervals of 999 and 9 more, so intervals end in
        // mid-block with no change waiting. The first design applies from the first sample,
        // without a fade.
        auto input = test::noise (4 * length), output = input;
        filter.processPlanar (rowsOf (output, 4));

        for (int row = 0; row < 4; ++row)
        {
            const auto x = rowsOf (input, 4).rowSpan (row);
            const auto expected = filtered (row < 3 ? digital : SectionCascade {}, { x.begin(), x.end() });
            EXPECT_LT (maxDifference (rowsOf (output, 4).rowSpan (row), expected), tolerance)
                << band << ", row " << row;
        }
    }
}

TEST (TDF2Band, PlainArithmeticMatchesTheDifferenceEquation)
{
    expectExactInEveryChannel<0> (1e-11);
}
TEST (TDF2Band, DoubleDoubleArithmeticMatchesTheDifferenceEquation)
{
    expectExactInEveryChannel<1> (1e-11);
}

TEST (TDF2Band, DoubleDoubleRemovesTheRoundingNoiseOfALowSection)
{
    // With the offset's tiny DC cancelled, what is left of H{x} + H{3x} - 2·H{2x} is rounding noise alone.
    const auto roundingNoise = [] (TDF2BandBase&& filter)
    {
        auto input = test::noise (20000);

        // Rounded to float, a sample has 24 significant bits, so its products with 2 and 3 are
        // exact in double. Otherwise the scaling would add rounding noise of its own to the
        // measurement.
        for (auto& x : input)
            x = float (x);

        filter.setChannels (1);
        filter.setSections (Band { bell, 10, 30, 40 }.digital (192000));
        Signal sum (input.size());

        // The weights cancel both parts: 1·1 + 3·1 - 2·2 = 0 for the signal and 1 + 1 - 2 = 0 for
        // the offset. The latter holds because reset() starts each run from the same state.
        for (const auto& [gain, weight] : { std::pair { 1.0, 1.0 }, { 3.0, 1.0 }, { 2.0, -2.0 } })
        {
            auto block = input;
            rowsOf (block, 1).scale (gain);
            filter.reset();
            filter.processPlanar (rowsOf (block, 1));
            rowsOf (sum, 1).addScaledFrom (rowsOf (block, 1), weight);
        }

        return test::peak (sum);
    };

    const int fadeLength = 100;
    EXPECT_GT (roundingNoise (TDF2Band<16, 0> (fadeLength)), 1e-13);
    EXPECT_LT (roundingNoise (TDF2Band<16, 1> (fadeLength)), 2e-15);
}

TEST (TDF2Band, FadesToTheNewestTargetWhenTheIntervalEnds)
{
    constexpr int fadeLength = 1500;
    const auto first = Band { bell, 200, 9 }.digital (rate), last = Band { highPass, 3000, 0, 1, 6 }.digital (rate);
    const auto input = test::noise (5000);
    auto output = input;

    TDF2Band<16, 0> filter (fadeLength);
    filter.setChannels (1);
    filter.setSections (first);
    filter.processPlanar (rowsOf (output, 1).slice (0, 400));
    // After 400 of 1500 samples the filter isn't settled, although it already plays `first` in
    // full.
    EXPECT_FALSE (filter.isSettled());

    // Both targets arrive at sample 400, within the first interval. The fade starts at 1500 and
    // goes straight to `last`, so the notch is never heard.
    filter.setSections (Band { notch }.digital (rate));
    filter.setSections (last);
    // This call ends at sample 3000, exactly where the fade from 1500 does, so the filter has just
    // settled when the same target is set again.
    filter.processPlanar (rowsOf (output, 1).slice (400, 2600));

    // The same target again starts no second fade.
    filter.setSections (last);
    EXPECT_TRUE (filter.isSettled());
    filter.processPlanar (rowsOf (output, 1).slice (3000, 2000));
    EXPECT_LT (maxDifference (output, crossfaded (first, last, input, fadeLength, fadeLength)), 1e-11);
}

template <bool doubleDouble>
void expectNoDenormalStates()
{
    for (const double frequency : { 500.0, 12000.0 })
    {
        TDF2SectionCoefficients section (Band { bell, frequency, 6 }.digital (rate).section (0));
        TDF2SectionState<double, doubleDouble> state;
        auto block = test::impulse (100000);
        runSection (state, RowSamples { block.data() }, int (block.size()), section);

        // The wrapper gives plain and double-double states the same `hi` to test. An impulse
        // followed by 99999 zeros would let the states die away if the alternating offset didn't
        // keep them up; isnormal also rejects a state of exactly zero.
        const auto [s1, s2] = std::pair (DoubleDouble<double> { state.s1 }, DoubleDouble<double> { state.s2 });
        EXPECT_TRUE (std::isnormal (s1.hi) && std::isnormal (s2.hi)) << frequency;
        EXPECT_LT (std::abs (block.back()), 1e-13);
    }
}

TEST (TDF2Band, CrossfadesEveryRowOfAPlanarBlock)
{
    // Three rows share the outgoing filter's scratch space, which is smaller than this block.
    constexpr int length = 3000, fadeLength = 1200, changeAt = 700;
    const auto first = Band { bell, 700, 9, 3 }.digital (rate), last = Band { lowPass, 2000, 0, 2, 3 }.digital (rate);
    auto input = test::noise (3 * length, 7), output = input;

    TDF2Band<16, 0> filter (fadeLength);
    filter.setChannels (3);
    filter.setSections (first);
    filter.processPlanar (rowsOf (output, 3).slice (0, changeAt));
    filter.setSections (last);
    // This one call of 2300 samples holds 500 samples of waiting, the whole fade of 1200 and 600
    // samples of the new filter alone.
    filter.processPlanar (rowsOf (output, 3).slice (changeAt, length - changeAt));

    for (int row = 0; row < 3; ++row)
    {
        const auto x = rowsOf (input, 3).rowSpan (row);
        const auto expected = crossfaded (first, last, { x.begin(), x.end() }, fadeLength, fadeLength);
        EXPECT_LT (maxDifference (rowsOf (output, 3).rowSpan (row), expected), 1e-11) << row;
    }
}

template <bool doubleDouble>
void expectUnitSectionsToPassSamplesAsTheyAre()
{
    const Signal input { 1, -2, 3.25, -4, 0.5 };

    // The identity is skipped; b0 = 1, b1 = a1, b2 = a2 runs, but its residual is nothing.
    for (const bool identity : { true, false })
    {
        TDF2SectionCoefficients section (identity ? FilterSection::constant (1)
                                                  : FilterSection { { 1, 0.3, -0.2 }, { 1, 0.3, -0.2 } });

        // Four sign changes bring the offset back to 1e-18 and five leave it at -1e-18. A skipped
        // identity must not touch it at either length.
        for (const int length : { 4, 5 })
        {
            using State = TDF2SectionState<double, doubleDouble>;
            State state;
            // States other than zero would show in the output if the residual path had any gain.
            state.s1 = state.s2 = typename State::Number { 3.0 };
            auto block = input;
            runSection (state, RowSamples { block.data() }, length, section);

            EXPECT_EQ (block, input) << identity << ", " << length;
            EXPECT_EQ (state.offset, identity || length % 2 == 0 ? 1e-18 : -1e-18) << identity << ", " << length;

            if (identity)
            {
                EXPECT_EQ (DoubleDouble<double> { state.s1 }.hi, 3.0);
            }
        }
    }
}

TEST (TDF2Kernels, UnitSectionsPassSamplesAsTheyAreAndFlipTheOffsetPerSample)
{
    expectUnitSectionsToPassSamplesAsTheyAre<false>();
    expectUnitSectionsToPassSamplesAsTheyAre<true>();
}

TEST (TDF2Kernels, APlainGainCarriesHalfTheAlternatingOffset)
{
    // 0.5 runs transposed with c = 1 and a residual of -0.5: y = 0.5·x ± 0.5·1e-18.
    TDF2SectionCoefficients half (FilterSection::constant (0.5));
    TDF2SectionState<double, false> state;
    Signal block { 0, 0, 2, 0, -8 };
    runSection (state, RowSamples { block.data() }, int (block.size()), half);

    // Beside 1 and -4 an offset of 5e-19 is lost to rounding, so it is the zero inputs at 0, 1 and
    // 3 that prove its size and alternating sign.
    for (std::size_t i = 0; i < block.size(); ++i)
        EXPECT_DOUBLE_EQ (block[i], (i == 2 ? 1.0 : i == 4 ? -4.0 : 0.0) + (i % 2 == 0 ? 5e-19 : -5e-19)) << i;
}

TEST (TDF2Kernels, StatesNeverDecayIntoDenormals)
{
    expectNoDenormalStates<false>();
    expectNoDenormalStates<true>();
}

TEST (TDF2Kernels, TheFormFollowsTheCharacteristicFrequency)
{
    // No sample rate is passed to the coefficients, so the bell is designed at 44100 Hz for its
    // 1000 Hz to read as 1000. The plain gain reports 22050, half that rate.
    const auto mid = TDF2SectionCoefficients (Band { bell, 1000, 6 }.digital (44100).section (0)).realisation();
    EXPECT_NEAR (mid.characteristicFrequency, 1000.0, 1e-6);
    EXPECT_NEAR (mid.feedThrough, 0.5230, 1e-4);
    EXPECT_FALSE (mid.transposed);

    const auto half = TDF2SectionCoefficients (FilterSection::constant (0.5)).realisation();
    EXPECT_EQ (half.characteristicFrequency, 22050.0);
    EXPECT_NEAR (half.gainFactor, 1.0, 1e-12);
    EXPECT_TRUE (half.transposed);
}

/** Runs a host on noise in its left channel and the negated noise in its right. */
class FilterHost : public testing::TestWithParam<int>
{
protected:
    // This is the host's 80 ms at 48000 Hz, 0.08·48000 = 3840 samples. It must follow both the
    // rate and the value given to `host`.
    static constexpr int fadeLength = 3840;

    FilterHost() { host.setSampleRate (rate, 2); }

    void design (const Band& band, bool jump)
    {
        host.design (band.type, band.slope, band.frequency, band.q, band.gainDb, band.gainDb, jump);
    }

    /** Calls `change` after `changeAt` samples. Returns the left output. */
    Signal run (int changeAt, auto change)
    {
        std::vector<MyComplex<double>> in, out (input.size());
        Signal left (input.size());

        for (const double x : input)
            in.push_back ({ x, -x });

        // The guard starts after the buffers are allocated and is read before the results are
        // gathered. It therefore counts allocations by process() and by `change`, so a new design
        // must not allocate either.
        test::AllocationGuard guard;

        for (int start = 0, end = 0; start < int (input.size()); start = end)
        {
            if (start == changeAt)
                change();

            // A block is cut short at `changeAt`, so the change falls on that exact sample. With
            // blocks of 128 and a change at 1000, the block from 896 ends at 1000 instead of 1024.
            end = std::min (start + GetParam(), start < changeAt ? changeAt : int (input.size()));
            host.process (AudioBufferView<MyComplex<double>>::ofRow (out.data() + start, end - start),
                          AudioBufferView<const MyComplex<double>>::ofRow (in.data() + start, end - start));
        }

        EXPECT_EQ (guard.count(), 0);
        std::ranges::transform (out, left.begin(), &MyComplex<double>::re);
        // The filter is linear, so opposite inputs must give opposite outputs. A mix-up between
        // channels or a state shared by them would break the sum.
        EXPECT_TRUE (std::ranges::all_of (out, [] (auto y) { return std::abs (y.re + y.im) < 1e-11; }));
        return left;
    }

    const Band boost { bell, 300, 12 }, cut { lowPass, 4000, 0, 1, 4 };
    const Signal input = test::noise (3 * fadeLength);
    TDF2FilterHost host { 80.0 };
};

TEST_P (FilterHost, FadesBetweenDesigns)
{
    design (boost, true);
    // The change at 1000 waits for the interval's end at 3840, and the fade lasts until 7680.
    const auto output = run (1000, [&] { design (cut, false); });
    EXPECT_LT (
        maxDifference (output, crossfaded (boost.digital (rate), cut.digital (rate), input, fadeLength, fadeLength)),
        1e-11);
}

TEST_P (FilterHost, FadesToFlatEvenWhenSwitchedAtAnIntervalsEnd)
{
    design (boost, true);
    const auto output = run (fadeLength, [&] { host.setFlat(); });
    // A change that arrives on the boundary itself still starts its fade there and doesn't wait
    // for the next one.
    EXPECT_LT (maxDifference (output, crossfaded (boost.digital (rate), {}, input, fadeLength, fadeLength)), 1e-11);
}

TEST_P (FilterHost, FadesInAtOnceAfterRestingFlat)
{
    host.setFlat();
    const auto output = run (1000, [&] { design (cut, false); });
    // From flat the fade starts at the change itself, sample 1000, instead of at 3840.
    EXPECT_LT (maxDifference (output, crossfaded ({}, cut.digital (rate), input, 1000, fadeLength)), 1e-11);
}

TEST_P (FilterHost, KeepsItsDesignWhenTheArithmeticChanges)
{
    design (boost, false);
    host.setDoubleDouble (true);
    // The design must survive the switch of arithmetic, and before any sample has run it applies
    // without a fade even though no jump was asked for.
    EXPECT_LT (maxDifference (run (0, [] {}), filtered (boost.digital (rate), input)), 1e-11);
}

// An interval of 3840 is a whole number of blocks of 1 and of 128, but ends inside a block of
// 1000.
INSTANTIATE_TEST_SUITE_P (Blocks, FilterHost, testing::Values (1, 128, 1000));
} // namespace
} // namespace dsp1d
