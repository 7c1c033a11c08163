/*
 * Checks the aligned sample buffer, the views that work on it and the delay line, mostly on values
 * small enough to work out by hand. Rows go in through bufferOf() and come back as vectors through
 * rowOf() or rowsOf(), so whole contents are compared, including samples that an operation had to
 * leave alone. Many cases use one memory as source and destination, where the order of reading and
 * writing decides the result, and some count heap calls to show that none is made.
 */
#include "Rows.h"

#include "dsp/buffers/ViewFunctions.h"
#include "dsp/delay/MsDelayBuffer.h"

#include <complex>
#include <numeric>

using namespace dsp1d;
using namespace rows;

namespace
{
using Pair = MyComplex<double>;

TEST (ABuffer, RowsAreAlignedAndZeroed)
{
    const ABuffer<float> floats (3, 5);
    // Rows are padded to 64 bytes: 5 floats take 20 and get 16 places, 5 doubles get 8, and 5
    // pairs of 16 bytes take 80, so 128 bytes or 8 pairs. Four complex doubles fill 64 bytes
    // exactly and need no padding.
    EXPECT_EQ (floats.stride(), 16);
    EXPECT_EQ (ABuffer<double> (1, 5).stride(), 8);
    EXPECT_EQ (ABuffer<Pair> (1, 5).stride(), 8);
    EXPECT_EQ (ABuffer<std::complex<double>> (1, 4).stride(), 4);
    // Looks at the second row, whose alignment depends on the stride and not only on the start of
    // the storage.
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (floats[1]) % 64, 0u);
    EXPECT_EQ (floats.view().peak(), 0.0f);
}

TEST (ABuffer, ResizingAlwaysSilencesAndKeepsStorageOfTheSameShape)
{
    auto buffer = bufferOf<double> ({ { 1, 2 }, { 3, 4 } });
    const auto* const storage = buffer.data();
    // A row count of -1 keeps the one there is. The shape stays the same, so the memory is used
    // again, but its samples are cleared.
    buffer.resize (-1, 2);
    EXPECT_EQ (buffer.data(), storage);
    EXPECT_EQ (rowsOf (buffer), (Rows<double> { { 0, 0 }, { 0, 0 } }));

    buffer.resize (-1, 0);
    EXPECT_TRUE (buffer.hasShape (2, 0));
    EXPECT_EQ (buffer.data(), nullptr);

    // A size that cannot be had throws and leaves the shape from before the call.
    EXPECT_THROW (buffer.resize (INT_MAX, INT_MAX), std::bad_alloc);
    EXPECT_TRUE (buffer.hasShape (2, 0));
}

TEST (ABuffer, CopiesAreDeepAndMovesEmptyTheSource)
{
    auto original = bufferOf<float> ({ { 1, 2 } });
    const auto copy = original;
    // Changed after the copy, so the copy would show a 7 if the two shared their storage.
    original[0][0] = 7;
    const auto moved = std::move (original);

    EXPECT_EQ (rowOf (copy), (std::vector<float> { 1, 2 }));
    EXPECT_EQ (rowOf (moved), (std::vector<float> { 7, 2 }));
    EXPECT_TRUE (original.hasShape (0, 0)); // NOLINT(bugprone-use-after-move)
}

