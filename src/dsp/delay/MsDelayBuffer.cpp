#include "dsp/delay/MsDelayBuffer.h"

#include "dsp/buffers/ViewFunctions.h"

#include <algorithm>

namespace dsp1d
{
MsDelayBuffer::MsDelayBuffer (double capacityMs)
    : maxDelay (msToSamples (capacityMs, defaultSampleRate)), maxDelayMs (capacityMs)
{}

void MsDelayBuffer::prepare (double newSampleRate, int channels, int maxBlockSize)
{
    sampleRate = newSampleRate;
    maxDelay = msToSamples (maxDelayMs, sampleRate);

    // Channels and block size outlast a capacity of 0, or raising it again would leave nothing to delay with.
    blockSize = std::max (maxBlockSize, 1);
    history.resize (channels, maxDelay > 0 ? blockSize + maxDelay : 0);
}

void MsDelayBuffer::setMaxDelaySamples (int samples)
{
    if (samples == maxDelay)
        return;

    maxDelayMs = samples / rateOrDefault (sampleRate) * 1000.0;
    prepare (sampleRate, history.rows(), blockSize);
}

void MsDelayBuffer::process (AudioBufferView<double> out, AudioBufferView<const double> in) noexcept
{
    if (delay <= 0 || history.isEmpty())
        return out.copyFrom (in);

    // Only the part that the delay can reach is kept moving, so a short delay in a long buffer stays cheap.
    const int reach = std::min (delay, maxDelay) + blockSize;
    const auto recent =
        history.slice (history.length() - reach, reach).sliceRows (0, std::min (history.rows(), in.rows));
    const int total = std::min (in.length, out.length);

    for (int done = 0; done < total; done += blockSize)
    {
        const int count = std::min (blockSize, total - done);
        shiftIn (recent, in.slice (done, count).sliceRows (0, recent.rows));
        out.slice (done, count).copyFrom (recent.slice (blockSize - count, count));
    }
}
} // namespace dsp1d
