#include "Rows.h"
#include "SharedBeside.h"

#include "dsp/convolution/ConvolveArrays.h"
#include "dsp/convolution/CrossfadeIRConvolver.h"
#include "dsp/math/CPUType.h"
#include "support/Signals.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <numeric>
#include <random>
#include <tuple>

using namespace dsp1d;
using namespace rows;
using test::Signal;

namespace
{
// Beyond the length up to which the later stages run in the shorter layout.
constexpr int longLayoutTaps = IRConvolver<double>::longestShortLayout + 3000;

Signal unitEnergyIR (int length, unsigned seed)
{
    return test::noise (length, seed, std::sqrt (3.0 / length));
}

/** Processes in place, in calls of random length. */
template <typename Convolver, typename T>
void run (Convolver& convolver, AudioBufferView<T> signal, int longestCall)
{
    std::mt19937 random (1);

    for (int done = 0; done < signal.length;)
    {
        const int count = std::min (std::uniform_int_distribution (0, longestCall) (random), signal.length - done);
        convolver.process (signal.slice (done, count), signal.slice (done, count));
        done += count;
    }
}

/** As run(), from `position` of a count. */
template <typename T>
void runFrom (IRConvolver<T>& convolver, long long position, AudioBufferView<T> signal, int longestCall)
{
    std::mt19937 random (1);

    for (int done = 0; done < signal.length;)
    {
        const int count = std::min (std::uniform_int_distribution (0, longestCall) (random), signal.length - done);
        convolver.process (signal.slice (done, count), signal.slice (done, count), { .position = position + done });
        done += count;
    }
}

template <typename T>
ABuffer<T> convolved (const Signal& input, const Signal& ir, int blockSize, bool noise)
{
    IRConvolver<T> convolver;
    convolver.setNoiseShaping (noise);
    convolver.setInputs (1);
    convolver.setPlannedCalls (blockSize);
    convolver.setImpulse (channelsOf<double> ({ ir }));

    auto signal = channelsOf<T> ({ input });
    EXPECT_EQ (heapCallsOf ([&] { run (convolver, signal.view(), blockSize); }), 0);
    return signal;
}

class IRConvolverOfLength : public testing::TestWithParam<int>
{};

INSTANTIATE_TEST_SUITE_P (Taps, IRConvolverOfLength,
                          testing::Values (1, 300, 2048, 2049, 4096, 4097, 4800, 20000,
                                           IRConvolver<double>::longestShortLayout,
                                           IRConvolver<double>::longestShortLayout + 1));

TEST_P (IRConvolverOfLength, MatchesTheDirectSum)
{
    const auto input = test::noise (GetParam() + 9000), ir = unitEnergyIR (GetParam(), 2);
    const auto expected = test::convolve (input, ir);

    for (const int blockSize : { 64, 512, 1024, 10000 })
    {
        SCOPED_TRACE (blockSize);
        EXPECT_LT (test::maxDifference (signalOf (convolved<double> (input, ir, blockSize, false)), expected), 1e-12);
        EXPECT_LT (test::maxDifference (signalOf (convolved<float> (input, ir, blockSize, true)), expected), 5e-5);
        EXPECT_THAT (test::maxDifference (signalOf (convolved<double> (input, ir, blockSize, true)), expected),
                     testing::AllOf (testing::Gt (1e-11), testing::Lt (1e-7)));
    }
}

// Sized for one length and then another, whichever layout each takes, and given rows of that length.
TEST (IRConvolver, ResizedToAnyLengthGivesTheDirectSumOfItsNewRows)
{
    const auto input = test::noise (20000, 21);

    for (const auto& [first, second] : { std::pair { 20000, longLayoutTaps },
                                         { longLayoutTaps, 20000 },
                                         { longLayoutTaps, longLayoutTaps },
                                         { 3000, 20000 } })
    {
        IRConvolver<double> convolver;
        convolver.setNoiseShaping (false);
        convolver.setInputs (1);
        convolver.setIRSize (1, first);
        const auto old = unitEnergyIR (first, 22), ir = unitEnergyIR (second, 23);
        convolver.setIRRows (0, AudioBufferView<const double>::ofRow (old.data(), first));
        auto earlier = channelsOf<double> ({ test::noise (5000, 24) });
        run (convolver, earlier.view(), 300);

        convolver.setIRSize (1, second);
        convolver.setIRRows (0, AudioBufferView<const double>::ofRow (ir.data(), second));
        auto signal = channelsOf<double> ({ input });
        run (convolver, signal.view(), 700);
        const auto expected = test::convolve (input, ir);
        EXPECT_LT (test::maxDifference (rowOf (signal), { expected.begin(), expected.begin() + signal.length() }),
                   1e-12)
            << first << " then " << second << " taps";
    }
}

// In either layout of the later stages.
TEST (IRConvolver, GivesTheSameBitsWithNoiseAtEveryCPULevel)
{
    const auto highest = CPUType::level();

    for (const int taps : { 5000, longLayoutTaps })
    {
        const auto input = test::noise (taps + 9000), ir = unitEnergyIR (taps, 2);
        const auto render = [&] (CPUType::Level level)
        {
            CPUType::limitTo (level);
            return std::pair { signalOf (convolved<double> (input, ir, 128, true)),
                               signalOf (convolved<float> (input, ir, 100, true)) };
        };

        const auto baseline = render (CPUType::sse2);

        for (const auto level : { CPUType::sse41, CPUType::avx, CPUType::avx2Fma, CPUType::avx512 })
        {
            if (level > highest)
                break;

            EXPECT_EQ (render (level), baseline) << level << ", " << taps << " taps";
        }
    }

    CPUType::limitTo (CPUType::avx512);

    if (highest < CPUType::avx512)
        GTEST_SKIP() << "This processor runs no level above " << highest << ", so the levels above were not compared";
}

TEST (IRConvolver, MatchesTheDirectSumForCallsOfEveryLength)
{
    for (const int taps : { 20000, longLayoutTaps })
    {
        const auto ir = unitEnergyIR (taps, 3);

        // Lengths 1, 2, 3 ... and then down from 8192, so that every length comes once with every stage at work.
        Signal lengths;
        for (int length = 1; length <= 300; ++length)
            lengths.push_back (length);
        for (int length = 8192; length > 300; length -= 331)
            lengths.push_back (length);

        const auto total = static_cast<int> (std::reduce (lengths.begin(), lengths.end()));
        const auto input = test::noise (total, 4);
        const auto expected = test::convolve (input, ir);

        // At phases that hand the later stages' frames over at the start of their periods, within them, and late,
        // with plans made for calls of every length.
        for (const auto& [announced, phase] :
             { std::pair { 1, 0.0 }, { 8192, 0.0 }, { 8192, 0.37 }, { 1, 0.999 }, { 300, 0.5 } })
        {
            IRConvolver<double> convolver;
            convolver.setNoiseShaping (false);
            convolver.setStepPhase (phase);
            convolver.setInputs (1);
            convolver.setPlannedCalls (announced);
            convolver.setImpulse (channelsOf<double> ({ ir }));
            auto signal = channelsOf<double> ({ input });

            for (int done = 0; const double length : lengths)
            {
                const auto call = signal.slice (done, static_cast<int> (length));
                convolver.process (call, call);
                done += static_cast<int> (length);
            }

            EXPECT_LT (test::maxDifference (rowOf (signal), { expected.begin(), expected.begin() + total }), 1e-12)
                << taps << " taps, phase " << phase;
        }
    }
}

namespace
{
/** Convolvers that share their frames, each beside a twin that makes its own, set up and fed alike, in place. */
class SharingAndAlone
{
public:
    /** A pair, each set up by `setUp`, with the signal that it turns into its output. */
    template <typename SetUp>
    void add (SetUp setUp, const ABuffer<double>& signal)
    {
        for (auto* convolvers : { &sharing, &alone })
            setUp (*convolvers->emplace_back (std::make_unique<IRConvolver<double>>()));

        sharedOut.push_back (signal);
        aloneOut.push_back (signal);
    }

    template <typename Change>
    void change (std::size_t pair, Change change)
    {
        change (*sharing[pair]);
        change (*alone[pair]);
    }

    /** With `inStep`, at `start` of the count that every pair follows, as the first call after a reset may be;
        otherwise where the pair's own count has come to.
    */
    void process (std::size_t pair, int start, int count, bool inStep = false) noexcept
    {
        const auto call = [&] (ABuffer<double>& signal) { return signal.view().slice (start, count); };

        if (inStep)
        {
            sharing[pair]->process (call (sharedOut[pair]), call (sharedOut[pair]),
                                    shared.with ({ .position = start }));
            alone[pair]->process (call (aloneOut[pair]), call (aloneOut[pair]), { .position = start });
            return;
        }

        sharing[pair]->process (call (sharedOut[pair]), call (sharedOut[pair]),
                                shared.with (sharing[pair]->nextCall()));
        alone[pair]->process (call (aloneOut[pair]), call (aloneOut[pair]));
    }

    void expectTheSameBits() const
    {
        for (std::size_t pair = 0; pair < sharedOut.size(); ++pair)
            EXPECT_TRUE (sharedOut[pair] == aloneOut[pair]) << "pair " << pair;
    }

private:
    SharedBeside shared { 1 };
    std::vector<std::unique_ptr<IRConvolver<double>>> sharing, alone;
    std::vector<ABuffer<double>> sharedOut, aloneOut;
};

/** Convolvers side by side, each with its output, and the transforms of their input that some of them share. */
template <std::size_t count>
struct SideBySide
{
    explicit SideBySide (int inputs) : shared (inputs) {}

    void setUp (std::size_t i, double stepPhase, int inputs, const Rows<double>& ir, int length)
    {
        convolvers[i].setStepPhase (stepPhase);
        convolvers[i].setInputs (inputs);
        convolvers[i].setImpulse (channelsOf<double> (ir));
        outputs[i].resize (convolvers[i].outputChannels(), length);
    }

    /** How far the outputs of `a` and `b` are apart in row `row`, from sample `from` up to `until`. */
    double difference (std::size_t a, std::size_t b, int row, int from, int until) const
    {
        const auto heard = [&] (const ABuffer<double>& output)
        { return Signal (output[row] + from, output[row] + until); };
        return test::maxDifference (heard (outputs[a]), heard (outputs[b]));
    }