TEST (AudioBufferView, OperationsOnASliceLeaveTheRestAlone)
{
    using View = AudioBufferView<double>;
    // Static, so that the lambdas below can use them without a capture and still convert to plain
    // function pointers.
    static const auto one = bufferOf<double> ({ { 10, 20 } });
    static const auto two = bufferOf<double> ({ { 1, 1 }, { 5, 3 } });
    static const auto three = bufferOf<double> ({ { 7, 8 }, { 0, 0 }, { 0, 0 } });
    static const auto weights = bufferOf<double> ({ { 0.25, 1 } });

    // A source with another row count than the view gives its first row to every row, as the first
    // case shows. A fade's gain is position / length: fadeIn (1, 4) scales by 1/4 and 2/4, so 2
    // and 4 become 0.5 and 2. fadeOut (3, 4) scales by 1/4 and then 0. Normalising divides all
    // rows by the first row's sum, 2 + 4 = 6. Encoding halves the sum and the difference, and
    // decoding does not.
    const struct
    {
        const char* name;
        void (*run) (View);
        std::array<double, 4> expected; // From { 2, 4 }, { 6, 8 }.
    } cases[] = {
        { "copy of other row count", [] (View v) { v.copyFrom (three); }, { 7, 8, 7, 8 } },
        { "copy onto itself", [] (View v) { v.copyFrom (v); }, { 2, 4, 6, 8 } },
        { "add one row", [] (View v) { v.addFrom (one); }, { 12, 24, 16, 28 } },
        { "add scaled", [] (View v) { v.addScaledFrom (two, 2); }, { 4, 6, 16, 14 } },
        { "subtract", [] (View v) { v.subtract (two, v); }, { -1, -3, -1, -5 } },
        { "subtract scalar", [] (View v) { v.subtractScalar (1); }, { 1, 3, 5, 7 } },
        { "multiply", [] (View v) { v.multiplyBy (two); }, { 2, 4, 30, 24 } },
        { "scale from one row", [] (View v) { v.scaleFrom (one, 0.5); }, { 5, 10, 5, 10 } },
        { "divide by zero", [] (View v) { v.divideByScalar (0); }, { 2, 4, 6, 8 } },
        { "normalise", [] (View v) { EXPECT_EQ (v.normaliseBySum(), 6); }, { 2 / 6., 4 / 6., 1, 8 / 6. } },
        { "fade in", [] (View v) { v.fadeIn (1, 4); }, { 0.5, 2, 1.5, 4 } },
        { "fade out past its end", [] (View v) { v.fadeOut (3, 4); }, { 0.5, 0, 1.5, 0 } },
        { "crossfade", [] (View v) { v.crossfade (v, two, 0.25); }, { 1.75, 3.25, 5.75, 6.75 } },
        { "crossfade by curve", [] (View v) { v.crossfadeByCurve (v, two, weights); }, { 1.75, 1, 5.75, 3 } },
        { "crossfade ramp", [] (View v) { v.crossfadeRamp (v, two, 1, 2); }, { 1.5, 1, 5.5, 3 } },
        { "mid/side", [] (View v) { v.midSideEncodeFrom (v); }, { 4, 6, -2, -2 } },
        { "left/right", [] (View v) { v.midSideDecodeFrom (v); }, { 8, 12, -4, -4 } },
    };

    for (const auto& [name, run, e] : cases)
    {
        // The nines lie just outside the slice on either side, so a write beyond its ends shows
        // up.
        auto buffer = bufferOf<double> ({ { 9, 2, 4, 9 }, { 9, 6, 8, 9 } });
        run (buffer.slice (1, 2));
        EXPECT_EQ (rowsOf (buffer), (Rows<double> { { 9, e[0], e[1], 9 }, { 9, e[2], e[3], 9 } })) << name;
    }
}

