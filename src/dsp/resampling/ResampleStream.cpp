/*
 * Pulls input in blocks into a sliding history, from which a sinc kernel interpolates the output.
 * prepare() sizes that history for the longest filter, so it comes before process(), which
 * alternates refill() and interpolate() until the output is full. They share fill, the count of
 * samples still ahead at the history's end, and remaining, which silences the output some way
 * after the input ends.
 */
#include "dsp/resampling/ResampleStream.h"

#include "dsp/resampling/SincKernel.h"

#include <algorithm>

namespace dsp1d
{
ResampleStream::ResampleStream (const SincParameters& sincParameters)
    : parameters (sincParameters), table (&GlbSincIRManager::getInstance().getTable (parameters))
{}

int ResampleStream::maxTaps() const noexcept
{
    return (table->maxStretch * table->halfLen + sincTapGroup - 1) / sincTapGroup * sincTapGroup;
}

void ResampleStream::prepare (float targetRate, int channels)
{
    if (targetRate != parameters.targetRate)
    {
        // getTable() may throw, so the new rate is stored only after it returns; stored earlier, a
        // failure would make the next call with that rate skip the lookup and keep the old table.
        auto changed = parameters;
        changed.targetRate = targetRate;
        table = &GlbSincIRManager::getInstance().getTable (changed);
        parameters = changed;
    }

    history.resize (channels, 2 * maxTaps() + pullLength);
    fill = 0;
    remaining = endless;
    ended = false;
    prime (history.slice (history.length() - maxTaps(), maxTaps()), maxTaps());
}

void ResampleStream::process (AudioBufferView<float> out, AudioBufferView<const float> speed)
{
    out.rows = std::min (out.rows, history.rows());
    out.length = std::min (out.length, speed.length);

    if (out.isEmpty() || speed.isEmpty())
        return;

    for (int done = 0; done < out.length;)
    {
        const auto rest = out.slice (done, out.length - done);

        if (remaining <= 0)
            return rest.clear();

        while (fill <= maxTaps())
            refill();

        done += interpolate (rest, speed[0] + done);
    }
}

void ResampleStream::refill()
{
    // What lies ahead stays, together with maxTaps samples before it.
    const int kept = std::max (fill + maxTaps(), 0);
    const int shift = history.length() - kept;
    history.slice (0, kept).copyFrom (history.slice (shift, kept));

    const bool hasEnded = pull (history.slice (kept, shift));
    // With 64 taps the history holds 2176 samples: a fill of 0 keeps 64 and comes to 2112, while a
    // fill of -100 keeps none and comes to 2076, so the 100 skipped samples stay skipped.
    fill += shift;

    // Only the first pull that reports the end starts the countdown; restarting it at each later
    // one would put off the silence for good.
    if (!ended)
        remaining = hasEnded ? history.length() + 2 * maxTaps() : endless;

    ended = hasEnded;
}

int ResampleStream::interpolate (AudioBufferView<float> out, const float* speed) noexcept
{
    int index = 0, produced = 0;
    float fraction = phase;

    for (int r = 0; r < out.rows; r += sincMaxRows)
    {
        const int rows = std::min (sincMaxRows, out.rows - r);
        const float* input = history[r] + history.length() - fill;
        const float* nextInput = rows > 1 ? history[r + 1] + history.length() - fill : input;
        // Every group of rows starts from the same index and phase, which keeps the channels
        // aligned; the members advance once, after the last group.
        index = 0;
        fraction = phase;
        sincInterpolateKernel ({ .table = table->coefficients.data(),
                                 .maxTaps = maxTaps(),
                                 .tapsAtUnitRatio = static_cast<float> (table->halfLen),
                                 .tablePointsPerUnit = static_cast<float> (table->oversampling),
                                 .input = { input, nextInput },
                                 .ratios = speed,
                                 .output = { out[r], rows > 1 ? out[r + 1] : out[r] },
                                 .rows = rows,
                                 .outputCount = out.length,
                                 .inputLimit = fill - maxTaps(),
                                 .inputIndex = &index,
                                 .fraction = &fraction,
                                 .produced = &produced,
                                 .stepScale = table->ratio });
    }

    fill -= index;
    remaining -= index;
    phase = fraction;
    return produced;
}
} // namespace dsp1d
