/*
 * Builds the falling half of a raised cosine as a table and multiplies buffers by it or its
 * complement, with one gain per frame across all channels.
 */
#include "framework/chain/FadeCurves.h"

#include "platform/math/Trigonometry.h"

#include <cmath>
#include <numbers>

namespace dsp1d
{
namespace
{
template <typename GainOfFrame>
void multiplyFrames (const ChainBuffer& buffer, GainOfFrame gainOf) noexcept
{
    for (int c = 0; c < buffer.numChannels(); ++c)
    {
        const auto samples = buffer.channel (c);

        for (int i = 0; i < buffer.numFrames(); ++i)
            samples[i] *= gainOf (i);
    }
}
} // namespace

void FadeCurves::setLength (int frames)
{
    if (frames == getLength())
        return;

    falling.resize (static_cast<std::size_t> (frames));

    // With 4 frames the table holds 1, 0.854, 0.5 and 0.146; the final 0 is not stored but comes
    // from fadeOutAt() once the position reaches the length.
    for (int i = 0; i < frames; ++i)
        falling[static_cast<std::size_t> (i)] = (platform::cosine (std::numbers::pi * i / frames) + 1.0) / 2.0;
}

void FadeCurves::fadeInFrom (const ChainBuffer& buffer, int position) const noexcept
{
    multiplyFrames (buffer, [&] (int frame) { return fadeInAt (position + frame); });
}

void FadeCurves::fadeOutFrom (const ChainBuffer& buffer, int position) const noexcept
{
    multiplyFrames (buffer, [&] (int frame) { return fadeOutAt (position + frame); });
}
} // namespace dsp1d
