#include "Rows.h"
#include "SharedBeside.h"

#include "dsp/convolution/IRConvolver.h"
#include "dsp/convolution/NoiseSumMemo.h"
#include "dsp/math/CPUType.h"
#include "support/Signals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <type_traits>

using namespace dsp1d;
using namespace rows;

namespace
{
test::Signal responseOf (int length, unsigned seed)
{
    return test::noise (length, seed, std::sqrt (3.0 / length));
}

/** The same bits, zeros of both signs told apart. */
bool sameBits (const ABuffer<double>& a, const ABuffer<double>& b)
{
    if (!a.hasShape (b.rows(), b.length()))
        return false;

    for (int row = 0; row < a.rows(); ++row)
        if (std::memcmp (a[row], b[row], static_cast<std::size_t> (a.length()) * sizeof (double)) != 0)
            return false;

    return true;
}

/** Lengths on either side of where the later stages change their layout, and within the head alone. */
constexpr int lengths[] { 1500, 20000, IRConvolver<double>::longestShortLayout,
                          IRConvolver<double>::longestShortLayout + 1, 60000 };
} // namespace

// A copy would carry the id by which kernels know what they read in the lanes to lanes that then go apart.
static_assert (!std::is_copy_constructible_v<SharedFrameTransforms<double>>);
static_assert (!std::is_copy_assignable_v<SharedFrameTransforms<double>>);

// Convolvers of one input that share their frames, while their outputs are switched off and on, their responses are
// replaced row by row or resized across the change of layout, their noise is switched, and they move from one set of
// shared frames to another, give the bits of twins that share nothing, in calls of 1 to 8192 samples.
class SharedFrameTransformsAtLevel : public testing::TestWithParam<CPUType::Level>
{
protected:
    // The highest level runs as far as this processor goes.
    void SetUp() override { CPUType::limitTo (GetParam()); }
    void TearDown() override { CPUType::limitTo (CPUType::avx512); }
};

INSTANTIATE_TEST_SUITE_P (LowestAndHighestLevel, SharedFrameTransformsAtLevel,
                          testing::Values (CPUType::sse2, CPUType::avx512));

TEST_P (SharedFrameTransformsAtLevel, ConvolversThatAreSwitchedResizedAndMovedStillGiveTheirOwnBits)
{
    constexpr int convolverCount = 6, total = 150000;
    SharedBeside sharedA { 1 }, sharedB { 1 };

    // Zeros of both signs and tiny numbers as well as noise, so that frames agree bit for bit or only in value.
    auto input = test::noise (total, 3);
    for (int i = 20000; i < 40000; ++i)
        input[static_cast<std::size_t> (i)] = (i / 700) % 2 == 0 ? 0.0 : -0.0;
    for (int i = 40000; i < 45000; ++i)
        input[static_cast<std::size_t> (i)] = 1e-310 * ((i % 3) - 1);

    std::vector<std::unique_ptr<IRConvolver<double>>> sharing, alone;
    std::vector<ABuffer<double>> sharedOut, aloneOut;
    std::vector<int> lengthOf;

    for (int c = 0; c < convolverCount; ++c)
    {
        const int length = lengths[static_cast<std::size_t> (c) % std::size (lengths)];
        lengthOf.push_back (length);

        for (auto* convolvers : { &sharing, &alone })
        {
            auto& convolver = *convolvers->emplace_back (std::make_unique<IRConvolver<double>>());
            convolver.setStepPhase (0.17 * c);
            convolver.setInputs (1);
            convolver.setImpulse (channelsOf<double> ({ responseOf (length, 1), responseOf (length, 2) }));
        }

        sharedOut.push_back (channelsOf<double> ({ input, input }));
        aloneOut.push_back (channelsOf<double> ({ input, input }));
    }

    std::mt19937 random (11);
    const auto chance = [&] (int inAThousand) { return std::uniform_int_distribution (0, 999) (random) < inAThousand; };
    std::vector<bool> onB (convolverCount, false);
    int events = 0;
    long long allocations = 0;

    for (int done = 0; done < total;)
    {
        const int longest = chance (20) ? 8192 : 700;
        const int count = std::min (std::uniform_int_distribution (1, longest) (random), total - done);

        for (std::size_t c = 0; c < sharing.size(); ++c)
        {
            const auto both = [&] (auto change)
            {
                change (*sharing[c]);
                change (*alone[c]);
                ++events;
            };

            if (chance (30))
            {
                const bool on = !sharing[c]->isReady() || chance (500);
                both ([&] (IRConvolver<double>& convolver) { convolver.setOutputEnabled (1, on); });
            }

            if (chance (20))
            {
                const auto row = channelsOf<double> ({ responseOf (lengthOf[c], static_cast<unsigned> (done)) });
                const int first = chance (500) ? 0 : 1;
                both ([&] (IRConvolver<double>& convolver) { convolver.setIRRows (first, row); });
            }

            if (chance (5))
            {
                // Across the change of layout, or to the same length, which only clears.
                lengthOf[c] = lengths[std::uniform_int_distribution<std::size_t> (0, std::size (lengths) - 1) (random)];
                const auto rows = channelsOf<double> ({ responseOf (lengthOf[c], 5), responseOf (lengthOf[c], 6) });
                both (
                    [&] (IRConvolver<double>& convolver)
                    {
                        convolver.setIRSize (2, lengthOf[c]);
                        convolver.setIRRows (0, rows);
                    });
            }

            if (chance (10))
            {
                const bool on = chance (500);
                both ([&] (IRConvolver<double>& convolver) { convolver.setNoiseShaping (on); });
            }

            if (chance (5))
                both ([&] (IRConvolver<double>& convolver) { convolver.reset(); });

            if (chance (10))
                onB[c] = !onB[c];

            const auto call = [&] (ABuffer<double>& signal) { return signal.view().slice (done, count); };
            auto* const shared = onB[c] ? &sharedB : &sharedA;
            allocations += heapCallsOf (
                [&] {
                    sharing[c]->process (call (sharedOut[c]), call (sharedOut[c]), shared->with ({ .position = done }));
                });
            alone[c]->process (call (aloneOut[c]), call (aloneOut[c]), { .position = done });
        }

        done += count;
    }

    ASSERT_GT (events, 100);
    EXPECT_EQ (allocations, 0);

    for (std::size_t c = 0; c < sharing.size(); ++c)
        EXPECT_TRUE (sameBits (sharedOut[c], aloneOut[c])) << "convolver " << c;
}

