#pragma once

#include "dsp/buffers/AudioBufferView.h"

namespace dsp1d
{
/** One way of listening to a stereo signal. The numbers are the choices of a detector's channel type. */
enum class ChannelPick
{
    all = 0,
    left = 1,
    right = 2,
    mid = 3,
    side = 4
};

constexpr double pickChannel (ChannelPick channel, double left, double right) noexcept
{
    if (channel == ChannelPick::left)
        return left;

    if (channel == ChannelPick::right)
        return right;

    return (channel == ChannelPick::side ? left - right : left + right) * 0.5;
}

/** Fills one row with the mean of the source's rows. */
inline void mixDownChannels (AudioBufferView<double> mono, AudioBufferView<const double> source) noexcept
{
    mono.clear();

    for (int r = 0; r < source.rows; ++r)
        mono.addScaledFrom (source.rowView (r), 1.0 / source.rows);
}

/** Fills one row from a source that is as long. Mono is taken as it is, and an empty source as silence. */
inline void pickChannel (ChannelPick channel, AudioBufferView<double> mono,
                         AudioBufferView<const double> source) noexcept
{
    if (channel == ChannelPick::all || source.rows < 2 || source.isEmpty())
        return mixDownChannels (mono, source);

    for (int i = 0; i < mono.length; ++i)
        mono[0][i] = pickChannel (channel, source[0][i], source[1][i]);
}
} // namespace dsp1d