TEST (AudioBufferView, StatisticsReadTheRowsTheyName)
{
    const auto buffer = bufferOf<double> ({ { 3, 1, 2, 5 }, { 10, -40, 20, 30 } });
    // Only the first row is summed: 3 + 1 + 2 + 5. The mean divides that sum by the 8 samples of
    // both rows, while the peak looks at the magnitudes in all of them.
    EXPECT_EQ (buffer.view().sum(), 11);
    EXPECT_EQ (buffer.view().mean(), 11 / 8.0);
    EXPECT_EQ (buffer.view().peak(), 40);
    // Each row gives the upper of its two middle values, 3 from 1, 2, 3, 5 and 20 from -40, 10,
    // 20, 30, and the result is their mean.
    EXPECT_EQ (buffer.view().median(), (3 + 20) / 2.0);
    // Finding the median must not reorder the samples it reads.
    EXPECT_EQ (rowOf (buffer), (std::vector<double> { 3, 1, 2, 5 }));

    ABuffer<double> tooLongForTheStack (1, 100'001);
    std::iota (tooLongForTheStack[0], tooLongForTheStack[0] + 100'001, 0.0);
    EXPECT_EQ (tooLongForTheStack.view().median(), 50'000);
}

TEST (AudioBufferView, ComplexArithmetic)
{
    auto z = bufferOf<Pair> ({ { { 3, 4 } }, { { 0, 1 } } });
    // Multiplying by 2i turns 3 + 4i into -8 + 6i, and i into -2.
    z.view().scale (Pair { 0, 2 });
    EXPECT_EQ (rowsOf (z), (Rows<Pair> { { { -8, 6 } }, { { -2, 0 } } }));
    // Dividing by zero changes nothing, so the division by 2i after it brings back the first
    // values.
    z.view().divideFrom (z, { 0, 0 });
    z.view().divideFrom (z, { 0, 2 });
    // The factors' first row serves both rows here: i becomes 2i, and the 100 goes unused.
    z.view().multiplyReal (z, bufferOf<double> ({ { 2 }, { 100 } }));
    EXPECT_EQ (rowsOf (z), (Rows<Pair> { { { 6, 8 } }, { { 0, 2 } } }));

    ABuffer<MyComplex<float>> single (2, 1);
    ABuffer<float> magnitudes (2, 1);
    single.view().convertFrom (z);
    magnitudes.view().magnitudeFrom (single);
    EXPECT_EQ (rowsOf (magnitudes), (Rows<float> { { 10 }, { 2 } }));

    z.view().toMagnitude();
    EXPECT_EQ (rowsOf (z), (Rows<Pair> { { { 10, 0 } }, { { 2, 0 } } }));
}

TEST (AudioBufferView, ShiftsAndRotations)
{
    using View = AudioBufferView<float>;
    static const auto source = bufferOf<float> ({ { 1, 2, 3, 4 } });

    // A positive rotation moves samples towards the end, and 11 on five samples is the same as 1.
    // The shift over 4 samples leaves the fifth alone. copyShifted() reads from the given offset
    // on, with 8 for places before the source and 9 for those after it. shiftIn() keeps the view's
    // last sample in front and appends the source.
    const std::pair<void (*) (View), std::vector<float>> cases[] = {
        { [] (View v) { v.rotate (2); }, { 3, 4, 0, 1, 2 } },
        { [] (View v) { v.rotate (-1); }, { 1, 2, 3, 4, 0 } },
        { [] (View v) { v.rotate (11); }, { 4, 0, 1, 2, 3 } },
        { [] (View v) { fftShiftFloat (v.data, 5); }, { 3, 4, 0, 1, 2 } },
        { [] (View v) { fftShiftFloat (v.data, 4); }, { 2, 3, 0, 1, 4 } },
        { [] (View v) { v.copyShifted (source, 2, 8, 9); }, { 3, 4, 9, 9, 9 } },
        { [] (View v) { v.copyShifted (source, -2, 8, 9); }, { 8, 8, 1, 2, 3 } },
        { [] (View v) { v.copyShifted (source, 50, 8, 9); }, { 9, 9, 9, 9, 9 } },
        { [] (View v) { v.copyShifted (source, -50, 8, 9); }, { 8, 8, 8, 8, 8 } },
        { [] (View v) { shiftIn (v, source); }, { 4, 1, 2, 3, 4 } },
    };

    for (const auto& [run, expected] : cases)
    {
        auto buffer = bufferOf<float> ({ { 0, 1, 2, 3, 4 } });
        run (buffer);
        EXPECT_EQ (rowOf (buffer), expected);
    }
}

TEST (AudioBufferView, FloatRowsScaleSinglyAndMixDownInPlace)
{
    auto buffer = bufferOf<float> ({ { 1, 2 }, { 1, 2 } });
    // One factor a row makes the rows 1, 2 and 3, 6. Their mean, 2 and 4, then replaces both,
    // although they are also what is read.
    buffer.view().multiplyBy (bufferOf<float> ({ { 1 }, { 3 } }));
    mixDownChannelsFloat (buffer, buffer, -1);
    EXPECT_EQ (rowsOf (buffer), (Rows<float> { { 2, 4 }, { 2, 4 } }));
}

TEST (AudioBufferView, InterleavesOverItsOwnMemoryWithoutAllocating)
{
    const Rows<double> channels { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 }, { 10, 11, 12 } };
    auto planar = bufferOf (channels);
    // A row of pairs starts every 64 bytes, as the planar rows do, so the second row of pairs lies
    // over the second channel. That channel has to be read for the first row of pairs before it is
    // overwritten.
    const AudioBufferView<Pair> pairs { reinterpret_cast<Pair*> (planar.data()), 4, 2, 3 };

    EXPECT_EQ (heapCallsOf ([&] { pairs.interleaveFrom (planar); }), 0);
    EXPECT_EQ (rowsOf (ABuffer<Pair> (pairs)),
               (Rows<Pair> { { { 1, 4 }, { 2, 5 }, { 3, 6 } }, { { 7, 10 }, { 8, 11 }, { 9, 12 } } }));
    // Going back, the dependence is reversed: the second row of pairs must be read before the
    // second channel is written over it.
    EXPECT_EQ (heapCallsOf ([&] { planar.view().deinterleaveFrom (pairs); }), 0);
    EXPECT_EQ (rowsOf (planar), channels);
}

TEST (MsDelayBuffer, DelaysBlocksOfAnyLengthExactlyAndInPlace)
{
    for (const int delay : { 0, 1, 511, 720, 960 })
    {
        // 20 ms at 48 kHz are 960 samples, which is the longest delay tried.
        MsDelayBuffer buffer (20.0);
        buffer.prepare (48000, 2, 512);
        // The fraction is dropped, not rounded, so the delay stays the whole number.
        buffer.setDelaySamples (delay + 0.9);

        ABuffer<double> signal (2, 3000);
        // The ramp begins at 1, so a zero in the output can only be silence, and any other value
        // tells which sample it was.
        std::iota (signal[0], signal[0] + 3000, 1.0);
        signal.rowView (1).scaleFrom (signal.rowView (0), -1);
        ABuffer<double> expected (2, 3000);
        expected.view().copyShifted (signal, -delay);

        int start = 0;

        // The lengths add up to the 3000 samples and include an empty call and one of 1875, well
        // beyond the 512 announced.
        for (const int count : { 512, 100, 1, 0, 1875, 512 })
        {
            buffer.process (signal.slice (start, count), signal.slice (start, count));
            start += count;
        }

        EXPECT_EQ (rowsOf (signal), rowsOf (expected)) << delay;
    }
}

TEST (MsDelayBuffer, CapacityCanBeRaisedFromZeroAndClearingSilences)
{
    MsDelayBuffer buffer (0.0);
    buffer.prepare (48000, 1, 4);
    // There is room for no delay yet, so the block passes unchanged. The wish for 2 samples is
    // kept, though, and takes effect once the capacity allows it.
    buffer.setDelaySamples (2);
    auto block = bufferOf<double> ({ { 1, 2, 3, 4 } });
    buffer.process (block, block);
    EXPECT_EQ (rowOf (block), (std::vector<double> { 1, 2, 3, 4 }));

    buffer.setMaxDelaySamples (2);
    buffer.process (block, block);
    EXPECT_EQ (rowOf (block), (std::vector<double> { 0, 0, 1, 2 }));

    // Without this, the 3 and 4 still held would come out first; the two zeros after them are the
    // start of the block itself.
    buffer.clear();
    buffer.process (block, block);
    EXPECT_EQ (rowOf (block), (std::vector<double> { 0, 0, 0, 0 }));
}
} // namespace