    std::array<IRConvolver<double>, count> convolvers;
    std::array<ABuffer<double>, count> outputs;
    SharedBeside shared;
};
} // namespace

// Convolvers that share their input's transforms give the bits of those that make their own, in every stage, also when
// one hears another input, or is reset and hears silence where the others hear the past, with its frames begun anew
// or where the others' are.
TEST (IRConvolver, SharingTheInputsTransformsChangesNoBit)
{
    struct Listener
    {
        int taps;
        unsigned inputSeed;
        int resetAt;
        double phase;
        bool inStep = false;
    };

    constexpr Listener listeners[] { { 3000, 1, -1, 0.0 },
                                     { 300, 1, -1, 0.0 },
                                     { 20000, 1, 5000, 0.5 },
                                     { 12000, 1, -1, 0.9 },
                                     { 3000, 2, -1, 0.2 },
                                     { 20000, 1, -1, 0.0 },
                                     { 20000, 1, 9000, 0.3, true },
                                     { longLayoutTaps, 1, -1, 0.7 },
                                     { longLayoutTaps, 1, 9000, 0.1, true } };
    constexpr int total = 30000;
    SharingAndAlone convolvers;

    for (const auto& listener : listeners)
        convolvers.add (
            [&] (IRConvolver<double>& convolver)
            {
                convolver.setStepPhase (listener.phase);
                convolver.setInputs (1);
                convolver.setImpulse (channelsOf<double> ({ unitEnergyIR (listener.taps, 7) }));
            },
            channelsOf<double> ({ test::noise (total, listener.inputSeed) }));

    std::mt19937 random (3);

    for (int done = 0; done < total;)
    {
        const int count = std::min (std::uniform_int_distribution (1, 300) (random), total - done);

        for (std::size_t i = 0; i < std::size (listeners); ++i)
        {
            const bool resets = listeners[i].resetAt >= done && listeners[i].resetAt < done + count;

            if (resets)
                convolvers.change (i, [] (IRConvolver<double>& convolver) { convolver.reset(); });

            // All but those in step begin their frames anew.
            convolvers.process (i, done, count, resets && listeners[i].inStep);
        }

        done += count;
    }

    convolvers.expectTheSameBits();
}

// Convolvers that share their frames take the noise sums that others in the same noise state made, and still give the
// bits of those that make their own: heads and later stages, steps at different phases, one and two outputs, calls
// longer than the sums are kept for, and convolvers in other states, whose noise was switched off and on mid-frame,
// that were reset at other times or that had heard more before.
TEST (IRConvolver, SharingTheNoiseSumsChangesNoBit)
{
    struct Listener
    {
        int taps, irChannels;
        double stepPhase;
        int heardBefore, resetAt, noiseOffAt, noiseOnAt;
    };

    constexpr Listener listeners[] {
        { 20000, 1, 0.0, 0, -1, -1, -1 },
        { 20000, 1, 0.35, 0, -1, -1, -1 },
        { 20000, 2, 0.8, 0, -1, -1, -1 },
        { 20000, 1, 0.6, 0, 9100, -1, -1 },
        { 20000, 1, 0.2, 0, -1, 5061, 7077 },
        { 20000, 1, 0.1, 0, 16500, -1, -1 },
        { 20000, 1, 0.5, 333, -1, -1, -1 },
        { 3000, 1, 0.9, 0, -1, -1, -1 },
        { 3000, 1, 0.4, 0, 3700, -1, -1 },
        { 12000, 1, 0.7, 0, -1, 1100, 1101 },
        { 300, 1, 0.0, 0, -1, -1, -1 },
        { longLayoutTaps, 1, 0.45, 0, -1, -1, -1 },
        { longLayoutTaps, 1, 0.05, 0, 9100, -1, -1 },
    };
    constexpr int total = 40000;
    const auto input = test::noise (total, 1);
    SharingAndAlone convolvers;

    for (const auto& listener : listeners)
    {
        Rows<double> ir;
        for (unsigned seed = 7; static_cast<int> (ir.size()) < listener.irChannels; ++seed)
            ir.push_back (unitEnergyIR (listener.taps, seed));

        // Each output row starts as the input, and only the first row is heard.
        convolvers.add (
            [&] (IRConvolver<double>& convolver)
            {
                convolver.setStepPhase (listener.stepPhase);
                convolver.setInputs (1);
                convolver.setImpulse (channelsOf<double> (ir));
                if (listener.heardBefore > 0)
                {
                    auto before = channelsOf<double> ({ test::noise (listener.heardBefore, 2) });
                    convolver.process (before, before);
                }
            },
            channelsOf<double> (Rows<double> (static_cast<std::size_t> (listener.irChannels), input)));
    }

    std::mt19937 random (5);

    for (int done = 0; done < total;)
    {
        const int count = std::min (std::uniform_int_distribution (1, 1500) (random), total - done);

        for (std::size_t i = 0; i < std::size (listeners); ++i)
        {
            const auto& listener = listeners[i];
            const auto now = [&] (int at) { return at >= done && at < done + count; };

            if (now (listener.resetAt))
                convolvers.change (i, [] (IRConvolver<double>& convolver) { convolver.reset(); });

            for (const auto& [at, on] : { std::pair { listener.noiseOffAt, false }, { listener.noiseOnAt, true } })
                if (now (at))
                    convolvers.change (i, [on] (IRConvolver<double>& convolver) { convolver.setNoiseShaping (on); });

            convolvers.process (i, done, count);
        }

        done += count;
    }

    convolvers.expectTheSameBits();
}

// Convolvers read older input spectra from a lane they share while they are in step with it, and their own otherwise.
// Here there are more streams than lanes, streams that agree for a while (silence) and then part, convolvers that
// pause, run a while without sharing, or are reset out of step, lanes that keep fewer frames than are read, and lanes
// made anew midway, fewer or more: each still gives the bits of a twin that shares nothing.
TEST (IRConvolver, ConvolversOutOfStepWithTheirSharedLanesStillGiveTheirOwnBits)
{
    struct Listener
    {
        int taps;
        unsigned seed;
        int silentUntil, resetAt, pausedFrom, pausedFor, aloneFrom, aloneFor;
    };

    constexpr Listener listeners[] {
        { 20000, 1, 0, -1, -1, 0, -1, 0 },
        { 20000, 1, 0, 7001, -1, 0, -1, 0 },
        { 12000, 1, 0, -1, 9000, 30000, -1, 0 },
        { 20000, 1, 0, -1, -1, 0, 15000, 10000 },
        { 20000, 2, 0, -1, -1, 0, -1, 0 },
        { 6000, 3, 20000, -1, -1, 0, -1, 0 },
        { 20000, 4, 26000, 3001, -1, 0, -1, 0 },
        { 300, 1, 0, -1, -1, 0, -1, 0 },
        { 20000, 5, 0, -1, -1, 0, 15000, 10000 },
        { longLayoutTaps, 1, 0, 7001, -1, 0, -1, 0 },
        { longLayoutTaps, 6, 0, -1, 9000, 30000, -1, 0 },
    };
    constexpr int total = 110000, lanesAnewAt = 60000;
    const auto within = [] (int at, int from, int length) { return at >= from && at < from + length; };

    const auto& later = PartitionPlan::laterStagePartitions[1];
    const int partitions[] { PartitionPlan::defaultCalls, PartitionPlan::firstStagePartition, later[0], later[1] };
    const int fewFrames[] { 2, 3, 2, 2 };
    const std::function<void (SharedBeside&)> laneSetups[] {
        [] (auto& shared) { IRConvolver<double>::prepareShared (shared.transforms, shared.noiseSums, 1); },
        [&] (auto& shared)
        { shared.transforms.resize (2, partitions, fewFrames), shared.noiseSums.resize (partitions); },
        [&] (auto& shared)
        { shared.transforms.resize (8, partitions, fewFrames), shared.noiseSums.resize (partitions); },
    };

    for (std::size_t setup = 0; setup < std::size (laneSetups); ++setup)
    {
        SharedBeside shared { 1 };
        laneSetups[setup](shared);
        std::vector<std::unique_ptr<IRConvolver<double>>> sharing, alone;
        std::vector<ABuffer<double>> sharedOut, aloneOut;

        for (const auto& listener : listeners)
        {
            auto input = test::noise (total, listener.seed);
            std::fill_n (input.begin(), listener.silentUntil, 0.0);

            for (auto* convolvers : { &sharing, &alone })
            {
                auto& convolver = *convolvers->emplace_back (std::make_unique<IRConvolver<double>>());
                convolver.setInputs (1);
                convolver.setImpulse (channelsOf<double> ({ unitEnergyIR (listener.taps, 7) }));
                (convolvers == &sharing ? sharedOut : aloneOut).push_back (channelsOf<double> ({ input }));
            }
        }

        std::mt19937 random (5);

        for (int done = 0; done < total;)
        {
            const int count = std::min (std::uniform_int_distribution (1, 600) (random), total - done);

            if (within (lanesAnewAt, done, count))
                laneSetups[(setup + 1) % std::size (laneSetups)](shared);

            for (std::size_t i = 0; i < std::size (listeners); ++i)
            {
                const auto& listener = listeners[i];

                if (within (listener.resetAt, done, count))
                {
                    sharing[i]->reset();
                    alone[i]->reset();
                }

                if (within (done, listener.pausedFrom, listener.pausedFor))
                    continue;

                const auto call = [&] (ABuffer<double>& signal) { return signal.view().slice (done, count); };
                const bool shares = !within (done, listener.aloneFrom, listener.aloneFor);
                sharing[i]->process (call (sharedOut[i]), call (sharedOut[i]),
                                     shared.with (sharing[i]->nextCall(), shares));
                alone[i]->process (call (aloneOut[i]), call (aloneOut[i]));
            }

            done += count;
        }

        for (std::size_t i = 0; i < std::size (listeners); ++i)
            EXPECT_TRUE (sharedOut[i] == aloneOut[i]) << "lane setup " << setup << ", listener " << i;
    }
}

/** At the lowest CPU level and at the highest this processor has, with a response in either layout of the later
    stages.
*/
class IRConvolverAtLevel : public testing::TestWithParam<std::tuple<CPUType::Level, int>>
{
protected:
    void SetUp() override { CPUType::limitTo (std::get<0> (GetParam())); }
    void TearDown() override { CPUType::limitTo (CPUType::avx512); }
};

INSTANTIATE_TEST_SUITE_P (LowestAndHighestLevel, IRConvolverAtLevel,
                          testing::Combine (testing::Values (CPUType::sse2, CPUType::avx512),
                                            testing::Values (20000, longLayoutTaps - 1)));

TEST_P (IRConvolverAtLevel, MatchesTheDirectSumForCallsOfEachLengthUpTo8192)
{
    // A sparse response with taps at the edges of every stage keeps the direct sum of 33 million samples cheap.
    // Two channels, each input through its own response.
    const int last = std::get<1> (GetParam());
    const std::pair<int, double> taps[] { { 0, 0.5 },      { 1, -0.3 },     { 127, 0.2 },    { 128, -0.25 },
                                          { 1023, 0.1 },   { 1024, -0.15 }, { 1535, 0.2 },   { 1536, 0.05 },
                                          { 2047, 0.15 },  { 2048, 0.3 },   { 3071, -0.2 },  { 4095, -0.05 },
                                          { 4096, 0.1 },   { 8191, 0.1 },   { 8192, -0.35 }, { 12345, 0.2 },
                                          { 16384, 0.25 }, { last, -0.1 } };
    constexpr int channels = 2;
    constexpr double secondChannelGain = -0.7;
    const auto gainOf = [] (int channel) { return channel == 0 ? 1.0 : secondChannelGain; };
    Rows<double> irs (channels, Signal (static_cast<std::size_t> (last + 1)));
    for (int channel = 0; channel < channels; ++channel)
        for (const auto& [at, value] : taps)
            irs[static_cast<std::size_t> (channel)][static_cast<std::size_t> (at)] = gainOf (channel) * value;

    // Each length once, in an order that puts long calls after short ones and short after long.
    std::vector<int> lengths (8192);
    std::iota (lengths.begin(), lengths.end(), 1);
    std::shuffle (lengths.begin(), lengths.end(), std::mt19937 (7));

    // At phases that hand the later stages' frames over at the start of their periods and late in them.
    for (const auto& [announced, phase] : { std::pair { 1, 0.0 }, { 8192, 0.999 } })
    {
        IRConvolver<double> convolver;
        convolver.setNoiseShaping (false);
        convolver.setStepPhase (phase);
        convolver.setInputs (channels);
        convolver.setPlannedCalls (announced);
        convolver.setImpulse (channelsOf<double> (irs));

        std::mt19937 random (3);
        std::uniform_real_distribution sample (-1.0, 1.0);
        constexpr std::int64_t kept = 1 << 16;
        std::vector<double> past (channels * kept);
        const auto input = [&] (int channel, std::int64_t index) -> double&
        { return past[static_cast<std::size_t> (channel * kept + (index & (kept - 1)))]; };
        ABuffer<double> call (channels, 8192);
        std::int64_t position = 0;
        double worst = 0.0;

        for (const int length : lengths)
        {
            for (int channel = 0; channel < channels; ++channel)
                for (int i = 0; i < length; ++i)
                    call[channel][i] = input (channel, position + i) = sample (random);

            convolver.process (call.slice (0, length), call.slice (0, length));

            for (int channel = 0; channel < channels; ++channel)
                for (int i = 0; i < length; ++i)
                {
                    double expected = 0.0;
                    for (const auto& [at, value] : taps)
                        if (position + i >= at)
                            expected += gainOf (channel) * value * input (channel, position + i - at);
                    worst = std::max (worst, std::abs (call[channel][i] - expected));
                }

            position += length;
        }

        EXPECT_LT (worst, 1e-12) << "announced " << announced << ", phase " << phase << ", last tap " << last;
    }
}

TEST (IRConvolver, AConvolverHeardForAWhileGivesThoseSamplesExactly)
{
    // A limit set at 7000 ends where a period of the later stages begins, at 7168 or 8192, or one sample into it, or
    // elsewhere; calls of many lengths.
    constexpr int start = 7000, total = 20000;
    const auto input = test::noise (total, 6);

    for (const int taps : { 20000, longLayoutTaps })
        for (const double phase : { 0.0, 0.8 })
            for (const int heard : { 1, 168, 169, 1192, 1193, 1920, 9000 })
            {
                const auto ir = unitEnergyIR (taps, 5);
                std::array<ABuffer<double>, 2> signals { channelsOf<double> ({ input }),
                                                         channelsOf<double> ({ input }) };
                std::array<IRConvolver<double>, 2> convolvers;
                std::mt19937 random (4);

                for (auto& convolver : convolvers)
                {
                    convolver.setStepPhase (phase);
                    convolver.setInputs (1);
                    convolver.setImpulse (channelsOf<double> ({ ir }));
                }

                IRConvolver<double>::Call heardCall { .heardUntil = start + heard };

                for (int done = 0; done < total;)
                {
                    const int until = done < start ? start : total;
                    const int count = std::min (std::uniform_int_distribution (1, 700) (random), until - done);
                    heardCall.position = done;

                    for (std::size_t i = 0; i < 2; ++i)
                    {
                        const auto call = signals[i].view().slice (done, count);
                        convolvers[i].process (call, call,
                                               i == 1 ? heardCall : IRConvolver<double>::Call { .position = done });
                    }

                    done += count;
                }

                const auto heardPart = [&] (const ABuffer<double>& signal)
                { return Signal (signal[0], signal[0] + start + heard); };
                EXPECT_EQ (test::maxDifference (heardPart (signals[1]), heardPart (signals[0])), 0.0)
                    << heard << ", phase " << phase << ", " << taps << " taps";
                EXPECT_TRUE (
                    std::all_of (signals[1][0], signals[1][0] + total, [] (double x) { return std::isfinite (x); }));
            }
}

// A convolver that is not heard for a while, as one that waits to fade in, gives the bits of one that did all the work
// from then on: in the head and every stage of either layout, mono and stereo, in calls of one length or of random odd
// lengths, sharing its frames' transforms with a neighbour or not, and after a reset in the wait. It makes fewer
// transforms while it waits.
TEST (IRConvolver, AConvolverUnheardForAWhileGivesTheSamplesAfterExactly)
{
    struct Case
    {
        int taps, channels, call; // A call below zero is of random odd lengths up to minus it.
        double phase;
        bool shares, resetInWait;
    };

    constexpr Case cases[] {
        { 1500, 2, 64, 0.0, false, false },
        { 20000, 2, 1, 0.3, false, false },
        { 20000, 2, 7, 0.8, true, false },
        { 20000, 2, 64, 0.0, true, true },
        { 20000, 1, 4096, 0.5, false, false },
        { 20000, 2, -701, 0.6, true, false },
        { longLayoutTaps, 2, 64, 0.2, true, false },
        { longLayoutTaps, 2, -701, 0.9, false, true },
        { longLayoutTaps, 2, 4096, 0.4, true, false },
        { longLayoutTaps, 1, 7, 0.7, false, false },
    };
    constexpr int start = 9000, after = 20000;

    for (const auto& [taps, channels, call, phase, shares, resetInWait] : cases)
        for (const int unheard : { 1, 300, 1920, 5000, 13000 })
        {
            const int total = start + unheard + after;
            Rows<double> input, ir;
            for (unsigned row = 0; row < static_cast<unsigned> (channels); ++row)
            {
                input.push_back (test::noise (total, 30 + row));
                ir.push_back (unitEnergyIR (taps, 40 + row));
            }

            // The first waits, the second does all the work, and the third plays beside the first.
            SideBySide<3> group (channels);
            auto& [convolvers, outputs, shared] = group;
            group.setUp (0, phase, channels, ir, total);
            group.setUp (1, phase, channels, ir, total);
            group.setUp (2, 0.5, channels, { unitEnergyIR (taps, 50) }, total);

            const auto in = channelsOf<double> (input);
            const int resetAt = resetInWait ? start + unheard / 2 : -1;
            std::array<long long, 2> waitTransforms {};
            std::array<IRConvolver<double>::Call, 3> calls {};
            calls[0].unheardUntil = start + unheard;
            std::mt19937 random (7);

            for (int done = 0; done < total;)
            {
                const int wanted = call > 0 ? call : 2 * std::uniform_int_distribution (0, -call / 2) (random) + 1;
                const int next = done < start ? start : done < resetAt ? resetAt : total;
                const int count = std::min (wanted, next - done);

                for (std::size_t i = 0; i < 3; ++i)
                {
                    // A reset forgets the windows, which its owner then holds anew.
                    if (done == resetAt)
                    {
                        convolvers[i].reset();
                        calls[i] = {};
                    }

                    calls[i].position = done;
                    calls[i] = shared.with (calls[i], shares && i != 1);
                    const auto before = convolvers[i].transformsMade();
                    convolvers[i].process (outputs[i].view().slice (done, count), in.view().slice (done, count),
                                           calls[i]);

                    if (i < 2 && done >= start && done < start + unheard)
                        waitTransforms[i] += convolvers[i].transformsMade() - before;
                }

                done += count;
            }

            const int heardFrom = resetAt >= 0 ? resetAt : start + unheard;
            const auto what = [&]
            {
                return testing::Message() << taps << " taps, " << channels << " channels, calls of " << call
                                          << ", unheard for " << unheard;
            };

            for (int row = 0; row < outputs[0].rows(); ++row)
            {
                EXPECT_EQ (group.difference (0, 1, row, heardFrom, total), 0.0) << what() << ", row " << row;
                EXPECT_TRUE (std::all_of (outputs[0][row], outputs[0][row] + total,
                                          [] (double x) { return std::isfinite (x); }));
            }

            if (unheard >= 1920 && !resetInWait)
            {
                EXPECT_LT (waitTransforms[0], waitTransforms[1]) << what();
            }
        }
}

// What a convolver gives once it is heard again does not depend on what changed while it waited: noise switched, an
// output turned off and on, a busy stretch or an end of hearing across the wait, a reset to a shared position, an IR
// held whole in the head or reaching into the second layout, one or two outputs, calls of any length. A neighbour
// that shares lanes with it gives the bits of a twin that shares nothing, and no call allocates.
TEST (IRConvolver, WhatChangesWhileUnheardLeavesTheSamplesAfterExact)
{
    enum class Event
    {
        none,
        noiseOff,
        noiseOn,
        outputOff,
        busyAcross,
        heardAcross,
        resetAt,
    };

    struct Case
    {
        int taps, inputs, irRows, call; // A call below zero is of random lengths up to minus it.
        Event event;
    };

    constexpr Case cases[] {
        { 2048, 1, 1, 64, Event::none },
        { 2049, 2, 2, 63, Event::noiseOff },
        { 2049, 1, 2, 65, Event::noiseOn },
        { 20000, 2, 2, 127, Event::outputOff },
        { 20000, 1, 2, 1, Event::busyAcross },
        { 20000, 2, 2, 8192, Event::heardAcross },
        { 20000, 1, 1, -300, Event::resetAt },
        { longLayoutTaps, 2, 2, 64, Event::noiseOn },
        { longLayoutTaps, 1, 2, -4096, Event::outputOff },
        { longLayoutTaps, 2, 2, 7, Event::busyAcross },
        { longLayoutTaps, 1, 1, 4096, Event::noiseOff },
        { longLayoutTaps, 2, 2, -900, Event::heardAcross },
    };
    constexpr int start = 3 * IRConvolver<double>::longestPeriod, after = 14000;

    for (const auto& [taps, inputs, irRows, call, event] : cases)
        for (const int unheard : { 1, 127, 128, 129, 511, 512, 2048, 2049, 4095, 4096, 8192, 12289 })
        {
            const int total = start + unheard + after, at = start + unheard / 2;
            Rows<double> inputRows, ir, otherIR;
            for (unsigned row = 0; row < static_cast<unsigned> (inputs); ++row)
                inputRows.push_back (test::noise (total, 60 + row));
            for (unsigned row = 0; row < static_cast<unsigned> (irRows); ++row)
            {
                ir.push_back (unitEnergyIR (taps, 70 + row));
                otherIR.push_back (unitEnergyIR (taps, 80 + row));
            }

            // The first waits and shares, the second does all the work; the third shares beside the first, the fourth
            // is its twin that shares nothing.
            SideBySide<4> group (inputs);
            auto& [convolvers, outputs, shared] = group;

            for (std::size_t i = 0; i < 4; ++i)
            {
                group.setUp (i, i < 2 ? 0.3 : 0.7, inputs, i < 2 ? ir : otherIR, total);
                convolvers[i].setNoiseShaping (event != Event::noiseOn);
            }

            const auto in = channelsOf<double> (inputRows);
            std::array<IRConvolver<double>::Call, 4> calls {};
            calls[0].unheardUntil = start + unheard;
            std::mt19937 random (11);
            int heapCalls = 0;

            for (int done = 0; done < total;)
            {
                const int wanted = call > 0 ? call : std::uniform_int_distribution (1, -call) (random);
                const int next = done < start ? start : done < at ? at : total;
                const int count = std::min (wanted, next - done);

                for (std::size_t i = 0; i < 4; ++i)
                {
                    auto& convolver = convolvers[i];

                    if (done == start && i < 2 && event == Event::busyAcross)
                        calls[i].busyUntil = start + unheard + 3000;
                    if (done == start && i < 2 && event == Event::heardAcross)
                        calls[i].heardUntil = start + unheard + 5000;
                    if (done == at && i < 2 && (event == Event::noiseOff || event == Event::noiseOn))
                        convolver.setNoiseShaping (event == Event::noiseOn);
                    if (done == at && i < 2 && event == Event::outputOff)
                        convolver.setOutputEnabled (1, false);
                    if (done == start + unheard && i < 2 && event == Event::outputOff)
                        convolver.setOutputEnabled (1, true);
                    if (done == at && event == Event::resetAt)
                    {
                        convolver.reset();
                        calls[i] = {};
                    }

                    calls[i].position = done;
                    calls[i] = shared.with (calls[i], i == 0 || i == 2);
                    heapCalls += heapCallsOf (
                        [&] {
                            convolver.process (outputs[i].view().slice (done, count), in.view().slice (done, count),
                                               calls[i]);
                        });
                }

                done += count;
            }

            const int heardFrom = event == Event::resetAt ? at : start + unheard;
            const int heardUntil = event == Event::heardAcross ? start + unheard + 5000 : total;
            const auto what = [&]
            {
                return testing::Message()
                       << taps << " taps, " << inputs << " in, " << irRows << " IR rows, calls of " << call
                       << ", event " << static_cast<int> (event) << ", unheard for " << unheard;
            };

            for (int row = 0; row < outputs[0].rows(); ++row)
                EXPECT_EQ (group.difference (0, 1, row, heardFrom, heardUntil), 0.0) << what() << ", row " << row;

            EXPECT_TRUE (outputs[2] == outputs[3]) << what();
            EXPECT_EQ (heapCalls, 0) << what();
        }
}

// A convolver that leaves the steps that can wait until after a busy stretch gives the same bits. A stretch that begins
// just after the longest stage has taken a frame over, and is shorter than its period, holds fewer steps.
TEST (IRConvolver, ABusyStretchMovesStepsOutOfItAndChangesNoBit)
{
    constexpr int start = 2 * 4096 + 64, total = 470 * 64;
    const auto input = test::noise (total, 14);

    for (const int taps : { 40000, longLayoutTaps })
        for (const double phase : { 0.0, 0.3, 0.9 })
            for (const int busy : { 1920, 3000, 8192 })
            {
                const auto ir = unitEnergyIR (taps, 13);
                std::array<ABuffer<double>, 2> signals { channelsOf<double> ({ input }),
                                                         channelsOf<double> ({ input }) };
                std::array<IRConvolver<double>, 2> convolvers;
                std::array<long long, 2> inBusy {};

                for (auto& convolver : convolvers)
                {
                    convolver.setStepPhase (phase);
                    convolver.setInputs (1);
                    convolver.setImpulse (channelsOf<double> ({ ir }));
                }

                const auto stepsOf = [] (const IRConvolver<double>& convolver)
                { return convolver.stepsTaken().first + convolver.stepsTaken().older; };

                for (int done = 0; done < total; done += 64)
                {
                    for (std::size_t i = 0; i < 2; ++i)
                    {
                        const auto before = stepsOf (convolvers[i]);
                        const auto call = signals[i].view().slice (done, 64);
                        convolvers[i].process (
                            call, call,
                            { .position = done,
                              .busyUntil = i == 1 ? start + busy : IRConvolver<double>::Call::never });

                        if (done >= start && done < start + busy)
                            inBusy[i] += stepsOf (convolvers[i]) - before;
                    }
                }

                EXPECT_TRUE (signals[1] == signals[0]) << "phase " << phase << ", busy for " << busy << ", " << taps;

                if (busy < 4096)
                {
                    EXPECT_LT (inBusy[1], inBusy[0]) << "phase " << phase << ", busy for " << busy << ", " << taps;
                }
            }
}

// Switched on again before its later stages' frames are handed over within their periods, after, or across periods, an
// output goes on as if it had never been off.
TEST (IRConvolver, AnOutputBackOnAnywhereInItsPeriodsSoundsAsIfNeverOff)
{
    constexpr int total = 30000, off = 9000;
    const auto input = test::noise (total, 10);

    for (const int taps : { 20000, longLayoutTaps })
        for (const double phase : { 0.0, 0.6 })
            for (const int on : { 9100, 12345, 12800, 19384 })
            {
                const auto ir = channelsOf<double> ({ unitEnergyIR (taps, 8), unitEnergyIR (taps, 9) });
                std::array<IRConvolver<double>, 2> convolvers;
                std::array<ABuffer<double>, 2> outputs { ABuffer<double> (2, total), ABuffer<double> (2, total) };

                for (auto& convolver : convolvers)
                {
                    convolver.setNoiseShaping (false);
                    convolver.setStepPhase (phase);
                    convolver.setInputs (1);
                    convolver.setImpulse (ir);
                }

                const auto in = AudioBufferView<const double>::ofRow (input.data(), total);

                for (int done = 0; done < total;)
                {
                    const int next = done < off ? off : done < on ? on : total;
                    const int count = std::min (64, next - done);

                    if (done == off)
                        convolvers[1].setOutputEnabled (1, false);
                    if (done == on)
                        convolvers[1].setOutputEnabled (1, true);

                    for (std::size_t i = 0; i < 2; ++i)
                        convolvers[i].process (outputs[i].view().slice (done, count), in.slice (done, count));

                    done += count;
                }

                const auto from = [&] (const ABuffer<double>& output, int row, int start)
                { return Signal (output[row] + start, output[row] + total); };
                EXPECT_LT (test::maxDifference (from (outputs[1], 1, on), from (outputs[0], 1, on)), 1e-12)
                    << "phase " << phase << ", on at " << on << ", " << taps << " taps";
                EXPECT_LT (test::maxDifference (from (outputs[1], 0, 0), from (outputs[0], 0, 0)), 1e-12);
            }
}

// Eight convolvers whose phases lie apart, as a group gives its slots, make their results (the transforms of their
// later stages) in different blocks: no block takes more than twice the share of an even spread.
TEST (IRConvolver, ConvolversWithPhasesApartMakeTheirResultsInDifferentBlocks)
{
    constexpr int convolverCount = 8, blockSize = 16, period = 512, blocks = 8 * period / blockSize;
    const auto ir = channelsOf<double> ({ unitEnergyIR (4096, 11) }); // Beyond the head, one stage of 512.
    const auto input = test::noise (blocks * blockSize, 12);
    std::vector<std::unique_ptr<IRConvolver<double>>> convolvers;

    for (int i = 0; i < convolverCount; ++i)
    {
        const double share = i * 0.6180339887498949;
        auto& convolver = *convolvers.emplace_back (std::make_unique<IRConvolver<double>>());
        convolver.setStepPhase (share - std::floor (share));
        convolver.setInputs (1);
        convolver.setImpulse (ir);
    }

    ABuffer<double> out (1, blockSize);
    long long counted = 0, most = 0;

    for (int block = 0; block < blocks; ++block)
    {
        long long taken = 0;
        const auto in = AudioBufferView<const double>::ofRow (input.data() + block * blockSize, blockSize);

        for (auto& convolver : convolvers)
        {
            const auto before = convolver->stepsTaken().first;
            convolver->process (out, in);
            taken += convolver->stepsTaken().first - before;
        }

        // After the first period, which has no frame to hand over.
        if (block >= period / blockSize)
        {
            counted += taken;
            most = std::max (most, taken);
        }
    }

    const double evenShare = static_cast<double> (counted) / (blocks - period / blockSize);
    ASSERT_GT (evenShare, 0.0);
    EXPECT_LE (static_cast<double> (most), 2 * std::ceil (evenShare)) << "an even spread takes " << evenShare;
}

// Eight convolvers of a long stereo response side by side, as the slots of a group are at a high rate, with phases
// one after another: their later stages' steps, whose costs are about even, fall evenly on the blocks, so that no
// block carries much more than its share, whatever the length of the calls.
TEST (IRConvolver, TheLaterStepsOfConvolversSideBySideFallEvenlyOnTheBlocks)
{
    constexpr int convolverCount = 8, cycle = IRConvolver<double>::longestPeriod;
    const auto ir = channelsOf<double> ({ unitEnergyIR (longLayoutTaps, 13), unitEnergyIR (longLayoutTaps, 14) });

    for (const int blockSize : { 16, 32, 100 })
    {
        std::vector<std::unique_ptr<IRConvolver<double>>> convolvers;

        for (int i = 0; i < convolverCount; ++i)
        {
            const double share = (i + 5) * 0.6180339887498949;
            auto& convolver = *convolvers.emplace_back (std::make_unique<IRConvolver<double>>());
            convolver.setStepPhase (share - std::floor (share));
            convolver.setInputs (2);
            convolver.setPlannedCalls (blockSize);
            convolver.setImpulse (ir);
        }

        ABuffer<double> block (2, blockSize);
        const auto steps = [&]
        {
            long long all = 0;
            for (const auto& convolver : convolvers)
                all += convolver->stepsTaken().first + convolver->stepsTaken().older;
            return all;
        };

        // After two cycles, when every stage is at work.
        const int blocks = 4 * cycle / blockSize, counted = blocks / 2;
        long long most = 0, total = 0;

        for (int b = 0; b < blocks; ++b)
        {
            const auto before = steps();

            for (auto& convolver : convolvers)
            {
                block.view().fill (1.0);
                convolver->process (block, block);
            }

            if (b >= blocks - counted)
            {
                most = std::max (most, steps() - before);
                total += steps() - before;
            }
        }

        const double evenShare = static_cast<double> (total) / counted;
        EXPECT_LE (static_cast<double> (most), std::ceil (evenShare) + 2)
            << "calls of " << blockSize << ", an even spread takes " << evenShare;
    }
}

// Convolvers that share their input's transforms leave the later steps that a block has no room for, once one of them
// has filled it, to the blocks after: twins at the same phase, whose steps would all fall on the same blocks, take many
// of them in different blocks, and still sound alike.
TEST (IRConvolver, ConvolversSharingTheirInputPutOffTheStepsThatABlockHasNoRoomFor)
{
    constexpr int blockSize = 32, cycle = IRConvolver<double>::longestPeriod, blocks = 4 * cycle / blockSize;
    const auto ir = channelsOf<double> ({ unitEnergyIR (longLayoutTaps, 21), unitEnergyIR (longLayoutTaps, 22) });
    const auto input = test::noise (blocks * blockSize, 23);
    const auto in = AudioBufferView<const double>::ofRow (input.data(), blocks * blockSize);
    SharedBeside shared { 2 };
    std::array<std::unique_ptr<IRConvolver<double>>, 2> twins;
    std::array<ABuffer<double>, 2> outputs;

    for (std::size_t i = 0; i < twins.size(); ++i)
    {
        twins[i] = std::make_unique<IRConvolver<double>>();
        twins[i]->setStepPhase (0.3);
        twins[i]->setInputs (1);
        twins[i]->setPlannedCalls (blockSize);
        twins[i]->setImpulse (ir);
        outputs[i].resize (2, blocks * blockSize);
    }

    const auto stepsOf = [] (const IRConvolver<double>& convolver)
    { return convolver.stepsTaken().first + convolver.stepsTaken().older; };
    int together = 0, alone = 0;

    for (int b = 0; b < blocks; ++b)
    {
        std::array<long long, 2> taken {};

        for (std::size_t i = 0; i < twins.size(); ++i)
        {
            const auto before = stepsOf (*twins[i]);
            twins[i]->process (outputs[i].view().slice (b * blockSize, blockSize), in.slice (b * blockSize, blockSize),
                               shared.with ({ .position = b * blockSize }));
            taken[i] = stepsOf (*twins[i]) - before;
        }

        // Once every stage is at work.
        if (b >= blocks / 2)
        {
            together += taken[0] > 0 && taken[1] > 0 ? 1 : 0;
            alone += (taken[0] > 0) != (taken[1] > 0) ? 1 : 0;
        }
    }

    EXPECT_TRUE (outputs[0] == outputs[1]);
    EXPECT_GT (4 * alone, together);
}

// Convolvers that share their input's transforms make each forward transform once between them, also the long ones
// that they make in passes, whose passes they take in turns, each where it would have taken its own, and also in calls
// of several frames, where each finds the frames that those before it made in the same call.
TEST (IRConvolver, ConvolversSharingTheirInputMakeEachTransformOnce)
{
    constexpr int convolverCount = 8, cycles = 4, cycle = IRConvolver<double>::longestPeriod;
    const auto ir = channelsOf<double> ({ unitEnergyIR (longLayoutTaps, 15), unitEnergyIR (longLayoutTaps, 16) });

    for (const int blockSize : { 32, 4096, cycle })
    {
        SharedBeside shared { 2 };
        std::vector<std::unique_ptr<IRConvolver<double>>> convolvers;

        // The last hears alone.
        for (int i = 0; i <= convolverCount; ++i)
        {
            const double share = (i + 2) * 0.6180339887498949;
            auto& convolver = *convolvers.emplace_back (std::make_unique<IRConvolver<double>>());
            convolver.setStepPhase (share - std::floor (share));
            convolver.setInputs (2);
            convolver.setPlannedCalls (blockSize);
            convolver.setImpulse (ir);
        }

        const auto input = test::noise (2 * blockSize, 17);
        ABuffer<double> block (2, blockSize);
        std::vector<long long> before (convolvers.size());

        for (int b = 0; b < (cycles + 2) * cycle / blockSize; ++b)
        {
            if (b == 2 * cycle / blockSize)
                for (std::size_t i = 0; i < convolvers.size(); ++i)
                    before[i] = convolvers[i]->transformsMade();

            for (std::size_t i = 0; i < convolvers.size(); ++i)
            {
                for (int row = 0; row < 2; ++row)
                    for (int n = 0; n < blockSize; ++n)
                        block[row][n] = input[static_cast<std::size_t> ((b * 3 + n + row * 5) % (2 * blockSize))];

                convolvers[i]->process (block, block, shared.with (convolvers[i]->nextCall(), i < convolverCount));
            }
        }

        long long sharing = 0;
        for (std::size_t i = 0; i < convolverCount; ++i)
            sharing += convolvers[i]->transformsMade() - before[i];

        // Alone, a forward transform of each input for every frame of the head and of each stage, and the rest
        // inverse ones; shared, one of each forward.
        const auto plan = PartitionPlan::make (longLayoutTaps, blockSize);
        long long framesPerCycle = cycle / plan.headPartition;
        for (const auto& stage : plan.activeStages())
            framesPerCycle += cycle / stage.partition;

        const long long alone = convolvers.back()->transformsMade() - before.back(),
                        forward = 2 * cycles * framesPerCycle;
        ASSERT_GT (alone, forward) << "calls of " << blockSize;
        EXPECT_LE (sharing, forward + convolverCount * (alone - forward)) << "calls of " << blockSize;
    }
}

// Reset at any place of a count that others follow, a convolver gives the direct sum of what it hears from then on.
TEST (IRConvolver, AConvolverResetAtAnyPositionGivesTheDirectSumOfWhatItHearsSince)
{
    const auto before = test::noise (3000, 16), input = test::noise (30000, 17);

    for (const int taps : { 20000, longLayoutTaps })
    {
        const auto ir = unitEnergyIR (taps, 15);
        const auto expected = test::convolve (input, ir);

        for (const double phase : { 0.0, 0.6 })
            for (const long long position : { 0LL, 1LL, 100LL, 511LL, 4095LL, 4097LL, 12345LL, -77LL })
            {
                IRConvolver<double> convolver;
                convolver.setNoiseShaping (false);
                convolver.setStepPhase (phase);
                convolver.setInputs (1);
                convolver.setImpulse (channelsOf<double> ({ ir }));

                auto earlier = channelsOf<double> ({ before });
                run (convolver, earlier.view(), 300);
                convolver.reset();

                auto signal = channelsOf<double> ({ input });
                EXPECT_EQ (heapCallsOf ([&] { runFrom (convolver, position, signal.view(), 700); }), 0);
                EXPECT_LT (test::maxDifference (rowOf (signal), { expected.begin(), expected.begin() + 30000 }), 1e-12)
                    << "phase " << phase << ", at " << position << ", " << taps << " taps";
            }
    }
}

TEST (IRConvolver, PassesInputThroughWithoutAnIRAndForgetsItOnReset)
{
    IRConvolver<double> convolver;
    convolver.setNoiseShaping (false);
    convolver.setInputs (1);
    auto out = bufferOf<double> ({ { 9, 9 }, { 9, 9 } });
    convolver.process (out, bufferOf<double> ({ { 1, 2 } }));
    EXPECT_EQ (rowsOf (out), (Rows<double> { { 1, 2 }, { 0, 0 } }));

    convolver.setImpulse (channelsOf<float> ({ unitEnergyIR (14000, 1) }));
    auto signal = channelsOf<double> ({ test::noise (16000) });
    run (convolver, signal.view(), 64);
    convolver.reset();
    signal.clear();
    run (convolver, signal.view(), 64);
    EXPECT_EQ (signal.view().peak(), 0.0);
}

TEST (PartitionPlan, FitsTheHeadToTheCallsAndToAShortIR)
{
    struct Case
    {
        int taps, calls, headPartition, headEnd, stages;
    };

    // Calls below the shortest head or above the longest get those; an IR shorter than the head gets a partition of
    // twice its length; the head of a long IR reaches to the first stage, which is no shorter than the head.
    for (const auto& [taps, calls, headPartition, headEnd, stages] : { Case { 300, 512, 512, 300, 0 },
                                                                       { 10, 512, 64, 10, 0 },
                                                                       { 2048, 1, 128, 2048, 0 },
                                                                       { 2048, 1024, 1024, 2048, 0 },
                                                                       { 4000, 100, 128, 1024, 1 },
                                                                       { 24000, 512, 512, 1024, 2 },
                                                                       { 24000, 8192, 1024, 2048, 2 },
                                                                       { 3000, 1024, 1024, 2048, 1 },
                                                                       { 65536, 128, 128, 1024, 3 } })
    {
        const auto plan = PartitionPlan::make (taps, calls);
        EXPECT_EQ (plan.headPartition, headPartition) << taps << " taps, calls of " << calls;
        EXPECT_EQ (plan.headEnd, headEnd) << taps << " taps, calls of " << calls;
        ASSERT_EQ (plan.stageCount, stages) << taps << " taps, calls of " << calls;

        // The stages follow each other from the head's end to the IR's, each from twice its partition.
        int end = plan.headEnd;
        for (const auto& stage : plan.activeStages())
        {
            EXPECT_EQ (stage.firstTap, end);
            EXPECT_EQ (stage.firstTap, std::max (2 * stage.partition, plan.headEnd));
            EXPECT_GE (stage.partition, plan.headPartition);
            end = stage.end;
        }
        EXPECT_EQ (end, taps);
    }
}

// A kernel in steps takes as many passes of a transform as the plan says; had the two counted them differently, a
// frame would end before its transforms did, or wait on passes that do not exist.
TEST (PartitionPlan, EachStagesStepsAreThoseItsKernelAndTransformsRun)
{
    bool someAreCut = false;

    for (const int taps : { 4000, 24000, 65536 })
        for (const int calls : { 128, 1024 })
        {
            // The stages are a view into the plan, which has to outlive the loop.
            const auto plan = PartitionPlan::make (taps, calls);

            for (const auto& stage : plan.activeStages())
            {
                SCOPED_TRACE (testing::Message()
                              << taps << " taps, calls of " << calls << ", partition " << stage.partition);
                RealFFTInPasses<double> transform;
                transform.init (2 * stage.partition, PartitionPlan::longestPass);
                EXPECT_EQ (stage.steps.passes, transform.passes());

                StageKernel<double> kernel;
                kernel.setFormat (2, stage.partition);
                kernel.setIR (channelsOf<double> ({ test::noise (stage.end - stage.firstTap, 3) }));
                EXPECT_EQ (stage.steps, static_cast<const PartitionPlan::Steps&> (kernel.frameSteps()));
                someAreCut |= stage.steps.passes > 1;
            }
        }

    EXPECT_TRUE (someAreCut);
}

// The calls of a frame sum the next frame's older partitions ahead, each as far as the frame is filled, so the call
// that finishes a frame sums only its newest partition, the first older one and its own share of the rest; when it
// summed them all, it cost four to eight times the mean.
TEST (ConvolutionKernel, CallsThatFillAFrameShareTheSumsOfTheOlderPartitions)
{
    constexpr int partitions = 8;

    // The longest partition is one for which the share of a frame's bins so far no longer fits in an int.
    for (const auto& [partition, call, frames] : { std::tuple { 128, 1, 40 }, std::tuple { 128, 7, 40 },
                                                   std::tuple { 128, 32, 40 }, std::tuple { 65536, 8192, 12 } })
    {
        SCOPED_TRACE (testing::Message() << "partition " << partition << ", calls of " << call);
        HeadKernel<double> kernel;
        kernel.setFormat (1, partition);
        kernel.setIR (channelsOf<double> ({ test::noise (partition * partitions, 5) }));
        ABuffer<double> signal (1, call);
        long long most = 0;
        int calls = 0;

        for (int done = 0; done < partition * frames; done += call, ++calls)
        {
            signal.view().copyFrom (channelsOf<double> ({ test::noise (call, static_cast<unsigned> (calls)) }));
            const long long before = kernel.binsSummed();
            kernel.process (signal.view(), signal.view());

            // Once every partition hears a frame.
            if (done >= partition * partitions)
                most = std::max (most, kernel.binsSummed() - before);
        }

        // A call's share of the bins, to whole vectors of eight, and a vector more.
        const long long bins = partition + 1, share = (static_cast<long long> (call) * bins / partition + 15) / 8 * 8;
        EXPECT_GT (most, 0);
        EXPECT_LE (most, 2 * bins + (partitions - 2) * share);
    }
}

// Calls that end within a frame sum its newest partition directly, from the older partitions' share brought back to
// samples once: a frame costs one forward transform and two inverse ones however short its calls, where transforming
// the frame as far as it was filled at every call cost a forward and an inverse one a call.
TEST (ConvolutionKernel, ShortCallsTransformEachFrameOnce)
{
    constexpr int partition = 128, frames = 20;

    for (const auto& [call, perFrame] : { std::pair { 1, 3 }, { 32, 3 }, { 64, 3 }, { 128, 2 } })
    {
        HeadKernel<double> kernel;
        kernel.setFormat (1, partition);
        kernel.setIR (channelsOf<double> ({ test::noise (4 * partition, 6) }));
        auto signal = channelsOf<double> ({ test::noise (partition * frames, 7) });

        for (int done = 0; done < signal.length(); done += call)
            kernel.process (signal.view().slice (done, call), signal.view().slice (done, call));

        EXPECT_EQ (kernel.transformsMade(), perFrame * frames) << "calls of " << call;
    }
}

TEST (ConvolutionKernel, RowsReplacedBetweenFramesAreHeardFromTheNextFrame)
{
    // An impulse in the first frame, silence after: the third frame's output is the IR's third partition, of the new
    // IR if it came between the second and the third.
    constexpr int frame = 128, taps = 4 * frame;
    std::mt19937 random (17);
    std::normal_distribution<double> gauss;
    std::vector<double> before (taps), after (taps), in (frame), out (frame);
    std::ranges::generate (before, [&] { return gauss (random); });
    std::ranges::generate (after, [&] { return gauss (random); });

    HeadKernel<double> kernel;
    kernel.setFormat (1, frame);
    kernel.setIR (AudioBufferView<const double>::ofRow (before.data(), taps));
    ASSERT_EQ (kernel.blockSize(), frame);

    for (int block = 0; block < 3; ++block)
    {
        in[0] = block == 0 ? 1.0 : 0.0;

        if (block == 2)
            kernel.setIRRows (0, AudioBufferView<const double>::ofRow (after.data(), taps));

        kernel.process (AudioBufferView<double>::ofRow (out.data(), frame),
                        AudioBufferView<const double>::ofRow (in.data(), frame));
    }

    for (int i = 0; i < frame; ++i)
        ASSERT_NEAR (out[static_cast<std::size_t> (i)], after[static_cast<std::size_t> (2 * frame + i)], 1e-8) << i;
}

// Sized again to the shape it has, a kernel forgets its IR and its history: a row given anew is heard alone from then
// on, and one not given yet is silent, in calls that end within a frame as in those that finish one.
TEST (ConvolutionKernel, ResizedToItsShapeHearsOnlyTheRowsGivenSince)
{
    constexpr int frame = 128, taps = 3 * frame + 5, total = 12 * frame;
    const auto fresh = unitEnergyIR (taps, 31);
    const auto input = test::noise (total, 32);

    for (const int call : { 32, 5, frame })
    {
        HeadKernel<double> kernel;
        kernel.setNoiseShaping (false);
        kernel.setFormat (2, frame);
        kernel.setIR (channelsOf<double> ({ unitEnergyIR (taps, 33), unitEnergyIR (taps, 34) }));
        auto earlier = channelsOf<double> ({ test::noise (total, 35), test::noise (total, 36) });
        run (kernel, earlier.view(), frame);

        kernel.setIRSize (2, taps);
        kernel.setIRRows (0, channelsOf<double> ({ fresh }).view());
        auto signal = channelsOf<double> ({ input, input });

        for (int done = 0; done < total; done += call)
        {
            const int count = std::min (call, total - done);
            kernel.process (signal.view().slice (done, count), signal.view().slice (done, count));
        }

        const auto expected = test::convolve (input, fresh);
        EXPECT_LT (
            test::maxDifference (Signal (signal[0], signal[0] + total), { expected.begin(), expected.begin() + total }),
            1e-12)
            << "calls of " << call;
        EXPECT_EQ (test::maxDifference (Signal (signal[1], signal[1] + total), Signal (total)), 0.0)
            << "calls of " << call;
    }
}

// A kernel told with each call how much of its output is not heard, as before a fade in, gives from the first sample
// heard on the bits of one that did all the work, in calls of any length and wherever that sample falls in its frames,
// also when a later call names a later end, as a wait that grows does. It makes fewer transforms meanwhile.
TEST (ConvolutionKernel, ItsOutputAfterTheSamplesNotHeardIsExact)
{
    constexpr int frame = 128, total = 40 * frame;
    const auto input = test::noise (total, 21), ir = unitEnergyIR (6 * frame, 22);

    for (const int call : { 1, 7, frame, 3 * frame + 5, -700 }) // Below zero: random lengths up to minus it.
        for (const int unheard : { 1, frame - 1, 2 * frame - 1, 2 * frame, 2 * frame + 1, 9 * frame + 3 })
            for (const int grows : { 0, 5 * frame + 1 })
            {
                std::array<HeadKernel<double>, 2> kernels;
                std::array<ABuffer<double>, 2> outputs { ABuffer<double> (1, total), ABuffer<double> (1, total) };
                std::array<long long, 2> transformsWhileUnheard {};

                for (auto& kernel : kernels)
                {
                    kernel.setFormat (1, frame);
                    kernel.setIR (AudioBufferView<const double>::ofRow (ir.data(), static_cast<int> (ir.size())));
                }

                // The end first named, and the one named from its half on.
                const int heardFrom = unheard + grows;
                std::mt19937 random (23);
                const auto in = AudioBufferView<const double>::ofRow (input.data(), total);

                for (int done = 0; done < total;)
                {
                    const int wanted = call > 0 ? call : std::uniform_int_distribution (1, -call) (random);
                    const int count = std::min (wanted, total - done);
                    const int end = done < unheard / 2 ? unheard : heardFrom;

                    for (std::size_t i = 0; i < 2; ++i)
                    {
                        const auto before = kernels[i].transformsMade();
                        const ConvolutionCall<double> at { .position = done,
                                                           .unheardUntil =
                                                               i == 0 ? end : ConvolutionCall<double>::never };
                        kernels[i].process (outputs[i].view().slice (done, count), in.slice (done, count), at);

                        if (done < heardFrom)
                            transformsWhileUnheard[i] += kernels[i].transformsMade() - before;
                    }

                    done += count;
                }

                const auto what = [&]
                { return testing::Message() << "calls of " << call << ", unheard " << unheard << " + " << grows; };

                EXPECT_EQ (test::maxDifference (Signal (outputs[0][0] + heardFrom, outputs[0][0] + total),
                                                Signal (outputs[1][0] + heardFrom, outputs[1][0] + total)),
                           0.0)
                    << what();

                if (heardFrom >= 4 * frame)
                {
                    EXPECT_LT (transformsWhileUnheard[0], transformsWhileUnheard[1]) << what();
                }
            }
}

TEST (ConvolutionKernel, StepsSpreadAnyWayGiveTheDirectSumAFrameLateAndTheSameNoise)
{
    constexpr int frame = 128, frames = 16;
    const auto input = test::noise (frame * frames), ir = unitEnergyIR (1000, 2);

    // Each frame's steps are taken `perCall` at a time over the next frame's time; the results are played a frame late.
    const auto render = [&] (int perCall, bool noise)
    {
        StageKernel<double> kernel;
        kernel.setNoiseShaping (noise);
        kernel.setFormat (1, frame);
        kernel.setIR (channelsOf<double> ({ ir }));
        const auto signal = channelsOf<double> ({ input });
        ABuffer<double> result (1, frame), rendered (1, frame * frames);

        for (int start = 0; start < signal.length(); start += frame)
        {
            kernel.beginSteps (signal.slice (start, frame));

            for (int step = perCall; kernel.hasStepsLeft(); step += perCall)
                kernel.takeSteps (step, result);

            rendered.view().slice (start, frame).copyFrom (result);
        }

        return rowOf (rendered);
    };

    EXPECT_EQ (render (1, true), render (1000, true));
    EXPECT_EQ (render (3, true), render (1000, true));
    const auto direct = test::convolve (input, ir);
    EXPECT_LT (test::maxDifference (render (2, false), { direct.begin(), direct.begin() + frame * frames }), 1e-12);
}

template <typename T, typename Seed>
void expectNoiseFormula (double levelAt4096, double tolerance)
{
    constexpr int bins = 129, generations = 6;
    RandFFTNoiseShaping<T> noise;
    noise.resize (256);

    // Each generation, in units of its level, goes on with the sequence where the one before stopped.
    std::vector<std::vector<double>> expected (generations, std::vector<double> (bins));
    std::make_unsigned_t<Seed> seed = 1;

    for (int g = 0; g < generations; ++g)
        for (int i = 0; i < bins; ++i)
        {
            const double r = std::ldexp (static_cast<Seed> (seed *= 16807), -std::numeric_limits<Seed>::digits);
            const double sign = g % 2 == 0 ? 1 : -1;
            expected[g][static_cast<std::size_t> (i)] =
                r * (std::sqrt (i / 128.0) + 1) + 1 + sign * std::sqrt (1 - i / 128.0);
        }

    // The sum of the generations from `first` on, `count` of them, in bins from 10 on.
    const auto expectSum = [&] (int first, int count, auto made)
    {
        constexpr int from = 10;
        std::vector<T> sums (bins - from);
        made (sums.data(), from);

        for (int i = from; i < bins; ++i)
        {
            double sum = 0;
            for (int g = first; g < first + count; ++g)
                sum += expected[g][static_cast<std::size_t> (i)];
            ASSERT_NEAR (sums[static_cast<std::size_t> (i - from)] / (levelAt4096 / 16), sum, count * tolerance) << i;
        }
    };
    const auto ahead = [&] (int partitions)
    { return [&, partitions] (T* sums, int from) { noise.sumAhead (sums, from, bins - from, partitions); }; };
    const auto applied = [&] (T* sums, int from)
    {
        ABuffer<MyComplex<T>> row (1, bins);
        noise.apply (row);

        for (int i = from; i < bins; ++i)
        {
            ASSERT_EQ (row[0][i].im, row[0][i].re);
            sums[i - from] = row[0][i].re;
        }
    };

    // Silent from a resize to the first regeneration, so a sum ahead lacks one generation.
    expectSum (0, 0, ahead (1));
    expectSum (0, 2, ahead (3));
    expectSum (0, 0, applied);

    noise.regenerate();
    expectSum (0, 1, applied);
    expectSum (0, 1, ahead (1));
    expectSum (0, 4, ahead (4));

    // Skipped noise goes on with the sequence.
    noise.skip (3);
    expectSum (3, 1, applied);
    noise.regenerate();
    expectSum (4, 1, applied);

    // A resize silences the present noise, and the next one goes on with the sequence.
    noise.resize (256);
    expectSum (0, 0, applied);
    expectSum (5, 1, ahead (2));
    noise.regenerate();
    expectSum (5, 1, applied);
}

TEST (ConvolutionKernel, AnOutputBackOnHearsTheNoiseOfOneNeverOff)
{
    // With its only output off for a while, a kernel makes no noise, yet the noise goes on. The frame enabled in and
    // the one after it hear sums rebuilt without noise; from then on the two are the same.
    constexpr int frame = 128, frames = 12, offFrom = 3, onAgainAt = 6, sameFrom = onAgainAt + 2;
    const auto input = test::noise (frame * frames), ir = unitEnergyIR (1000, 2);
    const auto render = [&] (bool switchesOff)
    {
        HeadKernel<double> kernel;
        kernel.setFormat (1, frame);
        kernel.setIR (channelsOf<double> ({ ir }));
        auto signal = channelsOf<double> ({ input });

        for (int f = 0; f < frames; ++f)
        {
            kernel.setOutputEnabled (0, !switchesOff || f < offFrom || f >= onAgainAt);
            const auto block = signal.view().slice (f * frame, frame);
            kernel.process (block, block);
        }
        const auto same = signalOf (signal);
        return Signal (same.begin() + sameFrom * frame, same.end());
    };

    EXPECT_EQ (render (true), render (false));
}

namespace
{
/** The noise that a kernel adds to silence, made the plain way: the present generation added after every partition
    that hears input since the last reset and then renewed, in long double, and brought back by a plain inverse DFT.
*/
class AddedNoise
{
public:
    explicit AddedNoise (int partition) : n (partition), present (static_cast<std::size_t> (partition + 1))
    {
        for (int j = 0; j < 2 * n; ++j)
        {
            const long double w = std::numbers::pi_v<long double> * j / n;
            turns.push_back (std::cos (w) - std::sin (w));
        }
    }