// A convolver that moves to other shared frames while one of its long transforms is made in passes finishes it
// itself, and does not take up a transform of another input that has the same place there.
TEST (SharedFrameTransforms, AConvolverMovedInTheMiddleOfATransformInPassesGivesItsOwnBits)
{
    constexpr int taps = IRConvolver<double>::longestShortLayout + 3000, blockSize = 32;
    constexpr int period = IRConvolver<double>::longestPeriod, total = 4 * period;
    const auto ir = channelsOf<double> ({ responseOf (taps, 7) });
    const auto input = test::noise (total, 8), otherInput = test::noise (total, 9);

    // Into the first passes of a frame handed over at the start of a period.
    for (const int movedAt : { 2 * period + 320, 2 * period + 640 })
    {
        SharedBeside sharedA { 1 }, sharedB { 1 };
        IRConvolver<double> moved, alone, other;

        for (auto* convolver : { &moved, &alone, &other })
        {
            convolver->setInputs (1);
            convolver->setPlannedCalls (blockSize);
            convolver->setImpulse (ir);
        }

        auto movedOut = channelsOf<double> ({ input }), aloneOut = channelsOf<double> ({ input });
        auto otherOut = channelsOf<double> ({ otherInput });

        for (int done = 0; done < total; done += blockSize)
        {
            const auto call = [&] (ABuffer<double>& signal) { return signal.view().slice (done, blockSize); };
            other.process (call (otherOut), call (otherOut), sharedB.with ({ .position = done }));
            moved.process (call (movedOut), call (movedOut),
                           (done < movedAt ? sharedA : sharedB).with ({ .position = done }));
            alone.process (call (aloneOut), call (aloneOut), { .position = done });
        }

        EXPECT_TRUE (sameBits (movedOut, aloneOut)) << "moved at " << movedAt;
    }
}

// Sums asked for in stretches that lie inside, straddle, precede, follow or stand apart from those made before are, bit
// for bit, what the noise makes when asked alone; those of another number of partitions, state or partition length are
// not mixed in, and a length it was not sized for finds nothing.
TEST (NoiseSumMemo, GivesTheSumsTheNoiseMakesForAnyStretchesInAnyOrder)
{
    constexpr int partitions[] { 512, 1024 };
    struct Ask
    {
        int first, count, partitions, skipBefore;
    };

    constexpr Ask asks[] { { 200, 64, 9, 0 }, { 100, 40, 9, 0 },  { 120, 120, 9, 0 }, { 96, 200, 9, 0 },
                           { 90, 50, 9, 0 },  { 400, 113, 9, 0 }, { 0, 16, 9, 0 },    { 8, 400, 9, 0 },
                           { 0, 513, 9, 0 },  { 50, 30, 8, 0 },   { 40, 60, 9, 1 },   { 0, 513, 1, 0 },
                           { 30, 90, 9, 0 } };

    // The same state at each length, so that only the length tells their sums apart.
    std::array<RandFFTNoiseShaping<double>, std::size (partitions)> noises;
    for (std::size_t n = 0; n < noises.size(); ++n)
    {
        noises[n].resize (2 * partitions[n]);
        noises[n].skip (3);
    }

    NoiseSumMemo<double> memo;
    memo.resize (partitions);
    std::vector<double> expected (1025);

    for (const auto& ask : asks)
        for (std::size_t n = 0; n < noises.size(); ++n)
        {
            // The same stretches of the spectrum at each length.
            const int scale = partitions[n] / partitions[0], first = scale * ask.first;
            const int count = std::min (scale * ask.count, partitions[n] + 1 - first);
            auto& noise = noises[n];
            noise.skip (ask.skipBefore);
            const double* found = memo.sumAhead (noise, first, count, ask.partitions);
            noise.sumAhead (expected.data(), first, count, ask.partitions);
            ASSERT_NE (found, nullptr);
            EXPECT_EQ (std::memcmp (found, expected.data(), static_cast<std::size_t> (count) * sizeof (double)), 0)
                << "bins from " << first << ", " << count << " of them, " << ask.partitions << " partitions of "
                << partitions[n];
        }

    RandFFTNoiseShaping<double> unsized;
    unsized.resize (2 * 256);
    EXPECT_EQ (memo.sumAhead (unsized, 0, 16, 9), nullptr);
}
