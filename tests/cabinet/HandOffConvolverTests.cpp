#include "cabinet/slots/HandOffConvolver.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

using namespace dsp1d;
using namespace test;

using er3::InputHistory;

namespace
{
constexpr double rate = 48000;
constexpr int blockSize = 64, fadeIn = 480, crossfade = 1920;

/** Plays `heard` through the convolver in blocks, while the shared history is given `shared`. */
Signal play (er3::HandOffConvolver& convolver, InputHistory& history, const Signal& heard, const Signal& shared,
             int from, int to)
{
    Signal output (heard.size());

    for (int start = from; start < to; start += blockSize)
    {
        const auto in = AudioBufferView<const double>::ofRow (heard.data() + start, blockSize);
        history.write (AudioBufferView<const double>::ofRow (shared.data() + start, blockSize));
        convolver.process (AudioBufferView<double>::ofRow (output.data() + start, blockSize), in);
    }

    return output;
}

void setIR (er3::HandOffConvolver& convolver, const Signal& ir)
{
    std::vector<float> samples (ir.begin(), ir.end());
    convolver.setIR (AudioBufferView<const float>::ofRow (samples.data(), static_cast<int> (samples.size())), false);
}
} // namespace

TEST (HandOffConvolver, ANewResponseAfterARestartHearsTheInputAsTheConvolverDidAndNotAsTheSharedHistoryHasIt)
{
    const ProcessSpec spec { rate, blockSize, blockSize, ChannelLayout (ChannelLayout::mono) };
    const auto history = std::make_shared<InputHistory>();
    er3::HandOffConvolver::prepareShared (*history, spec);
    er3::HandOffConvolver convolver;
    convolver.shareInputHistory (history);
    convolver.prepare (spec);
    setIR (convolver, decayingNoise (300, 1));

    // A slot that wakes up after a reset fades its input in, while the others go on hearing it whole.
    constexpr int restart = 40 * blockSize, length = restart + 80 * blockSize;
    const auto input = noise (length, 7);
    Signal heard (input.size(), 0.0);

    for (int i = restart; i < length; ++i)
        heard[i] =
            input[i] * (i - restart < fadeIn ? (1 - std::cos (std::numbers::pi * (i - restart) / fadeIn)) / 2 : 1);

    play (convolver, *history, input, input, 0, restart);
    convolver.reset();
    play (convolver, *history, heard, input, restart, restart + 6 * blockSize);

    // In single precision, as responses come.
    auto ir = decayingNoise (4000, 2);
    std::ranges::transform (ir, ir.begin(), [] (double x) { return static_cast<float> (x); });
    setIR (convolver, ir);
    const auto output = play (convolver, *history, heard, input, restart + 6 * blockSize, length);

    const auto expected = convolve (heard, ir);
    const auto settled = static_cast<std::size_t> (restart + 8 * blockSize + crossfade);
    EXPECT_LT (maxDifference (std::span (output).subspan (settled), std::span (expected).subspan (settled)), 1e-7);
}
