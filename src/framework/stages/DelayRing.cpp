/*
 * Keeps the latest frames in a circular buffer, where writePos is the next frame to overwrite.
 * write() and skip() advance it and readDelayed() counts back from it, so a block is written
 * before it is read back. Copies are split in two where they cross the end of the ring.
 */
#include "framework/stages/DelayRing.h"

#include "dsp/math/SampleTime.h"

#include <algorithm>

namespace dsp1d
{
void DelayRing::prepare (double sampleRate, int channels, int blockSize)
{
    maxDelayFrames = msToSamples (maxMs, sampleRate);
    // Room for a whole block at the longest delay; in a shorter ring, write() would overwrite
    // frames still to be read.
    ring.resize (channels, blockSize + maxDelayFrames);
    writePos = 0;
}

void DelayRing::clear() noexcept
{
    ring.clear();
    writePos = 0;
}

void DelayRing::write (AudioBufferView<const double> block) noexcept
{
    if (block.isEmpty() || ring.isEmpty())
        return;

    const auto rows = ring.view().sliceRows (0, std::min (ring.rows(), block.rows));
    block = block.sliceRows (0, rows.rows);

    const int beforeEnd = std::min (block.length, ring.length() - writePos);
    rows.slice (writePos, beforeEnd).copyFrom (block);
    rows.copyFrom (block.slice (beforeEnd, block.length - beforeEnd));
    writePos = (writePos + block.length) % ring.length();
}

void DelayRing::skip (int frames) noexcept
{
    if (!ring.isEmpty())
        writePos = (writePos + frames) % ring.length();
}

void DelayRing::readDelayed (AudioBufferView<double> destination, int delay) const noexcept
{
    if (destination.isEmpty() || ring.isEmpty())
        return;

    const auto rows = ring.view().sliceRows (0, std::min (ring.rows(), destination.rows));
    // Adding the length keeps the sum from going negative. In a ring of 10 with writePos 2, the
    // last block of 4 lies at 8, 9, 0 and 1, so a delay of 3 starts at 5.
    const int start =
        (writePos + ring.length() - std::clamp (delay, 0, maxDelayFrames) - destination.length) % ring.length();

    const int beforeEnd = std::min (destination.length, ring.length() - start);
    destination.copyFrom (rows.slice (start, beforeEnd));
    destination.slice (beforeEnd, destination.length - beforeEnd).copyFrom (rows);
}
} // namespace dsp1d