    /** `rounds` partitions' worth of noise added to `bins`. */
    void add (std::vector<long double>& bins, int rounds)
    {
        for (; rounds > 0; --rounds)
        {
            for (std::size_t i = 0; i < bins.size(); ++i)
                bins[i] += present[i];

            const long double level = 2.0L * n / 4096 * 1.5e-9L;
            for (int i = 0; i <= n; ++i)
            {
                const auto r = std::ldexp (static_cast<long double> (static_cast<std::int64_t> (seed *= 16807)), -63);
                const long double up = std::sqrt (static_cast<long double> (i) / n);
                const long double down = std::sqrt (static_cast<long double> (n - i) / n);
                present[static_cast<std::size_t> (i)] = (r * level * (up + 1) + level) + level * sign * down;
            }
            sign = -sign;
        }
    }

    /** The 2n samples of the real inverse of bins whose real and imaginary parts are the same, divided by 2n. */
    std::vector<long double> inverse (const std::vector<long double>& bins) const
    {
        std::vector<long double> out (static_cast<std::size_t> (2 * n));

        for (int t = 0; t < 2 * n; ++t)
        {
            long double sum = bins[0] + (t % 2 == 0 ? 1 : -1) * bins[static_cast<std::size_t> (n)];
            for (int k = 1; k < n; ++k)
                sum += 2 * bins[static_cast<std::size_t> (k)] * turns[static_cast<std::size_t> (k * t % (2 * n))];
            out[static_cast<std::size_t> (t)] = sum / (2 * n);
        }
        return out;
    }

private:
    int n;
    std::uint64_t seed = 1;
    long double sign = 1;
    std::vector<long double> present; // Silent until the first renewal.
    std::vector<long double> turns;   // cos - sin of pi j / n.
};
} // namespace

// Summed over all the older partitions at once, the noise is still what adding and renewing it after each partition
// gives, call by call or in steps, across resets, noise switched off and on, and another output off for a while.
TEST (ConvolutionKernel, AddsToSilenceTheNoiseOfEveryPartitionInItsSequence)
{
    constexpr int partition = 128, frames = 30, irLength = 1000, partitions = 8;
    const auto highest = CPUType::level();

    for (const auto level : { CPUType::sse2, CPUType::avx2Fma, CPUType::avx512 })
    {
        if (level > highest)
            continue;

        // In calls of any length, or whole frames in steps.
        const auto check = [&] (auto& kernel)
        {
            constexpr bool steps = std::is_same_v<std::remove_cvref_t<decltype (kernel)>, StageKernel<double>>;
            SCOPED_TRACE (testing::Message() << level << steps);
            CPUType::limitTo (level);
            kernel.setFormat (1, partition);
            kernel.setIR (channelsOf<double> ({ test::noise (irLength, 3), test::noise (irLength, 4) }));
            ASSERT_EQ (kernel.blockSize(), partition);

            AddedNoise model (partition);
            ABuffer<double> silence (1, partition * frames), out (2, partition * frames), result (2, partition);
            std::vector<long double> expected (static_cast<std::size_t> (partition * frames)), older (partition + 1),
                overlap (partition), frame;
            std::mt19937 random (9);
            bool noise = true, olderInTime = false;
            int heardFrames = 0, fill = 0;

            const auto finishFrame = [&]
            {
                for (int k = 0; k < partition; ++k)
                    overlap[static_cast<std::size_t> (k)] = frame[static_cast<std::size_t> (partition + k)];
                fill = 0;
                heardFrames = std::min (heardFrames + 1, partitions - 1);
                std::fill (older.begin(), older.end(), 0.0L);
                model.add (older, noise ? heardFrames : 0);
            };
            // A call that ends within a frame sums its newest partition directly, and the older ones' share with the
            // generation of noise of the first such call in the frame.
            const auto expect = [&] (int at, int count, bool direct)
            {
                auto bins = older;
                model.add (bins, noise ? 1 : 0);
                if (!direct || !olderInTime)
                    frame = model.inverse (bins);
                olderInTime = direct;
                for (int k = 0; k < count; ++k)
                    expected[static_cast<std::size_t> (at + k)] =
                        frame[static_cast<std::size_t> (fill + k)] + overlap[static_cast<std::size_t> (fill + k)];
            };

            for (int done = 0, call = 0; done < partition * frames; ++call)
            {
                const int count = steps ? partition
                                        : std::min ({ std::uniform_int_distribution (1, 70) (random), partition - fill,
                                                      partition * frames - done });

                if (!steps && (call == 25 || call == 80))
                {
                    kernel.reset();
                    heardFrames = fill = 0;
                    olderInTime = false;
                    std::fill (older.begin(), older.end(), 0.0L);
                    std::fill (overlap.begin(), overlap.end(), 0.0L);
                }

                if (call == (steps ? 9 : 45) || call == (steps ? 17 : 100))
                    kernel.setNoiseShaping (noise = !noise);

                if (call == (steps ? 4 : 30) || call == (steps ? 12 : 60))
                    kernel.setOutputEnabled (1, call > (steps ? 4 : 30));

                expect (done, count, !steps && fill + count < partition);

                if constexpr (steps)
                {
                    kernel.beginSteps (silence.view().slice (done, partition));
                    for (int step = 3; kernel.hasStepsLeft(); step += 3)
                        kernel.takeSteps (step, result);
                    out.view().slice (done, partition).copyFrom (result);
                }
                else
                    kernel.process (out.view().slice (done, count), silence.view().slice (done, count));

                done += count;
                if ((fill += count) == partition)
                    finishFrame();
            }

            double largest = 0;
            for (const auto x : expected)
                largest = std::max (largest, std::abs (static_cast<double> (x)));

            ASSERT_GT (largest, 1e-10);
            for (int i = 0; i < partition * frames; ++i)
                ASSERT_NEAR (out[0][i], static_cast<double> (expected[static_cast<std::size_t> (i)]), largest * 1e-9)
                    << i;
        };

        HeadKernel<double> head;
        check (head);
        StageKernel<double> stage;
        check (stage);
    }

    CPUType::limitTo (CPUType::avx512);
}

TEST (RandFFTNoiseShaping, FollowsOneSequenceAcrossGenerations)
{
    expectNoiseFormula<float, std::int32_t> (7.5e-7, 2e-6);
    expectNoiseFormula<double, std::int64_t> (1.5e-9, 1e-14);
}

class Crossfade : public testing::Test
{
protected:
    static constexpr int fadeLength = 1920;

