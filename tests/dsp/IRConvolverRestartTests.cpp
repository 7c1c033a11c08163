#include "Rows.h"

#include "dsp/convolution/IRConvolver.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace dsp1d;
using namespace rows;

// Convolvers that count their samples alike take their later stages' steps in the same calls, and so share the input's
// transforms: one reset at a place of the count is in step, from its next frames on, with one that counted from there.
TEST (IRConvolver, AConvolverResetAtAPositionTakesItsStepsInTheCallsOfOneThatCountedAlike)
{
    constexpr int total = 40000, taps = 20000, longestPeriod = IRConvolver<double>::longestPeriod;
    const auto ir = channelsOf<double> ({ test::noise (taps, 1, std::sqrt (3.0 / taps)) });
    const auto input = test::noise (total, 2);

    struct Case
    {
        long long countAtStart; // Of the convolver that counts from its start.
        int resetAfter;         // Samples, of the other one.
    };

    constexpr Case cases[] { { 0, 5077 }, { 0, 8191 }, { -77, 8193 }, { 1000, 12345 }, { -4096, 300 } };

    for (const auto& [countAtStart, resetAfter] : cases)
    {
        std::array<IRConvolver<double>, 2> convolvers;
        ABuffer<double> out (1, 300);

        for (auto& convolver : convolvers)
        {
            convolver.setStepPhase (0.4);
            convolver.setInputs (1);
            convolver.setImpulse (ir);
        }

        const auto stepsOf = [] (const IRConvolver<double>& convolver)
        { return convolver.stepsTaken().first + convolver.stepsTaken().older; };

        std::mt19937 random (3);
        bool reset = false;
        int differing = 0, compared = 0;
        long long inStepFrom = 0;

        for (int done = 0; done < total;)
        {
            const int count = std::min (std::uniform_int_distribution (1, 300) (random), total - done);

            if (!reset && done >= resetAfter)
            {
                const long long position = countAtStart + done;
                convolvers[1].reset();
                reset = true;

                // Its first frame is partly silence; the one after it begins with a frame of the count.
                const long long frameStart = position - (position % longestPeriod + longestPeriod) % longestPeriod;
                inStepFrom = frameStart + 2 * longestPeriod - countAtStart;
            }

            std::array<long long, 2> taken {};

            for (std::size_t i = 0; i < 2; ++i)
            {
                // The first follows the count from the start, the second from its reset.
                const auto before = stepsOf (convolvers[i]);
                const bool followsCount = i == 0 || reset;
                convolvers[i].process (out.view().slice (0, count),
                                       AudioBufferView<const double>::ofRow (input.data() + done, count),
                                       { .position = (followsCount ? countAtStart : 0) + done });
                taken[i] = stepsOf (convolvers[i]) - before;
            }

            if (reset && done >= inStepFrom)
            {
                ++compared;
                differing += taken[0] != taken[1] ? 1 : 0;
            }

            done += count;
        }

        EXPECT_GT (compared, 50);
        EXPECT_EQ (differing, 0) << "counting from " << countAtStart << ", reset after " << resetAfter;
    }
}
