/*
 * Pairs two channels of test signal and passes them through an in-place process block by block,
 * leaving the input untouched, so that runs can be compared by maxDifference.
 */
#pragma once

#include "dsp/buffers/ABuffer.h"
#include "support/Signals.h"

#include <algorithm>

namespace test
{
struct Stereo
{
    Signal left, right;
};

inline Stereo stereoNoise (int length, unsigned seed = 1)
{
    // Different seeds keep the channels distinct, so that swapping them shows: seed 1 gives 1 and
    // 1001.
    return { noise (length, seed), noise (length, seed + 1000) };
}

inline Stereo stereoOnes (int length)
{
    const Signal ones (static_cast<std::size_t> (length), 1.0);
    return { ones, ones };
}

inline double maxDifference (const Stereo& a, const Stereo& b)
{
    return std::max (maxDifference (a.left, b.left), maxDifference (a.right, b.right));
}

/** Hands `input` to `processInPlace (view)` in blocks, of which the last may be shorter, and returns the result. */
template <typename Process>
Stereo streamInBlocks (const Stereo& input, int blockSize, Process processInPlace)
{
    const int length = static_cast<int> (input.left.size());
    dsp1d::ABuffer<double> audio (2, length);
    std::ranges::copy (input.left, audio[0]);
    std::ranges::copy (input.right, audio[1]);

    // 10 samples in blocks of 4 start at 0, 4 and 8, the last block having 2. blockSize must be
    // positive for the loop to advance.
    for (int start = 0; start < length; start += blockSize)
        processInPlace (audio.slice (start, std::min (blockSize, length - start)));

    return { Signal (audio[0], audio[0] + length), Signal (audio[1], audio[1] + length) };
}
} // namespace test