    void prepare (int inputs, int irChannels, int taps,
                  FIRChannelMapping::Ptr mapping = miniwl::makeRef<ParallelFIRChannelMapping>())
    {
        convolver.setChannelMapping (mapping);
        convolver.setNoiseShaping (false);
        convolver.setCrossfadeMs (40);
        convolver.prepare (48000, inputs, 512);
        convolver.setIRSize (irChannels, taps);
    }

    /** Stages the IR and plays `signal` from where the last call stopped. */
    void play (const Signal& ir, int until, int blockSize)
    {
        const auto staged = channelsOf<double> ({ ir });
        {
            const test::AllocationGuard guard;
            convolver.stageIR (0, staged);
            EXPECT_EQ (guard.count(), 0);
        }
        playOn (until, blockSize);
    }

    /** The same without staging. */
    void playOn (int until, int blockSize)
    {
        const test::AllocationGuard guard;

        for (; position < until; position += std::min (blockSize, until - position))
        {
            const auto block = signal.slice (position, std::min (blockSize, until - position));
            convolver.process (block, block);
        }

        EXPECT_EQ (guard.count(), 0);
    }

    /** Blends the direct convolution with `ir` into what is expected, along a raised cosine. */
    void expectFade (const Signal& ir, int start, int length)
    {
        const auto target = test::convolve (input, ir);

        for (auto i = static_cast<std::size_t> (start); i < expected.size(); ++i)
        {
            const double done = length == 0 ? 1.0 : std::min (1.0, (static_cast<double> (i) - start) / length);
            expected[i] = std::lerp (expected[i], target[i], (1.0 - std::cos (std::numbers::pi * done)) / 2.0);
        }
    }

