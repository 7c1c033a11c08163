/*
 * Checks the resampling of whole arrays, of streams with a varying speed and of magnitude spectra,
 * together with the shared cache of filter tables. Sines and noise go in at one rate, and the
 * output is held against the same signal made directly at the other rate, or against a plain
 * scalar interpolation bit by bit. In the array and spectrum calls the target rate comes before
 * the source rate. The tables live in one process-wide manager, so a test that needs a newly built
 * table has to use a key that no other test asks for.
 */
#include "Rows.h"

#include "dsp/math/CPUType.h"
#include "dsp/resampling/Resample.h"
#include "dsp/resampling/ResampleStream.h"
#include "dsp/resampling/SincKernel.h"
#include "support/Signals.h"

#include <bit>
#include <cstdint>
#include <numeric>
#include <thread>

using namespace dsp1d;
using namespace rows;

namespace
{
// Near the ends the filter reaches into the silence around the signal, so 400 samples on each side
// are left out of comparisons. The signal needs at least 800 samples, or the unsigned length wraps
// around. The span points into the signal, so a temporary serves only within the same full
// expression.
std::span<const double> withoutEnds (const test::Signal& signal)
{
    return std::span (signal).subspan (400, signal.size() - 800);
}

TEST (ResampleArray, ASineStaysTheSameSine)
{
    for (const float rate : { 48000.0f, 44100.0f, 96000.0f, 22050.0f, 16000.0f, 11025.0f })
    {
        // The silent row beside the sine must stay exactly zero, which shows that rows do not leak
        // into each other.
        const auto source = channelsOf<float> ({ test::Signal (4096), test::sine (4096, 1000, rate) });
        const auto result = resampleArray (source, 48000, rate);

        ASSERT_TRUE (result.hasShape (2, static_cast<int> (std::ceil (4096.0 * 48000 / rate))));
        EXPECT_EQ (result.rowView (0).peak(), 0.0f);
        EXPECT_LT (test::maxDifference (withoutEnds (signalOf (result, 1)),
                                        withoutEnds (test::sine (result.length(), 1000, 48000))),
                   2e-4)
            << rate;
    }
}

TEST (ResampleArray, RejectsWhatWouldAlias)
{
    // 30 kHz lies above the 24 kHz that the target rate can hold; without the filter it would fold
    // down to 48 - 30 = 18 kHz.
    const auto result = resampleArray (channelsOf<float> ({ test::sine (4096, 30000, 96000) }), 48000, 96000);
    EXPECT_LT (test::toDb (test::peak (withoutEnds (signalOf (result)))), -120);
}

TEST (ResampleArray, HandlesEmptySourcesAndRefusesImpossibleRates)
{
    // Rows without samples give one zero sample each, whereas an array without rows stays empty.
    EXPECT_EQ (rowsOf (resampleArray (ABuffer<float> (2, 0), 48000, 44100)), (Rows<float> { { 0 }, { 0 } }));
    EXPECT_TRUE (resampleArray ({}, 48000, 44100).isEmpty());

    const ABuffer<float> source (1, 100);

    // Each rate is tried as the source and as the target. The list also holds finite positive
    // rates whose ratio to 48000 is too extreme.
    for (const float rate : { 0.0f, -44100.0f, NAN, INFINITY, 1e30f, 1e-30f, 1.0f })
    {
        EXPECT_THROW (resampleArray (source, 48000, rate), int) << rate;
        EXPECT_THROW (resampleArray (source, rate, 48000), int) << rate;
    }
}

/** One row of resampleArray(), each output worked out on its own from the definition: the table's weights at the
    distances of the taps, summed tap by tap in groups of sincTapGroup lanes, and divided by the sum of the weights.
*/
std::vector<std::uint32_t> directlyResampled (std::span<const float> row, const SincTable& table, float speed,
                                              int length)
{
    // Rounded up to whole groups: in groups of 8, for example, 77 taps would become 80.
    const int maxTaps = (table.maxStretch * table.halfLen + sincTapGroup - 1) / sincTapGroup * sincTapGroup;
    const auto at = [row] (int i) { return i >= 0 && i < std::ssize (row) ? row[static_cast<std::size_t> (i)] : 0.0f; };
    // Speeds above 1 widen the filter to lower its cutoff; slower ones keep the table's own width.
    const float stretch = std::max (1.0f, speed);
    const float pointsPerUnit = static_cast<float> (table.oversampling) / stretch;
    const auto taps = static_cast<int> (
        std::min (std::round (stretch * static_cast<float> (table.halfLen)), static_cast<float> (maxTaps)));
    // Interpolates linearly between table points: position 10.25 gives points[10] plus a quarter
    // of the step to points[11]. The distance must not be negative, and the point after it must
    // exist.
    const auto weightAt = [&] (float distance)
    {
        const float position = distance * pointsPerUnit;
        const auto k = static_cast<int> (position);
        const float* points = table.coefficients.data();
        return points[k] + (points[k + 1] - points[k]) * (position - static_cast<float> (k));
    };

    // Bit patterns, so that the comparison is exact and tells even 0 from -0.
    std::vector<std::uint32_t> bits;
    int index = 0;
    float fraction = 0.0f;

    while (std::ssize (bits) < length)
    {
        float sums[sincTapGroup] {}, weights[sincTapGroup] {};

        // Starts at 1, as the centre tap is added apart. Groups are taken whole, so the last one
        // may run past `taps`, and its weights count too.
        for (int first = 1; first <= taps; first += sincTapGroup)
        {
            for (int lane = 0; lane < sincTapGroup; ++lane)
            {
                const int k = first + lane;
                // The read position lies `fraction` past `index`: at 0.25, the first tap ahead is
                // 0.75 away and the first behind 1.25.
                const float ahead = weightAt (static_cast<float> (k) - fraction);
                const float behind = weightAt (static_cast<float> (k) + fraction);
                sums[lane] += ahead * at (index + k) + behind * at (index - k);
                weights[lane] += ahead + behind;
            }
        }

        const float centre = weightAt (fraction);
        // The sum starts from the centre and then adds the lanes in order, which fixes the
        // rounding. Dividing by the weights' sum keeps a constant signal at its level.
        bits.push_back (std::bit_cast<std::uint32_t> (std::accumulate (sums, sums + sincTapGroup, centre * at (index))
                                                      / std::accumulate (weights, weights + sincTapGroup, centre)));

        // Splits the new position again: 0.75 plus a step of 1.5 is 2.25, so `index` moves by 2
        // and 0.25 remains. Keeping the fraction apart saves its precision as the index grows.
        const float advanced = fraction + speed * table.ratio;
        const auto whole = static_cast<int> (advanced);
        index += whole;
        fraction = advanced - static_cast<float> (whole);
    }

    return bits;
}

TEST (ResampleArray, GivesEveryRowTheBitsOfItsDirectInterpolationAtEveryRateAndCPULevel)
{
    // Read before any limit is set, since the level reported follows the limit.
    const auto highest = CPUType::level();

    for (const float sourceRate : { 1000.0f, 8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        for (const float targetRate : { 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f })
        {
            // The bits can agree only if resampleArray() works with the same weights, so these
            // parameters have to match the table it uses.
            const auto& table = GlbSincIRManager::getInstance().getTable (
                { .targetRate = targetRate, .sourceRate = sourceRate, .cutoff = 22050.0f });

            for (const int length : { 1, 19, 400 })
            {
                // Three rows: a pair that shares its weights, and one on its own.
                const auto source =
                    channelsOf<float> ({ test::noise (length, 1), test::noise (length, 2), test::noise (length, 3) });

                for (const float speed : { 1.0f, 1.5f })
                {
                    // Worked out once per speed, as the reference is the same for each CPU level.
                    std::vector<std::vector<std::uint32_t>> expected;
                    const int resampledLength =
                        static_cast<int> (std::ceil (static_cast<float> (length) * speed * targetRate / sourceRate));

                    for (int r = 0; r < source.rows(); ++r)
                        expected.push_back (directlyResampled ({ source[r], static_cast<std::size_t> (length) }, table,
                                                               speed, resampledLength));

                    for (const auto level : { CPUType::sse2, CPUType::sse41, CPUType::avx, CPUType::avx2Fma })
                    {
                        if (level > highest)
                            break;

                        CPUType::limitTo (level);
                        const auto result = resampleArray (source, targetRate, sourceRate, speed);
                        ASSERT_EQ (result.length(), resampledLength);

                        for (int r = 0; r < source.rows(); ++r)
                        {
                            const std::vector<std::uint32_t> bits (std::bit_cast<const std::uint32_t*> (result[r]),
                                                                   std::bit_cast<const std::uint32_t*> (result[r])
                                                                       + result.length());
                            ASSERT_EQ (bits, expected[static_cast<std::size_t> (r)])
                                << sourceRate << " -> " << targetRate << " Hz, " << length << " samples, speed "
                                << speed << ", row " << r << ", level " << level;
                        }
                    }

                    CPUType::limitTo (CPUType::avx512);
                }
            }
        }
    }
}

TEST (ResampleStream, FollowsItsSpeedAndFallsSilentAfterTheInputEnds)
{
    struct EndingSine : ResampleStream
    {
        EndingSine() : ResampleStream ({}) {}

        // Hands over the next stretch of the sine and returns true once the input has ended, here
        // with the first block that takes `position` past 4000.
        bool pull (AudioBufferView<float> input) override
        {
            input.copyShifted (sine, position);
            position += input.length;
            return position > 4000;
        }

        const ABuffer<float> sine = channelsOf<float> ({ test::sine (20000, 1000, 44100) });
        int position = 0;
    } stream;

    ABuffer<float> out (1, 5000), speed (1, 5000);
    speed.view().fill (2);
    // A value that cannot pass for silence, so samples left unwritten would show in the last
    // check.
    out.view().fill (9);
    stream.prepare (44100, 1);
    // Processing must not touch the heap, so what it needs has to be allocated by prepare()
    // beforehand.
    EXPECT_EQ (heapCallsOf ([&] { stream.process (out, speed); }), 0);

    // At speed 2 the 1000 Hz sine sounds at 2000 Hz. The reference without its ends covers outputs
    // 400 to 1999, which stand at inputs 800 to 3998, before the input ends.
    EXPECT_LT (test::maxDifference (withoutEnds (signalOf (out)), withoutEnds (test::sine (2400, 2000, 44100))), 1e-5);
    // Output 3200 stands at about input 6400, well past the end.
    EXPECT_EQ (out.slice (3200, 1800).peak(), 0.0f);
}

TEST (GlbSincIRManager, SharesTablesAndWidensThemForDownsampling)
{
    auto& cache = GlbSincIRManager::getInstance();
    const auto& table = cache.getTable ({ .targetRate = 44100, .sourceRate = 96000 });
    EXPECT_EQ (table.halfLen, 80);
    EXPECT_NE (&table, &cache.getTable ({ .targetRate = 44100, .sourceRate = 96000, .cutoff = 20000 }));
    // Asked again after another table was added: the first must still be at its address, as
    // callers hold references to it.
    EXPECT_EQ (&table, &cache.getTable ({ .targetRate = 44100, .sourceRate = 96000 }));
}

TEST (GlbSincIRManagerThreads, BuildsATableThatManyAskForAtOnceOnlyOnce)
{
    // A key of its own, so that the table is new to the process.
    const SincParameters key { .targetRate = 48000, .sourceRate = 88200, .cutoff = 12345 };
    std::vector<const SincTable*> tables (8);
    {
        // The threads join when this vector goes out of scope, so the pointers are complete before
        // they are compared. `tables` has its full size beforehand, which keeps the captured
        // references valid.
        std::vector<std::jthread> threads;

        for (auto& table : tables)
            threads.emplace_back ([&table, key] { table = &GlbSincIRManager::getInstance().getTable (key); });
    }

    EXPECT_THAT (tables, testing::Each (tables.front()));
    EXPECT_EQ (tables.front()->halfLen, 64);
}

TEST (ResampleSpectrum, KeepsLevelsAtTheirFrequencies)
{
    const auto magnitudesAt = [] (double rate)
    {
        test::Signal magnitudes (513);

        // Bin k stands for k * rate / 1024 Hz, and the curve is a bell around 8000 Hz. Its top
        // lies near bin 171 at 48000 Hz and near bin 85 at 96000 Hz.
        for (int k = 0; auto& magnitude : magnitudes)
            magnitude = std::exp (-std::pow ((k++ * rate / 1024 - 8000) / 2000, 2));

        return magnitudes;
    };

    for (const float rate : { 44100.0f, 96000.0f })
    {
        auto spectrum = channelsOf<float> ({ magnitudesAt (48000) });
        // Source and destination are the same array, so values still to be read must not be lost.
        // For 44100 Hz, bin 100 takes its level from about bin 92, which a plain forward pass
        // would have overwritten.
        resampleSpectrum (spectrum, spectrum, rate, 48000);
        EXPECT_THAT (signalOf (spectrum), near (magnitudesAt (rate), 1e-4));
    }
}
} // namespace