    double error() const { return test::maxDifference (rowOf (signal), expected); }

    static constexpr int total = 26000;
    const Signal input = test::noise (total);
    Signal expected = Signal (total);
    ABuffer<double> signal = channelsOf<double> ({ input });
    int position = 0;
    CrossfadeIRConvolver convolver;
};

struct Switch
{
    int taps, at;
};

class CrossfadeAt : public Crossfade, public testing::WithParamInterface<Switch>
{};

// Within a head frame, between head frames, between tail periods, and with the tail's work partly done ahead.
INSTANTIATE_TEST_SUITE_P (Positions, CrossfadeAt,
                          testing::Values (Switch { 3000, 5001 }, Switch { 3000, 5120 }, Switch { 10000, 13001 },
                                           Switch { 10000, 12288 }, Switch { 18000, 20000 }));

TEST_P (CrossfadeAt, BlendsTwoDirectConvolutionsAndQueuesTheThird)
{
    const auto [taps, at] = GetParam();
    const auto first = unitEnergyIR (taps, 2), second = unitEnergyIR (taps, 3), third = unitEnergyIR (taps, 4);
    prepare (1, 1, taps);

    play (first, at, 64);
    play (second, at + 500, 500);
    play (unitEnergyIR (taps, 5), at + 1000, 500);
    play (third, total, 500);

    expectFade (first, 0, 0);
    expectFade (second, at, fadeLength);
    expectFade (third, at + 2000, fadeLength);
    EXPECT_LT (error(), 1e-12);
}

TEST_F (Crossfade, SwitchesAtOnceWhenSkippedOrWithoutAFadeTime)
{
    const auto first = unitEnergyIR (5000, 2), second = unitEnergyIR (5000, 3);
    prepare (1, 1, 5000);

    play (first, 6000, 512);
    convolver.skipCrossfade();
    play (second, 12000, 512);
    convolver.setCrossfadeMs (0);
    play (first, total, 3000); // Longer than promised.

    expectFade (first, 0, 0);
    expectFade (second, 6000, 0);
    expectFade (first, 12000, 0);
    EXPECT_LT (error(), 1e-12);
}

TEST_F (Crossfade, AnIROfAnotherLengthFadesInFromSilence)
{
    prepare (1, 1, 100);
    play (Signal (100, 0.1), 1000, 512);
    convolver.setIRSize (1, 1);
    play ({ 1.0 }, total, 512);

    expectFade (Signal (100, 0.1), 0, 0);
    expectFade ({ 0.0 }, 1000, 0);
    expectFade ({ 1.0 }, 1000, fadeLength);
    EXPECT_LT (error(), 1e-12);
}

class FadeCutShort : public Crossfade, public testing::WithParamInterface<bool>
{};

// Skipped, or given a new fade time.
INSTANTIATE_TEST_SUITE_P (Ways, FadeCutShort, testing::Bool());

TEST_P (FadeCutShort, HandsOverToTheIRThatWaitedAtOnceWhenSkippedAndElseByAFade)
{
    const bool skipped = GetParam();
    const auto first = unitEnergyIR (3000, 2), second = unitEnergyIR (3000, 3), third = unitEnergyIR (3000, 4);
    prepare (1, 1, 3000);
    play (first, 4000, 500);
    play (second, 4500, 500);
    play (third, 5000, 500);

    if (skipped)
        convolver.skipCrossfade();
    else
        convolver.setCrossfadeMs (40);

    playOn (total, 500);

    expectFade (first, 0, 0);
    expectFade (second, 4000, fadeLength);
    expectFade (second, 5000, 0);
    expectFade (third, 5000, skipped ? 0 : fadeLength);
    EXPECT_LT (error(), 1e-12);
}

class ShapeChangeDuringAFade : public Crossfade, public testing::WithParamInterface<int>
{};

// The number of IR channels after the change. The mono input reads the first output of the slot.
INSTANTIATE_TEST_SUITE_P (IRChannels, ShapeChangeDuringAFade, testing::Values (1, 2));

TEST_P (ShapeChangeDuringAFade, SilencesTheRestOfTheFadeAndFadesTheNewIRInAfter)
{
    const auto first = unitEnergyIR (3000, 2), second = unitEnergyIR (3000, 3), third = unitEnergyIR (5000, 4);
    prepare (1, 1, 3000);
    play (first, 4000, 500);
    play (second, 4500, 500);
    convolver.setIRSize (GetParam(), 5000);
    play (third, total, 500);

    // The fade that was running goes on between two cleared slots and ends in the block of sample 5920; the third IR
    // comes in with the next block and hears only the input since the change.
    expectFade (first, 0, 0);
    expectFade (second, 4000, fadeLength);
    expectFade ({ 0.0 }, 4500, 0);
    auto heard = input;
    std::fill_n (heard.begin(), 4500, 0.0);
    const auto target = test::convolve (heard, third);

    for (std::size_t i = 6000; i < expected.size(); ++i)
        expected[i] = target[i] * (1.0 - std::cos (std::numbers::pi * std::min (1.0, (i - 6000.0) / fadeLength))) / 2.0;

    EXPECT_LT (error(), 1e-12);
}

TEST_F (Crossfade, BothSlotsRouteChannelsAlike)
{
    const struct
    {
        FIRChannelMapping::Ptr mapping;
        Rows<double> in, ir;
        Signal out;
    } cases[] = {
        { miniwl::makeRef<ParallelFIRChannelMapping>(), { { 1 } }, { { 10 }, { 20 } }, { 10, 20 } },
        { miniwl::makeRef<ParallelFIRChannelMapping>(), { { 1 }, { 2 } }, { { 10 } }, { 10, 20 } },
        { miniwl::makeRef<ParallelFIRChannelMapping>(), { { 1 }, { 2 } }, { { 10 }, { 20 }, { 30 } }, { 10, 40, 30 } },
        { miniwl::makeRef<InputNumChFIRChannelMapping>(), { { 1 } }, { { 10 }, { 20 } }, { 10 } },
        { miniwl::makeRef<InputNumChFIRChannelMapping>(), { { 1 }, { 2 }, { 3 } }, { { 10 }, { 20 } }, { 10, 40, 30 } },
    };

    for (const auto& [mapping, in, ir, wanted] : cases)
    {
        prepare (static_cast<int> (in.size()), static_cast<int> (ir.size()), 1, mapping);
        ABuffer<double> out (convolver.channelsPerSlot(), 1);
        EXPECT_FALSE (convolver.stageIR (1, bufferOf (ir)));

        for (int slot = 0; slot < 2; ++slot)
        {
            convolver.reset();
            convolver.stageIR (0, bufferOf (ir));
            convolver.process (out, bufferOf (in));

            Signal firstSamples;
            for (const auto& row : rowsOf (out))
                firstSamples.push_back (row[0]);

            EXPECT_THAT (firstSamples, near (wanted, 1e-12));
        }
    }
}

TEST_F (Crossfade, KeepsSoundingWhenTheChannelCountChanges)
{
    prepare (2, 1, 1);
    convolver.stageIR (0, bufferOf<double> ({ { 3 } }));

    for (const int channels : { 2, 1, 2 })
    {
        convolver.prepare (48000, channels, 64);
        ABuffer<double> block (channels, 1);
        block.view().fill (1);
        convolver.process (block, block);
        EXPECT_NEAR (block[0][0], 3, 1e-12);
        EXPECT_NEAR (block[channels - 1][0], 3, 1e-12);
    }
}

TEST (ConvolveArrays, EveryModeIsAPartOfTheDirectSum)
{
    const Rows<double> signals { test::noise (1000, 1), test::noise (1000, 2) };

    for (const auto& irs :
         { Rows<double> { { 0.5 } }, { test::noise (300, 3) }, { test::noise (2048, 3), test::noise (2048, 4) } })
    {
        const auto taps = static_cast<int> (irs[0].size());
        const auto full = test::convolve (signals[1], irs.back());

        for (const auto& [mode, start, length] : { std::tuple { ConvolveMode::full, 0, 999 + taps },
                                                   { ConvolveMode::startAligned, 0, 1000 },
                                                   { ConvolveMode::centred, taps / 2, 1000 } })
        {
            const auto result = convolveArrays (channelsOf<float> (signals), channelsOf<float> (irs), mode);
            EXPECT_THAT (signalOf (result, 1),
                         near ({ full.begin() + start, full.begin() + start + length }, 1e-5 * test::peak (full)));
        }
    }

    EXPECT_TRUE (
        convolveArrays (channelsOf<float> (signals), ABuffer<float> (1, 0), ConvolveMode::full).hasShape (0, 0));
}
} // namespace
